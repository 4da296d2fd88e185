/*
 * Lays out and draws printed sheets, each holding one full-size page or a grid of condensed pages.
 * DrawSheet maps a sheet to its first page, rebuilds the metrics, then whittles one rectangle down
 * in turn: margins, identity footer, stationery, header and footer, page frame, cells. The hooks
 * called on the way let a handler add its own content, and DoDrawPage is asked for the page in a
 * cell. Sizes come from the attribute device, while painting goes to the output device with a
 * zoom. The print setup is shared with the caller, so values changed for one sheet are put back
 * before DrawSheet ends.
 */
#include "print/ui/baseprinthandler.h"

#include "base/sdexception.h"
#include "image/ui/imagedraw.h"
#include "platform/print/printers.h"
#include "print/ui/printengine.h"
#include "print/ui/printstate.h"
#include "print/ui/rtfprinthandler.h"
#include "transcript/themes/companyinfo.h"
#include "transcript/themes/stationery.h"
#include "transcript/themes/themesd.h"
#include "util/ui/messagebox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using qvprint::CFont;
using qvprint::DeviceCap;
using qvprint::FontPtr;

namespace {

// Fonts for measuring are sized for the screen and scaled to the device.
constexpr int kScreenDpi = 96;
const QColor kGreyBrush(128, 128, 128);
const QColor kLightGreyBrush(192, 192, 192);
const QColor kDraftColour(224, 224, 224);

// A function-local static, so one probe serves every handler and exists as soon as it is first
// asked for, whatever the order of static initialisation.
CBasePrintHandler::PrinterProbe& Probe()
{
    static CBasePrintHandler::PrinterProbe probe;
    return probe;
}

// One flag for the whole process rather than one per handler: a layout that runs while another
// handler's question is on screen sees it and does not ask as well.
bool& MarginQuestionOpen()
{
    static bool open = false;
    return open;
}

// Positions 0..5: top left, centre, right, bottom left, centre, right.
int MirrorPosition(int position)
{
    switch (position) {
    case 0: return 2;
    case 2: return 0;
    case 3: return 5;
    case 5: return 3;
    default: return position;
    }
}

bool IsTop(int position) { return position >= 0 && position <= 2; }

// Formats with one number simply leave b unused. The longest text built here, "Pages %d to %d"
// with two 11-character numbers, takes 32 characters; anything beyond 63 would be cut off.
std::string Format(const char* format, int a, int b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

int Width(const std::vector<int>& widths, const std::string& text)
{
    int total = 0;
    // The cast matters where char is signed: a byte above 127 would otherwise become a negative
    // index. The table therefore needs an entry for all 256 byte values.
    for (char c : text)
        total += widths[static_cast<uint8_t>(c)];
    return total;
}

// The previous font goes back before returning, so the device is not left holding a font that its
// owner may free.
std::vector<int> WidthsOf(CDC* dc, const CFont* font)
{
    const CFont* old = dc->SelectFont(font);
    std::vector<int> widths = dc->GetCharWidths();
    dc->SelectFont(old);
    return widths;
}

int HeightOf(CDC* dc, const CFont* font)
{
    const CFont* old = dc->SelectFont(font);
    const int height = dc->GetTextMetrics().height;
    dc->SelectFont(old);
    return height;
}

}  // namespace

// ---- construction ------------------------------------------------------------

void CBasePrintHandler::SetPrinterProbeForTest(PrinterProbe probe)
{
    Probe() = std::move(probe);
}

// Returns normally if a default printer can be reached and reports an SD exception otherwise.
void CBasePrintHandler::CheckDefaultPrinter()
{
    // An installed probe replaces the printer lookup completely, so its answer alone decides and
    // no device context is created.
    if (Probe()) {
        if (!Probe()())
            ThrowSDExceptionFn(kSDErrorGeneral, kNoDefaultPrinterMessage, nullptr, ".\\TXPRINT", __LINE__, true);
        return;
    }
    if (CPrintEngine::CreateICForDefaultPrinter(nullptr, nullptr, nullptr, nullptr))
        return;
    ThrowSDExceptionFn(kSDErrorGeneral,
                       CPrintEngine::GetErrorState() == PrintError::kNoDefaultPrinter ? kNoDefaultPrinterMessage
                                                                                       : "Unknown error.",
                       nullptr, ".\\TXPRINT", __LINE__, true);
}

CBasePrintHandler::CBasePrintHandler(int16_t context, CBasePS* setup) : m_pSetup(setup), m_nContext(context)
{
    // Runs before the setup is touched, so a failed check leaves the current print setup as it
    // was.
    CheckDefaultPrinter();
    m_bAskAboutMargins = 1;
    m_bAdjustMargins = 0;
    // The setup is held as a plain pointer and is not deleted here, so it has to outlive the
    // handler. Later edits, such as widened margins, land in the caller's object or in the
    // theme's.
    if (!m_pSetup)
        m_pSetup = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    printstate::SetCurrentPrintSetup(m_pSetup);
}

CBasePrintHandler::~CBasePrintHandler() = default;

// Gives access to the transcript settings whatever kind of setup the handler holds. A CTxPS is
// returned itself, so writes through the reference reach the shared setup; for other kinds the
// handler keeps a private CTxPS.
CTxPS& CBasePrintHandler::Layout()
{
    if (auto* tx = dynamic_cast<CTxPS*>(m_pSetup))
        return *tx;
    // The private copy is made at first use and then kept. Only the CBasePS part is copied from
    // the setup, the transcript fields keep their constructed values, and later changes to the
    // setup do not flow into it.
    if (!m_ownLayout) {
        m_ownLayout = std::make_unique<CTxPS>(CHdrFtr());
        if (m_pSetup)
            m_ownLayout->CBasePS::Assign(*m_pSetup);
    }
    return *m_ownLayout;
}

bool CBasePrintHandler::IsMarginQuestionOpen()
{
    return MarginQuestionOpen();
}

// ---- hooks and defaults ----------------------------------------------------

void CBasePrintHandler::BeforeSheetHook(CDC*, CDC*, float, bool, bool, const SRect&) {}
void CBasePrintHandler::BeforeCellHook(int, int, int, const SRect&) {}
// The defaults of the hooks that return a bool say true and paint nothing, so a handler overrides
// just the stages it needs.
bool CBasePrintHandler::AfterSheetHook(CDC*, CDC*, float, int, int, bool, bool, const SRect&, void*) { return true; }
bool CBasePrintHandler::AfterCellHook(CDC*, CDC*, int, int, int, const SRect&) { return true; }
void CBasePrintHandler::LineNumberHook(CDC*, CDC*, int, int, int, int) {}

// By default the text is painted at the handler's current zoom. Text placed by DrawAlignedText
// also comes through here, so an override affects headers, footers and page numbers too.
void CBasePrintHandler::DrawTextSegment(CDC* output, CDC* attribute, const int* widths, int x, int y,
                                        const std::string& text, int length, double extraSpacing, int clipWidth)
{
    DrawTextScaled(output, attribute, widths, x, y, m_fZoom, text, length, extraSpacing, clipWidth, 0);
}

void CBasePrintHandler::BeforeLineTextHook(CDC*, CDC*, int, int, int, int, const SRect&) {}
void CBasePrintHandler::BeginPage(CDC*, CDC*, int) {}
void CBasePrintHandler::EndPage(CDC*, CDC*, int) {}
bool CBasePrintHandler::DoDrawPage(const SRect&, int, const SPageStyle&) { return true; }
void CBasePrintHandler::DrawIdentityFooter(CDC*, CDC*, float, const SRect&, SRect&, bool) {}
void CBasePrintHandler::FinishSheetHook(const SRect&) {}
void CBasePrintHandler::LoadPageMetrics(int) {}

// With no lead or trail pages the whole document counts as the middle, which is the part that may
// be condensed.
bool CBasePrintHandler::GetLeadTrailPages(int& first, int& last)
{
    first = 0;
    last = 0;
    return true;
}

bool CBasePrintHandler::HasSignatures()
{
    return false;
}

// ---- pages and sheets --------------------------------------------------------

CBasePrintHandler::SRange CBasePrintHandler::GetRange(RangeKind kind)
{
    // Splits the document into lead pages, a middle and trail pages. The handler's own counts come
    // first and the setup's numbers override them unless they are -1. With 10 pages, one lead and
    // one trail page, first is 1, last is 1 and middleEnd is 8, the zero-based index of the last
    // middle page.
    CTxPS& layout = Layout();
    SRange range;
    GetLeadTrailPages(range.first, range.last);
    int start = -1;
    int end = -1;
    switch (kind) {
    case RangeKind::kFullSize:
        // This writes to the layout, not just to a local value, so the stored start stays -1 after
        // the call and the handler's own lead count applies.
        if (layout.nWhichCondensed == 1)
            layout.nStartFullSized = -1;
        start = layout.nStartFullSized;
        end = layout.nEndFullSized;
        break;
    case RangeKind::kAlternateFont:
        start = layout.nStartAlternate;
        end = layout.nEndAlternate;
        break;
    case RangeKind::kLineNumbers:
        start = layout.nFirstPageLineNumber;
        end = layout.nLastPagesLineNumber;
        break;
    }
    if (start != -1)
        range.first = start;
    if (end != -1)
        range.last = end;
    // Lead and trail pages cannot outnumber the document's pages.
    const int count = std::max(GetPageCount(), 0);
    // Lead pages are clamped first and the trail gets what is left. With 3 pages and 5 lead pages
    // asked for, first becomes 3, last 0 and middleEnd 2; a middleEnd below first means an empty
    // middle.
    range.first = std::clamp(range.first, 0, count);
    range.last = std::clamp(range.last, 0, count - range.first);
    range.middleEnd = count - range.last - 1;
    return range;
}

// Counts the cells that carry pages. A 2 by 2 grid holds 4; with notes mode 2 the last column is
// for notes and 2 remain, and with notes mode 4 only the last cell is lost and 3 remain. The
// result is at least 1, which the divisions by it depend on.
int CBasePrintHandler::GetPagesPerSheet()
{
    const CTxPS& layout = Layout();
    const int columns = std::max(layout.nTranscriptColumns, 1);
    const int rows = std::max(layout.nTranscriptRows, 1);
    int perSheet = columns * rows;
    if (columns >= 2 && layout.nNotesMode == 2)
        perSheet = (columns - 1) * rows;
    else if (layout.nNotesMode == 4 && perSheet > 1)
        perSheet -= 1;
    m_nPagesPerSheet = perSheet;
    return perSheet;
}

int CBasePrintHandler::GetSheetCount(QWidget* owner, CDC* attribute)
{
    return GetSheetCount(owner, nullptr, attribute, true);
}

int CBasePrintHandler::GetSheetCount(QWidget*, CDC*, CDC*, bool)
{
    const SRange range = GetRange(RangeKind::kFullSize);
    const int perSheet = GetPagesPerSheet();
    // Lead and trail pages take a sheet each, and the middle is rounded up to whole sheets. With
    // 10 pages, one lead, one trail and 4 per sheet, the middle is 8 pages on 2 sheets, 4 sheets
    // in total. The parameters play no part in this count.
    const int middle = std::max(GetPageCount() - range.first - range.last, 0);
    return range.first + range.last + (middle + perSheet - 1) / perSheet;
}

// Gives the zero-based index of the first page on a sheet and tells whether the sheet is full
// size. Lead and trail sheets are full size even in a condensed setup.
int CBasePrintHandler::SheetToFirstPage(int sheet, bool& fullSize)
{
    const SRange range = GetRange(RangeKind::kFullSize);
    // Only this handler's own pages: a subclass's count may add sheets of its own.
    const int sheets = CBasePrintHandler::GetSheetCount(nullptr, nullptr, nullptr, true);
    const int perSheet = GetPagesPerSheet();
    fullSize = true;
    if (sheet < range.first)
        return sheet;
    // Counts back from the end, since the middle takes fewer sheets than pages. With 10 pages on 4
    // sheets, one lead and one trail, sheet 3 gives 3 + 1 + 8 - 4 + 1 = 9, the last page.
    if (sheet >= sheets - range.last)
        return sheet + range.last + range.middleEnd - sheets + 1;
    fullSize = m_pSetup && m_pSetup->nCondensed == 0;
    return (sheet - range.first) * perSheet + range.first;
}

// The reverse of SheetToFirstPage, but it takes a page number that starts at 1. In the 10-page
// example with 4 per sheet, number 9 is page 8 and lands on sheet (8 - 1) / 4 + 1 = 2.
int CBasePrintHandler::PageNumberToSheet(int number, uint32_t)
{
    if (number == 1)
        return 0;
    const SRange range = GetRange(RangeKind::kFullSize);
    const int perSheet = GetPagesPerSheet();
    const int page = number - 1;
    if (page < range.first)
        return page;
    // Trail pages follow the last middle sheet one by one. Number 10 in the same example is page
    // 9: (8 - 1) / 4 - 8 + 1 + 9 = 3.
    if (page > range.middleEnd)
        return (range.middleEnd - range.first) / perSheet - range.middleEnd + range.first + page;
    return (page - range.first) / perSheet + range.first;
}

// The three ranges are tested separately, as each has its own start and end in the setup. A page
// in the alternate-font middle gives 1 if it is also in the full-size middle of a condensed setup
// and 2 if not; a page outside the alternate-font middle gives 3. Question 4 turns the answer into
// 0 where line numbers do not apply, while 5 and 6 return themselves.
int CBasePrintHandler::GetPageFontKind(int page, int question)
{
    auto inMiddle = [page](const SRange& range) { return range.first <= page && page <= range.middleEnd; };
    const bool condensed = m_pSetup && m_pSetup->nCondensed != 0;
    const int base = inMiddle(GetRange(RangeKind::kFullSize)) && condensed ? 1 : 2;
    const int kind = inMiddle(GetRange(RangeKind::kAlternateFont)) ? base : 3;
    switch (question) {
    case 4: return inMiddle(GetRange(RangeKind::kLineNumbers)) ? kind : 0;
    case 5: return 5;
    case 6: return 6;
    default: return kind;
    }
}

// ---- metrics and page layout -------------------------------------------------

void CBasePrintHandler::RebuildMetricsEtc(CDC* attribute, float zoom)
{
    // CellRect, Mirror and the header code read the device and zoom from these members instead of
    // taking them as parameters, so this method has to run before they are used on a new device.
    m_pAttributeDC = attribute;
    m_fZoom = zoom;
    m_nTimeStampWidth = 0;
    m_nLineNumWidth = 0;
    CTxPS& layout = Layout();
    const bool condensedSetup = layout.nCondensed != 0;
    DeleteMeasureFonts();
    // Condensed setups use a pitch of 16 for time stamps and line numbers and ignore the pitch
    // stored in the layout.
    m_timeStamp = CreatePrintFont(layout.szTimeStampFont, condensedSetup ? 16 : layout.nTimeStampPitch,
                                  layout.nTimeStampBold > 0);
    m_lineNumber = CreatePrintFont(layout.szLineNumberFont, condensedSetup ? 16 : layout.nLineNumberPitch,
                                   layout.nLineNumberBold > 0);
    const int dpiX = attribute->GetDeviceCaps(DeviceCap::kLogPixelsX);
    auto measure = [&](const CFont* font, const std::string& text) {
        const CFont* old = attribute->SelectFont(font);
        const int width = attribute->GetTextExtent(text).width();
        attribute->SelectFont(old);
        // Scales a screen measurement to the device: a text 30 units wide at 96 dpi becomes 30 *
        // 600 / 96 = 187 dots at 600 dpi.
        return width * dpiX / kScreenDpi;
    };
    // A sample with two digits and its surrounding spaces sets the column width, so the column
    // does not shift from line to line.
    m_nLineNumWidth = measure(m_lineNumber.get(), layout.bLineNumberParens ? " (25) " : " 25 ");

    // Reads the flag that DrawSheet stores through SetFullSizeSheet, which is why that call comes
    // before the metrics are rebuilt.
    const bool fullSize = IsFullSizeSheet();
    int leftExtra = 0;
    int rightExtra = 0;
    const bool marginNumbers = layout.nMarginLineNums != 0 && fullSize;
    if (marginNumbers)
        leftExtra = HalfPointsToDeviceY(attribute, 14) + m_nLineNumWidth;
    if (m_nTimeStampDigits > 0) {
        // The width is that of a row of zeros, six more of them on a full-size sheet. Mode -1
        // turns time stamps off, and their width is then 0.
        const std::string zeros(static_cast<size_t>(m_nTimeStampDigits + (fullSize ? 6 : 0)), '0');
        m_nTimeStampWidth = layout.nTimeStampMode == -1 ? 0 : measure(m_timeStamp.get(), zeros);
        if (layout.nMarginTimeStamps != 0) {
            const int extra = HalfPointsToDeviceY(attribute, 14) + m_nTimeStampWidth;
            if (layout.nTimeStampMode != 0)
                rightExtra += extra;
            else
                leftExtra += extra;
        }
    }
    // The extras need the column widths measured above, and the column positions below need the
    // text rectangle this call sets, so the order is fixed.
    LayOutPage(m_pOutputDC ? m_pOutputDC : attribute, attribute, leftExtra, rightExtra);

    const int g = HalfPointsToDeviceX(attribute, 14);
    const int x0 = m_rcText.left;
    const int x1 = m_rcText.right;
    const int L = m_nLineNumWidth;
    const int T = m_nTimeStampWidth;
    const int mode = layout.nTimeStampMode;
    const bool inMargin = layout.nMarginTimeStamps != 0;
    // Numbers in the margin sit one gap left of the text and need no indent. Otherwise they stand
    // inside the text area and the text is indented by their width.
    const int plainLineX = marginNumbers ? x0 - g : x0 + L;
    const int plainIndent = marginNumbers ? 0 : L;
    if (mode == -1 || T == 0) {
        m_nTimeStampX = 0;
        m_nLineNumberX = plainLineX;
        m_nLineNumberIndent = plainIndent;
        m_nTimeStampIndent = 0;
    } else if (mode == 1) {
        m_nTimeStampX = inMargin ? x1 + g + T : x1 - g;
        m_nLineNumberX = plainLineX;
        m_nLineNumberIndent = plainIndent;
        m_nTimeStampIndent = inMargin ? 0 : -g;
    } else if (mode == 0) {
        if (inMargin) {
            // With both columns in the left margin the stamps go outside the numbers. For x0 =
            // 200, g = 10 and L = 20, the numbers are at 190 and the stamps at 160.
            m_nTimeStampX = marginNumbers ? x0 - g - L - g : x0 - g;
            m_nLineNumberX = plainLineX;
            m_nLineNumberIndent = plainIndent;
            m_nTimeStampIndent = 0;
        } else {
            // Inside the text area the stamps come first and the numbers follow. For x0 = 100, g =
            // 10, T = 50 and L = 20, the stamps are at 160 and the numbers at 190.
            m_nTimeStampX = x0 + g + T;
            m_nLineNumberX = marginNumbers ? x0 - g : x0 + 2 * g + T + L;
            m_nLineNumberIndent = marginNumbers ? 0 : g + T + L;
            m_nTimeStampIndent = g + T;
        }
    }
    // Other modes keep the columns of the layout before.
}

// Turns the margins into m_rcPaper and m_rcText. The extras are the widths of columns that must
// fit in the side margins beyond the part of the paper the printer cannot reach. May widen the
// margins in the setup and save them.
void CBasePrintHandler::LayOutPage(CDC* output, CDC* attribute, int leftExtra, int rightExtra)
{
    CBasePS& setup = m_pSetup ? *m_pSetup : Layout();
    const int dpiX = attribute->GetDeviceCaps(DeviceCap::kLogPixelsX);
    const int dpiY = attribute->GetDeviceCaps(DeviceCap::kLogPixelsY);
    const int offX = attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetX);
    const int offY = attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetY);
    const int W = attribute->GetDeviceCaps(DeviceCap::kHorzRes);
    const int H = attribute->GetDeviceCaps(DeviceCap::kVertRes);
    int L = 0, T = 0, R = 0, B = 0;
    auto convert = [&] {
        // Margins are kept in thousandths of an inch, so 750 at 600 dpi gives 450 dots. The
        // division rounds down.
        L = setup.nLeftMargin * dpiX / 1000;
        R = setup.nRightMargin * dpiX / 1000;
        T = setup.nTopMargin * dpiY / 1000;
        B = setup.nBottomMargin * dpiY / 1000;
    };
    convert();
    const bool shortX = L < offX + leftExtra || R < offX + rightExtra;
    const bool shortY = T < offY || B < offY;
    // The user is asked at most once per handler, because the ask flag is cleared after either
    // answer. A yes stays in m_bAdjustMargins and applies to later layouts without a new question.
    if ((shortX || shortY) && m_bAskAboutMargins && !MarginQuestionOpen()) {
        MarginQuestionOpen() = true;
        const int answer = m_pMessageUI->ShowMessage(nullptr, kMarginQuestion, {}, kMbYesNo | kMbIconQuestion);
        if (answer == kIdYes)
            m_bAdjustMargins = 1;
        m_bAskAboutMargins = 0;
    }
    MarginQuestionOpen() = false;
    if (m_bAdjustMargins && (shortX || shortY)) {
        // Rounds up because convert rounds down. 100 dots at 600 dpi need 167 thousandths, which
        // convert back to 100 dots; 166 would give 99 and the margin would be short again. The
        // 64-bit numerator keeps the multiplication by 1000 from overflowing.
        auto ceilDiv = [](int64_t a, int b) { return static_cast<int32_t>((a + b - 1) / b); };
        if (shortX) {
            // A side margin is raised only if a column has to fit into it, and std::max keeps an
            // already wider margin.
            if (leftExtra != 0)
                setup.nLeftMargin = std::max(setup.nLeftMargin, ceilDiv(int64_t(offX + leftExtra) * 1000, dpiX));
            if (rightExtra != 0)
                setup.nRightMargin = std::max(setup.nRightMargin, ceilDiv(int64_t(offX + rightExtra) * 1000, dpiX));
        }
        if (shortY) {
            const int32_t least = ceilDiv(int64_t(offY) * 1000, dpiY);
            setup.nTopMargin = std::max(setup.nTopMargin, least);
            setup.nBottomMargin = std::max(setup.nBottomMargin, least);
        }
        // A failed save is just reported: the widened margins stay in the setup and are used for
        // this layout.
        if (!setup.Save())
            std::fprintf(stderr, "The adjusted margins could not be saved.\n");
        // The dot values were computed from the old margins, so they are taken again from the
        // widened ones.
        convert();
    }
    m_rcPaper = {offX, offY, W - offX, H - offY};
    // On the printer itself the origin is the corner of the printable area, so the offsets come
    // off; in a preview it is the paper's edge. With an offset of 100, 4900 printable dots and
    // margins of 600, the text runs from 500 to 4400 on the printer and from 600 to 4500 in a
    // preview, 3900 wide in both.
    if (output == attribute)
        m_rcText = {L - offX, T - offY, W + offX - R, H + offY - B};
    else
        m_rcText = {L, T, W + 2 * offX - R, H + 2 * offY - B};
}

