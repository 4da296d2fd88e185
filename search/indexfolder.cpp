#include "search/indexfolder.h"

#include "search/indexlocks.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"
#include "util/xerr.h"

#include <cerrno>
#include <fcntl.h>

namespace indexfiles {

std::string WordIndexBlock(unsigned long n) { return std::to_string(n) + ".wix"; }
std::string RawWordIndexBlock(unsigned long n) { return std::to_string(n) + ".wir"; }
std::string VideoTimesFile(unsigned long n) { return std::to_string(n) + ".vtc"; }
std::string BuildFolder(unsigned long id) { return std::to_string(id) + "\\"; }
std::string PreviousWheelFolder(unsigned long id) { return "wheel." + std::to_string(id) + "\\"; }
std::string WheelRows(unsigned long docNumber) { return std::to_string(docNumber) + ".idx"; }
std::string WheelWords(unsigned long docNumber) { return std::to_string(docNumber) + ".wrd"; }

}  // namespace indexfiles

namespace {

void LogCreateFailure(const std::string& path, int error)
{
    SDLOG_ERROR("failed to create " + path + ", because " + GetSystemErrorText(error));
}

// The native form of a folder without its trailing separator (mkdir takes
// either; the log and the checks read better without).
std::string NativeFolder(const std::string& folder)
{
    std::string native = NativePath(StoredPath(folder)).native();
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

bool IsFolder(const std::string& native)
{
    struct stat status {};
    return platform::fs::Current().Stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool RemoveFolderTree(const std::string& folder)
{
    if (!IsDirectory(folder))
        return true;
    XDirectory directory;
    return directory.Open(folder, 0) && directory.Remove(true);
}

bool CCreateSearchFiles::CreateIndexFiles(const std::string& folder)
{
    SDLOG_DEBUG("static bool CCreateSearchFiles::CreateIndexFiles(const std::string& folder)");
    platform::fs::FileSystem& files = platform::fs::Current();
    if (files.MakeFolder(NativeFolder(folder).c_str(), 0777) != 0) {
        LogCreateFailure(folder, errno);
        return false;
    }
    for (const char* name : indexfiles::kBuildFiles) {
        const std::string path = folder + name;
        const int fd = pathfs::Open(StoredPath(path), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) {
            LogCreateFailure(path, errno);
            return false;
        }
        (void)files.Close(fd);  // nothing was written through it
    }
    return true;
}

bool CCreateSearchFiles::PrepareIndexFolder(const std::string& baseFolder)
{
    std::string base = baseFolder;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    // An empty path would name the root, and the old index is removed with
    // everything in it: never a root.
    if (NativeFolder(base) == "/") {
        SDLOG_ERROR("refusing to prepare an index in the root folder: \"" + baseFolder + "\"");
        return false;
    }
    // An old index goes only when no engine reads it; one in use stays and
    // the fresh index is not made over it.
    if (IsFolder(NativeFolder(base)) && !RemoveIndexBaseFolderIfUnused(base))
        return false;
    XDirectory folder;
    if (!folder.Open(base, 0x01 | 0x02))
        return false;
    const std::string wheel = base + indexfiles::kWheelFolder;
    XDirectory wheelFolder;
    if (!wheelFolder.Open(wheel, 0x01) && !IsFolder(NativeFolder(wheel)))
        return false;
    return CreateIndexFiles(base + indexfiles::BuildFolder(0));
}
