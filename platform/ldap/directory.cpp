#include "platform/ldap/directory.h"

#include <krb5.h>
#include <ldap.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/time.h>

namespace platform::directory {

HRESULT FromLdapResult(int ldapResult) {
    struct Row {
        int ldap;
        HRESULT hr;
    };
    static constexpr Row kRows[] = {
        {LDAP_SUCCESS, S_OK},
        {LDAP_SERVER_DOWN, HRESULT_DS_SERVER_DOWN},
        {LDAP_CONNECT_ERROR, HRESULT_DS_SERVER_DOWN},
        {LDAP_UNAVAILABLE, HRESULT_DS_SERVER_DOWN},
        {LDAP_TIMEOUT, HRESULT_TIMEOUT},
        {LDAP_TIMELIMIT_EXCEEDED, HRESULT_TIMEOUT},
        {LDAP_INVALID_CREDENTIALS, HRESULT_LOGON_FAILURE},
        {LDAP_STRONG_AUTH_REQUIRED, HRESULT_DS_STRONG_AUTH_REQUIRED},
        {LDAP_INAPPROPRIATE_AUTH, HRESULT_DS_INAPPROPRIATE_AUTH},
        {LDAP_AUTH_UNKNOWN, HRESULT_DS_AUTH_UNKNOWN},
        {LDAP_AUTH_METHOD_NOT_SUPPORTED, HRESULT_DS_AUTH_UNKNOWN},
        {LDAP_NO_SUCH_OBJECT, HRESULT_DS_NO_SUCH_OBJECT},
        {LDAP_UNWILLING_TO_PERFORM, HRESULT_DS_UNWILLING_TO_PERFORM},
        {LDAP_INSUFFICIENT_ACCESS, HRESULT_DS_INSUFF_ACCESS_RIGHTS},
        {LDAP_LOCAL_ERROR, HRESULT_DS_LOCAL_ERROR},
        {LDAP_FILTER_ERROR, E_ADS_INVALID_FILTER},
        {LDAP_INAPPROPRIATE_MATCHING, HRESULT_DS_FILTER_UNKNOWN},
        {LDAP_INVALID_DN_SYNTAX, E_ADS_BAD_PATHNAME},
        {LDAP_PARAM_ERROR, E_INVALIDARG},
        {LDAP_NO_MEMORY, E_OUTOFMEMORY},
    };
    for (const Row& row : kRows)
        if (row.ldap == ldapResult)
            return row.hr;
    return E_FAIL;
}

bool HasKerberosTicket() {
    krb5_context context = nullptr;
    if (krb5_init_context(&context) != 0)
        return false;
    bool found = false;
    krb5_ccache cache = nullptr;
    if (krb5_cc_default(context, &cache) == 0) {
        krb5_principal principal = nullptr;
        if (krb5_cc_get_principal(context, cache, &principal) == 0) {
            found = true;
            krb5_free_principal(context, principal);
        }
        krb5_cc_close(context, cache);
    }
    krb5_free_context(context);
    return found;
}

std::string EscapeFilterValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\' || c == '*' || c == '(' || c == ')' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            out += '\\';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// One bound connection, shared by the object and the searches made on it.
class Session {
public:
    explicit Session(LDAP* ld) : m_ld(ld) {}
    ~Session() { ldap_unbind_ext_s(m_ld, nullptr, nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    LDAP* Get() const { return m_ld; }

    // The library's text for the code, with the server's message after it.
    std::string Diagnostic(int rc) const {
        std::string text = ldap_err2string(rc);
        char* message = nullptr;
        if (ldap_get_option(m_ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &message) == LDAP_OPT_SUCCESS && message) {
            if (*message)
                text += std::string(": ") + message;
            ldap_memfree(message);
        }
        return text;
    }

private:
    LDAP* m_ld;
};

namespace {

constexpr std::string_view kScheme = "LDAP://";

struct ParsedPath {
    std::string host;  // empty: the settings' server
    std::string dn;
};

// "LDAP://[host[:port]/]dn"; a first piece holding "=" belongs to the dn.
bool ParsePath(const std::string& path, ParsedPath* parsed) {
    if (path.compare(0, kScheme.size(), kScheme) != 0)
        return false;
    std::string rest = path.substr(kScheme.size());
    const size_t slash = rest.find('/');
    if (slash != std::string::npos && rest.substr(0, slash).find('=') == std::string::npos) {
        parsed->host = rest.substr(0, slash);
        rest.erase(0, slash + 1);
        if (parsed->host.empty())
            return false;
    }
    // A "/" inside a dn travels escaped in a path.
    std::string dn;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == '/')
            continue;
        dn += rest[i];
    }
    if (strcasecmp(dn.c_str(), "rootDSE") == 0)
        dn.clear();
    parsed->dn = dn;
    return true;
}

// The first scheme of the connection's URI list, lower-cased.
std::string Scheme(LDAP* ld) {
    char* uri = nullptr;
    std::string scheme;
    if (ldap_get_option(ld, LDAP_OPT_URI, &uri) == LDAP_OPT_SUCCESS && uri) {
        std::string text(uri);
        ldap_memfree(uri);
        const size_t colon = text.find("://");
        if (colon != std::string::npos)
            scheme = text.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

// A protected channel for a simple bind's password: ldaps and ldapi have
// one already, ldap gets StartTLS with the server's certificate verified.
HRESULT ProtectChannel(Session& session, const BindSettings& settings, std::string* diagnostic) {
    LDAP* ld = session.Get();
    const std::string scheme = Scheme(ld);
    if (scheme == "ldaps" || scheme == "ldapi")
        return S_OK;
    // The connection's own TLS context, so that the certificate is always
    // demanded. A new handle does not inherit the configured authorities:
    // without a CA file of the settings, the configuration's are copied.
    bool ok = true;
    if (settings.caCertFile.empty()) {
        for (int option : {LDAP_OPT_X_TLS_CACERTFILE, LDAP_OPT_X_TLS_CACERTDIR}) {
            char* configured = nullptr;
            if (ldap_get_option(nullptr, option, &configured) == LDAP_OPT_SUCCESS && configured) {
                ok = ok && ldap_set_option(ld, option, configured) == LDAP_OPT_SUCCESS;
                ldap_memfree(configured);
            }
        }
    } else {
        ok = ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, settings.caCertFile.c_str()) == LDAP_OPT_SUCCESS;
    }
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int newContext = 0;
    if (!ok || ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) != LDAP_OPT_SUCCESS ||
        ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &newContext) != LDAP_OPT_SUCCESS) {
        *diagnostic = "TLS could not be set up";
        return HRESULT_DS_CONFIDENTIALITY_REQUIRED;
    }
    const int rc = ldap_start_tls_s(ld, nullptr, nullptr);
    if (rc == LDAP_SUCCESS)
        return S_OK;
    *diagnostic = "StartTLS failed, password not sent: " + session.Diagnostic(rc);
    // An unreachable server stays that; any other failure (no TLS offered,
    // a certificate not trusted) means no protected channel.
    if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT)
        return FromLdapResult(rc);
    return HRESULT_DS_CONFIDENTIALITY_REQUIRED;
}

