// The workspace's build and its accessors: joint structure, offsets, values and limits
// read from the skeleton and pose, per-joint IK data, world orientations and the cached
// world matrices.
#include <cstdarg>
#include <cstring>

#include "ik_constraints.h"
#include "ik_skel.h"
#include "ik_skel_internal.h"
#include "mm_memory_mgr.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "uq_quaternion.h"

namespace {

// Builds and releases the workspace and gives the rest of the code its view of skeleton and pose.
// The build walks the joints to store fresh bookkeeping and to take joints inside a range out of
// the solve mask. World matrices are built on demand into one array, guarded by two validity flags
// that skel_set_value and skel_set_offset clear. Upward walks go through skel_get_parent, which
// ends them at the phantom or -1.
unsigned char m_skel_joint_limits = 1;

const QUATERNION kIdentity{1.0f, {0.0f, 0.0f, 0.0f}};

// The top joint of the range holding j, or -1 when no range holds it.
sk_joint_id_type range_top(IK_SKEL* skel, sk_joint_id_type j)
{
    JTR_JOINT_RANGE_TYPE range;
    if (!sjr_skeleton_joint_range_find_f(skel->skeleton, j, &range)) return -1;
    return range.start_joint;
}

// The walk's handler returns nothing, so a failed store is reported here; the build clears it
// before the walk and reads it after.
unsigned char build_info_handler_failed;

void build_info_handler(int16_t message, IK_SKEL* skel, sk_joint_id_type joint, void*)
{
    // Push and pop messages carry joint -1 and have nothing to store.
    if (message != 0) return;
    IK_JOINT_INFO info;
    std::memset(&info, 0, sizeof info);
    info.weight = 1.0f;
    const sk_joint_id_type top = range_top(skel, joint);
    // A joint under the top of its range shares the range's turn, so it is flagged and not solved
    // on its own.
    if (top >= 0 && top != joint) {
        info.ui_mask[0] |= 1 << IK_UI_IN_RANGE_BIT;
        bitmask_clear_bit(skel->solve_mask, joint);
    }
    if (!skel_set_joint(skel, joint, &info)) build_info_handler_failed = 1;
}

// row-vector affine product: out = a x b, a and b affine (last column 0 0 0 1)
void affine_multiply(ik_matrix out, const float (*a)[4], const float (*b)[4])
{
    for (int r = 0; r < 4; ++r) {
        // Rows 0 to 2 are directions and take no translation, while row 3 is a point and does.
        // With no rotation, an offset of (0, 10, 0) under a parent at (5, 0, 0) gives (5, 10, 0).
        // The result must not be one of the inputs, since rows are written while the inputs are
        // still being read.
        const float w = r == 3 ? 1.0f : 0.0f;
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + w * b[3][c];
        out[r][3] = w;
    }
}

// The joint's own matrix: its orientation's rows, its offset as the last row.
void local_matrix(IK_SKEL* skel, sk_joint_id_type j, ik_matrix out)
{
    QUATERNION q;
    // Reads the joint's single stored value, not one gathered over its range, because the joints
    // of a range each have their own matrix.
    sjv_joint_orientation_float_get(skel->joints_values, j, &q);
    qt_to_mx(out, &q);
    COORD3 offset;
    skj_joint_offset_get_e(skel->skeleton, j, &offset);
    out[3][0] = offset.x;
    out[3][1] = offset.y;
    out[3][2] = offset.z;
    out[0][3] = out[1][3] = out[2][3] = 0.0f;
    out[3][3] = 1.0f;
}

// Builds the world matrices from the parent down. A joint left out keeps whatever its entry held
// before and hands its parent's matrix to its children, which are then placed without its turn and
// offset.
void xforms_walk(IK_SKEL* skel, sk_joint_id_type j, const float (*parent)[4], int16_t only_active,
                 sk_joint_id_type root, int depth)
{
    const int16_t count = skj_joint_count_get_f(skel->skeleton);
    // The depth test ends the walk if the child links form a loop.
    if (j < 0 || j >= count || j >= IK_MAX_JOINTS || depth > count) return;
    const float(*mine)[4] = parent;
    bool skip = false;
    if (only_active && j != root) {
        IK_JOINT_INFO info;
        skip = !skel_get_joint(skel, j, &info) || info.handle_count == 0;
    }
    if (!skip) {
        ik_matrix local;
        local_matrix(skel, j, local);
        affine_multiply(skel->dof_xforms[j], local, parent);
        mine = skel->dof_xforms[j];
    }
    for (sk_joint_id_type c = skj_first_child_get_f(skel->skeleton, j); c >= 0;
         c = skj_next_sibling_get_f(skel->skeleton, c))
        xforms_walk(skel, c, mine, only_active, root, depth + 1);
}

}  // namespace

