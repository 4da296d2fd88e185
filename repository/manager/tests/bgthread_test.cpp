// The background thread: lease passes over real cases of a SQLite
// repository (the lease column read back with sqlite3), session keep-alive,
// and the thread's end. A hand-driven clock fires the timers, so no test
// waits on wall-clock time; one test runs the system's timers with short
// seconds and waits on what they did.
#include "repository/manager/bgthread.h"

#include "bgtimers.h"
#include "repotest.h"

#include "repository/business/database.h"
#include "repository/business/entities.h"
#include "repository/business/user.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryquerysets.h"
#include "repository/manager/reposmanager.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using NGRepos::LBGThread;
using bgtest::ManualTimers;

// A case of the repository that counts its renewals and can be made to
// fail them.
class CountingCase : public NGDB::LCaseImpl {
public:
    using NGDB::LCaseImpl::LCaseImpl;
    bool RenewLease(const QVFC::LIdent& user) override
    {
        ++renewals;
        if (fail)
            QVDB::ThrowMiscEx("LCaseImpl::RenewLease", 8, "the lease row is locked");
        if (failOther)
            throw std::runtime_error("the driver gave up");
        return NGDB::LCaseImpl::RenewLease(user);
    }
    std::atomic<int> renewals{0};
    std::atomic<bool> fail{false};
    std::atomic<bool> failOther{false};
};

// A session manager of its own: Touch answers as told.
class FakeSessions : public QVDB::IUserSessionManager {
public:
    FakeSessions(std::string server, std::string id, int32_t timeout)
        : m_server(std::move(server)), m_timeout(timeout)
    {
        m_strSessionId = id;
    }
    bool Create(uint32_t, const QVDB::SLoginRequirements&) override { return true; }
    bool Delete() override { return true; }
    bool SetCase(uint32_t, const QVFC::LString&, const QVFC::LString&) override { return true; }
    bool Touch() override
    {
        ++touches;
        if (onTouch)
            onTouch();
        if (touchThrows)
            QVDB::ThrowSystemEx("IUserSessionManager::Touch", 1, 0, "the session row is locked");
        return touchAnswer;
    }
    int32_t GetSessionTimeoutInSecs() override { return m_timeout; }
    QVFC::LString GetServerName() override { return m_server; }
    bool FindSession(const QVFC::LString&, uint32_t&, uint32_t&) override { return false; }

    std::atomic<int> touches{0};
    std::atomic<bool> touchAnswer{true};
    std::function<void()> onTouch;
    std::atomic<bool> touchThrows{false};

private:
    std::string m_server;
    int32_t m_timeout;
};

// A manager that records the sessions reported lost.
class RecordingManager : public NGRepos::CReposManager {
public:
    RecordingManager() : NGRepos::CReposManager(NGRepos::CReposManagerInitializationRequirements{}) {}
    void HandleRASTimeout(const QVFC::LIdent& identifier) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lost.emplace_back(reinterpret_cast<const char*>(identifier.GetBytes()),
                          static_cast<size_t>(identifier.GetLength()));
    }
    std::vector<std::string> Lost()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lost;
    }
    std::mutex mutex;
    std::vector<std::string> lost;
};

