/*
 * Keeps a group's selection in memory and moves it between the database, its callers and the event
 * sender. Each content type has a set that is either "all but these" or "only these"; loading
 * fills the sets from the group row and then the member rows, and saving hands the whole group to
 * an insert or update batch. The sets are indexed by the EGroupCategory number, while events store
 * the same data in slots of their own, so the lookup tables must agree with both orders. After a
 * save the selection is resolved to plain ids and sent, which may need a query for the types that
 * select all with exclusions.
 */
#include "binderdb/datagroup.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/groupsets.h"
#include "binderdb/transcriptsets.h"

#include <algorithm>

using namespace bndSchema;

namespace {

// Where each member type's items live: their table and id column.
struct SGroupTypeColumns {
    int table;
    int idColumn;
};

// Indexed by the EGroupCategory number, so the rows must stay in the order of that enum.
const SGroupTypeColumns kGroupTypeColumns[EGroupCategory::kMemberTypeCount] = {
    {kTranscript, Transcript::TranscriptId}, {kDocument, Document::DocumentId},
    {kPleading, Pleading::PleadingId},       {kResearch, Research::ResearchId},
    {kOutline, Outline::OutlineId},          {kKeyFact, KeyFact::KeyFactId},
    {kCharacter, Character::CharacterId},
};

// The event keeps its id sets and flags in orders of its own.
constexpr int kEventIdSlot[EGroupCategory::kMemberTypeCount] = {0, 1, 3, 2, 4, 6, 5};
// Each table must hold every slot once, or two types would overwrite each other. Key facts (type
// 5) go to id slot 6 but to flag slot 4; notes (type 7) have a flag slot, 6, and no id slot.
constexpr int kEventAllSlot[EGroupCategory::kTypeCount] = {0, 1, 3, 2, 7, 4, 5, 6};

bool IsMemberType(int type) { return type >= 0 && type < EGroupCategory::kMemberTypeCount; }

// The ids of one content table (active characters only); read-only.
class CGroupContentIdQuerySet : public CBinderQuerySet {
public:
    CGroupContentIdQuerySet(CBinderDB* db, int table, int column) : CBinderQuerySet(db, 1), m_table(table), m_column(column) {
        AddField(table, column);
        if (table == kCharacter) {
            CDataRestriction active(kCharacter, Character::Active, 1L);
            AddModifier(&active);
        }
        SetSortOrder(table, column);
    }
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    bool LoadCurrentRecord() override {
        // The content id doubles as the row id, which is what AllItemIds collects through
        // GetCurrentRowId.
        m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(m_table, m_column));
        return true;
    }
    bool SetDataToRecordset() override { return false; }

private:
    int m_table;
    int m_column;
};

// Every id of the type's all-items list; empty when it cannot be read.
std::set<int32_t> AllItemIds(CBinderDB* db, int type) {
    std::set<int32_t> ids;
    // Notes stop here as well: they have no items, and their number would index past the column
    // table.
    if (!db || !IsMemberType(type))
        return ids;
    auto collect = [&ids](CBinderQuerySet& set) {
        // A failed open is only logged, so the caller gets an empty set rather than an exception.
        if (!set.Open()) {
            SDLOG_ERROR("The items of a content type could not be read.");
            return;
        }
        for (bool more = set.MoveFirst(); more; more = set.MoveNext())
            ids.insert(static_cast<int32_t>(set.GetCurrentRowId()));
    };
    if (type == EGroupCategory::eTranscripts) {
        // The transcripts the case lists (realtime ones only when it shows them).
        CBasicTranscriptQuerySet set(db);
        collect(set);
    } else {
        const SGroupTypeColumns& c = kGroupTypeColumns[type];
        CGroupContentIdQuerySet set(db, c.table, c.idColumn);
        collect(set);
    }
    return ids;
}

}  // namespace

// ---- CGroupContentSet ----------------------------------------------------------------

void CGroupContentSet::SelectAll() {
    m_bAll = true;
    m_included.clear();
    m_excluded.clear();
}

void CGroupContentSet::Clear() {
    m_bAll = false;
    m_included.clear();
    m_excluded.clear();
}

