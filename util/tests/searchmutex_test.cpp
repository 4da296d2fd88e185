#include "util/searchmutex.h"

#include "foundation/lsync.h"
#include "testsupport/tool.h"
#include "util/xdirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sys/stat.h>

namespace {

// Whether another thread could take the global task lock at once.
bool OtherThreadCanTake()
{
    return std::async(std::launch::async, [] {
               LockGlobalSearchMutex other;
               try {
                   other.Lock(0);
               } catch (const QVFC::LTimedMutex::Exception&) {
                   return false;
               }
               return other.IsLocked();
           }).get();
}

// Made without the lock; Lock takes it, Unlock and the guard's end give it
// back, and giving back what is not held does nothing.
TEST(LockGlobalSearchMutex, TakesOnLockAndGivesBackAtItsEnd)
{
    {
        LockGlobalSearchMutex guard;
        EXPECT_FALSE(guard.IsLocked());
        EXPECT_TRUE(OtherThreadCanTake());
        guard.Lock();
        guard.Lock();  // held already: no second take to give back
        EXPECT_TRUE(guard.IsLocked());
        EXPECT_FALSE(OtherThreadCanTake());
        guard.Unlock();
        EXPECT_TRUE(OtherThreadCanTake());
        guard.Unlock();
        guard.Lock();
    }
    EXPECT_TRUE(OtherThreadCanTake());
    // The guard takes the same lock as the foundation's global lock.
    LockGlobalSearchMutex guard;
    guard.Lock();
    EXPECT_THROW(std::async(std::launch::async, [] { QVFC::LockGlobalMutex(0); }).get(),
                 QVFC::LTimedMutex::Exception);
}

TEST(IsDirectory, FoldersOnlyWithOrWithoutTheirSeparator)
{
    qvtest::TempDir dir{"isdir-"};
    const std::string folder = dir.Path() + "/sub";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::ofstream(dir.Path() + "/file") << "x";
    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_TRUE(IsDirectory(folder + "\\"));
    EXPECT_TRUE(IsDirectory(dir.Path() + "\\sub"));
    EXPECT_FALSE(IsDirectory(dir.Path() + "/file"));
    EXPECT_FALSE(IsDirectory(dir.Path() + "/missing"));
    EXPECT_FALSE(IsDirectory(""));
}

}  // namespace
