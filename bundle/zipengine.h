// The zip archive writer and reader that every package format rests on.
//
// ZlibEngineEx writes a whole archive in one call from files on disk and
// reads archives member by member, inflating on the fly (zlib raw deflate).
// The layout written is fixed so that ordinary unzip tools read it: no data
// descriptors, extra fields, comments or Zip64 records, and one fixed time
// stamp (5 December 2000, 13:55:42) on every member.
//
// Writing goes through XFile: an existing archive is replaced only when the
// new one was written completely (a new file beside it, renamed over); a
// failed write leaves the old archive as it was and no partial new one.
//
// Reading treats the archive as outside input: every count, length and
// offset is checked against the archive before use, and a member whose
// data does not inflate, is shorter than its directory record says or
// whose CRC-32 differs is reported damaged (CloseEntry, ReadEntryToBuffer,
// GetLastResult), never passed off as complete. Members whose headers or
// data overlap (several records pointing at one local header, or data
// running into the next member) do not open (kZipBadData), so an archive
// expands at most by deflate's own ratio.
//
// Failures are reported by results only; nothing is shown or logged and
// nothing throws but std::bad_alloc. Threads: an engine and its archive
// handles belong to one thread; one engine serves one open member at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Results of CreateArchive (and the last result of the reading calls).
// The calls answer int32_t, not ZipResult: the negative error codes of
// zlib's deflate and inflate pass through them as well.
enum ZipResult : int32_t {
    kZipOk = 0,
    // A write to the archive stored fewer bytes than asked (or the finished
    // archive could not be put in place).
    kZipWriteFailed = -1,
    // CloseEntry, CloseArchive: no handle, or the handle is not in the state
    // the call needs.
    kZipBadHandle = -1,
    // Fewer than one member, or a source file could not be opened or read.
    kZipNoSource = -50,
    // The archive file could not be created.
    kZipCannotCreate = -51,
    // A member, a name, the member count or the archive does not fit the
    // 16- and 32-bit fields of the layout (no Zip64 is written).
    kZipTooLarge = -52,
    // Reading: a member's data is damaged (CRC-32 or size differs from its
    // record, the data runs past the archive, or inflate failed).
    kZipBadData = -53,
};

// The fixed stamp of every member written: DOS time low, DOS date high.
inline constexpr uint16_t kZipFixedTime = 0x6EF5;
inline constexpr uint16_t kZipFixedDate = 0x2985;
inline constexpr uint32_t kZipFixedStamp = 0x29856EF5u;
inline constexpr uint16_t kZipVersionMadeBy = 0x0B17;
inline constexpr uint16_t kZipVersionNeeded = 20;
// Unix mode 0100666 in the high half, the archive attribute in the low byte.
inline constexpr uint32_t kZipExternalAttributes = 0x81B60020u;

// The longest name, central extra field or comment the reader accepts.
inline constexpr uint32_t kZipMaxFieldLength = 255;

// One member as its central-directory record describes it.
struct ZipEntryRecord {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t centralFlags = 0;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint32_t dosTimeDate = 0;  // time low 16 bits, date high 16 bits
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t nameLength = 0;
    uint32_t localExtraLength = 0;
    uint32_t centralExtraLength = 0;
    uint32_t commentLength = 0;
    uint16_t diskNumberStart = 0;
    uint16_t internalAttributes = 0;
    uint16_t localFlags = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;  // the bytes as stored (std::string keeps a terminating zero)
    std::vector<uint8_t> localExtra;
    std::vector<uint8_t> centralExtra;
    std::string comment;
};

class ZipArchiveSource;  // the file read: owned XFile or a borrowed stream

// An open archive: the directory read and the state of the open member.
// Made by OpenArchive/OpenArchiveStream and freed only by CloseArchive.
struct ZipArchive {
    uint32_t entryCount = 0;
    uint32_t openCount = 0;   // 0 or 1
    int32_t openIndex = -1;   // -1 when no member is open
    std::vector<ZipEntryRecord> entries;
    std::unique_ptr<ZipArchiveSource> file;
    int64_t fileLength = 0;
    uint32_t directoryOffset = 0;  // members' data must end before it
    // Where each member's header and data must end: the next member's
    // local header, or the directory (its own header for members sharing
    // one), so that no two members read the same bytes.
    std::vector<uint32_t> memberEnds;
    // The first member of each name (ASCII upper case), made by the first
    // FindEntry of a large archive, so that finding every member of one
    // (an exhibit's pages) is not quadratic.
    mutable std::unordered_map<std::string, int32_t> nameIndex;

