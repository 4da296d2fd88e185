#include "repository/manager/bgthread.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "foundation/ltimer.h"
#include "repository/firebird/exception.h"
#include "repository/manager/reposmanager.h"

#include <algorithm>
#include <limits>

namespace NGRepos {
namespace {

using ManagerPtr = QVFC::TPtr<QVDB::IUserSessionManager>;

// A message carries each counted reference as a heap copy of a counted
// pointer, so that a message never handled still gives it back.
template <class T>
intptr_t Carry(const QVFC::TPtr<T>& pointer)
{
    return reinterpret_cast<intptr_t>(new QVFC::TPtr<T>(pointer));
}

template <class T>
QVFC::TPtr<T> TakeOver(intptr_t value)
{
    auto* carried = reinterpret_cast<QVFC::TPtr<T>*>(value);
    if (carried == nullptr)
        return {};
    QVFC::TPtr<T> pointer = std::move(*carried);
    delete carried;
    return pointer;
}

class CSystemTimer final : public LBGThread::ITimer, private QVFC::LTimer {
public:
    explicit CSystemTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}
    ~CSystemTimer() override { LTimer::Stop(); }
    void StartOnce(uint32_t ms) override { LTimer::StartOnce(ms); }
    void Stop() override { LTimer::Stop(); }

private:
    void OnTimer() override { m_tick(); }
    std::function<void()> m_tick;
};

class CSystemTimerSource final : public LBGThread::ITimerSource {
public:
    std::unique_ptr<LBGThread::ITimer> MakeTimer(std::function<void()> tick) override
    {
        return std::make_unique<CSystemTimer>(std::move(tick));
    }
};

struct SDefaultTiming {
    std::mutex mutex;
    std::shared_ptr<LBGThread::ITimerSource> timers;
    uint32_t msPerSecond = 1000;
};

SDefaultTiming& DefaultTiming()
{
    static SDefaultTiming timing;
    return timing;
}

}  // namespace

void LBGThread::SetDefaultTiming(std::shared_ptr<ITimerSource> timers, uint32_t msPerSecond)
{
    SDefaultTiming& timing = DefaultTiming();
    std::lock_guard<std::mutex> lock(timing.mutex);
    timing.timers = std::move(timers);
    timing.msPerSecond = msPerSecond;
}

std::shared_ptr<LBGThread::ITimerSource> LBGThread::SystemTimers()
{
    return std::make_shared<CSystemTimerSource>();
}

const LBGThread::SHandlerEntry LBGThread::kMessageTable[] = {
    {eInit, &LBGThread::OnInit},
    {eExit, &LBGThread::OnExit},
    {eTimer, &LBGThread::OnTimer},
    {eOpenCase, &LBGThread::OnOpenCase},
    {eCloseCase, &LBGThread::OnCloseCase},
    {eStartTouch, &LBGThread::OnStartTouch},
    {eTouch, &LBGThread::OnTouch},
    {eStopTouch, &LBGThread::OnStopTouch},
};

// ---------------------------------------------------------------------------
// The keep-alive of one session

LBGThread::SUserSessionTimer::SUserSessionTimer(LBGThread& thread, ManagerPtr manager, CReposManager* reposManager)
    : m_thread(thread), m_pSessionManager(std::move(manager)), m_pReposManager(reposManager)
{
    // The tick only posts: the touch itself runs on the background thread.
    m_timer = m_thread.m_timers->MakeTimer([this] {
        m_thread.Post(eTouch, reinterpret_cast<intptr_t>(m_timer.get()), reinterpret_cast<intptr_t>(this));
    });
    m_timer->StartOnce(m_thread.TouchPeriod(*m_pSessionManager));
}

LBGThread::SUserSessionTimer::~SUserSessionTimer()
{
    m_timer->Stop();
    m_timer.reset();
    m_pSessionManager = nullptr;
}

void LBGThread::SUserSessionTimer::Restart()
{
    m_timer->Stop();
    m_timer->StartOnce(m_thread.TouchPeriod(*m_pSessionManager));
}

// ---------------------------------------------------------------------------
// The thread and its queue

