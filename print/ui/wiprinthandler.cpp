/*
 * Lays out a word index in columns, counts its sheets and draws them one at a time. Counting runs
 * Walk over the rows without drawing and records where a sheet starts; drawing runs the same Walk
 * from one such record and stops when that sheet's columns are full. Both passes share the column
 * geometry and fonts that Relayout prepares, in pixels of the attribute context, so a count has to
 * come before the first sheet is drawn. The class at the end puts the sheets of a cover in front
 * and shifts the sheet numbers by them.
 */
#include "print/ui/wiprinthandler.h"

#include "print/ui/printstate.h"
#include "print/ui/rtfprinthandler.h"
#include "transcript/stream/auxdata.h"
#include "transcript/indexlumpfile.h"
#include "transcript/themes/companyinfo.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/stationery.h"
#include "transcript/themes/themesd.h"
#include "transcript/txfile.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <cstdio>

using qvprint::DeviceCap;

namespace {

// Adds up the table's width for each byte of the text. The cast to unsigned keeps bytes above 127
// from becoming negative indexes. An empty table gives width 0; any other needs an entry for each
// byte value that occurs.
int WidthOf(const std::vector<int>& widths, const std::string& text)
{
    int width = 0;
    for (const char c : text)
        width += widths.empty() ? 0 : widths[static_cast<uint8_t>(c)];
    return width;
}

// The font is selected only for the measurement and the old one put back, so the caller's
// selection on the context survives.
int HeightOf(CDC* dc, const qvprint::CFont* font)
{
    const qvprint::CFont* old = dc->SelectFont(font);
    const int height = dc->GetTextMetrics().height;
    dc->SelectFont(old);
    return height;
}

int AscentOf(CDC* dc, const qvprint::CFont* font)
{
    const qvprint::CFont* old = dc->SelectFont(font);
    const int ascent = dc->GetTextMetrics().ascent;
    dc->SelectFont(old);
    return ascent;
}

}  // namespace

// A setup passed in is used for good; without one the theme's setup is taken here and fetched
// again at each count. m_pGivenSetup remembers which case applies.
CWIPrintHandler::CWIPrintHandler(std::shared_ptr<IWIWordList> rows, CWIHeaderRenderer* header, bool showProgress,
                                 CBasePS* setup)
    : CBasePrintHandler(0, setup ? setup : printstate::GetThemeSetup(ThemePrintType::kWordIndex)),
      CWIRenderer(header),
      m_strTitle(kDocumentTitle),
      m_bShowProgress(showProgress),
      m_pGivenSetup(setup)
{
    SetWordList(std::move(rows));
    // Counts use this zoom until a sheet is drawn at another one, which Relayout then stores.
    m_fZoom = 2.0f;
    SetLayoutDirty(true);
}

CWIPrintHandler::~CWIPrintHandler()
{
    DeleteWordIndexFonts();
}

std::string CWIPrintHandler::GetDocumentTitle()
{
    return m_strTitle;
}

// Null when the setup in use is of another type. The callers then fall back to one column, no hit
// counts and the numbering passed with the job.
CWordIndexPS* CWIPrintHandler::WordIndexSetup() const
{
    return dynamic_cast<CWordIndexPS*>(m_pSetup);
}

int CWIPrintHandler::Columns() const
{
    const CWordIndexPS* setup = WordIndexSetup();
    // Never below 1, because Relayout divides the text width by it.
    return std::max(setup ? setup->nColumns : 1, 1);
}

std::string CWIPrintHandler::WordText(CConcordedWord* word) const
{
    const char* text = word && word->GetText() ? word->GetText() : "";
    const CWordIndexPS* setup = WordIndexSetup();
    if (setup && setup->bIncludeHits) {
        // The same text is measured for the references and drawn by Walk, so the first reference
        // also clears the hit count, as in "word (12)". Text beyond 511 bytes is cut.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s (%d)", text, static_cast<int>(word->GetCount()));
        return buffer;
    }
    return text;
}

bool CWIPrintHandler::GetPageHeaderTexts(int, std::string& header, std::string& footer)
{
    header.clear();
    footer.clear();
    return true;
}

