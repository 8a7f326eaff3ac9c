// Joint ranges: the range value, the skeleton's range list 'SJR ', the start-joint
// table 'SJRT', the length of a joint as the inverse kinematics sees it, and the names
// under which a range is listed.
#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "sjr_joint_ranges.h"
#include "jts_joint_selection.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"

namespace {

// The element size is checked because callers copy each element straight into a
// JTR_JOINT_RANGE_TYPE. A list of another element size is treated as no list at all.
DT_DATA_HEADER_TYPE_STRUCT** sjr_list_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES);
    if (!list || dt_data_element_size_get_f(list) != int32_t(sizeof(JTR_JOINT_RANGE_TYPE)))
        return nullptr;
    return list;
}

// Index of the first range of the list that holds the joint, -1 when none.
int32_t sjr_range_index_find(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                             JTR_JOINT_RANGE_TYPE* range)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = sjr_list_get(skeleton);
    if (!list) return -1;
    int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        // The first match wins, so where ranges overlap the one nearer the front decides. The
        // output range is written only on a match; a caller that gets -1 must not read it.
        JTR_JOINT_RANGE_TYPE candidate;
        dt_data_element_get_f(list, &candidate, i, sizeof candidate);
        if (jtr_joint_range_contains_joint_f(skeleton, &candidate, joint)) {
            if (range) *range = candidate;
            return i;
        }
    }
    return -1;
}

// Entries are read and written as int16_t, so a table with any other element size counts as
// absent.
DT_DATA_HEADER_TYPE_STRUCT** sjr_table_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** table =
        dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_START_JOINT_TABLE);
    if (!table || dt_data_element_size_get_f(table) != int32_t(sizeof(int16_t))) return nullptr;
    return table;
}

// Fills the table with one start per joint of the skeleton as its ranges are now.
bool sjr_table_fill(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, DT_DATA_HEADER_TYPE_STRUCT** table)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // The element count is set before the loop so that each joint has a slot to be written to. If
    // it cannot be set, no start is written.
    if (dt_data_element_count_set_e(table, count)) return false;
    for (int16_t joint = 0; joint < count; ++joint) {
        JTR_JOINT_RANGE_TYPE range;
        // A joint outside every range is its own start. With seven joints in one chain and the
        // single range 2 to 5, the table becomes 0, 1, 2, 2, 2, 2, 6.
        int16_t start = sjr_range_index_find(skeleton, joint, &range) >= 0 ? range.start_joint : joint;
        dt_data_element_set(table, reinterpret_cast<const char*>(&start), joint);
    }
    return true;
}

// A table kept with the skeleton follows its ranges: it is refilled when they change.
void sjr_table_refresh(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Only an existing table is refilled. Without one nothing is done here, since the first lookup
    // of a start joint builds it from the current ranges.
    if (DT_DATA_HEADER_TYPE_STRUCT** table = sjr_table_get(skeleton)) sjr_table_fill(skeleton, table);
}

float sjr_length(const coord3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// Orders two joints into a range whose start is the one nearer the root, so a and b may come in
// either order: with 5 below 2, both (2, 5) and (5, 2) give start 2 and end 5. Two joints on
// different branches form no range; the result is then 0 and the output is left untouched.
unsigned char jtr_joint_range_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                    JTR_JOINT_RANGE_TYPE* range, int16_t a, int16_t b)
{
    if (a == b || skj_joint_ancestor_check_f(skeleton, b, a) > 0) {
        *range = {a, b};
        return 1;
    }
    if (skj_joint_ancestor_check_f(skeleton, a, b) > 0) {
        *range = {b, a};
        return 1;
    }
    return 0;
}

// The ancestor check serves as the number of steps from the end up to the start, and one is added
// to count both ends: 2 to 5 along a chain is 3 steps, thus 4 joints. The range must already be
// ordered with its start above its end.
int16_t jtr_joint_range_joint_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTR_JOINT_RANGE_TYPE* range)
{
    if (range->start_joint == range->end_joint) return 1;
    return int16_t(skj_joint_ancestor_check_f(skeleton, range->end_joint, range->start_joint) + 1);
}

// Both ends belong to the range, and they are compared first so that a one-joint range needs no
// ancestor check. Any other joint must lie below the start and above the end, which keeps side
// branches out: if 2 has the children 3 and 7 and the end 5 hangs below 3, joint 7 is not in the
// range 2 to 5.
unsigned char jtr_joint_range_contains_joint_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTR_JOINT_RANGE_TYPE* range, int16_t joint)
{
    if (joint == range->start_joint || joint == range->end_joint) return 1;
    return skj_joint_ancestor_check_f(skeleton, joint, range->start_joint) > 0 &&
           skj_joint_ancestor_check_f(skeleton, range->end_joint, joint) > 0;
}

