// Annotation query sets on a SQLite case against the sqlite3 tool:
// - friendly: CAnnotationQuerySet (its joins of transcript, document,
//   research and user) over 100,000 annotations, every row handed out with
//   GetAnnotationData, against `sqlite3 -csv` running the set's own SELECT;
// - worst case: 10,000 annotations of five issues each, the set reading
//   each row's issues (one issue set per row, as it always does), against
//   `sqlite3 -csv` of one join giving the same annotations with their issue
//   ids.
// The same case file for both sides; the tool's output goes to /dev/null.
#include "bench_report.h"

#include "binderdb/annotationsets.h"
#include "binderdb/schemaddl.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The checks and items-per-pass figures below follow these counts, but the titles in PrintSummary
// spell them out as text, so change both together. The tagged case holds 10,000 x 5 = 50,000 issue
// links.
constexpr int kPlain = 100000;
constexpr int kTagged = 10000;
constexpr int kIssuesPerAnnotation = 5;

// Set by main before the benchmarks start and only read by them. An empty g_plainSql means that
// the set did not open there, and BM_Sqlite3Annotations then skips its run.
std::string g_plain, g_tagged, g_plainSql;

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A new case with one user, a transcript, a document, ten issues and the
// annotations (each with issuesPer issues).
bool MakeCase(const std::string& path, int annotations, int issuesPer) {
    {
        // The schema comes from the kit, the rows from plain SQLite calls. This scope ends the
        // kit's connection before the second one opens the same file.
        CBinderDB db;
        std::string error;
        if (!db.ConnectString("Provider=SQLite;Data Source=" + path + ";Create=True", &error) ||
            !bndSchema::CreateCaseSchema(db, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        (void)db.Close();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // One transaction spans all the inserts up to COMMIT; without it SQLite would commit every row
    // by itself, which is far slower. Once ok is false the later steps are passed over, and
    // closing without COMMIT rolls the rows back.
    bool ok = Exec(db, "BEGIN") && Exec(db, "INSERT INTO QvUser VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g')") &&
              Exec(db, "INSERT INTO Transcript (TranscriptId, GUID, DocumentType, Name, Comment, Deponent, "
                       "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (1, 't1', 0, "
                       "'Smith', '', '', '', '', '', '', '', '')") &&
              Exec(db, "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, "
                       "Flags, NumImages, IsImage, HasOCR) VALUES (1, 'd1', 'Exhibit 1', '', '', '', '', '', 0, 1, 1, 0)");
    // Issue 3 gets colour 300, numbering '3.0' and sort order '003000000'. Issue 10 gets
    // '000000000' because of the remainder, so it sorts ahead of issue 1.
    for (int i = 1; ok && i <= 10; ++i)
        ok = Exec(db, ("INSERT INTO Issue (IssueId, Color, Name, Numbering, SortOrder) VALUES (" + std::to_string(i) +
                       ", " + std::to_string(i * 100) + ", 'Issue " + std::to_string(i) + "', '" + std::to_string(i) +
                       ".0', '00" + std::to_string(i % 10) + "000000')")
                          .c_str());
    // Null until prepared: sqlite3_finalize does nothing on null, so the cleanup below also holds
    // when a prepare fails or is never reached.
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* tag = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, DocumentId, DateTime, "
                            "Comments, Attachment, FollowUpFlag, RawLocation1, RawLocation2, RawLocation3, "
                            "RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, IsQuickMark, "
                            "PrimaryIssue) VALUES (?1, 1, ?2, ?3, '2024-03-04 10:11:12', ?4, '', 0, ?5, ?6, 0, 0, 0, "
                            "?7, '', 0, ?8)",
                            -1, &insert, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (?1, ?2)", -1, &tag,
                            nullptr) == SQLITE_OK;
    for (int i = 1; ok && i <= annotations; ++i) {
        // Even annotations belong to the transcript and odd ones to the document, so each of these
        // two outer joins finds a match for half the rows. Bindings survive sqlite3_reset, so both
        // branches must set both parameters, or the previous row's id would remain.
        const bool onTranscript = i % 2 == 0;
        const std::string comment = "Annotation " + std::to_string(i) + " on the record";
        sqlite3_bind_int(insert, 1, i);
        if (onTranscript) {
            sqlite3_bind_int(insert, 2, 1);
            sqlite3_bind_null(insert, 3);
        } else {
            sqlite3_bind_null(insert, 2);
            sqlite3_bind_int(insert, 3, 1);
        }
        // SQLite keeps its own copy, since the binding lasts beyond this pass of the loop while
        // the string does not.
        sqlite3_bind_text(insert, 4, comment.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, i * 10);
        sqlite3_bind_int(insert, 6, i * 10 + 5);
        // Packs the quotient above bit 16 and the remainder from bit 8: 60 gives 2 << 16 | 10 << 8
        // = 133632. The largest, 100,000, gives 4000 << 16, which still fits an int.
        sqlite3_bind_int(insert, 7, (i / 25) << 16 | (i % 25) << 8);
        // The same issue as the first link made below (k = 0), so the primary issue is one of the
        // annotation's own.
        if (issuesPer > 0)
            sqlite3_bind_int(insert, 8, 1 + i % 10);
        else
            sqlite3_bind_null(insert, 8);
        // A statement must be reset after its step before it can be bound again for the next row.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        for (int k = 0; ok && k < issuesPer; ++k) {
            // Wraps round the ten issues: annotation 7 gets 8, 9, 10, 1 and 2. The links of one
            // annotation stay distinct as long as issuesPer is at most ten.
            sqlite3_bind_int(tag, 1, 1 + (i + k) % 10);
            sqlite3_bind_int(tag, 2, i);
            ok = sqlite3_step(tag) == SQLITE_DONE && sqlite3_reset(tag) == SQLITE_OK;
        }
    }
    // Both statements go before the close, as sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(insert);
    sqlite3_finalize(tag);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

bool Open(CBinderDB& db, const std::string& path, benchmark::State& state) {
    if (db.ConnectString("Provider=SQLite;Data Source=" + path))
        return true;
    state.SkipWithError("cannot open the case");
    return false;
}

// Every pass walks the annotation set of the case at path, each row's data
// handed to perRow; the rows read in all, or -1 when the case or the set
// would not open (the run then skipped).
template <typename PerRow>
int64_t WalkAnnotations(benchmark::State& state, const std::string& path, bool loadIssues, PerRow perRow) {
    // Connecting happens before the loop and is not timed; building the set, opening it and
    // walking it are.
    CBinderDB db;
    if (!Open(db, path, state))
        return -1;
    db.EnableEvents(false);
    int64_t rows = 0;
    for (auto _ : state) {
        CAnnotationQuerySet set(&db);
        if (!loadIssues)
            set.SetLoadIssues(false);
        if (!set.Open()) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("cannot open the set");
            return -1;
        }
        // A move that fails ends the walk just as the last row does, so the callers compare the
        // row count with the expected one.
        for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext()) {
            CAnnotationData data;
            set.GetAnnotationData(data);
            perRow(data);
            ++rows;
        }
    }
    return rows;
}

