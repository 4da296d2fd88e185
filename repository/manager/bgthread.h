// LBGThread: the repository background thread. Other threads only post to
// its queue (messages 4097 to 4104); the handlers run one at a time on its
// own thread.
//
// Served here: the queue and thread, the start message, the case
// registrations of opened network cases (4100, 4101), the session
// registrations (4102, 4104) and the exit (4098). Not served yet: the lease
// timer (4099) with its renewals and the session keep-alive timers (4103).
//
// Threads: Post, the posting operations and IsRunning from any thread;
// Start and Wait from the owner's thread.
#pragma once

#include "repository/firebird/icase.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/iuser.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

    LBGThread();
    virtual ~LBGThread();
    LBGThread(const LBGThread&) = delete;
    LBGThread& operator=(const LBGThread&) = delete;

    // Queues a message; safe from any thread. Interface pointers carried in
    // first or second hold one reference each, which the handler takes over.
    void Post(uint32_t code, intptr_t first, intptr_t second);
    // Starts the thread (once).
    bool Start();
    bool IsRunning() const;
    // Waits, without a time limit, for the thread to end.
    void Wait();

    // Posting operations.
    void OpenCase(QVFC::TPtr<QVDB::ICase> theCase, QVFC::TPtr<QVDB::IUser> user);
    void CloseCase(QVFC::TPtr<QVDB::ICase> theCase, QVFC::TPtr<QVDB::IUser> user);
    void StartTouch(QVFC::TPtr<QVDB::IUserSessionManager> manager, CReposManager* reposManager);
    void StopTouch(QVFC::TPtr<QVDB::IUserSessionManager> manager);
    // Posts 4098: the thread ends after the messages before it.
    virtual void Stop();

    // For the owner's checks: the lease period (milliseconds) and the number
    // of case and session registrations, as the thread last left them.
    int32_t GetLeasePeriod() const;
    size_t CaseCount() const;
    size_t SessionCount() const;

protected:
    void OnInit(intptr_t seconds);
    void OnExit();
    void OnOpenCase(QVDB::ICase* theCase, QVDB::IUser* user);
    void OnCloseCase(QVDB::ICase* theCase, QVDB::IUser* user);
    void OnStartTouch(QVFC::TPtr<QVDB::IUserSessionManager>* manager, CReposManager* reposManager);
    void OnStopTouch(QVFC::TPtr<QVDB::IUserSessionManager>* manager);

private:
    struct SMessage {
        uint32_t code;
        intptr_t first;
        intptr_t second;
    };
    void Run();
    void Dispatch(const SMessage& message);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SMessage> m_queue;
    std::thread m_thread;
    bool m_bRunning = false;

    // Owned by the thread's handlers; read under m_mutex by the checks.
    std::multimap<QVDB::ICase*, std::pair<QVFC::TPtr<QVDB::ICase>, QVFC::TPtr<QVDB::IUser>>> m_Cases;
    int32_t m_nLeasePeriod = 0;
    std::multimap<std::string, QVFC::TPtr<QVDB::IUserSessionManager>> m_Sessions;
};

}  // namespace NGRepos
