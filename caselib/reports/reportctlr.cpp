/*
 * Keeps the open report views in step with the case. Events about annotations, content, issues,
 * options and the word index do not rerun a report at once; Consume puts the GUIDs of affected
 * open views into a stale set. The host's tick empties that set when the refresh interval has
 * passed, and RefreshReport runs each report again and puts the view back on the row it stood on.
 * The controller also answers questions other code shares, such as the common display options and
 * whether hits are conflated.
 */
#include "caselib/reports/reportctlr.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/openqueryset.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/binderuserinfo.h"
#include "caselib/framework/optionscontroller.h"
#include "caselib/framework/reposctlr.h"
#include "caselib/reports/quillmarkreport.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportevent.h"
#include "caselib/reports/reportresultsets.h"
#include "caselib/reports/reportsearchobject.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/framework/keyfactctlr.h"
#include "binderdb/issuesets.h"
#include "caselib/reports/wordindexevent.h"
#include "util/pathfs.h"

#include <algorithm>
#include <ctime>
#include <cstdio>

CQuillmarkUpdateEvent::CQuillmarkUpdateEvent()
    : CDrxEvent(ReportHostEvent::kQuillmarkUpdateType, ReportHostEvent::kQuillmarkUpdateCode)
{
}

CQuillmarkUpdateEvent::~CQuillmarkUpdateEvent() = default;

namespace bnd {

namespace {

int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Shared by all controllers and replaceable through SetClock, so the refresh timing can be driven
// without waiting.
CReportCtlr::Clock g_clock = &SystemSeconds;

// Kinds that depend on a content type: 1-5 and 11 always, 10 only for
// transcripts.
std::set<int32_t> KindsOfContentType(int32_t contentType)
{
    // Search-hit and auto-tag reports are not in this set; the annotation and word-index events
    // mark those.
    std::set<int32_t> kinds{eReportAllAnnotations, eReportQuickMarks, eReportIssues, eReportFullTextSearch,
                            eReportCase, eReportCharacters};
    if (contentType == 0)
        kinds.insert(eReportTxSummary);
    return kinds;
}

// The general options as the options controller holds them, else as stored.
bool IssueNumberingSwitch()
{
    auto registry = ::GetObjectRegistry();
    if (auto manager = std::dynamic_pointer_cast<IOptionsManager>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IOptionsManager))))) {
        if (CGeneralOptions* general = manager->GetGeneralOptions())
            return general->IsIssueNumberingOn();
    }
    CGeneralOptionsCore general;
    general.Load();
    return general.IsIssueNumberingOn();
}

// Both values are set on either path: from the live options if the manager has them, else from a
// fresh load of the stored ones.
void ReadSearchOptions(bool& report, bool& search)
{
    auto registry = ::GetObjectRegistry();
    if (auto manager = std::dynamic_pointer_cast<IOptionsManager>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IOptionsManager))))) {
        if (CSearchOptions* options = manager->GetSearchOptions()) {
            report = options->AutoConflateReportHits;
            search = options->AutoConflateSearchHits;
            return;
        }
    }
    CSearchOptionsCore options;
    options.Load();
    report = options.AutoConflateReportHits;
    search = options.AutoConflateSearchHits;
}

// A view may give its GUID as the return value or through the parameter; the return value wins
// unless it is empty.
std::string GuidOf(IReportView* view)
{
    std::string guid;
    std::string answer = view->GetReportGuid(guid);
    return answer.empty() ? guid : answer;
}

}  // namespace

// Null brings the system clock back.
void CReportCtlr::SetClock(Clock clock) { g_clock = clock ? clock : &SystemSeconds; }

