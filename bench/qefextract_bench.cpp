// Unpacking an exchange package: CLPFile::Extract (the header read, the
// archive kept as lpf.zip, every member written through the file layer)
// of a package of 1,000 members of some 4 KiB and, the worst case, of
// 20,000 members of a few bytes, against `unzip -o -q` unpacking the same
// package (which skips the header itself) into a new folder. Each time is
// the median of five repetitions; the removal of the folders is not timed.
// Target: a ratio of at most 1.2.
#include "import/converters/converters.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string g_root;
// Keyed by member count, which is also the benchmark argument.
std::map<int, std::string> g_package;

void WriteFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// Builds the package in three steps: the files in a work folder, a zip of that folder, then the
// text header and the zip joined into one file. An empty path means that a tool failed.
std::string MakePackage(int members, size_t bytes)
{
    const std::string work = g_root + "/work" + std::to_string(members);
    ::mkdir(work.c_str(), 0700);
    ::mkdir((work + "/Exhibits").c_str(), 0700);
    WriteFile(work + "/transcript.txt", "  1  Q. Where were you?\r\n");
    // Starts at 1 because transcript.txt is already the first member: 1,000 members are that file
    // and 999 exhibits.
    for (int i = 1; i < members; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Exhibits/Exhibit-%05d.txt", i);
        std::string text = "Exhibit " + std::to_string(i) + ": ";
        while (text.size() < bytes)
            text += "the witness identified the document as the signed contract. ";
        // The loop ends at or past the size, so the text is cut to it. With 12 bytes, exhibit 1
        // becomes "Exhibit 1: t", while exhibit 12345 already has 15 characters, skips the loop
        // and becomes "Exhibit 1234".
        text.resize(bytes);
        WriteFile(work + name, text);
    }
    const std::string zip = g_root + "/z" + std::to_string(members) + ".zip";
    // sh takes the arguments after the script as $0 and $1, so the paths are never parsed as
    // script text. Zipping from inside the folder keeps the member names relative, and the zip
    // path must be absolute to survive the cd.
    if (qvbench::RunTool({"sh", "-c", "cd \"$0\" && zip -q -r \"$1\" .", work, zip}, {}, {}) != 0)
        return {};
    const std::string package = g_root + "/p" + std::to_string(members) + ".qef";
    // The count is the number of files written above, and the archive's first byte follows
    // directly after the 0x1A.
    const std::string header = "Evidence exchange\r\n<NumberOfFiles>" + std::to_string(members) + "</NumberOfFiles>\r\n\x1a";
    WriteFile(package + ".h", header);
    if (qvbench::RunTool({"sh", "-c", "cat \"$0.h\" \"$1\" > \"$0\"", package, zip}, {}, {}) != 0)
        return {};
    qvbench::RunQuietly({"rm", "-rf", work, zip, package + ".h"});
    return package;
}

void BM_Extract(benchmark::State& state)
{
    const std::string& package = g_package[int(state.range(0))];
    const std::string out = g_root + "/ours";
    for (auto _ : state) {
        // Extract is handed a folder that already exists, and making it stays off the clock; unzip
        // makes its own folder within its time.
        state.PauseTiming();
        ::mkdir(out.c_str(), 0700);
        state.ResumeTiming();
        CLPFile reader;
        int32_t count = 0;
        // Success alone isn't enough: a count below the number of files packed also fails the run,
        // while a higher one passes.
        if (!reader.Extract(package, out, count) || count < state.range(0)) {
            state.SkipWithError("extract failed");
            break;
        }
        state.PauseTiming();
        // The next repetition must create its files anew; overwriting old ones would be different
        // work.
        qvbench::RunQuietly({"rm", "-rf", out});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Unzip(benchmark::State& state)
{
    const std::string& package = g_package[int(state.range(0))];
    const std::string out = g_root + "/theirs";
    for (auto _ : state) {
        // Status 1: the warning about the bytes before the archive.
        if (qvbench::RunQuietly({"unzip", "-o", "-q", package, "-d", out}) > 1) {
            state.SkipWithError("unzip failed");
            break;
        }
        state.PauseTiming();
        qvbench::RunQuietly({"rm", "-rf", out});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kRepetitions = 5;
constexpr int kFriendly = 1000;
constexpr int kWorst = 20000;

BENCHMARK(BM_Extract)->Arg(kFriendly)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Unzip)->Arg(kFriendly)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Extract)->Arg(kWorst)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Unzip)->Arg(kWorst)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/qvbench-qef-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            for (int members : {kFriendly, kWorst}) {
                // Google Benchmark names a run by function and argument, as in BM_Extract/1000, so
                // renaming a function means changing these strings too.
                const std::string ours = "BM_Extract/" + std::to_string(members);
                const std::string theirs = "BM_Unzip/" + std::to_string(members);
                const std::string title = std::to_string(members) + " members, ms (spread " + qvbench::Spread(ours) +
                                          " / " + qvbench::Spread(theirs) + "; target <= 1.2)";
                r.PrintPair(60, title.c_str(), "unzip -o -q", ours, theirs);
            }
        },
        [] {
            // The two stress different costs: about 4 MB of content in 1,000 files, against about
            // 240 KB in 20,000, where the work per file outweighs the bytes.
            g_package[kFriendly] = MakePackage(kFriendly, 4096);
            g_package[kWorst] = MakePackage(kWorst, 12);
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
