#include "repository/firebird/sconnect.h"

#include "foundation/lservername.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QVDB {

namespace {

constexpr const char* kPasswordSetting = "QUOVELLA_REPOSITORY_PASSWORD";
// What the repository databases in use were installed with; the setting
// moves an installation off it.
constexpr const char* kInstalledPassword = "tR7#qM2x";

QVFC::LString DatabaseOfType(SConnectBase::EConnectType type)
{
    return type == SConnectBase::eBuiltInAccount ? SConnectBase::BuiltInDatabase() : SConnectBase::DefaultDatabase();
}

}  // namespace

SConnectBase::SConnectBase() : SConnectBase(eRemoteAccess) {}

SConnectBase::SConnectBase(EConnectType type)
    : type(type), instance(DefaultInstance()), port(kDefaultPort), database(DatabaseOfType(type))
{
}

SConnectBase::SConnectBase(const SConnectBase& other) = default;

SConnectBase::~SConnectBase() = default;

SConnectBase& SConnectBase::operator=(const SConnectBase& other)
{
    CopyBase(other);
    return *this;
}

void SConnectBase::CopyBase(const SConnectBase& other)
{
    if (this == &other)
        return;
    type = other.type;
    host = other.host;
    instance = other.instance;
    port = other.port;
    database = other.database;
}

void SConnectBase::Clear()
{
    host.clear();
    instance.clear();
    port = kDefaultPort;
    database = DatabaseOfType(type);
}

QVFC::LString SConnectBase::GetFormattedHost(bool withInstance, bool withPort)
{
    QVFC::LString result = host;
    if (withInstance)
        result = JoinInstance(host, instance);
    if (withPort && port != kDefaultPort) {
        char digits[20];
        const int written = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(port));
        if (written > 0 && static_cast<size_t>(written) < sizeof digits) {
            result += '/';
            result += digits;
        }
    }
    return result;
}

bool SConnectBase::AppearsURL() const
{
    return host.find("://") != QVFC::LString::npos;
}

QVFC::LString SConnectBase::DefaultInstance()
{
    return "DEZIRAZADOVEVU";
}

QVFC::LString SConnectBase::DefaultDatabase()
{
    return "VEROZIZIRURIZIZEDEDAD_1";
}

QVFC::LString SConnectBase::BuiltInDatabase()
{
    return "QVRepository";
}

QVFC::LString SConnectBase::NormalizeHost(const QVFC::LString& host, bool* hasInstance, bool* namesDefault)
{
    return QVFC::SplitServerName(host, hasInstance, namesDefault);
}

QVFC::LString SConnectBase::JoinInstance(const QVFC::LString& host, const QVFC::LString& instance)
{
    return QVFC::NormalizeServerName(host, instance);
}

SConnect::SConnect() = default;

SConnect::SConnect(EConnectType type) : SConnectBase(type)
{
    SetAccountOfType();
}

SConnect::SConnect(const SConnect& other) : SConnectBase(other), user(other.user), ras(other.ras)
{
    password.SetText(other.password);
}

SConnect::SConnect(const SConnectBase& base) : SConnectBase(base) {}

SConnect::~SConnect() = default;

SConnect& SConnect::operator=(const SConnect& other)
{
    Copy(other);
    return *this;
}

void SConnect::Copy(const SConnect& other)
{
    if (this == &other)
        return;
    CopyBase(other);
    user = other.user;
    password.SetText(other.password);
    ras = other.ras;
}

void SConnect::Clear()
{
    SConnectBase::Clear();
    SetAccountOfType();
    ras.Clear();
}

QVFC::LString SConnect::BuiltInUser()
{
    return "QUOVELLA";
}

QVFC::LString SConnect::BuiltInPassword()
{
    const char* setting = std::getenv(kPasswordSetting);
    return setting && *setting ? setting : kInstalledPassword;
}

void SConnect::SetAccountOfType()
{
    if (type == eBuiltInAccount) {
        user = BuiltInUser();
        QVFC::LString clear = BuiltInPassword();
        password.SetPlainText(clear);
        if (!clear.empty())
            explicit_bzero(clear.data(), clear.size());
    } else {
        user.clear();
        password.Clear();
    }
}

}  // namespace QVDB
