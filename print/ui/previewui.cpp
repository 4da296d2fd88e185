/*
 * Shows a print handler's pages sheet by sheet on a scrollable desk and prints them, drawing in
 * both cases through the handler's DrawSheet. CNewPreviewUI holds the shared state (handler,
 * screen information context, sheet count, current sheet, zoom), and its window and canvas pass
 * scroll, resize and paint events back to it. For a preview, ShowPreview comes first; after that
 * GoToSheet and Relayout place the paper and request a repaint, which ends in Render. Print can
 * also run without a preview window and counts the sheets again for the chosen printer.
 * CQvPreviewUI puts the preview in a dialog with its bars and refreshes it once a page setup has
 * been applied.
 */
#include "print/ui/previewui.h"

#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "print/ui/previewevents.h"
#include "print/ui/previewhandler.h"
#include "print/ui/printstate.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/themesd.h"
#include "util/ui/messagebox.h"

#include <QComboBox>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>

using qvprint::CDC;
using qvprint::SDeviceCaps;

namespace {

// Desk pixels kept free on each side of the paper when it is too large for the viewport.
constexpr int kPaperMargin = 16;
constexpr int kWheelNotch = 120;
// Windows' stock grey brush and the frame's dark blue.
const QColor kDeskColour(128, 128, 128);
const QColor kFrameColour(0, 0, 0x7F);

// Carries a plain number in the handler's opaque job argument; the pointer is never an address, so
// nothing may dereference it.
void* PrintJobArgument(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// Describes a widget as if it were a device whose printable area is its whole surface. A
// resolution that is not positive falls back to 96, so that scaling by it cannot collapse to zero.
SDeviceCaps CapsOfWidget(const QWidget& widget)
{
    SDeviceCaps caps;
    caps.dpiX = widget.logicalDpiX() > 0 ? widget.logicalDpiX() : 96;
    caps.dpiY = widget.logicalDpiY() > 0 ? widget.logicalDpiY() : 96;
    caps.horzRes = caps.physicalWidth = widget.width();
    caps.vertRes = caps.physicalHeight = widget.height();
    return caps;
}

int ShowPreviewBox(QWidget* owner, const std::string& text, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, owner);
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

}  // namespace

// ---- canvas and window ---------------------------------------------------------

CPreviewCanvasWnd::CPreviewCanvasWnd(IRenderPagePreview* render, QWidget* parent) : QWidget(parent), m_pRender(render)
{
    setObjectName(QStringLiteral("PreviewCanvas"));
    // Qt does not erase behind an opaque widget, so paintEvent has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPreviewCanvasWnd::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The white stays visible whenever Render returns early, for instance while sheets are being
    // counted.
    painter.fillRect(event->rect(), Qt::white);
    if (m_pRender == nullptr)
        return;
    CDC dc(&painter, CapsOfWidget(*this));
    m_pRender->Render(dc);
}

CPreviewWnd::CPreviewWnd(CNewPreviewUI& preview, QWidget* parent) : QAbstractScrollArea(parent), m_preview(preview)
{
    setObjectName(QStringLiteral("PrintPreview"));
    // With both bars always present, changing a range in Relayout cannot show or hide a bar and so
    // alter the viewport size it has just measured.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(CNewPreviewUI::kLineY);
    horizontalScrollBar()->setSingleStep(CNewPreviewUI::kLineX);
}

void CPreviewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    m_preview.PaintDesk(painter, viewport()->rect());
}

// The deltas are ignored: OnScroll places the canvas from the absolute bar values, so repeated
// calls cannot accumulate an error.
void CPreviewWnd::scrollContentsBy(int, int)
{
    m_preview.OnScroll();
}

void CPreviewWnd::wheelEvent(QWheelEvent* event)
{
    // Two lines a notch, however finely the wheel reports.
    m_nWheel += 2 * event->angleDelta().y();
    // The delta was doubled, so a full notch of 120 adds 240 and gives two steps. A fine wheel
    // reporting 30 adds 60 each time and steps on every second event; the remainder stays in
    // m_nWheel for the next one.
    while (m_nWheel >= kWheelNotch) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        m_nWheel -= kWheelNotch;
    }
    while (m_nWheel <= -kWheelNotch) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        m_nWheel += kWheelNotch;
    }
    event->accept();
}

void CPreviewWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_preview.OnWindowResized();
}

// ---- the preview ---------------------------------------------------------------

