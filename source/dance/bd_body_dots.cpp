/*
 * Makes the tables of the built-in body and turns a pose into the positions of its shown dots.
 * Start-up makes handle copies of the joint and dot tables, a contour table and a polygon. The two
 * point functions read the ub_ tables directly, not those copies, and walk the dots in table
 * order: an enter step opens a joint's frame, a leave step closes it. One lets the matrix stack
 * accumulate the frames, the other accumulates them itself. Both put the caller's matrix back at
 * the end.
 */
#include "bd_body_dots.h"

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "tv_assert.h"
#include "ub_unit_body.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

UN_COORD3 bd_coord(const UB_COORD3_TYPE& c)
{
    return UN_COORD3{c.x, c.y, c.z};
}

// Frames nest at most once per joint.
constexpr int32_t kBdFrameDepth = UB_JOINT_COUNT + 1;

// The position is kept in the caller's turned space but without the caller's translation, which
// the point transform adds later.
struct bd_frame_type {
    uq_quaternion orientation;
    int32_t x, y, z;
};

} // namespace

char** bd_body_joints_hndl = nullptr;
char** bd_body_dots_hndl = nullptr;
char** bd_body_contours_hndl = nullptr;
gm_2d_polygon_type** bd_body_dot_polygon = nullptr;

// True means failure. A repeated call keeps the tables that exist and refills the joint and dot
// copies. The last line also answers true for an error that was pending before the call, although
// the tables are then made.
bool bd_body_initialize()
{
    // Each step is judged by its own result: an error left pending by an earlier step of
    // start-up must not stop the tables from being made.
    if (!bd_body_contours_hndl && !(bd_body_contours_hndl = mm_handle_create_clear_f(BD_BODY_CONTOURS_BYTES)))
        return true;
    if (!bd_body_joints_hndl &&
        !(bd_body_joints_hndl = mm_handle_create_f(UB_JOINT_COUNT * int32_t(sizeof(ub_body_joint)))))
        return true;
    if (!bd_body_dots_hndl && !(bd_body_dots_hndl = mm_handle_create_f(UB_DOT_COUNT * int32_t(sizeof(ub_body_dot)))))
        return true;
    ub_unit_body_init();
    if (!ub_initialized) return true;
    if (!ub_unit_body_joint_geometry(reinterpret_cast<ub_body_joint*>(*bd_body_joints_hndl))) return true;
    ub_unit_body_dot_geometry(reinterpret_cast<ub_body_dot*>(*bd_body_dots_hndl));
    if (!bd_body_dot_polygon && !(bd_body_dot_polygon = gm_2d_polygon_create_f(UB_DOTS_SHOWN))) return true;
    return em_error_occurred_f();
}

void bd_body_free()
{
    mm_handle_dispose(bd_body_joints_hndl);
    mm_handle_dispose(bd_body_contours_hndl);
    mm_handle_dispose(bd_body_dots_hndl);
    if (bd_body_dot_polygon) gm_2d_polygon_dispose(bd_body_dot_polygon);
    bd_body_joints_hndl = nullptr;
    bd_body_contours_hndl = nullptr;
    bd_body_dots_hndl = nullptr;
    bd_body_dot_polygon = nullptr;
}

bool bd_body_ready_f()
{
    return bd_body_joints_hndl && bd_body_dots_hndl && bd_body_contours_hndl && bd_body_dot_polygon && ub_initialized;
}

void bd_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points)
{
    int32_t count = 0;
    um_push();
    for (int16_t i = 0; i < UB_DOT_COUNT; ++i) {
        const ub_body_dot& dot = ub_parts_dot[i];
        if (dot.step == UB_DOT_STEP_ENTER) {
            um_push();
            // The offset is applied before the turn, so a joint pivots about its own place in the
            // outer frame. Joint 0 is the root and takes no offset.
            const UB_COORD3_TYPE offset = ub_joints[dot.joint].offset;
            if (dot.joint != 0) um_translate(offset.x, offset.y, offset.z);
            int16_t m[4][4];
            uq_to_mx(m, &pose[dot.joint]);
            um_multiply(m);
        }
        if (dot.shown) {
            UN_COORD3 offset = bd_coord(dot.offset);
            um_xform(&points[count++], 1, &offset);
        }
        // The frame closes after the dot is placed, so a leaving dot still belongs to it.
        if (dot.step == UB_DOT_STEP_LEAVE) um_pop();
    }
    um_pop();
}

void bd_unit_body_dot_points_get(uq_quaternion* pose, gm_3d_point_type* points)
{
    bd_frame_type frames[kBdFrameDepth];
    int32_t depth = 0;
    frames[0] = bd_frame_type{uq_quaternion{16384, {0, 0, 0}}, 0, 0, 0};
    int32_t count = 0;
    // The frames' orientations are composed here; the caller's matrix stays beneath
    // every frame, so the points land on top of it as the matrix walk's do.
    int16_t base[4][4];
    um_get(base);
    um_push();
    for (int16_t i = 0; i < UB_DOT_COUNT; ++i) {
        const ub_body_dot& dot = ub_parts_dot[i];
        if (dot.step == UB_DOT_STEP_ENTER) {
            TV_ASSERT(depth + 1 < kBdFrameDepth, "body dot frames nest too deep");
            const bd_frame_type& outer = frames[depth];
            bd_frame_type inner = outer;
            if (dot.joint != 0) {
                // The offset turned by the outer frame (and the caller's matrix) but not
                // moved by the caller's translation: that lands once, on each point.
                UN_COORD3 offset = bd_coord(ub_joints[dot.joint].offset);
                UN_COORD3 zero = {0, 0, 0};
                gm_3d_point_type moved, origin;
                // The current matrix is still the outer frame's here. Done after the load below,
                // the offset would turn with the joint's own pose.
                um_xform(&moved, 1, &offset);
                um_xform(&origin, 1, &zero);
                inner.x += moved.x - origin.x;
                inner.y += moved.y - origin.y;
                inner.z += moved.z - origin.z;
            }
            uq_multiply(&inner.orientation, &inner.orientation, &pose[dot.joint]);
            frames[++depth] = inner;
            um_push();
            int16_t m[4][4];
            uq_to_mx(m, &inner.orientation);
            // The inner orientation already contains the outer turns, so the matrix restarts from
            // the caller's; multiplying onto the outer matrix would apply them twice.
            um_load(base);
            um_multiply(m);
        }
        if (dot.shown) {
            UN_COORD3 offset = bd_coord(dot.offset);
            gm_3d_point_type p;
            um_xform(&p, 1, &offset);
            const bd_frame_type& f = frames[depth];
            points[count++] = gm_3d_point_type{p.x + f.x, p.y + f.y, p.z + f.z};
        }
        if (dot.step == UB_DOT_STEP_LEAVE && depth > 0) {
            --depth;
            um_pop();
        }
    }
    um_pop();
}
