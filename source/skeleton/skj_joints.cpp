// Joints and their hierarchy: the joint array (element 1 of the skeleton), single-joint
// accessors, axis codes, creating and inserting joints, the three hierarchy edits, the
// depth-first walk with its phases and the hierarchy check.
//
// The accessors are the innermost reads of drawing and playback, so they address the
// joint element directly: array start + fixed size + id x 40.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "dt_data_growth.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "tv_assert.h"

namespace {

// The remaining stack below which a walk stops rather than recurse further.
constexpr int32_t SK_TRAVERSE_STACK_MINIMUM = 3000;

constexpr UQ_QUATERNION SK_IDENTITY = {16384, {0, 0, 0}};

// Holds the joint array locked while pointers into it are in use.
class joint_array_lock {
public:
    explicit joint_array_lock(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
        : array_(skj_joint_array_hndl_get_f(skeleton))
    {
        dt_data_lock(array_);
    }
    ~joint_array_lock() { dt_data_unlock(array_); }
    // A copy would unlock the array a second time for a single lock, so copying is ruled out.
    joint_array_lock(const joint_array_lock&) = delete;
    joint_array_lock& operator=(const joint_array_lock&) = delete;

private:
    DT_DATA_HEADER_TYPE_STRUCT** array_;
};

UN_COORD3 sk_coord_to_units(const coord3& value)
{
    return {sk_offset_float_to_units_f(value.x), sk_offset_float_to_units_f(value.y),
            sk_offset_float_to_units_f(value.z)};
}

} // namespace

un_unit_type sk_offset_float_to_units_f(float value)
{
    double scaled = double(value) * 16384.0;
    // Converting an out-of-range double to int32_t is undefined, so the limits are set by
    // comparison: 200000.0 scales to 3276800000 and whole becomes INT32_MAX. A NaN fails all three
    // tests and keeps this 0.
    int32_t whole = 0;
    if (scaled >= 2147483647.0)
        whole = INT32_MAX;
    else if (scaled <= -2147483648.0)
        whole = INT32_MIN;
    else if (scaled == scaled)
        whole = int32_t(scaled);
    return un_unit_type(whole);
}

DT_DATA_HEADER_TYPE_STRUCT** skj_joint_array_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** array =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_JOINT_ARRAY_INDEX);
    // A joint array of another element size would be indexed past its joints.
    TV_ASSERT(array && (*array)->kind == DT_DATA_KIND_JOINT_ARRAY &&
                  (*array)->element_size == int32_t(sizeof(SK_JOINT_TYPE_STRUCT)),
              "skeleton without its joint array");
    return array;
}

// The pointer leads straight into the array's memory, so it holds until something allocates and
// the array may move. Fetch it again after adding a joint, or hold a joint_array_lock while it is
// in use.
SK_JOINT_TYPE_STRUCT* skj_joint_ptr_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_array_hndl_get_f(skeleton);
    TV_ASSERT(joint >= 0 && joint < (*array)->element_count, "joint id outside the skeleton");
    return reinterpret_cast<SK_JOINT_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(array, joint));
}

int16_t skj_joint_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return int16_t(dt_data_element_count_get_f(skj_joint_array_hndl_get_f(skeleton)));
}

int16_t skj_joints_orientation_active_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return skj_joint_count_get_f(skeleton);
}

unsigned char skj_skeleton_joint_valid_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

unsigned char skj_joint_valid_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skj_skeleton_joint_valid_f(skeleton, joint);
}

// ---- single joints ----

unsigned char skj_joint_parent_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t* parent)
{
    joint_array_lock lock(skeleton);
    *parent = skj_joint_ptr_get_f(skeleton, joint)->parent_id;
    return 0;
}

int16_t skj_first_child_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skj_joint_ptr_get_f(skeleton, joint)->first_child_id;
}

void skj_first_child_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t child)
{
    skj_joint_ptr_get_f(skeleton, joint)->first_child_id = child;
}

int16_t skj_next_sibling_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skj_joint_ptr_get_f(skeleton, joint)->next_sibling_id;
}

