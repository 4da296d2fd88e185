// CSandorianDB, its creator and the updateable recordset on SQLite files.
#include "util/db/sandoriandb.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/updateablerecordset.h"

#include "base/sdlogger.h"
#include "platform/ado/ado_testing.h"
#include "util/db/tests/failnextalloc.h"
#include "testsupport/tool.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <sstream>

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.Path() + "/db.sqlite";
        ASSERT_TRUE(ado::CreateSqliteDatabaseFile(m_path));
        m_params.SetParam("Data Source", m_path);
        ASSERT_TRUE(m_db.Connect(&m_params));
        ASSERT_TRUE(m_db.RunStatement("CREATE TABLE T (id INTEGER PRIMARY KEY, name VARCHAR(20), n INTEGER);"
                                      "INSERT INTO T VALUES (1, 'a', 10); INSERT INTO T VALUES (2, 'b', 20);"));
    }

    qvtest::TempDir m_dir{"sdbtest-"};
    std::string m_path;
    IJetDBConnParams m_params;
    CSandorianDB m_db;
};

// A schema of one table, as the subclasses give it.
class SchemaDB : public CSandorianDB {
public:
    std::string GetTableName(int table) override { return table == 0 ? "T" : ""; }
    std::string GetFieldName(int, int field) override { return "c" + std::to_string(field); }
    int GetFieldType(int, int field) override { return types[field]; }
    int GetFieldSize(int, int field) override { return sizes[field]; }
    int types[4] = {7, 6, 3, 99};
    int sizes[4] = {0, 5, 1, 0};
};

class RemoteDB : public CSandorianDB {
public:
    bool IsRemoteAccess() override { return true; }
};

}  // namespace

