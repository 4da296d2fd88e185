#include "search/memmapfile.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "platform/winerror/winerror.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <chrono>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <linux/magic.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

using namespace platform::winerror;

// Win32 codes the shared list does not carry.
constexpr int32_t kErrorNotEnoughMemory = 8;
constexpr int32_t kErrorGenFailure = 31;

// Seconds waited before the second, third and fourth attempt at a locked file.
constexpr unsigned kRetryWaits[] = {1, 5, 30};

// The process's own folder for temporary tables (mkdtemp, 0700), one per
// temporary folder so that a changed $TMPDIR is followed. Others on the
// machine can neither read the rows nor put a file where a name will be.
// Removed at exit when empty.
class CPrivateTempFolders {
public:
    // The file layer is made first, so that it is still there when this
    // goes at exit.
    CPrivateTempFolders() { platform::fs::System(); }
    ~CPrivateTempFolders()
    {
        for (const auto& [temp, folder] : m_folders)
            platform::fs::Current().RemoveFolder(folder.c_str());
    }

    // temp: the folder to make it in (the temporary folder when empty).
    std::string Get(bool renew, std::string temp = {})
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (temp.empty())
            temp = GetTempFolderPath();
        auto found = m_folders.find(temp);
        if (found != m_folders.end() && !renew)
            return found->second;
        std::string tmpl = temp + "qvsearch-XXXXXX";
        if (platform::fs::Current().MakeTempFolder(tmpl) != 0)
            return {};
        m_folders[temp] = tmpl;
        return tmpl + "/";
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::string> m_folders;
};

CPrivateTempFolders& TempFolders()
{
    static CPrivateTempFolders folders;
    return folders;
}

std::string PrivateTempFolder(bool renew)
{
    std::string folder = TempFolders().Get(renew);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Without a temporary folder named by $TMPDIR, the shared-memory file
// system when it is one: a small table made and dropped by every query
// costs a disk file system's journal far more. Empty: the temporary folder.
std::string MemoryTempBase()
{
    static const bool shm = [] {
        struct statfs status {};
        return ::statfs("/dev/shm", &status) == 0 && status.f_type == TMPFS_MAGIC &&
               ::access("/dev/shm", W_OK | X_OK) == 0;
    }();
    const char* named = std::getenv("TMPDIR");
    return shm && (named == nullptr || *named == '\0') ? std::string("/dev/shm/") : std::string();
}

// The folder MakeMemoryTempFileName names its files in (no file made).
std::string MemoryTempFolder()
{
    const std::string base = MemoryTempBase();
    std::string folder = base.empty() ? PrivateTempFolder(false) : TempFolders().Get(false, base);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Scratch temporaries closed and kept open for the next, by folder: a
// couple, of moderate size, so that a process holds little memory for them.
class CScratchFiles {
public:
    static constexpr size_t kKept = 2;
    static constexpr off_t kLargest = off_t(32) << 20;

    int Take(const std::string& folder)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_files.begin(); it != m_files.end(); ++it)
            if (it->folder == folder) {
                const int fd = it->fd;
                m_files.erase(it);
                return fd;
            }
        return -1;
    }
    bool Give(int fd, const std::string& folder)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_files.size() >= kKept)
            return false;
        m_files.push_back({fd, folder});
        return true;
    }
    void Drop()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (const SKept& kept : m_files)
            (void)platform::fs::Current().Close(kept.fd);  // kept scratch files only, whose contents are spent
        m_files.clear();
    }

private:
    struct SKept {
        int fd;
        std::string folder;
    };
    std::mutex m_lock;
    std::vector<SKept> m_files;
};

// Never destroyed: a table closed by another static object's destructor at
// exit may still hand its file back. The process's end closes the files.
CScratchFiles& ScratchFiles()
{
    static CScratchFiles* const files = new CScratchFiles;
    return *files;
}

}  // namespace

