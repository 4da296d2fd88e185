// The tab page of one bundle document (an exhibit): a 27-pixel header strip
// with the document's name above the splitter "DocumentSplitter", whose
// left pane shows the document and whose right pane is the document's word
// index. An exhibit stored as page images shows the image content window;
// a native document the native-document content window (views/vtcontentui.h).
//
// The word-index column shows when the document has searchable text and
// both "GeneralWIDisplay" and "DocumentWIDisplay" are set (in the publisher
// edition: whenever it has text); a native document always counts as
// having text. It is evaluated at creation, when the word-index display
// options change and when an OCR run finishes.
//
// Creation fails (the frame then reports it and keeps no page) when the
// bundle has no such document, a pane cannot be made (a native document's
// window needs the viewer kit), or the file does not open; the cause is
// only in the log.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/contentid.h"
#include "util/eventbus.h"
#include "views/contentui.h"
#include "views/tabpage.h"

#include <string>

class CCmdUI;
class CPubWordIndexWnd;
class CQvSplitterWnd;
class CImageContentUI;
class CVTContentUI;

// The page's side of the searchable-text question: which content helper
// to ask, and the column evaluation it drives.
class CVTImageTabPageWndHelper : public CEventConsumer {
public:
    // Subscribes to options changes (9400/37).
    CVTImageTabPageWndHelper();
    ~CVTImageTabPageWndHelper() override;

    void Consume(CDrxEvent* event) override;
    virtual CQvSplitterWnd* GetSplitter() const = 0;
    // Shows or hides the word-index column.
    virtual void EvaluateWordIndexColumn();
    // Whether the column is to show; the test without the splitter.
    bool WantsWordIndexColumn();

    CVTImageContentUIHelper* m_pContentHelper = nullptr;  // not owned

protected:
    virtual void ShowWordIndexColumn(bool show) = 0;
};

class CDocumentPageWnd : public CTabPageWnd, public CVTImageTabPageWndHelper {
public:
    static constexpr int kHeaderHeight = 27;
    static constexpr int kFirstPaneId = AFX_IDW_PANE_FIRST;
    static constexpr char kSplitterName[] = "DocumentSplitter";
    static constexpr int kOcrFinishedCode = DrxEventCode::kUpdated;

    // Dynamic creation: number -1 and empty id text.
    CDocumentPageWnd();
    explicit CDocumentPageWnd(const CContentId& id);
    ~CDocumentPageWnd() override;

    // CTabPageWnd
    std::string GetTitle() const override { return m_strTitle; }
    int GetIconId() const override { return kDocumentIconId; }
    std::string GetContentIdText() const override { return m_contentId.GetIdText(); }
    bool IsDocumentPage() const override { return true; }

    // --- page building, in slot order ---
    virtual bool CreateWordIndexWindow();
    virtual bool CreateImageContentWnd(bool hasText);
    virtual bool CreateImageWnd();
    virtual bool CreateVTWnd();

    // Renames (25300/13), OCR runs (9600/16), then the helper's own.
    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CDocumentPageWnd"; }
    CQvSplitterWnd* GetSplitter() const override { return m_pSplitter; }

    // Content window, then word index, then the page's map.
    std::vector<CCmdTarget*> RouteBefore() const override;

    const CContentId& GetContentId() const { return m_contentId; }
    CTabHeaderWnd* GetHeader() const { return m_pHeader; }
    IBaseContentDisplayRequest* GetContentWnd() const { return m_pContentWnd; }
    CImageContentUI* GetImageWnd() const;
    CVTContentUI* GetVTWnd() const;
    CPubWordIndexWnd* GetWordIndexWnd() const { return m_pWordIndexWnd; }
    bool IsWordIndexShown() const;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* event) override;
    void ShowWordIndexColumn(bool show) override;
    void LayoutChildren(int cx, int cy);
    // Logs a failure of OnCreate at debug level with where it happened.
    static void LogCreateFailure(const char* message, const char* source, int line);
    // Takes pane 0 as the native-document window (the downcast step of
    // CreateVTWnd); false, logged, when it is not one.
    bool TakeVTWnd();

    CContentId m_contentId;
    CTabHeaderWnd* m_pHeader = nullptr;
    std::string m_strTitle;
    IBaseContentDisplayRequest* m_pContentWnd = nullptr;
    QWidget* m_pContentWidget = nullptr;  // the left pane, whatever it is
    CPubWordIndexWnd* m_pWordIndexWnd = nullptr;
    CQvSplitterWnd* m_pSplitter = nullptr;

private:
    void DestroyChildren();
};
