// The realtime session manager: sessions found by path, shared by count,
// ended by the last release (the text file deleted unless spared), refused
// deletes and moves, and a leftover text file read into a new session.
#include "caselib/realtime/rtsessmgr.h"

#include "caselib/realtime/rtfile.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "transcript/txfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <string>

namespace {

// Each test gets a new temporary folder with an empty Transcripts directory; m_path names a file
// in it that does not exist until a test or a session creates it.
class RtSessMgrTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.Path() + "/Transcripts/ABC-123.rtx";
        std::filesystem::create_directories(m_dir.Path() + "/Transcripts");
    }
    static bool Exists(const std::string& p) { return std::filesystem::exists(p); }

    qvtest::TempDir m_dir{"qvrtsess-"};
    // Uses m_dir's path, so it must stay declared after m_dir.
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path() + "/registry"};
    std::string m_path;
};

TEST_F(RtSessMgrTest, PathsAreFoundWithoutRegardToCase)
{
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    EXPECT_TRUE(Exists(m_path));  // a new session starts from an empty text file
    CQVRTSession* session = mgr.FindSession(m_path);
    ASSERT_NE(session, nullptr);

    std::string upper = m_path;
    upper.replace(upper.size() - 11, 11, "ABC-123.RTX");
    // Folder and file name both differ in case from m_path, yet the same session object must come
    // back.
    EXPECT_EQ(mgr.FindSession(m_dir.Path() + "/transcripts/abc-123.rtx"), session);
    EXPECT_EQ(mgr.FindSession("ABC-123.RTX"), session);  // a bare name matches the end
    // The extension takes part in the match: the same name with .ptx is another file.
    EXPECT_EQ(mgr.FindSession(m_dir.Path() + "/Transcripts/ABC-123.ptx"), nullptr);
    EXPECT_EQ(mgr.FindSession("other.rtx"), nullptr);
    EXPECT_TRUE(CRTSessionManager::IsRealtimePath("x/y.RtX"));
    // Only the end of the path decides; .rtx on a folder does not count.
    EXPECT_FALSE(CRTSessionManager::IsRealtimePath("x.rtx/y"));
    EXPECT_EQ(mgr.VerifyChecksum("abc-123.rtx"), 1);
}

TEST_F(RtSessMgrTest, TheLastReleaseEndsTheSessionAndDeletesItsTextFile)
{
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    CTranscriptFileQVRT* file = mgr.GetRealTimeFile(m_path);
    ASSERT_NE(file, nullptr);
    // A second request gives the same file but adds a hold. Creating the session takes none, so
    // the count goes 0, 1, 2 here, the first release leaves 1 and the second ends the session.
    EXPECT_EQ(mgr.GetRealTimeFile(m_path), file);
    EXPECT_EQ(file->GetSessionNumber(), 7);
    mgr.ReleaseRealTimeFile(m_path);
    ASSERT_NE(mgr.FindSession(m_path), nullptr);
    EXPECT_EQ(mgr.FindSession(m_path)->m_refCount, 1);
    mgr.ReleaseRealTimeFile(m_path);
    EXPECT_EQ(mgr.FindSession(m_path), nullptr);
    EXPECT_FALSE(Exists(m_path));

    // Spared: the session ends but its text stays.
    ASSERT_EQ(mgr.CreateRtSession(m_path, 8), 1);
    // The new session needs a holder, so that the release below is the last one.
    ASSERT_NE(mgr.GetRealTimeFile(m_path), nullptr);
    mgr.ReleaseRealTimeFile(m_path, true);
    EXPECT_EQ(mgr.FindSession(m_path), nullptr);
    EXPECT_TRUE(Exists(m_path));

    mgr.ReleaseRealTimeFile("nothing.rtx");  // unregistered: ignored
}

