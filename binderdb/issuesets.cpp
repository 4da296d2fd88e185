/*
 * Keeps lists of issue ids, works out outline numbers and sort keys, reads issues through query
 * sets, and writes new, changed and deleted issues in one transaction. GetIssues links the loaded
 * records through Parent, the outline number comes from walking those links, and CIssueDbWriter
 * stores it with the key made from it. The writer has two routes with the same steps: bound
 * statements run one by one, or a single SQL text for remote access. Both insert the new issues
 * before any relationship, and read the affected annotations before deletions change them. Records
 * receive their new ids only after the batch has succeeded.
 */
#include "binderdb/issuesets.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderschema.h"
#include "binderdb/sqlproc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace bndSchema;

namespace {

// The cast to unsigned char is needed because isspace is undefined for negative values, which
// bytes of non-ASCII text can be. Text made of blanks alone gives an empty string.
std::string TrimNumberPiece(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The leading decimal number of a piece (sign allowed), as a C reader would
// take it; saturated instead of overflowing, and 0 when there is none.
uint32_t ReadNumberPiece(const std::string& piece) {
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
    // gives 0. A negative number wraps: "-5" becomes 4294967291.
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+'))
        negative = piece[i++] == '-';
    uint64_t value = 0;
    // Once the value passes 32 bits it is set back to one above the limit each round, so further
    // digits cannot overflow 64 bits. "99999999999" ends as 0xFFFFFFFF, and with a minus sign as
    // 0x80000000.
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(piece[i] - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull + 1;  // stays "too large" without overflow
    }
    if (value > 0xFFFFFFFFull)
        return negative ? 0x80000000u : 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

// Three base-36 digits reach 46655, written "zzz", and larger numbers give "000". The fixed width
// makes text order equal number order: 40 is 1 times 36 plus 4, so "014", which sorts after "00c"
// for 12.
std::string Base36Group(uint32_t n) {
    if (n > 46655)
        return "000";
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(3, '0');
    for (int i = 2; i >= 0; --i) {
        out[static_cast<size_t>(i)] = digits[n % 36];
        n /= 36;
    }
    return out;
}

// Ids are written as signed numbers, the form in which they are bound and stored elsewhere in the
// writer. An empty list gives empty text, so callers must not put it into an IN clause unchecked.
std::string JoinIssueIds(const CIssueIDList& ids, const char* separator) {
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            out += separator;
        out += std::to_string(static_cast<int32_t>(ids[i]));
    }
    return out;
}

}  // namespace

CIssueIDList::CIssueIDList(ESubscribe subscribe) {
    if (subscribe == ESubscribe::kYes)
        Follow();
}

// A copy of a list that follows issue events follows them as well, through a subscription of its
// own. The event base is built fresh and not copied, since the other list's subscriptions belong
// to that list.
CIssueIDList::CIssueIDList(const CIssueIDList& other) : std::vector<uint32_t>(other), CEventConsumer() {
    if (other.m_bSubscribed)
        Follow();
}

// Takes over the ids alone. Whether this list follows events stays as it was, which differs from
// the copy constructor.
CIssueIDList& CIssueIDList::operator=(const CIssueIDList& other) {
    if (this != &other)
        std::vector<uint32_t>::operator=(other);
    return *this;
}

// The subscriptions must end with the list, or a later event would be delivered to a destroyed
// object.
CIssueIDList::~CIssueIDList() {
    clear();
    UnsubscribeAll();
}

void CIssueIDList::Follow() {
    (void)Subscribe(CIssueRemovedEvent::kType, CIssueRemovedEvent::kCode);  // always true
    (void)Subscribe(CIssueRetainEvent::kType, CIssueRetainEvent::kCode);  // always true
    m_bSubscribed = true;
}

// Refuses an id once the list holds kMaxCount entries and leaves the list as it was. Duplicates
// are accepted. The limit belongs to this method; code that calls push_back directly is not held
// to it.
bool CIssueIDList::Add(uint32_t id) {
    if (size() >= kMaxCount)
        return false;
    push_back(id);
    return true;
}

bool CIssueIDList::Contains(uint32_t id) const {
    return std::find(begin(), end(), id) != end();
}

void CIssueIDList::RemoveAt(size_t index) {
    if (index < size())
        erase(begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes each occurrence of the id. Walking from the end keeps the indexes still to be visited
// valid after an erase; going forward would skip the entry that moves into the gap.
void CIssueIDList::RemoveId(uint32_t id) {
    for (size_t i = size(); i-- > 0;)
        if ((*this)[i] == id)
            RemoveAt(i);
}

// Cuts the list down to the ids the event names, in the order of the event. A list of 7, 3, 9 and
// an event with 9, 7 gives 9, 7. An event without ids changes nothing, so it cannot be used to
// empty a list.
void CIssueIDList::RetainIds(const CIssueRetainEvent& event) {
    if (event.m_ids.empty())
        return;
    std::vector<uint32_t> kept;
    for (uint32_t id : event.m_ids)
        if (Contains(id))
            kept.push_back(id);
    clear();
    for (uint32_t id : kept)
        (void)Add(id);  // no more than the list held before
}

// Type and code are compared first, and the cast then confirms the class, so an event that shares
// the numbers but is of another class is ignored. Both handlers change the ids while a caller may
// hold iterators into the list; those become invalid.
void CIssueIDList::Consume(CDrxEvent* event) {
    if (event == nullptr)
        return;
    if (event->GetType() == CIssueRemovedEvent::kType && event->GetCode() == CIssueRemovedEvent::kCode) {
        if (auto* removed = dynamic_cast<CIssueRemovedEvent*>(event))
            RemoveId(removed->m_nIssueId);
    } else if (event->GetType() == CIssueRetainEvent::kType && event->GetCode() == CIssueRetainEvent::kCode) {
        if (auto* retained = dynamic_cast<CIssueRetainEvent*>(event))
            RetainIds(*retained);
    }
}

// Replaces the content of out. Empty pieces and pieces that read as 0 are dropped, so positions in
// the result need not match positions in the text: "1,,0, 7" gives 1 and 7.
void ParseNumberList(const std::string& text, char delimiter, CIssueIDList& out) {
    out.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            const uint32_t n = ReadNumberPiece(TrimNumberPiece(text.substr(start, end - start)));
            if (n != 0)
                out.push_back(n);
        }
        // Steps past the delimiter. When the last piece ended at the end of the text, start
        // becomes size plus one and the loop ends.
        start = end + 1;
    }
}

// Builds a nine-character key that sorts outlines properly as text, where "10" would otherwise
// come before "2". "1.12.40" becomes "00100c014". Only three levels count, so deeper issues share
// the key of their ancestor at level three. A trailing ".0" leaves no trace: "3.0" gives
// "003000000".
std::string GetSortKey(const std::string& numbering) {
    CIssueIDList groups;
    ParseNumberList(numbering, '.', groups);
    std::string key;
    for (size_t i = 0; i < 3; ++i)
        key += i < groups.size() ? Base36Group(groups[i]) : "000";
    return key;
}

// Answers all ones when no record has the id, so callers must test for that before they index the
// list. Null entries are skipped.
uint32_t FindIssueIndexById(const CCIssueDataVector& list, uint32_t issueId) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->IssueId == issueId)
            return static_cast<uint32_t>(i);
    return 0xFFFFFFFFu;
}

