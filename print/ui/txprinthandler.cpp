/*
 * Draws transcript pages: numbered lines, timestamps, page numbers, signature pictures, the seal
 * and an identity footer. DoDrawPage reads a page, shrinks the font until FontTooBig lets it pass,
 * draws the lines and hands the signature anchors it met to DrawSigImageAndSeal. Text is measured
 * on the attribute context and converted to the output context at the zoom, so a preview keeps the
 * printer's layout. The cover handler at the end puts the cover's sheets in front and shifts sheet
 * numbers by their count.
 */
#include "print/ui/txprinthandler.h"

#include "base/sdlogger.h"
#include "image/ui/imagedraw.h"
#include "picture/sigbmp.h"
#include "print/ui/sigbmpdraw.h"
#include "transcript/stream/auxdata.h"
#include "transcript/themes/stationery.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "txview/txsignatures.h"
#include "util/guid.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using qvprint::CFont;
using qvprint::DeviceCap;
using qvprint::FontPtr;
using qvprint::SLogFont;

namespace {

constexpr int kHeavyWeight = 900;
// Longest part of a segment that is drawn.
constexpr size_t kMaxSegment = 120;

// Starts from the installed font's description and overrides size and weight. Width 0 leaves the
// proportions to the font.
FontPtr MakeFont(const std::string& face, int height, int weight)
{
    SLogFont lf = FindLogFont(face);
    lf.faceName = face;
    lf.height = height;
    lf.width = 0;
    lf.weight = weight;
    lf.quality = qvprint::kProofQuality;
    return qvprint::CreateFontIndirect(lf);
}

// Puts the former font back before returning, so the caller's font may be released afterwards.
// Characters the context gives no width for count as 0.
std::array<int, 256> WidthTable(CDC* dc, const CFont* font)
{
    const CFont* old = dc->SelectFont(font);
    const std::vector<int> widths = dc->GetCharWidths();
    dc->SelectFont(old);
    std::array<int, 256> table{};
    std::copy_n(widths.begin(), std::min<size_t>(widths.size(), 256), table.begin());
    return table;
}

qvprint::STextMetrics MetricsOf(CDC* dc, const CFont* font)
{
    const CFont* old = dc->SelectFont(font);
    const qvprint::STextMetrics tm = dc->GetTextMetrics();
    dc->SelectFont(old);
    return tm;
}

int Width(const std::array<int, 256>& widths, std::string_view text)
{
    int total = 0;
    // The cast keeps characters above 127 from becoming negative indexes.
    for (char c : text)
        total += widths[static_cast<uint8_t>(c)];
    return total;
}

// The segments of a line's text: its rows, split at line feeds.
std::vector<std::string_view> Segments(std::string_view text)
{
    // The result holds at least one segment, even for empty text, which is what lets DoDrawPage
    // call front() on it. "a\nb" gives "a" and "b"; a trailing feed gives an empty last segment.
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        const size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

// A page read for drawing, given back when done.
class CPageHold {
public:
    // Without a file, or when the file yields no page, get() is null and nothing is released.
    CPageHold(CTXFile* file, int index) : m_pFile(file), m_pPage(file ? file->GetPage(static_cast<uint32_t>(index)) : nullptr) {}
    ~CPageHold()
    {
        if (m_pPage)
            m_pFile->ReleasePage(m_pPage);
    }
    CPageHold(const CPageHold&) = delete;
    CPageHold& operator=(const CPageHold&) = delete;
    CTranscriptPage* get() const { return m_pPage; }

private:
    CTXFile* m_pFile;
    CTranscriptPage* m_pPage;
};

// Lines of a page with their speech flags (classified here when the page
// did not carry them).
struct SLineInfo {
    const CNumberedLine* line;
    uint32_t flags;
};

// Lines are classified in page order because each classification takes the flags of the line
// before. The entries point into the page, so they are good just while the page is held.
std::vector<SLineInfo> LinesOf(const CTranscriptPage& page)
{
    std::vector<SLineInfo> lines;
    uint32_t previous = 0;
    for (const CNumberedLine* line = page.GetFirstLine(); line; line = line->GetNext()) {
        uint32_t flags = line->dwSpeechFlags;
        if (!(flags & SPEECH_CLASSIFIED))
            flags = line->ClassifySpeech(previous) | SPEECH_CLASSIFIED;
        previous = flags;
        lines.push_back({line, flags});
    }
    return lines;
}

// Two forms count as unset: all bytes zero, and all bytes the character '0'.
bool GuidUnset(const GUID& guid)
{
    uint8_t bytes[sizeof(GUID)];
    std::memcpy(bytes, &guid, sizeof bytes);
    const bool zeros = std::all_of(std::begin(bytes), std::end(bytes), [](uint8_t b) { return b == 0; });
    const bool digits = std::all_of(std::begin(bytes), std::end(bytes), [](uint8_t b) { return b == '0'; });
    return zeros || digits;
}

// A footer entry is drawn as a single row, so breaks inside a signer's text become blanks.
std::string Blanked(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// One loader for the whole process, created on first use, so it may be set during start-up in any
// order.
CTXPrintHandler::SealLoader& SealLoaderSlot()
{
    static CTXPrintHandler::SealLoader loader;
    return loader;
}

constexpr int kSealSize = 125;  // hundredths of an inch, square
constexpr int kDefaultSealColumn = 37;

}  // namespace

// A signature to draw on the page: which, where it is anchored, and the
// point found for it while the lines are laid out.
struct CTXPrintHandler::SAnchor {
    // Index into the auxiliary data's signature list, and so into m_sigPictures.
    int index = 0;
    // The printed line number, compared with bLineNumber, not the position of the line on the
    // page.
    int line = 0;
    int column = 0;
    bool found = false;
    int x = 0;
    int y = 0;
    // Right end of the anchor line's first row; a seal that would pass the cell's right edge is
    // moved back to it.
    int lineEnd = 0;
};

// What a page's font is fitted against.
struct CTXPrintHandler::SFit {
    std::string face;
    std::vector<SLineInfo> lines;
    // Cell size in attribute units, as the widths measured in FontTooBig are.
    int cellWidth = 0;
    int cellHeight = 0;
    bool fullSize = true;
    int textBold = 0;
};

CTXPrintHandler::CTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup)
    : CBasePrintHandler(context, setup), m_pFile(file), m_pAux(aux)
{
}

CTXPrintHandler::~CTXPrintHandler() = default;

// ---- queries -------------------------------------------------------------------

int CTXPrintHandler::GetScaledFontHeight(const std::string&, int pitch, int, int top, int, int bottom)
{
    CDC* attribute = m_pAttributeDC;
    if (!attribute)
        return 0;
    const int dpiY = attribute->GetDeviceCaps(DeviceCap::kLogPixelsY);
    int height = 0;
    // Without a pitch the height is the row's, at most 16 points: at 600 dots an inch, 25 lines in
    // 6000 units have rows of 240, cut to 133. A pitch of 12 gives -100, the sign marking a height
    // derived from points.
    if (pitch < 1) {
        const int row = (bottom - top) / std::max(m_nLinesOnPage, 1);
        height = std::min(row, 16 * dpiY / 72);
    } else {
        height = -(pitch * dpiY / 72);
    }
    CDC* output = m_pOutputDC ? m_pOutputDC : attribute;
    return ToOutputY(output, attribute, height, m_fZoom);
}

int CTXPrintHandler::GetPrintedPageNumber(int page)
{
    // page counts from 0, so without a file the numbers start at 1.
    return m_pFile ? static_cast<int>(m_pFile->GetPageNumber(static_cast<uint32_t>(page))) : page + 1;
}

int CTXPrintHandler::GetSheetCount(QWidget* owner, CDC* attribute)
{
    return GetSheetCount(owner, nullptr, attribute, true);
}

int CTXPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex)
{
    // Set before the base class counts, so the count is made with the timestamp column as it will
    // print; mode -1 means no timestamps, hence no digits.
    SetTimeStampDigits(m_pFile && Layout().nTimeStampMode != -1 ? m_pFile->GetMaxText2Width() : 0);
    return CBasePrintHandler::GetSheetCount(owner, output, attribute, padForDuplex);
}

