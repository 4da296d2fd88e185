// Connections and recordsets on SQLite files.
#include "platform/ado/ado.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace ado;

namespace {

// Google Test builds a new fixture object for each test, so every test starts with its own
// directory, file and three rows, and nothing carries over.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a directory the path below would be /t.db in the root, so SetUp stops here.
        ASSERT_FALSE(m_dir.Path().empty());
        m_path = m_dir.Path() + "/t.db";
        m_conn = Connection::Create();
        // Create=True allows the file to be made; without it a missing file is an error, as
        // OpenFailuresAndState shows. The Jet provider name leads to the SQLite engine.
        m_conn->Open("Provider=\"Microsoft.Jet.OLEDB.4.0\";Data Source=\"" + m_path + "\";Create=True");
        // The declared types matter, because SQLite itself stores flag as an integer and d as
        // text. Row 2 has NULL in d and r for the tests of null handling, and row 3 has a quote in
        // its name.
        m_conn->Execute(
            "CREATE TABLE T (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(30), n INTEGER, "
            "flag BOOLEAN, d DATETIME, r REAL);"
            "INSERT INTO T (name, n, flag, d, r) VALUES ('alpha', 1, 1, '2004-03-05 00:00:00', 1.5);"
            "INSERT INTO T (name, n, flag, d, r) VALUES ('beta', 2, 0, NULL, NULL);"
            "INSERT INTO T (name, n, flag, d, r) VALUES ('O''Neil', 3, 1, '2010-01-02 03:04:05', 2.25);",
            nullptr, adExecuteNoRecords);
    }

    // A read-only lock gets a static cursor and any other lock a keyset one, so passing
    // adLockOptimistic is enough to get a recordset that can be edited.
    RecordsetPtr Open(const std::string& sql, LockTypeEnum lock = adLockReadOnly) {
        RecordsetPtr rs = Recordset::Create();
        rs->PutCursorLocation(adUseClient);
        rs->Open(sql, m_conn, lock == adLockReadOnly ? adOpenStatic : adOpenKeyset, lock, adCmdText);
        return rs;
    }

    // Members are destroyed in reverse order, so the connection lets go of its file before the
    // directory object goes. Keep m_dir first.
    qvtest::TempDir m_dir{"adotest-"};
    std::string m_path;
    ConnectionPtr m_conn;
};

// Gives the code of a thrown ComError, or S_OK when nothing is thrown. It sits in the unnamed
// namespace, so the function of the same name in the PostgreSQL tests does not clash with it.
HRESULT CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ComError& e) {
        return e.Error();
    }
    return S_OK;
}

}  // namespace

TEST_F(SqliteTest, OpenFailuresAndState) {
    auto c = Connection::Create();
    EXPECT_EQ(c->GetState(), adStateClosed);
    // The string lacks Create, so a missing file is reported and not made.
    EXPECT_EQ(CodeOf([&] { c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_dir.Path() + "/none.mdb"); }),
              E_FAIL);
    EXPECT_EQ(c->GetErrors().Count(), 1);
    EXPECT_NE(c->GetErrors().Item(0).description.find("Could not find file"), std::string::npos);
    EXPECT_EQ(CodeOf([&] { c->Open("Provider=Nonsense;Data Source=x"); }), adErrProviderNotFound);
    // None of the opens above succeeded, so c is still closed and even Close is refused.
    EXPECT_EQ(CodeOf([&] { c->Close(); }), adErrObjectClosed);
    // The newest error is the last in the list, hence Count() - 1.
    EXPECT_EQ(c->GetErrors().Item(c->GetErrors().Count() - 1).description,
              "Operation is not allowed when the object is closed.");
    qvtest::TempFile junk("junk-", m_dir.Path());
    // SQLite's own open call does not read the file and would accept this one, noticing the
    // contents at the first statement. Here the connection's Open must already fail.
    ASSERT_TRUE(junk.Write(std::string("this is not a database at all, not at all")));
    EXPECT_EQ(CodeOf([&] { c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + junk.Path()); }), E_FAIL);
    EXPECT_EQ(m_conn->GetState(), adStateOpen);
    // An open connection must be closed before it is opened again. The refused call leaves the old
    // one in place, and the engine is still asked from it below.
    EXPECT_EQ(CodeOf([&] { m_conn->Open("Provider=SQLite;Data Source=:memory:"); }), adErrObjectOpen);
    EXPECT_EQ(DetectFileFormat(m_path), "SQLite");
    EXPECT_EQ(m_conn->GetEngine(), Engine::Sqlite);
}