// Texts from the auxiliary data win over the setup's when its flag is set. The result belongs to
// the handler and is filled anew at each call, so a reference kept by a caller changes with the
// next one.
const CHdrFtr& CWIPrintHandler::GetHeaderFooterTexts()
{
    const CTXAuxData* aux = GetAuxData();
    if (!aux || !aux->bHasHdrFtr)
        return CBasePrintHandler::GetHeaderFooterTexts();
    std::vector<std::string> texts;
    for (const auto& text : aux->HdrFtrTexts.Texts)
        texts.push_back(text.Str());
    if (!m_pTranscriptTexts)
        m_pTranscriptTexts = std::make_unique<CHdrFtr>();
    m_pTranscriptTexts->SetFromArray(texts);
    return *m_pTranscriptTexts;
}

bool CWIPrintHandler::HasStationery()
{
    const CTXAuxData* aux = GetAuxData();
    return aux && aux->StationeryPicture && aux->StationeryPicture->StorageKind != CTXPicture::kNone;
}

const CStationery* CWIPrintHandler::GetStationery()
{
    if (!HasStationery())
        return nullptr;
    // Built at the first request and kept; a later change of the picture data does not reach the
    // object already built.
    if (!m_pStationery) {
        m_pStationery = std::make_unique<CStationery>();
        m_pStationery->SetFromAuxData(*GetAuxData()->StationeryPicture);
    }
    return m_pStationery.get();
}

bool CWIPrintHandler::IsFullPageStationery()
{
    const CStationery* stationery = GetStationery();
    return stationery && stationery->GetPosition() == 0;
}

int CWIPrintHandler::PageNumberToSheet(int number, uint32_t)
{
    // Page numbers count from 1 and sheets from 0; number 0 and negative numbers give the first
    // sheet.
    return std::max(number - 1, 0);
}

// ---- layout ------------------------------------------------------------------

void CWIPrintHandler::DrawWordIndexHeaderFooter(int sheet, SRect& text, int number, const std::string& suffix)
{
    // The transcript setup's padding stands in for the word index's when asked.
    const int32_t padding = m_pSetup->nHdrFtrPadding;
    // The padding is changed in the setup itself only for the length of the call below, and then
    // restored, since the setup may be the theme's own object.
    if (m_bUsesTranscriptPadding)
        if (const CBasePS* tx = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript))
            m_pSetup->nHdrFtrPadding = tx->nHdrFtrPadding;
    DrawHeaderFooter(sheet, text, true, true, number, suffix, true, true);
    m_pSetup->nHdrFtrPadding = padding;
}

