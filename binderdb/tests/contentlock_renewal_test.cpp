// A content lock's renewal on a case opened through the registered instance
// manager: the renewal's connection is the manager's instance 2, made on the
// granting thread with its events off, and a real timer tick renews on it
// while the user's transaction on instance 0 stays the user's alone.
#include "binderdb/binderdbinst.h"
#include "binderdb/contentdatalock.h"

#include "binderdb/tests/projectfilefixture.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace BinderDBLockRequirements;

class ContentLockRenewalTest : public ::testing::Test {
protected:
    void SetUp() override {
        CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<qvtest::FakeProjectFile>(); });
        m_project = m_dir.Path() + "/Smith.xyz";
        std::string error;
        ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                         nullptr, error))
            << error;
        ASSERT_TRUE(m_registry->Register(m_manager, false));
        ASSERT_EQ(m_manager->Open({m_project, true}, qvtest::ImplicitLocalCase(m_project)), CBinderDBInstExManager::kOpened);
        m_main = m_manager->GetBinderDB(IBinderDBManager::eMainInstance);
        ASSERT_NE(m_main, nullptr);
        std::string path = m_main->GetConnection()->GetDatabaseName();
        ASSERT_TRUE(m_outside.OpenGeneric(("Provider=SQLite;Data Source=" + path).c_str(), &error)) << error;
    }
    void TearDown() override {
        m_manager->CloseAll();
        CBinderCaseCreator::SetProjectFileFactory({});
    }
    // The lock rows as another process sees them: "LockId|LockType".
    std::string Rows() {
        std::string rows, error;
        bool ok = false;
        ado::RecordsetPtr rs =
            m_outside.ExecuteCommand("SELECT LockId, LockType FROM ContentLocks ORDER BY LockId", &ok, false, &error);
        if (!ok || !rs)
            return "(read failed: " + error + ")";
        for (; !rs->IsEOF(); rs->MoveNext())
            rows += std::to_string(rs->GetCollect(ado::Variant(int32_t{0})).AsLong()) + "|" +
                    std::to_string(rs->GetCollect(ado::Variant(int32_t{1})).AsLong()) + ";";
        return rows;
    }

    qvtest::TempDir m_dir{"qvrenew-"};
    std::string m_project;
    std::shared_ptr<ObjReg::CObjectRegistry> m_registry = std::make_shared<ObjReg::CObjectRegistry>();
    std::shared_ptr<CBinderDBInstExManager> m_manager = std::make_shared<CBinderDBInstExManager>();
    CBinderDB* m_main = nullptr;
    CSandorianDB m_outside;
};

