// The connection, its parameters, stored logins and create-from-backup against
// the PostgreSQL test server (the CTest
// fixture ado_pg of platform/ado starts it).
#include "util/db/sandoriandb.h"
#include "storedlogin_testing.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace reg = platform::registry;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Server() { return Env("QV_TEST_PGHOST") + "," + Env("QV_TEST_PGPORT"); }

std::string Encipher(const std::string& text) { return EncipherStoredLogin(text, 0); }

class ServerDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        reg::CloseStores();
        m_regEnv = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_master.SetMasterLogin(Server(), "postgres", "");
        ASSERT_TRUE(m_db.Connect(&m_master));
        ASSERT_TRUE(m_db.RunStatement("DROP DATABASE IF EXISTS sdb_source"));
        ASSERT_TRUE(m_db.RunStatement("DROP DATABASE IF EXISTS sdb_copy"));
        ASSERT_TRUE(m_db.RunStatement("CREATE DATABASE sdb_source"));
        m_source.Assign(m_master);
        m_source.SetParam("Initial Catalog", "sdb_source");
        ASSERT_TRUE(m_db.Connect(&m_source));
        ASSERT_TRUE(m_db.RunStatement("CREATE TABLE \"Cases\" (id serial PRIMARY KEY, name varchar(40));"
                                      "INSERT INTO \"Cases\" (name) VALUES ('one'), ('two');"));
    }
    void TearDown() override {
        (void)m_db.Close();  // the test's own checks have spoken by now
        reg::CloseStores();
    }

    void StoreLogin(const std::string& server, const std::string& user, const std::string& password) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", server),
                                 Encipher(user)),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", server),
                                 Encipher(password)),
                  reg::ERROR_SUCCESS);
    }

    qvtest::TempDir m_dir{"sdbserver-"};
    std::unique_ptr<qvtest::ScopedEnv> m_regEnv;
    ISQLServerDBConnParams m_master;
    ISQLServerDBConnParams m_source;
    CSandorianDB m_db;
};

class SchemaDB : public CSandorianDB {
public:
    std::string GetTableName(int) override { return "Cases"; }
    std::string GetFieldName(int, int field) override { return field == 0 ? "flag" : "count"; }
    int GetFieldType(int, int field) override { return field == 0 ? 3 : 6; }
    int GetFieldSize(int, int field) override { return field == 0 ? 2 : 3; }
};

}  // namespace

TEST_F(ServerDbTest, SchemaOperationsOnTheServer) {
    SchemaDB db;
    ASSERT_TRUE(db.Connect(&m_source));
    EXPECT_TRUE(db.EnsureColumnExists(0, 0));  // boolean NOT NULL DEFAULT FALSE
    EXPECT_TRUE(db.EnsureColumnExists(0, 1));  // integer DEFAULT 3
    EXPECT_TRUE(db.EnsureColumnExists(0, 1));
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT count(*) FROM \"Cases\" WHERE NOT flag AND count = 3", v));
    EXPECT_EQ(v.GetI4(), 2);
    {
        CAutoNumberSwitch sw(true, &db, 0);
        EXPECT_TRUE(sw.IsSwitchedOn());
        EXPECT_TRUE(db.ExecuteSQL("INSERT INTO \"Cases\" (id, name) VALUES (10, 'ten')"));
    }
    EXPECT_TRUE(db.ExecuteSQL("INSERT INTO \"Cases\" (name) VALUES ('next')"));
    EXPECT_TRUE(db.ExecuteScalar("SELECT id FROM \"Cases\" WHERE name = 'next'", v));
    EXPECT_EQ(v.GetI4(), 11);
    std::string data, log = "keep";
    EXPECT_TRUE(db.GetLogicalMdfAndLogFileNames(data, log));
    EXPECT_EQ(data, "sdb_source");
    EXPECT_EQ(log, "keep");
}

TEST_F(ServerDbTest, CreateFromBackupWithTheStoredLogin) {
    if (!qvtest::ToolAvailable("pg_dump") || !qvtest::ToolAvailable("pg_restore"))
        GTEST_SKIP() << "pg_dump/pg_restore missing";
    const std::string backup = m_dir.Path() + "/template.dump";
    std::string error;
    ASSERT_TRUE(m_db.Backup("sdb_source", backup, &error, true)) << error;
    StoreLogin(Server(), "qvtest", "qv'test\"pw");
    EXPECT_EQ(CSqlServerPasswordReader().GetUserName(Server()), "qvtest");
    ASSERT_TRUE(m_db.CreateFromBackup(Server().c_str(), "sdb_copy", backup, "Data", "Log", "/srv/sdb_copy.mdf", error))
        << error;
    ISQLServerDBConnParams copy;
    copy.Assign(m_master);
    copy.SetParam("Initial Catalog", "sdb_copy");
    CSandorianDB db;
    ASSERT_TRUE(db.Connect(&copy));
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT count(*) FROM \"Cases\"", v));
    EXPECT_EQ(v.GetI4(), 2);
    EXPECT_TRUE(db.Close());
    // An existing database is never replaced.
    EXPECT_FALSE(m_db.CreateFromBackup(Server().c_str(), "sdb_copy", backup, "Data", "Log", "/srv/x.mdf", error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_TRUE(m_db.Connect(&m_master));
    EXPECT_TRUE(m_db.RunStatement("DROP DATABASE sdb_copy"));
}

TEST_F(ServerDbTest, UnreachableMasterThrows) {
    CSandorianDBCreator creator;
    std::string error;
    try {
        creator.RestoreDatabase(m_dir.Path() + "/nosocket,1", "u", "p", "x", "b", "d", "l", "f.mdf", error);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 3);
        EXPECT_EQ(e->GetError(), "The master database is not available on the specified server.");
        EXPECT_FALSE(e->GetDetails().empty());
    }
}

TEST_F(ServerDbTest, WrongPasswordIsReported) {
    ISQLServerDBConnParams p;
    p.SetMasterLogin(Server(), "qvtest", "wrong");
    CSandorianDB db;
    std::string error;
    EXPECT_FALSE(db.Connect(&p, &error));
    EXPECT_NE(error.find("authentication failed"), std::string::npos) << error;
    p.SetParam("Password", "qv'test\"pw");
    EXPECT_TRUE(db.Connect(&p, &error)) << error;
}
