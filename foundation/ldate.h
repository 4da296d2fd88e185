// QVFC::LDate: a point in time as a signed 32-bit count of seconds since
// 1970-01-01 00:00:00 UTC (ending in January 2038), with its local and its
// universal broken-down times. The date whose time value is 0 is the empty
// date: callers use it to mean "no date".
//
// Every constructor ends with SetTime, which reloads the time-zone settings
// from the environment (TZ), so a date shows the zone in force when it was
// set. Times the 32-bit value cannot hold (the current time after 2038, or
// broken-down fields beyond either end) are clamped to the nearest end.
//
// Threads: a value type; distinct objects may be used on distinct threads,
// but SetTime reads the process environment, so no thread may change TZ
// meanwhile. Nothing throws except std::bad_alloc from the formatting calls.
#pragma once

#include "foundation/lstring.h"

#include <cstdint>
#include <ctime>

namespace QVFC {

// A 64-bit count of seconds as the 32-bit time value: values beyond either
// end become INT32_MAX or INT32_MIN. Never fails.
int32_t ClampTimeValue(int64_t seconds);

class LDate {
public:
    // The current time.
    LDate();
    explicit LDate(int32_t timeValue);
    // Local-time fields, normalised as mktime does (month 0 to 11; dst > 0
    // daylight time, 0 standard time, < 0 let the C library decide).
    LDate(int yearsSince1900, int month0, int day, int hour, int minute, int second, int dst);
    LDate(const LDate& other);
    LDate& operator=(const LDate& other);
    virtual ~LDate() = default;

    // The empty date (time value 0).
    void MakeEmpty();
    bool IsEmpty() const { return m_time == 0; }

    int32_t GetTime() const { return m_time; }
    // Reloads the zone settings (tzset), stores the value and computes the
    // local and universal broken-down times.
    void SetTime(int32_t timeValue);
    void Assign(const LDate& other);

    // Compare the time values only.
    bool operator==(const LDate& other) const { return m_time == other.m_time; }
    bool operator!=(const LDate& other) const { return m_time != other.m_time; }
    bool operator<(const LDate& other) const { return m_time < other.m_time; }

    // strftime (with the Windows "#" forms, see msstrftime.h) of the local
    // time; the result is cut to its first 255 characters.
    LString Format(const char* pattern) const;
    // Format("%#c"): "Tuesday, March 14, 1995, 12:41:29".
    LString FormatLong() const;

    // Fields of the local broken-down time.
    int Year() const { return m_local.tm_year + 1900; }
    int Month() const { return m_local.tm_mon; }  // 0 for January
    int Day() const { return m_local.tm_mday; }
    int Hour() const { return m_local.tm_hour; }
    int Minute() const { return m_local.tm_min; }
    int Second() const { return m_local.tm_sec; }

    const struct tm& GetLocal() const { return m_local; }
    const struct tm& GetUniversal() const { return m_utc; }
    bool IsSet() const { return m_set; }

private:
    int32_t m_time = 0;
    struct tm m_local {};
    struct tm m_utc {};
    bool m_set = false;
};

}  // namespace QVFC
