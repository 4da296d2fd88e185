// Sixteen writers of 200 annotations each on one local case, at once,
// against sixteen sqlite3 shells running the same statements at once.
// Ours: sixteen processes, each opening the case as the program opens a
// local case (CLocalBinderDB::OpenCase) and adding its annotations through
// the insert batch, one transaction each. Theirs: sixteen `sqlite3`
// processes, each reading a script with the batch's own statements for its
// 200 annotations (BEGIN IMMEDIATE, the look-up of an annotation at the
// place, the INSERT, the new id, COMMIT), with `.timeout` set so that it
// waits for the other writers' locks as ours do. The same case file (a
// fresh copy each pass, not timed), the same journal mode (the rollback
// journal the case is made with) and synchronous setting (the library's
// default on both sides, printed); every pass checks that all 3,200
// annotations landed.
#include "bench/bench_report.h"

#include "binderdb/annotationsets.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWriters = 16;
constexpr int kEach = 200;

std::string g_folder;

std::string Master() { return g_folder + "/master.mdf"; }
std::string Work() { return g_folder + "/Smith.mdf"; }
std::string Project() { return g_folder + "/Smith.qvp"; }
std::string Script(int writer) { return g_folder + "/writer" + std::to_string(writer) + ".sql"; }

// The first row's first column of sql on the file, or "?".
std::string Ask(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string answer = "?";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return answer;
}

// A current case with one user and one transcript, made through our
// connection; false unless it has the rollback journal cases are made with.
bool MakeCase() {
    CBinderDB db;
    std::string error;
    const bool ok =
        db.ConnectString("Provider=SQLite;Data Source=" + Master() + ";Create=True", &error) &&
        bndSchema::CreateCaseSchema(db, &error) &&
        db.RunStatement("INSERT INTO \"QvUser\" VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g')", &error) &&
        db.RunStatement("INSERT INTO \"Transcript\" (\"TranscriptId\", \"GUID\", \"DocumentType\", \"Name\", "
                        "\"Comment\", \"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", \"Defendant\", "
                        "\"Plaintiff\", \"CaseNumber\") VALUES (1, 't1', 0, 'Smith', '', '', '', '', '', '', '', '')",
                        &error);
    if (!db.Close() || !ok) {
        std::fprintf(stderr, "the case could not be made: %s\n", error.c_str());
        return false;
    }
    const std::string journal = Ask(Master(), "PRAGMA journal_mode");
    if (journal != "delete") {
        std::fprintf(stderr, "the case has journal mode %s, not delete\n", journal.c_str());
        return false;
    }
    return true;
}

uint32_t Place(int writer, int i) { return static_cast<uint32_t>(writer * 1000 + i); }
std::string Comment(int writer, int i) { return "writer " + std::to_string(writer) + " note " + std::to_string(i); }

// The batch's statements for a writer's annotations, as our batch runs
// them with its values bound.
bool WriteScripts() {
    for (int w = 0; w < kWriters; ++w) {
        std::ofstream out(Script(w));
        out << ".timeout " << ado::Connection::kSqliteLockWaitMs << "\n";
        for (int i = 0; i < kEach; ++i) {
            const std::string start = std::to_string(Place(w, i));
            const std::string end = std::to_string(Place(w, i) + 1);
            out << "BEGIN IMMEDIATE;\n"
                   "SELECT MIN(\"AnnotationId\") FROM \"Annotation\" WHERE \"TranscriptId\" = 1 AND \"DocumentId\" IS "
                   "NULL AND \"PleadingId\" IS NULL AND \"ResearchId\" IS NULL AND \"RawLocation1\" = "
                << start << " AND \"RawLocation2\" = " << end
                << " AND \"RawLocation3\" = 0 AND \"RawLocation4\" = 0;\n"
                   "INSERT INTO \"Annotation\" (\"UserId\", \"TranscriptId\", \"DocumentId\", \"PleadingId\", "
                   "\"ResearchId\", \"DateTime\", \"Comments\", \"Attachment\", \"RawLocation1\", \"RawLocation2\", "
                   "\"RawLocation3\", \"RawLocation4\", \"RawLocation5\", \"DisplayLocationCache\", \"IsQuickMark\", "
                   "\"PrimaryIssue\", \"FollowUpFlag\", \"RepresentativeTextCache\") VALUES (1, 1, NULL, NULL, NULL, "
                   "'2024-03-04 10:11:12', '"
                << Comment(w, i) << "', '', " << start << ", " << end
                << ", 0, 0, 0, 0, 0, NULL, 0, '');\n"
                   "SELECT last_insert_rowid();\n"
                   "COMMIT;\n";
        }
        if (!out)
            return false;
    }
    return true;
}