// Subscribes to everything Consume handles and registers the three events this controller fires
// itself. A new branch in Consume needs its subscription here, or it is never reached.
CReportCtlr::CReportCtlr()
{
    using namespace ReportHostEvent;
    const int32_t controllerCodes[] = {DrxEventCode::kDeleted, DrxEventCode::kAdded, DrxEventCode::kChanged};
    Subscribe(BinderDBEvent::TypeOfTable(bndSchema::kTranscript), BinderDBEvent::kAfterUpdate);
    for (int32_t code : {DrxEventCode::kDeleted, DrxEventCode::kAdded, DrxEventCode::kUpdated})
        SubscribeWithPriority(DrxEventType::kAnnotation, code, 7);
    for (int32_t code : {DrxEventCode::kDeleted, DrxEventCode::kAdded})
        SubscribeWithPriority(DrxEventType::kTranscriptController, code, 7);
    for (int32_t type : {DrxEventType::kDocumentController, DrxEventType::kPleadingController,
                         DrxEventType::kResearchController, DrxEventType::kKeyFactController,
                         DrxEventType::kCharacterController})
        for (int32_t code : controllerCodes)
            SubscribeWithPriority(type, code, 7);
    for (int32_t code :
         {DrxEventCode::kDeleted, DrxEventCode::kSeveralRemoved, DrxEventCode::kSeveralAdded, DrxEventCode::kCode43})
        SubscribeWithPriority(DrxEventType::kSmartTag, code, 7);
    for (int32_t code : controllerCodes)
        Subscribe(DrxEventType::kSummaryController, code);
    SubscribeWithPriority(CIssueEvent::kType, CIssueEvent::kSorted, 7);
    Subscribe(DrxEventType::kAutoTag, DrxEventCode::kEnds);
    for (int32_t code : controllerCodes)
        SubscribeWithPriority(CWordIndexEvent::kType, code, 7);
    Subscribe(COptionsControllerEvent::kType, COptionsControllerEvent::kCode);
    SubscribeWithPriority(kFullTextSearchType, kSearchBegins, 7);
    SubscribeWithPriority(kFullTextSearchType, kSearchEnds, 7);
    Subscribe(kQuillmarkUpdateType, kQuillmarkUpdateCode);
    // The host's tick carries any code.
    for (int32_t code = 0; code < DrxEventCode::kLimit; ++code)
        Subscribe(kTickType, code);
    RegisterEvent(CReportEvent::kType, CReportEvent::kCode);
    RegisterEvent(kFullTextSearchType, kSearchBegins);
    RegisterEvent(kFullTextSearchType, kSearchEnds);
    // Takes the current switch as the starting value without marking anything, so that a later
    // options event marks reports only if the switch has really changed.
    ReadIssueNumbering(false);
    if (SDLoggingAtLevel(0))
        SDLogPPDebug("CReportCtlr Initialized\tReportCtlr");
}

CReportCtlr::~CReportCtlr()
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebug("CReportCtlr DeInitialized\tReportCtlr");
    // Subscriptions and registrations are dropped while the members still exist, since Consume
    // uses the view list and the stale set.
    UnsubscribeAll();
    UnregisterAll();
}

// ---- views ------------------------------------------------------------------

void CReportCtlr::RegisterReportView(IReportView* view, int32_t placement)
{
    SDLOG_DEBUG("CReportCtlr::RegisterReportView");
    // Null and views already listed are ignored, so one unregister call is enough. The list holds
    // plain pointers it does not own: a view must be unregistered before it is destroyed. A
    // placement other than append or front adds nothing.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    if (placement == kAppend)
        m_views.push_back(view);
    else if (placement == kFront)
        m_views.insert(m_views.begin(), view);
}

void CReportCtlr::UnregisterReportView(IReportView* view)
{
    SDLOG_DEBUG("CReportCtlr::UnregisterReportView");
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it != m_views.end())
        m_views.erase(it);
}

// Judges by the report type alone and does not ask IsOpen, unlike FindOpenReportView and
// MarkKinds.
bool CReportCtlr::HasOpenReports()
{
    for (IReportView* view : m_views)
        if (view->GetReportType() != eReportNone)
            return true;
    return false;
}

