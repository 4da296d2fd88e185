#include "search/indexwriter.h"

#include "search/fileindexer.h"
#include "search/indexfolder.h"
#include "transcript/txpoint.h"

#include "base/sdlogger.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

template <class Row>
std::vector<Row> Rows(const std::string& path)
{
    const std::string bytes = qvtest::ReadText(path);
    std::vector<Row> rows(bytes.size() / sizeof(Row));
    if (!rows.empty())
        std::memcpy(rows.data(), bytes.data(), rows.size() * sizeof(Row));
    return rows;
}

class Host : public IIndexWriterHost {
public:
    uint32_t GetMaxDocumentNumber() override { return maxDoc; }
    bool GetIndexedDocumentsByType(std::vector<SIndexedDocument>& out) override
    {
        out = documents;
        return true;
    }
    uint32_t maxDoc = 3;
    std::vector<SIndexedDocument> documents;
};

// One document's material as an indexer leaves it.
struct Doc {
    CIndexWordMap words;
    std::vector<SIndexPassage> passages;
    std::vector<uint32_t> lines;
    std::vector<SIndexLineOffset> offsets;
};

Doc Words(std::initializer_list<std::pair<const char*, uint32_t>> words, uint16_t page = 0)
{
    Doc doc;
    for (const auto& [word, position] : words)
        doc.words[word].push_back({position, position + 1000, page});
    return doc;
}

class IndexWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        UseFolders(Build(0), Build(0));
    }

    std::string Build(unsigned id) const { return base + std::to_string(id) + "\\"; }
    // The native path of a stored one.
    static std::string N(std::string stored)
    {
        for (char& c : stored)
            if (c == '\\')
                c = '/';
        return stored;
    }
    void UseFolders(const std::string& active, const std::string& work) { writer.SetFolders(base, active, work); }

    bool Store(const Doc& doc, uint32_t number, uint32_t localId, uint16_t type = 1,
               const CIndexNoiseWords* noise = nullptr)
    {
        TLookupTable<SLookSpeechRow> passages;
        TLookupTable<SLookPageRow> pages;
        TLookupTable<SLookPageRow> native;
        TLookupTable<SLookDocIdRow> docs;
        if (!writer.ResizeDocLookups(passages, pages, native, docs))
            return false;
        return writer.StoreFileIndex(doc.words, doc.passages, passages, doc.lines, doc.offsets, pages, native, number,
                                     localId, type, noise);
    }
    int32_t Merge(const std::set<uint32_t>* removed = nullptr, bool rebuildAll = true,
                  TLookupTable<SSortWordIndexRow>* keys = nullptr)
    {
        TLookupTable<SLookWordRow> lookWord;
        if (!writer.ResizeWordLookup(lookWord))
            return -1;
        return writer.MergeIndexFiles(lookWord, removed, rebuildAll, keys);
    }
    // A later build's folder as the case library makes it: the text and
    // per-document tables copied, blocks and "lookword.idx" left to the
    // merge.
    std::string NextBuild(unsigned from, unsigned id)
    {
        const std::string work = Build(id);
        EXPECT_TRUE(CCreateSearchFiles::CreateIndexFiles(work));
        for (const char* name : {indexfiles::kText, indexfiles::kLookText, indexfiles::kPassages, indexfiles::kPages,
                                 indexfiles::kNativePages, indexfiles::kLookPassages, indexfiles::kLookPages,
                                 indexfiles::kLookNativePages, indexfiles::kLookDoc})
            qvtest::WriteText(N(work + name), qvtest::ReadText(N(Build(from) + name)));
        UseFolders(Build(from), work);
        return work;
    }
    uint32_t IdOf(const std::string& folder, const std::string& word)
    {
        TLookupTable<SLookTextRow> lookText;
        CMemoryMapFile text;
        lookText.OpenReadOnly(folder + indexfiles::kLookText);
        text.OpenReadOnly(folder + indexfiles::kText);
        uint32_t id = 0;
        return CIndexFileWriter::FindWordId(word, lookText, text, id) ? id : 0;
    }
    // The document numbers of a word's rows in its block, in order.
    std::vector<uint32_t> DocsOf(const std::string& folder, uint32_t id)
    {
        const auto look = Rows<SLookWordRow>(N(folder + indexfiles::kLookWord));
        const auto rows = Rows<SWordIndexRow>(N(folder + indexfiles::WordIndexBlock(WordIndexBlockOf(id))));
        std::vector<uint32_t> docs;
        // An empty run is {first, first - 1}, also from row 0.
        const uint32_t count = id < look.size() ? look[id].lastRow - look[id].firstRow + 1 : 0;
        for (uint32_t r = 0; r < count && look[id].firstRow + r < rows.size(); ++r)
            docs.push_back(uint32_t(rows[look[id].firstRow + r].docNumber));
        return docs;
    }

    qvtest::TempDir dir{"ixw-"};
    std::string base = dir.Path() + "\\base\\";
    Host host;
    CIndexFileWriter writer{&host};
};

