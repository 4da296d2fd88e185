#include "shell/navpane.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "util/ui/qttext.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

uint64_t NextStamp()
{
    static uint64_t counter = 0;
    return ++counter;
}

}  // namespace

CNavigationPane::CNavigationPane(QWidget* parent)
    : CWnd(parent), m_layout(new QVBoxLayout(this)), m_button(new QToolButton(this))
{
    m_layout->setContentsMargins(4, 4, 0, 4);
    m_layout->setSpacing(0);
    m_button->setAutoRaise(true);
    m_layout->addWidget(m_button, 0, Qt::AlignRight);
    QObject::connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_pClient == nullptr)
            return;
        if (IsMinimized())
            m_pClient->OnNavPaneRestore();
        else
            m_pClient->OnNavPaneMinimize(kMinimizedWidth);
    });
}

CNavigationPane::~CNavigationPane() = default;

bool CNavigationPane::Create(QWidget* parent, INavigationPaneClient* client)
{
    m_pClient = client;
    if (parent != nullptr)
        setParent(parent);
    setWindowTitle(QStringLiteral("CNavigationBar"));
    return CreateWnd();
}

CNavigationPanePanel* CNavigationPane::AddPanel(const std::string& caption, CWnd* window, int index)
{
    auto panel = std::make_unique<CNavigationPanePanel>();
    panel->strCaption = caption;
    panel->pWindow = window;
    panel->nIndex = index;
    panel->pBar = this;
    panel->pHeader = new QPushButton(ToQString(caption), this);
    panel->pHeader->setFlat(true);
    CNavigationPanePanel* added = panel.get();
    QObject::connect(added->pHeader, &QPushButton::clicked, this, [this, added] {
        SetActivePanel(added);
        if (added->pWindow != nullptr)
            added->pWindow->setFocus();
    });
    if (window != nullptr)
        window->setParent(this);
    if (m_panels.empty()) {
        added->bActive = true;
        added->nStamp = NextStamp();
    }
    m_panels.push_back(std::move(panel));
    LayoutPanels();
    return added;
}

void CNavigationPane::SetActivePanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    for (auto& p : m_panels)
        p->bActive = p.get() == panel;
    panel->nStamp = NextStamp();
    LayoutPanels();
    if (m_pClient != nullptr)
        m_pClient->OnNavPanelActivated(*panel);
}

CNavigationPanePanel* CNavigationPane::GetActivePanel() const
{
    for (const auto& p : m_panels)
        if (p->bActive)
            return p.get();
    return nullptr;
}

CNavigationPanePanel* CNavigationPane::GetPanel(int index) const
{
    for (const auto& p : m_panels)
        if (p->nIndex == index)
            return p.get();
    return nullptr;
}

void CNavigationPane::HidePanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    const bool wasActive = panel->bActive;
    panel->bVisible = false;
    panel->bActive = false;
    if (wasActive) {
        CNavigationPanePanel* latest = nullptr;
        for (const auto& p : m_panels)
            if (p->bVisible && (latest == nullptr || p->nStamp > latest->nStamp))
                latest = p.get();
        if (latest != nullptr)
            SetActivePanel(latest);
        else if (!IsMinimized() && m_pClient != nullptr)
            m_pClient->OnNavPaneMinimize(kMinimizedWidth);
    }
    LayoutPanels();
}

void CNavigationPane::ShowPanel(CNavigationPanePanel* panel)
{
    if (panel == nullptr)
        return;
    panel->bVisible = true;
    LayoutPanels();
}

std::vector<CCmdTarget*> CNavigationPane::RouteBefore() const
{
    std::vector<CCmdTarget*> route;
    for (const auto& p : m_panels)
        if (p->bActive && p->pWindow != nullptr)
            route.push_back(p->pWindow);
    return route;
}

void CNavigationPane::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    LayoutPanels();
}

void CNavigationPane::LayoutPanels()
{
    const bool minimized = IsMinimized();
    m_button->setText(minimized ? QStringLiteral("\u00BB") : QStringLiteral("\u00AB"));
    m_button->setToolTip(minimized ? QStringLiteral("Expand Navigation Pane")
                                   : QStringLiteral("Minimize Navigation Pane"));
    // Headers in array order, the active panel's window below its header.
    while (m_layout->count() > 1)
        m_layout->takeAt(1);
    for (const auto& p : m_panels) {
        p->pHeader->setVisible(p->bVisible && !minimized);
        if (p->bVisible)
            m_layout->addWidget(p->pHeader);
        const bool shown = p->bVisible && p->bActive && !minimized;
        if (p->pWindow != nullptr) {
            if (shown)
                m_layout->addWidget(p->pWindow, 1);
            p->pWindow->setVisible(shown);
        }
    }
    m_layout->addStretch(0);
}

QV_BEGIN_MESSAGE_MAP(CBundleItemListPanel, CWnd)
    QV_ON_MESSAGE(WM_NAV_GET_SELECTED_TRANSCRIPT, OnGetSelectedTranscript)
QV_END_MESSAGE_MAP()

