// The drawing half of printable signature and seal pictures
// (print/sigbmp.h, whose data half is free of Qt): placing a picture on a
// page in output units at the page's zoom, and drawing it so that its white
// leaves the page showing.
//
// Threads: the user-interface thread.
#pragma once

#include "picture/sigbmp.h"
#include "print/ui/previewhandler.h"

#include <QImage>
#include <QPainter>
#include <QRect>

inline constexpr char kSigNotLoadedMessage[] = "Cannot print signature image because it hasn't been loaded.";

// The picture's target rectangle on the output context: its size read as
// hundredths of an inch on the attribute context, times scale; the line y
// runs at 60 % of its height from the top; the corners converted to output
// units at zoom (CSigBmp::TargetRect afterwards holds them). False, with
// the error logged, for a rich-text signature.
bool ScaleSigBmp(CSigBmp& picture, CDC* output, CDC* attribute, int x, int y, float zoom, float scale);

// Prints the picture with its line at (x, y) (attribute units). A picture
// with a DIB is drawn as runs of colour with pure white left out, which
// every device can do; one made from a device bitmap is drawn where its
// mask has ink, in the bitmap's colours. A picture that offers a
// knocked-out form (GetTransparentImage) is drawn from that. Nothing, and
// a debug line, for a picture that holds no pixels. bounds: the cell, for
// the caller's placement; the picture is not cut to it.
void PrintSigBmp(CSigBmp& picture, CDC* output, CDC* attribute, int x, int y, float zoom, float scale,
                 const SRect& bounds);

// The picture of a knocked-out signature, the right way up, with its
// alpha; null for none.
QImage ImageFromSigPicture(const CSigPicture* picture);

// Draws the picture at (x, y) scaled by zoom, clipped to clip. A seal is
// drawn with its white left out, so the page shows through it. Nothing is
// drawn for a picture without a readable DIB or a zoom of 0 or less.
void DrawPrintableBitmap(QPainter& painter, int x, int y, IPrintableBitmap* picture, const QRect& clip, int,
                         float zoom, bool seal);
