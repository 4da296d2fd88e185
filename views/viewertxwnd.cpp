/*
 * Runs the viewer's transcript window: it opens a private copy of a transcript from the current
 * bundle, puts a CViewerTxUI controller on it below a toolbar, and passes menu commands on to that
 * controller. The controller reads a file taken from m_tempCopy, so wherever both are dropped the
 * controller goes first. There may be no controller at all, when the transcript could not be
 * opened, so the handlers test for it. Zoom is kept through SetTranscriptZoom and copied from
 * there to the controller and the toolbar's zoom box. Video events run both ways: the window fires
 * play and close, and follows location changes and clip selections.
 */
#include "views/viewertxwnd.h"

#include "views/txops.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "print/ui/printui.h"
#include "shell/appmanager.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "shell/txnavpane.h"
#include "shellbase/txoptions.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/txreader.h"
#include "video/historicalvideoevents.h"
#include "video/ui/videopanes.h"
#include "views/txtoolbar.h"
#include "txcontrol/txzoombox.h"
#include "views/viewertxui.h"

#include <QDialog>

namespace {

constexpr uint32_t kControlStyle = 0x40300000;  // child, both scroll bars
// Added to or taken from the zoom percentage, so one Zoom In takes 100 to 110.
constexpr int kZoomStep = 10;

}  // namespace

