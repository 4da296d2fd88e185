/*
 * Builds, reads, copies and saves device-independent bitmaps held in one memory block, and lets
 * libtiff read a TIFF from memory. A block is packed: header, then colour table or masks, then
 * rows, and the size helpers work out where each part begins. ReadDIBHeader makes a block of
 * header and table and leaves the file at the bits, from where ReadDIBFile reads on into a larger
 * block. The TIFF callbacks share one TiffMemory record, whose owner changes once the open has
 * succeeded.
 */
#include "picture/imagelib.h"

#include "base/sdlogger.h"
#include "foundation/lbyteorder.h"
#include "util/xfile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

std::unique_ptr<CGlobalBlock> CGlobalBlock::Alloc(size_t size)
{
    if (size > kMaxSize)
        return nullptr;
    // The empty parentheses zero the bytes, which callers use for row padding. A size of 0 still
    // allocates one byte, so Data() has storage behind it while the block is recorded as size 0.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
    if (!data)
        return nullptr;
    return std::unique_ptr<CGlobalBlock>(new (std::nothrow) CGlobalBlock(std::move(data), size));
}

namespace {

using QVFC::LoadLE16;
using QVFC::LoadLE32;
using QVFC::StoreLE16;
using QVFC::StoreLE32;

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kBiBitfields = 3;

}  // namespace

namespace {
// Reads 40 bytes from p without a check of its own, so the caller must have made sure they are
// there.
void ParseDibHeader(const uint8_t* p, TXDibHeader& h)
{
    h.biSize = LoadLE32(p);
    h.biWidth = int32_t(LoadLE32(p + 4));
    h.biHeight = int32_t(LoadLE32(p + 8));
    h.biPlanes = LoadLE16(p + 12);
    h.biBitCount = LoadLE16(p + 14);
    h.biCompression = LoadLE32(p + 16);
    h.biSizeImage = LoadLE32(p + 20);
    h.biXPelsPerMeter = int32_t(LoadLE32(p + 24));
    h.biYPelsPerMeter = int32_t(LoadLE32(p + 28));
    h.biClrUsed = LoadLE32(p + 32);
    h.biClrImportant = LoadLE32(p + 36);
}
}  // namespace

// Accepts a block with either header form and widens the core form into the same record. On
// failure h is left as it was. On success a biSizeImage or biClrUsed of 0 has been replaced by the
// value worked out from the other fields, though biClrUsed stays 0 where the depth has no table.
bool GetDIBHeaderInfo(const CGlobalBlock* dib, TXDibHeader& h)
{
    if (!dib || dib->Size() < 4)
        return false;
    const uint8_t* p = dib->Data();
    const uint32_t size = LoadLE32(p);
    if (size == kDibCoreHeaderSize && dib->Size() >= kDibCoreHeaderSize) {
        h = TXDibHeader();
        h.biSize = kDibCoreHeaderSize;
        h.biWidth = LoadLE16(p + 4);
        h.biHeight = LoadLE16(p + 6);
        h.biPlanes = LoadLE16(p + 8);
        h.biBitCount = LoadLE16(p + 10);
    } else if (size == kDibInfoHeaderSize && dib->Size() >= kDibInfoHeaderSize) {
        ParseDibHeader(p, h);
    } else {
        return false;
    }
    // The computed size is 64 bits wide and the field 32, so a larger result is held at the
    // field's maximum instead of wrapping to a small number.
    if (h.biSizeImage == 0)
        h.biSizeImage = uint32_t(std::min<uint64_t>(DibComputedImageSize(h), 0xFFFFFFFFu));
    if (h.biClrUsed == 0)
        h.biClrUsed = DIBColorCount(h);
    return true;
}

// Stores each field at its fixed little-endian offset rather than copying the struct, so the
// result does not depend on the machine's byte order or on struct padding.
void WriteDibHeader(uint8_t out[kDibInfoHeaderSize], const TXDibHeader& h)
{
    StoreLE32(out, h.biSize);
    StoreLE32(out + 4, uint32_t(h.biWidth));
    StoreLE32(out + 8, uint32_t(h.biHeight));
    StoreLE16(out + 12, h.biPlanes);
    StoreLE16(out + 14, h.biBitCount);
    StoreLE32(out + 16, h.biCompression);
    StoreLE32(out + 20, h.biSizeImage);
    StoreLE32(out + 24, uint32_t(h.biXPelsPerMeter));
    StoreLE32(out + 28, uint32_t(h.biYPelsPerMeter));
    StoreLE32(out + 32, h.biClrUsed);
    StoreLE32(out + 36, h.biClrImportant);
}

