// The bundle data folder: the per-user folder that holds
// "BundleIndex.xml", "BlankLogo.gif", the preferred DTD copy and the
// cover-page files, and the start-up step that takes it from the
// application shell.
//
// The folder is a value of the bundle library, below every class that uses
// it: the bundle manager (whose GetWorkingFolderPath and
// SetWorkingFolderPath are this value), the writable bundle documents (their
// preferred DTD copy) and the cover-page information file. None of them
// reaches up to another for it.
//
// Threads: the user-interface thread only; nothing is locked.
#pragma once

#include <string>

// What the application shell supplies the bundle model at start-up: the
// folder for the bundle manager's data (the per-user application-data
// folder with the product's two subfolder levels).
class IBundleShellFolders {
public:
    virtual ~IBundleShellFolders() = default;
    // A native folder path without a trailing separator; empty when there
    // is none.
    virtual std::string GetBundleDataFolder() const = 0;
};

// The two subfolder levels below the application-data folder.
inline constexpr char kBundleCompanyFolder[] = "quovella";
inline constexpr char kBundleProductFolder[] = "quorant";

// The real folders: $XDG_DATA_HOME (~/.local/share when unset or not
// absolute), then kBundleCompanyFolder and kBundleProductFolder, made when
// missing. Never the program's own folder.
class CXdgBundleShellFolders : public IBundleShellFolders {
public:
    std::string GetBundleDataFolder() const override;
};

// The data folder: a folder text without a trailing separator, empty until
// it is set (and again once the bundle manager is deleted, as its folder
// went with it).
const std::string& BundleDataFolder();
// Trailing separators are dropped (users join names with one of their
// own); a root stays.
void SetBundleDataFolder(const std::string& folder);

// The start-up step: the shell's data folder becomes the data folder.
// False when the shell has none. Part of InstallBundleLibraryDefaults
// (bundle/bundledefaults.h).
bool InstallBundleDataFolder(const IBundleShellFolders& shell);
