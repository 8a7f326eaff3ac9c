// The parameter and the relation layer: derived ranges and bests gathered lazily from
// the parameters before one in the list, cached per asked quantity, bound and
// fallback flag, and invalidated from a changed parameter down to the end of the list.
#include "prc_parameter.h"

#include <cmath>

#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tv_assert.h"

namespace {

// A parameter without relations gets these as its dependent range. They are not 0, which gather_f
// reads as no information.
constexpr float kDefaultMin = 1e-10f;
constexpr float kDefaultMax = 1e10f;
constexpr float kDefaultBest = 1e-10f;

// Step length grows as 0.004 x step frequency x height at an easy pace.
constexpr double kLengthPerStep = 0.004;

// Refuses a value that is not a number: such a value would pass every clamp
// unchanged and spread into every range after it.
bool number_accepted(float value)
{
    // Infinities are refused as well as NaN. A setter that gets false keeps its old value.
    if (std::isfinite(value)) return true;
    em_error_report_with_string_resource(RSC_TEXT_WALK_PARAMETER_VALUE_INVALID);
    return false;
}

// a / b worked in double, 0 (no information) when b is 0.
float quotient(double a, double b)
{
    return b == 0 ? 0.0f : float(a / b);
}

} // namespace

// ---- prc_parameter_class ----

void prc_parameter_class::init_param()
{
    // The links are set first because force_recalc in a relation parameter follows the next link.
    list_init();
    digits_ = 2;
    units_name_[0] = 0;
    units_ = 1;
    whole_number_ = 0;
    user_value_ = 0;
    force_recalc();
}

bool prc_parameter_class::range_empty_f()
{
    return valid_min_get_f() == valid_max_get_f();
}

float prc_parameter_class::pin_in_range_f(float x)
{
    // Floors before clamping: for a whole number in the range 2..6, 7.9 becomes 7 and then 6.
    if (whole_number_) x = std::floor(x);
    float low = valid_min_get_f();
    float high = valid_max_get_f();
    if (x < low) x = low;
    if (x > high) x = high;
    return x;
}

// The head has nothing before it to derive from and uses its static limit alone. Further down the
// list the tighter bound wins: static 0.5 against derived 0.8 gives 0.8.
float prc_parameter_class::min_get_f()
{
    if (is_head_f()) return static_min_;
    return max_f(static_min_, dependent_min_get_f());
}

float prc_parameter_class::max_get_f()
{
    if (is_head_f()) return static_max_;
    return min_f(static_max_, dependent_max_get_f());
}

// Unlike the bounds, a derived best is not combined with the static one here. It may lie outside
// the range until valid_value_get_f clamps it.
float prc_parameter_class::best_get_f()
{
    if (is_head_f()) return static_best_;
    return dependent_best_get_f();
}

float prc_parameter_class::dependent_min_get_f() { return default_min_get_f(); }
float prc_parameter_class::dependent_max_get_f() { return default_max_get_f(); }
float prc_parameter_class::dependent_best_get_f() { return 0; }
float prc_parameter_class::default_max_get_f() { return kDefaultMax; }
float prc_parameter_class::default_min_get_f() { return kDefaultMin; }
float prc_parameter_class::default_best_get_f() { return kDefaultBest; }
void prc_parameter_class::force_recalc() {}
// A negative id has no cache or answer row; relation parameters test for it and use the base class
// answers instead.
int32_t prc_parameter_class::id_get_f() { return -1; }
float prc_parameter_class::static_min_get_f() { return static_min_; }
float prc_parameter_class::static_max_get_f() { return static_max_; }
float prc_parameter_class::static_best_get_f() { return static_best_; }

void prc_parameter_class::static_max_set(float value)
{
    if (number_accepted(value)) static_max_ = value;
}

void prc_parameter_class::static_min_set(float value)
{
    if (number_accepted(value)) static_min_ = value;
}

void prc_parameter_class::static_best_set(float value)
{
    if (number_accepted(value)) static_best_ = value;
}

float prc_parameter_class::user_value_get_f() { return user_value_; }