// The first match in list order wins, so a view registered at the front is found before the
// others.
IReportView* CReportCtlr::FindOpenReportView(EReportType kind)
{
    for (IReportView* view : m_views)
        if (view->GetReportType() == kind && view->IsOpen())
            return view;
    return nullptr;
}

void CReportCtlr::UpdateReportView(const std::string& reportGuid, uintptr_t value)
{
    SDLOG_DEBUG("CReportCtlr::UpdateReportView");
    // Works on a copy of the list, because a view's refresh may register or unregister views and
    // would upset a loop over the member.
    const std::vector<IReportView*> views = m_views;
    for (IReportView* view : views) {
        if (GuidOf(view) == reportGuid) {
            view->SetViewValue(value);
            view->Refresh();
        }
    }
}

// ---- staleness --------------------------------------------------------------

void CReportCtlr::MarkKinds(const std::set<int32_t>& kinds, bool onlyWithoutSearch)
{
    // Word-index events pass onlyWithoutSearch, so marks they would set while a full-text search
    // runs are dropped, not postponed.
    if (onlyWithoutSearch && m_bSearchInProgress)
        return;
    for (IReportView* view : m_views) {
        if (!view->IsOpen() || !kinds.count(view->GetReportType()))
            continue;
        // The view is asked for its GUID before the mutex is taken, so no view code runs under the
        // lock. As the stale set holds each GUID once, ten events for one report still lead to a
        // single refresh.
        const std::string guid = GuidOf(view);
        std::lock_guard<std::mutex> lock(m_staleMutex);
        m_stale.insert(guid);
    }
}

void CReportCtlr::MarkByContentType(int32_t contentType)
{
    if (HasOpenReports())
        MarkKinds(KindsOfContentType(contentType));
}

std::vector<std::string> CReportCtlr::GetStaleReports()
{
    // The lock is held until the copy is made, so the caller gets a list that later marks do not
    // change.
    std::lock_guard<std::mutex> lock(m_staleMutex);
    return {m_stale.begin(), m_stale.end()};
}

void CReportCtlr::ReadIssueNumbering(bool applyStaleness)
{
    const bool on = IssueNumberingSwitch();
    // An options event may concern quite different settings; with the numbering unchanged there is
    // nothing to mark.
    if (on == m_bIssueNumbering)
        return;
    m_bIssueNumbering = on;
    if (applyStaleness)
        MarkKinds({eReportAllAnnotations, eReportQuickMarks, eReportIssues});
}

