// Measures and guesses that finish a built skeleton, all on the rest pose: the rest-pose
// box and the branch size, unitizing, mirror twins, joint axes and sides, and the
// geometry of a joint taken from its part object.
//
// The walks reach their working state through module-level variables, so none of these
// operations nests.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "em_error_mgr.h"
#include "mx_matrix.h"
#include "pob_part_object.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

float sk_vector_length(const coord3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float sk_component(const coord3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

int32_t sk_unit_component(const UN_COORD3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The largest side of the joint's part object's float box; 0 without a part object.
float sk_joint_extent(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return 0.0f;
    coord3 box[2];
    o3_object_bounds_get(object, box);
    return std::max({box[1].x - box[0].x, box[1].y - box[0].y, box[1].z - box[0].z});
}

// Calls fn for each child of a joint in sibling order, bounded against looping chains.
template <typename Fn>
void sk_children_each(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, Fn fn)
{
    int16_t limit = skj_joint_count_get_f(skeleton);
    int16_t seen = 0;
    for (int16_t child = skj_first_child_get_f(skeleton, joint);
         child != -1 && seen < limit && skj_skeleton_joint_valid_f(skeleton, child);
         child = skj_next_sibling_get_f(skeleton, child), ++seen)
        fn(child);
}

// The children of a joint in sibling order, bounded against looping chains.
std::vector<int16_t> sk_children(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    std::vector<int16_t> children;
    sk_children_each(skeleton, joint, [&](int16_t child) { children.push_back(child); });
    return children;
}

// ---- the rest-pose box ----

struct sk_height_state {
    std::vector<coord3> points;
    int16_t root;
    float divisor;
};
sk_height_state* g_height = nullptr;

unsigned char sk_skeleton_height_calculate_1(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                             int16_t joint, char*)
{
    if (phase == 1) {
        mx_push();
        return 0;
    }
    if (phase == 2) {
        mx_pop();
        return 0;
    }
    if (joint != g_height->root) {
        coord3 offset;
        skj_joint_offset_get_e(skeleton, joint, &offset);
        mx_translate(offset.x, offset.y, offset.z);
    }
    uq_quaternion orientation;
    skj_joint_orientation_default_get_e(skeleton, joint, &orientation);
    quaternion rotation;
    uq_convert_unit_to_float(&rotation, &orientation);
    qt_multmatrix(&rotation);
    if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint)) {
        coord3 corners[8];
        o3_object_float_extents_get(object, corners);
        for (coord3& corner : corners) {
            corner.x /= g_height->divisor;
            corner.y /= g_height->divisor;
            corner.z /= g_height->divisor;
        }
        coord3 mapped[8];
        mx_xform(mapped, 8, corners);
        g_height->points.insert(g_height->points.end(), mapped, mapped + 8);
    }
    return 0;
}

// ---- the branch size ----

struct sk_branch_state {
    std::vector<uint8_t> main_branch;
    int16_t count;
};
sk_branch_state* g_branch = nullptr;

float skeleton_max_height_calculate_1(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                      int16_t depth)
{
    float best = sk_joint_extent(skeleton, joint);
    int16_t best_child = -1;
    // The walks of a measure visit children in place: a list of them per joint was one
    // allocation per joint, at every completion of every skeleton.
    if (depth <= g_branch->count) {
        sk_children_each(skeleton, joint, [&](int16_t child) {
            float length = skeleton_max_height_calculate_1(skeleton, child, int16_t(depth + 1));
            if (length > best) {
                best = length;
                best_child = child;
            }
        });
    }
    g_branch->main_branch[size_t(best_child != -1 ? best_child : joint)] = 1;
    return skj_joint_offset_length_get_f(skeleton, joint) + best;
}

float skeleton_max_height_calculate_2(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                      bool on_branch, int16_t depth)
{
    bool main = on_branch && g_branch->main_branch[size_t(joint)];
    float best = sk_joint_extent(skeleton, joint);
    if (depth <= g_branch->count)
        sk_children_each(skeleton, joint, [&](int16_t child) {
            best = std::max(best, skeleton_max_height_calculate_2(skeleton, child, main, int16_t(depth + 1)));
        });
    float length = skj_joint_offset_length_get_f(skeleton, joint);
    return main ? best - length : length + best;
}

// ---- unitizing ----

double g_unitize_factor = 1.0;

unsigned char skeleton_unitize_1(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                 int16_t joint, char*)
{
    if (phase != 0) return 0;
    if (em_error_occurred_f()) return 1;
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    coord3 offset = element->offset_float;
    offset.x = float(offset.x / g_unitize_factor);
    offset.y = float(offset.y / g_unitize_factor);
    offset.z = float(offset.z / g_unitize_factor);
    element->offset_float = offset;
    element->offset_units = {sk_offset_float_to_units_f(offset.x), sk_offset_float_to_units_f(offset.y),
                             sk_offset_float_to_units_f(offset.z)};
    if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint))
        o3_object_unitize(object, g_unitize_factor);
    return em_error_occurred_f() ? 1 : 0;
}

