// The sample deposition as printed text (samples/, written from the sample
// transcript) through the plain-text converter: the pages, page numbers and
// numbered lines of the transcript it was printed from.
#include "import/converters/converters.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SLine {
    uint32_t page;
    int line;
    std::string firstRow;
    bool operator==(const SLine&) const = default;
};

std::vector<SLine> ReadLines(const std::string& path)
{
    std::vector<SLine> lines;
    CTXSessionMgr sessions;
    CTXFile* file = sessions.OpenSession(path);
    if (file == nullptr)
        return lines;
    for (uint32_t i = 0; i < file->GetPageCount(); ++i) {
        CTranscriptPage* page = file->GetPage(i);
        if (page == nullptr)
            break;
        for (CNumberedLine* l = page->GetFirstLine(); l != nullptr; l = l->GetNext()) {
            std::string text(l->GetTextView());
            text = text.substr(0, text.find('\n'));
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            lines.push_back({page->dwPageNumber, int(l->bLineNumber), text});
        }
        file->ReleasePage(page);
    }
    (void)sessions.CloseSession(file);
    return lines;
}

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
}

}  // namespace
