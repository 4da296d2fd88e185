// The transcript reader: one session for its life, a private copy that is
// read in place of the file and goes with the reader, after the session.
#include "ptxfixture.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace ptxfixture;

namespace {

class TxReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, int pages = 2)
    {
        Spec spec;
        for (int p = 1; p <= pages; ++p)
            spec.pages.push_back(QaPage(p, 4, p == 1));
        const std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(WriteFile(path, Build(spec, dir.Path())));
        return path;
    }

    qvtest::TempDir dir;
    CTXSessionMgr mgr;
};

TEST_F(TxReaderTest, HoldsOneSessionForItsLife)
{
    const std::string path = Write("Depo.ptx");
    CTXFile* shared = mgr.OpenSession(path);
    ASSERT_NE(shared, nullptr);
    {
        OpenTranscriptForReading reader(&mgr, path);
        ASSERT_EQ(reader.File(), shared);
        EXPECT_EQ(shared->GetHoldCount(), 2);
        EXPECT_EQ(reader.Path(), path);
        EXPECT_FALSE(reader.IsCopy());
        CTXAuxData aux;
        EXPECT_TRUE(reader.ReadHeader(aux));

        // Moved, the hold goes along and is given back once.
        OpenTranscriptForReading moved(std::move(reader));
        EXPECT_EQ(reader.File(), nullptr);
        EXPECT_EQ(moved.File(), shared);
        EXPECT_EQ(shared->GetHoldCount(), 2);
    }
    EXPECT_EQ(shared->GetHoldCount(), 1);
    mgr.CloseSession(shared);
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
}

TEST_F(TxReaderTest, NothingOpensWithoutAManagerOrAFile)
{
    const std::string path = Write("Depo.ptx");
    struct Case {
        const char* name;
        CTXSessionMgr* sessions;
        std::string path;
    };
    for (const Case& c : {Case{"no manager", nullptr, path}, Case{"empty path", &mgr, ""},
                          Case{"missing file", &mgr, dir.Path() + "/none.ptx"}}) {
        SCOPED_TRACE(c.name);
        OpenTranscriptForReading reader(c.sessions, c.path);
        EXPECT_EQ(reader.File(), nullptr);
        CTXAuxData aux;
        EXPECT_FALSE(reader.ReadHeader(aux));
    }
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);

    // Without the program's manager the reader uses one of its own.
    CTXSessionMgr* before = SetSessionManager(nullptr);
    {
        OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn, path);
        EXPECT_NE(reader.File(), nullptr);
        EXPECT_NE(reader.GetSessions(), nullptr);
    }
    SetSessionManager(&mgr);
    {
        OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn, path);
        EXPECT_EQ(reader.GetSessions(), &mgr);
        OpenTranscriptForReading own(OpenTranscriptForReading::Sessions::Own, path);
        EXPECT_NE(own.GetSessions(), &mgr);
        EXPECT_NE(own.File(), reader.File());
    }
    SetSessionManager(before);
}

// The copy is read in place of the file, keeps an envelope's extension,
// and goes with its folder after the session is given back.
TEST_F(TxReaderTest, PrivateCopyIsReadAndRemoved)
{
    const std::string path = Write("Depo.ptx", 3);
    std::string copy;
    std::string folder;
    {
        OpenTranscriptForReading reader(&mgr);
        CTXFile* file = reader.OpenPrivateCopy(path, OpenTranscriptForReading::CopyNameFor("~pr", path));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetPageCount(), 3);
        copy = reader.Path();
        folder = reader.CopyFolder();
        EXPECT_TRUE(reader.IsCopy());
        EXPECT_EQ(copy, folder + "/~pr.ptx");
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(qvtest::ReadText(copy), qvtest::ReadText(path));
        // A closed session leaves the copy; OpenPath reads it again.
        reader.Close();
        EXPECT_TRUE(qvtest::Exists(copy));
        EXPECT_NE(reader.OpenPath(), nullptr);
    }
    EXPECT_FALSE(qvtest::Exists(copy));
    EXPECT_FALSE(qvtest::Exists(folder));
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
    EXPECT_TRUE(qvtest::Exists(path));

    EXPECT_EQ(OpenTranscriptForReading::CopyNameFor("~tt", "/a.b/Depo.EXE"), "~tt.EXE");
    EXPECT_EQ(OpenTranscriptForReading::CopyNameFor("~tt", "/a.b/Depo"), "~tt");
}

// A copy that fails midway is never read and leaves nothing; the file is
// untouched.
TEST_F(TxReaderTest, FailedCopyOpensNothing)
{
    const std::string path = Write("Depo.ptx");
    const std::string original = qvtest::ReadText(path);
    for (platform::fs::Op op : {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        OpenTranscriptForReading reader(&mgr);
        {
            platform::fs::FaultyFileSystem faults;
            faults.FailNth(op, 1, ENOSPC, "~pr");
            EXPECT_EQ(reader.OpenPrivateCopy(path, "~pr.ptx"), nullptr);
        }
        EXPECT_EQ(reader.CopyError(), ENOSPC);
        EXPECT_TRUE(reader.Path().empty());
        EXPECT_FALSE(qvtest::Exists(reader.CopyFolder() + "/~pr.ptx"));
        EXPECT_EQ(qvtest::ReadText(path), original);
    }
    EXPECT_EQ(mgr.GetFirstFile(), nullptr);
}

// A control that takes the session gives it back itself; the reader keeps
// the copy until it ends.
TEST_F(TxReaderTest, TakenSessionIsNotGivenBackTwice)
{
    const std::string path = Write("Depo.ptx");
    OpenTranscriptForReading reader(&mgr);
    ASSERT_NE(reader.OpenPrivateCopy(path, "~tt.ptx"), nullptr);
    CTXFile* taken = reader.TakeFile();
    EXPECT_EQ(reader.File(), nullptr);
    EXPECT_EQ(taken->GetHoldCount(), 1);
    reader.Close();
    EXPECT_TRUE(mgr.IsOpenSession(taken));
    mgr.CloseSession(taken);
    EXPECT_TRUE(qvtest::Exists(reader.Path()));
    reader.Reset();
    EXPECT_TRUE(reader.Path().empty());
}

}  // namespace
