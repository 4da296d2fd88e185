// The case upgrader on a real engine: cases of 16.0 and 17.1 made by the
// engine's own client from scripts (tests/data) upgrade to a new case's
// schema, as the client shows it (.schema / pg_dump --schema-only); their
// data take the upgrade's corrections; the backup passes the engine's
// checks; a failing action rolls its step back and says why; an upgrade
// killed midway ends at 17.6 on the next run; nothing moves the version
// but a complete run.
#include "binderengine.h"

#include "binderdb/binderdbinst.h"
#include "binderdb/binderdbupgrader.h"
#include "binderdb/binderschema.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"
#include "binderdb/sqlsvrpasswordmgmt.h"
#include "binderdb/tests/upgradecallbackfixture.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "util/db/sqlserverpassword.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bindertest {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n,");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n,");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> TopLevelParts(const std::string& body) {
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    std::string part;
    for (char c : body) {
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == '(')
            ++depth;
        if (!quoted && c == ')')
            --depth;
        if (!quoted && depth == 0 && c == ',') {
            parts.push_back(Trim(part));
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back(Trim(part));
    return parts;
}

// A schema text cut into comparable pieces: each table's column and
// constraint definitions as a set (their order aside: a column an upgrade
// adds comes last, and so does a key that a rebuild adds), identifier quotes
// dropped; every other statement as it stands.
std::set<std::string> NormalizedSchema(const std::string& text, bool postgres) {
    std::set<std::string> out;
    std::string statement;
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> statements;
    while (std::getline(lines, line)) {
        if (line.rfind("--", 0) == 0 || Trim(line).empty())
            continue;
        // pg_dump's own settings and the dump's restriction key say nothing
        // of the schema.
        if (postgres && (line.rfind("SET ", 0) == 0 || line.rfind("SELECT pg_catalog.set_config", 0) == 0 ||
                         line.rfind("\\restrict", 0) == 0 || line.rfind("\\unrestrict", 0) == 0))
            continue;
        statement += line + "\n";
        if (!line.empty() && line.back() == ';') {
            statements.push_back(statement);
            statement.clear();
        }
    }
    for (std::string s : statements) {
        s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
        s = std::regex_replace(s, std::regex("CREATE TABLE IF NOT EXISTS"), "CREATE TABLE");
        std::smatch m;
        if (std::regex_search(s, m, std::regex(R"(^CREATE TABLE ([A-Za-z_.#]+) \()"))) {
            const size_t open = s.find('(');
            const size_t close = s.rfind(')');
            const std::string table = m[1].str();
            for (const std::string& part : TopLevelParts(s.substr(open + 1, close - open - 1)))
                out.insert(table + ": " + std::regex_replace(part, std::regex(R"(\s+)"), " "));
        } else {
            out.insert(std::regex_replace(Trim(s), std::regex(R"(\s+)"), " "));
        }
    }
    return out;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string text;
    for (const std::string& s : a)
        if (!b.count(s))
            text += "  only upgraded: " + s + "\n";
    for (const std::string& s : b)
        if (!a.count(s))
            text += "  only new: " + s + "\n";
    return text;
}

// The value of one connection-string entry.
std::string Entry(const std::string& connection, const std::string& name) {
    const size_t at = connection.find(name + "=");
    if (at == std::string::npos)
        return {};
    const size_t b = at + name.size() + 1;
    const size_t e = connection.find(';', b);
    return connection.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Upgrades what the rules allow, answering yes to the question; records
// what it was shown.
class TestCallback : public qvtest::RuleFollowingUpgradeCallback {
public:
    using RuleFollowingUpgradeCallback::RuleFollowingUpgradeCallback;
    bool ShowBackupLocation(const std::string& path) override {
        shownBackup = path;
        return true;
    }
    bool ConfirmNoBackup(const std::string& error, const std::string&) override {
        backupError = error;
        return proceedWithoutBackup;
    }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }

    std::string shownBackup;
    std::string backupError;
    bool proceedWithoutBackup = false;
    std::vector<std::string> statuses;
};

