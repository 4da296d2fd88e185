#include "platform/ui/frame.h"

CFrameWnd::CFrameWnd(QWidget* parent)
    : TWnd<QMainWindow>(parent),
      m_router([this] { return GetCommandRoute(); }, [this](int id) { return OnCommand(id); })
{
}

void CFrameWnd::AddCommandBar(CToolBar* bar)
{
    bar->SetRouter(&m_router);
    m_commandBars.push_back(bar);
    QObject::connect(bar, &QObject::destroyed, this, [this, bar] { std::erase(m_commandBars, bar); });
}

std::vector<CCmdTarget*> CFrameWnd::GetCommandRoute()
{
    std::vector<CCmdTarget*> route(m_commandBars.begin(), m_commandBars.end());
    route.push_back(this);
    return route;
}
