/*
 * Answers questions about the open case's issues, stores changes to them and tells the rest of the
 * program over the event bus. The case is looked up afresh through CaseDB in each call that needs
 * it, so no row or handle is kept between calls; the readers of names, records and lists also ask
 * HasReadingUser first. A save runs in one direction: the batch writer, then annotation events,
 * issue events and a closing sort event. The GetIssueManager functions create the object and share
 * it through the registry.
 */
#include "caselib/framework/issuemanager.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdbmanager.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/binderuserinfo.h"

#include <algorithm>

namespace bnd {

namespace {

// The case's defaults when no case is open.
constexpr uint32_t kNoCaseIssueColor = 0xFFFF00;
constexpr uint32_t kNoCaseQuickMarkColor = 0x00FFFF;
// This is -1 as an unsigned id. GetIssueColor takes it as a request for the default colour, so it
// is neither looked up nor logged as removed.
constexpr uint32_t kNoIssue = 0xFFFFFFFFu;

}  // namespace

CIssueManager::CIssueManager() {
    for (int32_t code : {CIssueEvent::kInserted, CIssueEvent::kChanged, CIssueEvent::kDeleted})
        RegisterEvent(CIssueEvent::kType, code);
}

CIssueManager::~CIssueManager() = default;

// The result may be null, so callers test it before use. Fetching it per call means that a case
// closed or switched in between is noticed by the next call.
CBinderDB* CIssueManager::CaseDB() const {
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    if (!registry)
        return nullptr;
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    return manager ? manager->GetBinderDB(IBinderDBManager::eMainInstance) : nullptr;
}

// A missing registry, a missing user and a user type of 0 or below give the same answer, so
// callers cannot tell them apart.
bool CIssueManager::HasReadingUser() const {
    std::shared_ptr<ObjReg::CObjectRegistry> registry = GetObjectRegistry();
    if (!registry)
        return false;
    auto user = std::dynamic_pointer_cast<IBinderUserInfo>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))));
    return user && user->GetUserType() > 0;
}

// Counts by walking the rows and, unlike the name and list readers, asks for no reading user. An
// answer of 0 can mean no case, a set that did not open or an empty one.
int32_t CIssueManager::GetIssueCount() {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssueCount");
    CBinderDB* db = CaseDB();
    if (!db)
        return 0;
    CBasicIssueQuerySet issues(db);
    if (!issues.Open())
        return 0;
    int32_t count = 0;
    for (bool more = issues.MoveFirst(); more; more = issues.MoveNext())
        ++count;
    return count;
}

std::string CIssueManager::GetIssueName(uint32_t issueId) {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssueName");
    CBinderDB* db = CaseDB();
    if (!db || !HasReadingUser())
        return {};
    CBasicIssueByIdQuerySet issue(db, issueId);
    if (!issue.Open() || !issue.MoveFirst())
        return {};
    return issue.m_strName;
}

uint32_t CIssueManager::GetDefaultAnnotationColor() {
    SDLOG_DEBUG("bnd::CIssueManager::GetDefaultAnnotationColor");
    CBinderDB* db = CaseDB();
    return db ? db->GetDefaultIssueColor() : kNoCaseIssueColor;
}

// The pointer is never null: without a case, a reading user or a row the caller gets an empty
// list, so only its size needs testing.
std::unique_ptr<CIssueIDList> CIssueManager::GetFirstIssueList() {
    SDLOG_DEBUG("bnd::CIssueManager::GetFirstIssueList");
    auto list = std::make_unique<CIssueIDList>();
    CBinderDB* db = CaseDB();
    if (!db || !HasReadingUser())
        return list;
    CBasicIssueQuerySet issues(db);
    if (issues.Open() && issues.MoveFirst())
        list->push_back(issues.m_nIssueId);
    return list;
}

