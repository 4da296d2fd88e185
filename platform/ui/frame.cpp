#include "platform/ui/frame.h"

CFrameWnd::CFrameWnd(QWidget* parent)
    : TWnd<QMainWindow>(parent),
      m_router([this] { return GetCommandRoute(); }, [this](int id) { return OnCommand(id); })
{
}

void CFrameWnd::AddCommandBar(CToolBar* bar)
{
    bar->SetRouter(&m_router);
    m_commandBars.emplace_back(bar);
}

std::vector<CToolBar*> CFrameWnd::CommandBars() const
{
    std::vector<CToolBar*> bars;
    for (const QPointer<CToolBar>& bar : m_commandBars)
        if (bar)
            bars.push_back(bar.data());
    return bars;
}

std::vector<CCmdTarget*> CFrameWnd::GetCommandRoute()
{
    const std::vector<CToolBar*> bars = CommandBars();
    std::vector<CCmdTarget*> route(bars.begin(), bars.end());
    route.push_back(this);
    return route;
}
