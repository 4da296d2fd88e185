// The page cache as the file grows: open a transcript of 500, 5,000 or
// 50,000 pages (questions and answers, line classes stored, so that no
// carried state is derived) and read every page once in order, each page
// staying cached until the file object goes. The time is CPU time per
// page read, the fastest of five repetitions (the open and the destruction
// are left out, clock stopped; the first pass over a large file also
// faults its memory in, which the fastest pass leaves out); a
// cache that finds a page in constant time keeps it flat as the file grows
// (target: 50,000 and 5,000 pages at most 1.2 times 500). The peak resident
// size (getrusage) is printed beside each figure: the sizes run smallest
// first, so each peak is that of the largest file read so far, with all
// its pages cached.
#include "bench/bench_report.h"

#include "ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;
std::map<int64_t, std::string> g_paths;
std::map<int64_t, long> g_peakKb;

const int64_t kSizes[] = {500, 5000, 50000};

// The files are built in a child process, so that the memory the fixture
// takes on its way stays out of this process's peak.
void Prepare()
{
    char folder[] = "/tmp/txcache_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    for (int64_t pages : kSizes)
        g_paths[pages] = g_folder + "/pages" + std::to_string(pages) + ".ptx";
    const pid_t child = ::fork();
    if (child < 0)
        std::abort();
    if (child > 0) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
        return;
    }
    for (int64_t pages : kSizes) {
        ptxfixture::Spec spec;
        for (int64_t i = 0; i < pages; ++i)
            spec.pages.push_back(ptxfixture::QaPage(static_cast<uint32_t>(i + 1), 25, true));
        if (!ptxfixture::WriteFile(g_paths[pages], ptxfixture::Build(spec, g_folder)))
            ::_exit(1);
    }
    ::_exit(0);
}

long PeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadEveryPage(benchmark::State& state)
{
    const int64_t pages = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto file = std::make_unique<CTXFile>();
        if (!file->Open(g_paths[pages], "")) {
            state.SkipWithError("open failed");
            return;
        }
        state.ResumeTiming();
        for (int64_t i = 0; i < pages; ++i) {
            CTranscriptPage* page = file->GetPage(static_cast<uint32_t>(i));
            if (!page) {
                state.SkipWithError("no page");
                return;
            }
            benchmark::DoNotOptimize(page->GetFirstLine()->dwSpeechFlags);
            file->ReleasePage(page);
        }
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = static_cast<double>(pages);
    g_peakKb[pages] = PeakKb();
}
BENCHMARK(BM_ReadEveryPage)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv,
        // CPU microseconds per page, of the fastest of five repetitions: the
        // machine is shared, and wall-clock time or a single pass there
        // measures the neighbours more than the reader.
        [](const qvbench::Run& run) -> std::optional<double> {
            const std::optional<double> pages = qvbench::Counter(run, "pages");
            if (run.aggregate_name != "min" || run.error_occurred || run.iterations <= 0 || !pages || *pages <= 0)
                return std::nullopt;
            return run.GetAdjustedCPUTime() * 1000.0 / *pages;
        },
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nRead every page of a transcript once, in order (CPU us per page)\n");
            for (int64_t pages : kSizes) {
                const std::string name = "BM_ReadEveryPage/" + std::to_string(pages);
                const std::optional<double> figure = r.Find(name);
                const std::optional<double> base = r.Find("BM_ReadEveryPage/500");
                if (!figure || !base) {
                    std::printf("%6lld pages (not run)\n", static_cast<long long>(pages));
                    continue;
                }
                std::printf("%6lld pages  %7.2f us/page  vs 500 pages ratio %.3f  peak RSS %ld kB\n",
                            static_cast<long long>(pages), *figure, qvbench::Ratio(*figure, *base),
                            g_peakKb[pages]);
            }
        },
        Prepare);
    for (const auto& [pages, path] : g_paths)
        ::unlink(path.c_str());
    if (!g_folder.empty())
        ::rmdir(g_folder.c_str());
    return rc;
}
