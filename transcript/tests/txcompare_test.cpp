#include "transcript/txcompare.h"

#include "ptxfixture.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using qvtest::CMemoryTXFile;
using Pages = std::vector<std::vector<std::string>>;

void Build(CMemoryTXFile& tx, const Pages& pages)
{
    for (size_t p = 0; p < pages.size(); ++p)
        tx.AddPage(static_cast<uint32_t>(p + 1), pages[p]);
}

struct Compared {
    Compared(const Pages& dirtyPages, const Pages& cleanPages)
    {
        Build(dirty, dirtyPages);
        Build(clean, cleanPages);
        ok = sync.CompareTranscripts(dirty, clean);
    }
    // The clean range a dirty one maps to, or "none".
    std::string Map(CTranscriptPoint s, CTranscriptPoint e)
    {
        CTranscriptRange r(s, e);
        if (!sync.MapRange(r))
            return "none";
        std::ostringstream out;
        out << r.GetStart().GetPage() << ':' << r.GetStart().GetLine() << ':' << r.GetStart().GetColumn() << '-'
            << r.GetEnd().GetPage() << ':' << r.GetEnd().GetLine() << ':' << r.GetEnd().GetColumn();
        return out.str();
    }
    CMemoryTXFile dirty, clean;
    cu::CSyncTran sync;
    bool ok = false;
};

TEST(TextHash, SeparatorsDoNotCount)
{
    EXPECT_EQ(0u, cu::TextHash(""));
    EXPECT_EQ(0u, cu::TextHash(" .,\t\n!;:?"));
    EXPECT_EQ(610500055u, cu::TextHash("a"));      // 97 x 6293815
    EXPECT_EQ(4150209551u, cu::TextHash("\xE9"));  // a signed byte: -23 x 6293815, wrapped
    EXPECT_EQ(cu::TextHash("Yes, sir."), cu::TextHash("Yes sir"));
    EXPECT_NE(cu::TextHash("ab"), cu::TextHash("ba"));
}

