/*
 * Answers small questions about keys, bytes and dates, and wraps the platform's tick clock. Date
 * sums, differences and comparisons turn the fields into unsigned 32-bit seconds since 1904 and
 * work there, so fields out of range roll over and results wrap modulo 2^32; ut_date2string prints
 * the fields as given instead. The state kept between calls belongs to
 * ut_delay_if_called_too_soon: a flag and the tick at which its last call ended, with no lock
 * around them.
 */
#include "ut_utilities.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pl_clock.h"
#include "st_strings.h"
#include "tv_dates.h"

namespace {

struct ut_glyph_entry {
    int32_t character;
    int32_t glyph;
};

// Key characters that a menu shows by a glyph of the platform's glyph set.
constexpr ut_glyph_entry kUtKeyGlyphs[] = {
    {3, 12},   // enter
    {8, 23},   // backspace
    {127, 23}, // delete
    {9, 2},    // tab
    {13, 11},  // return
    {27, 28},  // escape and clear
    {28, 24},  // left arrow
    {29, 26},  // right arrow
    {30, 25},  // up arrow
    {31, 16},  // down arrow
};

// The characters of the keyboard's keys, without shift and then with shift.
constexpr char kUtKeyboardCharacters[] =
    "`1234567890-=abcdefghijklmnopqrstuvwxyz[]\\;',./"
    "~!@#$%^&*()_+ABCDEFGHIJKLMNOPQRSTUVWXYZ{}|:<>?";
static_assert(sizeof kUtKeyboardCharacters - 1 == 93);

constexpr const char* kUtMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr size_t kUtDateTextLimit = 100;

// Tells a first call apart from one whose last tick was 0, which is a valid tick count.
bool ut_delay_called = false;
uint32_t ut_delay_last_ticks = 0;

uint32_t ut_seconds_of(const ut_date_time_type* date)
{
    int64_t seconds = tv_seconds_from_civil(date->year, date->month, date->day, date->hour,
                                            date->minute, date->second);
    return uint32_t(seconds);
}

// Appends `part` to the date text when the text, with it, stays within the limit.
bool ut_date_part_append(char* text, size_t* length, const char* part)
{
    size_t part_length = std::strlen(part);
    if (*length + part_length > kUtDateTextLimit) return false;
    // The copy includes the terminator, so the text is complete after each part; the limit does
    // not count that byte.
    std::memcpy(text + *length, part, part_length + 1);
    *length += part_length;
    return true;
}

} // namespace

bool ut_command_key_down_check_f(int32_t modifiers)
{
    return (modifiers & UT_MODIFIER_COMMAND) != 0;
}

bool ut_shift_key_down_check_f(int32_t modifiers)
{
    return (modifiers & UT_MODIFIER_SHIFT) != 0;
}

bool ut_option_key_down_check_f(int32_t modifiers)
{
    return (modifiers & UT_MODIFIER_OPTION) != 0;
}

bool ut_control_key_down_check_f(int32_t modifiers)
{
    return (modifiers & UT_MODIFIER_CONTROL) != 0;
}

int32_t ut_key_char_glyph_get_f(int32_t character)
{
    for (const auto& entry : kUtKeyGlyphs)
        if (entry.character == character) return entry.glyph;
    return character;
}

bool ut_char_displayable_as_ascii_f(int32_t character)
{
    // Zero is turned away first: strchr would find it as the string's terminator and report it as
    // displayable.
    if (character <= 0 || character > 127) return false;
    return std::strchr(kUtKeyboardCharacters, int(character)) != nullptr;
}

int32_t ut_number_of_keys_get_f()
{
    return UT_NUMBER_OF_KEYS;
}

bool ut_qsort_f(void* items, uint32_t count, uint32_t size, int (**compare)(const void*, const void*))
{
    // compare points to a function pointer, so both levels are checked. Null items are accepted
    // with a count of 0, where there is nothing to sort.
    if (!compare || !*compare || (!items && count > 0) || size == 0) return false;
    if (count > 1) std::qsort(items, count, size, *compare);
    return true;
}

