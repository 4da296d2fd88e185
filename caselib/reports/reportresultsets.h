// The report result sets: read-only query sets over the case table of
// report results (QVReportResultItems, alias RP), one row per report item,
// all rows of one run sharing its report GUID. They give the navigation
// replies their counts by type, issue and character, their item lists and
// hit lists, and the report controllers single items and conflated groups.
//
// Every value (the GUID, ids, types, the annotation id list) is bound,
// never pasted into the text. A set is opened, moved through row by row,
// and each move onto a row loads it into the set's fields. Null integer
// columns read as 0 unless a field says otherwise.
//
// Threads: a set on its database's thread. Failures: Open answers false
// (the engine's error is cleared); nothing throws.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/openqueryset.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

// One row of the result table.
struct SReportResultRow {
    int32_t nReportItemIndex = 0;
    std::string strReportGUID;
    int32_t nItemType = 0;
    int32_t nItemID = 0;
    int32_t nSubItemID = 0;
    int32_t nLocation1 = 0, nLocation2 = 0, nLocation3 = 0, nLocation4 = 0;
    int32_t nPage = 0;
    bool bConflateFlag = false;
    int32_t nConflateNdx = 0;
    int32_t nGroupIndex = 0;
    bool bGroupIndexNull = true;
};

// The base: the thirteen columns of the rows of one GUID by ReportItemIndex;
// subclasses add columns, joins and conditions, or give their own text.
class CReportResultSetBaseQuerySet : public CSimpleQuerySet {
public:
    CReportResultSetBaseQuerySet(CBinderDB* db, const std::string& reportGuid,
                                 int table = bndSchema::kQVReportResultItems);
    ~CReportResultSetBaseQuerySet() override;

    // Builds the text with its values and opens it; on the first row when
    // there is one.
    bool Open();
    bool MoveFirst() override;
    bool MoveNext() override;
    bool MoveLast() override;
    bool MovePrevious() override;
    virtual bool LoadCurrentRecord();

    const SReportResultRow& Row() const { return m_row; }
    const std::string& GetReportGuid() const { return m_strGuid; }

protected:
    using CSimpleQuerySet::Open;
    // The select text with its bound values; the base's unless overridden.
    virtual std::string BuildSelectSql(std::vector<ado::Variant>& params);
    // Pieces of the base text: columns after the thirteen, joins after the
    // table, conditions after the GUID's (each starting " AND ").
    virtual void AddColumns(std::string& /*sql*/) {}
    virtual void AddJoins(std::string& /*sql*/) {}
    virtual void AddConditions(std::string& /*sql*/, std::vector<ado::Variant>& /*params*/) {}
    // The next placeholder for params.
    std::string Bind(std::vector<ado::Variant>& params, const ado::Variant& value) const;
    std::string Table() const;
    void LoadBaseRow();
    int32_t Long(const char* column) const { return GetFieldLong(column); }
    bool IsNull(const char* column) const;
    std::string Text(const char* column) const;

    CBinderDB* m_pBinderDB;
    std::string m_strGuid;
    int m_nTable;
    SReportResultRow m_row;
};

// (A) Per item type and group: first index, sum of conflate flags, rows.
class CReportResultSetByType : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetByType(CBinderDB* db, const std::string& reportGuid, int table = bndSchema::kQVReportResultItems);
    bool LoadCurrentRecord() override;

    int32_t m_nFirstIndex = 0, m_nItemType = 0, m_nConflatedCount = 0, m_nRowCount = 0, m_nGroupIndex = 0;

protected:
    std::string BuildSelectSql(std::vector<ado::Variant>& params) override;
};

// (B) Per group (issue) with the issue's name and numbering; by the issues'
// SortOrder when asked, else by their name.
class CReportResultSetByGroupIndex : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetByGroupIndex(CBinderDB* db, const std::string& reportGuid, int table, bool sortByIssueOrder);
    bool LoadCurrentRecord() override;
    std::string GetIssueName() const { return m_strIssueName; }

    int32_t m_nFirstIndex = 0, m_nGroupIndex = 0, m_nConflatedCount = 0, m_nRowCount = 0;
    bool m_bGroupIndexNull = true;
    std::string m_strIssueName, m_strIssueNumbering;

