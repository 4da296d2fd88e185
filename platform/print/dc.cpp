/*
 * Gives printing code a device context in the Windows GDI manner on top of QPainter, for an image,
 * an attached painter or no painter at all. The CDC holds the drawing state itself; ApplyState
 * pushes font, pen and clip to the painter, while text colours, background mode and alignment are
 * read when ExtTextOut draws. Without a painter the drawing calls paint nothing, yet measuring
 * still works. Measuring and drawing share the same rounding to whole units per character, so a
 * layout computed from the widths fits what is drawn.
 */
#include "platform/print/dc.h"

#include "platform/codepage/codepage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qvprint {

namespace {
constexpr double kMetersPerInch = 0.0254;
}

// Turns a sheet in inches into device units, with the same margin on opposite sides. At 600 dpi,
// 8.5 by 11 inches with margins of 0.25 gives 5100 by 6600, offsets of 150 and a printable area of
// 4800 by 6300. The area is computed from the rounded values, so it and its two margins add up
// exactly to the sheet.
SDeviceCaps SDeviceCaps::ForSheet(int dpiX, int dpiY, double widthInches, double heightInches, double marginXInches,
                                  double marginYInches)
{
    SDeviceCaps caps;
    caps.dpiX = dpiX;
    caps.dpiY = dpiY;
    caps.physicalWidth = static_cast<int>(std::lround(widthInches * dpiX));
    caps.physicalHeight = static_cast<int>(std::lround(heightInches * dpiY));
    caps.offsetX = static_cast<int>(std::lround(marginXInches * dpiX));
    caps.offsetY = static_cast<int>(std::lround(marginYInches * dpiY));
    caps.horzRes = caps.physicalWidth - 2 * caps.offsetX;
    caps.vertRes = caps.physicalHeight - 2 * caps.offsetY;
    return caps;
}

// The face asked for comes first, so it is used where installed. The Liberation fonts behind it
// have the same character widths as Arial, Courier New and Times New Roman, which keeps line
// breaks in place where those are missing. An empty name gives an empty list, and CFont then
// leaves Qt's default family.
QStringList FamiliesForFace(const std::string& faceName)
{
    QStringList families;
    const QString face = QString::fromLatin1(faceName.data(), static_cast<qsizetype>(faceName.size()));
    if (face.isEmpty())
        return families;
    families << face;
    const QString lower = face.toLower();
    if (lower == QLatin1String("courier new") || lower == QLatin1String("courier"))
        families << QStringLiteral("Liberation Mono");
    else if (lower == QLatin1String("arial") || lower == QLatin1String("ms sans serif") ||
             lower == QLatin1String("helvetica"))
        families << QStringLiteral("Liberation Sans");
    else if (lower == QLatin1String("times new roman") || lower == QLatin1String("times"))
        families << QStringLiteral("Liberation Serif");
    return families;
}

CFont::CFont(const SLogFont& description) : m_description(description)
{
    const QStringList families = FamiliesForFace(description.faceName);
    if (!families.isEmpty())
        m_font.setFamilies(families);
    // The family sits in the high four bits; the low ones, the pitch, are masked off. The hint
    // guides Qt's choice when none of the named families is found.
    switch (description.pitchAndFamily & 0xF0) {
    case kFfModern: m_font.setStyleHint(QFont::TypeWriter); break;
    case kFfRoman: m_font.setStyleHint(QFont::Serif); break;
    case kFfSwiss: m_font.setStyleHint(QFont::SansSerif); break;
    default: break;
    }
    // Zero or less means no preference and becomes normal. Qt accepts weights from 1 to 1000.
    const int weight = description.weight <= 0 ? kFwNormal : std::clamp(description.weight, 1, 1000);
    m_font.setWeight(static_cast<QFont::Weight>(weight));
    m_font.setItalic(description.italic);
    m_font.setUnderline(description.underline);
    // Layout is measured in whole device units; hinting would make a
    // preview's widths differ from the printer's.
    m_font.setHintingPreference(QFont::PreferNoHinting);
    // Widths are added up character by character, which pair kerning would contradict.
    m_font.setKerning(false);
    int pixels = 0;
    // A negative height is the em size itself, so -16 gives 16 pixels.
    if (description.height < 0) {
        pixels = -description.height;
    } else if (description.height > 0) {
        // A cell height: scale the em so that ascent and descent fill it.
        QFont probe = m_font;
        // Measuring at a large size keeps the proportions exact. If ascent and descent come to
        // 1117 at 1000 pixels, a cell height of 20 gives 20 * 1000 / 1117, cut to 17 pixels.
        probe.setPixelSize(1000);
        const QFontMetricsF metrics(probe);
        const double cell = metrics.ascent() + metrics.descent();
        pixels = cell > 0 ? static_cast<int>(description.height * 1000.0 / cell) : description.height;
    } else {
        pixels = 16;
    }
    // Qt rejects a pixel size of zero or less, which a very small cell height could otherwise
    // produce.
    m_font.setPixelSize(std::max(pixels, 1));
}

