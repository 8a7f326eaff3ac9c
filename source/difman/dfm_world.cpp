// The solver's world: the objects and constraints it holds, the stacked constraint
// system built from them, the multipliers that keep the constraints, and the
// integrators that move the state.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "dfm_recipes.h"
#include "difman.h"
#include "difman_internal.h"
#include "em_error_mgr.h"
#include "mx_matrix.h"

namespace {

// Singular values below this share of the largest are dropped: the constraint rows they
// belong to are redundant, and their multipliers would be noise.
constexpr float kSingularCutoff = 1.0e-4f;
// Velocities this close to zero are taken as rest.
constexpr float kRest = 1.0e-4f;
// Gain of the constraint feedback per unit of sensitivity: dfm_set_scale multiplies both by 1 /
// s², so their ratio stays 0.1 whatever the scale, until dfm_set_feedback_k sets the gain on its
// own.
constexpr float kFeedbackPerSensitivity = 0.1f;
// The adaptive integrator's accuracy and smallest step (a share of the step).
constexpr float kAdaptiveTolerance = 0.01f;
// Falling to this size only makes odestepper print a warning; the integration goes on with the
// small step.
constexpr float kAdaptiveSmallest = 0.01f;

// Arrays sized by DFM_MAX_STATE are indexed by state value, each object owning a run that starts
// at its index. Arrays sized by DFM_MAX_ROWS follow the row order of the Jacobian. Both layouts
// are set by the order of objs and cons, so dfm_update must run whenever a list, a dimension or a
// state length changes.
struct dfm_world {
    int16_t obj_count;
    dfm_physobj* objs[DFM_MAX_OBJECTS];
    int16_t con_count;
    dfm_constraint* cons[DFM_MAX_CONSTRAINTS];
    // Stacked in the same order as the Jacobian's rows, so that Jᵀ times this vector pairs each
    // error with its own gradient.
    float error[DFM_MAX_ROWS];
    int16_t first_row[DFM_MAX_CONSTRAINTS];
    int16_t rows;  // every added constraint's dimension, enabled or not
    int16_t n;
    float state[DFM_MAX_STATE];
    float deriv[DFM_MAX_STATE];
    // Accumulates between evaluations and is cleared at the end of each one by derivs.
    float force[DFM_MAX_STATE];
    float velocity[DFM_MAX_STATE];
    float imass[DFM_MAX_STATE];
    int16_t integrator;
    float lower[DFM_MAX_STATE];
    float upper[DFM_MAX_STATE];
    // Distance from the state to each bound, taken at the last margins_compute and not updated
    // inside a step.
    float lower_margin[DFM_MAX_STATE];
    float upper_margin[DFM_MAX_STATE];
    int16_t limit_mode;
    smx* jac;
    smx* jac_t;  // Jᵀ with each row scaled by its inverse mass
    smx* system;
    float rhs[DFM_MAX_ROWS];
    float lambda[DFM_MAX_ROWS];
    float scale;
    float sensitivity;
    float feedback;
    int16_t svd_mode;
    dfm_callback callback;
    // Points at a local of dfm_solve, so it is valid only while that call runs.
    va_list* args;
    bool running;
};

dfm_world world;
float m_dfm_stepsize = 0.0f;
bool m_dfm_initialized = false;
// The decomposition's dense work matrices, 1-based rows of DFM_WORK_SIZE floats, and
// how many rows of each could be had.
float* m_work_a[DFM_WORK_SIZE + 1];
float* m_work_v[DFM_WORK_SIZE + 1];
int16_t m_work_rows = 0;
// Set by an evaluation that could not build or solve the system; the step is dropped.
bool m_step_failed = false;
// Whether the user callback ran during the current step.
bool m_callback_ran = false;

// Per-evaluation vectors: a state-length product and the singular values (1-based).
float m_product[DFM_MAX_STATE];
// One element longer than the row limit because svdcmp and svbksb use indices 1..m.
float m_w[DFM_MAX_ROWS + 1];

void matrices_free()
{
    sparse_free(world.jac);
    sparse_free(world.jac_t);
    sparse_free(world.system);
    world.jac = world.jac_t = world.system = nullptr;
}

void settings_default()
{
    world.limit_mode = 0;
    world.integrator = 0;
    world.svd_mode = 0;
    dfm_set_scale(1.0f);
}

// Stops at the first row that cannot be had in both matrices, giving back the half that was.
// m_work_rows then counts only complete pairs, and assemble checks it before it touches the rows.
void work_matrices_allocate()
{
    m_work_rows = 0;
    for (int16_t i = 1; i <= DFM_WORK_SIZE; ++i) {
        m_work_a[i] = vector(1, DFM_WORK_SIZE);
        m_work_v[i] = m_work_a[i] ? vector(1, DFM_WORK_SIZE) : nullptr;
        if (!m_work_v[i]) {
            if (m_work_a[i]) free_vector(m_work_a[i], 1, DFM_WORK_SIZE);
            m_work_a[i] = nullptr;
            return;
        }
        m_work_rows = i;
    }
}

// Sums in 32 bits and clamps, so that a huge total reaches state_room as a large number instead of
// wrapping to one that would pass.
int16_t states_total()
{
    int32_t n = 0;
    for (int16_t k = 0; k < world.obj_count; ++k) n += dfm_obj_state_len(world.objs[k]);
    return int16_t(std::min<int32_t>(n, INT16_MAX));
}

// The limit depends on the integrator chosen: the adaptive one is held to the smaller work vectors
// of dfm_rkqc, so a state length accepted under another integrator can be refused under it.
bool state_room(int32_t n)
{
    if (n > DFM_MAX_STATE) {
        em_error_report_with_string("The solver holds at most %d state values, not %ld", int(DFM_MAX_STATE), long(n));
        return false;
    }
    if (world.integrator == 2 && n > DFM_RKQC_MAX_STATE) {
        em_error_report_with_string("The adaptive integrator holds at most %d state values, not %ld",
                                    int(DFM_RKQC_MAX_STATE), long(n));
        return false;
    }
    return true;
}

void states_read()
{
    for (int16_t k = 0; k < world.obj_count; ++k) dfm_obj_getstate(world.objs[k], world.state + world.objs[k]->index);
}

// Takes a 0-based state, which may be a trial state of the integrator and not world.state; each
// object reads its own run from its index.
void states_write(float* state)
{
    for (int16_t k = 0; k < world.obj_count; ++k) dfm_obj_setstate(world.objs[k], state + world.objs[k]->index);
}

void margins_compute()
{
    for (int16_t j = 0; j < world.n; ++j) {
        world.lower_margin[j] = world.lower[j] - world.state[j];
        world.upper_margin[j] = world.upper[j] - world.state[j];
    }
}

// False also after dfm_update has freed the matrices, in which case the velocities come from the
// forces alone.
bool constraints_present()
{
    return world.con_count > 0 && world.jac;
}

// J: every enabled constraint's rows, stacked in order.
bool global_jacobian()
{
    smx* J = world.jac;
    sparse_zero(J);
    int16_t r = 0;
    for (int16_t k = 0; k < world.con_count; ++k) {
        dfm_constraint* c = world.cons[k];
        if (!c->enabled) continue;
        const int16_t dim = dfm_constraint_dimension(c);
        // The constraint fills a view that starts at its own first row inside J's values, so the
        // numbers land in place without a copy. Only the block records need shifting: after a
        // constraint of dimension 3, a block at view row 0 becomes row 3 of J.
        smx view;
        std::memset(&view, 0, sizeof view);
        view.rows = dim;
        view.cols = J->cols;
        view.values = J->values + int32_t(r) * J->cols;
        if (!dfm_constraint_jacobian(c, &view)) return false;
        for (int16_t b = 0; b < view.block_count; ++b) {
            sblk moved = view.blocks[b];
            moved.row = int16_t(moved.row + r);
            if (J->block_count >= SPARSE_MAX_BLOCKS) {
                em_error_report_with_string("The solver's constraint system holds at most %d blocks",
                                            int(SPARSE_MAX_BLOCKS));
                return false;
            }
            sparse_add_block(J, &moved);
        }
        // Disabled constraints take no rows, so the enabled ones fill the top of J and the rows
        // left at the bottom stay zero. Those give zero singular values, and lagrangian gives them
        // a zero multiplier.
        r = int16_t(r + dim);
    }
    return true;
}

// A = J W Jᵀ and b = J (-W f), A copied into the dense work matrix.
bool assemble()
{
    if (!global_jacobian()) return false;
    const int16_t m = world.rows;
    const int16_t n = world.n;
    // The multipliers must cancel the part of the motion that breaks the constraints: J W (f +
    // Jᵀλ) = 0 gives A λ = -J W f. With J = [1 1], unit masses and f = (3, 0), A is 2 and b is -3,
    // so λ = -1.5 and the net force is (1.5, -1.5), which J maps to 0.
    for (int16_t j = 0; j < n; ++j) m_product[j] = -world.imass[j] * world.force[j];
    sparse_x_column(world.rhs, world.jac, m_product, n);
    sparse_zero(world.jac_t);
    sparse_transpose(world.jac_t, world.jac);
    // Row j of Jᵀ belongs to state value j: scale the whole row by its inverse mass
    // (scaling the diagonal alone would give J W Jᵀ only for unit masses).
    smx* t = world.jac_t;
    for (int16_t b = 0; b < t->block_count; ++b) {
        const sblk& blk = t->blocks[b];
        for (int32_t i = blk.row; i < blk.row + blk.row_count; ++i)
            for (int32_t j = blk.col; j < blk.col + blk.col_count; ++j) t->values[i * t->cols + j] *= world.imass[i];
    }
    sparse_x_sparse(world.system, world.jac, world.jac_t);
    if (m > m_work_rows) {
        em_error_report_with_string("The solver's work matrices could not hold %d rows", int(m));
        return false;
    }
    // The copy is needed because svdcmp overwrites its input with U, and because it wants 1-based
    // row pointers where the system is one 0-based block.
    for (int16_t i = 0; i < m; ++i)
        for (int16_t j = 0; j < m; ++j) m_work_a[i + 1][j + 1] = world.system->values[i * m + j];
    return true;
}

// λ: the least-squares solution of A λ = b, redundant rows dropped.
bool lagrangian()
{
    const int16_t m = world.rows;
    if (!svdcmp(m_work_a, m, m, m_w, m_work_v)) return false;
    float wmax = 0.0f;
    for (int16_t j = 1; j <= m; ++j) wmax = std::max(wmax, m_w[j]);
    // The cutoff is relative, so it follows the scale of the system: with a largest value of 5,
    // anything below 0.0005 is set to zero. svbksb leaves out terms whose singular value is
    // exactly 0, which is what drops the redundant rows.
    const float cutoff = wmax * kSingularCutoff;
    for (int16_t j = 1; j <= m; ++j)
        if (m_w[j] < cutoff) m_w[j] = 0.0f;
    // The -1 offsets turn the 0-based arrays into the 1-based vectors svbksb expects.
    return svbksb(m_work_a, m_w, m_work_v, m, m, world.rhs - 1, world.lambda - 1);
}

// Force gives velocity directly here, not acceleration: v = (f + Jᵀλ) W times the sensitivity. The
// multipliers must already be solved for the current forces.
void velocities_from_forces()
{
    const int16_t n = world.n;
    if (!constraints_present()) {
        for (int16_t j = 0; j < n; ++j) world.velocity[j] = world.force[j] * world.imass[j] * world.sensitivity;
        return;
    }
    sparse_x_row(m_product, world.jac, world.lambda, world.rows);
    for (int16_t j = 0; j < n; ++j)
        world.velocity[j] = (world.force[j] + m_product[j]) * world.imass[j] * world.sensitivity;
}

// Limit mode 1: pulls a value outside its bounds back at a rate proportional to the overshoot.
// With the default ratio of 0.1, a value 5 above its upper bound has 0.5 taken from its velocity.
void velocity_limits(const float* x)
{
    const float gain = world.feedback / world.sensitivity;
    for (int16_t j = 0; j < world.n; ++j) {
        if (x[j] < world.lower[j])
            world.velocity[j] += gain * (world.lower[j] - x[j]);
        else if (x[j] > world.upper[j])
            world.velocity[j] -= gain * (x[j] - world.upper[j]);
    }
}

// Modes 2 and 3 change the forces, so this has to run before assemble, which builds the right-hand
// side from them; the multipliers then take the limits into account.
void force_limits(const float* x)
{
    const float s = world.sensitivity;
    for (int16_t j = 0; j < world.n; ++j) {
        // Dividing by the sensitivity cancels the factor applied later in velocities_from_forces.
        // With a sensitivity of 0.25 and a value 2 below its lower bound, the added force is 8,
        // which for unit inverse mass gives a velocity of 2.
        if (world.limit_mode == 2) {
            if (x[j] < world.lower[j])
                world.force[j] += (world.lower[j] - x[j]) / s;
            else if (x[j] > world.upper[j])
                world.force[j] -= (x[j] - world.upper[j]) / s;
        } else if (world.limit_mode == 3) {
            // Limits the force by the room left at the last margin update. With state 8, upper
            // bound 10 and sensitivity 1, at most 2 gets through. Past a bound the margin changes
            // sign and the min or max with 0 stops any push further out, while still letting the
            // value come back.
            world.force[j] = std::clamp(world.force[j], std::min(world.lower_margin[j] / s, 0.0f),
                                        std::max(world.upper_margin[j] / s, 0.0f));
        }
    }
}

// The multipliers only stop the constraints from drifting further; this term removes error already
// there by moving down its gradient, v -= k Jᵀ error. It uses the Jacobian left by assemble in the
// same evaluation.
void feedback(const float* x)
{
    if (!constraints_present()) return;
    int16_t count = 0;
    for (int16_t k = 0; k < world.con_count; ++k) {
        dfm_constraint* c = world.cons[k];
        if (!c->enabled) continue;
        fbvector value;
        dfm_constraint_satisfied(c, &value);
        for (int16_t i = 0; i < value.count && count < DFM_MAX_ROWS; ++i) world.error[count++] = value.value[i];
    }
    if (count > 0) {
        // Rows of disabled constraints lie at the end and must not keep errors from an earlier
        // evaluation.
        for (int16_t i = count; i < world.rows; ++i) world.error[i] = 0.0f;
        sparse_x_row(m_product, world.jac, world.error, world.rows);
        for (int16_t j = 0; j < world.n; ++j) world.velocity[j] -= world.feedback * m_product[j];
    }
    if (world.limit_mode == 1) velocity_limits(x);
}

// The derivative of the state: the velocities the forces and the constraints give.
void derivs(float t, float* state, float* derivative)
{
    float* x = state + 1;
    // Trial states have to reach the objects before the callback and the constraints look at them.
    // At t = 0 the objects already hold the state that world_step read from them.
    if (world.integrator != 0 && t != 0.0f) states_write(x);
    if (world.callback) {
        // The callback consumes the argument list it is given, and one step can evaluate several
        // times, so each call gets a fresh copy. The last answer within a step decides whether
        // dfm_solve goes on.
        va_list copy;
        va_copy(copy, *world.args);
        world.running = world.callback(copy);
        va_end(copy);
        m_callback_ran = true;
    }
    if (world.limit_mode == 2 || world.limit_mode == 3) force_limits(x);
    if (constraints_present() && !(assemble() && lagrangian())) {
        // The integrators cannot be stopped from here, so the failure is only flagged and
        // world_step discards the result. Zero multipliers keep stale ones out of the rest of the
        // evaluation.
        m_step_failed = true;
        std::memset(world.lambda, 0, sizeof world.lambda);
    }
    velocities_from_forces();
    feedback(x);
    for (int16_t j = 0; j < world.n; ++j)
        derivative[j + 1] = std::fabs(world.velocity[j]) < kRest ? 0.0f : world.velocity[j];
    // Forces last for one evaluation. rk4 evaluates several times in a step, so a lasting force
    // must be added by the callback at each call; one added before dfm_solve acts in the first
    // evaluation only.
    std::memset(world.force, 0, sizeof world.force);
}

// Passes the step through and keeps the suggested next size as the world's step size, so under the
// adaptive integrator dfm_set_stepsize gives only the starting value. integrate has already read
// its interval, so the current one is unaffected.
bool world_rkqc(float* y, float* dydx, int16_t n, float* t, float htry, float eps, float* yscal, float* hdid,
                float* hnext, dfm_derivs_function f)
{
    if (!dfm_rkqc(y, dydx, n, t, htry, eps, yscal, hdid, hnext, f)) return false;
    m_dfm_stepsize = *hnext;
    return true;
}

// One step of the chosen integrator over the current step size, on world.state.
bool integrate()
{
    const int16_t n = world.n;
    const float h = m_dfm_stepsize;
    // The integrators index from 1, so x[1] is world.state[0].
    float* x = world.state - 1;
    float* d = world.deriv - 1;
    switch (world.integrator) {
    case 0:
        derivs(0.0f, x, d);
        for (int16_t j = 0; j < n; ++j) world.state[j] += h * world.deriv[j];
        return true;
    case 1:
        derivs(0.0f, x, d);
        // rk4 may write its result over x, because its trial states are kept in separate work
        // vectors and x is changed only in the final sum.
        return rk4(x, d, n, 0.0f, h, x, derivs);
    case 2: {
        if (!state_room(n)) return false;
        int16_t good = 0, bad = 0;
        return odestepper(x, n, 0.0f, h, kAdaptiveTolerance, h, kAdaptiveSmallest * h, &good, &bad, derivs,
                          world_rkqc);
    }
    // Integrator 3 lands here: the step succeeds without evaluating anything, so the state stays
    // put and the callback is not called.
    default:
        return true;
    }
}

// Reads the objects, integrates and writes the result back. The start is kept because the Euler
// case changes world.state even when its evaluation failed, and the other integrators may have
// left trial states in the objects.
bool world_step()
{
    float start[DFM_MAX_STATE];
    states_read();
    std::memcpy(start, world.state, size_t(world.n) * sizeof(float));
    m_step_failed = false;
    m_callback_ran = false;
    const bool ok = integrate() && !m_step_failed;
    // A failed step leaves every object where the step found it.
    states_write(ok ? world.state : start);
    if (!ok) std::memcpy(world.state, start, size_t(world.n) * sizeof(float));
    if (world.limit_mode == 3) margins_compute();
    return ok;
}

template <typename T>
int16_t list_find(T* const* list, int16_t count, const T* item)
{
    for (int16_t k = 0; k < count; ++k)
        if (list[k] == item) return k;
    return -1;
}

// Closes the gap while keeping the order, since the list order fixes state indices and row
// positions.
template <typename T>
void list_remove(T** list, int16_t* count, int16_t at)
{
    for (int16_t k = at; k + 1 < *count; ++k) list[k] = list[k + 1];
    *count = int16_t(*count - 1);
    list[*count] = nullptr;
}

}  // namespace

