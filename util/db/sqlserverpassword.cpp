// Stored server logins.
#include "util/db/sqlserverpassword.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "platform/registry/registry.h"
#include "util/settings.h"

#include <unistd.h>

#include <cstring>

namespace {

const char* const kDefaultKey1 =
    "5e0d7a93c1b84f26e93a0c7d15b2f84ae6091d3c7fb25a48c0e39d16b7f42a85d1c06e93b7a24f58e0c19d3a6d79f4e85a0d3c91b6e27f48";
const char* const kDefaultKey2 =
    "a47c20e9d3b15f86c2e07a94b1d36f580e9c2a7d4b61f03e85c7a2d9b40e6f13c8a57d02e9b4f61a3c0d8e75b29f41a6e3c07d58b1a92f4e";

class CStoredLoginSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return stored_login_settings::kKeyName; }
};

std::string HexKey(const char* settingName, const char* defaultHex) {
    std::string hex = stored_login_settings::Read(settingName);
    if (!hex.empty() && (hex.size() != 112 || !QVFC::IsHexText(hex.c_str(), hex.size()))) {
        SDLogPPErrorF("The setting %s is not 112 hexadecimal digits; the built-in key is used", settingName);
        hex.clear();
    }
    if (hex.empty())
        hex = defaultHex;
    const std::vector<uint8_t> bytes = QVFC::HexToBytes(hex.c_str(), hex.size());
    return std::string(bytes.begin(), bytes.end());
}

std::string ComputerName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    std::string text = name;
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text.resize(dot);
    if (text.size() > 15)
        text.resize(15);
    return QVFC::ToAsciiUpper(std::move(text));
}

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The platform's URL parser and builder: scheme://[user@]host[:port][/path...].
bool ParseAndRebuildUrl(const std::string& url, std::string* rebuilt) {
    const auto sep = url.find("://");
    if (sep == 0 || sep == std::string::npos)
        return false;
    const std::string scheme = url.substr(0, sep);
    for (char c : scheme)
        if (!IsSchemeChar(c))
            return false;
    std::string rest = url.substr(sep + 3);
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    if (authority.empty())
        return false;
    std::string userInfo;
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        userInfo = authority.substr(0, at + 1);
        authority = authority.substr(at + 1);
    }
    std::string host = authority, port;
    if (const auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']') == std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        for (char c : port)
            if (c < '0' || c > '9')
                return false;
    }
    if (host.empty())
        return false;
    *rebuilt = scheme + "://" + userInfo + host + (port.empty() ? std::string() : ":" + port) + path;
    return true;
}

}  // namespace

std::string stored_login_settings::Read(const char* name, const char* defaultValue) {
    CStoredLoginSettings settings;
    std::string text;
    settings.GetString(name, text, defaultValue, 1025);
    return text;
}

const char* const CSqlServerPasswordReader::kKeyFormat = "%s\\SSLoginInfo";
const char* const CSqlServerPasswordReader::kRootPath = "SOFTWARE\\Quovella\\Harl Quovella";

CPasswordManagementBlowfishUser::CPasswordManagementBlowfishUser(uint32_t mode)
    : m_mode(mode), m_blowfish(std::make_unique<QVFC::LBlowfish>()) {
    const std::string key = KeyForMode(mode);
    m_blowfish->SetKey(key.data(), static_cast<int32_t>(key.size()));
}

CPasswordManagementBlowfishUser::~CPasswordManagementBlowfishUser() = default;

std::string CPasswordManagementBlowfishUser::KeyForMode(uint32_t mode) {
    return mode == 1 ? HexKey(stored_login_settings::kModeOneKey, kDefaultKey1)
                     : HexKey(stored_login_settings::kOtherModesKey, kDefaultKey2);
}

