// Temporary files and folders, the folder copy walker (with the faults it
// used to have: a move deleting sources whose copy failed, empty files never
// copied) and the file collector (which lists empty files too).
#include "util/xtemp.h"

#include "fsutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>

namespace {

class XTempTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"xtemp-"};
};

TEST_F(XTempTest, TempFileIsMadeAndDeleted) {
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    std::string name;
    {
        CTempFile file;
        ASSERT_FALSE(file.IsFailed());
        name = file.GetFileName();
        EXPECT_EQ(name.rfind(m_dir.Path() + "/~tt", 0), 0u) << name;
        EXPECT_TRUE(fstest::Exists(name));
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(fstest::Exists(name));
    CTempFile none(false);
    EXPECT_TRUE(none.GetFileName().empty());
}

TEST_F(XTempTest, TempFileFailsInMissingFolder) {
    qvtest::ScopedEnv tmp("TMPDIR", P("missing").c_str());
    CTempFile file;
    EXPECT_TRUE(file.IsFailed());
    EXPECT_EQ(XErrGetCode(), "XERR_DEVICETEMPLIMIT");
}

TEST_F(XTempTest, AdoptedFileIsDeleted) {
    fstest::WriteText(P("adopt"), "x");
    { CTempFile file(P("adopt"), false); }
    EXPECT_FALSE(fstest::Exists(P("adopt")));
}

// Regression: a rename from the temporary folder into a folder on another
// file system failed (EXDEV), where the system's users expect a move.
TEST_F(XTempTest, RenameAcrossFileSystems) {
    struct stat shm, here;
    if (stat("/dev/shm", &shm) != 0 || stat(m_dir.Path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the test folder";
    qvtest::TempDir other("xtemp-", "/dev/shm");
    qvtest::ScopedEnv tmp("TMPDIR", other.Path().c_str());
    fstest::WriteText(P("src"), "content");
    fstest::WriteText(P("target"), "old");
    {
        CTempFile file(P("src"), true);
        ASSERT_FALSE(file.IsFailed());
        ASSERT_EQ(file.GetFileName().rfind(other.Path(), 0), 0u) << file.GetFileName();
        const std::string temp = file.GetFileName();
        EXPECT_TRUE(file.Rename(P("target")));
        EXPECT_EQ(fstest::ReadText(P("target")), "content");
        EXPECT_FALSE(fstest::Exists(temp));
    }
}

TEST_F(XTempTest, CopiedFileAndRename) {
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    fstest::WriteText(P("src"), "content");
    {
        CTempFile file(P("src"), true);
        ASSERT_FALSE(file.IsFailed());
        EXPECT_EQ(fstest::ReadText(file.GetFileName()), "content");
        EXPECT_TRUE(file.Rename(P("renamed")));
        EXPECT_EQ(file.GetFileName(), P("renamed"));
    }
    EXPECT_FALSE(fstest::Exists(P("renamed")));
    EXPECT_TRUE(fstest::Exists(P("src")));
    CTempFile bad(P("no-source"), true);
    EXPECT_TRUE(bad.IsFailed());
}

// A scratch copy is read back by this run only and goes with it: it is
// not flushed to the disk (a flush cost more than the copy), but a rename
// to a lasting name flushes it first.
TEST_F(XTempTest, ScratchCopyIsFlushedOnlyWhenRenamed) {
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    fstest::WriteText(P("src"), "content");
    platform::fs::FaultyFileSystem fs;
    auto flushes = [&] {
        const auto calls = fs.Calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const platform::fs::Call& c) { return c.op == platform::fs::Op::Flush; });
    };
    CTempFile file(P("src"), true, CTempFile::Copy::Scratch);
    ASSERT_FALSE(file.IsFailed());
    EXPECT_EQ(fstest::ReadText(file.GetFileName()), "content");
    EXPECT_EQ(flushes(), 0);
    // A private copy in a shared folder: its owner's alone.
    struct stat st;
    ASSERT_EQ(stat(file.GetFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Written where it stays: a copy renamed over its name is pushed to the
    // disk by ext4 all the same, and is then slow to remove.
    const auto calls = fs.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const platform::fs::Call& c) { return c.op == platform::fs::Op::Rename; }),
              0);
    ASSERT_TRUE(file.Rename(P("kept")));
    EXPECT_GE(flushes(), 1);
    EXPECT_EQ(fstest::ReadText(P("kept")), "content");
}

