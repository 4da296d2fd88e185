// The data access layer against the tests' own Firebird server: the
// external transaction, the operation pattern's transactions, the
// stored-procedure calls (on stand-in procedures of the repository's names
// and result columns), identity sources, blobs, dates and the errors of
// logins and lock conflicts.
#include "platform/ibpp/tests/fb_server.h"
#include "repository/firebird/database.h"
#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/tests/isql.h"
#include "repository/firebird/tests/repokit.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

using qvdbtest::CatchRepository;
using qvdbtest::Ident;

using qvfbtest::FbRun;
using qvfbtest::FbScratchDatabase;
using qvfbtest::FbServer;

// Stand-ins of the repository's procedures: each records its call in CALLS
// and answers SUCCESS 0 when the second identifier is all zeros, no row when
// the first is all F.
const char* const kTwoIdentProcs[] = {"AddCaseUser",    "RemoveCaseUser",    "AddBusinessUser",
                                      "RemoveBusinessUser", "AddSessionUser", "RemoveSessionUser"};

class QvdbServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp here, leaving scratch and db null.
        if (!fb.Available())
            GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
        scratch = std::make_unique<FbScratchDatabase>(fb, "qvdb");
        const IBPP::Database& raw = scratch->db();
        FbRun(raw, "CREATE TABLE CALLS (PROC VARCHAR(40), A VARCHAR(16), B VARCHAR(16), N INTEGER)");
        // UID may be NULL, which the test of unexpected NULLs needs. ID is the key, so each test
        // has to use its own numbers.
        FbRun(raw, "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, UID VARCHAR(16), WHEN_ TIMESTAMP, "
                   "DATA BLOB SUB_TYPE BINARY)");
        // The EXIT comes before the INSERT, so a call that gives no row leaves no record in CALLS,
        // while one that answers SUCCESS 0 does. The number of records checked later depends on
        // this.
        for (const char* name : kTwoIdentProcs)
            FbRun(raw, std::string("CREATE PROCEDURE sp_") + name +
                           " (a VARCHAR(16), b VARCHAR(16)) RETURNS (success INTEGER) AS BEGIN "
                           "IF (a = 'FFFFFFFFFFFFFFFF') THEN EXIT; "
                           "INSERT INTO CALLS (PROC, A, B) VALUES ('" + name + "', :a, :b); "
                           "success = IIF(b = '0000000000000000', 0, 1); SUSPEND; END");
        // These three give back the number they received as SUCCESS, so flags of 8 read as true
        // and flags of 0 as false. The lease call passes its fixed 30 and therefore reads as true.
        for (const char* name : {"SetCaseFlags", "ResetCaseFlags", "RenewCaseLease"})
            FbRun(raw, std::string("CREATE PROCEDURE sp_") + name +
                           " (a VARCHAR(16), b VARCHAR(16), n INTEGER) RETURNS (success INTEGER) AS BEGIN "
                           "INSERT INTO CALLS (PROC, A, B, N) VALUES ('" + name + "', :a, :b, :n); "
                           "success = n; SUSPEND; END");
        // The role procedures give the fixed role 7 and record nothing in CALLS.
        for (const char* name : {"GetImplicitBusinessRole", "GetImplicitCaseRole"})
            FbRun(raw, std::string("CREATE PROCEDURE sp_") + name +
                           " (a VARCHAR(16), b VARCHAR(16)) RETURNS (rl_uid INTEGER) AS BEGIN "
                           "IF (a = 'FFFFFFFFFFFFFFFF') THEN EXIT; rl_uid = 7; SUSPEND; END");
        FbRun(raw, "CREATE SEQUENCE S_ROLE");
        FbRun(raw, "CREATE SEQUENCE S_QUARREL");
        FbRun(raw, "CREATE PROCEDURE ROLE_UID_GEN RETURNS (rl_uid INTEGER) AS BEGIN "
                   "rl_uid = NEXT VALUE FOR S_ROLE; SUSPEND; END");
        // The added 100 keeps this source apart from the role one: its first number is 101, so a
        // mix-up of the two would show.
        FbRun(raw, "CREATE PROCEDURE QUARREL_UID_GEN RETURNS (q_uid INTEGER) AS BEGIN "
                   "q_uid = NEXT VALUE FOR S_QUARREL + 100; SUSPEND; END");
        // The SUSPEND is never reached, so a SELECT from this procedure works but finds no row,
        // which is the case the identity call must answer with -1.
        FbRun(raw, "CREATE PROCEDURE DT_UID_GEN RETURNS (dt_uid INTEGER) AS BEGIN "
                   "IF (1 = 0) THEN SUSPEND; END");
        // Connected last, once the tables and procedures it will use are committed. The last
        // argument is the where text that a failed login would carry.
        db = new QVDB::IDatabase(nullptr);
        db->Connect(fb.server, scratch->path(), fb.user, fb.password, "IFactoryBuilder::Connect");
    }
    void TearDown() override
    {
        // db is null when SetUp skipped the test.
        if (db)
            db->Disconnect();
    }

    // Inserts an item through the operation pattern, as an entity's write.
    void AddItem(int32_t id)
    {
        // The operation runs in the external transaction while that is started, and otherwise in a
        // write transaction of its own that is committed when the function returns. The tests tell
        // the two cases apart by CommittedCount.
        QVDB::RunOperation(*db, "IItem", "Add", QVDB::TransKind::Write, [&](QVDB::DbOperation& op) {
            IBPP::Statement st = op.NewStatement();
            st->Prepare("INSERT INTO ITEMS (ID, UID) VALUES (?, ?)");
            st->Set(1, id);
            st->Set(2, "0A0B");
            st->Execute();
        });
    }
    // Counted on a connection of its own, which sees only what is committed.
    int32_t CommittedCount(const std::string& table)
    {
        IBPP::Database other = fb.Factory(scratch->path());
        other->Connect();
        IBPP::Transaction tr = IBPP::TransactionFactory(other, IBPP::AccessMode::Read);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(other, tr);
        st->Execute("SELECT COUNT(*) FROM " + table);
        // Stays -1 if no row is fetched, so a failed read cannot pass for an empty table.
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        tr->Commit();
        return n;
    }

    // Members are destroyed in reverse order: first the database object, then the scratch
    // database, then the server they were made with. Keep this order of declaration.
    FbServer fb;
    std::unique_ptr<FbScratchDatabase> scratch;
    QVFC::TPtr<QVDB::IDatabase> db;
};

