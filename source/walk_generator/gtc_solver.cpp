// The engine's side of the walk parameters' arithmetic: the parameter ranges the gait
// limits give, the ranges of two parameters that a third implies, and the solver that
// turns any of distance, time and step count into a consistent gait.
#include <cmath>
#include <initializer_list>

#include "gtc_gaitor.h"

using namespace gtm;

namespace {

// The solver works in minutes throughout, so velocities are metres per minute and frequencies
// steps per minute. The range functions further down take or give seconds and convert with 60.
constexpr double kSlowestWalk = 16.666666666666668;   // metres per minute
// It sits a little above kSlowestWalk because the float nearest to that double lies just below it,
// and a velocity set to that float would fail the velocity test in gait_valid.
constexpr float kSlowestWalkClamped = 16.666677f;     // what a too slow walk is set to
constexpr float kShortestStep = 0.25f;
constexpr float kSlowestFrequency = 40;
constexpr float kFastestFrequency = 180;
constexpr float kNormalFrequency = 132;
// Used only for the range given to the parameter group; gait_valid starts at kSlowestFrequency.
constexpr float kLowestRangeFrequency = 27.777779f;
constexpr float kLongestTime = 3.6f;                  // minutes
constexpr float kMostSteps = 100;

// Zero counts as whole, so a solution without steps does not start the rounding pass in solve_f.
bool whole(float x)
{
    return std::floor(x) == x;
}

// The gait a set of distance, time and step count asks for; the three are completed
// where only one or two were given. v, f and l come in as the model's gait.
struct solution {
    float distance, time, steps;
    float velocity, frequency, length;
};

// Fills the two values that one given value leaves open, at the normal gait.
void fill_from_one(solution& s)
{
    // With sl_norm at 0.5, for example, the normal velocity is 132 * 0.5 = 66, so a distance of 66
    // gives a time of 1 minute and 132 steps.
    auto normal = [&s] {
        s.length = sl_norm;
        s.frequency = kNormalFrequency;
        s.velocity = kNormalFrequency * s.length;
    };
    // The three cases exclude each other: once one has filled its two values, none of the later
    // tests for zero holds. With nothing given, none applies and the solution keeps the gait it
    // came in with.
    if (s.distance > 0 && s.time == 0 && s.steps == 0) {
        normal();
        s.time = s.distance / s.velocity;
        s.steps = s.distance / s.length;
    }
    if (s.distance == 0 && s.time > 0 && s.steps == 0) {
        normal();
        s.distance = s.velocity * s.time;
        s.steps = s.distance / s.length;
    }
    if (s.distance == 0 && s.time == 0 && s.steps > 0) {
        normal();
        s.distance = s.length * s.steps;
        s.time = s.distance / s.velocity;
    }
}

// Completes the value that two given ones leave open, pulling an out-of-range ratio back to its
// limit at the cost of one of the given values. The preserve flags choose which one gives way.
// After fill_from_one has run, all three are set and only the last branch applies.
void solve_from_two(solution& s, bool preserve_distance, bool preserve_time)
{
    float& D = s.distance;
    float& T = s.time;
    float& N = s.steps;
    if (D > 0 && T > 0 && N == 0) {
        s.velocity = D / T;
        if (s.velocity < kSlowestWalk || s.velocity > v_max) {
            if (s.velocity <= kSlowestWalk)
                s.velocity = kSlowestWalkClamped;
            else if (s.velocity >= v_max)
                s.velocity = v_max;
            // The velocity is now fixed at a limit, so distance and time no longer agree. Time is
            // recomputed unless it is to be preserved; then the distance gives way.
            if (!preserve_time)
                T = D / s.velocity;
            else
                D = s.velocity * T;
        }
        s.length = s.velocity / kNormalFrequency;
        s.frequency = kNormalFrequency;
        N = D / s.length;
    } else if (D > 0 && T == 0 && N > 0) {
        // Ten metres in 50 steps ask for a length of 0.2, which is raised to 0.25. The distance
        // then becomes 12.5, or, if it is preserved, the count becomes 40.
        s.length = D / N;
        if (s.length < kShortestStep || s.length > sl_max) {
            s.length = s.length < kShortestStep ? kShortestStep : sl_max;
            if (!preserve_distance)
                D = N * s.length;
            else
                N = D / s.length;
        }
        // A length at sl_max, when that is above sl_norm, keeps the frequency the solution came in
        // with.
        if (s.length <= sl_norm || (sl_norm < s.length && s.length < sl_max)) s.frequency = kNormalFrequency;
        s.velocity = s.length * s.frequency;
        T = D / s.velocity;
    } else if (D == 0 && T > 0 && N > 0) {
        // Twenty steps in one minute ask for a frequency of 20, which is raised to 40. The time
        // then becomes half a minute, or, if it is preserved, the count becomes 40.
        s.frequency = N / T;
        if (s.frequency < kSlowestFrequency || s.frequency > kFastestFrequency) {
            s.frequency = s.frequency < kSlowestFrequency ? kSlowestFrequency : kFastestFrequency;
            if (!preserve_time)
                T = N / s.frequency;
            else
                N = s.frequency * T;
        }
        // At exactly kFastestFrequency the length stays the one the solution came in with.
        if (s.frequency <= kNormalFrequency || (kNormalFrequency < s.frequency && s.frequency < kFastestFrequency))
            s.length = sl_norm;
        s.velocity = s.length * s.frequency;
        D = s.length * N;
    } else if (D > 0 && T > 0 && N > 0) {
        // Nothing is clamped here; gait_valid decides. A distance of 30 in 0.5 minutes and 60
        // steps gives velocity 60, length 0.5 and frequency 120, which agree because length times
        // frequency is the velocity.
        s.velocity = D / T;
        s.length = D / N;
        s.frequency = N / T;
    }
}

// The limits themselves are allowed. All three quantities are tested because a clamp on one of
// them can still leave another out of range.
bool gait_valid(const solution& s)
{
    return !(s.frequency < kSlowestFrequency || s.frequency > kFastestFrequency || s.length < kShortestStep ||
             s.length > sl_max || s.velocity < kSlowestWalk || s.velocity > v_max);
}

} // namespace

