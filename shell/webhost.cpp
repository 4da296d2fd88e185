/*
 * Shows local HTML documents in a window wrapped around a text browser and reports what happens
 * through On... hooks. Navigate checks the address, ties resource loading to the document's
 * folder, loads the page and calls the hooks in a fixed order; clicks, context menus and printing
 * come back to the window. The browser is made in OnCreate and can go before the window does, so
 * m_pBrowser may be null. Mode flags can be set before the browser exists and take effect when it
 * is made. All windows share one link opener.
 */
#include "shell/webhost.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "print/ui/printui.h"
#include "util/process.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>

#include <cstring>

namespace {

CHtmlWnd::LinkOpener& Opener()
{
    static CHtmlWnd::LinkOpener opener;
    return opener;
}

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsInside(const QString& canonicalPath, const QString& folder)
{
    return !folder.isEmpty() && !canonicalPath.isEmpty() &&
           (canonicalPath == folder || canonicalPath.startsWith(folder + QLatin1Char('/')));
}

// Puts y in the high and x in the low 16 bits: x 10, y 20 gives 20 * 65536 + 10 = 1310730. The
// masks keep a negative x from spilling into y; -1 becomes 0xFFFF.
intptr_t PackPoint(const QPoint& point)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(point.y() & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(point.x() & 0xFFFF));
}

}  // namespace

// ---- the browser -----------------------------------------------------------------

CHtmlBrowserView::CHtmlBrowserView(CHtmlWnd* host, QWidget* parent) : QTextBrowser(parent), m_host(host)
{
    // Links are the host's to judge; the browser follows none by itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// The page itself is fetched through here by setSource, as are its images and style sheets, so the
// resource folder has to be set before the source.
QVariant CHtmlBrowserView::loadResource(int type, const QUrl& name)
{
    QUrl url = name;
    if (url.isRelative() && !source().isEmpty())
        url = source().resolved(name);
    if (!url.isLocalFile())
        return QVariant();
    // Links and .. are resolved before the folder test: ../x.png seen from /d/docs becomes
    // /d/x.png and is refused.
    const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (!IsInside(canonical, m_folder)) {
        SDLOG_WARN("A resource outside the document's folder was not loaded: " + FromQString(url.toString()));
        return QVariant();
    }
    return QTextBrowser::loadResource(type, QUrl::fromLocalFile(canonical));
}

void CHtmlBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_host)
        m_host->HandleContextMenu(event->pos(), event->globalPos());
    // Accepted even without a host, so the event does not travel on to the parent widget.
    event->accept();
}

// ---- the window ------------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CHtmlWnd, CWnd)
    QV_ON_COMMAND(CHtmlWnd::kIdFilePrint, OnFilePrint)
QV_END_MESSAGE_MAP()

CHtmlWnd::CHtmlWnd(QWidget* parent) : CWnd(parent) {}

// The browser is a child widget, deleted only by the QWidget base destructor, when the CHtmlWnd
// part is already gone. Its signals, filters and host pointer are cut here so that none of them
// calls back into a half-destroyed window.
CHtmlWnd::~CHtmlWnd()
{
    if (m_pBrowser) {
        m_pBrowser->ForgetHost();
        m_pBrowser->disconnect(this);
        m_pBrowser->removeEventFilter(this);
        m_pBrowser->viewport()->removeEventFilter(this);
    }
}

// Replaces the opener for every window and returns the former one, so that a caller can put it
// back. An empty opener sends links to the desktop.
CHtmlWnd::LinkOpener CHtmlWnd::SetLinkOpener(LinkOpener opener)
{
    LinkOpener before = std::move(Opener());
    Opener() = std::move(opener);
    return before;
}