TEST(SandorianDB, QuotingAndTypes) {
    EXPECT_EQ(QuoteSqlLiteral("O'Neil's"), "O''Neil''s");
    EXPECT_EQ(QuoteSqlIdentifier("a]b]"), "a]]b]]");
    CSandorianDB db;
    EXPECT_EQ(db.GetADOType(0), 0);
    EXPECT_EQ(db.GetADOType(1), 200);
    EXPECT_EQ(db.GetADOType(2), 3);
    EXPECT_EQ(db.GetADOType(3), 11);
    EXPECT_EQ(db.GetADOType(10), 72);
    EXPECT_EQ(db.GetProvider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(db.GetUserId(), "");
    EXPECT_EQ(db.GetTableName(0), "");
    EXPECT_EQ(db.GetFieldSize(0, 0), 0);
    EXPECT_TRUE(db.GetConnection());
}

TEST(SandorianDB, MaskingCredentials) {
    EXPECT_EQ(MaskConnectionString("Provider=X;User Id=sa;Password=pw;Data Source=h"),
              "Provider=X;User Id=********;Password=********;Data Source=h");
    EXPECT_EQ(MaskConnectionString("Data Source=h;Password=pw"), "Data Source=h;Password=********");
    EXPECT_EQ(MaskConnectionString("Provider=X;Data Source=h"), "Provider=X;Data Source=h");
    // Every occurrence, any case, the synonyms, quoted values whole.
    EXPECT_EQ(MaskConnectionString("password=a;PASSWORD=b;uid=c;Pwd = d;USER ID=\"e;f\";x=1"),
              "password=********;PASSWORD=********;uid=********;Pwd =********;USER ID=********;x=1");
    EXPECT_EQ(MaskConnectionString("Password='it''s;x';Mode=1"), "Password=********;Mode=1");
    EXPECT_EQ(MaskConnectionString("MyPassword=keep"), "MyPassword=keep");
    EXPECT_EQ(MaskConnectionString("UPDATE u SET pwd='s3' WHERE uid=5"), "UPDATE u SET pwd=********");
}

TEST(SandorianDB, FixedTSqlTexts) {
    EXPECT_EQ(CSandorianDB::TSqlBackupStatement("we]ird", "C:\\b'k.bak", true),
              "BACKUP DATABASE [we]]ird] TO  DISK = N'C:\\b''k.bak' WITH NOFORMAT, INIT, SKIP, NOREWIND, NOUNLOAD,  "
              "STATS = 10");
    EXPECT_NE(CSandorianDB::TSqlBackupStatement("d", "p", false).find(", NOINIT, "), std::string::npos);
    EXPECT_EQ(CSandorianDBCreator::LogFilePathFor("C:\\Data\\Smith.mdf"), "C:\\Data\\Smith_log.ldf");
    EXPECT_EQ(CSandorianDBCreator::LogFilePathFor("/d/Smith.sqlite"), "/d/Smith.sq_log.ldf");
    EXPECT_EQ(CSandorianDBCreator::TSqlRestoreStatement("N]ew", "C:\\o'k.bak", "D", "C:\\n.mdf", "L", "C:\\n_log.ldf"),
              "RESTORE DATABASE [N]]ew] FROM  DISK = N'C:\\o''k.bak' WITH  FILE = 1, MOVE N'D' TO N'C:\\n.mdf', "
              "MOVE N'L' TO N'C:\\n_log.ldf', NOUNLOAD,  REPLACE,  STATS = 10");
}

TEST(SandorianDB, ConnectWithoutParameters) {
    CSandorianDB db;
    std::string error;
    EXPECT_FALSE(db.Connect(nullptr, &error));
    EXPECT_EQ(error, "Database Connection parameters have never been defined for this object");
    EXPECT_FALSE(db.IsConnected());
}

TEST_F(DbTest, ConnectReconnectAndSameParameters) {
    EXPECT_TRUE(m_db.IsConnected());
    EXPECT_TRUE(m_db.IsConnected(&m_params));
    ado::ConnectionPtr conn = m_db.GetConnection();
    ASSERT_TRUE(m_db.RunStatement("CREATE TEMP TABLE marker (x)"));
    EXPECT_TRUE(m_db.Connect(&m_params));  // same parameters: nothing is done
    ado::Variant v;
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM marker", v));  // the temp table is still there
    EXPECT_TRUE(m_db.Close());
    EXPECT_FALSE(m_db.IsConnected());
    EXPECT_TRUE(m_db.Close());  // closing a closed database is silent
    EXPECT_TRUE(m_db.Connect(nullptr));  // the stored parameters
    EXPECT_TRUE(m_db.IsConnected(&m_params));
    IJetDBConnParams other;
    other.SetParam("Data Source", m_dir.Path() + "/missing.mdb");
    EXPECT_FALSE(m_db.IsConnected(&other));
    std::string error;
    EXPECT_FALSE(m_db.Connect(&other, &error));
    EXPECT_NE(error.find("Could not find file"), std::string::npos);
    EXPECT_EQ(m_db.GetStoredParams()->GetParam("Data Source"), m_dir.Path() + "/missing.mdb");
}

TEST_F(DbTest, FailedReopenAnswersFalse) {
    // The earlier open is still flagged; the failed open must answer false all the same.
    std::string error;
    EXPECT_FALSE(m_db.OpenGeneric("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/x.mdb", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(m_db.IsConnected());
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);  // cleared
}

TEST_F(DbTest, CloseReportsDriverFailure) {
    ado::testing::FailNextClose(ado::E_FAIL);
    EXPECT_FALSE(m_db.Close());  // the driver's failure is reported
    EXPECT_TRUE(m_db.IsConnected());
    EXPECT_TRUE(m_db.Close());
    // A connection closed behind the database's back closes silently.
    ASSERT_TRUE(m_db.Connect(nullptr));
    m_db.GetConnection()->Close();
    EXPECT_TRUE(m_db.Close());
    EXPECT_FALSE(m_db.IsConnected());
}

// "Closed already" is told by the driver's code, not by its text: the
// injected failure carries adErrObjectClosed with a text of its own.
TEST_F(DbTest, CloseKnowsAClosedConnectionByItsCode) {
    ado::testing::FailNextClose(ado::adErrObjectClosed);
    EXPECT_TRUE(m_db.Close());
    EXPECT_FALSE(m_db.IsConnected());
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);  // cleared
}

// Only the driver's "no current row" becomes a Null scalar: running out of
// memory while the value is copied reaches the caller.
TEST_F(DbTest, ScalarExtractionLetsAllocationFailuresThrough) {
    bool ok = false;
    ado::RecordsetPtr rs =
        m_db.ExecuteCommand("SELECT 'a text too long to sit inside the string object itself'", &ok, false);
    ASSERT_TRUE(ok && rs);
    ado::Variant value(int32_t{42});
    EXPECT_THROW(
        {
            dbtest::FailNextAllocation();
            m_db.ExtractScalar(rs, true, value);
        },
        std::bad_alloc);
    EXPECT_FALSE(dbtest::AllocationFailurePending());  // the failure hit inside the extraction
    m_db.ExtractScalar(rs, true, value);
    EXPECT_EQ(value.GetText(), "a text too long to sit inside the string object itself");
    // No current row: Null, as before.
    rs = m_db.ExecuteCommand("SELECT n FROM T WHERE id = 99", &ok, false);
    ASSERT_TRUE(ok && rs);
    m_db.ExtractScalar(rs, true, value);
    EXPECT_TRUE(value.IsNull());
}

TEST_F(DbTest, OpenWithParams) {
    CSandorianDB db;
    EXPECT_TRUE(db.OpenWithParams(m_path.c_str()));
    EXPECT_EQ(db.GetDataSource(), m_path);
    EXPECT_EQ(db.GetUserId(), "admin");
    EXPECT_EQ(db.GetProvider(), "Microsoft.Jet.OLEDB.4.0");
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT n FROM T WHERE id = 2", v));
    EXPECT_EQ(v.GetI4(), 20);
    EXPECT_FALSE(db.OpenWithParams((m_dir.Path() + "/none.mdb").c_str()));
}

TEST_F(DbTest, StatementsAndScalars) {
    ado::Variant v(int32_t{42});
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT n FROM T WHERE id = 99", v));
    EXPECT_TRUE(v.IsNull());  // no row: NULL, and the statement succeeded
    v = ado::Variant(int32_t{42});
    EXPECT_FALSE(m_db.ExecuteScalar("SELECT nope FROM T", v));
    EXPECT_EQ(v.GetI4(), 42);  // untouched
    EXPECT_TRUE(m_db.ExecuteScalar("UPDATE T SET n = n", v));
    EXPECT_TRUE(v.IsNull());  // no fields
    std::string error;
    EXPECT_FALSE(m_db.RunStatement("DELETE FROM Nope", &error));
    EXPECT_NE(error.find("no such table"), std::string::npos);
    EXPECT_TRUE(m_db.ExecuteSQL("UPDATE T SET n = 11 WHERE id = 1"));
    std::map<std::string, ado::Variant> values;
    EXPECT_TRUE(m_db.GetFirstRowValues("SELECT id, name, n, n AS id FROM T ORDER BY id", values));
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values["id"].GetI4(), 1);  // the first of a repeated name is kept
    EXPECT_EQ(values["n"].GetI4(), 11);
    values.clear();
    EXPECT_TRUE(m_db.GetFirstRowValues("SELECT id FROM T WHERE 0", values));
    EXPECT_TRUE(values.empty());
    bool ok = true;
    EXPECT_FALSE(m_db.ExecuteCommand("bad sql", &ok, false));
    EXPECT_FALSE(ok);
}

