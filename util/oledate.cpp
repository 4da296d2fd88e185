#include "util/oledate.h"

#include "base/lascii.h"
#include "foundation/msstrftime.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr double kHalfSecond = 0.5 / 86400.0;
constexpr int32_t kMonthDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool IsLeapYear(int32_t year)
{
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

// ---- Parsing ---------------------------------------------------------------

struct Token {
    enum Kind { Number, Word, Separator } kind = Number;
    int32_t value = 0;   // Number
    int digits = 0;      // Number
    std::string text;    // Word (lower case)
    char separator = 0;  // Separator
};

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Numbers, words and the separators / - . : , ; blanks only divide.
std::optional<std::vector<Token>> Tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (IsAsciiDigit(c)) {
            Token t;
            t.kind = Token::Number;
            while (i < text.size() && IsAsciiDigit(text[i])) {
                if (t.digits >= 6)
                    return std::nullopt;  // no field has more digits
                t.value = t.value * 10 + (text[i] - '0');
                ++t.digits;
                ++i;
            }
            tokens.push_back(t);
        } else if (IsAsciiLetter(c)) {
            Token t;
            t.kind = Token::Word;
            while (i < text.size() && IsAsciiLetter(text[i])) {
                t.text += QVFC::AsciiLower(text[i]);
                ++i;
            }
            tokens.push_back(t);
        } else if (c == '/' || c == '-' || c == '.' || c == ':' || c == ',') {
            Token t;
            t.kind = Token::Separator;
            t.separator = c;
            tokens.push_back(t);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

constexpr const char* kMonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                         "july",    "august",   "september", "october", "november", "december"};
constexpr const char* kDayNames[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// 1-12 for a full or three-letter month name ("sept" too), else 0.
int MonthOfWord(const std::string& word)
{
    for (int m = 0; m < 12; ++m) {
        const std::string_view name(kMonthNames[m]);
        if (word == name || (word.size() == 3 && name.substr(0, 3) == word) || (m == 8 && word == "sept"))
            return m + 1;
    }
    return 0;
}

bool IsDayName(const std::string& word)
{
    for (const char* day : kDayNames) {
        const std::string_view name(day);
        if (word == name || (word.size() == 3 && name.substr(0, 3) == word))
            return true;
    }
    return false;
}

int32_t ExpandYear(const Token& t)
{
    if (t.digits <= 2)
        return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

bool IsNumber(const std::vector<Token>& t, size_t i)
{
    return i < t.size() && t[i].kind == Token::Number;
}

bool IsSeparator(const std::vector<Token>& t, size_t i, char c)
{
    return i < t.size() && t[i].kind == Token::Separator && t[i].separator == c;
}

bool IsWord(const std::vector<Token>& t, size_t i)
{
    return i < t.size() && t[i].kind == Token::Word;
}

struct TimeOfDay {
    int32_t hour = 0, minute = 0, second = 0;
};

// Takes the time (H:MM[:SS] [am|pm] or H am|pm) out of the tokens.
// Nullopt for a malformed time; an absent one gives midnight and found false.
std::optional<TimeOfDay> TakeTime(std::vector<Token>& t, bool& found)
{
    found = false;
    size_t start = t.size();
    size_t end = t.size();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (IsNumber(t, i) && IsSeparator(t, i + 1, ':')) {
            start = i;
            break;
        }
        if (IsNumber(t, i) && IsWord(t, i + 1) && (t[i + 1].text == "am" || t[i + 1].text == "pm")) {
            start = i;
            break;
        }
    }
    if (start == t.size())
        return TimeOfDay{};
    TimeOfDay time;
    size_t i = start;
    time.hour = t[i++].value;
    bool hasMinutes = false;
    if (IsSeparator(t, i, ':')) {
        if (!IsNumber(t, i + 1) || t[i + 1].digits > 2)
            return std::nullopt;
        time.minute = t[i + 1].value;
        hasMinutes = true;
        i += 2;
        if (IsSeparator(t, i, ':')) {
            if (!IsNumber(t, i + 1) || t[i + 1].digits > 2)
                return std::nullopt;
            time.second = t[i + 1].value;
            i += 2;
        }
    }
    if (IsWord(t, i) && (t[i].text == "am" || t[i].text == "pm")) {
        if (time.hour < 1 || time.hour > 12)
            return std::nullopt;
        const bool pm = t[i].text == "pm";
        time.hour = time.hour % 12 + (pm ? 12 : 0);
        ++i;
    } else if (!hasMinutes) {
        return std::nullopt;
    }
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        return std::nullopt;
    end = i;
    // Nothing may follow the time.
    if (end != t.size())
        return std::nullopt;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(start), t.end());
    found = true;
    return time;
}

struct CalendarDate {
    int32_t year = 1899, month = 12, day = 30;
};

std::optional<CalendarDate> ParseDate(std::vector<Token> t)
{
    // An ISO "T" before the time, commas, and a leading day name do not
    // carry the date.
    if (!t.empty() && IsWord(t, t.size() - 1) && t.back().text == "t")
        t.pop_back();
    std::erase_if(t, [](const Token& k) { return k.kind == Token::Separator && k.separator == ','; });
    if (!t.empty() && IsWord(t, 0) && IsDayName(t[0].text))
        t.erase(t.begin());
    CalendarDate d;
    if (t.empty())
        return d;
    // Numeric forms: y-m-d (four-digit year first), else the user's order.
    if (t.size() == 5 && IsNumber(t, 0) && IsNumber(t, 2) && IsNumber(t, 4) && t[1].kind == Token::Separator &&
        t[3].kind == Token::Separator && t[1].separator == t[3].separator && t[1].separator != ':') {
        if (t[0].digits == 4) {
            d.year = t[0].value;
            d.month = t[2].value;
            d.day = t[4].value;
            return d;
        }
        switch (UserOleDateOrder()) {
        case OleDateOrder::DayMonthYear:
            d.day = t[0].value;
            d.month = t[2].value;
            d.year = ExpandYear(t[4]);
            break;
        case OleDateOrder::YearMonthDay:
            d.year = ExpandYear(t[0]);
            d.month = t[2].value;
            d.day = t[4].value;
            break;
        case OleDateOrder::MonthDayYear:
            d.month = t[0].value;
            d.day = t[2].value;
            d.year = ExpandYear(t[4]);
            break;
        }
        return d;
    }
    // Month-name forms; hyphens may stand between the parts.
    std::erase_if(t, [](const Token& k) { return k.kind == Token::Separator && k.separator == '-'; });
    if (t.size() == 3 && IsNumber(t, 0) && IsWord(t, 1) && IsNumber(t, 2) && MonthOfWord(t[1].text)) {
        d.day = t[0].value;
        d.month = MonthOfWord(t[1].text);
        d.year = ExpandYear(t[2]);
        return d;
    }
    if (t.size() == 3 && IsWord(t, 0) && IsNumber(t, 1) && IsNumber(t, 2) && MonthOfWord(t[0].text)) {
        d.month = MonthOfWord(t[0].text);
        d.day = t[1].value;
        d.year = ExpandYear(t[2]);
        return d;
    }
    return std::nullopt;
}

}  // namespace

