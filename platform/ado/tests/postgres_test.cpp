// Connections and recordsets on a PostgreSQL server of the tests' own (the
// CTest fixture ado_pg starts it; see pg_fixture.sh).
#include "platform/ado/ado.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace ado;

namespace {

// An unset variable gives a null pointer, from which a std::string may not be built, so it becomes
// the empty string that SetUp tests for.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Host and port go into one quoted Data Source, joined by a comma. The password is quoted but put
// in as it stands, so a caller whose password holds a double quote passes it already doubled.
std::string ServerString(const std::string& database, const std::string& user = "postgres",
                         const std::string& password = {}) {
    return "Provider=SQLOLEDB;Data Source=\"" + Env("QV_TEST_PGHOST") + "," + Env("QV_TEST_PGPORT") +
           "\";Initial Catalog=" + database + ";User Id=" + user + ";Password=\"" + password + "\"";
}

// Turns a thrown ComError into its code, so a failing call can be compared in one line. S_OK means
// nothing was thrown; an exception of another type passes through and fails the test.
HRESULT CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ComError& e) {
        return e.Error();
    }
    return S_OK;
}

class PostgresTest : public ::testing::Test {
protected:
    // Gives the running test a database of its own, named after it, with three known rows. The
    // tests count on ids 1 to 3 being taken and 4 coming next.
    void SetUp() override {
        if (Env("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        m_conn = Connection::Create();
        m_conn->Open(ServerString("master"));
        // The running test's name, lower-cased, makes the database name: Transactions gives
        // adotest_transactions. The cast to unsigned char is needed because tolower is undefined
        // for negative values.
        m_db = std::string("adotest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : m_db)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // There is no TearDown that drops the database, so one from an earlier run may still be
        // there and CREATE DATABASE would fail on it.
        m_conn->Execute("DROP DATABASE IF EXISTS " + m_conn->GetDialect().QuoteIdentifier(m_db), nullptr,
                        adExecuteNoRecords);
        m_conn->Execute("CREATE DATABASE " + m_conn->GetDialect().QuoteIdentifier(m_db), nullptr, adExecuteNoRecords);
        m_conn->Close();
        // A PostgreSQL session belongs to one database, so reaching the new one takes a second
        // Open.
        m_conn->Open(ServerString(m_db));
        // Row 1 holds the awkward values: 0.1 has no exact binary form, the bytes 01 ff are not
        // text, and 5000000000 does not fit 32 bits. Row 2 leaves d, r, b and big NULL, and row 3
        // has a quote in its name.
        m_conn->Execute(
            "CREATE TABLE t (id serial PRIMARY KEY, name varchar(30), n integer, flag boolean, d timestamp, "
            "r float8, b bytea, big bigint);"
            "INSERT INTO t (name, n, flag, d, r, b, big) VALUES ('alpha', 1, true, '2004-03-05 00:00:00', 0.1, "
            "'\\x01ff', 5000000000);"
            "INSERT INTO t (name, n, flag) VALUES ('beta', 2, false);"
            "INSERT INTO t (name, n, flag, d) VALUES ('O''Neil', 3, true, '2010-01-02 03:04:05');",
            nullptr, adExecuteNoRecords);
    }

    // The lock decides whether the rows can be edited: the default is read-only, and the editing
    // tests pass adLockOptimistic.
    RecordsetPtr Open(const std::string& sql, LockTypeEnum lock = adLockReadOnly) {
        RecordsetPtr rs = Recordset::Create();
        rs->PutCursorLocation(adUseClient);
        rs->Open(sql, m_conn, adOpenKeyset, lock, adCmdText);
        return rs;
    }

    ConnectionPtr m_conn;
    std::string m_db;
};

}  // namespace

TEST_F(PostgresTest, TypesAndBaseColumns) {
    EXPECT_EQ(m_conn->GetEngine(), Engine::Postgres);
    EXPECT_EQ(m_conn->GetDatabaseName(), m_db);
    // Columns count from 0, so name is field 1 and the computed c is field 8, which has no table
    // behind it.
    RecordsetPtr rs = Open("SELECT id, name, n, flag, d, r, b, big, count(*) OVER () AS c FROM t ORDER BY id");
    EXPECT_EQ(rs->GetRecordCount(), 3);
    EXPECT_EQ(rs->GetValue("id").Type(), VT_I4);
    EXPECT_EQ(rs->GetValue("name").GetText(), "alpha");
    EXPECT_EQ(rs->GetFieldInfo(1).definedSize, 30);
    EXPECT_EQ(rs->GetFieldInfo(1).baseTable, "t");
    EXPECT_EQ(rs->GetFieldInfo(1).baseColumn, "name");
    EXPECT_TRUE(rs->GetFieldInfo(8).baseTable.empty());
    EXPECT_TRUE(rs->GetValue("flag").GetBool());
    EXPECT_EQ(rs->GetValue("d").Type(), VT_DATE);
    EXPECT_EQ(rs->GetValue("d").AsString(), "2004-03-05 00:00:00");
    EXPECT_DOUBLE_EQ(rs->GetValue("r").AsDouble(), 0.1);
    // The two raw bytes come back, not the server's hex notation for them.
    EXPECT_EQ(rs->GetValue("b").GetText(), std::string("\x01\xff", 2));
    // On the server both big and count(*) are 8-byte integers. 5000000000 is above 2147483647 and
    // stays VT_I8, while the count of 3 comes back as VT_I4.
    EXPECT_EQ(rs->GetValue("big").Type(), VT_I8);
    EXPECT_EQ(rs->GetValue("c").Type(), VT_I4);  // a count that fits is 4-byte, as SQL Server's
    rs->MoveNext();
    EXPECT_TRUE(rs->GetValue("d").IsNull());
    EXPECT_FALSE(rs->GetValue("flag").GetBool());
}

TEST_F(PostgresTest, TextIsWindows1252) {
    const std::string text = "caf\xe9 \x80";  // é and the euro sign in Windows-1252
    m_conn->ExecuteParams("INSERT INTO t (name) VALUES ($1)", {Variant(text)});
    // The three fixture rows hold ids 1 to 3, so the inserted one is id 4.
    RecordsetPtr rs = m_conn->Execute("SELECT name, octet_length(convert_to(name, 'UTF8')) FROM t WHERE id = 4");
    EXPECT_EQ(rs->GetValue(0).GetText(), text);
    // Three bytes for "caf", two for the é, one for the blank and three for the euro sign make 9;
    // the client's form has 6.
    EXPECT_EQ(rs->GetValue(1).GetI4(), 9);  // stored as UTF-8 on the server
}

TEST_F(PostgresTest, ErrorsAndLogins) {
    EXPECT_EQ(CodeOf([&] { m_conn->Execute("SELEC 1"); }), DB_E_ERRORSINCOMMAND);
    // An ASSERT, because Item(0) is read next. 42601 is PostgreSQL's own state for a syntax error.
    ASSERT_EQ(m_conn->GetErrors().Count(), 1);
    EXPECT_EQ(m_conn->GetErrors().Item(0).sqlState, "42601");
    // Id 1 belongs to a fixture row, so the primary key refuses it.
    EXPECT_EQ(CodeOf([&] { m_conn->Execute("INSERT INTO t (id) VALUES (1)"); }), DB_E_INTEGRITYVIOLATION);
    auto c = Connection::Create();
    // A refused login leaves the object closed but usable: the same c is opened again below.
    EXPECT_EQ(CodeOf([&] { c->Open(ServerString("master", "qvtest", "wrong")); }), DB_SEC_E_AUTH_FAILED);
    c->Open(ServerString("master", "qvtest", "qv'test\"\"pw"));  // a quote inside the quoted value is doubled
    EXPECT_EQ(c->Execute("SELECT current_user")->GetValue(0).GetText(), "qvtest");
    c->Close();
    // The string names another user and an empty password, so the login works just because the two
    // arguments replace them. An argument is not parsed as a connection string, hence its quote is
    // not doubled.
    c->Open(ServerString("master", "nobody"), "qvtest", "qv'test\"pw");  // Open's arguments win
    EXPECT_EQ(c->Execute("SELECT current_user")->GetValue(0).GetText(), "qvtest");
}

TEST_F(PostgresTest, EditingAndConcurrency) {
    RecordsetPtr rs = Open("SELECT id, name, n, d, r FROM t ORDER BY id", adLockOptimistic);
    rs->PutCollect(Variant("name"), Variant("ALPHA"));
    rs->Update();
    EXPECT_EQ(m_conn->Execute("SELECT name FROM t WHERE id = 1")->GetValue(0).GetText(), "ALPHA");
    // Float and date originals are matched exactly enough to find the row again.
    rs->PutCollect(Variant("n"), Variant(int32_t{11}));
    // This save must find the row by the name written a moment ago, not by the one first read.
    rs->Update();
    EXPECT_EQ(m_conn->Execute("SELECT n FROM t WHERE id = 1")->GetValue(0).GetI4(), 11);
    // Changes the row behind the recordset, which still holds n = 11. The next Update looks for
    // that 11, finds no row and reports a concurrency violation.
    m_conn->Execute("UPDATE t SET n = 99 WHERE id = 1", nullptr, adExecuteNoRecords);
    rs->PutCollect(Variant("name"), Variant("lost"));
    EXPECT_EQ(CodeOf([&] { rs->Update(); }), DB_E_CONCURRENCYVIOLATION);
    // Drops the refused edit, so that AddNew starts with nothing pending.
    rs->CancelUpdate();
    rs->AddNew();
    rs->PutCollect(Variant("name"), Variant("delta"));
    // Dates count days from 1899-12-30: 38051 is 2004-03-05 and .5 is noon.
    rs->PutCollect(Variant("d"), Variant::Date(38051.5));
    rs->Update();
    // The id was not put by the test; the server's sequence gave it and Update read it back.
    EXPECT_EQ(rs->GetValue("id").GetI4(), 4);
    EXPECT_EQ(rs->GetValue("d").AsString(), "2004-03-05 12:00:00");
    // Removes the row just added, whose n and r are NULL, so 4 - 1 = 3 rows remain.
    rs->Delete();
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM t")->GetValue(0).GetI4(), 3);
}

// Rows alike in every selected column are neither updated nor deleted
// together; a refused change inside the caller's transaction leaves that
// transaction usable (a savepoint, not an aborted block).
TEST_F(PostgresTest, IdenticalRowsAreNeitherUpdatedNorDeletedTogether) {
    m_conn->Execute("INSERT INTO t (name, n) VALUES ('twin', 7), ('twin', 7)", nullptr, adExecuteNoRecords);
    auto count = [&](const char* where) {
        return m_conn->Execute(std::string("SELECT count(*) FROM t WHERE ") + where)->GetValue(0).AsLong();
    };
    // The round without a transaction comes first; the second one commits the deletion of row 1.
    // Both rounds leave the twins as they were, so the second finds them again.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        if (inTransaction)
            m_conn->BeginTrans();
        // The id is left out on purpose: with it the two rows could be told apart.
        RecordsetPtr rs = Open("SELECT name, n FROM t WHERE name = 'twin'", adLockOptimistic);
        rs->PutCollect(Variant("n"), Variant(int32_t{8}));
        // Two matching rows give E_FAIL, whereas no matching row gives DB_E_CONCURRENCYVIOLATION.
        EXPECT_EQ(CodeOf([&] { rs->Update(); }), E_FAIL);
        rs->CancelUpdate();
        EXPECT_EQ(CodeOf([&] { rs->Delete(); }), E_FAIL);
        EXPECT_EQ(count("name = 'twin' AND n = 7"), 2);
        if (inTransaction) {
            // PostgreSQL refuses further statements in a transaction after an error, until a
            // rollback. That this one runs shows the refused save and delete did not spoil the
            // block.
            m_conn->Execute("DELETE FROM t WHERE id = 1", nullptr, adExecuteNoRecords);
            m_conn->CommitTrans();
            // Counted after the commit, because PostgreSQL answers COMMIT in an aborted block with
            // a rollback and no error.
            EXPECT_EQ(count("id = 1"), 0);
        }
    }
}

TEST_F(PostgresTest, Transactions) {
    m_conn->BeginTrans();
    m_conn->Execute("DELETE FROM t", nullptr, adExecuteNoRecords);
    m_conn->RollbackTrans();
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM t")->GetValue(0).GetI4(), 3);
    // The rollback ended the transaction, so there is none left to commit.
    EXPECT_EQ(CodeOf([&] { m_conn->CommitTrans(); }), adErrNoTransaction);
    // Refused writes fail in the engine; reads go on; allowed again after.
    m_conn->RefuseWrites(true);
    // Any failure will do here; the code itself is not pinned down.
    EXPECT_NE(CodeOf([&] { m_conn->Execute("DELETE FROM t", nullptr, adExecuteNoRecords); }), S_OK);
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM t")->GetValue(0).GetI4(), 3);
    m_conn->RefuseWrites(false);
    m_conn->Execute("DELETE FROM t WHERE id = 1", nullptr, adExecuteNoRecords);
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM t")->GetValue(0).GetI4(), 2);
}

TEST_F(PostgresTest, DialectOperations) {
    const Dialect& d = m_conn->GetDialect();
    EXPECT_EQ(d.GetEngine(), Engine::Postgres);
    std::string error;
    EXPECT_TRUE(d.AddColumnIfMissing(*m_conn, "t", "extra", "integer", "NULL DEFAULT 7", &error)) << error;
    // A column that is there already counts as success and is left alone. Row 1 still reads 7, the
    // default of the first call, although this call names none.
    EXPECT_TRUE(d.AddColumnIfMissing(*m_conn, "t", "extra", "integer", "NULL", &error)) << error;
    // NOT NULL can be added to a table with rows because the default fills them.
    EXPECT_TRUE(d.AddColumnIfMissing(*m_conn, "t", "yes", "boolean", "NOT NULL DEFAULT TRUE", &error)) << error;
    EXPECT_EQ(m_conn->Execute("SELECT extra, yes FROM t WHERE id = 1")->GetValue(0).GetI4(), 7);
    EXPECT_FALSE(d.AddColumnIfMissing(*m_conn, "none", "c", "integer", "NULL", &error));
    // 13 / 4 must be 3, and 3 modulo 2 is 1. A fractional division would give 3.25 and a remainder
    // of 1.25.
    EXPECT_EQ(m_conn->Execute("SELECT " + d.Modulo(d.IntegerDivide("13", "4"), "2"))->GetValue(0).GetI4(), 1);
    EXPECT_EQ(m_conn->Execute("SELECT " + d.Concat("'a'", "'b'"))->GetValue(0).GetText(), "ab");
    EXPECT_EQ(m_conn->Execute("SELECT " + d.NowExpression())->GetValue(0).Type(), VT_DATE);
    EXPECT_EQ(m_conn->Execute(d.LogicalFileNamesSql())->GetValue("fn1").GetText(), m_db);
    // Identity insert: explicit ids, then the sequence moves past them.
    EXPECT_TRUE(d.SetIdentityInsert(*m_conn, "t", true, &error));
    m_conn->Execute("INSERT INTO t (id, name) VALUES (50, 'explicit')", nullptr, adExecuteNoRecords);
    EXPECT_TRUE(d.SetIdentityInsert(*m_conn, "t", false, &error)) << error;
    m_conn->Execute("INSERT INTO t (name) VALUES ('auto')", nullptr, adExecuteNoRecords);
    // The fixture rows used the sequence up to 3, so left alone it would have given 4. 51 shows
    // that it went past the explicit 50.
    EXPECT_EQ(m_conn->Execute(d.LastIdentitySql())->GetValue(0).GetI4(), 51);
}

TEST_F(PostgresTest, BackupAndRestoreAsNewDatabase) {
    if (!qvtest::ToolAvailable("pg_dump") || !qvtest::ToolAvailable("pg_restore"))
        GTEST_SKIP() << "pg_dump/pg_restore missing";
    const Dialect& d = m_conn->GetDialect();
    qvtest::TempDir dir("pgbackup-");
    const std::string file = dir.Path() + "/t.dump";
    std::string error;
    ASSERT_TRUE(d.Backup(*m_conn, m_db, file, true, &error)) << error;
    // The file exists from the call above, and with the overwrite flag off it is refused.
    EXPECT_FALSE(d.Backup(*m_conn, m_db, file, false, &error));  // NOINIT cannot append
    const std::string copy = m_db + "_copy";
    auto master = Connection::Create();
    // The restores run from a connection outside the databases being made and dropped.
    master->Open(ServerString("master"));
    master->Execute("DROP DATABASE IF EXISTS " + d.QuoteIdentifier(copy), nullptr, adExecuteNoRecords);
    // The logical names and .mdf/.ldf paths have no use on this engine: the restores further down
    // pass them empty and work alike.
    ASSERT_TRUE(d.RestoreAsNewDatabase(*master, copy, file, "data", "/x/y.mdf", "log", "/x/y_log.ldf", &error))
        << error;
    auto c = Connection::Create();
    c->Open(ServerString(copy));
    EXPECT_EQ(c->Execute("SELECT count(*) FROM t")->GetValue(0).GetI4(), 3);
    // PostgreSQL refuses to drop a database that has sessions, so this one ends before the DROP at
    // the end of the test.
    c->Close();
    // A database of that name is never replaced.
    EXPECT_FALSE(d.RestoreAsNewDatabase(*master, copy, file, "", "", "", "", &error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    // A broken archive leaves no half-made database behind.
    qvtest::TempFile junk("junk-", dir.Path());
    ASSERT_TRUE(junk.Write(std::string("not an archive")));
    EXPECT_FALSE(d.RestoreAsNewDatabase(*master, copy + "2", junk.Path(), "", "", "", "", &error));
    EXPECT_EQ(master->ExecuteParams("SELECT count(*) FROM pg_database WHERE datname = $1", {Variant(copy + "2")})
                  ->GetValue(0)
                  .GetI4(),
              0);
    // A name that reads like connection options names a database and nothing
    // else, on the way in and on the way out.
    const std::string odd = m_db + " host=nowhere.invalid o'x\\";
    // Blank, equals sign, quote and backslash all have a meaning in a libpq connection string;
    // read as options, the name would lead to a host that does not exist. It is 37 + 26 = 63 bytes
    // long, the most PostgreSQL keeps of a name by default, so a longer test name would get it
    // cut.
    master->Execute("DROP DATABASE IF EXISTS " + d.QuoteIdentifier(odd), nullptr, adExecuteNoRecords);
    ASSERT_TRUE(d.RestoreAsNewDatabase(*master, odd, file, "", "", "", "", &error)) << error;
    // The database to save is the one named in the argument, not the one master is connected to.
    EXPECT_TRUE(d.Backup(*master, odd, dir.Path() + "/odd.dump", true, &error)) << error;
    master->Execute("DROP DATABASE " + d.QuoteIdentifier(odd), nullptr, adExecuteNoRecords);
    // A plain SQL script goes through psql, under the same odd name.
    qvtest::TempFile script("script-", dir.Path());
    ASSERT_TRUE(script.Write(std::string("BEGIN;\nCREATE TABLE s (n integer);\nINSERT INTO s VALUES (7);\nCOMMIT;\n")));
    // The DROP above freed the name; a restore onto an existing database would be refused.
    ASSERT_TRUE(d.RestoreAsNewDatabase(*master, odd, script.Path(), "", "", "", "", &error)) << error;
    {
        auto s = Connection::Create();
        s->Open(ServerString(odd));
        EXPECT_EQ(s->Execute("SELECT n FROM s")->GetValue(0).GetI4(), 7);
        s->Close();
    }
    // Both extra databases are dropped here, since SetUp clears away just m_db.
    master->Execute("DROP DATABASE " + d.QuoteIdentifier(odd), nullptr, adExecuteNoRecords);
    master->Execute("DROP DATABASE " + d.QuoteIdentifier(copy), nullptr, adExecuteNoRecords);
}