LBGThread::LBGThread(std::shared_ptr<ITimerSource> timers) : m_timers(std::move(timers))
{
    if (!m_timers) {
        SDefaultTiming& timing = DefaultTiming();
        std::lock_guard<std::mutex> lock(timing.mutex);
        m_timers = timing.timers ? timing.timers : SystemTimers();
        m_msPerSecond = timing.msPerSecond;
    }
    m_LeaseTimer = m_timers->MakeTimer([this] { Post(eTimer, reinterpret_cast<intptr_t>(m_LeaseTimer.get()), 0); });
}

LBGThread::~LBGThread()
{
    if (m_thread.joinable()) {
        Stop();
        m_thread.join();
    }
    // The thread has ended: what is left is this thread's alone.
    DeleteSessionTimers();
    m_LeaseTimer->Stop();
    for (const SMessage& message : m_queue)
        Discard(message);
    m_queue.clear();
    m_Cases.clear();
    m_LeaseTimer.reset();
}

void LBGThread::Post(uint32_t code, intptr_t first, intptr_t second)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({code, first, second});
    }
    m_wake.notify_one();
}

bool LBGThread::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        return m_bRunning;
    m_bRunning = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        m_bRunning = false;
        SDLogPPErrorF("LBGThread::Start - the thread could not be started: %s", e.what());
        return false;
    }
    return true;
}

bool LBGThread::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRunning;
}

void LBGThread::Wait()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool LBGThread::WaitForIdle(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, limit, [this] { return !m_bRunning || (m_queue.empty() && !m_bBusy); });
}

void LBGThread::Run()
{
    bool running = true;
    while (running) {
        SMessage message{};
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_idle.notify_all();
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            message = m_queue.front();
            m_queue.pop_front();
            m_bBusy = true;
        }
        try {
            Dispatch(message);
        } catch (...) {
            // A handler that fails must not take the thread (and the
            // process) with it; the message is dropped.
            SDLogPPErrorF("LBGThread - message %u failed and was dropped", message.code);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bBusy = false;
        running = m_bRunning;
    }
    m_idle.notify_all();
}

void LBGThread::Dispatch(const SMessage& message)
{
    for (const SHandlerEntry& entry : kMessageTable) {
        if (entry.code == message.code) {
            (this->*entry.handler)(message.first, message.second);
            return;
        }
    }
}

void LBGThread::Discard(const SMessage& message)
{
    switch (message.code) {
    case eOpenCase:
    case eCloseCase:
        TakeOver<QVDB::ICase>(message.first);
        TakeOver<QVDB::IUser>(message.second);
        break;
    case eStartTouch:
    case eStopTouch:
        TakeOver<QVDB::IUserSessionManager>(message.first);
        break;
    default:
        break;
    }
}

uint32_t LBGThread::Milliseconds(int64_t seconds, int64_t num, int64_t den) const
{
    const int64_t ms = seconds * static_cast<int64_t>(m_msPerSecond) * num / den;
    return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int32_t>::max()));
}

uint32_t LBGThread::TouchPeriod(QVDB::IUserSessionManager& manager) const
{
    // Three quarters of the time-out; never below a second, so that a
    // time-out of 0 (an option that is not a number) cannot spin the thread.
    const int64_t timeout = manager.GetSessionTimeoutInSecs();
    return std::max(Milliseconds(timeout, 3, 4), Milliseconds(1));
}

void LBGThread::DeleteSessionTimers()
{
    for (auto& entry : m_SessionTimers)
        delete entry.second;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_SessionTimers.clear();
}

// ---------------------------------------------------------------------------
// Posting

void LBGThread::OpenCase(CasePtr theCase, UserPtr user)
{
    if (!user)
        SDLOG_ERROR("LBGThread::OpenCase = admin user is null");
    if (!theCase)
        SDLOG_ERROR("LBGThread::OpenCase = admin case is null");
    Post(eOpenCase, Carry(theCase), Carry(user));
}

void LBGThread::CloseCase(CasePtr theCase, UserPtr user)
{
    if (!theCase)
        SDLOG_ERROR("LBGThread::CloseCase - admin case is null");
    Post(eCloseCase, Carry(theCase), Carry(user));
}