TEST_F(RtSessMgrTest, OpenAndCloseGoThroughTheSessions)
{
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    // Opening counts as a hold: the single CloseSession below is enough to end the session.
    CTXFile* file = mgr.OpenSession(m_path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(mgr.IsOpenSession(file));
    EXPECT_EQ(file->GetFileName(), m_path);  // readers see the session's path
    // CloseSession takes the pointer by reference and clears it, so it needs a variable even for
    // the null case, which counts as success.
    CTXFile* none = nullptr;
    EXPECT_TRUE(mgr.CloseSession(none));
    EXPECT_TRUE(mgr.CloseSession(file));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(mgr.FindSession(m_path), nullptr);
    // Opening finds existing sessions only; it does not create one for an unknown path.
    EXPECT_EQ(mgr.OpenSession(m_path), nullptr);
}

TEST_F(RtSessMgrTest, AHeldSessionIsNotDestroyedDeletedOrMoved)
{
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    // One hold is what makes the destroy, the delete and the move below refuse.
    ASSERT_NE(mgr.GetRealTimeFile(m_path), nullptr);
    {
        // Must exist before the refused destroy, whose log lines it is to catch.
        qvtest::LogWatch log(0);
        EXPECT_EQ(mgr.DestroyRtSession(m_path), 0);
        EXPECT_NE(log.Text().find("CRTSessionManager::DestroyRtSession - Failed: " + m_path), std::string::npos);
        EXPECT_NE(log.Text().find("m_nRefCount Was Not Zero. ***"), std::string::npos);
    }
    bool denied = false;
    EXPECT_FALSE(mgr.DeleteTranscript(m_path, denied));
    EXPECT_TRUE(denied);
    EXPECT_TRUE(Exists(m_path));
    // Reset so that the check after the move proves MoveTranscript set the flag itself, not that
    // it was left over from the delete.
    denied = false;
    EXPECT_FALSE(mgr.MoveTranscript(m_path, m_dir.Path() + "/moved.rtx", denied));
    EXPECT_TRUE(denied);

    // Unheld: deleted with its file.
    mgr.ReleaseRealTimeFile(m_path, true);
    // The spared release ended the first session but left its text, so this one starts on an
    // existing file and has no holder.
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    EXPECT_TRUE(mgr.DeleteTranscript(m_path, denied));
    // The flag was still true from the refused move, so DeleteTranscript has to clear it on
    // success.
    EXPECT_FALSE(denied);
    EXPECT_FALSE(Exists(m_path));
    EXPECT_EQ(mgr.FindSession(m_path), nullptr);
}

TEST_F(RtSessMgrTest, CloseAllDeletesHeldSessions)
{
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    // The hold matters: DestroyRtSession would refuse this session, while CloseAll drops it
    // whatever its count.
    ASSERT_NE(mgr.GetRealTimeFile(m_path), nullptr);
    mgr.CloseAll();
    EXPECT_EQ(mgr.FindSession(m_path), nullptr);
    EXPECT_TRUE(Exists(m_path));  // only a release deletes the text
}

TEST_F(RtSessMgrTest, PageCountsAndNumbersComeFromTheSession)
{
    CRTSessionManager mgr;
    // Without a session for the path the answer is 0, not an error.
    EXPECT_EQ(mgr.GetPageCount(m_path, CTranscriptKey()), 0);
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    CTranscriptFileQVRT* file = mgr.GetRealTimeFile(m_path);
    ASSERT_NE(file, nullptr);
    // With two lines to a page, a and b fill the first and c starts the second: two pages, and
    // index 1, counted from zero, is page number 2.
    file->SetLinesPerPage(2);
    TextLineClass line;
    for (const char* t : {"a", "b", "c"}) {
        line.SetText(t);
        file->AddLine(&line, 0, nullptr);
    }
    EXPECT_EQ(mgr.GetPageCount(m_path, CTranscriptKey()), 2);
    EXPECT_EQ(mgr.GetPageNumber(m_path, 1, CTranscriptKey()), 2u);
    mgr.ReleaseRealTimeFile(m_path);
}

// A text file left by an earlier process: lines (251 after each) and a page
// break (form feed and four digits), written here byte by byte.
TEST_F(RtSessMgrTest, ALeftoverTextFileIsKeptAndRead)
{
    // The literal is split after \x0C because a hex escape takes every hex digit that follows; in
    // one piece it would swallow the 0009.
    std::string bytes = "first\xFBsecond\xFB\x0C" "0009third\xFB";
    qvtest::WriteText(m_path, bytes);
    CRTSessionManager mgr;
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    // Creating the session must not empty a text that is already there, as the lines in it are
    // read back below.
    EXPECT_EQ(qvtest::ReadText(m_path), bytes);
    CTranscriptFileQVRT* file = mgr.GetRealTimeFile(m_path);
    ASSERT_NE(file, nullptr);
    // The qualified name calls the base class's version, without virtual dispatch.
    ASSERT_EQ(file->CTranscriptFileRT::GetPageCount(), 2);
    // The number comes from the digits after the form feed: the second page is 9, not 2.
    EXPECT_EQ(file->GetPageNumber(1), 9u);
    CTranscriptPageRT* page = file->GetTranscript().GetFirstPage();
    ASSERT_NE(page, nullptr);
    // The break follows "second", so the first page holds two lines and "third" falls on the next.
    ASSERT_EQ(page->GetLineCountRT(), 2);
    EXPECT_EQ(page->GetFirstLineRT()->GetTextView(), "first");
    ASSERT_NE(page->GetNextPage(), nullptr);
    EXPECT_EQ(page->GetNextPage()->GetLastLineRT()->GetTextView(), "third");
    mgr.ReleaseRealTimeFile(m_path, true);
}

}  // namespace

