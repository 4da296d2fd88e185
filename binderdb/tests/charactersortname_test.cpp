// A character's sort name: the organisation for type 1, else the name
// wrangler's last-name-first form, logged through the process log.
#include "binderdb/charactersets.h"

#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

TEST(CharacterSortName, OrganisationOrTheWranglersName)
{
    // The name only labels a failure; the expected text is the last field.
    struct Row {
        const char* name;
        int32_t type;
        const char* first;
        const char* last;
        const char* expected;
    } rows[] = {
        {"both names", 0, "Ann", "Lee", "Lee, Ann"},
        {"first only", 0, "Ann", "", "Ann"},
        {"last only", 0, "", "Lee", "Lee"},
        {"blank first name counts, then is trimmed", 0, "   ", "Lee", "Lee,"},
        {"neither", 0, "", "", ""},
        {"an organisation", 1, "Ann", "Lee", "Acme"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CCharacterBasicInfo info;
        info.Type = row.type;
        info.FirstName = row.first;
        info.LastName = row.last;
        // Every row has an organisation, the persons too. The row with neither name must therefore
        // give an empty text, which shows that a person never falls back to the organisation.
        info.Organization = "Acme";
        EXPECT_EQ(info.GetSortName(), row.expected);
    }
}

TEST(CharacterSortName, TheWranglerLogsTheRequestAndTheName)
{
    // The watch has to be in place before the name is asked for, because the lines are written
    // during that call.
    qvtest::LogWatch log(0);
    CCharacterBasicInfo info;
    info.FirstName = "Ann";
    info.LastName = "Quinlan-Lee";
    ASSERT_EQ(info.GetSortName(), "Quinlan-Lee, Ann");
    const std::string text = log.Text();
    // The request is logged with its parts before they are joined, and the result on a line of its
    // own.
    EXPECT_NE(text.find("GetNameString fmt:1 first:Ann last:Quinlan-Lee"), std::string::npos) << text;
    EXPECT_NE(text.find("GetNameString namestring:Quinlan-Lee, Ann"), std::string::npos) << text;
}
