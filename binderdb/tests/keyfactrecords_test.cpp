// The key-fact records without a database: validation, date ranges and
// ordering, equality.
#include "binderdb/keyfactsets.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

namespace {

COleDateTime Date(int y, int m, int d, int h = 0, int min = 0) {
    COleDateTime date;
    date.SetDateTime(y, m, d, h, min, 0);
    return date;
}

COleDateTime Null() {
    COleDateTime date;
    date.SetStatus(COleDateTime::null);
    return date;
}

TEST(KeyFactRecords, ValidateTitlesAndDates) {
    struct Case {
        const char* name;
        size_t titleLength;
        COleDateTime start, end;
        int32_t flags;
        int result;
        const char* message;
    };
    const std::string endBefore = "End Date cannot be before the Start Date. Please try again.";
    const std::string noStart = "End Date cannot be defined without a Start Date. Please try again.";
    const std::string badTitle = "The title field must not be empty and must be shorter than 255 characters.";
    const Case cases[] = {
        {"empty title", 0, Null(), Null(), 0, 1, badTitle.c_str()},
        {"256 characters", 256, Null(), Null(), 0, 1, badTitle.c_str()},
        {"255 characters", 255, Null(), Null(), 0, 0, ""},
        {"start only", 5, Date(2009, 3, 1), Null(), 0, 0, ""},
        {"end before start, minutes", 5, Date(2009, 3, 1, 10, 0), Date(2009, 3, 1, 9, 59), 3, 2, endBefore.c_str()},
        {"same day, one time bit", 5, Date(2009, 3, 1, 10, 0), Date(2009, 3, 1, 9, 59), 1, 0, ""},
        {"end a day early", 5, Date(2009, 3, 2), Date(2009, 3, 1), 0, 2, endBefore.c_str()},
        {"end without start", 5, Null(), Date(2009, 3, 1), 0, 2, noStart.c_str()},
    };
    for (const Case& c : cases) {
        CKeyFactInfo info;
        info.Title.assign(c.titleLength, 'x');
        info.Date = c.start;
        info.EndDate = c.end;
        info.DateTimeFlags = c.flags;
        std::string message;
        EXPECT_EQ(info.Validate(message), c.result) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    // A new record: the dates null, the title empty.
    CKeyFactInfo fresh;
    std::string message;
    EXPECT_EQ(fresh.Validate(message), 1);
    EXPECT_EQ(fresh.Date.GetStatus(), COleDateTime::null);
    EXPECT_EQ(fresh.KeyFactId, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.UserId, 1u);
    EXPECT_EQ(fresh.m_nFull, 1);
}

TEST(KeyFactRecords, DateRangesOrderAndEquality) {
    CKeyFactInfo a;
    a.Title = "a";
    a.Date = Date(2009, 3, 1, 14, 5);
    a.DateTimeFlags = CKeyFactBasicInfo::kStartHasTime;
    EXPECT_EQ(a.GetDateRangeText(), "Mar 01, 2009 2:05PM");
    a.EndDate = Date(2009, 4, 2);
    EXPECT_EQ(a.GetDateRangeText(), "Mar 01, 2009 2:05PM to Apr 02, 2009");
    CKeyFactInfo endOnly;
    endOnly.EndDate = Date(2010, 1, 9);
    EXPECT_EQ(endOnly.GetDateRangeText(), "Jan 09, 2010");
    EXPECT_EQ(CKeyFactInfo().GetDateRangeText(), "");

    // No date sorts first; the same day with a time sorts after the bare day.
    CKeyFactInfo day = a;
    day.DateTimeFlags = 0;
    EXPECT_LT(CKeyFactInfo().CompareDates(a), 0);
    EXPECT_GT(a.CompareDates(day), 0);
    EXPECT_LT(day.CompareDates(a), 0);
    CKeyFactInfo laterEnd = a;
    laterEnd.EndDate = Date(2009, 4, 3);
    EXPECT_LT(a.CompareDates(laterEnd), 0);

    CKeyFactInfo b = a;
    EXPECT_TRUE(a.IsEqual(b));
    b.SetDescription("other");
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(static_cast<const CKeyFactBasicInfo&>(a).IsEqual(b));
    b = a;
    b.Title = "A";  // case counts
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(KeyFactRecords, ABasicRecordsFullMembersAreAMisuse) {
    CKeyFactInfo basic;
    basic.m_nFull = 0;
    basic.SetDescription("kept");
    const qvtest::LogWatch log;
    EXPECT_EQ(basic.Description(), "kept");
    EXPECT_FALSE(basic.IsUndisputed());
    const std::string text = log.Text();
    EXPECT_NE(text.find("CKeyFactInfo::Description: CKeyFactInfo object used without proper init/open."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("CKeyFactInfo::IsUndisputed: CKeyFactInfo object used without proper init/open."),
              std::string::npos);
}

TEST(KeyFactRecords, DateXmlAttributes) {
    EXPECT_EQ(FormatDateXmlAttributes(Null(), true), "Year=\"\" Month=\"\" Day=\"\" Hour=\"\" Minute=\"\" Second=\"\"");
    EXPECT_EQ(FormatDateXmlAttributes(Date(2001, 2, 3, 4, 5), true),
              "Year=\"2001\" Month=\"2\" Day=\"3\" Hour=\"4\" Minute=\"5\" Second=\"0\"");
}

}  // namespace