// Does its work once; the entry points that need the world call it themselves. After it the scale
// is 1, the feedback gain 0.1 and the step size still 0, so dfm_set_stepsize must follow before a
// solve moves anything.
void dfm_init()
{
    if (m_dfm_initialized) return;
    m_dfm_initialized = true;
    std::memset(&world, 0, sizeof world);
    settings_default();
    work_matrices_allocate();
    dfm_matrix_init();
}

void dfm_test_reset()
{
    dfm_init();
    for (int16_t k = 0; k < world.obj_count; ++k) world.objs[k]->index = -1;
    // The matrices must go before the memset wipes the only pointers to them. The dense work rows
    // live outside the world and stay allocated.
    matrices_free();
    std::memset(&world, 0, sizeof world);
    settings_default();
    m_dfm_stepsize = 0.0f;
    dfm_matrix_init();
    dfm_recipes_reset();
}

// Takes the object fully or not at all: if the rebuild fails, it is unlisted and the world is
// rebuilt without it. The world keeps the pointer, so the object must be removed before it is
// destroyed.
bool dfm_add_obj(dfm_physobj* obj)
{
    dfm_init();
    if (!obj || list_find(world.objs, world.obj_count, obj) >= 0) {
        em_error_report_with_string("The solver already holds this object");
        return false;
    }
    if (world.obj_count >= DFM_MAX_OBJECTS) {
        em_error_report_with_string("The solver holds at most %d objects", int(DFM_MAX_OBJECTS));
        return false;
    }
    if (!state_room(int32_t(states_total()) + dfm_obj_state_len(obj))) return false;
    world.objs[world.obj_count] = obj;
    world.obj_count = int16_t(world.obj_count + 1);
    if (dfm_update()) return true;
    list_remove(world.objs, &world.obj_count, int16_t(world.obj_count - 1));
    obj->index = -1;
    dfm_update();
    return false;
}

