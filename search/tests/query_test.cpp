// Queries over small indexes written through the index writer: the query
// language, evaluation into hits, result rows and scores, contexts, the
// word wheel, and damaged index rows.
#include "search/searchclient.h"

#include "base/sdlogger.h"
#include "search/globalwheel.h"
#include "search/indexfolder.h"
#include "search/indexwriter.h"
#include "search/queryparser.h"
#include "search/wordchars.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/memorydelegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

using qvtest::CMemorySearchDelegate;
using testing::IsEmpty;

namespace querytest {

uint32_t Point(uint32_t page, uint32_t line, uint32_t column)
{
    return (page << 16) | (line << 8) | column;
}

// Lines of text as a transcript indexer leaves them: page 1, one speech a
// line (question, answer, ...), a word's point at its first character.
struct Doc {
    CIndexWordMap words;
    std::vector<SIndexPassage> passages;
    std::vector<uint32_t> lines;
    std::vector<SIndexLineOffset> offsets;
    uint16_t type = 1;
};

Doc Transcript(std::initializer_list<const char*> lines)
{
    Doc doc;
    uint32_t line = 1;
    for (const char* text : lines) {
        const std::string s = text;
        size_t at = 0;
        while (at < s.size()) {
            const size_t end = std::min(s.find(' ', at), s.size());
            if (end > at)
                doc.words[s.substr(at, end - at)].push_back({Point(1, line, uint32_t(at)), 0, 0});
            at = end + 1;
        }
        doc.lines.push_back(Point(1, line, 0));
        doc.passages.push_back({Point(1, line, 0), Point(1, line, 0xFF), uint16_t(line % 2 ? 2 : 4)});
        ++line;
    }
    return doc;
}

// A native document of one page and line: words at character offsets.
Doc NativeDoc(std::initializer_list<std::pair<const char*, uint32_t>> words)
{
    Doc doc;
    doc.type = 3;
    for (const auto& [word, offset] : words)
        doc.words[word].push_back({offset, 1, 1});
    doc.passages.push_back({1u << 16, (1u << 16) | 0xFFFF, 8});
    doc.offsets = {{(1u << 16) | 1, 0}, {2u << 16, 100}};
    return doc;
}

class Host : public IIndexWriterHost {
public:
    uint32_t GetMaxDocumentNumber() override { return maxDoc; }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& out) override
    {
        out.clear();
        return true;
    }
    uint32_t maxDoc = 0;
};

using Hit = std::tuple<uint32_t, uint32_t>;  // local id, position

// The hits of a brute-force pairing (local id, position, side), each once,
// in order: two words at one point are two hits.
std::vector<Hit> HitsOfPairs(std::vector<std::tuple<uint32_t, uint32_t, int>> pairing)
{
    std::sort(pairing.begin(), pairing.end());
    pairing.erase(std::unique(pairing.begin(), pairing.end()), pairing.end());
    std::vector<Hit> hits;
    for (const auto& [localId, position, side] : pairing)
        hits.emplace_back(localId, position);
    std::sort(hits.begin(), hits.end());
    return hits;
}

class QueryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        delegate.AddBuild(0, 1);
        AddDocuments();
        Build();
        if (!KeepPlaceFiles()) {
            RemovePlaceFiles();
        } else if (!sorted) {
            EXPECT_FALSE(PlaceFiles().empty());  // the first dense pairing reads them
        }
        NoiseWordList noise;
        noise.Insert("on");
        engine.GetNoiseWords().CopyFrom(noise);
        ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    }

    virtual void AddDocuments()
    {
        Add(101, Transcript({"the cat sat on the mat", "a dog barked at the cat", "colour and color",
                             "educated educational education"}));
        Add(102, Transcript({"cat food", "dog"}));
        Add(103, Transcript({"dog days"}));
        Add(104, NativeDoc({{"alpha", 0}, {"beta", 6}}));
    }
    void Add(uint32_t localId, Doc doc)
    {
        delegate.AddDocumentRow(localId, doc.type, kDocStatusIndexed);
        docs.push_back(std::move(doc));
    }
    void Build()
    {
        host.maxDoc = uint32_t(docs.size());
        writer.SetFolders(base, base + "0\\", base + "0\\");
        const CIndexNoiseWords noise = {"on"};
        for (uint32_t n = 1; n <= docs.size(); ++n) {
            const Doc& d = docs[n - 1];
            TLookupTable<SLookSpeechRow> passages;
            TLookupTable<SLookPageRow> pages, native;
            TLookupTable<SLookDocIdRow> lookDocs;
            ASSERT_TRUE(writer.ResizeDocLookups(passages, pages, native, lookDocs));
            const uint32_t localId = delegate.Documents()[n - 1].localId;
            ASSERT_TRUE(writer.StoreFileIndex(d.words, d.passages, passages, d.lines, d.offsets, pages, native, n,
                                              localId, d.type, &noise));
            // the build's own part: the document's look-up row
            ASSERT_TRUE(lookDocs.SetRow(n, SLookDocIdRow{localId, d.type}));
        }
        BeforeMerge();
        TLookupTable<SLookWordRow> lookWord;
        ASSERT_TRUE(writer.ResizeWordLookup(lookWord));
        TLookupTable<SSortWordIndexRow>* keys = SortKeys();
        sorted = keys != nullptr;
        ASSERT_EQ(writer.MergeIndexFiles(lookWord, nullptr, true, keys), kWriterOk);
    }
    // The documents stored, their words not yet merged.
    virtual void BeforeMerge() {}
    bool sorted = false;  // rows stood by sort keys: no places files
    // The documents' sort keys of the build (none: document order).
    virtual TLookupTable<SSortWordIndexRow>* SortKeys() { return nullptr; }
    // Whether the blocks' places files stay (else the first pairings read
    // the wheels).
    virtual bool KeepPlaceFiles() const { return true; }
    std::vector<std::string> PlaceFiles() const
    {
        std::vector<std::string> places;
        for (const std::string& name : qvtest::FolderNames(OnDisk(base + "0\\")))
            if (name.ends_with(".wpl"))
                places.push_back(name);
        return places;
    }
    void RemovePlaceFiles()
    {
        for (const std::string& name : PlaceFiles())
            ASSERT_EQ(std::remove((OnDisk(base + "0\\") + name).c_str()), 0) << name;
    }

    int32_t Run(const std::string& query, std::vector<Hit>& hits)
    {
        CSearchResultSet results;
        const int32_t r = engine.Search(query, results, 0, kAllKinds);
        hits.clear();
        for (size_t k = 0; results.Seek(k); ++k)
            {
            const SResultSetRow row = results.Current();
            hits.push_back(Hit{uint32_t(row.localId), uint32_t(row.position)});
        }
        std::sort(hits.begin(), hits.end());
        return r;
    }
    std::vector<SResultSetRow> Rows(const std::string& query)
    {
        CSearchResultSet results;
        EXPECT_EQ(engine.Search(query, results, 0, kAllKinds), ESCR_OK) << query;
        std::vector<SResultSetRow> rows;
        for (size_t k = 0; results.Seek(k); ++k)
            rows.push_back(results.Current());
        return rows;
    }
    std::string OnDisk(std::string stored) const
    {
        for (char& c : stored)
            if (c == '\\')
                c = '/';
        return stored;
    }

    std::vector<Hit> WordHits(const std::string& a) const
    {
        std::vector<Hit> hits;
        for (size_t d = 0; d < docs.size(); ++d)
            if (docs[d].words.count(a))
                for (const auto& o : docs[d].words.at(a))
                    hits.emplace_back(localBase + uint32_t(d), o.position);
        std::sort(hits.begin(), hits.end());
        return hits;
    }
    // The local id of the first document.
    uint32_t localBase = 200;

    // The phrase rule (next word, same or neighbouring line) on two sets of
    // hits: both sides' hits that pair.
    std::vector<Hit> PhrasePairs(const std::vector<Hit>& xs, const std::vector<Hit>& ys) const
    {
        std::vector<Hit> hits;
        for (const auto& [dx, px] : xs)
            for (const auto& [dy, py] : ys) {
                if (dx != dy || px >= py)
                    continue;
                // Lines are passages: neighbours are lines next in the document.
                const std::vector<uint32_t>& lines = docs[dx - localBase].lines;
                auto lineOf = [&](uint32_t position) {
                    return std::find(lines.begin(), lines.end(), position & ~0xFFu) - lines.begin();
                };
                if (std::abs(lineOf(px) - lineOf(py)) > 1)
                    continue;
                size_t between = 0;
                for (const auto& [word, at] : docs[dx - localBase].words)
                    if (word != "on")
                        for (const auto& o : at)
                            between += o.position > px && o.position < py;
                if (between != 0)
                    continue;
                hits.emplace_back(dx, px);
                hits.emplace_back(dy, py);
            }
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        return hits;
    }

    static constexpr int32_t kAllKinds = 0x3F;
    qvtest::TempDir dir{"query-"};
    std::string base = dir.Path() + "\\ix\\";
    std::vector<Doc> docs;
    CMemorySearchDelegate delegate;
    Host host;
    CIndexFileWriter writer{&host};
    CSearchClient engine{&delegate, false};
};

const Hit kCat1{101, Point(1, 1, 4)}, kCat2{101, Point(1, 2, 20)}, kCatB{102, Point(1, 1, 0)};
const Hit kDog1{101, Point(1, 2, 2)}, kDogB{102, Point(1, 2, 0)}, kDogC{103, Point(1, 1, 0)};
const Hit kThe1{101, Point(1, 1, 0)}, kThe3{101, Point(1, 2, 16)};
const Hit kSat{101, Point(1, 1, 8)}, kMat{101, Point(1, 1, 19)};

// The query language and its evaluation: each query's hits (local id and
// position), or its code.
TEST_F(QueryTest, QueriesFindTheirHits)
{
    const std::vector<Hit> catAndDog = {kCat1, kCat2, kDog1, kCatB, kDogB};
    const struct {
        const char* query;
        int32_t code;
        std::vector<Hit> hits;
    } cases[] = {
        {"cat", 0, {kCat1, kCat2, kCatB}},
        {"CAT", 0, {kCat1, kCat2, kCatB}},
        {"cat dog", 0, {kCat1, kCat2, kDog1, kCatB, kDogB, kDogC}},
        {"cat or dog", 0, {kCat1, kCat2, kDog1, kCatB, kDogB, kDogC}},
        {"cat & dog", 0, catAndDog},
        {"cat and dog", 0, catAndDog},
        // an operator character is one wherever it stands outside a phrase
        {"cat&dog", 0, catAndDog},
        {"cat& dog", 0, catAndDog},
        {"cat &dog", 0, catAndDog},
        {"dog % cat", 0, {kDogC}},
        {"dog but not cat", 0, {kDogC}},
        {"(dog % cat) dog", 0, {kDog1, kDogB, kDogC}},
        {"educat!", 0, {{101, Point(1, 4, 0)}, {101, Point(1, 4, 9)}, {101, Point(1, 4, 21)}}},
        {"colo*r", 0, {{101, Point(1, 3, 0)}}},
        {"!ion", 0, {}},
        {"zebra", 0, {}},
        {"don't", 0, {}},
        {"\"the cat\"", 0, {kThe1, kCat1, kThe3, kCat2}},
        {"\"cat sat\"", 0, {kCat1, kSat}},
        {"\"sat cat\"", 0, {}},
        {"\"cat and dog\"", 0, {}},  // AND stays a word in a phrase
        // a closing quote after a blank still ends the phrase
        {"\"cat sat \" dog", 0, {kCat1, kSat, kDog1, kDogB, kDogC}},
        {"\"cat sat", 0, {kCat1, kSat}},
        {"cat /3 mat", 0, {kCat1, kMat}},  // sat and the between ("on" is noise)
        {"cat /2 mat", 0, {}},
        {"cat +3 mat", 0, {kCat1, kMat}},
        {"mat +3 cat", 0, {}},
        {"mat +6 cat", 0, {kMat, kCat2}},
        {"mat /3 cat", 0, {kCat1, kMat}},
        {"cat /s dog", 0, catAndDog},  // neighbouring speeches
        {"[dog] cat", 0, {kCat1, kCat2, kCatB}},
        // noise words are dropped with the OR they would make
        {"cat on", 0, {kCat1, kCat2, kCatB}},
        {"on cat", 0, {kCat1, kCat2, kCatB}},
        {"cat on & dog", 0, catAndDog},
        {"on", 24, {}},
        {"", 24, {}},
        {"& cat", 23, {}},
        {"(cat", 23, {}},
        {"cat)", 23, {}},
        {"cat &", 23, {}},
        {"cat /", 23, {}},
        {"cat & & dog", 23, {}},
        // native documents: order is checked in a phrase
        {"\"alpha beta\"", 0, {{104, 0}, {104, 6}}},
        {"\"beta alpha\"", 0, {}},
        {"beta /1 alpha", 0, {{104, 0}, {104, 6}}},
    };
    for (const auto& c : cases) {
        std::vector<Hit> hits;
        EXPECT_EQ(Run(c.query, hits), c.code) << c.query;
        std::vector<Hit> expected = c.hits;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hits, expected) << c.query;
        uint32_t count = 99;
        EXPECT_EQ(engine.SearchCount(c.query, count, 0, kAllKinds), c.code) << c.query;
        EXPECT_EQ(count, c.code == 0 ? expected.size() : 0u) << c.query;
    }
}

