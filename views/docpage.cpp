/*
 * Builds the tab page of one bundle document and decides when its word-index column shows.
 * OnCreate fetches the document's data, makes the splitter, puts an image or native pane on the
 * left and the word index on the right, adds the header and then opens the content. Once the
 * splitter exists, a failed step clears everything through DestroyChildren. Later changes arrive
 * through Consume: the page handles renames and hands the event on to its helper base, which
 * re-evaluates the column on option changes and finished OCR runs. The pane pointers refer to
 * children of the splitter, so they must be cleared whenever it is deleted.
 */
#include "views/docpage.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/bundlerecords.h"
#include "bundlebuild/docctlr.h"
#include "shell/appmanager.h"
#include "shell/chrome.h"
#include "shell/optionscontroller.h"
#include "views/imagecontentui.h"
#include "views/txpage.h"
#include "views/vtcontentui.h"

#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kDocPageSource[] = "DocumentPageWnd";
// Goes into each creation-failure entry, whichever build step reports it, so the message and line
// number are what tell the steps apart.
constexpr char kOnCreate[] = "virtual int CDocumentPageWnd::OnCreate(LPCREATESTRUCT)";
constexpr int kContentPaneWidth = 500;
constexpr int kWordIndexPaneWidth = 200;
constexpr int kPaneHeight = 200;

bool IsViewerEdition()
{
    CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
    // quorant is the viewer: without a manager, behave as it does.
    return app == nullptr || app->IsViewerEdition();
}

}  // namespace

// ---- helper ---------------------------------------------------------------------

CVTImageTabPageWndHelper::CVTImageTabPageWndHelper()
{
    Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode);
}

CVTImageTabPageWndHelper::~CVTImageTabPageWndHelper()
{
    UnsubscribeAll();
}

// The text test can only rule the column out; the options and the edition then decide. With text
// and just one of the two options set, the publisher edition gets true and the viewer false; with
// both set, either gets true.
bool CVTImageTabPageWndHelper::WantsWordIndexColumn()
{
    COptionsController* controller = COptionsController::ExistingInstance();
    if (controller == nullptr)
        return false;
    const CWordIndexDisplayOptions* options = controller->GetWordIndexDisplayOptions();
    // A missing options object counts as both options off, which leaves the decision to the
    // edition.
    const bool general = options != nullptr && options->GeneralWIDisplay;
    const bool document = options != nullptr && options->DocumentWIDisplay;

    CVTImageContentUIHelper* helper = m_pContentHelper;
    // A helper whose text state is not yet known skips this block, so the column is judged as if
    // the document had text. A page with no helper gets no column.
    if (helper == nullptr || helper->IsTextKnown()) {
        if (helper == nullptr)
            return false;
        // The stale flag stays set: every later evaluation asks again.
        if (helper->m_bStale)
            helper->m_bHasText = helper->QueryHasText();
        if (!helper->m_bHasText)
            return false;
    }
    if (general && document)
        return true;
    return !IsViewerEdition();
}

void CVTImageTabPageWndHelper::EvaluateWordIndexColumn()
{
    // Without a controller the column is left as it is, whereas the answer of WantsWordIndexColumn
    // would be false and hide it.
    if (GetSplitter() == nullptr || COptionsController::ExistingInstance() == nullptr)
        return;
    ShowWordIndexColumn(WantsWordIndexColumn());
}

void CVTImageTabPageWndHelper::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    if (event->GetType() == DrxEventType::kOptionsController && event->GetCode() == kOptionsChangedCode) {
        // The kind is checked too, so an option change that does not concern the word index leaves
        // the column alone.
        auto* changed = dynamic_cast<COptionsControllerEvent*>(event);
        if (changed != nullptr && changed->GetKind() == kOptionsKindWordIndexDisplay)
            EvaluateWordIndexColumn();
    } else if (event->GetType() == DrxEventType::kOCRUI && event->GetCode() == CDocumentPageWnd::kOcrFinishedCode) {
        // Set before the evaluation, so that WantsWordIndexColumn asks QueryHasText instead of
        // using the stored value. The event is not matched to a document: a run on another exhibit
        // causes a fresh query here as well.
        if (m_pContentHelper != nullptr)
            m_pContentHelper->m_bStale = true;
        EvaluateWordIndexColumn();
    }
}

// ---- page -----------------------------------------------------------------------

CDocumentPageWnd::CDocumentPageWnd() : CDocumentPageWnd(CContentId()) {}