// ---- the axis guess ----

// Sum of how far the points lie outside the box in the two coordinates other than `axis`.
int64_t sk_outside_sum(const std::vector<UN_COORD3>& points, const UN_COORD3* box, int axis)
{
    int64_t sum = 0;
    for (const UN_COORD3& point : points) {
        for (int k = 0; k < 3; ++k) {
            if (k == axis) continue;
            int32_t value = sk_unit_component(point, k);
            int32_t low = sk_unit_component(box[0], k);
            int32_t high = sk_unit_component(box[1], k);
            if (value < low) sum += low - value;
            if (value > high) sum += value - high;
        }
    }
    return sum;
}

void sk_points_rotate(const UN_COORD3* in, int32_t n, int axis, double degrees,
                      std::vector<UN_COORD3>* out)
{
    uq_quaternion rotation;
    float radians = float(degrees * QT_DEGREES_TO_RADIANS);
    if (axis == 0) uq_rotatex(&rotation, radians);
    if (axis == 1) uq_rotatey(&rotation, radians);
    if (axis == 2) uq_rotatez(&rotation, radians);
    out->resize(size_t(n));
    um_push();
    um_identity();
    uq_multmatrix(&rotation);
    um_xform(out->data(), n, const_cast<UN_COORD3*>(in));
    um_pop();
}

// The shape pass for one joint: the axis about which the part object turns into itself.
void sk_joint_axis_from_shape(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                              std::vector<UN_COORD3>* scratch)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    int32_t count = o3_object_points_count_get_f(object);
    if (count <= 0 || !o3_object_unit_points_get_f(object)) return;
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    // The points are turned where they lie, the array locked while they are read: a copy
    // of them first was one allocation per joint at every completion.
    o3_object_unit_points_lock(object);
    const UN_COORD3* points = o3_object_unit_points_get_f(object);
    int64_t sums[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        for (double degrees : {90.0, 180.0}) {
            sk_points_rotate(points, count, axis, degrees, scratch);
            sums[axis] += sk_outside_sum(*scratch, box, axis);
        }
    }
    o3_object_unit_points_unlock(object);
    int axis = 2;
    if (sums[0] < sums[1] && sums[0] < sums[2])
        axis = 0;
    else if (sums[1] <= sums[0] && sums[1] < sums[2])
        axis = 1;
    UN_COORD3 offset;
    skj_joint_offset_units_get_e(skeleton, joint, &offset);
    int32_t direction = sk_unit_component(offset, axis) + sk_unit_component(box[0], axis) +
                        sk_unit_component(box[1], axis);
    skj_joint_axis_set_e(skeleton, joint, char(direction < 0 ? axis + 3 : axis));
}