bool OleDateToFields(double date, OleDateFields& fields)
{
    if (!(date >= kOleDateMin && date <= kOleDateMax))
        return false;
    double value = date;
    value += value > 0 ? kHalfSecond : -kHalfSecond;
    const int32_t days = static_cast<int32_t>(value);
    const double absolute = std::fabs(value);
    int32_t secondsOfDay = static_cast<int32_t>((absolute - std::floor(absolute)) * 86400.0);

    // Day number since 1 January of year 0 (proleptic Gregorian, year 0 leap).
    int32_t n = days + 693959;
    OleDateFields f;
    f.dayOfWeek = ((days + 693958) % 7) + 1;

    const int32_t cycles400 = n / 146097;
    n %= 146097;
    const int32_t centuries = (n - 1) / 36524;
    bool leapBlock = true;  // the 4-year block starts with a 29 February
    int32_t blocks4;
    int32_t dayInBlock;
    if (centuries != 0) {
        n = (n - 1) % 36524;
        blocks4 = (n + 1) / 1461;
        if (blocks4 != 0) {
            dayInBlock = (n + 1) % 1461;
        } else {
            leapBlock = false;
            dayInBlock = n;
        }
    } else {
        blocks4 = n / 1461;
        dayInBlock = n % 1461;
    }
    int32_t yearInBlock;
    if (leapBlock) {
        yearInBlock = (dayInBlock - 1) / 365;
        if (yearInBlock != 0)
            dayInBlock = (dayInBlock - 1) % 365;
    } else {
        yearInBlock = dayInBlock / 365;
        dayInBlock %= 365;
    }
    f.dayOfYear = dayInBlock + 1;
    f.year = cycles400 * 400 + centuries * 100 + blocks4 * 4 + yearInBlock;

    bool done = false;
    if (yearInBlock == 0 && leapBlock) {
        if (dayInBlock == 59) {
            f.month = 2;
            f.day = 29;
            done = true;
        } else if (dayInBlock >= 60) {
            --dayInBlock;
        }
    }
    if (!done) {
        ++dayInBlock;
        int32_t month = (dayInBlock >> 5) + 1;
        while (dayInBlock > kMonthDays[month])
            ++month;
        f.month = month;
        f.day = dayInBlock - kMonthDays[month - 1];
    }

    if (secondsOfDay == 0) {
        f.hour = f.minute = f.second = 0;
    } else {
        f.second = secondsOfDay % 60;
        secondsOfDay /= 60;
        f.minute = secondsOfDay % 60;
        f.hour = secondsOfDay / 60;
    }
    fields = f;
    return true;
}

