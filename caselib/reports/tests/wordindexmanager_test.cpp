// The local case's word-index manager over a case made by the case creator:
// transcripts put in with sqlite3 and written as files, the index built
// through the manager's queue and thread and searched. The parent window of
// the tests queues the build thread's messages and handles them when the
// test pumps, as the user-interface thread does.
#include "caselib/reports/qvraswordindexmanager.h"
#include "caselib/reports/qvwordindexmanager.h"

#include "base/caughtexception.h"
#include "binderdb/contentfiles.h"
#include "binderdb/datagroup.h"
#include "caselib/framework/annotevent.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/options.h"
#include "caselib/framework/optionscontroller.h"
#include "caselib/framework/replicationevents.h"
#include "binderdb/wordindexdelegate.h"
#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/reports/indexablertx.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/reportmanager.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "caselib/reports/tests/reportfixture.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "search/searchclient.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "transcript/tests/ptxfixture.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace {

using bnd::CQVWordIndexManager;
using bnd::SWordIndexMessage;

// How long a test waits for the build thread.
constexpr std::chrono::seconds kPumpBound{60};
constexpr std::chrono::seconds kHoldBound{30};

// The user-interface thread's message queue.
class TestWindow : public bnd::IWordIndexWindow {
public:
    void PostWordIndexMessage(SWordIndexMessage message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(message));
        m_cv.notify_all();
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
        m_cv.notify_all();
    }
    // The manager's waits have no end of their own; a test's ends the program
    // with a message after kPumpBound rather than hanging (the manager's
    // waiter cannot be let go while the build thread may still signal it).
    void PumpUntil(const std::function<bool()>& done) override {
        if (!PumpUntilDeadline(done, std::chrono::steady_clock::now() + kPumpBound)) {
            std::fprintf(stderr, "a wait of the word index manager did not end within %lld s\n",
                         static_cast<long long>(kPumpBound.count()));
            std::abort();
        }
    }
    bool PumpUntilFor(const std::function<bool()>& done, uint32_t timeoutMs) override {
        return PumpUntilDeadline(done, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    }
    bool PumpUntilDeadline(const std::function<bool()>& done,
                           std::optional<std::chrono::steady_clock::time_point> deadline) {
        for (;;) {
            std::deque<SWordIndexMessage> batch;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                batch.swap(m_queue);
                m_bWoken = false;
            }
            for (auto& message : batch) {
                m_handled.push_back(message.message);
                if (message.message != SWordIndexMessage::kFireEvent)
                    m_reports.push_back(message.text);
                bnd::DeliverWordIndexMessage(message);
            }
            if (done())
                return true;
            std::unique_lock<std::mutex> lock(m_mutex);
            auto ready = [this] { return !m_queue.empty() || m_bWoken; };
            if (!deadline)
                m_cv.wait(lock, ready);
            else if (!m_cv.wait_until(lock, *deadline, ready))
                return done();
        }
    }
    // Handles what is queued now.
    void PumpPending() {
        PumpUntil([] { return true; });
    }

    std::vector<int32_t> m_handled;
    std::vector<std::string> m_reports;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<SWordIndexMessage> m_queue;
    bool m_bWoken = false;
};

class Owner : public bnd::IWordIndexManagerDelegate {
public:
    bnd::IWordIndexWindow* GetParentWindow() override { return &window; }
    TestWindow window;
};

// The word-index events as the user-interface thread hears them.
class Listener : public CEventConsumer {
public:
    Listener() {
        for (int32_t code : {9, 12, 13})
            Subscribe(CWordIndexEvent::kType, code);
    }
    void Consume(CDrxEvent* event) override {
        auto* wi = dynamic_cast<CWordIndexEvent*>(event);
        codes.push_back(event->GetCode());
        silent.push_back(wi && wi->m_bSilent);
        threads.push_back(std::this_thread::get_id());
    }
    std::string ConsumerName() const override { return "WordIndexListener"; }
    std::vector<int32_t> codes;
    std::vector<bool> silent;
    std::vector<std::thread::id> threads;
};

// A progress display that holds the build at its first position report
// until the test lets it go, and then answers cancel when asked to.
class HoldingDisplay : public CBuildProgress {
public:
    void SetPosition(int32_t, int32_t, int32_t* cancel) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_nPositions;
        if (m_bHold) {
            m_bHeld = true;
            m_cv.notify_all();
            // A test that fails before it lets the build go does not hang.
            if (!m_cv.wait_for(lock, kHoldBound, [this] { return !m_bHold; })) {
                ADD_FAILURE() << "the build was held for " << kHoldBound.count() << " s and let go";
                m_bHold = false;
            }
        }
        if (m_bCancel && cancel) {
            *cancel = 1;
            m_bCancel = false;  // the one build asked
        }
    }
    void HoldNext() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHold = true;
        m_bHeld = false;
    }
    // False when the build did not reach the hold within kHoldBound.
    [[nodiscard]] bool WaitHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kHoldBound, [this] { return m_bHeld; });
    }
    void Release(bool cancel) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancel = cancel;
        m_bHold = false;
        m_cv.notify_all();
    }
    int Positions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nPositions;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bHold = false, m_bHeld = false, m_bCancel = false;
    int m_nPositions = 0;
};

constexpr int32_t kAllKinds = 0x3F;

// One row of a saved result-set file, read field by field (little-endian).
struct ResultFileRow {
    uint32_t subItemId;
    uint32_t itemId;
    uint16_t kind;
    uint16_t page;
    uint32_t locations[4];
};

std::vector<ResultFileRow> ReadResultFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(in.good() || in.eof()) << path;
    EXPECT_EQ(bytes.size() % 28, 0u) << path;
    auto word = [&bytes](size_t at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return value;
    };
    std::vector<ResultFileRow> rows;
    for (size_t at = 0; at + 28 <= bytes.size(); at += 28) {
        ResultFileRow row{};
        row.subItemId = word(at, 4);
        row.itemId = word(at + 4, 4);
        row.kind = static_cast<uint16_t>(word(at + 8, 2));
        row.page = static_cast<uint16_t>(word(at + 10, 2));
        for (size_t n = 0; n < 4; ++n)
            row.locations[n] = word(at + 12 + 4 * n, 4);
        rows.push_back(row);
    }
    return rows;
}

class WordIndexManagerTest : public reptest::ReportCaseTest {
protected:
    void SetUp() override {
        reptest::ReportCaseTest::SetUp();
        m_registry = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        const std::string noise = m_dir.Path() + "/noise-words.txt";
        ASSERT_TRUE(ptxfixture::WriteFile(noise, {'t', 'h', 'e', '\r', '\n'}));
        bnd::CQVSearchClientMgr::SetNoiseWordFile(noise);
    }
    void TearDown() override {
        m_manager.reset();
        bnd::CQVSearchClientMgr::SetNoiseWordFile({});
        reptest::ReportCaseTest::TearDown();
    }

