/*
 * Builds and runs the main window: it restores and saves the window placement, creates the status
 * bar, navigation dock and tabbed client, passes commands on, and opens, finds and closes tab
 * pages. CreateFrame sets the geometry and then creates the window, which leads to OnCreateFrame;
 * the tab client and dock pointers are null until that has run, so most methods that use them test
 * for null first. A page goes through OpenContent to CreateTabPage, and is later found again by
 * comparing content id texts over the tab client's children. Closing first asks about unsaved
 * bundle changes and then writes the placement, once per window object; the destructor writes it
 * if no close did.
 */
#include "shell/mainframe.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/profile.h"
#include "adapters/ui/wndmsg.h"
#include "shell/framepage.h"
#include "shell/tabwnd.h"
#include "shell/txformats.h"
#include "shell/txtreeitems.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMessageBox>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

namespace {

// The navigation pane's title bar: none. The dock sizes itself from the
// title bar's size hint, and a plain widget's (-1 x -1) gave the dock a
// negative minimum height.
class CNoTitleBar : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {0, 0}; }
};

constexpr int kCloseAllCommand = ID_WINDOW_CLOSE_ALL;
constexpr int kCloseAllButThisCommand = ID_WINDOW_CLOSE_ALL_BUT_THIS;

// Zero lies on the screen, the width and height themselves do not: on a 1920 x 1080 screen x =
// 1919 passes and x = 1920 fails.
bool PointOnScreen(int32_t x, int32_t y, int width, int height)
{
    return x >= 0 && x < width && y >= 0 && y < height;
}

// Shifting fixes the byte order whatever the machine's own is: 300 (0x12C) is stored as 2C 01 00
// 00.
void PutLE32(std::vector<uint8_t>& out, int32_t value)
{
    // The unsigned copy lets a negative edge be split bit by bit: -8 becomes F8 FF FF FF, and
    // GetLE32 turns that back into -8.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The caller guarantees four readable bytes at p. Each byte is widened to uint32_t before its
// shift, because a byte of 0x80 or more shifted by 24 as an int would run into the sign bit.
int32_t GetLE32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

// Measures the primary screen. Without one the size stays at QSize's default of -1 x -1, so
// LoadPlacement drops any stored rectangle and the window gets its default placement.
CDisplayIC::CDisplayIC()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_size = screen->size();
}

// Four edges of four bytes give the 16 bytes that FrameRectFromBytes insists on; the order of the
// edges must stay the same in both functions.
std::vector<uint8_t> FrameRectBytes(const CFrameRect& rect)
{
    std::vector<uint8_t> bytes;
    for (int32_t edge : {rect.left, rect.top, rect.right, rect.bottom})
        PutLE32(bytes, edge);
    return bytes;
}

std::optional<CFrameRect> FrameRectFromBytes(const std::vector<uint8_t>& bytes)
{
    // This test has to come first, since the reads below go up to byte 15 without further checks.
    if (bytes.size() != 16)
        return std::nullopt;
    return CFrameRect{GetLE32(&bytes[0]), GetLE32(&bytes[4]), GetLE32(&bytes[8]), GetLE32(&bytes[12])};
}

// ---- placement ---------------------------------------------------------------

template <class Base>
void CPersistentFrameWnd<Base>::LoadPlacement(const std::string& section)
{
    // The flag is kept for GetMaximizedRead and maximizes nothing here. It is separate from
    // m_bMaximizedNow, which StoreRect keeps up to date and SavePlacement writes.
    m_nMaximizedRead = GetProfileInt(section, m_strMaximized, 0);
    const std::optional<std::vector<uint8_t>> bytes = GetProfileBinary(section, m_strRect);
    // A missing value and one of the wrong length end alike: as an all-zero rectangle, which
    // PreCreateWindow ignores.
    const std::optional<CFrameRect> stored = bytes ? FrameRectFromBytes(*bytes) : std::nullopt;
    m_rect = stored.value_or(CFrameRect{});
    // Less than 10 x 10 on the screen counts as nothing.
    const CDisplayIC display;
    // The clamped edges serve to measure the visible part and are not stored. A rectangle from -50
    // to 5 shows 5 pixels and is dropped; one from -50 to 200 shows 200 and stays in m_rect with
    // its left edge still at -50.
    const int32_t left = std::max(m_rect.left, 0);
    const int32_t top = std::max(m_rect.top, 0);
    const int32_t right = std::min(m_rect.right, display.HorizontalResolution());
    const int32_t bottom = std::min(m_rect.bottom, display.VerticalResolution());
    if (right - left < 10 || bottom - top < 10)
        m_rect = CFrameRect{};
}

