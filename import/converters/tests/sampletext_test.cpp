// The sample deposition as printed text (samples/, written from the sample
// transcript), read row by row as a reporter lays out pages and through the
// plain-text converter: the pages, page numbers and numbered lines of the
// transcript it was printed from.
#include "import/converters/converters.h"
#include "import/converters/tests/txlines.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using txlines::SLine;

// A line's text without its trailing blanks; a line the reader ran over
// several rows keeps them, and no longer matches.
std::string Text(std::string_view text)
{
    std::string row(text);
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

std::vector<SLine> ReadLines(const std::string& path) { return txlines::ReadLines(path, Text); }

const std::string kPrinted = std::string(QV_SAMPLES_DIR) + "/sample-deposition.txt";
const std::string kOriginal = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";

// The printed text read as a reporter's pages are laid out, row by row: a
// form feed ends a page; its body is rows that each begin with their line
// number, right-aligned in the number column, two blanks and the text; a
// blank row and "Page n", centred, close it. Returns the lines with the
// page number of their page; the first row that does not fit fails the test.
std::vector<SLine> ReadPrintedPages(const std::string& text)
{
    std::vector<SLine> lines;
    size_t at = 0;
    for (int sheet = 1; at < text.size(); ++sheet) {
        size_t feed = text.find('\f', at);
        if (feed == std::string::npos)
            feed = text.size();
        std::vector<std::string> rows;
        for (size_t row = at; row < feed;) {
            size_t end = text.find("\r\n", row);
            if (end == std::string::npos || end > feed) {
                ADD_FAILURE() << "sheet " << sheet << ": a row without CR LF";
                return lines;
            }
            rows.push_back(text.substr(row, end - row));
            row = end + 2;
        }
        at = feed + 1;
        // The page number: the last row, after a blank one.
        uint32_t page = 0;
        if (rows.size() < 3 || !rows[rows.size() - 2].empty() ||
            std::sscanf(rows.back().c_str(), " Page %u", &page) != 1 ||
            rows.back().find_first_not_of(' ') != 34) {
            ADD_FAILURE() << "sheet " << sheet << ": no centred \"Page n\" under a blank row";
            return lines;
        }
        rows.resize(rows.size() - 2);
        int expected = 1;
        for (const std::string& row : rows) {
            int number = 0;
            if (row.size() < 6 || std::sscanf(row.substr(0, 4).c_str(), "%d", &number) != 1 ||
                row.substr(4, 2) != "  " || number != expected) {
                ADD_FAILURE() << "page " << page << ": row \"" << row << "\" is not line " << expected;
                return lines;
            }
            lines.push_back({page, number, Text(row.substr(6))});
            ++expected;
        }
    }
    return lines;
}

// Every printed row of the sample text is a numbered line, and the rows are
// the sample transcript's lines: its pages, numbers and whole texts.
TEST(SampleText, EveryPrintedRowIsNumbered)
{
    ASSERT_TRUE(qvtest::Exists(kPrinted)) << "build qvsamples_run first";
    const std::vector<SLine> printed = ReadPrintedPages(qvtest::ReadText(kPrinted));
    const std::vector<SLine> expected = ReadLines(kOriginal);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < printed.size(); ++i)
        ASSERT_EQ(printed[i], expected[i]) << i;
}

TEST(SampleText, TheSampleDepositionConvertsToItsPages)
{
    ASSERT_TRUE(qvtest::Exists(kPrinted)) << "build qvsamples_run first";
    qvtest::TempDir dir("qvsampletext-");
    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(kPrinted);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    const std::vector<SLine> expected = ReadLines(kOriginal);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(converter.GetLinesPerPage(), 25);
    EXPECT_EQ(converter.GetFirstPage(), int32_t(expected.front().page));
    // Whole lines: the row after a page's last line is its footer, not a
    // further row of that line.
    const std::vector<SLine> converted = ReadLines(dir.Path() + "/~txi.tmp");
    ASSERT_EQ(converted.size(), expected.size());
    for (size_t i = 0; i < converted.size(); ++i)
        ASSERT_EQ(converted[i], expected[i]) << i;
}

}  // namespace