// Swaps left and right for the back of a sheet. A second call with the same fullSize undoes the
// first, and DrawSheet relies on this to give the setup back unchanged.
void CBasePrintHandler::Mirror(bool fullSize)
{
    CBasePS& setup = *m_pSetup;
    if (!fullSize && setup.nPageNumSwapDuplex) {
        setup.nPageNumPos = MirrorPosition(setup.nPageNumPos);
        setup.nPageRangePos = MirrorPosition(setup.nPageRangePos);
        setup.nPageOrderPos = MirrorPosition(setup.nPageOrderPos);
    }
    const CDC* dc = m_pAttributeDC ? m_pAttributeDC : m_pOutputDC;
    if (dc) {
        // Worked out before the margins are swapped. With a left margin of 1000, a right one of
        // 500 and 600 dpi, the text moves 300 dots to the left.
        const int shift = (setup.nRightMargin - setup.nLeftMargin) * dc->GetDeviceCaps(DeviceCap::kLogPixelsX) / 1000;
        m_rcText.left += shift;
        m_rcText.right += shift;
    }
    std::swap(setup.nLeftMargin, setup.nRightMargin);
    if (setup.nPageNumSwapDuplex)
        setup.nPageNumPos = MirrorPosition(setup.nPageNumPos);
}

// ---- frame and cells -----------------------------------------------------------

