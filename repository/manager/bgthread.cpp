#include "repository/manager/bgthread.h"

#include "base/sdlogger.h"

namespace NGRepos {
namespace {

using CasePtr = QVFC::TPtr<QVDB::ICase>;
using UserPtr = QVFC::TPtr<QVDB::IUser>;
using ManagerPtr = QVFC::TPtr<QVDB::IUserSessionManager>;

// A message carries its counted references as heap copies of counted
// pointers, so a message that is never handled still gives them back.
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
    QVFC::TPtr<T> pointer = *carried;
    delete carried;
    return pointer;
}

}  // namespace

LBGThread::LBGThread() = default;

LBGThread::~LBGThread()
{
    if (m_thread.joinable()) {
        Stop();
        m_thread.join();
    }
    // Messages never handled give their references back.
    for (const SMessage& message : m_queue) {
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
    m_thread = std::thread([this] { Run(); });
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

void LBGThread::Run()
{
    for (;;) {
        SMessage message{};
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            message = m_queue.front();
            m_queue.pop_front();
        }
        Dispatch(message);
        if (message.code == eExit)
            break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning = false;
}

void LBGThread::Dispatch(const SMessage& message)
{
    switch (message.code) {
    case eInit:
        OnInit(message.first);
        break;
    case eExit:
        OnExit();
        break;
    case eOpenCase: {
        const CasePtr theCase = TakeOver<QVDB::ICase>(message.first);
        const UserPtr user = TakeOver<QVDB::IUser>(message.second);
        OnOpenCase(theCase.get(), user.get());
        break;
    }
    case eCloseCase: {
        const CasePtr theCase = TakeOver<QVDB::ICase>(message.first);
        const UserPtr user = TakeOver<QVDB::IUser>(message.second);
        OnCloseCase(theCase.get(), user.get());
        break;
    }
    case eStartTouch:
        OnStartTouch(reinterpret_cast<ManagerPtr*>(message.first), reinterpret_cast<CReposManager*>(message.second));
        break;
    case eStopTouch:
        OnStopTouch(reinterpret_cast<ManagerPtr*>(message.first));
        break;
    default:
        // The lease and keep-alive timers are not served here.
        break;
    }
}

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
    return m_Sessions.size();
}

void LBGThread::OnInit(intptr_t seconds)
{
    if (seconds == 0)
        return;
    SDLOG_DEBUG("Enter LBGThread::OnInit");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nLeasePeriod = static_cast<int32_t>(seconds * 1000);
    }
    SDLOG_DEBUG("Exit LBGThread::OnInit");
}

void LBGThread::OnExit()
{
    SDLOG_DEBUG("Enter LBGThread::OnExit");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Sessions.clear();
    }
    SDLOG_DEBUG("Exit LBGThread::OnExit");
}

void LBGThread::OnOpenCase(QVDB::ICase* theCase, QVDB::IUser* user)
{
    SDLOG_DEBUG("Enter LBGThread::OnOpenCase");
    if (theCase == nullptr || user == nullptr) {
        SDLOG_DEBUG("No case or user - Exit LBGThread::OnOpenCase");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Cases.emplace(theCase, std::make_pair(CasePtr(theCase), UserPtr(user)));
    }
    SDLOG_DEBUG("Exit LBGThread::OnOpenCase");
}

void LBGThread::OnCloseCase(QVDB::ICase* theCase, QVDB::IUser* user)
{
    SDLOG_DEBUG("Enter LBGThread::OnCloseCase");
    if (theCase == nullptr) {
        SDLOG_DEBUG("No Case - Exit LBGThread::OnCloseCase");
        return;
    }
    if (user == nullptr) {
        SDLOG_DEBUG("No User - Exit LBGThread::OnCloseCase");
        return;
    }
    // The registration's pointers are released outside the lock.
    std::pair<CasePtr, UserPtr> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_Cases.find(theCase);
        if (found == m_Cases.end()) {
            SDLOG_DEBUG("Case not found - Exit LBGThread::OnCloseCase");
            return;
        }
        removed = found->second;
        m_Cases.erase(found);
    }
    SDLOG_DEBUG("Exit LBGThread::OnCloseCase");
}

void LBGThread::OnStartTouch(ManagerPtr* manager, CReposManager* /*reposManager*/)
{
    SDLOG_DEBUG("Enter LBGThread::OnStartTouch");
    if (manager == nullptr) {
        SDLOG_ERROR("Invalid parameter specified");
        return;
    }
    const ManagerPtr held = *manager;
    delete manager;
    if (held) {
        const std::string server = held->GetServerName();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Sessions.emplace(server, held);
    }
    SDLOG_DEBUG("Exit LBGThread::OnStartTouch");
}

void LBGThread::OnStopTouch(ManagerPtr* manager)
{
    SDLOG_DEBUG("Enter LBGThread::OnStopTouch");
    if (manager == nullptr) {
        SDLOG_ERROR("Invalid parameter specified");
        return;
    }
    const ManagerPtr held = *manager;
    delete manager;
    if (held) {
        const std::string server = held->GetServerName();
        ManagerPtr removed;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_Sessions.lower_bound(server); it != m_Sessions.end(); ++it) {
            if (it->second.get() == held.get()) {
                removed = it->second;
                m_Sessions.erase(it);
                break;
            }
        }
    }
    SDLOG_DEBUG("Exit LBGThread::OnStopTouch");
}

}  // namespace NGRepos