// Works without a reading user. When the row of the issue is found its own colour is returned and
// quickMark plays no part; quickMark only chooses between the two defaults.
uint32_t CIssueManager::GetIssueColor(uint32_t issueId, bool quickMark) {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssueColor");
    CBinderDB* db = CaseDB();
    if (issueId != kNoIssue && db) {
        CBasicIssueByIdQuerySet issue(db, issueId);
        if (issue.Open() && issue.MoveFirst())
            return static_cast<uint32_t>(issue.m_nColor);
    }
    // Reached when no row gave a colour. Ids 0 and -1 stay out of the log; another id is logged
    // here even when no case is open.
    if (issueId != kNoIssue && issueId != 0 && SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText("Issue has been removed.\r\n", __FILE__, __LINE__,
                                 "unsigned long __thiscall bnd::CIssueManager::GetIssueColor(unsigned long,bool)"));
    if (!db)
        return quickMark ? kNoCaseQuickMarkColor : kNoCaseIssueColor;
    return quickMark ? db->GetQuickMarkColor() : db->GetDefaultIssueColor();
}

bool CIssueManager::GetIssue(uint32_t issueId, CIssueData& out) {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssue");
    CBinderDB* db = CaseDB();
    if (!db || !HasReadingUser())
        return false;
    CBasicIssueByIdQuerySet issue(db, issueId);
    if (!issue.Open() || !issue.MoveFirst())
        return false;
    issue.GetIssueData(out);
    return true;
}

void CIssueManager::GetColorChoices(int32_t (&choices)[kColorChoiceCount]) {
    SDLOG_DEBUG("bnd::CIssueManager::GetColorChoices");
    for (int32_t i = 0; i < kColorChoiceCount; ++i)
        choices[i] = i;
}

// The list is emptied before the checks, so a false answer leaves no old rows behind. True means
// that the query was run, not that it found issues.
bool CIssueManager::GetIssues(CCIssueDataVector& issues, bool buildTree) {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssues");
    issues.clear();
    CBinderDB* db = CaseDB();
    if (!db || !HasReadingUser())
        return false;
    CHierarchicalIssueQuerySet tree(db);
    tree.GetIssues(issues, buildTree);
    return true;
}

bool CIssueManager::SaveIssues(const CCIssueDataVector& added, const CCIssueDataVector& updated,
                               const CIssueIDList& deleted) {
    SDLOG_DEBUG("bnd::CIssueManager::SaveIssues");
    if (added.empty() && updated.empty() && deleted.empty())
        return true;
    CBinderDB* db = CaseDB();
    if (!db)
        return false;
    // The writer fills this list with annotation ids, although its type is the one used for issue
    // ids; SendAnnotModifiedEvents reads them as annotations.
    CIssueDbWriter writer;
    CIssueIDList modified;
    if (!writer.WriteIssues(db, added, updated, deleted, modified)) {
        SDLOG_ERROR("The issues could not be saved: " + writer.GetError());
        return false;
    }
    // Events go out only after the batch has succeeded, so a listener that reads the case again
    // finds the new state.
    SendAnnotModifiedEvents(modified);
    auto announce = [this](const CIssueData& issue, int32_t code) {
        CIssueEvent event(issue.IssueId, issue.Name, issue.Color, code, issue.GetParentId(), issue.Rank,
                          issue.GetOutlineNumber());
        Fire(&event);
    };
    // One updated issue, two added and one deleted fire 13, 11, 11, 9 and then the sort event 4.
    // Null entries are passed over without an event.
    for (const CIssueDataPtr& issue : updated)
        if (issue)
            announce(*issue, CIssueEvent::kChanged);
    for (const CIssueDataPtr& issue : added)
        if (issue)
            announce(*issue, CIssueEvent::kInserted);
    for (uint32_t id : deleted) {
        CIssueEvent event(id);
        Fire(&event);
    }
    CSortIssueEvent sorted;
    Fire(&sorted);
    return true;
}

bool CIssueManager::AddIssues(const CCIssueDataVector& added) { return SaveIssues(added, {}, {}); }

