// The import wizard's source kinds and its kind-1 road, in one run:
// - DetectSourceKind over 10,000 files of every kind against
//   `file --mime-type -b -f list` on the same list (target: at most 1.0);
//   worst case 1,000 five-megabyte ".ptx" files, whose checksum reads each
//   whole, against `cksum` of the same files (target: at most 1.5). The
//   1,000 are hard links to one file, so both read the same cached bytes.
// - A 5,000-page ".ptx" through kind 1 (copied out, its layout walked,
//   written) against the transcript library's RewriteTranscriptFile alone
//   on it (target: at most 1.5); worst case the same transcript protected.
// Each figure is the median of three repetitions; the spread is printed.
#include "bench/bench_report.h"

#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/qvtxwiz.h"
#include "ptxfixture.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txwriter.h"

#include <QApplication>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prepare fills these paths and the benchmark bodies only read them, so Prepare has to have run
// before the first benchmark. main takes a non-empty g_folder as the sign that there is something
// to delete.
std::string g_folder;
std::string g_kindList;
// Holds the same paths in the same order as the list file at g_kindList, so DetectSourceKind and
// the file tool go over identical input.
std::vector<std::string> g_kindFiles;
std::vector<std::string> g_bigFiles;
std::string g_bigList;
std::string g_plainPtx;
std::string g_protectedPtx;
constexpr const char* kPassword = "BENCH PASSWORD";

// The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
// mode keeps the \r\n pairs and zero bytes of the contents as they are.
void Put(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One path per line is the form that file -f reads, so a path must not contain a newline.
void WriteList(const std::string& path, const std::vector<std::string>& files)
{
    std::ofstream out(path, std::ios::binary);
    for (const std::string& f : files)
        out << f << '\n';
}

// Builds the inputs for all eight benchmarks. The folder comes first because each path starts with
// it and ptxfixture::Build is given it too.
void Prepare()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/importkind_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;

    // A small transcript for the ".ptx" and ".exe" members of the mix.
    ptxfixture::Spec small;
    for (uint32_t i = 0; i < 4; ++i)
        small.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
    const ptxfixture::Bytes smallBytes = ptxfixture::Build(small, g_folder);
    // Copied from small before the envelope is set, so the ".exe" carries the same four pages as
    // the ".ptx" and differs in its envelope alone.
    ptxfixture::Spec exe = small;
    exe.envelope = ptxfixture::MinimalPeProgram(4096);
    const ptxfixture::Bytes exeBytes = ptxfixture::Build(exe, g_folder);

    std::string text;
    // The leading number cycles through 1 to 25: i = 1 gives 2, i = 24 gives 25 and i = 25 gives 1
    // again.
    for (int i = 1; i <= 60; ++i)
        text += "  " + std::to_string(i % 25 + 1) + "   Q.  And where were you on the night of the " +
                std::to_string(i) + "th?\r\n";
    // The explicit length 8 keeps the trailing zero byte, which construction from a plain C string
    // would drop. The literal is split after \x7f because the E that follows is a hex digit and
    // would be read as part of the escape.
    const std::string binary = std::string("\x7f" "ELF\x02\x01\x01\x00", 8) + std::string(3000, '\x01');
    // Pairs a name suffix with a content. The same text stands under several suffixes and ".xml"
    // appears with three different roots, so neither half alone identifies an entry. The last
    // entry is a whole file name, which the loop below treats apart.
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {".txt", text},
        {".asc", text},
        {".v01", text},
        {"", text},
        {".bin", binary},
        {".xml", "<?xml version=\"1.0\"?>\r\n<Transcript Version=\"1\">" + text + "</Transcript>"},
        {".xml", "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Devido SYSTEM \"d.dtd\"><Devido/>"},
        {".xml", "<?xml version=\"1.0\"?>\r\n<Other/>"},
        {".ptf", "begin=Head\r\ntype=ptf\r\nend=Head\r\n" + text},
        {".trn", "<TRN>\r\n" + text},
        {".pts", text},
        {".qef", "PK\x03\x04" + binary},
        {".ptz", "PK\x03\x04" + binary},
        {".exh", text},
        {".pcf", binary},
        {".mdb", binary},
        {".doc", binary},
        {".ptx", std::string(smallBytes.begin(), smallBytes.end())},
        {".exe", std::string(exeBytes.begin(), exeBytes.end())},
        {"bundle.xml", "<?xml version=\"1.0\"?><Bundle/>"},
    };
    for (int i = 0; i < 10000; ++i) {
        // With 20 entries each one gets 500 of the 10,000 files, and neighbouring files differ in
        // kind: i = 0 and i = 20 are both ".txt", i = 19 is the bundle.
        const auto& [ext, content] = kinds[static_cast<size_t>(i) % kinds.size()];
        std::string path;
        // The name must be exactly bundle.xml, so each one needs its own directory or they would
        // overwrite one another: i = 19 gives b19/bundle.xml, while i = 0 gives f0.txt.
        if (ext == "bundle.xml") {
            const std::string sub = g_folder + "/b" + std::to_string(i);
            ::mkdir(sub.c_str(), 0700);
            path = sub + "/bundle.xml";
        } else {
            path = g_folder + "/f" + std::to_string(i) + ext;
        }
        Put(path, content);
        g_kindFiles.push_back(path);
    }
    g_kindList = g_folder + "/kinds.list";
    WriteList(g_kindList, g_kindFiles);

    // One five-megabyte transcript, linked 1,000 times.
    ptxfixture::Spec big;
    for (uint32_t i = 0; i < 20800; ++i)
        big.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
    const std::string bigPath = g_folder + "/big.ptx";
    ptxfixture::Bytes bigBytes = ptxfixture::Build(big, g_folder);
    // The file has to exist before the loop below can link to it.
    if (!ptxfixture::WriteFile(bigPath, bigBytes))
        std::abort();
    for (int i = 0; i < 1000; ++i) {
        const std::string link = g_folder + "/big" + std::to_string(i) + ".ptx";
        if (::link(bigPath.c_str(), link.c_str()) != 0)
            std::abort();
        // Only the links are listed, not big.ptx itself, so the list has exactly 1,000 entries.
        // BM_DetectBigTranscripts relies on each of them being kind 1.
        g_bigFiles.push_back(link);
    }
    g_bigList = g_folder + "/big.list";
    std::fprintf(stderr, "worst-case transcript: %zu bytes\n", bigBytes.size());

    ptxfixture::Spec long5000;
    for (uint32_t i = 0; i < 5000; ++i)
        long5000.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
    g_plainPtx = g_folder + "/long.ptx";
    if (!ptxfixture::WriteFile(g_plainPtx, ptxfixture::Build(long5000, g_folder)))
        std::abort();
    // Set after the plain file has been built from the same spec. Setting it earlier would protect
    // both files and leave nothing to compare.
    long5000.password = kPassword;
    g_protectedPtx = g_folder + "/long-protected.ptx";
    if (!ptxfixture::WriteFile(g_protectedPtx, ptxfixture::Build(long5000, g_folder)))
        std::abort();
}