void CGroupContentSet::SetSelected(int32_t id, bool on) {
    // With the all flag set the logic is inverted: deselecting 7 stores 7 as excluded, and
    // selecting it again removes it, so that the set counts as selecting all once more.
    if (m_bAll) {
        if (on)
            m_excluded.erase(id);
        else
            m_excluded.insert(id);
    } else if (on) {
        m_included.insert(id);
    } else {
        m_included.erase(id);
    }
}

bool CGroupContentSet::IsSelected(int32_t id) const {
    return m_bAll ? m_excluded.count(id) == 0 : m_included.count(id) != 0;
}

// Compares counts, not ids, so total must be the number of items of this very type. With 3 items,
// one exclusion gives some and three give none. Three included ids give all, although SelectsAll
// still answers false because the all flag is off.
CGroupContentSet::EState CGroupContentSet::GetState(size_t total) const {
    if (m_bAll) {
        if (m_excluded.empty())
            return eStateAll;
        return m_excluded.size() == total ? eStateNone : eStateSome;
    }
    if (m_included.size() == total)
        return eStateAll;
    return m_included.empty() ? eStateNone : eStateSome;
}

void CGroupContentSet::GetIdList(bool& include, std::vector<int32_t>& ids) const {
    // Tells the reader how to take the list: true means these ids only, false means everything
    // except these ids.
    include = !m_bAll;
    const std::set<int32_t>& from = m_bAll ? m_excluded : m_included;
    ids.assign(from.begin(), from.end());
}

void CGroupContentSet::SetExplicit(const std::set<int32_t>& ids) {
    m_bAll = false;
    m_included = ids;
    m_excluded.clear();
}

// ---- CGroupEvent ---------------------------------------------------------------------

CGroupEvent::CGroupEvent(int32_t code, int32_t groupId, const std::string& name)
    : CDrxEvent(kType, code), m_nGroupId(groupId), m_strName(name) {}

const std::set<int32_t>& CGroupEvent::GetIds(int type) const {
    // A static set, so the returned reference stays valid for a type number that has no ids.
    static const std::set<int32_t> kNone;
    return IsMemberType(type) ? m_ids[static_cast<size_t>(kEventIdSlot[type])] : kNone;
}

void CGroupEvent::SetIds(int type, std::set<int32_t> ids) {
    if (IsMemberType(type))
        m_ids[static_cast<size_t>(kEventIdSlot[type])] = std::move(ids);
}

bool CGroupEvent::GetAll(int type) const {
    // The range test must come first, since it guards the lookup in the slot table.
    return type >= 0 && type < EGroupCategory::kTypeCount && m_all[static_cast<size_t>(kEventAllSlot[type])];
}

void CGroupEvent::SetAll(int type, bool all) {
    if (type >= 0 && type < EGroupCategory::kTypeCount)
        m_all[static_cast<size_t>(kEventAllSlot[type])] = all;
}

// ---- CDataGroup: construction and copies ---------------------------------------------

CDataGroup::CDataGroup() : m_strName(kNewGroupName) { SetUp(nullptr); }

CDataGroup::CDataGroup(const std::string& name) : m_strName(name) { SetUp(nullptr); }

CDataGroup::CDataGroup(int32_t groupId, const char* name, CBinderDB* db)
    : m_strName(name ? name : ""), m_nGroupId(groupId) {
    SetUp(db);
}

// Shared by the constructors that do not copy. The group id must be in place before this runs,
// because EnsureLoaded decides by it whether to read the database or to select everything.
void CDataGroup::SetUp(CBinderDB* db) {
    m_nChangeCode = -1;
    m_abEnabled.fill(true);
    EnsureLoaded(db);
}

// The default member values apply before the assignment, which is why the characters flag ends up
// set in the copy. Assigning to an existing group leaves its flag as it was.
CDataGroup::CDataGroup(const CDataGroup& other) { *this = other; }

CDataGroup& CDataGroup::operator=(const CDataGroup& other) {
    if (this == &other)
        return *this;
    // The characters flag belongs to the object, not to the group.
    m_bLoaded = other.m_bLoaded;
    m_strName = other.m_strName;
    m_nGroupId = other.m_nGroupId;
    m_bAllNotes = other.m_bAllNotes;
    m_bVisible = other.m_bVisible;
    m_nChangeCode = other.m_nChangeCode;
    m_sets = other.m_sets;
    m_abEnabled = other.m_abEnabled;
    return *this;
}

