// Re-contouring, sections down a chain, joint splitting and default selections.
#include "skc_skeleton_sections.h"

#include <cmath>

#include "em_error_mgr.h"
#include "pob_part_object.h"
#include "pob_part_object_contours.h"
#include "rsc_resource_ids.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skq_skeleton_deform_setup.h"
#include "ssl_skeleton_selections.h"
#include "st_strings.h"

namespace {

// Cuts part objects of joints into contour sections, splits a joint into a chain that shares its
// geometry, and builds the default selections. Splitting drives most of the rest: it inserts the
// joints, gives each a copy of the object, shortens the former children's offsets, and then has
// the sections cut joint by joint from the source joint's object. Lengths pass between float and
// 16384ths of a unit, and a joint's offset is written in both forms together. Hierarchy changes
// must be followed by a rebuild of the start table. Failures are mostly read from the shared error
// state rather than from each call's result.
constexpr double kUnit = 16384.0;

// The skeleton's rest width, height and depth over its largest dimension, in 16384ths.
void skc_relative_sizes_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t sizes[3])
{
    const float largest = sk_skeleton_max_height_depth_width_get_f(skeleton);
    const float dims[3] = {sk_skeleton_default_width_get_f(skeleton), sk_skeleton_default_height_get_f(skeleton),
                           sk_skeleton_default_depth_get_f(skeleton)};
    for (int k = 0; k < 3; ++k) {
        // With dimensions 0.5, 2.0 and 0.25 the largest is 2.0, and the sizes become 4096, 16384
        // and 2048. A largest dimension of 0 gives 0 for all three instead of a division by zero.
        double value = largest > 0.0f ? double(dims[k]) / double(largest) * kUnit : 0.0;
        // The negated test also turns a NaN into 0, which a plain "value <= 0" would let through
        // to the integer conversion.
        sizes[k] = !(value > 0.0) ? int16_t(0) : value >= 32767.0 ? int16_t(32767) : int16_t(value);
    }
}

// Truncates toward zero: 0.5 gives 8192. Only values from -2 up to, but not including, 2 fit the
// 16 bits.
un_unit_type skc_to_units(float value)
{
    return un_unit_type(int16_t(int32_t(double(value) * kUnit)));
}

// The start table of the joint ranges follows the hierarchy: a kept table is built anew.
void skc_range_start_table_rebuild(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // A skeleton that keeps no table is left without one, so this can be called after any
    // insertion, on success and on failure alike.
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_START_JOINT_TABLE);
    if (!table) return;
    dt_data_element_data_hndl_delete(skeleton, table);
    sjr_joint_range_start_joint_table_create_e(skeleton);
}

} // namespace

int32_t skc_joint_recontourize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t count,
                               int16_t axis_code)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return 0;
    int16_t sizes[3];
    skc_relative_sizes_get(skeleton, sizes);
    // Held to 0 to 32767 before narrowing, since a larger count would change its value in 16 bits.
    const int16_t n = int16_t(count < 0 ? 0 : count > 32767 ? 32767 : count);
    return o3_object_geom_to_contours_given_count(sizes[0], sizes[1], sizes[2], char(axis_code), object, n);
}

int32_t skc_joint_outine_to_contour(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** contour_points = dt_data_element_hndl_get_f(object, O3_POSITION_CONTOUR_POINTS);
    DT_DATA_HEADER_TYPE_STRUCT** contour_list = dt_data_element_hndl_get_f(object, O3_POSITION_CONTOUR_GEOM_INFO);
    DT_DATA_HEADER_TYPE_STRUCT** outline_points = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_POINTS);
    DT_DATA_HEADER_TYPE_STRUCT** outline_list = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO);
    // All four lists are checked before the first copy, so a damaged object is reported with its
    // outline untouched.
    if (!contour_points || !contour_list || !outline_points || !outline_list) {
        em_error_report_with_string_resource(RSC_TEXT_PART_OBJECT_DAMAGED);
        return 1;
    }
    dt_data_copy_e(contour_points, outline_points);
    return dt_data_copy_e(contour_list, outline_list) ? 1 : 0;
}

