/*
 * Converts sizes and rectangles from dialog units to pixels for a given font. DialogBaseUnits
 * measures the font, and the conversions scale by that measure through MulDivRound, which keeps
 * the rounding the same for both axes. The results depend on the font's pixel metrics, so widgets
 * laid out together need the same font.
 */
#include "adapters/ui/dialogunits.h"

#include <QFontMetrics>
#include <QWidget>

#include <cstdint>

QFont DialogFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

SDialogBaseUnits DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int total = metrics.horizontalAdvance(letters);
    SDialogBaseUnits base;
    // Adding half of 52 rounds to nearest: a total of 286 gives 312 / 52 = 6, while 285 gives 5.
    base.cx = (total + 26) / 52;
    base.cy = metrics.height();
    if (base.cx < 1)
        base.cx = 1;
    if (base.cy < 1)
        base.cy = 1;
    return base;
}

namespace {

// MulDiv(units, base, divisor): rounded half away from zero.
int MulDivRound(int units, int base, int divisor)
{
    // The 64-bit product can't overflow. With base 6 and divisor 4, 7 units give (42 + 2) / 4 = 11
    // and -7 units give -11.
    const int64_t product = static_cast<int64_t>(units) * base;
    const int64_t half = divisor / 2;
    const int64_t result = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    return static_cast<int>(result);
}

}  // namespace

int DialogUnitsToPixelsX(int units, const SDialogBaseUnits& base)
{
    return MulDivRound(units, base.cx, 4);
}

int DialogUnitsToPixelsY(int units, const SDialogBaseUnits& base)
{
    return MulDivRound(units, base.cy, 8);
}

QSize DialogUnitsToPixels(const QSize& units, const QFont& font)
{
    const SDialogBaseUnits base = DialogBaseUnits(font);
    return QSize(DialogUnitsToPixelsX(units.width(), base), DialogUnitsToPixelsY(units.height(), base));
}

QRect MapDialogRect(const QRect& units, const QFont& font)
{
    const SDialogBaseUnits base = DialogBaseUnits(font);
    const int left = DialogUnitsToPixelsX(units.x(), base);
    const int top = DialogUnitsToPixelsY(units.y(), base);
    // With a base width of 6, x 1 and width 1 give edges 2 and 3, so a neighbour at x 2 starts
    // exactly at 3. Converting the width alone would give 2 and overlap it.
    const int right = DialogUnitsToPixelsX(units.x() + units.width(), base);
    const int bottom = DialogUnitsToPixelsY(units.y() + units.height(), base);
    return QRect(left, top, right - left, bottom - top);
}

void SetDialogGeometry(QWidget* widget, const QRect& units)
{
    if (widget == nullptr)
        return;
    const QWidget* parent = widget->parentWidget();
    widget->setGeometry(MapDialogRect(units, parent != nullptr ? parent->font() : widget->font()));
}
