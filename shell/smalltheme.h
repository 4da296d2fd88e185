// QvXTPCustomTheme_NG: the look of the program's small, self-contained
// toolbars (the sort-by toolbars of the navigation panes, the video panes'
// toolbars) in place of the application-wide one: the bar's background in
// two colours the owner chooses, buttons, split buttons and popup-menu
// entries in a flat rectangle style.
//
// Bars docked at the top or bottom are filled with the fill colour and
// framed with a one-pixel border in the border colour; bars docked left or
// right and floating bars get a light vertical gradient. Buttons: a flat
// rectangle when hot, pressed or checked; a popup button draws its caption
// and, when there is room, a small drop-down triangle 7 pixels left of the
// caption's right edge. An empty caption is measured as one space.
//
// Ownership: each toolbar gets its own instance (ApplyTo), which then
// belongs to the toolbar. Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QProxyStyle>

#include <cstdint>

class QToolBar;

class QvXTPCustomTheme_NG : public QProxyStyle {
public:
    // fill and border are 0x00BBGGRR values.
    QvXTPCustomTheme_NG(uint32_t barFillColor, uint32_t barBorderColor);

    QColor GetBarFillColor() const { return m_fill; }
    QColor GetBarBorderColor() const { return m_border; }

    // Hands the theme to the toolbar, which owns it from then on.
    void ApplyTo(QToolBar* toolbar);

    // Where the drop-down triangle of a popup button goes for a caption
    // rectangle: its three corners; false when there is no room.
    static bool DropDownTriangle(const QRect& caption, int textWidth, QPoint corners[3]);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    // The flat rectangle of a hot, pressed or checked button or entry.
    void DrawRectangle(QPainter* painter, const QRect& rect, bool selected, bool pressed, bool checked) const;
    void FillCommandBarEntry(QPainter* painter, const QRect& rect, const QWidget* widget) const;

    QColor m_fill;
    QColor m_border;
};
