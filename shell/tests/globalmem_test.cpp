/*
 * Checks that a scoped lock holds a memory block only while it lives, that nested locks count
 * once, and that a lock without memory gives a null pointer.
 */
#include "shell/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemoryLock, LocksForTheScopeOnly)
{
    CAutoHGlobal holder(16);
    {
        CAutoHGlobalLock lock(&holder);
        EXPECT_TRUE(holder.IsLocked());
        ASSERT_NE(lock.GetPointer(), nullptr);
        // Four bytes take in the closing zero, which the string comparison at the end needs.
        std::memcpy(lock.GetPointer(), "abc", 4);
        EXPECT_EQ(holder.GetHandle()->LockCount(), 1);
        // A second lock on a locked holder does not lock twice.
        CAutoHGlobalLock inner(&holder);
        EXPECT_EQ(holder.GetHandle()->LockCount(), 1);
    }
    EXPECT_FALSE(holder.IsLocked());
    EXPECT_EQ(holder.GetLockedPointer(), nullptr);
    EXPECT_EQ(holder.GetHandle()->LockCount(), 0);
    CAutoHGlobalLock again(&holder);
    // The contents must survive unlocking and locking again.
    EXPECT_STREQ(static_cast<const char*>(again.GetPointer()), "abc");
}

TEST(GlobalMemoryLock, FailedLockLeavesTheHolderUnlocked)
{
    CAutoHGlobal empty(size_t(0));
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
