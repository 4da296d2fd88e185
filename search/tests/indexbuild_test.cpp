#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/rtxfileindexer.h"
#include "search/searchclient.h"
#include "search/viewertechcontentindexer.h"
#include "search/wordindexmanager.h"

#include "base/sdexception.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "platform/fs/faultfs.h"
#include "testsupport/logwatch.h"
#include "testsupport/memorydelegate.h"
#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/wordlist.h"
#include "util/eventbus.h"
#include "util/xdirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool IbExists(const std::string& native)
{
    struct stat st{};
    return ::stat(native.c_str(), &st) == 0;
}

std::string IbNative(std::string stored)
{
    for (char& c : stored)
        if (c == '\\')
            c = '/';
    return stored;
}

// A two-page transcript with a few known words (and word on page 1).
std::string IbWriteTranscript(const std::string& folder, const std::string& name = "t.ptx",
                              const std::string& word = "tuesday")
{
    using namespace ptxfixture;
    Spec spec;
    Record first;
    first.lines = {{1, "Q.  Where were you on " + word + "?", {}}, {2, "A.  At the harbour.", {}}};
    first.classes = {0x1002, 0x1004};
    Record second;
    second.lines = {{1, "Q.  Alone at the harbour?", {}}};
    second.classes = {0x1002};
    spec.pages = {{1, EncodeRecord(first), {}, 0}, {2, EncodeRecord(second), {}, 0}};
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteFile(path, Build(spec, folder)));
    return path;
}

uint32_t IbWordId(const std::string& folder, const std::string& word)
{
    TLookupTable<SLookTextRow> lookText;
    lookText.OpenReadOnly(folder + indexfiles::kLookText);
    CMemoryMapFile text;
    text.OpenReadOnly(folder + indexfiles::kText);
    uint32_t id = 0;
    return CIndexFileWriter::FindWordId(word, lookText, text, id) ? id : 0;
}

SLookDocIdRow IbDocumentRow(const std::string& folder, uint32_t number)
{
    TLookupTable<SLookDocIdRow> docs;
    docs.OpenReadOnly(folder + indexfiles::kLookDoc);
    const SLookDocIdRow* row = docs.Seek(number);
    return row ? *row : SLookDocIdRow{0, 0};
}

class DocumentBuildTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base)); }
    int32_t Open() { return engine.Open(base, false, nullptr); }

    qvtest::TempDir dir{"idxbuild-"};
    std::string base = dir.Path() + "\\idx\\";
    std::string active = base + "0\\";
    CSearchClient engine;
};

TEST_F(DocumentBuildTest, TranscriptIsIndexedInPlaceAsDocumentOne)
{
    const std::string path = IbWriteTranscript(dir.Path());
    ASSERT_EQ(Open(), ESCR_OK);
    NoiseWordList noise;
    noise.Insert("the");
    ASSERT_EQ(engine.BuildDocumentIndex(path, 1, &noise), ESCR_OK);

    EXPECT_NE(IbWordId(active, "harbour"), 0u);
    EXPECT_NE(IbWordId(active, "tuesday"), 0u);
    const SLookDocIdRow row = IbDocumentRow(active, 1);
    EXPECT_EQ(row.localId, 1u);
    EXPECT_EQ(row.docType, 1);
    EXPECT_TRUE(engine.GetNoiseWords().Contains("the"));
    EXPECT_EQ(engine.GetNoiseWords().GetLoadState(), 1);
    // The wheel of document 1 is written beside the builds.
    EXPECT_TRUE(IbExists(IbNative(base + indexfiles::kWheelFolder + indexfiles::WheelWords(1))));
    // No places files: the open would wait for them.
    for (const std::string& name : qvtest::FolderNames(IbNative(active)))
        EXPECT_FALSE(name.ends_with(".wpl")) << name;
}

// Types without an indexer of their own, a missing file, an engine that is
// not open: each answers its code; an unknown type is recorded, nothing
// indexed.
TEST_F(DocumentBuildTest, ResultsByTypeAndState)
{
    EXPECT_EQ(engine.BuildDocumentIndex(dir.Path() + "/t.ptx", 1, nullptr), ESCR_DB_NOT_OPEN);
    ASSERT_EQ(Open(), ESCR_OK);
    EXPECT_EQ(engine.BuildDocumentIndex(dir.Path() + "/none.ptx", 1, nullptr), kIndexerOpenFailed);
    for (uint32_t type : {2u, 4u, 5u, 6u})
        EXPECT_EQ(engine.BuildDocumentIndex(dir.Path() + "/none.pex", type, nullptr), kIndexerOpenFailed) << type;
    EXPECT_EQ(engine.BuildDocumentIndex("", 9, nullptr), ESCR_OK);
    EXPECT_EQ(IbDocumentRow(active, 1).docType, 9);
    EXPECT_EQ(engine.GetNoiseWords().Words().size(), 0u);
    // A transcript with a page that cannot be read is not indexed in part.
    {
        using namespace ptxfixture;
        Record first;
        first.lines = {{1, "Q.  Where were you?", {}}};
        Spec spec;
        spec.pages = {{1, EncodeRecord(first), {}, 0}, {2, EncodeRecord(first), Bytes(40, 0xA5), 0}};
        ASSERT_TRUE(WriteFile(dir.Path() + "/damaged.ptx", Build(spec, dir.Path())));
        EXPECT_EQ(engine.BuildDocumentIndex(dir.Path() + "/damaged.ptx", 1, nullptr), kIndexerReadFailed);
    }
}

class WordIndexManagerTest : public testing::Test {
protected:
    qvtest::TempDir dir{"wimgr-"};
    std::string folder = dir.Path() + "\\wi";
    CSimpleSearchClientUser user;
};

TEST_F(WordIndexManagerTest, FolderIsTheHashOfTheNameInsideTheGivenFolder)
{
    EXPECT_EQ(CSimpleSearchClientUser::IndexFolderFor("C:\\w", "abc"),
              "C:\\w\\a9993e364706816aba3e25717850c26c9cd0d89d\\");
    EXPECT_EQ(CSimpleSearchClientUser::IndexFolderFor("C:\\w\\", "abc"), CSimpleSearchClientUser::IndexFolderFor("C:\\w", "abc"));
    // Names that would climb out or aim elsewhere stay one folder deep.
    for (const char* name : {"..", "..\\..\\etc", "/etc", "a/b", "C:\\x"}) {
        const std::string f = CSimpleSearchClientUser::IndexFolderFor("C:\\w", name);
        EXPECT_EQ(f.size(), std::string("C:\\w\\").size() + 41) << name;
        EXPECT_EQ(f.find(".."), std::string::npos) << name;
    }
}