// A first document: letter words get ids 1, 2 in map order, then the
// others; "text.idx" holds them in that order, "looktext.idx" by text. A
// second document of known words adds no text and carries their ids.
TEST_F(IndexWriterTest, FirstDocumentNumbersItsWordsLettersFirst)
{
    const std::string work = Build(0);
    ASSERT_TRUE(Store(Words({{"beta", 1}, {"2nd", 2}, {"alpha", 3}}), 1, 11));
    EXPECT_EQ(qvtest::ReadText(N(work + "text.idx")), std::string("alpha\0beta\0002nd\0", 15));
    const auto look = Rows<SLookTextRow>(N(work + "looktext.idx"));
    ASSERT_EQ(look.size(), 3u);
    EXPECT_EQ(+look[0].wordId, 3u);  // "2nd"
    EXPECT_EQ(+look[1].wordId, 1u);
    EXPECT_EQ(+look[2].wordId, 2u);
    EXPECT_FALSE(qvtest::Exists(N(work + "text.raw")));

    ASSERT_TRUE(Store(Words({{"alpha", 7}, {"2nd", 8}}), 2, 12));
    EXPECT_EQ(qvtest::ReadText(N(work + "text.idx")).size(), 15u);
    const auto raw = Rows<SWordIndexRawRow>(N(work + "1.wir"));
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(+raw[3].wordId, 1u);
    EXPECT_EQ(+raw[3].docNumber, 2u);
    EXPECT_EQ(+raw[4].wordId, 3u);

    ASSERT_EQ(Merge(), kWriterOk);
    EXPECT_FALSE(qvtest::Exists(N(work + "1.wir")));
    EXPECT_THAT(DocsOf(work, 1), ElementsAre(1u, 2u));
    EXPECT_THAT(DocsOf(work, 2), ElementsAre(1u));
    // The wheel: rows with the local id, words in processing order.
    const auto wheel = Rows<SWordWheelRow>(N(base + "wheel/2.idx"));
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(+wheel[0].localId, 12u);
    EXPECT_EQ(+wheel[0].position2, 1007u);
    EXPECT_EQ(qvtest::ReadText(N(base + "wheel/2.wrd")), std::string("alpha\0002nd\0\0\0", 12));
}

// The look-text table is in UTF-16 order, not byte order: "š" (0x9A,
// U+0161) sorts after "é" (0xE9), whichever document brings them.
TEST_F(IndexWriterTest, LookTextFollowsTheWideOrderOfTheCodePage)
{
    const std::string work = Build(0);
    auto texts = [&] {
        const auto look = Rows<SLookTextRow>(N(work + "looktext.idx"));
        const std::string text = qvtest::ReadText(N(work + "text.idx"));
        std::vector<std::string> out;
        for (const SLookTextRow& row : look)
            out.push_back(std::string(text.c_str() + row.textOffset));
        return out;
    };
    ASSERT_TRUE(Store(Words({{"zeta", 1}, {"\x9a" "ab", 2}, {"\xe9t\xe9", 3}, {"42", 4}}), 1, 11));
    EXPECT_THAT(texts(), ElementsAre("42", "zeta", "\xe9t\xe9", "\x9a" "ab"));
    ASSERT_TRUE(Store(Words({{"alpha", 1}, {"\x8a" "a", 2}, {"7", 3}, {"zeta", 4}}), 2, 12));
    EXPECT_THAT(texts(), ElementsAre("42", "7", "alpha", "zeta", "\xe9t\xe9", "\x8a" "a", "\x9a" "ab"));
}

// Ids 255 and 256 fall in blocks 1 and 2; each block's look-up runs count
// from its own first row.
TEST_F(IndexWriterTest, BlocksHold256IdsEach)
{
    Doc doc;
    for (int i = 0; i < 257; ++i) {
        char word[8];
        std::snprintf(word, sizeof word, "w%03d", i);
        doc.words[word].push_back({uint32_t(i), 0, 0});
    }
    ASSERT_TRUE(Store(doc, 1, 1));
    ASSERT_EQ(Merge(), kWriterOk);
    const std::string work = Build(0);
    EXPECT_EQ(Rows<SWordIndexRow>(N(work + "1.wix")).size(), 255u);
    const auto second = Rows<SWordIndexRow>(N(work + "2.wix"));
    ASSERT_EQ(second.size(), 2u);
    const auto look = Rows<SLookWordRow>(N(work + "lookword.idx"));
    ASSERT_EQ(look.size(), 258u);
    EXPECT_EQ(+look[255].firstRow, 254u);
    EXPECT_EQ(+look[256].firstRow, 0u);
    EXPECT_EQ(+look[257].lastRow, 1u);
    EXPECT_EQ(+second[0].position, 255u);
}

