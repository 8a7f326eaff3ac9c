// Part objects: creation, presence tests, counts, geometry lists, points, boxes and the
// transforms of the unit geometry. Children are found by position and used only when
// they hold elements of the size their position calls for, so a part object read from a
// file with a foreign record at a position is treated as lacking that child.
#include "pob_part_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dt_data_growth.h"
#include "em_error_mgr.h"
#include "pob_part_object_faces.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"
#include "uq_quaternion.h"

namespace {

// Builds, measures and transforms part objects: a directory record holds two boxes in its fixed
// part, and its children hold float points, 16-bit unit points, contours, outlines and the lists
// that cut those points into runs. Lookups go through o3_array, and an o3_list_place lets the
// three lists share one set of helpers. A builder sizes the point arrays, adds elements by first
// point index, then runs the point count setters, since a new element's stored count is 0.
// o3_object_unitize derives the unit points from the float ones; the later transforms change unit
// arrays and boxes but leave the float points alone.
constexpr int32_t kFixedSize = int32_t(sizeof(O3_OBJECT_3D_TYPE));
constexpr int32_t kGeomSize = int32_t(sizeof(O3_OBJECT_GEOM_TYPE));
constexpr int32_t kPointSize = int32_t(sizeof(COORD3));
constexpr int32_t kUnitSize = int32_t(sizeof(UN_COORD3));
// The unit value of 1.0. A 16-bit coordinate therefore spans -2.0 up to just under 2.0, as 32767 /
// 16384 is about 1.9999; results beyond that wrap in o3_low16.
constexpr double kUnit = 16384.0;

// A list and the point array it indexes.
struct o3_list_place {
    // Both fields are child positions in the object's directory, not element indexes.
    int32_t list;
    int32_t points;  // -1: the geometry list, whose points are counted by the object
};
// The -1 sends o3_list_points_total to o3_object_points_count_get_f, which can fall back from the
// unit points to the float points; contours and outlines have one point array each and name it
// directly.
constexpr o3_list_place kGeomList = {O3_POSITION_GEOM_INFO, -1};
constexpr o3_list_place kContourList = {O3_POSITION_CONTOUR_GEOM_INFO, O3_POSITION_CONTOUR_POINTS};
constexpr o3_list_place kOutlineList = {O3_POSITION_OUTLINE_GEOM_INFO, O3_POSITION_OUTLINE_POINTS};

// Only reports. The caller picks its own failure result afterwards: true from the functions that
// set or add, and 0, -1, null or false from those that return a value.
void o3_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// Counts children of whatever shape, including foreign ones and ones appended after the object's
// own arrays, so a high count alone does not prove that a given child is usable.
int32_t o3_child_count(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_is_directory_f(object) ? (*object)->element_count : 0;
}

// The child at `position` when it is a plain array of `element_size` elements.
DT_DATA_HEADER_TYPE_STRUCT** o3_array(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t position,
                                      int32_t element_size)
{
    if (!dt_data_is_directory_f(object)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(object, position);
    // The kind is tested besides the size, so that a nested directory whose slots happen to have
    // the wanted size is not read as plain geometry.
    if (!child || (*child)->element_size != element_size ||
        (*child)->element_kind != DT_ELEMENT_KIND_GENERIC)
        return nullptr;
    return child;
}

DT_DATA_HEADER_TYPE_STRUCT** o3_list(O3_OBJECT_3D_TYPE_STRUCT** object, o3_list_place place)
{
    return o3_array(object, place.list, kGeomSize);
}

DT_DATA_HEADER_TYPE_STRUCT** o3_unit_array(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t position)
{
    return o3_array(object, position, kUnitSize);
}

DT_DATA_HEADER_TYPE_STRUCT** o3_float_points(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_array(object, O3_POSITION_POINTS, kPointSize);
}

// The object's fixed part, or null when the record is too short to hold the boxes.
char* o3_fixed(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    // Both the stated fixed size and the real record size must cover the boxes, because they are
    // reached by offset from the start of the record and a damaged file may state one without
    // having the other.
    if (!object || (*object)->fixed_size < kFixedSize || (*object)->size < kFixedSize)
        return nullptr;
    return reinterpret_cast<char*>(*object);
}

// Either output may be null when the caller wants one box only. Without a usable fixed part the
// result is zeros, so callers can compute with it without a check of their own.
void o3_boxes_get(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* box, UN_COORD3* unit_box)
{
    char* fixed = o3_fixed(object);
    if (box) {
        if (fixed)
            std::memcpy(box, fixed + offsetof(O3_OBJECT_3D_TYPE, bounds), 2 * sizeof(COORD3));
        else
            std::memset(box, 0, 2 * sizeof(COORD3));
    }
    if (unit_box) {
        if (fixed)
            std::memcpy(unit_box, fixed + offsetof(O3_OBJECT_3D_TYPE, unit_bounds),
                        2 * sizeof(UN_COORD3));
        else
            std::memset(unit_box, 0, 2 * sizeof(UN_COORD3));
    }
}

// Stores the two corners as given, without ordering them, and does nothing when the record has no
// room for the boxes.
void o3_box_put(O3_OBJECT_3D_TYPE_STRUCT** object, const COORD3* box)
{
    if (char* fixed = o3_fixed(object))
        std::memcpy(fixed + offsetof(O3_OBJECT_3D_TYPE, bounds), box, 2 * sizeof(COORD3));
}

void o3_unit_box_put(O3_OBJECT_3D_TYPE_STRUCT** object, const UN_COORD3* box)
{
    if (char* fixed = o3_fixed(object))
        std::memcpy(fixed + offsetof(O3_OBJECT_3D_TYPE, unit_bounds), box, 2 * sizeof(UN_COORD3));
}

// ---- list elements ----

bool o3_element_read(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element, O3_OBJECT_GEOM_TYPE* out)
{
    // A missing list and an index out of range both give false without a report, which lets
    // o3_element_points_count probe one element past the end. The element is copied out, so no
    // pointer into the list outlives the call.
    if (!list || element < 0 || element >= (*list)->element_count) return false;
    std::memcpy(out, dt_data_element_index_ptr_get_f(list, element), sizeof *out);
    return true;
}

// Checks nothing: the element must exist. The callers here establish that by reading the same
// element first.
void o3_element_write(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element,
                      const O3_OBJECT_GEOM_TYPE& in)
{
    std::memcpy(dt_data_element_index_ptr_get_f(list, element), &in, sizeof in);
}

// The element, or a parameter error when the list lacks it.
bool o3_element_get(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element, O3_OBJECT_GEOM_TYPE* out)
{
    if (o3_element_read(list, element, out)) return true;
    o3_parameter_error();
    return false;
}

// Everything besides kind and first point starts at zero, including the stored point count, which
// stays 0 until one of the point count setters has run over the list.
O3_OBJECT_GEOM_TYPE o3_element_new(int32_t point_index, char kind)
{
    O3_OBJECT_GEOM_TYPE element{};
    element.kind = kind;
    element.point_index = point_index;
    return element;
}

// True means failure, and a missing list counts as one. The point index is stored unchecked;
// o3_object_verify_f is what tests runs against the point array.
bool o3_element_append(O3_OBJECT_3D_TYPE_STRUCT** object, o3_list_place place,
                       int32_t point_index, char kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, place);
    if (!list) {
        o3_parameter_error();
        return true;
    }
    O3_OBJECT_GEOM_TYPE element = o3_element_new(point_index, kind);
    return dt_data_elements_insert_e(list, &element, -1, 1);
}

// Contour and outline runs end at the size of their own point array, geometry runs at the object's
// point count.
int32_t o3_list_points_total(O3_OBJECT_3D_TYPE_STRUCT** object, o3_list_place place)
{
    if (place.points < 0) return o3_object_points_count_get_f(object);
    return dt_data_element_count_get_f(o3_unit_array(object, place.points));
}

// Points of one element: up to the next element's first point, or for the last element
// to the end of the point array; runs out of order or past the end count 0.
int32_t o3_element_points_count(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element, int32_t total)
{
    // With first points 0, 4 and 10 and a total of 12, the elements get 4, 6 and 2 points. If the
    // second started at 4 but the third at 3, the second would get 0.
    O3_OBJECT_GEOM_TYPE current, next;
    if (!o3_element_read(list, element, &current)) return 0;
    int64_t end = o3_element_read(list, element + 1, &next) ? next.point_index : total;
    return int32_t(std::max<int64_t>(0, end - current.point_index));
}

// Works the count out from the first point indexes and ignores the stored point_count, so it is
// right even before the point count setters have run.
int32_t o3_list_points_count_get(O3_OBJECT_3D_TYPE_STRUCT** object, o3_list_place place,
                                 int32_t element)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, place);
    if (!list || element < 0 || element >= (*list)->element_count) {
        o3_parameter_error();
        return 0;
    }
    return o3_element_points_count(list, element, o3_list_points_total(object, place));
}

