// A build through the local manager with Qt's event loop as its parent
// window: the caller waits on the user-interface thread, which keeps
// handling its events (a timer fires meanwhile), and the build's events are
// heard there.
#include "caselib/reports/ui/wordindexwindow.h"

#include "binderdb/contentfiles.h"
#include "caselib/reports/qvwordindexmanager.h"
#include "caselib/reports/tests/reportfixture.h"
#include "testsupport/env.h"
#include "transcript/tests/ptxfixture.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

// Hands the manager a real Qt window. The window belongs to the thread that makes the Owner, so
// the test builds it on the thread that later waits.
class Owner : public bnd::IWordIndexManagerDelegate {
public:
    bnd::IWordIndexWindow* GetParentWindow() override { return &window; }
    bnd::CQtWordIndexWindow window;
};

// Records the code of the two build events and whether they arrive on the thread that made the
// listener. It has to be constructed on the test's own thread, since mainThread is taken at
// construction.
class Listener : public CEventConsumer {
public:
    Listener() {
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildStarting);
        Subscribe(CWordIndexEvent::kType, CWordIndexEvent::eBuildFinished);
    }
    void Consume(CDrxEvent* event) override {
        codes.push_back(event->GetCode());
        // Once false it stays false, so a single event heard on another thread fails the test.
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    }
    std::string ConsumerName() const override { return "WordIndexWindowListener"; }
    std::vector<int32_t> codes;
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
};

class WordIndexWindowTest : public reptest::ReportCaseTest {};

TEST_F(WordIndexWindowTest, AWaitedBuildKeepsTheEventLoopRunning) {
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    const std::string noise = m_dir.Path() + "/noise-words.txt";
    ASSERT_TRUE(ptxfixture::WriteFile(noise, {'t', 'h', 'e', '\r', '\n'}));
    bnd::CQVSearchClientMgr::SetNoiseWordFile(noise);
    Sqlite("INSERT INTO WIVersion (Version, Minor) VALUES (2, 2);"
           "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, Date, DocumentType, Name, Comment, Deponent,"
           " DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (1,"
           " 'baba1111-0000-0000-0000-000000000001', 0, NULL, 0, 'T', '', '', '', '', '', '', '', '');");
    {
        using namespace ptxfixture;
        Spec spec;
        Record record;
        record.lines = {{1, "Q.  Did you see the zebracorn?", {}}, {2, "A.  I did.", {}}};
        record.classes = {0x1002, 0x1004};
        // The page's file must be named after the GUID inserted above plus ".ptx".
        spec.pages.push_back({1, EncodeRecord(record), {}, 0});
        const std::string folder = CBinderContentFiles(m_project).GetTranscriptFolder();
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFile(folder + "baba1111-0000-0000-0000-000000000001.ptx", Build(spec, m_dir.Path())));
    }
    Open();
    Owner owner;
    Listener listener;
    {
        // The inner scope ends the manager before listener and owner, whose window it uses.
        bnd::CQVWordIndexManager manager(&Db(), &owner, nullptr, nullptr);
        bool ticked = false;
        // A timer of zero length fires only when an event loop runs, so ticked stays false if
        // UpdateIndex blocks without pumping.
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        ASSERT_TRUE(manager.UpdateIndex(true, false, true, false));
        EXPECT_TRUE(ticked);  // the loop ran while the caller waited
        auto engine = manager.GetSearchClient();
        uint32_t count = 0;
        ASSERT_EQ(engine->SearchCount("zebracorn", count, 0, 0x3F), ESCR_OK);
        EXPECT_EQ(count, 1u);
        // The end of the wait and the finished event reach this thread separately, so the loop
        // runs on until both codes have been heard. There is no time limit here.
        owner.window.PumpUntil([&listener] { return listener.codes.size() >= 2; });
    }
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{12, 13}));
    EXPECT_TRUE(listener.onMainThread);
    // The noise-word file is set through a static call and would otherwise still name a file in
    // this test's folder.
    bnd::CQVSearchClientMgr::SetNoiseWordFile({});
}

}  // namespace