QV_BEGIN_MESSAGE_MAP(CViewerTranscriptUIWnd, CBaseTranscriptUIWnd)
    QV_ON_COMMAND(kCmdPrintPreview, OnPrintPreviewCmd)
    QV_ON_COMMAND(kCmdPrint, OnPrintCmd)
    QV_ON_COMMAND(kCmdPlayVideo, OnPlayVideo)
    QV_ON_COMMAND(kCmdVideoPlayer, OnVideoPlayer)
    QV_ON_COMMAND(kCmdSignature, OnSignature)
    QV_ON_COMMAND(kCmdZoomIn, OnCmdZoomIn)
    QV_ON_COMMAND(kCmdZoomOut, OnCmdZoomOut)
    QV_ON_COMMAND(kCmdZoomCustom, OnCmdZoomCustom)
    QV_ON_COMMAND(kCmdCopy, OnCopy)
    QV_ON_COMMAND(kCmdGoTo, OnGoTo)
    QV_ON_COMMAND(kCmdCoverPage, OnCoverPageView)
    QV_ON_COMMAND(kCmdErrataSheet, OnErrataSheetView)
    QV_ON_COMMAND(kCmdFind, OnFind)
    QV_ON_COMMAND(kCmdFindNext, OnFindNext)
    QV_ON_COMMAND(kCmdFindPrevious, OnFindPrevious)
    QV_ON_UPDATE_COMMAND(kCmdPrintPreview, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND(kCmdPrint, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND(kCmdPlayVideo, OnUpdateMedia)
    QV_ON_UPDATE_COMMAND(kCmdVideoPlayer, OnUpdateVideoPlayer)
    QV_ON_UPDATE_COMMAND(kCmdSignature, OnUpdateSignature)
    QV_ON_UPDATE_COMMAND(kCmdCopy, OnUpdateCopy)
    // The frame disables the View > Zoom items of pages that do not answer
    // them: this window answers them first.
    QV_ON_UPDATE_COMMAND(kCmdZoomIn, OnUpdateZoom)
    QV_ON_UPDATE_COMMAND(kCmdZoomOut, OnUpdateZoom)
    QV_ON_UPDATE_COMMAND(kCmdZoomCustom, OnUpdateZoom)
    QV_ON_UPDATE_COMMAND(kCmdCoverPage, OnUpdateCoverPageView)
    QV_ON_UPDATE_COMMAND(kCmdErrataSheet, OnUpdateErrataSheetView)
    QV_ON_UPDATE_COMMAND(kCmdFindNext, OnUpdateFindNext)
    QV_ON_UPDATE_COMMAND(kCmdFindPrevious, OnUpdateFindPrevious)
QV_END_MESSAGE_MAP()

CViewerTranscriptUIWnd::CViewerTranscriptUIWnd(QWidget* parent) : CBaseTranscriptUIWnd(parent)
{
    // The toolbar and the control cover it; what they leave shows the
    // window colour, not what was on the screen before.
    setAutoFillBackground(true);
    // Shared with the controller, which gets its own reference in CreateTranscriptControl.
    m_txOptions = std::make_shared<CTXOptions>();
    // The window is on both sides of this event code: it receives the player's positions and clip
    // selections in Consume, and it fires play and close requests itself.
    Subscribe(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode);
    RegisterEvent(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode);
}

CViewerTranscriptUIWnd::~CViewerTranscriptUIWnd()
{
    // The same order as in OnDestroyImpl, for a window that is deleted without passing through it;
    // resetting a pointer that is already empty does nothing.
    m_control.reset();
    m_toolBar.reset();
    m_tempCopy.reset();
}

// The cast is unchecked and relies on m_control holding a CViewerTxUI, as CreateTranscriptControl
// makes it. The result is null while there is no controller.
CViewerTxUI* CViewerTranscriptUIWnd::GetViewerControl() const
{
    return static_cast<CViewerTxUI*>(m_control.get());
}

void CViewerTranscriptUIWnd::SetZoom(int percent)
{
    SetTranscriptZoom(percent);
    if (m_toolBar && m_toolBar->GetZoomCombo() != nullptr)
        m_toolBar->GetZoomCombo()->SetZoom(GetTranscriptZoom(), true);
}

int CViewerTranscriptUIWnd::GetZoom()
{
    return GetTranscriptZoom();
}

// Returns true even when the bundle, the record, the copy or the file is not to be had: the window
// then stays without a controller, and its commands do nothing or are disabled where they need
// one.
bool CViewerTranscriptUIWnd::CreateTranscriptControl()
{
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(m_contentId, record))
        return true;

    // The manager is not null here, because a bundle can only have come from it.
    const std::string path = manager->GetTranscriptFilePath(m_contentId);
    // A controller from an earlier call still uses the file of the old copy, so it has to go
    // before the next line replaces m_tempCopy.
    m_control.reset();
    m_tempCopy = std::make_unique<OpenTranscriptForReading>(GetSessionManager());
    // A copy that failed part-way may hold the front of the file, which
    // would open as a shorter transcript: only a whole copy is read. The
    // reader takes an envelope by its ".exe" name, so the copy of a
    // self-viewing transcript keeps it.
    const bool envelope = QVFC::AsciiEndsWithNoCase(path, ".exe");
    // The ending is compared without regard to case: "a.EXE" is copied as "~tt.exe", and a name
    // with another ending as "~tt.tmp".
    if (!m_tempCopy->MakePrivateCopy(path, envelope ? "~tt.exe" : "~tt.tmp")) {
        SDLogPPErrorF("The private copy of the transcript %s could not be made.", path.c_str());
        return true;
    }
    // The controller gives the session back itself.
    CTXFile* file = m_tempCopy->OpenPath() != nullptr ? m_tempCopy->TakeFile() : nullptr;
    if (file == nullptr)
        return true;

    const std::string folder = GetSearchFilesFolder();
    // The window passes itself as hit provider, display request and command target, so the
    // controller must not outlive it.
    auto control = std::make_unique<CViewerTxUI>(m_txOptions, m_contentId, this, file, this, this, folder);
    control->SetSearchFilesFolder(folder);
    // The search client gets the path of the private copy, not of the bundle's file. It is set
    // before the move below because m_control is of the base type, which would need
    // GetViewerControl's cast.
    control->SetTranscriptPath(m_tempCopy->Path());
    m_control = std::move(control);
    // The control is created with an empty rectangle; the OnSizeImpl call below gives it its real
    // place under the toolbar.
    m_control->Create(this, file, record.strName, QRect(), 0, 0, kControlStyle);
    m_control->SetZoom(GetTranscriptZoom());
    m_control->Show(true);
    OnSizeImpl(0, width(), height());
    return true;
}

// The toolbar takes its preferred height at the top and the control gets the rest. With a size of
// 800 by 600 and a toolbar 30 high, the control lies at 0, 30 and is 800 by 570; in a window only
// 20 high its height is held at 0 instead of becoming -10. Without a toolbar it starts at the top.
void CViewerTranscriptUIWnd::OnSizeImpl(int, int cx, int cy)
{
    int h = 0;
    if (m_toolBar) {
        h = m_toolBar->sizeHint().height();
        m_toolBar->setGeometry(0, 0, cx, h);
        m_toolBar->update();
    }
    if (m_control)
        m_control->Move(0, h, cx, std::max(0, cy - h));
}

void CViewerTranscriptUIWnd::OnDestroyImpl()
{
    // The controller gives the copy back to the session manager before the
    // copy is deleted.
    m_control.reset();
    // The toolbar is only hidden here; the object itself lasts until the destructor.
    if (m_toolBar)
        m_toolBar->hide();
    m_tempCopy.reset();
}

int CViewerTranscriptUIWnd::OnCreateImpl()
{
    // When the base class's creation fails, no toolbar is made; the methods that use m_toolBar
    // therefore test it.
    if (CBaseTranscriptUIWnd::OnCreateImpl() == -1)
        return -1;
    m_toolBar = std::make_unique<CViewerTranscriptToolbar>(this, this);
    m_toolBar->CreateTranscriptToolBar(this);
    return 0;
}

void CViewerTranscriptUIWnd::GoToPageNumber(TxPageNumber number)
{
    if (m_control)
        m_control->GoToPageNumber(number);
}

void CViewerTranscriptUIWnd::PageInfoChanged(int firstVisible, int lastVisible, int first, int last)
{
    if (!m_toolBar)
        return;
    m_toolBar->SetPageInfo(firstVisible, lastVisible, first, last);
    m_toolBar->SetPageCaption();
    m_toolBar->update();
}

void CViewerTranscriptUIWnd::Consume(CDrxEvent* event)
{
    // From gives null for events of other types. These, and kinds not handled here, still reach
    // the base class at the end, as handled ones do.
    if (const auto* video = CQvHistoricalVideoMessageEvent::From(event)) {
        if (m_control) {
            if (video->GetKind() == EHistoricalVideoKind::kLocationChange) {
                const auto* at = static_cast<const CQvHistoricalVideoLocationChangeEvent*>(video);
                // Positions in other transcripts are ignored. Negative values are raised to 0
                // before the cast, since -1 as uint32_t would become 4294967295.
                if (at->GetContentId() == m_contentId.GetIdText())
                    m_control->HighlightVideoLines(static_cast<uint32_t>(std::max(0, at->nPage)),
                                                   static_cast<uint32_t>(std::max(0, at->nLine)),
                                                   static_cast<uint32_t>(std::max(0, at->nLinesToHighlight)));
            } else if (video->GetKind() == EHistoricalVideoKind::kClipSelection) {
                m_control->SetSelection(static_cast<const CQvVideoClipSelectionEvent*>(video)->GetRange());
            }
        }
    }
    CBaseTranscriptUIWnd::Consume(event);
}

// Looks the record up anew at each call and keeps no answer, so the menu follows the bundle's
// present state. No manager, bundle or record counts as no media.
bool CViewerTranscriptUIWnd::HasMedia() const
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    return bundle != nullptr && bundle->GetTranscript(m_contentId, record) && record.bIsMediaPresent;
}

