// The one file layer every library writes and reads files through.
//
// FileSystem is the seam: the system calls on files and folders, each
// returning what the POSIX call returns and setting errno the same way. The
// real one passes them through; tests install another (FaultyFileSystem in
// faultfs.h) to make a step fail, write short or run out of space.
//
// FileReplacement is the one way to give a file new contents: a temporary
// in the target's folder is written, flushed to disk, given the target's
// mode and owner and renamed over it; then the folder is flushed. A
// symbolic link stays a link and the file it names is replaced. Until the
// rename the target is untouched; any failure removes the temporary.
//
// Paths here are native paths. Failures are answered as errno values (0 for
// success); nothing throws except std::bad_alloc. Threads: the calls are
// safe on any thread; installing a file system (ScopedFileSystem) is for
// tests, while no other thread uses the file layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace platform::fs {

// The steps a file system carries out; a test form fails them by kind.
enum class Op {
    Open,          // opening an existing file
    Create,        // making a new file, a temporary among them
    Read,
    Write,
    Seek,
    SetLength,     // truncate
    Flush,         // fsync
    Close,
    Rename,
    Exchange,      // two names swapped in one step
    Remove,        // unlink
    MakeFolder,
    RemoveFolder,
    Stat,
    SetStatus,     // mode, owner and times
    ListFolder,    // reading the names of a folder
    Lock,          // flock
    Map,           // mapping a file into memory, syncing or unmapping it
};

const char* OpName(Op op);

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // open(2); O_CLOEXEC is always added.
    virtual int Open(const char* path, int flags, mode_t mode);
    // Whether the file could be opened for `mode` (R_OK, W_OK, ...) by this
    // process's effective user, without opening it: faccessat(2) with
    // AT_EACCESS. For a file another part of the process may hold POSIX
    // locks on (a database): closing any descriptor of a file drops them all.
    virtual int Access(const char* path, int mode);
    // mkostemps(3): the six X's before the last suffixLength characters of
    // the template are replaced in place; the file is made 0600.
    virtual int MakeTemp(std::string& pathTemplate, int suffixLength = 0);
    virtual ssize_t Read(int fd, void* buffer, size_t count);
    virtual ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset);
    virtual ssize_t Write(int fd, const void* data, size_t count);
    virtual off_t Seek(int fd, off_t offset, int whence);
    virtual int SetLength(int fd, off_t length);
    [[nodiscard]] virtual int Flush(int fd);
    // syncfs(2): every written file of the file system that holds fd
    // reaches the disk, at the cost of one flush.
    [[nodiscard]] virtual int FlushFileSystem(int fd);
    [[nodiscard]] virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    // A rename that fails with EEXIST instead of replacing an existing name.
    virtual int RenameNoReplace(const char* from, const char* to);
    // renameat2(2) with RENAME_EXCHANGE: the two existing names (files or
    // folders) trade places at once, so a reader finds one or the other,
    // never neither.
    virtual int Exchange(const char* first, const char* second);
    virtual int Remove(const char* path);
    virtual int MakeFolder(const char* path, mode_t mode);
    // mkdtemp(3), in place like MakeTemp; 0 or -1.
    virtual int MakeTempFolder(std::string& pathTemplate);
    virtual int RemoveFolder(const char* path);
    // stat(2) (follows links) and lstat(2).
    virtual int Stat(const char* path, struct stat* status);
    virtual int LinkStat(const char* path, struct stat* status);
    virtual int FileStat(int fd, struct stat* status);
    // fstatat(2) of a name in the folder open at folderFd (follows links):
    // no walk of the folder's own path.
    virtual int StatAt(int folderFd, const char* name, struct stat* status);
    virtual int SetMode(int fd, mode_t mode);
    virtual int SetPathMode(const char* path, mode_t mode);
    virtual int SetOwner(int fd, uid_t owner, gid_t group);
    // futimens(2) and utimensat(2) with the same meaning of UTIME_OMIT.
    virtual int SetTimes(int fd, const struct timespec times[2]);
    virtual int SetPathTimes(const char* path, const struct timespec times[2]);
    // The names of the folder at path ("." and ".." left out), in the order
    // the system gives them; 0, or -1 with errno as opendir(3) sets it.
    virtual int ListFolder(const char* path, std::vector<std::string>& names);
    // flock(2).
    virtual int Lock(int fd, int operation);
    // mmap(2) of length bytes of fd from offset 0, shared; MAP_FAILED with
    // errno on failure. SyncMap is msync(2), Unmap munmap(2).
    virtual void* Map(int fd, size_t length, int protection);
    virtual int SyncMap(void* address, size_t length, int flags);
    virtual int Unmap(void* address, size_t length);
};

