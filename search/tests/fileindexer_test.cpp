#include "search/fileindexer.h"
#include "search/wordchars.h"

#include "platform/codepage/codepage.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txpoint.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <cwctype>
#include <locale.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

uint32_t P(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column).GetPacked();
}

std::vector<std::string> Keys(const CIndexWordMap& words)
{
    std::vector<std::string> keys;
    for (const auto& [word, occurrences] : words)
        keys.push_back(word);
    return keys;
}

// A line source fed from a table, for the line pass's own rules.
class TableLineIndexer : public CFileIndexer {
public:
    struct Line {
        std::string text;
        bool speechStart;
        uint8_t kind;
        uint16_t page;
        uint8_t line;
    };
    explicit TableLineIndexer(std::vector<Line> lines, bool canOpen = true)
        : m_lines(std::move(lines)), m_canOpen(canOpen)
    {
    }
    bool Open(const std::string&) override { return m_canOpen; }
    uint32_t GetNumPages() override { return 3; }
    bool GetNextLine(const char*& text, bool& speechStart, uint8_t& kind, uint16_t& page, uint8_t& line,
                     uint16_t& printedPage, uint8_t& printedLine) override
    {
        if (m_next >= m_lines.size())
            return false;
        const Line& l = m_lines[m_next++];
        text = l.text.c_str();
        speechStart = l.speechStart;
        kind = l.kind;
        page = l.page;
        line = l.line;
        printedPage = uint16_t(l.page + 10);
        printedLine = uint8_t(l.line + 1);
        return true;
    }
    bool CanContinue() override { return ++m_asked < stopAfter; }
    bool Close() override
    {
        ++closes;
        return closeResult;
    }

    size_t stopAfter = SIZE_MAX;
    bool closeResult = true;
    int closes = 0;

private:
    std::vector<Line> m_lines;
    size_t m_next = 0;
    size_t m_asked = 0;
    bool m_canOpen;
};

// The letters and digits of every Windows-1252 byte, as the Unicode
// classes the C library knows in a UTF-8 locale: the table agrees.
TEST(WordCharsTest, TableFollowsTheUnicodeClasses)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0))
        GTEST_SKIP() << "no C.UTF-8 locale";
    for (unsigned b = 0; b < 256; ++b) {
        const auto c = wint_t(codepage::ToUnicode(codepage::CodePage::Ansi1252, uint8_t(b)));
        const bool letter = iswalpha_l(c, utf8) && !iswdigit_l(c, utf8);
        EXPECT_EQ(IsWordLetter(uint8_t(b)), letter) << "byte " << b;
        EXPECT_EQ(IsWordLetterOrDigit(uint8_t(b)), letter || (b >= '0' && b <= '9')) << "byte " << b;
    }
    freelocale(utf8);
}

// Words of a line: apostrophes and hyphens join, anything else splits;
// ASCII letters fold, others stay; each word at its first letter's column.
TEST(FileIndexerTest, LineWordsAndColumns)
{
    CSimpleTextIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, "Q. Don't you know Mr. O'Neil-Smith?\n\xC9t\xE9 2024"), kIndexerOk);
    EXPECT_THAT(Keys(indexer.Words()),
                ElementsAre("2024", "dont", "know", "mr", "oneilsmith", "q", "you", "\xC9t\xE9"));
    const auto& words = indexer.Words();
    EXPECT_EQ(words.at("q")[0].position, P(0, 0, 0));
    EXPECT_EQ(words.at("dont")[0].position, P(0, 0, 3));
    EXPECT_EQ(words.at("oneilsmith")[0].position, P(0, 0, 22));
    EXPECT_EQ(words.at("2024")[0].position, P(0, 1, 4));
    // Plain text carries no printed positions.
    for (const auto& [word, occurrences] : words)
        for (const SIndexOccurrence& o : occurrences) {
            EXPECT_EQ(o.position2, 0u) << word;
            EXPECT_EQ(o.page, 0u);
        }
}

