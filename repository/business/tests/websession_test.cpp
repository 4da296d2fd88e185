// User-session rows and their reports through the web-session factories and
// objects, and the LAN user-session manager over a builder, read back with
// the engine's own tool. Ages are made by stamping rows in the past.
#include "repofixture.h"

#include "repository/business/builder.h"
#include "repository/business/repository.h"
#include "repository/business/usersessionmanager.h"
#include "repository/business/websession.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/repositoryupgraderules.h"
#include "testsupport/logwatch.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace ngdbtest {
namespace sessiontests {
namespace {

// InsertSession pairs these eleven names with its VALUES by position, so a column added or moved
// here needs the same change there.
const char* const kColumns =
    "\"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", \"WS_LASTUPDATED\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\", "
    "\"WS_EXPIRYID\", \"WS_ACCESSTOKEN\", \"WS_CLIENTAPPLICATION\", \"WS_FLAGS\", \"WS_CLIENTMACHINE\"";

// A session row of the test's own, last updated `age` seconds ago.
void InsertSession(RepoEngineTest& t, const std::string& id, int user, int age, const std::string& expiry = "",
                   int32_t flags = 0, const std::string& conn = "")
{
    // The arguments are pasted between quotes without escaping, so id, expiry and conn must hold
    // no apostrophe. The case number is fixed at 0, which
    // AnOverlongSessionIdentifierAddressesNoRow relies on when it looks for an unchanged row.
    t.Run(std::string("INSERT INTO \"QVWEBSESSION\" (") + kColumns + ") VALUES ('" + id + "', " +
          std::to_string(user) + ", 0, " + Ago(age) + ", '" + conn + "', '', '" + expiry + "', NULL, 'app', " +
          std::to_string(flags) + ", NULL)");
}

// Whether a date column lies within two minutes of the server's UTC clock.
std::string Recent(const char* column)
{
    // The CASE yields 1 or 0 on both engines, where a bare comparison would print t or f from
    // psql. The window of 120 seconds leaves room for slow runs, yet a row stamped 300 or 5000
    // seconds back falls outside it and gives 0, so a 1 after such a stamp proves that the clock
    // was written anew.
    const std::string c = std::string("\"") + column + "\"";
    return OnPostgres() ? "CASE WHEN abs(extract(epoch from ((now() AT TIME ZONE 'UTC') - " + c +
                              "))) < 120 THEN 1 ELSE 0 END"
                        : "CASE WHEN abs(strftime('%s', 'now') - strftime('%s', " + c + ")) < 120 THEN 1 ELSE 0 END";
}

QVFC::TPtr<QVDB::IWebSession> NewSession(NGDB::LWebSessionFactoryImpl& f)
{
    // Create answers with the general entity type. An object of another type would turn into a
    // null pointer here, so a caller that wants a clear failure asserts on the result before using
    // it.
    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    return QVFC::TPtr<QVDB::IWebSession>(dynamic_cast<QVDB::IWebSession*>(made.get()));
}

// Accepts the 8-4-4-4-12 form in lower case without braces: 32 hex digits and four dashes make the
// 36 characters. "00000000-0000-0000-0000-000000000000" passes, while the same text in braces
// fails on its length of 38.
bool IsSessionIdText(const std::string& id)
{
    if (id.size() != 36)
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The time zone for a scope, so that a UTC column read as local time shows.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the environment changes.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library takes up the new zone for its local-time conversions at this call; the
        // destructor needs the same call after it restores the variable.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A variable that was not set must be removed again, not set to an empty text, which the C
        // library would read as a zone setting of its own. The optional keeps the two cases apart.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, at the end of its own life.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST_P(RepoEngineTest, WebSessionAddedFoundStoredAndDeleted)
{
    // EST5 lies five hours behind UTC and has no summer time. A UTC stamp taken for local time
    // would be wrong by 18000 seconds, far beyond the 120 allowed below. The zone is set first so
    // that each conversion in the test runs under it.
    ScopedTimeZone zone("EST5");
    NGDB::LWebSessionFactoryImpl f(m_handle);
    EXPECT_EQ(f.Count(), 0);
    QVFC::TPtr<QVDB::IWebSession> s = NewSession(f);
    ASSERT_TRUE(s);
    s->userId = 3;
    s->caseId = 9;
    s->caseDBConn = "conn";
    // The backslashes and the apostrophe show that the text reaches the column and comes back
    // unaltered; an apostrophe pasted into the statement would end the literal early.
    s->caseFolder = "C:\\Cases\\O'Brien";
    s->clientApplication = "app";
    // The top bit makes this 2147483649, too large for a signed 32-bit column. The same bits read
    // as signed are 2147483649 - 4294967296 = -2147483647, the number expected from the engine's
    // tool.
    s->flags = 0x80000001u;
    s->clientMachine = "host";
    const QVFC::LIdent uid = f.Add(s);
    ASSERT_FALSE(uid.IsEmpty());
    // Add gives the session its identifier and writes it back into the object, together with the
    // uid checked below.
    const std::string id = s->GetSessionId();
    EXPECT_TRUE(IsSessionIdText(id)) << id;
    EXPECT_EQ(uid, s->uid);
    EXPECT_EQ(f.Count(), 1);
    // Flags keep their bit pattern in the signed column; an empty token is
    // NULL; the stamp is the server's UTC clock.
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\", "
                      "\"WS_FLAGS\", \"WS_ACCESSTOKEN\" IS NULL, \"WS_CLIENTMACHINE\", " +
                      Recent("WS_LASTUPDATED") + " FROM \"QVWEBSESSION\""),
              id + "|3|9|conn|C:\\Cases\\O'Brien|-2147483647|" + (OnPostgres() ? "t" : "1") + "|host|1\n");

