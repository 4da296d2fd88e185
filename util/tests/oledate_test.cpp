// OLE dates: the breakdown into fields (the classic edge dates, 1900 not a
// leap year, rounding to the second), the way back, formatting with the
// Windows "%#" forms, parsing (numeric dates in the user's date order) and
// COleDateTime's status.
#include "util/oledate.h"

#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <locale.h>
#include <optional>
#include <cmath>
#include <string>

namespace {

struct FieldsRow {
    const char* name;
    double date;
    int32_t year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

TEST(OleDate, FieldsOfEdgeDates)
{
    const FieldsRow rows[] = {
        {"zero is a Saturday", 0.0, 1899, 12, 30, 0, 0, 0, 7, 364},
        {"2.5 is noon", 2.5, 1900, 1, 1, 12, 0, 0, 2, 1},
        {"negative counts time forward", -1.25, 1899, 12, 29, 6, 0, 0, 6, 363},
        {"28 February 1900", 60.0, 1900, 2, 28, 0, 0, 0, 4, 59},
        {"1900 has no 29 February", 61.0, 1900, 3, 1, 0, 0, 0, 5, 60},
        {"29 February 2000", 36585.0, 2000, 2, 29, 0, 0, 0, 3, 60},
        {"1 March 2000", 36586.0, 2000, 3, 1, 0, 0, 0, 4, 61},
        {"31 December 2000", 36891.0, 2000, 12, 31, 0, 0, 0, 1, 366},
        {"rounds up to the next day", 0.999999, 1899, 12, 31, 0, 0, 0, 1, 365},
        {"first valid day", -657434.0, 100, 1, 1, 0, 0, 0, 6, 1},
        {"last valid day", 2958465.0, 9999, 12, 31, 0, 0, 0, 6, 365},
        {"time of day", 36526.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 2000, 1, 1, 13, 45, 30, 7, 1},
        {"2100 is not leap", 73110.0, 2100, 3, 1, 0, 0, 0, 2, 60},
    };
    for (const FieldsRow& row : rows) {
        SCOPED_TRACE(row.name);
        OleDateFields f{};
        ASSERT_TRUE(OleDateToFields(row.date, f));
        EXPECT_EQ(f.year, row.year);
        EXPECT_EQ(f.month, row.month);
        EXPECT_EQ(f.day, row.day);
        EXPECT_EQ(f.hour, row.hour);
        EXPECT_EQ(f.minute, row.minute);
        EXPECT_EQ(f.second, row.second);
        EXPECT_EQ(f.dayOfWeek, row.dayOfWeek);
        EXPECT_EQ(f.dayOfYear, row.dayOfYear);
    }
}

// Outside the range the fields stay as they were.
TEST(OleDate, OutOfRangeLeavesFieldsAlone)
{
    for (double date : {2958466.0, -657435.0, std::nan("")}) {
        SCOPED_TRACE(date);
        OleDateFields f{};
        f.year = 1234;
        EXPECT_FALSE(OleDateToFields(date, f));
        EXPECT_EQ(f.year, 1234);
        EXPECT_EQ(GetOleDateYear(date), 0);
    }
    EXPECT_EQ(GetOleDateYear(36585.0), 2000);
    EXPECT_EQ(GetOleDateMonth(36585.0), 2);
    EXPECT_EQ(GetOleDateDay(36585.0), 29);
    EXPECT_EQ(GetOleDateHour(2.75), 18);
    EXPECT_EQ(GetOleDateMinute(2.5 + 90 / 86400.0), 1);
}

// Fields to date and back, over every day of a few years.
TEST(OleDate, FieldsRoundTrip)
{
    for (double d = 36000.0; d < 37500.0; d += 1.0) {
        OleDateFields f{};
        ASSERT_TRUE(OleDateToFields(d + 0.25, f));
        double back = 0;
        ASSERT_TRUE(FieldsToOleDate(f, back));
        ASSERT_NEAR(back, d + 0.25, 1e-9) << d;
    }
    OleDateFields f{};
    ASSERT_TRUE(OleDateToFields(-1.25, f));
    double back = 0;
    ASSERT_TRUE(FieldsToOleDate(f, back));
    EXPECT_DOUBLE_EQ(back, -1.25);
    f.day = 30;
    f.month = 2;
    EXPECT_FALSE(FieldsToOleDate(f, back));
}

TEST(OleDate, FieldsToCTm)
{
    OleDateFields f{};
    ASSERT_TRUE(OleDateToFields(36526.5, f));
    const struct tm t = FieldsToCTm(f);
    EXPECT_EQ(t.tm_year, 100);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    EXPECT_EQ(t.tm_hour, 12);
    EXPECT_EQ(t.tm_wday, 6);
    EXPECT_EQ(t.tm_yday, 0);
}

TEST(OleDate, FormatIsoAndWindowsForms)
{
    char buffer[31];
    ASSERT_TRUE(FormatOleDateIso(36526.5, buffer));
    EXPECT_STREQ(buffer, "2000-01-01 12:00:00");
    EXPECT_EQ(FormatOleDate(34772.52186, "%#m/%#d/%Y"), "3/14/1995");
    EXPECT_EQ(FormatOleDate(34772.52186, "%#c"), "Tuesday, March 14, 1995, 12:31:29");
    char small[5];
    ASSERT_TRUE(FormatOleDate(36526.5, "%Y-%m-%d", small, sizeof small));
    EXPECT_STREQ(small, "2000");  // cut to fit
}

struct ParseRow {
    const char* text;
    int32_t year, month, day, hour, minute, second;
};

// The numeric forms below are month first: the C locale's order.
TEST(OleDate, ParseAcceptedForms)
{
    const qvtest::ScopedEnv c("LC_ALL", "C");
    const ParseRow rows[] = {
        {"2000-01-31", 2000, 1, 31, 0, 0, 0},
        {"2000-01-31 13:45:30", 2000, 1, 31, 13, 45, 30},
        {"2000-01-31T13:45", 2000, 1, 31, 13, 45, 0},
        {"1/31/2000", 2000, 1, 31, 0, 0, 0},
        {"1/31/00 1:05 PM", 2000, 1, 31, 13, 5, 0},
        {"12/31/99 12:00:01 am", 1999, 12, 31, 0, 0, 1},
        {"3-14-1995", 1995, 3, 14, 0, 0, 0},
        {"3.14.1995", 1995, 3, 14, 0, 0, 0},
        {"31 January 2000", 2000, 1, 31, 0, 0, 0},
        {"January 31, 2000", 2000, 1, 31, 0, 0, 0},
        {"jan 31 2000 8 pm", 2000, 1, 31, 20, 0, 0},
        {"31-Jan-2000", 2000, 1, 31, 0, 0, 0},
        {"Tuesday, March 14, 1995, 12:41:29", 1995, 3, 14, 12, 41, 29},
        {"Tuesday, March 14, 1995", 1995, 3, 14, 0, 0, 0},
        {"  2000-02-29  ", 2000, 2, 29, 0, 0, 0},
        {"13:45", 1899, 12, 30, 13, 45, 0},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.text);
        double date = -1;
        ASSERT_TRUE(OleDateFromText(date, row.text));
        OleDateFields f{};
        ASSERT_TRUE(OleDateToFields(date, f));
        EXPECT_EQ(f.year, row.year);
        EXPECT_EQ(f.month, row.month);
        EXPECT_EQ(f.day, row.day);
        EXPECT_EQ(f.hour, row.hour);
        EXPECT_EQ(f.minute, row.minute);
        EXPECT_EQ(f.second, row.second);
    }
}

TEST(OleDate, ParseRejectsOtherTexts)
{
    const qvtest::ScopedEnv c("LC_ALL", "C");
    for (const char* text : {"", "   ", "hello", "2000-02-30", "1900-02-29", "13/1/2000", "1/1/2000 25:00",
                             "1/1/2000 10:61", "13 pm", "2000-01-01 10:00 extra", "Smarch 3 2000", "1/2",
                             "99999999", "1/1/2000 #", "0 am", "1/1/ 100 1:0PM", "12/31/9999 1:00 PM"}) {
        SCOPED_TRACE(text);
        double date = 5.0;
        EXPECT_FALSE(OleDateFromText(date, text));
        EXPECT_EQ(date, 0.0);
    }
    double date = 5.0;
    EXPECT_FALSE(OleDateFromText(date, nullptr));
}

// The process locale does not change how texts are read or written.
TEST(OleDate, ParseAndFormatIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; then C stays
    double date = 0;
    EXPECT_TRUE(OleDateFromText(date, "March 14, 1995"));
    EXPECT_EQ(FormatOleDate(date, "%#x"), "Tuesday, March 14, 1995");
    std::setlocale(LC_ALL, saved.c_str());
}

// The date forms of real locales (glibc's D_FMT texts) and the order each
// gives; month first when a form does not tell.
TEST(OleDate, DateOrderOfLocaleForms)
{
    const struct {
        const char* form;
        OleDateOrder order;
    } rows[] = {
        {"%m/%d/%y", OleDateOrder::MonthDayYear},    // C, en_US
        {"%d/%m/%y", OleDateOrder::DayMonthYear},    // en_GB
        {"%d.%m.%Y", OleDateOrder::DayMonthYear},    // de_DE
        {"%e/%m/%y", OleDateOrder::DayMonthYear},    // day without padding
        {"%Od/%Om/%Ey", OleDateOrder::DayMonthYear}, // alternative digits
        {"%-d.%-m.%Y", OleDateOrder::DayMonthYear},  // flags
        {"%Y-%m-%d", OleDateOrder::YearMonthDay},    // sv_SE
        {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", OleDateOrder::YearMonthDay},  // ja_JP
        {"%D", OleDateOrder::MonthDayYear},
        {"%F", OleDateOrder::YearMonthDay},
        {"%Y", OleDateOrder::MonthDayYear},
        {"", OleDateOrder::MonthDayYear},
        {"%", OleDateOrder::MonthDayYear},
        {nullptr, OleDateOrder::MonthDayYear},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form ? row.form : "(null)");
        EXPECT_EQ(OleDateOrderOfFormat(row.form), row.order);
    }
}

namespace {

struct OrderScope {
    explicit OrderScope(std::optional<OleDateOrder> order) { SetOleDateOrder(order); }
    ~OrderScope() { SetOleDateOrder(std::nullopt); }
};

// The date of a text, as "y-m-d", or "refused".
std::string ParsedDay(const char* text)
{
    double date = 0;
    if (!OleDateFromText(date, text))
        return "refused";
    OleDateFields f{};
    OleDateToFields(date, f);
    return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day);
}

}  // namespace

