#include "search/indexlocks.h"

#include "base/sdlogger.h"
#include "search/indexfolder.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>

CIndexFileLock::~CIndexFileLock()
{
    Unlock();
}

bool CIndexFileLock::Lock(const std::string& path)
{
    return Lock(StoredPath(path));
}

bool CIndexFileLock::Lock(const pathfs::FilePath& path)
{
    Unlock();
    platform::fs::FileSystem& files = platform::fs::Current();
    const int fd = pathfs::Open(path, O_RDONLY, 0);
    if (fd < 0)
        return false;
    if (files.Lock(fd, (m_bExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        (void)files.Close(fd);  // the failure above is the one answered
        return false;
    }
    m_fd = fd;
    return true;
}

void CIndexFileLock::Unlock()
{
    if (m_fd >= 0) {
        (void)platform::fs::Current().Close(m_fd);  // a lock's descriptor: nothing was written through it
        m_fd = -1;
    }
}

namespace {

// The index files a build folder holds besides its lock files and numbered
// blocks, removed before the rest.
constexpr const char* kFolderFiles[] = {
    indexfiles::kBuildLock, indexfiles::kText,      indexfiles::kRawText,        indexfiles::kPassages,
    indexfiles::kPages,     indexfiles::kNativePages, indexfiles::kLookWord,     indexfiles::kLookText,
    indexfiles::kRawLookText, indexfiles::kLookPassages, indexfiles::kLookPages, indexfiles::kLookNativePages,
    indexfiles::kLookDoc,   indexfiles::kLookVideoTimes,
};

}  // namespace

bool RemoveBuildFolderIfUnused(const std::string& folder)
{
    CLoginExclusiveLock hold;
    if (!hold.Lock(folder + indexfiles::kLoginLock))
        return false;
    for (const char* name : kFolderFiles)
        pathfs::Remove(StoredPath(folder + name));
    pathfs::Remove(StoredPath(folder + indexfiles::kLoginLock));
    // Held until the folder is gone: an engine that opened the file before
    // it was unlinked still cannot log in.
    const bool removed = RemoveFolderTree(folder);
    if (!removed)
        SDLOG_ERROR("could not remove the index folder " + folder);
    return removed;
}

bool RemoveIndexBaseFolderIfUnused(const std::string& baseFolder)
{
    if (!IsDirectory(baseFolder))
        return true;
    std::vector<std::string> names;
    const pathfs::FilePath base{StoredPath(baseFolder)};
    if (pathfs::ListFolder(base, names) != 0)
        return false;
    std::vector<std::unique_ptr<CLoginExclusiveLock>> holds;
    for (const std::string& name : names) {
        const pathfs::FilePath login = base.Child(name).Child(indexfiles::kLoginLock);
        struct stat status {};
        if (pathfs::Stat(login, &status) != 0)
            continue;  // not a build folder
        auto hold = std::make_unique<CLoginExclusiveLock>();
        if (!hold->Lock(login)) {
            SDLOG_INFO("the index folder " + baseFolder + " is in use and stays");
            return false;
        }
        holds.push_back(std::move(hold));
    }
    const bool removed = RemoveFolderTree(baseFolder);
    if (!removed)
        SDLOG_ERROR("could not remove the index folder " + baseFolder);
    return removed;
}