// The three bit functions split a joint number into word and bit: joint 37 is bit 5 of word 1.
// Numbers outside the mask are ignored, and read as not set.
void bitmask_clear_bit(int32_t* mask, sk_joint_id_type j)
{
    if (j < 0 || j >= BITMASK_BITS) return;
    // The shift is done unsigned so that bit 31 does not overflow a signed integer.
    mask[j / 32] &= ~int32_t(uint32_t(1) << (j % 32));
}

void bitmask_set_bit(int32_t* mask, sk_joint_id_type j)
{
    if (j < 0 || j >= BITMASK_BITS) return;
    mask[j / 32] |= int32_t(uint32_t(1) << (j % 32));
}

bool bitmask_has_bit(const int32_t* mask, sk_joint_id_type j)
{
    if (j < 0 || j >= BITMASK_BITS) return false;
    return (uint32_t(mask[j / 32]) >> (j % 32)) & 1u;
}

unsigned char ik_skel_build_f(IK_SKEL* skel, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                              SJV_JOINTS_VALUES_TYPE_STRUCT** pose, unsigned char limits_on)
{
    // Reads the old pointers, so the workspace must be zeroed or built before; uninitialised
    // memory would be taken for handles and pivots to free.
    ik_skel_release(skel);
    // This also leaves the anchor at joint 0, not at -1.
    std::memset(skel, 0, sizeof *skel);
    skel->skeleton = skeleton;
    skel->joints_values = pose;
    if (!skeleton || !pose) return 1;
    skel->handle_count = 0;
    skel->handles = nullptr;
    // Must come before the walk, whose handler clears the bits of joints inside ranges.
    BM_ALL(skel->solve_mask);
    for (int i = 0; i < IK_MAX_JOINTS; ++i) skel->variable_index[i] = -1;
    build_info_handler_failed = 0;
    skel_traverse(skel, build_info_handler, 0);
    skel_limits(skel, limits_on);
    if (!skel_init_pivots(skel)) return 0;
    return !build_info_handler_failed;
}

void ik_skel_release(IK_SKEL* skel)
{
    // The constraints refer to the handles, so they are released first.
    ik_constraints_release(skel);
    ik_handles_free(skel);
    if (skel->pivots) skel_free_pivots(skel);
}

sk_joint_id_type skel_get_root(IK_SKEL* skel)
{
    return sk_skeleton_root_joint_get_f(skel->skeleton);
}

sk_joint_id_type skel_get_phantom(IK_SKEL*)
{
    return IK_PHANTOM_JOINT;
}

// The step of every upward walk here: a joint, its ancestors, the root, then the phantom, then -1.
// A joint whose parent cannot be read also gives -1, which stops the walk.
sk_joint_id_type skel_get_parent(IK_SKEL* skel, sk_joint_id_type j)
{
    if (j == IK_PHANTOM_JOINT) return -1;
    if (j == skel_get_root(skel)) return IK_PHANTOM_JOINT;
    int16_t parent = -1;
    if (skj_joint_parent_get_e(skel->skeleton, j, &parent)) return -1;
    return parent;
}

int16_t skel_get_num_joints(IK_SKEL* skel)
{
    return skj_joint_count_get_f(skel->skeleton);
}