std::string CTXPrintHandler::GetDocumentTitle()
{
    if (m_pAux && !m_pAux->szTitle.Empty())
        return m_pAux->szTitle.Str();
    if (m_pFile) {
        const std::string& path = m_pFile->GetFileName();
        // Both kinds of slash are accepted, as paths may come in either style. A path that ends in
        // one leaves no name and falls through to the general title.
        const size_t slash = path.find_last_of("/\\");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!name.empty())
            return name;
    }
    return "Transcript";
}

int CTXPrintHandler::GetFirstPageNumber()
{
    return GetPrintedPageNumber(0);
}

int CTXPrintHandler::GetLastPageNumber(int)
{
    // The lower limit keeps an empty transcript from asking for page -1.
    return GetPrintedPageNumber(std::max(GetPageCount() - 1, 0));
}

bool CTXPrintHandler::HasSignatures()
{
    return m_pAux && m_pAux->HasSignatures();
}

bool CTXPrintHandler::GetLeadTrailPages(int& first, int& last)
{
    first = 0;
    last = 0;
    if (!m_pFile)
        return true;
    uint16_t lead = 0;
    uint16_t trail = 0;
    m_pFile->GetFlaggedPageCounts(lead, trail);
    first = lead;
    last = trail;
    return true;
}

int CTXPrintHandler::GetPageCount()
{
    return m_pFile ? m_pFile->GetPageCount() : 0;
}

bool CTXPrintHandler::GetPageHeaderTexts(int page, std::string& header, std::string& footer)
{
    // Cleared first, so a page that cannot be read leaves no texts of an earlier page behind.
    header.clear();
    footer.clear();
    CPageHold hold(m_pFile, page);
    if (!hold.get())
        return false;
    header = std::string(hold.get()->GetHeaderView());
    footer = std::string(hold.get()->GetFooterView());
    return true;
}

bool CTXPrintHandler::HasStationery()
{
    return m_pAux && m_pAux->StationeryPicture && m_pAux->StationeryPicture->StorageKind != CTXPicture::kNone;
}

const CStationery* CTXPrintHandler::GetStationery()
{
    if (!HasStationery())
        return nullptr;
    // Built on the first request and kept, so a later change of the stationery data does not reach
    // this handler.
    if (!m_pStationery) {
        m_pStationery = std::make_unique<CStationery>();
        m_pStationery->SetFromAuxData(*m_pAux->StationeryPicture);
    }
    return m_pStationery.get();
}

bool CTXPrintHandler::IsFullPageStationery()
{
    const CStationery* stationery = GetStationery();
    // Position 0 is the one that covers the full page.
    return stationery && stationery->GetPosition() == 0;
}

bool CTXPrintHandler::IsDraftCopy()
{
    return m_pAux && (m_pAux->dwFlags & kTXFlagDraft) != 0;
}

void CTXPrintHandler::LoadPageMetrics(int page)
{
    CPageHold hold(m_pFile, page);
    // A page that cannot be read leaves the former line count in place.
    if (hold.get())
        m_nLinesOnPage = static_cast<int32_t>(hold.get()->GetLineCount());
}

// ---- bolding -----------------------------------------------------------------------

size_t CTXPrintHandler::LabelLength(std::string_view text)
{
    // Returns the length up to and including the mark, leading blanks counted: "  Q. Did" gives 4.
    // A letter right after the mark means another word, so "Q.E.D." gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || (text[i] != 'Q' && text[i] != 'A'))
        return 0;
    ++i;
    if (i >= text.size() || (text[i] != '.' && text[i] != ':'))
        return 0;
    ++i;
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        return 0;
    return i;
}