protected:
    std::string BuildSelectSql(std::vector<ado::Variant>& params) override;
    bool m_bSortByIssueOrder;
};

// (C) Rows per group.
class CReportResultSetGroupCount : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetGroupCount(CBinderDB* db, const std::string& reportGuid);
    bool LoadCurrentRecord() override;
    int32_t m_nGroupIndex = 0, m_nItemCount = 0;

protected:
    std::string BuildSelectSql(std::vector<ado::Variant>& params) override;
};

// (D) Rows per item type within one group.
class CReportResultSetTypeCountByGroupId : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetTypeCountByGroupId(CBinderDB* db, const std::string& reportGuid, int32_t groupId);
    bool LoadCurrentRecord() override;
    int32_t m_nItemType = 0, m_nItemCount = 0;

protected:
    std::string BuildSelectSql(std::vector<ado::Variant>& params) override;
    int32_t m_nGroupId;
};

// (E) The report's items of one content table with their details.
// Content tables: 0 transcripts, 7 documents, 8 research, 9 pleadings,
// 2 annotations (with the content each lies in), 10 key facts, 14
// characters, 28 transcript summaries; any other does not open.
class CReportResultSetDetailsByType : public CSimpleQuerySet {
public:
    CReportResultSetDetailsByType(CBinderDB* db, const std::string& reportGuid, const std::vector<int32_t>& itemTypes,
                                  int contentTable, bool conflate, int resultTable = bndSchema::kQVReportResultItems,
                                  int32_t groupIndex = -1);
    ~CReportResultSetDetailsByType() override;
    bool Open();
    bool MoveFirst() override;
    bool MoveNext() override;
    bool LoadCurrentRecord();
    std::string GetName() const { return m_strName; }
    std::string GetGuid() const { return m_strItemGuid; }
    // The select text and its values (for the tests of its pieces).
    std::string BuildSelectSql(std::vector<ado::Variant>& params) const;

    int32_t m_nItemType = 0, m_nItemID = 0, m_nFirstIndex = 0, m_nConflateNdx = 0;
    std::string m_strName;
    std::string m_strItemGuid;
    COleDateTime m_date;
    bool m_bIsImage = false;
    // Annotations: the content the annotation lies in and its data type
    // (0, 12, 19, 20; -1 for none).
    int32_t m_nContentId = 0;
    int32_t m_nContentDataType = -1;
    // Characters: the columns the display name is made of.
    int32_t m_nCharacterType = 0;
    std::string m_strFirstName, m_strLastName, m_strRole, m_strOrganization;

protected:
    using CSimpleQuerySet::Open;
    CBinderDB* m_pBinderDB;
    std::string m_strGuid;
    std::vector<int32_t> m_itemTypes;
    int m_nContentTable;
    bool m_bConflate;
    int m_nResultTable;
    int32_t m_nGroupIndex;
};

// (F) Annotation report rows (item type 8) of the annotations of a list.
// An empty list does not open.
class CReportResultSetAnnotationByDocument : public CSimpleQuerySet {
public:
    CReportResultSetAnnotationByDocument(CBinderDB* db, const std::string& reportGuid, int32_t unused1,
                                         int32_t unused2, const std::vector<int32_t>& annotationIds,
                                         int resultTable = bndSchema::kQVReportResultItems);
    ~CReportResultSetAnnotationByDocument() override;
    bool Open();
    bool MoveFirst() override;
    bool MoveNext() override;
    bool LoadCurrentRecord();
    std::string GetComments() const { return m_strComments; }

