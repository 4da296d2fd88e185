/*
 * Checks that CAnnotIssueCheckList reports its ticked issues, tells whether they differ from the
 * stored choice, and picks a primary issue.
 */
#include "caselib/reports/issuechecklist.h"

#include <gtest/gtest.h>

TEST(IssueCheckList, TickedIssuesComparedWithTheStoredChoice) {
    CAnnotIssueCheckList list;
    for (int32_t id : {4, 9, 2, 7})
        list.AddIssue(id);
    list.SetTicked(2, true);
    list.SetTicked(4, true);
    // The 99 must vanish, as the call replaces the vector's contents. Results follow the order of
    // adding, so 4 precedes 2 although 2 was ticked first.
    std::vector<int32_t> ids{99};
    bool changed = false;
    // A new annotation has no stored choice: always changed.
    list.GetCheckedIssueIds(ids, &changed);
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 2}));
    EXPECT_TRUE(changed);

    struct Case {
        std::vector<int32_t> stored;
        bool changed;
    };
    // Stored order does not matter; a missing, extra or swapped id does.
    const Case cases[] = {{{2, 4}, false}, {{4, 2}, false}, {{4}, true}, {{4, 2, 7}, true}, {{4, 7}, true}};
    for (const Case& c : cases) {
        list.SetStoredIssueIds(c.stored);
        list.GetCheckedIssueIds(ids, &changed);
        EXPECT_EQ(changed, c.changed) << c.stored.size();
    }
    list.GetCheckedIssueIds(ids);  // no flag asked
    EXPECT_EQ(ids.size(), 2u);
}

TEST(IssueCheckList, ThePrimaryIsTheLastMarkedElseTheFirstTicked) {
    CAnnotIssueCheckList list;
    list.AddIssue(4);
    list.AddIssue(9, true);
    list.AddIssue(2, true);
    EXPECT_EQ(list.GetPrimaryIssueId(), 9);
    list.MarkPrimary(2);
    // The later mark wins, even though 4 was added unticked.
    list.MarkPrimary(4);
    EXPECT_EQ(list.GetPrimaryIssueId(), 4);

    CAnnotIssueCheckList none;
    none.AddIssue(4);
    EXPECT_EQ(none.GetPrimaryIssueId(), -1);
}
