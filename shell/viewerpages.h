// The pages the viewer frame shows until the full transcript and document
// pages take their place (the frame makes pages only through its kit,
// shell/viewerframe.h):
// - CViewerTxStandInPage: a header with the transcript's name over the
//   transcript display control, reading the bundle's transcript file through
//   the session manager;
// - CViewerDocPageWnd: a document page with its header only.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/contentid.h"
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

class CViewerDocPageWnd : public CTabPageWnd {
public:
    explicit CViewerDocPageWnd(const CContentId& id);

    std::string GetTitle() const override { return m_strTitle; }
    int GetIconId() const override { return kDocumentIconId; }
    std::string GetContentIdText() const override { return m_contentId.GetIdText(); }
    bool IsDocumentPage() const override { return true; }
    CTabHeaderWnd* GetHeader() const { return m_pHeader; }

protected:
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CContentId m_contentId;
    std::string m_strTitle;
    CTabHeaderWnd* m_pHeader = nullptr;
};
