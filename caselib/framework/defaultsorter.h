// The user's default sort orders of the case's query sets: for a fixed set
// of (table, query kind) pairs a primary and a secondary sort column with
// their directions, kept in the registry below the key "CDefaultSorter"
// so that a user's choice survives. A query set built without a sort asks
// for its pair's orders (binderdb's IDefaultSortProvider, which
// InstallDefaultSorter points here) and otherwise sorts by its own column.
//
// Only the issue list (table Issue, query kind 1) has a slot; its default is
// the issue name, descending, for both sorts.
//
// Lifecycle: one process-wide object, made (and loaded) on first request
// and saved and deleted by DestroyCachedSettings. Threads: the
// user-interface thread; not locked. Failures: a registry that cannot be
// read or written keeps the defaults; nothing is reported.
#pragma once

#include "util/db/datamodifier.h"
#include "util/settings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CDefaultSorter : public CDrxSettings {
public:
    static constexpr int kSlotCount = 10;
    // Query kinds and the names their values carry.
    enum EQueryKind : int { eQueryDefault = 1, eQueryDetails = 2, eQueryDetails2 = 3 };

    // The defaults; nothing read.
    CDefaultSorter();
    // Saves first.
    ~CDefaultSorter() override;

    // Every slot that belongs to a pair, its six values in the order
    // _SortTbl1, _SortFld1, _SortDes1, _SortTbl2, _SortFld2, _SortDes2;
    // Load keeps the current value of a missing one, and of a table or
    // column that is not in the case schema. Save stores them in one batch.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "CDefaultSorter"; }

    // A new sort order on the pair's primary column (ascending when its
    // descending flag is clear); false, and sort empty, for a pair without
    // a slot.
    bool GetPrimarySort(int table, std::unique_ptr<CSortInfo>& sort, int queryKind) const;
    // The same for the secondary column, only when it differs from the
    // primary one.
    bool GetSecondarySort(int table, std::unique_ptr<CSortInfo>& sort, int queryKind) const;

    // The slot of a pair; -1 when it has none.
    static int SlotOf(int table, int queryKind);

private:
    struct SSlot {
        int32_t primaryTable = 0;
        int32_t primaryColumn = 0;
        int32_t secondaryTable = 0;
        int32_t secondaryColumn = 0;
        bool primaryDescending = true;
        bool secondaryDescending = true;
    };
    // The value-name stem of a slot ("Issue_Default"); empty for a slot no
    // pair maps to.
    static std::string SlotStem(int slot);

    std::array<SSlot, kSlotCount> m_slots;
};

// The process-wide sorter, made and loaded (location "Registry") on first
// use.
CDefaultSorter* GetDefaultSorter();
// Saves and deletes it; the next request makes a new one.
void DestroyCachedSettings();
// Makes the case's query sets ask the process-wide sorter for their
// default orders.
void InstallDefaultSorter();