uint32_t MapFileErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EIO: return ERROR_WRITE_FAULT;
    case ENAMETOOLONG: return ERROR_BAD_PATHNAME;
    // Never the errno itself: its number could read as one of the memory
    // codes (EFAULT is 14) and change what GetStatus answers.
    default: return kErrorGenFailure;
    }
}

CMemoryMapFile::RetryWait& CMemoryMapFile::Wait()
{
    static RetryWait wait = [](unsigned seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
    return wait;
}

ScopedMapRetryWait::ScopedMapRetryWait(CMemoryMapFile::RetryWait wait) : m_previous(CMemoryMapFile::Wait())
{
    CMemoryMapFile::Wait() = std::move(wait);
}

ScopedMapRetryWait::~ScopedMapRetryWait()
{
    CMemoryMapFile::Wait() = std::move(m_previous);
}

bool WaitBeforeLockRetry(size_t attempt)
{
    if (attempt >= std::size(kRetryWaits))
        return false;
    CMemoryMapFile::WaitFor(kRetryWaits[attempt]);
    return true;
}

int OpenLockedWithRetry(const pathfs::FilePath& path, int flags, int lock, bool& locked)
{
    return OpenLockedWithRetry(path.Native().native(), flags, lock, locked);
}

int OpenLockedWithRetry(const std::string& native, int flags, int lock, bool& locked)
{
    platform::fs::FileSystem& files = platform::fs::Current();
    for (size_t attempt = 0;; ++attempt) {
        const int fd = files.Open(native.c_str(), flags, 0666);
        if (fd < 0)
            return -1;
        locked = files.Lock(fd, lock | LOCK_NB) == 0;
        if (locked || errno != EWOULDBLOCK)
            return fd;
        (void)files.Close(fd);  // nothing was written through it
        if (!WaitBeforeLockRetry(attempt)) {
            errno = EWOULDBLOCK;
            return -1;
        }
    }
}

void CMemoryMapFile::WaitFor(unsigned seconds)
{
    Wait()(seconds);
}

CMemoryMapFile::CMemoryMapFile() = default;

CMemoryMapFile::~CMemoryMapFile()
{
    Close();
}

void CMemoryMapFile::Record(int error)
{
    m_nLastError = MapFileErrorFromErrno(error);
}

int32_t CMemoryMapFile::GetStatus() const
{
    if (m_nLastError == 0)
        return kMapStatusOk;
    if (m_nLastError == uint32_t(kErrorNotEnoughMemory) || m_nLastError == uint32_t(ERROR_OUTOFMEMORY))
        return kMapStatusOutOfMemory;
    return kMapStatusFileError;
}

bool CMemoryMapFile::OpenFileWithRetry(const std::string& name, EMode mode)
{
    platform::fs::FileSystem& files = platform::fs::Current();
    const StoredPath stored(name);
    int flags = O_RDWR;
    bool truncate = false;
    switch (mode) {
    case EMode::ReadOnly: flags = O_RDONLY; break;
    case EMode::Create:
    case EMode::AppendCreate:
        // Truncated only once the lock is ours, so a file another holds is
        // never cut under it.
        flags = O_RDWR | O_CREAT;
        truncate = true;
        break;
    default: break;
    }
    // A file without a lock (the file system keeps none) is used as it is.
    bool locked = false;
    const int fd = OpenLockedWithRetry(stored, flags, mode == EMode::ReadOnly ? LOCK_SH : LOCK_EX, locked);
    if (fd < 0)
        return false;
    if (truncate && files.SetLength(fd, 0) != 0) {
        (void)files.Close(fd);  // the failure above is the one answered
        return false;
    }
    m_fd = fd;
    return true;
}

bool CMemoryMapFile::GetFileSize32(uint32_t& size)
{
    struct stat status {};
    if (platform::fs::Current().FileStat(m_fd, &status) != 0)
        return false;
    // Lengths are 32-bit: a larger file is refused, and the refusal is
    // recorded so that no caller takes it for an empty table.
    if (uint64_t(status.st_size) > UINT32_MAX) {
        Record(EFBIG);
        return false;
    }
    size = uint32_t(status.st_size);
    return true;
}

bool CMemoryMapFile::Map(uint32_t length, bool writable)
{
    // An empty file has no view; nothing is recorded, so callers read it as
    // an empty table.
    if (length == 0)
        return false;
    void* view = platform::fs::Current().Map(m_fd, length, writable ? PROT_READ | PROT_WRITE : PROT_READ);
    if (view == MAP_FAILED) {
        Record(errno);
        return false;
    }
    m_pData = static_cast<uint8_t*>(view);
    m_nSize = length;
    m_bWritableView = writable;
    return true;
}

bool CMemoryMapFile::Create(const std::string& name, uint32_t size, bool zeroFill, bool deleteOnClose)
{
    Close();
    if (!OpenFileWithRetry(name, EMode::Create))
        return false;
    m_bDeleteOnClose = deleteOnClose;
    m_strName = name;
    platform::fs::FileSystem& files = platform::fs::Current();
    if (zeroFill) {
        static const uint8_t zeros[8] = {};
        auto write = [&](size_t count) {
            errno = 0;
            const ssize_t written = files.Write(m_fd, zeros, count);
            if (written == ssize_t(count))
                return true;
            // A short write without an error is a full disk.
            Record(written < 0 && errno != 0 ? errno : ENOSPC);
            return false;
        };
        for (uint32_t i = 0; i < size / 8; ++i)
            if (!write(8))
                return false;
        for (uint32_t i = 0; i < size % 8; ++i)
            if (!write(1))
                return false;
    } else {
        if (files.Seek(m_fd, off_t(size), SEEK_SET) < 0) {
            Record(errno);
            return false;
        }
        if (files.SetLength(m_fd, off_t(size)) != 0) {
            Record(errno);
            return false;
        }
    }
    return Map(size, true);
}

bool CMemoryMapFile::OpenReadOnly(const std::string& name)
{
    Close();
    if (!OpenFileWithRetry(name, EMode::ReadOnly))
        return false;
    uint32_t length = 0;
    if (!GetFileSize32(length)) {
        Close();
        return false;
    }
    if (!Map(length, false))
        return false;
    m_strName = name;
    return true;
}

bool CMemoryMapFile::OpenNative(const std::string& nativePath, bool mapped)
{
    Close();
    errno = 0;
    bool locked = false;  // a file system that keeps no locks: used as it is
    const int fd = OpenLockedWithRetry(nativePath, O_RDONLY, LOCK_SH, locked);
    if (fd < 0)
        return false;
    m_fd = fd;
    uint32_t length = 0;
    if (!GetFileSize32(length)) {
        Close();
        return false;
    }
    if (!mapped)
        m_nSize = length;
    else if (!Map(length, false))
        return false;  // as OpenReadOnly: an empty file is an empty table
    m_strName = nativePath;
    return true;
}

bool CMemoryMapFile::OpenUnmapped(const std::string& name)
{
    Close();
    if (!OpenFileWithRetry(name, EMode::ReadOnly))
        return false;
    uint32_t length = 0;
    if (!GetFileSize32(length)) {
        Close();
        return false;
    }
    m_nSize = length;
    m_strName = name;
    return true;
}

bool CMemoryMapFile::OpenReadWrite(const std::string& name)
{
    Close();
    if (!OpenFileWithRetry(name, EMode::ReadWrite))
        return false;
    uint32_t length = 0;
    if (!GetFileSize32(length)) {
        Close();
        return false;
    }
    if (!Map(length, true))
        return false;
    m_strName = name;
    return true;
}

bool CMemoryMapFile::OpenResize(const std::string& name, uint32_t size)
{
    Close();
    if (!OpenFileWithRetry(name, EMode::Resize))
        return false;
    platform::fs::FileSystem& files = platform::fs::Current();
    if (files.Seek(m_fd, off_t(size), SEEK_SET) < 0 || files.SetLength(m_fd, off_t(size)) != 0)
        return false;
    if (!Map(size, true))
        return false;
    m_strName = name;
    return true;
}

std::string CMemoryMapFile::GetFileName() const
{
    return m_strName.empty() ? MakeTempFileName() : m_strName;
}

std::string CMemoryMapFile::MakeTempFileName() const
{
    // Once more in a fresh folder when the private one went meanwhile.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string folder = PrivateTempFolder(attempt > 0);
        if (folder.empty())
            return {};
        XFileSys system;
        std::string name;
        if (system.MakeTempFileNameIn("~MF", folder.c_str(), name))
            return name;
    }
    return {};
}