int CBasePrintHandler::BorderWidth(int style)
{
    // The widths are in half points. Style 4 is a double line, and 2 is the width of each of its
    // lines; unknown styles give 0, which means no border.
    switch (style) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 6;
    case 4: return 2;
    default: return 0;
    }
}

// Takes shadow and border off rect, so the caller is left with the area inside the frame. The
// shadow's strips come off whatever draw and shrink say, so measuring and painting agree about it.
void CBasePrintHandler::DrawPageFrame(CDC* output, CDC* attribute, SRect& rect, float zoom, bool draw,
                                      bool draftCopy, bool shrink)
{
    const CBasePS& setup = *m_pSetup;
    // A shadow needs a border to belong to. It is 6 half points, or 3 points, wide, and its strips
    // start three widths in from the top right and bottom left corners, which makes it look offset
    // from the frame.
    if (setup.nExternalShadow && setup.nExternalBorder) {
        const int sx = HalfPointsToDeviceX(attribute, 6);
        const int sy = HalfPointsToDeviceY(attribute, 6);
        if (draw) {
            FillRectScaled(output, attribute, {rect.right - sx, rect.top + 3 * sy, rect.right, rect.bottom},
                           kLightGreyBrush, zoom);
            FillRectScaled(output, attribute, {rect.left + 3 * sx, rect.bottom - sy, rect.right, rect.bottom},
                           kLightGreyBrush, zoom);
        }
        rect.right -= sx;
        rect.bottom -= sy;
    }
    const int width = BorderWidth(setup.nExternalBorder);
    const int tx = HalfPointsToDeviceX(attribute, width);
    const int ty = HalfPointsToDeviceY(attribute, width);
    DrawBorderSides(output, attribute, draw, rect, tx, ty, zoom, setup.nBorderLeft, setup.nBorderRight,
                    setup.nBorderTop, setup.nBorderBottom, shrink);
    if (setup.nExternalBorder == 4) {
        // A double line: a gap of one line, then the sides again.
        SRect gap = rect;
        // Nothing is painted by this call; it just moves the rectangle in by one line width to
        // leave the gap.
        DrawBorderSides(output, attribute, false, gap, tx, ty, zoom, setup.nBorderLeft, setup.nBorderRight,
                        setup.nBorderTop, setup.nBorderBottom, true);
        DrawBorderSides(output, attribute, draw, gap, tx, ty, zoom, setup.nBorderLeft, setup.nBorderRight,
                        setup.nBorderTop, setup.nBorderBottom, shrink);
        if (shrink)
            rect = gap;
    }
    if (draftCopy && draw) {
        FontPtr attributeFont;
        FontPtr outputFont;
        CreateMatchedFontPair(output, attribute, 48, zoom, false, qvprint::kFixedPitch | qvprint::kFfModern,
                              "Times New Roman", attributeFont, outputFont);
        const std::vector<int> widths = WidthsOf(attribute, attributeFont.get());
        const std::string text = "Draft Copy";
        const int height = HeightOf(attribute, attributeFont.get());
        // Centred by the width measured on the attribute device, and set with its foot 5 dots
        // above the bottom of the frame.
        const int x = (rect.left + rect.right) / 2 - Width(widths, text) / 2;
        const int y = rect.bottom - 5 - height;
        output->SaveDC();
        output->SelectFont(outputFont.get());
        output->SetTextColor(kDraftColour);
        output->SetBkMode(qvprint::kTransparent);
        output->SetTextAlign(qvprint::kTaLeft | qvprint::kTaTop);
        DrawTextScaled(output, attribute, widths.data(), x, y, zoom, text, static_cast<int>(text.size()), 0.0, 0, 0);
        // Restoring the device deselects the output font before the FontPtr that owns it goes out
        // of scope.
        output->RestoreDC(-1);
    }
}

