// The layer through which a content window is driven: the request
// interface that the word index and the frame call on whatever a page
// shows, the content-window base CContentUI with its owned controller, and
// the controller interface with its document implementation.
//
// Failures: CContentUI::Open throws the content-open exception
// (shell/contentid.h) when the file cannot be opened for reading, with the
// reason taken from the system's error.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/window.h"
#include "search/ui/widisplay.h"
#include "shell/contentid.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "util/pathfs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IContentCtrl;

// A hit on an image page: the 1-based page number and the rectangle in
// page pixels.
struct CPageHitRect {
    int32_t page = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What any content window answers. The defaults are the content windows'
// (image and native document); the transcript window overrides the hit
// operations. The word index's requests are answered by these.
class IBaseContentDisplayRequest : public IWordIndexDisplayRequest {
public:
    virtual ~IBaseContentDisplayRequest() = default;
    virtual const CContentId& GetContentId() const = 0;
    virtual bool DisplayLocation(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    virtual void ClearSearchHits() = 0;
    virtual bool SetSearchHits(const std::vector<CTranscriptRange>&) { return true; }
    virtual bool AddSearchHitPoints(const std::vector<CTranscriptPoint>&, int32_t) { return false; }
    virtual bool GetSearchHitStarts(std::vector<CTranscriptPoint>&) { return false; }
    virtual bool ShowPageHits(const std::vector<CPageHitRect>&, int32_t) { return false; }
    virtual bool ShowTextHits(const std::vector<int32_t>&, const std::string&) { return false; }
    // The exhibit's file path of the content id from the open bundle.
    std::string GetContentFilePath() override;
    // The bundle's working folder and "\SearchFiles".
    std::string GetSearchFilesFolder() override;

    // The word index's requests.
    bool GoTo(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        return DisplayLocation(kind, a, b, c, d, e);
    }
    void ClearHighlights() override { ClearSearchHits(); }
    void SetTranscriptHighlights(const std::vector<CTranscriptPoint>& points, const std::string&) override
    {
        ClearSearchHits();
        AddSearchHitPoints(points, 0);
    }
    void GetTranscriptHighlights(std::vector<CTranscriptPoint>& points) override { GetSearchHitStarts(points); }
    void SetImageHighlights(const std::vector<SWIImageHighlight>& hits, const std::string&) override
    {
        std::vector<CPageHitRect> rects;
        for (const SWIImageHighlight& h : hits)
            rects.push_back(CPageHitRect{h.page, h.left, h.top, h.right, h.bottom});
        ShowPageHits(rects, 0);
    }
    void SetTextHighlights(const std::vector<int32_t>& offsets, const std::string& word) override
    {
        ShowTextHits(offsets, word);
    }
};

// A content window: owns its controller (none until the window is made).
class CContentUI : public IBaseContentDisplayRequest {
public:
    CContentUI();
    ~CContentUI() override;

    const CContentId& GetContentId() const override;

    // The base checks that path opens for reading; throws
    // CPubContentOpenException* when it does not. A stored path (the
    // bundle's record) is converted on the way in, once.
    virtual void Open(const pathfs::FilePath& path, const std::string& title);
    virtual int32_t GetControllerDataType() const;
    virtual int32_t GetContentDataType() const;

    IContentCtrl* GetContentCtrl() const { return m_pContentCtrl.get(); }
    void SetContentCtrl(std::unique_ptr<IContentCtrl> ctrl);

private:
    std::unique_ptr<IContentCtrl> m_pContentCtrl;
};

// A plain window that is a content window.
class CContentUICWnd : public CWnd, public CContentUI {
public:
    using CWnd::CWnd;
};

// A content window with a toolbar of its own, at its top: the toolbar's
// buttons are offered to the toolbar, then to this window. While an edit
// box of the toolbar has the focus, it takes every key but Enter, Tab and
// Escape before any accelerator of the frame does.
class CContentUICXTPWnd : public CWnd, public CContentUI {
public:
    explicit CContentUICXTPWnd(QWidget* parent = nullptr);
    CToolBar* GetCommandBars() const { return m_pToolBar; }

protected:
    bool event(QEvent* event) override;

private:
    CToolBar* m_pToolBar;
};

class IContentCtrl {
public:
    IContentCtrl(CContentUI* owner, int32_t dataType) : m_pOwner(owner), m_nDataType(dataType) {}
    virtual ~IContentCtrl() = default;

    virtual void Open(CContentId id, const std::string& title) = 0;
    virtual void OnProperties() = 0;
    virtual bool OnSaveAsPex() = 0;
    virtual bool OnSaveAsNative() = 0;
    virtual bool OnSaveAsImage() = 0;

    const CContentId& GetContentId() const { return m_contentId; }
    int32_t GetDataType() const { return m_nDataType; }

protected:
    CContentUI* m_pOwner;
    CContentId m_contentId;  // -1 and empty until opened
    int32_t m_nDataType;
};

// The controller of a document's content window.
class CDocumentContentCtrl : public IContentCtrl, public CEventConsumer {
public:
    explicit CDocumentContentCtrl(CContentUI* owner);
    ~CDocumentContentCtrl() override;

    // Keeps the id, finds the exhibit's file in the open bundle and opens
    // the window on it; the window's exceptions pass to the caller.
    void Open(CContentId id, const std::string& title) override;
    // The document services are not part of this build: each raises the
    // application exception naming what is missing.
    void OnProperties() override;
    bool OnSaveAsPex() override;
    bool OnSaveAsNative() override;
    bool OnSaveAsImage() override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CDocumentContentCtrl"; }
};

// Whether a content window's content has searchable text.
class CVTImageContentUIHelper {
public:
    virtual ~CVTImageContentUIHelper() = default;
    virtual bool IsTextKnown() const = 0;
    virtual bool QueryHasText() = 0;

    bool m_bChecked = false;
    bool m_bHasText = false;
    bool m_bStale = true;
};

class CImageContentUIHelper : public CVTImageContentUIHelper {
public:
    bool IsTextKnown() const override { return true; }
};

class CVTContentUIHelper : public CVTImageContentUIHelper {
public:
    bool IsTextKnown() const override { return false; }
};