TEST_F(SqliteTest, ExecuteResultsAndErrors) {
    int32_t affected = 0;
    // The n values are 1, 2 and 3, so two rows match and become 12 and 13. Row 1 keeps n = 1,
    // which the bound query at the end relies on.
    m_conn->Execute("UPDATE T SET n = n + 10 WHERE n >= 2", &affected, adExecuteNoRecords);
    EXPECT_EQ(affected, 2);
    RecordsetPtr rs = m_conn->Execute("SELECT count(*) AS c FROM T");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetValue(0).Type(), VT_I4);
    // The column is named c; field names are found in any case.
    EXPECT_EQ(rs->GetValue("C").GetI4(), 3);
    EXPECT_EQ(CodeOf([&] { m_conn->Execute("SELEC nonsense"); }), DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(m_conn->GetErrors().Count(), 1);
    // Emptied between the two failures, so the error of the first is not left in the list for the
    // second.
    m_conn->GetErrors().Clear();
    EXPECT_EQ(CodeOf([&] { m_conn->Execute("INSERT INTO T (id) VALUES (1)"); }), DB_E_INTEGRITYVIOLATION);
    // A condition of 0 is false for each row. An empty result is at BOF and EOF together, yet it
    // still describes its six columns; just reading a value fails.
    RecordsetPtr none = m_conn->Execute("SELECT * FROM T WHERE 0");
    EXPECT_TRUE(none->IsBOF());
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->FieldCount(), 6);
    EXPECT_EQ(CodeOf([&] { none->GetValue(0); }), adErrNoCurrentRecord);
    // ?1 and ?2 take the list's values in order, so an integer and a text are compared without
    // being written into the SQL.
    RecordsetPtr bound = m_conn->ExecuteParams("SELECT name FROM T WHERE n = ?1 AND name = ?2",
                                               {Variant(int32_t{1}), Variant("alpha")});
    EXPECT_EQ(bound->GetRecordCount(), 1);
}

TEST_F(SqliteTest, TypesFromDeclarations) {
    // SQLite has no boolean or date type, so VT_BOOL and VT_DATE can come just from the declared
    // BOOLEAN and DATETIME. The 30 is taken from VARCHAR(30) in the same way.
    RecordsetPtr rs = Open("SELECT id, name, n, flag, d, r FROM T ORDER BY id");
    EXPECT_EQ(rs->GetFieldInfo(1).type, adVarWChar);
    EXPECT_EQ(rs->GetFieldInfo(1).definedSize, 30);
    EXPECT_EQ(rs->GetFieldInfo(1).baseTable, "T");
    EXPECT_EQ(rs->GetFieldInfo(1).baseColumn, "name");
    EXPECT_EQ(rs->GetValue(2).Type(), VT_I4);
    EXPECT_EQ(rs->GetValue(3).Type(), VT_BOOL);
    EXPECT_TRUE(rs->GetValue(3).GetBool());
    EXPECT_EQ(rs->GetValue(4).Type(), VT_DATE);
    EXPECT_EQ(rs->GetValue(4).AsString(), "2004-03-05 00:00:00");
    EXPECT_EQ(rs->GetValue(5).Type(), VT_R8);
    rs->MoveNext();
    // A NULL stays NULL whatever the declared type, while the 0 in flag is a real False.
    EXPECT_TRUE(rs->GetValue(4).IsNull());
    EXPECT_FALSE(rs->GetValue(3).GetBool());
}