bool sk_object_symmetric(DT_DATA_HEADER_TYPE_STRUCT** object)
{
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    int symmetric = 0;
    for (int k = 0; k < 3; ++k)
        if (sk_unit_component(box[0], k) + sk_unit_component(box[1], k) == 0) ++symmetric;
    return symmetric >= 2;
}

unsigned char sk_joints_axis_guess_traverse_fn(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, char*)
{
    if (phase != 0) return 0;
    std::vector<int16_t> children = sk_children(skeleton, joint);
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (children.empty() || !object || !sk_object_symmetric(object)) return 0;
    int32_t votes[SK_JOINT_AXIS_COUNT] = {0, 0, 0, 0, 0, 0};
    for (int16_t child : children) {
        coord3 v;
        skj_joint_offset_get_e(skeleton, child, &v);
        int32_t weight = 3;
        int16_t twin = skj_joint_mirror_get_f(skeleton, child);
        int16_t twin_parent = -1;
        if (twin != child && skj_skeleton_joint_valid_f(skeleton, twin))
            skj_joint_parent_get_e(skeleton, twin, &twin_parent);
        if (twin_parent == joint && twin != child) {
            coord3 other;
            skj_joint_offset_get_e(skeleton, twin, &other);
            v = {v.x + other.x, v.y + other.y, v.z + other.z};
            weight = 1;
        }
        int zeros = 0;
        int remaining = -1;
        for (int k = 0; k < 3; ++k) {
            if (sk_component(v, k) == 0.0f)
                ++zeros;
            else
                remaining = k;
        }
        if (zeros == 3) {
            char axis = skj_joint_axis_get_f(skeleton, child);
            if (axis >= 0 && axis < SK_JOINT_AXIS_COUNT) votes[int(axis)] += weight;
        } else if (zeros == 2) {
            votes[sk_component(v, remaining) > 0.0f ? remaining : remaining + 3] += weight;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (votes[k + 3] > votes[k]) {
            votes[k + 3] += votes[k];
            votes[k] = 0;
        } else {
            votes[k] += votes[k + 3];
            votes[k + 3] = 0;
        }
    }
    int winner = 0;
    for (int code = 1; code < SK_JOINT_AXIS_COUNT; ++code)
        if (votes[code] > votes[winner]) winner = code;
    if (votes[winner] > 0) skj_joint_axis_set_e(skeleton, joint, char(winner));
    return 0;
}

// ---- sides ----

int16_t joint_side_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t twin = skj_joint_mirror_get_f(skeleton, joint);
    if (!skj_skeleton_joint_valid_f(skeleton, twin)) return 0;
    coord3 own;
    coord3 other;
    skj_joint_offset_get_e(skeleton, joint, &own);
    skj_joint_offset_get_e(skeleton, twin, &other);
    bool turned = sk_skeleton_rotate_y_get_f(skeleton) != 0.0f;
    int16_t side = 0;
    for (int k = 0; k < 3; ++k) {
        float a = sk_component(own, k);
        float b = sk_component(other, k);
        if (a * b >= 0.0f) continue;
        side = a < 0.0f ? -1 : 1;
        if (k != 1 && turned) side = int16_t(-side);
    }
    return side;
}

} // namespace

// ---- sizes ----

void sk_skeleton_height_calculate(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    sk_height_state state;
    state.root = sk_skeleton_root_joint_get_f(skeleton);
    float factor = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    state.divisor = sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE ? 1.0f : factor;
    g_height = &state;
    mx_push();
    mx_identity();
    sk_skeleton_traverse(skeleton, sk_skeleton_height_calculate_1);
    mx_pop();
    g_height = nullptr;
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    if (state.points.empty()) {
        info->reset_height = 0.0f;
        info->reset_width = 0.0f;
        info->reset_depth = 0.0f;
    } else {
        coord3 low = state.points[0];
        coord3 high = state.points[0];
        for (const coord3& p : state.points) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        info->reset_height = (high.y - low.y) * factor;
        info->reset_width = (high.x - low.x) * factor;
        info->reset_depth = (high.z - low.z) * factor;
    }
    sk_skeleton_max_height_calculate(skeleton);
}

