/*
 * Serves TIFF data to libtiff from a caller's buffer, and builds, copies, loads and saves packed
 * DIBs held in CGlobalBlock memory. The TIFF side hands libtiff a set of callbacks that share one
 * heap record with the buffer pointer and read position, and libtiff's close callback frees that
 * record once the open has succeeded. The DIB side goes through one pair of little-endian header
 * routines and two size helpers for row stride and colour table, so the reader, the writer and the
 * RGBA converter agree on where the pixels start. Sizes are worked out in 64 bits and checked
 * against the block limit before memory is taken.
 */
#include "transcript/imagelib.h"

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
    // A request for 0 bytes still allocates one, so Data() is not null for an empty block while
    // Size() reports 0. The trailing () zero-fills the buffer; the DIB code relies on that for row
    // padding and for the fourth byte of converted colours.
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
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kBiBitfields = 3;

}  // namespace

namespace {
// Needs 40 readable bytes at p, since the last field starts at offset 36. Its offsets must stay in
// step with WriteDibHeader.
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

bool ReadDibHeader(const CGlobalBlock& dib, TXDibHeader& h)
{
    if (dib.Size() < kDibInfoHeaderSize)
        return false;
    ParseDibHeader(dib.Data(), h);
    return true;
}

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

// Adding 31 before dividing rounds the bits up to whole 32-bit words: a row of 5 pixels at 24 bits
// has 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes. The range check keeps the product far
// below 64 bits, and callers treat the 0 result as a refusal.
uint64_t DibRowStride(int64_t width, uint32_t bitCount)
{
    if (width <= 0 || width > (int64_t(1) << 31) || bitCount == 0 || bitCount > 64)
        return 0;
    return ((uint64_t(width) * bitCount + 31) / 32) * 4;
}

uint64_t DibColorTableSize(const TXDibHeader& h)
{
    // With bit fields, three 4-byte masks stand where the colour table would be, hence 12 bytes
    // whatever biClrUsed says.
    if (h.biCompression == kBiBitfields && (h.biBitCount == 16 || h.biBitCount == 32))
        return 12;
    uint64_t colours = h.biClrUsed;
    // A zero count means a full palette at 8 bits or fewer: 8 bits give 256 colours and 1024
    // bytes. At 24 bits zero stays zero and there is no table.
    if (colours == 0 && h.biBitCount <= 8)
        colours = uint64_t(1) << h.biBitCount;
    return colours * 4;
}

// ---- TIFF from memory -----------------------------------------------------

namespace {

// The stream state behind one TIFF handle. The image bytes are borrowed from the caller; just this
// record is owned.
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
    // A read that crosses the end is cut to what is left, so libtiff sees a short count: with 10
    // bytes left, a request for 16 returns 10.
    const uint64_t n = std::min<uint64_t>(uint64_t(count), m->length - m->pos);
    std::memcpy(buffer, m->data + m->pos, n);
    m->pos += n;
    return tmsize_t(n);
}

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
    // A negative offset works through unsigned wraparound: from position 100, an offset of -20
    // gives 80. A target before the start wraps to a huge value and is clamped to the end, where
    // the next read returns 0.
    m->pos = std::min(target, m->length);
    return m->pos;
}

int TiffClose(thandle_t h)
{
    auto* m = static_cast<TiffMemory*>(h);
    // During a failed open the flag is still false, so the record survives this call and
    // OpenTiffFromMemory deletes it; freeing it here as well would be a double delete.
    if (m->open)
        delete m;
    return 0;
}

toff_t TiffSize(thandle_t h) { return static_cast<TiffMemory*>(h)->length; }

// Returning 0 tells libtiff that no mapping is available, so it fetches data through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages about damaged data go to the log, not to stderr.
int TiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    if (SDLoggingAtLevel(0)) {
        char text[512];
        // Messages longer than 511 characters are cut to fit.
        std::vsnprintf(text, sizeof text, format, args);
        SDLogPPDebug(std::string("libtiff ") + (module ? module : "") + ": " + text);
    }
    // A nonzero result tells libtiff the message is handled, which keeps it from also calling its
    // global handler.
    return 1;
}