void dfm_rem_obj(dfm_physobj* obj)
{
    const int16_t at = list_find(world.objs, world.obj_count, obj);
    if (at < 0) return;
    list_remove(world.objs, &world.obj_count, at);
    obj->index = -1;
    dfm_update();
}

void dfm_world_forget_obj(dfm_physobj* obj)
{
    dfm_rem_obj(obj);
}

bool dfm_add_constraint(dfm_constraint* c)
{
    dfm_init();
    if (!c || list_find(world.cons, world.con_count, c) >= 0) {
        em_error_report_with_string("The solver already holds this constraint");
        return false;
    }
    if (world.con_count >= DFM_MAX_CONSTRAINTS) {
        em_error_report_with_string("The solver holds at most %d constraints", int(DFM_MAX_CONSTRAINTS));
        return false;
    }
    const int16_t dim = dfm_constraint_dimension(c);
    // Disabled constraints count as well, so switching one on later can never exceed the row
    // limit.
    if (world.rows + dim > DFM_MAX_ROWS) {
        em_error_report_with_string("The solver holds at most %d constraint rows; %d and %d are more",
                                    int(DFM_MAX_ROWS), int(world.rows), int(dim));
        return false;
    }
    world.cons[world.con_count] = c;
    world.con_count = int16_t(world.con_count + 1);
    world.rows = int16_t(world.rows + dim);
    if (dfm_update()) return true;
    list_remove(world.cons, &world.con_count, int16_t(world.con_count - 1));
    world.rows = int16_t(world.rows - dim);
    dfm_update();
    return false;
}

