/*
 * Shows a document stored as page images: a toolbar above a view that works on an image document.
 * OnCreate makes the three and connects them, so it must run before Open, which loads the file and
 * throws a CPubContentOpenException with a reason code when that fails. Search hits come in with
 * page numbers from 1 and become hilites with page indexes from 0. CDocumentImageWnd adds the
 * content control and the text query for a document page.
 */
#include "views/imagecontentui.h"

#include "base/sdlogger.h"
#include "bundlebuild/docctlr.h"
#include "base/lascii.h"
#include "shell/appmanager.h"
#include "views/imagedoc.h"
#include "views/imagetoolbar.h"
#include "views/imageview.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr char kOpenTag[] = "<OpenContentErr>";
constexpr char kCloseTag[] = "</OpenContentErr>";

// Restores the cursor in its destructor, so it also comes back when Open leaves by an exception.
// Copying is barred because a copy would restore twice for one override.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

}  // namespace

// Reads the reason word between the two tags, ignoring case and surrounding blanks: eOpenFailInUse
// gives 4. Text that lacks either tag, or holds an unknown word, gives CouldNotOpen.
int32_t OpenContentReasonFromImageError(const std::string& text)
{
    const size_t open = sizeof kOpenTag - 1;
    // The opening tag must stand at the very start. Text shorter than the tag, even empty, simply
    // compares unequal.
    if (text.compare(0, open, kOpenTag) != 0)
        return static_cast<int32_t>(ContentOpenReason::CouldNotOpen);
    const size_t close = text.find(kCloseTag, open);
    if (close == std::string::npos)
        return static_cast<int32_t>(ContentOpenReason::CouldNotOpen);
    const std::string word = Trimmed(text.substr(open, close - open));
    static const struct {
        const char* word;
        int32_t reason;
    } kWords[] = {{"eOpenFailNoFile", 2},
                  {"eOpenFailAccess", 3},
                  {"eOpenFailInUse", 4},
                  {"eOpenFailResource", 5},
                  {"eOpenFailContentDamaged", 6}};
    for (const auto& w : kWords)
        if (QVFC::AsciiEqualNoCase(word, w.word))
            return w.reason;
    return static_cast<int32_t>(ContentOpenReason::CouldNotOpen);
}

// ---- image content window ---------------------------------------------------------

CImageContentUI::CImageContentUI(QWidget* parent) : CContentUICXTPWnd(parent)
{
    // Start state: nothing asked yet and the stored answer stale. CreateImageContentWnd of the
    // page overwrites all three once the document data is known.
    m_bChecked = false;
    m_bHasText = false;
    m_bStale = true;
    // The window's own image toolbar takes the place of the site's bar.
    if (GetCommandBars() != nullptr)
        GetCommandBars()->hide();
}

// Left to Qt's clean-up of child widgets, the view would go only in the QWidget destructor, after
// the member m_pDoc.
CImageContentUI::~CImageContentUI()
{
    SDLogPPDebug("virtual CImageContentUI::~CImageContentUI()");
    UnsubscribeAll();
    // The view goes before its document.
    delete m_pView;
    m_pView = nullptr;
    m_pDoc.reset();
    delete m_pToolBar;
    m_pToolBar = nullptr;
}

CPubImageView* CImageContentUI::CreateView()
{
    return new CPubImageView(this);
}

int CImageContentUI::OnCreate()
{
    if (CContentUICXTPWnd::OnCreate() == -1)
        return -1;
    if (GetControllerDataType() == CPubDataTypes::Document)
        m_strOwnerWord = "Document";

    CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
    const bool withFind = app != nullptr && app->IsViewerEdition();
    m_pToolBar = new CImageDocumentToolBar(m_strOwnerWord, this);
    m_pToolBar->Create(this, withFind);

    m_pView = CreateView();
    // On this and the next failure the toolbar stays; the destructor deletes it.
    if (m_pView == nullptr)
        return -1;
    m_pView->setGeometry(0, 0, 100, 100);
    m_pView->SetDlgCtrlID(0);
    if (!m_pView->CreateWnd()) {
        delete m_pView;
        m_pView = nullptr;
        return -1;
    }
    m_pView->show();

    m_pDoc = std::make_unique<CPubImageDoc>();
    // The document gets the content control as it is now, so the control must be set before the
    // window is created, as CDocumentImageWnd::Create does.
    m_pDoc->SetContentCtrl(GetContentCtrl());
    m_pView->SetDocument(m_pDoc.get());
    m_pView->SetToolBarControls(m_pToolBar->ZoomPercentBox(), m_pToolBar->PageNumberBox());
    LayoutChildren();
    return 0;
}

void CImageContentUI::resizeEvent(QResizeEvent* event)
{
    CContentUICXTPWnd::resizeEvent(event);
    LayoutChildren();
}

