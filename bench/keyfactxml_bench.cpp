// The key-fact XML (binderdb/keyfactxmlstream.h) against the sqlite3 C API
// reading the same rows: a case of 20,000 key facts, each with three
// issues, three source annotations, three characters and three stored
// source links, written whole into memory (the display pane's request),
// against one pass over the five statements that give those rows. The worst
// case beside it: 1,000 key facts asked for one at a time (the pane's
// refresh of one key fact), against the same five statements restricted to
// one key fact, prepared once and run 1,000 times. The summary gives key
// facts per second of each and the time ratios (ours / sqlite3).
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/keyfactxmlstream.h"
#include "binderdb/schemaddl.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Builds a synthetic SQLite case in a temporary folder and times two ways of reading its key
// facts: through CKeyFactXmlStream into a memory stream, and through bare sqlite3 statements whose
// cells are added up. main makes the folder and the case before the benchmarks run, and they find
// the file through one global path. Each benchmark opens its own connection outside the timed loop
// and reports key facts as items, the rate from which the summary works out its time ratios.
constexpr int kKeyFacts = 20000;
constexpr int kIssues = 60;
constexpr int kCharacters = 100;
// The ids asked for run from 1 to this number, so it must not exceed kKeyFacts.
constexpr int kOneByOne = 1000;
std::string g_path;

bool Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "");
    sqlite3_free(error);
    return false;
}

