// The base of every query set over a case table: an updateable query set
// that refuses to open while its case is not open, loads its record after
// every successful move and find, and wraps every update, insertion and
// deletion in a before-event and an after-event of the case database
// (binderdbevent.h). An after-event's flag tells whether the write
// happened; a failed insert's after-event carries row id 0.
//
// Concrete sets choose their columns and restrictions in their
// constructors, read their record in LoadCurrentRecord (storing the row id
// in m_nCurrentRowId), write it in SetDataToRecordset, and name their data
// kind (GetDataKind; -1 sends no events).
//
// Ownership: the case database is not owned. Threads: one set on its
// database's thread; events are delivered before a write returns.
#pragma once

#include "binderdb/binderdb.h"
#include "util/db/queryset.h"

#include <cstdint>
#include <memory>
#include <vector>

// The user's default sort settings, installed by the case framework: the
// default primary or secondary sort of a table in a sort context, or null.
class IDefaultSortProvider {
public:
    virtual ~IDefaultSortProvider() = default;
    virtual std::unique_ptr<CSortInfo> GetDefaultSort(int table, int context, bool secondary) = 0;
    // A case database is going away: settings kept in memory are stored
    // and dropped (read afresh on the next request).
    virtual void ReleaseCachedSettings() {}
};
// The process-wide provider (none: every set sorts by the column it names).
void SetDefaultSortProvider(IDefaultSortProvider* provider);
IDefaultSortProvider* GetDefaultSortProvider();

class CBinderQuerySet : public CSandorianUpdateableQuerySet {
public:
    // The second argument is kept for the concrete sets' calls; unused.
    explicit CBinderQuerySet(CBinderDB* db, int reserved = 1);
    ~CBinderQuerySet() override = default;

    bool Open(bool useCompanion = false) override;
    // Drops the sort orders first: a closed set opens afresh without them.
    bool ReQuery() override;
    bool MoveFirst() override;
    bool MoveLast() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool Move(long count) override;
    bool FindNum(int table, int field, unsigned long value) override;
    bool FindString(int table, int field, const char* text, bool like) override;

    bool UpdateCurrentRecord() override;
    bool AddNewRecord() override;
    bool DeleteCurrentRecord() override;

    bool StepBackAtEnds() override { return false; }
    bool TruncateLongStrings() override { return true; }

    virtual int32_t GetDataKind() = 0;
    virtual int GetSortContext() { return 1; }
    virtual int32_t GetEventObjectType() { return CBinderDataTypes::EventTableOf(GetDataKind()); }
    virtual void ClearData() { m_nCurrentRowId = 0; }
    virtual void BeginUpdate(bool /*adding*/) {}
    virtual void EndUpdate(bool /*adding*/) {}
    virtual void BeginDelete() {}
    virtual void EndDelete() {}
    virtual CBinderDBEvent* CreateDBEvent(int32_t code, int32_t objectType, uint32_t rowId, int32_t dataKind);

    // Replaces the sort orders: the given one, else the user's default for
    // the table (and its secondary), else (table, column) ascending.
    void SetSortOrder(int table, int column, CSortInfo* sort = nullptr);
    // Through the case database (when it has one and events are on).
    void SendEvent(CDrxEvent& event);
    // (T.C = id1 OR T.C = id2 ...); an empty list matches no row.
    void AddIdListRestriction(int table, int column, const std::vector<int32_t>& ids);

    uint32_t GetCurrentRowId() const { return m_nCurrentRowId; }
    // 0 for an open set without rows; otherwise the first row's id (the set
    // moved there and loaded it).
    uint32_t GetFirstRowId();
    CBinderDB* GetBinderDB() const { return m_pBinderDB; }

protected:
    // The move's answer, with the record loaded when it moved.
    bool Loaded(bool moved) { return moved && LoadCurrentRecord(); }
    // Sends one event of the set's kind (nothing for kind -1).
    void SendWriteEvent(int32_t code, uint32_t rowId, bool happened);

    CBinderDB* m_pBinderDB;
    uint32_t m_nCurrentRowId = 0;
    bool m_bEventsOn = true;
};