// Every pass runs sql through sqlite3 -csv on the case at path.
void RunSqlite3(benchmark::State& state, const std::string& path, const std::string& sql, int64_t rowsPerPass) {
    // The time includes starting the process. The statement travels as one argument with no shell
    // between, so it needs no quoting.
    for (auto _ : state)
        if (qvbench::RunQuietly({"sqlite3", "-csv", "-readonly", path, sql}) != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * rowsPerPass);
}

void BM_OursAnnotations(benchmark::State& state) {
    int64_t sum = 0;
    // These annotations have no issues: the set need not look for them.
    const int64_t rows = WalkAnnotations(state, g_plain, false, [&](const CAnnotationData& data) {
        // Uses a number and two strings of each row; together with DoNotOptimize below, this keeps
        // the compiler from dropping the reads.
        sum += data.AnnotationId + static_cast<int64_t>(data.Comments.size() + data.ContentName.size());
    });
    if (rows < 0)
        return;
    benchmark::DoNotOptimize(sum);
    if (rows != int64_t(state.iterations()) * kPlain)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(rows);
}

void BM_Sqlite3Annotations(benchmark::State& state) {
    if (g_plainSql.empty()) {
        state.SkipWithError("the set's statement is not known");
        return;
    }
    RunSqlite3(state, g_plain, g_plainSql, kPlain);
}

void BM_OursIssuesPerRow(benchmark::State& state) {
    int64_t issues = 0;
    const int64_t rows = WalkAnnotations(state, g_tagged, true, [&](const CAnnotationData& data) {
        issues += static_cast<int64_t>(data.IssueIds.size());
    });
    if (rows < 0)
        return;
    // Each pass must give 10,000 rows and 50,000 issue ids; a walk that ended early or missed
    // issues is reported as an error, not as a fast time.
    if (rows != int64_t(state.iterations()) * kTagged || issues != rows * kIssuesPerAnnotation)
        state.SkipWithError("wrong row or issue count");
    state.SetItemsProcessed(rows);
}

