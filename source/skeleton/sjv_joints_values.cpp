// The pose record and its orientations: creation, copies, the skeleton it refers to,
// single joints, spreading a rotation over a joint range and gathering it back, and the
// whole-array operations (copy by selection, defaults, normalising, the left-right
// mirror, comparison).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gen_geometry.h"
#include "mm_memory_mgr.h"
#include "sjv_joints_values_internal.h"
#include "tv_assert.h"
#include "uq_quaternion.h"
#include "ut_utilities.h"

namespace {

// The result points into the record's own block, so it is fetched again for each use rather than
// kept. Nothing is checked here; the caller must already know that the handle is a pose with the
// full fixed part.
SJV_JOINTS_VALUES_TYPE* sjv_fields(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return reinterpret_cast<SJV_JOINTS_VALUES_TYPE*>(*pose);
}

bool sjv_is_pose(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // The kind alone is not enough: the skeleton number sits at offset 84, so the fixed part must
    // be at least 88 bytes for the field to exist.
    return pose && (*pose)->kind == SJV_DATA_KIND_JOINTS_VALUES &&
           (*pose)->fixed_size >= int32_t(sizeof(SJV_JOINTS_VALUES_TYPE));
}

// The handle the pose's field names, whatever it now holds.
DT_DATA_DIRECTORY_TYPE_STRUCT** sjv_skeleton_field_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // The pose is checked but the skeleton behind the number is not. The duplicate needs the bare
    // handle to look for it among the children; sjv_skeleton_hndl_get_f adds the validation for
    // callers that mean to use the skeleton.
    if (!sjv_is_pose(pose)) return nullptr;
    return dt_data_hndl(mm_handle_from_number_f(sjv_fields(pose)->skeleton));
}

void sjv_skeleton_field_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    sjv_fields(pose)->skeleton = mm_handle_number_get_f(dt_data_mm_hndl(skeleton));
}

// A reflection across x = 0 keeps the axis part along x and reverses the two others, while w
// stays. For example (8192, 100, 200, -300) becomes (8192, 100, -200, 300). Applying it twice
// gives the first value back.
uq_quaternion sjv_mirrored(const uq_quaternion& q)
{
    return {q.w, {q.axis.x, int16_t(-int32_t(q.axis.y)), int16_t(-int32_t(q.axis.z))}};
}

// The number of entries the whole-array operations may touch: the skeleton's joints
// that the array has room for. A pose made before joints were appended to its skeleton
// is shorter than the skeleton.
int16_t sjv_limit(const sjv_hierarchy& hierarchy, int16_t array_count)
{
    // With 30 joints in the skeleton and 25 entries in the pose the result is 25, so the five
    // later joints are left out; with 30 entries and 25 joints it is 25 as well.
    return std::min(hierarchy.count(), array_count);
}

void sjv_copy(int16_t limit, const uq_quaternion* from,
              JTS_JOINTS_SELECTION_TYPE_STRUCT** from_selection, uq_quaternion* to,
              JTS_JOINTS_SELECTION_TYPE_STRUCT** to_selection)
{
    for (int16_t j = 0; j < limit; ++j)
        if (sjv_joint_selected(from_selection, j) && sjv_joint_selected(to_selection, j)) to[j] = from[j];
}

// Skeleton to array: each selected entry is overwritten with the joint's default, the others keep
// what they held. sjv_default_set walks the same joints in the opposite direction.
void sjv_default_get(const sjv_hierarchy& hierarchy, int16_t limit, uq_quaternion* array,
                     JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    for (int16_t j = 0; j < limit; ++j)
        if (sjv_joint_selected(selection, j))
            skj_joint_orientation_default_get_e(hierarchy.skeleton(), j, &array[j]);
}

// Array to skeleton: this changes the skeleton's joints, so every pose that refers to the same
// skeleton sees the new defaults. The callers recalculate the skeleton's height afterwards.
void sjv_default_set(const sjv_hierarchy& hierarchy, int16_t limit, uq_quaternion* array,
                     JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    for (int16_t j = 0; j < limit; ++j)
        if (sjv_joint_selected(selection, j))
            skj_joint_orientation_default_set_e(hierarchy.skeleton(), j, &array[j]);
}