void sk_skeleton_max_height_calculate(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (!skj_skeleton_joint_valid_f(skeleton, root)) return;
    sk_branch_state state;
    state.main_branch.assign(size_t(count), 0);
    state.count = count;
    state.main_branch[size_t(root)] = 1;
    g_branch = &state;
    float longest = skeleton_max_height_calculate_1(skeleton, root, 0);
    float other = skeleton_max_height_calculate_2(skeleton, root, true, 0);
    g_branch = nullptr;
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    float size = (longest + other) * sk_skeleton_unitize_scale_factor_get_f(skeleton);
    info->max_height = size;
    info->max_width = size;
    info->max_depth = size;
}

void sk_skeleton_unitize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    float size = info->max_height;
    // A skeleton without measurable geometry has no size to divide by: it stays in its
    // own units, and its factor keeps reading 1.0.
    if (!(size > 0.0f) || !std::isfinite(size)) return;
    info->unitize_scale_factor = size;
    g_unitize_factor = size;
    sk_skeleton_traverse(skeleton, skeleton_unitize_1);
    g_unitize_factor = 1.0;
}

void sk_skeleton_geom_point_count_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** objects =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_OBJECT_ARRAY_INDEX);
    int32_t count = dt_data_element_count_get_f(objects);
    for (int32_t i = 0; i < count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = dt_data_element_hndl_get_f(objects, i))
            o3_object_geom_point_count_set(object);
}

// ---- mirror twins ----

