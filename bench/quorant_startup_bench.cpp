// Start-up of the quorant binary, as a user starts it, to its first painted
// window: on the sample bundle (the package opened, its cover page asked
// for) against the same program started on no file. Target: at most 1.5.
// Each run is a fresh process in the same private home (the settings it
// made before stay, as a user's do). The two are started in pairs, one
// after the other (the order changing from pair to pair), each after an
// uncounted start, so that a machine whose load drifts weighs on both alike;
// the ratio is taken pair by pair and its median printed with its spread.
// Beside the wall time, the program's CPU time until the paint.
#include "bench/bench_report.h"
#include "bench/quorant_program.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr auto kPaintBound = std::chrono::seconds(60);
constexpr int kPairs = 9;

qvbench::ProgramHome& Home()
{
    static qvbench::ProgramHome home;
    return home;
}

std::optional<qvbench::QuorantProcess::Painted> StartOnce(const std::vector<std::string>& arguments)
{
    qvbench::QuorantProcess run(Home(), arguments);
    return run.Started() ? run.WaitPainted(kPaintBound) : std::nullopt;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<double> bundleMs, noFileMs, ratio, bundleCpuMs, noFileCpuMs, cpuRatio;
};
Series& Figures()
{
    static Series series;
    return series;
}

void BM_StartUpPairs(benchmark::State& state)
{
    const std::vector<std::string> bundle{std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz"};
    const std::vector<std::string> none;
    if (!StartOnce(bundle) || !StartOnce(none)) {
        state.SkipWithError("the program did not paint its window");
        return;
    }
    Series& s = Figures();
    int pair = 0;
    for (auto _ : state) {
        const bool bundleFirst = pair++ % 2 == 0;
        std::optional<qvbench::QuorantProcess::Painted> a, b;
        if (bundleFirst) {
            a = StartOnce(bundle);
            b = StartOnce(none);
        } else {
            b = StartOnce(none);
            a = StartOnce(bundle);
        }
        if (!a || !b) {
            state.SkipWithError("the program did not paint its window");
            break;
        }
        s.bundleMs.push_back(double(a->wallNs) / 1e6);
        s.noFileMs.push_back(double(b->wallNs) / 1e6);
        s.ratio.push_back(double(a->wallNs) / double(b->wallNs));
        s.bundleCpuMs.push_back(double(a->cpuNs) / 1e6);
        s.noFileCpuMs.push_back(double(b->cpuNs) / 1e6);
        s.cpuRatio.push_back(double(a->cpuNs) / double(b->cpuNs));
        state.SetIterationTime(double(a->wallNs + b->wallNs) / 1e9);
    }
    if (!s.ratio.empty()) {
        state.counters["bundle_ms"] = Median(s.bundleMs);
        state.counters["nofile_ms"] = Median(s.noFileMs);
        state.counters["ratio"] = Median(s.ratio);
    }
}

BENCHMARK(BM_StartUpPairs)->UseManualTime()->Iterations(kPairs)->Unit(benchmark::kMillisecond);

void PrintSeries(const char* title, const std::vector<double>& a, const std::vector<double>& b,
                 const std::vector<double>& ratio)
{
    if (ratio.empty()) {
        std::printf("%-34s (not run)\n", title);
        return;
    }
    std::printf("%-34s bundle %7.1f  no file %7.1f  ratio %.3f (pairs %.3f-%.3f)\n", title, Median(a), Median(b),
                Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(
        argc, argv, [](const qvbench::Run& run) { return qvbench::Counter(run, "ratio"); },
        [](const qvbench::SummaryReporter&) {
            const Series& s = Figures();
            std::printf("\nStart-up to the first painted window, medians of %d pairs (ms; target <= 1.5)\n", kPairs);
            PrintSeries("wall, sample bundle vs no file", s.bundleMs, s.noFileMs, s.ratio);
            PrintSeries("CPU until painted", s.bundleCpuMs, s.noFileCpuMs, s.cpuRatio);
        });
}