// A line's key is the hash of its text and each word's the hash of its
// first 128 characters, however the line splits.
TEST(TextHash, LineAndWordKeys)
{
    const std::string longWord(300, 'w');
    for (const std::string& text : {std::string("Q.  Where were you, sir?"), std::string(" lead and trail \t"),
                                    "\xE9t\xE9 " + longWord + " end", longWord, std::string("a")}) {
        SCOPED_TRACE(text);
        cu::CSLine line(text, 1, 1);
        EXPECT_EQ(line.GetKey(), cu::TextHash(text));
        std::vector<std::string> words;
        std::string word;
        for (char c : text + " ") {
            if (cu::IsSeparator(c)) {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        ASSERT_EQ(line.GetWords().size(), words.size());
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(line.GetWords()[i].GetKey(), cu::TextHash(words[i].substr(0, 128))) << i;
    }
}

// Identical transcripts pair everything in the first round and map ranges
// onto themselves.
TEST(TranscriptCompare, IdenticalTranscripts)
{
    const Pages pages = {
        {"Q.  Where were you?", "A.  At home."}, {"Q.  Alone?", "A.  Yes."}, {"   Indented line here", "Short"}};
    Compared c(pages, pages);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(100, c.sync.GetMatchPercentage());
    // Every place maps to itself, wherever it falls: inside a word, in the
    // blanks before or after one, before a line's first word, past its
    // text, or at column 0 of the end line.
    const std::vector<std::pair<CTranscriptPoint, CTranscriptPoint>> ranges = {
        {{0, 2, 4}, {0, 2, 9}},    // "At ho"
        {{0, 1, 0}, {1, 2, 8}},    // across pages, the end after "Yes."
        {{0, 1, 6}, {0, 1, 13}},   // from inside "Where" to inside "were"
        {{0, 1, 9}, {0, 1, 14}},   // from the blank before "were"
        {{2, 1, 0}, {2, 1, 40}},   // from before "Indented" to past the line
        {{1, 1, 2}, {2, 2, 0}},    // to column 0
        {{2, 2, 1}, {2, 2, 3}},    // inside a line's only word
    };
    for (const auto& [start, end] : ranges) {
        std::ostringstream expected;
        expected << start.GetPage() << ':' << start.GetLine() << ':' << start.GetColumn() << '-' << end.GetPage()
                 << ':' << end.GetLine() << ':' << end.GetColumn();
        EXPECT_EQ(expected.str(), c.Map(start, end));
    }
    EXPECT_EQ(0, c.dirty.held + c.clean.held);
}

// A place beside a paired word keeps its distance from that word on the
// word's new line, held between that line's words; beside a word found
// only by the nearest search it takes that word's bounds.
TEST(TranscriptCompare, PlacesFollowTheirWords)
{
    Compared c({{"At    home, then left", "Q.  Where were you?"}}, {{"(Pause.)", "At home, then left", "Q.  Where was you?"}});
    ASSERT_TRUE(c.ok);
    // "At" plus three of its four blanks: the new line has one.
    EXPECT_EQ("0:2:0-0:2:3", c.Map({0, 1, 0}, {0, 1, 5}));
    // "ome, th" moves with the line, one blank nearer.
    EXPECT_EQ("0:2:4-0:2:11", c.Map({0, 1, 7}, {0, 1, 14}));
    // The end inside "were", which has no partner: "was" whole.
    EXPECT_EQ("0:3:4-0:3:13", c.Map({0, 2, 4}, {0, 2, 12}));
}

// Lines moved by an inserted line and a corrected word: ranges follow the
// words; lines that differ only in punctuation still pair.
TEST(TranscriptCompare, FollowsInsertionsAndCorrections)
{
    Compared c({{"Q.  Where were you on the night?", "A.  At home, alone.", "Q.  Did anyone call?",
                 "A.  My sister called."}},
               {{"Q.  Where were you on the night?", "(Pause.)", "A.  At home alone", "Q.  Did anybody call?",
                 "A.  My sister called."}});
    ASSERT_TRUE(c.ok);
    // Dirty line 2 "At home, alone." is clean line 3 (punctuation only).
    const cu::CSLine* l2 = static_cast<const cu::CSLine*>(c.sync.GetDirtyLines()->At(1));
    ASSERT_TRUE(l2->GetMatch());
    EXPECT_EQ(3, static_cast<const cu::CSLine*>(l2->GetMatch())->GetLine());
    EXPECT_EQ("0:3:4-0:3:17", c.Map({0, 2, 4}, {0, 2, 18}));  // "At home, alone."
    // "anyone" has no partner; its neighbours do: it maps onto "anybody".
    EXPECT_EQ("0:4:8-0:4:15", c.Map({0, 3, 8}, {0, 3, 14}));
    // 19 dirty words, all but "anyone" paired.
    EXPECT_EQ(18 * 100 / 19, c.sync.GetMatchPercentage());
}

// A line twice in the dirty transcript and once in the clean one is no
// anchor, but pairs when a run from a unique neighbour reaches it.
TEST(TranscriptCompare, RepeatedLinesPairThroughRuns)
{
    Compared c({{"MR. SMITH:  Objection.", "unique one", "MR. SMITH:  Objection."}},
               {{"unique one", "MR. SMITH:  Objection."}});
    ASSERT_TRUE(c.ok);
    const cu::CSList* lines = c.sync.GetDirtyLines();
    EXPECT_FALSE(lines->At(0)->HasMatch());
    EXPECT_TRUE(lines->At(1)->HasMatch());
    EXPECT_TRUE(lines->At(2)->HasMatch());
}

// A place on a line none of whose words came through is mapped to nothing:
// the nearest paired words on other lines say nothing of where it went, and
// a link moved by them would mark text it never marked.
TEST(TranscriptCompare, ALineWhollyReplacedMapsToNothing)
{
    Compared c({{"APPEARANCES:", "For the plaintiff", "Did you see the car?", "A.  It was dark."}},
               {{"APPEARANCES:", "For the plaintiff", "Nothing happened next, then", "A.  It was dark."}});
    ASSERT_TRUE(c.ok);
    // "you see the": no word of its line is in the clean transcript.
    EXPECT_EQ("none", c.Map({0, 3, 4}, {0, 3, 15}));
    // Kept text still maps onto itself.
    EXPECT_EQ("0:4:4-0:4:16", c.Map({0, 4, 4}, {0, 4, 16}));
}

// Mapping edge cases: end column 0 takes the line's last word; ends that
// map in reverse order are swapped; a line without words maps to nothing;
// a word far along a long line wraps its column.
TEST(TranscriptCompare, MappingEdges)
{
    const std::string longLine = std::string(300, ' ') + "far";
    Compared c({{"alpha beta gamma", "delta epsilon", "", longLine}},
               {{"delta epsilon", "alpha beta gamma", "", longLine}});
    ASSERT_TRUE(c.ok);
    // Column 0 of the end line stays column 0 of that line's new place.
    EXPECT_EQ("0:2:0-0:2:0", c.Map({0, 1, 0}, {0, 1, 0}));
    // Start "gamma" (clean line 2) and end "delta" (clean line 1) come out
    // in reverse order: stored as delta's start to gamma's end.
    EXPECT_EQ("0:1:0-0:2:16", c.Map({0, 1, 11}, {0, 2, 5}));
    EXPECT_EQ("none", c.Map({0, 3, 0}, {0, 3, 0}));
    const cu::CSLine* last = static_cast<const cu::CSLine*>(c.sync.GetDirtyLines()->At(3));
    ASSERT_EQ(1u, last->GetWords().size());
    EXPECT_EQ(300u % 256, last->GetWords()[0].GetStart().GetColumn());
}

TEST(TranscriptCompare, NoWordsAndSecondComparison)
{
    Compared c({{"", " ... "}}, {{"words here"}});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(0, c.sync.GetMatchPercentage());
    EXPECT_EQ("none", c.Map({0, 1, 0}, {0, 1, 5}));
    EXPECT_FALSE(c.sync.CompareTranscripts(c.dirty, c.clean));  // compares once

    CTXSessionMgr* before = SetSessionManager(nullptr);
    cu::CSyncTran files;
    EXPECT_FALSE(files.CompareFiles("/nonexistent/a.ptx", "/nonexistent/b.ptx"));
    SetSessionManager(before);
}

// A transcript file of the pages; the page at damaged (if any) has a lump
// that does not decode.
std::string WriteTranscript(const qvtest::TempDir& dir, const Pages& pages, const std::string& name,
                            size_t damaged = size_t(-1))
{
    ptxfixture::Spec spec;
    for (size_t p = 0; p < pages.size(); ++p) {
        ptxfixture::Record record;
        for (size_t l = 0; l < pages[p].size(); ++l)
            record.lines.push_back({static_cast<uint16_t>(l + 1), pages[p][l], {}});
        ptxfixture::Page page;
        page.pageNumber = static_cast<uint32_t>(p + 1);
        page.record = ptxfixture::EncodeRecord(record);
        if (p == damaged)
            page.rawStream = ptxfixture::Bytes(40, 0xA5);
        spec.pages.push_back(std::move(page));
    }
    const std::string path = dir.Path() + "/" + name;
    EXPECT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, dir.Path())));
    return path;
}

