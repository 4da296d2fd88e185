// Folders: opening and creating, enumeration, removal with and without
// contents, and what removal must never touch.
#include "util/xdirectory.h"

#include "fsutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Runs XDirectory against real folders on disk. Each fixture test works in its own temporary
// folder, gives an object a path through Open or SetName, then calls it and checks three things:
// the bool answer, the code left in the global error state, and what is really on disk. The error
// state is shared by the whole process, so SetUp clears it first. Two removal tests use a fault
// scope to refuse chosen deletions, and the last test acts as an unprivileged user. Two tests
// change the process's working folder and must put it back.
class XDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"xdir-"};
};

TEST_F(XDirectoryTest, OpenTrailingSeparatorsAndEmpty) {
    XDirectory d;
    // The literal holds two backslashes at run time, and Open drops both, so GetPath gives the
    // bare folder again.
    EXPECT_TRUE(d.Open(m_dir.Path() + "\\\\", 0));
    EXPECT_EQ(d.GetPath(), m_dir.Path());
    XDirectory e;
    EXPECT_FALSE(e.Open("", 0));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
    // Both failures leave the same code, so without this the next check would pass on what the
    // first one left behind.
    XErrClear();
    EXPECT_FALSE(e.Open(P("missing"), 0));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
}

TEST_F(XDirectoryTest, CreateWithAndWithoutParents) {
    XDirectory d;
    // Neither a nor a/b exists. With 0x01 alone the missing parents make Open fail, while 0x03
    // makes the whole chain. The backslashes in the name end up as real folder levels, which the
    // check on a/b/c proves.
    EXPECT_FALSE(d.Open(m_dir.Path() + "\\a\\b\\c", 0x01));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
    EXPECT_TRUE(d.Open(m_dir.Path() + "\\a\\b\\c", 0x03));
    EXPECT_TRUE(fstest::Exists(P("a/b/c")));
    EXPECT_TRUE(d.Exists());
}

TEST_F(XDirectoryTest, CreateOverFileReportsExists) {
    fstest::WriteText(P("f"), "x");
    XDirectory d;
    // A file in the way gets its own code, distinct from the one for a path that does not exist.
    EXPECT_FALSE(d.Open(P("f"), 0x01));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDIRORFILEEXIST");
}

TEST_F(XDirectoryTest, EnumeratesFilesAndFolders) {
    fstest::WriteText(P("one.txt"), "1");
    fstest::WriteText(P("two.dat"), "2");
    mkdir(P("sub").c_str(), 0700);
    XDirectory d;
    ASSERT_TRUE(d.Open(m_dir.Path(), 0));
    std::vector<std::string> names;
    bool found = false;
    XFileStatus record;
    std::string name;
    // The return value says whether the call worked, and found says whether there is an entry.
    // Reaching the end is therefore a success with found false, which is what stops the loop.
    ASSERT_TRUE(d.GetFirst(nullptr, found, &record, &name));
    while (found) {
        names.push_back(name);
        if (name == "sub") {
            // Masked, because other attribute bits may be set beside the folder bit.
            EXPECT_EQ(record.attributes & kXAttrFolder, kXAttrFolder);
        }
        ASSERT_TRUE(d.GetNext(found, &record, &name));
    }
    // The file system promises no order of entries, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "sub", "two.dat"}));
    // The loop's last GetNext already met the end and still answered true. One more call is an
    // error until GetFirst starts a new enumeration.
    EXPECT_FALSE(d.GetNext(found, &record, &name));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEMUSTGETFIRST");

    // Starts again after the end, now filtered. The pattern ignores case, so "*.TXT" gives one.txt
    // and passes over sub and two.dat.
    ASSERT_TRUE(d.GetFirst("*.TXT", found, &record, &name));
    EXPECT_TRUE(found);
    EXPECT_EQ(name, "one.txt");
    ASSERT_TRUE(d.GetNext(found, &record, &name));
    EXPECT_FALSE(found);
}

TEST_F(XDirectoryTest, RemoveNonEmptyWithoutContents) {
    mkdir(P("full").c_str(), 0700);
    fstest::WriteText(P("full/x"), "x");
    XDirectory d;
    ASSERT_TRUE(d.Open(P("full"), 0));
    EXPECT_FALSE(d.IsEmpty());
    // Without leave to remove contents, a folder holding even one file is refused and that file
    // stays.
    EXPECT_FALSE(d.Remove(false));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDIRNOTEMPTY");
    EXPECT_TRUE(fstest::Exists(P("full/x")));
}

