// The library's float geometry: one set of sizes, points and rectangles in
// GDI+'s member names, shared by hilites, the multi-page image and cropping.
#pragma once

namespace QvImage {

struct SizeF {
    float Width = 0;
    float Height = 0;
};

struct PointF {
    float X = 0;
    float Y = 0;
};

struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    bool operator==(const RectF&) const = default;
};

}  // namespace QvImage