std::string CIssueData::RawOutlineNumber() const {
    // A parent chain is a tree; a cycle the caller made is cut at a depth no
    // real outline reaches.
    std::vector<const CIssueData*> chain;
    for (const CIssueData* p = this; p && chain.size() < 1000; p = p->Parent.get())
        chain.push_back(p);
    std::string out;
    // The chain was gathered from the issue up to its root, so it is read backwards to put the
    // root's rank first. An issue of rank 4 under a root of rank 2 gives "2.4".
    for (size_t i = chain.size(); i-- > 0;) {
        if (!out.empty())
            out += '.';
        out += std::to_string(chain[i]->Rank);
    }
    return out;
}

// A root issue gets ".0" added, so rank 3 reads "3.0", while deeper numbers already have a dot and
// stay as they are.
std::string CIssueData::GetOutlineNumber() const {
    std::string number = RawOutlineNumber();
    if (number.find('.') == std::string::npos)
        number += ".0";
    return number;
}

std::string CIssueData::GetSortKey() const { return ::GetSortKey(Numbering); }

std::string CIssueData::GetSqlName() const { return EscapeSqlQuotes(Name); }

// ---- query sets ---------------------------------------------------------------

namespace {

// Sort orders set earlier are cleared first, because a leftover one would rank before the order
// added here. Without a sort from the caller the issues come by number.
void IssueSortOrDefault(CBinderQuerySet& set, CSortInfo* sort) {
    set.ClearSortOrders();
    if (sort) {
        set.AddModifier(sort);
        return;
    }
    CIssueSortByNumber byNumber;
    set.AddModifier(&byNumber);
}

}  // namespace

CBasicIssueQuerySet::CBasicIssueQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    AddField(kIssue, Issue::IssueId);
    AddField(kIssue, Issue::Color);
    AddField(kIssue, Issue::Name);
    AddField(kIssue, Issue::Numbering);
    IssueSortOrDefault(*this, sort);
}

