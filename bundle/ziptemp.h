// Temporary folders for zip packages and members read as streams:
// - CZipTempDir: a uniquely named folder below the temporary folder, made
//   on first use and removed with everything in it when the object ends;
//   extracts members of an open archive into it (plainly, or while feeding
//   the package digest) and rebuilds an archive with members replaced,
//   removed or added;
// - CZipTempDirEx: the same over a folder the caller names, left in place;
// - CZipStream: the open member of an archive as a read-only stream;
// - CZipXmlDoc: an XML document that loads itself from an open member.
//
// Member names come from the archive and are outside input: a name that is
// absolute, carries a drive, or has a ".." part (with either separator) is
// refused by every extraction, so nothing lands outside the folder.
//
// Paths: the folder path ends with "/" (the native separator); member files
// are folder + member name, the name matched without case against what is
// there as NativePath matches it. The folder keeps the listings it reads and
// learns of every file and folder it makes, so that extracting costs no
// folder read a member: a folder the object made is known empty, and each
// new member of it is written in place with one exclusive open (no
// temporary, no rename, no flush: the folder is this run's own); a given
// folder is read once. Files made or removed in the folder by others while
// the object extracts are not seen, but a file made meanwhile is kept, never
// overwritten. Failures are reported by results only, with the reason kept
// (LastFailure); nothing is shown or logged. Threads: each object belongs to
// one thread.
#pragma once

#include "bundle/zipengine.h"
#include "util/guid.h"
#include "util/ripemd160.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>

class NativePathListingCache;

// Why the last extraction of a folder failed.
enum class ZipExtractFailure {
    None,
    NoFolder,     // the folder could not be made, or no archive
    UnsafeName,   // the name would leave the folder (or is missing)
    TooLarge,     // the member holds more than the caller's bound
    NotWritten,   // a file or subfolder could not be made or written
    Damaged,      // the member's data is damaged
};

class CZipTempDir {
public:
    // engine and archive are not owned and may be none (a plain scratch
    // folder); they must outlive the extractions.
    CZipTempDir(ZlibEngineEx* engine, ZipArchive* archive);
    CZipTempDir(const CZipTempDir&) = delete;
    CZipTempDir& operator=(const CZipTempDir&) = delete;
    // Removes the folder and all it holds when the path is not empty.
    virtual ~CZipTempDir();

    // The folder path (ending with "/"), making the folder first; empty
    // when it cannot be made.
    std::string GetPath();

    // Extracts member index as folder + member name (no subfolders made) and
    // returns that file's native path in outputPath. True also when a file is already
    // there (it is kept). False for an unsafe name, a file that cannot be
    // made, or a member that cannot be read whole (a damaged member's file
    // is removed).
    // maxBytes bounds the member's bytes: a member that declares more is
    // refused before anything is inflated, and the bytes are counted as
    // they come (TooLarge).
    bool ExtractEntry(int32_t index, std::string& outputPath, uint32_t maxBytes = UINT32_MAX);
    // Extracts member index, making its subfolders, and feeds its bytes to
    // the package digest in 64-byte blocks through the shared block buffer
    // (blockBuffer: 64 bytes). True when extracted, or when the file already
    // exists (then nothing is written or fed). False for an unsafe name, a
    // file that cannot be made, a damaged member or one past maxBytes (as
    // for ExtractEntry).
    bool ExtractEntryHashed(int32_t index, Ripemd160State& digestState, uint8_t* blockBuffer,
                            uint32_t maxBytes = UINT32_MAX);
    // Why the last extraction that answered false failed; None after one
    // that succeeded.
    ZipExtractFailure LastFailure() const { return m_lastFailure; }
    // Rebuilds the archive at archivePath: members named in removeNames
    // (case ignored) are left out, members named in newNames are replaced
    // at their place by the file newPaths[i], the other new files are
    // appended in order. The new archive replaces the old one only when it
    // was written completely; false leaves the old one unchanged.
    bool Rezip(const char* archivePath, int32_t newCount, const char* const* newNames,
               const char* const* newPaths, int32_t removeCount, const char* const* removeNames);

protected:
    // Makes the folder when there is none yet; false when it cannot.
    bool EnsureFolder();

    std::string m_path;  // empty until made; ends with "/"
    ZlibEngineEx* m_engine;
    ZipArchive* m_archive;

private:
    // The listings of the folder, made with it (known empty) or, for a
    // given folder, on first use.
    NativePathListingCache& Listing();
    // Writes member index at nativePath unless something is there (then
    // kept: true); the outcome's reason in m_lastFailure.
    bool ExtractAt(int32_t index, const std::string& nativePath, bool known, Ripemd160State* state,
                   uint8_t* block, uint32_t maxBytes);
    bool Failed(ZipExtractFailure failure);

    std::unique_ptr<NativePathListingCache> m_listing;
    ZipExtractFailure m_lastFailure = ZipExtractFailure::None;
};

class CZipTempDirEx : public CZipTempDir {
public:
    // A non-empty folder (ending with a separator or not) is used as given
    // and left in place; otherwise the object makes and owns a folder.
    CZipTempDirEx(ZlibEngineEx* engine, ZipArchive* archive, const std::string& folder);
    ~CZipTempDirEx() override;

