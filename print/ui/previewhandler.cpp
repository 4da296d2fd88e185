/*
 * Builds and releases the fonts a print handler draws with, gives the handler base class its
 * neutral answers, and supplies the conversion and drawing helpers that turn layout coordinates
 * into output. Font requests go through a catalogue filled once per process and then take face,
 * height and weight from the current theme's print setup. The fonts belong to the handler, so
 * callers only borrow pointers to them. Drawing helpers take coordinates in attribute units and
 * convert each edge or character position as late as possible, which keeps rounding from building
 * up.
 */
#include "print/ui/previewhandler.h"

#include "adapters/ui/modal.h"
#include "print/ui/printstate.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themesd.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using qvprint::CFont;
using qvprint::DeviceCap;
using qvprint::FontPtr;
using qvprint::SLogFont;

// ---- fonts ---------------------------------------------------------------

namespace {

// Process-wide state behind the font lookups. names repeats the keys of fonts in the map's sorted
// order, so the two must be filled together.
struct SCatalogue {
    bool filled = false;
    std::map<std::string, SLogFont> fonts;
    std::vector<std::string> names;
};

// The static lives until the process ends, which is why GetPrintFontNames can hand out a reference
// to the list inside it.
SCatalogue& Catalogue()
{
    static SCatalogue catalogue;
    return catalogue;
}

SLogFont Describe(const std::string& face, bool fixedPitch, uint8_t family)
{
    SLogFont lf;
    lf.faceName = face;
    lf.weight = qvprint::kFwNormal;
    lf.pitchAndFamily = static_cast<uint8_t>((fixedPitch ? qvprint::kFixedPitch : qvprint::kVariablePitch) | family);
    return lf;
}

// Runs its body once. Families installed later are not picked up, and Qt's font database needs the
// application object to exist before the first call.
void FillCatalogue()
{
    SCatalogue& catalogue = Catalogue();
    if (catalogue.filled)
        return;
    std::vector<SLogFont> enumerated;
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        const bool fixed = QFontDatabase::isFixedPitch(family);
        enumerated.push_back(Describe(FromQString(family), fixed, fixed ? qvprint::kFfModern : 0));
    }
    // The Windows faces print setups name, where their stand-ins exist.
    const struct {
        const char* face;
        const char* standIn;
        bool fixed;
        uint8_t family;
    } standIns[] = {{"Courier New", "Liberation Mono", true, qvprint::kFfModern},
                    {"Arial", "Liberation Sans", false, qvprint::kFfSwiss},
                    {"MS Sans Serif", "Liberation Sans", false, qvprint::kFfSwiss},
                    {"Times New Roman", "Liberation Serif", false, qvprint::kFfRoman}};
    for (const auto& s : standIns) {
        if (families.contains(QString::fromLatin1(s.standIn)))
            enumerated.push_back(Describe(s.face, s.fixed, s.family));
    }
    catalogue.fonts = BuildFontCatalogue(enumerated);
    catalogue.names.clear();
    for (const auto& [name, description] : catalogue.fonts)
        catalogue.names.push_back(name);
    catalogue.filled = true;
}

// The cast gives null both when the theme has no such setup and when the setup is of another type,
// so callers must test the result.
CTxPS* TranscriptSetup(bool condensed)
{
    return dynamic_cast<CTxPS*>(printstate::GetThemeSetup(condensed ? ThemePrintType::kCondensedTranscript
                                                                     : ThemePrintType::kFullSizeTranscript));
}

// Measures with the font selected only for the moment and puts the old one back, so the context
// leaves as it came. CreateMatchedFontPair compares two results of this sum, so any change here
// affects both sides of its test.
int LineHeight(CDC* dc, const CFont* font)
{
    const CFont* old = dc->SelectFont(font);
    const qvprint::STextMetrics tm = dc->GetTextMetrics();
    dc->SelectFont(old);
    return tm.height + tm.internalLeading + tm.externalLeading;
}

}  // namespace

std::map<std::string, SLogFont> BuildFontCatalogue(const std::vector<SLogFont>& enumerated)
{
    std::map<std::string, SLogFont> fonts;
    for (const SLogFont& lf : enumerated)
        fonts.emplace(lf.faceName, lf);
    return fonts;
}

