// The RTF reader on a cover page of 2 MB (paragraphs with alignment,
// indents and spacing; runs switching font, size, colour, highlight, bold
// and italic; a few Windows-1252 and Unicode escapes), made here, read from
// its file into a QTextDocument with no view (the document is not laid
// out: the preview lays out what it shows), against `unrtf --text` on the
// same file as a whole process. Each time is the median of three
// repetitions, interleaved; the target is a ratio of at most 2. The page
// stays inside the reader's bounds, so nothing is cut: the reader does the
// whole work (a run that cuts fails the benchmark).
#include "platform/rtf/rtfdocument.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPageBytes = 2u << 20;

std::string g_folder;
std::string g_page;  // the cover page's path

// A cover page of about `bytes` bytes, the same in every run.
std::string MakeCoverPage(size_t bytes)
{
    static const char* const kWords[] = {
        "the",     "witness", "deposition", "counsel",  "exhibit", "reporter", "certify", "record",
        "hearing", "court",   "plaintiff",  "defendant", "sworn",  "stenographic", "notes", "transcribed",
        "true",    "correct", "matter",     "county",   "state",   "appearances", "on", "behalf", "of",
    };
    std::mt19937 rng(20261217);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::string rtf;
    rtf.reserve(bytes + 4096);
    rtf += "{\\rtf1\\ansi\\ansicpg1252\\deff0\n";
    rtf += "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}{\\f2\\fmodern Courier New;}"
           "{\\f3\\fswiss MS Sans Serif;}}\n";
    rtf += "{\\colortbl;\\red0\\green0\\blue0;\\red180\\green0\\blue0;\\red0\\green110\\blue0;"
           "\\red0\\green0\\blue170;\\red255\\green255\\blue160;}\n";
    rtf += "{\\info{\\title Reporter's Certificate}{\\author Court Reporting}}\n";
    rtf += "\\pard\\qc\\sb240\\sa240{\\f1\\fs36\\b REPORTER'S CERTIFICATE}\\par\n";
    static const char* const kAlign[] = {"\\qj", "\\ql", "\\qc", "\\qr"};
    int paragraph = 0;
    while (rtf.size() < bytes) {
        rtf += "\\pard";
        rtf += kAlign[paragraph % 7 == 0 ? 2 : paragraph % 11 == 0 ? 3 : pick(2)];
        rtf += "\\li" + std::to_string(360 * pick(3)) + "\\ri" + std::to_string(180 * pick(3));
        rtf += "\\fi" + std::to_string(paragraph % 3 == 0 ? -360 : 360) + "\\sb60\\sa120 ";
        const size_t runs = 4 + pick(8);
        for (size_t r = 0; r < runs; ++r) {
            rtf += "{\\f" + std::to_string(pick(4)) + "\\fs" + std::to_string(18 + 2 * pick(5)) + "\\cf" +
                   std::to_string(1 + pick(4));
            if (pick(5) == 0)
                rtf += "\\highlight5";
            if (pick(3) == 0)
                rtf += "\\b";
            if (pick(4) == 0)
                rtf += "\\i";
            rtf += ' ';
            const size_t words = 1 + pick(4);
            for (size_t w = 0; w < words; ++w) {
                rtf += kWords[pick(std::size(kWords))];
                rtf += ' ';
            }
            switch (pick(12)) {
            case 0:
                rtf += "caf\\'e9 ";
                break;
            case 1:
                rtf += "\\u8212? ";
                break;
            case 2:
                rtf += "\\ldblquote so\\rdblquote  ";
                break;
            default:
                break;
            }
            rtf += "}";
        }
        rtf += paragraph % 9 == 4 ? "\\line " : "";
        rtf += "\\par\n";
        ++paragraph;
    }
    rtf += "}\n";
    return rtf;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ours: the file read and put into a new document (made and freed in the
// pass, as the cover-page preview does).
void BM_RtfReader(benchmark::State& state)
{
    uint32_t issues = 0;
    size_t characters = 0;
    for (auto _ : state) {
        const std::string bytes = ReadFile(g_page);
        QTextDocument document;
        const rtf::ReadReport report = rtf::ReadIntoDocument(bytes, document);
        issues |= report.issues;
        characters = size_t(document.characterCount());
        benchmark::DoNotOptimize(characters);
    }
    if (issues != 0)
        state.SkipWithError(("the reader cut the page: " + rtf::CutMessage({true, issues})).c_str());
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_RtfReader)->Apply(qvbench::Repeated<3>)->MinTime(0.5);

// The peer: unrtf's text output of the same file, thrown away.
void BM_Unrtf(benchmark::State& state)
{
    for (auto _ : state) {
        if (qvbench::RunQuietly({"unrtf", "--text", g_page}) != 0) {
            state.SkipWithError("unrtf failed (is it installed?)");
            break;
        }
    }
}
BENCHMARK(BM_Unrtf)->Apply(qvbench::Repeated<3>)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    char folder[] = "/tmp/qvbench-rtf-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_folder = folder;
    g_page = g_folder + "/cover.rtf";
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const auto ours = r.Find("BM_RtfReader");
            const auto theirs = r.Find("BM_Unrtf");
            if (!ours || !theirs) {
                std::printf("RTF cover page of 2 MB: (not run)\n");
                return;
            }
            std::printf("RTF cover page of 2 MB, median of 3 (fastest-slowest): reader into a document %.1f ms (%s), "
                        "unrtf --text %.1f ms (%s), ratio %.2f (target <= 2)\n",
                        *ours, qvbench::Spread("BM_RtfReader").c_str(), *theirs, qvbench::Spread("BM_Unrtf").c_str(),
                        qvbench::Ratio(*ours, *theirs));
        },
        [] {
            const std::string page = MakeCoverPage(kPageBytes);
            std::ofstream(g_page, std::ios::binary) << page;
            std::printf("cover page: %zu bytes in %s\n", page.size(), g_page.c_str());
        });
    std::remove(g_page.c_str());
    ::rmdir(g_folder.c_str());
    return rc;
}
