// Importing a Sanction transcript database: a Main table of 125,000 rows
// read through the query set into the import's text file (the file opened,
// every row loaded, its time text formed, the progress window told of each
// line, the file put in place), against `sqlite3 -csv` writing the same
// columns of the same rows in Index order into a file. Two cases: texts of
// 40 characters and the worst case of 255 (the column's width). Each time is
// the median of three repetitions; the summary prints both, their spread
// and the ratio (target at most 2). The databases are made once by the
// sqlite3 tool in a temporary folder removed at exit.
#include "import/importwizard/core/sanctionimport.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 125000;
constexpr int kRepetitions = 3;
constexpr int kShort = 40;
constexpr int kLong = 255;

std::string g_root;
std::map<int, std::string> g_database;  // text width -> file

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The schema, then kRows lines: times every half second, a page end every
// 26th row, texts of `width` characters.
std::string MakeDatabase(int width) {
    const std::string db = g_root + "/main" + std::to_string(width) + ".mdb";
    const std::string script = g_root + "/fill" + std::to_string(width) + ".sql";
    std::string sql = "BEGIN;\n" + ReadAll(QV_SANCTION_SCHEMA) +
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kRows) +
                      ")\n"
                      "INSERT INTO Main (\"Index\", Timecode, TimeStamp, Temp, PageNum, LineNum, NoDisplay, Text)\n"
                      "SELECT i, i * 0.5, NULL, CASE WHEN i % 26 = 0 THEN 'PG' ELSE 'LN' END, 1 + i / 26, i % 26, 0,\n"
                      "  substr(printf('%d  Q.  ', i % 26) || replace(hex(zeroblob(64)), '00', 'word '), 1, " +
                      std::to_string(width) + ") FROM n;\nCOMMIT;\n";
    std::ofstream(script, std::ios::binary) << sql;
    if (qvbench::RunTool({"sqlite3", db}, script, "") != 0)
        return {};
    return db;
}

// The wizard's progress window as far as the import sees it.
class ProgressHost : public ISanctionImportHost {
public:
    void ShowProgress(int32_t total, const std::string&, const std::string&, const std::string&) override {
        m_total = total;
        m_done = 0;
    }
    void UpdateProgress(int32_t step, const std::string& detail, const std::string&) override {
        m_done += step;
        m_detail = detail;
    }
    void CloseProgress() override {}
    void ShowMessage(const std::string&) override {}
    bool PreParseText(const std::string&) override { return true; }
    bool ConvertText(STXImportSource&, int32_t) override { return true; }
    std::string GetWorkingOutputPath() override { return {}; }
    int32_t m_total = 0;
    int32_t m_done = 0;
    std::string m_detail;
};

void BM_SanctionText(benchmark::State& state) {
    const std::string& db = g_database[static_cast<int>(state.range(0))];
    const std::string text = g_root + "/transcript.txt";
    ProgressHost host;
    for (auto _ : state) {
        CSanctionDB database;
        std::vector<SSanctionTimedLine> timed;
        bool ok = database.Open(db.c_str());
        if (ok) {
            CTranscriptDataQS lines(&database);
            ok = lines.EnsureOpen() && lines.MoveFirst() && WriteSanctionText(lines, text, "main.mdb", host, timed);
            (void)lines.Close();
        }
        if (!ok || host.m_done != kRows) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Sqlite3Csv(benchmark::State& state) {
    const std::string& db = g_database[static_cast<int>(state.range(0))];
    const std::string out = g_root + "/main.csv";
    for (auto _ : state) {
        if (qvbench::RunTool({"sqlite3", "-csv", db,
                   "SELECT \"Index\", Timecode, TimeStamp, Temp, PageNum, LineNum, Text FROM Main ORDER BY \"Index\""},
                  "", out) != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_SanctionText)->Arg(kShort)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Sqlite3Csv)->Arg(kShort)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_SanctionText)->Arg(kLong)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_Sqlite3Csv)->Arg(kLong)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/qvbench-sanction-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_root = folder;
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    const int rc = qvbench::RunWithSummary(
        count, args.data(), qvbench::Median,
        [](const qvbench::SummaryReporter& r) {
            for (const int width : {kShort, kLong}) {
                const std::string ours = "BM_SanctionText/" + std::to_string(width);
                const std::string theirs = "BM_Sqlite3Csv/" + std::to_string(width);
                const auto a = r.Find(ours);
                const auto b = r.Find(theirs);
                if (!a || !b) {
                    std::printf("%d-character texts: (not run)\n", width);
                    continue;
                }
                std::printf("125,000 rows, %3d-character texts, ms (median of %d): ours %.1f (%s)  sqlite3 -csv %.1f "
                            "(%s)  ratio %.2f (target <= 2)\n",
                            width, kRepetitions, *a, qvbench::Spread(ours).c_str(), *b,
                            qvbench::Spread(theirs).c_str(), qvbench::Ratio(*a, *b));
            }
        },
        [] {
            for (const int width : {kShort, kLong})
                g_database[width] = MakeDatabase(width);
        });
    qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