// Runs one statement for each i in [first, last] with ?1 = i (and ?2 = a
// second number derived by `second`).
template <typename Second>
bool ForEach(sqlite3* db, const char* sql, int first, int last, Second second) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    // A failed row ends the loop, and the statement is still finalized below. A range with last
    // below first runs nothing and succeeds.
    for (int i = first; ok && i <= last; ++i) {
        sqlite3_bind_int(stmt, 1, i);
        // For a statement without ?2 this bind returns an error code that changes nothing; those
        // callers pass a function giving 0.
        sqlite3_bind_int(stmt, 2, second(i));
        // The reset has to follow each step, because sqlite3 refuses new bindings on a statement
        // that was stepped and not reset.
        ok = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_reset(stmt) == SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Works in three stages on one file: CBinderDB creates it with the schema, a bare sqlite3
// connection fills it, and CBinderDB opens it again to set a status bit.
bool MakeCase(const std::string& path) {
    {
        // The inner block ends this connection before sqlite3 opens the same file for writing.
        CBinderDB db;
        std::string error;
        if (!db.ConnectString("Provider=SQLite;Data Source=" + path + ";Create=True", &error) ||
            !bndSchema::CreateCaseSchema(db, &error)) {
            std::fprintf(stderr, "cannot make the case: %s\n", error.c_str());
            return false;
        }
        (void)db.Close();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // One row number from 1 to 60,000 drives the link tables. (?1 + 2) / 3 is integer division and
    // gives the key fact: 1, 2 and 3 give 1, 4 gives 2, 60,000 gives 20,000. The issue is row * 7
    // % 60 + 1, so key fact 1 gets issues 8, 15 and 22; the character is row * 11 % 100 + 1, so it
    // gets 12, 23 and 34. The three are different for every key fact.
    const int links = kKeyFacts * 3;
    auto none = [](int) { return 0; };
    // The chain stops at the first failure, so COMMIT is reached only when every insert worked;
    // otherwise closing the connection rolls everything back. Without BEGIN each of the roughly
    // 380,000 rows would be a transaction of its own. Inserts that name no columns depend on the
    // column order and count of the schema.
    bool ok =
        Exec(db, "BEGIN") &&
        Exec(db, "INSERT INTO QvUser VALUES (1, 0, '', '', 'local', '', '')") &&
        Exec(db, "INSERT INTO Transcript (TranscriptId, GUID, DocumentType, Name, Comment, Deponent, DepoAttorney, "
                 "DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (1, 'tx', 0, 'Depo', '', '', '', '', '', "
                 "'', '', '')") &&
        ForEach(db, "INSERT INTO Issue VALUES (?1, ?2, 'Issue ' || ?1, ?1, printf('%04d', ?1))", 1, kIssues,
                [](int i) { return i * 1000; }) &&
        ForEach(db, "INSERT INTO Character (CharacterId, Type, FirstName, LastName, Role, Organization, Phone, Fax, "
                    "Cell, Email, StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, SortCache, "
                    "Active) VALUES (?1, 0, 'Ann', 'Lee ' || ?1, '', '', '', '', '', '', '', '', '', '', '', '', "
                    "'Lee ' || ?1 || ', Ann', 1)",
                1, kCharacters, none) &&
        ForEach(db, "INSERT INTO KeyFact VALUES (?1, 'Key fact ' || ?1, 'What happened & why, ' || ?1, "
                    "'2009-03-01 10:30:00', ?2, 1, NULL, 1)",
                1, kKeyFacts, [](int i) { return i % 2; }) &&
        ForEach(db, "INSERT INTO IssueKeyFacts VALUES (?2, (?1 + 2) / 3)", 1, links,
                [](int i) { return (i * 7) % kIssues + 1; }) &&
        ForEach(db, "INSERT INTO KeyFactsCharacters VALUES ((?1 + 2) / 3, ?2)", 1, links,
                [](int i) { return (i * 11) % kCharacters + 1; }) &&
        ForEach(db, "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1, "
                    "RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, "
                    "RepresentativeTextCache) VALUES (?1, 1, 1, '', '', ?1, ?1, 0, 0, 0, ?1, '')",
                1, links, none) &&
        ForEach(db, "INSERT INTO KeyFactsAnnotation VALUES ((?1 + 2) / 3, ?1)", 1, links, none) &&
        ForEach(db, "INSERT INTO Sources VALUES (?1, 0, 0, 0, 0, 0, 0, 0, 1, 'Depo', 'tx', 0)", 1, links, none) &&
        ForEach(db, "INSERT INTO KeyFactsAnnotationSources VALUES ((?1 + 2) / 3, ?1)", 1, links, none) &&
        Exec(db, "COMMIT");
    sqlite3_close(db);
    if (!ok)
        return false;
    // The stored source links are listed in a case whose status says so.
    CBinderDB binder;
    if (!binder.ConnectString("Provider=SQLite;Data Source=" + path))
        return false;
    CCaseQuerySet info(&binder, false);
    if (!info.Open() || !info.MoveFirst())
        return false;
    // Or-ing sets the lowest bit and keeps the other flags of the record.
    info.m_nStatusFlags |= 1;
    return info.UpdateCurrentRecord();
}

// The five statements of the key facts and their links, by key fact.
const char* const kAll[] = {
    "SELECT KeyFactId, Title, Description, Date, IsUndisputed, UserId, EndDate, DateTimeFlags FROM KeyFact "
    "ORDER BY KeyFactId",
    "SELECT ik.IssueId, ik.KeyFactId, i.Color, i.Name, i.Numbering FROM IssueKeyFacts ik INNER JOIN Issue i ON "
    "ik.IssueId = i.IssueId ORDER BY ik.KeyFactId, i.SortOrder",
    "SELECT AnnotationId, KeyFactId FROM KeyFactsAnnotation ORDER BY KeyFactId",
    "SELECT kc.CharacterId, kc.KeyFactId, c.Type, c.Organization, c.Role, c.SortCache FROM Character c INNER JOIN "
    "KeyFactsCharacters kc ON c.CharacterId = kc.CharacterId WHERE c.Active = 1 ORDER BY kc.KeyFactId, c.SortCache",
    "SELECT KeyFactId, AnnotationId FROM KeyFactsAnnotationSources ORDER BY KeyFactId",
};
// Same columns as kAll, but without the sort by key fact, since ?1 leaves only one. In the made
// case an id gives 1 + 4 * 3 = 13 rows.
const char* const kOne[] = {
    "SELECT KeyFactId, Title, Description, Date, IsUndisputed, UserId, EndDate, DateTimeFlags FROM KeyFact "
    "WHERE KeyFactId = ?1",
    "SELECT ik.IssueId, ik.KeyFactId, i.Color, i.Name, i.Numbering FROM IssueKeyFacts ik INNER JOIN Issue i ON "
    "ik.IssueId = i.IssueId WHERE ik.KeyFactId = ?1 ORDER BY i.SortOrder",
    "SELECT AnnotationId, KeyFactId FROM KeyFactsAnnotation WHERE KeyFactId = ?1",
    "SELECT kc.CharacterId, kc.KeyFactId, c.Type, c.Organization, c.Role, c.SortCache FROM Character c INNER JOIN "
    "KeyFactsCharacters kc ON c.CharacterId = kc.CharacterId WHERE c.Active = 1 AND kc.KeyFactId = ?1 "
    "ORDER BY c.SortCache",
    "SELECT KeyFactId, AnnotationId FROM KeyFactsAnnotationSources WHERE KeyFactId = ?1",
};

// Every column of every row read, texts copied out.
int64_t ReadRows(sqlite3_stmt* stmt) {
    // The sum makes the result depend on every cell: a text adds its byte length ("Key fact 1"
    // adds 10), any other value its integer reading, and NULL adds 0.
    int64_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                // The pointer from sqlite3 lasts only until the statement moves on, so the text is
                // copied within the row.
                const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                       static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
                sum += static_cast<int64_t>(text.size());
            } else {
                sum += sqlite3_column_int(stmt, c);
            }
        }
    }
    return sum;
}

