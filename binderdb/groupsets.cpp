/*
 * Reads and edits the data groups of a case with their member rows, and stores a whole group in
 * one go. The query sets bind columns of QvGroup and GroupMembers to plain fields: loading copies
 * a row out, saving copies the fields back, and derived sets narrow the rows by restrictions their
 * constructors add. The batches take another path: a CDataGroupProc turns a CDataGroup into named
 * values, the registered batch function writes the group row and then its member rows from them,
 * and ProcessResults carries the answers back. One table, kGroupContentKinds, drives both ends, so
 * the value names agree.
 */
#include "binderdb/groupsets.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"

#include <cstdio>
#include <mutex>

using namespace bndSchema;

// ---- group sets ------------------------------------------------------------------------

CBasicGroupQuerySet::CBasicGroupQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    // A column added to the enum is fetched at once through this loop, but it reaches callers only
    // when LoadCurrentRecord and SetDataToRecordset handle it too.
    for (int c = 0; c < QvGroup::ColumnCount; ++c)
        AddField(kQvGroup, c);
    SetSortOrder(kQvGroup, QvGroup::GroupId, sort);
}

bool CBasicGroupQuerySet::LoadCurrentRecord() {
    m_nGroupId = static_cast<uint32_t>(GetFieldLong(kQvGroup, QvGroup::GroupId));
    // Later updates name the row by m_nCurrentRowId, so it has to follow the group id. The member
    // sets further down have no such id and leave it alone when loading.
    m_nCurrentRowId = m_nGroupId;
    m_bAllTx = GetFieldBool(kQvGroup, QvGroup::AllTx);
    m_strName = GetFieldString(kQvGroup, QvGroup::Name);
    m_bAllDoc = GetFieldBool(kQvGroup, QvGroup::AllDoc);
    m_bAllRes = GetFieldBool(kQvGroup, QvGroup::AllRes);
    m_bAllPle = GetFieldBool(kQvGroup, QvGroup::AllPle);
    m_bAllKF = GetFieldBool(kQvGroup, QvGroup::AllKF);
    m_bAllChar = GetFieldBool(kQvGroup, QvGroup::AllChar);
    m_bAllNotes = GetFieldBool(kQvGroup, QvGroup::AllNotes);
    m_bIsVisible = GetFieldBool(kQvGroup, QvGroup::IsVisible);
    m_bAllOutline = GetFieldBool(kQvGroup, QvGroup::AllOutline);
    return true;
}

// The chain stops at the first field that cannot be set, so an answer of false may leave earlier
// fields already changed in the recordset. The group id is not written here, because the database
// hands it out on insert.
bool CBasicGroupQuerySet::SetDataToRecordset() {
    return SetFieldBool(m_bAllTx, kQvGroup, QvGroup::AllTx) && SetFieldString(m_strName, kQvGroup, QvGroup::Name) &&
           SetFieldBool(m_bAllDoc, kQvGroup, QvGroup::AllDoc) && SetFieldBool(m_bAllRes, kQvGroup, QvGroup::AllRes) &&
           SetFieldBool(m_bAllPle, kQvGroup, QvGroup::AllPle) && SetFieldBool(m_bAllKF, kQvGroup, QvGroup::AllKF) &&
           SetFieldBool(m_bAllChar, kQvGroup, QvGroup::AllChar) &&
           SetFieldBool(m_bAllNotes, kQvGroup, QvGroup::AllNotes) &&
           SetFieldBool(m_bIsVisible, kQvGroup, QvGroup::IsVisible) &&
           SetFieldBool(m_bAllOutline, kQvGroup, QvGroup::AllOutline);
}

void CBasicGroupQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nGroupId = 0;
    m_strName.clear();
    m_bAllTx = m_bAllDoc = m_bAllRes = m_bAllPle = m_bAllKF = m_bAllChar = m_bAllNotes = m_bAllOutline = false;
}

// The set keeps no pointer to the event it makes, so the caller takes it over. After a delete the
// name stays empty; for other codes it is the name now held in the fields, not one read again from
// the table.
CBinderDBEvent* CBasicGroupQuerySet::CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId,
                                                   int32_t dataKind) {
    auto* event = new CBinderDBGroupEvent(code, objectType, rowId, dataKind);
    if (code != BinderDBEvent::kAfterDelete)
        event->m_strGroupName = m_strName;
    return event;
}