int16_t skj_joint_num_children_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // A chain read from a damaged file may loop or leave the array: count no further.
    int16_t count = 0;
    // A sound chain has fewer children than the skeleton has joints, so the limit cuts off looping
    // chains alone: with three joints and sibling links running 1, 2, 1, 2 the result is 3.
    int16_t limit = skj_joint_count_get_f(skeleton);
    for (int16_t child = skj_first_child_get_f(skeleton, joint);
         child != -1 && count < limit && skj_skeleton_joint_valid_f(skeleton, child);
         child = skj_next_sibling_get_f(skeleton, child))
        ++count;
    return count;
}

unsigned char skj_joint_orientation_default_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, uq_quaternion* orientation)
{
    *orientation = skj_joint_ptr_get_f(skeleton, joint)->default_orientation;
    return 0;
}

unsigned char skj_joint_orientation_default_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, uq_quaternion* orientation)
{
    skj_joint_ptr_get_f(skeleton, joint)->default_orientation = *orientation;
    return 0;
}

unsigned char skj_joint_offset_units_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           UN_COORD3* offset)
{
    *offset = skj_joint_ptr_get_f(skeleton, joint)->offset_units;
    return 0;
}

// The units and float offsets are separate fields, and this writes the first one. A caller that
// wants both to agree sets both, as skj_joint_parent_change_e does: 0.5 in the float field goes
// with 8192 units.
unsigned char skj_joint_offset_units_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           UN_COORD3* offset)
{
    skj_joint_ptr_get_f(skeleton, joint)->offset_units = *offset;
    return 0;
}

unsigned char skj_joint_offset_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     coord3* offset)
{
    *offset = skj_joint_ptr_get_f(skeleton, joint)->offset_float;
    return 0;
}

unsigned char skj_joint_offset_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     coord3* offset)
{
    skj_joint_ptr_get_f(skeleton, joint)->offset_float = *offset;
    return 0;
}

float skj_joint_offset_length_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 offset = skj_joint_ptr_get_f(skeleton, joint)->offset_float;
    return std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
}

DT_DATA_HEADER_TYPE_STRUCT** skj_joint_object_3d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       int16_t joint)
{
    int16_t object = skj_joint_ptr_get_f(skeleton, joint)->object_id;
    if (object < 0) return nullptr;
    // An index read from a file past the array finds no object rather than a stranger.
    return dt_data_element_hndl_get_f(
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_OBJECT_ARRAY_INDEX), object);
}

// The object array takes over the caller's hold on the object. A joint that already has a slot
// keeps its slot number; otherwise the object goes to the end of the array. An id outside the
// skeleton changes nothing and returns 0.
unsigned char skj_joint_object_3d_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        DT_DATA_HEADER_TYPE_STRUCT** object)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** objects =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_OBJECT_ARRAY_INDEX);
    int16_t slot = skj_joint_ptr_get_f(skeleton, joint)->object_id;
    if (slot >= 0 && slot < dt_data_element_count_get_f(objects)) {
        // The joint's slot takes the new object with the caller's hold; the old one loses
        // the array's hold (the same object given again keeps one hold, the caller's).
        DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_element_hndl_get_f(objects, slot);
        uint32_t number = mm_handle_number_get_f(dt_data_mm_hndl(object));
        dt_data_element_set(objects, reinterpret_cast<const char*>(&number), slot);
        dt_data_dispose(old);
        return em_error_occurred_f();
    }
    // Importers give a figure its part objects one joint after another: the array grows
    // with room to spare.
    uint32_t number = mm_handle_number_get_f(dt_data_mm_hndl(object));
    if (dt_data_element_append_grow_e(objects, reinterpret_cast<const char*>(&number))) return 1;
    // The new element is the last one: an array that held 4 objects now counts 5, and the joint
    // gets slot 4. A failed append has returned before this, with object_id unchanged.
    skj_joint_ptr_get_f(skeleton, joint)->object_id =
        int16_t(dt_data_element_count_get_f(objects) - 1);
    return 0;
}

int16_t skj_joint_mirror_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skj_joint_ptr_get_f(skeleton, joint)->mirror;
}

// Mirrors run both ways: setting 7 as the twin of 3 also sets 3 as the twin of 7. A twin outside
// the skeleton is stored on the joint alone, since there is no second joint to write to.
unsigned char skj_joint_mirror_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t twin)
{
    skj_joint_ptr_get_f(skeleton, joint)->mirror = twin;
    if (skj_skeleton_joint_valid_f(skeleton, twin)) skj_joint_ptr_get_f(skeleton, twin)->mirror = joint;
    return 0;
}

