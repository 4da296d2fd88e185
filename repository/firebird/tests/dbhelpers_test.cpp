// The data access layer without a server: SQL literals, dates, the mapping
// of client-kit errors to repository codes and the operation pattern's
// error paths.
#include "repository/firebird/database.h"
#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/storedproc.h"
#include "repository/firebird/tests/repokit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

using qvdbtest::CatchRepository;

// The bytes are taken in the order listed and each becomes two upper-case digits in a literal, so
// {0xab, 0x01} reads 'AB01'.
QVFC::LIdent IdentOfBytes(std::initializer_list<uint8_t> bytes)
{
    QVFC::LIdent id;
    std::vector<uint8_t> v(bytes);
    id.SetBytes(v.data(), static_cast<int32_t>(v.size()));
    return id;
}

}  // namespace

TEST(QvdbLiterals, IdentifiersNumbersAndDates)
{
    // An identifier without bytes gives an empty literal, not NULL. Leading zero bytes count: the
    // four bytes ending in 0x2a give eight digits.
    EXPECT_EQ(std::string(QVDB::db_sql_ident(QVFC::LIdent())), "''");
    EXPECT_EQ(std::string(QVDB::db_sql_ident(IdentOfBytes({0x00, 0x00, 0x00, 0x2a}))), "'0000002A'");
    EXPECT_EQ(std::string(QVDB::db_sql_ident(IdentOfBytes({0x0a, 0x1b, 0x2c, 0x3d, 0xfe, 0xef, 0x01, 0x90}))),
              "'0A1B2C3DFEEF0190'");
    // The same type also carries plain numbers, written without quotes; an empty identifier then
    // counts as 0.
    QVFC::LIdent role;
    role.SetNumber(42);
    EXPECT_EQ(std::string(QVDB::db_sql_number(role)), "42");
    EXPECT_EQ(std::string(QVDB::db_sql_number(-7)), "-7");
    EXPECT_EQ(std::string(QVDB::db_sql_number(QVFC::LIdent())), "0");
    // Years count from 1900 and months from zero, so 105 and 2 mean March 2005.
    const QVFC::LDate when(105, 2, 7, 14, 5, 9, -1);
    EXPECT_EQ(std::string(QVDB::db_sql_date(when)), "'2005-03-07 14:05:09'");
    // The result column comes first, then the procedure, then its arguments in order; an empty
    // identifier still takes its place as ''.
    EXPECT_EQ(std::string(QVDB::StoredProc::CallText("success", "sp_AddCaseUser", IdentOfBytes({0xab, 0x01}), QVFC::LIdent())),
              "SELECT success FROM sp_AddCaseUser( 'AB01', '' );");
}

TEST(QvdbLiterals, DatesRoundTripThroughTimestamps)
{
    // A zone with daylight saving, on both sides of its change.
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv pointed to; afterwards the old
    // pointer serves only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/London", 1);
    // March is winter time and July summer time. On 27 October 2024 the clocks go back at 02:00,
    // so 03:00 is just past the repeated hour and names one moment only.
    for (const IBPP::Timestamp& ts : {IBPP::Timestamp(2005, 3, 7, 14, 5, 9), IBPP::Timestamp(2005, 7, 1, 0, 30, 0),
                                      IBPP::Timestamp(2024, 10, 27, 3, 0, 0), IBPP::Timestamp(1999, 12, 31, 23, 59, 59)}) {
        const QVFC::LDate date = QVDB::db_timestamp2date(ts);
        EXPECT_EQ(date.Year(), ts.year);
        EXPECT_EQ(date.Month() + 1, ts.month);
        EXPECT_EQ(date.Day(), ts.day);
        EXPECT_EQ(date.Hour(), ts.hour);
        EXPECT_EQ(date.Minute(), ts.minute);
        EXPECT_EQ(date.Second(), ts.second);
        EXPECT_EQ(QVDB::db_date2timestamp(date), ts);
    }
    // An empty TZ is not the same as none, so a variable that was unset is removed again for the
    // tests that follow.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
}

TEST(QvdbDatabaseErrors, KitCodesMapToRepositoryCodes)
{
    // The SQL code alone does not decide: -902 gives 21 or 12 depending on the engine code, and
    // 335544721 gives 20 even beside a positive SQL code. The rows -899 and -900 mark the edge
    // between 8 and 12.
    struct Case {
        int32_t sql, engine, code;
    } cases[] = {
        {100, 0, 8},           {-530, 335544466, 9},  {-616, 0, 10},         {-803, 335544665, 11},
        {-1, 0, 8},            {-899, 0, 8},          {-900, 0, 12},         {-901, 335544721, 20},
        {-902, 335544344, 21}, {-902, 335544472, 12}, {-913, 335544336, 12}, {0, 0, 12},
        {5, 335544721, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVDB::DatabaseErrorCode(c.sql, c.engine), c.code) << c.sql << " " << c.engine;
        // The place named here must give way to the caller's "ICase::Store", while the raw SQL
        // code survives as the subcode.
        const IBPP::SQLException kit("Statement::Execute", "the statement failed", c.sql, c.engine, "status text");
        const auto e = CatchRepository([&] { QVDB::ThrowDatabaseEx("ICase::Store", kit); });
        EXPECT_EQ(e.GetCategory(), 2);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetSubCode(), c.sql);
        EXPECT_EQ(std::string(e.GetWhere()), "ICase::Store");
        EXPECT_EQ(std::string(e.GetMessage()), kit.what());
    }
}

