#include "search/indexfolder.h"

#include "util/xerr.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using platform::fs::Call;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const std::vector<std::string> kThirteen = {
    "build.mtx",    "login.mtx",    "lookdoc.idx", "lookpage.idx", "lookpara.idx", "looktext.idx", "lookvtim.idx",
    "lookword.idx", "page.idx",     "para.idx",    "text.idx",     "vtlkpage.idx", "vtpage.idx",
};

class IndexFolderTest : public testing::Test {
protected:
    // The stored form: backslashes, as the index's folder paths carry them.
    std::string Stored(const std::string& sub) const { return dir.Path() + "\\" + sub; }
    std::string Native(const std::string& sub) const { return dir.Path() + "/" + sub; }

    bool AllEmpty(const std::string& folder) const
    {
        for (const std::string& name : qvtest::FolderNames(folder))
            if (!qvtest::ReadText(folder + "/" + name).empty())
                return false;
        return true;
    }

    qvtest::TempDir dir{"ixf-"};
};

// Thirteen empty files, made login lock first and video times last.
TEST_F(IndexFolderTest, BuildFolderGetsItsThirteenEmptyFiles)
{
    FaultyFileSystem fs;
    ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(Stored("0\\")));
    EXPECT_EQ(qvtest::FolderNames(Native("0")), kThirteen);
    EXPECT_TRUE(AllEmpty(Native("0")));
    std::vector<std::string> made;
    for (const Call& c : fs.Calls())
        if (c.op == Op::Create)
            made.push_back(c.path.substr(c.path.rfind('/') + 1));
    ASSERT_EQ(made.size(), 13u);
    EXPECT_EQ(made.front(), "login.mtx");
    EXPECT_EQ(made.back(), "lookvtim.idx");
}

// An existing folder, or a missing parent, fails before any file is made; a
// file that cannot be made stops the work and leaves what was made.
TEST_F(IndexFolderTest, CreationFailuresStopWhereTheyHappen)
{
    ::mkdir(Native("0").c_str(), 0700);
    qvtest::WriteText(Native("0/keep.txt"), "old");
    EXPECT_FALSE(CCreateSearchFiles::CreateIndexFiles(Stored("0\\")));
    EXPECT_THAT(qvtest::FolderNames(Native("0")), ElementsAre("keep.txt"));

    EXPECT_FALSE(CCreateSearchFiles::CreateIndexFiles(Stored("no\\such\\")));
    EXPECT_FALSE(qvtest::Exists(Native("no")));

    qvtest::LogWatch log;
    FaultyFileSystem fs;
    fs.FailNth(Op::Create, 1, ENOSPC, "text.idx");
    EXPECT_FALSE(CCreateSearchFiles::CreateIndexFiles(Stored("1\\")));
    EXPECT_THAT(qvtest::FolderNames(Native("1")), ElementsAre("build.mtx", "login.mtx"));
    // The failing file's path and the system's text for its error.
    if (SDLoggingAtLevel(3)) {
        EXPECT_THAT(log.Text(), testing::HasSubstr("failed to create " + Stored("1\\text.idx") + ", because " +
                                                  GetSystemErrorText(ENOSPC)));
    }
}

// A fresh index replaces an old one whole, with or without the trailing
// separator, and makes missing parents.
TEST_F(IndexFolderTest, PrepareLeavesOnlyAnEmptyIndex)
{
    const std::string variants[] = {Stored("item\\"), Stored("item"), Native("item"), Native("item/")};
    for (const std::string& base : variants) {
        SCOPED_TRACE(base);
        ::mkdir(Native("item").c_str(), 0700);
        ::mkdir(Native("item/wheel").c_str(), 0700);
        ::mkdir(Native("item/3").c_str(), 0700);
        qvtest::WriteText(Native("item/wheel/0.idx"), "old rows");
        qvtest::WriteText(Native("item/3/1.wix"), "old block");
        qvtest::WriteText(Native("item/search.mdb"), "x");
        ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        EXPECT_THAT(qvtest::FolderNames(Native("item")), ElementsAre("0", "wheel"));
        EXPECT_THAT(qvtest::FolderNames(Native("item/wheel")), IsEmpty());
        EXPECT_EQ(qvtest::FolderNames(Native("item/0")), kThirteen);
        EXPECT_TRUE(AllEmpty(Native("item/0")));
    }
    ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(Stored("deep\\er\\item")));
    EXPECT_EQ(qvtest::FolderNames(Native("deep/er/item/0")), kThirteen);
}

// An empty path names the root; the old index's removal would take it all.
TEST(IndexFolder, RootIsNeverPrepared)
{
    FaultyFileSystem fs;
    EXPECT_FALSE(CCreateSearchFiles::PrepareIndexFolder(""));
    EXPECT_FALSE(CCreateSearchFiles::PrepareIndexFolder("\\"));
    EXPECT_FALSE(CCreateSearchFiles::PrepareIndexFolder("/"));
    for (const Call& c : fs.Calls())
        EXPECT_NE(c.op, Op::Remove) << c.path;
}

TEST(IndexFileNames, NumberedNamesJoinByConcatenation)
{
    EXPECT_EQ(indexfiles::WordIndexBlock(1), "1.wix");
    EXPECT_EQ(indexfiles::RawWordIndexBlock(12), "12.wir");
    EXPECT_EQ(indexfiles::BuildFolder(0), "0\\");
    EXPECT_EQ(indexfiles::PreviousWheelFolder(4294967295ul), "wheel.4294967295\\");
    EXPECT_EQ(std::string("C:\\ix\\") + indexfiles::kWheelFolder + indexfiles::WheelWords(3), "C:\\ix\\wheel\\3.wrd");
}

}  // namespace
