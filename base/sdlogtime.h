// The time stamp that begins each line of the process log: the local date
// and time in ISO 8601 with milliseconds and the offset from UTC
// ("2026-12-17T15:40:02.123+01:00"), as the reader of a log wants it.
//
// Threads: any (the time zone is read as localtime_r reads it).
#pragma once

#include "base/basalt_export.h"

#include <string>

BASALT_EXPORT std::string SDLogTimeStampText(long long seconds, int microseconds);
