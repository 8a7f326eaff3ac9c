// Constraint records of point and orientation handles, the workspace's solver object
// and the handles' connectors.
#include "ik_constraints.h"

#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "ik_skel_internal.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"

namespace {

// Records of all skeletons share this list, newest first; work on one skeleton filters it with
// record_holds.
IK_SKEL_CONSTRAINT* m_constraint_list = nullptr;

constexpr float kConstraintRadiansPerDegree = float(M_PI / 180.0);

// The solver object's own data: the workspace, and each variable joint's value and axis
// angles when the solver last read the state. Angles are measured from there, so the
// derivative of a handle at the read state is exactly its Jacobian.
//
// The pose stores rotations in 14-bit fixed point, coarser than one step's turn: read
// back every step, the rounding would build up into a drift of the held handles. So the
// object keeps each joint's rotation as it last wrote it, in float, and goes back to the
// pose only when the pose no longer holds what it wrote (someone else turned the joint).
struct ik_solver_state {
    IK_SKEL* skel;
    QUATERNION base[IK_MAX_JOINTS];
    float base_angle[IK_MAX_JOINTS][3];
    QUATERNION written[IK_MAX_JOINTS];  // the joint's value as set, in float
    QUATERNION stored[IK_MAX_JOINTS];   // the pose's value right after it was set
    uint8_t has_written[IK_MAX_JOINTS];
};

// To unit length, however close to the identity: the solver's turns per step are far
// smaller than the angle below which qt_normalize snaps a rotation to the identity.
void unit_length(QUATERNION* q)
{
    // Summed in double so that small axis parts are not lost beside w. A quaternion of all zeros
    // has no direction and becomes the identity.
    const double n = std::sqrt(double(q->w) * q->w + double(q->axis.x) * q->axis.x +
                               double(q->axis.y) * q->axis.y + double(q->axis.z) * q->axis.z);
    if (n <= 0.0) {
        *q = QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}};
        return;
    }
    q->w = float(q->w / n);
    q->axis.x = float(q->axis.x / n);
    q->axis.y = float(q->axis.y / n);
    q->axis.z = float(q->axis.z / n);
}

bool same_rotation(const QUATERNION& a, const QUATERNION& b)
{
    // Exact equality is intended: the pose is compared with its own earlier read-back, so a
    // tolerance would only hide small turns made from outside.
    return a.w == b.w && a.axis.x == b.axis.x && a.axis.y == b.axis.y && a.axis.z == b.axis.z;
}

ik_solver_state* solver_state(dfm_physobj* obj)
{
    return static_cast<ik_solver_state*>(dfm_obj_getdata(obj));
}

// The rotation vector (axis times angle in radians) of a unit rotation.
void rotation_vector(const QUATERNION& q, float out[3])
{
    // q and -q are the same rotation. Taking the one with w not negative keeps the angle at half a
    // turn or less.
    const float sign = q.w < 0.0f ? -1.0f : 1.0f;
    const float x = sign * q.axis.x, y = sign * q.axis.y, z = sign * q.axis.z;
    const float s = std::sqrt(x * x + y * y + z * z);
    // As s goes to 0 the factor tends to 2, which is used directly to avoid dividing by zero. For
    // a quarter turn about z, s and w are 0.7071, k is 2.221 and out[2] is 1.571.
    const float k = s > 1.0e-12f ? 2.0f * std::atan2(s, sign * q.w) / s : 2.0f;
    out[0] = x * k;
    out[1] = y * k;
    out[2] = z * k;
}

// The inverse of rotation_vector. For tiny angles sin(angle / 2) / angle tends to one half, hence
// the 0.5 factors in place of a division by zero.
QUATERNION rotation_of(const float v[3])
{
    const float angle = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (angle < 1.0e-12f) return QUATERNION{1.0f, {0.5f * v[0], 0.5f * v[1], 0.5f * v[2]}};
    const float s = std::sin(0.5f * angle) / angle;
    return QUATERNION{std::cos(0.5f * angle), {v[0] * s, v[1] * s, v[2] * s}};
}

// Calls f(joint, first state index, axis ids, mins, maxs, count) for every variable joint.
template <typename F>
void variable_joints(IK_SKEL* skel, F f)
{
    const int16_t count = skel_get_num_joints(skel);
    for (int16_t j = 0; j < count && j < IK_MAX_JOINTS; ++j) {
        const int16_t c = skel->variable_index[j];
        // A negative index marks a joint without state variables. For the others, n consecutive
        // entries start at c, in the order of ids.
        if (c < 0) continue;
        int16_t ids[3];
        float mins[3], maxs[3];
        const int16_t n = skel_get_dofs(skel, j, ids, mins, maxs);
        f(j, c, ids, mins, maxs, n);
    }
}