// A numeric date is read in the user's order, and only in it: an impossible
// day is refused, not read another way. ISO and month names are the same in
// every order.
TEST(OleDate, NumericDatesFollowTheUserOrder)
{
    const qvtest::ScopedEnv c("LC_ALL", "C");
    {
        const OrderScope dayFirst(OleDateOrder::DayMonthYear);
        EXPECT_EQ(ParsedDay("31/1/2000"), "2000-1-31");
        EXPECT_EQ(ParsedDay("2.3.04 10:15"), "2004-3-2");
        EXPECT_EQ(ParsedDay("1/31/2000"), "refused");
        EXPECT_EQ(ParsedDay("2000-01-31"), "2000-1-31");
        EXPECT_EQ(ParsedDay("January 2, 2000"), "2000-1-2");
    }
    {
        const OrderScope yearFirst(OleDateOrder::YearMonthDay);
        EXPECT_EQ(ParsedDay("00/1/31"), "2000-1-31");
        EXPECT_EQ(ParsedDay("99.12.31"), "1999-12-31");
    }
    // Back to the locale's: C is month first, and so is a locale that is
    // not installed.
    EXPECT_EQ(UserOleDateOrder(), OleDateOrder::MonthDayYear);
    EXPECT_EQ(ParsedDay("2/3/2004"), "2004-2-3");
    const qvtest::ScopedEnv missing("LC_ALL", "xx_QQ.UTF-8");
    EXPECT_EQ(UserOleDateOrder(), OleDateOrder::MonthDayYear);
}