class CFaultHookScope {
public:
    explicit CFaultHookScope(CBinderDBUpgrader::FaultHook hook) { CBinderDBUpgrader::SetFaultHook(std::move(hook)); }
    ~CFaultHookScope() { CBinderDBUpgrader::SetFaultHook(nullptr); }
};

}  // namespace

class UpgradeEngine {
public:
    UpgradeEngine(const BinderEngine& engine, bool postgres) : m_engine(engine), m_bPostgres(postgres) {}

    // The script of a version run by the engine's client.
    bool LoadScript(const std::string& version) {
        const std::string path = std::string(QV_BINDERDB_TEST_DATA) + "/case" + version +
                                 (m_bPostgres ? ".pg.sql" : ".sqlite.sql");
        const std::string script = ReadText(path);
        if (script.empty())
            return false;
        const qvtest::Bytes input(script.begin(), script.end());
        return qvtest::RunToolText(m_engine.client(), input, qvtest::ToolStderr::Inherit).has_value();
    }

    // The case database on the engine's database, connected as a case is.
    bool Open(CLocalBinderDB& db) {
        const std::string cs = m_engine.connectionString();
        if (m_bPostgres) {
            ISQLServerDBConnParams params;
            params.SetParam("Data Source", Entry(cs, "Data Source"));
            params.SetParam("Port", Entry(cs, "Port"));
            params.SetParam("Initial Catalog", Entry(cs, "Initial Catalog"));
            params.SetParam("User Id", Entry(cs, "User Id"));
            return db.Connect(&params);
        }
        IJetDBConnParams params;
        params.SetParam("Data Source", Entry(cs, "Data Source"));
        return db.Connect(&params);
    }

    std::optional<std::string> Schema() {
        if (!m_bPostgres) {
            const std::string commands = ".schema\n";
            return qvtest::RunToolText(m_engine.client(), qvtest::Bytes(commands.begin(), commands.end()),
                                       qvtest::ToolStderr::Inherit);
        }
        const char* host = std::getenv("QV_TEST_PGHOST");
        const char* port = std::getenv("QV_TEST_PGPORT");
        const std::string cs = m_engine.connectionString();
        return qvtest::RunToolText({"pg_dump", "--schema-only", "--no-owner", "-h", host ? host : "", "-p",
                                    port ? port : "5432", "-U", "postgres", Entry(cs, "Initial Catalog")},
                                   std::nullopt, qvtest::ToolStderr::Inherit);
    }

    // A new case's schema on a fresh database of the engine (the test's
    // database is left for the new one).
    std::optional<std::string> NewCaseSchema() {
        CSandorianDB fresh;
        std::string error;
        if (!m_engine.open(fresh, &error) || !bndSchema::CreateCaseSchema(fresh, &error))
            return std::nullopt;
        (void)fresh.Close();
        return Schema();
    }

    // Upgrades from the found version with the primary client's rules.
    bool Upgrade(CLocalBinderDB& db, const std::string& backup, std::string* message = nullptr,
                 std::shared_ptr<TestCallback>* used = nullptr) {
        uint32_t major = 0, minor = 0;
        if (!bnd::ReadCaseVersion(db, major, minor))
            return false;
        auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
        auto callback = std::make_shared<TestCallback>(rules);
        if (used)
            *used = callback;
        rules->SetOption(IVersionUpgrade::kOptionBackup, !backup.empty());
        const bool ok = callback->ProcessUpgrade(&db, major, minor, 17, 6, backup);
        if (message)
            *message = callback->GetMessageText();
        return ok;
    }

    std::string Query(const std::string& sql) {
        const std::string input = sql + "\n";
        const auto out = qvtest::RunToolText(m_engine.client(), qvtest::Bytes(input.begin(), input.end()),
                                             qvtest::ToolStderr::Inherit);
        return out ? *out : "(failed)";
    }

private:
    const BinderEngine& m_engine;
    bool m_bPostgres;
};