// Keeps the value as given and leaves clamping to valid_value_get_f: 12 reads as 10 while the
// maximum is 10, and as 12 once the maximum is 15. The recalculation comes last so that later
// parameters derive from the new value.
void prc_parameter_class::user_value_set(float value)
{
    if (!number_accepted(value)) return;
    user_value_ = value;
    user_value_has_been_set_ = 1;
    force_recalc();
}

bool prc_parameter_class::user_value_has_been_set_f() { return user_value_has_been_set_ != 0; }

// Uses the best until a user value is set. Fractions are dropped before the clamps, so 3.7 for a
// whole number becomes 3, or the minimum if that is higher.
float prc_parameter_class::valid_value_get_f()
{
    float value = user_value_has_been_set_ ? user_value_ : best_get_f();
    if (whole_number_) value = std::floor(value);
    float low = valid_min_get_f();
    if (value < low) value = low;
    float high = valid_max_get_f();
    if (value > high) value = high;
    return value;
}

// Rounds inward, so a whole-number range 2.3..5.8 becomes 3..5. Crossed bounds, say low 8 and high
// 5, give the midpoint 6.5, or 7 for a whole number. The static limits are applied afterwards, and
// static_min_ wins if the two conflict.
float prc_parameter_class::valid_min_get_f()
{
    float low = min_round_f(min_get_f());
    float high = max_round_f(max_get_f());
    // A range whose derived bounds crossed collapses to their midpoint.
    if (low > high) low = min_round_f((low - high) / 2 + high);
    low = min_f(low, static_max_);
    return max_f(low, static_min_);
}

// Has to agree with valid_min_get_f when the bounds crossed: high 5 is raised to the collapsed low
// 6.5, which leaves a single value as long as the static limits allow it.
float prc_parameter_class::valid_max_get_f()
{
    float high = max_round_f(max_get_f());
    float low = valid_min_get_f();
    if (high < low) high = low;
    high = min_f(high, static_max_);
    return max_f(high, static_min_);
}

bool prc_parameter_class::whole_number_get_f() { return whole_number_ != 0; }
void prc_parameter_class::whole_number_set(bool whole) { whole_number_ = whole ? 1 : 0; }

char* prc_parameter_class::units_name_get(char* out) const
{
    // `out` needs room for ST_STRING_SIZE characters, the limit given to the copy; the same holds
    // for name_get.
    return st_str_copy_f(out, units_name_, ST_STRING_SIZE);
}

void prc_parameter_class::units_name_set(const char* name)
{
    st_str_copy_f(units_name_, name, ST_STRING_SIZE);
}

char* prc_parameter_class::name_get(char* out) const
{
    return st_str_copy_f(out, name_, ST_STRING_SIZE);
}

void prc_parameter_class::name_set(const char* name)
{
    st_str_copy_f(name_, name, ST_STRING_SIZE);
}

// Starts at the head, so it can also find this parameter itself and those after it, while gather_f
// looks only at those before.
prc_parameter_class* prc_parameter_class::other_parameter_get_by_id_f(int32_t id)
{
    for (auto* node = static_cast<prc_parameter_class*>(head_get_f()); node; node = node->next_parameter_get_f())
        if (node->id_get_f() == id) return node;
    return nullptr;
}

// Only parameters are linked into a parameter list.
prc_parameter_class* prc_parameter_class::previous_parameter_get_f() const
{
    return static_cast<prc_parameter_class*>(previous_);
}

prc_parameter_class* prc_parameter_class::next_parameter_get_f() const
{
    return static_cast<prc_parameter_class*>(next_);
}

// Maximums round down and minimums up, so that rounding never widens a range.
float prc_parameter_class::max_round_f(float x) { return whole_number_ ? std::floor(x) : x; }
float prc_parameter_class::min_round_f(float x) { return whole_number_ ? std::ceil(x) : x; }
float prc_parameter_class::best_round_f(float x) { return whole_number_ ? std::ceil(x) : x; }

// ---- prl_parameter_relation_class ----