// Cuts one cell out of the frame passed in as cell and paints the separators next to it. The room
// for a separator is taken even when it is not painted, so the cell comes out the same size when
// nothing is drawn.
void CBasePrintHandler::CellRect(int row, int column, int rows, int columns, bool fullSize, SRect& cell,
                                 bool& notesCell, bool draw)
{
    const CTxPS& layout = Layout();
    CDC* attribute = m_pAttributeDC;
    const SRect frame = cell;
    const int W = frame.Width();
    const int H = frame.Height();
    m_rcSignatureBounds = frame;
    const int sigShrink = static_cast<int>(HalfPointsToDeviceY(attribute, 15) / (2.0 / 3.0));
    m_rcSignatureBounds.top += sigShrink;
    m_rcSignatureBounds.bottom -= sigShrink;

    const bool lastColumn = column == columns - 1;
    // Notes mode 4 gives up the last cell of the grid, and mode 2 the whole last column. A
    // single-cell or single-column grid keeps its page.
    notesCell = (layout.nNotesMode == 4 && rows * columns > 1 && row == rows - 1 && lastColumn) ||
                (layout.nNotesMode == 2 && columns > 1 && lastColumn);
    // Multiplying before dividing lets neighbouring cells share an edge and spreads the remainder.
    // A height of 100 in 3 rows is cut at 0, 33, 66 and 100.
    cell.top = H * row / rows + frame.top;
    cell.bottom = H * (row + 1) / rows + frame.top;
    const bool centred = columns == 2 && layout.nCentreNotesColumn;
    if (centred) {
        const int centre = (frame.left + frame.right) / 2;
        // 72 half points are half an inch, kept free on both sides of the centre line.
        const int half = HalfPointsToDeviceX(attribute, 72);
        cell.left = column == 0 ? frame.left : centre + half;
        cell.right = column == 0 ? centre - half : frame.right;
    } else {
        cell.left = W * column / columns + frame.left;
        cell.right = W * (column + 1) / columns + frame.left;
    }
    // Notes mode 1 keeps 96 half points, or 48 points, free below the text of each condensed cell.
    if (layout.nNotesMode == 1 && !fullSize)
        cell.bottom -= HalfPointsToDeviceY(attribute, 96);

    const int t = HalfPointsToDeviceX(attribute, BorderWidth(layout.nInternalBorder));
    // A cell paints the separators on its own left and top edges, so two neighbours do not both
    // paint the line between them. Column 0 of a centred pair is the exception: its line is on the
    // right, on its side of the middle gap.
    if (t > 0) {
        CDC* output = m_pOutputDC;
        const bool paint = draw && output;
        const bool annotations = layout.ShowAnnotationsInFooter();
        if (centred && column == 0) {
            if (paint)
                FillVerticalBar(output, attribute, cell.right - t, cell.top, cell.bottom, t, kGreyBrush, m_fZoom);
            cell.right -= t;
        }
        if (column > 0 && !(notesCell && layout.nCentreNotesColumn)) {
            // With annotations in the footer the vertical line is painted in the first row alone,
            // but the lower rows still give up its width so that the columns stay aligned.
            if (paint && !(annotations && row > 0))
                FillVerticalBar(output, attribute, cell.left, cell.top, cell.bottom, t, kGreyBrush, m_fZoom);
            cell.left += t;
        }
        // The notes column of mode 2 gets no horizontal lines and so stays one open area from top
        // to bottom.
        if (row > 0 && !(layout.nNotesMode == 2 && notesCell)) {
            if (paint)
                FillHorizontalBar(output, attribute, cell.left, cell.right, cell.top, t, kGreyBrush, m_fZoom);
            cell.top += t;
        }
        if (!fullSize && (layout.nNotesMode == 1 || (layout.nNotesMode == 3 && row == rows - 1))) {
            if (paint)
                FillHorizontalBar(output, attribute, cell.left, cell.right, cell.bottom - t, t, kGreyBrush, m_fZoom);
            cell.bottom -= t;
        }
    }
    // The padding shrinks as rows are added: 22.5 half points for one row, 11.25 for two, about
    // 5.6 for four.
    const int inner = static_cast<int>(HalfPointsToDeviceY(attribute, 15) / (2.0 * rows / 3.0));
    cell.top += inner;
    cell.bottom -= inner;
}