namespace {

OleDateFields FieldsOrZero(double date)
{
    OleDateFields f{};
    OleDateToFields(date, f);
    return f;
}

}  // namespace

int32_t GetOleDateYear(double date)
{
    return FieldsOrZero(date).year;
}

int32_t GetOleDateMonth(double date)
{
    return FieldsOrZero(date).month;
}

int32_t GetOleDateDay(double date)
{
    return FieldsOrZero(date).day;
}

int32_t GetOleDateHour(double date)
{
    return FieldsOrZero(date).hour;
}

int32_t GetOleDateMinute(double date)
{
    return FieldsOrZero(date).minute;
}

bool FieldsToOleDate(const OleDateFields& f, double& date)
{
    if (f.year < 100 || f.year > 9999 || f.month < 1 || f.month > 12)
        return false;
    const bool leap = IsLeapYear(f.year);
    const int32_t daysInMonth =
        kMonthDays[f.month] - kMonthDays[f.month - 1] + ((leap && f.month == 2) ? 1 : 0);
    if (f.day < 1 || f.day > daysInMonth || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
        f.second < 0 || f.second > 59)
        return false;
    int64_t n = int64_t(f.year) * 365 + f.year / 4 - f.year / 100 + f.year / 400 + kMonthDays[f.month - 1] + f.day;
    // The count above includes this year's 29 February already.
    if (f.month <= 2 && leap)
        --n;
    n -= 693959;
    const double time = (f.hour * 3600.0 + f.minute * 60.0 + f.second) / 86400.0;
    const double value = static_cast<double>(n) + (n >= 0 ? time : -time);
    // A time on the first day of year 100 or the last of 9999 lies past the
    // range every other conversion accepts.
    if (!(value >= kOleDateMin && value <= kOleDateMax))
        return false;
    date = value;
    return true;
}

struct tm FieldsToCTm(const OleDateFields& fields)
{
    struct tm t {};
    t.tm_sec = fields.second;
    t.tm_min = fields.minute;
    t.tm_hour = fields.hour;
    t.tm_mday = fields.day;
    t.tm_mon = fields.month - 1;
    t.tm_year = fields.year - 1900;
    t.tm_wday = fields.dayOfWeek - 1;
    t.tm_yday = fields.dayOfYear - 1;
    t.tm_isdst = 0;
    return t;
}

std::string FormatOleDate(double date, const char* format)
{
    OleDateFields f{};
    OleDateToFields(date, f);
    return QVFC::MsStrftime(format, FieldsToCTm(f));
}

bool FormatOleDate(double date, const char* format, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return true;
    const std::string text = FormatOleDate(date, format);
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return true;
}

bool FormatOleDateIso(double date, char buffer[31])
{
    return FormatOleDate(date, "%Y-%m-%d %H:%M:%S", buffer, 31);
}

OleDateOrder OleDateOrderOfFormat(const char* dateFormat)
{
    int day = -1, month = -1, year = -1, seen = 0;
    for (const char* p = dateFormat ? dateFormat : ""; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // Flags, a width and the E / O modifiers come before the conversion.
        while (*p && (std::strchr("-_0^#", *p) || (*p >= '0' && *p <= '9') || *p == 'E' || *p == 'O'))
            ++p;
        switch (*p) {
        case 'd':
        case 'e':
            if (day < 0)
                day = seen++;
            break;
        case 'm':
        case 'b':
        case 'B':
        case 'h':
            if (month < 0)
                month = seen++;
            break;
        case 'y':
        case 'Y':
        case 'C':
        case 'G':
            if (year < 0)
                year = seen++;
            break;
        case 'D':  // %m/%d/%y
            if (day < 0 && month < 0 && year < 0)
                return OleDateOrder::MonthDayYear;
            break;
        case 'F':  // %Y-%m-%d
            if (day < 0 && month < 0 && year < 0)
                return OleDateOrder::YearMonthDay;
            break;
        case '\0':
            --p;
            break;
        default:
            break;
        }
    }
    if (day < 0 || month < 0)
        return OleDateOrder::MonthDayYear;
    if (year >= 0 && year < day && year < month)
        return OleDateOrder::YearMonthDay;
    return day < month ? OleDateOrder::DayMonthYear : OleDateOrder::MonthDayYear;
}