// As a user runs it: from the two transcript files, through the session
// manager, with the results of the same transcripts held in memory; a page
// that cannot be read is skipped on both paths.
TEST(TranscriptCompare, FromFilesAsFromMemory)
{
    const Pages dirtyPages = {{"Q.  Where were you?", "A.  At home.", "Q.  Alone?"},
                              {"A.  With my sister.", "Q.  All night?", "A.  Yes."},
                              {"damaged page", "never read"}};
    const Pages cleanPages = {{"Q.  Where were you that night?", "A.  At home.", "Q.  Alone?"},
                              {"A.  With my sister Ann.", "Q.  All night?", "A.  Yes, sir."},
                              {"damaged page", "never read"}};
    qvtest::TempDir dir;
    const std::string dirtyPath = WriteTranscript(dir, dirtyPages, "dirty.ptx", 2);
    const std::string cleanPath = WriteTranscript(dir, cleanPages, "clean.ptx", 2);

    Pages readable = dirtyPages, cleanReadable = cleanPages;
    readable[2].clear();
    cleanReadable[2].clear();
    Compared memory(readable, cleanReadable);
    ASSERT_TRUE(memory.ok);

    CTXSessionMgr sessions;
    CTXSessionMgr* before = SetSessionManager(&sessions);
    {
        cu::CSyncTran files;
        ASSERT_TRUE(files.CompareFiles(dirtyPath, cleanPath));
        EXPECT_EQ(files.GetDirtyLines()->GetCount(), 6u);
        EXPECT_EQ(files.GetMatchPercentage(), memory.sync.GetMatchPercentage());
        for (uint32_t line = 1; line <= 3; ++line) {
            CTranscriptRange fromFiles(CTranscriptPoint(1, line, 0), CTranscriptPoint(1, line, 6));
            CTranscriptRange fromMemory = fromFiles;
            EXPECT_EQ(files.MapRange(fromFiles), memory.sync.MapRange(fromMemory));
            EXPECT_EQ(fromFiles.GetStart(), fromMemory.GetStart());
            EXPECT_EQ(fromFiles.GetEnd(), fromMemory.GetEnd());
        }
    }
    SetSessionManager(before);
}

