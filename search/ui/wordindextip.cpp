/*
 * Shows a small popup beside the reference under the mouse, with a preview of the place it points
 * to. Mouse moves go from the control to CTipWindow, which decides by timer or at once when to
 * call ShowTipAt; that hit-tests the list and calls CTipWindow::Show. Show makes the popup and
 * calls back MeasureTip and PlaceTip, and painting comes back through PaintTip. Measuring and
 * painting both build the preview afresh from the list's selected reference, while the placement
 * works from the hit rectangle kept in m_rcTipHit, so ShowTipAt must set that before it calls
 * Show.
 */
#include "search/ui/wordindextip.h"

#include "search/wordchars.h"
#include "shellbase/placement.h"
#include "transcript/previewrange.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "util/ui/qttext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The popup: a bordered tool window that never takes the focus or a click.
class CTipPopup : public QWidget {
public:
    CTipPopup(CTipHandler* handler, QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput),
          m_pHandler(handler)
    {
        setObjectName(QString::fromLatin1(CTipWindow::kClassName));
        // The popup must not become the active window: ownerActive() would then be false and the
        // next mouse move would hide the tip again.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        dc.fillRect(rect(), QColor(QRgb(CTipWindow::kBackground)));
        dc.setPen(Qt::black);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
        // so without the -1 the right and bottom edges would fall outside the popup.
        dc.drawRect(rect().adjusted(0, 0, -1, -1));
        dc.setFont(WIStockVariableFont());
        // The window title carries the plain text given to Show. Reference previews pass an empty
        // text, so their content comes from PaintTip alone.
        if (!windowTitle().isEmpty())
            WITextOut(dc, 2, 0, windowTitle());
        if (m_pHandler != nullptr)
            m_pHandler->PaintTip(this, dc);
    }

private:
    CTipHandler* m_pHandler;
};

// Letters, punctuation and digits stay; anything else becomes a blank.
std::string Cleaned(std::string text)
{
    for (char& c : text) {
        // The cast keeps bytes above 127 from arriving as negative values. Bytes are replaced one
        // for one, so the text keeps its length.
        const EWordCharClass kind = WordCharClass(static_cast<uint8_t>(c));
        if (kind != EWordCharClass::Letter && kind != EWordCharClass::Punctuation && kind != EWordCharClass::Digit)
            c = ' ';
    }
    return text;
}

