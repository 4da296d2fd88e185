// The Firebird client classes against the tests' own server: logins,
// transactions of the kinds the repository uses, bound parameters of every
// type, blobs, cursors and lock conflicts. What is written is read back with
// isql-fb as well.
#include "platform/ibpp/ibpp.h"
#include "platform/ibpp/tests/fb_server.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

using qvfbtest::FbRun;
using qvfbtest::FbScratchDatabase;
using qvfbtest::FbServer;

// Googletest builds a new fixture for each test, so each starts from an empty table T in a
// database of its own and may commit freely. The tests use fixed key values for that reason.
class IbppServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp returns at once and keeps the test body from running, so no test meets
        // the null scratch pointer.
        if (!fb.Available())
            GTEST_SKIP() << "no Firebird server: run through fb_fixture.sh exec";
        scratch = std::make_unique<FbScratchDatabase>(fb, "ibpp");
        db = scratch->db();
        // FbRun commits the CREATE TABLE by itself; the server lets other transactions use a new
        // table only after that commit.
        FbRun(db,
              "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), CODE CHAR(6), "
              "BIG BIGINT, SMALL SMALLINT, AMOUNT NUMERIC(15,2), RATIO DOUBLE PRECISION, FLAG BOOLEAN, "
              "WHEN_ TIMESTAMP, DAY_ DATE, NOTE BLOB SUB_TYPE TEXT, DATA BLOB SUB_TYPE BINARY)");
    }

    // What isql-fb reads of a query, one "COLUMN value" line each.
    std::string OutsideRead(const std::string& query) const
    {
        if (!qvtest::ToolOrSkip("isql-fb"))
            return "";
        // List mode prints one column per line with its name in front, so a search in the output
        // does not depend on column widths across a row.
        const std::string script = "SET LIST ON;\n" + query + "\n";
        auto out = qvtest::RunToolText({"isql-fb", "-q", "-user", fb.user, "-password", fb.password,
                                        fb.server + ":" + scratch->path()},
                                       qvtest::Bytes(script.begin(), script.end()), qvtest::ToolStderr::Inherit);
        // A failed run is recorded without ending the test; the empty text returned then makes the
        // caller's searches fail too, next to this message.
        EXPECT_TRUE(out.has_value()) << "isql-fb failed on: " << query;
        return out.value_or("");
    }

    // Members are destroyed in reverse order: the test's own reference to the database goes first,
    // then scratch drops the file.
    FbServer fb;
    std::unique_ptr<FbScratchDatabase> scratch;
    IBPP::Database db;
};

// Runs f and hands back the SQLException it throws, so a test can compare its codes. Other
// exception types, LogicException among them, pass through to the test.
template <class F>
IBPP::SQLException CatchSql(F f)
{
    try {
        f();
    } catch (const IBPP::SQLException& e) {
        return e;
    }
    // The non-fatal form is needed here: the fatal macros return without a value, which a function
    // returning an exception cannot do. The zero codes below then fail the caller's comparisons as
    // well.
    ADD_FAILURE() << "no SQLException";
    return IBPP::SQLException("", "", 0, 0, "");
}

TEST_F(IbppServer, LoginFailuresCarryTheServersCodes)
{
    // The path and user are right and only the password differs, so the refusal can come from
    // nothing but the login.
    IBPP::Database wrong = IBPP::DatabaseFactory(fb.server, scratch->path(), fb.user, fb.password + "x");
    auto e = CatchSql([&] { wrong->Connect(); });
    // Both failures in this test share SQLCODE -902; only the engine code tells a refused login
    // from a file that cannot be opened.
    EXPECT_EQ(e.SqlCode(), -902) << e.what();
    EXPECT_EQ(e.EngineCode(), 335544472) << e.what();  // login refused
    EXPECT_FALSE(wrong->Connected());

    // Here the login is right, so the server gets as far as opening the file, and its message has
    // to carry the file name.
    IBPP::Database missing = fb.Factory(fb.data + "/no-such-database.fdb");
    e = CatchSql([&] { missing->Connect(); });
    EXPECT_EQ(e.SqlCode(), -902) << e.what();
    EXPECT_EQ(e.EngineCode(), 335544344) << e.what();  // I/O error
    EXPECT_NE(std::string(e.what()).find("no-such-database.fdb"), std::string::npos) << e.what();

    // Outside the data folder the server opens nothing.
    IBPP::Database outside = fb.Factory("/tmp/qv-ibpp-outside.fdb");
    // The codes are left open in this case; CatchSql itself fails the test if the connection
    // succeeds.
    CatchSql([&] { outside->Connect(); });
}

