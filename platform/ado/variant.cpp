/*
 * Implements the tagged value and its conversions. Numbers, booleans and dates sit in a union,
 * text and bytes in a string, and the type tag alone says which member counts, so a reader tests
 * the tag before it touches either. Exact reads throw when the tag differs; converting reads
 * switch on it, parse text if they must and fall through to the same mismatch error. Dates are
 * plain doubles, turned to and from calendar parts through a day count from 1970 that both
 * directions share.
 */
#include "platform/ado/variant.h"

#include "base/lascii.h"
#include "platform/ado/comerror.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ado {

namespace {

// Being noreturn, it lets the converting reads end in this call without a return value after it.
[[noreturn]] void Mismatch() { throw ComError(DB_E_CANTCONVERTVALUE, {}); }

// Days from 1970-01-01 for a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // The year is taken to start in March, which puts the leap day last, so January and February
    // count with the year before. For 1970-01-01 that gives year 1969, era 4, year 369 of the era
    // and day 306 of the year: 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to round down and
    // keep the year within the era in 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
    // The inverse of DaysFromCivil, with the same March-based year: mp 0 is March and 10 and 11
    // are January and February, which is why those two months add one to the year at the end.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Negative, so it is subtracted to go from a 1970 day count to an OLE day and added to go back.
constexpr int64_t kOleEpochDays = -25569;  // 1899-12-30 from 1970-01-01

// Accepts a number with blanks around it and nothing else: " 42 " gives 42, "42x" and "" fail. The
// output is written only on success.
bool ParseNumber(const std::string& text, double* out) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (!*begin)
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it otherwise, so a value left by an
    // earlier call would be read as a failure.
    errno = 0;
    const double value = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // Leading blanks are already skipped, so when nothing could be parsed end still equals begin,
    // even after the loop over trailing blanks.
    if (end == begin || (end && *end) || errno == ERANGE)
        return false;
    *out = value;
    return true;
}

}  // namespace

Variant Variant::Integer(int64_t value, VarType vt) {
    Variant v;
    v.m_vt = vt;
    v.m_int = value;
    return v;
}

Variant Variant::Null() {
    Variant v;
    v.m_vt = VT_NULL;
    return v;
}

Variant Variant::Missing() {
    Variant v;
    v.m_vt = VT_ERROR;
    v.m_int = DISP_E_PARAMNOTFOUND;
    return v;
}

Variant Variant::Date(double oleDate) {
    Variant v;
    v.m_vt = VT_DATE;
    v.m_double = oleDate;
    return v;
}

Variant Variant::Bytes(std::vector<uint8_t> bytes) {
    // Goes through the string overload, so that binary data has one representation and shares
    // storage with text.
    return Bytes(std::string(bytes.begin(), bytes.end()));
}

Variant Variant::Bytes(std::string bytes) {
    Variant v;
    v.m_vt = VT_ARRAY_UI1;
    v.m_text = std::move(bytes);
    return v;
}

// The text of the result points into m_text, so the view must not outlive this Variant or a change
// to it.
VariantView Variant::View() const {
    VariantView v;
    v.vt = m_vt;
    switch (m_vt) {
    case VT_BSTR:
    case VT_ARRAY_UI1:
        v.text = m_text;
        break;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        v.d = m_double;
        break;
    // EMPTY and NULL also come here and carry whatever integer is stored, which has no meaning for
    // them.
    default:
        v.i = m_int;
        break;
    }
    return v;
}

Variant VariantView::ToVariant() const {
    Variant v;
    switch (vt) {
    case VT_BSTR:
    case VT_ARRAY_UI1:
        // The bytes are copied, so the Variant stays valid after the row or Variant behind the
        // view has changed.
        v.AssignText(text.data(), text.size(), vt);
        break;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        v.AssignDouble(d, vt);
        break;
    default:
        v.AssignInteger(i, vt);
        break;
    }
    return v;
}

// VT_BOOL is left out although it is stored in m_int too: the numeric reads need to treat it
// apart, and equality must not match true with -1.
bool Variant::IsInteger() const {
    switch (m_vt) {
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
        return true;
    default:
        return false;
    }
}