TEST(TranscriptCompare, MapsLinks)
{
    struct Link : ITXLinkPoints {
        CTranscriptPoint GetStartPoint() const override { return start; }
        CTranscriptPoint GetEndPoint() const override { return end; }
        void SetStartPoint(const CTranscriptPoint& p) override { start = p; }
        void SetEndPoint(const CTranscriptPoint& p) override { end = p; }
        CTranscriptPoint start, end;
    };
    Compared c({{"one", "Exhibit 12 is shown"}}, {{"zero", "one", "Exhibit 12 is shown"}});
    Link link;
    link.start = CTranscriptPoint(0, 2, 0);
    link.end = CTranscriptPoint(0, 2, 10);
    ASSERT_TRUE(c.sync.MapLink(link));
    EXPECT_EQ(CTranscriptPoint(0, 3, 0), link.start);
    EXPECT_EQ(CTranscriptPoint(0, 3, 10), link.end);
}

// The dump forms used between passes.
TEST(TranscriptCompare, DumpsSections)
{
    Compared c({{"a b", "c"}}, {{"a b", "d"}});
    std::ostringstream out;
    static_cast<cu::CSection*>(c.sync.GetDirtySections()->At(0))->DumpSection(out, true);
    EXPECT_EQ("<SEC 0 - Matched 0>\n<0:1  0-0>\n--> <0:1  0-0>\n<0:1  2-2>\n--> <0:1  2-2>\n</SEC>\n", out.str());
}

// Versions in which no line is kept: the words still pair when they are
// unique or at the ends, and when nothing is nothing pairs, yet the two whole
// sections still name each other.
TEST(TranscriptCompare, NoLineKept)
{
    struct Case {
        Pages dirty, clean;
        int percentage;
    };
    const Case cases[] = {
        {{{"a b", "c"}}, {{"a b x", "c y"}}, 100},
        {{{"a a", "b b"}}, {{"x a a", "b b x"}}, 0},
        // The run at the start pairs in the first round, the one at the end
        // only in the next, as nothing else pairs between.
        {{{"a b x a b a b"}}, {{"a b y a b a b"}}, 85},
    };
    for (const Case& k : cases) {
        Compared c(k.dirty, k.clean);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(k.percentage, c.sync.GetMatchPercentage());
        if (k.percentage != 0)
            continue;
        ASSERT_EQ(1u, c.sync.GetDirtySections()->GetCount());
        ASSERT_EQ(1u, c.sync.GetCleanSections()->GetCount());
        EXPECT_EQ(c.sync.GetCleanSections()->At(0), c.sync.GetDirtySections()->At(0)->GetCounterpart());
        EXPECT_EQ("none", c.Map({0, 1, 0}, {0, 1, 3}));
    }
}

}  // namespace

namespace {

// Pairings over transcripts large enough to take several rounds: each case
// edits a generated transcript in one way, and the comparison's result (the
// partner of every dirty line and word, and the percentage) is folded into
// one number. The numbers were taken from the comparer before it was made
// faster; a change of representation must leave every one of them as it is.
struct EditCase {
    const char* name;
    uint64_t fingerprint;
};

class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    uint32_t Next(uint32_t bound)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_state >> 33) % bound;
    }

