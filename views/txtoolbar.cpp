/*
 * Builds the two transcript toolbars and keeps their zoom box and page caption current. The zoom
 * lives in one process-wide value: a handler stores it there first and then fires an event, and a
 * toolbar that receives the set event reads the value back. Page numbers come in through
 * SetPageInfo and feed the caption and the go-to-page dialog. Construction only registers and
 * subscribes; the controls exist after CreateTranscriptToolBar, so methods that may run earlier
 * check their pointers.
 */
#include "views/txtoolbar.h"

#include "adapters/ui/cmdids.h"
#include "shell/smalldialogs.h"
#include "views/txwnd.h"
#include "txcontrol/txzoombox.h"

#include <QAction>
#include <QSizePolicy>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// Written only by SetTranscriptZoom, which clamps it, so readers need no range check of their own.
int g_transcriptZoom = 100;

// Falls back to cmd itself when no owner is given; the cast yields null if cmd is null or its
// object is not a CCmdTarget.
CCmdTarget* OwnerOf(ITxToolBarCmd* cmd, CCmdTarget* owner)
{
    return owner ? owner : dynamic_cast<CCmdTarget*>(cmd);
}

}  // namespace

int GetTranscriptZoom()
{
    return g_transcriptZoom;
}

// Changes the value alone. No event goes out, so a caller that wants other windows to follow must
// fire one afterwards.
void SetTranscriptZoom(int percent)
{
    g_transcriptZoom = ClampZoomPercent(percent);
}

CTxZoomEvent::CTxZoomEvent(int32_t kind) : CDrxEvent(kTxZoomEventType, kTxZoomStepCode), m_kind(kind) {}

QV_BEGIN_MESSAGE_MAP(CMainTranscriptToolBar, CCmdTarget)
    QV_ON_COMMAND(kIdGoToPage, OnGoToPage)
    QV_ON_COMMAND(kIdZoomCombo, OnZoomCombo)
    QV_ON_COMMAND(kIdZoomStepIn, OnZoomIn)
    QV_ON_COMMAND(kIdZoomStepOut, OnZoomOut)
QV_END_MESSAGE_MAP()

CMainTranscriptToolBar::CMainTranscriptToolBar(ITxToolBarCmd* cmd, CCmdTarget* owner)
    : CToolBar(OwnerOf(cmd, owner), nullptr), m_toolBarCmd(cmd)
{
    setObjectName(QStringLiteral("TranscriptToolBar"));
    setMovable(false);
    setFloatable(false);
    SetDlgCtrlID(kIdTxToolBar);
    RegisterEvent(kTxZoomEventType, kTxZoomSetCode);
    RegisterEvent(kTxZoomEventType, kTxZoomStepCode);
    Subscribe(kTxZoomEventType, kTxZoomSetCode);
    Subscribe(kTxPageCaptionType, kTxPageCaptionCode);
}

CMainTranscriptToolBar::~CMainTranscriptToolBar()
{
    UnsubscribeAll();
    UnregisterAll();
}

void CMainTranscriptToolBar::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    if (event->GetType() == kTxZoomEventType && event->GetCode() == kTxZoomSetCode) {
        if (m_zoomCombo)
            m_zoomCombo->SetZoom(GetTranscriptZoom(), false);
    } else if (event->GetType() == kTxPageCaptionType && event->GetCode() == kTxPageCaptionCode) {
        SetPageCaption();
    }
}

QAction* CMainTranscriptToolBar::AddButton(int id, int iconId, const QString& text, bool beginGroup, bool withCaption)
{
    // The first button gets no separator even when it asks for a group, so the bar does not start
    // with one.
    if (beginGroup && !actions().isEmpty())
        addSeparator();
    QAction* action = AddCommand(id, text);
    action->setProperty("qv_icon_id", iconId);
    action->setToolTip(text);
    if (withCaption)
        action->setIconText(text);
    return action;
}

void CMainTranscriptToolBar::AddZoomCombo()
{
    // The box begins a group of its own accord.
    if (!actions().isEmpty())
        addSeparator();
    m_zoomCombo = new CXTPZoomComboBox(1, this);
    m_zoomCombo->setObjectName(QStringLiteral("Magnification"));
    m_zoomCombo->setToolTip(QStringLiteral("Magnification"));
    m_zoomCombo->SetZoom(GetTranscriptZoom(), false);
    QAction* action = addWidget(m_zoomCombo);
    action->setProperty("qvCommandId", kIdZoomCombo);
    // QComboBox emits activated when the user picks an item, not when code changes the index, so
    // refreshing the box does not by itself run the command.
    QObject::connect(m_zoomCombo, &QComboBox::activated, this, [this](int) { Router().RunCommand(kIdZoomCombo); });
}

void CMainTranscriptToolBar::AddPageButton()
{
    if (!actions().isEmpty())
        addSeparator();
    // Right-aligned: a stretch before it.
    auto* stretch = new QWidget(this);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(stretch);
    m_pageButton = AddCommand(kIdGoToPage, QString());
}