QRect WorkAreaRect()
{
    SettingsRect area;
    GetWorkAreaRect(area);
    // The area's right and bottom are exclusive, while a QRect made from two points includes both.
    // With left 0 and right 1920 the second point is at 1919 and the width comes out as 1920.
    return QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// CTipWindow

CTipWindow::CTipWindow(QWidget* owner) : m_owner(owner)
{
    m_showTimer.setSingleShot(true);
    m_graceTimer.setSingleShot(true);
    QObject::connect(&m_showTimer, &QTimer::timeout, [this] { OnTimer(kShowTimer); });
    QObject::connect(&m_graceTimer, &QTimer::timeout, [this] { OnTimer(kGraceTimer); });
    // Both checks are callable members that can be replaced. Without an owner the window counts as
    // active.
    ownerActive = [this] { return m_owner == nullptr || m_owner->isActiveWindow(); };
    controlUnder = [this](const QPoint& screen) {
        QWidget* under = QApplication::widgetAt(screen);
        // A child of the control counts as the control. Before Attach has given a control the
        // answer is false, so no tip comes up.
        return m_control != nullptr && under != nullptr && (under == m_control || m_control->isAncestorOf(under));
    };
}

CTipWindow::~CTipWindow()
{
    m_showTimer.stop();
    m_graceTimer.stop();
    // The popup is a child of the owner's window and would otherwise live on with its plain
    // pointer to the handler.
    DestroyTip();
}

void CTipWindow::Attach(CTipHandler* handler, QWidget* control)
{
    m_pHandler = handler;
    m_control = control;
}

bool CTipWindow::IsTimerRunning(int id) const
{
    return id == kShowTimer ? m_showTimer.isActive() : id == kGraceTimer && m_graceTimer.isActive();
}

// Removes only the popup. m_bRecentlyShown stays as it is, so the next reference can show its tip
// without the delay; Hide clears it too.
void CTipWindow::DestroyTip()
{
    delete m_tip.data();
    m_tip = nullptr;
}

void CTipWindow::Show(const std::string& text, QWidget* owner, int x, int y, const QRect& area)
{
    // The old popup goes first, so there is at most one. The area, in screen coordinates, is where
    // the mouse may move without the tip being taken down.
    DestroyTip();
    m_area = area;
    m_bRecentlyShown = true;
    auto* tip = new CTipPopup(m_pHandler, owner != nullptr ? owner->window() : nullptr);
    m_tip = tip;
    tip->setWindowTitle(ToQString(text));
    // A provisional size: a text replaces it just below, and a handler may set its own in
    // MeasureTip.
    tip->setGeometry(x, y, 100, 30);
    if (!text.empty()) {
        const QFontMetrics metrics(WIStockVariableFont());
        tip->resize(metrics.horizontalAdvance(ToQString(text)) + 6, metrics.height() + 2);
    }
    if (m_pHandler != nullptr) {
        // Measuring comes before placing because PlaceTip reads the popup's width and height. Both
        // run before show(), so the popup appears at its final place.
        m_pHandler->MeasureTip(tip);
        m_pHandler->PlaceTip(tip);
    }
    tip->show();
}

void CTipWindow::Hide()
{
    m_showTimer.stop();
    DestroyTip();
    m_bRecentlyShown = false;
}

void CTipWindow::ShowAtRemembered()
{
    if (controlUnder(m_ptLast)) {
        if (m_pHandler != nullptr)
            m_pHandler->ShowTipAt(m_ptLast.x(), m_ptLast.y());
    } else {
        DestroyTip();
    }
}

// A first tip waits for the mouse to rest kDelayMs. Once one has been shown, moving to another
// reference shows the next at once, until the grace timer runs out with no tip up or Hide is
// called.
void CTipWindow::OnMouseMove(const QPoint& screen)
{
    if (!ownerActive() || !controlUnder(screen)) {
        Hide();
        return;
    }
    if (!IsShown()) {
        // Each real move restarts the delay. A repeated event at the same point does not, so the
        // timer can run out.
        if (!m_bHaveLast || screen != m_ptLast)
            m_showTimer.start(kDelayMs);
    } else if (!m_area.contains(screen)) {
        // Uses DestroyTip and not Hide: m_bRecentlyShown must survive for the immediate attempt
        // further down.
        DestroyTip();
    }
    // Must be stored before ShowAtRemembered, which reads it.
    m_ptLast = screen;
    m_bHaveLast = true;
    if (IsShown()) {
        m_bRecentlyShown = true;
        m_graceTimer.stop();
        return;
    }
    if (m_bRecentlyShown) {
        m_showTimer.stop();
        ShowAtRemembered();
    }
    // The attempt found no reference, as in a gap between two. The running grace timer is not
    // restarted by further moves, so kDelayMs after the first miss the full delay applies again.
    if (!IsShown() && !m_graceTimer.isActive() && m_bRecentlyShown)
        m_graceTimer.start(kDelayMs);
}

void CTipWindow::OnTimer(int id)
{
    if (id == kShowTimer) {
        m_showTimer.stop();
        // The owner may have lost activation during the wait, so it is checked again.
        if (ownerActive())
            ShowAtRemembered();
    } else if (id == kGraceTimer) {
        m_graceTimer.stop();
        if (!IsShown())
            m_bRecentlyShown = false;
    }
}

// ---------------------------------------------------------------------------
// CTooltipWordIndexControl

CTooltipWordIndexControl::CTooltipWordIndexControl() : workArea(WorkAreaRect) {}

CTooltipWordIndexControl::~CTooltipWordIndexControl()
{
    // The popup calls back into this object through its handler pointer, so it is taken down while
    // the object is still whole.
    m_pTip.reset();
}

bool CTooltipWordIndexControl::Create(IWordIndexDisplayRequest* displayRequest, IWordSelectionNotifier* notifier,
                                      const SWIItem& item, const std::string& text, QWidget* parent,
                                      const SWIRect& rect, int32_t contentType)
{
    // The tip window exists before the base class creates the list. Its owner is the parent's
    // top-level window, whose activation decides whether tips show.
    m_pTip = std::make_unique<CTipWindow>(parent != nullptr ? parent->window() : nullptr);
    return CSimpleWordIndexControl::Create(displayRequest, notifier, item, text, parent, rect, contentType);
}

SWIPreviewOptions CTooltipWordIndexControl::GetPreviewOptions() const
{
    SWIPreviewOptions options = m_optionsSource ? m_optionsSource() : SWIPreviewOptions{};
    // The source is asked at each call, so a change takes effect with the next preview. Line
    // counts are forced into 1 to 10: 0 becomes 1 and 25 becomes 10.
    options.numLines = std::clamp(options.numLines, 1, 10);
    return options;
}

void CTooltipWordIndexControl::OnMouseMove(int x, int y, int keys)
{
    QWidget* client = GetClientWindow();
    // Points left of or above the client area do not reach the tip, but the base class gets every
    // move.
    if (m_pTip != nullptr && client != nullptr && x >= 0 && y >= 0) {
        m_pTip->Attach(this, client);
        m_pTip->OnMouseMove(client->mapToGlobal(QPoint(x, y)));
    }
    CSimpleWordIndexControl::OnMouseMove(x, y, keys);
}

bool CTooltipWordIndexControl::WindowProc(QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Leave:
        // Each of these events can make the tip's place or content stale. The event still goes on
        // to the base class.
        if (m_pTip != nullptr)
            m_pTip->Hide();
        break;
    default: break;
    }
    return CSimpleWordIndexControl::WindowProc(event);
}

