/*
 * Fits the base transcript control to the program by overriding its hooks for settings, painting,
 * mouse input and layout. Painting takes search hits from the hit provider and linked text from
 * the link renderer, and reads the display options at each use. A left press passes the margin and
 * link tests before the base control sees it, while a signature click is noted on the press and
 * acted on when the mouse selection ends. The hit provider and the window's command interface are
 * borrowed raw pointers, either of which may be null; the renderer and margin brush are owned and
 * must outlast the window.
 */
#include "views/txcontroller.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/messagemap.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xfilename.h"
#include "views/txlinkpainter.h"
#include "txview/txlinks.h"
#include "views/txops.h"
#include "views/txwnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// The stock light-grey brush behind search hits.
const QColor kHitColour(192, 192, 192);

// Shows the wait cursor for the lifetime of a scope, so an early return or an exception still
// restores the old one.
class CWaitCursor {
public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // pop an entry it never pushed.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The hooks below ask again on each call and keep no copy, so a changed option takes effect the
// next time a hook reads it.
CTranscriptDisplayOptions* DisplayOptions()
{
    return COptionsController::GetInstance()->GetTranscriptDisplayOptions();
}

// Ignores the column: two points at different columns of one line both match.
bool SameLine(const CTranscriptPoint& p, uint32_t page, uint32_t line)
{
    return p.GetPage() == page && p.GetLine() == line;
}

// The menus of the context menu resources when the program registered none.
const std::vector<MenuItem>& ContextMenu(int resource)
{
    // Built once and kept for the life of the process, because the function returns a reference
    // that callers hold while they fill the popup.
    static const std::vector<MenuItem> link{{0, "Exhibit Link Context",
                                             {{kIdUnlink, "&Unlink", {}}, {kIdUnlinkAll, "Unlink &All", {}}}}};
    static const std::vector<MenuItem> text{{0, "Selected Text Context", {{kIdLinkSelection, "&Link...", {}}}}};
    // A menu registered by the program wins over both built-in ones, even when it is empty;
    // TrackContextMenu then shows nothing.
    if (const std::vector<MenuItem>* registered = FindMenuResource(resource))
        return *registered;
    // Any resource other than the link menu falls back to the selected text menu.
    return resource == kIdrExhibitLinkContext ? link : text;
}

// The open bundle's link set of the transcript.
std::shared_ptr<CTranscriptLinks> OpenBundleLinks(const CContentId& contentId)
{
    return CBundleManager::GetInstance()->GetTranscriptLinks(contentId);
}

}  // namespace

// An empty link source is replaced by the open bundle's links, so the renderer is given a callable
// in either case.
CBaseTxUI::CBaseTxUI(std::shared_ptr<CTXOptions> options, const CContentId& contentId,
                     ITranscriptSearchHitProvider* hitProvider, CTXFile* transcript, ITxUiCmd* uiCmd,
                     LinkSource links)
    : CTranscriptUI(std::move(options)),
      m_contentId(contentId),
      m_uiCmd(uiCmd),
      m_linkRenderer(std::make_unique<CTxExhibitLinkRenderer>(transcript, contentId,
                                                              links ? std::move(links) : LinkSource(OpenBundleLinks))),
      m_hitProvider(hitProvider)
{
    SetTextIndent(10);
    SetPageSeparator(false);
    m_bPendingSigClick = 0;
    // The fonts the control made at construction were its own.
    CreateFonts(m_nZoom);
    // Set before LoadLinks, so the renderer is complete once links exist. The lambda captures
    // nothing and works through the renderer passed to it. The event lives on the stack for this
    // call only, so a listener must not keep its address.
    m_linkRenderer->SetExhibitOpener([](CTxExhibitLinkRenderer& renderer, const std::string& exhibitId) {
        COpenPaneItemEvent open(CContentId(0, exhibitId), 1);
        renderer.Fire(&open);
    });
    m_linkRenderer->LoadLinks();
}

// Destroy has to be called here and not left to the base destructor: by then this class's
// overrides and members would be gone.
CBaseTxUI::~CBaseTxUI()
{
    // The window goes first: nothing paints with the brush or renderer
    // once they are gone.
    Destroy();
    m_marginBrush.reset();
    m_linkRenderer.reset();
    UnsubscribeAll();
}

