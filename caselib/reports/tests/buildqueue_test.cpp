// The build queue and thread with a host and a build of the test's own.
#include "caselib/reports/buildqueue.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace bnd;

// Runs the build queue and build thread with a fake host and a fake build. A test queues a job
// with an event and a result slot, the thread calls Build, and the test waits on the event before
// it reads the result. The host's frozen flag holds jobs back, and the fake build's answer decides
// whether it succeeds, is cancelled or throws. Host callbacks can arrive while the test is
// running, so the codes and reports they record are kept under a mutex.
class FakeHost : public CWIBuildHost {
public:
    FakeHost() : CWIBuildHost(nullptr, nullptr) {}
    bool IsFrozen() override { return frozen.load(); }
    bool IsSearchClientReady() override { return true; }
    std::shared_ptr<CSearchSD> GetBuildSearchClient() override { return {}; }
    void PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string&) override {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(event->GetCode());
    }
    void AfterBuild() override {}
    // The host owns the exception it is handed: the text is copied out before the delete.
    void ReportError(CSDException* exception, bool) override {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(exception->GetError());
        delete exception;
    }
    void ReportFrameworkError(CException* exception) override { exception->Delete(); }
    void ReportUnknownError() override {}
    IWordIndexWindow* GetWindow() override { return nullptr; }

    std::atomic<bool> frozen{false};
    std::mutex mutex;
    std::vector<int32_t> codes;
    std::vector<std::string> reports;
};

// A build whose answer the test sets; it tells each attempt.
class FakeThread : public CBuildThread {
public:
    explicit FakeThread(CBuildQueue* queue) : CBuildThread(queue) {}
    // Shutdown has to be called in this destructor, since Build, m_mutex and m_cv belong to this
    // class and are gone once it ends; the base destructor would be too late.
    ~FakeThread() override { Shutdown(); }
    bool Build(SBuildQueueItem&, ESCResult& result) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++attempts;
        m_cv.notify_all();
        // The result is set before the throw, so the queue has the code even when Build leaves by
        // exception.
        result = answer;
        if (answer != ESCR_OK && answer != ESCR_CANCELLED)
            ThrowSDExceptionFn(kWordIndexUserError, "The index manager could not update search files.", nullptr,
                               "test", 1, false);
        return true;
    }
    // False when fewer attempts came within 30 s.
    [[nodiscard]] bool WaitAttempts(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return attempts >= n; });
    }
    // Read by the build thread, so the tests change it only before queueing, after a job's event,
    // or while the host is frozen.
    ESCResult answer = ESCR_OK;
    int attempts = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

struct QueueRig {
    QueueRig() : queue(&host), thread(&queue) { queue.SetThread(&thread); }
    ~QueueRig() { queue.SetThread(nullptr); }
    // Members are destroyed in reverse order, the thread before the queue and host it uses; the
    // destructor above has by then unhooked it from the queue.
    FakeHost host;
    CBuildQueue queue;
    FakeThread thread;
};

TEST(BuildQueueTest, AJobHeldByAnotherUserIsRetriedUntilTheThreadStops) {
    QueueRig rig;
    rig.thread.answer = ESCR_BUILD_LOCKED;
    ESCResult first = ESCR_OK, second = ESCR_OK;
    CWIEvent firstDone, secondDone;
    ASSERT_TRUE(rig.queue.Queue(false, false, &firstDone, &first, false));
    ASSERT_TRUE(rig.thread.WaitAttempts(2)) << "the locked build was not retried within 30 s";
    ASSERT_TRUE(rig.queue.Queue(false, false, &secondDone, &second, false));
    rig.thread.Stop();
    firstDone.Wait();
    secondDone.Wait();
    EXPECT_EQ(first, ESCR_BUILD_LOCKED);  // the running job ends with its result
    EXPECT_EQ(second, ESCR_CANCELLED);    // the queued one never ran
    rig.thread.WaitForEnd();
    {
        std::lock_guard<std::mutex> lock(rig.host.mutex);
        // One pair of codes although the build ran at least twice: the retries announce nothing
        // further, nor does the cancelled job.
        EXPECT_EQ(rig.host.codes, (std::vector<int32_t>{12, 13}));  // its end is still announced
        EXPECT_TRUE(rig.host.reports.empty());                     // 35 is not reported
    }
    bool refused = false;
    try {
        rig.queue.Queue(false, false, nullptr, nullptr, false);
    } catch (CSDException* caught) {
        const auto exception = TakeException(caught);
        refused = exception->GetError() == "The build thread is shutting down.";
    }
    EXPECT_TRUE(refused);
}

TEST(BuildQueueTest, AFailedBuildIsReportedAndTheNextJobRuns) {
    QueueRig rig;
    rig.thread.answer = ESCR_FILE_ERROR;
    ESCResult failed = ESCR_OK;
    CWIEvent failedDone;
    ASSERT_TRUE(rig.queue.Queue(true, false, &failedDone, &failed, false));
    failedDone.Wait();
    EXPECT_EQ(failed, ESCR_FILE_ERROR);
    {
        // The lock ends with these braces. The build thread needs the same mutex to post events,
        // so holding it across nextDone.Wait() could hang the test.
        std::lock_guard<std::mutex> lock(rig.host.mutex);
        EXPECT_EQ(rig.host.reports, std::vector<std::string>{"The index manager could not update search files."});
    }
    rig.thread.answer = ESCR_OK;
    ESCResult next = ESCR_FILE_ERROR;
    CWIEvent nextDone;
    ASSERT_TRUE(rig.queue.Queue(false, false, &nextDone, &next, false));
    nextDone.Wait();
    EXPECT_EQ(next, ESCR_OK);
}

TEST(BuildQueueTest, FrozenJobsStayQueuedUntilTheThreadWakes) {
    QueueRig rig;
    rig.host.frozen = true;
    ESCResult result = ESCR_FILE_ERROR;
    CWIEvent done;
    ASSERT_TRUE(rig.queue.Queue(false, false, &done, &result, false));
    EXPECT_EQ(rig.queue.GetJobCount(), 1u);
    EXPECT_FALSE(done.IsSet());
    rig.host.frozen = false;
    // Clearing the flag alone signals nothing; Wake makes the thread look at the queue again.
    rig.thread.Wake();
    done.Wait();
    EXPECT_EQ(result, ESCR_OK);
    EXPECT_EQ(rig.queue.GetJobCount(), 0u);
}

TEST(BuildQueueTest, AStoppedBuildCancelsTheWaitingJobs) {
    QueueRig rig;
    rig.host.frozen = true;  // both jobs wait
    ESCResult first = ESCR_OK;
    CWIEvent firstDone;
    ASSERT_TRUE(rig.queue.Queue(false, false, &firstDone, &first, false));
    // The reopen job has no event or result, so its end shows only in the job count. A cancelled
    // build empties the queue, whereas after a failed one the next job runs.
    ASSERT_TRUE(rig.queue.QueueReopen());
    EXPECT_EQ(rig.queue.GetJobCount(), 2u);
    rig.thread.answer = ESCR_CANCELLED;
    rig.host.frozen = false;
    rig.thread.Wake();
    firstDone.Wait();
    EXPECT_EQ(first, ESCR_CANCELLED);
    // The reopen job behind it was ended too.
    EXPECT_EQ(rig.queue.GetJobCount(), 0u);
}

}  // namespace