// Bytes from one row to the next, rounded up to a multiple of 4; 0 means that the width or depth
// is not usable. Three pixels of 24 bits are 72 bits: (72 + 31) / 32 is 3 words, so 12 bytes, of
// which 9 carry pixels.
uint64_t DibRowStride(int64_t width, uint32_t bitCount)
{
    if (width <= 0 || width > (int64_t(1) << 31) || bitCount == 0 || bitCount > 64)
        return 0;
    return ((uint64_t(width) * bitCount + 31) / 32) * 4;
}

namespace {
uint64_t RowCount(const TXDibHeader& h)
{
    // A negative height marks rows stored from the top down. It is widened before the sign
    // changes, since the lowest 32-bit value has no positive counterpart in 32 bits.
    return h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
}
}  // namespace

uint64_t DibComputedImageSize(const TXDibHeader& h)
{
    return DibRowStride(h.biWidth, h.biBitCount) * RowCount(h);
}

uint32_t DIBColorCount(const TXDibHeader& h)
{
    // A count given in an information header wins over the depth's default, so an 8-bit picture
    // with biClrUsed 16 has 16 entries, not 256. A core header has no such field and goes by depth
    // alone.
    if (h.biSize == kDibInfoHeaderSize && h.biClrUsed != 0)
        return h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint64_t DIBColorTableSize(const TXDibHeader& h)
{
    if (h.biSize == kDibCoreHeaderSize)
        return uint64_t(DIBColorCount(h)) * 3;
    // With bitfields, three 4-byte colour masks stand where the table would be, hence 12 bytes.
    // Otherwise entries take 3 bytes after a core header and 4 after an information header: 256
    // colours need 768 or 1024 bytes.
    if (h.biCompression == kBiBitfields && (h.biBitCount == 16 || h.biBitCount == 32))
        return 12;
    return uint64_t(DIBColorCount(h)) * 4;
}

uint8_t* DIBBitsAddress(CGlobalBlock& dib)
{
    TXDibHeader h;
    if (!GetDIBHeaderInfo(&dib, h))
        return nullptr;
    // Uncompressed rows are what readers of the bits walk; a compressed
    // picture is as long as its header says.
    const uint64_t rows = h.biCompression == 0 || h.biCompression == kBiBitfields ? DibComputedImageSize(h)
                                                                                   : h.biSizeImage;
    const uint64_t offset = uint64_t(h.biSize) + DIBColorTableSize(h);
    // The offset is compared first, so that the subtraction cannot wrap below zero. An 8-bit
    // picture with an information header and a full table has its rows at 40 + 1024 = 1064.
    if (rows == 0 || offset > dib.Size() || rows > dib.Size() - offset)
        return nullptr;
    return dib.Data() + offset;
}

const uint8_t* DIBBitsAddress(const CGlobalBlock& dib)
{
    // Casting const away is sound because the other overload only reads the block, and the result
    // is const again.
    return DIBBitsAddress(const_cast<CGlobalBlock&>(dib));
}

// ---- TIFF from memory -----------------------------------------------------

namespace {

// The read state behind one TIFF handle. The bytes are borrowed, so the caller's buffer must
// outlive the handle.
struct TiffMemory {
    const uint8_t* data;
    uint64_t length;
    uint64_t pos;
    bool open;  // set once the handle exists: from then on TIFFClose frees this
};

tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t count)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (count <= 0 || m->pos >= m->length)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), m->length - m->pos);
    std::memcpy(buffer, m->data + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}

// Reports that nothing was written, as the data is read-only.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->length;
    // libtiff passes negative offsets as large unsigned values; positions
    // stay within [0, length] so a later read cannot start outside the data.
    const uint64_t target = base + uint64_t(offset);
    // Adding a negative offset works by unsigned wrap-around: 100 from the end plus -8 gives 92. A
    // result before the start wraps to a huge number and so lands on the end, where TiffRead
    // answers 0.
    m->pos = std::min(target, m->length);
    return m->pos;
}

