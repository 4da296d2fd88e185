// The repository back end over the remote access server (namespace
// NGDBRAS): the SQL Server back end's classes run unchanged over a
// NGRepos::CRASRepositoryDB, which sends every statement to the server as
// text. What differs is overridden here: how the connection is made
// (locating the server; a host that is not a URL is tried directly first),
// the factory table (its own user factory, no session-report factory),
// transactions (none on the server), the repository record (from the
// server's Locate reply) and the user's log-off, case open and case close,
// which end the server session too.
//
// Ownership and threads as the base classes'. Failures: Connect answers
// false after a debug line; a refused locate or logon raises the remote
// database's repository exception.
#pragma once

#include "repository/business/builder.h"
#include "repository/business/repository.h"
#include "repository/business/user.h"
#include "repository/business/userfactory.h"
#include "repository/firebird/iuser.h"

#include <string>

namespace NGRepos {
class CRASRepositoryDB;
}

namespace NGDBRAS {

class LFactoryBuilderRasImpl : public NGDB::LFactoryBuilderImpl {
public:
    // fallBack: a host that is not a URL and cannot be opened directly is
    // tried as a remote access server. useAccount: Connect logs the
    // record's user on; otherwise it only locates the server.
    LFactoryBuilderRasImpl(const QVDB::SConnect* connect, bool ensureDatabase, bool fallBack, bool useAccount);
    ~LFactoryBuilderRasImpl() override;

    bool Connect(const QVDB::SConnect* connect) override;
    // As the base, but 2 is the remote user factory and 24 is not served.
    QVFC::TPtr<QVDB::IFactory> GetFactory(int32_t id) override;
    // A remote database takes no transactions: these only serve a directly
    // connected one; each logs that it was called and answers true.
    bool StartTrans() override;
    [[nodiscard]] bool Commit() override;
    bool Rollback() override;
    // Whether the handle's database is remote.
    bool IsRemoteAccess() override;
    bool IsAvailable() override;
    bool InitRepository(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback) override;

    QVDB::SLoginRequirements& GetLoginRequirements() { return m_requirements; }

    // A host that is not a URL as the server's URL: "https://", the host up
    // to its first "\" or "/", "/", and the rest ("hqvras" when none).
    static std::string HostAsURL(const std::string& host);
    // A URL without a path gets "/HQVRAS", one whose path is "/" "HQVRAS".
    static std::string WithServerPath(const std::string& url);

protected:
    // The remote database a connection makes.
    virtual QVFC::TPtr<NGRepos::CRASRepositoryDB> NewRemoteDatabase();

private:
    NGRepos::CRASRepositoryDB* RemoteDB() const;

    bool m_bFallBack;
    bool m_bUseAccount;
    QVDB::SLoginRequirements m_requirements;
    QVFC::TPtr<QVDB::IFactory> m_userFactory;
};

// The repository record; over a remote database read from the server's
// Locate reply instead of the repository table.
class LRepositoryRASImpl : public NGDB::LRepositoryImpl {
public:
    explicit LRepositoryRASImpl(const QVFC::TPtr<NGDB::IDatabase>& db);
    ~LRepositoryRASImpl() override;
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback) override;

    // "1.12" gives 1 and 12; a text without "." is the major version alone.
    static void ParseVersion(const std::string& text, uint32_t& major, uint32_t& minor);
};

class LUserFactoryRasImpl : public NGDB::LUserFactoryImpl {
public:
    explicit LUserFactoryRasImpl(const QVFC::TPtr<NGDB::IDatabase>& db);
    ~LUserFactoryRasImpl() override;
    QVFC::TPtr<NGDB::LUserImpl> NewUser() override;
};

class LUserRasImpl : public NGDB::LUserImpl {
public:
    explicit LUserRasImpl(const QVFC::TPtr<NGDB::IDatabase>& db);
    ~LUserRasImpl() override;
    // The base log-off, then the server session's end (a refusal is logged;
    // the session is forgotten all the same).
    void Logoff() override;
    // Both mark the remote database to end the session when released.
    int32_t OpenCase(const QVFC::LIdent& caseUid) override;
    [[nodiscard]] bool CloseCase(const QVFC::LIdent& caseUid) override;

private:
    NGRepos::CRASRepositoryDB* RemoteDB() const;
};

}  // namespace NGDBRAS
