/*
 * Runs word index jobs one at a time on a worker thread and tells callers how they ended. Queue
 * merges a request into a pending build or appends a job, then starts and wakes the thread; Run
 * takes the front job, announces it, builds, announces the end, and EndJob fills the result cells
 * and sets the waiters' events. The queue's lock guards the job list and its busy flag, while the
 * thread's own mutex guards only its wake and stop flags. Where both are needed the queue's lock
 * is taken first.
 */
#include "caselib/reports/buildqueue.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"

#include <chrono>

#include <pthread.h>

namespace bnd {

namespace {

// The producer that fires events handed over to the user-interface thread.
class CWordIndexMessageProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "WordIndexManager"; }
};

}  // namespace

// ---- CWIEvent ---------------------------------------------------------------

void CWIEvent::Set()
{
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notify = m_notify;
        m_bSet = true;
        // Under the lock: a waiter may destroy the event as soon as it sees it set.
        m_cv.notify_all();
    }
    // Called from the local copy with the event's mutex released: the event may be gone by now,
    // and the callback may query an event that still exists without deadlocking. From AbortAll the
    // queue's lock is still held here, so the callback must not wait for a thread that needs it.
    if (notify)
        notify();
}

bool CWIEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSet;
}

void CWIEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate lets a Set that came before the Wait count, and sends spurious wake-ups back
    // to sleep.
    m_cv.wait(lock, [this] { return m_bSet; });
}

void CWIEvent::SetNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only stores the callback: an event that is already set does not call it, and a Set in
    // progress may still call the previous one from its copy.
    m_notify = std::move(notify);
}

// ---- messages ---------------------------------------------------------------

void DeliverWordIndexMessage(SWordIndexMessage& message)
{
    switch (message.message) {
    case SWordIndexMessage::kFireEvent:
        if (message.event) {
            CWordIndexMessageProducer producer;
            producer.Fire(message.event.get());
            // Dropped once fired, so delivering the same message again fires nothing.
            message.event.reset();
        }
        break;
    case SWordIndexMessage::kReportError:
        // The silent types were shown already or never are.
        if (message.errorType != kSDErrorSilent && message.errorType != kSDErrorCancelled)
            SDShowReport(message.text, kSDMessageBoxOK | kSDMessageBoxIconInformation);
        break;
    case SWordIndexMessage::kReportFrameworkError:
        SDShowReport(message.text.empty() ? std::string("An unspecified error occurred.") : message.text,
                     kSDMessageBoxOK);
        break;
    case SWordIndexMessage::kReportUnknownError:
        SDShowReport("An unspecified error occurred.", kSDMessageBoxOK);
        break;
    default:
        break;
    }
}

// ---- CWIBuildHost -----------------------------------------------------------

CWIBuildHost::CWIBuildHost(CBuildProgress* background, CBuildProgress* shown)
    : CWIBuildProgress(shown, background), m_pBackground(background), m_pShown(shown)
{
    ShowInForeground(false);
}

CWIBuildHost::~CWIBuildHost() = default;

void CWIBuildHost::SetShown(bool shown, bool modal)
{
    // Without a change the modal flag stays too. When Queue has shown the display as modal, Run's
    // later SetShown(true, false) returns here and leaves it modal.
    if (shown == m_bShown.load())
        return;
    m_bModal = modal;
    m_bShown = shown;
    ShowInForeground(shown);
    const SState state = Snapshot();
    if (state.minimum == 0 && state.maximum == 0)
        return;
    CBuildProgress* now = shown ? m_pShown : m_pBackground;
    CBuildProgress* before = shown ? m_pBackground : m_pShown;
    // The display switched in is brought up to date, range before position, before the other one
    // is notified.
    if (now) {
        now->SetRange(state.minimum, state.maximum);
        int32_t cancel = 0;
        now->SetPosition(state.filePosition, state.overallPosition, &cancel);
        now->SetStatusText(state.status);
        now->SetDetailText(state.detail);
    }
    if (before)
        before->Notify(1);
}

