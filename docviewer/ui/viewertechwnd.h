// CViewerTechWnd: the window in which an exhibit in its native format is
// shown. It hosts the kit's viewer window ("SCCVIEWER", created through the
// kit's C interface that GetViewerKitWindowFunctions looks up) and drives it
// with the kit's messages: it opens and closes the file, follows the kit's
// loading notifications, works out the file's category, turns character
// offsets into viewer positions and back, reads text and words, adds and
// follows annotations, measures and draws pages into packed DIBs, and
// implements the content-window interface (TnwAx::ITnwAxWindowBase).
//
// Offsets are the kit's character offsets (unsigned 32-bit), the numbering
// of the page XML, the word-offset XML, annotations and citations. Viewer
// positions (SViewerPosition) are the kit's opaque 16-byte values.
//
// The kit's notifications reach the window through its message map (their
// numbers are ViewerNotification's); the kit delivers them on the
// user-interface thread from Qt's event loop, never inside the message that
// caused them, so WaitUntilDocumentLoaded runs the event loop while the kit
// loads and the window's handlers run inside it.
//
// A second ViewFile without CloseFile closes the first file first, so no
// anchors, star annotations or informations of the old file stay behind.
//
// Ownership: the window owns its page table, its star annotations and the
// subclassed display window; the word and page information are the derived
// window's (CViewerTechWndEx) and only pointed to. Listeners and command
// filters are the caller's and must outlive their registration.
// Threads: the user-interface thread only.
// Failures: as per operation below; content-control failures are the
// application exception (CSDException*) of type kSDErrorGeneral.
#pragma once

#include "base/sdexception.h"
#include "docviewer/starannotation.h"
#include "docviewer/vterrors.h"
#include "contentwnd/tnwax.h"
#include "docviewer/viewertechpages.h"
#include "picture/imagelib.h"
#include "adapters/docview/viewerrecords.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct SccVwWindow SccVwWindow;
class IViewerTechPageInfo;
class IViewerTechWordInfo;
class CViewerTechSubclassedWnd;

// Receivers of the window's notifications; every operation does nothing
// unless a listener replaces it. The window calls them in list order.
class IViewerTechListener {
public:
    virtual void OnViewerNotify(intptr_t /*value1*/, intptr_t /*value2*/) {}
    // A link was clicked; text is the link's target.
    virtual void OnLinkActivated(int32_t /*user*/, int32_t /*data*/, const std::string& /*text*/) {}
    virtual void OnLinkRightClicked(int32_t /*user*/, int32_t /*data*/, const std::string& /*text*/, int /*x*/,
                                    int /*y*/)
    {
    }
    virtual void OnAnchorClicked(int32_t /*user*/, int32_t /*data*/, const std::string& /*text*/) {}
    virtual void OnAnchorRightClicked(int32_t /*user*/, int32_t /*data*/, const std::string& /*text*/, int /*x*/,
                                      int /*y*/)
    {
    }
    virtual void OnAnnotationClicked(int32_t /*user*/, int32_t /*data*/) {}
    virtual void OnAnnotationContextMenu(int32_t /*zero*/, int32_t /*data*/, int /*screenX*/, int /*screenY*/) {}
    virtual void OnAnnotationActivated(int32_t /*data*/) {}
    virtual void OnAnnotationEvent4(int32_t /*user*/, int32_t /*data*/) {}
    virtual void OnAnnotationEvent8(int32_t /*user*/, int32_t /*data*/) {}
    virtual void OnSelectionContextMenu(int32_t /*zero*/, int32_t /*data*/, int /*screenX*/, int /*screenY*/) {}
    // A selection the user made, start <= end.
    virtual void OnUserSelection(uint32_t /*start*/, uint32_t /*end*/) {}
    // The shown range of the document changed; first and last shown offsets.
    virtual void OnViewPositionChanged(uint32_t /*first*/, uint32_t /*last*/, intptr_t /*value*/) {}
    virtual ~IViewerTechListener() = default;
};

// Asked before the kit runs one of its own commands (numbers 1 to 20).
class IViewerTechCommandFilter {
public:
    virtual bool IsCommandAllowed(uint32_t command) = 0;
    virtual ~IViewerTechCommandFilter() = default;
};

