#include "players/video/registration.h"

#include "players/video/playrequest.h"
#include "platform/registry/registry.h"
#include "util/pathfs.h"

#include <cstdlib>
#include <strings.h>

#include <cstring>

namespace cinaro {

namespace reg = platform::registry;

ServerSwitch ParseServerSwitch(const std::string& commandLine)
{
    for (size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != '-' && commandLine[i] != '/')
            continue;
        const char* rest = commandLine.c_str() + i + 1;
        if (strcasecmp(rest, "UnregServer") == 0)
            return ServerSwitch::UnregServer;
        if (strcasecmp(rest, "RegServer") == 0)
            return ServerSwitch::RegServer;
    }
    return ServerSwitch::None;
}

namespace {

// Creates the key (below root) and sets its default value when text is given.
void SetKey(reg::HKEY root, const std::string& path, const char* text, const char* valueName = "")
{
    reg::HKEY key = nullptr;
    if (reg::CreateKey(root, path, reg::KEY_ALL_ACCESS, &key) != 0)
        return;
    if (text != nullptr)
        // registration ends the same way whether each step succeeds or fails
        (void)reg::SetString(key, valueName, text);
    reg::CloseKey(key);
}

std::string Classes(const std::string& path)
{
    return std::string(kClassesRoot) + "\\" + path;
}

}  // namespace

void RegisterServer(const std::string& module)
{
    const reg::HKEY cu = reg::HKEY_CURRENT_USER;
    // application id
    SetKey(cu, Classes(std::string("AppID\\") + kAppId), "cinaro");
    SetKey(cu, Classes("AppID\\cinaro.EXE"), kAppId, "AppID");
    // ProgIDs
    SetKey(cu, Classes(kProgIdVersioned), "VideoPlayer Class");
    SetKey(cu, Classes(std::string(kProgIdVersioned) + "\\CLSID"), kClassId);
    SetKey(cu, Classes(kProgId), "VideoPlayer Class");
    SetKey(cu, Classes(std::string(kProgId) + "\\CLSID"), kClassId);
    SetKey(cu, Classes(std::string(kProgId) + "\\CurVer"), kProgIdVersioned);
    // the class
    const std::string cls = Classes(std::string("CLSID\\") + kClassId);
    SetKey(cu, cls, "VideoPlayer Class");
    SetKey(cu, cls, kAppId, "AppID");
    SetKey(cu, cls + "\\ProgID", kProgIdVersioned);
    SetKey(cu, cls + "\\VersionIndependentProgID", kProgId);
    (void)reg::DeleteTree(cu, cls + "\\Programmable");  // a missing key is the usual case; the key is made again next
    SetKey(cu, cls + "\\Programmable", nullptr);
    SetKey(cu, cls + "\\LocalServer32", module.c_str());
    SetKey(cu, cls + "\\TypeLib", kTypeLibId);
    // the type library
    SetKey(cu, Classes(std::string("TypeLib\\") + kTypeLibId + "\\1.0"), "cinaro 1.0 Type Library");
    WritePluginKeys();
    WriteServiceFile(module);
}

void UnregisterServer()
{
    const reg::HKEY cu = reg::HKEY_CURRENT_USER;
    // unregistration ends the same way whether each step succeeds or fails
    (void)reg::DeleteTree(cu, Classes(std::string("AppID\\") + kAppId));
    // unregistration ends the same way whether each step succeeds or fails
    (void)reg::DeleteTree(cu, Classes("AppID\\cinaro.EXE"));
    // unregistration ends the same way whether each step succeeds or fails
    (void)reg::DeleteTree(cu, Classes(kProgIdVersioned));
    (void)reg::DeleteTree(cu, Classes(kProgId));  // unregistration ends the same way whether each step succeeds or fails
    // unregistration ends the same way whether each step succeeds or fails
    (void)reg::DeleteTree(cu, Classes(std::string("CLSID\\") + kClassId));
    // unregistration ends the same way whether each step succeeds or fails
    (void)reg::DeleteTree(cu, Classes(std::string("TypeLib\\") + kTypeLibId));
    RemovePluginKeys();
    RemoveServiceFile();
}

void WritePluginKeys()
{
    SetKey(reg::HKEY_CURRENT_USER, kPluginsKey, kProgId, "DefaultVideoPlayer");
    SetKey(reg::HKEY_CURRENT_USER, kPluginsVideoKey, "&Play Video", kProgId);
}

void RemovePluginKeys()
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, kPluginsKey, reg::KEY_ALL_ACCESS, &key) == 0) {
        uint8_t data[1024];
        uint32_t size = sizeof data;
        uint32_t type = 0;
        if (reg::QueryValue(key, "DefaultVideoPlayer", &type, data, &size) == 0 && type == reg::REG_SZ) {
            const std::string value(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
            if (strcasecmp(value.c_str(), kProgId) == 0)
                // unregistration ends the same way whether each step succeeds or fails
                (void)reg::SetString(key, "DefaultVideoPlayer", "");
        }
        reg::CloseKey(key);
    }
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, kPluginsVideoKey, reg::KEY_ALL_ACCESS, &key) == 0) {
        (void)reg::DeleteValue(key, kProgId);  // unregistration ends the same way whether each step succeeds or fails
        reg::CloseKey(key);
    }
}

std::string ServiceFilePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return folder + "/dbus-1/services/" + kServiceName + ".service";
}

std::string ServiceFileText(const std::string& module)
{
    // The bus starts the program as the class's local server would be; the
    // bus splits Exec as a shell would, so the path is quoted.
    std::string quoted = "'";
    for (char c : module)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + quoted + " -Embedding\n";
}

void WriteServiceFile(const std::string& module)
{
    const std::string path = ServiceFilePath();
    const NativePath file{StoredPath(path)};
    const NativePath folder{StoredPath(path.substr(0, path.rfind('/')))};
    if (pathfs::MakeFolders(folder) != 0)
        return;
    const std::string text = ServiceFileText(module);
    // registration ends the same way either way; a failed write keeps the earlier file
    (void)pathfs::ReplaceFileContents(file, text.data(), text.size());
}

void RemoveServiceFile()
{
    // unregistration ends the same way either way; a missing file is the usual case
    (void)pathfs::Remove(NativePath{StoredPath(ServiceFilePath())});
}

}  // namespace cinaro