bool CBasicIssueQuerySet::LoadCurrentRecord() {
    m_nIssueId = static_cast<uint32_t>(GetFieldLong(kIssue, Issue::IssueId));
    m_nCurrentRowId = m_nIssueId;
    m_nColor = static_cast<int32_t>(GetFieldLong(kIssue, Issue::Color));
    m_strName = GetFieldString(kIssue, Issue::Name);
    m_strNumbering = GetFieldString(kIssue, Issue::Numbering);
    return true;
}

bool CBasicIssueQuerySet::SetDataToRecordset() {
    return SetFieldLong(m_nColor, kIssue, Issue::Color) && SetFieldString(m_strName, kIssue, Issue::Name) &&
           SetFieldString(m_strNumbering, kIssue, Issue::Numbering);
}

void CBasicIssueQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nIssueId = 0;
    m_nColor = 0;
    m_strName.clear();
    m_strNumbering.clear();
}

// Remembers the id before the row goes. EndDelete runs when the record's own fields may already
// have been cleared, and still needs to know whose annotations to refresh.
void CBasicIssueQuerySet::BeginDelete() { m_nDeletedIssueId = m_nIssueId; }

// The issue is already deleted at this point, so a failed refresh is only logged and not passed on
// to the caller.
void CBasicIssueQuerySet::EndDelete() {
    if (!RefreshAnnotationsOfIssue(m_pBinderDB, m_nDeletedIssueId))
        SDLOG_ERROR("The annotations of a deleted issue could not be refreshed.\tIssueTblQuerySets");
}

// Fills what the Issue row holds and resets both flags. Rank and Parent are left alone, as they
// come from IssueRelationship; GetIssueDataWithParent adds the rank.
void CBasicIssueQuerySet::GetIssueData(CIssueData& out) const {
    out.m_bMarked = false;
    out.m_bChanged = false;
    out.IssueId = m_nIssueId;
    out.Color = m_nColor;
    out.Name = m_strName;
    out.Numbering = m_strNumbering;
}

void CBasicIssueQuerySet::SetIssueData(const CIssueData& in) {
    // The row id is set along with the issue id, so that a following update is aimed at this issue
    // and not at the row loaded last.
    m_nCurrentRowId = in.IssueId;
    m_nIssueId = in.IssueId;
    m_nColor = in.Color;
    m_strName = in.Name;
    m_strNumbering = in.Numbering;
}

// Position in the tree lives in IssueRelationship, so each issue is matched with its relationship
// row there. The sort handed on to the base still orders by columns of the issue unless the caller
// passes another.
CHierarchicalIssueQuerySet::CHierarchicalIssueQuerySet(CBinderDB* db, CSortInfo* sort)
    : CBasicIssueQuerySet(db, sort) {
    AddField(kIssueRelationship, IssueRelationship::ParentIssueId);
    AddField(kIssueRelationship, IssueRelationship::Rank);
    CDataRestriction join(kIssue, Issue::IssueId, kIssueRelationship, IssueRelationship::IssueId, kOpColumnEquals);
    AddModifier(&join);
}

bool CHierarchicalIssueQuerySet::LoadCurrentRecord() {
    CBasicIssueQuerySet::LoadCurrentRecord();
    m_nParentId = static_cast<uint32_t>(GetFieldLong(kIssueRelationship, IssueRelationship::ParentIssueId));
    m_nRank = static_cast<int32_t>(GetFieldLong(kIssueRelationship, IssueRelationship::Rank));
    return true;
}

void CHierarchicalIssueQuerySet::GetIssueDataWithParent(CIssueData& out, uint32_t& parentId) const {
    GetIssueData(out);
    out.Rank = m_nRank;
    parentId = m_nParentId;
}

// Works in two passes: first all rows are turned into records, then the parent ids are resolved to
// pointers. One pass would not do, as a child may be read before its parent. The list should
// arrive empty, because parents[i] is paired with list[i].
bool CHierarchicalIssueQuerySet::GetIssues(CCIssueDataVector& list, bool buildTree) {
    if (!IsOpen() && !Open()) {
        SDLOG_ERROR("Failed to open queryset.\tIssueTblQuerySets\tbool __thiscall "
                    "CHierarchicalIssueQuerySet::GetIssues(class CCIssueDataVector &,bool)");
        return false;
    }
    std::vector<uint32_t> parents;
    for (bool ok = MoveFirst(); ok && !IsEOF(); ok = MoveNext()) {
        auto issue = std::make_shared<CIssueData>();
        uint32_t parent = 0;
        GetIssueDataWithParent(*issue, parent);
        list.push_back(issue);
        parents.push_back(parent);
    }
    if (!buildTree)
        return true;
    for (size_t i = 0; i < list.size() && i < parents.size(); ++i) {
        if (parents[i] == 0)
            continue;
        const uint32_t at = FindIssueIndexById(list, parents[i]);
        // A parent that descends from the issue would close a loop (and
        // keep both records alive for ever): the issue stays a root.
        bool loop = false;
        // Walks up from the intended parent and looks for the issue itself. If 5 names 7 as parent
        // and 7 names 5, then 5, read first, is put under 7; for 7 the walk from 5 arrives at 7,
        // so 7 stays a root. Links made so far are free of loops, so the walk ends.
        for (const CIssueData* p = at == 0xFFFFFFFFu ? nullptr : list[at].get(); p && !loop; p = p->Parent.get())
            loop = p == list[i].get();
        if (at == 0xFFFFFFFFu || loop) {
            char line[512];
            std::snprintf(line, sizeof line, "Issue %d (%s) has become orphaned and will become root issue.",
                          static_cast<int32_t>(list[i]->IssueId), list[i]->Name.c_str());
            SDLOG_INFO(line);
            continue;
        }
        list[i]->Parent = list[at];
    }
    return true;
}

