// The six quantities' relation classes: each names its parameter, sets its units and
// states what its value implies for the quantities it is bound to. A quotient by a
// zero divisor means "no information" (0); a quantity a parameter is not bound to is
// passed on from the parameters before it.
#include <cstdio>

#include "pf_preferences.h"
#include "prc_parameter.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

// The bound of the divisor that gives bound `bound` of a quotient a / divisor.
int32_t inverse_bound(int32_t bound)
{
    return bound == PRC_BOUND_MIN ? PRC_BOUND_MAX : bound == PRC_BOUND_MAX ? PRC_BOUND_MIN : PRC_BOUND_BEST;
}

// Name from the parameter-name list by id; a length's units are the preference units.
void name_set_from_list(prc_parameter_class* parameter)
{
    char text[ST_STRING_SIZE];
    st_indexed_str_get_f(RSC_LIST_WALK_PARAMETER_NAMES, int16_t(parameter->id_get_f()), text);
    parameter->name_set(text);
}

void length_units_set(prc_parameter_class* parameter)
{
    char text[ST_STRING_SIZE];
    pf_preferences_units_name_get_f(text);
    parameter->units_name_set(text);
    parameter->units_set(pf_preferences_units_get_f());
}

void units_name_from_list_set(prc_parameter_class* parameter)
{
    char text[ST_STRING_SIZE];
    st_indexed_str_get_f(RSC_LIST_WALK_PARAMETER_UNITS, int16_t(parameter->id_get_f()), text);
    parameter->units_name_set(text);
}

} // namespace

// Helpers of every relation: own value a, and G = what this parameter gathers.
#define G(quantity, bound) gather_f((quantity), (bound), fallback)
#define A_OVER_G(a, quantity) DIV_F((a), G((quantity), inverse_bound(bound)))
#define G_OVER_A(quantity, a) DIV_F(G((quantity), bound), (a))
#define A_TIMES_G(a, quantity) MULT_F((a), G((quantity), bound))

// ---- distance d: d = v t = l n ----

void prc_distance_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    length_units_set(this);
}

float prc_distance_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float d = valid_value_get_f();
    switch (quantity) {
    case PRC_TIME: return A_OVER_G(d, PRC_VELOCITY);
    case PRC_STEP_COUNT: return A_OVER_G(d, PRC_STEP_LENGTH);
    case PRC_VELOCITY: return A_OVER_G(d, PRC_TIME);
    case PRC_STEP_LENGTH: return A_OVER_G(d, PRC_STEP_COUNT);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

// ---- time t: d = v t, n = f t ----

void prc_time_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    units_name_from_list_set(this);
    units_set(1);
}

float prc_time_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float t = valid_value_get_f();
    switch (quantity) {
    case PRC_DISTANCE: return A_TIMES_G(t, PRC_VELOCITY);
    case PRC_STEP_COUNT: return A_TIMES_G(t, PRC_STEP_FREQUENCY);
    case PRC_VELOCITY: return G_OVER_A(PRC_DISTANCE, t);
    case PRC_STEP_FREQUENCY: return G_OVER_A(PRC_STEP_COUNT, t);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

// ---- step count n: d = l n, n = f t ----

void prc_step_count_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    units_set(1);
    whole_number_set(true);
    digits_set(0);
}

float prc_step_count_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float n = valid_value_get_f();
    switch (quantity) {
    case PRC_DISTANCE: return A_TIMES_G(n, PRC_STEP_LENGTH);
    case PRC_TIME: return A_OVER_G(n, PRC_STEP_FREQUENCY);
    case PRC_STEP_LENGTH: return G_OVER_A(PRC_DISTANCE, n);
    case PRC_STEP_FREQUENCY: return A_OVER_G(n, PRC_TIME);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

// ---- velocity v: d = v t, v = l f ----

void prc_velocity_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    char format[ST_STRING_SIZE];
    char length_units[ST_STRING_SIZE];
    char text[ST_STRING_SIZE] = "";
    if (st_format_indexed_str_get_f(RSC_LIST_WALK_PARAMETER_UNITS, PRC_VELOCITY, format, "string")) {
        pf_preferences_units_name_get_f(length_units);
        st_nprintf_f(text, ST_STRING_SIZE, format, length_units);
    }
    units_name_set(text);
    units_set(1);
}

float prc_velocity_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float v = valid_value_get_f();
    switch (quantity) {
    case PRC_DISTANCE: return A_TIMES_G(v, PRC_TIME);
    case PRC_TIME: return G_OVER_A(PRC_DISTANCE, v);
    case PRC_STEP_LENGTH:
        if (bound == PRC_BOUND_BEST) return DIV_F(v, best_frequency_for_velocity_f(v));
        return A_OVER_G(v, PRC_STEP_FREQUENCY);
    case PRC_STEP_FREQUENCY:
        if (bound == PRC_BOUND_BEST) return best_frequency_for_velocity_f(v);
        return A_OVER_G(v, PRC_STEP_LENGTH);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

// ---- step length l: d = l n, v = l f ----

void prc_step_length_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    length_units_set(this);
}

float prc_step_length_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float l = valid_value_get_f();
    switch (quantity) {
    case PRC_DISTANCE: return A_TIMES_G(l, PRC_STEP_COUNT);
    case PRC_STEP_COUNT: return G_OVER_A(PRC_DISTANCE, l);
    case PRC_VELOCITY:
        if (bound == PRC_BOUND_BEST) return MULT_F(l, best_frequency_for_step_length_f(l));
        return A_TIMES_G(l, PRC_STEP_FREQUENCY);
    case PRC_STEP_FREQUENCY:
        if (bound == PRC_BOUND_BEST) return best_frequency_for_step_length_f(l);
        return G_OVER_A(PRC_VELOCITY, l);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

// ---- step frequency f: n = f t, v = l f ----

void prc_step_frequency_relation_class::init_param()
{
    prc_parameter_class::init_param();
    name_set_from_list(this);
    units_name_from_list_set(this);
    units_set(1);
}

float prc_step_frequency_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    float f = valid_value_get_f();
    switch (quantity) {
    case PRC_TIME: return G_OVER_A(PRC_STEP_COUNT, f);
    case PRC_STEP_COUNT: return A_TIMES_G(f, PRC_TIME);
    case PRC_VELOCITY:
        if (bound == PRC_BOUND_BEST) return MULT_F(f, best_step_length_for_frequency_f(f));
        return A_TIMES_G(f, PRC_STEP_LENGTH);
    case PRC_STEP_LENGTH:
        if (bound == PRC_BOUND_BEST) return best_step_length_for_frequency_f(f);
        return G_OVER_A(PRC_VELOCITY, f);
    default: return prl_parameter_relation_class::relation_answer_f(quantity, bound, fallback);
    }
}

#undef G
#undef A_OVER_G
#undef G_OVER_A
#undef A_TIMES_G