CNewPreviewUI::CNewPreviewUI(CPreviewToolbarSD* toolBar, CDrxStatusBar* statusBar)
    : m_pToolBar(toolBar), m_pStatusBar(statusBar)
{
    RegisterEvent(DrxEventType::kPageSetupFullSize, PageSetupEvent::kRequest);
    RegisterEvent(DrxEventType::kPageSetupCondensed, PageSetupEvent::kRequest);
}

CNewPreviewUI::~CNewPreviewUI()
{
    // Releases the handler and hides the canvas while the window still exists; the window must not
    // outlive this object, because its events call back into it.
    Reset();
    delete m_pWnd.data();
}

// Ends the preview but keeps the window for a later ShowPreview. It gives up one reference on the
// handler, so whoever passes a handler to ShowPreview hands that reference over. A second call
// finds a null handler and releases nothing.
void CNewPreviewUI::Reset()
{
    if (m_pHandler != nullptr)
        m_pHandler->Release();
    m_pHandler = nullptr;
    m_pScreenIC.reset();
    m_nSheetCount = 0;
    m_nCurrentSheet = 0;
    if (m_pCanvas)
        m_pCanvas->hide();
}

std::unique_ptr<CDC> CNewPreviewUI::WindowDC() const
{
    if (!m_pWnd)
        return CDC::ForInformation(SDeviceCaps{});
    return CDC::ForInformation(CapsOfWidget(*m_pWnd->viewport()));
}

// Leaves the old count standing when there is no handler or no screen context. The count depends
// on the duplex setting as well as on both devices, so it must be repeated when any of them
// changes.
void CNewPreviewUI::CountSheets()
{
    if (m_pHandler == nullptr || !m_pScreenIC)
        return;
    auto window = WindowDC();
    m_nSheetCount = m_pHandler->GetSheetCount(m_pOwner, window.get(), m_pScreenIC.get(), IsDuplexJob());
}

int CNewPreviewUI::ShowPreview(const QRect& rect, CPreviewHandler* handler, int firstSheet)
{
    // Showing the same handler again keeps its reference, sheet count and screen context; a
    // different one first releases the old handler.
    if (handler != m_pHandler)
        Reset();
    m_pHandler = handler;
    // Creating, showing or resizing the window sends resize events, and this flag keeps them from
    // starting a Relayout before the sheets are counted and the zoom is set.
    m_bCreating = true;
    if (!m_pWnd) {
        m_pWnd = new CPreviewWnd(*this, m_pOwner);
        m_pWnd->setGeometry(rect);
        m_pWnd->show();
        m_pCanvas = new CPreviewCanvasWnd(this, m_pWnd->viewport());
        // Parked outside the viewport and hidden until Relayout knows where the paper lies.
        m_pCanvas->setGeometry(-10, -10, 5, 5);
        m_pCanvas->hide();
    } else {
        m_pWnd->setGeometry(rect);
    }
    if (!m_pScreenIC) {
        m_pScreenIC = CreateICForDefaultPrinter(nullptr, nullptr, nullptr, this);
        if (!m_pScreenIC) {
            ShowError(m_pOwner);
            m_bCreating = false;
            Reset();
            return kNoPrinter;
        }
    }
    if (handler != nullptr) {
        auto window = WindowDC();
        SPrintDlg pd;
        InitPrintDlg(pd);
        // A first count is needed only to give the page range its upper end; the count that
        // matters follows once the printer is set up.
        if (m_nSheetCount == 0)
            m_nSheetCount = handler->GetSheetCount(m_pOwner, window.get(), m_pScreenIC.get(), IsDuplexJob());
        pd.minPage = handler->GetFirstPageNumber();
        pd.maxPage = handler->GetLastPageNumber(m_nSheetCount);
        // The last printer (or the default one) with its duplex settings.
        SetupPrinter(m_pOwner, pd, true);
        // Render draws nothing while this is set, so a paint arriving during the count cannot use
        // the handler in the middle of it.
        m_bCounting = true;
        m_nSheetCount = handler->GetSheetCount(m_pOwner, window.get(), m_pScreenIC.get(), IsDuplexJob());
        m_bCounting = false;
    } else {
        m_nSheetCount = 0;
    }
    // A null handler also ends here, as its count was set to zero, which is why the code below may
    // use the handler unchecked.
    if (m_nSheetCount <= 0) {
        ShowPreviewBox(m_pOwner, kNothingToPreviewText, kMbOk | kMbIconAsterisk);
        m_bCreating = false;
        Reset();
        return kNothingToPreview;
    }
    CBasePS* setup = handler->GetPrintSetup();
    SetPreviewZoom(setup != nullptr ? setup->nZoomPercent : 0);
    // Must be cleared before GoToSheet, whose Relayout would otherwise return at once and leave
    // the canvas hidden.
    m_bCreating = false;
    GoToSheet(firstSheet, true);
    m_pWnd->setFocus();
    if (m_pToolBar != nullptr) {
        m_pToolBar->SetUsesDefaultSetup(handler->UsesDefaultPrintSetup());
        m_pToolBar->SetBestFit(handler->IsBestFit());
    }
    return kShown;
}

