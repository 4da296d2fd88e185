// Random access into a long transcript whose pages store no line classes,
// so that the speech state carried from earlier pages must be derived.
// Each program run builds two 5,000-page transcripts:
//   qa     every page holds questions and answers, so the state a page
//          carries always comes from the page just before it;
//   prose  questions and answers on page 1 only, prose pages without
//          stored classes after it: the worst case, where the state of
//          page 4,000 comes from page 1 and every page between must be
//          classified to know it.
// Timed in the same run, in CPU time:
//   - open and read page 4,000 against open and read page 1 (qa; target at
//     most 3);
//   - prose: open and read page 4,000 against open and read pages 1 to
//     4,000 once in order (target at most 1.0);
//   - prose, after that first read: reads of pages 1 to 4,000 in a shuffled
//     order, each page not yet cached, against a read of page 1 not yet
//     cached in the same open file (target at most 3). Both drop the cache
//     with the clock stopped, so they pay the same pause.
// Each figure is the fastest of five repetitions.
#include "bench/bench_report.h"

#include "ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPages = 5000;
constexpr uint32_t kTarget = 3999;  // page 4,000

std::string g_folder;
std::string g_qaPath;
std::string g_prosePath;

ptxfixture::Page ProsePage(uint32_t pageNumber)
{
    ptxfixture::Record record;
    for (uint16_t n = 1; n <= 25; ++n)
        record.lines.push_back({n, "    and the witness went on about page " + std::to_string(pageNumber) +
                                       " and line " + std::to_string(n) + " at length",
                                {}});
    ptxfixture::Page page;
    page.pageNumber = pageNumber;
    page.record = ptxfixture::EncodeRecord(record);
    return page;
}

void Prepare()
{
    char folder[] = "/tmp/txrandom_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    g_qaPath = g_folder + "/qa.ptx";
    g_prosePath = g_folder + "/prose.ptx";
    ptxfixture::Spec qa;
    ptxfixture::Spec prose;
    for (uint32_t i = 0; i < kPages; ++i) {
        qa.pages.push_back(ptxfixture::QaPage(i + 1, 25, false));
        prose.pages.push_back(i == 0 ? ptxfixture::QaPage(1, 25, false) : ProsePage(i + 1));
    }
    if (!ptxfixture::WriteFile(g_qaPath, ptxfixture::Build(qa, g_folder)) ||
        !ptxfixture::WriteFile(g_prosePath, ptxfixture::Build(prose, g_folder)))
        std::abort();
}

bool ReadPage(benchmark::State& state, CTXFile& file, uint32_t index)
{
    CTranscriptPage* page = file.GetPage(index);
    if (!page) {
        state.SkipWithError("no page");
        return false;
    }
    benchmark::DoNotOptimize(page->GetFirstLine()->dwSpeechFlags);
    file.ReleasePage(page);
    return true;
}

// Opens the file afresh each pass (an empty cache, nothing carried) and
// reads pages first to last.
void OpenAndRead(benchmark::State& state, const std::string& path, uint32_t first, uint32_t last)
{
    for (auto _ : state) {
        CTXFile file;
        if (!file.Open(path, "")) {
            state.SkipWithError("open failed");
            return;
        }
        for (uint32_t i = first; i <= last; ++i)
            if (!ReadPage(state, file, i))
                return;
    }
}

void BM_FirstPage(benchmark::State& state) { OpenAndRead(state, g_qaPath, 0, 0); }
void BM_Page4000(benchmark::State& state) { OpenAndRead(state, g_qaPath, kTarget, kTarget); }
void BM_ProsePage4000(benchmark::State& state) { OpenAndRead(state, g_prosePath, kTarget, kTarget); }
void BM_ProseInOrder4000(benchmark::State& state) { OpenAndRead(state, g_prosePath, 0, kTarget); }

// One open file of the prose transcript. later: page 4,000 is read first
// (untimed), then each pass reads the next page of a shuffled order of
// pages 1 to 4,000; otherwise each pass reads page 1. Either way the page
// read is not cached: the cache is dropped, with the clock stopped, before
// a pass that would find it there.
void ReadInOpenFile(benchmark::State& state, bool later)
{
    CTXFile file;
    if (!file.Open(g_prosePath, "")) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<uint32_t> order(kTarget + 1);
    for (uint32_t i = 0; i <= kTarget; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    if (later && !ReadPage(state, file, kTarget))
        return;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!later || next == order.size()) {
            file.FreePageCache();
            next = 0;
        }
        const uint32_t index = later ? order[next++] : 0;
        state.ResumeTiming();
        if (!ReadPage(state, file, index))
            return;
    }
}

void BM_ProseLaterRead(benchmark::State& state) { ReadInOpenFile(state, true); }
void BM_ProseReadPage1(benchmark::State& state) { ReadInOpenFile(state, false); }

double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define QV_TXRANDOM_BENCH(name)                                                                                \
    BENCHMARK(name)                                                                                            \
        ->MinTime(0.3)                                                                                         \
        ->Repetitions(5)                                                                                       \
        ->ComputeStatistics("min", Fastest)                                                                    \
        ->ReportAggregatesOnly(true)                                                                           \
        ->Unit(benchmark::kMicrosecond)
QV_TXRANDOM_BENCH(BM_FirstPage);
QV_TXRANDOM_BENCH(BM_Page4000);
QV_TXRANDOM_BENCH(BM_ProsePage4000);
QV_TXRANDOM_BENCH(BM_ProseInOrder4000);
QV_TXRANDOM_BENCH(BM_ProseReadPage1);
QV_TXRANDOM_BENCH(BM_ProseLaterRead);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv,
        // CPU time of the fastest of five repetitions: the build machine is
        // shared, and wall-clock time or a single pass there measures the
        // neighbours more than the reader.
        [](const qvbench::Run& run) -> std::optional<double> {
            return run.aggregate_name == "min" ? qvbench::CpuTime(run) : std::nullopt;
        },
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nOpen a 5,000-page transcript without stored line classes and read (CPU us)\n");
            r.PrintPair(34, "qa: page 4,000 vs page 1", "page 1", "BM_Page4000", "BM_FirstPage");
            r.PrintPair(34, "prose: page 4,000 vs pages 1-4,000", "in order", "BM_ProsePage4000",
                        "BM_ProseInOrder4000");
            r.PrintPair(34, "prose: a later read vs page 1", "page 1", "BM_ProseLaterRead", "BM_ProseReadPage1");
        },
        Prepare);
    for (const std::string& path : {g_qaPath, g_prosePath})
        if (!path.empty())
            ::unlink(path.c_str());
    if (!g_folder.empty())
        ::rmdir(g_folder.c_str());
    return rc;
}
