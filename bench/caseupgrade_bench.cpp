// The case upgrader (binderdb/binderdbupgrader.h) against sqlite3 running
// the same statements: a 16.0 case made by sqlite3 from the upgrade tests'
// script, upgraded to 17.6 without a backup. Ours: open the case, run the
// upgrade through the primary client's rules, close. Theirs: the sqlite3
// shell reading the upgrade's statements (the same reads, column and table
// checks, ALTERs, CREATEs, table rebuilds, updates and transactions, made
// from the same schema texts, and the issue writer's updates with the values
// our writer bound) from a file. Each pass upgrades a fresh copy
// of the case (the copy is not timed).
//
// Friendly: 100,000 annotations (no action touches them). Worst: as much
// again in the tables the upgrade rebuilds or rewrites: 100,000 group
// members, 20,000 key facts and characters, 5,000 issues.
#include "binderdb/binderdbupgrader.h"
#include "binderdb/binderschema.h"
#include "binderdb/foreignkeyappender.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace bndSchema;

std::string g_folder;

std::string Template(bool worst) { return g_folder + (worst ? "/worst.mdf" : "/friendly.mdf"); }
std::string Work() { return g_folder + "/work.mdf"; }
std::string ScriptPath(bool worst) { return g_folder + (worst ? "/worst.sql" : "/friendly.sql"); }

// Runs sqlite3 on a file with standard input from a file; true on status 0.
bool RunSqlite3(const std::string& database, const std::string& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"sqlite3", "-batch", "-bail", database};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool MakeCase(bool worst) {
    std::string script = ReadFile(QV_CASE16_SCRIPT);
    if (script.empty())
        return false;
    script += R"(BEGIN;
INSERT INTO "Transcript" ("GUID", "DocumentType", "Name", "Comment", "Deponent", "DepoAttorney", "DepoParty", "Volume", "Defendant", "Plaintiff", "CaseNumber") VALUES ('{T1}', 1, 'Smith deposition', '', 'Smith', '', '', '1', '', '', '');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO "Annotation" ("UserId", "TranscriptId", "Comments", "Attachment", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "RepresentativeTextCache") SELECT 1, 1, 'Note ' || i, '', i, 0, 0, 0, 0, i, 'the witness said ' || i FROM n;
)";
    if (worst)
        script += R"(INSERT INTO "QvGroup" ("Name") VALUES ('Everything');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO "GroupMembers" ("TranscriptId", "GroupId") SELECT 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO "KeyFact" ("Title", "Description", "Date", "IsUndisputed", "UserId") SELECT 'Fact ' || i, 'What happened on day ' || i, datetime('2009-01-01 08:30:00', '+' || i || ' hours'), 0, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO "Character" ("Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell", "Email", "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments") SELECT 1, 'First' || i, 'Last' || i, 'Witness', 'Acme', '', '', '', '', '', '', '', '', '', 'Seen ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO "Issue" ("Color", "Name") SELECT 255, 'Issue ' || (5000 - i) FROM n;
)";
    script += "COMMIT;\n";
    const std::string path = g_folder + "/make.sql";
    std::filesystem::remove(Template(worst));
    return WriteFile(path, script) && RunSqlite3(Template(worst), path);
}

// ---- the statements of the upgrade, for sqlite3 ----------------------------------

