// The remote case's manager over a case database of the remote access
// client, served by the test's fake server, with no parent window: the
// build thread's events reach the bus on the manager's own thread while it
// waits for the build.
#include "caselib/reports/qvraswordindexmanager.h"

#include "base/caughtexception.h"
#include "binderdb/binderschema.h"
#include "binderdb/schemaddl.h"
#include "binderdb/rasbinderdb.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class NoWindow : public bnd::IWordIndexManagerDelegate {
public:
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};

// The build's start and end as the bus delivers them, with the thread.
class BuildListener : public CEventConsumer {
public:
    BuildListener() {
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildStarting);
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildFinished);
    }
    void Consume(CDrxEvent* event) override {
        codes.push_back(event->GetCode());
        threads.push_back(std::this_thread::get_id());
    }
    std::string ConsumerName() const override { return "BuildListener"; }
    std::vector<int32_t> codes;
    std::vector<std::thread::id> threads;
};

class RASWordIndexManagerTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string connection = "Provider=SQLite;Data Source=" + m_dir.Path() + "/server.mdf;Create=True";
        {
            CSandorianDB db;
            std::string error;
            ASSERT_TRUE(db.OpenGeneric(connection.c_str(), &error)) << error;
            ASSERT_TRUE(bndSchema::CreateCaseSchema(db, &error)) << error;
            ASSERT_TRUE(db.RunStatement(
                "UPDATE \"CaseInfo\" SET \"CaseId\" = 7, \"GUID\" = '0f8fad5b-d9cb-469f-a165-70867728950e'",
                &error))
                << error;
            ASSERT_TRUE(db.Close());
        }
        m_server = std::make_unique<qvtest::CFakeRASServer>(connection, m_dir.Path() + "/files", 7);
        ASSERT_TRUE(m_server->IsConnected());
        m_server->Install();
        const std::string project = m_dir.Path() + "/project";
        ASSERT_EQ(::mkdir(project.c_str(), 0700), 0);
        m_db = std::make_unique<CRASBinderDB>(CRASConnectionInfo{}, project, CBinderDBConstruct{});
        std::string error;
        ASSERT_TRUE(m_db->OpenRemote(7, error)) << error;
    }

    qvtest::TempDir m_dir{"qvraswi-"};
    std::unique_ptr<qvtest::CFakeRASServer> m_server;
    std::unique_ptr<CRASBinderDB> m_db;
    NoWindow m_owner;
};

TEST_F(RASWordIndexManagerTest, AServerThatRefusesTheBuildEndsTheJobAsFailed) {
    BuildListener listener;
    bnd::CQVRASWordIndexManager manager(m_db.get(), &m_owner, nullptr, nullptr, nullptr);
    m_server->ClearRequests();
    ESCResult code = ESCR_OK;
    try {
        manager.UpdateIndex(false, false, true, false);
    } catch (CSCException* caught) {
        const auto exception = TakeException(caught);
        code = exception->GetResult();
    }
    EXPECT_EQ(code, ESCR_FILE_ERROR);
    EXPECT_EQ(m_server->CountRequests("UpdateSearchIndex UpdateSearchIndex"), 1u);
    EXPECT_EQ(m_server->CountRequests("ReadTaskProgress"), 0u);  // no task to follow
    // Heard before the wait ended, on this thread, not the build thread.
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{CWordIndexEvent::eBuildStarting, CWordIndexEvent::eBuildFinished}));
    EXPECT_EQ(listener.threads, std::vector<std::thread::id>(listener.codes.size(), std::this_thread::get_id()));
}

// A background build's events wait for the manager's thread: they are
// fired when it waits for the build.
TEST_F(RASWordIndexManagerTest, ABackgroundBuildsEventsReachTheBusWhenTheBuildIsWaitedFor) {
    BuildListener listener;
    bnd::CQVRASWordIndexManager manager(m_db.get(), &m_owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(manager.UpdateIndex(false, false, false, false));
    // The queue counts as building only once the thread has taken the job.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (listener.codes.size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the build's events did not come within 30 s";
        (void)manager.WaitForBuild(100, false);  // fires what the build kept; the loop bounds the wait
    }
    EXPECT_TRUE(manager.WaitForBuild(30000, false)) << "the build did not end within 30 s";
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{CWordIndexEvent::eBuildStarting, CWordIndexEvent::eBuildFinished}));
    EXPECT_EQ(listener.threads, std::vector<std::thread::id>(listener.codes.size(), std::this_thread::get_id()));
}

// What the build shows of the server's task.
class ProgressRecord : public CBuildProgress {
public:
    void SetPosition(int32_t, int32_t overall, int32_t*) override {
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back("at " + std::to_string(overall));
    }
    void SetStatusText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back(text);
    }
    void Complete() override {
        std::lock_guard<std::mutex> lock(mutex);
        shown.push_back("complete");
    }

    std::mutex mutex;
    std::vector<std::string> shown;
};

// The build follows the task the server started, by its id, until the server
// says it is done.
TEST_F(RASWordIndexManagerTest, TheBuildFollowsTheServersTaskUntilItIsDone) {
    m_server->SetIndexTask("task-42", {10, 40, 70, 100});
    ProgressRecord progress;
    bnd::CQVRASWordIndexManager manager(m_db.get(), &m_owner, nullptr, &progress, &progress);
    m_server->ClearRequests();
    ASSERT_TRUE(manager.UpdateIndex(true, false, true, false));
    EXPECT_FALSE(manager.IsBuilding());
    EXPECT_EQ(m_server->CountRequests("UpdateSearchIndex BuildSearchIndex"), 1u);
    EXPECT_EQ(m_server->CountRequests("ReadTaskProgress task-42"), 4u);
    EXPECT_EQ(m_server->CountRequests("ReadTaskProgress"), 4u);
    std::lock_guard<std::mutex> lock(progress.mutex);
    EXPECT_EQ(progress.shown, (std::vector<std::string>{"at 10", "10% indexed", "at 40", "40% indexed", "at 70",
                                                        "70% indexed", "complete"}));
}

}  // namespace
