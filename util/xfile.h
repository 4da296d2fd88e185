// The utility library's file object (XFile) over a system file descriptor,
// and the file-status record and attribute bits shared with XFileSys and
// XDirectory.
//
// Names are stored paths (as the data carries them: backslashes, drive letters,
// Windows-1252); every call converts them with NativePath at the system
// boundary. Failures are recorded in the error state (util/xerr.h) with
// the file's name and the call returns its failure value; nothing throws.
//
// Replacing a file: opening with kXFileCreate does not touch the file. The
// new content goes to a temporary beside it through the one file-replacement
// primitive (platform/fs: the original's mode and owner, a link kept as a
// link), which Close() flushes and renames over the original; a file that
// did not exist appears only then, whole. When any write failed, or
// Abandon() is called, the temporary is removed and the original stays as
// it was.
//
// Sharing modes (kXFileShare*) are accepted and ignored: this system has no
// mandatory sharing.
//
// Every step goes through the file layer's seam (platform::fs::Current()),
// where tests install a failing file system (platform/fs/faultfs.h) to make
// a write fail midway and check that the original is intact and the failure
// reported.
#pragma once

#include "platform/fs/fs.h"
#include "util/xerr.h"

#include <cstdint>
#include <string>

// Open modes (bit flags).
inline constexpr uint32_t kXFileReadWrite = 0x0002;     // bits 0-1: any set = read-write
inline constexpr uint32_t kXFileShareDenyRead = 0x0030;
inline constexpr uint32_t kXFileShareDenyWrite = 0x0020;
inline constexpr uint32_t kXFileShareExclusive = 0x0010;
inline constexpr uint32_t kXFileCreate = 0x1000;
inline constexpr uint32_t kXFileModeRead = 0x0020;      // what the library reads with
inline constexpr uint32_t kXFileModeWrite = 0x1012;     // what the library writes with
// With kXFileModeWrite: a file in a private working folder, not flushed to
// the disk when it is closed (see FileReplacement::Options::scratch).
inline constexpr uint32_t kXFileScratch = 0x01000000;

// Attribute bits of the status record.
inline constexpr uint8_t kXAttrReadOnly = 0x01;
inline constexpr uint8_t kXAttrHidden = 0x02;
inline constexpr uint8_t kXAttrSystem = 0x04;
inline constexpr uint8_t kXAttrFolder = 0x10;
inline constexpr uint8_t kXAttrArchive = 0x20;

// The status of a file: times in seconds since 1970, size, attributes.
// Read-only here means the owner has no write permission; hidden means the
// name starts with a dot; system and archive are never set.
struct XFileStatus {
    int32_t creationTime = 0;  // birth time where the file system keeps it, else the status change time
    int32_t modificationTime = 0;
    int32_t accessTime = 0;
    uint32_t size = 0;
    uint8_t attributes = 0;
};

// A file over a system descriptor. One thread at a time.
class XFile : public XFileErrObj {
public:
    XFile() = default;
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;
    // Closes the file (a pending replacement is put in place when no write
    // failed).
    ~XFile() override;

    virtual bool IsOpen() const { return m_fd >= 0; }
    // The current position; -1 when it cannot be read (no report).
    virtual int64_t GetPosition() const;
    // Opens name with the mode (see the kXFile* flags and the replacement
    // rule above). False after a report on failure.
    virtual bool Open(const std::string& name, uint32_t mode);
    // origin 0: from the start; 2: from the end; any other: from the
    // current position. The new position, or -1 after a XERR_FILEBADSEEK
    // report (errno EINVAL).
    virtual int64_t Seek(int64_t offset, int origin);
    // Seeks to length and ends the file there.
    virtual bool SetLength(int64_t length);
    // The length (the position is kept); -1 after a report.
    virtual int64_t GetLength();
    // The count read (0 at the end) or -1 after a report.
    virtual int32_t Read(void* buffer, uint32_t count);
    // True when all of it was written; 0 bytes write nothing. A short write
    // reports XERR_FILEDISKFULL.
    [[nodiscard]] virtual bool Write(const void* buffer, uint32_t count);
    // Flushes to the disk (fsync).
    [[nodiscard]] virtual bool Flush();
    // Closes; harmless (true) on a closed file. The handle is invalid
    // afterwards in any case.
    [[nodiscard]] virtual bool Close();
    // Closes and drops a pending replacement: the original stays.
    void Abandon();

    // The errno of the last failure.
    uint32_t GetLastSystemError() const { return m_lastSystemError; }
    int GetDescriptor() const { return m_fd; }
    // Whether a write failed since the file was opened.
    bool HasWriteFailed() const { return m_writeFailed; }

    // Attributes of a named file or folder (see XFileStatus); 0 or the C
    // error number of MapSystemErrorToErrno.
    static int GetAttributes(const std::string& name, uint8_t* attributes);
    // Applies the read-only bit (0: normal, writable by the owner); the
    // other bits have no counterpart and are ignored.
    static int SetAttributes(const std::string& name, uint8_t attributes);

protected:
    // The low-level steps: 0 or the C error number of MapSystemErrorToErrno.
    int CreateHandle(const std::string& nativePath, uint32_t mode);
    int OpenHandle(const std::string& nativePath, uint32_t mode);
    [[nodiscard]] int CloseHandle();
    int ReadHandle(void* buffer, uint32_t count, uint32_t* got);
    [[nodiscard]] int WriteHandle(const void* buffer, uint32_t count, uint32_t* written);
    [[nodiscard]] int FlushHandle();

    int m_fd = -1;
    int m_uncaughtAtOpen = 0;  // exceptions in flight when the file was opened
    uint32_t m_lastSystemError = 0;

private:
    void Fail(int systemError);

    std::string m_nativePath;
    platform::fs::FileReplacement m_replacement;  // begun when opened to create
    bool m_replacing = false;
    bool m_writeFailed = false;
};