TEST(QvdbDatabaseErrors, IdentityOfUnknownKind)
{
    // With no connection behind the object, code 13 instead of the 12 of a database error shows
    // that the kind is checked first.
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    for (int32_t kind : {0, 4, -1}) {
        const auto e = CatchRepository([&] { QVDB::db_identity(*db, kind); });
        EXPECT_EQ(e.GetCategory(), 1);
        EXPECT_EQ(e.GetCode(), 13);
        EXPECT_EQ(std::string(e.GetWhere()), "db_identity");
    }
}

TEST(QvdbOperation, FailuresBecomeRepositoryExceptionsAndReleaseTheLock)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    // Another thread tries the lock, since an attempt by the thread that may still hold it would
    // prove nothing. The join comes before the result is read.
    auto lockFree = [&] {
        bool free = false;
        std::thread([&] {
            free = db->GetLock().TryLock();
            if (free)
                db->GetLock().Unlock();
        }).join();
        return free;
    };
    // Not connected: the kit's refusal, as any other database error.
    auto e = CatchRepository([&] {
        QVDB::RunOperation(*db, "ICase", "Store", QVDB::TransKind::Write, [](QVDB::DbOperation&) { return 1; });
    });
    EXPECT_EQ(e.GetCode(), 12);
    EXPECT_EQ(std::string(e.GetWhere()), "ICase::Store");
    EXPECT_TRUE(lockFree());

    // A connected object's operation, with the body failing three ways: the
    // given transaction is used as it is, so no server is needed.
    IBPP::Database client = IBPP::DatabaseFactory("", "/nowhere.fdb", "", "");
    IBPP::Transaction given = IBPP::TransactionFactory(client);
    // A foreign exception is wrapped: it gets category 4, code 1, and a place joined from the two
    // names passed in.
    e = CatchRepository([&] {
        QVDB::RunOperation(
            *db, "IUser", "Find", QVDB::TransKind::Read,
            [](QVDB::DbOperation&) -> int { throw std::runtime_error("odd"); }, given, QVDB::OpLog::Errors);
    });
    EXPECT_EQ(e.GetCategory(), 4);
    EXPECT_EQ(e.GetCode(), 1);
    EXPECT_EQ(std::string(e.GetWhere()), "IUser::Find");
    // An exception that is already the repository's passes through unchanged, so its place stays
    // "elsewhere" and does not become "IUser::Find".
    e = CatchRepository([&] {
        QVDB::RunOperation(*db, "IUser", "Find", QVDB::TransKind::Read,
                           [](QVDB::DbOperation&) { QVDB::ThrowApplEx("elsewhere", 16, 0, nullptr); }, given);
    });
    EXPECT_EQ(e.GetCode(), 16);
    EXPECT_EQ(std::string(e.GetWhere()), "elsewhere");
    // Here the client kit itself fails inside the body. The message names StatementFactory, so the
    // refusal comes when the statement is created, before any SQL is run.
    e = CatchRepository([&] {
        QVDB::RunOperation(
            *db, "IUser", "Find", QVDB::TransKind::Read,
            [](QVDB::DbOperation& op) { op.NewStatement()->Execute("SELECT 1 FROM RDB$DATABASE"); }, given);
    });
    EXPECT_EQ(e.GetCode(), 12);
    EXPECT_NE(std::string(e.GetMessage()).find("StatementFactory"), std::string::npos);
    // One check after the three failures is enough, as a hold left behind by any of them would
    // still be there.
    EXPECT_TRUE(lockFree());
}

TEST(QvdbOperation, ExternalTransactionWithoutAConnection)
{
    QVFC::TPtr<QVDB::IDatabase> db = new QVDB::IDatabase(nullptr);
    // Commit and Rollback without Start do nothing.
    db->Commit();
    db->Rollback();
    EXPECT_EQ(db->GetState(), 0);
    // A failed start must leave the state at 0, as it was before, so that no transaction seems to
    // be open.
    const auto e = CatchRepository([&] { db->Start(); });
    EXPECT_EQ(e.GetCode(), 12);
    EXPECT_EQ(std::string(e.GetWhere()), "IDatabase::Start");
    EXPECT_EQ(db->GetState(), 0);
    EXPECT_FALSE(db->IsConnected());
}