bool CMainTranscriptToolBar::CreateTranscriptToolBar(QWidget* parent)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Command and icon differ here: the button runs kIdTxPropertiesMenu but carries the icon id of
    // kIdTxProperties.
    AddButton(kIdTxPropertiesMenu, kIdTxProperties, QStringLiteral("Properties"), true);
    AddZoomCombo();
    AddButton(kIdLinkCommand, kIdLinkCommand, QStringLiteral("Link"), true, true);
    AddButton(kIdMediaSync, kIdMediaSync, QStringLiteral("MediaSync"), true, true);
    AddPageButton();
    // Must follow AddPageButton, since SetPageCaption returns at once without the button. Numbers
    // reported earlier through SetPageInfo appear now.
    SetPageCaption();
    show();
    return true;
}

void CMainTranscriptToolBar::SetPageCaption()
{
    if (parentWidget() == nullptr || m_pageButton == nullptr)
        return;
    char caption[64];
    // Two ints take at most 11 characters each, so the text needs 31 plus the terminator and fits.
    std::snprintf(caption, sizeof caption, "Page %d of %d", m_currentPage, m_lastPage);
    m_pageButton->setText(QString::fromLatin1(caption));
    m_pageButton->setToolTip(QStringLiteral("Go to Specific Page"));
}

void CMainTranscriptToolBar::SetPageInfo(int currentPage, int currentPos, int firstPage, int lastPage)
{
    m_currentPage = currentPage;
    m_currentPos = currentPos;
    m_firstPage = firstPage;
    m_lastPage = lastPage;
    SetPageCaption();
    update();
}

void CMainTranscriptToolBar::OnGoToPage()
{
    CGoToPageDlg dialog(window());
    dialog.SetRange(m_currentPage, m_firstPage, m_lastPage);
    if (dialog.DoModal() != QDialog::Accepted || m_toolBarCmd == nullptr)
        return;
    // A number, not an offset from the first: printed numbers may skip.
    m_toolBarCmd->GoToPageNumber(TxPageNumber(uint32_t(std::max(0, dialog.GetPage()))));
}

void CMainTranscriptToolBar::OnZoomCombo()
{
    // Stored before the event is fired, because Consume takes the zoom from GetTranscriptZoom and
    // not from the event.
    if (m_zoomCombo)
        SetTranscriptZoom(m_zoomCombo->GetZoom());
    FireSimple(kTxZoomEventType, kTxZoomSetCode);
}

// Steps from what the box shows, or from the shared zoom when there is no box. From 95 a step in
// gives 105; at 1000 it stays at 1000, yet the step event is still fired.
void CMainTranscriptToolBar::ZoomStep(int delta, int32_t kind)
{
    const int from = m_zoomCombo ? m_zoomCombo->GetZoom() : GetTranscriptZoom();
    // Held within 10-1000: stepping below 10 would reach 0 and less.
    const int zoom = ClampZoomPercent(from + delta);
    SetTranscriptZoom(zoom);
    if (m_zoomCombo)
        m_zoomCombo->SetZoom(zoom, true);
    // The event lives on the stack, so a consumer must copy what it needs and not keep the
    // pointer.
    CTxZoomEvent step(kind);
    Fire(&step);
}

void CMainTranscriptToolBar::OnZoomIn()
{
    ZoomStep(10, CTxZoomEvent::kZoomIn);
}

void CMainTranscriptToolBar::OnZoomOut()
{
    ZoomStep(-10, CTxZoomEvent::kZoomOut);
}

// Replaces the base version without calling it, which would add the main toolbar's buttons too.
bool CViewerTranscriptToolbar::CreateTranscriptToolBar(QWidget* parent)
{
    if (parent == nullptr)
        return false;
    setParent(parent);
    // Outside a main window a toolbar paints no background of its own.
    setAutoFillBackground(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddButton(kIdSaveAs, kIdSaveAs, QStringLiteral("Save As"), true);
    AddButton(kIdTxProperties, kIdTxProperties, QStringLiteral("Properties"), true);
    AddButton(kIdPrintPreview, kIdPrintPreview, QStringLiteral("Print Preview"), true);
    AddButton(kIdPrint, kIdPrint, QStringLiteral("Print"), false);
    AddZoomCombo();
    AddButton(ID_FIND, ID_FIND, QStringLiteral("Find"), true);
    AddButton(ID_FIND_PREVIOUS, ID_FIND_PREVIOUS, QStringLiteral("Find Previous"), false);
    AddButton(ID_FIND_NEXT, ID_FIND_NEXT, QStringLiteral("Find Next"), false);
    AddButton(kIdPlayVideo, kIdPlayVideo, QStringLiteral("Play Video"), true);
    AddPageButton();
    SetPageCaption();
    show();
    return true;
}