// --- settings ---

bool CBaseTxUI::IsShowTimestamps()
{
    return DisplayOptions()->ShowTimeStamps;
}

int CBaseTxUI::GetBolding()
{
    return DisplayOptions()->GetDisplayBoldMode();
}

int CBaseTxUI::GetCopyNums()
{
    return DisplayOptions()->IncludePageLine ? 1 : 0;
}

int CBaseTxUI::GetCopyCite()
{
    return DisplayOptions()->IncludeCitation ? 1 : 0;
}

// --- notifications ---

void CBaseTxUI::OnVisiblePagesChanged()
{
    if (m_uiCmd == nullptr)
        return;
    int first = 0, last = 0;
    GetVisiblePageNumbers(first, last);
    m_uiCmd->PageInfoChanged(first, last, m_nFirstPageNumber, m_nLastPageNumber);
}

// Second half of a signature click. OnClickSignature noted the index on the press; a drag that
// left a selection cancels it, and a plain click opens the dialog.
void CBaseTxUI::OnMouseSelectionDone()
{
    if (HasSelection()) {
        m_bPendingSigClick = 0;
        return;
    }
    if (m_bPendingSigClick) {
        // Cleared before the dialog opens: a modal dialog runs its own event loop, and a flag
        // still set could open a second one.
        m_bPendingSigClick = 0;
        OnSignatureClicked(m_nPendingSigIndex);
    }
}

// Only writes the ends of a mouse selection to the debug log; nothing else depends on it.
void CBaseTxUI::OnSelectionChanged(bool byMouse)
{
    if (!byMouse || !HasSelection())
        return;
    CTranscriptRange range;
    GetSelection(range);
    const CTranscriptPoint& a = range.GetStart();
    const CTranscriptPoint& b = range.GetEnd();
    SDLogPPDebugF("TopEnd: %d:%d:%d", int(a.GetPage()), int(a.GetLine()), int(a.GetColumn()));
    SDLogPPDebugF("BottomEnd: %d:%d:%d", int(b.GetPage()), int(b.GetLine()), int(b.GetColumn()));
}

void CBaseTxUI::OnSignatureClicked(int index)
{
    // Without a transcript the dialog is given an empty path.
    const std::string path = m_pTranscript ? m_pTranscript->GetFileName() : std::string();
    // Reached from a mouse release: what the dialog raises is shown here.
    DispatchGuarded([&] {
        CSignatureDlg dialog(path, nullptr, index, GetClientWidget(), 0, 0, 1);
        dialog.DoModal();
    });
}

// --- drawing objects ---

void CBaseTxUI::OnCreated()
{
    m_marginBrush = std::make_unique<QBrush>(QColor::fromRgb(kMarginTint));
    m_rulePen = Qt::black;
}

void CBaseTxUI::Reserved3()
{
    m_marginBrush.reset();
}

// Answers false while there is no brush, that is before OnCreated and after Reserved3.
bool CBaseTxUI::DrawMarginBackground(QPainter& dc, const QRect& margin)
{
    if (!m_marginBrush)
        return false;
    dc.fillRect(margin, *m_marginBrush);
    return true;
}

bool CBaseTxUI::GetMarginRulePen(QColor& colour)
{
    colour = m_rulePen;
    return true;
}

bool CBaseTxUI::OnSetCursor(const QPoint& client)
{
    CTranscriptPoint point;
    HitTest(client.x(), client.y(), point);
    std::string id;
    int32_t kind = 0;
    // Client x plus the scroll offset gives the position in the unscrolled text. With a text left
    // of 64 and an offset of 40, x = 10 gives 50 and is margin, while x = 30 gives 70 and is text.
    // OnLButtonDown draws the same border, so the hand does not appear where a press would be
    // swallowed.
    if (client.x() + m_nHorzOffset >= m_nTextLeft && m_linkRenderer->FindLinkAt(point, id, kind, true)) {
        SetClientCursor(QCursor(Qt::PointingHandCursor));
        return true;
    }
    return CTranscriptUI::OnSetCursor(client);
}

// --- layout and fonts ---

