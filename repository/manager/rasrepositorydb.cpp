/*
 * Runs a repository that is reached through a remote access server: statements, locating and
 * logging on become requests of short-lived CRASClient objects made from connection values such as
 * those in m_info. PreOpen parses the address, ends an old session and locates the server; Open
 * and OpenUsingSessionId call it first, then log on and store the session in m_info, where later
 * clients find it. Statement methods reach the server through SqlRequest and report failure in
 * their results, while a failed locate or password logon throws a numbered application error.
 */
#include "repository/manager/rasrepositorydb.h"

#include "repository/firebird/exception.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/rasusersessionmanager.h"

#include "base/sdlogger.h"
#include "binderdb/sandorianqueryset.h"
#include "platform/ado/dialect.h"
#include "base/lascii.h"

#include <cctype>

namespace NGRepos {

namespace {

void LogNotImplemented(const char* signature) {
    SDLogPPErrorF("%s: code section not implemented (%s, line %d, build %s %s)", signature, __FILE__, __LINE__,
                  __DATE__, __TIME__);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The three texts a logon sends of the requirements (empty without them).
struct LogonTexts {
    // Null requirements are allowed and leave three empty texts, so both logons can pass them on
    // without a test.
    explicit LogonTexts(const QVDB::SLoginRequirements* r) {
        if (r) {
            application = r->m_strClientApplication;
            token = r->m_strAccessToken;
            machine = r->m_strClientMachine;
        }
    }
    std::string application, token, machine;
};

bool IsCertificateError(int32_t n) {
    return n == 12038 || n == 12044 || n == 12045 || n == 12046 || n == 12056 || n == 12057;
}

std::unique_ptr<CRASClient> ClientOf(const SRASConnectionInfo& info) { return std::make_unique<CRASClient>(info); }

}  // namespace

// Port 0 means none was given and is left out. The slash before the path is added here, so the
// path is held without a leading one, as PreOpen cuts it.
std::string RASServerAddress(const SRASConnectionInfo& info) {
    std::string url = info.secure ? "https://" : "http://";
    url += info.host;
    if (info.port != 0)
        url += ":" + std::to_string(info.port);
    url += "/";
    url += info.path;
    return url;
}

CRASRepositoryDB::CRASRepositoryDB() : m_dialect(&ado::PostgresDialect()) {}

CRASRepositoryDB::~CRASRepositoryDB() {
    // Logs out only when asked to and while a session is held; once PreOpen has cleared the
    // identifier there is none to end.
    if (m_bLogoutOnRelease && !m_info.sessionId.empty())
        (void)NewClient()->Logout();  // a destructor has no one to tell
}

const ado::Dialect& CRASRepositoryDB::GetDialect() const { return *m_dialect; }

std::unique_ptr<CRASClient> CRASRepositoryDB::NewClient() { return ClientOf(m_info); }

// ---- statements ----------------------------------------------------------------------

bool CRASRepositoryDB::SqlRequest(const std::string& sql, ado::RecordsetPtr& rs, std::string* error) {
    std::unique_ptr<CRASClient> client = NewClient();
    ado::RecordsetPtr reply;
    bool ok = client->SqlCmd(sql, reply, true);
    // A reply that is not a readable result set leaves no rows; it must not
    // pass for a statement that found none.
    if (ok && !reply && client->m_nError == int32_t(RASError::Recordset))
        ok = false;
    if (!ok) {
        // The client logged the failure; the statement may carry stored
        // secrets and is not repeated here.
        SDLogPPErrorF("A repository statement failed on the remote access server: %s (%d)",
                      client->m_strError.c_str(), static_cast<int>(client->m_nError));
        if (error)
            *error = client->m_strError;
        return false;
    }
    // rs is replaced only by a real result set. A statement that succeeds without one leaves the
    // caller's old rows in place, so a true result alone does not mean that rs is new.
    if (reply)
        rs = std::move(reply);
    return true;
}

bool CRASRepositoryDB::WithLiterals(const ado::Dialect& dialect, const std::string& sql,
                                    const std::vector<ado::Variant>& params, std::string& out) {
    return ado::WithLiterals(dialect, sql, params, out);
}

bool CRASRepositoryDB::RunStatement(const std::string& sql, std::string* error) {
    ado::RecordsetPtr rs;
    return SqlRequest(sql, rs, error);
}

bool CRASRepositoryDB::ExecuteScalar(const std::string& sql, ado::Variant& value) {
    ado::RecordsetPtr rs;
    const bool ok = SqlRequest(sql, rs, nullptr);
    // Success without a result set still returns true; the second argument tells ExtractScalar
    // whether there is a set to read.
    ExtractScalar(rs, ok && rs, value);
    return ok;
}

bool CRASRepositoryDB::OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum /*cursor*/,
                                     ado::LockTypeEnum /*lock*/, int32_t /*options*/) {
    // A null sql goes out as an empty statement, because a std::string must not be built from a
    // null pointer.
    return SqlRequest(sql ? sql : "", rs, nullptr);
}

ado::RecordsetPtr CRASRepositoryDB::ExecuteCommand(const std::string& sql, bool* ok, bool /*noRecords*/,
                                                   std::string* error) {
    ado::RecordsetPtr rs;
    const bool done = SqlRequest(sql, rs, error);
    if (ok)
        *ok = done;
    // Null comes back both for a failure and for a success without a result set; a caller that
    // must tell them apart passes ok.
    return done ? rs : nullptr;
}

bool CRASRepositoryDB::GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values) {
    ado::RecordsetPtr rs;
    if (!SqlRequest(sql, rs, nullptr))
        return false;
    try {
        // emplace keeps an entry that is already there: of two columns with one name the first
        // wins, and a map that comes in filled keeps its old values.
        if (rs && !rs->IsEOF())
            for (int32_t i = 0; i < rs->FieldCount(); ++i)
                values.emplace(rs->GetFieldInfo(i).name, rs->GetValue(i));
    } catch (const ado::ComError& e) {
        SDLOG_DEBUG(e.Description());
    }
    return true;
}

