// The reader of stored server logins. Logins are kept in the
// registry (platform/registry) below HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE, key "SOFTWARE\Quovella\Harl Quovella\SSLoginInfo",
// values "<server>_User" and "<server>_Password" (server normalised,
// backslashes and slashes as "_"), each the Base64 text of the Blowfish
// (ECB) enciphered text.
//
// Settings (util/settings.h: key "StoredLogins" below the settings root;
// defaults in brackets):
//   "LoginKey1"  the mode-1 key, 112 hex digits [the key existing logins use]
//   "LoginKey2"  the key of every other mode [the key existing logins use]
//   "SqlServerUser", "SqlServerPassword"  the fallback server login, and
//   "RemoteAccessUser", "RemoteAccessPassword"  the fallback remote-access
//       login, each in the stored (enciphered Base64) form [empty: none built in]
// A key setting that is not 112 hex digits is logged and the default used.
//
// Nothing throws but std::bad_alloc; one object per thread.
#pragma once

#include "foundation/lblowfish.h"

#include <cstdint>
#include <memory>
#include <string>

// The stored logins' settings named above; defaultValue when not set.
namespace stored_login_settings {
inline constexpr const char* kKeyName = "StoredLogins";
inline constexpr const char* kModeOneKey = "LoginKey1";
inline constexpr const char* kOtherModesKey = "LoginKey2";
inline constexpr const char* kSqlServerUser = "SqlServerUser";
inline constexpr const char* kSqlServerPassword = "SqlServerPassword";
inline constexpr const char* kRemoteAccessUser = "RemoteAccessUser";
inline constexpr const char* kRemoteAccessPassword = "RemoteAccessPassword";
std::string Read(const char* name, const char* defaultValue = "");
}  // namespace stored_login_settings

class CPasswordManagementBlowfishUser {
public:
    explicit CPasswordManagementBlowfishUser(uint32_t mode);
    virtual ~CPasswordManagementBlowfishUser();
    CPasswordManagementBlowfishUser(const CPasswordManagementBlowfishUser&) = delete;
    CPasswordManagementBlowfishUser& operator=(const CPasswordManagementBlowfishUser&) = delete;

    // Base64-decode, decipher (ECB, a tail under 8 bytes kept), text up to
    // the first zero byte. Always true.
    bool DecryptText(const std::string& base64Text, std::string& out) const;
    // The server as the value names carry it (see above).
    static std::string NormalizeServer(const std::string& server);
    // The value name: format with the normalised server, "\" and "/" as "_".
    static std::string MakeKeyNameFromServer(const std::string& format, const std::string& server);
    // The 56-byte key of a mode (from the settings).
    static std::string KeyForMode(uint32_t mode);

protected:
    uint32_t m_mode;
    std::unique_ptr<QVFC::LBlowfish> m_blowfish;
};

class CPasswordManagementReader : public CPasswordManagementBlowfishUser {
public:
    explicit CPasswordManagementReader(uint32_t mode) : CPasswordManagementBlowfishUser(mode) {}
    // keyFormat: "%s\SSLoginInfo" (the root path is put in); null: use the
    // default. defaultText: enciphered Base64 used when nothing is stored.
    virtual std::string ReadUser(const std::string& server, const std::string& defaultText, const char* keyFormat,
                                 bool* usedDefault) const;
    virtual std::string ReadPassword(const std::string& server, const std::string& defaultText,
                                     const char* keyFormat, bool* usedDefault) const;

protected:
    std::string ReadValue(const std::string& valueFormat, const std::string& server, const std::string& defaultText,
                          const char* keyFormat, bool* usedDefault) const;
};

// Mode 0: the second key.
class CSqlServerPasswordReader : public CPasswordManagementReader {
public:
    CSqlServerPasswordReader() : CPasswordManagementReader(0) {}
    // A server without "\" is looked up as "<server>\MSSQLSERVER" first,
    // then as given.
    std::string GetUserName(const std::string& server) const;
    std::string GetPassword(const std::string& server) const;

    static const char* const kKeyFormat;        // "%s\SSLoginInfo"
    static const char* const kRootPath;         // "SOFTWARE\Quovella\Harl Quovella"
};