CBasicGroupByIdQuerySet::CBasicGroupByIdQuerySet(CBinderDB* db, uint32_t groupId, CSortInfo* sort)
    : CBasicGroupQuerySet(db, sort) {
    CDataRestriction r(kQvGroup, QvGroup::GroupId, static_cast<long>(groupId));
    AddModifier(&r);
}

CFindGroupByNameQuerySet::CFindGroupByNameQuerySet(CBinderDB* db, const std::string& name, CSortInfo* sort)
    : CBasicGroupQuerySet(db, sort) {
    CDataRestriction r(kQvGroup, QvGroup::Name, name, kOpTextEquals);
    AddModifier(&r);
}

CGroupIdQuerySet::CGroupIdQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    AddField(kQvGroup, QvGroup::GroupId);
    // An id has to pass all three tests together. Were they alternatives, id 1 would get through
    // by being unequal to 4.
    for (long id : {1L, 4L, 5L}) {
        CDataRestriction r(kQvGroup, QvGroup::GroupId, id, kOpNotEquals);
        AddModifier(&r);
    }
    SetSortOrder(kQvGroup, QvGroup::GroupId, sort);
}

bool CGroupIdQuerySet::LoadCurrentRecord() {
    m_nGroupId = static_cast<uint32_t>(GetFieldLong(kQvGroup, QvGroup::GroupId));
    m_nCurrentRowId = m_nGroupId;
    return true;
}

// ---- member sets -------------------------------------------------------------------------

CBasicGroupMemberQuerySet::CBasicGroupMemberQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    for (int c = 0; c < GroupMembers::ColumnCount; ++c)
        AddField(kGroupMembers, c);
}

// In the record, 0 stands for "no member of this type". SetDataToRecordset turns that 0 back into
// NULL, so the two methods have to keep the same convention.
bool CBasicGroupMemberQuerySet::LoadCurrentRecord() {
    auto u = [&](int column) { return static_cast<uint32_t>(GetFieldLong(kGroupMembers, column)); };
    m_data.GroupId = u(GroupMembers::GroupId);
    m_data.TranscriptId = u(GroupMembers::TranscriptId);
    m_data.DocumentId = u(GroupMembers::DocumentId);
    m_data.ResearchId = u(GroupMembers::ResearchId);
    m_data.PleadingId = u(GroupMembers::PleadingId);
    m_data.KeyFactId = 0;
    // The key fact column is tested for NULL before it is read; the 0 set above then stays as the
    // answer.
    if (!IsFieldNull(kGroupMembers, GroupMembers::KeyFactId))
        m_data.KeyFactId = u(GroupMembers::KeyFactId);
    m_data.OutlineId = u(GroupMembers::OutlineId);
    m_data.CharacterId = u(GroupMembers::CharacterId);
    return true;
}

bool CBasicGroupMemberQuerySet::SetDataToRecordset() {
    // An id of 0 is stored as NULL, which the IS NOT NULL tests of the member sets rely on: a
    // stored 0 would count as a member. Other ids go through int32_t, so one above 0x7FFFFFFF is
    // written as a negative number.
    auto put = [&](uint32_t id, int column) {
        const long value = static_cast<int32_t>(id);
        return SetFieldLongOrNull(id ? &value : nullptr, kGroupMembers, column);
    };
    return put(m_data.GroupId, GroupMembers::GroupId) && put(m_data.TranscriptId, GroupMembers::TranscriptId) &&
           put(m_data.DocumentId, GroupMembers::DocumentId) && put(m_data.ResearchId, GroupMembers::ResearchId) &&
           put(m_data.PleadingId, GroupMembers::PleadingId) && put(m_data.KeyFactId, GroupMembers::KeyFactId) &&
           put(m_data.OutlineId, GroupMembers::OutlineId) && put(m_data.CharacterId, GroupMembers::CharacterId);
}

bool CBasicGroupMemberQuerySet::UpdateCurrentRecord() {
    // A member row has no id to name it by: a loaded row is left as it is.
    if (m_nCurrentRowId == 0)
        return true;
    return CBinderQuerySet::UpdateCurrentRecord();
}

