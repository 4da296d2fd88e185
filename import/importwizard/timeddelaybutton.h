// CTimedDelayButton: the frame's buttons. A press disables the button for
// two seconds so that a second, impatient click does not run the command
// twice; the frame sets a button's state only through Enable, which ends
// the delay at once. Double clicks and right presses are swallowed.
//
// Threads: the user-interface thread.
#pragma once

#include <QPushButton>
#include <QTimer>

class CTimedDelayButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 2000;

    explicit CTimedDelayButton(const QString& text = QString(), QWidget* parent = nullptr);

    // Stops the delay and sets the enabled state.
    void Enable(bool enable);
    // Whether the delay after a press is running.
    bool IsDelaying() const { return m_timer.isActive(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnTimer();

    QTimer m_timer;
};