CTXPrintHandler::Heavy CTXPrintHandler::LineBolding(int textBold, bool speakerBolding, uint32_t flags,
                                                     std::string_view text)
{
    const bool question = flags & SPEECH_QUESTION;
    const bool answer = flags & SPEECH_ANSWER;
    // Comes before the modes below, so with speaker bolding on a colloquy line is heavy whatever
    // textBold says.
    if (speakerBolding && (flags & SPEECH_COLLOQUY))
        return Heavy::kAll;
    // Label modes apply to the line that opens a question or answer; a continuation line, or one
    // without a readable label, stays normal.
    auto label = [&](bool wanted) {
        return wanted && (flags & SPEECH_QA_START) && LabelLength(text) > 0 ? Heavy::kLabel : Heavy::kNone;
    };
    switch (textBold) {
    case 2: return Heavy::kAll;
    case 0: return question ? Heavy::kAll : Heavy::kNone;
    case 1: return answer ? Heavy::kAll : Heavy::kNone;
    case 4: return question || answer ? Heavy::kAll : Heavy::kNone;
    case 5: return label(question);
    case 6: return label(answer);
    case 7: return label(question || answer);
    default: return Heavy::kNone;
    }
}

// ---- drawing a page ----------------------------------------------------------------

std::string CTXPrintHandler::PageFontFace(int kind, bool fullSize) const
{
    // Layout() is not const, hence the cast; the setup is just read here.
    const CTxPS& layout = const_cast<CTXPrintHandler*>(this)->Layout();
    if (!fullSize)
        return layout.szCondensedFont;
    switch (kind) {
    case 1: return layout.nCondensed ? layout.szCondensedFont : layout.szFullSizedFont;
    case 3: return layout.szAlternateFont;
    case 4: return layout.szLineNumberFont;
    default: return layout.szFullSizedFont;
    }
}

// Tells whether the page's text overflows the cell at this height. It also leaves the width tables
// of the height tried in m_normalWidths and m_heavyWidths, so the last call decides what later
// measuring uses.
bool CTXPrintHandler::FontTooBig(const SFit& fit, int height)
{
    CDC* attribute = m_pAttributeDC;
    const CTxPS& layout = Layout();
    const FontPtr normal = MakeFont(fit.face, height, qvprint::kFwNormal);
    const FontPtr heavy = MakeFont(fit.face, height, kHeavyWeight);
    m_heavyWidths = WidthTable(attribute, heavy.get());
    m_normalWidths = WidthTable(attribute, normal.get());
    const qvprint::STextMetrics tm = MetricsOf(attribute, normal.get());
    const int space = m_normalWidths[' '];
    int widest = 0;
    for (const SLineInfo& info : fit.lines) {
        const std::string_view text = info.line->GetTextView();
        Heavy bolding = LineBolding(fit.textBold, layout.bSpeakerBolding, info.flags, text);
        if (fit.textBold == 8 && (info.flags & SPEECH_COLLOQUY))
            bolding = Heavy::kAll;
        // The label sits at the start of the line, so offset carries the position across segments,
        // counting one for each line feed, and a later row is not made heavy by mistake.
        size_t labelEnd = bolding == Heavy::kLabel ? LabelLength(text) : 0;
        size_t offset = 0;
        for (std::string_view segment : Segments(text)) {
            int width = 0;
            for (size_t i = 0; i < segment.size(); ++i) {
                const bool bold = bolding == Heavy::kAll || offset + i < labelEnd;
                width += (bold ? m_heavyWidths : m_normalWidths)[static_cast<uint8_t>(segment[i])];
            }
            widest = std::max(widest, width);
            offset += segment.size() + 1;
        }
    }
    const bool marginNumbers = layout.nMarginLineNums != 0 && fit.fullSize;
    const bool inlineLeftStamps = m_nTimeStampDigits > 0 && layout.nTimeStampMode == 0 && !layout.nMarginTimeStamps;
    // Everything beside the text that has to share the cell is added up. With a widest row of
    // 3000, 2 spaces of 60 and numbers in the margin, 3120 units are needed.
    double required = widest + layout.nLineToTextSpaces * space;
    if (!fit.fullSize)
        required += 5.0 * tm.aveCharWidth;
    // DoDrawPage moves textX by one space under the same condition; the two have to stay alike or
    // the fitted text would run past the cell.
    if (!marginNumbers || inlineLeftStamps)
        required += space;
    if (m_nTimeStampDigits > 0 && !layout.nMarginTimeStamps && m_nTimeStampWidth != 0)
        required += m_nTimeStampIndent > 0 ? 1.5 * m_nTimeStampIndent : 1.1 * m_nTimeStampWidth;
    if (fit.fullSize && !marginNumbers)
        required += (layout.bLineNumberParens ? 3 : 1) * tm.aveCharWidth;
    // The 64-bit product keeps a large line count times a tall font from overflowing.
    return required > fit.cellWidth || static_cast<int64_t>(m_nLinesOnPage) * tm.height > fit.cellHeight;
}

