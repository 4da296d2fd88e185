/*
 * Shows the word list in a scrolling child window and turns its events into scrolling, type-ahead
 * and clicks on references. CWindow passes Qt events to WindowProc, which calls the handler for
 * each. The view's place is the pair m_nTopRow and m_nTopOffset, the first row drawn and the
 * pixels of it hidden above the edge; painting, hit testing and scrolling all start from it. Rows
 * differ in height and are measured only when needed, so the scroll bar counts rows, not pixels. A
 * press on a reference is tracked until release, and becomes a click only if the mouse is then
 * still over it.
 */
#include "search/ui/wordindexwnd.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "adapters/ui/modal.h"
#include "shellbase/txoptions.h"
#include "transcript/shellservices.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

// The window of the class "WordIndexWndClass": a child with a vertical
// scroll bar whose events all go to its object (none once the object let
// go of it).
class CWordIndexUI::CWindow : public QAbstractScrollArea {
public:
    // Mouse tracking is on so that moves arrive with no button pressed; the link cursor depends on
    // them. The horizontal bar stays off, as rows are laid out to the client width.
    CWindow(CWordIndexUI* owner, QWidget* parent) : QAbstractScrollArea(parent), m_pOwner(owner)
    {
        setObjectName(QStringLiteral("WordIndexWndClass"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::ClickFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setMouseTracking(true);
        viewport()->setAutoFillBackground(true);
        QPalette palette = viewport()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        viewport()->setPalette(palette);
        verticalScrollBar()->setSingleStep(1);
        verticalScrollBar()->setPageStep(1);
        // actionTriggered comes after Qt has moved the slider position but before the bar takes it
        // as its value. That is why a drag reads sliderPosition, and why setting the position
        // below overrides Qt's own step. Actions without a case, such as a jump to either end, are
        // thereby undone.
        connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
            if (m_pOwner == nullptr)
                return;
            QScrollBar* bar = verticalScrollBar();
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: m_pOwner->OnVScroll(kSbLineUp, 0); break;
            case QAbstractSlider::SliderSingleStepAdd: m_pOwner->OnVScroll(kSbLineDown, 0); break;
            case QAbstractSlider::SliderPageStepSub: m_pOwner->OnVScroll(kSbPageUp, 0); break;
            case QAbstractSlider::SliderPageStepAdd: m_pOwner->OnVScroll(kSbPageDown, 0); break;
            case QAbstractSlider::SliderMove: m_pOwner->OnVScroll(kSbThumbTrack, bar->sliderPosition()); break;
            default: break;
            }
            // The slider shows the top row, whatever the bar would have done.
            if (m_pOwner != nullptr)
                bar->setSliderPosition(static_cast<int>(m_pOwner->m_nTopRow));
        });
    }
    // Reached with an owner still set when the parent widget deletes the window first; the owner
    // then sees no window instead of a dead one.
    ~CWindow() override
    {
        if (m_pOwner != nullptr)
            m_pOwner->m_hWnd = nullptr;
    }

    void Detach() { m_pOwner = nullptr; }

