// Sections of part objects: faces and meshes cut by an axis-aligned plane in 16-bit
// fixed point, the cut segments chained into polylines, and the contour and outline
// entry operations built on them.
//
// The segment buffer is shared by every section and kept for the whole run: it is only
// emptied at the start of a section and grows a hundred points at a time, so that a
// section does not resize it per segment. Geometry lists come from files, so every run
// of points is checked against its point array before a point is read.
#include "pob_part_object_contours.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "dt_data_growth.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"

namespace {

constexpr int32_t kGeomSize = int32_t(sizeof(O3_OBJECT_GEOM_TYPE));
constexpr int32_t kUnitSize = int32_t(sizeof(UN_COORD3));
constexpr int32_t kGrowth = 100;          // the fewest points added to the buffer when it is full
constexpr int kMostCrossings = 50;        // a polygon crossing the plane more often is dropped
constexpr int32_t kMostPolygonPoints = 98;
constexpr int16_t kMostContours = 10;

// Which list of the object receives the polylines of a section.
enum o3c_target_kind { O3C_TARGET_CONTOURS, O3C_TARGET_OUTLINE };

struct o3c_segment_buffer {
    char** points = nullptr;  // UN_COORD3, taken in pairs: one pair per cut segment
    char** used = nullptr;    // one flag byte per point
    int32_t count = 0;        // points held
    int32_t capacity = 0;     // points both handles have room for
};

o3c_segment_buffer g_segments;
o3c_target_kind g_target = O3C_TARGET_CONTOURS;

void o3c_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

void o3c_damaged_error()
{
    em_error_report_with_string_resource(RSC_TEXT_PART_OBJECT_DAMAGED);
}

bool o3c_axis_valid(int16_t axis)
{
    return axis >= 0 && axis <= 2;
}

int32_t o3c_component(const UN_COORD3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

void o3c_component_set(UN_COORD3& p, int axis, int32_t value)
{
    if (axis == 0) p.x = un_unit_type(value);
    else if (axis == 1) p.y = un_unit_type(value);
    else p.z = un_unit_type(value);
}

bool o3c_same(const UN_COORD3& a, const UN_COORD3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// ---- the object's arrays ----

// The child at `position` when it is a plain array of `element_size` elements.
DT_DATA_HEADER_TYPE_STRUCT** o3c_array(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t position,
                                       int32_t element_size)
{
    if (!object || !dt_data_is_directory_f(object) || position >= (*object)->element_count)
        return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(object, position);
    if (!child || (*child)->element_size != element_size ||
        (*child)->element_kind != DT_ELEMENT_KIND_GENERIC)
        return nullptr;
    return child;
}

DT_DATA_HEADER_TYPE_STRUCT** o3c_geom_list(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3c_array(object, O3_POSITION_GEOM_INFO, kGeomSize);
}

DT_DATA_HEADER_TYPE_STRUCT** o3c_unit_points(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3c_array(object, O3_POSITION_UNIT_POINTS, kUnitSize);
}

DT_DATA_HEADER_TYPE_STRUCT** o3c_target_list(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3c_array(object,
                     g_target == O3C_TARGET_CONTOURS ? O3_POSITION_CONTOUR_GEOM_INFO
                                                     : O3_POSITION_OUTLINE_GEOM_INFO,
                     kGeomSize);
}

DT_DATA_HEADER_TYPE_STRUCT** o3c_target_points(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3c_array(object,
                     g_target == O3C_TARGET_CONTOURS ? O3_POSITION_CONTOUR_POINTS
                                                     : O3_POSITION_OUTLINE_POINTS,
                     kUnitSize);
}

bool o3c_element_read(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element, O3_OBJECT_GEOM_TYPE* out)
{
    if (!list || element < 0 || element >= (*list)->element_count) return false;
    std::memcpy(out, dt_data_element_index_ptr_get_f(list, element), sizeof *out);
    return true;
}

// The run of unit points an element is cut from: its first point and how many points
// it covers (a polygon up to the next element's first point, a mesh its nu x nv). False
// when the run does not lie inside the `total` points.
bool o3c_element_run(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t element, int32_t total,
                     const O3_OBJECT_GEOM_TYPE& value, int64_t* points)
{
    if (value.point_index < 0 || value.point_index > total) return false;
    if (value.kind == O3_OBJECT_GEOM_KIND_POLYGON) {
        O3_OBJECT_GEOM_TYPE next;
        int64_t end = o3c_element_read(list, element + 1, &next) ? next.point_index : total;
        *points = std::max<int64_t>(0, end - value.point_index);
    } else {
        const POLY_MESH_GEOM_INFO_TYPE& mesh = value.geom_info.mesh_info;
        if (mesh.nu < 0 || mesh.nv < 0) return false;
        *points = int64_t(mesh.nu) * mesh.nv;
    }
    return value.point_index + *points <= total;
}

// Whether every element the sections read lies inside the unit points; posts the
// damaged-object error when not.
bool o3c_geometry_sound(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3c_geom_list(object);
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3c_unit_points(object);
    int32_t total = dt_data_element_count_get_f(unit);
    for (int32_t i = 0; i < dt_data_element_count_get_f(list); ++i) {
        O3_OBJECT_GEOM_TYPE value;
        o3c_element_read(list, i, &value);
        if (value.kind != O3_OBJECT_GEOM_KIND_POLY_MESH &&
            value.kind != O3_OBJECT_GEOM_KIND_POLY_MESH_OLD &&
            value.kind != O3_OBJECT_GEOM_KIND_POLYGON)
            continue;
        int64_t points;
        if (!o3c_element_run(list, i, total, value, &points)) {
            o3c_damaged_error();
            return false;
        }
    }
    return true;
}

// Whether the object can be sectioned into the current target: a part object (else a
// parameter error) whose geometry fits its points (else the damaged-object error). An
// object without unit geometry or without the target's arrays has nothing to section.
bool o3c_section_possible(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!object || !dt_data_is_directory_f(object)) {
        o3c_parameter_error();
        return false;
    }
    if (!o3c_geom_list(object) || !o3c_unit_points(object) || !o3c_target_list(object) ||
        !o3c_target_points(object))
        return false;
    return o3c_geometry_sound(object);
}

void o3c_target_empty(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    dt_data_element_count_set_e(o3c_target_list(object), 0);
    dt_data_element_count_set_e(o3c_target_points(object), 0);
}

// The unit box with each axis ordered: a negative scale leaves the stored corners
// crossed until the box is next recomputed, and a section needs the true extent.
void o3c_unit_box_get(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t low[3], int32_t extent[3])
{
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    for (int k = 0; k < 3; ++k) {
        int32_t a = o3c_component(box[0], k);
        int32_t b = o3c_component(box[1], k);
        low[k] = std::min(a, b);
        extent[k] = std::max(a, b) - low[k];
    }
}

// ---- the segment buffer ----

// Both handles, made empty on first use; a handle released under the buffer (the tests'
// reset of the memory manager) is made again.
bool o3c_segments_ready()
{
    if (g_segments.points && !mm_handle_valid_f(g_segments.points)) g_segments = {};
    if (g_segments.used && !mm_handle_valid_f(g_segments.used)) g_segments = {};
    if (!g_segments.points) g_segments.points = mm_handle_create_f(0);
    if (!g_segments.used) g_segments.used = mm_handle_create_f(0);
    return g_segments.points && g_segments.used;
}

void o3c_segments_empty()
{
    if (o3c_segments_ready()) g_segments.count = 0;
}

UN_COORD3* o3c_segment_points()
{
    return reinterpret_cast<UN_COORD3*>(*g_segments.points);
}

char* o3c_segment_flags()
{
    return *g_segments.used;
}

// Appends one segment, both ends unused; a failed growth drops it (the error is posted).
void o3c_segment_add(const UN_COORD3& a, const UN_COORD3& b)
{
    // The handles are checked when a section starts and when the buffer grows: checking
    // them for every segment looked through all the memory manager's blocks each time.
    if ((g_segments.count == 0 || g_segments.capacity < g_segments.count + 2) && !o3c_segments_ready()) return;
    if (g_segments.capacity < g_segments.count + 2) {
        // Half as much again, so that a section through thousands of bones moves the
        // buffer a logarithmic number of times, not once per few segments.
        const int64_t count = g_segments.count;
        const int64_t wanted = std::max<int64_t>(count + kGrowth, count * 3 / 2);
        if (wanted * kUnitSize > INT32_MAX) {
            em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
            return;
        }
        int32_t room = int32_t(wanted);
        mm_handle_size_set_e(g_segments.points, room * kUnitSize);
        if (mm_handle_size_get_f(g_segments.points) < room * kUnitSize) return;
        mm_handle_size_set_e(g_segments.used, room);
        if (mm_handle_size_get_f(g_segments.used) < room) return;
        g_segments.capacity = room;
    }
    UN_COORD3* points = o3c_segment_points();
    points[g_segments.count] = a;
    points[g_segments.count + 1] = b;
    o3c_segment_flags()[g_segments.count] = 0;
    o3c_segment_flags()[g_segments.count + 1] = 0;
    g_segments.count += 2;
}

// ---- chaining ----

// A section's polylines as they are chained, kept for the whole run like the segment
// buffer: the target's arrays then grow once each per section, to their final size,
// where growing them for the section's worst case, cutting them back and growing the
// list per polyline moved their blocks several times for every section of every part
// object.
struct o3c_polylines {
    std::vector<UN_COORD3> points;
    std::vector<int32_t> starts;  // where each polyline begins in `points`
};

o3c_polylines g_polylines;
// While set, sections only gather into g_polylines: the contours of one object are all
// written at once when its last section is done.
bool g_gathering = false;

// Appends the gathered polylines to the target's list and points, both or neither: an
// array that cannot grow (the error is posted) leaves both as they were.
void o3c_polylines_write(DT_DATA_HEADER_TYPE_STRUCT** list, DT_DATA_HEADER_TYPE_STRUCT** points,
                         const o3c_polylines& lines)
{
    const int32_t first_point = dt_data_element_count_get_f(points);
    const int32_t first_element = dt_data_element_count_get_f(list);
    const int64_t point_count = int64_t(first_point) + int64_t(lines.points.size());
    const int64_t element_count = int64_t(first_element) + int64_t(lines.starts.size());
    if (point_count > INT32_MAX || element_count > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return;
    }
    // Judged by the counts, not the error flag: an error posted before (a section that
    // failed after those gathered) must not keep the gathered ones out.
    dt_data_element_count_set_e(points, int32_t(point_count));
    if (dt_data_element_count_get_f(points) != point_count) return;
    dt_data_element_count_set_e(list, int32_t(element_count));
    if (dt_data_element_count_get_f(list) != element_count) {
        dt_data_element_count_set_e(points, first_point);
        return;
    }
    std::memcpy(dt_data_element_index_ptr_get_f(points, first_point), lines.points.data(),
                lines.points.size() * sizeof(UN_COORD3));
    char* out = dt_data_element_index_ptr_get_f(list, first_element);
    for (int32_t start : lines.starts) {
        O3_OBJECT_GEOM_TYPE element{};
        element.point_index = first_point + start;
        std::memcpy(out, &element, sizeof element);
        out += sizeof element;
    }
}

// Chains the buffer's segments. Each step takes the first unused segment, in buffer
// order, that touches the current end; with none, the last unused segment starts a new
// polyline. Used segments are never unused again, so the scan starts at the first
// unused one and the new polyline is looked for from the last unused one down: the same
// choice as a scan of the whole buffer, without its rescans of the used prefix.
void o3c_chain(DT_DATA_HEADER_TYPE_STRUCT** list, DT_DATA_HEADER_TYPE_STRUCT** points)
{
    // A section that met damaged geometry adds nothing: what was made before stays.
    if (em_error_occurred_f()) return;
    const int32_t segments = g_segments.count / 2;
    o3c_polylines& lines = g_polylines;
    if (!g_gathering) {
        lines.points.clear();
        lines.starts.clear();
    }
    const UN_COORD3* ends = o3c_segment_points();
    char* used = o3c_segment_flags();
    auto take = [&](int32_t s) { used[2 * s] = used[2 * s + 1] = 1; };
    auto start = [&](int32_t s) {
        lines.starts.push_back(int32_t(lines.points.size()));
        lines.points.push_back(ends[2 * s]);
        lines.points.push_back(ends[2 * s + 1]);
        take(s);
    };

    // The segments that touch each point, in segment order, with a cursor past the used
    // ones: the next segment of a polyline is the first unused one at its end, found
    // without a scan of all the others (a part object of thousands of bones made the
    // scan quadratic). They sit in one array sorted by point, then segment, each point's
    // run with its cursor at the run's start: a table of a list per point cost several
    // allocations per point, for every section of every part object a figure has.
    struct touch {
        uint64_t point;    // the three coordinates in one word: equal exactly when o3c_same
        int32_t segment;
        uint32_t next;     // at a run's start: the first of its segments not known to be used
        bool operator<(const touch& o) const { return point != o.point ? point < o.point : segment < o.segment; }
        bool operator==(const touch& o) const { return point == o.point && segment == o.segment; }
    };
    auto word_of = [](const UN_COORD3& p) {
        return uint64_t(uint16_t(p.x)) << 32 | uint64_t(uint16_t(p.y)) << 16 | uint64_t(uint16_t(p.z));
    };
    // Kept between sections, as the polylines are.
    static std::vector<touch> at;
    at.clear();
    at.reserve(size_t(segments) * 2);
    for (int32_t s = 0; s < segments; ++s)
        for (int e = 0; e < 2; ++e) at.push_back({word_of(ends[2 * s + e]), s, 0});
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (size_t i = 0; i < at.size(); ++i) at[i].next = uint32_t(i);
    auto first_unused_at = [&](const UN_COORD3& point) -> int32_t {
        const uint64_t key = word_of(point);
        auto found = std::lower_bound(at.begin(), at.end(), touch {key, INT32_MIN, 0});
        if (found == at.end() || found->point != key) return -1;
        uint32_t& next = found->next;
        while (next < at.size() && at[next].point == key && used[2 * at[next].segment]) ++next;
        return next < at.size() && at[next].point == key ? at[next].segment : -1;
    };

    UN_COORD3 end = ends[1];
    int32_t first_unused = 0;
    int32_t last_unused = segments - 1;
    start(0);
    for (;;) {
        while (first_unused < segments && used[2 * first_unused]) ++first_unused;
        if (first_unused == segments) break;
        const int32_t s = first_unused_at(end);
        if (s >= 0) {
            end = o3c_same(ends[2 * s], end) ? ends[2 * s + 1] : ends[2 * s];
            lines.points.push_back(end);
            take(s);
            continue;
        }
        while (used[2 * last_unused]) --last_unused;
        start(last_unused);
        end = ends[2 * last_unused + 1];
    }
    if (!g_gathering) o3c_polylines_write(list, points, lines);
}

// ---- cuts ----

// The mean of a mesh row, computed in floats over unit coordinates.
UN_COORD3 o3c_row_centroid(const UN_COORD3* row, int32_t nv)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t c = 0; c < nv; ++c)
        for (int k = 0; k < 3; ++k) sum[k] += float(o3c_component(row[c], k)) / 16384.0f;
    UN_COORD3 centre{};
    for (int k = 0; k < 3; ++k)
        o3c_component_set(centre, k, int32_t(sum[k] / float(nv) * 16384.0f));
    return centre;
}