// On failure the benchmark is already marked as skipped, and the caller only has to return.
bool OpenCase(CBinderDB& db, benchmark::State& state) {
    if (db.ConnectString("Provider=SQLite;Data Source=" + g_path))
        return true;
    state.SkipWithError("cannot open the case");
    return false;
}

void Ours(benchmark::State& state) {
    CBinderDB db;
    if (!OpenCase(db, state))
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        // Stream and writer are new on each pass, so no text carries over and their construction
        // is part of the time.
        auto stream = std::make_shared<CMemoryByteStream>();
        CKeyFactXmlStream writer(&db);
        // Id 0 asks for the whole case, where OursOneByOne passes ids from 1. The literal 20000 is
        // the last key fact and has to change together with kKeyFacts.
        if (!writer.WriteToStream(stream, nullptr, 0) ||
            stream->Text().find("<KeyFact ID=\"20000\"") == std::string::npos) {
            state.SkipWithError("the XML is not whole");
            return;
        }
        bytes = stream->Text().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeyFacts);
}

void Sqlite3(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the case");
        return;
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (const char* sql : kAll) {
            sqlite3_stmt* stmt = nullptr;
            // Preparing is inside the timed loop here, so parsing and planning the five statements
            // counts on each pass.
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            sum += ReadRows(stmt);
            sqlite3_finalize(stmt);
        }
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeyFacts);
}

void OursOneByOne(benchmark::State& state) {
    CBinderDB db;
    if (!OpenCase(db, state))
        return;
    for (auto _ : state) {
        for (uint32_t id = 1; id <= kOneByOne; ++id) {
            auto stream = std::make_shared<CMemoryByteStream>();
            CKeyFactXmlStream writer(&db);
            // A single key fact is checked by length alone: under 200 bytes counts as incomplete.
            if (!writer.WriteToStream(stream, nullptr, id) || stream->Text().size() < 200) {
                state.SkipWithError("the XML is not whole");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kOneByOne);
}

void Sqlite3OneByOne(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the case");
        return;
    }
    // One slot for each entry of kOne; the size here and the loop bound must follow that array.
    sqlite3_stmt* stmts[5] = {};
    for (int i = 0; i < 5; ++i)
        sqlite3_prepare_v2(db, kOne[i], -1, &stmts[i], nullptr);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int id = 1; id <= kOneByOne; ++id) {
            for (sqlite3_stmt* stmt : stmts) {
                sqlite3_bind_int(stmt, 1, id);
                sum += ReadRows(stmt);
                // ReadRows leaves the statement at its end, and it must be reset before the next
                // id can be bound.
                sqlite3_reset(stmt);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    // Statements go before the connection, because sqlite3_close refuses to close while any is
    // still open.
    for (sqlite3_stmt* stmt : stmts)
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * kOneByOne);
}

// PrintSummary looks the results up by these function names, so a rename has to be made in both
// places.
BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Sqlite3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OursOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Sqlite3OneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintSummary(const qvbench::SummaryReporter& r) {
    // A benchmark that was not run, for instance because of a filter, shows as 0.
    const double ours = r.Find("Ours").value_or(0.0), peer = r.Find("Sqlite3").value_or(0.0);
    const double one = r.Find("OursOneByOne").value_or(0.0), peerOne = r.Find("Sqlite3OneByOne").value_or(0.0);
    std::printf("\nKey facts per second\n");
    // The values are rates, so the time ratio is the peer's rate over ours: 50,000 a second
    // against 100,000 for sqlite3 gives 2.00, twice the time.
    std::printf("%-36s %12.0f  sqlite3 %12.0f  time ratio %.2f\n", "all 20,000 in one text", ours, peer,
                qvbench::Ratio(peer, ours));
    std::printf("%-36s %12.0f  sqlite3 %12.0f  time ratio %.2f\n", "1,000 one at a time (worst case)", one, peerOne,
                qvbench::Ratio(peerOne, one));
}

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array; it
    // names the folder from then on.
    char pattern[] = "/tmp/qvkeyfactxml-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_path = std::string(pattern) + "/case.mdf";
    if (!MakeCase(g_path)) {
        std::fprintf(stderr, "cannot make %s\n", g_path.c_str());
        return 1;
    }
    const int rc = qvbench::RunWithSummary(argc, argv, qvbench::ItemsPerSecond, PrintSummary);
    std::error_code ignored;
    // The error_code overload does not throw, so a failed removal leaves the exit code as it is.
    std::filesystem::remove_all(pattern, ignored);
    return rc;
}
