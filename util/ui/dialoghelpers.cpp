#include "util/ui/dialoghelpers.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/ui/qttext.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cerrno>

// ---- control identifiers ---------------------------------------------------

void SetControlId(QWidget* control, int id)
{
    if (control != nullptr)
        control->setProperty(kControlIdProperty, id);
}

int ControlId(const QWidget* control)
{
    if (control == nullptr)
        return 0;
    const QVariant id = control->property(kControlIdProperty);
    if (id.isValid())
        return id.toInt();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        for (QObject* parent = button->parent(); parent != nullptr; parent = parent->parent()) {
            if (auto* box = qobject_cast<QDialogButtonBox*>(parent)) {
                const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(button));
                if (role == QDialogButtonBox::RejectRole)
                    return kIdCancelControl;
                if (role == QDialogButtonBox::HelpRole)
                    return kIdHelpControl;
                break;
            }
        }
    }
    return 0;
}

// ---- MarkControlsReadOnly --------------------------------------------------

namespace {

bool IsContainer(const QWidget* widget)
{
    if (qobject_cast<const QGroupBox*>(widget) != nullptr || qobject_cast<const QDialogButtonBox*>(widget) != nullptr ||
        qobject_cast<const QTabWidget*>(widget) != nullptr || qobject_cast<const QStackedWidget*>(widget) != nullptr ||
        qobject_cast<const QScrollArea*>(widget) != nullptr || qobject_cast<const QSplitter*>(widget) != nullptr)
        return true;
    const char* className = widget->metaObject()->className();
    return qstrcmp(className, "QWidget") == 0 || qstrcmp(className, "QFrame") == 0;
}

void MarkChildren(QWidget* parent, const std::vector<int>* exceptIds)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow())
            continue;
        if (IsContainer(widget)) {
            MarkChildren(widget, exceptIds);
            continue;
        }
        const int id = ControlId(widget);
        if (id == kIdCancelControl || id == kIdHelpControl)
            continue;
        if (id != 0 && exceptIds != nullptr && std::find(exceptIds->begin(), exceptIds->end(), id) != exceptIds->end())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setText(label->text().remove(QLatin1Char('&')));
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            if (QLineEdit* edit = combo->lineEdit())
                edit->setEnabled(false);
            combo->setEnabled(false);
        } else {
            widget->setEnabled(false);
        }
    }
}

}  // namespace

void MarkControlsReadOnly(QWidget* dialog, const std::vector<int>* exceptIds)
{
    if (dialog == nullptr)
        return;
    MarkChildren(dialog, exceptIds);
    dialog->setWindowTitle(dialog->windowTitle() + QStringLiteral(" (Read-Only)"));
}

// ---- CopyTextToClipboard ---------------------------------------------------

#define CLIPBOARD_LOG(level, message)                                                                        \
    do {                                                                                                     \
        if (SDLoggingAtLevel(level))                                                                         \
            SDLogPP((level), SDLocatedText((message), ".\\Clipboard", __LINE__, __PRETTY_FUNCTION__));       \
    } while (0)

bool CopyTextToClipboard(QWidget* window, const std::string& text)
{
    (void)window;
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (clipboard == nullptr) {
        CLIPBOARD_LOG(3, std::string("OpenClipboard() failed.") + CLogWin32Error(EINVAL).ToString());
        return false;
    }
    clipboard->clear();

    const QString unicode = ToQString(text);
    auto* data = new QMimeData;  // the clipboard takes it
    data->setData(QStringLiteral("text/plain"), unicode.toUtf8());
    clipboard->setMimeData(data);

    const QMimeData* now = clipboard->mimeData();
    if (now == nullptr || !now->hasFormat(QStringLiteral("text/plain")) || now->text() != unicode) {
        CLIPBOARD_LOG(3, std::string("Failed to set clipboard data.") + CLogWin32Error(EIO).ToString());
        return false;
    }
    return true;
}

// ---- CWindowHolder ---------------------------------------------------------

int CWindowHolder::ShowHeldWindow(int showCommand)
{
    if (m_window == nullptr)
        return 0;
    const bool wasVisible = m_window->isVisible();
    switch (showCommand) {
    case 5:  // SW_SHOW
        if (wasVisible)
            return 1;
        m_window->show();
        break;
    case 0:  // SW_HIDE
        m_window->hide();
        break;
    case 1:  // SW_SHOWNORMAL
    case 9:  // SW_RESTORE
        m_window->showNormal();
        break;
    case 2:   // SW_SHOWMINIMIZED
    case 6:   // SW_MINIMIZE
    case 7:   // SW_SHOWMINNOACTIVE
    case 11:  // SW_FORCEMINIMIZE
        m_window->showMinimized();
        break;
    case 3:  // SW_SHOWMAXIMIZED
        m_window->showMaximized();
        break;
    default:
        m_window->show();
        break;
    }
    return wasVisible ? 1 : 0;
}

void CenterWindowOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