TEST_F(SqliteTest, Navigation) {
    RecordsetPtr rs = Open("SELECT id, name FROM T ORDER BY id");
    EXPECT_EQ(rs->GetRecordCount(), 3);
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
    EXPECT_FALSE(rs->IsBOF());
    rs->MoveLast();
    EXPECT_EQ(rs->GetValue("name").GetText(), "O'Neil");
    // Stepping off the last row is allowed and lands on EOF; it is the next step that fails. BOF
    // behaves the same at the other end.
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), adPosEOF);
    EXPECT_EQ(CodeOf([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
    // From EOF one step back is the last row, position 3.
    rs->MovePrevious();
    EXPECT_EQ(rs->GetAbsolutePosition(), 3);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(rs->GetAbsolutePosition(), adPosBOF);
    EXPECT_EQ(CodeOf([&] { rs->MovePrevious(); }), adErrNoCurrentRecord);
    rs->MoveFirst();
    rs->Move(2);
    EXPECT_EQ(rs->GetAbsolutePosition(), 3);
    rs->Move(-1);
    EXPECT_EQ(rs->GetAbsolutePosition(), 2);
    // From position 2 this would be row 7; overshooting ends at EOF without an error.
    rs->Move(5);
    EXPECT_TRUE(rs->IsEOF());
    // With a bookmark the offset counts from that row and not from the current one: first row plus
    // 1 is position 2, although the cursor stood at EOF.
    rs->Move(1, adBookmarkFirst);
    EXPECT_EQ(rs->GetAbsolutePosition(), 2);
    rs->PutAbsolutePosition(3);
    EXPECT_EQ(rs->GetValue(0).GetI4(), 3);
    // Positions run from 1 to the record count, so 4 is out of range for three rows. Unlike Move,
    // this does not fall through to EOF.
    EXPECT_EQ(CodeOf([&] { rs->PutAbsolutePosition(4); }), adErrInvalidArgument);
    EXPECT_EQ(rs->GetCollect(Variant("name")).GetText(), "O'Neil");
    // A number is a field index from 0, so 1 is the name. Text is looked up as a field name.
    EXPECT_EQ(rs->GetCollect(Variant(int32_t{1})).GetText(), "O'Neil");
    EXPECT_EQ(CodeOf([&] { rs->GetValue("nope"); }), adErrItemNotFound);
    EXPECT_EQ(CodeOf([&] { rs->GetValue(7); }), adErrItemNotFound);
    rs->Close();
    EXPECT_EQ(rs->GetState(), adStateClosed);
    // After Close, moving is an error, but asking for the field count is not and gives 0.
    EXPECT_EQ(CodeOf([&] { rs->MoveFirst(); }), adErrObjectClosed);
    EXPECT_EQ(rs->FieldCount(), 0);
}

TEST_F(SqliteTest, Find) {
    RecordsetPtr rs = Open("SELECT id, name, n, d FROM T ORDER BY id");
    // Find starts at the current row and goes forward, so the test returns to the first row before
    // most searches. Otherwise a match further up would be missed.
    rs->Find("n=2");
    EXPECT_EQ(rs->GetValue("name").GetText(), "beta");
    rs->MoveFirst();
    rs->Find("name = 'O''Neil'");
    EXPECT_EQ(rs->GetValue("n").GetI4(), 3);
    rs->MoveFirst();
    // Jet's * is taken as a wildcard, and so is the % of SQL below.
    rs->Find("name LIKE 'b*'");
    EXPECT_EQ(rs->GetValue("n").GetI4(), 2);
    rs->MoveFirst();
    rs->Find("name LIKE '%NEI%'");  // case-insensitive
    EXPECT_EQ(rs->GetValue("n").GetI4(), 3);
    rs->MoveFirst();
    // Equality ignores case as well: the stored name is beta.
    rs->Find("name = 'BETA'");
    EXPECT_EQ(rs->GetValue("n").GetI4(), 2);
    rs->MoveFirst();
    rs->Find("n > 1", 1);  // skip the current row
    EXPECT_EQ(rs->GetValue("n").GetI4(), 2);
    // A search without a match throws nothing and leaves the cursor at EOF, so callers check IsEOF
    // afterwards.
    rs->Find("n=99");
    EXPECT_TRUE(rs->IsEOF());
    rs->MoveLast();
    // Starting at row 3, whose n is 3 and not below 3, the search steps back to row 2.
    rs->Find("n < 3", 0, adSearchBackward);
    EXPECT_EQ(rs->GetValue("n").GetI4(), 2);
    rs->MoveFirst();
    // In SQL a comparison with NULL is never true; here it finds the row whose d is NULL, which is
    // beta.
    rs->Find("d = NULL");
    EXPECT_EQ(rs->GetValue("n").GetI4(), 2);
    rs->MoveFirst();
    // Dates stand between # signs, as in Jet, and are compared as dates with time.
    rs->Find("d = #2010-01-02 03:04:05#");
    EXPECT_EQ(rs->GetValue("n").GetI4(), 3);
    // A criterion without a comparison is a bad argument. One that is well formed but names an
    // unknown column is a missing item.
    EXPECT_EQ(CodeOf([&] { rs->Find("nonsense"); }), adErrInvalidArgument);
    EXPECT_EQ(CodeOf([&] { rs->Find("zz = 1"); }), adErrItemNotFound);
}

TEST_F(SqliteTest, RequerySeesNewRows) {
    RecordsetPtr rs = Open("SELECT id FROM T");
    rs->MoveLast();
    m_conn->Execute("INSERT INTO T (name) VALUES ('gamma')", nullptr, adExecuteNoRecords);
    // The recordset holds the rows as they were when it was opened, so the new one does not show
    // until Requery runs the query again. That also gives up the position: the cursor goes from
    // row 3 back to row 1.
    EXPECT_EQ(rs->GetRecordCount(), 3);
    rs->Requery();
    EXPECT_EQ(rs->GetRecordCount(), 4);
    EXPECT_EQ(rs->GetAbsolutePosition(), 1);
}

TEST_F(SqliteTest, ReadOnlyRefusesEdits) {
    RecordsetPtr rs = Open("SELECT id, name FROM T");
    EXPECT_FALSE(rs->IsUpdatable());
    EXPECT_EQ(CodeOf([&] { rs->PutValue(1, Variant("x")); }), adErrFeatureNotAvailable);
    EXPECT_EQ(CodeOf([&] { rs->AddNew(); }), adErrFeatureNotAvailable);
    // The lock would allow edits here, but a count has no table column to write to, so the
    // recordset is still not updatable.
    RecordsetPtr expr = Open("SELECT count(*) FROM T", adLockOptimistic);
    EXPECT_FALSE(expr->IsUpdatable());
    EXPECT_EQ(CodeOf([&] { expr->AddNew(); }), adErrFeatureNotAvailable);
}

TEST_F(SqliteTest, EditUpdateAndCancel) {
    RecordsetPtr rs = Open("SELECT id, name, n, d, flag FROM T ORDER BY id", adLockOptimistic);
    ASSERT_TRUE(rs->IsUpdatable());
    // The new value is kept in the recordset until Update. GetValue shows it at once, and
    // CancelUpdate brings back the value read from the table.
    rs->PutCollect(Variant("name"), Variant("ALPHA"));
    EXPECT_EQ(rs->GetEditMode(), adEditInProgress);
    EXPECT_EQ(rs->GetValue(1).GetText(), "ALPHA");
    rs->CancelUpdate();
    EXPECT_EQ(rs->GetValue(1).GetText(), "alpha");
    rs->PutCollect(Variant("name"), Variant("ALPHA"));
    // Day 40000 counted from 1899-12-30 is 2009-07-06, and .25 of a day is 06:00.
    rs->PutCollect(Variant("d"), Variant::Date(40000.25));
    rs->Update();
    EXPECT_EQ(rs->GetEditMode(), adEditNone);
    RecordsetPtr check = m_conn->Execute("SELECT name, d FROM T WHERE id = 1");
    EXPECT_EQ(check->GetValue(0).GetText(), "ALPHA");
    EXPECT_EQ(check->GetValue(1).AsString(), "2009-07-06 06:00:00");
    // A second edit of the same row finds it by the values just written.
    rs->PutCollect(Variant("n"), Variant(int32_t{100}));
    rs->Update();
    EXPECT_EQ(m_conn->Execute("SELECT n FROM T WHERE id = 1")->GetValue(0).GetI4(), 100);
    // Moving saves a pending edit, as ADO does.
    rs->PutCollect(Variant("n"), Variant(int32_t{101}));
    // No Update is called here; the move itself writes n = 101 before going on to row 2.
    rs->MoveNext();
    EXPECT_EQ(m_conn->Execute("SELECT n FROM T WHERE id = 1")->GetValue(0).GetI4(), 101);
    // NULL originals are matched null-safely.
    EXPECT_TRUE(rs->GetValue("d").IsNull());
    rs->PutCollect(Variant("name"), Variant("BETA"));
    // Row 2 has NULL in d. With a plain = in the WHERE that row would never match, and the save
    // would look like a concurrency violation.
    rs->Update();
    EXPECT_EQ(m_conn->Execute("SELECT name FROM T WHERE id = 2")->GetValue(0).GetText(), "BETA");
}

TEST_F(SqliteTest, ChangedRowGivesConcurrencyViolation) {
    RecordsetPtr rs = Open("SELECT id, name, n FROM T ORDER BY id", adLockOptimistic);
    // The recordset has read n = 1 already. Only the name is edited afterwards, yet the save
    // fails, since the unedited columns are compared with their original values too.
    m_conn->Execute("UPDATE T SET n = 50 WHERE id = 1", nullptr, adExecuteNoRecords);
    rs->PutCollect(Variant("name"), Variant("changed"));
    EXPECT_EQ(CodeOf([&] { rs->Update(); }), DB_E_CONCURRENCYVIOLATION);
    // HRESULT is signed and this code is negative as such, hence the cast for comparing it with
    // the unsigned constant.
    EXPECT_EQ(static_cast<uint32_t>(DB_E_CONCURRENCYVIOLATION), 0x80040E38u);
    // The violation is found by the recordset, but it is listed with the connection's errors as
    // well.
    EXPECT_EQ(m_conn->GetErrors().Item(m_conn->GetErrors().Count() - 1).number, DB_E_CONCURRENCYVIOLATION);
    // A refused save keeps the edit pending; the caller decides whether to drop it.
    EXPECT_EQ(rs->GetEditMode(), adEditInProgress);
    rs->CancelUpdate();
    EXPECT_EQ(rs->GetValue("name").GetText(), "alpha");
    EXPECT_EQ(m_conn->Execute("SELECT name FROM T WHERE id = 1")->GetValue(0).GetText(), "alpha");
    // A row deleted meanwhile.
    rs->MoveNext();
    m_conn->Execute("DELETE FROM T WHERE id = 2", nullptr, adExecuteNoRecords);
    EXPECT_EQ(CodeOf([&] { rs->Delete(); }), DB_E_CONCURRENCYVIOLATION);
    // The row has gone from the table, but the refused Delete leaves it in the recordset, which
    // still counts three.
    EXPECT_EQ(rs->GetRecordCount(), 3);
}

// Rows alike in every selected column: the WHERE built from the original
// values matches both, so a save or delete must be refused and change
// nothing, in a transaction of the caller's or outside one.
TEST_F(SqliteTest, IdenticalRowsAreNeitherUpdatedNorDeletedTogether) {
    m_conn->Execute("INSERT INTO T (name, n) VALUES ('twin', 7); INSERT INTO T (name, n) VALUES ('twin', 7);",
                    nullptr, adExecuteNoRecords);
    // Asks the table itself, past the recordset, and takes part in the caller's transaction
    // because it uses the same connection.
    auto count = [&](const char* where) {
        return m_conn->Execute(std::string("SELECT count(*) FROM T WHERE ") + where)->GetValue(0).GetI4();
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        if (inTransaction)
            m_conn->BeginTrans();
        // The query leaves out id, the one column in which the twins differ.
        RecordsetPtr rs = Open("SELECT name, n FROM T WHERE name = 'twin'", adLockOptimistic);
        ASSERT_EQ(rs->GetRecordCount(), 2);
        rs->PutCollect(Variant("n"), Variant(int32_t{8}));
        EXPECT_EQ(CodeOf([&] { rs->Update(); }), E_FAIL);
        EXPECT_EQ(count("n = 8"), 0);
        // Brings n back to 7. The Delete that follows must look for the original values, and these
        // fit both rows.
        rs->CancelUpdate();
        EXPECT_EQ(rs->GetValue("n").GetI4(), 7);
        EXPECT_EQ(CodeOf([&] { rs->Delete(); }), E_FAIL);
        EXPECT_EQ(count("name = 'twin'"), 2);
        // The row is taken out of the recordset just when the table has really lost it.
        EXPECT_EQ(rs->GetRecordCount(), 2);
        if (inTransaction) {
            // The caller's transaction is still open and still its own.
            EXPECT_TRUE(m_conn->InTransaction());
            m_conn->Execute("DELETE FROM T WHERE id = 1", nullptr, adExecuteNoRecords);
            // Undoes the deletion of row 1. Had the refused save or delete ended the transaction,
            // the deletion would have been final and the count below 0.
            m_conn->RollbackTrans();
            EXPECT_EQ(count("id = 1"), 1);
        }
    }
    // A row of its own still saves, and what a trigger changes besides does
    // not count against the one row.
    m_conn->Execute("CREATE TABLE Audit (what TEXT);"
                    "CREATE TRIGGER TAudit AFTER UPDATE ON T BEGIN INSERT INTO Audit VALUES ('a'), ('b'); END;",
                    nullptr, adExecuteNoRecords);
    // The trigger adds two rows for each update of T. Counting those too would make 1 + 2 = 3
    // changed rows, and this good save would be refused like the twins.
    RecordsetPtr one = Open("SELECT id, name FROM T WHERE id = 2", adLockOptimistic);
    one->PutCollect(Variant("name"), Variant("solo"));
    one->Update();
    EXPECT_EQ(count("name = 'solo'"), 1);
    // Exactly two rows also show that the update ran once. The refused saves above came before the
    // trigger existed.
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM Audit")->GetValue(0).GetI4(), 2);
    // The save outside a caller's transaction must have closed the one it opened for itself.
    EXPECT_FALSE(m_conn->InTransaction());
}

TEST_F(SqliteTest, AddNewReadsTheRowBack) {
    RecordsetPtr rs = Open("SELECT id, name, n, d, flag FROM T ORDER BY id", adLockOptimistic);
    rs->AddNew();
    EXPECT_EQ(rs->GetEditMode(), adEditAdd);
    // The new row is the current one from AddNew on, before anything is written.
    EXPECT_FALSE(rs->IsEOF());
    rs->PutCollect(Variant("name"), Variant("delta"));
    rs->PutCollect(Variant("d"), Variant::Date(38051.0));
    rs->PutCollect(Variant("flag"), Variant(true));
    rs->Update();
    EXPECT_EQ(rs->GetRecordCount(), 4);
    // The row goes to the end of the recordset and stays current.
    EXPECT_EQ(rs->GetAbsolutePosition(), 4);
    EXPECT_EQ(rs->GetValue("id").GetI4(), 4);  // the automatic number
    EXPECT_TRUE(rs->GetValue("n").IsNull());
    // The values come back with the types of their declared columns, as in a row read by the
    // query.
    EXPECT_EQ(rs->GetValue("d").Type(), VT_DATE);
    EXPECT_EQ(rs->GetValue("flag").Type(), VT_BOOL);
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM T WHERE name = 'delta'")->GetValue(0).GetI4(), 1);
    // And the new row can be edited at once.
    rs->PutCollect(Variant("n"), Variant(int32_t{9}));
    // Works because Update brought the id back. With the id still empty in the recordset, the
    // original values would not match the stored row.
    rs->Update();
    EXPECT_EQ(m_conn->Execute("SELECT n FROM T WHERE id = 4")->GetValue(0).GetI4(), 9);
    // An add thrown away leaves nothing.
    rs->AddNew();
    rs->PutCollect(Variant("name"), Variant("never"));
    // Ends the add without writing, so the table keeps the three fixture rows and delta.
    rs->CancelUpdate();
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(), 4);
}

TEST_F(SqliteTest, DeleteKeepsPositionLikeAdo) {
    RecordsetPtr rs = Open("SELECT id, name FROM T ORDER BY id", adLockOptimistic);
    rs->MoveNext();
    // The count falls at once, but the cursor stays on the place of the deleted row, where there
    // is nothing to read until the next move.
    rs->Delete();
    EXPECT_EQ(rs->GetRecordCount(), 2);
    EXPECT_EQ(CodeOf([&] { rs->GetValue(0); }), adErrNoCurrentRecord);
    // One step leads to id 3 and does not skip it, so a loop that deletes and then moves on visits
    // each row.
    rs->MoveNext();
    EXPECT_EQ(rs->GetValue(0).GetI4(), 3);
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(), 2);
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
}

