// Converting a portable transcript format file of 5,000 pages of 25 lines
// (the case export's shape: version 1.3, a line name per line, a page break
// after each page) with CPtfToPvxConverter into a whole transcript, against
// RewriteTranscriptFile re-saving that transcript (the same pages
// compressed and the same final file written). The worst case: a file
// before version 1.3, whose pages end at the page length, with every line
// in three continued pieces. Each time is the median of five repetitions.
// Target: a ratio of at most 1.5.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "bench/bench_report.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txkey.h"
#include "transcript/txwriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// BM_Convert checks its result against this count, so it must stay the number of pages MakePtf
// writes.
constexpr int kPages = 5000;
constexpr int kLines = 25;

std::string g_root;
std::map<int, std::string> g_source;  // 0 friendly, 1 worst

void WriteFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The line names belong in the header, ahead of the text they describe, so one loop fills two
// strings side by side and they are joined at the end. Each numbered text line adds exactly one
// entry to the names, which keeps the two in step.
std::string MakePtf(bool worst)
{
    std::string out = "begin=Head\r\ntype=ptf\r\nversion=";
    out += worst ? "1.2" : "1.3";
    out += "\r\nend=Head\r\nbegin=TranscriptInfo\r\nname=Bench\r\nfirstpage=1\r\npagelen=25\r\n";
    std::string names = "linenames=";
    std::string text;
    int counter = 0;
    for (int p = 0; p < kPages; ++p) {
        for (int l = 1; l <= kLines; ++l) {
            const std::string body = (l % 2 ? "Q.   Where were you on the evening of the " : "A.   I was at home with ") +
                                     std::to_string(p) + " and " + std::to_string(l) + "?";
            // Gives 5,000 * 25 = 125,000 numbered text lines in the first file and 375,000 in the
            // worst.
            const int pieces = worst ? 3 : 1;
            for (int k = 0; k < pieces; ++k) {
                names += (k == 0 ? std::to_string(l) : std::string()) + ",";
                // The counter runs on through the whole file and matches the position in
                // linenames: the second page starts at 25, or at 75 in the worst file.
                text += std::to_string(counter++) + "=" + body + "\r\n";
            }
        }
        // Without these breaks the worst file has just pagelen=25 to end its pages. A page there
        // holds 75 text lines, so the expected page count comes out only if a line and its
        // continued pieces count as one.
        if (!worst)
            text += "fmt=pb\r\n";
    }
    out += names + "\r\nend=TranscriptInfo\r\nbegin=Text\r\n" + text + "end=Text\r\n";
    const std::string path = g_root + (worst ? "/worst.ptf" : "/friendly.ptf");
    WriteFile(path, out);
    return path;
}

void BM_Convert(benchmark::State& state)
{
    const std::string& source = g_source[int(state.range(0))];
    for (auto _ : state) {
        // New objects for each pass, so these carry nothing over from an earlier one. They are
        // declared ahead of the converter, which is handed their addresses, and so outlive it.
        CTXAuxData aux;
        CPtfData data;
        CTXLineMap map;
        CPtfToPvxConverter converter(&aux, &data);
        converter.SetSourceFile(source);
        // BM_Rewrite reads this very file, so both must build the same name from the argument.
        converter.SetOutputFile(g_root + "/converted" + std::to_string(state.range(0)) + ".ptx");
        converter.SetLineMap(&map);
        if (!converter.Convert() || converter.GetPageCount() != kPages) {
            state.SkipWithError("convert failed");
            break;
        }
    }
}

void BM_Rewrite(benchmark::State& state)
{
    const std::string converted = g_root + "/converted" + std::to_string(state.range(0)) + ".ptx";
    for (auto _ : state) {
        CTXAuxData aux;
        if (!RewriteTranscriptFile(converted, CTranscriptKey(), g_root + "/rewritten.ptx", CTranscriptKey(), false,
                                   false, 0, aux, 0, std::string())) {
            state.SkipWithError("rewrite failed");
            break;
        }
    }
}

constexpr int kRepetitions = 5;

// The order matters: benchmarks run as registered, and each rewrite needs the file left by the
// conversion before it.
BENCHMARK(BM_Convert)->Arg(0)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Rewrite)->Arg(0)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Convert)->Arg(1)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Rewrite)->Arg(1)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/qvbench-ptf-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    const int rc = qvbench::RunWithSummary(
        argc, argv, qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            for (int which : {0, 1}) {
                const std::string ours = "BM_Convert/" + std::to_string(which);
                const std::string theirs = "BM_Rewrite/" + std::to_string(which);
                const std::string title = std::string(which ? "worst (1.2, continued pieces)" : "5,000 pages") +
                                          ", ms (spread " + qvbench::Spread(ours) + " / " + qvbench::Spread(theirs) +
                                          "; target <= 1.5)";
                r.PrintPair(64, title.c_str(), "RewriteTranscriptFile", ours, theirs);
            }
        },
        [] {
            g_source[0] = MakePtf(false);
            g_source[1] = MakePtf(true);
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