// Takes over the place of a placeholder widget: same parent, rectangle and id. If it fails, the
// placeholder stays where it was.
bool CHtmlWnd::CreateFromStatic(int placeholderId, QWidget* parent, bool visible)
{
    QWidget* placeholder = parent ? FindChildById(parent, placeholderId) : nullptr;
    if (!placeholder)
        return false;
    QWidget* container = placeholder->parentWidget();
    const QRect rect(placeholder->mapTo(container, QPoint(0, 0)), placeholder->size());
    if (!Create(container, rect, placeholderId, visible))
        return false;
    // replaceWidget hands back the layout item of the placeholder, which the caller must delete;
    // it is null, and the delete harmless, if no layout held the placeholder. This has to happen
    // before the placeholder itself is deleted.
    if (container->layout())
        delete container->layout()->replaceWidget(placeholder, this, Qt::FindChildrenRecursively);
    delete placeholder;
    return true;
}

bool CHtmlWnd::Create(QWidget* parent, const QRect& rect, int id, bool visible)
{
    setParent(parent);
    setGeometry(rect);
    SetDlgCtrlID(id);
    if (!CreateWnd()) {
        hide();
        return false;
    }
    // setParent hides a widget, so visibility has to be set afterwards.
    setVisible(visible);
    return true;
}

int CHtmlWnd::OnCreate()
{
    m_pBrowser = new CHtmlBrowserView(this, this);
    SetControlId(m_pBrowser, kBrowserId);
    m_pBrowser->setFrameShape(QFrame::StyledPanel);
    m_pBrowser->setFrameShadow(QFrame::Sunken);
    m_pBrowser->setGeometry(rect());
    // In a scroll area the mouse events arrive at the viewport, not at the browser widget, so the
    // filter belongs there.
    m_pBrowser->viewport()->installEventFilter(this);
    connect(m_pBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLinkClicked(url); });
    connect(m_pBrowser, &QTextBrowser::selectionChanged, this, [this] { CheckSelectionChange(); });
    connect(m_pBrowser, &QTextBrowser::highlighted, this,
            [this](const QUrl& url) { OnStatusTextChange(FromQString(url.toString())); });
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, this,
            [this](bool on) { OnCommandStateChange(kCommandBack, on); });
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, this,
            [this](bool on) { OnCommandStateChange(kCommandForward, on); });
    connect(m_pBrowser, &QObject::destroyed, this, [this] { OnBrowserGone(); });
    // SetDocumentMode and SetNoScroll only store their flags while there is no browser; this
    // applies what was set before.
    ApplyHostInfo();
    return 0;
}

void CHtmlWnd::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    if (m_pBrowser)
        m_pBrowser->setGeometry(rect());
}

// Turns a mouse press in the page into a posted message with the point in this window's
// coordinates. The press itself goes on to the browser, so selecting and clicking still work.
// Buttons other than left, right and middle leave message at 0 and post nothing.
bool CHtmlWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pBrowser && watched == m_pBrowser->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = m_pBrowser->viewport()->mapTo(this, mouse->position().toPoint());
        int message = 0;
        switch (mouse->button()) {
        case Qt::LeftButton: message = kWmLButtonDown; break;
        case Qt::RightButton: message = kWmRButtonDown; break;
        case Qt::MiddleButton: message = kWmMButtonDown; break;
        default: break;
        }
        if (message) {
            SetLastMousePoint(&point, false);
            PostMessage(this, message, 0, PackPoint(point));
        }
    }
    return CWnd::eventFilter(watched, event);
}

void CHtmlWnd::OnBrowserGone()
{
    // Cleared before the hook runs, so code called from it finds no browser instead of a dying
    // one.
    m_pBrowser = nullptr;
    OnBrowserDestroyed();
}

void CHtmlWnd::SetDocumentMode(bool on)
{
    m_bDocumentMode = on;
    ApplyHostInfo();
}

void CHtmlWnd::SetNoScroll(bool on)
{
    m_bNoScroll = on;
    ApplyHostInfo();
}

// Asks OnGetHostInfo for the flags afresh each time, starting from 0, because the hook only adds
// bits. Without a browser nothing is applied.
void CHtmlWnd::ApplyHostInfo()
{
    if (!m_pBrowser)
        return;
    uint32_t flags = 0;
    OnGetHostInfo(flags);
    const Qt::ScrollBarPolicy policy = flags & kHostFlagScrollNo ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    m_pBrowser->setHorizontalScrollBarPolicy(policy);
    m_pBrowser->setVerticalScrollBarPolicy(policy);
    // A dialog shows its page without the sunken edge of a document.
    m_pBrowser->setFrameShape(flags & kHostFlagDialog ? QFrame::NoFrame : QFrame::StyledPanel);
}