// For a maximized window this writes the flag 1 together with the last normal rectangle, because
// StoreRect leaves m_rect alone in that state.
template <class Base>
bool CPersistentFrameWnd<Base>::SavePlacement(const std::string& section)
{
    // A hidden window hears of no move or size: take its rectangle now.
    StoreRect();
    // Both or neither: a failed write leaves the earlier pair.
    return WriteProfileValues([&] {
        // When the first write fails the second is not tried, and the lambda's false reports the
        // failure to WriteProfileValues.
        return WriteProfileInt(section, m_strMaximized, m_bMaximizedNow ? 1 : 0) &&
               WriteProfileBinary(section, m_strRect, FrameRectBytes(m_rect));
    });
}

template <class Base>
void CPersistentFrameWnd<Base>::PreCreateWindow()
{
    LoadPlacement(m_strSection);
    // Catches the zero rectangle that LoadPlacement leaves when nothing usable was stored, and the
    // window then keeps its default geometry.
    if (m_rect.Width() < 1 || m_rect.Height() < 1)
        return;
    const CDisplayIC display;
    const int w = display.HorizontalResolution();
    const int h = display.VerticalResolution();
    // This is stricter than the test in LoadPlacement, as both corners must be on the screen. On a
    // 1920 wide screen a rectangle from 1800 to 2000 has 120 visible pixels and stays in m_rect,
    // but is not applied.
    if (PointOnScreen(m_rect.left, m_rect.top, w, h) && PointOnScreen(m_rect.right, m_rect.bottom, w, h))
        this->setGeometry(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
}

template <class Base>
void CPersistentFrameWnd<Base>::StoreRect()
{
    // The flag is updated before the early return below, so it is right even when the rectangle is
    // not taken.
    m_bMaximizedNow = this->isMaximized();
    // In these states the geometry is not the size the user gave the window, so m_rect keeps the
    // last normal one.
    if (this->isMaximized() || this->isMinimized() || this->isFullScreen())
        return;
    const QRect g = this->geometry();
    // The excluded edges are computed from the width and height because QRect::right() and
    // bottom() give the last pixel inside: for left 100 and width 800 the stored right edge is
    // 900, where QRect::right() answers 899.
    m_rect = CFrameRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// Recording every move and resize is what makes the last normal rectangle available once the
// window is maximized or minimized.
template <class Base>
void CPersistentFrameWnd<Base>::moveEvent(QMoveEvent* event)
{
    Base::moveEvent(event);
    StoreRect();
}

template <class Base>
void CPersistentFrameWnd<Base>::resizeEvent(QResizeEvent* event)
{
    Base::resizeEvent(event);
    StoreRect();
}

template <class Base>
void CPersistentFrameWnd<Base>::closeEvent(QCloseEvent* event)
{
    Base::closeEvent(event);
    SaveOnDestroy();
}

template <class Base>
void CPersistentFrameWnd<Base>::SaveOnDestroy()
{
    if (m_bSaved)
        return;
    // Set before the write, so a failed write is not tried again when the destructor follows the
    // close.
    m_bSaved = true;
    (void)SavePlacement(m_strSection);  // the window is going; its placement is a convenience
}

// The template's members are defined in this source file, so another base class needs its own
// instantiation here or its users will not link.
template class CPersistentFrameWnd<CFrameWnd>;

// ---- the frame base ----------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CBasePubMainFrm, CFrameWnd)
    QV_ON_COMMAND(kCloseAllCommand, CloseAllPages)
    QV_ON_COMMAND(kCloseAllButThisCommand, CloseAllButThis)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_SBF, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_RTF, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_ASCII, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_PARVEX, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_XML, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_PTF, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_DOC_PEX, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_DOC_IMAGE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_SAVE_DOC_NATIVE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_TX_PRINT_COVERPAGE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_TX_PRINT_ERRATA, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_TX_PREVIEW_COVERPAGE, ID_TX_PAGESETUP_ERRATA, OnUpdateCatchAll)
QV_END_MESSAGE_MAP()

CBasePubMainFrm::CBasePubMainFrm()
{
    RegisterTabMenuResource();
    Subscribe(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode);
    // A transcript gone from the bundle (deleted, or replaced by an
    // update) takes its page with it: the page would show text the bundle
    // no longer has.
    Subscribe<CPubBundleEvent>(BundleEvent::kTranscriptRemoved,
                               [this](CPubBundleEvent& event) { ClosePageOf(CContentId(0, event.strItemId)); });
}

void CBasePubMainFrm::ClosePageOf(const CContentId& id)
{
    // Type 0 asks for a transcript page. FindPage compares the id's text, so the number 0 that the
    // constructor's handler puts into the id does not matter.
    IFramePage* page = FindPage(id, 0);
    if (page == nullptr || m_pTabClient == nullptr)
        return;
    // Nothing to ask: the transcript is no longer there to keep open.
    if (!m_pTabClient->CloseChild(page->GetPageWindow()))
        SDLogPPWarn("The page of a transcript removed from the bundle stayed open");
}

// Saves the placement of a frame destroyed without a close event. In a destructor virtual calls
// stop at this class, so a derived frame's override of SavePlacement is not reached from here. The
// subscriptions must end too, since the handler made in the constructor captures this.
CBasePubMainFrm::~CBasePubMainFrm()
{
    SaveOnDestroy();
    UnregisterAll();
    UnsubscribeAll();
}

bool CBasePubMainFrm::QueryCloseBundle()
{
    // With no manager or no current bundle there are no changes to lose, and the window may close
    // without a question.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    if (bundle == nullptr || !bundle->IsModified())
        return true;
    // Nothing is written unless the user says so: closing would otherwise
    // drop work the package does not hold yet.
    QMessageBox box(this);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::Question);
    box.setText(ToQString(kSaveOnCloseQuestion));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = RunModal(box);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    try {
        // A bundle that came from a package is saved back into it, and the save's own result
        // decides. One without a file name goes through Save As below.
        if (!bundle->GetPTZFileName().empty())
            // It reports its own failure.
            return manager->SaveCurrentBundle(false);
        CContentId none;
        NavTreeItems::TxItemOperations().SaveBundleAs(BundleSaveFormat::Package, none, false);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        // A save that threw is shown to the user and counts as a refusal, so the window stays open
        // with the changes still in memory.
        SDShowReport(e->GetError(), kSDMessageBoxOK);
        return false;
    }
    // Save As tells nothing back: what counts is whether the bundle still
    // holds unsaved changes (a cancelled dialog leaves them).
    bundle = manager->FindCurrentBundle();
    // The bundle was looked up again, so the answer is about whichever bundle is current after
    // Save As; none at all means nothing is left to save.
    return bundle == nullptr || !bundle->IsModified();
}