// Works in place, one pass over the ids. With twins 4 and 9, both are handled when j is 4; when j
// reaches 9 its twin is lower and the pair is skipped, otherwise it would be swapped back. A
// negative twin matches neither branch. If the twin lies at or past the limit the pair is left
// alone, since one half has no entry to read.
void sjv_mirror(const sjv_hierarchy& hierarchy, int16_t limit, uq_quaternion* array,
                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    for (int16_t j = 0; j < limit; ++j) {
        int16_t twin = hierarchy.mirror(j);
        if (twin == j) {
            if (sjv_joint_selected(selection, j)) array[j] = sjv_mirrored(array[j]);
        } else if (twin > j && twin < limit) {
            // Each pair once, from its lower id.
            uq_quaternion old = array[j];
            // Each side is tested by itself. If only j is selected, it takes the mirrored twin and
            // the twin keeps its own value; if both are, the two exchange. The second write needs
            // the saved value because the first may already have replaced array[j].
            if (sjv_joint_selected(selection, j)) array[j] = sjv_mirrored(array[twin]);
            if (sjv_joint_selected(selection, twin)) array[twin] = sjv_mirrored(old);
        }
    }
}

} // namespace

// ---- shared with the products ----

sjv_hierarchy::sjv_hierarchy(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
    : skeleton_(skeleton), array_(skj_joint_array_hndl_get_f(skeleton))
{
    // The lock comes before the element pointer is taken: joints_ is a raw pointer into a movable
    // block and holds only while the lock does. An object of this class therefore keeps the joint
    // array locked for its whole life.
    dt_data_lock(array_);
    count_ = int16_t((*array_)->element_count);
    joints_ = reinterpret_cast<const SK_JOINT_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(array_, 0));
    root_ = sk_skeleton_root_joint_get_f(skeleton);
}

sjv_hierarchy::~sjv_hierarchy()
{
    dt_data_unlock(array_);
}

// The array handle is looked up once and kept, so the destructor unlocks the very array that was
// locked here. values() must not be used after this object is gone.
sjv_pose_lock::sjv_pose_lock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
    : array_(sjv_joints_values_orientation_hndl_get_f(pose))
{
    dt_data_lock(array_);
    values_ = reinterpret_cast<uq_quaternion*>(dt_data_element_index_ptr_get_f(array_, 0));
    count_ = int16_t((*array_)->element_count);
}

sjv_pose_lock::~sjv_pose_lock()
{
    dt_data_unlock(array_);
}

bool sjv_joint_selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    if (!selection) return true;
    // The bounds test must precede the byte read, because a selection may be shorter than the
    // skeleton. Any byte other than 0 counts as selected.
    if (joint < 0 || joint >= (*selection)->element_count) return false;
    return *dt_data_element_index_ptr_get_f(selection, joint) != 0;
}

// Sets every joint of the chain to the same n-th part of the rotation. A quarter turn over a chain
// of three joints puts 30 degrees on each, and as all parts share one axis their product is the 90
// degrees again. Former values of the chain are replaced, not combined.
void sjv_range_spread(const sjv_hierarchy& hierarchy, uq_quaternion* array, int32_t limit,
                      const JTR_JOINT_RANGE_TYPE& range, uq_quaternion* orientation)
{
    int16_t start = range.start_joint, end = range.end_joint;
    if (start < 0 && end < 0) return;
    // A range with only a start, or with both ends equal, is a single joint and takes the rotation
    // as given, without the clamp and the conversion to an angle that the spread does.
    if (end < 0 || end == start) {
        if (start >= 0 && start < limit) array[start] = *orientation;
        return;
    }
    JTR_JOINT_RANGE_TYPE counted = range;
    int16_t n = jtr_joint_range_joint_count_get_f(hierarchy.skeleton(), &counted);
    uq_quaternion part;
    // This may clamp orientation->w in the caller's value. The part is complete before the first
    // array write, so the walk below depends only on the local copy.
    sjv_orientation_spread(&part, orientation, n);
    // From the end up through its parents to the start; a start that is not above the
    // end lets the walk run out at the root.
    int16_t j = end;
    // The step count bounds the walk: a parent chain that loops without meeting the start ends
    // after as many steps as the skeleton has joints. A joint at or past the limit is passed over,
    // but the walk goes on to its parent, which may still have an entry.
    for (int16_t steps = 0; steps < hierarchy.count() && hierarchy.valid(j); ++steps) {
        if (j < limit) array[j] = part;
        if (j == start) break;
        j = hierarchy.parent(j);
    }
}