TEST_F(SqliteTest, TransactionsOneLevel) {
    m_conn->BeginTrans();
    EXPECT_TRUE(m_conn->InTransaction());
    // A second begin is refused but does not harm the first: the rollback below still undoes the
    // DELETE.
    EXPECT_EQ(CodeOf([&] { m_conn->BeginTrans(); }), adErrIllegalOperation);
    m_conn->Execute("DELETE FROM T", nullptr, adExecuteNoRecords);
    m_conn->RollbackTrans();
    EXPECT_EQ(m_conn->Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(), 3);
    EXPECT_EQ(CodeOf([&] { m_conn->CommitTrans(); }), adErrNoTransaction);
    m_conn->BeginTrans();
    m_conn->Execute("DELETE FROM T WHERE id = 1", nullptr, adExecuteNoRecords);
    m_conn->CommitTrans();
    // A separate connection sees what is committed to the file, not what the first one has
    // pending.
    auto other = Connection::Create();
    other->Open("Provider=SQLite;Data Source=" + m_path);
    EXPECT_EQ(other->Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(), 2);
}

// An immediate begin takes SQLite's write lock at once: a second writer is
// refused before the first has written anything; the deferred begin takes
// none until the first write.
TEST_F(SqliteTest, ImmediateBeginTakesTheWriteLock) {
    // A second writer that goes straight to SQLite, so the lock is tested on the file and not
    // inside the connection class.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &raw), SQLITE_OK);
    // Without waiting, a taken lock shows as SQLITE_BUSY at once.
    sqlite3_busy_timeout(raw, 0);
    for (const Connection::Begin begin : {Connection::Begin::Deferred, Connection::Begin::Immediate}) {
        SCOPED_TRACE(begin == Connection::Begin::Immediate ? "immediate" : "deferred");
        m_conn->BeginTrans(begin);
        // Asks for the write lock itself: it succeeds while the deferred transaction has written
        // nothing and fails against the immediate one.
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, begin == Connection::Begin::Immediate ? SQLITE_BUSY : SQLITE_OK);
        // The lock must be given back, or the immediate begin of the next round would be the one
        // that is refused.
        if (rc == SQLITE_OK)
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        m_conn->RollbackTrans();
    }
    sqlite3_close(raw);
}

