// Who logs on to a repository: the login requirements every logon sends
// (client kind, application, the access token that names this machine and
// Windows session, the host name), the machine GUID the token includes and
// the machine-wide switch that empties it, and IConnectionRules, the policy
// object through which the host decides a few points of the manager's
// behaviour.
//
// Registry: the machine GUID lives below HKEY_CURRENT_USER
// "Software\Quovella\Harl Quovella\ContentLocks"; the switch is a value of
// HKEY_LOCAL_MACHINE "Software\Quovella\Harl Quovella".
//
// Threads: the user-interface thread at logon; the only shared state is the
// registry value, written at most once per user. Nothing here throws except
// std::bad_alloc.
#pragma once

#include "repository/firebird/iuser.h"

#include <cstdint>
#include <string>

namespace NGRepos {

// The program's registry root below both hives.
inline constexpr const char* kProgramRegistryRoot = "Software\\Quovella\\Harl Quovella";
// The value holding the machine GUID, below "<root>\ContentLocks" (HKCU).
inline constexpr const char* kMachineGuidValue = "{D6D44835-35C0-44a8-A595-14FDD932FB79}";
// The 32-bit value of "<root>" (HKLM) whose 1 empties the client identity.
inline constexpr const char* kClientIdentityDisabledValue = "{8F624DEF-4679-4132-BFF4-2F3739FCF647}";
// The client application this library names in its login requirements.
inline constexpr const char* kClientApplicationName = "Harl Quovella";
// The access token is cut to its last characters beyond this length.
inline constexpr size_t kMaxClientIdentity = 512;

class IConnectionRules {
public:
    virtual ~IConnectionRules() = default;
    // True: the directory check and the logon do not first look for a user
    // already logged on.
    virtual bool SkipExistingLogonCheck() = 0;
    // False: a repository's settings entry is not written.
    virtual bool CanSaveRepositorySettings() = 0;
    // False: a required password change is not prompted.
    virtual bool CanPromptPasswordChange() = 0;
    // Fills and returns the record.
    virtual QVDB::SLoginRequirements& GetLoginRequirements(QVDB::SLoginRequirements& requirements) = 0;
};

// The rules the case-open wizard hands to the manager: no skip, saving and
// the password prompt allowed; the requirements of this library.
class CPublisherConnectionRules : public IConnectionRules {
public:
    bool SkipExistingLogonCheck() override { return false; }
    bool CanSaveRepositorySettings() override { return true; }
    bool CanPromptPasswordChange() override { return true; }
    // Client kind 1, kClientApplicationName, GetClientMachineIdentity and the
    // host name (empty, with an info line, when it cannot be had).
    QVDB::SLoginRequirements& GetLoginRequirements(QVDB::SLoginRequirements& requirements) override;
};

// The record without rules: client kind 1, "Unknown" application, the
// client identity as token, the host name.
QVDB::SLoginRequirements& GetDefaultLoginRequirements(QVDB::SLoginRequirements& requirements);

// What the identity is made of, gathered from the machine.
struct SClientIdentityParts {
    // The first Ethernet adapter's address ("0A:1B:..."), empty without one.
    std::string adapterAddress;
    // The process user's security identifier as text ("S-1-5-...").
    std::string userSid;
    // The login session of the process.
    int32_t session = 0;
    // GetMachineGuid.
    std::string machineGuid;
};

// "%s::%s::%d::%s" of the parts, every byte as two lower-case hexadecimal
// digits, cut to its last kMaxClientIdentity characters.
std::string FormatClientMachineIdentity(const SClientIdentityParts& parts);
// The parts of this machine and process.
SClientIdentityParts GatherClientIdentityParts();
// The identity of this client: empty when IsClientIdentityDisabled, else
// FormatClientMachineIdentity of GatherClientIdentityParts.
std::string GetClientMachineIdentity();
// The machine GUID of this user's client (lower-case groups, no braces),
// made and stored on first use; empty when the key cannot be opened.
std::string GetMachineGuid();
// Whether the machine-wide switch holds 1.
bool IsClientIdentityDisabled();
// The host name; false (and empty) when it cannot be had.
bool GetClientHostName(std::string& name);

}  // namespace NGRepos