namespace {

constexpr int kNoOrder = -1;
std::atomic<int> g_fixedOrder{kNoOrder};

// The locale's order, kept for the environment it was read from: reading a
// locale's data for every parse would cost more than the parse.
std::mutex g_orderMutex;
std::string g_orderKey;
std::optional<OleDateOrder> g_localeOrder;

std::string DateLocaleKey()
{
    std::string key;
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG", "LOCPATH"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    return key;
}

OleDateOrder LocaleOrder()
{
    // newlocale with "" reads the environment as setlocale(LC_TIME, "")
    // would, without touching the process locale.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        return OleDateOrder::MonthDayYear;
    const OleDateOrder order = OleDateOrderOfFormat(nl_langinfo_l(D_FMT, loc));
    freelocale(loc);
    return order;
}

}  // namespace

OleDateOrder UserOleDateOrder()
{
    const int fixed = g_fixedOrder.load();
    if (fixed != kNoOrder)
        return static_cast<OleDateOrder>(fixed);
    std::string key = DateLocaleKey();
    std::lock_guard<std::mutex> lock(g_orderMutex);
    if (!g_localeOrder || key != g_orderKey) {
        g_localeOrder = LocaleOrder();
        g_orderKey = std::move(key);
    }
    return *g_localeOrder;
}

void SetOleDateOrder(std::optional<OleDateOrder> order)
{
    g_fixedOrder.store(order ? static_cast<int>(*order) : kNoOrder);
}

bool OleDateFromText(double& date, const char* text)
{
    date = 0.0;
    if (!text)
        return false;
    std::optional<std::vector<Token>> tokens = Tokenize(text);
    if (!tokens || tokens->empty())
        return false;
    bool hasTime = false;
    const std::optional<TimeOfDay> time = TakeTime(*tokens, hasTime);
    if (!time)
        return false;
    const bool hasDate = !tokens->empty();
    if (!hasDate && !hasTime)
        return false;
    const std::optional<CalendarDate> day = ParseDate(*tokens);
    if (!day)
        return false;
    OleDateFields f{};
    f.year = day->year;
    f.month = day->month;
    f.day = day->day;
    f.hour = time->hour;
    f.minute = time->minute;
    f.second = time->second;
    double result = 0.0;
    if (!FieldsToOleDate(f, result))
        return false;
    date = result;
    return true;
}

// ---- COleDateTime ----------------------------------------------------------

COleDateTime::COleDateTime(double date)
    : m_dt(date), m_status(date >= kOleDateMin && date <= kOleDateMax ? valid : invalid)
{
}

COleDateTime::COleDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec);
}

int COleDateTime::SetDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                              int32_t second)
{
    OleDateFields f{};
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    if (!FieldsToOleDate(f, m_dt)) {
        m_status = invalid;
        return 1;
    }
    m_status = valid;
    return 0;
}

bool COleDateTime::ParseDateTime(const char* text)
{
    const bool ok = OleDateFromText(m_dt, text);
    m_status = ok ? valid : invalid;
    return ok;
}

bool COleDateTime::Fields(OleDateFields& fields) const
{
    return m_status == valid && OleDateToFields(m_dt, fields);
}

int32_t COleDateTime::Field(int32_t OleDateFields::*part) const
{
    OleDateFields f;
    return Fields(f) ? f.*part : -1;
}

int32_t COleDateTime::GetYear() const { return Field(&OleDateFields::year); }
int32_t COleDateTime::GetMonth() const { return Field(&OleDateFields::month); }
int32_t COleDateTime::GetDay() const { return Field(&OleDateFields::day); }
int32_t COleDateTime::GetHour() const { return Field(&OleDateFields::hour); }
int32_t COleDateTime::GetMinute() const { return Field(&OleDateFields::minute); }
int32_t COleDateTime::GetSecond() const { return Field(&OleDateFields::second); }
int32_t COleDateTime::GetDayOfWeek() const { return Field(&OleDateFields::dayOfWeek); }
int32_t COleDateTime::GetDayOfYear() const { return Field(&OleDateFields::dayOfYear); }

std::string COleDateTime::Format(const char* pattern) const
{
    if (m_status == null)
        return {};
    OleDateFields f;
    if (!Fields(f))
        return "Invalid DateTime";
    return QVFC::MsStrftime(pattern, FieldsToCTm(f));
}

namespace {

// The day count as a line: before 1899-12-30 the fraction counts forward
// from midnight, so -1.25 (06:00) comes before -1.75 (18:00).
double Linear(double date)
{
    if (date >= 0)
        return date;
    const double whole = std::trunc(date);
    return whole + (whole - date);
}

}  // namespace

bool COleDateTime::operator==(const COleDateTime& other) const
{
    return m_status == other.m_status && (m_status != valid || m_dt == other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    return Linear(m_dt) < Linear(other.m_dt);
}
