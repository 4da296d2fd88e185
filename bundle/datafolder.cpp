// The bundle manager's instance and data folder.
#include "bundle/datafolder.h"

#include "base/sdlogger.h"
#include "util/xdirectory.h"
#include "util/xfilesys.h"


namespace {

CBundleManager* g_pInstance = nullptr;

CBundleManager::InitializeHook& InitHook()
{
    static CBundleManager::InitializeHook hook;
    return hook;
}

}  // namespace

CBundleManager* CBundleManager::GetInstance()
{
    if (g_pInstance)
        return g_pInstance;
    auto* manager = new CBundleManager();
    if (!manager->Initialize()) {
        SDLOG_ERROR("The bundle manager could not be initialised");
        delete manager;
        return nullptr;
    }
    g_pInstance = manager;
    return g_pInstance;
}

void CBundleManager::DeleteInstance()
{
    CBundleManager* manager = g_pInstance;
    if (!manager)
        return;
    manager->DeInitialize();
    g_pInstance = nullptr;
    delete manager;
}

void CBundleManager::SetWorkingFolderPath(const std::string& folder)
{
    m_strDataFolder = folder;
    // Users join names with a separator of their own.
    while (m_strDataFolder.size() > 1 &&
           (m_strDataFolder.back() == '/' || m_strDataFolder.back() == '\\'))
        m_strDataFolder.pop_back();
}

std::string CBundleManager::GetBundleIndexPath() const
{
    return m_strDataFolder + "\\BundleIndex.xml";
}

void CBundleManager::SetInitializeHookForTest(InitializeHook hook) { InitHook() = std::move(hook); }

bool CBundleManager::Initialize()
{
    if (const InitializeHook& hook = InitHook())
        return hook();
    return true;
}

void CBundleManager::DeInitialize() {}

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