// One iteration is a pass over the whole list, matching one run of the file tool in
// BM_FileMimeType, so the times per iteration can be divided directly.
void BM_DetectKinds(benchmark::State& state)
{
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& path : g_kindFiles)
            sum += DetectSourceKind(path);
        // Gives the results a use, so the optimizer cannot drop the calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_kindFiles.size()));
}

void BM_FileMimeType(benchmark::State& state)
{
    for (auto _ : state)
        if (qvbench::RunQuietly({"file", "--mime-type", "-b", "-f", g_kindList}) != 0) {
            // SkipWithError does not leave the loop by itself, so the break has to follow it.
            state.SkipWithError("file failed");
            break;
        }
}

void BM_DetectBigTranscripts(benchmark::State& state)
{
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& path : g_bigFiles)
            sum += DetectSourceKind(path);
        // 1,000 files of kind 1 add up to 1,000. A single file detected as 0 would give 999 and
        // turn the run into an error instead of a misleadingly quick time.
        if (sum != static_cast<int64_t>(g_bigFiles.size())) {
            state.SkipWithError("a transcript was not kind 1");
            break;
        }
    }
}

void BM_CksumBigTranscripts(benchmark::State& state)
{
    // All paths go to one cksum process, so its start is paid once per pass and not once per file.
    // The arguments are put together before the timed loop.
    std::vector<std::string> args = {"cksum"};
    args.insert(args.end(), g_bigFiles.begin(), g_bigFiles.end());
    for (auto _ : state)
        if (qvbench::RunQuietly(args) != 0) {
            state.SkipWithError("cksum failed");
            break;
        }
}