class BGThreadTest : public repotest::RepositoryFileTest {
protected:
    void SetUp() override
    {
        RepositoryFileTest::SetUp();
        m_handle = new NGDB::IDatabase(nullptr);
        m_handle->SetDatabase(m_db);
        // User 1, business 1 with cases 1 and 2, both open by user 1 with
        // an old lease.
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_USERNAME\", \"U_PASSWORD\", \"U_GUID\") "
            "VALUES ('A', 'a', 'ua', 'x', 'g1')"));
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_ADDRESS1\", \"BE_SUBURB\", \"BE_CITY\", "
            "\"BE_POSTCODE\", \"BE_COUNTRY\", \"BE_DISPLAYNAME\", \"BE_TYPE\", \"BE_BILLABLE\", \"BE_QVC_BEUID\") "
            "VALUES ('Firm', 'a', 's', 'c', 'p', 'AU', 'Firm', 'F', 1, 'q')"));
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_COUNTRY\", \"C_STATE\", \"C_RUID\") "
            "VALUES (1, 'N1', 'One', 'AU', 0, 1), (1, 'N2', 'Two', 'AU', 0, 1)"));
        // Offline (4) as well, so that the stale sweep of a renewal leaves
        // the rows alone and only the date moves.
        ASSERT_TRUE(m_db->RunStatement("INSERT INTO \"QVCASEUSER\" VALUES (1, 1, 5, 5), (2, 1, 5, 5)"));
        m_user = new NGDB::LUserImpl(m_handle);
        m_user->uid.SetNumber(1);
        m_one = MakeCase(1);
        m_two = MakeCase(2);
    }
    void TearDown() override
    {
        m_thread.reset();
        RepositoryFileTest::TearDown();
    }

    QVFC::TPtr<CountingCase> MakeCase(uint32_t id)
    {
        QVFC::TPtr<CountingCase> made = new CountingCase(m_handle);
        made->uid.SetNumber(id);
        return made;
    }
    void StartThread(int seconds = 15)
    {
        m_thread = std::make_unique<LBGThread>(m_timers);
        m_thread->Post(LBGThread::eInit, seconds, 0);
        ASSERT_TRUE(m_thread->Start());
        ASSERT_TRUE(m_thread->WaitForIdle(10s));
    }
    // Fires a timer and waits for the thread to have handled what it posted.
    bool FireAndSettle(ManualTimers::Timer* timer)
    {
        if (timer == nullptr || !timer->Fire())
            return false;
        return m_thread->WaitForIdle(10s);
    }
    ManualTimers::Timer* LeaseTimer() { return m_timers->At(0); }
    std::string LeaseDate(int caseId)
    {
        return Sql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\" WHERE \"CU_CUID\" = " + std::to_string(caseId));
    }

    std::shared_ptr<ManualTimers> m_timers = std::make_shared<ManualTimers>();
    QVFC::TPtr<NGDB::IDatabase> m_handle;
    QVFC::TPtr<QVDB::IUser> m_user;
    QVFC::TPtr<CountingCase> m_one;
    QVFC::TPtr<CountingCase> m_two;
    std::unique_ptr<LBGThread> m_thread;
};

TEST_F(BGThreadTest, InitWithZeroStartsNoLeaseTimer)
{
    StartThread(0);
    EXPECT_EQ(m_thread->GetLeasePeriod(), 0);
    ASSERT_TRUE(LeaseTimer());
    EXPECT_EQ(LeaseTimer()->starts, 0);
}

TEST_F(BGThreadTest, PassesRenewEveryOpenCaseAndReArmTheTimer)
{
    StartThread();
    EXPECT_EQ(m_thread->GetLeasePeriod(), 15000);
    EXPECT_EQ(LeaseTimer()->lastMs, 15000u);
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->OpenCase(m_two.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->CaseCount(), 2u);

    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_one->renewals, 1);
    EXPECT_EQ(m_two->renewals, 1);
    // The lease column now holds the server clock (seconds since 1970).
    const int32_t now = NGRepos::GetRepositorySqlTime(m_db.get());
    EXPECT_GE(std::stol(LeaseDate(1)), now - 60);
    EXPECT_GE(std::stol(LeaseDate(2)), now - 60);
    EXPECT_TRUE(LeaseTimer()->Armed()) << "one-shot, re-armed by the pass";
    EXPECT_EQ(LeaseTimer()->starts, 2);

    // Closing one leaves the other renewed.
    m_thread->CloseCase(m_one.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_one->renewals, 1);
    EXPECT_EQ(m_two->renewals, 2);
}

TEST_F(BGThreadTest, TheSameCaseOpenedTwiceNeedsTwoClosings)
{
    StartThread();
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->CloseCase(m_one.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->CaseCount(), 1u);
    // A closing without a user, or of a case never opened, removes nothing.
    m_thread->CloseCase(m_one.get(), nullptr);
    m_thread->CloseCase(m_two.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->CaseCount(), 1u);
    // An opening without a user is not registered.
    m_thread->OpenCase(m_two.get(), nullptr);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->CaseCount(), 1u);
}