TEST_F(QueryTest, ScopeLimitsTheDocuments)
{
    CSearchResultSet results;
    ASSERT_EQ(engine.Search("cat dog", results, 0, 0x2), ESCR_OK);  // images only
    EXPECT_EQ(results.GetRowCount(), 0u);
    delegate.SetQueriesFail(true);
    EXPECT_EQ(engine.Search("cat", results, 0, kAllKinds), ESCR_DOCUMENTS_FAILED);
}

// Per document: 10 a hit, 10 more on pages 0 to 2, 20 more for a hit whose
// context follows the one before; the sum goes to every row.
TEST_F(QueryTest, RowsAreScoredPerDocumentAndOrdered)
{
    const auto rows = Rows("cat");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(uint32_t(rows[0].localId), 101u);
    EXPECT_EQ(uint32_t(rows[0].score), 60u);
    EXPECT_EQ(uint32_t(rows[1].score), 60u);
    EXPECT_EQ(uint32_t(rows[0].position), Point(1, 1, 4));
    EXPECT_EQ(uint32_t(rows[2].localId), 102u);
    EXPECT_EQ(uint32_t(rows[2].score), 20u);
    EXPECT_EQ(uint32_t(rows[2].docType), 1u);

    engine.SetMaxResults(3);
    EXPECT_EQ(Rows("cat dog").size(), 3u);
    uint32_t count = 0;
    engine.SearchCount("cat dog", count, 0, kAllKinds);
    EXPECT_EQ(count, 6u);  // counts ignore the limit
}

// A word's rows give the rows its hits give among another word's: read in
// place, or (here) in the block's order.
void ExpectWordRowsAsOperatorRows(const std::function<std::vector<SResultSetRow>(const std::string&)>& rows,
                                  CSearchClient& engine)
{
    auto key = [](const SResultSetRow& r) {
        return std::vector<uint32_t>(std::begin(r.nField), std::end(r.nField));
    };
    for (uint32_t limit : {100000u, 2u})
        for (const char* word : {"cat", "dog", "the", "educated", "zebra"}) {
            engine.SetMaxResults(limit);
            const auto alone = rows(word), doubled = rows(std::string(word) + " " + word);
            ASSERT_EQ(alone.size(), doubled.size()) << word << " " << limit;
            for (size_t k = 0; k < alone.size(); ++k)
                EXPECT_EQ(key(alone[k]), key(doubled[k])) << word << " " << limit << " row " << k;
        }
    engine.SetMaxResults(100000);
}

TEST_F(QueryTest, WordRowsEqualTheRowsOfAnOperator)
{
    ExpectWordRowsAsOperatorRows([this](const std::string& q) { return Rows(q); }, engine);
    EXPECT_EQ(Rows("dog").size(), 3u);
}

// A build with sort keys stands a word's rows in the keys' order, not the
// documents': the rows come out as in document order all the same.
class QuerySortKeysTest : public QueryTest {
protected:
    TLookupTable<SSortWordIndexRow>* SortKeys() override
    {
        const std::string name = OnDisk(dir.Path() + "\\keys.tbl");
        std::string bytes;
        for (const SSortWordIndexRow& row :
             {SSortWordIndexRow{3, 101, 1}, SSortWordIndexRow{2, 102, 1}, SSortWordIndexRow{1, 103, 1}})
            bytes.append(reinterpret_cast<const char*>(&row), sizeof row);
        qvtest::WriteText(name, bytes);
        if (!keys.OpenReadWrite(name))
            return nullptr;
        return &keys;
    }
    TLookupTable<SSortWordIndexRow> keys;
};

TEST_F(QuerySortKeysTest, WordRowsInKeyOrderEqualTheRowsOfAnOperator)
{
    ExpectWordRowsAsOperatorRows([this](const std::string& q) { return Rows(q); }, engine);
    const auto dog = Rows("dog");
    ASSERT_EQ(dog.size(), 3u);
    // one hit each: scored alike, ordered by local id
    EXPECT_EQ(uint32_t(dog[0].localId), 101u);
    EXPECT_EQ(uint32_t(dog[2].localId), 103u);
}

// Proximity reads the engine's ordered copy of a document's wheel: a wheel
// file written anew is read again, and a closed search reads afresh.
TEST_F(QueryTest, WheelCopyFollowsItsFile)
{
    std::vector<Hit> hits;
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_EQ(hits, (std::vector<Hit>{kCat1, kMat}));
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);  // from the copy
    EXPECT_EQ(hits, (std::vector<Hit>{kCat1, kMat}));

    // A third word between cat and mat, in a new file put in place.
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder + indexfiles::WheelRows(1));
    std::string bytes = qvtest::ReadText(wheel);
    SWordWheelRow extra{};
    extra.wordId = 1;
    extra.localId = 101;
    extra.position = Point(1, 1, 12);
    bytes.append(reinterpret_cast<const char*>(&extra), sizeof extra);
    qvtest::WriteText(wheel + ".new", bytes);
    ASSERT_EQ(std::rename((wheel + ".new").c_str(), wheel.c_str()), 0);
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_TRUE(hits.empty());
    ASSERT_EQ(Run("cat /4 mat", hits), ESCR_OK);
    EXPECT_EQ(hits, (std::vector<Hit>{kCat1, kMat}));

    engine.CloseSearch();
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_TRUE(hits.empty());
}

// A file system on which the wheel folder was last changed long ago.
class AgedWheelFolderFileSystem : public platform::fs::FaultyFileSystem {
public:
    int Stat(const char* path, struct stat* status) override
    {
        const int r = FaultyFileSystem::Stat(path, status);
        if (r == 0 && S_ISDIR(status->st_mode) && std::string(path).ends_with("/wheel/")) {
            status->st_mtim.tv_sec -= 60;
            status->st_ctim.tv_sec -= 60;
        }
        return r;
    }
};

// Under a wheel folder unchanged for long, a query takes the copies it
// checked before without a look at their files; a file renamed into the
// folder changes its stamp, and the copy is read again.
TEST_F(QueryTest, SettledWheelFolderSparesTheLookAtEachFile)
{
    namespace pfs = platform::fs;
    RemovePlaceFiles();  // the wheels read, not the blocks' places
    AgedWheelFolderFileSystem fs;
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder + indexfiles::WheelRows(1));
    // The steps taken on the wheel file, and its reads (opens).
    auto fileSteps = [&](bool opensOnly) {
        const auto calls = fs.Calls();
        return std::count_if(calls.begin(), calls.end(), [&](const pfs::Call& c) {
            return c.path == wheel && (!opensOnly || c.op == pfs::Op::Open);
        });
    };
    std::vector<Hit> hits;
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_EQ(hits, (std::vector<Hit>{kCat1, kMat}));
    EXPECT_EQ(fileSteps(true), 1);
    fs.ClearCalls();
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_EQ(hits, (std::vector<Hit>{kCat1, kMat}));
    EXPECT_EQ(fileSteps(false), 0);

    // A third word between cat and mat, in a new file put in place.
    std::string bytes = qvtest::ReadText(wheel);
    SWordWheelRow extra{};
    extra.wordId = 1;
    extra.localId = 101;
    extra.position = Point(1, 1, 12);
    bytes.append(reinterpret_cast<const char*>(&extra), sizeof extra);
    qvtest::WriteText(wheel + ".new", bytes);
    ASSERT_EQ(std::rename((wheel + ".new").c_str(), wheel.c_str()), 0);
    fs.ClearCalls();
    ASSERT_EQ(Run("cat /3 mat", hits), ESCR_OK);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(fileSteps(true), 1);  // the new rows read
}

// Words of every length from 1 to 140 letters (the look-ups read a word's
// text from its file 64 bytes at a time) and a few hundred short ones, so
// that a look-up's binary search goes deep.
class QueryWordLengthsTest : public QueryTest {
protected:
    static std::string LongWord(size_t n) { return "q" + std::string(n - 1, char('a' + n % 26)); }
    void AddDocuments() override
    {
        Doc doc;
        uint32_t line = 0;
        auto add = [&](const std::string& word) {
            doc.words[word].push_back({Point(1 + line / 250, 1 + line % 250, 0), 0, 0});
            words.push_back(word);
            ++line;
        };
        for (size_t n = 1; n <= 140; ++n)
            add(LongWord(n));
        for (uint32_t w = 0; w < 600; ++w) {
            char word[16];
            std::snprintf(word, sizeof word, "w%03u", unsigned(w));
            add(word);
        }
        Add(101, std::move(doc));
    }
    std::vector<std::string> words;  // in line order from 0
};

// Every word is found, each at its own line, first query and again; a
// prefix finds the words that start with it and no other.
TEST_F(QueryWordLengthsTest, EveryWordIsFoundWhateverItsLength)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < words.size(); ++k) {
            std::vector<Hit> hits;
            ASSERT_EQ(Run(words[k], hits), ESCR_OK) << words[k];
            const uint32_t line = uint32_t(k);
            EXPECT_EQ(hits, std::vector<Hit>({Hit{101, Point(1 + line / 250, 1 + line % 250, 0)}})) << words[k];
        }
        engine.CloseSearch();
    }
    // Named first: a temporary's text in the loop's list would not outlive
    // the list's making.
    const std::vector<std::string> prefixes = {"w05", "w5", "qaa", LongWord(64).substr(0, 60), "qz", "x"};
    for (const std::string& prefix : prefixes) {
        std::vector<Hit> hits, expected;
        ASSERT_EQ(Run(prefix + "!", hits), ESCR_OK) << prefix;
        for (size_t k = 0; k < words.size(); ++k)
            if (words[k].starts_with(prefix)) {
                const uint32_t line = uint32_t(k);
                expected.push_back(Hit{101, Point(1 + line / 250, 1 + line % 250, 0)});
            }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hits, expected) << prefix;
    }
}

// A word's rows read from its block's file, from the block's view once a
// query mapped it, and from the view when the file cannot be read: the same
// hits every way.
TEST_F(QueryTest, TermRowsReadOrInPlaceGiveTheSameHits)
{
    const char* const queries[] = {"cat dog", "cat & dog", "dog % cat", "educat!", "colo*r"};
    std::vector<std::vector<Hit>> first;
    for (const char* q : queries) {
        std::vector<Hit> hits;
        ASSERT_EQ(Run(q, hits), ESCR_OK) << q;
        ASSERT_FALSE(hits.empty()) << q;
        first.push_back(hits);
    }
    engine.CloseSearch();
    {
        platform::fs::FaultyFileSystem fs;
        fs.SetRule([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Read && c.path.ends_with(".wix") ? platform::fs::Fault::Error(EIO)
                                                                              : platform::fs::Fault::None();
        });
        for (size_t k = 0; k < std::size(queries); ++k) {
            std::vector<Hit> hits;
            ASSERT_EQ(Run(queries[k], hits), ESCR_OK) << queries[k];
            EXPECT_EQ(hits, first[k]) << queries[k] << " (unreadable)";
        }
    }
    engine.CloseSearch();
    for (const char* word : {"cat", "dog", "education"}) {  // their blocks mapped
        std::vector<Hit> hits;
        ASSERT_EQ(Run(word, hits), ESCR_OK);
    }
    for (size_t k = 0; k < std::size(queries); ++k) {
        std::vector<Hit> hits;
        ASSERT_EQ(Run(queries[k], hits), ESCR_OK) << queries[k];
        EXPECT_EQ(hits, first[k]) << queries[k] << " (mapped)";
    }
}