// A lone hyphen joins (a compound), two or more in a row are a dash and end
// the word; each word keeps the column of its first letter.
TEST(FileIndexerTest, RunsOfHyphensEndWords)
{
    struct Row {
        const char* line;
        std::vector<std::pair<std::string, uint32_t>> words;  // word, column
    };
    const std::vector<Row> rows = {
        {"was--the", {{"the", 5}, {"was", 0}}},
        {"Note---the", {{"note", 0}, {"the", 7}}},
        {"well-known", {{"wellknown", 0}}},
        {"I was--the car", {{"car", 11}, {"i", 0}, {"the", 7}, {"was", 2}}},
        {"-- Mr-Smith --", {{"mrsmith", 3}}},
        {"a-b--c-d", {{"ab", 0}, {"cd", 5}}},
        {"don't--", {{"dont", 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CSimpleTextIndexer indexer;
        ASSERT_EQ(indexer.IndexLines(nullptr, row.line), kIndexerOk);
        std::vector<std::pair<std::string, uint32_t>> got;
        for (const auto& [word, occurrences] : indexer.Words()) {
            ASSERT_EQ(occurrences.size(), 1u);
            got.push_back({word, occurrences[0].position & 0xFF});
        }
        EXPECT_EQ(got, row.words);
    }
}

// Plain text: empty pieces skipped, lines numbered from 0 and wrapping
// after 255; opening again starts over.
TEST(FileIndexerTest, PlainTextLines)
{
    CSimpleTextIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, "\nalpha\n\nbeta\r\n"), kIndexerOk);
    EXPECT_THAT(indexer.Lines(), ElementsAre(P(0, 0, 0), P(0, 1, 0)));
    EXPECT_EQ(indexer.Words().at("beta")[0].position, P(0, 1, 0));

    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "w" + std::to_string(i) + "\n";
    CSimpleTextIndexer many;
    ASSERT_EQ(many.IndexLines(nullptr, text), kIndexerOk);
    ASSERT_EQ(many.Lines().size(), 300u);
    EXPECT_EQ(many.Lines()[256], P(0, 0, 0));
    EXPECT_EQ(many.Words().at("w299")[0].position, P(0, 43, 0));
}

// The word table against a plain map of the same words: words longer than
// the part kept inline that differ only after it, a word of exactly that
// length, thousands of distinct words (the table grows many times) and a
// later pass adding to the words of an earlier one.
TEST(FileIndexerTest, EveryWordKeepsItsOwnOccurrencesInOrder)
{
    const std::string head(24, 'q');
    std::vector<std::string> lines = {head + "alpha " + head + "beta " + head,
                                      head + "alpha x " + head + "alphabet",
                                      head.substr(1) + " " + head + "alpha"};
    for (int i = 0; i < 5000; ++i)
        lines.push_back("w" + std::to_string(i) + " w" + std::to_string(i % 7) + " common");
    std::string text;
    std::map<std::string, std::vector<uint32_t>> expected;
    for (size_t l = 0; l < lines.size(); ++l) {
        text += lines[l] + "\n";
        size_t column = 0;
        for (size_t at = 0; at <= lines[l].size(); ++at) {
            if (at < lines[l].size() && lines[l][at] != ' ')
                continue;
            if (at > column)
                expected[lines[l].substr(column, at - column)].push_back(P(0, uint32_t(l % 256), uint32_t(column)));
            column = at + 1;
        }
    }
    CSimpleTextIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, text), kIndexerOk);
    std::string again = head + "beta";
    indexer.AddWord(again, 3, 77, 0);
    expected[head + "beta"].push_back(77);
    const CIndexWordMap& words = indexer.Words();
    ASSERT_EQ(words.size(), expected.size());
    for (const auto& [word, positions] : expected) {
        const auto found = words.find(word);
        ASSERT_NE(found, words.end()) << word;
        std::vector<uint32_t> got;
        for (const SIndexOccurrence& o : found->second)
            got.push_back(o.position);
        // The line index wraps in a packed point: compare lines mod 256.
        EXPECT_EQ(got, positions) << word;
    }
}

// A 300-character line: words from its first 256 characters only, the
// one across position 255 as far as it was scanned.
TEST(FileIndexerTest, LineScanStopsAt256Characters)
{
    std::string line(250, ' ');
    line += "abcdefghij and more";
    CSimpleTextIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, line), kIndexerOk);
    EXPECT_THAT(Keys(indexer.Words()), ElementsAre("abcdef"));
}