CBundleItemListPanel::CBundleItemListPanel(int32_t dataType, QWidget* parent)
    : CWnd(parent), m_nDataType(dataType), m_list(new QListWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    QObject::connect(m_list, &QListWidget::itemActivated, this,
                     [this](QListWidgetItem* item) { OpenRow(m_list->row(item)); });
}

void CBundleItemListPanel::Refresh()
{
    m_list->clear();
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return;
    auto add = [this](int32_t number, const std::string& guid, const std::string& name) {
        auto* item = new QListWidgetItem(ToQString(name), m_list);
        item->setData(Qt::UserRole, number);
        item->setData(Qt::UserRole + 1, ToQString(guid));
    };
    if (m_nDataType == CPubDataTypes::Transcript) {
        CPubBundleTranscriptSet& set = bundle->GetBundleSet();
        for (CPubBundleTranscript t = set.First(); !set.IsEnd(); t = set.Next())
            add(t.nPID, t.strGuid, t.strName);
    } else {
        CPubBundleExhibitSet& set = bundle->GetPortableExhibits();
        for (CPubBundleExhibit e = set.First(); !set.IsEnd(); e = set.Next())
            add(-1, e.strGuid, e.GetDisplayName());
    }
}

void CBundleItemListPanel::OpenRow(int row)
{
    QListWidgetItem* item = m_list->item(row);
    if (item == nullptr)
        return;
    COpenPaneItemEvent event(CContentId(item->data(Qt::UserRole).toInt(), FromQString(item->data(Qt::UserRole + 1).toString())),
                             m_nDataType);
    Fire(&event);
}

intptr_t CBundleItemListPanel::OnGetSelectedTranscript(intptr_t contentId, intptr_t)
{
    QListWidgetItem* item = m_list->currentItem();
    if (m_nDataType != CPubDataTypes::Transcript || item == nullptr || contentId == 0)
        return 0;
    *reinterpret_cast<CContentId*>(contentId) =
        CContentId(item->data(Qt::UserRole).toInt(), FromQString(item->data(Qt::UserRole + 1).toString()));
    return 1;
}

QV_BEGIN_MESSAGE_MAP(CViewerNavigationPane, CNavigationPane)
    QV_ON_MESSAGE(WM_NAV_GET_SELECTED_TRANSCRIPT, OnGetSelectedTranscript)
QV_END_MESSAGE_MAP()

CViewerNavigationPane::CViewerNavigationPane(QWidget* parent) : CNavigationPane(parent) {}

CViewerNavigationPane::~CViewerNavigationPane() = default;

int CViewerNavigationPane::OnCreate()
{
    Subscribe(CNavPaneActionEvent::kType, CNavPaneActionEvent::kCode);
    for (int32_t code : {BundleEvent::kBundleOpened, BundleEvent::kBundleClosing, BundleEvent::kTranscriptAdded,
                         BundleEvent::kTranscriptRemoved, BundleEvent::kTranscriptChanged})
        Subscribe(BundleEvent::kSourceBundle, code);
    for (int32_t code : {BundleEvent::kDocAdded, BundleEvent::kDocRemoved, BundleEvent::kDocChanged,
                         BundleEvent::kDocExhibitAdded})
        Subscribe(BundleEvent::kSourceDocuments, code);
    m_pTranscripts = new CBundleItemListPanel(CPubDataTypes::Transcript, this);
    m_pDocuments = new CBundleItemListPanel(CPubDataTypes::Document, this);
    AddPanel("Transcripts", m_pTranscripts, 0);
    AddPanel("Documents", m_pDocuments, 1);
    m_pTranscripts->Refresh();
    m_pDocuments->Refresh();
    return 0;
}

intptr_t CViewerNavigationPane::OnGetSelectedTranscript(intptr_t contentId, intptr_t second)
{
    return SendMessage(m_pTranscripts, WM_NAV_GET_SELECTED_TRANSCRIPT, contentId, second).value_or(0);
}

void CViewerNavigationPane::Consume(CDrxEvent* event)
{
    if (auto* action = dynamic_cast<CNavPaneActionEvent*>(event)) {
        CNavigationPanePanel* panel = action->nPanel == 0 || action->nPanel == 1 ? GetPanel(action->nPanel) : nullptr;
        if (panel == nullptr)
            return;
        switch (action->nAction) {
        case 0:
            ShowPanel(panel);
            SetActivePanel(panel);
            break;
        case 1:
            if (panel->bVisible)
                HidePanel(panel);
            break;
        case 2:
            if (!IsMinimized() && GetClient() != nullptr)
                GetClient()->OnNavPaneMinimize(kMinimizedWidth);
            break;
        case 3:
            ShowPanel(panel);
            break;
        default:
            break;
        }
        return;
    }
    if (event->GetType() == BundleEvent::kSourceDocuments) {
        if (m_pDocuments != nullptr)
            m_pDocuments->Refresh();
        return;
    }
    if (event->GetType() == BundleEvent::kSourceBundle) {
        // Closing: the bundle is still there; list nothing.
        if (event->GetCode() == BundleEvent::kBundleClosing) {
            m_pTranscripts->List()->clear();
            m_pDocuments->List()->clear();
            return;
        }
        m_pTranscripts->Refresh();
        m_pDocuments->Refresh();
    }
}
