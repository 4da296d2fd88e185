// Image helpers for signature pictures and stationery: TIFF data opened from
// memory through libtiff, and packed device-independent bitmaps (DIBs) kept
// in "global memory" blocks.
//
// A global memory block here is an owning, zero-initialised byte buffer
// (CGlobalBlock) handed around as a TXGlobalHandle; a packed DIB in one is
// laid out byte for byte as on Windows: a 40-byte BITMAPINFOHEADER
// (little-endian fields), the colour table, then the pixel rows bottom-up,
// each row padded to a multiple of 4 bytes.
//
// Threads: plain functions, safe from any thread on distinct data.
// Failures: a null handle (or 0) as described per call; nothing throws but
// std::bad_alloc from the few places that say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

typedef struct tiff TIFF;

// An owning block of memory that stands in for a moveable global memory
// block. Its size is fixed when it is made.
class CGlobalBlock {
public:
    // A zero-filled block of size bytes; null when the memory cannot be had
    // or size is beyond kMaxSize.
    static std::unique_ptr<CGlobalBlock> Alloc(size_t size);

    uint8_t* Data() { return m_data.get(); }
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }

    // No block this process hands out is larger (1 GiB).
    static constexpr size_t kMaxSize = size_t(1) << 30;

private:
    CGlobalBlock(std::unique_ptr<uint8_t[]> data, size_t size) : m_data(std::move(data)), m_size(size) {}

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size;
};

// The handle of a global block: owning; null means "none".
using TXGlobalHandle = std::unique_ptr<CGlobalBlock>;

// Size in bytes of the BITMAPINFOHEADER at the start of a packed DIB.
inline constexpr uint32_t kDibInfoHeaderSize = 40;

// The fields of a BITMAPINFOHEADER, read from or written to the 40 bytes at
// the start of a packed DIB (little-endian).
struct TXDibHeader {
    uint32_t biSize = kDibInfoHeaderSize;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
// Reads the header of a packed DIB; false when the block is shorter than 40
// bytes.
bool ReadDibHeader(const CGlobalBlock& dib, TXDibHeader& header);
void WriteDibHeader(uint8_t out[kDibInfoHeaderSize], const TXDibHeader& header);
// Bytes of one pixel row: width * bits rounded up to 32 bits; 0 when the
// values are out of range.
uint64_t DibRowStride(int64_t width, uint32_t bitCount);
// Bytes of the colour table that follows the header (RGBQUADs, or the three
// masks of a 16/32-bit bit-field DIB).
uint64_t DibColorTableSize(const TXDibHeader& header);

// Opens TIFF data held in memory (not copied: it must outlive the handle)
// through libtiff's client open, file name "Dummy.tif", mode "ru". Null
// when the data is no TIFF. Close the handle with TIFFClose.
TIFF* OpenTiffFromMemory(const void* data, size_t length);

// Width, height, samples per pixel and bits per sample of an open TIFF
// (missing tags read as 1 sample of 1 bit); result width * height *
// samples * bits / 8, computed without overflow.
uint64_t GetTiffImageSize(TIFF* tiff, uint32_t& width, uint32_t& height, uint16_t& samplesPerPixel,
                          uint16_t& bitsPerSample);

// A 24-bit bottom-up DIB (header: width, height, 1 plane, 24 bits, no
// compression, the image size) from width * height 4-byte pixels in R, G, B,
// A byte order, as libtiff's RGBA reader delivers them (its first row is the
// bottom one); each pixel becomes B, G, R. Null for a zero or oversized
// image, no pixels, or when memory cannot be had.
TXGlobalHandle CreateDibFromRgba(const uint8_t* pixels, uint32_t width, uint32_t height);

// A new zero-initialised block of the same size with the same bytes; null
// for no source or when memory cannot be had.
TXGlobalHandle DuplicateGlobalMemory(const CGlobalBlock* handle);

// Reads a bitmap file (stored path) into a packed DIB: an optional 14-byte
// file header ("BM"), a 40-byte information header (a 12-byte core header is
// converted to the 40-byte form, its colour triples to quads), the colour
// table and the pixel bits (an image size of 0 is computed). Null when the
// file cannot be opened or read whole, the header has another size or
// impossible values, or memory cannot be had.
TXGlobalHandle ReadDIBFile(const std::string& path);

// Writes a packed DIB as a bitmap file: the 14-byte file header ("BM", file
// size = block size + 14, two zero words, offset of the bits = 14 + header
// size + colour table size), then the whole block. 1, or 0 when no bitmap is
// given, it is not a DIB, or the file cannot be written (an existing file is
// replaced only when the write succeeds).
int SaveDIBFile(const CGlobalBlock* dib, const std::string& path);
