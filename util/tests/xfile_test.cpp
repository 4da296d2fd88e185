// The file object: opening, reading, writing, seeking, the replacement of an
// existing file through a temporary beside it, and failures through the
// fault seam and as an unprivileged user.
#include "util/xfile.h"

#include "fsutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"
#include "testsupport/unprivileged.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <cerrno>
#include <cstring>

namespace {

class XFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"xfile-"};
};

TEST_F(XFileTest, OpenMissingReportsNotFound) {
    XFile f;
    EXPECT_FALSE(f.Open(P("missing.txt"), kXFileModeRead));
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetLastSystemError(), static_cast<uint32_t>(ENOENT));
}

TEST_F(XFileTest, WriteThenRead) {
    {
        XFile f;
        ASSERT_TRUE(f.Open(P("a.bin"), kXFileModeWrite));
        EXPECT_TRUE(f.Write("hello", 5));
        EXPECT_TRUE(f.Write(nullptr, 0));  // nothing, and no report
        EXPECT_TRUE(f.Flush());
        EXPECT_TRUE(f.Close());
    }
    EXPECT_TRUE(XErrGetCode().empty());
    XFile f;
    ASSERT_TRUE(f.Open(P("a.bin"), kXFileModeRead));
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(f.Read(buffer, sizeof(buffer)), 0);
}

TEST_F(XFileTest, SeekOriginsAndLength) {
    fstest::WriteText(P("s.txt"), "0123456789");
    XFile f;
    ASSERT_TRUE(f.Open(P("s.txt"), kXFileReadWrite));
    EXPECT_EQ(f.Seek(2, 0), 2);
    EXPECT_EQ(f.Seek(3, 5), 5);  // any other origin: from the current position
    EXPECT_EQ(f.Seek(-1, 2), 9);
    EXPECT_EQ(f.Seek(4, 0), 4);
    EXPECT_EQ(f.GetLength(), 10);
    EXPECT_EQ(f.GetPosition(), 4);  // kept
    EXPECT_EQ(f.Seek(-50, 0), -1);
    EXPECT_EQ(XErrGetCode(), "XERR_FILEBADSEEK");
    EXPECT_TRUE(f.SetLength(3));
    EXPECT_EQ(f.GetLength(), 3);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(fstest::ReadText(P("s.txt")), "012");
}

TEST_F(XFileTest, CloseNeverOpenedIsTrue) {
    XFile f;
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(f.Close());
}

TEST_F(XFileTest, FolderIsNotAFile) {
    XFile f;
    EXPECT_FALSE(f.Open(m_dir.Path(), kXFileModeRead));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEACCESSDENIED");
}

// A stored name in Windows-1252 reaches the disk as UTF-8.
TEST_F(XFileTest, AnsiNameOpens) {
    XFile f;
    ASSERT_TRUE(f.Open(m_dir.Path() + "\\caf\xE9.txt", kXFileModeWrite));
    EXPECT_TRUE(f.Write("x", 1));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(fstest::Exists(P("caf\xC3\xA9.txt")));
    XFile g;
    EXPECT_TRUE(g.Open(m_dir.Path() + "\\CAF\xC9.TXT", kXFileModeRead));
}

// Replacing keeps the original untouched until the new file is complete.
TEST_F(XFileTest, ReplaceGoesThroughTemporary) {
    fstest::WriteText(P("doc.txt"), "original");
    chmod(P("doc.txt").c_str(), 0640);
    XFile f;
    ASSERT_TRUE(f.Open(P("doc.txt"), kXFileModeWrite));
    EXPECT_TRUE(f.Write("new", 3));
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "original");
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "new");
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"doc.txt"});
    struct stat st;
    ASSERT_EQ(stat(P("doc.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The write fails midway: the original is intact and the failure reported.
TEST_F(XFileTest, WriteFailingMidwayKeepsOriginal) {
    fstest::WriteText(P("doc.txt"), "original");
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
        return op == platform::fs::Op::Write && position >= 4 ? ENOSPC : 0;
    });
    XFile f;
    ASSERT_TRUE(f.Open(P("doc.txt"), kXFileModeWrite));
    EXPECT_TRUE(f.Write("abcd", 4));
    EXPECT_FALSE(f.Write("efgh", 4));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEDISKFULL");
    EXPECT_TRUE(f.HasWriteFailed());
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "original");
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"doc.txt"});
}

