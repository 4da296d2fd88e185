#include "search/indexlocks.h"

#include "search/indexfolder.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class IndexLocksTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(base + "1\\"));
    }

    std::string Native(const std::string& sub) const { return dir.Path() + "/ix/" + sub; }

    qvtest::TempDir dir{"locks-"};
    const std::string base = dir.Path() + "\\ix\\";
    const std::string login0 = base + "0\\login.mtx";
    const std::string build0 = base + "0\\build.mtx";
};

// Whether another process could take the lock at once: the locks hold
// between processes, not only between objects of one.
template <class Lock>
bool ChildCanLock(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        Lock lock;
        ::_exit(lock.Lock(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Logins share; a build lock excludes every other build; a login blocks
// the exclusive hold a removal needs, and the other way round.
TEST_F(IndexLocksTest, LoginsShareAndBuildsExclude)
{
    CLoginLock first;
    CLoginLock second;
    EXPECT_TRUE(first.Lock(login0));
    EXPECT_TRUE(second.Lock(login0));
    EXPECT_TRUE(ChildCanLock<CLoginLock>(login0));
    EXPECT_FALSE(ChildCanLock<CLoginExclusiveLock>(login0));
    CLoginExclusiveLock removal;
    EXPECT_FALSE(removal.Lock(login0));

    CBuildIndexLock build;
    EXPECT_TRUE(build.Lock(build0));
    CBuildIndexLock another;
    EXPECT_FALSE(another.Lock(build0));  // at once, no wait
    EXPECT_FALSE(ChildCanLock<CBuildIndexLock>(build0));
    build.Unlock();
    EXPECT_FALSE(build.IsHeld());
    EXPECT_TRUE(ChildCanLock<CBuildIndexLock>(build0));

    first.Unlock();
    second.Unlock();
    EXPECT_TRUE(removal.Lock(login0));
    CLoginLock late;
    EXPECT_FALSE(late.Lock(login0));
    EXPECT_FALSE(ChildCanLock<CLoginLock>(login0));
}

// Locking again lets go of the first file; a missing lock file fails and
// is not made.
TEST_F(IndexLocksTest, LockAgainMovesAndMissingFilesFail)
{
    CLoginLock login;
    ASSERT_TRUE(login.Lock(login0));
    ASSERT_TRUE(login.Lock(base + "1\\login.mtx"));
    CLoginExclusiveLock removal;
    EXPECT_TRUE(removal.Lock(login0));  // the first is free again
    EXPECT_FALSE(removal.Lock(base + "1\\login.mtx"));
    EXPECT_FALSE(removal.IsHeld());     // the failed lock holds nothing

    CBuildIndexLock build;
    EXPECT_FALSE(build.Lock(base + "7\\build.mtx"));
    EXPECT_FALSE(qvtest::Exists(Native("7")));
}

// A build folder goes only when nobody is logged in to it; after the last
// login moves on it goes whole.
TEST_F(IndexLocksTest, BuildFolderGoesOnlyWhenNobodyIsLoggedIn)
{
    qvtest::WriteText(Native("0/1.wix"), "rows");
    CLoginLock login;
    ASSERT_TRUE(login.Lock(login0));
    EXPECT_FALSE(RemoveBuildFolderIfUnused(base + "0\\"));
    EXPECT_EQ(qvtest::FolderNames(Native("0")).size(), 14u);
    ASSERT_TRUE(login.Lock(base + "1\\login.mtx"));
    EXPECT_TRUE(RemoveBuildFolderIfUnused(base + "0\\"));
    EXPECT_FALSE(qvtest::Exists(Native("0")));
    EXPECT_TRUE(qvtest::Exists(Native("1/login.mtx")));
    EXPECT_FALSE(RemoveBuildFolderIfUnused(base + "5\\"));  // no such folder
}

// A base folder goes only when no build folder of it has a login; the
// fresh index of PrepareIndexFolder is not made over one in use.
TEST_F(IndexLocksTest, BaseFolderInUseIsNeitherRemovedNorPrepared)
{
    qvtest::WriteText(Native("wheel/1.idx"), "wheel rows");
    CLoginLock reader;
    ASSERT_TRUE(reader.Lock(base + "1\\login.mtx"));
    EXPECT_FALSE(RemoveIndexBaseFolderIfUnused(base));
    EXPECT_FALSE(CCreateSearchFiles::PrepareIndexFolder(base));
    EXPECT_EQ(qvtest::ReadText(Native("wheel/1.idx")), "wheel rows");
    EXPECT_TRUE(qvtest::Exists(Native("1/lookdoc.idx")));
    EXPECT_TRUE(qvtest::Exists(Native("0/lookdoc.idx")));

    reader.Unlock();
    EXPECT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
    EXPECT_FALSE(qvtest::Exists(Native("1")));
    EXPECT_FALSE(qvtest::Exists(Native("wheel/1.idx")));
    EXPECT_TRUE(RemoveIndexBaseFolderIfUnused(base));
    EXPECT_FALSE(qvtest::Exists(Native("")));
    EXPECT_TRUE(RemoveIndexBaseFolderIfUnused(base));  // gone already
}

}  // namespace
