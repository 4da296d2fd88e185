#include "foundation/lfile.h"

#include "foundation/lexception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QVFC {

namespace {

LFileStamp StampOf(const struct stat& st)
{
    LFileStamp s;
    s.valid = true;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    s.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return s;
}

}  // namespace

// ---- LPath ----

void LPath::SetPath(const LString& path)
{
    m_path = path;
    m_found = false;
    m_regular = false;
    m_size = 0;
    m_modified = 0;
    m_stamp = LFileStamp();
}

bool LPath::Exists()
{
    const LString path = m_path;
    SetPath(path);
    struct stat st;
    if (m_path.empty() || ::stat(m_path.c_str(), &st) != 0)
        return false;
    m_found = true;
    m_regular = S_ISREG(st.st_mode);
    m_size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
    m_modified = ClampTimeValue(st.st_mtim.tv_sec);
    m_stamp = StampOf(st);
    return true;
}

LDate LPath::GetModifiedDate() const
{
    if (m_found)
        return LDate(m_modified);
    LDate empty;
    empty.MakeEmpty();
    return empty;
}

// ---- LFile ----

bool LFile::Open(const char* name, int mode)
{
    Close();
    m_endOfFile = false;
    if (!name) {
        errno = EINVAL;
        return false;
    }
    int flags = O_RDONLY;
    if (mode == 1)
        flags = O_RDWR | O_CREAT;
    else if (mode == 2)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st;
    const int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return false;
    }
    m_handle = fd;
    m_writable = flags != O_RDONLY;
    return true;
}

int64_t LFile::Seek(uint32_t offset, int origin)
{
    m_endOfFile = false;
    if (!IsOpen())
        return -1;
    const off_t position = ::lseek(m_handle, static_cast<off_t>(offset), origin);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t LFile::Read(void* buffer, uint32_t count)
{
    if (!IsOpen() || (!buffer && count > 0))
        return -1;
    // Like the Windows call, a read of a file returns short only at its end.
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_handle, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == 0 && count > 0)
        m_endOfFile = true;
    return static_cast<int64_t>(done);
}

bool LFile::Flush()
{
    return IsOpen() && m_writable && ::fsync(m_handle) == 0;
}

void LFile::Close()
{
    if (!IsOpen())
        return;
    Flush();
    ::close(m_handle);
    m_handle = kInvalidHandle;
}

LFileStamp LFile::GetStamp() const
{
    struct stat st;
    if (!IsOpen() || ::fstat(m_handle, &st) != 0)
        return LFileStamp();
    return StampOf(st);
}

// ---- file system ----

IFileSystem& IFileSystem::System()
{
    static LSystemFileSystem system;
    return system;
}

int LSystemFileSystem::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int LSystemFileSystem::MakeTemp(std::string& pathTemplate) { return ::mkostemp(pathTemplate.data(), O_CLOEXEC); }
ssize_t LSystemFileSystem::Write(int fd, const void* data, size_t count) { return ::write(fd, data, count); }
int LSystemFileSystem::Sync(int fd) { return ::fsync(fd); }
int LSystemFileSystem::Close(int fd) { return ::close(fd); }
int LSystemFileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int LSystemFileSystem::Unlink(const char* path) { return ::unlink(path); }

namespace {

LString OpenForWritingText(const LString& path)
{
    return "Unable to open '" + path + "' for writing!";
}

[[noreturn]] void ThrowWriteFailure(const LString& path, int error)
{
    throw LFileException("Unable to write '" + path + "': " + std::strerror(error));
}

// The file a write to path lands in: the target of a symbolic link, so that
// renaming over it does not turn the link into a plain file.
std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

}  // namespace

LFileStamp ReplaceFile(const LString& path, const std::string& bytes, IFileSystem& fs)
{
    if (path.empty())
        throw LFileException(OpenForWritingText(path));
    const std::string target = ResolveTarget(path);

    // An existing file must be one we could write in place; renaming over a
    // read-only file would otherwise succeed wherever the folder is writable.
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode))
            throw LFileException(OpenForWritingText(path));
        const int probe = fs.Open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
        if (probe < 0)
            throw LFileException(OpenForWritingText(path));
        fs.Close(probe);
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Short enough for any name length limit, hidden, and named after the file.
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base.substr(0, 200) + ".XXXXXX";
    const int fd = fs.MakeTemp(temp);
    if (fd < 0)
        throw LFileException(OpenForWritingText(path));

    auto fail = [&](int error, bool open) {
        if (open)
            fs.Close(fd);
        fs.Unlink(temp.c_str());
        ThrowWriteFailure(path, error);
    };

    if (exists) {
        // Ownership only changes for a privileged writer; failing is harmless.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            fail(errno, true);
    } else if (::fchmod(fd, 0644) != 0) {
        fail(errno, true);
    }

    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = fs.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, true);
        }
        if (n == 0)
            fail(EIO, true);
        done += static_cast<size_t>(n);
    }
    if (fs.Sync(fd) != 0)
        fail(errno, true);
    // Taken before the rename, so a change another process makes right after
    // it still shows as a different version.
    struct stat written;
    const LFileStamp stamp = ::fstat(fd, &written) == 0 ? StampOf(written) : LFileStamp();
    if (fs.Close(fd) != 0)
        fail(errno, false);
    if (fs.Rename(temp.c_str(), target.c_str()) != 0)
        fail(errno, false);

    // Make the rename itself durable; the new content is in place either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return stamp;
}

}  // namespace QVFC