TEST_F(WordIndexManagerTest, BuildsOnceKeepsTheEngineAndReleaseRemovesTheFolder)
{
    const std::string path = IbWriteTranscript(dir.Path());
    std::shared_ptr<CSearchSD> first = user.GetSearchClientForItem(folder, "../T1", 1, NativePath::FromNative(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(user.GetSearchClientForItem(folder, "../T1", 1, NativePath::FromNative(path)), first);
    const std::string index = CSimpleSearchClientUser::IndexFolderFor(folder, "../T1");
    EXPECT_EQ(first->GetIndexFolder(), index);
    EXPECT_NE(IbWordId(index + "0\\", "harbour"), 0u);
    // Nothing was made beside the given folder.
    EXPECT_FALSE(IbExists(dir.Path() + "/T1"));

    // While another holder keeps the engine, its folder stays.
    user.ReleaseSearchClientForItem("../T1");
    EXPECT_FALSE(user.HasItem("../T1"));
    EXPECT_TRUE(IsDirectory(index));
    first.reset();

    // Asked again: a fresh build in a freshly emptied folder, then gone.
    std::shared_ptr<CSearchSD> again = user.GetSearchClientForItem(folder, "../T1", 1, NativePath::FromNative(path));
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    again.reset();
    user.ReleaseSearchClientForItem("../T1");
    EXPECT_FALSE(IsDirectory(index));
    user.ReleaseSearchClientForItem("never asked");
}

TEST_F(WordIndexManagerTest, FailedBuildLeavesNoEntryAndDestructionRemovesEveryFolder)
{
    EXPECT_FALSE(user.GetSearchClientForItem(folder, "missing", 1, NativePath::FromNative(dir.Path() + "/none.ptx")));
    EXPECT_FALSE(user.HasItem("missing"));
    // An image exhibit that is no package: no OCR file, nothing made.
    EXPECT_FALSE(user.GetSearchClientForItem(folder, "image", 2, NativePath::FromNative(dir.Path() + "/none.pex")));
    EXPECT_FALSE(IsDirectory(CSimpleSearchClientUser::IndexFolderFor(folder, "image")));

    const std::string path = IbWriteTranscript(dir.Path());
    std::string a;
    std::string b;
    {
        CSimpleSearchClientUser scoped;
        ASSERT_TRUE(scoped.GetSearchClientForItem(folder, "a", 1, NativePath::FromNative(path)));
        ASSERT_TRUE(scoped.GetSearchClientForItem(folder, "b", 1, NativePath::FromNative(path)));
        a = CSimpleSearchClientUser::IndexFolderFor(folder, "a");
        b = CSimpleSearchClientUser::IndexFolderFor(folder, "b");
        EXPECT_TRUE(IsDirectory(a) && IsDirectory(b));
    }
    EXPECT_FALSE(IsDirectory(a));
    EXPECT_FALSE(IsDirectory(b));
}

// --- builds on a thread of their own ---

// A transcript of pages of testimony, the word on its last page.
std::string IbWriteLongTranscript(const std::string& folder, uint32_t pages, const std::string& word)
{
    using namespace ptxfixture;
    Spec spec;
    for (uint32_t n = 1; n <= pages; ++n) {
        Record record;
        record.lines = {{1, "Q.  And where were you on the night of the fourteenth?", {}},
                        {2, n == pages ? "A.  I saw the " + word + " by the door." : "A.  At home, as I said.", {}}};
        record.classes = {0x1002, 0x1004};
        spec.pages.push_back({n, EncodeRecord(record), {}, 0});
    }
    const std::string path = folder + "/long.ptx";
    EXPECT_TRUE(WriteFile(path, Build(spec, folder)));
    return path;
}

// The user-interface thread's queue as the tests run it: hand-overs wait
// until the test runs them.
class CQueuePoster {
public:
    WordIndexPoster Poster()
    {
        return [this](std::function<void()> task) {
            {
                const std::lock_guard<std::mutex> hold(m_lock);
                m_tasks.push_back(std::move(task));
            }
            m_posted.notify_all();
        };
    }
    bool WaitForTasks(size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_posted.wait_for(hold, std::chrono::seconds(120), [&] { return m_tasks.size() >= count; });
    }
    void RunAll()
    {
        std::deque<std::function<void()>> tasks;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

struct SHeard {
    std::string item;
    bool built;
};

bool IbFinds(const std::shared_ptr<CSearchSD>& engine, const std::string& word)
{
    TLookupTable<SResultSetRow> rows;
    return engine && engine->Search(word, rows, 0, 0) == ESCR_OK && rows.GetRowCount() == 1;
}

// Broken-off speech written with a dash: both words are found through the
// program's own path, each on its line, and the joined form is not.
TEST_F(WordIndexManagerTest, WordsAcrossADashAreFound)
{
    const std::string path = IbWriteTranscript(dir.Path(), "t.ptx", "Monday--the car");
    const std::shared_ptr<CSearchSD> engine = user.GetSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path));
    ASSERT_TRUE(engine);
    EXPECT_TRUE(IbFinds(engine, "monday"));
    EXPECT_FALSE(IbFinds(engine, "mondaythe"));
    for (const char* query : {"car", "\"monday--the car\"", "monday & car"}) {
        SCOPED_TRACE(query);
        TLookupTable<SResultSetRow> rows;
        ASSERT_EQ(engine->Search(query, rows, 0, 0), ESCR_OK);
        ASSERT_GE(rows.GetRowCount(), 1u);
        for (size_t i = 0; i < rows.GetRowCount(); ++i) {
            rows.Seek(i);
            const SResultSetRow row = rows.Current();
            // Page index 0, line 1: "Q.  Where were you on Monday--the car?"
            EXPECT_EQ(uint32_t(row.position) >> 8, 1u);
            EXPECT_EQ(uint32_t(row.contextStart) >> 8, 1u);
        }
    }
}

// Phrases of the most frequent words, asked three times so that they are
// paired by the sweep, then by places placed and kept, then by those kept,
// find what a plain scan of the transcript's lines finds: an inner pair of
// the last two words next to each other, and the first word right before
// a word of such a pair. Every line holds words, so neighbouring words
// always stand in the same or neighbouring passages.
TEST_F(WordIndexManagerTest, PhrasesOfFrequentWordsEqualAPlainScanOfTheLines)
{
    using namespace ptxfixture;
    const char* const vocabulary[] = {"alpha", "beta", "gamma", "delta"};
    std::mt19937 random(2027);
    struct Token {
        std::string word;
        uint32_t position;
    };
    std::vector<Token> tokens;
    Spec spec;
    for (uint32_t p = 1; p <= 30; ++p) {
        Record record;
        for (uint16_t l = 1; l <= 25; ++l) {
            std::string text;
            for (uint32_t k = 0, count = 1 + random() % 12; k < count; ++k) {
                // alpha the most frequent, delta seldom
                const uint32_t r = random() % 16;
                const char* w = vocabulary[r < 7 ? 0 : r < 11 ? 1 : r < 15 ? 2 : 3];
                if (!text.empty())
                    text += ' ';
                tokens.push_back({w, (p - 1) << 16 | uint32_t(l) << 8 | uint32_t(text.size())});
                text += w;
            }
            record.lines.push_back({l, text, {}});
            record.classes.push_back(int16_t(l % 2 ? 0x1002 : 0x1004));
        }
        spec.pages.push_back({p, EncodeRecord(record), {}, 0});
    }
    const std::string path = dir.Path() + "/dense.ptx";
    ASSERT_TRUE(WriteFile(path, Build(spec, dir.Path())));
    const std::shared_ptr<CSearchSD> engine =
        user.GetSearchClientForItem(folder, "dense", 1, NativePath::FromNative(path));
    ASSERT_TRUE(engine);

    auto ours = [&](const std::string& query, std::set<uint32_t>& hits) {
        TLookupTable<SResultSetRow> rows;
        ASSERT_EQ(engine->Search(query, rows, 0, 0), ESCR_OK);
        hits.clear();
        for (size_t i = 0; rows.Seek(i); ++i)
            hits.insert(uint32_t(rows.Current().position));
        EXPECT_EQ(hits.size(), rows.GetRowCount()) << "a hit written twice";
    };
    // The scan's places agree with the index's for each word alone.
    for (const char* w : vocabulary) {
        std::set<uint32_t> expected, hits;
        for (const Token& t : tokens)
            if (t.word == w)
                expected.insert(t.position);
        ours(w, hits);
        ASSERT_EQ(hits, expected) << w;
    }
    struct Case {
        const char* a;
        const char* b;
        const char* c;
    };
    const Case cases[] = {
        {"alpha", "alpha", "alpha"}, {"alpha", "beta", "gamma"}, {"gamma", "alpha", "alpha"},
        {"alpha", "alpha", "beta"},  {"beta", "gamma", "alpha"}, {"delta", "alpha", "gamma"},
        {"alpha", "delta", "alpha"}, {"gamma", "gamma", "delta"},
    };
    size_t found = 0;
    for (int ask = 0; ask < 3; ++ask)
        for (const Case& c : cases) {
            const std::string phrase = std::string("\"") + c.a + " " + c.b + " " + c.c + "\"";
            SCOPED_TRACE(phrase + " ask " + std::to_string(ask));
            std::vector<bool> inner(tokens.size() + 1, false);
            for (size_t i = 0; i + 1 < tokens.size(); ++i)
                if (tokens[i].word == c.b && tokens[i + 1].word == c.c)
                    inner[i] = inner[i + 1] = true;
            std::set<uint32_t> expected, hits;
            for (size_t j = 0; j + 1 < tokens.size(); ++j)
                if (tokens[j].word == c.a && inner[j + 1]) {
                    expected.insert(tokens[j].position);
                    expected.insert(tokens[j + 1].position);
                }
            ours(phrase, hits);
            EXPECT_EQ(hits, expected);
            found += hits.size();
        }
    EXPECT_GT(found, 1000u);
    user.ReleaseSearchClientForItem("dense");
}

// A transcript's index requested with a poster is built off the caller's
// thread: building until the hand-over runs on the caller's thread, then
// ready, with the listeners told. Other kinds, and every kind without a
// poster, are built at once.
TEST_F(WordIndexManagerTest, TranscriptIndexIsBuiltAwayAndHandedOverThroughThePoster)
{
    const std::string path = IbWriteLongTranscript(dir.Path(), 300, "zebracorn");
    CQueuePoster queue;
    std::vector<SHeard> heard;
    {
        CSimpleSearchClientUser manager;
        EXPECT_EQ(manager.RequestSearchClientForItem(folder, "now", 1, NativePath::FromNative(path)), EWordIndexState::kReady);
        EXPECT_TRUE(IbFinds(manager.FindSearchClientForItem("now"), "zebracorn"));

        manager.SetPoster(queue.Poster());
        manager.AddBuildListener([&](const std::string& item, bool built) { heard.push_back({item, built}); });
        EXPECT_EQ(manager.RequestSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), EWordIndexState::kBuilding);
        EXPECT_EQ(manager.RequestSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), EWordIndexState::kBuilding);
        int32_t position = -1;
        int32_t range = -1;
        EXPECT_TRUE(manager.GetBuildProgress("tx", position, range));
        EXPECT_FALSE(manager.GetBuildProgress("now", position, range)) << "built at once: no build under way";
        ASSERT_TRUE(queue.WaitForTasks(1));
        // Done on its thread, but not the caller's until the hand-over runs;
        // its progress then stands near the end of its range.
        EXPECT_EQ(manager.GetItemState("tx"), EWordIndexState::kBuilding);
        ASSERT_TRUE(manager.GetBuildProgress("tx", position, range));
        EXPECT_GT(range, 0);
        EXPECT_GT(position, range / 2);
        EXPECT_LE(position, range);
        EXPECT_FALSE(manager.FindSearchClientForItem("tx"));
        EXPECT_TRUE(heard.empty());
        queue.RunAll();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].item, "tx");
        EXPECT_TRUE(heard[0].built);
        EXPECT_EQ(manager.GetItemState("tx"), EWordIndexState::kReady);
        EXPECT_FALSE(manager.GetBuildProgress("tx", position, range));
        EXPECT_TRUE(IbFinds(manager.FindSearchClientForItem("tx"), "zebracorn"));
        EXPECT_EQ(manager.GetSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), manager.FindSearchClientForItem("tx"));

        // A file that is no transcript fails there: told so, nothing kept,
        // and the next request builds again.
        heard.clear();
        EXPECT_EQ(manager.RequestSearchClientForItem(folder, "bad", 1, NativePath::FromNative(dir.Path() + "/none.ptx")),
                  EWordIndexState::kBuilding);
        ASSERT_TRUE(queue.WaitForTasks(1));
        queue.RunAll();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_FALSE(heard[0].built);
        EXPECT_EQ(manager.GetItemState("bad"), EWordIndexState::kNone);

        // An image exhibit is not built away: no OCR file, at once.
        EXPECT_EQ(manager.RequestSearchClientForItem(folder, "image", 2, NativePath::FromNative(dir.Path() + "/none.pex")),
                  EWordIndexState::kNone);
    }
    EXPECT_FALSE(IsDirectory(CSimpleSearchClientUser::IndexFolderFor(folder, "tx")));
}

