// The application's profile: the framework's per-user values of the
// program, HKEY_CURRENT_USER\Software\<registry key>\<application
// name>\<section>, with integer (REG_DWORD) and binary (REG_BINARY) entries.
// Start-up sets the key and name once; until then nothing is read or
// written.
//
// Failures: a read of a missing value gives the default; a write that fails
// is logged (level 3) and answers false, and the stored value stays as it
// was. Nothing is shown to the user.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The registry key and application name; an empty key turns the profile off.
void SetApplicationProfile(const std::string& registryKey, const std::string& applicationName);
// "Software\<key>\<name>", or none while the profile is off.
std::optional<std::string> ApplicationProfileKeyPath();

// An empty section names the application's key itself.
int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue);
[[nodiscard]] bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value);
// None when the value is missing or not binary.
std::optional<std::vector<uint8_t>> GetProfileBinary(const std::string& section, const std::string& entry);
[[nodiscard]] bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::vector<uint8_t>& bytes);

// Runs the writes as one: stored only when every one answered true (a
// failed commit is logged); the answer is whether they were stored.
[[nodiscard]] bool WriteProfileValues(const std::function<bool()>& writes);
