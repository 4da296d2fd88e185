// Server administration against the tests' PostgreSQL server: the master
// database with the stored login, existence tests with names that are SQL
// text, unique and shortened catalogs, a new server database with the case
// tables (read back with psql), ending another client's session, and
// dropping a database.
#include "binderdb/masterdb.h"

#include "binderdb/binderdb.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/tests/projectfilefixture.h"
#include "binderdb/schemaddl.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandb.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"
#include "binderdb/sqlsvrpasswordmgmt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace serveradmin_pg {

namespace reg = platform::registry;

const char* const kUser = "qvtest";
const char* const kPassword = "qv'test\"pw";

std::string AdminServer() {
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    return std::string(host ? host : "") + "," + (port ? port : "5432");
}

std::optional<std::string> AdminPsql(const std::string& database, const std::string& sql) {
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    const std::string input = sql + "\n";
    return qvtest::RunToolText({"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", host ? host : "", "-p",
                                port ? port : "5432", "-U", "postgres", "-d", database},
                               qvtest::Bytes(input.begin(), input.end()), qvtest::ToolStderr::Inherit);
}

bool AdminDatabaseListed(const std::string& name) {
    const auto out = AdminPsql("postgres", "SELECT count(*) FROM pg_database WHERE datname = '" + QuoteSqlLiteral(name) + "';");
    return out && *out == "1\n";
}

class ServerAdminTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QV_TEST_PGHOST"))
            GTEST_SKIP() << "no test server";
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    }
    void TearDown() override { reg::CloseStores(); }

    // The server's login as the login store keeps it.
    void StoreLogin(const std::string& user, const std::string& password) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        qv_password_management_writer::CPasswordManagementWriter writer(0);
        std::string storedUser, storedPassword;
        ASSERT_TRUE(writer.Encrypt(user, storedUser));
        ASSERT_TRUE(writer.Encrypt(password, storedPassword));
        const std::string server = AdminServer();
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", server),
                                 storedUser),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", server),
                                 storedPassword),
                  reg::ERROR_SUCCESS);
    }

    qvtest::TempDir m_dir{"qvserveradmin-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};


TEST_F(ServerAdminTest, MasterDatabaseUsesTheStoredLogin) {
    CMasterDB master;
    std::string error;
    StoreLogin(kUser, "wrong");
    EXPECT_FALSE(master.Initialize(AdminServer(), error));
    EXPECT_EQ(error.rfind("Failed to access server: ", 0), 0u) << error;
    ASSERT_NE(master.GetDB(), nullptr) << "the unconnected database stays held";

    StoreLogin(kUser, kPassword);
    error.clear();
    ASSERT_TRUE(master.Initialize(AdminServer(), error)) << error;
    CSQLServerUtils utils;
    EXPECT_TRUE(utils.CheckDBExists(master.GetDB(), "postgres", error));
    for (const char* name : {"qv_no_such_case", "postgres' OR '1'='1", "x]'; DROP DATABASE postgres; --"}) {
        error.clear();
        EXPECT_FALSE(utils.CheckDBExists(master.GetDB(), name, error)) << name;
        EXPECT_TRUE(error.empty()) << error;
    }
    EXPECT_TRUE(AdminDatabaseListed("postgres"));
    master.ReleaseDB();
    EXPECT_EQ(master.GetDB(), nullptr);
}

TEST_F(ServerAdminTest, ServerDatabasesGetUniqueShortNamesAndAreDropped) {
    const std::string base = "qv_Smith's ]case";
    for (const std::string& name : {base, base + "1", base + "2"})
        CSandorianDBCreator::DetachSqlDb(AdminServer(), name, kUser, kPassword, "", true, true);
    CSandorianDBCreator creator;
    std::string first = base, second = base;
    creator.CreateSqlDb(AdminServer(), first, kUser, kPassword, "", false, bndSchema::CaseTablesSchema(), "");
    creator.CreateSqlDb(AdminServer(), second, kUser, kPassword, "", false, bndSchema::CaseTablesSchema(), "");
    EXPECT_EQ(first, base);
    EXPECT_EQ(second, base + "1");
    EXPECT_TRUE(CSandorianDBCreator::DatabaseExistsOnServer(AdminServer(), second, kUser, kPassword));
    const auto tables = AdminPsql(second, "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public';");
    ASSERT_TRUE(tables);
    EXPECT_EQ(*tables, "37\n");

    // A name past PostgreSQL's 63 bytes is made under its shortened form,
    // and the same long name finds it again.
    const std::string longName = "qv_" + std::string(80, 'L');
    const std::string shortName = CSandorianDBCreator::EnsuredSQLCatalog(longName);
    CSandorianDBCreator::DetachSqlDb(AdminServer(), shortName, kUser, kPassword, "", true, true);
    std::string made = longName;
    creator.CreateSqlDb(AdminServer(), made, kUser, kPassword, "", false, DB_SCHEMA{}, "");
    EXPECT_EQ(made, shortName);
    EXPECT_TRUE(AdminDatabaseListed(shortName));

    // Another client's session does not stop the drop: it is ended first.
    CSandorianDB other;
    ISQLServerDBConnParams params;
    params.SetParam("Data Source", AdminServer());
    params.SetParam("Initial Catalog", first);
    params.SetParam("User Id", kUser);
    params.SetParam("Password", kPassword);
    ASSERT_TRUE(other.Connect(&params));
    for (const std::string& name : {first, second, shortName}) {
        EXPECT_TRUE(CSandorianDBCreator::DetachSqlDb(AdminServer(), name, kUser, kPassword, "", true, true)) << name;
        EXPECT_FALSE(AdminDatabaseListed(name)) << name;
    }
    ado::Variant value;
    EXPECT_FALSE(other.ExecuteScalar("SELECT 1", value)) << "the session was ended";
    EXPECT_TRUE(CSandorianDBCreator::DetachSqlDb(AdminServer(), first, kUser, kPassword, "", true, true))
        << "a missing database is no failure";
    EXPECT_FALSE(CSandorianDBCreator::DetachSqlDb(AdminServer(), first, kUser, "wrong", "", true, true));
}

// A name that is SQL text stays one name when made and dropped.
TEST_F(ServerAdminTest, NamesThatAreSqlTextStayNames) {
    const std::string name = "qv_\"x\"; DROP DATABASE postgres; --";
    CSandorianDBCreator::DetachSqlDb(AdminServer(), name, kUser, kPassword, "", true, true);
    CSandorianDBCreator creator;
    std::string catalog = name;
    creator.CreateSqlDb(AdminServer(), catalog, kUser, kPassword, "", false, DB_SCHEMA{}, "");
    EXPECT_EQ(catalog, name);
    EXPECT_TRUE(AdminDatabaseListed(name));
    EXPECT_TRUE(AdminDatabaseListed("postgres"));
    EXPECT_TRUE(CSandorianDBCreator::DetachSqlDb(AdminServer(), name, kUser, kPassword, "", true, true));
    EXPECT_FALSE(AdminDatabaseListed(name));
    EXPECT_TRUE(AdminDatabaseListed("postgres"));
}

TEST_F(ServerAdminTest, UnreachableServersThrowTheirTexts) {
    try {
        CSandorianDBCreator::DatabaseExistsOnServer(AdminServer(), "postgres", kUser, "wrong");
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "The master database is not available on the specified server.");
    }
    try {
        CSandorianDBCreator creator;
        std::string catalog = "qv_never";
        creator.CreateSqlDb(AdminServer(), catalog, kUser, "wrong", "", false, DB_SCHEMA{}, "");
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "Failed to connect to database.");
    }
    EXPECT_FALSE(AdminDatabaseListed("qv_never"));
}

