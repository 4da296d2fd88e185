// The word index's build queue and build thread. The manager puts update
// jobs into the queue; the one build thread of the manager takes them one
// at a time (oldest first), announces each job's start and end as word-index
// events, runs the build through the subclass's Build, retries every 500 ms
// while another user holds the index, and hands the result to the callers
// that wait for it. Requests that arrive while a job waits are merged into
// it; realtime jobs are never merged with general ones.
//
// The build host (CWIBuildHost) is the manager seen from the queue and the
// thread: its progress sink, whether it is frozen, its search client, and
// how events and failures reach the user-interface thread (the parent
// window, IWordIndexWindow).
//
// Threads: Queue, cancel and destruction on the user-interface thread; Run
// on the build thread. The queue's lock guards the jobs and the busy flag;
// the progress keeps a lock of its own; the thread never holds both.
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/reports/wordindexevent.h"
#include "foundation/lsync.h"
#include "search/buildprogress.h"
#include "search/searchsd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CException;
class CSDException;

namespace bnd {

// The type of the application exceptions raised here: failures the user is
// told of.
inline constexpr int kWordIndexUserError = 3;

// A signal that one thread sets and another waits for (set stays set). A
// notify hook, when given, is called after the signal is set so that a
// caller pumping messages wakes up to see it.
class DOSSEL_EXPORT CWIEvent {
public:
    CWIEvent() = default;
    CWIEvent(const CWIEvent&) = delete;
    CWIEvent& operator=(const CWIEvent&) = delete;

    void Set();
    bool IsSet() const;
    void Wait();
    // Called (on the setting thread) after each Set.
    void SetNotify(std::function<void()> notify);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSet = false;
    std::function<void()> m_notify;
};

// What the build thread tells the user-interface thread: messages
// 1139 (an application failure: wParam the flag, the exception's type and
// user text), 1140 (a framework failure), 1141 (an unknown failure) and
// 1142 (a word-index event to fire there).
struct DOSSEL_EXPORT SWordIndexMessage {
    static constexpr int32_t kReportError = 1139;
    static constexpr int32_t kReportFrameworkError = 1140;
    static constexpr int32_t kReportUnknownError = 1141;
    static constexpr int32_t kFireEvent = 1142;

    int32_t message = 0;
    intptr_t wParam = 0;
    int32_t errorType = 0;
    std::string text;
    std::unique_ptr<CWordIndexEvent> event;
};

// The word-index manager's parent window.
class DOSSEL_EXPORT IWordIndexWindow {
public:
    virtual ~IWordIndexWindow() = default;
    // Queues a message for the user-interface thread; any thread; never
    // handles it before returning.
    virtual void PostWordIndexMessage(SWordIndexMessage message) = 0;
    // On the user-interface thread: handles the messages that arrive (see
    // DeliverWordIndexMessage) until done answers true; waits in between.
    virtual void PumpUntil(const std::function<bool()>& done) = 0;
    // The same, but gives up after timeoutMs milliseconds; true when done
    // answered true.
    virtual bool PumpUntilFor(const std::function<bool()>& done, uint32_t timeoutMs) = 0;
    // Any thread: makes a PumpUntil ask its done again.
    virtual void Wake() = 0;
};

// The standard handling of a message on the user-interface thread: fires
// the event (1142) on the bus, or reports the failure to the user.
DOSSEL_EXPORT void DeliverWordIndexMessage(SWordIndexMessage& message);

// The manager as the queue and the thread see it.
class DOSSEL_EXPORT CWIBuildHost : public CWIBuildProgress {
public:
    // Displays are not owned; either may be null. Progress starts on the
    // background display.
    CWIBuildHost(CBuildProgress* background, CBuildProgress* shown);
    ~CWIBuildHost() override;

    // Switches the running build's progress to the shown display (or back)
    // and replays what was reported so far to the display switched in.
    void SetShown(bool shown, bool modal);
    bool IsShown() const { return m_bShown.load(); }
    bool IsModal() const { return m_bModal.load(); }