protected:
    bool event(QEvent* event) override
    {
        // Keys, Tab among them, are the object's, not focus moves.
        if (m_pOwner != nullptr && event->type() == QEvent::KeyPress) {
            m_pOwner->WindowProc(*event);
            event->accept();
            return true;
        }
        return QAbstractScrollArea::event(event);
    }
    // True ends the event here, false lets the scroll area handle it as well.
    // CWordIndexUI::WindowProc returns false for Leave, Resize and Hide; they are passed on so
    // that an override can act on them.
    bool viewportEvent(QEvent* event) override
    {
        if (m_pOwner != nullptr) {
            switch (event->type()) {
            case QEvent::Paint:
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
            case QEvent::Leave:
            case QEvent::Resize:
            case QEvent::Hide:
                if (m_pOwner->WindowProc(*event))
                    return true;
                break;
            default: break;
            }
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    // The content moves only by the object's own scrolling.
    void scrollContentsBy(int, int) override {}

private:
    CWordIndexUI* m_pOwner;
};

// A painter for measuring text outside a paint event, where Qt doesn't allow painting on the
// widget itself. The 1 by 1 image takes the window's resolution so that font metrics agree with
// the screen: 96 dots per inch / 0.0254 gives 3780 dots per metre. The resolution must be set
// before begin, when the painter reads it. Without a window the image's default stays.
CWindowDC::CWindowDC(const QWidget* window) : m_image(1, 1, QImage::Format_RGB32)
{
    if (window != nullptr) {
        m_image.setDotsPerMeterX(qRound(window->logicalDpiX() / 0.0254));
        m_image.setDotsPerMeterY(qRound(window->logicalDpiY() / 0.0254));
    }
    m_painter.begin(&m_image);
    m_painter.setFont(WIStockVariableFont());
}

namespace {

// A missing picture resource gives the system's pointing hand, so the cursor is always usable.
QCursor LoadLinkCursor(int id)
{
    const QPixmap picture(QStringLiteral(":/cursors/%1.png").arg(id));
    if (picture.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(picture);
}

}  // namespace

CWordIndexUI::CWordIndexUI(CWIHeaderRenderer* header)
    : CWIScreenRenderer(header), m_hLinkCursor(LoadLinkCursor(kLinkCursorId))
{
}

CWordIndexUI::~CWordIndexUI()
{
    DestroyWordIndexWindow();
    m_pOptions.reset();
}

QAbstractScrollArea* CWordIndexUI::GetWindow() const
{
    return m_hWnd.data();
}

QWidget* CWordIndexUI::GetClientWindow() const
{
    return m_hWnd != nullptr ? m_hWnd->viewport() : nullptr;
}

uint32_t CWordIndexUI::GetEntryCount() const
{
    return m_pWordList != nullptr ? m_pWordList->GetEntryCount() : 0;
}

int CWordIndexUI::ClientWidth() const
{
    return m_hWnd != nullptr ? m_hWnd->viewport()->width() : 0;
}

int CWordIndexUI::ClientHeight() const
{
    return m_hWnd != nullptr ? m_hWnd->viewport()->height() : 0;
}

// Milliseconds cut to 32 bits, which wrap after about 49 days. Use it only for differences in
// unsigned arithmetic, as OnChar does.
uint32_t CWordIndexUI::GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

cui::CPubWIPrintHandler* CWordIndexUI::CreatePrintHandler(const CBasePS*)
{
    return nullptr;
}

// Can be called again: the earlier window goes first. The options are loaded before the list is
// set. The new window is left hidden, at the first row, for the host to show.
bool CWordIndexUI::CreateWordIndexWindow(QWidget* parent, const SWIRect& rect, std::shared_ptr<CWIOptions> options,
                                         std::shared_ptr<IWIWordList> list)
{
    DestroyWordIndexWindow();
    m_pOptions = std::move(options);
    if (m_pOptions != nullptr)
        m_pOptions->Load();
    SetWordList(std::move(list));
    m_hParent = parent;
    auto* window = new CWindow(this, parent);
    window->setGeometry(rect.left, rect.top, rect.right, rect.bottom);
    window->hide();
    m_hWnd = window;
    m_nTopRow = 0;
    m_nTopOffset = 0;
    const uint32_t count = GetEntryCount();
    // One scroll bar step stands for one row, and the last row can be scrolled to the top: 5
    // entries give the range 0 to 4. An empty list gets 0 to 0.
    window->verticalScrollBar()->setRange(0, count > 0 ? static_cast<int>(count - 1) : 0);
    return m_hWnd != nullptr;
}

// Detach comes before the delete, so events sent while the window is torn down no longer reach
// this object. Calling it without a window, or after the parent has deleted it, does nothing.
void CWordIndexUI::DestroyWordIndexWindow()
{
    if (CWindow* window = m_hWnd.data()) {
        window->Detach();
        m_hWnd = nullptr;
        delete window;
    }
}

// Signals are blocked because the bar only mirrors m_nTopRow here; a change made by the code must
// not look like a scroll by the user.
void CWordIndexUI::SetScrollPosition()
{
    if (m_hWnd == nullptr)
        return;
    QScrollBar* bar = m_hWnd->verticalScrollBar();
    const QSignalBlocker quiet(bar);
    bar->setValue(static_cast<int>(m_nTopRow));
}

void CWordIndexUI::InvalidateWindow()
{
    if (m_hWnd != nullptr)
        m_hWnd->viewport()->update();
}

void CWordIndexUI::InvalidateRect(const SWIRect& rect)
{
    if (m_hWnd != nullptr && !rect.IsEmpty())
        m_hWnd->viewport()->update(rect.ToQRect());
}

// The row isn't checked against the count, so callers must pass a valid one, or 0 for an empty
// list.
void CWordIndexUI::ShowRowAtTop(uint32_t row)
{
    m_nTopRow = row;
    m_nTopOffset = 0;
    SetScrollPosition();
    InvalidateWindow();
}

// Call after the list has changed. A top row past the end moves to the last entry: row 40 in a
// list now 30 long becomes 29. The pixel offset is dropped, since it belonged to the old row's
// height. The argument has no effect.
bool CWordIndexUI::Update(bool)
{
    if (m_hWnd == nullptr)
        return true;
    const uint32_t count = GetEntryCount();
    if (count == 0)
        m_nTopRow = 0;
    else if (m_nTopRow > count - 1)
        m_nTopRow = count - 1;
    m_nTopOffset = 0;
    QScrollBar* bar = m_hWnd->verticalScrollBar();
    {
        const QSignalBlocker quiet(bar);
        bar->setRange(0, count > 0 ? static_cast<int>(count - 1) : 0);
    }
    SetScrollPosition();
    InvalidateWindow();
    return true;
}

// Returns true when AutoExclude differs from the value held. The fields are copied into the
// existing object, which is shared, so other holders of the pointer see the new values. A failed
// save is only logged; the new values stay in force.
bool CWordIndexUI::SetOptions(const CWIOptions& options)
{
    if (m_pOptions == nullptr)
        m_pOptions = std::make_shared<CWIOptions>();
    bool rebuilt = false;
    if (options.AutoExclude != m_pOptions->AutoExclude) {
        Update(true);
        rebuilt = true;
    }
    m_pOptions->AutoExclude = options.AutoExclude;
    m_pOptions->DisplayExcludeMsg = options.DisplayExcludeMsg;
    m_pOptions->DisplayLeft = options.DisplayLeft;
    m_pOptions->ExcludeCommon = options.ExcludeCommon;
    m_pOptions->CommonPath = options.CommonPath;
    if (!m_pOptions->Save())
        SDLOG_ERROR("CWordIndexUI::SetOptions - the word index options were not saved");
    return rebuilt;
}

// ---------------------------------------------------------------------------
// Events

bool CWordIndexUI::WindowProc(QEvent& event)
{
    switch (event.type()) {
    case QEvent::Paint: {
        QWidget* client = GetClientWindow();
        if (client == nullptr)
            return false;
        QPainter dc(client);
        dc.setFont(WIStockVariableFont());
        OnPaint(dc, client->width(), client->height());
        return true;
    }
    // One key press does both jobs: OnKeyDown gets the key code, then OnChar gets each byte of the
    // text it typed. Arrow and page keys carry no text and so don't touch the type-ahead prefix.
    case QEvent::KeyPress: {
        auto& key = static_cast<QKeyEvent&>(event);
        OnKeyDown(key.key());
        for (const char c : FromQString(key.text()))
            OnChar(static_cast<unsigned char>(c));
        return true;
    }
    case QEvent::Wheel: {
        auto& wheel = static_cast<QWheelEvent&>(event);
        OnWheelDelta(GetWindow(), wheel.angleDelta().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        OnMouseMove(mouse.position().toPoint().x(), mouse.position().toPoint().y());
        return true;
    }
    // Qt sends a double click in place of the second press, so it is handled as a press; otherwise
    // the second of two quick clicks would be lost. Taking the focus makes later key presses come
    // here.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        if (mouse.button() != Qt::LeftButton && mouse.button() != Qt::RightButton)
            return false;
        if (m_hWnd != nullptr)
            m_hWnd->setFocus(Qt::MouseFocusReason);
        OnButtonDown(mouse.position().toPoint().x(), mouse.position().toPoint().y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        if (mouse.button() != Qt::LeftButton && mouse.button() != Qt::RightButton)
            return false;
        OnButtonUp(mouse.position().toPoint().x(), mouse.position().toPoint().y(),
                   mouse.button() == Qt::RightButton);
        return true;
    }
    default: return false;
    }
}

// Each row gets a rectangle of no height at y, and PaintRow moves its bottom to where the next row
// starts. With an offset of 12, a row 30 high runs from -12 to 18. The count is read at every row,
// as the list can grow while it is read.
void CWordIndexUI::OnPaint(QPainter& dc, int clientWidth, int clientHeight)
{
    const uint32_t count = GetEntryCount();
    if (m_hWnd != nullptr)
        m_hWnd->verticalScrollBar()->setEnabled(count > 0);
    int y = -m_nTopOffset;
    for (uint32_t row = m_nTopRow; y < clientHeight && row < GetEntryCount(); ++row) {
        SWIRect rect{0, y, clientWidth, y};
        if (!PaintRow(dc, row, rect))
            break;
        y = rect.bottom;
    }
    // The pressed reference shows inverted.
    if (m_bInverted && !m_rcHit.IsEmpty()) {
        // This mode flips the bits of what is already drawn and ignores the brush colour, so it
        // has to follow the rows. The normal mode is restored for later painting with dc.
        dc.setCompositionMode(QPainter::RasterOp_NotDestination);
        dc.fillRect(m_rcHit.ToQRect(), Qt::black);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    OnRenderDone();
}

// The row's height in pixels at the present client width. 0 means that nothing is drawn for it: no
// entry, another kind, or a word that isn't shown. -1 means that the references couldn't be laid
// out, and callers must test for it before using the height.
int CWordIndexUI::MeasureRow(uint32_t row)
{
    const CWordListEntry* entry = m_pWordList != nullptr ? m_pWordList->GetEntry(row) : nullptr;
    if (entry == nullptr)
        return 0;
    CWindowDC window(GetClientWindow());
    QPainter& dc = window.dc();
    // Headings and a word's own line are laid out in the bold font, as
    // PaintRow and HitTestRow lay them out.
    dc.setFont(m_boldFont);
    const int lineHeight = dc.fontMetrics().height();
    dc.setFont(WIStockVariableFont());
    if (entry->dwKind == WORDLIST_HEADING)
        return lineHeight + 2;
    if (entry->dwKind != WORDLIST_WORD || !IsWordShown(entry->pWord))
        return 0;
    int y = 0;
    SWIRect rect{4, 0, ClientWidth() - 4, 0};
    if (!FormatWordReferences(dc, kWIModeMeasure, y, rect, entry->pWord, 0))
        return -1;
    // A word takes one bold line plus its references: a line of 16 and references of 32 give 48.
    return lineHeight + y;
}

// Moves the view by delta pixels, down when positive, and renormalises the pair so that the offset
// lies within the top row. False means a row couldn't be measured and nothing moved.
bool CWordIndexUI::ScrollByPixels(int delta)
{
    const uint32_t count = GetEntryCount();
    // A row that cannot be measured leaves the window where it was: the top
    // row and offset too, not only the pixels on screen.
    const uint32_t oldRow = m_nTopRow;
    const int oldOffset = m_nTopOffset;
    const auto fail = [&] {
        m_nTopRow = oldRow;
        m_nTopOffset = oldOffset;
        return false;
    };
    m_nTopOffset += delta;
    int h = MeasureRow(m_nTopRow);
    // Going down, each row passed is taken off the offset: offset 10 and delta 16 give 26, and a
    // top row 18 high leaves 8 in the next one. Rows of height 0 are stepped over. A height of -1
    // also enters the loop, where it is caught.
    while (m_nTopOffset >= h) {
        if (h == -1)
            return fail();
        if (m_nTopRow >= count) {
            // At the end of the list the overshoot is taken off delta too, so the pixels shifted
            // below match the distance really moved: with h 0 and offset 12, a delta of 40 becomes
            // 28.
            delta -= m_nTopOffset - h;
            m_nTopOffset = h;
            break;
        }
        m_nTopOffset -= h;
        ++m_nTopRow;
        h = MeasureRow(m_nTopRow);
    }
    // Going up, the height of each row above is added: offset 5 and delta -20 give -15, and a row
    // 18 high above makes it 3. If that row measures -1 the offset stays negative, so the next
    // turn fails properly.
    while (m_nTopOffset < 0) {
        if (h == -1)
            return fail();
        if (m_nTopRow > 0) {
            --m_nTopRow;
            h = MeasureRow(m_nTopRow);
            m_nTopOffset += h;
        } else {
            // At the first row the part that can't be scrolled is removed: offset -12 with delta
            // -40 leaves -28 to shift.
            delta -= m_nTopOffset;
            m_nTopOffset = 0;
        }
    }
    OnRenderDone();
    if (m_hWnd != nullptr && delta != 0)
        m_hWnd->viewport()->scroll(0, -delta);
    SetScrollPosition();
    return true;
}

// thumb is a row number, used only for the two thumb codes; lines and pages move by pixels. The
// whole client area is repainted afterwards, whatever was shifted.
void CWordIndexUI::OnVScroll(int code, int thumb)
{
    switch (code) {
    case kSbLineUp: ScrollByPixels(-kLineStep); break;
    case kSbLineDown: ScrollByPixels(kLineStep); break;
    case kSbPageUp: ScrollByPixels(-ClientHeight()); break;
    case kSbPageDown: ScrollByPixels(ClientHeight()); break;
    case kSbThumbPosition:
    case kSbThumbTrack: ShowRowAtTop(static_cast<uint32_t>(std::max(thumb, 0))); break;
    default: break;
    }
    if (m_hWnd != nullptr)
        m_hWnd->viewport()->update();
}

void CWordIndexUI::OnWheelStep(QWidget*, int, bool down, int)
{
    OnVScroll(down ? kSbLineDown : kSbLineUp, 0);
}

// True means that the key was used. Tab and Backtab go on to the parent as a new event, because
// CWindow accepts every key press and Qt would not pass them up. The modifiers are dropped, but
// Backtab is a key of its own, so the direction survives.
bool CWordIndexUI::OnKeyDown(int key)
{
    const uint32_t count = GetEntryCount();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_hParent != nullptr) {
            QKeyEvent forwarded(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(m_hParent, &forwarded);
        }
        return true;
    case Qt::Key_PageUp: ScrollByPixels(-ClientHeight()); break;
    case Qt::Key_PageDown: ScrollByPixels(ClientHeight()); break;
    case Qt::Key_Up: ScrollByPixels(-kLineStep); break;
    case Qt::Key_Down: ScrollByPixels(kLineStep); break;
    case Qt::Key_Home: ShowRowAtTop(0); break;
    case Qt::Key_End: ShowRowAtTop(count > 0 ? count - 1 : 0); break;
    default: return false;
    }
    if (m_hWnd != nullptr)
        m_hWnd->viewport()->update();
    return true;
}

// Type-ahead: characters typed without a long pause build one upper-case prefix, and the list
// jumps to the first row that reaches it. If no row does, the view stays.
void CWordIndexUI::OnChar(unsigned char ch)
{
    if (ch == '\t')
        return;
    const uint32_t now = GetTickCount();
    // Unsigned subtraction stays right across the wrap of the tick count: now 5 and last
    // 0xFFFFFFFB give 10.
    if (now - m_dwLastCharTick > kTypeAheadPauseMs)
        m_nPrefixLen = 0;
    // A full prefix takes no more characters and does no more searching, yet the tick is still
    // updated, so only a pause starts a new one. The buffer needs room for kMaxPrefix characters
    // and the closing zero.
    if (m_nPrefixLen < kMaxPrefix && m_pWordList != nullptr) {
        m_szPrefix[m_nPrefixLen++] = static_cast<char>(QVFC::AsciiUpper(ch));
        m_szPrefix[m_nPrefixLen] = 0;
        const char first[2] = {m_szPrefix[0], 0};
        for (uint32_t row = 0; row < GetEntryCount(); ++row) {
            const CWordListEntry* entry = m_pWordList->GetEntry(row);
            if (entry == nullptr)
                break;
            bool stop = false;
            if (entry->dwKind == WORDLIST_WORD && entry->pWord != nullptr) {
                stop = m_pWordList->Compare(entry->pWord->GetText(), m_szPrefix) >= 0;
            } else if (entry->dwKind == WORDLIST_HEADING) {
                const char letter[2] = {static_cast<char>(entry->dwLetter), 0};
                // A heading is compared with the first letter only, and stops the search once it
                // sorts after it. Typing "CZ" with no word that far under C thus shows the heading
                // D, not the first word below it. The heading C itself compares equal and is
                // passed.
                stop = m_pWordList->Compare(letter, first) > 0;
            }
            if (stop) {
                ShowRowAtTop(row);
                break;
            }
        }
    }
    m_dwLastCharTick = now;
}

// Goes to the first word that doesn't sort before text and selects its first reference. When every
// word sorts before it, the view and selection stay as they are and no message appears.
void CWordIndexUI::GoToWord(const std::string& text)
{
    if (m_pWordList == nullptr)
        return;
    // A list that loads in portions grows while it is read: the count is
    // taken again at every row.
    constexpr uint32_t kNone = UINT32_MAX;
    uint32_t found = kNone;
    int order = 0;
    for (uint32_t row = 0; row < GetEntryCount(); ++row) {
        const CWordListEntry* entry = m_pWordList->GetEntry(row);
        if (entry == nullptr)
            break;
        if (entry->dwKind != WORDLIST_WORD || entry->pWord == nullptr)
            continue;
        order = m_pWordList->Compare(entry->pWord->GetText(), text.c_str());
        if (order >= 0) {
            found = row;
            break;
        }
    }
    if (found == kNone)
        return;
    CConcordedWord* word = m_pWordList->GetEntry(found)->pWord;
    // An exact match goes to the top. Otherwise the row before the found word does, so that the
    // place where text would stand is in view: found row 7 gives top row 6, and row 0 stays 0.
    m_nTopRow = order > 0 ? (found > 0 ? found - 1 : 0) : found;
    m_pCurrentWord = word;
    SetSelectedOffset(GetReference(word, 0));
    m_nTopOffset = 0;
    SetScrollPosition();
    InvalidateWindow();
    // The message comes only when the word found isn't an exact match, and after the list has been
    // moved, so the new place is set while the box is open. Yes keeps the message on for the next
    // time; another answer turns it off, and the choice is saved.
    if (order != 0 && m_pOptions != nullptr && m_pOptions->DisplayExcludeMsg != 0) {
        constexpr unsigned kStyle = kMbYesNo | kMbIconAsterisk;
        std::unique_ptr<QMessageBox> box = CreateReportBox(kWordTooCommonMessage, kStyle, m_hParent);
        box->setWindowTitle(ToQString(GetPublisherAppName()));
        RunModal(*box);
        m_pOptions->DisplayExcludeMsg = ReportBoxAnswer(*box, kStyle) == kIdYes ? 1 : 0;
        if (!m_pOptions->Save())
            SDLOG_ERROR("CWordIndexUI::GoToWord - the word index options were not saved");
    }
}

// ---------------------------------------------------------------------------
// Presses

CWordIndexUI::EVisibleHit CWordIndexUI::HitTestVisibleRows(QPainter& dc, bool record)
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    int top = -m_nTopOffset;
    // The count is read at every row: a list loading in portions grows.
    for (uint32_t row = m_nTopRow; top < height && row < GetEntryCount(); ++row) {
        SWIRect rect{0, top, width, top};
        bool more = false;
        if (HitTestRow(dc, row, rect, record, more))
            return EVisibleHit::Hit;
        if (!more)
            return EVisibleHit::NoMoreRows;
        top = rect.bottom;
    }
    return EVisibleHit::None;
}

// A press that hits nothing starts no tracking, and OnButtonUp then ignores its release. On a hit,
// the invalidated rectangle makes OnPaint draw the reference inverted.
void CWordIndexUI::OnButtonDown(int x, int y)
{
    SetTestPoint(x, y);
    CWindowDC window(GetClientWindow());
    if (HitTestVisibleRows(window.dc(), true) == EVisibleHit::Hit) {
        m_bInverted = true;
        m_bTracking = true;
        m_bCaptured = true;
        InvalidateRect(m_rcHit);
    }
    OnRenderDone();
}

void CWordIndexUI::OnMouseMove(int x, int y)
{
    m_ptCursor = QPoint(x, y);
    UpdateCursor();
    if (m_bTracking) {
        // While a press is tracked, the inversion follows the mouse in and out of the reference,
        // and is repainted only when it changes. OnButtonUp reads the same flag to decide whether
        // it was a click.
        const bool inside = m_rcHit.Contains(x, y);
        if (inside != m_bInverted) {
            m_bInverted = inside;
            InvalidateRect(m_rcHit);
        }
    }
}

// Releasing outside the reference cancels the click. Capture, tracking and inversion are all
// cleared before OnReferenceClicked, so an override that opens a window or menu doesn't find a
// press still in progress.
void CWordIndexUI::OnButtonUp(int x, int y, bool rightButton)
{
    if (!HasCapture() || !m_bTracking)
        return;
    ReleaseCapture();
    m_bTracking = false;
    if (m_bInverted) {
        m_bInverted = false;
        InvalidateRect(m_rcHit);
        OnReferenceClicked(rightButton, x, y);
    }
}

// Runs at every mouse move, also during a tracked press, so the hit test is made with record
// false; only OnButtonDown asks for the hit to be recorded.
void CWordIndexUI::UpdateCursor()
{
    QWidget* client = GetClientWindow();
    if (client == nullptr)
        return;
    SetTestPoint(m_ptCursor.x(), m_ptCursor.y());
    CWindowDC window(client);
    const EVisibleHit hit = HitTestVisibleRows(window.dc(), false);
    // A row that reports no further rows leaves the cursor as it is.
    if (hit == EVisibleHit::NoMoreRows)
        return;
    client->setCursor(hit == EVisibleHit::Hit ? m_hLinkCursor : QCursor(Qt::ArrowCursor));
    OnRenderDone();
}