// A document id wins over a transcript id. A row that holds neither, such as a research member, is
// reported with the transcript type and whatever TranscriptId holds, so listeners must not take
// the type as proof that a transcript is meant.
CBinderDBEvent* CBasicGroupMemberQuerySet::CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId,
                                                         int32_t dataKind) {
    auto* event = new CBinderDBGroupMemberEvent(code, objectType, rowId, dataKind);
    if (code != BinderDBEvent::kAfterDelete) {
        event->m_nGroupId = m_data.GroupId;
        if (m_data.DocumentId != 0) {
            event->m_nContentId = m_data.DocumentId;
            event->m_nContentType = CBinderDataTypes::eDocument;
        } else {
            event->m_nContentId = m_data.TranscriptId;
            event->m_nContentType = CBinderDataTypes::eTranscript;
        }
    }
    return event;
}

CBasicGroupMemberByIdQuerySet::CBasicGroupMemberByIdQuerySet(CBinderDB* db, uint32_t groupId, CSortInfo*)
    : CBasicGroupMemberQuerySet(db) {
    CDataRestriction r(kGroupMembers, GroupMembers::GroupId, static_cast<long>(groupId));
    AddModifier(&r);
    // Filled in beforehand so that a record added through this set carries the group it was opened
    // for, even when no row has been loaded.
    m_data.GroupId = groupId;
}

// Keeps the rows that hold an id in the given column. The test gets its own pair of brackets so
// that it stays one unit beside the group restriction.
void CBasicGroupMemberByIdQuerySet::AddNotNull(int column) {
    CDataRestriction r(kGroupMembers, column, kOpIsNotNull);
    r.m_nOpenBrackets = 1;
    r.m_nCloseBrackets = 1;
    AddModifier(&r);
}

// Narrows the member rows by flags of the content itself, which needs the content table joined in.
// The inner join also drops member rows whose item no longer exists there.
void CBasicGroupMemberByIdQuerySet::AddContentTest(int memberColumn, int table, int idColumn, int imageColumn,
                                                   int ocrColumn, bool image) {
    CJoinRestriction join(kGroupMembers, memberColumn, table, idColumn, kJoinInner);
    AddModifier(&join);
    CDataRestriction isImage(table, imageColumn, image);
    AddModifier(&isImage);
    // The OCR flag matters for images alone. An image without OCR therefore falls in neither set:
    // the OCR set wants IsImage and HasOCR, the VT set wants IsImage to be false.
    if (image) {
        CDataRestriction hasOcr(table, ocrColumn, true);
        AddModifier(&hasOcr);
    }
}

// Each constructor passes group and sort to its base and then adds its own test, so restrictions
// pile up along the inheritance. The document OCR set, for example, tests the group id, then
// DocumentId for NULL, then the joined document's flags.
#define QV_MEMBER_CTOR(NAME, BASE) \
    NAME::NAME(CBinderDB* db, uint32_t groupId, CSortInfo* sort) : BASE(db, groupId, sort)

QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyTxQuerySet, CBasicGroupMemberByIdQuerySet) {
    AddNotNull(GroupMembers::TranscriptId);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyExQuerySet, CBasicGroupMemberByIdQuerySet) {
    AddNotNull(GroupMembers::DocumentId);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyExOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyExQuerySet) {
    AddContentTest(GroupMembers::DocumentId, kDocument, Document::DocumentId, Document::IsImage, Document::HasOCR,
                   true);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyExOnlyVTQuerySet, CBasicGroupMemberByIdOnlyExQuerySet) {
    AddContentTest(GroupMembers::DocumentId, kDocument, Document::DocumentId, Document::IsImage, Document::HasOCR,
                   false);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyResQuerySet, CBasicGroupMemberByIdQuerySet) {
    AddNotNull(GroupMembers::ResearchId);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyResOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyResQuerySet) {
    AddContentTest(GroupMembers::ResearchId, kResearch, Research::ResearchId, Research::IsImage, Research::HasOCR,
                   true);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyResOnlyVTQuerySet, CBasicGroupMemberByIdOnlyResQuerySet) {
    AddContentTest(GroupMembers::ResearchId, kResearch, Research::ResearchId, Research::IsImage, Research::HasOCR,
                   false);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyPleadQuerySet, CBasicGroupMemberByIdQuerySet) {
    AddNotNull(GroupMembers::PleadingId);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyPleadOnlyOCRQuerySet, CBasicGroupMemberByIdOnlyPleadQuerySet) {
    AddContentTest(GroupMembers::PleadingId, kPleading, Pleading::PleadingId, Pleading::IsImage, Pleading::HasOCR,
                   true);
}
QV_MEMBER_CTOR(CBasicGroupMemberByIdOnlyPleadOnlyVTQuerySet, CBasicGroupMemberByIdOnlyPleadQuerySet) {
    AddContentTest(GroupMembers::PleadingId, kPleading, Pleading::PleadingId, Pleading::IsImage, Pleading::HasOCR,
                   false);
}
#undef QV_MEMBER_CTOR

