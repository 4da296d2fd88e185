#include "caselib/reports/ui/wordindexwindow.h"

#include <QCoreApplication>
#include <QEventLoop>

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

void CQtWordIndexWindow::Wake()
{
    QMetaObject::invokeMethod(m_pContext.get(), [] {}, Qt::QueuedConnection);
}

}  // namespace bnd
