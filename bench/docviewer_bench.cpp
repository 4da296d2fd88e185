// The native document readers on a 1,000-page document (8 paragraphs a
// page, made by the readers' test fixture):
// - reading its word-offset XML into the word list against
//   `xmllint --stream --noout` on the same file (target: at most 3), and
//   the same for a dense document of 48 paragraphs a page, where xmllint's
//   start-up no longer hides its parse;
// - GetText, GetWordWithContext and GetPage at the last page against the
//   first (target: at most 3 each; a walk from the first entry or page
//   would make the last page cost a thousand times the first);
// - the content indexer (package opened, lines cut, every word read) on a
//   1,000-page exhibit package against a 100-page one (target: at most 12).
// Medians of repetitions with their spread; the repetitions run
// interleaved so that load from elsewhere falls on both sides.
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechcontentindexer.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"

#include "bench/bench_report.h"
#include "vtfixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kPages = 1000;
// Paragraphs a page: the look-ups' document, and the dense one.
constexpr int kLight = 8;
constexpr int kDense = 48;

struct SDocumentFiles {
    vtfixture::SDocument doc;
    std::string folder;
    std::string pageXml;
    std::string wordXml;

    explicit SDocumentFiles(int perPage) : doc(vtfixture::MakeLongDocument(kPages, perPage))
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvdv-bench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        pageXml = folder + "/pages.xml";
        wordXml = folder + "/words.xml";
        std::ofstream(pageXml, std::ios::binary) << doc.pageXml;
        std::ofstream(wordXml, std::ios::binary) << doc.wordXml;
    }
    ~SDocumentFiles()
    {
        std::remove(pageXml.c_str());
        std::remove(wordXml.c_str());
        ::rmdir(folder.c_str());
    }
};

SDocumentFiles& Files(int perPage = kLight)
{
    static SDocumentFiles light(kLight);
    static SDocumentFiles dense(kDense);
    return perPage == kDense ? dense : light;
}

struct SOpenDocument {
    CViewerTechPageInfo pages;
    CViewerTechWordInfo words;
    SOpenDocument()
    {
        pages.Open(Files().pageXml, false);
        if (!words.OpenOffsetXML(Files().wordXml, &pages, false))
            std::abort();
    }
};

SOpenDocument& Open()
{
    static SOpenDocument open;
    return open;
}

// range(0): paragraphs a page.
void BM_ReadWordXml(benchmark::State& state)
{
    const std::string& path = Files(static_cast<int>(state.range(0))).wordXml;
    for (auto _ : state) {
        CViewerTechWordInfoParser parser;
        if (!parser.Open(path, false)) {
            state.SkipWithError("not read");
            break;
        }
        benchmark::DoNotOptimize(parser.GetWordList().data());
    }
}
BENCHMARK(BM_ReadWordXml)->Arg(kLight)->Arg(kDense)->Apply(qvbench::Repeated<9>);

