/*
 * Connects the transcript control to the frame's commands, the event bus and the search code.
 * Commands arrive through the message map and go on to the control, the print front end or the
 * transcript operations controller, each with a matching update handler that decides whether it is
 * enabled. Zoom and options events arrive in Consume, which pushes the shared settings into the
 * control. Search hits are stored here as ranges and read back line by line. The control may be
 * absent, so the code that uses it tests m_control first.
 */
#include "views/txwnd.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "print/ui/printui.h"
#include "shell/optionscontroller.h"
#include "shell/quorantapp.h"
#include "shell/txformats.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txreader.h"
#include "views/txcontroller.h"
#include "views/txtoolbar.h"
#include "views/txops.h"
#include "shell/appmanager.h"

#include <QResizeEvent>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

constexpr int kLocationTranscript = 1;
// Column that stands for the end of a line when ShowRange has to build a selection from a single
// point.
constexpr uint32_t kLastColumn = 255;

bool OnLine(const CTranscriptPoint& p, uint32_t page, uint32_t line)
{
    return p.GetPage() == page && p.GetLine() == line;
}

// Present() is tested first, so c_str() is not read on an absent block. A block that is present
// but holds an empty string counts as having no text.
bool HasText(const CTXTextBlock& block)
{
    return block.Present() && block.c_str()[0] != '\0';
}

// The window's print commands come in full-sized and condensed forms; the
// word index has commands of its own.
TxPrintLayout LayoutOf(bool full)
{
    return full ? TxPrintLayout::Full : TxPrintLayout::Condensed;
}

}  // namespace