std::string CMemoryMapFile::MakeMemoryTempFileName() const
{
    const std::string base = MemoryTempBase();
    for (int attempt = 0; !base.empty() && attempt < 2; ++attempt) {
        std::string folder = TempFolders().Get(attempt > 0, base);
        if (folder.empty())
            break;
        if (folder.back() != '/')
            folder += '/';
        XFileSys system;
        std::string name;
        if (system.MakeTempFileNameIn("~MF", folder.c_str(), name))
            return name;
    }
    return MakeTempFileName();
}

void CMemoryMapFile::Attach(const CMemoryMapFile& other)
{
    Close();
    m_nSize = other.m_nSize;
    m_pData = other.m_pData;
    m_bAttached = true;
}

bool CMemoryMapFile::OpenAppend(const std::string& name, bool deleteOnClose)
{
    // Going on appending to the temporary this object holds must not delete
    // it on the way: the close below would, and the rows would be lost.
    if (IsOpen() && name == m_strName)
        m_bDeleteOnClose = false;
    Close();
    SDLogPPInfoF("CMemoryMapFile::OpenAppend - FileName = %s bDeleteOnClose = %d", name.c_str(), int(deleteOnClose));
    if (!OpenFileWithRetry(name, EMode::AppendExisting)) {
        SDLogPPInfo("CMemoryMapFile::OpenAppend - CreateFile call failed with OPEN_EXISTING");
        if (!OpenFileWithRetry(name, EMode::AppendCreate)) {
            SDLOG_ERROR("CMemoryMapFile::OpenAppend CreateFile call failed (CREATE_ALWAYS)");
            return false;
        }
    }
    if (platform::fs::Current().Seek(m_fd, 0, SEEK_END) < 0) {
        const uint32_t code = MapFileErrorFromErrno(errno);
        SDLOG_ERROR("CMemoryMapFile::OpenAppend SetFilePointer call failed - GetLastError returned " +
                    std::to_string(code));
        return false;
    }
    m_strName = name;
    m_bDeleteOnClose = deleteOnClose;
    return true;
}