TEST_F(SqliteTest, ConnectionStringSyntax) {
    auto c = Connection::Create();
    // Quoted values with doubled quotes, blanks, any case of names.
    const std::string dir = m_dir.Path() + "/q\"x";
    // The directory name contains a double quote, so the path can be written in the string just by
    // doubling it.
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    // Reads as the file "a b.db" in that directory. Blanks around names and values are dropped,
    // names and the provider may be in any case, single quotes work too, and yes stands for True.
    c->Open("  provider = 'sqlite' ; DATA SOURCE=\"" + m_dir.Path() + "/q\"\"x/a b.db\"; create=yes");
    // SQLite writes the file's header with the first change, so a table is needed before the
    // format can be recognised.
    c->Execute("CREATE TABLE x(a)", nullptr, adExecuteNoRecords);
    c->Close();
    EXPECT_EQ(DetectFileFormat(dir + "/a b.db"), "SQLite");
}

// The connection string a connection hands out is masked: it is there to be
// logged or shown, and the password stays inside.
TEST_F(SqliteTest, ConnectionStringIsHandedOutMasked) {
    auto c = Connection::Create();
    // The password contains a semicolon inside its quotes. Masking that cut at the first semicolon
    // would leave its tail readable.
    c->Open("Provider=SQLite;Data Source=" + m_path + ";User Id=clerk;Password=\"s3cr;et\";Mode=Share");
    // The user is masked as well, and both masks have eight characters whatever the length behind
    // them. The other parts keep their order and spelling.
    EXPECT_EQ(c->GetConnectionString(),
              "Provider=SQLite;Data Source=" + m_path + ";User Id=********;Password=********;Mode=Share");
    c->Close();
    EXPECT_EQ(c->GetConnectionString(), "");
}