CDataGroup::~CDataGroup() = default;

void CDataGroup::CopyFrom(const CDataGroup& other, int mode) {
    *this = other;
    // Without an id the copy counts as new, so its next Save inserts a group instead of updating
    // the one it came from. For example, mode 1 keeps the id of a visible group and drops that of
    // a hidden one. The loaded mark is copied too, so the members are not read again.
    if (mode == 0 || (mode == 1 && !other.IsVisible()))
        m_nGroupId = kNewGroupId;
}

// ---- flags and selection -------------------------------------------------------------

bool CDataGroup::IsWholeCase() const {
    // One excluded id is enough to make the answer false, because SelectsAll requires an empty
    // exclusion list.
    for (int type = 0; type < EGroupCategory::kMemberTypeCount; ++type)
        if (!m_abEnabled[static_cast<size_t>(type)] || !m_sets[static_cast<size_t>(type)].SelectsAll())
            return false;
    return true;
}

bool CDataGroup::GetAllNotes(bool ignoreEnabled) const {
    return m_bAllNotes && (ignoreEnabled || IsTypeEnabled(EGroupCategory::eNotes));
}

void CDataGroup::SetAllNotes(bool on) {
    if (IsTypeEnabled(EGroupCategory::eNotes))
        m_bAllNotes = on;
}

void CDataGroup::SetCharacterFlag(bool on) {
    if (IsTypeEnabled(EGroupCategory::eCharacters))
        m_bCharacterFlag = on;
}

void CDataGroup::EnableAllTypes(bool on) { m_abEnabled.fill(on); }

bool CDataGroup::IsTypeEnabled(int type) const {
    // The range test also lets callers use a true answer as proof that the number is a valid index
    // into the enabled flags.
    return type >= 0 && type < EGroupCategory::kTypeCount && m_abEnabled[static_cast<size_t>(type)];
}

CGroupContentSet* CDataGroup::GetContentSet(int type, CBinderDB* db, bool ignoreEnabled) {
    // Comes first so that a caller never edits a set that a later load would then fill.
    EnsureLoaded(db);
    if (IsMemberType(type) && (ignoreEnabled || IsTypeEnabled(type)))
        return &m_sets[static_cast<size_t>(type)];
    // Whatever a caller did to it last time is forgotten.
    m_emptySet.Clear();
    // Every refused request gets this same member, so two such pointers refer to one set, and
    // anything put in it never reaches the stored selection.
    return &m_emptySet;
}

void CDataGroup::SelectAll(int type, bool on) {
    if (!IsTypeEnabled(type))
        return;
    // Notes must leave here: m_sets has seven entries, and type 7 would index past its end.
    if (type == EGroupCategory::eNotes) {
        m_bAllNotes = on;
        return;
    }
    CGroupContentSet& set = m_sets[static_cast<size_t>(type)];
    if (on)
        set.SelectAll();
    else
        set.Clear();
}

void CDataGroup::SelectAllTypes(bool on) {
    for (int type = 0; type < EGroupCategory::kTypeCount; ++type)
        SelectAll(type, on);
}

void CDataGroup::DisableTypes(const std::set<int32_t>& types) {
    for (int32_t type : types)
        if (type >= 0 && type < EGroupCategory::kTypeCount)
            m_abEnabled[static_cast<size_t>(type)] = false;
}

void CDataGroup::ClearDisabledTypes() {
    for (int type = 0; type < EGroupCategory::kTypeCount; ++type) {
        if (m_abEnabled[static_cast<size_t>(type)])
            continue;
        // SelectAll ignores disabled types, so the type is enabled just for the call and disabled
        // again afterwards. Without this the selection would stay.
        m_abEnabled[static_cast<size_t>(type)] = true;
        SelectAll(type, false);
        m_abEnabled[static_cast<size_t>(type)] = false;
    }
}

bool CDataGroup::AllKeyFactsSelected(CBinderDB* db, bool ignoreEnabled) {
    return GetContentSet(EGroupCategory::eKeyFacts, db, ignoreEnabled)->SelectsAll();
}