const std::vector<std::string>& GetPrintFontNames()
{
    FillCatalogue();
    return Catalogue().names;
}

// Returns a copy, so callers may change height, weight or face without touching the catalogue.
SLogFont FindLogFont(const std::string& faceName)
{
    FillCatalogue();
    const auto found = Catalogue().fonts.find(faceName);
    return found == Catalogue().fonts.end() ? SLogFont{} : found->second;
}

FontPtr CreatePrintFont(const std::string& faceName, int height, bool bold)
{
    SLogFont lf = FindLogFont(faceName);
    lf.height = height;
    lf.width = 0;
    lf.weight = bold ? qvprint::kFwBold : qvprint::kFwNormal;
    return qvprint::CreateFontIndirect(lf);
}

CTxFonts::~CTxFonts() = default;

// The answer picks the font pair in CreateTranscriptFonts: 2 is the full-size pair, 3 the
// alternate pair, and any other value, such as this 0, lets the sheet kind decide.
int CTxFonts::GetPageFontKind(int, int)
{
    return 0;
}

// MulDiv rounds to the nearest unit: 10 points at 96 dpi is 13.33 and gives -13, while 12 points
// at 600 dpi gives -100.
int CTxFonts::PointsToHeight(int points, const CDC* dc)
{
    return -qvprint::MulDiv(points, dc->GetDeviceCaps(DeviceCap::kLogPixelsY), 72);
}

// CreateTranscriptFonts asks this for the time stamp, line number and page number heights on
// full-size sheets. A handler that draws such sheets has to override it to get heights fitted to
// the cell.
int CTxFonts::GetScaledFontHeight(const std::string&, int, int, int, int, int)
{
    return 0;
}

// Pointers handed out earlier by CreateTranscriptFonts must not be used after this call.
void CTxFonts::DeleteAllFonts()
{
    for (FontPtr* font : {&m_fullNormal, &m_condNormal, &m_altNormal, &m_fullBold, &m_condBold, &m_altBold,
                          &m_lineNumber, &m_pageNumber, &m_timeStamp})
        font->reset();
    DeleteWordIndexFonts();
}

void CTxFonts::DeleteWordIndexFonts()
{
    for (FontPtr* font : {&m_wiBoldOutput, &m_wiBoldAttribute, &m_wiNormalOutput, &m_wiNormalAttribute})
        font->reset();
}

// Releases just the two fonts that CreateMeasureFonts makes again; the text fonts stay usable
// during a layout rebuild.
void CTxFonts::DeleteMeasureFonts()
{
    m_timeStamp.reset();
    m_lineNumber.reset();
}

// Without a setup the earlier measuring fonts are kept, because the return comes before the
// release. On full-size setups the pitch value goes in as the height unchanged.
void CreateMeasureFonts(CTxFonts& handler, bool condensed)
{
    const CTxPS* setup = TranscriptSetup(condensed);
    if (!setup)
        return;
    handler.DeleteMeasureFonts();
    handler.m_timeStamp = CreatePrintFont(setup->szTimeStampFont, condensed ? 16 : setup->nTimeStampPitch,
                                          setup->nTimeStampBold > 0);
    handler.m_lineNumber = CreatePrintFont(setup->szLineNumberFont, condensed ? 16 : setup->nLineNumberPitch,
                                           setup->nLineNumberBold > 0);
}