class CScript {
public:
    explicit CScript(const ado::Dialect& d) : d(d) {}
    std::string T(int table) const { return d.QuoteIdentifier(GetTableName(table)); }
    std::string C(int table, int column) const { return d.QuoteIdentifier(GetFieldName(table, column)); }
    void Add(const std::string& sql) { text += sql + ";\n"; }
    void Ensure(int table, int column) {
        Add("SELECT count(*) FROM pragma_table_info('" + GetTableName(table) + "') WHERE name = '" +
            GetFieldName(table, column) + "' COLLATE NOCASE");
        Add("ALTER TABLE " + T(table) + " ADD COLUMN " + C(table, column) + " " +
            ColumnTypeDefinition(table, column, d) + " ");
    }
    // A table rebuilt into the body given (the table's definition between
    // its parentheses).
    void Rebuild(int table, const std::string& body) {
        const std::string rebuilt = d.QuoteIdentifier("qv_rebuild_" + GetTableName(table));
        Add("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + GetTableName(table) + "'");
        Add("CREATE TABLE " + rebuilt + " (" + body + ")");
        Add("INSERT INTO " + rebuilt + " SELECT * FROM " + T(table));
        Add("DROP TABLE " + T(table));
        Add("ALTER TABLE " + rebuilt + " RENAME TO " + T(table));
    }
    static std::string Body(const std::string& create) {
        const size_t open = create.find('(');
        return create.substr(open + 1, create.rfind(')') - open - 1);
    }
    const ado::Dialect& d;
    std::string text;
};

// The issue writer's statements as our writer ran them: its values are
// read back from a case our upgrader upgraded (they are bound on our side,
// literals here).
std::string IssueWriterStatements(bool worst) {
    const std::string upgraded = g_folder + "/issues.mdf";
    std::error_code error;
    std::filesystem::remove(upgraded, error);
    if (!std::filesystem::copy_file(Template(worst), upgraded, error))
        return {};
    CLocalBinderDB db(CBinderDBConstruct{});
    IJetDBConnParams params;
    params.SetParam("Data Source", upgraded);
    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    rules->SetOption(IVersionUpgrade::kOptionBackup, false);
    if (!db.Connect(&params))
        return {};
    CScript s(db.GetDialect());
    s.Add("BEGIN IMMEDIATE");
    s.Add("SELECT \"IU\".\"IssueId\", \"IU\".\"Color\", \"IU\".\"Name\", \"IU\".\"Numbering\", "
          "\"IR\".\"ParentIssueId\", \"IR\".\"Rank\" FROM \"Issue\" AS \"IU\", \"IssueRelationship\" AS \"IR\" "
          "WHERE \"IU\".\"IssueId\" = \"IR\".\"IssueId\" ORDER BY \"IU\".\"SortOrder\"");
    // The upgrade itself, to read what it wrote.
    {
        class CSilent : public BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack {
        public:
            using CBaseBinderDBUpgradeCallBack::CBaseBinderDBUpgradeCallBack;
            bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override {
                auto* d = dynamic_cast<CBinderDB*>(resource);
                return d && Upgrade(d);
            }
        } run(rules);
        if (!run.ProcessUpgrade(&db, 16, 0, 17, 6, ""))
            return {};
    }
    ado::RecordsetPtr rs = db.GetConnection()->Execute(
        "SELECT i.\"IssueId\", i.\"Color\", i.\"Name\", i.\"Numbering\", i.\"SortOrder\", r.\"ParentIssueId\", "
        "r.\"Rank\" FROM \"Issue\" i JOIN \"IssueRelationship\" r ON r.\"IssueId\" = i.\"IssueId\"");
    std::string ids;
    for (; rs && !rs->IsEOF(); rs->MoveNext()) {
        const std::string id = rs->GetValue(0).AsString();
        const ado::Variant parent = rs->GetValue(5);
        s.Add("UPDATE \"Issue\" SET \"Color\" = " + rs->GetValue(1).AsString() + ", \"Name\" = " +
              s.d.QuoteLiteral(rs->GetValue(2).AsString()) + ", \"Numbering\" = " +
              s.d.QuoteLiteral(rs->GetValue(3).AsString()) + ", \"SortOrder\" = " +
              s.d.QuoteLiteral(rs->GetValue(4).AsString()) + " WHERE \"IssueId\" = " + id);
        s.Add("UPDATE \"IssueRelationship\" SET \"ParentIssueId\" = " +
              (parent.IsEmptyOrNull() ? std::string("NULL") : parent.AsString()) + ", \"Rank\" = " +
              rs->GetValue(6).AsString() + " WHERE \"IssueId\" = " + id);
        ids += (ids.empty() ? "" : ", ") + id;
    }
    s.Add("SELECT \"AnnotationId\" FROM \"Annotation\" WHERE \"PrimaryIssue\" IN (" + ids +
          ") ORDER BY \"AnnotationId\"");
    s.Add("COMMIT");
    (void)db.Close();
    std::filesystem::remove(upgraded, error);
    return s.text;
}

std::string UpgradeStatements(bool worst) {
    CSandorianDB none;
    CScript s(none.GetDialect());
    // 1.0
    s.Add("BEGIN IMMEDIATE");
    s.Ensure(kKeyFact, KeyFact::EndDate);
    s.Ensure(kKeyFact, KeyFact::DateTimeFlags);
    const std::string date = s.C(kKeyFact, KeyFact::Date);
    s.Add("SAVEPOINT qv_upgrade_action");
    s.Add("UPDATE " + s.T(kKeyFact) + " SET " + date + " = strftime('%Y-%m-%d 12:00:00', " + date +
          ") WHERE strftime('%Y-%m-%d 12:00:00', " + date + ") IS NOT NULL");
    s.Add("RELEASE SAVEPOINT qv_upgrade_action");
    s.Ensure(kWIVersion, WIVersion::Minor);
    s.Add("COMMIT");
    // 1.5
    s.Add("PRAGMA foreign_keys=OFF");
    s.Add("BEGIN IMMEDIATE");
    for (int c = Character::Active; c <= Character::FromIndex; ++c)
        s.Ensure(kCharacter, c);
    for (int t : {kOutline, kOutlineReference, kTranscriptSummary, kCharacterAlias, kCharacterSmartTags,
                  kCharacterPropsMap, kSources, kKeyFactsAnnotationSources, kQVReportResultItems, kIssueRelationship,
                  kContentLocks}) {
        s.Add("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + GetTableName(t) + "'");
        s.Add(CreateTableStatement(t, s.d));
    }
    s.Ensure(kWIDocuments, WIDocuments::CharacterStatus);
    s.Ensure(kQvGroup, QvGroup::AllOutline);
    s.Add("SELECT count(*) FROM pragma_table_info('GroupMembers') WHERE name = 'KeyFactId' COLLATE NOCASE");
    s.Ensure(kGroupMembers, GroupMembers::OutlineId);
    s.Ensure(kGroupMembers, GroupMembers::CharacterId);
    const auto savepoint = [&](const std::string& sql) {
        s.Add("SAVEPOINT qv_upgrade_action");
        s.Add(sql);
        s.Add("RELEASE SAVEPOINT qv_upgrade_action");
    };
    savepoint("DELETE FROM " + s.T(kWIGroupMembers) + " WHERE NOT EXISTS (SELECT 1 FROM " + s.T(kWIDocuments) +
              " WHERE " + s.T(kWIDocuments) + "." + s.C(kWIDocuments, WIDocuments::WIDocId) + " = " +
              s.T(kWIGroupMembers) + "." + s.C(kWIGroupMembers, WIGroupMembers::WIDocId) + ")");
    const std::string rel = s.T(kIssueRelationship);
    const std::string relIssue = s.C(kIssueRelationship, IssueRelationship::IssueId);
    const std::string rank = s.C(kIssueRelationship, IssueRelationship::Rank);
    const std::string issueId = s.C(kIssue, Issue::IssueId);
    savepoint("INSERT INTO " + rel + " (" + relIssue + ", " + rank + ") SELECT i." + issueId +
              ", (SELECT COALESCE(MAX(" + rank + "), 0) FROM " + rel + ") + ROW_NUMBER() OVER (ORDER BY i." +
              s.C(kIssue, Issue::Name) + ") FROM " + s.T(kIssue) + " i WHERE NOT EXISTS (SELECT 1 FROM " + rel +
              " r WHERE r." + relIssue + " = i." + issueId + ")");
    s.Rebuild(kKeyFact, CScript::Body(CreateTableStatement(kKeyFact, s.d, false)));
    savepoint("UPDATE " + s.T(kCharacter) + " SET " + s.C(kCharacter, Character::Active) + " = 1");
    s.Ensure(kIssue, Issue::Numbering);
    s.Ensure(kIssue, Issue::SortOrder);
    savepoint("UPDATE " + s.T(kIssue) + " SET " + s.C(kIssue, Issue::Numbering) + " = (SELECT CAST(" + rank +
              " AS varchar) FROM " + rel + " WHERE " + rel + "." + relIssue + " = " + s.T(kIssue) + "." + issueId +
              ") || '.0'");
    s.Rebuild(kCharacter, CScript::Body(CreateTableStatement(kCharacter, s.d, false)));
    const std::string harlscope = s.C(kResearch, Research::IsHarlscope);
    savepoint("UPDATE " + s.T(kResearch) + " SET " + harlscope + " = 0 WHERE (" + harlscope + " = 1) AND (" +
              s.C(kResearch, Research::IsImage) + " = 1)");
    s.Add("COMMIT");
    s.Add("PRAGMA foreign_keys=ON");
    // The issues renumbered by the issue writer.
    s.Add("SELECT COUNT(*) FROM " + s.T(kIssue));
    s.text += IssueWriterStatements(worst);
    // The page mark-up pass reads the native documents.
    s.Add("SELECT \"PleadingId\", \"GUID\", \"Name\" FROM \"Pleading\" WHERE \"IsImage\" = 0");
    s.Add("SELECT * FROM \"Document\"");
    s.Add("SELECT * FROM \"Research\" WHERE \"IsImage\" = 0");
    // The 22 keys: each looked for; the four on older tables added by a rebuild.
    SDDBForeignKey::CForeignKeyMgr keys;
    BuildVersion2ForeignKeyList(keys);
    SDDBForeignKey::SStdForeignKeyFormatter namer;
    std::map<int, std::string> bodies;
    for (size_t i = 0; i < keys.GetCount(); ++i) {
        const SDDBForeignKey::SForeignKey& key = keys.Get(i);
        s.Add("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + GetTableName(key.m_nTable) + "'");
        if (key.m_nTable != kGroupMembers && key.m_nTable != kWIGroupMembers && key.m_nTable != kIssueAnnotation)
            continue;
        std::string& body = bodies[key.m_nTable];
        if (body.empty())
            body = CScript::Body(CreateTableStatement(key.m_nTable, s.d, false));
        body += ", " + ForeignKeyClause(key, namer.FormatName(key), s.d);
        s.Add("PRAGMA foreign_keys=OFF");
        s.Add("BEGIN IMMEDIATE");
        s.Rebuild(key.m_nTable, body);
        s.Add("PRAGMA foreign_key_check(" + s.T(key.m_nTable) + ")");
        s.Add("COMMIT");
        s.Add("PRAGMA foreign_keys=ON");
    }
    // Finalize.
    s.Add("BEGIN IMMEDIATE");
    s.Add("SELECT COUNT(*) FROM \"CaseInfo\"");
    s.Add("UPDATE \"CaseInfo\" SET \"Version\" = 17, \"MinorVersion\" = 6");
    s.Add("COMMIT");
    return s.text;
}

// Upgrades whatever the rules allow, without asking.
class CSilentCallback : public BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack {
public:
    using CBaseBinderDBUpgradeCallBack::CBaseBinderDBUpgradeCallBack;
    bool DoProcess(IVersionUpgrade::CUpgradableResource* resource) override {
        auto* db = dynamic_cast<CBinderDB*>(resource);
        return db && Upgrade(db);
    }
};

bool Fresh(benchmark::State& state, bool worst) {
    state.PauseTiming();
    std::error_code error;
    std::filesystem::remove(Work(), error);
    const bool ok = std::filesystem::copy_file(Template(worst), Work(), error);
    state.ResumeTiming();
    if (!ok)
        state.SkipWithError("cannot copy the case");
    return ok;
}

void Ours(benchmark::State& state, bool worst) {
    for (auto _ : state) {
        if (!Fresh(state, worst))
            return;
        CLocalBinderDB db(CBinderDBConstruct{});
        IJetDBConnParams params;
        params.SetParam("Data Source", Work());
        auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
        rules->SetOption(IVersionUpgrade::kOptionBackup, false);
        // The upgrader as the case callbacks run it.
        CSilentCallback upgrade(rules);
        uint32_t major = 0, minor = 0;
        if (!db.Connect(&params) || !bnd::ReadCaseVersion(db, major, minor)) {
            state.SkipWithError("cannot open the case");
            return;
        }
        rules->SetVersion(major, minor);
        rules->SetExpectedVersion(17, 6);
        if (!upgrade.Upgrade(&db) || !bnd::ReadCaseVersion(db, major, minor) || minor != 6) {
            state.SkipWithError("the upgrade failed");
            return;
        }
        (void)db.Close();
    }
}

void Sqlite3(benchmark::State& state, bool worst) {
    for (auto _ : state) {
        if (!Fresh(state, worst))
            return;
        if (!RunSqlite3(Work(), ScriptPath(worst))) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
}

void OursFriendly(benchmark::State& state) { Ours(state, false); }
void Sqlite3Friendly(benchmark::State& state) { Sqlite3(state, false); }
void OursWorst(benchmark::State& state) { Ours(state, true); }
void Sqlite3Worst(benchmark::State& state) { Sqlite3(state, true); }

BENCHMARK(Sqlite3Friendly)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OursFriendly)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Sqlite3Worst)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OursWorst)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\nUpgrade a 16.0 case to 17.6 (ms per upgrade)\n");
    for (const char* kind : {"Friendly", "Worst"}) {
        const double theirs = r.Find(std::string("Sqlite3") + kind).value_or(0.0);
        const double ours = r.Find(std::string("Ours") + kind).value_or(0.0);
        std::printf("%-9s sqlite3 %8.1f  ours %8.1f  ratio (ours / sqlite3): %.2f\n", kind, theirs, ours,
                    qvbench::Ratio(ours, theirs));
    }
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/qvcaseupgrade-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_folder = pattern;
    if (!MakeCase(false) || !MakeCase(true) || !WriteFile(ScriptPath(false), UpgradeStatements(false)) ||
        !WriteFile(ScriptPath(true), UpgradeStatements(true))) {
        std::fprintf(stderr, "cannot make the cases in %s\n", pattern);
        return 1;
    }
    const int rc = qvbench::RunWithSummary(argc, argv, qvbench::RealTime, PrintSummary);
    // QV_BENCH_KEEP: the cases and the statements stay, to be looked at.
    if (!std::getenv("QV_BENCH_KEEP")) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    } else {
        std::printf("kept %s\n", pattern);
    }
    return rc;
}
