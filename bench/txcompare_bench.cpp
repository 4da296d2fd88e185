// Transcript comparison against git's patience diff: two versions of a
// 2,500-page transcript (25 lines a page) in which 1% of the lines were
// edited (one word added), and the worst case beside, every line edited.
// Ours: the comparer as a user meets it, a new process (txcompare_process,
// beside this program) from the two transcript files (copied, opened
// through the session manager, every page decoded, lines and words
// aligned) to the share of matching words the update shows; and, for
// reference, the same in this process, warm, and on transcripts already
// held in memory. Theirs: `git diff --no-index --patience` of the two
// transcripts' text exports (one line a line, its output thrown away),
// process start included. Each figure is the median of fifteen
// repetitions of one comparison, with the fastest and slowest beside it;
// the repetitions of all the cases run interleaved in random order, so
// that a spell of load from elsewhere on the machine falls on both sides
// of a ratio rather than on one. The summary prints both medians and ours
// / git's, and our time for twice the pages against it (2 is linear).
#include "transcript/txcompare.h"

#include "bench/bench_report.h"
#include "ptxfixture.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kPages = 2500;
constexpr int kLinesPerPage = 25;

const char* const kWords[] = {"the", "witness", "said", "that", "he", "was", "at", "home", "on", "night",
                              "of", "March", "and", "did", "not", "see", "anyone", "car", "door", "office",
                              "counsel", "objection", "sustained", "document", "exhibit", "page", "signed",
                              "letter", "contract", "meeting", "Tuesday", "morning", "phone", "called"};

// What is edited in the clean version.
enum Edits { kOnePercent = 0, kEveryLine = 1 };

struct Fixture {
    Fixture(int pages, Edits edits) : pageCount(pages)
    {
        std::mt19937 rng(4118);
        std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
        std::uniform_int_distribution<int> length(4, 11);
        std::vector<std::string> lines;
        for (int i = 0; i < pages * kLinesPerPage; ++i) {
            std::string text = i % 2 ? "     A.  " : "     Q.  ";
            const int n = length(rng);
            for (int w = 0; w < n; ++w)
                text += std::string(w ? " " : "") + kWords[word(rng)];
            text += i % 2 ? "." : "?";
            lines.push_back(text);
        }
        std::vector<std::string> edited = lines;
        if (edits == kEveryLine) {
            for (std::string& text : edited)
                text.insert(text.size() - 1, " indeed");
        } else {
            std::uniform_int_distribution<size_t> pick(0, edited.size() - 1);
            for (size_t e = 0; e < edited.size() / 100; ++e) {
                std::string& text = edited[pick(rng)];
                text.insert(text.size() - 1, " indeed");
            }
        }
        Fill(dirty, lines);
        Fill(clean, edited);

        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-cmpbench-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        dirtyText = folder + "/dirty.txt";
        cleanText = folder + "/clean.txt";
        Export(lines, dirtyText);
        Export(edited, cleanText);
        dirtyFile = folder + "/dirty.ptx";
        cleanFile = folder + "/clean.ptx";
        if (!WriteTranscript(lines, dirtyFile) || !WriteTranscript(edited, cleanFile))
            std::abort();
    }
    ~Fixture()
    {
        for (const std::string* path : {&dirtyText, &cleanText, &dirtyFile, &cleanFile})
            ::unlink(path->c_str());
        ::rmdir(folder.c_str());
    }
    bool WriteTranscript(const std::vector<std::string>& lines, const std::string& path) const
    {
        ptxfixture::Spec spec;
        for (int p = 0; p < pageCount; ++p) {
            ptxfixture::Record record;
            for (int l = 0; l < kLinesPerPage; ++l)
                record.lines.push_back({static_cast<uint16_t>(l + 1), lines[size_t(p * kLinesPerPage + l)], {}});
            ptxfixture::Page page;
            page.pageNumber = static_cast<uint32_t>(p + 1);
            page.record = ptxfixture::EncodeRecord(record);
            spec.pages.push_back(std::move(page));
        }
        return ptxfixture::WriteFile(path, ptxfixture::Build(spec, folder));
    }
    void Fill(qvtest::CMemoryTXFile& tx, const std::vector<std::string>& lines) const
    {
        for (int p = 0; p < pageCount; ++p) {
            CTranscriptPage& page = tx.AddPage(p + 1);
            for (int l = 0; l < kLinesPerPage; ++l)
                page.AddLine(static_cast<uint8_t>(l + 1), lines[size_t(p * kLinesPerPage + l)]);
        }
    }
    static void Export(const std::vector<std::string>& lines, const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        for (const std::string& line : lines)
            std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }

    int pageCount;
    qvtest::CMemoryTXFile dirty;
    qvtest::CMemoryTXFile clean;
    std::string folder, dirtyText, cleanText, dirtyFile, cleanFile;
};

Fixture& Data(int pages = kPages, Edits edits = kOnePercent)
{
    static std::map<std::pair<int, Edits>, std::unique_ptr<Fixture>> made;
    auto& fixture = made[{pages, edits}];
    if (!fixture)
        fixture = std::make_unique<Fixture>(pages, edits);
    return *fixture;
}

