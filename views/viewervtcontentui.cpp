/*
 * Adds searching to the native-document window, using the document's word index. SearchFor gets an
 * engine from the search source, fills m_pResults with the hit rows, highlights them and scrolls
 * to the first. Find Next and Find Previous walk that table from m_nCurrentHit, passing over hits
 * already in view, and their update handlers run the same walk to decide whether the commands are
 * enabled. Reading a row moves the table's cursor, so the code here seeks before it reads.
 */
#include "views/viewervtcontentui.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "shell/contentfinddlg.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "views/wordindexclient.h"

#include <QApplication>

namespace {

constexpr char kViewerVTSource[] = "ViewerVTContentUI";

}  // namespace

// The base class's toolbar can carry these three buttons, but its own map has no entries for them;
// their handlers are supplied here.
QV_BEGIN_MESSAGE_MAP(CViewerVTContentUI, CVTContentUI)
    QV_ON_COMMAND(kCmdSearch, OnEditFind)
    QV_ON_COMMAND(kCmdFindNext, OnFindNext)
    QV_ON_COMMAND(kCmdFindPrevious, OnFindPrevious)
    QV_ON_UPDATE_COMMAND(kCmdFindNext, OnUpdateFindNext)
    QV_ON_UPDATE_COMMAND(kCmdFindPrevious, OnUpdateFindPrevious)
QV_END_MESSAGE_MAP()

CViewerVTContentUI::CViewerVTContentUI(QWidget* parent)
    : CVTContentUI(parent), m_searchSource(WordIndexSearchClient)
{
}

CViewerVTContentUI::~CViewerVTContentUI() = default;

void CViewerVTContentUI::OnEditFind()
{
    QWidget* main = QApplication::activeWindow();
    CContentFindDlg dialog(main != nullptr ? main : window());
    if (dialog.DoModal() != kIdContentFind)
        return;
    SearchFor(dialog.GetSearchText());
}

void CViewerVTContentUI::SearchFor(const std::string& term)
{
    // The index the word-index pane beside this window shows.
    m_strSearchFolder = GetSearchFilesFolder();
    // The content file as stored: the search source converts it.
    m_strSearchPath = GetContentFilePath();
    std::shared_ptr<CSearchSD> search =
        m_searchSource ? m_searchSource(m_strSearchFolder, GetContentId().GetIdText(), kSearchKindNative,
                                        m_strSearchPath)
                       : nullptr;
    // Returning here leaves the previous find's table and highlights in place, since neither has
    // been touched yet.
    if (!search) {
        MessageBoxF("%s", kNoSearchClient);
        return;
    }
    // The hits of the last find go with its table, found or not.
    ClearSearchHits();
    m_pResults = std::make_unique<TLookupTable<SResultSetRow>>();
    m_nCurrentHit = 0;
    const int32_t result = search->Search(term, *m_pResults, 0, 0);
    if (result != ESCR_OK) {
        SDLogPPErrorF("Error performing find in CViewerVTContentUI::OnSearch.  ESCResult = %d, term = %s "
                      "(void CViewerVTContentUI::OnEditFind(), %s, line %d)",
                      int(result), term.c_str(), kViewerVTSource, __LINE__);
        // An empty query from a term that did have text means its words were all dropped as
        // common, which gets its own message.
        MessageBoxF("%s", result == ESCR_QUERY_EMPTY && !term.empty() ? kAllCommon : kFindError);
        return;
    }
    // With no hits the table is dropped, so both step commands find null and are disabled.
    // m_strSearchTerm still holds the last term that had hits.
    if (m_pResults->GetRowCount() == 0) {
        MessageBoxF("%s", kNotFound);
        m_pResults.reset();
        return;
    }
    m_strSearchTerm = term;
    HighlightHits();
    ShowHit(0);
    m_nCurrentHit = 0;
}

bool CViewerVTContentUI::HitOffset(int32_t index, uint32_t& offset) const
{
    // The sign is checked before the cast, because -1 as a size_t would be a huge index.
    if (!m_pResults || index < 0 || !m_pResults->Seek(size_t(index)))
        return false;
    offset = m_pResults->Current().position;
    return true;
}