bool Variant::IsNumber() const { return IsInteger() || m_vt == VT_R4 || m_vt == VT_R8; }

int32_t Variant::GetI4() const {
    if (m_vt != VT_I4)
        Mismatch();
    return static_cast<int32_t>(m_int);
}

bool Variant::GetBool() const {
    if (m_vt != VT_BOOL)
        Mismatch();
    return m_int != 0;
}

// Returns a reference to the member, not a copy; it follows later changes to this Variant and ends
// with it.
const std::string& Variant::GetText() const {
    if (m_vt != VT_BSTR && m_vt != VT_ARRAY_UI1)
        Mismatch();
    return m_text;
}

double Variant::GetDate() const {
    if (m_vt != VT_DATE)
        Mismatch();
    return m_double;
}

// The common path to a whole number, also used by AsLong. Integers return at once and never pass
// through a double, which holds them exactly only up to 2^53.
int64_t Variant::AsInt64() const {
    if (IsInteger())
        return m_int;
    double d = 0;
    switch (m_vt) {
    case VT_BOOL:
        // True is -1, as automation has it, and not 1.
        return m_int ? -1 : 0;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        d = m_double;
        break;
    case VT_BSTR:
        if (!ParseNumber(m_text, &d))
            Mismatch();
        break;
    default:
        Mismatch();
    }
    // The limits lie just inside the 64-bit range of about 9.223e18, because casting a double
    // outside that range is undefined. The finite test also stops text such as "inf", which strtod
    // accepts.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        throw ComError(DB_E_DATAOVERFLOW, {});
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<int64_t>(std::nearbyint(d));  // banker's rounding, as VariantChangeType
}

int32_t Variant::AsLong() const {
    const int64_t v = AsInt64();
    // Checked after rounding, so 2147483647.4 still fits and 2147483647.5 does not.
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        throw ComError(DB_E_DATAOVERFLOW, {});
    return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
    if (IsInteger() || m_vt == VT_BOOL)
        return static_cast<double>(m_vt == VT_BOOL ? (m_int ? -1 : 0) : m_int);
    switch (m_vt) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return m_double;
    case VT_BSTR: {
        double d = 0;
        if (!ParseNumber(m_text, &d))
            Mismatch();
        return d;
    }
    default:
        Mismatch();
    }
}

// Numbers are true when not zero. Text is tried as a word first and then as a number, so "0.0" is
// false and "2" is true; EMPTY, NULL, bytes and other words throw.
bool Variant::AsBool() const {
    if (m_vt == VT_BOOL || IsInteger())
        return m_int != 0;
    if (m_vt == VT_R4 || m_vt == VT_R8 || m_vt == VT_DATE)
        return m_double != 0;
    if (m_vt == VT_BSTR) {
        std::string lower;
        // Only the copy for the word comparison loses its spaces and case; the number is parsed
        // from the original text.
        for (char c : m_text)
            if (c != ' ')
                lower += QVFC::AsciiLower(c);
        if (lower == "true" || lower == "yes" || lower == "on")
            return true;
        if (lower == "false" || lower == "no" || lower == "off")
            return false;
        double d = 0;
        if (ParseNumber(m_text, &d))
            return d != 0;
    }
    Mismatch();
}

// A number is already a day count, so 38051 means midnight on 2004-03-05. Text must be in date
// form: "38051" as text throws.
double Variant::AsDate() const {
    if (m_vt == VT_DATE || m_vt == VT_R8 || m_vt == VT_R4)
        return m_double;
    if (IsInteger())
        return static_cast<double>(m_int);
    if (m_vt == VT_BSTR) {
        double d = 0;
        if (OleDateFromText(m_text, &d))
            return d;
    }
    Mismatch();
}

std::string Variant::AsString() const {
    switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
        return {};
    case VT_BSTR:
    case VT_ARRAY_UI1:
        return m_text;
    case VT_BOOL:
        return m_int ? "True" : "False";
    case VT_DATE:
        return OleDateToText(m_double);
    case VT_R4:
    case VT_R8: {
        char text[64];
        // Fifteen significant digits hide the binary tail, so 0.1 prints as 0.1 and not as
        // 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.15g", m_double);
        return text;
    }
    case VT_ERROR:
        Mismatch();
    default:
        // The value is kept as a signed 64-bit integer; without the cast, one above the signed
        // maximum would print as negative.
        if (m_vt == VT_UI8)
            return std::to_string(static_cast<uint64_t>(m_int));
        return std::to_string(m_int);
    }
}

