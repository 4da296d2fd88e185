/*
 * Resolves the folders where cases are kept from machine registry values, read anew at each
 * request. The offline, remote-access and backup folders build on GetCasesFolder, whose false
 * result still leaves a usable default, so they ignore that result. IsInCasesFolder is stricter
 * and accepts only the configured folder. InstallPreferredCaseFolder hands the same lookup to the
 * local case database.
 */
#include "repository/manager/caselocations.h"
#include "repository/manager/projectfile.h"

#include "base/sdlogger.h"
#include "binderdb/localbinderdb.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"

#include <cstring>

namespace reg = platform::registry;

namespace {

using NGRepos::projectpath::IsSeparator;

std::string Below(const std::string& folder, const char* name) { return StoredPathJoin(folder, name); }

}  // namespace

namespace NGRepos {

std::string CCaseLocations::GetKeyName() const { return "\\Settings\\CaseLocations"; }

std::string CCaseLocations::DefaultCasesFolder() {
    const std::string data = XdgUserFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty())
        return kFallbackCasesFolder;
    return StoredPathJoin(data, kDefaultCasesFolder);
}

std::string CCaseLocations::ReadMachineValue(const char* name) {
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kMachineKey, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return {};
    uint8_t buffer[kMaxValueBytes];
    // QueryValue takes the room in size and gives back the length of the data, which bounds the
    // search for the terminating zero below.
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    const reg::Status status = reg::QueryValue(key, name, &type, buffer, &size);
    reg::CloseKey(key);
    // A REG_EXPAND_SZ text is returned as stored; no variable in it is replaced here.
    if (status != reg::ERROR_SUCCESS || (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ))
        return {};
    // The text ends at its terminating zero, or at the end of the data.
    const auto* text = reinterpret_cast<const char*>(buffer);
    return std::string(text, strnlen(text, size));
}

bool CCaseLocations::GetCasesFolder(std::string& folder) {
    folder = ReadMachineValue("Cases");
    if (!folder.empty())
        return true;
    SDLOG_ERROR("Unable to retrieve default case folder location.");
    folder = DefaultCasesFolder();
    return false;
}

std::string CCaseLocations::GetOfflineCasesFolder() {
    std::string folder = ReadMachineValue("Offline");
    if (folder.empty()) {
        SDLOG_ERROR("Unable to retrieve offline case folder location.");
        (void)GetCasesFolder(folder);  // false leaves the default folder, with its error line
        folder = Below(folder, "Offline");
    }
    return folder;
}

std::string CCaseLocations::GetRASCasesFolder() {
    std::string folder = ReadMachineValue("RAS");
    if (folder.empty()) {
        SDLOG_WARN("Unable to retrieve RAS case folder location.");
        (void)GetCasesFolder(folder);  // false leaves the default folder, with its error line
        folder = Below(folder, "RAS");
    }
    return folder;
}

std::string CCaseLocations::GetUpgradeBackupFolder() {
    std::string folder;
    (void)GetCasesFolder(folder);  // false leaves the default folder, with its error line
    return Below(folder, "Upgrade Backup");
}

bool CCaseLocations::IsInCasesFolder(const std::string& path) {
    std::string folder;
    // With no folder set, even a path below the default folder answers false. A true result also
    // means that folder is not empty, which back() needs.
    if (!GetCasesFolder(folder))
        return false;
    // The closing separator keeps "C:\CasesOld\x" from matching "C:\Cases". Which of the two is
    // added does not change the answer, since the loop lets either stand for the other.
    if (!IsSeparator(folder.back()))
        folder += folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos ? '/' : '\\';
    // The folder itself, given without a closing separator, ends here: "C:\Cases" has 8 characters
    // against the 9 of "C:\Cases\".
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        const char a = path[i];
        const char b = folder[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (codepage::AnsiUpper(static_cast<uint8_t>(a)) != codepage::AnsiUpper(static_cast<uint8_t>(b)))
            return false;
    }
    // "Cases\..\elsewhere" begins with the folder but leaves it.
    return !projectpath::HasParentName(path);
}

void InstallPreferredCaseFolder() {
    // The function looks the folder up at each call, so a changed registry value takes effect
    // without installing it again.
    CLocalBinderDB::SetPreferredCaseFolderSource([] {
        std::string folder;
        (void)CCaseLocations().GetCasesFolder(folder);  // false leaves the default folder, with its error line
        return NativePath(StoredPath(folder)).native();
    });
}

}  // namespace NGRepos
