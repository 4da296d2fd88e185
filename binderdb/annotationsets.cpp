/*
 * Reads, lists and inserts the annotations of a binder database and keeps track of which binder
 * and which annotation are current. A query set builds its columns, joins and filters in its
 * constructor; after Open, a move brings a row and LoadCurrentRecord turns it into plain members,
 * from which GetAnnotationData fills a caller's CAnnotationData. New annotations take another
 * path: CInsertAnnotProc::PrepareValues names each value, and an insert batch, written once in C++
 * and once as SQL text, picks the values up by those names. A content id of 0 means no such
 * content and is stored as NULL, while a missing primary issue is -1.
 */
#include "binderdb/annotationsets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"

#include <atomic>
#include <cstdio>
#include <mutex>

using namespace bndSchema;

namespace {

// Both pointers are atomic, so they can be set and read from different threads. That covers the
// pointer values alone: nothing here owns the database or keeps it alive while a caller uses it.
std::atomic<CBinderDB*> g_currentBinderDB{nullptr};
std::atomic<CurrentBinderDBProvider> g_currentBinderDBProvider{nullptr};

// The fixed colour is used only when there is no database to ask.
uint32_t DefaultIssueColor(CBinderDB* db) { return db ? db->GetDefaultIssueColor() : 0xFFFF00u; }

// Ids and packed locations are unsigned in memory but sit in signed columns. The cast brings the
// same 32 bits back: 0x80000000 is written as -2147483648 and read here as 0x80000000 again.
uint32_t AnnotULong(CSandorianQuerySet& set, int table, int column) {
    return static_cast<uint32_t>(set.GetFieldLong(table, column));
}

// Writes NULL for id 0, so that an unused content column matches the IS NULL tests of the insert
// batches; a stored 0 would match neither those nor a real id. The pointer handed over refers to a
// local and is good only during the call.
bool AnnotIdOrNull(CSandorianQuerySet& set, uint32_t id, int column) {
    const long value = static_cast<int32_t>(id);
    return set.SetFieldLongOrNull(id ? &value : nullptr, kAnnotation, column);
}

}  // namespace

// A database set directly wins over the provider. The result is null when neither is set, or when
// the provider itself returns null, so callers have to test it.
CBinderDB* GetCurrentBinderDB() {
    if (CBinderDB* db = g_currentBinderDB)
        return db;
    // The provider is read once into a local. Testing and calling the atomic separately would let
    // another thread set it to null in between.
    const CurrentBinderDBProvider provider = g_currentBinderDBProvider;
    return provider ? provider() : nullptr;
}
void SetCurrentBinderDB(CBinderDB* db) { g_currentBinderDB = db; }
void SetCurrentBinderDBProvider(CurrentBinderDBProvider provider) { g_currentBinderDBProvider = provider; }

// ---- the record ----------------------------------------------------------------

std::string CContentLocatableItem::GetDisplayLocationText() const {
    // The upper 16 bits hold the first number and bits 8 to 15 the second; the lowest byte is not
    // shown. For a transcript 0x000C0500 gives "12:5", for other content "12". Two ints with sign,
    // the colon and the end mark need at most 24 characters, so 32 are enough.
    char text[32];
    if (IsTranscriptLocation())
        std::snprintf(text, sizeof text, "%d:%d", static_cast<int>(m_nDisplayLocation >> 16),
                      static_cast<int>((m_nDisplayLocation >> 8) & 0xFF));
    else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m_nDisplayLocation >> 16));
    return text;
}

// Numbers run from 1 to 5, not from 0, which is why loops over columns pass i + 1. Another number
// reads as 0 here and is ignored by SetRawLocation, so a wrong index goes unnoticed.
uint32_t CContentLocatableItem::GetRawLocation(int n) const {
    switch (n) {
    case 1: return m_nRawLocation1;
    case 2: return m_nRawLocation2;
    case 3: return m_nRawLocation3;
    case 4: return m_nRawLocation4;
    case 5: return m_nRawLocation5;
    default: return 0;
    }
}

void CContentLocatableItem::SetRawLocation(int n, uint32_t value) {
    switch (n) {
    case 1: m_nRawLocation1 = value; break;
    case 2: m_nRawLocation2 = value; break;
    case 3: m_nRawLocation3 = value; break;
    case 4: m_nRawLocation4 = value; break;
    case 5: m_nRawLocation5 = value; break;
    default: break;
    }
}

// Leaves the cached issue names and colours of the target as they were, unlike CopyRecordFields
// further down, which takes them along.
void CAnnotationBaseData::CopyFrom(const CAnnotationBaseData& other) {
    TranscriptId = other.TranscriptId;
    DocumentId = other.DocumentId;
    PleadingId = other.PleadingId;
    ResearchId = other.ResearchId;
    for (int n = 1; n <= 5; ++n)
        SetRawLocation(n, other.GetRawLocation(n));
    m_nDisplayLocation = other.m_nDisplayLocation;
    UserId = other.UserId;
    DateTime = other.DateTime;
    Comments = other.Comments;
    FollowUpFlag = other.FollowUpFlag;
    Attachment = other.Attachment;
    PrimaryIssue = other.PrimaryIssue;
    IsQuickMark = other.IsQuickMark;
    AutoTagId = other.AutoTagId;
}

// Accepts any annotation record. The id, the names and the issue list are copied only if the
// source really is a CAnnotationData; from a plain base record the shared fields arrive and these
// four keep their old values.
void CAnnotationData::CopyFrom(const CAnnotationBaseData& other) {
    CAnnotationBaseData::CopyFrom(other);
    if (const auto* data = dynamic_cast<const CAnnotationData*>(&other)) {
        AnnotationId = data->AnnotationId;
        ContentName = data->ContentName;
        UserName = data->UserName;
        IssueIds.clear();
        IssueIds.insert(IssueIds.end(), data->IssueIds.begin(), data->IssueIds.end());
    }
}

// Sets one id and does not clear the other three. When a record moves from one kind of content to
// another, the old id must be set to 0 as well, or GetDataTypeAndId may still report the old
// content. An unknown data type changes nothing.
void CAnnotationBaseData::SetContentId(int32_t dataType, uint32_t id) {
    switch (dataType) {
    case CBinderDataTypes::eTranscript: TranscriptId = id; break;
    case CBinderDataTypes::eDocument: DocumentId = id; break;
    case CBinderDataTypes::ePleading: PleadingId = id; break;
    case CBinderDataTypes::eResearch: ResearchId = id; break;
    default: break;
    }
}