void CTooltipWordIndexControl::OnReferenceClicked(bool rightButton, int x, int y)
{
    if (m_pTip != nullptr)
        m_pTip->Hide();
    CSimpleWordIndexControl::OnReferenceClicked(rightButton, x, y);
}

void CTooltipWordIndexControl::ShowTipAt(int screenX, int screenY)
{
    QWidget* client = GetClientWindow();
    if (client == nullptr || m_pTip == nullptr || !GetPreviewOptions().showPreview || IsSuspended())
        return;
    const QPoint at = client->mapFromGlobal(QPoint(screenX, screenY));
    SetTestPoint(at.x(), at.y());
    CWindowDC window(client);
    // A hit alone is not enough: it must be on a reference that has a row, since the preview reads
    // its position from there.
    if (HitTestVisibleRows(window.dc(), true) == EVisibleHit::Hit && m_bRefSelected && m_pSelectedOffset != nullptr &&
        m_pSelectedOffset->row != nullptr) {
        m_ptTip = CTranscriptPoint(m_pSelectedOffset->row->position);
        // A copy, so that measuring and placing do not depend on m_rcHit, which belongs to the
        // latest hit test.
        m_rcTipHit = m_rcHit;
        const QPoint topLeft = client->mapToGlobal(QPoint(m_rcHit.left, m_rcHit.top));
        const QRect area(topLeft, QSize(m_rcHit.Width(), m_rcHit.Height()));
        m_pTip->Attach(this, client);
        // The tip starts 2 pixels right of the reference: one at screen x 120 and 40 wide puts it
        // at 162. The area is the reference itself, so the tip goes when the mouse leaves it.
        m_pTip->Show(std::string(), client, area.left() + area.width() + 2, area.top(), area);
    }
    // Runs after a hit and a miss alike; only the early return above, before the hit test, passes
    // it by.
    OnRenderDone();
}