char skj_joint_axis_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skj_joint_ptr_get_f(skeleton, joint)->axis;
}

unsigned char skj_joint_axis_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char axis)
{
    skj_joint_ptr_get_f(skeleton, joint)->axis = axis;
    return 0;
}

unsigned char skj_joint_axis_equal_f(int16_t a, int16_t b, DT_DATA_DIRECTORY_TYPE_STRUCT** p,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** q)
{
    return skj_joint_axis_get_f(p, a) == skj_joint_axis_get_f(q, b);
}

// ---- axis codes ----

namespace {

// A code read from a file outside 0 to 5 is taken as +Y, the axis of a new joint.
int sk_axis_code(char axis)
{
    return axis >= 0 && axis < SK_JOINT_AXIS_COUNT ? int(axis) : int(SK_JOINT_AXIS_POS_Y);
}

void sk_axis_vector(int component, float sign, coord3* out)
{
    out->x = component == 0 ? sign : 0.0f;
    out->y = component == 1 ? sign : 0.0f;
    out->z = component == 2 ? sign : 0.0f;
}

// Per code: the component of the twist reference, and the horizontal and vertical codes.
constexpr int SK_TWIST_COMPONENT[SK_JOINT_AXIS_COUNT] = {2, 0, 1, 2, 0, 1};
// In both tables a row names the two codes perpendicular to its own, with the same sign: code 1
// gives 0 and 2, and code 4 gives 3 and 5.
constexpr char SK_AXIS_H[SK_JOINT_AXIS_COUNT] = {2, 0, 0, 5, 3, 3};
constexpr char SK_AXIS_V[SK_JOINT_AXIS_COUNT] = {1, 2, 1, 4, 5, 4};

} // namespace

// Codes 0 to 2 point along positive x, y and z, and 3 to 5 along the negative ones in the same
// order. Code 4 gives 4 % 3 = 1 and a negative sign, so (0, -1, 0).
void skj_reference_axis_get(char axis, coord3* out)
{
    int code = sk_axis_code(axis);
    sk_axis_vector(code % 3, code < 3 ? 1.0f : -1.0f, out);
}

// The twist reference is perpendicular to the axis of the same code and shares its sign: code 0
// along +x has (0, 0, 1), code 4 along -y has (-1, 0, 0).
void skj_axis_twist_get(char axis, coord3* out)
{
    int code = sk_axis_code(axis);
    sk_axis_vector(SK_TWIST_COMPONENT[code], code < 3 ? 1.0f : -1.0f, out);
}

void skj_joint_axis_reference_float_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        coord3* out)
{
    skj_reference_axis_get(skj_joint_axis_get_f(skeleton, joint), out);
}

void skj_joint_axis_reference_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                  UN_COORD3* out)
{
    coord3 axis;
    skj_joint_axis_reference_float_get(skeleton, joint, &axis);
    *out = sk_coord_to_units(axis);
}

void skj_joint_axes_h_and_v_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* h,
                                char* v)
{
    int code = sk_axis_code(skj_joint_axis_get_f(skeleton, joint));
    *h = SK_AXIS_H[code];
    *v = SK_AXIS_V[code];
}

// ---- offsets up the hierarchy ----

void skj_joint_total_offset_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                coord3* out)
{
    // The sum takes in the joint's own offset and the root's, without any rotation. With a root at
    // zero, its child at y 1 and a grandchild at y 0.5, the grandchild totals (0, 1.5, 0). An
    // invalid starting id gives zeros.
    coord3 total = {0, 0, 0};
    // At most one step per joint: a parent chain that loops ends there.
    int16_t steps = skj_joint_count_get_f(skeleton);
    for (int16_t j = joint; j != -1 && steps-- > 0 && skj_skeleton_joint_valid_f(skeleton, j);) {
        const SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, j);
        total.x += element->offset_float.x;
        total.y += element->offset_float.y;
        total.z += element->offset_float.z;
        j = element->parent_id;
    }
    *out = total;
}