// Throws when there is no browser; it does not return null.
QTextDocument* CHtmlWnd::GetDocument()
{
    if (!m_pBrowser)
        ThrowSDExceptionFn(kSDErrorGeneral, "The document cannot be reached: there is no browser.", nullptr,
                           "HtmlWnd", __LINE__, true);
    return m_pBrowser->document();
}

// Returns true only when the page was loaded. A cancel by OnBeforeNavigate2 returns false without
// an error hook; a refused or missing file calls OnNavigateError first. Headers and post data go
// no further than OnBeforeNavigate2, since only local files are loaded.
bool CHtmlWnd::Navigate(const std::string& url, int32_t flags, const std::string& targetFrame,
                        const std::string& headers, const char* postData, int postLength)
{
    if (!m_pBrowser)
        return false;
    std::string posted;
    // A length of 0 or less means that postData ends with a null character.
    if (postData)
        posted.assign(postData, postLength > 0 ? static_cast<size_t>(postLength) : std::strlen(postData));
    bool cancel = false;
    OnBeforeNavigate2(url, flags, targetFrame, posted, headers, cancel);
    if (cancel)
        return false;

    if (url == "about:blank") {
        m_pBrowser->clear();
        m_pBrowser->SetResourceFolder(QString());
        OnNavigateComplete2(url);
        OnDocumentComplete(url);
        return true;
    }
    // A stored path, or an address with a scheme of more than one letter (a
    // drive letter is no scheme).
    const QString text = ToQString(url);
    QUrl target(text);
    // C:/docs/a.htm parses with the scheme c, length 1, and /docs/a.htm with none, length 0, so
    // both are taken as stored paths. http has length 4, stays an address and is refused below.
    if (target.scheme().size() < 2)
        target = ToLocalFileUrl(StoredPath(url));
    if (!target.isLocalFile()) {
        SDLOG_WARN("Only local documents are shown here; not navigating to " + url);
        OnNavigateError(kErrorRefused);
        return false;
    }
    const QFileInfo file(target.toLocalFile());
    if (!file.isFile() || !file.isReadable()) {
        OnNavigateError(kErrorNotFound);
        return false;
    }
    OnDownloadBegin();
    // loadResource compares canonical paths, so the folder must come from the canonical path too;
    // otherwise a document reached through a symbolic link would be refused its own images.
    const QString canonical = file.canonicalFilePath();
    m_pBrowser->SetResourceFolder(QFileInfo(canonical).absolutePath());
    m_pBrowser->setSource(QUrl::fromLocalFile(canonical));
    OnDownloadComplete();
    OnTitleChange(FromQString(m_pBrowser->documentTitle()));
    OnNavigateComplete2(url);
    // A new document has no selection.
    CheckSelectionChange();
    OnDocumentComplete(url);
    return true;
}

// The hook may cancel first. Then a link within the page scrolls, a web address goes to the
// opener, and anything else, other local files included, is only logged.
void CHtmlWnd::OnLinkClicked(const QUrl& link)
{
    const QUrl url = link.isRelative() ? m_pBrowser->source().resolved(link) : link;
    bool cancel = false;
    OnBeforeNavigate2(FromQString(url.toString()), 0, std::string(), std::string(), std::string(), cancel);
    if (cancel)
        return;
    if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == m_pBrowser->source().adjusted(QUrl::RemoveFragment)) {
        m_pBrowser->scrollToAnchor(url.fragment());
        return;
    }
    if (IsWebAddress(url)) {
        const std::string address = FromQString(url.toString());
        const bool opened = Opener() ? Opener()(address) : OpenWithDesktop(address);
        if (!opened)
            SDLOG_WARN("The link could not be opened: " + address);
        return;
    }
    SDLOG_WARN("A link that is not a web address was not followed: " + FromQString(url.toString()));
}