const char* skel_joint_name(IK_SKEL* skel, sk_joint_id_type j)
{
    static char name[SKJ_JOINT_NAME_SIZE + 2];
    // A failed lookup leaves an empty name instead of that of the previous call.
    name[0] = 0;
    skj_joint_internal_name_get_e(skel->skeleton, j, name);
    return name;
}

void skel_get_offset(IK_SKEL* skel, sk_joint_id_type j, COORD3* out)
{
    skj_joint_offset_get_e(skel->skeleton, j, out);
}

void skel_set_offset(IK_SKEL* skel, sk_joint_id_type j, COORD3* in)
{
    skj_joint_offset_set_e(skel->skeleton, j, in);
    // An offset is part of the world matrix of the joint and of everything below it, so both views
    // are stale.
    skel->xforms_valid = 0;
    skel->active_xforms_valid = 0;
}

void skel_get_location(IK_SKEL* skel, COORD3* out)
{
    skel_get_offset(skel, skel_get_root(skel), out);
}

void skel_set_location(IK_SKEL* skel, COORD3* in)
{
    skel_set_offset(skel, skel_get_root(skel), in);
}

float skel_get_length(IK_SKEL* skel, sk_joint_id_type j)
{
    return sjr_joint_length_get_f(skel->skeleton, j);
}

int16_t skel_get_twist_axis(IK_SKEL* skel, sk_joint_id_type j, COORD3* out)
{
    const int16_t code = skj_joint_axis_get_f(skel->skeleton, j);
    *out = COORD3{0.0f, 0.0f, 0.0f};
    if (code < 0 || code > 5) return code;
    // Codes 0 to 2 are the positive axes and 3 to 5 the negative ones: code 4 gives sign -1 and
    // axis 1, so (0, -1, 0).
    const float sign = code < 3 ? 1.0f : -1.0f;
    (&out->x)[code % 3] = sign;
    return code;
}

void skel_get_value(IK_SKEL* skel, sk_joint_id_type j, SKELDOF* out)
{
    uq_quaternion unit;
    // Only the top joint speaks for the whole range; any other joint, in a range or not, gives its
    // own value.
    if (range_top(skel, j) == j)
        sjv_skeleton_joints_values_orientations_gather(skel->joints_values, j, &unit);
    else
        sjv_joint_orientation_get(skel->joints_values, j, &unit);
    uq_convert_unit_to_float(out, &unit);
}

void skel_set_value(IK_SKEL* skel, sk_joint_id_type j, SKELDOF* in)
{
    // A copy, so the caller's quaternion is not normalised along with it.
    QUATERNION q = *in;
    qt_normalize(&q);
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    if (range_top(skel, j) == j)
        sjv_skeleton_joints_values_orientation_spread(skel->joints_values, j, &unit);
    else
        sjv_joint_orientation_set(skel->joints_values, j, &unit);
    // Code that writes to the pose without coming through here must clear these flags itself, or
    // the old matrices stay in use.
    skel->xforms_valid = 0;
    skel->active_xforms_valid = 0;
}

unsigned char skel_get_joint(IK_SKEL* skel, sk_joint_id_type j, IK_JOINT_INFO* info)
{
    return skj_skeleton_joint_data_get_f(skel->skeleton, j, SKJ_DATA_KIND_IK_INFO, info,
                                         int16_t(sizeof *info));
}

unsigned char skel_set_joint(IK_SKEL* skel, sk_joint_id_type j, IK_JOINT_INFO* info)
{
    if (!skj_skeleton_joint_data_set_e(skel->skeleton, j, SKJ_DATA_KIND_IK_INFO,
                                       int16_t(sizeof *info), info))
        return 0;
    // Looked up after the store, when the array should exist.
    DT_DATA_HEADER_TYPE_STRUCT** array =
        skj_skeleton_joint_data_hndl_get_f(skel->skeleton, SKJ_DATA_KIND_IK_INFO);
    if (!array) return 0;
    // The bookkeeping describes one drag in one view: it must never reach a file.
    dt_data_memory_only_set(array, 1);
    return 1;
}