// The length is one past the highest entry in use, not a sum, so joints may come in any order:
// entries starting at 0 with 3 axes and at 3 with 1 axis give 4. With no variable joint it is 0.
int16_t obj_state_len(dfm_physobj* obj)
{
    int16_t len = 0;
    variable_joints(solver_state(obj)->skel, [&](int16_t, int16_t c, int16_t*, float*, float*, int16_t n) {
        len = std::max<int16_t>(len, int16_t(c + n));
    });
    return len;
}

// Reads the joints into x and makes this reading the base that obj_set_state measures from, so it
// has to run before a state is set. The whole rotation vector is kept in base_angle, while x
// receives just the free axes.
void obj_get_state(dfm_physobj* obj, float* x)
{
    ik_solver_state* st = solver_state(obj);
    variable_joints(st->skel, [&](int16_t j, int16_t c, int16_t* ids, float*, float*, int16_t n) {
        QUATERNION now;
        skel_get_value(st->skel, j, &now);
        if (st->has_written[j] && same_rotation(now, st->stored[j])) {
            // The pose still holds what was written, so the float value is taken in place of its
            // rounded copy.
            st->base[j] = st->written[j];
        } else {
            st->base[j] = now;
            unit_length(&st->base[j]);
        }
        rotation_vector(st->base[j], st->base_angle[j]);
        for (int16_t k = 0; k < n; ++k) x[c + k] = st->base_angle[j][ids[k]];
    });
    // The pose may have changed outside the solver: the connectors must look again.
    for (int16_t k = 0; k < obj->connector_count; ++k) dfm_fb_touch(obj->connectors[k]->block);
}

// Writes the joints for state x as turns away from the base. The base itself does not move, so
// setting several states after one read does not add their turns together.
void obj_set_state(dfm_physobj* obj, float* x)
{
    ik_solver_state* st = solver_state(obj);
    variable_joints(st->skel, [&](int16_t j, int16_t c, int16_t* ids, float*, float*, int16_t n) {
        float turn[3] = {0.0f, 0.0f, 0.0f};
        // Only the change since the last read is applied: a base angle of 0.2 and an x of 0.25
        // give a turn of 0.05 radians. Axes that are not free keep a turn of 0.
        for (int16_t k = 0; k < n; ++k) turn[ids[k]] = x[c + k] - st->base_angle[j][ids[k]];
        QUATERNION d = rotation_of(turn), value;
        // Turned in the joint's own frame: about the axis's current world direction.
        qt_multiply(&value, &st->base[j], &d);
        unit_length(&value);
        skel_set_value(st->skel, j, &value);
        st->written[j] = value;
        // Read back at once to capture the pose's rounding. Comparing a later read with written
        // instead would make nearly every joint look changed from outside.
        skel_get_value(st->skel, j, &st->stored[j]);
        st->has_written[j] = 1;
    });
}

void obj_get_imass(dfm_physobj* obj, float* w)
{
    const int16_t n = obj_state_len(obj);
    // Equal weights, so no joint variable is favoured over another.
    for (int16_t k = 0; k < n; ++k) w[k] = 1.0f;
}

void obj_get_limits(dfm_physobj* obj, float* lower, float* upper)
{
    variable_joints(solver_state(obj)->skel, [&](int16_t, int16_t c, int16_t*, float* mins, float* maxs, int16_t n) {
        for (int16_t k = 0; k < n; ++k) {
            // The joints keep limits in degrees while the state is in radians: 90 becomes 1.571.
            // The entries use the same c + k places as the state.
            lower[c + k] = mins[k] * kConstraintRadiansPerDegree;
            upper[c + k] = maxs[k] * kConstraintRadiansPerDegree;
        }
    });
}

// The handle's connector: its value is the handle's evaluation, its Jacobian the
// handle's, scaled to the solver's units.
void handle_value(fblock*, fbvector* out, void* data)
{
    int16_t id;
    // The connector was given the bytes of the id, not a handle pointer, so the handle is looked
    // up anew at each evaluation. Copying the bytes also asks no alignment of data.
    std::memcpy(&id, data, sizeof id);
    COORD3 v{0.0f, 0.0f, 0.0f};
    skel_eval_handle(id, &v);
    out->count = 3;
    out->value[0] = v.x;
    out->value[1] = v.y;
    out->value[2] = v.z;
}