// Goes through the states of the external transaction: 1 while started, 0 after Commit or
// Rollback. A second Start and a Commit without a Start are accepted and change nothing.
TEST_F(QvdbServer, ExternalTransactionHoldsWritesUntilTheHostEndsIt)
{
    db->Start();
    EXPECT_EQ(db->GetState(), 1);
    db->Start();  // already started: nothing
    AddItem(1);
    AddItem(2);
    // Both items are written but not committed, so the other connection sees neither.
    EXPECT_EQ(CommittedCount("ITEMS"), 0);
    db->Rollback();
    EXPECT_EQ(db->GetState(), 0);
    EXPECT_EQ(CommittedCount("ITEMS"), 0);

    // Without it, each write commits on its own.
    AddItem(3);
    EXPECT_EQ(CommittedCount("ITEMS"), 1);
    db->Start();
    AddItem(4);
    db->Commit();
    // Item 3 was committed on its own and item 4 by the host's Commit, which makes two.
    EXPECT_EQ(CommittedCount("ITEMS"), 2);
    db->Commit();  // not started: nothing
    EXPECT_EQ(db->GetState(), 0);
}

TEST_F(QvdbServer, StoredProceduresAnswerFromTheirFirstRow)
{
    const QVFC::LIdent a = Ident("0102030405060708");
    const QVFC::LIdent b = Ident("a1b2c3d4e5f60718");
    QVDB::StoredProc& sp = db->GetStoredProc();
    EXPECT_TRUE(sp.AddCaseUser(a, b));
    EXPECT_TRUE(sp.RemoveCaseUser(a, b));
    EXPECT_TRUE(sp.AddBusinessUser(a, b));
    EXPECT_TRUE(sp.RemoveBusinessUser(a, b));
    EXPECT_TRUE(sp.AddSessionUser(a, b));
    EXPECT_TRUE(sp.RemoveSessionUser(a, b));
    EXPECT_TRUE(sp.SetCaseFlags(a, b, 8));
    EXPECT_FALSE(sp.ResetCaseFlags(a, b, 0));
    EXPECT_TRUE(sp.RenewCaseLease(a, b));
    EXPECT_EQ(sp.GetImplicitBusinessRole(a, b), 7);
    EXPECT_EQ(sp.GetImplicitCaseRole(a, b), 7);

    const QVFC::LIdent none = Ident("FFFFFFFFFFFFFFFF");
    const QVFC::LIdent zero = Ident("0000000000000000");
    EXPECT_FALSE(sp.AddCaseUser(none, b));  // no row
    EXPECT_FALSE(sp.AddCaseUser(a, zero));  // SUCCESS 0
    EXPECT_EQ(sp.GetImplicitCaseRole(none, b), -1);
    EXPECT_EQ(sp.GetImplicitBusinessRole(none, b), -1);

    // What the procedures were given, as an outside reader sees it.
    if (qvtest::ToolOrSkip("isql-fb")) {
        const std::string script = "SET LIST ON;\nSELECT PROC, A, B, N FROM CALLS WHERE PROC = 'RenewCaseLease';\n"
                                   "SELECT COUNT(*) AS CALLED FROM CALLS;\n";
        auto out = qvtest::RunToolText({"isql-fb", "-q", "-user", fb.user, "-password", fb.password,
                                        fb.server + ":" + scratch->path()},
                                       qvtest::Bytes(script.begin(), script.end()));
        ASSERT_TRUE(out.has_value());
        // The run of spaces is isql's list layout, which pads the column name to a fixed width. B
        // was given in lower case and arrives in upper case, as identifiers are written into the
        // SQL that way.
        EXPECT_NE(out->find("A                               0102030405060708"), std::string::npos) << *out;
        EXPECT_NE(out->find("B                               A1B2C3D4E5F60718"), std::string::npos) << *out;
        EXPECT_NE(out->find("N                               30"), std::string::npos) << *out;
        // Ten is made up of the nine success calls at the top and the one with the all-zero second
        // identifier. The role calls and the call without a row leave no record.
        EXPECT_NE(out->find("CALLED                          10"), std::string::npos) << *out;
    }

    // A caller's transaction is used as it is and ended by the caller.
    IBPP::Transaction mine = db->MakeTransaction(QVDB::TransKind::External);
    // Passing mine makes the call use it in place of a transaction of its own. It must still be
    // running afterwards, and rolling it back removes the eleventh record, so the count stays at
    // 10.
    mine->Start();
    EXPECT_TRUE(sp.AddCaseUser(b, a, mine));
    EXPECT_TRUE(mine->Started());
    mine->Rollback();
    EXPECT_EQ(CommittedCount("CALLS"), 10);

    // A missing procedure is a database error named after the call.
    FbRun(scratch->db(), "DROP PROCEDURE sp_AddSessionUser");
    const auto e = CatchRepository([&] { sp.AddSessionUser(a, b); });
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(e.GetCode(), 8);
    // The sub-code is the server's negative SQL code. It lies above -900 here; the codes -902 and
    // -913 met in the lock and login test are reported as code 12 instead of 8.
    EXPECT_LT(e.GetSubCode(), 0);
    EXPECT_GT(e.GetSubCode(), -900);
    EXPECT_EQ(std::string(e.GetWhere()), "StoredProc::AddSessionUser");
}

