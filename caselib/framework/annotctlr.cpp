/*
 * Turns annotation edits of the open case into database batches and then into events on the bus.
 * AddAnnotation either merges issues into an annotation already at the place or inserts a new row,
 * and ModifyAnnotation rewrites an existing one. Both fire their annotation event only after the
 * batch has succeeded, then pass key-fact link changes to the key-fact controller, so listeners do
 * not hear of a change that failed. The single controller also holds the current annotation's id
 * and the edited annotation, which are cleared when the project closes because their ids belong to
 * that case.
 */
#include "caselib/framework/annotctlr.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotupdatebatches.h"
#include "binderdb/binderdb.h"
#include "binderdb/keyfactsets.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/issuemanager.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/projectmanager.h"

namespace bnd {

namespace {

// Owned here: GetInstance creates the object, DestroyInstance deletes it. There is no lock around
// either.
CAnnotCtlr* g_pAnnotCtlr = nullptr;

// Marks the edited annotation as none. The current annotation uses 0 for the same purpose, so the
// two tests are not interchangeable.
constexpr uint32_t kNoEditedAnnotation = 0xFFFFFFFFu;
constexpr uint32_t kAnnotNoIssue = 0xFFFFFFFFu;

// The colour comes from the issue manager if there is one, else from the database's two defaults,
// else from constants. Colours are 0x00BBGGRR, so the constant 0x00FFFF has red and green full and
// shows yellow for a quick mark, while 0xFFFF00 has blue and green full and shows cyan. The two
// database defaults ignore which issue was asked for.
uint32_t AnnotIssueColor(int32_t primaryIssue, bool quickMark) {
    const auto issue = primaryIssue == -1 ? kAnnotNoIssue : static_cast<uint32_t>(primaryIssue);
    if (std::shared_ptr<IIssueManager> issues = GetIssueManager())
        return issues->GetIssueColor(issue, quickMark);
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return quickMark ? 0x00FFFFu : 0xFFFF00u;
    return quickMark ? db->GetQuickMarkColor() : db->GetDefaultIssueColor();
}

// Listeners read the array by position: raw locations 1 to 5 sit at indexes 0 to 4 and the display
// location at index 5, so this order must be kept.
void SetEventLocation(CAnnotEvent& event, const CContentLocation& location) {
    event.m_location = {location.m_nRawLocation1, location.m_nRawLocation2, location.m_nRawLocation3,
                        location.m_nRawLocation4, location.m_nRawLocation5, location.m_nDisplayLocation};
}

// Takes the complete lists before and after the change, not the difference. With no key-fact
// controller nothing is announced, and the stored links are unaffected.
void AnnounceKeyFactLinks(uint32_t annotationId, const std::vector<int32_t>& oldIds, const std::vector<int32_t>& newIds) {
    if (CKeyFactCtlr* keyFacts = CKeyFactCtlr::GetInstance())
        keyFacts->UpdateAnnotKeyFactAssociations(annotationId, oldIds, newIds);
}

// Callers rely on this not returning: the code after each call assumes the check passed. File and
// line are parameters so that the exception names the caller's place instead of this helper's.
[[noreturn]] void ThrowAnnotError(int type, const std::string& text, const char* file, int line) {
    ThrowSDExceptionFn(type, text.c_str(), nullptr, file, line, true);
}

}  // namespace

CAnnotCtlr* CAnnotCtlr::GetInstance() {
    if (!g_pAnnotCtlr) {
        g_pAnnotCtlr = new CAnnotCtlr;
        if (!g_pAnnotCtlr->Initialize())
            return nullptr;
    }
    return g_pAnnotCtlr;
}

// Deleting a null pointer does nothing, so this may be called without an instance. A later
// GetInstance then builds a fresh controller with no current annotation.
void CAnnotCtlr::DestroyInstance() {
    delete g_pAnnotCtlr;
    g_pAnnotCtlr = nullptr;
}

// Consume writes to m_editedAnnotation, so the subscription has to end here, before the members
// are destroyed.
CAnnotCtlr::~CAnnotCtlr() {
    UnregisterAll();
    UnsubscribeAll();
}

bool CAnnotCtlr::Initialize() {
    m_nCurrentAnnotation = 0;
    for (int32_t code : {DrxEventCode::kBeforeDelete, DrxEventCode::kDeleted, DrxEventCode::kUpdated, kCurrentChanged})
        RegisterEvent(kEventSource, code);
    // Without this subscription the ids of a closed case would stay set while the next case is
    // open.
    Subscribe(ProjectEvent::kSource, ProjectEvent::kClosed);
    m_editedAnnotation.AnnotationId = kNoEditedAnnotation;
    SDLOG_DEBUG("CAnnotCtlr Initialized");
    return true;
}

// Other events and a null pointer are ignored. Listeners get a current-changed event with id 0
// only if an annotation was current, since SetCurrentAnnotation drops a repeated value.
void CAnnotCtlr::Consume(CDrxEvent* event) {
    if (event && event->GetType() == ProjectEvent::kSource && event->GetCode() == ProjectEvent::kClosed) {
        SetCurrentAnnotation(0);
        m_editedAnnotation.AnnotationId = kNoEditedAnnotation;
    }
}

bool CAnnotCtlr::SetCurrentAnnotation(uint32_t annotationId) {
    SDLOG_DEBUG("bnd::CAnnotCtlr::SetCurrentAnnotation");
    if (annotationId == m_nCurrentAnnotation)
        return false;
    // Stored before the event goes out, so a listener that calls GetCurrentAnnotation sees the new
    // id, and one that sets the same id again gets false instead of starting another round of
    // events.
    m_nCurrentAnnotation = annotationId;
    CBndCtrlEvent event(kEventSource, kCurrentChanged);
    event.m_nId = static_cast<int32_t>(annotationId);
    event.m_nValue = 16;
    Fire(&event);
    return true;
}

// Without an open case the answer is 0 and ownerUserId and text are left as they were, so callers
// should initialise both, as AddAnnotation does.
uint32_t CAnnotCtlr::FindAnnotationAtLocation(int32_t dataType, uint32_t contentId,
                                              const CContentLocation& location, uint32_t& ownerUserId,
                                              std::string& text) {
    SDLOG_DEBUG("bnd::CAnnotCtlr::FindAnnotationAtLocation");
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return 0;
    return CAnnotCaseOps(db).FindAnnotationAtLocation(dataType, contentId, location, ownerUserId, text);
}

uint32_t CAnnotCtlr::AddAnnotation(int32_t dataType, uint32_t contentId, uint32_t ownerUserId,
                                   const std::string& comment, const std::vector<int32_t>& issueIds,
                                   int32_t primaryIssue, const CContentLocation& location,
                                   const std::vector<int32_t>& keyFactIds, const std::string& attachment,
                                   bool quickMark, bool mergeAtLocation, bool insertAnyway) {
    SDLOG_DEBUG("bnd::CAnnotCtlr::AddAnnotation");
    // Chosen once and used for the colour, the stored row and the event, so the three agree. From
    // here on -1 means that the annotation has no primary issue.
    const int32_t primary = CAnnotCaseOps::ChoosePrimaryIssue(primaryIssue, issueIds);
    const uint32_t colour = AnnotIssueColor(primary, quickMark);
    CBinderDB* db = GetCurrentBinderDB();

    if (mergeAtLocation) {
        uint32_t foundOwner = 0;
        std::string foundText;
        const uint32_t found = FindAnnotationAtLocation(dataType, contentId, location, foundOwner, foundText);
        // An id of 0 means nothing was found at the place, and the call goes on to the ordinary
        // insert below.
        if (found != 0) {
            // The right to edit is tested against the owner of the annotation found, not the
            // ownerUserId passed in, because that other annotation is the one about to change.
            if (!CanEditItemOf(static_cast<int32_t>(foundOwner)))
                ThrowAnnotError(kSDErrorUser, FormatPermissionMessage("update", "Annotations"), __FILE__, __LINE__);
            RegisterAnnotationUpdateBatches();
            CSqlProc merge(db, kMergeAnnotIssuesBatch);
            merge.AddLong("AnnotId", static_cast<int32_t>(found));
            merge.AddIdList("Issues", &issueIds, true);
            // No primary issue is passed as a null, not as the number -1: primary 12 gives a
            // pointer to 12, primary -1 gives nullptr.
            merge.AddLongOrNull("PrimaryIssue", primary == -1 ? nullptr : &primary);
            if (!db || !merge.Execute())
                ThrowAnnotError(kSDErrorUser, "An unexpected error occurred while updating an annotation.", __FILE__,
                      __LINE__);
            CAnnotEvent event(CAnnotEvent::kModified);
            event.m_nAnnotationId = found;
            // The merged annotation keeps its owner.
            event.m_nOwnerId = foundOwner;
            event.m_strAttachment = foundText;
            event.m_nDataType = dataType;
            event.m_nContentId = contentId;
            event.m_nColor = colour;
            SetEventLocation(event, location);
            event.m_bQuickMark = false;
            event.m_bHasComment = !comment.empty();
            event.m_bCommentChanged = true;
            event.m_bHasPrimaryIssue = primary != -1;
            Fire(&event);
            return found;
        }
    }

    // Tested only on the insert road. A user without the create permission can still merge issues
    // into an annotation he may edit, since that road has already returned.
    if (!HasPermissionLevel(2))
        ThrowAnnotError(kSDErrorUser, FormatPermissionMessage("create", "Annotations"), __FILE__, __LINE__);

    CInsertAnnotProc insert(db, insertAnyway);
    CAnnotationBaseData& record = insert.Record();
    record.UserId = ownerUserId;
    record.SetContentId(dataType, contentId);
    record.m_nRawLocation1 = location.m_nRawLocation1;
    record.m_nRawLocation2 = location.m_nRawLocation2;
    record.m_nRawLocation3 = location.m_nRawLocation3;
    record.m_nRawLocation4 = location.m_nRawLocation4;
    record.m_nRawLocation5 = location.m_nRawLocation5;
    record.m_nDisplayLocation = location.m_nDisplayLocation;
    record.DateTime = COleDateTime::GetCurrentTime();
    record.IsQuickMark = quickMark;
    record.PrimaryIssue = primary;
    record.Comments = comment;
    record.Attachment = attachment;
    // Both setters take pointers to the caller's vectors, which stay alive until Execute below has
    // run.
    insert.SetIssues(&issueIds);
    insert.SetKeyFacts(&keyFactIds);
    if (!db || !insert.Execute())
        ThrowAnnotError(kSDErrorUser, "An unexpected error occurred while adding an annotation.", __FILE__, __LINE__);
    // The batch can run without error and still report that the place is taken. This is tested
    // before the new id is read, and no event is sent in that case.
    if (insert.GetResultBool("AnnotExists"))
        ThrowAnnotError(kSDErrorInvalidData, "An annotation already exists in this location.", __FILE__, __LINE__);

    const auto id = static_cast<uint32_t>(insert.GetResultLong("NewAnnotId"));
    CAnnotEvent event(CAnnotEvent::kAdded);
    event.m_nAnnotationId = id;
    event.m_nOwnerId = ownerUserId;
    event.m_strAttachment = attachment;
    event.m_nDataType = dataType;
    event.m_nContentId = contentId;
    event.m_nColor = colour;
    SetEventLocation(event, location);
    event.m_bQuickMark = quickMark;
    event.m_bHasComment = !comment.empty();
    event.m_bCommentChanged = true;
    event.m_bHasPrimaryIssue = primary != -1;
    // The annotation is announced before its links, so a listener knows the id by the time the
    // key-fact controller speaks of it. The old list is empty because a new row had no links.
    Fire(&event);
    if (!keyFactIds.empty())
        AnnounceKeyFactLinks(id, {}, keyFactIds);
    return id;
}

// Replaces the texts, issues and key-fact links of one annotation. The flag deleted is written
// only after the batch has run, so it has meaning only when the answer is true.
bool CAnnotCtlr::ModifyAnnotation(int32_t dataType, uint32_t contentId, uint32_t annotationId,
                                  uint32_t ownerUserId, const std::string& comments,
                                  const std::vector<int32_t>& issueIds, int32_t primaryIssue, bool& deleted,
                                  const std::vector<int32_t>& keyFactIds, const std::string& attachment) {
    SDLOG_DEBUG("bnd::CAnnotCtlr::ModifyAnnotation");
    if (!CanEditItemOf(static_cast<int32_t>(ownerUserId))) {
        SD_LOG_LOCATED(2, FormatPermissionMessage("update", "Annotations"));
        return false;
    }
    CBinderDB* db = GetCurrentBinderDB();
    if (!db)
        return false;
    // Read before the update, because the batch replaces the links and the old set could not be
    // fetched afterwards. With old links 3 and 5 and new links 5 and 8, the key-fact controller
    // receives both full lists.
    std::vector<int32_t> oldKeyFacts;
    {
        std::vector<uint32_t> ids;
        CAnnotKeyFactQuerySet links(db, annotationId);
        links.GetKeyFactIds(ids);
        oldKeyFacts.assign(ids.begin(), ids.end());
    }

    RegisterAnnotationUpdateBatches();
    CSqlProc update(db, kUpdateAnnotBatch);
    update.AddLong("AnnotId", static_cast<int32_t>(annotationId));
    update.AddText("Attachment", attachment, true);
    update.AddText("Comments", comments, true);
    // The caller's primary issue is used as given; unlike AddAnnotation, this method does not run
    // it through ChoosePrimaryIssue.
    update.AddLongOrNull("PrimaryIssue", primaryIssue == -1 ? nullptr : &primaryIssue);
    update.AddIdList("Issues", &issueIds, true);
    update.AddIdList("KeyFacts", &keyFactIds, true);
    if (!update.Execute())
        return false;

    const bool commentChanged = update.GetResultBool("CommentChanged");
    deleted = update.GetResultBool("AnnotationDeleted");
    // The caller passes no location, so the batch returns the stored one and the event can still
    // tell listeners where the annotation lies.
    CContentLocation location;
    location.m_nDisplayLocation = static_cast<uint32_t>(update.GetResultLong("DisplayLocationCache"));
    location.m_nRawLocation5 = static_cast<uint32_t>(update.GetResultLong("RawLocation5"));
    location.m_nRawLocation4 = static_cast<uint32_t>(update.GetResultLong("RawLocation4"));
    location.m_nRawLocation3 = static_cast<uint32_t>(update.GetResultLong("RawLocation3"));
    location.m_nRawLocation2 = static_cast<uint32_t>(update.GetResultLong("RawLocation2"));
    location.m_nRawLocation1 = static_cast<uint32_t>(update.GetResultLong("RawLocation1"));

    CAnnotEvent event(CAnnotEvent::kModified);
    event.m_nAnnotationId = annotationId;
    event.m_nOwnerId = ownerUserId;
    event.m_strAttachment = attachment;
    event.m_nDataType = dataType;
    event.m_nContentId = contentId;
    event.m_nColor = AnnotIssueColor(primaryIssue, false);
    SetEventLocation(event, location);
    event.m_bQuickMark = false;
    event.m_bHasComment = !comments.empty();
    event.m_bCommentChanged = commentChanged;
    event.m_bHasPrimaryIssue = primaryIssue != -1;
    Fire(&event);
    // A row that is gone got no links: none are announced.
    if (!deleted)
        AnnounceKeyFactLinks(annotationId, oldKeyFacts, keyFactIds);
    return true;
}

}  // namespace bnd