namespace {

struct sk_mirror_state {
    std::vector<int16_t> level;
    std::vector<coord3> position;
    std::vector<uint8_t> paired;
    int16_t highest;
};

// Levels and positions from the root down: the root is level 1 at its own offset.
void skeleton_mirror_1(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t level,
                       coord3 above, sk_mirror_state* state)
{
    if (level > int16_t(state->level.size()) || state->level[size_t(joint)]) return;
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    coord3 here = {above.x + offset.x, above.y + offset.y, above.z + offset.z};
    state->level[size_t(joint)] = level;
    state->position[size_t(joint)] = here;
    state->highest = std::max(state->highest, level);
    sk_children_each(skeleton, joint,
                     [&](int16_t child) { skeleton_mirror_1(skeleton, child, int16_t(level + 1), here, state); });
}

// What the twin test reads of one joint, read once per guess: a wide skeleton would
// otherwise read every part object's box once per pair and per round.
struct sk_mirror_joint {
    int16_t parent = -1;
    bool has_object = false;
    double size[3] = {0, 0, 0};
};

struct sk_mirror_candidate {
    float score;
    int16_t k;
    int16_t l;
};

// A level with more possible pairs than this (a thousand look-alike joints side by
// side, as in the stand-in for a missing figure) keeps the twins it has: the guess is a
// convenience, and the work would grow with the square of the joints. The pairs are
// counted from the search windows before any is looked at, so such a level costs no
// more than sorting its joints.
constexpr size_t kMirrorCandidateLimit = size_t(1) << 20;

// Pairs the joints of level v, best score first. Choosing the best remaining pair again
// and again is the same as walking all possible pairs once in the order (score, k, l)
// and taking each whose two joints are still free: a pair's score and whether it may
// pair do not change while its level is paired (only the parents' twins count, and
// those are on the level above).
void skeleton_mirror_level(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, sk_mirror_state* state,
                           const std::vector<sk_mirror_joint>& joints, int16_t v, int16_t root,
                           float tolerance)
{
    const int16_t count = int16_t(state->level.size());
    const coord3 r = state->position[size_t(root)];
    // The level's joints grouped by parent, each group in order of x.
    // A joint placed at no finite point has no mirror image (and would leave the sorts
    // below without an order).
    auto placed = [&](int16_t j) {
        const coord3& p = state->position[size_t(j)];
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    std::vector<int16_t> level;
    for (int16_t k = int16_t(root + 1); k < count; ++k)
        if (state->level[size_t(k)] == v && !state->paired[size_t(k)] && placed(k)) level.push_back(k);
    std::vector<int16_t> by_parent = level;
    std::sort(by_parent.begin(), by_parent.end(), [&](int16_t a, int16_t b) {
        const int16_t pa = joints[size_t(a)].parent;
        const int16_t pb = joints[size_t(b)].parent;
        if (pa != pb) return pa < pb;
        return state->position[size_t(a)].x < state->position[size_t(b)].x;
    });

    // For each joint k that may have a twin, the run of by_parent where its twin can be:
    // l can only be a twin when its x lies within the tolerance of k's mirror image; the
    // window is a little wider than that and the exact test below decides.
    struct window {
        int16_t k;
        std::vector<int16_t>::const_iterator first, last;
    };
    std::vector<window> windows;
    size_t possible = 0;
    for (int16_t k : level) {
        const int16_t kp = joints[size_t(k)].parent;
        if (!skj_skeleton_joint_valid_f(skeleton, kp) || !joints[size_t(k)].has_object) continue;
        const int16_t lp = skj_joint_mirror_get_f(skeleton, kp);
        const double centre = 2.0 * double(r.x) - double(state->position[size_t(k)].x);
        const double slack = double(tolerance) * 1.001 + 1e-3;
        auto first = std::lower_bound(by_parent.cbegin(), by_parent.cend(), centre - slack, [&](int16_t j, double x) {
            const int16_t pj = joints[size_t(j)].parent;
            return pj < lp || (pj == lp && double(state->position[size_t(j)].x) < x);
        });
        auto last = std::upper_bound(first, by_parent.cend(), centre + slack, [&](double x, int16_t j) {
            const int16_t pj = joints[size_t(j)].parent;
            return lp < pj || (lp == pj && x < double(state->position[size_t(j)].x));
        });
        possible += size_t(last - first);
        if (possible > kMirrorCandidateLimit) return;
        windows.push_back({k, first, last});
    }

    std::vector<sk_mirror_candidate> candidates;
    for (const window& w : windows) {
        const int16_t k = w.k;
        const coord3& pk = state->position[size_t(k)];
        for (auto it = w.first; it != w.last; ++it) {
            const int16_t l = *it;
            if (l == k || !joints[size_t(l)].has_object) continue;
            const coord3& pl = state->position[size_t(l)];
            float across = std::fabs((pk.x - r.x) + (pl.x - r.x));
            if (!(across <= tolerance)) continue;
            if (!o3_object_sizes_alike(joints[size_t(k)].size, joints[size_t(l)].size)) continue;
            candidates.push_back({across + std::fabs(pk.y - pl.y) + std::fabs(pk.z - pl.z), k, l});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const sk_mirror_candidate& a, const sk_mirror_candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        if (a.k != b.k) return a.k < b.k;
        return a.l < b.l;
    });
    for (const sk_mirror_candidate& c : candidates) {
        if (state->paired[size_t(c.k)] || state->paired[size_t(c.l)]) continue;
        skj_joint_mirror_set_e(skeleton, c.k, c.l);
        state->paired[size_t(c.k)] = 1;
        state->paired[size_t(c.l)] = 1;
    }
}

} // namespace

void sk_joints_mirror_guess(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (!skj_skeleton_joint_valid_f(skeleton, root) || !skj_joint_object_3d_get_f(skeleton, root) ||
        sk_skeleton_unlinked_get_f(skeleton))
        return;
    int16_t count = skj_joint_count_get_f(skeleton);
    sk_mirror_state state;
    state.level.assign(size_t(count), 0);
    state.position.assign(size_t(count), coord3{0, 0, 0});
    state.paired.assign(size_t(count), 0);
    state.highest = 1;
    skeleton_mirror_1(skeleton, root, 1, coord3{0, 0, 0}, &state);
    std::vector<sk_mirror_joint> joints(static_cast<size_t>(count));
    for (int16_t j = 0; j < count; ++j) {
        skj_joint_parent_get_e(skeleton, j, &joints[size_t(j)].parent);
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, j)) {
            joints[size_t(j)].has_object = true;
            o3_object_size_get(object, joints[size_t(j)].size);
        }
    }
    float width = sk_skeleton_default_width_get_f(skeleton);
    for (int16_t v = 2; v <= state.highest; ++v)
        skeleton_mirror_level(skeleton, &state, joints, v, root, width / 20.0f * float(v));
}

