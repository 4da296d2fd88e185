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
#include "pg_bench.h"

#include "binderdb/issuesets.h"
#include "binderdb/schemaddl.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kRoots = 50;
constexpr int kChildren = 99;  // per root: 50 + 50 * 99 = 5,000 issues
constexpr int kIssues = kRoots * (1 + kChildren);
// main creates this database, and both benchmarks and psql open it by this name, so the two sides
// write to the same tables.
const char* const kDatabase = "qvissuebench";

using qvbench::PgConnection;
using qvbench::PgHost;
using qvbench::PgPort;

// Builds the same issues on every call, which keeps the script and the writer's input alike. Each
// root is followed at once by its children: root r sits at index 100 * r and its child c at 100 *
// r + 1 + c, so root 2 is 200 and its first child 201.
CCIssueDataVector MakeIssues() {
    CCIssueDataVector issues;
    for (int r = 0; r < kRoots; ++r) {
        auto root = std::make_shared<CIssueData>();
        root->IssueId = CIssueData::kNewIssue;
        root->Name = "Issue " + std::to_string(r) + " of the plaintiff's claims";
        root->Rank = r + 1;
        // r stays below 50, so adding it changes the lowest byte alone and gives each root a
        // colour of its own.
        root->Color = 0x00FF00 + r;
        // Asked for after Rank is set, and for a child after Parent as well, because
        // GetOutlineNumber takes no argument and can go only by what the issue already holds.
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

// RESTART IDENTITY makes new ids count from the start again in each pass. CASCADE is needed
// because PostgreSQL refuses to truncate a table that another table outside the list refers to.
bool Empty(CSandorianDB& db) {
    return db.RunStatement("TRUNCATE \"IssueRelationship\", \"IssueAnnotation\", \"IssueKeyFacts\", \"Issue\" "
                           "RESTART IDENTITY CASCADE");
}

// Makes an SQL string literal by doubling each single quote: plaintiff's becomes 'plaintiff''s'.
// Without that, the root names would end their literal early.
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
// Works in two passes. All issues are inserted first and their ids kept in psql variables, so a
// relationship can name both its issue and its parent, whatever their order in the vector.
bool WriteScript(const std::string& path, const CCIssueDataVector& issues) {
    std::ofstream out(path);
    // Without ON_ERROR_STOP psql would carry on after a failed statement and still exit with 0,
    // and the benchmark would time a broken run as a good one.
    out << "\\set ON_ERROR_STOP 1\nBEGIN;\n";
    // Children know their parent by pointer, while the script's variables are numbered by index;
    // this map leads from one to the other.
    std::map<const CIssueData*, size_t> position;
    for (size_t i = 0; i < issues.size(); ++i) {
        const CIssueData& d = *issues[i];
        position[&d] = i;
        // lastval() is the id this session has just generated, and \gset sends the query and
        // stores the answer as a variable, so the SELECT must directly follow its INSERT.
        out << "INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (" << d.Color << ", "
            << Literal(d.Name) << ", " << Literal(d.GetOutlineNumber()) << ", " << Literal(d.GetSortKey()) << ");\n"
            << "SELECT lastval() AS id" << i << " \\gset\n";
    }
    for (size_t i = 0; i < issues.size(); ++i) {
        const CIssueData& d = *issues[i];
        // A parent has to be in the vector itself, since operator[] answers 0 for an unknown
        // pointer. Index 101, the first child of root 1, yields VALUES (:id101, :id100, 1); a root
        // gets NULL as its parent.
        const std::string parent = d.Parent ? ":id" + std::to_string(position[d.Parent.get()]) : "NULL";
        out << "INSERT INTO \"IssueRelationship\" (\"IssueId\", \"ParentIssueId\", \"Rank\") VALUES (:id" << i << ", "
            << parent << ", " << d.Rank << ");\n";
    }
    out << "COMMIT;\n";
    return bool(out);
}

// The connection is opened once, ahead of the loop, and stays out of the timing.
void BM_OursWriteIssues(benchmark::State& state) {
    CBinderDB db;
    if (!db.ConnectString(PgConnection(kDatabase))) {
        state.SkipWithError("cannot open the case");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // New objects are needed in each pass because the writer replaces kNewIssue with the
        // stored ids. The const covers the vector, not the issues its pointers lead to.
        const CCIssueDataVector issues = MakeIssues();
        const bool emptied = Empty(db);
        state.ResumeTiming();
        CIssueDbWriter writer;
        CIssueIDList modified;
        // If the tables were not emptied the writer is not called at all. The last issue must also
        // have received an id, which shows that the batch was worked through to its end.
        if (!emptied || !writer.WriteIssues(&db, issues, {}, {}, modified) ||
            issues.back()->IssueId == CIssueData::kNewIssue) {
            state.SkipWithError("the writer failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIssues);
}

void BM_PsqlWriteIssues(benchmark::State& state) {
    // This connection serves only to empty the tables; the timed inserts go through psql's own.
    CSandorianDB db;
    if (!db.OpenGeneric(PgConnection(kDatabase).c_str())) {
        state.SkipWithError("cannot open the case");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool emptied = Empty(db);
        state.ResumeTiming();
        // -X keeps a personal psqlrc from changing the session.
        if (!emptied || qvbench::RunQuietly({"psql", "-X", "-q", "-h", PgHost(), "-p", PgPort(), "-U", "postgres", "-d",
                                             kDatabase, "-f", g_script}) != 0) {
            state.SkipWithError("psql failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kIssues);
}

// One iteration per repetition, so each sample is a single transaction of 5,000 issues on freshly
// emptied tables.
BENCHMARK(BM_OursWriteIssues)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_PsqlWriteIssues)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\n5,000 new issues in one transaction (ms, median of 3)\n");
    r.PrintPair(40, "CIssueDbWriter against psql -f", "psql", "BM_OursWriteIssues", "BM_PsqlWriteIssues");
    std::printf("spread: ours %s ms, psql %s ms\n", qvbench::Spread("BM_OursWriteIssues").c_str(),
                qvbench::Spread("BM_PsqlWriteIssues").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Without a host the whole run is handed to RunOnOwnServer and its result returned, so the
    // steps below apply only when a server was given.
    if (PgHost().empty())
        return qvbench::RunOnOwnServer("/tmp/qvissuebench-server-XXXXXX", argc, argv);
    if (!qvbench::MakeCaseDatabase(kDatabase)) {
        std::fprintf(stderr, "the benchmark database could not be made\n");
        return 2;
    }
    char dir[] = "/tmp/qvissuebench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    // BM_PsqlWriteIssues reads this path, so it has to be set and the script written before the
    // benchmarks start.
    g_script = std::string(dir) + "/issues.sql";
    if (!WriteScript(g_script, MakeIssues()))
        return 2;
    const int rc = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary);
    // The script goes first, because rmdir removes only an empty directory.
    std::remove(g_script.c_str());
    rmdir(dir);
    return rc;
}
