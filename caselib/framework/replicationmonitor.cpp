/*
 * Records what changes in an offline case as rows of the replication table, so that a later
 * replication knows which items are new, updated or deleted. Bus events arrive in Consume, which
 * works out the data type and item id from the event's source and passes them to MarkNew,
 * MarkUpdated or MarkDeleted. These compare with the rows already stored for the item before
 * writing, so that repeated events do not pile up. The installer at the end plugs the monitor into
 * the per-case makers, where it is made active only for a case that is not online.
 */
#include "caselib/framework/replicationmonitor.h"

#include "base/sdlogger.h"
#include "binderdb/casequeryset.h"
#include "binderdb/datagroup.h"
#include "binderdb/issuesets.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/replicationevents.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

struct SSubscription {
    int32_t source;
    int32_t code;
};

// Every (source, code) the monitor records from.
// (17400, 9) is subscribed apart, at a priority of its own.
constexpr SSubscription kSubscriptions[] = {
    {DrxEventType::kAnnotation, DrxEventCode::kAdded}, {DrxEventType::kAnnotation, DrxEventCode::kUpdated},
    {DrxEventType::kAnnotation, DrxEventCode::kDeleted},
    {DrxEventType::kDataUtility, DrxEventCode::kAdded}, {DrxEventType::kDataUtility, DrxEventCode::kChanged},
    {DrxEventType::kTranscriptController, DrxEventCode::kAdded},
    {DrxEventType::kTranscriptController, DrxEventCode::kUpdated},
    {DrxEventType::kDocumentController, DrxEventCode::kAdded},
    {DrxEventType::kDataGroup, DrxEventCode::kAdded}, {DrxEventType::kDataGroup, DrxEventCode::kChanged},
    {DrxEventType::kDataGroup, DrxEventCode::kDeleted},
    {DrxEventType::kAnnotationController, DrxEventCode::kUpdated},
    {DrxEventType::kResearchController, DrxEventCode::kAdded},
    {DrxEventType::kKeyFactController, DrxEventCode::kAdded},
    {DrxEventType::kKeyFactController, DrxEventCode::kChanged},
    {DrxEventType::kCharacterController, DrxEventCode::kAdded},
    {DrxEventType::kCharacterController, DrxEventCode::kChanged},
    {DrxEventType::kPleadingController, DrxEventCode::kAdded},
    {DrxEventType::kSummaryController, DrxEventCode::kAdded},
    {DrxEventType::kSummaryController, DrxEventCode::kChanged},
    {DrxEventType::kSummaryController, DrxEventCode::kDeleted},
    {DrxEventType::kOutline, DrxEventCode::kAdded}, {DrxEventType::kOutline, DrxEventCode::kChanged},
    {DrxEventType::kOutline, DrxEventCode::kContentUpdated}, {DrxEventType::kOutline, DrxEventCode::kDeleted},
    {DrxEventType::kSmartTag, DrxEventCode::kSeveralAdded}, {DrxEventType::kSmartTag, DrxEventCode::kSeveralRemoved},
    {DrxEventType::kSmartTag, DrxEventCode::kDeleted},
    {DrxEventType::kCharacterAlias, DrxEventCode::kAdded}, {DrxEventType::kCharacterAlias, DrxEventCode::kChanged},
    {DrxEventType::kIssue, DrxEventCode::kAdded},
    {DrxEventType::kAutoTag, DrxEventCode::kAdded}, {DrxEventType::kAutoTag, DrxEventCode::kChanged},
};
constexpr int kAutoTagDeletedPriority = 7;

// MarkUpdated refuses every type outside this list, for example 17 (issues) and 22 (characters).
// Entries without a constant below, such as 30 and 32, can still come in through outline events,
// which carry their own data type.
constexpr std::array<int32_t, 10> kUpdatableTypes{0, 3, 12, 16, 21, 26, 27, 30, 32, 34};

