/*
 * Rebuilds the settings path from the environment on every call, caching nothing.
 */
#include "import/converters/ingrelini.h"

#include "platform/profile/profile.h"

#include <cstdlib>

std::string IngrelIniPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty value counts as unset, else the path would be /quovella/ingrel.ini.
    if (config != nullptr && *config != '\0')
        return std::string(config) + "/quovella/ingrel.ini";
    const char* home = std::getenv("HOME");
    // With HOME unset or empty this gives /tmp/.config/quovella/ingrel.ini.
    return std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.config/quovella/ingrel.ini";
}

bool IngrelAssumeDosAscii()
{
    return platform::profile::GetPrivateProfileInt("ParseInput", "AssumeDOSASCII", 1, IngrelIniPath().c_str()) != 0;
}
