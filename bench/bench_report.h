// What the benchmark programs share: test data, and the summary (console
// output as usual while one figure of each run, a throughput or a time, is
// kept by name, then a short table of ours against the outside library's
// with the ratio). Header only; one reporter per program, used from the
// main thread.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qvbench {

using Run = benchmark::BenchmarkReporter::Run;
// Which figure of a run the summary keeps; none leaves the run out.
using Pick = std::function<std::optional<double>(const Run&)>;

inline std::optional<double> Counter(const Run& run, const char* name) {
    const auto found = run.counters.find(name);
    if (found == run.counters.end())
        return std::nullopt;
    return found->second.value;
}

// Bytes per second of a run that did not fail.
inline std::optional<double> BytesPerSecond(const Run& run) {
    return run.error_occurred ? std::nullopt : Counter(run, "bytes_per_second");
}

// Items per second, as the run reported it.
inline std::optional<double> ItemsPerSecond(const Run& run) {
    return Counter(run, "items_per_second");
}

// Wall-clock time per pass, in the benchmark's own unit, of a run that did
// not fail.
inline std::optional<double> RealTime(const Run& run) {
    if (run.error_occurred || run.iterations <= 0)
        return std::nullopt;
    return run.GetAdjustedRealTime();
}

// CPU time, for benchmarks on a machine shared with other work.
inline std::optional<double> CpuTime(const Run& run) {
    if (run.error_occurred || run.iterations <= 0)
        return std::nullopt;
    return run.GetAdjustedCPUTime();
}

// A buffer of `bytes` pseudo-random bytes, the same in every run (seeded by
// its size; a tail short of eight bytes stays zero). Made once a size and
// kept to the end; the caller may change it.
inline std::vector<unsigned char>& RandomBuffer(size_t bytes) {
    static std::map<size_t, std::vector<unsigned char>> buffers;
    auto& buffer = buffers[bytes];
    if (buffer.empty()) {
        buffer.resize(bytes);
        std::mt19937_64 rng(bytes);
        for (size_t i = 0; i + 8 <= bytes; i += 8) {
            const uint64_t word = rng();
            for (int b = 0; b < 8; ++b)
                buffer[i + b] = static_cast<unsigned char>(word >> (8 * b));
        }
    }
    return buffer;
}

// a / b; 0 when b is not positive.
inline double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that saved output stays plain.
    explicit SummaryReporter(Pick pick)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), m_pick(std::move(pick)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (const std::optional<double> figure = m_pick(run))
                m_figures[run.benchmark_name()] = *figure;
        }
    }

    // The kept figure of the benchmark `name` (its runs are named "name" or
    // "name/..."; the last of them in name order); none when it did not run.
    std::optional<double> Find(const std::string& name) const {
        std::optional<double> figure;
        for (const auto& [runName, value] : m_figures) {
            if (runName.compare(0, name.size(), name) == 0 &&
                (runName.size() == name.size() || runName[name.size()] == '/'))
                figure = value;
        }
        return figure;
    }

    // One line "title ours A  <theirsLabel> B  ratio A/B", the figures
    // divided by `scale`; "(not run)" when either is missing.
    void PrintPair(int width, const char* title, const char* theirsLabel, const std::string& ours,
                   const std::string& theirs, double scale = 1.0) const {
        const std::optional<double> a = Find(ours);
        const std::optional<double> b = Find(theirs);
        if (!a || !b || *b <= 0) {
            std::printf("%-*s (not run)\n", width, title);
            return;
        }
        std::printf("%-*s ours %8.1f  %s %8.1f  ratio %.3f\n", width, title, *a / scale, theirsLabel, *b / scale,
                    *a / *b);
    }

private:
    Pick m_pick;
    std::map<std::string, double> m_figures;
};

// The usual main: reads the benchmark options, calls `prepare` (when given),
// runs the chosen benchmarks and prints `summary`. 1 on an unknown option.
inline int RunWithSummary(int argc, char** argv, Pick pick,
                          const std::function<void(const SummaryReporter&)>& summary,
                          const std::function<void()>& prepare = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare)
        prepare();
    SummaryReporter reporter(std::move(pick));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    benchmark::Shutdown();
    return 0;
}

// Arguments with Google Benchmark's random interleaving of repetitions turned
// on unless the command line says otherwise: on a shared machine, load from
// elsewhere then falls on every case alike. The pointers stay valid while
// `argv` does; the vector ends with a null, not counted in the size given.
inline std::vector<char*> WithInterleaving(int argc, char** argv, int& count) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
    });
    if (!given)
        args.insert(args.begin() + std::min(argc, 1), interleave);
    count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return args;
}

// Runs an outside tool from an argument vector, its standard input from the
// file `input` (none when empty) and its standard output to the file
// `output` (thrown away when empty); its exit status, or -1 when it could
// not be started or waited for.
inline int RunTool(const std::vector<std::string>& args, const std::string& input, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    if (output.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs an outside tool with its output thrown away (see RunTool).
inline int RunQuietly(const std::vector<std::string>& args) { return RunTool(args, std::string(), std::string()); }

// Repetitions whose median is the figure and whose fastest and slowest
// give the spread: Apply(Repeated<N>) on the benchmark, Median as the pick,
// Spread(name) for "fastest-slowest" in the summary.
template <int kRepetitionCount>
void Repeated(benchmark::internal::Benchmark* b)
{
    b->Repetitions(kRepetitionCount)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// The aggregates of the repetitions, kept under "<name>/<aggregate>".
inline std::map<std::string, double>& Aggregates()
{
    static std::map<std::string, double> aggregates;
    return aggregates;
}

inline std::optional<double> Median(const Run& run)
{
    if (run.error_occurred || run.iterations <= 0 || run.aggregate_name.empty())
        return std::nullopt;
    Aggregates()[run.benchmark_name()] = run.GetAdjustedRealTime();
    return run.aggregate_name == "median" ? std::optional(run.GetAdjustedRealTime()) : std::nullopt;
}

// "fastest-slowest" of the repetitions of the benchmark `name`
// ("name/..."), or "?" when they are missing.
inline std::string Spread(const std::string& name)
{
    const auto find = [&](const char* aggregate) -> std::optional<double> {
        for (const auto& [runName, value] : Aggregates()) {
            if (runName.starts_with(name + "/") && runName.ends_with(std::string("_") + aggregate))
                return value;
        }
        return std::nullopt;
    };
    const auto lo = find("min");
    const auto hi = find("max");
    if (!lo || !hi)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f-%.1f", *lo, *hi);
    return text;
}

// The peer's pass: `unzip -qo` of the archive into out, each pass into a
// fresh folder (the removal is not timed); one item per member.
inline void TimeUnzip(benchmark::State& state, const std::string& archive, const std::string& out)
{
    for (auto _ : state) {
        if (RunQuietly({"unzip", "-qo", archive, "-d", out}) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
        state.PauseTiming();
        RunQuietly({"rm", "-rf", out});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace qvbench
