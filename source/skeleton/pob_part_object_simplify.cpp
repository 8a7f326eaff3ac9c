// Outline clean-up: a section through a part object arrives as many short polylines,
// some closed, some running out and back over their own points. These operations open
// the closed ones, cut the retraced halves and join polylines whose ends meet within a
// tolerance, so that an outline is drawn as few long strokes.
//
// Every edit keeps the list in step with its points: when one element's run grows or
// shrinks, each element that starts after it moves by the same number of points. A run
// that does not lie inside the point array (a damaged list) is left alone.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"

namespace {

void o3s_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// Whether the two records are a list of geometry elements and an array of unit points.
bool o3s_arrays_ok(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points)
{
    return list && points && (*list)->element_kind == DT_ELEMENT_KIND_GENERIC &&
           (*list)->element_size == int32_t(sizeof(O3_OBJECT_GEOM_TYPE)) &&
           (*points)->element_kind == DT_ELEMENT_KIND_GENERIC &&
           (*points)->element_size == int32_t(sizeof(UN_COORD3));
}

int32_t o3s_count(DT_DATA_HEADER_TYPE_STRUCT** list)
{
    return list ? (*list)->element_count : 0;
}

bool o3s_element_read(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element, O3_OBJECT_GEOM_TYPE* out)
{
    if (element < 0 || element >= (*list)->element_count) return false;
    std::memcpy(out, dt_data_element_index_ptr_get_f(list, element), sizeof *out);
    return true;
}

void o3s_element_write(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                       const O3_OBJECT_GEOM_TYPE& in)
{
    std::memcpy(dt_data_element_index_ptr_get_f(list, element), &in, sizeof in);
}

// The element when the arrays are what they should be and its run lies inside the points.
bool o3s_run_get(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                 O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, O3_OBJECT_GEOM_TYPE* out)
{
    if (!o3s_arrays_ok(list, points) || !o3s_element_read(list, element, out)) return false;
    return out->point_index >= 0 && out->point_count >= 0 &&
           int64_t(out->point_index) + out->point_count <= (*points)->element_count;
}

UN_COORD3 o3s_point(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int32_t index)
{
    UN_COORD3 point;
    std::memcpy(&point, dt_data_element_index_ptr_get_f(points, index), sizeof point);
    return point;
}

bool o3s_same(const UN_COORD3& a, const UN_COORD3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool o3s_near(const UN_COORD3& a, const UN_COORD3& b, int16_t tolerance)
{
    return std::abs(int32_t(a.x) - b.x) <= tolerance && std::abs(int32_t(a.y) - b.y) <= tolerance &&
           std::abs(int32_t(a.z) - b.z) <= tolerance;
}

// Moves every element other than `element` that starts after `start` by `delta` points.
void o3s_followers_move(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element, int32_t start,
                        int32_t delta)
{
    for (int32_t i = 0; i < (*list)->element_count; ++i) {
        O3_OBJECT_GEOM_TYPE other;
        o3s_element_read(list, i, &other);
        if (i == element || other.point_index <= start) continue;
        other.point_index += delta;
        o3s_element_write(list, i, other);
    }
}

} // namespace

void o3s_geom_points_remove(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element, int32_t first,
                            int32_t count, O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run) || first < 0 || count < 0 ||
        int64_t(first) + count > run.point_count) {
        o3s_parameter_error();
        return;
    }
    if (count == 0) return;
    dt_data_element_deallocate_e(points, run.point_index + first, count);
    run.point_count -= count;
    o3s_element_write(list, element, run);
    o3s_followers_move(list, element, run.point_index, -count);
}

void o3s_geom_remove(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                     O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run)) {
        o3s_parameter_error();
        return;
    }
    o3s_geom_points_remove(list, element, 0, run.point_count, points);
    dt_data_element_delete_e(list, element);
}

bool o3_geom_points_insert_e(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                             O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, const UN_COORD3* in,
                             int32_t count)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run) || count < 0 || (count > 0 && !in)) {
        o3s_parameter_error();
        return true;
    }
    if (count == 0) return em_error_occurred_f();
    int16_t errors_before = em_error_count_get_f();
    dt_data_elements_insert_e(points, in, run.point_index + run.point_count, count);
    if (em_error_count_get_f() != errors_before) return true;
    run.point_count += count;
    o3s_element_write(list, element, run);
    o3s_followers_move(list, element, run.point_index, count);
    return em_error_occurred_f();
}

void o3_geom_start_point_get(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                             O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, UN_COORD3* out)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run) || run.point_count < 1) {
        *out = {0, 0, 0};
        o3s_parameter_error();
        return;
    }
    *out = o3s_point(points, run.point_index);
}

void o3_geom_end_point_get(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                           O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, UN_COORD3* out)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run) || run.point_count < 1) {
        *out = {0, 0, 0};
        o3s_parameter_error();
        return;
    }
    *out = o3s_point(points, run.point_index + run.point_count - 1);
}

