/*
 * Wraps the kit's viewer window in selection, position and annotation operations, and puts an
 * event filter over its display widget to change what mouse buttons do. CViewerTechApi holds
 * nothing but the window handle; its answers come from messages sent at the moment of the call, so
 * two calls can differ if the view changed between them. The filter hands real button events to
 * handlers that first let the viewer act through synthetic events, then compare the selection
 * before and after. What the handlers learn (caret, user-selection flag, last point) stays in the
 * filter object, where CViewerTechWnd reads it while handling selection changes, context menus and
 * double clicks.
 */
#include "docviewer/ui/viewertechapi.h"

#include "base/sdlogger.h"
#include "docviewer/ui/viewermessages.h"
#include "docviewer/ui/viewertechwnd.h"
#include "docviewer/viewertechkit.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <cstring>
#include <utility>

// ------------------------------------------------------------ CViewerTechApi

int32_t CViewerTechApi::Compare(const SViewerPosition& a, const SViewerPosition& b) const
{
    return ViewerMsg::ComparePositions(m_hViewer, a, b);
}

// A position that cannot be mapped gives 0, which is also a valid offset, so a caller that must
// tell the two apart has to use the kit's code from ViewerMsg::PositionToOffset instead.
uint32_t CViewerTechApi::MapToOffset(const SViewerPosition& position) const
{
    uint32_t offset = 0;
    if (ViewerMsg::PositionToOffset(m_hViewer, position, offset) != kKitOk)
        return 0;
    return offset;
}

SViewerPosition CViewerTechApi::GetPosition(uint32_t kind) const
{
    SViewerPosition position{};
    // a failed query leaves the zero position, the kit's answer for no document
    (void)ViewerMsg::GetPosition(m_hViewer, kind, position);
    return position;
}

// The ends come back in the kit's order, not sorted: after a backward drag the anchor lies behind
// the end. Callers that need a lower and an upper end must compare them first.
void CViewerTechApi::GetSelection(SViewerPosition& end5, SViewerPosition& end6) const
{
    end5 = GetPosition(kVwPositionSelectionAnchor);
    end6 = GetPosition(kVwPositionSelectionEnd);
}

void CViewerTechApi::GetSelectionOffsets(uint32_t& start, uint32_t& end) const
{
    SViewerPosition a{}, b{};
    GetSelection(a, b);
    // Sorted as positions before mapping, so start takes the earlier end: a selection dragged from
    // offset 20 back to 12 gives start 12 and end 20.
    if (Compare(a, b) > 0)
        std::swap(a, b);
    start = MapToOffset(a);
    end = MapToOffset(b);
}

// When the two ends differ the answer is false and position keeps what the caller had in it.
bool CViewerTechApi::GetCaret(SViewerPosition& position) const
{
    SViewerPosition a{}, b{};
    GetSelection(a, b);
    if (Compare(a, b) != 0)
        return false;
    position = a;
    return true;
}

// The bounds may come in either order and both belong to the range. With a equal to b, just that
// one position is inside, unlike IsPositionInSelection, which answers false for a bare caret.
bool CViewerTechApi::IsPositionInRange(const SViewerPosition& position, const SViewerPosition& a,
                                       const SViewerPosition& b) const
{
    const SViewerPosition* lower = &a;
    const SViewerPosition* upper = &b;
    if (MapToOffset(a) > MapToOffset(b))
        std::swap(lower, upper);
    return Compare(position, *lower) >= 0 && Compare(position, *upper) <= 0;
}

// The order of the two ends is found once and then used to pick the lower and the upper one, so a
// backward selection is tested like a forward one. Both ends count as inside.
bool CViewerTechApi::IsPositionInSelection(const SViewerPosition& position) const
{
    SViewerPosition a{}, b{};
    GetSelection(a, b);
    const int32_t order = Compare(a, b);
    if (order == 0)
        return false;
    const SViewerPosition& lower = order < 0 ? a : b;
    const SViewerPosition& upper = order < 0 ? b : a;
    return Compare(position, lower) >= 0 && Compare(position, upper) <= 0;
}