bool CRASRepositoryDB::OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                                          ado::LockTypeEnum lock, int32_t options,
                                          const std::vector<ado::Variant>& params) {
    std::string text;
    // The request carries one text and no parameters, so the values are written into it by the
    // dialect's literal rules. If that fails, nothing is sent and rs is untouched.
    if (!WithLiterals(GetDialect(), sql, params, text)) {
        SDLogPPError("A repository statement names a value it was not given.");
        return false;
    }
    return OpenRecordset(rs, text.c_str(), cursor, lock, options);
}

bool CRASRepositoryDB::RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                                         std::string* error, int32_t* affected) {
    std::string text;
    if (!WithLiterals(GetDialect(), sql, params, text)) {
        if (error)
            *error = "A repository statement names a value it was not given.";
        return false;
    }
    // The number of changed rows is not known here, so -1 is reported; it is set before the
    // statement runs and thus also when that fails.
    if (affected)
        *affected = -1;
    return RunStatement(text, error);
}

IUpdateableRecordset* CRASRepositoryDB::CreateUpdateableRecordset(const ado::RecordsetPtr& rs) {
    return new CDirectSQLUpdateableRecordset(this, rs);
}

// ---- locating and logging on -----------------------------------------------------------

void CRASRepositoryDB::ThrowLocateFailure(const CRASClient& client, const std::string& url) {
    // Each path ends in a throw, which PreOpen relies on when it goes on to use the located
    // values. Codes 1400 to 1499 carry the application error in their last two digits, so 1407
    // becomes error 7; a code without a rule becomes error 1.
    const int32_t n = client.m_nError;
    const std::string& text = client.m_strError;
    if (SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText("Failed locating RAS Repository [" + url + "] with error: " + text, __FILE__,
                                 __LINE__, __PRETTY_FUNCTION__));
    if (n == 533)
        QVDB::ThrowApplEx("CRASRepositoryDB::Open", 28, 0, text.c_str());
    if (n == 534)
        QVDB::ThrowApplEx("CRASRepositoryDB::Open", 32, 0, text.c_str());
    if (n >= 1400 && n <= 1499)
        QVDB::ThrowApplEx("CRASRepositoryDB::PreOpen", n - 1400, 0, text.c_str());
    if (IsCertificateError(n)) {
        if (SDLoggingAtLevel(2))
            SDLogPP(2, SDLocatedText("CRASRepository::PreOpen - Invalid certificate - error code is " +
                                         std::to_string(n),
                                     __FILE__, __LINE__, __PRETTY_FUNCTION__));
        QVDB::ThrowApplEx("CRASRepositoryDB::PreOpen", 27, 0, text.c_str());
    }
    QVDB::ThrowApplEx("CRASRepositoryDB::PreOpen", 1, 0, text.c_str());
}