CBasicIssueByIdQuerySet::CBasicIssueByIdQuerySet(CBinderDB* db, uint32_t issueId) : CBasicIssueQuerySet(db) {
    CDataRestriction r(kIssue, Issue::IssueId, static_cast<long>(issueId));
    AddModifier(&r);
}

// Both restrictions are needed: the first matches an issue with its annotation rows, the second
// keeps the rows of one annotation. Without the first, each issue would be paired with each of the
// annotation's rows.
CBasicIssueAnnotationQuerySet::CBasicIssueAnnotationQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort)
    : CBasicIssueQuerySet(db, sort) {
    AddField(kIssueAnnotation, IssueAnnotation::AnnotationId);
    CDataRestriction join(kIssue, Issue::IssueId, kIssueAnnotation, IssueAnnotation::IssueId, kOpColumnEquals);
    CDataRestriction of(kIssueAnnotation, IssueAnnotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&join);
    AddModifier(&of);
}

CBasicIssueIdListQuerySet::CBasicIssueIdListQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    AddField(kIssueAnnotation, IssueAnnotation::IssueId);
    AddField(kIssueAnnotation, IssueAnnotation::AnnotationId);
}

// No current row id is set here: the row is a pair of ids and has none of its own.
bool CBasicIssueIdListQuerySet::LoadCurrentRecord() {
    m_nIssueId = static_cast<uint32_t>(GetFieldLong(kIssueAnnotation, IssueAnnotation::IssueId));
    m_nAnnotationId = static_cast<uint32_t>(GetFieldLong(kIssueAnnotation, IssueAnnotation::AnnotationId));
    return true;
}

bool CBasicIssueIdListQuerySet::SetDataToRecordset() {
    return SetFieldLong(static_cast<int32_t>(m_nIssueId), kIssueAnnotation, IssueAnnotation::IssueId) &&
           SetFieldLong(static_cast<int32_t>(m_nAnnotationId), kIssueAnnotation, IssueAnnotation::AnnotationId);
}

void CBasicIssueIdListQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nIssueId = 0;
    m_nAnnotationId = 0;
}

// Lists issues by way of their annotations, so an issue appears once for each annotation that
// carries it and not at all without one. The derived set below narrows this to a single
// annotation.
CIssueNameIdListQuerySet::CIssueNameIdListQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    AddField(kIssueAnnotation, IssueAnnotation::IssueId);
    AddField(kIssue, Issue::Name);
    AddField(kIssue, Issue::Color);
    CDataRestriction join(kIssueAnnotation, IssueAnnotation::IssueId, kIssue, Issue::IssueId, kOpColumnEquals);
    AddModifier(&join);
}

bool CIssueNameIdListQuerySet::LoadCurrentRecord() {
    m_nIssueId = static_cast<uint32_t>(GetFieldLong(kIssueAnnotation, IssueAnnotation::IssueId));
    m_strName = GetFieldString(kIssue, Issue::Name);
    m_nColor = static_cast<int32_t>(GetFieldLong(kIssue, Issue::Color));
    return true;
}

CIssueNameByAnnotIdListQuerySet::CIssueNameByAnnotIdListQuerySet(CBinderDB* db, uint32_t annotationId)
    : CIssueNameIdListQuerySet(db) {
    CDataRestriction of(kIssueAnnotation, IssueAnnotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&of);
    CSortInfo byName(kIssue, Issue::Name, true);
    AddModifier(&byName);
}

// Returns empty text when the set cannot be opened or the issue does not exist; a caller cannot
// tell these from an issue stored with an empty name.
std::string GetIssueNameById(CBinderDB* db, uint32_t issueId) {
    CBasicIssueByIdQuerySet set(db, issueId);
    if (!set.Open() || !set.MoveFirst())
        return {};
    return set.m_strName;
}

// ---- the writer ----------------------------------------------------------------