// Computes a * b / c with a 64-bit product, rounded to the nearest whole number and halves away
// from zero. 7 * 1 / 2 becomes (7 + 2 / 2) / 2 = 4, and -7 * 1 / 2 becomes -4. Working on
// magnitudes and adding the sign last makes both signs round alike. A divisor of zero returns -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c < 0 ? -int64_t(c) : int64_t(c);
    const int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

// Each byte becomes exactly one QChar, so positions in the text and in the result match. The cast
// to uint8_t matters where char is signed: a byte from 0x80 up would otherwise turn negative.
QString AnsiToQString(std::string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text)
        out.append(QChar(static_cast<char16_t>(codepage::ToUnicode(codepage::CodePage::Ansi1252,
                                                                   static_cast<uint8_t>(c)))));
    return out;
}

// The painter is borrowed and may be null, for a context that only answers questions about the
// device and text sizes.
CDC::CDC(QPainter* painter, const SDeviceCaps& caps) : m_pPainter(painter), m_caps(caps)
{
    if (m_pPainter)
        ApplyState();
}

CDC::~CDC() = default;

std::unique_ptr<CDC> CDC::ForImage(QImage& image, const SDeviceCaps& caps)
{
    // Qt keeps an image's resolution in dots per metre: 96 dpi / 0.0254 is 3779.5 and is stored as
    // 3780.
    image.setDotsPerMeterX(static_cast<int>(std::lround(caps.dpiX / kMetersPerInch)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(caps.dpiY / kMetersPerInch)));
    auto painter = std::make_unique<QPainter>(&image);
    auto dc = std::make_unique<CDC>(painter.get(), caps);
    // The CDC takes over the painter it already points to. The painter draws on the caller's
    // image, which must therefore outlive the CDC.
    dc->m_ownPainter = std::move(painter);
    return dc;
}

std::unique_ptr<CDC> CDC::ForInformation(const SDeviceCaps& caps)
{
    return std::make_unique<CDC>(nullptr, caps);
}

// A new painter starts with Qt's defaults, so the CDC's font, pen and clip are pushed to it again.
// Null detaches, and later drawing calls do nothing.
void CDC::AttachPainter(QPainter* painter)
{
    m_pPainter = painter;
    if (m_pPainter)
        ApplyState();
}

int CDC::GetDeviceCaps(DeviceCap cap) const
{
    switch (cap) {
    case DeviceCap::kLogPixelsX: return m_caps.dpiX;
    case DeviceCap::kLogPixelsY: return m_caps.dpiY;
    case DeviceCap::kHorzRes: return m_caps.horzRes;
    case DeviceCap::kVertRes: return m_caps.vertRes;
    case DeviceCap::kPhysicalWidth: return m_caps.physicalWidth;
    case DeviceCap::kPhysicalHeight: return m_caps.physicalHeight;
    case DeviceCap::kPhysicalOffsetX: return m_caps.offsetX;
    case DeviceCap::kPhysicalOffsetY: return m_caps.offsetY;
    }
    return 0;
}

// The document and page steps do nothing here and report success, so code written for a printer
// can go through the same sequence on an image.
bool CDC::StartDoc(const std::string&, const std::string&) { return true; }
bool CDC::StartPage() { return true; }
bool CDC::EndPage() { return true; }
bool CDC::EndDoc() { return true; }
bool CDC::AbortDoc() { return true; }

QFont CDC::EffectiveFont() const
{
    if (m_pFont)
        return m_pFont->QtFont();
    // Stands in when no font is selected. Built on first use from a default description and shared
    // by every CDC.
    static const CFont system{SLogFont{}};
    return system.QtFont();
}

void CDC::ApplyState()
{
    if (!m_pPainter)
        return;
    m_pPainter->setFont(EffectiveFont());
    QPen pen(m_penColour);
    // Qt treats a width of 0 as a cosmetic pen that ignores scaling, so the least width is 1. The
    // flat cap keeps thick lines from reaching past their end points.
    pen.setWidth(std::max(m_nPenWidth, 1));
    pen.setCapStyle(Qt::FlatCap);
    m_pPainter->setPen(pen);
    if (m_bClipped)
        m_pPainter->setClipRect(m_clip);
    else
        m_pPainter->setClipping(false);
}

