/*
 * Shows the progress of long work on the user-interface thread, in a modeless window or in a
 * dialog. The window is driven by free functions that create it, step it and destroy it; a step
 * repaints the bar directly but dispatches no events, so the caller has to pump for a Cancel press
 * to arrive. The dialog pumps by itself in its step and text calls, and its steps answer whether
 * to go on. One replaceable clock feeds the time limits. The marks for bar repaints and for the
 * free pump are shared by the whole program, while each dialog keeps its own pump mark.
 */
#include "widgets/progressdlg.h"

#include "shellbase/placement.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>

namespace {

constexpr uint64_t kRedrawMs = 100;
constexpr uint64_t kPumpMs = 100;

// Built on first use. An empty function means that the steady clock is used.
ProgressTickSource& TickSource()
{
    static ProgressTickSource source;
    return source;
}

uint64_t Now()
{
    if (TickSource())
        return TickSource()();
    using namespace std::chrono;
    // The limits subtract unsigned times. A steady clock never runs backwards, so those
    // differences do not wrap.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// When something last happened (a bar painted: the limit is shared by every
// bar; the pump dispatched).
struct TickMark {
    // Tells "never happened" from a time of 0, so the first repaint or dispatch passes even when
    // the clock reads 0.
    bool set = false;
    uint64_t last = 0;
};
TickMark& LastRedraw()
{
    static TickMark clock;
    return clock;
}
// When PumpProgressMessages last dispatched.
TickMark& LastPump()
{
    static TickMark clock;
    return clock;
}

QFont ProgressFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

// The modeless window: its bar, the caller's cancel flag and its owner.
class CProgressWindowDlg : public QDialog {
public:
    CProgressWindowDlg(QWidget* owner, const std::string& caption, int32_t* cancelFlag)
        : QDialog(nullptr), m_owner(owner), m_cancelFlag(cancelFlag)
    {
        // Not a child of the owner: the owner is disabled while the window
        // lives, and a disabled parent would disable its windows too.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        SetControlId(this, cancelFlag ? kProgressWindowWithCancel : kProgressWindowPlain);
        setWindowTitle(ToQString(caption));
        setFont(ProgressFont());
        m_bar = new CProgressBarWnd(this);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        SetControlId(m_cancel, kIdcProgressCancel);
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancelCommand(); });

        const int clientWidth = 260;
        const int barHeight = QFontMetrics(ProgressFont()).height() + 4;
        m_bar->setGeometry(13, 13, clientWidth - 26, barHeight);
        const QSize button = m_cancel->sizeHint();
        m_cancel->setGeometry((clientWidth - button.width()) / 2, 13 + barHeight + 10, button.width(), button.height());
        // With a flag the window reaches 10 pixels below the button. Without one the button is
        // hidden and the height ends just under the bar.
        if (cancelFlag) {
            setFixedSize(clientWidth, m_cancel->geometry().bottom() + 1 + 10);
        } else {
            m_cancel->hide();
            setFixedSize(clientWidth, 13 + barHeight + 13 - 2);
        }
        m_bar->show();
        // Nothing in this class enables the owner again, so the window has to end through
        // DestroyProgressWindow.
        if (m_owner)
            m_owner->setEnabled(false);
    }

    CProgressBarWnd* Bar() const { return m_bar; }
    QWidget* Owner() const { return m_owner; }

    // Cancel, Escape and the close box only set the caller's flag.
    void reject() override { OnCancelCommand(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        // Centres at the first show only; a later hide and show leaves the window where the user
        // moved it.
        if (!m_centred) {
            m_centred = true;
            CenterWindowOnScreen(this, m_owner);
        }
        QDialog::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        OnCancelCommand();
        // Ignoring the event keeps the window open until the caller has seen the flag and destroys
        // it.
        event->ignore();
    }

private:
    void OnCancelCommand()
    {
        // Without a flag the request is dropped and the window stays.
        if (m_cancelFlag)
            *m_cancelFlag = 1;
    }

    // Becomes null when the owner is destroyed first, so the centring never gets a dangling
    // pointer.
    QPointer<QWidget> m_owner;
    int32_t* m_cancelFlag;
    CProgressBarWnd* m_bar;
    QPushButton* m_cancel;
    bool m_centred = false;
};

// Ties a window without a cancel flag to the life of this object. Finish clears the pointer, so
// the destructor after an explicit Finish does nothing more, and steps after it are ignored.
class CProgressWindowAdapter : public IProgressWindow {
public:
    CProgressWindowAdapter(QWidget* owner, const std::string& caption)
        : m_owner(owner), m_window(CreateProgressWindow(owner, caption, nullptr))
    {
    }
    ~CProgressWindowAdapter() override { Finish(); }

