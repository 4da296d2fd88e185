// The bundle data folder and the start-up step that takes it from the shell.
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

namespace {

std::string& DataFolder()
{
    static std::string folder;
    return folder;
}

}  // namespace

const std::string& BundleDataFolder() { return DataFolder(); }

void SetBundleDataFolder(const std::string& folder)
{
    std::string& stored = DataFolder();
    stored = folder;
    while (stored.size() > 1 && (stored.back() == '/' || stored.back() == '\\'))
        stored.pop_back();
}

bool InstallBundleDataFolder(const IBundleShellFolders& shell)
{
    SetBundleDataFolder(shell.GetBundleDataFolder());
    return !BundleDataFolder().empty();
}