TEST_F(SqliteTest, DialectOperations) {
    const Dialect& d = m_conn->GetDialect();
    std::string error;
    EXPECT_TRUE(d.AddColumnIfMissing(*m_conn, "T", "extra", "INTEGER", "NULL DEFAULT 7", &error)) << error;
    // SQLite column names ignore case, so EXTRA is the column just added. The call succeeds
    // without a change, and the value read next is the first default.
    EXPECT_TRUE(d.AddColumnIfMissing(*m_conn, "T", "EXTRA", "INTEGER", "NULL", &error)) << error;
    EXPECT_EQ(m_conn->Execute("SELECT extra FROM T WHERE id = 1")->GetValue(0).GetI4(), 7);
    EXPECT_FALSE(d.AddColumnIfMissing(*m_conn, "NoTable", "c", "INTEGER", "NULL", &error));
    EXPECT_FALSE(error.empty());
    // Succeeds here too, so callers need not ask which engine they have; SQLite takes explicit ids
    // anyway.
    EXPECT_TRUE(d.SetIdentityInsert(*m_conn, "T", true, &error));
    // main is SQLite's own name for the database file a connection was opened on.
    EXPECT_EQ(m_conn->Execute(d.LogicalFileNamesSql())->GetValue("FN1").GetText(), "main");
    // Jet's integer division and modulo.
    EXPECT_EQ(m_conn->Execute("SELECT " + d.Modulo(d.IntegerDivide("13", "4"), "2"))->GetValue(0).GetI4(), 1);
    EXPECT_EQ(m_conn->Execute("SELECT " + d.Concat("'a'", "'b'"))->GetValue(0).GetText(), "ab");
    // A date with time such as 2004-03-05 00:00:00 has 19 characters.
    EXPECT_EQ(m_conn->Execute("SELECT " + d.NowExpression())->GetValue(0).AsString().size(), 19u);
    m_conn->Execute("INSERT INTO T (name) VALUES ('x')", nullptr, adExecuteNoRecords);
    // The fixture used ids 1 to 3, so the row just added is 4.
    EXPECT_EQ(m_conn->Execute(d.LastIdentitySql())->GetValue(0).GetI4(), 4);

    // Backup with the backup API; NOINIT refuses an existing file.
    const std::string backup = m_dir.Path() + "/backup.db";
    EXPECT_TRUE(d.Backup(*m_conn, "", backup, true, &error)) << error;
    // The same file is tried three times: made, refused with the overwrite flag off, and
    // overwritten with it on.
    EXPECT_FALSE(d.Backup(*m_conn, "", backup, false, &error));
    EXPECT_TRUE(d.Backup(*m_conn, "", backup, true, &error)) << error;
    // Restore as a new database file; an existing one is never replaced.
    const std::string restored = m_dir.Path() + "/restored.db";
    // On SQLite the new database is the file given as data path; R is just the name in the call.
    EXPECT_TRUE(d.RestoreAsNewDatabase(*m_conn, "R", backup, "", restored, "", "", &error)) << error;
    EXPECT_FALSE(d.RestoreAsNewDatabase(*m_conn, "R", backup, "", restored, "", "", &error));
    EXPECT_NE(error.find("exists"), std::string::npos);
    auto r = Connection::Create();
    r->Open("Provider=SQLite;Data Source=" + restored);
    // Three fixture rows and the x added before the backup.
    EXPECT_EQ(r->Execute("SELECT count(*) FROM T")->GetValue(0).GetI4(), 4);
    // A backup that is not there is reported through the return value, not by an exception.
    EXPECT_FALSE(d.RestoreAsNewDatabase(*m_conn, "R", m_dir.Path() + "/none", "", m_dir.Path() + "/n2.db", "", "",
                                        &error));
}