void dfm_rem_constraint(dfm_constraint* c)
{
    const int16_t at = list_find(world.cons, world.con_count, c);
    if (at < 0) return;
    list_remove(world.cons, &world.con_count, at);
    // Subtracts the dimension as it is now, so it must be the same as when the constraint was
    // added, or the row total drifts.
    world.rows = int16_t(world.rows - dfm_constraint_dimension(c));
    dfm_update();
}

void dfm_world_forget_constraint(dfm_constraint* c)
{
    dfm_rem_constraint(c);
}

// The row total stays the same; only the packing changes, because the rows of the enabled
// constraints behind this one move up or down.
void dfm_constraint_on(dfm_constraint* c, bool on)
{
    c->enabled = on ? 1 : 0;
    dfm_update();
}

// Rebuilds what depends on the lists: indices, row positions, matrices, inverse masses and limits.
// False means too many state values or no memory for the matrices; the callers that add something
// then undo it.
bool dfm_update()
{
    dfm_init();
    const int32_t n = states_total();
    if (!state_room(n)) {
        // An object grew past what the world holds: nothing can step until it shrinks.
        world.n = 0;
        matrices_free();
        return false;
    }
    world.n = int16_t(n);
    int16_t row = 0;
    for (int16_t k = 0; k < world.con_count; ++k) {
        world.first_row[k] = world.cons[k]->enabled ? row : int16_t(-1);
        if (world.cons[k]->enabled) row = int16_t(row + dfm_constraint_dimension(world.cons[k]));
    }
    int16_t index = 0;
    for (int16_t k = 0; k < world.obj_count; ++k) {
        world.objs[k]->index = index;
        index = int16_t(index + dfm_obj_state_len(world.objs[k]));
    }
    // Must follow the index assignment above, since each object's values are read to the place its
    // index names.
    states_read();
    matrices_free();
    bool ok = true;
    if (world.rows > 0 && world.n > 0) {
        world.jac = sparse_create(world.rows, world.n);
        world.jac_t = world.jac ? sparse_create(world.n, world.rows) : nullptr;
        world.system = world.jac_t ? sparse_create(world.rows, world.rows) : nullptr;
        if (!world.system) {
            matrices_free();
            ok = false;
        }
    }
    dfm_matrix_allocate();
    for (int16_t j = 0; j < world.n; ++j) {
        // Starts every value as unbounded, so that no limits of an earlier layout remain before
        // the objects supply theirs.
        world.lower[j] = -FLT_MAX;
        world.upper[j] = FLT_MAX;
    }
    for (int16_t k = 0; k < world.obj_count; ++k) {
        dfm_physobj* obj = world.objs[k];
        dfm_obj_getimass(obj, world.imass + obj->index);
        dfm_obj_getlimits(obj, world.lower + obj->index, world.upper + obj->index);
    }
    if (world.limit_mode == 3) margins_compute();
    return ok;
}