// Rebuilds everything that depends on the contexts or the zoom. The order matters: the page
// rectangle comes first, the bands are measured on it, and the columns are cut from what is left.
void CWIPrintHandler::Relayout(CDC* output, CDC* attribute, float zoom)
{
    DeleteWordIndexFonts();
    m_fZoom = zoom;
    m_pAttributeDC = attribute;
    if (!output)
        output = attribute;
    m_dpiAttrX = std::max(attribute->GetDeviceCaps(DeviceCap::kLogPixelsX), 1);
    m_dpiAttrY = std::max(attribute->GetDeviceCaps(DeviceCap::kLogPixelsY), 1);
    m_dpiOutX = std::max(output->GetDeviceCaps(DeviceCap::kLogPixelsX), 1);
    m_dpiOutY = std::max(output->GetDeviceCaps(DeviceCap::kLogPixelsY), 1);
    LayOutPage(output, attribute, 0, 0);
    // Kept before the header and footer are measured, because that call takes m_rcText by
    // reference. DrawSheet places the bands from this copy.
    m_rcBands = m_rcText;
    CreateWordIndexFonts(*this, output, attribute, zoom);
    if (!m_wiBoldAttribute) {
        // A theme without a word-index setup: the handler's own face.
        CreateMatchedFontPair(output, attribute, m_pSetup->nWordIndexPitch, zoom, true, qvprint::kDefaultPitch,
                              m_pSetup->szWordIndexFont, m_wiBoldAttribute, m_wiBoldOutput);
        CreateMatchedFontPair(output, attribute, m_pSetup->nWordIndexPitch, zoom, false, qvprint::kDefaultPitch,
                              m_pSetup->szWordIndexFont, m_wiNormalAttribute, m_wiNormalOutput);
    }
    {
        // Both width tables come from the attribute context, which keeps the line breaks
        // independent of the output device.
        const qvprint::CFont* old = attribute->SelectFont(m_wiBoldAttribute.get());
        m_boldWidths = attribute->GetCharWidths();
        attribute->SelectFont(m_wiNormalAttribute.get());
        m_normalWidths = attribute->GetCharWidths();
        attribute->SelectFont(old);
    }
    // Puts the smaller normal text on the baseline of the bold word: ascents of 20 and 18 give an
    // offset of 2 pixels downwards.
    m_nBaselineOffset = AscentOf(attribute, m_wiBoldAttribute.get()) - AscentOf(attribute, m_wiNormalAttribute.get());

    // The header and footer bands, measured on a context that draws nothing.
    m_infoDC = CDC::ForInformation(output->Caps());
    CDC* const keptOutput = m_pOutputDC;
    // The call takes no context as an argument, so the output member is pointed at the measuring
    // context and put back afterwards.
    m_pOutputDC = m_infoDC.get();
    DrawWordIndexHeaderFooter(0, m_rcText, 1, {});
    m_pOutputDC = keptOutput;
    m_rcBody = m_rcText;

    m_nGap = m_dpiAttrX / 16;
    m_nSeparatorWidth = HalfPointsToDeviceX(attribute, BorderWidth(m_pSetup->nInternalBorder));
    if (m_pSetup->nBorderBody)
        DrawPageFrame(output, attribute, m_rcText, zoom, false, false, true);
    const int columns = Columns();
    m_nColumnLeft = m_rcText.left + m_nGap;
    m_nColumnTop = m_rcText.top + m_nGap * 5 / 2;
    m_nColumnHeight = m_rcText.Height() - 2 * m_nGap - (m_nColumnTop - m_rcText.top);
    // The pitch is one column with its separator. For a width of 4000, two columns, a separator of
    // 10 and a gap of 37 it is 3990 / 2 + 10 = 2005, and the text width is 2005 - 10 - 74 = 1921.
    // The second column's text ends at 37 + 2005 + 1921 = 3963, one gap before the right edge.
    m_nColumnPitch = (m_rcText.Width() - (columns - 1) * m_nSeparatorWidth) / columns + m_nSeparatorWidth;
    m_nColumnTextWidth = m_nColumnPitch - m_nSeparatorWidth - 2 * m_nGap;
    SetLayoutDirty(false);
}

// ---- the walk over the rows ---------------------------------------------------

void CWIPrintHandler::Record(uint32_t row, int value)
{
    // The value says how the sheet resumes in its row: -1 for a word, 0 for a heading, otherwise
    // the index of the reference that did not fit. Walk treats only values above 0 as a
    // continuation. Clearing the flag gives one record for a sheet, so the size of the list is the
    // sheet count.
    m_pages.push_back(SPageStart{row, value});
    m_bPendingPage = false;
}

// Past the last column the two passes part. Drawing marks the page full and returns false, which
// ends the sheet. Counting wraps to the first column and leaves a new page pending; the next item
// placed records it, so a break after the last row adds no blank sheet.
bool CWIPrintHandler::NextColumn(bool draw)
{
    m_nColumnY = 0;
    if (++m_nColumn < Columns())
        return true;
    if (draw) {
        m_bPageFull = true;
        return false;
    }
    m_nColumn = 0;
    m_bPendingPage = true;
    return true;
}

void CWIPrintHandler::BeginWordReferences(QPainter&, int& firstX, int&, SWIRect&, int& continuationIndent,
                                          CConcordedWord* word, int, int, uint32_t)
{
    continuationIndent = m_dpiAttrX / 8;
    // At the top of a continued sheet the word is not printed again, so the references start at
    // the column's left edge.
    if (m_bContinuation) {
        firstX = 0;
        return;
    }
    const CWordIndexPS* setup = WordIndexSetup();
    // Has to agree with the same test in Walk, which moves down a line after the word. If the two
    // differed, references would overprint the word or start beside an empty space.
    const bool separate = (setup && setup->bWordsSeparate) || m_nRendererMode == 4 || m_nRendererMode == 5;
    const int width = separate ? 0 : WidthOf(m_boldWidths, WordText(word));
    // Behind the word by 1/32 inch: at 600 dpi a word 300 pixels wide puts the first reference at
    // 318.
    firstX = width + m_dpiAttrX / 32;
    if (separate)
        firstX = 0;
}

