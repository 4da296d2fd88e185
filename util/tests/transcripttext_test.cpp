// The transcript text helpers over a test double of the page-and-line
// source: the text digest, the whole-word phrase search (including the
// restart fault "a a b" in "a a a b"), Off-Line tags and the small routines.
#include "util/transcripttext.h"
#include "util/textutil.h"
#include "util/ripemd160.h"
#include "util/xerr.h"

#include "testsupport/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pages of lines in memory; counts what was taken and given back.
class FakeTranscript : public ITranscriptTextSource {
public:
    explicit FakeTranscript(std::vector<std::vector<std::string>> pages) : m_pages(std::move(pages)) {}

    int32_t GetPageCount() override { return static_cast<int32_t>(m_pages.size()); }
    bool AcquirePage(int32_t page) override
    {
        if (page == m_failPage)
            return false;
        ++held;
        return true;
    }
    int32_t GetLineCount(int32_t page) override { return static_cast<int32_t>(m_pages[page].size()); }
    std::string GetLineText(int32_t page, int32_t line) override { return m_pages[page][line]; }
    void ReleasePage(int32_t) override { --held; }

    void FailPage(int32_t page) { m_failPage = page; }
    int held = 0;

private:
    std::vector<std::vector<std::string>> m_pages;
    int32_t m_failPage = -1;
};

std::string DigestHex(FakeTranscript& t)
{
    uint8_t digest[20];
    EXPECT_TRUE(ComputeTranscriptTextDigest(t, digest));
    EXPECT_EQ(t.held, 0);
    return qvtest::Hex(digest, 20);
}

std::string PlainRipemd160(const std::string& text)
{
    Ripemd160Stream s;
    s.Add(text);
    uint8_t digest[20];
    s.Finish(digest);
    return qvtest::Hex(digest, 20);
}

// Every line adds its trimmed segments, each followed by one space.
TEST(TranscriptDigest, TrimmedSegmentsEachFollowedBySpace)
{
    FakeTranscript t({{"  Q.  Where were you? ", "A. Home\n  at  night "}, {"", "   "}});
    EXPECT_EQ(DigestHex(t), PlainRipemd160("Q.  Where were you? A. Home at  night "
                                           "  "));
}

TEST(TranscriptDigest, EmptyLinesGiveOneSpaceEach)
{
    FakeTranscript t({{"", "", ""}, {""}});
    EXPECT_EQ(DigestHex(t), PlainRipemd160("    "));
    FakeTranscript none({});
    EXPECT_EQ(DigestHex(none), PlainRipemd160(""));
}

// Only the first 255 characters of a line count.
TEST(TranscriptDigest, LinesCutAt255)
{
    const std::string longLine = std::string(255, 'x') + "TAIL";
    FakeTranscript t({{longLine}});
    EXPECT_EQ(DigestHex(t), PlainRipemd160(std::string(255, 'x') + " "));
}

TEST(TranscriptDigest, PageThatCannotBeHadFails)
{
    FakeTranscript t({{"a"}, {"b"}});
    t.FailPage(1);
    uint8_t digest[20];
    EXPECT_FALSE(ComputeTranscriptTextDigest(t, digest));
    EXPECT_EQ(t.held, 0);
}

std::vector<TranscriptTextRange> Find(const std::vector<std::vector<std::string>>& pages, const char* phrase,
                                      bool caseInsensitive = true, const char* extra = nullptr)
{
    FakeTranscript t(pages);
    std::vector<TranscriptTextRange> ranges;
    EXPECT_TRUE(FindPhraseInTranscript(phrase, &t, ranges, caseInsensitive, extra));
    EXPECT_EQ(t.held, 0);
    return ranges;
}

TranscriptTextRange R(uint32_t p1, uint32_t l1, uint32_t c1, uint32_t p2, uint32_t l2, uint32_t c2)
{
    return {PackTranscriptPoint(p1, l1, c1), PackTranscriptPoint(p2, l2, c2)};
}

// "exhibit 12" is found in "Exhibit  12," (any case, runs of blanks), from
// its first character to the character after it.
TEST(PhraseSearch, FindsWholeWordsAcrossBlankRuns)
{
    const auto r = Find({{"see Exhibit  12, here"}}, "exhibit 12");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], R(0, 1, 4, 0, 1, 15));
}

TEST(PhraseSearch, RejectsPartsOfLongerWords)
{
    EXPECT_TRUE(Find({{"see exhibit 123 here"}}, "exhibit 12").empty());
    EXPECT_TRUE(Find({{"the preexhibit 12 here"}}, "exhibit 12").empty());
}

TEST(PhraseSearch, CaseSensitiveWhenAsked)
{
    EXPECT_TRUE(Find({{"Exhibit 12"}}, "exhibit 12", false).empty());
    EXPECT_EQ(Find({{"Exhibit 12"}}, "Exhibit 12", false).size(), 1u);
}

// A phrase whose words end one line and begin the next is found, its range
// running from the first line to the next; also across pages.
TEST(PhraseSearch, RunsOnToTheNextLineAndPage)
{
    const auto r = Find({{"marked as exhibit", "12 for identification"}}, "Exhibit 12");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], R(0, 1, 10, 0, 2, 2));
    const auto p = Find({{"line one", "the last words exhibit"}, {"  12."}}, "exhibit 12");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], R(0, 2, 15, 1, 1, 4));
}

