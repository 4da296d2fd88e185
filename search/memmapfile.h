// CMemoryMapFile: the one file class under the word index. The whole file is
// mapped as a single view and read or written in place; rows are appended
// with ordinary writes and become visible after the file is opened again.
// It also makes temporary names, deletes temporary files when they close and
// lets one object show the mapped bytes of another (Attach).
//
// Names are stored paths (backslashes allowed); they reach the file system
// through NativePath. Files are opened through the file layer's seam
// (platform::fs), so tests can fail a step.
//
// Between processes the files are guarded by advisory locks: read-only opens
// take a shared lock, every other open an exclusive one. An open that finds
// the lock held tries again after 1, 5 and 30 seconds (the wait is
// replaceable for tests, ScopedMapRetryWait).
//
// Failures answer false (0 bytes for Append); nothing throws. The error of
// a failed write of Create, length change of Create, mapping, flush or unmap
// is recorded as a Windows-like
// code (GetLastErrorCode) and never cleared; GetStatus turns it into the
// engine's result code. A file of 4 GiB or more is never opened, and the
// refusal is recorded (a file error, never read as an empty table).
//
// Threads: no lock of its own; one thread uses an object at a time.
#pragma once

#include "util/pathfs.h"

#include <cstdint>
#include <functional>
#include <string>

// What GetStatus answers (the engine's result codes of the same numbers).
enum EMapFileStatus : int32_t {
    kMapStatusOk = 0,
    kMapStatusOutOfMemory = 2,
    kMapStatusFileError = 3,
};

class CMemoryMapFile {
public:
    CMemoryMapFile();
    virtual ~CMemoryMapFile();
    CMemoryMapFile(const CMemoryMapFile&) = delete;
    CMemoryMapFile& operator=(const CMemoryMapFile&) = delete;

    // A file of exactly size bytes, mapped read/write. zeroFill writes the
    // zeros (8-byte blocks, then single bytes); otherwise the length is set
    // and the system supplies them. Size 0 answers false with nothing
    // recorded (an empty file has no view).
    virtual bool Create(const std::string& name, uint32_t size, bool zeroFill, bool deleteOnClose);
    // An existing file mapped for reading. An empty file answers false with
    // GetStatus 0: callers take that as an empty table.
    virtual bool OpenReadOnly(const std::string& name);
    // An existing file opened for reading (locked as OpenReadOnly) with no
    // view: GetSize is its length, ReadAt reads it, GetData is null. For a
    // table whose few rows are read where a view would cost more to map
    // and fault in than the rows to read. False as OpenReadOnly; an empty
    // file opens (size 0).
    bool OpenUnmapped(const std::string& name);
    // OpenReadOnly (mapped) or OpenUnmapped of a path in the system's own
    // form, opened as it is written: a stored name's conversion first looks
    // the whole path up, which costs an open as much again. A path that is
    // not there answers false with errno ENOENT; every other false leaves
    // errno 0 or the failed step's error.
    bool OpenNative(const std::string& nativePath, bool mapped);
    // An existing file mapped for reading and writing; empty as above.
    virtual bool OpenReadWrite(const std::string& name);
    // An existing file set to size bytes (grown with zeros or cut) and
    // mapped read/write.
    virtual bool OpenResize(const std::string& name, uint32_t size);
    // The first mapped byte; null when nothing is mapped.
    virtual uint8_t* GetData() const { return m_pData; }
    // Copies up to count bytes of the view from offset, read from the file
    // without touching the view: a few bytes a page apart cost a page fault
    // each in a view just mapped (which maps the pages around too), and far
    // less read. The bytes copied (fewer at the view's end; 0 past it, and
    // 0 when an unmapped file cannot be read).
    uint32_t ReadAt(uint64_t offset, void* out, uint32_t count) const;
    virtual uint32_t GetSize() const { return m_nSize; }
    // kMapStatusOk when nothing was ever recorded; kMapStatusOutOfMemory
    // after ERROR_NOT_ENOUGH_MEMORY or ERROR_OUTOFMEMORY; else
    // kMapStatusFileError.
    virtual int32_t GetStatus() const;
    virtual const char* GetFileNamePtr() const { return m_strName.c_str(); }
    // The recorded name, or (none recorded) a fresh temporary name, which is
    // not recorded.
    virtual std::string GetFileName() const;
    // A new, empty, uniquely named file "~MF....tmp" in the process's own
    // folder (mode 0700) inside the temporary folder; empty text when none
    // can be made. The caller owns the file.
    virtual std::string MakeTempFileName() const;
    // The same, but without a $TMPDIR in a folder of the process's own
    // (0700) in the shared-memory file system when there is one (small
    // tables made and dropped often: result sets); otherwise
    // MakeTempFileName.
    std::string MakeMemoryTempFileName() const;
    // A temporary for tables made and dropped often (result sets): a new
    // delete-on-close file in MakeMemoryTempFileName's folder, or one that a
    // closed temporary of this kind left open there, written from its
    // start. Its name goes from the folder when it closes, but the file
    // stays open for the next: writing into pages a file has allocates
    // none, where a fresh file takes and frees every page it holds. Called
    // again on an open one, it goes on appending after the bytes written.
    // A reopen maps the bytes written alone.
    bool OpenAppendScratch();
    bool IsScratch() const { return m_bScratch; }
    // Closes the files kept for scratch temporaries (for tests that count
    // the temporaries made).
    static void DropScratchFiles();
    virtual void SetDeleteOnClose(bool flag) { m_bDeleteOnClose = flag; }
    // Records a name without opening anything.
    virtual void SetFileName(const std::string& name) { m_strName = name; }
    // Shows the other object's view (size and data) until Close; the other
    // object must outlive the attachment. Opens nothing.
    virtual void Attach(const CMemoryMapFile& other);
    // Opens the file (made when missing) for appending at its end, without
    // mapping it: size stays 0 and data null until a reopen.
    virtual bool OpenAppend(const std::string& name, bool deleteOnClose);
    // Writes count bytes at the file position; the number written (fewer or
    // 0 when the write fails; an append records no error).
    virtual uint32_t Append(const void* bytes, uint32_t count);
    // OpenReadOnly / OpenReadWrite of the recorded name; a delete-on-close
    // file survives the reopen and is still deleted at its final close.
    virtual bool ReopenReadOnly();
    virtual bool ReopenReadWrite();

