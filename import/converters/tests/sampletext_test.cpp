// The sample deposition as printed text (samples/, written from the sample
// transcript) through the plain-text converter: the pages, page numbers and
// numbered lines of the transcript it was printed from.
#include "import/converters/converters.h"
#include "import/converters/tests/txlines.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using txlines::SLine;

// The first row without its trailing blanks.
std::string FirstRow(std::string_view text)
{
    std::string row(text.substr(0, text.find('\n')));
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

std::vector<SLine> ReadLines(const std::string& path) { return txlines::ReadLines(path, FirstRow); }

using txlines::Words;

TEST(SampleText, TheSampleDepositionConvertsToItsPages)
{
    const std::string printed = std::string(QV_SAMPLES_DIR) + "/sample-deposition.txt";
    const std::string original = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";
    ASSERT_TRUE(qvtest::Exists(printed)) << "build qvsamples_run first";
    qvtest::TempDir dir("qvsampletext-");
    CTextToPvxConverter converter;
    STXTextLayout layout;
    layout.nPageNumsPresent = 1;
    converter.SetLayout(layout);
    converter.SetSourceFile(printed);
    converter.SetOutputFile(dir.Path() + "/~txi.tmp");
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    const std::vector<SLine> expected = ReadLines(original);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(converter.GetLinesPerPage(), 25);
    EXPECT_EQ(converter.GetFirstPage(), int32_t(expected.front().page));
    const std::vector<SLine> converted = ReadLines(dir.Path() + "/~txi.tmp");
    ASSERT_EQ(converted.size(), expected.size());
    for (size_t i = 0; i < converted.size(); ++i)
        ASSERT_EQ(converted[i], expected[i]) << i;

    // A line printed over several rows comes back whole, the last line of
    // a page too: every row's words.
    const std::vector<SLine> wholeExpected = txlines::ReadLines(original, Words);
    const std::vector<SLine> wholeConverted = txlines::ReadLines(dir.Path() + "/~txi.tmp", Words);
    ASSERT_EQ(wholeConverted.size(), wholeExpected.size());
    for (size_t i = 0; i < wholeConverted.size(); ++i)
        EXPECT_EQ(wholeConverted[i], wholeExpected[i]) << i;
}

}  // namespace