void skj_total_offset_between_joints_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t a,
                                         int16_t b, coord3* out)
{
    coord3 ta;
    coord3 tb;
    skj_joint_total_offset_get(skeleton, a, &ta);
    skj_joint_total_offset_get(skeleton, b, &tb);
    *out = {tb.x - ta.x, tb.y - ta.y, tb.z - ta.z};
}

// Returns the number of links up to the ancestor: 1 for the parent, 2 for the grandparent. The
// result 0 means not an ancestor, and in a sound hierarchy the joint itself gives 0 too, because
// the walk steps to the parent before it compares.
int16_t skj_joint_ancestor_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   int16_t ancestor)
{
    // Joint maps and ranges ask this for every pair of joints they compare, so the walk
    // finds the joint array once and reads the parents straight from it: nothing here
    // allocates, so the array stays where it is.
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_array_hndl_get_f(skeleton);
    const int16_t limit = int16_t(dt_data_element_count_get_f(array));
    const auto* joints = reinterpret_cast<const SK_JOINT_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(array, 0));
    int16_t steps = 0;
    int16_t j = joint;
    while (steps < limit && j >= 0 && j < limit) {
        j = joints[j].parent_id;
        ++steps;
        // This test comes before the comparison, so asking for ancestor -1 gives 0 and not the
        // distance to the top.
        if (j == -1) return 0;
        if (j == ancestor) return steps;
    }
    return 0;
}

// ---- creating and linking ----

int16_t skj_joint_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (em_error_occurred_f()) return -1;
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_joint_array_hndl_get_f(skeleton);
    int32_t count = dt_data_element_count_get_f(array);
    // Ids are int16_t and also serve as array indexes, so the last joint that can be made has id
    // 32766.
    if (count >= INT16_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return -1;
    }
    // The braces zero the fields not set below, both offsets among them. The joint starts without
    // links, so the caller places it with skj_joint_parent_set_e, and it is its own mirror until a
    // twin is set.
    SK_JOINT_TYPE_STRUCT joint{};
    joint.id = int16_t(count);
    joint.parent_id = -1;
    joint.first_child_id = -1;
    joint.next_sibling_id = -1;
    joint.default_orientation = SK_IDENTITY;
    joint.object_id = -1;
    joint.mirror = joint.id;
    joint.axis = SK_JOINT_AXIS_POS_Y;
    // Figures gain their joints one at a time: the array grows with room to spare.
    if (dt_data_element_append_grow_e(array, reinterpret_cast<const char*>(&joint))) return -1;
    skj_joint_limits_create_e(skeleton, joint.id);
    char empty[1] = {0};
    skj_joint_name_set_e(skeleton, joint.id, empty);
    return em_error_occurred_f() ? -1 : joint.id;
}

// Puts the joint at the front of the parent's child chain: a parent with children 1 and 2 that
// receives 3 then has 3, 1, 2. The joint must not be in another chain, because its sibling link is
// overwritten; skj_joint_parent_change_e takes a linked joint out first.
unsigned char skj_joint_parent_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t parent)
{
    joint_array_lock lock(skeleton);
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    element->parent_id = parent;
    if (parent != -1) {
        SK_JOINT_TYPE_STRUCT* above = skj_joint_ptr_get_f(skeleton, parent);
        element->next_sibling_id = above->first_child_id;
        above->first_child_id = joint;
    }
    return 0;
}

// Places a new joint between the joint and its children. If 0 has children 1 and 2, the new joint
// 3 becomes the one child of 0 and takes over 1 and 2 in their order. Its offsets are zero, so the
// children's total offsets stay the same.
int16_t skj_joint_insert_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // Creation comes first because it can fail, and at this point no link has been changed.
    int16_t inserted = skj_joint_create_f(skeleton);
    if (inserted == -1) return -1;
    int16_t children = skj_first_child_get_f(skeleton, joint);
    // Emptying the chain makes skj_joint_parent_set_e give the new joint a sibling link of -1;
    // otherwise the old children would become its siblings as well.
    skj_first_child_set(skeleton, joint, -1);
    skj_joint_parent_set_e(skeleton, inserted, joint);
    skj_first_child_set(skeleton, inserted, children);
    int16_t limit = skj_joint_count_get_f(skeleton);
    for (int16_t child = children; child != -1 && limit-- > 0;
         child = skj_next_sibling_get_f(skeleton, child))
        skj_joint_ptr_get_f(skeleton, child)->parent_id = inserted;
    return inserted;
}