void LBGThread::StartTouch(ManagerPtr manager, CReposManager* reposManager)
{
    Post(eStartTouch, Carry(manager), reinterpret_cast<intptr_t>(reposManager));
}

void LBGThread::StopTouch(ManagerPtr manager)
{
    Post(eStopTouch, Carry(manager), 0);
}

void LBGThread::Stop()
{
    Post(eExit, 0, 0);
}

int32_t LBGThread::GetLeasePeriod() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLeasePeriod;
}

size_t LBGThread::CaseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_Cases.size();
}

size_t LBGThread::SessionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_SessionTimers.size();
}

// ---------------------------------------------------------------------------
// Handlers

void LBGThread::OnInit(intptr_t seconds, intptr_t)
{
    if (seconds == 0)
        return;
    SDLOG_DEBUG("Enter LBGThread::OnInit");
    const uint32_t period = Milliseconds(seconds);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nLeasePeriod = static_cast<int32_t>(period);
    }
    m_LeaseTimer->StartOnce(period);
    SDLOG_DEBUG("Exit LBGThread::OnInit");
}

void LBGThread::OnExit(intptr_t, intptr_t)
{
    SDLOG_DEBUG("Enter LBGThread::OnExit");
    DeleteSessionTimers();
    m_LeaseTimer->Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunning = false;
    }
    SDLOG_DEBUG("Exit LBGThread::OnExit");
}

void LBGThread::OnTimer(intptr_t, intptr_t)
{
    SDLOG_DEBUG("Enter LBGThread::OnTimer");
    for (const auto& entry : m_Cases) {
        const CasePtr& theCase = entry.second.first;
        const UserPtr& user = entry.second.second;
        if (!theCase || !user)
            continue;
        SDLOG_DEBUG("LBGThread::OnTimer - attempting renew case lease.");
        try {
            theCase->RenewLease(user->uid);
        } catch (const QVDB::Exception& e) {
            SDLogPPErrorF("QVDB Exception in %s: %s", e.GetWhere().c_str(), e.GetMessage().c_str());
            SDLogPPInfoF("Removing lease maintenance for case %s", theCase->uid.ToHex().c_str());
            // Removed by the next message, not while the loop walks the set.
            Post(eCloseCase, Carry(theCase), Carry(user));
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            // Any other failure keeps the case: the next pass tries again,
            // and the passes go on for the others.
            SDLogPPErrorF("LBGThread::OnTimer - the lease of case %s was not renewed: %s",
                          theCase->uid.ToHex().c_str(), e->GetDevString().c_str());
        } catch (const std::exception& e) {
            SDLogPPErrorF("LBGThread::OnTimer - the lease of case %s was not renewed: %s",
                          theCase->uid.ToHex().c_str(), e.what());
        }
    }
    // One-shot and re-armed here, so passes never overlap.
    int32_t period = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        period = m_nLeasePeriod;
    }
    if (period > 0)
        m_LeaseTimer->StartOnce(static_cast<uint32_t>(period));
    SDLOG_DEBUG("Exit LBGThread::OnTimer");
}

void LBGThread::OnOpenCase(intptr_t first, intptr_t second)
{
    SDLOG_DEBUG("Enter LBGThread::OnOpenCase");
    CasePtr theCase = TakeOver<QVDB::ICase>(first);
    UserPtr user = TakeOver<QVDB::IUser>(second);
    if (!theCase || !user) {
        SDLOG_DEBUG("No case or user - Exit LBGThread::OnOpenCase");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QVDB::ICase* key = theCase.get();
        m_Cases.emplace(key, std::make_pair(std::move(theCase), std::move(user)));
    }
    SDLOG_DEBUG("Exit LBGThread::OnOpenCase");
}