void CBasePubMainFrm::closeEvent(QCloseEvent* event)
{
    if (!QueryCloseBundle()) {
        // Ignoring the event makes Qt keep the window. Returning before the base handler also
        // leaves the placement unsaved, so the close that succeeds later can still write it.
        event->ignore();
        return;
    }
    CPersistentFrameWnd<CFrameWnd>::closeEvent(event);
}

std::string CBasePubMainFrm::ConsumerName() const
{
    // On a polymorphic object typeid gives the run-time class, so a derived frame reports its own
    // name without overriding this method.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle answers a buffer from malloc, hence std::free as the deleter. If it fails,
    // the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

bool CBasePubMainFrm::CreateFrame()
{
    // The geometry is set before the window is created, so that it first appears in its remembered
    // place.
    PreCreateWindow();
    return CreateWnd();
}

int CBasePubMainFrm::OnCreateFrame()
{
    m_pStatusBar = new QStatusBar(this);
    SetControlId(m_pStatusBar, kStatusBarId);
    setStatusBar(m_pStatusBar);

    // The navigation pane: docked left, no caption, never floating.
    m_pNavigationDock = new QDockWidget(this);
    // Qt's restoreState matches docks by object name; with another name a stored layout would no
    // longer find this pane.
    m_pNavigationDock->setObjectName(QStringLiteral("DockingPane59648"));
    SetControlId(m_pNavigationDock, kNavigationPaneId);
    m_pNavigationDock->setTitleBarWidget(new CNoTitleBar(m_pNavigationDock));
    m_pNavigationDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pNavigationDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    // Qt holds the widths passed to resizeDocks to this minimum, so ResizeNavigationDock cannot
    // make the pane narrower.
    m_pNavigationDock->setMinimumWidth(CNavigationPane::kMinimizedWidth);
    addDockWidget(Qt::LeftDockWidgetArea, m_pNavigationDock);
    resizeDocks({m_pNavigationDock}, {200}, Qt::Horizontal);
    // Only becoming visible is passed on. The base OnDockingPaneNotify does nothing, so a derived
    // frame overrides it to react.
    QObject::connect(m_pNavigationDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            OnDockingPaneNotify(1, m_pNavigationDock);
    });

    // The dock must exist before this, as the layout is applied to the docks present. A stored
    // layout can replace the width of 200 set above.
    if (const std::optional<std::vector<uint8_t>> layout = GetProfileBinary("", "NormalLayout"))
        restoreState(QByteArray(reinterpret_cast<const char*>(layout->data()), static_cast<qsizetype>(layout->size())));

    CreateTabClient();

    const int menu = GetMenuResourceId();
    for (QShortcut* shortcut : InstallAccelerators(this, menu, Router()))
        m_shortcuts.push_back(shortcut);
    // Qt treats a key sequence held by two active shortcuts as ambiguous and triggers neither in
    // the normal way. This list tells InstallSystemKeys which keys the menu's accelerators already
    // use.
    QList<QKeySequence> taken;
    if (const std::vector<Accelerator>* keys = FindAcceleratorResource(menu))
        for (const Accelerator& key : *keys)
            taken.push_back(key.keys);
    for (QShortcut* shortcut : InstallSystemKeys(taken))
        m_shortcuts.push_back(shortcut);
    // OpenContent hands this menu id to each page it creates, so it has to be set before pages are
    // opened.
    m_nFrameMenu = menu;
    UpdateTitle();
    return 0;
}

