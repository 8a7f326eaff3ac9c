#include <gtest/gtest.h>

#include <cmath>

#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "mm_memory_mgr.h"

namespace {

TEST(Fractions, ProductsShiftWithTheSignAndCutTo16Bits)
{
    struct Case {
        int16_t a, b;
        int16_t mult;        // (a x b) >> 14
        int16_t mult_short;  // (a x b) >> 13
    } cases[] = {
        {16384, 16384, 16384, -32768},  // 2.0 in 13 bits does not fit: cut to 16 bits
        {-1, 1, -1, -1},                // the shift rounds toward minus infinity
        {1, 1, 0, 0},
        {16384, -16384, -16384, -32768},
        {8192, 8192, 4096, 8192},
        {-8192, 8192, -4096, -8192},
        {-32768, -32768, 0, 0},         // 2^30 >> 14 is 65536, which cuts to 0
        {3, -5, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
        EXPECT_EQ(fr_mult_init(c.a, c.b), c.mult);
        EXPECT_EQ(fr_angle_mult(c.a, c.b), c.mult);
        EXPECT_EQ(fr_mult_short_init(c.a, c.b), c.mult_short);
    }
}

TEST(Fractions, DivisionTruncatesTowardZero)
{
    struct Case {
        int16_t a, b, quotient;
    } cases[] = {
        {8192, 16384, 4096},
        {-3, 2, -12288},
        {1, 3, 2730},     // 8192 / 3 = 2730.67
        {-1, 3, -2730},   // toward zero, not toward minus infinity
        {16384, 16384, 8192},
        {4, 1, -32768},   // 32768 cuts to 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(fr_divide_init(c.a, c.b), c.quotient);
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(Fractions, DivisionByZeroGivesTheLargestValueOfTheSignAndAnError)
{
    struct Case {
        int16_t a, quotient;
    } cases[] = {{5, 32767}, {-5, -32768}, {0, 0}};
    for (const auto& c : cases) {
        em_error_reset();
        EXPECT_EQ(fr_divide_init(c.a, 0), c.quotient);
        int32_t code = 0;
        int16_t error_class = -1, level = 0;
        ASSERT_TRUE(em_error_get(&code, &error_class, &level));
        EXPECT_EQ(code, -50);
        EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
    }
}

TEST(FractionTables, TellingEntriesHoldOnThisMachine)
{
    em_error_report(-43, EM_CLASS_PLATFORM);  // dropped: each builder starts from an empty stack
    ASSERT_FALSE(fr_fraction_math_init_e());
    ASSERT_NE(fr_sin_table_ptr, nullptr);
    ASSERT_NE(fr_arccos_table_ptr, nullptr);
    EXPECT_EQ(mm_pointer_size_get_f(reinterpret_cast<char*>(fr_sin_table_ptr)), 16384);
    EXPECT_EQ(mm_pointer_size_get_f(reinterpret_cast<char*>(fr_arccos_table_ptr)), 4096);

    struct Entry {
        int index;
        int16_t value;
    };
    const Entry sines[] = {{0, 0},         {1, 25},    {512, 11585}, {1024, 16384}, {2048, 0},
                           {3072, -16384}, {4096, 0},  {5120, 16384}, {8191, -25}};
    for (const auto& e : sines) EXPECT_EQ(fr_sin_table_ptr[e.index], e.value) << "sine " << e.index;
    const Entry arccosines[] = {{0, 32767},    {1, 32306},    {512, 21845},
                                {1024, 16383}, {1536, 10922}, {2047, 460}};
    for (const auto& e : arccosines)
        EXPECT_EQ(fr_arccos_table_ptr[e.index], e.value) << "arccosine " << e.index;
}

// Every entry is the exact value truncated toward zero, give or take the rounding of
// the single-precision factor and of the carried argument.
void expect_truncated(int16_t entry, double exact, const char* table, int j)
{
    ASSERT_LT(std::fabs(entry - exact), 1.01) << table << " " << j;
    ASSERT_LE(std::fabs(double(entry)), std::fabs(exact) + 0.01) << table << " " << j;
}

TEST(FractionTables, EveryEntryIsTheTruncatedValue)
{
    ASSERT_FALSE(fr_fraction_math_init_e());
    const double pi = 3.14159265358979323846;
    for (int j = 0; j < FR_SIN_TABLE_ENTRIES; ++j)
        expect_truncated(fr_sin_table_ptr[j], std::sin(j * 2 * pi / 4096) * 16384, "sine", j);
    for (int j = 0; j < FR_ARCCOS_TABLE_ENTRIES; ++j)
        expect_truncated(fr_arccos_table_ptr[j], std::acos(-1 + j / 1024.0) * 32768 / pi,
                         "arccosine", j);
}

TEST(FractionTables, ReadersStayInsideTheTables)
{
    ASSERT_FALSE(fr_fraction_math_init_e());
    // Angles of 65,536 a turn: a quarter turn is 16384.
    EXPECT_EQ(fr_sin_get_f(0), 0);
    EXPECT_EQ(fr_sin_get_f(16384), 16384);
    EXPECT_EQ(fr_sin_get_f(49152), -16384);
    EXPECT_EQ(fr_sin_get_f(65535), fr_sin_table_ptr[4095]);

    // +1.0 has no entry (its index would be one past the end): its arccosine is angle 0.
    EXPECT_EQ(fr_arccos_get_f(16384), 0);
    EXPECT_EQ(fr_arccos_get_f(32767), 0);
    EXPECT_EQ(fr_arccos_get_f(16383), 460);
    EXPECT_EQ(fr_arccos_get_f(0), 16383);
    EXPECT_EQ(fr_arccos_get_f(-16384), 32767);
    EXPECT_EQ(fr_arccos_get_f(-32768), 32767);
}

TEST(FractionTables, AFailedAllocationLeavesThePointerNullAndTheError)
{
    mm_test_fail_after(1);
    EXPECT_TRUE(fr_arccos_table_init_e());
    EXPECT_EQ(fr_arccos_table_ptr, nullptr);
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);

    // The whole build stops at the first failure, so the sine builder does not empty
    // the stack and hide it.
    mm_test_fail_after(1);
    EXPECT_TRUE(fr_fraction_math_init_e());
    EXPECT_EQ(fr_sin_table_ptr, nullptr);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST(FractionTables, BuildingAgainKeepsTheSameBlocks)
{
    ASSERT_FALSE(fr_fraction_math_init_e());
    int16_t* sine = fr_sin_table_ptr;
    int16_t* arccosine = fr_arccos_table_ptr;
    int64_t live = mm_test_live_bytes_get();
    ASSERT_FALSE(fr_fraction_math_init_e());
    EXPECT_EQ(fr_sin_table_ptr, sine);
    EXPECT_EQ(fr_arccos_table_ptr, arccosine);
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

TEST(FractionTables, FreeingKeepsTheTablesAndReportsMissingResources)
{
    ASSERT_FALSE(fr_fraction_math_init_e());
    // The program's resource files hold no 'SINT' or 'ACOS' blocks.
    EXPECT_TRUE(fr_fraction_math_free_e());
    EXPECT_EQ(em_error_count_get_f(), 2);
    EXPECT_NE(fr_sin_table_ptr, nullptr);
    EXPECT_EQ(fr_sin_table_ptr[1024], 16384);
}

void function_a() {}
void function_b() {}
void function_c() {}

const FN_TABLE_RECORD_TYPE kTableOne[] = {
    {0, function_a},
    {5, function_b},
    {5, function_c},  // a later entry with the same id is never reached
    {-1, nullptr},
};
const FN_TABLE_RECORD_TYPE kTableTwo[] = {
    {0, function_c},
    {-1, function_a},  // the end entry's function is not a result
};
const FN_DIRECTORY_RECORD_TYPE kDirectory[] = {
    {10, kTableOne},
    {20, kTableTwo},
    {30, nullptr},  // listed without a table
    {-1, kTableOne},
};

TEST(FunctionTables, LookupsFindTheFirstEntryAndStopAtTheEnd)
{
    struct Case {
        int16_t table_id, function_id;
        fn_function_ptr_type expected;
    } cases[] = {
        {10, 0, function_a}, {10, 5, function_b}, {10, 7, nullptr}, {20, 0, function_c},
        {20, -1, nullptr},   {99, 0, nullptr},    {-1, 0, nullptr}, {30, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.table_id << "/" << c.function_id);
        EXPECT_EQ(fn_function_ptr_get_f(kDirectory, c.table_id, c.function_id), c.expected);
    }
    EXPECT_EQ(fn_function_ptr_get_from_function_table_f(kTableOne, 5), function_b);
    EXPECT_EQ(fn_function_ptr_get_from_function_table_f(kTableTwo, 1), nullptr);
    EXPECT_EQ(fn_function_ptr_get_f(nullptr, 10, 0), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
