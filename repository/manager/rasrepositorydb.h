// CRASRepositoryDB: the repository database of a repository reached
// through the remote access server. It stands in for CRepositoryDB under
// the back end's database handle, so the repository SQL runs unchanged:
// every statement travels as text in a SqlCmd request and its rows come
// back as a recordset. Bound values enter the text only as the server
// dialect's literals (a text as a quoted literal with every ' doubled),
// at placeholders outside quotes; a statement naming a value it was not
// given is refused before anything is sent.
//
// It also locates the server (PreOpen), logs the user on (Open) or resumes
// a server session (OpenUsingSessionId), and keeps the server's values in
// its connection record. No connection is ever made: transactions are
// refused (each statement stands alone on the server).
//
// Ownership: reference counted; when released after a case was opened or
// closed (the log-out-on-release mark) it ends the server session.
// Threads: no lock of its own; each request makes its own client.
// Failures: answers and log lines; a failed locate or logon raises a
// repository exception (QVDB::Exception, application category).
#pragma once

#include "repository/firebird/sconnect.h"
#include "repository/manager/repositorydb.h"

#include <memory>
#include <string>
#include <vector>

class CRASClient;

namespace ado {
class Dialect;
}

namespace NGRepos {

// The server address of a record: "https://" or "http://", the host, ":"
// and the port unless 0, "/" and the path.
std::string RASServerAddress(const SRASConnectionInfo& info);

class CRASRepositoryDB : public CRepositoryDB {
public:
    CRASRepositoryDB();
    // Sends Logout when the mark is set and a session is held.
    ~CRASRepositoryDB() override;

    bool IsRemoteAccess() override { return true; }
    // The server's dialect: PostgreSQL unless told otherwise.
    const ado::Dialect& GetDialect() const override;
    void SetServerDialect(const ado::Dialect& dialect) { m_dialect = &dialect; }

    // Every text goes to the server.
    bool RunStatement(const std::string& sql, std::string* error = nullptr) override;
    bool ExecuteScalar(const std::string& sql, ado::Variant& value) override;
    bool OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum cursor, ado::LockTypeEnum lock,
                       int32_t options) override;
    ado::RecordsetPtr ExecuteCommand(const std::string& sql, bool* ok, bool noRecords,
                                     std::string* error = nullptr) override;
    bool GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) override;
    bool OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                            ado::LockTypeEnum lock, int32_t options, const std::vector<ado::Variant>& params) override;
    // affected is -1: the server does not tell.
    bool RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                           std::string* error = nullptr, int32_t* affected = nullptr) override;
    // Changed rows are written back as statements.
    IUpdateableRecordset* CreateUpdateableRecordset(const ado::RecordsetPtr& rs) override;

    // Locates the server of serverUrl and logs user on (without a user only
    // locates it); the database name is not used. Throws QVDB::Exception
    // for a refused locate or logon.
    bool Open(const std::string& user, const std::string& password, const std::string& database,
              const std::string& serverUrl, const QVDB::SLoginRequirements* requirements) override;
    // Resumes the server session; false (logged) when refused, never throws
    // but for a refused locate.
    bool OpenUsingSessionId(const std::string& sessionId, const std::string& serverUrl,
                            const QVDB::SLoginRequirements* requirements) override;
    // Parses the URL into the record and locates the server, first ending a
    // session of another server; true at once for the same URL while a
    // session is held. A port without a path gets the base path "/hqvras";
    // trailing "/" and "\\" are dropped.
    bool PreOpen(const std::string& serverUrl);

    // Not for a remote repository: logged, and answered as shown.
    EReturns EnsureDB(const std::string& user, const std::string& password, std::string& database,
                      const std::string& server) override;  // eFailed
    void CreateNewRepository(const std::string& user, const std::string& password, std::string& database,
                             const std::string& server, const std::string& templateText) override;
    bool ExecuteSql(const std::string& sql) override;  // false
    bool EnsureMinorVersion() override;                // false
    void PopulateNewRepository() override {}

    // The base's remote-access texts: URL (lower case), path, host, session
    // and the last index update's reply text. No user or password is kept.
    const std::string& GetRASUrl() override { return m_serverUrl; }
    const std::string& GetRASPath() override { return m_info.path; }
    const std::string& GetRASSessionId() override { return m_info.sessionId; }
    const std::string& GetRASHost() override { return m_info.host; }
    const std::string& GetRASSearchUpdate() override { return m_info.indexUpdateText; }

    const std::string& GetServerURL() const { return m_serverUrl; }
    // The located server's address as its record holds it (the path's letter
    // case kept), for opening the same server again.
    std::string GetServerAddress() const { return RASServerAddress(m_info); }
    const std::string& GetRepositoryLocation() const { return m_info.location; }
    const std::string& GetRepositoryName() const { return m_info.name; }
    const std::string& GetRepositoryIdentity() const { return m_info.identity; }
    const std::string& GetRepositoryVersion() const { return m_info.version; }
    const std::string& GetRepositoryDomainName() const { return m_info.domainName; }
    // server: the remote access server's domain; otherwise the repository's.
    const std::string& GetDomain(bool server) const { return server ? m_info.serverDomain : m_info.domain; }
    bool GetRASConnectionInfo(SRASConnectionInfo& record) override;
    // The record itself (the user's log-off clears its session).
    SRASConnectionInfo& ConnectionRecord() { return m_info; }
    // A new NGDBRAS::LRASUserSessionManager over the record.
    QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager() override;

    // Set once the server is located (Open) or the session resumed.
    bool IsOpen() const { return m_bOpen; }

    void SetLogoutOnRelease(bool logout) { m_bLogoutOnRelease = logout; }
    bool GetLogoutOnRelease() const { return m_bLogoutOnRelease; }

    // The text of sql with each placeholder of dialect outside quotes
    // replaced by its value's literal; false for a placeholder without a
    // value.
    static bool WithLiterals(const ado::Dialect& dialect, const std::string& sql,
                             const std::vector<ado::Variant>& params, std::string& out);

protected:
    // A client of the record's server and session.
    virtual std::unique_ptr<CRASClient> NewClient();

private:
    bool SqlRequest(const std::string& sql, ado::RecordsetPtr& rs, std::string* error);
    [[noreturn]] void ThrowLocateFailure(const CRASClient& client, const std::string& url);

    const ado::Dialect* m_dialect;
    std::string m_serverUrl;
    SRASConnectionInfo m_info;
    bool m_bLogoutOnRelease = false;
};

using CRASRepositoryDBPtr = QVFC::TPtr<CRASRepositoryDB>;

}  // namespace NGRepos