    QVFC::TPtr<QVDB::IWebSession> found = f.FindByID(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetSessionId(), id);
    EXPECT_EQ(found->userId, 3u);
    EXPECT_EQ(found->caseId, 9u);
    EXPECT_EQ(found->caseFolder, "C:\\Cases\\O'Brien");
    EXPECT_EQ(found->flags, 0x80000001u);
    // The column holds NULL here, and reading it gives an empty text, so a caller cannot tell a
    // missing token from an empty one.
    EXPECT_EQ(found->accessToken, "");
    EXPECT_EQ(found->clientApplication, "app");
    EXPECT_EQ(found->clientMachine, "host");
    // The stored UTC stamp is the present moment whatever the local zone.
    EXPECT_LT(std::abs(found->lastUpdated.GetTime() - static_cast<int32_t>(std::time(nullptr))), 120);

    // Store writes every field and stamps the clock again; empty texts of
    // connection and expiry stay texts, an empty machine becomes NULL.
    Run("UPDATE \"QVWEBSESSION\" SET \"WS_LASTUPDATED\" = " + Ago(5000));
    found->caseId = 11;
    found->caseDBConn = "";
    found->accessToken = "tok";
    found->clientMachine = "";
    ASSERT_TRUE(found->Store(0));
    // The IS NULL tests print f and t on PostgreSQL but 0 and 1 on SQLite, hence the two expected
    // lines. The last value is 1 in both since Recent does not return a boolean.
    EXPECT_EQ(Outside("SELECT \"WS_CASEID\", \"WS_CASEDBCONN\" IS NULL, \"WS_EXPIRYID\" IS NULL, \"WS_ACCESSTOKEN\", "
                      "\"WS_CLIENTMACHINE\" IS NULL, " +
                      Recent("WS_LASTUPDATED") + " FROM \"QVWEBSESSION\""),
              OnPostgres() ? "11|f|f|tok|t|1\n" : "11|0|0|tok|1|1\n");

    EXPECT_TRUE(found->Delete());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVWEBSESSION\""), "0\n");
    EXPECT_FALSE(f.FindByID(id));
}