    bool OwnsFolder() const { return m_ownsFolder; }

private:
    bool m_ownsFolder;
};

// Feeds bytes of a member to the package digest: whole 64-byte blocks
// through the shared block buffer (64 bytes), a short tail over the start
// of it, the rest keeping the bytes of the block before. Callers feed a
// member in chunks that are multiples of 64 bytes but for its last.
void FeedPackageDigest(Ripemd160State& state, uint8_t* block, const uint8_t* data, size_t length);

// Whether a member name is safe to extract below a folder: not empty, not
// absolute (neither "/" nor "\" first), no drive ("X:"), no ".." part
// with either separator.
bool IsSafeZipMemberName(const std::string& name);

// Result codes of the stream, in the platform's HRESULT form.
enum ZipStreamResult : int32_t {
    kZipStreamOk = 0,                                           // S_OK
    kZipStreamFalse = 1,                                        // S_FALSE
    kZipStreamNoInterface = static_cast<int32_t>(0x80004002u),  // E_NOINTERFACE
    kZipStreamUnexpected = static_cast<int32_t>(0x8000FFFFu),   // E_UNEXPECTED
    kZipStreamPointer = static_cast<int32_t>(0x80004003u),      // E_POINTER
    // Read of a member found damaged (STG_E_READFAULT).
    kZipStreamReadFault = static_cast<int32_t>(0x8003001Du),
};

// The interface identifiers QueryInterface answers to.
extern const GUID kIID_IUnknown;
extern const GUID kIID_ISequentialStream;
extern const GUID kIID_IStream;

// The open member of an archive as a stream: reads only. Reference counted:
// made with count 1, destroyed by the Release that brings it to 0.
class CZipStream {
public:
    CZipStream();

    int32_t QueryInterface(const GUID& iid, void** object);
    uint32_t AddRef();
    uint32_t Release();
    // countRead (may be null) gets the bytes read; S_FALSE with nothing
    // attached; S_OK also at the end (0 bytes); the read fault code when the
    // member turned out damaged.
    int32_t Read(void* buffer, uint32_t count, uint32_t* countRead);
    // None of these apply to a member being inflated: E_UNEXPECTED.
    [[nodiscard]] int32_t Write(const void* buffer, uint32_t count, uint32_t* written);
    int32_t Seek(int64_t move, uint32_t origin, uint64_t* newPosition);
    int32_t SetSize(uint64_t size);
    int32_t CopyTo(CZipStream* target, uint64_t count, uint64_t* read, uint64_t* written);
    [[nodiscard]] int32_t Commit(uint32_t flags);
    int32_t Revert();
    int32_t LockRegion(uint64_t offset, uint64_t count, uint32_t type);
    int32_t UnlockRegion(uint64_t offset, uint64_t count, uint32_t type);
    int32_t Stat(void* stat, uint32_t flags);
    int32_t Clone(CZipStream** clone);

    // Attaches the engine and the archive whose open member is read.
    void Attach(ZlibEngineEx* engine, ZipArchive* archive);

private:
    virtual ~CZipStream();

    uint32_t m_refCount = 1;
    ZlibEngineEx* m_engine = nullptr;
    ZipArchive* m_archive = nullptr;
};

// The most nodes a document's text could make: start tags, attributes,
// references to entities other than the five predefined ones (each becomes
// a node of its own) and character references to "<" (markup inside an
// entity's text); comments, CDATA sections and processing instructions
// count nothing. Bytes of zero are passed over, so that UTF-16 text counts
// as its ASCII would. An upper bound for what the parser builds: text
// nodes lie between these.
uint64_t CountXmlNodes(const char* text, size_t length);

class CZipXmlDoc : public XMLDoc {
public:
    // Package documents use document kind 3.
    CZipXmlDoc() : XMLDoc(3, false) {}

    // Parses the open member of the archive (opened with OpenEntry) into
    // the document, dropping white-space-only text between elements. 0 when
    // it parsed; otherwise non-zero: the parse error code (after the report)
    // or kXMLDocFail when no document could be made, the member is damaged,
    // it declares more than maxBytes or its text could make more than
    // maxNodes nodes (CountXmlNodes; counted before it is parsed, so a
    // document past the bound costs no more than its bytes). The member
    // stays open.
    int32_t LoadFromZipEntry(ZlibEngineEx* engine, ZipArchive* archive, uint32_t maxBytes = UINT32_MAX,
                             uint64_t maxNodes = UINT64_MAX);
    // After a failed LoadFromZipEntry: whether the member itself is at
    // fault (past a bound, damaged, not well-formed), so that it fails
    // again however often it is tried; false for a failure of this machine
    // (the temporary file).
    bool MemberAtFault() const { return m_memberAtFault; }

    // Keeps the parse error's code for LoadFromZipEntry, then reports as
    // every document does.
    bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                           const std::string& reason) override;

private:
    int32_t m_lastLoadCode = 0;
    bool m_memberAtFault = false;
};