TEST_F(XTempTest, TempFolderIsOursAndGoesWithContents) {
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    std::string path;
    {
        CTempFolder folder;
        path = folder.GetPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(m_dir.Path() + "/sdtmp", 0), 0u) << path;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        mkdir((path + "/sub").c_str(), 0700);
        fstest::WriteText(path + "/sub/f", "x");
    }
    EXPECT_FALSE(fstest::Exists(path));
}

// A folder that could not be made is never "the last name tried": nothing
// of anyone else's is removed.
TEST_F(XTempTest, FailedTempFolderRemovesNothing) {
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    mkdir(P("sdtmp1").c_str(), 0700);
    fstest::WriteText(P("sdtmp1/other"), "x");
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::MakeFolder ? EEXIST : 0;
        });
        CTempFolder folder;
        EXPECT_TRUE(folder.GetPath().empty());
    }
    EXPECT_TRUE(fstest::Exists(P("sdtmp1/other")));
}

class FolderCopyTest : public XTempTest {
protected:
    void SetUp() override {
        XTempTest::SetUp();
        mkdir(P("src").c_str(), 0700);
        mkdir(P("src/sub").c_str(), 0700);
        fstest::WriteText(P("src/a.txt"), "A");
        fstest::WriteText(P("src/empty.dat"), "");
        fstest::WriteText(P("src/sub/b.ptx"), "B");
        m_src = P("src") + "/";
        m_dst = P("dst") + "/";
    }
    std::string m_src;
    std::string m_dst;
};

TEST_F(FolderCopyTest, CopiesTreeIncludingEmptyFiles) {
    CStdFolderCopy job(false, false, false);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "A");
    EXPECT_EQ(fstest::ReadText(P("dst/sub/b.ptx")), "B");
    EXPECT_TRUE(fstest::Exists(P("dst/empty.dat")));
    EXPECT_TRUE(fstest::Exists(P("src/a.txt")));
}

TEST_F(FolderCopyTest, ProgressIsCalledAroundEachCopy) {
    static std::vector<int> calls;
    calls.clear();
    CStdFolderCopy job(false, false, false,
                       [](const char*, int percent, uint32_t context) {
                           calls.push_back(percent + static_cast<int>(context));
                       },
                       1000);
    job.CopyFolder(m_src, "", m_dst);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], 1000);
    EXPECT_EQ(calls[1], 1100);
}

TEST_F(FolderCopyTest, MoveKeepsExistingTargetAndDeletesSource) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "kept");
    CStdFolderCopy job(false, false, true);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "kept");
    EXPECT_FALSE(fstest::Exists(P("src/a.txt")));
    EXPECT_FALSE(fstest::Exists(P("src/sub/b.ptx")));
    EXPECT_TRUE(fstest::Exists(P("dst/sub/b.ptx")));
    EXPECT_TRUE(fstest::Exists(P("dst/empty.dat")));
    EXPECT_FALSE(fstest::Exists(P("src/empty.dat")));
}

// The copy fails midway: the move keeps the sources whose copy failed, and
// an existing target comes back.
TEST_F(FolderCopyTest, MoveKeepsSourcesWhoseCopyFailed) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "old target");
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
        return op == platform::fs::Op::Write && path.find("a.txt") != std::string::npos ? ENOSPC : 0;
    });
    CStdFolderCopy job(true, false, true);
    EXPECT_FALSE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_FALSE(XErrGetCode().empty());
    EXPECT_EQ(fstest::ReadText(P("src/a.txt")), "A");
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "old target");
    EXPECT_EQ(fstest::List(P("dst")), (std::vector<std::string>{"a.txt", "empty.dat", "sub"}));
    // The others went on and moved.
    EXPECT_FALSE(fstest::Exists(P("src/sub/b.ptx")));
    EXPECT_TRUE(fstest::Exists(P("dst/sub/b.ptx")));
}

