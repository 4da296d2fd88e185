#include "caselib/reports/ui/wordindexwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace bnd {

CQtWordIndexWindow::CQtWordIndexWindow() : m_pContext(std::make_unique<QObject>()) {}

CQtWordIndexWindow::~CQtWordIndexWindow() = default;

void CQtWordIndexWindow::PostWordIndexMessage(SWordIndexMessage message)
{
    // Shared, so that a call Qt drops (the window went) still frees the event.
    auto held = std::make_shared<SWordIndexMessage>(std::move(message));
    QMetaObject::invokeMethod(
        m_pContext.get(), [held] { DeliverWordIndexMessage(*held); }, Qt::QueuedConnection);
}

void CQtWordIndexWindow::PumpUntil(const std::function<bool()>& done)
{
    // Each posted call (a message or a wake) ends one wait for more events.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool CQtWordIndexWindow::PumpUntilFor(const std::function<bool()>& done, uint32_t timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A timer of its own ends the last wait when no message comes.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF)));
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void CQtWordIndexWindow::Wake()
{
    QMetaObject::invokeMethod(m_pContext.get(), [] {}, Qt::QueuedConnection);
}

}  // namespace bnd