int CBaseTxUI::GetTextLeft(int charWidth)
{
    // Columns reserved left of the text: timestamp, page number and three spare. With no
    // timestamp, 5 digits and 8 pixel characters the text starts at 64.
    return (m_nTimestampWidth + m_nPageNumberDigits + 3) * charWidth;
}

int CBaseTxUI::GetPageNumberDigits()
{
    return m_nTimestampWidth == 0 ? 5 : CTranscriptUI::GetPageNumberDigits();
}

void CBaseTxUI::CreateFonts(int zoom)
{
    // Clamped before either font is made, so the cell fonts and the slanted font share one zoom.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    CreateCellFonts(zoom);
    // Drawn turned 45 degrees clockwise by whoever uses it.
    m_slantFont = QFont();
    m_slantFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    m_slantFont.setStyleHint(QFont::SansSerif, QFont::PreferQuality);
    // Integer arithmetic: a zoom of 150 gives 33 pixels. The lower bound of 1 is there because Qt
    // rejects a pixel size of zero.
    m_slantFont.setPixelSize(std::max(1, 22 * zoom / 100));
}

// --- page and line labels ---

bool CBaseTxUI::DrawLineNumber(QPainter& dc, uint32_t page, int line, const std::string& number,
                               const std::string& timestamp, int y, const TXTextMetrics& tm)
{
    // The label replaces the plain line number; lines for which no label was drawn fall through to
    // the base control.
    if (DrawPageLineLabel(page, line, dc, tm, y))
        return true;
    return CTranscriptUI::DrawLineNumber(dc, page, line, number, timestamp, y, tm);
}

bool CBaseTxUI::DrawPageLineLabel(uint32_t pageIndex, int line, QPainter& dc, const TXTextMetrics& tm, int y)
{
    if (m_pTranscript == nullptr)
        return false;
    CTranscriptPage* page = m_pTranscript->GetPage(pageIndex);
    if (page == nullptr)
        return false;
    const CNumberedLine* first = page->GetFirstLine();
    // Compares the line number stored in the page's first line, so the label also appears on a
    // page whose numbering does not begin at 1.
    const bool drawn = first != nullptr && int(first->bLineNumber) == line;
    if (drawn) {
        const int W = tm.tmAveCharWidth;
        const std::string label = m_pTranscript->CitePageLine(CTranscriptPoint(pageIndex, uint32_t(line), 0));
        const int width = W * int(label.size());
        dc.setPen(GetTextColor());
        // Right-aligned, ending half a character before the text. With a text left of 64, a width
        // of 8 and the four characters of "12:1", x is 64 - 4 - 32 = 28 before scrolling. drawText
        // takes the baseline, hence the added ascent.
        dc.drawText(m_nTextLeft - W / 2 - width - m_nHorzOffset, y + tm.tmAscent, QString::fromStdString(label));
        // A view need not end in a null character, so its length is passed along with its data
        // below.
        const std::string_view stamp = first->GetText2View();
        if (IsShowTimestamps() && !stamp.empty())
            dc.drawText(W / 2 - m_nHorzOffset, y + tm.tmAscent,
                        QString::fromLatin1(stamp.data(), qsizetype(stamp.size())) + QLatin1Char(' '));
    }
    // Pairs with GetPage above. It comes last because the first line and its timestamp are read
    // through the page.
    m_pTranscript->ReleasePage(page);
    return drawn;
}

// --- search hits ---