// Several entries are ranges of a single id. The range form passes the command id to a handler
// that branches on it, while handlers behind plain entries take no argument. A range takes in
// every number between its two ends, so renumbering the ids can move a command into or out of a
// handler's reach.
QV_BEGIN_MESSAGE_MAP(CBaseTranscriptUIWnd, CWnd)
    QV_ON_COMMAND(kCmdProperties, OnProperties)
    QV_ON_COMMAND(kCmdTranscriptProperties, OnProperties)
    QV_ON_COMMAND_RANGE(kCmdPageSetupFull, kCmdPageSetupWordIndex, OnPageSetup)
    QV_ON_COMMAND_RANGE(kCmdPreviewFull, kCmdPreviewFull, OnPreview)
    QV_ON_COMMAND_RANGE(kCmdPreviewCondensed, kCmdPreviewWordIndex, OnPreview)
    QV_ON_COMMAND_RANGE(kCmdPrintFull, kCmdPrintFull, OnPrint)
    QV_ON_COMMAND_RANGE(kCmdPrintCondensed, kCmdPrintWordIndex, OnPrint)
    QV_ON_COMMAND_RANGE(kCmdPageSetupCoverPage, kCmdPageSetupCoverPage, OnCoverPage)
    QV_ON_COMMAND_RANGE(kCmdPreviewCoverPage, kCmdPreviewCoverPage, OnCoverPage)
    QV_ON_COMMAND_RANGE(kCmdPrintCoverPage, kCmdPrintCoverPage, OnCoverPage)
    QV_ON_COMMAND_RANGE(kCmdPageSetupErrata, kCmdPageSetupErrata, OnErrata)
    QV_ON_COMMAND_RANGE(kCmdPreviewErrata, kCmdPreviewErrata, OnErrata)
    QV_ON_COMMAND_RANGE(kCmdPrintErrata, kCmdPrintErrata, OnErrata)
    QV_ON_COMMAND_RANGE(kCmdSaveAs, kCmdSaveAs, OnSaveAs)
    QV_ON_COMMAND_RANGE(kCmdSaveAsParvex, kCmdSaveAsXml, OnSaveAs)
    QV_ON_COMMAND_RANGE(kCmdSaveAsPtf, kCmdSaveAsPtf, OnSaveAs)
    QV_ON_COMMAND_RANGE(kCmdSaveAsSbf, kCmdSaveAsMdb, OnSaveAs)
    QV_ON_COMMAND(kCmdSaveBundleAs, OnSaveBundleAs)
    QV_ON_UPDATE_COMMAND(kCmdPageSetupCoverPage, OnUpdateCoverPage)
    QV_ON_UPDATE_COMMAND(kCmdPreviewCoverPage, OnUpdateCoverPage)
    QV_ON_UPDATE_COMMAND(kCmdPrintCoverPage, OnUpdateCoverPage)
    QV_ON_UPDATE_COMMAND(kCmdPageSetupErrata, OnUpdateErrata)
    QV_ON_UPDATE_COMMAND(kCmdPreviewErrata, OnUpdateErrata)
    QV_ON_UPDATE_COMMAND(kCmdPrintErrata, OnUpdateErrata)
    QV_ON_UPDATE_COMMAND(kCmdProperties, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND(kCmdTranscriptProperties, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdPageSetupFull, kCmdPageSetupWordIndex, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND(kCmdPreviewFull, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdPreviewCondensed, kCmdPreviewWordIndex, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND(kCmdPrintFull, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdPrintCondensed, kCmdPrintWordIndex, OnUpdateFrontEnd)
    QV_ON_UPDATE_COMMAND(kCmdSaveAs, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdSaveAsParvex, kCmdSaveAsXml, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND(kCmdSaveAsPtf, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdSaveAsSbf, kCmdSaveAsMdb, OnUpdateSaveAs)
    QV_ON_UPDATE_COMMAND(kCmdSaveBundleAs, OnUpdateSaveAs)
QV_END_MESSAGE_MAP()

CBaseTranscriptUIWnd::CBaseTranscriptUIWnd(QWidget* parent) : CWnd(parent) {}

CBaseTranscriptUIWnd::~CBaseTranscriptUIWnd()
{
    // The controller holds the copy open: it goes first, then the copy.
    m_control.reset();
    m_tempCopy.reset();
    // Ends the subscriptions taken in OnCreateImpl while the object is still whole.
    UnsubscribeAll();
    UnregisterAll();
}

void CBaseTranscriptUIWnd::SetZoom(int) {}

// The zoom handlers and Consume take the percentage from here, so a window that does not override
// this method sets its control to 100 on every zoom event.
int CBaseTranscriptUIWnd::GetZoom()
{
    return 100;
}

bool CBaseTranscriptUIWnd::CreateTranscriptControl()
{
    return false;
}

void CBaseTranscriptUIWnd::OnSizeImpl(int, int, int) {}

void CBaseTranscriptUIWnd::OnDestroyImpl()
{
    m_tempCopy.reset();
}

// These three type and code pairs are the ones Consume acts on; a new event needs both a
// subscription here and a branch there.
int CBaseTranscriptUIWnd::OnCreateImpl()
{
    Subscribe(kTxZoomEventType, kTxZoomSetCode);
    Subscribe(kTxZoomEventType, kTxZoomStepCode);
    Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode);
    return 0;
}

// Only -1 counts as failure. Any other result of an override, for example 5, is turned into 0.
int CBaseTranscriptUIWnd::OnCreate()
{
    return OnCreateImpl() == -1 ? -1 : 0;
}

// The type argument is always 0 from here; an override of OnSizeImpl learns only the new width and
// height.
void CBaseTranscriptUIWnd::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    OnSizeImpl(0, event->size().width(), event->size().height());
}

// The flag is set before OnDestroyImpl runs, so a second call, even one made from inside that
// step, returns at once.
void CBaseTranscriptUIWnd::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    OnDestroyImpl();
}

// Null without a controller. The callers here test the result before they use it.
CTXAuxData* CBaseTranscriptUIWnd::AuxData() const
{
    return m_control ? m_control->GetAuxData() : nullptr;
}

// A range that starts and ends at one point would select nothing, so it is stretched along its
// line: 12:5:8 to 12:5:8 becomes 12:5:8 to 12:5:255. Any other range is selected as given. In both
// cases the view then moves to the start, not the end.
void CBaseTranscriptUIWnd::ShowRange(const CTranscriptRange& range)
{
    if (!m_control)
        return;
    const CTranscriptPoint start = range.GetStart();
    if (range.GetStart() == range.GetEnd())
        m_control->SetSelection(
            CTranscriptRange(start, CTranscriptPoint(start.GetPage(), start.GetLine(), kLastColumn)));
    else
        m_control->SetSelection(range);
    m_control->GoToPageLine(start.GetPage(), start.GetLine(), true, false);
}

// Does no arithmetic of its own. It hands GetZoom() to the control, just as OnZoomOut does, so the
// new percentage must already be in force when the step event arrives.
void CBaseTranscriptUIWnd::OnZoomIn()
{
    SDLogPPDebug("void CBaseTranscriptUIWnd::OnZoomIn()");
    if (m_control)
        m_control->SetZoom(GetZoom());
}

void CBaseTranscriptUIWnd::OnZoomOut()
{
    SDLogPPDebug("void CBaseTranscriptUIWnd::OnZoomOut()");
    if (m_control)
        m_control->SetZoom(GetZoom());
}

void CBaseTranscriptUIWnd::GoToPageNumber(TxPageNumber) {}

void CBaseTranscriptUIWnd::PageInfoChanged(int, int, int, int) {}

void CBaseTranscriptUIWnd::TextSelected(const CTranscriptRange&, const CTranscriptPoint&)
{
    SDLogPPDebug("void CBaseTranscriptUIWnd::TextSelected(const CTranscriptRange&, const CTranscriptPoint&)");
}

// The type and code pick the branch, and the dynamic_cast then confirms the event's class, so an
// event of another class with the same numbers is dropped.
void CBaseTranscriptUIWnd::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    if (event->GetType() == DrxEventType::kOptionsController && event->GetCode() == kOptionsChangedCode) {
        auto* changed = dynamic_cast<COptionsControllerEvent*>(event);
        // Changes to other kinds of options end here and cause no new layout.
        if (changed == nullptr || changed->GetKind() != kOptionsKindTranscriptDisplay)
            return;
        if (m_control)
            m_control->RecalcLayout();
        // With no options controller the reporter setting keeps its present value.
        if (COptionsController* options = COptionsController::ExistingInstance())
            SetUseReporterSettings(options->GetTranscriptDisplayOptions()->UseReporterSettings);
        return;
    }
    if (event->GetType() == kTxZoomEventType) {
        if (event->GetCode() == kTxZoomStepCode) {
            auto* step = dynamic_cast<CTxZoomEvent*>(event);
            if (step == nullptr)
                return;
            if (step->m_kind == CTxZoomEvent::kZoomIn)
                OnZoomIn();
            else if (step->m_kind == CTxZoomEvent::kZoomOut)
                OnZoomOut();
        } else if (m_control) {
            // Every zoom code other than the step code ends up here, and the zoom is simply
            // applied again.
            m_control->SetZoom(GetZoom());
        }
    }
}