// GSSAPI takes its identity from the ticket and asks nothing.
int QuietInteraction(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

HRESULT Bind(Session& session, const BindSettings& settings, std::string* diagnostic) {
    BindSettings::Mechanism mechanism = settings.mechanism;
    if (mechanism == BindSettings::Mechanism::Automatic) {
        if (HasKerberosTicket())
            mechanism = BindSettings::Mechanism::Gssapi;
        else if (!settings.bindDn.empty())
            mechanism = BindSettings::Mechanism::Simple;
        else {
            *diagnostic = "no Kerberos ticket and no bind DN";
            return SEC_E_NO_CREDENTIALS;
        }
    }
    int rc = LDAP_SUCCESS;
    if (mechanism == BindSettings::Mechanism::Gssapi) {
        rc = ldap_sasl_interactive_bind_s(session.Get(), nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                          QuietInteraction, nullptr);
    } else {
        if (settings.bindDn.empty() || settings.password.empty()) {
            // Servers take a DN without a password as an anonymous bind
            // that "succeeds": never send one.
            *diagnostic = "a simple bind needs a DN and a password";
            return HRESULT_LOGON_FAILURE;
        }
        HRESULT hr = ProtectChannel(session, settings, diagnostic);
        if (Failed(hr))
            return hr;
        berval credentials;
        credentials.bv_val = const_cast<char*>(settings.password.data());
        credentials.bv_len = settings.password.size();
        rc = ldap_sasl_bind_s(session.Get(), settings.bindDn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr,
                              nullptr, nullptr);
    }
    if (rc != LDAP_SUCCESS) {
        *diagnostic = session.Diagnostic(rc);
        return FromLdapResult(rc);
    }
    return S_OK;
}

HRESULT Connect(const std::string& uri, const BindSettings& settings, std::shared_ptr<Session>* result,
                std::string* diagnostic) {
    LDAP* ld = nullptr;
    int rc = ldap_initialize(&ld, uri.empty() ? nullptr : uri.c_str());
    if (rc != LDAP_SUCCESS || !ld) {
        *diagnostic = std::string("bad server address: ") + ldap_err2string(rc);
        return E_ADS_BAD_PATHNAME;
    }
    auto session = std::make_shared<Session>(ld);
    const int version = LDAP_VERSION3;
    timeval timeout{};
    timeout.tv_sec = std::max(1, settings.timeoutSeconds);
    // Referrals are not chased: that would bind to servers no one chose.
    if (ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS ||
        ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != LDAP_OPT_SUCCESS ||
        ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout) != LDAP_OPT_SUCCESS ||
        ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout) != LDAP_OPT_SUCCESS) {
        *diagnostic = "connection options refused";
        return E_FAIL;
    }
    HRESULT hr = Bind(*session, settings, diagnostic);
    if (Failed(hr))
        return hr;
    *result = std::move(session);
    return S_OK;
}

