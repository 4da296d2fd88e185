// CViewerTxUI: the viewer's transcript controller. Adds Find, Find Next and
// Find Previous over the word index's search client, announces text
// selections on the bus (CViewerSelectionEvent, for the video clip pane),
// opens the bundle's signature dialog when a signature is clicked, draws
// only the signatures chosen when the transcript was opened, and shows no
// context menu.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "search/searchsd.h"
#include "txview/viewerselection.h"
#include "util/eventbus.h"
#include "views/txcontroller.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTXFile;
class IBaseContentDisplayRequest;

// Command ids of the viewer's find.
inline constexpr int kIdFind = ID_FIND;
inline constexpr int kIdFindNext = ID_FIND_NEXT;
inline constexpr int kIdFindPrevious = ID_FIND_PREVIOUS;

class CViewerTxUI : public CBaseTxUI, public CEventProducer {
public:
    // Obtains a search client for (search-files folder, id text, kind,
    // transcript path); the word index's by default.
    using SearchClientSource = std::function<std::shared_ptr<CSearchSD>(
        const std::string& folder, const std::string& id, int kind, const std::string& path)>;

    CViewerTxUI(std::shared_ptr<CTXOptions> options, const CContentId& contentId,
                ITranscriptSearchHitProvider* hitProvider, CTXFile* transcript,
                IBaseContentDisplayRequest* displayRequest, ITxUiCmd* uiCmd, const std::string& searchFilesFolder,
                LinkSource links = {});
    ~CViewerTxUI() override;

    std::string ProducerName() const override { return "CViewerTxUI"; }

    // The reserved texts: the search-files folder and the path of the
    // transcript copy the controller reads (the search client opens it).
    void SetSearchFilesFolder(const std::string& folder) { m_searchFilesFolder = folder; }
    void SetTranscriptPath(const std::string& path) { m_transcriptPath = path; }
    const std::string& GetSearchFilesFolder() const { return m_searchFilesFolder; }
    const std::string& GetTranscriptPath() const { return m_transcriptPath; }

    // --- overrides ---
    void OnSelectionChanged(bool byMouse) override;
    void OnSignatureClicked(int index) override;
    void OnRButtonDown(int x, int y) override;
    bool IsSignatureShown(int index) override;

    // --- find ---
    // Find...: the find dialog, then the search; hits shown, the first gone
    // to. Failures are told in message boxes.
    void OnSearch();
    // Runs the search for a term, without the dialog (what OnSearch does
    // after its Find answer).
    void SearchFor(const std::string& term);
    // The next (previous) hit outside the fully visible lines, gone to;
    // nothing when there is none.
    void FindNext();
    void FindPrevious();
    bool CanFindNext();
    bool CanFindPrevious();

    const std::string& GetSearchTerm() const { return m_searchTerm; }
    const TLookupTable<SResultSetRow>* GetSearchResults() const { return m_searchResults.get(); }
    uint32_t GetCurrentHit() const { return m_currentHit; }

    void SetSearchClientSource(SearchClientSource source) { m_searchSource = std::move(source); }
    // Waits while the index of an id text is still being built (the word
    // index manager's, its progress shown, by default); false when the
    // user cancelled, and the find then searches nothing.
    using IndexBuildWait = std::function<bool(const std::string& id, QWidget* parent)>;
    void SetIndexBuildWait(IndexBuildWait wait) { m_buildWait = std::move(wait); }

private:
    // The hit row's point (a transcript hit's position).
    static CTranscriptPoint RowPoint(const SResultSetRow& row);
    // Index of the next (forward) or previous hit outside the visible span;
    // -1 without one.
    int64_t PickHit(bool forward);
    void ShowHits();
    void GoToHit(uint32_t index);

    std::string m_searchTerm;
    std::unique_ptr<TLookupTable<SResultSetRow>> m_searchResults;
    uint32_t m_currentHit = 0;
    IBaseContentDisplayRequest* m_displayRequest;
    SearchClientSource m_searchSource;
    IndexBuildWait m_buildWait;
};
