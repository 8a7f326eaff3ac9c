// Calendar arithmetic for dates kept as seconds since 1 January 1904, the program's
// clock. The seconds are wall-clock time: no time zone is applied here.
#pragma once

#include <cstdint>

struct tv_civil_time {
    int32_t year, month, day;        // month 1 to 12, day 1 to 31
    int32_t hour, minute, second;
    int32_t day_of_week;             // 1 Sunday to 7 Saturday
};

tv_civil_time tv_civil_from_seconds(int64_t seconds_since_1904);
// Seconds of a date; fields out of range roll over (month 13 is January of the next year).
int64_t tv_seconds_from_civil(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t second);
// The current local wall-clock time in seconds since 1904, as an unsigned 32-bit value.
uint32_t tv_seconds_now();
