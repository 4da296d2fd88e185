// Showing a native document through the kit against what a competent user
// runs for the same result: a 10-page .docx (made here by LibreOffice) is
// opened, converted, and both its page XML and word-offset XML written and
// read by the readers; against `soffice --headless --convert-to pdf` (a
// private profile prepared as the kit's, warm) plus `mutool draw -F stext`
// of the PDF. Each pass takes a fresh copy of the file, so the kit's cache
// never answers. Target: at most 1.3. Medians of three, with the spread.
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "platform/docview/kit.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kPages = 10;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct SFiles {
    std::string folder;
    std::string profile;
    std::string docx;
    int serial = 0;

    SFiles()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvdvkit-bench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        profile = folder + "/profile";
        ::mkdir(profile.c_str(), 0700);
        ::mkdir((profile + "/user").c_str(), 0700);
        Write(profile + "/user/registrymodifications.xcu", docview::OfficeProfileSettings());

        std::ostringstream body;
        for (int p = 0; p < kPages; ++p)
            for (int i = 0; i < 12; ++i)
                body << "<text:p" << (p > 0 && i == 0 ? " text:style-name=\"Break\"" : "") << ">Page " << p + 1
                     << " paragraph " << i + 1
                     << " holds a sentence of ordinary words, long enough to wrap onto a second line of the "
                        "page.</text:p>\n";
        Write(folder + "/source.fodt",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
              "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n<office:automatic-styles>"
              "<style:style style:name=\"Break\" style:family=\"paragraph\"><style:paragraph-properties "
              "fo:break-before=\"page\"/></style:style></office:automatic-styles>\n"
              "<office:body><office:text>\n" +
                  body.str() + "</office:text></office:body></office:document>\n");
        if (qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                                 "--convert-to", "docx", "--outdir", folder, folder + "/source.fodt"}) != 0)
            std::abort();
        docx = folder + "/source.docx";
    }
    ~SFiles() { qvbench::RunQuietly({"rm", "-rf", folder}); }

    // A copy of the document under a name of its own.
    std::string Fresh()
    {
        const std::string path = folder + "/copy" + std::to_string(++serial) + ".docx";
        qvbench::RunQuietly({"cp", docx, path});
        return path;
    }
};

SFiles& Files()
{
    static SFiles files;
    return files;
}

void Show(const std::string& path)
{
    DAHandle doc = nullptr;
    if (DAOpenDocument(&doc, kDASpecAnsiPath, path.c_str(), 0) != kKitOk)
        std::abort();
    const std::string pageXml = path + ".pages.xml", wordXml = path + ".words.xml";
    for (const auto& [format, out] : {std::pair{kEXFormatPageXml, pageXml}, std::pair{kEXFormatWordOffsetXml, wordXml}}) {
        EXHandle ex = nullptr;
        if (EXOpenExport(doc, format, kDASpecAnsiPath, out.c_str(), 0, 0, nullptr, nullptr, &ex) != kKitOk ||
            EXRunExport(ex) != kKitOk || EXCloseExport(ex) != kKitOk)
            std::abort();
    }
    DACloseDocument(doc);
    CViewerTechPageInfo pages;
    pages.Open(pageXml, true);
    CViewerTechWordInfo words;
    if (!words.OpenOffsetXML(wordXml, &pages, true) || pages.GetPageCount() < kPages)
        std::abort();
    words.Close();
}

void BM_KitShow(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Files().Fresh();
        state.ResumeTiming();
        Show(path);
    }
}
BENCHMARK(BM_KitShow)->Apply(qvbench::Repeated<3>)->Iterations(1);

void BM_SofficeAndMutool(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Files().Fresh();
        const std::string out = Files().folder + "/peer" + std::to_string(Files().serial);
        ::mkdir(out.c_str(), 0700);
        state.ResumeTiming();
        if (qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                                 "--norestore", "--convert-to", "pdf", "--outdir", out, path}) != 0)
            std::abort();
        const std::string pdf = out + "/copy" + std::to_string(Files().serial) + ".pdf";
        if (qvbench::RunQuietly({"mutool", "draw", "-F", "stext", "-o", "/dev/null", pdf}) != 0)
            std::abort();
    }
}
BENCHMARK(BM_SofficeAndMutool)->Apply(qvbench::Repeated<3>)->Iterations(1);

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nShowing a %d-page .docx (medians in ms; spread fastest-slowest)\n", kPages);
    r.PrintPair(36, "kit show / soffice + mutool stext", "peer", "BM_KitShow", "BM_SofficeAndMutool");
    std::printf("  spread ours %s  peer %s\n", qvbench::Spread("BM_KitShow").c_str(),
                qvbench::Spread("BM_SofficeAndMutool").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, Summary, [] {
        DAInit();
        // Both sides warm: a first conversion each.
        Show(Files().Fresh());
        qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                             "--norestore", "--convert-to", "pdf", "--outdir", Files().folder, Files().docx});
    });
}
