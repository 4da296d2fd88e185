#include "platform/fs/fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {

const char* OpName(Op op)
{
    switch (op) {
    case Op::Open: return "open";
    case Op::Create: return "create";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Seek: return "seek";
    case Op::SetLength: return "truncate";
    case Op::Flush: return "flush";
    case Op::Close: return "close";
    case Op::Rename: return "rename";
    case Op::Exchange: return "exchange";
    case Op::Remove: return "remove";
    case Op::MakeFolder: return "make folder";
    case Op::RemoveFolder: return "remove folder";
    case Op::Stat: return "stat";
    case Op::SetStatus: return "set status";
    case Op::ListFolder: return "list folder";
    case Op::Lock: return "lock";
    case Op::Map: return "map";
    }
    return "?";
}

// ---- the real file system ----

int FileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); }
int FileSystem::Access(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
int FileSystem::MakeTemp(std::string& pathTemplate, int suffixLength)
{
    return ::mkostemps(pathTemplate.data(), suffixLength, O_CLOEXEC);
}
ssize_t FileSystem::Read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
ssize_t FileSystem::ReadAt(int fd, void* buffer, size_t count, off_t offset)
{
    return ::pread(fd, buffer, count, offset);
}
ssize_t FileSystem::Write(int fd, const void* data, size_t count) { return ::write(fd, data, count); }
off_t FileSystem::Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileSystem::SetLength(int fd, off_t length) { return ::ftruncate(fd, length); }
int FileSystem::Flush(int fd) { return ::fsync(fd); }
int FileSystem::FlushFileSystem(int fd) { return ::syncfs(fd); }
int FileSystem::Close(int fd) { return ::close(fd); }
int FileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystem::RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link is made only where no name
    // is; one without hard links falls back to a look before the rename.
    if (::link(from, to) == 0) {
        // The new name is in place; a temporary name left over is harmless.
        (void)::unlink(from);
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}
int FileSystem::Exchange(const char* first, const char* second)
{
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}
int FileSystem::Remove(const char* path) { return ::unlink(path); }
int FileSystem::MakeFolder(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int FileSystem::MakeTempFolder(std::string& pathTemplate) { return ::mkdtemp(pathTemplate.data()) ? 0 : -1; }
int FileSystem::RemoveFolder(const char* path) { return ::rmdir(path); }
int FileSystem::Stat(const char* path, struct stat* status) { return ::stat(path, status); }
int FileSystem::LinkStat(const char* path, struct stat* status) { return ::lstat(path, status); }
int FileSystem::FileStat(int fd, struct stat* status) { return ::fstat(fd, status); }
int FileSystem::StatAt(int folderFd, const char* name, struct stat* status)
{
    return ::fstatat(folderFd, name, status, 0);
}
int FileSystem::SetMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileSystem::SetPathMode(const char* path, mode_t mode) { return ::chmod(path, mode); }
int FileSystem::SetOwner(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int FileSystem::SetTimes(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
int FileSystem::SetPathTimes(const char* path, const struct timespec times[2])
{
    return ::utimensat(AT_FDCWD, path, times, 0);
}
int FileSystem::Lock(int fd, int operation) { return ::flock(fd, operation); }
void* FileSystem::Map(int fd, size_t length, int protection)
{
    return ::mmap(nullptr, length, protection, MAP_SHARED, fd, 0);
}
int FileSystem::SyncMap(void* address, size_t length, int flags) { return ::msync(address, length, flags); }
int FileSystem::Unmap(void* address, size_t length) { return ::munmap(address, length); }
int FileSystem::ListFolder(const char* path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(path);
    if (dir == nullptr)
        return -1;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return 0;
}

namespace {

std::atomic<FileSystem*> g_current{nullptr};

}  // namespace

FileSystem& System()
{
    static FileSystem system;
    return system;
}

FileSystem& Current()
{
    FileSystem* fs = g_current.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : System();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : m_previous(g_current.exchange(&fs)) {}

ScopedFileSystem::~ScopedFileSystem() { g_current.store(m_previous); }

// ---- helpers ----

mode_t NewFileMode()
{
    static const mode_t mode = [] {
        mode_t mask = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    mask = static_cast<mode_t>(value & 0777);
                    break;
                }
            }
            std::fclose(status);
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ResolveLinks(const std::string& path)
{
    FileSystem& fs = Current();
    std::string current = path;
    // The kernel's own limit on a chain of links; a loop ends here too.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (fs.LinkStat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0)
            return current;
        std::string next(buffer.data(), static_cast<size_t>(n));
        if (next[0] != '/' && current.find('/') != std::string::npos)
            next = FolderOf(current) + "/" + next;
        current = std::move(next);
    }
    return current;
}

int WriteAll(int fd, const void* data, size_t count)
{
    FileSystem& fs = Current();
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = fs.Write(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

void FlushFolderOf(const std::string& path)
{
    // Best effort: the new contents are in place whether or not the folder
    // entry has reached the disk yet.
    FileSystem& fs = Current();
    const int dir = fs.Open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dir >= 0) {
        (void)fs.Flush(dir);  // the folder entry's flush is for durability only: the contents are in place
        (void)fs.Close(dir);  // the folder was only read
    }
}

// ---- FileReplacement ----

FileReplacement::~FileReplacement() { Abandon(); }

int FileReplacement::Begin(const std::string& target) { return Begin(target, Options()); }

int FileReplacement::Begin(const std::string& target, const Options& options)
{
    Abandon();
    if (target.empty())
        return ENOENT;
    FileSystem& fs = Current();
    m_exclusive = options.exclusive;
    m_scratch = options.scratch;
    m_inPlace = options.inPlace;
    if (m_inPlace) {
        if (!options.scratch || !options.exclusive)
            return EINVAL;
        // The one open makes the file where it stays; O_EXCL refuses any
        // name already there without following a link.
        m_target = target;
        const mode_t wanted = options.haveMode ? options.mode & 0777 : 0666;
        const int fd = fs.Open(m_target.c_str(), O_RDWR | O_CREAT | O_EXCL, wanted);
        if (fd < 0)
            return errno;
        m_fd = fd;
        m_temp = m_target;
        // The umask may have taken bits of a mode the caller gave.
        if (options.haveMode && fs.SetMode(m_fd, options.mode) != 0) {
            const int e = errno;
            Abandon();
            return e;
        }
        return 0;
    }
    m_target = options.replaceLink || options.exclusive ? target : ResolveLinks(target);

    mode_t mode = options.haveMode ? options.mode : NewFileMode();
    struct stat existing;
    if (fs.LinkStat(m_target.c_str(), &existing) == 0) {
        if (m_exclusive)
            return EEXIST;
        if (S_ISLNK(existing.st_mode)) {
            // Only with replaceLink, or a link that leads nowhere: the new
            // file takes the link's place.
        } else if (!S_ISREG(existing.st_mode)) {
            return S_ISDIR(existing.st_mode) ? EISDIR : EACCES;
        } else {
            // Renaming over a file we may not write would succeed wherever
            // the folder is writable: refuse it unless asked to.
            if (!options.overwriteReadOnly &&
                ((existing.st_mode & S_IWUSR) == 0 || ::access(m_target.c_str(), W_OK) != 0))
                return EACCES;
            if (!options.haveMode)
                mode = existing.st_mode & 07777;
            m_haveOwner = true;
            m_owner = existing.st_uid;
            m_group = existing.st_gid;
        }
    } else if (errno != ENOENT) {
        return errno;
    }

    const std::string folder = FolderOf(m_target);
    // Hidden, named after the file, and short enough for any name limit.
    std::string temp = folder + "/." + BaseOf(m_target).substr(0, 200) + ".XXXXXX";
    const int fd = fs.MakeTemp(temp);
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_temp = temp;
    // Ownership changes only for a privileged writer; failing is harmless.
    if (m_haveOwner)
        (void)fs.SetOwner(m_fd, m_owner, m_group);  // a writer without the privilege keeps its own ownership
    if (fs.SetMode(m_fd, mode) != 0) {
        const int e = errno;
        Abandon();
        return e;
    }
    return 0;
}

int FileReplacement::Commit()
{
    if (m_temp.empty())
        return EBADF;
    FileSystem& fs = Current();
    int e = 0;
    if (!m_scratch && fs.Flush(m_fd) != 0)
        e = errno;
    const int fd = m_fd;
    m_fd = -1;
    if (fs.Close(fd) != 0 && e == 0)
        e = errno;
    if (m_inPlace) {
        // Already where it belongs.
        if (e != 0) {
            Abandon();
            return e;
        }
        m_temp.clear();
        return 0;
    }
    if (e == 0 && (m_exclusive ? fs.RenameNoReplace(m_temp.c_str(), m_target.c_str())
                               : fs.Rename(m_temp.c_str(), m_target.c_str())) != 0)
        e = errno;
    if (e != 0) {
        Abandon();
        return e;
    }
    m_temp.clear();
    if (!m_scratch)
        FlushFolderOf(m_target);
    return 0;
}

void FileReplacement::Abandon()
{
    FileSystem& fs = Current();
    if (m_fd >= 0) {
        (void)fs.Close(m_fd);  // the temporary is thrown away: what it held no longer matters
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        (void)fs.Remove(m_temp.c_str());  // clean-up of a temporary; whoever abandons it reports why
        m_temp.clear();
    }
}

// ---- FileReplacementSet ----

FileReplacementSet::~FileReplacementSet() { Abandon(); }

int FileReplacementSet::Begin(const std::string& target, const FileReplacement::Options& options)
{
    m_current.Abandon();
    if (options.exclusive || options.scratch || options.inPlace)
        return EINVAL;
    return m_current.Begin(target, options);
}

int FileReplacementSet::End()
{
    if (m_current.m_fd < 0)
        return EBADF;
    FileSystem& fs = Current();
    struct stat st;
    int e = fs.FileStat(m_current.m_fd, &st) != 0 ? errno : 0;
    const int fd = m_current.m_fd;
    m_current.m_fd = -1;
    if (fs.Close(fd) != 0 && e == 0)
        e = errno;
    if (e != 0) {
        m_current.Abandon();
        return e;
    }
    m_staged.push_back(Staged{std::move(m_current.m_temp), m_current.m_target, st.st_dev});
    m_current.m_temp.clear();
    return 0;
}

int FileReplacementSet::Commit()
{
    m_current.Abandon();
    FileSystem& fs = Current();
    // The bytes reach the disk before any name changes, so that a crash
    // never leaves a target renamed over an empty file.
    int e = 0;
    if (m_staged.size() <= kFlushEachUpTo) {
        for (size_t i = 0; i < m_staged.size() && e == 0; ++i) {
            const int fd = fs.Open(m_staged[i].temp.c_str(), O_RDONLY, 0);
            if (fd < 0) {
                e = errno;
                break;
            }
            if (fs.Flush(fd) != 0)
                e = errno;
            if (fs.Close(fd) != 0 && e == 0)
                e = errno;
        }
    } else {
        std::vector<dev_t> flushed;
        for (size_t i = 0; i < m_staged.size() && e == 0; ++i) {
            const Staged& s = m_staged[i];
            if (std::find(flushed.begin(), flushed.end(), s.device) != flushed.end())
                continue;
            const int fd = fs.Open(s.temp.c_str(), O_RDONLY, 0);
            if (fd < 0) {
                e = errno;
                break;
            }
            if (fs.FlushFileSystem(fd) != 0)
                e = errno;
            if (fs.Close(fd) != 0 && e == 0)
                e = errno;
            flushed.push_back(s.device);
        }
    }
    if (e != 0) {
        Abandon();
        return e;
    }
    std::vector<std::string> folders;
    size_t renamed = 0;
    for (; renamed < m_staged.size(); ++renamed) {
        const Staged& s = m_staged[renamed];
        if (fs.Rename(s.temp.c_str(), s.target.c_str()) != 0) {
            e = errno;
            break;
        }
        std::string folder = FolderOf(s.target);
        if (folders.empty() || folders.back() != folder)
            folders.push_back(std::move(folder));
    }
    m_staged.erase(m_staged.begin(), m_staged.begin() + static_cast<std::ptrdiff_t>(renamed));
    Abandon();
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders)
        FlushFolderOf(folder + "/");
    return e;
}

void FileReplacementSet::Abandon()
{
    m_current.Abandon();
    FileSystem& fs = Current();
    for (const Staged& s : m_staged)
        (void)fs.Remove(s.temp.c_str());  // a temporary of ours; the target never changed
    m_staged.clear();
}

int ReplaceFileContents(const std::string& path, const void* data, size_t size)
{
    return ReplaceFileContents(path, data, size, FileReplacement::Options());
}

int ReplaceFileContents(const std::string& path, const void* data, size_t size,
                        const FileReplacement::Options& options)
{
    FileReplacement replacement;
    if (int e = replacement.Begin(path, options); e != 0)
        return e;
    if (int e = WriteAll(replacement.Descriptor(), data, size); e != 0)
        return e;
    return replacement.Commit();
}

namespace {

// A complete copy of source put in place at target, with source's times;
// the mode is source's when sourceMode, else what the replacement gives
// (the target's own, or that of a new file).
int CopyInto(const std::string& source, const std::string& target, FileReplacement::Options options,
             bool sourceMode)
{
    FileSystem& fs = Current();
    const int in = fs.Open(source.c_str(), O_RDONLY, 0);
    if (in < 0)
        return errno;
    struct CloseIn {
        FileSystem& fs;
        int fd;
        ~CloseIn() { (void)fs.Close(fd); }  // the source was only read
    } closeIn{fs, in};

    struct stat st;
    if (fs.FileStat(in, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (sourceMode && !options.haveMode) {
        options.haveMode = true;
        options.mode = st.st_mode & 07777;
    }
    FileReplacement replacement;
    if (int e = replacement.Begin(target, options); e != 0)
        return e;
    // Small enough to come from the heap again and again: a fresh mapping
    // of a megabyte costs more in page faults than the extra reads.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = fs.Read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        if (int e = WriteAll(replacement.Descriptor(), buffer.data(), static_cast<size_t>(n)); e != 0)
            return e;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (fs.SetTimes(replacement.Descriptor(), times) != 0)
        return errno;
    return replacement.Commit();
}

}  // namespace

int ReplaceWithCopy(const std::string& source, const std::string& target, const FileReplacement::Options& options)
{
    return CopyInto(source, target, options, true);
}

int ReplaceContentsWithFile(const std::string& source, const std::string& target,
                            const FileReplacement::Options& options)
{
    return CopyInto(source, target, options, false);
}

int MoveFile(const std::string& source, const std::string& target)
{
    FileSystem& fs = Current();
    // The moved file's contents reach the disk before its new name does.
    const int fd = fs.Open(source.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return errno;
    (void)fs.Flush(fd);  // an ordering hint only: the rename below moves the file either way
    (void)fs.Close(fd);  // the source was only read
    if (fs.Rename(source.c_str(), target.c_str()) == 0) {
        FlushFolderOf(target);
        return 0;
    }
    if (errno != EXDEV)
        return errno;
    FileReplacement::Options options;
    options.overwriteReadOnly = true;  // as rename would
    options.replaceLink = true;
    if (int e = ReplaceWithCopy(source, target, options); e != 0)
        return e;
    (void)fs.Remove(source.c_str());  // the target is whole: a source left behind is a stray copy, not lost data
    return 0;
}

}  // namespace platform::fs