namespace {

// The sort key of the number the writer stores (the outline number), so
// that the stored Numbering and SortOrder agree even when the record's own
// Numbering is out of date (a moved issue, a new one not yet numbered).
std::string StoredSortKey(const CIssueData& d) { return GetSortKey(d.GetOutlineNumber()); }

}  // namespace

// Gives the SQL text for the parent column: NULL for a root, the number for a stored parent, or
// the variable of a parent inserted by the same batch, such as "@IssueId2" for the third new
// issue. Empty text means a new parent that is not part of the batch.
std::string CIssueDbWriter::GetParentIdExpr(const CIssueData& issue) const {
    if (!issue.Parent)
        return "NULL";
    if (issue.Parent->IssueId != CIssueData::kNewIssue)
        return std::to_string(static_cast<int32_t>(issue.Parent->IssueId));
    const auto it = m_newIssues.find(issue.Parent.get());
    return it == m_newIssues.end() ? std::string() : "@IssueId" + std::to_string(it->second);
}

// On success the new records carry their database ids, and modified holds the annotations whose
// primary issue was among the changed or deleted ones. On failure it answers false with the reason
// in m_strError, and the new records keep the id that marks them as new.
bool CIssueDbWriter::WriteIssues(CBinderDB* db, const CCIssueDataVector& newIssues,
                                 const CCIssueDataVector& changedIssues, const CIssueIDList& deletedIds,
                                 CIssueIDList& modified) {
    m_strError.clear();
    if (!db) {
        m_strError = "There is no case database.";
        return false;
    }
    m_newIssues.clear();
    // Keyed by the address of the record, since new issues have no distinct ids yet. A child must
    // therefore point at the very object in newIssues; an equal copy would not be found as its
    // parent.
    for (size_t i = 0; i < newIssues.size(); ++i)
        m_newIssues.emplace(newIssues[i].get(), i);
    if (!db->IsRemoteAccess())
        return WriteBound(*db, newIssues, changedIssues, deletedIds, modified);

    std::map<std::string, ado::Variant> results;
    const std::string batch = BuildRemoteBatch(newIssues, changedIssues, deletedIds);
    if (!db->GetFirstRowValues(batch, results)) {
        m_strError = "The issue batch failed.";
        return false;
    }
    for (size_t i = 0; i < newIssues.size(); ++i) {
        // The batch returns each new id in a column named after the issue's position, so newIssues
        // must keep its order between building the text and reading the row.
        const auto it = results.find("IssueId" + std::to_string(i));
        if (it != results.end() && !it->second.IsEmptyOrNull())
            newIssues[i]->IssueId = static_cast<uint32_t>(it->second.AsLong());
    }
    const auto it = results.find("ModifiedAnnotations");
    // An absent or NULL column is parsed as empty text, which clears modified, so ids from an
    // earlier call do not survive.
    ParseNumberList(it == results.end() || it->second.IsEmptyOrNull() ? std::string() : it->second.AsString(), ',',
                    modified);
    return true;
}