void o3c_triangle_cut(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis, int16_t value,
                      const UN_COORD3& a, const UN_COORD3& b, const UN_COORD3& c)
{
    UN_COORD3 polygon[4] = {a, b, c, a};
    o3_object_polygon_plane_intersects(object, axis, value, polygon, 3);
}

void o3c_quad_cut(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis, int16_t value,
                  const UN_COORD3& a, const UN_COORD3& b, const UN_COORD3& c, const UN_COORD3& d)
{
    UN_COORD3 polygon[5] = {a, b, c, d, a};
    o3_object_polygon_plane_intersects(object, axis, value, polygon, 4);
}

// The end cap of one mesh row: a fan of triangles around its centroid.
bool o3c_cap_cut(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis, int16_t value,
                 const UN_COORD3* row, int32_t nv)
{
    const UN_COORD3 centre = o3c_row_centroid(row, nv);
    for (int32_t k = 0; k + 1 < nv; ++k) {
        o3c_triangle_cut(object, axis, value, centre, row[k], row[k + 1]);
        if (em_error_occurred_f()) return false;
    }
    return true;
}

void o3c_mesh_cut(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis, int16_t value,
                  const UN_COORD3* base, const POLY_MESH_GEOM_INFO_TYPE& mesh)
{
    const int32_t nu = mesh.nu;
    const int32_t nv = mesh.nv;
    auto row = [&](int32_t r) { return base + int64_t(r) * nv; };
    if (!o3c_cap_cut(object, axis, value, row(0), nv)) return;
    if (!o3c_cap_cut(object, axis, value, row(nu - 1), nv)) return;
    if (mesh.vclosed) {
        const UN_COORD3* first = row(0);
        const UN_COORD3* last = row(nu - 1);
        for (int32_t k = 0; k + 1 < nv; ++k) {
            o3c_quad_cut(object, axis, value, first[k], first[k + 1], last[k + 1], last[k]);
            if (em_error_occurred_f()) return;
        }
    }
    for (int32_t r = 0; r + 1 < nu; ++r) {
        const UN_COORD3* a = row(r);
        const UN_COORD3* b = row(r + 1);
        for (int32_t k = 0; k + 1 < nv; ++k) {
            o3c_quad_cut(object, axis, value, a[k], a[k + 1], b[k + 1], b[k]);
            if (em_error_occurred_f()) return;
        }
        if (mesh.uclosed) {
            o3c_quad_cut(object, axis, value, a[nv - 1], a[0], b[0], b[nv - 1]);
            if (em_error_occurred_f()) return;
        }
    }
}