private:
    uint64_t m_state;
};

std::vector<std::string> Generate(uint32_t seed, size_t count)
{
    static const char* const words[] = {"the", "witness", "said", "that", "he", "was", "at", "home",
                                        "night", "of", "March", "and", "did", "not", "see", "car",
                                        "objection", "sustained", "exhibit", "page", "letter", "phone"};
    Lcg rng(seed);
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        std::string text = i % 2 ? "     A.  " : "     Q.  ";
        const uint32_t n = 1 + rng.Next(6);
        for (uint32_t w = 0; w < n; ++w)
            text += std::string(w ? " " : "") + words[rng.Next(std::size(words))];
        text += i % 2 ? "." : "?";
        lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> Edit(const std::string& name, std::vector<std::string> lines)
{
    Lcg rng(99);
    if (name == "identical") {
    } else if (name == "words inserted") {
        for (int e = 0; e < 20; ++e) {
            std::string& text = lines[rng.Next(uint32_t(lines.size()))];
            text.insert(text.size() - 1, " indeed");
        }
    } else if (name == "words replaced") {
        for (int e = 0; e < 20; ++e) {
            std::string& text = lines[rng.Next(uint32_t(lines.size()))];
            text.replace(9, 3, "xyz");
        }
    } else if (name == "lines deleted") {
        for (int e = 0; e < 15; ++e)
            lines.erase(lines.begin() + rng.Next(uint32_t(lines.size())));
    } else if (name == "lines inserted") {
        for (int e = 0; e < 15; ++e)
            lines.insert(lines.begin() + rng.Next(uint32_t(lines.size())), "     (Discussion off the record.)");
    } else if (name == "block moved") {
        std::vector<std::string> block(lines.begin() + 40, lines.begin() + 70);
        lines.erase(lines.begin() + 40, lines.begin() + 70);
        lines.insert(lines.begin() + 200, block.begin(), block.end());
    } else if (name == "punctuation only") {
        for (size_t i = 0; i < lines.size(); i += 7)
            lines[i] += "!";
    } else if (name == "repeated lines") {
        for (size_t i = 0; i < lines.size(); i += 5)
            lines[i] = "     MR. SMITH:  Objection.";
    } else if (name == "blank lines") {
        for (size_t i = 3; i < lines.size(); i += 9)
            lines[i] = i % 2 ? "" : " ... ";
    } else if (name == "reversed halves") {
        std::rotate(lines.begin(), lines.begin() + long(lines.size() / 2), lines.end());
    } else if (name == "unrelated") {
        lines = Generate(7, lines.size());
    }
    return lines;
}

uint64_t Fingerprint(const cu::CSyncTran& sync)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (const cu::CSList* list : {sync.GetDirtyLines(), sync.GetDirtyWords()}) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const cu::CDataItem* partner = list->At(i)->GetMatch();
            mix(partner ? partner->GetIndex() + 1 : 0);
        }
        mix(list->GetCount());
    }
    mix(uint64_t(sync.GetMatchPercentage()));
    return h;
}

TEST(TranscriptCompare, PairingsOfEditCases)
{
    const EditCase cases[] = {
        {"identical", 0x3d8c549f1c2544c8ull},
        {"words inserted", 0x735435916ffb2860ull},
        {"words replaced", 0x45f3995693402b45ull},
        {"lines deleted", 0xdd95f4d4a8442b2dull},
        {"lines inserted", 0xc0484b2c62c5f055ull},
        {"block moved", 0xcadcca8de87cea52ull},
        {"punctuation only", 0x3d8c549f1c2544c8ull},
        {"repeated lines", 0x79eb134effd09571ull},
        {"blank lines", 0xfe9272e79ac21164ull},
        {"reversed halves", 0x1122cfa0caed4b28ull},
        {"unrelated", 0xb929bf79b9e68951ull},
    };
    const std::vector<std::string> original = Generate(4118, 500);
    for (const EditCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        auto paginate = [](const std::vector<std::string>& lines) {
            Pages pages(1);
            for (const std::string& line : lines) {
                if (pages.back().size() == 25)
                    pages.emplace_back();
                pages.back().push_back(line);
            }
            return pages;
        };
        Compared c(paginate(original), paginate(Edit(edit.name, original)));
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(edit.fingerprint, Fingerprint(c.sync));
    }
}