// typeid(*this) looks at the dynamic type, so a subclass reports its own name without overriding
// this. With the Itanium ABI, "20CBaseTranscriptUIWnd" becomes "CBaseTranscriptUIWnd". If
// demangling fails, the raw name is returned.
std::string CBaseTranscriptUIWnd::ConsumerName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : mangled;
    // __cxa_demangle allocates its result with malloc, so it must be freed here, after the copy
    // into out. Freeing null after a failure does nothing.
    std::free(name);
    return out;
}

std::string CBaseTranscriptUIWnd::ProducerName() const
{
    return ConsumerName();
}

// False means the kind is not a transcript location. For the right kind the answer is true even
// without a control, when nothing scrolls. The location is one packed number, which
// CTranscriptPoint splits into page and line.
bool CBaseTranscriptUIWnd::DisplayLocation(int32_t kind, int32_t location, int32_t, int32_t, int32_t, int32_t)
{
    if (kind != kLocationTranscript)
        return false;
    if (m_control) {
        const CTranscriptPoint point(static_cast<uint32_t>(location));
        m_control->GoToPageLine(point.GetPage(), point.GetLine(), true, false);
    }
    update();
    return true;
}

// The control is invalidated as well as the window, since it paints the hits and would otherwise
// go on showing the old ones.
void CBaseTranscriptUIWnd::ClearSearchHits()
{
    m_searchHits.clear();
    update();
    if (m_control)
        m_control->Invalidate(true);
}