unsigned char skc_skeleton_convert_mesh_to_contours_for_joint_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                int16_t source, int16_t target)
{
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, source);
    // A joint without an object, or a target the skeleton lacks, is no error in itself: the result
    // is whatever the error state already holds.
    if (!object || !skj_skeleton_joint_valid_f(skeleton, target)) return em_error_occurred_f();
    const bool apart = target != source;
    // For another target the cut is made on a duplicate, which this method owns until it is
    // attached; the source's object stays whole for the next target.
    O3_OBJECT_3D_TYPE_STRUCT** work = apart ? dt_data_duplicate_f(object) : object;
    if (!work) return em_error_occurred_f();

    coord3 offset;
    skj_total_offset_between_joints_get(skeleton, source, target, &offset);
    // The cutting point is the target's position as seen from the source, because the object's
    // points are still in the source joint's space here.
    UN_COORD3 point = {skc_to_units(offset.x), skc_to_units(offset.y), skc_to_units(offset.z)};
    int16_t sizes[3];
    skc_relative_sizes_get(skeleton, sizes);
    o3_object_geom_to_one_contour_given_offset(sizes[0], sizes[1], sizes[2], skj_joint_axis_get_f(skeleton, source),
                                               work, &point);
    if (apart) {
        if (!em_error_occurred_f()) {
            DT_DATA_HEADER_TYPE_STRUCT** contour_points = dt_data_element_hndl_get_f(work, O3_POSITION_CONTOUR_POINTS);
            DT_DATA_HEADER_TYPE_STRUCT** contour_list = dt_data_element_hndl_get_f(work, O3_POSITION_CONTOUR_GEOM_INFO);
            DT_DATA_HEADER_TYPE_STRUCT** unit_points = dt_data_element_hndl_get_f(work, O3_POSITION_UNIT_POINTS);
            DT_DATA_HEADER_TYPE_STRUCT** geom_list = dt_data_element_hndl_get_f(work, O3_POSITION_GEOM_INFO);
            // The section replaces the duplicate's own points and elements. The elements refer to
            // the points, so the second copy is made only when the first succeeded.
            if (!contour_points || !contour_list || !unit_points || !geom_list)
                em_error_report_with_string_resource(RSC_TEXT_PART_OBJECT_DAMAGED);
            else if (!dt_data_copy_e(contour_points, unit_points))
                dt_data_copy_e(contour_list, geom_list);
        }
        if (em_error_occurred_f()) {
            dt_data_dispose(work);
            return 1;
        }
        // Moves the section from the source's space into the target's: with an offset of (0, 0.5,
        // 0), a point at y 0.5 ends at y 0, the target's origin.
        const coord3 back = {-offset.x, -offset.y, -offset.z};
        o3_part_object_translate(work, &back);
        if (skj_joint_object_3d_set_e(skeleton, target, work)) {
            // The setter can report an error although the joint already holds the object.
            // Disposing of it only when the joint does not hold it avoids freeing it twice.
            if (skj_joint_object_3d_get_f(skeleton, target) != work) dt_data_dispose(work);
            return 1;
        }
    }
    if (em_error_occurred_f()) return 1;
    skc_joint_outine_to_contour(skeleton, target);
    return em_error_occurred_f();
}

unsigned char skc_skeleton_convert_mesh_to_contours(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t source,
                                                    int16_t end)
{
    if (skc_skeleton_convert_mesh_to_contours_for_joint_e(skeleton, source, source)) return 1;
    if (end == source || skj_joint_ancestor_check_f(skeleton, end, source) <= 0) return em_error_occurred_f();
    // Climbs from the end by parent ids. With a chain 4, 5, 6, 7, source 4 and end 7, the cuts are
    // made for 4, 7, 6 and 5, each from joint 4's object and not from the section before it.
    for (int16_t joint = end; joint != source && joint >= 0;) {
        if (skc_skeleton_convert_mesh_to_contours_for_joint_e(skeleton, source, joint)) return 1;
        int16_t parent = -1;
        if (skj_joint_parent_get_e(skeleton, joint, &parent)) return 1;
        joint = parent;
    }
    return em_error_occurred_f();
}

