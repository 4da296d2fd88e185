// The citation text: pages, title and parentheses in every combination
// that changes the text.
#include "contentwnd/citation.h"

#include <gtest/gtest.h>

namespace {

TEST(CitationTest, PagesTitleAndParentheses)
{
    struct Row {
        int start, end;
        const char* title;
        bool bare;
        const char* text;
    } rows[] = {
        {3, 4, "Exhibit 12", false, "(Exhibit 12 at 3-4.)"},
        {5, 5, "Exhibit 12", false, "(Exhibit 12 at 5.)"},
        {5, 2, "Exhibit 12", false, "(Exhibit 12 at 5.)"},  // an end before the start cites one page
        {0, 0, "Exhibit 12", false, "(Exhibit 12 at 0.)"},
        {-1, 7, "Exhibit 12", false, "(Exhibit 12.)"},       // no pages: the title alone
        {2, 0, "[Untitled]", false, "([Untitled] at 2.)"},
        {3, 4, "Exhibit 12", true, "Exhibit 12 at 3-4"},
        {-1, -1, "Exhibit 12", true, "Exhibit 12"},
        {9, 10, "", false, "( at 9-10.)"},
        {-1, -1, "", false, "(.)"},
        {12, 130, "Deposition of A. Smith, Vol. 2", false, "(Deposition of A. Smith, Vol. 2 at 12-130.)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatPageCitation(row.start, row.end, row.title, row.bare), row.text);
    }
}

}  // namespace