// Two equal positions set a caret. Passing second for both ends then gives the kit one identical
// position, even if first and second differ in their raw words while comparing equal.
void CViewerTechApi::Select(const SViewerPosition& first, const SViewerPosition& second) const
{
    if (Compare(first, second) == 0)
        // a selection the kit refuses leaves the old one, which the user sees
        (void)ViewerMsg::SetSelection(m_hViewer, second, second);
    else
        // a selection the kit refuses leaves the old one, which the user sees
        (void)ViewerMsg::SetSelection(m_hViewer, first, second);
}

// The walk starts before the first annotation: record holds no annotation until NextAnnotation has
// been called once and has left done false.
CViewerTechApi::SEnumeration::SEnumeration(SccVwWindow* viewerWindow) : viewer(viewerWindow)
{
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.flags = kVwAnnotationFirst;
}

void CViewerTechApi::NextAnnotation(SEnumeration& e)
{
    // The document's own annotations carry negative data values: skipped.
    do {
        // The annotation just returned becomes the reference the kit continues from. On the first
        // call this is the zeroed start, sent together with the first flag.
        e.record.reference = e.record.start;
        e.done = ViewerMsg::NextAnnotation(e.viewer, e.record) != kKitOk;
        // Switched after the first message; with the first flag left in place the loop would fetch
        // the same annotation again and not end.
        e.record.flags = kVwAnnotationNext;
    } while (!e.done && e.record.data < 0);
}

// The first annotation in the kit's order that holds the offset wins, so with overlapping ones the
// later are not looked at. Both ends count as inside. On false the three outputs are left
// unchanged.
bool CViewerTechApi::FindAnnotationAtOffset(const SViewerPosition& position, int32_t& data, SViewerPosition& start,
                                            SViewerPosition& end) const
{
    const uint32_t offset = MapToOffset(position);
    SEnumeration e(m_hViewer);
    for (NextAnnotation(e); !e.done; NextAnnotation(e)) {
        const uint32_t first = MapToOffset(e.record.start);
        const uint32_t last = MapToOffset(e.record.end);
        if (first <= offset && offset <= last) {
            data = e.record.data;
            start = e.record.start;
            end = e.record.end;
            return true;
        }
    }
    return false;
}

int32_t CViewerTechApi::FindAnnotationForSelection() const
{
    uint32_t selStart = 0, selEnd = 0;
    GetSelectionOffsets(selStart, selEnd);
    if (selStart == selEnd)
        return 0;
    // The larger value is taken first because the offsets are unsigned and would wrap below 0.
    // With a selection of 100 to 120, an annotation of 101 to 119 matches, while one of 102 to 120
    // does not.
    auto near = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 1; };
    SEnumeration e(m_hViewer);
    for (NextAnnotation(e); !e.done; NextAnnotation(e)) {
        if (near(MapToOffset(e.record.start), selStart) && near(MapToOffset(e.record.end), selEnd))
            return e.record.data;
    }
    return 0;
}

// ------------------------------------------------------------ CViewerTechSubclassedWnd

