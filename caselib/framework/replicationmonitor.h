// The replication monitor of an open case: while an offline copy of a
// network case is open, every added, updated or deleted item is written as a
// row of the case table ReplicateInfo (data type, id, state), so that the
// changes can be replayed against the network case later. It listens to the
// change events of the case's controllers and of the host; nothing here
// reads the rows back.
//
// Ownership: the case database is not owned (the project manager owns the
// monitor and drops it before the case closes). Threads: the sender's (the
// user-interface thread). Failures are logged, never raised.
#pragma once

#include "caselib/framework/caseinterfaces.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>

class CBinderDB;

// The states of a ReplicateInfo row.
namespace ReplicateState {
inline constexpr int32_t kNew = 1;
inline constexpr int32_t kDeleted = 2;
inline constexpr int32_t kUpdated = 3;
}  // namespace ReplicateState

class CReplicationMonitor : public CEventConsumer, public IReplicationMonitor {
public:
    // Inactive: subscribes to nothing and writes nothing.
    CReplicationMonitor(bool active, CBinderDB* db);
    ~CReplicationMonitor() override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "ReplicationMonitor"; }

    void MarkNew(int32_t type, int32_t id);
    // Refused (logged) for a type that is not recorded as updated. An item
    // that has a row already keeps it: an item is recorded once.
    void MarkUpdated(int32_t type, int32_t id);
    // eventClass: the source of the delete event, whose case events of the
    // item go with it. An item added since the last replication never
    // reached the network case, so its rows go and none is written; any
    // other item ends with one deleted row.
    void MarkDeleted(int32_t eventClass, int32_t type, int32_t id);

    bool IsActive() const { return m_bActive; }
    // The data types an update is recorded for: 0, 3, 12, 16, 21, 26, 27,
    // 30, 32 and 34.
    static bool IsUpdatableType(int32_t type);

private:
    bool AddRow(int32_t type, int32_t id, int32_t state);

    CBinderDB* m_pDB;
    bool m_bActive;
};

namespace bnd {
// Makes the project manager create a monitor at every case open, active for
// an offline case (keeps the other makers as they are).
void InstallReplicationMonitorMaker();
}  // namespace bnd