TEST_P(RepoEngineTest, AddWithoutATableLeavesTheSessionAlone)
{
    NGDB::LWebSessionFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IWebSession> s = NewSession(f);
    // A recognisable identifier is set beforehand, so that an Add which replaced it before failing
    // would show.
    s->SetSessionId("old");
    Run("DROP TABLE \"QVWEBSESSION\"");
    EXPECT_TRUE(f.Add(s).IsEmpty());
    EXPECT_EQ(s->GetSessionId(), "old");
    // A failed count is -1, distinct from the 0 of an empty table.
    EXPECT_EQ(f.Count(), -1);

    // No database at all: nothing is tried.
    QVFC::TPtr<NGDB::IDatabase> none = new NGDB::IDatabase(nullptr);
    // This handle wraps a null database, a different case from the dropped table above, where a
    // statement could still be sent and fail.
    NGDB::LWebSessionFactoryImpl g(none);
    EXPECT_TRUE(g.Add(s).IsEmpty());
    EXPECT_EQ(s->GetSessionId(), "old");
}

TEST_P(RepoEngineTest, ExpiredSessionsAreNotFoundAndFlagsOnlyGrow)
{
    // Both rows are 10 seconds old, so the expiry mark alone decides which of them can be found.
    InsertSession(*this, "live", 1, 10, "", 1);
    InsertSession(*this, "gone", 1, 10, "mark");
    NGDB::LWebSessionFactoryImpl f(m_handle);
    EXPECT_FALSE(f.FindByID("gone")) << "an expiry mark hides the session before it is deleted";
    // The marked row keeps its flags at 0, while the live one gets the new bit added to the old: 1
    // | 4 = 5.
    f.SetFlag("gone", 4);
    f.SetFlag("live", 4);
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\", \"WS_FLAGS\" FROM \"QVWEBSESSION\" ORDER BY \"WS_SESSIONID\""),
              "gone|0\nlive|5\n");

    QVFC::TPtr<QVDB::IWebSession> live = f.FindByID("live");
    ASSERT_TRUE(live);
    // The bit is merged in the row: 0x80000000 | 5 = 0x80000005, which the signed column shows as
    // -2147483643. The object still holds the 5 it was loaded with, so code that needs the new
    // flags must load the session again.
    live->SetFlag(0x80000000u);
    EXPECT_EQ(live->flags, 5u) << "the object's own field is not changed";
    EXPECT_EQ(Outside("SELECT \"WS_FLAGS\" FROM \"QVWEBSESSION\" WHERE \"WS_SESSIONID\" = 'live'"), "-2147483643\n");

    // An object over a handle without a database logs and sends nothing.
    QVFC::TPtr<NGDB::IDatabase> none = new NGDB::IDatabase(nullptr);
    // The identifier names an existing row, so the missing database is the one thing that stops
    // this call.
    NGDB::LWebSessionImpl orphan(none);
    orphan.SetSessionId("live");
    qvtest::LogWatch log;
    orphan.SetFlag(8);
    EXPECT_NE(log.Text().find("SetFlag called when db is not valid"), std::string::npos);
}

TEST_P(RepoEngineTest, AnOverlongSessionIdentifierAddressesNoRow)
{
    // The row is inserted by plain SQL, past the object, so that there really is a row which the
    // long identifier could hit.
    const std::string longId(128, 'a');
    InsertSession(*this, longId, 1, 10);
    NGDB::LWebSessionImpl s(m_handle);
    s.SetSessionId(longId);
    // An identifier of 128 characters leaves the object with an empty one instead of a shortened
    // one, which might have matched some other row.
    EXPECT_EQ(s.GetSessionId(), "");
    s.caseId = 42;
    (void)s.Store(0);
    (void)s.Delete();
    // The single line checks both calls at once: Delete would have left no output, and Store would
    // have changed the 0 to 42.
    EXPECT_EQ(Outside("SELECT \"WS_CASEID\" FROM \"QVWEBSESSION\""), "0\n");
}