namespace {

// The QDrag takes ownership of the mime data, so it is not deleted here. exec returns when the
// drag has ended, so the caller's handler is held until then.
void StartTextDrag(QWidget* source, const std::string& text)
{
    auto* data = new QMimeData;
    data->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    QDrag drag(source);
    drag.setMimeData(data);
    drag.exec(Qt::CopyAction);
}

// Shared by every filter object. Being a static inside the function, it is built on first use and
// does not depend on the order in which globals are set up.
CViewerTechSubclassedWnd::DragStarter& Starter()
{
    static CViewerTechSubclassedWnd::DragStarter starter = StartTextDrag;
    return starter;
}

// Clears a flag however the handler ends.
class CBusy {
public:
    // No earlier value is kept: the flag ends as false. A handler must therefore test the flag
    // before it creates one of these, or a nested handler would clear the outer one's mark.
    explicit CBusy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CBusy() { m_flag = false; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CViewerTechSubclassedWnd::CViewerTechSubclassedWnd() = default;

// m_display is a QPointer and turns null when the widget is destroyed first, so there is nothing
// to undo in that case.
CViewerTechSubclassedWnd::~CViewerTechSubclassedWnd()
{
    if (m_display)
        m_display->removeEventFilter(this);
}

// An empty starter brings back the default text drag. The previous one is returned so that a
// caller can put it back later.
CViewerTechSubclassedWnd::DragStarter CViewerTechSubclassedWnd::SetDragStarter(DragStarter starter)
{
    DragStarter previous = std::move(Starter());
    Starter() = starter ? std::move(starter) : DragStarter(StartTextDrag);
    return previous;
}

// The new display is looked up before the old filter is touched, so a failed lookup leaves the
// present display and its CViewerTechApi working.
void CViewerTechSubclassedWnd::SubclassDisplay(SccVwWindow* viewer)
{
    const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions();
    QWidget* display = kit != nullptr && viewer != nullptr ? static_cast<QWidget*>(kit->displayWidget(viewer)) : nullptr;
    if (display == nullptr)
        return;
    if (m_display)
        m_display->removeEventFilter(this);
    m_pApi = std::make_unique<CViewerTechApi>(viewer);
    m_display = display;
    m_display->installEventFilter(this);
}

CViewerTechWnd* CViewerTechSubclassedWnd::GetViewerTechWnd() const
{
    // The display sits in the viewer, the viewer in the window; a kit whose
    // display is a scroll area's viewport puts one more level between.
    QWidget* widget = m_display ? m_display->parentWidget() : nullptr;
    for (int level = 0; widget != nullptr && level < 3; ++level, widget = widget->parentWidget())
        if (auto* window = dynamic_cast<CViewerTechWnd*>(widget))
            return window;
    return nullptr;
}

// True keeps the event from the display, false lets it through. Synthetic events from SendButton
// pass here as well: the handler they reach sees m_bBusy set and answers false, which is how they
// get to the viewer.
bool CViewerTechSubclassedWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_display || m_pApi == nullptr)
        return false;
    // Every event of the display passes here: cast only the mouse's.
    QMouseEvent* mouse = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        mouse = static_cast<QMouseEvent*>(event);
        break;
    default:
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton)
            return OnLButtonDown(mouse);
        if (mouse->button() == Qt::RightButton)
            return OnRButtonDown(mouse);
        return false;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            return OnLButtonUp(mouse);
        if (mouse->button() == Qt::RightButton)
            return OnRButtonUp(mouse);
        return false;
    case QEvent::MouseButtonDblClick:
        return mouse->button() == Qt::LeftButton ? OnLButtonDblClk(mouse) : false;
    case QEvent::MouseMove:
        return OnMouseMove(mouse);
    default:
        return false;
    }
}

void CViewerTechSubclassedWnd::SendButton(QEvent::Type type, Qt::MouseButton button, const QMouseEvent& like)
{
    if (!m_display)
        return;
    // As in real Qt events, a press lists its button among those held down, while a release lists
    // none because the button is already up.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent synthetic(type, like.position(), like.globalPosition(), button, buttons, like.modifiers());
    QCoreApplication::sendEvent(m_display, &synthetic);
}