void prl_parameter_relation_class::force_recalc()
{
    // Marks the entries for both fallback flags and all bounds, then goes on down the list.
    // Parameters before this one are left alone: gather_f asks only backwards, so their cached
    // results did not come from here.
    for (cache_type& cache : caches_)
        for (auto& row : cache.stale)
            for (uint8_t& stale : row) stale = 1;
    if (prc_parameter_class* next = next_parameter_get_f()) next->force_recalc();
}

// The fallback flag of 1 yields the static limit when no earlier parameter knows a bound. The id
// is tested first because it indexes caches_.
float prl_parameter_relation_class::dependent_min_get_f()
{
    int32_t quantity = id_get_f();
    if (quantity < 0) return prc_parameter_class::dependent_min_get_f();
    return gather_f(quantity, PRC_BOUND_MIN, 1);
}

float prl_parameter_relation_class::dependent_max_get_f()
{
    int32_t quantity = id_get_f();
    if (quantity < 0) return prc_parameter_class::dependent_max_get_f();
    return gather_f(quantity, PRC_BOUND_MAX, 1);
}

float prl_parameter_relation_class::dependent_best_get_f()
{
    int32_t quantity = id_get_f();
    if (quantity < 0) return prc_parameter_class::dependent_best_get_f();
    return gather_f(quantity, PRC_BOUND_BEST, 1);
}

// A head distance or time without a static best gets the size of one step: the best step length,
// or the inverse of the best step frequency, so a frequency of 2 gives a time of 0.5.
float prl_parameter_relation_class::best_get_f()
{
    float best = prc_parameter_class::best_get_f();
    if (!is_head_f() || best != 0) return best;
    if (id_get_f() == PRC_DISTANCE) return static_of_f(PRC_STEP_LENGTH, PRC_BOUND_BEST);
    if (id_get_f() == PRC_TIME) return DIV_F(1, static_of_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST));
    return best;
}

// These answers share one rule: a parameter asked for its own quantity gives its valid value, and
// for another quantity it passes the question towards the head with the same fallback flag.
float prl_parameter_relation_class::time_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_TIME, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::time_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_TIME, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::time_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_TIME, PRC_BOUND_BEST, f); }
float prl_parameter_relation_class::distance_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_DISTANCE, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::distance_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_DISTANCE, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::distance_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_DISTANCE, PRC_BOUND_BEST, f); }
float prl_parameter_relation_class::velocity_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_VELOCITY, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::velocity_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_VELOCITY, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::velocity_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_VELOCITY, PRC_BOUND_BEST, f); }
float prl_parameter_relation_class::step_length_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_LENGTH, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::step_length_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_LENGTH, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::step_length_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_LENGTH, PRC_BOUND_BEST, f); }
float prl_parameter_relation_class::step_count_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_COUNT, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::step_count_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_COUNT, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::step_count_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_COUNT, PRC_BOUND_BEST, f); }
float prl_parameter_relation_class::step_frequency_dependent_min_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_FREQUENCY, PRC_BOUND_MIN, f); }
float prl_parameter_relation_class::step_frequency_dependent_max_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_FREQUENCY, PRC_BOUND_MAX, f); }
float prl_parameter_relation_class::step_frequency_dependent_best_get_f(uint8_t f) { return relation_answer_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST, f); }

void prl_parameter_relation_class::body_height_set(float height)
{
    // The height is a divisor in the gait law below, so zero is refused too. After a refusal
    // body_height_ keeps its old value.
    if (!std::isfinite(height) || height <= 0) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_HEIGHT_INVALID);
        return;
    }
    body_height_ = height;
}

