/*
 * Builds one tab page that shows a transcript beside its word index and keeps it in step with the
 * bundle and the display options. OnCreate asks ConfirmOpen first, then makes the splitter and
 * both panes, and looks the transcript up in the current bundle for its title, header and content.
 * From then on Consume answers two events: a changed transcript renews the title, changed options
 * show or hide the word index. The viewer page keeps this sequence and replaces the confirmation
 * and the two pane factories. Layout, routing and teardown share the child pointers and accept
 * null ones, since a page may lack its header.
 */
#include "views/txpage.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/ui/sigrecipientsdlg.h"
#include "shell/appmanager.h"
#include "shell/chrome.h"
#include "shell/optionscontroller.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "views/txcontroller.h"
#include "views/txops.h"
#include "views/txwnd.h"
#include "views/viewertxwnd.h"

#include <QApplication>
#include <QDialog>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kTranscriptPaneWidth = 600;
constexpr int kWordIndexPaneWidth = 200;
constexpr int kPaneHeight = 200;

// Qt stacks override cursors, so the destructor's restore must match one set. A copy would restore
// twice for a single set, hence no copying.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// A missing window, control or file reads as Intact, so the header then shows the plain name.
TXFileIntegrity IntegrityOf(CBaseTranscriptUIWnd* wnd)
{
    CBaseTxUI* control = wnd != nullptr ? wnd->GetControl() : nullptr;
    CTXFile* file = control != nullptr ? control->GetTranscript() : nullptr;
    return file != nullptr && file->IsDamaged() ? file->GetIntegrity() : TXFileIntegrity::Intact;
}

}  // namespace

// ---- page --------------------------------------------------------------------

CBaseTranscriptPageWnd::CBaseTranscriptPageWnd() = default;

CBaseTranscriptPageWnd::CBaseTranscriptPageWnd(const CContentId& id) : m_contentId(id) {}

// Ends the subscriptions made in OnCreate, so that no event is delivered to a destroyed page.
CBaseTranscriptPageWnd::~CBaseTranscriptPageWnd()
{
    UnsubscribeAll();
}

// With the name "Smith" and a damage description "X" the result is "Smith  (damaged file: X)". An
// empty description means no damage and leaves the name as it is.
std::string CBaseTranscriptPageWnd::HeaderText(const std::string& name, TXFileIntegrity integrity)
{
    const std::string damage = DescribeTranscriptDamage(integrity);
    return damage.empty() ? name : name + "  (damaged file: " + damage + ")";
}

void CBaseTranscriptPageWnd::OnActivatePage()
{
    if (m_splitter != nullptr)
        m_splitter->RestoreColumnWidth();
}

bool CBaseTranscriptPageWnd::ConfirmOpen(const std::string&)
{
    return true;
}

// The splitter is the pane's Qt parent and owns it; deleting the splitter deletes the pane.
CBaseTranscriptUIWnd* CBaseTranscriptPageWnd::CreateTranscriptPane()
{
    auto* pane = new CBaseTranscriptUIWnd(m_splitter);
    pane->resize(kTranscriptPaneWidth, kPaneHeight);
    m_splitter->addWidget(pane);
    pane->CreateWnd();
    return pane;
}

// Unlike the transcript factory, this one must also set m_wordIndexWnd: OnCreate ignores the
// returned pointer and later uses the member.
CPubWordIndexWnd* CBaseTranscriptPageWnd::CreateWordIndexPane()
{
    auto* pane = new CPubWordIndexWnd(m_splitter);
    pane->resize(kWordIndexPaneWidth, kPaneHeight);
    m_splitter->addWidget(pane);
    pane->CreateWnd();
    m_wordIndexWnd = pane;
    return pane;
}

