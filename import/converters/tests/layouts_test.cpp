// The page layouts a court reporter's program writes to text, each through
// the layout analysis and then the plain-text converter given the right
// layout: line numbers or none, form feeds or none, CR LF or LF, the page
// number above, below or nowhere, blank rows kept as lines. Each fixture's
// pages and lines are the ones it has on paper, set down here as the
// fixture is built.
#include "import/converters/converters.h"
#include "import/converters/tests/txlines.h"
#include "import/converters/txpreparser.h"
#include "testsupport/files.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace textlayouts {

using txlines::SLine;

// Build and OnPaper both run over these bounds, so each layout must come back as 3 * 25 = 75
// lines.
constexpr int kPages = 3;
constexpr int kLinesPerPage = 25;

enum class Numbers { Lines, None };
enum class PageNumber { Above, Below, None };

struct Layout {
    const char* name;
    Numbers numbers;
    bool formFeeds;
    bool crlf;
    PageNumber pageNumber;
};

// What line n of page p says on paper: some lines are blank rows, and
// page 2's line 6 is the question the viewer is asked to find.
std::string LineText(int page, int n)
{
    if (n == 3 || n == 5 || (page == 3 && n == 25))
        return {};
    if (page == 2 && n == 6)
        return "Q. Please state your name";
    return (n % 2 == 0 ? "Q. Question " : "A. Answer ") + std::to_string(n) + " of page " + std::to_string(page) + " here";
}

// Writes the whole text for one layout. The order on each page is number above, 25 rows, number
// below, form feed. The rows take their words from LineText, as OnPaper does, so the two agree by
// construction.
std::string Build(const Layout& layout)
{
    const std::string eol = layout.crlf ? "\r\n" : "\n";
    std::string out;
    char buffer[160];
    for (int p = 1; p <= kPages; ++p) {
        if (layout.pageNumber == PageNumber::Above)
            out += std::string(30, ' ') + "Page " + std::to_string(p) + eol + eol;
        for (int n = 1; n <= kLinesPerPage; ++n) {
            const std::string text = LineText(p, n);
            // Both forms start the text after 10 characters (4 for the number and 6 blanks, or 10
            // blanks), so they differ in the number alone.
            if (layout.numbers == Numbers::Lines)
                std::snprintf(buffer, sizeof buffer, "%4d      %s", n, text.c_str());
            else
                std::snprintf(buffer, sizeof buffer, "          %s", text.c_str());
            std::string row = buffer;
            // A blank row is trimmed to "   3" when numbered and to nothing when not, so in an
            // unnumbered layout only its place among the rows shows that it is a line.
            while (!row.empty() && row.back() == ' ')
                row.pop_back();
            out += row + eol;
        }
        // The empty row before the number is no line of the page, so OnPaper does not have it.
        if (layout.pageNumber == PageNumber::Below)
            out += eol + std::string(34, ' ') + std::to_string(p) + eol;
        // The form feed follows the last page too. It has no line end of its own, so the next
        // page's first row starts right behind it.
        if (layout.formFeeds)
            out += "\f";
    }
    return out;
}

using txlines::Words;

std::vector<SLine> OnPaper()
{
    std::vector<SLine> lines;
    for (int p = 1; p <= kPages; ++p)
        for (int n = 1; n <= kLinesPerPage; ++n)
            lines.push_back({uint32_t(p), n, LineText(p, n)});
    return lines;
}

// These are nine of the possible mixes. The last one has neither line numbers nor form feeds, so
// its page number is the only mark in the text of where a page starts.
const Layout kLayouts[] = {
    {"numbered, form feeds, CR LF, number below", Numbers::Lines, true, true, PageNumber::Below},
    {"numbered, form feeds, LF, number above", Numbers::Lines, true, false, PageNumber::Above},
    {"numbered, no form feeds, LF, number above", Numbers::Lines, false, false, PageNumber::Above},
    {"numbered, no form feeds, CR LF, number below", Numbers::Lines, false, true, PageNumber::Below},
    {"numbered, form feeds, CR LF, no number", Numbers::Lines, true, true, PageNumber::None},
    {"unnumbered, form feeds, CR LF, number below", Numbers::None, true, true, PageNumber::Below},
    {"unnumbered, form feeds, LF, no number", Numbers::None, true, false, PageNumber::None},
    {"unnumbered, form feeds, CR LF, number above", Numbers::None, true, true, PageNumber::Above},
    {"unnumbered, no form feeds, LF, number above", Numbers::None, false, false, PageNumber::Above},
};

TEST(TextLayouts, AnalysisGuessesAndConversionWithTheRightLayout)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        qvtest::TempDir dir("qvlayouts-");
        const std::string source = dir.Path() + "/layout.txt";
        qvtest::WriteText(source, Build(layout));

        CTXPreParser parser(false);
        ASSERT_TRUE(parser.ReadFile(source));
        CTXPreParser::Result guess;
        ASSERT_TRUE(parser.Analyze(guess));
        // The first page is checked only where a page number is printed, since without one the
        // text gives nothing to guess it from.
        const bool guessRight = guess.nLinesPerPage == kLinesPerPage &&
                                (layout.pageNumber == PageNumber::None || guess.nFirstPage == 1);
        const std::string guessText = "guessed " + std::to_string(guess.nLinesPerPage) + " lines a page, first page " +
                                      std::to_string(guess.nFirstPage);
        EXPECT_TRUE(guessRight) << guessText;

        // The converter gets the known layout and not the guess, so a wrong guess fails the check
        // above but does not change what is converted.
        CTextToPvxConverter converter;
        STXTextLayout given;
        given.nLinesPerPage = kLinesPerPage;
        given.nFirstPage = 1;
        given.nPageNumsPresent = layout.pageNumber != PageNumber::None ? 1 : 0;
        given.nApplyLineNumsToUnnumbered = layout.numbers == Numbers::None ? 1 : 0;
        converter.SetLayout(given);
        converter.SetSourceFile(source);
        converter.SetOutputFile(dir.Path() + "/~txi.tmp");
        ASSERT_TRUE(converter.Convert()) << XErrGetCode();
        const std::vector<SLine> read = txlines::ReadLines(dir.Path() + "/~txi.tmp", Words);
        const std::vector<SLine> expected = OnPaper();
        // At most three differences are reported, and a differing line count takes one of the
        // three. One missing line shifts all that follow it, which would otherwise give dozens of
        // messages.
        std::vector<std::string> wrong;
        if (read.size() != expected.size())
            wrong.push_back(std::to_string(read.size()) + " lines read, " + std::to_string(expected.size()) +
                            " on paper");
        for (size_t i = 0; i < std::min(read.size(), expected.size()) && wrong.size() < 3; ++i) {
            if (read[i] == expected[i])
                continue;
            wrong.push_back("read page " + std::to_string(read[i].page) + " line " + std::to_string(read[i].line) +
                            " \"" + read[i].firstRow + "\", on paper page " + std::to_string(expected[i].page) +
                            " line " + std::to_string(expected[i].line) + " \"" + expected[i].firstRow + "\"");
        }
        for (const std::string& w : wrong)
            ADD_FAILURE() << w;
    }
}

}  // namespace textlayouts