// Rows must follow the numeric order of the quantity ids and columns that of the bounds, since
// both serve as plain indices.
float prl_parameter_relation_class::answer_get_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    using answer_type = float (prl_parameter_relation_class::*)(uint8_t);
    // By quantity id, then bound.
    static constexpr answer_type answers[PRC_QUANTITY_COUNT][3] = {
        {&prl_parameter_relation_class::distance_dependent_min_get_f, &prl_parameter_relation_class::distance_dependent_max_get_f,
         &prl_parameter_relation_class::distance_dependent_best_get_f},
        {&prl_parameter_relation_class::time_dependent_min_get_f, &prl_parameter_relation_class::time_dependent_max_get_f,
         &prl_parameter_relation_class::time_dependent_best_get_f},
        {&prl_parameter_relation_class::step_count_dependent_min_get_f, &prl_parameter_relation_class::step_count_dependent_max_get_f,
         &prl_parameter_relation_class::step_count_dependent_best_get_f},
        {&prl_parameter_relation_class::velocity_dependent_min_get_f, &prl_parameter_relation_class::velocity_dependent_max_get_f,
         &prl_parameter_relation_class::velocity_dependent_best_get_f},
        {&prl_parameter_relation_class::step_length_dependent_min_get_f, &prl_parameter_relation_class::step_length_dependent_max_get_f,
         &prl_parameter_relation_class::step_length_dependent_best_get_f},
        {&prl_parameter_relation_class::step_frequency_dependent_min_get_f,
         &prl_parameter_relation_class::step_frequency_dependent_max_get_f,
         &prl_parameter_relation_class::step_frequency_dependent_best_get_f},
    };
    TV_ASSERT(quantity >= 0 && quantity < PRC_QUANTITY_COUNT && bound >= 0 && bound < 3,
              "walk parameter: answer asked for an unknown quantity or bound");
    return (this->*answers[quantity][bound])(fallback);
}

// Asks the parameters before this one, nearest first. Answers of 0.6, 0 and 0.9 in that order make
// the minimum 0.9, the maximum 0.6 and the best 0.6. An answer may gather again from an earlier
// parameter; this ends because it moves only towards the head.
float prl_parameter_relation_class::gather_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    TV_ASSERT(quantity >= 0 && quantity < PRC_QUANTITY_COUNT && bound >= 0 && bound < 3,
              "walk parameter: gathering of an unknown quantity or bound");
    int with_fallback = fallback ? 1 : 0;
    cache_type& cache = caches_[quantity];
    float result;
    // Results with and without fallback are cached apart, because the flag is handed on and can
    // change what earlier parameters answer.
    if (cache.stale[with_fallback][bound]) {
        // 0 means "no information" throughout.
        result = 0;
        for (prc_parameter_class* node = previous_parameter_get_f(); node; node = node->previous_parameter_get_f()) {
            auto* relation = dynamic_cast<prl_parameter_relation_class*>(node);
            if (!relation) continue;
            float answer = relation->answer_get_f(quantity, bound, fallback);
            if (answer == 0) continue;
            if (bound == PRC_BOUND_BEST) {
                // Bests are not compared: the nearest parameter that knows one decides.
                result = answer;
                break;
            }
            // The largest minimum and the smallest maximum win. The test for 0 lets the first
            // answer in; a positive maximum would otherwise never replace the initial 0.
            if (result == 0 || (bound == PRC_BOUND_MIN ? answer > result : answer < result)) result = answer;
        }
        cache.value[with_fallback][bound] = result;
        cache.stale[with_fallback][bound] = 0;
    } else {
        result = cache.value[with_fallback][bound];
    }
    // The static value is read after the cache, whose entry stays 0, so a static limit of this
    // quantity changed later shows on the next call.
    if (result == 0 && fallback) return static_of_f(quantity, bound);
    return result;
}

float prl_parameter_relation_class::relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback)
{
    // The valid value serves as minimum, maximum and best alike, so a distance of 10 pins the
    // distance to 10 for the parameters after it.
    if (quantity == id_get_f()) return valid_value_get_f();
    return gather_f(quantity, bound, fallback);
}

float prl_parameter_relation_class::static_of_f(int32_t quantity, int32_t bound)
{
    prc_parameter_class* parameter = other_parameter_get_by_id_f(quantity);
    // A quantity that is not in the list counts as no information.
    if (!parameter) return 0;
    switch (bound) {
    case PRC_BOUND_MIN: return parameter->static_min_get_f();
    case PRC_BOUND_MAX: return parameter->static_max_get_f();
    default: return parameter->static_best_get_f();
    }
}

