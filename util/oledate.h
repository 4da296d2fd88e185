// OLE Automation dates: days since 30 December 1899 as a double, the
// fraction being the time of day (for days before that date the fraction
// still counts forward from midnight: -1.25 is 29 December 1899 06:00).
// Valid from -657434.0 (1 January 100) to 2958465.0 (31 December 9999).
//
// Free functions for the breakdown into calendar fields, formatting with
// the Windows strftime forms ("%#d", "%#c", ...) and parsing texts (English
// names, numeric dates in the user's date order); and COleDateTime, a date
// with a status (valid, invalid, null), the date type of records, database
// columns and dialogs.
//
// Threads: safe from any thread (the date order below is the only shared
// state, and it is guarded). Failures: results and statuses, nothing throws
// but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

inline constexpr double kOleDateMin = -657434.0;
inline constexpr double kOleDateMax = 2958465.0;

// Calendar fields of a date, in this order (the order of the C library's
// calendar record).
struct OleDateFields {
    int32_t second;     // 0-59
    int32_t minute;     // 0-59
    int32_t hour;       // 0-23
    int32_t day;        // 1-31
    int32_t month;      // 1-12
    int32_t year;
    int32_t dayOfWeek;  // 1 = Sunday ... 7 = Saturday
    int32_t dayOfYear;  // 1-366
};

// The fields of a date rounded to the nearest second. False, fields
// untouched, for a date outside the valid range (or not a number).
bool OleDateToFields(double date, OleDateFields& fields);
// One field each; 0 for a date outside the valid range.
int32_t GetOleDateYear(double date);
int32_t GetOleDateMonth(double date);
int32_t GetOleDateDay(double date);
int32_t GetOleDateHour(double date);
int32_t GetOleDateMinute(double date);
// The date of the fields (year 100-9999, a real day of the month, 0-23,
// 0-59, 0-59; day of week and of year ignored); false, date untouched,
// otherwise.
bool FieldsToOleDate(const OleDateFields& fields, double& date);

// The C library's calendar record of the fields: year - 1900, month, day
// of week and day of year each minus 1.
struct tm FieldsToCTm(const OleDateFields& fields);

// The date formatted with the pattern (the C locale's strftime, with the
// Windows meaning of "#") into buffer (size bytes, NUL-terminated, cut to
// fit). The date must lie in the valid range (not checked: outside it the
// fields are all zero). True.
bool FormatOleDate(double date, const char* format, char* buffer, size_t size);
std::string FormatOleDate(double date, const char* format);
// "%Y-%m-%d %H:%M:%S" into a buffer of 31 bytes.
bool FormatOleDateIso(double date, char buffer[31]);

// The order of the parts of a numeric date ("1/2/2000").
enum class OleDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The order a date form of the C library gives (nl_langinfo's D_FMT, such as
// "%d/%m/%y"): the order in which its day, month and year first appear;
// month first when the form does not tell.
OleDateOrder OleDateOrderOfFormat(const char* dateFormat);
// The user's order: the one SetOleDateOrder fixed, else the date form of the
// locale the environment names for dates (LC_ALL, LC_TIME, LANG, as the C
// library reads them, whatever the process has set with setlocale). The C
// and POSIX locales, and a named locale that is not installed, give month
// first.
OleDateOrder UserOleDateOrder();
// Fixes the order for the whole process (a user setting); nullopt goes back
// to the locale's.
void SetOleDateOrder(std::optional<OleDateOrder> order);

// Parses a date and time text; names are English whatever the locale, and a
// numeric date is read in UserOleDateOrder. Accepted forms, with blanks
// around the parts allowed:
//   date:  "2000-01-31" (ISO: a four-digit year first, in every order),
//          "1/31/2000", "1-31-2000", "1.31.2000" (month first; "31/1/2000"
//          day first, "00/1/31" year first, as the order says; a date
//          impossible in that order is refused, never read in another),
//          "31 January 2000", "January 31, 2000", "Jan 31 2000",
//          "31-Jan-2000", any of the month-name forms after a day name
//          ("Monday, January 31, 2000", the "%#c" and "%#x" forms); months
//          and day names in English, full or three letters, any case; a
//          two-digit year 00-29 is 2000-2029, 30-99 is 1930-1999;
//   time:  "13:45", "13:45:30", "1:45 PM", "1:45:30 am", "1 PM", after the
//          date (an ISO "T" between them allowed) or alone (then the date is
//          30 December 1899, that is 0.0 plus the time).
// A date alone is at midnight. True with the date set; false for anything
// else, with date := 0.0.
bool OleDateFromText(double& date, const char* text);

// A date with a status: valid, invalid (a failed conversion) or null (no
// date, as a database NULL).
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // 0.0 (30 December 1899, midnight), valid.
    COleDateTime() = default;
    // The date, valid when it lies in the valid range, else invalid.
    COleDateTime(double date);  // NOLINT: implicit like the platform type
    // SetDateTime of the parts.
    COleDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    virtual ~COleDateTime() = default;

    // The current local time, valid.
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    // The day count (meaningful when valid).
    double GetDate() const { return m_dt; }
    operator double() const { return m_dt; }

    // 0 and valid when the parts make a date (see FieldsToOleDate); else 1
    // and invalid (the day count unchanged).
    int SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    int SetDate(int32_t year, int32_t month, int32_t day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int32_t hour, int32_t minute, int32_t second)
    {
        return SetDateTime(1899, 12, 30, hour, minute, second);
    }
    // OleDateFromText; the status tells (the day count is 0.0 on failure).
    bool ParseDateTime(const char* text);

    // Fields of a valid date; -1 (the platform's error value) otherwise.
    int32_t GetYear() const;
    int32_t GetMonth() const;
    int32_t GetDay() const;
    int32_t GetHour() const;
    int32_t GetMinute() const;
    int32_t GetSecond() const;
    int32_t GetDayOfWeek() const;
    int32_t GetDayOfYear() const;
    // The date with the pattern (FormatOleDate's forms); "" when null,
    // "Invalid DateTime" when invalid.
    std::string Format(const char* pattern = "%#c") const;

    // Comparisons of the day counts (the time of a date before 1899-12-30
    // counts forward, as the calendar reads).
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;

private:
    bool Fields(OleDateFields& fields) const;
    // One field of a valid date, else -1.
    int32_t Field(int32_t OleDateFields::*part) const;

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;
};
