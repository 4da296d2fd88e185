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