TEST_F(DbTest, RecordsetsAndTheEditingCompanion) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    rs->PutCursorLocation(ado::adUseClient);
    ASSERT_TRUE(m_db.OpenRecordset(rs, "SELECT id, name FROM T ORDER BY id", ado::adOpenKeyset, ado::adLockOptimistic,
                                   ado::adCmdText));
    std::unique_ptr<IUpdateableRecordset> companion(m_db.CreateUpdateableRecordset(rs));
    EXPECT_FALSE(companion->OpensByItself());
    companion->SetTableText("T AS T");
    EXPECT_EQ(companion->GetFirstColumnValue(), 1);
    companion->SetValue(0, 1, ado::Variant(int32_t{1}), ado::Variant("A"));
    companion->Update();
    companion->AddNew();
    companion->SetValue(0, 0, ado::Variant(int32_t{0}), ado::Variant(int32_t{3}));
    companion->SetValue(0, 1, ado::Variant(int32_t{1}), ado::Variant("c"));
    companion->Update();
    ado::Variant v;
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT group_concat(name, ',') FROM (SELECT name FROM T ORDER BY id)", v));
    EXPECT_EQ(v.GetText(), "A,b,c");
    companion->DeleteCurrent();
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 2);
    rs->MoveFirst();
    companion->SetValue(0, 1, ado::Variant(int32_t{1}), ado::Variant("zz"));
    companion->CancelUpdate();
    EXPECT_EQ(rs->GetValue(1).GetText(), "A");

    ado::RecordsetPtr text = ado::Recordset::Create();
    ASSERT_TRUE(m_db.OpenRecordset(text, "SELECT name FROM T", ado::adOpenStatic, ado::adLockReadOnly, 1));
    EXPECT_EQ(CUpdateableRecordset(text).GetFirstColumnValue(), -1);
    EXPECT_THROW(CUpdateableRecordset(text).AddNew(), ado::ComError);  // read-only
    try {
        CUpdateableRecordset(nullptr).Update();
        ADD_FAILURE();
    } catch (const ado::ComError& e) {
        EXPECT_EQ(e.Error(), ado::E_POINTER);
    }
    ado::RecordsetPtr bad = ado::Recordset::Create();
    EXPECT_FALSE(m_db.OpenRecordset(bad, "SELECT * FROM Nope", ado::adOpenStatic, ado::adLockReadOnly, 1));
    ado::RecordsetPtr none;
    EXPECT_FALSE(m_db.OpenRecordset(none, "SELECT 1", ado::adOpenStatic, ado::adLockReadOnly, 1));
    EXPECT_EQ(m_db.GetConnection()->GetErrors().Count(), 0);
}