    void ShowStep(int32_t position, int32_t total) override
    {
        if (m_window)
            ShowProgressWindowStep(m_window, position, total);
    }
    void Finish() override
    {
        if (m_window)
            DestroyProgressWindow(m_window, m_owner);
        m_window = nullptr;
    }

private:
    // Finish may run after the owner is gone; it then passes null and there is nothing to enable.
    QPointer<QWidget> m_owner;
    QDialog* m_window;
};

}  // namespace

ProgressTickSource SetProgressTickSource(ProgressTickSource source)
{
    ProgressTickSource before = std::move(TickSource());
    TickSource() = std::move(source);
    // Times from the old source mean nothing against the new one. With both marks cleared, the
    // next bar update and the next free pump go through at once.
    LastRedraw() = TickMark{};
    LastPump() = TickMark{};
    return before;
}

ProgressFill ComputeProgressFill(int32_t position, int32_t total, int clientWidth)
{
    ProgressFill fill;
    if (total < 0)
        total = 0;
    // The total must not be negative by now: std::clamp needs its lower bound to be no greater
    // than the upper.
    position = std::clamp(position, 0, total);
    if (total == 0) {
        fill.filledWidth = clientWidth;
        fill.percent = 100;
        return fill;
    }
    // Halving keeps position * 100 small enough for 32 bits. For 1500 of 3000 on 200 pixels, the
    // total goes 3000, 1500, 750 and the position 1500, 750, 375, which gives 375 * 200 / 750 =
    // 100 pixels and 50%.
    while (total > 1000) {
        total >>= 1;
        position >>= 1;
    }
    // The width has no such bound, so this product is taken in 64 bits. Both divisions round down:
    // 999 of 1000 prints 99%.
    fill.filledWidth = static_cast<int>(static_cast<int64_t>(position) * clientWidth / total);
    fill.percent = position * 100 / total;
    return fill;
}

// ---- the bar ---------------------------------------------------------------------

