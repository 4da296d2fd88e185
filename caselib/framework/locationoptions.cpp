#include "caselib/framework/locationoptions.h"

#include "base/sdlogger.h"
#include "platform/registry/registry.h"

#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace reg = platform::registry;

namespace {

constexpr uint32_t kServerTextChars = 256;

std::mutex g_hostsMutex;
SServiceHosts g_hosts;

// The system's text for a registry failure; empty when it has none.
std::string RegistryMessage(reg::Status status)
{
    switch (status) {
    case reg::ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case reg::ERROR_ACCESS_DENIED: return "Access is denied.";
    case reg::ERROR_MORE_DATA: return "More data is available.";
    default: return {};
    }
}

// Decimal text as a number; text that is not a number gives 0.
int64_t DecimalOf(const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return (end == text.c_str() || *end != '\0') ? 0 : value;
}

}  // namespace

void SetDefaultServiceHosts(const SServiceHosts& hosts)
{
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    g_hosts = hosts;
}

SServiceHosts GetDefaultServiceHosts()
{
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    return g_hosts;
}

CServerLocationOpts::CServerLocationOpts()
{
    const SServiceHosts hosts = GetDefaultServiceHosts();
    QuillmarkUpdateServer = hosts.citationUpdate;
    HarlScopeSearchServer = hosts.onlineResearch;
    UsageReportingServer = hosts.usageReporting;
}

bool CServerLocationOpts::Load(const char* location)
{
    CDrxSettings::Load(location);
    auto text = [this](const char* name, std::string& field) {
        const std::string current = field;
        GetString(name, field, current.c_str(), kServerTextChars);
    };
    text("QuillmarkUpdateServer", QuillmarkUpdateServer);
    text("QuillmarkUpdateURL", QuillmarkUpdateURL);
    text("HarlScopeSearchServer", HarlScopeSearchServer);
    text("HarlScopeSearchParams", HarlScopeSearchParams);
    text("HarlScopeSearchURL", HarlScopeSearchURL);
    GetBool("HarlScopeSearchSecure", HarlScopeSearchSecure, HarlScopeSearchSecure);
    text("UsageReportingServer", UsageReportingServer);
    text("UsageReportingURL", UsageReportingURL);
    return true;
}

std::string CLocalMachineOpts::LoadKey(const char* valueName) const
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kMachineKey, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return {};
    reg::UniqueKey closer(key);
    uint8_t buffer[kValueChars] = {};
    uint32_t size = sizeof buffer - 1;
    uint32_t type = 0;
    const reg::Status status = reg::QueryValue(key, valueName, &type, buffer, &size);
    if (status != reg::ERROR_SUCCESS) {
        const std::string message = RegistryMessage(status);
        if (!message.empty()) {
            if (SDLoggingAtLevel(1))
                SDLogPPInfoF("CLocalMachineOpts::LoadKey unable to read from location: %s", message.c_str());
        } else {
            SDLOG_ERROR("CLocalMachineOpts::LoadKey Generic Registry Error");
        }
        return {};
    }
    std::string text(reinterpret_cast<const char*>(buffer), size);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool CLocalMachineOpts::Load(const char*)
{
    auto text = [this](const char* name, std::string& field) {
        std::string value = LoadKey(name);
        if (!value.empty())
            field = value;
    };
    auto number = [this](const char* name, auto& field) {
        const std::string value = LoadKey(name);
        if (!value.empty())
            field = static_cast<std::remove_reference_t<decltype(field)>>(DecimalOf(value));
    };
    text("ServiceProviderName", ServiceProviderName);
    text("ServiceProviderURL", ServiceProviderURL);
    text("ServiceProviderPhone", ServiceProviderPhone);
    text("UserName", UserName);
    text("Organization", Organization);
    text("MessagesTxtAnnotFingerprint", MessagesTxtAnnotFingerprint);
    number("MessagesTxtAnnotStartLine", MessagesTxtAnnotStartLine);
    number("MessagesTxtAnnotStartCol", MessagesTxtAnnotStartCol);
    number("MessagesTxtAnnotEndLine", MessagesTxtAnnotEndLine);
    number("MessagesTxtAnnotEndCol", MessagesTxtAnnotEndCol);
    text("AnnotTranscriptGUID", AnnotTranscriptGUID);
    number("AnnotStart", AnnotStart);
    number("AnnotEnd", AnnotEnd);
    return true;
}