// The word sections a later round rebuilds from the last round's (taking
// its paired runs whole) are those read afresh from every word.
class SectionProbe : public cu::CSyncTran {
public:
    std::unique_ptr<cu::CSList> Afresh(cu::CSList& list, bool isDirty) { return BuildSections(list, isDirty); }
};

TEST(TranscriptCompare, RebuiltSectionsAsReadAfresh)
{
    const std::vector<std::string> original = Generate(4118, 500);
    for (const char* name : {"words inserted", "lines deleted", "block moved", "repeated lines", "unrelated"}) {
        SCOPED_TRACE(name);
        CMemoryTXFile dirty, clean;
        const std::vector<std::string> edited = Edit(name, original);
        for (auto [tx, lines] : {std::pair{&dirty, &original}, std::pair{&clean, &edited}}) {
            for (size_t first = 0; first < lines->size(); first += 25)
                tx->AddPage(static_cast<uint32_t>(first / 25 + 1),
                            std::vector<std::string>(lines->begin() + long(first),
                                                     lines->begin() + long(std::min(first + 25, lines->size()))));
        }
        SectionProbe sync;
        ASSERT_TRUE(sync.CompareTranscripts(dirty, clean));
        for (auto [kept, words, isDirty] : {std::tuple{sync.GetDirtySections(), sync.GetDirtyWords(), true},
                                            std::tuple{sync.GetCleanSections(), sync.GetCleanWords(), false}}) {
            const std::unique_ptr<cu::CSList> afresh = sync.Afresh(*words, isDirty);
            ASSERT_EQ(afresh->GetCount(), kept->GetCount());
            for (size_t i = 0; i < afresh->GetCount(); ++i) {
                const auto* a = static_cast<const cu::CSection*>(afresh->At(i));
                const auto* b = static_cast<const cu::CSection*>(kept->At(i));
                EXPECT_EQ(std::tuple(a->GetFirst(), a->GetLast(), a->GetType()),
                          std::tuple(b->GetFirst(), b->GetLast(), b->GetType()))
                    << i;
            }
        }
    }
}

// From files long enough to be read in many pieces, with a damaged page
// and empty ones among them, the pairings are those of the same readable
// pages compared in memory.
TEST(TranscriptCompare, LongFilesPairAsInMemory)
{
    auto paginate = [](const std::vector<std::string>& lines) {
        Pages pages(1);
        for (const std::string& line : lines) {
            if (pages.back().size() == 25)
                pages.emplace_back();
            pages.back().push_back(line);
        }
        pages.insert(pages.begin() + 40, 3, std::vector<std::string>());
        return pages;
    };
    const std::vector<std::string> original = Generate(17, 3000);
    Pages dirtyPages = paginate(original);
    Pages cleanPages = paginate(Edit("words replaced", original));
    qvtest::TempDir dir;
    const std::string dirtyPath = WriteTranscript(dir, dirtyPages, "dirty.ptx", 70);
    const std::string cleanPath = WriteTranscript(dir, cleanPages, "clean.ptx");
    dirtyPages[70].clear();
    Compared memory(dirtyPages, cleanPages);
    ASSERT_TRUE(memory.ok);

    CTXSessionMgr sessions;
    CTXSessionMgr* before = SetSessionManager(&sessions);
    {
        cu::CSyncTran files;
        ASSERT_TRUE(files.CompareFiles(dirtyPath, cleanPath));
        EXPECT_EQ(files.GetDirtyLines()->GetCount(), memory.sync.GetDirtyLines()->GetCount());
        EXPECT_EQ(files.GetCleanWords()->GetCount(), memory.sync.GetCleanWords()->GetCount());
        EXPECT_EQ(Fingerprint(files), Fingerprint(memory.sync));
        // Every line read where it stands, page by page.
        for (const auto& [list, pages] : {std::pair{files.GetDirtyLines(), &dirtyPages},
                                          std::pair{files.GetCleanLines(), &cleanPages}}) {
            size_t i = 0;
            for (size_t p = 0; p < pages->size(); ++p) {
                for (size_t l = 0; l < (*pages)[p].size(); ++l, ++i) {
                    ASSERT_LT(i, list->GetCount());
                    const auto* x = static_cast<const cu::CSLine*>(list->At(i));
                    ASSERT_EQ(std::tuple(x->GetPage(), x->GetLine(), x->GetKey()),
                              std::tuple(p, l + 1, cu::TextHash((*pages)[p][l])))
                        << p << ':' << l;
                }
            }
            EXPECT_EQ(i, list->GetCount());
        }
    }
    SetSessionManager(before);
}