// The element's run, or false with the error posted: a parameter error for an element
// the list lacks, the damaged-object error for a run outside the unit points.
bool o3c_element_run_get(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element,
                         O3_OBJECT_GEOM_TYPE* value, int64_t* points)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3c_geom_list(object);
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3c_unit_points(object);
    if (!unit || !o3c_element_read(list, element, value)) {
        o3c_parameter_error();
        return false;
    }
    if (!o3c_element_run(list, element, (*unit)->element_count, *value, points)) {
        o3c_damaged_error();
        return false;
    }
    return true;
}

// The automatic number of contours: more for an object that is long on the axis for the
// figure's size there, and for one that is slender. A figure size of 0 (a skeleton never
// measured) reads as an object far larger than it, which takes the most contours.
int16_t o3c_contour_count_choose(const int32_t extent[3], int k, int16_t figure_size)
{
    const double e = extent[k];
    const double m = std::max(extent[(k + 1) % 3], extent[(k + 2) % 3]);
    const double r = std::max(e / m, 1.0);
    if (figure_size <= 0) return kMostContours;
    const double v = std::sqrt(40.0 * (e / figure_size) * std::sqrt(r));
    if (v < 1.5) return 1;
    if (v < 2.0) return 2;
    if (v > 10.0) return kMostContours;
    return int16_t(v);
}

} // namespace