    // A transcript row and its file, the word on its last of pages pages
    // (twice: on both its lines).
    void AddTranscript(int id, const std::string& guid, const std::string& word, uint32_t pages = 2,
                       bool realtime = false, bool twice = false) {
        Sqlite("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, Date, DocumentType, Name, Comment, Deponent,"
               " DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES (" +
               std::to_string(id) + ", '" + guid + "', " + (realtime ? "1" : "0") +
               ", NULL, 0, 'T', '', '', '', '', '', '', '', '');");
        using namespace ptxfixture;
        Spec spec;
        for (uint32_t n = 1; n <= pages; ++n) {
            Record record;
            record.lines = {{1, twice && n == pages ? "Q.  Was the " + word + " there?"
                                                    : "Q.  Where were you on the night of the fourteenth?", {}},
                            {2, n == pages ? "A.  I saw the " + word + " by the door." : "A.  At home, I said.", {}}};
            record.classes = {0x1002, 0x1004};
            spec.pages.push_back({n, EncodeRecord(record), {}, 0});
        }
        const std::string folder = CBinderContentFiles(m_project).GetTranscriptFolder();
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteFile(folder + guid + ".ptx", Build(spec, m_dir.Path())));
    }

    // A case whose index bookkeeping is of the current version.
    void OpenCurrent() {
        Sqlite("INSERT INTO WIVersion (Version, Minor) VALUES (2, 2);");
        Open();
    }

    void MakeManager(CBuildProgress* background = nullptr, CBuildProgress* shown = nullptr) {
        m_manager = std::make_unique<CQVWordIndexManager>(&Db(), &m_owner, background, shown);
    }

    // The hits of the word in the index as it stands.
    uint32_t Hits(const std::string& word) {
        auto engine = m_manager->GetSearchClient();
        uint32_t count = 0;
        EXPECT_EQ(engine->SearchCount(word, count, 0, kAllKinds), ESCR_OK) << word;
        return count;
    }

    Owner m_owner;
    Listener m_listener;
    std::unique_ptr<qvtest::ScopedEnv> m_registry;
    std::unique_ptr<CQVWordIndexManager> m_manager;
};

TEST_F(WordIndexManagerTest, RebuildThroughTheQueueIndexesTheCaseAndIsSearched) {
    AddTranscript(1, "aaaa1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(2, "aaaa1111-0000-0000-0000-000000000002", "quagga");
    AddTranscript(3, "aaaa1111-0000-0000-0000-000000000003", "okapi", 2, true);  // realtime: not a .ptx
    OpenCurrent();
    MakeManager();
    // A waited rebuild reconciles the document list, then builds.
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    EXPECT_EQ(Hits("zebracorn"), 1u);
    EXPECT_EQ(Hits("quagga"), 1u);
    EXPECT_EQ(Hits("okapi"), 0u);

    // The document list as an outside reader sees it.
    EXPECT_EQ(Sqlite("SELECT LocalId, Type, Status, Name FROM WIDocuments ORDER BY LocalId;"),
              "1|1|2|aaaa1111-0000-0000-0000-000000000001.ptx\n"
              "2|1|2|aaaa1111-0000-0000-0000-000000000002.ptx\n");
    // The build announced its start and end on the user-interface thread.
    m_owner.window.PumpPending();
    ASSERT_GE(m_listener.codes.size(), 2u);
    EXPECT_EQ(m_listener.codes[0], 12);
    EXPECT_EQ(m_listener.codes[1], 13);
    for (const auto& id : m_listener.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(m_manager->IsBuilding());
    EXPECT_TRUE(m_manager->WaitForBuild(bnd::CWordIndexManager::kNoTimeLimit, false));
}

// A quick search runs through a report engine over the index; its result
// set goes to the report manager and the next search lets it go.
TEST_F(WordIndexManagerTest, SearchTermKeepsTheQuickSearchResults) {
    AddTranscript(1, "dddd1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(2, "dddd1111-0000-0000-0000-000000000002", "quagga");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    ASSERT_TRUE(m_manager->SearchTerm("zebracorn"));
    CSearchResultSetFromDB* first = m_manager->GetResultSet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_TRUE(m_manager->IsResultFileOpen());
    const std::string file = m_manager->GetResultFile();
    const std::string results = CBinderContentFiles(m_project).GetResultsFolder() + "/";
    ASSERT_EQ(file.rfind(results, 0), 0u) << file;
    ASSERT_EQ(file.substr(file.size() - 4), ".dat");
    // The set is the report manager's, under the result file's name.
    const std::string name = file.substr(results.size(), file.size() - results.size() - 4);
    EXPECT_EQ(CReportManager::GetInstance().Find(name), first);
    // The file as a reader of saved result sets sees it: one row of 28
    // bytes (sub-item id, item id, kind, page, four locations) per hit.
    std::vector<ResultFileRow> rows = ReadResultFile(file);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].itemId, 1u);
    EXPECT_EQ(rows[0].kind, NDocumentsTbl::eFilePTX);
    const SResultSetRowEx* hit = first->First();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(rows[0].locations[0], hit->position);
    EXPECT_EQ(rows[0].locations[1], hit->position2);
    EXPECT_NE(rows[0].locations[0], 0u);

    ASSERT_TRUE(m_manager->SearchTerm("quagga"));
    EXPECT_NE(m_manager->GetResultFile(), file);
    EXPECT_EQ(CReportManager::GetInstance().Find(name), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the previous result file goes with its results";
    rows = ReadResultFile(m_manager->GetResultFile());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].itemId, 2u);
    // A query the engine refuses keeps the previous results.
    CSearchResultSetFromDB* second = m_manager->GetResultSet();
    EXPECT_FALSE(m_manager->SearchTerm("("));
    EXPECT_EQ(m_manager->GetResultSet(), second);
    const std::string last = m_manager->GetResultFile();
    m_manager->CloseResultFile();
    EXPECT_EQ(m_manager->GetResultSet(), nullptr);
    EXPECT_FALSE(m_manager->IsResultFileOpen());
    EXPECT_FALSE(std::filesystem::exists(last));
}

// A result file the disk refuses fails the search; nothing is left open
// and no part of the file is there.
TEST_F(WordIndexManagerTest, SearchTermFailsWhenTheResultFileCannotBeWritten) {
    AddTranscript(1, "dede1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC, ".dat");
        EXPECT_FALSE(m_manager->SearchTerm("zebracorn"));
    }
    EXPECT_EQ(m_manager->GetResultSet(), nullptr);
    EXPECT_FALSE(m_manager->IsResultFileOpen());
    const std::string results = CBinderContentFiles(m_project).GetResultsFolder();
    for (const auto& entry : std::filesystem::directory_iterator(results))
        ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_TRUE(m_manager->SearchTerm("zebracorn")) << "the disk takes it again";
}

// The quick search over the case's index conflates as the user's
// AutoConflateSearchHits says: the two hits of one page are one group when
// it is set, and the set handed on says whether it is conflated.
TEST_F(WordIndexManagerTest, SearchTermConflatesAsTheUserChose) {
    AddTranscript(1, "fbfb1111-0000-0000-0000-000000000001", "zebracorn", 2, false, true);
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    const auto oldRoot = SettingsRootKeyPath();
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Quick Search Test"));
    for (const bool conflate : {false, true}) {
        SCOPED_TRACE(conflate ? "AutoConflateSearchHits set" : "AutoConflateSearchHits clear");
        CSearchOptionsCore stored;
        stored.AutoConflateSearchHits = conflate;
        stored.AutoConflateReportHits = !conflate;
        ASSERT_TRUE(stored.SaveAndNotify(false));
        ASSERT_TRUE(m_manager->SearchTerm("zebracorn"));
        CSearchResultSetFromDB* results = m_manager->GetResultSet();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->IsConflated(), conflate);
        EXPECT_EQ(results->GetRowCount(), 2u);
        EXPECT_EQ(results->GetGroupCount(), conflate ? 1u : 0u);
    }
    platform::registry::CloseStores();
    SetSettingsRootKeyPath(oldRoot);
}