// A single allocation libtiff may make for one image (strips, tiles).
constexpr tmsize_t kTiffMaxAlloc = tmsize_t(256) << 20;

}  // namespace

TIFF* OpenTiffFromMemory(const void* data, size_t length)
{
    if (!data || length == 0)
        return nullptr;
    auto* memory = new (std::nothrow) TiffMemory{static_cast<const uint8_t*>(data), length, 0, false};
    if (!memory)
        return nullptr;
    // The options carry the log handlers and the allocation limit for this one handle. If they
    // cannot be allocated the open still goes ahead, with libtiff's defaults. They can be freed
    // straight after the open because libtiff keeps its own copy of the settings.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, TiffMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, TiffMessage, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxAlloc);
    }
    TIFF* tiff = TIFFClientOpenExt("Dummy.tif", "ru", memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                   TiffMap, TiffUnmap, options);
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

uint64_t GetTiffImageSize(TIFF* tiff, uint32_t& width, uint32_t& height, uint16_t& samplesPerPixel,
                          uint16_t& bitsPerSample)
{
    // TIFFGetField leaves its output untouched when a tag is missing, so these zeros make the
    // result 0 for an image without a width or height.
    width = height = 0;
    samplesPerPixel = bitsPerSample = 1;
    if (!tiff)
        return 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    // The bits of the whole image are divided once, with no padding per row: 10 by 10 pixels of 1
    // bit give 100 / 8 = 12 bytes.
    return uint64_t(width) * height * samplesPerPixel * bitsPerSample / 8;
}

// ---- DIBs -----------------------------------------------------------------

