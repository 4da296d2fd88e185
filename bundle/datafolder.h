// The bundle manager's single instance and the data folder it carries, and
// the start-up step of the application shell that hands it that folder.
//
// The manager exists once per process. Only what the bundle documents, the
// bundle index and the cover-page file need of it is here: the instance
// and the data folder (the per-user folder that holds "BundleIndex.xml",
// "BlankLogo.gif", the preferred DTD copy and the cover-page files).
//
// Threads: the user-interface thread only; nothing is locked.
// Failures: GetInstance answers null when the initialisation fails.
#pragma once

#include <functional>
#include <string>

class CBundleManager {
public:
    CBundleManager(const CBundleManager&) = delete;
    CBundleManager& operator=(const CBundleManager&) = delete;

    // The single instance, made and initialised on first use; null when
    // the initialisation failed (the next call tries again).
    static CBundleManager* GetInstance();
    // De-initialises and deletes the instance; the next GetInstance makes
    // a new one. Harmless without an instance.
    static void DeleteInstance();

    // The data folder (not a bundle's working folder): a folder text
    // without a trailing separator, empty until start-up sets it.
    const std::string& GetWorkingFolderPath() const { return m_strDataFolder; }
    void SetWorkingFolderPath(const std::string& folder);
    // The data folder, "\" and "BundleIndex.xml".
    std::string GetBundleIndexPath() const;

    // Test seam: replaces the initialisation's outcome (none: success).
    using InitializeHook = std::function<bool()>;
    static void SetInitializeHookForTest(InitializeHook hook);

protected:
    CBundleManager() = default;
    virtual ~CBundleManager() = default;

    // Run by GetInstance and DeleteInstance.
    virtual bool Initialize();
    virtual void DeInitialize();

private:
    std::string m_strDataFolder;
};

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

