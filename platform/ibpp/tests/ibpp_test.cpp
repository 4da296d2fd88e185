// The Firebird client classes without a server: the client library's
// loading, misuse of the objects, parameter blocks and the calendar.
#include "platform/ibpp/ibpp.h"
#include "platform/ibpp/ibpp_impl.h"

#include <gtest/gtest.h>

namespace {

// The library name is process-wide: every case leaves the real one behind.
struct ClientLibraryGuard {
    // The destructor runs on every way out of a case, including an early return from a failed
    // assertion or an exception, so a false name can't leak into the next one.
    ~ClientLibraryGuard() { IBPP::SetClientLibrary("libfbclient.so.2"); }
};

// Runs f and hands back a copy of the LogicException it throws, so one expression can check its
// Origin. If nothing is thrown, the case is marked failed but goes on with an exception whose
// origin is empty. An exception of an unrelated type passes through to the test framework.
template <class F>
IBPP::LogicException CatchLogic(F f)
{
    try {
        f();
    } catch (const IBPP::LogicException& e) {
        return e;
    }
    ADD_FAILURE() << "no LogicException";
    return IBPP::LogicException("", "");
}

}  // namespace

TEST(IbppClient, MissingLibraryIsAClearError)
{
    ClientLibraryGuard guard;
    IBPP::SetClientLibrary("libfbclient-not-here.so.9");
    std::string reason;
    EXPECT_FALSE(IBPP::ClientLibraryAvailable(&reason));
    EXPECT_NE(reason.find("libfbclient-not-here.so.9"), std::string::npos) << reason;
    // The factory itself has to throw here, before any Connect. Both codes are expected to be zero
    // because no server has answered, and the text must name the library that was tried.
    auto e = CatchLogic([] { IBPP::DatabaseFactory("", "/nowhere.fdb", "SYSDBA", "x"); });
    EXPECT_EQ(e.SqlCode(), 0);
    EXPECT_EQ(e.EngineCode(), 0);
    EXPECT_NE(std::string(e.what()).find("libfbclient-not-here.so.9"), std::string::npos) << e.what();
}

TEST(IbppClient, LibraryWithoutTheEntryPointsIsRefused)
{
    ClientLibraryGuard guard;
    // The C math library exists and loads, so the refusal has to come from looking up the entry
    // points and not from opening the file.
    IBPP::SetClientLibrary("libm.so.6");
    std::string reason;
    EXPECT_FALSE(IBPP::ClientLibraryAvailable(&reason));
    EXPECT_NE(reason.find("lacks isc_attach_database"), std::string::npos) << reason;
}

TEST(IbppClient, RealLibraryLoads)
{
    // No name is set here: the case relies on the one in force and needs the client library
    // installed on the machine.
    std::string reason;
    EXPECT_TRUE(IBPP::ClientLibraryAvailable(&reason)) << reason;
}

TEST(IbppObjects, MisuseBeforeConnecting)
{
    // An empty database name gets past the factory and is refused only by Connect.
    IBPP::Database db = IBPP::DatabaseFactory("", "", "SYSDBA", "x");
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(CatchLogic([&] { db->Connect(); }).Origin(), "Database::Connect");

    IBPP::Database named = IBPP::DatabaseFactory("127.0.0.1/1", "/tmp/x.fdb", "SYSDBA", "x");
    EXPECT_EQ(named->ServerName(), "127.0.0.1/1");
    // A transaction may be built on a database that isn't connected; the refusal comes with its
    // first use.
    IBPP::Transaction tr = IBPP::TransactionFactory(named);
    EXPECT_FALSE(tr->Started());
    EXPECT_EQ(CatchLogic([&] { tr->Start(); }).Origin(), "Transaction::Start");
    EXPECT_EQ(CatchLogic([&] { tr->Commit(); }).Origin(), "Transaction::Commit");
    EXPECT_EQ(CatchLogic([&] { tr->Rollback(); }).Origin(), "Transaction::Rollback");

    IBPP::Statement st = IBPP::StatementFactory(named, tr);
    EXPECT_EQ(CatchLogic([&] { st->Prepare("SELECT 1 FROM RDB$DATABASE"); }).Origin(), "Statement::Prepare");
    EXPECT_EQ(CatchLogic([&] { st->Prepare(""); }).Origin(), "Statement::Prepare");
    EXPECT_EQ(CatchLogic([&] { st->Execute(); }).Origin(), "Statement::Execute");
    // The origin spells out the argument's type, so the literal 5 must reach the int overload for
    // this text to match.
    EXPECT_EQ(CatchLogic([&] { st->Set(1, 5); }).Origin(), "Statement::Set[int]");
    int32_t v = 7;
    EXPECT_EQ(CatchLogic([&] { st->Get(1, v); }).Origin(), "Statement::Get[int]");
    // The 7 put in beforehand shows that a refused Get leaves the caller's variable untouched.
    EXPECT_EQ(v, 7);
    // Unlike the calls above, these three don't throw on an unprepared statement: they answer
    // false or zero.
    EXPECT_FALSE(st->Fetch());
    EXPECT_EQ(st->Columns(), 0);
    EXPECT_EQ(st->Parameters(), 0);

    IBPP::Blob blob = IBPP::BlobFactory(named, tr);
    EXPECT_EQ(CatchLogic([&] { blob->Open(); }).Origin(), "Blob::Open");
    EXPECT_EQ(CatchLogic([&] { blob->Write("x", 1); }).Origin(), "Blob::Write");
    EXPECT_EQ(CatchLogic([&] { blob->Create(); }).Origin(), "Blob::Create");
}

