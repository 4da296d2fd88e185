// The transcript display control's movement: the top page and offset, the
// vertical bar over the whole transcript, pixel, line and page steps,
// horizontal scrolling, keys, bringing a line into view, the zoom and the
// embedding interface.
#include "txcontrol/txui.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "contentwnd/tnwax.h"
#include "adapters/ui/window.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "txview/txscroll.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// The source module the control's exceptions name.
constexpr const char* kModule = "TXUI";

// SetPageAt reads index->value right after its check, which holds only because this function never
// returns.
[[noreturn]] void Raise(const char* message, const char* method)
{
    ThrowSDExceptionFn(kSDErrorGeneral, message, method, kModule, 0);
}

// Points order by page, then line; columns do not count here.
int CompareLines(uint32_t pageA, uint32_t lineA, uint32_t pageB, uint32_t lineB)
{
    if (pageA != pageB)
        return pageA < pageB ? -1 : 1;
    if (lineA != lineB)
        return lineA < lineB ? -1 : 1;
    return 0;
}

}  // namespace

// --- page heights and the position pair ---

std::vector<CTranscriptUI::NavPageRows>& CTranscriptUI::GetPageRowCounts()
{
    // A transcript that grows (a realtime feed) is measured again.
    const uint32_t count = m_pTranscript ? m_pTranscript->GetPageCount() : 0;
    // The cache stands for one transcript, one aux data object and one page count. A change in any
    // of the three resets every entry to unknown, so pages are measured again when next asked for.
    if (m_navRowsOf == m_pTranscript && m_navRowsAux == m_pAuxData.get() && m_navPageRows.size() == count)
        return m_navPageRows;
    m_navPageRows.assign(count, NavPageRows{});
    m_navRowsOf = m_pTranscript;
    m_navRowsAux = m_pAuxData.get();
    return m_navPageRows;
}

// Reads a page the first time its rows are wanted and answers from the cache afterwards. The index
// must lie below the size of GetPageRowCounts(), as there is no bounds check here. The reference
// points into the cached vector, so it must not be kept across a reset of the cache.
const CTranscriptUI::NavPageRows& CTranscriptUI::GetPageRows(uint32_t pageIndex)
{
    std::vector<NavPageRows>& rows = GetPageRowCounts();
    NavPageRows& entry = rows[pageIndex];
    if (!entry.known) {
        // Marked before the read, so a page that GetPage() cannot deliver is not tried again on
        // every call; it keeps its initial counts.
        entry.known = true;
        if (CTranscriptPage* page = m_pTranscript->GetPage(pageIndex)) {
            NotePageRead(*page);
            entry.rows = page->wRowCount;
            entry.timestampRows = page->wText2Count;
            m_pTranscript->ReleasePage(page);
        }
        // ComputeScrollRange() counts an unread page as having one row. A page that turns out to
        // be empty contradicts that guess, so the range must be computed again.
        if (entry.rows == 0)
            m_bRangeStale = true;
    }
    return entry;
}

// Height in pixels of a whole page at the current zoom. With 25 rows, 3 timestamp rows of their
// own, a row height of 16 and the separator on, it is 400 + 48 + 8 = 456.
int CTranscriptUI::GetCachedPageHeight(uint32_t pageIndex)
{
    // This also covers a missing transcript: the count is then zero, so GetPageRows() is not
    // reached with a null pointer.
    if (pageIndex >= GetPageRowCounts().size())
        return 0;
    const NavPageRows& rows = GetPageRows(pageIndex);
    const int h = GetLineHeight();
    int height = int(rows.rows) * h;
    if (IsShowTimestamps() && IsTimestampOwnRow())
        height += int(rows.timestampRows) * h;
    // The same 8 pixels are added after each page in WalkRows() in txuiselect.cpp. The two must
    // agree, or hit testing and inverted cells drift away from the scroll position.
    if (m_bPageSeparator)
        height += 8;
    return height;
}

// Stores the view's position: a page and the pixels scrolled past that page's top. Both fields are
// written before OnPageChanged(), so a handler reads the new pair. With notify set the call is
// made even if the page stays the same.
void CTranscriptUI::SetTopPair(uint32_t page, int offset, bool notify)
{
    const bool changed = page != m_wTopPage;
    m_wTopPage = static_cast<uint16_t>(page);
    m_nTopOffset = offset;
    if (changed || notify)
        OnPageChanged(page);
}