TEST_P(RepoEngineTest, StaleSweepMarksListsAndDeletesItsOwnRows)
{
    // With a limit of 600 seconds, 10 is fresh and 700 is stale. The third row is as old as the
    // second, but its flag protects it as long as the sweep does not count flagged sessions.
    InsertSession(*this, "fresh", 1, 10);
    InsertSession(*this, "stale", 1, 700, "", 0, "connA");
    InsertSession(*this, "kept", 2, 700, "", 0x10000000, "connB");
    NGDB::LWebSessionFactoryImpl f(m_handle);

    // The first argument is the mark written into WS_EXPIRYID, by which ListExpired and
    // DeleteExpired later find this sweep's rows; false leaves flagged sessions out.
    f.ExpireStale("m1", 600, false);
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\", \"WS_EXPIRYID\" FROM \"QVWEBSESSION\" ORDER BY \"WS_SESSIONID\""),
              "fresh|\nkept|\nstale|m1\n");
    std::vector<QVDB::SStaleSession> list;
    f.ListExpired("m1", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], QVDB::SStaleSession("stale", "connA"));

    // A second sweep counting flagged sessions too takes both stale rows
    // for its own mark; the list holds only its pairs.
    list.assign(3, QVDB::SStaleSession("old", "old"));
    // The row marked m1 is taken over by m2, so a mark does not shield a row from a later sweep.
    // The three old pairs put in above must be gone afterwards, which shows that the list is
    // replaced and not appended to.
    f.CollectStale("m2", 600, list, true);
    // Sorting frees the checks from the order in which the rows happen to be returned.
    std::sort(list.begin(), list.end());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], QVDB::SStaleSession("kept", "connB"));
    EXPECT_EQ(list[1], QVDB::SStaleSession("stale", "connA"));

    // Nothing is deleted, as the only row that carried m1 now carries m2: fresh, kept and stale
    // still make 3.
    f.DeleteExpired("m1");
    EXPECT_EQ(f.Count(), 3) << "no row carries the first mark any more";
    f.DeleteExpired("m2");
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\" FROM \"QVWEBSESSION\""), "fresh\n");
}

