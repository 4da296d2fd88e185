/*
 * Reads, writes, sorts and checks the key facts of a binder database and their links to issues,
 * characters and annotations. The query sets name fields and add restrictions or sorts in their
 * constructors; once opened, the current row is either copied into members by LoadCurrentRecord or
 * read field by field through getters. Changes to a key fact together with its links go through
 * CKeyFactSqlProc, which adds parameters and then executes a registered batch. Each batch exists
 * twice, as a C++ function and as a T-SQL text, and the two must keep the same steps and parameter
 * names. Null lists and empty lists mean different things on update.
 */
#include "binderdb/keyfactsets.h"

#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/partialdates.h"

#include <cstdio>
#include <exception>
#include <mutex>

using namespace bndSchema;

namespace {

// A date as read: anything not valid is null.
COleDateTime Normalised(COleDateTime date) {
    // Folds invalid into null, so code further on has two cases to handle instead of three.
    if (date.GetStatus() != COleDateTime::valid)
        date.SetStatus(COleDateTime::null);
    return date;
}

// Two dates without a valid status count as equal whatever value they carry; a valid date never
// equals a missing one. The values are compared only when both are valid.
bool SameDate(const COleDateTime& a, const COleDateTime& b) {
    const bool va = a.GetStatus() == COleDateTime::valid, vb = b.GetStatus() == COleDateTime::valid;
    return va == vb && (!va || a.GetDate() == b.GetDate());
}

// Without the time flag the stored hour and minute carry no meaning, so the comparison stops at
// the day.
uint32_t PrecisionOf(bool withTime) { return withTime ? kPartialDateMinutePrecision : kPartialDateDayPrecision; }

}  // namespace

// ---- the records ------------------------------------------------------------------

CKeyFactBasicInfo::CKeyFactBasicInfo() : Date(COleDateTime::GetCurrentTime()), EndDate(Date) {
    // Setting the status does not clear the value: both dates still hold the current time beneath
    // the null status. Test GetStatus before using either value.
    Date.SetStatus(COleDateTime::null);
    EndDate.SetStatus(COleDateTime::null);
}

// Returns 0 when the record is acceptable, 1 for a bad title and 2 for bad dates, and checks the
// title first. The message is written only on a non-zero result, so on success it keeps its former
// content. A title of 255 chars passes and one of 256 fails.
int CKeyFactBasicInfo::Validate(std::string& message) const {
    if (Title.empty() || Title.size() > 255) {
        message = "The title field must not be empty and must be shorter than 255 characters.";
        return 1;
    }
    const bool start = Date.GetStatus() == COleDateTime::valid, end = EndDate.GetStatus() == COleDateTime::valid;
    // A start without an end is a complete date.
    if (start && !end)
        return 0;
    if (start && end) {
        // Minutes count only if both ends have a time. A start of 5 March 14:00 with an end of 5
        // March and no time is compared by day, comes out equal and passes. With an end time of
        // 13:00 the same pair is compared by minute and gives 2.
        const uint32_t flags = StartHasTime() && EndHasTime() ? kPartialDateMinutePrecision : kPartialDateDayPrecision;
        if (ComparePartialDates(Date, EndDate, flags) > 0) {
            message = "End Date cannot be before the Start Date. Please try again.";
            return 2;
        }
        return 0;
    }
    // Reached only when the start is missing, so an end date on its own is refused, while two
    // missing dates fall through to 0.
    if (end) {
        message = "End Date cannot be defined without a Start Date. Please try again.";
        return 2;
    }
    return 0;
}

std::string CKeyFactBasicInfo::GetDateRangeText() const {
    return FormatDateRange(&Date, &EndDate, StartHasTime(), EndHasTime(), "%b %d, %Y", "%b %d, %Y %#I:%M%p");
}

// Orders by start date and looks at the end date only on a tie. Each side brings its own
// precision, since one fact may have a time and the other just a day. Zero means the same place in
// date order, not the same key fact; IsEqual answers that.
int CKeyFactBasicInfo::CompareDates(const CKeyFactBasicInfo& other) const {
    uint32_t otherFlags = PrecisionOf(other.StartHasTime());
    const int c = ComparePartialDates(Date, other.Date, PrecisionOf(StartHasTime()), &otherFlags);
    if (c != 0)
        return c;
    // The variable is reused for the end date, so it has to be refilled before the second
    // comparison; the start and end time flags are independent.
    otherFlags = PrecisionOf(other.EndHasTime());
    return ComparePartialDates(EndDate, other.EndDate, PrecisionOf(EndHasTime()), &otherFlags);
}

// Compares stored content, including the id and the time flags: two facts with identical dates
// differ if one shows a time and the other does not.
bool CKeyFactBasicInfo::IsEqual(const CKeyFactBasicInfo& other) const {
    return KeyFactId == other.KeyFactId && Title == other.Title && SameDate(Date, other.Date) &&
           UserId == other.UserId && SameDate(EndDate, other.EndDate) && DateTimeFlags == other.DateTimeFlags;
}

// An object not marked full is reported in the log, but the call still returns the member as it
// stands. Callers get no other sign that the text was never loaded.
const std::string& CKeyFactInfo::Description() const {
    if (m_nFull != 1)
        SDLogPPErrorF("%s: CKeyFactInfo object used without proper init/open.", "CKeyFactInfo::Description");
    return m_strDescription;
}

bool CKeyFactInfo::IsUndisputed() const {
    if (m_nFull != 1)
        SDLogPPErrorF("%s: CKeyFactInfo object used without proper init/open.", "CKeyFactInfo::IsUndisputed");
    return m_bIsUndisputed;
}