// The order comes from the environment's locale for dates, not from the
// process locale. A day-first locale is made with localedef when none is
// installed (LOCPATH points the C library at it).
TEST(OleDate, DayFirstLocaleFromTheEnvironment)
{
    qvtest::TempDir dir("oledate-locale-");
    std::optional<qvtest::ScopedEnv> locPath;
    const char* name = nullptr;
    for (const char* installed : {"en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (locale_t loc = newlocale(LC_TIME_MASK, installed, static_cast<locale_t>(0))) {
            freelocale(loc);
            name = installed;
            break;
        }
    }
    if (!name) {
        if (!qvtest::ToolAvailable("localedef") ||
            !qvtest::RunTool({"localedef", "-i", "en_GB", "-f", "UTF-8", dir.Path() + "/en_GB.UTF-8"}))
            GTEST_SKIP() << "no day-first locale is installed and localedef cannot make one";
        locPath.emplace("LOCPATH", dir.Path().c_str());
        name = "en_GB.UTF-8";
    }
#ifdef __SANITIZE_ADDRESS__
    // The C library keeps the search path of a locale it loaded from
    // LOCPATH for good; that is not ours to free.
    __lsan::ScopedDisabler keptByTheCLibrary;
#endif
    const qvtest::ScopedEnv all("LC_ALL", nullptr);
    const qvtest::ScopedEnv time("LC_TIME", name);
    EXPECT_EQ(UserOleDateOrder(), OleDateOrder::DayMonthYear);
    EXPECT_EQ(ParsedDay("31/1/2000"), "2000-1-31");
    EXPECT_EQ(ParsedDay("1/31/2000"), "refused");
    // LC_ALL comes before LC_TIME.
    const qvtest::ScopedEnv over("LC_ALL", "C");
    EXPECT_EQ(ParsedDay("1/31/2000"), "2000-1-31");
}