TEST_P(RepoEngineTest, SessionReportsAddedFoundAndDeleted)
{
    NGDB::LWebSessionFactoryImpl sessions(m_handle);
    QVFC::TPtr<QVDB::IWebSession> a = NewSession(sessions);
    QVFC::TPtr<QVDB::IWebSession> b = NewSession(sessions);
    ASSERT_FALSE(sessions.Add(a).IsEmpty());
    ASSERT_FALSE(sessions.Add(b).IsEmpty());
    const QVFC::LString ida = a->GetSessionId(), idb = b->GetSessionId();

    NGDB::LWebSessionReportFactoryImpl f(m_handle);
    EXPECT_EQ(f.Count(), 0);
    // The checks inside are EXPECT because the ASSERT macros of GoogleTest return without a value,
    // which does not compile in a function that returns one.
    const auto add = [&](const QVFC::LString& session, const char* guid, int32_t type) {
        QVFC::TPtr<QVDB::IEntity> made = f.Create();
        QVFC::TPtr<QVDB::IWebSessionReport> r(dynamic_cast<QVDB::IWebSessionReport*>(made.get()));
        EXPECT_TRUE(r);
        r->sessionId = session;
        r->reportGuid = guid;
        r->reportType = type;
        const QVFC::LIdent uid = f.Add(r);
        EXPECT_FALSE(uid.IsEmpty());
        EXPECT_EQ(uid, r->uid);
        return r;
    };
    QVFC::TPtr<QVDB::IWebSessionReport> r1 = add(ida, "r1", 3);
    add(ida, "r2", 7);
    add(idb, "r3", 7);
    // Numbers are handed out from 1 in the order of adding, so ordering by WSR_ID further down
    // lists the reports as they were added.
    EXPECT_EQ(Outside("SELECT max(\"WSR_ID\") FROM \"QVWEBSESSIONREPORT\""), "3\n");
    EXPECT_EQ(r1->uid.AsNumber(), 1u);
    EXPECT_EQ(f.Count(), 3);

    std::vector<QVDB::SWebSessionReportEntry> list;
    f.FindBySession(list, ida);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].sessionId, ida);
    EXPECT_EQ(list[1].reportGuid, "r2");
    // The find methods append to the list, so it is emptied between two searches.
    list.clear();
    f.FindBySessionAndType(list, ida, 7);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].reportGuid, "r2");
    EXPECT_EQ(f.GetReportType(ida, "r2"), 7);
    // Report r3 exists but belongs to the other session; the lookup needs both session and report
    // to match, and answers -1 otherwise.
    EXPECT_EQ(f.GetReportType(ida, "r3"), -1);
    f.FindBySession(list, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(list.size(), 1u) << "a session without reports appends nothing";

    // Storing a report changes its own row only.
    r1->reportType = 9;
    r1->reportGuid = "r1b";
    ASSERT_TRUE(r1->Store(0));
    EXPECT_EQ(Outside("SELECT \"WSR_REPORTGUID\", \"WSR_REPORTTYPE\" FROM \"QVWEBSESSIONREPORT\" ORDER BY \"WSR_ID\""),
              "r1b|9\nr2|7\nr3|7\n");
    EXPECT_EQ(f.GetReportType(ida, "r1b"), 9) << "the stored row still belongs to its session";

    // An unknown session must remove nothing. The next delete then takes r1b and r2 and leaves the
    // report of the second session.
    f.DeleteBySession("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(f.Count(), 3);
    f.DeleteBySession(ida);
    EXPECT_EQ(Outside("SELECT \"WSR_REPORTGUID\" FROM \"QVWEBSESSIONREPORT\""), "r3\n");
}

// ---- the session manager ----

std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> Locating()
{
    return std::make_shared<IDatabaseUpgradeCallBackDefault>(
        std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForClientsSeekingRepositories>());
}

// Sets up a builder over the test's own database with an initialised repository, for tests that
// need a real session manager. It inserts the repository row with the fixed key 1, so a test
// creates one of these.
class SessionRoad {
public:
    explicit SessionRoad(RepoEngineTest& t, QVFC::TPtr<RepoTestDB> db)
    {
        QVDB::SConnect record(QVDB::SConnectBase::eDirect);
        record.host = "srv";
        record.instance = "inst";
        builder = new NGDB::LFactoryBuilderImpl(&record);
        // The database is put into the handle and the repository row inserted before
        // InitRepository runs, so that it works on the test's database with the record already
        // there.
        builder->GetHandle()->SetDatabase(db);
        t.Run("INSERT INTO \"QVREPOSITORY\" (\"R_UID\", \"R_NAME\", \"R_VERSION\", \"R_MINORVERSION\") "
              "VALUES (1, 'Main', 1, 12)");
        // A constructor cannot use the ASSERT macros, so a failure here is recorded and the test
        // goes on.
        EXPECT_TRUE(builder->InitRepository(Locating()));
    }
    // Tests declare this object before their managers. Locals are destroyed in reverse order, so
    // the managers' pointers go before the builder is closed.
    ~SessionRoad() { (void)builder->Close(); }
    SessionRoad(const SessionRoad&) = delete;
    SessionRoad& operator=(const SessionRoad&) = delete;

    // Separate calls serve as separate clients: the tests hold two managers side by side, each
    // with a session of its own.
    QVFC::TPtr<QVDB::IUserSessionManager> Manager() { return builder->GetRepository()->GetUserSessionManager(); }

    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder;
};

TEST_P(RepoEngineTest, ManagerKeepsOneSessionRowPerLogon)
{
    SessionRoad road(*this, m_db);
    QVFC::TPtr<QVDB::IUserSessionManager> m = road.Manager();
    ASSERT_TRUE(dynamic_cast<NGDB::LLANUserSessionManager*>(m.get()));
    EXPECT_EQ(m->GetServerName(), "srv\\inst");
    EXPECT_EQ(m->GetSessionTimeoutInSecs(), 600);

    // After the leading number come application, access token and client machine, as the row below
    // shows with app, tok and host.
    ASSERT_TRUE(m->Create(5, QVDB::SLoginRequirements(1, "app", "tok", "host")));
    const std::string id = m->GetSessionId();
    EXPECT_TRUE(IsSessionIdText(id)) << id;
    EXPECT_EQ(Outside("SELECT \"WS_SESSIONID\", \"WS_USERID\", \"WS_CASEID\", \"WS_FLAGS\", \"WS_ACCESSTOKEN\", "
                      "\"WS_CLIENTAPPLICATION\", \"WS_CLIENTMACHINE\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\" FROM "
                      "\"QVWEBSESSION\""),
              id + "|5|0|0|tok|app|host||\n");

    ASSERT_TRUE(m->SetCase(9, "Provider=x", "D:\\Case's"));
    EXPECT_EQ(Outside("SELECT \"WS_CASEID\", \"WS_CASEDBCONN\", \"WS_CASEFOLDER\" FROM \"QVWEBSESSION\""),
              "9|Provider=x|D:\\Case's\n");

    // The odd starting values show that a failed search leaves both outputs untouched; zeros could
    // not tell that from a reset.
    uint32_t user = 77, flags = 88;
    EXPECT_FALSE(m->FindSession("00000000-0000-0000-0000-000000000000", user, flags));
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(flags, 88u);
    ASSERT_TRUE(m->FindSession(id, user, flags));
    EXPECT_EQ(user, 5u);
    EXPECT_EQ(flags, 0u);

    // An age of 300 seconds is under the time-out of 600, so the session still lives, yet it is
    // outside the 120 seconds of Recent, so only Touch can bring back the 1.
    Run("UPDATE \"QVWEBSESSION\" SET \"WS_LASTUPDATED\" = " + Ago(300));
    ASSERT_TRUE(m->Touch());
    EXPECT_EQ(Outside("SELECT " + Recent("WS_LASTUPDATED") + " FROM \"QVWEBSESSION\""), "1\n");

    EXPECT_TRUE(m->Delete());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVWEBSESSION\""), "0\n");
    qvtest::LogWatch log;
    // The manager still exists but its row is gone, and each call that needs the row answers
    // false.
    EXPECT_FALSE(m->Touch());
    EXPECT_FALSE(m->SetCase(1, "", ""));
    EXPECT_FALSE(m->Delete());
    const std::string text = log.Text();
    EXPECT_NE(text.find("Invalid session ID.\tLANUserSessionManager "), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to load user session."), std::string::npos) << text;
}