// The first non-zero id in the order of the table decides: transcript, document, research,
// pleading. With ResearchId 7 and PleadingId 9 the answer is research 7. When all are 0 it returns
// false and leaves both outputs untouched.
bool CAnnotationBaseData::GetDataTypeAndId(int32_t& dataType, uint32_t& id) const {
    const struct {
        uint32_t id;
        int32_t type;
    } order[] = {{TranscriptId, CBinderDataTypes::eTranscript},
                 {DocumentId, CBinderDataTypes::eDocument},
                 {ResearchId, CBinderDataTypes::eResearch},
                 {PleadingId, CBinderDataTypes::ePleading}};
    for (const auto& o : order)
        if (o.id != 0) {
            dataType = o.type;
            id = o.id;
            return true;
        }
    return false;
}

// Gives the same content under a second numbering, the one callers of docType use. The default
// branch stands for pleadings, the only type GetDataTypeAndId can still return there; a fifth
// content type would need a case of its own or be reported as 15.
bool CAnnotationBaseData::GetContentId(int32_t& docType, uint32_t& id) const {
    int32_t dataType = 0;
    if (!GetDataTypeAndId(dataType, id))
        return false;
    switch (dataType) {
    case CBinderDataTypes::eTranscript: docType = 12; break;
    case CBinderDataTypes::eDocument: docType = 14; break;
    case CBinderDataTypes::eResearch: docType = 16; break;
    default: docType = 15; break;
    }
    return true;
}

void CAnnotationBaseData::SetDateTime(const COleDateTime& date, bool empty) { DateTime = empty ? EmptyDate() : date; }

// Names and colours are parallel lists: entry i of one belongs to entry i of the other. They are
// therefore cleared together here and extended together in AddIssueToCache.
void CAnnotationBaseData::ClearIssueCache() {
    m_aIssueNames.clear();
    m_aIssueColors.clear();
}

void CAnnotationBaseData::AddIssueToCache(const std::string& name, uint32_t color) {
    m_aIssueNames.push_back(name);
    m_aIssueColors.push_back(color);
}

// ---- CBasicAnnotationQuerySet --------------------------------------------------

CBasicAnnotationQuerySet::CBasicAnnotationQuerySet(CBinderDB* db, CSortInfo* sort) : CBinderQuerySet(db, 1) {
    // Selects each column from AnnotationId to AutoTagId by counting, so the enumerators have to
    // stay consecutive, and a column that LoadCurrentRecord reads has to lie within that range.
    for (int c = Annotation::AnnotationId; c <= Annotation::AutoTagId; ++c)
        AddField(kAnnotation, c);
    SetSortOrder(kAnnotation, Annotation::AnnotationId, sort);
}

// For derived sets that choose their own columns. Such a class also needs its own
// LoadCurrentRecord, because the one below reads columns this constructor does not select.
CBasicAnnotationQuerySet::CBasicAnnotationQuerySet(CBinderDB* db, NoColumns) : CBinderQuerySet(db, 1) {}

// Turns the current row into m_data, which is reused from row to row. Each nullable value
// therefore needs an explicit result for NULL: the empty date, AutoTagId 0, PrimaryIssue -1.
// Without it the value of the previous row could show through.
bool CBasicAnnotationQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = AnnotULong(*this, kAnnotation, Annotation::AnnotationId);
    m_data.UserId = AnnotULong(*this, kAnnotation, Annotation::UserId);
    m_data.TranscriptId = AnnotULong(*this, kAnnotation, Annotation::TranscriptId);
    m_data.DocumentId = AnnotULong(*this, kAnnotation, Annotation::DocumentId);
    m_data.PleadingId = AnnotULong(*this, kAnnotation, Annotation::PleadingId);
    m_data.ResearchId = AnnotULong(*this, kAnnotation, Annotation::ResearchId);
    m_data.DateTime = IsFieldNull(kAnnotation, Annotation::DateTime)
                          ? CAnnotationBaseData::EmptyDate()
                          : GetFieldDate(kAnnotation, Annotation::DateTime, false);
    m_data.Comments = GetFieldString(kAnnotation, Annotation::Comments);
    m_data.Attachment = GetFieldString(kAnnotation, Annotation::Attachment);
    m_data.FollowUpFlag = GetFieldBool(kAnnotation, Annotation::FollowUpFlag);
    m_data.IsQuickMark = GetFieldBool(kAnnotation, Annotation::IsQuickMark);
    m_data.AutoTagId = 0;
    if (!IsFieldNull(kAnnotation, Annotation::AutoTagId))
        m_data.AutoTagId = AnnotULong(*this, kAnnotation, Annotation::AutoTagId);
    // Relies on the five raw location columns following each other: i = 2 reads column
    // RawLocation1 + 2 into location 3.
    for (int i = 0; i < 5; ++i)
        m_data.SetRawLocation(i + 1, AnnotULong(*this, kAnnotation, Annotation::RawLocation1 + i));
    m_data.m_nDisplayLocation = AnnotULong(*this, kAnnotation, Annotation::DisplayLocationCache);
    // Read as well as written: an update through the set keeps them.
    m_data.RepresentativeTextCache = GetFieldString(kAnnotation, Annotation::RepresentativeTextCache);
    m_data.PrimaryIssue = -1;
    if (!IsFieldNull(kAnnotation, Annotation::PrimaryIssue))
        m_data.PrimaryIssue = static_cast<int32_t>(GetFieldLong(kAnnotation, Annotation::PrimaryIssue));
    return true;
}

// The opposite of LoadCurrentRecord, with the same meanings for NULL. The calls are chained, so
// the first one that fails stops the rest and the result is false, with the earlier fields already
// set in the row. The annotation's own id is not written.
bool CBasicAnnotationQuerySet::SetDataToRecordset() {
    const CAnnotationBaseData& d = m_data;
    bool ok = SetFieldLong(static_cast<int32_t>(d.UserId), kAnnotation, Annotation::UserId) &&
              AnnotIdOrNull(*this, d.TranscriptId, Annotation::TranscriptId) &&
              AnnotIdOrNull(*this, d.DocumentId, Annotation::DocumentId) &&
              AnnotIdOrNull(*this, d.PleadingId, Annotation::PleadingId) &&
              AnnotIdOrNull(*this, d.ResearchId, Annotation::ResearchId) &&
              SetFieldDate(d.DateTime, kAnnotation, Annotation::DateTime, false) &&
              SetFieldString(d.Comments, kAnnotation, Annotation::Comments) &&
              SetFieldString(d.Attachment, kAnnotation, Annotation::Attachment) &&
              SetFieldBool(d.FollowUpFlag, kAnnotation, Annotation::FollowUpFlag);
    for (int i = 0; ok && i < 5; ++i)
        ok = SetFieldLong(static_cast<int32_t>(d.GetRawLocation(i + 1)), kAnnotation, Annotation::RawLocation1 + i);
    // SetFieldLongOrNull takes a pointer, with null for NULL, so the issue id needs a variable
    // that lasts until the call below.
    const long primary = d.PrimaryIssue;
    return ok &&
           SetFieldLong(static_cast<int32_t>(d.m_nDisplayLocation), kAnnotation, Annotation::DisplayLocationCache) &&
           SetFieldString(d.RepresentativeTextCache, kAnnotation, Annotation::RepresentativeTextCache) &&
           SetFieldBool(d.IsQuickMark, kAnnotation, Annotation::IsQuickMark) &&
           SetFieldLongOrNull(d.PrimaryIssue == -1 ? nullptr : &primary, kAnnotation, Annotation::PrimaryIssue) &&
           AnnotIdOrNull(*this, d.AutoTagId, Annotation::AutoTagId);
}

void CBasicAnnotationQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    CAnnotationBaseData& d = m_data;
    d.UserId = d.TranscriptId = d.DocumentId = d.PleadingId = d.ResearchId = 0;
    d.DateTime = CAnnotationBaseData::EmptyDate();
    d.Comments.clear();
    d.Attachment.clear();
    d.FollowUpFlag = false;
    for (int n = 1; n <= 4; ++n)
        d.SetRawLocation(n, 0);
    d.m_nDisplayLocation = 0;
    d.ClearIssueCache();
    // Here -1 and not 0: SetDataToRecordset writes NULL for -1 but would store a 0 as if it were
    // an issue id.
    d.PrimaryIssue = -1;
}

namespace {

// What the record and an annotation's data carry alike: the content ids, raw
// locations 1 to 4, display location, user, time, texts, flags, the primary
// issue and the issue names and colours.
void CopyRecordFields(const CAnnotationBaseData& from, CAnnotationBaseData& to) {
    to.TranscriptId = from.TranscriptId;
    to.DocumentId = from.DocumentId;
    to.PleadingId = from.PleadingId;
    to.ResearchId = from.ResearchId;
    for (int n = 1; n <= 4; ++n)
        to.SetRawLocation(n, from.GetRawLocation(n));
    to.m_nDisplayLocation = from.m_nDisplayLocation;
    to.UserId = from.UserId;
    to.DateTime = from.DateTime;
    to.Comments = from.Comments;
    to.FollowUpFlag = from.FollowUpFlag;
    to.Attachment = from.Attachment;
    to.m_aIssueNames = from.m_aIssueNames;
    to.m_aIssueColors = from.m_aIssueColors;
    to.PrimaryIssue = from.PrimaryIssue;
    to.IsQuickMark = from.IsQuickMark;
}

}  // namespace

// This set selects neither names nor issue ids, so it empties those members; the caller's object
// may still hold them from another annotation. CAnnotationQuerySet::GetAnnotationData depends on
// this, since it appends to IssueIds without clearing the list.
void CBasicAnnotationQuerySet::GetAnnotationData(CAnnotationData& out) {
    CopyRecordFields(m_data, out);
    out.AnnotationId = m_nCurrentRowId;
    out.AutoTagId = m_data.AutoTagId;
    out.ContentName.clear();
    out.UserName.clear();
    out.IssueIds.clear();
}

void CBasicAnnotationQuerySet::SetAnnotationData(const CAnnotationData& in) {
    CopyRecordFields(in, m_data);
    m_nCurrentRowId = in.AnnotationId;
}

CBasicAnnotationByIdQuerySet::CBasicAnnotationByIdQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort)
    : CBasicAnnotationQuerySet(db, sort) {
    CDataRestriction r(kAnnotation, Annotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&r);
}

// ---- CAnnotationQuerySet -------------------------------------------------------

namespace {

// The content joins are outer because an annotation normally refers to one kind of content, and an
// inner join would drop it for lacking the others. The user join is inner, so an annotation whose
// user row is missing does not appear at all. A set that reads no transcript column passes false
// and saves that join.
void AddUserAndContentJoins(CSandorianQuerySet& set, bool withTranscript) {
    if (withTranscript) {
        CJoinRestriction tx(kAnnotation, Annotation::TranscriptId, kTranscript, Transcript::TranscriptId,
                            kJoinLeftOuter);
        set.AddModifier(&tx);
    }
    CJoinRestriction us(kAnnotation, Annotation::UserId, kQvUser, QvUser::UserId, kJoinInner);
    CJoinRestriction dc(kAnnotation, Annotation::DocumentId, kDocument, Document::DocumentId, kJoinLeftOuter);
    CJoinRestriction re(kAnnotation, Annotation::ResearchId, kResearch, Research::ResearchId, kJoinLeftOuter);
    set.AddModifier(&us);
    set.AddModifier(&dc);
    set.AddModifier(&re);
}

}  // namespace

CAnnotationQuerySet::CAnnotationQuerySet(CBinderDB* db, CSortInfo* sort) : CBasicAnnotationQuerySet(db, sort) {
    AddField(kTranscript, Transcript::Name);
    AddField(kDocument, Document::Name);
    AddField(kQvUser, QvUser::UserUserName);
    AddUserAndContentJoins(*this, true);
}

CAnnotationQuerySet::~CAnnotationQuerySet() = default;

bool CAnnotationQuerySet::LoadCurrentRecord() {
    if (!CBasicAnnotationQuerySet::LoadCurrentRecord())
        return false;
    // Only transcripts and documents supply a name. For an annotation on research or a pleading
    // DocumentId is NULL, the outer join finds no document, and the name is whatever
    // GetFieldString gives for NULL.
    m_strContentName = m_data.TranscriptId != 0 ? GetFieldString(kTranscript, Transcript::Name)
                                                : GetFieldString(kDocument, Document::Name);
    m_strUserName = GetFieldString(kQvUser, QvUser::UserUserName);
    // Drops the issue set of the previous row first. With m_bLoadIssues off it would otherwise
    // remain, and GetAnnotationData would report another annotation's issues.
    m_pIssues.reset();
    if (m_bLoadIssues)
        LoadIssueIds();
    return true;
}

// Runs one more query for each row loaded, which counts when a long list is walked; m_bLoadIssues
// turns it off. The ids are not read here but later, in GetAnnotationData.
void CAnnotationQuerySet::LoadIssueIds() {
    if (!IsOpen())
        return;
    m_pIssues = std::make_unique<CBasicIssueAnnotationQuerySet>(m_pBinderDB, m_nCurrentRowId);
    // A set that does not open reads as no issue ids (GetAnnotationData checks IsOpen).
    (void)m_pIssues->Open();
}