TEST(COleDateTime, StatusAndParts)
{
    COleDateTime zero;
    EXPECT_EQ(zero.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(zero.GetDate(), 0.0);
    EXPECT_EQ(zero.GetDayOfWeek(), 7);

    COleDateTime d(2000, 2, 29, 13, 5, 9);
    ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(d.GetYear(), 2000);
    EXPECT_EQ(d.GetMonth(), 2);
    EXPECT_EQ(d.GetDay(), 29);
    EXPECT_EQ(d.GetHour(), 13);
    EXPECT_EQ(d.GetMinute(), 5);
    EXPECT_EQ(d.GetSecond(), 9);
    EXPECT_EQ(d.GetDayOfYear(), 60);
    EXPECT_EQ(d.Format("%#d.%#m.%Y %H:%M"), "29.2.2000 13:05");

    COleDateTime bad(2001, 2, 29, 0, 0, 0);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(bad.GetYear(), -1);
    EXPECT_EQ(bad.Format(), "Invalid DateTime");
    EXPECT_EQ(COleDateTime(3e6).GetStatus(), COleDateTime::invalid);

    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(none.Format(), "");

    COleDateTime parsed;
    EXPECT_TRUE(parsed.ParseDateTime("2000-02-29 13:05:09"));
    EXPECT_EQ(parsed, d);
    EXPECT_FALSE(parsed.ParseDateTime("nonsense"));
    EXPECT_EQ(parsed.GetStatus(), COleDateTime::invalid);

    EXPECT_EQ(COleDateTime::GetCurrentTime().GetStatus(), COleDateTime::valid);
    EXPECT_GT(COleDateTime::GetCurrentTime().GetYear(), 2000);
}

// Before 1899-12-30 the time still counts forward: 06:00 before 18:00.
TEST(COleDateTime, OrderFollowsTheCalendar)
{
    EXPECT_LT(COleDateTime(-1.25), COleDateTime(-1.75));
    EXPECT_LT(COleDateTime(-1.75), COleDateTime(0.0));
    EXPECT_LT(COleDateTime(0.25), COleDateTime(1.0));
}

}  // namespace