std::vector<QRect> CBaseTxUI::HitRectsForSegment(uint32_t page, int line, const CNumberedLine& text,
                                                 int firstColumn, int endColumn, int x, int y,
                                                 const TXTextMetrics& tm)
{
    std::vector<QRect> rects;
    if (m_hitProvider == nullptr)
        return rects;
    std::vector<CTranscriptRange> hits;
    m_hitProvider->GetSearchHitsOnLine(m_contentId.GetNumber(), hits, page, uint32_t(line));
    const std::string_view view = text.GetTextView();
    const int W = tm.tmAveCharWidth;
    for (const CTranscriptRange& hit : hits) {
        CTranscriptPoint start = hit.GetStart();
        CTranscriptPoint end = hit.GetEnd();
        // A start packed as 0 means that only the end point is given. If that point is on another
        // line, start and end stay equal and the overlap test below drops the hit.
        if (start.GetPacked() == 0) {
            // A point hit marks the word that begins there.
            start = end;
            if (SameLine(end, page, uint32_t(line))) {
                const size_t from = std::min<size_t>(end.GetColumn(), view.size());
                const size_t length = GetWordLength(view, view.size(), from);
                end = CTranscriptPoint(end.GetPage(), end.GetLine(),
                                       uint32_t(std::min<size_t>(255, end.GetColumn() + length)));
            }
        }
        // Column 255 stands for the end of the line. A hit that runs over several lines overlaps
        // each of them: the first is marked from its start column, those between from 0 to 255,
        // and the last up to its end column.
        const CTranscriptPoint lineStart(page, uint32_t(line), 0);
        const CTranscriptPoint lineEnd(page, uint32_t(line), 255);
        if (end < lineStart || lineEnd < start)
            continue;
        const int hitFirst = SameLine(start, page, uint32_t(line)) ? int(start.GetColumn()) : 0;
        const bool endsHere = SameLine(end, page, uint32_t(line));
        int hitEnd = endsHere ? int(end.GetColumn()) : 255;
        if (hitEnd <= hitFirst)
            hitEnd = hitFirst + 1;  // a hit of one position paints one column
        // Clips the hit to this segment of a wrapped line; the end column is exclusive. A hit on
        // columns 12 to 17 in a segment starting at column 10, with x = 100 and 8 pixel
        // characters, starts at 116 and is 40 wide.
        const int from = std::max(hitFirst, firstColumn);
        const int to = std::min(hitEnd, endColumn);
        if (from >= to)
            continue;
        rects.emplace_back(x + (from - firstColumn) * W, y, (to - from) * W, tm.tmHeight);
    }
    return rects;
}

void CBaseTxUI::DrawRule(QPainter& dc, uint32_t page, int line, int x, int y, const TXTextMetrics& tm, int right,
                         const CNumberedLine& text, int firstColumn, int endColumn, bool numberDrawn)
{
    CTranscriptUI::DrawRule(dc, page, line, x, y, tm, right, text, firstColumn, endColumn, numberDrawn);
    // The fill is opaque and would hide any text already painted in the segment.
    for (const QRect& rect : HitRectsForSegment(page, line, text, firstColumn, endColumn, x, y, tm))
        dc.fillRect(rect, kHitColour);
}

// --- links ---

bool CBaseTxUI::LineHasHighlights(uint32_t page, int line)
{
    return m_linkRenderer->HasLinksOnLine(page, uint32_t(line));
}

// Does not call the base version: the renderer receives the whole run of text and paints it, links
// included.
void CBaseTxUI::DrawLineText(QPainter& dc, int x, int y, const char* text, int count, int firstColumn, int,
                             uint32_t page, int line, const TXTextMetrics& tm)
{
    if (count <= 0)
        return;
    CQtTxLinkCanvas canvas(dc, m_boldFont, tm.tmAscent);
    m_linkRenderer->DrawLineWithLinks(canvas, x, y, text, count, firstColumn, page, uint32_t(line),
                                      {tm.tmHeight, tm.tmAveCharWidth}, false);
}

// --- the video highlight ---