// Stores the derived counts from element `first` on; a negative `first` means the whole list. The
// result is the length of the list, not the number of elements rewritten.
int32_t o3_list_point_counts_set(O3_OBJECT_3D_TYPE_STRUCT** object, o3_list_place place, int32_t first = 0)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, place);
    if (!list) return 0;
    int32_t total = o3_list_points_total(object, place);
    int32_t count = (*list)->element_count;
    for (int32_t i = std::max(first, 0); i < count; ++i) {
        O3_OBJECT_GEOM_TYPE element;
        o3_element_read(list, i, &element);
        // Only point_count changes here, while the computation reads point_index alone, so
        // elements already rewritten do not disturb the ones still to come.
        element.point_count = o3_element_points_count(list, i, total);
        o3_element_write(list, i, element);
    }
    return count;
}

// True means failure; a missing array or a negative count is reported and leaves everything
// unchanged.
bool o3_count_set(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t count)
{
    if (!array || count < 0) {
        o3_parameter_error();
        return true;
    }
    return dt_data_element_count_set_e(array, count);
}

// Whether every element's run of points lies inside an array of `total` points.
bool o3_list_runs_inside(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t total)
{
    // A list that is not there has no runs to break the rule, so short objects without contours or
    // outlines pass.
    if (!list) return true;
    for (int32_t i = 0; i < (*list)->element_count; ++i) {
        O3_OBJECT_GEOM_TYPE element;
        o3_element_read(list, i, &element);
        // A run from point 8 with 4 points fits a total of 12 and fails at 11. The sum is taken in
        // 64 bits, since two large values from a file could overflow 32 and appear to fit.
        if (element.point_index < 0 || element.point_count < 0 ||
            int64_t(element.point_index) + element.point_count > total)
            return false;
        // A mesh is read by its rows, whatever count it states: they must fit the points.
        if (element.kind != O3_OBJECT_GEOM_KIND_POLYGON) {
            // With nu 3 and nv 5 a mesh starting at point 10 needs 25 points, even if its
            // point_count says fewer. The product is widened too, before it is compared.
            const POLY_MESH_GEOM_INFO_TYPE& mesh = element.geom_info.mesh_info;
            if (mesh.nu < 0 || mesh.nv < 0 ||
                int64_t(element.point_index) + int64_t(mesh.nu) * mesh.nv > total)
                return false;
        }
    }
    return true;
}

