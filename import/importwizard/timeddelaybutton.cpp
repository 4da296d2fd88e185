#include "import/importwizard/timeddelaybutton.h"

#include <QMouseEvent>

CTimedDelayButton::CTimedDelayButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &CTimedDelayButton::OnTimer);
    // Enter is the frame's (Next), never a focused button's default.
    setAutoDefault(false);
    setDefault(false);
}

void CTimedDelayButton::Enable(bool enable)
{
    m_timer.stop();
    setEnabled(enable);
}

void CTimedDelayButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // A disabled widget never sees the release, so the press is the click:
    // disabled first, so that what the click does may enable it again.
    Enable(false);
    m_timer.start();
    emit clicked(false);
}

void CTimedDelayButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CTimedDelayButton::OnTimer()
{
    m_timer.stop();
    setEnabled(true);
}
