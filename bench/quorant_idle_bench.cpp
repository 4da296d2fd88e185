// What the quorant binary does while nothing happens: one exhibit tab open
// (a lone portable exhibit, the sample bundle's) against one transcript tab
// open (a lone 50-page transcript), each started as a user starts it and
// left alone once its window is painted. Printed: the files it opens per
// second below its home and the files' folder (target 0 for both), and its
// CPU time over 20 s (exhibit against transcript: at most 1.5). The window
// is QV_IDLE_SECONDS long (20 by default); a shorter one prints the CPU time
// scaled to 20 s.
#include "bench/bench_report.h"
#include "bench/quorant_bench_fixture.h"
#include "bench/quorant_program.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr auto kPaintBound = std::chrono::seconds(60);
// After the first paint: the tab's own start (its first idle passes, the
// page's picture) is not idle yet.
constexpr auto kSettle = std::chrono::milliseconds(1500);

qvbench::ProgramHome& Home()
{
    static qvbench::ProgramHome home;
    return home;
}

double WindowSeconds()
{
    const char* text = std::getenv("QV_IDLE_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 20.0;
    return seconds >= 1.0 ? seconds : 20.0;
}

struct IdleFigures {
    double opensPerSecond = 0;
    double cpuMsPer20s = 0;
};
std::map<std::string, IdleFigures>& Figures()
{
    static std::map<std::string, IdleFigures> figures;
    return figures;
}

void Idle(benchmark::State& state, const std::string& name, const std::string& file)
{
    const double seconds = WindowSeconds();
    for (auto _ : state) {
        qvbench::QuorantProcess run(Home(), {file});
        if (!run.Started() || !run.WaitPainted(kPaintBound)) {
            state.SkipWithError("the program did not paint its window");
            break;
        }
        std::this_thread::sleep_for(kSettle);
        qvbench::OpenWatch watch(Home().Root());
        if (!watch.Ok()) {
            state.SkipWithError("inotify is not available");
            break;
        }
        const uint64_t cpuBefore = run.CpuNs();
        const int64_t start = qvbench::MonotonicNs();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double elapsed = double(qvbench::MonotonicNs() - start) / 1e9;
        const uint64_t cpu = run.CpuNs() - cpuBefore;
        const uint64_t opens = watch.Opens();
        IdleFigures& f = Figures()[name];
        f.opensPerSecond = double(opens) / elapsed;
        f.cpuMsPer20s = double(cpu) / 1e6 * 20.0 / elapsed;
        state.counters["opens_per_s"] = f.opensPerSecond;
        state.counters["cpu_ms_per_20s"] = f.cpuMsPer20s;
        state.SetIterationTime(elapsed);
    }
}

// The exhibit of the sample bundle, taken out of the package as a file of
// its own, and a transcript of 50 pages of testimony.
std::string& ExhibitFile()
{
    static std::string path;
    return path;
}
std::string& TranscriptFile()
{
    static std::string path;
    return path;
}

void BM_IdleExhibitTab(benchmark::State& state) { Idle(state, "exhibit", ExhibitFile()); }
void BM_IdleTranscriptTab(benchmark::State& state) { Idle(state, "transcript", TranscriptFile()); }

BENCHMARK(BM_IdleExhibitTab)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleTranscriptTab)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void Prepare()
{
    const std::string files = Home().Files();
    // The sample's one-page bill of lading (the bundle holds other kinds too).
    if (qvbench::RunQuietly({"unzip", "-o", "-j", "-q", std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz",
                             "*c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2.pex", "-d", files}) != 0)
        std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(files))
        if (entry.path().extension() == ".pex")
            ExhibitFile() = entry.path().string();
    if (ExhibitFile().empty())
        std::abort();
    ptxfixture::Spec spec;
    for (uint32_t i = 0; i < 50; ++i)
        spec.pages.push_back(qvbench::TestimonyPage(i + 1));
    TranscriptFile() = files + "/testimony.ptx";
    if (!ptxfixture::WriteFile(TranscriptFile(), ptxfixture::Build(spec, files)))
        std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    return qvbench::RunWithSummary(
        argc, argv, [](const qvbench::Run& run) { return qvbench::Counter(run, "cpu_ms_per_20s"); },
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nAn idle tab, %.0f s watched\n", WindowSeconds());
            for (const auto& [name, f] : Figures())
                std::printf("%-12s files opened per second %6.2f   CPU ms per 20 s %8.1f\n", name.c_str(),
                            f.opensPerSecond, f.cpuMsPer20s);
            r.PrintPair(40, "CPU, exhibit vs transcript (<= 1.5)", "transcript", "BM_IdleExhibitTab",
                        "BM_IdleTranscriptTab");
        },
        Prepare);
}