int CBaseTranscriptPageWnd::OnCreate()
{
    // Asked before any child exists, so a refusal leaves nothing to take down.
    if (!ConfirmOpen(m_contentId.GetIdText()))
        return -1;
    if (CTabPageWnd::OnCreate() == -1)
        return -1;

    m_splitter = new CQvSplitterWnd(kSplitterName, this);
    m_splitter->setOrientation(Qt::Horizontal);
    m_splitter->SetDlgCtrlID(kFirstPaneId);
    m_splitter->CreateWnd();
    // The order of these two calls decides the sides: the pane added to the splitter first is the
    // left one.
    m_transcriptWnd = CreateTranscriptPane();
    CreateWordIndexPane();
    m_splitter->show();

    CPubBundleTranscript record;
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    if (bundle != nullptr && bundle->GetTranscript(m_contentId, record)) {
        m_title = record.strName;
        SetFrameTitle(m_title);
        m_header = new CTabHeaderWnd(this);
        m_header->SetDlgCtrlID(kFirstPaneId);
        m_header->CreateWnd();
        // The plain name stands here while the file loads. Damage can be told once the control
        // holds the file, so the title is set again further down.
        m_header->SetTitle(m_title);
        m_header->show();

        m_transcriptWnd->SetContentId(m_contentId);
        if (!m_transcriptWnd->CreateTranscriptControl() || m_transcriptWnd->GetControl() == nullptr) {
            SDLogPPErrorF("%s(%d) : int CBaseTranscriptPageWnd::OnCreate() : "
                          "CBaseTranscriptPageWnd::OnCreate - Failure to create child window.",
                          __FILE__, __LINE__);
            // Nothing has been subscribed at this point, so removing the children is all the
            // cleanup a failed creation needs.
            DestroyChildren();
            return -1;
        }
        m_header->SetTitle(HeaderText(m_title, IntegrityOf(m_transcriptWnd)));
        {
            // The enclosing block limits the wait cursor to the word index's SetContentInfo call.
            CWaitCursor wait;
            m_wordIndexWnd->SetContentInfo(m_contentId, CPubWordIndexWnd::kKindTranscript, m_title, false, m_transcriptWnd,
                                           nullptr);
        }
    }

    // Subscribing comes after the last failing return and after the panes are made, so Consume
    // works on a finished page.
    Subscribe(BundleEvent::kSourceBundle, BundleEvent::kTranscriptChanged);
    Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode);
    UpdateWordIndexPane();
    LayoutChildren(width(), height());
    return 0;
}

void CBaseTranscriptPageWnd::DestroyChildren()
{
    // The transcript window is destroyed while its splitter still exists. The pane pointers are
    // cleared afterwards because they would dangle once the splitter is deleted.
    if (m_transcriptWnd != nullptr)
        m_transcriptWnd->DestroyWindow();
    delete m_splitter;  // the panes with it
    m_splitter = nullptr;
    m_transcriptWnd = nullptr;
    m_wordIndexWnd = nullptr;
    delete m_header;
    m_header = nullptr;
}

// Hides the children rather than deleting them, in contrast to DestroyChildren. Header and
// splitter stay Qt children of the page and go with it.
void CBaseTranscriptPageWnd::OnDestroy()
{
    if (m_transcriptWnd != nullptr)
        m_transcriptWnd->DestroyWindow();
    if (m_wordIndexWnd != nullptr)
        m_wordIndexWnd->hide();
    if (m_header != nullptr)
        m_header->hide();
    if (m_splitter != nullptr)
        m_splitter->hide();
    CTabPageWnd::OnDestroy();
}

void CBaseTranscriptPageWnd::resizeEvent(QResizeEvent* event)
{
    CTabPageWnd::resizeEvent(event);
    LayoutChildren(event->size().width(), event->size().height());
}

void CBaseTranscriptPageWnd::LayoutChildren(int cx, int cy)
{
    if (m_header != nullptr)
        m_header->setGeometry(0, 0, cx, kHeaderHeight);
    if (m_splitter != nullptr) {
        // A page 600 high gives the splitter 573. One only 20 high would give -7, which is raised
        // to 0.
        m_splitter->setGeometry(0, kHeaderHeight, cx, std::max(0, cy - kHeaderHeight));
        m_splitter->RestoreColumnWidth();
    }
}

bool CBaseTranscriptPageWnd::IsWordIndexShown() const
{
    // isHidden, unlike isVisible, ignores hidden ancestors, so a page behind another tab still
    // reports its column as shown.
    return m_wordIndexWnd != nullptr && !m_wordIndexWnd->isHidden();
}

void CBaseTranscriptPageWnd::UpdateWordIndexPane()
{
    // Without a controller the pane keeps whatever visibility it has.
    COptionsController* controller = COptionsController::ExistingInstance();
    if (m_splitter == nullptr || controller == nullptr || m_wordIndexWnd == nullptr)
        return;
    const CWordIndexDisplayOptions* options = controller->GetWordIndexDisplayOptions();
    if (options->GeneralWIDisplay && options->TranscriptWIDisplay) {
        m_wordIndexWnd->show();
        m_splitter->RestoreColumnWidth();
    } else {
        m_wordIndexWnd->hide();
    }
}