void CViewerTranscriptUIWnd::ApplyZoom(int z)
{
    SetTranscriptZoom(z);
    // The value read back, not z, goes on to the controller and the zoom box, so both show what
    // was really kept even if that differs from the request.
    const int zoom = GetTranscriptZoom();
    if (m_control)
        m_control->SetZoom(zoom);
    if (m_toolBar && m_toolBar->GetZoomCombo() != nullptr)
        m_toolBar->GetZoomCombo()->SetZoom(zoom, true);
}

// ---- commands ----------------------------------------------------------------

void CViewerTranscriptUIWnd::OnPrintPreviewCmd()
{
    cui::CPrintUI::GetInstance()->PrintPreview(m_contentId.GetIdText(), CPubDataTypes::Transcript,
                                               TxPrintLayout::Full, false, this);
}

void CViewerTranscriptUIWnd::OnPrintCmd()
{
    cui::CPrintUI::GetInstance()->Print(m_contentId.GetIdText(), CPubDataTypes::Transcript, TxPrintLayout::Full,
                                        false, this);
}

void CViewerTranscriptUIWnd::OnPlayVideo()
{
    // The six values stay -1 when nothing is selected, and the play event then goes out without a
    // position.
    int32_t sp = -1, sl = -1, sc = -1, ep = -1, el = -1, ec = -1;
    if (m_control && m_control->HasSelection()) {
        CTranscriptRange range;
        m_control->GetSelection(range);
        sp = static_cast<int32_t>(range.GetStart().GetPage());
        sl = static_cast<int32_t>(range.GetStart().GetLine());
        sc = static_cast<int32_t>(range.GetStart().GetColumn());
        ep = static_cast<int32_t>(range.GetEnd().GetPage());
        el = static_cast<int32_t>(range.GetEnd().GetLine());
        ec = static_cast<int32_t>(range.GetEnd().GetColumn());
    }
    CVideoDataOptions* video = COptionsController::GetInstance()->GetVideoDataOptions();
    // Set before the event is fired, so a receiver that reads the option while handling it already
    // finds the pane wanted.
    video->ShowVideoPane = true;
    (void)video->Save(false);  // a failure is logged; the view keeps the choice
    CQvHistoricalVideoPlayEvent play(sp, sl, sc, ep, el, ec, m_contentId.GetIdText());
    Fire(&play);
}

