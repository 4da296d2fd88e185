// The word index checked against outside references on the same tokens:
// a table of queries over fixture transcripts (built by BuildIndex, no
// noise words) answered by SQLite FTS5 and by Xapian fed with our
// transcript indexer's words; and the build's files read by a Python
// reader written from the row formats.
#include "peerindexes.h"

#include "search/indexfolder.h"
#include "search/searchclient.h"
#include "testsupport/memorydelegate.h"
#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <sys/stat.h>

namespace {

using qvpeer::DocTokens;
using Hit = std::pair<uint32_t, uint32_t>;  // local id, position

// Words of the fixture, the frequent first; the generator favours low
// indexes.
const char* const kVocabulary[] = {
    "the",      "witness", "contract", "signed", "dog",     "meeting",  "page",     "exhibit", "office",
    "date",     "letter",  "counsel",  "court",  "record",  "question", "answer",   "yes",     "no",
    "educated", "educational", "education", "plaintiff", "defendant", "agreement", "payment", "march",
    "april",    "smith",   "jones",    "harbour", "tuesday", "1998",     "42",
};

// A transcript of `pages` pages of 25 lines, each line one speech (Q. and
// A. by turns, so each is a passage of its own), words drawn by the seed;
// words[k] never drawn when listed in `without`; `fixed` lines put in
// place of drawn ones at their (page, line).
struct FixedLine {
    int page;
    int line;
    const char* text;
};

std::string WriteTranscript(const std::string& folder, const std::string& name, uint32_t seed, int pages,
                            const std::set<std::string>& without, const std::vector<FixedLine>& fixed)
{
    using namespace ptxfixture;
    std::mt19937 random(seed);
    const size_t words = std::size(kVocabulary);
    Spec spec;
    for (int p = 1; p <= pages; ++p) {
        Record record;
        for (int l = 1; l <= 25; ++l) {
            const bool question = l % 2 == 1;
            std::string text = question ? "Q.  " : "A.  ";
            bool placed = false;
            for (const FixedLine& f : fixed)
                if (f.page == p && f.line == l) {
                    text += f.text;
                    placed = true;
                }
            if (!placed) {
                if (l % 7 == 0)
                    text += "The witness signed the letter.";
                const int count = int(random() % 9);
                for (int k = 0; k < count; ++k) {
                    std::string w;
                    do {
                        w = kVocabulary[std::min(random() % words, random() % words)];
                    } while (without.count(w) != 0);
                    text += (k ? " " : "") + w;
                }
                text += question ? "?" : ".";
            }
            record.lines.push_back({uint16_t(l), text, {}});
            record.classes.push_back(int16_t(question ? 0x1002 : 0x1004));
        }
        spec.pages.push_back({uint32_t(p), EncodeRecord(record), {}, 0});
    }
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteFile(path, Build(spec, folder)));
    return path;
}

// A build names a folder for each of the document types 1 to 5.
std::vector<CDocumentDir> AllTypes(const std::string& folder)
{
    std::vector<CDocumentDir> folders;
    for (uint32_t type = 1; type <= 5; ++type)
        folders.push_back({type, folder});
    return folders;
}

// What one query is checked by: single-word instances (their token), phrase
// instances, NEAR groups (pairs within the distance under our passage
// rule), or Xapian alone.
enum class Kind { Words, Phrase, Near, Ordered };

struct PeerCase {
    const char* ours;
    const char* fts5;  // empty: FTS5 has no form of it
    Kind kind;
    uint32_t distance;  // of Near and Ordered: ours /n or +n
    std::function<Xapian::Query()> xapian;
    // Xapian's terms of a Near or Ordered pair.
    const char* left = nullptr;
    const char* right = nullptr;
};

Xapian::Query Term(const char* word)
{
    return Xapian::Query(qvpeer::Utf8(word));
}

class PeerCheckTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s = new Shared(); }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }

    struct Shared {
        Shared()
        {
            const std::string docs = dir.Path() + "/docs";
            EXPECT_EQ(::mkdir(docs.c_str(), 0700), 0);
            // Each document's local id (its words' seed), words it lacks, fixed lines.
            const std::vector<std::tuple<uint32_t, std::set<std::string>, std::vector<FixedLine>>> specs = {
                {11, {}, {{1, 2, "Don't you know the e-mail, Mr. Smith?"}, {2, 4, "Le caf\xE9 du port."}}},
                {12, {"dog"}, {}},
                {13, {"contract"}, {}},
                // a pair four words apart across three speeches
                {14, {}, {{2, 3, "It was the contract"}, {2, 4, "Yes"}, {2, 5, "Dog"}, {3, 9, "A zebra."}}},
                {15, {"dog", "contract"}, {}},
                {16, {}, {{1, 6, "Caf\xE9 and dog, the dog signed."}}},
            };
            for (const auto& [localId, lacking, fixed] : specs) {
                const std::string name = std::to_string(localId) + ".ptx";
                const std::string path = WriteTranscript(docs, name, localId * 7919, 3, lacking, fixed);
                delegate.AddDocumentRow(localId, 1, kDocStatusToIndex, name);
                CPtxFileIndexer indexer;
                EXPECT_EQ(indexer.IndexLines(nullptr, path), kIndexerOk);
                tokens.push_back(qvpeer::TokensOf(indexer, localId));
            }
            EXPECT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
            delegate.AddBuild(0, 1);
            EXPECT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
            const std::vector<CDocumentDir> folders = AllTypes(docs + "/");
            CBuildProgress silent;
            EXPECT_EQ(engine.BuildIndex(&silent, uint32_t(folders.size()), folders.data(), dir.Path() + "/noise.txt", 0,
                                        nullptr),
                      ESCR_OK);
            engine.GetNoiseWords().CopyFrom(NoiseWordList());
            engine.SetMaxResults(UINT32_MAX);

            fts5.Begin();
            for (const DocTokens& d : tokens) {
                fts5.Add(d);
                xapian.Add(d);
            }
            fts5.Commit();
            xapian.Commit();
        }
        const DocTokens& Doc(uint32_t localId) const
        {
            for (const DocTokens& d : tokens)
                if (d.localId == localId)
                    return d;
            throw std::out_of_range("no such document");
        }

        qvtest::TempDir dir{"peers-"};
        std::string base = dir.Path() + "\\ix\\";
        std::string nativeBase = dir.Path() + "/ix/";  // for the outside reader
        qvtest::CMemorySearchDelegate delegate;
        CSearchClient engine{&delegate, false};
        std::vector<DocTokens> tokens;
        qvpeer::Fts5Index fts5{":memory:"};
        qvpeer::XapianIndex xapian{dir.Path() + "/xapian"};
    };
    static Shared* s;

    static std::set<Hit> Ours(const std::string& query, size_t* rows = nullptr)
    {
        CSearchResultSet results;
        EXPECT_EQ(s->engine.Search(query, results, 0, 0x3F), ESCR_OK) << query;
        std::set<Hit> hits;
        for (size_t k = 0; results.Seek(k); ++k)
            hits.insert({results.Current().localId, results.Current().position});
        if (rows)
            *rows = results.GetRowCount();
        return hits;
    }

    // Pairs (i, j) of token indexes of the two words at most `between`
    // tokens apart (i before j when ordered) that our passage rule keeps.
    static std::vector<std::pair<size_t, size_t>> KeptPairs(const DocTokens& doc, const std::vector<size_t>& left,
                                                            const std::vector<size_t>& right, size_t between,
                                                            bool ordered, size_t* dropped = nullptr)
    {
        std::vector<std::pair<size_t, size_t>> kept;
        for (size_t i : left)
            for (size_t j : right) {
                if (i == j || (ordered && j < i))
                    continue;
                const size_t gap = i < j ? j - i - 1 : i - j - 1;
                if (gap > between)
                    continue;
                if (qvpeer::NeighbouringPassages(doc, i, j))
                    kept.emplace_back(i, j);
                else if (dropped)
                    ++*dropped;
            }
        return kept;
    }

    // FTS5's answer turned into our hits: a single word's instance is its
    // token; a phrase's its first two tokens (a longer phrase nests as
    // a (b (c ...)), and only the outer pair is written); the two words of
    // a NEAR group as pairs under our passage rule.
    static std::set<Hit> FromFts5(const PeerCase& c, size_t* dropped)
    {
        std::set<Hit> hits;
        for (const auto& [row, instances] : s->fts5.Match(c.fts5)) {
            const DocTokens& doc = s->Doc(row);
            if (c.kind == Kind::Near) {
                std::vector<size_t> left, right;
                for (const qvpeer::Fts5Instance& in : instances)
                    (in.phrase == 0 ? left : right).push_back(size_t(in.offset));
                for (const auto& [i, j] : KeptPairs(doc, left, right, c.distance - 1, false, dropped)) {
                    hits.insert({row, doc.positions[i]});
                    hits.insert({row, doc.positions[j]});
                }
                continue;
            }
            for (const qvpeer::Fts5Instance& in : instances) {
                hits.insert({row, doc.positions[size_t(in.offset)]});
                if (c.kind == Kind::Phrase && in.size > 1)
                    hits.insert({row, doc.positions[size_t(in.offset) + 1]});
            }
        }
        return hits;
    }

    // Xapian's documents; of a window query those with a pair of its
    // positions our passage rule keeps.
    static std::set<uint32_t> FromXapian(const PeerCase& c)
    {
        std::set<uint32_t> docs = s->xapian.Documents(c.xapian());
        if (c.kind != Kind::Near && c.kind != Kind::Ordered)
            return docs;
        std::set<uint32_t> kept;
        for (uint32_t id : docs) {
            const auto left = s->xapian.Positions(id, qvpeer::Utf8(c.left));
            const auto right = s->xapian.Positions(id, qvpeer::Utf8(c.right));
            if (!KeptPairs(s->Doc(id), left, right, c.distance - 1, c.kind == Kind::Ordered).empty())
                kept.insert(id);
        }
        return kept;
    }

    static std::set<uint32_t> DocsOf(const std::set<Hit>& hits)
    {
        std::set<uint32_t> docs;
        for (const Hit& h : hits)
            docs.insert(h.first);
        return docs;
    }
};