namespace {

// Takes the joint out of its parent's child chain (the joint keeps its own children).
void sk_joint_unlink(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                     int16_t replacement_first, int16_t replacement_last)
{
    // The pointers below stay in use across further lookups, and both callers hold the joint array
    // locked for that.
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    int16_t parent = element->parent_id;
    int16_t after = element->next_sibling_id;
    // The joint's place goes to the replacement chain, or to its next sibling.
    int16_t first = replacement_first != -1 ? replacement_first : after;
    // Joins the tail of the replacement chain to what followed the joint. Taking 5 out of 4, 5, 6
    // with the replacement 7, 8 leaves 4, 7, 8, 6; without a replacement it leaves 4, 6.
    if (replacement_last != -1) skj_joint_ptr_get_f(skeleton, replacement_last)->next_sibling_id = after;
    if (parent == -1) return;
    SK_JOINT_TYPE_STRUCT* above = skj_joint_ptr_get_f(skeleton, parent);
    if (above->first_child_id == joint) {
        above->first_child_id = first;
        return;
    }
    int16_t limit = skj_joint_count_get_f(skeleton);
    for (int16_t sibling = above->first_child_id; sibling != -1 && limit-- > 0;) {
        SK_JOINT_TYPE_STRUCT* before = skj_joint_ptr_get_f(skeleton, sibling);
        if (before->next_sibling_id == joint) {
            before->next_sibling_id = first;
            return;
        }
        sibling = before->next_sibling_id;
    }
}

} // namespace

// Moves the joint with everything below it to another parent and keeps its total offset. The new
// parent must not be the joint itself or one of its descendants, as the links would then form a
// loop.
unsigned char skj_joint_parent_change_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        int16_t parent)
{
    coord3 total;
    // The total is read while the old parent links still stand, since it is summed along them.
    skj_joint_total_offset_get(skeleton, joint, &total);
    {
        // The inner block releases the lock before skj_joint_parent_set_e takes its own.
        joint_array_lock lock(skeleton);
        sk_joint_unlink(skeleton, joint, -1, -1);
        // Needed when the new parent is -1: skj_joint_parent_set_e leaves the sibling link alone
        // then, and the joint would still lead to its old siblings.
        skj_joint_ptr_get_f(skeleton, joint)->next_sibling_id = -1;
    }
    skj_joint_parent_set_e(skeleton, joint, parent);
    coord3 base = {0, 0, 0};
    if (parent != -1) skj_joint_total_offset_get(skeleton, parent, &base);
    // The new offset is what remains of the old total: a total of (0, 3, 0) under a parent at (1,
    // 1, 0) gives (-1, 2, 0). Without a parent the base is zero and the offset equals the total.
    coord3 offset = {total.x - base.x, total.y - base.y, total.z - base.z};
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    element->offset_float = offset;
    element->offset_units = sk_coord_to_units(offset);
    return 0;
}

// Takes one joint out and hands its children, in order, to its parent at the place it held. The
// joint's offset is added to each child to keep their total offsets: y 2 on the joint and y 1 on
// the child give the child y 3.
unsigned char skj_joint_remove_from_hierarchy_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                int16_t joint)
{
    joint_array_lock lock(skeleton);
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    // The root has no place in a parent's chain to give to its children.
    if (element->parent_id == -1) return 0;
    int16_t last = -1;
    int16_t limit = skj_joint_count_get_f(skeleton);
    for (int16_t child = element->first_child_id; child != -1 && limit-- > 0;) {
        SK_JOINT_TYPE_STRUCT* below = skj_joint_ptr_get_f(skeleton, child);
        below->offset_units.x = un_unit_type(below->offset_units.x + element->offset_units.x);
        below->offset_units.y = un_unit_type(below->offset_units.y + element->offset_units.y);
        below->offset_units.z = un_unit_type(below->offset_units.z + element->offset_units.z);
        below->offset_float.x += element->offset_float.x;
        below->offset_float.y += element->offset_float.y;
        below->offset_float.z += element->offset_float.z;
        below->parent_id = element->parent_id;
        // After the loop this is the tail of the child chain, or -1 for a joint without children;
        // sk_joint_unlink then closes the gap with the next sibling.
        last = child;
        child = below->next_sibling_id;
    }
    sk_joint_unlink(skeleton, joint, element->first_child_id, last);
    return 0;
}

