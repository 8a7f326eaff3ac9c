/*
 * Pins down the string helpers: bounded copying and formatting, text handles, string resources,
 * number and date conversion, comparison, and splitting into lines and items. Many tests run a
 * table of inputs through one function and compare the text left in the caller's buffer. Several
 * getters also return that buffer, or null when nothing was found, so a call can stand inside an
 * assertion. Bytes filled in beforehand show where writing stops. The resource test needs string
 * 15035 and list 162 to be loaded already.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "st_strings.h"
#include "tv_dates.h"

namespace {

TEST(StrCopy, CutsAtSizeAndZeroFillsTheRest)
{
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // The size counts the terminator: 4 leaves room for "abc" and a zero in bytes 0 to 3, so byte
    // 4 keeps its filler.
    st_str_copy_f(buffer, "abcdef", 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'z');  // nothing beyond `size`

    std::memset(buffer, 'z', sizeof buffer);
    st_str_copy_f(buffer, "ab", 8);
    EXPECT_STREQ(buffer, "ab");
    // Starting at 2 covers the terminator and the padding after it, up to the full size.
    for (int i = 2; i < 8; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

TEST(StrCopy, NeverSplitsACharacter)
{
    // "é" is two bytes, "€" three, "😀" four.
    struct Case {
        const char* source;
        int16_t size;
        const char* expected;
    } cases[] = {
        {"aé", 3, "a"}, {"aé", 4, "aé"},   {"€x", 3, ""},  {"€x", 4, "€"},
        {"😀", 4, ""},   {"😀", 5, "😀"}, {"ab", 1, ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        // One byte of the size goes to the terminator. "aé" takes three bytes, so size 4 holds it,
        // while size 3 has room for 'a' and half of "é" and must drop the whole character.
        st_str_copy_f(buffer, c.source, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.source << " size " << c.size;
    }
}

TEST(Printf, CutsToSizeAndToTheWorkingBuffer)
{
    char small[10];
    st_nprintf_f(small, sizeof small, "%s", std::string(30, 'x').c_str());
    EXPECT_EQ(std::string(small), std::string(9, 'x'));

    static char big[2000];
    st_nprintf_f(big, 2000, "%s", std::string(1500, 'y').c_str());
    // The caller allows 2000 bytes and the text has 1500, so this cut comes from the working
    // buffer and not from the size argument.
    EXPECT_EQ(std::strlen(big), 1023u);

    // A cut at the working buffer's end does not split a character.
    std::string euros;
    for (int i = 0; i < 400; ++i) euros += "€";
    st_nprintf_f(big, 2000, "%s", euros.c_str());
    EXPECT_EQ(std::strlen(big), 1023u / 3 * 3);
}

TEST(Printf, NumbersAreFormattedInTheCLocale)
{
    // Where the locale is not installed, setlocale returns null and changes nothing, so the test
    // still passes but proves less. Under a comma locale a plain printf would give "1,50".
    setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, when the machine has it
    char text[64];
    st_nprintf_f(text, sizeof text, "%.2f %ld", 1.5, long(-7));
    EXPECT_STREQ(text, "1.50 -7");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    setlocale(LC_ALL, "C");
}

TEST(TextHandles, RoundTripAndBound)
{
    char** handle = mm_handle_create_f(0);
    // A false result means success here. The handle starts at zero bytes, so storing the text also
    // has to grow it.
    ASSERT_FALSE(st_str_to_text_hndl_e(handle, "hello"));
    // Five letters and one byte for the terminator.
    EXPECT_EQ(mm_handle_size_get_f(handle), 6);
    char text[4];
    EXPECT_STREQ(st_text_hndl_to_str_f(handle, text, sizeof text), "hel");
    char whole[32];
    EXPECT_STREQ(st_text_hndl_to_str_f(handle, whole, sizeof whole), "hello");
}

TEST(StringResources, TextsListsAndMissingIds)
{
    char text[256] = "untouched";
    EXPECT_EQ(st_string_get_f(text, 31999), nullptr);
    EXPECT_STREQ(text, "untouched");
    EXPECT_NE(st_string_get_f(text, 15035), nullptr);
    EXPECT_GT(std::strlen(text), 0u);

    EXPECT_STREQ(st_indexed_str_get_f(162, 1, text), "save");
    EXPECT_STREQ(st_indexed_str_get_f(162, 2, text), "open");
    // An empty entry counts as missing; so does one past the end or a missing list.
    std::strcpy(text, "x");
    // A missing list entry clears the buffer, whereas a missing single string, as tested above,
    // leaves the old text in place.
    EXPECT_EQ(st_indexed_str_get_f(162, 0, text), nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(st_indexed_str_get_f(162, 3, text), nullptr);
    EXPECT_EQ(st_indexed_str_get_f(162, -1, text), nullptr);
    EXPECT_EQ(st_indexed_str_get_f(31999, 0, text), nullptr);
    // The empty entry 0 is counted, so the valid indexes run from 0 to 2 although fetching entry 0
    // returns null.
    EXPECT_EQ(st_str_list_count_get_f(162), 3);
    EXPECT_EQ(st_str_list_count_get_f(31999), 0);

    // The search ignores case and returns the entry's index, in the same numbering that the getter
    // uses; -1 means not found.
    EXPECT_EQ(str_str_list_search_f(162, "OPEN"), 2);
    EXPECT_EQ(str_str_list_search_f(162, "close"), -1);
    EXPECT_FALSE(em_error_occurred_f());  // missing resources post nothing
}

TEST(Numbers, WholeNumbers)
{
    struct Case {
        const char* text;
        bool valid;
        int32_t value;
    } cases[] = {
        {"", true, 0},          {"0", true, 0},        {"123", true, 123},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},  // does not fit: refused, never wrapped
        {"-5", false, 0},       {" 5", false, 0},      {"+5", false, 0},
        {"5.0", false, 0},      {"12a", false, 0},
    };
    for (const auto& c : cases) {
        // A value that no valid row expects, so the check below can tell that a refused text
        // leaves the output untouched.
        int32_t value = -99;
        EXPECT_EQ(st_str_to_long_f(&value, c.text), c.valid) << c.text;
        EXPECT_EQ(value, c.valid ? c.value : -99) << c.text;
    }
    EXPECT_TRUE(st_numeric_str_validate_f(""));
    EXPECT_FALSE(st_numeric_str_validate_f("1 2"));
    char text[32];
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int. Negating it inside the conversion would overflow, which makes it the case to test.
    EXPECT_STREQ(st_long_to_str_f(-2147483647 - 1, text), "-2147483648");
    EXPECT_STREQ(st_long_to_str_f(42, text), "42");
}

TEST(Numbers, DecimalTexts)
{
    // Value and validity are separate results: "12abc" still yields 12 but is marked invalid. An
    // unfinished number such as "-" or "1e" passes as valid, while an empty text does not.
    struct Case {
        const char* text;
        double value;
        bool valid;
    } cases[] = {
        {"", 0, false},        {"abc", 0, false},      {"1.5", 1.5, true},
        {"-2.25e2", -225, true}, {"  3", 3, true},     {".5", 0.5, true},
        {"1.", 1, true},       {"12abc", 12, false},   {"1e", 1, true},  // a number's beginning
        {"-", 0, true},        {"1e+", 1, true},       {"+7", 7, true},
        {"1.5.2", 1.5, false}, {"0.0001", 0.0001, true},
    };
    for (const auto& c : cases) {
        // Neither 0 nor 1, so a call that forgets to set the flag fails in each row.
        unsigned char valid = 2;
        double value = st_str_to_double_f(c.text, &valid);
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
    }
    unsigned char valid;
    EXPECT_TRUE(std::isinf(st_str_to_double_f("INF", &valid)));
    EXPECT_TRUE(valid);
    // A number too large for a double becomes infinity instead of being cut to the largest finite
    // value.
    EXPECT_TRUE(std::isinf(st_str_to_double_f("1e999", &valid)));
}

TEST(Numbers, DecimalFormats)
{
    // In style 1 the digits count decimals, so 3.14159 with 2 gives "3.14". In style 0 they count
    // significant digits, so 1234.5 with 3 gives "1.23e+3", and the exponent is not padded to two
    // digits as printf would do.
    struct Case {
        double value;
        char style;
        int16_t digits;
        const char* expected;
    } cases[] = {
        {3.14159, 1, 2, "3.14"},  {-0.5, 1, 0, "-0"},     {2.0, 1, 3, "2.000"},
        {1234.5, 0, 3, "1.23e+3"}, {0.00012, 0, 2, "1.2e-4"}, {1.0, 0, 1, "1e+0"},
    };
    for (const auto& c : cases) {
        char text[256];
        EXPECT_STREQ(st_double_to_str_f(&c.value, c.style, c.digits, text), c.expected) << c.value;
    }
    // Written out with two decimals this value needs 301 digits before the point, more than the
    // 256-byte buffer holds, so the result has to be bounded.
    double huge = 1e300;
    char text[256];
    st_double_to_str_f(&huge, 1, 2, text);
    EXPECT_LE(std::strlen(text), 255u);
}

TEST(Dates, FixedForms)
{
    uint32_t seconds = uint32_t(tv_seconds_from_civil(2009, 1, 5, 15, 4, 9));
    char text[256];
    EXPECT_STREQ(st_date_str_get_f(text, seconds, 0), "1/5/2009");
    EXPECT_STREQ(st_date_str_get_f(text, seconds, 1), "Monday, January 5, 2009");
    EXPECT_STREQ(st_date_str_get_f(text, seconds, 2), "Mon, Jan 5, 2009");
    EXPECT_STREQ(st_time_str_get_f(text, seconds, 0), "3:04 PM");
    EXPECT_STREQ(st_time_str_get_f(text, seconds, 1), "3:04:09 PM");
    EXPECT_STREQ(st_time_str_get_f(text, uint32_t(tv_seconds_from_civil(2000, 2, 29, 0, 0, 0)), 0),
                 "12:00 AM");
    // Seconds count from the start of 1904, so zero is that day. The largest unsigned 32-bit value
    // falls in 2040; treating it as signed would give a wrong date.
    EXPECT_STREQ(st_date_str_get_f(text, 0, 1), "Friday, January 1, 1904");
    EXPECT_STREQ(st_date_str_get_f(text, 0xFFFFFFFFu, 0), "2/6/2040");
}

TEST(Compare, EqualityAndOrder)
{
    EXPECT_TRUE(st_str_equal_f("abc", "abc"));
    EXPECT_FALSE(st_str_equal_f("abc", "abC"));
    EXPECT_TRUE(st_str_equal_n_f("abcx", "abcy", 3));
    EXPECT_FALSE(st_str_equal_n_f("abcx", "abcy", 4));
    EXPECT_TRUE(st_str_equal_n_f("ab", "ab", 10));  // stops at the terminator

    EXPECT_TRUE(st_str_equal_ignore_case_f("Walk.OVA", "walk.ova"));
    // Case folding has to work on whole UTF-8 characters, since "É" and "é" are two bytes each and
    // lie outside ASCII.
    EXPECT_TRUE(st_str_equal_ignore_case_f("ÉCOLE", "école"));
    EXPECT_FALSE(st_str_equal_ignore_case_f("ecole", "école"));  // marks count
    EXPECT_FALSE(st_str_equal_ignore_case_f("abc", "abcd"));

    EXPECT_EQ(st_str_compare_f("same", "same"), 0);
    // Letters are ordered before case is looked at: by byte value 'B' (66) would come before 'a'
    // (97) and the result would be 1.
    EXPECT_EQ(st_str_compare_f("apple", "Banana"), -1);
    EXPECT_EQ(st_str_compare_f("b", "A"), 1);
    EXPECT_EQ(st_str_compare_f("ab", "abc"), -1);
    EXPECT_NE(st_str_compare_f("a", "A"), 0);  // equal but for case: still ordered
}

TEST(Lines, CarriageReturnsAndLineFeedsEndOneLine)
{
    // Any two of these characters in a row, in either order or a doubled carriage return, must not
    // produce an empty line between "a" and "b".
    struct Case {
        const char* text;
    } cases[] = {{"a\r\nb"}, {"a\r\rb"}, {"a\n\rb"}, {"a\nb"}};
    for (const auto& c : cases) {
        char text[16];
        std::strcpy(text, c.text);
        char line[256];
        // The returned pointer stands behind the line ending and is the start for the next call;
        // after the last line it points at the terminator, which is how a loop can tell it is
        // done.
        char* next = st_str_line_get_f(text, line);
        EXPECT_STREQ(line, "a") << c.text;
        next = st_str_line_get_f(next, line);
        EXPECT_STREQ(line, "b") << c.text;
        EXPECT_EQ(*next, 0);
    }
    char one[] = "single";
    char line[256];
    char* end = st_str_line_get_f(one, line);
    EXPECT_STREQ(line, "single");
    EXPECT_EQ(end, one + 6);
}

TEST(Lines, ALongLineIsCutToTheBufferAndSkipped)
{
    std::string text = std::string(400, 'q') + "\nnext";
    // The function is given no size and relies on 256 bytes being there; the extra 16 act as a
    // guard area.
    char line[256 + 16];
    std::memset(line, '#', sizeof line);
    // Of the 400 characters 255 are stored, but the returned pointer must skip the other 145 too,
    // or they would show up as the next line.
    char* next = st_str_line_get_f(text.data(), line);
    EXPECT_EQ(std::strlen(line), 255u);
    EXPECT_EQ(line[256], '#');  // nothing written past the 256-byte buffer
    st_str_line_get_f(next, line);
    EXPECT_STREQ(line, "next");
}

TEST(Items, SeparatedItemsAreTrimmed)
{
    const char* text = " one ,\ttwo\t, three \r";
    // The count is that of the separators, so three items give 2, which is also the index of the
    // last item.
    EXPECT_EQ(str_str_item_count_get_f(text, ','), 2);
    const char* expected[] = {"one", "two", "three", ""};
    // Index 3 lies past the last item and must give an empty text rather than leave the buffer
    // unset.
    for (int16_t n = 0; n < 4; ++n) {
        char item[256];
        str_str_item_get(text, n, item, ',');
        EXPECT_STREQ(item, expected[n]) << n;
    }
    std::string long_item = "a," + std::string(500, 'z') + ",b";
    char item[256 + 16];
    std::memset(item, '#', sizeof item);
    str_str_item_get(long_item.c_str(), 1, item, ',');
    EXPECT_EQ(std::strlen(item), 255u);
    EXPECT_EQ(item[256], '#');
}

TEST(Utilities, TrimAndSubstitute)
{
    char text[] = "\t x y \r";
    st_str_spaces_remove(text);
    EXPECT_STREQ(text, "x y");
    // Only the end is trimmed here, so the leading space has to survive.
    char trailing[] = " a \t\r";
    st_str_trailing_spaces_remove(trailing);
    EXPECT_STREQ(trailing, " a");
    char path[] = "a:b:c";
    EXPECT_STREQ(st_str_sub_f(path, ':', '/'), "a/b/c");
    char empty[4] = "abc";
    // The emptied string is returned, which lets the calls be nested.
    EXPECT_TRUE(st_string_is_empty_f(st_string_empty(empty)));
    EXPECT_EQ(st_str_length_get_f("four"), 4);
}

TEST(Utilities, CharacterSetCopiesAreUnchanged)
{
    EXPECT_FALSE(st_string_is_unicode_f("abc", 3));
    // One byte longer than the largest size passed below, so the last byte shows whether a copy
    // runs over.
    char out[6];
    std::memset(out, '#', sizeof out);
    EXPECT_TRUE(st_string_unicode_to_ascii_f("abc", out, 5));
    // The explicit length keeps the two padding zeros in the comparison; a C string comparison
    // would stop at the first of them.
    EXPECT_EQ(std::string(out, 5), std::string("abc\0\0", 5));
    EXPECT_EQ(out[5], '#');
    EXPECT_TRUE(st_string_ascii_to_unicode_f("abcdefgh", out, 4));
    EXPECT_EQ(std::string(out, 4), "abcd");  // no terminator when the source fills `size`
}

} // namespace
