// NGDB::LLANUserSessionManager: the user sessions of a repository reached
// directly on its server. One manager stands for one logon: Create adds its
// QVWEBSESSION row, SetCase records the case it opens, Touch keeps the row
// fresh and sweeps every user's stale sessions, Delete removes the row at
// logoff. Rows are reached through the web-session factory (number 23) of
// the builder the manager was made with.
//
// A session is stale once its last update lies more than the repository's
// time-out ("SessionTimeoutInSeconds", 600 seconds without it) before the
// server's UTC clock, unless a keep flag (0xf0000000) is set. Each sweep
// marks the stale rows with a fresh expiry mark of its own and deletes
// exactly those, so sweeps of several clients never disturb each other.
//
// Ownership: counted; holds a counted reference to the builder (which may
// be empty); ending leaves the row in place. Threads: no lock of its own
// (the background thread's Touch may meet the user's SetCase or Delete; the
// row access goes through the factory's locked reads). Failure: false (or
// the default time-out) after an error line; what the factory, entity or
// database raises passes through.
#pragma once

#include "repository/business/iwebsession.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irepository.h"

namespace NGDB {

class LLANUserSessionManager : public QVDB::IUserSessionManager {
public:
    explicit LLANUserSessionManager(const QVFC::TPtr<QVDB::IFactoryBuilder>& builder);
    ~LLANUserSessionManager() override;

    bool Create(uint32_t user, const QVDB::SLoginRequirements& requirements) override;
    // True when the session was found, whatever the deletion reports.
    bool Delete() override;
    bool SetCase(uint32_t caseId, const QVFC::LString& caseDBConn, const QVFC::LString& caseFolder) override;
    bool Touch() override;
    int32_t GetSessionTimeoutInSecs() override;
    QVFC::LString GetServerName() override;
    bool FindSession(const QVFC::LString& sessionId, uint32_t& user, uint32_t& flags) override;

    // The row of this manager's session; empty (after a log line) when it
    // is gone or was never made.
    QVFC::TPtr<QVDB::IWebSession> LoadSession();
    // Marks and deletes the stale sessions of every user; false when the
    // factory cannot be had.
    bool RemoveStaleSessions();

private:
    QVDB::IWebSessionFactory* GetWebSessionFactory(QVFC::TPtr<QVDB::IFactory>& hold);

    QVFC::TPtr<QVDB::IFactoryBuilder> m_builder;
};

}  // namespace NGDB
