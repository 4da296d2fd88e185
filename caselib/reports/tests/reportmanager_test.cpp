// The keeper of search reports' result sets: use counts, renames that keep
// an older holder's set releasable, and releases of sets it never held.
#include "caselib/reports/reportmanager.h"

#include "caselib/reports/searchresultsetfromdb.h"

#include <gtest/gtest.h>

namespace {

// Counts its deletions.
struct CountedSet : CSearchResultSetFromDB {
    explicit CountedSet(int& deleted) : CSearchResultSetFromDB(nullptr, "g", 65535, false, true), m_deleted(deleted) {}
    ~CountedSet() override { ++m_deleted; }
    // A reference to the test's own counter, so the count can still be read after the set is
    // deleted.
    int& m_deleted;
};
struct CountedCompanion : IReportCompanion {
    explicit CountedCompanion(int& deleted) : m_deleted(deleted) {}
    ~CountedCompanion() override { ++m_deleted; }
    int& m_deleted;
};

}  // namespace

TEST(ReportManager, ASecondReportUnderANameInUseLeavesTheFirstReleasable) {
    CReportManager manager;
    uint32_t tick = 1000;
    // A fixed tick makes the new name predictable: Rename answers the tick as decimal text, here
    // "1000", and frees "Search" for the second set.
    manager.SetTickSource([&] { return tick; });
    int deleted = 0, companions = 0;
    auto* first = new CountedSet(deleted);
    auto* second = new CountedSet(deleted);
    manager.Register("Search", first, new CountedCompanion(companions));

    EXPECT_EQ(manager.Rename("Search"), "1000");
    manager.Register("Search", second, nullptr);
    EXPECT_EQ(manager.Find("Search"), second);
    EXPECT_EQ(manager.Find("1000"), first);

    // Release finds the entry by its set pointer, not by name, so the rename does not matter; the
    // companion is deleted along with its set.
    manager.Release(first);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(companions, 1);
    EXPECT_EQ(manager.Size(), 1u);

    // Released twice after one Register: deleted at the first call.
    manager.Release(second);
    // The pointer dangles by now, so the manager may only compare it with the sets it holds, never
    // read through it.
    manager.Release(second);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(manager.Size(), 0u);
}

TEST(ReportManager, UseCountsAndSetsItNeverHeld) {
    CReportManager manager;
    int deleted = 0;
    auto* set = new CountedSet(deleted);
    // Lives on the stack and is never registered, so the manager must not delete it; its own
    // destructor counts only after the last check.
    CountedSet stranger(deleted);
    manager.Register("R", set, nullptr);
    manager.Release(&stranger);
    manager.Release(nullptr);
    EXPECT_EQ(manager.UseCount("R"), 1);
    EXPECT_TRUE(manager.AddRef(set));
    EXPECT_FALSE(manager.AddRef(&stranger));
    // Register counted one use and AddRef a second, so this release drops 2 to 1 and the next one
    // deletes.
    manager.Release(set);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(manager.UseCount("R"), 1);
    manager.Release(set);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(manager.Rename("R"), "");
}

// Two renames within one tick keep both entries.
TEST(ReportManager, TwoRenamesInOneTickKeepBothEntries) {
    CReportManager manager;
    manager.SetTickSource([] { return 7u; });
    int deleted = 0;
    auto* a = new CountedSet(deleted);
    auto* b = new CountedSet(deleted);
    manager.Register("R", a, nullptr);
    EXPECT_EQ(manager.Rename("R"), "7");
    manager.Register("R", b, nullptr);
    // The name "7" is taken by the first set, so a suffix keeps that entry from being replaced.
    EXPECT_EQ(manager.Rename("R"), "7.1");
    EXPECT_EQ(manager.Find("7"), a);
    EXPECT_EQ(manager.Find("7.1"), b);
    EXPECT_EQ(manager.Size(), 2u);
    EXPECT_EQ(&CReportManager::GetInstance(), &CReportManager::GetInstance());
}
