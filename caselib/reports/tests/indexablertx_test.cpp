#include "caselib/reports/indexablertx.h"

#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/reports/percasemakers.h"
#include "search/rtxfileindexer.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using bnd::CIndexableRTXFileFactory;

// A running session's transcript, held only in memory.
class IndexableRTXTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = m_dir.Path() + "/session.txt";
        qvtest::WriteText(text, "");
        m_file.SetFileName(text);
    }
    void Add(const std::string& text)
    {
        TextLineClass line;
        line.SetText(text);
        m_file.AddLine(&line, 0, nullptr);
    }
    // Every line the indexer takes from the source, as "page:line text".
    std::vector<std::string> Indexed(IRealtimeTranscriptSource* source, const std::string& path)
    {
        CRtxFileIndexer indexer(source);
        std::vector<std::string> lines;
        if (!indexer.Open(path))
            return {"<not opened>"};
        const char* text = nullptr;
        bool speech = false;
        uint8_t kind = 0, line = 0, printedLine = 0;
        uint16_t page = 0, printedPage = 0;
        while (indexer.GetNextLine(text, speech, kind, page, line, printedPage, printedLine))
            lines.push_back(std::to_string(page) + ":" + std::to_string(line) + " " + (text ? text : ""));
        EXPECT_TRUE(indexer.Close());
        return lines;
    }

    qvtest::TempDir m_dir{"qvindexrtx-"};
    CTranscriptFileQVRT m_file{3};
};

// The build reads the session's lines from memory, found by the name the
// index keeps for it (its extension aside).
TEST_F(IndexableRTXTest, TheIndexerReadsTheSessionsInMemoryLines)
{
    Add("Q.  Where were you?");
    Add("A.  With the okapi.");
    CIndexableRTXFileFactory factory;
    EXPECT_FALSE(factory.HasFiles());
    factory.RegisterFile(&m_file, "eeee1111-0000-0000-0000-000000000001");
    EXPECT_TRUE(factory.HasFiles());
    EXPECT_TRUE(factory.IsRegistered("eeee1111-0000-0000-0000-000000000001"));
    EXPECT_EQ(factory.GetFile("eeee1111-0000-0000-0000-000000000001.rtx"), &m_file);
    EXPECT_EQ(factory.GetFile("other.rtx"), nullptr);
    EXPECT_EQ(Indexed(&factory, "eeee1111-0000-0000-0000-000000000001.rtx"),
              (std::vector<std::string>{"0:1 Q.  Where were you?", "0:2 A.  With the okapi."}));

    // A line that arrives later is read by the next pass.
    Add("Q.  And then?");
    EXPECT_EQ(Indexed(&factory, "eeee1111-0000-0000-0000-000000000001.rtx").size(), 3u);

    factory.UnregisterFile("eeee1111-0000-0000-0000-000000000001");
    EXPECT_FALSE(factory.HasFiles());
    EXPECT_EQ(Indexed(&factory, "eeee1111-0000-0000-0000-000000000001.rtx"),
              (std::vector<std::string>{"<not opened>"}));
}

// While the writer holds the realtime mutex no line is read: the pass
// ends early and reads nothing.
TEST_F(IndexableRTXTest, NoLineIsReadWhileTheWriterHoldsTheMutex)
{
    Add("A.  Hidden while held.");
    CIndexableRTXFileFactory factory;
    factory.SetReaderWait(20);
    factory.RegisterFile(&m_file, "held");
    std::atomic<bool> taken{false}, done{false};
    std::thread writer([&] {
        ASSERT_TRUE(m_file.LockForReading(platform::namedmutex::kInfinite));
        taken = true;
        while (!done)
            std::this_thread::yield();
        m_file.UnlockForReading();
    });
    while (!taken)
        std::this_thread::yield();
    const std::vector<std::string> lines = Indexed(&factory, "held.rtx");
    done = true;
    writer.join();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Hidden"), std::string::npos) << line;
    EXPECT_EQ(Indexed(&factory, "held.rtx"), (std::vector<std::string>{"0:1 A.  Hidden while held."}));
}

// A transcript nobody registered is read from the session manager's
// running session of its path, which the reader holds while it reads.
TEST_F(IndexableRTXTest, AnUnregisteredSessionIsReadFromTheSessionManager)
{
    CRTSessionManager sessions;
    const std::string path = m_dir.Path() + "/ffff-0001.rtx";
    ASSERT_EQ(sessions.CreateRtSession(path, 4), 1);
    CTranscriptFileQVRT* file = sessions.GetRealTimeFile(path);
    ASSERT_NE(file, nullptr);
    TextLineClass line;
    line.SetText("A.  From the session.");
    file->AddLine(&line, 0, nullptr);
    CIndexableRTXFileFactory factory([&sessions] { return &sessions; });
    EXPECT_EQ(factory.GetFile(path), nullptr);
    EXPECT_EQ(Indexed(&factory, path), (std::vector<std::string>{"0:1 A.  From the session."}));
    EXPECT_EQ(Indexed(&factory, m_dir.Path() + "/none.rtx"), (std::vector<std::string>{"<not opened>"}));
    // The reader let its hold go: ours is the last, and ends the session.
    ASSERT_NE(sessions.FindSession(path), nullptr);
    EXPECT_EQ(sessions.FindSession(path)->m_refCount, 1);
    sessions.ReleaseRealTimeFile(path);
    EXPECT_EQ(sessions.FindSession(path), nullptr);
}

}  // namespace

namespace {

// The project manager registers this factory for every open case.
TEST(IndexableRTXMakersTest, TheCaseMakersMakeTheFactory)
{
    const bnd::SPerCaseManagerMakers saved = bnd::GetPerCaseManagerMakers();
    bnd::InstallReportsPerCaseMakers();
    ASSERT_TRUE(bnd::GetPerCaseManagerMakers().realtimeFileFactory);
    auto made = bnd::GetPerCaseManagerMakers().realtimeFileFactory();
    EXPECT_NE(dynamic_cast<bnd::CIndexableRTXFileFactory*>(made.get()), nullptr);
    bnd::SetPerCaseManagerMakers(saved);
}

}  // namespace