// A file whose first removal is refused (as a read-only file is elsewhere:
// Linux removes one without asking) gets its attributes cleared and is
// removed on the second try; the seam refuses the first removal, since the
// retry is otherwise never reached here.
TEST_F(XDirectoryTest, RemoveWithContentsAndReadOnlyFile) {
    mkdir(P("t").c_str(), 0700);
    mkdir(P("t/deep").c_str(), 0700);
    fstest::WriteText(P("t/deep/ro.txt"), "x");
    chmod(P("t/deep/ro.txt").c_str(), 0444);
    fstest::WriteText(P("t/a"), "x");
    const std::string readOnly = P("t/deep/ro.txt");
    int attempts = 0;
    bool writableOnRetry = false;
    // The scope asks this for every operation while it lives: 0 lets the operation go on, an error
    // number makes it fail. Other operations and paths must be let through first, or the removal
    // of t/a would be counted too.
    platform::fs::FaultScope refuseOnce([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
        if (op != platform::fs::Op::Remove || path != readOnly)
            return 0;
        if (++attempts == 1)
            return EACCES;
        struct stat info {};
        // Reads the mode on disk just before the second removal. The file was set to 0444, so an
        // owner write bit here can only come from Remove clearing the attributes between the two
        // tries.
        writableOnRetry = stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
        return 0;
    });
    XDirectory d;
    ASSERT_TRUE(d.Open(P("t"), 0));
    EXPECT_TRUE(d.Remove(true));
    // One refused removal and one that went through; a third would mean the retry is not limited
    // to one.
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(writableOnRetry);
    EXPECT_FALSE(fstest::Exists(P("t")));
}

// A file that cannot be removed even then keeps its folder: Remove answers
// false and nothing above it goes.
TEST_F(XDirectoryTest, RemoveStopsAtAFileThatStays) {
    mkdir(P("t").c_str(), 0700);
    fstest::WriteText(P("t/stuck"), "x");
    const std::string stuck = P("t/stuck");
    platform::fs::FaultScope refuse([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
        // Refuses at every try, so clearing the attributes does not help and the retry fails as
        // well.
        return op == platform::fs::Op::Remove && path == stuck ? EACCES : 0;
    });
    XDirectory d;
    ASSERT_TRUE(d.Open(P("t"), 0));
    EXPECT_FALSE(d.Remove(true));
    EXPECT_TRUE(fstest::Exists(stuck));
    EXPECT_FALSE(XErrGetCode().empty());
}

// A link inside the tree is removed, never what it points to.
TEST_F(XDirectoryTest, RemoveDoesNotFollowLinks) {
    mkdir(P("outside").c_str(), 0700);
    fstest::WriteText(P("outside/keep.txt"), "x");
    mkdir(P("t").c_str(), 0700);
    // The link leads to a folder, so a walk that asked about the target instead of the link would
    // go down into it and delete keep.txt.
    ASSERT_EQ(symlink(P("outside").c_str(), P("t/link").c_str()), 0);
    XDirectory d;
    ASSERT_TRUE(d.Open(P("t"), 0));
    EXPECT_TRUE(d.Remove(true));
    EXPECT_FALSE(fstest::Exists(P("t")));
    EXPECT_TRUE(fstest::Exists(P("outside/keep.txt")));
}

// Regression: a folder opened through a link had the contents of the
// link's target deleted.
TEST_F(XDirectoryTest, RemoveThroughALinkRemovesOnlyTheLink) {
    mkdir(P("outside").c_str(), 0700);
    fstest::WriteText(P("outside/keep.txt"), "x");
    ASSERT_EQ(symlink(P("outside").c_str(), P("link").c_str()), 0);
    XDirectory d;
    ASSERT_TRUE(d.Open(P("link"), 0));
    EXPECT_TRUE(d.Remove(true));
    struct stat info;
    // lstat asks about the link itself. stat would follow it to the folder outside, which is still
    // there.
    EXPECT_NE(lstat(P("link").c_str(), &info), 0);
    EXPECT_TRUE(fstest::Exists(P("outside/keep.txt")));
}