namespace {

// Empties the engine's database again, for the next old case.
bool EmptyDatabase(const BinderEngine& engine) {
    std::string error;
    CSandorianDB empty;
    if (!engine.open(empty, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    (void)empty.Close();
    return true;
}

}  // namespace

// Both scripted versions reach a new case's schema, with clean checks; the
// version is 17.6 and a second run changes nothing.
TEST_P(BinderEngineTest, UpgradeScriptMadeCasesReachTheNewCaseSchema) {
    for (const std::string version : {"16_0", "17_1"}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(EmptyDatabase(GetParam()));
        UpgradeEngine engine(GetParam(), IsPostgres());
        ASSERT_TRUE(engine.LoadScript(version));
        {
            CLocalBinderDB db(CBinderDBConstruct{});
            ASSERT_TRUE(engine.Open(db));
            std::string message;
            ASSERT_TRUE(engine.Upgrade(db, "", &message)) << message;
            uint32_t major = 0, minor = 0;
            ASSERT_TRUE(bnd::ReadCaseVersion(db, major, minor));
            EXPECT_EQ(major, 17u);
            EXPECT_EQ(minor, 6u);
            (void)db.Close();
        }
        if (!IsPostgres()) {
            EXPECT_EQ(engine.Query("PRAGMA integrity_check;"), "ok\n");
            EXPECT_EQ(engine.Query("PRAGMA foreign_key_check;"), "");
        }
        const auto upgraded = engine.Schema();
        ASSERT_TRUE(upgraded);
        const auto fresh = engine.NewCaseSchema();
        ASSERT_TRUE(fresh);
        const auto a = NormalizedSchema(*upgraded, IsPostgres());
        const auto b = NormalizedSchema(*fresh, IsPostgres());
        EXPECT_TRUE(a == b) << Difference(a, b);
        EXPECT_GT(a.size(), 300u);
    }
}

// The 16.0 case's rows take the upgrade's corrections.
TEST_P(BinderEngineTest, UpgradeFrom16CorrectsTheRows) {
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("16_0"));
    CLocalBinderDB db(CBinderDBConstruct{});
    ASSERT_TRUE(engine.Open(db));
    std::string message;
    ASSERT_TRUE(engine.Upgrade(db, "", &message)) << message;
    // Ranks follow the names (letter case aside), numbered from them.
    EXPECT_EQ(engine.Query("SELECT i.\"Name\", r.\"Rank\", i.\"Numbering\", i.\"SortOrder\", r.\"ParentIssueId\" IS NULL FROM "
                           "\"Issue\" i JOIN \"IssueRelationship\" r ON r.\"IssueId\" = i.\"IssueId\" ORDER BY "
                           "r.\"Rank\";"),
              IsPostgres() ? "Alpha|1|1.0|001000000|t\nbeta|2|2.0|002000000|t\ngamma|3|3.0|003000000|t\n"
                           : "Alpha|1|1.0|001000000|1\nbeta|2|2.0|002000000|1\ngamma|3|3.0|003000000|1\n");
    EXPECT_EQ(engine.Query("SELECT \"Title\", \"Date\" FROM \"KeyFact\" ORDER BY \"KeyFactId\";"),
              "Meeting|2009-03-04 12:00:00\nUndated|\n");
    EXPECT_EQ(engine.Query("SELECT \"GroupId\", \"WIDocId\" FROM \"WIGroupMembers\";"), "1|1\n");
    // The rows that refer to the rebuilt tables are all there.
    EXPECT_EQ(engine.Query("SELECT (SELECT COUNT(*) FROM \"IssueKeyFacts\") || ',' || (SELECT COUNT(*) FROM "
                           "\"KeyFactsCharacters\");"),
              "1,1\n");
    EXPECT_EQ(engine.Query("SELECT \"Active\" FROM \"Character\";"), "1\n");
    EXPECT_EQ(engine.Query("SELECT \"GUID\", \"IsHarlscope\" FROM \"Research\" ORDER BY \"GUID\";"),
              IsPostgres() ? "{R1}|f\n{R2}|t\n" : "{R1}|0\n{R2}|1\n");
}

// The backup is written before anything changes and passes the engine's
// own check; its case is still the old version. A backup that cannot be
// written asks, and a refusal leaves the case untouched.
TEST_P(BinderEngineTest, UpgradeBackupPassesTheEnginesCheck) {
    qvtest::TempDir dir("qvupgrade-");
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("16_0"));
    CLocalBinderDB db(CBinderDBConstruct{});
    ASSERT_TRUE(engine.Open(db));
    const std::string backup = dir.Path() + "/Smith_16_0.bak";
    std::shared_ptr<TestCallback> callback;
    std::string message;
    ASSERT_TRUE(engine.Upgrade(db, dir.Path() + "/missing/folder/x.bak", &message, &callback) == false);
    EXPECT_FALSE(callback->backupError.empty());
    EXPECT_EQ(engine.Query("SELECT \"Version\" FROM \"CaseInfo\";"), "16\n");