int TiffClose(thandle_t h)
{
    auto* m = static_cast<TiffMemory*>(h);
    // During the open the flag is still false, so a close call from a failing open leaves the
    // record to OpenMemoryTiff. Deleting it here as well would free it twice.
    if (m->open)
        delete m;
    return 0;
}

toff_t TiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->length; }

// Answering 0 tells libtiff that no mapping is available, so it fetches the data through TiffRead
// and TiffSeek.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages about damaged data go to the log, not to stderr.
int TiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    if (SDLoggingAtLevel(0)) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        SDLogPPDebug(std::string("libtiff ") + (module ? module : "") + ": " + text);
    }
    // A nonzero answer marks the message as handled, so libtiff does not pass it on to its global
    // handlers.
    return 1;
}

// A single allocation libtiff may make for one image (strips, tiles).
constexpr tmsize_t kTiffMaxAlloc = tmsize_t(256) << 20;

}  // namespace

// The caller ends the handle with TIFFClose, which also frees the memory record through TiffClose.
// The last parameter is not used.
TIFF* OpenMemoryTiff(const void* data, size_t length, const char*)
{
    if (!data || length == 0)
        return nullptr;
    auto* memory = new (std::nothrow) TiffMemory{static_cast<const uint8_t*>(data), length, 0, false};
    if (!memory)
        return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, TiffMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, TiffMessage, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxAlloc);
    }
    TIFF* tiff = TIFFClientOpenExt("Dummy.tif", "ru", memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                   TiffMap, TiffUnmap, options);
    // The options are needed only during the open call, so they are freed whether or not it
    // succeeded.
    if (options)
        TIFFOpenOptionsFree(options);
    // A failed open may or may not have called the close procedure; either
    // way the memory record is still ours until the handle exists.
    if (!tiff)
        delete memory;
    else
        memory->open = true;
    return tiff;
}

uint64_t GetMemoryTiffInfo(TIFF* tiff, uint32_t& width, uint32_t& height, uint16_t& bitsPerSample,
                           uint16_t& samplesPerPixel)
{
    // Set before the queries because TIFFGetField leaves its output alone when the tag is absent;
    // a missing width or height then makes the answer 0.
    width = height = 0;
    samplesPerPixel = bitsPerSample = 1;
    if (!tiff)
        return 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    // Size of the unpacked samples without row padding: 100 by 50 pixels with 3 samples of 8 bits
    // give 15000.
    return uint64_t(width) * height * samplesPerPixel * bitsPerSample / 8;
}

// ---- DIBs -----------------------------------------------------------------

TXGlobalHandle DIBFromRGBARaster(uint32_t width, uint32_t height, const uint8_t* pixels, size_t byteCount)
{
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return nullptr;
    // The raster must hold every pixel the size promises.
    if (byteCount / 4 < uint64_t(width) * height)
        return nullptr;
    // Rows of a DIB are padded to 4 bytes; readers of the bitmap rely on it.
    const uint64_t stride = DibRowStride(width, 24);
    // With both sides below 2^31 the stride stays under 2^33 and this product still fits in 64
    // bits, so the limit test below sees the true size.
    const uint64_t image = stride * height;
    if (stride == 0 || image > CGlobalBlock::kMaxSize - kDibInfoHeaderSize)
        return nullptr;
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + image);
    if (!dib)
        return nullptr;
    TXDibHeader h;
    h.biWidth = int32_t(width);
    h.biHeight = int32_t(height);
    h.biBitCount = 24;
    h.biSizeImage = uint32_t(image);
    WriteDibHeader(dib->Data(), h);
    uint8_t* out = dib->Data() + kDibInfoHeaderSize;
    // Rows keep their order, and a positive height makes the first stored row the bottom one. The
    // raster must therefore come bottom row first to appear upright.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + uint64_t(y) * width * 4;
        uint8_t* row = out + y * stride;
        for (uint32_t x = 0; x < width; ++x) {
            // Red and blue change places and alpha is dropped: the bytes 10, 20, 30, 255 become
            // 30, 20, 10. Padding at the row's end keeps the zeros from Alloc.
            row[3 * x] = src[4 * x + 2];
            row[3 * x + 1] = src[4 * x + 1];
            row[3 * x + 2] = src[4 * x];
        }
    }
    return dib;
}

