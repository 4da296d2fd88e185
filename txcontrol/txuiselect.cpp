// The transcript display control's text handling: window points to
// transcript points, the mouse selection (by character in the text, by line
// in the number margin) shown by inverting character cells, find and copy.
#include "txcontrol/txui.h"

#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "shellbase/txoptions.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txtext.h"
#include "util/ui/messagebox.h"
#include "txview/txfind.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

// The wait cursor for the length of a search.
class CDrxWaitCursor {
public:
    CDrxWaitCursor()
    {
        // Override cursors need a QApplication; with a plain core application, or none, the cast
        // gives null and nothing is set.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~CDrxWaitCursor()
    {
        // Qt keeps override cursors on a stack, so only an object that pushed one may pop one.
        if (m_set)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take away someone else's override.
    CDrxWaitCursor(const CDrxWaitCursor&) = delete;
    CDrxWaitCursor& operator=(const CDrxWaitCursor&) = delete;

private:
    bool m_set = false;
};

constexpr int kDragTimer = 1;
// While the button is held, each tick repeats the last mouse position, so this period sets how
// fast a drag at the edge keeps scrolling.
constexpr int kDragPeriodMs = 75;

}  // namespace

// Calls row(page index, line, first column, end column, y) for every row
// from the view's top while y stays at or above limit; a timestamp row of
// its own is reported with first = end = -1. The callback answers false to
// stop.
template <class RowFn>
static void WalkRows(CTXFile& tx, uint32_t topPage, int topOffset, int rowHeight,
                     bool ownTimestampRows, bool separator, int limit, RowFn&& row)
{
    const uint32_t pages = tx.GetPageCount();
    // The walk starts at the top page's first row, which lies above the window when the offset is
    // positive. Rows with a negative y are therefore reported too, and callbacks must allow for
    // them.
    int y = -topOffset;
    for (uint32_t index = topPage; index < pages && y <= limit; ++index) {
        CTranscriptPage* page = tx.GetPage(index);
        if (page == nullptr)
            break;
        bool go = true;
        for (const CNumberedLine* line = page->GetFirstLine(); go && line && y <= limit; line = line->GetNext()) {
            if (ownTimestampRows && line->GetText2Length() > 0) {
                go = row(index, *line, -1, -1, y);
                y += rowHeight;
            }
            uint32_t first = 0;
            // The flag starts as true, so even an empty line yields one row. GetRowEnd() then sets
            // the row's end and whether another row follows.
            for (bool more = true; go && more && y <= limit;) {
                uint32_t end = first;
                line->GetRowEnd(first, end, more);
                go = row(index, *line, int(first), int(end), y);
                y += rowHeight;
                // The column at the end belongs to neither row: a row from 0 to 40 is followed by
                // one that starts at 41.
                first = end + 1;
            }
        }
        // Released before the stop is acted on, so a callback that ends the walk does not leave
        // the page held.
        tx.ReleasePage(page);
        if (!go)
            break;
        if (separator)
            y += 8;
    }
}

// Every row starting at or above y overwrites the point, so the last one walked wins. If no row
// qualifies, as with a y above the first row, the point keeps what the caller put in it; callers
// therefore fill it beforehand.
void CTranscriptUI::HitTest(int x, int y, CTranscriptPoint& point)
{
    if (m_pTranscript == nullptr)
        return;
    const TXTextMetrics tm = GetTextMetrics();
    // At least 1, because the column is found by dividing by this width.
    const int w = std::max(1, tm.tmAveCharWidth);
    const int h = std::max(1, tm.tmHeight);
    // Columns count from 4 pixels left of the text, so the last pixels of a
    // cell already give the next column.
    const int xrel = x + m_nHorzOffset - m_nTextLeft - m_nTextIndent + 4;
    WalkRows(*m_pTranscript, m_wTopPage, m_nTopOffset, h, IsShowTimestamps() && IsTimestampOwnRow(),
             m_bPageSeparator != 0, y, [&](uint32_t page, const CNumberedLine& line, int f, int e, int y0) {
                 if (f < 0) {
                     point.Set(page, line.bLineNumber, 0);
                 } else if (y0 + h < y) {
                     // The position lies below this row. The value stays only if no later row
                     // replaces it, so a click under the last line gives that line's end.
                     point.Set(page, line.bLineNumber, uint32_t(e));
                 } else {
                     // Left of the text gives the row's first column, and beyond its end gives the
                     // end column. For a row from 41 to 81 with cells of 8, an xrel of 50 gives 41
                     // + 6 = 47.
                     const int col = xrel < 0 ? f : f + std::min(xrel / w, e - f);
                     point.Set(page, line.bLineNumber, uint32_t(col));
                 }
                 return true;
             });
}

// Inverts the part of one row that lies within the range. The whole row is assumed first, then cut
// where the range starts or ends on this line. Rows of a wrapped line share a line number, so
// columns are taken relative to the row's first column.
void CTranscriptUI::InvertSelectionCells(QPainter& dc, int y, const CNumberedLine& line, int firstColumn,
                                         int endColumn, uint32_t page, const TXTextMetrics& tm,
                                         const CTranscriptRange& range)
{
    const CTranscriptPoint& start = range.GetStart();
    const CTranscriptPoint& end = range.GetEnd();
    const uint32_t number = line.bLineNumber;
    const int width = endColumn - firstColumn;
    int from = 0;
    int to = width;
    if (start.GetPage() == page && start.GetLine() == number)
        from = int(start.GetColumn()) - firstColumn;
    // For a row from 41 to 81, an end at column 60 gives 19. The end column 255 used by margin
    // selection is cut to the row's width, and an end on an earlier row turns negative and is
    // dropped below.
    if (end.GetPage() == page && end.GetLine() == number)
        to = std::min(int(end.GetColumn()) - firstColumn, width);
    if (from > width)
        return;
    from = std::max(from, 0);
    if (from >= to)
        return;
    if (page < start.GetPage() || page > end.GetPage())
        return;
    if (page == start.GetPage() && number < start.GetLine())
        return;
    if (page == end.GetPage() && number > end.GetLine())
        return;
    const int left = m_nTextLeft + m_nTextIndent - m_nHorzOffset;
    const int w = tm.tmAveCharWidth;
    InvertRect(dc, QRect(QPoint(left + w * from, y), QPoint(left + w * to - 1, y + tm.tmHeight - 1)));
}

// Inverting the same cells twice restores them. The selection code relies on this: it inverts the
// old range to remove it and the new one to show it, so each call must match what is on screen.
void CTranscriptUI::InvertSelection(const CTranscriptRange& range)
{
    if (m_pTranscript == nullptr || range.GetStart() == range.GetEnd())
        return;
    QPainter dc;
    // Without a frame there is nothing on screen to change: the next paint
    // draws the selection as it then is.
    if (!BeginFrameDraw(dc))
        return;
    const TXTextMetrics tm = GetTextMetrics();
    const int bottom = GetClientSize().height();
    WalkRows(*m_pTranscript, m_wTopPage, m_nTopOffset, std::max(1, tm.tmHeight),
             IsShowTimestamps() && IsTimestampOwnRow(), m_bPageSeparator != 0, bottom - 1,
             [&](uint32_t page, const CNumberedLine& line, int f, int e, int y0) {
                 // Timestamp rows, marked by a negative first column, are not inverted, and
                 // neither are rows wholly above the window.
                 if (f >= 0 && y0 + tm.tmHeight > 0)
                     InvertSelectionCells(dc, y0, line, f, e, page, tm, range);
                 return true;
             });
    EndFrameDraw(dc);
}

// --- the selection ---

bool CTranscriptUI::HasSelection()
{
    return m_anchor != m_active;
}

// Returns the selection in order, but may also change the stored one: when it ends at column 0 the
// end moves back to the line above. Find and the copy methods all read the selection through here.
void CTranscriptUI::GetSelection(CTranscriptRange& range)
{
    range = CTranscriptRange(m_anchor, m_active);
    if (range.GetEnd().GetColumn() != 0 || !HasSelection())
        return;
    // A selection dragged to the start of a line ends at the end of the line
    // above; the stored point that held the end takes the moved value.
    CTranscriptPoint moved = range.GetEnd();
    MovePointToPreviousLineEnd(moved, m_pTranscript);
    if (moved == range.GetEnd())
        return;
    // Either stored point can be the later one. After a drag upwards it is the anchor, so that is
    // the one to move.
    if (m_active >= m_anchor) {
        m_active = moved;
        range = CTranscriptRange(m_anchor, m_active);
    } else {
        m_anchor = moved;
        range = CTranscriptRange(m_active, m_anchor);
    }
}

void CTranscriptUI::SetSelection(const CTranscriptRange& range)
{
    const CTranscriptRange current(m_anchor, m_active);
    if (range == current)
        return;
    // The old range has to be inverted while it is still what the screen shows; the new one is
    // inverted after the points are stored.
    InvertSelection(current);
    m_anchor = range.GetStart();
    m_active = range.GetEnd();
    InvertSelection(CTranscriptRange(m_anchor, m_active));
    // False marks a change made by a call; OnLButtonUp() passes true when a mouse selection ends.
    OnSelectionChanged(false);
}

void CTranscriptUI::ClearSelection()
{
    SetSelection(CTranscriptRange());
}

// --- the mouse ---

void CTranscriptUI::OnLButtonDown(int x, int y, int keys)
{
    SetCapture();
    m_bDragging = 1;
    StartDragTimer(kDragPeriodMs);
    const CTranscriptRange current(m_anchor, m_active);
    InvertSelection(current);
    // The margin moves with horizontal scrolling: with the text at 80 and an offset of 30, it ends
    // at x = 50.
    m_bMarginSelection = x < m_nTextLeft - m_nHorzOffset ? 1 : 0;
    CTranscriptPoint point(m_wTopPage, 0, 0);
    HitTest(x, y, point);
    SDLogPPDebugF("CTranscriptUI::OnLButtonDown() page: %d", int(point.GetPage()));

    auto withColumn = [](CTranscriptPoint p, uint32_t column) {
        return CTranscriptPoint(p.GetPage(), p.GetLine(), column);
    };
    if (HasSelection() && (keys & kMkShift)) {
        if (point < current.GetStart()) {
            m_anchor = current.GetEnd();
            m_active = m_bMarginSelection ? withColumn(point, 0) : point;
        } else {
            m_anchor = current.GetStart();
            m_active = m_bMarginSelection ? withColumn(point, 255) : point;
        }
    } else {
        m_anchor = m_active = point;
        if (m_bMarginSelection) {
            // A click in the margin selects the whole line, from column 0 to 255; drawing cuts 255
            // to the row's real width.
            m_anchor = withColumn(point, 0);
            m_active = withColumn(point, 255);
        }
    }
    InvertSelection(CTranscriptRange(m_anchor, m_active));
}

void CTranscriptUI::OnMouseMove(int x, int y, int)
{
    if (!HasCapture())
        return;
    const int h = GetLineHeight();
    const int w = GetCharWidth();
    const QSize client = GetClientSize();
    // Within one row or one character of an edge the view scrolls by a step, so the drag can go
    // past what is shown.
    if (y < h)
        ScrollByPixels(-h, true);
    if (y > client.height() - h)
        ScrollByPixels(h, true);
    if (x < w)
        ScrollHorizontally(-w);
    if (x > client.width() - w)
        ScrollHorizontally(w);
    // Paints what scrolling has exposed while m_active still holds the old end. Only then does the
    // screen match the stored selection, so inverting the difference below comes out right.
    UpdateWindow();

    CTranscriptPoint point = m_active;
    HitTest(x, y, point);
    if (m_bMarginSelection)
        point = CTranscriptPoint(point.GetPage(), point.GetLine(), point > m_anchor ? 255 : 0);
    // Only the stretch between the old and the new end is inverted, which lengthens or shortens
    // the selection without redrawing the rest.
    InvertSelection(CTranscriptRange(m_active, point));
    m_active = point;

    if (m_bMarginSelection) {
        // The anchor's line stays wholly selected whichever way the drag goes.
        const CTranscriptPoint lineStart(m_anchor.GetPage(), m_anchor.GetLine(), 0);
        const CTranscriptPoint lineEnd(m_anchor.GetPage(), m_anchor.GetLine(), 255);
        if (point > m_anchor && m_anchor.GetColumn() != 0) {
            InvertSelection(CTranscriptRange(lineStart, m_anchor));
            m_anchor = lineStart;
        } else if (!(point > m_anchor) && m_anchor.GetColumn() != 255) {
            InvertSelection(CTranscriptRange(m_anchor, lineEnd));
            m_anchor = lineEnd;
        }
    }
}

void CTranscriptUI::OnTimer(int id)
{
    if (id != kDragTimer)
        return;
    // The capture can be lost without a button release; the timer then stops itself.
    if (!HasCapture()) {
        KillDragTimer();
        return;
    }
    const QPoint pos = GetCursorClientPos();
    // Replays the move at the present cursor position, so scrolling goes on while the mouse is
    // held still near an edge.
    OnMouseMove(pos.x(), pos.y(), 0);
}

void CTranscriptUI::OnLButtonUp()
{
    if (!HasCapture())
        return;
    KillDragTimer();
    ReleaseCapture();
    m_bDragging = 0;
    OnMouseSelectionDone();
    OnSelectionChanged(true);
}

// --- find ---

void CTranscriptUI::Find(const std::string& text, bool fromStart, bool backwards, bool matchCase, bool wholeWord)
{
    if (m_pTranscript == nullptr)
        return;
    // Declared outside the block so that the wait cursor is gone before the message box opens.
    std::optional<TxFindMatch> match;
    {
        CDrxWaitCursor wait;
        // From the start means the transcript's first row forwards and its
        // end backwards (a backward search from the first row would find
        // nothing).
        std::optional<CTranscriptPoint> from;
        if (!fromStart) {
            if (HasSelection()) {
                CTranscriptRange range;
                GetSelection(range);
                // Searching on from the far side of the selection keeps the match just found from
                // being found again.
                from = backwards ? range.GetStart() : range.GetEnd();
            } else {
                uint32_t page = 0, line = 0;
                GetTopLine(page, line, 0);
                // With nothing selected the search starts at the first line in view, in either
                // direction.
                from = CTranscriptPoint(page, line, 0);
            }
        }
        TxFindOptions options;
        options.backwards = backwards;
        options.matchCase = matchCase;
        options.wholeWord = wholeWord;
        CTXFileFindRows rows(*m_pTranscript);
        match = FindInRows(rows, text, from, options);
    }
    if (!match) {
        std::unique_ptr<QMessageBox> box =
            CreateReportBox("No more matches in this transcript.", kMbOk, GetParentWidget());
        RunModal(*box);
        return;
    }
    // Selected first and then brought into view, a third of the way down unless a shorter scroll
    // is stopped by the transcript's end.
    SetSelection(match->range);
    GoToPageLine(match->page, match->line, true, false);
}

// --- copy ---

bool CTranscriptUI::CopySelection(bool withNumbers, int flag)
{
    if (m_pTranscript == nullptr)
        return false;
    CTranscriptRange range;
    GetSelection(range);
    CTxClipboard clipboard;
    return clipboard.Copy(*m_pTranscript, range, GetHwnd(), GetCopyCite() != 0, withNumbers, flag != 0);
}

// Takes the citation and numbering choices as arguments and leaves the options and the clipboard
// alone. Without a transcript the text is empty.
std::string CTranscriptUI::GetSelectionText(bool citation, bool numbers)
{
    if (m_pTranscript == nullptr)
        return {};
    CTranscriptRange range;
    GetSelection(range);
    CTxClipboard clipboard;
    return clipboard.FormatRangeText(*m_pTranscript, range, citation,
                                     numbers ? CTxClipboard::PAGE_LINE_HEADINGS : CTxClipboard::PAGE_LINE_NONE,
                                     false, false, nullptr, nullptr);
}

void CTranscriptUI::CopySelectionToClipboard()
{
    // The user's setting is kept and put back after the copy, so the forced value lasts for this
    // one call. Without an options object nothing is overridden.
    const int saved = m_options ? m_options->CopyCite : 0;
    if (m_options)
        m_options->CopyCite = 0;
    CopySelection(GetCopyNums() != 0, 0);
    if (m_options)
        m_options->CopyCite = saved;
}

void CTranscriptUI::CopySelectionToClipboardWithCitation()
{
    // Works like the method above, but forces the citation on; line numbers still follow
    // GetCopyNums().
    const int saved = m_options ? m_options->CopyCite : 0;
    if (m_options)
        m_options->CopyCite = 1;
    CopySelection(GetCopyNums() != 0, 0);
    if (m_options)
        m_options->CopyCite = saved;
}
