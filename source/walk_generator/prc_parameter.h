// The walk parameters: six linked quantities (distance, time, step count, velocity,
// step length, step frequency) bound by distance = velocity x time = step length x
// step count, step count = step frequency x time and velocity = step length x step
// frequency. The parameters form one ordered list; each derives its admissible range
// and suggested (best) value from its own static range and from what the parameters
// before it imply, so the first is bound only by its static range and the last is
// the most constrained. A user value stays stored as the user's wish and is clamped
// again whenever the range moves.
//
// Values are floats in the internal units (metres, minutes, steps, metres per minute,
// steps per minute); a value is shown multiplied by its units factor.
#pragma once

#include <cstdint>

#include "obc_object.h"

// Walk parameter ids: also the index of each parameter in the walk group.
enum : int32_t {
    PRC_DISTANCE = 0,
    PRC_TIME = 1,
    PRC_STEP_COUNT = 2,
    PRC_VELOCITY = 3,
    PRC_STEP_LENGTH = 4,
    PRC_STEP_FREQUENCY = 5,
    PRC_QUANTITY_COUNT = 6,
};

// The three bounds gathered from the parameters before one.
enum : int32_t {
    PRC_BOUND_MIN = 0,
    PRC_BOUND_MAX = 1,
    PRC_BOUND_BEST = 2,
};

class prc_parameter_class : public llc_linked_list_class {
public:
    // Clears the links; 2 digits, units 1 with no name, not whole, user value 0; then
    // force_recalc.
    virtual void init_param();
    // True when the valid min equals the valid max: the parameters before it fix it.
    virtual bool range_empty_f();
    // x floored when whole, then clamped into [valid min, valid max].
    virtual float pin_in_range_f(float x);
    // The derived range and best: the static ones for the head of the list; otherwise
    // the static range narrowed by what the parameters before it imply.
    virtual float min_get_f();
    virtual float max_get_f();
    virtual float best_get_f();
    virtual float dependent_min_get_f();
    virtual float dependent_max_get_f();
    virtual float dependent_best_get_f();
    virtual float default_max_get_f();
    virtual float default_min_get_f();
    virtual float default_best_get_f();
    // Marks the derived bounds of this parameter and of every one after it stale; the
    // plain parameter has none.
    virtual void force_recalc();
    // The quantity id; -1 for the plain parameter.
    virtual int32_t id_get_f();
    virtual float static_min_get_f();
    virtual float static_max_get_f();
    virtual float static_best_get_f();
    // Setters of the static range invalidate nothing (the caller recalculates from the
    // head). A value that is not a number is refused with an error.
    virtual void static_max_set(float value);
    virtual void static_min_set(float value);
    virtual void static_best_set(float value);
    virtual float user_value_get_f();
    // Stores the wish, marks it set for good and recalculates from here down. A value
    // that is not a number is refused with an error and changes nothing.
    virtual void user_value_set(float value);
    virtual bool user_value_has_been_set_f();
    // The value in force: the user value (or best) floored when whole and clamped into
    // the valid range.
    virtual float valid_value_get_f();
    // The range as shown and enforced (whole numbers rounded inward; a crossed range
    // collapses to its midpoint; always inside the static range).
    virtual float valid_min_get_f();
    virtual float valid_max_get_f();
    virtual bool whole_number_get_f();
    virtual void whole_number_set(bool whole);

    int16_t digits_get_f() const { return digits_; }
    void digits_set(int16_t digits) { digits_ = digits; }
    double units_get_f() const { return units_; }
    void units_set(double units) { units_ = units; }
    // Copies of at most 256 bytes (255 and the terminator).
    char* units_name_get(char* out) const;
    void units_name_set(const char* name);
    char* name_get(char* out) const;
    void name_set(const char* name);

    // The first parameter of this parameter's list (searched from its head) with that
    // id, or null.
    prc_parameter_class* other_parameter_get_by_id_f(int32_t id);
    prc_parameter_class* previous_parameter_get_f() const;
    prc_parameter_class* next_parameter_get_f() const;
    bool is_head_f() const { return previous_ == nullptr; }

    static float MULT_F(float a, float b) { return a * b; }
    // a / b, or 0 (no information) when b is 0.
    static float DIV_F(float a, float b) { return b == 0 ? 0.0f : a / b; }
    static float min_f(float a, float b) { return a < b ? a : b; }
    static float max_f(float a, float b) { return a > b ? a : b; }
    // Floor, ceiling and ceiling of x when whole, else x.
    float max_round_f(float x);
    float min_round_f(float x);
    float best_round_f(float x);

protected:
    uint8_t whole_number_;
    float static_max_;
    float static_min_;
    float static_best_;
    float user_value_;
    uint8_t user_value_has_been_set_;
    char name_[256];
    int16_t digits_;
    double units_;
    char units_name_[256];
};

class prl_parameter_relation_class : public prc_parameter_class {
public:
    void force_recalc() override;
    // For a parameter of a quantity: its own quantity's bounds gathered from the
    // parameters before it, with fallback.
    float dependent_min_get_f() override;
    float dependent_max_get_f() override;
    float dependent_best_get_f() override;
    // As for any parameter; at the head of the list a distance without a best walks
    // one step (the static best step length) and a time without one lasts one step.
    float best_get_f() override;

