// The plain-text road, in one run:
// - a 5,000-page text laid out by `pr -f -l 35 -h TITLE` (a header with the
//   page number, 25 numbered lines, a form feed) converted into a finished
//   transcript (the converter's lump file, then the final file) against the
//   transcript library's RewriteTranscriptFile of that transcript (target:
//   at most 2);
// - worst case: the same text without line numbers and without form feeds,
//   numbered by counting (target: at most 3).
// Each figure is the median of three repetitions; the spread is printed.
#include "bench/bench_report.h"

#include "import/converters/converters.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txkey.h"
#include "transcript/txwriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Sets how many pages Prepare writes and also the page count ConvertToTranscript insists on.
constexpr int kPages = 5000;
// Filled by Prepare and only read by the benchmarks. An empty g_folder tells main that there is
// nothing to remove.
std::string g_folder;
std::string g_prText;
std::string g_plainText;
std::string g_prPtx;
std::string g_plainPtx;

// Goes with pr.txt, whose page headers carry the page number.
STXTextLayout PrLayout()
{
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    return layout;
}

// Goes with plain.txt, which has neither line numbers nor page breaks. The pages must come from
// counting lines: 125,000 lines at 25 a page give the 5,000 expected.
STXTextLayout PlainLayout()
{
    STXTextLayout layout;
    layout.nInitialPagesNoLineNums = -1;
    return layout;
}

// A conversion that finishes with the wrong number of pages counts as failed, so a layout that
// misreads the text cannot yield a timing. The count is read only after Convert has succeeded, and
// a new converter each time carries nothing over from the last pass.
bool ConvertToTranscript(const std::string& source, const STXTextLayout& layout, const std::string& ptx)
{
    // The converter's output is the whole (working) transcript.
    CTextToPvxConverter converter;
    converter.SetLayout(layout);
    converter.SetSourceFile(source);
    converter.SetOutputFile(ptx);
    return converter.Convert() && converter.GetPageCount() == kPages;
}

void Prepare()
{
    // A writable array, because mkdtemp puts the real name over the X's.
    char folder[] = "/tmp/texttopvx_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    g_folder = folder;
    const std::string numbered = g_folder + "/numbered.txt";
    {
        // The inner block closes both streams before pr reads numbered.txt; otherwise the tail of
        // the text could still sit in a buffer.
        std::ofstream out(numbered, std::ios::binary);
        std::ofstream plain(g_folder + "/plain.txt", std::ios::binary);
        char line[128];
        for (int p = 1; p <= kPages; ++p) {
            for (int n = 1; n <= 25; ++n) {
                std::snprintf(line, sizeof line, "Q. And what did you see on the morning of day %d, line %d?\n", p,
                              n);
                plain << line;
                // Both files get the same sentence; only this one has the number in front.
                out << n << "  " << line;
            }
        }
    }
    g_plainText = g_folder + "/plain.txt";
    g_prText = g_folder + "/pr.txt";
    if (qvbench::RunTool({"pr", "-f", "-l", "35", "-h", "TITLE"}, numbered, g_prText) != 0) {
        std::fprintf(stderr, "pr failed\n");
        std::abort();
    }
    g_prPtx = g_folder + "/pr.ptx";
    g_plainPtx = g_folder + "/plain.ptx";
    // These transcripts are the input of the rewrite benchmarks, so they must exist before those
    // run. Convert writes to another name and leaves them alone.
    if (!ConvertToTranscript(g_prText, PrLayout(), g_prPtx) ||
        !ConvertToTranscript(g_plainText, PlainLayout(), g_plainPtx)) {
        std::fprintf(stderr, "the first conversion failed\n");
        std::abort();
    }
}

void Convert(benchmark::State& state, const std::string& source, const STXTextLayout& layout)
{
    const std::string ptx = g_folder + "/converted.ptx";
    for (auto _ : state) {
        if (!ConvertToTranscript(source, layout, ptx)) {
            state.SkipWithError("the conversion failed");
            break;
        }
        // Removing the output is not timed, and it makes the next pass create its file anew
        // instead of replacing one.
        state.PauseTiming();
        ::unlink(ptx.c_str());
        state.ResumeTiming();
    }
}

// Reads a transcript made by Prepare, so the peer handles the same pages as the conversion it is
// set against.
void Rewrite(benchmark::State& state, const std::string& source)
{
    const std::string output = g_folder + "/rewritten.ptx";
    for (auto _ : state) {
        CTXAuxData aux;
        if (!RewriteTranscriptFile(source, CTranscriptKey(), output, CTranscriptKey(), false, true, 1, aux, 0,
                                   std::string())) {
            state.SkipWithError("the rewrite failed");
            break;
        }
        state.PauseTiming();
        ::unlink(output.c_str());
        state.ResumeTiming();
    }
}

// Text and layout must be paired as in Prepare, or the page count check fails the run.
void BM_ConvertPr(benchmark::State& state)
{
    Convert(state, g_prText, PrLayout());
}
void BM_RewritePr(benchmark::State& state)
{
    Rewrite(state, g_prPtx);
}
void BM_ConvertPlain(benchmark::State& state)
{
    Convert(state, g_plainText, PlainLayout());
}
void BM_RewritePlain(benchmark::State& state)
{
    Rewrite(state, g_plainPtx);
}

// main looks the results up by these function names, so a renamed benchmark needs its string there
// changed too.
BENCHMARK(BM_ConvertPr)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_RewritePr)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_ConvertPlain)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_RewritePlain)->Unit(benchmark::kMillisecond)->Apply(qvbench::Repeated<3>);

// Prints one comparison, or "(not run)" if either figure is absent or the peer's is not positive,
// which also keeps the division valid. With ours at 900 ms and the rewrite at 600 ms the ratio
// reads 1.500. The target is only printed, not compared.
void Line(const qvbench::SummaryReporter& r, const char* title, const std::string& a, const std::string& b,
          double target)
{
    const std::optional<double> ours = r.Find(a);
    const std::optional<double> peer = r.Find(b);
    if (!ours || !peer || *peer <= 0) {
        std::printf("%-46s (not run)\n", title);
        return;
    }
    std::printf("%-46s ours %9.1f ms (%s)  rewrite %9.1f ms (%s)  ratio %.3f (target <= %.1f)\n", title, *ours,
                qvbench::Spread(a).c_str(), *peer, qvbench::Spread(b).c_str(), *ours / *peer, target);
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nPlain text to a transcript (median of 3, fastest-slowest in brackets)\n");
            Line(r, "5,000 pr pages converted vs rewrite", "BM_ConvertPr", "BM_RewritePr", 2.0);
            Line(r, "no line numbers, no form feeds vs rewrite", "BM_ConvertPlain", "BM_RewritePlain", 3.0);
        },
        Prepare);
    // Comes after the summary, when no benchmark needs the files any more. The check avoids
    // running rm with an empty path if Prepare never ran.
    if (!g_folder.empty())
        qvbench::RunQuietly({"rm", "-rf", g_folder});
    return rc;
}
