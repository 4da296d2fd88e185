// Resizing a transcript tab from 800 x 600 to 1200 x 900 and zooming it
// from 100 to 150 percent (each step painted), 5,000 pages against 50.
// Target: at most 2 (the page row counts are kept, not recounted). The
// resize and the zoom are also timed apart, alternating sizes or zooms.
#include "quorant_bench_fixture.h"

namespace {

// The clock covers the growth to 1200 x 900 and the zoom to 150, each with its paint. The way back
// is done with the clock stopped, so one reported time is one resize plus one zoom, both upwards.
void ResizeAndZoom(benchmark::State& state, uint32_t pages)
{
    const std::string& path = qvbench::Transcript(pages);
    QWidget parent;
    parent.resize(800, 600);
    // Declared after parent, so it is destroyed first, while the widget it was given still exists.
    qvbench::ViewerTab tab(path, parent);
    // Painted once before the loop, which keeps the cost of a first paint out of the timings.
    tab.Paint();
    QWidget* window = tab.ui->GetHwnd();
    for (auto _ : state) {
        window->resize(1200, 900);
        tab.Paint();
        tab.ui->SetZoom(150);
        tab.Paint();
        state.PauseTiming();
        window->resize(800, 600);
        tab.ui->SetZoom(100);
        // Painting before the clock resumes keeps work caused by the way back out of the next
        // timed resize.
        tab.Paint();
        state.ResumeTiming();
    }
}

// The two steps apart.
void Step(benchmark::State& state, uint32_t pages, bool zoom)
{
    const std::string& path = qvbench::Transcript(pages);
    QWidget parent;
    parent.resize(800, 600);
    qvbench::ViewerTab tab(path, parent);
    tab.Paint();
    QWidget* window = tab.ui->GetHwnd();
    int i = 0;
    for (auto _ : state) {
        // Raised before use, so pass 1 is odd and takes 150 percent or 1200 x 900, and pass 2
        // returns to 100 or 800 x 600. The resize therefore changes the size from the first pass
        // on.
        ++i;
        if (zoom)
            tab.ui->SetZoom(i % 2 ? 150 : 100);
        else
            window->resize(i % 2 ? QSize(1200, 900) : QSize(800, 600));
        // Both directions are timed here, so the reported figure averages growing and shrinking.
        tab.Paint();
    }
}
void BM_Resize5000(benchmark::State& state) { Step(state, 5000, false); }
void BM_Zoom5000(benchmark::State& state) { Step(state, 5000, true); }
void BM_Resize50(benchmark::State& state) { Step(state, 50, false); }
void BM_Zoom50(benchmark::State& state) { Step(state, 50, true); }
BENCHMARK(BM_Resize5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Resize50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Zoom5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Zoom50)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ResizeZoom5000(benchmark::State& state) { ResizeAndZoom(state, 5000); }
void BM_ResizeZoom50(benchmark::State& state) { ResizeAndZoom(state, 50); }

BENCHMARK(BM_ResizeZoom5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ResizeZoom50)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::RealTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nResize 800x600 -> 1200x900 and zoom 100 -> 150 (real us)\n");
            // BENCHMARK registers a function under its own name, so renaming one means changing
            // these strings too.
            r.PrintPair(36, "5,000 pages vs 50 pages (<= 2)", "50 pages", "BM_ResizeZoom5000", "BM_ResizeZoom50");
            r.PrintPair(36, "resize alone, 5,000 vs 50", "50 pages", "BM_Resize5000", "BM_Resize50");
            r.PrintPair(36, "zoom alone, 5,000 vs 50", "50 pages", "BM_Zoom5000", "BM_Zoom50");
        },
        [] { qvbench::PrepareApplication("bench_quorant_resize"); });
    qvbench::RemoveFolder();
    return rc;
}
