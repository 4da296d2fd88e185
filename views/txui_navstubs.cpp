// Temporary bodies of the control's scrolling, selection and find
// operations, enough for the window and painting to run; the scrolling and
// selection sources replace this file.
#include "views/txui.h"

#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "shell/txoptions.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Shares about 124000 scroll units among the pages, rounded to the nearest unit: 7 pages get 17714
// each. A count of 0 is treated as 1, which avoids a division by zero.
int CTranscriptUI::ScrollPageSizeFor(int pageCount)
{
    return int(124000.0 / std::max(pageCount, 1) + 0.5);
}

// Also stores the units per page in m_nScrollPageSize. Rounding makes the total differ a little
// from 124000, as 7 pages give 123998. An empty transcript gives 1, and no transcript gives 0 and
// leaves the stored size alone.
int CTranscriptUI::ComputeScrollRange()
{
    if (m_pTranscript == nullptr)
        return 0;
    const int count = m_pTranscript->GetPageCount();
    m_nScrollPageSize = ScrollPageSizeFor(count);
    return std::max(m_nScrollPageSize * count, 1);
}

void CTranscriptUI::ScrollToPosition(int) {}
void CTranscriptUI::UpdateScrollPosition(int) {}
void CTranscriptUI::ScrollByPixels(int, bool) {}
void CTranscriptUI::ScrollHorizontally(int) {}
void CTranscriptUI::OnVScroll(QWidget*, int, int, int) {}
void CTranscriptUI::OnHScroll(int, int, int) {}
void CTranscriptUI::OnKeyDown(int, int, int) {}
void CTranscriptUI::GetTopLine(uint32_t& page, uint32_t& line, int)
{
    page = m_wTopPage;
    line = 0;
}
void CTranscriptUI::GetBottomLine(uint32_t& page, uint32_t& line, int)
{
    page = m_wTopPage;
    line = 0;
}

void CTranscriptUI::SetZoom(int percentage)
{
    percentage = std::clamp(percentage, kMinZoom, kMaxZoom);
    CreateFonts(percentage);
    m_nZoom = percentage;
    // Without a window only the fonts and the zoom value change; the layout below needs one.
    if (m_window == nullptr)
        return;
    m_nTopOffset = 0;
    m_nPageWidth = GetCharWidth() * m_nColumns + m_nTextLeft;
    m_nPageNumberDigits = GetPageNumberDigits();
    m_nTextLeft = GetTextLeft(GetCharWidth());
    Invalidate(true);
    // Last, because the horizontal scroll range is worked out from the page width set above.
    OnSize();
}

int CTranscriptUI::GetZoom()
{
    return m_nZoom;
}

void CTranscriptUI::OnSize()
{
    SetScrollRange(true, 0, ComputeScrollRange(), true);
    // The horizontal range is the part of the page that does not fit: a 900 pixel page in a 700
    // pixel client area gives 200, and a wider window gives 0.
    SetScrollRange(false, 0, std::max(0, m_nPageWidth - GetClientSize().width()), true);
}

void CTranscriptUI::GetTopPosition(uint16_t& page, int& offset)
{
    page = m_wTopPage;
    offset = m_nTopOffset;
}

void CTranscriptUI::SetTopPosition(uint16_t page, int offset)
{
    // The page is an index, not a printed number. Both values are stored before OnPageChanged
    // runs, so code it reaches sees the new position.
    m_wTopPage = page;
    m_nTopOffset = offset;
    OnPageChanged(page);
    Invalidate(true);
}

void CTranscriptUI::GoToPageLine(uint32_t, uint32_t, bool, bool) {}
void CTranscriptUI::GetLineRect(uint32_t, uint32_t, QRect& rect)
{
    rect = QRect();
}

bool CTranscriptUI::HasSelection()
{
    return m_anchor != m_active;
}
bool CTranscriptUI::CopySelection(bool, int)
{
    return false;
}
std::string CTranscriptUI::GetSelectionText(bool, bool)
{
    return {};
}
void CTranscriptUI::GetSelection(CTranscriptRange& range)
{
    range = CTranscriptRange(m_anchor, m_active);
}
void CTranscriptUI::SetSelection(const CTranscriptRange& range)
{
    // The start of the range becomes the anchor and its end the active point, the order in which
    // GetSelection passes them back.
    m_anchor = range.GetStart();
    m_active = range.GetEnd();
    Invalidate(true);
}
void CTranscriptUI::ClearSelection()
{
    SetSelection(CTranscriptRange());
}
void CTranscriptUI::Find(const std::string&, bool, bool, bool, bool) {}