// Returns true also when there is no context, page or line: having nothing to draw does not stop
// the job.
bool CTXPrintHandler::DoDrawPage(const SRect& cellIn, int pageIndex, const SPageStyle& style)
{
    CDC* attribute = m_pAttributeDC;
    if (!attribute || !m_pFile)
        return true;
    CDC* output = m_pOutputDC ? m_pOutputDC : attribute;
    m_style = style;
    CTxPS& layout = Layout();
    const bool condensedSetup = layout.nCondensed != 0;
    const bool fullSize = style.fullSize;
    SRect cell = cellIn;

    CPageHold hold(m_pFile, pageIndex);
    CTranscriptPage* page = hold.get();
    if (!page)
        return true;
    m_pPage = page;
    // Resets m_pPage on each way out. Declared after hold, it is destroyed first, so the member is
    // null before the page is given back.
    struct SClear {
        CTranscriptPage*& page;
        ~SClear() { page = nullptr; }
    } clear{m_pPage};

    SFit fit;
    fit.lines = LinesOf(*page);
    if (fit.lines.empty())
        return true;
    int physical = 0;
    int withoutFeed = 0;
    for (const SLineInfo& info : fit.lines) {
        const bool feed = info.line->GetTextView().find('\n') != std::string_view::npos;
        physical += feed ? 2 : 1;
        withoutFeed += feed ? 0 : 1;
    }
    const int lineCount = static_cast<int>(fit.lines.size());
    // Double spacing reserves two rows a line. Otherwise the larger count wins, so a page with
    // fewer lines than it declares keeps its normal row height.
    m_nLinesOnPage = style.doubleSpacing ? 2 * lineCount : std::max(lineCount, static_cast<int>(page->GetLineCount()));
    if (m_nLinesOnPage <= 0)
        return true;

    // Start size from the page's font kind.
    const int kind = GetPageFontKind(pageIndex, fullSize ? 2 : (condensedSetup ? 1 : 2));
    int size = 0;
    switch (kind) {
    case 1: size = condensedSetup ? layout.nPrintPitch : layout.nFullSizedPitch; break;
    case 2: size = layout.nFullSizedPitch; break;
    case 3: size = layout.nAlternatePitch; break;
    case 4: size = layout.nLineNumberPitch; break;
    default: size = 0; break;
    }
    // A condensed cell ignores the page's font kind and takes the condensed pitch.
    if (!fullSize)
        size = layout.nPrintPitch;
    const int dpiY = attribute->GetDeviceCaps(DeviceCap::kLogPixelsY);
    const int rowHeight = cell.Height() / m_nLinesOnPage;
    // The sign tells where the height came from: 12 points at 600 dots an inch give -100, while no
    // size gives the row height, at most 133. The loops below shrink it towards 0 from either
    // side.
    int h = size > 0 ? -(size * dpiY / 72) : std::min(rowHeight, 16 * dpiY / 72);
    if (h == 0)
        return true;

    // Fit the font to the cell.
    fit.face = fullSize ? PageFontFace(kind, true) : layout.szCondensedFont;
    fit.cellWidth = cell.Width();
    fit.cellHeight = cell.Height();
    fit.fullSize = fullSize;
    fit.textBold = style.textBold;
    const int s = h < 0 ? -1 : 1;
    // A step of 16 is taken just when a height 15 smaller is still too big, so no fitting height
    // is jumped over. If 70 is the largest that fits, 100 goes to 84 here, then by twos to 70.
    while (std::abs(h) > 16 && FontTooBig(fit, h - 15 * s))
        h -= 16 * s;
    while (std::abs(h) > 4 && FontTooBig(fit, h - s))
        h -= 2 * s;
    // Ends at 1 even when nothing fits, so a page too full for its cell is still drawn.
    while (std::abs(h) > 1 && FontTooBig(fit, h))
        h -= s;
    FontTooBig(fit, h);  // the width tables of the height drawn with

    const bool bold = fullSize && kind == 2 && layout.nFullSizedBold != 0;
    const FontPtr normalAttr = MakeFont(fit.face, h, bold ? qvprint::kFwBold : qvprint::kFwNormal);
    const FontPtr heavyAttr = MakeFont(fit.face, h, kHeavyWeight);
    // FontTooBig measured the normal weight; a bold page needs the widths of the weight it is
    // drawn with. The heavy table already matches heavyAttr.
    m_normalWidths = WidthTable(attribute, normalAttr.get());
    const qvprint::STextMetrics tm = MetricsOf(attribute, normalAttr.get());
    const int charHeight = tm.height;
    const int outH = ToOutputY(output, attribute, h, m_fZoom);
    // On a separate output context the font is made again at the zoomed height. When both contexts
    // are the same, the attribute fonts serve for drawing as well.
    const FontPtr normalOut = output == attribute ? nullptr : MakeFont(fit.face, outH, bold ? qvprint::kFwBold : qvprint::kFwNormal);
    const FontPtr heavyOut = output == attribute ? nullptr : MakeFont(fit.face, outH, kHeavyWeight);
    const CFont* normalFont = normalOut ? normalOut.get() : normalAttr.get();
    const CFont* heavyFont = heavyOut ? heavyOut.get() : heavyAttr.get();

    // Row pitch.
    int pitch = 0;
    if (style.fullPageHeight) {
        // Spreads the rows so that the last one ends at the cell's bottom: 26 rows of height 100
        // in 5100 units get 5000 / 25 = 200. Counting at least 2 rows avoids a division by zero.
        pitch = (cell.Height() - charHeight) / (std::max(m_nLinesOnPage, 2) - 1);
    } else if (charHeight >= rowHeight) {
        pitch = charHeight;
    } else if (size == 0) {
        // With no size set, rows open up to twice the character height at most, so a short page is
        // not stretched over the cell.
        pitch = 2 * charHeight < rowHeight ? 2 * charHeight : rowHeight;
    } else {
        // The font's own leading is used where the row has room for it and dropped otherwise.
        pitch = charHeight + tm.externalLeading < rowHeight ? charHeight + tm.externalLeading : charHeight;
    }
    if (style.doubleSpacing) {
        while (pitch > 1 && (physical + withoutFeed) * pitch > cell.Height())
            --pitch;
    }
    pitch = std::max(pitch, 1);

    // Paired with RestoreDC after the lines; there is no return in between, and one added there
    // would leave the state saved.
    output->SaveDC();
    output->SetBkMode(qvprint::kTransparent);
    output->SetTextAlign(qvprint::kTaLeft | qvprint::kTaTop);

    // The page's own number.
    int lead = 0;
    int trail = 0;
    GetLeadTrailPages(lead, trail);
    // With 50 pages, 2 leading and 1 trailing, pages 0, 1 and 49 count as front or back matter.
    const bool frontOrBack = pageIndex < lead || pageIndex >= GetPageCount() - trail;
    if (style.drawsOwnNumber) {
        const std::string number = PageNumberText(static_cast<int>(page->dwPageNumber), {});
        if (fullSize) {
            PlacePageNumber(m_pSetup->nPageNumPos, number, false, cell,
                            style.pageNumberPitch ? style.pageNumberPitch : 10, !frontOrBack);
        } else {
            // The number shrinks with the rows on a sheet: 10 points for up to 2 rows, 5 points
            // for 4.
            const double points = 10.0 * 2 / std::max(layout.nTranscriptRows, 2);
            PlacePageNumber(m_pSetup->nCondensedPagePos, number, false, cell, points, !frontOrBack);
        }
    }

    // Line-number and timestamp columns, relative to the cell.
    const SColumns columns = GetColumns();
    // Columns are computed for the sheet's text rectangle; moving them by its left edge places
    // them in this cell.
    const int lineNumberX = cell.left + (columns.lineNumberX - m_rcText.left);
    const bool stampsRight = layout.nTimeStampMode == 1;
    // A right-hand column keeps its distance from the right edge, so it follows the cell's right
    // side instead.
    const int timeStampX = stampsRight ? cell.right - (m_rcText.right - columns.timeStampX)
                                       : cell.left + (columns.timeStampX - m_rcText.left);
    const bool marginNumbers = layout.nMarginLineNums != 0 && fullSize;
    const bool inlineLeftStamps = m_nTimeStampDigits > 0 && layout.nTimeStampMode == 0 && !layout.nMarginTimeStamps;
    const int space = m_normalWidths[' '];
    // The text starts after whichever left column lies further right. Stamps on the right take no
    // room here, so the line-number indent counts then.
    int textX = cell.left +
                ((columns.lineNumberX > columns.timeStampX || stampsRight) ? columns.lineNumberIndent
                                                                            : columns.timeStampIndent) +
                (layout.nLineToTextSpaces - 1) * space;
    if (!marginNumbers || inlineLeftStamps)
        textX += space;

    // Line-number and timestamp fonts.
    const bool numbered = GetPageFontKind(pageIndex, 4) != 0;
    const bool noNumbers = (page->GetPageFlags() & TXPAGE_NO_LINE_NUMBERS) != 0;
    // Condensed cells reuse the fitted text height h; full-size pages take the column's own pitch,
    // or the row height up to 16 points when it has none.
    auto auxHeight = [&](int pitchPoints) {
        if (!fullSize)
            return h;
        return pitchPoints < 1 ? std::min(rowHeight, 16 * dpiY / 72) : -(pitchPoints * dpiY / 72);
    };
    const int numberHeight = auxHeight(layout.nLineNumberPitch);
    const FontPtr numberAttr = MakeFont(layout.szLineNumberFont, numberHeight,
                                        layout.nLineNumberBold > 0 ? qvprint::kFwBold : qvprint::kFwNormal);
    const FontPtr numberOut = MakeFont(layout.szLineNumberFont, ToOutputY(output, attribute, numberHeight, m_fZoom),
                                       layout.nLineNumberBold > 0 ? qvprint::kFwBold : qvprint::kFwNormal);
    const std::array<int, 256> numberWidths = WidthTable(attribute, numberAttr.get());
    const int stampHeight = auxHeight(layout.nTimeStampPitch);
    const FontPtr stampAttr = MakeFont(layout.szTimeStampFont, stampHeight,
                                       layout.nTimeStampBold > 0 ? qvprint::kFwBold : qvprint::kFwNormal);
    const FontPtr stampOut = MakeFont(layout.szTimeStampFont, ToOutputY(output, attribute, stampHeight, m_fZoom),
                                      layout.nTimeStampBold > 0 ? qvprint::kFwBold : qvprint::kFwNormal);
    const std::array<int, 256> stampWidths = WidthTable(attribute, stampAttr.get());
    const bool stamps = layout.nTimeStampMode != -1 && m_nTimeStampDigits > 0;
    // expandBy counts quarter points of extra space per character: 4 adds one point.
    const double extra = style.expandBy * 0.25;

    // Sets text so that it ends at right, which lines up numbers such as 9 and 10 on their last
    // digit. Widths are the attribute context's, as the x positions are.
    auto drawRight = [&](const CFont* font, const std::array<int, 256>& widths, int right, int y,
                         const std::string& text) {
        output->SelectFont(font);
        DrawTextSegment(output, attribute, widths.data(), right - Width(widths, text), y, text,
                        static_cast<int>(text.size()), 0.0, 0);
    };

    // Signatures anchored on this page.
    std::vector<SAnchor> anchors;
    if (m_pAux && (layout.bPrintSigImage || layout.bPrintSeal) && m_pAux->SignatureCount > 0) {
        int highest = 0;
        for (const SLineInfo& info : fit.lines)
            highest = std::max<int>(highest, info.line->bLineNumber);
        // Signatures without a placement go to this page, and the ones placed elsewhere are
        // skipped.
        const uint32_t defaultPage = DefaultSignaturePage(*m_pAux);
        for (int i = 0; i < static_cast<int>(m_pAux->GetSignatures().size()); ++i) {
            const TXSignaturePlacement placement = ReadSignaturePlacement(*m_pAux, i);
            SAnchor anchor;
            anchor.index = i;
            if (placement.placed && placement.page == pageIndex) {
                anchor.line = placement.line;
                anchor.column = placement.column;
            } else if (!placement.placed && defaultPage == static_cast<uint32_t>(pageIndex)) {
                anchor.line = highest - 5;
                anchor.column = kDefaultSealColumn;
            } else {
                continue;
            }
            anchors.push_back(anchor);
        }
    }
    const int extraUnits = static_cast<int>(extra * attribute->GetDeviceCaps(DeviceCap::kLogPixelsX) / 72.0);
    // Moves the anchor down from the row's top: with a pitch of 200 by 50 on full-height pages,
    // 150 with double spacing and 100 otherwise.
    const int anchorShift = style.fullPageHeight ? pitch / 4 : style.doubleSpacing ? 3 * pitch / 4 : pitch / 2;

    int y = cell.top;
    for (const SLineInfo& info : fit.lines) {
        const CNumberedLine& line = *info.line;
        for (SAnchor& anchor : anchors) {
            // The first line with the wanted number takes the anchor; a repeated number further
            // down does not move it.
            if (anchor.found || anchor.line != line.bLineNumber)
                continue;
            const std::string_view first = Segments(line.GetTextView()).front();
            // The column is limited to the length of the first row, so an anchor beyond the text
            // starts from its end.
            const std::string_view lead = first.substr(0, std::min<size_t>(std::max(anchor.column, 0), first.size()));
            anchor.found = true;
            anchor.x = textX + Width(m_normalWidths, lead) + anchor.column * extraUnits;
            anchor.lineEnd = textX + Width(m_normalWidths, first);
            anchor.y = y + anchorShift;
            // A signature rule with the name under it: the picture goes on the rule.
            const std::string_view all = line.GetTextView();
            const size_t rule = all.find("-------");
            if (rule != std::string_view::npos) {
                const size_t feed = all.find('\n', rule);
                if (feed != std::string_view::npos &&
                    all.find_first_not_of(" \t\r\n", feed) != std::string_view::npos)
                    anchor.y -= pitch;
            }
        }
        // Called with quickmarks on even where no numbers are printed.
        if (numbered || layout.nPrintQuickmarks)
            LineNumberHook(output, attribute, pageIndex, line.bLineNumber, lineNumberX, y);
        if (!noNumbers && numbered) {
            char text[16];
            std::snprintf(text, sizeof text, layout.bLineNumberParens ? "(%d)" : "%d", line.bLineNumber);
            drawRight(numberOut.get(), numberWidths, lineNumberX, y, text);
        }
        if (stamps && line.GetText2Length() > 0)
            drawRight(stampOut.get(), stampWidths, timeStampX, y, std::string(line.GetText2View()));
        // Runs before the text is drawn, so what it paints lies under the letters.
        BeforeLineTextHook(output, attribute, pageIndex, line.bLineNumber, textX, y, cell);

        const std::string_view text = line.GetTextView();
        const Heavy bolding = LineBolding(style.textBold, layout.bSpeakerBolding, info.flags, text);
        const size_t labelEnd = bolding == Heavy::kLabel ? LabelLength(text) : 0;
        // Position of the segment in the whole line, compared with labelEnd. It advances by the
        // full segment although at most kMaxSegment characters are drawn.
        size_t offset = 0;
        bool firstSegment = true;
        for (std::string_view segment : Segments(text)) {
            if (!firstSegment)
                y += pitch;
            firstSegment = false;
            const std::string_view shown = segment.substr(0, kMaxSegment);
            int x = textX;
            auto run = [&](std::string_view part, bool heavy) {
                if (part.empty())
                    return;
                const std::array<int, 256>& widths = heavy ? m_heavyWidths : m_normalWidths;
                output->SelectFont(heavy ? heavyFont : normalFont);
                DrawTextSegment(output, attribute, widths.data(), x, y, std::string(part),
                                static_cast<int>(part.size()), extra, 0);
                // The next run starts after the widths plus the extra space: 10 characters with
                // 0.25 point at 600 dots an inch add 20 units.
                x += Width(widths, part) + static_cast<int>(part.size() * extra * attribute->GetDeviceCaps(DeviceCap::kLogPixelsX) / 72.0);
            };
            if (bolding == Heavy::kAll) {
                run(shown, true);
            } else {
                // For "Q. Did" the first 2 characters are heavy and the rest normal; a segment
                // that starts past the label gets 0.
                const size_t boldHere = labelEnd > offset ? std::min(labelEnd - offset, shown.size()) : 0;
                run(shown.substr(0, boldHere), true);
                run(shown.substr(boldHere), false);
            }
            offset += segment.size() + 1;
        }
        // Rows within a line are one pitch apart even with double spacing; the added pitch falls
        // between lines.
        y += style.doubleSpacing ? 2 * pitch : pitch;
    }
    // Also takes the page's fonts out of the output context before they are released at the end of
    // the method.
    output->RestoreDC(-1);
    // Drawn after the text, so the pictures lie over the lines, with the anchors found in the loop
    // above.
    if (!anchors.empty())
        DrawSigImageAndSeal(anchors, cell);
    return true;
}