// ---- loading -------------------------------------------------------------------------

void CDataGroup::EnsureLoaded(CBinderDB* db) {
    SDLOG_DEBUG("CDataGroup::EnsureLoaded");
    if (m_bLoaded)
        return;
    // Defaults go in before Load, which replaces the notes and visible flags when the row is
    // found. The characters flag is not read from the row, so it stays set.
    m_bAllNotes = true;
    m_bCharacterFlag = true;
    m_bVisible = true;
    if (m_nGroupId != kNewGroupId) {
        // The answer is not used: a missing row, or no database at all, leaves the sets as they
        // are and the group still becomes loaded. A later call with a database therefore reads
        // nothing.
        Load(db);
    } else {
        for (CGroupContentSet& set : m_sets)
            set.SelectAll();
    }
    // A group whose row is gone counts as loaded too: it is not read again.
    m_bLoaded = true;
}

bool CDataGroup::Load(CBinderDB* db) {
    SDLOG_DEBUG("CDataGroup::Load");
    if (m_bLoaded || !db)
        return true;
    // The flags come from the group row first, the explicit members from their own table
    // afterwards.
    CBasicGroupByIdQuerySet group(db, static_cast<uint32_t>(m_nGroupId));
    if (!group.Open())
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to open group table.", nullptr, "DataGroup", __LINE__);
    if (!group.MoveFirst())
        return false;
    m_strName = group.m_strName;
    const std::pair<bool, int> all[] = {
        {group.m_bAllTx, EGroupCategory::eTranscripts}, {group.m_bAllDoc, EGroupCategory::eDocuments},
        {group.m_bAllPle, EGroupCategory::ePleadings},  {group.m_bAllRes, EGroupCategory::eResearch},
        {group.m_bAllOutline, EGroupCategory::eOutlines}, {group.m_bAllKF, EGroupCategory::eKeyFacts},
        {group.m_bAllChar, EGroupCategory::eCharacters},
    };
    // Only set flags act here. A type without its flag keeps the set it had, which is empty in a
    // newly constructed group, and gets its ids from the member rows below.
    for (const auto& [selectsAll, type] : all)
        if (selectsAll)
            m_sets[static_cast<size_t>(type)].SelectAll();
    m_bAllNotes = group.m_bAllNotes;
    m_bVisible = group.m_bIsVisible;

    CBasicGroupMemberByIdQuerySet members(db, static_cast<uint32_t>(m_nGroupId));
    if (!members.Open())
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to open group member query set.", nullptr, "DataGroup",
                           __LINE__);
    for (bool more = members.MoveFirst(); more; more = members.MoveNext()) {
        const CBasicGroupMemberData& row = members.Record();
        // One content per row: the first id set, in this order.
        const std::pair<uint32_t, int> ids[] = {
            {row.TranscriptId, EGroupCategory::eTranscripts}, {row.DocumentId, EGroupCategory::eDocuments},
            {row.PleadingId, EGroupCategory::ePleadings},     {row.ResearchId, EGroupCategory::eResearch},
            {row.OutlineId, EGroupCategory::eOutlines},       {row.KeyFactId, EGroupCategory::eKeyFacts},
            {row.CharacterId, EGroupCategory::eCharacters},
        };
        for (const auto& [id, type] : ids) {
            // An id of 0 means the column is not used. A row with transcript 0 and document 12
            // selects document 12 and stops; a row with only zeros selects nothing.
            if (id != 0) {
                // For a type that already selects all, this only removes the id from an empty
                // exclusion list, so a leftover member row cannot narrow the selection.
                m_sets[static_cast<size_t>(type)].Select(static_cast<int32_t>(id));
                break;
            }
        }
    }
    m_bLoaded = true;
    return true;
}

// ---- saving and deleting -------------------------------------------------------------

