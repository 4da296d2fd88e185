/*
 * Checks partial-date comparison, date-range text and time conversion against fixed values. The
 * comparison runs from a table whose rows pair two dates with precision flags, and just the sign
 * of the result counts. The time test changes the process's TZ, so it restores the zone before it
 * compares a reset value with the system clock.
 */
#include "binderdb/partialdates.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

COleDateTime NullDate() {
    COleDateTime d;
    d.SetStatus(COleDateTime::null);
    return d;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(PartialDates, CompareAtPrecisions) {
    // nextDay is at 9:00, earlier on the clock than afternoon's 14:00, so the "later day first"
    // row passes only when the date decides.
    const COleDateTime morning(2010, 5, 5, 10, 0, 0), afternoon(2010, 5, 5, 14, 0, 0), nextDay(2010, 5, 6, 9, 0, 0);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // Each mask contains the bits of the coarser one: 7 lies within 31, and 31 within 63.
    const uint32_t day = 7, minute = 31, seconds = 63;
    struct Row {
        const char* name;
        COleDateTime first, second;
        uint32_t flags;
        // Null gives the second date no precision of its own. The two rows that set it compare the
        // same instant, so precision alone decides them.
        const uint32_t* secondFlags;
        int expected;
    } rows[] = {
        {"null before valid", NullDate(), morning, day, nullptr, -1},
        {"valid after invalid", morning, invalid, day, nullptr, 1},
        {"two nulls", NullDate(), invalid, minute, nullptr, 0},
        {"same day at day precision", morning, afternoon, day, nullptr, 0},
        {"hours at minute precision", morning, afternoon, minute, nullptr, -1},
        {"later day first", nextDay, afternoon, day, nullptr, 1},
        {"finer first is greater", morning, morning, minute, &day, 1},
        {"finer second is greater", morning, morning, day, &minute, -1},
        {"seconds differ", COleDateTime(2010, 5, 5, 10, 0, 5), COleDateTime(2010, 5, 5, 10, 0, 9), seconds, nullptr,
         -1},
        {"year only", COleDateTime(2009, 12, 31, 0, 0, 0), COleDateTime(2009, 1, 1, 0, 0, 0), 4, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Sign(ComparePartialDates(r.first, r.second, r.flags, r.secondFlags)), r.expected);
    }
}

TEST(PartialDates, DateRangeText) {
    const COleDateTime start(2011, 2, 3, 14, 5, 0), end(2011, 3, 4, 9, 30, 0);
    const char* date = "%m/%d/%Y";
    const char* dateTime = "%m/%d/%Y %H:%M";
    const COleDateTime null = NullDate();
    EXPECT_EQ(FormatDateRange(&start, &end, true, false, date, dateTime), "02/03/2011 14:05 to 03/04/2011");
    // A null start drops the " to " as well, leaving the end alone.
    EXPECT_EQ(FormatDateRange(&null, &end, true, true, date, dateTime), "03/04/2011 09:30");
    EXPECT_EQ(FormatDateRange(&start, nullptr, false, false, date, dateTime), "02/03/2011");
    EXPECT_EQ(FormatDateRange(nullptr, &null, false, false, date, dateTime), "");
}

TEST(PartialDates, TimeValueIsLocalTime) {
    {
        qvtest::ScopedEnv tz("TZ", "UTC0");  // POSIX rules: no zone files needed
        // localtime_r need not reread TZ by itself, so each change of TZ is followed by tzset.
        tzset();
        CTimeValue v;
        v.SetFromTime(1296741909);  // 2011-02-03 14:05:09 UTC
        EXPECT_EQ(v.year, 2011);
        EXPECT_EQ(v.month, 2);
        EXPECT_EQ(v.day, 3);
        EXPECT_EQ(v.hour, 14);
        EXPECT_EQ(v.minute, 5);
        EXPECT_EQ(v.second, 9);
        // POSIX offsets count westward, so -9 is nine hours east: 14:05 becomes 23:05 on the same
        // day.
        qvtest::ScopedEnv east("TZ", "JST-9");
        tzset();
        v.SetFromTime(1296741909);
        EXPECT_EQ(v.day, 3);
        EXPECT_EQ(v.hour, 23);
        // A count past the conversion's years leaves every field 0.
        v.SetFromTime(std::numeric_limits<time_t>::max());
        EXPECT_EQ(v.year, 0);
        EXPECT_EQ(v.month, 0);
        EXPECT_EQ(v.second, 0);
    }
    tzset();  // the process's own zone again
    // The clock may pass a minute or a year during Reset, so a match with either reading is
    // accepted.
    const time_t before = time(nullptr);
    const CTimeValue now = CTimeValue().Reset();
    const time_t after = time(nullptr);
    struct tm a {}, b {};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    EXPECT_TRUE(now.year == a.tm_year + 1900 || now.year == b.tm_year + 1900);
    EXPECT_TRUE(now.minute == a.tm_min || now.minute == b.tm_min);
}
