// The checksum check a transcript gets when it is opened (one CRC-32 pass
// over the file) against reading every page of it once, on a 5,000-page
// transcript, in the same run. The open is timed whole (lump header, index
// and the check); the pages are read from a file opened once, the cache
// dropped after each pass. Target: the open costs at most 0.2 of the pages.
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
    char folder[] = "/tmp/txcrc_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    g_path = g_folder + "/long.ptx";
    ptxfixture::Spec spec;
    // Line classes stored, as the writer stores them.
    for (uint32_t i = 0; i < 5000; ++i)
        spec.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
    if (!ptxfixture::WriteFile(g_path, ptxfixture::Build(spec, g_folder)))
        std::abort();
}

void BM_OpenWithChecksum(benchmark::State& state)
{
    for (auto _ : state) {
        CTXFile file;
        if (!file.Open(g_path, "") || file.IsDamaged()) {
            state.SkipWithError("open failed or the file reads as damaged");
            return;
        }
        benchmark::DoNotOptimize(file.GetIntegrity());
    }
}

void BM_ReadEveryPage(benchmark::State& state)
{
    CTXFile file;
    if (!file.Open(g_path, "")) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
            CTranscriptPage* page = file.GetPage(i);
            if (!page) {
                state.SkipWithError("no page");
                return;
            }
            benchmark::DoNotOptimize(page->GetFirstLine());
            file.ReleasePage(page);
        }
        file.FreePageCache();
    }
}

BENCHMARK(BM_OpenWithChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv,
        // CPU time: the machine is shared (see txrandom_bench.cpp).
        qvbench::CpuTime,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nA 5,000-page transcript: the open with its checksum check against reading every page\n");
            r.PrintPair(28, "open vs every page (CPU ms)", "every page", "BM_OpenWithChecksum", "BM_ReadEveryPage");
        },
        Prepare);
    if (!g_path.empty()) {
        ::unlink(g_path.c_str());
        ::rmdir(g_folder.c_str());
    }
    return rc;
}