// Words whose hits interleave in one document: a query of several of them
// gives each document's rows by page and position, every hit once.
class QueryInterleavedTest : public QueryTest {
protected:
    void AddDocuments() override
    {
        // Line l holds, in its order, the words of l's digits: "x3 x1 x4 ..."
        Doc doc;
        for (uint32_t line = 1; line <= 60; ++line)
            for (uint32_t k = 0; k < 5; ++k) {
                const std::string word = "x" + std::to_string((line * 7 + k * 3) % 9);
                doc.words[word].push_back({Point(1 + line / 25, 1 + line % 25, 10 * k), 0, 0});
            }
        Add(101, std::move(doc));
        Add(102, Transcript({"x1 x2", "x2 x1 x3"}));
    }
};

TEST_F(QueryInterleavedTest, RowsOfSeveralWordsStandByPageAndPosition)
{
    for (const char* query : {"x1 x2", "x1 x2 x3 x4 x5 x6", "x!", "x1 x2 x3 x4 x5 x6 x7 x8 x0"}) {
        const std::vector<SResultSetRow> rows = Rows(query);
        std::set<std::tuple<uint32_t, uint32_t, uint32_t>> seen;
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_TRUE(seen.insert({rows[k].localId, rows[k].page, rows[k].position}).second) << query << " " << k;
            if (k > 0 && rows[k].localId == rows[k - 1].localId) {
                EXPECT_TRUE(rows[k - 1].page < rows[k].page ||
                            (rows[k - 1].page == rows[k].page && rows[k - 1].position < rows[k].position))
                    << query << " row " << k;
            }
        }
        std::vector<Hit> hits;
        ASSERT_EQ(Run(query, hits), ESCR_OK);
        EXPECT_EQ(hits.size(), rows.size()) << query;
    }
    EXPECT_EQ(Rows("x!").size(), 60u * 5 + 5);
}

// Index files whose names differ in case from the names the engine asks for
// (a folder copied from a system that keeps no case) are still found.
TEST_F(QueryTest, FilesNamedInAnotherCaseAreFound)
{
    auto contexts = [&](const char* query) {
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> out;
        for (const SResultSetRow& row : Rows(query))
            out.emplace_back(row.position, row.contextStart, row.contextEnd);
        return out;
    };
    const auto both = contexts("cat dog"), one = contexts("dog");
    ASSERT_EQ(both.size(), 6u);
    engine.CloseSearch();
    const std::string folder = OnDisk(base) + "0/";
    for (const char* name : {"text.idx", "page.idx", "lookpage.idx", "1.wix"})
        ASSERT_EQ(std::rename((folder + name).c_str(), (folder + UpperWord(name)).c_str()), 0) << name;
    EXPECT_EQ(contexts("cat dog"), both);
    EXPECT_EQ(contexts("dog"), one);
}

// A document of many words of one prefix, more than a few blocks' worth
// (256 word ids a block).
class QueryManyBlocksTest : public QueryTest {
protected:
    static constexpr uint32_t kWords = 21 * 256;
    void AddDocuments() override
    {
        Doc doc;
        for (uint32_t w = 0; w < kWords; ++w) {
            char word[16];
            std::snprintf(word, sizeof word, "px%05u", unsigned(w));
            const uint32_t line = w / 10;
            doc.words[word].push_back({Point(1 + line / 250, 1 + line % 250, 20 * (w % 10)), 0, 0});
        }
        Add(101, std::move(doc));
    }
};

// Prefixes and wildcards over runs of every length, the table's first and
// last words among them, take exactly their words, from a first query and
// from the probes and blocks it kept.
TEST_F(QueryManyBlocksTest, PrefixAndWildcardRunsTakeExactlyTheirWords)
{
    auto expected = [](const std::string& pattern) {
        std::vector<Hit> hits;
        for (uint32_t w = 0; w < kWords; ++w) {
            char word[16];
            std::snprintf(word, sizeof word, "px%05u", unsigned(w));
            const std::string text = word;
            const bool prefix = pattern.back() == '!';
            const std::string sought = prefix ? pattern.substr(0, pattern.size() - 1) : pattern;
            bool match = prefix ? text.starts_with(sought) : text.size() == sought.size();
            for (size_t k = 0; match && !prefix && k < text.size(); ++k)
                match = sought[k] == '*' || sought[k] == text[k];
            const uint32_t line = w / 10;
            if (match)
                hits.push_back(Hit{101, Point(1 + line / 250, 1 + line % 250, 20 * (w % 10))});
        }
        std::sort(hits.begin(), hits.end());
        return hits;
    };
    const std::vector<std::string> patterns = {
        "px!",      // longer than a read of rows
        "px002!",   // across a block's end
        "px0000!",  // the table's first word
        "px0537!",  // its last
        "px05375!", "px05376!", "pa!", "pz!",
        "px0*001",  // a wildcard over a long run
        "px0537*",  // over a short one
    };
    for (const std::string& pattern : patterns) {
        engine.CloseSearch();
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<Hit> hits;
            ASSERT_EQ(Run(pattern, hits), ESCR_OK) << pattern;
            std::sort(hits.begin(), hits.end());
            EXPECT_EQ(hits, expected(pattern)) << pattern << " pass " << pass;
        }
    }
}

// The blocks a prefix's first query opened serve the next one: none is
// opened and mapped again.
TEST_F(QueryManyBlocksTest, RepeatedPrefixQueryOpensNoBlockAgain)
{
    uint32_t count = 0;
    ASSERT_EQ(engine.SearchCount("px!", count, 0, kAllKinds), ESCR_OK);
    EXPECT_EQ(count, kWords);
    platform::fs::FaultyFileSystem fs;
    ASSERT_EQ(engine.SearchCount("px!", count, 0, kAllKinds), ESCR_OK);
    EXPECT_EQ(count, kWords);
    const auto calls = fs.Calls();
    const auto blockOpens = std::count_if(calls.begin(), calls.end(), [](const platform::fs::Call& c) {
        return c.op == platform::fs::Op::Open && c.path.ends_with(".wix");
    });
    EXPECT_EQ(blockOpens, 0);
}

TEST_F(QueryTest, LineAndPageContexts)
{
    // lineContext 5 on line 2 of four: the lines above and below it all.
    auto rows = Rows("dog");
    auto first = std::find_if(rows.begin(), rows.end(), [](const SResultSetRow& r) { return r.localId == 101; });
    ASSERT_NE(first, rows.end());
    EXPECT_EQ(uint32_t(first->contextStart), Point(1, 1, 0));
    EXPECT_EQ(uint32_t(first->contextEnd), Point(1, 4, 0));

    engine.SetContextOptions(2, 0, false, 0, 0, 5, false, false);
    rows = Rows("educated");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 3, 0));  // the last line: one above
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 4, 0));

    engine.SetContextOptions(5, 1, false, 0, 0, 5, false, false);
    rows = Rows("barked");  // an answer: the question before it joins
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 1, 0));
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 2, 0));

    engine.SetContextOptions(3, 2, false, 0, 0, 5, false, false);
    rows = Rows("barked");  // speeches in pairs up to three lines
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 1, 0));
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 3, 0));

    engine.SetContextOptions(1, 0, false, 0, 0, 5, false, true);
    rows = Rows("barked");  // aligned: an answer's line begins at its question
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 1, 0));
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 2, 0xFF));

    engine.SetContextOptions(0, 1, false, 0, 0, 5, false, false);
    rows = Rows("colour");  // a question: its answer joins
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 3, 0));
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 4, 0));

    engine.SetContextOptions(5, 0, true, 0, 0, 5, false, false);
    rows = Rows("colour");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uint32_t(rows[0].contextStart), Point(1, 1, 0));
    EXPECT_EQ(uint32_t(rows[0].contextEnd), Point(1, 4, 0));
}

TEST_F(QueryTest, ImageContextGrowsWithinTheCoordinates)
{
    engine.SetContextOptions(5, 0, false, 20, 10, 5, false, false);
    SResultSetRow row;
    row.page = 1;
    row.position = (50u << 16) | 5;             // top 50, left 5
    row.position2 = (60u << 16) | 0xFFFA;       // bottom 60, right 65530
    uint32_t start = 0, end = 0;
    ASSERT_EQ(engine.GetHitContext(row, start, end), ESCR_OK);
    EXPECT_EQ(start, (45u << 16) | 0);
    EXPECT_EQ(end, (65u << 16) | 0xFFFA);
}

TEST_F(QueryTest, ParsedTreesBindAsTheOperatorsRank)
{
    auto tree = [](const char* query) {
        CSearchTermList terms;
        EXPECT_EQ(ParseQueryTerms(NormaliseQuery(query), nullptr, terms), 0) << query;
        std::function<std::string(const CSearchTree*)> show = [&](const CSearchTree* t) -> std::string {
            if (t == nullptr)
                return "?";
            if (!t->IsOperator())
                return t->word;
            static const char* names[] = {"AND", "NOT", "W", "P", "OR", "PH"};
            return "(" + show(t->left) + " " + names[t->type] + " " + show(t->right) + ")";
        };
        return show(BuildQueryTree(terms));
    };
    EXPECT_EQ(tree("a b & c"), "((a OR b) AND c)");
    EXPECT_EQ(tree("a & b & c"), "(a AND (b AND c))");
    EXPECT_EQ(tree("a & (b % c)"), "(a AND (b NOT c))");
    EXPECT_EQ(tree("\"a b c\" d"), "((a PH (b PH c)) OR d)");
    EXPECT_EQ(tree("cat / 5 dog"), "(cat W dog)");
    EXPECT_EQ(tree("a /5 b c"), "(a W (b OR c))");
    // Words are formed as the indexer forms them: a dash ends a word, a
    // lone hyphen does not.
    EXPECT_EQ(tree("was--the"), "(was OR the)");
    EXPECT_EQ(tree("Note---the"), "(note OR the)");
    EXPECT_EQ(tree("well-known"), "wellknown");
    EXPECT_EQ(tree("\"I was--the car\""), "(i PH (was PH (the PH car)))");
    EXPECT_EQ(tree("was--&the"), "(was AND the)");
    EXPECT_EQ(engine.CountQueryTerms("\"red car\" boat"), 3u);
    EXPECT_EQ(engine.CountQueryTerms("cat &"), 0u);
    EXPECT_FALSE(engine.HasQueryOperators("red car"));
    EXPECT_TRUE(engine.HasQueryOperators("car*"));
}

TEST_F(QueryTest, WordWheelRowsBecomeResults)
{
    CSearchWordWheel wheel;
    CSearchWordTexts words;
    ASSERT_EQ(engine.GetWordWheel(1, 101, &wheel, &words), ESCR_OK);
    size_t occurrences = 0;
    for (const auto& [word, at] : docs[0].words)
        occurrences += word == "on" ? 0 : at.size();  // noise words have no wheel rows
    ASSERT_EQ(wheel.Count(), occurrences);
    const uint32_t n = wheel.Count();
    CSearchResultSet results;
    ASSERT_EQ(engine.SearchFromWheel(&wheel, n - 2, 5, 1, &results), ESCR_OK);
    ASSERT_EQ(results.GetRowCount(), 2u);  // up to the end of the wheel
    for (size_t k = 0; results.Seek(k); ++k) {
        EXPECT_EQ(uint32_t(results.Current().score), 1000u);
        EXPECT_EQ(uint32_t(results.Current().localId), 101u);
    }
    CSearchResultSet none;
    EXPECT_EQ(engine.SearchFromWheel(&wheel, n, 5, 1, &none), ESCR_OK);
    EXPECT_EQ(none.GetRowCount(), 0u);

    uint32_t start = 0, end = 0;
    ASSERT_EQ(engine.GetWheelHitContext(*wheel.Seek(0), start, end), ESCR_OK);
    EXPECT_EQ(start >> 16, 1u);
    SWordWheelRow unknown = *wheel.Seek(0);
    unknown.localId = 999;
    EXPECT_EQ(engine.GetWheelHitContext(unknown, start, end), ESCR_DOCUMENTS_FAILED);
    CSearchWordWheel missing;
    EXPECT_EQ(engine.GetWordWheel(1, 999, &missing, nullptr), ESCR_OK);
    EXPECT_EQ(missing.Count(), 0u);
}