// Raw rows kept in memory from the stores to the merge: the blocks, the
// look-ups and the wheel come out byte for byte as through the raw block
// files (two documents appending to the same blocks, the second block's
// rows out of order), and no raw block file is left.
TEST_F(IndexWriterTest, RawRowsKeptInMemoryGiveTheSameFiles)
{
    const char* const names[] = {"1.wix", "2.wix", "lookword.idx", "looktext.idx", "text.idx"};
    std::vector<std::string> expected;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "through files");
        ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
        CIndexFileWriter built{&host};
        built.SetFolders(base, Build(0), Build(0));
        built.SetRawBlocksInMemory(inMemory);
        // Alive until the merge, as the writer kept in memory asks.
        Doc docs[2];
        for (uint32_t number = 1; number <= 2; ++number) {
            Doc& doc = docs[number - 1];
            for (int i = 0; i < 300; ++i) {
                char word[8];
                std::snprintf(word, sizeof word, "w%03d", i);
                // Later positions first in the second block's words.
                const uint32_t position = i < 255 ? uint32_t(i) : uint32_t(1000 - i);
                doc.words[word].push_back({position + number, 0, uint16_t(number)});
            }
            TLookupTable<SLookSpeechRow> passages;
            TLookupTable<SLookPageRow> pages;
            TLookupTable<SLookPageRow> native;
            TLookupTable<SLookDocIdRow> docs;
            ASSERT_TRUE(built.ResizeDocLookups(passages, pages, native, docs));
            ASSERT_TRUE(built.StoreFileIndex(doc.words, doc.passages, passages, doc.lines, doc.offsets, pages, native,
                                             number, number, 1, nullptr));
        }
        TLookupTable<SLookWordRow> lookWord;
        ASSERT_TRUE(built.ResizeWordLookup(lookWord));
        ASSERT_EQ(built.MergeIndexFiles(lookWord, nullptr, true, nullptr), kWriterOk);
        lookWord.Close();
        std::vector<std::string> files;
        for (const char* name : names)
            files.push_back(qvtest::ReadText(N(Build(0) + name)));
        files.push_back(qvtest::ReadText(N(base + "wheel/2.idx")));
        EXPECT_FALSE(std::filesystem::exists(N(Build(0) + "1.wir")));
        EXPECT_FALSE(std::filesystem::exists(N(Build(0) + "2.wir")));
        if (!inMemory) {
            EXPECT_EQ(Rows<SWordIndexRow>(N(Build(0) + "2.wix")).size(), 90u);
            expected = files;
            continue;
        }
        for (size_t k = 0; k < files.size(); ++k)
            EXPECT_TRUE(files[k] == expected[k]) << (k < std::size(names) ? names[k] : "wheel/2.idx");
    }
}

// Native documents carry their tag in position2: with the line in the
// word rows, bare in the wheel rows.
TEST_F(IndexWriterTest, NativeDocumentsAreTagged)
{
    const struct {
        uint16_t type;
        uint32_t tag;
    } cases[] = {{3, 0xFFFF0000u}, {4, 0xFFFE0000u}, {5, 0xFFFD0000u}, {2, 0u}};
    host.maxDoc = 4;
    uint32_t number = 0;
    for (const auto& c : cases) {
        ++number;
        Doc doc;
        doc.words["word"].push_back({500, 0xABCD0007u, 3});
        ASSERT_TRUE(Store(doc, number, 100 + number, c.type)) << c.type;
        const auto raw = Rows<SWordIndexRawRow>(N(Build(0) + "1.wir"));
        ASSERT_EQ(raw.size(), number);
        const auto wheel = Rows<SWordWheelRow>(N(base + "wheel/" + std::to_string(number) + ".idx"));
        ASSERT_EQ(wheel.size(), 1u);
        if (c.tag) {
            EXPECT_EQ(+raw.back().position2, c.tag | 7u) << c.type;
            EXPECT_EQ(+wheel[0].position2, c.tag) << c.type;
        } else {
            EXPECT_EQ(+raw.back().position2, 0xABCD0007u);
            EXPECT_EQ(+wheel[0].position2, 0xABCD0007u);
        }
        EXPECT_EQ(+wheel[0].page, 3);
    }
}

// A noise word that begins with a letter is searchable but not in the
// wheel; one that begins with a digit is not checked at all.
TEST_F(IndexWriterTest, NoiseWordsStayOutOfTheWheel)
{
    const CIndexNoiseWords noise = {"the", "1"};
    ASSERT_TRUE(Store(Words({{"the", 1}, {"cat", 2}, {"1", 3}}), 1, 1, 1, &noise));
    ASSERT_EQ(Merge(), kWriterOk);
    EXPECT_EQ(qvtest::ReadText(N(base + "wheel/1.wrd")), std::string("cat\0001\0\0\0", 8));
    EXPECT_EQ(Rows<SWordWheelRow>(N(base + "wheel/1.idx")).size(), 2u);
    const uint32_t the = IdOf(Build(0), "the");
    ASSERT_NE(the, 0u);
    EXPECT_THAT(DocsOf(Build(0), the), ElementsAre(1u));
}

