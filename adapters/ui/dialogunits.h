// Dialog units: the measure the dialog templates are written in. A
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its height; the average width is that of the
// 52 letters A-Z and a-z, rounded, as the platform's dialog manager takes it.
//
// DialogFont() is the font the templates name ("MS Shell Dlg" 8): the
// metric-compatible Liberation Sans at 8 points.
//
// Threads: the user-interface thread (font metrics).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

struct SDialogBaseUnits {
    int cx = 0;  // average character width in pixels
    int cy = 0;  // character height in pixels
};

// The dialog templates' font.
QFont DialogFont();

// The base units of a font (never zero: at least 1 by 1).
SDialogBaseUnits DialogBaseUnits(const QFont& font);

// Dialog units to pixels, rounded as MulDiv rounds (half away from zero).
int DialogUnitsToPixelsX(int units, const SDialogBaseUnits& base);
int DialogUnitsToPixelsY(int units, const SDialogBaseUnits& base);
QSize DialogUnitsToPixels(const QSize& units, const QFont& font);
// A rectangle (x, y, width, height in units) in pixels; the edges are
// converted, so neighbouring rectangles stay neighbours.
QRect MapDialogRect(const QRect& units, const QFont& font);

// Places a child widget at a dialog-unit rectangle of its parent's font
// (the widget's own font when it has no parent).
void SetDialogGeometry(QWidget* widget, const QRect& units);