// Walks the issue set from its first row each time, so it can be called repeatedly for one row.
// When issues were not loaded or their set did not open, IssueIds stays empty, which looks the
// same as an annotation without issues.
void CAnnotationQuerySet::GetAnnotationData(CAnnotationData& out) {
    CBasicAnnotationQuerySet::GetAnnotationData(out);
    out.ContentName = m_strContentName;
    out.UserName = m_strUserName;
    if (!m_pIssues || !m_pIssues->IsOpen())
        return;
    for (bool ok = m_pIssues->MoveFirst(); ok && !m_pIssues->IsEOF(); ok = m_pIssues->MoveNext())
        out.IssueIds.push_back(m_pIssues->m_nIssueId);
}

CAnnotationByIdQuerySet::CAnnotationByIdQuerySet(CBinderDB* db, uint32_t annotationId, CSortInfo* sort)
    : CAnnotationQuerySet(db, sort) {
    CDataRestriction r(kAnnotation, Annotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&r);
}

// ---- CAnnotationResultItemQuerySet ---------------------------------------------

CAnnotationResultItemQuerySet::CAnnotationResultItemQuerySet(CBinderDB* db, uint32_t annotationId)
    : CBasicAnnotationQuerySet(db, nullptr) {
    // Yields one row per issue of the annotation, sorted by issue number: three issues give three
    // rows that repeat the annotation's fields. An annotation without issues still gives one row,
    // with NULL in the issue columns, because the issue joins are outer.
    AddField(kQvUser, QvUser::UserUserName);
    AddField(kIssueAnnotation, IssueAnnotation::IssueId);
    AddField(kIssue, Issue::IssueId);
    AddField(kIssue, Issue::Color);
    AddField(kIssue, Issue::Name);
    AddField(kIssue, Issue::Numbering);
    AddField(kResearch, Research::IsImage);
    AddField(kPleading, Pleading::IsImage);
    AddField(kDocument, Document::IsImage);
    CJoinRestriction ia(kAnnotation, Annotation::AnnotationId, kIssueAnnotation, IssueAnnotation::AnnotationId,
                        kJoinLeftOuter);
    // Links through the IssueAnnotation table, which the join before it brings in, so the two
    // belong in this order.
    CJoinRestriction iu(kIssueAnnotation, IssueAnnotation::IssueId, kIssue, Issue::IssueId, kJoinLeftOuter);
    AddModifier(&ia);
    AddModifier(&iu);
    AddUserAndContentJoins(*this, false);
    CJoinRestriction pl(kAnnotation, Annotation::PleadingId, kPleading, Pleading::PleadingId, kJoinLeftOuter);
    AddModifier(&pl);
    CDataRestriction r(kAnnotation, Annotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&r);
    CIssueSortByNumber byNumber;
    AddModifier(&byNumber);
}

bool CAnnotationResultItemQuerySet::LoadCurrentRecord() {
    const uint32_t id = AnnotULong(*this, kAnnotation, Annotation::AnnotationId);
    CBasicAnnotationQuerySet::LoadCurrentRecord();
    m_nCurrentRowId = id;
    m_strUserName = GetFieldString(kQvUser, QvUser::UserUserName);
    m_nIssueId = AnnotULong(*this, kIssue, Issue::IssueId);
    m_strIssueName = GetFieldString(kIssue, Issue::Name);
    m_strIssueNumbering = GetFieldString(kIssue, Issue::Numbering);
    m_nPrimaryIssue = AnnotULong(*this, kAnnotation, Annotation::PrimaryIssue);
    m_nIssueColor = AnnotULong(*this, kIssue, Issue::Color);
    // The flag exists in three tables, and the outer joins leave NULL in those that do not apply.
    // The id that is set in the annotation tells which one to read, with document tried before
    // research and pleading.
    if (!IsFieldNull(kAnnotation, Annotation::DocumentId))
        m_bIsImage = GetFieldBool(kDocument, Document::IsImage);
    else if (!IsFieldNull(kAnnotation, Annotation::ResearchId))
        m_bIsImage = GetFieldBool(kResearch, Research::IsImage);
    else if (!IsFieldNull(kAnnotation, Annotation::PleadingId))
        m_bIsImage = GetFieldBool(kPleading, Pleading::IsImage);
    return true;
}

// LoadCurrentRecord reads the issue ids without a NULL test, so these two functions are how a
// caller tells a missing issue from a real one. They look at the current row, hence the set has to
// be on one.
bool CAnnotationResultItemQuerySet::HasPrimaryIssue() { return !IsFieldNull(kAnnotation, Annotation::PrimaryIssue); }
bool CAnnotationResultItemQuerySet::HasIssue() { return !IsFieldNull(kIssue, Issue::IssueId); }

// ---- CAnnotWithPrimaryColorQuerySet --------------------------------------------

CAnnotWithPrimaryColorQuerySet::CAnnotWithPrimaryColorQuerySet(CBinderDB* db, const std::vector<int32_t>& ids)
    : CBasicAnnotationQuerySet(db, nullptr) {
    AddField(kIssue, Issue::Color);
    // Joins on the primary issue rather than on the IssueAnnotation table, so an annotation with
    // several issues still gives a single row. The outer join keeps annotations that have no
    // primary issue.
    CJoinRestriction iu(kAnnotation, Annotation::PrimaryIssue, kIssue, Issue::IssueId, kJoinLeftOuter);
    AddModifier(&iu);
    CDataRestriction in(kAnnotation, Annotation::AnnotationId, std::vector<int>(ids.begin(), ids.end()), kOpInList);
    AddModifier(&in);
}

bool CAnnotWithPrimaryColorQuerySet::LoadCurrentRecord() {
    CBasicAnnotationQuerySet::LoadCurrentRecord();
    m_nPrimaryColor = AnnotULong(*this, kIssue, Issue::Color);
    return true;
}

// Without a primary issue the joined colour is NULL and m_nPrimaryColor means nothing, so the
// database's default colour is returned instead.
uint32_t CAnnotWithPrimaryColorQuerySet::GetPrimaryColor() const {
    return m_data.PrimaryIssue != -1 ? m_nPrimaryColor : DefaultIssueColor(m_pBinderDB);
}

// ---- the cache sets -------------------------------------------------------------

CAnnotationIssueNameCacheQuerySet::CAnnotationIssueNameCacheQuerySet(CBinderDB* db)
    : CBasicAnnotationQuerySet(db, NoColumns{}) {
    AddField(kAnnotation, Annotation::AnnotationId);
    CDataRestriction notZero(kAnnotation, Annotation::AnnotationId, 0L, kOpNotEquals);
    AddModifier(&notZero);
}

bool CAnnotationIssueNameCacheQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = AnnotULong(*this, kAnnotation, Annotation::AnnotationId);
    SDLOG_UNIMPLEMENTED();
    return true;
}

CAnnotationIssueNameCacheByIdsQuerySet::CAnnotationIssueNameCacheByIdsQuerySet(CBinderDB* db,
                                                                               const std::vector<int32_t>& ids)
    : CAnnotationIssueNameCacheQuerySet(db) {
    AddIdListRestriction(kAnnotation, Annotation::AnnotationId, ids);
}