// Passages, lines and native offsets: each document's run in its look-up
// row, an empty list giving {first, first - 1}; native pairs written offset
// first.
TEST_F(IndexWriterTest, PerDocumentRowsAndTheirRuns)
{
    Doc first = Words({{"a", 1}});
    first.passages = {{1, 2, 2}, {3, 4, 4}};
    first.lines = {0x100, 0x200};
    first.offsets = {{0x10002, 40}};
    ASSERT_TRUE(Store(first, 1, 1));
    ASSERT_TRUE(Store(Words({{"b", 1}}), 2, 2));
    const std::string work = Build(0);
    const auto look = Rows<SLookSpeechRow>(N(work + "lookpara.idx"));
    ASSERT_EQ(look.size(), 4u);
    EXPECT_EQ(+look[1].firstRow, 0u);
    EXPECT_EQ(+look[1].lastRow, 1u);
    EXPECT_EQ(+look[2].firstRow, 2u);
    EXPECT_EQ(+look[2].lastRow, 1u);
    const auto para = Rows<SSpeechIndexRow>(N(work + "para.idx"));
    ASSERT_EQ(para.size(), 2u);
    EXPECT_EQ(+para[1].kind, 4);
    const auto native = Rows<SVTPageIndexRow>(N(work + "vtpage.idx"));
    ASSERT_EQ(native.size(), 1u);
    EXPECT_EQ(+native[0].offset, 40u);
    EXPECT_EQ(+native[0].pageLine, 0x10002u);
    EXPECT_EQ(Rows<SPageIndexRow>(N(work + "page.idx")).size(), 2u);

    // A document number past the sized tables has no look-up row: the
    // store fails instead of leaving rows no one can reach.
    EXPECT_FALSE(Store(Words({{"c", 1}}), 9, 9));
}

// An incremental build: old rows of a removed document go; a word left
// without rows is marked deleted; a word's old rows keep their order ahead
// of the new ones.
TEST_F(IndexWriterTest, IncrementalMergeDropsRemovedDocuments)
{
    ASSERT_TRUE(Store(Words({{"shared", 5}, {"gone", 6}}), 2, 2));
    ASSERT_TRUE(Store(Words({{"shared", 1}}), 1, 1));
    ASSERT_EQ(Merge(), kWriterOk);
    const uint32_t gone = IdOf(Build(0), "gone");
    ASSERT_NE(gone, 0u);
    EXPECT_THAT(DocsOf(Build(0), IdOf(Build(0), "shared")), ElementsAre(1u, 2u));

    const std::string work = NextBuild(0, 1);
    ASSERT_TRUE(Store(Words({{"shared", 9}, {"fresh", 1}}), 3, 3));
    const std::set<uint32_t> removed = {2};
    ASSERT_EQ(Merge(&removed, false), kWriterOk);
    EXPECT_THAT(DocsOf(work, IdOf(work, "shared")), ElementsAre(1u, 3u));
    EXPECT_THAT(DocsOf(work, gone), IsEmpty());
    // "gone" is now "####": not found, and first in text order.
    EXPECT_EQ(IdOf(work, "gone"), 0u);
    EXPECT_EQ(+Rows<SLookTextRow>(N(work + "looktext.idx"))[0].wordId, gone);
    EXPECT_NE(qvtest::ReadText(N(work + "text.idx")).find("####"), std::string::npos);
    // The active build is as it was.
    EXPECT_EQ(IdOf(Build(0), "gone"), gone);
    EXPECT_THAT(DocsOf(Build(0), gone), ElementsAre(2u));
}

// With sort keys, each word's rows follow the documents' sort positions;
// a document without a key sorts first, and does not stop the documents
// after it from finding theirs.
TEST_F(IndexWriterTest, SortKeysOrderTheRowsAndAMissingKeyStopsAtTheNext)
{
    host.documents = {{1, 10, 1}, {2, 20, 1}, {3, 30, 1}};
    ASSERT_TRUE(Store(Words({{"word", 10}}), 1, 10));
    ASSERT_TRUE(Store(Words({{"word", 100}}), 2, 20));
    ASSERT_TRUE(Store(Words({{"word", 50}}), 3, 30));
    const std::string keysName = N(dir.Path() + "\\keys.tbl");
    std::string bytes;
    for (const SSortWordIndexRow& row : {SSortWordIndexRow{5, 10, 1}, SSortWordIndexRow{1, 30, 1}})
        bytes.append(reinterpret_cast<const char*>(&row), sizeof row);
    qvtest::WriteText(keysName, bytes);
    TLookupTable<SSortWordIndexRow> keys;
    ASSERT_TRUE(keys.OpenReadWrite(keysName));
    ASSERT_EQ(Merge(nullptr, true, &keys), kWriterOk);
    EXPECT_THAT(DocsOf(Build(0), IdOf(Build(0), "word")), ElementsAre(2u, 3u, 1u));
}

// Prefix and wildcard look-ups take the whole run of matches, the table's
// first row included.
TEST_F(IndexWriterTest, MatchingWordIdsTakeTheWholeRun)
{
    ASSERT_TRUE(Store(Words({{"abacus", 1}, {"abbey", 2}, {"apple", 3}, {"banana", 4}}), 1, 1));
    TLookupTable<SLookTextRow> lookText;
    CMemoryMapFile text;
    ASSERT_TRUE(lookText.OpenReadOnly(Build(0) + indexfiles::kLookText));
    ASSERT_TRUE(text.OpenReadOnly(Build(0) + indexfiles::kText));
    const struct {
        SWordPattern pattern;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{"a", 1, false}, {1, 2, 3}},
        {{"ab", 2, false}, {1, 2}},
        {{"appl_", 5, true}, {3}},
        {{"b_nana", 6, true}, {4}},
        {{"zz", 2, false}, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> ids;
        EXPECT_EQ(CIndexFileWriter::FindMatchingWordIds(c.pattern, lookText, text, ids), !c.ids.empty())
            << c.pattern.text;
        EXPECT_EQ(ids, c.ids) << c.pattern.text;
    }
}

