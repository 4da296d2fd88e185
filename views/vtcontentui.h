// The content window of a bundle exhibit kept in its native format: the
// document toolbar (CVTDocumentToolBar) over the native document window
// (CViewerTechWndEx), whose notifications it hears as listener, error
// listener and owner. It keeps the current page from the page table that
// travels in the exhibit's package, answers the document's commands
// (properties, copy, print, print preview, page setup, save as, go to page,
// the fit modes, previous and next page) and the word index's requests:
// locations and hits through IBaseContentDisplayRequest, the text round an
// offset through IWordIndexVTDocumentContentRequest.
//
// A paged document is one the window reports ready whose category is word
// processing, spreadsheet, ASCII or HTML; only it has page navigation.
//
// Links the user follows are opened by the desktop only when they are http
// or https addresses; any other target (a file, a program, a scheme of the
// document's own) is refused and logged.
//
// CDocumentVTWnd is its flavour inside a document tab page: it makes the
// document controller, then the window over the parent's client area.
//
// Failures: Open throws the content-open exception (CPubContentOpenException*,
// reason 1, "Could not open content file.") for every failure to open or show
// the document; the cause is only in the log.
//
// Ownership: the window owns its toolbar, its viewer window, its page table
// and the open package (whose extracted document stays while it is shown).
// Threads: the user-interface thread; Open runs the event loop while the
// kit loads, so notifications arrive inside it.
#pragma once

#include "docviewer/ui/viewertechwndex.h"
#include "docviewer/viewertechpages.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"
#include "views/contentui.h"
#include "views/doctoolbar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPEXFile;
class QLineEdit;

// The toolbar of a native document: properties, the three fit modes, the
// find buttons (when shown) and, right-aligned, previous page, the page box
// and next page. Its buttons run through its router to the content window.
class CVTDocumentToolBar : public CDocumentToolBar {
public:
    static constexpr int kIdToolBar = AFX_IDW_TOOLBAR;
    static constexpr uint32_t kBarStyle = 0x50010010;
    static constexpr int kPageBoxWidth = 32;

    // name: "Document" or "Properties"; owner: the window that receives the
    // buttons' commands.
    CVTDocumentToolBar(const std::string& name, CCmdTarget* owner);

    std::string ProducerName() const override { return "CVTDocumentToolBar"; }
    std::string ConsumerName() const override { return "CVTDocumentToolBar"; }

    // Adds the controls into parent; false without a parent.
    bool Create(QWidget* parent, bool showSearchButtons);

    QLineEdit* PageBox() const { return m_pPageBox; }
    // The decimal value of the box's leading digits (0 without).
    int32_t GetPageBoxValue() const;
    const std::string& GetName() const { return m_strName; }

private:
    std::string m_strName;
    QLineEdit* m_pPageBox;
};