// ---- signature pictures and the seal -----------------------------------------------

void CTXPrintHandler::SetSealLoader(SealLoader loader)
{
    // Acts on handlers that have not yet looked for the seal; each one keeps the result of its
    // first attempt. An empty loader brings back the built-in picture.
    SealLoaderSlot() = std::move(loader);
}

std::shared_ptr<CSigBmp> CTXPrintHandler::GetSignatureBitmap(int index)
{
    // A signature without picture data gives a null pointer, which the drawing code skips.
    if (!m_pAux || index < 0 || index >= static_cast<int>(m_pAux->SigPictureCount) ||
        m_pAux->SigPictures[index].Data.empty())
        return {};
    const CGlobalBlock* dib = m_pAux->GetSignatureDib(index);
    if (!dib)
        return {};
    return std::make_shared<CSigBmp>(dib, EBitmapContent::kSignature);
}

std::shared_ptr<CSigBmp> CTXPrintHandler::CreateSealBitmap(const CGlobalBlock* bitmap, int width, int height)
{
    return std::make_shared<CSigBmp>(bitmap, width, height, EBitmapContent::kSeal);
}

void CTXPrintHandler::DrawSigImageAndSeal(const std::vector<SAnchor>& anchors, const SRect& cell)
{
    CDC* attribute = m_pAttributeDC;
    CDC* output = m_pOutputDC ? m_pOutputDC : attribute;
    const CTxPS& layout = Layout();
    if (!m_bSigPicturesBuilt) {
        m_bSigPicturesBuilt = true;
        // Null pictures are stored as well, so that positions in the list stay equal to signature
        // indexes.
        for (int i = 0; i < static_cast<int>(m_pAux->GetSignatures().size()); ++i)
            m_sigPictures.push_back(GetSignatureBitmap(i));
    }
    double scale = 1.0;
    // Pictures shrink by the larger side of the grid: 2 columns by 3 rows give a third.
    if (!IsFullSizeSheet())
        scale = 1.0 / std::max({layout.nTranscriptColumns, layout.nTranscriptRows, 1});
    // The picture with its white left out, 60 % of it above y.
    auto draw = [&](CSigBmp& picture, int x, int y) {
        PrintSigBmp(picture, output, attribute, x, y, m_fZoom, static_cast<float>(scale), cell);
    };

    for (const SAnchor& anchor : anchors) {
        if (!anchor.found)
            continue;
        const size_t i = static_cast<size_t>(anchor.index);
        CSigBmp* picture = i < m_sigPictures.size() ? m_sigPictures[i].get() : nullptr;
        int pictureWidth = 0;
        if (picture && picture->IsValid()) {
            // Computed even when signature pictures are turned off, so the seal stands in the same
            // place either way.
            pictureWidth = static_cast<int>(HundredthsToDeviceX(attribute, picture->Width()) * scale);
            if (layout.bPrintSigImage)
                draw(*picture, anchor.x, anchor.y);
        }
        // The seal goes beside the first signature alone, however many signatures the page has.
        if (!layout.bPrintSeal || anchor.index != 0)
            continue;
        if (!m_bSealTried) {
            // Set before loading, so missing art is logged once and not again for later pages.
            m_bSealTried = true;
            const QImage art = SealLoaderSlot() ? SealLoaderSlot()() : QImage(QStringLiteral(":/bitmaps/744.png"));
            TXGlobalHandle bitmap = art.isNull() ? nullptr : DIBFromBitmapHandle(art, 0, 32, 0);
            if (bitmap)
                m_pSeal = CreateSealBitmap(bitmap.get(), kSealSize, kSealSize);
            else
                SDLOG_ERROR(std::string(kSealMissingMessage) +
                            " (.\\TXPRINT, CTXPrintHandler::DrawSigImageAndSeal)");
        }
        if (!m_pSeal)
            continue;
        // 125 hundredths of an inch at 600 dots an inch are 750 units, or 375 at half scale.
        const int width = static_cast<int>(HundredthsToDeviceX(attribute, kSealSize) * scale);
        const int height = static_cast<int>(HundredthsToDeviceY(attribute, kSealSize) * scale);
        int x = anchor.x + pictureWidth;
        int y = anchor.y;
        float offsetX = 0;
        bool forceRight = false;
        bool adjustText = false;
        if (const auto adjustment = m_pSetup ? m_pSetup->GetAdjustment(CDocItemAdjustment::kNotarySeal) : nullptr) {
            // Adjustments are in inches, hence the multiplication by the resolution; a positive
            // vertical value moves the seal down.
            offsetX = adjustment->GetHorizontal() * attribute->GetDeviceCaps(DeviceCap::kLogPixelsX);
            y += static_cast<int>(adjustment->GetVertical() * attribute->GetDeviceCaps(DeviceCap::kLogPixelsY));
            forceRight = adjustment->ForceSealRight();
            adjustText = adjustment->AdjustText();
        }
        x += static_cast<int>(offsetX);
        auto keepInside = [&] {
            if (x < cell.left)
                x = cell.left + (offsetX > 0 ? static_cast<int>(offsetX) : 0);
        };
        // With no offset, a cell ending at 5000, a seal 750 wide and text ending at 4600, the seal
        // starts at 3850, or at 4250 when forced right.
        if (x + width > cell.right)
            x = (forceRight ? cell.right : std::min(anchor.lineEnd, cell.right)) - width + static_cast<int>(offsetX);
        keepInside();
        bool moved = false;
        const int top = y - static_cast<int>(height * 0.6f);
        // 60 % of the seal stands above y, so at a height of 750 its top is 450 higher. If that
        // passes the cell's top, the seal is pushed down and moved is noted.
        if (top < cell.top) {
            y += cell.top - top;
            moved = true;
        }
        const int bottom = y - static_cast<int>(height * 0.6f) + height;
        if (bottom > cell.bottom)
            y -= bottom - cell.bottom;
        // Raises the seal by 0.248 of its height, 186 units for 750. A seal just pushed down from
        // the top edge is left alone, as this would lift it out of the cell again.
        if (!moved && adjustText)
            y -= static_cast<int>(height * (106.0 / 125.0 - 0.6));
        draw(*m_pSeal, x, y);
    }
}

