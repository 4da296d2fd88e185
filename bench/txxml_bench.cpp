// Transcript XML export to memory: a transcript of 5,000 pages against one
// of 500 pages of the same kind (25 lines of deposition text a page, some
// with two rows), timed in one run. The export writes each element as it
// goes into a buffer that grows with it, so the time should grow with the
// page count: the summary prints both times (the fastest of fifteen
// repetitions each) and their ratio (10 is linear; the target is at most 11).
// The repetitions of all four cases run interleaved in random order, so
// that a spell of load from elsewhere on the machine falls on both sides of
// the ratio rather than on one. The allocator runs with the settings the
// program has, its defaults.
#include "transcript/txxml.h"

#include "bench/bench_report.h"
#include "transcript/tests/memtxfile.h"
#include "util/bindata.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

qvtest::CMemoryTXFile& Transcript(int pages)
{
    static std::map<int, std::unique_ptr<qvtest::CMemoryTXFile>> made;
    auto& tx = made[pages];
    if (!tx) {
        tx = std::make_unique<qvtest::CMemoryTXFile>();
        tx->fillAux = [](CTXAuxData& aux) { aux.szTitle = "Deposition of A. Witness"; };
        for (int p = 0; p < pages; ++p) {
            CTranscriptPage& page = tx->AddPage(p + 1);
            for (int l = 0; l < 25; ++l) {
                const bool question = l % 4 == 0;
                std::string text = question ? "     Q.  And where were you on the night of the " + std::to_string(p)
                                            : "     A.  I was at home with my family,  as I said & \"so\"";
                if (l % 7 == 3)
                    text += "\n     continued on a second row";
                CNumberedLine* line = page.AddLine(static_cast<uint8_t>(l + 1), text, l == 0 ? "10:00:00" : "");
                if (l % 2 == 0)
                    line->SetFlags(SPEECH_QA_START | (question ? SPEECH_QUESTION : SPEECH_ANSWER));
            }
        }
    }
    return *tx;
}

// range(1) 1: a new buffer for every export (as the export's callers do);
// 0: one buffer kept across exports, so that the figure leaves out the
// cost of faulting in a fresh block, which for a document above the
// allocator's mapping threshold (tens of MB) the system pays per export.
void BM_ExportToMemory(benchmark::State& state)
{
    qvtest::CMemoryTXFile& tx = Transcript(static_cast<int>(state.range(0)));
    const bool freshBuffer = state.range(1) != 0;
    int64_t bytes = 0;
    CBinData kept;
    for (auto _ : state) {
        CBinData fresh;
        CBinData& out = freshBuffer ? fresh : kept;
        CTXToXML writer;
        if (!writer.ConvertToMemory(out, 0, tx)) {
            state.SkipWithError("export failed");
            break;
        }
        bytes = out.GetLength();
        benchmark::DoNotOptimize(out.GetData());
    }
    state.counters["doc_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ExportToMemory)
    ->Args({500, 1})
    ->Args({5000, 1})
    ->Args({500, 0})
    ->Args({5000, 0})
    ->MinTime(0.2)
    ->Repetitions(15)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The fastest of the repetitions' CPU times, by the benchmark's name: on a
// machine shared with other work, beside the wall-clock figure.
std::map<std::string, double> g_fastestCpu;

// The fastest of the repetitions: what the export costs when the machine
// lets it run, so that load from elsewhere does not move the ratio.
std::optional<double> FastestRepetition(const qvbench::Run& run)
{
    if (run.aggregate_name != "min")
        return std::nullopt;
    if (!run.error_occurred && run.iterations > 0)
        g_fastestCpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
    return qvbench::RealTime(run);
}

std::optional<double> FastestCpu(const std::string& name)
{
    for (const auto& [runName, value] : g_fastestCpu) {
        if (runName.starts_with(name + "/"))
            return value;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), FastestRepetition, [](const qvbench::SummaryReporter& r) {
        for (const auto& [fresh, label] : {std::pair{1, "new buffer per export"}, std::pair{0, "buffer kept"}}) {
            const auto small = r.Find("BM_ExportToMemory/500/" + std::to_string(fresh));
            const auto large = r.Find("BM_ExportToMemory/5000/" + std::to_string(fresh));
            if (!small || !large) {
                std::printf("XML export 5,000 pages against 500, %s: (not run)\n", label);
                continue;
            }
            std::printf("XML export to memory, %s: 500 pages %.2f ms, 5,000 pages %.2f ms, ratio %.2f "
                        "(target <= 11)\n",
                        label, *small, *large, qvbench::Ratio(*large, *small));
            const auto smallCpu = FastestCpu("BM_ExportToMemory/500/" + std::to_string(fresh));
            const auto largeCpu = FastestCpu("BM_ExportToMemory/5000/" + std::to_string(fresh));
            if (smallCpu && largeCpu)
                std::printf("  the same in CPU time: 500 pages %.2f ms, 5,000 pages %.2f ms, ratio %.2f\n", *smallCpu,
                            *largeCpu, qvbench::Ratio(*largeCpu, *smallCpu));
        }
    });
}