// A page's size in twips (or pixels where said).
struct SViewerTechSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const SViewerTechSize&, const SViewerTechSize&) = default;
};

// ViewFile throws CVTNoFilterException (docviewer/vterrors.h) when the kit
// has no filter for the file's format.

class CViewerTechWnd : public CWnd, public TnwAx::ITnwAxWindowBase {
    QV_DECLARE_MESSAGE_MAP()

public:
    // File categories from the kit's file type number.
    enum EFileCategory : uint32_t {
        kCategoryNone = 0,
        kCategoryWordProcessing = 1,
        kCategoryDatabase = 2,
        kCategorySpreadsheet = 3,
        kCategoryGraphic = 4,
        kCategoryOther = 5,
        kCategoryMultimedia = 6,
        kCategorySpecial = 7,
        kCategoryXml = 8,
        kCategoryReserved = 9,
        kCategoryOem = 10,
        kCategoryAscii = 11,
        kCategoryGeneric = 12,
        kCategoryHtml = 13,
        kCategoryBitmap = 14,
    };
    // The kit's file type number while no file is open.
    static constexpr uint32_t kNoFileType = 1999;
    // The document end a completed load gives when the kit reports 0.
    static constexpr uint32_t kUnknownDocumentEnd = 0x0FFFFFFF;
    // The control id and size of hidden windows.
    static constexpr int kHiddenControlId = AFX_IDW_PANE_FIRST;

    enum EAnnotationType : uint32_t { kAnnotationHighlight = 0, kAnnotationUnderline = 1 };

    static constexpr const char* kLoadFailedText =
        "Viewer Tech DLL load failed.  Verify the SCCVW.DLL is in the same directory as the executable.";

    explicit CViewerTechWnd(QWidget* parent = nullptr);
    ~CViewerTechWnd() override;

    // Acquires the kit (false, after the load-failure message box, when it
    // cannot be had), places this window under parent with the rectangle and
    // id, and creates the viewer in it. style's WS_VISIBLE (0x10000000) shows
    // the window. Throws the application exception when the viewer window
    // cannot be created.
    bool Create(const char* className, const char* windowName, uint32_t style, const QRect& rect, QWidget* parent,
                int controlId, void* context = nullptr);
    // Creates the window hidden (640 x 480, id AFX_IDW_PANE_FIRST) without a parent, for
    // callers that only read a document; non-zero on success.
    int CreateHidden();

    // --- the window's own virtual operations ---

    // Opens a file in the kit (closing an open one first); throws
    // CVTNoFilterException for a format the kit cannot show and the
    // application exception of type kSDErrorFile for other kit errors.
    virtual void ViewFile(const std::string& path);
    // Closes the open file and forgets everything read from it.
    virtual void CloseFile();
    // Called when the kit reports the document loaded; empty here.
    virtual void OnDocumentLoaded() {}

    virtual void NotifyListeners(intptr_t value1, intptr_t value2);
    virtual void NotifyLinkClicked(int32_t user, int32_t data);
    virtual void NotifyLinkRightClicked(int32_t user, int32_t data);
    virtual void NotifyAnchorClicked(int32_t user, int32_t data);
    virtual void NotifyAnchorRightClicked(int32_t user, int32_t data);
    virtual void NotifyAnnotationClicked(int32_t user, int32_t data);
    virtual void NotifyAnnotationContextMenu(int32_t zero, int32_t data, int screenX, int screenY);
    virtual void NotifyAnnotationActivated(int32_t data);
    virtual void NotifyAnnotationEvent4(int32_t user, int32_t data);
    virtual void NotifyAnnotationEvent8(int32_t user, int32_t data);
    virtual void NotifySelectionContextMenu(int32_t zero, int32_t data, int screenX, int screenY);
    virtual void NotifyUserSelection(uint32_t start, uint32_t end);
    virtual void NotifyDisplayRangeChanged(uint32_t first, uint32_t last, intptr_t value);
    virtual void OnDefaultContextMenu(int /*screenX*/, int /*screenY*/) {}

    // --- loading and the document ---

