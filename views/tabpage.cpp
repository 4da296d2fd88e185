/*
 * Gives every tab page its life cycle inside the tabbed client and paints the strip above a page's
 * content. LoadFrame creates the window and joins the client, whose activation messages reach
 * OnMDIActivate through the message map. WM_CLOSE goes through OnClose to DestroyWindow, which
 * tells listeners, leaves the client and defers deletion. m_client is null before a successful
 * load and after destruction, so the methods test it first.
 */
#include "views/tabpage.h"

#include "base/sdlogger.h"
#include "adapters/ui/wndmsg.h"
#include "shell/tabwnd.h"
#include "util/ui/qttext.h"

#include <QFontDatabase>
#include <QLinearGradient>

#include <algorithm>
#include <cstring>

QV_BEGIN_MESSAGE_MAP(CTabPageWnd, CWnd)
    QV_ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
    QV_ON_MESSAGE(WM_CLOSE, OnClose)
    QV_ON_MESSAGE(WM_GETTEXT, OnGetText)
    QV_ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
QV_END_MESSAGE_MAP()

CTabPageWnd::CTabPageWnd()
{
    // The content paints itself; nothing is erased under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CTabPageWnd::~CTabPageWnd()
{
    // Covers a page deleted without DestroyWindow, which would have cleared m_client.
    if (m_client != nullptr && m_client->HasChild(this))
        m_client->RemoveChild(this);
    UnregisterAll();
}

bool CTabPageWnd::LoadFrame(int resourceId, CQvTabWnd* client)
{
    m_nHelpId = resourceId;
    if (!CreateWnd())
        return false;
    // Set only once creation has succeeded, so a failed page never touches the client.
    m_client = client;
    if (m_client != nullptr)
        m_client->AddChild(this);
    return true;
}

void CTabPageWnd::InitialUpdateFrame()
{
    show();
    ActivateFrame();
}

void CTabPageWnd::ActivateFrame()
{
    if (m_client != nullptr)
        m_client->ActivateChild(this);
}

void CTabPageWnd::SetSharedMenu(int menuId, int acceleratorId)
{
    m_nMenuId = menuId;
    m_nAcceleratorId = acceleratorId;
}

void CTabPageWnd::SetFrameTitle(const std::string& title)
{
    setWindowTitle(ToQString(title));
}

intptr_t CTabPageWnd::OnMDIActivate(intptr_t activated, intptr_t)
{
    if (activated == 0)
        return 0;
    // The page's own hook runs before listeners hear of the activation.
    OnActivatePage();
    CTabPageEvent event(CTabPageEvent::kActivated, IsDocumentPage() ? 1 : 0, GetContentIdText());
    Fire(&event);
    return 0;
}

intptr_t CTabPageWnd::OnClose(intptr_t, intptr_t)
{
    if (CanClose())
        DestroyWindow();
    return 0;
}

void CTabPageWnd::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    // Set before the hook and the event, so a handler that calls DestroyWindow again returns at
    // once and code 22 fires once.
    m_bDestroyed = true;
    OnDestroy();
    CTabPageEvent event(CTabPageEvent::kDestroyed, IsDocumentPage() ? 1 : 0, GetContentIdText());
    Fire(&event);
    if (m_client != nullptr)
        m_client->RemoveChild(this);
    m_client = nullptr;
    hide();
    deleteLater();
}

void CTabPageWnd::OnDestroy() {}

intptr_t CTabPageWnd::OnGetText(intptr_t room, intptr_t buffer)
{
    if (room <= 0 || buffer == 0)
        return 0;
    char* out = reinterpret_cast<char*>(buffer);
    std::memset(out, 0, static_cast<size_t>(room));
    const std::string title = GetTitle();
    // One byte stays free for the ending zero: with room 5, "Report" is copied as "Repo" and the
    // answer is 4.
    const size_t copied = std::min(title.size(), static_cast<size_t>(room) - 1);
    std::memcpy(out, title.data(), copied);
    return static_cast<intptr_t>(copied);
}

intptr_t CTabPageWnd::OnGetTextLength(intptr_t, intptr_t)
{
    // Counts bytes without the ending zero, so a caller needs room for one more.
    return static_cast<intptr_t>(GetTitle().size());
}

CTabHeaderWnd::CTabHeaderWnd(QWidget* parent) : CWnd(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTabHeaderWnd::SetIcon(const QImage& icon)
{
    m_icon = icon;
    update();
}

void CTabHeaderWnd::SetTitle(const std::string& title)
{
    setWindowTitle(ToQString(title));
    update();
}

void CTabHeaderWnd::OnPaint(QPainter& painter)
{
    QRect r = rect();
    // Leaves the lowest pixel row for the line: at height 27 the gradient fills rows 0 to 25 and
    // the line lies on row 26.
    r.setBottom(r.bottom() - 1);
    QLinearGradient gradient(0, r.top(), 0, r.bottom() + 1);
    gradient.setColorAt(0, QColor(186, 212, 251));
    gradient.setColorAt(1, QColor(175, 210, 255));
    painter.fillRect(r, gradient);
    painter.setPen(QColor(101, 147, 207));
    painter.drawLine(0, r.bottom() + 1, width(), r.bottom() + 1);
    int left = 10;
    if (!m_icon.isNull()) {
        painter.drawImage(QRect(5, 7, 16, 16), m_icon);
        left += 15;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(left, r.top(), r.right() - left, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     windowTitle());
}