// Without a callback this makes exactly one step; with one it steps until the callback returns
// false, a step fails or a step never calls it. The extra arguments go to the callback at each
// evaluation.
bool dfm_solve(dfm_callback callback, ...)
{
    dfm_init();
    va_list args;
    va_start(args, callback);
    world.callback = callback;
    world.args = &args;
    world.running = true;
    // An object whose state length changed since the last rebuild is picked up here.
    bool ok = states_total() == world.n || dfm_update();
    while (ok && world.running) {
        // Each step gets its own level on the matrix stack, popped after failed steps too, so the
        // pair stays balanced.
        mx_push();
        if (!callback) world.running = false;
        ok = world_step();
        // A step that never asked the callback cannot be told to stop by it.
        if (!m_callback_ran) world.running = false;
        mx_pop();
    }
    world.callback = nullptr;
    world.args = nullptr;
    va_end(args);
    return ok;
}

// Expects world.n values in state order, counted from 0, and adds to what is already there.
void dfm_add_force(float* f)
{
    for (int16_t j = 0; j < world.n; ++j) world.force[j] += f[j];
}

void dfm_set_stepsize(float h)
{
    m_dfm_stepsize = h;
}

float dfm_get_stepsize()
{
    return m_dfm_stepsize;
}

// A scale of 2 gives a sensitivity of 0.25 and a feedback gain of 0.025. The scale must not be 0.
// It overwrites the gain, so dfm_set_feedback_k has to come after this call to have effect.
void dfm_set_scale(float s)
{
    world.scale = s;
    world.sensitivity = 1.0f / (s * s);
    world.feedback = kFeedbackPerSensitivity / (s * s);
}