// A search report over the case's own index: the rows of the hits, one per
// transcript that holds the word, reach the report table as transcript rows
// with the index's locations; a word the case does not hold gives none.
TEST_F(WordIndexManagerTest, SearchReportRunsOverTheCaseIndex) {
    AddTranscript(1, "fafa1111-0000-0000-0000-000000000001", "zebracorn", 3);
    AddTranscript(2, "fafa1111-0000-0000-0000-000000000002", "quagga");
    AddTranscript(3, "fafa1111-0000-0000-0000-000000000003", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    auto client = m_manager->GetSearchClient();
    ASSERT_TRUE(client);
    const std::string guid = "{fafa0000-0000-0000-0000-000000000009}";
    const std::string folder = m_dir.Path() + "/rep";
    std::filesystem::create_directories(folder);
    CReportEngineEx engine(&Db(), guid, folder.c_str(), nullptr, nullptr, false);
    CReportFilters filters;
    filters.dataGroup.SetAllNotes(true);
    filters.strSearchText = "zebracorn";
    const uint32_t switches = ESearchTypeSwitch::eTranscripts | ESearchTypeSwitch::eResearch |
                              ESearchTypeSwitch::eDocuments | ESearchTypeSwitch::ePleadings;
    EXPECT_EQ(engine.CountSearchHits(filters, client.get(), switches, nullptr), 2u);
    ASSERT_TRUE(engine.CreateSearchReport(guid, nullptr, &filters, client.get(), false, switches, nullptr));
    const std::string rows = Sqlite("SELECT ReportItemIndex || ':' || ItemType || ':' || ItemID || ':' ||"
                                    " (Location1 <> 0) FROM QVReportResultItems WHERE ReportGUID = '" +
                                    guid + "' ORDER BY ReportItemIndex;");
    EXPECT_EQ(rows, "0:1:1:1\n1:1:3:1\n");

    filters.strSearchText = "okapi";
    ASSERT_TRUE(engine.CreateSearchReport(guid, nullptr, &filters, client.get(), false, switches, nullptr));
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM QVReportResultItems WHERE ReportGUID = '" + guid + "';"), "0\n");
}

// Without an index that opens the search is refused.
TEST_F(WordIndexManagerTest, SearchTermNeedsAReadyIndex) {
    Sqlite("INSERT INTO WIVersion (Version, Minor) VALUES (1, 0);");
    Open();
    MakeManager();
    EXPECT_FALSE(m_manager->SearchTerm("zebracorn"));
    EXPECT_EQ(m_manager->GetResultSet(), nullptr);
}

TEST_F(WordIndexManagerTest, AddedAndRemovedContentFollowsInTheNextUpdate) {
    AddTranscript(1, "bbbb1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    AddTranscript(2, "bbbb1111-0000-0000-0000-000000000002", "quagga");
    m_manager->AddContent(2, 0);
    m_manager->AddContent(2, 0);  // once only
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM WIDocuments WHERE LocalId = 2 AND Type = 1;"), "1\n");
    m_manager->RemoveContent(1, 0);
    ASSERT_TRUE(m_manager->UpdateIndex(false, false, true, false));
    EXPECT_EQ(Hits("quagga"), 1u);
    EXPECT_EQ(Hits("zebracorn"), 0u);
    m_owner.window.PumpPending();
    EXPECT_NE(std::find(m_listener.codes.begin(), m_listener.codes.end(), 9), m_listener.codes.end());
}

TEST_F(WordIndexManagerTest, FreezeHoldsUpdatesBackAndIssuesOneAtTheLastUnfreeze) {
    AddTranscript(1, "cccc1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    m_manager->Freeze();
    m_manager->Freeze();
    m_manager->Freeze();
    EXPECT_TRUE(m_manager->UpdateIndex(false, false, false, false));
    EXPECT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    EXPECT_TRUE(m_manager->UpdateIndex(false, false, false, false));
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
    m_manager->Unfreeze();
    m_manager->Unfreeze();
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
    EXPECT_TRUE(m_manager->IsFrozen());
    m_manager->Unfreeze();
    EXPECT_FALSE(m_manager->IsFrozen());
    // One job: the rebuild that was held back.
    m_owner.window.PumpUntil([this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13) == 1; });
    EXPECT_EQ(std::count(m_listener.codes.begin(), m_listener.codes.end(), 12), 1);
    EXPECT_EQ(Hits("zebracorn"), 1u);
}

TEST_F(WordIndexManagerTest, RequestsMergeIntoTheWaitingJob) {
    AddTranscript(1, "dddd1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    HoldingDisplay background;
    MakeManager(&background, nullptr);
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));  // the index exists
    background.HoldNext();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    // The first job runs and is out of the queue.
    ASSERT_TRUE(background.WaitHeld()) << "the build did not reach its first position within 30 s";
    ASSERT_TRUE(m_manager->UpdateIndex(false, true, false, false));
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    ASSERT_TRUE(m_manager->UpdateIndex(false, true, false, false));
    auto jobs = m_manager->GetBuildQueue()->GetJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].bRebuild);            // a rebuild request makes it a rebuild, and it stays one
    EXPECT_TRUE(jobs[0].bCompareKnownFiles);  // the last request's value
    // With only a realtime job waiting a general request queues behind it.
    m_manager->GetBuildQueue()->CancelPending();
    ESCResult realtime = ESCR_FILE_ERROR;
    bnd::CWIEvent realtimeDone;
    ASSERT_TRUE(m_manager->GetQVBuildQueue().QueueRealtimeUpdate("rt1", &realtimeDone, &realtime));
    EXPECT_FALSE(m_manager->GetQVBuildQueue().QueueRealtimeUpdate("rt2", nullptr, nullptr));
    ESCResult joined = ESCR_FILE_ERROR;
    ASSERT_TRUE(m_manager->GetQVBuildQueue().QueueRealtimeUpdate("rt1", nullptr, &joined));
    ASSERT_TRUE(m_manager->UpdateIndex(false, false, false, false));
    jobs = m_manager->GetBuildQueue()->GetJobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].strRealtimeFile, "rt1");
    EXPECT_TRUE(jobs[0].bSilent);
    EXPECT_EQ(jobs[0].results.size(), 2u);
    EXPECT_TRUE(jobs[1].strRealtimeFile.empty());
    // Cancelling keeps the realtime job.
    m_manager->GetBuildQueue()->CancelPending();
    jobs = m_manager->GetBuildQueue()->GetJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].strRealtimeFile, "rt1");
    background.Release(false);
    realtimeDone.Wait();
    EXPECT_EQ(realtime, ESCR_OK);
    EXPECT_EQ(joined, ESCR_OK);
}

TEST_F(WordIndexManagerTest, ACancelledBuildLeavesThePreviousIndexUsable) {
    AddTranscript(1, "eeee1111-0000-0000-0000-000000000001", "zebracorn", 40);
    OpenCurrent();
    HoldingDisplay shown;
    MakeManager(nullptr, &shown);
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    ASSERT_EQ(Hits("zebracorn"), 1u);
    const std::string activeBefore = Sqlite("SELECT BuildId FROM WIBuildInfo WHERE Status = 1;");

    AddTranscript(2, "eeee1111-0000-0000-0000-000000000002", "quagga", 40);
    m_manager->AddContent(2, 0);
    shown.HoldNext();
    // A second caller waits for a job that never runs: it gets 4 as well.
    std::thread helper;
    ESCResult queuedResult = ESCR_OK;
    bnd::CWIEvent queuedDone;
    helper = std::thread([&] {
        if (!shown.WaitHeld()) {
            ADD_FAILURE() << "the build did not reach its first position within 30 s";
            queuedDone.Set();  // nothing was queued: the test goes on to fail
            return;
        }
        // Queued behind the running job, which the user stops.
        m_manager->GetBuildQueue()->Queue(false, false, &queuedDone, &queuedResult, false);
        shown.Release(true);
    });
    // The waiting caller is told nothing went wrong: the user stopped it.
    EXPECT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    helper.join();
    queuedDone.Wait();
    EXPECT_EQ(queuedResult, ESCR_CANCELLED);
    // The build that was stopped never became the active one.
    EXPECT_EQ(Sqlite("SELECT BuildId FROM WIBuildInfo WHERE Status = 1;"), activeBefore);
    EXPECT_EQ(Sqlite("SELECT Status FROM WIDocuments WHERE LocalId = 2;"), "1\n");
    EXPECT_EQ(Hits("zebracorn"), 1u);
    EXPECT_EQ(Hits("quagga"), 0u);
    // The next update brings it in.
    ASSERT_TRUE(m_manager->UpdateIndex(false, false, true, false));
    EXPECT_EQ(Hits("quagga"), 1u);
}

