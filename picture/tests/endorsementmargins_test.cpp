// Endorsement margins: kept in inches whatever the object holds, read back,
// and the test that tells margin text from page content.
#include "picture/endorsementmargins.h"

#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

class EndorsementMarginsTest : public SettingsTest {};

TEST_F(EndorsementMarginsTest, SavesInchesAndReadsThemBack)
{
    CEndorsementTextMargins fresh;
    EXPECT_EQ(fresh.GetTopPoints(), 144.0);  // defaults 2, 2, 0, 0 inches
    EXPECT_EQ(fresh.GetLeftPoints(), 0.0);

    CEndorsementTextMargins m;
    m.SetMargins(2.0, 2.0, 0.5, 0.25);
    ASSERT_TRUE(m.Save());
    m.ConvertToPoints();
    m.ConvertToPoints();  // once only
    EXPECT_EQ(m.GetTopPoints(), 144.0);
    EXPECT_EQ(m.GetBottomPoints(), 144.0);
    EXPECT_EQ(m.GetLeftPoints(), 36.0);
    EXPECT_EQ(m.GetRightPoints(), 18.0);
    EXPECT_EQ(m.GetRightMargin(), 18.0);
    // A save in points still writes inches.
    m.SetMargins(144.0, 72.0, 36.0, 18.0);
    ASSERT_TRUE(m.Save());
    std::string text;
    m.GetString(CEndorsementTextMargins::kBottomName, text, "", 255);
    EXPECT_EQ(text, "1");
    m.GetString(CEndorsementTextMargins::kRightName, text, "", 255);
    EXPECT_EQ(text, "0.25");

    CEndorsementTextMargins back;
    ASSERT_TRUE(back.Load());
    EXPECT_FALSE(back.InPointsMode());
    EXPECT_EQ(back.GetTopMargin(), 144.0);
    EXPECT_EQ(back.GetBottomMargin(), 72.0);
    EXPECT_EQ(back.GetLeftMargin(), 36.0);
    EXPECT_EQ(back.GetRightMargin(), 18.0);

    // A text that is no number loads as 0.
    ASSERT_TRUE(back.WriteString(CEndorsementTextMargins::kTopName, "wide"));
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetTopPoints(), 0.0);
}

// Margin text lies wholly inside one band; text that reaches into the page
// body is content, whichever margin it starts in.
TEST(EndorsementMargins, MarginTextLiesWhollyInsideOneBand)
{
    CEndorsementTextMargins m;
    m.SetMargins(1.0, 1.0, 0.5, 0.5);  // 72, 72, 36, 36 points
    const EndorsementBox letter{0, 0, 612, 792};
    struct Case {
        const char* name;
        EndorsementBox text;
        bool margin;
    } cases[] = {
        {"top band", {100, 730, 400, 780}, true},
        {"bottom band", {100, 10, 400, 60}, true},
        {"left band", {5, 300, 30, 500}, true},
        {"right band", {580, 300, 610, 500}, true},
        {"corners given the other way round", {400, 780, 100, 730}, true},
        {"body", {100, 300, 400, 500}, false},
        {"from the top band into the body", {100, 600, 400, 780}, false},
        {"from the bottom band into the body", {100, 10, 400, 200}, false},
        {"a full-width line in the body", {0, 400, 612, 412}, false},
        {"edge of the top band", {100, 720, 400, 792}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.IsMarginText(letter, c.text), c.margin);
    }
    // Without left and right margins there are no side bands.
    CEndorsementTextMargins noSides;
    EXPECT_FALSE(noSides.IsMarginText(letter, {0, 300, 1, 500}));
    EXPECT_TRUE(noSides.IsMarginText(letter, {100, 700, 400, 790}));
}