// The font is borrowed: it must live while it is selected or held in a saved state. The return
// value is the former font, null for the default one, and can be passed back in to restore it.
const CFont* CDC::SelectFont(const CFont* font)
{
    const CFont* old = m_pFont;
    m_pFont = font;
    if (m_pPainter)
        m_pPainter->setFont(EffectiveFont());
    return old;
}

// This and the three setters below return the former value, for the caller to put back. None of
// them touches the painter, since ExtTextOut reads the values when it draws.
QColor CDC::SetTextColor(QColor colour)
{
    return std::exchange(m_textColour, colour);
}

QColor CDC::SetBkColor(QColor colour)
{
    return std::exchange(m_bkColour, colour);
}

int CDC::SetBkMode(int mode)
{
    return std::exchange(m_nBkMode, mode);
}

uint32_t CDC::SetTextAlign(uint32_t align)
{
    return std::exchange(m_nTextAlign, align);
}

void CDC::SetPen(QColor colour, int width)
{
    m_penColour = colour;
    m_nPenWidth = width;
    ApplyState();
}

int CDC::SaveDC()
{
    m_saved.push_back({m_pFont, m_textColour, m_bkColour, m_nBkMode, m_nTextAlign, m_penColour, m_nPenWidth, m_clip,
                       m_bClipped});
    // The new depth, counted from 1, which RestoreDC accepts as an absolute level.
    return static_cast<int>(m_saved.size());
}

bool CDC::RestoreDC(int saved)
{
    const int count = static_cast<int>(m_saved.size());
    // Negative values count back from the latest save, positive ones name a level. With three
    // saved, -1 gives index 2 and 1 gives index 0; 0 gives -1 and fails.
    const int index = saved < 0 ? count + saved : saved - 1;
    if (index < 0 || index >= count)
        return false;
    // A copy, because the resize below destroys this entry. Restoring level 1 of three discards
    // the two later saves as well.
    const SState state = m_saved[static_cast<size_t>(index)];
    m_saved.resize(static_cast<size_t>(index));
    m_pFont = state.font;
    m_textColour = state.textColour;
    m_bkColour = state.bkColour;
    m_nBkMode = state.bkMode;
    m_nTextAlign = state.textAlign;
    m_penColour = state.penColour;
    m_nPenWidth = state.penWidth;
    m_clip = state.clip;
    m_bClipped = state.clipped;
    ApplyState();
    return true;
}

void CDC::IntersectClipRect(const SRect& rect)
{
    // Without a clip there is nothing to intersect, so the rectangle itself becomes the clip. An
    // empty intersection stays in force as a clip; it does not turn clipping off.
    m_clip = m_bClipped ? m_clip.intersected(rect.ToQRect()) : rect.ToQRect();
    m_bClipped = true;
    ApplyState();
}

// Replaces the clip whatever it was; an empty rectangle removes it.
void CDC::SelectClipRect(const SRect& rect)
{
    m_bClipped = !rect.IsEmpty();
    m_clip = rect.ToQRect();
    ApplyState();
}

namespace {
// Font metrics depend on the device, so the painter's own is used when there is one. Otherwise a
// one-pixel image stands in, created on first need and kept in the CDC. The const measuring
// methods can therefore change the object, which matters if threads share it.
QFontMetricsF MetricsOn(const QFont& font, QPainter* painter, std::unique_ptr<QImage>& measure)
{
    if (painter && painter->device())
        return QFontMetricsF(font, painter->device());
    if (!measure)
        measure = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    return QFontMetricsF(font, measure.get());
}
}  // namespace

STextMetrics CDC::GetTextMetrics() const
{
    const QFont font = EffectiveFont();
    const QFontMetricsF metrics =
        MetricsOn(font, m_pPainter, const_cast<std::unique_ptr<QImage>&>(m_measureDevice));
    STextMetrics out;
    // Both parts are rounded up before they are added, here and in GetTextExtent and ExtTextOut,
    // so all three agree on the height. 14.2 and 3.4 give 15 + 4 = 19, and with a 16 pixel font an
    // internal leading of 3.
    out.ascent = static_cast<int>(std::ceil(metrics.ascent()));
    out.descent = static_cast<int>(std::ceil(metrics.descent()));
    out.height = out.ascent + out.descent;
    out.internalLeading = std::max(0, out.height - font.pixelSize());
    out.externalLeading = std::max(0, static_cast<int>(std::lround(metrics.leading())));
    out.aveCharWidth = static_cast<int>(std::lround(metrics.averageCharWidth()));
    return out;
}

QSize CDC::GetTextExtent(std::string_view text) const
{
    const QFont font = EffectiveFont();
    const QFontMetricsF metrics =
        MetricsOn(font, m_pPainter, const_cast<std::unique_ptr<QImage>&>(m_measureDevice));
    // The sum of whole advances, as the character width table gives them.
    int width = 0;
    // Rounding comes before adding: three characters of 5.4 units give 15, not the 16 that
    // rounding their sum would give. ExtTextOut advances by the same whole steps.
    for (char c : text)
        width += static_cast<int>(std::lround(metrics.horizontalAdvance(AnsiToQString(std::string_view(&c, 1)))));
    return {width, static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()))};
}

