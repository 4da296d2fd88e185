/*
 * Adds text search to the image view of an exhibit. A find fills a table of result rows, each
 * holding a page and a rectangle; the rows become highlights on the document, and the view scrolls
 * to the first hit. Find next and find previous move m_nCurrentHit through that table, passing
 * over hits that are already in view. The commands depend on whether the document has OCR text, an
 * answer the view caches and the content window makes it forget when the document changes or OCR
 * finishes.
 */
#include "views/viewerdocwnd.h"

#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundlebuild/docctlr.h"
#include "adapters/ui/messagemap.h"
#include "shell/contentfinddlg.h"
#include "util/messagebox.h"
#include "views/docpage.h"
#include "views/imagedoc.h"
#include "views/wordindexclient.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr char kViewerImageSource[] = "ViewerImageView";

// Reads a 16-bit value at a byte offset, low byte first, with shifts, so the host's byte order
// plays no part. Offset 10 is field 10 / 4 = 2 at shift 8 * (10 % 4) = 16, so a field of
// 0x00070000 gives 7. The cast to unsigned keeps a negative field from smearing its sign bit.
uint16_t RowWord(const SResultSetRow& row, int byte)
{
    const auto at = [&](int b) { return (uint32_t(row.nField[b / 4]) >> (8 * (b % 4))) & 0xFFu; };
    return uint16_t(at(byte) | (at(byte + 1) << 8));
}

// The counterpart of RowWord. Each target byte is cleared before the new one is put in, so the
// other bytes of the field survive. Writing 0x0102 at offset 12 puts 0x02 in the lowest byte of
// field 3 and 0x01 in the byte above it.
void SetRowWord(SResultSetRow& row, int byte, uint16_t value)
{
    for (int b = byte; b < byte + 2; ++b) {
        const uint32_t shift = 8 * uint32_t(b % 4);
        uint32_t field = uint32_t(row.nField[b / 4]);
        field = (field & ~(0xFFu << shift)) | (uint32_t((value >> (8 * (b - byte))) & 0xFFu) << shift);
        row.nField[b / 4] = int32_t(field);
    }
}

// A document whose record cannot be fetched counts as having no text.
bool HasOcrText(const CContentId& id)
{
    cui::CDocumentData data;
    return cui::CPubDocController::GetInstance()->GetDocument(id, data) && data.bOcr;
}

}  // namespace

// The five words lie one after another from byte 10 to byte 19. They are unsigned, so a value read
// here is between 0 and 65535.
SImageHitRow ImageHitFromRow(const SResultSetRow& row)
{
    return {RowWord(row, 10), RowWord(row, 12), RowWord(row, 14), RowWord(row, 16), RowWord(row, 18)};
}

// Undoes ImageHitFromRow for values from 0 to 65535. Larger ones lose their high bits: 65537 reads
// back as 1.
SResultSetRow RowFromImageHit(const SImageHitRow& hit)
{
    SResultSetRow row;
    SetRowWord(row, 10, uint16_t(hit.page));
    SetRowWord(row, 12, uint16_t(hit.left));
    SetRowWord(row, 14, uint16_t(hit.top));
    SetRowWord(row, 16, uint16_t(hit.right));
    SetRowWord(row, 18, uint16_t(hit.bottom));
    return row;
}

// ---- view -------------------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CViewerImageView, CPubImageView)
    QV_ON_COMMAND(kCmdSearch, OnEditFind)
    QV_ON_COMMAND(kCmdFindNext, OnFindNext)
    QV_ON_COMMAND(kCmdFindPrevious, OnFindPrevious)
    QV_ON_UPDATE_COMMAND(kCmdSearch, OnUpdateEditFind)
    QV_ON_UPDATE_COMMAND(kCmdFindNext, OnUpdateFindNext)
    QV_ON_UPDATE_COMMAND(kCmdFindPrevious, OnUpdateFindPrevious)