// A model over the control's pair; the caller writes the result back.
static CTxScrollModel MakeModel(CTranscriptUI& ui, uint32_t pages, int pageSize, uint32_t top, int offset)
{
    // The model asks the control for heights through a captured reference, so it must not outlive
    // the control. The callers here keep it as a local variable for one movement.
    CTxScrollModel model([&ui](uint32_t page) { return ui.GetCachedPageHeight(page); }, {});
    model.SetPageCount(pages);
    model.SetPageSize(pageSize);
    model.SetTop(top, offset);
    return model;
}

int CTranscriptUI::ScrollPageSizeFor(int pageCount)
{
    return TxScrollPageSize(pageCount);
}

int CTranscriptUI::ComputeScrollRange()
{
    if (m_pTranscript == nullptr)
        return 0;
    // Pages not read yet count as pages with rows; the last page is read,
    // as the bar's end stands on its height.
    const uint32_t pages = uint32_t(GetPageRowCounts().size());
    // Run for its side effect of filling the last page's entry, so its true row count enters the
    // range below instead of the guess of one row.
    if (pages > 0)
        GetPageRows(pages - 1);
    // Cleared only after the last page has been read, since that read can itself set the flag when
    // the page is empty.
    m_bRangeStale = false;
    const std::vector<NavPageRows>& rows = m_navPageRows;
    std::vector<uint32_t> counts;
    counts.reserve(rows.size());
    for (const NavPageRows& r : rows)
        counts.push_back(r.known ? r.rows : 1u);
    const int range = TxComputeScrollRange(counts, GetLineHeight(), GetClientSize().height(), m_nScrollPageSize);
    SDLogPPDebugF("ComputeScrollRange(): m_nScrollPageSize: %d nScroll: %d", m_nScrollPageSize, range);
    return range;
}

void CTranscriptUI::SetScrollPosition(int position, int flag)
{
    // Read before the bar moves, because OnVScrollChanged() is given both the old and the new
    // position.
    const int old = GetScrollPos(true);
    SetScrollPos(true, position, true);
    OnVScrollChanged(flag, old, position);
}

void CTranscriptUI::ScrollToPosition(int position)
{
    if (m_pTranscript == nullptr)
        return;
    const uint32_t pages = m_pTranscript->GetPageCount();
    // The scroll page size is raised to at least 1 wherever a model is built, so the model does
    // not get a page of zero units.
    CTxScrollModel model = MakeModel(*this, pages, std::max(1, m_nScrollPageSize), m_wTopPage, m_nTopOffset);
    if (!model.ScrollToPosition(position))
        return;
    SetTopPair(model.TopPage(), model.TopOffset(), false);
    Invalidate(true);
    // The bar stays where it was put; the pair is what it stands for.
    SetScrollPosition(std::max(0, position), 1);
}

void CTranscriptUI::UpdateScrollPosition(int flag)
{
    if (m_pTranscript == nullptr)
        return;
    // The bar follows the pixel position; the pair is not re-derived from
    // it, so a line step keeps its pixels even when a scroll unit is taller
    // than a row (transcripts of thousands of pages).
    CTxScrollModel model = MakeModel(*this, m_pTranscript->GetPageCount(), std::max(1, m_nScrollPageSize),
                                     m_wTopPage, m_nTopOffset);
    SetScrollPosition(model.Position(), flag);
}

// Moves the view by dy pixels, down when positive. The model works out the new pair and how far it
// could really go. The repaint argument does not decide whether the window is drawn: it only
// becomes the flag, 1 or 0, that reaches OnVScrollChanged().
void CTranscriptUI::ScrollByPixels(int dy, bool repaint)
{
    if (dy == 0 || m_pTranscript == nullptr)
        return;
    CTxScrollModel model = MakeModel(*this, m_pTranscript->GetPageCount(), std::max(1, m_nScrollPageSize),
                                     m_wTopPage, m_nTopOffset);
    const int moved = model.ScrollByPixels(dy);
    SetTopPair(model.TopPage(), model.TopOffset(), false);
    // The window is shifted by the distance the model moved, not by dy, so the pixels on screen
    // still match the pair when the movement stops short at an end of the transcript.
    if (moved != 0)
        ScrollWindow(0, -moved);
    UpdateScrollPosition(repaint ? 1 : 0);
}