    ASSERT_TRUE(engine.Upgrade(db, backup, &message, &callback)) << message;
    EXPECT_EQ(callback->shownBackup, backup);
    EXPECT_EQ(callback->statuses.front(), "Creating Database Backup...");
    if (IsPostgres()) {
        if (qvtest::ToolOrSkip("pg_restore")) {
            const auto list = qvtest::RunToolText({"pg_restore", "--list", backup});
            ASSERT_TRUE(list);
            EXPECT_NE(list->find("TABLE public KeyFact"), std::string::npos) << *list;
        }
    } else {
        const auto check =
            qvtest::RunToolText({"sqlite3", backup, "PRAGMA integrity_check; SELECT \"Version\" FROM \"CaseInfo\";"});
        ASSERT_TRUE(check);
        EXPECT_EQ(*check, "ok\n16\n");
    }
}

// A server case's backup, named without a folder, lies in the client's
// case backup folder.
TEST_P(BinderEngineTest, UpgradeBackupOfABareNameGoesToTheCaseBackupFolder) {
    if (!IsPostgres())
        GTEST_SKIP() << "a local case's backup is named with its folder";
    qvtest::TempDir dir("qvupgrade-");
    const std::string before = SDDB_SQL_PROC::GetCaseBackupFolder();
    SDDB_SQL_PROC::SetCaseBackupFolder(dir.Path());
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("17_1"));
    CLocalBinderDB db(CBinderDBConstruct{});
    const std::string cs = GetParam().connectionString();
    ASSERT_TRUE(db.Connect(Entry(cs, "User Id"), "", Entry(cs, "Initial Catalog"),
                           Entry(cs, "Data Source") + "," + Entry(cs, "Port"), false, "/cases/Smith.qvp"));
    ASSERT_FALSE(db.IsAttached());
    std::shared_ptr<TestCallback> callback;
    std::string message;
    EXPECT_TRUE(engine.Upgrade(db, "Smith_17_1.bak", &message, &callback)) << message;
    SDDB_SQL_PROC::SetCaseBackupFolder(before);
    EXPECT_EQ(callback->shownBackup, dir.Path() + "/Smith_17_1.bak");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Smith_17_1.bak"));
    (void)db.Close();
}

// Each action that fails rolls its whole step back and says why; the case
// keeps its version, and the next run completes it.
TEST_P(BinderEngineTest, UpgradeFailingActionRollsItsStepBack) {
    struct Case {
        const char* action;
        bool endDateKept;  // the 1.0 step committed before the failure
    } cases[] = {
        {"1.0:EndDate", false},           {"1.0:WIVersionMinor", false},   {"1.0:Commit", false},
        {"2.0:Tables", true},             {"2.0:KeyFactDescription", true}, {"2.0:CharacterActive", true},
        {"2.0:CharacterComments", true}, {"2.0:Commit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(EmptyDatabase(GetParam()));
        UpgradeEngine engine(GetParam(), IsPostgres());
        ASSERT_TRUE(engine.LoadScript("16_0"));
        CLocalBinderDB db(CBinderDBConstruct{});
        ASSERT_TRUE(engine.Open(db));
        std::string message;
        {
            CFaultHookScope fault([&](const std::string& action) { return action != c.action; });
            EXPECT_FALSE(engine.Upgrade(db, "", &message));
        }
        EXPECT_EQ(message.rfind("A failure occurred while attempting to upgrade the case database.\nCause: ", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.action), std::string::npos) << message;
        EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "16|0\n");
        // Nothing of the failed step stayed.
        const std::string tables = engine.Query(IsPostgres() ? "\\dt" : ".tables");
        EXPECT_EQ(tables.find("Outline"), std::string::npos) << tables;
        const std::string keyFact = engine.Query(IsPostgres() ? "\\d \"KeyFact\"" : ".schema KeyFact");
        EXPECT_EQ(keyFact.find("EndDate") != std::string::npos, c.endDateKept) << keyFact;
        EXPECT_EQ(keyFact.find("1024"), std::string::npos) << keyFact;  // the description not yet widened

        ASSERT_TRUE(engine.Upgrade(db, "", &message)) << message;
        EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "17|6\n");
        (void)db.Close();
    }
}