// A case made on the server opens through the case database object with
// its events; its backup name is the catalog's, without a folder.
TEST_F(ServerAdminTest, AServerCaseOpensByItsCatalog) {
    const std::string name = "qv_open_by_catalog";
    CSandorianDBCreator::DetachSqlDb(AdminServer(), name, kUser, kPassword, "", true, true);
    CSandorianDBCreator creator;
    std::string catalog = name;
    creator.CreateSqlDb(AdminServer(), catalog, kUser, kPassword, "", false, DB_SCHEMA{}, "");
    {
        CSandorianDB db;
        ISQLServerDBConnParams params;
        params.SetParam("Data Source", AdminServer());
        params.SetParam("Initial Catalog", catalog);
        params.SetParam("User Id", kUser);
        params.SetParam("Password", kPassword);
        ASSERT_TRUE(db.Connect(&params));
        std::string error;
        ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
        ASSERT_TRUE(db.Close());
    }
    CBinderDBConstruct construct;
    construct.projectPath = m_dir.Path() + "/Server Case.qvp";
    CBinderDB db(construct);
    ASSERT_TRUE(db.Open(kUser, kPassword, catalog, AdminServer(), false, construct.projectPath, "Server Case", true));
    EXPECT_FALSE(db.IsAttached());
    EXPECT_EQ(db.GetMajorVersion(), 17);
    EXPECT_EQ(db.GetCaseFileName(), "Server Case");
    const std::string backup = db.GetDatabaseBackupPath(17, 5, true);
    EXPECT_EQ(backup.rfind(catalog + "_17_5_", 0), 0u) << backup;
    EXPECT_EQ(backup.find('/'), std::string::npos);
    ASSERT_TRUE(db.Close());
    EXPECT_FALSE(db.Open(kUser, kPassword, catalog, AdminServer(), true, construct.projectPath, "x", true))
        << "a server case is never attached";
    EXPECT_TRUE(CSandorianDBCreator::DetachSqlDb(AdminServer(), catalog, kUser, kPassword, "", true, true));
}

