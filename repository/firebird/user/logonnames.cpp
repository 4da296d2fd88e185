// The process user's logon names from the platform.
#include "repository/firebird/user/logonnames.h"

#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace QVDB {

QVFC::LString ProcessLogonUserName()
{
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
    return QVFC::LString();
}

QVFC::LString LogonDomainOf(const QVFC::LString& qualified)
{
    const auto slash = qualified.rfind('\\');
    return slash == std::string::npos ? qualified : QVFC::LString(qualified.substr(0, slash));
}

}  // namespace QVDB
