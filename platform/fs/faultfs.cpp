/*
 * Puts a rule in front of file operations so that a test can make a chosen step fail. Each
 * override describes its step to Ask, which records it, consults the current rule and sets errno
 * for a fault; without a fault the step goes on to the FileSystem base class. Apart from Close and
 * Unmap, a step told to fail returns before the real call, so the disk stays as it was. Descriptor
 * steps get their path from m_paths, which Open and MakeTemp fill and Close empties. One mutex
 * guards the rule, the record and that map, and it is not held while a rule or a base call runs.
 */
#include "platform/fs/faultfs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {

// m_installed is declared last in the class, so the object becomes the current file system only
// once its mutex, rule and maps exist.
FaultyFileSystem::FaultyFileSystem(Rule rule) : m_rule(std::move(rule)), m_installed(*this) {}

// Members go in reverse order: m_installed puts the previous file system back first, while the
// rest is still alive. Nested instances must therefore end in the opposite order to their start.
FaultyFileSystem::~FaultyFileSystem() = default;

// Only the rule changes; recorded calls and known descriptor paths stay. A step that has already
// copied the old rule in Ask still finishes with it.
void FaultyFileSystem::SetRule(Rule rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rule = std::move(rule);
}

void FaultyFileSystem::FailNth(Op op, int n, int error, std::string pathPart)
{
    // Ask copies the rule for every step, so the count lives behind a shared pointer; a plain
    // captured number would start again from 0 in each copy. With n = 2 the matching steps count
    // 1, 2, 3 and only the second fails.
    auto seen = std::make_shared<int>(0);
    SetRule([=](const Call& c) {
        if (c.op != op || c.path.find(pathPart) == std::string::npos)
            return Fault::None();
        return ++*seen == n ? Fault::Error(error) : Fault::None();
    });
}

std::vector<Call> FaultyFileSystem::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Does not restart a count begun by FailNth, which belongs to the rule.
void FaultyFileSystem::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

Fault FaultyFileSystem::Ask(Op op, const std::string& path, const std::string& target, int64_t position,
                            size_t count)
{
    Call call{op, path, target, position, count};
    Rule rule;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the rule answers, so steps that are made to fail appear in Calls() too.
        m_calls.push_back(call);
        rule = m_rule;
    }
    // Asked outside the lock: a rule may look at files itself.
    const Fault fault = rule ? rule(call) : Fault::None();
    // errno is left alone when nothing fails; a short write that needs an error sets its own.
    if (fault.error != 0)
        errno = fault.error;
    return fault;
}

// Takes the mutex itself, which is not recursive, so no caller may hold it. The path is the one
// given at opening: a later rename does not change it. Empty when the kernel gives no path either.
std::string FaultyFileSystem::PathOf(int fd) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_paths.find(fd);
        if (it != m_paths.end())
            return it->second;
    }
    // A descriptor opened before this file system was installed: the kernel
    // knows its path.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    // readlink adds no terminating zero, so the length comes from n.
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

int FaultyFileSystem::Open(const char* path, int flags, mode_t mode)
{
    struct stat st;
    // Creation is its own kind of step: O_CREAT on a name that already exists is asked as
    // Op::Open. The direct ::stat keeps this look out of the record.
    const bool creates = (flags & O_CREAT) != 0 && ::stat(path, &st) != 0;
    if (Ask(creates ? Op::Create : Op::Open, path).error != 0)
        return -1;
    const int fd = FileSystem::Open(path, flags, mode);
    if (fd >= 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths[fd] = path;
    }
    return fd;
}

int FaultyFileSystem::Access(const char* path, int mode)
{
    // Counts towards a FailNth on Op::Open, as a real open does.
    if (Ask(Op::Open, path).error != 0)
        return -1;
    return FileSystem::Access(path, mode);
}

