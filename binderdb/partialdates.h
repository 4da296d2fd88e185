// Dates of varying precision (a key fact may know only its day, or also its
// time): comparison at given precisions, the text of a date range, and the
// local date-time record CTimeValue.
//
// Threads: any. Nothing throws but std::bad_alloc.
#pragma once

#include "util/oledate.h"

#include <cstdint>
#include <ctime>
#include <string>

// Which parts of a date take part.
enum EPartialDateFlags : uint32_t {
    kPartialDateMonth = 0x01,
    kPartialDateDay = 0x02,
    kPartialDateYear = 0x04,
    kPartialDateHour = 0x08,
    kPartialDateMinute = 0x10,
    kPartialDateSecond = 0x20,
    kPartialDateDayPrecision = 0x07,     // year, month, day
    kPartialDateMinutePrecision = 0x1F,  // and hour, minute
};

// Negative, 0 or positive. Dates that are not valid sort first (two of them
// are equal). The parts both flag sets hold are compared from the year down;
// when those agree, a date with a finer part the other lacks is the greater.
// secondFlags null: the first flags for both.
int ComparePartialDates(const COleDateTime& first, const COleDateTime& second, uint32_t flags,
                        const uint32_t* secondFlags = nullptr);

// "start to end", or the one valid date given, or "". Each date is formatted
// with the time pattern when it has a time, else with the date pattern.
std::string FormatDateRange(const COleDateTime* start, const COleDateTime* end, bool startHasTime, bool endHasTime,
                            const char* formatWithoutTime, const char* formatWithTime);

// A point in local time.
struct CTimeValue {
    int32_t year = 0;    // in full
    int32_t month = 0;   // 1-12
    int32_t day = 0;     // 1-31
    int32_t hour = 0;    // 0-23
    int32_t minute = 0;  // 0-59
    int32_t second = 0;  // 0-59

    // The local time of seconds since 1970 (UTC). A count the local-time
    // conversion cannot take leaves every field 0.
    void SetFromTime(time_t seconds);
    void SetToNow();
    // SetToNow, then the record itself.
    CTimeValue& Reset();
};