// ---- identity footer ---------------------------------------------------------------

std::vector<std::string> CTXPrintHandler::IdentityFooterLines()
{
    std::vector<std::string> lines;
    // Without an identity there is no footer at all, not even the signature lines.
    if (!m_pAux || GuidUnset(m_pAux->TxGuid))
        return lines;
    const CTxPS& layout = Layout();
    const bool signatures = layout.nPrintSigDetails && m_pAux->HasSignatures();
    if (!layout.nPrintUniqueID && !signatures)
        return lines;
    // The GUID is put first whichever option asked for the footer; DrawIdentityFooter relies on
    // lines[0] being it.
    lines.push_back(FormatGuid(m_pAux->TxGuid));
    if (signatures) {
        for (const CTXSignature& signature : m_pAux->GetSignatures()) {
            // Entries with a zero value get no line.
            if (signature.dwValue == 0)
                continue;
            lines.push_back(Blanked("Electronically signed by " + signature.szText3.Str() + " (" +
                                    signature.szText4.Str() + ")"));
        }
    }
    return lines;
}

void CTXPrintHandler::DrawIdentityFooter(CDC* output, CDC* attribute, float zoom, const SRect& paper, SRect& text,
                                         bool draw)
{
    // With draw false nothing is painted but text.bottom is still raised, so a layout pass
    // reserves the same room as the drawing pass.
    const std::vector<std::string> lines = IdentityFooterLines();
    if (lines.empty() || !attribute)
        return;
    CDC* out = output ? output : attribute;
    FontPtr attributeFont;
    FontPtr outputFont;
    CreateMatchedFontPair(out, attribute, 8, zoom, false, qvprint::kDefaultPitch, "Arial", attributeFont, outputFont);
    const std::array<int, 256> widths = WidthTable(attribute, attributeFont.get());
    const int charHeight = MetricsOf(attribute, attributeFont.get()).height;
    // The attribute context's physical offsets are applied when the output is a separate context;
    // otherwise the coordinates are used as they stand.
    const bool differ = out != attribute;
    const int offX = differ ? attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetX) : 0;
    const int offY = differ ? attribute->GetDeviceCaps(DeviceCap::kPhysicalOffsetY) : 0;

    auto place = [&](const std::string& line, int x, int bottom) {
        if (!draw || !output)
            return;
        output->SaveDC();
        output->SelectFont(outputFont.get());
        output->SetBkMode(qvprint::kTransparent);
        output->SetTextAlign(qvprint::kTaLeft | qvprint::kTaTop);
        DrawTextSegment(output, attribute, widths.data(), x, bottom - charHeight, line,
                        static_cast<int>(line.size()), 0.0, 0);
        output->RestoreDC(-1);
    };
    // The GUID at the right, the signature lines stacked upwards at the left.
    place(lines[0], paper.right - offX - Width(widths, lines[0]), paper.bottom - offY);
    int used = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        place(lines[i], paper.left + offX, paper.bottom - offY - used);
        used += charHeight;
    }
    // The GUID shares the height of the lowest signature line, so the footer is one row high even
    // when there are no signature lines.
    const int u = std::max(used, charHeight);
    // Text is cut back when it would come within 5 units of the footer. With one row of 80, no
    // offset and paper ending at 6600, a text reaching below 6515 is ended at 6480, half a row of
    // air above the footer.
    if (paper.bottom - offY - u - 5 < text.bottom)
        text.bottom = paper.bottom - static_cast<int>(1.5 * u + offY);
}