// Whether the main window's Transcripts panel shows a video pane.
bool CViewerTranscriptUIWnd::VideoPaneShowing() const
{
    const QWidget* top = window();
    if (top == nullptr)
        return false;
    // The panel has no meta-object of its own: found by its C++ type.
    for (QWidget* child : top->findChildren<QWidget*>()) {
        // The first panel found decides. In Qt isVisible is also false when a parent is hidden, so
        // a pane inside a closed panel counts as not showing.
        if (const auto* panel = dynamic_cast<const CViewerTxNavigationPanel*>(child))
            return panel->GetVideoPane() != nullptr && panel->GetVideoPane()->isVisible();
    }
    return false;
}

// Video Player shows or closes the video pane.
void CViewerTranscriptUIWnd::OnVideoPlayer()
{
    // The choice rests on what is on the screen, not on the ShowVideoPane option: if the option is
    // set but the pane is hidden, the command shows it. Showing goes through OnPlayVideo and so
    // also sends the present selection.
    if (!VideoPaneShowing()) {
        OnPlayVideo();
        return;
    }
    CVideoDataOptions* video = COptionsController::GetInstance()->GetVideoDataOptions();
    video->ShowVideoPane = false;
    (void)video->Save(true);  // a failure is logged; the view keeps the choice
    CQvHistoricalVideoCloseEvent close;
    Fire(&close);
}

void CViewerTranscriptUIWnd::OnSignature()
{
    // Opens at position 0, where a click on a signature in the text passes that signature's place.
    CPubSignatureDlg dialog(m_contentId, nullptr, 0, this, 0, 0, 0);
    dialog.DoModal();
}

void CViewerTranscriptUIWnd::OnCmdZoomIn()
{
    SDLogPPDebug("void CViewerTranscriptUIWnd::OnCmdZoomIn()");
    if (m_control)
        ApplyZoom(m_control->GetZoom() + kZoomStep);
}

void CViewerTranscriptUIWnd::OnCmdZoomOut()
{
    SDLogPPDebug("void CViewerTranscriptUIWnd::OnCmdZoomOut()");
    if (m_control)
        ApplyZoom(m_control->GetZoom() - kZoomStep);
}

void CViewerTranscriptUIWnd::OnCmdZoomCustom()
{
    SDLogPPDebug("void CViewerTranscriptUIWnd::OnCmdZoomCustom()");
    // The dialog starts from the present zoom, and only an accepted answer changes it. This works
    // without a controller too: the zoom is kept, and CreateTranscriptControl applies it to the
    // next one.
    CZoomDialog dialog(GetTranscriptZoom(), this);
    if (dialog.DoModal() == QDialog::Accepted)
        ApplyZoom(dialog.GetPercentage());
}

