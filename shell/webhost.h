// CHtmlWnd: a child window that shows an HTML document (the cover-page
// preview's), replacing a dialog's placeholder when asked. It navigates to
// local documents only, follows the text selection, decides where a context
// menu appears, prints the document, and offers its events to subclasses
// as virtual operations with neutral defaults.
//
// What a document may reach: it is shown in a QTextBrowser, which runs no
// scripts. Pictures and other resources load only from the document's own
// folder (and below it); nothing is fetched from the network. A link the
// user follows is opened by the desktop (util/process.h OpenWithDesktop)
// only when it is an http or https address; a link to a place in the
// document scrolls there; anything else is refused and logged. Navigate
// takes local documents (a path or a file: address) and "about:blank".
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"

#include <QPoint>
#include <QTextBrowser>

#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class QTextDocument;

// What lies under a point of the document.
struct CHtmlElement {
    std::string tagName;  // "A" for a link, "IMG" for a picture, "BODY" for text
    std::string type;     // an input's type (no inputs are shown: empty)
    std::string href;     // a link's address
};

// The browser itself: QTextBrowser with the resource rule above and the
// context menu handed to its host.
class CHtmlWnd;
class CHtmlBrowserView : public QTextBrowser {
public:
    CHtmlBrowserView(CHtmlWnd* host, QWidget* parent);

    // Resources of the document's folder only; nothing else (null).
    QVariant loadResource(int type, const QUrl& name) override;
    // The folder resources may come from (native, canonical); empty: none.
    void SetResourceFolder(const QString& folder) { m_folder = folder; }
    void ForgetHost() { m_host = nullptr; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CHtmlWnd* m_host;
    QString m_folder;
};

class CHtmlWnd : public CWnd {
    QV_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kBrowserId = 0xE900;
    static constexpr int kIdFilePrint = ID_FILE_PRINT;
    // Context menu kinds the browser asks about.
    static constexpr int kMenuDefault = 0;
    static constexpr int kMenuImage = 1;
    static constexpr int kMenuControl = 2;
    static constexpr int kMenuTextSelect = 4;
    static constexpr int kMenuAnchor = 5;
    // Host flags.
    static constexpr uint32_t kHostFlagDialog = 1;
    static constexpr uint32_t kHostFlagScrollNo = 8;
    // Command-state kinds.
    static constexpr int kCommandForward = 1;
    static constexpr int kCommandBack = 2;
    // Navigation errors.
    static constexpr int32_t kErrorNotFound = static_cast<int32_t>(0x800C0005u);
    static constexpr int32_t kErrorRefused = static_cast<int32_t>(0x80070005u);
    // The button presses passed on to the window's own map.
    static constexpr int kWmLButtonDown = 0x0201;
    static constexpr int kWmRButtonDown = 0x0204;
    static constexpr int kWmMButtonDown = 0x0207;

    // The answers of the context-menu and host questions.
    enum class EHostAnswer {
        kHandled,  // nothing more happens (no menu)
        kDefault,  // the browser's own behaviour (its menu)
        kFailed,
    };

    explicit CHtmlWnd(QWidget* parent = nullptr);
    ~CHtmlWnd() override;

    // Takes the place of parent's child with the id (its geometry in the
    // parent, its place in a layout, the id); the placeholder is destroyed.
    // False when there is none or the window cannot be created.
    bool CreateFromStatic(int placeholderId, QWidget* parent, bool visible = true);
    // Creates the window with its browser covering it.
    bool Create(QWidget* parent, const QRect& rect, int id, bool visible = true);

    // Shows a local document (a stored path or a file: address) or
    // "about:blank". False when a subclass cancelled it, when it is not
    // local (refused) or when the document cannot be read; the last two
    // report OnNavigateError first.
    bool Navigate(const std::string& url, int32_t flags = 0, const std::string& targetFrame = {},
                  const std::string& headers = {}, const char* postData = nullptr, int postLength = 0);

    // The shown document; the application exception when there is no
    // browser.
    QTextDocument* GetDocument();
    QTextBrowser* Browser() const { return m_pBrowser; }

    void SetStatusToFrame(bool on) { m_bStatusToFrame = on; }
    void SetDocumentMode(bool on);
    void SetNoScroll(bool on);
    bool DocumentMode() const { return m_bDocumentMode; }
    bool NoScroll() const { return m_bNoScroll; }
    bool SelectionState() const { return m_bSelection; }
    QPoint LastMousePoint() const { return m_lastPoint; }

    // Prints the document (the print dialog, then the document's own
    // printing). Without a default printer the application exception
    // "There is no default printer..." is shown instead.
    void OnFilePrint();

    // The menu kind the browser asks about for a point of its viewport.
    int ContextMenuKindAt(const QPoint& viewportPoint) const;
    // The browser's context-menu request: records the point, asks
    // OnShowContextMenu and shows the browser's menu when it answers
    // kDefault. kFailed without a browser.
    EHostAnswer HandleContextMenu(const QPoint& viewportPoint, const QPoint& globalPoint);

    // Opens http and https addresses (OpenWithDesktop unless replaced;
    // tests). Answers the opener before.
    using LinkOpener = std::function<bool(const std::string& url)>;
    static LinkOpener SetLinkOpener(LinkOpener opener);

    // ---- the overridable reactions (neutral defaults) ----
    // point null: nothing; screen: the point is in screen coordinates.
    virtual void SetLastMousePoint(const QPoint* point, bool screen);
    virtual bool HasTextSelection() const;
    virtual bool GetElementAtLastPoint(CHtmlElement& element) const;
    virtual void OnNavigateComplete2(const std::string& url);
    virtual void OnBeforeNavigate2(const std::string& url, int32_t flags, const std::string& targetFrame,
                                   const std::string& postedData, const std::string& headers, bool& cancel);
    virtual void OnStatusTextChange(const std::string& text);
    virtual void OnProgressChange(int32_t progress, int32_t progressMax);
    virtual void OnCommandStateChange(int32_t command, bool enable);
    virtual void OnDownloadBegin();
    virtual void OnDownloadComplete();
    virtual void OnTitleChange(const std::string& title);
    virtual void OnPropertyChange(const std::string& property);
    virtual void OnDocumentComplete(const std::string& url);
    virtual void OnSelectionChange();
    virtual void OnBrowserDestroyed();
    virtual int OnNavigateError(int32_t status);
    virtual void CheckSelectionChange();
    virtual EHostAnswer OnShowContextMenu(int menuKind, const QPoint& point, const CHtmlElement* element);
    // Adds the dialog flag without document mode and no-scroll when set.
    virtual EHostAnswer OnGetHostInfo(uint32_t& flags);

protected:
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The browser's own menu (Copy, Select All, Print); the caller owns it.
    virtual QMenu* CreateBrowserMenu();
    // Shows it at the point; tests replace the showing.
    virtual void ShowBrowserMenu(QMenu& menu, const QPoint& globalPoint);

private:
    void OnLinkClicked(const QUrl& url);
    void ApplyHostInfo();
    void OnBrowserGone();

    CHtmlBrowserView* m_pBrowser = nullptr;
    QPoint m_lastPoint;
    bool m_bStatusToFrame = false;
    bool m_bDocumentMode = true;
    bool m_bNoScroll = false;
    bool m_bSelection = false;
};
