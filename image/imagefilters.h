// Row-by-row filters over 32-bit bitmaps. A filter turns one row of 32-bit
// pixels (blue in the low byte, then green, red and alpha) into another;
// ApplyImgFilter runs one over a bitmap, or a rectangle of it, into a new
// 32-bit bitmap. The knock-out filter derives transparency from brightness.
//
// Rectangles are in pixels from the top-left corner, as a viewer sees the
// picture (FreeImage keeps rows bottom first; the row loop turns them
// round). Threads: filters hold no shared state; one bitmap per thread.
#pragma once

#include "image/fibitmap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace QvImage {

struct ImgRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The locked source area handed to a filter: its rectangle, the distance in
// bytes from one row to the next (from the top), and its first (top) row.
struct ImgLock {
    ImgRect rect;
    intptr_t stride = 0;
    const uint8_t* scan0 = nullptr;
};

class IImgFilter {
public:
    virtual ~IImgFilter() = default;
    // Writes the lock's width of pixels into destination from source (given
    // twice, as the row loop hands it); row is the source row number.
    virtual void TransformRow(uint8_t* destination, const uint8_t* source, const uint8_t* sourceAgain, int row,
                              const ImgLock& lock) = 0;
    virtual ImgRect GetBounds() const = 0;
    // Whether the filter's rectangle overlaps the locked one.
    virtual bool IntersectsRect(const ImgLock& lock) const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual std::string GetName() const = 0;
};

class CImgFilterBase : public IImgFilter {
public:
    bool IntersectsRect(const ImgLock& lock) const override;
    void SetName(const std::string& name) override { m_name = name; }
    std::string GetName() const override { return m_name; }

private:
    std::string m_name;
};

// Alpha from brightness ((77 R + 151 G + 28 B) >> 8): opaque up to the
// lower bound, transparent from the upper bound on, a linear ramp between.
// A lower bound above the upper one gives a hard cut at the lower bound.
class CKnockoutImgFilter : public CImgFilterBase {
public:
    CKnockoutImgFilter(int lower, int upper) : m_lower(lower), m_upper(upper) {}
    void TransformRow(uint8_t* destination, const uint8_t* source, const uint8_t* sourceAgain, int row,
                      const ImgLock& lock) override;
    ImgRect GetBounds() const override { return {0, 0, 1000000000, 1000000000}; }

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    // The alpha of one brightness.
    uint8_t AlphaOf(int brightness) const;

private:
    int m_lower;
    int m_upper;
};

// Runs the filter over the rectangle (the whole bitmap when none is given),
// clipped to the bitmap on every side; result a new 32-bit bitmap of the
// clipped size, empty when that is empty or the source cannot be read as
// 32 bits.
SharedFIBitmap ApplyImgFilter(const std::optional<ImgRect>& rect, const SharedFIBitmap& bitmap,
                              const std::shared_ptr<IImgFilter>& filter);

// The row loop: source rectangle (already clipped) into destination, which
// has the rectangle's size. False when a bitmap is not 32 bits or does not
// fit the rectangle (nothing processed).
bool RunImgFilter(const ImgRect& rect, FIBITMAP* source, FIBITMAP* destination, IImgFilter& filter);

}  // namespace QvImage