void CTranscriptUI::ScrollHorizontally(int dx)
{
    int minimum = 0, maximum = 0, position = 0, track = 0;
    // Without bar information the limit is worked out from the page width, in the same way as
    // OnSize() does it.
    if (!GetScrollInfo(false, minimum, maximum, position, track))
        maximum = std::max(0, m_nPageWidth - GetClientSize().width());
    // The step is cut to what is left. At offset 30 a dx of -50 gives target 0, so dx becomes -30
    // and the window content moves 30 pixels to the right.
    const int target = std::clamp(m_nHorzOffset + dx, 0, std::max(0, maximum));
    dx = target - m_nHorzOffset;
    m_nHorzOffset = target;
    if (dx != 0)
        ScrollWindow(-dx, 0);
    SetScrollPos(false, m_nHorzOffset, true);
}

// --- bars, keys and the wheel ---

void CTranscriptUI::OnVScroll(QWidget*, int, int code, int position)
{
    int minimum = 0, maximum = 0, barPos = 0, track = 0;
    if (!GetScrollInfo(true, minimum, maximum, barPos, track))
        return;
    const int h = GetLineHeight();
    switch (code) {
    case SB_LINEUP:
        // Refused only at the very top: bar units are not pixels.
        if (m_wTopPage == 0 && m_nTopOffset <= 0)
            return;
        ScrollByPixels(-h, true);
        break;
    case SB_LINEDOWN:
        // The test looks at the bar position alone; the row height is only logged.
        if (barPos >= maximum) {
            SDLogPPDebugF("OnVScroll, SB_LINEDOWN: returning because pos: %d + GetLineHeight(): %d > max: %d",
                          barPos, h, maximum);
            return;
        }
        ScrollByPixels(h, true);
        break;
    case SB_PAGEUP:
        ScrollByPixels(-GetClientSize().height(), true);
        break;
    case SB_PAGEDOWN:
        ScrollByPixels(GetClientSize().height(), true);
        break;
    case SB_THUMBPOSITION:
    // Both thumb codes use the position handed in by the caller, not the one read from the bar
    // above.
    case SB_THUMBTRACK:
        ScrollToPosition(position);
        break;
    // Unknown codes leave here, so they neither repaint nor take the focus.
    default:
        return;
    }
    UpdateWindow();
    if (m_bFocusOnScroll)
        SetFocus();
}

void CTranscriptUI::OnHScroll(int, int code, int position)
{
    switch (code) {
    case SB_LINELEFT:
        ScrollHorizontally(-GetCharWidth());
        break;
    case SB_LINERIGHT:
        ScrollHorizontally(GetCharWidth());
        break;
    case SB_PAGELEFT:
        ScrollHorizontally(-GetClientSize().width());
        break;
    case SB_PAGERIGHT:
        ScrollHorizontally(GetClientSize().width());
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb gives an absolute position but ScrollHorizontally() takes a step: position 120
        // at offset 80 becomes 40.
        ScrollHorizontally(position - m_nHorzOffset);
        break;
    default:
        return;
    }
    UpdateWindow();
    if (m_bFocusOnScroll)
        SetFocus();
}

void CTranscriptUI::OnKeyDown(int key, int repeatCount, int flags)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab in either direction is passed on to the parent window as a key message. The repeat
        // count fills the low 16 bits and the flags the bits above: a count of 1 with flags 0x0F
        // gives 0x000F0001.
        if (QWidget* parent = GetParentWidget())
            SendMessage(WindowFromWidget(parent), kWmKeyDown, kVkTab,
                        static_cast<intptr_t>((repeatCount & 0xFFFF) | (static_cast<uint32_t>(flags) << 16)));
        break;
    case Qt::Key_PageUp:
        ScrollByPixels(-GetClientSize().height(), true);
        break;
    case Qt::Key_PageDown:
        ScrollByPixels(GetClientSize().height(), true);
        break;
    case Qt::Key_End:
        // The position counts one scroll page for every page before the last: 10 pages with a
        // scroll page size of 100 give 900. The count is checked first because subtracting 1 from
        // an unsigned zero would wrap.
        if (m_pTranscript && m_pTranscript->GetPageCount() > 0)
            ScrollToPosition((m_pTranscript->GetPageCount() - 1) * std::max(1, m_nScrollPageSize));
        break;
    case Qt::Key_Home:
        ScrollToPosition(0);
        break;
    case Qt::Key_Left:
        ScrollHorizontally(-GetCharWidth());
        break;
    case Qt::Key_Right:
        ScrollHorizontally(GetCharWidth());
        break;
    case Qt::Key_Up:
        ScrollByPixels(-GetLineHeight(), true);
        break;
    case Qt::Key_Down:
        ScrollByPixels(GetLineHeight(), true);
        break;
    default:
        break;
    }
    UpdateWindow();
}

