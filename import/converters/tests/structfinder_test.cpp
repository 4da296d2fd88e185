// The structure finder over pages of tokenized lines: examinations with
// their examiners, witnesses confirmed by a sworn line, headings and their
// continuations, and the one-page delay of delivery.
#include "import/converters/structfinder.h"

#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns its strings, so a collected entry stays readable whatever happens to the character pointers
// once the callback has returned.
struct Found {
    int32_t page, line, kind, level;
    std::string title, text;
};

// The context is the vector that each test hands to the finder's constructor, so a finder built
// with any other context type would break the cast. A null title or text is stored as an empty
// string, because building a std::string from null is undefined.
void Collect(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title, const char* text,
             void* context)
{
    static_cast<std::vector<Found>*>(context)->push_back(
        {page, line, kind, level, title != nullptr ? title : "", text != nullptr ? text : ""});
}

// Tokenizes each line of a page (leading blanks as the indentation).
class PageFeeder {
public:
    // Held by reference only, so the finder must outlive the feeder.
    explicit PageFeeder(CStructureFinder& finder) : m_finder(finder) {}
    // Line numbers restart at 1 on each call while page indexes run on from 0, which is why the
    // tests expect page 0 for the first page they feed.
    void Page(const std::vector<std::string>& lines)
    {
        int32_t number = 0;
        for (const std::string& text : lines) {
            // A file of its own for each line lets the token loop below simply stop at the first
            // line end.
            qvtest::TempFile file("qvsf-");
            EXPECT_TRUE(file.Write(text + "\n"));
            XFile stream;
            EXPECT_TRUE(stream.Open(file.Path(), kXFileModeRead));
            CTXTokenizer tokenizer;
            EXPECT_TRUE(tokenizer.Attach(&stream, false));
            std::vector<CTXToken> tokens;
            CTXToken t;
            while (tokenizer.GetToken(t) && t.nKind != TXTOK_LINEEND && t.nKind != TXTOK_END)
                tokens.push_back(t);
            // The leading blank token stays in the array. Its length becomes the indentation and
            // first = 1 tells the finder where the words begin; a line without leading blanks
            // passes 0 for both.
            int32_t first = 0, indent = 0;
            if (!tokens.empty() && tokens[0].nKind == TXTOK_BLANK) {
                indent = static_cast<int32_t>(tokens[0].strText.size());
                first = 1;
            }
            m_finder.AddLine(++number, tokens.data(), static_cast<int32_t>(tokens.size()), first, indent);
        }
        // Has to follow the page's last AddLine, since it closes the page under its index and
        // moves on to the next.
        m_finder.EndPage(m_page++);
    }

private:
    CStructureFinder& m_finder;
    int32_t m_page = 0;
};

// Ordinary testimony lines, long and in lower case.
std::vector<std::string> Testimony(int32_t count)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(i % 2 == 0 ? "     Q   And where were you on the evening of that day, sir?"
                                 : "     A   I was at home with my family the whole evening long.");
    return out;
}

std::vector<std::string> With(std::vector<std::string> lines, size_t at, const std::vector<std::string>& insert)
{
    lines.insert(lines.begin() + static_cast<long>(at), insert.begin(), insert.end());
    return lines;
}

TEST(StructureFinder, ExaminationWithItsExaminer)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    feed.Page(With(Testimony(20), 10, {"                    DIRECT EXAMINATION", "  BY MR. SMITH:"}));
    EXPECT_TRUE(found.empty());  // delivered one page late
    // Testimony alone, so the one entry expected below can only come from the first page.
    feed.Page(Testimony(22));
    finder.Flush();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, 2);
    EXPECT_EQ(found[0].page, 0);
    EXPECT_EQ(found[0].line, 11);
    EXPECT_EQ(found[0].title, "Direct Examination by Mr. Smith");
    EXPECT_EQ(found[0].text, "Mr. Smith");
}

TEST(StructureFinder, JoinedExaminationWords)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    // The two hyphens end differently: CROSS-EXAMINATION becomes two words, while RE-DIRECT closes
    // up to Redirect. Here the examiner stands on the heading's own line.
    feed.Page(With(Testimony(20), 5, {"  CROSS-EXAMINATION BY MS. JONES:"}));
    feed.Page(With(Testimony(20), 5, {"  RE-DIRECT EXAMINATION BY MS. JONES:"}));
    finder.Flush();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title, "Cross Examination by Ms. Jones");
    EXPECT_EQ(found[1].title, "Redirect Examination by Ms. Jones");
}

TEST(StructureFinder, WitnessNeedsASwornLine)
{
    // Both rounds use the same name line in the same place; only the wording of the line below it
    // decides whether a witness is reported.
    for (bool sworn : {true, false}) {
        std::vector<Found> found;
        CStructureFinder finder(Collect, &found);
        PageFeeder feed(finder);
        // Centred under the testimony lines.
        std::vector<std::string> lines = {std::string(27, ' ') + "JOHN SMITH,"};
        lines.push_back(sworn ? "     having been first duly sworn, was examined and testified as follows:"
                              : "     having arrived at the courthouse in the morning, said as follows:");
        feed.Page(With(Testimony(20), 8, lines));
        finder.Flush();
        if (sworn) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].kind, 1);
            EXPECT_EQ(found[0].title, "John Smith");
            // Eight testimony lines precede the insert, so the entry carries the line of the name,
            // 9, and not that of the sworn line.
            EXPECT_EQ(found[0].line, 9);
        } else {
            EXPECT_TRUE(found.empty());
        }
    }
}

TEST(StructureFinder, HeadingsAndContinuations)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    feed.Page(With(Testimony(20), 2, {"                       APPEARANCES"}));
    feed.Page(With(Testimony(20), 2, {"                 APPEARANCES (continued)"}));
    feed.Page(With(Testimony(20), 2, {"                       APPEARANCES"}));  // repeated: no entry
    finder.Flush();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, 3);
    EXPECT_EQ(found[0].title, "Appearances");
    EXPECT_EQ(found[0].level, 0);
}

TEST(StructureFinder, WideGapsNeverYieldEntries)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    // The last two literals join into one row, so the page gets two headings: one with a wide gap
    // between its words, one pushed far to the right.
    feed.Page(With(Testimony(20), 2, {"  DIRECT    EXAMINATION BY MR. SMITH:", "                                    "
                                      "    APPEARANCES"}));
    finder.Flush();
    EXPECT_TRUE(found.empty());
}

TEST(StructureFinder, LetterSpacedWords)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    // Single blanks part the letters and a double blank parts the words, and the title must still
    // come out as two whole words.
    feed.Page(With(Testimony(20), 2, {"      D I R E C T  E X A M I N A T I O N", "  BY MR. SMITH:"}));
    finder.Flush();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, "Direct Examination by Mr. Smith");
}

TEST(StructureFinder, TitleCase)
{
    std::vector<Found> found;
    CStructureFinder finder(Collect, &found);
    PageFeeder feed(finder);
    feed.Page(With(Testimony(20), 2, {"                 STATEMENT OF THE USA"}));
    finder.Flush();
    ASSERT_EQ(found.size(), 1u);
    // Three outcomes in one title: "of" is lowered, "The" keeps a capital and USA stays in
    // capitals.
    EXPECT_EQ(found[0].title, "Statement of The USA");
}

}  // namespace