// Regression: folders whose names differ only in case counted as the same,
// so removing "A" while in "a" was refused as removing the current folder.
TEST_F(XDirectoryTest, CurrentFolderComparesCaseExactly) {
    mkdir(P("a").c_str(), 0700);
    // Both folders can stand side by side only on a file system that tells case apart.
    mkdir(P("A").c_str(), 0700);
    char old[PATH_MAX + 1];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The working folder belongs to the process, so it is saved above and restored at the end;
    // later tests would otherwise start inside this temporary folder.
    ASSERT_EQ(chdir(P("a").c_str()), 0);
    XDirectory lower, upper;
    ASSERT_TRUE(lower.Open(P("a"), 0));
    ASSERT_TRUE(upper.Open(P("A"), 0));
    bool current = false;
    EXPECT_TRUE(lower.IsCurrent(current));
    EXPECT_TRUE(current);
    EXPECT_TRUE(upper.IsCurrent(current));
    EXPECT_FALSE(current);
    EXPECT_TRUE(upper.Remove(false));
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(XDirectoryTest, RemoveMissingReportsBadPath) {
    XDirectory d;
    // SetName takes a path that does not exist, where Open with 0 would already fail, so here it
    // is Remove that meets the missing folder.
    d.SetName(P("gone"));
    EXPECT_FALSE(d.Remove(true));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADPATH");
}

TEST_F(XDirectoryTest, IsCurrent) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    XDirectory d;
    ASSERT_TRUE(d.Open(m_dir.Path(), 0));
    bool current = false;
    EXPECT_TRUE(d.IsCurrent(current));
    EXPECT_TRUE(current);
    // The same object is asked again after the move. IsCurrent looks at the working folder at each
    // call, so the answer turns from true to false while the call itself still succeeds.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_TRUE(d.IsCurrent(current));
    EXPECT_FALSE(current);
}

TEST_F(XDirectoryTest, ShareAndDriveRootsCountAsFolders) {
    XDirectory d;
    // Exists answers true although no such server can be reached: a share root or drive root is
    // accepted for the form of its name.
    d.SetName("\\\\nosuchserver\\share");
    EXPECT_TRUE(d.Exists());
    XDirectory c;
    c.SetName("C:\\");
    EXPECT_TRUE(c.Exists());
}

TEST(XWildcardTest, Rows) {
    struct Row {
        const char* pattern;
        const char* name;
        bool match;
    };
    // "*.*" and "x.*" also match names without a dot, but "*.txt" does not match a bare "txt". A
    // "?" needs exactly one character, so "a?c" refuses "ac". Case is ignored, and the pattern
    // must cover the whole name, so "a.ptxx" fails "*.ptx".
    const Row rows[] = {
        {"*.*", "noext", true},   {"*", "x.y", true},        {"*.ptx", "A.PTX", true},
        {"*.ptx", "a.ptxx", false}, {"a?c", "abc", true},    {"a?c", "ac", false},
        {"x.*", "x", true},       {"*.txt", "txt", false},   {"*b*", "abc", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " " + row.name);
        EXPECT_EQ(XMatchWildcard(row.pattern, row.name), row.match);
    }
}

}  // namespace

namespace {

// Run as nobody in a folder only root may write: nothing can be made or
// removed there, and each refusal is reported.
TEST(XDirectoryPrivilegeTest, RefusedAsUnprivilegedUser) {
    if (!qvtest::IsRoot()) {
        GTEST_SKIP() << "needs root to switch to nobody";
    }
    qvtest::SharedTempDir dir("xdir-priv-");
    // Mode 0755 lets others open and list the folder but not delete from it, so Open can succeed
    // where Remove must fail.
    mkdir((dir.Path() + "/keep").c_str(), 0755);
    fstest::WriteText(dir.Path() + "/keep/file", "x");
    const std::string root = dir.Path();
    // The number handed back names the step that went wrong, 1 to 4, and 0 means all went as
    // expected.
    int status = qvtest::RunAsNobody([&] {
        XDirectory made;
        if (made.Open(root + "/new", 0x01)) {
            return 1;
        }
        if (XErrGetCode() != "XERR_FILEGENERIC") {
            return 2;
        }
        XErrClear();
        XDirectory keep;
        // Remove runs only if Open succeeded, so 3 stands for either a folder that would not open
        // or one that was removed.
        if (!keep.Open(root + "/keep", 0) || keep.Remove(true)) {
            return 3;
        }
        // A removal that fails without leaving a code gives 4.
        return XErrGetCode().empty() ? 4 : 0;
    });
    EXPECT_EQ(status, 0);
    // Looked at from outside afterwards, so a removal that took the file before failing on the
    // folder would show.
    EXPECT_TRUE(fstest::Exists(dir.Path() + "/keep/file"));
    EXPECT_FALSE(fstest::Exists(dir.Path() + "/new"));
}

}  // namespace
