// Deformation lists of part objects along joint ranges: finding and building the slab
// lists, and the two deformers that move a range's points while a skeleton is drawn.
// The deformers run for every drawn frame: one matrix per joint, each point touched once.
#include "odf_object_deform.h"

#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "rsc_resource_ids.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

// Sorts points into slabs by their y, one list of point indexes for each stretch of a joint range,
// and moves each slab with the matrix of its joint. Two parallel ways exist: unit points in
// 16384ths, with lists kept in the part object and the um matrix stack, and float points, with
// lists in a directory handed to the caller and the mx matrix stack. The lists must be built
// before a deformer runs. A deformer takes one joint entry for each list, changes the shared
// matrix stack on the way, and moves the caller's entry and output cursors on for the next range.
constexpr int32_t kOdfListSize = int32_t(sizeof(ODF_OBJECT_3D_DEFORM_TYPE));

// The lookups pass a record through this before its elements are read as int32_t indexes. The
// fixed part has to hold the whole struct; a longer one is accepted.
bool odf_is_list(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record && (*record)->kind == ODF_DATA_KIND_LIST && (*record)->element_size == 4 &&
           (*record)->element_kind == DT_ELEMENT_KIND_GENERIC && (*record)->fixed_size >= kOdfListSize;
}

// A new empty list record, or null with the error pending.
DT_DATA_HEADER_TYPE_STRUCT** odf_list_new()
{
    return dt_data_create_without_template_f(ODF_DATA_KIND_LIST, kOdfListSize, 4, DT_ELEMENT_KIND_GENERIC);
}

// Appends the indexes to the list; false with the error pending.
bool odf_list_fill(DT_DATA_HEADER_TYPE_STRUCT** list, const std::vector<int32_t>& indexes)
{
    // An empty slab is no failure: the list simply stays without elements and is kept.
    if (indexes.empty()) return true;
    return !dt_data_elements_insert_e(list, indexes.data(), 0, int32_t(indexes.size()));
}

// The slab test over float points, bounds ordered by y (a when equal).
DT_DATA_HEADER_TYPE_STRUCT** odf_float_list_build(const coord3* points, int32_t count, coord3 a, coord3 b)
{
    // The bounds may come in either order, as they do when a range runs along a negative axis.
    // With equal y the slab is empty, since no y can be both at least and below the same value.
    coord3 lower = b.y < a.y ? b : a;
    coord3 upper = b.y < a.y ? a : b;
    DT_DATA_HEADER_TYPE_STRUCT** list = odf_list_new();
    if (!list) return nullptr;
    std::vector<int32_t> indexes;
    // The lower bound belongs to the slab and the upper one does not. With slabs 0 to 0.5 and 0.5
    // to 1, a point at y = 0.5 goes into the second alone, so neighbouring slabs never share a
    // point.
    for (int32_t i = 0; i < count; ++i)
        if (lower.y <= points[i].y && points[i].y < upper.y) indexes.push_back(i);
    if (!odf_list_fill(list, indexes)) {
        dt_data_dispose(list);
        return nullptr;
    }
    return list;
}

// The list's indexes, valid while the list is locked.
int32_t* odf_indexes(DT_DATA_HEADER_TYPE_STRUCT** list)
{
    return reinterpret_cast<int32_t*>(dt_data_element_index_ptr_get_f(list, 0));
}

// Whether every index lies within the points; reports the damaged object when not.
bool odf_indexes_fit(const int32_t* indexes, int32_t count, int32_t point_count)
{
    // The whole list is checked before the caller moves a point, so one bad index means that none
    // of the list's points is written. The error is raised once, at the first bad index.
    for (int32_t i = 0; i < count; ++i)
        if (indexes[i] < 0 || indexes[i] >= point_count) {
            em_error_report_with_string_resource(RSC_TEXT_PART_OBJECT_DAMAGED);
            return false;
        }
    return true;
}

} // namespace

// ---- the lists of a part object ----

DT_DATA_DIRECTORY_TYPE_STRUCT** odf_object_deform_directory_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!object || !dt_data_is_directory_f(object)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_field_hndl_get_f(object, ODF_DATA_KIND_DIRECTORY);
    // A field of the right kind that is not itself a directory counts as none.
    return dt_data_is_directory_f(directory) ? directory : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** odf_object_deform_directory_get_or_create_f(
    O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** directory = odf_object_deform_directory_get_f(object))
        return directory;
    // A null object gets this far too, because the lookup above answers null for it; here it
    // becomes a parameter error.
    if (!object || !dt_data_is_directory_f(object)) {
        em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
        return nullptr;
    }
    return dt_data_element_add_without_template_f(object, -1, ODF_DATA_KIND_DIRECTORY, DT_DATA_HEADER_SIZE,
                                                  DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
}