QV_END_MESSAGE_MAP()

CViewerImageView::CViewerImageView(QWidget* parent)
    : CPubImageView(parent),
      m_searchSource(BundleExhibitSearchClient)
{
}

CViewerImageView::~CViewerImageView() = default;

// The update handlers call this, so the record is fetched once and then remembered. With no
// document the answer is false but is not stored, so a later call can still look it up.
bool CViewerImageView::DocumentHasOcrText() const
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr)
        return false;
    if (!m_hasOcr)
        m_hasOcr = HasOcrText(doc->GetContentId());
    return *m_hasOcr;
}

void CViewerImageView::OnInitialUpdate()
{
    CPubImageView::OnInitialUpdate();
    // The document now names its exhibit: its record is read here, once.
    m_hasOcr.reset();
    DocumentHasOcrText();
}

void CViewerImageView::OnEditFind()
{
    QWidget* main = QApplication::activeWindow();
    CContentFindDlg dialog(main != nullptr ? main : window());
    // Any other way out of the dialog leaves the earlier hits and their highlights in place.
    if (dialog.DoModal() != kIdContentFind)
        return;
    SearchFor(dialog.GetSearchText());
}

void CViewerImageView::SearchFor(const std::string& term)
{
    CPubImageDoc* doc = GetPubDocument();
    const std::string id = doc != nullptr ? doc->GetContentId().GetIdText() : std::string();
    // An unset search source and one that answers null are handled alike. This happens before the
    // old hits are removed, so they stay usable after this error.
    std::shared_ptr<CSearchSD> search = m_searchSource ? m_searchSource(id, kSearchKindImage) : nullptr;
    if (!search) {
        SDLogPPErrorF("CViewerImageView::OnSearch - NULL pSearch (void CViewerImageView::OnEditFind(), %s, line %d)",
                      kViewerImageSource, __LINE__);
        MessageBoxF("%s", kFindError);
        return;
    }
    // The hits of the last find go with its table, found or not.
    RemoveHitHilites();
    m_pResults = std::make_unique<TLookupTable<SResultSetRow>>();
    m_nCurrentHit = 0;
    const int32_t result = search->Search(term, *m_pResults, 0, 0);
    if (result != ESCR_OK) {
        SDLogPPErrorF("Error performing find in CViewerImageView::OnSearch.  ESCResult = %d, term = %s "
                      "(void CViewerImageView::OnEditFind(), %s, line %d)",
                      int(result), term.c_str(), kViewerImageSource, __LINE__);
        // ESCR_QUERY_EMPTY for a term that was actually typed gets a message of its own; an empty
        // term gets the general error.
        MessageBoxF("%s", result == ESCR_QUERY_EMPTY && !term.empty() ? kAllCommon : kFindError);
        // Dropping the table is what marks the absence of hits: RowAt and PickHit test the pointer
        // first, so find next and find previous become disabled.
        m_pResults.reset();
        return;
    }
    if (m_pResults->GetRowCount() == 0) {
        MessageBoxF("%s", kNotFound);
        m_pResults.reset();
        return;
    }
    m_strSearchTerm = term;
    AddHitHilites();
    ShowHit(0);
    m_nCurrentHit = 0;
}

// The sign is tested before the cast, since -1 as a size_t would be a huge index. Seek moves the
// table's current row even though this method is const. On false, hit is left unchanged.
bool CViewerImageView::RowAt(int32_t index, SImageHitRow& hit) const
{
    if (!m_pResults || index < 0 || !m_pResults->Seek(size_t(index)))
        return false;
    hit = ImageHitFromRow(m_pResults->Current());
    return true;
}

// Rows come from the index: a page the document lacks is not touched.
bool CViewerImageView::IsShowablePage(int32_t pageNumber) const
{
    return IsLoaded() && pageNumber >= 1 && pageNumber <= Image()->GetPageCount();
}

