/*
 * Keeps a signature or seal picture in packed DIB blocks of its own, derives a black-on-white mask
 * from it and works out where it lies around a signature line. From a DIB, GetBitmap makes the
 * bitmap on first use and GetMask then builds the mask from that bitmap; both are cached, and the
 * pointers handed out stay owned by the object. Placement uses only numbers: the offset methods
 * work from their arguments, while ScaleImage turns the stored size into the target rectangle.
 */
#include "picture/sigbmp.h"

#include "base/sdlogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The factors are single-precision values taken into double arithmetic:
// y 10 and height 5 give a top offset of 6, not 7.
constexpr float kAbove = 0.6f;
constexpr float kBelow = 0.4f;

// Cuts toward zero, so 6.99 gives 6 and -0.5 gives 0. The value must fit an int32_t.
int32_t Truncate(double v)
{
    return int32_t(v);
}

}  // namespace

// The buffer is sized from the clamped members, which works because they are declared before
// m_pixels.
CSigPicture::CSigPicture(int32_t width, int32_t height)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4)
{
}

void CSigPicture::FlipVertical()
{
    const size_t stride = static_cast<size_t>(m_width) * 4;
    // Swaps rows from the outside inward; with 5 rows, 0 and 4 then 1 and 3 change places and row
    // 2 stays. An empty picture never enters the loop.
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(ScanLine(top), ScanLine(top) + stride, ScanLine(bottom));
}

CSigBmp::CSigBmp(const CGlobalBlock* dib, EBitmapContent content)
{
    Reset();
    m_content = content;
    m_source = ESigSource::kDib;
    TXDibHeader h;
    if (!GetDIBHeaderInfo(dib, h)) {
        SDLogPPWarn("Unable to lock signature image DIB.");
        return;
    }
    m_dib = DuplicateGlobalMemory(dib);
    m_width = h.biWidth;
    // A negative height marks a top-down DIB; the stored height is the plain row count.
    m_height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    m_sourceRect = {0, 0, m_width, m_height};
}

CSigBmp::CSigBmp(const CGlobalBlock* bitmap, int width, int height, EBitmapContent content)
{
    Reset();
    m_content = content;
    m_source = ESigSource::kBitmap;
    // The size comes from the caller, not from the bitmap's header, so the two may differ;
    // CreateMask allows for that.
    m_width = width;
    m_height = height;
    m_sourceRect = {0, 0, m_width, m_height};
    m_bitmap = DuplicateGlobalMemory(bitmap);
}

CSigBmp::~CSigBmp()
{
    // The cache may refer to nothing of ours, but goes first all the same.
    m_picture.reset();
}

// Leaves the blocks, the owner, the picture slot and the kinds as they are.
void CSigBmp::Reset()
{
    m_valid = 1;
    m_width = m_height = 0;
    m_ownerValue = 0;
    m_sourceRect = m_targetRect = SigRect();
}

const CGlobalBlock* CSigBmp::GetBitmap()
{
    if (!m_bitmap && m_dib) {
        // A device bitmap here is the picture's own packed DIB.
        if (DIBBitsAddress(*m_dib))
            m_bitmap = DuplicateGlobalMemory(m_dib.get());
        else
            SDLogPPWarn("Failed to create BMP from DIB");
    }
    return m_bitmap.get();
}

const CGlobalBlock* CSigBmp::GetMask()
{
    if (!m_mask) {
        // Called for its side effect: it fills m_bitmap, which CreateMask prefers to the DIB. A
        // mask that could not be made stays null and is tried again on the next call.
        GetBitmap();
        m_mask = CreateMask();
    }
    return m_mask.get();
}

namespace {

// The colour of pixel x of a row of a DIB of that header, as B, G, R; false
// for a form without one (compressed, 16-bit).
bool PixelAt(const TXDibHeader& h, const uint8_t* table, uint32_t tableColours, const uint8_t* row, int x,
             uint8_t bgr[3])
{
    uint32_t index = 0;
    switch (h.biBitCount) {
    case 32:
    case 24: {
        const uint8_t* p = row + size_t(x) * (h.biBitCount / 8);
        bgr[0] = p[0];
        bgr[1] = p[1];
        bgr[2] = p[2];
        return true;
    }
    case 8: index = row[x]; break;
    // The even pixel sits in the high half: byte 0xA3 holds index 10, then 3.
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
    // The leftmost pixel is the top bit: x 10 is byte 1, shifted right by 5.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    default: return false;
    }
    // An index past the table reads as black and so counts as ink in the mask.
    if (index >= tableColours) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return true;
    }
    std::memcpy(bgr, table + size_t(index) * 4, 3);
    return true;
}

}  // namespace