// ---- read-only sets --------------------------------------------------------------

CAnnotTextOnlyQuerySet::CAnnotTextOnlyQuerySet(CBinderDB* db, uint32_t annotationId) : CBinderQuerySet(db, 1) {
    AddField(kAnnotation, Annotation::Comments);
    CDataRestriction r(kAnnotation, Annotation::AnnotationId, static_cast<long>(annotationId));
    AddModifier(&r);
}

bool CAnnotTextOnlyQuerySet::LoadCurrentRecord() {
    m_strComments = GetFieldString(kAnnotation, Annotation::Comments);
    return true;
}

CFindAnnotationByLocationQuerySet::CFindAnnotationByLocationQuerySet(CBinderDB* db,
                                                                     const CContentLocation& location,
                                                                     uint32_t contentId, int32_t dataType, int32_t)
    : CBinderQuerySet(db, 1) {
    AddField(kAnnotation, Annotation::AnnotationId);
    AddField(kAnnotation, Annotation::UserId);
    AddField(kAnnotation, Annotation::Attachment);
    // Compares raw locations 1 to 4, the same four the insert batch tests for an existing
    // annotation. The two should change together, or a lookup and an insert would disagree on what
    // counts as the same place.
    const uint32_t raw[] = {location.m_nRawLocation1, location.m_nRawLocation2, location.m_nRawLocation3,
                            location.m_nRawLocation4};
    for (int i = 0; i < 4; ++i) {
        // Goes through int32_t first because the column is signed. Where long has 64 bits,
        // 0xFFFFFFFF would otherwise be compared as 4294967295 and never equal the stored -1.
        CDataRestriction r(kAnnotation, Annotation::RawLocation1 + i, static_cast<long>(static_cast<int32_t>(raw[i])));
        AddModifier(&r);
    }
    const int column = CAnnotationsByContentQuerySet::GetContentColumn(dataType);
    if (column >= 0) {
        CDataRestriction r(kAnnotation, column, static_cast<long>(static_cast<int32_t>(contentId)));
        AddModifier(&r);
    }
}

bool CFindAnnotationByLocationQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = AnnotULong(*this, kAnnotation, Annotation::AnnotationId);
    m_nUserId = AnnotULong(*this, kAnnotation, Annotation::UserId);
    m_strAttachment = GetFieldString(kAnnotation, Annotation::Attachment);
    return true;
}

// Maps a data type to the annotation column holding that content's id, or gives -1 for a type
// without one. Callers test for a negative result before using it as a column.
int CAnnotationsByContentQuerySet::GetContentColumn(int32_t dataType) {
    switch (dataType) {
    case CBinderDataTypes::eTranscript: return Annotation::TranscriptId;
    case CBinderDataTypes::eDocument: return Annotation::DocumentId;
    case CBinderDataTypes::ePleading: return Annotation::PleadingId;
    case CBinderDataTypes::eResearch: return Annotation::ResearchId;
    default: return -1;
    }
}

CAnnotationsByContentQuerySet::CAnnotationsByContentQuerySet(CBinderDB* db, uint32_t contentId, int32_t dataType)
    : CBinderQuerySet(db, 1) {
    AddField(kAnnotation, Annotation::AnnotationId);
    // Takes the raw locations and the display location by counting from the first to the last, so
    // these columns have to stay next to each other in the schema.
    for (int c = Annotation::RawLocation1; c <= Annotation::DisplayLocationCache; ++c)
        AddField(kAnnotation, c);
    AddField(kAnnotation, Annotation::UserId);
    AddField(kAnnotation, Annotation::Attachment);
    AddField(kAnnotation, Annotation::IsQuickMark);
    AddField(kAnnotation, Annotation::PrimaryIssue);
    AddField(kIssue, Issue::Color);
    CJoinRestriction iu(kAnnotation, Annotation::PrimaryIssue, kIssue, Issue::IssueId, kJoinLeftOuter);
    AddModifier(&iu);
    const int column = GetContentColumn(dataType);
    // A constructor cannot return a failure, so the unusable data type is remembered here and Open
    // refuses it later.
    m_bValid = column >= 0;
    if (m_bValid) {
        CDataRestriction r(kAnnotation, column, static_cast<long>(static_cast<int32_t>(contentId)));
        AddModifier(&r);
    }
    // Rows are ordered by display location; raw location 1 and then 4 decide between annotations
    // that display at the same place.
    for (int c : {static_cast<int>(Annotation::DisplayLocationCache), static_cast<int>(Annotation::RawLocation1),
                  static_cast<int>(Annotation::RawLocation4)}) {
        CSortInfo s(kAnnotation, c, true);
        AddModifier(&s);
    }
}

bool CAnnotationsByContentQuerySet::Open(bool useCompanion) {
    // Without a content column the statement has no valid condition.
    if (!m_bValid) {
        SDLOG_ERROR("The annotations of a content of this data type cannot be listed.\tAnnotationQuerySets");
        return false;
    }
    return CBinderQuerySet::Open(useCompanion);
}

bool CAnnotationsByContentQuerySet::LoadCurrentRecord() {
    m_nAnnotationId = AnnotULong(*this, kAnnotation, Annotation::AnnotationId);
    m_nCurrentRowId = m_nAnnotationId;
    // The location's fields have separate names, so a table of pointers pairs them with the
    // consecutive columns: entry 0 is filled from RawLocation1, entry 4 from RawLocation5.
    uint32_t* const raw[] = {&m_location.m_nRawLocation1, &m_location.m_nRawLocation2, &m_location.m_nRawLocation3,
                             &m_location.m_nRawLocation4, &m_location.m_nRawLocation5};
    for (int i = 0; i < 5; ++i)
        *raw[i] = AnnotULong(*this, kAnnotation, Annotation::RawLocation1 + i);
    m_location.m_nDisplayLocation = AnnotULong(*this, kAnnotation, Annotation::DisplayLocationCache);
    m_nUserId = AnnotULong(*this, kAnnotation, Annotation::UserId);
    m_strAttachment = GetFieldString(kAnnotation, Annotation::Attachment);
    m_bIsQuickMark = GetFieldBool(kAnnotation, Annotation::IsQuickMark);
    m_nPrimaryIssue = IsFieldNull(kAnnotation, Annotation::PrimaryIssue)
                          ? -1
                          : static_cast<int32_t>(GetFieldLong(kAnnotation, Annotation::PrimaryIssue));
    // Useful only when m_nPrimaryIssue is not -1; the joined colour is NULL otherwise. Unlike
    // CAnnotWithPrimaryColorQuerySet, this set puts no default colour in its place.
    m_nPrimaryColor = AnnotULong(*this, kIssue, Issue::Color);
    return true;
}