// git diff answers 1 when the files differ: that is success here.
bool RunGitDiff(const Fixture& f)
{
    const int status = qvbench::RunQuietly(
        {"git", "diff", "--no-index", "--patience", "--no-color", f.dirtyText, f.cleanText});
    return status == 0 || status == 1;
}

void BM_CompareOurs(benchmark::State& state)
{
    Fixture& f = Data(static_cast<int>(state.range(0)));
    int percentage = 0;
    for (auto _ : state) {
        cu::CSyncTran sync;
        if (!sync.CompareTranscripts(f.dirty, f.clean)) {
            state.SkipWithError("comparison failed");
            break;
        }
        percentage = sync.GetMatchPercentage();
    }
    state.counters["match_pct"] = percentage;
}
constexpr int kRepetitions = 15;

void Repeated(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
}

BENCHMARK(BM_CompareOurs)->Arg(kPages)->Apply(Repeated);

// The user's path: the two transcript files, through the session manager,
// to the share of matching words (and the question asked below 30%).
// Arguments: pages, edits.
void BM_CompareFiles(benchmark::State& state)
{
    Fixture& f = Data(static_cast<int>(state.range(0)), static_cast<Edits>(state.range(1)));
    CTXSessionMgr sessions;
    CTXSessionMgr* before = SetSessionManager(&sessions);
    int percentage = 0;
    for (auto _ : state) {
        cu::CSyncTran sync;
        if (!sync.CompareFiles(f.dirtyFile, f.cleanFile)) {
            state.SkipWithError("comparison of the files failed");
            break;
        }
        percentage = sync.GetMatchPercentage();
        benchmark::DoNotOptimize(percentage < cu::CSyncTran::kLowMatchPercentage);
    }
    SetSessionManager(before);
    state.counters["match_pct"] = percentage;
}
BENCHMARK(BM_CompareFiles)
    ->Args({kPages, kOnePercent})
    ->Args({kPages, kEveryLine})
    ->Args({2 * kPages, kOnePercent})
    ->Apply(Repeated);

// The comparer's own process, beside this program.
const std::string& ComparerProcess()
{
    static const std::string path = [] {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            std::abort();
        std::string p(self, size_t(n));
        return p.substr(0, p.rfind('/') + 1) + "txcompare_process";
    }();
    return path;
}

// A user's comparison: a new process from the two files. Arguments: pages,
// edits.
void BM_CompareProcess(benchmark::State& state)
{
    Fixture& f = Data(static_cast<int>(state.range(0)), static_cast<Edits>(state.range(1)));
    for (auto _ : state) {
        if (qvbench::RunQuietly({ComparerProcess(), f.dirtyFile, f.cleanFile}) != 0) {
            state.SkipWithError("the comparer's process failed");
            break;
        }
    }
}
BENCHMARK(BM_CompareProcess)
    ->Args({kPages, kOnePercent})
    ->Args({kPages, kEveryLine})
    ->Args({2 * kPages, kOnePercent})
    ->Apply(Repeated);

void BM_CompareGitPatience(benchmark::State& state)
{
    Fixture& f = Data(kPages, static_cast<Edits>(state.range(0)));
    for (auto _ : state) {
        if (!RunGitDiff(f)) {
            state.SkipWithError("git diff failed");
            break;
        }
    }
}
BENCHMARK(BM_CompareGitPatience)->Arg(kOnePercent)->Arg(kEveryLine)->Apply(Repeated);

// "title  ours M (fastest-slowest)  label M (fastest-slowest)  ratio" of
// the medians; "(not run)" when either is missing.
void PrintPair(const qvbench::SummaryReporter& r, const char* title, const char* label, const std::string& ours,
               const std::string& theirs)
{
    const std::optional<double> a = r.Find(ours);
    const std::optional<double> b = r.Find(theirs);
    if (!a || !b || *b <= 0) {
        std::printf("%-58s (not run)\n", title);
        return;
    }
    std::printf("%-58s ours %6.1f (%s)  %s %6.1f (%s)  ratio %.3f\n", title, *a, qvbench::Spread(ours).c_str(), label,
                *b, qvbench::Spread(theirs).c_str(), qvbench::Ratio(*a, *b));
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            std::printf("medians of %d repetitions (ms), fastest-slowest in brackets\n", kRepetitions);
            PrintPair(r, "compare 2,500-page files, 1% edited, processes", "git --patience", "BM_CompareProcess/2500/0",
                      "BM_CompareGitPatience/0");
            PrintPair(r, "compare 2,500-page files, every line edited, processes", "git --patience",
                      "BM_CompareProcess/2500/1", "BM_CompareGitPatience/1");
            PrintPair(r, "compare 5,000-page files against 2,500, processes", "2,500 pages", "BM_CompareProcess/5000/0",
                      "BM_CompareProcess/2500/0");
            PrintPair(r, "for reference: 2,500-page files in this process, 1%", "git --patience",
                      "BM_CompareFiles/2500/0", "BM_CompareGitPatience/0");
            PrintPair(r, "for reference: 2,500 pages in memory, 1% edited", "git --patience", "BM_CompareOurs/2500",
                      "BM_CompareGitPatience/0");
        },
        [] {
            Data(kPages, kOnePercent);
            Data(kPages, kEveryLine);
            Data(2 * kPages, kOnePercent);
        });
}