void CBasePubMainFrm::CreateTabClient()
{
    m_pTabClient = new CQvTabWnd(false, this);
    setCentralWidget(m_pTabClient);
    m_pTabClient->SetWorkspaceFlags(kWorkspaceFlagsNormal);
}

IFramePage* CBasePubMainFrm::GetActivePage() const
{
    // Null also when the active child is not an IFramePage, so null does not mean that the
    // workspace is empty.
    return m_pTabClient != nullptr ? dynamic_cast<IFramePage*>(m_pTabClient->GetActiveChild()) : nullptr;
}

std::vector<CCmdTarget*> CBasePubMainFrm::GetCommandRoute()
{
    std::vector<CCmdTarget*> route;
    for (CToolBar* bar : CommandBars())
        route.push_back(bar);
    // The QPointer turns null when the pane is destroyed, so a deleted pane drops out of the route
    // by itself.
    if (m_pNavigationPane)
        route.push_back(m_pNavigationPane.data());
    if (m_pTabClient != nullptr)
        if (CWindow* active = m_pTabClient->GetActiveChild())
            route.push_back(active);
    route.push_back(this);
    return route;
}

bool CBasePubMainFrm::OnCommand(int id)
{
    // The active page gets the command first, and a nonzero answer ends the search. No answer at
    // all counts as zero, that is, not handled.
    if (m_pTabClient != nullptr)
        if (CWindow* active = m_pTabClient->GetActiveChild())
            if (SendMessage(active, WM_COMMAND, id, 0).value_or(0) != 0)
                return true;
    // From SC_FIRST upwards every id is reported as handled, even one without a case below;
    // smaller ids go back to the caller as unhandled.
    if (id < SC_FIRST)
        return false;
    switch (id) {
    case SC_CLOSE:
        // This goes through closeEvent, so the question about unsaved changes is asked here as
        // well.
        close();
        break;
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_MAXIMIZE:
        showMaximized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    default:
        break;
    }
    return true;
}

