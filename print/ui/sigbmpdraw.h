// Drawing printable signature and seal pictures (print/sigbmp.h) on pages.
//
// Threads: the user-interface thread.
#pragma once

#include "print/sigbmp.h"

#include <QPainter>
#include <QRect>

// Draws the picture at (x, y) scaled by zoom, clipped to clip. A seal is
// drawn with its white left out, so the page shows through it. Nothing is
// drawn for a picture without a readable DIB or a zoom of 0 or less.
void DrawPrintableBitmap(QPainter& painter, int x, int y, IPrintableBitmap* picture, const QRect& clip, int,
                         float zoom, bool seal);