// Data types of the items.
constexpr int32_t kTranscripts = 0;
// These numbers are written to the table as the replicate key, so changing one would separate it
// from rows already stored.
constexpr int32_t kGroups = 3;
constexpr int32_t kDocuments = 12;
constexpr int32_t kAnnotations = 16;
constexpr int32_t kIssues = 17;
// Used for items the pleading controller adds, and also accepted from data-utility events.
constexpr int32_t kType19 = 19;
// Used for items the research controller adds, and also accepted from data-utility events.
constexpr int32_t kType20 = 20;
constexpr int32_t kKeyFacts = 21;
constexpr int32_t kCharacters = 22;
constexpr int32_t kAutoTags = 26;
constexpr int32_t kSummaries = 27;
constexpr int32_t kSmartTags = 33;
constexpr int32_t kCharacterAliases = 34;

// Builds a log text in a fixed buffer; anything past 255 characters is cut off. The arguments must
// match the format's specifiers, as with printf.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

// An inactive monitor subscribes to nothing, and the Mark methods return early as well, so direct
// calls on it write no rows. The database pointer is not owned and must stay valid as long as the
// monitor lives.
CReplicationMonitor::CReplicationMonitor(bool active, CBinderDB* db) : m_pDB(db), m_bActive(active)
{
    SDLOG_DEBUG("CReplicationMonitor::CReplicationMonitor");
    if (!m_bActive)
        return;
    for (const SSubscription& s : kSubscriptions)
        Subscribe(s.source, s.code);
    SubscribeWithPriority(CAutoTagEvent::kType, DrxEventCode::kDeleted, kAutoTagDeletedPriority);
}

CReplicationMonitor::~CReplicationMonitor()
{
    // Takes the object off the bus before it goes away, so that no event is delivered to a
    // destroyed monitor.
    UnsubscribeAll();
}

bool CReplicationMonitor::IsUpdatableType(int32_t type)
{
    return std::find(kUpdatableTypes.begin(), kUpdatableTypes.end(), type) != kUpdatableTypes.end();
}

// Writes one row of type, id and state without looking for an existing one; the callers do that
// check. False means no database, a failed open or a failed insert, and the callers log it.
bool CReplicationMonitor::AddRow(int32_t type, int32_t id, int32_t state)
{
    CReplicationTblQuerySet rows(m_pDB, false);
    if (!m_pDB || !rows.Open())
        return false;
    rows.m_nReplicateKey = type;
    rows.m_nReplicateValueNum = id;
    rows.m_nReplicateAuxNum = state;
    rows.m_strReplicateValueStr.clear();
    return rows.AddNewRecord();
}

// Writes a "new" row unless the first stored row for the item already says so. The same addition
// can be reported twice: a document 5 may come from the data utility and from the document
// controller, both as type 12, and the second call finds the first one's row and only logs a
// warning.
void CReplicationMonitor::MarkNew(int32_t type, int32_t id)
{
    SDLOG_DEBUG("void CReplicationMonitor::MarkNew(int32_t type, int32_t id)");
    if (!m_bActive || !m_pDB)
        return;
    CReplicationTblByContentQuerySet existing(m_pDB, type, id);
    // Only a row in the new state stops the insert. If the query cannot be opened, the item counts
    // as not yet recorded.
    if (existing.Open() && existing.MoveFirst() && existing.m_nReplicateAuxNum == ReplicateState::kNew) {
        SDLOG_WARN(Format("Replication Monitor: Item (Type:%d Id:%d) already added to database as (%d). Not added.",
                          type, id, ReplicateState::kNew));
        return;
    }
    if (AddRow(type, id, ReplicateState::kNew))
        SDLOG_DEBUG(Format("Replication Monitor: Item (Type:%d Id:%d) added to database as new.", type, id));
    else
        SDLOG_ERROR(Format("Replication Monitor: Attempt to add new (Type:%d Id:%d) to replication data failed!", type,
                           id));
}