class CVTContentUI : public CContentUICWnd,
                     public IViewerTechListener,
                     public IViewerTechErrorListener,
                     public IWordIndexVTDocumentContentRequest,
                     public CVTContentUIHelper,
                     public IViewerTechWndExNotifier,
                     public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdGoTo = ID_EDIT_GOTO;
    static constexpr int kCmdProperties = ID_EDIT_PROPERTIES;
    static constexpr int kCmdPropertiesMenu = ID_DOC_PROPERTIES;
    static constexpr int kCmdCopy = ID_EDIT_COPY;
    static constexpr int kCmdFitHeight = ID_FIT_HEIGHT;
    static constexpr int kCmdFitWidth = ID_FIT_WIDTH;
    static constexpr int kCmdNativeSize = ID_NATIVE_SIZE;
    static constexpr int kCmdPrevPage = ID_PREVIOUS_PAGE;
    static constexpr int kCmdNextPage = ID_NEXT_PAGE;
    static constexpr int kCmdPageBox = ID_PAGE_BOX;
    static constexpr int kCmdPreviewFull = ID_DOC_PREVIEW_FULL;
    static constexpr int kCmdPreviewCondensed = ID_DOC_PREVIEW_CONDENSED;
    static constexpr int kCmdPrintFull = ID_DOC_PRINT_FULL;
    static constexpr int kCmdPrintCondensed = ID_DOC_PRINT_CONDENSED;
    static constexpr int kCmdPageSetupFull = ID_DOC_PAGESETUP_FULL;
    static constexpr int kCmdPageSetupCondensed = ID_DOC_PAGESETUP_CONDENSED;
    static constexpr int kCmdSaveAsPex = ID_SAVE_DOC_PEX;
    static constexpr int kCmdSaveAsNative = ID_SAVE_DOC_NATIVE;
    static constexpr int kCmdSaveAsImage = ID_SAVE_DOC_IMAGE;
    static constexpr int kCmdSearch = ID_FIND;
    static constexpr int kCmdFindPrevious = ID_FIND_PREVIOUS;
    static constexpr int kCmdFindNext = ID_FIND_NEXT;

    static constexpr uint32_t kSearchHitColour = 0x00C0C0C0;
    // How far past a page's start GoToPage looks for its first letter.
    static constexpr uint32_t kPageStartScan = 80;
    // A tooltip line of a native document: this many words; the hit's own
    // line has half of them on each side.
    static constexpr int32_t kWordsPerLine = 8;

    // Opens a link the user followed; the desktop's opener by default.
    using LinkOpener = std::function<bool(const std::string& url)>;
    static LinkOpener SetLinkOpener(LinkOpener opener);
    // Whether a link target may go to the desktop: http or https only.
    static bool IsOpenableLink(const std::string& target);

    explicit CVTContentUI(QWidget* parent = nullptr);
    ~CVTContentUI() override;

    // The window over the parent's client area, then the viewer window in
    // it, listeners registered; the viewer's creation result.
    virtual bool Create(QWidget* parent);

    // CContentUI
    void Open(const pathfs::FilePath& path, const std::string& title) override;

    // IBaseContentDisplayRequest
    bool DisplayLocation(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    void ClearSearchHits() override;
    bool ShowTextHits(const std::vector<int32_t>& offsets, const std::string& word) override;

    // IViewerTechListener
    void OnLinkActivated(int32_t user, int32_t data, const std::string& text) override;
    void OnViewPositionChanged(uint32_t first, uint32_t last, intptr_t value) override;
    // IViewerTechErrorListener: dealt with, nothing done.
    bool OnViewerError(uint32_t, const std::string&) override { return true; }
    // IViewerTechWndExNotifier: whether the document is paged.
    bool OnDocumentLoaded() override;

    // IWordIndexVTDocumentContentRequest
    std::string GetText(int32_t start, int32_t end) override;
    std::string GetWordAt(int32_t offset, const std::string& word) override;
    std::string GetLineBefore(int32_t offset, int32_t i) override;
    std::string GetLineAfter(int32_t offset, int32_t i) override;
    std::string GetTextBeforeOnLine(int32_t offset) override;
    std::string GetTextAfterOnLine(int32_t offset) override;

    // CVTContentUIHelper: a native document's text is never known ahead.
    bool QueryHasText() override { return false; }

    std::string ConsumerName() const override { return "CVTContentUI"; }

    // Goes to page n (from 1) of a loaded paged document.
    void GoToPage(int32_t n);
    bool IsPagedDocument() const;
    bool IsDocumentLoaded() const { return m_bDocumentLoaded; }
    int32_t GetCurrentPage() const { return m_nCurrentPage; }
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.GetPageCount()); }

    CViewerTechWndEx& GetViewer() { return m_viewer; }
    const CViewerTechPages& GetPageTable() const { return m_pages; }
    CVTDocumentToolBar* GetToolBar() const { return m_pToolBar; }

    // The page box's change and entered notifications.
    void OnPageBoxChanged();
    void OnPageBoxEntered();

    // --- commands ---
    void OnFit(int id);
    void OnPrevPage();
    void OnNextPage();
    void OnGoTo();
    void OnProperties();
    void OnCopy();
    void OnPrint(int id);
    void OnPrintPreview(int id);
    void OnPageSetup(int id);
    void OnSaveAsPex();
    void OnSaveAsNative();
    void OnUpdateFit(CCmdUI& ui);
    void OnUpdatePrevPage(CCmdUI& ui);
    void OnUpdateNextPage(CCmdUI& ui);
    void OnUpdatePageBox(CCmdUI& ui);
    void OnUpdateCopy(CCmdUI& ui);
    void OnUpdatePrint(CCmdUI& ui);
    void OnUpdateSaveAsImage(CCmdUI& ui);

protected:
    // The toolbar ("Document" for a bundle document, "Properties" else).
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void LayoutChildren();
    // The buttons' states and the page box, now.
    void RefreshToolBar();
    // The words of the line i lines away from the offset's (negative:
    // before), each line kWordsPerLine words.
    std::string LineOfWords(uint32_t offset, int32_t i);

    int32_t m_nCurrentPage = 0;
    int32_t m_nDisplayedPage = 0;
    std::string m_strPageText;
    CViewerTechWndEx m_viewer;
    CViewerTechPages m_pages;
    std::unique_ptr<CPEXFile> m_pPexFile;
    bool m_bDocumentLoaded = false;
    CVTDocumentToolBar* m_pToolBar = nullptr;
};

// The native window of a document tab page.
class CDocumentVTWnd : public CVTContentUI {
public:
    using CVTContentUI::CVTContentUI;
    // Makes the document controller, then the window.
    bool Create(QWidget* parent) override;
};
