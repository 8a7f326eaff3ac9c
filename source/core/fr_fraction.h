// Fixed-point fractions (14 fraction bits, 16384 is 1.0), the sine and arccosine
// tables through which the fixed-point rotation code works without floating point,
// and the static two-level tables that map an id to a function.
#pragma once

#include <cstdint>

#include "tv_assert.h"

// A signed 16-bit value with 14 fraction bits: 16384 is 1.0, -16384 is -1.0.
typedef int16_t fr_fraction_type;

// The conversion factors, single precision as the tables and the conversions use them.
extern const float fr_1_float;                     // 16384.0
extern const float fr_FR_PI_FLOAT_divided_by_PI;   // 32768 / pi, rounded to single precision

constexpr int32_t FR_SIN_TABLE_ENTRIES = 8192;     // two full turns, 4096 entries a turn
constexpr int32_t FR_ARCCOS_TABLE_ENTRIES = 2048;  // x = -1 + j/1024, j = 0 .. 2047

// The tables, built by fr_fraction_math_init_e and kept until the program ends; null
// before that or when building failed. The sine of a fixed-point angle (65,536 a turn)
// is entry (angle >> 4); the arccosine of a fraction v (-16384 to 16383) is entry
// ((v >> 4) + 1024), an angle in the same unit.
extern int16_t* fr_sin_table_ptr;
extern int16_t* fr_arccos_table_ptr;

// Products and quotients. Each result is cut to 16 bits.
fr_fraction_type fr_mult_init(int16_t a, int16_t b);        // (a x b) >> 14, toward minus infinity
int16_t fr_angle_mult(int16_t a, int16_t b);                // the same, an angle scaled by a fraction
int16_t fr_mult_short_init(int16_t a, int16_t b);           // (a x b) >> 13
// (a x 8192) / b truncated toward zero. A divisor of 0 posts -50 in class 0 and gives
// the largest value of a's sign (0 for a of 0).
fr_fraction_type fr_divide_init(int16_t a, int16_t b);

// Table building. Each builder empties the error stack first; an allocation failure
// leaves its pointer null with the memory error on the stack.
bool fr_sin_table_init_e();
bool fr_arccos_table_init_e();
bool fr_fraction_math_init_e();  // the arccosine table, then the sine table
bool fr_sin_table_test_e();
bool fr_arccos_table_test_e();
// Gives back the tables' resources when memory is short; the built tables stay.
bool fr_fraction_math_free_e();

// Table reads that stay inside the tables for every argument: the sine of any 16-bit
// angle, and the arccosine of any fraction, where +1.0 and above (which have no entry)
// give angle 0 and -1.0 and below give the entry of -1.0.
inline int16_t fr_sin_get_f(uint16_t angle)
{
    TV_ASSERT(fr_sin_table_ptr, "the sine table is read before it was built");
    return fr_sin_table_ptr[angle >> 4];
}

inline uint16_t fr_arccos_get_f(fr_fraction_type value)
{
    TV_ASSERT(fr_arccos_table_ptr, "the arccosine table is read before it was built");
    if (value >= 16384) return 0;
    if (value <= -16384) return uint16_t(fr_arccos_table_ptr[0]);
    return uint16_t(fr_arccos_table_ptr[(value >> 4) + 1024]);
}

// Id-to-function tables: static arrays ended by an entry whose id is -1. The functions
// have the signatures their users agree on; callers cast the address back.
typedef void (*fn_function_ptr_type)();

struct FN_TABLE_RECORD_TYPE {
    int16_t function_id;
    fn_function_ptr_type function;
};

struct FN_DIRECTORY_RECORD_TYPE {
    int16_t table_id;
    const FN_TABLE_RECORD_TYPE* table;
};

// The function under function_id in the table under table_id; null when either id is
// not listed (the tables are not looked at when the table id is not).
fn_function_ptr_type fn_function_ptr_get_f(const FN_DIRECTORY_RECORD_TYPE* directory,
                                           int16_t table_id, int16_t function_id);
fn_function_ptr_type fn_function_ptr_get_from_function_table_f(const FN_TABLE_RECORD_TYPE* table,
                                                               int16_t function_id);

// Frees the tables (tests start without them).
void fr_test_reset();