// Zero means no stored zoom and becomes 75; other values below 25 are raised to 25. The factor is
// twice the fraction plus a small surplus, so 75 gives 1.501 and 100 gives 2.001.
void CNewPreviewUI::SetPreviewZoom(int percent)
{
    if (percent == 0)
        percent = 75;
    if (percent < 25)
        percent = 25;
    m_fZoom = 2.0f * static_cast<float>(percent) / 100.0f + 0.001f;
}

void CNewPreviewUI::Relayout()
{
    if (m_bRelayout || m_bCreating || !m_pWnd || m_pHandler == nullptr || !m_pScreenIC)
        return;
    // Blocks re-entry, since the handler and widget calls below may lead back here. Each path
    // after this point has to reach the reset at the end, or the layout stays frozen.
    m_bRelayout = true;
    if (CBasePS* setup = m_pHandler->GetPrintSetup())
        setup->nZoomPercent = GetZoomPercent();
    auto window = WindowDC();
    qvprint::SRect paper;
    QPoint offset;
    ::GetPaperRect(window.get(), m_pScreenIC.get(), m_fZoom, paper, &offset);
    m_paper = paper.ToQRect();
    // Relative to the paper's own corner, as Render clips in canvas coordinates. The unprintable
    // edge is taken as equal on opposite sides: a paper 600 wide with an offset of 20 leaves 560.
    m_printable = QRect(offset.x(), offset.y(), paper.Width() - 2 * offset.x(), paper.Height() - 2 * offset.y());

    const QSize client = m_pWnd->viewport()->size();
    // A paper 1000 high in a client of 600 gives a range of 432. It starts at 16, and at the far
    // end its bottom lies at 16 + 1000 - 432 = 584, again 16 short of the edge.
    const int rangeY = std::max(0, m_paper.height() - client.height() + 2 * kPaperMargin);
    const int rangeX = std::max(0, m_paper.width() - client.width() + 2 * kPaperMargin);
    QScrollBar* vertical = m_pWnd->verticalScrollBar();
    QScrollBar* horizontal = m_pWnd->horizontalScrollBar();
    {
        // Without the blockers a changed value would reach OnScroll while m_paper still has its
        // old position; OnScroll is called by hand once the paper is placed.
        const QSignalBlocker quietV(vertical);
        const QSignalBlocker quietH(horizontal);
        vertical->setRange(0, rangeY);
        vertical->setPageStep(std::max(1, client.height()));
        vertical->setValue(0);
        horizontal->setRange(0, rangeX);
        horizontal->setPageStep(std::max(1, client.width()));
        horizontal->setValue(0);
    }
    // Centred where the sheet fits, else a margin from the edge.
    const int x = rangeX == 0 ? (client.width() - m_paper.width()) / 2 : kPaperMargin;
    const int y = rangeY == 0 ? (client.height() - m_paper.height()) / 2 : kPaperMargin;
    m_paper.moveTo(x, y);

    if (m_pToolBar != nullptr)
        m_pToolBar->ShowZoom(GetZoomPercent());
    // The handler must know the new zoom before the sheets are counted, and a smaller count then
    // pulls the current sheet back to the last one.
    m_pHandler->SetZoomFactor(m_fZoom);
    CountSheets();
    if (m_nSheetCount > 0 && m_nCurrentSheet >= m_nSheetCount)
        m_nCurrentSheet = m_nSheetCount - 1;

    m_pWnd->viewport()->update();
    OnScroll();
    m_pCanvas->show();
    m_pCanvas->update();
    m_bRelayout = false;
}