// A fresh copy of the case for a pass.
bool FreshCase() {
    std::error_code error;
    std::filesystem::copy_file(Master(), Work(), std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool AllLanded() {
    return Ask(Work(), "SELECT count(*) || '|' || count(DISTINCT RawLocation1) FROM Annotation") ==
           std::to_string(kWriters * kEach) + "|" + std::to_string(kWriters * kEach);
}

// One of our writers, in a process of its own; its exit status is the
// count of annotations that failed.
int OurWriter(int writer) {
    CLocalBinderDB db(CBinderDBConstruct{Project(), false, nullptr});
    if (!db.OpenCase("", "", "", kLocalCaseServer, true, Project()))
        return kEach;
    int failed = 0;
    for (int i = 0; i < kEach; ++i) {
        CInsertAnnotProc proc(&db, false);
        proc.Record().SetContentId(CBinderDataTypes::eTranscript, 1);
        proc.Record().SetRawLocation(1, Place(writer, i));
        proc.Record().SetRawLocation(2, Place(writer, i) + 1);
        proc.Record().UserId = 1;
        proc.Record().Comments = Comment(writer, i);
        proc.Record().DateTime = COleDateTime(2024, 3, 4, 10, 11, 12);
        proc.SetIssues(nullptr);
        proc.SetKeyFacts(nullptr);
        if (!proc.Execute())
            ++failed;
    }
    return db.Close() ? failed : failed + 1;
}

// Waits for every child; false when one failed or ended abnormally.
bool WaitAll(const std::vector<pid_t>& children) {
    bool ok = true;
    for (const pid_t pid : children) {
        int status = 0;
        ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

template <typename Start>
void TimePasses(benchmark::State& state, Start start) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!FreshCase()) {
            state.SkipWithError("the case could not be copied");
            return;
        }
        state.ResumeTiming();
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t pid = start(w);
            if (pid < 0) {
                (void)WaitAll(children);  // the failure is the fork's
                state.SkipWithError("a writer could not be started");
                return;
            }
            children.push_back(pid);
        }
        const bool ok = WaitAll(children);
        state.PauseTiming();
        if (!ok || !AllLanded()) {
            state.SkipWithError("a writer failed: not every annotation landed");
            return;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWriters * kEach);
}

void BM_OursSixteenWriters(benchmark::State& state) {
    TimePasses(state, [](int w) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(std::min(OurWriter(w), 100));
        return pid;
    });
}

void BM_Sqlite3SixteenWriters(benchmark::State& state) {
    TimePasses(state, [](int w) {
        std::vector<std::string> args = {"sqlite3", "-batch", "-bail", Work()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, Script(w).c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    });
}

BENCHMARK(BM_OursSixteenWriters)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Sqlite3SixteenWriters)->Iterations(1)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\n16 writers x 200 annotations on one case, at once (ms, median of 3; journal %s, synchronous %s)\n",
                Ask(Master(), "PRAGMA journal_mode").c_str(), Ask(Master(), "PRAGMA synchronous").c_str());
    r.PrintPair(44, "16 processes, a transaction each", "sqlite3", "BM_OursSixteenWriters",
                "BM_Sqlite3SixteenWriters");
    std::printf("spread: ours %s ms, sqlite3 %s ms\n", qvbench::Spread("BM_OursSixteenWriters").c_str(),
                qvbench::Spread("BM_Sqlite3SixteenWriters").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/qvwritersbench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_folder = dir;
    int rc = 2;
    if (MakeCase() && WriteScripts()) {
        int count = 0;
        std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
        rc = qvbench::RunWithSummary(count, args.data(), qvbench::Median, PrintSummary);
    } else {
        std::fprintf(stderr, "the benchmark's case could not be made\n");
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);  // our own temporary folder
    return rc;
}