TXGlobalHandle CreateDibFromRgba(const uint8_t* pixels, uint32_t width, uint32_t height)
{
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return nullptr;
    // Rows of a DIB are padded to 4 bytes; readers of the bitmap rely on it.
    const uint64_t stride = DibRowStride(width, 24);
    const uint64_t image = stride * height;
    // Passing this check also means the image size fits the 32-bit biSizeImage field.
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
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + uint64_t(y) * width * 4;
        // Source rows are packed and target rows are stride bytes apart: at width 5, 20 bytes are
        // read, 15 written and 1 padding byte stays zero. Row order is kept, since both sides
        // start with the bottom row.
        uint8_t* row = out + y * stride;
        for (uint32_t x = 0; x < width; ++x) {
            // Red and blue change places and the alpha byte is dropped.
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

TXGlobalHandle ReadDIBFile(const std::string& path)
{
    XFile file;
    if (!file.Open(path, kXFileModeRead))
        return nullptr;
    const int64_t fileLength = file.GetLength();
    if (fileLength < 0)
        return nullptr;
    // A short read counts as a failure, so a truncated file never yields a partly filled bitmap.
    auto readExact = [&file](void* buffer, uint32_t count) {
        return file.Read(buffer, count) == int32_t(count);
    };

    uint8_t head[kFileHeaderSize];
    int64_t start = 0;
    if (fileLength >= kFileHeaderSize && readExact(head, 2) && head[0] == 'B' && head[1] == 'M')
        start = kFileHeaderSize;
    // Needed in both cases: the signature test may have consumed two bytes that belong to the
    // information header, or left the file header half read.
    if (file.Seek(start, 0) != start)
        return nullptr;

    uint8_t info[kDibInfoHeaderSize] = {};
    // The size field is read first because it decides which of the two header layouts follows.
    if (!readExact(info, 4))
        return nullptr;
    const uint32_t headerSize = LoadLE32(info);
    TXDibHeader h;
    uint64_t tableOnDisk = 0;
    bool core = false;
    if (headerSize == kDibInfoHeaderSize) {
        if (!readExact(info + 4, kDibInfoHeaderSize - 4))
            return nullptr;
        ParseDibHeader(info, h);
        tableOnDisk = DibColorTableSize(h);
    } else if (headerSize == kCoreHeaderSize) {
        uint8_t c[kCoreHeaderSize - 4];
        if (!readExact(c, sizeof c))
            return nullptr;
        core = true;
        h.biWidth = LoadLE16(c);
        h.biHeight = LoadLE16(c + 2);
        h.biPlanes = LoadLE16(c + 4);
        h.biBitCount = LoadLE16(c + 6);
        // A core header's colour table is RGB triples, one per colour.
        tableOnDisk = h.biBitCount <= 8 ? (uint64_t(1) << h.biBitCount) * 3 : 0;
    } else {
        return nullptr;
    }

    const uint64_t stride = DibRowStride(h.biWidth, h.biBitCount);
    if (stride == 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return nullptr;
    // A negative height marks a top-down bitmap; its magnitude is the row count, and the sign is
    // kept in the stored header.
    const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    if (h.biSizeImage == 0) {
        if (h.biCompression != 0 && h.biCompression != kBiBitfields)
            return nullptr;  // a compressed image must give its size
        if (stride * rows > 0xFFFFFFFFu)
            return nullptr;
        h.biSizeImage = uint32_t(stride * rows);
    }
    // Triples grow to quads in memory: an 8-bit core bitmap has 768 table bytes on disk and 1024
    // in the block.
    const uint64_t tableInBlock = core ? tableOnDisk / 3 * 4 : tableOnDisk;
    // What the header promises must be in the file before memory is taken.
    const uint64_t headerOnDisk = core ? kCoreHeaderSize : kDibInfoHeaderSize;
    if (uint64_t(start) + headerOnDisk + tableOnDisk + h.biSizeImage > uint64_t(fileLength))
        return nullptr;
    const uint64_t total = kDibInfoHeaderSize + tableInBlock + h.biSizeImage;
    if (total > CGlobalBlock::kMaxSize)
        return nullptr;
    TXGlobalHandle dib = CGlobalBlock::Alloc(total);
    if (!dib)
        return nullptr;
    h.biSize = kDibInfoHeaderSize;
    WriteDibHeader(dib->Data(), h);
    uint8_t* p = dib->Data() + kDibInfoHeaderSize;
    if (core) {
        const uint32_t colours = uint32_t(tableOnDisk / 3);
        // Each step reads three bytes but advances four; the skipped byte is already zero from
        // Alloc.
        for (uint32_t i = 0; i < colours; ++i, p += 4)
            if (!readExact(p, 3))
                return nullptr;
    } else if (tableOnDisk > 0) {
        if (!readExact(p, uint32_t(tableOnDisk)))
            return nullptr;
        p += tableOnDisk;
    }
    if (h.biSizeImage > 0 && !readExact(p, h.biSizeImage))
        return nullptr;
    return dib;
}

int SaveDIBFile(const CGlobalBlock* dib, const std::string& path)
{
    TXDibHeader h;
    if (!dib || !ReadDibHeader(*dib, h) || h.biSize < kDibInfoHeaderSize || h.biSize > dib->Size())
        return 0;
    const uint64_t fileSize = uint64_t(dib->Size()) + kFileHeaderSize;
    // The pixels follow the file header, the information header and the table: 14 + 40 + 0 = 54
    // for a plain 24-bit bitmap, 14 + 40 + 1024 = 1078 for 8 bits with a full palette.
    const uint64_t bitsOffset = kFileHeaderSize + uint64_t(h.biSize) + DibColorTableSize(h);
    if (fileSize > 0xFFFFFFFFu || bitsOffset > fileSize)
        return 0;
    // The remaining bytes start as zero, which supplies the two reserved words at offset 6.
    uint8_t head[kFileHeaderSize] = {'B', 'M'};
    StoreLE32(head + 2, uint32_t(fileSize));
    StoreLE32(head + 10, uint32_t(bitsOffset));
    XFile file;
    if (!file.Open(path, kXFileModeWrite))
        return 0;
    bool ok = file.Write(head, sizeof head);
    for (size_t done = 0; ok && done < dib->Size();) {
        const uint32_t n = uint32_t(std::min<size_t>(dib->Size() - done, 1u << 30));
        ok = file.Write(dib->Data() + done, n);
        done += n;
    }
    if (!ok) {
        file.Abandon();
        return 0;
    }
    // Success is reported only after Close, so an error that shows up there also returns 0.
    return file.Close() ? 1 : 0;
}