TEST_F(XFileTest, FailedRenameKeepsOriginal) {
    fstest::WriteText(P("doc.txt"), "original");
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
        return op == platform::fs::Op::Rename ? EIO : 0;
    });
    XFile f;
    ASSERT_TRUE(f.Open(P("doc.txt"), kXFileModeWrite));
    EXPECT_TRUE(f.Write("new", 3));
    EXPECT_FALSE(f.Close());
    EXPECT_FALSE(XErrGetCode().empty());
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "original");
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"doc.txt"});
}

// Regression: a writer that threw after a partial write had its file closed
// by the destructor, which put the half-written file over the original.
TEST_F(XFileTest, ExceptionUnwindingPastTheFileKeepsOriginal) {
    fstest::WriteText(P("doc.txt"), "original");
    try {
        XFile f;
        ASSERT_TRUE(f.Open(P("doc.txt"), kXFileModeWrite));
        EXPECT_TRUE(f.Write("half", 4));
        throw std::runtime_error("writer gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "original");
    EXPECT_EQ(fstest::List(m_dir.Path()), std::vector<std::string>{"doc.txt"});
}

TEST_F(XFileTest, AbandonKeepsOriginal) {
    fstest::WriteText(P("doc.txt"), "original");
    XFile f;
    ASSERT_TRUE(f.Open(P("doc.txt"), kXFileModeWrite));
    EXPECT_TRUE(f.Write("new", 3));
    f.Abandon();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(fstest::ReadText(P("doc.txt")), "original");
    EXPECT_EQ(fstest::List(m_dir.Path()).size(), 1u);
}

TEST_F(XFileTest, ReadFaultIsReported) {
    fstest::WriteText(P("r.txt"), "data");
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
        return op == platform::fs::Op::Read ? EIO : 0;
    });
    XFile f;
    ASSERT_TRUE(f.Open(P("r.txt"), kXFileModeRead));
    char buffer[4];
    EXPECT_EQ(f.Read(buffer, 4), -1);
    // EIO has no C error number of its own: the file routines give EACCES.
    EXPECT_EQ(XErrGetCode(), "XERR_FILEACCESSDENIED");
}

TEST_F(XFileTest, Attributes) {
    fstest::WriteText(P("ro.txt"), "x");
    EXPECT_EQ(XFile::SetAttributes(P("ro.txt"), kXAttrReadOnly), 0);
    uint8_t a = 0;
    EXPECT_EQ(XFile::GetAttributes(P("ro.txt"), &a), 0);
    EXPECT_EQ(a, kXAttrReadOnly);
    EXPECT_EQ(XFile::SetAttributes(P("ro.txt"), 0), 0);
    EXPECT_EQ(XFile::GetAttributes(P("ro.txt"), &a), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(XFile::GetAttributes(m_dir.Path(), &a), 0);
    EXPECT_EQ(a & kXAttrFolder, kXAttrFolder);
    EXPECT_EQ(XFile::GetAttributes(P("nope"), &a), ENOENT);
}

// Run as nobody: a file only its owner may read cannot be opened.
TEST_F(XFileTest, AccessDeniedAsUnprivilegedUser) {
    if (!qvtest::IsRoot()) {
        // Our own file always opens: the check needs root to become nobody.
        GTEST_SKIP() << "needs root to switch to nobody";
    }
    const qvtest::SharedTempDir dir("xfile-priv-");
    const std::string path = dir.Path() + "/secret.txt";
    fstest::WriteText(path, "x");
    chmod(path.c_str(), 0600);
    int status = qvtest::RunAsNobody([&] {
        XFile f;
        if (f.Open(path, kXFileModeRead)) {
            return 1;
        }
        return XErrGetCode() == "XERR_FILEACCESSDENIED" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// A read-only file is not replaced, even where the folder would allow it.
TEST(XFileReadOnlyTest, ReadOnlyFileIsNotReplaced) {
    qvtest::TempDir dir("xfile-ro-");
    const std::string path = dir.Path() + "/ro.txt";
    fstest::WriteText(path, "keep");
    chmod(path.c_str(), 0444);
    XErrClear();
    XFile f;
    EXPECT_FALSE(f.Open(path, kXFileModeWrite));
    EXPECT_EQ(XErrGetCode(), "XERR_FILEACCESSDENIED");
    EXPECT_EQ(fstest::ReadText(path), "keep");
}

}  // namespace
