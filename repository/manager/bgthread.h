// LBGThread: the repository background thread. It renews the lease of
// every open network case (a pass every lease period, 15 seconds from the
// manager) and touches every user session at three quarters of its
// time-out. Other threads only post to its queue (messages 4097 to 4104);
// the handlers run one at a time on its own thread, so the registrations
// and the session timers need no lock of their own.
//
// Timing: timers are one-shot and re-armed by the handler that ran, so a
// slow server never piles up ticks. Both the clock and the length of a
// second are settable (ITimerSource, SetMillisecondsPerSecond), so that
// tests drive the passes without waiting for wall-clock time.
//
// Ownership: the repository manager creates, starts, stops, waits for and
// deletes the thread. Every interface pointer a message carries holds one
// counted reference, which the handler (or the destructor, for a message
// never handled) gives back. The repository manager handed to StartTouch is
// not owned and must outlive the session's keep-alive.
//
// Threads: the posting operations, Post, IsRunning and the counts from any
// thread; Start, Wait and the destructor from the owner's thread.
// Failure: nothing throws out of a handler; a failed renewal drops that
// case's lease maintenance, a failed touch reports the lost session once.
#pragma once

#include "repository/firebird/icase.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/iuser.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace NGRepos {

class CReposManager;

class LBGThread {
public:
    enum EMessage : uint32_t {
        eInit = 4097,
        eExit = 4098,
        eTimer = 4099,
        eOpenCase = 4100,
        eCloseCase = 4101,
        eStartTouch = 4102,
        eTouch = 4103,
        eStopTouch = 4104,
    };

    // A one-shot timer whose tick calls the function it was made with (on a
    // thread of the timer's own). StartOnce stops a running timer first;
    // Stop waits for a running tick unless called from it.
    class ITimer {
    public:
        virtual ~ITimer() = default;
        virtual void StartOnce(uint32_t ms) = 0;
        virtual void Stop() = 0;
    };
    // Where the thread's timers come from: the clock seam.
    class ITimerSource {
    public:
        virtual ~ITimerSource() = default;
        virtual std::unique_ptr<ITimer> MakeTimer(std::function<void()> tick) = 0;
    };
    // Timers on the foundation's timer threads.
    static std::shared_ptr<ITimerSource> SystemTimers();

    // The keep-alive of one user session: a timer that posts 4103 with
    // itself, the session manager, and the manager told when the session is
    // lost. Made and deleted on the background thread only.
    struct SUserSessionTimer {
        // Starts the timer once with three quarters of the session time-out.
        SUserSessionTimer(LBGThread& thread, QVFC::TPtr<QVDB::IUserSessionManager> manager,
                          CReposManager* reposManager);
        // Stops the timer, then releases the session manager.
        virtual ~SUserSessionTimer();
        SUserSessionTimer(const SUserSessionTimer&) = delete;
        SUserSessionTimer& operator=(const SUserSessionTimer&) = delete;

        // Stops the timer and starts it once again.
        void Restart();

        LBGThread& m_thread;
        std::unique_ptr<ITimer> m_timer;
        QVFC::TPtr<QVDB::IUserSessionManager> m_pSessionManager;
        CReposManager* m_pReposManager;
    };

    // timers: the clock; when empty, the default one (SetDefaultTiming),
    // which is the system's unless a test installed another.
    explicit LBGThread(std::shared_ptr<ITimerSource> timers = {});
    // Stops and joins a thread still running, then frees the session timers,
    // the lease timer, the registrations and the messages never handled.
    virtual ~LBGThread();
    LBGThread(const LBGThread&) = delete;
    LBGThread& operator=(const LBGThread&) = delete;

    // How many timer milliseconds make one second of a lease period or a
    // session time-out (1000 unless a test shortens it). Set before Start.
    void SetMillisecondsPerSecond(uint32_t ms) { m_msPerSecond = ms; }
    // The clock and the length of a second of threads made from now on
    // without a clock of their own (the repository manager's); an empty
    // source means the system's timers. For tests.
    static void SetDefaultTiming(std::shared_ptr<ITimerSource> timers, uint32_t msPerSecond);