CProgressBarWnd::CProgressBarWnd(QWidget* parent) : QWidget(parent)
{
    setFont(ProgressFont());
    // Everything is painted here; no background of the style's.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The values are stored before the limit is checked, so an update that is held back still shows at
// the next paint.
void CProgressBarWnd::UpdateBar(int32_t position, int32_t total, bool forced)
{
    m_position = position;
    m_total = total;
    TickMark& clock = LastRedraw();
    const uint64_t now = Now();
    // After a paint at 1000 ms, an update at 1060 is held back and one at 1100 paints. A paint of
    // another bar counts as well, as the mark is shared.
    if (!forced && clock.set && now - clock.last < kRedrawMs)
        return;
    clock.set = true;
    clock.last = now;
    ++m_paints;
    // Paints at once instead of queuing an event, because the working caller may not return to the
    // event loop for a while.
    repaint();
}

void CProgressBarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int width = this->width();
    const int height = this->height();
    // The thin border of the bar window; the client lies inside it.
    painter.setPen(QColor(128, 128, 128));
    // The pen's outline reaches one pixel beyond the given size, hence the - 1.
    painter.drawRect(0, 0, width - 1, height - 1);
    const QRect client(1, 1, std::max(0, width - 2), std::max(0, height - 2));

    const ProgressFill fill = ComputeProgressFill(m_position, m_total, client.width());
    const QString text = QStringLiteral("%1%").arg(fill.percent);
    const QFontMetrics metrics(font());
    const int x = client.left() + (client.width() - metrics.horizontalAdvance(text)) / 2;
    const int baseline = client.top() + 1 + metrics.ascent();

    const QRect filled(client.left(), client.top(), fill.filledWidth, client.height());
    const QRect rest(client.left() + fill.filledWidth, client.top(), client.width() - fill.filledWidth,
                     client.height());
    // The same text is drawn twice at the same place under two clips, white over the filled part
    // and black over the rest. A digit that the edge crosses changes colour exactly there.
    painter.setClipRect(filled);
    painter.fillRect(filled, QColor(128, 128, 128));
    painter.setPen(Qt::white);
    painter.drawText(x, baseline, text);
    painter.setClipRect(rest);
    painter.fillRect(rest, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(x, baseline, text);
}

// ---- the modeless window's functions -------------------------------------------------

QDialog* CreateProgressWindow(QWidget* owner, const std::string& caption, int32_t* cancelFlag)
{
    return new CProgressWindowDlg(owner, caption, cancelFlag);
}

CProgressBarWnd* ProgressWindowBar(QDialog* window)
{
    // Null or a dialog of another class gives null, which lets the step and destroy functions take
    // such a window without touching a bar.
    auto* own = dynamic_cast<CProgressWindowDlg*>(window);
    return own ? own->Bar() : nullptr;
}

void ShowProgressWindowStep(QDialog* window, int32_t position, int32_t total)
{
    CProgressBarWnd* bar = ProgressWindowBar(window);
    if (!bar)
        return;
    // The show comes before the bar update, since a repaint of a hidden widget draws nothing.
    if (!window->isVisible()) {
        window->show();
        window->update();
    }
    bar->UpdateBar(position, total, false);
}

void DestroyProgressWindow(QDialog* window, QWidget* owner)
{
    // Forced, so the full bar appears even right after another paint.
    if (CProgressBarWnd* bar = ProgressWindowBar(window))
        bar->UpdateBar(100, 100, true);
    // The owner is enabled while the window still exists, so it can take the activation when the
    // window goes.
    if (owner)
        owner->setEnabled(true);
    delete window;
}

void PumpProgressMessages()
{
    TickMark& clock = LastPump();
    const uint64_t now = Now();
    if (clock.set && now - clock.last < kPumpMs)
        return;
    // Marked before dispatching, so an event handler that calls this function again within 100 ms
    // returns at once instead of nesting.
    clock.set = true;
    clock.last = now;
    QCoreApplication::processEvents();
}

// The cast from void* is unchecked: the caller must have converted a QWidget pointer, not one to
// some other base. The last argument is ignored.
std::unique_ptr<IProgressWindow> CProgressWindowFactory::Create(void* owner, const std::string& caption, bool)
{
    // The library's progress interface cannot hear a cancel, so its windows
    // offer no Cancel button.
    return std::make_unique<CProgressWindowAdapter>(static_cast<QWidget*>(owner), caption);
}

// ---- the progress dialog ---------------------------------------------------------------

CGenericProgress::CGenericProgress(QWidget* parent, bool cancellable, bool hideCancel, bool hiddenStart)
    : XDlg("Progress", kIdd, parent),
      m_bHiddenStart(hiddenStart),
      m_bCancellable(cancellable),
      m_bHideCancel(hideCancel)
{
    SetControlId(this, kIdd);
    m_pMessage = new QLabel(this);
    SetControlId(m_pMessage, kIdcMessage);
    m_pDetail = new QLabel(this);
    SetControlId(m_pDetail, kIdcDetail);
    m_pBar = new QProgressBar(this);
    SetControlId(m_pBar, kIdcBar);
    m_pBar->setTextVisible(false);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_pCancel, kIdcCancel);
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });

    const int width = 340;
    const int lineHeight = QFontMetrics(font()).height() + 2;
    m_pMessage->setGeometry(11, 11, width - 22, lineHeight);
    m_pDetail->setGeometry(11, 11 + lineHeight + 4, width - 22, lineHeight);
    // bottom() is the last row inside a rectangle, so + 1 gives the first row below it. Each
    // control is placed from the one above, so the order of these calls matters.
    m_pBar->setGeometry(11, m_pDetail->geometry().bottom() + 1 + 8, width - 22, 18);
    const QSize button = m_pCancel->sizeHint();
    m_pCancel->setGeometry((width - button.width()) / 2, m_pBar->geometry().bottom() + 1 + 10, button.width(),
                           button.height());
    resize(width, m_pCancel->geometry().bottom() + 1 + 11);
}

CGenericProgress::~CGenericProgress()
{
    if (isVisible() && !m_bCancelled)
        done(2);
}