// The best step frequency for a velocity: by the gait's basic law when nothing before
// says otherwise, capped by the best step length; else from the step length best.
float prl_parameter_relation_class::best_frequency_for_velocity_f(float velocity)
{
    // Asked without fallback, so 0 shows that no earlier parameter settles the quantity. A known
    // frequency only picks the branch; the result there comes from velocity and step length.
    float frequency_best = gather_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST, 0);
    float length_best = gather_f(PRC_STEP_LENGTH, PRC_BOUND_BEST, 0);
    if (frequency_best == 0 && length_best == 0) {
        double denominator = body_height_ * kLengthPerStep;
        // Velocity is length times frequency, so the law becomes velocity = 0.004 x height x
        // frequency squared. For height 180 and velocity 2.88, the root of 2.88 / 0.72 is 2. A
        // velocity of 0 or below gives 0.
        double square = denominator == 0 ? 0.0 : velocity / denominator;
        float frequency = square > 0 ? float(std::sqrt(square)) : 0.0f;
        if (frequency > static_of_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST))
            frequency = DIV_F(velocity, static_of_f(PRC_STEP_LENGTH, PRC_BOUND_BEST));
        return frequency;
    }
    if (length_best == 0) length_best = static_of_f(PRC_STEP_LENGTH, PRC_BOUND_BEST);
    return DIV_F(velocity, length_best);
}

// The best step frequency for a step length: by the basic law up to the best step
// length, then rising linearly to the fastest walk at the longest step.
float prl_parameter_relation_class::best_frequency_for_step_length_f(float step_length)
{
    float frequency_best = gather_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST, 0);
    float velocity_best = gather_f(PRC_VELOCITY, PRC_BOUND_BEST, 0);
    if (frequency_best == 0 && velocity_best == 0) {
        float length_best_static = static_of_f(PRC_STEP_LENGTH, PRC_BOUND_BEST);
        // For height 180, a step length of 1.44 gives 1.44 / 0.72 = 2.
        if (step_length <= length_best_static) return quotient(step_length, body_height_ * kLengthPerStep);
        float frequency_best_static = static_of_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST);
        float velocity_max = static_of_f(PRC_VELOCITY, PRC_BOUND_MAX);
        float length_max = static_of_f(PRC_STEP_LENGTH, PRC_BOUND_MAX);
        // With best length 0.75, best frequency 2, maximum length 1.25 and maximum velocity 3.75,
        // the line ends at frequency 3.75 / 1.25 = 3. A step length of 1.0 lies halfway and gives
        // 2.5.
        return frequency_best_static + DIV_F(step_length - length_best_static, length_max - length_best_static) *
                                           (DIV_F(velocity_max, length_max) - frequency_best_static);
    }
    // A known frequency only leads to this branch; the result uses the velocity, static if no
    // earlier parameter gives one.
    if (velocity_best == 0) velocity_best = static_of_f(PRC_VELOCITY, PRC_BOUND_BEST);
    return DIV_F(velocity_best, step_length);
}

// The best step length for a step frequency: by the basic law up to the best step
// frequency, the best step length above it; else from the velocity best alone.
float prl_parameter_relation_class::best_step_length_for_frequency_f(float frequency)
{
    float length_best = gather_f(PRC_STEP_LENGTH, PRC_BOUND_BEST, 0);
    float velocity_best = gather_f(PRC_VELOCITY, PRC_BOUND_BEST, 0);
    if (length_best == 0 && velocity_best == 0) {
        // Inverts the law of best_frequency_for_step_length_f: height 180 and frequency 2 give
        // 1.44 again.
        if (frequency <= static_of_f(PRC_STEP_FREQUENCY, PRC_BOUND_BEST))
            return float(body_height_ * frequency * kLengthPerStep);
        return static_of_f(PRC_STEP_LENGTH, PRC_BOUND_BEST);
    }
    // No static velocity stands in here. When only a step length is known the numerator is 0, and
    // for a nonzero frequency so is the result, which gather_f reads as no information.
    return DIV_F(velocity_best, frequency);
}
