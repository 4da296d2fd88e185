// Signature pictures printed with the paper showing through: near-white
// pixels become transparent, strokes keep their colour. The transparent
// picture is made with FreeImage and kept as our own 32-bit picture (rows
// bottom first, print/sigbmp.h's CSigPicture), made once; copies share it.
//
// The DIB is checked before a pixel is read: its header, colour table and
// every row must lie inside the block. 24- and 32-bit DIBs are read as they
// are, 1-, 4- and 8-bit ones through their colour table; other forms
// (16-bit, compressed) are refused with the format error.
//
// Threads: the user-interface thread (printing); the cache is not guarded.
#pragma once

#include "image/imagefilters.h"
#include "picture/sigbmp.h"

namespace QvImage {

class CPvxSignatureImage : public CSigBmp {
public:
    // From a device bitmap (a packed DIB) of that size; extra is the
    // picture's content (1 for a seal).
    CPvxSignatureImage(const CGlobalBlock* bitmap, int width, int height, int extra, float lowFraction,
                       float highFraction);
    // From a DIB; the print handlers pass 0.3 and 0.9.
    CPvxSignatureImage(const CGlobalBlock* dib, EBitmapContent content, float lowFraction, float highFraction);
    ~CPvxSignatureImage() override;

    // The knocked-out picture, made on first call and kept; empty on
    // failure.
    SharedSigPicture GetTransparentImage() override;
    // Turns the kept picture the right way up when it was made from a DIB.
    void FlipImageIfNeeded() override;
    // The knocked-out copy of bitmap, kept as the picture (a copy of it).
    SharedFIBitmap MakeTransparent(const SharedFIBitmap& bitmap);

    // The filter's bounds: fraction x 255.5, truncated (0.3 gives 76).
    static int KnockoutBound(float fraction);
    float LowFraction() const { return m_low; }
    float HighFraction() const { return m_high; }

    // A 32-bit bitmap of a packed DIB's pixels with memory row 0 shown at
    // the top, as a wrapper of the bits would show them: upside down,
    // whichever way the DIB runs. Null when the DIB does not hold what its
    // header promises or has a form that is not read.
    static SharedFIBitmap WrapDibRows(const CGlobalBlock& dib);

private:
    // For the bitmap-handle path: the bitmap the right way up.
    static SharedFIBitmap BitmapUpright(const CGlobalBlock& bitmap);

    float m_low;
    float m_high;
};

}  // namespace QvImage