void CBasePubMainFrm::OnUpdateCatchAll(CCmdUI& ui)
{
    SDLogPPDebugF("OnUpdateCatchAll - ID: %d\n", ui.Id());
    ui.Enable(false);
}

IFramePage* CBasePubMainFrm::FindPage(const CContentId& id, int32_t dataType) const
{
    SDLogPPDebug("IFramePage* CBasePubMainFrm::FindPage(const CContentId&, CPubDataTypes::DataType)");
    if (!CPubDataTypes::IsValid(dataType)) {
        SDLogPPDebugF("Unable to process page of type %d", dataType);
        return nullptr;
    }
    // Any valid type other than Document searches the transcript pages. The kind is compared along
    // with the id text, so a document and a transcript with equal texts are told apart.
    const bool document = dataType == CPubDataTypes::Document;
    if (m_pTabClient != nullptr)
        for (CWindow* child : m_pTabClient->Children()) {
            auto* page = dynamic_cast<IFramePage*>(child);
            if (page != nullptr && page->IsDocumentPage() == document && page->GetContentIdText() == id.GetIdText()) {
                SDLogPPDebugF("Found page of type %d, id %d", document ? 1 : 0, id.GetNumber());
                return page;
            }
        }
    SDLogPPDebugF("Unable to find page of type %d, id %d", document ? 1 : 0, id.GetNumber());
    return nullptr;
}

IFramePage* CBasePubMainFrm::FindExistingPage(const std::type_info& pageClass, const CContentId& id) const
{
    if (m_pTabClient == nullptr)
        return nullptr;
    for (CWindow* child : m_pTabClient->Children()) {
        auto* page = dynamic_cast<IFramePage*>(child);
        // The null test must stay in front, because typeid on a dereferenced null pointer throws.
        // A page of a class derived from pageClass does not match.
        if (page != nullptr && typeid(*page) == pageClass && page->GetContentIdText() == id.GetIdText())
            return page;
    }
    return nullptr;
}

bool CBasePubMainFrm::CreateTabPage(IFramePage* page, int resourceId, int menuId, int acceleratorId)
{
    page->SetSharedMenu(menuId, acceleratorId);
    // On failure the page is not deleted here; it still belongs to the caller, and OpenContent
    // deletes it.
    if (!page->LoadFrame(resourceId, m_pTabClient))
        return false;
    // The string resource's second field names the page until it says
    // otherwise.
    std::string title;
    if (const std::string* text = FindStringResource(resourceId)) {
        const size_t first = text->find('\n');
        // Takes the text between the first and second line breaks: "A\nB\nC" has them at 1 and 3,
        // so one character from position 2 gives "B". Without a second break the length comes out
        // huge and substr stops at the end of the text; without a first one the title stays empty.
        if (first != std::string::npos)
            title = text->substr(first + 1, text->find('\n', first + 1) - first - 1);
    }
    page->SetFrameTitle(title);
    page->InitialUpdateFrame();
    return true;
}