// An upgrade killed at any point (a child process killed by a fault hook)
// leaves the old version, and the next run ends at 17.6 with a new case's
// schema.
TEST_P(BinderEngineTest, UpgradeKilledMidwayEndsAt176OnTheNextRun) {
    for (const char* at : {"1.0:WIVersionMinor", "2.0:KeyFactDescription", "2.0:RewriteIssues", "2.0:PageML",
                           "2.0:ForeignKeys",
                           "Finalize"}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(EmptyDatabase(GetParam()));
        UpgradeEngine engine(GetParam(), IsPostgres());
        ASSERT_TRUE(engine.LoadScript("16_0"));
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CLocalBinderDB db(CBinderDBConstruct{});
            if (!engine.Open(db))
                _exit(2);
            const std::string kill = at;
            CBinderDBUpgrader::SetFaultHook([&](const std::string& action) {
                if (action == kill)
                    raise(SIGKILL);
                return true;
            });
            (void)engine.Upgrade(db, "");
            _exit(3);  // not killed: the action was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "16|0\n");
        {
            // The next open's version check upgrades.
            CLocalBinderDB db(CBinderDBConstruct{});
            ASSERT_TRUE(engine.Open(db));
            auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
            rules->SetOption(IVersionUpgrade::kOptionBackup, false);
            std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback = std::make_shared<TestCallback>(rules);
            EXPECT_TRUE(db.CheckVersionAndUpgrade(callback)) << callback->GetMessageText();
            EXPECT_EQ(db.GetMajorVersion(), 17);
            (void)db.Close();
        }
        EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "17|6\n");
        if (!IsPostgres()) {
            EXPECT_EQ(engine.Query("PRAGMA integrity_check;"), "ok\n");
        }
        const auto upgraded = engine.Schema();
        const auto fresh = engine.NewCaseSchema();
        ASSERT_TRUE(upgraded && fresh);
        const auto a = NormalizedSchema(*upgraded, IsPostgres());
        const auto b = NormalizedSchema(*fresh, IsPostgres());
        EXPECT_TRUE(a == b) << Difference(a, b);
    }
}

// Opening an older case file upgrades it through the callback set on the
// case; without one it is refused with its upgrade issue, untouched.
TEST_P(BinderEngineTest, UpgradeOnOpeningACaseFile) {
    if (IsPostgres())
        GTEST_SKIP() << "a case file is a SQLite case";
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("17_1"));
    const std::string path = Entry(GetParam().connectionString(), "Data Source");
    {
        CLocalBinderDB db(CBinderDBConstruct{});
        EXPECT_TRUE(db.OpenFile(path));
        EXPECT_TRUE(db.HasUpgradeIssue());
        (void)db.Close();
    }
    EXPECT_EQ(engine.Query("SELECT \"MinorVersion\" FROM \"CaseInfo\";"), "1\n");
    CLocalBinderDB db(CBinderDBConstruct{});
    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    rules->SetOption(IVersionUpgrade::kOptionBackup, false);
    db.SetUpgradeCallback(std::make_shared<TestCallback>(rules));
    EXPECT_TRUE(db.OpenFile(path));
    EXPECT_FALSE(db.HasUpgradeIssue());
    EXPECT_EQ(db.GetMajorVersion(), 17);
    (void)db.Close();
    EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "17|6\n");
    // The case opened as a local case is current now; a second 17.1 case
    // is upgraded by OpenCase through its callback.
    {
        CLocalBinderDB local(CBinderDBConstruct{});
        const std::string project = path.substr(0, path.rfind('.')) + ".qvp";
        EXPECT_TRUE(local.OpenCase("", "", "", kLocalCaseServer, true, project));
        EXPECT_EQ(local.GetMinorVersion(), 6);
        (void)local.Close();
        ASSERT_TRUE(Client("UPDATE \"CaseInfo\" SET \"MinorVersion\" = 1;"));
        EXPECT_FALSE(local.OpenCase("", "", "", kLocalCaseServer, true, project));
        EXPECT_TRUE(local.HasUpgradeIssue());
        local.SetUpgradeCallback(std::make_shared<TestCallback>(rules));
        EXPECT_TRUE(local.OpenCase("", "", "", kLocalCaseServer, true, project));
        EXPECT_FALSE(local.HasUpgradeIssue());
        EXPECT_EQ(local.GetMinorVersion(), 6);
        (void)local.Close();
    }
    // The open's own step: every issue has its relationship row.
    EXPECT_EQ(engine.Query("SELECT COUNT(*) FROM \"Issue\" i WHERE NOT EXISTS (SELECT 1 FROM \"IssueRelationship\" r "
                           "WHERE r.\"IssueId\" = i.\"IssueId\");"),
              "0\n");
}

