// A directory server reached over LDAP (libldap), in the shape the logon's
// directory look-ups expect: open an object by its ADs path with the
// machine's credentials, read one of its attributes, or search below it with
// a filter and read the columns of each row.
//
// Paths are "LDAP://<dn>" (the server from BindSettings) or
// "LDAP://<host>[:<port>]/<dn>"; the dn "rootDSE" is the server's root entry.
// Every text in or out is UTF-8. A value that goes into a filter goes
// through EscapeFilterValue first; nothing here builds a filter from parts.
//
// Credentials: see BindSettings. The password is held in memory only for
// the bind, never logged or written anywhere; nothing in this library logs.
//
// Failure: every call answers an HRESULT-like status (the named constants
// below); a failing call also leaves the server's own text in
// LastDiagnostic(). Nothing throws but std::bad_alloc.
// Threads: one object belongs to one thread at a time; objects of their own
// may be used on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::directory {

using HRESULT = int32_t;

inline constexpr HRESULT HR(uint32_t code) { return static_cast<HRESULT>(code); }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
// The search has no (further) row.
inline constexpr HRESULT S_ADS_NOMORE_ROWS = HR(0x00005012);
inline constexpr HRESULT E_FAIL = HR(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HR(0x80070057);
inline constexpr HRESULT E_ADS_BAD_PATHNAME = HR(0x80005000);
inline constexpr HRESULT E_ADS_BAD_PARAMETER = HR(0x80005008);
inline constexpr HRESULT E_ADS_PROPERTY_NOT_FOUND = HR(0x8000500D);
inline constexpr HRESULT E_ADS_COLUMN_NOT_SET = HR(0x80005010);
inline constexpr HRESULT E_ADS_INVALID_FILTER = HR(0x80005014);
// No credentials to bind with (no Kerberos ticket and no bind DN).
inline constexpr HRESULT SEC_E_NO_CREDENTIALS = HR(0x8009030E);
// Server errors, as the platform's Win32 codes carry them.
inline constexpr HRESULT HRESULT_LOGON_FAILURE = HR(0x8007052E);  // wrong DN or password
inline constexpr HRESULT HRESULT_TIMEOUT = HR(0x800705B4);
inline constexpr HRESULT HRESULT_DS_STRONG_AUTH_REQUIRED = HR(0x80072028);
inline constexpr HRESULT HRESULT_DS_INAPPROPRIATE_AUTH = HR(0x80072029);
inline constexpr HRESULT HRESULT_DS_AUTH_UNKNOWN = HR(0x8007202A);
// A simple bind found no protected channel; the password was not sent.
inline constexpr HRESULT HRESULT_DS_CONFIDENTIALITY_REQUIRED = HR(0x8007202D);
inline constexpr HRESULT HRESULT_DS_NO_SUCH_OBJECT = HR(0x80072030);
inline constexpr HRESULT HRESULT_DS_UNWILLING_TO_PERFORM = HR(0x80072035);
inline constexpr HRESULT HRESULT_DS_SERVER_DOWN = HR(0x8007203A);  // not reachable
inline constexpr HRESULT HRESULT_DS_LOCAL_ERROR = HR(0x8007203B);
inline constexpr HRESULT HRESULT_DS_FILTER_UNKNOWN = HR(0x8007203E);
inline constexpr HRESULT HRESULT_DS_INSUFF_ACCESS_RIGHTS = HR(0x80072098);

// The status of an libldap result code (LDAP_SUCCESS gives S_OK).
HRESULT FromLdapResult(int ldapResult);

// How this machine binds to the directory.
//  - uri: "ldap://host:port" (or ldaps, ldapi); empty takes libldap's own
//    configuration (URI of ldap.conf or ~/.ldaprc, the LDAPURI variable).
//    A host in the ADs path takes precedence.
//  - Automatic: SASL GSSAPI with the user's Kerberos ticket when the ticket
//    cache holds one, else a simple bind as bindDn with password; neither
//    gives SEC_E_NO_CREDENTIALS. Gssapi and Simple force one of the two.
//  - A simple bind with an empty password is refused (HRESULT_LOGON_FAILURE)
//    before anything is sent: servers take it as an anonymous bind.
//  - A simple bind sends the password only over TLS: ldaps, or StartTLS on
//    ldap (the server's certificate verified against caCertFile, or
//    libldap's own TLS_CACERT when that is empty), or over ldapi (a local
//    socket). Without it the bind fails with
//    HRESULT_DS_CONFIDENTIALITY_REQUIRED.
struct BindSettings {
    enum class Mechanism { Automatic, Gssapi, Simple };
    std::string uri;
    Mechanism mechanism = Mechanism::Automatic;
    std::string bindDn;
    std::string password;
    std::string caCertFile;
    // Bounds connecting and each request, so an unreachable server fails.
    int timeoutSeconds = 15;
};

// True when the default Kerberos credential cache holds a principal.
bool HasKerberosTicket();

// RFC 4515 escaping of an assertion value: "\", "*", "(", ")" and NUL become
// a backslash and two lower-case hexadecimal digits; every other byte stays.
std::string EscapeFilterValue(std::string_view value);

class Session;

// The values of one attribute of a search row; binary values kept as bytes.
struct Column {
    std::string name;
    std::vector<std::string> values;
};

// The rows of one search, read page by page (paged results when a page size
// was set). The search closes when the object goes (CloseSearchHandle).
class SearchResult {
public:
    ~SearchResult();
    SearchResult(const SearchResult&) = delete;
    SearchResult& operator=(const SearchResult&) = delete;

    // Moves to the first row, or the next; S_ADS_NOMORE_ROWS past the last.
    HRESULT GetFirstRow();
    HRESULT GetNextRow();
    // The named column of the current row (attribute names match without
    // regard to case); E_ADS_COLUMN_NOT_SET when the row lacks it.
    HRESULT GetColumn(std::string_view name, Column* column) const;
    const std::string& LastDiagnostic() const { return m_diagnostic; }

private:
    friend class DirectoryObject;
    struct Impl;
    explicit SearchResult(std::unique_ptr<Impl> impl);
    HRESULT FetchPage();
    std::unique_ptr<Impl> m_impl;
    std::string m_diagnostic;
};

// One directory object on a bound connection.
class DirectoryObject {
public:
    enum class Preference { SearchScope, PageSize };
    enum Scope : int32_t { kScopeBase = 0, kScopeOneLevel = 1, kScopeSubtree = 2 };

    // Opens the object the ADs path names: connects, binds with the
    // settings' credentials and reads the entry. The object stays bound
    // while it lives.
    static HRESULT Open(const std::string& adsPath, const BindSettings& settings,
                        std::unique_ptr<DirectoryObject>* result, std::string* diagnostic = nullptr);
    ~DirectoryObject();
    DirectoryObject(const DirectoryObject&) = delete;
    DirectoryObject& operator=(const DirectoryObject&) = delete;

    // The distinguished name of the object ("" for the root entry).
    const std::string& DistinguishedName() const { return m_dn; }

    // The first value of the attribute as text; E_ADS_PROPERTY_NOT_FOUND
    // when the object has none.
    HRESULT Get(std::string_view attribute, std::string* value);

    // Search preferences: the scope (kScope*, subtree unless set) and the
    // page size (0: no paging). Any other value: E_ADS_BAD_PARAMETER.
    HRESULT SetSearchPreference(Preference preference, int32_t value);
    // Searches below this object with a filter (RFC 4515 text) for the
    // named attributes (none: every user attribute).
    HRESULT ExecuteSearch(const std::string& filter, const std::vector<std::string>& attributes,
                          std::unique_ptr<SearchResult>* result);

    const std::string& LastDiagnostic() const { return m_diagnostic; }

private:
    DirectoryObject(std::shared_ptr<Session> session, std::string dn);
    std::shared_ptr<Session> m_session;
    std::string m_dn;
    int32_t m_scope = kScopeSubtree;
    int32_t m_pageSize = 0;
    std::string m_diagnostic;
};

}  // namespace platform::directory