// Sorts an event by its type and turns it into stale marks, a new switch value, a quillmark update
// or a tick. Apart from a search's begin the event code plays no part, so the constructor's
// subscriptions decide which codes count.
void CReportCtlr::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    using namespace ReportHostEvent;
    const int32_t type = event->GetType();
    const int32_t code = event->GetCode();
    try {
        if (type == BinderDBEvent::TypeOfTable(bndSchema::kTranscript)) {
            auto* change = dynamic_cast<CBinderDBEvent*>(event);
            // Table updates mark reports only if they carry data kind 0.
            if (change && change->GetDataKind() == 0)
                MarkByContentType(0);
        } else if (type == DrxEventType::kAnnotation) {
            if (HasOpenReports())
                MarkKinds({eReportAllAnnotations, eReportQuickMarks, eReportIssues, eReportFullTextSearch,
                           eReportSearchHits, eReportAutoTag});
        } else if (type == DrxEventType::kTranscriptController) {
            MarkByContentType(0);
        } else if (type == DrxEventType::kDocumentController) {
            MarkByContentType(12);
        } else if (type == DrxEventType::kPleadingController) {
            MarkByContentType(19);
        } else if (type == DrxEventType::kResearchController) {
            MarkByContentType(20);
        } else if (type == CKeyFactCtlrEvent::kType) {
            auto* keyFact = dynamic_cast<CKeyFactCtlrEvent*>(event);
            // An id of -1 marks nothing. An event of this type whose class is not the expected one
            // cannot be examined and marks the reports anyway; the character branch works the same
            // way.
            if (!keyFact || keyFact->m_nKeyFactId != -1)
                MarkByContentType(21);
        } else if (type == CCharacterCtlrEvent::kType) {
            auto* character = dynamic_cast<CCharacterCtlrEvent*>(event);
            if (!character || character->m_nCharacterId != -1)
                MarkByContentType(22);
        } else if (type == DrxEventType::kSmartTag) {
            MarkByContentType(33);
        } else if (type == DrxEventType::kSummaryController) {
            MarkKinds({eReportTxSummary});
        } else if (type == CIssueEvent::kType) {
            MarkKinds({eReportAllAnnotations, eReportQuickMarks, eReportIssues});
        } else if (type == DrxEventType::kAutoTag) {
            MarkKinds({eReportAutoTag});
        } else if (type == CWordIndexEvent::kType) {
            auto* index = dynamic_cast<CWordIndexEvent*>(event);
            // Silent index events are passed over. For the others the last argument suppresses the
            // marks while a search is in progress.
            if (!index || !index->m_bSilent)
                MarkKinds({eReportFullTextSearch, eReportSearchHits, eReportAutoTag}, true);
        } else if (type == COptionsControllerEvent::kType) {
            ReadIssueNumbering(true);
        } else if (type == kFullTextSearchType) {
            // Any code other than the begin of a search clears the flag.
            SetSearchInProgress(code == kSearchBegins);
        } else if (type == kQuillmarkUpdateType) {
            if (auto* update = dynamic_cast<CQuillmarkUpdateEvent*>(event))
                RunQuillmarkUpdate(update->m_events);
        } else if (type == kTickType) {
            OnTick();
        }
    } catch (...) {
        // Events never raise into their sender.
        SDLOG_ERROR("CReportCtlr::Consume - failure while handling an event");
    }
}

void CReportCtlr::OnTick()
{
    const int64_t now = g_clock();
    // The next time counts from the start of this refresh, not its end. With an interval of 10 and
    // a refresh at 100, ticks from 101 to 109 do nothing and the one at 110 refreshes again.
    if (now < m_nNextRefresh)
        return;
    RefreshStaleReports();
    m_nNextRefresh = now + m_nRefreshInterval;
}

void CReportCtlr::RefreshStaleReports()
{
    std::vector<std::string> stale;
    {
        // The set is moved out under the lock and the reports run after it is released. Running a
        // report can raise events that mark reports, and marking takes the same mutex, which one
        // thread cannot lock twice. Marks set meanwhile wait for the next round.
        std::lock_guard<std::mutex> lock(m_staleMutex);
        stale.assign(m_stale.begin(), m_stale.end());
        m_stale.clear();
    }
    for (const std::string& guid : stale)
        RefreshReport(guid, true);
}

// ---- refresh ----------------------------------------------------------------

void CReportCtlr::PutAutoTagPhrases(CReportFilters* filters)
{
    // Rebuilds the search text from the current user's phrases, so the rerun uses the phrases as
    // they are now. Without a database, filters or user, or if the query fails, the old text
    // stays.
    CBinderDB* db = CaseDb();
    auto user = GetBinderUserInfo();
    if (!db || !filters || !user)
        return;
    CSimpleQuerySet set(db);
    std::vector<ado::Variant> params{ado::Variant(user->GetUserId())};
    const std::string sql = "SELECT \"Phrase\" FROM \"AutoTag\" WHERE \"UserId\" = " +
                            db->GetDialect().Placeholder(1) + " ORDER BY \"AutoTagId\"";
    if (!set.Open(sql, params))
        return;
    std::string text;
    for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext()) {
        std::string phrase;
        set.GetFieldString("Phrase", phrase);
        // Each phrase is followed by a blank, the last one too: "lease" and "rent" give "lease
        // rent ". A user without phrases gets an empty text.
        text += phrase + " ";
    }
    (void)set.Close();  // the set was only read
    filters->strSearchText = text;
}