// Moves the canvas over the paper rectangle. m_paper itself stays unscrolled, so PaintDesk has to
// subtract the same bar values to keep frame and canvas together.
void CNewPreviewUI::OnScroll()
{
    if (!m_pWnd || !m_pCanvas)
        return;
    const QPoint scrolled(m_pWnd->horizontalScrollBar()->value(), m_pWnd->verticalScrollBar()->value());
    m_pCanvas->setGeometry(m_paper.translated(-scrolled));
    m_pWnd->viewport()->update();
}

void CNewPreviewUI::OnWindowResized()
{
    if (!m_bCreating)
        Relayout();
}

// Makes a sheet current by its zero-based index, clamped to the valid range: with 5 sheets, 7
// becomes 4 and -1 becomes 0. Callers can therefore pass current plus or minus one unchecked. With
// force the same sheet is prepared and laid out again, as a first showing or a changed layout
// needs.
void CNewPreviewUI::GoToSheet(int index, bool force)
{
    if (m_pHandler == nullptr)
        return;
    index = m_nSheetCount > 0 ? std::clamp(index, 0, m_nSheetCount - 1) : 0;
    if (index == m_nCurrentSheet && !force)
        return;
    m_nCurrentSheet = index;
    if (m_pWnd)
        m_pWnd->viewport()->update();
    if (m_pToolBar != nullptr) {
        const bool first = index == 0;
        const bool last = index >= m_nSheetCount - 1;
        m_pToolBar->EnableButton(PreviewCmd::kFirst, !first);
        m_pToolBar->EnableButton(PreviewCmd::kPrevious, !first);
        m_pToolBar->EnableButton(PreviewCmd::kNext, !last);
        m_pToolBar->EnableButton(PreviewCmd::kLast, !last);
    }
    if (m_pStatusBar != nullptr)
        m_pStatusBar->SetPageText(m_pHandler->GetPrintedPageNumber(index), index + 1, m_nSheetCount);
    m_pHandler->PreparePage(m_pScreenIC.get(), index, PrintJobArgument(1));
    Relayout();
    if (m_pCanvas)
        m_pCanvas->update();
}

void CNewPreviewUI::Refresh()
{
    if (m_pHandler == nullptr)
        return;
    m_pHandler->RefreshLayout();
    // The new count has to be in place before GoToSheet clamps against it, as the changed setup
    // may have left fewer sheets.
    CountSheets();
    GoToSheet(m_nCurrentSheet, true);
}

void CNewPreviewUI::PaintDesk(QPainter& painter, const QRect& client)
{
    painter.fillRect(client, kDeskColour);
    if (m_pHandler == nullptr || m_paper.isEmpty())
        return;
    const QPoint scrolled = m_pWnd ? QPoint(m_pWnd->horizontalScrollBar()->value(), m_pWnd->verticalScrollBar()->value())
                                   : QPoint();
    const QRect paper = m_paper.translated(-scrolled);
    // The shadow, two pixels to the right and below; the frame around.
    painter.fillRect(paper.translated(2, 2).adjusted(-2, -2, 2, 2), Qt::black);
    // Each fill covers part of the one before. For a paper from 16 to 116 the frame spans 14 to
    // 118 and the shadow 16 to 120, so two pixels of black remain at the right and bottom.
    painter.fillRect(paper.adjusted(-2, -2, 2, 2), kFrameColour);
    painter.fillRect(paper, Qt::white);
    if (m_pToolBar != nullptr && m_pHandler->UsesDefaultPrintSetup())
        m_pToolBar->SetBestFit(m_pHandler->IsBestFit());
}

// Draws the current sheet for the canvas, with the screen context as the reference device. The
// index is zero-based, so in a duplex job the odd indexes 1, 3, 5 are back sides.
void CNewPreviewUI::Render(CDC& dc)
{
    if (m_pHandler == nullptr || !m_pScreenIC || m_bCounting)
        return;
    m_pHandler->SetPageOrigin(QPoint(0, 0));
    dc.SelectClipRect(qvprint::SRect::FromQRect(m_printable));
    const bool backSide = IsDuplexJob() && m_nCurrentSheet % 2 == 1;
    if (m_pHandler->IsLayoutDirty()) {
        // A first drawing off screen rebuilds the layout.
        QImage scratch(std::max(1, dc.Caps().horzRes), std::max(1, dc.Caps().vertRes), QImage::Format_RGB32);
        auto memory = CDC::ForImage(scratch, dc.Caps());
        m_pHandler->DrawSheet(memory.get(), m_pScreenIC.get(), m_nCurrentSheet, m_fZoom, backSide,
                              PrintJobArgument(1));
        // Cleared only after the scratch drawing, so that the visible drawing below works from the
        // rebuilt layout.
        m_pHandler->SetLayoutDirty(false);
    }
    m_pHandler->DrawSheet(&dc, m_pScreenIC.get(), m_nCurrentSheet, m_fZoom, backSide, PrintJobArgument(1));
}