// The renewal's connection is found on the thread that took the lock, before
// the timer starts, and a tick of a one-second timer renews on it: the
// user's transaction on instance 0 keeps its level, its rollback leaves the
// renewed row in place, and instance 0 (kept to this thread, so that any use
// from the timer's thread ends the test) is never touched by the tick.
TEST_F(ContentLockRenewalTest, TheRenewalRunsOnInstanceTwoMadeOnTheGrantingThread) {
    m_main->GetConnection()->KeepToThread(std::this_thread::get_id());
    std::mutex asked;
    std::vector<std::pair<int32_t, std::thread::id>> calls;
    CContentDataLock::DatabaseFinder cases = CContentDataLock::CaseDatabases(m_main, m_registry);
    auto finder = [&](int32_t usage) {
        {
            std::lock_guard hold(asked);
            calls.emplace_back(usage, std::this_thread::get_id());
        }
        return cases(usage);
    };
    CContentDataLock lock(finder, 41, 0, 1, 5);
    ASSERT_TRUE(lock.LockData(eReadOnly, false, IBinderDBManager::eMainInstance));

    // Made by now, on this thread, with its events off.
    {
        std::lock_guard hold(asked);
        EXPECT_EQ(calls, (std::vector<std::pair<int32_t, std::thread::id>>{{0, std::this_thread::get_id()},
                                                                             {2, std::this_thread::get_id()}}));
    }
    CBinderDB* renewals = m_manager->GetBinderDB(IBinderDBManager::eTimerInstance);
    ASSERT_NE(renewals, nullptr);
    EXPECT_NE(renewals, m_main);
    EXPECT_EQ(renewals->GetConnected(), 1);
    EXPECT_FALSE(renewals->AreEventsEnabled());
    EXPECT_TRUE(m_main->AreEventsEnabled());

    ASSERT_TRUE(m_main->BeginTransaction());
    const std::string granted = Rows();
    ASSERT_NE(granted.find("|1;"), std::string::npos) << granted;
    // A read lock's renewal replaces its row: a new LockId tells the tick.
    std::string now = granted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (now == granted) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no renewal within 30 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = Rows();
    }
    EXPECT_EQ(m_main->GetTransactionLevel(), 1);
    EXPECT_TRUE(lock.IsHeld());
    m_main->RollbackTransaction();
    EXPECT_EQ(m_main->GetTransactionLevel(), 0);
    const std::string renewed = Rows();
    EXPECT_NE(renewed, granted);
    EXPECT_NE(renewed.find("|1;"), std::string::npos) << "the user's rollback took the renewed row: " << renewed;
    {
        std::lock_guard hold(asked);
        for (const auto& [usage, thread] : calls)
            EXPECT_EQ(thread, std::this_thread::get_id()) << "usage " << usage << " was asked for off this thread";
    }
    EXPECT_TRUE(lock.UnlockData(IBinderDBManager::eMainInstance));
    EXPECT_EQ(Rows(), "");
    m_main->GetConnection()->KeepToThread({});
}

// A lock still held when the case's connections close renews no more: its
// renewal connection went with them (under the sanitizers a renewal on it
// would be a use after free), and its row is left to expire.
TEST_F(ContentLockRenewalTest, ALockHeldAcrossTheCasesCloseRenewsNoMore) {
    bool closed = false;
    const auto cases = CContentDataLock::CaseDatabases(m_main, m_registry);
    CContentDataLock lock([&](int32_t usage) { return closed ? nullptr : cases(usage); }, 42, 0, 1, 5);
    ASSERT_TRUE(lock.LockData(eReadOnly, false, IBinderDBManager::eMainInstance));
    const std::string granted = Rows();
    ASSERT_NE(granted.find("|1;"), std::string::npos) << granted;

    m_manager->CloseAll();
    closed = true;
    m_main = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two ticks and a half
    EXPECT_EQ(Rows(), granted);
}

// The case finder gives another usage only the registered manager's own
// connection of its open case: none for a database that is not that case,
// and none without a registry, so no renewal falls back on the user's.
TEST_F(ContentLockRenewalTest, TheCaseFinderNeverAnswersTheUsersConnectionForRenewals) {
    const auto cases = CContentDataLock::CaseDatabases(m_main, m_registry);
    EXPECT_EQ(cases(IBinderDBManager::eMainInstance), m_main);
    CSandorianDB* renewals = cases(IBinderDBManager::eTimerInstance);
    EXPECT_NE(renewals, nullptr);
    EXPECT_NE(renewals, m_main);
    EXPECT_EQ(renewals, m_manager->GetBinderDB(IBinderDBManager::eTimerInstance));

    CBinderDB other;
    EXPECT_EQ(CContentDataLock::CaseDatabases(&other, m_registry)(IBinderDBManager::eTimerInstance), nullptr);
    EXPECT_EQ(CContentDataLock::CaseDatabases(m_main, nullptr)(IBinderDBManager::eTimerInstance), nullptr);
    // A registered case database answers itself for every number: not a
    // connection of the renewals' own.
    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto registered = std::make_shared<CBinderDB>();
    ASSERT_TRUE(registry->Register(registered, false));
    EXPECT_EQ(CContentDataLock::CaseDatabases(registered.get(), registry)(IBinderDBManager::eTimerInstance), nullptr);
}

}  // namespace