// A double as a 32-bit integer, truncated toward zero; values beyond the range stop at
// its ends and NaN gives 0, so no conversion is undefined.
int32_t o3_to_int32(double value)
{
    // NaN is the one value that differs from itself, and it would slip through both range tests
    // below.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return int32_t(value);
}

// A 32-bit result stored in a 16-bit field keeps its low 16 bits.
int16_t o3_low16(int64_t value)
{
    // Values wrap instead of stopping at the ends: 40000 becomes 40000 - 65536 = -25536. Going
    // through unsigned types makes the masking well defined for negative input.
    return int16_t(uint16_t(uint64_t(value) & 0xFFFF));
}

// The offsets are already in units, 16384 to 1.0. The sums are 64-bit because an offset may have
// been clamped to the very end of the 32-bit range.
void o3_unit_translate(UN_COORD3& point, const int32_t* d)
{
    point.x = o3_low16(int64_t(point.x) + d[0]);
    point.y = o3_low16(int64_t(point.y) + d[1]);
    point.z = o3_low16(int64_t(point.z) + d[2]);
}

// Amounts to value times factor, cut toward zero: 8192 by 1.5 gives 12288 and -3 by 0.5 gives -1.
// A result past 16 bits wraps, so 24576 by 2 gives 49152, stored as -16384.
int16_t o3_unit_scaled(int16_t value, float factor)
{
    return o3_low16(o3_to_int32(double(value) / kUnit * double(factor) * kUnit));
}

void o3_unit_scale(UN_COORD3& point, const coord3& s)
{
    point.x = o3_unit_scaled(point.x, s.x);
    point.y = o3_unit_scaled(point.y, s.y);
    point.z = o3_unit_scaled(point.z, s.z);
}

// Runs `change` over every point of a unit array, the array locked.
template <typename Change>
int32_t o3_unit_points_each(DT_DATA_HEADER_TYPE_STRUCT** array, Change change)
{
    // A missing array counts as no points, which lets the part object transforms run over objects
    // that lack contours or outlines.
    if (!array) return 0;
    int32_t count = (*array)->element_count;
    // The element pointer is taken after the lock and dropped before the unlock, since it leads
    // straight into the array's storage.
    dt_data_lock(array);
    auto* points = reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(array, 0));
    for (int32_t i = 0; i < count; ++i) change(points[i]);
    dt_data_unlock(array);
    return count;
}

// The three unit arrays the transforms change: outline, contour and geometry points.
constexpr int32_t kTransformed[] = {O3_POSITION_OUTLINE_POINTS, O3_POSITION_CONTOUR_POINTS,
                                    O3_POSITION_UNIT_POINTS};

// Divides by the scale and converts to units: 2.5 with scale 10 is 0.25, stored as 4096. A value
// twice the scale gives 32768 and wraps to -32768, so the scale must keep the geometry below 2.0.
int16_t o3_unitized(float value, double scale)
{
    return o3_low16(o3_to_int32(double(value) / scale * kUnit));
}

} // namespace

// ---- creation and presence ----