TEST_F(BGThreadTest, AFailedRenewalEndsThatCasesLeaseMaintenance)
{
    qvtest::LogWatch watch(1);
    StartThread();
    m_one->fail = true;
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->OpenCase(m_two.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_thread->CaseCount(), 1u) << "the posted closing removed the failing case";
    const std::string log = watch.Text();
    EXPECT_NE(log.find("QVDB Exception in LCaseImpl::RenewLease: the lease row is locked"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing lease maintenance for case " + std::string(m_one->uid.ToHex())), std::string::npos)
        << log;

    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_one->renewals, 1) << "not renewed again";
    EXPECT_EQ(m_two->renewals, 2);
}

TEST_F(BGThreadTest, AnyOtherRenewalFailureKeepsTheCaseAndThePasses)
{
    qvtest::LogWatch watch;
    StartThread();
    m_one->failOther = true;
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->OpenCase(m_two.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_thread->CaseCount(), 2u);
    EXPECT_EQ(m_two->renewals, 1);
    EXPECT_TRUE(LeaseTimer()->Armed()) << "the passes go on";
    EXPECT_NE(watch.Text().find("was not renewed: the driver gave up"), std::string::npos);
    m_one->failOther = false;
    ASSERT_TRUE(FireAndSettle(LeaseTimer()));
    EXPECT_EQ(m_one->renewals, 2);
}

TEST_F(BGThreadTest, SessionsAreTouchedAtThreeQuartersOfTheirTimeOut)
{
    StartThread();
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("host\\inst", "s-1", 600);
    m_thread->StartTouch(sessions.get(), nullptr);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->SessionCount(), 1u);
    ManualTimers::Timer* touch = m_timers->At(1);
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->lastMs, 450000u);

    ASSERT_TRUE(FireAndSettle(touch));
    EXPECT_EQ(sessions->touches, 1);
    EXPECT_TRUE(touch->Armed()) << "restarted after a good touch";
    EXPECT_EQ(touch->lastMs, 450000u);

    m_thread->StopTouch(sessions.get());
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->SessionCount(), 0u);
}

TEST_F(BGThreadTest, ALostSessionIsReportedOnceByItsServerName)
{
    StartThread();
    RecordingManager manager;
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("db-host\\HQ", "s-1", 600);
    sessions->touchAnswer = false;
    m_thread->StartTouch(sessions.get(), &manager);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ManualTimers::Timer* touch = m_timers->At(1);
    ASSERT_TRUE(FireAndSettle(touch));
    EXPECT_EQ(manager.Lost(), std::vector<std::string>{"db-host\\HQ"});
    EXPECT_FALSE(touch->Armed()) << "not restarted";
    EXPECT_FALSE(FireAndSettle(touch));
    EXPECT_EQ(sessions->touches, 1);
    EXPECT_EQ(m_thread->SessionCount(), 1u) << "kept, stopped, until the session is stopped";
}

TEST_F(BGThreadTest, ATouchThatRaisesIsALostSession)
{
    StartThread();
    RecordingManager manager;
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("host", "s-1", 600);
    sessions->touchThrows = true;
    m_thread->StartTouch(sessions.get(), &manager);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ASSERT_TRUE(FireAndSettle(m_timers->At(1)));
    EXPECT_EQ(manager.Lost(), std::vector<std::string>{"host"});
    EXPECT_TRUE(m_thread->IsRunning());
}

TEST_F(BGThreadTest, TheManagersThreadTakesTheDefaultClock)
{
    LBGThread::SetDefaultTiming(m_timers, 2);
    RecordingManager manager;
    LBGThread* thread = manager.GetBackgroundThread();
    LBGThread::SetDefaultTiming(nullptr, 1000);
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(thread->GetLeasePeriod(), 30) << "15 seconds of 2 ms";
    thread->OpenCase(m_one.get(), m_user);
    ASSERT_TRUE(thread->WaitForIdle(10s));
    ASSERT_TRUE(LeaseTimer()->Fire());
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(m_one->renewals, 1);
    EXPECT_TRUE(manager.DeInitialize());
    EXPECT_FALSE(manager.HasBackgroundThread());
    EXPECT_EQ(m_one->GetRefCount(), 1);
}

TEST_F(BGThreadTest, AZeroTimeOutStillLeavesASecondBetweenTouches)
{
    StartThread();
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("host", "s-1", 0);
    m_thread->StartTouch(sessions.get(), nullptr);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ASSERT_TRUE(m_timers->At(1));
    EXPECT_EQ(m_timers->At(1)->lastMs, 1000u);
}

TEST_F(BGThreadTest, StoppingOneOfTwoSessionsOnAServerKeepsTheOther)
{
    StartThread();
    QVFC::TPtr<FakeSessions> first = new FakeSessions("host", "s-1", 600);
    QVFC::TPtr<FakeSessions> second = new FakeSessions("host", "s-2", 600);
    m_thread->StartTouch(first.get(), nullptr);
    m_thread->StartTouch(second.get(), nullptr);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ManualTimers::Timer* firstTimer = m_timers->At(1);
    ManualTimers::Timer* secondTimer = m_timers->At(2);
    ASSERT_TRUE(firstTimer && secondTimer);

    // Stopped by another manager object of the same session.
    QVFC::TPtr<FakeSessions> again = new FakeSessions("host", "s-2", 600);
    m_thread->StopTouch(again.get());
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(m_thread->SessionCount(), 1u);
    EXPECT_EQ(second->GetRefCount(), 1) << "the stopped session's timer let go of it";

    ASSERT_TRUE(FireAndSettle(firstTimer));
    EXPECT_EQ(first->touches, 1);
    EXPECT_EQ(second->touches, 0);
}