// Inside a caller's transaction SQLite keeps its keys enforced: the tables
// are not rebuilt (the drop would delete the rows that refer to them), and
// nothing of the upgrade lands.
TEST_P(BinderEngineTest, UpgradeInsideATransactionLosesNoRows) {
    if (!IsPostgres()) {
        UpgradeEngine engine(GetParam(), IsPostgres());
        ASSERT_TRUE(engine.LoadScript("16_0"));
        CLocalBinderDB db(CBinderDBConstruct{});
        ASSERT_TRUE(engine.Open(db));
        {
            CTransaction outer(&db);
            std::string message;
            EXPECT_FALSE(engine.Upgrade(db, "", &message));
            EXPECT_NE(message.find("cannot be rebuilt while its keys are enforced"), std::string::npos) << message;
            EXPECT_FALSE(outer.Commit());
        }
        (void)db.Close();
        EXPECT_EQ(engine.Query("SELECT (SELECT COUNT(*) FROM \"IssueKeyFacts\") || ',' || (SELECT COUNT(*) FROM "
                               "\"KeyFactsCharacters\") || ',' || (SELECT \"Version\" FROM \"CaseInfo\");"),
                  "1,1,16\n");
    }
}

// Two CaseInfo rows: the steps run, the version moves on neither row.
TEST_P(BinderEngineTest, UpgradeWithTwoCaseInfoRowsFailsToFinalize) {
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("17_1"));
    ASSERT_TRUE(Client("INSERT INTO \"CaseInfo\" (\"Version\", \"Flags\", \"GUID\", \"AutoTagColor\", "
                       "\"MinorVersion\") VALUES (17, 0, '{X}', 0, 1);"));
    CLocalBinderDB db(CBinderDBConstruct{});
    ASSERT_TRUE(engine.Open(db));
    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    TestCallback callback(rules);
    rules->SetOption(IVersionUpgrade::kOptionBackup, false);
    EXPECT_FALSE(callback.ProcessUpgrade(&db, 17, 1, 17, 6, ""));
    EXPECT_EQ(callback.GetMessageText(), "A failure occurred while attempting to finalize the case database upgrade.");
    EXPECT_EQ(engine.Query("SELECT DISTINCT \"MinorVersion\" FROM \"CaseInfo\";"), "1\n");
}

}  // namespace bindertest