    // Runs the event loop while the kit loads (at most kLoadWaitLimitMs:
    // the kit's own conversion limit lies below it).
    void WaitUntilDocumentLoaded();
    static constexpr int kLoadWaitLimitMs = 180000;
    // Wait while the end is unknown; then the document's last offset.
    uint32_t GetDocumentEnd();
    uint32_t GetDocumentStart();
    void DetermineVTFileType();
    uint32_t GetVTFileType() const { return m_nFileTypeId; }
    uint32_t GetFileCategory() const { return m_nFileCategory; }
    static uint32_t CategoryOfFileType(uint32_t fileType);
    static const char* CategoryName(uint32_t category);  // "Indeterminate" for none
    // Categories 1, 3, 11 and 13.
    static bool IsPaginatedCategory(uint32_t category);
    bool IsPaginatedText() const { return m_bDocumentReady && IsPaginatedCategory(m_nFileCategory); }
    // Categories 1, 2, 3, 4, 8, 11, 13 and 14.
    bool IsTextDocumentType() const;
    bool IsBusy() const { return m_bBusy; }
    bool IsDocumentReady() const { return m_bDocumentReady; }
    const std::string& GetFilePath() const { return m_filePath; }

    // Kit page indexes from 0. 0 x 0 (not cached) when the kit cannot say.
    SViewerTechSize GetPageSizeTwips(uint32_t page, const void* deviceContext = nullptr);
    // A packed 24-bit DIB of the page at dpi (the kit draws every page from
    // the last drawn one up to it); null on failure.
    TXGlobalHandle DrawPageToBitmap(uint32_t page, uint32_t dpi);

    // Conversions; false on a kit error (code in *error when given).
    bool OffsetToPosition(uint32_t offset, SViewerPosition& position, uint32_t* error = nullptr);
    bool PositionToOffset(const SViewerPosition& position, uint32_t& offset, uint32_t* error = nullptr);

    // --- text and words ---

    std::string GetText(uint32_t start, uint32_t end);
    std::string GetKitText(uint32_t start, uint32_t end);
    uint32_t GetWordStart(uint32_t offset);
    uint32_t GetWordEnd(uint32_t offset);
    std::string GetTextToPosition(uint32_t offset);
    std::string GetTextFromPosition(uint32_t offset);
    // The word n words away: negative n forward, positive backward.
    bool FindWordRange(int32_t n, uint32_t offset, uint32_t& start, uint32_t& end);
    std::string GetPreviousWordText(uint16_t count, uint32_t offset);
    std::string GetNextWordText(uint16_t count, uint32_t offset);
    std::string GetWordsBefore(uint32_t offset, int32_t n);
    std::string GetWordsAfter(uint32_t offset, int32_t n);
    std::string GetRealWord(uint32_t offset, const std::string& word);
    uint32_t ReadWordAt(uint32_t offset, std::string& text);
    std::string GetSelectedText();
    uint32_t AdjustPageStart(uint32_t offset);
    uint32_t GetFirstDisplayedOffset();
    uint32_t GetLastDisplayedOffset();

    // The names the content views knew these by.
    uint32_t GetFirstTextPosition() { return GetDocumentStart(); }
    uint32_t GetFirstVisiblePosition() { return GetFirstDisplayedOffset(); }
    uint32_t GetLastVisiblePosition() { return GetLastDisplayedOffset(); }
    std::string GetTextRange(uint32_t start, uint32_t end) { return GetText(start, end); }
    std::string FindRealWord(uint32_t offset, const std::string& word) { return GetRealWord(offset, word); }
    void ScrollToPosition(uint32_t offset) { ScrollToOffset(offset); }
    void SetSelection(uint32_t start, uint32_t end) { SelectRange(start, end); }
    void SetCaretPosition(uint32_t offset)
    {
        SelectRange(offset, offset);
        ScrollToOffset(offset);
    }
    // The kit's selection as offsets, start <= end; false for a caret.
    bool GetKitSelection(uint32_t& start, uint32_t& end);

    // --- annotations ---