// Walks the rows down from the top page, adding up their heights until y is passed. Each row
// reached overwrites point, so a y below the last row keeps that row's end. The point is left
// untouched when there is no transcript or y lies above the first row, so callers should
// initialise it.
void CTranscriptUI::HitTest(int x, int y, CTranscriptPoint& point)
{
    if (m_pTranscript == nullptr)
        return;
    const int H = GetLineHeight();
    const int W = std::max(GetCharWidth(), 1);
    // The 4 pixels move the column boundary to the left: with cells 10 pixels wide, a hit 6 pixels
    // into a cell already counts as the next column.
    const int xrel = x + m_nHorzOffset - m_nTextLeft - m_nTextIndent + 4;
    const bool ownRow = IsShowTimestamps() && IsTimestampOwnRow();
    int y0 = -m_nTopOffset;
    const uint32_t count = m_pTranscript->GetPageCount();
    for (uint32_t p = m_wTopPage; p < count && y0 <= y; ++p) {
        CTranscriptPage* page = m_pTranscript->GetPage(p);
        if (page == nullptr)
            return;
        for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr && y0 <= y; line = line->GetNext()) {
            // A timestamp on a row of its own takes up one row height. A hit on it gives column 0
            // of its line, because the row loop then breaks before changing the point.
            if (ownRow && line->szText2 != nullptr) {
                point.Set(p, line->bLineNumber, 0);
                y0 += H;
            }
            uint32_t first = 0;
            for (;;) {
                if (y0 > y)
                    break;
                uint32_t end = 0;
                bool more = false;
                line->GetRowEnd(first, end, more);
                // Below this row the point is provisionally its end; a later row replaces it if y
                // reaches that far. Left of the text gives the row's first column, and right of it
                // is held at the row's end.
                if (y0 + H < y)
                    point.Set(p, line->bLineNumber, end);
                else if (xrel < 0)
                    point.Set(p, line->bLineNumber, first);
                else
                    point.Set(p, line->bLineNumber, first + std::min<uint32_t>(uint32_t(xrel / W), end - first));
                y0 += H;
                if (!more)
                    break;
                // The column at end belongs to neither row's text: after a row from 0 to 40 the
                // next starts at 41.
                first = end + 1;
            }
        }
        if (m_bPageSeparator)
            y0 += 8;
        // Pairs with GetPage above; the inner loops leave only by break, so each page obtained is
        // released.
        m_pTranscript->ReleasePage(page);
    }
}

// Inverts the selected cells of one displayed row, which holds columns f up to but not including
// e. For a row from 41 to 80 and a selection from column 50 to 60 of that line, from is 9 and to
// is 19, so ten cells are inverted.
void CTranscriptUI::InvertSelectionCells(QPainter& dc, int y, const CNumberedLine& line, int f, int e, uint32_t page,
                                         const TXTextMetrics& tm, const CTranscriptRange& range)
{
    const CTranscriptPoint start = range.GetStart();
    const CTranscriptPoint end = range.GetEnd();
    const uint32_t number = line.bLineNumber;
    int from = 0;
    int to = e - f;
    if (start.GetPage() == page && start.GetLine() == number)
        from = int(start.GetColumn()) - f;
    if (end.GetPage() == page && end.GetLine() == number)
        to = std::min(int(end.GetColumn()) - f, e - f);
    if (from > e - f)
        return;
    // Negative when the selection starts in an earlier row of the same wrapped line; this row is
    // then covered from its first cell.
    from = std::max(from, 0);
    if (from >= to)
        return;
    // Lines that hold neither end of the selection still have the full row span here, so those
    // before or after the selection must be dropped.
    if (page < start.GetPage() || page > end.GetPage())
        return;
    if (page == start.GetPage() && number < start.GetLine())
        return;
    if (page == end.GetPage() && number > end.GetLine())
        return;
    const int W = tm.tmAveCharWidth;
    const int x0 = m_nTextLeft + m_nTextIndent - m_nHorzOffset;
    InvertRect(dc, QRect(x0 + W * from, y, W * (to - from), tm.tmHeight));
}

void CTranscriptUI::InvertSelection(const CTranscriptRange&) {}
void CTranscriptUI::OnTimer(int) {}
void CTranscriptUI::OnLButtonDown(int, int, int) {}
void CTranscriptUI::OnLButtonUp() {}
void CTranscriptUI::OnMouseMove(int, int, int) {}

void CTranscriptUI::ScrollToLocation(const std::shared_ptr<IContentLocation>&) {}
void CTranscriptUI::PrevPage() {}
void CTranscriptUI::NextPage() {}
void CTranscriptUI::PrevReportItem() {}
void CTranscriptUI::NextReportItem() {}
void CTranscriptUI::FitToWidth() {}
void CTranscriptUI::FitToHeight() {}
void CTranscriptUI::Zoom(float factor)
{
    // The fraction is cut off, not rounded: 1.255 gives 125. SetZoom then holds the result within
    // its limits.
    SetZoom(int(factor * 100));
}
void CTranscriptUI::GetZoom(float& factor)
{
    factor = float(m_nZoom) / 100.0f;
}
void CTranscriptUI::CopySelectionToClipboard() {}
void CTranscriptUI::CopySelectionToClipboardWithCitation() {}
void CTranscriptUI::CopyActiveReportItemToClipboardWithCitation() {}
void CTranscriptUI::CopyFullReportToClipboardWithCitation() {}
void CTranscriptUI::GetPageCount(int& count)
{
    count = m_pTranscript ? m_pTranscript->GetPageCount() : 0;
}
void CTranscriptUI::GetCurrentPage(int& number)
{
    // Turns the top page's index into its page number; 0 stands for no transcript.
    number = m_pTranscript ? int(m_pTranscript->GetPageNumber(m_wTopPage)) : 0;
}
void CTranscriptUI::SetPageAt(int) {}
void CTranscriptUI::GetReportItems(intptr_t) {}
void CTranscriptUI::GetActiveReportItem(intptr_t) {}
void CTranscriptUI::SetActiveReportItem(intptr_t) {}