// ---- the steps of a section ----

unsigned char o3_intersect(UN_COORD3* out, int16_t axis, int16_t value, UN_COORD3* p,
                           UN_COORD3* q)
{
    if (!o3c_axis_valid(axis) || !out || !p || !q) {
        o3c_parameter_error();
        return 0;
    }
    const int32_t v = value;
    const int32_t pk = o3c_component(*p, axis);
    const int32_t qk = o3c_component(*q, axis);
    if ((v < pk && v < qk) || (v > pk && v > qk)) return 0;
    UN_COORD3 crossing = *p;
    if (pk != qk) {
        // The fraction of the way from p to q, in 16384ths; v lies between the ends.
        const int32_t t = int16_t((v - pk) * 16384 / (qk - pk));
        for (int j = 0; j < 3; ++j) {
            if (j == axis) continue;
            const int32_t pj = o3c_component(*p, j);
            const int32_t qj = o3c_component(*q, j);
            const int32_t c = pj + (((qj - pj) * t) >> 14);
            if (c < std::min(pj, qj) || c > std::max(pj, qj)) return 0;
            o3c_component_set(crossing, j, c);
        }
    }
    o3c_component_set(crossing, axis, v);
    *out = crossing;
    return 1;
}

namespace {

// The segment where the plane cuts the polygon of n edges, edge i running from point i to
// point end_of(i), added to the buffer; the axis and points are known to be sound.
template <typename End>
void o3c_polygon_segment_add(int16_t axis, int16_t value, const UN_COORD3* points, int16_t n, End end_of)
{
    UN_COORD3 crossings[kMostCrossings];
    int held = 0;
    for (int16_t i = 0; i < n; ++i) {
        if (held == kMostCrossings) return;
        if (o3_intersect(&crossings[held], axis, value, const_cast<UN_COORD3*>(&points[i]),
                         const_cast<UN_COORD3*>(&points[end_of(i)])))
            ++held;
    }
    // A plane through a corner meets both edges there: only the first crossing counts.
    int distinct = 0;
    for (int i = 0; i < held; ++i) {
        bool seen = false;
        for (int j = 0; j < distinct && !seen; ++j) seen = o3c_same(crossings[j], crossings[i]);
        if (!seen) crossings[distinct++] = crossings[i];
    }
    // A face lying in the plane, or one folded across it, gives no single segment.
    if (distinct == 2) o3c_segment_add(crossings[0], crossings[1]);
}

} // namespace

