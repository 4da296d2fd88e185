// NGDBRAS::LRASUserSessionManager: the user sessions of a repository behind
// the remote access server, which keeps them itself: no session row is
// read or written here. The manager owns one client made from the remote
// database's connection record; Delete has the client log the session out
// when the manager is released, unless a later SetCase keeps it.
//
// Ownership: reference counted. Threads: none of its own. Failures: the
// client's answers.
#pragma once

#include "repository/firebird/irepository.h"
#include "repository/firebird/sconnect.h"

#include <memory>

class CRASClient;

namespace NGDBRAS {

class LRASUserSessionManager : public QVDB::IUserSessionManager {
public:
    explicit LRASUserSessionManager(const SRASConnectionInfo& info);
    ~LRASUserSessionManager() override;

    // The session becomes the one the server gave at logon.
    bool Create(uint32_t user, const QVDB::SLoginRequirements& requirements) override;
    bool Delete() override;
    bool SetCase(uint32_t caseId, const QVFC::LString& caseDBConn, const QVFC::LString& caseFolder) override;
    bool Touch() override;
    int32_t GetSessionTimeoutInSecs() override;
    QVFC::LString GetServerName() override;
    // The server's FindSession: its user and case numbers.
    bool FindSession(const QVFC::LString& sessionId, uint32_t& user, uint32_t& flags) override;

    CRASClient& GetClient() { return *m_client; }

private:
    std::unique_ptr<CRASClient> m_client;
};

}  // namespace NGDBRAS
