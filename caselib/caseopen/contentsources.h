// The data sources of the content selection list, one per content type:
// transcripts, documents, research and pleadings over their case tables,
// key facts over theirs (kept current through key-fact events), and
// characters and outlines over their display lists.
//
// Each source reads the case database its callback (the list) hands it.
// Rows are record positions sorted in memory; Reset reads the table again.
// Ownership: a source owns its query set or entry list; the callback is
// not owned. Threads: the user-interface thread. Failures: a table that
// does not open and a record that cannot be reached throw CSDException*
// with the texts of each source; an invalid sort column is logged.
#pragma once

#include "binderdb/charactersets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/outlinesets.h"
#include "caselib/caseopen/contentlist.h"
#include "util/eventbus.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBinderQuerySet;

// The four sources over one case table with a title and a date column.
class CContentTableDataSource : public CContentSelectionListCtrl::IVectorSortableDataSource {
public:
    struct STexts {
        const char* openFailure;
        const char* textFailure;  // the text of a row
        const char* moveFailure;  // id, content id and date of a row
    };

    CContentTableDataSource(IDataSourceCallback* callback, int32_t dataType, int table, int titleColumn,
                            int dateColumn, STexts texts);
    ~CContentTableDataSource() override;

    int Reset(bool force) override;
    int GetCount() override;
    std::string GetText(int row, int column) override;
    int32_t GetItemId(int row) override;
    CContentId GetContentId(int row) override;
    int32_t GetDataType() override { return m_nDataType; }
    uint32_t GetDate(int row, int column) override;
    void SortByColumn(int column, bool ascending) override;

protected:
    // A new set over every row of the table in the sort's order.
    virtual std::unique_ptr<CBinderQuerySet> MakeQuerySet(CBinderDB* db, CSortInfo* sort) = 0;
    // The current record's fields.
    virtual std::string RecordTitle() = 0;
    virtual uint32_t RecordDate() = 0;
    virtual std::string RecordGuid() = 0;

    bool IsDatabaseOpen();

    std::unique_ptr<CBinderQuerySet> m_pSet;

private:
    // A record's fields, read once per Reset.
    struct SRecord {
        int32_t id;
        std::string title;
        uint32_t date;
        std::string guid;
    };
    // The record at a position of the set, or of a row; throws failure when
    // the set cannot move there.
    const SRecord& RecordAt(int position, const char* failure);
    const SRecord& RowRecord(int row, const char* failure);

    std::vector<std::optional<SRecord>> m_records;
    int32_t m_nDataType;
    int m_nTable;
    int m_nTitleColumn;
    int m_nDateColumn;
    STexts m_texts;
};

class CContentSelectionListCtrl::CTranscriptDataSource : public CContentTableDataSource {
public:
    explicit CTranscriptDataSource(IDataSourceCallback* callback);

protected:
    std::unique_ptr<CBinderQuerySet> MakeQuerySet(CBinderDB* db, CSortInfo* sort) override;
    std::string RecordTitle() override;
    uint32_t RecordDate() override;
    std::string RecordGuid() override;
};

class CContentSelectionListCtrl::CDocumentDataSource : public CContentTableDataSource {
public:
    explicit CDocumentDataSource(IDataSourceCallback* callback);

protected:
    std::unique_ptr<CBinderQuerySet> MakeQuerySet(CBinderDB* db, CSortInfo* sort) override;
    std::string RecordTitle() override;
    uint32_t RecordDate() override;
    std::string RecordGuid() override;
};

class CContentSelectionListCtrl::CResearchDataSource : public CContentTableDataSource {
public:
    explicit CResearchDataSource(IDataSourceCallback* callback);

protected:
    std::unique_ptr<CBinderQuerySet> MakeQuerySet(CBinderDB* db, CSortInfo* sort) override;
    std::string RecordTitle() override;
    uint32_t RecordDate() override;
    std::string RecordGuid() override;
};

class CContentSelectionListCtrl::CPleadingDataSource : public CContentTableDataSource {
public:
    explicit CPleadingDataSource(IDataSourceCallback* callback);

protected:
    std::unique_ptr<CBinderQuerySet> MakeQuerySet(CBinderDB* db, CSortInfo* sort) override;
    std::string RecordTitle() override;
    uint32_t RecordDate() override;
    std::string RecordGuid() override;
};

// Key facts, re-read when a key fact is added, changed or deleted.
class CContentSelectionListCtrl::CKeyFactDataSource : public IVectorSortableDataSource, public CEventConsumer {
public:
    CKeyFactDataSource(IDataSourceCallback* callback, bool sortByTitle, bool ascending);
    ~CKeyFactDataSource() override;

    int Reset(bool force) override;
    int GetCount() override { return int(m_records.size()); }
    std::string GetText(int row, int column) override;
    int32_t GetItemId(int row) override;
    CContentId GetContentId(int row) override;
    int32_t GetDataType() override { return 21; }
    uint32_t GetDate(int row, int column) override;
    void SortByColumn(int column, bool ascending) override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CKeyFactDataSource"; }

private:
    const CKeyFactInfo& Record(int row);

    std::unique_ptr<CKeyFactQuerySet> m_pSet;
    // The records of the set, by record position.
    std::vector<CKeyFactInfo> m_records;
};

// The active (or all) characters: name, organization and role. Once read,
// the list follows the character controller's events (9700: 11 added,
// 13 changed, 9 deleted).
class CContentSelectionListCtrl::CCharacterDataSource : public IVectorSortableDataSource, public CEventConsumer {
public:
    static constexpr int kPersonImage = 7;
    static constexpr int32_t kEventType = DrxEventType::kCharacterController;

    CCharacterDataSource(IDataSourceCallback* callback, int image, bool activeOnly, int sortColumn, bool ascending);

    int Reset(bool force) override;
    int GetCount() override { return int(m_entries.size()); }
    std::string GetText(int row, int column) override;
    int32_t GetItemId(int row) override;
    CContentId GetContentId(int row) override;
    int32_t GetDataType() override { return 22; }
    int GetImage(int row) override;
    bool DefineColumns() override;
    bool SetColumnWidths() override;
    uint32_t GetDate(int, int) override { return 0; }
    void SortByColumn(int column, bool ascending) override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CCharacterDataSource"; }

private:
    int m_nImage;
    bool m_bActiveOnly;
    bool m_bLoaded = false;
    bool m_bListening = false;
    CCharacterDisplayInfoVector m_entries;
};

// The case's outlines: title, created and modified. Once read, the list
// follows the content controllers' outline events (10600 with data type
// 30 in the value field: 11 added, 13 changed, 9 deleted).
class CContentSelectionListCtrl::COutlineDataSource : public IVectorSortableDataSource, public CEventConsumer {
public:
    static constexpr int32_t kEventType = DrxEventType::kOutline;
    static constexpr int32_t kDataType = 30;

    explicit COutlineDataSource(IDataSourceCallback* callback);

    int Reset(bool force) override;
    int GetCount() override { return int(m_entries.size()); }
    std::string GetText(int row, int column) override;
    int32_t GetItemId(int row) override;
    CContentId GetContentId(int row) override;
    int32_t GetDataType() override { return kDataType; }
    bool DefineColumns() override;
    bool SetColumnWidths() override;
    uint32_t GetDate(int row, int column) override;
    void SortByColumn(int column, bool ascending) override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "COutlineDataSource"; }

private:
    COutlineDisplayInfoVector m_entries;
    bool m_bListening = false;
};