void CGenericProgress::Create()
{
    // Not modal, so the caller goes on working after Create returns.
    setModal(false);
    OnInitDialog();
    if (!m_bHiddenStart)
        setVisible(true);
}

void CGenericProgress::Show()
{
    show();
}

void CGenericProgress::Hide()
{
    hide();
}

bool CGenericProgress::OnInitDialog()
{
    // Create runs it before the first show; the show would run it again.
    if (m_bInitDone)
        return true;
    m_bInitDone = true;
    XDlg::OnInitDialog();
    setWindowTitle(QString());
    m_pMessage->clear();
    m_pDetail->clear();
    if (m_bHideCancel) {
        m_pCancel->hide();
    } else if (!m_bCancellable) {
        m_pCancel->hide();
        // The room is the gap of 10 plus the button's height. A button 24 high takes 34 pixels
        // off, which leaves the bottom margin of 11 under the bar.
        const int room = m_pCancel->geometry().bottom() - m_pBar->geometry().bottom();
        resize(width(), height() - room);
    }
    QPoint corner(0, 0);
    if (QWidget* parent = parentWidget())
        corner = QPoint(parent->width() / 2, parent->height() / 2);
    move(corner);
    return true;
}

void CGenericProgress::Start(const std::string& caption, int32_t range)
{
    setWindowTitle(ToQString(caption));
    if (range >= 0) {
        m_bMarquee = false;
        // Qt takes an empty range for a marquee: a range of 0 keeps a bar.
        m_pBar->setRange(0, std::max(range, 1));
        m_pBar->setValue(0);
    } else {
        m_bMarquee = true;
        // A range of -50 stores 50. The value is only kept for MarqueeInterval; it is not handed
        // to the bar.
        m_nMarqueeMs = -range;
        m_pBar->setRange(0, 0);
    }
}

bool CGenericProgress::Step(int32_t delta)
{
    if (!m_bMarquee) {
        // Added in 64 bits, so a large delta cannot overflow, then clamped because QProgressBar
        // ignores values outside its range. At 8 of 10, a step of 5 gives 13 and sets 10.
        const int64_t next = static_cast<int64_t>(m_pBar->value()) + delta;
        m_pBar->setValue(static_cast<int>(std::clamp<int64_t>(next, m_pBar->minimum(), m_pBar->maximum())));
    }
    // Pumped before the cancel is checked, so a press dispatched here is answered by this same
    // step.
    PumpMessages();
    return AfterStep();
}

bool CGenericProgress::SetPos(int32_t position)
{
    // A marquee has no position to set, but the call still pumps and reports a cancel.
    if (!m_bMarquee)
        m_pBar->setValue(std::clamp(position, m_pBar->minimum(), m_pBar->maximum()));
    PumpMessages();
    return AfterStep();
}

// The label repaints through events, so the text may appear only at a later pump when this one is
// held back. A cancel that arrives here is reported by the next Step or SetPos.
void CGenericProgress::SetMessage(const std::string& text)
{
    m_pMessage->setText(ToQString(text));
    PumpMessages();
}

void CGenericProgress::SetDetail(const std::string& text)
{
    m_pDetail->setText(ToQString(text));
    PumpMessages();
}

void CGenericProgress::OnCancel()
{
    m_bCancelled = true;
}

bool CGenericProgress::AfterStep()
{
    // The mark is not cleared here, so further steps after a cancel answer false too. The queued
    // call lets the caller get that answer before done runs.
    if (!m_bCancelled)
        return true;
    // Posted, as the end request always was: it is dropped when the dialog
    // is gone before it runs.
    QMetaObject::invokeMethod(this, [this] { OnEndRequest(2); }, Qt::QueuedConnection);
    return false;
}

void CGenericProgress::OnEndRequest(int result)
{
    done(result);
}

// Has the same limit as PumpProgressMessages but a mark of its own, so dialogs and the free pump
// do not hold each other back. After a dispatch at 500 ms, a call at 599 returns and one at 600
// dispatches.
void CGenericProgress::PumpMessages()
{
    const uint64_t now = Now();
    if (m_bPumped && now - m_lastPump < kPumpMs)
        return;
    m_bPumped = true;
    m_lastPump = now;
    QCoreApplication::processEvents();
}