// The whole index as one wheel: every occurrence, words in dictionary
// order, the walk bounded at both ends.
TEST_F(QueryTest, GlobalWheelWalksEveryOccurrenceInWordOrder)
{
    ASSERT_EQ(engine.InitSearch(), ESCR_OK);
    CWordIndexBlock block(base + "0\\");
    ASSERT_TRUE(block.OpenFor(1));
    CGlobalWordWheelResultSet wheel;
    EXPECT_EQ(wheel.First(), nullptr);  // nothing attached
    wheel.AttachTables(*engine.LookTextTable(), *engine.LookWordTable(), block.Table(), *engine.LookDocTable());
    const char* text = reinterpret_cast<const char*>(engine.TextTable()->GetData());
    const uint32_t textSize = engine.TextTable()->GetSize();
    size_t total = 0;
    for (const Doc& d : docs)
        for (const auto& [word, at] : d.words)
            total += at.size();
    std::vector<std::pair<std::string, uint32_t>> rows;
    for (SWordWheelRow* w = wheel.First(); w != nullptr; w = wheel.Next()) {
        uint32_t offset = 0;
        ASSERT_TRUE(wheel.GetCurrentTextOffset(offset));
        rows.emplace_back(std::string(WordTextAt(text, textSize, offset)), uint32_t(w->localId));
    }
    ASSERT_EQ(rows.size(), total);
    EXPECT_EQ(wheel.Count(), total);
    for (size_t k = 1; k < rows.size(); ++k)
        EXPECT_LE(CompareWordText(rows[k - 1].first, rows[k].first), 0) << rows[k].first;
    EXPECT_EQ(wheel.RowNumber(), total - 1);  // the last Next left it there
    ASSERT_NE(wheel.Seek(2), nullptr);
    EXPECT_EQ(uint32_t(wheel.Current()->localId), rows[2].second);
    EXPECT_NE(wheel.Seek(2), nullptr);
    wheel.First();
    EXPECT_EQ(wheel.Prev(), nullptr);
    EXPECT_FALSE(wheel.SetRow(0, SWordWheelRow{}));
    EXPECT_FALSE(wheel.Append(SWordWheelRow{}));

    EXPECT_EQ(engine.GetWordWheel(1, 101, &wheel, nullptr), ESCR_INVALID_ARGUMENT);
    CSearchResultSet results;
    ASSERT_EQ(engine.SearchFromWheel(&wheel, 0, 3, 1, &results), ESCR_OK);
    EXPECT_EQ(results.GetRowCount(), 3u);
    CGlobalWordWheelResultSet second;
    second.AttachFrom(wheel);
    ASSERT_NE(second.First(), nullptr);
    EXPECT_EQ(uint32_t(second.Current()->localId), rows[0].second);
}

// Damaged look-up rows and document numbers: no hit, never a read outside.
TEST_F(QueryTest, DamagedIndexRowsGiveNoHits)
{
    uint32_t id = 0;
    {
        TLookupTable<SLookTextRow> lookText;
        CMemoryMapFile text;
        ASSERT_TRUE(lookText.OpenReadOnly(base + "0\\" + indexfiles::kLookText));
        ASSERT_TRUE(text.OpenReadOnly(base + "0\\" + indexfiles::kText));
        ASSERT_TRUE(CIndexFileWriter::FindWordId("cat", lookText, text, id));
    }
    const std::string lookWord = OnDisk(base + "0\\" + indexfiles::kLookWord);
    std::string bytes = qvtest::ReadText(lookWord);
    ASSERT_GE(bytes.size(), (id + 1) * 8u);
    const struct {
        uint32_t first, last;
        bool anyHits;
    } cases[] = {{0xFFFFFF00u, 0xFFFFFFFFu, false}, {5, 2, false}, {0, 0xFFFFFFFFu, true}};
    for (const auto& c : cases) {
        std::memcpy(&bytes[id * 8], &c.first, 4);
        std::memcpy(&bytes[id * 8 + 4], &c.last, 4);
        engine.CloseSearch();
        qvtest::WriteText(lookWord, bytes);
        uint32_t count = 0;
        ASSERT_EQ(engine.SearchCount("cat", count, 0, kAllKinds), ESCR_OK);
        EXPECT_EQ(count > 0, c.anyHits) << c.first;
        std::vector<Hit> hits;
        EXPECT_EQ(Run("\"cat sat\" cat /3 dog", hits), ESCR_OK);
    }
    // a document number past the look-up tables
    const std::string block = OnDisk(base + "0\\" + indexfiles::WordIndexBlock(WordIndexBlockOf(id)));
    std::string rows = qvtest::ReadText(block);
    for (size_t at = 0; at + sizeof(SWordIndexRow) <= rows.size(); at += sizeof(SWordIndexRow)) {
        const uint32_t bad = 0xFFFFFFF0u;
        std::memcpy(&rows[at], &bad, 4);
    }
    engine.CloseSearch();
    qvtest::WriteText(block, rows);
    std::vector<Hit> hits;
    EXPECT_EQ(Run("cat", hits), ESCR_OK);
    EXPECT_THAT(hits, IsEmpty());
}

// Random transcripts: proximity and phrases as found by the sweep equal
// every pair tried in turn (same or neighbouring line, order, fewer than n
// indexed words between).
// Which caches the build's files keep: none, or the blocks' places files.
enum class Caches { None, PlaceFiles };

class QuerySweepTest : public QueryTest, public testing::WithParamInterface<Caches> {
protected:
    bool KeepPlaceFiles() const override { return GetParam() == Caches::PlaceFiles; }

    void AddDocuments() override
    {
        static const char* vocabulary[] = {"ab", "cd", "ef", "gh", "on"};
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (uint32_t d = 0; d < 8; ++d) {
            std::vector<std::string> lines;
            const uint32_t count = 2 + next(6);
            for (uint32_t l = 0; l < count; ++l) {
                std::string line;
                const uint32_t words = 1 + next(6);
                for (uint32_t w = 0; w < words; ++w)
                    line += std::string(w ? " " : "") + vocabulary[next(5)];
                lines.push_back(line);
            }
            Doc doc;
            uint32_t number = 1;
            for (const std::string& text : lines) {
                size_t at = 0;
                while (at < text.size()) {
                    const size_t end = std::min(text.find(' ', at), text.size());
                    doc.words[text.substr(at, end - at)].push_back({Point(1, number, uint32_t(at)), 0, 0});
                    at = end + 1;
                }
                doc.lines.push_back(Point(1, number, 0));
                doc.passages.push_back({Point(1, number, 0), Point(1, number, 0xFF), 8});
                ++number;
            }
            Add(200 + d, std::move(doc));
        }
    }

    std::vector<Hit> Pairs(const std::string& a, const std::string& b, uint32_t n, bool ordered)
    {
        std::vector<Hit> hits;
        for (size_t d = 0; d < docs.size(); ++d) {
            const auto& words = docs[d].words;
            if (!words.count(a) || !words.count(b))
                continue;
            std::vector<uint32_t> wheel;
            for (const auto& [word, at] : words)
                if (word != "on")
                    for (const auto& o : at)
                        wheel.push_back(o.position);
            const uint32_t localId = 200 + uint32_t(d);
            for (const auto& x : words.at(a))
                for (const auto& y : words.at(b)) {
                    const uint32_t lx = (x.position >> 8) & 0xFF, ly = (y.position >> 8) & 0xFF;
                    if ((lx > ly ? lx - ly : ly - lx) > 1 || (ordered && x.position >= y.position))
                        continue;
                    const uint32_t lo = std::min(x.position, y.position), hi = std::max(x.position, y.position);
                    const auto between =
                        std::count_if(wheel.begin(), wheel.end(), [&](uint32_t p) { return p > lo && p < hi; });
                    if (n > 0 && uint32_t(between) >= n)
                        continue;
                    hits.emplace_back(localId, uint32_t(x.position));
                    hits.emplace_back(localId, uint32_t(y.position));
                }
        }
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        return hits;
    }


};

TEST_P(QuerySweepTest, ProximityEqualsEveryPairTried)
{
    size_t found = 0;
    for (const char* a : {"ab", "cd", "ef"})
        for (const char* b : {"cd", "gh"}) {
            if (std::string(a) == b)
                continue;
            for (uint32_t n : {0u, 1u, 2u, 4u}) {
                std::vector<Hit> hits;
                const std::string within = std::string(a) + " /" + std::to_string(n) + " " + b;
                ASSERT_EQ(Run(n ? within : std::string(a) + " /s " + b, hits), ESCR_OK);
                EXPECT_EQ(hits, Pairs(a, b, n, false)) << within;
                found += hits.size();
                if (n == 0)
                    continue;
                const std::string precedes = std::string(a) + " +" + std::to_string(n) + " " + b;
                ASSERT_EQ(Run(precedes, hits), ESCR_OK);
                EXPECT_EQ(hits, Pairs(a, b, n, true)) << precedes;
            }
            std::vector<Hit> hits;
            const std::string phrase = std::string("\"") + a + " " + b + "\"";
            ASSERT_EQ(Run(phrase, hits), ESCR_OK);
            EXPECT_EQ(hits, Pairs(a, b, 1, true)) << phrase;
        }
    EXPECT_GT(found, 0u);
}

// A phrase of three words pairs the first with the hits the last two
// paired: the hits of a side made of two words, out of place order, are
// put in order before they are paired.
TEST_P(QuerySweepTest, ThreeWordPhrasesEqualEveryPairTried)
{
    size_t found = 0;
    for (const char* a : {"ab", "cd", "ef", "gh"})
        for (const char* b : {"ab", "cd", "ef", "gh"})
            for (const char* c : {"ab", "cd", "gh"}) {
                const std::string phrase = std::string("\"") + a + " " + b + " " + c + "\"";
                std::vector<Hit> hits;
                ASSERT_EQ(Run(phrase, hits), ESCR_OK) << phrase;
                EXPECT_EQ(hits, PhrasePairs(WordHits(a), PhrasePairs(WordHits(b), WordHits(c)))) << phrase;
                found += hits.size();
            }
    EXPECT_GT(found, 0u);
}

// One word far more frequent than the others, so that in each document
// the pairing starts from either side: the sweep from the rare side finds
// what every pair tried finds, order and distance included.
class QueryLopsidedSweepTest : public QuerySweepTest {
protected:
    void AddDocuments() override
    {
        uint32_t seed = 777;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (uint32_t d = 0; d < 6; ++d) {
            Doc doc;
            // Lines of 2 to 9 words, mostly "ab"; "cd" and "gh" rare, and
            // in the first documents rarer than in the last.
            for (uint32_t line = 1; line <= 12; ++line) {
                const uint32_t words = 2 + next(8);
                for (uint32_t w = 0; w < words; ++w) {
                    const uint32_t r = next(20);
                    const char* word = r < 2 + d ? "cd" : r < 4 + d ? "gh" : r == 19 ? "on" : "ab";
                    doc.words[word].push_back({Point(1, line, 3 * w), 0, 0});
                }
                doc.lines.push_back(Point(1, line, 0));
                doc.passages.push_back({Point(1, line, 0), Point(1, line, 0xFF), 8});
            }
            Add(200 + d, std::move(doc));  // the local ids Pairs gives
        }
    }
};

TEST_P(QueryLopsidedSweepTest, SweepFromEitherSideEqualsEveryPairTried)
{
    size_t found = 0;
    const std::pair<const char*, const char*> pairs[] = {{"ab", "cd"}, {"cd", "ab"}, {"gh", "ab"}, {"cd", "gh"}};
    for (const auto& [a, b] : pairs)
        for (uint32_t n : {1u, 2u, 5u}) {
            for (const char* op : {" /", " +"}) {
                const std::string query = std::string(a) + op + std::to_string(n) + " " + b;
                std::vector<Hit> hits;
                ASSERT_EQ(Run(query, hits), ESCR_OK);
                EXPECT_EQ(hits, Pairs(a, b, n, op[1] == '+')) << query;
                found += hits.size();
            }
            std::vector<Hit> hits;
            const std::string phrase = std::string("\"") + a + " " + b + "\"";
            ASSERT_EQ(Run(phrase, hits), ESCR_OK);
            EXPECT_EQ(hits, Pairs(a, b, 1, true)) << phrase;
        }
    EXPECT_GT(found, 0u);
}

// Transcripts of several pages: words at the first and last column of a
// line, on the last line of a page and the first of the next, a page
// missing, lines left empty and line 255; a document without "cd"; one
// whose pages lie too far apart for the wheel's line table. A single
// word's side is read from its block rows in place, a side of several
// words from hits made: both equal every pair tried (neighbouring lines
// across page ends, order, fewer than n indexed words between).
class QueryPagesSweepTest : public QueryTest, public testing::WithParamInterface<Caches> {
protected:
    bool KeepPlaceFiles() const override { return GetParam() == Caches::PlaceFiles; }

