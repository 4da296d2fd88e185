// The realtime progress dialog.
#include "caselib/caseopen/qvprogress.h"

#include "base/sdlogger.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <atomic>

namespace {

std::atomic<uint32_t> g_pumpFilter{CQVProgress::kPumpAll};

QWidget* MainWindow(QWidget* parent)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return parent ? parent->window() : nullptr;
}

}  // namespace

CQVProgress::CQVProgress(QWidget* parent) : CGenericProgress(parent, true) {}

CQVProgress::~CQVProgress() = default;

uint32_t CQVProgress::GetPumpFilter() { return g_pumpFilter; }

void CQVProgress::SetPumpFilter(uint32_t flags) { g_pumpFilter = flags; }

void CQVProgress::Reset()
{
    SetPumpFilter(kPumpPaintOnly);
    SetMessage(std::string());
    SetCancelText("Cancel");
    SetPercentage(0);
    m_bCancelled = false;
}

void CQVProgress::SetMessage(const std::string& text) { CGenericProgress::SetMessage(text); }

void CQVProgress::SetPercentage(int32_t percent)
{
    if (percent > 100)
        return;
    const int64_t lower = Bar() ? Bar()->minimum() : 0;
    const int64_t upper = Bar() ? Bar()->maximum() : 100;
    // a cancel is asked through Advance and the cancel flag
    (void)SetPos(static_cast<int32_t>(lower + (upper - lower) * percent / 100));
}

void CQVProgress::HideBar()
{
    if (Bar())
        Bar()->hide();
}

void CQVProgress::Start(const std::string& caption, int32_t range) { CGenericProgress::Start(caption, range); }

bool CQVProgress::Advance(int32_t value)
{
    if (m_bCancelled)
        return false;
    (void)Step(value);  // the cancel flag answers below
    return !m_bCancelled;
}

void CQVProgress::OnCancel() { m_bCancelled = true; }

namespace {

// While it is installed, user input reaches only the dialog.
class InputOnlyFor : public QObject {
public:
    explicit InputOnlyFor(QWidget* dialog) : m_dialog(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            // Input reaches the window first, then its widgets.
            if (auto* widget = qobject_cast<QWidget*>(watched))
                return !(widget == m_dialog || m_dialog->isAncestorOf(widget));
            if (auto* window = qobject_cast<QWindow*>(watched))
                return window != m_dialog->windowHandle();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* m_dialog;
};

}  // namespace

bool CQVProgress::IsCancelled()
{
    if (QCoreApplication::instance() && QThread::currentThread() == thread()) {
        if (GetPumpFilter() == kPumpAll) {
            QCoreApplication::processEvents();
        } else {
            InputOnlyFor filter(this);
            qApp->installEventFilter(&filter);
            QCoreApplication::processEvents();
            qApp->removeEventFilter(&filter);
        }
    }
    return m_bCancelled;
}

void CQVProgress::ShowDialog() { Show(); }

void CQVProgress::CloseDialog()
{
    Hide();
    done(kIdcCancel);
    m_bCancelled = true;
    SetPumpFilter(kPumpAll);
}

void CQVProgress::ShowCancelButton(bool show)
{
    if (CancelButton())
        CancelButton()->setVisible(show);
}

void CQVProgress::SetCancelText(const std::string& text)
{
    if (CancelButton())
        CancelButton()->setText(QString::fromStdString(text));
}

bool CQVProgress::OnInitDialog()
{
    const bool ok = CGenericProgress::OnInitDialog();
    // The top-left corner at the centre of the main window.
    if (QWidget* main = MainWindow(parentWidget()))
        move(main->geometry().center());
    return ok;
}