// Attribute name lists in the form libldap takes; "1.1" asks for none.
class AttributeList {
public:
    explicit AttributeList(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            m_pointers.push_back(const_cast<char*>(name.c_str()));
        m_pointers.push_back(nullptr);
    }
    char** Get() { return m_pointers.size() > 1 ? m_pointers.data() : nullptr; }

private:
    std::vector<char*> m_pointers;
};

timeval RequestTimeout(LDAP* ld) {
    timeval* configured = nullptr;
    timeval timeout{};
    timeout.tv_sec = 15;
    if (ldap_get_option(ld, LDAP_OPT_TIMEOUT, &configured) == LDAP_OPT_SUCCESS && configured) {
        timeout = *configured;
        ldap_memfree(configured);
    }
    return timeout;
}

}  // namespace

// ---- searches ------------------------------------------------------------

struct SearchResult::Impl {
    std::shared_ptr<Session> session;
    std::string base;
    int scope = LDAP_SCOPE_SUBTREE;
    std::string filter;
    std::vector<std::string> attributes;
    int32_t pageSize = 0;
    std::string cookie;      // the server's cookie for the next page
    bool morePages = false;  // the server has another page
    int pagesRead = 0;
    std::vector<std::vector<Column>> rows;  // the current page
    size_t current = 0;
    bool positioned = false;
};