bool CRASRepositoryDB::PreOpen(const std::string& serverUrl) {
    // With the same server and a session held there is nothing to do. m_serverUrl is the
    // normalised address of the last successful locate.
    if (QVFC::AsciiEqualNoCase(serverUrl, m_serverUrl) && !m_info.sessionId.empty())
        return true;
    std::string url = serverUrl;
    const size_t sep = url.find("://");
    if (sep == std::string::npos) {
        SDLogPPErrorF("CRASRepositoryDB::PreOpen - The server name is formatted incorrectly: %s", url.c_str());
        return false;
    }
    const std::string scheme = url.substr(0, sep);
    const size_t hostStart = sep + 3;
    // The host ends at the first slash or colon. What follows the scheme, say host:8443/abc/,
    // splits into host, portText 8443 and path abc, its last slash trimmed.
    size_t hostEnd = url.find_first_of("/:", hostStart);
    const std::string host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    std::string portText;
    std::string path;
    size_t slash = hostEnd;
    if (hostEnd != std::string::npos && url[hostEnd] == ':') {
        slash = url.find('/', hostEnd + 1);
        portText = url.substr(hostEnd + 1, slash == std::string::npos ? std::string::npos : slash - hostEnd - 1);
        if (slash == std::string::npos) {
            // An address with a port but no path gets this default, in url as well, so that
            // m_serverUrl later holds the full address.
            path = "hqvras";
            url += "/" + path;
        }
    }
    if (slash != std::string::npos) {
        path = url.substr(slash + 1);
        // path is the tail of url here, so taking one character off both keeps them in step, and
        // the loop stops before it reaches the host.
        while (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
            path.pop_back();
            url.pop_back();
        }
    }
    bool secure = false;
    if (QVFC::AsciiEqualNoCase(scheme, "https")) {
        secure = true;
    } else if (!QVFC::AsciiEqualNoCase(scheme, "http")) {
        SDLogPPErrorF("CRASRepositoryDB::Open - An invalid protocol was specified: %s", scheme.c_str());
        return false;
    }
    uint32_t port = 0;
    // The limit is tested after each digit, so the 32-bit sum cannot overflow however long the
    // text: 70000 passes at 7000 and fails at its last digit. An empty port text leaves 0.
    for (char c : portText) {
        // A port above the 16 bits would wrap to another server's port.
        if (!std::isdigit(static_cast<unsigned char>(c)) || (port = port * 10 + uint32_t(c - '0')) > 65535) {
            SDLogPPErrorF("CRASRepositoryDB::Open - The port is invalid: %s", url.c_str());
            return false;
        }
    }
    // Comes after the address checks, so a malformed address leaves the current session alone. A
    // failed logout ends the switch with the old session still held.
    if (!m_info.sessionId.empty()) {
        std::unique_ptr<CRASClient> old = NewClient();
        if (!old->Logout()) {
            SDLogPPErrorF("CRASRepositoryDB::Open - Failed logging out: %s", old->m_strError.c_str());
            return false;
        }
        m_info.sessionId.clear();
    }
    SRASConnectionInfo located;
    located.host = host;
    located.path = path;
    located.port = uint16_t(port);
    located.secure = secure;
    located.indexUpdateText = m_info.indexUpdateText;
    std::unique_ptr<CRASClient> client = ClientOf(located);
    std::string location, name, identity, version, domain, serverDomain, domainName;
    if (!client->Locate(location, name, identity, version, domain, serverDomain, domainName))
        ThrowLocateFailure(*client, url);
    client->GetConnectionInfo(m_info);
    m_serverUrl = Lower(url);
    return true;
}