PeerCheckTest::Shared* PeerCheckTest::s = nullptr;

const PeerCase kPeerCases[] = {
    {"witness", "\"witness\"", Kind::Words, 0, [] { return Term("witness"); }},
    {"zebra", "\"zebra\"", Kind::Words, 0, [] { return Term("zebra"); }},
    {"DOG", "\"dog\"", Kind::Words, 0, [] { return Term("dog"); }},
    {"caf\xE9", "\"caf\xC3\xA9\"", Kind::Words, 0, [] { return Term("caf\xE9"); }},
    {"dont email", "\"dont\" OR \"email\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_OR, Term("dont"), Term("email")); }},
    {"contract dog", "\"contract\" OR \"dog\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_OR, Term("contract"), Term("dog")); }},
    {"contract & dog", "\"contract\" AND \"dog\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_AND, Term("contract"), Term("dog")); }},
    {"contract and dog", "\"contract\" AND \"dog\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_AND, Term("contract"), Term("dog")); }},
    {"contract % dog", "\"contract\" NOT \"dog\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_AND_NOT, Term("contract"), Term("dog")); }},
    {"contract but not dog", "\"contract\" NOT \"dog\"", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_AND_NOT, Term("contract"), Term("dog")); }},
    {"(contract dog) & zebra", "(\"contract\" OR \"dog\") AND \"zebra\"", Kind::Words, 0,
     [] {
         return Xapian::Query(Xapian::Query::OP_AND, Xapian::Query(Xapian::Query::OP_OR, Term("contract"), Term("dog")),
                              Term("zebra"));
     }},
    {"educat!", "\"educat\" *", Kind::Words, 0,
     [] { return Xapian::Query(Xapian::Query::OP_WILDCARD, "educat"); }},
    {"educat! & court", "\"educat\" * AND \"court\"", Kind::Words, 0,
     [] {
         return Xapian::Query(Xapian::Query::OP_AND, Xapian::Query(Xapian::Query::OP_WILDCARD, "educat"),
                              Term("court"));
     }},
    {"\"signed the\"", "\"signed the\"", Kind::Phrase, 0,
     [] {
         const std::vector<Xapian::Query> t = {Term("signed"), Term("the")};
         return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end());
     }},
    {"\"the dog\"", "\"the dog\"", Kind::Phrase, 0,
     [] {
         const std::vector<Xapian::Query> t = {Term("the"), Term("dog")};
         return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end());
     }},
    {"\"witness signed the\"", "\"witness signed the\"", Kind::Phrase, 0,
     [] {
         const std::vector<Xapian::Query> t = {Term("witness"), Term("signed"), Term("the")};
         return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end());
     }},
    {"contract /5 dog", "NEAR(\"contract\" \"dog\", 4)", Kind::Near, 5,
     [] {
         const std::vector<Xapian::Query> t = {Term("contract"), Term("dog")};
         return Xapian::Query(Xapian::Query::OP_NEAR, t.begin(), t.end(), 6);
     },
     "contract", "dog"},
    {"dog /1 meeting", "NEAR(\"dog\" \"meeting\", 0)", Kind::Near, 1,
     [] {
         const std::vector<Xapian::Query> t = {Term("dog"), Term("meeting")};
         return Xapian::Query(Xapian::Query::OP_NEAR, t.begin(), t.end(), 2);
     },
     "dog", "meeting"},
    {"contract +3 dog", "", Kind::Ordered, 3,
     [] {
         const std::vector<Xapian::Query> t = {Term("contract"), Term("dog")};
         return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end(), 4);
     },
     "contract", "dog"},
    {"witness +2 contract", "", Kind::Ordered, 2,
     [] {
         const std::vector<Xapian::Query> t = {Term("witness"), Term("contract")};
         return Xapian::Query(Xapian::Query::OP_PHRASE, t.begin(), t.end(), 3);
     },
     "witness", "contract"},
};