// ---- walks ----

namespace {

// Calls fn with phase 0 at a joint before its children. Where a joint has two or more children,
// each child's branch is framed by phase 1 before and phase 2 after; a single child goes without.
// For joint 0 with children 1 and 2 the phases are 0 at joint 0, then 1, 0, 2 at joint 1, then 1,
// 0, 2 at joint 2. A nonzero result from fn ends the walk at once and is passed up as 1.
unsigned char sk_node_walk(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                           sk_traverse_function_type fn, char* data, int16_t depth)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // A descent deeper than the joint count can only be a loop in the links.
    if (depth > count || mm_stack_space_get_f() < SK_TRAVERSE_STACK_MINIMUM) return 1;
    if (fn(0, skeleton, joint, data)) return 1;
    int16_t first = skj_first_child_get_f(skeleton, joint);
    if (first == -1) return 0;
    if (!skj_skeleton_joint_valid_f(skeleton, first)) return 1;
    int16_t second = skj_next_sibling_get_f(skeleton, first);
    if (second == -1) return sk_node_walk(skeleton, first, fn, data, int16_t(depth + 1));
    int16_t visits = 0;
    for (int16_t child = first; child != -1; child = skj_next_sibling_get_f(skeleton, child)) {
        // The id is tested before the callback sees it, and the visit count ends a sibling chain
        // that loops, which the depth test would not notice.
        if (!skj_skeleton_joint_valid_f(skeleton, child) || ++visits > count) return 1;
        if (fn(1, skeleton, child, data)) return 1;
        if (sk_node_walk(skeleton, child, fn, data, int16_t(depth + 1))) return 1;
        if (fn(2, skeleton, child, data)) return 1;
    }
    return 0;
}

// Each call of the callback gets its own copy of the extra arguments.
struct sk_variadic_data {
    sk_traverse_function_type fn;
    va_list* arguments;
};
unsigned char sk_variadic_call(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                               int16_t joint, char* data)
{
    sk_variadic_data* call = reinterpret_cast<sk_variadic_data*>(data);
    va_list copy;
    // Reading arguments uses up a va_list, so a shared one would give the second call whatever
    // follows the first call's arguments. The callback receives a pointer to the copy as its data
    // and reads it with va_arg.
    va_copy(copy, *call->arguments);
    unsigned char stop = call->fn(phase, skeleton, joint, reinterpret_cast<char*>(&copy));
    va_end(copy);
    return stop;
}

// Frames the whole walk with phase 1 and phase 2 at the starting joint, as the walk itself does
// for children at a branch. When the walk is stopped, the closing phase 2 is not called.
unsigned char sk_walk_around(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                             sk_traverse_function_type fn, char* data)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) return 1;
    if (fn(1, skeleton, joint, data)) return 1;
    if (node_traverse(skeleton, joint, fn, data)) return 1;
    return fn(2, skeleton, joint, data);
}

} // namespace

// Adds no calls around the starting joint, which gets its phase 0 like the rest. An invalid
// starting id returns 1, the same value as a walk stopped by its callback.
unsigned char node_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                            sk_traverse_function_type fn, char* data)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) return 1;
    return sk_node_walk(skeleton, joint, fn, data, 0);
}

unsigned char sk_skeleton_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                   sk_traverse_function_type fn, ...)
{
    // An empty skeleton has no root to start from, so it counts as a finished walk and returns 0.
    if (skj_joint_count_get_f(skeleton) == 0) return 0;
    va_list arguments;
    va_start(arguments, fn);
    sk_variadic_data call = {fn, &arguments};
    unsigned char stop = sk_walk_around(skeleton, sk_skeleton_root_joint_get_f(skeleton),
                                        sk_variadic_call, reinterpret_cast<char*>(&call));
    va_end(arguments);
    return stop;
}

unsigned char sk_node_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               sk_traverse_function_type fn, ...)
{
    va_list arguments;
    va_start(arguments, fn);
    sk_variadic_data call = {fn, &arguments};
    unsigned char stop =
        sk_walk_around(skeleton, joint, sk_variadic_call, reinterpret_cast<char*>(&call));
    va_end(arguments);
    return stop;
}

