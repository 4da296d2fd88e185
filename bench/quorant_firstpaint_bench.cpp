// A transcript tab's first paint: from the file to the end of the first
// paint of the viewer's controller (private copy, open, controller with its
// link load, window, scroll range, paint) for 5,000 pages, against reading
// every page of the same file once through CTXFile. Target: at most 2. The
// 50-page tab is printed beside it.
#include "quorant_bench_fixture.h"

namespace {

void FirstPaint(benchmark::State& state, uint32_t pages)
{
    const std::string& path = qvbench::Transcript(pages);
    for (auto _ : state) {
        QWidget parent;
        parent.resize(800, 600);
        qvbench::ViewerTab tab(path, parent);
        tab.Paint();
    }
}

void BM_FirstPaint5000(benchmark::State& state) { FirstPaint(state, 5000); }
void BM_FirstPaint50(benchmark::State& state) { FirstPaint(state, 50); }

void BM_ReadEveryPage5000(benchmark::State& state)
{
    const std::string& path = qvbench::Transcript(5000);
    for (auto _ : state)
        if (!qvbench::ReadEveryPage(path)) {
            state.SkipWithError("read failed");
            break;
        }
}

BENCHMARK(BM_FirstPaint5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstPaint50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEveryPage5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::RealTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nFirst paint of a transcript tab (real ms)\n");
            r.PrintPair(36, "5,000 pages vs reading them (<= 2)", "read pages", "BM_FirstPaint5000",
                        "BM_ReadEveryPage5000");
            r.PrintPair(36, "50 pages vs 5,000 pages", "5,000", "BM_FirstPaint50", "BM_FirstPaint5000");
        },
        [] { qvbench::PrepareApplication("bench_quorant_firstpaint"); });
    qvbench::RemoveFolder();
    return rc;
}