void CBaseTxUI::HighlightVideoLines(uint32_t p, uint32_t l, uint32_t n)
{
    // Three zeros are the request to clear, so they cannot be used to mark a position.
    if (m_pTranscript == nullptr || (p == 0 && l == 0 && n == 0)) {
        m_videoHighlight = CTranscriptRange();
        m_videoHighlightOn = false;
        return;
    }
    const uint32_t pageCount = m_pTranscript->GetPageCount();
    if (pageCount == 0)
        return;
    p = std::min(p, pageCount - 1);
    // Takes and releases the page within one call, so no page stays held while the range is worked
    // out. A page that cannot be had counts as zero lines.
    auto lineCount = [this](uint32_t index) -> int64_t {
        CTranscriptPage* page = m_pTranscript->GetPage(index);
        if (page == nullptr)
            return 0;
        const int64_t count = page->GetLineCount();
        m_pTranscript->ReleasePage(page);
        return count;
    };
    Invalidate(true);
    uint32_t startPage = p;
    int64_t s = int64_t(l) - int64_t(n) - 1;
    const int64_t count = lineCount(p);
    int64_t e = int64_t(l) + int64_t(n) - 1;
    if (s < 0) {
        if (p == 0) {
            s = 0;
        } else {
            startPage = p - 1;
            s = std::max<int64_t>(0, s + lineCount(startPage));
        }
    }
    // The end is an index on page p, so it is measured against page p.
    uint32_t endPage = p;
    if (e >= count) {
        if (p + 1 < pageCount) {
            endPage = p + 1;
            e = std::min<int64_t>(e - count, std::max<int64_t>(0, lineCount(endPage) - 1));
        } else {
            e = std::max<int64_t>(0, count - 1);
        }
    }
    // Back to one-based line numbers, capped at 255. The range covers whole lines, from column 0
    // of the first to column 255 of the last.
    m_videoHighlight = CTranscriptRange(CTranscriptPoint(startPage, uint32_t(std::min<int64_t>(s + 1, 255)), 0),
                                        CTranscriptPoint(endPage, uint32_t(std::min<int64_t>(e + 1, 255)), 255));
    m_videoHighlightOn = true;
    GoToPageLine(p, l, false, false);
    Invalidate(true);
}

void CBaseTxUI::DrawLineDecorations(QPainter& dc, int y, const CNumberedLine& line, int firstColumn, int,
                                    uint32_t page, const TXTextMetrics& tm, int extraHeight)
{
    // Only the segment that starts at column 0 is decorated, so a wrapped line is not tinted again
    // on its later rows.
    if (!m_videoHighlightOn || firstColumn != 0)
        return;
    const CTranscriptPoint& start = m_videoHighlight.GetStart();
    if (!SameLine(start, page, line.bLineNumber))
        return;
    const int W = tm.tmAveCharWidth;
    const int left = m_nTextLeft + 4 + int(start.GetColumn()) * W - m_nHorzOffset;
    const int right = GetClientSize().width();
    // Leaves the extra height out of the tint: 18 pixels with 2 extra gives 16. A negative extra
    // counts as 0.
    const int height = std::max(1, tm.tmHeight - std::max(0, extraHeight));
    if (right <= left)
        return;
    const QRect rect(left, y, right - left, height);
    dc.save();
    // The tint darkens what lies under it (mask pen): the text stays.
    dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    dc.fillRect(rect, QColor::fromRgb(kVideoHighlight));
    // Back to normal painting before the edges are drawn, or their colour would be mixed with the
    // pixels beneath.
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.setPen(QPen(QColor::fromRgb(kVideoEdge), 1));
    dc.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    // QRect's bottom() is top + height - 1, so this edge lies on the last tinted row and not below
    // it.
    dc.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    dc.restore();
}

// --- the mouse ---

bool CBaseTxUI::OnClickSignature(int x, int y)
{
    // First half of a signature click. An older note is dropped first, so a press elsewhere cannot
    // open the dialog. The answer is false even on a signed page: the press only records the
    // index, and OnMouseSelectionDone decides whether it was a click or a drag.
    m_bPendingSigClick = 0;
    if (!m_pAuxData || !(m_pAuxData->dwFlags & kTXFlagSigned) || m_pAuxData->SignatureCount == 0)
        return false;
    CTranscriptPoint point;
    HitTest(x, y, point);
    int index = 0;
    // A point packed as 0 is taken as no position, and its page is not looked up.
    if (point.GetPacked() != 0 && PageHasSignature(point.GetPage()) && FindSignatureOnPage(point.GetPage(), index)) {
        m_bPendingSigClick = 1;
        m_nPendingSigIndex = index;
    }
    return false;
}

