/*
 * Compares dates that are known only to some precision, writes date ranges as text and splits a
 * time into local calendar fields. The flag sets passed beside the dates say which parts count,
 * since a COleDateTime alone does not show that its hour is unknown. The functions share no state,
 * and the CTimeValue setters all end in SetFromTime.
 */
#include "binderdb/partialdates.h"

namespace {

bool IsValidDate(const COleDateTime& date) { return date.GetStatus() == COleDateTime::valid; }

}  // namespace

int ComparePartialDates(const COleDateTime& first, const COleDateTime& second, uint32_t flags,
                        const uint32_t* secondFlags) {
    const bool firstValid = IsValidDate(first), secondValid = IsValidDate(second);
    if (!firstValid)
        return secondValid ? -1 : 0;
    if (!secondValid)
        return 1;
    const uint32_t otherFlags = secondFlags ? *secondFlags : flags;
    const uint32_t both = flags & otherFlags;
    struct Part {
        uint32_t bit;
        int32_t (COleDateTime::*get)() const;
    };
    // The order is spelled out because the flag values do not follow it: month is 0x01 but year is
    // 0x04.
    static const Part kCoarseToFine[] = {
        {kPartialDateYear, &COleDateTime::GetYear},     {kPartialDateMonth, &COleDateTime::GetMonth},
        {kPartialDateDay, &COleDateTime::GetDay},       {kPartialDateHour, &COleDateTime::GetHour},
        {kPartialDateMinute, &COleDateTime::GetMinute}, {kPartialDateSecond, &COleDateTime::GetSecond},
    };
    for (const Part& p : kCoarseToFine) {
        if (!(both & p.bit))
            continue;
        const int32_t a = (first.*p.get)(), b = (second.*p.get)();
        // The size of the answer is the difference of that part, such as 2 for 2021 against 2019;
        // only its sign orders the dates.
        if (a != b)
            return a - b;
    }
    if (flags == otherFlags)
        return 0;
    // Flags 0x07 against 0x1F on the same day agree on all shared parts. Going from the finest
    // part up, neither has seconds and only the second has minutes, so the answer is -1.
    for (const uint32_t bit : {kPartialDateSecond, kPartialDateMinute, kPartialDateHour, kPartialDateDay,
                               kPartialDateMonth, kPartialDateYear}) {
        const bool inFirst = flags & bit, inSecond = otherFlags & bit;
        if (inFirst != inSecond)
            return inFirst ? 1 : -1;
    }
    return 0;  // the flags differ only in bits that name no part
}

std::string FormatDateRange(const COleDateTime* start, const COleDateTime* end, bool startHasTime, bool endHasTime,
                            const char* formatWithoutTime, const char* formatWithTime) {
    const bool withStart = start && IsValidDate(*start);
    const bool withEnd = end && IsValidDate(*end);
    if (!formatWithoutTime)
        formatWithoutTime = "%#x";
    if (!formatWithTime)
        formatWithTime = "%#c";
    std::string text;
    if (withStart)
        text = start->Format(startHasTime ? formatWithTime : formatWithoutTime);
    if (withEnd) {
        if (withStart)
            text += " to ";
        text += end->Format(endHasTime ? formatWithTime : formatWithoutTime);
    }
    return text;
}

void CTimeValue::SetFromTime(time_t seconds) {
    struct tm local {};
    // localtime_r answers null when the year does not fit its field.
    if (!localtime_r(&seconds, &local)) {
        *this = CTimeValue();
        return;
    }
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and is stored
    // as 2024 and 3.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

void CTimeValue::SetToNow() { SetFromTime(time(nullptr)); }

CTimeValue& CTimeValue::Reset() {
    SetToNow();
    return *this;
}