TEST_F(DbTest, NestedTransactions) {
    ado::ConnectionPtr conn = m_db.GetConnection();
    EXPECT_TRUE(m_db.BeginTransaction());
    EXPECT_TRUE(m_db.BeginTransaction());
    EXPECT_EQ(m_db.GetTransactionLevel(), 2);
    EXPECT_TRUE(conn->InTransaction());
    EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T WHERE id = 1"));
    EXPECT_TRUE(m_db.CommitTransaction());
    EXPECT_TRUE(conn->InTransaction());  // the inner commit commits nothing
    EXPECT_TRUE(m_db.CommitTransaction());
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);

    EXPECT_TRUE(m_db.BeginTransaction());
    EXPECT_TRUE(m_db.BeginTransaction());
    EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T"));
    m_db.RollbackTransaction();
    EXPECT_TRUE(conn->InTransaction());
    m_db.RollbackTransaction();
    EXPECT_FALSE(conn->InTransaction());
    ado::Variant v;
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 1);

    // No transaction, no commit; a stray rollback keeps the level at 0.
    EXPECT_FALSE(m_db.CommitTransaction());
    m_db.RollbackTransaction();
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
    EXPECT_TRUE(m_db.BeginTransaction());
    EXPECT_TRUE(conn->InTransaction());
    EXPECT_TRUE(m_db.CommitTransaction());
}

TEST_F(DbTest, TransactionScopes) {
    {
        CTransaction t(&m_db);
        EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T"));
    }  // rolled back
    ado::Variant v;
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 2);
    {
        CTransaction t(&m_db);
        EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T WHERE id = 2"));
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 1);
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
    CTransaction none(nullptr);
    EXPECT_FALSE(none.Commit());

    RemoteDB remote;
    EXPECT_FALSE(remote.BeginTransaction());
    EXPECT_FALSE(remote.CommitTransaction());
    {
        CTransaction t(&remote);
        EXPECT_EQ(remote.GetTransactionLevel(), 0);
        EXPECT_TRUE(t.Commit());
    }
    { CTransaction t(&remote); }
    EXPECT_EQ(remote.GetTransactionLevel(), 0);
}

// An inner scope that rolls back must not let the outer commit land the
// rest as a success: the outer commit answers false and nothing is kept,
// neither the inner scope's writes nor the outer ones.
TEST_F(DbTest, InnerRollbackDoomsTheOuterCommit) {
    ado::Variant v;
    {
        CTransaction outer(&m_db);
        EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T WHERE id = 1"));
        {
            CTransaction inner(&m_db);
            EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T WHERE id = 2"));
        }  // not committed
        EXPECT_TRUE(m_db.IsTransactionDoomed());
        {
            CTransaction late(&m_db);  // a later inner commit fails too
            EXPECT_FALSE(late.Commit());
        }
        EXPECT_FALSE(outer.Commit());
        EXPECT_EQ(m_db.GetTransactionLevel(), 0);
        EXPECT_FALSE(m_db.GetConnection()->InTransaction());
    }
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 2);
    // The next transaction starts clean.
    EXPECT_FALSE(m_db.IsTransactionDoomed());
    {
        CTransaction t(&m_db);
        EXPECT_TRUE(m_db.ExecuteSQL("DELETE FROM T WHERE id = 2"));
        EXPECT_TRUE(t.Commit());
    }
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 1);
}

// A scope whose begin failed must not carry on in autocommit: its writes
// (statements and recordset saves) are refused, it says it never began, its
// commit fails, and writes work again once it is gone.
TEST_F(DbTest, FailedBeginRefusesTheScopesWrites) {
    ado::Variant v;
    {
        ado::testing::FailNextBeginTrans(ado::E_FAIL);
        CTransaction t(&m_db);
        EXPECT_FALSE(t.IsBegun());
        EXPECT_EQ(m_db.GetTransactionLevel(), 0);
        std::string error;
        EXPECT_FALSE(m_db.RunStatement("DELETE FROM T WHERE id = 1", &error));
        EXPECT_NE(error.find("writes are refused"), std::string::npos) << error;
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(m_db.OpenRecordset(rs, "SELECT id, name FROM T", ado::adOpenKeyset, ado::adLockOptimistic, 1));
        rs->PutCollect(ado::Variant("name"), ado::Variant("changed"));
        EXPECT_THROW(rs->Update(), ado::ComError);
        rs->CancelUpdate();
        // Reads still work.
        EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T", v));
        EXPECT_EQ(v.GetI4(), 2);
        EXPECT_FALSE(t.Commit());
    }
    EXPECT_TRUE(m_db.ExecuteScalar("SELECT count(*) FROM T WHERE name = 'a'", v));
    EXPECT_EQ(v.GetI4(), 1);
    EXPECT_TRUE(m_db.RunStatement("DELETE FROM T WHERE id = 1"));
    EXPECT_EQ(m_db.GetTransactionLevel(), 0);
    m_db.GetConnection()->GetErrors().Clear();
}

