#include "shell/tabwnd.h"

#include "adapters/ui/commands.h"
#include "adapters/ui/wndmsg.h"
#include "shell/chrome.h"
#include "widgets/resfile.h"
#include "util/ui/qttext.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <qdrawutil.h>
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

namespace {

// A tab's close button, drawn with the paint manager's three faces; a click
// asks the tab row to close the tab it sits on.
class CTabCloseButton : public QAbstractButton {
public:
    CTabCloseButton(QTabBar* bar, const CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance& look)
        : QAbstractButton(bar), m_look(look)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
        resize(sizeHint());
        QObject::connect(this, &QAbstractButton::clicked, bar, [this, bar]() {
            for (int i = 0; i < bar->count(); ++i)
                for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                    if (bar->tabButton(i, side) == this) {
                        emit bar->tabCloseRequested(i);
                        return;
                    }
        });
    }
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        using Button = CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance::Button;
        QPainter painter(this);
        m_look.DrawCloseButton(painter, rect(),
                               isDown() ? Button::Pushed : underMouse() ? Button::Hot : Button::Normal);
    }
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    const CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance& m_look;
};

QPixmap ProgramBitmap(const char* name)
{
    InitProgramResources();
    return QPixmap(QString(":/bitmaps/%1.png").arg(QLatin1String(name)));
}

}  // namespace

CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance::CIE7TabAppearance()
    : m_faces{ProgramBitmap("IDB_EXPLORERTABNORMAL"), ProgramBitmap("IDB_EXPLORERTABHOT"),
              ProgramBitmap("IDB_EXPLORERTABSELECTED")},
      m_buttons{ProgramBitmap("IDB_EXPLORERTABCLOSEBUTTON"), ProgramBitmap("IDB_EXPLORERTABCLOSEBUTTONHOT"),
                ProgramBitmap("IDB_EXPLORERTABCLOSEBUTTONPUSHED")}
{
}

void CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance::DrawTabFace(QPainter& painter, const QRect& tab,
                                                                    Face face) const
{
    const QRect target = face == Face::Selected ? tab.adjusted(-1, -2, 1, 1) : tab.adjusted(0, 0, 1, 0);
    const QPixmap& image = m_faces[int(face)];
    if (image.isNull()) {
        painter.fillRect(target, face == Face::Selected ? QColor(Qt::white) : FrameColour::kLightBlue);
        return;
    }
    qDrawBorderPixmap(&painter, target, QMargins(3, 3, 3, 3), image);
}

void CQvTabWnd::CIE7TabPaintManager::CIE7TabAppearance::DrawCloseButton(QPainter& painter, const QRect& button,
                                                                        Button state) const
{
    const QPixmap& image = m_buttons[int(state)];
    if (!image.isNull())
        painter.drawPixmap(button, image);
}

CQvTabWnd::CIE7TabPaintManager::CIE7TabPaintManager() : m_strip(ProgramBitmap("8131")) {}

CQvTabWnd::CQvSingleWorkspace::CQvSingleWorkspace(CQvTabWnd* client, const CIE7TabPaintManager& paint)
    : QTabBar(client), m_client(client), m_paint(paint)
{
    setDocumentMode(true);
    setDrawBase(false);
    setMovable(false);
    setExpanding(false);
    setMouseTracking(true);
}

void CQvTabWnd::CQvSingleWorkspace::tabInserted(int index)
{
    setTabButton(index, QTabBar::RightSide, new CTabCloseButton(this, m_paint.Appearance()));
    QTabBar::tabInserted(index);
}

void CQvTabWnd::CQvSingleWorkspace::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = tabAt(event->position().toPoint());
    if (hot != m_nHot) {
        m_nHot = hot;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void CQvTabWnd::CQvSingleWorkspace::leaveEvent(QEvent* event)
{
    if (m_nHot != -1) {
        m_nHot = -1;
        update();
    }
    QTabBar::leaveEvent(event);
}

void CQvTabWnd::CQvSingleWorkspace::paintEvent(QPaintEvent*)
{
    using Face = CIE7TabPaintManager::CIE7TabAppearance::Face;
    QStylePainter painter(this);
    // The selected tab last, so its grown face lies over its neighbours.
    const int selected = currentIndex();
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count(); ++i) {
            if ((i == selected) != (pass == 1))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            m_paint.Appearance().DrawTabFace(painter, tabRect(i),
                                             i == selected ? Face::Selected : i == m_nHot ? Face::Hot : Face::Normal);
            painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        }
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
    : CWnd(parent), m_workspace(new CQvSingleWorkspace(this, m_paintManager)), m_stack(new QStackedWidget(this))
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
            (void)CloseChild(child);  // a page that stays has asked the user itself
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

void CQvTabWnd::CIE7TabPaintManager::DrawTabArea(QPainter& painter, int left, int top, int right, int bottom,
                                                 int tabLineY) const
{
    CQvPaintManager::Instance().DrawFrameBorder({left, top, right, bottom}, 0, 4, painter);
    // A one-pixel frame around (left, top + 4, right - 4, bottom - 4).
    painter.setPen(FrameColour::kTabFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(left, top + 4, right - 4 - left - 1, bottom - 4 - (top + 4) - 1));
    // The strip behind the tabs, patterned from five pixels down.
    const QRect strip(left + 1, top + 5, right - 5 - (left + 1), 30);
    if (m_strip.isNull()) {
        painter.fillRect(strip, FrameColour::kLightBlue);
    } else {
        QBrush pattern(m_strip);
        pattern.setTransform(QTransform::fromTranslate(0, 5));
        painter.fillRect(strip, pattern);
    }
    painter.setPen(FrameColour::kTabLine);
    painter.drawLine(left + 1, tabLineY, right - 5, tabLineY);
}

void CQvTabWnd::OnPaint(QPainter& painter)
{
    m_paintManager.DrawTabArea(painter, 0, 0, width(), height(), m_workspace->geometry().bottom());
}
