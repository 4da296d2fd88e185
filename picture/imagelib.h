// TIFF and bitmap helpers: TIFF data opened from memory through libtiff, the
// page information of TIFF files read with plain file reads, and packed
// device-independent bitmaps (DIBs) kept in "global memory" blocks.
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
#include <vector>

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
// Size in bytes of the BITMAPCOREHEADER a bitmap file may carry instead.
inline constexpr uint32_t kDibCoreHeaderSize = 12;

// The header of a packed DIB with the sizes filled in: a 0 image size
// becomes the computed one, a 0 used-colour count DIBColorCount. A 12-byte
// core header is given in the 40-byte form. False for no block, a block
// shorter than its header, or a header of another size.
bool GetDIBHeaderInfo(const CGlobalBlock* dib, TXDibHeader& header);
void WriteDibHeader(uint8_t out[kDibInfoHeaderSize], const TXDibHeader& header);
// Bytes of one pixel row: width * bits rounded up to 32 bits; 0 when the
// values are out of range.
uint64_t DibRowStride(int64_t width, uint32_t bitCount);
// Rows * stride of an uncompressed picture; 0 when out of range.
uint64_t DibComputedImageSize(const TXDibHeader& header);
// Colours of the table: a non-zero used-colour count of an information
// header, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
uint32_t DIBColorCount(const TXDibHeader& header);
// Bytes of the colour table that follows the header: colours * 4 (* 3 for a
// core header), or the three masks of a 16/32-bit bit-field DIB.
uint64_t DIBColorTableSize(const TXDibHeader& header);
// The first pixel row of a packed DIB: behind the header and colour table.
// Null unless the block holds the header, the table and every row the
// header promises (stride * |height|, or the image size when compressed).
const uint8_t* DIBBitsAddress(const CGlobalBlock& dib);
uint8_t* DIBBitsAddress(CGlobalBlock& dib);

// Opens TIFF data held in memory (not copied: it must outlive the handle)
// through libtiff's client open, file name "Dummy.tif", mode "ru". Null
// when the data is no TIFF. The name is not used. Close the handle with
// TIFFClose. Each handle has its own position, so several may be open.
TIFF* OpenMemoryTiff(const void* data, size_t length, const char* name = nullptr);

// Width, height, bits per sample and samples per pixel of the current
// directory (missing tags read as 1 sample of 1 bit); result width * height
// * bits * samples / 8, computed without overflow.
uint64_t GetMemoryTiffInfo(TIFF* tiff, uint32_t& width, uint32_t& height, uint16_t& bitsPerSample,
                           uint16_t& samplesPerPixel);

// A 24-bit bottom-up DIB (header: width, height, 1 plane, 24 bits, no
// compression, the image size) from width * height 4-byte pixels in R, G, B,
// A byte order, as libtiff's RGBA reader delivers them (its first row is the
// bottom one); each pixel becomes B, G, R. Null for a zero or oversized
// image, a raster whose byteCount holds fewer than width * height pixels,
// or when memory cannot be had.
TXGlobalHandle DIBFromRGBARaster(uint32_t width, uint32_t height, const uint8_t* raster, size_t byteCount);

// A new zero-initialised block of the same size with the same bytes; null
// for no source or when memory cannot be had.
TXGlobalHandle DuplicateGlobalMemory(const CGlobalBlock* handle);

class XFile;
// Reads the header of a bitmap file or a bare DIB at the file's position:
// an optional 14-byte file header ("BM"), then a 40-byte information header
// or a 12-byte core header (converted to the 40-byte form, its colour
// triples to quads). Result: a block of the 40-byte header (image size and
// colour count filled in) and the colour table; the file stands at the
// bits. Null when the file is not open, a header is short or of another
// size, the colour table or the pixel bits would reach past the end of the
// file, or the file header puts the bits inside the header or the table.
// An image size below the rows' size is raised to it.
TXGlobalHandle ReadDIBHeader(XFile& file);

// Reads a bitmap file (stored path) into a packed DIB: ReadDIBHeader, then
// the image size's bytes of bits. Null when the file cannot be opened or
// read whole, or memory cannot be had.
TXGlobalHandle ReadDIBFile(const std::string& path);

// Writes a packed DIB as a bitmap file: the 14-byte file header ("BM", file
// size = block size + 14, two zero words, offset of the bits = 14 + header
// size + colour table size), then the whole block. False when no bitmap is
// given, it is not a DIB, or the file cannot be written (an existing file is
// replaced only when the write succeeds).
[[nodiscard]] bool SaveDIBFile(const CGlobalBlock* dib, const std::string& path);

// ---- TIFF page information, read without libtiff ---------------------------

// What ReadTiffPageInfo learns of a TIFF file: one entry per directory read.
struct TiffPageInfo {
    std::vector<float> resolutions;   // horizontal dots per inch of each page
    std::vector<bool> bilevelPackBits;  // 1 bit, white is zero, PackBits
    std::vector<bool> bilevel;          // 1 bit per sample
    int pageCount = 0;
    int photometric = 0;      // of the last directory that had the tag
    int bitsPerSample = 1;
    int compression = 1;      // of the last directory that had the tag
    bool morePages = false;   // first-page-only mode: a second directory follows
    bool notTiff = false;     // no TIFF byte-order mark
};

// Fills info from the TIFF file at path (stored path). A file that cannot
// be opened or read leaves the lists empty and notTiff false. Directories
// are followed until an offset of 0, one outside the file, or one already
// visited, and at most kMaxTiffPages of them.
void ReadTiffPageInfo(TiffPageInfo& info, const std::string& path, bool firstPageOnly);
inline constexpr int kMaxTiffPages = 1 << 20;

// Reads the directory at offset: its resolutions, unit, bits per sample,
// photometric interpretation and compression (values the directory lacks
// stay as they were). bigEndian: the file's byte order. Result: the offset
// of the next directory; 0 at the end or when the directory cannot be read.
// Entries and values are read only where the file holds them.
uint32_t ReadTiffDirectory(XFile& file, bool bigEndian, int page, uint32_t offset, float& xResolution,
                           float& yResolution, int& unit, int& bitsPerSample, int& photometric,
                           int& compression);
