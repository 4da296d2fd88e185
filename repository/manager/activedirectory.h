// The two directory questions of a network logon: can the domain's
// directory be reached from this machine at all, and which security
// identifier (SID) does it hold for an account name. The caller compares
// the SID with the process user's own (QVFC::GetProcessUserSid).
//
// Where the directory is and how this machine binds to it (see
// LoadBindSettings): the server from the registry value "Uri" or, when that
// is empty, libldap's own configuration (ldap.conf, ~/.ldaprc, LDAPURI);
// the user's Kerberos ticket when there is one (SASL GSSAPI), otherwise a
// simple bind as "BindDN" with "BindPassword", which the registry holds only
// in the enciphered form of QVFC::LPassword. A simple bind goes over TLS
// only (ldaps, or StartTLS with the server's certificate checked against
// "CACertFile", or libldap's own TLS_CACERT when that is empty). The
// password is never logged.
//
// Texts in and out are the system's ANSI texts (Windows-1252; UTF-8 where a
// text does not fit the page), converted at the directory's edge.
//
// Failure: every operation but IsAvailable throws ado::ComError, the
// platform's COM error, with the failing status (platform/ldap's codes);
// IsAvailable answers false instead and logs one error line.
// Threads: the user-interface thread during logon; each call opens its own
// connection. The root path is cached for the object's life; the logon makes
// a new object for each check.
#pragma once

#include "foundation/wsspi/lsid.h"
#include "platform/ldap/directory.h"

#include <memory>
#include <string>

namespace ActiveDirectory {

// The registry key of the directory settings, below HKEY_CURRENT_USER and
// then HKEY_LOCAL_MACHINE (each value read from the first root holding it).
inline constexpr const char* kSettingsKey = "SOFTWARE\\Quovella\\Harl Quovella\\ActiveDirectory";
inline constexpr const char* kUriValue = "Uri";
inline constexpr const char* kBindDnValue = "BindDN";
inline constexpr const char* kBindPasswordValue = "BindPassword";
inline constexpr const char* kCACertFileValue = "CACertFile";

class CActiveDirectory {
public:
    // With the settings of this machine (LoadBindSettings).
    CActiveDirectory();
    explicit CActiveDirectory(platform::directory::BindSettings settings);
    virtual ~CActiveDirectory();
    CActiveDirectory(const CActiveDirectory&) = delete;
    CActiveDirectory& operator=(const CActiveDirectory&) = delete;

    // The domain's default naming context, read from the server's root
    // entry on first use and then kept.
    std::string GetRootADsPath();
    // The domain root, opened for searching.
    std::unique_ptr<platform::directory::DirectoryObject> GetDirectorySearch();
    // Subtree scope, 500 rows a page.
    void SelectSubTreeSearch(platform::directory::DirectoryObject* search);
    // Whether the root path can be read. Never throws.
    bool IsAvailable();
    // The SID of the person account of exactly this name (matched without
    // regard to case, as the directory does); an empty SID when there is
    // none. The name is escaped before it enters the filter, so "ann*" or
    // "x)(|(sAMAccountName=*" finds only an account of that very name.
    QVFC::LSid FindAccountSid(const std::string& accountName);

    // The directory settings of this machine from the registry (above).
    // Automatic binding, libldap's own server when "Uri" is empty.
    static platform::directory::BindSettings LoadBindSettings();

private:
    [[noreturn]] static void Raise(platform::directory::HRESULT hr, const std::string& why);

    std::string m_sRootADsPath;
    platform::directory::BindSettings m_settings;
};

}  // namespace ActiveDirectory