O3_OBJECT_3D_TYPE_STRUCT** o3_object_create_f()
{
    struct child_shape {
        int32_t kind;
        int32_t element_size;
    };
    // Row i becomes child i, so the order of the rows is the order of the child positions. The
    // size table in o3_object_verify_f has to follow the same order, or newly made objects would
    // be reported as damaged.
    static const child_shape children[O3_POSITION_COUNT] = {
        {O3_DATA_KIND_GEOM_INFO, kGeomSize},
        {O3_DATA_KIND_POINTS, kPointSize},
        {O3_DATA_KIND_UNIT_POINTS, kUnitSize},
        {O3_DATA_KIND_CONTOUR_POINTS, kUnitSize},
        {O3_DATA_KIND_CONTOUR_GEOM_INFO, kGeomSize},
        {O3_DATA_KIND_OUTLINE_POINTS, kUnitSize},
        {O3_DATA_KIND_OUTLINE_GEOM_INFO, kGeomSize},
    };
    O3_OBJECT_3D_TYPE_STRUCT** object = dt_data_create_without_template_f(
        O3_DATA_KIND_OBJECT, kFixedSize, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    if (!object) return nullptr;
    // The children go into their slots in one insertion: adding them one by one resized
    // the directory once per child, for every part object of every figure made.
    DT_DATA_HEADER_TYPE_STRUCT** made[O3_POSITION_COUNT] = {};
    // The directory stores handle numbers rather than pointers, so the numbers are gathered here
    // for the one insertion below.
    uint32_t slots[O3_POSITION_COUNT] = {};
    bool whole = true;
    for (int32_t i = 0; i < O3_POSITION_COUNT && whole; ++i) {
        made[i] = dt_data_create_without_template_f(children[i].kind, DT_DATA_SMALL_HEADER_SIZE,
                                                    children[i].element_size, DT_ELEMENT_KIND_GENERIC);
        // The first child that cannot be made ends the loop, leaving the later entries of `made`
        // null for the cleanup.
        whole = made[i] != nullptr;
        if (whole) slots[i] = mm_handle_number_get_f(dt_data_mm_hndl(made[i]));
    }
    // The insertion returns true on failure. Nothing partial is handed out: the children made so
    // far are disposed, then the directory, and the caller gets null.
    if (!whole || dt_data_elements_insert_e(object, slots, 0, O3_POSITION_COUNT)) {
        for (DT_DATA_HEADER_TYPE_STRUCT** child : made)
            if (child) dt_data_dispose(child);
        dt_data_dispose(object);
        return nullptr;
    }
    return object;
}

// Asks only whether the directory reaches the unit points' slot, not whether there are points or
// elements, so it is already true for an empty object fresh from o3_object_create_f.
bool o3_object_geom_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_child_count(object) > 2;
}

// Unlike the geometry test this also needs at least one element in the list, so a newly made
// object has no contours although its contour children exist.
bool o3_object_contours_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_child_count(object) > 4 && o3_object_contour_geom_count_get_f(object) > 0;
}

bool o3_object_outline_exists_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_child_count(object) > 6 && o3_object_outline_geom_count_get_f(object) > 0;
}

// Empties the float array but keeps the child in its slot, because removing it would shift every
// later child to a wrong position. The object's point count still comes from the unit points. True
// means failure.
bool o3_object_floating_point_geometry_remove(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_count_set(o3_float_points(object), 0);
}

// Checks the record first, then the children's element sizes, then the runs, each stage only if
// the one before passed. The run check uses the stored point counts, so the count setters must
// have run before this call.
bool o3_object_verify_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    bool sound = dt_data_is_directory_f(object) && o3_fixed(object) != nullptr;
    // A child that is there must have its position's element size.
    static const int32_t sizes[O3_POSITION_COUNT] = {kGeomSize, kPointSize, kUnitSize, kUnitSize,
                                                     kGeomSize, kUnitSize, kGeomSize};
    // Fewer children than positions are accepted, since older or smaller objects may lack the last
    // ones, and children past the known positions, such as a deformation directory, are not
    // examined.
    for (int32_t i = 0; sound && i < O3_POSITION_COUNT && i < o3_child_count(object); ++i)
        if (!o3_array(object, i, sizes[i])) sound = false;
    if (sound) {
        sound = o3_list_runs_inside(o3_list(object, kGeomList), o3_object_points_count_get_f(object)) &&
                o3_list_runs_inside(o3_list(object, kContourList),
                                    o3_object_contour_points_count_get_f(object)) &&
                o3_list_runs_inside(o3_list(object, kOutlineList),
                                    o3_object_outline_points_count_get_f(object));
    }
    // However many defects there are, one message is reported for the object.
    if (!sound) em_error_report_with_string_resource(RSC_TEXT_PART_OBJECT_DAMAGED);
    return sound;
}

// ---- counts ----

int32_t o3_object_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(o3_list(object, kGeomList));
}

int32_t o3_object_contour_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(o3_list(object, kContourList));
}

int32_t o3_object_outline_geom_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(o3_list(object, kOutlineList));
}

int32_t o3_object_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    // The unit array decides whenever it is usable, even when it is empty; the float array counts
    // only if there is no such child. That keeps the count right after the float points were
    // removed.
    if (DT_DATA_HEADER_TYPE_STRUCT** unit = o3_unit_array(object, O3_POSITION_UNIT_POINTS))
        return (*unit)->element_count;
    return dt_data_element_count_get_f(o3_float_points(object));
}

int32_t o3_object_contour_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(o3_unit_array(object, O3_POSITION_CONTOUR_POINTS));
}