int32_t odf_object_deform_joint_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    // This counts the directory's slots, not its usable lists. A slot whose record fails
    // odf_is_list is counted as well, and the lookup by position answers null for it.
    return dt_data_element_count_get_f(odf_object_deform_directory_get_f(object));
}

ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_hndl_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                int32_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = odf_object_deform_directory_get_f(object);
    if (!directory || n < 0 || n >= (*directory)->element_count) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(directory, n);
    return odf_is_list(list) ? list : nullptr;
}

ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_hndl_get_by_id_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                      int32_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = odf_object_deform_directory_get_f(object);
    if (!directory) return nullptr;
    // A list's id is the joint it belongs to. The build functions set no id, so finding a list
    // this way relies on their caller having given it one.
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_find_f(directory, ODF_DATA_KIND_LIST, joint);
    return odf_is_list(list) ? list : nullptr;
}

// ---- building lists ----

ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_index_list_build_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                        UN_COORD3* a, UN_COORD3* b)
{
    if (!object || !a || !b) {
        em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
        return nullptr;
    }
    // Only y orders and bounds the slab; x and z just go along into the stored offsets.
    UN_COORD3 lower = b->y < a->y ? *b : *a;
    UN_COORD3 upper = b->y < a->y ? *a : *b;
    DT_DATA_HEADER_TYPE_STRUCT** list = odf_list_new();
    if (!list) return nullptr;
    // An open end of the range (at +-1.0) keeps the other bound in its field.
    auto open = [](const UN_COORD3& p) { return p.y == 16384 || p.y == -16384; };
    // With bounds at y = -16384 and y = 4096 the lower end is open, so both fields hold the point
    // at 4096; with bounds at 0 and 4096 each field holds its own. The slab test below still uses
    // the real bounds. The raw pointer is used up before elements are inserted, as growing the
    // record may move it.
    ODF_OBJECT_3D_DEFORM_TYPE* fields = reinterpret_cast<ODF_OBJECT_3D_DEFORM_TYPE*>(*list);
    fields->offset_1 = open(lower) ? upper : lower;
    fields->offset_2 = open(upper) ? lower : upper;

    std::vector<int32_t> indexes;
    int32_t count = o3_object_points_count_get_f(object);
    o3_object_unit_points_lock(object);
    const UN_COORD3* points = o3_object_unit_points_get_f(object);
    // Without unit points the list comes out empty but is still stored with the object.
    if (points)
        for (int32_t i = 0; i < count; ++i) {
            int16_t y = points[i].y;
            if (lower.y <= y && y < upper.y) indexes.push_back(i);
        }
    o3_object_unit_points_unlock(object);

    // Ownership turns at the insertion. Before it, a failure falls through to the dispose at the
    // end; after it the directory holds the list, so a late error removes it through the directory
    // and must not reach that dispose as well.
    if (odf_list_fill(list, indexes)) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = odf_object_deform_directory_get_or_create_f(object);
        if (directory && !dt_data_element_hndl_insert_e(directory, list, -1)) {
            dt_data_id_set(directory, ODF_DIRECTORY_ID_UPDATED);
            if (!em_error_occurred_f()) return list;
            dt_data_element_data_hndl_delete(directory, list);
            return nullptr;
        }
    }
    dt_data_dispose(list);
    return nullptr;
}

ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** odf_object_deform_index_list_build_float_f(coord3* points,
                                                                              int32_t count,
                                                                              coord3* a, coord3* b)
{
    // A null pointer is accepted when the count is 0 and gives an empty list, not null. The list
    // goes into no directory, so the caller has to dispose it or hand it on.
    if (!a || !b || count < 0 || (count > 0 && !points)) {
        em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
        return nullptr;
    }
    return odf_float_list_build(points, count, *a, *b);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** odf_draw_transform_setup_float_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 SKQ_JOINT_INFO_TYPE_STRUCT* first,
                                                                 coord3* points, int32_t count,
                                                                 float scale)
{
    if (!skeleton || !first || count < 0 || (count > 0 && !points)) {
        em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
        return nullptr;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(ODF_DATA_KIND_DIRECTORY_FLOAT);
    if (!directory) return nullptr;
    if (em_error_occurred_f()) {
        dt_data_dispose(directory);
        return nullptr;
    }
    const int16_t base = first->surfaces_base_joint_id;
    // The comparison relies on the negative axes having the values from SK_JOINT_AXIS_NEG_X on. A
    // base joint that is not valid counts as positive.
    const float sign =
        skj_skeleton_joint_valid_f(skeleton, base) && skj_joint_axis_get_f(skeleton, base) >= SK_JOINT_AXIS_NEG_X
            ? -1.0f
            : 1.0f;
    auto add = [&](coord3 a, coord3 b) {
        // A list that cannot be built is left out; the others still bend the range.
        DT_DATA_HEADER_TYPE_STRUCT** list = odf_float_list_build(points, count, a, b);
        if (list && dt_data_element_hndl_insert_e(directory, list, -1)) dt_data_dispose(list);
    };
    // With scale 2, a positive axis and one more entry whose offset y is 8192 (half a unit, so
    // 1.0), the slabs are -2 to 0, 0 to 1 and 1 to 2. There are thus two lists more than entries
    // after the first. A negative axis turns the outer ends round, and the list builder puts the
    // bounds in order.
    const float back = -scale * sign;
    coord3 end = {0.0f, 0.0f, 0.0f};
    add({back, back, back}, end);
    // The range's entries follow the first one; a skeleton has no more of them than joints.
    int16_t joints = skj_joint_count_get_f(skeleton);
    // The first entry's own offset is not used: the range starts at zero. In the loop n is tested
    // before the entry is read, so the walk ends at the joint count even when no entry with
    // another base follows.
    SKQ_JOINT_INFO_TYPE_STRUCT* entry = first + 1;
    for (int16_t n = 1; n < joints && entry->surfaces_base_joint_id == base; ++n, ++entry) {
        UN_COORD3 offset = entry->unit_offset;
        coord3 next = {end.x + float(offset.x) / 16384.0f * scale, end.y + float(offset.y) / 16384.0f * scale,
                       end.z + float(offset.z) / 16384.0f * scale};
        add(end, next);
        end = next;
    }
    const float beyond = scale * sign;
    add(end, {beyond, beyond, beyond});
    return directory;
}

// ---- deforming ----

void odf_deform_points_deform(UN_COORD3* points, int32_t* indexes, int32_t count,
                              gm_3d_point_type* output, UN_COORD3* origin, int16_t (*m)[4])
{
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = indexes[n];
        // The difference is cut to 16 bits, which keeps the products below within 32 bits: the
        // largest possible, 32768 x 32768, is 2 to the power 30.
        const int32_t dx = int16_t(points[i].x - origin->x);
        const int32_t dy = int16_t(points[i].y - origin->y);
        const int32_t dz = int16_t(points[i].z - origin->z);
        // Matrix values are in 16384ths, so each product is shifted back by 14: 8192 times 16384
        // (1.0) gives 8192 again. The shift comes before the sum because three products of up to 2
        // to the power 30 would not fit in 32 bits. Row 3 is the translation and is added
        // unshifted.
        output[i].x = ((dx * m[0][0]) >> 14) + ((dy * m[1][0]) >> 14) + ((dz * m[2][0]) >> 14) + m[3][0];
        output[i].y = ((dx * m[0][1]) >> 14) + ((dy * m[1][1]) >> 14) + ((dz * m[2][1]) >> 14) + m[3][1];
        output[i].z = ((dx * m[0][2]) >> 14) + ((dy * m[1][2]) >> 14) + ((dz * m[2][2]) >> 14) + m[3][2];
    }
}