// Handles one reference in both passes. When the line does not fit, y goes back to 0 through the
// reference parameter, so the formatting carries on at the top of the next column.
void CWIPrintHandler::DrawReference(QPainter&, int x, int& y, const SWIReference*, int index,
                                    const std::string& text, int, int height, uint32_t mode)
{
    // Once the sheet is full, the word's remaining references are ignored; they belong to the next
    // sheet, whose record starts at the first one left out.
    if (m_bPageFull)
        return;
    if (y + height > m_nColumnHeight) {
        y = 0;
        m_nColumnY = 0;
        if (!NextColumn(mode == kModeDraw))
            return;
        // The break falls inside a word, so the record holds this reference's index and not just
        // the row.
        if (m_bPendingPage)
            Record(m_nRow, index);
    }
    if (mode != kModeDraw)
        return;
    const int left = m_nColumnLeft + m_nColumn * m_nColumnPitch + x;
    DrawText(m_wiNormalOutput.get(), m_normalWidths, left, m_nColumnTop + y + m_nBaselineOffset, text,
             m_nColumnTextWidth - x);
}

void CWIPrintHandler::DrawText(const qvprint::CFont* outputFont, const std::vector<int>& widths, int x, int y,
                               const std::string& text, int clip)
{
    CDC* output = m_pOutputDC;
    const qvprint::CFont* old = output->SelectFont(outputFont);
    output->SetBkMode(qvprint::kTransparent);
    // Position and widths are in attribute pixels while the font is the output's. The clip width
    // is kept at 1 or more, as a reference starting beyond the column's edge would make it zero or
    // negative.
    DrawTextScaled(output, m_pAttributeDC, widths.data(), x, y, m_fZoom, text, static_cast<int>(text.size()), 0.0,
                   std::max(clip, 1), 0);
    output->SelectFont(old);
}

// Draws the letter centred between two rules. The lower rule ends at before + 1/32 inch + height,
// exactly the amount by which Walk moves down; change both together or the next row will overlap
// the heading.
void CWIPrintHandler::DrawHeading(uint8_t letter, int y, int height, int before)
{
    const int left = m_nColumnLeft + m_nColumn * m_nColumnPitch;
    const int right = left + m_nColumnTextWidth;
    const int top = m_nColumnTop + y + before;
    const int rule = std::max(HalfPointsToDeviceY(m_pAttributeDC, 1), 1);
    FillHorizontalBar(m_pOutputDC, m_pAttributeDC, left, right, top, rule, Qt::black, m_fZoom);
    const std::string text(1, static_cast<char>(letter));
    const int x = left + (m_nColumnTextWidth - WidthOf(m_boldWidths, text)) / 2;
    DrawText(m_wiBoldOutput.get(), m_boldWidths, x, top + m_dpiAttrY / 64, text, m_nColumnTextWidth);
    FillHorizontalBar(m_pOutputDC, m_pAttributeDC, left, right, top + m_dpiAttrY / 32 + height - rule, rule,
                      Qt::black, m_fZoom);
}