TEST_F(WordIndexManagerTest, AFailedBuildIsReportedAndLeavesThePreviousIndex) {
    AddTranscript(1, "ffff1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    // A document whose file is missing: the build cannot index it.
    AddTranscript(2, "ffff1111-0000-0000-0000-000000000002", "quagga");
    std::filesystem::remove(CBinderContentFiles(m_project).GetTranscriptFolder() +
                            "ffff1111-0000-0000-0000-000000000002.ptx");
    m_manager->AddContent(2, 0);
    bool raised = false;
    try {
        m_manager->UpdateIndex(false, false, true, false);
    } catch (CSCException* caught) {
        const auto exception = TakeException(caught);
        raised = true;
        EXPECT_NE(exception->GetResult(), ESCR_OK);
    }
    EXPECT_TRUE(raised);
    m_owner.window.PumpPending();
    EXPECT_EQ(Hits("zebracorn"), 1u);
    // The failure went to the parent window as a report.
    EXPECT_NE(std::find(m_owner.window.m_handled.begin(), m_owner.window.m_handled.end(),
                        SWordIndexMessage::kReportError),
              m_owner.window.m_handled.end());
}

TEST_F(WordIndexManagerTest, ClosingWhileABuildRunsStopsItAndEndsTheThread) {
    AddTranscript(1, "abab1111-0000-0000-0000-000000000001", "zebracorn", 40);
    OpenCurrent();
    HoldingDisplay background;
    MakeManager(&background, nullptr);
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    background.HoldNext();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    ASSERT_TRUE(background.WaitHeld()) << "the build did not reach its first position within 30 s";
    ESCResult queued = ESCR_OK;
    bnd::CWIEvent queuedDone;
    ASSERT_TRUE(m_manager->GetBuildQueue()->Queue(false, false, &queuedDone, &queued, false));
    std::thread release([&] {
        // The close marks the manager closing before it waits for the thread.
        while (!m_manager->IsClosing())
            std::this_thread::yield();
        background.Release(false);
    });
    m_manager->CloseSequence(true);
    release.join();
    EXPECT_FALSE(m_manager->GetBuildThread()->IsRunning());
    queuedDone.Wait();
    EXPECT_EQ(queued, ESCR_CANCELLED);
    // After the stop every request is refused.
    bool refused = false;
    try {
        m_manager->UpdateIndex(false, false, false, false);
    } catch (CSDException* caught) {
        const auto exception = TakeException(caught);
        refused = exception->GetError() == "The build thread is shutting down.";
    }
    EXPECT_TRUE(refused);
    // The closed manager has let the index go; the case's index, opened
    // afresh, holds what the first build wrote.
    EXPECT_EQ(m_manager->GetSearchClient(), nullptr);
    bnd::CQVSearchClientMgr clients(&Db());
    uint32_t count = 0;
    EXPECT_EQ(clients.GetSearchClient()->SearchCount("zebracorn", count, 0, kAllKinds), ESCR_OK);
    EXPECT_EQ(count, 1u);
}

// A host may hold the manager after the case has closed: once the close
// sequence has run, the manager's destruction reaches nothing of the
// case's database (a use after free before; the sanitizer build shows it).
TEST_F(WordIndexManagerTest, AManagerHeldPastItsCasesCloseGoesQuietly) {
    AddTranscript(1, "adad1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    ASSERT_EQ(Hits("zebracorn"), 1u);  // the index is open
    // The case's closing event, then the case goes.
    m_manager->CloseSequence(true);
    m_db.reset();
    EXPECT_EQ(m_manager->GetSearchClient(), nullptr);
    m_manager.reset();
}

TEST_F(WordIndexManagerTest, DestroyingTheManagerWhileABuildRunsStopsIt) {
    AddTranscript(1, "acac1111-0000-0000-0000-000000000001", "zebracorn", 40);
    OpenCurrent();
    HoldingDisplay background;
    MakeManager(&background, nullptr);
    background.HoldNext();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    ASSERT_TRUE(background.WaitHeld()) << "the build did not reach its first position within 30 s";
    // The unique pointer is empty while the manager is destroyed.
    CQVWordIndexManager* manager = m_manager.get();
    std::atomic<bool> closing{false};
    std::thread release([&] {
        while (!manager->IsClosing())
            std::this_thread::yield();
        closing = true;
        background.Release(false);
    });
    m_manager.reset();
    release.join();
    EXPECT_TRUE(closing);
    // Nothing was committed by the stopped build.
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM WIBuildInfo WHERE Status = 1;"), "0\n");
}

TEST_F(WordIndexManagerTest, NewProjectCheckUpgradesAndBuildsAFreshCase) {
    AddTranscript(1, "adad1111-0000-0000-0000-000000000001", "zebracorn");
    Open();
    MakeManager();
    // The fresh case's index bookkeeping is older than the engine's: the
    // check queues an upgrade job, which also builds.
    m_manager->DoNewProjectCheck();
    m_owner.window.PumpUntil([this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13) == 1; });
    EXPECT_EQ(Sqlite("SELECT Version, Minor FROM WIVersion;"), "2|2\n");
    EXPECT_FALSE(m_manager->IndexUpgradeFailed());
    EXPECT_EQ(Hits("zebracorn"), 1u);
    // With an active build and no pending compare nothing is queued.
    m_owner.window.PumpPending();
    const size_t before = m_listener.codes.size();
    m_manager->DoNewProjectCheck();
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
    EXPECT_FALSE(m_manager->IsBuilding());
    m_owner.window.PumpPending();
    EXPECT_EQ(m_listener.codes.size(), before);
}

TEST_F(WordIndexManagerTest, DocumentsAreAddedByWhatTheyHoldAndRemovedTypeByType) {
    Sqlite("INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags,"
           " NumImages, IsImage, HasOCR) VALUES (1, 'd1', 'image, no OCR', '', '', '', '', '', 0, 1, 1, 0),"
           " (2, 'd2', 'image with OCR', '', '', '', '', '', 0, 1, 1, 1), (3, 'd3', 'native', '', '', '', '', '', 0,"
           " 0, 0, 0);");
    OpenCurrent();
    MakeManager();
    for (int id : {1, 2, 3})
        m_manager->AddContent(id, 12);
    EXPECT_EQ(Sqlite("SELECT LocalId, Type, Name FROM WIDocuments ORDER BY LocalId;"), "2|2|d2.xml\n3|5|d3.pex\n");
    m_manager->RemoveContent(3, 12);  // not indexed as 2: tried as 5
    m_manager->RemoveContent(2, 12);
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM WIDocuments WHERE Status IN (1, 2);"), "0\n");
}

TEST(WordIndexEventTest, CloneKeepsTheSilentFlag) {
    CWordIndexEvent event(CWordIndexEvent::eBuildFinished);
    event.m_bSilent = true;
    event.SetFlag(false);
    auto clone = event.Clone();
    auto* copy = dynamic_cast<CWordIndexEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->m_bSilent);
    EXPECT_FALSE(copy->GetFlag());
    EXPECT_EQ(copy->GetType(), 9200);
    EXPECT_EQ(copy->GetCode(), 13);
}

}  // namespace

