#include "foundation/ldate.h"

#include "foundation/msstrftime.h"

#include <climits>
#include <time.h>

namespace QVFC {

namespace {

constexpr size_t kMaxFormatted = 255;

}  // namespace

int32_t ClampTimeValue(int64_t seconds)
{
    if (seconds > INT32_MAX)
        return INT32_MAX;
    if (seconds < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

LDate::LDate()
{
    SetTime(ClampTimeValue(time(nullptr)));
}

LDate::LDate(int32_t timeValue)
{
    SetTime(timeValue);
}

LDate::LDate(int yearsSince1900, int month0, int day, int hour, int minute, int second, int dst)
{
    tzset();
    struct tm fields {};
    fields.tm_year = yearsSince1900;
    fields.tm_mon = month0;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst;
    // mktime leaves tm_wday alone when it fails, and -1 is also a real time
    // (one second before the epoch), so the day of week tells them apart.
    fields.tm_wday = -1;
    const time_t t = mktime(&fields);
    if (t == static_cast<time_t>(-1) && fields.tm_wday == -1)
        SetTime(yearsSince1900 >= 70 ? INT32_MAX : INT32_MIN);
    else
        SetTime(ClampTimeValue(t));
}

LDate::LDate(const LDate& other)
{
    SetTime(other.m_time);
}

LDate& LDate::operator=(const LDate& other)
{
    Assign(other);
    return *this;
}

void LDate::MakeEmpty()
{
    SetTime(0);
}

void LDate::SetTime(int32_t timeValue)
{
    tzset();
    m_time = timeValue;
    const time_t t = timeValue;
    localtime_r(&t, &m_local);
    gmtime_r(&t, &m_utc);
    m_set = true;
}

void LDate::Assign(const LDate& other)
{
    SetTime(other.m_time);
}

LString LDate::Format(const char* pattern) const
{
    LString text = MsStrftime(pattern, m_local);
    if (text.size() > kMaxFormatted)
        text.resize(kMaxFormatted);
    return text;
}

LString LDate::FormatLong() const
{
    return Format("%#c");
}

}  // namespace QVFC