int FaultyFileSystem::MakeTemp(std::string& pathTemplate, int suffixLength)
{
    // The rule sees the template, as the final name does not exist yet; later steps on the
    // descriptor show the name that was made.
    if (Ask(Op::Create, pathTemplate).error != 0)
        return -1;
    const int fd = FileSystem::MakeTemp(pathTemplate, suffixLength);
    if (fd >= 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths[fd] = pathTemplate;
    }
    return fd;
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t count)
{
    // Seeking by 0 from the current place reads the position without moving it, and going straight
    // to the kernel records no Seek step.
    if (Ask(Op::Read, PathOf(fd), {}, ::lseek(fd, 0, SEEK_CUR), count).error != 0)
        return -1;
    return FileSystem::Read(fd, buffer, count);
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, size_t count, off_t offset)
{
    if (Ask(Op::Read, PathOf(fd), {}, offset, count).error != 0)
        return -1;
    return FileSystem::ReadAt(fd, buffer, count, offset);
}

ssize_t FaultyFileSystem::Write(int fd, const void* data, size_t count)
{
    const Fault fault = Ask(Op::Write, PathOf(fd), {}, ::lseek(fd, 0, SEEK_CUR), count);
    if (fault.error != 0)
        return -1;
    // Only Write heeds shortWrite. With a limit of 100, a 4096-byte call writes at most 100 bytes
    // and returns the real count; a caller that loops, such as WriteAll, then asks the rule again
    // for the rest.
    if (fault.shortWrite) {
        if (fault.limit == 0) {
            // No room at all is reported as a full disk rather than as a write of 0 bytes.
            errno = ENOSPC;
            return -1;
        }
        count = std::min(count, fault.limit);
    }
    return FileSystem::Write(fd, data, count);
}

off_t FaultyFileSystem::Seek(int fd, off_t offset, int whence)
{
    // position holds the offset as passed, not the resulting place; whence is not recorded.
    if (Ask(Op::Seek, PathOf(fd), {}, offset).error != 0)
        return -1;
    return FileSystem::Seek(fd, offset, whence);
}

int FaultyFileSystem::SetLength(int fd, off_t length)
{
    // position carries the new length here.
    if (Ask(Op::SetLength, PathOf(fd), {}, length).error != 0)
        return -1;
    return FileSystem::SetLength(fd, length);
}