    void AddDocuments() override
    {
        uint32_t seed = 4242;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        const std::vector<uint32_t> pages[] = {{1, 2, 4}, {1, 2}, {2, 3}, {1, 5000}};
        const std::vector<uint32_t> lines[] = {{1, 2, 3, 25}, {1, 2, 3}, {1, 2, 255}, {1, 2}};
        for (uint32_t d = 0; d < 4; ++d) {
            Doc doc;
            for (uint32_t page : pages[d])
                for (uint32_t line : lines[d]) {
                    const uint32_t words = next(5);  // 0: an empty line
                    for (uint32_t w = 0; w < words; ++w) {
                        const uint32_t r = next(10);
                        const char* word = r < 5 ? "ab" : r < 7 ? (d == 1 ? "gh" : "cd") : r < 9 ? "gh" : "on";
                        // the first word at column 0, the last of a full line at 255
                        const uint32_t column = w + 1 == 4 ? 255 : 40 * w;
                        doc.words[word].push_back({Point(page, line, column), 0, 0});
                    }
                    doc.lines.push_back(Point(page, line, 0));
                    doc.passages.push_back({Point(page, line, 0), Point(page, line, 0xFF), 8});
                }
            Add(300 + d, std::move(doc));
        }
    }

    // Lines are passages: neighbours are lines next in the document.
    std::vector<Hit> Pairs(const std::string& a, const std::string& b, uint32_t n, bool ordered)
    {
        std::vector<std::tuple<uint32_t, uint32_t, int>> pairing;  // local id, position, side
        for (size_t d = 0; d < docs.size(); ++d) {
            const auto& words = docs[d].words;
            if (!words.count(a) || !words.count(b))
                continue;
            std::vector<uint32_t> wheel;
            for (const auto& [word, at] : words)
                if (word != "on" && !notInWheel.count({d, word}))
                    for (const auto& o : at)
                        wheel.push_back(o.position);
            const std::vector<uint32_t>& lines = docs[d].lines;
            auto lineOf = [&](uint32_t position) {
                return std::find(lines.begin(), lines.end(), position & ~0xFFu) - lines.begin();
            };
            for (const auto& x : words.at(a))
                for (const auto& y : words.at(b)) {
                    if (std::abs(lineOf(x.position) - lineOf(y.position)) > 1 || (ordered && x.position >= y.position))
                        continue;
                    const uint32_t lo = std::min(x.position, y.position), hi = std::max(x.position, y.position);
                    if (uint32_t(std::count_if(wheel.begin(), wheel.end(), [&](uint32_t p) { return p > lo && p < hi; })) >= n)
                        continue;
                    // each word's hit once: two words at one point are two hits
                    pairing.emplace_back(300 + uint32_t(d), x.position, 0);
                    pairing.emplace_back(300 + uint32_t(d), y.position, 1);
                }
        }
        return HitsOfPairs(std::move(pairing));
    }

    // A word ("zz", in the wheel only) just after each "ab" of the first
    // document, its wheel file (at wheel) put in place whole.
    void PutAWordAfterEachAbOfTheFirstDocument(const std::string& wheel)
    {
        std::string bytes = qvtest::ReadText(wheel);
        auto& added = docs[0].words["zz"];
        for (const auto& o : docs[0].words.at("ab")) {
            if (uint8_t(o.position) == 0xFF)
                continue;
            SWordWheelRow extra{};
            extra.wordId = 1;
            extra.localId = 300;
            extra.position = o.position + 1;
            bytes.append(reinterpret_cast<const char*>(&extra), sizeof extra);
            added.push_back({extra.position, 0, 0});
        }
        qvtest::WriteText(wheel + ".new", bytes);
        ASSERT_EQ(std::rename((wheel + ".new").c_str(), wheel.c_str()), 0);
    }

    void ExpectEveryPairFound()
    {
        size_t found = 0;
        const std::pair<const char*, const char*> pairs[] = {{"ab", "cd"}, {"cd", "ab"}, {"ab", "gh"}, {"gh", "cd"}};
        for (const auto& [a, b] : pairs)
            for (uint32_t n : {1u, 2u, 5u})
                for (const char* op : {" /", " +", "phrase"}) {
                    const bool phrase = op[0] == 'p';
                    if (phrase && n != 1)
                        continue;
                    const std::vector<Hit> expected = Pairs(a, b, n, op[1] != '/');
                    found += expected.size();
                    const std::string sa = a, sb = b;
                    // In place, made (a side of two words), and one of each.
                    for (const auto& [x, y] : {std::pair{sa, sb}, std::pair{"(" + sa + " " + sa + ")", "(" + sb + " " + sb + ")"},
                                               std::pair{sa, "(" + sb + " " + sb + ")"}}) {
                        if (phrase && (x != sa || y != sb))
                            continue;  // a phrase holds words only
                        const std::string query =
                            phrase ? "\"" + x + " " + y + "\"" : x + op + std::to_string(n) + " " + y;
                        std::vector<Hit> hits;
                        ASSERT_EQ(Run(query, hits), ESCR_OK) << query;
                        EXPECT_EQ(hits, expected) << query;
                        // Row for row (scores, contexts, order, and which
                        // rows a bound on them keeps) as the same hits give
                        // when the pairing is not the whole query.
                        for (uint32_t limit : {100000u, uint32_t(expected.size() / 2)}) {
                            engine.SetMaxResults(limit);
                            const std::vector<SResultSetRow> rows = Rows(query),
                                                             within = Rows(query + " % nosuchword");
                            ASSERT_EQ(rows.size(), within.size()) << query << " limit " << limit;
                            for (size_t k = 0; k < rows.size(); ++k)
                                ASSERT_TRUE(std::equal(std::begin(rows[k].nField), std::end(rows[k].nField),
                                                       std::begin(within[k].nField)))
                                    << query << " limit " << limit << " row " << k;
                        }
                        engine.SetMaxResults(100000);
                    }
                }
        EXPECT_GT(found, 0u);
    }

    // Documents (their index in docs) whose wheel file lacks a word's rows.
    std::set<std::pair<size_t, std::string>> notInWheel;
};

TEST_P(QueryPagesSweepTest, RowsInPlaceAndHitsMadeEqualEveryPairTried)
{
    ExpectEveryPairFound();
}

// Dense transcripts: both words of a pair on most lines, so that each
// document's sides are placed among the wheel's words whole and paired by
// a moving window; lines left empty, columns 0 and 255, a page missing,
// line 255.
class QueryDenseSweepTest : public QueryPagesSweepTest {
protected:
    void AddDocuments() override
    {
        uint32_t seed = 9001;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        const std::vector<uint32_t> pages[] = {{1, 2, 3}, {1, 3, 4}, {2}, {1, 2}};
        for (uint32_t d = 0; d < 4; ++d) {
            Doc doc;
            for (uint32_t page : pages[d])
                for (uint32_t line = 1; line <= 26; ++line) {
                    const uint32_t number = line == 26 ? 255 : line;
                    const uint32_t words = next(9);  // 0: an empty line
                    for (uint32_t w = 0; w < words; ++w) {
                        const uint32_t r = next(20);
                        const char* word = r < 8 ? "ab" : r < 13 ? "cd" : r < 18 ? "gh" : "on";
                        const uint32_t column = w + 1 == 8 ? 255 : 30 * w + next(3);
                        doc.words[word].push_back({Point(page, number, column), 0, 0});
                    }
                    doc.lines.push_back(Point(page, number, 0));
                    doc.passages.push_back({Point(page, number, 0), Point(page, number, 0xFF), 8});
                }
            Add(300 + d, std::move(doc));
        }
    }
};

TEST_P(QueryDenseSweepTest, DenseSidesEqualEveryPairTried)
{
    ExpectEveryPairFound();
}

// Three-word phrases of dense words, each asked twice: the second time a
// word's kept places pair it with the hits the inner pair made.
TEST_P(QueryDenseSweepTest, DenseThreeWordPhrasesEqualEveryPairTried)
{
    localBase = 300;
    size_t found = 0;
    for (int ask = 0; ask < 2; ++ask)
        for (const char* a : {"ab", "cd", "gh"})
            for (const char* b : {"ab", "cd", "gh"})
                for (const char* c : {"ab", "gh"}) {
                    const std::string phrase = std::string("\"") + a + " " + b + " " + c + "\"";
                    std::vector<Hit> hits;
                    ASSERT_EQ(Run(phrase, hits), ESCR_OK) << phrase;
                    EXPECT_EQ(hits, PhrasePairs(WordHits(a), PhrasePairs(WordHits(b), WordHits(c))))
                        << phrase << " ask " << ask;
                    found += hits.size();
                }
    EXPECT_GT(found, 0u);
}

// Dense sides that seldom meet: "ab" and "cd" each on every fourth line,
// two lines apart (now and then on other lines), "gh" on every line, lines
// of up to 40 words in one document; so that a document's drive hits are
// judged by their lines first and placed alone, or (with "gh") both sides
// placed whole.
class QuerySparsePairsSweepTest : public QueryPagesSweepTest {
protected:
    void AddDocuments() override
    {
        uint32_t seed = 777;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (uint32_t d = 0; d < 4; ++d) {
            Doc doc;
            for (uint32_t page = 1; page <= (d == 3 ? 1u : 8u); ++page)
                for (uint32_t line = 1; line <= 25; ++line) {
                    const uint32_t words = d == 3 ? 17 + next(24) : next(9);  // 0: an empty line
                    const char* own = line % 4 == 1 ? "ab" : line % 4 == 3 ? "cd" : "gh";
                    const char* stray = line % 4 == 1 ? "cd" : "ab";
                    for (uint32_t w = 0; w < words; ++w) {
                        const uint32_t r = next(40);
                        const char* word = r == 0 ? stray : r < 18 ? own : r < 34 ? "gh" : "on";
                        doc.words[word].push_back({Point(page, line, 6 * w + next(3)), 0, 0});
                    }
                    doc.lines.push_back(Point(page, line, 0));
                    doc.passages.push_back({Point(page, line, 0), Point(page, line, 0xFF), 8});
                }
            Add(300 + d, std::move(doc));
        }
    }
};

TEST_P(QuerySparsePairsSweepTest, SidesJudgedByLinesEqualEveryPairTried)
{
    ExpectEveryPairFound();
}

// Dense sides whose places among the wheel's words are kept from query to
// query: many hits on one line, two words at one point (in order neither
// way), words at columns 0 and 255 of the last line of a page and the
// first of the next, line 255; and a wheel file that lacks one word's rows,
// so that its hits stand at no wheel word's place. Asked three times: the
// first by the sweep alone, the second placing and keeping, the third from
// the places kept.
class QueryKeptPlacesTest : public QueryPagesSweepTest {
protected:
    void AddDocuments() override
    {
        uint32_t seed = 31337;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (uint32_t d = 0; d < 3; ++d) {
            Doc doc;
            for (uint32_t page = 1; page <= 2; ++page)
                for (uint32_t line : {1u, 2u, 3u, 4u, 5u, 24u, 25u, 255u}) {
                    const uint32_t words = line == 3 ? 60 : 1 + next(8);
                    for (uint32_t w = 0; w < words; ++w) {
                        const uint32_t r = next(10);
                        const char* word = r < 4 ? "ab" : r < 7 ? "cd" : r < 9 ? "gh" : "on";
                        const uint32_t column = w == 0 ? 0 : w + 1 == words ? 255 : std::min(254u, 4 * w);
                        doc.words[word].push_back({Point(page, line, column), 0, 0});
                        // now and then a second word at the same point
                        if (r < 7 && next(4) == 0)
                            doc.words[r < 4 ? "cd" : "ab"].push_back({Point(page, line, column), 0, 0});
                    }
                    doc.lines.push_back(Point(page, line, 0));
                    doc.passages.push_back({Point(page, line, 0), Point(page, line, 0xFF), 8});
                }
            // a word's points in order, each once
            for (auto& [word, at] : doc.words) {
                std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
                at.erase(std::unique(at.begin(), at.end(),
                                     [](const auto& a, const auto& b) { return a.position == b.position; }),
                         at.end());
            }
            Add(300 + d, std::move(doc));
        }
    }
};

