// The reader of a transcript file's lump region: the lump header, the
// per-page lumps (each a compressed page record) and the lump index, read
// through the transcript cipher when the file is protected. CTXFile derives
// it and builds pages from the records it hands out.
//
// The file is opened once by Open and read through that one descriptor
// until Close (or destruction), so a file renamed over the path while the
// object lives is never read at the old object's offsets; Reopen switches
// to the new file on purpose, tables and descriptor together.
//
// Everything read from the file is bounded before use: IndexOffset and the
// index must lie inside the file, Count must fit the file (and 65535, the
// widest page index), each lump offset must lie in the lump region, and a
// lump's record length is bounded by kMaxPageRecordLength and by what the
// codec can expand the bytes up to the next lump into
// (MaxLumpRecordLength). A damaged stream
// gives no page. Failures are logged with the file's name and kept in
// GetLastError(); nothing is shown.
//
// One thread at a time. Nothing throws except std::bad_alloc.
#pragma once

#include "transcript/lh5.h"
#include "transcript/txcipher.h"
#include "transcript/txcrc.h"
#include "util/xfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ProtectMarker of a protected transcript file (at end - 12).
inline constexpr uint32_t kTranscriptProtectMarker = 0xE79A45C9u;
// Bytes of the trailer after the password check block.
inline constexpr uint32_t kTranscriptTrailerSize = 12;
// Bytes of the password check block before the trailer.
inline constexpr uint32_t kTranscriptCheckBlockSize = 16;
// The largest page record: the writer refuses a larger one and the reader
// never accepts one (a page of 255 lines of 32767 characters each stays
// below it).
inline constexpr uint32_t kMaxPageRecordLength = 16u * 1024u * 1024u;
// The most a lump codec stream of compressedBytes can decode to: every
// block costs at least 52 bits (its symbol count and three one-code
// tables) and yields at most 65536 symbols of at most 256 bytes.
uint64_t MaxLumpRecordLength(uint64_t compressedBytes);

// True when the name ends in ".exe" (case ignored) and is longer than 4
// characters: only then does a reader take the lump base from the trailer.
bool TranscriptNameHasEnvelope(const std::string& path);

class CIndexLumpFile : private CBlowfishClient, public CDecompressionEngine {
public:
    CIndexLumpFile();
    ~CIndexLumpFile() override;
    CIndexLumpFile(const CIndexLumpFile&) = delete;
    CIndexLumpFile& operator=(const CIndexLumpFile&) = delete;

    // Opens path (a stored path) and reads the lump header and the index.
    // A non-empty password keys the cipher; a protected
    // file opened without one fails. A wrong password is not detected here
    // (the index then normally fails its bounds); callers check it first
    // with CheckTranscriptPassword. pageCount receives Count. False, with
    // the file closed and the tables empty, on any failure.
    bool Open(const std::string& path, uint16_t& pageCount, const CTranscriptKey& password);
    // Closes the file and frees the tables; harmless when closed.
    void Close();
    // Switches to the file now at this object's path (one renamed over it,
    // say), opened with password: the new file is opened and checked first
    // (a protected one must also pass its password check block), and only
    // then do its descriptor, tables and cipher key replace the old ones
    // together. False on any failure, the object still reading the file it
    // had; GetLastError() tells why. pageCount receives the new Count (it
    // is left alone on failure).
    bool Reopen(uint16_t& pageCount, const CTranscriptKey& password);
    // The record of page index. True with empty data when there is no page
    // (index >= Count, or no lump); true with the record when it decodes;
    // false when the lump cannot be read or decoded (data empty).
    // pageNumber receives the printed page number (0 past the last page).
    bool ReadLump(uint32_t index, std::vector<uint8_t>& data, uint32_t& pageNumber);
    // Reads the whole lump region (through the cipher when protected) into
    // memory in one read, for a reader about to take every page: ReadLump
    // then decodes from memory, with no read apiece, until ReleaseLumps,
    // Close or Reopen. False, nothing held, when the region cannot be read
    // (ReadLump reads the file as before).
    bool HoldLumps();
    void ReleaseLumps();
    // Copies count bytes from absolute position pos (through the cipher
    // when the file is protected: blocks at multiples of 8) and answers
    // how many were delivered; fewer only at the end of the file or on a
    // read error.
    uint32_t ReadAt(uint64_t pos, void* buffer, uint32_t count);
    // The path given to Open (empty when never opened).
    const std::string& GetFileName() const { return m_path; }
    // The printed page number of page index; 0 when index >= Count.
    uint32_t GetPageNumber(uint32_t index) const;

    bool IsLumpFileOpen() const { return m_file->IsOpen(); }
    bool IsProtected() const { return m_protected; }
    uint64_t GetFileSize() const { return m_fileSize; }
    // The lump base B (0 for a .ptx, the envelope's length for a .exe).
    uint64_t GetLumpBase() const { return m_lumpBase; }
    // Absolute start of the auxiliary-data block; 0 when there is none.
    uint64_t GetAuxStart() const { return m_auxStart; }
    // Absolute end of what the auxiliary-data block may occupy: the start
    // of the password check block (protected) or of the trailer.
    uint64_t GetAuxLimit() const;
    uint32_t GetLumpCount() const { return static_cast<uint32_t>(m_pageNumbers.size()); }
    // Why the last Open or ReadLump failed (names the file); empty when
    // it did not.
    const std::string& GetLastError() const { return m_lastError; }

    // The file checksum FileCrc as stored (the u32 at end - 8, never
    // enciphered); false when it cannot be read.
    bool ReadStoredFileCrc(uint32_t& crc);
    // The CRC-32 of the bytes [start, end) as they are on disk (never
    // deciphered), in one sequential pass; false when any cannot be read.
    bool ComputeStoredCrc(uint64_t start, uint64_t end, uint32_t& crc);
    // The stamp of the open file (see TXFileStamp); false when closed or
    // when it cannot be read.
    bool StampFile(TXFileStamp& stamp) const;

protected:
    // Logs why (with the file's name), keeps it as the last error and
    // answers false.
    bool Fail(const std::string& why);
    // The path a file object serves without opening it (a realtime file
    // whose pages live in memory).
    void SetPath(const std::string& path) { m_path = path; }

private:
    // The end of the lump that starts at offset (relative to B): the next
    // larger lump offset, or the index.
    uint64_t LumpEnd(uint32_t offset) const;
    static uint32_t CodecRead(void* buffer, uint32_t count, void* context);
    static uint32_t CodecWrite(const void* buffer, uint32_t count, void* context);

    std::string m_path;
    std::unique_ptr<XFile> m_file = std::make_unique<XFile>();
    bool m_protected = false;
    bool m_keyed = false;
    uint64_t m_fileSize = 0;
    uint64_t m_lumpBase = 0;
    uint64_t m_auxStart = 0;
    uint32_t m_indexOffset = 0;
    std::vector<uint32_t> m_lumpOffsets;
    std::vector<uint32_t> m_pageNumbers;
    std::vector<uint32_t> m_sortedOffsets;  // distinct non-zero lump offsets, ascending
    // The lump region [B, B + IndexOffset) while HoldLumps holds it.
    std::vector<uint8_t> m_held;

    // State of the running decode.
    uint64_t m_readPos = 0;
    uint64_t m_readEnd = 0;
    uint8_t* m_out = nullptr;
    uint32_t m_outRoom = 0;
    bool m_readFailed = false;

    std::string m_lastError;
};