// The real file system.
FileSystem& System();
// The file system every caller goes through: System() unless a test
// installed another.
FileSystem& Current();

// Installs a file system for its lifetime, then the one before back.
class ScopedFileSystem {
public:
    explicit ScopedFileSystem(FileSystem& fs);
    ~ScopedFileSystem();
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

private:
    FileSystem* m_previous;
};

// The mode a new file gets: 0666 less the process umask. The umask is read
// once from /proc/self/status, the one way to learn it without setting it
// (setting it for a moment races every thread that creates a file).
mode_t NewFileMode();

// The file a write to path lands in: the end of a chain of symbolic links
// (relative links resolved against their folder), or path itself.
std::string ResolveLinks(const std::string& path);

// Writes all of count bytes, again after a signal; 0 or an errno value (EIO
// when the file system takes no more).
[[nodiscard]] int WriteAll(int fd, const void* data, size_t count);

// One replacement of a file's contents; see the top of this file. Use:
//   FileReplacement r;
//   if (int e = r.Begin(path)) ...;   write r.Descriptor() or r.TempPath()
//   if (int e = r.Commit()) ...;
// A replacement neither committed nor abandoned is abandoned when it goes.
class FileReplacement {
public:
    struct Options {
        // The new file's mode; by default the target's, or NewFileMode()
        // for a new one.
        bool haveMode = false;
        mode_t mode = 0;
        // Replace a target that is read only (its folder permitting), as a
        // copy onto it does; by default such a target is refused (EACCES).
        bool overwriteReadOnly = false;
        // Replace a symbolic link itself instead of the file it names.
        bool replaceLink = false;
        // Make a new file only: EEXIST when the target exists, at Begin or
        // (made meanwhile by another) at Commit.
        bool exclusive = false;
        // A file in a private working folder that only this run reads back
        // (an archive extracted to work on): neither it nor its folder is
        // flushed to the disk, since a crash loses the folder anyway.
        bool scratch = false;
        // With scratch and exclusive: a new file of such a folder is made
        // at the target itself by one exclusive open (an existing name, a
        // link among them, answers EEXIST), with no temporary, rename or
        // mode change, since nothing reads the folder before the file is
        // complete; Abandon removes the file. EINVAL without both.
        bool inPlace = false;
    };

    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the temporary beside target. 0, or EACCES for a target that is
    // not a regular file or may not be written, or the errno of the step
    // that failed.
    [[nodiscard]] int Begin(const std::string& target);
    [[nodiscard]] int Begin(const std::string& target, const Options& options);

    // The open temporary (read and write); -1 before Begin or after Commit.
    int Descriptor() const { return m_fd; }
    const std::string& TempPath() const { return m_temp; }
    // The file that will be replaced (links resolved).
    const std::string& Target() const { return m_target; }

    // Flushes and closes the temporary, renames it over the target and
    // flushes the folder. 0 or the errno of the step that failed; after a
    // failure the target is as it was and the temporary gone.
    [[nodiscard]] int Commit();
    // Removes the temporary; the target stays as it was.
    void Abandon();

private:
    friend class FileReplacementSet;

    int m_fd = -1;
    std::string m_temp;
    std::string m_target;
    bool m_exclusive = false;
    bool m_scratch = false;
    bool m_inPlace = false;
    bool m_haveOwner = false;
    uid_t m_owner = 0;
    gid_t m_group = 0;
};