TEST_P(QueryKeptPlacesTest, KeptPlacesEqualEveryPairTried)
{
    for (int ask = 0; ask < 3; ++ask)
        ExpectEveryPairFound();

    // The third document's wheel without "ab" and "cd": their hits fall
    // between the wheel's words, where only their points order them.
    uint32_t ab = 0, cd = 0;
    {
        TLookupTable<SLookTextRow> lookText;
        CMemoryMapFile text;
        ASSERT_TRUE(lookText.OpenReadOnly(base + "0\\" + indexfiles::kLookText));
        ASSERT_TRUE(text.OpenReadOnly(base + "0\\" + indexfiles::kText));
        ASSERT_TRUE(CIndexFileWriter::FindWordId("ab", lookText, text, ab));
        ASSERT_TRUE(CIndexFileWriter::FindWordId("cd", lookText, text, cd));
    }
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder + indexfiles::WheelRows(3));
    const std::string bytes = qvtest::ReadText(wheel);
    std::string kept;
    for (size_t at = 0; at + sizeof(SWordWheelRow) <= bytes.size(); at += sizeof(SWordWheelRow)) {
        SWordWheelRow row;
        std::memcpy(&row, bytes.data() + at, sizeof row);
        if (row.wordId != ab && row.wordId != cd)
            kept.append(bytes, at, sizeof row);
    }
    ASSERT_LT(kept.size(), bytes.size());
    qvtest::WriteText(wheel + ".new", kept);
    ASSERT_EQ(std::rename((wheel + ".new").c_str(), wheel.c_str()), 0);
    notInWheel.insert({{2, "ab"}, {2, "cd"}});
    for (int ask = 0; ask < 3; ++ask)
        ExpectEveryPairFound();
}

// Places kept for a phrase follow the wheel file: words put just after
// the first document's "ab"s part most of its pairs.
TEST_P(QueryKeptPlacesTest, KeptPlacesFollowTheWheelFile)
{
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder + indexfiles::WheelRows(1));
    const std::vector<Hit> before = Pairs("ab", "cd", 1, true);
    std::vector<Hit> hits;
    for (int ask = 0; ask < 3; ++ask) {
        ASSERT_EQ(Run("\"ab cd\"", hits), ESCR_OK);
        ASSERT_EQ(hits, before);
    }
    ASSERT_NO_FATAL_FAILURE(PutAWordAfterEachAbOfTheFirstDocument(wheel));
    const std::vector<Hit> after = Pairs("ab", "cd", 1, true);
    ASSERT_LT(after.size(), before.size());
    ASSERT_EQ(Run("\"ab cd\"", hits), ESCR_OK);
    EXPECT_EQ(hits, after);
}

// What is kept of a word for one query serves the next whatever its
// scope: a group of one document finds that document's pairs alone.
TEST_P(QueryKeptPlacesTest, KeptPlacesServeEveryScope)
{
    ASSERT_TRUE(delegate.AddGroupMember(7, 301, 1));
    const std::vector<Hit> all = Pairs("ab", "cd", 5, false);
    std::vector<Hit> inGroup;
    for (const Hit& h : all)
        if (std::get<0>(h) == 301)
            inGroup.push_back(h);
    ASSERT_FALSE(inGroup.empty());
    ASSERT_LT(inGroup.size(), all.size());
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Hit> hits;
        ASSERT_EQ(Run("ab /5 cd", hits), ESCR_OK);
        EXPECT_EQ(hits, all);
        CSearchResultSet results;
        ASSERT_EQ(engine.Search("ab /5 cd", results, 7, 64), ESCR_OK);
        hits.clear();
        for (size_t k = 0; results.Seek(k); ++k)
            hits.emplace_back(uint32_t(results.Current().localId), uint32_t(results.Current().position));
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ(hits, inGroup);
    }
}

// Sort keys stand a word's rows out of document order: its side is made
// from hits, with the same pairs.
class QueryPagesSortKeysTest : public QueryPagesSweepTest {
protected:
    TLookupTable<SSortWordIndexRow>* SortKeys() override
    {
        const std::string name = OnDisk(dir.Path() + "\\keys.tbl");
        std::string bytes;
        for (uint32_t d = 0; d < 4; ++d) {
            const SSortWordIndexRow row{4 - d, 300 + d, 1};
            bytes.append(reinterpret_cast<const char*>(&row), sizeof row);
        }
        qvtest::WriteText(name, bytes);
        return keys.OpenReadWrite(name) ? &keys : nullptr;
    }
    TLookupTable<SSortWordIndexRow> keys;
};

TEST_P(QueryPagesSortKeysTest, RowsOutOfDocumentOrderPairAlike)
{
    ExpectEveryPairFound();
}

// A long transcript whose places need more than a row's low bits: over
// 65,536 wheel words (the lower bounds' high bits step up at several
// thresholds), two and four words at one point (spans of 2 and past a
// row's code), a word the wheel lacks (spans of 0), and passages of one to
// three lines with lines in none and lines holding two, so that the two
// words of a phrase on two lines pair as their passages say: one passage,
// two, or three (none).
class QueryLongPlacesTest : public QueryPagesSweepTest {
protected:
    static constexpr uint32_t kPages = 70, kLines = 25, kWords = 40;
    void AddDocuments() override
    {
        uint32_t seed = 2718;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        Doc doc;
        uint32_t passageLeft = 0;
        for (uint32_t page = 1; page <= kPages; ++page)
            for (uint32_t line = 1; line <= kLines; ++line) {
                for (uint32_t w = 0; w < kWords; ++w) {
                    const uint32_t r = next(100);
                    const char* word = r < 3 ? "ab" : r < 6 ? "cd" : r < 8 ? "gh" : "ef";
                    doc.words[word].push_back({Point(page, line, 6 * w), 0, 0});
                }
                if (line % 5 == 0)  // four words at one point
                    for (const char* word : {"ab", "cd", "gh", "ef"})
                        doc.words[word].push_back({Point(page, line, 250), 0, 0});
                if (line % 5 == 2)  // two
                    for (const char* word : {"ab", "cd"})
                        doc.words[word].push_back({Point(page, line, 250), 0, 0});
                if (line % 3 == 1)  // in no wheel, last on its line and first on the next
                    doc.words["zz"].push_back({Point(page, line, line % 2 ? 255 : 241), 0, 0});
                doc.lines.push_back(Point(page, line, 0));
                if (passageLeft == 0) {
                    if (next(8) == 0)
                        continue;  // a line in no passage
                    if (line < kLines && next(6) == 0) {
                        // two passages on one line: the next line's is two on
                        doc.passages.push_back({Point(page, line, 0), Point(page, line, 0x7F), 8});
                        doc.passages.push_back({Point(page, line, 0x80), Point(page, line, 0xFF), 8});
                        continue;
                    }
                    passageLeft = 1 + next(3);
                    doc.passages.push_back({Point(page, line, 0), 0, 8});
                }
                doc.passages.back().end = Point(page, line, 0xFF);
                --passageLeft;
                if (line == kLines)
                    passageLeft = 0;  // a passage ends with its page
            }
        for (const auto& o : doc.words.at("zz"))
            strayPoints.insert(o.position);
        Add(300, std::move(doc));
        AddSmall();
    }
    // A second, short document, so that the long one is not the block's only.
    void AddSmall()
    {
        Doc doc;
        for (uint32_t line = 1; line <= 3; ++line) {
            for (uint32_t w = 0; w < 4; ++w)
                doc.words[w % 2 ? "ab" : "cd"].push_back({Point(1, line, 10 * w), 0, 0});
            doc.lines.push_back(Point(1, line, 0));
            doc.passages.push_back({Point(1, line, 0), Point(1, line, 0xFF), 8});
        }
        Add(301, std::move(doc));
    }
    // "zz" taken out of the long document's wheel before the merge places
    // its rows.
    void BeforeMerge() override
    {
        std::string wheel;
        for (const char* folder : {indexfiles::kWheelFolder, ""}) {
            const std::string path = OnDisk(base + folder + indexfiles::WheelRows(1));
            if (qvtest::Exists(path)) {
                wheel = path;
                break;
            }
        }
        ASSERT_FALSE(wheel.empty());
        const std::string bytes = qvtest::ReadText(wheel);
        std::string kept;
        for (size_t at = 0; at + sizeof(SWordWheelRow) <= bytes.size(); at += sizeof(SWordWheelRow)) {
            SWordWheelRow row;
            std::memcpy(&row, bytes.data() + at, sizeof row);
            if (strayPoints.count(row.position))
                continue;
            kept.append(bytes, at, sizeof row);
        }
        ASSERT_LT(kept.size(), bytes.size());
        qvtest::WriteText(wheel, kept);
        notInWheel.insert({0, "zz"});
    }

    // The pairs as the passages and the wheel give them: both hits in a
    // passage, at most one passage apart, fewer than n wheel words between.
    std::vector<Hit> LongPairs(const std::string& a, const std::string& b, uint32_t n, bool ordered)
    {
        std::vector<std::tuple<uint32_t, uint32_t, int>> pairing;
        for (size_t d = 0; d < docs.size(); ++d) {
            const auto& words = docs[d].words;
            if (!words.count(a) || !words.count(b))
                continue;
            std::vector<uint32_t> wheel;
            for (const auto& [word, at] : words)
                if (!notInWheel.count({d, word}))
                    for (const auto& o : at)
                        wheel.push_back(o.position);
            std::sort(wheel.begin(), wheel.end());
            const auto& passages = docs[d].passages;
            auto passageOf = [&](uint32_t position) -> int64_t {
                const uint32_t sought = position & ~0xFFu;
                for (size_t k = 0; k < passages.size(); ++k)
                    if (passages[k].end >= sought)
                        return passages[k].start <= sought ? int64_t(k) : -1;
                return -1;
            };
            std::map<uint32_t, int64_t> passageAt;
            auto passage = [&](uint32_t position) {
                auto it = passageAt.find(position & ~0xFFu);
                if (it == passageAt.end())
                    it = passageAt.emplace(position & ~0xFFu, passageOf(position)).first;
                return it->second;
            };
            for (const auto& x : words.at(a))
                for (const auto& y : words.at(b)) {
                    const uint32_t lo = std::min(x.position, y.position), hi = std::max(x.position, y.position);
                    auto line = [](uint32_t position) { return (position >> 16) * kLines + ((position >> 8) & 0xFF); };
                    if (line(hi) - line(lo) > 8 || (ordered && x.position >= y.position))
                        continue;  // lines too far apart for passages at most one apart
                    const int64_t px = passage(x.position), py = passage(y.position);
                    if (px < 0 || py < 0 || std::abs(px - py) > 1)
                        continue;
                    const auto between = std::lower_bound(wheel.begin(), wheel.end(), hi) -
                                         std::upper_bound(wheel.begin(), wheel.end(), lo);
                    if (between >= ptrdiff_t(n))
                        continue;
                    pairing.emplace_back(300 + uint32_t(d), x.position, 0);
                    pairing.emplace_back(300 + uint32_t(d), y.position, 1);
                }
        }
        return HitsOfPairs(std::move(pairing));
    }
    std::set<uint32_t> strayPoints;
};

TEST_P(QueryLongPlacesTest, LongDocumentPairsAsItsWheelAndPassagesSay)
{
    if (GetParam() == Caches::PlaceFiles) {
        // The places file holds what the case is for: thresholds and spans
        // past a row's code.
        const std::vector<std::string> names = PlaceFiles();
        ASSERT_EQ(names.size(), 1u);
        const std::string b = qvtest::ReadText(OnDisk(base + "0\\") + names[0]);
        ASSERT_GE(b.size(), 128u);
        uint32_t docCount = 0, thresholds = 0, exceptions = 0;
        std::memcpy(&docCount, b.data() + 116, 4);
        std::memcpy(&thresholds, b.data() + 120, 4);
        std::memcpy(&exceptions, b.data() + 124, 4);
        EXPECT_EQ(docCount, 2u);
        EXPECT_EQ(thresholds, 17u);  // 70,000 words less the strays, a threshold every 4096
        EXPECT_GT(exceptions, 0u);
    }
    const std::tuple<const char*, const char*, uint32_t, const char*> cases[] = {
        {"ab", "cd", 1, "\"ab cd\""},    {"cd", "ab", 1, "\"cd ab\""},    {"ab", "gh", 2, "ab /2 gh"},
        {"gh", "ab", 5, "gh +5 ab"},     {"ab", "zz", 1, "\"ab zz\""},    {"zz", "cd", 3, "zz /3 cd"},
        {"zz", "ab", 2, "zz +2 ab"},     {"ef", "zz", 1, "\"ef zz\""},
    };
    size_t found = 0;
    for (const auto& [a, b, n, query] : cases) {
        const std::string q = query;
        const bool ordered = q.find('/') == std::string::npos;
        const std::vector<Hit> expected = LongPairs(a, b, n, ordered);
        found += expected.size();
        engine.CloseSearch();
        for (int ask = 0; ask < 2; ++ask) {
            std::vector<Hit> hits;
            ASSERT_EQ(Run(q, hits), ESCR_OK) << q;
            EXPECT_EQ(hits, expected) << q << " ask " << ask;
        }
    }
    EXPECT_GT(found, 0u);
}