    void LoadAnnotations();
    void AddAnnotation(int32_t user, int32_t data, uint32_t firstColour, uint32_t secondColour, uint32_t start,
                       uint32_t end, EAnnotationType type);
    void SetAnnotationStyleID(uint32_t firstColour, uint32_t secondColour, uint32_t type);
    void ClearAnnotations();
    // The older name of AddAnnotation: a highlight (style 1 underlines) in
    // colour, tagged with the data value; flags and mask are not used.
    void AddHighlight(uint32_t /*flags*/, uint32_t /*mask*/, uint32_t style, uint32_t colour, uint32_t start,
                      uint32_t end, int32_t tag)
    {
        AddAnnotation(0, tag, 0, colour, start, end, style == kAnnotationUnderline ? kAnnotationUnderline
                                                                                   : kAnnotationHighlight);
    }
    void FollowLink(const std::string& name);
    // The star annotations of the open file; with wait, after loading.
    const CStarAnnotationList& GetStarAnnotations(bool wait);
    const std::map<std::string, uint32_t>& GetNamedAnchors() const { return m_anchors; }
    const std::map<std::string, uint32_t>& GetAnnotationStyles() const { return m_styleIds; }

    // --- selection and scrolling ---

    void SelectRange(uint32_t start, uint32_t end);
    // Shows the offset: where it is when it is in view, else a third of the
    // way down the view.
    void ScrollToOffset(uint32_t offset);
    // Puts the offset at the top of the view, as going to a page does.
    void ScrollToOffsetNoWait(uint32_t offset);

    // --- listeners, filters, citations ---

    void AddListener(IViewerTechListener* listener);
    void RemoveListener(IViewerTechListener* listener);
    void AddCommandFilter(IViewerTechCommandFilter* filter);
    void RemoveCommandFilter(IViewerTechCommandFilter* filter);

    void SetCitationTitle(const std::string& title) { m_citationTitle = title; }
    const std::string& GetCitationTitle() const { return m_citationTitle; }
    void SetCitationReference(const std::string& reference) { m_citationReference = reference; }
    const std::string& GetCitationReference() const { return m_citationReference; }
    void SetCopyWithReference(bool on) { m_bCopyWithReference = on; }
    bool GetCopyWithReference() const { return m_bCopyWithReference; }

    CViewerTechPages& GetPages() { return *m_pPages; }
    SccVwWindow* GetViewerWindow() const { return m_hViewer; }
    CViewerTechSubclassedWnd* GetSubclassedWnd() const { return m_pSubclassed.get(); }

    // --- TnwAx::ITnwAxWindowBase ---

    QWidget* GetHwnd() override { return this; }
    void ScrollToAnnotation(int32_t data) override;
    void ScrollToExhibitLink() override;
    void ScrollTo(const std::shared_ptr<IContentLocation>& location) override;
    void PrevPage() override;
    void NextPage() override;
    void PrevReportItem() override;
    void NextReportItem() override;
    void FitToWidth() override;
    void FitToHeight() override;
    void ActualSize() override;
    void Zoom(float factor) override;
    void GetZoom(float& factor) override;
    bool HasSelection() override;
    void CopySelectionToClipboard() override;
    void CopySelectionToClipboardWithCitation() override;
    void CopyActiveReportItemToClipboardWithCitation() override;
    void CopyFullReportToClipboardWithCitation() override;
    void GetPageCount(uint32_t& count) override;
    void GetCurrentPage(uint32_t& page) override;
    void SetPageAt(uint32_t page) override;
    void GetReportItems(intptr_t items) override;
    void GetActiveReportItem(intptr_t item) override;
    void SetActiveReportItem(intptr_t item) override;

    // --- handlers of the kit's notifications and of the display window ---

    intptr_t OnSelectionChanged(intptr_t wParam, intptr_t lParam);
    intptr_t OnDisplayNotification(intptr_t wParam, intptr_t lParam);
    intptr_t OnAnnotationEvent(intptr_t wParam, intptr_t lParam);
    intptr_t OnRightButton(intptr_t wParam, intptr_t lParam);
    intptr_t OnDisplayRangeChanged(intptr_t wParam, intptr_t lParam);
    intptr_t OnFileLoading(intptr_t wParam, intptr_t lParam);
    intptr_t OnCommandQuery(intptr_t wParam, intptr_t lParam);
    intptr_t OnDocumentReady(intptr_t wParam, intptr_t lParam);
    // The context menu at a screen point (from the display window).
    void OnContextMenu(int screenX, int screenY);
    // A left double click on the display window.
    void OnDisplayDoubleClick();