// ---- operations -------------------------------------------------------------------

bool LoadAnnotationById(CBinderDB* db, uint32_t annotationId, CAnnotationData& out) {
    // A false result covers both a failed query and an id that does not exist, and out is then
    // unchanged.
    CAnnotationByIdQuerySet set(db, annotationId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    set.GetAnnotationData(out);
    return true;
}

bool GetAnnotationIdsOfIssue(CBinderDB* db, uint32_t issueId, std::vector<int32_t>& out) {
    // Cleared before the first test, so a false return never leaves ids from an earlier call. True
    // with an empty list means that the issue has no annotations.
    out.clear();
    if (!db)
        return false;
    CBasicIssueIdListQuerySet set(db);
    CDataRestriction notZero(kIssueAnnotation, IssueAnnotation::AnnotationId, 0L, kOpNotEquals);
    CDataRestriction ofIssue(kIssueAnnotation, IssueAnnotation::IssueId, static_cast<long>(issueId));
    set.AddModifier(&notZero);
    set.AddModifier(&ofIssue);
    if (!set.Open())
        return false;
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext())
        out.push_back(static_cast<int32_t>(set.m_nAnnotationId));
    return true;
}

bool RefreshAnnotationsOfIssue(CBinderDB* db, uint32_t issueId, IAnnotationProgress* progress) {
    // The ids are collected completely, and the set that read them is gone, before the update
    // opens its own set on the annotations.
    std::vector<int32_t> ids;
    if (!db || !GetAnnotationIdsOfIssue(db, issueId, ids))
        return false;
    return UpdateAnnotationIssueNameCache(db, ids, progress);
}

// Walks the given annotations and refills each one's cached issue names and colours from a query
// of its own. A failed issue query ends the whole run with false, while a row that cannot be
// updated is only logged and the walk goes on. No matching annotation counts as success, without
// any progress report.
bool UpdateAnnotationIssueNameCache(CBinderDB* db, const std::vector<int32_t>& ids, IAnnotationProgress* progress) {
    if (!db)
        return false;
    std::string main, detail;
    // Each step goes to the database's own progress and to the optional listener, but only the
    // listener gets the texts. They are captured by reference, so a change to main or detail shows
    // up with the next report.
    auto report = [&](int32_t code, int32_t value) {
        db->ReportProgress(code, value, 0, 0);
        if (progress)
            progress->Report(code, value, main, detail);
    };
    CAnnotationIssueNameCacheByIdsQuerySet set(db, ids);
    if (!set.Open())
        return false;
    if (set.IsEmpty())
        return true;
    const int32_t count = static_cast<int32_t>(set.GetCount());
    // Code 3 carries the number of annotations and code 4 the number of issues of the current one;
    // code 5 then follows once per annotation and code 6 once per issue. Code 2 comes last on both
    // ways out from here on, so a new early return has to send it too.
    report(1, 0);
    report(3, count);
    int32_t counter = 0;
    char text[96];
    for (bool ok = set.MoveFirst(); ok && !set.IsEOF(); ok = set.MoveNext(), ++counter) {
        CAnnotationBaseData& record = set.Record();
        // The record is shared by all rows of the set. Without this the names would pile up, and
        // the second annotation would also carry the issues of the first.
        record.ClearIssueCache();
        std::snprintf(text, sizeof text, "Updating Annotation %d of %d", counter, count);
        main = text;
        report(7, 0);
        CIssueNameByAnnotIdListQuerySet issues(db, set.GetCurrentRowId());
        if (!issues.Open()) {
            main.clear();
            detail.clear();
            report(2, 0);
            return false;
        }
        const int32_t issueCount = static_cast<int32_t>(issues.GetCount());
        report(4, issueCount);
        if (issues.MoveFirst() && !issues.IsEOF()) {
            std::snprintf(text, sizeof text, "Issue %d of %d", 1, issueCount);
            detail = text;
            report(7, 0);
            // MoveFirst has already loaded the first issue, so the body runs before the first
            // MoveNext.
            for (bool more = true; more && !issues.IsEOF(); more = issues.MoveNext()) {
                record.AddIssueToCache(issues.m_strName, static_cast<uint32_t>(issues.m_nColor));
                report(6, 1);
            }
        }
        if (!set.UpdateCurrentRecord())
            SDLOG_ERROR("The issue-name cache of an annotation could not be updated.\tAnnotationQuerySets");
        report(5, 1);
    }
    report(2, 0);
    return true;
}

// ---- the insert batch -------------------------------------------------------------

