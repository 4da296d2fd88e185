// The transcript file checksum: the standard CRC-32 (reflected polynomial
// 0xEDB88320, register started at all ones, result complemented), the value
// zlib's crc32 gives. Kept as a register in three steps so that a writer can
// feed it piece by piece: start, update as often as needed, finish.
// The CRC of no bytes is 0. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

class XFile;

// The register before any byte: 0xFFFFFFFF.
uint32_t TXCrcStart();
// The register after count more bytes.
uint32_t TXCrcUpdate(uint32_t reg, uint32_t count, const void* bytes);
// The CRC of the register (its complement).
uint32_t TXCrcFinish(uint32_t reg);
// The CRC of one block.
uint32_t TXCrc32(const void* bytes, size_t length);

// The CRC of the bytes [start, end) of an open file, read in 256 KiB
// pieces from a seek to start; 0 when start >= end. False (crc untouched)
// when the seek fails or the file cannot deliver every byte of the range:
// a checksum is never computed over bytes that could not be read. The file
// position is left where the reading stopped.
bool ComputeFileCrc(XFile& file, int64_t start, int64_t end, uint32_t& crc);

// Which bytes a whole-file check read: the file's device, inode, length and
// change times, taken from an open descriptor. A file renamed over or
// written since has another stamp (StampOpenFile says how soon after a
// write one may be taken).
struct TXFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;  // -1: no stamp
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const TXFileStamp&) const = default;
};
// The stamp of the file open on descriptor fd; false (stamp untouched) when
// it cannot be read, and when the file changed less than a moment ago
// (kTXStampSettleNs): a file system keeps its times by the clock tick, so a
// second write in the same tick as the last could leave them as they are.
// Once the times are older than that, any later write changes them.
bool StampOpenFile(int fd, TXFileStamp& stamp);
inline constexpr int64_t kTXStampSettleNs = 50'000'000;

// The outcome of one check of a transcript file's checksum (the CRC-32 of
// the bytes before end - 8 against the u32 stored there) and the file it
// was made on, so that the next reader of the same bytes can take it
// instead of reading the whole file again.
struct TXChecksumCheck {
    TXFileStamp file;
    bool matches = false;
    bool Made() const { return file.size >= 0; }
};