// ---- transcript and cover ------------------------------------------------------

CTXAndCoverPrintHandler::CTXAndCoverPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup)
    : CTXPrintHandler(file, aux, context, setup), m_pCover(std::make_unique<CRTFPrintHandler>(false, true))
{
    m_nStoredPrintType = kPrintTypeCover;
    // The cover counts as one sheet however long its text is, since a single-page handler does not
    // measure.
    m_pCover->SetSinglePage(true);
    m_pCover->SetStoredPrintType(7);
    // The cover handler keeps a pointer to these bytes, so the auxiliary data has to outlive this
    // handler.
    if (aux != nullptr && aux->CoverPageRtf.Present())
        m_pCover->SetRTF(aux->CoverPageRtf.c_str(), aux->CoverPageRtf.Length);
    Subscribe(kFullSizeSetupChanged, kSetupChangedCode);
    Subscribe(kCondensedSetupChanged, kSetupChangedCode);
}

CTXAndCoverPrintHandler::~CTXAndCoverPrintHandler() = default;

int CTXAndCoverPrintHandler::CoverSheetCount(QWidget* owner, CDC* attribute)
{
    return m_pCover->GetSheetCount(owner, attribute);
}

bool CTXAndCoverPrintHandler::DrawCoverSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide,
                                             void* job)
{
    return m_pCover->DrawSheet(output, attribute, sheet, zoom, backSide, job);
}

int CTXAndCoverPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex)
{
    // Has to be settled before sheets are drawn, because DrawSheet and the page-number methods
    // shift by this count. Duplex padding is applied to the transcript's sheets, and the cover is
    // added afterwards.
    m_nCoverSheets = m_pSetup && m_pSetup->nNoCoverPagePrint ? 0 : std::max(CoverSheetCount(owner, attribute), 0);
    return CTXPrintHandler::GetSheetCount(owner, output, attribute, padForDuplex) + m_nCoverSheets;
}

bool CTXAndCoverPrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job)
{
    if (sheet < m_nCoverSheets)
        return DrawCoverSheet(output, attribute, sheet, zoom, backSide, job);
    // With one cover sheet, sheet 1 of the job is sheet 0 of the transcript.
    return CTXPrintHandler::DrawSheet(output, attribute, sheet - m_nCoverSheets, zoom, backSide, job);
}

int CTXAndCoverPrintHandler::PageNumberToSheet(int number, uint32_t flags)
{
    // Low numbers mean the cover when there is one, in step with GetFirstPageNumber: number 1
    // leads to sheet 0.
    if (m_nCoverSheets > 0 && number <= m_nCoverSheets)
        return number - 1;
    return CTXPrintHandler::PageNumberToSheet(number, flags) + m_nCoverSheets;
}

int CTXAndCoverPrintHandler::GetFirstPageNumber()
{
    return m_nCoverSheets > 0 ? 1 : CTXPrintHandler::GetFirstPageNumber();
}

void CTXAndCoverPrintHandler::RefreshLayout()
{
    // The cover is laid out again at its next DrawSheet. The transcript's metrics are rebuilt at
    // once, provided a context is already known.
    m_pCover->SetLayoutDirty(true);
    SetLayoutDirty(true);
    if (m_pAttributeDC)
        RebuildMetricsEtc(m_pAttributeDC, m_fZoom);
}

void CTXAndCoverPrintHandler::Consume(CDrxEvent* event)
{
    // Either setup may be the one in use, so a change to full-size or condensed refreshes the
    // layout; a null event is ignored.
    if (event && (event->GetType() == kFullSizeSetupChanged || event->GetType() == kCondensedSetupChanged))
        RefreshLayout();
}