// Places the rows in columns from the given start, for both passes. A full page is a normal end
// and returns true; false means that the user cancelled or that formatting a word did not return
// 1.
bool CWIPrintHandler::Walk(const SPageStart& start, bool draw)
{
    if (!m_pWordList)
        return true;
    m_nColumn = 0;
    m_nColumnY = 0;
    m_bPageFull = false;
    // Counting starts with a page pending, so the first item placed records the first sheet. A
    // list with nothing to show records none and counts 0 sheets.
    m_bPendingPage = !draw;
    const CWordIndexPS* setup = WordIndexSetup();
    const bool separate = (setup && setup->bWordsSeparate) || m_nRendererMode == 4 || m_nRendererMode == 5;
    const int h = HeightOf(m_pAttributeDC, m_wiBoldAttribute.get());
    const uint32_t mode = draw ? kModeDraw : kModePaginate;

    QPainter measure(&m_measureImage);
    const uint32_t count = m_pWordList->GetEntryCount();
    std::unique_ptr<QProgressDialog> progress;
    if (!draw && m_bShowProgress) {
        progress = std::make_unique<QProgressDialog>(QString::fromLatin1(kProgressText),
                                                     QStringLiteral("Cancel"), 0, static_cast<int>(count),
                                                     m_pMessageUI ? m_pMessageUI->m_pOwner : nullptr);
        progress->setMinimumDuration(0);
    }
    for (uint32_t row = start.row; row < count && !m_bPageFull; ++row) {
        m_nRow = row;
        if (progress) {
            progress->setValue(static_cast<int>(row));
            // Lets a click on Cancel arrive. Other events run here too, and a request to draw a
            // sheet among them returns at once because GetSheetCount has raised m_nReentrancy.
            QCoreApplication::processEvents();
            if (progress->wasCanceled()) {
                m_bCancelled = true;
                return false;
            }
        }
        const CWordListEntry* entry = m_pWordList->GetEntry(row);
        if (!entry)
            break;
        if (entry->dwKind == WORDLIST_HEADING) {
            // Asks for the room a heading takes below other rows: at 600 dpi and a line height of
            // 50 that is 18 + 50 + 75 = 143 pixels. At the top of a column it uses only 9 + 18 +
            // 50 = 77.
            if (m_nColumnY + m_dpiAttrY / 32 + h + m_dpiAttrY / 8 > m_nColumnHeight && !NextColumn(draw))
                break;
            if (m_bPendingPage)
                Record(row, 0);
            const int before = m_nColumnY > 0 ? m_dpiAttrY / 8 : m_dpiAttrY / 64;
            if (draw)
                DrawHeading(entry->dwLetter, m_nColumnY, h, before);
            m_nColumnY += before + m_dpiAttrY / 32 + h;
            continue;
        }
        if (entry->dwKind != WORDLIST_WORD || !IsWordShown(entry->pWord))
            continue;
        // Only the first row of a drawn sheet can be a continuation. Its word stands on the sheet
        // before, so just the references from start.value on are formatted.
        const bool continued = draw && row == start.row && start.value > 0;
        if (!continued) {
            // A word standing on its own line keeps a line of references
            // with it.
            const int needed = separate ? 2 * h : h;
            // A column that is still empty takes the word even if it is too tall, since moving on
            // would only leave a blank column.
            if (m_nColumnY + needed > m_nColumnHeight && m_nColumnY > 0 && !NextColumn(draw))
                break;
            if (m_bPendingPage)
                Record(row, -1);
            if (draw)
                DrawText(m_wiBoldOutput.get(), m_boldWidths, m_nColumnLeft + m_nColumn * m_nColumnPitch,
                         m_nColumnTop + m_nColumnY, WordText(entry->pWord), m_nColumnTextWidth);
            if (separate)
                m_nColumnY += h;
        }
        measure.setFont(m_wiNormalAttribute->QtFont());
        SWIRect rect{0, 0, m_nColumnTextWidth, m_nColumnHeight};
        m_bContinuation = continued;
        // A copy, because the formatting moves y through its reference parameter, and
        // DrawReference sets it back to 0 at a column break.
        int y = m_nColumnY;
        const int result =
            FormatWordReferences(measure, mode, y, rect, entry->pWord, continued ? start.value : 0);
        m_bContinuation = false;
        if (result != 1)
            return false;
        m_nColumnY = y;
        // The last references may end below the column; the next row then starts in the next one.
        // If the page is already full, the loop condition ends the walk.
        if (m_nColumnY > m_nColumnHeight && !m_bPageFull && !NextColumn(draw))
            break;
    }
    return true;
}

// ---- counting and drawing --------------------------------------------------------

int CWIPrintHandler::GetSheetCount(QWidget* owner, CDC* attribute)
{
    return GetSheetCount(owner, nullptr, attribute, false);
}

int CWIPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool)
{
    if (!attribute)
        return 0;
    // Held for the whole count, so that DrawSheet leaves the half-built page list and the walk's
    // position alone.
    ++m_nReentrancy;
    if (m_pMessageUI && owner)
        m_pMessageUI->m_pOwner = owner;
    // Fetched at each count, so that a change of theme takes effect with the next one.
    if (!m_pGivenSetup)
        if (CBasePS* theme = printstate::GetThemeSetup(ThemePrintType::kWordIndex))
            m_pSetup = theme;
    m_pOutputDC = output;
    Relayout(output ? output : attribute, attribute, m_fZoom);
    m_pages.clear();
    m_bCancelled = false;
    const bool ok = Walk(SPageStart{}, false);
    // A cancelled or failed walk gives 0 sheets and drops the starts found so far; DrawSheet then
    // refuses any sheet number.
    m_nPageCount = ok ? static_cast<int>(m_pages.size()) : 0;
    if (!ok)
        m_pages.clear();
    --m_nReentrancy;
    return m_nPageCount;
}

// Draws one sheet from the record of the last count. A sheet without a record gives false; a call
// during a count gives true without drawing.
bool CWIPrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job)
{
    if (m_nReentrancy != 0)
        return true;
    // A call that comes in while another sheet is being drawn does not get the guard and returns
    // false.
    CDrxMutex guard(m_bBusy);
    if (!guard.IsOwner())
        return false;
    if (!output || !attribute)
        return false;
    m_pOutputDC = output;
    // Fonts and geometry are reused from sheet to sheet and rebuilt only for another attribute
    // context, another zoom or a layout marked dirty. The page starts are not counted again here.
    if (attribute != m_pAttributeDC || zoom != m_fZoom || IsLayoutDirty())
        Relayout(output, attribute, zoom);
    m_pOutputDC = output;
    if (sheet < 0 || sheet >= static_cast<int>(m_pages.size()))
        return false;
    // This and the values below are restored at the end, so that a mirrored back side does not
    // shift the sheets after it.
    const SRect keptText = m_rcText;
    const int32_t left = m_pSetup->nLeftMargin;
    const int32_t right = m_pSetup->nRightMargin;
    const int32_t position = m_pSetup->nPageNumPos;
    const int geometryLeft = m_nColumnLeft;
    if (backSide) {
        // Margins are in thousandths of an inch. With left 1500, right 1000 and 600 dpi the
        // columns move by -500 * 600 / 1000 = -300 pixels, to the left.
        m_nColumnLeft += (right - left) * m_dpiAttrX / 1000;
        Mirror(true);
    }
    const CWordIndexPS* setup = WordIndexSetup();
    const int numbering = setup ? setup->nPageNumbering : -1;
    // A numbering of 1 or more is the number of the first sheet: 5 prints 5 on sheet 0 and 8 on
    // sheet 3. Otherwise the job pointer carries the start number as a plain integer and is never
    // followed.
    const int number = sheet + (numbering >= 1 ? numbering : static_cast<int>(reinterpret_cast<intptr_t>(job)));
    // The bands and the frame from the page's rectangles, moved as a back
    // side moves the text: drawn from the columns' rectangle, the page
    // number would sit across the frame's top line.
    const int shift = m_rcText.left - keptText.left;
    SRect bands = m_rcBands;
    bands.left += shift;
    bands.right += shift;
    // Gets a copy, since the call takes the rectangle by reference and m_rcBands must stay as it
    // is for the next sheet.
    DrawWordIndexHeaderFooter(sheet, bands, number, {});
    if (m_pSetup->nBorderBody) {
        SRect frame = m_rcBody;
        frame.left += shift;
        frame.right += shift;
        DrawPageFrame(output, attribute, frame, zoom, true, false, true);
    }
    const bool ok = Walk(m_pages[static_cast<size_t>(sheet)], true);
    // One bar fewer than there are columns, each a gap behind the column's text. With the text
    // 1921 wide, the gap 37 and the bar 10, the next text starts at 1921 + 37 + 10 + 37 = 2005,
    // the column pitch.
    if (m_pSetup->nBorderBody && m_nSeparatorWidth > 0)
        for (int column = 0; column + 1 < Columns(); ++column)
            FillVerticalBar(output, attribute,
                            m_nColumnLeft + column * m_nColumnPitch + m_nGap + m_nColumnTextWidth,
                            m_nColumnTop - m_nGap, m_nColumnTop + m_nColumnHeight + m_nGap, m_nSeparatorWidth,
                            Qt::black, zoom);
    m_rcText = keptText;
    m_nColumnLeft = geometryLeft;
    m_pSetup->nLeftMargin = left;
    m_pSetup->nRightMargin = right;
    m_pSetup->nPageNumPos = position;
    return ok;
}