TEST_F(IbppServer, ParametersOfEveryTypeRoundTrip)
{
    // Pasted into the SQL text, the quote after the O would end the literal and the rest would be
    // read as SQL. As a bound parameter it must come back character for character.
    const std::string hostile = "O'Brien\"; DELETE FROM T; --";
    {
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Prepare("INSERT INTO T (ID, NAME, CODE, BIG, SMALL, AMOUNT, RATIO, FLAG, WHEN_, DAY_) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        EXPECT_EQ(st->Parameters(), 10);
        EXPECT_EQ(st->Type(), IBPP::StatementType::Insert);
        st->Set(1, 1);
        st->Set(2, hostile);
        // Two characters go into a CHAR(6) column, so the value is read back padded with four
        // blanks.
        st->Set(3, "AB");
        st->Set(4, std::numeric_limits<int64_t>::min());
        // The cast selects the 16-bit overload; a plain -32768 is an int and would take the 32-bit
        // one.
        st->Set(5, int16_t(-32768));
        // Bound as text, the amount reaches the NUMERIC(15,2) column exactly, as 1234567
        // hundredths, without passing through a binary fraction.
        st->Set(6, "12345.67");
        st->Set(7, 0.125);
        st->Set(8, true);
        // The last argument counts ten-thousandths of a second, so 1234 is printed as .1234 by
        // isql-fb further down.
        st->Set(9, IBPP::Timestamp(2005, 3, 7, 14, 5, 9, 1234));
        st->Set(10, IBPP::Timestamp(2000, 2, 29));
        st->Execute();
        EXPECT_EQ(st->AffectedRows(), 1);
        // The same statement again, with NULLs and the other extremes.
        st->Set(1, 2);
        st->SetNull(2);
        // The cast names the const char* overload, for which a null pointer means NULL; the second
        // row's CODE is checked for that below.
        st->Set(3, static_cast<const char*>(nullptr));
        st->Set(4, std::numeric_limits<int64_t>::max());
        st->SetNull(5);
        st->SetNull(6);
        st->SetNull(7);
        st->Set(8, false);
        st->SetNull(9);
        st->SetNull(10);
        st->Execute();
        tr->Commit();
    }
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::AccessMode::Read);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    // The ordering matters: the first Fetch has to give row 1 with the values, the second row 2
    // with the NULLs.
    st->Prepare("SELECT ID, NAME, CODE, BIG, SMALL, AMOUNT, RATIO, FLAG, WHEN_, DAY_ AS THE_DAY FROM T "
                "WHERE ID >= ? ORDER BY ID");
    st->Set(1, 1);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    // The name reported is the alias from the select list, not the underlying DAY_.
    EXPECT_EQ(st->ColumnName(10), "THE_DAY");
    std::string name, code, amount;
    int64_t big = 0;
    int16_t small = 0;
    double ratio = 0, amountValue = 0;
    bool flag = false;
    IBPP::Timestamp when, day;
    // Get returns true for NULL, so EXPECT_FALSE here means that a value was present.
    EXPECT_FALSE(st->Get("NAME", name));
    EXPECT_EQ(name, hostile);
    EXPECT_FALSE(st->Get("CODE", code));
    EXPECT_EQ(code, "AB    ");
    // Seven bytes hold the six characters of CODE and the terminating NUL. The same call with a
    // capacity of 6 has to throw, not truncate.
    char buffer[7] = "xxxxxx";
    EXPECT_FALSE(st->Get("CODE", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "AB    ");
    EXPECT_THROW(st->Get("CODE", buffer, 6), IBPP::LogicException);  // no room for the NUL
    EXPECT_FALSE(st->Get("BIG", big));
    EXPECT_EQ(big, std::numeric_limits<int64_t>::min());
    EXPECT_FALSE(st->Get("SMALL", small));
    EXPECT_EQ(small, -32768);
    EXPECT_FALSE(st->Get("AMOUNT", amount));
    EXPECT_EQ(amount, "12345.67");
    EXPECT_FALSE(st->Get("AMOUNT", amountValue));
    EXPECT_DOUBLE_EQ(amountValue, 12345.67);
    int32_t whole = 0;
    // 12345.67 has a part an int32_t cannot hold, so the read is refused, while the text and
    // double reads of the same column succeed.
    EXPECT_THROW(st->Get("AMOUNT", whole), IBPP::LogicException);  // a fraction is not dropped
    EXPECT_FALSE(st->Get("RATIO", ratio));
    EXPECT_DOUBLE_EQ(ratio, 0.125);
    EXPECT_FALSE(st->Get("FLAG", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(st->Get("WHEN_", when));
    EXPECT_EQ(when, IBPP::Timestamp(2005, 3, 7, 14, 5, 9, 1234));
    // Columns are found without regard to case: "the_day" matches THE_DAY.
    EXPECT_FALSE(st->Get("the_day", day));
    EXPECT_EQ(day, IBPP::Timestamp(2000, 2, 29));
    EXPECT_THROW(st->Get("NO_SUCH", name), IBPP::LogicException);
    EXPECT_THROW(st->Get("BIG", small), IBPP::LogicException);  // out of range

    ASSERT_TRUE(st->Fetch());
    // The variables get recognisable values first, to show that reading a NULL leaves the
    // destination as it was.
    name = "kept";
    IBPP::Timestamp untouched(1999, 1, 1);
    EXPECT_TRUE(st->Get("NAME", name));
    EXPECT_EQ(name, "kept");
    EXPECT_TRUE(st->Get("CODE", code));
    EXPECT_TRUE(st->Get("WHEN_", untouched));
    EXPECT_EQ(untouched, IBPP::Timestamp(1999, 1, 1));
    EXPECT_TRUE(st->IsNull("RATIO"));
    // Columns are also addressed by position, counted from 1: 4 is BIG and 8 is FLAG.
    EXPECT_FALSE(st->Get(4, big));
    EXPECT_EQ(big, std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(st->Get(8, flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(st->Fetch());
    tr->Commit();

    // isql-fb is a second, independent reader. A mistake made alike in Set and Get would cancel
    // out in the checks above, but not in its output.
    const std::string seen = OutsideRead("SELECT NAME, BIG, AMOUNT, WHEN_, DAY_ FROM T WHERE ID = 1;");
    EXPECT_NE(seen.find(hostile), std::string::npos) << seen;
    EXPECT_NE(seen.find("-9223372036854775808"), std::string::npos) << seen;
    EXPECT_NE(seen.find("12345.67"), std::string::npos) << seen;
    EXPECT_NE(seen.find("2005-03-07 14:05:09.1234"), std::string::npos) << seen;
    EXPECT_NE(seen.find("2000-02-29"), std::string::npos) << seen;
}

TEST_F(IbppServer, TextKeepsTheConnectionsCharacterSet)
{
    FbRun(db, "CREATE TABLE W (ID INTEGER, NAME VARCHAR(20) CHARACTER SET WIN1252)");
    // Without a character set the bytes go through as they are.
    const std::string ansi = "M\xfcller \x80 caf\xe9";
    {
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Prepare("INSERT INTO W (ID, NAME) VALUES (?, ?)");
        st->Set(1, 1);
        // In Windows-1252 the bytes FC, 80 and E9 are u-umlaut, the euro sign and e-acute. This
        // connection names no character set, so they are stored unconverted.
        st->Set(2, ansi);
        st->Execute();
        tr->Commit();
    }
    // A UTF-8 connection reads the same text as UTF-8.
    IBPP::Database utf8 = IBPP::DatabaseFactory(fb.server, scratch->path(), fb.user, fb.password, "", "UTF8");
    utf8->Connect();
    EXPECT_EQ(utf8->CharSet(), "UTF8");
    IBPP::Transaction tr = IBPP::TransactionFactory(utf8);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(utf8, tr);
    st->Execute("SELECT NAME FROM W WHERE ID = 1");
    ASSERT_TRUE(st->Fetch());
    std::string text;
    st->Get(1, text);
    // The server converts for this connection: FC becomes C3 BC, 80 becomes E2 82 AC and E9
    // becomes C3 A9. The three-byte euro sign shows that the column is taken as WIN1252 and not as
    // Latin-1.
    EXPECT_EQ(text, "M\xc3\xbcller \xe2\x82\xac caf\xc3\xa9");
    // The opposite direction: a UTF-8 parameter has to be converted back to match the stored
    // WIN1252 bytes, or no row is found.
    st->Prepare("SELECT ID FROM W WHERE NAME = ?");
    st->Set(1, text);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    tr->Commit();
}

TEST_F(IbppServer, UnsetParameterAndBadSqlAreRefused)
{
    IBPP::Transaction tr = IBPP::TransactionFactory(db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Prepare("INSERT INTO T (ID, NAME) VALUES (?, ?)");
    st->Set(1, 5);
    // NAME was never bound. Execute must refuse this itself and not quietly insert a NULL.
    EXPECT_THROW(st->Execute(), IBPP::LogicException);
    auto e = CatchSql([&] { st->Prepare("SELECT NOPE FROM NOWHERE"); });
    EXPECT_EQ(e.SqlCode(), -204) << e.what();
    EXPECT_EQ(e.Origin(), "Statement::Prepare");
    EXPECT_NE(std::string(e.what()).find("NOWHERE"), std::string::npos) << e.what();

    // The statement object stays usable after a failed Prepare; the same one is prepared again
    // with other SQL.
    st->Prepare("INSERT INTO T (ID) VALUES (?)");
    st->Set(1, 7);
    st->Execute();
    // Bound values outlive an Execute, so this run sends 7 again and meets the primary key. Had
    // they been cleared, the error would be a LogicException, which CatchSql does not catch.
    e = CatchSql([&] { st->Execute(); });
    EXPECT_EQ(e.SqlCode(), -803) << e.what();  // the key exists
}

TEST_F(IbppServer, BlobsWriteAndReadWhole)
{
    // 100000 bytes exceed the 65535 a single blob segment can hold, so the data cannot be stored
    // in one piece. The pattern contains zero bytes, the first byte among them, which shows that
    // lengths are used and not NUL terminators.
    std::string binary(100000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) >> 3);
    const std::string text = "Line one\nLine 'two'\n";
    {
        IBPP::Transaction tr = IBPP::TransactionFactory(db);
        tr->Start();
        IBPP::Blob blob = IBPP::BlobFactory(db, tr);
        blob->Create();
        blob->Write(binary.data(), 40000);
        blob->Write(binary.data() + 40000, binary.size() - 40000);
        // The blob is finished on the server before its identifier is bound to the INSERT below.
        blob->Close();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Prepare("INSERT INTO T (ID, DATA, NOTE) VALUES (?, ?, ?)");
        st->Set(1, 1);
        st->Set(2, blob);
        st->Set(3, text);  // a text into a blob parameter becomes a blob
        st->Execute();
        // The second run rebinds all three parameters: an empty string must give an empty blob,
        // while SetNull gives none at all. The reads of row 2 tell the two apart.
        st->Set(1, 2);
        st->Set(2, std::string());
        st->SetNull(3);
        st->Execute();
        tr->Commit();
    }
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::AccessMode::Read);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Execute("SELECT ID, DATA, NOTE FROM T ORDER BY ID");
    ASSERT_TRUE(st->Fetch());
    IBPP::Blob blob;
    EXPECT_FALSE(st->Get("DATA", blob));
    ASSERT_TRUE(blob);
    // Get only supplies the blob the column names; it still has to be opened before Info and Read.
    blob->Open();
    int64_t size = 0;
    int32_t largest = 0, segments = 0;
    blob->Info(&size, &largest, &segments);
    EXPECT_EQ(size, 100000);
    EXPECT_GT(segments, 1);
    // The writes were of 40000 and 60000 bytes, so with no segment above 32768 Write must have
    // split each of them itself.
    EXPECT_LE(largest, 32768);
    std::string back(static_cast<size_t>(size) + 10, 'x');
    // The buffer is ten bytes longer than the blob. Read has to join the segments, stop at the end
    // and return 100000, not the capacity; the resize then cuts off the ten filler characters.
    EXPECT_EQ(blob->Read(back.data(), back.size()), binary.size());
    back.resize(binary.size());
    EXPECT_EQ(back, binary);
    // At the end of the blob Read returns 0 and does not raise.
    EXPECT_EQ(blob->Read(back.data(), 10), 0u);
    blob->Close();
    std::string note;
    EXPECT_FALSE(st->Get("NOTE", note));
    EXPECT_EQ(note, text);
    ASSERT_TRUE(st->Fetch());
    std::string empty = "x";
    // False together with an empty string means an empty blob; NOTE in the same row returns true
    // because it is NULL.
    EXPECT_FALSE(st->Get("DATA", empty));
    EXPECT_EQ(empty, "");
    EXPECT_TRUE(st->Get("NOTE", note));
    tr->Commit();

    EXPECT_NE(OutsideRead("SELECT OCTET_LENGTH(DATA) AS N FROM T WHERE ID = 1;").find("100000"), std::string::npos);
    EXPECT_NE(OutsideRead("SELECT NOTE FROM T WHERE ID = 1;").find("Line 'two'"), std::string::npos);
}

TEST_F(IbppServer, SnapshotsAndReadCommittedSeeWhatTheyShould)
{
    IBPP::Database other = fb.Factory(scratch->path());
    other->Connect();
    // A read snapshot taken before the other connection's commit.
    IBPP::Transaction snapshot = IBPP::TransactionFactory(db, IBPP::AccessMode::Read, IBPP::Isolation::Concurrency);
    // Both transactions must start before the insert below: a snapshot shows what was committed
    // when it began, so a later start would count the new row.
    snapshot->Start();
    IBPP::Transaction committed = IBPP::TransactionFactory(db, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                                           IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
    committed->Start();
    FbRun(other, "INSERT INTO T (ID, NAME) VALUES (1, 'new')");
    // Counts through a fresh statement in the given transaction. The start value -1 cannot be
    // mistaken for a count if the fetch brings nothing.
    auto count = [&](const IBPP::Transaction& tr) {
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Execute("SELECT COUNT(*) FROM T");
        EXPECT_TRUE(st->Fetch());
        int32_t n = -1;
        st->Get(1, n);
        return n;
    };
    EXPECT_EQ(count(snapshot), 0);
    // Read committed looks at the latest commits with each statement, so the row inserted after
    // this transaction started is visible.
    EXPECT_EQ(count(committed), 1);

    // A read transaction refuses to write.
    IBPP::Statement write = IBPP::StatementFactory(db, snapshot);
    auto e = CatchSql([&] { write->Execute("INSERT INTO T (ID) VALUES (2)"); });
    EXPECT_EQ(e.SqlCode(), -817) << e.what();
    snapshot->Commit();
    committed->Rollback();
}

TEST_F(IbppServer, ConcurrentUpdateOfASnapshotIsADeadlock)
{
    FbRun(db, "INSERT INTO T (ID, NAME) VALUES (1, 'first')");
    IBPP::Database other = fb.Factory(scratch->path());
    other->Connect();
    IBPP::Transaction mine = IBPP::TransactionFactory(db);
    // The snapshot begins here. Started after the other connection's update, it would include that
    // change and there would be no conflict.
    mine->Start();
    // The other connection changes the row after this snapshot began.
    FbRun(other, "UPDATE T SET NAME = 'theirs' WHERE ID = 1");
    IBPP::Statement st = IBPP::StatementFactory(db, mine);
    st->Prepare("UPDATE T SET NAME = ? WHERE ID = ?");
    st->Set(1, "mine");
    st->Set(2, 1);
    // The other update is already committed, so nothing is waited for. The row is newer than this
    // snapshot, and the server reports that conflict with its deadlock code.
    auto e = CatchSql([&] { st->Execute(); });
    EXPECT_EQ(e.SqlCode(), -913) << e.what();
    EXPECT_EQ(e.EngineCode(), 335544336) << e.what();  // deadlock
    mine->Rollback();
}

TEST_F(IbppServer, NoWaitConflictsAtOnceAndCommitRetainKeepsTheTransaction)
{
    FbRun(db, "INSERT INTO T (ID, NAME) VALUES (1, 'first')");
    IBPP::Database other = fb.Factory(scratch->path());
    other->Connect();
    IBPP::Transaction writer = IBPP::TransactionFactory(other);
    writer->Start();
    IBPP::StatementFactory(other, writer)->Execute("UPDATE T SET NAME = 'theirs' WHERE ID = 1");

    // NoWait is essential: the writer is held open by this same thread, so a waiting update would
    // block with nobody left to end the writer's transaction.
    IBPP::Transaction mine = IBPP::TransactionFactory(db, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                                      IBPP::LockResolution::NoWait, IBPP::tfNoRecordVersion);
    mine->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, mine);
    auto e = CatchSql([&] { st->Execute("UPDATE T SET NAME = 'mine' WHERE ID = 1"); });
    EXPECT_EQ(e.SqlCode(), -913) << e.what();
    EXPECT_EQ(e.EngineCode(), 335544336) << e.what();  // deadlock: a conflict at once
    mine->Rollback();

    // Makes 'theirs' permanent but leaves the transaction open. The update to 'again' belongs to
    // the part after it, which is all the rollback undoes.
    writer->CommitRetain();
    EXPECT_TRUE(writer->Started());
    IBPP::StatementFactory(other, writer)->Execute("UPDATE T SET NAME = 'again' WHERE ID = 1");
    writer->Rollback();
    IBPP::Transaction check = IBPP::TransactionFactory(db, IBPP::AccessMode::Read);
    check->Start();
    IBPP::Statement read = IBPP::StatementFactory(db, check);
    read->Execute("SELECT NAME FROM T WHERE ID = 1");
    ASSERT_TRUE(read->Fetch());
    std::string name;
    read->Get(1, name);
    EXPECT_EQ(name, "theirs");  // retained commit kept, later change rolled back
    check->Commit();
}

TEST_F(IbppServer, ReadCommittedWithoutRecordVersionsWaitsForTheWriter)
{
    FbRun(db, "INSERT INTO T (ID, NAME) VALUES (1, 'before')");
    IBPP::Database other = fb.Factory(scratch->path());
    other->Connect();
    IBPP::Transaction writer = IBPP::TransactionFactory(other);
    writer->Start();
    IBPP::Statement update = IBPP::StatementFactory(other, writer);
    update->Execute("UPDATE T SET NAME = 'after' WHERE ID = 1");

    // done is polled while the reader runs and therefore has to be atomic. The two strings are
    // plain and are read only after join, which orders the accesses.
    std::atomic<bool> done{false};
    std::string seen;
    std::string failure;
    // The reader works on db while this thread uses other, so neither connection is used by two
    // threads at once.
    std::thread reader([&] {
        try {
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                                        IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->Execute("SELECT NAME FROM T WHERE ID = 1");
        if (st->Fetch())
            st->Get(1, seen);
        tr->Commit();
        } catch (const IBPP::Exception& e) {
            // An exception leaving a thread's function would end the whole process, so its text is
            // kept and checked after the join.
            failure = e.what();
        }
        // Reached after success and after a caught failure alike, so the polling loop does not run
        // on to its deadline when the reader ends early.
        done = true;
    });
    // The reader is seen waiting in the server's monitoring tables, and has
    // not finished, before the writer commits.
    bool waiting = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waiting && !done && std::chrono::steady_clock::now() < deadline) {
        // The monitoring tables keep the state of their first use within a transaction, so each
        // round needs a new one to see any change.
        IBPP::Transaction mon = IBPP::TransactionFactory(other, IBPP::AccessMode::Read);
        mon->Start();
        IBPP::Statement st = IBPP::StatementFactory(other, mon);
        // State 1 marks an active statement. This query contains the searched text itself and
        // would count its own entry, hence the exclusion of the current connection.
        st->Execute("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> "
                    "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'SELECT NAME FROM T'");
        int32_t n = 0;
        if (st->Fetch())
            st->Get(1, n);
        mon->Commit();
        waiting = n > 0;
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // These checks must not return early: destroying a thread that has not been joined ends the
    // process. The commit has to come before the join too, as the reader is waiting for it.
    EXPECT_TRUE(waiting);
    EXPECT_FALSE(done);
    writer->Commit();
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(seen, "after");
}

TEST_F(IbppServer, CursorUpdatesItsCurrentRow)
{
    FbRun(db, "INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    FbRun(db, "INSERT INTO T (ID, NAME) VALUES (2, 'b')");
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::AccessMode::Write, IBPP::Isolation::ReadCommitted,
                                                    IBPP::LockResolution::Wait, IBPP::tfNoRecordVersion);
    tr->Start();
    IBPP::Statement select = IBPP::StatementFactory(db, tr);
    select->Prepare("SELECT ID FROM T WHERE ID = ? FOR UPDATE");
    select->Set(1, 2);
    // Gives the open cursor the name by which the UPDATE below refers to it.
    select->CursorExecute("LOCKER");
    ASSERT_TRUE(select->Fetch());
    IBPP::Statement update = IBPP::StatementFactory(db, tr);
    // WHERE CURRENT OF means the row the cursor stands on, so the Fetch must come first, and both
    // statements must share one transaction.
    update->Execute("UPDATE T SET NAME = 'locked' WHERE CURRENT OF LOCKER");
    EXPECT_EQ(update->AffectedRows(), 1);
    tr->Commit();
    const std::string seen = OutsideRead("SELECT ID, NAME FROM T ORDER BY ID;");
    EXPECT_NE(seen.find("locked"), std::string::npos) << seen;
    // The cursor selected only row 2, so row 1 must still hold 'a'. The blanks are the padding of
    // the name in list mode.
    EXPECT_NE(seen.find("NAME                            a"), std::string::npos) << seen;
}

TEST_F(IbppServer, ProcedureOutputAndDisconnectRollsBack)
{
    // SUSPEND lets the procedure be selected from as well as executed; the test uses both forms.
    FbRun(db, "CREATE PROCEDURE TWICE (N INTEGER) RETURNS (R INTEGER, S VARCHAR(10)) AS "
              "BEGIN R = N * 2; S = 'x' || N; SUSPEND; END");
    IBPP::Transaction tr = IBPP::TransactionFactory(db);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Prepare("EXECUTE PROCEDURE TWICE(?)");
    EXPECT_EQ(st->Type(), IBPP::StatementType::ExecProcedure);
    st->Set(1, 21);
    st->Execute();
    // The output of EXECUTE PROCEDURE is offered as a result of exactly one row: 21 gives R = 42
    // and S = "x21", and the next Fetch returns false.
    ASSERT_TRUE(st->Fetch());
    int32_t r = 0;
    std::string s;
    st->Get("R", r);
    st->Get("S", s);
    EXPECT_EQ(r, 42);
    EXPECT_EQ(s, "x21");
    EXPECT_FALSE(st->Fetch());
    // Executing new SQL on the same statement replaces the prepared procedure call; 5 gives 10.
    st->Execute("SELECT R FROM TWICE(5)");
    ASSERT_TRUE(st->Fetch());
    st->Get(1, r);
    EXPECT_EQ(r, 10);

    IBPP::Statement insert = IBPP::StatementFactory(db, tr);
    insert->Execute("INSERT INTO T (ID) VALUES (9)");
    // Detaching with the transaction open rolls it back.
    db->Disconnect();
    // The transaction object learns of the disconnect and no longer counts as started, although
    // nobody called Rollback on it.
    EXPECT_FALSE(tr->Started());
    EXPECT_FALSE(db->Connected());
    // The statement lost its prepared state with the connection, so the refusal is a
    // LogicException and not a server error.
    EXPECT_THROW(insert->Execute(), IBPP::LogicException);
    db->Connect();
    IBPP::Transaction check = IBPP::TransactionFactory(db, IBPP::AccessMode::Read);
    check->Start();
    IBPP::Statement count = IBPP::StatementFactory(db, check);
    count->Execute("SELECT COUNT(*) FROM T");
    ASSERT_TRUE(count->Fetch());
    int32_t n = -1;
    count->Get(1, n);
    // The same database object connects again, and the uncommitted row 9 is gone.
    EXPECT_EQ(n, 0);
    check->Commit();
}

}  // namespace