bool CRASRepositoryDB::Open(const std::string& user, const std::string& password, const std::string& /*database*/,
                            const std::string& serverUrl, const QVDB::SLoginRequirements* requirements) {
    // Cleared first so that a failed PreOpen leaves the repository closed, even if it was open
    // before.
    m_bOpen = false;
    if (!PreOpen(serverUrl))
        return false;
    m_bOpen = true;
    // Without a user the server is only located; that counts as open, with no logon made.
    if (user.empty())
        return true;
    const LogonTexts texts(requirements);
    std::unique_ptr<CRASClient> client = NewClient();
    if (client->Login(user, password, texts.application, texts.token, texts.machine)) {
        client->GetConnectionInfo(m_info);
        return true;
    }
    const int32_t n = client->m_nError;
    if (n != 1010 && SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText("Failed logging on to " + m_serverUrl + " with error: " + client->m_strError,
                                 __FILE__, __LINE__, __PRETTY_FUNCTION__));
    // 516 is the one logon error taken as a success: the client's values are kept as after a
    // normal logon.
    if (n == 516) {
        client->GetConnectionInfo(m_info);
        return true;
    }
    // Error 7 covers the codes without a rule. From 1400 to 1499 the last two digits are the
    // error: 1432 gives 32, the number ThrowLocateFailure uses for 534.
    int32_t code = 7;
    if (n >= 1400 && n <= 1499)
        code = n - 1400;
    else if (n == 533)
        code = 28;
    else if (n == 515)
        code = 25;
    else if (n == 1010)
        code = 26;
    else if (n == 1040)
        code = 6;
    QVDB::ThrowApplEx("CRASRepositoryDB::Open", code, 0, client->m_strError.c_str());
}

bool CRASRepositoryDB::OpenUsingSessionId(const std::string& sessionId, const std::string& serverUrl,
                                          const QVDB::SLoginRequirements* requirements) {
    if (!PreOpen(serverUrl))
        return false;
    const LogonTexts texts(requirements);
    std::unique_ptr<CRASClient> client = NewClient();
    m_bOpen = client->LoginUsingSessionID(sessionId, texts.application, texts.token, texts.machine);
    if (!m_bOpen) {
        SDLogPPErrorF("CRASRepositoryDB::OpenUsingSessionId - Failed logging on to %s with error: %s",
                      serverUrl.c_str(), client->m_strError.c_str());
        return false;
    }
    SRASConnectionInfo reply;
    client->GetConnectionInfo(reply);
    // Only the session and its time-out are taken; the server values stay as PreOpen located them.
    m_info.timeout = reply.timeout;
    m_info.sessionId = reply.sessionId;
    return true;
}

bool CRASRepositoryDB::GetRASConnectionInfo(SRASConnectionInfo& record) {
    record = m_info;
    return true;
}

QVFC::TPtr<QVDB::IUserSessionManager> CRASRepositoryDB::GetUserSessionManager() {
    // Built from the connection values of this moment, so a logon comes first if the manager is to
    // have a session.
    return new NGDBRAS::LRASUserSessionManager(m_info);
}

// ---- not for a remote repository ---------------------------------------------------------

CRepositoryDB::EReturns CRASRepositoryDB::EnsureDB(const std::string&, const std::string&, std::string&,
                                                   const std::string&) {
    LogNotImplemented(__PRETTY_FUNCTION__);
    return eFailed;
}

// With no result to return, the log line is the only sign that nothing was created.
void CRASRepositoryDB::CreateNewRepository(const std::string&, const std::string&, std::string&, const std::string&,
                                           const std::string&) {
    LogNotImplemented(__PRETTY_FUNCTION__);
}

bool CRASRepositoryDB::ExecuteSql(const std::string&) {
    LogNotImplemented(__PRETTY_FUNCTION__);
    return false;
}

bool CRASRepositoryDB::EnsureMinorVersion() {
    LogNotImplemented(__PRETTY_FUNCTION__);
    return false;
}

}  // namespace NGRepos