namespace {

using WordIndexSearchClientTest = WordIndexManagerTest;

TEST_F(WordIndexSearchClientTest, AnOlderIndexRaisesCode37AndLeavesTheManagerClosed) {
    Open();  // no version row: older than the engine
    bnd::CQVSearchClientMgr clients(&Db());
    ESCResult code = ESCR_OK;
    std::string text;
    try {
        clients.GetSearchClient();
    } catch (CSCException* caught) {
        const auto exception = TakeException(caught);
        code = exception->GetResult();
        text = exception->GetError();
        EXPECT_EQ(exception->GetType(), kSDErrorInvalidData);
    }
    EXPECT_EQ(code, ESCR_INDEX_TOO_OLD);
    EXPECT_EQ(text, "Word index needs upgraded");
    EXPECT_FALSE(clients.IsSearchClientOpen());
    // With older formats counted as failures the open fails as any other.
    clients.SetOlderFormatFails(true);
    try {
        clients.GetSearchClient();
    } catch (CSCException* caught) {
        const auto exception = TakeException(caught);
        text = exception->GetError();
    }
    EXPECT_EQ(text, "Failed to open the word index.");
    // The upgrade brings the version table to 2.2 and opens the index.
    clients.UpgradeIndex();
    EXPECT_TRUE(clients.IsSearchClientOpen());
    EXPECT_EQ(Sqlite("SELECT Version, Minor FROM WIVersion;"), "2|2\n");
}

TEST_F(WordIndexSearchClientTest, TheRealtimeCleanUpRunsOnTheFirstOpenOnly) {
    AddTranscript(5, "aeae1111-0000-0000-0000-000000000005", "okapi", 2, true);
    AddTranscript(6, "aeae1111-0000-0000-0000-000000000006", "eland", 2, true);
    OpenCurrent();
    CQVWordIndexDBDelegate wi(&Db());
    ASSERT_TRUE(wi.AddDocument(5, NDocumentsTbl::eFileRTX, "aeae1111-0000-0000-0000-000000000005.rtx"));
    bnd::CQVSearchClientMgr clients(&Db());
    ASSERT_TRUE(clients.GetSearchClient());
    // No session holds the realtime transcript: its document is to go.
    EXPECT_EQ(Sqlite("SELECT Status FROM WIDocuments WHERE LocalId = 5;"), "3\n");
    clients.CloseSearchClient();
    EXPECT_FALSE(clients.IsSearchClientOpen());
    ASSERT_TRUE(wi.AddDocument(6, NDocumentsTbl::eFileRTX, "aeae1111-0000-0000-0000-000000000006.rtx"));
    ASSERT_TRUE(clients.GetSearchClient());
    EXPECT_EQ(Sqlite("SELECT Status FROM WIDocuments WHERE LocalId = 6;"), "1\n");
}

TEST_F(WordIndexManagerTest, EventsThatArriveUnhandledOnlyAskForAReopen) {
    AddTranscript(1, "afaf1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    m_owner.window.PumpPending();
    m_listener.codes.clear();
    // A request to reopen the index (another process built it).
    CWordIndexEvent reopen(CWordIndexEvent::eReopenRequest);
    reopen.SetFlag(false);
    CEventBus::Instance()->Dispatch(&reopen);
    m_owner.window.PumpUntil([this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13) == 1; });
    EXPECT_EQ(Hits("zebracorn"), 1u);
    // The full-text search's begin waits for an update only when the option says so.
    m_manager->GetOptions().UpdateIndexBeforeFullTextSearch = true;
    AddTranscript(2, "afaf1111-0000-0000-0000-000000000002", "quagga");
    m_manager->AddContent(2, 0);
    CDrxEvent begin(10100, 19);
    CEventBus::Instance()->Dispatch(&begin);
    EXPECT_EQ(Hits("quagga"), 1u);
}

}  // namespace

namespace {

TEST_F(WordIndexManagerTest, AnnotationCommentsFollowTheAnnotationEvents) {
    OpenCurrent();
    MakeManager();
    m_manager->Freeze();  // the updates the events ask for are held back
    auto send = [](int32_t code, bool hasComment, bool changed) {
        CAnnotEvent event(code);
        event.m_nAnnotationId = 7;
        event.m_bHasComment = hasComment;
        event.m_bCommentChanged = changed;
        CEventBus::Instance()->Dispatch(&event);
    };
    const std::string live = "SELECT Type FROM WIDocuments WHERE LocalId = 7 AND Status IN (1, 2);";
    send(CAnnotEvent::kAdded, false, false);
    EXPECT_EQ(Sqlite(live), "");
    send(CAnnotEvent::kAdded, true, false);
    EXPECT_EQ(Sqlite(live), "8\n");
    send(CAnnotEvent::kModified, false, false);  // the comment did not change
    EXPECT_EQ(Sqlite(live), "8\n");
    send(CAnnotEvent::kModified, false, true);  // its comment went
    EXPECT_EQ(Sqlite(live), "");
    send(CAnnotEvent::kModified, true, true);
    EXPECT_EQ(Sqlite(live), "8\n");
    send(CAnnotEvent::kDeleted, false, false);
    EXPECT_EQ(Sqlite(live), "");
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
}

TEST_F(WordIndexManagerTest, GroupEventsRewriteTheIndexGroup) {
    AddTranscript(1, "agag1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(2, "agag1111-0000-0000-0000-000000000002", "quagga");
    AddTranscript(3, "agag1111-0000-0000-0000-000000000003", "okapi", 2, true);
    OpenCurrent();
    MakeManager();
    // Members are documents of the index.
    m_manager->AddContent(1, 0);
    m_manager->AddContent(2, 0);
    ASSERT_TRUE(m_manager->GetDBDelegate()->AddDocument(3, NDocumentsTbl::eFileRTX, "x.rtx"));
    CGroupEvent added(CGroupEvent::kAdded, 4, "Witnesses");
    added.SetIds(0, {1, 3});
    CEventBus::Instance()->Dispatch(&added);
    // Members by the item and document type their index row names.
    const std::string members =
        "SELECT m.GroupId, d.LocalId, d.Type FROM WIGroupMembers m JOIN WIDocuments d ON d.WIDocId = m.WIDocId"
        " ORDER BY 2, 3;";
    const std::string first = Sqlite(members);
    EXPECT_EQ(first, "4|1|1\n4|3|11\n");  // the transcript, and the realtime one as such
    CGroupEvent changed(CGroupEvent::kUpdated, 4, "Witnesses");
    changed.SetIds(0, {2});
    CEventBus::Instance()->Dispatch(&changed);
    const std::string second = Sqlite(members);
    EXPECT_EQ(second, "4|2|1\n");
    CGroupEvent deleted(CGroupEvent::kDeleted, 4);
    CEventBus::Instance()->Dispatch(&deleted);
    EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM WIGroupMembers;"), "0\n");
}

}  // namespace

namespace {

TEST_F(WordIndexManagerTest, SilentRealtimeUpdatesComeOnceAnIntervalThatGrows) {
    AddTranscript(1, "ahah1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    uint64_t now = 1000000;
    m_manager->SetClock([&now] { return now; });
    m_owner.window.PumpPending();
    m_listener.codes.clear();
    m_listener.silent.clear();
    auto builds = [this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13); };
    // No update without a session transcript to read.
    EXPECT_FALSE(m_manager->UpdateIndexSilentlyForRealtime("rt1"));
    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto factory = std::make_shared<bnd::CIndexableRTXFileFactory>();
    ASSERT_TRUE(registry->Register(factory, false));
    m_manager->SetObjectRegistry(registry);
    EXPECT_FALSE(m_manager->UpdateIndexSilentlyForRealtime("rt1"));
    CTranscriptFileQVRT session(1);
    factory->RegisterFile(&session, "rt1");
    EXPECT_EQ(builds(), 0);

    m_manager->BeginRealtimeSession();  // 10 s, growing to the 30 s in force
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 10);
    // (seconds after the start, whether an update runs, the interval after it)
    const struct {
        uint64_t at;
        bool runs;
        int32_t interval;
    } steps[] = {{5, false, 10}, {10, true, 20}, {25, false, 20}, {30, true, 30}, {59, false, 30}, {60, true, 30}};
    for (const auto& step : steps) {
        now = 1000000 + step.at * 1000;
        const auto before = builds();
        EXPECT_TRUE(m_manager->UpdateIndexSilentlyForRealtime("rt1")) << step.at;
        m_owner.window.PumpPending();
        EXPECT_EQ(builds() - before, step.runs ? 1 : 0) << step.at;
        EXPECT_EQ(m_manager->GetRealtimeInterval(), step.interval) << step.at;
    }
    // Realtime jobs say they were silent.
    ASSERT_FALSE(m_listener.silent.empty());
    for (bool silent : m_listener.silent)
        EXPECT_TRUE(silent);
    // Pinned, the interval stays at 60 s.
    m_manager->PinRealtimeInterval();
    now += 60000;
    EXPECT_TRUE(m_manager->UpdateIndexSilentlyForRealtime("rt1"));
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 60);
    m_manager->BeginRealtimeSession();
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 60);
    m_manager->EndRealtimeSession();
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 30);
    factory->UnregisterFile("rt1");
}

}  // namespace

