// Small shared services: modifier-key checks, menu glyphs of key characters, the
// keyboard's printable characters, sorting and comparing, the tick clock and delays,
// dates in seconds since 1904 and their texts, and the program's name.
#pragma once

#include <cstdint>

// The platform's event modifier bits.
enum : int32_t {
    UT_MODIFIER_COMMAND = 256,
    UT_MODIFIER_SHIFT = 512,
    UT_MODIFIER_OPTION = 2048,
    UT_MODIFIER_CONTROL = 4096,
};

constexpr int32_t UT_NUMBER_OF_KEYS = 128;

// A calendar date. The seventh field is written as 0 and never read; the day of the
// week runs from 1 (Sunday) to 7 (Saturday).
#pragma pack(push, 2)
struct ut_date_time_type {
    int32_t year;
    int32_t month;   // 1 to 12
    int32_t day;     // 1 to 31
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t unused;
    int32_t day_of_week;
};
#pragma pack(pop)
static_assert(sizeof(ut_date_time_type) == 32);

// Whether the key's bit is set in the given modifiers.
bool ut_command_key_down_check_f(int32_t modifiers);
bool ut_shift_key_down_check_f(int32_t modifiers);
bool ut_option_key_down_check_f(int32_t modifiers);
bool ut_control_key_down_check_f(int32_t modifiers);

// The menu glyph number of a key character, or the character itself when it has none
// (the space among them).
int32_t ut_key_char_glyph_get_f(int32_t character);
// Whether the character is one of the 93 printable characters of the keyboard's keys,
// without and with shift (not the space, the double quote or control characters).
bool ut_char_displayable_as_ascii_f(int32_t character);
int32_t ut_number_of_keys_get_f();

// Sorts with the standard quicksort and the comparison function the caller points to;
// false (nothing sorted) when the items or the comparison are missing.
bool ut_qsort_f(void* items, uint32_t count, uint32_t size,
                int (**compare)(const void*, const void*));
// Whether the first `length` bytes are equal (true for a length of 0 or less).
bool ut_compare_f(const char* a, const char* b, int32_t length);

// Ticks of 1/60 s from the monotonic clock.
int32_t ut_ticks_get_f();
void ut_delay(int32_t ticks);
// Keeps at least `ticks` between calls: returns 0 at once when that many ticks passed
// since the end of the last call (or on the first call), otherwise waits the rest and
// returns the ticks waited.
int32_t ut_delay_if_called_too_soon(int32_t ticks);

// Dates: seconds since 1 January 1904, local wall-clock time, unsigned 32-bit.
uint32_t ut_date_time_get_f();
void ut_date_to_secs(const ut_date_time_type* date, uint32_t* seconds);
void ut_secs_to_date(uint32_t seconds, ut_date_time_type* date);
bool ut_date_equal(const ut_date_time_type* a, const ut_date_time_type* b);
// result = the date of seconds(a) + seconds(b).
void ut_date_sum(const ut_date_time_type* a, const ut_date_time_type* b, ut_date_time_type* result);
// result = the date of seconds(a) - seconds(b) with 1904 taken off the year, so that the
// year counts whole years (two equal dates give year 0, month 1, day 1).
void ut_date_difference(const ut_date_time_type* a, const ut_date_time_type* b,
                        ut_date_time_type* result);
// "Jan 5, 2009": always English, never the user's locale; at most 100 characters.
void ut_date2string(const ut_date_time_type* date, char* text);
// The time of day without seconds ("3:07 PM"), in the program's fixed form.
void ut_time2string(const ut_date_time_type* date, char* text);

// The running program's name, at most 31 bytes, in a buffer of at least 32.
void ut_application_name_get(char* name);

// Forgets the time of the last ut_delay_if_called_too_soon call (tests).
void ut_test_reset();