namespace {

// A window following a realtime file: what it was sent, and whether the
// session could already be found when 1038 came.
class StandInWindow : public IRtWindow {
public:
    StandInWindow(CRTSessionManager* mgr, std::string path) : m_mgr(mgr), m_path(std::move(path)) {}
    intptr_t OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        seen.push_back({message, wParam, lParam});
        // Looked up while the message is being handled, so true means the session was registered
        // before the window was told. Each message overwrites it, and without a manager it stays
        // false.
        registered = m_mgr && m_mgr->FindSession(m_path) != nullptr;
        return 0;
    }
    struct Msg {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        // Lets the tests compare whole message lists, order and length included.
        bool operator==(const Msg& o) const
        {
            return message == o.message && wParam == o.wParam && lParam == o.lParam;
        }
    };
    std::vector<Msg> seen;
    bool registered = false;

private:
    // Not owned; may be null, as in the window limit test below.
    CRTSessionManager* m_mgr;
    std::string m_path;
};

TEST_F(RtSessMgrTest, TheFilesWindowsAreToldOnceTheSessionIsRegistered)
{
    CRTSessionManager mgr;
    StandInWindow first(&mgr, m_path);
    StandInWindow second(&mgr, m_path);
    // The hook runs inside CreateRtSession, before the windows are told: those added here already
    // get the registration message.
    mgr.SetNewFileHook([&](CTranscriptFileQVRT& file) {
        EXPECT_TRUE(file.AddWindow(&first));
        EXPECT_FALSE(file.AddWindow(&first));  // each window once
        EXPECT_TRUE(file.AddWindow(&second));
    });
    ASSERT_EQ(mgr.CreateRtSession(m_path, 7), 1);
    const std::vector<StandInWindow::Msg> once{{kRtFileSessionRegistered, 0, 0}};
    EXPECT_EQ(first.seen, once);
    EXPECT_EQ(second.seen, once);
    EXPECT_TRUE(first.registered);

    // Holding the file sends nothing more; a window that left hears nothing.
    CTranscriptFileQVRT* file = mgr.GetRealTimeFile(m_path);
    ASSERT_NE(file, nullptr);
    file->RemoveWindow(&first);
    // Sent after the first window left, so its list stays at one message while the second's grows
    // to two.
    file->SendToWindows(1040, 3, 4);
    EXPECT_EQ(first.seen, once);
    EXPECT_EQ(second.seen.size(), 2u);
    mgr.ReleaseRealTimeFile(m_path);
}

TEST(RtFileWindowsTest, AFileListsAtMostTenWindows)
{
    CTranscriptFileQVRT file(1);
    // Made at full size and never grown, because the file is given the addresses of its elements.
    std::vector<StandInWindow> windows(11, StandInWindow(nullptr, ""));
    for (size_t i = 0; i < kRtFileMaxWindows; ++i)
        EXPECT_TRUE(file.AddWindow(&windows[i]));
    // The loop filled places 0 to 9, so the window at index 10 is the eleventh and is turned away.
    EXPECT_FALSE(file.AddWindow(&windows[10]));
    EXPECT_FALSE(file.AddWindow(nullptr));
    file.SendToWindows(kRtFileSessionRegistered, 0, 0);
    // The last window accepted is still reached, and the refused one hears nothing.
    EXPECT_EQ(windows[9].seen.size(), 1u);
    EXPECT_TRUE(windows[10].seen.empty());
}

}  // namespace