// Goes to node_traverse directly, so unlike sk_node_traverse it makes no phase 1 and phase 2 calls
// around the starting joint.
unsigned char sk_skeleton_joint_traverse_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           sk_traverse_function_type fn, ...)
{
    va_list arguments;
    va_start(arguments, fn);
    sk_variadic_data call = {fn, &arguments};
    unsigned char stop =
        node_traverse(skeleton, joint, sk_variadic_call, reinterpret_cast<char*>(&call));
    va_end(arguments);
    return stop;
}

// ---- the hierarchy check ----

namespace {

// Tests the records by hand, since the joint accessors assert on a bad joint array. The order
// matters: elements are looked up once the skeleton is known to be a directory, and a header is
// read once its handle is known not to be null.
bool sk_records_sound(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || dt_data_kind_get_f(skeleton) != DT_DATA_KIND_SKELETON ||
        !dt_data_is_directory_f(skeleton))
        return false;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(skeleton, SK_SKELETON_INFO_INDEX);
    DT_DATA_HEADER_TYPE_STRUCT** joints =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_JOINT_ARRAY_INDEX);
    DT_DATA_HEADER_TYPE_STRUCT** objects =
        dt_data_element_hndl_get_f(skeleton, SK_SKELETON_OBJECT_ARRAY_INDEX);
    return info && (*info)->kind == DT_DATA_KIND_SKELETON_INFO &&
           (*info)->size >= int32_t(sizeof(SK_SKELETON_INFO_TYPE_STRUCT)) && joints &&
           (*joints)->kind == DT_DATA_KIND_JOINT_ARRAY &&
           (*joints)->element_size == int32_t(sizeof(SK_JOINT_TYPE_STRUCT)) &&
           (*joints)->element_count <= INT16_MAX && objects &&
           (*objects)->kind == DT_DATA_KIND_OBJECT_3D_ARRAY && dt_data_is_directory_f(objects);
}

bool sk_link_valid(int16_t link, int16_t count)
{
    return link == -1 || (link >= 0 && link < count);
}

} // namespace

// Returns 0 when the child and sibling links form one tree that reaches every joint once from the
// root, and -1 otherwise. An empty joint array passes.
int16_t sk_skeleton_verify_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!sk_records_sound(skeleton)) return -1;
    int16_t count = skj_joint_count_get_f(skeleton);
    if (count == 0) return 0;
    // The check works on a copy of the joints, so no address into the array is held while the
    // vectors below allocate.
    std::vector<SK_JOINT_TYPE_STRUCT> joints(static_cast<size_t>(count));
    if (!dt_data_elements_get_f(skj_joint_array_hndl_get_f(skeleton), joints.data(), 0, count,
                                count * int32_t(sizeof(SK_JOINT_TYPE_STRUCT))))
        return -1;
    // With the links in range, the walk below can use them as indexes without testing them again.
    for (const SK_JOINT_TYPE_STRUCT& joint : joints)
        if (!sk_link_valid(joint.parent_id, count) || !sk_link_valid(joint.first_child_id, count) ||
            !sk_link_valid(joint.next_sibling_id, count))
            return -1;
    int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (root < 0 || root >= count) return -1;
    // Iterative, so that a damaged file cannot exhaust the stack.
    std::vector<uint8_t> visited(size_t(count), 0);
    std::vector<int16_t> pending = {root};
    int32_t visits = 0;
    while (!pending.empty()) {
        int16_t joint = pending.back();
        pending.pop_back();
        // A joint pushed twice before its first visit is caught here when it is popped again; one
        // already visited is caught in the loop below.
        if (visited[size_t(joint)]) return -1;
        visited[size_t(joint)] = 1;
        ++visits;
        for (int16_t child = joints[size_t(joint)].first_child_id; child != -1;
             child = joints[size_t(child)].next_sibling_id) {
            if (visited[size_t(child)]) return -1;
            pending.push_back(child);
            // A sibling chain that loops among unvisited joints would push forever; more pending
            // joints than the skeleton has gives it away.
            if (int32_t(pending.size()) > count) return -1;
        }
    }
    // A joint that no chain from the root includes leaves visits short of the count.
    return visits == count ? 0 : -1;
}