void CViewerTranscriptUIWnd::OnCopy()
{
    if (m_control)
        m_control->CopySelectionCommand();
}

void CViewerTranscriptUIWnd::OnGoTo()
{
    if (m_control)
        m_control->GoToPageCommand();
}

void CViewerTranscriptUIWnd::OnCoverPageView()
{
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    // Nothing happens when either the auxiliary data or the operations object is missing.
    if (CTXAuxData* aux = AuxData(); aux != nullptr && ops != nullptr)
        ops->ShowCoverPage(*aux);
}

void CViewerTranscriptUIWnd::OnErrataSheetView()
{
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    if (CTXAuxData* aux = AuxData(); aux != nullptr && ops != nullptr)
        ops->ShowErrataSheet(*aux);
}

void CViewerTranscriptUIWnd::OnFind()
{
    // Find belongs to CViewerTxUI and not to the type m_control is declared with, hence
    // GetViewerControl here and in the two handlers below.
    if (CViewerTxUI* control = GetViewerControl())
        control->OnSearch();
}

void CViewerTranscriptUIWnd::OnFindNext()
{
    if (CViewerTxUI* control = GetViewerControl())
        control->FindNext();
}

void CViewerTranscriptUIWnd::OnFindPrevious()
{
    if (CViewerTxUI* control = GetViewerControl())
        control->FindPrevious();
}

void CViewerTranscriptUIWnd::OnUpdateZoom(CCmdUI& ui)
{
    ui.Enable(true);
}

void CViewerTranscriptUIWnd::OnUpdateMedia(CCmdUI& ui)
{
    ui.Enable(HasMedia());
}

void CViewerTranscriptUIWnd::OnUpdateVideoPlayer(CCmdUI& ui)
{
    ui.Enable(HasMedia());
    // The check mark follows the pane itself, through the same test by which OnVideoPlayer chooses
    // between showing and closing.
    ui.SetCheck(VideoPaneShowing());
}

void CViewerTranscriptUIWnd::OnUpdateSignature(CCmdUI& ui)
{
    // With no signature selected for this transcript the command is disabled.
    ui.Enable(CPublisherAppManager::GetInstance()->CountSelectedSignatures(m_contentId.GetIdText()) > 0);
}

void CViewerTranscriptUIWnd::OnUpdateCopy(CCmdUI& ui)
{
    ui.Enable(m_control && m_control->HasSelection());
}

// The cover page and errata viewers are the transcript operations'
// preview: enabled when the text is there and the preview is installed.
void CViewerTranscriptUIWnd::OnUpdateCoverPageView(CCmdUI& ui)
{
    CTXAuxData* aux = AuxData();
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    // The null tests come first, as the later terms read through both pointers. A cover page that
    // is present but has length 0 leaves the command disabled.
    ui.Enable(ops != nullptr && ops->CanShowCoverPages() && aux != nullptr && aux->CoverPageRtf.Present() &&
              aux->CoverPageRtf.Length > 0);
}

void CViewerTranscriptUIWnd::OnUpdateErrataSheetView(CCmdUI& ui)
{
    CTXAuxData* aux = AuxData();
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    // CanShowCoverPages decides for the errata sheet as well; only the text that is tested differs
    // from the cover page's handler.
    ui.Enable(ops != nullptr && ops->CanShowCoverPages() && aux != nullptr && aux->ErrataSheetRtf.Present() &&
              aux->ErrataSheetRtf.Length > 0);
}

void CViewerTranscriptUIWnd::OnUpdateFindNext(CCmdUI& ui)
{
    CViewerTxUI* control = GetViewerControl();
    // Disabled also when later hits exist but all of them are on display: with 5 hits, the current
    // one 2, and 3 and 4 visible, there is nowhere to go. Scrolling can thus enable the command
    // without a new find.
    ui.Enable(control != nullptr && control->CanFindNext());
}

void CViewerTranscriptUIWnd::OnUpdateFindPrevious(CCmdUI& ui)
{
    CViewerTxUI* control = GetViewerControl();
    // Looks the other way through the same hits: at hit 0 there is none before it, so the command
    // is disabled.
    ui.Enable(control != nullptr && control->CanFindPrevious());
}