// Runs the batch statement by statement inside one transaction. Each early return leaves before
// the commit, so the database keeps either all of the changes or none.
bool CIssueDbWriter::WriteBound(CBinderDB& db, const CCIssueDataVector& newIssues,
                                const CCIssueDataVector& changedIssues, const CIssueIDList& deletedIds,
                                CIssueIDList& modified) {
    CTransaction transaction(&db);
    if (!transaction.IsBegun()) {
        m_strError = "The issue batch's transaction could not be begun.";
        return false;
    }
    // The batch context is used here for quoting, placeholders and running statements; no named
    // values are passed in.
    CSqlFieldValueCollection none;
    std::map<std::string, ado::Variant> results;
    CSqlBatchContext c(db, none, results);
    const std::string issue = c.Q("Issue"), rel = c.Q("IssueRelationship"), ia = c.Q("IssueAnnotation"),
                      annot = c.Q("Annotation");
    auto fail = [&](const std::string& what) {
        m_strError = c.Error().empty() ? what : what + " " + c.Error();
        SDLOG_ERROR(m_strError);
        return false;  // the transaction scope rolls back
    };

    // Holds the new ids apart from the records until the commit. Writing them into the records at
    // once would leave ids of rolled back rows there after a failure.
    std::vector<int32_t> newIds(newIssues.size(), -1);
    for (size_t i = 0; i < newIssues.size(); ++i) {
        const CIssueData& d = *newIssues[i];
        if (!c.Exec("INSERT INTO " + issue + " (" + c.Q("Color") + ", " + c.Q("Name") + ", " + c.Q("Numbering") +
                        ", " + c.Q("SortOrder") + ") VALUES (" + c.P(1) + ", " + c.P(2) + ", " + c.P(3) + ", " +
                        c.P(4) + ")",
                    {ado::Variant(d.Color), ado::Variant(d.Name), ado::Variant(d.GetOutlineNumber()),
                     ado::Variant(StoredSortKey(d))}))
            return fail("An issue could not be inserted.");
        // The identity has to be read before the next insert replaces it. Zero or less counts as a
        // failure, as the relationship row could not be tied to its issue.
        newIds[i] = c.LastIdentity();
        if (newIds[i] <= 0)
            return fail("The new issue's id could not be read.");
    }
    // The bound counterpart of GetParentIdExpr: NULL for a root, the stored id for a known parent,
    // and the id just inserted for a new one. It answers false for a new parent outside this
    // batch, which makes the whole batch fail.
    auto parentValue = [&](const CIssueData& d, ado::Variant& value) {
        if (!d.Parent) {
            value = ado::Variant::Null();
            return true;
        }
        if (d.Parent->IssueId != CIssueData::kNewIssue) {
            value = ado::Variant(static_cast<int32_t>(d.Parent->IssueId));
            return true;
        }
        const auto it = m_newIssues.find(d.Parent.get());
        if (it == m_newIssues.end())
            return false;  // a new parent that this batch does not store
        value = ado::Variant(newIds[it->second]);
        return true;
    };
    const std::string relInsert = "INSERT INTO " + rel + " (" + c.Q("IssueId") + ", " + c.Q("ParentIssueId") + ", " +
                                  c.Q("Rank") + ") VALUES (" + c.P(1) + ", " + c.P(2) + ", " + c.P(3) + ")";
    // A separate pass after all inserts, because a child may stand before its new parent in the
    // list, and the parent's id is known only once its row exists.
    for (size_t i = 0; i < newIssues.size(); ++i) {
        ado::Variant parent;
        if (!parentValue(*newIssues[i], parent))
            return fail("Invalid Parent Id");
        if (!c.Exec(relInsert, {ado::Variant(newIds[i]), parent, ado::Variant(newIssues[i]->Rank)}))
            return fail("An issue relationship could not be inserted.");
    }

    // Changed issues come after the new ones, so an existing issue can be moved under one created
    // in the same batch. Number and sort key are worked out from the Parent links, so a move also
    // requires the issue's descendants among the changed issues to have their numbers renewed.
    for (const CIssueDataPtr& p : changedIssues) {
        const CIssueData& d = *p;
        ado::Variant parent;
        if (!parentValue(d, parent))
            return fail("Invalid Parent Id");
        const ado::Variant id(static_cast<int32_t>(d.IssueId));
        if (!c.Exec("UPDATE " + issue + " SET " + c.Q("Color") + " = " + c.P(1) + ", " + c.Q("Name") + " = " +
                        c.P(2) + ", " + c.Q("Numbering") + " = " + c.P(3) + ", " + c.Q("SortOrder") + " = " + c.P(4) +
                        " WHERE " + c.Q("IssueId") + " = " + c.P(5),
                    {ado::Variant(d.Color), ado::Variant(d.Name), ado::Variant(d.GetOutlineNumber()),
                     ado::Variant(StoredSortKey(d)), id}) ||
            !c.Exec("UPDATE " + rel + " SET " + c.Q("ParentIssueId") + " = " + c.P(1) + ", " + c.Q("Rank") + " = " +
                        c.P(2) + " WHERE " + c.Q("IssueId") + " = " + c.P(3),
                    {parent, ado::Variant(d.Rank), id}))
            return fail("An issue could not be updated.");
    }

    // Placeholders first..first+n-1 for the ids.
    auto inList = [&](const CIssueIDList& ids, int first, std::vector<ado::Variant>& params) {
        // Adds the ids to params in the same order as the placeholders, so params must already
        // hold first minus one values when this is called.
        std::string list;
        for (size_t i = 0; i < ids.size(); ++i) {
            list += (i ? ", " : "") + c.P(first + static_cast<int>(i));
            params.emplace_back(static_cast<int32_t>(ids[i]));
        }
        return list;
    };
    // Deleted and changed issues alike matter to annotations that have them as primary issue. New
    // issues are left out, as no annotation can refer to them yet.
    CIssueIDList touched = deletedIds;
    for (const CIssueDataPtr& p : changedIssues)
        touched.push_back(p->IssueId);
    CIssueIDList modifiedNow;
    if (!touched.empty()) {
        // Read before the deletions: the primary issues as they were.
        std::vector<ado::Variant> params;
        const std::string list = inList(touched, 1, params);
        ado::RecordsetPtr rs = c.Query("SELECT " + c.Q("AnnotationId") + " FROM " + annot + " WHERE " +
                                           c.Q("PrimaryIssue") + " IN (" + list + ") ORDER BY " + c.Q("AnnotationId"),
                                       params);
        if (!rs)
            return fail("The annotations of the issues could not be read.");
        try {
            for (; !rs->IsEOF(); rs->MoveNext()) {
                // NULL and 0 are skipped, which matches what ParseNumberList does with the list of
                // the remote route.
                const ado::Variant v = rs->GetValue(0);
                if (!v.IsEmptyOrNull() && v.AsLong() != 0)
                    modifiedNow.push_back(static_cast<uint32_t>(v.AsLong()));
            }
        } catch (const ado::ComError& e) {
            return fail(std::string("The annotations of the issues could not be read: ") + e.what());
        }
    }

    if (!deletedIds.empty()) {
        for (const uint32_t id : deletedIds) {
            // The list of deleted ids is bound anew for each round, with the issue in hand as the
            // last parameter. Leaving out the whole list and not just this one issue keeps a
            // primary from moving to an issue about to go: with issues 4, 7 and 9, primary 4, and
            // 4 and 7 deleted, it becomes 9.
            std::vector<ado::Variant> params;
            const std::string list = inList(deletedIds, 1, params);
            params.emplace_back(static_cast<int32_t>(id));
            const int last = static_cast<int>(params.size());
            // The smallest remaining issue becomes primary (NULL when none).
            if (!c.Exec("UPDATE " + annot + " SET " + c.Q("PrimaryIssue") + " = (SELECT MIN(" + c.Q("IssueId") +
                            ") FROM " + ia + " WHERE " + ia + "." + c.Q("AnnotationId") + " = " + annot + "." +
                            c.Q("AnnotationId") + " AND NOT (" + ia + "." + c.Q("IssueId") + " IN (" + list +
                            "))) WHERE " + c.Q("PrimaryIssue") + " = " + c.P(last),
                        params))
                return fail("The primary issues of a deleted issue could not be moved.");
        }
        std::vector<ado::Variant> params;
        const std::string list = inList(deletedIds, 1, params);
        // The rows that refer to an issue are removed before the issue itself, so that nothing
        // points at a missing issue at any moment. The same parameters serve all three statements.
        for (const std::string& table : {ia, rel, issue})
            if (!c.Exec("DELETE FROM " + table + " WHERE " + c.Q("IssueId") + " IN (" + list + ")", params))
                return fail("Issues could not be deleted.");
    }
    if (!transaction.Commit())
        return fail("The issue batch could not be committed.");
    // From here on the rows are permanent, so the records may take their ids, and later calls
    // treat them as stored issues.
    for (size_t i = 0; i < newIssues.size(); ++i)
        newIssues[i]->IssueId = static_cast<uint32_t>(newIds[i]);
    modified = std::move(modifiedNow);
    return true;
}