namespace {

// A running session's transcript is indexed from its pages in memory,
// through the factory registered for the case.
TEST_F(WordIndexManagerTest, ARealtimeUpdateIndexesTheSessionsLinesFromMemory) {
    const std::string guid = "ajaj1111-0000-0000-0000-000000000003";
    AddTranscript(1, "ajaj1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(3, guid, "okapi", 2, true);
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));

    CTranscriptFileQVRT session(3);
    const std::string text = m_dir.Path() + "/session.txt";
    qvtest::WriteText(text, "");
    session.SetFileName(text);
    TextLineClass line;
    line.SetText("A.  A wombat in the hall.");
    session.AddLine(&line, 0, nullptr);

    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto factory = std::make_shared<bnd::CIndexableRTXFileFactory>();
    ASSERT_TRUE(registry->Register(factory, false));
    m_manager->SetObjectRegistry(registry);
    ASSERT_EQ(m_manager->GetRealtimeFileFactory(), factory);
    m_manager->AddRealtime(3, (guid + ".rtx").c_str());
    m_manager->RegisterRealtimeFileForInstantIndexing(&session, (guid + ".rtx").c_str(), 3);
    EXPECT_TRUE(factory->IsRegistered(guid));
    EXPECT_EQ(m_manager->GetRegisteredRealtimeFile(), guid + ".rtx");
    EXPECT_EQ(Hits("wombat"), 0u);
    m_manager->SetClock([] { return uint64_t(1000000); });
    m_owner.window.PumpPending();
    m_listener.codes.clear();
    ASSERT_TRUE(m_manager->UpdateIndexSilentlyForRealtime((guid + ".rtx").c_str()));
    EXPECT_EQ(Hits("wombat"), 1u);
    EXPECT_EQ(Hits("zebracorn"), 1u);
    m_manager->UnregisterRealtimeFile((guid + ".rtx").c_str());
    EXPECT_FALSE(factory->HasFiles());
    EXPECT_EQ(m_manager->GetRegisteredRealtimeFile(), "");
}

// The realtime controller's change events drive the index through a
// session: they name the transcript (id and GUID), and the manager takes
// the transcript's realtime file from that.
TEST_F(WordIndexManagerTest, RealtimeEventsFollowTheSessionThroughTheIndex) {
    const std::string guid = "akak1111-0000-0000-0000-000000000003";
    const std::string file = guid + ".rtx";
    AddTranscript(1, "akak1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(3, guid, "okapi", 2, true);
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    EXPECT_EQ(m_manager->RealtimeFileOf(3, ""), file) << "the GUID read from the case";
    EXPECT_EQ(m_manager->RealtimeFileOf(99, ""), "");

    CTranscriptFileQVRT session(3);
    const std::string text = m_dir.Path() + "/session.txt";
    qvtest::WriteText(text, "");
    session.SetFileName(text);
    TextLineClass line;
    line.SetText("A.  A wombat in the hall.");
    session.AddLine(&line, 0, nullptr);
    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto factory = std::make_shared<bnd::CIndexableRTXFileFactory>();
    ASSERT_TRUE(registry->Register(factory, false));
    m_manager->SetObjectRegistry(registry);
    // Whoever holds the session's transcript registers it with the factory;
    // the event that asks for instant indexing finds it there.
    factory->RegisterFile(&session, file);
    uint64_t now = 1000000;
    m_manager->SetClock([&now] { return now; });
    m_owner.window.PumpPending();
    m_listener.codes.clear();

    CQVRealTimeUICtlr* controller = CQVRealTimeUICtlr::GetInstance();
    controller->SetCurrentTranscript({3, guid});
    auto raise = [&](int32_t kind) {
        controller->NotifyRealtimeChange({3, guid}, kind);
        m_owner.window.PumpPending();
    };
    auto realtimeIndexed = [this] { return m_manager->GetSearchClient()->HasDocument(3, NDocumentsTbl::eFileRTX); };
    auto builds = [this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13); };

    // A transcript the case does not know, named by id alone, has no file:
    // nothing is listed for it.
    controller->NotifyRealtimeChange({99, ""}, 1);
    EXPECT_FALSE(m_manager->GetSearchClient()->HasDocument(99, NDocumentsTbl::eFileRTX));
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 30);

    raise(1);  // the session started
    EXPECT_TRUE(realtimeIndexed());
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 10);
    raise(9);  // instant indexing: the manager holds the transcript's lock
    EXPECT_EQ(m_manager->GetRegisteredRealtimeFile(), file);
    // A line while the option is off changes nothing; with it on, the
    // session's lines are searchable.
    now += 10000;
    m_manager->GetOptions().UpdateIndexDuringRealtime = false;
    raise(RtChange::kLine);
    EXPECT_EQ(builds(), 0);
    m_manager->GetOptions().UpdateIndexDuringRealtime = true;
    raise(RtChange::kLine);
    EXPECT_EQ(builds(), 1);
    EXPECT_EQ(Hits("wombat"), 1u);
    raise(RtChange::kBlock);
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 60);

    m_listener.codes.clear();
    m_listener.silent.clear();
    raise(RtChange::kDisconnecting);
    EXPECT_FALSE(realtimeIndexed());
    ASSERT_EQ(m_listener.codes, std::vector<int32_t>{9});
    EXPECT_TRUE(m_listener.silent[0]);
    EXPECT_FALSE(factory->HasFiles());
    EXPECT_EQ(m_manager->GetRegisteredRealtimeFile(), "");

    // Converted: the row is an ordinary transcript now and joins the index
    // as one.
    Sqlite("UPDATE Transcript SET IsRealtime = 0 WHERE TranscriptId = 3;");
    raise(RtChange::kConverted);
    EXPECT_EQ(Sqlite("SELECT Type, Name FROM WIDocuments WHERE LocalId = 3 AND Status IN (1, 2);"),
              "1|" + guid + ".ptx\n");
    m_listener.codes.clear();
    raise(RtChange::kConversionDone);
    EXPECT_EQ(m_manager->GetRealtimeInterval(), 30);
    // The update after the conversion runs in the background.
    EXPECT_TRUE(m_owner.window.PumpUntilFor([&] { return builds() == 1; }, 60000));
    EXPECT_TRUE(m_manager->WaitForBuild(bnd::CWordIndexManager::kNoTimeLimit, false));
    EXPECT_EQ(Hits("okapi"), 1u);
}