// A step that fails midway is cleaned up on its way out: a recordset whose
// query fails keeps no connection, and a save the engine refuses leaves
// neither its own transaction nor a savepoint in the caller's behind.
TEST_F(SqliteTest, FailedStepsCleanUpBehindThem) {
    RecordsetPtr bad = Recordset::Create();
    EXPECT_EQ(CodeOf([&] { bad->Open("SELECT nope FROM T", m_conn, adOpenStatic, adLockReadOnly, adCmdText); }),
              DB_E_ERRORSINCOMMAND);
    // A failed Open must not leave the recordset holding on to the connection it was given.
    EXPECT_FALSE(bad->GetActiveConnection());

    // The three names differ, so the index can be made, and from here on a repeated name is
    // refused by the engine.
    m_conn->Execute("CREATE UNIQUE INDEX TName ON T (name)", nullptr, adExecuteNoRecords);
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        if (inTransaction)
            m_conn->BeginTrans();
        RecordsetPtr rs = Open("SELECT id, name FROM T WHERE id = 2", adLockOptimistic);
        // Row 1 has this name, so the save fails in the engine itself, after the save has begun
        // its own transaction or savepoint.
        rs->PutCollect(Variant("name"), Variant("alpha"));
        EXPECT_EQ(CodeOf([&] { rs->Update(); }), DB_E_INTEGRITYVIOLATION);
        rs->CancelUpdate();
        // The state is as before the save: still open if the caller had begun a transaction, none
        // if not.
        EXPECT_EQ(m_conn->InTransaction(), inTransaction);
        if (inTransaction)
            m_conn->CommitTrans();  // no savepoint of the save is left to end it early
        // The next save works and stays.
        rs->PutCollect(Variant("name"), Variant(inTransaction ? "gamma" : "delta"));
        // The two rounds write different names, delta and then gamma, so a save that was lost in
        // the second round could not pass for the first one's.
        rs->Update();
        EXPECT_EQ(m_conn->Execute("SELECT name FROM T WHERE id = 2")->GetValue(0).GetText(),
                  inTransaction ? "gamma" : "delta");
    }
}