    // What this parameter answers for a quantity and bound when a parameter after it
    // gathers (the fallback flag is passed on to the gatherings it makes itself).
    virtual float time_dependent_min_get_f(uint8_t fallback);
    virtual float time_dependent_max_get_f(uint8_t fallback);
    virtual float time_dependent_best_get_f(uint8_t fallback);
    virtual float distance_dependent_min_get_f(uint8_t fallback);
    virtual float distance_dependent_max_get_f(uint8_t fallback);
    virtual float distance_dependent_best_get_f(uint8_t fallback);
    virtual float velocity_dependent_min_get_f(uint8_t fallback);
    virtual float velocity_dependent_max_get_f(uint8_t fallback);
    virtual float velocity_dependent_best_get_f(uint8_t fallback);
    virtual float step_length_dependent_min_get_f(uint8_t fallback);
    virtual float step_length_dependent_max_get_f(uint8_t fallback);
    virtual float step_length_dependent_best_get_f(uint8_t fallback);
    virtual float step_count_dependent_min_get_f(uint8_t fallback);
    virtual float step_count_dependent_max_get_f(uint8_t fallback);
    virtual float step_count_dependent_best_get_f(uint8_t fallback);
    virtual float step_frequency_dependent_min_get_f(uint8_t fallback);
    virtual float step_frequency_dependent_max_get_f(uint8_t fallback);
    virtual float step_frequency_dependent_best_get_f(uint8_t fallback);

    float body_height_get_f() const { return body_height_; }
    // The walker's height in metres; invalidates nothing. A height that is not a
    // positive number is refused with an error and the old one kept.
    void body_height_set(float height);

    // The answer of this parameter on one quantity and bound, by the operation named
    // after them.
    float answer_get_f(int32_t quantity, int32_t bound, uint8_t fallback);
    // The bound of a quantity gathered from the parameters before this one (cached):
    // for min the largest non-zero answer, for max the smallest, for best the nearest.
    // With fallback, nothing gathered gives the static bound of that quantity's
    // parameter in this list (not stored).
    float gather_f(int32_t quantity, int32_t bound, uint8_t fallback);

protected:
    // What the parameter's own relations give; by default its own valid value for its
    // own quantity and, for any other, what it gathers itself (it passes on).
    virtual float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback);
    // The static bound of the parameter of a quantity in this list; 0 when none.
    float static_of_f(int32_t quantity, int32_t bound);

    // The gait rule's bests for velocity = step length x step frequency.
    float best_frequency_for_velocity_f(float velocity);
    float best_frequency_for_step_length_f(float step_length);
    float best_step_length_for_frequency_f(float frequency);

private:
    struct cache_type {
        uint8_t stale[2][3];   // [fallback][bound]
        float value[2][3];
    };

    float body_height_;
    cache_type caches_[PRC_QUANTITY_COUNT];   // by quantity id
};

// The relation base of each quantity: fixes the id, and with it which quantity the
// parameter answers with its own value.
class prc_distance_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_DISTANCE; }
};
class prc_time_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_TIME; }
};
class prc_step_count_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_STEP_COUNT; }
};
class prc_velocity_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_VELOCITY; }
};
class prc_step_length_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_STEP_LENGTH; }
};
class prc_step_frequency_relation_base_class : public prl_parameter_relation_class {
public:
    int32_t id_get_f() override { return PRC_STEP_FREQUENCY; }
};

// The relation classes: name, units and what each quantity implies for the others.
class prc_distance_relation_class : public prc_distance_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};
class prc_time_relation_class : public prc_time_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};
class prc_step_count_relation_class : public prc_step_count_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};
class prc_velocity_relation_class : public prc_velocity_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};
class prc_step_length_relation_class : public prc_step_length_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};
class prc_step_frequency_relation_class : public prc_step_frequency_relation_base_class {
public:
    void init_param() override;
protected:
    float relation_answer_f(int32_t quantity, int32_t bound, uint8_t fallback) override;
};

// A group of parameters; owns them (disposing the group disposes them).
class pgc_param_group_class : public oac_object_array_class {
public:
    // Initialises the empty array; true when it was made (else the error is on the stack).
    bool init_param_group();
    int32_t parameter_count_get_f();
    prc_parameter_class* parameter_get_f(int32_t index);
    prc_parameter_class* parameter_get_by_name_f(const char* name);
    prc_parameter_class* parameter_get_by_id_f(int32_t id);
    // The operations by id do nothing for an id that no parameter of the group has.
    void parameter_value_set(int32_t id, float value);
    float parameter_value_get_f(int32_t id);
    void parameter_range_set(int32_t id, float min, float max, float best);
    // Moves that parameter to the head of its list.
    void parameter_first_set(int32_t id);
    // Relinks the group's parameters into one list in the order of the given array
    // indices. An index outside the group, or one given twice, is refused with an
    // error and the list is left as it was.
    void parameter_positions_set(const int32_t* indices, int32_t count);
    // Writes the ids of the list from its head, at most `count`; returns how many.
    int32_t parameter_positions_get(int32_t* ids, int32_t count);
    // The head of the list the group's parameters are linked in (that of the first
    // parameter), or null for an empty group.
    prc_parameter_class* head_parameter_get_f();
};

class wpg_walk_param_group_class : public pgc_param_group_class {
public:
    // A new walk group with one parameter of each quantity, in id order, not yet
    // linked to each other; null (error on the stack) when it could not be made.
    static wpg_walk_param_group_class* walk_param_group_create_f();
    // Appends the six parameters, each initialised; true when all were made.
    bool init_walk_param_group();
};