// Numbers are drawn one at a time and never given back. The role source goes on from first to
// first + 3 across a started and rolled back external transaction, so no number is handed out
// twice.
TEST_F(QvdbServer, IdentitySourcesTakeNumbersInTransactionsOfTheirOwn)
{
    const int32_t first = QVDB::db_identity(*db, QVDB::kIdentityRole);
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityRole), first + 1);
    // The first value of the sequence is 1, and the procedure adds 100. The role numbers drawn
    // before have no effect on it.
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityQuarrel), 101);
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityDocumentType), -1);  // no row
    // Taken at once, whatever becomes of the external transaction.
    db->Start();
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityRole), first + 2);
    db->Rollback();
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityRole), first + 3);
}

// The blob limit is 65536 bytes and includes that size: row 1 holds exactly as much, row 2 one
// byte more, and row 3 is empty. Row 0 carries the date for the last part.
TEST_F(QvdbServer, BlobsUpToTheLimitAndDates)
{
    const std::string exact(65536, 'e');
    const std::string over(65537, 'o');
    FbRun(scratch->db(), "INSERT INTO ITEMS (ID, WHEN_) VALUES (0, '2005-03-07 14:05:09')");
    QVDB::RunOperation(*db, "IItem", "Store", QVDB::TransKind::Write, [&](QVDB::DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO ITEMS (ID, DATA) VALUES (?, ?)");
        // The statement is prepared once and executed for each row with new parameters. Writing
        // the oversized blob succeeds; the limit applies when it is read.
        for (auto [id, bytes] : {std::pair<int32_t, const std::string*>{1, &exact}, {2, &over}}) {
            st->Set(1, id);
            st->Set(2, *bytes);
            st->Execute();
        }
        st->Set(1, 3);
        st->Set(2, std::string());
        st->Execute();
    });
    // Loads one blob into text. An ASSERT that fails in here leaves only the inner function, so
    // the test itself would go on. Get answers true for NULL, hence the ASSERT_FALSE.
    auto read = [&](int32_t id, QVFC::LString& text) {
        QVDB::RunOperation(*db, "IItem", "Load", QVDB::TransKind::Read, [&](QVDB::DbOperation& op) {
            IBPP::Statement st = op.NewStatement();
            st->Prepare("SELECT DATA FROM ITEMS WHERE ID = ?");
            st->Set(1, id);
            st->Execute();
            ASSERT_TRUE(st->Fetch());
            IBPP::Blob blob;
            ASSERT_FALSE(st->Get("DATA", blob));
            QVDB::db_blob2string(blob, text);
        });
    };
    QVFC::LString text;
    read(1, text);
    EXPECT_EQ(std::string(text), exact);
    // The size is refused before the target is touched, so text still holds the 65536 bytes from
    // the read before.
    const auto e = CatchRepository([&] { read(2, text); });
    EXPECT_EQ(e.GetCode(), 3);
    EXPECT_EQ(std::string(e.GetWhere()), "db_blob2buffer");
    EXPECT_EQ(std::string(text), exact);  // nothing was read
    // An empty blob leaves the target as it was and does not clear it, so callers that reuse a
    // string must reset it themselves.
    text = "kept";
    read(3, text);
    EXPECT_EQ(std::string(text), "kept");

    // RunOperation passes on what the function returns, here the converted date.
    const QVFC::LDate when = QVDB::RunOperation(*db, "IItem", "Date", QVDB::TransKind::Read,
                                                [&](QVDB::DbOperation& op) {
                                                    IBPP::Statement st = op.NewStatement();
                                                    st->Execute("SELECT WHEN_ FROM ITEMS WHERE ID = 0");
                                                    EXPECT_TRUE(st->Fetch());
                                                    IBPP::Timestamp ts;
                                                    st->Get("WHEN_", ts);
                                                    return QVDB::db_timestamp2date(ts);
                                                });
    EXPECT_EQ(when.Year(), 2005);
    // Months count from 0, so the stored 03 reads as 2, while Year gives the full year.
    EXPECT_EQ(when.Month(), 2);
    EXPECT_EQ(when.Day(), 7);
    EXPECT_EQ(when.Hour(), 14);
    EXPECT_EQ(when.Minute(), 5);
    EXPECT_EQ(when.Second(), 9);
}