TEST_F(BGThreadTest, ATickQueuedBehindTheStopOfItsSessionTouchesNothing)
{
    StartThread();
    // Session A's touch holds the thread while B's stop and then B's tick
    // are queued: the tick arrives after its session timer is gone.
    QVFC::TPtr<FakeSessions> a = new FakeSessions("host", "a", 600);
    QVFC::TPtr<FakeSessions> b = new FakeSessions("host", "b", 600);
    std::mutex gate;
    std::condition_variable opened;
    bool inTouch = false;
    bool release = false;
    a->onTouch = [&] {
        std::unique_lock<std::mutex> lock(gate);
        inTouch = true;
        opened.notify_all();
        opened.wait(lock, [&] { return release; });
    };
    m_thread->StartTouch(a.get(), nullptr);
    m_thread->StartTouch(b.get(), nullptr);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    ManualTimers::Timer* aTimer = m_timers->At(1);
    ManualTimers::Timer* bTimer = m_timers->At(2);
    ASSERT_TRUE(aTimer && bTimer);

    ASSERT_TRUE(aTimer->Fire());
    {
        std::unique_lock<std::mutex> lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, 10s, [&] { return inTouch; }));
    }
    m_thread->StopTouch(b.get());
    ASSERT_TRUE(bTimer->Fire());
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    opened.notify_all();
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(a->touches, 1);
    EXPECT_EQ(b->touches, 0);
    EXPECT_EQ(m_thread->SessionCount(), 1u);
}

TEST_F(BGThreadTest, MalformedMessagesAreLoggedAndIgnored)
{
    qvtest::LogWatch watch(0);
    StartThread();
    m_thread->Post(LBGThread::eStartTouch, 0, 0);
    m_thread->Post(LBGThread::eTouch, 0, 0);
    m_thread->Post(LBGThread::eStopTouch, 0, 0);
    m_thread->Post(9999, 0, 0);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_TRUE(m_thread->IsRunning());
    const std::string log = watch.Text();
    EXPECT_NE(log.find("Invalid parameter specified"), std::string::npos) << log;
    EXPECT_NE(log.find("There is no valid user session timer"), std::string::npos) << log;
}

TEST_F(BGThreadTest, StopEndsTheThreadAndGivesEveryReferenceBack)
{
    StartThread();
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("host", "s-1", 600);
    m_thread->StartTouch(sessions.get(), nullptr);
    m_thread->OpenCase(m_one.get(), m_user);
    ASSERT_TRUE(m_thread->WaitForIdle(10s));
    EXPECT_EQ(sessions->GetRefCount(), 2);

    m_thread->Stop();
    m_thread->Wait();
    EXPECT_FALSE(m_thread->IsRunning());
    EXPECT_EQ(sessions->GetRefCount(), 1) << "the session timers went with the exit";
    EXPECT_FALSE(LeaseTimer()->Armed());
    EXPECT_EQ(m_thread->CaseCount(), 1u) << "registrations stay until the object goes";

    // Posted after the end: never handled, given back by the destructor.
    m_thread->OpenCase(m_two.get(), m_user);
    EXPECT_EQ(m_two->GetRefCount(), 2);
    m_thread.reset();
    EXPECT_EQ(m_two->GetRefCount(), 1);
    EXPECT_EQ(m_one->GetRefCount(), 1);
}

// The system's timers with a second of one millisecond: the passes come by
// themselves, and the test waits for them, not for a time.
TEST_F(BGThreadTest, SystemTimersDriveThePassesWithShortSeconds)
{
    m_thread = std::make_unique<LBGThread>();
    m_thread->SetMillisecondsPerSecond(1);
    QVFC::TPtr<FakeSessions> sessions = new FakeSessions("host", "s-1", 20);
    m_thread->Post(LBGThread::eInit, 15, 0);
    m_thread->OpenCase(m_one.get(), m_user);
    m_thread->StartTouch(sessions.get(), nullptr);
    ASSERT_TRUE(m_thread->Start());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((m_one->renewals < 3 || sessions->touches < 3) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_GE(m_one->renewals, 3);
    EXPECT_GE(sessions->touches, 3);
    m_thread->Stop();
    m_thread->Wait();
    EXPECT_FALSE(m_thread->IsRunning());
}

}  // namespace
