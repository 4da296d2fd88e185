// The start-up step of the application shell that hands the bundle manager
// (bundle/bundlemanager.h) its data folder: the per-user folder that holds
// "BundleIndex.xml", "BlankLogo.gif", the preferred DTD copy and the
// cover-page files.
//
// Threads: the user-interface thread only; nothing is locked.
#pragma once

#include "bundle/bundlemanager.h"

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

// The start-up step: obtains the manager and hands it the shell's data
// folder. False when there is no manager (its initialisation failed).
bool InstallBundleDataFolder(const IBundleShellFolders& shell);

