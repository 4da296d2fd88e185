// The viewer's image content windows and their view:
// - CViewerImageContentUI: the image content window with CViewerImageView
//   as its view;
// - CViewerDocumentImageWnd: its flavour inside the viewer's document page
//   (made like CDocumentImageWnd);
// - CViewerImageView: the exhibit image view with Search (ID_FIND), Find Next
//   (ID_FIND_NEXT) and Find Previous (ID_FIND_PREVIOUS) over the word index's search client of
//   the document, for documents that carry OCR text.
//
// A hit row of an image search holds 16-bit fields: the page number (from 1)
// in bytes 10-11, then left, top, right and bottom of the hit in page pixels
// in bytes 12-19. Rows naming no page of the document are kept in the table
// but neither hilited nor shown.
//
// Failures of a search are told in message boxes and logged; no result table
// remains after a failed search (without a search client nothing is
// searched and the earlier hits stay).
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "search/searchsd.h"
#include "views/imagecontentui.h"
#include "views/imageview.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One hit of an image search as the row carries it.
struct SImageHitRow {
    int32_t page = 0;  // from 1
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

SImageHitRow ImageHitFromRow(const SResultSetRow& row);
// The row that carries the hit (the other bytes zero).
SResultSetRow RowFromImageHit(const SImageHitRow& hit);

class CViewerImageView : public CPubImageView {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdSearch = ID_FIND;
    static constexpr int kCmdFindNext = ID_FIND_NEXT;
    static constexpr int kCmdFindPrevious = ID_FIND_PREVIOUS;
    static constexpr int kSearchKindImage = 2;
    static constexpr char kFindError[] = "Error performing find in document";
    static constexpr char kNotFound[] = "Finished searching the document. The search term was not found.";
    static constexpr char kAllCommon[] =
        "All of the search terms were common words so the search could not be performed";

    // Obtains the search client for (content id text, kind); by default the
    // word index's of the exhibit in the open bundle (wordindexclient.h).
    using SearchClientSource = std::function<std::shared_ptr<CSearchSD>(const std::string& id, int kind)>;

    explicit CViewerImageView(QWidget* parent = nullptr);
    ~CViewerImageView() override;

    void SetSearchClientSource(SearchClientSource source) { m_searchSource = std::move(source); }

    // Search: the find dialog, then SearchFor with its text.
    void OnEditFind();
    // What Search does after the dialog's Find answer.
    void SearchFor(const std::string& term);
    void OnFindNext();
    void OnFindPrevious();
    void OnUpdateEditFind(CCmdUI& ui);
    void OnUpdateFindNext(CCmdUI& ui);
    void OnUpdateFindPrevious(CCmdUI& ui);

    // The has-OCR flag of the document's record. The record is read from the
    // package once, when first asked (the document's first update asks),
    // and again only after ForgetDocumentRecord: the update passes that ask
    // ten times a second read no file.
    virtual bool DocumentHasOcrText() const;
    // The record changed (the document was edited, its OCR text made): the
    // next question reads it again.
    void ForgetDocumentRecord() { m_hasOcr.reset(); }

    void OnInitialUpdate() override;

    // The next (previous) hit outside what is on display: -1 for none.
    int32_t NextHit() const;
    int32_t PreviousHit() const;
    // Shows hit i: its page and its rectangle scrolled into view; an index
    // outside the table does nothing.
    void ShowHit(int32_t index);

    const std::string& GetSearchTerm() const { return m_strSearchTerm; }
    const TLookupTable<SResultSetRow>* GetResults() const { return m_pResults.get(); }
    int32_t GetCurrentHit() const { return m_nCurrentHit; }

private:
    // The search hits of the table on their pages, in place of any shown.
    void AddHitHilites();
    // Takes every search hit off the pages.
    void RemoveHitHilites();
    bool RowAt(int32_t index, SImageHitRow& hit) const;
    bool IsShowablePage(int32_t pageNumber) const;
    int32_t PickHit(int32_t step) const;

    std::string m_strSearchTerm;
    std::unique_ptr<TLookupTable<SResultSetRow>> m_pResults;
    int32_t m_nCurrentHit = 0;
    SearchClientSource m_searchSource;
    mutable std::optional<bool> m_hasOcr;
};

// Tells its view when the document's record may have changed: a change of
// this document in the bundle (25300, changed) or OCR finished (9600/16).
class CViewerImageContentUI : public CImageContentUI {
public:
    explicit CViewerImageContentUI(QWidget* parent = nullptr);
    ~CViewerImageContentUI() override;
    CPubImageView* CreateView() override;
    CViewerImageView* GetViewerImageView() const;
    void Consume(CDrxEvent* event) override;
};

// The image window of the viewer's document page.
class CViewerDocumentImageWnd : public CViewerImageContentUI {
public:
    using CViewerImageContentUI::CViewerImageContentUI;

    // Makes the document controller, then the window over the parent's
    // whole client area; false when the window's creation fails.
    virtual bool Create(QWidget* parent);
    // The exhibit's has-OCR flag from the document controller.
    bool QueryHasText() override;
};