// Replaces the whole list, where AddSearchHitPoints appends to it. No repaint is requested here.
bool CBaseTranscriptUIWnd::SetSearchHits(const std::vector<CTranscriptRange>& hits)
{
    m_searchHits = hits;
    return true;
}

// Each point is stored as the end of a range with a null start, which marks it as a point hit:
// 12:5:9 becomes 0:0:0 to 12:5:9. Points already in the list are added again, and the term number
// is not kept.
bool CBaseTranscriptUIWnd::AddSearchHitPoints(const std::vector<CTranscriptPoint>& points, int32_t)
{
    m_searchHits.reserve(m_searchHits.size() + points.size());
    for (const CTranscriptPoint& p : points)
        m_searchHits.emplace_back(CTranscriptPoint(), p);
    return true;
}

// Appends to out without clearing it, one entry for each stored hit and in the same order.
bool CBaseTranscriptUIWnd::GetSearchHitStarts(std::vector<CTranscriptPoint>& out)
{
    for (const CTranscriptRange& hit : m_searchHits)
        out.push_back(hit.GetStart());
    return true;
}

// The path is looked up on each call and is empty when there is no bundle manager.
std::string CBaseTranscriptUIWnd::GetContentFilePath()
{
    CBundleManager* manager = CBundleManager::GetInstance();
    return manager != nullptr ? manager->GetTranscriptFilePath(m_contentId) : std::string();
}

// Only builds the name; nothing here creates the folder. An empty string means there is no bundle
// manager.
std::string CBaseTranscriptUIWnd::GetSearchFilesFolder()
{
    CBundleManager* manager = CBundleManager::GetInstance();
    return manager != nullptr ? manager->GetWorkingFolder() + "\\SearchFiles" : std::string();
}

// A hit is a line's when its start (the end for a point hit) or its end lies
// on the line; a hit over three or more lines is not given to the lines
// between, which the controller's painting accepts.
bool CBaseTranscriptUIWnd::GetSearchHitsOnLine(int32_t, std::vector<CTranscriptRange>& out, uint32_t page,
                                               uint32_t line)
{
    for (const CTranscriptRange& hit : m_searchHits) {
        const CTranscriptPoint start = hit.GetStart() == CTranscriptPoint() ? hit.GetEnd() : hit.GetStart();
        if (OnLine(start, page, line) || OnLine(hit.GetEnd(), page, line))
            out.push_back(hit);
    }
    return true;
}

// ---- commands --------------------------------------------------------------

void CBaseTranscriptUIWnd::OnProperties()
{
    if (m_control)
        m_control->ShowTranscriptProperties();
}

// The word index is printed through calls of its own that take no layout. Of the ids the map sends
// here, that leaves the full one and the condensed one, so a single comparison settles the layout.
void CBaseTranscriptUIWnd::OnPageSetup(int id)
{
    if (id == kCmdPageSetupWordIndex) {
        cui::CPrintUI::GetInstance()->PageSetupWordIndexForContent(m_contentId.GetIdText(), 0);
        return;
    }
    cui::CPrintUI::GetInstance()->PageSetup(m_contentId.GetIdText(), CPubDataTypes::Transcript,
                                            LayoutOf(id == kCmdPageSetupFull), this);
}

// Chooses its route as OnPageSetup does; an id that is neither the word index nor the full form is
// previewed condensed.
void CBaseTranscriptUIWnd::OnPreview(int id)
{
    if (id == kCmdPreviewWordIndex) {
        cui::CPrintUI::GetInstance()->PreviewWordIndexForContent(m_contentId.GetIdText(), 0);
        return;
    }
    cui::CPrintUI::GetInstance()->PrintPreview(m_contentId.GetIdText(), CPubDataTypes::Transcript,
                                               LayoutOf(id == kCmdPreviewFull), false, this);
}