void CViewerImageView::AddHitHilites()
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr || !m_pResults)
        return;
    // Added again on every step: the earlier ones go first, so the hits
    // never pile up.
    RemoveHitHilites();
    // The loop ends when Seek fails, at the first index past the last row.
    for (size_t i = 0; m_pResults->Seek(i); ++i) {
        const SImageHitRow hit = ImageHitFromRow(m_pResults->Current());
        if (!IsShowablePage(hit.page))
            continue;
        // Rows count pages from 1 and highlights from 0, so page 3 becomes 2. A rectangle with its
        // edges reversed gets size zero instead of a negative one: left 50 and right 40 give width
        // 0.
        auto hilite = std::make_shared<CSearchHitHilite>(
            CImageContentUI::kSearchHitColour, hit.page - 1,
            QvImage::RectF{float(hit.left), float(hit.top), float(std::max(0, hit.right - hit.left)),
                           float(std::max(0, hit.bottom - hit.top))});
        hilite->m_scale = 1.0f;
        doc->AddHilite(hilite);
    }
}

void CViewerImageView::RemoveHitHilites()
{
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr)
        return;
    // The prototype only tells the document which kind to remove; its page of -1 and empty
    // rectangle describe no real hit.
    CSearchHitHilite prototype(CImageContentUI::kHitPrototypeColour, -1, {});
    doc->RemoveHilitesOfKind(prototype);
    viewport()->update();
}

// The highlight built here is temporary: it is never added to the document and only tells
// ScrollToHilite where to go. A bad index or page leaves the view where it is.
void CViewerImageView::ShowHit(int32_t index)
{
    SImageHitRow hit;
    CPubImageDoc* doc = GetPubDocument();
    if (doc == nullptr || !RowAt(index, hit) || !IsShowablePage(hit.page))
        return;
    CSearchHitHilite hilite(CImageContentUI::kSearchHitColour, hit.page - 1,
                            QvImage::RectF{float(hit.left), float(hit.top), float(std::max(0, hit.right - hit.left)),
                                           float(std::max(0, hit.bottom - hit.top))});
    hilite.m_scale = doc->GetHiliteScale();
    ScrollToHilite(hilite);
}

// Finds the next hit worth moving to; step is 1 or -1. With row 4 current, rows 5 and 6 in view on
// the shown page and row 7 on another page, a step of 1 gives 7. The answer is -1 when no row is
// left in that direction or all those left are already in view.
int32_t CViewerImageView::PickHit(int32_t step) const
{
    if (!m_pResults || !IsLoaded())
        return -1;
    const int32_t rows = int32_t(std::min<size_t>(m_pResults->GetRowCount(), INT32_MAX));
    const int32_t first = m_nCurrentHit + step;
    SImageHitRow hit;
    if (first < 0 || first >= rows || !RowAt(first, hit))
        return -1;
    const int32_t shownPage = Image()->GetPage() + 1;
    // A hit on another page cannot be in view, so it is taken without measuring.
    if (hit.page != shownPage)
        return first;

    // What is on display, in the rows' units.
    QvImage::RectF visible = ViewRectToImage(QRect(QPoint(0, 0), viewport()->size()));
    CPubImageDoc* doc = GetPubDocument();
    // Dividing by the scale brings the view into row units: at scale 2, a width of 400 becomes
    // 200. A missing document or a scale of zero or less counts as 1, which avoids a division by
    // zero.
    const float scale = doc != nullptr && doc->GetHiliteScale() > 0 ? doc->GetHiliteScale() : 1.0f;
    visible = {visible.X / scale, visible.Y / scale, visible.Width / scale, visible.Height / scale};
    const auto isVisible = [&](float x, float y) {
        return x >= visible.X && x <= visible.X + visible.Width && y >= visible.Y && y <= visible.Y + visible.Height;
    };
    for (int32_t i = first; i >= 0 && i < rows; i += step) {
        RowAt(i, hit);
        // Only the bottom right corner is tested, so a hit that is cut off at the right or bottom
        // edge of the view still counts as a place to go.
        if (hit.page != shownPage || !isVisible(float(hit.right), float(hit.bottom)))
            return i;
    }
    return -1;
}