void odf_deform_points_deform_float(coord3* points, int32_t* indexes, int32_t count, coord3* output,
                                    coord3* origin, float (*m)[4])
{
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = indexes[n];
        // Taking off the origin makes the point relative to its joint, so the matrix turns it
        // about the joint and row 3 then places it. The result goes to the point's own index, not
        // to n, so the output keeps the order of the points.
        const float x = points[i].x - origin->x, y = points[i].y - origin->y, z = points[i].z - origin->z;
        output[i].x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        output[i].y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        output[i].z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }
}

int32_t odf_object_deform_range_deform_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                         SKQ_JOINT_INFO_TYPE_STRUCT** entry_cursor,
                                         gm_3d_point_type** output_cursor, uq_quaternion* pose)
{
    const int32_t lists = odf_object_deform_joint_count_get_f(object);
    const int32_t point_count = o3_object_points_count_get_f(object);
    // The base of the output stays fixed during the loop because the points are stored by index.
    // The caller's cursor moves only at the end, by the number of points moved; that equals the
    // object's point count when the lists name each point once.
    gm_3d_point_type* output = *output_cursor;
    int32_t written = 0;
    UN_COORD3 origin = {0, 0, 0};
    o3_object_unit_points_lock(object);
    UN_COORD3* points = o3_object_unit_points_get_f(object);
    for (int32_t i = 0; i < lists; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT entry = **entry_cursor;
        // The push comes before the entry's own move, so a later pop_count can bring back the
        // matrix from before it. Translating before rotating makes the joint turn about its own
        // place.
        if (entry.push) um_push();
        um_translate(entry.unit_offset.x, entry.unit_offset.y, entry.unit_offset.z);
        // An entry with a negative id has no pose and only translates. The pose is indexed by
        // joint id and has to be given here, while the float version also takes null.
        if (entry.id >= 0) {
            uq_quaternion rotation = pose[entry.id];
            uq_multmatrix(&rotation);
        }
        DT_DATA_HEADER_TYPE_STRUCT** list = nullptr;
        // The position named by the entry is preferred. With -1, or when no usable list is there,
        // the list is looked up by joint id instead.
        if (entry.transforms_index != -1) list = odf_object_deform_hndl_get_f(object, entry.transforms_index);
        if (!list) list = odf_object_deform_hndl_get_by_id_f(object, entry.id);
        if (list) {
            int16_t matrix[4][4];
            um_get(matrix);
            // The origin is the joint's place in the unposed object, measured from the first
            // joint, whose own offset is left out. With lists found for both, later offsets of y
            // 4096 and 2048 give origins at 4096 and then 6144.
            if (i > 0) {
                origin.x = int16_t(origin.x + entry.unit_offset.x);
                origin.y = int16_t(origin.y + entry.unit_offset.y);
                origin.z = int16_t(origin.z + entry.unit_offset.z);
            }
            const int32_t count = dt_data_element_count_get_f(list);
            if (count > 0 && points) {
                dt_data_lock(list);
                int32_t* indexes = odf_indexes(list);
                // A list read from a damaged file may name points the object does not have.
                if (odf_indexes_fit(indexes, count, point_count)) {
                    odf_deform_points_deform(points, indexes, count, output, &origin, matrix);
                    written += count;
                }
                dt_data_unlock(list);
            }
        }
        // Several levels can be dropped at once. This waits until the list is done, because its
        // points need the joint's matrix.
        if (entry.pop_count != 0) um_top_of_stack_set(int16_t(um_top_of_stack_get_f() - entry.pop_count));
        ++*entry_cursor;
    }
    o3_object_unit_points_unlock(object);
    *output_cursor += written;
    return written;
}