// Both ends are included, and the entry for character c is at index c - first. A range outside 0
// to 255 or a reversed one gives an empty vector.
std::vector<int> CDC::GetCharWidths(int first, int last) const
{
    std::vector<int> widths;
    if (first < 0 || last > 255 || last < first)
        return widths;
    const QFont font = EffectiveFont();
    const QFontMetricsF metrics =
        MetricsOn(font, m_pPainter, const_cast<std::unique_ptr<QImage>&>(m_measureDevice));
    for (int c = first; c <= last; ++c) {
        const char byte = static_cast<char>(c);
        widths.push_back(static_cast<int>(std::lround(metrics.horizontalAdvance(AnsiToQString({&byte, 1})))));
    }
    return widths;
}

// Draws text in the GDI manner. When dx is given it must hold one advance for each byte of text.
// The y coordinate names the top of the text unless the alignment asks for the baseline or the
// bottom.
bool CDC::ExtTextOut(int x, int y, uint32_t options, const SRect* clip, std::string_view text, const int* dx)
{
    if (!m_pPainter)
        return true;
    const QFont font = EffectiveFont();
    const QFontMetricsF metrics(font, m_pPainter->device());
    // Advances: the given ones or the font's whole ones.
    std::vector<int> advances(text.size());
    int total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        advances[i] = dx ? dx[i]
                         : static_cast<int>(std::lround(metrics.horizontalAdvance(AnsiToQString(text.substr(i, 1)))));
        total += advances[i];
    }
    int left = x;
    // Centre is compared with its whole mask and before right, so a centre value that shares a bit
    // with right is not taken for right; baseline and bottom follow the same pattern. With x at
    // 100 and a total of 31, centred text starts at 85 and right-aligned text at 69.
    if ((m_nTextAlign & kTaCenter) == kTaCenter)
        left = x - total / 2;
    else if (m_nTextAlign & kTaRight)
        left = x - total;
    const int ascent = static_cast<int>(std::ceil(metrics.ascent()));
    const int descent = static_cast<int>(std::ceil(metrics.descent()));
    int baseline = y + ascent;
    if ((m_nTextAlign & kTaBaseline) == kTaBaseline)
        baseline = y;
    else if (m_nTextAlign & kTaBottom)
        baseline = y - descent;

    // The clip and the pen colour set below are for this call only; restore brings back what
    // ApplyState had set.
    m_pPainter->save();
    // The clip comes before the fills so that it limits them too, and the fills come before the
    // text so that they do not cover it.
    if (clip && (options & kEtoClipped))
        m_pPainter->setClipRect(clip->ToQRect(), m_bClipped ? Qt::IntersectClip : Qt::ReplaceClip);
    if (clip && (options & kEtoOpaque))
        m_pPainter->fillRect(clip->ToQRect(), m_bkColour);
    if (m_nBkMode == kOpaque)
        m_pPainter->fillRect(QRect(left, baseline - ascent, total, ascent + descent), m_bkColour);
    m_pPainter->setPen(m_textColour);
    int pos = left;
    // Characters are drawn one at a time at their computed positions. Drawing the string in one
    // call would let Qt use fractional advances and drift from the measured widths.
    for (size_t i = 0; i < text.size(); ++i) {
        m_pPainter->drawText(QPointF(pos, baseline), AnsiToQString(text.substr(i, 1)));
        pos += advances[i];
    }
    m_pPainter->restore();
    return true;
}

void CDC::FillRect(const SRect& rect, QColor colour)
{
    if (!m_pPainter || rect.IsEmpty())
        return;
    m_pPainter->fillRect(rect.ToQRect(), colour);
}

void CDC::MoveTo(int x, int y)
{
    m_position = {x, y};
}

void CDC::LineTo(int x, int y)
{
    if (m_pPainter)
        m_pPainter->drawLine(m_position, QPoint(x, y));
    // The position moves even without a painter, so a chain of lines stays right if one is
    // attached later.
    m_position = {x, y};
}

void CDC::StretchImage(const SRect& target, const QImage& image, const QRect& source, bool smooth)
{
    if (!m_pPainter || target.IsEmpty() || image.isNull())
        return;
    m_pPainter->save();
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // An empty source rectangle stands for the whole image.
    m_pPainter->drawImage(target.ToQRect(), image, source.isEmpty() ? image.rect() : source);
    m_pPainter->restore();
}

}  // namespace qvprint