TEST_P(RepoEngineTest, TouchSweepsTheStaleSessionsOfEveryUser)
{
    SessionRoad road(*this, m_db);
    QVFC::TPtr<QVDB::IUserSessionManager> m = road.Manager();
    ASSERT_TRUE(m->Create(1, QVDB::SLoginRequirements()));
    // The ages lie on both sides of 600 seconds: 500 stays and 700 goes. The row of 5000 seconds
    // stays because of its top flag bit, cast to the negative number that the signed column takes.
    InsertSession(*this, "other-recent", 2, 500);
    InsertSession(*this, "other-stale", 3, 700);
    InsertSession(*this, "other-kept", 4, 5000, "", static_cast<int32_t>(0x80000000u));
    // Generated identifiers contain hex digits and dashes alone, so the pattern leaves out the
    // rows of the managers themselves.
    const std::string others =
        "SELECT \"WS_SESSIONID\" FROM \"QVWEBSESSION\" WHERE \"WS_SESSIONID\" LIKE 'other%' ORDER BY 1";

    ASSERT_TRUE(m->Touch());
    EXPECT_EQ(Outside(others), "other-kept\nother-recent\n");

    // A shorter time-out of the repository applies at the next touch.
    ASSERT_TRUE(road.builder->GetRepository()->SetSessionTimeout(100));
    // The manager follows the repository's present value, not one remembered from its creation. At
    // 100 seconds the row aged 500, spared a moment ago, is stale.
    EXPECT_EQ(m->GetSessionTimeoutInSecs(), 100);
    ASSERT_TRUE(m->Touch());
    EXPECT_EQ(Outside(others), "other-kept\n");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVWEBSESSION\" WHERE \"WS_EXPIRYID\" <> ''"), "0\n")
        << "no marked row is left behind";

    // The manager's own row, gone stale, is swept by another client's
    // touch; its own touch then fails.
    QVFC::TPtr<QVDB::IUserSessionManager> other = road.Manager();
    ASSERT_TRUE(other->Create(2, QVDB::SLoginRequirements()));
    // The age of 200 seconds exceeds the time-out of 100 set above; under the default of 600 this
    // row would survive the other client's touch.
    Run("UPDATE \"QVWEBSESSION\" SET \"WS_LASTUPDATED\" = " + Ago(200) + " WHERE \"WS_SESSIONID\" = '" +
        std::string(m->GetSessionId()) + "'");
    ASSERT_TRUE(other->Touch());
    EXPECT_FALSE(m->Touch());
}