    intptr_t OnLeftClickAnnotationEvent(intptr_t wParam, intptr_t lParam);
    intptr_t OnRightClickAnnotationEvent(intptr_t wParam, intptr_t lParam);

    // Kit command id -> the filters' command number; 0 for others.
    static uint32_t CommandNumberOfKitCommand(uint32_t kitCommand);

    // Sends a message to the viewer window; kKitBadParameter without one.
    intptr_t SendViewer(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Sets a kit option on the viewer window (the set-option message).
    uint32_t SetViewerOption(uint32_t option, uint32_t flags, uint32_t value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    // The annotation data (0x835) of an annotation: kind and text.
    bool ReadAnnotationData(int32_t data, int32_t user, uint32_t& kind, std::string& text);
    // Forgets what was read from the open file (anchors, styles, stars).
    void ForgetFileState();

    // The extended window's informations; when set, text and word walking
    // read them instead of the kit.
    void SetInformation(IViewerTechWordInfo* wordInfo, IViewerTechPageInfo* pageInfo)
    {
        m_pWordInfoRef = wordInfo;
        m_pPageInfoRef = pageInfo;
    }
    IViewerTechWordInfo* GetWordInformation() const { return m_pWordInfoRef; }
    IViewerTechPageInfo* GetPageInformation() const { return m_pPageInfoRef; }

private:
    using AnnotationHandler = intptr_t (CViewerTechWnd::*)(intptr_t, intptr_t);

    static intptr_t NotifyTrampoline(void* context, uint32_t notification, uintptr_t wParam, intptr_t lParam);
    bool InRange(uint32_t offset);
    // The offset of the word boundary (start or end kind) at offset; 0 when
    // the kit has none.
    uint32_t WordBoundary(uint32_t offset, uint32_t kind);
    // The offset of the kit's position of that kind (from the position
    // given, for the kinds that need one); 0 when there is none.
    uint32_t OffsetOfPosition(uint32_t kind, const SViewerPosition* from);
    void NotifyWithText(int which, int32_t user, int32_t data);
    void TrackCurrentPage(uint32_t first);
    void DestroyViewer();

    SccVwWindow* m_hViewer = nullptr;
    IViewerTechWordInfo* m_pWordInfoRef = nullptr;
    IViewerTechPageInfo* m_pPageInfoRef = nullptr;
    CStarAnnotationList m_starAnnotations;
    bool m_bKitAcquired = false;
    bool m_bFileOpen = false;
    bool m_bBusy = false;
    bool m_bDocumentReady = false;
    int64_t m_nDocumentEnd = -1;
    int64_t m_nDocumentStart = -1;
    int32_t m_nLastDrawnPage = -1;
    bool m_bDrawingPrepared = false;
    uint32_t m_nCurrentPage = 0;
    uint32_t m_nFileCategory = kCategoryNone;
    uint32_t m_nFileTypeId = kNoFileType;
    std::string m_filePath;
    std::string m_citationTitle;
    std::string m_citationReference;
    bool m_bCopyWithReference = false;
    std::unique_ptr<CViewerTechPages> m_pPages;
    std::map<std::pair<uint32_t, const void*>, SViewerTechSize> m_pageSizes;
    std::vector<IViewerTechListener*> m_listeners;
    std::vector<IViewerTechCommandFilter*> m_filters;
    std::map<std::string, uint32_t> m_anchors;
    std::map<std::string, uint32_t> m_styleIds;
    AnnotationHandler m_annotationHandler = &CViewerTechWnd::OnLeftClickAnnotationEvent;
    uint32_t m_nInteractionFlags = 0;
    int16_t m_rightClickX = 0;
    int16_t m_rightClickY = 0;
    std::unique_ptr<CViewerTechSubclassedWnd> m_pSubclassed;
};