int32_t o3_object_outline_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(o3_unit_array(object, O3_POSITION_OUTLINE_POINTS));
}

// Resizes the float and unit points together, so that index i means the same point in both. The
// float array is required, the unit array optional. True means failure.
bool o3_object_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_float_points(object);
    if (!points || count < 0) {
        o3_parameter_error();
        return true;
    }
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3_unit_array(object, O3_POSITION_UNIT_POINTS);
    int32_t old_count = (*points)->element_count;
    // Comparing error counts around each resize tells a failure of that resize from an error that
    // was reported earlier.
    int16_t errors_before = em_error_count_get_f();
    // Shapes are appended one after another (a joint may carry thousands of bones): the
    // arrays grow with room to spare.
    dt_data_element_count_grow_e(points, count);
    // The unit array has not been touched yet, so there is nothing to undo at this point.
    if (em_error_count_get_f() != errors_before) return true;
    if (unit) {
        dt_data_element_count_grow_e(unit, count);
        // Both arrays keep one count: a failed second resize undoes the first.
        if (em_error_count_get_f() != errors_before) dt_data_element_count_set_e(points, old_count);
    }
    return em_error_occurred_f();
}

// Contour points, like outline points, have no float twin, so one array is resized and no rollback
// is needed.
bool o3_object_contour_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count)
{
    return o3_count_set(o3_unit_array(object, O3_POSITION_CONTOUR_POINTS), count);
}

bool o3_object_outline_points_count_set_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t count)
{
    return o3_count_set(o3_unit_array(object, O3_POSITION_OUTLINE_POINTS), count);
}

int32_t o3_object_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element)
{
    return o3_list_points_count_get(object, kGeomList, element);
}

int32_t o3_object_contour_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                  int32_t element)
{
    return o3_list_points_count_get(object, kContourList, element);
}

int32_t o3_object_outline_geom_points_count_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                  int32_t element)
{
    return o3_list_points_count_get(object, kOutlineList, element);
}

// Call it after points or elements were added: the stored counts do not follow such changes by
// themselves, and o3_object_verify_f relies on them.
int32_t o3_object_geom_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_list_point_counts_set(object, kGeomList);
}

// For callers that append to a long list: elements before `first_element` keep their stored
// counts, which avoids a pass over the whole list for each addition.
int32_t o3_object_geom_point_count_set_from(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t first_element)
{
    return o3_list_point_counts_set(object, kGeomList, first_element);
}

int32_t o3_object_contour_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_list_point_counts_set(object, kContourList);
}

int32_t o3_object_outline_point_count_set(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_list_point_counts_set(object, kOutlineList);
}

// ---- geometry lists ----

bool o3_object_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index, char kind)
{
    // True means failure. The element's run ends where the next element's begins, so elements are
    // to be added in ascending order of their first points; one that starts before its predecessor
    // leaves that one with 0 points.
    return o3_element_append(object, kGeomList, point_index, kind);
}

bool o3_object_contour_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index)
{
    return o3_element_append(object, kContourList, point_index, 0);
}

bool o3_object_outline_geom_add_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t point_index)
{
    return o3_element_append(object, kOutlineList, point_index, 0);
}

// Adds n elements in one growth and returns the index of the first, to be filled by
// o3_object_geom_set. With 5 elements and n 3 it returns 5 and the list holds 8; n 0 returns the
// present length; failure gives -1.
int32_t o3_object_geom_allocate_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t n)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, kGeomList);
    if (!list || n < 0) {
        o3_parameter_error();
        return -1;
    }
    int32_t first = (*list)->element_count;
    int16_t errors_before = em_error_count_get_f();
    dt_data_element_count_grow_e(list, first + n);
    if (em_error_count_get_f() != errors_before || (*list)->element_count != first + n) return -1;
    // The new elements are cleared so that one not yet set reads as point 0 with count 0. With n 0
    // there is no element at `first` to point to, hence the test.
    if (n > 0)
        std::memset(dt_data_element_index_ptr_get_f(list, first), 0, size_t(n) * sizeof(O3_OBJECT_GEOM_TYPE));
    return first;
}

// Replaces the element as a whole, so its mesh info and stored count go back to zero. Set the info
// and refresh the counts after this call, not before.
void o3_object_geom_set(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int32_t point_index,
                        char kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, kGeomList);
    O3_OBJECT_GEOM_TYPE old;
    // The old value is not used; reading it is the range check that o3_element_write leaves to its
    // callers.
    if (!o3_element_get(list, element, &old)) return;
    o3_element_write(list, element, o3_element_new(point_index, kind));
}

// A missing element gives 0 along with a parameter error.
char o3_object_geom_kind_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element)
{
    O3_OBJECT_GEOM_TYPE value;
    if (!o3_element_get(o3_list(object, kGeomList), element, &value)) return 0;
    return value.kind;
}