// Completes the values, checks the gait, and runs a second pass if the computed step count is
// fractional. A rejected request gives the caller's own values back, and the result is 2 then too,
// so it does not tell the two apart.
int32_t gtc_gaitor_class::solve_f(float* distance, float* time, float* steps, bool store)
{
    const float D0 = *distance, T0 = *time, N0 = *steps;
    // The model's gait seeds the solution, since some branches leave velocity, frequency or length
    // untouched.
    const float v0 = gait[GTM_GAIT_VELOCITY], f0 = gait[GTM_GAIT_STEP_FREQUENCY], l0 = gait[GTM_GAIT_STEP_LENGTH];
    solution s{D0, T0, N0, v0, f0, l0};

    // The step count is rounded up once at most: after a clamp that keeps distance or
    // time, the count the second pass gives need not be whole, and rounding it again
    // would repeat the same pass for ever.
    bool rounded = false;
    for (;;) {
        fill_from_one(s);
        solve_from_two(s, preserve_distance_ != 0, preserve_time_ != 0);
        if (!gait_valid(s)) {
            s.distance = D0, s.time = T0, s.steps = N0;
            if (store && D0 > 0 && T0 > 0 && N0 > 0) {
                gait[GTM_GAIT_VELOCITY] = v0;
                gait[GTM_GAIT_STEP_FREQUENCY] = f0;
                gait[GTM_GAIT_STEP_LENGTH] = l0;
            }
            break;
        }
        if (store) {
            gait[GTM_GAIT_VELOCITY] = s.velocity;
            gait[GTM_GAIT_STEP_LENGTH] = s.length;
            gait[GTM_GAIT_STEP_FREQUENCY] = s.frequency;
        }
        // A step count the caller gave is kept even when it is fractional; only a computed one is
        // rounded.
        if (whole(s.steps) || N0 != 0 || rounded) break;
        // With sl_norm at 0.7, a distance of 10 gives 14.29 steps, rounded up to 15. The second
        // pass then solves distance and count, which shortens the step to 0.667 and leaves the
        // frequency at 132.
        s.steps = std::ceil(s.steps);
        // Distance and time go back to what was given, so a value the first pass computed is open
        // again. Left in place, it would make all three set and send the pass to the branch that
        // only divides.
        s.distance = D0;
        s.time = T0;
        rounded = true;
    }

    *distance = s.distance;
    *time = s.time;
    *steps = s.steps;
    // After a rejection these are the values as given, not a solved set.
    if (store) {
        distance_ = s.distance;
        time_ = s.time;
        step_count_ = s.steps;
    }
    return 2;
}

