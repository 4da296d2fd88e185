// Load-file rows: 100,000 Concordance rows of 20 qualified fields (the
// kind's markers: byte 20 between fields, byte 254 around them) read by
// CLoadFileParser::ReadRow, against Python's csv.reader over the same file
// with the same markers, each row's fields counted on both sides. Worst
// case: rows of 150 qualified fields, each with a doubled qualifier inside
// (13,334 rows, the same two million fields). Each time is the median of
// three repetitions; the summary prints both, their spread and the ratio
// (target at most 1). The files are made once in a temporary folder
// removed at exit.
#include "contentwizard/core/loadfileparser.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRepetitions = 3;
constexpr int kFriendlyFields = 20;
constexpr int kWorstFields = 150;
constexpr long kTotalFields = 2000000;

std::string g_root;
std::map<int, std::string> g_file;  // fields a row -> file

std::string MakeFile(int fieldsPerRow)
{
    const std::string path = g_root + "/rows" + std::to_string(fieldsPerRow) + ".dat";
    std::ofstream out(path, std::ios::binary);
    const long rows = (kTotalFields + fieldsPerRow - 1) / fieldsPerRow;
    std::string row;
    for (long r = 0; r < rows; ++r) {
        row.clear();
        for (int f = 0; f < fieldsPerRow; ++f) {
            if (f > 0)
                row += '\x14';
            row += '\xfe';
            if (fieldsPerRow == kWorstFields)
                row += "say \xfe\xfe" "hi\xfe\xfe " + std::to_string(r);  // a doubled qualifier inside
            else if (f == 0)
                row += "ABC" + std::to_string(1000000 + r);
            else
                row += "value " + std::to_string(f);
            row += '\xfe';
        }
        row += "\r\n";
        out << row;
    }
    return out ? path : std::string();
}

void BM_ReadRow(benchmark::State& state)
{
    const std::string& file = g_file[int(state.range(0))];
    long fields = 0;
    for (auto _ : state) {
        CLoadFileParser parser;
        if (!parser.Open(file)) {
            state.SkipWithError("open failed");
            break;
        }
        parser.SetDelimiters("\x14", "\xfe", "\r\n");
        std::vector<std::string> row;
        fields = 0;
        while (parser.ReadRow(row) != -1)
            fields += long(row.size());
        benchmark::DoNotOptimize(fields);
    }
    if (fields != (kTotalFields + state.range(0) - 1) / state.range(0) * state.range(0))
        state.SkipWithError("wrong field count");
}

void BM_PythonCsv(benchmark::State& state)
{
    const std::string& file = g_file[int(state.range(0))];
    const std::string out = g_root + "/count.txt";
    const char* script =
        "import csv,sys\n"
        "n=0\n"
        "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
        "    for row in csv.reader(f, delimiter='\\x14', quotechar='\\xfe'):\n"
        "        n += len(row)\n"
        "print(n)\n";
    for (auto _ : state) {
        if (qvbench::RunTool({"python3", "-c", script, file}, "", out) != 0) {
            state.SkipWithError("python3 failed");
            break;
        }
    }
}

BENCHMARK(BM_ReadRow)->Arg(kFriendlyFields)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_PythonCsv)->Arg(kFriendlyFields)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_ReadRow)->Arg(kWorstFields)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_PythonCsv)->Arg(kWorstFields)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/qvbench-loadfile-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            for (const int fields : {kFriendlyFields, kWorstFields}) {
                const std::string ours = "BM_ReadRow/" + std::to_string(fields);
                const std::string theirs = "BM_PythonCsv/" + std::to_string(fields);
                const auto a = r.Find(ours);
                const auto b = r.Find(theirs);
                if (!a || !b) {
                    std::printf("%d fields a row: (not run)\n", fields);
                    continue;
                }
                std::printf("2,000,000 qualified fields, %3d a row, ms (median of %d): ours %.1f (%s)  python3 csv "
                            "%.1f (%s)  ratio %.2f (target <= 1)\n",
                            fields, kRepetitions, *a, qvbench::Spread(ours).c_str(), *b,
                            qvbench::Spread(theirs).c_str(), qvbench::Ratio(*a, *b));
            }
        },
        [] {
            for (const int fields : {kFriendlyFields, kWorstFields})
                g_file[fields] = MakeFile(fields);
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