// Several files given new contents as one (a report page and the files it
// names): each is written to a temporary beside its target as a
// FileReplacement writes one, then closed, so one descriptor is open at a
// time however many files there are. Until Commit every target is as it
// was; Abandon, or the end of the set, removes every temporary.
//
// Commit flushes the temporaries to the disk, one by one when there are
// few (kFlushEachUpTo) and otherwise with one flush of each file system
// they are on (an fsync costs milliseconds, so thousands of them would take
// minutes), then renames each over its target in the order they were
// begun (a later one for the same target wins) and flushes each folder
// once. A rename that fails leaves the files renamed before it in place,
// removes the rest and answers its errno.
//
//   FileReplacementSet set;
//   for (...) { if (int e = set.Begin(path)) ...; write set.Descriptor(); if (int e = set.End()) ...; }
//   if (int e = set.Commit()) ...;
class FileReplacementSet {
public:
    // Up to this many files are flushed one by one.
    static constexpr size_t kFlushEachUpTo = 8;

    FileReplacementSet() = default;
    ~FileReplacementSet();
    FileReplacementSet(const FileReplacementSet&) = delete;
    FileReplacementSet& operator=(const FileReplacementSet&) = delete;

    // Begins the next file (a file still open is dropped): its temporary,
    // mode and owner as FileReplacement::Begin makes them. The options
    // exclusive, scratch and inPlace are not taken (EINVAL). 0 or an errno.
    [[nodiscard]] int Begin(const std::string& target, const FileReplacement::Options& options = {});
    // The open temporary of the file begun; -1 when none is open.
    int Descriptor() const { return m_current.Descriptor(); }
    // The file begun is complete: its temporary is closed and kept for
    // Commit. 0, or an errno (then that file is dropped).
    [[nodiscard]] int End();
    // Drops the file begun; the files ended stay.
    void Drop() { m_current.Abandon(); }
    // Files ended and waiting for Commit.
    size_t Count() const { return m_staged.size(); }

    // Puts every file ended in place (a file still open is dropped first).
    // 0, or the errno of the step that failed; the set is empty after it.
    [[nodiscard]] int Commit();
    // Removes every temporary; no target changes.
    void Abandon();

private:
    struct Staged {
        std::string temp;
        std::string target;
        dev_t device;
    };
    FileReplacement m_current;
    std::vector<Staged> m_staged;
};

// Gives the file at path exactly these bytes through a FileReplacement.
// 0 or an errno value.
[[nodiscard]] int ReplaceFileContents(const std::string& path, const void* data, size_t size);
[[nodiscard]] int ReplaceFileContents(const std::string& path, const void* data, size_t size,
                        const FileReplacement::Options& options);

// Replaces target with a complete copy of the file at source, wherever it
// lives (another file system too). The copy takes the source's mode and
// times unless options give a mode. 0 or an errno value.
[[nodiscard]] int ReplaceWithCopy(const std::string& source, const std::string& target,
                    const FileReplacement::Options& options);

// Gives target the bytes of the file at source, as a save does: through a
// FileReplacement with options, so that an existing target keeps its mode
// and owner and a link stays a link (unlike ReplaceWithCopy, whose target
// becomes a copy of source, its mode and times too). For a finished
// temporary put in place of a user's file. 0 or an errno value.
[[nodiscard]] int ReplaceContentsWithFile(const std::string& source, const std::string& target,
                            const FileReplacement::Options& options);

// Moves source to target: a rename where both share a file system, else a
// complete copy put in place by ReplaceWithCopy (the source's mode and
// times kept), then source removed. An existing target is replaced only by
// the whole file. 0 or an errno value.
[[nodiscard]] int MoveFile(const std::string& source, const std::string& target);

// Flushes the folder of path, so a rename in it reaches the disk.
void FlushFolderOf(const std::string& path);

}  // namespace platform::fs
