// Random access into a long transcript whose pages store no line classes,
// so that the speech state carried from earlier pages must be derived:
// open a 5,000-page transcript and read page index 3,999 (page 4,000),
// against opening it and reading its first page, in the same run. Each
// pass opens the file afresh (an empty page cache). The ratio shows that a
// late page costs about what an early one does (target: at most 3).
#include "bench/bench_report.h"

#include "ptxfixture.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_path;

void Prepare()
{
    char folder[] = "/tmp/txrandom_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    g_path = g_folder + "/long.ptx";
    ptxfixture::Spec spec;
    for (uint32_t i = 0; i < 5000; ++i)
        spec.pages.push_back(ptxfixture::QaPage(i + 1, 25, false));
    if (!ptxfixture::WriteFile(g_path, ptxfixture::Build(spec, g_folder)))
        std::abort();
}

void OpenAndRead(benchmark::State& state, uint32_t index)
{
    for (auto _ : state) {
        CTXFile file;
        if (!file.Open(g_path, "")) {
            state.SkipWithError("open failed");
            return;
        }
        CTranscriptPage* page = file.GetPage(index);
        if (!page) {
            state.SkipWithError("no page");
            return;
        }
        benchmark::DoNotOptimize(page->GetFirstLine()->dwSpeechFlags);
        file.ReleasePage(page);
    }
}

void BM_FirstPage(benchmark::State& state)
{
    OpenAndRead(state, 0);
}
void BM_Page4000(benchmark::State& state)
{
    OpenAndRead(state, 3999);
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv,
        // CPU time: the build machine is shared, and wall-clock time there
        // measures the neighbours more than the reader.
        [](const qvbench::Run& run) -> std::optional<double> {
            if (run.error_occurred || run.iterations <= 0)
                return std::nullopt;
            return run.GetAdjustedCPUTime();
        },
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nOpen a 5,000-page transcript without stored line classes and read one page\n");
            r.PrintPair(28, "page 4,000 vs page 1 (CPU us)", "page 1", "BM_Page4000", "BM_FirstPage");
        },
        Prepare);
    if (!g_path.empty()) {
        ::unlink(g_path.c_str());
        ::rmdir(g_folder.c_str());
    }
    return rc;
}
