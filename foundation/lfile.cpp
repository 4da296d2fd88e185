#include "foundation/lfile.h"

#include "foundation/lexception.h"
#include "platform/fs/fs.h"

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
    (void)Flush();  // nothing is written through LFile; a caller that needs an fsync calls Flush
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

uint32_t LFile::GetSize() const
{
    if (!IsOpen())
        return 0;
    struct stat st;
    if (::fstat(m_handle, &st) != 0 || st.st_size < 0 || st.st_size > static_cast<off_t>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(st.st_size);
}

// ---- replacing a file ----

namespace {

LString OpenForWritingText(const LString& path)
{
    return "Unable to open '" + path + "' for writing!";
}

[[noreturn]] void ThrowWriteFailure(const LString& path, int error)
{
    throw LFileException("Unable to write '" + path + "': " + std::strerror(error));
}

}  // namespace

LFileStamp ReplaceFile(const LString& path, const std::string& bytes)
{
    platform::fs::FileReplacement replacement;
    if (path.empty() || replacement.Begin(path) != 0)
        throw LFileException(OpenForWritingText(path));
    if (const int e = platform::fs::WriteAll(replacement.Descriptor(), bytes.data(), bytes.size()); e != 0)
        ThrowWriteFailure(path, e);
    // Taken before the rename, so a change another process makes right after
    // it still shows as a different version.
    struct stat written;
    const LFileStamp stamp =
        platform::fs::Current().FileStat(replacement.Descriptor(), &written) == 0 ? StampOf(written) : LFileStamp();
    if (const int e = replacement.Commit(); e != 0)
        ThrowWriteFailure(path, e);
    return stamp;
}

}  // namespace QVFC