TXGlobalHandle DuplicateGlobalMemory(const CGlobalBlock* handle)
{
    if (!handle)
        return nullptr;
    TXGlobalHandle copy = CGlobalBlock::Alloc(handle->Size());
    if (copy && handle->Size() > 0)
        std::memcpy(copy->Data(), handle->Data(), handle->Size());
    return copy;
}

// Answers a block of information header and colour table without the bits, having checked that the
// file holds them. On success the file stands at the first bit row; on failure its position is not
// restored.
TXGlobalHandle ReadDIBHeader(XFile& file)
{
    if (!file.IsOpen())
        return nullptr;
    const int64_t start = file.GetPosition();
    const int64_t fileLength = file.GetLength();
    if (start < 0 || fileLength < start)
        return nullptr;
    auto readExact = [&file](void* buffer, uint32_t count) {
        return file.Read(buffer, count) == int32_t(count);
    };

    uint8_t head[kFileHeaderSize];
    const int32_t got = file.Read(head, sizeof head);
    int64_t bitsOffset = 0;
    // The file header is optional. Without the "BM" mark the read goes back to start and takes the
    // data as beginning with the bitmap header.
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') {
        if (got != int32_t(sizeof head))
            return nullptr;
        bitsOffset = LoadLE32(head + 10);
    } else if (file.Seek(start, 0) != start) {
        return nullptr;
    }

    // The header's own size first: a small core-header file is shorter
    // than an information header.
    uint8_t info[kDibInfoHeaderSize] = {};
    if (!readExact(info, 4))
        return nullptr;
    const uint32_t headerSize = LoadLE32(info);
    TXDibHeader h;
    const bool core = headerSize == kDibCoreHeaderSize;
    if (core) {
        if (!readExact(info + 4, kDibCoreHeaderSize - 4))
            return nullptr;
        h.biSize = kDibCoreHeaderSize;
        h.biWidth = LoadLE16(info + 4);
        h.biHeight = LoadLE16(info + 6);
        h.biPlanes = LoadLE16(info + 8);
        h.biBitCount = LoadLE16(info + 10);
    } else if (headerSize == kDibInfoHeaderSize) {
        if (!readExact(info + 4, kDibInfoHeaderSize - 4))
            return nullptr;
        ParseDibHeader(info, h);
    } else {
        return nullptr;
    }

    const uint64_t stride = DibRowStride(h.biWidth, h.biBitCount);
    // Heights of 0 and INT32_MIN are refused, the latter because it cannot be negated in 32 bits.
    // A core header is accepted only up to 24 bits per pixel.
    if (stride == 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || (core && h.biBitCount > 24))
        return nullptr;
    const bool uncompressed = h.biCompression == 0 || h.biCompression == kBiBitfields;
    const uint64_t computed = stride * RowCount(h);
    if (h.biSizeImage == 0 && !uncompressed)
        return nullptr;  // a compressed image must give its size
    // Rows are walked by the computed size: an image size below it would
    // leave them short; one above it is kept but must be in the file.
    uint64_t imageSize = h.biSizeImage;
    if (uncompressed && imageSize < computed)
        imageSize = computed;
    if (imageSize > CGlobalBlock::kMaxSize)
        return nullptr;
    h.biSizeImage = uint32_t(imageSize);

    // The colour table is read from the file; its count is bounded by what
    // the file holds behind the header, never taken on trust.
    const uint64_t colours = DIBColorCount(h);
    const uint64_t tableOnDisk = core ? colours * 3 : DIBColorTableSize(h);
    const uint64_t tableAt = uint64_t(file.GetPosition());
    if (tableAt + tableOnDisk > uint64_t(fileLength))
        return nullptr;
    // The stored offset counts from the bitmap's start, which need not be the file's; 0 means that
    // the bits follow the table directly. For an 8-bit picture at position 0 the table runs from
    // 54 to 1078, so an offset below 1078 is refused.
    const uint64_t bitsAt = bitsOffset != 0 ? uint64_t(start) + uint64_t(bitsOffset) : tableAt + tableOnDisk;
    if (bitsAt < tableAt + tableOnDisk)
        return nullptr;  // bits inside the header or the colour table
    if (bitsAt > uint64_t(fileLength) || imageSize > uint64_t(fileLength) - bitsAt)
        return nullptr;

    // Written explicitly so that DIBColorTableSize, applied to the new block, finds the same
    // number of entries as were read here.
    h.biClrUsed = uint32_t(colours);
    if (core)
        h.biClrImportant = uint32_t(colours);
    const uint64_t tableInBlock = core ? colours * 4 : tableOnDisk;
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + tableInBlock);
    if (!dib)
        return nullptr;
    // Changed only now, because the colour count and the on-disk table size above depend on the
    // original header form.
    h.biSize = kDibInfoHeaderSize;
    WriteDibHeader(dib->Data(), h);
    uint8_t* table = dib->Data() + kDibInfoHeaderSize;
    if (tableOnDisk > 0 && !readExact(table, uint32_t(tableOnDisk)))
        return nullptr;
    if (core) {
        // Widen the triples in place, from the last one back.
        for (uint64_t i = colours; i-- > 0;) {
            // All three bytes are read before any is written, since the ranges can overlap: entry
            // 1 moves from bytes 3-5 to 4-7. Going forward, entry 0's zero in byte 3 would
            // overwrite entry 1's blue.
            const uint8_t b = table[3 * i], g = table[3 * i + 1], r = table[3 * i + 2];
            table[4 * i] = b;
            table[4 * i + 1] = g;
            table[4 * i + 2] = r;
            table[4 * i + 3] = 0;
        }
    }
    // Skips any gap between table and bits; ReadDIBFile relies on this position.
    if (file.Seek(int64_t(bitsAt), 0) != int64_t(bitsAt))
        return nullptr;
    return dib;
}