// Releases every font of the handler first, the word-index ones included, so CreateWordIndexFonts
// must run after this when both sets are needed. Without a setup it still returns true, but all
// fonts are then null and normal and bold are not written; callers should initialise both
// pointers.
bool CreateTranscriptFonts(CTxFonts& handler, const SRect& cell, const CFont** normal, const CFont** bold,
                           int textHeight, bool, int page, bool fullSizeSheet, CDC*, CDC*, bool condensedSetup)
{
    const CTxPS* setup = TranscriptSetup(condensedSetup);
    handler.DeleteAllFonts();
    if (!setup)
        return true;
    handler.m_fullBold = CreatePrintFont(setup->szFullSizedFont, textHeight, true);
    // The setup's bold flag can make the normal font bold too, so normal and bold may look alike
    // for the full-size and alternate faces. The condensed normal font is always regular.
    handler.m_fullNormal = CreatePrintFont(setup->szFullSizedFont, textHeight, setup->nFullSizedBold != 0);
    handler.m_condNormal = CreatePrintFont(setup->szCondensedFont, textHeight, false);
    handler.m_condBold = CreatePrintFont(setup->szCondensedFont, textHeight, true);
    handler.m_altBold = CreatePrintFont(setup->szAlternateFont, textHeight, true);
    handler.m_altNormal = CreatePrintFont(setup->szAlternateFont, textHeight, setup->nAlternateBold != 0);
    // Full-size sheets fit these small fonts to the cell through the handler; on other sheets they
    // share the height of the text.
    auto height = [&](const std::string& face, int pitch) {
        return fullSizeSheet ? handler.GetScaledFontHeight(face, pitch, cell.left, cell.top, cell.right, cell.bottom)
                             : textHeight;
    };
    handler.m_timeStamp = CreatePrintFont(setup->szTimeStampFont, height(setup->szTimeStampFont, setup->nTimeStampPitch),
                                          setup->nTimeStampBold > 0);
    handler.m_lineNumber = CreatePrintFont(setup->szLineNumberFont,
                                           height(setup->szLineNumberFont, setup->nLineNumberPitch),
                                           setup->nLineNumberBold > 0);
    handler.m_pageNumber = CreatePrintFont(setup->szPageNumberFont,
                                           height(setup->szPageNumberFont, setup->nPageNumberPitch),
                                           setup->nPageNumberBold > 0);
    const CFont* n = nullptr;
    const CFont* b = nullptr;
    switch (handler.GetPageFontKind(page, 1)) {
    case 2:
        n = handler.m_fullNormal.get();
        b = handler.m_fullBold.get();
        break;
    case 3:
        n = handler.m_altNormal.get();
        b = handler.m_altBold.get();
        break;
    default:
        n = fullSizeSheet ? handler.m_fullNormal.get() : handler.m_condNormal.get();
        b = fullSizeSheet ? handler.m_fullBold.get() : handler.m_condBold.get();
        break;
    }
    if (normal)
        *normal = n;
    if (bold)
        *bold = b;
    return true;
}

// Without a word-index setup the four fonts are left null and the answer is still true. The bold
// and normal pairs are matched separately, so their output fonts may end at different sizes.
bool CreateWordIndexFonts(CTxFonts& handler, CDC* output, CDC* attribute, float zoom)
{
    const CBasePS* setup = printstate::GetThemeSetup(ThemePrintType::kWordIndex);
    handler.DeleteWordIndexFonts();
    FillCatalogue();
    if (!setup)
        return true;
    const uint8_t pitch = qvprint::kDefaultPitch | qvprint::kFfModern;
    CreateMatchedFontPair(output, attribute, setup->nWordIndexPitch, zoom, true, pitch, setup->szWordIndexFont,
                          handler.m_wiBoldAttribute, handler.m_wiBoldOutput);
    CreateMatchedFontPair(output, attribute, setup->nWordIndexPitch, zoom, false, pitch, setup->szWordIndexFont,
                          handler.m_wiNormalAttribute, handler.m_wiNormalOutput);
    return true;
}

void CreateMatchedFontPair(CDC* output, CDC* attribute, double points, float zoom, bool bold, uint8_t pitchAndFamily,
                           const std::string& face, FontPtr& attributeFont, FontPtr& outputFont)
{
    SLogFont lf = FindLogFont(face);
    // Set again because a face missing from the catalogue comes back without its name; this way it
    // is still requested by name.
    lf.faceName = face;
    lf.width = 0;
    lf.weight = bold ? qvprint::kFwBold : qvprint::kFwNormal;
    lf.quality = qvprint::kProofQuality;
    lf.pitchAndFamily = pitchAndFamily;
    // The cast drops the fraction: 10 points at 600 dpi is 83.33 and gives -83. The minus sign
    // asks for a character height instead of a cell height.
    lf.height = -static_cast<int>(attribute->GetDeviceCaps(DeviceCap::kLogPixelsY) * points / 72.0);
    attributeFont = qvprint::CreateFontIndirect(lf);
    // The tallest line the output font may have: the attribute font's line converted to output
    // units. Layout is measured with the attribute font, so a taller output line would run into
    // the next one.
    const int limit = ToOutputY(output, attribute, LineHeight(attribute, attributeFont.get()), zoom);
    auto makeOutput = [&] {
        SLogFont out = lf;
        // 144 is 72 points times 2, since zoom 2.0 stands for full size. At 96 dpi, 10 points and
        // zoom 2.0 this is -13.33, cut to -13. points is captured by reference, so each call sees
        // the lowered value.
        out.height = static_cast<int>(output->GetDeviceCaps(DeviceCap::kLogPixelsY) * (-points * zoom) / 144.0);
        outputFont = qvprint::CreateFontIndirect(out);
    };
    makeOutput();
    if (output == attribute)
        return;
    // Each pass makes a new font, and some passes change nothing: at 96 dpi and zoom 2.0, 10 and
    // 9.75 points both give -13, and 9.5 gives -12. The test on points ends the loop when no size
    // fits.
    while (LineHeight(output, outputFont.get()) > limit && points > 0) {
        points -= 0.25;
        makeOutput();
    }
}