TEST(IbppObjects, FactoriesRefuseMissingOrForeignObjects)
{
    IBPP::Database a = IBPP::DatabaseFactory("", "/tmp/a.fdb", "", "");
    IBPP::Database b = IBPP::DatabaseFactory("", "/tmp/b.fdb", "", "");
    IBPP::Transaction trA = IBPP::TransactionFactory(a);
    // The returned exceptions are dropped on purpose: CatchLogic itself fails the case when a
    // factory accepts its arguments.
    CatchLogic([&] { IBPP::TransactionFactory(nullptr); });
    CatchLogic([&] { IBPP::StatementFactory(a, nullptr); });
    // trA was made for a, so pairing it with b must be refused although both objects are valid.
    CatchLogic([&] { IBPP::StatementFactory(b, trA); });
    CatchLogic([&] { IBPP::BlobFactory(b, trA); });
}

TEST(IbppObjects, OverlongLoginIsRefusedBeforeTheServer)
{
    // A version-1 parameter block holds 255 bytes an item: a longer password
    // must not be cut short or wrap its length byte.
    IBPP::Database db = IBPP::DatabaseFactory("127.0.0.1/1", "/tmp/x.fdb", "SYSDBA", std::string(256, 'p'));
    // With 256 characters a one-byte length would wrap to 0. Expecting a LogicException also shows
    // the order: had Connect gone to this address first, it would have raised the SQLException of
    // the next case.
    auto e = CatchLogic([&] { db->Connect(); });
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
    EXPECT_FALSE(db->Connected());
}

TEST(IbppObjects, UnreachableServerIsANetworkError)
{
    // Port 1 on loopback: nothing listens there.
    IBPP::Database db = IBPP::DatabaseFactory("127.0.0.1/1", "/tmp/x.fdb", "SYSDBA", "x");
    try {
        db->Connect();
        // FAIL returns from the case at once, so the check after the handler is reached only once
        // Connect has thrown.
        FAIL() << "connected to nothing";
    } catch (const IBPP::SQLException& e) {
        EXPECT_EQ(e.EngineCode(), 335544721) << e.what();
        EXPECT_EQ(e.Origin(), "Database::Connect");
        EXPECT_NE(std::string(e.what()).find("network"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db->Connected());
}

TEST(IbppExceptions, TextCarriesOriginMessageAndStatus)
{
    IBPP::SQLException e("Statement::Execute", "the statement failed", -803, 335544665,
                         "violation of PRIMARY or UNIQUE KEY constraint");
    EXPECT_EQ(e.SqlCode(), -803);
    EXPECT_EQ(e.EngineCode(), 335544665);
    EXPECT_EQ(e.Message(), "the statement failed");
    EXPECT_EQ(std::string(e.what()),
              "Statement::Execute: the statement failed\nSQL code: -803, engine code: 335544665\n"
              "violation of PRIMARY or UNIQUE KEY constraint");
    // A handler that knows only the base class must still get the SQL code.
    const IBPP::Exception& base = e;
    EXPECT_EQ(base.SqlCode(), -803);
}

TEST(IbppCalendar, DaysCountFromTheServersDayZero)
{
    // Each row is checked in both directions. The rows cover day zero and the day before it, which
    // is negative, a leap day in a century year, and the first and last dates of years 1 to 9999.
    struct Case {
        int y, m, d;
        int32_t days;
    } cases[] = {
        {1858, 11, 17, 0}, {1970, 1, 1, 40587}, {2000, 1, 1, 51544}, {2005, 3, 7, 53436},
        {2000, 2, 29, 51603}, {1858, 11, 16, -1}, {1, 1, 1, -678575}, {9999, 12, 31, 2973483},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IBPP::detail::DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        IBPP::detail::CivilFromDays(c.days, y, m, d);
        // Packing the date into one number, such as 20050307 for 7 March 2005, compares all three
        // parts at once.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
    }
}

TEST(IbppCalendar, TimestampValidity)
{
    EXPECT_TRUE(IBPP::Timestamp(2005, 3, 7, 14, 5, 9).IsValid());
    EXPECT_TRUE(IBPP::Timestamp(2000, 2, 29).IsValid());
    EXPECT_TRUE(IBPP::Timestamp(2004, 12, 31, 23, 59, 59, 9999).IsValid());
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 above has one.
    EXPECT_FALSE(IBPP::Timestamp(1900, 2, 29).IsValid());
    EXPECT_FALSE(IBPP::Timestamp(2005, 13, 1).IsValid());
    EXPECT_FALSE(IBPP::Timestamp(2005, 4, 31).IsValid());
    EXPECT_FALSE(IBPP::Timestamp(2005, 1, 1, 24).IsValid());
    // The last argument may go up to 9999, accepted above; 10000 would be a whole further second.
    EXPECT_FALSE(IBPP::Timestamp(2005, 1, 1, 0, 0, 0, 10000).IsValid());
    EXPECT_FALSE(IBPP::Timestamp(0, 1, 1).IsValid());
}

TEST(IbppCalendar, InformationIntegersAreLittleEndianAndSigned)
{
    // The low byte comes first: 0x34 + 0x12 * 256 = 0x1234.
    const char two[] = {0x34, 0x12};
    EXPECT_EQ(IBPP::detail::InfoInteger(two, 2), 0x1234);
    // Character literals are used because a plain 0xff in braces doesn't fit a signed char and
    // wouldn't compile.
    const char minusOne[] = {'\xff', '\xff', '\xff', '\xff'};
    EXPECT_EQ(IBPP::detail::InfoInteger(minusOne, 4), -1);
    const char big[] = {0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(IBPP::detail::InfoInteger(big, 4), 65536);
}