void skel_get_ui(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask)
{
    IK_JOINT_INFO info;
    if (skel_get_joint(skel, j, &info))
        std::memcpy(mask, info.ui_mask, sizeof info.ui_mask);
    else
        std::memset(mask, 0, sizeof info.ui_mask);
}

void skel_set_ui(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask)
{
    IK_JOINT_INFO info;
    // Reads the whole record first so that the counts and handle ids are written back unchanged.
    if (!skel_get_joint(skel, j, &info)) return;
    std::memcpy(info.ui_mask, mask, sizeof info.ui_mask);
    skel_set_joint(skel, j, &info);
}

// The three arrays need room for three entries, and only the first n are filled. The limits are
// given whether or not the limit switch is on.
int16_t skel_get_dofs(IK_SKEL* skel, sk_joint_id_type j, int16_t* ids, float* mins, float* maxs)
{
    int16_t n = 0;
    for (char axis = 0; axis < 3; ++axis) {
        if (skj_joint_angle_axis_lock_get_f(skel->skeleton, j, axis)) continue;
        float max = 0.0f, min = 0.0f;
        skj_joint_limits_get_f(skel->skeleton, j, axis, &max, &min);
        ids[n] = axis;
        mins[n] = min;
        maxs[n] = max;
        ++n;
    }
    // Only with all three axes free does entry t belong to axis t, which the swap relies on. For
    // code 1 the order 0, 1, 2 becomes 0, 2, 1; for code 0 it becomes 2, 1, 0.
    if (n == 3) {
        // The twist is solved last, after the swing has pointed the bone.
        const int16_t code = skj_joint_axis_get_f(skel->skeleton, j);
        // Codes 2 and 5 are the Z axis, which is already last.
        if (code >= 0 && code <= 5 && code % 3 != 2) {
            const int t = code % 3;
            int16_t id = ids[t];
            float lo = mins[t], hi = maxs[t];
            ids[t] = ids[2], mins[t] = mins[2], maxs[t] = maxs[2];
            ids[2] = id, mins[2] = lo, maxs[2] = hi;
        }
    }
    return n;
}

sk_joint_id_type skel_get_anchor(IK_SKEL* skel)
{
    return skel->anchor;
}

void skel_set_anchor(IK_SKEL* skel, sk_joint_id_type j)
{
    skel->anchor = j;
}

unsigned char skel_is_limited()
{
    return m_skel_joint_limits;
}

// Sets the one switch shared by all workspaces, so building any workspace changes it for the
// others.
void skel_limits(IK_SKEL*, unsigned char on)
{
    m_skel_joint_limits = on;
}

// Looks at the joint and its direct children, not deeper. A child without data ends the search
// with 0, even if a later sibling is constrained.
unsigned char skel_is_constrained(IK_SKEL* skel, sk_joint_id_type j)
{
    IK_JOINT_INFO info;
    if (!skel_get_joint(skel, j, &info)) return 0;
    if (info.constraint_count > 0) return 1;
    for (sk_joint_id_type c = skj_first_child_get_f(skel->skeleton, j); c >= 0;
         c = skj_next_sibling_get_f(skel->skeleton, c)) {
        if (!skel_get_joint(skel, c, &info)) return 0;
        if (info.constraint_count > 0) return 1;
    }
    return 0;
}

// Multiplies straight from the pose, without the cached matrices. Going up from joint 2, the
// product becomes v2, then v1 x v2, then v0 x v1 x v2. A negative joint or the phantom gives the
// identity.
void skel_orientation(IK_SKEL* skel, sk_joint_id_type j, QUATERNION* out)
{
    QUATERNION world = kIdentity;
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = j; k >= 0 && k != phantom && guard-- > 0; k = skel_get_parent(skel, k)) {
        QUATERNION value, product;
        sjv_joint_orientation_float_get(skel->joints_values, k, &value);
        qt_multiply(&product, &value, &world);
        world = product;
    }
    // Stored values are fixed-point, a little off unit length: keep the product a rotation.
    qt_normalize(&world);
    *out = world;
}