TXGlobalHandle ReadDIBFile(const std::string& path)
{
    XFile file;
    if (!file.Open(path, kXFileModeRead))
        return nullptr;
    TXGlobalHandle header = ReadDIBHeader(file);
    TXDibHeader h;
    if (!header || !GetDIBHeaderInfo(header.get(), h))
        return nullptr;
    // ReadDIBHeader has checked that the bits are in the file.
    const uint64_t total = uint64_t(header->Size()) + h.biSizeImage;
    if (total > CGlobalBlock::kMaxSize)
        return nullptr;
    TXGlobalHandle dib = CGlobalBlock::Alloc(total);
    if (!dib)
        return nullptr;
    std::memcpy(dib->Data(), header->Data(), header->Size());
    uint8_t* bits = dib->Data() + header->Size();
    // Read reports its count as a signed 32-bit number, so each piece is at most 2^30 bytes. A
    // short read drops the whole block rather than answering a partly filled one.
    for (uint64_t done = 0; done < h.biSizeImage;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(h.biSizeImage - done, 1u << 30));
        if (file.Read(bits + done, n) != int32_t(n))
            return nullptr;
        done += n;
    }
    return dib;
}

bool SaveDIBFile(const CGlobalBlock* dib, const std::string& path)
{
    TXDibHeader h;
    if (!GetDIBHeaderInfo(dib, h))
        return false;
    const uint64_t fileSize = uint64_t(dib->Size()) + kFileHeaderSize;
    // The distance from the file's start to the rows: 14 + 40 = 54 for a 24-bit picture without a
    // table. The block follows the file header unchanged, so a core header is saved as one.
    const uint64_t bitsOffset = kFileHeaderSize + uint64_t(h.biSize) + DIBColorTableSize(h);
    if (fileSize > 0xFFFFFFFFu || bitsOffset > fileSize)
        return false;
    uint8_t head[kFileHeaderSize] = {'B', 'M'};
    StoreLE32(head + 2, uint32_t(fileSize));
    StoreLE32(head + 10, uint32_t(bitsOffset));
    XFile file;
    if (!file.Open(path, kXFileModeWrite))
        return false;
    bool ok = file.Write(head, sizeof head);
    for (size_t done = 0; ok && done < dib->Size();) {
        const uint32_t n = uint32_t(std::min<size_t>(dib->Size() - done, 1u << 30));
        ok = file.Write(dib->Data() + done, n);
        done += n;
    }
    if (!ok) {
        file.Abandon();
        return false;
    }
    // The answer of Close decides the result, so a failure that shows only when closing is
    // reported too.
    return file.Close();
}