// The comparer keeps its lines and words in blocks of its own: lines read
// across many blocks, and a line with more words than a block holds, carry
// the same keys and words as lines built alone, and still pair.
TEST(TranscriptCompare, LinesInTheComparersBlocks)
{
    std::string huge;
    for (int w = 0; w < 16000; ++w)
        huge += w % 2 ? "b " : "a ";
    Pages pages(1);
    for (const std::string& line : Generate(5, 3000)) {
        if (pages.back().size() == 25)
            pages.emplace_back();
        pages.back().push_back(line);
    }
    pages[40] = {"", " ... ", huge, "x"};
    Compared c(pages, pages);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(100, c.sync.GetMatchPercentage());
    const cu::CSList* lines = c.sync.GetDirtyLines();
    size_t i = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (size_t l = 0; l < pages[p].size(); ++l, ++i) {
            ASSERT_LT(i, lines->GetCount());
            const auto* read = static_cast<const cu::CSLine*>(lines->At(i));
            const cu::CSLine alone(pages[p][l], uint16_t(p), uint8_t(l + 1));
            ASSERT_EQ(alone.GetKey(), read->GetKey()) << p << ':' << l;
            ASSERT_EQ(alone.GetWords().size(), read->GetWords().size()) << p << ':' << l;
            for (size_t w = 0; w < alone.GetWords().size(); ++w) {
                ASSERT_EQ(alone.GetWords()[w].GetKey(), read->GetWords()[w].GetKey());
                ASSERT_EQ(alone.GetWords()[w].GetStart(), read->GetWords()[w].GetStart());
                ASSERT_EQ(alone.GetWords()[w].GetEnd(), read->GetWords()[w].GetEnd());
                ASSERT_TRUE(read->GetWords()[w].GetPartner());
            }
        }
    }
    EXPECT_EQ(i, lines->GetCount());
}

// Lists, key tables and arenas past the size from which their room is
// mapped apart in huge pages: growing from the heap into such room, and
// back out on release, keeps every item, count and place.
TEST(TranscriptCompare, LongRoomKeepsItems)
{
    constexpr uint32_t kItems = 400000;  // 3.2 MB of list, 12.8 MB of table
    cu::CItemArena arena;
    cu::CSList list(false);
    cu::CBinTree table;
    std::vector<cu::CDataItem*> made;
    made.reserve(kItems);
    for (uint32_t i = 0; i < kItems; ++i) {
        if (i == 1000)
            arena.Expect(size_t{kItems} * sizeof(cu::CDataItem));
        auto* item = new (arena.Allocate(sizeof(cu::CDataItem))) cu::CDataItem(cu::CDataItem::kWord, i % 300000);
        made.push_back(item);
        list.Append(item);
        table.Insert(item);
    }
    ASSERT_EQ(list.GetCount(), size_t{kItems});
    for (uint32_t i = 0; i < kItems; i += 997) {
        ASSERT_EQ(list.At(i), made[i]);
        ASSERT_EQ(made[i]->GetIndex(), i);
        ASSERT_EQ(table.Count(i % 300000), i % 300000 < kItems - 300000 ? 2u : 1u) << i;
        ASSERT_EQ(table.Find(i % 300000), made[i % 300000]) << i;
    }
    EXPECT_EQ(table.Count(300000), 0u);
    EXPECT_EQ(list.MoveTo(made.back()), made.back());
    for (cu::CDataItem* item : made)
        item->~CDataItem();
}

}  // namespace