void skel_get_ancestors(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask, int16_t flag_bit)
{
    std::memset(mask, 0, BITMASK_WORDS * sizeof(int32_t));
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    int guard = skel_get_num_joints(skel) + 1;
    for (sk_joint_id_type k = j; k >= 0 && k != phantom && guard-- > 0; k = skel_get_parent(skel, k)) {
        if (flag_bit) {
            int32_t ui[BITMASK_WORDS];
            skel_get_ui(skel, k, ui);
            // Leaves out this joint only; the walk still goes on to its ancestors.
            if (bitmask_has_bit(ui, flag_bit)) continue;
        }
        bitmask_set_bit(mask, k);
    }
}

void skel_accumulate_rots(IK_SKEL* skel, sk_joint_id_type j, QUATERNION* out)
{
    sk_joint_id_type path[IK_MAX_JOINTS];
    int n = 0;
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    for (sk_joint_id_type k = j; k >= 0 && k != phantom && n < IK_MAX_JOINTS; k = skel_get_parent(skel, k))
        path[n++] = k;
    QUATERNION product = kIdentity;
    // The path was gathered from the joint upward, so reading it backward starts at the root.
    for (int i = n - 1; i >= 0; --i) {
        QUATERNION value, next;
        sjv_joint_orientation_float_get(skel->joints_values, path[i], &value);
        qt_multiply(&next, &value, &product);
        // Normalising at every step keeps small errors from growing along a long chain.
        qt_normalize(&next);
        product = next;
    }
    *out = product;
}

void skel_accumulate_xforms(IK_SKEL* skel, sk_joint_id_type j, ik_matrix out)
{
    sk_joint_id_type path[IK_MAX_JOINTS];
    int n = 0;
    const sk_joint_id_type phantom = skel_get_phantom(skel);
    for (sk_joint_id_type k = j; k >= 0 && k != phantom && n < IK_MAX_JOINTS; k = skel_get_parent(skel, k))
        path[n++] = k;
    ik_matrix world = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = n - 1; i >= 0; --i) {
        // A separate result, because affine_multiply cannot write over its own input.
        ik_matrix local, next;
        local_matrix(skel, path[i], local);
        affine_multiply(next, local, world);
        std::memcpy(world, next, sizeof world);
    }
    std::memcpy(out, world, sizeof world);
}

// Returns the workspace's own array, not a copy, so a later rebuild changes what the caller sees.
ik_matrix* skel_dof_xforms(IK_SKEL* skel, int16_t only_active)
{
    // A partial build leaves joints out, so it can never stand in for a full one.
    uint8_t& valid = only_active ? skel->active_xforms_valid : skel->xforms_valid;
    if (valid) return skel->dof_xforms;
    static const ik_matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const sk_joint_id_type root = skel_get_root(skel);
    xforms_walk(skel, root, identity, only_active, root, 0);
    if (only_active) {
        // The array is shared by both views, and the joints just left out may hold old matrices.
        skel->xforms_valid = 0;
        skel->active_xforms_valid = 1;
    } else {
        // Every joint is current, so the partial view is too.
        skel->xforms_valid = 1;
        skel->active_xforms_valid = 1;
    }
    return skel->dof_xforms;
}

void skel_locate(IK_SKEL* skel, sk_joint_id_type j, COORD3* point)
{
    // The phantom has no matrix, so its point is left unchanged.
    if (j < 0 || j >= IK_MAX_JOINTS) return;
    ik_matrix* m = skel_dof_xforms(skel, 0);
    // All three results need the original coordinates, which are overwritten one by one. With no
    // rotation and a joint at (5, 10, 0), the point (1, 0, 0) becomes (6, 10, 0).
    const COORD3 p = *point;
    point->x = p.x * m[j][0][0] + p.y * m[j][1][0] + p.z * m[j][2][0] + m[j][3][0];
    point->y = p.x * m[j][0][1] + p.y * m[j][1][1] + p.z * m[j][2][1] + m[j][3][1];
    point->z = p.x * m[j][0][2] + p.y * m[j][1][2] + p.z * m[j][2][2] + m[j][3][2];
}
