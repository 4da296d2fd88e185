// CXHtmlDraw: draws one line of caption mark-up into a rectangle.
//
// The mark-up: <b>, <i>, <u>, <s>, <sub>, <sup> (each closed by its end
// tag), <font color=.. bgcolor=.. face=.. size=..> (colours as "#RRGGBB"
// or colour names, quoted or not; size in points), <a href=..> (drawn in
// the link colour, underlined; where the first link was drawn is
// reported), <IMG INDEX=n/> and <IMGA INDEX=n/> (picture n of the image
// list), <br> (a space, the line is single), and the entities &amp; &lt;
// &gt; &quot; &nbsp; &#n;. Unknown tags are dropped; a '<' that opens no tag
// is drawn as it stands. Texts are Windows-1252.
//
// Threads: the user-interface thread (any thread that owns the painter).
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

// Text format flags that the renderer follows.
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_VCENTER = 0x0004;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_NOPREFIX = 0x0800;

struct XHTMLDRAWSTRUCT {
    QColor crText = Qt::black;
    QColor crAnchorText = QColor(0, 0, 255);
    QColor crBackground = Qt::white;
    bool bTransparent = false;  // true: the background is not filled
    uint32_t uFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    bool bUseLogFont = false;   // true: lf is the base font, else the painter's
    QFont lf;
    const std::vector<QPixmap>* pImageList = nullptr;
    QRect rect;
};

// Text for a caption as it stands: '&', '<', '>' and '"' become entities, so
// a title or name from a bundle cannot add mark-up (a link, a picture).
std::string EscapeMarkupText(const std::string& text);

class CXHtmlDraw {
public:
    // maxText is kept for the callers' form; texts of any length are drawn.
    explicit CXHtmlDraw(int maxText = 1000) : m_nMaxText(maxText) {}

    // Fills the rectangle with the background (unless transparent) and
    // draws the mark-up, clipped to it. Answers the width the mark-up takes.
    int Draw(QPainter& dc, const std::string& markup, const XHTMLDRAWSTRUCT& settings);
    // The width the mark-up would take, nothing drawn.
    int Measure(const std::string& markup, const XHTMLDRAWSTRUCT& settings) const;

    bool GotAnchor() const { return m_bAnchor; }
    // Where the first link was drawn, in the painter's coordinates.
    QRect GetAnchorRect() const { return m_anchorRect; }
    std::string GetAnchorHref() const { return m_anchorHref; }

private:
    int m_nMaxText;
    bool m_bAnchor = false;
    QRect m_anchorRect;
    std::string m_anchorHref;
};
