// The image library's drawing half: packed DIBs (picture/imagelib.h)
// made from and drawn onto Qt pictures, and the on-screen drawing of
// signature pictures (CSigBmp, print/sigbmp.h).
//
// A "bitmap handle" is a QImage here and a device context a QPainter.
// Raster operations combine with what is there only on a painter over a
// QImage (the raster engine); other painters draw the source as it is.
//
// Threads: the user-interface thread (QPainter on QImage is also safe on a
// worker with its own image).
#pragma once

#include "picture/imagelib.h"

#include <QImage>
#include <QRect>

#include <cstdint>

class CSigBmp;
class QPainter;

// Raster operations of DrawDIBStretched.
inline constexpr uint32_t kRopSrcCopy = 0x00CC0020;
inline constexpr uint32_t kRopSrcAnd = 0x008800C6;
inline constexpr uint32_t kRopSrcPaint = 0x00EE0086;
inline constexpr uint32_t kRopSrcInvert = 0x00660046;

// A packed, bottom-up DIB of the picture: compression must be 0 (BI_RGB;
// other compressions are not produced: null); bitCount 0 takes the
// picture's own depth (1, 8, 24 or 32), else 1, 8, 24 or 32. Both
// resolutions are pelsPerMeter. Null for a null picture, another bit count
// or compression, or when memory cannot be had. Paletted results carry the
// picture's colour table (grey levels for 8 bits without one).
TXGlobalHandle DIBFromBitmapHandle(const QImage& bitmap, uint32_t compression, uint16_t bitCount,
                                   int32_t pelsPerMeter);

// The picture of a packed DIB of 1, 4, 8, 16 (5-5-5), 24 or 32 bits,
// uncompressed (or 16/32-bit bit fields of the standard masks), bottom-up
// or top-down; a null image for anything else or a block that does not
// hold what its header promises.
QImage ImageFromDIB(const CGlobalBlock* dib);

// Stretches the source rectangle of the DIB into the destination with the
// raster operation (copy, AND, OR, XOR). False for no or an unreadable DIB
// or an unknown raster operation; nothing is drawn then.
bool DrawDIBStretched(QPainter& dc, const QRect& destination, const CGlobalBlock* dib, const QRect& source,
                      uint32_t rop);

// Draws a signature or seal picture on screen so that its white leaves the
// page as it is (AND): factor f = scale with fullScale, else 0.8 x scale;
// w x h = the picture's size x f (truncated); the picture's bottom is
// y + 0.4 h (60 % above y). Rows above 0 are cut off; nothing when the
// bottom is above 0, when x lies right of bounds, or for a rich-text or
// empty picture. A picture that reaches the bounds' right edge moves left
// by shift. Answers whether something was drawn; rect receives where.
bool DrawSignatureOnScreen(QPainter& dc, int x, int y, CSigBmp& picture, const QRect& bounds, int shift,
                           float scale, bool fullScale, QRect* drawn = nullptr);