// ---- the handler interface -------------------------------------------------

int CPreviewHandlerMessageUI::ShowMessage(QWidget* fallback, const std::string& text, const std::string& caption,
                                          unsigned style)
{
    // The handler's own owner window takes precedence over the caller's fallback. The box must
    // outlive RunModal, because the answer is read from it afterwards.
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, m_pOwner ? m_pOwner : fallback);
    if (!caption.empty())
        box->setWindowTitle(ToQString(caption));
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

CPreviewHandler::CPreviewHandler() : m_pMessageUI(std::make_unique<CPreviewHandlerMessageUI>()) {}

CPreviewHandler::~CPreviewHandler()
{
    m_pMessageUI.reset();
    DeleteAllFonts();
}

// The flag starts set, so a new handler reports a dirty layout. The base RefreshLayout does not
// clear it; a handler that lays out has to call SetLayoutDirty(false) itself.
bool CPreviewHandler::IsLayoutDirty() { return m_bLayoutDirty != 0; }
void CPreviewHandler::SetLayoutDirty(bool dirty) { m_bLayoutDirty = dirty ? 1 : 0; }
void CPreviewHandler::RefreshLayout() {}
uint16_t CPreviewHandler::GetCoverPageCount() { return 0; }
uint16_t CPreviewHandler::GetAppendedIndexPageCount() { return 0; }
// Pages are counted from 0 inside and from 1 on paper. PageNumberToSheet goes the other way
// without a range check: 1 gives 0, and 0 gives -1.
int CPreviewHandler::GetPrintedPageNumber(int page) { return page + 1; }
bool CPreviewHandler::HasSignatures() { return false; }
int CPreviewHandler::GetCurrentSheet() { return m_nCurrentSheet; }
void CPreviewHandler::SetCurrentSheet(int sheet) { m_nCurrentSheet = sheet; }
int CPreviewHandler::GetPrintType() { return kPrintTypeNone; }
void CPreviewHandler::SetPageOrigin(QPoint) {}
// Points into the handler, so it is valid only while the handler lives. The base setter ignores
// its argument, so the origin stays (0, 0) unless a derived class writes the member.
const QPoint* CPreviewHandler::GetPageOrigin() { return &m_pageOrigin; }
int CPreviewHandler::GetStoredPrintType() { return m_nStoredPrintType; }

CBasePS* CPreviewHandler::GetPrintSetup()
{
    return printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
}

double CPreviewHandler::GetZoomFactor() { return 0.0; }
void CPreviewHandler::SetZoomFactor(float) {}
bool CPreviewHandler::CanPrint() { return true; }

// Drops the output context and the duplex flag. A handler whose short form calls the long one must
// override this long form, or the two would call each other without end.
int CPreviewHandler::GetSheetCount(QWidget* owner, CDC*, CDC* attribute, bool)
{
    return GetSheetCount(owner, attribute);
}