// The walk follows the issue set, so names do not line up with ids by position: ids {9, 4} over
// rows 4 and 9 append the name of 4 first. A false answer may still have appended the names that
// were found. An id given twice matches its single row once, so {4, 4} counts 1 against a size of
// 2 and answers false.
bool CIssueManager::GetIssueNames(const std::vector<uint32_t>& ids, std::vector<std::string>& names) {
    SDLOG_DEBUG("bnd::CIssueManager::GetIssueNames");
    CBinderDB* db = CaseDB();
    if (!db || !HasReadingUser())
        return false;
    CBasicIssueQuerySet issues(db);
    if (!issues.Open())
        return false;
    size_t found = 0;
    for (bool more = issues.MoveFirst(); more; more = issues.MoveNext()) {
        if (std::find(ids.begin(), ids.end(), issues.m_nIssueId) != ids.end()) {
            names.push_back(issues.m_strName);
            ++found;
        }
    }
    return found == ids.size();
}

void CIssueManager::SendAnnotModifiedEvents(const CIssueIDList& annotationIds) {
    SDLOG_DEBUG("bnd::CIssueManager::SendAnnotModifiedEvents");
    if (annotationIds.empty())
        return;
    CBinderDB* db = CaseDB();
    // The query set takes signed ids, so the unsigned list is converted into a copy.
    const std::vector<int32_t> ids(annotationIds.begin(), annotationIds.end());
    CAnnotWithPrimaryColorQuerySet annotations(db, ids);
    if (!db || !annotations.Open()) {
        if (SDLoggingAtLevel(3))
            SDLogPP(3, SDLocatedText("Failed to open CAnnotWithPrimaryColorQuerySet.", __FILE__, __LINE__,
                                     "void __thiscall bnd::CIssueManager::SendAnnotModifiedEvents(const class "
                                     "std::vector<unsigned long,class std::allocator<unsigned long> > &)"));
        return;
    }
    for (bool more = annotations.MoveFirst(); more; more = annotations.MoveNext()) {
        const CAnnotationBaseData& row = annotations.Record();
        // Each row gets its own event, which ends with the loop pass; a listener must copy what it
        // wants to keep.
        CAnnotEvent event(CAnnotEvent::kModified);
        event.m_nAnnotationId = annotations.GetCurrentRowId();
        event.m_nOwnerId = row.UserId;
        event.m_strAttachment = row.Attachment;
        row.GetDataTypeAndId(event.m_nDataType, event.m_nContentId);
        // Raw locations are numbered from 1 and the array from 0: location 1 goes to slot 0,
        // location 5 to slot 4. Slot 5 is left for the display location.
        for (int n = 1; n <= 5; ++n)
            event.m_location[static_cast<size_t>(n - 1)] = row.GetRawLocation(n);
        event.m_location[5] = row.GetDisplayLocation();
        event.m_nColor = annotations.GetPrimaryColor();
        event.m_bQuickMark = row.IsQuickMark;
        event.m_bHasComment = !row.Comments.empty();
        event.m_bCommentChanged = false;
        // A primary issue of -1 stands for none; 0 would count as having one.
        event.m_bHasPrimaryIssue = row.PrimaryIssue != -1;
        Fire(&event);
    }
}

}  // namespace bnd

std::shared_ptr<bnd::IIssueManager> GetIssueManager(const std::shared_ptr<ObjReg::CObjectRegistry>& registry) {
    if (!registry)
        return {};
    const ObjReg::TypeId type(typeid(bnd::IIssueManager));
    if (auto found = std::dynamic_pointer_cast<bnd::IIssueManager>(registry->GetRegisteredObject(type)))
        return found;
    // The new manager is looked up again after registration, so the caller gets the object the
    // registry holds and later calls share it.
    if (!registry->Register(std::make_shared<bnd::CIssueManager>(), false))
        return {};
    return std::dynamic_pointer_cast<bnd::IIssueManager>(registry->GetRegisteredObject(type));
}

std::shared_ptr<bnd::IIssueManager> GetIssueManager() { return GetIssueManager(GetObjectRegistry()); }