TEST_F(DbTest, SchemaOperations) {
    SchemaDB db;
    ASSERT_TRUE(db.Connect(&m_params));
    EXPECT_FALSE(db.EnsureColumnExists(0, 0));  // text without a size
    EXPECT_FALSE(db.EnsureColumnExists(0, 3));  // unknown type
    EXPECT_TRUE(db.EnsureColumnExists(0, 1));   // int DEFAULT 5
    EXPECT_TRUE(db.EnsureColumnExists(0, 1));   // there already
    EXPECT_TRUE(db.EnsureColumnExists(0, 2));   // BIT not null DEFAULT 1
    db.sizes[0] = 12;
    EXPECT_TRUE(db.EnsureColumnExists(0, 0));
    ado::Variant v;
    EXPECT_TRUE(db.ExecuteScalar("SELECT c1 FROM T WHERE id = 1", v));
    EXPECT_EQ(v.GetI4(), 5);
    EXPECT_TRUE(db.ExecuteScalar("SELECT c2 FROM T WHERE id = 1", v));
    EXPECT_TRUE(v.GetBool());
    EXPECT_TRUE(db.ExecuteSQL("INSERT INTO T (id, c0) VALUES (3, 'twelve chars')"));
    {
        CAutoNumberSwitch sw(true, &db, 0);
        EXPECT_TRUE(sw.IsSwitchedOn());
        EXPECT_TRUE(db.ExecuteSQL("INSERT INTO T (id) VALUES (40)"));
    }
    CAutoNumberSwitch off(false, &db, 0);
    EXPECT_FALSE(off.IsSwitchedOn());
    std::string data = "keep", log = "keep";
    EXPECT_TRUE(db.GetLogicalMdfAndLogFileNames(data, log));
    EXPECT_EQ(data, "main");
    EXPECT_EQ(log, "keep");  // NULL leaves it
    EXPECT_TRUE(db.Close());
    EXPECT_FALSE(db.EnsureColumnExists(0, 1));
}

TEST_F(DbTest, BackupToAFile) {
    const std::string file = m_dir.Path() + "/backup.sqlite";
    std::string error;
    EXPECT_TRUE(m_db.Backup("main", file, &error, true)) << error;
    EXPECT_EQ(ado::DetectFileFormat(file), "SQLite");
    EXPECT_FALSE(m_db.Backup("main", file, &error, false));
    CSandorianDB copy;
    ASSERT_TRUE(copy.OpenWithParams(file.c_str()));
    ado::Variant v;
    EXPECT_TRUE(copy.ExecuteScalar("SELECT count(*) FROM T", v));
    EXPECT_EQ(v.GetI4(), 2);
    CSandorianDB closed;
    EXPECT_FALSE(closed.Backup("main", file, &error, true));
}

TEST_F(DbTest, LoggedTextsNeverHoldCredentials) {
    CSDLogger* logger = CSDLogger::GetLogger();
    ASSERT_NE(logger, nullptr);
    logger->SetLogLevel(0);
    CSandorianDB db;
    EXPECT_FALSE(db.OpenGeneric(("Provider=SQLite;Data Source=" + m_dir.Path() +
                                 "/none.db;user id=TopUser;PASSWORD=TopSecret1;Pwd=TopSecret2")
                                    .c_str()));
    EXPECT_FALSE(m_db.RunStatement("UPDATE Nope SET x = 1 WHERE Password='TopSecret3'"));
    logger->SetLogLevel(3);
    const std::string file = CSDLogger::DefaultLogFileName();
    const std::string log = qvtest::ReadText(logger->GetLogFileName().empty() ? file : logger->GetLogFileName());
    ASSERT_FALSE(log.empty()) << file;
    EXPECT_NE(log.find("user id=********"), std::string::npos);
    EXPECT_EQ(log.find("TopSecret"), std::string::npos);
    EXPECT_EQ(log.find("TopUser"), std::string::npos);
}