void o3_object_polygon_plane_intersects(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t axis,
                                        int16_t value, UN_COORD3* points, int16_t n)
{
    (void)object;  // kept for the signature plug-ins bind
    if (!o3c_axis_valid(axis) || !points || n < 0) {
        o3c_parameter_error();
        return;
    }
    // The polygon comes closed: point n repeats point 0.
    o3c_polygon_segment_add(axis, value, points, n, [](int16_t i) { return i + 1; });
}

namespace {

// Cuts the polygon at `element` of a part object's list (read as `polygon`) with the plane.
// The list and unit points are the object's, looked up once by a caller that cuts every
// element: finding them again for each face took much of a section. A missing unit
// array posts a parameter error, a run outside it the damaged-object error.
void o3c_polygon_cut(DT_DATA_HEADER_TYPE_STRUCT** list,
                     DT_DATA_HEADER_TYPE_STRUCT** unit, int32_t element, const O3_OBJECT_GEOM_TYPE& polygon,
                     int16_t axis, int16_t value)
{
    if (!unit) {
        o3c_parameter_error();
        return;
    }
    int64_t n;
    if (!o3c_element_run(list, element, (*unit)->element_count, polygon, &n)) {
        o3c_damaged_error();
        return;
    }
    if (n < 3 || n > kMostPolygonPoints) return;
    if (!o3c_axis_valid(axis)) {
        o3c_parameter_error();
        return;
    }
    // Cut where the face lies, its last edge closing back to its first point: a closed
    // copy of every face for every section was much of a section's time.
    const auto* points =
        reinterpret_cast<const UN_COORD3*>(dt_data_element_index_ptr_get_f(unit, polygon.point_index));
    const int16_t edges = int16_t(n);
    o3c_polygon_segment_add(axis, value, points, edges,
                            [edges](int16_t i) { return i + 1 == edges ? 0 : i + 1; });
}

} // namespace