// Works in stages: measure the step, insert and fill the chain, rebuild the start table, pull the
// former children back, cut the sections, then set up the deformation. Each stage needs the one
// before it to be complete.
int16_t skc_skeleton_joint_deform(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t n)
{
    if (n < 1 || !skj_skeleton_joint_valid_f(skeleton, joint)) return 0;
    // Read before any insertion, because afterwards the joint's first child is the first new
    // joint.
    const int16_t first_child = skj_first_child_get_f(skeleton, joint);
    UN_COORD3 axis;
    skj_joint_axis_reference_get(skeleton, joint, &axis);
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return 0;

    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    const int32_t extents[3] = {int32_t(box[1].x) - box[0].x, int32_t(box[1].y) - box[0].y,
                                int32_t(box[1].z) - box[0].z};
    const int32_t reference[3] = {axis.x, axis.y, axis.z};
    int32_t step[3];
    for (int k = 0; k < 3; ++k)
        step[k] = int32_t(std::trunc(double(extents[k]) * (double(reference[k]) / kUnit) / double(n)));

    char colour[8] = {};
    const bool coloured =
        skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_DATA_KIND_COLOR, colour, int16_t(sizeof colour));

    int16_t last = joint;
    // Sums the steps really taken, 9999 in the example above rather than 10000, so that the
    // children are corrected by the chain's true length.
    int32_t total[3] = {0, 0, 0};
    for (int16_t i = 0; i < n; ++i) {
        // Inserting below the last new joint, not below the original one, is what makes a chain.
        const int16_t added = skj_joint_insert_f(skeleton, last);
        if (added < 0) {
            // Earlier rounds may already have inserted joints, so the table is rebuilt on each way
            // out of the loop.
            skc_range_start_table_rebuild(skeleton);
            return -1;
        }
        last = added;
        UN_COORD3 units = {un_unit_type(step[0]), un_unit_type(step[1]), un_unit_type(step[2])};
        coord3 offset = {float(step[0] / kUnit), float(step[1] / kUnit), float(step[2] / kUnit)};
        skj_joint_offset_units_set_e(skeleton, added, &units);
        skj_joint_offset_set_e(skeleton, added, &offset);
        // The error test covers the two offset setters above, whose results are not looked at.
        O3_OBJECT_3D_TYPE_STRUCT** copy = em_error_occurred_f() ? nullptr : dt_data_duplicate_f(object);
        if (!copy) {
            skc_range_start_table_rebuild(skeleton);
            return 0;
        }
        if (skj_joint_object_3d_set_e(skeleton, added, copy)) {
            if (skj_joint_object_3d_get_f(skeleton, added) != copy) dt_data_dispose(copy);
            skc_range_start_table_rebuild(skeleton);
            return 0;
        }
        if (coloured) skj_skeleton_joint_data_set_e(skeleton, added, SKJ_DATA_KIND_COLOR, int16_t(sizeof colour), colour);
        for (int k = 0; k < 3; ++k) total[k] += step[k];
    }
    skc_range_start_table_rebuild(skeleton);

    // The former children now hang below the last new joint: they give up the chain's
    // length so that they stay where they were.
    for (int16_t child = first_child; child >= 0; child = skj_next_sibling_get_f(skeleton, child)) {
        UN_COORD3 units;
        if (skj_joint_offset_units_get_e(skeleton, child, &units)) return 0;
        // An offset of 15000 with a chain of 12000 becomes 3000, and 12000 + 3000 puts the child
        // back at 15000.
        const int32_t moved[3] = {units.x - total[0], units.y - total[1], units.z - total[2]};
        units = {un_unit_type(moved[0]), un_unit_type(moved[1]), un_unit_type(moved[2])};
        coord3 offset = {float(moved[0] / kUnit), float(moved[1] / kUnit), float(moved[2] / kUnit)};
        skj_joint_offset_units_set_e(skeleton, child, &units);
        skj_joint_offset_set_e(skeleton, child, &offset);
    }
    if (em_error_occurred_f()) return 0;

    // Runs after the copies are attached and the offsets set, since each cut is placed by the
    // offsets between the joints.
    if (skc_skeleton_convert_mesh_to_contours(skeleton, joint, last)) return 0;
    if (!skq_skeleton_draw_transform_setup(skeleton, joint, last)) return 0;
    skq_skeleton_quick_draw_forget(skeleton);
    return last;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** skc_add_selections(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // One selection serves as scratch for all entries: fill, name, add a duplicate to the
    // skeleton, clear. It is disposed of at the end on success and on failure.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = jts_joint_selection_create_f(skeleton);
    if (!selection) return nullptr;
    jts_joints_selection_set_all(selection, 0);

    // Each entry: up to two joints taken with their descendants, or the range 35 to 2.
    struct default_selection {
        int16_t joints[2];
        bool range;
    };
    // A joint of -1 means no second joint. The row number also picks the name from the string
    // list, so rows and names must stay in the same order.
    static const default_selection kDefaults[8] = {
        {{35, -1}, false}, {{9, 36}, false}, {{14, 40}, false}, {{10, -1}, false},
        {{15, -1}, false}, {{35, 2}, true},  {{36, -1}, false}, {{40, -1}, false},
    };
    JTS_JOINTS_SELECTION_TYPE_STRUCT** added = nullptr;
    for (int16_t index = 0; index < 8; ++index) {
        const default_selection& entry = kDefaults[index];
        if (entry.range) {
            JTR_JOINT_RANGE_TYPE range;
            // The range is built only when both ends exist. An entry whose joints are all missing
            // is still added, as an empty named selection.
            if (skj_skeleton_joint_valid_f(skeleton, entry.joints[0]) &&
                skj_skeleton_joint_valid_f(skeleton, entry.joints[1]) &&
                jtr_joint_range_set_f(skeleton, &range, entry.joints[0], entry.joints[1]))
                jts_joint_range_select_f(skeleton, &range, selection, 1);
        } else {
            for (int16_t joint : entry.joints)
                if (joint >= 0 && skj_skeleton_joint_valid_f(skeleton, joint))
                    jts_joint_decendents_selection_set_f(skeleton, joint, selection, 1);
        }
        char name[256];
        st_indexed_str_get_f(RSC_LIST_DEFAULT_SELECTIONS, index, name);
        jts_joint_selection_name_set(selection, name);
        added = ssl_skeleton_selection_add_duplicate_f(skeleton, selection);
        // Leaves the null in place as the result; selections added in earlier rounds stay in the
        // list.
        if (!added) break;
        jts_joints_selection_set_all(selection, 0);
    }
    jts_joint_selection_dispose(selection);
    return added;
}