SearchResult::SearchResult(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SearchResult::~SearchResult() = default;

HRESULT SearchResult::FetchPage() {
    Impl& s = *m_impl;
    LDAP* ld = s.session->Get();
    s.rows.clear();
    s.current = 0;
    s.morePages = false;

    LDAPControl* pageControl = nullptr;
    if (s.pageSize > 0) {
        berval cookie;
        cookie.bv_val = s.cookie.empty() ? nullptr : s.cookie.data();
        cookie.bv_len = s.cookie.size();
        int rc = ldap_create_page_control(ld, s.pageSize, s.cookie.empty() ? nullptr : &cookie, 0, &pageControl);
        if (rc != LDAP_SUCCESS) {
            m_diagnostic = s.session->Diagnostic(rc);
            return FromLdapResult(rc);
        }
    }
    LDAPControl* serverControls[] = {pageControl, nullptr};
    AttributeList attributes(s.attributes);
    timeval timeout = RequestTimeout(ld);
    LDAPMessage* result = nullptr;
    int rc = ldap_search_ext_s(ld, s.base.c_str(), s.scope, s.filter.c_str(), attributes.Get(), 0,
                               pageControl ? serverControls : nullptr, nullptr, &timeout, LDAP_NO_LIMIT, &result);
    if (pageControl)
        ldap_control_free(pageControl);
    // A size limit still hands over the rows that came.
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) {
        m_diagnostic = s.session->Diagnostic(rc);
        ldap_msgfree(result);
        return FromLdapResult(rc);
    }
    for (LDAPMessage* entry = ldap_first_entry(ld, result); entry; entry = ldap_next_entry(ld, entry)) {
        std::vector<Column> row;
        BerElement* ber = nullptr;
        for (char* name = ldap_first_attribute(ld, entry, &ber); name; name = ldap_next_attribute(ld, entry, ber)) {
            Column column;
            column.name = name;
            berval** values = ldap_get_values_len(ld, entry, name);
            for (berval** v = values; v && *v; ++v)
                column.values.emplace_back((*v)->bv_val, (*v)->bv_len);
            ldap_value_free_len(values);
            ldap_memfree(name);
            row.push_back(std::move(column));
        }
        if (ber)
            ber_free(ber, 0);
        s.rows.push_back(std::move(row));
    }
    if (s.pageSize > 0) {
        LDAPControl** controls = nullptr;
        int err = LDAP_SUCCESS;
        if (ldap_parse_result(ld, result, &err, nullptr, nullptr, nullptr, &controls, 0) == LDAP_SUCCESS && controls) {
            LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr);
            berval next{};
            ber_int_t estimate = 0;
            if (response && ldap_parse_pageresponse_control(ld, response, &estimate, &next) == LDAP_SUCCESS) {
                s.cookie.assign(next.bv_val ? next.bv_val : "", next.bv_len);
                s.morePages = !s.cookie.empty();
                ber_memfree(next.bv_val);
            }
            ldap_controls_free(controls);
        }
    }
    ldap_msgfree(result);
    ++s.pagesRead;
    return S_OK;
}

HRESULT SearchResult::GetFirstRow() {
    Impl& s = *m_impl;
    if (s.pagesRead != 1) {
        // Past the first page: the search starts again.
        s.cookie.clear();
        s.pagesRead = 0;
        HRESULT hr = FetchPage();
        if (Failed(hr))
            return hr;
    }
    s.current = 0;
    s.positioned = true;
    while (s.rows.empty() && s.morePages) {
        HRESULT hr = FetchPage();
        if (Failed(hr))
            return hr;
    }
    if (s.rows.empty()) {
        s.positioned = false;
        return S_ADS_NOMORE_ROWS;
    }
    return S_OK;
}

HRESULT SearchResult::GetNextRow() {
    Impl& s = *m_impl;
    if (!s.positioned)
        return GetFirstRow();
    if (s.current + 1 < s.rows.size()) {
        ++s.current;
        return S_OK;
    }
    while (s.morePages) {
        HRESULT hr = FetchPage();
        if (Failed(hr))
            return hr;
        if (!s.rows.empty())
            return S_OK;
    }
    s.current = s.rows.size();
    return S_ADS_NOMORE_ROWS;
}

HRESULT SearchResult::GetColumn(std::string_view name, Column* column) const {
    const Impl& s = *m_impl;
    if (!s.positioned || s.current >= s.rows.size())
        return E_ADS_BAD_PARAMETER;
    for (const Column& c : s.rows[s.current]) {
        if (c.name.size() == name.size() && strncasecmp(c.name.data(), name.data(), name.size()) == 0) {
            *column = c;
            return S_OK;
        }
    }
    return E_ADS_COLUMN_NOT_SET;
}

// ---- objects -------------------------------------------------------------

DirectoryObject::DirectoryObject(std::shared_ptr<Session> session, std::string dn)
    : m_session(std::move(session)), m_dn(std::move(dn)) {}