    // The open member's progress (engine use).
    uint32_t compressedLeft = 0;
    uint32_t crc = 0;
    uint32_t produced = 0;
    bool inflating = false;
    bool damaged = false;
    bool verified = false;

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
};

class ZlibEngineEx {
public:
    ZlibEngineEx();
    ~ZlibEngineEx();
    ZlibEngineEx(const ZlibEngineEx&) = delete;
    ZlibEngineEx& operator=(const ZlibEngineEx&) = delete;

    // Writes count members: member i holds the bytes of the file
    // sourcePaths[i] under memberNames[i], byte for byte (no separator or
    // case change). level: deflate level 0-9. storedFlags: null (all
    // deflated) or count bytes, non-zero storing that member. kZipOk or
    // one of the results above.
    int32_t CreateArchive(int32_t count, const char* const* sourcePaths, const char* const* memberNames,
                          const char* archivePath, int32_t level, const uint8_t* storedFlags);
    // Whether the archives written next mark their member names as UTF-8
    // (the language-encoding flag, general-purpose bit 11). The caller
    // gives UTF-8 names then; by default names carry no flag.
    void SetUtf8Names(bool utf8) { m_utf8Names = utf8; }

    // Opens an archive for reading; mode must be exactly "r". None when it
    // cannot be opened or its directory is not readable: a comment at its
    // end, a name, extra field or comment longer than kZipMaxFieldLength, a
    // name holding a zero byte, or records outside the archive.
    ZipArchive* OpenArchive(const char* path, const char* mode);
    // The same over a stream the caller opened for binary reading and
    // keeps (CloseArchive does not close it).
    ZipArchive* OpenArchiveStream(FILE* stream);

    // Number of members; 0 for none.
    int32_t GetEntryCount(const ZipArchive* archive) const;
    // Index of the first member whose name equals name, ASCII case
    // ignored; -1 when none or an argument is missing.
    int32_t FindEntry(const ZipArchive* archive, const char* name) const;
    // The member's name; null for an index out of range.
    const char* GetEntryName(const ZipArchive* archive, int32_t index) const;
    // The member's uncompressed size; 0 for an index out of range.
    uint32_t GetEntrySize(const ZipArchive* archive, int32_t index) const;

    // Makes the member ready to be read: the archive, or none when the
    // handle is none, the index out of range, another member is open, or
    // the member's local header or data lies outside the archive or
    // overlaps another member's (the last result is then kZipBadData).
    ZipArchive* OpenEntry(ZipArchive* archive, int32_t index);
    // Bytes placed in buffer (at most size); 0 at the end of the member, on
    // error and for a missing or zero argument. When the member's last byte
    // has come, its size and CRC-32 are checked; a mismatch or an inflate
    // error marks it damaged (the last result then says why).
    uint32_t ReadEntry(void* buffer, uint32_t size, ZipArchive* archive);
    // kZipOk; kZipBadHandle when the handle is none or no member is open;
    // kZipBadData when the member was found damaged while it was read.
    [[nodiscard]] int32_t CloseEntry(ZipArchive* archive);
    // Reads the whole member into a new block (malloc; the caller frees it
    // with free) and its size into size. False for an empty member, a
    // member that cannot be opened, a failed allocation or a damaged
    // member (no block is handed out then).
    bool ReadEntryToBuffer(ZipArchive* archive, int32_t index, void** buffer, uint32_t* size);
    // kZipOk after freeing the handle and closing an owned file;
    // kZipBadHandle when the handle is none or a member is still open (the
    // handle stays valid).
    [[nodiscard]] int32_t CloseArchive(ZipArchive* archive);

    // The result of the current or last operation (see the codes above).
    int32_t GetLastResult() const { return m_lastResult; }

private:
    struct Stream;  // zlib state, kept out of this header

    ZipArchive* ReadDirectory(std::unique_ptr<ZipArchiveSource> file);
    uint32_t ReadStored(uint8_t* out, uint32_t size, ZipArchive* archive);
    uint32_t ReadDeflated(uint8_t* out, uint32_t size, ZipArchive* archive);
    void FinishMember(ZipArchive* archive);
    void MarkDamaged(ZipArchive* archive, int32_t result);

    std::unique_ptr<Stream> m_stream;
    uint32_t m_byteCount = 0;   // source length (writing) or bytes still expected (reading)
    int32_t m_lastResult = kZipOk;
    bool m_utf8Names = false;
    std::vector<uint8_t> m_inBuffer;
    std::vector<uint8_t> m_outBuffer;
    uint32_t m_crc = 0;
    bool m_borrowedStream = false;
};