unsigned char sjr_skeleton_joint_range_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t a,
                                             int16_t b)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES);
    if (!list) {
        list = dt_data_element_add_without_template_f(skeleton, -1, SJR_DATA_KIND_JOINT_RANGES,
                                                      DT_DATA_SMALL_HEADER_SIZE,
                                                      sizeof(JTR_JOINT_RANGE_TYPE),
                                                      DT_ELEMENT_KIND_GENERIC);
        if (!list) return 1;
    }
    // Both this return and the next give 0 without adding a range: here the list has elements of
    // another size, there the two joints are not on one line of descent. A result of 0 therefore
    // does not prove that the range was stored.
    if (dt_data_element_size_get_f(list) != int32_t(sizeof(JTR_JOINT_RANGE_TYPE))) return 0;
    JTR_JOINT_RANGE_TYPE range;
    if (!jtr_joint_range_set_f(skeleton, &range, a, b)) return 0;
    // Inserted at the front, so the newest range is met first by the search and takes precedence
    // over older ones sharing its joints.
    if (dt_data_element_insert_e(list, reinterpret_cast<const char*>(&range), 0)) return 1;
    // The table is derived from the list and must be refilled after the insertion, otherwise
    // lookups would still return the former starts. An error raised while refilling shows up in
    // the returned flag, though the range itself stays in the list.
    sjr_table_refresh(skeleton);
    return em_error_occurred_f();
}

unsigned char sjr_skeleton_joint_range_delete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                int16_t joint)
{
    // Any joint of the range identifies it, not just its ends. Only the first range that holds the
    // joint is removed; an older one covering the same joint then takes effect.
    int32_t index = sjr_range_index_find(skeleton, joint, nullptr);
    if (index < 0) return 0;
    if (dt_data_element_delete_e(sjr_list_get(skeleton), index)) return 0;
    sjr_table_refresh(skeleton);
    return 1;
}

unsigned char sjr_skeleton_joint_range_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              int16_t joint, JTR_JOINT_RANGE_TYPE* range)
{
    return sjr_range_index_find(skeleton, joint, range) >= 0;
}

DT_DATA_HEADER_TYPE_STRUCT** sjr_joint_range_start_joint_table_create_e(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Without a usable range list no table is made, and the start lookup then answers with the
    // joint itself.
    if (!sjr_list_get(skeleton)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_element_add_without_template_f(
        skeleton, -1, SJR_DATA_KIND_START_JOINT_TABLE, DT_DATA_SMALL_HEADER_SIZE, sizeof(int16_t),
        DT_ELEMENT_KIND_GENERIC);
    if (!table) return nullptr;
    if (!sjr_table_fill(skeleton, table)) {
        // A table that could not be filled is taken out again, so later lookups do not find it and
        // take it for a valid one.
        dt_data_element_data_hndl_delete(skeleton, table);
        return nullptr;
    }
    return table;
}

int16_t sjr_joint_range_start_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // The table is built on first use and then reused, which spares a search through the ranges on
    // each call. Every failure on the way falls back to the joint itself, as if it were in no
    // range.
    DT_DATA_HEADER_TYPE_STRUCT** table = sjr_table_get(skeleton);
    if (!table) table = sjr_joint_range_start_joint_table_create_e(skeleton);
    if (!table) return joint;
    // Joints added after the table was made are not in it yet.
    if (joint >= dt_data_element_count_get_f(table) && !sjr_table_fill(skeleton, table)) return joint;
    int16_t start = joint;
    if (!dt_data_element_get_f(table, &start, joint, sizeof start)) return joint;
    return start;
}

unsigned char sjr_skeleton_joint_range_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  JTR_JOINT_RANGE_TYPE* range, char* start_name,
                                                  char* end_name)
{
    end_name[0] = 0;
    start_name[0] = 0;
    if (skj_skeleton_joint_valid_f(skeleton, range->start_joint))
        skj_joint_name_get_e(skeleton, range->start_joint, start_name);
    // The end name stays empty when the range is a single joint or has no end, so an empty end
    // name tells the caller to show one name only.
    if (range->start_joint == range->end_joint || range->end_joint == -1) return 1;
    JTR_JOINT_RANGE_TYPE stored;
    // A stored range is listed under the name of its start, so an end lying inside one is given
    // that name. With 2 to 5 stored, asking for 0 to 5 yields the names of 0 and 2, while asking
    // for 2 to 5 itself leaves the end name empty.
    if (sjr_skeleton_joint_range_find_f(skeleton, range->end_joint, &stored)) {
        if (stored.start_joint != range->start_joint)
            skj_joint_name_get_e(skeleton, stored.start_joint, end_name);
        return 1;
    }
    skj_joint_name_get_e(skeleton, range->end_joint, end_name);
    return 1;
}