TXGlobalHandle CSigBmp::CreateMask() const
{
    const CGlobalBlock* source = m_bitmap ? m_bitmap.get() : m_dib.get();
    TXDibHeader h;
    if (!source || !GetDIBHeaderInfo(source, h) || h.biCompression != 0 || h.biBitCount == 16)
        return nullptr;
    const uint8_t* bits = DIBBitsAddress(*source);
    if (!bits || m_width <= 0 || m_height <= 0)
        return nullptr;
    // Only the area that both the stored size and the header cover is read; the rest of the mask
    // stays white.
    const int width = std::min<int>(m_width, h.biWidth);
    const int rows = std::min<int>(m_height, h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const uint64_t stride = DibRowStride(h.biWidth, h.biBitCount);
    const uint8_t* table = source->Data() + h.biSize;
    const uint32_t colours = uint32_t(DIBColorTableSize(h) / 4);

    TXDibHeader m;
    m.biWidth = m_width;
    m.biHeight = -m_height;  // top-down
    m.biBitCount = 32;
    m.biSizeImage = uint32_t(uint64_t(m_width) * m_height * 4);
    TXGlobalHandle mask = CGlobalBlock::Alloc(kDibInfoHeaderSize + uint64_t(m.biSizeImage));
    if (!mask)
        return nullptr;
    WriteDibHeader(mask->Data(), m);
    uint8_t* out = mask->Data() + kDibInfoHeaderSize;
    // Sets the fourth byte of each pixel to 255 too; ink clears just the three colour bytes and
    // leaves it so.
    std::memset(out, 0xFF, m.biSizeImage);  // white background
    for (int y = 0; y < rows; ++y) {
        // Row y from the top of the picture.
        const int memoryRow = h.biHeight < 0 ? y : (h.biHeight - 1 - y);
        const uint8_t* row = bits + uint64_t(memoryRow) * stride;
        uint8_t* target = out + uint64_t(y) * m_width * 4;
        for (int x = 0; x < width; ++x) {
            uint8_t bgr[3];
            if (!PixelAt(h, table, colours, row, x, bgr))
                return nullptr;
            if (bgr[0] != 255 || bgr[1] != 255 || bgr[2] != 255)
                std::memset(target + size_t(x) * 4, 0, 3);  // ink black
        }
    }
    return mask;
}

int CSigBmp::GetTopOffset(int y, int height) const
{
    return Truncate(double(y) - double(height) * double(kAbove));
}

int CSigBmp::GetBottomOffset(int y, int height) const
{
    return Truncate(double(y) + double(height) * double(kBelow));
}

// Zero or negative: y less the point 84.8 % down from the truncated top. For y 100 and height 50
// the top is 69, the point 111 and the result -11; y 10 and height 1 would give 1, which becomes
// 0.
int CSigBmp::GetOverhang(int y, int height) const
{
    const int overhang = y - Truncate(double(GetTopOffset(y, height)) + double(height) * 106.0 / 125.0);
    return overhang > 0 ? 0 : overhang;
}

void CSigBmp::CopyFrom(const CSigBmp& other)
{
    if (&other == this)
        return;
    m_valid = other.m_valid;
    m_width = other.m_width;
    m_height = other.m_height;
    m_source = other.m_source;
    m_content = other.m_content;
    m_ownerValue = other.m_ownerValue;
    m_owner = other.m_owner;
    m_dib = DuplicateGlobalMemory(other.m_dib.get());
    m_bitmap = DuplicateGlobalMemory(other.m_bitmap.get());
    m_mask = DuplicateGlobalMemory(other.m_mask.get());
    m_sourceRect = other.m_sourceRect;
    m_targetRect = other.m_targetRect;
    m_picture = other.m_picture;
}

bool CSigBmp::ScaleImage(int dpiX, int dpiY, int x, int y, float scaleX, float scaleY)
{
    // Set before the kind check, so a refused call still resets the source rectangle but leaves
    // the target alone.
    m_sourceRect = {0, 0, m_width, m_height};
    if (m_source == ESigSource::kRichText) {
        SDLogPPError("Attempting to print a RichText signature. Programmer Error.\t" __FILE__ " " +
                     std::to_string(__LINE__) + " CSigBmp::ScaleImage");
        return false;
    }
    // Hundredths of an inch in device units, then scaled, each truncated.
    const int h = Truncate(Truncate(double(m_height) * dpiY / 100.0) * double(scaleY));
    const int w = Truncate(Truncate(double(m_width) * dpiX / 100.0) * double(scaleX));
    // The part above the line is the remainder h - below, not a second truncated product, so the
    // rectangle is exactly h high. With h 77, below is 30 and above 47; truncating 60 % would give
    // 46 and lose a row.
    const int below = Truncate(double(h) * double(kBelow));
    m_targetRect = {x, y - (h - below), x + w, y + below};
    return true;
}
