// A transcript tab's open with 10,000 exhibit links spread evenly over
// 5,000 pages (each over 1 to 3 lines) against the same tab with none: the
// controller made (links loaded and cut) and its first paint. Target: at
// most 2.
#include "quorant_bench_fixture.h"

namespace {

std::shared_ptr<CTranscriptLinks> g_links;

void TabOpen(benchmark::State& state, const std::shared_ptr<CTranscriptLinks>& links)
{
    const std::string& path = qvbench::Transcript(5000);
    for (auto _ : state) {
        QWidget parent;
        parent.resize(800, 600);
        qvbench::ViewerTab tab(path, parent, links);
        tab.Paint();
    }
}

void BM_TabOpen10000Links(benchmark::State& state) { TabOpen(state, g_links); }
void BM_TabOpenNoLinks(benchmark::State& state) { TabOpen(state, nullptr); }

BENCHMARK(BM_TabOpen10000Links)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TabOpenNoLinks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::RealTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nTranscript tab open, 5,000 pages (real ms)\n");
            r.PrintPair(36, "10,000 links vs none (<= 2)", "no links", "BM_TabOpen10000Links", "BM_TabOpenNoLinks");
        },
        [] {
            qvbench::PrepareApplication("bench_quorant_tabopen");
            g_links = qvbench::SpreadLinks(5000, 10000);
        });
    qvbench::RemoveFolder();
    return rc;
}
