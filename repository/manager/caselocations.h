// Where cases live on this machine: the default cases folder, the folders
// of offline copies of network cases and of cached remote-access cases, and
// the upgrade-backup folder.
//
// The folders are the machine's settings: text values "Cases", "Offline"
// and "RAS" (at most 260 bytes each; a longer value counts as missing) of
// HKEY_LOCAL_MACHINE\Software\Quovella\Harl Quovella\CaseLocations, read
// each time they are asked for. A missing or empty value falls back, with a
// log line: the cases folder to kDefaultCasesFolder below the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share; "C:\HARLQUOVELLA\CASES"
// when there is no home folder), the others to their name below the cases
// folder. Folders are stored paths (util/storedpath.h).
//
// Failures: none; the getters always answer a folder. Threads: any; the
// registry serialises its own calls.
#pragma once

#include "util/settings.h"

#include <string>

namespace NGRepos {

class CCaseLocations : public CDrxSettings {
public:
    // The machine key below HKEY_LOCAL_MACHINE.
    static constexpr const char* kMachineKey = "Software\\Quovella\\Harl Quovella\\CaseLocations";
    // The default cases folder below the user's data folder.
    static constexpr const char* kDefaultCasesFolder = "HARLQUOVELLA/CASES";
    // The default where the machine has no home folder at all.
    static constexpr const char* kFallbackCasesFolder = "C:\\HARLQUOVELLA\\CASES";
    // Room of a folder value, with its terminating zero.
    static constexpr uint32_t kMaxValueBytes = 260;

    CCaseLocations() = default;
    ~CCaseLocations() override = default;

    // "\Settings\CaseLocations".
    std::string GetKeyName() const override;

    // The "Cases" value: true when it is set; otherwise the default folder
    // and false, after the error line "Unable to retrieve default case
    // folder location.".
    bool GetCasesFolder(std::string& folder);
    // The "Offline" value, else the cases folder's "Offline" (error line).
    std::string GetOfflineCasesFolder();
    // The "RAS" value, else the cases folder's "RAS" (warning line).
    std::string GetRASCasesFolder();
    // The cases folder's "Upgrade Backup".
    std::string GetUpgradeBackupFolder();
    // Whether path begins with the set cases folder and a separator,
    // compared without Windows-1252 case and either separator counting for
    // the other; false when the folder is not set and for a path with a
    // ".." name, which need not lie in the folder at all.
    bool IsInCasesFolder(const std::string& path);

    // The default cases folder (see above).
    static std::string DefaultCasesFolder();

private:
    // The machine value, empty when missing, not text or too long.
    static std::string ReadMachineValue(const char* name);
};

// Makes the cases folder (as a native path; the default when none is set)
// the local case database's preferred case folder, asked each time (the
// program calls it once at start-up).
void InstallPreferredCaseFolder();

}  // namespace NGRepos
