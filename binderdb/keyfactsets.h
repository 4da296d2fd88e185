// The key facts of the case analysis (KeyFact) and their links to issues
// (IssueKeyFacts), characters (KeyFactsCharacters) and source annotations
// (KeyFactsAnnotation, KeyFactsAnnotationSources): the records, the query
// sets over these tables, and CKeyFactSqlProc, the batch that inserts or
// updates a key fact with all its links in one transaction.
//
// Key-fact dates are stored as entered (no conversion between local time
// and UTC); a date that is not valid is written as NULL and a NULL reads as
// a null date.
//
// Threads: a set on its database's thread (binderqueryset.h). Failures:
// loads and writes log and answer false; nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/charactersets.h"  // bndDefines::CBinderSorts
#include "binderdb/sqlproc.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

class CKeyFactBasicInfo;

class CKeyFactRequiredInfo {
public:
    CKeyFactRequiredInfo() = default;
    virtual ~CKeyFactRequiredInfo() = default;
    uint32_t KeyFactId = 0xFFFFFFFFu;  // no key fact yet
    uint32_t UserId = 1;
};

class CKeyFactBasicInfo : public CKeyFactRequiredInfo {
public:
    // DateTimeFlags bits.
    enum : int32_t { kStartHasTime = 1, kEndHasTime = 2 };

    // Both dates the current time with status null.
    CKeyFactBasicInfo();
    ~CKeyFactBasicInfo() override = default;
    CKeyFactBasicInfo(const CKeyFactBasicInfo&) = default;
    CKeyFactBasicInfo& operator=(const CKeyFactBasicInfo&) = default;

    bool StartHasTime() const { return (DateTimeFlags & kStartHasTime) != 0; }
    bool EndHasTime() const { return (DateTimeFlags & kEndHasTime) != 0; }
    // 0 may be saved, 1 the title is refused, 2 the dates are; the message
    // for the user goes to message.
    int Validate(std::string& message) const;
    // "%b %d, %Y" (with " %#I:%M%p" for a time) of the valid dates, " to "
    // between them.
    std::string GetDateRangeText() const;
    // Start dates first, each at its own precision; end dates on a tie.
    int CompareDates(const CKeyFactBasicInfo& other) const;
    bool IsEqual(const CKeyFactBasicInfo& other) const;

    std::string Title;
    COleDateTime Date;
    COleDateTime EndDate;
    int32_t DateTimeFlags = 0;
    int32_t m_nFull = 0;  // 1: Description and IsUndisputed were loaded
};

class CKeyFactInfo : public CKeyFactBasicInfo {
public:
    CKeyFactInfo() { m_nFull = 1; }
    ~CKeyFactInfo() override = default;
    CKeyFactInfo(const CKeyFactInfo&) = default;
    CKeyFactInfo& operator=(const CKeyFactInfo&) = default;

    // The members; on a record without them loaded the misuse is logged.
    const std::string& Description() const;
    bool IsUndisputed() const;
    void SetDescription(const std::string& text) { m_strDescription = text; }
    void SetUndisputed(bool undisputed) { m_bIsUndisputed = undisputed; }
    bool IsEqual(const CKeyFactInfo& other) const;

private:
    std::string m_strDescription;
    bool m_bIsUndisputed = false;
};

// One issue as the key-fact issue set reads it and issue events carry it.
class CSimpleIssueData {
public:
    CSimpleIssueData() = default;
    virtual ~CSimpleIssueData() = default;
    uint32_t IssueId = 0xFFFFFFFFu;
    std::string Name;
    int32_t Color = 0;
    int32_t ParentIssueId = 0;  // set by the issue events only
    int32_t Rank = 0;           // set by the issue events only
    std::string Number;         // the outline number
};

// ---- the KeyFact table ------------------------------------------------------------