bool CBasePubMainFrm::OpenContent(IFramePage* page)
{
    if (page == nullptr)
        return false;
    try {
        if (CreateTabPage(page, page->GetIconId(), m_nFrameMenu, 0)) {
            // The page is loaded by now, so its own title can replace the one CreateTabPage took
            // from the string resource.
            page->SetFrameTitle(page->GetTitle());
            page->InitialUpdateFrame();
            return true;
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        // The exception may come before or after the page joined the tab client. A page the client
        // already holds goes through DestroyWindow; one it does not hold is deleted directly.
        if (m_pTabClient != nullptr && m_pTabClient->HasChild(page->GetPageWindow()))
            page->DestroyWindow();
        else
            delete page;
        SDShowReport(e->GetError(), kSDMessageBoxOK);
        return false;
    }
    // A page the user declined to open is no failure to report.
    const bool cancelled = page->OpenCancelledByUser();
    // The cancelled flag had to be read before this, since the page is gone afterwards.
    delete page;
    if (!cancelled)
        SDShowReport("Could not open content file.", kSDMessageBoxOK);
    return false;
}

void CBasePubMainFrm::CloseAllPages()
{
    if (m_pTabClient == nullptr)
        return;
    // The page active at the start marks the end of the round: MDINext steps off it, and the loop
    // stops once it has had its own turn.
    CWindow* start = m_pTabClient->GetActiveChild();
    m_pTabClient->MDINext();
    // Each child is handled once; the bound holds should one close others.
    for (size_t left = m_pTabClient->Children().size(); left > 0; --left) {
        CWindow* active = m_pTabClient->GetActiveChild();
        if (active == nullptr)
            break;
        // A child that is not an IFramePage has no CanClose to ask and goes straight to
        // CloseChild. A page that refuses is not sent a close request.
        auto* page = dynamic_cast<IFramePage*>(active);
        // A child that stays after its close request is passed over too.
        if ((page != nullptr && !page->CanClose()) || !m_pTabClient->CloseChild(active))
            m_pTabClient->MDINext();
        // Only the pointer values are compared, because the child may already be destroyed here.
        if (active == start)
            break;
    }
}

void CBasePubMainFrm::CloseActiveChild()
{
    CWindow* active = m_pTabClient != nullptr ? m_pTabClient->GetActiveChild() : nullptr;
    if (active == nullptr)
        return;
    auto* page = dynamic_cast<IFramePage*>(active);
    if (page == nullptr || page->CanClose())
        (void)m_pTabClient->CloseChild(active);  // a page that stays has asked the user itself
}

void CBasePubMainFrm::CloseAllButThis()
{
    if (m_pTabClient == nullptr)
        return;
    // The page to keep is the one under the mouse, which need not be the active one. If the mouse
    // is over no child of the client, nothing is closed.
    CWindow* keep = m_pTabClient->GetWorkspace()->GetItemUnderMouse();
    if (keep == nullptr || !m_pTabClient->HasChild(keep))
        return;
    // Making the kept page active before stepping on means that meeting it again ends the round.
    m_pTabClient->ActivateChild(keep);
    m_pTabClient->MDINext();
    // Every other child is handled once: closed, or passed over.
    size_t left = m_pTabClient->Children().size();
    // The count includes the kept page and bounds the loop even when pages refuse to close: three
    // children allow at most three rounds.
    while (left-- > 0) {
        CWindow* active = m_pTabClient->GetActiveChild();
        if (active == nullptr || active == keep)
            break;
        auto* page = dynamic_cast<IFramePage*>(active);
        if ((page != nullptr && !page->CanClose()) || !m_pTabClient->CloseChild(active))
            m_pTabClient->MDINext();
    }
}

void CBasePubMainFrm::ResizeNavigationDock(int width)
{
    if (m_pNavigationDock != nullptr)
        resizeDocks({m_pNavigationDock}, {width}, Qt::Horizontal);
}

void CBasePubMainFrm::OnNavPaneMinimize(int width)
{
    if (m_pNavigationDock == nullptr)
        return;
    // Read before the resize, which would otherwise leave just the minimized width to remember.
    m_nSavedNavigationWidth = m_pNavigationDock->width();
    ResizeNavigationDock(width);
}

void CBasePubMainFrm::OnNavPaneRestore()
{
    // Zero stands for no saved width. After minimizing from 260 the pane returns to 260 and the
    // field is cleared; a restore without a saved width uses 180.
    ResizeNavigationDock(m_nSavedNavigationWidth != 0 ? m_nSavedNavigationWidth : kDefaultRestoreWidth);
    m_nSavedNavigationWidth = 0;
}

void CBasePubMainFrm::OnNavPanelActivated(CNavigationPanePanel& panel)
{
    // The event is a local object holding a reference to the panel, so a subscriber must not keep
    // a pointer to it after its handler returns.
    CNavPanelActivatedEvent event(panel);
    Fire(&event);
}