void CPreviewHandler::PreparePage(CDC*, int, void*) {}
void CPreviewHandler::Release() {}
int CPreviewHandler::GetFirstPageNumber() { return 1; }
// A count of 0 gives the largest 16-bit number, so it does not limit the page range.
int CPreviewHandler::GetLastPageNumber(int count) { return count == 0 ? 65535 : count; }
int CPreviewHandler::PageNumberToSheet(int number, uint32_t) { return number - 1; }
bool CPreviewHandler::UsesDefaultPrintSetup() { return false; }
bool CPreviewHandler::IsBestFit() { return false; }
void CPreviewHandler::ToggleBestFit() {}
void CPreviewHandler::ZoomIn() {}
void CPreviewHandler::ZoomOut() {}
void CPreviewHandler::SetZoomPercent(int) {}
CTXAuxData* CPreviewHandler::GetAuxData() { return nullptr; }
CTXFile* CPreviewHandler::GetTranscriptFile() { return nullptr; }

// ---- geometry and drawing ------------------------------------------------

int HundredthsToDeviceX(const CDC* dc, int value)
{
    // Dividing by 100.0 keeps the fraction until the final cut: 33 hundredths at 96 dpi is 31.68
    // and gives 31.
    return static_cast<int>(dc->GetDeviceCaps(DeviceCap::kLogPixelsX) / 100.0 * value);
}

int HundredthsToDeviceY(const CDC* dc, int value)
{
    return static_cast<int>(dc->GetDeviceCaps(DeviceCap::kLogPixelsY) / 100.0 * value);
}

namespace {
int HalfPoints(int dpi, int value)
{
    if (value == 0)
        return 0;
    // The minimum of 1 keeps thin lines visible: a value of 1 gives 4 at 600 dpi, but at 96 dpi it
    // is 0.67 and would be cut to 0.
    return std::max(1, static_cast<int>(dpi * value / 144.0));
}

int ToOutput(int outputDpi, int attributeDpi, int value, float zoom)
{
    if (attributeDpi == 0)
        return 0;
    // The final 0.5 belongs to the zoom scale. One inch of 600 attribute units on a 96 dpi output
    // gives 96 at zoom 2.0 and 48 at zoom 1.0.
    return static_cast<int>(outputDpi * (value * static_cast<double>(zoom)) / attributeDpi * 0.5);
}
}  // namespace

int HalfPointsToDeviceX(const CDC* dc, int value)
{
    return HalfPoints(dc->GetDeviceCaps(DeviceCap::kLogPixelsX), value);
}

int HalfPointsToDeviceY(const CDC* dc, int value)
{
    return HalfPoints(dc->GetDeviceCaps(DeviceCap::kLogPixelsY), value);
}

int ToOutputX(const CDC* output, const CDC* attribute, int x, float zoom)
{
    // Compares the context objects, not their resolutions. With one context the zoom is ignored as
    // well.
    if (output == attribute)
        return x;
    return ToOutput(output->GetDeviceCaps(DeviceCap::kLogPixelsX), attribute->GetDeviceCaps(DeviceCap::kLogPixelsX),
                    x, zoom);
}

int ToOutputY(const CDC* output, const CDC* attribute, int y, float zoom)
{
    if (output == attribute)
        return y;
    return ToOutput(output->GetDeviceCaps(DeviceCap::kLogPixelsY), attribute->GetDeviceCaps(DeviceCap::kLogPixelsY),
                    y, zoom);
}

// Converts the edges, not the width and height, so rectangles that share an edge still share it
// afterwards. The price is that equal widths can differ by one unit, or collapse to zero.
bool ToOutputRect(const CDC* output, const CDC* attribute, SRect& rect, float zoom)
{
    rect.left = ToOutputX(output, attribute, rect.left, zoom);
    rect.right = ToOutputX(output, attribute, rect.right, zoom);
    rect.top = ToOutputY(output, attribute, rect.top, zoom);
    rect.bottom = ToOutputY(output, attribute, rect.bottom, zoom);
    return true;
}

void FillRectScaled(CDC* output, const CDC* attribute, const SRect& rect, QColor brush, float zoom)
{
    SRect scaled = rect;
    ToOutputRect(output, attribute, scaled, zoom);
    // A rule must not vanish from a small preview.
    if (rect.Width() > 0 && scaled.Width() <= 0)
        scaled.right = scaled.left + 1;
    // From 600 to 96 dpi at zoom 2.0, a bar from 100 to 104 converts to 16 and 16, so its bottom
    // becomes 17. A rectangle that was empty before the conversion is not widened.
    if (rect.Height() > 0 && scaled.Height() <= 0)
        scaled.bottom = scaled.top + 1;
    output->FillRect(scaled, brush);
}