// ---- header, footer and page numbers -------------------------------------------

std::string CBasePrintHandler::PageNumberText(int number, const std::string& suffix) const
{
    // Zero means that there is no number to show, so the suffix stands alone. Number 12 with the
    // suffix " (Pages 5 to 8)" and no word or brackets set gives "12 (Pages 5 to 8)".
    if (number == 0)
        return suffix;
    const CBasePS& setup = *m_pSetup;
    const char* format = setup.nPageNumPage ? (setup.bPageNumberBrackets ? "[Page %d]" : "Page %d")
                                            : (setup.bPageNumberBrackets ? "[%d]" : "%d");
    return Format(format, number) + suffix;
}

void CBasePrintHandler::DrawAlignedText(const CFont* attributeFont, const CFont* outputFont, const std::string& text,
                                        int x, int y, int align, bool draw)
{
    if (!draw || text.empty() || !m_pOutputDC)
        return;
    CDC* attribute = m_pAttributeDC;
    // The width comes from the attribute font, not from the output font, so a zoomed preview
    // aligns the text as the printer does.
    const std::vector<int> widths = WidthsOf(attribute, attributeFont);
    const int width = Width(widths, text);
    // An align value of 0 is left, 1 centre and 2 right, the same numbers as position % 3 in
    // PlacePageNumber.
    if (align == 1)
        x -= width / 2;
    else if (align == 2)
        x -= width;
    m_pOutputDC->SaveDC();
    m_pOutputDC->SelectFont(outputFont);
    m_pOutputDC->SetBkMode(qvprint::kTransparent);
    m_pOutputDC->SetTextAlign(qvprint::kTaLeft | qvprint::kTaTop);
    DrawTextSegment(m_pOutputDC, attribute, widths.data(), x, y, text, static_cast<int>(text.size()), 0.0, 0);
    m_pOutputDC->RestoreDC(-1);
}

