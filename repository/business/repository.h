// NGDB::LRepositoryImpl: the repository record of a repository database
// (the one QVREPOSITORY row: name, version, identifiers) with the
// repository-wide options of QVREPOPTIONS. The builder makes one per
// connection and calls Init, which reads the row and checks (through the
// upgrade rules, upgrades) the schema version before anything else uses the
// repository.
//
// Failure: statements log and answer false or empty; a refused or failed
// version check raises an application exception (code 16); other escapes
// become repository exceptions naming the operation.
#pragma once

#include "binderdb/versionupgrade.h"
#include "repository/business/repdbqueryset.h"
#include "repository/firebird/irepository.h"

#include <memory>

namespace NGDB {

class LRepositoryImpl : public QVDB::IRepository, public CRepDBSimpleQuerySet {
public:
    explicit LRepositoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LRepositoryImpl() override;

    // Every row of QVREPOSITORY takes the name.
    bool Store(int32_t option = 0) override;
    // A repository is never deleted through its record.
    bool Delete() override { return false; }

    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    // From the option "auth_mode", read by Init: "insecure", "negotiate"
    // and "kerberos" in any case; anything else is the password mode.
    int32_t GetAuthMode() override { return m_nAuthMode; }
    void Reserved12(intptr_t) override {}
    void Reserved13(intptr_t) override {}
    void Reserved14(intptr_t) override {}
    // The value of the last row with the key; empty when there is none.
    QVFC::LString GetOption(const QVFC::LString& key) override;
    // The key's rows replaced by one (enciphered, Base64, when asked).
    bool AddOption(const QVFC::LString& key, const QVFC::LString& value, bool encipher) override;
    bool RemoveOption(const QVFC::LString& key) override;
    void Reserved18(intptr_t) override {}
    QVFC::LIdent GetUID() override { return uid; }
    void Reserved20(intptr_t) override {}
    QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager() override;
    // At most one live session of this client for the case and user.
    bool CheckWebSessionAccess(const QVFC::LIdent& caseId, const QVFC::LIdent& user) override;
    bool SetSessionTimeout(int32_t seconds) override;
    int32_t GetSessionTimeout() override;

    QVFC::LIdent GetCentralUID() const { return m_centralUid; }
    float GetVersion() const { return m_fVersion; }
    int32_t GetMinorVersion() const { return m_nMinorVersion; }
    // Reads the row, then checks the version; the read's result.
    virtual bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
    virtual bool IsRemoteAccess() const { return m_bRemote; }
    // True when the row was read.
    virtual bool InitRead();

    // The access token of this machine's sessions (empty: none).
    void SetClientIdentity(const std::string& identity) { m_strClientIdentity = identity; }

    static int32_t AuthModeOf(const QVFC::LString& value);

protected:
    void CheckVersion(uint32_t& major, uint32_t& minor,
                      std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);
    // The user factory's UpdateADSid; what it raises is logged, not passed.
    void RefreshDirectorySid();

    float m_fVersion = 0;
    int32_t m_nMinorVersion = 0;
    QVFC::LIdent m_centralUid;
    int32_t m_nAuthMode = eAuthPassword;
    bool m_bRemote = false;
    std::string m_strClientIdentity;
};

}  // namespace NGDB