bool CPasswordManagementBlowfishUser::DecryptText(const std::string& base64Text, std::string& out) const {
    std::string alphabet;
    for (char c : base64Text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            alphabet += c;
    std::vector<uint8_t> bytes = QVFC::Base64ToBytes(alphabet.c_str(), alphabet.size());
    m_blowfish->Decrypt(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.push_back(0);
    out.assign(reinterpret_cast<const char*>(bytes.data()));
    return true;
}

std::string CPasswordManagementBlowfishUser::NormalizeServer(const std::string& server) {
    std::string result = server;
    if (const auto backslash = server.find('\\'); backslash != std::string::npos) {
        const std::string host = server.substr(0, backslash);
        const std::string instance = server.substr(backslash + 1);
        if (QVFC::ToAsciiLower(host) == "localhost" || host == "127.0.0.1" || host == ".")
            result = ComputerName() + "\\" + instance;
    }
    if (result.find("://") != std::string::npos) {
        std::string lower = QVFC::ToAsciiLower(result);
        if (!lower.empty() && lower.back() == '/')
            lower.pop_back();
        std::string rebuilt;
        if (ParseAndRebuildUrl(lower, &rebuilt)) {
            result = rebuilt;
        } else {
            if (SDLoggingAtLevel(3))
                SDLogPP(3, SDLocatedText("NormalizeServer failed: the address is not a URL", ".\\SqlSvrPasswordMgmt",
                                         __LINE__, __PRETTY_FUNCTION__));
            result = lower;
        }
    }
    return result;
}

std::string CPasswordManagementBlowfishUser::MakeKeyNameFromServer(const std::string& format,
                                                                   const std::string& server) {
    std::string name;
    const std::string normalized = NormalizeServer(server);
    const auto at = format.find("%s");
    name = at == std::string::npos ? format : format.substr(0, at) + normalized + format.substr(at + 2);
    for (char& c : name)
        if (c == '\\' || c == '/')
            c = '_';
    return name;
}

std::string CPasswordManagementReader::ReadValue(const std::string& valueFormat, const std::string& server,
                                                 const std::string& defaultText, const char* keyFormat,
                                                 bool* usedDefault) const {
    namespace reg = platform::registry;
    const std::string valueName = MakeKeyNameFromServer(valueFormat, server);
    if (keyFormat) {
        std::string keyPath = keyFormat;
        if (const auto at = keyPath.find("%s"); at != std::string::npos)
            keyPath.replace(at, 2, CSqlServerPasswordReader::kRootPath);
        for (reg::HKEY root : {reg::HKEY_CURRENT_USER, reg::HKEY_LOCAL_MACHINE}) {
            reg::HKEY key = nullptr;
            if (reg::OpenKey(root, keyPath, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
                continue;
            reg::UniqueKey closer(key);
            uint32_t type = 0;
            std::vector<uint8_t> data;
            if (reg::QueryValue(key, valueName, &type, &data) != reg::ERROR_SUCCESS)
                continue;
            std::string text(data.begin(), data.end());
            text = text.c_str();  // up to the first zero
            if (text.size() > 1024)
                text.resize(1024);
            if (text.empty())
                continue;
            std::string out;
            DecryptText(text, out);
            if (usedDefault)
                *usedDefault = false;
            return out;
        }
    }
    std::string out;
    if (!defaultText.empty())
        DecryptText(defaultText, out);
    if (usedDefault)
        *usedDefault = true;
    return out;
}

std::string CPasswordManagementReader::ReadUser(const std::string& server, const std::string& defaultText,
                                                const char* keyFormat, bool* usedDefault) const {
    return ReadValue("%s_User", server, defaultText, keyFormat, usedDefault);
}

std::string CPasswordManagementReader::ReadPassword(const std::string& server, const std::string& defaultText,
                                                    const char* keyFormat, bool* usedDefault) const {
    return ReadValue("%s_Password", server, defaultText, keyFormat, usedDefault);
}

std::string CSqlServerPasswordReader::GetUserName(const std::string& server) const {
    const std::string fallback = stored_login_settings::Read(stored_login_settings::kSqlServerUser);
    if (server.find('\\') == std::string::npos) {
        bool usedDefault = true;
        std::string user = ReadUser(server + "\\MSSQLSERVER", fallback, kKeyFormat, &usedDefault);
        if (!usedDefault)
            return user;
    }
    return ReadUser(server, fallback, kKeyFormat, nullptr);
}

std::string CSqlServerPasswordReader::GetPassword(const std::string& server) const {
    const std::string fallback = stored_login_settings::Read(stored_login_settings::kSqlServerPassword);
    if (server.find('\\') == std::string::npos) {
        bool usedDefault = true;
        std::string password = ReadPassword(server + "\\MSSQLSERVER", fallback, kKeyFormat, &usedDefault);
        if (!usedDefault)
            return password;
    }
    return ReadPassword(server, fallback, kKeyFormat, nullptr);
}