// A caller that needs the engine now (a print job) waits for the build
// under way and gets its engine; the listeners hear of it then, and the
// hand-over that comes later changes nothing.
TEST_F(WordIndexManagerTest, AskingForTheEngineDuringABuildWaitsForIt)
{
    const std::string path = IbWriteLongTranscript(dir.Path(), 2000, "zebracorn");
    CQueuePoster queue;
    CSimpleSearchClientUser manager;
    manager.SetPoster(queue.Poster());
    int told = 0;
    manager.AddBuildListener([&](const std::string&, bool built) { told += built ? 1 : 100; });
    ASSERT_EQ(manager.RequestSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), EWordIndexState::kBuilding);
    const std::shared_ptr<CSearchSD> engine = manager.GetSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path));
    EXPECT_TRUE(IbFinds(engine, "zebracorn"));
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(queue.WaitForTasks(1));
    queue.RunAll();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(manager.FindSearchClientForItem("tx"), engine);
}

// Closing the item while its index builds: the build is cancelled, its
// thread joined and its folder removed; its late hand-over neither keeps
// an engine nor tells anyone, even when the item was asked for again
// meanwhile (the new build's own hand-over is the one taken).
TEST_F(WordIndexManagerTest, ReleaseDuringTheBuildCancelsItAndItsHandOverIsIgnored)
{
    const std::string path = IbWriteLongTranscript(dir.Path(), 20000, "zebracorn");
    CQueuePoster queue;
    CSimpleSearchClientUser manager;
    manager.SetPoster(queue.Poster());
    std::vector<SHeard> heard;
    manager.AddBuildListener([&](const std::string& item, bool built) { heard.push_back({item, built}); });
    const std::string index = CSimpleSearchClientUser::IndexFolderFor(folder, "tx");

    {
        qvtest::LogWatch log(0);
        ASSERT_EQ(manager.RequestSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), EWordIndexState::kBuilding);
        manager.ReleaseSearchClientForItem("tx");
        // Stopped, not waited for to its end.
        EXPECT_NE(log.Text().find("Word Index Build Failed Error: " + std::to_string(kIndexerCancelled)),
                  std::string::npos)
            << log.Text();
    }
    EXPECT_EQ(manager.GetItemState("tx"), EWordIndexState::kNone);
    EXPECT_FALSE(IsDirectory(index));

    ASSERT_EQ(manager.RequestSearchClientForItem(folder, "tx", 1, NativePath::FromNative(path)), EWordIndexState::kBuilding);
    ASSERT_TRUE(queue.WaitForTasks(2));
    queue.RunAll();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].built);
    EXPECT_TRUE(IbFinds(manager.FindSearchClientForItem("tx"), "zebracorn"));
}