// The first match wins: a link inside the selection counts as selected text, and a linked image as
// a link. Both ends of the selection count as inside, so with a selection from 5 to 9, position 9
// still matches.
int CHtmlWnd::ContextMenuKindAt(const QPoint& viewportPoint) const
{
    if (!m_pBrowser)
        return kMenuDefault;
    const QTextCursor selection = m_pBrowser->textCursor();
    const QTextCursor at = m_pBrowser->cursorForPosition(viewportPoint);
    if (selection.hasSelection() && at.position() >= selection.selectionStart() &&
        at.position() <= selection.selectionEnd())
        return kMenuTextSelect;
    if (!m_pBrowser->anchorAt(viewportPoint).isEmpty())
        return kMenuAnchor;
    if (at.charFormat().isImageFormat())
        return kMenuImage;
    return kMenuDefault;
}

CHtmlWnd::EHostAnswer CHtmlWnd::HandleContextMenu(const QPoint& viewportPoint, const QPoint& globalPoint)
{
    if (!m_pBrowser)
        return EHostAnswer::kFailed;
    // Must come before GetElementAtLastPoint, which reads the point stored here.
    SetLastMousePoint(&globalPoint, true);
    CHtmlElement element;
    const bool hasElement = GetElementAtLastPoint(element);
    const EHostAnswer answer =
        OnShowContextMenu(ContextMenuKindAt(viewportPoint), globalPoint, hasElement ? &element : nullptr);
    // The browser's own menu appears only for kDefault; with other answers no menu is shown here.
    if (answer == EHostAnswer::kDefault) {
        // The unique_ptr deletes the menu when it closes; otherwise it would live on as a child of
        // this window until the window goes.
        std::unique_ptr<QMenu> menu(CreateBrowserMenu());
        if (menu)
            ShowBrowserMenu(*menu, globalPoint);
    }
    return answer;
}

QMenu* CHtmlWnd::CreateBrowserMenu()
{
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(QStringLiteral("&Copy"));
    copy->setEnabled(HasTextSelection());
    // The browser can go while the menu is open, so the actions test it again when triggered.
    connect(copy, &QAction::triggered, this, [this] {
        if (m_pBrowser)
            m_pBrowser->copy();
    });
    QAction* all = menu->addAction(QStringLiteral("Select &All"));
    connect(all, &QAction::triggered, this, [this] {
        if (m_pBrowser)
            m_pBrowser->selectAll();
    });
    menu->addSeparator();
    QAction* print = menu->addAction(QStringLiteral("&Print..."));
    // The message map ties this id to OnFilePrint.
    connect(print, &QAction::triggered, this, [this] { OnCmdMsg(kIdFilePrint, nullptr); });
    return menu;
}

void CHtmlWnd::ShowBrowserMenu(QMenu& menu, const QPoint& globalPoint)
{
    menu.exec(globalPoint);
}