void CBaseTxUI::OnLButtonDown(int x, int y, int keys)
{
    CTranscriptPoint point;
    HitTest(x, y, point);
    // The margin is tested first, so a press there is swallowed without looking for a link.
    bool swallowed = x + m_nHorzOffset < m_nTextLeft;
    if (!swallowed) {
        std::string id;
        int32_t kind = 0;
        if (m_linkRenderer->FindLinkAt(point, id, kind, false)) {
            swallowed = true;
            // Stays until the end of this block and so covers the opening of the exhibit.
            CWaitCursor wait;
            m_linkRenderer->OnLinkClick(point);
        }
    }
    if (swallowed) {
        // Neither a link nor the margin starts a selection or a signature click.
        m_bPendingSigClick = 0;
        return;
    }
    // Reached only by presses on text outside links.
    CTranscriptUI::OnLButtonDown(x, y, keys);
}

void CBaseTxUI::OnRButtonDown(int x, int y)
{
    SetFocus();
    CTranscriptPoint point;
    HitTest(x, y, point);
    // Stored even when no menu follows; the link id and range are stored only when their menu
    // applies.
    m_menuPoint = point;
    std::string id;
    int32_t kind = 0;
    CTranscriptRange range;
    int menu = 0;
    // A link wins over a selection: a point inside both gets the link menu.
    if (m_linkRenderer->FindLinkAt(point, id, kind, true, &range)) {
        m_menuLinkId = id;
        m_menuRange = range;
        menu = kIdrExhibitLinkContext;
    } else {
        CTranscriptRange selection;
        GetSelection(selection);
        if (HasSelection() && selection.Contains(point)) {
            m_menuRange = selection;
            menu = kIdrSelectedTextContext;
        }
    }
    if (menu == 0)
        return;
    QWidget* client = GetClientWidget();
    // The popup takes screen coordinates, while the mouse position is relative to the client
    // widget.
    TrackContextMenu(menu, client ? client->mapToGlobal(QPoint(x, y)) : QPoint(x, y));
}

int CBaseTxUI::TrackContextMenu(int menuResource, const QPoint& screen)
{
    const std::vector<MenuItem>& items = ContextMenu(menuResource);
    if (items.empty())
        return 0;
    // The commands go where the window's commands go; none of them has a
    // handler, so the update pass shows them disabled.
    QWidget* client = GetClientWidget();
    CWindow* owner = client ? WindowFromWidget(client->parentWidget()) : nullptr;
    CCommandRouter router([owner]() -> std::vector<CCmdTarget*> {
        if (owner == nullptr)
            return {};
        return {owner};
    });
    QMenu menu(client);
    // Only the first menu of the resource is used; its children become the entries of the popup.
    FillMenu(&menu, items.front().children, router);
    for (QAction* action : menu.actions())
        router.UpdateAction(action);
    // Blocks until the menu closes and answers null when it is dismissed, which becomes 0. The
    // action belongs to the menu, so its id is read before the menu goes out of scope.
    QAction* chosen = menu.exec(screen);
    return chosen ? CommandIdOfAction(chosen) : 0;
}

// --- commands ---

void CBaseTxUI::ShowTranscriptProperties()
{
    SDLogPPDebugF("CBaseTxUI::ShowTranscriptProperties()");
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    if (ops == nullptr)
        return;
    // Shown read-only in the viewer edition, editable in the publisher's.
    const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    // With no application manager the properties are read-only; editing needs a manager that
    // reports another edition than the viewer.
    const bool readOnly = manager == nullptr || manager->IsViewerEdition();
    ops->TranscriptProperties(m_contentId, GetParentWidget(), readOnly);
}

void CBaseTxUI::CopySelectionCommand()
{
    // Each copied line keeps its own line in what is pasted; the embedding
    // interface's copy keeps the joined form its callers expect.
    if (HasSelection())
        CopySelection(DisplayOptions()->IncludePageLine, 1);
}

void CBaseTxUI::GoToPageCommand()
{
    if (m_pTranscript == nullptr)
        return;
    CGoToPageDlg dialog(GetParentWidget());
    // GetVisibleTopPage answers an index, while the dialog and GoToPageNumber work with page
    // numbers, so the current page is converted first.
    dialog.SetRange(int(PageNumberOfIndex(*m_pTranscript, TxPageIndex(uint16_t(GetVisibleTopPage()))).value), m_nFirstPageNumber,
                    m_nLastPageNumber);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Negative input becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    GoToPageNumber(TxPageNumber(uint32_t(std::max(0, dialog.GetPage()))));
}