// Writes an "updated" row only if the item has no row at all. Summary 7 added and then changed
// keeps its single "new" row, and two changes to an older summary leave one "updated" row.
void CReplicationMonitor::MarkUpdated(int32_t type, int32_t id)
{
    SDLOG_DEBUG("void CReplicationMonitor::MarkUpdated(int32_t type, int32_t id)");
    if (!m_bActive || !m_pDB)
        return;
    // Checked before the database is touched. The refusal is logged as a warning and the caller is
    // not told.
    if (!IsUpdatableType(type)) {
        SDLOG_WARN(Format("Replication Monitor: Attempt to mark a incorrect data type as updated blocked. "
                          "Type:%d Id:%d",
                          type, id));
        return;
    }
    CReplicationTblByContentQuerySet existing(m_pDB, type, id);
    // Unlike in MarkNew, a row in whatever state is enough to stop here, because an update adds
    // nothing to an item that is already listed.
    if (existing.Open() && existing.MoveFirst()) {
        SDLOG_DEBUG(Format("Replication Monitor: Item (Type:%d Id:%d) already added to database as (%d). Not added.",
                           type, id, existing.m_nReplicateAuxNum));
        return;
    }
    if (AddRow(type, id, ReplicateState::kUpdated))
        SDLOG_DEBUG(Format("Replication Monitor: Item (Type:%d Id:%d) added to database as updated.", type, id));
    else
        SDLOG_ERROR(Format("Replication Monitor: Attempt to add updated (Type:%d Id:%d) to replication data failed!",
                           type, id));
}

// Clears the item's rows first and then decides whether a deletion has to be recorded. An item
// with a "new" row leaves nothing behind; one with an "updated" row, or with none, ends with a
// single "deleted" row. The event class is the source number of the bus event and serves only to
// find the item's case events.
void CReplicationMonitor::MarkDeleted(int32_t eventClass, int32_t type, int32_t id)
{
    SDLOG_DEBUG("void CReplicationMonitor::MarkDeleted(int32_t eventClass, int32_t type, int32_t id)");
    if (!m_bActive || !m_pDB)
        return;
    bool wasNew = false;
    {
        // The inner block destroys this query set before the same table is opened again below for
        // the insert.
        CReplicationTblByContentQuerySet existing(m_pDB, type, id);
        if (existing.Open()) {
            for (bool more = existing.MoveFirst(); more; more = existing.MoveNext()) {
                // Read before the record is deleted. The flag is kept once set, so a later row in
                // another state cannot hide that the item was new.
                wasNew = wasNew || existing.m_nReplicateAuxNum == ReplicateState::kNew;
                if (existing.DeleteCurrentRecord())
                    SDLOG_DEBUG(Format("Replication Monitor: Item (Type:%d Id:%d) removed from add list.", type, id));
                else
                    SDLOG_ERROR(Format("Replication Monitor: Attempt to remove (Type:%d Id:%d) "
                                       "from replication data failed!",
                                       type, id));
                // The case events go only along with a stored row. A failure here is logged and
                // the loop moves on to the next row.
                CCaseEventQuerySet events(m_pDB);
                if (!events.RemoveObjectEvents(eventClass, id))
                    SDLOG_ERROR(Format("Replication Monitor: Attempt to remove the case events of (Type:%d Id:%d) "
                                       "failed!",
                                       type, id));
            }
        }
    }
    // An item added since the last replication never reached the network case.
    if (wasNew)
        return;
    // Reached when no "new" row was found, so the item may exist in the network case and its
    // removal has to be passed on. Opening and saving log different errors, which is why AddRow is
    // not used here.
    CReplicationTblQuerySet rows(m_pDB, true);
    if (!rows.Open()) {
        SDLOG_ERROR(Format("Replication Monitor: Attempt to add delete (Type:%d Id:%d) "
                           "to replication data failed on open!",
                           type, id));
        return;
    }
    rows.m_nReplicateKey = type;
    rows.m_nReplicateValueNum = id;
    rows.m_nReplicateAuxNum = ReplicateState::kDeleted;
    rows.m_strReplicateValueStr.clear();
    if (rows.AddNewRecord())
        SDLOG_DEBUG(Format("Replication Monitor: Item (Type:%d Id:%d) added to database as delete.", type, id));
    else
        SDLOG_ERROR(Format("Replication Monitor: Attempt to add delete (Type:%d Id:%d) "
                           "to replication data failed on save!",
                           type, id));
}