void BM_XmllintStream(benchmark::State& state)
{
    const std::string& path = Files(static_cast<int>(state.range(0))).wordXml;
    for (auto _ : state) {
        if (qvbench::RunQuietly({"xmllint", "--stream", "--noout", path}) != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
    }
}
BENCHMARK(BM_XmllintStream)->Arg(kLight)->Arg(kDense)->Apply(qvbench::Repeated<9>);

// range(0): the page (1 or the last); each pass asks 100 times round it.
std::pair<uint32_t, uint32_t> Body(int page)
{
    return Files().doc.bodies[static_cast<size_t>(page - 1)];
}

void BM_GetText(benchmark::State& state)
{
    const auto [first, last] = Body(static_cast<int>(state.range(0)));
    std::string text;
    for (auto _ : state)
        for (uint32_t i = 0; i < 100; ++i)
            Open().words.GetText(first + i, first + i + 200, text, 0, false, false);
    benchmark::DoNotOptimize(text.data());
    (void)last;
}
BENCHMARK(BM_GetText)->Arg(1)->Arg(kPages)->Apply(qvbench::Repeated<9>)->Unit(benchmark::kMicrosecond);

void BM_GetWordWithContext(benchmark::State& state)
{
    const auto [first, last] = Body(static_cast<int>(state.range(0)));
    std::string before, word, after;
    for (auto _ : state)
        for (uint32_t i = 0; i < 100; ++i)
            Open().words.GetWordWithContext(first + i, 8, before, word, after);
    benchmark::DoNotOptimize(word.data());
    (void)last;
}
BENCHMARK(BM_GetWordWithContext)->Arg(1)->Arg(kPages)->Apply(qvbench::Repeated<9>)->Unit(benchmark::kMicrosecond);

void BM_GetPage(benchmark::State& state)
{
    const auto [first, last] = Body(static_cast<int>(state.range(0)));
    uint32_t sum = 0;
    for (auto _ : state)
        for (uint32_t i = 0; i < 100; ++i)
            sum += Open().pages.GetPage(first + (i * (last - first)) / 100);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GetPage)->Arg(1)->Arg(kPages)->Apply(qvbench::Repeated<9>)->Unit(benchmark::kMicrosecond);

// Exhibit packages of 100 and 1,000 pages.
struct SPackages {
    std::string folder;
    std::map<int, std::string> paths;
    SPackages()
    {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvdv-bench-pex-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        const std::string doc = folder + "/doc.txt";
        std::ofstream(doc, std::ios::binary) << "document";
        for (const int pages : {100, kPages}) {
            const vtfixture::SDocument made = vtfixture::MakeLongDocument(pages, 8);
            const std::string pageXml = folder + "/pages.xml", wordXml = folder + "/words.xml";
            std::ofstream(pageXml, std::ios::binary | std::ios::trunc) << made.pageXml;
            std::ofstream(wordXml, std::ios::binary | std::ios::trunc) << made.wordXml;
            const std::string pex = folder + "/doc" + std::to_string(pages) + ".pex";
            CPexAuxData aux;
            if (CPEXFileFactory::ConstructStellantPEXFile(pex, doc, pages, &aux, pageXml, wordXml) != kPexBuildOk)
                std::abort();
            paths[pages] = pex;
            std::remove(pageXml.c_str());
            std::remove(wordXml.c_str());
        }
        std::remove(doc.c_str());
    }
    ~SPackages()
    {
        for (const auto& [pages, path] : paths)
            std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
};

SPackages& Packages()
{
    static SPackages packages;
    return packages;
}

// range(0): the page count.
void BM_ContentIndexer(benchmark::State& state)
{
    const std::string& path = Packages().paths.at(static_cast<int>(state.range(0)));
    size_t words = 0;
    for (auto _ : state) {
        CViewerTechContentIndexer indexer;
        if (!indexer.Open(path, false)) {
            state.SkipWithError("not opened");
            break;
        }
        std::string word;
        uint16_t page;
        uint32_t offset;
        uint8_t line;
        while (indexer.GetNextWord(word, page, offset, line))
            ++words;
    }
    benchmark::DoNotOptimize(words);
}
BENCHMARK(BM_ContentIndexer)->Arg(100)->Arg(kPages)->Apply(qvbench::Repeated<9>)->Unit(benchmark::kMillisecond);

void Summary(const qvbench::SummaryReporter& r)
{
    std::printf("\nNative document readers, %d pages (medians; the read in ms, 100 look-ups in us; spread fastest-slowest)\n", kPages);
    const std::string last = "/" + std::to_string(kPages);
    for (const int perPage : {kLight, kDense}) {
        const std::string arg = "/" + std::to_string(perPage);
        const std::string title = "word-offset XML read / xmllint (" + std::to_string(perPage) + " a page)";
        r.PrintPair(44, title.c_str(), "xmllint", "BM_ReadWordXml" + arg, "BM_XmllintStream" + arg);
        std::printf("  spread ours %s  xmllint %s\n", qvbench::Spread("BM_ReadWordXml" + arg).c_str(),
                    qvbench::Spread("BM_XmllintStream" + arg).c_str());
    }
    for (const char* name : {"BM_GetText", "BM_GetWordWithContext", "BM_GetPage"}) {
        const std::string title = std::string(name + 3) + " last page / first";
        r.PrintPair(44, title.c_str(), "first", std::string(name) + last, std::string(name) + "/1");
        std::printf("  spread last %s  first %s\n", qvbench::Spread(std::string(name) + last).c_str(),
                    qvbench::Spread(std::string(name) + "/1").c_str());
    }
    r.PrintPair(44, "content indexer 1000 pages / 100", "100 pages", "BM_ContentIndexer" + last,
                "BM_ContentIndexer/100");
    std::printf("  spread 1000 %s  100 %s\n", qvbench::Spread("BM_ContentIndexer" + last).c_str(),
                qvbench::Spread("BM_ContentIndexer/100").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, Summary, [] {
        (void)Files(kLight);
        (void)Files(kDense);
        (void)Open();
        (void)Packages();
    });
}