// --- size and zoom ---

void CTranscriptUI::OnSize()
{
    // Both ranges are set before the offset is corrected, because ScrollHorizontally() clamps to
    // the maximum it reads back from the bar.
    SetScrollRange(true, 0, ComputeScrollRange(), true);
    const int horzMax = std::max(0, m_nPageWidth - GetClientSize().width());
    SetScrollRange(false, 0, horzMax, true);
    // A wider window can leave the offset past the new end. With a page of 900 and a client width
    // of 700 the maximum is 200, so an offset of 260 is pulled back by 60.
    if (m_nHorzOffset > horzMax)
        ScrollHorizontally(horzMax - m_nHorzOffset);
}

void CTranscriptUI::SetZoom(int percentage)
{
    // Fonts of no height and divisions by a zero row height lie below the
    // lower bound.
    percentage = std::clamp(percentage, kMinZoom, kMaxZoom);
    CreateFonts(percentage);
    m_nZoom = percentage;
    // Before the window exists the fonts and the zoom value are kept, and the layout steps that
    // follow are skipped.
    if (m_window == nullptr)
        return;
    // The offset was counted in pixels of the old row height. The view restarts at the top of the
    // same page instead of at an unrelated row.
    m_nTopOffset = 0;
    const int charWidth = GetCharWidth();
    m_nPageWidth = charWidth * m_nColumns + m_nTextLeft;
    const int stampWidth = m_pTranscript ? m_nWidestStampRead : 0;
    // One unit is added as a gap after the widest stamp read so far, so 8 becomes 9. With
    // timestamps hidden or none read the column takes no room.
    m_nTimestampWidth = IsShowTimestamps() && stampWidth > 0 ? stampWidth + 1 : 0;
    m_nPageNumberDigits = GetPageNumberDigits();
    m_nTextLeft = GetTextLeft(charWidth);
    Invalidate(true);
    OnSize();
}

int CTranscriptUI::GetZoom()
{
    return m_nZoom;
}

// --- positions and lines ---

void CTranscriptUI::GetTopPosition(uint16_t& page, int& offset)
{
    page = m_wTopPage;
    offset = m_nTopOffset;
}

// The pair is stored as given, with no check against the page count or page height, so the caller
// must pass a valid position. OnPageChanged() is called even for the same page.
void CTranscriptUI::SetTopPosition(uint16_t page, int offset)
{
    SetTopPair(page, offset, true);
    Invalidate(true);
    UpdateScrollPosition(1);
}

void CTranscriptUI::GetTopLine(uint32_t& page, uint32_t& line, int mode)
{
    CTranscriptPoint point(m_wTopPage, 0, 0);
    // Mode 0 asks for the row at the top edge, even if it is partly cut off. Otherwise the probe
    // is one row height less a pixel lower and finds the first row whose top is in view: with
    // height 16 and rows at -5 and 11, y = 15 gives the second.
    HitTest(0, mode ? GetLineHeight() - 1 : 0, point);
    page = point.GetPage();
    line = point.GetLine();
}

void CTranscriptUI::GetBottomLine(uint32_t& page, uint32_t& line, int mode)
{
    CTranscriptPoint point(m_wTopPage, 0, 0);
    const int bottom = GetClientSize().height();
    // If the transcript ends above this point, HitTest() keeps the last row it walked, so the
    // answer is then the transcript's last line.
    HitTest(0, mode ? bottom - GetLineHeight() + 1 : bottom, point);
    page = point.GetPage();
    line = point.GetLine();
}

