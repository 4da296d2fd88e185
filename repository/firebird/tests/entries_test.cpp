/*
 * Checks the helpers that fill list entries, and the entries' initial values, without a database.
 * Each test calls a function or makes an entry directly and compares the result, so the tests
 * share no state and can run in any order.
 */
#include "repository/firebird/entries.h"

#include <gtest/gtest.h>

using QVFC::LString;

TEST(ListEntries, DisplayNameTable)
{
    // The names are joined with one blank and trimmed at both ends, and the address is used only
    // if nothing is left. Blanks inside stay: the padded row keeps one after Ann, the joining one
    // and one before Lee, three in all.
    const struct {
        const char* name;
        const char* first;
        const char* last;
        const char* email;
        const char* expected;
    } rows[] = {
        {"both names", "Ann", "Lee", "ann@x", "Ann Lee"},
        {"last name only, no leading blank", "", "Lee", "ann@x", "Lee"},
        {"first name only", "Ann", "", "ann@x", "Ann"},
        {"no names: the address", "", "", "ann@x", "ann@x"},
        {"blank names: the address", " \t", "  ", "ann@x", "ann@x"},
        {"names padded", "  Ann ", " Lee\r\n", "", "Ann   Lee"},
        {"nothing at all", "", "", "", ""},
        {"high bytes end the trim", "\xa0Zoe", "", "x", "\xa0Zoe"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(QVDB::FormDisplayName(r.first, r.last, r.email), r.expected);
    }
}

TEST(ListEntries, QuarrelUidHoldsTheNumber)
{
    EXPECT_TRUE(QVDB::QuarrelUid(0).IsEmpty());
    const QVFC::LIdent uid = QVDB::QuarrelUid(300);
    ASSERT_EQ(uid.GetLength(), 4);
    // The number is stored in four bytes, lowest first: 300 is 0x012c, hence 2c 01 00 00. A
    // negative number keeps its bit pattern, so -1 gives four ff bytes.
    EXPECT_EQ(uid.ToHex(), "2c010000");
    EXPECT_EQ(uid.AsNumber(), 300u);
    EXPECT_EQ(QVDB::QuarrelUid(-1).ToHex(), "ffffffff");
}

TEST(ListEntries, FirstCharacter)
{
    EXPECT_EQ(QVDB::FirstCharacter("Active"), 'A');
    EXPECT_EQ(QVDB::FirstCharacter(""), '\0');
}

// New entries start empty: no identifier, text, number or date.
TEST(ListEntries, NewEntriesAreEmpty)
{
    // Declared without an initialiser, so the values come from the type itself. The empty
    // parentheses used below could also zero plain members.
    const QVDB::SUserEntryEx user;
    EXPECT_TRUE(user.uid.IsEmpty());
    EXPECT_EQ(user.state, '\0');
    EXPECT_TRUE(user.lastLogin.IsEmpty());
    EXPECT_FALSE(user.loggedIn);
    EXPECT_TRUE(QVDB::SCaseUserEntry().date.IsEmpty());
    EXPECT_EQ(QVDB::SCaseUserEntry().state, 0);
    EXPECT_EQ(QVDB::SCaseEntry().state, 0);
    EXPECT_EQ(QVDB::SCaseEntry().catalog, "");
    EXPECT_EQ(QVDB::SQuarrelEntry().type, 0);
    EXPECT_EQ(QVDB::SPermissionEntry().state, 0);
    EXPECT_EQ(QVDB::SRoleEntry().number, 0);
    EXPECT_EQ(QVDB::SServiceEntry().type, '\0');
    EXPECT_TRUE(QVDB::SSessionEntry().beuid.IsEmpty());
}