bool o3s_geom_backtracking_remove_f(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list,
                                    O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int32_t element)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run) || run.point_count <= 2) return false;
    int32_t n = run.point_count;
    for (int32_t i = 0; i < n - 1 - i; ++i)
        if (!o3s_same(o3s_point(points, run.point_index + i),
                      o3s_point(points, run.point_index + n - 1 - i)))
            return false;
    // The polyline returns over its own points: keep the returning half and the middle.
    o3s_geom_points_remove(list, element, 0, n / 2, points);
    return true;
}

void o3s_geom_closed_polygon_open(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t element,
                                  O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points)
{
    O3_OBJECT_GEOM_TYPE run;
    if (!o3s_run_get(list, element, points, &run)) return;
    int32_t n = run.point_count;
    auto at = [&](int32_t i) { return o3s_point(points, run.point_index + i); };
    // A spike at the end (... X Y X): the last point goes.
    if (n > 3 && o3s_same(at(n - 1), at(n - 3))) {
        o3s_geom_points_remove(list, element, n - 1, 1, points);
        o3s_element_read(list, element, &run);
        n = run.point_count;
    }
    // The same at the start (X Y X ...): the first point goes.
    if (n > 3 && o3s_same(at(0), at(2))) {
        o3s_geom_points_remove(list, element, 0, 1, points);
        o3s_element_read(list, element, &run);
        n = run.point_count;
    }
    // A closed polyline is opened by dropping its first point.
    if (n >= 2 && o3s_same(at(0), at(n - 1))) o3s_geom_points_remove(list, element, 0, 1, points);
}

void o3s_geom_closed_polygons_open(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t first,
                                   int32_t last, O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points)
{
    if (first == last || !o3s_arrays_ok(list, points)) return;
    for (int32_t element = std::max(first, 0); element <= last && element < o3s_count(list);
         ++element) {
        o3s_geom_backtracking_remove_f(list, points, element);
        o3s_geom_closed_polygon_open(list, element, points);
    }
}

bool o3s_geom_merge_e(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list,
                      O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int32_t a, int32_t b,
                      unsigned char reverse)
{
    O3_OBJECT_GEOM_TYPE run_a, run_b;
    if (a == b || !o3s_run_get(list, a, points, &run_a) || !o3s_run_get(list, b, points, &run_b)) {
        o3s_parameter_error();
        return true;
    }
    // b's points are copied aside, since the insertion may move the array they lie in.
    // The copy is kept between joins: an outline joins several polylines per section,
    // and a record made and disposed for each join cost more than the join.
    static std::vector<UN_COORD3> moved;
    const auto* first = reinterpret_cast<const UN_COORD3*>(dt_data_element_index_ptr_get_f(points, run_b.point_index));
    moved.assign(first, first + run_b.point_count);
    if (reverse) std::reverse(moved.begin(), moved.end());
    if (o3_geom_points_insert_e(list, a, points, moved.data(), run_b.point_count)) return true;
    o3s_geom_backtracking_remove_f(list, points, a);
    o3s_geom_remove(list, b, points);
    return em_error_occurred_f();
}

bool o3s_geom_connect_f(O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t a, int32_t b,
                        O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points, int16_t tolerance)
{
    O3_OBJECT_GEOM_TYPE run_a, run_b;
    if (a == b || !o3s_run_get(list, a, points, &run_a) || !o3s_run_get(list, b, points, &run_b) ||
        run_a.point_count < 1 || run_b.point_count < 1)
        return false;
    UN_COORD3 end_a = o3s_point(points, run_a.point_index + run_a.point_count - 1);
    UN_COORD3 start_b = o3s_point(points, run_b.point_index);
    UN_COORD3 end_b = o3s_point(points, run_b.point_index + run_b.point_count - 1);
    unsigned char reverse;
    if (o3s_near(end_a, start_b, tolerance))
        reverse = 0;
    else if (o3s_near(end_a, end_b, tolerance))
        reverse = 1;
    else
        return false;
    int16_t errors_before = em_error_count_get_f();
    o3s_geom_merge_e(list, points, a, b, reverse);
    return em_error_count_get_f() == errors_before;
}

int32_t o3s_object_polygon_simplify_f(O3_OBJECT_UNIT_POINTS_TYPE_STRUCT** points,
                                      O3_OBJECT_GEOM_INFO_TYPE_STRUCT** list, int32_t first,
                                      int32_t last, int16_t tolerance)
{
    if (first == last) return 0;
    if (!o3s_arrays_ok(list, points)) {
        o3s_parameter_error();
        return 0;
    }
    o3s_geom_closed_polygons_open(list, first, last, points);
    first = std::max(first, 0);
    for (int32_t j = first; j <= last && j < o3s_count(list); ++j) {
        for (int32_t k = first; k <= last && j < o3s_count(list) && k < o3s_count(list);) {
            if (k == j) {
                ++k;
                continue;
            }
            // A join removes k, so the next element now has k's index.
            if (o3s_geom_connect_f(list, j, k, points, tolerance))
                --last;
            else
                ++k;
        }
    }
    return 1;
}

int32_t o3s_object_outline_simplify_e(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t first, int32_t last)
{
    if (!dt_data_is_directory_f(object)) {
        o3s_parameter_error();
        return 0;
    }
    return o3s_object_polygon_simplify_f(dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_POINTS),
                                         dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO),
                                         first, last, O3S_OUTLINE_TOLERANCE);
}