uint32_t CMemoryMapFile::ReadAt(uint64_t offset, void* out, uint32_t count) const
{
    if ((m_pData == nullptr && !IsOpen()) || offset >= m_nSize)
        return 0;
    const uint32_t wanted = uint32_t(std::min<uint64_t>(count, m_nSize - offset));
    // The view's bytes are the file's; an attached object has no file of
    // its own, and a failed or short read falls back to the view.
    if (m_fd >= 0 && !m_bWritableView) {
        const ssize_t got = platform::fs::Current().ReadAt(m_fd, out, wanted, off_t(offset));
        if (got == ssize_t(wanted))
            return wanted;
    }
    if (m_pData == nullptr)
        return 0;
    std::memcpy(out, m_pData + offset, wanted);
    return wanted;
}

uint32_t CMemoryMapFile::Append(const void* bytes, uint32_t count)
{
    if (!IsOpen())
        return 0;
    if (m_bScratch && m_nScratchLength + count > UINT32_MAX) {
        // Never a table of 4 GiB or more.
        Record(EFBIG);
        return 0;
    }
    platform::fs::FileSystem& files = platform::fs::Current();
    const uint8_t* next = static_cast<const uint8_t*>(bytes);
    uint32_t written = 0;
    while (written < count) {
        const ssize_t n = files.Write(m_fd, next + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += uint32_t(n);
    }
    if (m_bScratch)
        m_nScratchLength += written;
    return written;
}

bool CMemoryMapFile::OpenAppendScratch()
{
    platform::fs::FileSystem& files = platform::fs::Current();
    if (m_bScratch && IsOpen()) {
        Unmap();
        return files.Seek(m_fd, off_t(m_nScratchLength), SEEK_SET) >= 0;
    }
    Close();
    const std::string folder = MemoryTempFolder();
    if (folder.empty())
        return false;
    const int kept = ScratchFiles().Take(folder);
    if (kept >= 0) {
        if (files.Seek(kept, 0, SEEK_SET) < 0) {
            (void)files.Close(kept);  // the failure above is the one answered
            return false;
        }
        m_fd = kept;
        m_strName.clear();
    } else {
        const std::string name = MakeMemoryTempFileName();
        if (name.empty() || !OpenAppend(name, true))
            return false;
    }
    m_bScratch = true;
    m_nScratchLength = 0;
    m_strScratchFolder = folder;
    return true;
}

void CMemoryMapFile::DropScratchFiles()
{
    ScratchFiles().Drop();
}

bool CMemoryMapFile::ReopenReadOnly()
{
    if (m_bScratch && IsOpen()) {
        Unmap();
        return Map(uint32_t(m_nScratchLength), false);
    }
    const bool deleteOnClose = m_bDeleteOnClose;
    m_bDeleteOnClose = false;
    const std::string name = m_strName;
    const bool opened = OpenReadOnly(name);
    m_bDeleteOnClose = deleteOnClose;
    return opened;
}

bool CMemoryMapFile::ReopenReadWrite()
{
    if (m_bScratch && IsOpen()) {
        Unmap();
        return Map(uint32_t(m_nScratchLength), true);
    }
    const bool deleteOnClose = m_bDeleteOnClose;
    m_bDeleteOnClose = false;
    const std::string name = m_strName;
    const bool opened = OpenReadWrite(name);
    m_bDeleteOnClose = deleteOnClose;
    return opened;
}

void CMemoryMapFile::Unmap()
{
    if (!m_pData)
        return;
    platform::fs::FileSystem& files = platform::fs::Current();
    if (m_bWritableView && files.SyncMap(m_pData, m_nSize, MS_ASYNC) != 0)
        Record(errno);
    if (files.Unmap(m_pData, m_nSize) != 0)
        Record(errno);
    m_pData = nullptr;
    m_nSize = 0;
    m_bWritableView = false;
}

void CMemoryMapFile::Close()
{
    if (m_bAttached) {
        m_bAttached = false;
        m_nSize = 0;
        m_pData = nullptr;
        return;
    }
    Unmap();
    m_nSize = 0;  // an unmapped open has a length and no view
    if (m_bScratch) {
        m_bScratch = false;
        if (IsOpen()) {
            platform::fs::FileSystem& files = platform::fs::Current();
            if (m_bDeleteOnClose)
                pathfs::Remove(StoredPath(m_strName));
            m_bDeleteOnClose = false;
            struct stat status {};
            const bool keep = files.FileStat(m_fd, &status) == 0 && status.st_size <= CScratchFiles::kLargest &&
                              ScratchFiles().Give(m_fd, m_strScratchFolder);
            if (!keep)
                (void)files.Close(m_fd);  // nothing is left to undo once the descriptor goes
            m_fd = -1;
        }
        m_nScratchLength = 0;
        m_strScratchFolder.clear();
        return;
    }
    if (IsOpen()) {
        (void)platform::fs::Current().Close(m_fd);  // nothing is left to undo once the descriptor goes
        m_fd = -1;
        if (m_bDeleteOnClose) {
            pathfs::Remove(StoredPath(m_strName));
            m_bDeleteOnClose = false;
        }
    }
}
