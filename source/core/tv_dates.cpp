/*
 * Converts between calendar dates and seconds since 1904 by way of day counts from 1970.
 * tv_civil_from_seconds splits the seconds into whole days and a rest; tv_seconds_from_civil
 * brings the month into range, then adds the day and time as plain offsets. Divisions that can
 * meet negative values round down, so dates before either epoch work too.
 */
#include "tv_dates.h"

#include <ctime>

namespace {

// Days from 1970-01-01 to a civil date in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day)
{
    // The year is counted from March, which puts the leap day at its end: February 2000 belongs to
    // year 1999.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void civil_from_days(int64_t days, int32_t* year, int32_t* month, int32_t* day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t day_of_era = days - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t mp = (5 * day_of_year + 2) / 153;
    *day = int32_t(day_of_year - (153 * mp + 2) / 5 + 1);
    *month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    *year = int32_t(year_of_era + era * 400 + (*month <= 2));
}

// 24107 days: 66 years of 365 days plus 17 leap days.
const int64_t kDays1904To1970 = -days_from_civil(1904, 1, 1);

int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division truncates towards zero, so one is taken off when the signs differ and a
    // remainder is left: second -1 falls on day -1, with a rest of 86399.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

tv_civil_time tv_civil_from_seconds(int64_t seconds)
{
    tv_civil_time civil{};
    int64_t days = floor_div(seconds, 86400);
    int64_t rest = seconds - days * 86400;
    int64_t unix_days = days - kDays1904To1970;
    civil_from_days(unix_days, &civil.year, &civil.month, &civil.day);
    civil.hour = int32_t(rest / 3600);
    civil.minute = int32_t(rest / 60 % 60);
    civil.second = int32_t(rest % 60);
    // 1970-01-01 was a Thursday (5 in Sunday-first numbering from 1).
    int64_t weekday = (unix_days % 7 + 7 + 4) % 7;  // 0 Sunday
    civil.day_of_week = int32_t(weekday + 1);
    return civil;
}

int64_t tv_seconds_from_civil(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t second)
{
    // Month 0 is December of the year before: month0 is -1, its floored quotient is -1, and m
    // becomes 12.
    int64_t month0 = int64_t(month) - 1;
    int64_t y = year + floor_div(month0, 12);
    int64_t m = month0 - floor_div(month0, 12) * 12 + 1;
    int64_t days = days_from_civil(y, m, 1) + kDays1904To1970 + (int64_t(day) - 1);
    return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

uint32_t tv_seconds_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int64_t seconds = tv_seconds_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                            local.tm_hour, local.tm_min, local.tm_sec);
    // The conversion keeps the value modulo 2^32, which wraps in February 2040.
    return uint32_t(seconds);
}