// The toolbar takes its preferred height and the view the rest. With a bar 30 high in a window 20
// high, the view gets height 0, not -10.
void CImageContentUI::LayoutChildren()
{
    int top = 0;
    if (m_pToolBar != nullptr) {
        top = m_pToolBar->sizeHint().height();
        m_pToolBar->setGeometry(0, 0, width(), top);
        m_pToolBar->update();
    }
    if (m_pView != nullptr)
        m_pView->setGeometry(0, top, width(), std::max(0, height() - top));
}

// The view is offered a command before the document.
std::vector<CCmdTarget*> CImageContentUI::RouteBefore() const
{
    std::vector<CCmdTarget*> route;
    if (m_pView != nullptr)
        route.push_back(m_pView);
    if (m_pDoc)
        route.push_back(m_pDoc.get());
    return route;
}

void CImageContentUI::Open(const pathfs::FilePath& path, const std::string& title)
{
    SDLogPPDebug("virtual void CImageContentUI::Open(const CString&, const CString&)");
    CWaitCursor wait;
    const std::string& native = path.Native().native();
    CContentUI::Open(path, title);
    if (m_pDoc && m_pDoc->OnOpenDocument(native)) {
        m_pDoc->SetTitle(title);
        if (m_pView != nullptr)
            m_pView->OnInitialUpdate();
        // The page number and zoom show at once, not at the next idle pass.
        if (m_pView != nullptr) {
            CCmdUI zoom(CQvImageView::kCmdZoomPercent), page(CQvImageView::kCmdPageNumber);
            m_pView->OnUpdateZoomPercent(zoom);
            m_pView->OnUpdatePageNumber(page);
        }
        if (m_pToolBar != nullptr)
            m_pToolBar->UpdateButtons();
        return;
    }
    // Without an image document the text is empty, which yields CouldNotOpen. The exception is
    // thrown by pointer, so handlers must catch it by pointer.
    const int32_t reason = OpenContentReasonFromImageError(m_pDoc ? m_pDoc->GetLastErrorText() : std::string());
    throw new CPubContentOpenException(GetContentId().GetNumber(), GetContentDataType(), reason);
}

// Rows come from an index file: a page the document lacks is not hilited.
bool CImageContentUI::IsDocumentPage(int32_t pageNumber) const
{
    CQvImage* image = m_pDoc != nullptr ? m_pDoc->Image() : nullptr;
    // Page numbers count from 1: with 10 pages, 1 to 10 pass, and 0 and 11 do not.
    return image != nullptr && image->IsLoaded() && pageNumber >= 1 && pageNumber <= image->GetPageCount();
}

bool CImageContentUI::DisplayLocation(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t page)
{
    if (kind != kLocationPageRect || !m_pDoc || !IsDocumentPage(page))
        return false;
    const auto u = [](int32_t v) { return float(static_cast<uint32_t>(v)); };
    // The arguments are a top, b bottom, c left and d right. With a 100, b 120, c 50, d 200 and
    // page 3, the hilite lies on page index 2 at x 50, y 100, 150 wide and 20 high. Coordinates
    // are read as unsigned, so a negative one becomes a very large value.
    CSearchHitHilite hit(kSearchHitColour, page - 1, {u(c), u(a), u(d) - u(c), u(b) - u(a)});
    hit.m_scale = m_pDoc->GetHiliteScale();
    m_pDoc->ScrollViewsToHilite(hit);
    return true;
}

// Adds to the hilites already there; clearing is left to ClearSearchHits. Hits on pages the
// document lacks are skipped, and the result is still true, even if none was added.
bool CImageContentUI::ShowPageHits(const std::vector<CPageHitRect>& hits, int32_t)
{
    if (!m_pDoc)
        return false;
    for (const CPageHitRect& h : hits) {
        if (!IsDocumentPage(h.page))
            continue;
        auto hilite = std::make_shared<CSearchHitHilite>(
            kSearchHitColour, h.page - 1,
            QvImage::RectF{float(h.left), float(h.top), float(h.right - h.left), float(h.bottom - h.top)});
        hilite->m_scale = 1.0f;
        m_pDoc->AddHilite(hilite);
    }
    return true;
}

void CImageContentUI::ClearSearchHits()
{
    if (!m_pDoc)
        return;
    // The prototype only describes what to remove: its page index -1 matches no real page, as
    // those start at 0.
    CSearchHitHilite prototype(kHitPrototypeColour, -1, {});
    m_pDoc->RemoveHilitesOfKind(prototype);
}

// ---- document page flavour --------------------------------------------------------

bool CDocumentImageWnd::Create(QWidget* parent)
{
    SetContentCtrl(std::make_unique<CDocumentContentCtrl>(this));
    if (parent != nullptr) {
        setParent(parent);
        setGeometry(parent->rect());
    }
    return CreateWnd();
}

// Asks the document controller afresh on each call, which is how a finished OCR run becomes
// visible to the page. A document the controller does not find counts as having no text.
bool CDocumentImageWnd::QueryHasText()
{
    cui::CDocumentData data;
    if (!cui::CPubDocController::GetInstance()->GetDocument(GetContentId(), data))
        return false;
    return data.bOcr;
}
