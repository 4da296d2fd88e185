// Opening a bundle package: CReaderPTZ::Open extracting every member (and
// checking the digest) into a new temporary folder, for packages of 2,000
// and of 16,000 small members in one folder, made once by our own writer in
// a temporary folder and removed at exit. Each new member name is matched
// without case against the folder it lands in, so the time should grow
// with the member count: the summary prints both times and their ratio (8
// is linear; the target is at most 9). Every repetition extracts the same
// 16,000 members in all (eight opens of the small package, one of the
// large), so that both sides see the machine for as long, and each time is
// the median of five repetitions: a single open of the small package is
// short enough for one stall elsewhere on the machine to move the ratio.
// Against `unzip -qo` extracting the larger package into a new folder
// beside the reader's (no digest, no case matching), timed the same way:
// the target is a ratio of at most 1.0.
#include "bundle/bundlepackage.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 2000;
constexpr int kLarge = 16000;

std::string g_root;                   // the benchmark's own folder
std::map<int, std::string> g_package; // member count -> package path

void WriteFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A working folder of bundle.xml and `members` exhibits of some 200 bytes,
// packed; the package's path.
std::string MakePackage(int members)
{
    const std::string work = g_root + "/work" + std::to_string(members);
    ::mkdir(work.c_str(), 0700);
    ::mkdir((work + "/Exhibits").c_str(), 0700);
    WriteFile(work + "/bundle.xml", "<Bundle/>");
    for (int i = 0; i < members; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Exhibits/Exhibit-%05d.txt", i);
        std::string text = "Exhibit " + std::to_string(i) + ": ";
        while (text.size() < 200)
            text += "the witness identified the document as the signed contract. ";
        WriteFile(work + name, text);
    }
    const std::string package = g_root + "/p" + std::to_string(members) + ".ptz";
    if (CWriterPTZ::WritePackage(package, work) != kPtzWritten)
        return {};
    qvbench::RunQuietly({"rm", "-rf", work});
    return package;
}

void BM_OpenPackage(benchmark::State& state)
{
    const std::string& package = g_package[int(state.range(0))];
    if (package.empty()) {
        state.SkipWithError("no package");
        return;
    }
    for (auto _ : state) {
        auto reader = std::make_unique<CReaderPTZ>();
        std::string folder;
        if (reader->Open(package, folder, false) != kPtzOpened) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        reader.reset();  // removes the folder
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Unzip(benchmark::State& state)
{
    const std::string& package = g_package[int(state.range(0))];
    qvbench::TimeUnzip(state, package, g_root + "/unzipped");
}

constexpr int kRepetitions = 5;

BENCHMARK(BM_OpenPackage)->Arg(kSmall)->Iterations(kLarge / kSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_OpenPackage)->Arg(kLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Unzip)->Arg(kLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/qvbench-ptz-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    // The reader's temporary folders go below the benchmark's own.
    const std::string tmp = g_root + "/tmp";
    ::mkdir(tmp.c_str(), 0700);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            const auto small = r.Find("BM_OpenPackage/" + std::to_string(kSmall));
            const auto large = r.Find("BM_OpenPackage/" + std::to_string(kLarge));
            if (!small || !large) {
                std::printf("Package open, 16,000 members against 2,000: (not run)\n");
            } else {
                const std::string smallName = "BM_OpenPackage/" + std::to_string(kSmall);
                const std::string largeName = "BM_OpenPackage/" + std::to_string(kLarge);
                std::printf("Package open, median of %d: 2,000 members %.1f ms (%s), 16,000 members %.1f ms (%s), "
                            "ratio %.2f (8 is linear; target <= 9)\n",
                            kRepetitions, *small, qvbench::Spread(smallName).c_str(), *large, qvbench::Spread(largeName).c_str(),
                            qvbench::Ratio(*large, *small));
            }
            r.PrintPair(40, "16,000 members, ms (ours: open + digest; target ratio <= 1.0)", "unzip -qo",
                        "BM_OpenPackage/" + std::to_string(kLarge), "BM_Unzip/" + std::to_string(kLarge));
        },
        [] {
            for (int members : {kSmall, kLarge})
                g_package[members] = MakePackage(members);
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