void o3_geom_list_to_contour(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int16_t axis,
                             int16_t value)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3c_geom_list(object);
    O3_OBJECT_GEOM_TYPE polygon;
    if (!o3c_element_read(list, element, &polygon)) {
        o3c_parameter_error();
        return;
    }
    o3c_polygon_cut(list, o3c_unit_points(object), element, polygon, axis, value);
}

void o3_geom_mesh_to_contour(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t element, int16_t axis,
                             int16_t value)
{
    O3_OBJECT_GEOM_TYPE mesh;
    int64_t n;
    if (!o3c_element_run_get(object, element, &mesh, &n)) return;
    if (!o3c_axis_valid(axis)) {
        o3c_parameter_error();
        return;
    }
    if (n == 0) return;  // no rows or no points in a row
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3c_unit_points(object);
    dt_data_lock(unit);
    const auto* base = reinterpret_cast<const UN_COORD3*>(
        dt_data_element_index_ptr_get_f(unit, mesh.point_index));
    o3c_mesh_cut(object, axis, value, base, mesh.geom_info.mesh_info);
    dt_data_unlock(unit);
}

void o3_setup_contour(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = o3c_target_list(object);
    DT_DATA_HEADER_TYPE_STRUCT** points = o3c_target_points(object);
    if (!list || !points) {
        o3c_parameter_error();
        return;
    }
    if (!o3c_segments_ready() || g_segments.count < 2) return;
    o3c_chain(list, points);
}

