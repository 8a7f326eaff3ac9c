// The constraint solver: moves the state of physical objects (a figure's joint angles,
// say) under applied forces while keeping constraints satisfied. The dynamics are of
// first order (forces give velocities), the constraint forces come from Lagrange
// multipliers solved by singular value decomposition, and a feedback term pulls
// drifting constraints back.
//
// Objects expose their state through callbacks; connectors derive a quantity (a point,
// an orientation, a scalar) from one object's state together with its Jacobian;
// constraints ask that a function of connector outputs be zero. Connectors and
// constraints are function blocks that evaluate lazily and cache their values and
// Jacobians until an input changes.
//
// One world per process, on the main thread only. Its capacities are enforced: an
// operation that would exceed one is refused with an error on the error stack and the
// world is left as it was.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "qt_types.h"
#include "sparse_matrix.h"

constexpr int16_t DFM_MAX_OBJECTS = 20;
constexpr int16_t DFM_MAX_CONSTRAINTS = 15;
constexpr int16_t DFM_MAX_ROWS = 45;
// Three angles for each of the 51 joints of the reference figure.
constexpr int16_t DFM_MAX_STATE = 153;
constexpr int16_t DFM_MAX_CONSUMERS = 4;
constexpr int16_t DFM_MAX_VALUES = 6;
constexpr int16_t DFM_MAX_CONNECTORS = 2;
constexpr int32_t DFM_SCRATCH_FLOATS = 1500;
constexpr int16_t DFM_WORK_SIZE = 256;

// ---- function blocks ----

struct fbvector {
    int16_t count;
    float value[DFM_MAX_VALUES];
};

struct fblock;
typedef void (*fb_eval_function)(fblock* block, fbvector* out, void* data);
typedef void (*fb_jac_function)(fblock* block, smx* jacobian, void* data);

struct fb_input {
    fblock* source;
    fbvector value;
};

struct fblock {
    int16_t input_count;
    fb_input* inputs;
    int16_t consumer_count;
    fblock* consumers[DFM_MAX_CONSUMERS];
    fbvector value;  // its count is the block's dimension
    fb_eval_function eval;
    uint8_t value_stale;
    fb_jac_function jac;
    smx* jacobian;  // dimension x input count
    uint8_t jac_stale;
    void* data;
};

// A block with zeroed inputs, a dim x inputs Jacobian and both stale flags set; null
// (error posted) when dim is above DFM_MAX_VALUES or memory runs out.
fblock* dfm_fb_create(int16_t inputs, int16_t dim);
void dfm_fb_set_eval(fblock* b, fb_eval_function eval, fb_jac_function jac);
// a feeds input i of b; false (error posted, nothing linked) when a already feeds
// DFM_MAX_CONSUMERS blocks or b has no input i.
bool dfm_fb_connect(fblock* a, fblock* b, int16_t i);
void dfm_fb_disconnect(fblock* a, fblock* b);
fbvector* dfm_fb_get_input(fblock* b, int16_t i);
void dfm_fb_set_input(fblock* b, int16_t i, const fbvector* v);
// Marks b and everything downstream of it stale.
void dfm_fb_touch(fblock* b);
void dfm_fb_eval(fblock* b, fbvector* out);
void dfm_fb_eval_jac(fblock* b);
// False (block unchanged) when memory runs out or the Jacobian would be too large.
bool dfm_fb_add_inputs(fblock* b, int16_t n);
int16_t dfm_fb_dim(fblock* b);
void dfm_fb_setdata(fblock* b, void* data);
void dfm_fb_free(fblock* b);

// ---- physical objects and connectors ----

struct dfm_physobj;
struct dfm_connector;
typedef int16_t (*dfm_state_len_function)(dfm_physobj* obj);
typedef void (*dfm_state_function)(dfm_physobj* obj, float* values);
typedef void (*dfm_limits_function)(dfm_physobj* obj, float* lower, float* upper);

struct dfm_physobj {
    void* data;
    dfm_state_len_function state_len;
    dfm_state_function get_state;
    dfm_state_function set_state;
    dfm_state_function get_imass;
    dfm_limits_function get_limits;
    int16_t index;  // first index in the world state; -1 while not in the world
    int16_t connector_count;
    dfm_connector** connectors;
};

// Dimension 1 for kind 1, 3 for kinds 2 and 3, 0 for any other.
typedef int16_t CONN_TYPE;
constexpr CONN_TYPE CONN_SCALAR = 1;
constexpr CONN_TYPE CONN_POINT = 2;
constexpr CONN_TYPE CONN_ORIENTATION = 3;

struct dfm_connector {
    CONN_TYPE kind;
    dfm_physobj* obj;
    fblock* block;  // inputs: the object's state values in order
    void* data;
};

