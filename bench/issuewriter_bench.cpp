// The issue writer on PostgreSQL: CIssueDbWriter::WriteIssues storing 5,000
// new issues (fifty roots of a hundred children each, so half the parents
// are new in the same batch) in one transaction, against `psql -f` running
// the same statements from a file: BEGIN, each issue's INSERT and the read
// of its new id (\gset), each relationship's INSERT, COMMIT. The tables are
// emptied between passes, outside the timing.
//
// The server is the tests' own (platform/ado's pg_fixture.sh): given through
// its exec, or started for the run and stopped afterwards.
#include "bench_report.h"

#include "binderdb/issuesets.h"
#include "binderdb/schemaddl.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kRoots = 50;
constexpr int kChildren = 99;  // per root: 50 + 50 * 99 = 5,000 issues
constexpr int kIssues = kRoots * (1 + kChildren);
const char* const kDatabase = "qvissuebench";

std::string Host() {
    const char* host = std::getenv("QV_TEST_PGHOST");
    return host ? host : "";
}
std::string Port() {
    const char* port = std::getenv("QV_TEST_PGPORT");
    return port ? port : "5432";
}
std::string Connection(const char* database) {
    return "Provider=SQLOLEDB;Data Source=" + Host() + ";Port=" + Port() + ";Initial Catalog=" + database +
           ";User Id=postgres";
}

bool MakeDatabase() {
    CSandorianDB master;
    if (!master.OpenGeneric(Connection("master").c_str()))
        return false;
    master.RunStatement(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
    if (!master.RunStatement(std::string("CREATE DATABASE ") + kDatabase))
        return false;
    CSandorianDB db;
    std::string error;
    return db.OpenGeneric(Connection(kDatabase).c_str(), &error) && bndSchema::CreateCaseSchema(db, &error);
}

CCIssueDataVector MakeIssues() {
    CCIssueDataVector issues;
    for (int r = 0; r < kRoots; ++r) {
        auto root = std::make_shared<CIssueData>();
        root->IssueId = CIssueData::kNewIssue;
        root->Name = "Issue " + std::to_string(r) + " of the plaintiff's claims";
        root->Rank = r + 1;
        root->Color = 0x00FF00 + r;
        root->Numbering = root->GetOutlineNumber();
        issues.push_back(root);
        for (int c = 0; c < kChildren; ++c) {
            auto child = std::make_shared<CIssueData>();
            child->IssueId = CIssueData::kNewIssue;
            child->Name = "Sub-issue " + std::to_string(c) + " of " + std::to_string(r);
            child->Rank = c + 1;
            child->Parent = root;
            child->Color = 0xFF0000 + c;
            child->Numbering = child->GetOutlineNumber();
            issues.push_back(child);
        }
    }
    return issues;
}

bool Empty(CSandorianDB& db) {
    return db.RunStatement("TRUNCATE \"IssueRelationship\", \"IssueAnnotation\", \"IssueKeyFacts\", \"Issue\" "
                           "RESTART IDENTITY CASCADE");
}

std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// The writer's statements as a psql script.
std::string g_script;
bool WriteScript(const std::string& path, const CCIssueDataVector& issues) {
    std::ofstream out(path);
    out << "\\set ON_ERROR_STOP 1\nBEGIN;\n";
    std::map<const CIssueData*, size_t> position;
    for (size_t i = 0; i < issues.size(); ++i) {
        const CIssueData& d = *issues[i];
        position[&d] = i;
        out << "INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (" << d.Color << ", "
            << Literal(d.Name) << ", " << Literal(d.GetOutlineNumber()) << ", " << Literal(d.GetSortKey()) << ");\n"
            << "SELECT lastval() AS id" << i << " \\gset\n";
    }
    for (size_t i = 0; i < issues.size(); ++i) {
        const CIssueData& d = *issues[i];
        const std::string parent = d.Parent ? ":id" + std::to_string(position[d.Parent.get()]) : "NULL";
        out << "INSERT INTO \"IssueRelationship\" (\"IssueId\", \"ParentIssueId\", \"Rank\") VALUES (:id" << i << ", "
            << parent << ", " << d.Rank << ");\n";
    }
    out << "COMMIT;\n";
    return bool(out);
}

void BM_OursWriteIssues(benchmark::State& state) {
    CBinderDB db;
    if (!db.ConnectString(Connection(kDatabase))) {
        state.SkipWithError("cannot open the case");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const CCIssueDataVector issues = MakeIssues();
        const bool emptied = Empty(db);
        state.ResumeTiming();
        CIssueDbWriter writer;
        CIssueIDList modified;
        if (!emptied || !writer.WriteIssues(&db, issues, {}, {}, modified) ||
            issues.back()->IssueId == CIssueData::kNewIssue) {
            state.SkipWithError("the writer failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIssues);
}

void BM_PsqlWriteIssues(benchmark::State& state) {
    CSandorianDB db;
    if (!db.OpenGeneric(Connection(kDatabase).c_str())) {
        state.SkipWithError("cannot open the case");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool emptied = Empty(db);
        state.ResumeTiming();
        if (!emptied || qvbench::RunQuietly({"psql", "-X", "-q", "-h", Host(), "-p", Port(), "-U", "postgres", "-d",
                                             kDatabase, "-f", g_script}) != 0) {
            state.SkipWithError("psql failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIssues);
}

BENCHMARK(BM_OursWriteIssues)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_PsqlWriteIssues)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\n5,000 new issues in one transaction (ms, median of 3)\n");
    r.PrintPair(40, "CIssueDbWriter against psql -f", "psql", "BM_OursWriteIssues", "BM_PsqlWriteIssues");
    std::printf("spread: ours %s ms, psql %s ms\n", qvbench::Spread("BM_OursWriteIssues").c_str(),
                qvbench::Spread("BM_PsqlWriteIssues").c_str());
}

// Runs args with our standard streams; its exit status, or -1.
int RunShown(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// This program again, through the fixture's exec on a server of its own.
int RunOnOwnServer(int argc, char** argv) {
    char dir[] = "/tmp/qvissuebench-server-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    if (RunShown({QV_PG_FIXTURE, "start", dir}) != 0)
        return 2;
    std::vector<std::string> args = {QV_PG_FIXTURE, "exec", dir, "/proc/self/exe"};
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        args[3] = std::string(self, static_cast<size_t>(n));
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const int rc = RunShown(args);
    RunShown({QV_PG_FIXTURE, "stop", dir});
    rmdir(dir);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (Host().empty())
        return RunOnOwnServer(argc, argv);
    if (!MakeDatabase()) {
        std::fprintf(stderr, "the benchmark database could not be made\n");
        return 2;
    }
    char dir[] = "/tmp/qvissuebench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_script = std::string(dir) + "/issues.sql";
    if (!WriteScript(g_script, MakeIssues()))
        return 2;
    const int rc = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary);
    std::remove(g_script.c_str());
    rmdir(dir);
    return rc;
}