int32_t gtc_gaitor_class::parameters_check_f(float* distance, float* time, float* steps)
{
    return solve_f(distance, time, steps, false);
}

int32_t gtc_gaitor_class::parameters_set_f(float* distance, float* time, float* steps)
{
    return solve_f(distance, time, steps, true);
}

void gtc_gaitor_class::walk_param_group_ranges_set_f()
{
    if (!group_) return;
    group_->parameter_range_set(PRC_DISTANCE, sl_min, 100 * sl_max, 0);
    // The shortest time is one shortest step at the highest velocity.
    group_->parameter_range_set(PRC_TIME, sl_min / v_max, kLongestTime, 0);
    group_->parameter_range_set(PRC_STEP_COUNT, 1, kMostSteps, 0);
    group_->parameter_range_set(PRC_VELOCITY, v_min, v_max, kNormalFrequency * sl_norm);
    group_->parameter_range_set(PRC_STEP_LENGTH, sl_min, sl_max, sl_norm);
    group_->parameter_range_set(PRC_STEP_FREQUENCY, kLowestRangeFrequency, kFastestFrequency, kNormalFrequency);
    // The cast gives null for a missing parameter as well as for one that is not a relation, and
    // both are passed over.
    for (int32_t id : {PRC_VELOCITY, PRC_STEP_LENGTH, PRC_STEP_FREQUENCY}) {
        auto* relation = dynamic_cast<prl_parameter_relation_class*>(group_->parameter_get_by_id_f(id));
        if (relation) relation->body_height_set(body[GTM_BODY_HEIGHT]);
    }
}

// The fewest steps come from the slowest walk with the longest step, the most from the fastest
// walk with the shortest step. Step frequency is not considered.
void gtc_gaitor_class::time_range(float time, float* min_distance, float* max_distance, float* min_steps,
                                  float* max_steps)
{
    double minutes = time / 60.0;
    *min_distance = float(kSlowestWalk * minutes);
    *max_distance = float(v_max * minutes);
    *min_steps = *min_distance / sl_max;
    *max_steps = *max_distance / kShortestStep;
}

// Times come out in seconds: 50 metres at the slowest walk take 180 seconds, and at the shortest
// step allow 200 steps.
void gtc_gaitor_class::distance_range(float distance, float* min_time, float* max_time, float* min_steps,
                                      float* max_steps)
{
    *min_time = float(60 * distance / v_max);
    *max_time = float(60 * distance / kSlowestWalk);
    *min_steps = distance / sl_max;
    *max_steps = distance / kShortestStep;
}

void gtc_gaitor_class::step_count_range(float steps, float* min_distance, float* max_distance, float* min_time,
                                        float* max_time)
{
    *min_distance = kShortestStep * steps;
    *max_distance = sl_max * steps;
    *min_time = float(60 * (sl_max * steps) / v_max);
    *max_time = float(60 * (sl_max * steps) / kSlowestWalk);
}

// The limits are those distance_range gives for steps: 10 metres allow at most 40.
void gtc_gaitor_class::distance_time_range(float distance, float, float* min_steps, float* max_steps)
{
    *min_steps = distance / sl_max;
    *max_steps = distance / kShortestStep;
}

void gtc_gaitor_class::step_count_time_range(float steps, float, float* min_distance, float* max_distance)
{
    *min_distance = kShortestStep * steps;
    *max_distance = sl_max * steps;
}

void gtc_gaitor_class::distance_step_count_range(float distance, float, float* min_time, float* max_time)
{
    *min_time = float(60 * distance / v_max);
    *max_time = float(60 * distance / kSlowestWalk);
}
