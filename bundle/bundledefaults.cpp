// The bundle library's start-up call.
#include "bundle/bundledefaults.h"

#include "bundle/bundlemanager.h"
#include "bundle/coverpageinfo.h"

namespace {

// The manager's answer for its open bundle; none for any other bundle, and
// none once the manager is gone (the source never makes one).
std::string ManagerWorkingFolder(CPubBundle& bundle)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (!manager || manager->FindCurrentBundle() != &bundle)
        return {};
    return manager->GetWorkingFolder();
}

}  // namespace

bool InstallBundleLibraryDefaults(const IBundleShellFolders& shell)
{
    InstallBundleDataFolder(shell);
    if (!CBundleManager::GetInstance())
        return false;
    SetCoverPageWorkingFolderSource(ManagerWorkingFolder);
    return true;
}

void RemoveBundleLibraryDefaults()
{
    SetCoverPageWorkingFolderSource({});
    CBundleManager::DeleteInstance();
}
