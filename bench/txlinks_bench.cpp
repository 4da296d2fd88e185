// Exhibit links at a transcript tab's open: the one pass over the pages
// that the open makes anyway (every page decoded once, its widest row
// measured), with 10,000 links spread evenly over a 5,000-page transcript
// (each over 1 to 3 lines) read from their link set and cut into line
// segments on the way, against the same pass with none. Target: at most 2.
//
// Beside it, in the same run:
//   - the worst case: 10,000 links that all run from the first page to the
//     last (every line covered 10,000 times over);
//   - the renderer's own load (only the pages links reach, read for it);
//   - the segmentation alone, from pages in memory, against asking every
//     link about every line (what the index replaces).
#include "bench/bench_report.h"

#include "ptxfixture.h"
#include "bundle/translinks.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "txview/txlinks.h"
#include "views/tests/linkset.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPages = 5000;
constexpr int kLinesPerPage = 25;
constexpr int kLinks = 10000;

std::string g_folder;
std::string g_path;
std::shared_ptr<CTranscriptLinks> g_spread;   // 1 to 3 lines each, evenly spread
std::shared_ptr<CTranscriptLinks> g_overlap;  // every link over the whole transcript
std::vector<std::unique_ptr<CTranscriptPage>> g_pages;

void Prepare()
{
    ::setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
    char folder[] = "/tmp/txlinks_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    g_path = g_folder + "/long.ptx";
    ptxfixture::Spec spec;
    for (uint32_t i = 0; i < kPages; ++i)
        spec.pages.push_back(ptxfixture::QaPage(i + 1, kLinesPerPage, true));
    if (!ptxfixture::WriteFile(g_path, ptxfixture::Build(spec, g_folder)))
        std::abort();

    // Two links a page, on lines 3 and 15, over 1, 2 or 3 lines.
    std::vector<CTxLinkPosition> spread;
    std::vector<CTxLinkPosition> overlap;
    for (int i = 0; i < kLinks; ++i) {
        const int32_t page = i / 2;
        const int32_t line = i % 2 == 0 ? 3 : 15;
        const int32_t lines = 1 + i % 3;
        const std::string id = "EX-" + std::to_string(i % 97);
        spread.push_back({page, line, 4, page, line + lines - 1, 20, id});
        overlap.push_back({0, 1, i % 40, kPages - 1, kLinesPerPage, 10 + i % 40, id});
    }
    g_spread = qvtest::LinkSetOf(spread);
    g_overlap = qvtest::LinkSetOf(overlap);

    CTXFile file;
    if (!file.Open(g_path, ""))
        std::abort();
    for (uint32_t i = 0; i < kPages; ++i) {
        CTranscriptPage* page = file.GetPage(i);
        if (!page)
            std::abort();
        auto copy = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(i), i + 1);
        for (const CNumberedLine* line = page->GetFirstLine(); line; line = line->GetNext())
            copy->AddLine(line->bLineNumber, line->GetTextView());
        g_pages.push_back(std::move(copy));
        file.ReleasePage(page);
    }
}

// The open's pass: every page decoded once and measured, the links (when
// given) cut on the way. The cache is dropped after each pass, as a fresh
// open would find it.
void OpenPass(benchmark::State& state, const std::shared_ptr<CTranscriptLinks>& set)
{
    CTXFile file;
    if (!file.Open(g_path, "")) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        CTxExhibitLinkRenderer renderer(&file, CContentId(), [&set](const CContentId&) { return set; });
        const bool withLinks = renderer.BeginLoadLinks();
        int32_t widest = 0;
        for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
            CTranscriptPage* page = file.GetPage(i);
            if (!page) {
                state.SkipWithError("no page");
                return;
            }
            widest = std::max(widest, page->GetMaxTextWidth());
            if (withLinks && renderer.PageHasLinks(i))
                renderer.LoadPage(i, *page);
            file.ReleasePage(page);
        }
        renderer.EndLoadLinks();
        benchmark::DoNotOptimize(widest);
        benchmark::DoNotOptimize(renderer.GetLineSegments(kPages / 2, 3).size());
        file.FreePageCache();
    }
}

void BM_OpenPassNoLinks(benchmark::State& state) { OpenPass(state, nullptr); }
void BM_OpenPassSpreadLinks(benchmark::State& state) { OpenPass(state, g_spread); }
void BM_OpenPassOverlappingLinks(benchmark::State& state) { OpenPass(state, g_overlap); }

// The renderer loading on its own: reads the pages links reach.
void BM_RendererLoadSpreadLinks(benchmark::State& state)
{
    CTXFile file;
    if (!file.Open(g_path, "")) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        CTxExhibitLinkRenderer renderer(&file, CContentId(), [](const CContentId&) { return g_spread; });
        renderer.LoadLinks();
        benchmark::DoNotOptimize(renderer.GetIndex().GetLineCount());
        file.FreePageCache();
    }
}

// Segmentation alone, pages in memory.
void BM_IndexSpreadLinks(benchmark::State& state)
{
    const std::vector<CTxLinkPosition> positions = ReadLinkPositions(g_spread.get());
    for (auto _ : state) {
        CTxLinkIndex index;
        index.Reset(positions, kPages);
        for (uint32_t i = 0; i < kPages; ++i)
            index.AddPage(i, *g_pages[i]);
        index.Finish();
        benchmark::DoNotOptimize(index.GetLineCount());
    }
}

// What the index replaces: every link asked whether it covers every line.
void BM_AskEveryLinkSpreadLinks(benchmark::State& state)
{
    const std::vector<CTxLinkPosition> positions = ReadLinkPositions(g_spread.get());
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const CTxLinkPosition& p : positions) {
        CExhibitLinkData link;
        if (MakeExhibitLinkData(p, kPages, link))
            ranges.emplace_back(link.m_start.GetPacked() >> 8, link.m_end.GetPacked() >> 8);
    }
    for (auto _ : state) {
        size_t covered = 0;
        for (uint32_t page = 0; page < kPages; ++page) {
            for (uint32_t line = 1; line <= kLinesPerPage; ++line) {
                const uint32_t key = page << 8 | line;
                for (const auto& [first, last] : ranges)
                    covered += first <= key && key <= last;
            }
        }
        benchmark::DoNotOptimize(covered);
    }
}

BENCHMARK(BM_OpenPassNoLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPassSpreadLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPassOverlappingLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererLoadSpreadLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexSpreadLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AskEveryLinkSpreadLinks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv,
        // CPU time: the machine is shared.
        qvbench::CpuTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\n5,000 pages, the open's pass over every page (CPU ms); target at most 2\n");
            r.PrintPair(36, "10,000 links (1-3 lines) vs none", "none", "BM_OpenPassSpreadLinks",
                        "BM_OpenPassNoLinks");
            r.PrintPair(36, "10,000 links over all pages vs none", "none", "BM_OpenPassOverlappingLinks",
                        "BM_OpenPassNoLinks");
            r.PrintPair(36, "renderer's own load vs the pass", "pass", "BM_RendererLoadSpreadLinks",
                        "BM_OpenPassNoLinks");
            r.PrintPair(36, "index vs asking every link", "ask all", "BM_IndexSpreadLinks",
                        "BM_AskEveryLinkSpreadLinks");
        },
        Prepare);
    g_pages.clear();
    if (!g_path.empty()) {
        ::unlink(g_path.c_str());
        ::rmdir(g_folder.c_str());
    }
    return rc;
}
