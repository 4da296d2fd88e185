// The import's annotation data: indexes, resolution and copies.
#include "import/converters/ptfdata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Sets only the absolute lines and the text; pages, lines and columns are left for ResolveLine and
// ShiftColumns to fill in.
_annotationElement* Anno(int32_t start, int32_t end, const char* text = nullptr)
{
    auto* a = new _annotationElement;
    a->absStartLine = start;
    a->absEndLine = end;
    a->text = PtfDuplicate(text);
    return a;
}

}  // namespace

// Both annotations starting on a line are resolved by one call; the
// continuation flag decides between the position and the position + 1.
TEST(PtfData, ResolveLineReachesEveryAnnotationOfTheLine)
{
    CPtfData data;
    data.AddAnnotation(Anno(4, 9));
    data.AddAnnotation(Anno(4, 4));
    data.ResolveLine(4, 2, 6, false);
    data.ResolveLine(9, 3, 1, true);
    const auto& list = data.Annotations();
    EXPECT_EQ(list[0]->startLine, 7);
    EXPECT_EQ(list[0]->startPage, 2);
    EXPECT_EQ(list[0]->endLine, 1);
    EXPECT_EQ(list[0]->endPage, 3);
    EXPECT_EQ(list[1]->startLine, 7);
    EXPECT_EQ(list[1]->endLine, 7);
    data.ShiftColumns(4, 5);
    EXPECT_EQ(list[0]->startColumn, 5);
    EXPECT_EQ(list[0]->endColumn, 0);
    EXPECT_EQ(list[1]->endColumn, 5);
}

TEST(PtfData, CopyIsDeepAndCursorWalksInOrder)
{
    {
        // Held by pointer so that the original can be destroyed before the copy is read; shared
        // text would then be gone.
        auto data = std::make_unique<CPtfData>();
        EXPECT_EQ(data->FirstAnnotation(), nullptr);
        IssueInfo issue;
        issue.nNumber = 5;
        char name[] = "Damages";
        issue.pszText1 = name;
        data->AddIssue(issue);
        name[0] = 'X';  // the record keeps its own copy
        data->AddAnnotation(Anno(1, 2, "first"));
        data->AddAnnotation(Anno(3, 3, "second"));
        data->Annotations()[0]->issueIds.push_back(5);
        auto* summary = new SummaryInfo;
        summary->pszText = PtfDuplicate("sum");
        data->AddSummary(summary);

        CPtfData copy(*data);
        data.reset();
        ASSERT_EQ(copy.Issues().size(), 1u);
        EXPECT_STREQ(copy.Issues()[0].pszText1, "Damages");
        // FirstAnnotation sets the cursor to the start, and NextAnnotation gives null once the
        // last one has been passed.
        EXPECT_STREQ(copy.FirstAnnotation()->text, "first");
        EXPECT_STREQ(copy.NextAnnotation()->text, "second");
        EXPECT_EQ(copy.NextAnnotation(), nullptr);
        EXPECT_STREQ(copy.Summaries()[0]->pszText, "sum");
        // The copy's indexes are its own.
        copy.ResolveLine(3, 1, 0, false);
        EXPECT_EQ(copy.Annotations()[1]->startLine, 1);
        EXPECT_EQ(copy.Annotations()[0]->issueIds, std::vector<uint32_t>{5});
    }
}