SWIPreview CTooltipWordIndexControl::BuildPreview()
{
    SWIPreview preview;
    if (m_pSelectedOffset == nullptr || m_pSelectedOffset->row == nullptr)
        return preview;
    const SWIPreviewOptions options = GetPreviewOptions();
    CConcordedWord* hit = m_pHitWord != nullptr ? m_pHitWord : m_pCurrentWord;
    std::string word = hit != nullptr ? hit->GetText() : std::string();

    if (m_nContentType == kWIContentNative) {
        if (m_pTextRequest == nullptr) {
            preview.x = 2;
            preview.lines.push_back({{kTextUnavailable, false}});
            return preview;
        }
        // The reference's own line is one of numLines, and the rest is split around it with the
        // odd line going after. With 4 lines n is 3: 1 before and 2 after.
        const int32_t n = std::max(options.numLines - 1, 0);
        const int32_t before = n / 2;
        const int32_t after = n - before;
        const int32_t offset = static_cast<int32_t>(m_pSelectedOffset->row->position);
        // The word found in the document replaces the list's, and its length sets where the bold
        // piece ends.
        word = m_pTextRequest->GetWordAt(offset, word);
        const int32_t end = offset + static_cast<int32_t>(word.size());
        // Counts down so that the farthest line comes first and the lines stand in document order.
        for (int32_t i = before; i >= 1; --i)
            preview.lines.push_back({{Cleaned(m_pTextRequest->GetLineBefore(offset, i)), false}});
        preview.lines.push_back({{Cleaned(m_pTextRequest->GetTextBeforeOnLine(offset)), false},
                                 {Cleaned(m_pTextRequest->GetText(offset, end)), true},
                                 {Cleaned(m_pTextRequest->GetTextAfterOnLine(end)), false}});
        for (int32_t i = 1; i <= after; ++i)
            preview.lines.push_back({{Cleaned(m_pTextRequest->GetLineAfter(offset, i)), false}});
        return preview;
    }
    if (m_nContentType == kWIContentImage) {
        preview.x = 2;
        preview.lines.push_back({{kImage, false}});
        return preview;
    }
    if (m_nContentType != kWIContentTranscript || m_pDisplayRequest == nullptr)
        return preview;
    // The selected reference's point is the tip's.
    m_ptTip = CTranscriptPoint(m_pSelectedOffset->row->position);
    const OpenTranscriptForReading reader(GetSessionManager(), m_pDisplayRequest->GetContentFilePath());
    CTXFile* file = reader.File();
    if (file == nullptr)
        return preview;
    CTranscriptPoint first;
    uint32_t count = 0;
    const bool found =
        options.previewByQA
            ? GetQuestionAnswerRange(*file, m_ptTip, true, 40, true, first, count)
            : GetPreviewLineRange(*file, m_ptTip, static_cast<uint32_t>(options.numLines), true, first, count);
    if (found) {
        // This indent also tells RenderPreview that a transcript range was found: it tests for 6
        // before adding the right margin. Change both together.
        preview.x = 6;
        uint32_t pageIndex = first.GetPage();
        uint32_t ordinal = first.GetLine();
        // Page indexes start at 0 and line ordinals at 1. The range may reach past the last page;
        // the preview then ends early.
        for (uint32_t k = 0; k < count && pageIndex < file->GetPageCount(); ++k) {
            CTranscriptPage* page = file->GetPage(pageIndex);
            if (page == nullptr)
                break;
            const uint32_t lines = page->GetLineCount();
            std::string text;
            if (ordinal >= 1 && ordinal <= lines) {
                const CNumberedLine* line = page->GetLine(ordinal - 1);
                // The text is copied before the page is released, and the length is bounded by
                // kMaxLineChars in case no terminator comes before it.
                if (line != nullptr && line->szText != nullptr)
                    text.assign(line->szText, strnlen(line->szText, kMaxLineChars));
            }
            file->ReleasePage(page);
            if (pageIndex == m_ptTip.GetPage() && ordinal == m_ptTip.GetLine()) {
                // A column beyond the line's end is pulled back to it, otherwise substr would
                // throw and the subtraction below would wrap around. For "The old house", column 4
                // and the word "old", the pieces are "The ", "old" in bold and " house".
                const size_t column = std::min<size_t>(m_ptTip.GetColumn(), text.size());
                const size_t length = std::min(word.size(), text.size() - column);
                preview.lines.push_back({{text.substr(0, column), false},
                                         {text.substr(column, length), true},
                                         {text.substr(column + length), false}});
            } else {
                preview.lines.push_back({{text, false}});
            }
            if (ordinal < lines) {
                ++ordinal;
            } else {
                // The next page that has lines.
                ordinal = 1;
                for (++pageIndex; pageIndex < file->GetPageCount(); ++pageIndex) {
                    CTranscriptPage* next = file->GetPage(pageIndex);
                    const uint32_t nextLines = next != nullptr ? next->GetLineCount() : 0;
                    if (next != nullptr)
                        file->ReleasePage(next);
                    if (nextLines != 0)
                        break;
                }
            }
        }
    }
    return preview;
}

