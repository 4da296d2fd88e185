#include "adapters/ui/profile.h"

#include "base/sdlogger.h"
#include "platform/registry/registry.h"

namespace reg = platform::registry;

namespace {

std::optional<std::string>& ProfileKey()
{
    static std::optional<std::string> key;
    return key;
}

std::optional<std::string> SectionPath(const std::string& section)
{
    std::optional<std::string> path = ApplicationProfileKeyPath();
    if (path && !section.empty())
        *path += "\\" + section;
    return path;
}

// The section's key, opened for reading (existing only) or writing
// (created); none when it cannot be had.
reg::HKEY OpenSection(const std::string& section, bool write)
{
    const std::optional<std::string> path = SectionPath(section);
    if (!path)
        return nullptr;
    reg::HKEY key = nullptr;
    const reg::Status status = write ? reg::CreateKey(reg::HKEY_CURRENT_USER, *path, reg::KEY_ALL_ACCESS, &key)
                                     : reg::OpenKey(reg::HKEY_CURRENT_USER, *path, reg::KEY_READ, &key);
    return status == reg::ERROR_SUCCESS ? key : nullptr;
}

bool WriteValue(const std::string& section, const std::string& entry, uint32_t type, const void* data,
                uint32_t size)
{
    reg::HKEY key = OpenSection(section, true);
    reg::Status status = reg::ERROR_INVALID_HANDLE;
    if (key != nullptr) {
        status = reg::SetValue(key, entry, type, data, size);
        reg::CloseKey(key);
    }
    if (status == reg::ERROR_SUCCESS)
        return true;
    if (SDLoggingAtLevel(3))
        SDLogPPError("Unable to write the profile value " + section + "\\" + entry + ": " +
                     std::string(reg::StatusName(status)));
    return false;
}

}  // namespace

void SetApplicationProfile(const std::string& registryKey, const std::string& applicationName)
{
    if (registryKey.empty())
        ProfileKey().reset();
    else
        ProfileKey() = "Software\\" + registryKey + "\\" + applicationName;
}

std::optional<std::string> ApplicationProfileKeyPath()
{
    return ProfileKey();
}

int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue)
{
    reg::HKEY key = OpenSection(section, false);
    if (key == nullptr)
        return defaultValue;
    uint32_t type = 0;
    uint32_t value = 0;
    uint32_t size = sizeof value;
    const reg::Status status = reg::QueryValue(key, entry, &type, reinterpret_cast<uint8_t*>(&value), &size);
    reg::CloseKey(key);
    if (status != reg::ERROR_SUCCESS || type != reg::REG_DWORD || size != sizeof value)
        return defaultValue;
    return static_cast<int32_t>(value);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value)
{
    const uint32_t stored = static_cast<uint32_t>(value);
    return WriteValue(section, entry, reg::REG_DWORD, &stored, sizeof stored);
}

std::optional<std::vector<uint8_t>> GetProfileBinary(const std::string& section, const std::string& entry)
{
    reg::HKEY key = OpenSection(section, false);
    if (key == nullptr)
        return std::nullopt;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    const reg::Status status = reg::QueryValue(key, entry, &type, &bytes);
    reg::CloseKey(key);
    if (status != reg::ERROR_SUCCESS || type != reg::REG_BINARY)
        return std::nullopt;
    return bytes;
}

bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::vector<uint8_t>& bytes)
{
    return WriteValue(section, entry, reg::REG_BINARY, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool WriteProfileValues(const std::function<bool()>& writes)
{
    reg::Transaction transaction(reg::HKEY_CURRENT_USER);
    if (!writes())
        return false;  // rolled back as the transaction ends
    const reg::Status status = transaction.Commit();
    if (status != reg::ERROR_SUCCESS && SDLoggingAtLevel(3))
        SDLogPPError("Unable to store the profile values: " + std::string(reg::StatusName(status)));
    return status == reg::ERROR_SUCCESS;
}