// The real press is swallowed in each case that gets past the busy test, because the viewer has
// already had its synthetic copy. If the new anchor falls inside the old selection, the synthetic
// release ends the viewer's own tracking before the old selection is put back and the drag is
// armed.
bool CViewerTechSubclassedWnd::OnLButtonDown(QMouseEvent* event)
{
    if (m_bBusy)
        return false;
    CBusy busy(m_bBusy);
    SViewerPosition a{}, b{};
    m_pApi->GetSelection(a, b);
    // The viewer handles the click first; then it is looked at.
    SendButton(QEvent::MouseButtonPress, Qt::LeftButton, *event);
    m_pApi->GetSelection(m_selection5, m_selection6);
    if (m_pApi->Compare(a, b) != 0 && m_pApi->IsPositionInRange(m_selection5, a, b)) {
        SendButton(QEvent::MouseButtonRelease, Qt::LeftButton, *event);
        m_pApi->Select(a, b);
        m_bDragArmed = true;
    }
    return true;
}

bool CViewerTechSubclassedWnd::OnMouseMove(QMouseEvent* event)
{
    (void)event;
    if (!m_bDragArmed)
        return false;
    // Disarmed before the drag starts, since the starter may run for as long as the drag lasts and
    // further moves must not start a second one.
    m_bDragArmed = false;
    if (CViewerTechWnd* window = GetViewerTechWnd()) {
        const std::string text = window->GetSelectedText();
        Starter()(m_display, text);
    }
    return true;
}

bool CViewerTechSubclassedWnd::OnLButtonUp(QMouseEvent* event)
{
    if (m_bBusy)
        return false;
    CBusy busy(m_bBusy);
    m_bDragArmed = false;
    const QPoint point = event->position().toPoint();
    // Set before the release is sent, because CViewerTechWnd::OnSelectionChanged reads and clears
    // the flag when the viewer reports the change. A release on the same point as the last one,
    // such as (40, 12) twice, does not set it.
    if (point != m_lastPoint)
        m_bUserSelection = true;
    m_lastPoint = point;
    SendButton(QEvent::MouseButtonRelease, Qt::LeftButton, *event);
    return true;
}

// Leaves m_bCaret and m_caret for the context menu that opens on button up: they tell where the
// click fell even after the old selection has been put back over it.
bool CViewerTechSubclassedWnd::OnRButtonDown(QMouseEvent* event)
{
    if (m_bBusy)
        return false;
    CBusy busy(m_bBusy);
    m_pApi->GetSelection(m_selection5, m_selection6);
    // A left click moves the viewer's caret to the point.
    SendButton(QEvent::MouseButtonPress, Qt::LeftButton, *event);
    m_bCaret = m_pApi->GetCaret(m_caret);
    SendButton(QEvent::MouseButtonRelease, Qt::LeftButton, *event);
    if (m_bCaret && m_pApi->Compare(m_selection5, m_selection6) != 0 &&
        m_pApi->IsPositionInRange(m_caret, m_selection5, m_selection6))
        m_pApi->Select(m_selection5, m_selection6);
    return true;
}

bool CViewerTechSubclassedWnd::OnRButtonUp(QMouseEvent* event)
{
    if (m_bBusy)
        return false;
    CBusy busy(m_bBusy);
    // Cleared before the menu opens, so that a selection made from it is not reported as one the
    // user made.
    m_bUserSelection = false;
    const QPoint screen = event->globalPosition().toPoint();
    if (CViewerTechWnd* window = GetViewerTechWnd())
        window->OnContextMenu(screen.x(), screen.y());
    return true;
}

bool CViewerTechSubclassedWnd::OnLButtonDblClk(QMouseEvent* event)
{
    SDLogPPDebug("CViewerTechSubclassedWnd::OnLButtonDblClk");
    m_lastPoint = event->position().toPoint();
    m_bUserSelection = false;
    // The caret is refreshed before the window is told, because OnDisplayDoubleClick looks up the
    // annotation at this position.
    if (m_pApi != nullptr)
        m_bCaret = m_pApi->GetCaret(m_caret);
    if (CViewerTechWnd* window = GetViewerTechWnd())
        window->OnDisplayDoubleClick();
    return true;
}