// Asks for the page setup that fits the handler's print type. Some types send a bare request, the
// others an event that carries the handler. Nothing is redrawn here; the dialog refreshes the
// preview when the matching applied event reaches Consume.
void CNewPreviewUI::SendPageSetupRequest()
{
    using namespace DrxEventType;
    auto send = [&](int32_t type) {
        CPageSetupEvent event(type, PageSetupEvent::kRequest, m_pHandler);
        Fire(&event);
    };
    switch (m_pHandler->GetPrintType()) {
    case kPrintTypeFull: FireSimple(kPageSetupFullSize, PageSetupEvent::kRequest); break;
    case kPrintTypeCondensed: FireSimple(kPageSetupCondensed, PageSetupEvent::kRequest); break;
    case kPrintTypeWordIndex: FireSimple(kPageSetupWordIndex, PageSetupEvent::kRequest); break;
    case kPrintTypeErrata: send(kPageSetupErrataSheet); break;
    case kPrintTypeCover: send(kPageSetupCoverPage); break;
    case kPrintTypeImage:
    case kPrintTypeVT: send(kPageSetupFullSize); break;
    case kPrintTypeImageCondensed:
    case kPrintTypeVTCondensed: send(kPageSetupCondensed); break;
    case 24: send(PageSetupEvent::kPrintType24); break;
    default: SDLOG_UNIMPLEMENTED(); break;
    }
}

void CNewPreviewUI::OnPreviewCommand(int id)
{
    if (m_pWnd)
        m_pWnd->setFocus();
    if (m_pHandler == nullptr)
        return;
    switch (id) {
    // Passing kDialogRange for both ends means that no range is preset.
    case PreviewCmd::kPrint: Print(m_pHandler, kDialogRange, kDialogRange, true, false, nullptr); break;
    case PreviewCmd::kPageSetup:
        if (CBasePS* setup = m_pHandler->GetPrintSetup())
            setup->nZoomPercent = GetZoomPercent();
        SendPageSetupRequest();
        break;
    case PreviewCmd::kClose: Reset(); break;
    case PreviewCmd::kFirst: GoToSheet(0, false); break;
    case PreviewCmd::kPrevious: GoToSheet(m_nCurrentSheet - 1, false); break;
    case PreviewCmd::kNext: GoToSheet(m_nCurrentSheet + 1, false); break;
    case PreviewCmd::kLast: GoToSheet(m_nSheetCount - 1, false); break;
    case PreviewCmd::kReservedD: break;
    case PreviewCmd::kZoom: {
        QComboBox* combo = m_pToolBar != nullptr ? m_pToolBar->ZoomCombo() : nullptr;
        if (combo == nullptr || combo->currentIndex() < 0)
            break;
        const int percent = combo->currentData().toInt();
        const int old = GetZoomPercent();
        if (percent == old || percent <= 0)
            break;
        m_fZoom = static_cast<float>(percent) * 2.0f / 100.0f + 0.001f;
        // The handler gets the change relative to the old zoom, not the new percentage: from 75 to
        // 100 it is 25 * 100 / 75 = 33, and from 100 to 75 it is -25.
        if (old > 0)
            m_pHandler->SetZoomPercent((percent - old) * 100 / old);
        Relayout();
        break;
    }
    case PreviewCmd::kZoomIn:
    case PreviewCmd::kZoomOut:
        // These act on the handler alone and leave m_fZoom, and with it the paper size, as it was;
        // a manual step also ends best fit on the toolbar.
        id == PreviewCmd::kZoomIn ? m_pHandler->ZoomIn() : m_pHandler->ZoomOut();
        if (m_pCanvas)
            m_pCanvas->update();
        if (m_pToolBar != nullptr)
            m_pToolBar->SetBestFit(false);
        Relayout();
        break;
    case PreviewCmd::kBestFit:
        m_pHandler->ToggleBestFit();
        if (m_pCanvas)
            m_pCanvas->update();
        if (m_pToolBar != nullptr)
            m_pToolBar->SetBestFit(m_pHandler->IsBestFit());
        break;
    default: break;
    }
}