// A cancel during the merge answers 4.
TEST_F(IndexWriterTest, CancelDuringTheMerge)
{
    struct Cancelling : CBuildProgress {
        void SetPosition(int32_t, int32_t, int32_t* cancel) override
        {
            if (++calls == 2)
                *cancel = 1;
        }
        int calls = 0;
    } sink;
    CBuildProgressWrap progress(sink);
    writer.SetProgress(&progress);
    ASSERT_TRUE(Store(Words({{"one", 1}, {"two", 2}}), 1, 1));
    EXPECT_EQ(Merge(), kWriterCancelled);
}

// Every failing step of a store into a new build folder, its wheel files
// staged: the store says so, and the active build and the word wheel keep
// their bytes. Once committed, the staged wheel replaces the old.
TEST_F(IndexWriterTest, FailingStepFailsTheStoreAndLeavesTheOldFiles)
{
    ASSERT_TRUE(Store(Words({{"old", 1}, {"words", 2}}), 1, 1));
    ASSERT_EQ(Merge(), kWriterOk);
    const std::string staging = base + "wheel.stage\\";
    ASSERT_EQ(::mkdir(N(staging).c_str(), 0700), 0);
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& folder : {N(Build(0)), N(base + "wheel/")})
            for (const std::string& name : qvtest::FolderNames(folder))
                files[folder + name] = qvtest::ReadText(folder + name);
        return files;
    };
    const auto before = snapshot();
    const Doc doc = Words({{"old", 3}, {"new", 4}});
    int failures = 0;
    for (Op op : {Op::Open, Op::Create, Op::Write, Op::SetLength, Op::Flush, Op::Close, Op::Rename, Op::Stat}) {
        for (int n = 1; n < 100; ++n) {
            std::system(("rm -rf '" + N(Build(1)) + "'").c_str());
            NextBuild(0, 1);
            writer.SetWheelStaging(staging);
            bool stored = false;
            {
                FaultyFileSystem fs;
                fs.FailNth(op, n, EIO);
                stored = Store(doc, 1, 1);
                if (!stored)
                    ++failures;
            }
            EXPECT_EQ(snapshot(), before) << platform::fs::OpName(op) << " " << n;
            if (stored)
                break;
        }
    }
    EXPECT_GT(failures, 10);
    // And without a fault the same store goes through.
    std::system(("rm -rf '" + N(Build(1)) + "'").c_str());
    NextBuild(0, 1);
    writer.SetWheelStaging(staging);
    ASSERT_TRUE(Store(doc, 1, 1));
    EXPECT_EQ(snapshot(), before);
    ASSERT_TRUE(writer.CommitStagedWheel());
    EXPECT_EQ(qvtest::ReadText(N(base + "wheel/1.wrd")), std::string("new\0old\0\0\0", 10));
    EXPECT_THAT(qvtest::FolderNames(N(staging)), IsEmpty());
}

// A table another holds is tried again after 1, 5 and 30 seconds, as the
// tables' own opens are; still held, the store fails.
TEST_F(IndexWriterTest, HeldTableIsTriedAgainThenFailsTheStore)
{
    std::vector<unsigned> waits;
    ScopedMapRetryWait wait([&](unsigned seconds) { waits.push_back(seconds); });
    const int holder = ::open(N(Build(0) + "para.idx").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    EXPECT_FALSE(Store(Words({{"word", 1}}), 1, 1));
    EXPECT_THAT(waits, ElementsAre(1u, 5u, 30u));
    ::close(holder);
    EXPECT_TRUE(Store(Words({{"word", 1}}), 2, 2));
}

// Before a commit every file of the new folder reaches the disk, the
// folder last; a failed flush is reported.
TEST_F(IndexWriterTest, FlushingTheWorkFolderFlushesEveryFile)
{
    ASSERT_TRUE(Store(Words({{"word", 1}}), 1, 1));
    ASSERT_EQ(Merge(), kWriterOk);
    std::vector<std::string> flushed;
    {
        FaultyFileSystem fs([&](const platform::fs::Call& c) {
            if (c.op == Op::Flush)
                flushed.push_back(c.path);
            return platform::fs::Fault::None();
        });
        ASSERT_TRUE(writer.FlushWorkFolder());
    }
    const std::string folder = N(Build(0));
    // Every file but the blocks' places files, a cache.
    const std::vector<std::string> names = qvtest::FolderNames(folder);
    const auto places = std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".wpl"); });
    EXPECT_EQ(places, 1);
    ASSERT_EQ(flushed.size(), names.size() - size_t(places) + 1);
    for (const std::string& p : flushed)
        EXPECT_FALSE(p.ends_with(".wpl")) << p;
    EXPECT_EQ(std::count_if(flushed.begin(), flushed.end(),
                            [](const std::string& p) { return p.size() > 6 && p.substr(p.size() - 6) == "/1.wix"; }),
              1);
    FaultyFileSystem fs;
    fs.FailNth(Op::Flush, 3, EIO);
    EXPECT_FALSE(writer.FlushWorkFolder());
}