// The OCR event is subscribed here but handled in the helper's Consume. The options event is
// already subscribed by the helper's constructor, which runs first.
CDocumentPageWnd::CDocumentPageWnd(const CContentId& id) : m_contentId(id)
{
    SDLogPPDebug("CDocumentPageWnd::CDocumentPageWnd(const CContentId&)");
    Subscribe(DrxEventType::kBundleDocument, DrxEventCode::kChanged);
    Subscribe(DrxEventType::kOCRUI, kOcrFinishedCode);
}

// Unsubscribing cannot be left to the helper's destructor: by then the page's members are gone and
// its overrides of GetSplitter and ShowWordIndexColumn no longer apply.
CDocumentPageWnd::~CDocumentPageWnd()
{
    SDLogPPDebug("virtual CDocumentPageWnd::~CDocumentPageWnd()");
    UnsubscribeAll();
}

// The level is tested before the text is put together, so a quiet logger costs no string building.
void CDocumentPageWnd::LogCreateFailure(const char* message, const char* source, int line)
{
    CSDLogger* logger = CSDLogger::GetLogger();
    if (logger == nullptr || !logger->LoggingAtLevel(0))
        return;
    SDLogPPDebug(std::string(message) + "\t" + source + " " + std::to_string(line) + " " + kOnCreate);
}

// Null before a pane exists and also for a native document; GetVTWnd mirrors it for an image
// document.
CImageContentUI* CDocumentPageWnd::GetImageWnd() const
{
    return dynamic_cast<CImageContentUI*>(m_pContentWidget);
}

CVTContentUI* CDocumentPageWnd::GetVTWnd() const
{
    return dynamic_cast<CVTContentUI*>(m_pContentWidget);
}

// m_pWordIndexWnd is set only after CreateWnd succeeds, so other methods do not see a pane that
// failed. addWidget appends, which puts this pane to the right of the content pane OnCreate made
// before it.
bool CDocumentPageWnd::CreateWordIndexWindow()
{
    auto* pane = new CPubWordIndexWnd(m_pSplitter);
    pane->resize(kWordIndexPaneWidth, kPaneHeight);
    m_pSplitter->addWidget(pane);
    if (!pane->CreateWnd()) {
        delete pane;
        LogCreateFailure("Failed CQvSplitterWnd::CreateView(CQvWordIndex)", kDocPageSource, __LINE__);
        return false;
    }
    m_pWordIndexWnd = pane;
    return true;
}

// Create is given the splitter as parent; insertWidget then fixes the position at 0, where
// CreateImageContentWnd looks for the window. The content pointers stay null until that second
// step.
bool CDocumentPageWnd::CreateImageWnd()
{
    auto* wnd = new CDocumentImageWnd(nullptr);
    wnd->resize(kContentPaneWidth, kPaneHeight);
    if (!wnd->Create(m_pSplitter)) {
        delete wnd;
        LogCreateFailure("Failed CQvSplitterWnd::CreateView(CDocumentImageWnd)", kDocPageSource, __LINE__);
        return false;
    }
    m_pSplitter->insertWidget(0, wnd);
    return true;
}

bool CDocumentPageWnd::CreateImageContentWnd(bool hasText)
{
    auto* wnd = m_pSplitter->count() > 0 ? dynamic_cast<CImageContentUI*>(m_pSplitter->widget(0)) : nullptr;
    if (wnd == nullptr) {
        LogCreateFailure("Failed downcast of CQvSplitterWnd pane 0 to CImageContentUI", kDocPageSource, __LINE__);
        return false;
    }
    // Records the text question as answered with the value OnCreate took from the document data.
    // The stored answer serves until m_bStale is set again, as a finished OCR run does.
    wnd->m_bChecked = true;
    wnd->m_bHasText = hasText;
    wnd->m_bStale = false;
    m_pContentWnd = wnd;
    m_pContentWidget = wnd;
    m_pContentHelper = wnd;
    return true;
}

bool CDocumentPageWnd::CreateVTWnd()
{
    auto* wnd = new CDocumentVTWnd(nullptr);
    wnd->resize(kContentPaneWidth, kPaneHeight);
    if (!wnd->Create(m_pSplitter)) {
        delete wnd;
        LogCreateFailure("Failed CQvSplitterWnd::CreateView(CDocumentVTWnd)", kDocPageSource, __LINE__);
        return false;
    }
    m_pSplitter->insertWidget(0, wnd);
    return TakeVTWnd();
}