// ---- printing ------------------------------------------------------------------

bool CNewPreviewUI::StartDoc(CDC* dc, const std::string& title, bool& stop)
{
    m_pDC = dc;
    return CPrintEngine::StartDoc(dc, title, stop);
}

void CNewPreviewUI::PreparePage(CDC* dc, int page, void* job)
{
    if (m_pHandler != nullptr)
        m_pHandler->PreparePage(dc, page, job);
}

// The printer is both target and reference device here, where Render uses the screen context as
// reference. The factor 2.0 corresponds to 100 percent in SetPreviewZoom, so the preview's zoom
// has no effect on paper.
bool CNewPreviewUI::DrawPage(CDC* dc, int page, int side, void* job)
{
    if (m_pHandler == nullptr)
        return false;
    return m_pHandler->DrawSheet(dc, dc, page, 2.0f, side != 0, job);
}

// Prints a handler, with or without a preview window. It refuses a handler other than the one
// being previewed. With continueJob the caller's record supplies the open device, and the job is
// neither started nor ended here. The result is false on cancel, on failure and when pages were
// left blank.
bool CNewPreviewUI::Print(CPreviewHandler* handler, int first, int last, bool pageRange, bool continueJob,
                          SPrintDlg* record)
{
    if (handler == nullptr || (m_pHandler != nullptr && m_pHandler != handler) || !handler->CanPrint())
        return false;
    CPreviewHandler* const before = m_pHandler;
    m_pHandler = handler;
    // PreparePage and DrawPage work through m_pHandler, so it is lent for the job and put back on
    // every return. Without this, a later Reset would release a handler the preview was never
    // given.
    struct SRestore {
        CPreviewHandler*& held;
        CPreviewHandler* before;
        ~SRestore() { held = before; }
    } restore{m_pHandler, before};

    int count = m_nSheetCount;
    bool counted = m_pWnd != nullptr;
    if (!m_pWnd) {
        auto ic = CreateICForDefaultPrinter(nullptr, nullptr, nullptr, nullptr);
        count = ic ? handler->GetSheetCount(m_pOwner, ic.get(), ic.get(), IsDuplexJob()) : 0;
        // With no default printer the count is unknown rather than zero, so the job goes on and
        // the user can still choose a printer.
        counted = ic != nullptr;
    }
    // Nothing to print starts no job: no print dialog, no file asked for.
    if (counted && count <= 0 && !continueJob) {
        ShowPreviewBox(m_pOwner, kNothingToPreviewText, kMbOk | kMbIconAsterisk);
        return false;
    }
    SPrintDlg own;
    SPrintDlg& pd = record != nullptr ? *record : own;
    if (!continueJob)
        InitPrintDlg(pd);
    pd.minPage = handler->GetFirstPageNumber();
    // The upper limit covers at least one number per sheet: a first page of 5 with 10 sheets
    // allows up to 14.
    pd.maxPage = std::max(handler->GetLastPageNumber(count), pd.minPage + count - 1);
    if (first != kDialogRange || last != kDialogRange) {
        pd.fromPage = first;
        pd.toPage = last;
        if (pageRange)
            pd.flags |= kPdPageNums;
    }
    // A continued job that already has a device skips the printer setup and goes on with that
    // device.
    if (!(continueJob && pd.dc) && !SetupPrinter(m_pOwner, pd, false))
        return false;
    CDC* dc = pd.dc.get();
    if (dc == nullptr)
        return false;

    // Counted once more because the chosen printer and its duplex setting can divide the document
    // differently from the first estimate.
    count = handler->GetSheetCount(m_pOwner, dc, dc, IsDuplexJob());
    if (count <= 0) {
        if (!continueJob)
            ShowPreviewBox(m_pOwner, kNothingToPreviewText, kMbOk | kMbIconAsterisk);
        // Having nothing to add is no failure for a continued job, but a new job with no sheets
        // reports false.
        return continueJob;
    }
    const bool ranged = (pd.flags & kPdPageNums) != 0;
    int from = 1;
    int to = count;
    if (ranged) {
        // PageNumberToSheet gives zero-based sheets, while from and to are one-based and
        // inclusive.
        from = handler->PageNumberToSheet(pd.fromPage, 1) + 1;
        to = handler->PageNumberToSheet(pd.toPage, 0) + 1;
    }
    const int appended = handler->GetAppendedIndexPageCount();
    // The index pages are the last ones: with 12 sheets, 3 of them appended, they start at 10, so
    // a range ending at 9 or earlier gets them as a second run.
    const int indexFrom = count - appended + 1;
    CBasePS* defaults = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    // A range that reaches into the word index prints it already.
    const bool append = ranged && appended > 0 && defaults != nullptr &&
                        static_cast<CTxPS*>(defaults)->nAppendWordIndex != 0 && to < indexFrom;
    // What a preview failed to draw is not this job's.
    (void)handler->TakePagesNotDrawn();
    // The two flags keep both runs in one job: the first is set only for the opening run and the
    // second only for the closing one, and both stay false in a continued job. After a range
    // ending at sheet 4 the index run gets 5 as its job argument.
    bool printed = PrintRange(m_pOwner, handler->GetDocumentTitle(), dc, from, to, !continueJob,
                              !continueJob && !append, PrintJobArgument(1));
    if (append && printed)
        printed = PrintRange(m_pOwner, handler->GetDocumentTitle(), dc, indexFrom, count, false, !continueJob,
                             PrintJobArgument(to + 1));
    // The job ran to its end with a blank where a page could not be drawn,
    // so that the sheets stay in order; the pages are named afterwards.
    const std::vector<int> missing = handler->TakePagesNotDrawn();
    if (!missing.empty()) {
        ShowPreviewBox(m_pOwner, PagesNotDrawnText(missing), kMbOk | kMbIconExclamation);
        printed = false;
    }
    if (m_pWnd) {
        // The count above was made for the printer, so it is repeated for the screen before the
        // preview repaints.
        CountSheets();
        m_pWnd->viewport()->update();
        if (m_pCanvas)
            m_pCanvas->update();
    }
    return printed;
}

