// Decoding every page of a 1,000-page Group 4 TIFF made by tiffcp (300-dpi
// letter pages, 132 strips each), whole process each: our multi-page image
// making each page current in turn, against a small program decoding each
// directory's strips with libtiff's TIFFReadEncodedStrip. Three runs; the
// median, the spread and ours / libtiff (at most 1.3 is the goal).
#include "bench/bench_report.h"
#include "bench/tiff1000.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void Run(benchmark::State& state, const char* program)
{
    const std::string& path = qvbench::ThousandPageTiff();
    for (auto _ : state)
        if (qvbench::RunQuietly({program, path}) != 0) {
            state.SkipWithError("decoding failed");
            break;
        }
}

void BM_DecodeAll_Ours(benchmark::State& state) { Run(state, QV_TIFFDECODE_OURS); }
void BM_DecodeAll_Libtiff(benchmark::State& state) { Run(state, QV_TIFFDECODE_LIBTIFF); }

constexpr int kRuns = 3;
BENCHMARK(BM_DecodeAll_Ours)->Iterations(1)->Apply(qvbench::Repeated<kRuns>);
BENCHMARK(BM_DecodeAll_Libtiff)->Iterations(1)->Apply(qvbench::Repeated<kRuns>);

}  // namespace

int main(int argc, char** argv)
{
    // The image library keeps its settings in a registry of its own here.
    char folder[] = "/tmp/qvtiffdecodeXXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    ::setenv("QUOVELLA_REGISTRY_DIR", folder, 1);
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const auto ours = r.Find("BM_DecodeAll_Ours");
            const auto theirs = r.Find("BM_DecodeAll_Libtiff");
            std::printf("\nevery page of a 1,000-page G4 TIFF by tiffcp, whole process, median of %d runs\n", kRuns);
            if (!ours || !theirs) {
                std::printf("(not run)\n");
                return;
            }
            std::printf("ours %.0f ms (%s)  libtiff TIFFReadEncodedStrip %.0f ms (%s)  ours / libtiff %.3f "
                        "(goal <= 1.3)\n",
                        *ours, qvbench::Spread("BM_DecodeAll_Ours").c_str(), *theirs,
                        qvbench::Spread("BM_DecodeAll_Libtiff").c_str(), qvbench::Ratio(*ours, *theirs));
        },
        [] { qvbench::ThousandPageTiff(); });
    qvbench::RunQuietly({"rm", "-rf", folder});
    return rc;
}