// Row 2 is inserted first, then Required meets the NULL in row 1 and throws. The exception leaves
// the operation, whose own transaction is rolled back, so only row 1 remains. The error has
// category 1, not the database category 2, because the server itself reported nothing.
TEST_F(QvdbServer, UnexpectedNullRollsTheOwnTransactionBack)
{
    FbRun(scratch->db(), "INSERT INTO ITEMS (ID) VALUES (1)");
    const auto e = CatchRepository([&] {
        QVDB::RunOperation(*db, "ICase", "Load", QVDB::TransKind::Write, [&](QVDB::DbOperation& op) {
            IBPP::Statement st = op.NewStatement();
            st->Execute("INSERT INTO ITEMS (ID, UID) VALUES (2, 'AA')");
            st->Execute("SELECT UID FROM ITEMS WHERE ID = 1");
            EXPECT_TRUE(st->Fetch());
            QVFC::LString uid;
            // The last two arguments go into the error: the where text and the field name used in
            // the message.
            op.Required(st, "UID", uid, "ICase::Load", "UID");
        });
    });
    EXPECT_EQ(e.GetCategory(), 1);
    EXPECT_EQ(e.GetCode(), 19);
    EXPECT_EQ(std::string(e.GetMessage()), "Unexpected NULL in UID field");
    EXPECT_EQ(std::string(e.GetWhere()), "ICase::Load");
    EXPECT_EQ(CommittedCount("ITEMS"), 1);
}