    // Unmaps (flushing a writable view), closes, and deletes a delete-on-close
    // file. The name stays recorded. An attached object only lets go of the
    // other's view.
    void Close();

    // The recorded Windows-like error code (0 when none).
    uint32_t GetLastErrorCode() const { return m_nLastError; }
    bool IsDeleteOnClose() const { return m_bDeleteOnClose; }

    // The wait between attempts at a locked file, in seconds; the default
    // sleeps. Replaced for tests by ScopedMapRetryWait.
    using RetryWait = std::function<void(unsigned seconds)>;

private:
    enum class EMode { Create, ReadOnly, ReadWrite, Resize, AppendExisting, AppendCreate };
    // Opens (and locks) the file for the mode, trying again while another
    // holds the lock. The error of a failed open is not recorded.
    bool OpenFileWithRetry(const std::string& name, EMode mode);
    // The file's length; false when it cannot be read or is 4 GiB or more.
    bool GetFileSize32(uint32_t& size);
    bool Map(uint32_t length, bool writable);
    // Unmaps the view (flushing a writable one); the file stays open.
    void Unmap();
    void Record(int error);
    bool IsOpen() const { return m_fd >= 0; }

    uint32_t m_nSize = 0;
    uint8_t* m_pData = nullptr;
    int m_fd = -1;
    bool m_bWritableView = false;
    std::string m_strName;
    bool m_bAttached = false;
    bool m_bDeleteOnClose = false;
    uint32_t m_nLastError = 0;
    bool m_bScratch = false;
    uint64_t m_nScratchLength = 0;
    std::string m_strScratchFolder;

    friend class ScopedMapRetryWait;
    friend bool WaitBeforeLockRetry(size_t attempt);
    static RetryWait& Wait();
    static void WaitFor(unsigned seconds);
};

// Replaces the retry wait for its lifetime (tests record the waits instead
// of sleeping). Install while no other thread opens map files.
class ScopedMapRetryWait {
public:
    explicit ScopedMapRetryWait(CMemoryMapFile::RetryWait wait);
    ~ScopedMapRetryWait();
    ScopedMapRetryWait(const ScopedMapRetryWait&) = delete;
    ScopedMapRetryWait& operator=(const ScopedMapRetryWait&) = delete;

private:
    CMemoryMapFile::RetryWait m_previous;
};

// For other openers of index files: waits before the next attempt at a
// file whose lock another holds (1, 5, then 30 seconds, through the
// replaceable wait); false, without waiting, once the three are used.
// attempt counts the failed attempts so far, from 0.
bool WaitBeforeLockRetry(size_t attempt);

// Opens the native path with flags (mode 0666 for a new file) through the
// file layer and takes lock (LOCK_SH or LOCK_EX) on it without waiting; a
// lock another holds is tried again after the waits above. The descriptor,
// or -1 with errno set (EWOULDBLOCK once the waits are used). locked is
// false when flock failed for another reason (a file system that keeps no
// such locks): the file is open without one.
int OpenLockedWithRetry(const std::string& native, int flags, int lock, bool& locked);
// The same on a typed path (a stored one is converted here).
int OpenLockedWithRetry(const pathfs::FilePath& path, int flags, int lock, bool& locked);

// The Windows-like code of an errno value as the map file records it:
// ENOMEM 8, ENOSPC 112, otherwise the nearest Win32 code, or the errno
// itself when there is none.
uint32_t MapFileErrorFromErrno(int error);
