// The server's command line and its registration: the class keys, the
// plug-in keys of the host product and the bus's activation file.
//
// The class keys of the per-machine class root live in the per-user class
// root here (HKEY_CURRENT_USER "Software\Classes"), the one the registry
// layer can write. Failures are not reported: the process ends the same
// way whether registration succeeds or fails.
#pragma once

#include <string>

namespace cinaro {

enum class ServerSwitch { None, RegServer, UnregServer };

// A token after "-" or "/" matches when the rest of the line from there
// equals "UnregServer" or "RegServer", ignoring case; the first match
// decides.
ServerSwitch ParseServerSwitch(const std::string& commandLine);

inline constexpr const char* kClassesRoot = "Software\\Classes";
inline constexpr const char* kPluginsKey = "SOFTWARE\\Quovella\\Harl Quovella\\Plugins";
inline constexpr const char* kPluginsVideoKey = "SOFTWARE\\Quovella\\Harl Quovella\\Plugins\\Video";

// The application id, the class and its ProgIDs (LocalServer32 = module),
// and the plug-in keys.
void RegisterServer(const std::string& module);
void UnregisterServer();
void WritePluginKeys();
void RemovePluginKeys();

// The bus activation file for the service: $XDG_DATA_HOME/dbus-1/services
// (~/.local/share when unset). Written or removed; failures are ignored.
std::string ServiceFilePath();
std::string ServiceFileText(const std::string& module);
void WriteServiceFile(const std::string& module);
void RemoveServiceFile();

}  // namespace cinaro