// A transcript row that changes kind moves between the ordinary and the
// realtime type of the index; other changes of the row leave it.
TEST_F(WordIndexManagerTest, ATranscriptRowThatChangesKindMovesInTheIndex) {
    const std::string guid = "alal1111-0000-0000-0000-000000000001";
    AddTranscript(1, guid, "zebracorn");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    // The rows the index keeps (to index or indexed).
    auto indexed = [this] {
        return Sqlite("SELECT Type, Name FROM WIDocuments WHERE LocalId = 1 AND Status IN (1, 2);");
    };
    ASSERT_EQ(indexed(), "1|" + guid + ".ptx\n");
    auto changed = [](int32_t dataKind) {
        CBinderDBEvent event(BinderDBEvent::kAfterUpdate, bndSchema::kTranscript, 1, dataKind);
        CBinderDBEventSender::Instance().Send(event);
    };
    Sqlite("UPDATE Transcript SET IsRealtime = 1 WHERE TranscriptId = 1;");
    changed(1);
    EXPECT_EQ(indexed(), "1|" + guid + ".ptx\n");
    changed(0);
    EXPECT_EQ(indexed(), "11|" + guid + ".rtx\n");
    changed(0);
    EXPECT_EQ(indexed(), "11|" + guid + ".rtx\n");
    Sqlite("UPDATE Transcript SET IsRealtime = 0 WHERE TranscriptId = 1;");
    changed(0);
    EXPECT_EQ(indexed(), "1|" + guid + ".ptx\n");
}

TEST_F(WordIndexManagerTest, WaitingForTheBuildEndsWhenTheQueueIsIdle) {
    AddTranscript(1, "aiai1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    MakeManager();
    EXPECT_TRUE(m_manager->WaitForBuild(bnd::CWordIndexManager::kNoTimeLimit, false));  // idle: at once
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(m_manager->UpdateIndex(round == 0, false, false, false));
        // Wait for the job to be taken, then for the queue to be idle again.
        m_owner.window.PumpUntil([this, round] {
            return std::count(m_listener.codes.begin(), m_listener.codes.end(), 12) == round + 1;
        });
        EXPECT_TRUE(m_manager->WaitForBuild(bnd::CWordIndexManager::kNoTimeLimit, true));
        EXPECT_FALSE(m_manager->IsBuilding());
    }
    EXPECT_EQ(Hits("zebracorn"), 1u);
}

TEST_F(WordIndexManagerTest, WaitingForTheBuildWithATimeLimitGivesUp) {
    AddTranscript(1, "ajaj1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    HoldingDisplay background;
    MakeManager(&background, nullptr);
    background.HoldNext();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, false, false));
    ASSERT_TRUE(background.WaitHeld()) << "the build did not reach its first position within 30 s";
    EXPECT_FALSE(m_manager->WaitForBuild(20, false));  // the build is held: no message comes
    background.Release(false);
    EXPECT_TRUE(m_manager->WaitForBuild(bnd::CWordIndexManager::kNoTimeLimit, false));
}

}  // namespace

namespace {

TEST_F(WordIndexManagerTest, TheRemoteManagerKeepsPerFileIndexesUntilTheNextBuildEnds) {
    AddTranscript(1, "akak1111-0000-0000-0000-000000000001", "zebracorn");
    OpenCurrent();
    bnd::CQVRASWordIndexManager manager(&Db(), &m_owner, &m_owner.window, nullptr, nullptr);
    EXPECT_TRUE(manager.IsRemote());
    const std::string guid = "akak1111-0000-0000-0000-000000000001";
    const std::string file = CBinderContentFiles(m_project).GetTranscriptFolder() + guid + ".ptx";
    const std::string folder = m_dir.Path() + "/perfile/";
    EXPECT_FALSE(manager.GetSearchClient(NDocumentsTbl::eNoType, guid.c_str(), folder.c_str(), file.c_str()));
    EXPECT_EQ(manager.GetFileIndexCount(), 0u);
    auto first = manager.GetSearchClient(NDocumentsTbl::eFilePTX, guid.c_str(), folder.c_str(), file.c_str());
    ASSERT_TRUE(first);
    auto again = manager.GetSearchClient(NDocumentsTbl::eFilePTX, guid.c_str(), folder.c_str(), file.c_str());
    EXPECT_EQ(first.get(), again.get());
    uint32_t count = 0;
    ASSERT_EQ(first->SearchCount("zebracorn", count, 0, kAllKinds), ESCR_OK);
    EXPECT_EQ(count, 1u);
    first.reset();
    again.reset();
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() + "/perfile"));
    // A build's end lets the per-file indexes go, folders and all.
    ASSERT_TRUE(manager.UpdateIndex(false, false, true, false));
    EXPECT_EQ(manager.GetFileIndexCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() + "/perfile"));
    EXPECT_TRUE(manager.GetSearchClient(NDocumentsTbl::eFilePTX, guid.c_str(), folder.c_str(), file.c_str()));
    EXPECT_EQ(manager.GetFileIndexCount(), 1u);
}

}  // namespace

namespace {

TEST_F(WordIndexManagerTest, ARebuildGivesTheCaseGroupsTheirMembersEvenNewOnes) {
    AddTranscript(1, "alal1111-0000-0000-0000-000000000001", "zebracorn");
    AddTranscript(2, "alal1111-0000-0000-0000-000000000002", "quagga");
    Sqlite("INSERT INTO QvGroup (GroupId, Name) VALUES (5, 'Experts'), (6, 'Lay');"
           "INSERT INTO GroupMembers (TranscriptId, GroupId) VALUES (1, 5), (2, 5), (2, 6);");
    OpenCurrent();
    MakeManager();
    ASSERT_TRUE(m_manager->UpdateIndex(true, false, true, false));
    const std::string members =
        "SELECT m.GroupId, d.LocalId FROM WIGroupMembers m JOIN WIDocuments d ON d.WIDocId = m.WIDocId"
        " ORDER BY 1, 2;";
    EXPECT_EQ(Sqlite(members), "5|1\n5|2\n6|2\n");
    // A member that left its group leaves the index's group at the next compare.
    Sqlite("DELETE FROM GroupMembers WHERE TranscriptId = 1;");
    ASSERT_TRUE(m_manager->UpdateIndex(false, true, true, false));
    EXPECT_EQ(Sqlite(members), "5|2\n6|2\n");
}

}  // namespace