void BM_Sqlite3IssueJoin(benchmark::State& state) {
    // The join repeats an annotation once per issue, 50,000 lines in all, yet kTagged is passed on
    // so that both sides count annotations as items. Annotation 7 comes out with its issues in the
    // order 10, 1, 2, 8, 9.
    const std::string join =
        "SELECT AN.AnnotationId, AN.UserId, AN.TranscriptId, AN.DocumentId, AN.PleadingId, AN.ResearchId, "
        "AN.DateTime, AN.Comments, AN.Attachment, AN.FollowUpFlag, AN.RawLocation1, AN.RawLocation2, "
        "AN.RawLocation3, AN.RawLocation4, AN.RawLocation5, AN.DisplayLocationCache, AN.RepresentativeTextCache, "
        "AN.IsQuickMark, AN.PrimaryIssue, AN.AutoTagId, TX.Name, DC.Name, US.UserUserName, IU.IssueId "
        "FROM Annotation AS AN LEFT OUTER JOIN Transcript AS TX ON AN.TranscriptId = TX.TranscriptId "
        "INNER JOIN QvUser AS US ON AN.UserId = US.UserId LEFT OUTER JOIN Document AS DC ON AN.DocumentId = "
        "DC.DocumentId LEFT OUTER JOIN Research AS RE ON AN.ResearchId = RE.ResearchId "
        "LEFT OUTER JOIN IssueAnnotation AS IA ON IA.AnnotationId = AN.AnnotationId LEFT OUTER JOIN Issue AS IU ON "
        "IU.IssueId = IA.IssueId ORDER BY AN.AnnotationId, IU.SortOrder";
    RunSqlite3(state, g_tagged, join, kTagged);
}

// One pass per repetition, three repetitions. Repeated also selects wall-clock time, which matters
// here because the tool's work is done in a child process and would not show in this process's CPU
// time.
BENCHMARK(BM_OursAnnotations)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Sqlite3Annotations)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_OursIssuesPerRow)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Sqlite3IssueJoin)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);

// The names must match the benchmark functions exactly, or the table shows "(not run)" and the
// spread "?". The ratio is ours over sqlite3, so 300 ms against 400 ms prints 0.750 and less than
// 1 means ours was quicker.
void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\nCAnnotationQuerySet against sqlite3 -csv (ms, median of 3)\n");
    r.PrintPair(44, "100,000 annotations", "sqlite3", "BM_OursAnnotations", "BM_Sqlite3Annotations");
    r.PrintPair(44, "10,000 x 5 issues, a set per row", "sqlite3 join", "BM_OursIssuesPerRow", "BM_Sqlite3IssueJoin");
    std::printf("spread: ours %s / %s ms, sqlite3 %s / %s ms\n", qvbench::Spread("BM_OursAnnotations").c_str(),
                qvbench::Spread("BM_OursIssuesPerRow").c_str(), qvbench::Spread("BM_Sqlite3Annotations").c_str(),
                qvbench::Spread("BM_Sqlite3IssueJoin").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/qvannotbench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_plain = std::string(dir) + "/plain.mdf";
    g_tagged = std::string(dir) + "/tagged.mdf";
    // Stays 2 when a case cannot be made; otherwise RunWithSummary decides, with 1 for an unknown
    // option and 0 even if a benchmark was skipped.
    int rc = 2;
    // Both cases are built before the command line is read, so a filter that picks one benchmark
    // does not shorten the preparation.
    if (MakeCase(g_plain, kPlain, 0) && MakeCase(g_tagged, kTagged, kIssuesPerAnnotation)) {
        {
            // The statement the set runs, for the tool.
            CBinderDB db;
            // Declared after db so that it is destroyed first, as it was given a pointer to it.
            CAnnotationQuerySet set(&db);
            if (db.ConnectString("Provider=SQLite;Data Source=" + g_plain) && set.Open())
                g_plainSql = set.GetLastSQL();
        }
        rc = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary);
    }
    else
        std::fprintf(stderr, "the benchmark cases could not be made\n");
    // The files go first, since rmdir removes only an empty folder. A case that was never made
    // just makes its remove fail, which is ignored.
    std::remove(g_plain.c_str());
    std::remove(g_tagged.c_str());
    rmdir(dir);
    return rc;
}