// Speeches: a speech-start line or a change of kind ends the open speech
// at the previous line's end (column 255).
TEST(FileIndexerTest, SpeechesSplitOnStartOrKindChange)
{
    TableLineIndexer indexer({
        {"Q. one", true, 2, 0, 1},
        {"two", false, 2, 0, 2},
        {"A. three", true, 4, 0, 3},
        {"four", false, 8, 1, 1},
    });
    ASSERT_EQ(indexer.IndexLines(nullptr, ""), kIndexerOk);
    ASSERT_EQ(indexer.Passages().size(), 3u);
    EXPECT_EQ(indexer.Passages()[0].start, P(0, 1, 0));
    EXPECT_EQ(indexer.Passages()[0].end, P(0, 2, 255));
    EXPECT_EQ(indexer.Passages()[0].kind, 2);
    EXPECT_EQ(indexer.Passages()[1].end, P(0, 3, 255));
    EXPECT_EQ(indexer.Passages()[2].start, P(1, 1, 0));
    EXPECT_EQ(indexer.Passages()[2].end, P(1, 1, 255));
    EXPECT_EQ(indexer.Passages()[2].kind, 8);
    // Printed positions: page + 10, line + 1, same column.
    EXPECT_EQ(indexer.Words().at("four")[0].position2, P(11, 2, 0));
    EXPECT_EQ(indexer.closes, 1);
}

// The result codes: open failure leaves everything empty; a source that
// stops, a failed close and a cancel at a page change keep what was read.
TEST(FileIndexerTest, LinePassResultCodes)
{
    const std::vector<TableLineIndexer::Line> lines = {
        {"alpha", true, 2, 0, 1}, {"beta", false, 2, 1, 1}, {"gamma", false, 2, 2, 1}};
    TableLineIndexer closed(lines, false);
    EXPECT_EQ(closed.IndexLines(nullptr, ""), kIndexerOpenFailed);
    EXPECT_THAT(closed.Words(), IsEmpty());

    TableLineIndexer stopping(lines);
    stopping.stopAfter = 1;
    EXPECT_EQ(stopping.IndexLines(nullptr, ""), kIndexerStopped);
    EXPECT_THAT(Keys(stopping.Words()), ElementsAre("alpha"));

    TableLineIndexer failingClose(lines);
    failingClose.closeResult = false;
    EXPECT_EQ(failingClose.IndexLines(nullptr, ""), kIndexerCloseFailed);

    struct CancelAtSecondPage : CBuildProgress {
        void SetPosition(int32_t, int32_t, int32_t* cancel) override
        {
            if (++calls == 2)
                *cancel = 1;
        }
        int calls = 0;
    } sink;
    CBuildProgressWrap progress(sink);
    TableLineIndexer cancelled(lines);
    EXPECT_EQ(cancelled.IndexLines(&progress, ""), kIndexerCancelled);
    EXPECT_THAT(Keys(cancelled.Words()), ElementsAre("alpha"));
    EXPECT_EQ(cancelled.Progress(), nullptr);
    EXPECT_EQ(cancelled.closes, 0);
}

// OCR words: one word per delivered text, a page passage per page, the
// line list's entries at page changes and once more at the end.
TEST(FileIndexerTest, OcrPassPagesAndBoxes)
{
    struct Ocr : CFileIndexer {
        struct W {
            const char* text;
            uint16_t page;
        };
        std::vector<W> words{{"U.S.A.", 1}, {"---", 1}, {"(1998)", 2}, {"e-mail,", 3}};
        size_t next = 0;
        bool GetNextOcrWord(const char*& text, uint16_t& page, uint16_t& x1, uint16_t& y1, uint16_t& x2,
                            uint16_t& y2) override
        {
            if (next >= words.size())
                return false;
            text = words[next].text;
            page = words[next].page;
            x1 = 10, y1 = 20, x2 = 30, y2 = 40;
            ++next;
            return true;
        }
    } indexer;
    ASSERT_EQ(indexer.IndexOcrWords(nullptr, ""), kIndexerOk);
    EXPECT_THAT(Keys(indexer.Words()), ElementsAre("1998", "email", "usa"));
    const SIndexOccurrence& usa = indexer.Words().at("usa")[0];
    EXPECT_EQ(usa.position, (20u << 16) | 10u);
    EXPECT_EQ(usa.position2, (40u << 16) | 30u);
    EXPECT_EQ(usa.page, 1);
    EXPECT_THAT(indexer.Lines(), ElementsAre(P(2, 1, 0), P(3, 1, 0), P(3, 1, 0)));
    ASSERT_EQ(indexer.Passages().size(), 3u);
    EXPECT_EQ(indexer.Passages()[0].start, P(1, 0, 0));
    EXPECT_EQ(indexer.Passages()[0].end, P(2, 0, 1));
    EXPECT_EQ(indexer.Passages()[2].end, P(3, 0, 1));
}