void CDataGroup::Save(CBinderDB* db, ISendGroupEvent* sender, bool useOnlyActiveCharacters) {
    SDLOG_DEBUG("CDataGroup::Save");
    if (m_bLoaded) {
        if (IsNew()) {
            // Set before the batch runs, so the code stays changed even when the save throws.
            // SendGroupEvent later uses it as the event's code.
            m_nChangeCode = CGroupEvent::kAdded;
            CInsertDataGroupProc proc(this, db);
            proc.SetUseOnlyActiveCharacters(useOnlyActiveCharacters ? 1 : 0);
            // A name conflict throws from inside (type 3).
            if (!proc.Execute())
                ThrowSDExceptionFn(kSDErrorUser, "An internal error occurred while adding a data group.", nullptr,
                                   "DataGroup", __LINE__);
            // Taken over only after success, so a failed insert leaves the group new and it can be
            // saved again. It must precede the event, which carries this id, and it turns the next
            // Save into an update.
            m_nGroupId = static_cast<int32_t>(proc.GetNewGroupId());
        } else {
            m_nChangeCode = CGroupEvent::kUpdated;
            CUpdateDataGroupProc proc(this, db);
            proc.SetUseOnlyActiveCharacters(useOnlyActiveCharacters ? 1 : 0);
            if (!proc.Execute())
                ThrowSDExceptionFn(kSDErrorUser, "An internal error occurred while updating a data group.", nullptr,
                                   "DataGroup", __LINE__);
        }
    }
    // Sent last, so that listeners hear of the change only after the batch has succeeded.
    SendGroupEvent(db, sender);
}

void CDataGroup::Delete(CBinderDB* db, ISendGroupEvent* sender) {
    SDLOG_DEBUG("CDataGroup::Delete");
    // Remembered here because the member is reset before the second event, which must still name
    // the deleted group.
    const int32_t id = m_nGroupId;
    if (sender) {
        CGroupEvent before(CGroupEvent::kDeleting, id);
        sender->SendGroupEvent(&before);
    }
    RegisterDataGroupBatches();
    CSqlProc proc(db, kDeleteDataGroupBatch);
    proc.AddLong("GroupId", id);
    if (!proc.Execute())
        ThrowSDExceptionFn(kSDErrorDatabase, "An internal error occurred while deleteing a data group.", nullptr,
                           "DataGroup", __LINE__);
    // The name and the selection stay in memory, so saving this object again would insert it as a
    // new group.
    m_nGroupId = kNewGroupId;
    if (sender) {
        CGroupEvent after(CGroupEvent::kDeleted, id);
        sender->SendGroupEvent(&after);
    }
}

// ---- events --------------------------------------------------------------------------

std::set<int32_t> CDataGroup::GetSelectedIds(int type, CBinderDB* db) {
    if (!IsMemberType(type))
        return {};
    const CGroupContentSet& set = m_sets[static_cast<size_t>(type)];
    // An explicit list needs no query and is returned as it is.
    if (!set.GetAllFlag())
        return set.GetIncluded();
    // Empty here stands for "all", not "nothing". The event tells the two apart by the all flag
    // that SendGroupEvent sets beside the ids.
    if (set.GetExcluded().empty())
        return {};
    // Exclusions become a positive list: with items 1 to 5 and 2 and 4 excluded, the result is 1,
    // 3 and 5. Excluded ids that no longer exist are simply not found by erase.
    std::set<int32_t> ids = AllItemIds(db, type);
    for (int32_t excluded : set.GetExcluded())
        ids.erase(excluded);
    return ids;
}

void CDataGroup::SendGroupEvent(CBinderDB* db, ISendGroupEvent* sender) {
    SDLOG_DEBUG("CDataGroup::SendGroupEvent");
    if (!sender)
        return;
    // Lives on the stack, so the pointer given to the sender is valid only during the call.
    CGroupEvent event(m_nChangeCode, m_nGroupId, m_strName);
    for (int type = 0; type < EGroupCategory::kMemberTypeCount; ++type) {
        // The ids come straight from the stored sets, whatever the enabled flags say. A disabled
        // type can thus report ids while its all flag below is false.
        event.SetIds(type, GetSelectedIds(type, db));
        // A disabled type never reports all.
        event.SetAll(type, GetContentSet(type, db, false)->SelectsAll());
    }
    // Handled apart from the loop because notes have a flag but no ids.
    event.SetAll(EGroupCategory::eNotes, GetAllNotes(false));
    sender->SendGroupEvent(&event);
}