// The progress sink a build is given can stop it between pages.
TEST(SearchClientBuild, ProgressThatCancelsStopsTheDocumentBuild)
{
    qvtest::TempDir dir("wicancel-");
    const std::string path = IbWriteLongTranscript(dir.Path(), 200, "zebracorn");
    const std::string folder = dir.Path() + "\\idx\\";
    ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(folder));
    CSearchClient engine;
    ASSERT_EQ(engine.Open(folder, false, nullptr), ESCR_OK);
    struct CCancelAtOnce : CBuildProgress {
        int positions = 0;
        void SetPosition(int32_t, int32_t, int32_t* cancel) override
        {
            ++positions;
            *cancel = 1;
        }
    } cancel;
    EXPECT_NE(engine.BuildDocumentIndex(path, 1, nullptr, &cancel), ESCR_OK);
    EXPECT_GT(cancel.positions, 0);
}

// The process-wide manager: on the bus as the producer of its six events
// from the moment it is made, its start and end logged, the word pool freed
// and the bus left when it goes; no parent window without a delegate.
TEST(WordIndexManagerInstance, StartsOnTheBusAndEndsFreeingTheWordPool)
{
    CSimpleWordIndexManager::DestroyInstance();
    qvtest::LogWatch log(0);
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CSimpleWordIndexManager::GetInstance(), manager);
    EXPECT_NE(log.Text().find("CSimpleWordIndexManager Initialized"), std::string::npos);
    for (int32_t code : {10, 11, 8, 9, 12, 13}) {
        const int32_t key = CDrxEvent::MakeKey(DrxEventType::kSimpleWordIndexManager, code);
        EXPECT_EQ(CEventBus::Instance()->FindProducer(key), static_cast<CEventProducer*>(manager)) << code;
    }
    EXPECT_EQ(manager->ProducerName(), "WordIndexManager");
    EXPECT_EQ(manager->ConsumerName(), "WordIndexManager");

    EXPECT_EQ(manager->GetParentWindow(), nullptr);
    EXPECT_NE(log.Text().find("CSimpleWordIndexManager does not have a functioning delegate."), std::string::npos);
    struct SParent : IWordIndexManagerDelegate {
        int window = 0;
        SDWindow GetParentWindow() override { return &window; }
    } parent;
    manager->SetDelegate(&parent);
    EXPECT_EQ(manager->GetParentWindow(), &parent.window);

    ASSERT_NE(CWordPool::Allocate(16), nullptr);
    CSimpleWordIndexManager::DestroyInstance();
    EXPECT_FALSE(CSimpleWordIndexManager::HasInstance());
    EXPECT_EQ(CWordPool::GetBlockCount(), 0u);
    EXPECT_NE(log.Text().find("CSimpleWordIndexManager DeInitialized"), std::string::npos);
    EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(DrxEventType::kSimpleWordIndexManager, 10)),
              nullptr);
    CSimpleWordIndexManager::DestroyInstance();  // none left: nothing
}

// Whatever an event handler lets escape is logged by kind and goes no
// further than the manager.
TEST(WordIndexManagerInstance, ConsumeLogsWhatEscapesAndSwallowsIt)
{
    class CThrowingManager : public CSimpleWordIndexManager {
    public:
        std::function<void()> raise;

    protected:
        void OnEvent(CDrxEvent&) override { raise(); }
    };
    struct Row {
        const char* kind;
        std::function<void()> raise;
        const char* logged;
    } rows[] = {
        {"application", [] { THROW_SD_EXCEPTION(kSDErrorGeneral, "no such item", nullptr); },
         "Exception @ CSimpleWordIndexManager::Consume: SDException Type: Error Text: no such item"},
        {"framework, no text", [] { throw new CException(); },
         "Exception @ CSimpleWordIndexManager::Consume: Unknown framework exception"},
        {"library", [] { throw std::runtime_error("bad map"); }, "Exception @ CSimpleWordIndexManager::Consume: bad map"},
        {"other", [] { throw 7; }, "Failed to update the word index: Unknown exception"},
    };
    CThrowingManager manager;
    CDrxEvent event(DrxEventType::kBundleDocument, DrxEventCode::kAdded);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        manager.raise = row.raise;
        qvtest::LogWatch log;
        EXPECT_NO_THROW(manager.Consume(&event));
        EXPECT_NE(log.Text().find(row.logged), std::string::npos) << log.Text();
    }
    manager.Consume(nullptr);
}

// --- database builds ---

using qvtest::CMemorySearchDelegate;
namespace pfs = platform::fs;

// Every file of a folder with its bytes (none when it is missing).
std::map<std::string, std::string> IbFolderFiles(const std::string& native)
{
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    if (pfs::System().ListFolder(native.c_str(), names) != 0)
        return files;
    for (const std::string& name : names) {
        FILE* f = std::fopen((native + "/" + name).c_str(), "rb");
        if (!f)
            continue;
        std::string bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
        files[name] = bytes;
    }
    return files;
}