void handle_jacobian(fblock*, smx* matrix, void* data)
{
    int16_t id;
    std::memcpy(&id, data, sizeof id);
    IK_HANDLE* h = skel_find_handle(id);
    if (!h) return;
    skel_handle_jacobian(h, matrix);
    // Only the listed blocks are scaled, since skel_handle_jacobian leaves the rest at zero. This
    // relies on blocks that do not overlap; a shared entry would be scaled twice.
    const float scale = dfm_get_scale();
    for (int16_t b = 0; b < matrix->block_count; ++b) {
        const sblk& blk = matrix->blocks[b];
        for (int32_t i = blk.row; i < blk.row + blk.row_count; ++i)
            for (int32_t j = blk.col; j < blk.col + blk.col_count; ++j) matrix->values[i * matrix->cols + j] *= scale;
    }
}

// Made on first use and kept in skel->physobj until ik_constraints_release. Returns null when
// memory or the object cannot be had, leaving the skeleton as it was.
dfm_physobj* solver_object(IK_SKEL* skel)
{
    if (skel->physobj) return static_cast<dfm_physobj*>(skel->physobj);
    // The cleared memory matters: has_written starts at 0, so the first read of each joint goes to
    // the pose.
    auto* st = reinterpret_cast<ik_solver_state*>(mm_pointer_create_clear_f(int32_t(sizeof(ik_solver_state))));
    if (!st) return nullptr;
    st->skel = skel;
    dfm_physobj* obj = dfm_create_obj(0, obj_state_len, obj_get_state, obj_set_state, obj_get_imass, obj_get_limits);
    if (!obj) {
        // Nothing else refers to the state yet, so it is disposed here.
        mm_pointer_dispose(reinterpret_cast<char*>(st));
        return nullptr;
    }
    dfm_obj_setdata(obj, st);
    skel->physobj = obj;
    return obj;
}

// The handle's connector, made when missing and grown to the object's state length.
dfm_connector* handle_connector(IK_HANDLE* h)
{
    dfm_physobj* obj = solver_object(h->skel);
    if (!obj) return nullptr;
    auto* c = static_cast<dfm_connector*>(h->connector);
    if (!c) {
        // Any kind other than point is taken as orientation; the callers admit only these two
        // kinds.
        const CONN_TYPE kind = h->kind == IK_HANDLE_POINT ? CONN_POINT : CONN_ORIENTATION;
        c = dfm_create_connector(obj, kind, handle_value, handle_jacobian);
        if (!c) return nullptr;
        if (!dfm_connector_data(c, int32_t(sizeof h->id), &h->id)) {
            dfm_free_connector(c);
            return nullptr;
        }
        // Stored only once its data is in place, so a failure above leaves the handle without a
        // connector and the next call starts afresh.
        h->connector = c;
    }
    // Inputs are added, not removed: a state length of 7 with 4 inputs adds 3, while a shorter
    // state leaves the connector as it is.
    const int16_t missing = int16_t(dfm_obj_state_len(obj) - c->block->input_count);
    if (missing > 0 && !dfm_connector_addvars(c, missing)) return nullptr;
    return c;
}

// Keeps the joint's count of constraints in step with the records; delta is 1 or -1. A joint that
// cannot be read is passed over.
void joint_constraint_count_add(IK_HANDLE* h, int16_t delta)
{
    IK_JOINT_INFO info;
    if (!skel_get_joint(h->skel, h->joint, &info)) return;
    info.constraint_count = int16_t(info.constraint_count + delta);
    skel_set_joint(h->skel, h->joint, &info);
}

void record_unlink(IK_SKEL_CONSTRAINT* record)
{
    // Walking the links rather than the records lets the head be removed like any other. A record
    // not in the list changes nothing.
    for (IK_SKEL_CONSTRAINT** link = &m_constraint_list; *link; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        return;
    }
}

// One handle of the skeleton is enough; empty slots are skipped.
bool record_holds(const IK_SKEL_CONSTRAINT* record, const IK_SKEL* skel)
{
    for (int16_t k = 0; k < record->handle_count; ++k)
        if (record->handles[k] && record->handles[k]->skel == skel) return true;
    return false;
}

// Gives what the solver drives to zero, the input minus the target: input (1,2,3) with target
// (1,1,3) gives (0,1,0). Without an input, zeros stand in for it.
void equal_target(fblock* block, fbvector* out, void* target)
{
    const fbvector* in = dfm_fb_get_input(block, 0);
    float t[3];
    std::memcpy(t, target, sizeof t);
    out->count = 3;
    for (int k = 0; k < 3; ++k) out->value[k] = (in ? in->value[k] : 0.0f) - t[k];
}

}  // namespace

