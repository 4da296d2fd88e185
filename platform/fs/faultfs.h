// The test form of the file layer: a file system that asks a rule before
// each step and fails it, writes short or lets it through; the steps it
// lets through go to the real file system. It installs itself as the
// current file system for its lifetime.
//
//   FaultyFileSystem fs([&](const Call& c) {
//       return c.op == Op::Write && c.position >= 8192 ? Fault::Error(ENOSPC) : Fault::None();
//   });
//
// FailNth makes the n-th step of a kind (counted from 1) on paths that
// contain a text fail; Calls() tells what was asked, for a conformance
// suite that fails each step of a writer in turn.
//
// Threads: a rule may be asked from any thread the file layer runs on; the
// call record is guarded. Install it while no other thread uses the file
// layer.
#pragma once

#include "platform/fs/fs.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform::fs {

// One step as the rule sees it. path is the path the step works on (the
// path a descriptor was opened with for descriptor steps; the source for a
// rename); position and count describe reads and writes.
struct Call {
    Op op;
    std::string path;
    std::string target;  // a rename's new name
    int64_t position = 0;
    size_t count = 0;
};

struct Fault {
    int error = 0;           // fail with this errno
    bool shortWrite = false; // write only `limit` bytes of the call
    size_t limit = 0;

    static Fault None() { return {}; }
    static Fault Error(int e) { return {e, false, 0}; }
    static Fault Short(size_t bytes) { return {0, true, bytes}; }
};

class FaultyFileSystem : public FileSystem {
public:
    using Rule = std::function<Fault(const Call&)>;

    explicit FaultyFileSystem(Rule rule = {});
    ~FaultyFileSystem() override;

    // Replaces the rule.
    void SetRule(Rule rule);
    // The n-th step of kind op (from 1) whose path contains pathPart fails
    // with error; every other step goes ahead.
    void FailNth(Op op, int n, int error, std::string pathPart = {});
    // The steps asked for so far, in order.
    std::vector<Call> Calls() const;
    void ClearCalls();

    int Open(const char* path, int flags, mode_t mode) override;
    // Asks as an open (Op::Open) would: the check stands for one.
    int Access(const char* path, int mode) override;
    int MakeTemp(std::string& pathTemplate, int suffixLength = 0) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override;
    ssize_t Write(int fd, const void* data, size_t count) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int SetLength(int fd, off_t length) override;
    [[nodiscard]] int Flush(int fd) override;
    [[nodiscard]] int FlushFileSystem(int fd) override;
    [[nodiscard]] int Close(int fd) override;
    int Rename(const char* from, const char* to) override;
    int RenameNoReplace(const char* from, const char* to) override;
    int Exchange(const char* first, const char* second) override;
    int Remove(const char* path) override;
    int MakeFolder(const char* path, mode_t mode) override;
    int MakeTempFolder(std::string& pathTemplate) override;
    int RemoveFolder(const char* path) override;
    int Stat(const char* path, struct stat* status) override;
    int LinkStat(const char* path, struct stat* status) override;
    int FileStat(int fd, struct stat* status) override;
    int StatAt(int folderFd, const char* name, struct stat* status) override;
    int SetMode(int fd, mode_t mode) override;
    int SetPathMode(const char* path, mode_t mode) override;
    int SetOwner(int fd, uid_t owner, gid_t group) override;
    int SetTimes(int fd, const struct timespec times[2]) override;
    int SetPathTimes(const char* path, const struct timespec times[2]) override;
    int ListFolder(const char* path, std::vector<std::string>& names) override;
    int Lock(int fd, int operation) override;
    // A failed Map answers MAP_FAILED; count is the length asked.
    void* Map(int fd, size_t length, int protection) override;
    int SyncMap(void* address, size_t length, int flags) override;
    int Unmap(void* address, size_t length) override;

private:
    // Records the step and answers the rule's fault (errno set when it
    // fails one).
    Fault Ask(Op op, const std::string& path, const std::string& target = {}, int64_t position = 0,
              size_t count = 0);
    std::string PathOf(int fd) const;

    mutable std::mutex m_mutex;
    Rule m_rule;
    std::map<int, std::string> m_paths;
    std::vector<Call> m_calls;
    ScopedFileSystem m_installed;
};

// A faulty file system with a rule in the short form: the errno value to
// fail a step with, or 0 to let it go ahead.
class FaultScope : public FaultyFileSystem {
public:
    using ErrorRule = std::function<int(Op op, const std::string& path, int64_t position, size_t count)>;
    explicit FaultScope(ErrorRule rule);
};

}  // namespace platform::fs