int FaultyFileSystem::Flush(int fd)
{
    if (Ask(Op::Flush, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::Flush(fd);
}

int FaultyFileSystem::FlushFileSystem(int fd)
{
    if (Ask(Op::Flush, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::FlushFileSystem(fd);
}

int FaultyFileSystem::Close(int fd)
{
    // The path is read before its entry goes, and the entry goes before the real close: once
    // closed, the number may be given to another thread's Open, whose new entry must not be
    // erased.
    const std::string path = PathOf(fd);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.erase(fd);
    }
    // A descriptor is released even when its close is made to fail, as
    // close(2) does on Linux.
    const Fault fault = Ask(Op::Close, path);
    const int result = FileSystem::Close(fd);
    if (fault.error != 0) {
        // Set again because the real close may have changed errno since Ask.
        errno = fault.error;
        return -1;
    }
    return result;
}

int FaultyFileSystem::Rename(const char* from, const char* to)
{
    if (Ask(Op::Rename, from, to).error != 0)
        return -1;
    return FileSystem::Rename(from, to);
}

int FaultyFileSystem::RenameNoReplace(const char* from, const char* to)
{
    // Same kind as Rename, so a FailNth count covers both. The base class's fallback through a
    // hard link is not asked about separately.
    if (Ask(Op::Rename, from, to).error != 0)
        return -1;
    return FileSystem::RenameNoReplace(from, to);
}

int FaultyFileSystem::Exchange(const char* first, const char* second)
{
    if (Ask(Op::Exchange, first, second).error != 0)
        return -1;
    return FileSystem::Exchange(first, second);
}

int FaultyFileSystem::Remove(const char* path)
{
    if (Ask(Op::Remove, path).error != 0)
        return -1;
    return FileSystem::Remove(path);
}

int FaultyFileSystem::MakeFolder(const char* path, mode_t mode)
{
    if (Ask(Op::MakeFolder, path).error != 0)
        return -1;
    return FileSystem::MakeFolder(path, mode);
}

int FaultyFileSystem::MakeTempFolder(std::string& pathTemplate)
{
    if (Ask(Op::MakeFolder, pathTemplate).error != 0)
        return -1;
    return FileSystem::MakeTempFolder(pathTemplate);
}

int FaultyFileSystem::RemoveFolder(const char* path)
{
    if (Ask(Op::RemoveFolder, path).error != 0)
        return -1;
    return FileSystem::RemoveFolder(path);
}

int FaultyFileSystem::Stat(const char* path, struct stat* status)
{
    if (Ask(Op::Stat, path).error != 0)
        return -1;
    return FileSystem::Stat(path, status);
}

int FaultyFileSystem::LinkStat(const char* path, struct stat* status)
{
    if (Ask(Op::Stat, path).error != 0)
        return -1;
    return FileSystem::LinkStat(path, status);
}

int FaultyFileSystem::StatAt(int folderFd, const char* name, struct stat* status)
{
    std::string path = PathOf(folderFd);
    // Joins folder and name with one slash: "/d" and "a" give "/d/a", while "/" gives "/a".
    if (!path.empty() && path.back() != '/')
        path += '/';
    if (Ask(Op::Stat, path + name).error != 0)
        return -1;
    return FileSystem::StatAt(folderFd, name, status);
}

int FaultyFileSystem::FileStat(int fd, struct stat* status)
{
    if (Ask(Op::Stat, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::FileStat(fd, status);
}

int FaultyFileSystem::SetMode(int fd, mode_t mode)
{
    // Changes of mode, owner and times share Op::SetStatus, so a count on that kind runs across
    // them.
    if (Ask(Op::SetStatus, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::SetMode(fd, mode);
}

int FaultyFileSystem::SetPathMode(const char* path, mode_t mode)
{
    if (Ask(Op::SetStatus, path).error != 0)
        return -1;
    return FileSystem::SetPathMode(path, mode);
}

int FaultyFileSystem::SetOwner(int fd, uid_t owner, gid_t group)
{
    if (Ask(Op::SetStatus, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::SetOwner(fd, owner, group);
}

int FaultyFileSystem::SetTimes(int fd, const struct timespec times[2])
{
    if (Ask(Op::SetStatus, PathOf(fd)).error != 0)
        return -1;
    return FileSystem::SetTimes(fd, times);
}

int FaultyFileSystem::SetPathTimes(const char* path, const struct timespec times[2])
{
    if (Ask(Op::SetStatus, path).error != 0)
        return -1;
    return FileSystem::SetPathTimes(path, times);
}

int FaultyFileSystem::Lock(int fd, int operation)
{
    // position carries the flock operation, so a rule can tell a lock from an unlock.
    if (Ask(Op::Lock, PathOf(fd), {}, operation).error != 0)
        return -1;
    return FileSystem::Lock(fd, operation);
}

void* FaultyFileSystem::Map(int fd, size_t length, int protection)
{
    if (Ask(Op::Map, PathOf(fd), {}, 0, length).error != 0)
        return MAP_FAILED;
    return FileSystem::Map(fd, length, protection);
}

// Syncs and unmaps name no file; they are asked under the empty path.
int FaultyFileSystem::SyncMap(void* address, size_t length, int flags)
{
    if (Ask(Op::Map, {}, {}, flags, length).error != 0)
        return -1;
    return FileSystem::SyncMap(address, length, flags);
}

int FaultyFileSystem::Unmap(void* address, size_t length)
{
    // Always let go of the view, so a failed step leaks no mapping.
    const int result = FileSystem::Unmap(address, length);
    // Asked after the real unmap, so a fault's errno is the last one set.
    if (Ask(Op::Map, {}, {}, 0, length).error != 0)
        return -1;
    return result;
}

int FaultyFileSystem::ListFolder(const char* path, std::vector<std::string>& names)
{
    // Cleared before asking, so a failed listing leaves no old names, as in the base class.
    names.clear();
    if (Ask(Op::ListFolder, path).error != 0)
        return -1;
    return FileSystem::ListFolder(path, names);
}

FaultScope::FaultScope(ErrorRule rule)
    : FaultyFileSystem([rule = std::move(rule)](const Call& c) {
          // A result of 0 becomes Fault::Error(0), which equals Fault::None(). The short form
          // cannot ask for short writes and does not see a rename's target.
          return Fault::Error(rule(c.op, c.path, c.position, c.count));
      })
{
}

}  // namespace platform::fs
