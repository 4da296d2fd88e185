// The process user's logon names from the platform.
#include "repository/firebird/user/logonnames.h"

#include "foundation/lpassword.h"
#include "platform/codepage/codepage.h"
#include "platform/ldap/directory.h"
#include "platform/registry/registry.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QVDB {

namespace {

namespace dir = platform::directory;
namespace reg = platform::registry;

std::mutex g_accountLock;
std::string g_account;

// The directory settings of the logon's directory check (its key and
// value names), read here as well so that both look in one directory.
constexpr const char* kDirectorySettingsKey = "SOFTWARE\\Quovella\\Harl Quovella\\ActiveDirectory";

std::string DirectorySetting(const char* name) { return reg::QueryUserOrMachineText(kDirectorySettingsKey, name); }

dir::BindSettings DirectoryBinding()
{
    dir::BindSettings settings;
    settings.uri = DirectorySetting("Uri");
    settings.bindDn = codepage::TextToUtf8(DirectorySetting("BindDN"));
    settings.caCertFile = DirectorySetting("CACertFile");
    const std::string stored = DirectorySetting("BindPassword");
    if (!stored.empty())
        settings.password = QVFC::LPassword(stored, true).GetPlainText();
    return settings;
}

}  // namespace

void SetProcessAccountName(const QVFC::LString& account)
{
    std::lock_guard<std::mutex> hold(g_accountLock);
    g_account = account;
}

QVFC::LString ProcessLogonUserName()
{
    {
        std::lock_guard<std::mutex> hold(g_accountLock);
        if (!g_account.empty())
            return QVFC::LString(g_account);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return QVFC::LString();
    return QVFC::LString(found->pw_name);
}

QVFC::LString ProcessLogonDnsName()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host)
        return QVFC::LString();
    std::string canonical = host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &info) == 0 && info) {
        if (info->ai_canonname)
            canonical = info->ai_canonname;
        freeaddrinfo(info);
    }
    const auto dot = canonical.find('.');
    const QVFC::LString user = ProcessLogonUserName();
    if (dot == std::string::npos || dot + 1 >= canonical.size() || user.empty())
        return QVFC::LString();
    return canonical.substr(dot + 1) + "\\" + user;
}

QVFC::LString ProcessLogonUserDN()
{
    return LogonUserDNOf(ProcessLogonUserName());
}

QVFC::LString LogonUserDNOf(const QVFC::LString& account)
{
    if (account.empty())
        return QVFC::LString();
    const dir::BindSettings settings = DirectoryBinding();
    std::unique_ptr<dir::DirectoryObject> root;
    if (dir::Failed(dir::DirectoryObject::Open("LDAP://rootDSE", settings, &root)))
        return QVFC::LString();
    std::string context;
    if (dir::Failed(root->Get("defaultNamingContext", &context)) || context.empty())
        return QVFC::LString();
    std::unique_ptr<dir::DirectoryObject> domain;
    if (dir::Failed(dir::DirectoryObject::Open("LDAP://" + context, settings, &domain)) ||
        dir::Failed(domain->SetSearchPreference(dir::DirectoryObject::Preference::SearchScope,
                                                dir::DirectoryObject::kScopeSubtree)))
        return QVFC::LString();
    // The name is a value inside the filter, never a piece of it.
    const std::string filter = "(&(objectClass=user)(objectCategory=person)(sAMAccountName=" +
                               dir::EscapeFilterValue(codepage::TextToUtf8(account)) + "))";
    // A directory of the other kind keeps the name as "distinguishedName";
    // an LDAP server gives it as the operational "entryDN" when asked.
    const char* const columns[] = {"distinguishedName", "entryDN"};
    std::unique_ptr<dir::SearchResult> rows;
    if (dir::Failed(domain->ExecuteSearch(filter, {columns[0], columns[1]}, &rows)) || rows->GetFirstRow() != dir::S_OK)
        return QVFC::LString();
    for (const char* name : columns) {
        dir::Column column;
        if (!dir::Failed(rows->GetColumn(name, &column)) && !column.values.empty() && !column.values.front().empty())
            return QVFC::LString(codepage::TextFromUtf8(column.values.front()));
    }
    return QVFC::LString();
}

QVFC::LString LogonDomainOf(const QVFC::LString& qualified)
{
    const auto slash = qualified.rfind('\\');
    return slash == std::string::npos ? qualified : QVFC::LString(qualified.substr(0, slash));
}

}  // namespace QVDB