// ---- CBuildQueue ------------------------------------------------------------

CBuildQueue::CBuildQueue(CWIBuildHost* host) : m_pHost(host) {}

// Ends the pending jobs as cancelled, then raises the thread's stop flag. Stop does not wait; the
// join is in WaitForEnd.
CBuildQueue::~CBuildQueue()
{
    AbortAll();
    if (m_pThread)
        m_pThread->Stop();
}

bool CBuildQueue::IsUpdateAllowed()
{
    QVFC::LSyncHold hold(m_lock);
    return !m_bBusy;
}

void CBuildQueue::EndJob(SBuildQueueItem& job, ESCResult result)
{
    // Results go in before any waiter is set, because a woken caller reads its cell at once and
    // may then destroy both cell and event.
    for (ESCResult* cell : job.results)
        *cell = result;
    for (CWIEvent* waiter : job.waiters)
        waiter->Set();
}

void CBuildQueue::AbortAll()
{
    // Covers only jobs still in the list; one that Run has taken is ended by Run itself.
    QVFC::LSyncHold hold(m_lock);
    for (auto& job : m_jobs)
        EndJob(*job, ESCR_CANCELLED);
    m_jobs.clear();
}

void CBuildQueue::CancelPending() { AbortAll(); }

void CBuildQueue::StartAndWake()
{
    // Without a thread the job simply stays queued. With one, the wake is remembered as a flag, so
    // it is not lost if the thread is not waiting yet.
    if (!m_pThread)
        return;
    if (!m_pThread->IsRunning() && !m_pThread->IsStopping())
        m_pThread->Start();
    m_pThread->Wake();
}

bool CBuildQueue::Queue(bool rebuild, bool compareKnownFiles, CWIEvent* waiter, ESCResult* result,
                        bool modalProgress)
{
    if (m_pThread && m_pThread->IsStopping())
        ThrowSDExceptionFn(kWordIndexUserError, "The build thread is shutting down.", nullptr, "BuildQueue", 29, true);
    QVFC::LSyncHold hold(m_lock);
    if (!m_pHost->IsSearchClientReady())
        ThrowSDExceptionFn(kWordIndexUserError, "The search client is not ready to update the index.", nullptr, "BuildQueue",
                           40, true);
    BuildJob merged;
    // Looks from the newest job back for a plain build to join. With a build and then a reopen
    // pending, a new request joins the build ahead of the reopen. The running job has left the
    // list, so a request made during a build gets a job that runs afterwards.
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
        if ((*it)->strRealtimeFile.empty() && !(*it)->bReopen && !(*it)->bUpgrade) {
            merged = *it;
            break;
        }
    }
    if (merged) {
        // A rebuild request can only be added: a later caller passing false does not take back an
        // earlier full rebuild. For compareKnownFiles the last caller's value stands.
        if (rebuild)
            merged->bRebuild = true;
        merged->bCompareKnownFiles = compareKnownFiles;
        if (waiter) {
            merged->waiters.push_back(waiter);
            m_pHost->SetShown(true, merged->bModal);
        }
        if (result)
            merged->results.push_back(result);
    } else {
        if (waiter)
            m_pHost->SetShown(true, modalProgress);
        auto job = std::make_shared<SBuildQueueItem>();
        job->bRebuild = rebuild;
        job->bCompareKnownFiles = compareKnownFiles;
        if (waiter)
            job->waiters.push_back(waiter);
        if (result)
            job->results.push_back(result);
        m_jobs.push_back(std::move(job));
    }
    StartAndWake();
    return true;
}

bool CBuildQueue::QueueReopen()
{
    QVFC::LSyncHold hold(m_lock);
    // Reopens are appended without merging and carry no waiter or result cell.
    auto job = std::make_shared<SBuildQueueItem>();
    job->bReopen = true;
    m_jobs.push_back(std::move(job));
    StartAndWake();
    return true;
}