bool IbWriteFile(const std::string& native, const std::string& bytes)
{
    FILE* f = std::fopen(native.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A sink that cancels at its n-th position report (0: never).
class CIbCancelAt : public CBuildProgress {
public:
    explicit CIbCancelAt(int n) : m_n(n) {}
    void SetPosition(int32_t, int32_t, int32_t* cancel) override
    {
        if (++m_seen >= m_n && m_n > 0 && cancel)
            *cancel = 1;
    }
    int Seen() const { return m_seen; }

private:
    int m_n;
    int m_seen = 0;
};

// The host database, telling when a build commits.
class CIbDelegate : public CMemorySearchDelegate {
public:
    bool CommitBuildID(uint32_t buildId) override
    {
        if (onCommit)
            onCommit();
        return CMemorySearchDelegate::CommitBuildID(buildId);
    }
    std::function<void()> onCommit;
};

// An index with build 1 current (documents 1 and 2 indexed), document 3
// waiting: each test then runs a second build and looks at what it left.
struct SIbIndex {
    SIbIndex()
    {
        EXPECT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        delegate.AddBuild(0, 1);
        transcripts = dir.Path() + "/docs";
        EXPECT_EQ(::mkdir(transcripts.c_str(), 0700), 0);
        IbWriteTranscript(transcripts, "a.ptx", "alpha");
        IbWriteTranscript(transcripts, "b.ptx", "bravo");
        IbWriteTranscript(transcripts, "c.ptx", "charlie");
        for (uint32_t type = 1; type <= 5; ++type)
            folders.push_back({type, transcripts + "/"});
        noise = dir.Path() + "/noise.txt";
        delegate.AddDocumentRow(10, 1, kDocStatusToIndex, "a.ptx");
        delegate.AddDocumentRow(11, 1, kDocStatusToIndex, "b.ptx");
        EXPECT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
        EXPECT_EQ(Build(), ESCR_OK);
        EXPECT_EQ(engine.GetActiveBuildID(), 1u);
        delegate.AddDocumentRow(12, 1, kDocStatusToIndex, "c.ptx");
        wheelBefore = IbFolderFiles(IbNative(base) + "wheel");
        EXPECT_FALSE(wheelBefore.empty());
    }

    int32_t Build(int rebuildAll = 0, CBuildProgress* sink = nullptr)
    {
        CBuildProgress silent;
        return engine.BuildIndex(sink ? sink : &silent, uint32_t(folders.size()), folders.data(), noise, rebuildAll,
                                 nullptr);
    }

    std::vector<uint32_t> Statuses() const
    {
        std::vector<uint32_t> statuses;
        for (const auto& d : delegate.Documents())
            statuses.push_back(d.status);
        return statuses;
    }

    // The previous build still current and whole: its words, its wheel,
    // the statuses.
    void ExpectOldBuild(const std::string& what)
    {
        EXPECT_EQ(engine.GetActiveBuildID(), 1u) << what;
        EXPECT_EQ(delegate.BuildStatus(1), std::optional<uint32_t>(1)) << what;
        EXPECT_NE(IbWordId(base + "1\\", "alpha"), 0u) << what;
        EXPECT_NE(IbWordId(base + "1\\", "bravo"), 0u) << what;
        EXPECT_EQ(IbWordId(base + "1\\", "charlie"), 0u) << what;
        EXPECT_EQ(IbFolderFiles(IbNative(base) + "wheel"), wheelBefore) << what;
        EXPECT_EQ(Statuses(), (std::vector<uint32_t>{2, 2, 1})) << what;
    }
    void ExpectNewBuild(const std::string& what, bool wheel = true)
    {
        EXPECT_NE(engine.GetActiveBuildID(), 1u) << what;
        const std::string active = engine.GetActiveFolder();
        EXPECT_NE(IbWordId(active, "alpha"), 0u) << what;
        EXPECT_NE(IbWordId(active, "charlie"), 0u) << what;
        EXPECT_EQ(Statuses(), (std::vector<uint32_t>{2, 2, 2})) << what;
        if (wheel) {
            EXPECT_TRUE(IbExists(IbNative(base) + "wheel/" + indexfiles::WheelWords(3))) << what;
        }
    }

    qvtest::TempDir dir{"dbbuild-"};
    std::string base = dir.Path() + "\\ix\\";
    std::string transcripts;
    std::string noise;
    std::vector<CDocumentDir> folders;
    CIbDelegate delegate;
    CSearchClient engine{&delegate, false};
    std::map<std::string, std::string> wheelBefore;
};

TEST(DatabaseBuildTest, IncrementalBuildAddsTheWaitingDocumentAndPurgesTheOld)
{
    SIbIndex ix;
    EXPECT_TRUE(IbExists(IbNative(ix.base) + "1"));
    EXPECT_FALSE(IbExists(IbNative(ix.base) + "0"));  // purged
    ASSERT_EQ(ix.Build(), ESCR_OK);
    ix.ExpectNewBuild("incremental");
    EXPECT_EQ(ix.engine.GetActiveBuildID(), 2u);
    EXPECT_FALSE(IbExists(IbNative(ix.base) + "wheelstage.2"));
    // Nothing waiting: no build, no folder.
    ASSERT_EQ(ix.Build(), ESCR_OK);
    EXPECT_EQ(ix.engine.GetActiveBuildID(), 2u);
    EXPECT_FALSE(IbExists(IbNative(ix.base) + "3"));
}

TEST(DatabaseBuildTest, RebuildExchangesTheWheelAfterTheCommit)
{
    SIbIndex ix;
    ASSERT_EQ(ix.Build(1), ESCR_OK);
    ix.ExpectNewBuild("rebuild");
    EXPECT_FALSE(IbExists(IbNative(ix.base + indexfiles::PreviousWheelFolder(2))));
    EXPECT_EQ(IbFolderFiles(IbNative(ix.base) + "wheel")["wheel.id"], "2");
}

// Line files an older build kept beside the wheels (a cache nothing reads
// now) are gone after the next build, incremental or a rebuild: beside a
// wheel untouched and beside none; the wheel pairs stay.
TEST(DatabaseBuildTest, OldLineFilesGoWithTheNextBuild)
{
    for (const int rebuildAll : {0, 1}) {
        SIbIndex ix;
        const std::string wheel = IbNative(ix.base) + "wheel/";
        for (const char* old : {"1.lin", "2.lin", "9.lin"})
            ASSERT_TRUE(IbWriteFile(wheel + old, std::string(80, 'x')));
        ASSERT_EQ(ix.Build(rebuildAll), ESCR_OK) << rebuildAll;
        ix.ExpectNewBuild("build", true);
        for (const auto& [name, bytes] : IbFolderFiles(wheel))
            EXPECT_FALSE(name.ends_with(".lin")) << rebuildAll << ": " << name;
        for (uint32_t doc : {1u, 2u, 3u})
            EXPECT_TRUE(IbExists(wheel + indexfiles::WheelRows(doc))) << rebuildAll << ": " << doc;
    }
}

// An index whose words were formed by the older rule (no stamp: runs of
// hyphens joined words) is not merged into: the next build, asked for
// as incremental, indexes every document again and stamps its folder.
TEST(DatabaseBuildTest, IndexOfTheOlderWordFormIsIndexedAgainWhole)
{
    SIbIndex ix;
    // What the older rule made of "was--zulu": an index holding "waszulu",
    // without the stamp.
    IbWriteTranscript(ix.transcripts, "a.ptx", "waszulu");
    ASSERT_EQ(ix.Build(1), ESCR_OK);
    ASSERT_EQ(IbFolderFiles(IbNative(ix.engine.GetActiveFolder()))[indexfiles::kWordsStamp], "2");
    ASSERT_NE(IbWordId(ix.engine.GetActiveFolder(), "waszulu"), 0u);
    ASSERT_EQ(::unlink((IbNative(ix.engine.GetActiveFolder()) + indexfiles::kWordsStamp).c_str()), 0);
    IbWriteTranscript(ix.transcripts, "a.ptx", "was--zulu");
    ix.delegate.AddDocumentRow(13, 1, kDocStatusToIndex, "b.ptx");
    ASSERT_EQ(ix.Build(), ESCR_OK);

    const std::string active = ix.engine.GetActiveFolder();
    EXPECT_EQ(IbFolderFiles(IbNative(active))[indexfiles::kWordsStamp], "2");
    EXPECT_EQ(IbWordId(active, "waszulu"), 0u);
    EXPECT_NE(IbWordId(active, "zulu"), 0u);
    EXPECT_NE(IbWordId(active, "charlie"), 0u);
    CSearchResultSet results;
    ASSERT_EQ(ix.engine.Search("zulu", results, 0, 0x3F), ESCR_OK);
    ASSERT_EQ(results.GetRowCount(), 1u);
    results.Seek(0);
    EXPECT_EQ(uint32_t(results.Current().localId), 10u);
}

// The exchange of the rebuilt wheel failing after the commit: the build is
// current and its wheel waits beside the old one until the next open puts
// it in place.
TEST(DatabaseBuildTest, FailedWheelExchangeIsFinishedByTheNextOpen)
{
    SIbIndex ix;
    int32_t r;
    {
        pfs::FaultyFileSystem faults;
        faults.FailNth(pfs::Op::Exchange, 1, EIO);
        r = ix.Build(1);
    }
    ASSERT_EQ(r, ESCR_OK);
    EXPECT_EQ(ix.engine.GetActiveBuildID(), 2u);
    EXPECT_EQ(IbFolderFiles(IbNative(ix.base) + "wheel"), ix.wheelBefore);
    EXPECT_TRUE(IbExists(IbNative(ix.base + indexfiles::PreviousWheelFolder(2))));

    CSearchClient reopened(&ix.delegate, false);
    ASSERT_EQ(reopened.Open(ix.base, false, nullptr), ESCR_OK);
    EXPECT_FALSE(IbExists(IbNative(ix.base + indexfiles::PreviousWheelFolder(2))));
    EXPECT_EQ(IbFolderFiles(IbNative(ix.base) + "wheel")["wheel.id"], "2");
    EXPECT_TRUE(IbExists(IbNative(ix.base) + "wheel/" + indexfiles::WheelWords(3)));
}

// A waiting transcript whose second page cannot be read: the build fails
// and the old one stays current, rather than committing the document with
// its words missing (and marking it indexed).
TEST(DatabaseBuildTest, TranscriptThatCannotBeReadFailsTheBuild)
{
    SIbIndex ix;
    using namespace ptxfixture;
    Record first;
    first.lines = {{1, "Q.  Where were you on charlie?", {}}};
    Spec spec;
    spec.pages = {{1, EncodeRecord(first), {}, 0}, {2, EncodeRecord(first), Bytes(40, 0xA5), 0}};
    ASSERT_TRUE(WriteFile(ix.transcripts + "/c.ptx", Build(spec, ix.dir.Path())));
    EXPECT_EQ(ix.Build(), ESCR_FILE_ERROR);
    ix.ExpectOldBuild("unreadable page");
}

// Each kind through its own indexer: an image document's OCR XML is
// indexed and found with its page and box; a native document waits for
// the native viewer's readers (skipped, still waiting).
TEST(DatabaseBuildTest, ImageAndNativeDocumentsThroughTheirIndexers)
{
    SIbIndex ix;
    ASSERT_TRUE(IbWriteFile(ix.transcripts + "/d.xml",
                            "<OCR><Page/><Page><Word X1='10' Y1='20' X2='90' Y2='30'>Lading,</Word></Page></OCR>"));
    ASSERT_TRUE(IbWriteFile(ix.transcripts + "/e.pex", "not yet readable"));
    const uint32_t image = ix.delegate.AddDocumentRow(30, 2, kDocStatusToIndex, "d.xml");
    ix.delegate.AddDocumentRow(31, 3, kDocStatusToIndex, "e.pex");
    ASSERT_EQ(ix.Build(), ESCR_DOCUMENTS_SKIPPED);
    EXPECT_EQ(ix.Statuses(), (std::vector<uint32_t>{2, 2, 2, 2, 1}));
    EXPECT_EQ(IbDocumentRow(ix.engine.GetActiveFolder(), image).docType, 2);

    CSearchResultSet results;
    ASSERT_EQ(ix.engine.Search("lading", results, 0, 0x3F), ESCR_OK);
    ASSERT_EQ(results.GetRowCount(), 1u);
    results.Seek(0);
    const SResultSetRow row = results.Current();
    EXPECT_EQ(uint32_t(row.localId), 30u);
    EXPECT_EQ(uint32_t(row.page), 2u);
    EXPECT_EQ(uint32_t(row.position), (20u << 16) | 10u);
    EXPECT_EQ(uint32_t(row.position2), (30u << 16) | 90u);
}

// A rebuild's native pass that repairs a package's page information hands
// the fresh pages to the host, which moves the document's annotations to
// them; a package whose stored pages stand is not remapped.
TEST(DatabaseBuildTest, RepairedNativePagesMoveTheAnnotations)
{
    SIbIndex ix;
    const std::string onePage = "<pages><page ordinal=\"1\" name=\"1\"><body><range startoffset=\"1\" "
                                "endoffset=\"40\"/></body></page></pages>";
    const std::string twoPages = "<pages><page ordinal=\"1\" name=\"1\"><body><range startoffset=\"1\" "
                                 "endoffset=\"14\"/></body></page><page ordinal=\"2\" name=\"2\"><body><range "
                                 "startoffset=\"15\" endoffset=\"40\"/></body></page></pages>";
    const std::string doc = ix.dir.Path() + "/brief.docx";
    const std::string pageXml = ix.dir.Path() + "/pageml.xml";
    const std::string words = ix.dir.Path() + "/words.xml";
    ASSERT_TRUE(IbWriteFile(doc, "a document"));
    ASSERT_TRUE(IbWriteFile(pageXml, onePage));
    ASSERT_TRUE(IbWriteFile(words, "<document><p offset=\"1\"><r hidden=\"off\">Hello, world. Native words</r></p>"
                                   "</document>"));
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(ix.transcripts + "/e.pex", doc, 1, &aux, pageXml, words),
              kPexBuildOk);
    const uint32_t number = ix.delegate.AddDocumentRow(31, 3, kDocStatusToIndex, "e.pex");
    ix.delegate.SetAnnotationLocations(number, {2, 20});

    std::string fresh;
    struct SRestoreWriter {
        ViewerTechPageXmlWriter before = GetViewerTechPageXmlWriter();
        ~SRestoreWriter() { SetViewerTechPageXmlWriter(before); }
    } restore;
    SetViewerTechPageXmlWriter([&](const std::string&, const std::string& out) { IbWriteFile(out, fresh); });
    fresh = onePage;
    EXPECT_EQ(ix.Build(1), ESCR_OK);
    EXPECT_TRUE(ix.delegate.RemapCalls().empty());
    fresh = twoPages;
    EXPECT_EQ(ix.Build(1), ESCR_OK);
    EXPECT_EQ(ix.delegate.RemapCalls(), (std::vector<qvtest::SMemoryRemap>{{number, 3, {1, 2}}}));
}

// One realtime transcript of one page, as the case library's source gives it.
class CIbRealtime : public IRealtimeTranscriptSource, IRealtimeTranscriptReader, IRealtimeTranscriptPage,
                    IRealtimeTranscriptLine {
public:
    IRealtimeTranscriptReader* OpenReader(const std::string& path) override
    {
        opened = path;
        m_next = 0;
        return this;
    }
    void CloseReader(IRealtimeTranscriptReader*) override {}
    void Prepare() override {}
    uint32_t GetPageCount() override { return 1; }
    IRealtimeTranscriptPage* GetPage(uint32_t index) override { return index == 0 ? this : nullptr; }
    void ReleasePage(IRealtimeTranscriptPage*) override {}
    uint16_t GetPageNumber() override { return 1; }
    IRealtimeTranscriptLine* GetNextLine() override { return m_next++ == 0 ? this : nullptr; }
    bool IsFinalPage() override { return false; }
    const char* GetText() override { return "Q.  Was the dock lit?"; }
    uint8_t GetLineNumber() override { return 1; }
    uint32_t GetFlags() override { return 0x1002; }
    bool IsOpen() override { return false; }

    std::string opened;

private:
    int m_next = 0;
};

// A realtime build reads its realtime transcripts through the source the
// engine is given; without one they are skipped and stay waiting.
TEST(DatabaseBuildTest, RealtimeTranscriptsThroughTheirSource)
{
    SIbIndex ix;
    ix.delegate.AddDocumentRow(20, 11, kDocStatusToIndex, "C:\\Realtime\\feed.rtx");
    CBuildProgress silent;
    auto build = [&] {
        return ix.engine.BuildIndexSilently(&silent, 1, uint32_t(ix.folders.size()), ix.folders.data(), ix.noise,
                                            nullptr);
    };
    ASSERT_EQ(build(), ESCR_DOCUMENTS_SKIPPED);
    EXPECT_EQ(ix.Statuses().back(), 1u);

    CIbRealtime feed;
    ix.engine.SetRealtimeSource(&feed);
    ASSERT_EQ(build(), ESCR_OK);
    EXPECT_EQ(feed.opened, "C:\\Realtime\\feed.rtx");
    EXPECT_EQ(ix.Statuses().back(), 2u);
    EXPECT_NE(IbWordId(ix.engine.GetActiveFolder(), "dock"), 0u);
    EXPECT_EQ(IbDocumentRow(ix.engine.GetActiveFolder(), 4).docType, 11);
}

TEST(DatabaseBuildTest, BuildLockHeldElsewhereAnswers35)
{
    SIbIndex ix;
    const int fd = ::open((IbNative(ix.base) + "1/build.mtx").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(ix.Build(), ESCR_BUILD_LOCKED);
    ::close(fd);
    ix.ExpectOldBuild("locked");
}

// A rebuild's exchange left undone by a process that died after the
// commit is finished by the next open; an old wheel left after the
// exchange just goes.
TEST(DatabaseBuildTest, OpenFinishesAWheelExchangeLeftUndone)
{
    for (bool exchanged : {false, true}) {
        SIbIndex ix;
        const std::string pending = IbNative(ix.base + indexfiles::PreviousWheelFolder(7));
        ASSERT_EQ(::mkdir(pending.c_str(), 0700), 0);
        ASSERT_TRUE(IbWriteFile(pending + "/wheel.id", exchanged ? "1" : "7"));
        ASSERT_TRUE(IbWriteFile(pending + "/9.wrd", "x"));
        ASSERT_TRUE(CCreateSearchFiles::CreateIndexFiles(ix.base + "7\\"));
        ix.delegate.ForceActiveBuildID(7, false, 1);
        CSearchClient reopened(&ix.delegate, false);
        ASSERT_EQ(reopened.Open(ix.base, false, nullptr), ESCR_OK);
        EXPECT_EQ(reopened.GetActiveBuildID(), 7u);
        EXPECT_FALSE(IbExists(pending));
        const auto wheel = IbFolderFiles(IbNative(ix.base) + "wheel");
        if (exchanged) {
            EXPECT_EQ(wheel, ix.wheelBefore);
        } else {
            EXPECT_EQ(wheel.count("9.wrd"), 1u);
            EXPECT_EQ(wheel.at("wheel.id"), "7");
        }
    }
}

// The reading of the documents themselves is the reader's; the build's own
// steps are the index's.
bool IbIsSourceRead(const pfs::Call& c)
{
    return c.path.find("/docs/") != std::string::npos;
}

// Each file step of the build failed in turn, for an incremental build and
// a rebuild: a build that fails leaves the old one answering; one that
// gets past the fault is whole.
TEST(DatabaseBuildTest, FailingEveryFileStepLeavesTheOldBuild)
{
    for (int rebuild : {0, 1}) {
        size_t steps = 0;
        {
            SIbIndex ix;
            pfs::FaultyFileSystem counting;
            ASSERT_EQ(ix.Build(rebuild), ESCR_OK);
            for (const pfs::Call& c : counting.Calls())
                steps += !IbIsSourceRead(c);
        }
        ASSERT_GT(steps, 10u);
        for (size_t k = 1; k <= steps; ++k) {
            SIbIndex ix;
            size_t seen = 0;
            std::string failed;
            bool faultAfterCommit = false;
            ix.delegate.onCommit = [&] { faultAfterCommit = seen < k; };
            int32_t r;
            {
                pfs::FaultyFileSystem faults([&](const pfs::Call& c) {
                    if (IbIsSourceRead(c) || ++seen != k)
                        return pfs::Fault::None();
                    failed = std::string(pfs::OpName(c.op)) + " " + c.path;
                    return pfs::Fault::Error(EIO);
                });
                r = ix.Build(rebuild);
            }
            const std::string what = "rebuild " + std::to_string(rebuild) + " step " + std::to_string(k) + ": " + failed;
            // A step that fails after the commit may cost the new wheel a
            // file, never the build.
            if (faultAfterCommit) {
                // Committed: only the move to the new login can still fail,
                // and then the engine stays logged in to the old folder.
                EXPECT_TRUE(r == ESCR_OK || r == ESCR_LOGIN_FAILED) << what << ": " << r;
                if (r == ESCR_OK)
                    ix.ExpectNewBuild(what, false);
                else
                    EXPECT_EQ(ix.engine.GetActiveBuildID(), 1u) << what;
            } else if (r == ESCR_OK) {
                ix.ExpectNewBuild(what);
            } else if (r == ESCR_DOCUMENTS_SKIPPED) {
                // A transcript that could not be read: the build is made
                // current without it and it stays waiting.
                EXPECT_NE(ix.engine.GetActiveBuildID(), 1u) << what;
                const std::vector<uint32_t> statuses = ix.Statuses();
                EXPECT_NE(std::count(statuses.begin(), statuses.end(), 1u), 0) << what;
            } else {
                ix.ExpectOldBuild(what);
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Cancelled at each progress report: the old build stays.
TEST(DatabaseBuildTest, CancelledAtEachStageLeavesTheOldBuild)
{
    int reports = 0;
    {
        SIbIndex ix;
        CIbCancelAt counting(0);
        ASSERT_EQ(ix.Build(1, &counting), ESCR_OK);
        reports = counting.Seen();
    }
    ASSERT_GT(reports, 0);
    for (int n = 1; n <= reports; ++n) {
        SIbIndex ix;
        CIbCancelAt cancel(n);
        const int32_t r = ix.Build(1, &cancel);
        const std::string what = "cancel at " + std::to_string(n);
        if (r == ESCR_OK) {
            ix.ExpectNewBuild(what);
        } else {
            EXPECT_EQ(r, ESCR_CANCELLED) << what;
            ix.ExpectOldBuild(what);
        }
    }
}

// Killed at file steps spread over the build (in a child process): what the
// child left on disk never disturbs the current build or its wheel.
TEST(DatabaseBuildTest, KilledInAChildLeavesTheOldBuild)
{
    for (int rebuild : {0, 1}) {
        // Up to the commit: a death after it is the open's to finish (above).
        size_t steps = 0;
        {
            SIbIndex ix;
            pfs::FaultyFileSystem counting;
            ix.delegate.onCommit = [&] { steps = counting.Calls().size(); };
            ASSERT_EQ(ix.Build(rebuild), ESCR_OK);
        }
        ASSERT_GT(steps, 10u);
        const size_t stride = steps / 25 + 1;
        for (size_t k = 1; k <= steps; k += stride) {
            SIbIndex ix;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                size_t seen = 0;
                pfs::FaultyFileSystem dies([&](const pfs::Call&) {
                    if (++seen == k)
                        ::_exit(9);
                    return pfs::Fault::None();
                });
                ix.Build(rebuild);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The parent's host database never saw the child's commit.
            const std::string what = "rebuild " + std::to_string(rebuild) + " killed at " + std::to_string(k);
            CSearchClient reopened(&ix.delegate, false);
            ASSERT_EQ(reopened.Open(ix.base, false, nullptr), ESCR_OK) << what;
            ix.ExpectOldBuild(what);
        }
    }
}

// One process builds and purges again and again while another reads the
// build it logged in to: the reader's folder stays until it lets go.
TEST(DatabaseBuildTest, ReaderInAnotherProcessKeepsItsFolderThroughBuildsAndPurges)
{
    SIbIndex ix;
    int ready[2];
    int stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(stop[1]);
        CSearchClient reader(&ix.delegate, false);
        int failed = reader.Open(ix.base, false, nullptr) != ESCR_OK;
        (void)!::write(ready[1], "r", 1);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        char c;
        while (!failed && ::read(stop[0], &c, 1) != 1) {
            reader.InitSearch();
            uint32_t id = 0;
            if (!reader.LookTextTable() || !reader.TextTable() ||
                !CIndexFileWriter::FindWordId("bravo", *reader.LookTextTable(), *reader.TextTable(), id))
                failed = 1;
            reader.CloseSearch();
        }
        ::_exit(failed);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    for (int n = 0; n < 6; ++n) {
        IbWriteTranscript(ix.transcripts, "d" + std::to_string(n) + ".ptx", "delta");
        ix.delegate.AddDocumentRow(20 + n, 1, kDocStatusToIndex, "d" + std::to_string(n) + ".ptx");
        ASSERT_EQ(ix.Build(n % 2), ESCR_OK) << n;
        EXPECT_TRUE(IbExists(IbNative(ix.base) + "1")) << n;
    }
    ASSERT_EQ(::write(stop[1], "s", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Once the reader is gone the next purge takes its folder.
    ix.delegate.AddDocumentRow(40, 1, kDocStatusToIndex, "a.ptx");
    ASSERT_EQ(ix.Build(), ESCR_OK);
    EXPECT_FALSE(IbExists(IbNative(ix.base) + "1"));
    ::close(ready[0]);
    ::close(stop[1]);
}

// --- replication ---

// A target engine that records what it is told.
class CIbTarget : public CSearchSD {
public:
    explicit CIbTarget(std::string base) : m_base(std::move(base)) {}
    std::string GetIndexFolder() const override { return m_base; }
    bool PrepareReplicationTarget(bool, bool) override { return ++prepared, true; }
    bool ForceActiveBuildID(uint32_t id, bool flag, uint32_t status) override
    {
        forced = {id, flag, status};
        return true;
    }
    bool UpdateDocumentsStatus(IDocumentsTableSet& documents) override
    {
        statuses.clear();
        if (documents.MoveFirst())
            do
                statuses.push_back(documents.GetDocStatus());
            while (documents.MoveNext());
        return true;
    }
    struct SForced {
        uint32_t id = 0;
        bool flag = false;
        uint32_t status = 0;
    };
    SForced forced;
    std::vector<uint32_t> statuses;
    int prepared = 0;

private:
    std::string m_base;
};

TEST(ReplicationTest, CopiesTheCurrentBuildAndWheelWithLockFilesOfItsOwn)
{
    SIbIndex ix;
    const std::string targetBase = ix.dir.Path() + "\\copy\\sub";  // made, "\\" added
    CIbTarget target(targetBase);
    ASSERT_EQ(ix.engine.Replicate(&target, true, false, false, nullptr), ESCR_OK);
    const std::string copy = ix.dir.Path() + "/copy/sub/";
    EXPECT_EQ(IbFolderFiles(copy + "wheel"), ix.wheelBefore);
    auto source = IbFolderFiles(IbNative(ix.base) + "1");
    auto copied = IbFolderFiles(copy + "1");
    EXPECT_EQ(copied.size(), source.size());
    for (const auto& [name, bytes] : source) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".mtx") {
            EXPECT_EQ(copied[name], bytes) << name;
        }
    }
    EXPECT_EQ(copied["login.mtx"], "");
    EXPECT_EQ(target.forced.id, 1u);
    EXPECT_FALSE(target.forced.flag);
    EXPECT_EQ(target.forced.status, 4u);
    EXPECT_EQ(target.statuses, (std::vector<uint32_t>{2, 2, 1}));
    EXPECT_FALSE(IbExists(copy + "replica.wheel"));
    EXPECT_FALSE(IbExists(copy + "replica.1"));

    // With the third flag only the build id is set.
    CIbTarget idOnly(ix.dir.Path() + "\\other\\");
    ASSERT_EQ(ix.engine.Replicate(&idOnly, true, false, true, nullptr), ESCR_OK);
    EXPECT_TRUE(idOnly.forced.flag);
    EXPECT_TRUE(idOnly.statuses.empty());
    EXPECT_FALSE(IbExists(ix.dir.Path() + "/other/wheel"));
}

// A copy failing at any file step leaves the target's own index as it was
// and nothing of the copy behind.
TEST(ReplicationTest, FailedCopyRemovesOnlyItsStaging)
{
    SIbIndex ix;
    const std::string targetBase = ix.dir.Path() + "\\target\\";
    const std::string native = ix.dir.Path() + "/target/";
    ASSERT_EQ(::mkdir(native.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((native + "1").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((native + "wheel").c_str(), 0700), 0);
    ASSERT_TRUE(IbWriteFile(native + "1/own.idx", "mine"));
    ASSERT_TRUE(IbWriteFile(native + "wheel/own.wrd", "mine"));
    for (int k = 1; k <= 40; k += 3) {
        CIbTarget target(targetBase);
        int32_t r;
        {
            pfs::FaultyFileSystem faults;
            faults.FailNth(pfs::Op::Create, k, EIO);
            r = ix.engine.Replicate(&target, true, false, false, nullptr);
        }
        if (r == ESCR_OK)
            break;  // past the last file
        EXPECT_EQ(r, ESCR_FILE_ERROR) << k;
        EXPECT_EQ(IbFolderFiles(native + "1"), (std::map<std::string, std::string>{{"own.idx", "mine"}})) << k;
        EXPECT_EQ(IbFolderFiles(native + "wheel"), (std::map<std::string, std::string>{{"own.wrd", "mine"}})) << k;
        EXPECT_FALSE(IbExists(native + "replica.wheel")) << k;
        EXPECT_FALSE(IbExists(native + "replica.1")) << k;
        EXPECT_EQ(target.forced.id, 0u) << k;
    }
    // The swaps themselves, into a target of its own: the build goes in
    // first, so a failed wheel exchange puts the target's own build back.
    const std::string swapBase = ix.dir.Path() + "\\swapped\\";
    const std::string swapped = ix.dir.Path() + "/swapped/";
    ASSERT_EQ(::mkdir(swapped.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((swapped + "1").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((swapped + "wheel").c_str(), 0700), 0);
    ASSERT_TRUE(IbWriteFile(swapped + "1/own.idx", "mine"));
    ASSERT_TRUE(IbWriteFile(swapped + "wheel/own.wrd", "mine"));
    for (int k : {1, 2}) {
        CIbTarget target(swapBase);
        int32_t r;
        {
            pfs::FaultyFileSystem faults;
            faults.FailNth(pfs::Op::Exchange, k, EIO);
            r = ix.engine.Replicate(&target, true, false, false, nullptr);
        }
        EXPECT_EQ(r, ESCR_FILE_ERROR) << "exchange " << k;
        EXPECT_EQ(IbFolderFiles(swapped + "1"), (std::map<std::string, std::string>{{"own.idx", "mine"}})) << k;
        EXPECT_EQ(IbFolderFiles(swapped + "wheel"), (std::map<std::string, std::string>{{"own.wrd", "mine"}})) << k;
        EXPECT_FALSE(IbExists(swapped + "replica.wheel")) << k;
        EXPECT_FALSE(IbExists(swapped + "replica.1")) << k;
    }
    CIbTarget target(swapBase);
    ASSERT_EQ(ix.engine.Replicate(&target, true, false, false, nullptr), ESCR_OK);
    EXPECT_EQ(IbFolderFiles(swapped + "wheel"), ix.wheelBefore);
    EXPECT_FALSE(IbExists(swapped + "replica.1"));
    EXPECT_FALSE(IbExists(swapped + "replica.wheel"));
}

TEST(ReplicationTest, BuildLockHeldElsewhere)
{
    SIbIndex ix;
    const int fd = ::open((IbNative(ix.base) + "1/build.mtx").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    CIbTarget target(ix.dir.Path() + "\\t\\");
    EXPECT_EQ(ix.engine.Replicate(&target, true, false, false, nullptr), ESCR_BUILD_LOCKED);
    EXPECT_EQ(target.prepared, 0);
    EXPECT_EQ(ix.engine.Replicate(&target, false, false, false, nullptr), ESCR_OK);
    ::close(fd);
}

}  // namespace
