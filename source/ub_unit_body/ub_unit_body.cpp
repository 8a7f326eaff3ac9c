/*
 * Gives out the body's joint table, dot table and part contours, and makes and fills the handle
 * that holds joint angles. The contours come from a big-endian resource that ub_unit_body_init
 * loads and keeps; until it has succeeded, the geometry functions refuse. Each contour is decoded,
 * turned to a common direction and starting point, then brought to the point count of the fullest
 * contour in its part.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "tv_types.h"
#include "ub_unit_body.h"

bool ub_initialized = false;
char** ub_parts_cntr_hndl = nullptr;

namespace {

constexpr uint32_t kBodyType = fourcc("BODY");
constexpr int16_t kBodyId = 1000;

int16_t be16(const unsigned char* p)
{
    // Built from single bytes, so neither the machine's byte order nor alignment matters; the
    // bytes FF FE give -2.
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

struct Point {
    double x, y, z;
};

// Signed area of the contour seen from above, counter-clockwise positive.
double area_xz(const std::vector<Point>& c)
{
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Point& p = c[i];
        // The remainder joins the last point to the first, so the closing edge is counted.
        const Point& q = c[(i + 1) % c.size()];
        a += p.x * q.z - q.x * p.z;
    }
    // In (x, z) the square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives -1: seen from above it
    // runs clockwise. Height plays no part.
    return -a / 2.0;  // x to the right and z toward the viewer: counter-clockwise from +y
}

std::vector<Point> normalised(std::vector<Point> c)
{
    if (c.size() < 2) return c;
    if (area_xz(c) < 0) {
        std::vector<Point> r(c.rbegin(), c.rend());
        c = r;
    }
    size_t start = 0;
    // The start is the point of least x and, among equals, least z. Together with the common
    // direction this gives outlines that differ only in where or which way they were drawn the
    // same order of points.
    for (size_t i = 1; i < c.size(); ++i)
        if (c[i].x < c[start].x || (c[i].x == c[start].x && c[i].z < c[start].z)) start = i;
    std::vector<Point> r;
    for (size_t i = 0; i < c.size(); ++i) r.push_back(c[(start + i) % c.size()]);
    return r;
}

// n points spread evenly along the closed contour's length from its first point.
std::vector<Point> resampled(const std::vector<Point>& c, size_t n)
{
    // An empty contour or a single point has no length to spread points along and comes back as it
    // is, with fewer than n points.
    if (c.size() == n || c.size() < 2) return c;
    std::vector<double> along(c.size() + 1, 0.0);
    for (size_t i = 0; i < c.size(); ++i) {
        const Point& p = c[i];
        const Point& q = c[(i + 1) % c.size()];
        along[i + 1] = along[i] + std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) +
                                            (q.z - p.z) * (q.z - p.z));
    }
    const double total = along.back();
    std::vector<Point> r;
    size_t segment = 0;
    for (size_t k = 0; k < n; ++k) {
        // Dividing by n rather than n - 1 keeps the last point from landing on the first. A square
        // of side 10 taken to 8 points gets one every 5 units, its corners and the middles of its
        // sides. The position only grows, so the segment never has to move back.
        const double at = total * double(k) / double(n);
        while (segment + 1 < c.size() && along[segment + 1] <= at) ++segment;
        const Point& p = c[segment];
        const Point& q = c[(segment + 1) % c.size()];
        const double length = along[segment + 1] - along[segment];
        // Two equal neighbours make an edge of no length; 0 avoids dividing by it.
        const double t = length > 0 ? (at - along[segment]) / length : 0.0;
        r.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
    }
    return r;
}

int16_t rounded(double v)
{
    // Halves go away from zero, 2.5 to 3 and -2.5 to -3. Values lie between 16-bit coordinates, so
    // they fit.
    return int16_t(std::lround(v));
}

} // namespace

char** ub_unit_body_get_parts_cntl_resource()
{
    return rm_get_resource_f(kBodyType, kBodyId);
}

bool ub_unit_body_init()
{
    if (!ub_parts_cntr_hndl) {
        ub_parts_cntr_hndl = ub_unit_body_get_parts_cntl_resource();
        // Without the resource ub_initialized stays false; the result tells only whether an error
        // is posted.
        if (!ub_parts_cntr_hndl) return em_error_occurred_f();
    }
    ub_initialized = true;
    return em_error_occurred_f();
}

void ub_unit_body_close()
{
    // The contour handle is kept, so the next init uses it again without reading the resource.
    ub_initialized = false;
}

bool ub_unit_body_joint_geometry(ub_body_joint* joints)
{
    if (!ub_initialized || !joints) return false;
    for (int16_t i = 0; i < UB_JOINT_COUNT; ++i) {
        const UB_UNIT_BODY_JOINT_ROW_TYPE& row = ub_joints[i];
        joints[i] = ub_body_joint{row.axis, 0, row.offset, row.parent, row.part, row.is_joint};
    }
    return true;
}

void ub_unit_body_dot_geometry(ub_body_dot* dots)
{
    if (!ub_initialized || !dots) return;
    std::memcpy(dots, ub_parts_dot, sizeof(ub_parts_dot));
}

char** ub_unit_body_joint_angles_hndl_create_f(int16_t count)
{
    char** handle = mm_handle_create_clear_f(int32_t(sizeof(UB_UNIT_BODY_JOINT_ANGLES_TYPE)));
    // The count goes into the first two bytes and the rest stays cleared; the size of the handle
    // does not depend on it.
    if (handle) std::memcpy(*handle, &count, sizeof count);
    return handle;
}

void ub_unit_body_joint_angles_ptr_to_hndl_copy_e(const UB_QUATERNION_TYPE* angles, char** handle)
{
    // A handle too small for the whole record is left untouched, since the copy has a fixed
    // length. The source must hold UB_JOINTS_WITH_ANGLES quaternions.
    if (!angles || !handle || mm_handle_size_get_f(handle) < int32_t(sizeof(UB_UNIT_BODY_JOINT_ANGLES_TYPE))) return;
    std::memcpy(*handle + offsetof(UB_UNIT_BODY_JOINT_ANGLES_TYPE, angles), angles,
                sizeof(UB_QUATERNION_TYPE) * UB_JOINTS_WITH_ANGLES);
}

bool ub_convert_parts_cntr_to_resource(char** container)
{
    if (!container) return em_error_occurred_f();
    // Stored under the same type and id that ub_unit_body_get_parts_cntl_resource asks for.
    return rm_resource_add_e(container, kBodyType, kBodyId, "Contour Body");
}

bool ub_unit_body_cntr_geometry(UB_PART_CONTOURS_TYPE* parts)
{
    // The size must match exactly, because every offset below is computed without a further check.
    if (!ub_initialized || !parts || !ub_parts_cntr_hndl ||
        mm_handle_size_get_f(ub_parts_cntr_hndl) != UB_PARTS_CONTAINER_BYTES)
        return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*ub_parts_cntr_hndl);
    for (int16_t part = 0; part < UB_PART_COUNT; ++part) {
        const unsigned char* p = bytes + part * UB_PART_BYTES;
        UB_PART_CONTOURS_TYPE& out = parts[part];
        std::memset(&out, 0, sizeof out);
        int16_t count = be16(p);
        if (count < 0) count = 0;
        // Counts are held to the array bounds before they steer any loop, here and for the points
        // of each contour.
        if (count > UB_PART_CONTOURS) count = UB_PART_CONTOURS;
        out.count = count;
        out.joint = be16(p + 2);
        std::vector<std::vector<Point>> contours;
        size_t most = 0;
        for (int16_t c = 0; c < count; ++c) {
            // Four bytes of count and joint precede the contours. Each takes room for the full
            // number of points, used or not: two bytes of count, then six a point.
            const unsigned char* q = p + 4 + c * (2 + UB_CONTOUR_POINTS * 6);
            int16_t n = be16(q);
            if (n < 0) n = 0;
            if (n > UB_CONTOUR_POINTS) n = UB_CONTOUR_POINTS;
            std::vector<Point> contour;
            for (int16_t k = 0; k < n; ++k) {
                const unsigned char* v = q + 2 + k * 6;
                contour.push_back({double(be16(v)), double(be16(v + 2)), double(be16(v + 4))});
            }
            contours.push_back(normalised(contour));
            if (size_t(n) > most) most = size_t(n);
        }
        for (int16_t c = 0; c < count; ++c) {
            // Contours of 8 and 12 points both leave with 12. The highest count is already limited
            // to UB_CONTOUR_POINTS, so the result fits the output array.
            const std::vector<Point> r = resampled(contours[size_t(c)], most);
            out.contours[c].count = int16_t(r.size());
            for (size_t k = 0; k < r.size(); ++k)
                out.contours[c].points[k] = {rounded(r[k].x), rounded(r[k].y), rounded(r[k].z)};
        }
    }
    return true;
}

void ub_unit_body_dump_joints() {}
void ub_unit_body_dump_parts_cntr() {}

void ub_unit_body_test_reset()
{
    ub_initialized = false;
    // Only the pointer is forgotten, so the next init asks for the resource again.
    ub_parts_cntr_hndl = nullptr;
}