// Provokes a lock conflict, a wrong password, a missing file and a reconnect with a transaction
// open, and checks the code each failure is turned into.
TEST_F(QvdbServer, LockConflictsAndLoginsBecomeRepositoryCodes)
{
    FbRun(scratch->db(), "INSERT INTO ITEMS (ID, UID) VALUES (1, 'A')");
    QVFC::TPtr<QVDB::IDatabase> other = new QVDB::IDatabase(nullptr);
    other->Connect(fb.server, scratch->path(), fb.user, fb.password, "IFactoryBuilder::Connect");
    // A snapshot of this object's, then the other's committed change.
    IBPP::Transaction mine = db->MakeTransaction(QVDB::TransKind::Write);
    // Starting before the other object's update is what creates the conflict: mine keeps its older
    // view of row 1, so its own update of the row is refused once the other change is committed.
    mine->Start();
    QVDB::RunOperation(*other, "ICase", "Lock", QVDB::TransKind::Write, [](QVDB::DbOperation& op) {
        op.NewStatement()->Execute("UPDATE ITEMS SET UID = 'B' WHERE ID = 1");
    });
    auto e = CatchRepository([&] {
        QVDB::RunOperation(
            *db, "ICase", "Lock", QVDB::TransKind::Write,
            [](QVDB::DbOperation& op) { op.NewStatement()->Execute("UPDATE ITEMS SET UID = 'C' WHERE ID = 1"); },
            mine);
    });
    EXPECT_EQ(e.GetCode(), 12);
    EXPECT_EQ(e.GetSubCode(), -913);
    EXPECT_EQ(std::string(e.GetWhere()), "ICase::Lock");
    // The failed operation leaves a caller's transaction to the caller, so it is ended here.
    mine->Rollback();

    QVFC::TPtr<QVDB::IDatabase> wrong = new QVDB::IDatabase(nullptr);
    e = CatchRepository([&] {
        wrong->Connect(fb.server, scratch->path(), fb.user, fb.password + "x", "IFactoryBuilder::Connect");
    });
    EXPECT_EQ(e.GetCode(), 12);
    // Same repository code as the lock conflict; the sub-code tells the two apart, -902 for the
    // login and -913 for the lock.
    EXPECT_EQ(e.GetSubCode(), -902);
    EXPECT_EQ(std::string(e.GetWhere()), "IFactoryBuilder::Connect");
    EXPECT_FALSE(wrong->IsConnected());
    e = CatchRepository([&] {
        // The object whose login failed can be used for another attempt. A missing database file
        // has its own code, 21.
        wrong->Connect(fb.server, fb.data + "/missing.fdb", fb.user, fb.password, "IFactoryBuilder::Connect");
    });
    EXPECT_EQ(e.GetCode(), 21);

    // A second Connect replaces the attachment and leaves no external
    // transaction running.
    db->Start();
    // Item 5 goes into the external transaction, which the second Connect drops without
    // committing. Only the row planted at the start is counted, and item 6 then commits on its own
    // as the second.
    AddItem(5);
    db->Connect(fb.server, scratch->path(), fb.user, fb.password, "IFactoryBuilder::Connect");
    EXPECT_EQ(db->GetState(), 0);
    EXPECT_EQ(CommittedCount("ITEMS"), 1);
    AddItem(6);
    EXPECT_EQ(CommittedCount("ITEMS"), 2);
}

