// QVDB::IRepository, the repository record: the repository's identifier,
// name, version, logon mode and options. The builder loads it once it has
// connected; no factory makes it.
#pragma once

#include "repository/firebird/ientity.h"

#include <cstdint>

namespace QVDB {

struct SLoginRequirements;

// The user-session manager of the back ends that keep user sessions (one
// per logon, kept fresh by the host's background thread); the Firebird back
// end hands out an empty pointer.
//
// Threads: the manager has no lock; the background thread's Touch may run
// while the user's thread calls SetCase or Delete, the rows being reached
// through the back end's locked reads. Failure: false (or the default
// time-out) after a log line; the back end's exceptions pass through.
class QVDB_EXPORT IUserSessionManager : public QVFC::LRefCount {
public:
    IUserSessionManager();
    // 0: leaves the session's row in place.
    ~IUserSessionManager() override;
    // 1: adds the session of a logon of the user; true when its row was
    // added, the session identifier being set from then on.
    virtual bool Create(uint32_t user, const SLoginRequirements& requirements) = 0;
    // 2: deletes the session's row; true when the session was found.
    virtual bool Delete() = 0;
    // 3: records the case the session has open; the store's result.
    virtual bool SetCase(uint32_t caseId, const QVFC::LString& caseDBConn, const QVFC::LString& caseFolder) = 0;
    // 4: keeps the session fresh and sweeps the sessions of every user
    // that went stale; false when this session is gone.
    virtual bool Touch() = 0;
    // 5: the repository's session time-out in seconds.
    virtual int32_t GetSessionTimeoutInSecs() = 0;
    // 6: the server the sessions live on (host, a backslash, instance).
    virtual QVFC::LString GetServerName() = 0;
    // 7: whether a live session has the identifier; its user and flags
    // then go to the out-arguments (left as they are otherwise).
    virtual bool FindSession(const QVFC::LString& sessionId, uint32_t& user, uint32_t& flags) = 0;

    // The session of this logon; empty until Create succeeds.
    const QVFC::LString& GetSessionId() const { return m_strSessionId; }

protected:
    QVFC::LString m_strSessionId;
};

class QVDB_EXPORT IRepository : public INamedEntity {
public:
    // Logon modes (the option "auth_mode").
    enum EAuthMode : int32_t {
        eAuthInsecure = 0,
        eAuthPassword = 1,
        eAuthNegotiate = 2,
        eAuthKerberos = 3,
    };

    IRepository();
    // 0
    ~IRepository() override;
    // 1-7: the entity operations (ientity.h).
    // 8-10: slots of the other back ends.
    virtual void Reserved8(intptr_t unused) = 0;
    virtual void Reserved9(intptr_t unused) = 0;
    virtual void Reserved10(intptr_t unused) = 0;
    // 11
    virtual int32_t GetAuthMode() = 0;
    // 12-14: slots of the other back ends.
    virtual void Reserved12(intptr_t unused) = 0;
    virtual void Reserved13(intptr_t unused) = 0;
    virtual void Reserved14(intptr_t unused) = 0;
    // 15: the stored value, empty when there is none; never deciphered.
    virtual QVFC::LString GetOption(const QVFC::LString& key) = 0;
    // 16: stores the value, enciphered (db_encrypt, Base64) when asked.
    virtual bool AddOption(const QVFC::LString& key, const QVFC::LString& value, bool encipher) = 0;
    // 17
    virtual bool RemoveOption(const QVFC::LString& key) = 0;
    // 18: a slot of the other back ends.
    virtual void Reserved18(intptr_t unused) = 0;
    // 19: a copy of the identifier.
    virtual QVFC::LIdent GetUID() = 0;
    // 20: a slot of the other back ends.
    virtual void Reserved20(intptr_t unused) = 0;
    // 21-24: web sessions.
    virtual QVFC::TPtr<IUserSessionManager> GetUserSessionManager() = 0;
    virtual bool CheckWebSessionAccess(const QVFC::LIdent& first, const QVFC::LIdent& second) = 0;
    virtual bool SetSessionTimeout(int32_t seconds) = 0;
    virtual int32_t GetSessionTimeout() = 0;
};

}  // namespace QVDB