// Shared by the plain and the protected run. The prompt below keeps the password as a pointer, so
// the characters must outlive the wizard; both callers pass constants.
void Kind1Road(benchmark::State& state, const std::string& source, const char* password)
{
    for (auto _ : state) {
        // The wizard's window objects are made and freed outside the timing:
        // the road is the import itself.
        state.PauseTiming();
        auto wizard = std::make_unique<CQVTxImportWiz>(nullptr, nullptr, 0, nullptr, nullptr, 0, 0,
                                                       CTXImportWizard::kModeImport, 0, false, std::string());
        // Answers the password question from code, so that the import never waits for a user.
        wizard->m_passwordPrompt = [password](const std::string&) -> std::optional<CTranscriptKey> {
            return CTranscriptKey(password);
        };
        state.ResumeTiming();
        STXImportSource record;
        record.strSourcePath = source;
        bool notify = false;
        // Success also requires an output path. The record is new in each pass, so a path found
        // here was set by this import.
        if (!wizard->ImportSource(record, notify, true) || record.strOutputPath.empty()) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        // The import worked on a local record, and CleanUpSources takes no argument. The record is
        // therefore put in the wizard's own list first, after the import so that the copy carries
        // the output path.
        wizard->m_sources.push_back(record);
        wizard->CleanUpSources();
        // Freed here while the clock is stopped; left to the end of the scope, the destructor
        // would run inside the timing.
        wizard.reset();
        state.ResumeTiming();
    }
}

void BM_Kind1Road(benchmark::State& state)
{
    Kind1Road(state, g_plainPtx, "");
}

void BM_Kind1RoadProtected(benchmark::State& state)
{
    Kind1Road(state, g_protectedPtx, kPassword);
}

// The counterpart of Kind1Road on the same source files. The password opens the source, while the
// output gets a default key in both cases.
void Rewrite(benchmark::State& state, const std::string& source, const char* password)
{
    const std::string output = g_folder + "/rewritten.ptx";
    for (auto _ : state) {
        CTXAuxData aux;
        if (!RewriteTranscriptFile(source, CTranscriptKey(password), output, CTranscriptKey(), false, true, 1, aux,
                                   0, std::string())) {
            state.SkipWithError("the rewrite failed");
            break;
        }
        // Each pass writes to the same path, so the file is removed off the clock and the next
        // pass starts without it.
        state.PauseTiming();
        ::unlink(output.c_str());
        state.ResumeTiming();
    }
}

void BM_RewriteTranscript(benchmark::State& state)
{
    Rewrite(state, g_plainPtx, "");
}

void BM_RewriteTranscriptProtected(benchmark::State& state)
{
    Rewrite(state, g_protectedPtx, kPassword);
}

// main looks the results up by these function names as strings. A renamed function must be renamed
// there too, or its line prints "(not run)".
BENCHMARK(BM_DetectKinds)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_FileMimeType)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_DetectBigTranscripts)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_CksumBigTranscripts)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Kind1Road)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_RewriteTranscript)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Kind1RoadProtected)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_RewriteTranscriptProtected)->Apply(qvbench::Repeated<3>);

// Prints one comparison, where a names our benchmark and b the peer. Either may be missing, for
// instance when a filter left it out, and the peer is the divisor, so it must be above zero. Ours
// at 120 ms against 100 ms prints ratio 1.200. The target is printed beside it and does not affect
// the exit code.
void Line(const qvbench::SummaryReporter& r, const char* title, const char* theirs, const std::string& a,
          const std::string& b, double target)
{
    const std::optional<double> ours = r.Find(a);
    const std::optional<double> peer = r.Find(b);
    if (!ours || !peer || *peer <= 0) {
        std::printf("%-44s (not run)\n", title);
        return;
    }
    std::printf("%-44s ours %9.1f ms (%s)  %s %9.1f ms (%s)  ratio %.3f (target <= %.1f)\n", title, *ours,
                qvbench::Spread(a).c_str(), theirs, *peer, qvbench::Spread(b).c_str(), *ours / *peer, target);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must exist before any wizard is made, since Qt window objects need a live application. The
    // platform is set just before because this constructor reads it; the final 0 keeps a value the
    // caller has already set. Qt also takes its own options out of argc and argv before the
    // benchmark runner sees them.
    QApplication app(argc, argv);
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nSource kinds and the kind-1 road (median of 3, fastest-slowest in brackets)\n");
            Line(r, "10,000 files of every kind vs file", "file", "BM_DetectKinds", "BM_FileMimeType", 1.0);
            Line(r, "1,000 x 5 MB .ptx vs cksum", "cksum", "BM_DetectBigTranscripts", "BM_CksumBigTranscripts",
                 1.5);
            Line(r, "5,000-page .ptx through kind 1 vs rewrite", "rewrite", "BM_Kind1Road", "BM_RewriteTranscript",
                 1.5);
            Line(r, "the same protected", "rewrite", "BM_Kind1RoadProtected", "BM_RewriteTranscriptProtected", 1.5);
        },
        Prepare);
    // With no folder made there is nothing to remove. The result was saved in rc beforehand, so
    // the clean-up cannot change the exit code.
    if (!g_folder.empty())
        qvbench::RunQuietly({"rm", "-rf", g_folder});
    return rc;
}