void FillHorizontalBar(CDC* output, const CDC* attribute, int left, int right, int top, int thickness, QColor brush,
                       float zoom)
{
    if (thickness == 0)
        return;
    FillRectScaled(output, attribute, {left, top, right, top + thickness}, brush, zoom);
}

void FillVerticalBar(CDC* output, const CDC* attribute, int left, int top, int bottom, int thickness, QColor brush,
                     float zoom)
{
    if (thickness == 0)
        return;
    FillRectScaled(output, attribute, {left, top, left + thickness, bottom}, brush, zoom);
}

// The order of the sides matters, because with shrink each bar starts from the rectangle the
// earlier ones left. For (0, 0, 100, 50) and thickness 2, the top bar spans 0 to 100, the left bar
// starts at y 2, the bottom bar at x 2, and the right bar runs from y 2 to 48. The caller gets (2,
// 2, 98, 48) back. With draw false and shrink true it only computes that inner area.
void DrawBorderSides(CDC* output, const CDC* attribute, bool draw, SRect& rect, int thicknessX, int thicknessY,
                     float zoom, bool left, bool right, bool top, bool bottom, bool shrink)
{
    const QColor black(Qt::black);
    if (top) {
        if (draw)
            FillHorizontalBar(output, attribute, rect.left, rect.right, rect.top, thicknessY, black, zoom);
        if (shrink)
            rect.top += thicknessY;
    }
    if (left) {
        if (draw)
            FillVerticalBar(output, attribute, rect.left, rect.top, rect.bottom, thicknessX, black, zoom);
        if (shrink)
            rect.left += thicknessX;
    }
    if (bottom) {
        if (draw)
            FillHorizontalBar(output, attribute, rect.left, rect.right, rect.bottom - thicknessY, thicknessY, black,
                              zoom);
        if (shrink)
            rect.bottom -= thicknessY;
    }
    if (right) {
        if (draw)
            FillVerticalBar(output, attribute, rect.right - thicknessX, rect.top, rect.bottom, thicknessX, black, zoom);
        if (shrink)
            rect.right -= thicknessX;
    }
}

// Adds the physical offset on both sides of the printable area, taking the margins as equal. With
// 4900 printable units and offset 100 at 600 dpi, a 96 dpi output gives 784 + 2 * 16 = 816 at zoom
// 2.0, which is 8.5 inches. Unlike ToOutputX, the zoom applies here even when both contexts are
// one.
void GetPaperRect(const CDC* output, const CDC* attribute, float zoom, SRect& rect, QPoint* offset)
{
    const double half = zoom * 0.5;
    // A context that reports no resolution yields 0 instead of a division by zero.
    auto toResolution = [](int value, int to, int from) { return from == 0 ? 0 : value * to / from; };
    const int outX = output->GetDeviceCaps(DeviceCap::kLogPixelsX);
    const int outY = output->GetDeviceCaps(DeviceCap::kLogPixelsY);
    const int attX = attribute->GetDeviceCaps(DeviceCap::kLogPixelsX);
    const int attY = attribute->GetDeviceCaps(DeviceCap::kLogPixelsY);
    const int offX = toResolution(attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), outX, attX);
    const int offY = toResolution(attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetY), outY, attY);
    const int width = toResolution(attribute->GetDeviceCaps(DeviceCap::kHorzRes), outX, attX);
    const int height = toResolution(attribute->GetDeviceCaps(DeviceCap::kVertRes), outY, attY);
    rect = {0, 0, static_cast<int>((width + 2 * offX) * half), static_cast<int>((height + 2 * offY) * half)};
    if (offset)
        *offset = QPoint(static_cast<int>(offX * half), static_cast<int>(offY * half));
}