// Gives the client rectangle of a line's first row, or an empty one when the line is not within
// the view or cannot be found. GoToPageLine() uses the empty result to tell that it has to jump.
void CTranscriptUI::GetLineRect(uint32_t page, uint32_t line, QRect& rect)
{
    rect = QRect();
    if (m_pTranscript == nullptr)
        return;
    uint32_t topPage = 0, topLine = 0, bottomPage = 0, bottomLine = 0;
    GetTopLine(topPage, topLine, 0);
    GetBottomLine(bottomPage, bottomLine, 0);
    if (CompareLines(page, line, bottomPage, bottomLine) > 0 || CompareLines(page, line, topPage, topLine) < 0)
        return;
    int32_t row = 0;
    if (line != 0 && !m_pTranscript->GetRowIndex(page, line, 0, row))
        return;
    // Adds up everything between the view's top and the line. With an offset of 40, row 3 of
    // height 16 and two pages of 400 before it, the top is -40 + 48 + 800 = 808.
    int top = -m_nTopOffset + row * GetLineHeight();
    for (uint32_t p = m_wTopPage; p < page; ++p)
        top += GetCachedPageHeight(p);
    const QSize client = GetClientSize();
    // QRect built from two points includes both corners, hence the -1 on the right and bottom.
    rect = QRect(QPoint(m_nTextLeft - m_nHorzOffset, top), QPoint(client.width() - 1, top + GetLineHeight() - 1));
}

// Brings a line to the view's top, or a third of the way down when atTop is false. It tries the
// cheapest movement first: a short scroll within the top page, then a scroll to a line already on
// screen, and last a jump with a full repaint.
void CTranscriptUI::GoToPageLine(uint32_t page, uint32_t line, bool repaint, bool atTop)
{
    if (m_pTranscript == nullptr)
        return;
    const uint32_t pages = m_pTranscript->GetPageCount();
    if (pages == 0)
        return;
    if (page >= pages)
        page = pages - 1;
    // Line 0 is the page's top (the paging operations ask for it); the
    // transcript would answer the row after the page's last for it.
    int32_t row = 0;
    // A failed lookup also ends up at row 0, so an unknown line shows the start of its page.
    if (line == 0 || !m_pTranscript->GetRowIndex(page, line, 0, row))
        row = 0;
    const int h = GetLineHeight();
    const int clientHeight = GetClientSize().height();
    const int lift = atTop ? 0 : clientHeight / 3;
    // Measured from the top of the page, so it can be negative: row 2 of height 16 in a view of
    // 600 gives 32 - 200 = -168.
    const int target = row * h - lift;

    // Scrolls only when the distance is less than a view minus one row, so part of what is on
    // screen can be kept.
    if (page == m_wTopPage && std::abs(m_nTopOffset - target) < clientHeight - h) {
        ScrollByPixels(target - m_nTopOffset, repaint);
        return;
    }
    QRect rect;
    GetLineRect(page, line, rect);
    if (!rect.isEmpty()) {
        ScrollByPixels(rect.top() - lift, repaint);
        return;
    }
    // A jump. A target above the page's top (its first lines, shown a third
    // down) starts the view on the pages before, so those are drawn.
    CTxScrollModel model = MakeModel(*this, pages, std::max(1, m_nScrollPageSize), page, 0);
    model.ScrollByPixels(target);
    SetTopPair(model.TopPage(), model.TopOffset(), true);
    Invalidate(true);
    UpdateScrollPosition(repaint ? 1 : 0);
}

// --- the embedding interface ---

uint32_t CTranscriptUI::GetVisibleTopPage()
{
    // Pixel steps stop with the top at the end of the page before the last
    // (the start of the last page): paging counts that as the last page.
    if (m_pTranscript == nullptr)
        return m_wTopPage;
    const uint32_t pages = m_pTranscript->GetPageCount();
    uint32_t page = m_wTopPage;
    int offset = m_nTopOffset;
    // Works on copies, so the stored pair is not changed. With 3 pages, top page 1 and an offset
    // equal to its height of 456, the answer is page 2. The last page is never stepped over.
    while (page + 1 < pages && offset >= GetCachedPageHeight(page)) {
        offset -= GetCachedPageHeight(page);
        ++page;
    }
    return page;
}

void CTranscriptUI::ScrollTo(const std::shared_ptr<IContentLocation>& location)
{
    // The cast gives null both for an empty pointer and for a location of another kind; either is
    // ignored.
    const auto* tx = dynamic_cast<const ITranscriptLocation*>(location.get());
    if (tx == nullptr)
        return;
    const CTranscriptPoint point = tx->GetRange()->GetStart();
    GoToPageLine(point.GetPage(), point.GetLine(), true, false);
}

