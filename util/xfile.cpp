#include "util/xfile.h"

#include "util/nativepath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace {

namespace fs = platform::fs;

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves `count` bytes with `step(done)` (one read or write from offset
// `done`), again after a signal, until all are moved or a step moves none.
// 0 or the error number of MapSystemErrorToErrno.
template <class Step>
int TransferAll(uint32_t count, uint32_t* done, Step step) {
    while (*done < count) {
        ssize_t n = step(*done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return MapSystemErrorToErrno();
        }
        if (n == 0) {
            break;
        }
        *done += static_cast<uint32_t>(n);
    }
    return 0;
}

// The error number of MapSystemErrorToErrno for an errno value.
int Mapped(int systemError) {
    errno = systemError;
    return MapSystemErrorToErrno();
}

}  // namespace

XFile::~XFile() {
    // A file given up while an exception unwinds past it was not finished:
    // a pending replacement must not go over the original.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen)
        Abandon();
    else
        (void)Close();  // a failure is in the error state already
}

void XFile::Fail(int systemError) {
    m_lastSystemError = static_cast<uint32_t>(systemError);
    errno = systemError;
    int cErrno = MapSystemErrorToErrno();
    ReportError(cErrno, m_name.c_str());
}

int64_t XFile::GetPosition() const {
    if (m_fd < 0) {
        return -1;
    }
    off_t pos = fs::Current().Seek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int XFile::CreateHandle(const std::string& nativePath, uint32_t mode) {
    // The content goes to a temporary beside the file first; the file, old
    // or new, is replaced only when the new one is complete. A file we may
    // not write is not replaced behind its owner's back through the folder.
    fs::FileReplacement::Options options;
    options.scratch = (mode & kXFileScratch) != 0;
    if (int e = m_replacement.Begin(nativePath, options); e != 0) {
        return Mapped(e);
    }
    m_fd = m_replacement.Descriptor();
    m_replacing = true;
    return 0;
}

int XFile::OpenHandle(const std::string& nativePath, uint32_t mode) {
    fs::FileSystem& files = fs::Current();
    const int flags = (mode & 0x3) != 0 ? O_RDWR : O_RDONLY;
    int fd = files.Open(nativePath.c_str(), flags, 0);
    if (fd < 0) {
        return MapSystemErrorToErrno();
    }
    struct stat st;
    if (files.FileStat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder is not a file: refuse it.
        (void)files.Close(fd);  // the failure above is the one answered
        return Mapped(EACCES);
    }
    m_fd = fd;
    return 0;
}

int XFile::CloseHandle() {
    if (m_fd < 0) {
        return 0;
    }
    int fd = m_fd;
    m_fd = -1;
    return fs::Current().Close(fd) != 0 ? MapSystemErrorToErrno() : 0;
}

int XFile::ReadHandle(void* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    fs::FileSystem& files = fs::Current();
    auto* out = static_cast<char*>(buffer);
    return TransferAll(count, got, [&](uint32_t done) { return files.Read(m_fd, out + done, count - done); });
}

int XFile::WriteHandle(const void* buffer, uint32_t count, uint32_t* written) {
    *written = 0;
    fs::FileSystem& files = fs::Current();
    const auto* in = static_cast<const char*>(buffer);
    return TransferAll(count, written, [&](uint32_t done) { return files.Write(m_fd, in + done, count - done); });
}

int XFile::FlushHandle() {
    if (fs::Current().Flush(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        return MapSystemErrorToErrno();
    }
    return 0;
}

bool XFile::Open(const std::string& name, uint32_t mode) {
    // A caller that wrote to the file before checks its Close itself.
    static_cast<void>(Close());
    m_uncaughtAtOpen = std::uncaught_exceptions();
    m_name = name;
    m_nativePath = NativePath(StoredPath(name)).native();
    m_writeFailed = false;
    m_replacing = false;
    int result;
    if ((mode & kXFileCreate) != 0) {
        result = CreateHandle(m_nativePath, mode);
    } else {
        result = OpenHandle(m_nativePath, mode);
    }
    if (result != 0) {
        m_lastSystemError = static_cast<uint32_t>(result);
        ReportError(result, m_name.c_str());
        return false;
    }
    return true;
}

int64_t XFile::Seek(int64_t offset, int origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    int e = m_fd < 0 ? EBADF : 0;
    off_t pos = -1;
    if (e == 0) {
        pos = fs::Current().Seek(m_fd, static_cast<off_t>(offset), whence);
        if (pos < 0) {
            e = errno;
        }
    }
    if (e != 0) {
        m_lastSystemError = static_cast<uint32_t>(e);
        errno = EINVAL;
        XErrReport("XERR_FILEBADSEEK", m_name.c_str());
        return -1;
    }
    return static_cast<int64_t>(pos);
}

bool XFile::SetLength(int64_t length) {
    if (Seek(length, 0) < 0) {
        return false;
    }
    int e = 0;
    if (fs::Current().SetLength(m_fd, static_cast<off_t>(length)) != 0) {
        e = errno;
    }
    if (e != 0) {
        Fail(e);
        return false;
    }
    return true;
}

int64_t XFile::GetLength() {
    int64_t saved = GetPosition();
    if (saved < 0) {
        XErrReport("XERR_FILEBADSEEK", m_name.c_str());
        return -1;
    }
    int64_t end = Seek(0, 2);
    if (Seek(saved, 0) < 0) {
        return -1;
    }
    return end;
}

int32_t XFile::Read(void* buffer, uint32_t count) {
    if (m_fd < 0) {
        Fail(EBADF);
        return -1;
    }
    uint32_t got = 0;
    int result = ReadHandle(buffer, count, &got);
    if (result != 0) {
        m_lastSystemError = static_cast<uint32_t>(result);
        ReportError(result, m_name.c_str());
        return -1;
    }
    return static_cast<int32_t>(got);
}

bool XFile::Write(const void* buffer, uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    uint32_t written = 0;
    int result = WriteHandle(buffer, count, &written);
    if (result != 0) {
        m_writeFailed = true;
        m_lastSystemError = static_cast<uint32_t>(result);
        ReportError(result, m_name.c_str());
        return false;
    }
    if (written < count) {
        m_writeFailed = true;
        ReportError(ENOSPC, m_name.c_str());
        return false;
    }
    return true;
}

bool XFile::Flush() {
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    int result = FlushHandle();
    if (result != 0) {
        m_lastSystemError = static_cast<uint32_t>(result);
        ReportError(result, m_name.c_str());
        return false;
    }
    return true;
}

bool XFile::Close() {
    if (m_fd < 0) {
        return true;
    }
    if (!m_replacing) {
        int result = CloseHandle();
        if (result != 0) {
            m_lastSystemError = static_cast<uint32_t>(result);
            ReportError(result, m_name.c_str());
            return false;
        }
        return true;
    }

    // A replacement: only a complete, flushed file goes over the original.
    m_replacing = false;
    m_fd = -1;  // the replacement owns the descriptor
    if (m_writeFailed) {
        m_replacement.Abandon();
        return false;  // the failed write was reported already
    }
    if (int e = m_replacement.Commit(); e != 0) {
        const int result = Mapped(e);
        m_lastSystemError = static_cast<uint32_t>(result);
        ReportError(result, m_name.c_str());
        return false;
    }
    return true;
}

void XFile::Abandon() {
    if (m_fd < 0) {
        return;
    }
    if (m_replacing) {
        m_replacing = false;
        m_fd = -1;
        m_replacement.Abandon();
        return;
    }
    (void)CloseHandle();  // given up: nothing of it is kept
}

int XFile::GetAttributes(const std::string& name, uint8_t* attributes) {
    const std::string native = NativePath(StoredPath(name)).native();
    *attributes = 0;
    struct stat st;
    if (fs::Current().Stat(native.c_str(), &st) != 0) {
        return MapSystemErrorToErrno();
    }
    uint8_t a = 0;
    if (S_ISDIR(st.st_mode)) {
        a |= kXAttrFolder;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        a |= kXAttrReadOnly;
    }
    const std::string base = BaseOf(native.size() > 1 && native.back() == '/'
                                        ? native.substr(0, native.size() - 1)
                                        : native);
    if (!base.empty() && base[0] == '.' && base != "." && base != "..") {
        a |= kXAttrHidden;
    }
    *attributes = a;
    return 0;
}

int XFile::SetAttributes(const std::string& name, uint8_t attributes) {
    const std::string native = NativePath(StoredPath(name)).native();
    struct stat st;
    if (fs::Current().Stat(native.c_str(), &st) != 0) {
        return MapSystemErrorToErrno();
    }
    mode_t mode = st.st_mode & 07777;
    if ((attributes & kXAttrReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && fs::Current().SetPathMode(native.c_str(), mode) != 0) {
        return MapSystemErrorToErrno();
    }
    return 0;
}