// Finds where the item selected before the rerun stands in the new rows. The answer -1 means no
// position: the item is gone, the kind is not handled or there is no case database.
int32_t CReportCtlr::FindRowIndex(IReportView* /*view*/, EReportType kind, const std::string& guid,
                                  const SReportViewItem& item)
{
    CBinderDB* db = CaseDb();
    // Tested before the database because a summary's position is the sub-item id itself and needs
    // no query.
    if (kind == eReportTxSummary)
        return item.nSubItemId;
    if (!db)
        return -1;
    // The row is the one whose own columns are the selected item's.
    if (kind == eReportAllAnnotations || kind == eReportQuickMarks || kind == eReportIssues) {
        CReportResultSetAnnotReportById rows(db, guid, item.nItemType, item.nSubItemId, item.nItemId);
        if (rows.Open() && !rows.IsEOF())
            return rows.Row().nReportItemIndex;
        return -1;
    }
    if (kind == eReportFullTextSearch || kind == eReportAutoTag || kind == eReportCharacters) {
        CReportResultSetSearchReportById rows(db, guid, item.nItemType, item.nItemId, item.nLocation);
        // A conflated hit has no line of its own in the view, so the index of the row it was
        // merged into is given.
        if (rows.Open() && !rows.IsEOF())
            return rows.Row().bConflateFlag ? rows.Row().nConflateNdx : rows.Row().nReportItemIndex;
        return -1;
    }
    return -1;
}

// Runs the report again for each view that shows this GUID, with the view's own options and
// filters, and then redraws it. The steps are ordered: the selected item is read before the run
// replaces the rows and looked up after it.
void CReportCtlr::RefreshReport(const std::string& reportGuid, bool keepPosition)
{
    SDLOG_DEBUG("CReportCtlr::RefreshReport");
    const std::vector<IReportView*> views = m_views;
    for (IReportView* view : views) {
        if (GuidOf(view) != reportGuid)
            continue;
        const EReportType kind = view->GetReportType();
        if (view->IsOpen()) {
            SReportViewItem item;
            item = view->GetCurrentItem(item);
            // The filters are changed in place and must hold the new phrases before RunReport
            // reads them.
            if (kind == eReportAutoTag)
                PutAutoTagPhrases(view->GetFilters());
            // The options object keeps the switch from its last run, so the present value is
            // written in before the rerun.
            if (CReportOptionsEx* options = view->GetOptions())
                options->display.bShowIssueNumbering = IssueNumberingSwitch();
            // a refresh: a failed run is logged where it fails
            (void)RunReport(kind, reportGuid, view->GetOptions(), view->GetFilters());
            view->SetCurrentItemIndex(keepPosition ? FindRowIndex(view, kind, reportGuid, item) : -1);
        }
        if (kind == eReportSearchHits)
            (void)RunReport(eReportSearchHits, reportGuid, view->GetOptions(), view->GetFilters());  // logged inside
        view->Refresh();
    }
}

// Runs no report: open views only look up their position in the rows already stored and redraw.
// Changed case data needs RefreshReport.
void CReportCtlr::RefreshAllReports(bool keepPosition)
{
    SDLOG_DEBUG("CReportCtlr::RefreshAllReports");
    const std::vector<IReportView*> views = m_views;
    for (IReportView* view : views) {
        if (!view->IsOpen())
            continue;
        SReportViewItem item;
        item = view->GetCurrentItem(item);
        view->SetCurrentItemIndex(keepPosition ? FindRowIndex(view, view->GetReportType(), GuidOf(view), item) : -1);
        view->Refresh();
    }
}

// ---- common values ----------------------------------------------------------

bool CReportCtlr::ShouldConflateHits(const std::string& searchText, bool forReport)
{
    return ConflateHitsFor(searchText, forReport);
}