// Takes a band off the top or bottom of rect and sets the text in or near it. With draw false the
// band still comes off, which lets callers measure or reserve it. A position outside 0 to 5, such
// as -1, changes nothing.
void CBasePrintHandler::PlacePageNumber(int position, const std::string& text, bool hasSuffix, SRect& rect,
                                        double points, bool draw)
{
    if (position < 0 || position > 5)
        return;
    const CBasePS& setup = *m_pSetup;
    FontPtr attributeFont;
    FontPtr outputFont;
    CDC* output = m_pOutputDC ? m_pOutputDC : m_pAttributeDC;
    CreateMatchedFontPair(output, m_pAttributeDC, points <= 0 ? 8 : points, m_fZoom, setup.nPageNumberBold > 0,
                          qvprint::kDefaultPitch, setup.szPageNumberFont, attributeFont, outputFont);
    const int charHeight = HeightOf(m_pAttributeDC, attributeFont.get());
    const int h = static_cast<int>(1.1 * charHeight);
    int y = 0;
    // With h = 100 and a top of 1000, the rectangle then starts at 1100 and the text at 950, half
    // a line above the old top. A suffix lowers the text to 1000.
    if (IsTop(position)) {
        rect.top += h;
        y = static_cast<int>(rect.top - 1.5 * h + (hasSuffix ? 0.5 * h : 0.0));
    } else {
        // With a character height of 100, h is 110. A bottom of 2000 moves up to 1863 and the text
        // starts at 1983, mostly below the old edge; with a suffix it starts at 1900 and ends on
        // that edge.
        rect.bottom -= static_cast<int>(1.25 * h);
        y = static_cast<int>(rect.bottom + 2.0 * h - (hasSuffix ? 0.75 * h : 0.0)) - charHeight;
    }
    const int column = position % 3;
    const int x = column == 0 ? rect.left : column == 1 ? (rect.left + rect.right) / 2 : rect.right;
    DrawAlignedText(attributeFont.get(), outputFont.get(), text, x, y, column, draw);
}

void CBasePrintHandler::PlacePageNumberInside(int position, const std::string& text, SRect& rect, double points,
                                              bool draw)
{
    if (position < 0 || position > 5)
        return;
    // PlacePageNumber sets the number half a line beyond the rectangle's
    // top (and most of a line below its bottom), in the margin a transcript
    // keeps there; the band it takes off tells the line's height.
    SRect probe = rect;
    // A trial on a copy without drawing: how far the copy's edge moves gives the height for this
    // font.
    PlacePageNumber(position, text, false, probe, points, false);
    SRect band = rect;
    if (IsTop(position)) {
        // Offsets the overhang so that the number starts a quarter of h inside. With h = 100 and a
        // top of 1000, the band starts at 1075, the number at 1025, and the remaining area at
        // 1175.
        const int h = probe.top - rect.top;
        band.top = rect.top + h / 4 + h / 2;
    } else {
        // Undoes the factor 1.25 of the bottom band. Because of rounding the result can be one dot
        // low: a band of 137 dots gives 109 for an h of 110.
        const int h = static_cast<int>((rect.bottom - probe.bottom) / 1.25);
        band.bottom = rect.bottom - h / 4 - static_cast<int>(0.75 * h);
    }
    PlacePageNumber(position, text, false, band, points, draw);
    rect.top = std::max(rect.top, band.top);
    rect.bottom = std::min(rect.bottom, band.bottom);
}

void CBasePrintHandler::DrawHeaderFooterLine(int line, const CHdrFtr& texts, SRect& rect, bool draw)
{
    const std::string left = texts.GetLeft(line);
    const std::string centre = texts.GetCenter(line);
    const std::string right = texts.GetRight(line);
    if (left.empty() && centre.empty() && right.empty())
        return;
    const CBasePS& setup = *m_pSetup;
    CDC* output = m_pOutputDC ? m_pOutputDC : m_pAttributeDC;
    FontPtr attributeFont;
    FontPtr outputFont;
    std::vector<int> widths;
    // Shrinks the font a point at a time until the centred text clears both neighbours. In a width
    // of 1000, a centre of 200 runs from 400 to 600: a left text of 300 fits, a right text of 450
    // does not. At 5 points the loop ends, even if the texts still overlap.
    for (int points = std::max(setup.nHdrFtrPitch, 5);; --points) {
        CreateMatchedFontPair(output, m_pAttributeDC, points, m_fZoom, setup.nHdrFtrBold > 0, qvprint::kDefaultPitch,
                              setup.szHdrFtrFont, attributeFont, outputFont);
        widths = WidthsOf(m_pAttributeDC, attributeFont.get());
        const int centreWidth = Width(widths, centre);
        const int middle = (rect.left + rect.right) / 2;
        const bool fits = middle - centreWidth / 2 >= rect.left + Width(widths, left) &&
                          middle + (centreWidth - centreWidth / 2) <= rect.right - Width(widths, right);
        if (fits || points <= 5)
            break;
    }
    const int height = HeightOf(m_pAttributeDC, attributeFont.get());
    int y = 0;
    if (line <= 1) {
        y = rect.top;
        rect.top += height;
    } else {
        rect.bottom -= height;
        y = rect.bottom;
    }
    DrawAlignedText(attributeFont.get(), outputFont.get(), left, rect.left, y, 0, draw);
    DrawAlignedText(attributeFont.get(), outputFont.get(), centre, (rect.left + rect.right) / 2, y, 1, draw);
    DrawAlignedText(attributeFont.get(), outputFont.get(), right, rect.right, y, 2, draw);
}

void CBasePrintHandler::DrawStationery(const CStationery& stationery, const SRect& paper, SRect& text, bool draw)
{
    // A rich-text background draws over the printable area (in a preview,
    // where the paper's edge is the origin, shifted by the physical offsets)
    // and leaves the text rectangle as it is.
    if (stationery.GetType() == CStationery::kTypeRtf) {
        // Nothing is reserved for this kind of background, so without a device to paint on there
        // is no work to do.
        if (!draw || !m_pOutputDC || !m_pAttributeDC || stationery.GetRtf() == nullptr)
            return;
        SRect printable{0, 0, m_pAttributeDC->GetDeviceCaps(DeviceCap::kHorzRes),
                        m_pAttributeDC->GetDeviceCaps(DeviceCap::kVertRes)};
        if (m_pOutputDC != m_pAttributeDC) {
            const int offX = m_pAttributeDC->GetDeviceCaps(DeviceCap::kPhysicalOffsetX);
            const int offY = m_pAttributeDC->GetDeviceCaps(DeviceCap::kPhysicalOffsetY);
            printable = {printable.left + offX, printable.top + offY, printable.right + offX, printable.bottom + offY};
        }
        CRTFPrintHandler background(false, true);
        background.SetSinglePage(true);
        background.SetTitle(std::string());
        background.SetStoredPrintType(0);
        background.SetRTF(reinterpret_cast<const char*>(stationery.GetRtf()), stationery.GetLength());
        background.DrawPageForAttributeDC(m_pOutputDC, m_pAttributeDC, 0, m_fZoom, printable, false);
        return;
    }
    const int position = stationery.GetPosition();
    const QImage picture = ImageFromDIB(stationery.GetPicture());
    SRect target = paper;
    // Position 0 stretches the picture over the whole paper and leaves the text rectangle alone.
    // Positions 1 to 3 are the left, middle and right thirds at the top, 4 to 6 those at the
    // bottom.
    if (position != 0) {
        if (position < 1 || position > 6 || stationery.GetWidth() <= 0)
            return;
        // The picture fills a third of the paper's width and keeps its proportions: on paper 4800
        // wide, a 300 by 150 picture becomes 1600 by 800. The width check above prevents a
        // division by zero here.
        const int width = paper.Width() / 3;
        const int height = static_cast<int>(static_cast<double>(width) * stationery.GetHeight() / stationery.GetWidth());
        const int third = (position - 1) % 3;
        target.left = paper.left + third * width;
        target.right = target.left + width;
        if (position <= 3) {
            target.top = paper.top;
            target.bottom = paper.top + height;
            // The full height plus padding comes off the text rectangle itself, however much
            // margin already lies between it and the paper's edge. This happens even if nothing is
            // drawn.
            text.top += height + HalfPointsToDeviceY(m_pAttributeDC, m_pSetup->nHdrFtrPadding);
        } else {
            target.bottom = paper.bottom;
            target.top = paper.bottom - height;
            text.bottom -= height + HalfPointsToDeviceY(m_pAttributeDC, m_pSetup->nHdrFtrPadding);
        }
    }
    if (draw && m_pOutputDC && !picture.isNull()) {
        ToOutputRect(m_pOutputDC, m_pAttributeDC, target, m_fZoom);
        m_pOutputDC->StretchImage(target, picture, QRect(), true);
    }
}