unsigned char o3_object_calculate_contour(int16_t axis, int16_t value,
                                          O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!o3c_axis_valid(axis)) {
        o3c_parameter_error();
        return 1;
    }
    o3c_segments_empty();
    DT_DATA_HEADER_TYPE_STRUCT** list = o3c_geom_list(object);
    DT_DATA_HEADER_TYPE_STRUCT** unit = o3c_unit_points(object);
    for (int32_t i = 0; i < dt_data_element_count_get_f(list) && !em_error_occurred_f(); ++i) {
        O3_OBJECT_GEOM_TYPE element;
        o3c_element_read(list, i, &element);
        if (element.kind == O3_OBJECT_GEOM_KIND_POLY_MESH ||
            element.kind == O3_OBJECT_GEOM_KIND_POLY_MESH_OLD)
            o3_geom_mesh_to_contour(object, i, axis, value);
        else if (element.kind == O3_OBJECT_GEOM_KIND_POLYGON)
            o3c_polygon_cut(list, unit, i, element, axis, value);
    }
    o3_setup_contour(object);
    return em_error_occurred_f();
}

// ---- entry operations ----

unsigned char o3_object_geom_to_contours_given_count(int16_t width, int16_t height, int16_t depth,
                                                     char axis_code,
                                                     O3_OBJECT_3D_TYPE_STRUCT** object,
                                                     int16_t count)
{
    g_target = O3C_TARGET_CONTOURS;
    if (count < 0) {
        o3c_parameter_error();
        return 1;
    }
    if (!o3c_section_possible(object)) return em_error_occurred_f();
    o3c_target_empty(object);
    if (axis_code < 0 || axis_code >= 6) return em_error_occurred_f();
    const int k = axis_code % 3;
    int32_t low[3], extent[3];
    o3c_unit_box_get(object, low, extent);
    if (extent[0] == 0 || extent[1] == 0 || extent[2] == 0) return em_error_occurred_f();
    if (count == 0) {
        const int16_t sizes[3] = {width, height, depth};
        count = o3c_contour_count_choose(extent, k, sizes[k]);
    }
    // One section through the middle of each of `count` slabs, all written together:
    // the sections made before one that fails are kept.
    const int32_t step = extent[k] / count;
    int32_t value = low[k] + step / 2;
    g_polylines.points.clear();
    g_polylines.starts.clear();
    g_gathering = true;
    for (int16_t i = 0; i < count && !em_error_occurred_f(); ++i, value += step)
        o3_object_calculate_contour(int16_t(k), int16_t(value), object);
    g_gathering = false;
    if (!g_polylines.starts.empty())
        o3c_polylines_write(o3c_target_list(object), o3c_target_points(object), g_polylines);
    o3_object_contour_point_count_set(object);
    return em_error_occurred_f();
}