// Reads the members directly instead of through the getters, so comparing objects that are not
// full writes nothing to the log.
bool CKeyFactInfo::IsEqual(const CKeyFactInfo& other) const {
    return m_strDescription == other.m_strDescription && m_bIsUndisputed == other.m_bIsUndisputed &&
           CKeyFactBasicInfo::IsEqual(other);
}

// Gives the same six attributes in every case, leaving the unknown ones empty, so a reader can
// rely on their presence. Numbers are not padded: 5 March 2021 09:05 with time gives Year 2021,
// Month 3, Day 5, Hour 9, Minute 5, Second 0.
std::string FormatDateXmlAttributes(const COleDateTime& date, bool withTime) {
    if (date.GetStatus() != COleDateTime::valid)
        return "Year=\"\" Month=\"\" Day=\"\" Hour=\"\" Minute=\"\" Second=\"\"";
    char text[160];
    // n is the length written so far and the point where the second part goes on, over the
    // terminating zero. For 5 March 2021 it is 30. Even with three ints of 11 characters it would
    // be 57, so the remaining size computed from 160 cannot wrap around.
    int n = std::snprintf(text, sizeof text, "Year=\"%d\" Month=\"%d\" Day=\"%d\" ", date.GetYear(), date.GetMonth(),
                          date.GetDay());
    if (withTime)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "Hour=\"%d\" Minute=\"%d\" Second=\"%d\"",
                      date.GetHour(), date.GetMinute(), date.GetSecond());
    else
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "Hour=\"\" Minute=\"\" Second=\"\"");
    return text;
}

// ---- the KeyFact table ------------------------------------------------------------

CKeyFactQuerySet::CKeyFactQuerySet(CBinderDB* db, bool full) : CBinderQuerySet(db, 1), m_bFull(full) {
    for (int c : {KeyFact::KeyFactId, KeyFact::Title, KeyFact::Date, KeyFact::UserId, KeyFact::EndDate,
                  KeyFact::DateTimeFlags})
        AddField(kKeyFact, c);
    // The long text and the undisputed flag are fetched on request only; LoadCurrentRecord and
    // SetDataToRecordset test the same m_bFull, so that they do not touch fields that were never
    // added.
    if (m_bFull) {
        AddField(kKeyFact, KeyFact::Description);
        AddField(kKeyFact, KeyFact::IsUndisputed);
    }
    // Marks the record as full in step with the field list. Without this the Description and
    // IsUndisputed getters would log an error for each row of a full set.
    m_info.m_nFull = m_bFull ? 1 : 0;
}

