/*
 * Builds viewer pages from records in the current bundle, looked up by the page's content id.
 * OnCreate does the lookup, takes the title from the record and puts a header strip across the
 * top; the transcript page also opens a session file and shows it in a control below. Header and
 * control exist only after OnCreate has succeeded, so later methods test the pointers first.
 */
#include "shell/viewerpages.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "shell/txoptions.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txpoint.h"
#include "util/nativepath.h"
#include "views/txui.h"

#include <QResizeEvent>

namespace {

constexpr int kHeaderHeight = 27;

}  // namespace

CViewerTxStandInPage::CViewerTxStandInPage(const CContentId& id) : m_contentId(id) {}

CViewerTxStandInPage::~CViewerTxStandInPage()
{
    if (m_pControl)
        m_pControl->Destroy();
}

// Everything that can fail with -1 comes before the first child is made, so a failed page has
// neither header nor control.
int CViewerTxStandInPage::OnCreate()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(m_contentId, record))
        return -1;
    m_strTitle = record.strName;
    CTXSessionMgr* sessions = GetSessionManager();
    // manager needs no second null test: bundle is non-null only if it came from manager.
    CTXFile* file = sessions != nullptr ? sessions->OpenSession(NativePath(manager->GetTranscriptFilePath(m_contentId))) : nullptr;
    if (file == nullptr) {
        SDLogPPError("The transcript file of " + m_strTitle + " does not open.");
        return -1;
    }
    m_pHeader = new CTabHeaderWnd(this);
    m_pHeader->SetTitle(m_strTitle);
    m_pControl = std::make_unique<CTranscriptUI>(std::make_shared<CTXOptions>());
    // The size is kept at 1 or more even if the page is lower than its header: a height of 20
    // gives max(20 - 27, 1) = 1.
    m_pControl->Create(this, file, "", QRect(0, kHeaderHeight, std::max(width(), 1), std::max(height() - kHeaderHeight, 1)),
                       0, 0, 0);
    return 0;
}

void CViewerTxStandInPage::resizeEvent(QResizeEvent* event)
{
    CTabPageWnd::resizeEvent(event);
    if (m_pHeader != nullptr)
        m_pHeader->setGeometry(0, 0, width(), kHeaderHeight);
    if (m_pControl)
        m_pControl->Move(0, kHeaderHeight, width(), std::max(height() - kHeaderHeight, 0));
}

void CViewerTxStandInPage::OnDestroy()
{
    // The control goes before the base class takes the page down. m_pControl stays set, so the
    // destructor still sees it.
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

CViewerDocPageWnd::CViewerDocPageWnd(const CContentId& id) : m_contentId(id) {}

int CViewerDocPageWnd::OnCreate()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleExhibit record;
    if (bundle == nullptr || !bundle->GetExhibit(m_contentId, record))
        return -1;
    m_strTitle = record.GetDisplayName();
    m_pHeader = new CTabHeaderWnd(this);
    m_pHeader->SetTitle(m_strTitle);
    return 0;
}

void CViewerDocPageWnd::resizeEvent(QResizeEvent* event)
{
    CTabPageWnd::resizeEvent(event);
    if (m_pHeader != nullptr)
        m_pHeader->setGeometry(0, 0, width(), kHeaderHeight);
}