unsigned char o3_object_geom_to_contours(int16_t width, int16_t height, int16_t depth,
                                         char axis_code, O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return o3_object_geom_to_contours_given_count(width, height, depth, axis_code, object, 0);
}

unsigned char o3_object_geom_to_one_contour_given_offset(int16_t width, int16_t height,
                                                         int16_t depth, char axis_code,
                                                         O3_OBJECT_3D_TYPE_STRUCT** object,
                                                         UN_COORD3* point)
{
    (void)width;
    (void)height;
    (void)depth;
    g_target = O3C_TARGET_CONTOURS;
    if (!point) {
        o3c_parameter_error();
        return 1;
    }
    if (!o3c_section_possible(object)) return em_error_occurred_f();
    o3c_target_empty(object);
    if (axis_code < 0 || axis_code >= 6) return em_error_occurred_f();
    const int k = axis_code % 3;
    o3_object_calculate_contour(int16_t(k), un_unit_type(o3c_component(*point, k)), object);
    o3_object_contour_point_count_set(object);
    return em_error_occurred_f();
}

unsigned char o3_object_geom_to_outline(int16_t width, int16_t height, int16_t depth,
                                        O3_OBJECT_3D_TYPE_STRUCT** object)
{
    (void)width;
    (void)height;
    (void)depth;
    g_target = O3C_TARGET_OUTLINE;
    if (!o3c_section_possible(object)) return em_error_occurred_f();
    int32_t low[3], extent[3];
    o3c_unit_box_get(object, low, extent);
    // Each of the three sections goes through the middle of the box on its own axis.
    int32_t first_new = o3_object_outline_geom_count_get_f(object);
    for (int16_t axis = 0; axis < 3 && !em_error_occurred_f(); ++axis) {
        o3_object_calculate_contour(axis, int16_t(low[axis] + extent[axis] / 2), object);
        if (em_error_occurred_f()) break;
        o3_object_outline_point_count_set(object);
        int32_t count = o3_object_outline_geom_count_get_f(object);
        o3s_object_outline_simplify_e(object, first_new, count - 1);
        first_new = o3_object_outline_geom_count_get_f(object);
    }
    o3_object_outline_point_count_set(object);
    return em_error_occurred_f();
}

// ---- for tests and measures ----

int32_t o3_contour_segment_points_count_get_f()
{
    return g_segments.count;
}

void o3_contour_test_reset()
{
    if (g_segments.points && mm_handle_valid_f(g_segments.points)) mm_handle_dispose(g_segments.points);
    if (g_segments.used && mm_handle_valid_f(g_segments.used)) mm_handle_dispose(g_segments.used);
    g_segments = {};
    g_target = O3C_TARGET_CONTOURS;
}