// Native words: a line offset at each change of line or page and a
// closing entry behind the last word; a document without words has only
// the closing entry {page 1, line 0; 0}.
TEST(FileIndexerTest, ContentPassLineOffsets)
{
    struct Native : CFileIndexer {
        struct W {
            const char* text;
            uint16_t page;
            uint32_t offset;
            uint8_t line;
        };
        std::vector<W> words;
        size_t next = 0;
        bool GetNextContentWord(const char*& text, uint16_t& page, uint32_t& offset, uint8_t& line) override
        {
            if (next >= words.size())
                return false;
            text = words[next].text;
            page = words[next].page;
            offset = words[next].offset;
            line = words[next].line;
            ++next;
            return true;
        }
    };
    Native empty;
    ASSERT_EQ(empty.IndexContentWords(nullptr, ""), kIndexerOk);
    EXPECT_THAT(empty.Words(), IsEmpty());
    EXPECT_THAT(empty.Passages(), IsEmpty());
    ASSERT_EQ(empty.LineOffsets().size(), 1u);
    EXPECT_EQ(empty.LineOffsets()[0].pageLine, 1u << 16);
    EXPECT_EQ(empty.LineOffsets()[0].offset, 0u);

    Native doc;
    doc.words = {{"Hello", 1, 0, 0}, {"world.", 1, 6, 0}, {"Next", 1, 13, 1}, {"page", 2, 18, 0}};
    ASSERT_EQ(doc.IndexContentWords(nullptr, ""), kIndexerOk);
    const auto& offsets = doc.LineOffsets();
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[0].pageLine, (1u << 16) | 0u);
    EXPECT_EQ(offsets[1].pageLine, (1u << 16) | 1u);
    EXPECT_EQ(offsets[1].offset, 13u);
    EXPECT_EQ(offsets[2].pageLine, (2u << 16) | 0u);
    EXPECT_EQ(offsets[3].pageLine, 3u << 16);
    EXPECT_EQ(offsets[3].offset, 22u);
    EXPECT_EQ(doc.Words().at("world")[0].position, 6u);
    EXPECT_EQ(doc.Words().at("next")[0].position2, 1u);
    EXPECT_EQ(doc.Passages().size(), 2u);
}

// A transcript file: lines numbered from 1 on each page by their place, a
// page without lines skipped, printed numbers in the second position, the
// stored speech classes splitting the speeches.
TEST(FileIndexerTest, TranscriptFileThroughItsOwnSessions)
{
    qvtest::TempDir dir("fidx-");
    using namespace ptxfixture;
    Spec spec;
    Record first;
    first.lines = {{5, "Q.  Don't you know Mr. O'Neil-Smith?", {}}, {6, "A.  I do.", {}}};
    first.classes = {0x1002, 0x1004};
    Record empty;
    Record last;
    last.lines = {{1, "    MR. SMITH:  Objection.", {}}};
    last.classes = {0x2008};
    spec.pages = {{12, EncodeRecord(first), {}, 0}, {13, EncodeRecord(empty), {}, 0}, {14, EncodeRecord(last), {}, 0}};
    const std::string path = dir.Path() + "/t.ptx";
    ASSERT_TRUE(WriteFile(path, Build(spec, dir.Path())));

    CPtxFileIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, path), kIndexerOk);
    EXPECT_THAT(indexer.Lines(), ElementsAre(P(0, 1, 0), P(0, 2, 0), P(2, 1, 0)));
    const SIndexOccurrence& dont = indexer.Words().at("dont")[0];
    EXPECT_EQ(dont.position, P(0, 1, 4));
    EXPECT_EQ(dont.position2, P(12, 5, 4));
    EXPECT_EQ(indexer.Words().at("objection")[0].position2, P(14, 1, 16));
    ASSERT_EQ(indexer.Passages().size(), 3u);
    EXPECT_EQ(indexer.Passages()[0].kind, 2);
    EXPECT_EQ(indexer.Passages()[1].kind, 4);
    EXPECT_EQ(indexer.Passages()[1].end, P(0, 2, 255));
    EXPECT_EQ(indexer.Passages()[2].kind, 8);

    CPtxFileIndexer missing;
    EXPECT_EQ(missing.IndexLines(nullptr, dir.Path() + "/none.ptx"), kIndexerOpenFailed);
}