float sjr_joint_length_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // A joint without children has no child offset to measure, so its length comes from its
    // geometry, before any range is considered.
    int16_t first = skj_first_child_get_f(skeleton, joint);
    if (first == -1) return skj_joint_length_from_geometry_get_f(skeleton, joint);
    JTR_JOINT_RANGE_TYPE range;
    // A range read from a damaged file whose end is no joint measures like no range.
    if (sjr_skeleton_joint_range_find_f(skeleton, joint, &range) &&
        skj_skeleton_joint_valid_f(skeleton, range.end_joint)) {
        // Offsets are added as vectors and measured once at the end, giving the straight distance
        // across the range rather than the sum of its bones: offsets (3, 0, 0) and (0, 4, 0) give
        // 5, not 7.
        coord3 sum = {0, 0, 0};
        // The range reaches to its end's first child; an end without a child reaches as far
        // as its own part object does.
        int16_t from = skj_first_child_get_f(skeleton, range.end_joint);
        if (from == -1) {
            skj_joint_offset_from_geometry_get(skeleton, range.end_joint, &sum);
            from = range.end_joint;
        }
        // The walk goes up through the parents and stops before adding the start's own offset,
        // which leads to the start from its parent. For the range 2 to 5 in a chain where 6
        // follows 5, it adds the offsets of 6, 5, 4 and 3. The step limit ends the walk even if
        // damaged parent links form a loop.
        int16_t steps = skj_joint_count_get_f(skeleton);
        for (int16_t j = from;
             j != range.start_joint && skj_skeleton_joint_valid_f(skeleton, j) && steps-- > 0;) {
            coord3 offset;
            skj_joint_offset_get_e(skeleton, j, &offset);
            sum.x += offset.x;
            sum.y += offset.y;
            sum.z += offset.z;
            skj_joint_parent_get_e(skeleton, j, &j);
        }
        return sjr_length(sum);
    }
    // Outside a range, the child farthest from the joint sets the length. The limit bounds the
    // sibling walk in the same way as the parent walk above.
    float longest = 0.0f;
    int16_t limit = skj_joint_count_get_f(skeleton);
    for (int16_t child = first; child != -1 && limit-- > 0; child = skj_next_sibling_get_f(skeleton, child)) {
        float length = skj_joint_offset_length_get_f(skeleton, child);
        if (length > longest) longest = length;
    }
    return longest;
}

// ---- ranges as one joint in selections ----

int16_t sjr_joint_selected_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    // The selected joint is checked against this skeleton's joint count before use. A joint inside
    // a range is reported as the range's start, so the whole range answers as one joint.
    int16_t joint = jts_joint_selected_get_f(selection);
    if (joint < 0 || joint >= skj_joint_count_get_f(skeleton)) return -1;
    JTR_JOINT_RANGE_TYPE range {};
    return sjr_skeleton_joint_range_find_f(skeleton, joint, &range) ? range.start_joint : joint;
}

int16_t sjr_skeleton_joint_range_select_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, unsigned char on)
{
    // Switching one joint of a range on or off switches the entire range, and the start is
    // returned as the joint that stands for it.
    JTR_JOINT_RANGE_TYPE range {};
    if (!sjr_skeleton_joint_range_find_f(skeleton, joint, &range)) {
        jts_joint_selection_set(selection, joint, on);
        return joint;
    }
    jts_joint_range_select_f(skeleton, &range, selection, on);
    return range.start_joint;
}

void sjr_skeleton_joint_ranges_selection_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    // The selection is extended while it is being walked. This only ever switches joints on, and
    // the walk moves on from j, so selecting a range again changes nothing.
    for (int16_t j = jts_joint_selected_get_f(selection); j != -1 && j < count;
         j = jts_joint_selected_next_get_f(selection, j))
        sjr_skeleton_joint_range_select_f(skeleton, j, selection, 1);
}

int16_t sjr_skeleton_joint_ranges_selected_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    int16_t n = jts_joints_selected_count_get_f(selection);
    DT_DATA_HEADER_TYPE_STRUCT** ranges = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES);
    if (!ranges || n <= 1) return n;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** scratch = jts_joint_selection_create_f(skeleton);
    if (!scratch) return n;
    int16_t result = n;
    for (int32_t i = 0; i < dt_data_element_count_get_f(ranges); ++i) {
        JTR_JOINT_RANGE_TYPE range {};
        if (!dt_data_element_get_f(ranges, &range, i, sizeof range)) continue;
        // The scratch selection is cleared for each range so that it holds the joints of that
        // range alone; leftovers from the previous one would make the subset test fail wrongly.
        jts_joints_selection_set_all(scratch, 0);
        jts_joint_range_select_f(skeleton, &range, scratch, 1);
        if (jts_joint_selection_subset_f(scratch, selection)) {
            result = 1;
            break;
        }
    }
    jts_joint_selection_dispose(scratch);
    return result;
}
