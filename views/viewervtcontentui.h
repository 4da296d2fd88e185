// The viewer's native-document content windows:
// - CViewerVTContentUI: the native-document content window with Search
//   (ID_FIND), Find Next (ID_FIND_NEXT) and Find Previous (ID_FIND_PREVIOUS) over the word index
//   of the document (kind 5, the index the word-index pane beside it shows:
//   the bundle's search-files folder, the content id's text, the exhibit's
//   package);
// - CViewerDocumentVTWnd: its flavour inside the viewer's document page.
//
// A hit row carries the hit's character offset in its fourth 32-bit field
// (position); the word at it is highlighted. Find Next and Find Previous
// step to the nearest hit outside what the viewer shows.
//
// Failures of a search are told in message boxes and logged.
//
// Threads: the user-interface thread.
#pragma once

#include "search/searchsd.h"
#include "views/vtcontentui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CViewerVTContentUI : public CVTContentUI {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kSearchKindNative = 5;
    static constexpr char kNoSearchClient[] = "Null CSearchSD return in CViewerVTContentUI::OnSearch";
    static constexpr char kFindError[] = "Error performing find in document";
    static constexpr char kNotFound[] = "Finished searching the document. The search term was not found.";
    static constexpr char kAllCommon[] =
        "All of the search terms were common words so the search could not be performed";

    // The engine of (search-files folder, item name, kind, package path); by
    // default the program's word index manager's (views/wordindexclient.h).
    using SearchClientSource = std::function<std::shared_ptr<CSearchSD>(
        const std::string& folder, const std::string& item, int kind, const std::string& path)>;

    explicit CViewerVTContentUI(QWidget* parent = nullptr);
    ~CViewerVTContentUI() override;

    void SetSearchClientSource(SearchClientSource source) { m_searchSource = std::move(source); }

    // Search: the find dialog, then SearchFor with its text.
    void OnEditFind();
    // What Search does after the dialog's Find answer.
    void SearchFor(const std::string& term);
    void OnFindNext();
    void OnFindPrevious();
    void OnUpdateFindNext(CCmdUI& ui);
    void OnUpdateFindPrevious(CCmdUI& ui);

    // The next (previous) hit outside the shown range; -1 for none.
    int32_t NextHit();
    int32_t PreviousHit();

    const std::string& GetSearchTerm() const { return m_strSearchTerm; }
    // The hits (its cursor moves as it is read); null without a search.
    TLookupTable<SResultSetRow>* GetResults() const { return m_pResults.get(); }
    int32_t GetCurrentHit() const { return m_nCurrentHit; }
    const std::string& GetSearchFolder() const { return m_strSearchFolder; }
    const std::string& GetSearchPath() const { return m_strSearchPath; }

private:
    // Every hit's word highlighted, in place of the hits shown before.
    void HighlightHits();
    // The hit's offset; false past the table.
    bool HitOffset(int32_t index, uint32_t& offset) const;
    void ShowHit(int32_t index);
    // The shown range, headers and footers replaced by the page's bounds.
    void VisibleRange(uint32_t& first, uint32_t& last);
    int32_t PickHit(int32_t step);

    std::string m_strSearchTerm;
    std::unique_ptr<TLookupTable<SResultSetRow>> m_pResults;
    int32_t m_nCurrentHit = 0;
    std::string m_strSearchFolder;
    std::string m_strSearchPath;
    SearchClientSource m_searchSource;
};

// The native window of the viewer's document page.
class CViewerDocumentVTWnd : public CViewerVTContentUI {
public:
    using CViewerVTContentUI::CViewerVTContentUI;
    // Makes the document controller, then the window.
    bool Create(QWidget* parent) override;
};