// Copies the mesh info whatever the element's kind, so `out` must have room for a
// POLY_MESH_GEOM_INFO_TYPE. On a missing element it is left untouched.
void o3_object_geom_info_get(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, void* out)
{
    O3_OBJECT_GEOM_TYPE value;
    if (!o3_element_get(o3_list(object, kGeomList), element, &value)) return;
    std::memcpy(out, &value.geom_info.mesh_info, sizeof(POLY_MESH_GEOM_INFO_TYPE));
}

// Reads the element, changes the info and writes it back, so kind, first point and stored count
// survive.
void o3_object_geom_info_set(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, const void* in)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3_list(object, kGeomList);
    O3_OBJECT_GEOM_TYPE value;
    if (!o3_element_get(list, element, &value)) return;
    std::memcpy(&value.geom_info.mesh_info, in, sizeof(POLY_MESH_GEOM_INFO_TYPE));
    o3_element_write(list, element, value);
}

// ---- points and locks ----

coord3* o3_object_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    // The pointer leads into the array itself, and a later resize can leave it stale. Fetch it
    // again after changing the point count, and hold the matching lock during longer use.
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_float_points(object);
    return points ? reinterpret_cast<coord3*>(dt_data_element_index_ptr_get_f(points, 0)) : nullptr;
}

UN_COORD3* o3_object_unit_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_unit_array(object, O3_POSITION_UNIT_POINTS);
    return points ? reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(points, 0)) : nullptr;
}

UN_COORD3* o3_object_contour_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_unit_array(object, O3_POSITION_CONTOUR_POINTS);
    return points ? reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(points, 0)) : nullptr;
}

UN_COORD3* o3_object_outline_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_unit_array(object, O3_POSITION_OUTLINE_POINTS);
    return points ? reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(points, 0)) : nullptr;
}

coord3* o3_object_geom_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_float_points(object);
    O3_OBJECT_GEOM_TYPE value;
    if (!o3_element_get(o3_list(object, kGeomList), element, &value)) return nullptr;
    // A missing element has already been reported above, but a first point outside the array gives
    // null silently. That includes an empty run at the very end, whose index equals the count.
    if (!points || value.point_index < 0 || value.point_index >= (*points)->element_count)
        return nullptr;
    return reinterpret_cast<coord3*>(dt_data_element_index_ptr_get_f(points, value.point_index));
}

UN_COORD3* o3_object_geom_unit_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_unit_array(object, O3_POSITION_UNIT_POINTS);
    O3_OBJECT_GEOM_TYPE value;
    if (!o3_element_get(o3_list(object, kGeomList), element, &value)) return nullptr;
    // Tested against the unit array's own count, since the float array may have been emptied while
    // the unit points remain.
    if (!points || value.point_index < 0 || value.point_index >= (*points)->element_count)
        return nullptr;
    return reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(points, value.point_index));
}

namespace {

// A missing child is ignored here and in o3_unlock, so a lock and unlock pair does nothing on an
// object without that array.
void o3_lock(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    if (array) dt_data_lock(array);
}

void o3_unlock(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    if (array) dt_data_unlock(array);
}

} // namespace

// Lock and unlock each look the child up anew, so between the two calls it must stay at its
// position and keep its element size, or the unlock would miss it.
void o3_object_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_lock(o3_float_points(object));
}

void o3_object_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_unlock(o3_float_points(object));
}

void o3_object_unit_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_lock(o3_unit_array(object, O3_POSITION_UNIT_POINTS));
}

void o3_object_unit_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_unlock(o3_unit_array(object, O3_POSITION_UNIT_POINTS));
}

void o3_object_contour_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_lock(o3_unit_array(object, O3_POSITION_CONTOUR_POINTS));
}

void o3_object_contour_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_unlock(o3_unit_array(object, O3_POSITION_CONTOUR_POINTS));
}

void o3_object_outline_points_lock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_lock(o3_unit_array(object, O3_POSITION_OUTLINE_POINTS));
}

void o3_object_outline_points_unlock(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    o3_unlock(o3_unit_array(object, O3_POSITION_OUTLINE_POINTS));
}

// ---- bounds and extents ----

void o3_object_bounds_set(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* box)
{
    // Orders the corners per axis, so callers may pass any two opposite ones: (1, 0, 0) and (0, 2,
    // 0) are stored as (0, 0, 0) and (1, 2, 0).
    COORD3 ordered[2];
    ordered[0] = {std::min(box[0].x, box[1].x), std::min(box[0].y, box[1].y),
                  std::min(box[0].z, box[1].z)};
    ordered[1] = {std::max(box[0].x, box[1].x), std::max(box[0].y, box[1].y),
                  std::max(box[0].z, box[1].z)};
    o3_box_put(object, ordered);
}

void o3_object_bounds_get(O3_OBJECT_3D_TYPE_STRUCT** object, coord3* out)
{
    o3_boxes_get(object, out, nullptr);
}

// Stores the corners as they come; unlike o3_object_bounds_set it does not sort them.
void o3_object_unit_bounds_set(O3_OBJECT_3D_TYPE_STRUCT** object, const UN_COORD3* box)
{
    o3_unit_box_put(object, box);
}

