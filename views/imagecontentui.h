// The content window of an exhibit stored as page images: the image
// toolbar on top and, below it, the exhibit image view over the exhibit's
// image document. It answers the content-display requests for images, so
// the word index can show search hits on the pages.
//
// CDocumentImageWnd is its flavour inside a document tab page; the viewer's
// flavours make their own view class (CreateView).
//
// Open throws the content-open exception (CPubContentOpenException*) when
// the file cannot be read, or when the image library cannot load it (the
// reason from the library's tagged error text, else 1).
//
// Ownership: the window owns its controller (CContentUI), toolbar, view
// (a child) and document; the view goes before the document.
//
// Threads: the user-interface thread.
#pragma once

#include "views/contentui.h"

#include <memory>
#include <string>

class CImageDocumentToolBar;
class CPubImageDoc;
class CPubImageView;

// The reason code (1 to 6) of the image library's error text: the word
// between "<OpenContentErr>" at its start and a later
// "</OpenContentErr>", trimmed, compared without regard to case; 1 for
// anything else.
int32_t OpenContentReasonFromImageError(const std::string& text);

class CImageContentUI : public CContentUICXTPWnd, public CImageContentUIHelper, public CEventConsumer {
public:
    static constexpr uint32_t kSearchHitColour = 0x00C0C0C0;  // RGB(192, 192, 192)
    static constexpr uint32_t kHitPrototypeColour = 0x00A8A8A8;
    static constexpr int32_t kLocationPageRect = 2;

    explicit CImageContentUI(QWidget* parent = nullptr);
    ~CImageContentUI() override;

    std::string ConsumerName() const override { return "CImageContentUI"; }

    // CContentUI
    void Open(const pathfs::FilePath& path, const std::string& title) override;

    // IBaseContentDisplayRequest
    bool DisplayLocation(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t page) override;
    void ClearSearchHits() override;
    bool ShowPageHits(const std::vector<CPageHitRect>& hits, int32_t) override;

    // The view of this window; the viewer's windows make their own.
    virtual CPubImageView* CreateView();

    CPubImageDoc* GetImageDoc() const { return m_pDoc.get(); }
    CPubImageView* GetImageView() const { return m_pView; }
    CImageDocumentToolBar* GetImageToolBar() const { return m_pToolBar; }
    const std::string& GetOwnerWord() const { return m_strOwnerWord; }

    // View, then document; the toolbar hands its buttons to this window.
    std::vector<CCmdTarget*> RouteBefore() const override;

    bool QueryHasText() override { return m_bHasText; }

protected:
    // Toolbar, view and document; -1 when the view cannot be made.
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void LayoutChildren();

private:
    // A 1-based page number the loaded document has.
    bool IsDocumentPage(int32_t pageNumber) const;

    std::string m_strOwnerWord;
    std::unique_ptr<CPubImageDoc> m_pDoc;
    CPubImageView* m_pView = nullptr;
    CImageDocumentToolBar* m_pToolBar = nullptr;
};

// The image window of a document page.
class CDocumentImageWnd : public CImageContentUI {
public:
    using CImageContentUI::CImageContentUI;

    // Makes the document controller, then the window over the parent's
    // whole client area; false when the window's creation fails.
    virtual bool Create(QWidget* parent);
    // The exhibit's has-OCR flag from the document controller (false for an
    // unknown document).
    bool QueryHasText() override;
};
