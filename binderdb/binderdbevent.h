// The case database's change events and their one process-wide sender.
//
// Every update, insertion and deletion by a case query set is wrapped in a
// before-event and an after-event, sent synchronously on the writing thread
// through the event bus (util/eventbus.h) by the sender
// "CBinderDBEventSender". The type number is 4000 + 100 x the table index
// (3000 for the database as a whole: opened 21, closed 22, and the events
// of a kind without a table); the codes are 8/9 delete, 10/11 insert and
// 12/13 update. An after-event's flag says whether the change happened:
// false after a failed write (and a failed insert's row id is then 0).
//
// Threads: the event bus's (the user-interface thread).
#pragma once

#include "util/eventbus.h"

#include <cstdint>
#include <string>

namespace BinderDBEvent {
inline constexpr int32_t kDatabaseType = DrxEventType::kCaseDatabase;
inline constexpr int32_t kTableTypeBase = DrxEventType::kCaseTableBase;
inline constexpr int32_t kOpened = DrxEventCode::kOpen;
inline constexpr int32_t kClosed = DrxEventCode::kClose;
inline constexpr int32_t kBeforeDelete = DrxEventCode::kBeforeDelete;
inline constexpr int32_t kAfterDelete = DrxEventCode::kDeleted;
inline constexpr int32_t kBeforeInsert = DrxEventCode::kBeforeAdd;
inline constexpr int32_t kAfterInsert = DrxEventCode::kAdded;
inline constexpr int32_t kBeforeUpdate = DrxEventCode::kBeforeChange;
inline constexpr int32_t kAfterUpdate = DrxEventCode::kChanged;
// The type number of a table's events (kDatabaseType for -1).
constexpr int32_t TypeOfTable(int32_t table) { return table < 0 ? kDatabaseType : kTableTypeBase + 100 * table; }
}  // namespace BinderDBEvent

class CBinderDBEvent : public CDrxEvent {
public:
    CBinderDBEvent(int32_t code, int32_t objectType, uint32_t rowId, int32_t dataKind)
        : CDrxEvent(BinderDBEvent::TypeOfTable(objectType), code), m_nRowId(rowId), m_nDataKind(dataKind) {}
    uint32_t GetRowId() const { return m_nRowId; }
    int32_t GetDataKind() const { return m_nDataKind; }
    void SetRowId(uint32_t id) { m_nRowId = id; }

private:
    uint32_t m_nRowId;
    int32_t m_nDataKind;
};

// The one sender of the case database's events (made on first use, deleted
// by DestroyInstance at the case library's tear-down, before the event bus
// goes; the event bus's thread).
class CBinderDBEventSender : public CEventProducer {
public:
    static CBinderDBEventSender& Instance();
    // The sender or none; never makes one.
    static CBinderDBEventSender* ExistingInstance();
    static void DestroyInstance();
    std::string ProducerName() const override { return "CBinderDBEventSender"; }
    void Send(CDrxEvent& event) { Fire(&event); }
};