// The case creator's server road: a new case made from the build's server
// template under the server's stored login, opened through its project
// file's data source, its tables and CaseInfo row read back with psql. The
// project folder's path is longer than a server's database names, so the
// catalog is the path's shortened form.
class ServerCaseCreationTest : public ServerAdminTest {
protected:
    void SetUp() override {
        ServerAdminTest::SetUp();
        if (IsSkipped())
            return;
        StoreLogin(kUser, kPassword);
        CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<qvtest::FakeProjectFile>(); });
        const std::string folder = m_dir.Path() + "/" + std::string(48, 'f');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        m_project = folder + "/Smith v Jones.xyz";
        m_catalog = CSandorianDBCreator::EnsuredSQLCatalog(LocalCaseFileOf(m_project));
        CSandorianDBCreator::DetachSqlDb(AdminServer(), m_catalog, kUser, kPassword, "", true, true);
    }
    void TearDown() override {
        if (!m_catalog.empty())
            CSandorianDBCreator::DetachSqlDb(AdminServer(), m_catalog, kUser, kPassword, "", true, true);
        CBinderCaseCreator::SetProjectFileFactory({});
        ServerAdminTest::TearDown();
    }
    bool Create(const std::string& templatePath, std::string& error) {
        const std::string server = AdminServer();
        return CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, templatePath, "Data", "Log",
                                                                    server.c_str(), error);
    }

    std::string m_project;
    std::string m_catalog;
};

TEST_F(ServerCaseCreationTest, MakesAServerCaseFromTheServerTemplateThatOpens) {
    std::string error;
    ASSERT_TRUE(Create(QV_CASE_SERVER_TEMPLATE, error)) << error;
    EXPECT_LE(m_catalog.size(), 63u);
    ASSERT_TRUE(AdminDatabaseListed(m_catalog)) << m_catalog;
    EXPECT_EQ(AdminPsql(m_catalog, "SELECT \"Version\", \"MinorVersion\", \"Flags\" FROM \"CaseInfo\";"),
              std::optional<std::string>("17|6|0\n"));
    // Every table of the local template, and no other.
    const auto local = qvtest::RunToolText(
        {"sqlite3", "-batch", QV_CASE_TEMPLATE,
         "SELECT lower(name) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY 1;"});
    ASSERT_TRUE(local);
    EXPECT_EQ(AdminPsql(m_catalog, "SELECT lower(table_name) FROM information_schema.tables WHERE table_schema = "
                                   "'public' AND table_type = 'BASE TABLE' ORDER BY lower(table_name) COLLATE \"C\";"),
              local);

    std::unique_ptr<CQVProjectFile> file = CBinderCaseCreator::MakeProjectFile();
    ASSERT_TRUE(file->Load(m_project));
    ASSERT_TRUE(file->GetDataSource());
    EXPECT_FALSE(file->GetDataSource()->m_bAttach);
    EXPECT_EQ(file->GetDataSource()->m_strServer, AdminServer());
    EXPECT_EQ(file->GetDataSource()->m_strDatabaseName, m_catalog);
    CLocalBinderDB db({m_project, true});
    ASSERT_TRUE(CBinderCaseCreator::OpenThroughDataSource(db, *file->GetDataSource(), m_project));
    // The version check of every open reads the seeded CaseInfo row.
    EXPECT_TRUE(db.CheckVersionAndUpgrade());
    EXPECT_EQ(db.GetMajorVersion(), 17);
    EXPECT_EQ(db.GetMinorVersion(), 6);
    EXPECT_TRUE(db.Close());
}

// A template the server road cannot read is refused with the reason, and
// a script that fails midway leaves neither a database nor a project file.
TEST_F(ServerCaseCreationTest, AnUnusableTemplateLeavesNothingBehind) {
    const std::string failing = m_dir.Path() + "/failing.sql";
    qvtest::WriteText(failing, "BEGIN;\nCREATE TABLE \"CaseInfo\" (\"Version\" integer);\nSELECT no_such_function();\n"
                               "COMMIT;\n");
    struct Row {
        const char* name;
        std::string templatePath;
        const char* reason;
    } rows[] = {
        {"the local template", QV_CASE_TEMPLATE, "is a SQLite case file"},
        {"a missing file", m_dir.Path() + "/none.sql", "cannot be read"},
        {"a script that fails", failing, "psql failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        EXPECT_FALSE(Create(row.templatePath, error));
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
        EXPECT_FALSE(AdminDatabaseListed(m_catalog));
        EXPECT_FALSE(qvtest::Exists(m_project));
    }
}

}  // namespace serveradmin_pg