TEST_F(FolderCopyTest, OverwriteReplaces) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "old");
    chmod(P("dst/a.txt").c_str(), 0444);
    CStdFolderCopy job(true, false, false);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "A");
    EXPECT_EQ(fstest::List(P("dst")), (std::vector<std::string>{"a.txt", "empty.dat", "sub"}));
}

// Regression: the old target was set aside under a fixed name, and a file
// of the user's with that name was overwritten and deleted.
TEST_F(FolderCopyTest, OverwriteLeavesTheUsersFilesAlone) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "old");
    fstest::WriteText(P("dst/a.txt.~old"), "the user's own");
    CStdFolderCopy job(true, false, false);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "A");
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt.~old")), "the user's own");
    EXPECT_EQ(fstest::List(P("dst")), (std::vector<std::string>{"a.txt", "a.txt.~old", "empty.dat", "sub"}));
}

TEST_F(FolderCopyTest, OnlyIfNewerLeavesEditedTarget) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "edited");
    // The target was changed after it was made: never replaced.
    struct utimbuf future = {time(nullptr) + 3600, time(nullptr) + 3600};
    utime(P("dst/a.txt").c_str(), &future);
    struct utimbuf later = {time(nullptr) + 7200, time(nullptr) + 7200};
    utime(P("src/a.txt").c_str(), &later);
    CStdFolderCopy job(false, true, false);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "edited");
}

TEST_F(FolderCopyTest, OnlyIfNewerReplacesOlderCopy) {
    mkdir(P("dst").c_str(), 0700);
    fstest::WriteText(P("dst/a.txt"), "old copy");
    struct utimbuf past = {1000000000, 1000000000};
    utime(P("dst/a.txt").c_str(), &past);  // modification before creation
    CStdFolderCopy job(false, true, false);
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_EQ(fstest::ReadText(P("dst/a.txt")), "A");
}

// A job that skips an extension and forces another.
class PtxOnly : public CStdFolderCopy {
public:
    PtxOnly() : CStdFolderCopy(false, false, false) {}
    bool SkipFile(const char* extension) override {
        return extension == nullptr || std::string(extension) != ".ptx";
    }
};

TEST_F(FolderCopyTest, SkipFileFilters) {
    PtxOnly job;
    EXPECT_TRUE(job.CopyFolder(m_src, "", m_dst));
    EXPECT_FALSE(fstest::Exists(P("dst/a.txt")));
    EXPECT_TRUE(fstest::Exists(P("dst/sub/b.ptx")));
}

TEST_F(FolderCopyTest, DeleteFolderTree) {
    chmod(P("src/a.txt").c_str(), 0444);
    CStdFolderCopy job(false, false, false);
    EXPECT_TRUE(job.DeleteFolderTree(m_src));
    EXPECT_FALSE(fstest::Exists(P("src")));
    EXPECT_FALSE(job.DeleteFolderTree(P("gone") + "/"));
}

// The collector lists what the copy walker copies, empty files included.
TEST_F(FolderCopyTest, CollectKeepsEmptyFilesAndFollowsPattern) {
    mkdir(P("src/case.ptx").c_str(), 0700);
    fstest::WriteText(P("src/case.ptx/in.ptx"), "x");
    CStdFolderFileList all;
    all.Collect(m_src, "", "*.*");
    std::vector<std::string> files = all.GetFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{m_src + "a.txt", m_src + "case.ptx/in.ptx", m_src + "empty.dat",
                                               m_src + "sub/b.ptx"}));

    CStdFolderFileList ptx;
    ptx.Collect(m_src, "", "*.ptx");
    // "sub" does not match the pattern and is not entered.
    EXPECT_EQ(ptx.GetFiles(), std::vector<std::string>{m_src + "case.ptx/in.ptx"});

    CStdFolderFileList none;
    none.Collect(P("missing") + "/", "", "*.*");
    EXPECT_TRUE(none.GetFiles().empty());
}

}  // namespace