    virtual bool IsFrozen() = 0;
    virtual bool IsSearchClientReady() = 0;
    virtual std::shared_ptr<CSearchSD> GetBuildSearchClient() = 0;
    virtual void PostOrFireEvent(std::unique_ptr<CWordIndexEvent> event, const std::string& text) = 0;
    virtual void AfterBuild() = 0;
    // Ownership of the exception passes.
    virtual void ReportError(CSDException* exception, bool flag) = 0;
    virtual void ReportFrameworkError(CException* exception) = 0;
    virtual void ReportUnknownError() = 0;
    // The parent window, or null.
    virtual IWordIndexWindow* GetWindow() = 0;

private:
    CBuildProgress* m_pBackground;
    CBuildProgress* m_pShown;
    std::atomic<bool> m_bShown{false};
    std::atomic<bool> m_bModal{false};
};

// One job.
struct DOSSEL_EXPORT SBuildQueueItem {
    bool bSilent = false;
    bool bRebuild = false;
    bool bCompareKnownFiles = false;
    bool bModal = false;
    std::string strRealtimeFile;
    std::vector<CWIEvent*> waiters;
    std::vector<ESCResult*> results;
    bool bUpgrade = false;
    bool bReopen = false;
};
using BuildJob = std::shared_ptr<SBuildQueueItem>;

class CBuildThread;

class DOSSEL_EXPORT CBuildQueue {
public:
    explicit CBuildQueue(CWIBuildHost* host);
    // Ends every job with 4 and tells the thread to stop.
    virtual ~CBuildQueue();
    CBuildQueue(const CBuildQueue&) = delete;
    CBuildQueue& operator=(const CBuildQueue&) = delete;

    virtual bool IsUpdateAllowed();
    // Ends every waiting job with 4 (the caller's waiters are told).
    virtual void CancelPending();

    // Adds a general job or merges the request into the latest general job
    // that waits. Throws the application exception when the thread is
    // stopping or the search client is not ready.
    bool Queue(bool rebuild, bool compareKnownFiles, CWIEvent* waiter, ESCResult* result, bool modalProgress);
    bool QueueReopen();
    bool QueueUpgrade();
    void AbortAll();

    void SetThread(CBuildThread* thread) { m_pThread = thread; }
    CBuildThread* GetThread() const { return m_pThread; }
    CWIBuildHost* GetHost() const { return m_pHost; }
    bool IsBusy();
    size_t GetJobCount();
    // A copy of the waiting jobs, oldest first (for inspection).
    std::vector<SBuildQueueItem> GetJobs();

protected:
    friend class CBuildThread;
    // Ends a job that will never run: 4 into each result, every waiter told.
    static void EndJob(SBuildQueueItem& job, ESCResult result);
    // Starts the thread when it is not running (and not stopping), wakes it.
    void StartAndWake();

    std::deque<BuildJob> m_jobs;
    QVFC::LMutex m_lock;
    CWIBuildHost* m_pHost;
    CBuildThread* m_pThread = nullptr;
    bool m_bBusy = false;
};

class DOSSEL_EXPORT CBuildThread {
public:
    explicit CBuildThread(CBuildQueue* queue);
    // Stops the thread and waits for it, handling the parent window's
    // messages meanwhile. A subclass's destructor calls Shutdown first, so
    // that no Build runs on a half-destroyed object.
    virtual ~CBuildThread();
    CBuildThread(const CBuildThread&) = delete;
    CBuildThread& operator=(const CBuildThread&) = delete;

    virtual bool Build(SBuildQueueItem& job, ESCResult& result) = 0;
    virtual void BeforeBuild(SBuildQueueItem& /*job*/, CWordIndexEvent& /*event*/) {}
    virtual void AfterBuild(SBuildQueueItem& /*job*/, CWordIndexEvent& /*event*/) {}

    void Start();
    bool IsRunning() const { return m_bRunning.load(); }
    // A job that is not silent is running.
    bool IsBusy() const { return m_bBusy.load(); }
    void Wake();
    // Signals the stop event (stays signalled).
    void Stop();
    bool IsStopping() const;
    // Stop, then wait until the thread has ended (pumping the parent
    // window's messages when there is one).
    void Shutdown();
    // Pumps the parent window (or blocks) until the thread has ended; the
    // stop event must have been signalled.
    void WaitForEnd();

protected:
    void Run();
    // False when stopped.
    bool WaitForWork();
    // True when the stop event came within the time.
    bool WaitForStop(uint32_t milliseconds);

    CBuildQueue* m_pQueue;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bWake = false;
    bool m_bStop = false;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bBusy{false};
    std::thread m_thread;
};

}  // namespace bnd