    int32_t m_nAnnotationId = 0;
    std::string m_strComments;
    bool m_bIsQuickMark = false;
    int32_t m_nIndex = 0;
    std::string m_strReportGuid;
    int32_t m_nLocation1 = 0, m_nLocation2 = 0, m_nLocation3 = 0, m_nLocation4 = 0;
    int32_t m_nConflateNdx = 0;

protected:
    using CSimpleQuerySet::Open;
    CBinderDB* m_pBinderDB;
    std::string m_strGuid;
    std::vector<int32_t> m_ids;
    int m_nResultTable;
};

// (G) The rows of one item of one type, with the transcript's realtime flag
// and, for annotation reports or annotation items (type 8), the
// annotation's data and its primary issue's colour.
class CReportResultSetItemsByType : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetItemsByType(CBinderDB* db, const std::string& reportGuid, int32_t itemType, int32_t itemId,
                                bool conflate, bool annotationReport, int table = bndSchema::kQVReportResultItems,
                                int32_t groupIndex = -1);
    bool LoadCurrentRecord() override;
    bool HasAnnotationData() const { return m_bAnnotationData; }

    bool m_bIsRealtime = false;
    bool m_bIssueColorNull = true;
    int32_t m_nIssueColor = 0;
    int32_t m_nPrimaryIssue = -1;
    bool m_bIsQuickMark = false;
    int32_t m_nDisplayLocation = 0;
    std::string m_strAttachment;
    int32_t m_nUserId = 0;
    std::string m_strComments;
    int32_t m_nConflateNdx2 = 0;

protected:
    void AddColumns(std::string& sql) override;
    void AddJoins(std::string& sql) override;
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nItemType, m_nItemId;
    bool m_bConflate;
    bool m_bAnnotationData;
    int32_t m_nGroupIndex;
};

// (H) Annotation rows of one report item (or conflated group) with the
// annotation and the content it lies in.
class CReportResultSetItemWithAnnotation : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetItemWithAnnotation(CBinderDB* db, const std::string& reportGuid, int32_t reportItemIndex,
                                       bool conflate);
    bool LoadCurrentRecord() override;
    // Copies of the annotation's note, the annotated content's GUID and its
    // title, as the report writer takes them.
    std::string GetNoteText() const { return m_strComments; }
    std::string GetContentGuid() const { return m_strContentGuid; }
    std::string GetContentTitle() const { return m_strContentName; }

    bool m_bIsQuickMark = false;
    int32_t m_nDisplayLocation = 0;
    std::string m_strComments;
    COleDateTime m_dateTime;
    int32_t m_nContentDataType = -1;
    std::string m_strContentGuid, m_strContentName;

protected:
    void AddColumns(std::string& sql) override;
    void AddJoins(std::string& sql) override;
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nIndex;
    bool m_bConflate;
};

// The rows of one conflated group (conflating) or one report item.
class CReportResultSetConflated : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetConflated(CBinderDB* db, const std::string& reportGuid, int32_t index, bool conflate,
                              int table = bndSchema::kQVReportResultItems);

protected:
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nIndex;
    bool m_bConflate;
};

class CReportResultSetAnnotReportById : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetAnnotReportById(CBinderDB* db, const std::string& reportGuid, int32_t itemType,
                                    int32_t subItemId, int32_t itemId);

protected:
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nItemType, m_nSubItemId, m_nItemId;
};

class CReportResultSetSearchReportById : public CReportResultSetBaseQuerySet {
public:
    CReportResultSetSearchReportById(CBinderDB* db, const std::string& reportGuid, int32_t itemType, int32_t itemId,
                                     int32_t location1);

protected:
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nItemType, m_nItemId, m_nLocation1;
};

// The summary rows of one transcript with each summary's subject.
class CReportResultsTxSummaries : public CReportResultSetBaseQuerySet {
public:
    CReportResultsTxSummaries(CBinderDB* db, const std::string& reportGuid, int32_t itemId);
    bool LoadCurrentRecord() override;
    std::string GetSubject() const { return m_strSubject; }
    std::string m_strSubject;

protected:
    void AddColumns(std::string& sql) override;
    void AddJoins(std::string& sql) override;
    void AddConditions(std::string& sql, std::vector<ado::Variant>& params) override;
    int32_t m_nItemId;
};