// Walks the same path as sjv_range_spread, from the end up to the start, and multiplies what it
// finds. The result is built in a local and stored last. For an empty range nothing is stored, so
// a caller that needs a value must set one beforehand.
void sjv_range_gather(const sjv_hierarchy& hierarchy, const uq_quaternion* array, int32_t limit,
                      const JTR_JOINT_RANGE_TYPE& range, uq_quaternion* out)
{
    int16_t start = range.start_joint, end = range.end_joint;
    if (start < 0 && end < 0) return;
    // A single joint gives its own entry unchanged; one outside the array reads as the identity,
    // which matches the walk below, where such joints add no factor.
    if (end < 0 || end == start) {
        *out = start >= 0 && start < limit ? array[start] : SJV_IDENTITY;
        return;
    }
    uq_quaternion product = SJV_IDENTITY;
    int16_t j = end;
    for (int16_t steps = 0; steps < hierarchy.count() && hierarchy.valid(j); ++steps) {
        if (j < limit) {
            uq_quaternion factor = array[j];
            uq_multiply(&product, &product, &factor);
        }
        if (j == start) break;
        j = hierarchy.parent(j);
    }
    *out = product;
}

// ---- the pose record ----

SJV_JOINTS_VALUES_TYPE_STRUCT** sjv_joints_values_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = dt_data_create_without_template_f(
        SJV_DATA_KIND_JOINTS_VALUES, sizeof(SJV_JOINTS_VALUES_TYPE), DT_DATA_SLOT_SIZE,
        DT_ELEMENT_KIND_DATA_HNDL);
    if (!pose) return nullptr;
    // The reference is stored even when the skeleton fails the validation below. Such a pose has a
    // count of 0, and sjv_skeleton_hndl_get_f goes on returning null for it as long as the record
    // does not validate.
    sjv_skeleton_field_set(pose, skeleton);
    int16_t count = skeleton && sk_skeleton_validate_f(skeleton)
                        ? skj_joints_orientation_active_count_get_f(skeleton)
                        : int16_t(0);
    // This must be the first child added: the accessors find the array by its fixed position,
    // SJV_ORIENTATION_ARRAY_INDEX, not by searching for its kind.
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_add_without_template_f(
        pose, -1, SJV_DATA_KIND_ORIENTATIONS, DT_DATA_HEADER_SIZE, sizeof(uq_quaternion),
        DT_ELEMENT_KIND_GENERIC);
    // Setting the count returns nothing that is used here, so the count is read back, and a
    // difference is taken as failure. The half-made pose is then disposed, so the caller gets
    // either a complete pose or null.
    if (!array || (dt_data_element_count_set_e(array, count), dt_data_element_count_get_f(array) != count)) {
        dt_data_dispose(pose);
        return nullptr;
    }
    return pose;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** sjv_joints_values_duplicate_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // The copied record carries the same skeleton number, which is already right for a skeleton
    // that lives outside the pose. Only a skeleton held as a child needs the change below.
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = dt_data_duplicate_f(pose);
    if (!copy) return nullptr;
    // A pose that carries its skeleton must not hand its copy a reference to a skeleton
    // that goes away with the original.
    int32_t index = dt_data_element_data_hndl_index_get_f(pose, sjv_skeleton_field_get(pose));
    // Position 0 belongs to the orientations, so only a higher index means that the skeleton is a
    // child. The copy has its children in the same order, so the same index finds its own skeleton
    // there.
    if (index > SJV_ORIENTATION_ARRAY_INDEX) {
        if (DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_element_hndl_get_f(copy, index))
            sjv_skeleton_field_set(copy, own);
    }
    return copy;
}

void sjv_joints_values_dispose(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    dt_data_dispose(pose);
}

// The field is a number and not a hold, so the skeleton can be disposed while the pose still names
// it. That is why it is validated on every call; the operations that need the hierarchy start here
// and do nothing on null.
DT_DATA_DIRECTORY_TYPE_STRUCT** sjv_skeleton_hndl_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_field_get(pose);
    if (!skeleton || !sk_skeleton_validate_f(skeleton)) return nullptr;
    return skeleton;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sjv_skeleton_copy_insert_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return nullptr;
    // Appending at the end keeps the orientation array at position 0. A further call would copy
    // the copy, since the field by then names the child, and would add one more child.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_element_insert_duplicate_e(pose, skeleton, -1);
    if (copy) sjv_skeleton_field_set(pose, copy);
    return copy;
}