namespace {

// A content controller's event of one item (transcripts, research,
// pleadings), its two flags as given.
void SendItemEvent(int32_t source, int32_t code, int32_t id, bool first = false, bool second = false) {
    CBndCtrlEvent event(source, code);
    event.m_nId = id;
    event.m_bFlag = first;
    event.m_bSecondFlag = second;
    CEventBus::Instance()->Dispatch(&event);
}

void SendDocumentEvent(int32_t code, int32_t id, bool image = false, bool ocr = false) {
    CBinderDocumentCtrlEvent event(code, id, image, ocr);
    CEventBus::Instance()->Dispatch(&event);
}

void SendKeyFactEvent(int32_t code, int32_t id) {
    bnd::CKeyFactCtlrEvent event(code, id, nullptr, 0, 0);
    CEventBus::Instance()->Dispatch(&event);
}

class WordIndexControllerEventsTest : public WordIndexManagerTest {
protected:
    void SetUp() override {
        WordIndexManagerTest::SetUp();
        AddTranscript(1, "acac1111-0000-0000-0000-000000000001", "zebracorn");
        AddTranscript(2, "acac1111-0000-0000-0000-000000000002", "quagga");
        Sqlite("INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags,"
               " NumImages, IsImage, HasOCR) VALUES (3, 'd3', 'native', '', '', '', '', '', 0, 0, 0, 0),"
               " (4, 'd4', 'image with OCR', '', '', '', '', '', 0, 1, 1, 1);"
               "INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments, IsImage, HasOCR)"
               " VALUES (6, 'r6', 'R', '', '', '', 0, 0);"
               "INSERT INTO Pleading (PleadingId, GUID, Name, Type, Author, Recipient, Flags, NumImages, IsImage,"
               " HasOCR) VALUES (7, 'p7', 'P', '', '', '', 0, 0, 0, 0);"
               "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1,"
               " RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache,"
               " RepresentativeTextCache) VALUES (20, 1, 1, 'a note', '', 0, 0, 0, 0, 0, 0, '');");
        OpenCurrent();
        MakeManager();
    }
    // What the index holds (to index or indexed): id and document type.
    std::string Live() {
        return Sqlite("SELECT LocalId, Type FROM WIDocuments WHERE Status IN (1, 2) ORDER BY LocalId, Type;");
    }
};

// Each controller's events against the index's document list, step by step:
// the realtime flag and the image/OCR flags decide what is touched.
TEST_F(WordIndexControllerEventsTest, ContentControllersAddAndRemoveTheirItems) {
    m_manager->Freeze();  // the updates the events ask for are held back
    ASSERT_TRUE(m_manager->GetDBDelegate()->AddDocument(20, NDocumentsTbl::eAnnotationComment, ""));
    struct Step {
        const char* what;
        std::function<void()> send;
        const char* live;
    };
    const Step steps[] = {
        {"a realtime transcript is left to its session", [] { SendItemEvent(8100, 11, 2, true); }, "20|8\n"},
        {"a transcript added", [] { SendItemEvent(8100, 11, 1); }, "1|1\n20|8\n"},
        {"a native document added", [] { SendDocumentEvent(11, 3); }, "1|1\n3|5\n20|8\n"},
        {"an image added waits for its OCR", [] { SendDocumentEvent(11, 4, true); }, "1|1\n3|5\n20|8\n"},
        {"its OCR text came", [] { SendDocumentEvent(13, 4, true, true); }, "1|1\n3|5\n4|2\n20|8\n"},
        {"its OCR text went", [] { SendDocumentEvent(13, 4, true, false); }, "1|1\n3|5\n20|8\n"},
        {"research added", [] { SendItemEvent(9000, 11, 6); }, "1|1\n3|5\n6|3\n20|8\n"},
        {"a pleading added", [] { SendItemEvent(9900, 11, 7); }, "1|1\n3|5\n6|3\n7|4\n20|8\n"},
        {"a pleading changed without being an image", [] { SendItemEvent(9900, 13, 7); },
         "1|1\n3|5\n6|3\n7|4\n20|8\n"},
        {"an image without OCR deleted: nothing of it indexed", [] { SendDocumentEvent(9, 3, true, false); },
         "1|1\n3|5\n6|3\n7|4\n20|8\n"},
        {"a document deleted", [] { SendDocumentEvent(9, 3); }, "1|1\n6|3\n7|4\n20|8\n"},
        {"research deleted", [] { SendItemEvent(9000, 9, 6); }, "1|1\n7|4\n20|8\n"},
        {"a transcript about to go takes its notes", [] { SendItemEvent(8100, 8, 1); }, "1|1\n7|4\n"},
        {"a realtime transcript deleted", [] { SendItemEvent(8100, 9, 1, true); }, "1|1\n7|4\n"},
        {"a transcript deleted", [] { SendItemEvent(8100, 9, 1); }, "7|4\n"},
        {"a transcript updated by its window", [] { SendItemEvent(8600, 16, 1); }, "1|1\n7|4\n"},
        {"a transcript removed by its window", [] { SendItemEvent(8600, 12, 1); }, "7|4\n"},
        {"a key fact added", [] { SendKeyFactEvent(bnd::CKeyFactCtlrEvent::kInserted, 9); }, "7|4\n9|10\n"},
        {"the list's stand-in key fact", [] { SendKeyFactEvent(bnd::CKeyFactCtlrEvent::kInserted, -1); },
         "7|4\n9|10\n"},
        {"a key fact deleted", [] { SendKeyFactEvent(9, 9); }, "7|4\n"},
        {"several items at once, of the kinds the index holds",
         [] {
             CBinderDataUtilityEvent event(CBinderDataUtilityEvent::kSeveralAdded,
                                           {{0, 1}, {21, 9}, {12, 4}, {20, 6}});
             CEventBus::Instance()->Dispatch(&event);
         },
         "1|1\n4|2\n6|3\n7|4\n"},
        {"an event of another class on a controller's source",
         [] {
             CDrxEvent event(CBinderDocumentCtrlEvent::kType, 9);
             CEventBus::Instance()->Dispatch(&event);
         },
         "1|1\n4|2\n6|3\n7|4\n"},
    };
    for (const Step& step : steps) {
        step.send();
        EXPECT_EQ(Live(), step.live) << step.what;
    }
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
}

// The updates the events ask for follow the options: none with them off, one
// build with them on.
TEST_F(WordIndexControllerEventsTest, UpdatesAfterControllerEventsFollowTheOptions) {
    m_manager->GetOptions().UpdateIndexAfterImportingFiles = false;
    m_manager->GetOptions().UpdateIndexAfterUpdatingFiles = false;
    m_manager->Freeze();
    SendItemEvent(8100, 11, 1);
    SendItemEvent(8600, 16, 2);
    SendDocumentEvent(11, 3);
    SendKeyFactEvent(bnd::CKeyFactCtlrEvent::kInserted, 9);
    CDrxEvent ocr(9600, 16);
    CEventBus::Instance()->Dispatch(&ocr);
    m_manager->Unfreeze();
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
    EXPECT_FALSE(m_manager->IsBuilding());

    m_manager->GetOptions().UpdateIndexAfterImportingFiles = true;
    m_manager->Freeze();
    CEventBus::Instance()->Dispatch(&ocr);  // an OCR run ended
    m_manager->Unfreeze();
    m_owner.window.PumpUntil([this] { return std::count(m_listener.codes.begin(), m_listener.codes.end(), 13) == 1; });
    EXPECT_EQ(Hits("zebracorn"), 1u);
    EXPECT_EQ(Hits("quagga"), 1u);
}

// The user's search options come from the settings: read when the manager is
// made, and again only when the options controller says the search options
// changed.
TEST_F(WordIndexControllerEventsTest, TheUsersSearchOptionsAreReadFromTheSettings) {
    // The case library's settings root, in this test's own registry folder.
    struct Root {
        Root() : old(SettingsRootKeyPath()) {
            platform::registry::CloseStores();
            SetSettingsRootKeyPath(std::string(bnd::kCaseLibrarySettingsRoot));
        }
        ~Root() {
            SetSettingsRootKeyPath(old);
            platform::registry::CloseStores();
        }
        std::optional<std::string> old;
    } root;
    const auto write = [](bool importing) {
        CSearchOptions options;
        options.Load();
        options.UpdateIndexAfterImportingFiles = importing;
        ASSERT_TRUE(options.SaveAndNotify(false));
    };
    write(false);
    m_manager.reset();
    MakeManager();
    EXPECT_FALSE(m_manager->GetOptions().UpdateIndexAfterImportingFiles);
    m_manager->Freeze();
    SendItemEvent(8100, 11, 1);
    m_manager->Unfreeze();
    EXPECT_EQ(m_manager->GetBuildQueue()->GetJobCount(), 0u);
    EXPECT_FALSE(m_manager->IsBuilding());

    write(true);
    COptionsControllerEvent general(EOptionKind::kGeneral, 0);
    CEventBus::Instance()->Dispatch(&general);
    EXPECT_FALSE(m_manager->GetOptions().UpdateIndexAfterImportingFiles) << "another option set changed";
    COptionsControllerEvent search(EOptionKind::kSearch, 0);
    CEventBus::Instance()->Dispatch(&search);
    EXPECT_TRUE(m_manager->GetOptions().UpdateIndexAfterImportingFiles);
}

}  // namespace