// A file opened with "Text Encoding=UTF-8" keeps its texts as UTF-8 (what
// sqlite3 shows), bound or written in the SQL, and gives them back in the
// system's form; a connection without it sees the stored bytes.
TEST_F(SqliteTest, Utf8TextEncoding) {
    const std::string path = m_dir.Path() + "/u.db";
    auto c = Connection::Create();
    c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + path + "\";Create=True;Text Encoding=UTF-8");
    c->Execute("CREATE TABLE U (t VARCHAR(255))", nullptr, adExecuteNoRecords);
    // The é is one byte, E9, in Windows-1252 and is stored as the two bytes C3 A9.
    c->ExecuteParams("INSERT INTO U (t) VALUES (?)", {Variant(std::string("Caf\xE9"))}, nullptr, adExecuteNoRecords);
    // These bytes are valid UTF-8 already, an omega, which Windows-1252 does not have. They are
    // stored as they are and not encoded a second time.
    c->ExecuteParams("INSERT INTO U (t) VALUES (?)", {Variant(std::string("\xCE\xA9mega"))}, nullptr,
                     adExecuteNoRecords);
    // Here the euro sign, byte 80, stands in the SQL text itself, so the statement is converted
    // and not just the bound values. It is stored as E2 82 AC.
    c->Execute("INSERT INTO U (t) VALUES ('\x80 5')", nullptr, adExecuteNoRecords);
    c->Close();

    // Looks at the stored bytes with a separate program, so a matching error in writing and
    // reading cannot hide. Without the tool this part is left out.
    if (qvtest::ToolOrSkip("sqlite3")) {
        EXPECT_EQ(qvtest::RunToolText({"sqlite3", "-readonly", path, "SELECT hex(t) FROM U"}).value_or(""),
                  "436166C3A9\nCEA96D656761\nE282AC2035\n");
    }

    // Opens the file afresh with the given options added to the connection string, and collects
    // the texts in the order they were inserted.
    auto read = [&](const std::string& options) {
        auto r = Connection::Create();
        r->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + path + "\"" + options);
        RecordsetPtr rows = r->Execute("SELECT t FROM U");
        std::vector<std::string> texts;
        for (; !rows->IsEOF(); rows->MoveNext())
            texts.push_back(rows->GetValue(0).AsString());
        return texts;
    };
    EXPECT_EQ(read(";Text Encoding=UTF-8"), (std::vector<std::string>{"Caf\xE9", "\xCE\xA9mega", "\x80 5"}));
    // Without the option nothing is converted, so é and the euro sign show their UTF-8 bytes. The
    // omega reads the same both ways.
    EXPECT_EQ(read(""), (std::vector<std::string>{"Caf\xC3\xA9", "\xCE\xA9mega", "\xE2\x82\xAC 5"}));
}

// A repository's background thread and the user's thread share one
// connection: statements from both run one at a time and none is lost.
TEST_F(SqliteTest, TwoThreadsShareOneConnection) {
    m_conn->Execute("CREATE TABLE C (k INTEGER PRIMARY KEY, v INTEGER)", nullptr, adExecuteNoRecords);
    constexpr int kEach = 1500;
    std::atomic<int> failures{0};
    // The two bases keep the keys apart, 0 to 1499 and 1000000 to 1001499, so a key clash cannot
    // be the reason for a failure.
    auto work = [&](int base) {
        for (int i = 0; i < kEach; ++i) {
            try {
                m_conn->ExecuteParams("INSERT INTO C (k, v) VALUES (?, ?)", {Variant(base + i), Variant(i)}, nullptr,
                                      adExecuteNoRecords);
                // Reading between the inserts mixes queries with writes on the shared connection.
                RecordsetPtr rs = m_conn->Execute("SELECT COUNT(*) FROM C");
                if (!rs || rs->IsEOF())
                    ++failures;
            } catch (const ComError&) {
                // Caught inside the worker, because an exception leaving a thread's function ends
                // the whole program.
                ++failures;
            }
        }
    };
    std::thread other(work, 1000000);
    // The second worker runs on this thread at the same time. The join comes before the totals are
    // read.
    work(0);
    other.join();
    EXPECT_EQ(failures.load(), 0);
    RecordsetPtr rs = m_conn->Execute("SELECT COUNT(*) FROM C");
    // 1500 rows from each thread make 3000; a lost insert that threw nothing would show here.
    EXPECT_EQ(rs->GetCollect(Variant(int32_t{0})).AsLong(), 2 * kEach);
}

// A connection kept to its thread: that thread goes on using it (a
// recordset's edit too), and any call from a second thread ends the program
// naming the call, in this build as in every other.
TEST_F(SqliteTest, AConnectionKeptToOneThreadRefusesASecondThread) {
    m_conn->KeepToThread(std::this_thread::get_id());
    EXPECT_NO_THROW(m_conn->Execute("SELECT COUNT(*) FROM T"));
    // The recordset goes through the kept connection, so its edits are bound to the same thread.
    RecordsetPtr rs = Open("SELECT id, n FROM T ORDER BY id", adLockOptimistic);
    rs->PutCollect(Variant(std::string("n")), Variant(int32_t{9}));
    EXPECT_NO_THROW(rs->Update());
    // Waits for the thread, so the call has finished before the helper returns.
    const auto fromAnotherThread = [this](const std::function<void()>& call) {
        std::thread other(call);
        other.join();
    };
    // A death test runs its statement in a child process. The program that ends is the child, and
    // the connection here stays usable for the checks that follow.
    EXPECT_DEATH(fromAnotherThread([this] { m_conn->Execute("SELECT 1"); }), "Execute: a connection kept to one thread");
    EXPECT_DEATH(fromAnotherThread([this] { m_conn->BeginTrans(); }), "BeginTrans: a connection kept to one thread");
    // No call is named in the expected text, since the recordset chooses which connection call it
    // makes. The edit happens in the child process, so rs has nothing pending here.
    EXPECT_DEATH(fromAnotherThread([rs] {
                     rs->PutCollect(Variant(std::string("n")), Variant(int32_t{10}));
                     rs->Update();
                 }),
                 "a connection kept to one thread was used from another thread");
    // Released, it may be shared again.
    m_conn->KeepToThread({});
    // An empty thread id lifts the restriction. The check stands inside the thread because an
    // exception leaving it would end the program.
    fromAnotherThread([this] { EXPECT_NO_THROW(m_conn->Execute("SELECT 1")); });
}