// ---- with the transcript's cover -----------------------------------------------------

CPVXWIPrintHandler::CPVXWIPrintHandler(CTXFile* file, std::shared_ptr<IWIWordList> rows, bool showProgress,
                                       CBasePS* setup)
    : CWIPrintHandler(std::move(rows), nullptr, showProgress, setup),
      m_pFile(file),
      m_pAux(std::make_unique<CTXAuxData>()),
      m_pCover(std::make_unique<CRTFPrintHandler>(false, true))
{
    m_pCover->SetSinglePage(true);
    m_pCover->SetStoredPrintType(7);
    m_nStoredPrintType = kPrintTypeCover;
    // The cover part is no handler of its own to the program.
    printstate::SetCurrentPrintSetup(m_pSetup);
    // Brings changes of the word index page setup to Consume.
    Subscribe(DrxEventType::kPageSetupWordIndex, DrxEventCode::kChanged);
    if (!m_pFile)
        return;
    SetDocumentTitle(m_pFile->GetFileName());
    uint16_t option = 0;
    // Without a readable header or a cover in it, the cover part gets no text here; SetCoverPage
    // can still supply one.
    if (m_pFile->ReadHeader(*m_pAux, option, false) && m_pAux->CoverPageRtf.Present())
        m_pCover->SetRTF(m_pAux->CoverPageRtf.c_str(), m_pAux->CoverPageRtf.Length);
}

void CPVXWIPrintHandler::Consume(CDrxEvent* event)
{
    // Only marks the layouts dirty. The page starts stay those of the last count until
    // GetSheetCount runs again.
    if (event && event->GetType() == DrxEventType::kPageSetupWordIndex)
        RefreshLayout();
}

void CPVXWIPrintHandler::SetCoverPage(const char* rtf, uint32_t length)
{
    m_pCover->SetRTF(rtf, length);
}

CPVXWIPrintHandler::~CPVXWIPrintHandler() = default;

int CPVXWIPrintHandler::PrintedCoverSheets()
{
    // The setup is asked at each call, so switching the cover off shifts the sheet numbers at
    // once, without a new count.
    return m_pSetup->nNoCoverPagePrint ? 0 : m_nCoverSheets;
}

int CPVXWIPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex)
{
    // Counted even when the cover is not to print, so the number is there if the setup later turns
    // it on.
    m_nCoverSheets = static_cast<uint16_t>(m_pCover->GetSheetCount(owner, output, attribute, false));
    return PrintedCoverSheets() + CWIPrintHandler::GetSheetCount(owner, output, attribute, padForDuplex);
}

bool CPVXWIPrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job)
{
    const int covers = PrintedCoverSheets();
    if (sheet < covers)
        return m_pCover->DrawSheet(output, attribute, sheet, zoom, backSide, job);
    // With 2 cover sheets, sheet 2 is the word index's sheet 0, so its page numbers start after
    // the cover.
    return CWIPrintHandler::DrawSheet(output, attribute, sheet - covers, zoom, backSide, job);
}

int CPVXWIPrintHandler::PageNumberToSheet(int number, uint32_t)
{
    const int covers = PrintedCoverSheets();
    if (number <= covers && covers > 0)
        return number - 1;
    // Word-index page numbers count from the first word-index sheet; a
    // cover not printed takes no sheet.
    return covers + number - 1;
}

void CPVXWIPrintHandler::RefreshLayout()
{
    // The next sheet lays itself out again; the contexts of the last
    // layout may be gone by now.
    m_pCover->SetLayoutDirty(true);
    SetLayoutDirty(true);
}