// ---- axes ----

void sk_joints_axis_guess(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (sk_skeleton_unlinked_get_f(skeleton)) return;
    int16_t count = skj_joint_count_get_f(skeleton);
    std::vector<UN_COORD3> scratch;
    for (int16_t joint = 0; joint < count; ++joint) sk_joint_axis_from_shape(skeleton, joint, &scratch);
    sk_skeleton_traverse(skeleton, sk_joints_axis_guess_traverse_fn);
}

char skj_joint_axis_guess_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    // Without a part object there is nothing to guess from: the joint's own code stands.
    if (!object) return skj_joint_axis_get_f(skeleton, joint);
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    int32_t m[3];
    for (int k = 0; k < 3; ++k)
        m[k] = std::abs(sk_unit_component(box[0], k) + sk_unit_component(box[1], k));
    int axis = 2;
    if (m[0] > m[1] && m[0] > m[2])
        axis = 0;
    else if (m[0] > m[1])
        axis = 2;
    else if (m[1] > m[2])
        axis = 1;
    return char(sk_unit_component(box[1], axis) > 0 ? axis : axis + 3);
}

int16_t skj_joint_start_of_main_branch_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                             int16_t joint)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) return -1;
    int16_t twin = skj_joint_mirror_get_f(skeleton, joint);
    if (twin == joint || twin == -1) return -1;
    // The path from the root down to the joint: its ancestors, read upward.
    std::vector<int16_t> path = {joint};
    int16_t steps = skj_joint_count_get_f(skeleton);
    for (int16_t j = joint; steps-- > 0;) {
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, j, &parent);
        if (parent == -1 || !skj_skeleton_joint_valid_f(skeleton, parent)) break;
        path.push_back(parent);
        j = parent;
    }
    if (path.back() != sk_skeleton_root_joint_get_f(skeleton)) return -1;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (skj_joint_mirror_get_f(skeleton, *it) != *it) return *it;
    return -1;
}

int16_t skj_joint_side_guess_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t start = skj_joint_start_of_main_branch_get_f(skeleton, joint);
    if (start == -1) return 0;
    int16_t side = joint_side_get_f(skeleton, start);
    if (side != 0) return side;
    int16_t child = skj_first_child_get_f(skeleton, start);
    return skj_skeleton_joint_valid_f(skeleton, child) ? joint_side_get_f(skeleton, child) : 0;
}

// ---- geometry of a joint ----

void skj_joint_offset_from_geometry_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        coord3* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    char code = skj_joint_axis_get_f(skeleton, joint);
    if (code < 0 || code >= SK_JOINT_AXIS_COUNT) return;
    int axis = code % 3;
    float low = float(sk_unit_component(box[0], axis)) / 16384.0f;
    float high = float(sk_unit_component(box[1], axis)) / 16384.0f;
    float value = code < 3 ? std::max(low, high) : std::min(low, high);
    if (axis == 0) out->x = value;
    if (axis == 1) out->y = value;
    if (axis == 2) out->z = value;
}

float skj_joint_length_from_geometry_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 offset;
    skj_joint_offset_from_geometry_get(skeleton, joint, &offset);
    return sk_vector_length(offset);
}