// ---- batches -----------------------------------------------------------------------------

namespace {

enum : int { kInsertGroupBatch = 1002, kUpdateGroupBatch = 1003 };

// One row describes how a content type is named on both sides of a batch. The result field must
// equal word followed by "List", because ReadContentSetList builds the name that way while
// StoreMembers takes it from here. For key facts the values are "AllKf", "IncKeyFact" and
// "KeyFactList", and the answer comes back as "KeyFactList" too.
struct SGroupContentKind {
    int type;                // the group's content type (EGroupCategory)
    const char* all;         // the group's All value
    const char* word;        // Inc<word>, <word>List
    const char* table;       // content table
    const char* idColumn;    // its id, also the GroupMembers column
    const char* result;      // the list result
};

// The All names must match those PrepareValues adds, letter for letter. A type missing from this
// table would get neither its list passed in nor its member rows stored.
const SGroupContentKind kGroupContentKinds[] = {
    {EGroupCategory::eTranscripts, "AllTx", "Tx", "Transcript", "TranscriptId", "TxList"},
    {EGroupCategory::eDocuments, "AllDoc", "Doc", "Document", "DocumentId", "DocList"},
    {EGroupCategory::ePleadings, "AllPle", "Ple", "Pleading", "PleadingId", "PleList"},
    {EGroupCategory::eResearch, "AllRes", "Res", "Research", "ResearchId", "ResList"},
    {EGroupCategory::eOutlines, "AllOutline", "Outline", "Outline", "OutlineId", "OutlineList"},
    {EGroupCategory::eKeyFacts, "AllKf", "KeyFact", "KeyFact", "KeyFactId", "KeyFactList"},
    {EGroupCategory::eCharacters, "AllChar", "Character", "Character", "CharacterId", "CharacterList"},
};

// A flag that was not passed counts as off, the same as 0.
bool GroupValueSet(const ado::Variant& v) { return !v.IsEmptyOrNull() && v.AsLong() != 0; }

// Step 4 of the group batches: the member rows of every type that does not
// take all items, and the stored lists of the excluding types.
bool StoreMembers(CSqlBatchContext& c, int32_t groupId, bool inserting) {
    const bool onlyActive = GroupValueSet(c.Value("UseOnlyActiveCharacters"));
    const std::string members = c.Q("GroupMembers"), group = c.Q("GroupId");
    for (const SGroupContentKind& k : kGroupContentKinds) {
        if (GroupValueSet(c.Value(k.all)))
            continue;
        const bool character = std::string(k.word) == "Character";
        const std::string table = c.Q(k.table), id = c.Q(k.idColumn);
        std::vector<int32_t> ids;
        const bool hasList = c.IdList(std::string(k.word) + "List", ids);
        const bool include = GroupValueSet(c.Value("Inc" + std::string(k.word)));
        // The row is selected from the content table instead of being given as plain values, so a
        // listed id that no longer exists inserts nothing. Placeholder 1 is the group id in both
        // uses; the cast gives it a type, which a bare parameter in a select list lacks.
        const std::string insert = "INSERT INTO " + members + " (" + group + ", " + id + ") SELECT CAST(" + c.P(1) +
                                   " AS INTEGER), " + id + " FROM " + table;
        if (include) {
            if (!hasList)
                continue;
            // The insert takes only active characters when asked; the update
            // takes every listed character.
            const bool testActive = character && onlyActive && inserting;
            for (int32_t member : ids) {
                // The parameters must line up with the placeholders: 1 is the group, 2 the item,
                // and 3 the active flag, which is added only when the text mentions it.
                std::vector<ado::Variant> params{ado::Variant(groupId), ado::Variant(member)};
                if (testActive)
                    params.emplace_back(int32_t(1));
                if (!c.Exec(insert + " WHERE " + id + " = " + c.P(2) +
                                (testActive ? " AND " + c.Q("Active") + " = " + c.P(3) : std::string()),
                            params))
                    return false;
            }
            continue;
        }
        // Unlike the include case, this test applies to the update as well as to the insert. Here
        // the active flag is placeholder 2, as no item id is passed.
        const bool testActive = character && onlyActive;
        std::vector<ado::Variant> params{ado::Variant(groupId)};
        if (testActive)
            params.emplace_back(int32_t(1));
        if (!c.Exec(insert + (testActive ? " WHERE " + c.Q("Active") + " = " + c.P(2) : std::string()), params))
            return false;
        if (hasList)
            for (int32_t excluded : ids)
                if (!c.Exec("DELETE FROM " + members + " WHERE " + group + " = " + c.P(1) + " AND " + id + " = " +
                                c.P(2),
                            {ado::Variant(groupId), ado::Variant(excluded)}))
                    return false;
        // Reads back what was really stored, since the caller knows only the exclusions. With
        // items 3, 5 and 8 and 5 excluded, the result is the text "3,8". It is NULL when nothing
        // is left.
        ado::RecordsetPtr rs = c.Query("SELECT " + id + " FROM " + members + " WHERE " + group + " = " + c.P(1) +
                                           " AND " + id + " IS NOT NULL ORDER BY " + id,
                                       {ado::Variant(groupId)});
        if (!rs)
            return false;
        std::string list;
        try {
            for (; !rs->IsEOF(); rs->MoveNext()) {
                if (!list.empty())
                    list += ',';
                list += std::to_string(rs->GetValue(0).AsLong());
            }
        } catch (const ado::ComError& e) {
            return c.Fail(std::string("The members of a group could not be read: ") + e.what());
        }
        c.SetResult(k.result, list.empty() ? ado::Variant::Null() : ado::Variant(list));
    }
    return true;
}

// The two arrays are paired by position: entry i of the columns is filled from entry i of the
// values. They differ in spelling at the key facts, AllKF against AllKf, so neither can stand in
// for the other. A new column has to go into both at the same place.
const char* const kGroupColumns[] = {"Name",     "AllTx",    "AllDoc",    "AllPle",    "AllRes",
                                     "AllKF",    "AllChar",  "AllNotes",  "IsVisible", "AllOutline"};
const char* const kGroupValues[] = {"Name",    "AllTx",    "AllDoc",   "AllPle",    "AllRes",
                                    "AllKf",   "AllChar",  "AllNotes", "IsVisible", "AllOutline"};

// Builds the parameters in the order of kGroupValues, which is also the order of placeholders 1 to
// 10 in the insert and the update. The name is passed on as it came; the rest become true or
// false, and a missing one false.
std::vector<ado::Variant> GroupRowParams(CSqlBatchContext& c) {
    std::vector<ado::Variant> params;
    for (const char* v : kGroupValues) {
        if (std::string(v) == "Name")
            params.push_back(c.Value(v));
        else
            params.emplace_back(GroupValueSet(c.Value(v)));
    }
    return params;
}

// Tests the name, inserts the group row and then its members, which need the new id. A failure at
// any step answers false.
bool InsertGroupBatch(CSqlBatchContext& c) {
    const ado::Variant name = c.Value("Name");
    if (name.IsEmptyOrNull())
        return c.Fail("A data group needs a name.");
    const std::string qvGroup = c.Q("QvGroup");
    // The name test and the insert are one decision: every insert of a
    // group waits for the one before it (SQLite's immediate begin holds the
    // write lock already).
    if (!c.LockRow(kQvGroup, 0))
        return false;
    ado::Variant count;
    if (!c.Scalar("SELECT COUNT(*) FROM " + qvGroup + " WHERE " + c.Q("Name") + " = " + c.P(1), {name}, count))
        return false;
    // A taken name is a regular answer and not a failure: the batch returns true with NameConflict
    // at 1 and no id. CInsertDataGroupProc turns this into the exception the caller sees.
    if (!count.IsEmptyOrNull() && count.AsLong() > 0) {
        c.SetResult("NameConflict", ado::Variant(int32_t(1)));
        c.SetResult("NewGroupId", ado::Variant::Null());
        return true;
    }
    std::string names, marks;
    for (size_t i = 0; i < std::size(kGroupColumns); ++i) {
        names += (i ? ", " : "") + c.Q(kGroupColumns[i]);
        marks += (i ? ", " : "") + c.P(static_cast<int>(i + 1));
    }
    if (!c.Exec("INSERT INTO " + qvGroup + " (" + names + ") VALUES (" + marks + ")", GroupRowParams(c)))
        return false;
    // Read straight after the group's insert, before StoreMembers runs further inserts that could
    // change what the last identity is.
    const int32_t id = c.LastIdentity();
    if (id <= 0)
        return c.Fail("The new group's id could not be read.");
    if (!StoreMembers(c, id, true))
        return false;
    c.SetResult("NewGroupId", ado::Variant(id));
    c.SetResult("NameConflict", ado::Variant(int32_t(0)));
    return true;
}

// Overwrites the group row and builds its members anew: old member rows are deleted first, so a
// type that now takes everything ends up with none. The final argument of StoreMembers is false,
// so listed characters are kept whether active or not.
bool UpdateGroupBatch(CSqlBatchContext& c) {
    const ado::Variant id = c.Value("GroupId");
    if (id.IsEmptyOrNull())
        return c.Fail("The group to update is not named.");
    std::string sets;
    for (size_t i = 0; i < std::size(kGroupColumns); ++i)
        sets += (i ? ", " : "") + c.Q(kGroupColumns[i]) + " = " + c.P(static_cast<int>(i + 1));
    std::vector<ado::Variant> params = GroupRowParams(c);
    // The id goes in after the ten column values and so becomes placeholder 11, which
    // params.size() yields. Adding it earlier would shift the SET list.
    params.push_back(id);
    if (!c.Exec("UPDATE " + c.Q("QvGroup") + " SET " + sets + " WHERE " + c.Q("GroupId") + " = " +
                    c.P(static_cast<int>(params.size())),
                params) ||
        !c.Exec("DELETE FROM " + c.Q("GroupMembers") + " WHERE " + c.Q("GroupId") + " = " + c.P(1), {id}))
        return false;
    return StoreMembers(c, id.AsLong(), false);
}

// Member rows go first, so none is left pointing at a group that is gone. If that fails, the group
// row is not touched.
bool DeleteGroupBatch(CSqlBatchContext& c) {
    const ado::Variant id = c.Value("GroupId");
    if (id.IsEmptyOrNull())
        return c.Fail("The group to delete is not named.");
    return c.Exec("DELETE FROM " + c.Q("GroupMembers") + " WHERE " + c.Q("GroupId") + " = " + c.P(1), {id}) &&
           c.Exec("DELETE FROM " + c.Q("QvGroup") + " WHERE " + c.Q("GroupId") + " = " + c.P(1), {id});
}

// The same two deletions in the same order for a remote case. The CATCH block rolls back only if a
// transaction is still open, then raises the error again with its own text and severity so that
// the caller learns of it.
const char* const kDeleteGroupRemote =
    "BEGIN TRY\r\n"
    "BEGIN TRANSACTION\r\n"
    "DELETE FROM GroupMembers WHERE GroupId = @GroupId\r\n"
    "DELETE FROM QvGroup WHERE GroupId = @GroupId\r\n"
    "COMMIT\r\n"
    "END TRY\r\n"
    "BEGIN CATCH\r\n"
    "IF @@TRANCOUNT > 0 ROLLBACK\r\n"
    "DECLARE @err_msg nvarchar(4000), @err_severity int\r\n"
    "SELECT @err_msg = ERROR_MESSAGE(), @err_severity = ERROR_SEVERITY()\r\n"
    "RAISERROR(@err_msg, @err_severity, 1)\r\n"
    "END CATCH\r\n";

}  // namespace

