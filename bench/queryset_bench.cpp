// Query sets (util/db/queryset.h) against the sqlite3 C API: one SELECT of
// 100,000 rows (an integer, a text and an integer each) opened and walked
// from first to last with every column read, on the same SQLite file. The
// query set's way: a CSandorianQuerySet (client-side recordset), MoveFirst,
// MoveNext and the typed column reads. The summary gives rows per second of
// each and the ratios (1.0 is parity); the recordset alone is measured too,
// to tell the query set's own cost from the client-side cursor's.
#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
std::string g_path;

// Supplies the names behind the table and field numbers that QuerySet passes to AddField: field 1
// of table 0 is the column name of Rows. They must agree with the CREATE TABLE below and with the
// SELECT text of the other two walks, or the three no longer read the same data.
class BenchDB : public CSandorianDB {
public:
    std::string GetTableAlias(int) override { return "R"; }
    std::string GetTableName(int) override { return "Rows"; }
    std::string GetFieldName(int, int field) override {
        static const char* const names[] = {"id", "name", "value"};
        return field >= 0 && field < 3 ? names[field] : "";
    }
};

bool MakeDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // One transaction spans all the inserts; otherwise SQLite would commit each of the 100,000
    // rows by itself, which is far slower.
    bool ok = sqlite3_exec(db, "CREATE TABLE Rows (id INTEGER PRIMARY KEY, name VARCHAR(40), value INTEGER)", nullptr,
                           nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    // Once a step fails, ok stays false and the later steps are skipped. The statement may then
    // still be null, which sqlite3_finalize accepts.
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Rows VALUES (?1, ?2, ?3)", -1, &insert, nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= kRows; ++i) {
        const std::string name = "Transcript " + std::to_string(i);
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_TRANSIENT makes SQLite take its own copy, since the binding survives the reset
        // while name ends with each round.
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i % 1000);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    // Must come before sqlite3_close, which refuses to close a connection that still has an open
    // statement.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool Open(BenchDB& db, benchmark::State& state) {
    if (db.OpenGeneric(("Provider=SQLite;Data Source=" + g_path).c_str()))
        return true;
    state.SkipWithError("cannot open the database");
    return false;
}

// Every pass must have walked every row.
void Finish(benchmark::State& state, int64_t sum, int64_t rows) {
    // Keeps the sum in use, so that the compiler can't drop the column reads that feed it.
    benchmark::DoNotOptimize(sum);
    // With 20 iterations this expects 2,000,000 rows. It also catches a walk cut short by an
    // error, as the SQLite loop ends on any result other than a row.
    if (rows != int64_t(state.iterations()) * kRows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(rows);
}

void SqliteCApi(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    int64_t sum = 0;
    int64_t rows = 0;
    // The connection is opened once, outside the timing, while the statement is prepared and
    // finalized in every pass, because opening the SELECT is part of what is compared.
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, R"(SELECT "R"."id" , "R"."name" , "R"."value"  FROM "Rows" AS "R"  )", -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int(stmt, 0);
            // The text is fetched before its byte count, so that the count belongs to the text
            // form. The pointer holds only until the next step, hence the copy into a string.
            const unsigned char* text = sqlite3_column_text(stmt, 1);
            std::string name(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            sum += static_cast<int64_t>(name.size()) + sqlite3_column_int(stmt, 2);
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    Finish(state, sum, rows);
}

void QuerySet(benchmark::State& state) {
    BenchDB db;
    if (!Open(db, state))
        return;
    int64_t sum = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        CSandorianQuerySet set(&db);
        set.AddField(0, 0);
        set.AddField(0, 1);
        set.AddField(0, 2);
        // The loop below reads a row before it asks for the next, so it may start only when
        // MoveFirst has found one.
        if (!set.Open() || !set.MoveFirst()) {
            state.SkipWithError("cannot open the set");
            return;
        }
        do {
            sum += set.GetFieldLong(0, 0);
            sum += static_cast<int64_t>(set.GetFieldString(0, 1).size()) + set.GetFieldLong(0, 2);
            ++rows;
        } while (set.MoveNext());
    }
    Finish(state, sum, rows);
}

// The recordset under the query set alone, to tell the two layers apart.
void Recordset(benchmark::State& state) {
    BenchDB db;
    if (!Open(db, state))
        return;
    int64_t sum = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        rs->Open(R"(SELECT "R"."id" , "R"."name" , "R"."value"  FROM "Rows" AS "R"  )", db.GetConnection());
        // No MoveFirst here: the walk starts on the row where Open leaves the recordset, and
        // testing for the end first means an empty result reads nothing.
        for (; !rs->IsEOF(); rs->MoveNext()) {
            sum += rs->GetValue(0).AsLong();
            // The text is copied out, as the other two walks do.
            const std::string name = rs->GetValue(1).GetText();
            sum += static_cast<int64_t>(name.size()) + rs->GetValue(2).AsLong();
            ++rows;
        }
    }
    Finish(state, sum, rows);
}

// The rates are compared with each other, so all three run the same fixed number of passes.
BENCHMARK(SqliteCApi)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Recordset)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(QuerySet)->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintSummary(const qvbench::SummaryReporter& r) {
    // A benchmark left out by a command line filter has no result and is shown as 0.
    const double capi = r.Find("SqliteCApi").value_or(0.0);
    const double recordset = r.Find("Recordset").value_or(0.0);
    const double set = r.Find("QuerySet").value_or(0.0);
    std::printf("\nOpen and walk %d rows (rows per second)\n", kRows);
    std::printf("%-12s %12.0f\n", "sqlite3 API", capi);
    std::printf("%-12s %12.0f\n", "recordset", recordset);
    std::printf("%-12s %12.0f\n", "query set", set);
    // These are ratios of rates, not of times, so higher is better: 2 million rows per second
    // against 4 million gives 0.50.
    std::printf("ratio (recordset / sqlite3 API): %.2f\n", qvbench::Ratio(recordset, capi));
    std::printf("ratio (query set / sqlite3 API): %.2f\n", qvbench::Ratio(set, capi));
    std::printf("ratio (query set / recordset):   %.2f\n", qvbench::Ratio(set, recordset));
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/qvqueryset-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set before anything else runs, since MakeDatabase and all three benchmarks take the file
    // from here.
    g_path = std::string(pattern) + "/rows.db";
    if (!MakeDatabase(g_path)) {
        std::fprintf(stderr, "cannot make %s\n", g_path.c_str());
        return 1;
    }
    if (const int rc = qvbench::RunWithSummary(argc, argv, qvbench::ItemsPerSecond, PrintSummary))
        return rc;

    std::error_code ignored;
    // With an error code passed in, a failed removal doesn't throw, and the run still ends with 0.
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
