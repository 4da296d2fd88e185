// The pages the viewer frame shows until the full transcript and document
// pages take their place (the frame makes pages only through its kit,
// viewer/viewerframe.h):
// - CViewerTxStandInPage: a header with the transcript's name over the
//   transcript display control, reading the bundle's transcript file through
//   the session manager;
// - CViewerDocPageWnd: the viewer's document page (views/docpage.h).
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/contentid.h"
#include "views/docpage.h"
#include "views/tabpage.h"

#include <memory>
#include <string>

class CTranscriptUI;
class CTranscriptRange;
class CTXFile;

class CViewerTxStandInPage : public CTabPageWnd {
public:
    explicit CViewerTxStandInPage(const CContentId& id);
    ~CViewerTxStandInPage() override;

    std::string GetTitle() const override { return m_strTitle; }
    std::string GetContentIdText() const override { return m_contentId.GetIdText(); }
    bool IsDocumentPage() const override { return false; }

    CTranscriptUI* GetControl() const { return m_pControl.get(); }
    CTabHeaderWnd* GetHeader() const { return m_pHeader; }
    // Shows the range at the window's top and selects it.
    bool ShowRange(const CTranscriptRange& range);

protected:
    // Fails (-1) when the bundle's transcript file does not open.
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void OnDestroy() override;

private:
    CContentId m_contentId;
    std::string m_strTitle;
    CTabHeaderWnd* m_pHeader = nullptr;
    std::unique_ptr<CTranscriptUI> m_pControl;
};

// The viewer's document page: the document page with the viewer's word
// index and image window (find in the document's OCR text), and View > Word
// Index (ID_VIEW_WORD_INDEX), which flips "DocumentWIDisplay" for every document page. A
// native document shows in the viewer's native window (find in the
// document over its word index).
class CViewerDocPageWnd : public CDocumentPageWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdWordIndex = ID_VIEW_WORD_INDEX;

    CViewerDocPageWnd() = default;
    explicit CViewerDocPageWnd(const CContentId& id) : CDocumentPageWnd(id) {}

    bool CreateWordIndexWindow() override;
    // A CViewerDocumentImageWnd in pane 0.
    bool CreateImageWnd() override;
    // The base's wiring; its failure logged as this page's.
    bool CreateImageContentWnd(bool hasText) override;
    // A CViewerDocumentVTWnd in pane 0.
    bool CreateVTWnd() override;
    std::string ConsumerName() const override { return "CViewerDocPageWnd"; }

    void OnWordIndex();
    void OnUpdateWordIndex(CCmdUI& ui);
};
