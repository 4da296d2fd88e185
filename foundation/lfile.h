// File access for the foundation: QVFC::LPath (a path and what a look-up of
// it found), QVFC::LFile (a file handle with the foundation's open modes),
// and QVFC::ReplaceFile, the foundation's form of the one file-replacement
// primitive (platform/fs), through whose seam tests make a write fail.
//
// Threads: an object belongs to one thread at a time; the system file system
// object is stateless and may be used from any thread.
#pragma once

#include "foundation/ldate.h"
#include "foundation/lstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QVFC {

// What identifies one version of a file on disk. Finer than a modification
// time in seconds: two changes within one second, or a file replaced by
// another of the same age, give a different stamp.
struct LFileStamp {
    bool valid = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const LFileStamp&) const = default;
};

// A path text and the result of the last look-up on it.
class LPath {
public:
    LPath() = default;
    explicit LPath(const LString& path) : m_path(path) {}
    virtual ~LPath() = default;

    // Sets the text and forgets the last look-up.
    void SetPath(const LString& path);
    const LString& GetPath() const { return m_path; }

    // Looks the path up (stat, following links) and keeps what it found. An
    // empty path, or one that cannot be looked up, counts as missing.
    bool Exists();

    // From the last look-up. Sizes above 4 GiB - 1 read as 0xFFFFFFFF (a size
    // cut to its low 32 bits would pass for a small file); 0 when missing.
    uint32_t GetSize() const { return m_size; }
    // Last-write time of the last look-up, the empty date when missing. Times
    // outside the 32-bit range are clamped to it.
    LDate GetModifiedDate() const;
    // Whether the last look-up found a regular file (not a folder or device).
    bool IsRegularFile() const { return m_regular; }
    // The exact identity of the version found; invalid when missing.
    const LFileStamp& GetStamp() const { return m_stamp; }

private:
    LString m_path;
    bool m_found = false;
    bool m_regular = false;
    uint32_t m_size = 0;
    int32_t m_modified = 0;
    LFileStamp m_stamp;
};

// A file opened by name. Modes:
//   0 (and any value other than 1 and 2): an existing file, read only;
//   1: read and write, created when missing;
//   2: read and write, created when missing, emptied when present.
// Created files get mode 0644 (less the umask). Windows share modes have no
// counterpart: other processes may always read and write the file.
// Folders are refused, as they are not files.
class LFile {
public:
    LFile() = default;
    LFile(const char* name, int mode) { Open(name, mode); }
    virtual ~LFile() { Close(); }
    LFile(const LFile&) = delete;
    LFile& operator=(const LFile&) = delete;

    // Closes any open file first. False (errno set) when it cannot be opened.
    bool Open(const char* name, int mode);
    bool IsOpen() const { return m_handle != kInvalidHandle; }

    // Moves by an unsigned 32-bit distance from the start (0), the current
    // position (1) or the end (2); other origins go to the system unchanged.
    // The new position, or -1 when not open or the move fails. Clears the
    // end-of-file flag.
    int64_t Seek(uint32_t offset, int origin);

    // Reads up to count bytes, fewer only at the end of the file. The count
    // read, or -1 when not open or reading fails. Reading nothing while bytes
    // were asked for sets the end-of-file flag.
    int64_t Read(void* buffer, uint32_t count);
    bool IsEndOfFile() const { return m_endOfFile; }

    // True when the system flushed the file to disk; false for a file opened
    // read only, which has nothing to flush.
    [[nodiscard]] bool Flush();
    // Flushes and closes when open.
    void Close();

    // The stamp of the open file (fstat); invalid when not open.
    LFileStamp GetStamp() const;
    // The size in bytes of the open file; 0 when not open. A size above
    // 4 GiB - 1, or one that cannot be learnt, reads as 0xFFFFFFFF (a size
    // cut to its low 32 bits would pass for a small file).
    uint32_t GetSize() const;

private:
    static constexpr int kInvalidHandle = -1;

    bool m_endOfFile = false;
    int m_handle = kInvalidHandle;
    bool m_writable = false;
};

// Gives the file at path the content bytes without ever leaving it half
// written (platform::fs::FileReplacement): a new file is written beside it,
// flushed to disk and renamed over it. An existing file keeps its permission
// bits (and owner, where allowed); a new one gets 0666 less the umask. A
// symbolic link stays a link; the file it names is replaced. Returns the
// stamp of the new file.
//
// Throws LFileException, leaving the old file as it was and no new file
// behind:
//   "Unable to open '<path>' for writing!" when the file exists but may not be
//   written (or is no regular file) or no new file can be made beside it;
//   "Unable to write '<path>': <reason>" when writing, flushing, closing or
//   renaming fails.
LFileStamp ReplaceFile(const LString& path, const std::string& bytes);

}  // namespace QVFC