// The pose locks, the count and the single-joint accessors all reach the array through this
// function, so the checks on kind and element size cover them together.
DT_DATA_HEADER_TYPE_STRUCT** sjv_joints_values_orientation_hndl_get_f(
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_get_f(pose, SJV_ORIENTATION_ARRAY_INDEX);
    // Anything else would be indexed as quaternions past its end.
    TV_ASSERT(array && (*array)->kind == SJV_DATA_KIND_ORIENTATIONS &&
                  (*array)->element_size == int32_t(sizeof(uq_quaternion)),
              "pose without its orientation array");
    return array;
}

int16_t sjv_joints_values_orientation_count_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return int16_t(dt_data_element_count_get_f(sjv_joints_values_orientation_hndl_get_f(pose)));
}

uq_quaternion* sjv_joints_values_orientation_ptr_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return reinterpret_cast<uq_quaternion*>(
        dt_data_element_index_ptr_get_f(sjv_joints_values_orientation_hndl_get_f(pose), 0));
}

void sjv_joints_values_lock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    dt_data_lock(sjv_joints_values_orientation_hndl_get_f(pose));
}

void sjv_joints_values_unlock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    dt_data_unlock(sjv_joints_values_orientation_hndl_get_f(pose));
}

void sjv_joints_values_orientation_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, uq_quaternion* array)
{
    sjv_pose_lock lock(pose);
    // The caller's array must hold at least as many entries as the pose, whatever the skeleton's
    // joint count is, and must not overlap the pose's own storage, as memcpy requires. Neither a
    // skeleton nor a selection plays a part.
    if (lock.count() > 0) std::memcpy(lock.values(), array, size_t(lock.count()) * sizeof(uq_quaternion));
}

// ---- single joints ----

namespace {

// The pointer is taken without a lock, so it is meant for immediate use within the calling
// statement and must not be kept across a call that could move the array.
uq_quaternion* sjv_joint_slot(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = sjv_joints_values_orientation_hndl_get_f(pose);
    TV_ASSERT(joint >= 0 && joint < (*array)->element_count, "joint id outside the pose");
    return reinterpret_cast<uq_quaternion*>(dt_data_element_index_ptr_get_f(array, joint));
}

} // namespace

void sjv_joint_orientation_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                               uq_quaternion const* orientation)
{
    *sjv_joint_slot(pose, joint) = *orientation;
}

void sjv_joint_orientation_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                               uq_quaternion* out)
{
    *out = *sjv_joint_slot(pose, joint);
}

void sjv_joint_orientation_float_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* orientation)
{
    // The conversion goes to a local first, so that no pointer into the unlocked array is held
    // while another function runs. The getter below copies the entry out for the same reason.
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, orientation);
    *sjv_joint_slot(pose, joint) = unit;
}

void sjv_joint_orientation_float_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* out)
{
    uq_quaternion unit = *sjv_joint_slot(pose, joint);
    uq_convert_unit_to_float(out, &unit);
}

void sjv_skeleton_joints_values_orientation_spread(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                   int16_t joint, uq_quaternion* orientation)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    JTR_JOINT_RANGE_TYPE range;
    // Any joint of the range has the same effect: with a range from 3 to 7, setting joint 5 or
    // joint 6 turns the whole chain from 3, provided that both lookups find this range. Without a
    // valid skeleton there are no ranges to search and the joint is set alone.
    if (skeleton && sjr_skeleton_joint_range_find_f(skeleton, joint, &range))
        sjv_skeleton_joints_values_range_orientation_spread(pose, &range, orientation);
    else
        sjv_joint_orientation_set(pose, joint, orientation);
}

void sjv_skeleton_joints_values_orientations_gather(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                    int16_t joint, uq_quaternion* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    JTR_JOINT_RANGE_TYPE range;
    // The same choice as in the spread, so a value set through a joint can be read back through
    // it, apart from the rounding of the 16-bit parts.
    if (skeleton && sjr_skeleton_joint_range_find_f(skeleton, joint, &range))
        sjv_skeleton_joints_values_range_orientations_gather(pose, &range, out);
    else
        sjv_joint_orientation_get(pose, joint, out);
}