// A page that cannot be read fails the pass, so no document is stored with
// its later pages missing; a page that has no record at all is no failure
// and the pages after it are read.
TEST(FileIndexerTest, TranscriptPageThatCannotBeReadFailsThePass)
{
    qvtest::TempDir dir("fidx-");
    using namespace ptxfixture;
    Record first;
    first.lines = {{1, "Q.  Where were you?", {}}};
    Record last;
    last.lines = {{1, "A.  At the harbour.", {}}};

    Spec gap;
    gap.pages = {{1, EncodeRecord(first), {}, 0}, {2, {}, {}, 0}, {3, EncodeRecord(last), {}, 0}};
    const std::string gapPath = dir.Path() + "/gap.ptx";
    ASSERT_TRUE(WriteFile(gapPath, Build(gap, dir.Path())));
    CPtxFileIndexer whole;
    ASSERT_EQ(whole.IndexLines(nullptr, gapPath), kIndexerOk);
    EXPECT_FALSE(whole.ReadFailed());
    EXPECT_THAT(whole.Lines(), ElementsAre(P(0, 1, 0), P(2, 1, 0)));
    EXPECT_EQ(whole.Words().count("harbour"), 1u);

    Spec damaged;
    damaged.pages = {{1, EncodeRecord(first), {}, 0}, {2, EncodeRecord(last), Bytes(40, 0xA5), 0},
                     {3, EncodeRecord(last), {}, 0}};
    const std::string damagedPath = dir.Path() + "/damaged.ptx";
    ASSERT_TRUE(WriteFile(damagedPath, Build(damaged, dir.Path())));
    CPtxFileIndexer partial;
    EXPECT_EQ(partial.IndexLines(nullptr, damagedPath), kIndexerReadFailed);
    EXPECT_TRUE(partial.ReadFailed());

    // The next pass starts clean.
    EXPECT_EQ(partial.IndexLines(nullptr, gapPath), kIndexerOk);
    EXPECT_FALSE(partial.ReadFailed());
}


// Pages are read ahead of the indexing: a transcript far longer than what
// is read ahead arrives whole and in order, a cancel while the reading is
// ahead ends the pass at once, and the next pass reads from the start.
TEST(FileIndexerTest, TranscriptReadAheadKeepsOrderAndStopsOnCancel)
{
    qvtest::TempDir dir("fidx-");
    using namespace ptxfixture;
    constexpr uint32_t kPages = 300;
    Spec spec;
    for (uint32_t p = 1; p <= kPages; ++p) {
        Record record;
        record.lines = {{1, "page" + std::to_string(p) + " first", {}}, {2, "second", {}}};
        spec.pages.push_back({p, EncodeRecord(record), {}, 0});
    }
    const std::string path = dir.Path() + "/long.ptx";
    ASSERT_TRUE(WriteFile(path, Build(spec, dir.Path())));

    CPtxFileIndexer indexer;
    ASSERT_EQ(indexer.IndexLines(nullptr, path), kIndexerOk);
    ASSERT_EQ(indexer.Lines().size(), 2 * kPages);
    for (uint32_t p = 0; p < kPages; ++p) {
        EXPECT_EQ(indexer.Lines()[2 * p], P(p, 1, 0));
        const auto& own = indexer.Words().at("page" + std::to_string(p + 1));
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].position, P(p, 1, 0));
    }
    EXPECT_EQ(indexer.Words().at("second").size(), kPages);

    struct CancelAtThirdPage : CBuildProgress {
        void SetPosition(int32_t, int32_t, int32_t* cancel) override
        {
            if (++calls == 3)
                *cancel = 1;
        }
        int calls = 0;
    } sink;
    CBuildProgressWrap progress(sink);
    CPtxFileIndexer cancelled;
    EXPECT_EQ(cancelled.IndexLines(&progress, path), kIndexerCancelled);
    EXPECT_LT(cancelled.Lines().size(), kPages);

    cancelled.Reset();
    ASSERT_EQ(cancelled.IndexLines(nullptr, path), kIndexerOk);
    EXPECT_EQ(cancelled.Lines().size(), 2 * kPages);
}

}  // namespace