void RegisterDataGroupBatches() {
    static std::once_flag once;
    // The constructor of each group procedure calls this, so the flag keeps the batches from being
    // registered more than once, also when two threads arrive together. A null remote text marks a
    // batch without a remote form.
    std::call_once(once, [] {
        // The insert and update have no remote form in this version: a
        // remote-access case refuses them.
        RegisterSqlBatch({kDeleteDataGroupBatch, &DeleteGroupBatch, kDeleteGroupRemote, true});
        RegisterSqlBatch({kInsertGroupBatch, &InsertGroupBatch, nullptr, true});
        RegisterSqlBatch({kUpdateGroupBatch, &UpdateGroupBatch, nullptr, true});
    });
}

CDataGroupProc::CDataGroupProc(CDataGroup* group, CBinderDB* db, int number)
    : CSqlProc(db, number), m_pGroup(group), m_pBinderDB(db) {
    RegisterDataGroupBatches();
}

// Passes one content set as a flag and a list. An empty list goes in as null: for an including set
// that means no members, for an excluding one every item, so the flag must always travel with the
// list.
void CDataGroupProc::AddContentSetValues(int type, const char* word) {
    bool include = true;
    std::vector<int32_t> ids;
    m_pGroup->GetContentSet(type, m_pBinderDB, true)->GetIdList(include, ids);
    AddLong(std::string("Inc") + word, include ? 1 : 0);
    AddIdList(std::string(word) + "List", ids.empty() ? nullptr : &ids, false);
}

