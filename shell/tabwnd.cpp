#include "shell/tabwnd.h"

#include "platform/ui/commands.h"
#include "platform/ui/wndmsg.h"
#include "shell/chrome.h"
#include "util/ui/qttext.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

void RegisterTabMenuResource()
{
    if (FindMenuResource(CQvTabWnd::kTabMenuId) != nullptr)
        return;
    RegisterMenuResource(CQvTabWnd::kTabMenuId,
                         {{0, "Tab", {{CQvTabWnd::kCloseAllCommand, "Close All", {}},
                                      {CQvTabWnd::kCloseAllButThisCommand, "Close All But This", {}}}}});
}

CQvTabWnd::CQvSingleWorkspace::CQvSingleWorkspace(CQvTabWnd* client) : QTabBar(client), m_client(client)
{
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(false);
    setExpanding(false);
}

CWindow* CQvTabWnd::CQvSingleWorkspace::GetItemUnderMouse() const
{
    return m_itemUnderMouse ? WindowFromWidget(m_itemUnderMouse.data()) : nullptr;
}

void CQvTabWnd::CQvSingleWorkspace::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTabBar::mousePressEvent(event);
        return;
    }
    if (m_bContextMenuOff)
        return;
    const int index = tabAt(event->position().toPoint());
    m_itemUnderMouse = nullptr;
    if (index >= 0)
        if (auto* child = static_cast<CWindow*>(tabData(index).value<void*>()))
            m_itemUnderMouse = child->Widget();
    if (m_itemUnderMouse)
        ShowPopupMenu(kTabMenuId, this, event->position().toPoint());
}

CQvTabWnd::CQvTabWnd(bool contextMenuOff, QWidget* parent)
    : CWnd(parent), m_workspace(new CQvSingleWorkspace(this)), m_stack(new QStackedWidget(this))
{
    RegisterTabMenuResource();
    m_workspace->m_bContextMenuOff = contextMenuOff;
    auto* layout = new QVBoxLayout(this);
    // The tab area's frame: 5 above, 5 on the right and below, 1 on the left.
    layout->setContentsMargins(1, 5, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(m_workspace);
    layout->addWidget(m_stack, 1);
    QObject::connect(m_workspace, &QTabBar::currentChanged, this, [this](int index) {
        if (m_bSyncing || index < 0)
            return;
        if (auto* child = static_cast<CWindow*>(m_workspace->tabData(index).value<void*>()))
            ActivateChild(child);
    });
    QObject::connect(m_workspace, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (auto* child = static_cast<CWindow*>(m_workspace->tabData(index).value<void*>()))
            CloseChild(child);
    });
}

CQvTabWnd::~CQvTabWnd()
{
    // The children go first, while they can still leave this client.
    const std::vector<CWindow*> children = std::move(m_children);
    m_children.clear();
    for (CWindow* child : children) {
        child->Widget()->removeEventFilter(this);
        delete child->Widget();
    }
}

bool CQvTabWnd::HasChild(const CWindow* child) const
{
    return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

int CQvTabWnd::TabOf(const CWindow* child) const
{
    for (int i = 0; i < m_workspace->count(); ++i)
        if (m_workspace->tabData(i).value<void*>() == child)
            return i;
    return -1;
}

void CQvTabWnd::ShowActive()
{
    CWindow* active = GetActiveChild();
    if (active == nullptr)
        return;
    m_bSyncing = true;
    m_stack->setCurrentWidget(active->Widget());
    m_workspace->setCurrentIndex(TabOf(active));
    m_bSyncing = false;
}

void CQvTabWnd::AddChild(CWindow* child)
{
    if (child == nullptr || HasChild(child))
        return;
    QWidget* widget = child->Widget();
    m_stack->addWidget(widget);
    m_bSyncing = true;
    const int index = m_workspace->addTab(widget->windowTitle());
    m_workspace->setTabData(index, QVariant::fromValue(static_cast<void*>(child)));
    m_bSyncing = false;
    widget->installEventFilter(this);
    CWindow* previous = GetActiveChild();
    m_children.insert(m_children.begin(), child);
    ShowActive();
    if (previous != nullptr)
        SendMessage(previous, WM_MDIACTIVATE, 0);
    SendMessage(child, WM_MDIACTIVATE, 1);
}

void CQvTabWnd::ActivateChild(CWindow* child)
{
    if (child == nullptr || child == GetActiveChild() || !HasChild(child))
        return;
    CWindow* previous = GetActiveChild();
    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    m_children.insert(m_children.begin(), child);
    ShowActive();
    SendMessage(previous, WM_MDIACTIVATE, 0);
    SendMessage(child, WM_MDIACTIVATE, 1);
}

void CQvTabWnd::MDINext()
{
    if (m_children.size() < 2)
        return;
    CWindow* previous = m_children.front();
    m_children.erase(m_children.begin());
    m_children.push_back(previous);
    ShowActive();
    SendMessage(previous, WM_MDIACTIVATE, 0);
    SendMessage(GetActiveChild(), WM_MDIACTIVATE, 1);
}

bool CQvTabWnd::CloseChild(CWindow* child)
{
    if (!HasChild(child))
        return false;
    if (!SendMessage(child, WM_CLOSE)) {
        // A window with no say in its closing goes at once.
        QWidget* widget = child->Widget();
        RemoveChild(child);
        widget->deleteLater();
    }
    return !HasChild(child);
}

void CQvTabWnd::RemoveChild(CWindow* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    const bool wasActive = it == m_children.begin();
    m_children.erase(it);
    QWidget* widget = child->Widget();
    widget->removeEventFilter(this);
    m_bSyncing = true;
    const int tab = TabOf(child);
    if (tab >= 0)
        m_workspace->removeTab(tab);
    m_stack->removeWidget(widget);
    m_bSyncing = false;
    widget->hide();
    widget->setParent(nullptr);
    if (wasActive && !m_children.empty()) {
        ShowActive();
        SendMessage(GetActiveChild(), WM_MDIACTIVATE, 1);
    }
}

void CQvTabWnd::UpdateTabText(CWindow* child)
{
    const int tab = TabOf(child);
    if (tab >= 0)
        m_workspace->setTabText(tab, child->Widget()->windowTitle());
}

bool CQvTabWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange)
        if (CWindow* child = WindowFromWidget(qobject_cast<QWidget*>(watched)); child && HasChild(child))
            UpdateTabText(child);
    return CWnd::eventFilter(watched, event);
}

void CQvTabWnd::OnPaint(QPainter& painter)
{
    // The tab area: light and dark strips, a gradient band on the right, a
    // frame around the pages and a grey line under the tab row.
    const CEdgeRect r{0, 0, width(), height()};
    CQvPaintManager::Instance().DrawFrameBorder(r, 0, 4, painter);
    painter.setPen(FrameColour::kTabFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(r.left, r.top + 4, r.right - 4 - r.left - 1, r.bottom - 4 - (r.top + 4) - 1));
    painter.fillRect(QRect(r.left + 1, r.top + 5, r.right - 5 - (r.left + 1), 30), FrameColour::kLightBlue);
    painter.setPen(FrameColour::kTabLine);
    const int line = m_workspace->geometry().bottom();
    painter.drawLine(r.left + 1, line, r.right - 5, line);
}