// Regression: a failed partial match hid the one that started inside it.
TEST(PhraseSearch, RestartFaultAaB)
{
    const auto r = Find({{"a a a b"}}, "a a b");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], R(0, 1, 2, 0, 1, 7));
    const auto r2 = Find({{"exhibit exhibit exhibit 5"}}, "exhibit exhibit 5");
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0], R(0, 1, 8, 0, 1, 25));
}

TEST(PhraseSearch, EveryOccurrenceWithoutOverlap)
{
    const auto r = Find({{"Exhibit 1 and exhibit 1; EXHIBIT 1"}, {"exhibit 1"}}, "exhibit 1");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], R(0, 1, 0, 0, 1, 9));
    EXPECT_EQ(r[1], R(0, 1, 14, 0, 1, 23));
    EXPECT_EQ(r[2], R(0, 1, 25, 0, 1, 34));
    EXPECT_EQ(r[3], R(1, 1, 0, 1, 1, 9));
    EXPECT_EQ(Find({{"a a a"}}, "a a").size(), 1u);
}

// The phrase's own blanks are collapsed and trimmed; tabs count as blanks.
TEST(PhraseSearch, PhraseIsNormalised)
{
    EXPECT_EQ(Find({{"exhibit\t12 x"}}, "  exhibit \t  12  ").size(), 1u);
    EXPECT_TRUE(Find({{"anything"}}, "   ").empty());
}

// Extra word characters extend words: with "-", "12" is not found in "12-A".
TEST(PhraseSearch, ExtraWordCharacters)
{
    EXPECT_EQ(Find({{"exhibit 12-A"}}, "exhibit 12").size(), 1u);
    EXPECT_TRUE(Find({{"exhibit 12-A"}}, "exhibit 12", true, "-").empty());
    EXPECT_TRUE(Find({{"x-exhibit 12"}}, "exhibit 12", true, "-").empty());
}

// A one-character phrase completes at once and waits for a non-word.
TEST(PhraseSearch, OneCharacterPhrase)
{
    const auto r = Find({{"a b ab a"}}, "a");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], R(0, 1, 0, 0, 1, 1));
    EXPECT_EQ(r[1], R(0, 1, 7, 0, 1, 8));
}

TEST(PhraseSearch, NoTranscript)
{
    std::vector<TranscriptTextRange> ranges;
    EXPECT_FALSE(FindPhraseInTranscript("x", nullptr, ranges, true, nullptr));
}

TEST(OffLineTag, PageLineColumnZero)
{
    char text[64];
    std::snprintf(text, sizeof text, "Off-Line%01lu%02lu-%d", 12ul, 3ul, 4);
    std::string tag = text;
    EXPECT_EQ(tag, "Off-Line1203-4");
    EXPECT_EQ(ParseOffLineTag(tag), PackTranscriptPoint(12, 3, 0));
    EXPECT_EQ(tag, "1203-4");
    std::string page1 = "Off-Line199-1";
    EXPECT_EQ(ParseOffLineTag(page1), PackTranscriptPoint(1, 99, 0));
    std::string shortTag = "Off";
    EXPECT_EQ(ParseOffLineTag(shortTag), 0u);
    EXPECT_EQ(shortTag, "");
}

TEST(SmallRoutines, ZeroPaddedAndLength)
{
    EXPECT_EQ(FormatZeroPadded(42, 5), "00042");
    EXPECT_EQ(FormatZeroPadded(42, 0), "42");
    EXPECT_EQ(FormatZeroPadded(-7, 4), "-007");
    EXPECT_EQ(FormatZeroPadded(123456, 3), "123456");
    EXPECT_EQ(SafeStrLen(nullptr), 0u);
    EXPECT_EQ(SafeStrLen("abc"), 3u);
}

const char* OneText(const char* code)
{
    return std::string(code) == "XERR_TESTTEXT" ? "the test text" : nullptr;
}

// Texts by name come from the error state's message lookup; a missing one
// reports XERR_RESDATA.
TEST(SmallRoutines, LoadResourceText)
{
    const XErrMessageLookup old = XErrSetMessageLookup(OneText);
    XErrClear();
    std::string text;
    EXPECT_TRUE(LoadResourceText(text, "XERR_TESTTEXT"));
    EXPECT_EQ(text, "the test text");
    EXPECT_EQ(XErrGetCode(), "");
    EXPECT_FALSE(LoadResourceText(text, "XERR_NOSUCHTEXT"));
    EXPECT_EQ(XErrGetCode(), "XERR_RESDATA");
    XErrClear();
    EXPECT_FALSE(LoadResourceText(text, "XERR_RESDATA"));
    EXPECT_EQ(XErrGetCode(), "");
    XErrSetMessageLookup(old);
    XErrClear();
}

TEST(SmallRoutines, XAlloc)
{
    void* p = XAlloc(16);
    ASSERT_NE(p, nullptr);
    std::free(p);
}

}  // namespace
