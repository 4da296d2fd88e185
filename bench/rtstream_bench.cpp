// A CAT system's stream (ASCII, lines of about 45 bytes) read through its
// feed into a session's realtime transcript file, in memory and its text
// file, against `cat` of the same bytes to a file, from 60,000 lines up to
// the most the file holds (65,535 pages of 25 lines). Each pass starts with
// an empty file; building and freeing the transcript object is not timed.
// Target: the cost per line stays flat from 60,000 lines to the bound.
#include "bench/bench_report.h"

#include "caselib/realtime/catsystem.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/rtfile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// 65,535 pages of 25 lines come to 1,638,375 lines.
constexpr int64_t kBound = int64_t{kRealtimeMaxPages} * 25;
// The count grows fourfold up to 960,000, so a cost per line that rises with the length shows in
// the summary's last column.
const int64_t kSizes[] = {60000, 240000, 960000, kBound};

std::string g_folder;

// Both benchmarks build the path from the line count, so for one size they read the very same
// bytes.
std::string StreamPath(int64_t lines)
{
    return g_folder + "/stream" + std::to_string(lines) + ".cat";
}

// Writes one stream file per size; g_folder has to be set before the loop, because StreamPath
// builds on it.
void Prepare()
{
    char folder[] = "/tmp/rtstream_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    for (int64_t lines : kSizes) {
        std::ofstream out(StreamPath(lines), std::ios::binary);
        char line[64];
        for (int64_t i = 0; i < lines; ++i) {
            // Seven padded digits hold even the last index of the largest stream, so every line is
            // 45 bytes with its carriage return, and 60,000 lines make 2,700,000 bytes.
            const int n = std::snprintf(line, sizeof line, "%s what did you see on the night of %07lld?\r",
                                        i % 2 ? "A." : "Q.", static_cast<long long>(i));
            out.write(line, n);
        }
    }
}

// Opening the feed, draining it, closing it and flushing the file are timed; the set-up and the
// line count check run with the clock stopped.
void BM_FeedToRealtimeFile(benchmark::State& state)
{
    const int64_t lines = state.range(0);
    const std::string text = g_folder + "/session.txt";
    for (auto _ : state) {
        state.PauseTiming();
        { std::ofstream(text, std::ios::binary | std::ios::trunc); }
        auto file = std::make_unique<CTranscriptFileQVRT>(1);
        file->SetFileName(text);
        LFileProfile profile;
        profile.m_filePath = StreamPath(lines).c_str();
        profile.m_catSystemId = 5;
        std::unique_ptr<LCatSystem> feed(MakeLocalCatSystem(5));
        state.ResumeTiming();
        if (!feed->Open(&profile, file.get())) {
            state.SkipWithError("the feed did not open");
            return;
        }
        // The loop needs no body: each call takes the next part of the stream, and a false result
        // ends the reading.
        while (feed->ProcessInput()) {
        }
        feed->Close();
        // Flushed before the clock stops, so that the pass pays for its file writes as cat does.
        file->Flush();
        state.PauseTiming();
        // A pass that dropped or split lines would give a meaningless time, so the count must
        // match the stream exactly.
        if (file->GetLineCount() != lines) {
            state.SkipWithError(("lines in the file: " + std::to_string(file->GetLineCount())).c_str());
            return;
        }
        // The feed goes first, since it was opened with a bare pointer to the file object.
        feed.reset();
        file.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_Cat(benchmark::State& state)
{
    const int64_t lines = state.range(0);
    const std::string out = g_folder + "/cat.out";
    for (auto _ : state) {
        // The time covers the whole cat process, its start included.
        if (qvbench::RunTool({"cat", StreamPath(lines)}, std::string(), out) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t lines : kSizes)
        b->Arg(lines);
    // One pass per repetition: every pass starts from an empty transcript, and the spread comes
    // from the three repetitions.
    b->Iterations(1)->Apply(qvbench::Repeated<3>);
}

BENCHMARK(BM_FeedToRealtimeFile)->Apply(Sizes);
BENCHMARK(BM_Cat)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nA CAT stream into the realtime file against cat of the same bytes, median of 3 "
                        "(fastest-slowest), ms:\n");
            // The cost per line of the smallest size that ran; the later sizes are shown relative
            // to it.
            std::optional<double> first;
            for (int64_t lines : kSizes) {
                const std::string ours = "BM_FeedToRealtimeFile/" + std::to_string(lines);
                const std::string cat = "BM_Cat/" + std::to_string(lines);
                const auto a = r.Find(ours);
                const auto b = r.Find(cat);
                if (!a || !b) {
                    std::printf("%8lld lines: (not run)\n", static_cast<long long>(lines));
                    continue;
                }
                // Milliseconds to nanoseconds, then per line: 30 ms for 60,000 lines is 500 ns.
                const double perLine = *a * 1e6 / static_cast<double>(lines);
                if (!first)
                    first = perLine;
                std::printf("%8lld lines: ours %9.1f (%s)  cat %7.1f (%s)  ratio %6.1f  ours %6.0f ns a line "
                            "(%.2f of the first)\n",
                            static_cast<long long>(lines), *a, qvbench::Spread(ours).c_str(), *b,
                            qvbench::Spread(cat).c_str(), qvbench::Ratio(*a, *b), perLine, perLine / *first);
            }
        },
        Prepare);
    // The name stays empty until Prepare has made the folder, and then there is nothing to remove.
    if (!g_folder.empty())
        qvbench::RunQuietly({"rm", "-rf", g_folder});
    return rc;
}