float dfm_get_scale()
{
    return world.scale;
}

float dfm_get_sensitivity()
{
    return world.sensitivity;
}

void dfm_set_feedback_k(float k)
{
    world.feedback = k;
}

float dfm_get_feedback_k()
{
    return world.feedback;
}

void dfm_limit_mode(int16_t mode)
{
    if (mode < 0 || mode > 3) {
        em_error_report_with_string("The solver's limit modes are 0 to 3, not %d", int(mode));
        return;
    }
    world.limit_mode = mode;
    // The margins are otherwise refreshed only by a rebuild or a step in mode 3, so the first step
    // after the switch needs them now.
    if (mode == 3) margins_compute();
}

int16_t dfm_get_limit_mode()
{
    return world.limit_mode;
}

void dfm_integrator(int16_t integrator)
{
    if (integrator < 0 || integrator > 3) {
        em_error_report_with_string("The solver's integrators are 0 to 3, not %d", int(integrator));
        return;
    }
    // Refused here so that the old integrator stays in force; otherwise each later rebuild and
    // step would fail in state_room.
    if (integrator == 2 && world.n > DFM_RKQC_MAX_STATE) {
        em_error_report_with_string("The adaptive integrator holds at most %d state values, not %d",
                                    int(DFM_RKQC_MAX_STATE), int(world.n));
        return;
    }
    world.integrator = integrator;
}

void dfm_svd(int16_t mode)
{
    world.svd_mode = mode;
}

// Gives the live array, not a copy: a rebuild can move an object's values to another place in it,
// and each step begins by overwriting it from the objects.
float* dfm_get_state()
{
    return world.state;
}

int16_t dfm_get_state_len()
{
    return world.n;
}

int16_t dfm_get_object_count()
{
    return world.obj_count;
}

int16_t dfm_get_constraint_count()
{
    return world.con_count;
}

int16_t dfm_get_row_count()
{
    return world.rows;
}

float* dfm_get_forces()
{
    return world.force;
}