// A store puts its wheel files in place without flushing them; the build
// flushes them all, then their folder, before its commit, and a failed
// flush is reported.
TEST_F(IndexWriterTest, WheelFilesAreFlushedTogetherBeforeTheCommit)
{
    const std::string staging = base + "wheel.stage\\";
    ASSERT_EQ(::mkdir(N(staging).c_str(), 0700), 0);
    writer.SetWheelStaging(staging);
    std::vector<std::string> flushed;
    auto count = [&](const platform::fs::Call& c) {
        if (c.op == Op::Flush)
            flushed.push_back(c.path);
        return platform::fs::Fault::None();
    };
    {
        FaultyFileSystem fs(count);
        ASSERT_TRUE(Store(Words({{"word", 1}}), 1, 1));
        ASSERT_TRUE(Store(Words({{"other", 2}}), 2, 2));
    }
    EXPECT_THAT(flushed, IsEmpty());
    {
        FaultyFileSystem fs(count);
        ASSERT_TRUE(writer.FlushWrittenWheel());
    }
    ASSERT_EQ(flushed.size(), 5u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(flushed[k].rfind(N(staging), 0), 0u) << flushed[k];
    // Each document's pair, and nothing beside it.
    EXPECT_EQ(qvtest::FolderNames(N(staging)).size(), 4u);

    ASSERT_TRUE(Store(Words({{"third", 3}}), 1, 1));
    FaultyFileSystem fs;
    fs.FailNth(Op::Flush, 2, EIO);
    EXPECT_FALSE(writer.FlushWrittenWheel());
}

// A store writes the wheel pair alone, in place or staged; a staged
// wheel's commit removes every line file an older build left in the wheel
// folder (beside a wheel stored again, one untouched, one whose wheel is
// gone), and one that cannot be removed fails nothing and goes next time.
TEST_F(IndexWriterTest, NoLineFileIsWrittenAndTheCommitRemovesOldOnes)
{
    const std::string wheel = N(base + "wheel/");
    ASSERT_TRUE(Store(Words({{"word", 0x10200}, {"other", 0x10300}}), 1, 1));
    ASSERT_TRUE(Store(Words({{"word", 0x10400}}), 2, 2));
    EXPECT_EQ(qvtest::FolderNames(wheel), (std::vector<std::string>{"1.idx", "1.wrd", "2.idx", "2.wrd"}));
    for (const char* old : {"1.lin", "2.lin", "7.lin"})
        qvtest::WriteText(wheel + old, std::string(80, 'x'));

    const std::string staging = base + "wheel.stage\\";
    ASSERT_EQ(::mkdir(N(staging).c_str(), 0700), 0);
    writer.SetWheelStaging(staging);
    ASSERT_TRUE(Store(Words({{"word", 0x10200}, {"new", 0x10500}}), 1, 1));
    EXPECT_EQ(qvtest::FolderNames(N(staging)), (std::vector<std::string>{"1.idx", "1.wrd"}));
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Remove, 1, EACCES, "2.lin");
        EXPECT_TRUE(writer.CommitStagedWheel());
    }
    EXPECT_EQ(qvtest::FolderNames(wheel), (std::vector<std::string>{"1.idx", "1.wrd", "2.idx", "2.lin", "2.wrd"}));
    EXPECT_EQ(Rows<SWordWheelRow>(wheel + "1.idx").size(), 2u);
    EXPECT_EQ(qvtest::ReadText(wheel + "1.wrd"), std::string("new\0word\0\0\0", 11));

    ASSERT_TRUE(writer.CommitStagedWheel());  // a build with nothing staged
    EXPECT_EQ(qvtest::FolderNames(wheel), (std::vector<std::string>{"1.idx", "1.wrd", "2.idx", "2.wrd"}));
}