bool CBuildQueue::QueueUpgrade()
{
    QVFC::LSyncHold hold(m_lock);
    auto job = std::make_shared<SBuildQueueItem>();
    job->bUpgrade = true;
    m_jobs.push_back(std::move(job));
    StartAndWake();
    return true;
}

bool CBuildQueue::IsBusy()
{
    QVFC::LSyncHold hold(m_lock);
    return m_bBusy;
}

size_t CBuildQueue::GetJobCount()
{
    QVFC::LSyncHold hold(m_lock);
    return m_jobs.size();
}

std::vector<SBuildQueueItem> CBuildQueue::GetJobs()
{
    QVFC::LSyncHold hold(m_lock);
    // Copies taken under the lock, so later merges do not show in them. Their waiter and result
    // pointers still refer to the callers' own objects.
    std::vector<SBuildQueueItem> jobs;
    for (const auto& job : m_jobs)
        jobs.push_back(*job);
    return jobs;
}

// ---- CBuildThread -----------------------------------------------------------

CBuildThread::CBuildThread(CBuildQueue* queue) : m_pQueue(queue) {}

// Joins before m_thread is destroyed; a std::thread that is still joinable at that point would
// terminate the process.
CBuildThread::~CBuildThread() { Shutdown(); }

void CBuildThread::Start()
{
    if (m_bRunning.load())
        return;
    // A run that has ended leaves its thread joinable, and assigning a new one over it would
    // terminate the process.
    if (m_thread.joinable())
        m_thread.join();
    // Set before the thread exists: set afterwards, it could overwrite the false that a quickly
    // ending Run had stored.
    m_bRunning = true;
    m_thread = std::thread([this] { Run(); });
}

void CBuildThread::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Several wakes collapse into one, which is enough because Run goes through the list until it
    // is empty or the host is frozen before it waits again.
    m_bWake = true;
    m_cv.notify_all();
}

void CBuildThread::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
    m_cv.notify_all();
}

bool CBuildThread::IsStopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStop;
}

void CBuildThread::Shutdown()
{
    Stop();
    WaitForEnd();
}

void CBuildThread::WaitForEnd()
{
    if (!m_thread.joinable())
        return;
    // With a window the wait goes through its PumpUntil until Run has cleared m_bRunning; the join
    // then covers only the thread's last steps. Calling this on the build thread would make it
    // wait for itself.
    if (IWordIndexWindow* window = m_pQueue->GetHost()->GetWindow())
        window->PumpUntil([this] { return !m_bRunning.load(); });
    m_thread.join();
}

bool CBuildThread::WaitForWork()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_bWake || m_bStop; });
    // Stop wins over a pending wake.
    if (m_bStop)
        return false;
    m_bWake = false;
    return true;
}

bool CBuildThread::WaitForStop(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True as soon as a stop is requested, false when the time runs out, which makes it a pause
    // that a shutdown can cut short.
    return m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bStop; });
}