// The blocks' places files as the first pairings of a session read them:
// dense transcripts, the file kept, the queries' pairs known.
class QueryPlacesFileTest : public QueryDenseSweepTest {
protected:
    bool KeepPlaceFiles() const override { return true; }

    struct Case {
        std::string query;
        std::vector<Hit> expected;
    };
    std::vector<Case> Cases()
    {
        return {{"ab /2 cd", Pairs("ab", "cd", 2, false)},
                {"\"ab cd\"", Pairs("ab", "cd", 1, true)},
                {"gh +5 ab", Pairs("gh", "ab", 5, true)}};
    }
    // Every case from a session of its own.
    void ExpectCases(const std::vector<Case>& cases, const std::string& why)
    {
        for (const Case& c : cases) {
            engine.CloseSearch();
            std::vector<Hit> hits;
            ASSERT_EQ(Run(c.query, hits), ESCR_OK) << c.query << " " << why;
            EXPECT_EQ(hits, c.expected) << c.query << " " << why;
        }
    }
    std::string Folder() const { return OnDisk(base + "0\\"); }
    static uint32_t U32(const std::string& b, size_t at)
    {
        uint32_t v = 0;
        std::memcpy(&v, b.data() + at, sizeof v);
        return v;
    }
    static void SetU32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, sizeof v); }
    // The parts of a places file: 2-byte rows from 128 (the low 12 bits of
    // the lower bound, bit 12 for a span listed, the passage marks in the
    // top 3), then on 4 bytes the documents (56 bytes each), the thresholds
    // (4 each), the span exceptions (8 each).
    static size_t DocTable(const std::string& b) { return (128 + 2 * size_t(U32(b, 112)) + 3) & ~size_t(3); }
    static size_t Thresholds(const std::string& b) { return DocTable(b) + 56 * size_t(U32(b, 116)); }
    static void SetRows(std::string& b, const std::function<uint16_t(size_t row)>& f)
    {
        for (size_t r = 0; r < U32(b, 112); ++r) {
            const uint16_t v = f(r);
            std::memcpy(&b[128 + 2 * r], &v, 2);
        }
        // No threshold at or below any position: every lower bound its low bits.
        for (size_t k = 0; k < U32(b, 120); ++k)
            SetU32(b, Thresholds(b) + 4 * k, UINT32_MAX);
    }
    // The span exceptions replaced by these (row, span).
    static void SetExceptions(std::string& b, const std::vector<std::pair<uint32_t, uint32_t>>& exceptions)
    {
        b.resize(Thresholds(b) + 4 * size_t(U32(b, 120)));
        for (const auto& [row, span] : exceptions) {
            const uint32_t e[2] = {row, span};
            b.append(reinterpret_cast<const char*>(e), sizeof e);
        }
        SetU32(b, 124, uint32_t(exceptions.size()));
    }
};

// A places file is read while its block, passage tables and wheel files are
// the ones there: places forged in it change what pairs; once a wheel file
// is replaced (a document indexed again, even to the same size and bytes,
// or rewritten in place) its document pairs as the wheel says.
TEST_F(QueryPlacesFileTest, PlacesFileIsReadOnlyWhileItsFilesAreThere)
{
    const std::vector<Case> cases = Cases();
    ExpectCases(cases, "as built");
    const std::vector<std::string> names = PlaceFiles();
    ASSERT_FALSE(names.empty());
    auto forge = [&] {
        for (const std::string& name : names) {
            std::string b = qvtest::ReadText(Folder() + name);
            SetRows(b, [](size_t) { return uint16_t(0); });  // all at 0, no span
            qvtest::WriteText(Folder() + name, b);
        }
    };
    forge();
    engine.CloseSearch();
    std::vector<Hit> hits;
    ASSERT_EQ(Run(cases[0].query, hits), ESCR_OK);
    EXPECT_NE(hits, cases[0].expected);  // every hit now at one place: more pair

    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder);
    for (size_t d = 1; d <= docs.size(); ++d) {
        const std::string rows = wheel + indexfiles::WheelRows(unsigned(d));
        qvtest::WriteText(rows + ".new", qvtest::ReadText(rows));
        ASSERT_EQ(std::rename((rows + ".new").c_str(), rows.c_str()), 0);
    }
    ExpectCases(cases, "wheels replaced");

    // In place, the same size, a later time.
    forge();
    for (size_t d = 1; d <= docs.size(); ++d) {
        const std::string rows = wheel + indexfiles::WheelRows(unsigned(d));
        struct stat st {};
        ASSERT_EQ(::stat(rows.c_str(), &st), 0);
        qvtest::WriteText(rows, qvtest::ReadText(rows));
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, rows.c_str(), times, 0), 0);
    }
    ExpectCases(cases, "wheels rewritten");
}

// The first pairing of a session reads no wheel file where the
// places files fit: it looks at each wheel file's stamp, and under a wheel
// folder unchanged for long the engine's next query looks at none.
TEST_F(QueryPlacesFileTest, FirstPairingReadsNoWheelFile)
{
    namespace pfs = platform::fs;
    const std::vector<Case> cases = Cases();
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder);
    AgedWheelFolderFileSystem fs;
    auto wheelSteps = [&](bool opensOnly) {
        const auto calls = fs.Calls();
        return std::count_if(calls.begin(), calls.end(), [&](const pfs::Call& c) {
            return c.path.rfind(wheel, 0) == 0 && c.path.size() > wheel.size() && (!opensOnly || c.op == pfs::Op::Open);
        });
    };
    engine.CloseSearch();
    std::vector<Hit> hits;
    ASSERT_EQ(Run(cases[0].query, hits), ESCR_OK);
    EXPECT_EQ(hits, cases[0].expected);
    EXPECT_EQ(wheelSteps(true), 0);
    EXPECT_GT(wheelSteps(false), 0);  // each wheel's stamp looked at
    fs.ClearCalls();
    ASSERT_EQ(Run(cases[0].query, hits), ESCR_OK);
    EXPECT_EQ(hits, cases[0].expected);
    EXPECT_EQ(wheelSteps(false), 0);
}

// The wheel files' stamps looked at for one query serve the next only
// under the wheel folder they were looked at under: a wheel file put in
// place (the folder long unchanged before and after, as the aged folder
// has it) is looked at again, and its document pairs as its words now say.
TEST_F(QueryPlacesFileTest, WheelFilePutInPlaceIsLookedAtAgain)
{
    AgedWheelFolderFileSystem fs;
    const std::string wheel = OnDisk(base + indexfiles::kWheelFolder + indexfiles::WheelRows(1));
    const std::vector<Hit> before = Pairs("ab", "cd", 1, true);
    engine.CloseSearch();
    std::vector<Hit> hits;
    for (int ask = 0; ask < 2; ++ask) {
        ASSERT_EQ(Run("\"ab cd\"", hits), ESCR_OK);
        ASSERT_EQ(hits, before);
    }
    ASSERT_NO_FATAL_FAILURE(PutAWordAfterEachAbOfTheFirstDocument(wheel));
    const std::vector<Hit> after = Pairs("ab", "cd", 1, true);
    ASSERT_LT(after.size(), before.size());
    ASSERT_EQ(Run("\"ab cd\"", hits), ESCR_OK);
    EXPECT_EQ(hits, after);
}

// A damaged places file is passed over: every query pairs as without it.
TEST_F(QueryPlacesFileTest, DamagedPlacesFilesLeaveResultsAlone)
{
    const std::vector<Case> cases = Cases();
    const std::vector<std::string> names = PlaceFiles();
    ASSERT_FALSE(names.empty());
    std::map<std::string, std::string> built;
    for (const std::string& name : names)
        built[name] = qvtest::ReadText(Folder() + name);
    const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
        {"magic", [](std::string& b) { b[0] = 'X'; }},
        {"version", [](std::string& b) { SetU32(b, 8, 1); }},
        {"cut by a byte", [](std::string& b) { b.pop_back(); }},
        {"cut to the header", [](std::string& b) { b.resize(128); }},
        {"a byte more", [](std::string& b) { b.push_back('\0'); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"block size", [](std::string& b) { SetU32(b, 16, U32(b, 16) + 14); }},
        {"block inode", [](std::string& b) { SetU32(b, 32, U32(b, 32) ^ 1); }},
        {"passage table time", [](std::string& b) { SetU32(b, 56, U32(b, 56) + 1); }},
        {"passage look-up device", [](std::string& b) { SetU32(b, 104, U32(b, 104) ^ 1); }},
        {"row count", [](std::string& b) { SetU32(b, 112, U32(b, 112) + 2); }},
        {"document count", [](std::string& b) { SetU32(b, 116, U32(b, 116) + 1); }},
        {"threshold count", [](std::string& b) { SetU32(b, 120, U32(b, 120) + 1); }},
        {"exception count", [](std::string& b) { SetU32(b, 124, U32(b, 124) + 1); }},
        {"documents out of order",
         [](std::string& b) {
             const size_t t = DocTable(b);
             if (U32(b, 116) >= 2)
                 std::swap_ranges(b.begin() + ptrdiff_t(t), b.begin() + ptrdiff_t(t + 56), b.begin() + ptrdiff_t(t + 56));
         }},
        {"a wheel's stamp",
         [](std::string& b) {
             for (size_t k = 0, t = DocTable(b); k < U32(b, 116); ++k)
                 SetU32(b, t + 56 * k + 24, U32(b, t + 56 * k + 24) ^ 1);
         }},
        {"passage counts",
         [](std::string& b) {
             for (size_t k = 0, t = DocTable(b); k < U32(b, 116); ++k)
                 SetU32(b, t + 56 * k + 40, U32(b, t + 56 * k + 40) + 1);
         }},
        {"wheel counts short",
         [](std::string& b) {
             for (size_t k = 0, t = DocTable(b); k < U32(b, 116); ++k)
                 SetU32(b, t + 56 * k + 4, 1);
         }},
        {"a threshold past the file's",
         [](std::string& b) {
             // the first document's thresholds one more, past those written
             SetU32(b, DocTable(b) + 48, U32(b, DocTable(b) + 48) + 1);
         }},
        {"an exception past the block",
         [](std::string& b) {
             const uint32_t exception[2] = {U32(b, 112), 5};
             b.append(reinterpret_cast<const char*>(exception), sizeof exception);
             SetU32(b, 124, U32(b, 124) + 1);
         }},
        {"places out of order", [](std::string& b) { SetRows(b, [](size_t row) { return uint16_t(row % 2 ? 3 : 9); }); }},
        {"upper bounds out of order",
         [](std::string& b) {
             // at 0 each, spans 2 and 1 in turn
             SetRows(b, [](size_t row) { return uint16_t(row % 2 ? 0u : 1u << 12); });
             std::vector<std::pair<uint32_t, uint32_t>> exceptions;
             for (uint32_t r = 0; r < U32(b, 112); r += 2)
                 exceptions.emplace_back(r, 2);
             SetExceptions(b, exceptions);
         }},
        {"bounds past the wheel", [](std::string& b) { SetRows(b, [](size_t) { return uint16_t(0x0FFF); }); }},
        {"spans past the wheel",
         [](std::string& b) {
             // every row's span an exception's, each wider than the wheel
             SetRows(b, [](size_t) { return uint16_t(1u << 12); });
             std::vector<std::pair<uint32_t, uint32_t>> exceptions;
             for (uint32_t r = 0; r < U32(b, 112); ++r)
                 exceptions.emplace_back(r, 0xFFFF);
             SetExceptions(b, exceptions);
         }},
    };
    for (const auto& [why, damage] : damages) {
        for (const auto& [name, bytes] : built) {
            std::string b = bytes;
            damage(b);
            qvtest::WriteText(Folder() + name, b);
        }
        ExpectCases(cases, why);
    }
}