// Unlike the image case, the helper's text flags are left as the window set them. When the cast
// fails the window stays in the splitter, and OnCreate removes both.
bool CDocumentPageWnd::TakeVTWnd()
{
    auto* wnd = m_pSplitter->count() > 0 ? dynamic_cast<CVTContentUI*>(m_pSplitter->widget(0)) : nullptr;
    if (wnd == nullptr) {
        LogCreateFailure("Failed downcast of CQvSplitterWnd pane 0 to CVTContentUI", kDocPageSource, __LINE__);
        return false;
    }
    m_pContentWnd = wnd;
    m_pContentWidget = wnd;
    m_pContentHelper = wnd;
    return true;
}

// Returns 0 on success and -1 on failure, except that a CPubContentOpenException leaves as an
// exception, so the caller can read its reason.
int CDocumentPageWnd::OnCreate()
{
    if (CTabPageWnd::OnCreate() == -1) {
        LogCreateFailure("Failed CTabPageWnd::Create()", kDocPageSource, __LINE__);
        return -1;
    }
    cui::CDocumentData data;
    if (!cui::CPubDocController::GetInstance()->GetDocument(m_contentId, data)) {
        LogCreateFailure("Failed to GetDocumentData", kDocPageSource, __LINE__);
        return -1;
    }
    m_strTitle = data.strTitle;
    if (m_strTitle.empty()) {
        // A package without a title of its own: the bundle's name for it.
        CBundleManager* manager = CBundleManager::ExistingInstance();
        CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
        CPubBundleExhibit record;
        if (bundle != nullptr && bundle->GetExhibit(m_contentId, record))
            m_strTitle = record.strExhibitTitle.empty() ? record.strExhibitName : record.GetDisplayName();
    }
    SetFrameTitle(m_strTitle);

    // Stored in the member before CreateWnd, so that DestroyChildren can delete it if that call
    // fails.
    m_pSplitter = new CQvSplitterWnd(kSplitterName, this);
    m_pSplitter->setOrientation(Qt::Horizontal);
    m_pSplitter->SetDlgCtrlID(kFirstPaneId);
    if (!m_pSplitter->CreateWnd()) {
        LogCreateFailure("Failed create of CQvSplitterWnd", kDocPageSource, __LINE__);
        DestroyChildren();
        return -1;
    }

    if (data.bIsImage) {
        if (!CreateImageWnd() || !CreateImageContentWnd(data.bOcr)) {
            DestroyChildren();
            return -1;
        }
    } else if (!CreateVTWnd()) {
        DestroyChildren();
        return -1;
    }
    if (!CreateWordIndexWindow() || m_pWordIndexWnd == nullptr) {
        DestroyChildren();
        return -1;
    }
    m_pSplitter->show();

    m_pHeader = new CTabHeaderWnd(this);
    m_pHeader->SetDlgCtrlID(kFirstPaneId);
    if (!m_pHeader->CreateWnd()) {
        LogCreateFailure("Failed CTabHeaderWnd::Create()", kDocPageSource, __LINE__);
        DestroyChildren();
        return -1;
    }
    m_pHeader->SetTitle(m_strTitle);
    m_pHeader->show();
    // A resize event that came before the children existed placed nothing, so the current size is
    // applied here.
    LayoutChildren(width(), height());

    if (auto* content = dynamic_cast<CContentUI*>(m_pContentWidget)) {
        try {
            if (content->GetContentCtrl() != nullptr)
                content->GetContentCtrl()->Open(m_contentId, m_strTitle);
        } catch (CPubContentOpenException* e) {
            // The pane that content points to dies in DestroyChildren. The bare throw then passes
            // on the same exception pointer, which this handler must not delete.
            SDLogPPDebug("Open failed: " + e->GetError());
            DestroyChildren();
            throw;
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPWarn(e->GetError());
            DestroyChildren();
            return -1;
        } catch (...) {
            // Reported here: the page's creation fails, the program goes on.
            SDLogPPWarn("Unexpected exception creating CDocumentPageWnd");
            DestroyChildren();
            return -1;
        }
    }

    // Comes after the open, so a document that failed to open is not announced to the word index.
    // Only a native document supplies the request interface; an image document passes null.
    m_pWordIndexWnd->SetContentInfo(m_contentId,
                                    data.bIsImage ? CPubWordIndexWnd::kKindImageDocument
                                                  : CPubWordIndexWnd::kKindNativeDocument,
                                    m_strTitle, data.bIsImage, m_pContentWnd,
                                    data.bIsImage ? nullptr : static_cast<IWordIndexVTDocumentContentRequest*>(GetVTWnd()));
    update();
    // Comes last because it needs the splitter, the content helper and the word-index pane in
    // place.
    EvaluateWordIndexColumn();
    return 0;
}