void sjv_skeleton_joints_values_range_orientation_spread(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                         JTR_JOINT_RANGE_TYPE* range,
                                                         uq_quaternion* orientation)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    // Unlike the entry by joint above, a range cannot fall back to a plain write, because the walk
    // needs the parents. Without a valid skeleton even a single-joint range does nothing.
    if (!skeleton) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    sjv_range_spread(hierarchy, lock.values(), lock.count(), *range, orientation);
}

void sjv_skeleton_joints_values_range_orientations_gather(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                          JTR_JOINT_RANGE_TYPE* range,
                                                          uq_quaternion* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    // Here `out` is left as it was, as it is for an empty range, so the caller should initialise
    // it.
    if (!skeleton) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    sjv_range_gather(hierarchy, lock.values(), lock.count(), *range, out);
}

// ---- orientation arrays ----

void sjv_orientation_spread(uq_quaternion* out, uq_quaternion* in, int16_t n)
{
    // The 16-bit parts are fractions of 16384. The axis part of a unit quaternion has the length
    // of the sine of half the angle, so it must be brought to length 1 before it can serve as an
    // axis.
    coord3 direction = {in->axis.x / 16384.0f, in->axis.y / 16384.0f, in->axis.z / 16384.0f};
    vector_normalize(&direction);
    UN_COORD3 axis = {uq_float_to_unit_f(direction.x), uq_float_to_unit_f(direction.y),
                      uq_float_to_unit_f(direction.z)};
    // Rounding can leave w slightly beyond 1, such as 16385, and acos would then give NaN.
    in->w = std::clamp<int16_t>(in->w, -16384, 16384);
    // No part of a rotation is a part of nothing: a count below 1 keeps it whole.
    if (n < 1) n = 1;
    // w is the cosine of half the angle, hence the factor 2. For a quarter turn w is 11585, about
    // 0.7071, so acos gives 45 degrees and the angle is 90; with n = 3 the part turns by 30. A
    // negative w gives more than half a turn: -8192 reads as 240 degrees.
    float angle = 2.0f * std::acos(float(in->w) / 16384.0f) / float(n);
    uq_rotate(out, angle, &axis);
}

void sjv_joint_range_orientation_spread(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                        JTR_JOINT_RANGE_TYPE* range, uq_quaternion* orientation)
{
    if (!skeleton || !array) return;
    sjv_hierarchy hierarchy(skeleton);
    // No length comes with the array, so the skeleton's joint count is the bound and the array
    // must have an entry for every joint. If it belongs to a pose, the caller keeps it locked
    // during the call.
    sjv_range_spread(hierarchy, array, hierarchy.count(), *range, orientation);
}

void sjv_joint_range_float_orientation_spread(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              uq_quaternion* array, JTR_JOINT_RANGE_TYPE* range,
                                              quaternion* orientation)
{
    // q and -q are the same rotation, but the spread divides the angle it reads from w. With w =
    // -0.5 that would be 240 degrees, 60 on each of four joints; negated, it is 120 the other way
    // round, 30 on each. Without this step the chain would bend along the longer turn.
    if (orientation->w < 0.0f) {
        orientation->w = -orientation->w;
        orientation->axis.x = -orientation->axis.x;
        orientation->axis.y = -orientation->axis.y;
        orientation->axis.z = -orientation->axis.z;
    }
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, orientation);
    sjv_joint_range_orientation_spread(skeleton, array, range, &unit);
}

void sjv_joint_range_orientations_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                         JTR_JOINT_RANGE_TYPE* range, uq_quaternion* out)
{
    if (!skeleton || !array) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_range_gather(hierarchy, array, hierarchy.count(), *range, out);
}

void sjv_joint_range_float_orientations_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               uq_quaternion* array, JTR_JOINT_RANGE_TYPE* range,
                                               quaternion* out)
{
    // An empty range leaves the caller's value as it was.
    if (!skeleton || !array || (range->start_joint < 0 && range->end_joint < 0)) return;
    // The test for an empty range has to come before this point: the gather would leave the
    // identity in place, and the conversion would then write it over the caller's value.
    uq_quaternion unit = SJV_IDENTITY;
    sjv_joint_range_orientations_gather(skeleton, array, range, &unit);
    uq_convert_unit_to_float(out, &unit);
}