TEST_P(RepoEngineTest, DeleteAnswersTrueWhenTheRowStays)
{
    SessionRoad road(*this, m_db);
    QVFC::TPtr<QVDB::IUserSessionManager> m = road.Manager();
    ASSERT_TRUE(m->Create(1, QVDB::SLoginRequirements()));
    // The trigger makes the engine itself refuse the delete, so the manager finds its session but
    // the row cannot be removed. PostgreSQL needs a function for the trigger to call, while SQLite
    // takes the body in place.
    if (OnPostgres()) {
        Run("CREATE OR REPLACE FUNCTION ngdb_keep_session() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; "
            "END $$ LANGUAGE plpgsql");
        Run("CREATE TRIGGER ngdb_keep BEFORE DELETE ON \"QVWEBSESSION\" FOR EACH ROW EXECUTE FUNCTION "
            "ngdb_keep_session()");
    } else {
        Run("CREATE TRIGGER ngdb_keep BEFORE DELETE ON \"QVWEBSESSION\" BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
    // The refused delete still answers true. Contrast ManagerKeepsOneSessionRowPerLogon, where a
    // second Delete answers false because the session row is already gone.
    EXPECT_TRUE(m->Delete());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVWEBSESSION\""), "1\n");
}

TEST_P(RepoEngineTest, ManagerWithoutBuilderOrRepository)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    NGDB::LLANUserSessionManager none{QVFC::TPtr<QVDB::IFactoryBuilder>()};
    uint32_t user = 0, flags = 0;
    qvtest::LogWatch log;
    EXPECT_FALSE(none.Create(1, QVDB::SLoginRequirements()));
    EXPECT_FALSE(none.Touch());
    EXPECT_FALSE(none.FindSession("x", user, flags));
    // Without a builder there is no repository to ask, and the time-out falls back to 600 seconds,
    // the same value an untouched repository gives.
    EXPECT_EQ(none.GetSessionTimeoutInSecs(), 600);
    EXPECT_EQ(none.GetServerName(), "");

    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl();
    builder->GetHandle()->SetDatabase(m_db);
    // This builder has a database, but InitRepository was never called on it, so the manager gets
    // past the builder check and stops at the repository.
    NGDB::LLANUserSessionManager bare{QVFC::TPtr<QVDB::IFactoryBuilder>(builder)};
    EXPECT_EQ(bare.GetSessionTimeoutInSecs(), 600);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Unexpected NULL FactoryBuilder."), std::string::npos);
    EXPECT_NE(text.find("Unable to acquire builder"), std::string::npos);
    EXPECT_NE(text.find("Unable to acquire repository"), std::string::npos);
}

}  // namespace
}  // namespace sessiontests
}  // namespace ngdbtest