bool ConflateHitsFor(const std::string& searchText, bool forReport)
{
    // A quotation mark anywhere in the text settles it, whatever the options say: "breach of
    // contract" in quotes is conflated, while the same words without them follow the option for
    // reports or for searches.
    if (searchText.find('"') != std::string::npos)
        return true;
    bool report = true;
    bool search = false;
    ReadSearchOptions(report, search);
    return forReport ? report : search;
}

// Fills only what it can find out: without a case database, user or active case the matching
// fields keep the values the caller gave them.
void CReportCtlr::FillCommonOptions(CReportOptionsEx* options)
{
    SDLOG_DEBUG("CReportCtlr::FillCommonOptions");
    if (!options)
        return;
    CBinderDB* db = CaseDb();
    // The user name is not filled in while the database's second-open flag is set.
    if (db && !db->GetSecondOpenFlag()) {
        if (auto user = GetBinderUserInfo())
            options->display.strUserName = user->GetUserName();
    }
    auto registry = ::GetObjectRegistry();
    if (auto active = std::dynamic_pointer_cast<IActiveCase>(
            registry->GetRegisteredObject(ObjReg::TypeId(typeid(IActiveCase))))) {
        NGRepos::CUpdatableCaseInfo info;
        if (active->GetActiveCaseInfo(&info, false)) {
            options->display.strProjectName = info.m_strName;
            options->display.strClientMatter = info.m_strMatter;
        }
    }
    options->display.bShowIssueNumbering = IssueNumberingSwitch();
    if (db) {
        options->display.nIssueColor = static_cast<int32_t>(db->GetDefaultIssueColor());
        options->display.nAutoTagColor = db->GetAutoTagColor();
        options->display.nQuickMarkColor = static_cast<int32_t>(db->GetQuickMarkColor());
    }
}

void CReportCtlr::CleanupReportResults(const std::string&, const std::string&, bool) {}

bool CReportCtlr::DeleteReport(const std::string& reportGuid)
{
    SDLOG_DEBUG("CReportCtlr::DeleteReport");
    if (reportGuid.empty())
        return false;
    CBinderDB* db = CaseDb();
    if (!db)
        return false;
    // The engine is made for this one deletion, without options or filters, and its answer is
    // passed on. An empty GUID or a missing case database has been refused before this point.
    CReportEngineEx engine(db, reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    return engine.DeleteReport(reportGuid);
}

// ---- helpers ----------------------------------------------------------------

CBinderDB* CReportCtlr::CaseDb() { return GetCurrentBinderDB(); }

void CReportCtlr::FireReportEvent(const std::string& reportGuid, int32_t action, EReportType kind,
                                  const std::string& outputText, const std::string& title, uintptr_t filters,
                                  uintptr_t options, uintptr_t value, bool flag)
{
    // The event lives on the stack, so a listener must copy what it wants to keep. Filters,
    // options and value travel as plain integers in slots 1 to 3 of the payload; slot 0 is not set
    // here.
    CReportEvent event(reportGuid);
    event.m_nAction = action;
    event.m_nReportKind = kind;
    event.m_strOutputText = outputText;
    event.m_strTitle = title;
    event.m_payload[1] = filters;
    event.m_payload[2] = options;
    event.m_payload[3] = value;
    event.m_bFlag = flag;
    Fire(&event);
}

void CReportCtlr::FireSearchEvent(int32_t code) { FireSimple(ReportHostEvent::kFullTextSearchType, code); }

std::string CReportCtlr::ReportFolder(const std::string& reportGuid)
{
    CReportEngineEx engine(CaseDb(), reportGuid, nullptr, CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr, false);
    // only the folder's name is wanted; a folder not made is logged and fails its first write
    (void)engine.SetupReportDirectories();
    return engine.GetReportFolder();
}

// The controller is registered under the IReportManager type. The result is null if nothing is
// registered there or if the object is some other implementation, so callers must test it.
std::shared_ptr<CReportCtlr> GetReportController()
{
    auto registry = ::GetObjectRegistry();
    return std::dynamic_pointer_cast<CReportCtlr>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IReportManager))));
}

}  // namespace bnd