const CHdrFtr& CBasePrintHandler::GetHeaderFooterTexts()
{
    // The full-size transcript theme takes precedence over the handler's own setup, which supplies
    // the texts only when there is no theme.
    const CBasePS* theme = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    return theme ? theme->GetHdrFtr() : m_pSetup->GetHdrFtr();
}

void CBasePrintHandler::DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                                         const std::string& suffix, bool headerTexts, bool stationery)
{
    if (page >= GetPageCount() || !m_pAttributeDC)
        return;
    const CTxPS& layout = Layout();
    // Without a header on the first page, texts and numbers are laid out but not painted, so that
    // page keeps the same text area as the others. Stationery is still painted.
    const bool draw = !(fullSize && page == 0 && layout.nNoHdrFirstPage);
    const SRect original = text;
    // Stationery and header lines both start from the original rectangle and are merged at the
    // end, so they may share the same space instead of being stacked.
    SRect stationeryRect = text;
    if (stationery && HasStationery() && GetStationery())
        DrawStationery(*GetStationery(), m_rcPaper, stationeryRect, true);
    if (!headerTexts && !sheetNumberShown) {
        text = stationeryRect;
        return;
    }
    CHdrFtr texts;
    if (headerTexts) {
        std::string header;
        std::string footer;
        GetPageHeaderTexts(page, header, footer);
        GetHeaderFooterTexts().ExpandFields(texts, header.c_str(), footer.c_str());
    }
    SRect lines = original;
    auto placeNumber = [&] {
        if (!sheetNumberShown)
            return;
        const bool hasSuffix = !suffix.empty();
        if (fullSize) {
            PlacePageNumber(m_pSetup->nPageNumPos, PageNumberText(number, suffix), hasSuffix, lines,
                            m_pSetup->nPageNumberPitch, draw);
            return;
        }
        // Numbers get smaller with more than two rows: a pitch of 10 stays 10 for one or two rows
        // and becomes 5 for four.
        const double points = m_pSetup->nPageNumberPitch * 2.0 / std::max(layout.nTranscriptRows, 2);
        const int order = m_pSetup->nPageOrderPos;
        const int range = m_pSetup->nPageRangePos;
        if (order == range && order != -1) {
            PlacePageNumber(hasSuffix ? range : m_pSetup->nCondensedPagePos, PageNumberText(number, suffix),
                            hasSuffix, lines, points, draw);
        } else if (order != -1 && range != -1 && IsTop(order) == IsTop(range)) {
            // One band for both.
            SRect second = lines;
            PlacePageNumber(order, PageNumberText(number, {}), false, lines, points, draw);
            PlacePageNumber(range, suffix, hasSuffix, second, points, draw);
        } else {
            PlacePageNumber(order, PageNumberText(number, {}), false, lines, points, draw);
            if (hasSuffix)
                PlacePageNumber(range, suffix, true, lines, points, draw);
        }
    };
    // What is placed first ends up nearest the paper's edge. Here the number goes outside the
    // header and footer lines; with the inside option it is placed after them and lands between
    // them and the text.
    if (!layout.nPageNumInsideHdrFtr)
        placeNumber();
    if (headerTexts) {
        const SRect before = lines;
        DrawHeaderFooterLine(0, texts, lines, draw);
        DrawHeaderFooterLine(1, texts, lines, draw);
        DrawHeaderFooterLine(3, texts, lines, draw);
        DrawHeaderFooterLine(2, texts, lines, draw);
        const int padding = HalfPointsToDeviceY(m_pAttributeDC, m_pSetup->nHdrFtrPadding);
        // Padding is added only on an edge where a line actually took space, so empty headers cost
        // nothing.
        if (lines.top != before.top)
            lines.top += padding;
        if (lines.bottom != before.bottom)
            lines.bottom -= padding;
    }
    if (layout.nPageNumInsideHdrFtr)
        placeNumber();
    // The tighter edge wins at top and bottom. Left and right keep the values the caller passed
    // in.
    text.top = std::max(stationeryRect.top, lines.top);
    text.bottom = std::min(stationeryRect.bottom, lines.bottom);
}

// ---- drawing a sheet -------------------------------------------------------------