void LBGThread::OnCloseCase(intptr_t first, intptr_t second)
{
    SDLOG_DEBUG("Enter LBGThread::OnCloseCase");
    const CasePtr theCase = TakeOver<QVDB::ICase>(first);
    const UserPtr user = TakeOver<QVDB::IUser>(second);
    if (!theCase) {
        SDLOG_DEBUG("No Case - Exit LBGThread::OnCloseCase");
        return;
    }
    if (!user) {
        SDLOG_DEBUG("No User - Exit LBGThread::OnCloseCase");
        return;
    }
    // Released outside the lock: the last reference may run a destructor
    // that reaches the database.
    std::pair<CasePtr, UserPtr> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_Cases.find(theCase.get());
        if (found == m_Cases.end()) {
            SDLOG_DEBUG("Case not found - Exit LBGThread::OnCloseCase");
            return;
        }
        removed = std::move(found->second);
        m_Cases.erase(found);
    }
    SDLOG_DEBUG("Exit LBGThread::OnCloseCase");
}

void LBGThread::OnStartTouch(intptr_t first, intptr_t second)
{
    SDLOG_DEBUG("Enter LBGThread::OnStartTouch");
    const ManagerPtr manager = TakeOver<QVDB::IUserSessionManager>(first);
    if (!manager) {
        SDLOG_ERROR("Invalid parameter specified");
        return;
    }
    auto* sessionTimer = new SUserSessionTimer(*this, manager, reinterpret_cast<CReposManager*>(second));
    const std::string server = manager->GetServerName();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_SessionTimers.emplace(server, sessionTimer);
    }
    SDLOG_DEBUG("Exit LBGThread::OnStartTouch");
}

void LBGThread::OnTouch(intptr_t timer, intptr_t second)
{
    SDLOG_DEBUG("Enter LBGThread::OnTouch");
    if (timer == 0) {
        SDLOG_ERROR("There is no valid user session timer");
        return;
    }
    // The tick may have been queued before its timer was deleted: only a
    // session timer still in the map is used.
    auto* wanted = reinterpret_cast<SUserSessionTimer*>(second);
    SUserSessionTimer* sessionTimer = nullptr;
    for (const auto& entry : m_SessionTimers) {
        if (entry.second == wanted) {
            sessionTimer = entry.second;
            break;
        }
    }
    if (sessionTimer == nullptr || reinterpret_cast<intptr_t>(sessionTimer->m_timer.get()) != timer) {
        SDLOG_DEBUG("Exit LBGThread::OnTouch");
        return;
    }
    // A touch that raises counts as failed: the session is reported lost
    // rather than left to lapse unnoticed.
    bool touched = false;
    try {
        touched = sessionTimer->m_pSessionManager->Touch();
    } catch (const QVDB::Exception& e) {
        SDLogPPErrorF("QVDB Exception in %s: %s", e.GetWhere().c_str(), e.GetMessage().c_str());
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPErrorF("LBGThread::OnTouch - the session could not be touched: %s", e->GetDevString().c_str());
    } catch (const std::exception& e) {
        SDLogPPErrorF("LBGThread::OnTouch - the session could not be touched: %s", e.what());
    }
    if (touched) {
        sessionTimer->Restart();
    } else {
        // Reported once: the timer stays in the map, stopped.
        const std::string server = sessionTimer->m_pSessionManager->GetServerName();
        QVFC::LIdent identifier;
        identifier.SetBytes(server.data(), static_cast<int32_t>(server.size()));
        if (sessionTimer->m_pReposManager != nullptr)
            sessionTimer->m_pReposManager->HandleRASTimeout(identifier);
    }
    SDLOG_DEBUG("Exit LBGThread::OnTouch");
}

void LBGThread::OnStopTouch(intptr_t first, intptr_t)
{
    SDLOG_DEBUG("Enter LBGThread::OnStopTouch");
    const ManagerPtr manager = TakeOver<QVDB::IUserSessionManager>(first);
    if (!manager) {
        SDLOG_ERROR("Invalid parameter specified");
        return;
    }
    SUserSessionTimer* removed = nullptr;
    {
        const std::string server = manager->GetServerName();
        const std::string& sessionId = manager->GetSessionId();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_SessionTimers.lower_bound(server); it != m_SessionTimers.end(); ++it) {
            if (it->second->m_pSessionManager->GetSessionId() == sessionId) {
                removed = it->second;
                m_SessionTimers.erase(it);
                break;
            }
        }
    }
    delete removed;
    SDLOG_DEBUG("Exit LBGThread::OnStopTouch");
}

}  // namespace NGRepos