dfm_physobj* dfm_create_obj(int16_t state_len, dfm_state_len_function get_len, dfm_state_function get_state,
                            dfm_state_function set_state, dfm_state_function get_imass,
                            dfm_limits_function get_limits);
int16_t dfm_obj_state_len(dfm_physobj* obj);
void dfm_obj_getstate(dfm_physobj* obj, float* values);
// Sets the state and puts each value k into input k of every connector block.
void dfm_obj_setstate(dfm_physobj* obj, float* values);
void dfm_obj_getimass(dfm_physobj* obj, float* values);
void dfm_obj_getlimits(dfm_physobj* obj, float* lower, float* upper);
int16_t dfm_obj_index(dfm_physobj* obj, int16_t i);
void dfm_obj_setdata(dfm_physobj* obj, void* data);
void* dfm_obj_getdata(dfm_physobj* obj);
bool dfm_obj_addvars(dfm_physobj* obj, int16_t n);
void dfm_free_obj(dfm_physobj* obj);

dfm_connector* dfm_create_connector(dfm_physobj* obj, CONN_TYPE kind, fb_eval_function eval,
                                    fb_jac_function jac);
bool dfm_connector_addvars(dfm_connector* c, int16_t n);
bool dfm_connector_data(dfm_connector* c, int32_t len, const void* data);
// out (dimension x world state length) := the connector's Jacobian over the world state.
bool dfm_connector_jacobian(dfm_connector* c, smx* out);
// Adds fᵀ J_c to the world forces of the connector's object.
void dfm_apply_force(dfm_connector* c, coord3* f);
// Free the constraints over the connector first: they keep its address.
void dfm_free_connector(dfm_connector* c);

// ---- constraints ----

struct dfm_constraint {
    int16_t connector_count;
    dfm_connector* connectors[DFM_MAX_CONNECTORS];
    fblock* block;  // inputs: the connectors' blocks in order
    void* data;
    uint8_t enabled;
};

// Null (error posted) for a count outside 1..2, a dimension above DFM_MAX_VALUES or
// when memory runs out.
dfm_constraint* dfm_create_constraint(int16_t count, dfm_connector** connectors, int16_t dim, const void* data,
                                      int32_t len, fb_eval_function eval, fb_jac_function jac);
int16_t dfm_constraint_dimension(dfm_constraint* c);
// Adds the constraint's Jacobian over the world state into out; false when the scratch
// pool could not hold its temporaries.
bool dfm_constraint_jacobian(dfm_constraint* c, smx* out);
bool dfm_constraint_satisfied(dfm_constraint* c, fbvector* out);
void dfm_free_constraint(dfm_constraint* c);

// ---- the world ----

// (arguments of dfm_solve): answers whether the solver loop goes on.
typedef bool (*dfm_callback)(va_list args);

void dfm_init();
// False (error posted, world unchanged) when a capacity would be exceeded or the object
// is already in the world.
bool dfm_add_obj(dfm_physobj* obj);
void dfm_rem_obj(dfm_physobj* obj);
bool dfm_add_constraint(dfm_constraint* c);
void dfm_rem_constraint(dfm_constraint* c);
void dfm_constraint_on(dfm_constraint* c, bool on);
// False when the derived matrices could not be made (the world then has none).
bool dfm_update();
// Steps until the callback answers false; without one, exactly one step. False when a
// step failed (its state is then not written back).
bool dfm_solve(dfm_callback callback, ...);
void dfm_add_force(float* f);
void dfm_set_stepsize(float h);
float dfm_get_stepsize();
void dfm_set_scale(float s);
float dfm_get_scale();
float dfm_get_sensitivity();
void dfm_set_feedback_k(float k);
float dfm_get_feedback_k();
void dfm_limit_mode(int16_t mode);
int16_t dfm_get_limit_mode();
// 0 Euler, 1 fourth-order Runge-Kutta, 2 adaptive, 3 reserved (steps do nothing).
void dfm_integrator(int16_t integrator);
void dfm_svd(int16_t mode);
float* dfm_get_state();
int16_t dfm_get_state_len();
int16_t dfm_get_object_count();
int16_t dfm_get_constraint_count();
int16_t dfm_get_row_count();
// The world's force vector (tests and callbacks read it).
float* dfm_get_forces();

// Clears the world, the step size and the scratch pool (tests start clean).
void dfm_test_reset();

// ---- the scratch pool of temporary matrices ----

// A rows x cols matrix without blocks whose values come from the top of the pool; false
// (error posted) when the pool cannot hold them. Ungets go in the reverse order of gets.
bool dfm_matrix_get(smx* m, int16_t rows, int16_t cols);
void dfm_matrix_unget(smx* m);
bool dfm_matrix_allocate();
void dfm_matrix_init();
int32_t dfm_matrix_in_use();