bool ut_compare_f(const char* a, const char* b, int32_t length)
{
    if (length <= 0) return true;
    return std::memcmp(a, b, size_t(length)) == 0;
}

int32_t ut_ticks_get_f()
{
    return int32_t(pl::ticks());
}

void ut_delay(int32_t ticks)
{
    pl::delay(ticks);
}

int32_t ut_delay_if_called_too_soon(int32_t ticks)
{
    uint32_t now = pl::ticks();
    int32_t waited = 0;
    if (ut_delay_called && ticks > 0) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFE to 3 is 5
        // ticks.
        uint32_t elapsed = now - ut_delay_last_ticks;
        if (elapsed < uint32_t(ticks)) {
            // If the last call ended at tick 100 and 10 ticks are asked for at 104, 4 have elapsed
            // and 6 are waited.
            pl::delay(int32_t(uint32_t(ticks) - elapsed));
            uint32_t after = pl::ticks();
            // The wait is measured, so the result can differ from the ticks requested. Moving now
            // on makes the next interval start at the end of this wait.
            waited = int32_t(after - now);
            now = after;
        }
    }
    ut_delay_called = true;
    ut_delay_last_ticks = now;
    return waited;
}

uint32_t ut_date_time_get_f()
{
    return tv_seconds_now();
}

void ut_date_to_secs(const ut_date_time_type* date, uint32_t* seconds)
{
    if (!date || !seconds) return;
    *seconds = ut_seconds_of(date);
}

void ut_secs_to_date(uint32_t seconds, ut_date_time_type* date)
{
    if (!date) return;
    tv_civil_time civil = tv_civil_from_seconds(int64_t(seconds));
    date->year = civil.year;
    date->month = civil.month;
    date->day = civil.day;
    date->hour = civil.hour;
    date->minute = civil.minute;
    date->second = civil.second;
    date->unused = 0;
    date->day_of_week = civil.day_of_week;
}

bool ut_date_equal(const ut_date_time_type* a, const ut_date_time_type* b)
{
    // Two nulls are equal, a null and a date are not. Otherwise the seconds decide: 31 April
    // equals 1 May, and day_of_week is not looked at.
    if (!a || !b) return a == b;
    return ut_seconds_of(a) == ut_seconds_of(b);
}

void ut_date_sum(const ut_date_time_type* a, const ut_date_time_type* b, ut_date_time_type* result)
{
    if (!a || !b || !result) return;
    // b acts as a span counted from 1904: 2 January 1904 is 86400 seconds and adds one day. result
    // may be a or b, since both are read before it is written.
    ut_secs_to_date(ut_seconds_of(a) + ut_seconds_of(b), result);
}

void ut_date_difference(const ut_date_time_type* a, const ut_date_time_type* b,
                        ut_date_time_type* result)
{
    if (!a || !b || !result) return;
    ut_secs_to_date(ut_seconds_of(a) - ut_seconds_of(b), result);
    // From here the year is a count, so 1904 must be added again before the result goes to a
    // function that takes a calendar date.
    result->year -= 1904;
}

void ut_date2string(const ut_date_time_type* date, char* text)
{
    if (!text) return;
    text[0] = 0;
    if (!date) return;
    char day[16];
    char year[16];
    std::snprintf(day, sizeof day, "%d", int(date->day));
    std::snprintf(year, sizeof year, "%d", int(date->year));
    // A month outside 1 to 12 has no name; its part is left empty.
    const char* month = date->month >= 1 && date->month <= 12 ? kUtMonthAbbreviations[date->month - 1] : "";
    const char* parts[] = {month, " ", day, ", ", year};
    size_t length = 0;
    for (const char* part : parts)
        if (!ut_date_part_append(text, &length, part)) break;
}

void ut_time2string(const ut_date_time_type* date, char* text)
{
    if (!text) return;
    text[0] = 0;
    if (!date) return;
    st_time_str_get_f(text, ut_seconds_of(date), 0);
}

void ut_application_name_get(char* name)
{
    if (!name) return;
    st_str_copy_f(name, program_invocation_short_name, 32);
}

void ut_test_reset()
{
    ut_delay_called = false;
    ut_delay_last_ticks = 0;
}