// Ties a handle to a target and returns the record, or null when the handle is unsuitable or a
// step fails. The record and the joint's count are entered before the solver is asked, so a
// refusal has to undo both. The caller ends the constraint with skel_unconstrain, which disposes
// the record.
IK_SKEL_CONSTRAINT* skel_constrain(IK_SKEL* skel, int16_t id, COORD3* target)
{
    IK_HANDLE* h = skel_find_handle(id);
    if (!h || h->skel != skel || (h->kind != IK_HANDLE_POINT && h->kind != IK_HANDLE_ORIENTATION)) {
        em_error_report_with_string("Handle %d is not a point or orientation handle of this figure", int(id));
        return nullptr;
    }
    auto* record = reinterpret_cast<IK_SKEL_CONSTRAINT*>(mm_pointer_create_clear_f(int32_t(sizeof(IK_SKEL_CONSTRAINT))));
    if (!record) return nullptr;
    record->handle_count = 1;
    record->handles[0] = h;
    record->registered = 1;
    record->next = m_constraint_list;
    m_constraint_list = record;
    joint_constraint_count_add(h, 1);
    // A connector made here stays on the handle even if the constraint is refused, and a later
    // call uses it again.
    dfm_connector* connector = handle_connector(h);
    const bool point = h->kind == IK_HANDLE_POINT;
    dfm_constraint* c = connector ? dfm_create_constraint(1, &connector, 3, target, int32_t(sizeof(COORD3)),
                                                          point ? equal_points : equal_orientation,
                                                          point ? equal_points_jac : equal_orientation_jac)
                                  : nullptr;
    if (c && dfm_add_constraint(c)) {
        record->constraint = c;
        return record;
    }
    // Refused: a record left behind would keep the joint counted as constrained.
    dfm_free_constraint(c);
    joint_constraint_count_add(h, -1);
    record_unlink(record);
    mm_pointer_dispose(reinterpret_cast<char*>(record));
    return nullptr;
}

// Accepts null. The record is disposed at the end, so the caller's pointer is dead afterwards.
void skel_unconstrain(IK_SKEL_CONSTRAINT* record)
{
    if (!record) return;
    for (int16_t k = 0; k < record->handle_count; ++k)
        if (record->handles[k]) joint_constraint_count_add(record->handles[k], -1);
    // Unlinked before it is disposed, or the list would lead into freed memory.
    record_unlink(record);
    if (record->constraint) {
        dfm_rem_constraint(record->constraint);
        dfm_free_constraint(record->constraint);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(record));
}

// Switching on goes from object to connectors to constraints, and an early return leaves
// constraints_enabled as it was, so the call can be repeated. Switching off takes the constraints
// out before the object and keeps the records, their solver constraints and the joint counts,
// ready to be switched on again.
void skel_enable_constraints(IK_SKEL* skel, unsigned char on)
{
    if (on) {
        dfm_physobj* obj = solver_object(skel);
        if (!obj) return;
        for (IK_HANDLE* h = skel->handles; h; h = h->next)
            if ((h->kind == IK_HANDLE_POINT || h->kind == IK_HANDLE_ORIENTATION) && !handle_connector(h)) return;
        if (!skel->constraints_enabled) {
            if (!dfm_add_obj(obj)) return;
            skel->constraints_enabled = 1;
        } else {
            // The object is already with the solver, so it is not added a second time.
            dfm_update();
        }
        // Picks up records that an earlier switch-off took out. One the solver refuses stays
        // unregistered and is tried again at the next call.
        for (IK_SKEL_CONSTRAINT* r = m_constraint_list; r; r = r->next)
            if (!r->registered && record_holds(r, skel) && r->constraint && dfm_add_constraint(r->constraint))
                r->registered = 1;
        return;
    }
    for (IK_SKEL_CONSTRAINT* r = m_constraint_list; r; r = r->next) {
        if (!r->registered || !record_holds(r, skel)) continue;
        if (r->constraint) dfm_rem_constraint(r->constraint);
        r->registered = 0;
    }
    if (skel->constraints_enabled && skel->physobj) dfm_rem_obj(static_cast<dfm_physobj*>(skel->physobj));
    skel->constraints_enabled = 0;
}

IK_SKEL_CONSTRAINT* skel_get_constraints()
{
    return m_constraint_list;
}