namespace bindertest {
namespace {

namespace reg = platform::registry;

// The open requirements of the engine's database as the case-open wizard
// makes them: a local case by its file, a server case by its catalog.
std::shared_ptr<CBinderDBRequirements> ExplicitOpen(const std::string& connection, bool postgres,
                                                    const std::string& project,
                                                    std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback) {
    auto open = std::make_unique<COpenExplicitLocalBinderDbRequirements>();
    open->m_strProjectPath = project;
    open->m_strCaseName = "Smith";
    open->m_pUpgradeCallback = std::move(callback);
    if (postgres) {
        open->m_dataSource.m_strDatabaseName = Entry(connection, "Initial Catalog");
        open->m_dataSource.m_strServer = Entry(connection, "Data Source") + "," + Entry(connection, "Port");
        open->m_dataSource.m_bAttach = false;
    } else {
        open->m_dataSource.m_strServer = kLocalCaseServer;
        open->m_dataSource.m_bAttach = true;
    }
    return std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateLocalDbRequirements>(), std::move(open));
}

// The server's login in the login store, as its administrator stores it.
void StoreLogin(const std::string& server, const std::string& user, const std::string& password) {
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                             reg::KEY_ALL_ACCESS, &key),
              reg::ERROR_SUCCESS);
    reg::UniqueKey closer(key);
    qv_password_management_writer::CPasswordManagementWriter writer(0);
    std::string storedUser, storedPassword;
    ASSERT_TRUE(writer.Encrypt(user, storedUser));
    ASSERT_TRUE(writer.Encrypt(password, storedPassword));
    ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", server), storedUser),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", server),
                             storedPassword),
              reg::ERROR_SUCCESS);
}

}  // namespace

// A 16.0 case opened from requirements through the instance manager: without
// an upgrade callback it is refused as an upgrade issue and left as it was;
// with the primary client's callback it is upgraded on opening and is
// instance 0 at 17.6.
TEST_P(BinderEngineTest, UpgradeThroughTheInstanceManager) {
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("16_0"));
    const std::string connection = GetParam().connectionString();
    qvtest::TempDir home("qvinstupgrade-");
    reg::CloseStores();
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", home.Path().c_str());
    std::string project = home.Path() + "/Smith.qvp";
    if (IsPostgres()) {
        // Trusted locally: the stored login's password is not asked for.
        StoreLogin(Entry(connection, "Data Source") + "," + Entry(connection, "Port"), "postgres", "unused");
    } else {
        const std::string file = Entry(connection, "Data Source");
        project = file.substr(0, file.rfind('.')) + ".qvp";
    }

    CBinderDBInstExManager manager;
    EXPECT_EQ(manager.Open({project, true}, ExplicitOpen(connection, IsPostgres(), project, nullptr)),
              CBinderDBInstExManager::kUpgradeIssue);
    EXPECT_EQ(manager.GetBinderDB(0), nullptr);
    EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "16|0\n");
    // A callback whose rules refuse: its message is the instantiator's error.
    {
        auto refusing = std::make_shared<IDatabaseUpgradeCallBackDefault>(
            std::make_shared<CDBUpgradeRules>(IVersionUpgrade::kOptionBackup));
        CBinderDBInstEx instance;
        instance.SetCreateParams({project, true});
        EXPECT_EQ(instance.InstantiateAndOpen(ExplicitOpen(connection, IsPostgres(), project, refusing)), nullptr);
        EXPECT_FALSE(refusing->GetMessageText().empty());
        EXPECT_EQ(instance.GetLastErrorText(), refusing->GetMessageText());
    }

    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    rules->SetOption(IVersionUpgrade::kOptionBackup, false);
    auto callback = std::make_shared<TestCallback>(rules);
    ASSERT_EQ(manager.Open({project, true}, ExplicitOpen(connection, IsPostgres(), project, callback)),
              CBinderDBInstExManager::kOpened)
        << callback->GetMessageText();
    CBinderDB* db = manager.GetBinderDB(0);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetMajorVersion(), 17);
    EXPECT_EQ(db->GetMinorVersion(), 6);
    EXPECT_FALSE(db->HasUpgradeIssue());
    manager.CloseAll();
    EXPECT_EQ(engine.Query("SELECT \"Version\", \"MinorVersion\" FROM \"CaseInfo\";"), "17|6\n");
    reg::CloseStores();
}