// The merge places each document by its wheel's rows alone: a document of
// text is placed (each row's bounds among its wheel's points); one with
// image rows (counted by their boxes), one whose wheel is gone and one
// whose wheel is cut inside a row are left out of the block's table.
TEST_F(IndexWriterTest, PlacesComeFromTheWheelRowsAlone)
{
    host.maxDoc = 4;
    ASSERT_TRUE(Store(Words({{"w1", 0x10200}, {"w2", 0x10300}, {"w3", 0x10201}}), 1, 1));
    ASSERT_TRUE(Store(Words({{"w1", 0x10200}, {"w2", 0x10300}}, 2), 2, 2));  // an image's boxes
    ASSERT_TRUE(Store(Words({{"w1", 0x10200}}), 3, 3));
    ASSERT_TRUE(Store(Words({{"w1", 0x10200}, {"w2", 0x10300}}), 4, 4));
    ASSERT_EQ(std::remove(N(base + "wheel/3.idx").c_str()), 0);
    {
        const std::string rows = qvtest::ReadText(N(base + "wheel/4.idx"));
        qvtest::WriteText(N(base + "wheel/4.idx"), rows.substr(0, rows.size() - 3));
    }
    ASSERT_EQ(Merge(), kWriterOk);
    const std::string places = qvtest::ReadText(N(Build(0) + "1.wpl"));
    const std::vector<SWordIndexRow> block = Rows<SWordIndexRow>(N(Build(0) + "1.wix"));
    ASSERT_GE(places.size(), 128u);
    uint32_t rows = 0, docs = 0;
    std::memcpy(&rows, places.data() + 112, 4);
    std::memcpy(&docs, places.data() + 116, 4);
    ASSERT_EQ(rows, block.size());
    ASSERT_EQ(docs, 1u);
    // Rows of 2 bytes, then (from 4 bytes on) one entry of 56, no
    // thresholds and no exceptions.
    const size_t docsAt = 128 + (2 * size_t(rows) + 3) / 4 * 4;
    ASSERT_EQ(places.size(), docsAt + 56);
    uint32_t doc = 0, wheelCount = 0;
    std::memcpy(&doc, places.data() + docsAt, 4);
    std::memcpy(&wheelCount, places.data() + docsAt + 4, 4);
    EXPECT_EQ(doc, 1u);
    EXPECT_EQ(wheelCount, 3u);
    // Document 1's points in order: 0x10200, 0x10201, 0x10300.
    const std::map<uint32_t, uint32_t> lowerOf = {{0x10200, 0}, {0x10201, 1}, {0x10300, 2}};
    size_t placed = 0;
    for (size_t r = 0; r < block.size(); ++r) {
        if (block[r].docNumber != 1)
            continue;
        uint16_t code = 0;
        std::memcpy(&code, places.data() + 128 + 2 * r, 2);
        const uint32_t position = block[r].position;
        EXPECT_EQ(code & 0xFFFu, lowerOf.at(position)) << r;
        EXPECT_EQ(code >> 12 & 1u, 0u) << r;  // one word at each point: no exception
        ++placed;
    }
    EXPECT_EQ(placed, 3u);
}

// A block's places file that cannot be written fails no merge and leaves
// no file: neither a temporary nor the file of the block written before.
TEST_F(IndexWriterTest, FailedPlacesFileFailsNothing)
{
    const std::string places = N(Build(0) + "1.wpl");
    ASSERT_TRUE(Store(Words({{"word", 0x10200}, {"other", 0x10300}}), 1, 1));
    ASSERT_EQ(Merge(), kWriterOk);
    ASSERT_TRUE(qvtest::Exists(places));
    for (const Op op : {Op::Create, Op::Write, Op::Rename}) {
        ASSERT_TRUE(Store(Words({{"word", 0x10200}}), 2, 2));
        {
            FaultyFileSystem fs([&](const platform::fs::Call& c) {
                return c.op == op && c.path.find("1.wpl") != std::string::npos ? platform::fs::Fault::Error(ENOSPC)
                                                                              : platform::fs::Fault::None();
            });
            ASSERT_EQ(Merge(), kWriterOk) << platform::fs::OpName(op);
        }
        EXPECT_FALSE(qvtest::Exists(places)) << platform::fs::OpName(op);
        for (const std::string& name : qvtest::FolderNames(N(Build(0))))
            EXPECT_EQ(name.find(".wpl."), std::string::npos) << name;
        EXPECT_EQ(DocsOf(Build(0), IdOf(Build(0), "word")), std::vector<uint32_t>{2});
        ASSERT_TRUE(Store(Words({{"word", 0x10200}}), 2, 2));
        ASSERT_EQ(Merge(), kWriterOk);
        ASSERT_TRUE(qvtest::Exists(places));
    }
    ASSERT_TRUE(Store(Words({{"word", 0x10200}}), 2, 2));
    // Rows ordered by sort keys after the merge get none.
    TLookupTable<SSortWordIndexRow> keys;
    const std::string name = N(base + "keys.tbl");
    const SSortWordIndexRow key{1, 1, 1};
    qvtest::WriteText(name, std::string(reinterpret_cast<const char*>(&key), sizeof key));
    ASSERT_TRUE(keys.OpenReadWrite(name));
    ASSERT_EQ(Merge(nullptr, true, &keys), kWriterOk);
    EXPECT_FALSE(qvtest::Exists(places));
}

// A document whose bounds lie too far apart for a places file (65,536
// wheel words at one point) is left out of its block's table; another is
// placed.
TEST_F(IndexWriterTest, PlacesTooWideLeaveTheDocumentOut)
{
    Doc crowded;
    crowded.words["w0"].assign(65536, {0x10200, 0, 0});
    crowded.words["w1"].push_back({0x10300, 0, 0});
    ASSERT_TRUE(Store(crowded, 1, 1));
    ASSERT_TRUE(Store(Words({{"w1", 0x10200}, {"w2", 0x10300}}), 2, 2));
    ASSERT_EQ(Merge(), kWriterOk);
    const std::string places = qvtest::ReadText(N(Build(0) + "1.wpl"));
    ASSERT_GE(places.size(), 128u);
    uint32_t counts[4] = {}, first = 0;  // rows, documents, thresholds, exceptions
    std::memcpy(counts, places.data() + 112, sizeof counts);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(counts[3], 0u);  // none of the crowded document's
    const size_t table = (128 + 2 * size_t(counts[0]) + 3) & ~size_t(3);
    ASSERT_EQ(places.size(), table + 56);
    std::memcpy(&first, places.data() + table, 4);
    EXPECT_EQ(first, 2u);
}

