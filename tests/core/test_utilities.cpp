/*
 * Checks the utility layer: modifier and key tests, sorting, memory comparison, the tick clock,
 * date arithmetic and a few system queries. Clock tests either step a fake clock by hand, which
 * makes exact tick counts possible, or use the real one and allow for a loaded machine. Date tests
 * compare with the C library after moving its 1970 epoch back to 1904. The helpers compare_ints,
 * date_of and reference_seconds supply the comparison, the inputs and the expected values.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include <cstring>
#include <ctime>
#include <string>

#include "ms_segments.h"
#include "pl_clock.h"
#include "ut_utilities.h"
#include "wt_wait.h"

namespace {

TEST(Modifiers, EachCheckReadsItsOwnBit)
{
    struct Case {
        int32_t modifiers;
        bool command, shift, option, control;
    } cases[] = {
        {0, false, false, false, false},
        {256, true, false, false, false},
        {512, false, true, false, false},
        {2048, false, false, true, false},
        {4096, false, false, false, true},
        {1024 | 128 | 8192, false, false, false, false},  // caps lock, mouse button, right shift
        {256 | 512 | 2048 | 4096, true, true, true, true},
    };
    for (const auto& c : cases) {
        // Four checks share each row, so a failure has to name the modifier value it came from.
        SCOPED_TRACE(c.modifiers);
        EXPECT_EQ(ut_command_key_down_check_f(c.modifiers), c.command);
        EXPECT_EQ(ut_shift_key_down_check_f(c.modifiers), c.shift);
        EXPECT_EQ(ut_option_key_down_check_f(c.modifiers), c.option);
        EXPECT_EQ(ut_control_key_down_check_f(c.modifiers), c.control);
    }
}

TEST(Keys, GlyphsOfKeyCharacters)
{
    // Characters without a glyph of their own come back unchanged, as 65, 32 and 0 do. Different
    // characters may share a glyph: 8 and 127 both give 23.
    struct Case {
        int32_t character, glyph;
    } cases[] = {
        {3, 12},  {8, 23},  {127, 23}, {9, 2},   {13, 11}, {27, 28}, {28, 24},
        {29, 26}, {30, 25}, {31, 16},  {65, 65}, {32, 32}, {0, 0},   {12, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(ut_key_char_glyph_get_f(c.character), c.glyph) << c.character;
    EXPECT_EQ(ut_number_of_keys_get_f(), 128);
}

TEST(Keys, PrintableCharactersAreTheKeyboardsNinetyThree)
{
    int count = 0;
    // The range covers a byte read either as signed or as unsigned: 0xE9 is 233 unsigned and -23
    // signed, and both must be rejected without indexing outside a table.
    for (int32_t c = -128; c < 256; ++c)
        if (ut_char_displayable_as_ascii_f(c)) ++count;
    // ASCII has 94 visible characters, 33 to 126; the double quote is the one not accepted, which
    // leaves 93.
    EXPECT_EQ(count, 93);
    for (char c : std::string("`09-=az[]\\;',./~!@#$%^&*()_+AZ{}|:<>?"))
        EXPECT_TRUE(ut_char_displayable_as_ascii_f(c)) << c;
    for (int32_t c : {int32_t('"'), int32_t(' '), 0, 9, 13, 127, 0xE9, -23})
        EXPECT_FALSE(ut_char_displayable_as_ascii_f(c)) << c;
}

// Returns -1, 0 or 1 from two comparisons. Subtracting the values instead could overflow for
// operands far apart, such as a large positive and a large negative one.
int compare_ints(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

TEST(Sorting, SortsThroughTheCallersComparison)
{
    int items[] = {5, -2, 9, 0, 5, 1};
    // The sort takes the address of a function pointer, not the function itself, so the comparison
    // needs a variable to point to.
    int (*compare)(const void*, const void*) = compare_ints;
    EXPECT_TRUE(ut_qsort_f(items, 6, sizeof(int), &compare));
    const int sorted[] = {-2, 0, 1, 5, 5, 9};
    EXPECT_EQ(std::memcmp(items, sorted, sizeof items), 0);

    // Missing pieces sort nothing and say so, rather than crash.
    int (*none)(const void*, const void*) = nullptr;
    EXPECT_FALSE(ut_qsort_f(items, 6, sizeof(int), &none));
    EXPECT_FALSE(ut_qsort_f(items, 6, sizeof(int), nullptr));
    EXPECT_FALSE(ut_qsort_f(nullptr, 6, sizeof(int), &compare));
    // With zero items there is nothing to read, so a null array counts as success here but as
    // failure with six items.
    EXPECT_TRUE(ut_qsort_f(nullptr, 0, sizeof(int), &compare));
}

TEST(Comparing, ComparesOnlyTheGivenLength)
{
    EXPECT_TRUE(ut_compare_f("abcX", "abcY", 3));
    EXPECT_FALSE(ut_compare_f("abcX", "abcY", 4));
    // Zero bytes do not end the comparison; the next check differs only behind one and must be
    // noticed.
    EXPECT_TRUE(ut_compare_f("a\0b", "a\0b", 3));  // not a text comparison
    EXPECT_FALSE(ut_compare_f("a\0b", "a\0c", 3));
    EXPECT_TRUE(ut_compare_f("x", "y", 0));
}

TEST(TickClock, FakeClockMovesOnlyWhenAdvancedOrDelayed)
{
    pl::clock_use_fake(true);
    // Switching to the fake clock must start it at zero, which the exact counts below depend on.
    EXPECT_EQ(ut_ticks_get_f(), 0);
    pl::clock_advance(5);
    EXPECT_EQ(ut_ticks_get_f(), 5);
    pl::clock_advance(-3);  // the clock never goes back
    EXPECT_EQ(ut_ticks_get_f(), 5);
    // On the fake clock a delay moves the time forward by its length; zero and negative delays
    // leave it alone.
    ut_delay(30);
    EXPECT_EQ(ut_ticks_get_f(), 35);
    ut_delay(0);
    ut_delay(-4);
    EXPECT_EQ(ut_ticks_get_f(), 35);
}

TEST(TickClock, RealClockIsMonotonicAndDelaysWaitTheirTicks)
{
    // An independent clock is read before the first tick and after the last, so the measured time
    // encloses the whole delay.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int32_t before = ut_ticks_get_f();
    int32_t previous = before;
    for (int i = 0; i < 1000; ++i) {
        int32_t now = ut_ticks_get_f();
        ASSERT_GE(now, previous);
        previous = now;
    }
    ut_delay(3);
    int32_t after = ut_ticks_get_f();
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    EXPECT_GE(after - before, 3);
    double elapsed = double(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    EXPECT_GE(elapsed, 2.0 / 60);  // three tick boundaries are at least two full ticks apart
}

TEST(TickClock, CallsTooSoonWaitTheRest)
{
    pl::clock_use_fake(true);
    pl::clock_advance(1000);
    // The wait is measured from the end of the previous call. The second call at 1000 waits 10 and
    // ends at 1010; 4 ticks later, at 1014, the next one waits the remaining 6 and ends at 1020.
    // The calls at 1030 and 1055 come late enough and return at once.
    EXPECT_EQ(ut_delay_if_called_too_soon(10), 0);  // the first call never waits
    EXPECT_EQ(ut_delay_if_called_too_soon(10), 10);
    EXPECT_EQ(ut_ticks_get_f(), 1010);
    pl::clock_advance(4);
    EXPECT_EQ(ut_delay_if_called_too_soon(10), 6);
    EXPECT_EQ(ut_ticks_get_f(), 1020);
    pl::clock_advance(10);
    EXPECT_EQ(ut_delay_if_called_too_soon(10), 0);
    pl::clock_advance(25);
    EXPECT_EQ(ut_delay_if_called_too_soon(10), 0);
    EXPECT_EQ(ut_delay_if_called_too_soon(0), 0);
    EXPECT_EQ(ut_ticks_get_f(), 1055);
}

TEST(TickClock, CallsTooSoonOnTheRealClock)
{
    // Its result is ignored: this call only sets the moment from which the next one measures.
    ut_delay_if_called_too_soon(2);
    int32_t before = ut_ticks_get_f();
    int32_t waited = ut_delay_if_called_too_soon(2);
    // One tick less than asked for, because a tick boundary may pass between the two calls.
    EXPECT_GE(waited, 1);
    EXPECT_LE(waited, 30);  // a loaded machine may oversleep, but not by half a second
    EXPECT_GE(ut_ticks_get_f() - before, 1);
}

// Fields are stored without a range check, so tests can pass a month 13 or a minute 60 on purpose.
// The members not set here, among them day_of_week, stay zero.
ut_date_time_type date_of(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                          int32_t minute = 0, int32_t second = 0)
{
    ut_date_time_type date{};
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return date;
}

// Seconds since 1904 of a date as the C library computes it in UTC.
uint32_t reference_seconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // struct tm counts years from 1900 and months from zero, while days of the month start at 1.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC; mktime would bring in the machine's time zone. Dates before
    // 1970 come out negative, hence the signed 64-bit type until the offset has been added.
    int64_t unix_seconds = int64_t(timegm(&t));
    // The span has 66 years with 17 leap days: 24107 days of 86400 seconds. The first second of
    // 1904 therefore becomes 0.
    return uint32_t(unix_seconds + 2082844800LL);  // 1904-01-01 to 1970-01-01
}

TEST(Dates, SecondsAgreeWithTheCLibrary)
{
    struct Case {
        // Days of the week run from 1 for Sunday to 7 for Saturday, so Friday is 6.
        int year, month, day, hour, minute, second, day_of_week;
    } cases[] = {
        {1904, 1, 1, 0, 0, 0, 6},      // a Friday
        {1970, 1, 1, 0, 0, 0, 5},      // a Thursday
        {2000, 2, 29, 12, 30, 15, 3},  // a leap day, Tuesday
        {2009, 1, 5, 23, 59, 59, 2},   // Monday
        {2024, 12, 31, 6, 7, 8, 3},
        {2040, 2, 6, 6, 28, 15, 2},    // the last second an unsigned 32-bit value holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        ut_date_time_type date = date_of(c.year, c.month, c.day, c.hour, c.minute, c.second);
        uint32_t seconds = 0;
        ut_date_to_secs(&date, &seconds);
        EXPECT_EQ(seconds, reference_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second));

        ut_date_time_type back;
        // A fill pattern instead of zeros reveals a field that the conversion does not write,
        // including the unused one.
        std::memset(&back, 0x55, sizeof back);
        ut_secs_to_date(seconds, &back);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.hour, c.hour);
        EXPECT_EQ(back.minute, c.minute);
        EXPECT_EQ(back.second, c.second);
        EXPECT_EQ(back.unused, 0);
        EXPECT_EQ(back.day_of_week, c.day_of_week);
    }
    uint32_t last = 0;
    ut_date_time_type end = date_of(2040, 2, 6, 6, 28, 15);
    ut_date_to_secs(&end, &last);
    EXPECT_EQ(last, 0xFFFFFFFFu);
}

TEST(Dates, NullDatesAreLeftAlone)
{
    uint32_t seconds = 77;
    ut_date_to_secs(nullptr, &seconds);
    EXPECT_EQ(seconds, 77u);
    // There is nothing to check afterwards; the call just has to return.
    ut_secs_to_date(5, nullptr);
    char text[256] = "unchanged";
    ut_date2string(nullptr, text);
    // Unlike the seconds above, the text is not kept: a null date gives an empty string.
    EXPECT_STREQ(text, "");
}

TEST(Dates, EqualSumAndDifference)
{
    ut_date_time_type a = date_of(2009, 1, 5, 10, 0, 0);
    // Month 13 of 2008 is January 2009 and 9:60 is 10:00, so equality must compare moments and not
    // fields.
    ut_date_time_type same = date_of(2008, 13, 5, 9, 60, 0);  // rolls over to the same moment
    ut_date_time_type other = date_of(2009, 1, 5, 10, 0, 1);
    EXPECT_TRUE(ut_date_equal(&a, &same));
    EXPECT_FALSE(ut_date_equal(&a, &other));

    ut_date_time_type result{};
    ut_date_difference(&a, &a, &result);
    // A difference is expressed as a date counted from the start of 1904 with 1904 taken off the
    // year. Month and day still begin at 1, so no difference at all reads as year 0, month 1, day
    // 1.
    EXPECT_EQ(result.year, 0);
    EXPECT_EQ(result.month, 1);
    EXPECT_EQ(result.day, 1);
    EXPECT_EQ(result.hour, 0);

    // 761 days, 3 hours and 4 seconds counted from the start of 1904 (a leap year) end
    // on January 31 of 1906: two whole years.
    ut_date_time_type earlier = date_of(2000, 3, 1, 8, 0, 0);
    ut_date_time_type later = date_of(2002, 4, 1, 11, 0, 4);
    ut_date_difference(&later, &earlier, &result);
    EXPECT_EQ(result.year, 2);
    EXPECT_EQ(result.month, 1);
    EXPECT_EQ(result.day, 31);
    EXPECT_EQ(result.hour, 3);
    EXPECT_EQ(result.second, 4);

    // A span added back to the earlier date gives the later one.
    ut_date_time_type span = date_of(1906, 1, 31, 3, 0, 4);
    // The sum wants the span as a full date since 1904, so two years are given as 1906, although
    // the difference above reports them as 2.
    ut_date_sum(&earlier, &span, &result);
    EXPECT_TRUE(ut_date_equal(&result, &later));
}

TEST(Dates, TextsHaveFixedEnglishForms)
{
    char text[256];
    ut_date_time_type date = date_of(2009, 1, 5, 15, 7, 42);
    ut_date2string(&date, text);
    EXPECT_STREQ(text, "Jan 5, 2009");
    date = date_of(1999, 12, 31);
    ut_date2string(&date, text);
    EXPECT_STREQ(text, "Dec 31, 1999");
    date = date_of(2009, 13, 5);  // no month of that number: its part stays empty
    ut_date2string(&date, text);
    EXPECT_STREQ(text, " 5, 2009");

    date = date_of(2009, 1, 5, 15, 7, 42);
    ut_time2string(&date, text);
    EXPECT_STREQ(text, "3:07 PM");
    // Hour 0 is shown as 12 in the twelve-hour form.
    date = date_of(2009, 1, 5, 0, 0, 0);
    ut_time2string(&date, text);
    EXPECT_STREQ(text, "12:00 AM");
}

TEST(Dates, NowIsTheLocalWallClock)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is the local offset from UTC in seconds, daylight saving included; adding it turns
    // UTC into wall clock time.
    uint32_t expected = uint32_t(int64_t(now) + local.tm_gmtoff + 2082844800LL);
    uint32_t seconds = ut_date_time_get_f();
    // Adding 2 in unsigned arithmetic checks both sides at once: a difference of -2 gives 0 and +2
    // gives 4, while -3 wraps to a huge value and fails.
    EXPECT_LE(seconds - expected + 2, 4u);  // within two seconds either way
}

TEST(Application, NameIsTheProgramsCutTo31Bytes)
{
    char name[64];
    // The filler makes a missing terminator visible, since the text would then run on into it.
    std::memset(name, 'x', sizeof name);
    ut_application_name_get(name);
    EXPECT_STREQ(name, std::string(program_invocation_short_name).substr(0, 31).c_str());
}

TEST(Segments, FunctionsAreLoadedWhenTheyExist)
{
    // compare_ints serves only as the address of a function that exists. The segment calls below
    // have to give their empty answers: false, -1 and null.
    EXPECT_TRUE(ms_function_loaded_f(reinterpret_cast<void*>(&compare_ints)));
    EXPECT_FALSE(ms_function_loaded_f(nullptr));
    EXPECT_FALSE(ms_segment_load(6));
    EXPECT_EQ(ms_function_segment_get(nullptr), -1);
    EXPECT_EQ(ms_segment_info_ptr_get(6, nullptr, 0), nullptr);
    EXPECT_FALSE(wt_wait_lock_set_f(1));
}

} // namespace