void CBaseTranscriptPageWnd::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    if (event->GetType() == DrxEventType::kOptionsController && event->GetCode() == kOptionsChangedCode) {
        auto* changed = dynamic_cast<COptionsControllerEvent*>(event);
        if (changed != nullptr && changed->GetKind() == kOptionsKindWordIndexDisplay)
            UpdateWordIndexPane();
        return;
    }
    if (event->GetType() == BundleEvent::kSourceBundle && event->GetCode() == BundleEvent::kTranscriptChanged) {
        auto* changed = dynamic_cast<CPubBundleEvent*>(event);
        // The event reaches every subscribed page, so the id is rebuilt from number and text and
        // changes to other transcripts are dropped.
        if (changed == nullptr || !(CContentId(changed->nItemNumber, changed->strItemId) == m_contentId))
            return;
        m_title = changed->strItemName;
        SetFrameTitle(m_title);
        if (m_header != nullptr) {
            // The damage note is derived again from the loaded file, so a rename does not lose it.
            m_header->SetTitle(HeaderText(m_title, IntegrityOf(m_transcriptWnd)));
            m_header->repaint();
        }
    }
}

// The order is the priority: the transcript window is offered a command before the word index. A
// hidden word index stays in the route, as only null is tested.
std::vector<CCmdTarget*> CBaseTranscriptPageWnd::RouteBefore() const
{
    std::vector<CCmdTarget*> route;
    if (m_transcriptWnd != nullptr)
        route.push_back(m_transcriptWnd);
    if (m_wordIndexWnd != nullptr)
        route.push_back(m_wordIndexWnd);
    return route;
}

// ---- viewer page -------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CViewerTranscriptPageWnd, CBaseTranscriptPageWnd)
    QV_ON_COMMAND(kCmdWordIndex, OnWordIndex)
    QV_ON_UPDATE_COMMAND(kCmdWordIndex, OnUpdateWordIndex)
QV_END_MESSAGE_MAP()

bool CViewerTranscriptPageWnd::ConfirmOpen(const std::string& idText)
{
    // A selection stored by an earlier opening answers the question, and the file is not read
    // again.
    CPublisherAppManager* app = CPublisherAppManager::GetInstance();
    if (app->HasSignatureSelection(idText))
        return true;

    CBundleManager* manager = CBundleManager::GetInstance();
    if (manager == nullptr)
        return false;
    // Filled by the read below. Only NotOpened refuses the open; other results go on with whatever
    // signatures were found.
    CTXAuxData aux;
    // A transcript without auxiliary data carries no signatures.
    if (cui::ReadTranscriptAuxData(manager->GetTranscriptFilePath(CContentId(0, idText)), aux) ==
        cui::TxAuxRead::NotOpened)
        return false;

    const std::span<const CTXSignature> signatures = aux.GetSignatures();
    // Nothing is stored in this case, so the next opening reads the file again.
    if (signatures.empty())
        return true;
    // One signature with a non-empty szText5 is enough to bring up the dialog.
    const bool addressed = std::any_of(signatures.begin(), signatures.end(),
                                       [](const CTXSignature& s) { return !s.szText5.Str().empty(); });
    if (!addressed) {
        app->StoreSignatureSelection(idText, aux);
        return true;
    }
    // The dialog works on this same aux object, which is then stored as the selection.
    CSigRecipientsDlg dialog(&aux, this);
    if (dialog.DoModal() != QDialog::Accepted) {
        // Marks the refusal as the user's own choice, which sets it apart from a file that could
        // not be opened.
        SetOpenCancelledByUser();
        return false;
    }
    app->StoreSignatureSelection(idText, aux);
    return true;
}

CBaseTranscriptUIWnd* CViewerTranscriptPageWnd::CreateTranscriptPane()
{
    auto* pane = new CViewerTranscriptUIWnd(m_splitter);
    pane->resize(kTranscriptPaneWidth, kPaneHeight);
    m_splitter->addWidget(pane);
    pane->CreateWnd();
    return pane;
}

// Repeats the base's steps with the viewer's class, including the assignment to m_wordIndexWnd
// that OnCreate relies on.
CPubWordIndexWnd* CViewerTranscriptPageWnd::CreateWordIndexPane()
{
    auto* pane = new CViewerWordIndexWnd(m_splitter);
    pane->resize(kWordIndexPaneWidth, kPaneHeight);
    m_splitter->addWidget(pane);
    pane->CreateWnd();
    m_wordIndexWnd = pane;
    return pane;
}

// Changes the option and leaves the pane alone; the column follows when the options event reaches
// Consume.
void CViewerTranscriptPageWnd::OnWordIndex()
{
    CWordIndexDisplayOptions* options = COptionsController::GetInstance()->GetWordIndexDisplayOptions();
    options->TranscriptWIDisplay = !options->TranscriptWIDisplay;
    (void)options->Save(true);  // a failure is logged; the view keeps the choice
}

void CViewerTranscriptPageWnd::OnUpdateWordIndex(CCmdUI& ui)
{
    ui.Enable(true);
    // The check mark follows this one option, whereas the column also needs GeneralWIDisplay.
    ui.SetCheck(COptionsController::GetInstance()->GetWordIndexDisplayOptions()->TranscriptWIDisplay);
}