bool Variant::operator==(const Variant& other) const {
    // Must come before the type test, or an I4 of 5 and an I8 of 5 would differ.
    if (IsInteger() && other.IsInteger())
        return m_int == other.m_int;
    if (m_vt != other.m_vt)
        return false;
    switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
    case VT_ARRAY_UI1:
        return m_text == other.m_text;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return m_double == other.m_double;
    default:
        return m_int == other.m_int;
    }
}

// Returns false and leaves the output untouched for parts that form no date. The seconds may have
// a fraction but must stay below 60.
bool OleDateFromParts(int year, int month, int day, int hour, int minute, double second, double* oleDate) {
    if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second >= 60)
        return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A century year is leap only when 400 divides it: 2000 has a 29 February, 1900 has not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int maxDay = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > maxDay)
        return false;
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpochDays);
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // OLE dates before 1899-12-30 carry the time as a positive fraction below a negative day.
    *oleDate = days >= 0 ? days + fraction : days - fraction;
    return true;
}

bool OleDateToParts(double oleDate, int* year, int* month, int* day, int* hour, int* minute, int* second) {
    // NaN, infinity and days far outside the supported years are turned away before the cast to an
    // integer, which would be undefined for them.
    if (!std::isfinite(oleDate) || oleDate > 2958466.0 || oleDate < -657435.0)
        return false;
    // Truncation goes toward zero, which matches the negative form: -1.25 splits into day -1 and
    // 0.25, or 21600 seconds, giving 1899-12-29 06:00.
    double whole = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - whole);
    // Rounded to the nearest second, because most times have no exact binary fraction and cutting
    // off could show 23:59:59 as 23:59:58.
    int64_t secs = static_cast<int64_t>(std::llround(fraction * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        whole += oleDate >= 0 ? 1 : -1;
    }
    CivilFromDays(static_cast<int64_t>(whole) + kOleEpochDays, year, month, day);
    *hour = static_cast<int>(secs / 3600);
    *minute = static_cast<int>(secs / 60 % 60);
    *second = static_cast<int>(secs % 60);
    return true;
}

bool OleDateFromText(std::string_view text, double* oleDate) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    // sscanf and strtod need a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char sep = 0;
    int consumed = 0;
    // The position stored by %n is not counted in the result, so three fields mean success. A text
    // that ends here is a date at midnight.
    if (std::sscanf(copy.c_str(), "%d-%d-%d%n", &y, &mo, &d, &consumed) != 3)
        return false;
    if (static_cast<size_t>(consumed) < copy.size()) {
        sep = copy[static_cast<size_t>(consumed)];
        if (sep != ' ' && sep != 'T')
            return false;
        int more = 0;
        if (std::sscanf(copy.c_str() + consumed + 1, "%d:%d%n", &h, &mi, &more) != 2)
            return false;
        // Seconds are optional: "12:30" leaves rest at the end of the text, while "12:30:05.25"
        // goes on through strtod.
        const char* rest = copy.c_str() + consumed + 1 + more;
        if (*rest == ':') {
            char* end = nullptr;
            s = std::strtod(rest + 1, &end);
            rest = end;
        }
        // A time-zone suffix (PostgreSQL timestamptz) is ignored.
        if (*rest && *rest != '+' && *rest != '-' && *rest != 'Z')
            return false;
    }
    // OleDateFromParts refuses 60 and above, so a leap second such as 23:59:60 is held just below
    // the minute instead of failing.
    if (s >= 60)
        s = 59.999;
    return OleDateFromParts(y, mo, d, h, mi, s, oleDate);
}

std::string OleDateToText(double oleDate) {
    int y, mo, d, h, mi, s;
    // A value outside the range gives an empty text, not an error.
    if (!OleDateToParts(oleDate, &y, &mo, &d, &h, &mi, &s))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

}  // namespace ado
