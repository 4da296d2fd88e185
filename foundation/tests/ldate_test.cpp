#include "foundation/ldate.h"
#include "foundation/msstrftime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

using QVFC::LDate;
using QVFC::LString;

namespace {

// 1995-03-14 12:41:29 UTC, a Tuesday.
constexpr int32_t kTuesday = 795184889;
// 2005-01-04 03:05:09 UTC: single-digit fields for the "#" forms.
constexpr int32_t kJanuary = 1104807909;

// Runs each test in a fixed zone and puts the caller's TZ back afterwards.
class LDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        UseZone("UTC0");
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* tz) { setenv("TZ", tz, 1); }

private:
    std::optional<std::string> m_saved;
};

// New York with the daylight-saving rules of the 1990s.
constexpr char kNewYork[] = "EST5EDT,M4.1.0,M10.5.0";

}  // namespace

TEST_F(LDateTest, EmptyDateIsTimeZero)
{
    EXPECT_TRUE(LDate(0).IsEmpty());
    LDate d(kTuesday);
    EXPECT_FALSE(d.IsEmpty());
    EXPECT_TRUE(d.IsSet());
    d.MakeEmpty();
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.Year(), 1970);
    EXPECT_TRUE(d.IsSet());
    EXPECT_FALSE(LDate().IsEmpty());  // now
}

TEST_F(LDateTest, FieldsOfLocalTime)
{
    const LDate d(kJanuary);
    EXPECT_EQ(d.Year(), 2005);
    EXPECT_EQ(d.Month(), 0);  // January
    EXPECT_EQ(d.Day(), 4);
    EXPECT_EQ(d.Hour(), 3);
    EXPECT_EQ(d.Minute(), 5);
    EXPECT_EQ(d.Second(), 9);

    UseZone(kNewYork);
    const LDate ny(kJanuary);
    EXPECT_EQ(ny.Day(), 3);
    EXPECT_EQ(ny.Hour(), 22);
    EXPECT_EQ(ny.GetUniversal().tm_hour, 3);
    EXPECT_EQ(ny.GetLocal().tm_isdst, 0);
    EXPECT_EQ(LDate(kTuesday + 30 * 86400).GetLocal().tm_isdst, 1);
}

// SetTime reloads TZ from the environment, copies included.
TEST_F(LDateTest, SetTimeReloadsZone)
{
    const LDate utc(kTuesday);
    UseZone(kNewYork);
    LDate copy(utc);
    EXPECT_EQ(utc.Hour(), 12);
    EXPECT_EQ(copy.Hour(), 7);
    UseZone("JST-9");
    copy.SetTime(kTuesday);
    EXPECT_EQ(copy.Hour(), 21);
    LDate assigned;
    assigned.Assign(utc);
    EXPECT_EQ(assigned.Hour(), 21);
    EXPECT_EQ(assigned, utc);
}

TEST_F(LDateTest, BrokenDownFieldsAreNormalised)
{
    EXPECT_EQ(LDate(95, 2, 14, 12, 41, 29, 0).GetTime(), kTuesday);
    // month 12 is January of the next year; day 0 the last of the month before
    EXPECT_EQ(LDate(104, 12, 4, 3, 5, 9, 0).GetTime(), kJanuary);
    const LDate leap(100, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(leap.Month(), 1);
    EXPECT_EQ(leap.Day(), 29);
    // One second before the epoch is a real time, not mktime's failure value.
    EXPECT_EQ(LDate(69, 11, 31, 23, 59, 59, 0).GetTime(), -1);

    UseZone(kNewYork);
    EXPECT_EQ(LDate(95, 2, 14, 7, 41, 29, -1).GetTime(), kTuesday);
}

// Beyond the 32-bit range the value is clamped to the nearest end.
TEST_F(LDateTest, OutOfRangeClamps)
{
    EXPECT_EQ(LDate(200, 0, 1, 0, 0, 0, 0).GetTime(), INT32_MAX);
    EXPECT_EQ(LDate(-100, 0, 1, 0, 0, 0, 0).GetTime(), INT32_MIN);
    EXPECT_EQ(LDate(INT_MAX, 0, 1, 0, 0, 0, 0).GetTime(), INT32_MAX);
    const LDate first(INT32_MIN);
    EXPECT_EQ(first.Year(), 1901);
    EXPECT_EQ(first.Month(), 11);
    EXPECT_EQ(first.Day(), 13);
    EXPECT_EQ(LDate(INT32_MAX).Year(), 2038);
}

TEST_F(LDateTest, ComparesTimeValues)
{
    const LDate a(100);
    const LDate b(200);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == LDate(100));
    EXPECT_TRUE(LDate(-5) < LDate(0));
}

TEST_F(LDateTest, FormatsLocalTime)
{
    const LDate d(kTuesday);
    EXPECT_EQ(d.FormatLong(), "Tuesday, March 14, 1995, 12:41:29");
    EXPECT_EQ(d.Format("%Y-%m-%d %H:%M:%S"), "1995-03-14 12:41:29");
    EXPECT_EQ(d.Format(""), "");
    EXPECT_EQ(d.Format(nullptr), "");
    UseZone(kNewYork);
    EXPECT_EQ(LDate(kTuesday).FormatLong(), "Tuesday, March 14, 1995, 07:41:29");
    // cut to 255 characters
    const std::string big(300, 'x');
    EXPECT_EQ(d.Format((big + "%Y").c_str()), big.substr(0, 255));
}

// The Windows "#" flag: long forms for c and x, no leading zeros on numbers,
// ignored elsewhere (where glibc would change case).
TEST_F(LDateTest, WindowsHashFlag)
{
    const LDate d(kJanuary);
    const struct tm& t = d.GetLocal();
    const struct {
        const char* pattern;
        const char* expected;
    } rows[] = {
        {"%#c", "Tuesday, January 04, 2005, 03:05:09"},
        {"%#x", "Tuesday, January 04, 2005"},
        {"%#d|%#H|%#I|%#j|%#m|%#M|%#S", "4|3|3|4|1|5|9"},
        {"%#U|%#w|%#W|%#y|%#Y", "1|2|1|5|2005"},
        {"%d|%H|%j|%m|%y", "04|03|004|01|05"},
        {"%#a %#A %#b %#B %#p %#Z %#%", "Tue Tuesday Jan January AM UTC %"},
        {"%c", "Tue Jan  4 03:05:09 2005"},
        {"%x|%X", "01/04/05|03:05:09"},
        {"100%% %", "100% %"},
        {"%p", "AM"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pattern);
        EXPECT_EQ(QVFC::MsStrftime(r.pattern, t), r.expected);
    }
}
