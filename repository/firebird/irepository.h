// QVDB::IRepository, the repository record: the repository's identifier,
// name, version, logon mode and options. The builder loads it once it has
// connected; no factory makes it.
#pragma once

#include "repository/firebird/ientity.h"

#include <cstdint>

namespace QVDB {

// The web-session manager of the back ends that have one; the Firebird back
// end hands out an empty pointer.
class QVDB_EXPORT IUserSessionManager : public QVFC::LRefCount {
public:
    IUserSessionManager();
    ~IUserSessionManager() override;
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