unsigned char skel_handle_is_constrained(IK_SKEL*, int16_t id)
{
    // A record counts even while its constraint is switched off.
    for (IK_SKEL_CONSTRAINT* r = m_constraint_list; r; r = r->next)
        for (int16_t k = 0; k < r->handle_count; ++k)
            if (r->handles[k] && r->handles[k]->id == id) return 1;
    return 0;
}

// Fills the 3-row matrix with the handle's change per radian of each joint variable. For
// orientation a column is the joint axis itself; for a point it is the axis crossed with the arm
// from the joint to the point. Other handle kinds get a zero matrix.
void skel_handle_jacobian(IK_HANDLE* h, smx* matrix)
{
    sparse_zero(matrix);
    if (h->kind != IK_HANDLE_POINT && h->kind != IK_HANDLE_ORIENTATION) return;
    IK_SKEL* skel = h->skel;
    ik_matrix* m = skel_dof_xforms(skel, 0);
    COORD3 p{0.0f, 0.0f, 0.0f};
    if (h->kind == IK_HANDLE_POINT) skel_eval_handle(h->id, &p);
    variable_joints(skel, [&](int16_t j, int16_t c, int16_t* ids, float*, float*, int16_t n) {
        // A joint outside the mask does not move the handle, so its columns stay zero.
        if (!bitmask_has_bit(h->mask, j) || n == 0) return;
        // A joint whose columns would not fit is left out whole, which keeps the writes inside the
        // matrix.
        if (int32_t(c) + n > matrix->cols || matrix->rows < 3) return;
        const float* pivot = m[j][3];
        const float r[3] = {p.x - pivot[0], p.y - pivot[1], p.z - pivot[2]};
        for (int16_t k = 0; k < n; ++k) {
            const float* a = m[j][ids[k]];
            float col[3] = {a[0], a[1], a[2]};
            if (h->kind == IK_HANDLE_POINT) {
                // For axis (0,0,1) and arm (2,0,0) the column is (0,2,0): the point sets off along
                // y, twice as fast as at arm length 1.
                col[0] = a[1] * r[2] - a[2] * r[1];
                col[1] = a[2] * r[0] - a[0] * r[2];
                col[2] = a[0] * r[1] - a[1] * r[0];
            }
            for (int i = 0; i < 3; ++i) matrix->values[i * matrix->cols + c + k] = col[i];
        }
        sblk block;
        // Both ends are inclusive: c = 4 and n = 3 mark columns 4 to 6 and rows 0 to 2.
        // handle_jacobian scales just what these blocks mark, so values written without a block
        // would stay unscaled.
        sparse_make_block(&block, c, int16_t(c + n - 1), 0, 2);
        sparse_add_block(matrix, &block);
    });
}

void equal_points(fblock* block, fbvector* out, void* target)
{
    equal_target(block, out, target);
}

void equal_orientation(fblock* block, fbvector* out, void* target)
{
    equal_target(block, out, target);
}

void equal_points_jac(fblock*, smx* matrix, void*)
{
    // The target is constant, so input minus target changes exactly as the input does.
    sparse_identity(matrix);
}

void equal_orientation_jac(fblock*, smx* matrix, void*)
{
    sparse_identity(matrix);
}

// Call this while the handle is still valid: its joint's count is lowered through it. Constraints
// go first because they refer to the connector freed afterwards.
void ik_constraints_handle_release(IK_HANDLE* h)
{
    for (IK_SKEL_CONSTRAINT* r = m_constraint_list; r;) {
        // Taken before skel_unconstrain disposes r. For the same reason the inner loop stops right
        // after that call.
        IK_SKEL_CONSTRAINT* next = r->next;
        for (int16_t k = 0; k < r->handle_count; ++k)
            if (r->handles[k] == h) {
                skel_unconstrain(r);
                break;
            }
        r = next;
    }
    if (h->connector) {
        dfm_free_connector(static_cast<dfm_connector*>(h->connector));
        h->connector = nullptr;
    }
}

// Takes down the constraints and connectors of each handle, then the object they were built on.
// The handles themselves remain, and solver_object can build a new object later.
void ik_constraints_release(IK_SKEL* skel)
{
    for (IK_HANDLE* h = skel->handles; h; h = h->next) ik_constraints_handle_release(h);
    auto* obj = static_cast<dfm_physobj*>(skel->physobj);
    if (!obj) return;
    dfm_rem_obj(obj);
    // The state is reached through the object, so it is disposed while the object still exists.
    mm_pointer_dispose(reinterpret_cast<char*>(dfm_obj_getdata(obj)));
    dfm_free_obj(obj);
    skel->physobj = nullptr;
    skel->constraints_enabled = 0;
}