// Runs before the batch. Without a group no values are added, and the insert and update batches
// then fail for want of a name or an id.
void CDataGroupProc::PrepareValues() {
    if (!m_pGroup)
        return;
    // Disabled types are stored with their selection as well.
    auto all = [&](int type) { return m_pGroup->GetContentSet(type, m_pBinderDB, true)->SelectsAll() ? 1 : 0; };
    AddText("Name", m_pGroup->GetName());
    AddLong("UseOnlyActiveCharacters", m_nUseOnlyActiveCharacters);
    AddLong("AllTx", all(EGroupCategory::eTranscripts));
    AddLong("AllDoc", all(EGroupCategory::eDocuments));
    AddLong("AllPle", all(EGroupCategory::ePleadings));
    AddLong("AllRes", all(EGroupCategory::eResearch));
    AddLong("AllKf", all(EGroupCategory::eKeyFacts));
    AddLong("AllChar", all(EGroupCategory::eCharacters));
    AddLong("AllNotes", m_pGroup->GetAllNotes(true) ? 1 : 0);
    AddLong("IsVisible", m_pGroup->IsVisible() ? 1 : 0);
    AddLong("AllOutline", all(EGroupCategory::eOutlines));
    for (const SGroupContentKind& k : kGroupContentKinds)
        AddContentSetValues(k.type, k.word);
}

