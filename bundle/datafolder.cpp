// The bundle manager's data folder from the shell.
#include "bundle/datafolder.h"

#include "base/sdlogger.h"
#include "util/xdirectory.h"
#include "util/xfilesys.h"

std::string CXdgBundleShellFolders::GetBundleDataFolder() const
{
    std::string base = XdgUserFolder("XDG_DATA_HOME", ".local/share");
    if (base.empty() || base[0] != '/')
        return {};
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = base + "/" + kBundleCompanyFolder + "/" + kBundleProductFolder;
    XDirectory directory;
    if (!directory.Open(folder, 0x03)) {
        SDLOG_ERROR("Cannot make the bundle data folder " + folder);
        return {};
    }
    return folder;
}

bool InstallBundleDataFolder(const IBundleShellFolders& shell)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    if (!manager)
        return false;
    manager->SetWorkingFolderPath(shell.GetBundleDataFolder());
    return true;
}

