// The device context printing draws through: a GDI-style state (font, pen,
// brush, text colour and alignment, background mode, clip, current position)
// over a QPainter on a printer or an image, with the device's capabilities
// (resolution, printable and physical size, offsets). An information context
// has the capabilities and measures text but draws nothing.
//
// Coordinates are device units: pixels of the image, dots of the printer at
// its resolution, with (0, 0) at the printable area's corner. Texts are
// Windows-1252 bytes. Fonts name the Windows faces the print setups keep;
// each is shown in its Linux stand-in face where one exists.
//
// Threads: the thread that owns the paint device (the user-interface thread).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QPaintDevice;

namespace qvprint {

// GetDeviceCaps indices.
enum class DeviceCap {
    kLogPixelsX,       // pixels per inch, horizontally
    kLogPixelsY,       // pixels per inch, vertically
    kHorzRes,          // printable width
    kVertRes,          // printable height
    kPhysicalWidth,    // the whole sheet
    kPhysicalHeight,
    kPhysicalOffsetX,  // from the sheet's edge to the printable area
    kPhysicalOffsetY,
};

// A GDI rectangle: right and bottom lie just outside it.
struct SRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static SRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const SRect&) const = default;
};

struct SDeviceCaps {
    int dpiX = 96;
    int dpiY = 96;
    int horzRes = 0;
    int vertRes = 0;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    bool operator==(const SDeviceCaps&) const = default;

    // A sheet of width x height inches at the resolution, with the margins
    // (inches) not printable.
    static SDeviceCaps ForSheet(int dpiX, int dpiY, double widthInches, double heightInches,
                                double marginXInches = 0.0, double marginYInches = 0.0);
};

// Font weights, pitch and family values, quality, as the print setups and
// the handlers use them.
inline constexpr int kFwNormal = 400;
inline constexpr int kFwBold = 700;
inline constexpr uint8_t kDefaultPitch = 0;
inline constexpr uint8_t kFixedPitch = 1;
inline constexpr uint8_t kVariablePitch = 2;
inline constexpr uint8_t kFfRoman = 0x10;
inline constexpr uint8_t kFfSwiss = 0x20;
inline constexpr uint8_t kFfModern = 0x30;
inline constexpr uint8_t kProofQuality = 2;

// A font description. A negative height is the character (em) height in
// device units; a positive one the cell height (em plus internal leading);
// 0 a default size.
struct SLogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    uint8_t charSet = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;  // empty: the system's default face
    bool operator==(const SLogFont&) const = default;
};

// The Linux faces a Windows face is drawn in: the face itself, then its
// metric-compatible stand-in where there is one.
QStringList FamiliesForFace(const std::string& faceName);

// A created font: the description and the Qt font drawn with it.
class CFont {
public:
    explicit CFont(const SLogFont& description);
    const SLogFont& Description() const { return m_description; }
    const QFont& QtFont() const { return m_font; }

private:
    SLogFont m_description;
    QFont m_font;
};
using FontPtr = std::unique_ptr<CFont>;
inline FontPtr CreateFontIndirect(const SLogFont& description) { return std::make_unique<CFont>(description); }

struct STextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
};

// Text alignment (SetTextAlign) and background modes.
inline constexpr uint32_t kTaLeft = 0;
inline constexpr uint32_t kTaRight = 2;
inline constexpr uint32_t kTaCenter = 6;
inline constexpr uint32_t kTaTop = 0;
inline constexpr uint32_t kTaBottom = 8;
inline constexpr uint32_t kTaBaseline = 24;
inline constexpr int kTransparent = 1;
inline constexpr int kOpaque = 2;
// ExtTextOut options.
inline constexpr uint32_t kEtoOpaque = 2;
inline constexpr uint32_t kEtoClipped = 4;

class CDC {
public:
    // Drawing on the painter's device (not owned; null: an information
    // context) with those capabilities.
    CDC(QPainter* painter, const SDeviceCaps& caps);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    // A context over an image that it paints on until destroyed. The
    // capabilities' resolution is also set on the image.
    static std::unique_ptr<CDC> ForImage(QImage& image, const SDeviceCaps& caps);
    // An information context: capabilities and measurement only.
    static std::unique_ptr<CDC> ForInformation(const SDeviceCaps& caps);