class CKeyFactQuerySet : public CBinderQuerySet {
public:
    // full: also Description and IsUndisputed (and the record's EndDate and
    // DateTimeFlags on loading).
    CKeyFactQuerySet(CBinderDB* db, bool full);
    int32_t GetDataKind() override { return CBinderDataTypes::eKeyFact; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // Date (kind 2 only), then Title, both in the request's direction; then
    // opened.
    bool SetSortOrder(const bndDefines::CBinderSorts& sort);
    CKeyFactInfo& Info() { return m_info; }

protected:
    CKeyFactInfo m_info;
    bool m_bFull;
};

class CKeyFactLookupByGroupIdQuerySet : public CKeyFactQuerySet {
public:
    CKeyFactLookupByGroupIdQuerySet(CBinderDB* db, uint32_t groupId);
};

// The key facts an annotation is linked to: id and title; read-only.
class CAnnotKeyFactQuerySet : public CBinderQuerySet {
public:
    CAnnotKeyFactQuerySet(CBinderDB* db, uint32_t annotationId);
    int32_t GetDataKind() override { return CBinderDataTypes::eKeyFact; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    // Opens the set and appends every row's key-fact id.
    void GetKeyFactIds(std::vector<uint32_t>& ids);
    const CKeyFactBasicInfo& Info() const { return m_info; }

private:
    CKeyFactBasicInfo m_info;
};

// One key fact's title and description; read-only.
class CKeyFactTextOnlyQuerySet : public CBinderQuerySet {
public:
    CKeyFactTextOnlyQuerySet(CBinderDB* db, uint32_t keyFactId);
    int32_t GetDataKind() override { return CBinderDataTypes::eKeyFact; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override { return false; }
    std::string m_strTitle;
    std::string m_strDescription;
};

// Every key fact's start date; updateable.
class CKeyFactDateUpdateQuerySet : public CBinderQuerySet {
public:
    explicit CKeyFactDateUpdateQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // Every date to 12:00:00 of its day; false only when the set does not
    // open.
    bool SetDatesToNoon();
    COleDateTime m_date;
};

// The display pane's rows, read through accessors; read-only.
class CKeyFactDisplayPaneQuerySet : public CBinderQuerySet {
public:
    // sort: the order when given; else kind 1 KeyFactId, 2 Title, 3
    // Description, 4 Date, ascending; other kinds no order.
    CKeyFactDisplayPaneQuerySet(CBinderDB* db, int sortKind, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override { return true; }
    bool SetDataToRecordset() override { return false; }
    // Every restriction replaced by KeyFactId = id; opened afresh.
    bool OpenForKeyFact(uint32_t keyFactId);

    uint32_t GetKeyFactId();
    std::string GetTitle();
    std::string GetDescription();
    COleDateTime GetDate();
    COleDateTime GetEndDate();
    int32_t GetDateTimeFlags();
    bool GetIsUndisputed();
    uint32_t GetUserId();
    std::string GetDateRangeText();
    // "%d %b %Y" and, with the time bit, "%#I:%M%p"; both empty for a null
    // date.
    void GetStartDateTimeTexts(std::string& date, std::string& time);
    void GetEndDateTimeTexts(std::string& date, std::string& time);
    std::string GetStartDateXmlAttributes();
    std::string GetEndDateXmlAttributes();
};

class CKeyFactReportDisplayQuerySet : public CKeyFactDisplayPaneQuerySet {
public:
    explicit CKeyFactReportDisplayQuerySet(CBinderDB* db);
    std::string GetUserName();
};

// ---- the link tables --------------------------------------------------------------

// The issues of key facts, by key fact, then issue order; read-only.
class CKeyFactIsuueQuerySet : public CBinderQuerySet {
public:
    explicit CKeyFactIsuueQuerySet(CBinderDB* db);
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override { return true; }
    bool SetDataToRecordset() override { return false; }
    // Every restriction replaced (by IssueKeyFacts.KeyFactId = id, or none);
    // the set is then opened afresh, so the new restriction holds also on
    // a set that was open.
    bool OpenForKeyFact(uint32_t keyFactId);
    bool OpenForAll();

    uint32_t GetIssueId();
    uint32_t GetKeyFactId();
    int32_t GetColor();
    std::string GetName();
    std::string GetNumbering();
    void ReadIssue(CSimpleIssueData& issue);

private:
    bool OpenAfresh();
};

// The ids of one kind of key-fact annotation link (a table of KeyFactId and
// AnnotationId), by key fact then annotation; read-only.
class CKeyFactLinkIdsQuerySet : public CBinderQuerySet {
public:
    int32_t GetDataKind() override { return CBinderDataTypes::eTranscript; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // Every restriction replaced by KeyFactId = id (the set is not opened).
    void RestrictToKeyFact(uint32_t keyFactId);
    uint32_t m_nAnnotationId = 0;
    uint32_t m_nKeyFactId = 0;

protected:
    // name: the set's own, for the log; writer: the set that saves the links.
    CKeyFactLinkIdsQuerySet(CBinderDB* db, int table, const char* name, const char* writer);

private:
    int m_nTable;
    const char* m_pszName;
    const char* m_pszWriter;
};

// Key-fact annotation links (KeyFactsAnnotation).
class CKeyFactsAnnotIdsQuerySet : public CKeyFactLinkIdsQuerySet {
public:
    explicit CKeyFactsAnnotIdsQuerySet(CBinderDB* db);
};

// Key-fact source links (KeyFactsAnnotationSources).
class CKeyFactsSourcesAnnotIdsQuerySet : public CKeyFactLinkIdsQuerySet {
public:
    explicit CKeyFactsSourcesAnnotIdsQuerySet(CBinderDB* db);
};

// ---- the writer -------------------------------------------------------------------

// Batches 1014 (insert) and 1015 (update): the key fact and its issue,
// character and source-annotation links in one transaction.
class CKeyFactSqlProc : public CSqlProc {
public:
    enum { kInsertBatch = 1014, kUpdateBatch = 1015 };
    enum EUpdateResult { eUpdateFailed = 0, eUpdated = 1, eKeyFactDeleted = 2 };

    CKeyFactSqlProc(CSandorianDB* db, bool insert);
    // An absent list is an empty one. The new id goes to newId when given,
    // else into the record.
    [[nodiscard]] bool Insert(CKeyFactInfo& info, const std::vector<int32_t>* issues,
                              const std::vector<int32_t>* sources, const std::vector<int32_t>* characters,
                              uint32_t* newId = nullptr);
    // info null: only the links change. An absent list leaves its links.
    [[nodiscard]] int Update(const CKeyFactRequiredInfo& required, const CKeyFactInfo* info,
                             const std::vector<int32_t>* issues, const std::vector<int32_t>* sources,
                             const std::vector<int32_t>* characters);
};

// The XML date attributes of reports: Year, Month, Day, then Hour, Minute,
// Second (empty without the time); all empty for a date that is not valid.
std::string FormatDateXmlAttributes(const COleDateTime& date, bool withTime);