DirectoryObject::~DirectoryObject() = default;

HRESULT DirectoryObject::Open(const std::string& adsPath, const BindSettings& settings,
                              std::unique_ptr<DirectoryObject>* result, std::string* diagnostic) {
    std::string scratch;
    std::string& why = diagnostic ? *diagnostic : scratch;
    why.clear();
    ParsedPath parsed;
    if (!ParsePath(adsPath, &parsed)) {
        why = "not an LDAP path";
        return E_ADS_BAD_PATHNAME;
    }
    const std::string uri = parsed.host.empty() ? settings.uri : "ldap://" + parsed.host;
    std::shared_ptr<Session> session;
    HRESULT hr = Connect(uri, settings, &session, &why);
    if (Failed(hr))
        return hr;
    // The object must exist: read its entry, asking for no attribute.
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attributes[] = {noAttributes, nullptr};
    timeval timeout = RequestTimeout(session->Get());
    LDAPMessage* found = nullptr;
    int rc = ldap_search_ext_s(session->Get(), parsed.dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attributes,
                               0, nullptr, nullptr, &timeout, 1, &found);
    ldap_msgfree(found);
    if (rc != LDAP_SUCCESS) {
        why = session->Diagnostic(rc);
        return FromLdapResult(rc);
    }
    result->reset(new DirectoryObject(std::move(session), parsed.dn));
    return S_OK;
}

HRESULT DirectoryObject::Get(std::string_view attribute, std::string* value) {
    m_diagnostic.clear();
    LDAP* ld = m_session->Get();
    std::string name(attribute);
    char* attributes[] = {name.data(), nullptr};
    timeval timeout = RequestTimeout(ld);
    LDAPMessage* result = nullptr;
    int rc = ldap_search_ext_s(ld, m_dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0, nullptr,
                               nullptr, &timeout, 1, &result);
    if (rc != LDAP_SUCCESS) {
        m_diagnostic = m_session->Diagnostic(rc);
        ldap_msgfree(result);
        return FromLdapResult(rc);
    }
    HRESULT hr = E_ADS_PROPERTY_NOT_FOUND;
    if (LDAPMessage* entry = ldap_first_entry(ld, result)) {
        berval** values = ldap_get_values_len(ld, entry, name.c_str());
        if (values && values[0]) {
            value->assign(values[0]->bv_val, values[0]->bv_len);
            hr = S_OK;
        }
        ldap_value_free_len(values);
    }
    ldap_msgfree(result);
    if (hr == E_ADS_PROPERTY_NOT_FOUND)
        m_diagnostic = "no attribute " + name;
    return hr;
}

HRESULT DirectoryObject::SetSearchPreference(Preference preference, int32_t value) {
    switch (preference) {
    case Preference::SearchScope:
        if (value < kScopeBase || value > kScopeSubtree)
            return E_ADS_BAD_PARAMETER;
        m_scope = value;
        return S_OK;
    case Preference::PageSize:
        if (value < 0)
            return E_ADS_BAD_PARAMETER;
        m_pageSize = value;
        return S_OK;
    }
    return E_ADS_BAD_PARAMETER;
}

HRESULT DirectoryObject::ExecuteSearch(const std::string& filter, const std::vector<std::string>& attributes,
                                       std::unique_ptr<SearchResult>* result) {
    m_diagnostic.clear();
    auto impl = std::make_unique<SearchResult::Impl>();
    impl->session = m_session;
    impl->base = m_dn;
    impl->scope = m_scope == kScopeBase ? LDAP_SCOPE_BASE
                  : m_scope == kScopeOneLevel ? LDAP_SCOPE_ONELEVEL
                                              : LDAP_SCOPE_SUBTREE;
    impl->filter = filter;
    impl->attributes = attributes;
    impl->pageSize = m_pageSize;
    std::unique_ptr<SearchResult> search(new SearchResult(std::move(impl)));
    HRESULT hr = search->FetchPage();
    if (Failed(hr)) {
        m_diagnostic = search->LastDiagnostic();
        return hr;
    }
    *result = std::move(search);
    return S_OK;
}

}  // namespace platform::directory