// Shows the start of the page before at the view's top. Without a transcript it does nothing, but
// on the first page it raises, so callers must expect an exception there.
void CTranscriptUI::PrevPage()
{
    if (m_pTranscript == nullptr)
        return;
    const uint32_t top = GetVisibleTopPage();
    if (top == 0)
        Raise("Cannot move to previous page, current page is 1.", "PrevPage()");
    GoToPageLine(top - 1, 0, true, true);
}

void CTranscriptUI::NextPage()
{
    if (m_pTranscript == nullptr)
        return;
    const uint32_t top = GetVisibleTopPage();
    // Comparing top + 1 with the count, rather than top with the count less 1, avoids an unsigned
    // wrap when there are no pages.
    if (top + 1 >= m_pTranscript->GetPageCount())
        Raise("Cannot move to next page, current page is last page.", "NextPage()");
    GoToPageLine(top + 1, 0, true, true);
}

// This and the other report item, report copy and fit operations only pass their own name to
// RaiseNotImplemented().
void CTranscriptUI::PrevReportItem()
{
    RaiseNotImplemented("PrevReportItem()", kModule);
}

void CTranscriptUI::NextReportItem()
{
    RaiseNotImplemented("NextReportItem()", kModule);
}

void CTranscriptUI::FitToWidth()
{
    RaiseNotImplemented("FitToWidth()", kModule);
}

void CTranscriptUI::FitToHeight()
{
    RaiseNotImplemented("FitToHeight()", kModule);
}

void CTranscriptUI::Zoom(float factor)
{
    // The cast drops the fraction, so 1.255 becomes 125, and SetZoom() then clamps the result. The
    // other GetZoom() can therefore report a different factor from the one given here.
    SetZoom(static_cast<int>(factor * 100));
}

void CTranscriptUI::GetZoom(float& factor)
{
    factor = static_cast<float>(m_nZoom) / 100.0f;
}

void CTranscriptUI::CopyActiveReportItemToClipboardWithCitation()
{
    RaiseNotImplemented("CopyActiveReportItemToClipboardWithCitation()", kModule);
}

void CTranscriptUI::CopyFullReportToClipboardWithCitation()
{
    RaiseNotImplemented("CopyFullReportToClipboardWithCitation()", kModule);
}

void CTranscriptUI::GetPageCount(uint32_t& count)
{
    count = m_pTranscript ? m_pTranscript->GetPageCount() : 0;
}

void CTranscriptUI::GetCurrentPage(uint32_t& number)
{
    // Gives the transcript's own page number, not the index, and 0 without a transcript. It starts
    // from GetVisibleTopPage(), so it agrees with the page that PrevPage() and NextPage() count
    // from.
    number = m_pTranscript ? PageNumberOfIndex(*m_pTranscript, TxPageIndex(uint16_t(GetVisibleTopPage()))).value : 0;
}

void CTranscriptUI::SetPageAt(uint32_t number)
{
    if (m_pTranscript == nullptr)
        return;
    // The two checks tell different failures apart. If the numbers run from 5 to 20 and 12 is
    // missing, 30 fails here and 12 fails at the lookup. Widening to 64 bits keeps large unsigned
    // numbers from turning negative.
    if (int64_t(number) < m_nFirstPageNumber || int64_t(number) > m_nLastPageNumber)
        Raise("Invalid page number.", "SetPageAt()");
    const std::optional<TxPageIndex> index = PageIndexOfNumber(*m_pTranscript, TxPageNumber(number));
    if (!index)
        Raise("Page number not in file.", "SetPageAt()");
    GoToPageLine(index->value, 0, true, false);
}

// Does the same lookup as SetPageAt() but answers false instead of raising, for callers that treat
// an unknown number as an ordinary result.
bool CTranscriptUI::GoToPageNumber(TxPageNumber number)
{
    if (m_pTranscript == nullptr)
        return false;
    const std::optional<TxPageIndex> index = PageIndexOfNumber(*m_pTranscript, number);
    if (!index)
        return false;
    GoToPageLine(index->value, 0, true, false);
    return true;
}

void CTranscriptUI::GetReportItems(intptr_t)
{
    RaiseNotImplemented("GetReportItems()", kModule);
}

void CTranscriptUI::GetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("GetActiveReportItem()", kModule);
}

void CTranscriptUI::SetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("SetActiveReportItem()", kModule);
}