// Builds the whole batch as one text, with values written into it and not bound. Names, numbers
// and keys therefore pass through quote escaping, while ids, ranks and colours are written as
// integers. The index is filled again here, so the text does not depend on an earlier WriteIssues.
std::string CIssueDbWriter::BuildRemoteBatch(const CCIssueDataVector& newIssues, const CCIssueDataVector& changedIssues,
                                             const CIssueIDList& deletedIds) {
    m_newIssues.clear();
    for (size_t i = 0; i < newIssues.size(); ++i)
        m_newIssues.emplace(newIssues[i].get(), i);
    auto esc = [](const std::string& s) { return EscapeSqlQuotes(s); };
    // An unresolved parent puts words into the statement that are not valid SQL. The server then
    // rejects the text, so the issue is not stored with a wrong parent.
    auto parentExpr = [&](const CIssueData& d) {
        const std::string e = GetParentIdExpr(d);
        return e.empty() ? std::string("Invalid Parent Id") : e;
    };
    std::string sql = "SET NOCOUNT ON\nBEGIN TRANSACTION\nBEGIN TRY\n";
    std::string columns;
    for (size_t i = 0; i < newIssues.size(); ++i) {
        const CIssueData& d = *newIssues[i];
        const std::string name = "IssueId" + std::to_string(i);
        sql += "DECLARE @" + name + " int\n";
        sql += "INSERT INTO Issue (Color, Name, Numbering, SortOrder) VALUES(" + std::to_string(d.Color) + ", '" +
               d.GetSqlName() + "', '" + esc(d.GetOutlineNumber()) + "', '" + esc(StoredSortKey(d)) + "')\n";
        // Kept in a variable of its own because the next insert overwrites @@IDENTITY.
        // Relationship rows and the closing SELECT both use these variables.
        sql += "SET @" + name + " = @@IDENTITY\n";
        columns += "@" + name + " AS " + name + ",";
    }
    // Takes off the comma after the last column. With two new issues the text is then "@IssueId0
    // AS IssueId0,@IssueId1 AS IssueId1".
    if (!columns.empty())
        columns.pop_back();
    for (size_t i = 0; i < newIssues.size(); ++i)
        sql += "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) VALUES(@IssueId" + std::to_string(i) +
               ", " + parentExpr(*newIssues[i]) + ", " + std::to_string(newIssues[i]->Rank) + ")\n";
    for (const CIssueDataPtr& p : changedIssues) {
        const CIssueData& d = *p;
        const std::string id = std::to_string(static_cast<int32_t>(d.IssueId));
        sql += "UPDATE Issue SET Color = " + std::to_string(d.Color) + ", Name = '" + d.GetSqlName() +
               "', Numbering = '" + esc(d.GetOutlineNumber()) + "', SortOrder = '" + esc(StoredSortKey(d)) +
               "' WHERE IssueId = " + id + "\n";
        sql += "UPDATE IssueRelationship SET ParentIssueId = " + parentExpr(d) +
               ", Rank = " + std::to_string(d.Rank) + " WHERE IssueId = " + id + "\n";
    }
    CIssueIDList touched = deletedIds;
    for (const CIssueDataPtr& p : changedIssues)
        touched.push_back(p->IssueId);
    if (!touched.empty()) {
        sql += "DECLARE @modified_annot_list AS varchar(max)\n";
        // Gathers the ids into one comma-separated text. The variable starts as NULL, so COALESCE
        // gives an empty start for the first id and puts a comma before each later one. It must
        // stand before the updates of PrimaryIssue below, which would hide the annotations of
        // deleted issues.
        sql += "SELECT @modified_annot_list = COALESCE(@modified_annot_list + ',', '') + CAST(AnnotationId as "
               "varchar) FROM Annotation WHERE PrimaryIssue IN (" +
               JoinIssueIds(touched, ",") + ")\n";
        if (!columns.empty())
            columns += ",";
        columns += "@modified_annot_list AS ModifiedAnnotations";
    }
    if (!deletedIds.empty()) {
        const std::string list = JoinIssueIds(deletedIds, ", ");
        // The first remaining issue by id becomes primary, the same choice as MIN in the bound
        // route, and NULL when none is left.
        for (const uint32_t id : deletedIds)
            sql += "UPDATE Annotation SET PrimaryIssue = (SELECT TOP(1) IssueId FROM IssueAnnotation WHERE "
                   "((IssueAnnotation.AnnotationId = Annotation.AnnotationId) AND (NOT (IssueAnnotation.IssueId IN (" +
                   list + ")))) ORDER BY IssueId) WHERE (AnnotationId IN (SELECT AnnotationId  FROM Annotation WHERE "
                   "PrimaryIssue = " +
                   std::to_string(static_cast<int32_t>(id)) + "))\n";
        sql += "DELETE FROM IssueAnnotation WHERE IssueId IN (" + list + ")\n";
        sql += "DELETE FROM IssueRelationship WHERE IssueId IN (" + list + ")\n";
        sql += "DELETE FROM Issue WHERE IssueId IN (" + list + ")\n";
    }
    sql += "COMMIT\nSET NOCOUNT OFF\nEND TRY\nBEGIN CATCH\nIF @@TRANCOUNT > 0 ROLLBACK\nSET NOCOUNT OFF\n"
           "DECLARE @err_msg nvarchar(4000), @err_severity int\n"
           "SELECT @err_msg = ERROR_MESSAGE(), @err_severity = ERROR_SEVERITY()\n"
           "RAISERROR(@err_msg, @err_severity, 1)\nEND CATCH\n";
    // The SELECT stands after the TRY and CATCH blocks and hands back the single row that
    // WriteIssues reads. It is left out when there is neither a new id nor an annotation list to
    // report.
    if (!columns.empty())
        sql += "SELECT " + columns + "\n";
    return sql;
}

// Loads all issues as a tree and writes each back as changed, which renews its number, sort key
// and relationship row. Issues that GetIssues left as roots because their parent was missing or
// formed a loop are stored with a NULL parent. A case without issues counts as success.
bool RewriteIssueTree(CBinderDB& db) {
    CHierarchicalIssueQuerySet set(&db);
    if (!set.Open())
        return false;
    if (set.IsEmpty())
        return true;
    CCIssueDataVector issues;
    if (!set.GetIssues(issues, true))
        return false;
    (void)set.Close();  // the set was only read
    // The stored numbers are what the sort keys are made of: from the tree.
    for (const CIssueDataPtr& issue : issues)
        issue->Numbering = issue->GetOutlineNumber();
    CIssueDbWriter writer;
    CIssueIDList modified;
    // Nothing is inserted or deleted, so the list of affected annotations is taken only because
    // the call requires it, and is dropped here.
    return writer.WriteIssues(&db, {}, issues, {}, modified);
}