// Our hits equal FTS5's on every query it has a form of, and our documents
// Xapian's on all of them; a hit is written once.
TEST_F(PeerCheckTest, QueriesAnswerAsTheOutsideIndexes)
{
    size_t droppedByPassages = 0;
    for (const PeerCase& c : kPeerCases) {
        size_t rows = 0;
        const std::set<Hit> ours = Ours(c.ours, &rows);
        EXPECT_EQ(rows, ours.size()) << c.ours;
        if (*c.fts5) {
            const std::set<Hit> theirs = FromFts5(c, &droppedByPassages);
            EXPECT_EQ(ours, theirs) << c.ours << " against " << c.fts5;
        }
        EXPECT_EQ(DocsOf(ours), FromXapian(c)) << c.ours;
    }
    // The fixture's pair across three speeches is one FTS5 finds and our
    // passage rule drops.
    EXPECT_GT(droppedByPassages, 0u);
}

// The fixture holds what the table leans on: words that each document
// lacks, the rare word once, a phrase in every document.
TEST_F(PeerCheckTest, FixtureCoversTheCases)
{
    EXPECT_EQ(DocsOf(Ours("zebra")), (std::set<uint32_t>{14}));
    EXPECT_EQ(DocsOf(Ours("contract")).count(13), 0u);
    EXPECT_EQ(DocsOf(Ours("contract & dog")), (std::set<uint32_t>{11, 14, 16}));
    EXPECT_EQ(DocsOf(Ours("\"witness signed the\"")).size(), 6u);
    EXPECT_EQ(Ours("educat!").size(), s->fts5.CountHits("\"educat\" *"));
    EXPECT_FALSE(Ours("educat!").empty());
}

// --- the build's files through the Python reader ---

std::optional<std::string> RunChecker(const std::string& base, uint32_t build)
{
    return qvtest::RunToolText({"python3", QV_INDEX_CHECKER, base, std::to_string(build)}, std::nullopt,
                               qvtest::ToolStderr::Inherit);
}

TEST_F(PeerCheckTest, BuildFilesPassTheFormatReader)
{
    const std::optional<std::string> report = RunChecker(s->nativeBase, s->engine.GetActiveBuildID());
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("documents 6 "), std::string::npos) << *report;
    EXPECT_EQ(report->find("places files 0"), std::string::npos) << *report;
    EXPECT_NE(report->find("places files "), std::string::npos) << *report;
}