void o3_object_unit_bounds_get(O3_OBJECT_3D_TYPE_STRUCT** object, UN_COORD3* out)
{
    o3_boxes_get(object, nullptr, out);
}

void o3_object_extents_get(O3_OBJECT_3D_TYPE_STRUCT** object, UN_COORD3* out)
{
    UN_COORD3 box[2];
    o3_boxes_get(object, nullptr, box);
    // Bits 0, 1 and 2 of the corner number choose the upper x, y and z. Corner 5, binary 101, has
    // the upper x, the lower y and the upper z.
    for (int i = 0; i < 8; ++i)
        out[i] = {box[i & 1].x, box[(i >> 1) & 1].y, box[(i >> 2) & 1].z};
}

void o3_object_float_extents_get(O3_OBJECT_3D_TYPE_STRUCT** object, coord3* out)
{
    COORD3 box[2];
    o3_boxes_get(object, box, nullptr);
    const COORD3& lo = box[0];
    const COORD3& hi = box[1];
    // Each z face is walked around its edge, lower z first. Corner 2 is thus upper x with upper y
    // and corner 3 lower x with upper y, the reverse of o3_object_extents_get, so corner numbers
    // of the two are not interchangeable.
    for (int face = 0; face < 2; ++face) {
        float z = face ? hi.z : lo.z;
        out[4 * face + 0] = {lo.x, lo.y, z};
        out[4 * face + 1] = {hi.x, lo.y, z};
        out[4 * face + 2] = {hi.x, hi.y, z};
        out[4 * face + 3] = {lo.x, hi.y, z};
    }
}

void o3_object_bounds_calc(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3_unit_array(object, O3_POSITION_UNIT_POINTS);
    // Without unit points there is nothing to measure, and both stored boxes stay as they were.
    if (!unit || (*unit)->element_count <= 0) return;
    int32_t count = (*unit)->element_count;
    dt_data_lock(unit);
    const auto* points = reinterpret_cast<const UN_COORD3*>(dt_data_element_index_ptr_get_f(unit, 0));
    // Starting from the first point rather than from zero keeps the box tight around geometry that
    // does not include the origin.
    UN_COORD3 box[2] = {points[0], points[0]};
    for (int32_t i = 1; i < count; ++i) {
        const UN_COORD3& p = points[i];
        box[0] = {std::min(box[0].x, p.x), std::min(box[0].y, p.y), std::min(box[0].z, p.z)};
        box[1] = {std::max(box[1].x, p.x), std::max(box[1].y, p.y), std::max(box[1].z, p.z)};
    }
    dt_data_unlock(unit);
    o3_object_unit_bounds_set(object, box);
    // The float box is derived from the unit box, 8192 giving 0.5, and not from the float points.
    // It therefore ends up in the scale of the unit geometry, whatever scale it had before.
    COORD3 float_box[2];
    for (int k = 0; k < 2; ++k)
        float_box[k] = {float(box[k].x / kUnit), float(box[k].y / kUnit), float(box[k].z / kUnit)};
    o3_object_bounds_set(object, float_box);
}

// Measures the stored float box, so it is only as current as the last bounds update; an object
// without a usable fixed part has size 0 on the three axes.
void o3_object_size_get(O3_OBJECT_3D_TYPE_STRUCT** object, double size[3])
{
    COORD3 box[2];
    o3_boxes_get(object, box, nullptr);
    size[0] = double(box[1].x) - box[0].x;
    size[1] = double(box[1].y) - box[0].y;
    size[2] = double(box[1].z) - box[0].z;
}

bool o3_object_sizes_alike(const double a[3], const double b[3])
{
    // Allows a difference of up to a fifth of the smaller size per axis: 10 and 12 are alike, 10
    // and 12.5 are not. A flat axis of size 0 matches only another of size 0.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > std::min(a[k], b[k]) / 5.0) return false;
    return true;
}

// Compares box sizes alone; position, points and elements play no part.
bool o3_object_compare(O3_OBJECT_3D_TYPE_STRUCT** a, O3_OBJECT_3D_TYPE_STRUCT** b)
{
    double ea[3], eb[3];
    o3_object_size_get(a, ea);
    o3_object_size_get(b, eb);
    return o3_object_sizes_alike(ea, eb);
}

// ---- transforms ----

int32_t o3_object_points_translate(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const coord3* delta)
{
    // The offset is turned into units once, 0.25 giving 4096, so that the points move by the same
    // whole number and keep their distances.
    const int32_t d[3] = {o3_to_int32(double(delta->x) * kUnit), o3_to_int32(double(delta->y) * kUnit),
                          o3_to_int32(double(delta->z) * kUnit)};
    return o3_unit_points_each(points, [&](UN_COORD3& p) { o3_unit_translate(p, d); });
}

// Results are cut toward zero and replace the old coordinates, so scaling down and up again does
// not restore the points exactly.
int32_t o3_object_points_scale(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const coord3* factors)
{
    const coord3 s = *factors;
    return o3_unit_points_each(points, [&](UN_COORD3& p) { o3_unit_scale(p, s); });
}