bool CBasePrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job)
{
    // A call that finds the handler already busy returns false before it changes any state, so a
    // sheet in progress keeps its devices and rectangles.
    CDrxMutex guard(m_bBusy);
    if (!guard.IsOwner())
        return false;
    m_pOutputDC = output;
    CBasePS& setup = *m_pSetup;
    CTxPS& layout = Layout();
    bool fullSize = true;
    const int first = SheetToFirstPage(sheet, fullSize);
    SetFullSizeSheet(fullSize);
    const int count = GetPageCount();
    // A sheet outside the document counts as drawn: the answer is true and nothing is painted.
    if (sheet < 0 || first >= count)
        return true;

    int columns = 1;
    int rows = 1;
    if (!fullSize) {
        columns = std::max(layout.nTranscriptColumns, 1);
        rows = std::max(layout.nTranscriptRows, 1);
        // A grid with one cell is treated as a full-size page from here on.
        if (columns * rows == 1)
            fullSize = true;
    }
    // Has to come before the metrics are rebuilt, because the layout reads the swapped margins
    // from the setup.
    if (backSide)
        Mirror(fullSize);
    RebuildMetricsEtc(attribute, zoom);
    SetLayoutDirty(false);

    if (setup.nCondensed == 0)
        setup.nHdrOnCondensedPgs = 0;
    // Saved after mirroring and restored before the mirroring is undone; otherwise the position
    // would end up on the wrong side.
    const int32_t savedPageNumPage = setup.nPageNumPage;
    const int32_t savedPageNumPos = setup.nPageNumPos;
    const SRange range = GetRange(RangeKind::kFullSize);
    const int perSheet = GetPagesPerSheet();
    const bool numberShown = (setup.nPageNumInMargin && fullSize) || (layout.nCondensedPageNum && !fullSize);
    const int firstNumber = GetPrintedPageNumber(first);
    // The last sheet of the middle may be partly filled, so the range ends at the last middle
    // page. With 10 pages, no lead or trail and 4 per sheet, the third sheet starts at index 8 and
    // ends at 9, not 11.
    const int lastNumber = GetPrintedPageNumber(std::min(range.middleEnd, first + perSheet - 1));
    int number = 0;
    if (!fullSize && layout.nCondensedPageNum) {
        // Condensed sheets are numbered by sheet, starting at 1, and without the word "Page",
        // which the range text already contains.
        number = sheet + 1;
        setup.nPageNumPage = 0;
    } else {
        number = GetPrintedPageNumber(first);
        int lead = 0;
        int trail = 0;
        GetLeadTrailPages(lead, trail);
        // Position -1 makes PlacePageNumber return at once, so lead and trail pages carry no
        // number.
        if (first < lead || first >= count - trail)
            setup.nPageNumPos = -1;
    }
    std::string suffix;
    if (!fullSize && layout.nCondensedPageRange) {
        const std::string rangeText = firstNumber == lastNumber ? Format("Page %d", firstNumber)
                                                                : Format("Pages %d to %d", firstNumber, lastNumber);
        if (numberShown) {
            suffix = " (" + rangeText + ")";
        } else {
            suffix = rangeText;
            number = 0;
        }
    }

    LoadPageMetrics(first);
    BeforeSheetHook(output, attribute, zoom, backSide, numberShown, m_rcText);
    // Comes before the header and footer because both work on m_rcText; the header then starts
    // from what this call leaves.
    DrawIdentityFooter(output, attribute, zoom, m_rcPaper, m_rcText, true);
    DrawHeaderFooter(first, m_rcText, fullSize, numberShown, number, suffix,
                     fullSize || !setup.nHdrOnCondensedPgs, true);
    // Put back before the cells are drawn, since headers inside cells build their numbers from the
    // same fields.
    setup.nPageNumPage = savedPageNumPage;
    setup.nPageNumPos = savedPageNumPos;

    const int32_t savedInternal = setup.nInternalBorder;
    const int32_t savedExternal = setup.nExternalBorder;
    const int32_t savedShadow = setup.nExternalShadow;
    // Borders are switched off in the setup itself, because DrawPageFrame and the cell code read
    // them from there. The saved values return after the last hook.
    if (setup.nBorderBody == 0 || SuppressBorders()) {
        setup.nInternalBorder = 0;
        setup.nExternalBorder = 0;
        setup.nExternalShadow = 0;
    }
    m_rcFrame = m_rcText;
    DrawPageFrame(output, attribute, m_rcFrame, zoom, true, IsDraftCopy(), true);
    // Notes mode 3 keeps 216 half points, or 1.5 inches, free below the whole grid. It comes off
    // after the frame is drawn, so the strip lies inside the frame.
    if (layout.nNotesMode == 3 && !fullSize)
        m_rcFrame.bottom -= HalfPointsToDeviceY(attribute, 216);

    // The gaps shrink as the grid gets finer: 14 half points across for one column and 7 for two,
    // 21 down for one row and 10.5 for two.
    const int gapX = HalfPointsToDeviceX(attribute, 14) / columns;
    const int gapY = static_cast<int>(HalfPointsToDeviceY(attribute, 14) / (2.0 * rows / 3.0));
    // The notes column holds no pages, so it must not count when pages run across. With three
    // columns, one of them for notes, the second row starts at first + 2.
    const int effectiveColumns = layout.nNotesMode == 2 ? std::max(columns - 1, 1) : columns;
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            m_nCellRow = row;
            m_nCellColumn = column;
            SRect cell = m_rcFrame;
            bool notes = false;
            CellRect(row, column, rows, columns, fullSize, cell, notes, true);
            m_rcCell = cell;
            // Order 0 runs down the columns, other values run across the rows. In a 2 by 2 grid
            // that starts at page 5, the top right cell holds page 7 in the first case and page 6
            // in the second.
            const int page = layout.nPageLayoutOrder == 0 ? first + column * rows + row
                                                          : first + row * effectiveColumns + column;
            // The header is laid out in a copy that is narrower by the side gaps, so it lines up
            // with the text. Only its new top and bottom go back to the cell, whose sides are
            // narrowed below.
            if (!fullSize && setup.nHdrOnCondensedPgs && !notes && page < count) {
                SRect header{cell.left + gapX, cell.top, cell.right - gapX, cell.bottom};
                DrawHeaderFooter(page, header, false, true, GetPrintedPageNumber(page), {}, true, false);
                cell.top = header.top;
                cell.bottom = header.bottom;
            }
            // A full-size page without an outer border has no line to keep clear of and uses the
            // whole cell.
            if (!(fullSize && setup.nExternalBorder == 0)) {
                cell.left += gapX;
                cell.right -= gapX;
                cell.top += gapY;
                cell.bottom -= gapY;
            }
            // Tested after CellRect, so notes cells and unused cells still get their separators.
            if (notes || page >= count)
                continue;
            // Pages past the middle are the trail sheets' own.
            if (!fullSize && page > range.middleEnd && !layout.ShowAnnotationsInFooter())
                continue;
            SPageStyle style;
            style.pageNumberFont = setup.szPageNumberFont;
            style.pageNumberPitch = setup.nPageNumberPitch;
            style.pageNumberBold = setup.nPageNumberBold;
            style.textBold = layout.nTextBold;
            style.fullSize = fullSize;
            // Spacing options are passed on for full-size pages only; condensed pages keep the
            // style's defaults. A full-size page draws its own number only when the sheet has not
            // put one in the margin.
            if (fullSize) {
                style.doubleSpacing = layout.nDoubleSpacing;
                style.fullPageHeight = layout.nFullPageHeight;
                style.expandBy = layout.nExpandBy;
                style.drawsOwnNumber = setup.nPageNumInMargin == 0;
            } else {
                style.drawsOwnNumber = true;
            }
            BeginPage(output, attribute, page);
            BeforeCellHook(page, row, column, cell);
            DoDrawPage(cell, page, style);
            EndPage(output, attribute, page);
            AfterCellHook(output, attribute, page, row, column, cell);
        }
    }
    // The closing hooks run while the borders are still switched off, so they see the same setup
    // as the cells did.
    AfterSheetHook(output, attribute, zoom, sheet, first, fullSize, backSide, m_rcFrame, job);
    FinishSheetHook(m_rcFrame);
    setup.nInternalBorder = savedInternal;
    setup.nExternalBorder = savedExternal;
    setup.nExternalShadow = savedShadow;
    // Undoes the first call. fullSize has not changed since then, so the same fields are swapped
    // back.
    if (backSide)
        Mirror(fullSize);
    return true;
}