namespace {

// The numbers connect a CInsertAnnotProc with the pair of implementations registered for it, so
// the constructor and RegisterAnnotationBatches have to use the same ones.
enum : int { kInsertAnnotBatch = 102, kInsertAnnotAnywayBatch = 122 };

// Inserts an annotation with its issue and key fact links and reports the new id. With testPlace
// it first looks for an annotation at the same content and raw locations 1 to 4, and hands that
// one back instead. It has to behave like the SQL text below, so a change to columns, test or
// results belongs in both.
bool InsertAnnotation(CSqlBatchContext& c, bool testPlace) {
    const char* const contentColumns[] = {"TranscriptId", "DocumentId", "PleadingId", "ResearchId"};
    std::vector<ado::Variant> content;
    int32_t lockId = 0;
    // Collects the four content ids for the search and takes the first one present as the lock
    // number. The kind of content is not part of that number: transcript 7 and document 7 ask for
    // the same lock, which may cost a wait but does not mix up their annotations.
    for (const char* column : contentColumns) {
        content.push_back(c.Value(column));
        if (lockId == 0 && !content.back().IsEmptyOrNull())
            lockId = content.back().AsLong();
    }
    const std::string table = c.Q("Annotation");
    if (testPlace) {
        // One decision per content at a time: two inserts at one place
        // would otherwise each see none.
        if (!c.LockRow(kAnnotation, lockId))
            return false;
        std::string where;
        // In SQL a comparison with NULL is never true, so absent ids need IS NULL and take no
        // parameter. For document 7 alone the id becomes parameter 1 and the four raw locations
        // become parameters 2 to 5, because each number is the list's size after the value is
        // added.
        std::vector<ado::Variant> params;
        for (size_t i = 0; i < 4; ++i) {
            where += (i ? " AND " : "") + c.Q(contentColumns[i]);
            if (content[i].IsEmptyOrNull()) {
                where += " IS NULL";
            } else {
                params.push_back(content[i]);
                where += " = " + c.P(static_cast<int>(params.size()));
            }
        }
        for (int n = 1; n <= 4; ++n) {
            params.push_back(c.Value("RawLocation" + std::to_string(n)));
            where += " AND " + c.Q("RawLocation" + std::to_string(n)) + " = " + c.P(static_cast<int>(params.size()));
        }
        // MIN gives one row even when nothing matches, then with NULL, so an empty result means
        // the place is free. If several annotations share the place, the lowest id is returned.
        ado::Variant existing;
        if (!c.Scalar("SELECT MIN(" + c.Q("AnnotationId") + ") FROM " + table + " WHERE " + where, params, existing))
            return false;
        if (!existing.IsEmptyOrNull()) {
            // Finding an annotation is a success, not an error. It is left as it is: the comments,
            // issues and key facts sent with this request are not added to it, and the caller
            // learns that from AnnotExists.
            c.SetResult("AnnotExists", ado::Variant(int32_t(1)));
            c.SetResult("NewAnnotId", existing);
            return true;
        }
    }
    // Each entry is both the column's name and the name under which PrepareValues supplied the
    // value, so the two lists have to agree in spelling.
    const char* const columns[] = {"UserId",       "TranscriptId", "DocumentId",   "PleadingId",   "ResearchId",
                                   "DateTime",     "Comments",     "Attachment",   "RawLocation1", "RawLocation2",
                                   "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache",
                                   "IsQuickMark",  "PrimaryIssue"};
    std::string names, marks;
    std::vector<ado::Variant> params;
    for (const char* column : columns) {
        names += (params.empty() ? "" : ", ") + c.Q(column);
        marks += (params.empty() ? "" : ", ") + c.P(static_cast<int>(params.size() + 1));
        ado::Variant v = c.Value(column);
        // The value arrives as the number 0 or 1 and is turned into a boolean for the column; a
        // missing value counts as false.
        if (std::string(column) == "IsQuickMark")
            v = ado::Variant(!v.IsEmptyOrNull() && v.AsLong() != 0);
        params.push_back(v);
    }
    // These two columns start with fixed values instead of the caller's. The loop above has added
    // 16 parameters, so they get the numbers 17 and 18, and the two values must be appended in the
    // same order as the names.
    names += ", " + c.Q("FollowUpFlag") + ", " + c.Q("RepresentativeTextCache");
    marks += ", " + c.P(static_cast<int>(params.size() + 1)) + ", " + c.P(static_cast<int>(params.size() + 2));
    params.emplace_back(false);
    params.emplace_back(std::string());
    if (!c.Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", params))
        return false;
    // Read straight after the annotation's insert. Once the link rows below are written, the last
    // identity could be one of theirs.
    const int32_t id = c.LastIdentity();
    if (id <= 0)
        return c.Fail("The new annotation's id could not be read.");
    // One list variable serves both kinds of links. Ids of 0 or less are skipped and any other is
    // inserted as given, whereas the SQL text below selects from Issue and KeyFact and so passes
    // over ids that do not exist there.
    std::vector<int32_t> ids;
    if (c.IdList("Issues", ids))
        for (int32_t issue : ids)
            if (issue > 0 &&
                !c.Exec("INSERT INTO " + c.Q("IssueAnnotation") + " (" + c.Q("IssueId") + ", " + c.Q("AnnotationId") +
                            ") VALUES (" + c.P(1) + ", " + c.P(2) + ")",
                        {ado::Variant(issue), ado::Variant(id)}))
                return false;
    if (c.IdList("KeyFacts", ids))
        for (int32_t keyFact : ids)
            if (keyFact > 0 &&
                !c.Exec("INSERT INTO " + c.Q("KeyFactsAnnotation") + " (" + c.Q("KeyFactId") + ", " +
                            c.Q("AnnotationId") + ") VALUES (" + c.P(1) + ", " + c.P(2) + ")",
                        {ado::Variant(keyFact), ado::Variant(id)}))
                return false;
    c.SetResult("AnnotExists", ado::Variant(int32_t(0)));
    c.SetResult("NewAnnotId", ado::Variant(id));
    return true;
}

bool InsertAnnotBatch(CSqlBatchContext& c) { return InsertAnnotation(c, true); }
bool InsertAnnotAnywayBatch(CSqlBatchContext& c) { return InsertAnnotation(c, false); }

// TEST is placed inside the transaction, before the insert; when it is empty, @AnnotExists stays 0
// and the insert always runs. NOCOUNT keeps row counts from reaching the caller ahead of the final
// SELECT, and any error rolls everything back and is raised again. The id lists are matched with
// commas around them: "3,12" becomes ",3,12,", which contains ",12," but not ",1,". A list with
// blanks after its commas would lose matches.
#define QV_ANNOT_INSERT_REMOTE(TEST)                                                                              \
    "SET NOCOUNT ON\r\n"                                                                                          \
    "DECLARE @AnnotExists bit = 0, @NewAnnotId int = NULL\r\n"                                                    \
    "BEGIN TRY\r\n"                                                                                               \
    "BEGIN TRANSACTION\r\n" TEST                                                                                  \
    "IF @AnnotExists = 0 BEGIN\r\n"                                                                               \
    "  INSERT INTO Annotation (UserId, TranscriptId, DocumentId, PleadingId, ResearchId, DateTime, Comments,"    \
    " Attachment, RawLocation1, RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache,"   \
    " IsQuickMark, PrimaryIssue, FollowUpFlag, RepresentativeTextCache) VALUES (@UserId, @TranscriptId, @DocumentId, @PleadingId,"        \
    " @ResearchId, @DateTime, @Comments, @Attachment, @RawLocation1, @RawLocation2, @RawLocation3,"              \
    " @RawLocation4, @RawLocation5, @DisplayLocationCache, @IsQuickMark, @PrimaryIssue, 0, '')\r\n"                  \
    "  SET @NewAnnotId = SCOPE_IDENTITY()\r\n"                                                                    \
    "  INSERT INTO IssueAnnotation (IssueId, AnnotationId) SELECT IssueId, @NewAnnotId FROM Issue WHERE"         \
    " ',' + @Issues + ',' LIKE '%,' + CAST(IssueId AS varchar) + ',%'\r\n"                                       \
    "  INSERT INTO KeyFactsAnnotation (KeyFactId, AnnotationId) SELECT KeyFactId, @NewAnnotId FROM KeyFact"      \
    " WHERE ',' + @KeyFacts + ',' LIKE '%,' + CAST(KeyFactId AS varchar) + ',%'\r\n"                             \
    "END\r\n"                                                                                                     \
    "COMMIT TRANSACTION\r\n"                                                                                      \
    "SELECT @AnnotExists AS AnnotExists, @NewAnnotId AS NewAnnotId\r\n"                                           \
    "END TRY\r\n"                                                                                                 \
    "BEGIN CATCH\r\n"                                                                                             \
    "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\r\n"                                                                 \
    "DECLARE @Msg nvarchar(2048) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n"                              \
    "RAISERROR(@Msg, @Sev, 1)\r\n"                                                                                \
    "END CATCH\r\n"

// UPDLOCK and SERIALIZABLE hold the searched range until the commit, so a second insert at the
// same place waits and then finds the first; this does what LockRow does in the C++ version. The
// Expr names stand where a whole condition is needed, operator included, such as "= 7" or "IS
// NULL".
const char* const kInsertAnnotRemote = QV_ANNOT_INSERT_REMOTE(
    "SELECT @NewAnnotId = MIN(AnnotationId) FROM Annotation WITH (UPDLOCK, SERIALIZABLE) WHERE TranscriptId "
    "@TranscriptIdExpr AND DocumentId @DocumentIdExpr AND PleadingId @PleadingIdExpr AND ResearchId "
    "@ResearchIdExpr AND RawLocation1 = @RawLocation1 AND RawLocation2 = @RawLocation2 AND RawLocation3 = "
    "@RawLocation3 AND RawLocation4 = @RawLocation4\r\n"
    "IF @NewAnnotId IS NOT NULL SET @AnnotExists = 1\r\n");
const char* const kInsertAnnotAnywayRemote = QV_ANNOT_INSERT_REMOTE("");
#undef QV_ANNOT_INSERT_REMOTE

}  // namespace

// Runs for each CInsertAnnotProc that is constructed, possibly on several threads, and call_once
// makes sure the batches are registered a single time.
void RegisterAnnotationBatches() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterSqlBatch({kInsertAnnotBatch, &InsertAnnotBatch, kInsertAnnotRemote, true});
        RegisterSqlBatch({kInsertAnnotAnywayBatch, &InsertAnnotAnywayBatch, kInsertAnnotAnywayRemote, true});
    });
}