    // Queues a message; safe from any thread.
    void Post(uint32_t code, intptr_t first, intptr_t second);
    // Starts the thread (once); true while it runs.
    bool Start();
    bool IsRunning() const;
    // Waits, without a time limit, for the thread to end.
    void Wait();

    // Posting operations: a case opened or closed by a user (4100, 4101;
    // error lines for an empty case or user, posted all the same), a
    // session's keep-alive started or stopped (4102, 4104).
    void OpenCase(QVFC::TPtr<QVDB::ICase> theCase, QVFC::TPtr<QVDB::IUser> user);
    void CloseCase(QVFC::TPtr<QVDB::ICase> theCase, QVFC::TPtr<QVDB::IUser> user);
    void StartTouch(QVFC::TPtr<QVDB::IUserSessionManager> manager, CReposManager* reposManager);
    void StopTouch(QVFC::TPtr<QVDB::IUserSessionManager> manager);
    // Posts 4098: the thread ends after the messages queued before it.
    virtual void Stop();

    // For checks: the lease period (timer milliseconds) and the number of
    // case and session registrations, as the thread last left them.
    int32_t GetLeasePeriod() const;
    size_t CaseCount() const;
    size_t SessionCount() const;
    // Waits until the queue is empty and no handler runs (or the thread has
    // ended); false when the limit passed first.
    bool WaitForIdle(std::chrono::milliseconds limit) const;

protected:
    // The handlers, on the background thread.
    void OnInit(intptr_t seconds, intptr_t unused);
    void OnExit(intptr_t unused1, intptr_t unused2);
    void OnTimer(intptr_t timer, intptr_t unused);
    void OnOpenCase(intptr_t theCase, intptr_t user);
    void OnCloseCase(intptr_t theCase, intptr_t user);
    void OnStartTouch(intptr_t manager, intptr_t reposManager);
    void OnTouch(intptr_t timer, intptr_t sessionTimer);
    void OnStopTouch(intptr_t manager, intptr_t unused);

private:
    struct SMessage {
        uint32_t code;
        intptr_t first;
        intptr_t second;
    };
    using Handler = void (LBGThread::*)(intptr_t, intptr_t);
    struct SHandlerEntry {
        uint32_t code;
        Handler handler;
    };
    static const SHandlerEntry kMessageTable[];

    void Run();
    void Dispatch(const SMessage& message);
    // Gives back the references of a message that was never handled.
    static void Discard(const SMessage& message);
    // Timer milliseconds for a number of seconds (times the fraction
    // num/den), bounded to what a timer takes.
    uint32_t Milliseconds(int64_t seconds, int64_t num = 1, int64_t den = 1) const;
    uint32_t TouchPeriod(QVDB::IUserSessionManager& manager) const;
    void DeleteSessionTimers();

    std::shared_ptr<ITimerSource> m_timers;
    uint32_t m_msPerSecond = 1000;

    mutable std::mutex m_mutex;  // the queue, the flags; the containers for the checks
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::deque<SMessage> m_queue;
    std::thread m_thread;
    bool m_bRunning = false;
    bool m_bBusy = false;

    using CasePtr = QVFC::TPtr<QVDB::ICase>;
    using UserPtr = QVFC::TPtr<QVDB::IUser>;
    // Registrations of open cases, ordered by the case object.
    std::multimap<QVDB::ICase*, std::pair<CasePtr, UserPtr>> m_Cases;
    std::unique_ptr<ITimer> m_LeaseTimer;
    int32_t m_nLeasePeriod = 0;
    // Session timers by the session manager's server name.
    std::multimap<std::string, SUserSessionTimer*> m_SessionTimers;
};

}  // namespace NGRepos