// Leaves m_nCurrentHit alone, so the update handlers can ask without moving the search.
int32_t CViewerImageView::NextHit() const
{
    return PickHit(1);
}

int32_t CViewerImageView::PreviousHit() const
{
    return PickHit(-1);
}

// Without a further hit, both the view and the current index stay as they are. Otherwise the
// highlights are rebuilt from the table before the view scrolls.
void CViewerImageView::OnFindNext()
{
    const int32_t next = NextHit();
    if (next < 0)
        return;
    AddHitHilites();
    m_nCurrentHit = next;
    ShowHit(next);
}

void CViewerImageView::OnFindPrevious()
{
    const int32_t previous = PreviousHit();
    if (previous < 0)
        return;
    AddHitHilites();
    m_nCurrentHit = previous;
    ShowHit(previous);
}

void CViewerImageView::OnUpdateEditFind(CCmdUI& ui)
{
    ui.Enable(DocumentHasOcrText());
}

// The OCR test comes first, so a document without text is never searched for a next hit.
void CViewerImageView::OnUpdateFindNext(CCmdUI& ui)
{
    ui.Enable(DocumentHasOcrText() && NextHit() >= 0);
}

void CViewerImageView::OnUpdateFindPrevious(CCmdUI& ui)
{
    ui.Enable(DocumentHasOcrText() && PreviousHit() >= 0);
}

// ---- content windows --------------------------------------------------------------

CViewerImageContentUI::CViewerImageContentUI(QWidget* parent) : CImageContentUI(parent)
{
    Subscribe(DrxEventType::kBundleDocument, DrxEventCode::kChanged);
    Subscribe(DrxEventType::kOCRUI, CDocumentPageWnd::kOcrFinishedCode);
}

CViewerImageContentUI::~CViewerImageContentUI()
{
    UnsubscribeAll();
}

// A document change counts only when its id matches this window's exhibit. The end of an OCR run
// is not matched to a document, so it makes the view forget its record whichever document was
// processed.
void CViewerImageContentUI::Consume(CDrxEvent* event)
{
    CViewerImageView* view = GetViewerImageView();
    if (event == nullptr || view == nullptr)
        return;
    if (event->GetType() == DrxEventType::kBundleDocument && event->GetCode() == DrxEventCode::kChanged) {
        auto* changed = dynamic_cast<CPubBundleDocumentEvent*>(event);
        if (changed != nullptr && changed->GetContentId().GetIdText() == GetContentId().GetIdText())
            view->ForgetDocumentRecord();
    } else if (event->GetType() == DrxEventType::kOCRUI && event->GetCode() == CDocumentPageWnd::kOcrFinishedCode) {
        view->ForgetDocumentRecord();
    }
}

CPubImageView* CViewerImageContentUI::CreateView()
{
    return new CViewerImageView(this);
}

// Null when there is no view yet or when it is of another class, which is why Consume tests it.
CViewerImageView* CViewerImageContentUI::GetViewerImageView() const
{
    return dynamic_cast<CViewerImageView*>(GetImageView());
}

bool CViewerDocumentImageWnd::Create(QWidget* parent)
{
    SetContentCtrl(std::make_unique<CDocumentContentCtrl>(this));
    if (parent != nullptr) {
        // The parent is set first because a child's geometry is relative to its parent; the window
        // then covers the parent's whole area. Without a parent, position and size are left alone.
        setParent(parent);
        setGeometry(parent->rect());
    }
    return CreateWnd();
}

// Fetches the record on each call, unlike the view's cached answer, so it needs no reset when the
// document changes.
bool CViewerDocumentImageWnd::QueryHasText()
{
    return HasOcrText(GetContentId());
}