// The current database is looked up once, at construction. It can be null when none is set.
CInsertAnnotProc::CInsertAnnotProc(bool alternative) : CInsertAnnotProc(GetCurrentBinderDB(), alternative) {}

// With alternative the annotation is inserted even if one already exists at that place. The base
// class has only received the batch number when registration runs, so the batches need to be known
// by the time of execution, not before.
CInsertAnnotProc::CInsertAnnotProc(CBinderDB* db, bool alternative)
    : CSqlProc(db, alternative ? kInsertAnnotAnywayBatch : kInsertAnnotBatch) {
    RegisterAnnotationBatches();
}

// Supplies the values under the names that both versions of the batch look up. The follow-up flag
// is not among them, since a new annotation starts with it off.
void CInsertAnnotProc::PrepareValues() {
    const CAnnotationBaseData& d = m_data;
    // Fills the slot and returns its address, or null for id 0. The slots are locals of the
    // function and not of the lambda, because the pointers must outlive the lambda and the
    // conditions at the end use the same slots again.
    auto idOrNull = [](uint32_t id, int32_t& slot) -> const int32_t* {
        slot = static_cast<int32_t>(id);
        return id ? &slot : nullptr;
    };
    int32_t doc = 0, res = 0, tx = 0, ple = 0, primary = d.PrimaryIssue;
    AddText("Attachment", d.Attachment);
    AddText("Comments", d.Comments);
    AddDate("DateTime", d.DateTime);
    AddLong("DisplayLocationCache", static_cast<int32_t>(d.m_nDisplayLocation));
    AddLongOrNull("DocumentId", idOrNull(d.DocumentId, doc));
    AddLongOrNull("ResearchId", idOrNull(d.ResearchId, res));
    AddLongOrNull("TranscriptId", idOrNull(d.TranscriptId, tx));
    AddLongOrNull("PleadingId", idOrNull(d.PleadingId, ple));
    AddLong("IsQuickMark", d.IsQuickMark ? 1 : 0);
    AddLongOrNull("PrimaryIssue", d.PrimaryIssue == -1 ? nullptr : &primary);
    for (int n = 1; n <= 5; ++n)
        AddLong("RawLocation" + std::to_string(n), static_cast<int32_t>(d.GetRawLocation(n)));
    AddLong("UserId", static_cast<int32_t>(d.UserId));
    // The content ids go in a second time as conditions for the search in the SQL text. The slots
    // were filled by the idOrNull calls above, so these lines have to stay after them; moved up,
    // they would send 0 in place of the id.
    AddLongCondition("DocumentIdExpr", d.DocumentId ? &doc : nullptr);
    AddLongCondition("ResearchIdExpr", d.ResearchId ? &res : nullptr);
    AddLongCondition("TranscriptIdExpr", d.TranscriptId ? &tx : nullptr);
    AddLongCondition("PleadingIdExpr", d.PleadingId ? &ple : nullptr);
}

// ---- the controller ----------------------------------------------------------------

namespace bnd {

uint32_t CAnnotCaseOps::FindAnnotationAtLocation(int32_t dataType, uint32_t contentId,
                                              const CContentLocation& location, uint32_t& userId,
                                              std::string& attachment) {
    if (location.m_nRawLocation3 != 0 || location.m_nRawLocation4 != 0)
        return 0;  // rectangles are never looked up
    CFindAnnotationByLocationQuerySet set(Database(), location, contentId, dataType, 0);
    // A failed query gives 0 just as an empty place does. In either case userId and attachment
    // keep what the caller had in them, so they are valid only with a non-zero result.
    if (!set.Open())
        return 0;
    const uint32_t id = set.GetFirstRowId();
    if (id != 0) {
        userId = set.m_nUserId;
        attachment = set.m_strAttachment;
    }
    return id;
}

// Picks the primary issue for an annotation: -1 requested with issues 4 and 9 gives 4, 9 requested
// gives 9, and without issues the result is -1 whatever was requested. A requested id is not
// checked against the list, so 5 would come back as 5.
int32_t CAnnotCaseOps::ChoosePrimaryIssue(int32_t requested, const std::vector<int32_t>& issueIds) {
    if (issueIds.empty())
        return -1;
    return requested == -1 ? issueIds.front() : requested;
}

namespace {
class CAnnotCtlrSender : public CEventProducer {
public:
    std::string ProducerName() const override { return "CAnnotCtlr"; }
};
}  // namespace

// Returns true only if the current annotation changed; setting the same id again fires nothing,
// which also stops a handler that sets it once more from going round in circles.
bool CAnnotCaseOps::SetCurrentAnnotation(uint32_t annotationId) {
    if (annotationId == m_nCurrent)
        return false;
    // Stored before the event goes out, so that handlers who ask during Fire already see the new
    // annotation.
    m_nCurrent = annotationId;
    static CAnnotCtlrSender* const sender = new CAnnotCtlrSender;  // lives as long as the bus
    CAnnotCtlrEvent event(kCurrentChanged, annotationId);
    sender->Fire(&event);
    return true;
}

}  // namespace bnd