// A raw block that cannot be opened fails the store (it used to drop the
// document's rows and succeed).
TEST_F(IndexWriterTest, RawBlockThatCannotBeOpenedFailsTheStore)
{
    ASSERT_EQ(::mkdir(N(Build(0) + "1.wir").c_str(), 0755), 0);
    EXPECT_FALSE(Store(Words({{"word", 1}}), 1, 1));
}

// Word texts that would reach 4 GiB fail the store rather than wrap the
// 32-bit offsets (a sparse file stands for the large table).
TEST_F(IndexWriterTest, TextReaching4GiBFailsTheStore)
{
    const int fd = ::open(N(Build(0) + "text.idx").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(UINT32_MAX) - 2), 0);
    ::close(fd);
    EXPECT_FALSE(Store(Words({{"word", 1}}), 1, 1));
    EXPECT_EQ(Rows<SLookTextRow>(N(Build(0) + "looktext.raw")).size(), 0u);
}

// Sizing: an empty index has row 0 only; the document tables follow the
// highest document number; a failing fourth table fails with its message.
TEST_F(IndexWriterTest, ResizeFollowsTheWordsAndDocuments)
{
    TLookupTable<SLookWordRow> lookWord;
    ASSERT_TRUE(writer.ResizeWordLookup(lookWord));
    EXPECT_EQ(lookWord.GetSize(), 8u);
    lookWord.Close();

    host.maxDoc = 0;
    TLookupTable<SLookSpeechRow> passages;
    TLookupTable<SLookPageRow> pages, native;
    TLookupTable<SLookDocIdRow> docs;
    ASSERT_TRUE(writer.ResizeDocLookups(passages, pages, native, docs));
    EXPECT_EQ(passages.Count(), 1u);
    EXPECT_EQ(docs.GetSize(), 6u);
    passages.Close(), pages.Close(), native.Close(), docs.Close();

    host.maxDoc = 4;
    qvtest::LogWatch log;
    {
        FaultyFileSystem fs;
        fs.FailNth(Op::Open, 1, EACCES, "lookdoc.idx");
        EXPECT_FALSE(writer.ResizeDocLookups(passages, pages, native, docs));
    }
    EXPECT_EQ(passages.Count(), 5u);
    EXPECT_EQ(native.Count(), 5u);
    if (SDLoggingAtLevel(3)) {
        EXPECT_NE(log.Text().find("ResizeDocLookups - Resize error for DocIDLookup - Check for read-only files"),
                  std::string::npos);
    }
}

// Marking an id the table does not hold changes nothing.
TEST_F(IndexWriterTest, MarkingAnUnknownIdChangesNothing)
{
    ASSERT_TRUE(Store(Words({{"alpha", 1}, {"beta", 2}}), 1, 1));
    const std::string text = qvtest::ReadText(N(Build(0) + "text.idx"));
    const std::string look = qvtest::ReadText(N(Build(0) + "looktext.idx"));
    ASSERT_TRUE(writer.MarkWordsAsDeleted({77}));
    EXPECT_EQ(qvtest::ReadText(N(Build(0) + "text.idx")), text);
    EXPECT_EQ(qvtest::ReadText(N(Build(0) + "looktext.idx")), look);
    ASSERT_TRUE(writer.MarkWordsAsDeleted({2}));
    EXPECT_EQ(IdOf(Build(0), "beta"), 0u);
    EXPECT_EQ(IdOf(Build(0), "alpha"), 1u);
}

// A transcript through the indexer into a one-document index: its words
// are found and their rows point at their lines.
TEST_F(IndexWriterTest, IndexedTextIsFoundAfterTheMerge)
{
    CSimpleTextIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, "The cat sat\non the mat\nthe end"), kIndexerOk);
    Doc doc{indexer.Words(), indexer.Passages(), indexer.Lines(), indexer.LineOffsets()};
    ASSERT_TRUE(Store(doc, 1, 1, 8));
    ASSERT_EQ(Merge(), kWriterOk);
    const uint32_t the = IdOf(Build(0), "the");
    ASSERT_NE(the, 0u);
    const auto look = Rows<SLookWordRow>(N(Build(0) + "lookword.idx"));
    const auto rows = Rows<SWordIndexRow>(N(Build(0) + "1.wix"));
    ASSERT_EQ(look[the].lastRow - look[the].firstRow + 1, 3u);
    EXPECT_EQ(+rows[look[the].firstRow + 1].position, CTranscriptPoint(0, 1, 3).GetPacked());
    EXPECT_EQ(Rows<SPageIndexRow>(N(Build(0) + "page.idx")).size(), 3u);
}

}  // namespace