// Only a set that takes everything except some items is changed. It becomes an explicit list of
// the ids the batch stored, so it matches the member rows. Sets that take all, or that name their
// items, already say what was stored.
void CDataGroupProc::ReadContentSetList(int type, const char* word) {
    CGroupContentSet* set = m_pGroup->GetContentSet(type, m_pBinderDB, true);
    if (!set->GetAllFlag() || set->GetExcluded().empty())
        return;
    set->SetExplicit(GetResultIdSet(std::string(word) + "List"));
}

void CDataGroupProc::ProcessResults() {
    if (!m_pGroup)
        return;
    for (const SGroupContentKind& k : kGroupContentKinds)
        ReadContentSetList(k.type, k.word);
}

CInsertDataGroupProc::CInsertDataGroupProc(CDataGroup* group, CBinderDB* db)
    : CDataGroupProc(group, db, kInsertGroupBatch) {}

// The conflict is tested before anything is taken over. When it throws, the new id is still all
// ones and the group's content sets are unchanged, so the caller can rename the group and try
// again. A very long name is cut to fit the 600-byte buffer.
void CInsertDataGroupProc::ProcessResults() {
    if (GetResultBool("NameConflict")) {
        char text[600];
        std::snprintf(text, sizeof text, "The data group '%s' already exists.",
                      m_pGroup ? m_pGroup->GetName().c_str() : "");
        ThrowSDExceptionFn(kSDErrorDatabase, text, nullptr, "DataGroupProc", 100);
    }
    m_nNewGroupId = static_cast<uint32_t>(GetResultLong("NewGroupId"));
    CDataGroupProc::ProcessResults();
}

CUpdateDataGroupProc::CUpdateDataGroupProc(CDataGroup* group, CBinderDB* db)
    : CDataGroupProc(group, db, kUpdateGroupBatch) {}

// Adds the id that UpdateGroupBatch insists on; the other values are those of an insert.
void CUpdateDataGroupProc::PrepareValues() {
    CDataGroupProc::PrepareValues();
    if (m_pGroup)
        AddLong("GroupId", m_pGroup->GetId());
}