void DrawTextScaled(CDC* output, const CDC* attribute, const int* widths, int x, int y, float zoom,
                    const std::string& text, int length, double extraSpacing, int clipWidth, uint32_t)
{
    // Lets callers pass a length that is negative or beyond the text; the indexing below relies on
    // this range.
    length = std::clamp(length, 0, static_cast<int>(text.size()));
    const int outX = ToOutputX(output, attribute, x, zoom);
    const int outY = ToOutputY(output, attribute, y, zoom);
    // The cast matters where char is signed: bytes above 127 would otherwise index before the
    // table.
    auto width = [&](char c) { return widths ? widths[static_cast<uint8_t>(c)] : 0; };
    // The characters that fit before "..." within the clip width.
    int count = length;
    bool shortened = false;
    if (clipWidth > 0 && widths) {
        const int ellipsis = 3 * width('.');
        int total = 0;
        for (int i = 0; i < length; ++i)
            total += width(text[static_cast<size_t>(i)]);
        if (total > clipWidth) {
            int position = 0;
            count = 0;
            // Room for the dots is reserved for each character tried. With all widths 10 and a
            // clip width of 65, eight characters need 80, so three are kept: 20 + 10 + 30 is below
            // 65, but 30 + 10 + 30 is not. Text that fits exactly is never shortened, and when no
            // character fits only the dots are drawn.
            while (count < length && position + width(text[static_cast<size_t>(count)]) + ellipsis < clipWidth) {
                position += width(text[static_cast<size_t>(count)]);
                ++count;
            }
            shortened = true;
        }
    }
    std::string run = text.substr(0, static_cast<size_t>(count));
    if (shortened)
        run += "...";
    // The limit of 160 looks at the length before shortening. Without a width table there are no
    // advances to place characters by, so the run is drawn whole.
    if ((output != attribute || extraSpacing != 0.0) && length < 160 && widths) {
        const double extra = extraSpacing * attribute->GetDeviceCaps(DeviceCap::kLogPixelsX) / 72.0;
        std::vector<int> dx(run.size());
        double cumulative = 0.0;
        int previous = outX;
        for (size_t i = 0; i < run.size(); ++i) {
            // Extra spacing follows the text's own characters but not the added dots.
            cumulative += width(run[i]) + (i < static_cast<size_t>(count) ? extra : 0.0);
            // Each position is converted from the start of the run and the advance is the
            // difference, so rounding errors do not add up. Advances of 45 from x 0, 600 to 96 dpi
            // at zoom 2.0, end at 7, 14, 21, 28 and 36; cutting each advance to 7 would end at 35.
            const int next = ToOutputX(output, attribute, x + static_cast<int>(cumulative), zoom);
            dx[i] = next - previous;
            previous = next;
        }
        output->ExtTextOut(outX, outY, 0, nullptr, run, dx.data());
    } else {
        output->ExtTextOut(outX, outY, 0, nullptr, run);
    }
}

bool DrawBitmapAsRuns(CDC* dc, const QImage* bitmap, QRgb transparent, const SRect& target, const QRect& source,
                      bool monochrome)
{
    if (!dc || !bitmap || bitmap->isNull())
        return false;
    // Nothing to draw counts as success, unlike a missing context or bitmap.
    if (target.IsEmpty())
        return true;
    // An empty source rectangle means the whole bitmap.
    const QImage part = source.isEmpty() ? *bitmap : bitmap->copy(source);
    // Scaling to the exact target size makes one pixel equal one device unit, so run positions can
    // be added to the target's corner directly. The conversion to RGB32 is what allows the scan
    // lines to be read as QRgb values.
    const QImage scaled = part.scaled(target.Width(), target.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    // The top byte is masked off on both sides of the comparison, since RGB32 pixels carry 0xFF
    // there and the caller's colour may not.
    const QRgb clear = transparent & 0xFFFFFF;
    for (int row = 0; row < scaled.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(scaled.constScanLine(row));
        int start = 0;
        while (start < scaled.width()) {
            const QRgb colour = line[start] & 0xFFFFFF;
            int end = start + 1;
            // In a row of ten pixels where 4 to 6 are black and the rest transparent, one
            // rectangle from left + 4 to left + 7 is filled. Runs are split by their real colour
            // even when monochrome paints them all black.
            while (end < scaled.width() && (line[end] & 0xFFFFFF) == colour)
                ++end;
            if (colour != clear)
                dc->FillRect({target.left + start, target.top + row, target.left + end, target.top + row + 1},
                             monochrome ? QColor(Qt::black) : QColor::fromRgb(colour));
            start = end;
        }
    }
    return true;
}
