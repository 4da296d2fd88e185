// The printable picture of an electronic signature or a seal: its data half.
// The picture is kept as a packed DIB (picture/imagelib.h); one made from
// a device bitmap keeps that bitmap, also as a packed DIB. Placement on the
// page is computed here; drawing it goes with the print windows.
//
// Ownership: the object owns copies of every block it is given. Threads:
// the user-interface thread (printing).
#pragma once

#include "picture/imagelib.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// What the picture shows.
enum class EBitmapContent : int32_t {
    kSignature = 0,
    kSeal = 1,
};

// Where the picture came from.
enum class ESigSource : int32_t {
    kDib = 0,
    kRichText = 1,  // cannot be drawn
    kBitmap = 2,
};

struct SigRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A 32-bit picture of our own: rows bottom first, each pixel blue, green,
// red, alpha. The knocked-out form of a signature is handed over as one,
// so that printing needs no image library.
class CSigPicture {
public:
    // Zero-filled; a size below zero is taken as zero.
    CSigPicture(int32_t width, int32_t height);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    static constexpr uint32_t BitsPerPixel() { return 32; }
    // Row 0 is the bottom row.
    uint8_t* ScanLine(int32_t row) { return m_pixels.data() + RowOffset(row); }
    const uint8_t* ScanLine(int32_t row) const { return m_pixels.data() + RowOffset(row); }
    // Turns the picture upside down.
    void FlipVertical();

private:
    size_t RowOffset(int32_t row) const { return static_cast<size_t>(row) * static_cast<size_t>(m_width) * 4; }

    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_pixels;
};
using SharedSigPicture = std::shared_ptr<CSigPicture>;

class IPrintableBitmap {
public:
    virtual ~IPrintableBitmap() = default;
    virtual const CGlobalBlock* GetDIB() const = 0;
    virtual const CGlobalBlock* GetBitmap() = 0;
    virtual const CGlobalBlock* GetMask() = 0;
    virtual int GetTopOffset(int y, int height) const = 0;
    virtual int GetBottomOffset(int y, int height) const = 0;
    virtual int GetOverhang(int y, int height) const = 0;
};

class CSigBmp : public IPrintableBitmap {
public:
    // Copies the DIB and takes the size from its header. Without a readable
    // DIB the picture stays empty (a warning is logged).
    CSigBmp(const CGlobalBlock* dib, EBitmapContent content);
    // A picture made from a device bitmap (a packed DIB here) of the given
    // size: source kind bitmap.
    CSigBmp(const CGlobalBlock* bitmap, int width, int height, EBitmapContent content);
    CSigBmp(const CSigBmp&) = delete;
    CSigBmp& operator=(const CSigBmp&) = delete;
    ~CSigBmp() override;

    const CGlobalBlock* GetDIB() const override { return m_dib.get(); }
    // The device bitmap: the one given, or made from the DIB on first use.
    const CGlobalBlock* GetBitmap() override;
    // The mask of the bitmap, made on first use (see CreateMask).
    const CGlobalBlock* GetMask() override;
    // y - height x 0.6, y + height x 0.4 (single-precision factors,
    // truncated), and how far the picture reaches above y - 0.848 height.
    int GetTopOffset(int y, int height) const override;
    int GetBottomOffset(int y, int height) const override;
    int GetOverhang(int y, int height) const override;

    void Reset();
    // A 32-bit top-down mask of the picture's size: every pixel that is not
    // pure white (255, 255, 255) black, the rest white. Null without a
    // readable bitmap.
    TXGlobalHandle CreateMask() const;
    // Copies the DIB, sizes, rectangles, kinds and owner value, the bitmap
    // and the mask; shares the owner and the picture slot.
    virtual void CopyFrom(const CSigBmp& other);
    // The target rectangle on a device of the given pixels per inch, with
    // the width and height read as hundredths of an inch and scaled: the
    // signature line y runs at 60 % of the picture's height. False (and an
    // error logged) for a rich-text signature. Converting it to output
    // units at the page's zoom is the drawing half's.
    virtual bool ScaleImage(int dpiX, int dpiY, int x, int y, float scaleX, float scaleY);

    // What a transparent form of the picture would need; nothing here.
    virtual void FlipImageIfNeeded() {}
    virtual SharedSigPicture GetTransparentImage() { return {}; }

    bool IsValid() const { return m_valid != 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    ESigSource SourceKind() const { return m_source; }
    EBitmapContent Content() const { return m_content; }
    int32_t OwnerValue() const { return m_ownerValue; }
    void SetOwnerValue(int32_t value) { m_ownerValue = value; }
    const std::shared_ptr<void>& SharedOwner() const { return m_owner; }
    void SetSharedOwner(std::shared_ptr<void> owner) { m_owner = std::move(owner); }
    const SigRect& SourceRect() const { return m_sourceRect; }
    const SigRect& TargetRect() const { return m_targetRect; }
    // The drawing half puts the target into the output's units.
    void SetTargetRect(const SigRect& rect) { m_targetRect = rect; }

protected:
    // The picture slot: a cache its derived classes fill.
    SharedSigPicture m_picture;

    int32_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    ESigSource m_source = ESigSource::kDib;
    EBitmapContent m_content = EBitmapContent::kSignature;
    int32_t m_ownerValue = 0;
    std::shared_ptr<void> m_owner;
    TXGlobalHandle m_dib;
    TXGlobalHandle m_bitmap;
    TXGlobalHandle m_mask;
    SigRect m_sourceRect;
    SigRect m_targetRect;
};