int32_t odf_object_deform_range_deform_float_f(DT_DATA_HEADER_TYPE_STRUCT** directory, coord3* source,
                                               SKQ_JOINT_INFO_TYPE_STRUCT** entry_cursor,
                                               coord3** output_cursor, uq_quaternion* pose,
                                               float scale)
{
    // A record that is not a directory gives no lists: nothing is moved and both cursors stay
    // where they were.
    const int32_t lists = dt_data_is_directory_f(directory) ? (*directory)->element_count : 0;
    coord3* output = *output_cursor;
    int32_t written = 0;
    coord3 origin = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < lists; ++i) {
        const SKQ_JOINT_INFO_TYPE_STRUCT entry = **entry_cursor;
        if (entry.push) mx_push();
        // The first and last lists lie outside the stretches between joints, so they add no offset
        // or rotation of their own and use the matrix and origin as they stand.
        const bool end_list = i == 0 || i == lists - 1;
        if (!end_list) {
            // The offsets are scaled just as in odf_draw_transform_setup_float_f. Both need the
            // same scale, or the origin no longer falls on the slab bounds.
            const coord3 offset = {float(entry.unit_offset.x) / 16384.0f * scale,
                                   float(entry.unit_offset.y) / 16384.0f * scale,
                                   float(entry.unit_offset.z) / 16384.0f * scale};
            mx_translate(offset.x, offset.y, offset.z);
            // Without a pose the joints are only translated, which leaves the range unbent.
            if (pose && entry.id >= 0) {
                quaternion rotation;
                uq_convert_unit_to_float(&rotation, &pose[entry.id]);
                float matrix[4][4];
                qt_to_mx(matrix, &rotation);
                mx_multiply(matrix);
            }
            origin.x += offset.x;
            origin.y += offset.y;
            origin.z += offset.z;
        }
        DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(directory, i);
        const int32_t count = odf_is_list(list) ? dt_data_element_count_get_f(list) : 0;
        if (count > 0) {
            float matrix[4][4];
            mx_get(matrix);
            dt_data_lock(list);
            // The indexes are used without a range test, so source and output must be at least as
            // long as the point array the directory was built from.
            odf_deform_points_deform_float(source, odf_indexes(list), count, output, &origin, matrix);
            dt_data_unlock(list);
            written += count;
        }
        if (entry.pop_count > 0 && i != lists - 1)
            mx_top_of_stack_set(int16_t(mx_top_of_stack_get_f() - entry.pop_count));
        // An entry is used up for each list, even an empty or unusable one, which keeps entries
        // and lists in step.
        ++*entry_cursor;
    }
    *output_cursor += written;
    return written;
}
