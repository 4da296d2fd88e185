// File-system operations: copies (plain, with status, into an open file),
// file status, temporary names, starting programs, folder clean-up, path
// helpers and the well-known folders.
#include "util/xfilesys.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "fsutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>

namespace {

// Each test gets a new folder of its own, which lets a test compare the complete listing and so
// notice a temporary file left behind.
class XFileSysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        // The last error outlives the call that set it. Clearing it here ties a code found later
        // to this test.
        XErrClear();
    }
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"xfs-"};
    XFileSys m_fs;
};

TEST_F(XFileSysTest, CopyFileReplacesReadOnlyTarget) {
    fstest::WriteText(P("src"), "source");
    fstest::WriteText(P("dst"), "old");
    // Mode 0444 stands for the read-only attribute; the copy has to replace such a target without
    // help from the caller.
    chmod(P("dst").c_str(), 0444);
    EXPECT_TRUE(m_fs.CopyFile(P("src"), P("dst")));
    EXPECT_EQ(fstest::ReadText(P("dst")), "source");
    // Two names exactly: no temporary file stays beside the copy.
    EXPECT_EQ(fstest::List(m_dir.Path()), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(XFileSysTest, CopyFileCopiesEmptyFile) {
    // An empty source has no bytes to write, yet the target must still be created.
    fstest::WriteText(P("empty"), "");
    EXPECT_TRUE(m_fs.CopyFile(P("empty"), P("copy")));
    EXPECT_TRUE(fstest::Exists(P("copy")));
}

TEST_F(XFileSysTest, CopyFileThrowsApplicationException) {
    try {
        m_fs.CopyFile(P("missing"), P("dst"));
        // Reached when CopyFile returns normally. FAIL ends the test there, so the handler holds
        // the remaining checks.
        FAIL() << "no exception";
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer, so the handler hands it to TakeException and reads
        // it through the result.
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), 2);
        EXPECT_EQ(e->GetError(), "File Copy Error");
        // The details carry both paths as given and then the system's own text for the error.
        EXPECT_EQ(e->GetDetails(), "Unable to copy " + P("missing") + " to " + P("dst") +
                                       ": No such file or directory");
        EXPECT_EQ(e->GetFilename(), ".\\xfilesys");
    }
    EXPECT_FALSE(fstest::Exists(P("dst")));
}

// A copy failing midway leaves no partial target.
TEST_F(XFileSysTest, CopyFileFailingMidwayLeavesNoTarget) {
    fstest::WriteText(P("src"), std::string(40000, 'x'));
    platform::fs::FaultyFileSystem fault;
    // The first write fails as on a full disk. The 40,000 bytes guarantee that there is something
    // to write.
    fault.FailNth(platform::fs::Op::Write, 1, ENOSPC);
    // Checks inside the handler would be skipped without notice if nothing were thrown; the flag
    // makes that case fail.
    bool thrown = false;
    try {
        m_fs.CopyFile(P("src"), P("dst"));
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"src"});
}

