// Showing a native document through the kit against what a competent user
// runs for the same result: a 10-page and a 1,000-page .docx (made here by
// LibreOffice) are opened, converted, and both their page XML and
// word-offset XML written and read by the readers; against `soffice
// --headless --convert-to pdf` (a private profile prepared as the kit's,
// warm) plus `mutool draw -q -F stext` of the PDF. Each pass takes a fresh copy
// of the file, so the kit's cache never answers. Target: at most 1.3 each.
// Medians of three, with the spread; "convert_ms" is the kit's share spent
// in LibreOffice, the rest is reading the PDF and both exports.
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "adapters/docview/kit.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 10;
constexpr int kLarge = 1000;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A flat document of `pages` pages, twelve paragraphs a page, each page
// after the first starting with a page break.
std::string FlatDocument(int pages)
{
    std::ostringstream body;
    for (int p = 0; p < pages; ++p)
        for (int i = 0; i < 12; ++i)
            body << "<text:p" << (p > 0 && i == 0 ? " text:style-name=\"Break\"" : "") << ">Page " << p + 1
                 << " paragraph " << i + 1
                 << " holds a sentence of ordinary words, long enough to wrap onto a second line of the "
                    "page.</text:p>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n<office:automatic-styles>"
           "<style:style style:name=\"Break\" style:family=\"paragraph\"><style:paragraph-properties "
           "fo:break-before=\"page\"/></style:style></office:automatic-styles>\n"
           "<office:body><office:text>\n" +
           body.str() + "</office:text></office:body></office:document>\n";
}

struct SFiles {
    std::string folder;
    std::string profile;
    std::map<int, std::string> docx;  // by page count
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

        std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                         "--norestore", "--convert-to", "docx", "--outdir", folder};
        for (const int pages : {kSmall, kLarge}) {
            const std::string name = "source" + std::to_string(pages);
            Write(folder + "/" + name + ".fodt", FlatDocument(pages));
            args.push_back(folder + "/" + name + ".fodt");
            docx[pages] = folder + "/" + name + ".docx";
        }
        if (qvbench::RunQuietly(args) != 0)
            std::abort();
    }
    ~SFiles() { qvbench::RunQuietly({"rm", "-rf", folder}); }

    // A copy of the document under a name of its own.
    std::string Fresh(int pages)
    {
        const std::string path = folder + "/copy" + std::to_string(++serial) + ".docx";
        qvbench::RunQuietly({"cp", docx.at(pages), path});
        return path;
    }
};

SFiles& Files()
{
    static SFiles files;
    return files;
}

// Shows the document as the extended window does; the time spent
// converting goes to *convertSeconds.
void Show(const std::string& path, int pages, double* convertSeconds = nullptr)
{
    DAHandle doc = nullptr;
    if (DAOpenDocument(&doc, kDASpecAnsiPath, path.c_str(), 0) != kKitOk)
        std::abort();
    const auto started = std::chrono::steady_clock::now();
    std::string pdf;
    if (docview::DocumentPdf(doc, &pdf) != kKitOk)
        std::abort();
    if (convertSeconds)
        *convertSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string pageXml = path + ".pages.xml", wordXml = path + ".words.xml";
    for (const auto& [format, out] : {std::pair{kEXFormatPageXml, pageXml}, std::pair{kEXFormatWordOffsetXml, wordXml}}) {
        EXHandle ex = nullptr;
        if (EXOpenExport(doc, format, kDASpecAnsiPath, out.c_str(), 0, 0, nullptr, nullptr, &ex) != kKitOk ||
            EXRunExport(ex) != kKitOk || EXCloseExport(ex) != kKitOk)
            std::abort();
    }
    DACloseDocument(doc);
    CViewerTechPageInfo pageInfo;
    pageInfo.Open(pageXml, true);
    CViewerTechWordInfo words;
    if (!words.OpenOffsetXML(wordXml, &pageInfo, true) || pageInfo.GetPageCount() < static_cast<uint32_t>(pages))
        std::abort();
    words.Close();
}

// range(0): the page count.
void BM_KitShow(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    double convert = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Files().Fresh(pages);
        state.ResumeTiming();
        Show(path, pages, &convert);
    }
    state.counters["convert_ms"] = benchmark::Counter(convert * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KitShow)->Arg(kSmall)->Arg(kLarge)->Apply(qvbench::Repeated<3>)->Iterations(1);

void BM_SofficeAndMutool(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Files().Fresh(pages);
        const std::string out = Files().folder + "/peer" + std::to_string(Files().serial);
        ::mkdir(out.c_str(), 0700);
        state.ResumeTiming();
        if (qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                                 "--norestore", "--convert-to", "pdf", "--outdir", out, path}) != 0)
            std::abort();
        const std::string pdf = out + "/copy" + std::to_string(Files().serial) + ".pdf";
        if (qvbench::RunQuietly({"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", pdf}) != 0)
            std::abort();
    }
}
BENCHMARK(BM_SofficeAndMutool)->Arg(kSmall)->Arg(kLarge)->Apply(qvbench::Repeated<3>)->Iterations(1);

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nShowing a .docx (medians in ms; spread fastest-slowest)\n");
    for (const int pages : {kSmall, kLarge}) {
        const std::string arg = "/" + std::to_string(pages);
        const std::string title = std::to_string(pages) + " pages: kit show / soffice + mutool";
        r.PrintPair(44, title.c_str(), "peer", "BM_KitShow" + arg, "BM_SofficeAndMutool" + arg);
        std::printf("  spread ours %s  peer %s\n", qvbench::Spread("BM_KitShow" + arg).c_str(),
                    qvbench::Spread("BM_SofficeAndMutool" + arg).c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, Summary, [] {
        DAInit();
        // Both sides warm: a first conversion each.
        Show(Files().Fresh(kSmall), kSmall);
        qvbench::RunQuietly({"soffice", "-env:UserInstallation=file://" + Files().profile, "--headless",
                             "--norestore", "--convert-to", "pdf", "--outdir", Files().folder,
                             Files().docx.at(kSmall)});
    });
}