// Joins the numbers as a sentence would: 3, 5 and 9 give "3, 5 and 9", two give "3 and 5". The
// list must not be empty, which Print checks before calling.
std::string CNewPreviewUI::PagesNotDrawnText(const std::vector<int>& pages)
{
    std::string list;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            list += i + 1 == pages.size() ? " and " : ", ";
        list += std::to_string(pages[i]);
    }
    if (pages.size() == 1)
        return "Page " + list + " of the document could not be drawn; its place in the printout is blank.";
    return "Pages " + list + " of the document could not be drawn; their places in the printout are blank.";
}

// ---- the dialogs ---------------------------------------------------------------

CQvPreviewUI::CQvPreviewUI(CPreviewHandler* handler, const QIcon& icon, QWidget* owner)
    : QDialog(owner), m_pHandler(handler)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowIcon(icon);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    // The frame only marks the place: the preview window is a child of the dialog and is laid just
    // inside the frame's border.
    m_pFrame = new QFrame(this);
    m_pFrame->setObjectName(QString::number(kFrameId));
    m_pFrame->setFrameShape(QFrame::Box);
    using namespace DrxEventType;
    for (int32_t type : {kPageSetupFullSize, kPageSetupCondensed, kPageSetupWordIndex, kPageSetupDictionary,
                         kPageSetupErrataSheet, kPageSetupCoverPage, PageSetupEvent::kPrintType24})
        Subscribe(type, PageSetupEvent::kApplied);
}

CQvPreviewUI::~CQvPreviewUI()
{
    // Comes first, so that no applied event can refresh the preview while it is being taken down.
    UnsubscribeAll();
    // The preview's window is ours: it goes before the preview.
    if (m_pPreview)
        m_pPreview->Reset();
}

CPreviewToolbarSD* CQvPreviewUI::CreateToolBar()
{
    return new CPreviewToolbarSD(this);
}

CPreviewToolbarSD* CQvImagePreviewUI::CreateToolBar()
{
    return new CImagePreviewToolbar(this);
}