// The pane pointers are cleared before the delete, so code reached while the panes are being
// destroyed finds null. Deleting a null pointer does nothing, so this works at whatever stage
// creation stopped.
void CDocumentPageWnd::DestroyChildren()
{
    m_pContentHelper = nullptr;
    m_pContentWnd = nullptr;
    m_pContentWidget = nullptr;
    m_pWordIndexWnd = nullptr;
    delete m_pSplitter;  // the panes with it
    m_pSplitter = nullptr;
    delete m_pHeader;
    m_pHeader = nullptr;
}

void CDocumentPageWnd::OnDestroy()
{
    SDLogPPDebug("afx_msg void CDocumentPageWnd::OnDestroy()");
    // The windows go when the page is deleted; until then nothing of them
    // shows, and nothing asks the content helper again.
    m_pContentHelper = nullptr;
    if (m_pSplitter != nullptr)
        m_pSplitter->hide();
    if (m_pHeader != nullptr)
        m_pHeader->hide();
    CTabPageWnd::OnDestroy();
}

void CDocumentPageWnd::resizeEvent(QResizeEvent* event)
{
    CTabPageWnd::resizeEvent(event);
    LayoutChildren(event->size().width(), event->size().height());
}

// A page of 800 by 600 gives the splitter 800 by 573 at y 27; a page only 20 high gives it height
// 0 instead of -7. The new geometry is set before RestoreColumnWidth, so the column is restored
// against the new size.
void CDocumentPageWnd::LayoutChildren(int cx, int cy)
{
    if (m_pHeader != nullptr)
        m_pHeader->setGeometry(0, 0, cx, kHeaderHeight);
    if (m_pSplitter != nullptr) {
        m_pSplitter->setGeometry(0, kHeaderHeight, cx, std::max(0, cy - kHeaderHeight));
        m_pSplitter->RestoreColumnWidth();
    }
}

bool CDocumentPageWnd::IsWordIndexShown() const
{
    // isHidden tells the pane's own state, so a page behind another tab still reports its column
    // as shown; isVisible would be false there.
    return m_pWordIndexWnd != nullptr && !m_pWordIndexWnd->isHidden();
}

void CDocumentPageWnd::ShowWordIndexColumn(bool show)
{
    if (m_pWordIndexWnd == nullptr || m_pSplitter == nullptr)
        return;
    if (show) {
        // A hidden pane takes no room in a QSplitter, so the width is restored only after the pane
        // is shown again.
        m_pWordIndexWnd->show();
        m_pSplitter->RestoreColumnWidth();
    } else {
        m_pWordIndexWnd->hide();
    }
}

void CDocumentPageWnd::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    if (event->GetType() == DrxEventType::kBundleDocument && event->GetCode() == DrxEventCode::kChanged) {
        auto* changed = dynamic_cast<CPubBundleDocumentEvent*>(event);
        if (changed != nullptr && changed->GetExhibit() != nullptr &&
            changed->GetContentId().GetIdText() == m_contentId.GetIdText()) {
            const CPubBundleExhibit* record = changed->GetExhibit();
            m_strTitle = !record->strExhibitName.empty() ? record->strExhibitName : record->strExhibitTitle;
            SetFrameTitle(m_strTitle);
            if (m_pHeader != nullptr) {
                m_pHeader->SetTitle(m_strTitle);
                // repaint draws the new name at once, where update would wait for the event loop.
                m_pHeader->repaint();
            }
        }
    }
    // Reached for every event but null, since option changes and OCR runs are handled only there.
    CVTImageTabPageWndHelper::Consume(event);
}

std::vector<CCmdTarget*> CDocumentPageWnd::RouteBefore() const
{
    std::vector<CCmdTarget*> route;
    if (auto* content = dynamic_cast<CCmdTarget*>(m_pContentWidget))
        route.push_back(content);
    if (m_pWordIndexWnd != nullptr)
        route.push_back(m_pWordIndexWnd);
    return route;
}