// With a null painter it only measures. Sharing one loop with painting keeps the size and the
// drawn text in step.
QSize CTooltipWordIndexControl::RenderPreview(QPainter* dc)
{
    const SWIPreview preview = BuildPreview();
    const QFont bold = CreateBoldGuiFont();
    const QFont plain = WIStockVariableFont();
    // The bold font's height serves every line, so plain and mixed lines are spaced alike.
    const int lineHeight = QFontMetrics(bold).height();
    const bool transcript = m_nContentType == kWIContentTranscript && preview.x == 6;
    int widest = 0;
    int y = 0;
    for (const std::vector<SWIPreviewPiece>& line : preview.lines) {
        int x = preview.x;
        for (const SWIPreviewPiece& piece : line) {
            const QFont& font = piece.bold ? bold : plain;
            const QString text = ToQString(piece.text);
            if (dc != nullptr) {
                dc->setFont(font);
                WITextOut(*dc, x, y, text);
            }
            x += QFontMetrics(font).horizontalAdvance(text);
        }
        // Transcript lines get 4 pixels on the right: text 200 wide at x 6 gives 210, which
        // MeasureTip widens to 216.
        widest = std::max(widest, x + (transcript ? 4 : 0));
        y += lineHeight;
    }
    return QSize(widest, y);
}

void CTooltipWordIndexControl::PaintTip(QWidget*, QPainter& dc)
{
    RenderPreview(&dc);
}

void CTooltipWordIndexControl::MeasureTip(QWidget* tip)
{
    if (tip == nullptr)
        return;
    const QSize size = RenderPreview(nullptr);
    int width = size.width();
    if (m_nContentType == kWIContentNative) {
        QWidget* client = GetClientWindow();
        const int hitLeft = client != nullptr ? client->mapToGlobal(QPoint(m_rcTipHit.left, 0)).x() : 0;
        // Native lines can be very long, so the width is held to 95 percent of the larger room
        // beside the reference. With a work area from 0 to 1920 and hitLeft 600, room is 1320 and
        // the text gets at most 1254 - 6 = 1248 pixels; the rest is cut off.
        const int room = std::max(hitLeft, workArea().x() + workArea().width() - hitLeft);
        width = std::min(width, room * 95 / 100 - 6);
    }
    tip->resize(std::max(width, 0) + 6, size.height() + 2);
}

void CTooltipWordIndexControl::PlaceTip(QWidget* tip)
{
    if (tip == nullptr)
        return;
    const QRect work = workArea();
    QWidget* client = GetClientWindow();
    const int hitLeft = client != nullptr ? client->mapToGlobal(QPoint(m_rcTipHit.left, 0)).x() : 0;
    int left = tip->x();
    int top = tip->y();
    const int width = tip->width();
    const int height = tip->height();
    if (left + width > work.x() + work.width())
        left += hitLeft - (left + width) - 2;
    if (top < work.y())
        top = work.y();
    if (top + height > work.y() + work.height())
        top -= top + height - (work.y() + work.height()) + 2;
    tip->move(left, top);
}