// Each of the suites above without the caches and with the blocks' places
// files.
std::string CachesName(const testing::TestParamInfo<Caches>& info)
{
    return info.param == Caches::None ? "WithoutPlaceFiles" : "WithPlaceFiles";
}
const auto kCaches = testing::Values(Caches::None, Caches::PlaceFiles);
INSTANTIATE_TEST_SUITE_P(Wheel, QuerySweepTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryLopsidedSweepTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryPagesSweepTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryDenseSweepTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QuerySparsePairsSweepTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryKeptPlacesTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryPagesSortKeysTest, kCaches, CachesName);
INSTANTIATE_TEST_SUITE_P(Wheel, QueryLongPlacesTest, kCaches, CachesName);

// --- conflation ---

SResultSetRow TextRow(uint32_t localId, uint32_t start, uint32_t end, uint16_t docType = 1)
{
    SResultSetRow row;
    row.localId = localId;
    row.docType = docType;
    row.page = docType == 1 ? 0 : 1;
    row.contextStart = start;
    row.contextEnd = end;
    return row;
}

SResultSetRow BoxRow(uint32_t localId, uint16_t page, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    SResultSetRow row;
    row.localId = localId;
    row.docType = 2;
    row.page = page;
    row.contextStart = (top << 16) | left;
    row.contextEnd = (bottom << 16) | right;
    return row;
}

using Groups = std::vector<std::pair<uint32_t, uint32_t>>;  // first row, row count

Groups GroupsOf(const std::vector<SConflateSetRow>& groups)
{
    Groups out;
    for (const SConflateSetRow& g : groups)
        out.push_back({g.firstRow, g.rowCount});
    return out;
}

// Rows whose contexts meet form one group sharing the union; a row of
// another document, a range apart, a box apart or on another page starts
// a new one; with conflateByPage every box of a page joins.
TEST(ConflateTest, GroupsAsTheContextsMeet)
{
    const uint32_t line2 = Point(1, 2, 0), line2End = Point(1, 2, 0xFF);
    const struct {
        const char* name;
        std::vector<SResultSetRow> rows;
        bool byPage;
        Groups groups;
        std::vector<std::pair<uint32_t, uint32_t>> contexts;
    } cases[] = {
        {"two hits on one line", {TextRow(1, line2, line2End), TextRow(1, line2, line2End)}, false, {{0, 2}},
         {{line2, line2End}, {line2, line2End}}},
        {"ranges apart", {TextRow(1, 10, 20), TextRow(1, 30, 40)}, false, {{0, 1}, {1, 1}}, {{10, 20}, {30, 40}}},
        {"a chain grows the range", {TextRow(1, 10, 20), TextRow(1, 15, 30), TextRow(1, 25, 40)}, false, {{0, 3}},
         {{10, 40}, {10, 40}, {10, 40}}},
        {"a range inside the group's", {TextRow(1, 10, 40), TextRow(1, 20, 30)}, false, {{0, 2}}, {{10, 40}, {10, 40}}},
        {"another document", {TextRow(1, 10, 20), TextRow(2, 10, 20)}, false, {{0, 1}, {1, 1}}, {{10, 20}, {10, 20}}},
        {"native ranges", {TextRow(1, 100, 120, 3), TextRow(1, 110, 130, 3)}, false, {{0, 2}},
         {{100, 130}, {100, 130}}},
        {"boxes apart", {BoxRow(1, 1, 0, 0, 10, 10), BoxRow(1, 1, 50, 50, 60, 60)}, false, {{0, 1}, {1, 1}},
         {{0, 10 << 16 | 10}, {50 << 16 | 50, 60 << 16 | 60}}},
        {"boxes apart, by page", {BoxRow(1, 1, 0, 0, 10, 10), BoxRow(1, 1, 50, 50, 60, 60)}, true, {{0, 2}},
         {{0, 60 << 16 | 60}, {0, 60 << 16 | 60}}},
        {"boxes that touch", {BoxRow(1, 1, 0, 0, 10, 10), BoxRow(1, 1, 10, 5, 20, 30)}, false, {{0, 2}},
         {{0, 30 << 16 | 20}, {0, 30 << 16 | 20}}},
        {"the same box on another page", {BoxRow(1, 1, 0, 0, 10, 10), BoxRow(1, 2, 0, 0, 10, 10)}, true,
         {{0, 1}, {1, 1}}, {{0, 10 << 16 | 10}, {0, 10 << 16 | 10}}},
        {"no rows", {}, false, {}, {}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SConflateSetRow> groups;
        ConflateResultRows(c.rows, c.byPage, groups);
        EXPECT_EQ(GroupsOf(groups), c.groups);
        std::vector<std::pair<uint32_t, uint32_t>> contexts;
        for (const SResultSetRow& row : c.rows)
            contexts.push_back({uint32_t(row.contextStart), uint32_t(row.contextEnd)});
        EXPECT_EQ(contexts, c.contexts);
    }
}

// The groups of random rows equal a merge worked out from scratch: each
// row tried against the union of every row of the open group, the union
// and the overlap computed afresh.
TEST(ConflateTest, RandomRowsEqualABruteForceMerge)
{
    uint32_t seed = 2024;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        const bool byPage = round % 2 == 1;
        std::vector<SResultSetRow> rows;
        const uint32_t count = next(12);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t doc = 1 + next(3);
            if (doc == 2) {  // the image document
                const uint32_t l = next(100), t = next(100);
                rows.push_back(BoxRow(doc, uint16_t(1 + next(2)), l, t, l + next(30), t + next(30)));
            } else {
                const uint32_t s = next(200);
                rows.push_back(TextRow(doc, s, s + next(40), doc == 3 ? 4 : 1));
            }
        }
        const std::vector<SResultSetRow> before = rows;

        Groups expected;
        std::vector<std::pair<uint32_t, uint32_t>> contexts(rows.size());
        size_t first = 0;
        auto unionOf = [&](size_t from, size_t to) {  // [from, to)
            uint32_t a = UINT32_MAX, b = 0, l = UINT32_MAX, t = UINT32_MAX, r = 0, btm = 0;
            for (size_t k = from; k < to; ++k) {
                const uint32_t s = before[k].contextStart, e = before[k].contextEnd;
                a = std::min(a, s);
                b = std::max(b, e);
                l = std::min(l, s & 0xFFFF);
                t = std::min(t, s >> 16);
                r = std::max(r, e & 0xFFFF);
                btm = std::max(btm, e >> 16);
            }
            return before[from].docType == 2 ? std::pair<uint32_t, uint32_t>{t << 16 | l, btm << 16 | r}
                                             : std::pair<uint32_t, uint32_t>{a, b};
        };
        auto closeAt = [&](size_t end) {
            expected.push_back({uint32_t(first), uint32_t(end - first)});
            for (size_t k = first; k < end; ++k)
                contexts[k] = unionOf(first, end);
        };
        for (size_t i = 1; i <= rows.size(); ++i) {
            bool joins = false;
            if (i < rows.size() && before[i].localId == before[first].localId) {
                const auto g = unionOf(first, i);
                const SResultSetRow& row = before[i];
                const uint32_t s = row.contextStart, e = row.contextEnd;
                if (row.docType != 2) {
                    joins = std::max(g.first, s) <= std::min(g.second, e);
                } else if (row.page == before[i - 1].page) {
                    const bool across = std::max(g.first & 0xFFFF, s & 0xFFFF) <= std::min(g.second & 0xFFFF, e & 0xFFFF);
                    const bool down = std::max(g.first >> 16, s >> 16) <= std::min(g.second >> 16, e >> 16);
                    joins = byPage || (across && down);
                }
            }
            if (!joins) {
                closeAt(i);
                first = i;
            }
        }
        if (rows.empty())
            expected.clear();

        std::vector<SConflateSetRow> groups;
        ConflateResultRows(rows, byPage, groups);
        ASSERT_EQ(GroupsOf(groups), expected) << "round " << round;
        for (size_t k = 0; k < rows.size(); ++k) {
            ASSERT_EQ(uint32_t(rows[k].contextStart), contexts[k].first) << "round " << round << " row " << k;
            ASSERT_EQ(uint32_t(rows[k].contextEnd), contexts[k].second) << "round " << round << " row " << k;
        }
    }
}

// A query into a conflating set groups its rows; another set does not.
TEST_F(QueryTest, ConflatingSetGroupsTheRowsOfAQuery)
{
    CSearchResultSet results;
    results.SetConflated(true);
    ASSERT_EQ(engine.Search("cat", results, 0, kAllKinds), ESCR_OK);
    // Both hits of 101 lie in lines 1 to 4 (five lines of context).
    EXPECT_EQ(GroupsOf(results.Groups()), (Groups{{0, 2}, {2, 1}}));
    CSearchResultSet copy = results;
    EXPECT_TRUE(copy.IsConflated());
    EXPECT_EQ(GroupsOf(copy.Groups()), GroupsOf(results.Groups()));

    CSearchResultSet plain;
    ASSERT_EQ(engine.Search("cat", plain, 0, kAllKinds), ESCR_OK);
    EXPECT_TRUE(plain.Groups().empty());
}

// Wheel rows written into a conflating set are grouped as a query's are,
// each call's groups after those the set holds; the groups lie in a file
// of the set's own, which goes when the set is cleared.
TEST_F(QueryTest, ConflatingSetGroupsWheelRowsInAFileOfItsOwn)
{
    CSearchWordWheel wheel;
    ASSERT_EQ(engine.GetWordWheel(1, 101, &wheel, nullptr), ESCR_OK);
    const uint32_t n = wheel.Count();
    ASSERT_GT(n, 2u);
    CSearchResultSet results;
    results.SetConflated(true);
    ASSERT_EQ(engine.SearchFromWheel(&wheel, 0, n, 1, &results), ESCR_OK);
    ASSERT_EQ(engine.SearchFromWheel(&wheel, 0, 2, 1, &results), ESCR_OK);
    // Every line of 101 lies within the others' five lines of context.
    EXPECT_EQ(GroupsOf(results.Groups()), (Groups{{0, n}, {n, 2}}));
    ASSERT_EQ(results.GetRowCount(), n + 2);
    results.Seek(0);
    const SResultSetRow first = results.Current();
    for (size_t k = 1; k < n; ++k) {
        results.Seek(k);
        EXPECT_EQ(uint32_t(results.Current().contextStart), uint32_t(first.contextStart)) << k;
        EXPECT_EQ(uint32_t(results.Current().contextEnd), uint32_t(first.contextEnd)) << k;
    }

    const std::string file = OnDisk(results.GroupRows().GetFileNamePtr());
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(qvtest::Exists(file));
    CSearchResultSet copy = results;
    EXPECT_EQ(GroupsOf(copy.Groups()), GroupsOf(results.Groups()));
    EXPECT_NE(OnDisk(copy.GroupRows().GetFileNamePtr()), file);
    results.Clear();
    EXPECT_FALSE(qvtest::Exists(file));
    EXPECT_EQ(results.GetGroupCount(), 0u);
    EXPECT_EQ(copy.GetGroupCount(), 2u);
}

// A conflate table that cannot be made fails the query with 30, logged as
// the conflation's failure.
TEST_F(QueryTest, ConflateTableThatCannotBeMadeFailsTheSearch)
{
    // The rows' temporary is made afresh, not taken from a closed set.
    CMemoryMapFile::DropScratchFiles();
    CSearchResultSet results;
    results.SetConflated(true);
    int temporaries = 0;
    qvtest::LogWatch log;
    {
        namespace pfs = platform::fs;
        pfs::FaultyFileSystem fs([&](const pfs::Call& c) {
            // The result rows' temporary is the first; every later one fails.
            if (c.op == pfs::Op::Create && c.path.find("~MF") != std::string::npos && ++temporaries > 1)
                return pfs::Fault::Error(ENOSPC);
            return pfs::Fault::None();
        });
        EXPECT_EQ(engine.Search("cat", results, 0, kAllKinds), ESCR_RESULT_SET_FAILED);
    }
    EXPECT_GT(temporaries, 1);
    EXPECT_EQ(results.GetGroupCount(), 0u);
    if (SDLoggingAtLevel(3)) {
        EXPECT_NE(log.Text().find("CSearchClient::Search - Error returned from call to WriteConflate - 30"),
                  std::string::npos);
    }
}

}  // namespace querytest
