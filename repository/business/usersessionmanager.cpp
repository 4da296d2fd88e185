/*
 * Keeps one logon's session row through the web-session factory and remembers only the row's id
 * between calls. Create makes the row and stores that id; SetCase, Touch and Delete each load the
 * row anew through LoadSession, so they fail until Create has succeeded and again once the row is
 * gone or marked as expired. Touch also sweeps the stale sessions of all users, so live clients do
 * the cleaning up. FindSession and GetServerName work without a session of their own.
 */
#include "repository/business/usersessionmanager.h"

#include "base/sdlogger.h"
#include "repository/business/websession.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"


namespace NGDB {

namespace {

// The level is tested first so that the located text is built only when it will be logged.
void LogSessionError(const char* message, int line, const char* signature)
{
    if (SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText(message, "LANUserSessionManager", line, signature));
}

void LogSignature(const char* signature)
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebug(signature);
}

// A fresh expiry mark: a new GUID's text without braces.
QVFC::LString NewExpiryMark() { return LWebSessionFactoryImpl::NewSessionId(); }

}  // namespace

// This has to be a macro: __LINE__ and __PRETTY_FUNCTION__ must expand in the calling method to
// name the place of the error.
#define LAN_SESSION_ERROR(message) LogSessionError((message), __LINE__, __PRETTY_FUNCTION__)

LLANUserSessionManager::LLANUserSessionManager(const QVFC::TPtr<QVDB::IFactoryBuilder>& builder) : m_builder(builder)
{
}

LLANUserSessionManager::~LLANUserSessionManager() = default;

// The result is a bare pointer into the object that hold keeps alive, so the caller must keep hold
// for as long as it uses the factory. It is null without a builder, without a factory, or when the
// factory is of another type.
QVDB::IWebSessionFactory* LLANUserSessionManager::GetWebSessionFactory(QVFC::TPtr<QVDB::IFactory>& hold)
{
    hold = m_builder ? m_builder->GetFactory(QVDB::eWebSessionFactory) : nullptr;
    return dynamic_cast<QVDB::IWebSessionFactory*>(hold.get());
}

bool LLANUserSessionManager::Create(uint32_t user, const QVDB::SLoginRequirements& requirements)
{
    LogSignature(__PRETTY_FUNCTION__);
    if (!m_builder) {
        LAN_SESSION_ERROR("Unexpected NULL FactoryBuilder.");
        return false;
    }
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IWebSessionFactory* factory = GetWebSessionFactory(hold);
    if (!factory) {
        LAN_SESSION_ERROR("Failed to get WebSessionFactory.");
        return false;
    }
    QVFC::TPtr<QVDB::IEntity> made = factory->Create();
    QVFC::TPtr<QVDB::IWebSession> session(dynamic_cast<QVDB::IWebSession*>(made.get()));
    if (!session) {
        LAN_SESSION_ERROR("Failed to create new WebSession.");
        return false;
    }
    session->userId = user;
    session->flags = 0;
    // This sets the object's field only; the factory's Add copies no time into the new row.
    session->lastUpdated = QVFC::LDate();
    session->caseDBConn.clear();
    session->caseFolder.clear();
    session->clientApplication = requirements.m_strClientApplication;
    session->accessToken = requirements.m_strAccessToken;
    session->clientMachine = requirements.m_strClientMachine;
    const QVFC::LIdent id = factory->Add(session);
    if (id.IsEmpty()) {
        LAN_SESSION_ERROR("Failed to add new session to the repository.");
        return false;
    }
    // The identifier's bytes are the session id's text, so they are taken over with their length.
    // On the failure paths above, m_strSessionId keeps its former value.
    m_strSessionId = QVFC::LString(reinterpret_cast<const char*>(id.GetBytes()), static_cast<size_t>(id.GetLength()));
    return true;
}

// FindByID passes over rows that carry an expiry mark, so a session swept by another client is
// reported as invalid even before its row is deleted.
QVFC::TPtr<QVDB::IWebSession> LLANUserSessionManager::LoadSession()
{
    LogSignature(__PRETTY_FUNCTION__);
    if (!m_builder) {
        LAN_SESSION_ERROR("Unexpected NULL FactoryBuilder.");
        return nullptr;
    }
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IWebSessionFactory* factory = GetWebSessionFactory(hold);
    if (!factory) {
        LAN_SESSION_ERROR("Failed to get WebSessionFactory.");
        return nullptr;
    }
    QVFC::TPtr<QVDB::IWebSession> session = factory->FindByID(m_strSessionId);
    if (!session)
        LAN_SESSION_ERROR("Invalid session ID.");
    return session;
}