// The reader is no rubber stamp: each damage it is meant to see fails it.
TEST(IndexFileReaderTest, DamagedCopiesFail)
{
    qvtest::TempDir dir{"ixcheck-"};
    const std::string docs = dir.Path() + "/docs";
    ASSERT_EQ(::mkdir(docs.c_str(), 0700), 0);
    WriteTranscript(docs, "1.ptx", 5, 2, {}, {});
    // long enough that its places' lower bounds pass 65,536 (thresholds)
    WriteTranscript(docs, "2.ptx", 6, 800, {}, {});
    qvtest::CMemorySearchDelegate delegate;
    delegate.AddDocumentRow(1, 1, kDocStatusToIndex, "1.ptx");
    delegate.AddDocumentRow(2, 1, kDocStatusToIndex, "2.ptx");
    const std::string base = dir.Path() + "\\ix\\";
    ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
    delegate.AddBuild(0, 1);
    uint32_t build = 0;
    {
        CSearchClient engine(&delegate, false);
        ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
        const std::vector<CDocumentDir> folders = AllTypes(docs + "/");
        CBuildProgress silent;
        ASSERT_EQ(engine.BuildIndex(&silent, uint32_t(folders.size()), folders.data(), dir.Path() + "/noise.txt", 0,
                                    nullptr),
                  ESCR_OK);
        build = engine.GetActiveBuildID();
    }
    const std::string native = dir.Path() + "/ix/";
    const std::optional<std::string> report = RunChecker(native, build);
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("places files 1"), std::string::npos) << *report;  // the one block's

    const std::string folder = native + std::to_string(build) + "/";
    // Each damage on a fresh copy of the files it touches.
    const struct {
        const char* what;
        std::string file;
        std::function<void(std::string&)> damage;
    } cases[] = {
        // first, while the block and passage tables it names are untouched
        // (2-byte rows from 128: the low 12 bits of the lower bound, then
        // in the second byte's bit 4 a span listed, bit 5 no passage, bits
        // 6-7 the passage's step from the line before)
        {"a place moved", folder + "1.wpl", [](std::string& b) { b[128] = char(b[128] + 1); }},
        {"a span marked listed", folder + "1.wpl", [](std::string& b) { b[129] = char(b[129] ^ 0x10); }},
        {"a span listed as an exception", folder + "1.wpl",
         [](std::string& b) {
             b[129] = char(b[129] | 0x10);
             const uint32_t row = 0, span = 3;
             b.append(reinterpret_cast<const char*>(&row), 4).append(reinterpret_cast<const char*>(&span), 4);
             b[124] = char(b[124] + 1);
         }},
        {"a row's passage lost", folder + "1.wpl", [](std::string& b) { b[129] = char(b[129] ^ 0x20); }},
        {"a passage step changed", folder + "1.wpl", [](std::string& b) { b[129] = char(b[129] ^ 0x40); }},
        {"a places file's rows miscounted", folder + "1.wpl", [](std::string& b) { b[112] = char(b[112] + 1); }},
        {"a threshold moved", folder + "1.wpl",
         [](std::string& b) {
             uint32_t rows = 0, docs = 0, thresholds = 0;
             std::memcpy(&rows, b.data() + 112, 4);
             std::memcpy(&docs, b.data() + 116, 4);
             std::memcpy(&thresholds, b.data() + 120, 4);
             ASSERT_GT(thresholds, 0u);
             const size_t at = ((128 + 2 * size_t(rows) + 3) & ~size_t(3)) + 56 * size_t(docs);
             std::memset(&b[at], 0, 4);  // the first, at or below every position
         }},
        {"a partial row", folder + "lookdoc.idx", [](std::string& b) { b.push_back('\0'); }},
        {"word order", folder + "looktext.idx",
         [](std::string& b) { std::swap_ranges(b.begin() + 8, b.begin() + 16, b.begin() + 16); }},
        {"a range past its block", folder + "lookword.idx",
         [](std::string& b) { std::fill(b.begin() + 12, b.begin() + 16, '\x7F'); }},
        {"a passage range past its table", folder + "lookpara.idx",
         [](std::string& b) { std::fill(b.end() - 4, b.end(), '\x7F'); }},
        {"a wheel word changed", native + "wheel/1.wrd", [](std::string& b) { b[0] = b[0] == 'q' ? 'x' : 'q'; }},
        {"a wheel row of another word", native + "wheel/2.idx", [](std::string& b) { b[0] = char(b[0] + 1); }},
    };
    for (const auto& c : cases) {
        std::string bytes;
        {
            std::ifstream in(c.file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GE(bytes.size(), 16u) << c.what;
        std::string damaged = bytes;
        c.damage(damaged);
        std::ofstream(c.file, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(RunChecker(native, build)) << c.what;
        std::ofstream(c.file, std::ios::binary | std::ios::trunc) << bytes;
    }
    EXPECT_TRUE(RunChecker(native, build));
    // A line file beside a wheel, which no build writes.
    std::ofstream(native + "wheel/1.lin", std::ios::binary) << std::string(80, '\0');
    EXPECT_FALSE(RunChecker(native, build));
    ASSERT_EQ(std::remove((native + "wheel/1.lin").c_str()), 0);
}

}  // namespace