// Builds the contents once, whether DoModal or the first showEvent gets here first. The bars must
// exist before LayOut, and LayOut must run before ShowPreview, which takes its rectangle from the
// frame.
void CQvPreviewUI::Open()
{
    if (m_bOpened)
        return;
    m_bOpened = true;
    // Over the program's main window.
    if (QWidget* owner = parentWidget())
        setGeometry(owner->window()->geometry());
    else
        resize(900, 700);
    m_pToolBar = CreateToolBar();
    m_pToolBar->Create(this);
    m_pToolBar->SetCommandHandler([this](int id) { OnCommand(id); });
    m_pStatusBar = std::make_unique<CPreviewStatusBar>();
    m_pStatusBar->Create(this);
    LayOut();
    m_pPreview = std::make_unique<CNewPreviewUI>(m_pToolBar, m_pStatusBar.get());
    m_pPreview->SetOwner(this);
    const QRect inside = m_pFrame->geometry().adjusted(1, 1, -1, -1);
    if (m_pPreview->ShowPreview(inside, m_pHandler, 0) != CNewPreviewUI::kShown) {
        // Nothing to show (the user was told why): no empty dialog.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    if (QWidget* window = GetPreviewWindow())
        window->setFocus();
}

int CQvPreviewUI::DoModal()
{
    Open();
    // A failed ShowPreview has reset the preview, so a null handler here means there is nothing to
    // run the dialog for.
    if (m_pPreview == nullptr || m_pPreview->GetHandler() == nullptr)
        return QDialog::Rejected;
    return RunModal(*this);
}

QWidget* CQvPreviewUI::GetPreviewWindow() const
{
    return m_pPreview ? m_pPreview->GetWindow() : nullptr;
}

void CQvPreviewUI::LayOut()
{
    // Resizes that arrive before the toolbar exists, such as the one from Open's own setGeometry,
    // are passed over; Open calls this again when the bars are ready.
    if (m_bLayingOut || m_pToolBar == nullptr)
        return;
    m_bLayingOut = true;
    const int w = width();
    const int h = height();
    const int top = m_pToolBar->GetHeight();
    const int bottom = m_pStatusBar ? m_pStatusBar->GetHeight() : 0;
    m_pToolBar->setGeometry(0, 0, w, top);
    if (m_pStatusBar && m_pStatusBar->GetWindow() != nullptr) {
        m_pStatusBar->GetWindow()->setGeometry(0, h - bottom, w, bottom);
        m_pStatusBar->SetPartWidth(w);
    }
    // The frame takes what the bars leave: a height of 700 with bars of 30 and 20 leaves 650, less
    // one pixel on each side. The height never goes below zero in a very small dialog.
    m_pFrame->setGeometry(QRect(0, top, w, std::max(0, h - top - bottom)).adjusted(1, 1, -1, -1));
    if (QWidget* window = GetPreviewWindow()) {
        window->setGeometry(m_pFrame->geometry().adjusted(1, 1, -1, -1));
        m_pPreview->Relayout();
    }
    m_bLayingOut = false;
}

void CQvPreviewUI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Open();
    LayOut();
}

void CQvPreviewUI::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void CQvPreviewUI::done(int result)
{
    // QDialog's accept and reject also end here, so each of these ways of closing releases the
    // handler, even if the dialog object lives on.
    if (m_pPreview)
        m_pPreview->Reset();
    QDialog::done(result);
}

void CQvPreviewUI::OnCommand(int id)
{
    if (!m_pPreview)
        return;
    switch (id) {
    case PreviewCmd::kClose:
        // The preview drops its handler first; the Reset in done then finds nothing left to
        // release.
        m_pPreview->OnPreviewCommand(id);
        done(QDialog::Accepted);
        break;
    case PreviewCmd::kPrint:
    case PreviewCmd::kPageSetup:
    case PreviewCmd::kFirst:
    case PreviewCmd::kPrevious:
    case PreviewCmd::kNext:
    case PreviewCmd::kLast:
    case PreviewCmd::kZoom:
    case PreviewCmd::kZoomIn:
    case PreviewCmd::kZoomOut:
    case PreviewCmd::kBestFit: m_pPreview->OnPreviewCommand(id); break;
    default: break;
    }
}

void CQvPreviewUI::Consume(CDrxEvent* event)
{
    // Requests share their event types with applied notices, so the code has to be checked; only a
    // finished change is worth a new layout.
    if (event == nullptr || event->GetCode() != PageSetupEvent::kApplied || !m_pPreview)
        return;
    // The notice before the pages store their values changes nothing yet.
    if (auto* theme = dynamic_cast<CThemeEvent*>(event); theme != nullptr && theme->IsImminentChange())
        return;
    m_pPreview->Refresh();
}
