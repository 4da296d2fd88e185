// Opening a load file for reading, shared by the manager's check and the
// parser: the path as a caller gives it (native, or stored text with
// backslashes), a regular file only, and the cause code a failure has in the
// wizards' message ("CFile cause %d", the codes of the platform's file
// exception).
#pragma once

#include "util/nativepath.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace loadfileio {

// The file exception's causes: generic, not found, bad path, too many open
// files, access denied.
inline int CauseOfErrno(int error)
{
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    default: return 1;
    }
}

// A descriptor open for reading, or -1 with cause set. A folder or a
// device is refused as the platform refuses to open a folder as a file;
// a named pipe is never waited on.
inline int OpenForReading(const std::string& path, int& cause)
{
    cause = 0;
    const NativePath native{StoredPath(path)};
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        cause = CauseOfErrno(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        cause = 5;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace loadfileio
