/*
 * Builds two tab pages: one lays a header above a transcript control, the other fills a document
 * page's splitter with the viewer's own windows. The transcript page looks up its record in the
 * current bundle, takes the opened file from the reader and hands it to the control, through which
 * resizing, range display and teardown then go. The document page overrides creation steps of its
 * base class and puts the content window in pane 0, where the image content step looks for it. Its
 * word index command only flips and saves a shared option.
 */
#include "viewer/viewerpages.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "shell/chrome.h"
#include "shell/optionscontroller.h"
#include "shellbase/txoptions.h"
#include "views/txpage.h"
#include "transcript/shellservices.h"
#include "transcript/txpoint.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "txcontrol/txui.h"
#include "views/viewerdocwnd.h"
#include "views/viewervtcontentui.h"

#include <QResizeEvent>

namespace {

// Pixels kept for the header: in a page 500 high the control starts at 27 and gets 473.
constexpr int kHeaderHeight = 27;

}  // namespace

CViewerTxStandInPage::CViewerTxStandInPage(const CContentId& id) : m_contentId(id) {}

CViewerTxStandInPage::~CViewerTxStandInPage()
{
    // A base destructor can no longer reach this class's OnDestroy, so a page deleted directly
    // ends its control here.
    if (m_pControl)
        m_pControl->Destroy();
}

int CViewerTxStandInPage::OnCreate()
{
    // Nothing has been made yet, so a missing manager, bundle or record fails the page with no
    // window to undo.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(m_contentId, record))
        return -1;
    m_strTitle = record.strName;
    // The control gives the session back when it is destroyed.
    OpenTranscriptForReading reader(GetSessionManager(), StoredPath(manager->GetTranscriptFilePath(m_contentId)));
    // Tested before the header and control are made, so a failed open leaves both pointers null,
    // which resizeEvent and ShowRange check for.
    CTXFile* file = reader.TakeFile();
    if (file == nullptr) {
        SDLogPPError("The transcript file of " + m_strTitle + " does not open.");
        return -1;
    }
    m_pHeader = new CTabHeaderWnd(this);
    m_pHeader->SetTitle(m_strTitle);
    m_pControl = std::make_unique<CTranscriptUI>(std::make_shared<CTXOptions>());
    // The page may still be tiny here: a height of 20 gives 20 - 27 = -7, which is raised to 1.
    m_pControl->Create(this, file, "", QRect(0, kHeaderHeight, std::max(width(), 1), std::max(height() - kHeaderHeight, 1)),
                       0, 0, 0);
    return 0;
}

void CViewerTxStandInPage::resizeEvent(QResizeEvent* event)
{
    CTabPageWnd::resizeEvent(event);
    // A resize can arrive before OnCreate has run or after it failed, so each child is tested on
    // its own.
    if (m_pHeader != nullptr)
        m_pHeader->setGeometry(0, 0, width(), kHeaderHeight);
    if (m_pControl)
        m_pControl->Move(0, kHeaderHeight, width(), std::max(height() - kHeaderHeight, 0));
}

void CViewerTxStandInPage::OnDestroy()
{
    // The control goes first, while the page window that holds it still exists.
    if (m_pControl)
        m_pControl->Destroy();
    CTabPageWnd::OnDestroy();
}

bool CViewerTxStandInPage::ShowRange(const CTranscriptRange& range)
{
    if (!m_pControl)
        return false;
    // Only the start of the range decides the scroll position; the whole range is then selected.
    m_pControl->GoToPageLine(range.GetStart().GetPage(), range.GetStart().GetLine(), true, true);
    m_pControl->SetSelection(range);
    return true;
}

QV_BEGIN_MESSAGE_MAP(CViewerDocPageWnd, CDocumentPageWnd)
    QV_ON_COMMAND(kCmdWordIndex, OnWordIndex)
    QV_ON_UPDATE_COMMAND(kCmdWordIndex, OnUpdateWordIndex)
QV_END_MESSAGE_MAP()

bool CViewerDocPageWnd::CreateWordIndexWindow()
{
    auto* pane = new CViewerWordIndexWnd(m_pSplitter);
    pane->resize(200, 200);
    m_pSplitter->addWidget(pane);
    // The pane is already in the splitter at this point. Deleting it on failure also takes it out,
    // and m_pWordIndexWnd is set only after success, so it never points to a deleted pane.
    if (!pane->CreateWnd()) {
        delete pane;
        SDLogPPDebug("Failed CQvSplitterWnd::CreateView(CViewerWordIndexWnd)\tViewerDocPageWnd " +
                     std::to_string(__LINE__) + " virtual BOOL CViewerDocPageWnd::CreateWordIndexWindow()");
        return false;
    }
    m_pWordIndexWnd = pane;
    return true;
}

bool CViewerDocPageWnd::CreateImageWnd()
{
    auto* wnd = new CViewerDocumentImageWnd(nullptr);
    wnd->resize(500, 200);
    if (!wnd->Create(m_pSplitter)) {
        delete wnd;
        SDLogPPDebug("Failed CQvSplitterWnd::CreateView(CDocumentImageWnd)\tViewerDocPageWnd " +
                     std::to_string(__LINE__) + " virtual BOOL CViewerDocPageWnd::CreateImageWnd()");
        return false;
    }
    // Index 0 puts the window ahead of a word index pane that may already be there.
    m_pSplitter->insertWidget(0, wnd);
    return true;
}

bool CViewerDocPageWnd::CreateImageContentWnd(bool hasText)
{
    // The base wiring runs only when pane 0 holds a CImageContentUI, so CreateImageWnd has to
    // succeed first. The count is tested before the pane is fetched.
    if (m_pSplitter->count() == 0 || dynamic_cast<CImageContentUI*>(m_pSplitter->widget(0)) == nullptr) {
        SDLogPPDebug("Failed downcast of CQvSplitterWnd pane 0 to CImageContentUI\tViewerDocPageWnd " +
                     std::to_string(__LINE__) + " virtual BOOL CViewerDocPageWnd::CreateImageContentWnd(BOOL)");
        return false;
    }
    return CDocumentPageWnd::CreateImageContentWnd(hasText);
}

bool CViewerDocPageWnd::CreateVTWnd()
{
    auto* wnd = new CViewerDocumentVTWnd(nullptr);
    wnd->resize(500, 200);
    if (!wnd->Create(m_pSplitter)) {
        delete wnd;
        return false;
    }
    m_pSplitter->insertWidget(0, wnd);
    // Unlike the image window, which is wired in a separate call, this one is taken over at once,
    // so its result decides the return value.
    return TakeVTWnd();
}

void CViewerDocPageWnd::OnWordIndex()
{
    COptionsController* controller = COptionsController::ExistingInstance();
    CWordIndexDisplayOptions* options = controller != nullptr ? controller->GetWordIndexDisplayOptions() : nullptr;
    if (options == nullptr)
        return;
    options->DocumentWIDisplay = !options->DocumentWIDisplay;
    (void)options->Save(true);  // a failure is logged; the view keeps the choice
}

void CViewerDocPageWnd::OnUpdateWordIndex(CCmdUI& ui)
{
    COptionsController* controller = COptionsController::ExistingInstance();
    CWordIndexDisplayOptions* options = controller != nullptr ? controller->GetWordIndexDisplayOptions() : nullptr;
    // The command stays enabled even without options; it then shows unchecked and OnWordIndex does
    // nothing.
    ui.Enable(true);
    ui.SetCheck(options != nullptr && options->DocumentWIDisplay);
}
