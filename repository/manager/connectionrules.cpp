/*
 * Gathers what a client tells a repository at logon: host name, application name and a token that
 * identifies the machine, user and login session. The token is the hexadecimal text of four parts
 * read from the network adapters, the process, and a GUID that is created in the user's registry
 * when none is stored. A part that cannot be had is left empty or zero, so the logon record is
 * filled in any case. A machine-wide registry switch replaces the token with an empty one.
 */
#include "repository/manager/connectionrules.h"

#include "base/sdlogger.h"
#include "foundation/lencode.h"
#include "foundation/wsspi/lsid.h"
#include "platform/registry/registry.h"
#include "util/guid.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace reg = platform::registry;

namespace NGRepos {
namespace {

std::string ReadFirstLine(const std::string& path)
{
    // A file that cannot be opened gives an empty line, which the callers treat like a missing
    // value: the adapter is passed over, or the session becomes 0.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The first Ethernet adapter (link type 1, in name order), as two-digit
// upper-case bytes joined by ":"; empty when there is none.
std::string FirstEthernetAddress()
{
    const std::string root = "/sys/class/net";
    std::vector<std::string> names;
    if (DIR* dir = opendir(root.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "lo")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order. Without the sort, a machine with several adapters could give a
    // different address, and so a different token, from one run to the next.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (ReadFirstLine(root + "/" + name + "/type") != "1")
            continue;
        std::string address = ReadFirstLine(root + "/" + name + "/address");
        // An adapter without a usable address does not end the search; the next name gets its
        // turn.
        if (address.empty() || address == "00:00:00:00:00:00")
            continue;
        for (char& c : address)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return address;
    }
    SDLogPPWarn("Unable to obtain mac address");
    return {};
}

// The login session of the process; 0 when the system keeps none.
int32_t ProcessSession()
{
    const std::string text = ReadFirstLine("/proc/self/sessionid");
    if (text.empty())
        return 0;
    const unsigned long session = std::strtoul(text.c_str(), nullptr, 10);
    // The kernel's "no session" is all bits set.
    return session >= 0xFFFFFFFFul ? 0 : static_cast<int32_t>(session);
}

QVDB::SLoginRequirements& FillRequirements(QVDB::SLoginRequirements& requirements, const char* application)
{
    std::string host;
    GetClientHostName(host);
    const std::string token = GetClientMachineIdentity();
    // A failed host name lookup has cleared host, so the record then carries an empty name and the
    // logon data is still complete.
    requirements = QVDB::SLoginRequirements(1, application, token.c_str(), host.c_str());
    return requirements;
}

}  // namespace

bool GetClientHostName(std::string& name)
{
    char buffer[256] = {};
    // One byte less than the buffer is offered, so the last zero stays in place even if a long
    // name is cut without a terminator.
    const int result = gethostname(buffer, sizeof buffer - 1);
    if (result != 0) {
        SDLogPPInfoF("Failed to acquire hostname - ret: %d  Err: %d", result, errno);
        name.clear();
        return false;
    }
    name = buffer;
    return true;
}

QVDB::SLoginRequirements& CPublisherConnectionRules::GetLoginRequirements(QVDB::SLoginRequirements& requirements)
{
    return FillRequirements(requirements, kClientApplicationName);
}

QVDB::SLoginRequirements& GetDefaultLoginRequirements(QVDB::SLoginRequirements& requirements)
{
    return FillRequirements(requirements, "Unknown");
}

std::string FormatClientMachineIdentity(const SClientIdentityParts& parts)
{
    const QVFC::LString text = QVFC::LString::MakeFormatted("%s::%s::%d::%s", parts.adapterAddress.c_str(),
                                                            parts.userSid.c_str(), parts.session,
                                                            parts.machineGuid.c_str());
    // Parts "0A", "S-1", 2 and "ab" give the 14 characters "0A::S-1::2::ab" and so 28 digits,
    // beginning "30413a3a".
    std::string hex = QVFC::BytesToHex(text.data(), static_cast<int32_t>(text.size()));
    // The cut drops digits from the front: of 600, the first 88 go and 512 remain, which are the
    // last 256 bytes of the text. The machine GUID stands at the end and is therefore kept, while
    // the adapter address is lost first.
    if (hex.size() > kMaxClientIdentity)
        hex.erase(0, hex.size() - kMaxClientIdentity);
    return hex;
}

SClientIdentityParts GatherClientIdentityParts()
{
    SClientIdentityParts parts;
    parts.adapterAddress = FirstEthernetAddress();
    const QVFC::LSid sid = QVFC::GetProcessUserSid();
    // Without an identifier the part stays empty; the separators are still written, so the other
    // parts keep their places.
    if (sid.GetLength() != 0)
        parts.userSid = sid.ToString();
    parts.session = ProcessSession();
    parts.machineGuid = GetMachineGuid();
    return parts;
}

std::string GetClientMachineIdentity()
{
    // The switch is tested before anything is gathered, because GatherClientIdentityParts can
    // create and store a machine GUID as a side effect.
    if (IsClientIdentityDisabled())
        return {};
    return FormatClientMachineIdentity(GatherClientIdentityParts());
}

std::string GetMachineGuid()
{
    const std::string path = std::string(kProgramRegistryRoot) + "\\ContentLocks";
    reg::HKEY opened = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &opened) != reg::ERROR_SUCCESS)
        return {};
    reg::UniqueKey key(opened);
    std::string guid;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    // The stored data may include its terminating zero, so the text is taken up to the first zero,
    // or whole when there is none.
    if (reg::QueryValue(key.get(), kMachineGuidValue, &type, &data) == reg::ERROR_SUCCESS && type == reg::REG_SZ)
        guid.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
    // A value that is missing, empty or not REG_SZ is replaced by a new GUID. The new one is
    // returned even when storing it fails, so the token then differs at the next call.
    if (guid.empty()) {
        guid = FormatGuid(CreateGuid());
        std::transform(guid.begin(), guid.end(), guid.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A write that fails leaves the value missing: a new one next time.
        if (reg::SetString(key.get(), kMachineGuidValue, guid) != reg::ERROR_SUCCESS)
            SDLogPPWarn("Unable to store the machine identifier of this client");
    }
    return guid;
}

bool IsClientIdentityDisabled()
{
    reg::HKEY opened = nullptr;
    // A missing key or value counts as switched off, so the identity is sent unless the machine is
    // set up otherwise.
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kProgramRegistryRoot, reg::KEY_READ, &opened) != reg::ERROR_SUCCESS)
        return false;
    reg::UniqueKey key(opened);
    uint32_t type = 0;
    uint32_t value = 0;
    // size holds the room on entry and the data's length afterwards; data that is not exactly four
    // bytes long is ignored.
    uint32_t size = sizeof value;
    if (reg::QueryValue(key.get(), kClientIdentityDisabledValue, &type, reinterpret_cast<uint8_t*>(&value), &size) !=
            reg::ERROR_SUCCESS ||
        size != sizeof value)
        return false;
    return value == 1;
}

}  // namespace NGRepos
