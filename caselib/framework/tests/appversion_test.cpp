/*
 * Checks bnd::SplitAppVersion against a table of strings and their expected four numbers, tagging
 * each failed check with its input.
 */
#include "caselib/framework/appversion.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
    const char* text;
    int major, minor, build, revision;
};

TEST(AppVersion, SplitsDottedFieldsAndKeepsTheLastAsRevision)
{
    // Of five fields the fourth is dropped, and a field that starts with a letter, like "x9",
    // counts as 0.
    const VersionCase cases[] = {
        {"5.5.1.149", 5, 5, 1, 149},
        {"5.5.1.", 5, 5, 1, 0},
        {"7", 0, 0, 0, 7},
        {"", 0, 0, 0, 0},
        {"1.2.3.4.5", 1, 2, 3, 5},
        {"2.x9.3", 2, 0, 0, 3},
    };
    for (const auto& c : cases) {
        const auto n = bnd::SplitAppVersion(c.text);
        EXPECT_EQ(n.major, c.major) << c.text;
        EXPECT_EQ(n.minor, c.minor) << c.text;
        EXPECT_EQ(n.build, c.build) << c.text;
        EXPECT_EQ(n.revision, c.revision) << c.text;
    }
}

}  // namespace