// Regression: the existing target was deleted before the copy was known to
// work, so a failed copy lost it.
TEST_F(XFileSysTest, CopyFileFailingKeepsTheExistingTarget) {
    fstest::WriteText(P("src"), std::string(40000, 'x'));
    fstest::WriteText(P("dst"), "old");
    platform::fs::FaultyFileSystem fault;
    fault.FailNth(platform::fs::Op::Write, 1, ENOSPC);
    bool thrown = false;
    try {
        m_fs.CopyFile(P("src"), P("dst"));
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(fstest::ReadText(P("dst")), "old");
    // The listing also rules out a leftover partial file under another name.
    EXPECT_EQ(fstest::List(m_dir.Path()), (std::vector<std::string>{"dst", "src"}));
}

// A link as the target is replaced by the copy; the file it pointed to is
// left alone.
TEST_F(XFileSysTest, CopyFileReplacesALinkNotItsTarget) {
    fstest::WriteText(P("src"), "source");
    fstest::WriteText(P("elsewhere"), "keep");
    // chmod follows links, so making the target writable through "dst" would change this file's
    // mode. The check for 0444 at the end would show it.
    chmod(P("elsewhere").c_str(), 0444);
    ASSERT_EQ(symlink(P("elsewhere").c_str(), P("dst").c_str()), 0);
    EXPECT_TRUE(m_fs.CopyFile(P("src"), P("dst")));
    struct stat st;
    // lstat looks at the entry itself, where stat would follow a link and hide it.
    ASSERT_EQ(lstat(P("dst").c_str(), &st), 0);
    EXPECT_FALSE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fstest::ReadText(P("dst")), "source");
    EXPECT_EQ(fstest::ReadText(P("elsewhere")), "keep");
    ASSERT_EQ(stat(P("elsewhere").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(XFileSysTest, StatusRoundTrip) {
    fstest::WriteText(P("f"), "12345");
    XFileStatus record;
    ASSERT_TRUE(m_fs.GetFileStatus(P("f"), record));
    EXPECT_EQ(record.size, 5u);
    // A file its owner can write has no attribute set.
    EXPECT_EQ(record.attributes, 0);
    record.modificationTime = 1000000000;
    // The access time differs from the modification time by 100 seconds, so swapping the two
    // fields would be noticed.
    record.accessTime = 1000000100;
    record.attributes = kXAttrReadOnly;
    ASSERT_TRUE(m_fs.SetFileStatus(P("f"), record));
    struct stat st;
    ASSERT_EQ(stat(P("f").c_str(), &st), 0);
    // The modification time is written as the modification time.
    EXPECT_EQ(st.st_mtime, 1000000000);
    EXPECT_EQ(st.st_atime, 1000000100);
    // The read-only attribute is stored as a missing owner write bit.
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    XFileStatus back;
    ASSERT_TRUE(m_fs.GetFileStatus(P("f"), back));
    EXPECT_EQ(back.modificationTime, 1000000000);
    EXPECT_EQ(back.attributes, kXAttrReadOnly);
    // Writing attributes of 0 gives the write bit back, so the attribute can be both set and
    // cleared.
    record.attributes = 0;
    ASSERT_TRUE(m_fs.SetFileStatus(P("f"), record));
    ASSERT_EQ(stat(P("f").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST_F(XFileSysTest, SetStatusOfMissingFile) {
    XFileStatus record;
    record.modificationTime = 5;
    EXPECT_FALSE(m_fs.SetFileStatus(P("none"), record));
    // Setting the status of a missing file returns false and leaves an error code, and does not
    // throw as CopyFile does.
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_FALSE(m_fs.GetFileStatus(P("none"), record));
}

TEST_F(XFileSysTest, CopyWithStatusMakesFolderAndKeepsTime) {
    fstest::WriteText(P("src"), "content");
    chmod(P("src").c_str(), 0444);
    XFileStatus record;
    ASSERT_TRUE(m_fs.GetFileStatus(P("src"), record));
    // An old time is given to the source, so a copy that merely got the current time could not
    // pass.
    record.modificationTime = 1200000000;
    ASSERT_TRUE(m_fs.SetFileStatus(P("src"), record));
    // The target mixes the native folder with backslashes and names two folders that don't exist
    // yet; both have to be made.
    const std::string target = m_dir.Path() + "\\new\\deeper\\dst";
    // Both flags are on here, and the test sees their effects: the missing folders are made and
    // the read-only attribute is dropped.
    ASSERT_TRUE(m_fs.CopyFileWithStatus(P("src"), target, true, true));
    EXPECT_EQ(fstest::ReadText(P("new/deeper/dst")), "content");
    struct stat st;
    ASSERT_EQ(stat(P("new/deeper/dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1200000000);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);  // read-only dropped
}

// The write fails midway: an existing target is intact, the failure reported.
TEST_F(XFileSysTest, CopyWithStatusFailingMidwayKeepsTarget) {
    fstest::WriteText(P("src"), std::string(50000, 's'));
    fstest::WriteText(P("dst"), "precious");
    // Writes below offset 16384 go through and later ones fail, so part of the 50,000 bytes is
    // already written when the error comes. An answer of 0 lets the operation proceed.
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
        return op == platform::fs::Op::Write && position >= 16384 ? ENOSPC : 0;
    });
    EXPECT_FALSE(m_fs.CopyFileWithStatus(P("src"), P("dst"), false, false));
    // ENOSPC is reported under the library's own code. This copy answers false, where CopyFile
    // throws.
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDISKFULL");
    EXPECT_EQ(fstest::ReadText(P("dst")), "precious");
    EXPECT_EQ(fstest::List(m_dir.Path()), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(XFileSysTest, CopyWithStatusFailingMidwayRemovesNewTarget) {
    fstest::WriteText(P("src"), std::string(50000, 's'));
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
        return op == platform::fs::Op::Write && position >= 16384 ? ENOSPC : 0;
    });
    EXPECT_FALSE(m_fs.CopyFileWithStatus(P("src"), P("dst"), false, false));
    // There was no target before, so the part that was written has to be gone too.
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"src"});
}

TEST_F(XFileSysTest, MakeUniqueTempFile) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string path;
        ASSERT_TRUE(m_fs.MakeUniqueTempFile("report", m_dir.Path().c_str(), path));
        // insert tells in its second value whether the path is new; a repeated name fails here.
        EXPECT_TRUE(seen.insert(path).second);
        const std::string name = path.substr(path.rfind('/') + 1);
        // Twelve characters are four of the prefix, four upper-case hexadecimal digits and ".tmp".
        // "report" is thus cut to "repo".
        ASSERT_EQ(name.size(), 12u) << name;
        EXPECT_EQ(name.substr(0, 4), "repo");
        EXPECT_EQ(name.substr(8), ".tmp");
        for (char c : name.substr(4, 4)) {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << name;
        }
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The file is created by the call, not merely named, and is open to its owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::string path;
    // A null prefix falls back to "~sfx", and the extension is passed without its dot.
    ASSERT_TRUE(m_fs.MakeUniqueTempFile(nullptr, m_dir.Path().c_str(), path, "dat"));
    EXPECT_NE(path.find("/~sfx"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 4), ".dat");
}

TEST_F(XFileSysTest, MakeUniqueTempFileInMissingFolder) {
    std::string path;
    EXPECT_FALSE(m_fs.MakeUniqueTempFile("x", P("nope").c_str(), path));
    // A folder that can't take the file ends in this code, and no other folder is tried.
    EXPECT_EQ(XErrGetCode(), "XERR_DEVICETEMPLIMIT");
}

TEST_F(XFileSysTest, MakeTempFileName) {
    // The temporary folder is read from the environment, so the test points it at its own folder.
    qvtest::ScopedEnv tmp("TMPDIR", m_dir.Path().c_str());
    // The folder comes back with a trailing slash, so a name can be added directly.
    EXPECT_EQ(GetTempFolderPath(), m_dir.Path() + "/");
    std::string name;
    ASSERT_TRUE(m_fs.MakeTempFileName("~tt", name));
    // rfind with position 0 asks whether the text begins with the prefix.
    EXPECT_EQ(name.rfind(m_dir.Path() + "/~tt", 0), 0u) << name;
    EXPECT_TRUE(fstest::Exists(name));
    // A separator in the prefix must not lead the file out of the folder.
    ASSERT_TRUE(m_fs.MakeTempFileNameIn("a\\/", m_dir.Path().c_str(), name));
    // The backslash and the slash each become an underscore, giving "a__".
    EXPECT_EQ(name.rfind(m_dir.Path() + "/a__", 0), 0u) << name;
    EXPECT_TRUE(fstest::Exists(name));
    EXPECT_FALSE(m_fs.MakeTempFileNameIn("x", P("nope").c_str(), name));
    EXPECT_EQ(XErrGetCode(), "XERR_DEVICETEMPLIMIT");
}

TEST_F(XFileSysTest, CopyFileTo) {
    fstest::WriteText(P("a"), std::string(20000, 'a'));
    XFile out;
    ASSERT_TRUE(out.Open(P("b"), kXFileModeWrite));
    // The source is written into a file the caller opened and still has to close. The size is
    // checked after Close, when all bytes have reached the disk.
    EXPECT_TRUE(m_fs.CopyFileTo(P("a"), out));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(fstest::ReadText(P("b")).size(), 20000u);
    XFile again;
    ASSERT_TRUE(again.Open(P("c"), kXFileModeWrite));
    EXPECT_FALSE(m_fs.CopyFileTo(P("missing"), again));
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
}

// A program starts from an argument vector: a blank inside quotes stays in
// its argument, and nothing is run through a shell.
TEST_F(XFileSysTest, ExecuteStartsProgram) {
    if (!qvtest::ToolAvailable("touch")) {
        GTEST_SKIP() << "touch missing";
    }
    const std::string target = P("made by touch");
    // The quotes make two arguments, one with blanks and one with a semicolon. A shell would split
    // the second at the semicolon. The answer 32 means started, not finished, which is why the
    // test waits below.
    EXPECT_EQ(m_fs.Execute("touch", "\"" + target + "\" \"" + P("x;rm -rf y") + "\""), 32);
    // touch makes its files one after the other, and a loaded machine may be
    // slow to start it: wait for the last one.
    const std::string last = P("x;rm -rf y");
    // At most 500 waits of 20 ms, about 10 seconds, before the checks below report the failure.
    for (int i = 0; i < 500 && !fstest::Exists(last); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fstest::Exists(target));
    EXPECT_TRUE(fstest::Exists(last));
}

TEST_F(XFileSysTest, ExecuteMissingProgram) {
    // 0 is the answer for a program that could not be started, with the reason left in the error
    // state.
    EXPECT_EQ(m_fs.Execute(P("no-such-program"), "a"), 0);
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_NE(XErrGetHandler()->GetCode(), "");
}

TEST_F(XFileSysTest, DeleteFilesInTriesEverything) {
    fstest::WriteText(P("a"), "1");
    fstest::WriteText(P("b"), "2");
    mkdir(P("sub").c_str(), 0700);
    // The call goes on after an entry it can't delete: both files are gone although "sub" stays.
    // Its failures show in the error code.
    m_fs.DeleteFilesIn(m_dir.Path());
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"sub"});
    // The subfolder (and "." and "..") could not be deleted as files.
    EXPECT_FALSE(XErrGetCode().empty());
}

TEST_F(XFileSysTest, FindFirstAndNext) {
    fstest::WriteText(P("a.txt"), "1");
    fstest::WriteText(P("b.doc"), "2");
    XFindData data;
    std::vector<std::string> names;
    ASSERT_TRUE(m_fs.FindFirst(m_dir.Path() + "\\*.txt", data));
    // FindFirst already fills in the first match, so the name is taken before FindNext is asked.
    do {
        names.push_back(data.name);
    } while (m_fs.FindNext(data));
    m_fs.FindClose();
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
}

TEST(PathHelpersTest, IsAbsolutePath) {
    struct Row {
        const char* text;
        bool absolute;
    };
    // A drive needs a letter and a colon, so "C" and "1:\x" are relative. A single leading
    // backslash names no drive and is relative too, while a leading slash is a native absolute
    // path.
    const Row rows[] = {{"C", false},     {"C:", true},       {"c:\\x", true}, {"\\\\srv", true},
                        {"\\x", false},   {"rel\\x", false},  {"/home", true}, {"", false},
                        {"1:\\x", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsAbsolutePath(row.text), row.absolute);
    }
}

TEST(PathHelpersTest, SizesAndStreams) {
    qvtest::TempFile file;
    ASSERT_TRUE(file.Write(std::string_view("abcdef")));
    EXPECT_EQ(GetFileSizeByName(file.Path()), 6u);
    // A missing file answers 0, the same as an empty one.
    EXPECT_EQ(GetFileSizeByName(file.Path() + ".none"), 0u);
    FILE* f = fopen(file.Path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetStreamLength(f), 6);
    // Measuring the length leaves the stream at its start, ready to be read.
    EXPECT_EQ(ftell(f), 0);
    fclose(f);
    EXPECT_TRUE(fstest::Exists(GetModulePath()));
    EXPECT_EQ(GetModulePath()[0], '/');
}

TEST(CommonFoldersTest, XdgPlaces) {
    qvtest::TempDir home("home-");
    qvtest::ScopedEnv h("HOME", home.Path().c_str());
    qvtest::ScopedEnv d("XDG_DATA_HOME", (home.Path() + "/data").c_str());
    qvtest::ScopedEnv c("XDG_CONFIG_HOME", (home.Path() + "/config").c_str());
    XCommonFolders& f = GetCommonFolders();
    // The folders live in one shared object, so changes would reach later tests. The copy is put
    // back on the last line. Only EXPECT checks are used in between, because a failed ASSERT would
    // return before that.
    const XCommonFolders saved = f;
    f.companyName = "Acme";
    f.productName = "Quorant";
    // The company and product names must be set first, since they become part of the shared paths.
    InitCommonFolders();
    EXPECT_TRUE(f.initialised);
    EXPECT_EQ(f.sharedAppData, home.Path() + "/data/Acme/Quorant/");
    EXPECT_TRUE(fstest::Exists(home.Path() + "/data/Acme/Quorant"));
    EXPECT_EQ(f.userAppData, home.Path() + "/config/");
    EXPECT_EQ(f.personalDocuments, home.Path() + "/Documents/");
    EXPECT_EQ(f.sharedDocuments, home.Path() + "/Documents/Acme/Quorant/");
    EXPECT_EQ(f.sharedStartup, home.Path() + "/config/autostart/");
    EXPECT_EQ(f.moduleFolder.back(), '/');
    // Templates and the desktop are made when missing; personal documents
    // are not (shared documents only for the application subfolders).
    EXPECT_EQ(f.sharedTemplates, home.Path() + "/Templates/");
    EXPECT_EQ(f.sharedDesktop, home.Path() + "/Desktop/");
    EXPECT_TRUE(fstest::Exists(home.Path() + "/Templates"));
    EXPECT_TRUE(fstest::Exists(home.Path() + "/Desktop"));

    std::string out;
    // With the product name empty, asking for both subfolders adds neither; asking for the company
    // alone still works.
    f.productName.clear();
    AppendAppSubfolders(out, true, true, home.Path() + "/base");
    EXPECT_EQ(out, home.Path() + "/base/");  // both asked, one missing: nothing
    // The output starts again from the base folder, so what the last call left in it does not pile
    // up.
    AppendAppSubfolders(out, true, false, home.Path() + "/base");
    EXPECT_EQ(out, home.Path() + "/base/Acme/");
    GetAppDataFolder(out, false, home.Path() + "/base");
    EXPECT_EQ(out, home.Path() + "/base/");
    f = saved;
}

}  // namespace

namespace {

// Run as nobody: a copy into a folder it may not write fails, is reported,
// and leaves nothing behind.
TEST(XFileSysPrivilegeTest, CopyRefusedAsUnprivilegedUser) {
    // Changing to another user takes root's rights.
    if (!qvtest::IsRoot()) {
        GTEST_SKIP() << "needs root to switch to nobody";
    }
    qvtest::SharedTempDir dir("xfs-priv-");
    fstest::WriteText(dir.Path() + "/src", "data");
    // Others may read the source, so the refusal has to come from the writing side.
    chmod((dir.Path() + "/src").c_str(), 0644);
    fstest::WriteText(dir.Path() + "/dst", "theirs");
    chmod((dir.Path() + "/dst").c_str(), 0644);
    const std::string root = dir.Path();
    // The body reports by its result: 1 means the copy wrongly succeeded, 2 that it failed with
    // another code, 0 the expected refusal.
    int status = qvtest::RunAsNobody([&] {
        XFileSys fs;
        if (fs.CopyFileWithStatus(root + "/src", root + "/dst", false, false)) {
            return 1;
        }
        return XErrGetCode() == "XERR_FILEACCESSDENIED" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fstest::ReadText(dir.Path() + "/dst"), "theirs");
    // No temporary file may remain in the folder.
    EXPECT_EQ(fstest::List(dir.Path()), (std::vector<std::string>{"dst", "src"}));
}

}  // namespace