// Turns one bus event into Mark calls. The source selects the case, and the dynamic_cast then
// checks the event class; an event of another class under the same source is ignored. Sources not
// listed do nothing.
void CReplicationMonitor::Consume(CDrxEvent* event)
{
    if (!m_bActive || !event)
        return;
    const int32_t source = event->GetType();
    const int32_t code = event->GetCode();
    // new / updated / deleted of one item by the event's code.
    auto byCode = [&](int32_t added, int32_t updated, int32_t deleted, int32_t type, int32_t id) {
        if (code == added)
            MarkNew(type, id);
        else if (code == updated)
            MarkUpdated(type, id);
        else if (code == deleted)
            MarkDeleted(source, type, id);
    };
    // Fills the place of a step that is not recorded for a source. It works as long as no event
    // carries the code -1.
    constexpr int32_t kNone = -1;
    switch (source) {
    case CAnnotEvent::kType:
        if (auto* e = dynamic_cast<CAnnotEvent*>(event))
            byCode(CAnnotEvent::kAdded, CAnnotEvent::kModified, CAnnotEvent::kDeleted, kAnnotations,
                   static_cast<int32_t>(e->m_nAnnotationId));
        break;
    case CBinderDataUtilityEvent::kType:
        if (auto* e = dynamic_cast<CBinderDataUtilityEvent*>(event)) {
            // Additions count for types 0, 12, 19 and 20, changes only for documents (12).
            // Everything else from this source is passed over, such as a changed transcript, which
            // is taken from the transcript controller instead.
            const int32_t t = e->m_nDataType;
            if (code == DrxEventCode::kAdded && (t == kTranscripts || t == kDocuments || t == kType19 || t == kType20))
                MarkNew(t, e->m_nId);
            else if (code == DrxEventCode::kChanged && t == kDocuments)
                MarkUpdated(kDocuments, e->m_nId);
        }
        break;
    case DrxEventType::kTranscriptController:
        // This source reports changes with the kUpdated code, not kChanged as the summaries and
        // aliases do, and it must match the subscription table.
        if (auto* e = dynamic_cast<CBndCtrlEvent*>(event))
            byCode(DrxEventCode::kAdded, DrxEventCode::kUpdated, kNone, kTranscripts, e->m_nId);
        break;
    case CBinderDocumentCtrlEvent::kType:
        if (auto* e = dynamic_cast<CBinderDocumentCtrlEvent*>(event))
            byCode(DrxEventCode::kAdded, kNone, kNone, kDocuments, e->m_nDocumentId);
        break;
    case CGroupEvent::kType:
        if (auto* e = dynamic_cast<CGroupEvent*>(event))
            byCode(CGroupEvent::kAdded, CGroupEvent::kUpdated, CGroupEvent::kDeleted, kGroups, e->GetGroupId());
        break;
    case DrxEventType::kAnnotationController:
        // Writes under the same type as the annotation events above. If both sources report one
        // change, MarkUpdated finds the first row and adds no second.
        if (auto* e = dynamic_cast<CBndCtrlEvent*>(event))
            byCode(kNone, DrxEventCode::kUpdated, kNone, kAnnotations, e->m_nId);
        break;
    case DrxEventType::kResearchController:
        if (auto* e = dynamic_cast<CBndCtrlEvent*>(event))
            byCode(DrxEventCode::kAdded, kNone, kNone, kType20, e->m_nId);
        break;
    case bnd::CKeyFactCtlrEvent::kType:
        if (auto* e = dynamic_cast<bnd::CKeyFactCtlrEvent*>(event))
            byCode(bnd::CKeyFactCtlrEvent::kInserted, bnd::CKeyFactCtlrEvent::kUpdated, kNone, kKeyFacts,
                   e->m_nKeyFactId);
        break;
    case CCharacterCtlrEvent::kType:
        // A character's update is not replicated.
        if (auto* e = dynamic_cast<CCharacterCtlrEvent*>(event))
            byCode(DrxEventCode::kAdded, kNone, kNone, kCharacters, e->m_nCharacterId);
        break;
    case DrxEventType::kPleadingController:
        if (auto* e = dynamic_cast<CBndCtrlEvent*>(event))
            byCode(DrxEventCode::kAdded, kNone, kNone, kType19, e->m_nId);
        break;
    case CQvSummaryCtlrEvent::kType:
        if (auto* e = dynamic_cast<CQvSummaryCtlrEvent*>(event))
            byCode(DrxEventCode::kAdded, DrxEventCode::kChanged, DrxEventCode::kDeleted, kSummaries, e->m_nSummaryId);
        break;
    case DrxEventType::kOutline:
        // An outline event names its data type in m_nValue, so one source can serve several types.
        // Changes of a type that is not updatable are refused in MarkUpdated.
        if (auto* e = dynamic_cast<CBndCtrlEvent*>(event)) {
            // Handled apart because byCode has room for one update code, and outlines have two:
            // kChanged and kContentUpdated both end as "updated".
            if (code == DrxEventCode::kContentUpdated)
                MarkUpdated(e->m_nValue, e->m_nId);
            else
                byCode(DrxEventCode::kAdded, DrxEventCode::kChanged, DrxEventCode::kDeleted, e->m_nValue, e->m_nId);
        }
        break;
    case CSmartTagEvent::kType:
        // These events carry a list, and each id is marked on its own: ids 4 and 9 give two rows.
        // An empty list does nothing. Removed and deleted tags are treated alike.
        if (auto* e = dynamic_cast<CSmartTagEvent*>(event))
            for (int32_t id : e->m_ids) {
                if (code == DrxEventCode::kSeveralAdded)
                    MarkNew(kSmartTags, id);
                else if (code == DrxEventCode::kSeveralRemoved || code == DrxEventCode::kDeleted)
                    MarkDeleted(source, kSmartTags, id);
            }
        break;
    case CCharacterAliasEvent::kType:
        if (auto* e = dynamic_cast<CCharacterAliasEvent*>(event))
            byCode(DrxEventCode::kAdded, DrxEventCode::kChanged, kNone, kCharacterAliases, e->m_nAliasId);
        break;
    case CIssueEvent::kType:
        // Only the insertion is recorded; issues are not among the updatable types either. The id
        // is narrowed to the 32 bits the table methods take.
        if (auto* e = dynamic_cast<CIssueEvent*>(event))
            byCode(CIssueEvent::kInserted, kNone, kNone, kIssues, static_cast<int32_t>(e->IssueId));
        break;
    case CAutoTagEvent::kType:
        // The deletion code arrives through the separate subscription made in the constructor,
        // while the other two come from the table.
        if (auto* e = dynamic_cast<CAutoTagEvent*>(event))
            byCode(DrxEventCode::kAdded, DrxEventCode::kChanged, DrxEventCode::kDeleted, kAutoTags, e->m_nAutoTagId);
        break;
    default:
        break;
    }
}

namespace bnd {

// Copies the current makers, replaces just the replication monitor's and stores the set back, so
// the other makers survive. It takes effect at the next open, since the makers are read while the
// per-case managers are created; an already open case keeps the monitor it has.
void InstallReplicationMonitorMaker()
{
    SPerCaseManagerMakers makers = GetPerCaseManagerMakers();
    makers.replicationMonitor = [](CBinderDB* db, bool online) -> std::unique_ptr<IReplicationMonitor> {
        // The flag is inverted: an offline open passes online as false, which makes the monitor
        // active. An online case still gets a monitor object, but one that records nothing.
        return std::make_unique<CReplicationMonitor>(!online, db);
    };
    SetPerCaseManagerMakers(std::move(makers));
}

}  // namespace bnd
