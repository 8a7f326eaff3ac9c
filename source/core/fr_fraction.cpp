/*
 * Does 14-bit fixed-point multiplication and division, fills the sine and arccosine tables with
 * floating-point maths so that later lookups need none, and finds functions by id in static lists.
 * The tables are reached through global pointers that start null, so a builder has to succeed
 * before anything reads them. Each builder clears the shared error stack first and returns true on
 * failure.
 */
#include "fr_fraction.h"

#include <cmath>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "tv_types.h"

const float fr_1_float = 16384.0f;
// Rounding to single precision lands just below 32768 / pi. The arccosine of -1 therefore scales
// to about 32767.999 and truncates to 32767, where a result of 32768 would not fit an int16_t.
const float fr_FR_PI_FLOAT_divided_by_PI = float(32768.0 / 3.14159265358979323846);

int16_t* fr_sin_table_ptr = nullptr;
int16_t* fr_arccos_table_ptr = nullptr;

namespace {

constexpr int16_t kFrParameterError = -50;
constexpr int16_t kFrTablesResourceId = 1150;

// The step between sine entries: 2 pi / 4096 in double precision.
constexpr double kFrSinStep = 0.0015339807878856412;
// The step between arccosine arguments: exactly 1/1024.
constexpr double kFrArccosStep = 0.0009765625;

// A table block, zero-filled; the one already built is refilled rather than leaked.
int16_t* fr_table_block(int16_t* existing, int32_t entries)
{
    if (existing) return existing;
    return reinterpret_cast<int16_t*>(mm_pointer_create_clear_f(entries * int32_t(sizeof(int16_t))));
}

// Each entry is the function's value times the factor widened to double, truncated
// toward zero; the argument is carried in double precision from entry to entry.
void fr_table_fill(int16_t* table, int32_t entries, double start, double step, double factor,
                   double (*function)(double))
{
    double argument = start;
    for (int32_t j = 0; j < entries; ++j) {
        table[j] = int16_t(std::trunc(function(argument) * factor));
        argument += step;
    }
}

// std::sin is overloaded; this plain function gives fr_table_fill the address of the double
// version.
double fr_sin(double x)
{
    return std::sin(x);
}

double fr_acos(double x)
{
    return std::acos(x);
}

// Gives back one resource of the tables when it exists.
void fr_table_resource_release(uint32_t type)
{
    char** handle = rm_get_resource_f(type, kFrTablesResourceId);
    if (!handle) return;
    mm_handle_unlock(handle);
    mm_handle_dispose(handle);
}

} // namespace

fr_fraction_type fr_mult_init(int16_t a, int16_t b)
{
    // The product is at most 2^30 and fits 32 bits, but the cut can wrap: -32768 times -32768
    // shifts to 65536 and becomes 0.
    return fr_fraction_type((int32_t(a) * int32_t(b)) >> 14);
}

int16_t fr_angle_mult(int16_t a, int16_t b)
{
    return int16_t((int32_t(a) * int32_t(b)) >> 14);
}

int16_t fr_mult_short_init(int16_t a, int16_t b)
{
    return int16_t((int32_t(a) * int32_t(b)) >> 13);
}

fr_fraction_type fr_divide_init(int16_t a, int16_t b)
{
    if (b == 0) {
        em_error_report(kFrParameterError, EM_CLASS_PLATFORM);
        if (a > 0) return INT16_MAX;
        if (a < 0) return INT16_MIN;
        return 0;
    }
    // Scaling by 8192 gives half the ratio in 14-bit terms: 16384 / 16384 yields 8192.
    // fr_mult_short_init shifts by 13 and so doubles it again: 8192 times 16384 gives back 16384.
    return fr_fraction_type((int32_t(a) * 8192) / int32_t(b));
}

bool fr_sin_table_init_e()
{
    em_error_reset();
    int16_t* table = fr_table_block(fr_sin_table_ptr, FR_SIN_TABLE_ENTRIES);
    fr_sin_table_ptr = table;
    if (!table) return em_error_occurred_f();
    fr_table_fill(table, FR_SIN_TABLE_ENTRIES, 0.0, kFrSinStep, double(fr_1_float), fr_sin);
    return em_error_occurred_f();
}

bool fr_arccos_table_init_e()
{
    em_error_reset();
    int16_t* table = fr_table_block(fr_arccos_table_ptr, FR_ARCCOS_TABLE_ENTRIES);
    fr_arccos_table_ptr = table;
    if (!table) return em_error_occurred_f();
    fr_table_fill(table, FR_ARCCOS_TABLE_ENTRIES, -1.0, kFrArccosStep,
                  double(fr_FR_PI_FLOAT_divided_by_PI), fr_acos);
    return em_error_occurred_f();
}

bool fr_fraction_math_init_e()
{
    // Stop at the first failure: the sine builder empties the error stack and would erase the
    // arccosine error.
    if (fr_arccos_table_init_e()) return true;
    return fr_sin_table_init_e();
}

bool fr_sin_table_test_e()
{
    return em_error_occurred_f();
}

bool fr_arccos_table_test_e()
{
    return em_error_occurred_f();
}

bool fr_fraction_math_free_e()
{
    fr_table_resource_release(fourcc("SINT"));
    fr_table_resource_release(fourcc("ACOS"));
    // The stack is not emptied here, so an error posted earlier also makes this true.
    return em_error_occurred_f();
}

fn_function_ptr_type fn_function_ptr_get_f(const FN_DIRECTORY_RECORD_TYPE* directory,
                                           int16_t table_id, int16_t function_id)
{
    if (!directory) return nullptr;
    for (; directory->table_id != -1; ++directory) {
        // The first table with this id decides, even when it lacks the function; later duplicates
        // are not searched.
        if (directory->table_id == table_id)
            return fn_function_ptr_get_from_function_table_f(directory->table, function_id);
    }
    return nullptr;
}

fn_function_ptr_type fn_function_ptr_get_from_function_table_f(const FN_TABLE_RECORD_TYPE* table,
                                                               int16_t function_id)
{
    if (!table) return nullptr;
    for (; table->function_id != -1; ++table) {
        if (table->function_id == function_id) return table->function;
    }
    return nullptr;
}

void fr_test_reset()
{
    mm_pointer_dispose(reinterpret_cast<char*>(fr_sin_table_ptr));
    mm_pointer_dispose(reinterpret_cast<char*>(fr_arccos_table_ptr));
    // Left set, the pointers would make the next build refill freed memory.
    fr_sin_table_ptr = nullptr;
    fr_arccos_table_ptr = nullptr;
}