    int GetDeviceCaps(DeviceCap cap) const;
    const SDeviceCaps& Caps() const { return m_caps; }
    bool IsInformationContext() const { return m_pPainter == nullptr; }
    QPainter* Painter() const { return m_pPainter; }

    // Print-job steps; true on success. Contexts that are not a printer's
    // accept them and do nothing (an image takes one page).
    virtual bool StartDoc(const std::string& title, const std::string& outputFile);
    virtual bool StartPage();
    virtual bool EndPage();
    virtual bool EndDoc();
    virtual bool AbortDoc();

    // --- state ---
    // The font selected before (null: the default font). The font is not
    // owned and must outlive its selection.
    const CFont* SelectFont(const CFont* font);
    const CFont* CurrentFont() const { return m_pFont; }
    QColor SetTextColor(QColor colour);
    QColor GetTextColor() const { return m_textColour; }
    QColor SetBkColor(QColor colour);
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }
    uint32_t SetTextAlign(uint32_t align);
    uint32_t GetTextAlign() const { return m_nTextAlign; }
    // A solid pen of the colour and width (0 counts as 1).
    void SetPen(QColor colour, int width = 1);
    // Saves and restores the whole state (clip included); RestoreDC(-1)
    // restores the last saved one.
    int SaveDC();
    bool RestoreDC(int saved);
    // Clip to the rectangle's intersection with the current clip.
    void IntersectClipRect(const SRect& rect);
    // Clip to the rectangle (an empty rectangle: no clip).
    void SelectClipRect(const SRect& rect);

    // --- measurement (the selected font) ---
    STextMetrics GetTextMetrics() const;
    // Width and height of the text.
    QSize GetTextExtent(std::string_view text) const;
    // Advances of the characters first to last (Windows-1252 bytes).
    std::vector<int> GetCharWidths(int first = 0, int last = 255) const;

    // --- drawing ---
    // The text at (x, y) under the current alignment. dx: the advance of
    // each character (null: the font's own); clip with kEtoClipped clips.
    virtual bool ExtTextOut(int x, int y, uint32_t options, const SRect* clip, std::string_view text,
                    const int* dx = nullptr);
    bool TextOut(int x, int y, std::string_view text) { return ExtTextOut(x, y, 0, nullptr, text); }
    // Fills left..right-1, top..bottom-1 (GDI's FillRect).
    void FillRect(const SRect& rect, QColor colour);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint GetCurrentPosition() const { return m_position; }
    // The image stretched from source onto target (halftone when smooth).
    void StretchImage(const SRect& target, const QImage& image, const QRect& source, bool smooth = true);

protected:
    // For a context whose painter starts later (a printer's, at StartDoc).
    void AttachPainter(QPainter* painter);
    void ApplyState();

private:
    struct SState {
        const CFont* font;
        QColor textColour;
        QColor bkColour;
        int bkMode;
        uint32_t textAlign;
        QColor penColour;
        int penWidth;
        QRect clip;
        bool clipped;
    };
    QFont EffectiveFont() const;

    QPainter* m_pPainter;
    SDeviceCaps m_caps;
    const CFont* m_pFont = nullptr;
    QColor m_textColour = Qt::black;
    QColor m_bkColour = Qt::white;
    int m_nBkMode = kOpaque;
    uint32_t m_nTextAlign = kTaLeft | kTaTop;
    QColor m_penColour = Qt::black;
    int m_nPenWidth = 1;
    QRect m_clip;
    bool m_bClipped = false;
    QPoint m_position;
    std::vector<SState> m_saved;
    std::unique_ptr<QPainter> m_ownPainter;
    // Measurement without a painter.
    std::unique_ptr<QImage> m_measureDevice;
};

// GDI's MulDiv: a x b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// Text of Windows-1252 bytes as Qt's.
QString AnsiToQString(std::string_view text);

}  // namespace qvprint