void CHtmlWnd::OnFilePrint()
{
    if (!m_pBrowser)
        return;
    // The print front end's check: without a default printer its
    // exception is shown here (the menu's Print reaches this directly, not
    // through the command dispatch).
    try {
        CBasePrintHandler::CheckDefaultPrinter();
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    m_pBrowser->document()->print(&printer);
}

// ---- neutral reactions ---------------------------------------------------------------

void CHtmlWnd::SetLastMousePoint(const QPoint* point, bool screen)
{
    if (!point)
        return;
    // Kept in this window's coordinates whichever way the point came in. A null point leaves the
    // last one unchanged.
    m_lastPoint = screen ? mapFromGlobal(*point) : *point;
}

bool CHtmlWnd::HasTextSelection() const
{
    return m_pBrowser && m_pBrowser->textCursor().hasSelection() && !m_pBrowser->textCursor().selectedText().isEmpty();
}

// Describes what lies under the last mouse point, with only the tag name and, for a link, the href
// filled in. Returns false and leaves element untouched when there is no browser or the document
// is empty.
bool CHtmlWnd::GetElementAtLastPoint(CHtmlElement& element) const
{
    if (!m_pBrowser || m_pBrowser->document()->isEmpty())
        return false;
    const QPoint point = m_pBrowser->viewport()->mapFrom(this, m_lastPoint);
    element = CHtmlElement{};
    const QString anchor = m_pBrowser->anchorAt(point);
    // The link test comes first, so a linked image is reported as A with its href, not as IMG.
    if (!anchor.isEmpty()) {
        element.tagName = "A";
        element.href = FromQString(anchor);
    } else if (m_pBrowser->cursorForPosition(point).charFormat().isImageFormat()) {
        element.tagName = "IMG";
    } else {
        element.tagName = "BODY";
    }
    return true;
}

void CHtmlWnd::OnNavigateComplete2(const std::string&) {}

void CHtmlWnd::OnBeforeNavigate2(const std::string&, int32_t, const std::string&, const std::string&,
                                 const std::string&, bool& cancel)
{
    cancel = false;
}

void CHtmlWnd::OnStatusTextChange(const std::string& text)
{
    if (!m_bStatusToFrame)
        return;
    // Does nothing unless the top-level window is a QMainWindow. Leaving a link sends an empty
    // text, which clears the message.
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(ToQString(text));
}

void CHtmlWnd::OnProgressChange(int32_t, int32_t) {}
void CHtmlWnd::OnCommandStateChange(int32_t, bool) {}
void CHtmlWnd::OnDownloadBegin() {}
void CHtmlWnd::OnDownloadComplete() {}
void CHtmlWnd::OnTitleChange(const std::string&) {}
void CHtmlWnd::OnPropertyChange(const std::string&) {}
void CHtmlWnd::OnDocumentComplete(const std::string&) {}

void CHtmlWnd::OnSelectionChange()
{
    if (SDLoggingAtLevel(0))
        SDLogPP(0, SDLocatedText("HTML Selection Changed", "HtmlWnd", __LINE__, __PRETTY_FUNCTION__));
}

void CHtmlWnd::OnBrowserDestroyed() {}

// Navigate ignores the result and returns false either way.
int CHtmlWnd::OnNavigateError(int32_t)
{
    return 0;
}

// Reacts only when a selection appears or disappears: going from none to 3 characters calls the
// hook, extending 3 to 10 does not.
void CHtmlWnd::CheckSelectionChange()
{
    const bool now = HasTextSelection();
    if (now != m_bSelection) {
        m_bSelection = now;
        OnSelectionChange();
    }
}

// For a form control, only text fields get the browser's menu: TEXTAREA, or INPUT of type TEXT, in
// any letter case. kHandled suppresses the menu.
CHtmlWnd::EHostAnswer CHtmlWnd::OnShowContextMenu(int menuKind, const QPoint&, const CHtmlElement* element)
{
    if (menuKind == kMenuControl) {
        if (!element)
            return EHostAnswer::kHandled;
        const QString tag = ToQString(element->tagName);
        if (tag.compare(QLatin1String("TEXTAREA"), Qt::CaseInsensitive) == 0)
            return EHostAnswer::kDefault;
        if (tag.compare(QLatin1String("INPUT"), Qt::CaseInsensitive) == 0)
            return ToQString(element->type).compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0
                       ? EHostAnswer::kDefault
                       : EHostAnswer::kHandled;
        return EHostAnswer::kHandled;
    }
    // Outside form controls the menu needs both document mode and a click on selected text, so a
    // link or image gets none.
    return m_bDocumentMode && menuKind == kMenuTextSelect ? EHostAnswer::kDefault : EHostAnswer::kHandled;
}

// Only adds bits and never clears any, so the caller has to pass flags already initialized. A
// window that is not in document mode counts as a dialog and loses its frame in ApplyHostInfo.
CHtmlWnd::EHostAnswer CHtmlWnd::OnGetHostInfo(uint32_t& flags)
{
    if (!m_bDocumentMode)
        flags |= kHostFlagDialog;
    if (m_bNoScroll)
        flags |= kHostFlagScrollNo;
    return EHostAnswer::kHandled;
}
