// A simulated user for the GUI tests: acts on a dialog once it is on the
// screen, and ends a test that waits for a dialog in vain instead of letting
// it hang.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>

namespace qvtest {

// How long a user waits for a dialog, also under the sanitizers.
inline constexpr std::chrono::seconds kDialogBound{30};

// The window is on the screen: shown and exposed. A window that is only
// shown does not get input yet (a click on it is lost), and on a slow run the
// user may look before the platform has exposed it.
inline bool OnScreen(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// The user at a dialog: act(dialog) once find() gives one on the screen.
// One that does not come within kDialogBound fails the test, and the user then
// rejects every dialog still shown, which ends a modal loop or an attempt
// that waits for its Cancel, so that the test ends.
class DialogUser {
public:
    DialogUser(std::function<QDialog*()> find, std::function<void(QDialog&)> act)
        : m_find(std::move(find)), m_act(std::move(act)), m_deadline(std::chrono::steady_clock::now() + kDialogBound)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(20);
    }
    bool Acted() const { return m_acted; }

private:
    void Look()
    {
        QDialog* dialog = m_find();
        if (OnScreen(dialog)) {
            m_timer.stop();
            m_acted = true;
            m_act(*dialog);
            return;
        }
        if (std::chrono::steady_clock::now() < m_deadline)
            return;
        m_timer.stop();
        ADD_FAILURE() << "no dialog for the user came on the screen within " << kDialogBound.count() << " s";
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QDialog*>(widget); shown && shown->isVisible())
                shown->reject();
    }

    std::function<QDialog*()> m_find;
    std::function<void(QDialog&)> m_act;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timer;
    bool m_acted = false;
};

// The application's modal dialog.
inline QDialog* ModalDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

}  // namespace qvtest
