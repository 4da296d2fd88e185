/*
 * Carries out find in the transcript viewer, announces mouse selections and opens the signature
 * dialog. A find gets a search client, fills m_searchResults with hit rows, hands their points to
 * the display and goes to the first; Find Next and Find Previous then step through that same table
 * from m_currentHit. The table pointer is null before the first find and after one without hits,
 * so the stepping methods check it first. The table has one current row, which each reader places
 * with Seek before it calls Current.
 */
#include "views/viewertxui.h"

#include "base/sdlogger.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "adapters/ui/messagemap.h"
#include "shell/appmanager.h"
#include "shell/contentfinddlg.h"
#include "transcript/txfile.h"
#include "util/messagebox.h"
#include "views/contentui.h"
#include "views/wordindexclient.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

namespace {

constexpr const char kFindError[] = "Error performing find in transcript";
constexpr const char kNotFound[] = "Finished searching the transcript. The search term was not found.";
constexpr const char kAllCommon[] = "All of the search terms were common words so the search could not be performed";

std::shared_ptr<CSearchSD> WordIndexClient(const std::string& folder, const std::string& id, int kind,
                                           const std::string& path)
{
    return WordIndexSearchClient(folder, id, kind, path);
}

// Gives the part after the last slash, so "views/viewertxui.cpp" is logged as "viewertxui.cpp"; a
// path without a slash comes back whole. The result points into the argument and is good only as
// long as that is.
const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

// The display request is a plain pointer that this object does not own. It may be null: a find
// then keeps its table but puts no hits on display.
CViewerTxUI::CViewerTxUI(std::shared_ptr<CTXOptions> options, const CContentId& contentId,
                         ITranscriptSearchHitProvider* hitProvider, CTXFile* transcript,
                         IBaseContentDisplayRequest* displayRequest, ITxUiCmd* uiCmd,
                         const std::string& searchFilesFolder, LinkSource links)
    : CBaseTxUI(std::move(options), contentId, hitProvider, transcript, uiCmd, std::move(links)),
      m_displayRequest(displayRequest),
      m_searchSource(WordIndexClient),
      m_buildWait(WaitForWordIndexBuild)
{
    m_searchFilesFolder = searchFilesFolder;
    RegisterEvent(kViewerSelectionEvent, kViewerTextSelected);
    RegisterEvent(kViewerSelectionEvent, kViewerSelectionCleared);
}

CViewerTxUI::~CViewerTxUI()
{
    // The control goes first, while this class's overrides can still be called and its events are
    // still registered.
    Destroy();
    UnregisterAll();
}

void CViewerTxUI::OnSelectionChanged(bool byMouse)
{
    CBaseTxUI::OnSelectionChanged(byMouse);
    // Only a mouse selection goes on the bus; any other change ends with the base class's
    // handling.
    if (!byMouse)
        return;
    if (!HasSelection()) {
        CViewerSelectionEvent cleared(kViewerSelectionCleared);
        cleared.m_transcript = m_pTranscript;
        cleared.m_strContentId = m_contentId.GetIdText();
        Fire(&cleared);
        return;
    }
    CTranscriptRange range;
    GetSelection(range);
    const CTranscriptPoint& a = range.GetStart();
    const CTranscriptPoint& b = range.GetEnd();
    SDLogPPDebugF("TopEnd: %d:%d:%d", int(a.GetPage()), int(a.GetLine()), int(a.GetColumn()));
    SDLogPPDebugF("BottomEnd: %d:%d:%d", int(b.GetPage()), int(b.GetLine()), int(b.GetColumn()));
    CViewerSelectionEvent selected(kViewerTextSelected);
    selected.m_start = a;
    selected.m_end = b;
    if (m_pTranscript != nullptr) {
        // The event carries the range twice: as the transcript's own points and as converted here.
        // The conversion needs the transcript; without one these two fields keep their defaults.
        selected.m_startNumbered = m_pTranscript->ToPageNumberPoint(a);
        selected.m_endNumbered = m_pTranscript->ToPageNumberPoint(b);
    }
    selected.m_transcript = m_pTranscript;
    selected.m_strContentId = m_contentId.GetIdText();
    Fire(&selected);
}

void CViewerTxUI::OnSignatureClicked(int index)
{
    // The dialog counts the confirmed signatures only: the clicked one's
    // place among them.
    const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    // With signatures 0, 2 and 3 selected, a click on index 3 gives position 2. Without a manager
    // each signature counts, as in IsSignatureShown, and the position equals the index.
    int position = 0;
    for (int i = 0; i < index; ++i)
        if (manager == nullptr || manager->IsSignatureSelected(m_contentId.GetIdText(), i))
            ++position;
    DispatchGuarded([&] {
        CPubSignatureDlg dialog(m_contentId, nullptr, position, GetClientWidget(), 0, 0, 1);
        dialog.DoModal();
    });
}

void CViewerTxUI::OnRButtonDown(int, int)
{
    SetFocus();
}

bool CViewerTxUI::IsSignatureShown(int index)
{
    const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    return manager == nullptr || manager->IsSignatureSelected(m_contentId.GetIdText(), index);
}

// --- find ---

void CViewerTxUI::OnSearch()
{
    QWidget* main = QApplication::activeWindow();
    CContentFindDlg dialog(main ? main : GetParentWidget());
    if (dialog.DoModal() != kIdContentFind)
        return;
    SearchFor(dialog.GetSearchText());
}

void CViewerTxUI::SearchFor(const std::string& term)
{
    // Asking for the engine during a build would block the window with no
    // word of why: the wait shows the build's progress and can be cancelled.
    if (m_buildWait && !m_buildWait(m_contentId.GetIdText(), GetParentWidget())) {
        SDLogPPInfoF("CViewerTxUI::OnSearch - find cancelled while the word index of %s was built",
                     m_contentId.GetIdText().c_str());
        return;
    }
    std::shared_ptr<CSearchSD> search =
        m_searchSource ? m_searchSource(m_searchFilesFolder, m_contentId.GetIdText(), 1, m_transcriptPath) : nullptr;
    // Neither a cancelled wait nor a missing client touches the previous find: its hits and table
    // are replaced only once a client is there.
    if (!search) {
        SDLogPPErrorF("CViewerTxUI::OnSearch - NULL pSearch (%s, line %d)", FileName(__FILE__), __LINE__);
        MessageBoxF("%s", kFindError);
        return;
    }
    // The hits of the last find go with its table, found or not.
    if (m_displayRequest != nullptr)
        m_displayRequest->ClearSearchHits();
    m_searchResults = std::make_unique<TLookupTable<SResultSetRow>>();
    m_currentHit = 0;
    const int32_t result = search->Search(term, *m_searchResults, 0, 0);
    if (result == ESCR_OK && m_searchResults->GetRowCount() == 0) {
        MessageBoxF("%s", kNotFound);
        m_searchResults.reset();
        return;
    }
    if (result == ESCR_OK) {
        m_searchTerm = term;
        if (m_displayRequest != nullptr) {
            ShowHits();
            GoToHit(0);
        }
        m_currentHit = 0;
        return;
    }
    SDLogPPErrorF("Error performing find in CViewerTxUI::OnSearch.  ESCResult = %d, term = %s", int(result),
                  term.c_str());
    // An empty query from a term that was not empty means that no word of it was left to search
    // for; an empty term with the same result gets the general error.
    MessageBoxF("%s", result == ESCR_QUERY_EMPTY && !term.empty() ? kAllCommon : kFindError);
    m_searchResults.reset();
}

CTranscriptPoint CViewerTxUI::RowPoint(const SResultSetRow& row)
{
    return CTranscriptPoint(row.position);
}

// Puts the point of each row on display in place of the hits shown before. Seek fails past the
// last row, which ends the loop, at once for an empty table.
void CViewerTxUI::ShowHits()
{
    if (m_displayRequest == nullptr || !m_searchResults)
        return;
    m_displayRequest->ClearSearchHits();
    std::vector<CTranscriptPoint> points;
    points.reserve(m_searchResults->GetRowCount());
    for (size_t i = 0; m_searchResults->Seek(i); ++i)
        points.push_back(RowPoint(m_searchResults->Current()));
    m_displayRequest->AddSearchHitPoints(points, 0);
}

// An index outside the table leaves m_currentHit and the view as they are. The row is sought here
// by index because ShowHits and PickHit move the table's current row.
void CViewerTxUI::GoToHit(uint32_t index)
{
    if (!m_searchResults || !m_searchResults->Seek(index))
        return;
    m_currentHit = index;
    const CTranscriptPoint point = RowPoint(m_searchResults->Current());
    GoToPageLine(point.GetPage(), point.GetLine(), true, false);
}

// Starts from the hit last gone to, not from the lines on display, and passes over hits already
// visible. With 5 rows, m_currentHit 2 and row 3 on display, forward gives 4; with rows 3 and 4
// both on display it gives -1. There is no wrap at either end.
int64_t CViewerTxUI::PickHit(bool forward)
{
    if (!m_searchResults || m_searchResults->GetRowCount() == 0 || m_pTranscript == nullptr)
        return -1;
    uint32_t topPage = 0, topLine = 0, bottomPage = 0, bottomLine = 0;
    GetTopLine(topPage, topLine, 1);
    GetBottomLine(bottomPage, bottomLine, 1);
    const CTranscriptRange visible(CTranscriptPoint(topPage, topLine, 1), CTranscriptPoint(bottomPage, bottomLine, 255));
    const int64_t rows = int64_t(m_searchResults->GetRowCount());
    const int64_t step = forward ? 1 : -1;
    // The index is signed so that a step back from row 0 gives -1 and ends the loop; an unsigned
    // one would wrap to a huge row number.
    for (int64_t i = int64_t(m_currentHit) + step; i >= 0 && i < rows; i += step) {
        m_searchResults->Seek(size_t(i));
        if (!visible.Contains(RowPoint(m_searchResults->Current())))
            return i;
    }
    return -1;
}

void CViewerTxUI::FindNext()
{
    const int64_t pick = PickHit(true);
    if (pick < 0)
        return;
    ShowHits();
    GoToHit(uint32_t(pick));
}

void CViewerTxUI::FindPrevious()
{
    const int64_t pick = PickHit(false);
    if (pick < 0)
        return;
    ShowHits();
    GoToHit(uint32_t(pick));
}

// Makes the same pick as FindNext, so the command is enabled just when FindNext would move. It
// leaves m_currentHit alone but does move the table's current row.
bool CViewerTxUI::CanFindNext()
{
    return PickHit(true) >= 0;
}

bool CViewerTxUI::CanFindPrevious()
{
    return PickHit(false) >= 0;
}