void skv_joints_orientation_copy(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* from,
                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** from_selection,
                                 uq_quaternion* to, JTS_JOINTS_SELECTION_TYPE_STRUCT** to_selection)
{
    if (!skeleton || !from || !to) return;
    sjv_hierarchy hierarchy(skeleton);
    // Both arrays are indexed by joint id up to the skeleton's joint count, so each needs that
    // many entries even when few joints are selected.
    sjv_copy(hierarchy.count(), from, from_selection, to, to_selection);
}

void sjv_joints_orientation_default_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!skeleton || !array) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_default_get(hierarchy, hierarchy.count(), array, selection);
}

void sjv_skeleton_orientation_default_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          uq_quaternion* array,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!skeleton || !array) return;
    {
        // The inner block ends the hierarchy's lock on the joint array before the height is
        // calculated. The calculation must follow the writes, as it measures the skeleton with its
        // new defaults.
        sjv_hierarchy hierarchy(skeleton);
        sjv_default_set(hierarchy, hierarchy.count(), array, selection);
    }
    sk_skeleton_height_calculate(skeleton);
}

// Takes no skeleton and no selection: the first n entries are all normalised in place, and an n of
// 0 or less does nothing.
void sjv_joints_orientation_normalize(uq_quaternion* array, int16_t n)
{
    for (int16_t j = 0; j < n; ++j) uq_normalize(&array[j]);
}

void sjv_joints_orientation_mirror(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!skeleton || !array) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_mirror(hierarchy, hierarchy.count(), array, selection);
}

// ---- whole poses ----

void sjv_joints_values_default_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    // The direction is from the skeleton into the pose. sjv_skeleton_joints_values_default_set,
    // despite the similar name, goes from the pose into the skeleton. Joints appended after the
    // pose was made have no entry and are left out.
    sjv_default_get(hierarchy, sjv_limit(hierarchy, lock.count()), lock.values(), selection);
}

void sjv_skeleton_joints_values_default_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    {
        // Both locks are released at the end of this block, the pose's first, before the height is
        // calculated from the changed skeleton.
        sjv_hierarchy hierarchy(skeleton);
        sjv_pose_lock lock(pose);
        sjv_default_set(hierarchy, sjv_limit(hierarchy, lock.count()), lock.values(), selection);
    }
    sk_skeleton_height_calculate(skeleton);
}

void sjv_joints_values_orientation_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, uq_quaternion* array,
                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton || !array) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    // The null second selection accepts every joint, so the caller's selection alone decides.
    // Entries of the target that are not selected, or that lie past the shorter of pose and
    // skeleton, keep their old contents.
    sjv_copy(sjv_limit(hierarchy, lock.count()), lock.values(), selection, array, nullptr);
}

void sjv_joints_values_orientation_normalize(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    sjv_joints_orientation_normalize(lock.values(), sjv_limit(hierarchy, lock.count()));
}

void sjv_joints_values_mirror(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_hierarchy hierarchy(skeleton);
    sjv_pose_lock lock(pose);
    // A pair with one joint past the end of the pose is left unchanged on both sides, because the
    // limit is also applied to the twin.
    sjv_mirror(hierarchy, sjv_limit(hierarchy, lock.count()), lock.values(), selection);
}

unsigned char sjv_joints_values_equal_f(SJV_JOINTS_VALUES_TYPE_STRUCT** a,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** b,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    sjv_pose_lock first(a);
    sjv_pose_lock second(b);
    // The counts must match even if the selection covers only joints that both poses have. No
    // skeleton is consulted, so poses of different skeletons can be equal.
    if (first.count() != second.count()) return 0;
    for (int16_t j = 0; j < first.count(); ++j) {
        if (!sjv_joint_selected(selection, j)) continue;
        // The bytes are compared, not the rotations: q and -q turn a joint alike but count as
        // different here, as do values that differ by one unit of rounding.
        if (!ut_compare_f(reinterpret_cast<const char*>(&first.values()[j]),
                          reinterpret_cast<const char*>(&second.values()[j]), sizeof(uq_quaternion)))
            return 0;
    }
    // Reached also when nothing was compared: two empty poses, or a selection without any selected
    // joint, count as equal.
    return 1;
}