void CBaseTranscriptUIWnd::OnPrint(int id)
{
    if (id == kCmdPrintWordIndex) {
        cui::CPrintUI::GetInstance()->PrintWordIndexForContent(m_contentId.GetIdText(), 0);
        return;
    }
    cui::CPrintUI::GetInstance()->Print(m_contentId.GetIdText(), CPubDataTypes::Transcript,
                                        LayoutOf(id == kCmdPrintFull), false, this);
}

// The cover page is read from the auxiliary data, so without a controller the command does
// nothing. The map sends three ids here, which is why the last branch can take printing without a
// test. Whether there is any text is checked in OnUpdateCoverPage, not here.
void CBaseTranscriptUIWnd::OnCoverPage(int id)
{
    CTXAuxData* aux = AuxData();
    if (aux == nullptr)
        return;
    cui::CPrintUI* print = cui::CPrintUI::GetInstance();
    const std::string idText = m_contentId.GetIdText();
    if (id == kCmdPageSetupCoverPage)
        print->PageSetupCoverPage(*aux, idText);
    else if (id == kCmdPreviewCoverPage)
        print->PreviewCoverPage(*aux, idText);
    else
        print->PrintCoverPage(*aux, idText);
}

// Follows the same pattern as OnCoverPage: a fourth errata command would fall into the print
// branch unless it gets a test of its own.
void CBaseTranscriptUIWnd::OnErrata(int id)
{
    CTXAuxData* aux = AuxData();
    if (aux == nullptr)
        return;
    cui::CPrintUI* print = cui::CPrintUI::GetInstance();
    const std::string idText = m_contentId.GetIdText();
    if (id == kCmdPageSetupErrata)
        print->PageSetupErrataSheet(*aux, idText);
    else if (id == kCmdPreviewErrata)
        print->PreviewErrataSheet(*aux, idText);
    else
        print->PrintErrataSheet(*aux, idText);
}

void CBaseTranscriptUIWnd::OnSaveAs(int id)
{
    // An id for which the lookup gives no format is saved as TxSaveFormat::Parvex.
    if (cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance())
        ops->SaveTranscriptAs(TxSaveFormatOfCommand(id).value_or(TxSaveFormat::Parvex), m_contentId, this);
}

void CBaseTranscriptUIWnd::OnSaveBundleAs()
{
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    if (ops == nullptr)
        return;
    // The controller's id is preferred, and the window's own id serves until there is a
    // controller.
    CContentId id = m_control ? m_control->GetContentId() : m_contentId;
    CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
    // Without an application manager the viewer edition flag is passed as false.
    ops->SaveBundleAs(BundleSaveFormat::Qef, id, nullptr, app != nullptr && app->IsViewerEdition());
}

// Save As and Properties: both reach the transcript operations controller.
void CBaseTranscriptUIWnd::OnUpdateSaveAs(CCmdUI& ui)
{
    ui.Enable(m_control != nullptr && cui::CTxOpsUI::GetInstance() != nullptr);
}

// The order of the tests matters: aux must be known to be non-null before its block is read. A
// transcript whose cover page is missing or empty leaves the three commands disabled.
void CBaseTranscriptUIWnd::OnUpdateCoverPage(CCmdUI& ui)
{
    CTXAuxData* aux = AuxData();
    ui.Enable(HasFrontEnds() && aux != nullptr && HasText(aux->CoverPageRtf));
}

void CBaseTranscriptUIWnd::OnUpdateErrata(CCmdUI& ui)
{
    CTXAuxData* aux = AuxData();
    ui.Enable(HasFrontEnds() && aux != nullptr && HasText(aux->ErrataSheetRtf));
}

// The cover page, errata and plain print update handlers all ask this one method, so a subclass
// can switch the three groups together by overriding it.
bool CBaseTranscriptUIWnd::HasFrontEnds() const
{
    return cui::CPrintUI::IsAvailable();
}

void CBaseTranscriptUIWnd::OnUpdateFrontEnd(CCmdUI& ui)
{
    ui.Enable(HasFrontEnds());
}