// The calls on the repository's own procedures and identity sources, in a
// repository made by the schema's creation script through the server.
TEST(QvdbRepositoryServer, StoredProceduresOfTheSchema)
{
    FbServer fb;
    if (!fb.Available())
        GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
    // Firebird's tools take the password from this variable, so it need not be on the command
    // line. It has to be set before the repository is created and stays set until the test ends.
    qvtest::ScopedEnv iscPassword("ISC_PASSWORD", fb.password.c_str());
    const std::string path = fb.NewPath("repository");
    ASSERT_TRUE(qvdbtest::CreateRepository({"--server", fb.server}, path, "Stored procedures").has_value());
    const std::string database = fb.server + ":" + path;
    // The explicit COMMIT makes the user and the case visible to the connection opened below. User
    // A2 is deliberately not created.
    ASSERT_TRUE(qvdbtest::RunIsql(database, "INSERT INTO QVUser (u_uid, u_username) VALUES ('00000000000000A1', 'alice');\n"
                                            "INSERT INTO QVCase (c_uid, c_name, c_state) VALUES ('00000000000000C1', 'Case', 2);\n"
                                            "COMMIT;\n")
                    .has_value());

    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    db->Connect(fb.server, path, fb.user, fb.password, "IFactoryBuilder::Connect");
    QVDB::StoredProc& sp = db->GetStoredProc();
    const QVFC::LIdent caseId = Ident("00000000000000C1");
    const QVFC::LIdent user = Ident("00000000000000A1");
    const QVFC::LIdent stranger = Ident("00000000000000A2");
    EXPECT_TRUE(sp.AddCaseUser(caseId, user));
    EXPECT_FALSE(sp.AddCaseUser(caseId, stranger));  // no such user: SUCCESS 0
    // The role's number is up to the schema, so only its sign is checked, and that asking again
    // gives the same role and not a new one.
    const int32_t role = sp.GetImplicitCaseRole(caseId, user);
    EXPECT_GT(role, 0);
    EXPECT_EQ(sp.GetImplicitCaseRole(caseId, user), role);
    // Flag 8 is set and taken away again, then flag 1 is set. The state read back at the end must
    // be 1; a value of 9 would mean that 8 had stayed.
    EXPECT_TRUE(sp.SetCaseFlags(caseId, user, 8));
    EXPECT_TRUE(sp.RenewCaseLease(caseId, user));
    EXPECT_TRUE(sp.ResetCaseFlags(caseId, user, 8));
    EXPECT_TRUE(sp.SetCaseFlags(caseId, user, 1));

    // The role source may have been used before, so the test compares two numbers in a row and
    // expects no fixed value.
    const int32_t r1 = QVDB::db_identity(*db, QVDB::kIdentityRole);
    EXPECT_EQ(QVDB::db_identity(*db, QVDB::kIdentityRole), r1 + 1);
    EXPECT_GT(QVDB::db_identity(*db, QVDB::kIdentityDocumentType), 0);
    EXPECT_GT(QVDB::db_identity(*db, QVDB::kIdentityQuarrel), 0);

    const auto out = qvdbtest::RunIsql(database, "SET LIST ON;\nSELECT cu_state AS USER_STATE FROM QVCaseUser "
                                                 "WHERE cu_cuid = '00000000000000C1' AND cu_uuid = '00000000000000A1';\n");
    ASSERT_TRUE(out.has_value());
    const qvdbtest::Rows rows = qvdbtest::ParseList(*out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("USER_STATE"), "1");

    // With the membership gone there is no row to answer from, and the role call falls back to -1.
    EXPECT_TRUE(sp.RemoveCaseUser(caseId, user));
    EXPECT_EQ(sp.GetImplicitCaseRole(caseId, user), -1);
    // The database object must let go of its attachment first, since Firebird does not drop a
    // database that others are still attached to.
    db->Disconnect();
    IBPP::Database drop = fb.Factory(path);
    drop->Connect();
    drop->Drop();
}

}  // namespace