void o3_object_points_rotate(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const quaternion* q)
{
    if (!points) return;
    quaternion rotation = *q;
    uq_quaternion unit_rotation;
    uq_convert_float_to_unit(&unit_rotation, &rotation);
    int32_t count = (*points)->element_count;
    dt_data_lock(points);
    auto* p = reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(points, 0));
    // The fixed-point rotation takes at most a 16-bit count of points per call.
    constexpr int32_t kChunk = 32000;
    for (int32_t first = 0; first < count; first += kChunk) {
        // 70000 points go in runs of 32000, 32000 and 6000, each small enough for a signed 16-bit
        // count. The result is written over the source points.
        int16_t n = int16_t(std::min(kChunk, count - first));
        uq_xform(&unit_rotation, p + first, n, p + first);
    }
    dt_data_unlock(points);
}

void o3_part_object_translate(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* delta)
{
    for (int32_t position : kTransformed)
        o3_object_points_translate(o3_unit_array(object, position), delta);
    // The same conversion as in o3_object_points_translate, so the unit box moves by exactly as
    // much as the unit points. The float box takes the offset unrounded.
    const int32_t d[3] = {o3_to_int32(double(delta->x) * kUnit), o3_to_int32(double(delta->y) * kUnit),
                          o3_to_int32(double(delta->z) * kUnit)};
    COORD3 box[2];
    UN_COORD3 unit_box[2];
    o3_boxes_get(object, box, unit_box);
    for (int k = 0; k < 2; ++k) {
        o3_unit_translate(unit_box[k], d);
        box[k] = {box[k].x + delta->x, box[k].y + delta->y, box[k].z + delta->z};
    }
    o3_box_put(object, box);
    o3_unit_box_put(object, unit_box);
}

void o3_part_object_scale(O3_OBJECT_3D_TYPE_STRUCT** object, const coord3* factors)
{
    for (int32_t position : kTransformed)
        o3_object_points_scale(o3_unit_array(object, position), factors);
    COORD3 box[2];
    UN_COORD3 unit_box[2];
    o3_boxes_get(object, box, unit_box);
    // The corners keep their places: a negative factor leaves them crossed until the
    // next recompute.
    for (int k = 0; k < 2; ++k) {
        // The unit corners pass through the same rounding as the points, so with positive factors
        // and no wrap the box still touches the outermost points.
        o3_unit_scale(unit_box[k], *factors);
        box[k] = {box[k].x * factors->x, box[k].y * factors->y, box[k].z * factors->z};
    }
    o3_box_put(object, box);
    o3_unit_box_put(object, unit_box);
}

void o3_part_object_rotate(O3_OBJECT_3D_TYPE_STRUCT** object, const quaternion* q)
{
    for (int32_t position : kTransformed) o3_object_points_rotate(o3_unit_array(object, position), q);
    // A turned box is no longer aligned with the axes, so both boxes are measured again from the
    // unit points; contour and outline points do not enter into it.
    o3_object_bounds_calc(object);
}

void o3_object_unitize(O3_OBJECT_3D_TYPE_STRUCT** object, double scale)
{
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3_unit_array(object, O3_POSITION_UNIT_POINTS);
    DT_DATA_HEADER_TYPE_STRUCT** points = o3_float_points(object);
    if (!unit || !points) {
        em_error_report_with_string("Internal Error");
        return;
    }
    // A zero or broken scale would fill the geometry with undefined values.
    if (!std::isfinite(scale) || scale == 0.0) {
        o3_parameter_error();
        return;
    }
    // The unit box comes from the stored float box, not from the points, so the float bounds must
    // be set before this call.
    COORD3 box[2];
    o3_boxes_get(object, box, nullptr);
    UN_COORD3 unit_box[2];
    for (int k = 0; k < 2; ++k)
        unit_box[k] = {o3_unitized(box[k].x, scale), o3_unitized(box[k].y, scale),
                       o3_unitized(box[k].z, scale)};
    o3_object_unit_bounds_set(object, unit_box);
    // The shorter array limits the conversion. If the float points were removed, no point is
    // converted and the existing unit points stay, though the unit box has been rewritten.
    int32_t count = std::min((*points)->element_count, (*unit)->element_count);
    // Both arrays are locked before either pointer is taken, because the loop reads from one while
    // it writes to the other.
    dt_data_lock(points);
    dt_data_lock(unit);
    const auto* from = reinterpret_cast<const COORD3*>(dt_data_element_index_ptr_get_f(points, 0));
    auto* to = reinterpret_cast<UN_COORD3*>(dt_data_element_index_ptr_get_f(unit, 0));
    for (int32_t i = 0; i < count; ++i)
        to[i] = {o3_unitized(from[i].x, scale), o3_unitized(from[i].y, scale),
                 o3_unitized(from[i].z, scale)};
    dt_data_unlock(unit);
    dt_data_unlock(points);
}