// The publisher's upgrade of a copy (its context in mode 1): an attached
// case's upgrade works on the copy's project (its content root gains the
// outlines folder); a case opened without attaching is itself the copy.
TEST_P(BinderEngineTest, UpgradeOfACopyWorksOnTheCopysProject) {
    if (IsPostgres())
        GTEST_SKIP() << "an attached case is a case file";
    UpgradeEngine engine(GetParam(), IsPostgres());
    ASSERT_TRUE(engine.LoadScript("17_1"));
    const std::string file = Entry(GetParam().connectionString(), "Data Source");
    const std::string project = file.substr(0, file.rfind('.')) + ".qvp";
    qvtest::TempDir copies("qvcopy-");
    const std::string copy = copies.Path() + "/Smith copy.qvp";

    auto context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
    context->m_nMode = IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy;
    context->m_strProjectPath = copy;
    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPublisherClients>(context);
    {
        CLocalBinderDB db(CBinderDBConstruct{project});
        db.SetUpgradeCallback(std::make_shared<TestCallback>(rules));
        ASSERT_TRUE(db.OpenCase("", "", "", kLocalCaseServer, true, project));
        EXPECT_EQ(db.GetMinorVersion(), 6);
        EXPECT_EQ(db.GetProjectPath(), copy);
        EXPECT_EQ(db.GetProjectFolder(), copies.Path() + "/Smith copy.dir");
        (void)db.Close();
    }
    EXPECT_TRUE(std::filesystem::is_directory(copies.Path() + "/Smith copy.dir/Outlines"));
    EXPECT_FALSE(std::filesystem::exists(project.substr(0, project.rfind('.')) + ".dir/Outlines"));

    ASSERT_TRUE(Client("UPDATE \"CaseInfo\" SET \"MinorVersion\" = 1;"));
    context->m_bInCasesFolder = true;
    CLocalBinderDB db(CBinderDBConstruct{project});
    db.SetUpgradeCallback(std::make_shared<TestCallback>(rules));
    ASSERT_TRUE(db.OpenCase("", "", "", kLocalCaseServer, false, project));
    EXPECT_EQ(db.GetMinorVersion(), 6);
    EXPECT_EQ(context->m_strProjectPath, project);
    EXPECT_FALSE(context->m_bInCasesFolder);
    EXPECT_EQ(db.GetProjectPath(), project);
    (void)db.Close();
}

// The open's issue-relationship check: a case opened read-only (its writes
// held, as a Jet case's are) is not written; a case with every row present
// is only read, so another writer's lock on the table does not fail it; a
// missing row is added.
TEST_P(BinderEngineTest, OpenAddsIssueRelationshipRowsOnlyWhenMissing) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    ASSERT_TRUE(Client("INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") VALUES (1, 'Damages', '1', 'a');"));
    CBinderDB db(CBinderDBConstruct{});
    ASSERT_TRUE(db.ConnectString(GetParam().connectionString(), &error)) << error;
    const std::string count = "SELECT COUNT(*) FROM \"IssueRelationship\";";
    {
        ASSERT_TRUE(db.HoldWrites());
        qvtest::LogWatch log;
        EXPECT_TRUE(db.CheckVersionAndUpgrade());
        db.ReleaseWrites();
        EXPECT_EQ(log.Text().find("Failed to pre-populate IssueRelationship table"), std::string::npos) << log.Text();
        EXPECT_EQ(Client(count), "0\n");
    }
    EXPECT_TRUE(db.CheckVersionAndUpgrade());
    EXPECT_EQ(Client(count), "1\n");

    // Another session holds the table for writing; the check must not wait
    // for it, nor fail.
    if (IsPostgres()) {
        ASSERT_TRUE(db.RunStatement("SET lock_timeout = '2s'"));
    }
    ASSERT_TRUE(m_db.BeginTransaction(ado::Connection::Begin::Immediate));
    if (IsPostgres()) {
        ASSERT_TRUE(m_db.RunStatement("LOCK TABLE \"IssueRelationship\" IN EXCLUSIVE MODE"));
    }
    qvtest::LogWatch log;
    EXPECT_TRUE(db.CheckVersionAndUpgrade());
    m_db.RollbackTransaction();
    EXPECT_EQ(log.Text().find("Failed to pre-populate IssueRelationship table"), std::string::npos) << log.Text();
    (void)db.Close();
}

}  // namespace bindertest