void CViewerVTContentUI::HighlightHits()
{
    if (!m_pResults)
        return;
    ClearSearchHits();
    for (size_t i = 0; m_pResults->Seek(i); ++i) {
        const uint32_t offset = m_pResults->Current().position;
        std::string word;
        const uint32_t end = m_viewer.ReadWordAt(offset, word);
        // No word was read at this offset, so there is no range to highlight.
        if (end <= offset)
            continue;
        try {
            m_viewer.AddAnnotation(0, 0, 0, kSearchHitColour, offset, end, CViewerTechWnd::kAnnotationHighlight);
        } catch (CSDException* caught) {
            // A hit the kit cannot place is left out; the others show.
            TakeException(caught);
        }
    }
}

void CViewerVTContentUI::ShowHit(int32_t index)
{
    uint32_t offset = 0;
    if (HitOffset(index, offset))
        m_viewer.ScrollToOffset(offset);
}

void CViewerVTContentUI::VisibleRange(uint32_t& first, uint32_t& last)
{
    first = m_viewer.GetFirstDisplayedOffset();
    last = m_viewer.GetLastDisplayedOffset();
    // An offset inside a header or footer does not mark where the visible body text begins or
    // ends, so the displayed page's own bound takes its place.
    const CViewerTechPageEntry& firstEntry = m_pages.FindPageByOffset(first);
    if (firstEntry.IsInSecondGroup(first) || firstEntry.IsInThirdGroup(first))
        first = m_pages.GetPageStartOffset(static_cast<uint32_t>(m_nDisplayedPage));
    const CViewerTechPageEntry& lastEntry = m_pages.FindPageByOffset(last);
    if (lastEntry.IsInSecondGroup(last) || lastEntry.IsInThirdGroup(last))
        last = m_pages.GetPageEndOffset(static_cast<uint32_t>(m_nDisplayedPage));
}

int32_t CViewerVTContentUI::PickHit(int32_t step)
{
    if (!m_pResults)
        return -1;
    const auto rows = static_cast<int64_t>(m_pResults->GetRowCount());
    uint32_t first = 0, last = 0;
    VisibleRange(first, last);
    // The current hit itself is not tested. With 5 rows, current hit 2 and step 1, rows 3 and 4
    // are tried; with step -1, rows 1 and 0. The 64-bit index keeps the addition from overflowing.
    for (int64_t i = int64_t(m_nCurrentHit) + step; i >= 0 && i < rows; i += step) {
        uint32_t offset = 0;
        if (!HitOffset(static_cast<int32_t>(i), offset))
            return -1;
        // Both bounds count as visible, so a hit exactly at first or last is passed over.
        if (offset < first || offset > last)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CViewerVTContentUI::NextHit()
{
    return PickHit(1);
}

int32_t CViewerVTContentUI::PreviousHit()
{
    return PickHit(-1);
}

void CViewerVTContentUI::OnFindNext()
{
    const int32_t hit = NextHit();
    if (hit < 0)
        return;
    HighlightHits();
    m_nCurrentHit = hit;
    ShowHit(hit);
}

void CViewerVTContentUI::OnFindPrevious()
{
    const int32_t hit = PreviousHit();
    if (hit < 0)
        return;
    HighlightHits();
    m_nCurrentHit = hit;
    ShowHit(hit);
}

void CViewerVTContentUI::OnUpdateFindNext(CCmdUI& ui)
{
    ui.Enable(NextHit() >= 0);
}

void CViewerVTContentUI::OnUpdateFindPrevious(CCmdUI& ui)
{
    ui.Enable(PreviousHit() >= 0);
}

bool CViewerDocumentVTWnd::Create(QWidget* parent)
{
    // The base OnCreate asks for the controller's data type to name the toolbar, so the controller
    // must be set before the window is made.
    SetContentCtrl(std::make_unique<CDocumentContentCtrl>(this));
    return CViewerVTContentUI::Create(parent);
}