// The remembered id isn't cleared, so a second call looks for the same row, finds none and answers
// false.
bool LLANUserSessionManager::Delete()
{
    LogSignature(__PRETTY_FUNCTION__);
    QVFC::TPtr<QVDB::IWebSession> session = LoadSession();
    if (!session) {
        LAN_SESSION_ERROR("Failed to load user session.");
        return false;
    }
    // The row may already be gone; the session was ours all the same.
    (void)session->Delete();
    return true;
}

bool LLANUserSessionManager::SetCase(uint32_t caseId, const QVFC::LString& caseDBConn, const QVFC::LString& caseFolder)
{
    LogSignature(__PRETTY_FUNCTION__);
    QVFC::TPtr<QVDB::IWebSession> session = LoadSession();
    if (!session) {
        LAN_SESSION_ERROR("Failed to load user session.");
        return false;
    }
    session->caseId = caseId;
    session->caseDBConn = caseDBConn;
    session->caseFolder = caseFolder;
    return session->Store(0);
}

// The row is stored before the sweep because Store renews its time stamp. In the reverse order, a
// session idle for too long would be swept by its own Touch.
bool LLANUserSessionManager::Touch()
{
    LogSignature(__PRETTY_FUNCTION__);
    QVFC::TPtr<QVDB::IWebSession> session = LoadSession();
    if (!session) {
        LAN_SESSION_ERROR("Failed to load user session.");
        return false;
    }
    session->lastUpdated = QVFC::LDate();
    if (!session->Store(0)) {
        LAN_SESSION_ERROR("Failed to Store() user session.");
        return false;
    }
    return RemoveStaleSessions();
}

// True means only that the factory was reached; marking and deleting log their failures and return
// nothing.
bool LLANUserSessionManager::RemoveStaleSessions()
{
    LogSignature(__PRETTY_FUNCTION__);
    if (!m_builder) {
        LAN_SESSION_ERROR("Unexpected NULL FactoryBuilder.");
        return false;
    }
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IWebSessionFactory* factory = GetWebSessionFactory(hold);
    if (!factory) {
        LAN_SESSION_ERROR("Failed to get WebSessionFactory.");
        return false;
    }
    const QVFC::LString mark = NewExpiryMark();
    factory->ExpireStale(mark, GetSessionTimeoutInSecs(), false);
    factory->DeleteExpired(mark);
    return true;
}

int32_t LLANUserSessionManager::GetSessionTimeoutInSecs()
{
    constexpr int32_t kDefaultTimeout = 600;
    if (!m_builder) {
        LAN_SESSION_ERROR("Unable to acquire builder");
        return kDefaultTimeout;
    }
    QVFC::TPtr<QVDB::IRepository> repository = m_builder->GetRepository();
    if (!repository) {
        LAN_SESSION_ERROR("Unable to acquire repository");
        return kDefaultTimeout;
    }
    return repository->GetSessionTimeout();
}

// Looks up any session by id, without touching this manager's own. On false, user and flags keep
// the caller's values, and an unknown id writes no log line here.
bool LLANUserSessionManager::FindSession(const QVFC::LString& sessionId, uint32_t& user, uint32_t& flags)
{
    if (!m_builder)
        return false;
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IWebSessionFactory* factory = GetWebSessionFactory(hold);
    if (!factory) {
        LAN_SESSION_ERROR("Failed to get WebSessionFactory.");
        return false;
    }
    QVFC::TPtr<QVDB::IWebSession> session = factory->FindByID(sessionId);
    if (!session)
        return false;
    user = session->userId;
    flags = session->flags;
    return true;
}

// Joins host and instance with one backslash, so SRV and ONE give SRV\ONE; the text is empty
// without a connection description.
QVFC::LString LLANUserSessionManager::GetServerName()
{
    QVDB::SConnect* connect = m_builder ? m_builder->GetConnect() : nullptr;
    if (!connect)
        return QVFC::LString();
    return QVFC::LString(connect->host + "\\" + connect->instance);
}

#undef LAN_SESSION_ERROR

}  // namespace NGDB
