/*
 * Checks how scope locks and the holder of a memory block share one lock state. The end of an
 * inner lock unlocks the holder for the outer one too, which then locks it again on demand.
 */
#include "shellbase/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemoryLock, LocksForTheScopeOnly)
{
    CAutoHGlobal holder(CGlobalBlock::Alloc(16));
    ASSERT_NE(holder.GetHandle(), nullptr);
    {
        CAutoHGlobalLock lock(&holder);
        EXPECT_TRUE(holder.IsLocked());
        ASSERT_NE(lock.GetPointer(), nullptr);
        // Four bytes include the terminating zero that the string comparison at the end needs.
        std::memcpy(lock.GetPointer(), "abc", 4);
        {
            // A lock on a held block shares it; the inner scope's end
            // unlocks the holder, and the outer lock takes it again.
            CAutoHGlobalLock inner(&holder);
            EXPECT_EQ(inner.GetPointer(), lock.GetPointer());
        }
        EXPECT_FALSE(holder.IsLocked());
        // Asking for the pointer is what takes the lock again, hence the checks on both sides.
        EXPECT_NE(lock.GetPointer(), nullptr);
        EXPECT_TRUE(holder.IsLocked());
    }
    EXPECT_FALSE(holder.IsLocked());
    EXPECT_EQ(holder.GetLockedPointer(), nullptr);
    CAutoHGlobalLock again(&holder);
    EXPECT_STREQ(static_cast<const char*>(again.GetPointer()), "abc");
}

TEST(GlobalMemoryLock, FailedLockLeavesTheHolderUnlocked)
{
    // Locking a zero-byte block fails, which shows as a null pointer.
    CAutoHGlobal empty(CGlobalBlock::Alloc(0));
    CAutoHGlobalLock lock(&empty);
    EXPECT_FALSE(empty.IsLocked());
    EXPECT_EQ(lock.GetPointer(), nullptr);

    CAutoHGlobal none;
    CAutoHGlobalLock noBlock(&none);
    EXPECT_EQ(noBlock.GetPointer(), nullptr);
    CAutoHGlobalLock noHolder(nullptr);
    EXPECT_EQ(noHolder.GetPointer(), nullptr);
}

}  // namespace
