/*
 * Checks version numbers of four fields and the small byte and word helpers. Versions are compared
 * through a numbered operator, parsed from text, read from the system and written back as text;
 * parsed results are checked with the comparison itself, so a fault there also shows in the later
 * tests. The byte tests fix copy direction, the unit of the counts and the handling of counts
 * below one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vr_version.h"

namespace {

VR_VERSION_TYPE_STRUCT v(int16_t a, int16_t b, int16_t c, int16_t d)
{
    return {a, b, c, d};
}

TEST(Versions, CompareByFieldsInOrder)
{
    struct Case {
        VR_VERSION_TYPE_STRUCT left;
        VR_VERSION_TYPE_STRUCT right;
        // The operators are, in order, less, less or equal, equal, greater, and greater or equal;
        // equal versions therefore give true for 1, 2 and 4.
        bool expected[5];  // operators 0 to 4
    } cases[] = {
        {v(3, 0, 0, 0), v(3, 0, 0, 0), {false, true, true, false, true}},
        {v(3, 1, 0, 0), v(3, 0, 9, 9), {false, false, false, true, true}},  // minor decides
        {v(3, 0, 0, 1), v(3, 0, 0, 2), {true, true, false, false, false}},
        {v(2, 9, 9, 9), v(3, 0, 0, 0), {true, true, false, false, false}},
    };
    for (const auto& c : cases)
        for (int16_t op = 0; op < 5; ++op)
            EXPECT_EQ(vr_version_compare_f(&c.left, op, &c.right), c.expected[op]) << "operator " << op;
    auto same = v(1, 0, 0, 0);
    // An unknown operator gives false even for two equal versions.
    EXPECT_FALSE(vr_version_compare_f(&same, 5, &same));
    EXPECT_FALSE(vr_version_compare_f(&same, -1, &same));
}

TEST(Versions, ReadFromText)
{
    // Dots separate the fields, and a field's number ends at the first other character: "2b5"
    // counts as 2 and "x" as 0. A fifth field is ignored.
    struct Case {
        const char* text;
        VR_VERSION_TYPE_STRUCT expected;
    } cases[] = {
        {"3.0", v(3, 0, 0, 0)},
        {"3.0.2b5", v(3, 0, 2, 0)},
        {"3.0.2b5.7", v(3, 0, 2, 7)},
        {"1.2.3.4.5", v(1, 2, 3, 4)},
        {"x.1", v(0, 1, 0, 0)},
    };
    for (const auto& c : cases) {
        // Nines show that fields missing from the text are set to zero and not left alone.
        VR_VERSION_TYPE_STRUCT version = v(9, 9, 9, 9);
        EXPECT_TRUE(vr_version_from_string_f(c.text, &version));
        EXPECT_TRUE(vr_version_compare_f(&version, VR_OPERATOR_EQUAL, &c.expected)) << c.text;
    }
    VR_VERSION_TYPE_STRUCT untouched = v(9, 9, 9, 9);
    EXPECT_FALSE(vr_version_from_string_f("", &untouched));
    EXPECT_EQ(untouched.major, 9);

    VR_VERSION_TYPE_STRUCT program = v(0, 0, 0, 0);
    // The result is false although the version is filled in, so callers cannot take it as a sign
    // of failure.
    EXPECT_FALSE(vr_version_get_f(&program));
    EXPECT_GE(program.major, 1);
}

TEST(Versions, SystemVersionAndText)
{
    int16_t saved = en_mac_system_version;
    // Each hexadecimal digit is read as a decimal one: 0x10 is major 10, then minor 4 and revision
    // 9. The variable is global, so its old value is put back below.
    en_mac_system_version = 0x1049;
    VR_VERSION_TYPE_STRUCT os;
    EXPECT_TRUE(vr_version_os_get_f(&os));
    auto expected = v(10, 4, 9, 0);
    EXPECT_TRUE(vr_version_compare_f(&os, VR_OPERATOR_EQUAL, &expected));
    en_mac_system_version = saved;

    char text[16];
    auto with_build = v(3, 0, 0, 7);
    vr_version_string_get_f(&with_build, text, sizeof text);
    // The fourth field is not printed, and a third field of zero is left out.
    EXPECT_STREQ(text, "3.0");
    auto with_revision = v(3, 0, 2, 0);
    vr_version_string_get_f(&with_revision, text, sizeof text);
    EXPECT_STREQ(text, "3.0.2");
    // Four bytes hold three characters and the terminator, which cuts "3.0.2" to "3.0".
    vr_version_string_get_f(&with_revision, text, 4);
    EXPECT_STREQ(text, "3.0");
}

TEST(ByteOperations, CountsAndForwardCopy)
{
    char block[8] = "abcdefg";
    // The source comes first and the destination second, the reverse of memcpy. Counts of zero or
    // less copy nothing.
    tv::bcopy(block, block + 1, 0);
    EXPECT_STREQ(block, "abcdefg");
    tv::bcopy(block, block + 1, -4);
    EXPECT_STREQ(block, "abcdefg");
    // Forward, byte by byte: an overlapping copy to a later address repeats the first byte.
    tv::bcopy(block, block + 1, 3);
    // Byte 0 goes to 1, then the new byte 1 to 2 and so on, so 'a' spreads over three places;
    // memmove would give "aabcefg".
    EXPECT_STREQ(block, "aaaaefg");
    tv::bzero(block, 2);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 'a');
    tv::old_bzero(block + 2, -1);
    EXPECT_EQ(block[2], 'a');

    int32_t words[4] = {1, 2, 3, 4};
    int32_t copy[4] = {0, 0, 0, 9};
    // Counts are in 32-bit words, not bytes: three words are copied and the 9 in the fourth stays.
    tv::lcopy(words, copy, 3);
    EXPECT_EQ(copy[2], 3);
    EXPECT_EQ(copy[3], 9);
    tv::lzero(words, 2);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 3);

    const char* path = "a/b/c";
    // The search finds the last slash, at index 3, and not the first at 1.
    EXPECT_EQ(tv::rindex(path, '/'), path + 3);
    EXPECT_EQ(tv::rindex(path, 'x'), nullptr);
}

} // namespace