void CBuildThread::Run()
{
    // The name has 14 characters; Linux allows 15 plus the terminator.
    pthread_setname_np(pthread_self(), "WordIndexBuild");
    CWIBuildHost* host = m_pQueue->GetHost();
    for (;;) {
        BuildJob job;
        {
            m_pQueue->m_lock.Lock();
            // A frozen host is treated like an empty queue: the jobs stay in the list, the queue
            // reports idle, and the next wake looks again.
            if (m_pQueue->m_jobs.empty() || host->IsFrozen()) {
                m_pQueue->m_bBusy = false;
                m_pQueue->m_lock.Unlock();
                // A caller waiting for the queue to go idle looks again.
                if (IWordIndexWindow* window = host->GetWindow())
                    window->Wake();
                if (!WaitForWork()) {
                    m_pQueue->AbortAll();
                    QVFC::LSyncHold hold(m_pQueue->m_lock);
                    m_pQueue->m_bBusy = false;
                    break;
                }
                continue;
            }
            // Looks at the whole list, not just the front job, so a caller waiting further back
            // already sees the progress of the jobs ahead of it. Realtime file jobs do not count.
            bool callerWaits = false;
            for (const auto& waiting : m_pQueue->m_jobs)
                if (!waiting->waiters.empty() && waiting->strRealtimeFile.empty())
                    callerWaits = true;
            // The shared pointer keeps the job alive after the pop. Once it is off the list Queue
            // cannot merge into it, so it is used below without the lock.
            job = m_pQueue->m_jobs.front();
            m_pQueue->m_bBusy = true;
            m_pQueue->m_jobs.pop_front();
            m_pQueue->m_lock.Unlock();
            // Outside the queue's lock: the display switched in hears the
            // progress so far, and a display may take its time.
            if (!job->bSilent) {
                m_bBusy = true;
                host->SetShown(callerWaits, false);
            }
        }
        if (IsStopping()) {
            // The job taken is no longer in the queue: its callers are told too.
            CBuildQueue::EndJob(*job, ESCR_CANCELLED);
            m_pQueue->AbortAll();
            m_bBusy = false;
            break;
        }

        auto starting = std::make_unique<CWordIndexEvent>(CWordIndexEvent::eBuildStarting);
        starting->m_bSilent = job->bSilent;
        if (job->bReopen)
            starting->SetFlag(false);
        // Runs while the event is still owned here; the next statement moves it to the host.
        BeforeBuild(*job, *starting);
        host->PostOrFireEvent(std::move(starting), job->strRealtimeFile);

        ESCResult result = ESCR_OK;
        // A reopen skips Build, and its result stays ESCR_OK.
        if (job->bReopen) {
            host->AfterBuild();
            host->GetBuildSearchClient();
        } else {
            for (;;) {
                try {
                    if (Build(*job, result))
                        host->AfterBuild();
                } catch (CSDException* caught) {
                    auto exception = TakeException(caught);
                    // A locked index is not reported: the exception is dropped and the loop tries
                    // again. Otherwise the host takes ownership of the exception.
                    if (result != ESCR_BUILD_LOCKED) {
                        host->ReportError(exception.release(), true);
                        result = ESCR_FILE_ERROR;
                    }
                } catch (CException* caught) {
                    host->ReportFrameworkError(TakeException(caught).release());
                    result = ESCR_FILE_ERROR;
                    break;
                } catch (...) {
                    host->ReportUnknownError();
                    result = ESCR_FILE_ERROR;
                    break;
                }
                // Retries every 500 ms while the index is locked. A stop during the pause ends the
                // loop with ESCR_BUILD_LOCKED, which is then what the callers receive.
                if (result != ESCR_BUILD_LOCKED || WaitForStop(500))
                    break;
            }
        }
        // Cancelling the running job also cancels those still queued; the job itself is ended by
        // EndJob below.
        if (result == ESCR_CANCELLED)
            m_pQueue->CancelPending();

        auto finished = std::make_unique<CWordIndexEvent>(CWordIndexEvent::eBuildFinished);
        finished->m_bSilent = job->bSilent;
        if (job->bReopen)
            finished->SetFlag(false);
        AfterBuild(*job, *finished);
        host->PostOrFireEvent(std::move(finished), job->strRealtimeFile);

        {
            // Idle before the waiters wake: a caller the wait returns to
            // finds the queue idle when no other job is queued.
            QVFC::LSyncHold hold(m_pQueue->m_lock);
            // With more jobs queued the flag stays set, so the queue does not look idle between
            // two jobs.
            if (m_pQueue->m_jobs.empty())
                m_pQueue->m_bBusy = false;
        }
        CBuildQueue::EndJob(*job, result);
        m_bBusy = false;
    }
    // Cleared before the window is woken, so that the condition WaitForEnd pumps for already holds
    // when it is checked again.
    m_bRunning = false;
    if (IWordIndexWindow* window = host->GetWindow())
        window->Wake();
}

}  // namespace bnd