// Overwrites the one shared m_info, so a caller who wants to keep a row must copy it before moving
// on. The fields are assigned one at a time: after a false return m_info can hold a mixture of the
// new row and the previous one.
bool CKeyFactQuerySet::LoadCurrentRecord() {
    try {
        m_info.KeyFactId = static_cast<uint32_t>(GetFieldLong(kKeyFact, KeyFact::KeyFactId));
        m_nCurrentRowId = m_info.KeyFactId;
        m_info.Title = GetFieldString(kKeyFact, KeyFact::Title);
        m_info.Date = Normalised(GetFieldDate(kKeyFact, KeyFact::Date, false));
        m_info.UserId = static_cast<uint32_t>(GetFieldLong(kKeyFact, KeyFact::UserId));
        if (m_bFull) {
            m_info.SetDescription(GetFieldString(kKeyFact, KeyFact::Description));
            m_info.SetUndisputed(GetFieldBool(kKeyFact, KeyFact::IsUndisputed));
            m_info.EndDate = Normalised(GetFieldDate(kKeyFact, KeyFact::EndDate, false));
            m_info.DateTimeFlags = static_cast<int32_t>(GetFieldLong(kKeyFact, KeyFact::DateTimeFlags));
        }
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CKeyFactQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

// Writes m_info back, the reverse of LoadCurrentRecord. The && chains stop at the first field that
// is refused, leaving the later ones unset. KeyFactId is not written, as it identifies the row.
bool CKeyFactQuerySet::SetDataToRecordset() {
    try {
        bool ok = SetFieldString(m_info.Title, kKeyFact, KeyFact::Title) &&
                  SetFieldDate(m_info.Date, kKeyFact, KeyFact::Date, false) &&
                  SetFieldLong(static_cast<long>(m_info.UserId), kKeyFact, KeyFact::UserId);
        if (ok && m_bFull)
            ok = SetFieldString(m_info.Description(), kKeyFact, KeyFact::Description) &&
                 SetFieldBool(m_info.IsUndisputed(), kKeyFact, KeyFact::IsUndisputed) &&
                 SetFieldDate(m_info.EndDate, kKeyFact, KeyFact::EndDate, false) &&
                 SetFieldLong(m_info.DateTimeFlags, kKeyFact, KeyFact::DateTimeFlags);
        if (!ok)
            SDLOG_ERROR("CKeyFactQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return ok;
    } catch (const std::exception&) {
        SDLOG_ERROR("CKeyFactQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

// Sort kind 2 orders by date and then by title; other kinds order by title alone. The direction
// applies to both keys, so descending dates also bring descending titles within a day.
bool CKeyFactQuerySet::SetSortOrder(const bndDefines::CBinderSorts& sort) {
    ClearSortOrders();
    if (sort.m_nSortKind == 2) {
        CSortInfo byDate(kKeyFact, KeyFact::Date, sort.m_bAscending);
        AddModifier(&byDate);
    }
    CSortInfo byTitle(kKeyFact, KeyFact::Title, sort.m_bAscending);
    AddModifier(&byTitle);
    // The new order takes effect through a fresh statement, hence the close before the open. If
    // the close fails, the sort orders have already been replaced although the old rows are still
    // there.
    if (IsOpen() && !Close())
        return false;
    return Open();
}

CKeyFactLookupByGroupIdQuerySet::CKeyFactLookupByGroupIdQuerySet(CBinderDB* db, uint32_t groupId)
    : CKeyFactQuerySet(db, false) {
    // The base is built with full set to false, so the records found here have no description, and
    // asking m_info for it logs an error.
    AddField(kGroupMembers, GroupMembers::GroupId);
    // Ties the two tables together by column. Without it every key fact would be paired with every
    // member row of the group.
    CDataRestriction member(kKeyFact, KeyFact::KeyFactId, kGroupMembers, GroupMembers::KeyFactId, kOpColumnEquals);
    AddModifier(&member);
    CDataRestriction group(kGroupMembers, GroupMembers::GroupId, static_cast<long>(groupId));
    AddModifier(&group);
}

CAnnotKeyFactQuerySet::CAnnotKeyFactQuerySet(CBinderDB* db, uint32_t annotationId) : CBinderQuerySet(db, 1) {
    // The id comes from the link table and the title from KeyFact; the column restriction below
    // makes both belong to the same fact.
    AddField(kKeyFactsAnnotation, KeyFactsAnnotation::KeyFactId);
    AddField(kKeyFact, KeyFact::Title);
    CDataRestriction annotation(kKeyFactsAnnotation, KeyFactsAnnotation::AnnotationId,
                                static_cast<long>(annotationId));
    AddModifier(&annotation);
    CDataRestriction link(kKeyFact, KeyFact::KeyFactId, kKeyFactsAnnotation, KeyFactsAnnotation::KeyFactId,
                          kOpColumnEquals);
    AddModifier(&link);
}

// Fills just the id and title of m_info; its other members are not read from this set.
bool CAnnotKeyFactQuerySet::LoadCurrentRecord() {
    try {
        m_info.KeyFactId = static_cast<uint32_t>(GetFieldLong(kKeyFactsAnnotation, KeyFactsAnnotation::KeyFactId));
        m_nCurrentRowId = m_info.KeyFactId;
        m_info.Title = GetFieldString(kKeyFact, KeyFact::Title);
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CAnnotKeyFactQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

// Appends to ids without clearing it, so results of several calls can be gathered in one vector. A
// failed close or open leaves ids unchanged and is not reported, which looks the same to the
// caller as an annotation without key facts.
void CAnnotKeyFactQuerySet::GetKeyFactIds(std::vector<uint32_t>& ids) {
    if (IsOpen() && !Close())
        return;
    if (!Open())
        return;
    // The id is taken from m_info, so the loop depends on each move loading its row through
    // LoadCurrentRecord.
    for (bool ok = MoveFirst(); ok; ok = MoveNext())
        ids.push_back(m_info.KeyFactId);
}

CKeyFactTextOnlyQuerySet::CKeyFactTextOnlyQuerySet(CBinderDB* db, uint32_t keyFactId) : CBinderQuerySet(db, 1) {
    AddField(kKeyFact, KeyFact::Title);
    AddField(kKeyFact, KeyFact::Description);
    // Restricts by the id without selecting it; the caller already knows it, and a match is at
    // most the one key fact.
    CDataRestriction byId(kKeyFact, KeyFact::KeyFactId, static_cast<long>(keyFactId));
    AddModifier(&byId);
}

bool CKeyFactTextOnlyQuerySet::LoadCurrentRecord() {
    try {
        m_strTitle = GetFieldString(kKeyFact, KeyFact::Title);
        m_strDescription = GetFieldString(kKeyFact, KeyFact::Description);
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CKeyFactTextOnlyQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

CKeyFactDateUpdateQuerySet::CKeyFactDateUpdateQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    AddField(kKeyFact, KeyFact::Date);
    // Facts without a date have no day to keep, so they are left out of the rewrite by the query
    // itself.
    CDataRestriction dated(kKeyFact, KeyFact::Date, kOpIsNotNull);
    AddModifier(&dated);
}

bool CKeyFactDateUpdateQuerySet::LoadCurrentRecord() {
    try {
        m_date = Normalised(GetFieldDate(kKeyFact, KeyFact::Date, false));
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR("CKeyFactDateUpdateQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

bool CKeyFactDateUpdateQuerySet::SetDataToRecordset() {
    try {
        // A refused field and an exception both fall through to the one log entry and the false
        // return below.
        if (SetFieldDate(m_date, kKeyFact, KeyFact::Date, false))
            return true;
    } catch (const std::exception&) {
    }
    SDLOG_ERROR("CKeyFactDateUpdateQuerySet::LoadCurrentRecord - failed to gather appropriate information.");
    return false;
}

// Moves every dated key fact to 12:00:00 on its own day, for example 5 March 2021 00:00 to 5 March
// 2021 12:00. A stored time of day is lost, and DateTimeFlags is not consulted. False means the
// set could not be closed or opened; true means the loop ran, even if single rows were skipped or
// failed.
bool CKeyFactDateUpdateQuerySet::SetDatesToNoon() {
    if (IsOpen() && !Close())
        return false;
    if (!Open())
        return false;
    for (bool ok = MoveFirst(); ok; ok = MoveNext()) {
        // The restriction keeps out nulls in the table, but Normalised also turns an unreadable
        // date into null, and that has no year, month or day to use.
        if (m_date.GetStatus() != COleDateTime::valid)
            continue;
        COleDateTime noon;
        // A non-zero result is a status other than valid; the row then keeps its old date.
        if (noon.SetDateTime(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(), 12, 0, 0) != 0)
            continue;
        // Must come before the update, because SetDataToRecordset takes the value to write from
        // m_date.
        m_date = noon;
        if (!UpdateCurrentRecord())
            SDLogPPErrorF("A key-fact date could not be set to noon.");
    }
    return true;
}

// ---- the display pane -------------------------------------------------------------

CKeyFactDisplayPaneQuerySet::CKeyFactDisplayPaneQuerySet(CBinderDB* db, int sortKind, CSortInfo* sort)
    : CBinderQuerySet(db, 1) {
    // Relies on the KeyFact column numbers running from 0 to ColumnCount - 1 without gaps. The
    // getters below can then read any of them.
    for (int c = 0; c < KeyFact::ColumnCount; ++c)
        AddField(kKeyFact, c);
    // A sort given by the caller wins, and sortKind is then ignored.
    if (sort) {
        AddModifier(sort);
        return;
    }
    // The marker for no sorting is -1 because 0 is itself a column number. A sortKind outside 1 to
    // 4 leaves it so, and the rows come in whatever order the database returns them.
    int column = -1;
    switch (sortKind) {
    case 1: column = KeyFact::KeyFactId; break;
    case 2: column = KeyFact::Title; break;
    case 3: column = KeyFact::Description; break;
    case 4: column = KeyFact::Date; break;
    default: break;
    }
    if (column >= 0) {
        CSortInfo order(kKeyFact, column, true);
        AddModifier(&order);
    }
}

// Replaces the restriction of an earlier call, so one object can be used for one key fact after
// another. Without the clear, two different ids would both have to match and no row could.
bool CKeyFactDisplayPaneQuerySet::OpenForKeyFact(uint32_t keyFactId) {
    if (IsOpen() && !Close())
        return false;
    m_aRestrictions.clear();
    CDataRestriction byId(kKeyFact, KeyFact::KeyFactId, static_cast<long>(keyFactId));
    AddModifier(&byId);
    return Open();
}

// This getter and those after it read the current row on each call and keep no copy, so the set
// has to be open and on a row. They catch nothing: an exception from a field read reaches the
// caller, unlike in the LoadCurrentRecord methods.
uint32_t CKeyFactDisplayPaneQuerySet::GetKeyFactId() {
    return static_cast<uint32_t>(GetFieldLong(kKeyFact, KeyFact::KeyFactId));
}
std::string CKeyFactDisplayPaneQuerySet::GetTitle() { return GetFieldString(kKeyFact, KeyFact::Title); }
std::string CKeyFactDisplayPaneQuerySet::GetDescription() { return GetFieldString(kKeyFact, KeyFact::Description); }
COleDateTime CKeyFactDisplayPaneQuerySet::GetDate() { return Normalised(GetFieldDate(kKeyFact, KeyFact::Date, false)); }
COleDateTime CKeyFactDisplayPaneQuerySet::GetEndDate() {
    return Normalised(GetFieldDate(kKeyFact, KeyFact::EndDate, false));
}
int32_t CKeyFactDisplayPaneQuerySet::GetDateTimeFlags() {
    return static_cast<int32_t>(GetFieldLong(kKeyFact, KeyFact::DateTimeFlags));
}
bool CKeyFactDisplayPaneQuerySet::GetIsUndisputed() { return GetFieldBool(kKeyFact, KeyFact::IsUndisputed); }
uint32_t CKeyFactDisplayPaneQuerySet::GetUserId() {
    return static_cast<uint32_t>(GetFieldLong(kKeyFact, KeyFact::UserId));
}

// Uses the same formats as CKeyFactBasicInfo::GetDateRangeText, so a fact reads alike from a
// record and from this set. Change both together.
std::string CKeyFactDisplayPaneQuerySet::GetDateRangeText() {
    const COleDateTime start = GetDate(), end = GetEndDate();
    const int32_t flags = GetDateTimeFlags();
    return FormatDateRange(&start, &end, (flags & CKeyFactBasicInfo::kStartHasTime) != 0,
                           (flags & CKeyFactBasicInfo::kEndHasTime) != 0, "%b %d, %Y", "%b %d, %Y %#I:%M%p");
}

namespace {
// Splits a date into two display texts. Both are cleared first, so a missing date gives two empty
// strings and a date without a time gives an empty time text, never a leftover from the previous
// row.
void DateTimeTexts(const COleDateTime& date, bool withTime, std::string& dateText, std::string& timeText) {
    dateText.clear();
    timeText.clear();
    if (date.GetStatus() != COleDateTime::valid)
        return;
    dateText = date.Format("%d %b %Y");
    // The # drops the leading zero of the hour, so five past nine in the morning reads 9:05AM.
    if (withTime)
        timeText = date.Format("%#I:%M%p");
}
}  // namespace

void CKeyFactDisplayPaneQuerySet::GetStartDateTimeTexts(std::string& date, std::string& time) {
    DateTimeTexts(GetDate(), (GetDateTimeFlags() & CKeyFactBasicInfo::kStartHasTime) != 0, date, time);
}

void CKeyFactDisplayPaneQuerySet::GetEndDateTimeTexts(std::string& date, std::string& time) {
    DateTimeTexts(GetEndDate(), (GetDateTimeFlags() & CKeyFactBasicInfo::kEndHasTime) != 0, date, time);
}

std::string CKeyFactDisplayPaneQuerySet::GetStartDateXmlAttributes() {
    return FormatDateXmlAttributes(GetDate(), (GetDateTimeFlags() & CKeyFactBasicInfo::kStartHasTime) != 0);
}

std::string CKeyFactDisplayPaneQuerySet::GetEndDateXmlAttributes() {
    return FormatDateXmlAttributes(GetEndDate(), (GetDateTimeFlags() & CKeyFactBasicInfo::kEndHasTime) != 0);
}

// Sort kind 2 lists the facts by title.
CKeyFactReportDisplayQuerySet::CKeyFactReportDisplayQuerySet(CBinderDB* db) : CKeyFactDisplayPaneQuerySet(db, 2) {
    AddField(kQvUser, QvUser::UserUserName);
    // An inner join: a key fact whose UserId has no matching user row does not appear in the
    // report.
    CJoinRestriction user(kKeyFact, KeyFact::UserId, kQvUser, QvUser::UserId, kJoinInner);
    AddModifier(&user);
}

std::string CKeyFactReportDisplayQuerySet::GetUserName() { return GetFieldString(kQvUser, QvUser::UserUserName); }

// ---- the link tables --------------------------------------------------------------

CKeyFactIsuueQuerySet::CKeyFactIsuueQuerySet(CBinderDB* db) : CBinderQuerySet(db, 1) {
    AddField(kIssueKeyFacts, IssueKeyFacts::IssueId);
    AddField(kIssueKeyFacts, IssueKeyFacts::KeyFactId);
    AddField(kIssue, Issue::Color);
    AddField(kIssue, Issue::Name);
    AddField(kIssue, Issue::Numbering);
    CJoinRestriction issue(kIssueKeyFacts, IssueKeyFacts::IssueId, kIssue, Issue::IssueId, kJoinInner);
    AddModifier(&issue);
    // Added before the sort by number, so the key fact is the leading sort key. Rows of one fact
    // then stay together, which lets a reader of OpenForAll handle them as a group.
    CSortInfo byKeyFact(kIssueKeyFacts, IssueKeyFacts::KeyFactId, true);
    AddModifier(&byKeyFact);
    CIssueSortByNumber byNumber;
    AddModifier(&byNumber);
}

bool CKeyFactIsuueQuerySet::OpenAfresh() {
    // A re-run would execute the statement of the old restriction again.
    if (IsOpen() && !Close())
        return false;
    return Open();
}

// The restriction is changed while the set may still be open; the rows follow only after
// OpenAfresh has closed and reopened it. If that fails, the new restriction stays in place for the
// next open.
bool CKeyFactIsuueQuerySet::OpenForKeyFact(uint32_t keyFactId) {
    m_aRestrictions.clear();
    CDataRestriction byKeyFact(kIssueKeyFacts, IssueKeyFacts::KeyFactId, static_cast<long>(keyFactId));
    AddModifier(&byKeyFact);
    return OpenAfresh();
}

// With no restriction left, the rows of all key facts that have issues come back, so callers need
// GetKeyFactId to tell them apart.
bool CKeyFactIsuueQuerySet::OpenForAll() {
    m_aRestrictions.clear();
    return OpenAfresh();
}

uint32_t CKeyFactIsuueQuerySet::GetIssueId() {
    return static_cast<uint32_t>(GetFieldLong(kIssueKeyFacts, IssueKeyFacts::IssueId));
}
uint32_t CKeyFactIsuueQuerySet::GetKeyFactId() {
    return static_cast<uint32_t>(GetFieldLong(kIssueKeyFacts, IssueKeyFacts::KeyFactId));
}
int32_t CKeyFactIsuueQuerySet::GetColor() { return static_cast<int32_t>(GetFieldLong(kIssue, Issue::Color)); }
std::string CKeyFactIsuueQuerySet::GetName() { return GetFieldString(kIssue, Issue::Name); }
std::string CKeyFactIsuueQuerySet::GetNumbering() { return GetFieldString(kIssue, Issue::Numbering); }

// Copies the current row into the caller's struct, so the values outlast the next move.
void CKeyFactIsuueQuerySet::ReadIssue(CSimpleIssueData& issue) {
    issue.IssueId = GetIssueId();
    issue.Name = GetName();
    issue.Color = GetColor();
    issue.Number = GetNumbering();
}

// Both link tables have the same columns.
static_assert(int{KeyFactsAnnotation::KeyFactId} == int{KeyFactsAnnotationSources::KeyFactId} &&
              int{KeyFactsAnnotation::AnnotationId} == int{KeyFactsAnnotationSources::AnnotationId});

CKeyFactLinkIdsQuerySet::CKeyFactLinkIdsQuerySet(CBinderDB* db, int table, const char* name, const char* writer)
    : CBinderQuerySet(db, 1), m_nTable(table), m_pszName(name), m_pszWriter(writer) {
    // The column numbers are those of KeyFactsAnnotation whichever table was passed in; the
    // assertion above is what allows this. The name and writer pointers are used later for log
    // texts, so they must outlive the object, as the string literals of the two derived classes
    // do.
    AddField(table, KeyFactsAnnotation::AnnotationId);
    AddField(table, KeyFactsAnnotation::KeyFactId);
    CSortInfo byKeyFact(table, KeyFactsAnnotation::KeyFactId, true);
    AddModifier(&byKeyFact);
    // Within a key fact the engines keep no common order: the id gives one.
    CSortInfo byAnnotation(table, KeyFactsAnnotation::AnnotationId, true);
    AddModifier(&byAnnotation);
}

bool CKeyFactLinkIdsQuerySet::LoadCurrentRecord() {
    try {
        m_nAnnotationId = static_cast<uint32_t>(GetFieldLong(m_nTable, KeyFactsAnnotation::AnnotationId));
        m_nKeyFactId = static_cast<uint32_t>(GetFieldLong(m_nTable, KeyFactsAnnotation::KeyFactId));
        return true;
    } catch (const std::exception&) {
        SDLOG_ERROR(std::string(m_pszName) + "::LoadCurrentRecord - failed to gather appropriate information.");
        return false;
    }
}

// These sets are for reading only: a save is refused and the log names the class to use instead.
bool CKeyFactLinkIdsQuerySet::SetDataToRecordset() {
    SDLOG_ERROR(std::string("This class should not be used to save data - use ") + m_pszWriter + " instead");
    return false;
}

// Changes only the restriction. It neither closes nor opens the set, so the caller has to open it
// afterwards for the rows to match.
void CKeyFactLinkIdsQuerySet::RestrictToKeyFact(uint32_t keyFactId) {
    m_aRestrictions.clear();
    CDataRestriction byKeyFact(m_nTable, KeyFactsAnnotation::KeyFactId, static_cast<long>(keyFactId));
    AddModifier(&byKeyFact);
}

CKeyFactsAnnotIdsQuerySet::CKeyFactsAnnotIdsQuerySet(CBinderDB* db)
    : CKeyFactLinkIdsQuerySet(db, kKeyFactsAnnotation, "CKeyFactsAnnotIdsQuerySet", "CKeyFactsAnnotationQuerySet") {}

CKeyFactsSourcesAnnotIdsQuerySet::CKeyFactsSourcesAnnotIdsQuerySet(CBinderDB* db)
    : CKeyFactLinkIdsQuerySet(db, kKeyFactsAnnotationSources, "CKeyFactsSourcesAnnotIdsQuerySet",
                              "CKeyFactsAnnoSourcesQuerySet") {}

// ---- the batches ------------------------------------------------------------------

namespace {

// The link tables of a key fact, in the order the batches fill them.
struct SKeyFactLink {
    // The name of the batch parameter that carries the ids.
    const char* list;
    const char* table;
    // The column for the other side of the link; the key fact's own column is KeyFactId in each of
    // these tables.
    const char* column;
};
// Both batches loop over this table, so a new kind of link needs an entry here as well as a block
// in each remote text. Note that the Sources list fills KeyFactsAnnotation, not
// KeyFactsAnnotationSources.
const SKeyFactLink kKeyFactLinks[] = {
    {"Issues", "IssueKeyFacts", "IssueId"},
    {"Characters", "KeyFactsCharacters", "CharacterId"},
    {"Sources", "KeyFactsAnnotation", "AnnotationId"},
};

// The flag arrives as a number and may be missing; the result is a real boolean, with null and 0
// giving false and other numbers true.
ado::Variant BoolValue(const ado::Variant& v) { return ado::Variant(!v.IsEmptyOrNull() && v.AsLong() != 0); }

// Adds one row per id and stops at the first failure, leaving the rows already inserted for the
// caller's batch to deal with. An empty vector succeeds without running a statement.
bool InsertLinks(CSqlBatchContext& c, const SKeyFactLink& link, int32_t keyFactId, const std::vector<int32_t>& ids) {
    const std::string sql = "INSERT INTO " + c.Q(link.table) + " (" + c.Q("KeyFactId") + ", " + c.Q(link.column) +
                            ") VALUES (" + c.P(1) + ", " + c.P(2) + ")";
    for (int32_t id : ids)
        if (!c.Exec(sql, {ado::Variant(keyFactId), ado::Variant(id)}))
            return false;
    return true;
}

// The master row's columns, in the batches' order.
const char* const kMasterColumns[] = {"Title", "Description", "Date", "IsUndisputed", "UserId", "EndDate",
                                      "DateTimeFlags"};

// Values are bound by position, so their order must match kMasterColumns exactly; a swapped pair
// would land in the wrong columns.
std::vector<ado::Variant> MasterValues(CSqlBatchContext& c) {
    return {c.Value("Title"),  c.Value("Description"), c.Value("Date"),         BoolValue(c.Value("IsUndisputed")),
            c.Value("UserId"), c.Value("EndDate"),     c.Value("DateTimeFlags")};
}

bool RunKeyFactInsert(CSqlBatchContext& c) {
    std::string columns, values;
    int n = 0;
    for (const char* column : kMasterColumns) {
        // n counts from 0 and placeholders from 1: the first pass adds Title with placeholder 1
        // and no comma, the seventh DateTimeFlags with placeholder 7.
        columns += std::string(n ? ", " : "") + c.Q(column);
        values += std::string(n ? ", " : "") + c.P(n + 1);
        ++n;
    }
    if (!c.Exec("INSERT INTO " + c.Q("KeyFact") + " (" + columns + ") VALUES (" + values + ")", MasterValues(c)))
        return false;
    // Must be read before the link rows go in, since those are further inserts and need this id
    // themselves. A negative value means it could not be obtained.
    const int32_t id = c.LastIdentity();
    if (id < 0)
        return c.Fail("The new key fact's id could not be read.");
    for (const SKeyFactLink& link : kKeyFactLinks) {
        std::vector<int32_t> ids;
        // False for "no list": ids stays empty and no link rows are added.
        (void)c.IdList(link.list, ids);
        if (!InsertLinks(c, link, id, ids))
            return false;
    }
    c.SetResult("NewId", ado::Variant(id));
    return true;
}

// Optionally rewrites the master row, then replaces the links for which a list was given. A key
// fact that no longer exists is not a failure: the batch succeeds and says so in KeyFactDeleted.
bool RunKeyFactUpdate(CSqlBatchContext& c) {
    const ado::Variant id = c.Value("KeyFactId");
    if (id.IsEmptyOrNull())
        return c.Fail("A key-fact update needs its key fact.");
    const ado::Variant master = c.Value("UpdateMasterRecord");
    if (!master.IsEmptyOrNull() && master.AsLong() == 1) {
        std::string set;
        int n = 0;
        for (const char* column : kMasterColumns) {
            set += std::string(n ? ", " : "") + c.Q(column) + " = " + c.P(n + 1);
            ++n;
        }
        std::vector<ado::Variant> params = MasterValues(c);
        // The id follows the seven column values, and n is 7 after the loop, so the WHERE clause
        // uses placeholder 8.
        params.push_back(id);
        if (!c.Exec("UPDATE " + c.Q("KeyFact") + " SET " + set + " WHERE " + c.Q("KeyFactId") + " = " + c.P(n + 1),
                    params))
            return false;
    }
    // An UPDATE that matches no row raises no error, and it may have been skipped altogether, so
    // existence is asked for separately. Without this check links could be inserted for a deleted
    // fact.
    ado::Variant count;
    if (!c.Scalar("SELECT COUNT(*) FROM " + c.Q("KeyFact") + " WHERE " + c.Q("KeyFactId") + " = " + c.P(1), {id},
                  count))
        return false;
    const bool exists = !count.IsEmptyOrNull() && count.AsLong() > 0;
    if (exists) {
        for (const SKeyFactLink& link : kKeyFactLinks) {
            std::vector<int32_t> ids;
            if (!c.IdList(link.list, ids))
                continue;  // no list: these links stay
            // Old links are removed before the new ones are added, so the table ends up with the
            // list as given. An empty list therefore removes the links and adds none.
            if (!c.Exec("DELETE FROM " + c.Q(link.table) + " WHERE " + c.Q("KeyFactId") + " = " + c.P(1), {id}) ||
                !InsertLinks(c, link, id.AsLong(), ids))
                return false;
        }
    }
    c.SetResult("KeyFactDeleted", ado::Variant(!exists));
    return true;
}

// The list loop of the remote texts: one link row per id of @List.
#define QV_KEYFACT_LIST_LOOP(list, insert)                                                                  \
    "SET @List = " list "\r\n"                                                                              \
    "SET @List = LTRIM(RTRIM(@List)) + ','\r\n"                                                             \
    "SET @Pos = CHARINDEX(',', @List, 1)\r\n"                                                               \
    "IF REPLACE(@List, ',', '') <> ''\r\n"                                                                  \
    "BEGIN\r\n"                                                                                             \
    "WHILE @Pos > 0\r\n"                                                                                    \
    "BEGIN\r\n"                                                                                             \
    "SET @Value = LTRIM(RTRIM(LEFT(@List, @Pos - 1)))\r\n"                                                  \
    "IF @Value <> '' " insert "\r\n"                                                                        \
    "SET @List = RIGHT(@List, LEN(@List) - @Pos)\r\n"                                                       \
    "SET @Pos = CHARINDEX(',', @List, 1)\r\n"                                                               \
    "END\r\n"                                                                                               \
    "END\r\n"

// Closes a BEGIN TRY opened by the text that uses it. The count is tested because a ROLLBACK
// without an open transaction is itself an error. The message is then raised again so that the
// client sees the statement fail.
#define QV_KEYFACT_CATCH                                                                                    \
    "END TRY\r\n"                                                                                           \
    "BEGIN CATCH\r\n"                                                                                       \
    "IF @@TRANCOUNT > 0 ROLLBACK\r\n"                                                                       \
    "SET NOCOUNT OFF\r\n"                                                                                   \
    "DECLARE @Msg nvarchar(4000) = ERROR_MESSAGE(), @Sev int = ERROR_SEVERITY()\r\n"                        \
    "RAISERROR(@Msg, @Sev, 1)\r\n"                                                                          \
    "END CATCH\r\n"

// Remote counterpart of RunKeyFactInsert, in one transaction. NOCOUNT keeps row counts from coming
// ahead of the NewId result. The list loop takes ids off the front: '5, 7' becomes '5, 7,', gives
// 5, leaves ' 7,', gives 7 and ends at an empty string. Blank items are skipped, so '5,,7' adds
// two rows. There is no test for '-1' here: it would be inserted as an id.
const char* const kKeyFactInsertRemote =
    "SET NOCOUNT ON\r\n"
    "DECLARE @new_id as int\r\n"
    "BEGIN TRY\r\n"
    "BEGIN TRANSACTION\r\n"
    "INSERT INTO KeyFact (Title, Description, Date, IsUndisputed, UserId, EndDate, DateTimeFlags)"
    " VALUES (@Title, @Description, @Date, @IsUndisputed, @UserId, @EndDate, @DateTimeFlags)\r\n"
    "SET @new_id = SCOPE_IDENTITY()\r\n"
    "DECLARE @List varchar(max), @Value varchar(30), @Pos int\r\n"
    QV_KEYFACT_LIST_LOOP("@Issues", "INSERT INTO IssueKeyFacts (KeyFactId, IssueId) VALUES(@new_id, @Value)")
    QV_KEYFACT_LIST_LOOP("@Characters",
                         "INSERT INTO KeyFactsCharacters (KeyFactId, CharacterId) VALUES(@new_id, @Value)")
    QV_KEYFACT_LIST_LOOP("@Sources",
                         "INSERT INTO KeyFactsAnnotation (KeyFactId, AnnotationId) VALUES(@new_id, @Value)")
    "COMMIT\r\n"
    "SET NOCOUNT OFF\r\n"
    "SELECT @new_id AS NewId\r\n"
    QV_KEYFACT_CATCH;

// The text '-1' means that no list was given and the links stay. An empty text passes the test, so
// the links are deleted and the loop adds nothing. A NULL list also leaves the links alone, as its
// comparison is not true.
#define QV_KEYFACT_RELINK(list, table, column)                                                              \
    "IF " list " <> '-1'\r\n"                                                                               \
    "BEGIN\r\n"                                                                                             \
    "DELETE FROM " table " WHERE KeyFactId = @KeyFactId\r\n"                                                \
    QV_KEYFACT_LIST_LOOP(list, "INSERT INTO " table " (KeyFactId, " column ") VALUES(@KeyFactId, @Value)")  \
    "END\r\n"

// Remote counterpart of RunKeyFactUpdate. The existence test follows the UPDATE and also runs when
// the master row is not to be changed. @List, @Value and @Pos are declared once ahead of the three
// blocks, because T-SQL does not allow a second declaration in the same batch; each block sets
// @List anew.
const char* const kKeyFactUpdateRemote =
    "SET NOCOUNT ON\r\n"
    "DECLARE @key_fact_deleted as bit\r\n"
    "SET @key_fact_deleted = 0\r\n"
    "BEGIN TRY\r\n"
    "BEGIN TRANSACTION\r\n"
    "IF @UpdateMasterRecord = 1\r\n"
    "UPDATE KeyFact SET Title = @Title, Description = @Description, Date = @Date, IsUndisputed = @IsUndisputed,"
    " UserId = @UserId, EndDate = @EndDate, DateTimeFlags = @DateTimeFlags WHERE KeyFactId = @KeyFactId\r\n"
    "IF EXISTS (SELECT KeyFactId FROM KeyFact WHERE KeyFactId = @KeyFactId)\r\n"
    "BEGIN\r\n"
    "DECLARE @List varchar(max), @Value varchar(30), @Pos int\r\n"
    QV_KEYFACT_RELINK("@Issues", "IssueKeyFacts", "IssueId")
    QV_KEYFACT_RELINK("@Characters", "KeyFactsCharacters", "CharacterId")
    QV_KEYFACT_RELINK("@Sources", "KeyFactsAnnotation", "AnnotationId")
    "END\r\n"
    "ELSE\r\n"
    "SET @key_fact_deleted = 1\r\n"
    "COMMIT\r\n"
    "SET NOCOUNT OFF\r\n"
    "SELECT @key_fact_deleted AS KeyFactDeleted\r\n"
    QV_KEYFACT_CATCH;

#undef QV_KEYFACT_RELINK
#undef QV_KEYFACT_CATCH
#undef QV_KEYFACT_LIST_LOOP

void RegisterKeyFactBatches() {
    static std::once_flag once;
    // Constructors may run many times and on several threads; call_once keeps the registration to
    // a single run.
    std::call_once(once, [] {
        RegisterSqlBatch({CKeyFactSqlProc::kInsertBatch, &RunKeyFactInsert, kKeyFactInsertRemote, true});
        RegisterSqlBatch({CKeyFactSqlProc::kUpdateBatch, &RunKeyFactUpdate, kKeyFactUpdateRemote, true});
    });
}

}  // namespace

// The flag fixes which batch the object runs, so one built with true is for Insert and one built
// with false for Update. Registration happens here, ahead of the Execute in those methods.
CKeyFactSqlProc::CKeyFactSqlProc(CSandorianDB* db, bool insert) : CSqlProc(db, insert ? kInsertBatch : kUpdateBatch) {
    RegisterKeyFactBatches();
}

// Expects a full info, since the Description and IsUndisputed getters log an error otherwise. On
// failure neither info nor newId is changed.
bool CKeyFactSqlProc::Insert(CKeyFactInfo& info, const std::vector<int32_t>* issues,
                             const std::vector<int32_t>* sources, const std::vector<int32_t>* characters,
                             uint32_t* newId) {
    // Stands in for a null list. The insert text does not know the '-1' marker, so a missing list
    // has to arrive as an empty one, which adds no rows.
    static const std::vector<int32_t> kNone;
    AddText("Title", info.Title);
    AddText("Description", info.Description());
    AddDate("Date", info.Date);
    AddDate("EndDate", info.EndDate);
    AddLong("UserId", static_cast<int32_t>(info.UserId));
    AddLong("IsUndisputed", info.IsUndisputed() ? 1 : 0);
    AddLong("DateTimeFlags", info.DateTimeFlags);
    AddIdList("Issues", issues ? issues : &kNone, true);
    AddIdList("Sources", sources ? sources : &kNone, true);
    AddIdList("Characters", characters ? characters : &kNone, true);
    if (!Execute()) {
        SDLOG_ERROR("Failed to insert key fact: " + info.Title);
        return false;
    }
    const auto id = static_cast<uint32_t>(GetResultLong("NewId"));
    // The new id goes to one place: with newId given, info.KeyFactId keeps its old value.
    if (newId)
        *newId = id;
    else
        info.KeyFactId = id;
    return true;
}

// A null info means that only links are to change. The row is chosen by required.KeyFactId; an id
// inside info is not looked at. Returns eUpdated, eUpdateFailed or eKeyFactDeleted, the last when
// the batch ran but the fact was gone.
int CKeyFactSqlProc::Update(const CKeyFactRequiredInfo& required, const CKeyFactInfo* info,
                            const std::vector<int32_t>* issues, const std::vector<int32_t>* sources,
                            const std::vector<int32_t>* characters) {
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    AddLong("UpdateMasterRecord", info ? 1 : 0);
    AddLong("KeyFactId", static_cast<int32_t>(required.KeyFactId));
    // The remote text names every parameter, so they are supplied even without info. The fillers
    // are not stored, because UpdateMasterRecord is then 0.
    AddText("Title", info ? info->Title : std::string());
    AddText("Description", info ? info->Description() : std::string());
    AddDate("Date", info ? info->Date : none);
    AddDate("EndDate", info ? info->EndDate : none);
    AddLong("UserId", info ? static_cast<int32_t>(info->UserId) : 1);
    AddLong("IsUndisputed", info && info->IsUndisputed() ? 1 : 0);
    AddLong("DateTimeFlags", info ? info->DateTimeFlags : 0);
    // Null lists are passed on as null, not replaced by an empty list as in Insert: here an empty
    // list would remove the existing links.
    AddIdList("Issues", issues, true);
    AddIdList("Sources", sources, true);
    AddIdList("Characters", characters, true);
    if (!Execute()) {
        SDLOG_ERROR("Failed to update key fact: " + std::to_string(required.KeyFactId) + " " +
                    (info ? info->Title : std::string()));
        return eUpdateFailed;
    }
    // Checked only after a successful Execute, and logged as information, since someone else
    // deleting the fact is an expected outcome.
    if (GetResultBool("KeyFactDeleted")) {
        SDLogPPInfo("Failed to update key fact: " + std::to_string(required.KeyFactId));
        return eKeyFactDeleted;
    }
    return eUpdated;
}
