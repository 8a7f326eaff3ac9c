/*
 * Draws a posed skeleton, finds the joints under a point, collects projected points and measures
 * the lowest point of a pose. The entry points fill a parameter block whose mode selects the job
 * and pass it to one common walk. That walk first transforms the points of the selected joints
 * into a shared buffer, then goes through the joints again in the same cached order and consumes
 * them. Both passes must agree on the order and number of points per joint, or later joints get
 * the wrong ones. Whole figures are first offered to the quick-draw module. The buffers are
 * file-wide, so each walk overwrites the last one's points.
 */
#include "skd_skeleton_draw.h"

#include <cmath>
#include <cstring>

#include "dn_hooks.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "hms_human_skeleton.h"
#include "mm_memory_mgr.h"
#include "os_off_screen.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "sjr_joint_ranges.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

// An entry may be null. The joint step then calls nothing for that part but still steps over its
// points.
skd_part_draw_functions_type skd_part_draw_functions = {};
// While this is null, the body outline branch of the draw call is skipped and the figure is drawn
// by its style.
skd_body_outline_draw_function_type skd_body_outline_draw_function = nullptr;

namespace {

constexpr int32_t kPointSize = int32_t(sizeof(gm_3d_point_type));

char** points_hndl = nullptr;  // the transformed points
// This is the capacity of the main buffer, not the number of points in use, and it must be updated
// whenever the handle is resized.
int32_t points_size = 0;       // its size in points
char** temp_hndl = nullptr;    // the pin-to-floor path's points
int32_t points_in_use = 0;

// Covers the six style bits, 1 + 2 + 4 + 8 + 16 + 32 = 63. The option flags lie above them and are
// carried along separately.
constexpr int16_t kStyleBits = 0x3F;

// Gives -1 when the joint has no such entry, which callers treat like a joint that is its own
// base.
sk_joint_id_type deform_base(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    sk_joint_id_type base = -1;
    if (!skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                       int16_t(sizeof(base))))
        return -1;
    return base;
}

// Points one joint contributes to a walk in a style, per bit in the walk's order.
int32_t joint_points_count(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t style)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    int32_t n = 0;
    // A pivot needs no 3D object, so it is counted before the object test. The fill and the joint
    // step make the same distinction.
    if (style & SKD_STYLE_PIVOTS) n += 1;
    if (!object) return n;
    if (style & SKD_STYLE_BOXES) n += 8;
    if (style & SKD_STYLE_STICKS) n += 2;
    if (style & SKD_STYLE_POLYGONS) {
        // The polygons of a joint with another base belong to that base, so the joint itself adds
        // none. A joint with an object, in boxes, sticks and pivots together, gives 8 + 2 + 1 = 11
        // points.
        const sk_joint_id_type base = deform_base(skeleton, joint);
        if (base == -1 || base == joint) n += o3_object_points_count_get_f(object);
    }
    if (style & SKD_STYLE_CONTOURS) n += o3_object_contour_points_count_get_f(object);
    if (style & SKD_STYLE_OUTLINE) n += o3_object_outline_points_count_get_f(object);
    return n;
}

// Counts all joints whatever the selection, so a buffer of this size is enough for any subset of
// them.
int32_t style_points_count(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t style)
{
    const int16_t joints = skj_joint_count_get_f(skeleton);
    int32_t n = 0;
    for (int16_t j = 0; j < joints; ++j) n += joint_points_count(skeleton, j, style);
    return n;
}

// A null selection means every joint.
bool selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    return !selection || jts_joint_selection_get_f(selection, joint);
}

void bounds_extend(gm_2d_rect_type* bounds, gm_2d_rect_type* r)
{
    // A top of -32000 marks bounds that are still empty. The first rectangle is copied, because a
    // union with the marker would stretch the result up to -32000.
    if (bounds->top == -32000) *bounds = *r;
    else gm_2d_rect_union(bounds, r, bounds);
}

// Appends after the points already collected. With 4 present and 2 to add, the handle must hold 6.
// If it cannot grow, the new points are dropped and the count stays at 4, so the count never
// exceeds what was written.
void points_2d_add(SKD_PARAMS_TYPE_STRUCT* p, gm_3d_point_type* points, int32_t n)
{
    if (!p->points_2d_hndl) return;
    const int32_t need = (p->points_2d_count + n) * int32_t(sizeof(gm_2d_point_type));
    if (mm_handle_size_get_f(p->points_2d_hndl) < need && mm_handle_size_set_e(p->points_2d_hndl, need)) return;
    // The address is taken after the resize, which may have moved the block.
    gm_2d_point_type* out = reinterpret_cast<gm_2d_point_type*>(*p->points_2d_hndl) + p->points_2d_count;
    gm_3d_to_2d_project(out, points, n);
    p->points_2d_count += n;
}

// Carries the inputs of one walk. The pose is borrowed, not copied, and its root entry is changed
// for a time during the fill.
struct Walk {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton;
    uq_quaternion* pose;
    coord3 location;
    uint16_t turn;
};

// Fills `out` with the points of every selected joint in cache order, style bits in the
// order 2, 8, 32, 1, 4, 16, on top of the current matrix; the count.
int32_t points_fill(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t style, uq_quaternion* pose,
                    uint16_t turn, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, gm_3d_point_type* out)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    if (!record || !pose) return 0;
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    if (root < 0) return 0;
    const uq_quaternion saved = pose[root];
    // The turn is put into the caller's own root rotation, and the old value is written back after
    // the loop. An early return between the two would leave the pose turned.
    pose[root] = skq_root_turned(skeleton, saved, float(turn));
    const int32_t entries = dt_data_element_count_get_f(record);
    int32_t written = 0;
    dt_data_lock(record);
    for (int32_t i = 0; i < entries; ++i) {
        // The entry is copied out, so the rest of the step does not depend on a pointer into the
        // record.
        const SKQ_JOINT_INFO_TYPE_STRUCT e =
            *reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, i));
        // The cached entries replace a recursive descent. A push saves the matrix for joints that
        // follow from the same parent, and the pop count at the end of a step drops several levels
        // at once.
        if (e.push) um_push();
        // The offset from the parent is applied before the joint's own rotation; the two do not
        // commute, so the order matters.
        um_translate(e.unit_offset.x, e.unit_offset.y, e.unit_offset.z);
        uq_quaternion rotation = pose[e.id];
        uq_multmatrix(&rotation);
        // Only the points are skipped for an unselected joint. Its matrix steps still run, because
        // the joints below it are placed relative to it.
        if (selected(joints, e.id)) {
            DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, e.id);
            if (object) {
                if (style & SKD_STYLE_BOXES) {
                    UN_COORD3 corners[8];
                    std::memcpy(corners, e.extents, sizeof(corners));
                    um_xform(out + written, 8, corners);
                    written += 8;
                }
                if (style & SKD_STYLE_STICKS) {
                    UN_COORD3 sticks[2];
                    std::memcpy(sticks, e.sticks, sizeof(sticks));
                    um_xform(out + written, 2, sticks);
                    written += 2;
                }
            }
            // The joint's own origin under the current matrix is its pivot, so this works without
            // an object.
            if (style & SKD_STYLE_PIVOTS) {
                UN_COORD3 origin = {0, 0, 0};
                um_xform(out + written, 1, &origin);
                written += 1;
            }
            if (object) {
                struct Source {
                    int16_t bit;
                    UN_COORD3* points;
                    int32_t count;
                };
                // A joint deformed with another base gets a count of 0 here, matching the count
                // function and the joint step.
                const sk_joint_id_type base = deform_base(skeleton, e.id);
                const Source sources[3] = {
                    {SKD_STYLE_POLYGONS, o3_object_unit_points_get_f(object),
                     base == -1 || base == e.id ? o3_object_points_count_get_f(object) : 0},
                    {SKD_STYLE_CONTOURS, o3_object_contour_points_get_f(object),
                     o3_object_contour_points_count_get_f(object)},
                    {SKD_STYLE_OUTLINE, o3_object_outline_points_get_f(object),
                     o3_object_outline_points_count_get_f(object)},
                };
                for (const Source& s : sources) {
                    if (!(style & s.bit) || s.count <= 0) continue;
                    // Missing point data is replaced by zeros, not skipped. The slots were
                    // counted, and leaving them out would shift the points of all later joints.
                    if (s.points) um_xform(out + written, s.count, s.points);
                    else std::memset(out + written, 0, size_t(s.count) * sizeof(gm_3d_point_type));
                    written += s.count;
                }
            }
        }
        // With the stack at 5 and a pop count of 2 it goes to 3, closing two branches of the
        // skeleton in one step.
        if (e.pop_count != 0) um_top_of_stack_set(int16_t(um_top_of_stack_get_f() - e.pop_count));
    }
    dt_data_unlock(record);
    pose[root] = saved;
    return written;
}

// The joint step: draws or hit-tests one joint from its points; the points used.
int32_t joint_step(SKD_PARAMS_TYPE_STRUCT* p, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                   gm_3d_point_type* points)
{
    // The fill wrote nothing for an unselected joint, so no points are used up.
    if (!selected(p->joints, joint)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    const bool drawing = (p->mode & SKD_MODE_DRAW) != 0;
    const bool hit_testing = (p->mode & SKD_MODE_HIT_TEST) != 0;
    const bool highlighted = p->highlighted && jts_joint_selection_get_f(p->highlighted, joint);
    if (drawing) {
        if (p->color_mode == 2) {
            // The colour is set only at the first joint of a range and stays in force for the
            // joints that follow it, so this mode relies on the walk order.
            if (sjr_joint_range_start_joint_get_f(skeleton, joint) == joint)
                gm_color_foreground_set(skj_joint_color_index_get_f(skeleton, joint));
        } else if (p->color_mode == 1 && p->color_table) {
            gm_color_type color{};
            if (skj_joint_color_table_entry_get(skeleton, joint, p->color_table, &color))
                gm_color_rgb_foreground_set(&color);
        }
        // Set anew for each joint, so that the extra width of a highlighted one does not carry
        // over to the next.
        od_off_screen_line_size_set(int16_t(highlighted ? p->line_size + 1 : p->line_size));
    }
    int32_t used = 0;
    unsigned char hit = 0;
    // The offset moves on by the full count even when nothing is called, which keeps later parts
    // in step with the fill. One part that reports a hit is enough to mark the joint.
    auto part = [&](skd_part_draw_function_type f, int32_t n) {
        if ((drawing || hit_testing) && f && object) {
            if (f(object, points + used, p)) hit = 1;
        }
        used += n;
    };
    if (object && (p->style & SKD_STYLE_BOXES)) part(skd_part_draw_functions.extents, 8);
    if (object && (p->style & SKD_STYLE_STICKS)) {
        // In this file only sticks and pivots are collected as 2D points; the other styles add
        // none.
        if (p->mode & SKD_MODE_POINTS_2D) points_2d_add(p, points + used, 2);
        part(skd_part_draw_functions.sticks, 2);
    }
    if (p->style & SKD_STYLE_PIVOTS) {
        gm_2d_point_type pivot;
        gm_3d_project_one(&pivot, points + used);
        if (drawing && highlighted) {
            // Three rings from the outside in: radius 3 in the current colour, 2 in colour 0 and 1
            // in colour 1.
            gm_2d_circle_frame(pivot.x, pivot.y, 3);
            gm_color_foreground_set(0);
            gm_2d_circle_frame(pivot.x, pivot.y, 2);
            gm_color_foreground_set(1);
            gm_2d_circle_frame(pivot.x, pivot.y, 1);
        }
        if (drawing) {
            // One pixel at the pivot, widened by 3 on each side for the rings. A pivot at y 10
            // covers 10 to 11, or 7 to 14 when highlighted.
            gm_2d_rect_type r = {pivot.y, pivot.x, int16_t(pivot.y + 1), int16_t(pivot.x + 1)};
            if (highlighted) gm_2d_rect_inset(&r, -3, -3);
            bounds_extend(&p->bounds, &r);
        }
        if (p->mode & SKD_MODE_POINTS_2D) points_2d_add(p, points + used, 1);
        used += 1;
    }
    if (object && (p->style & SKD_STYLE_POLYGONS)) {
        const sk_joint_id_type base = deform_base(skeleton, joint);
        if (base != -1 && base != joint) {
            // Drawn with its deform base.
            if (hit_testing && p->joints) jts_joint_selection_set(p->joints, joint, 0);
        } else {
            part(skd_part_draw_functions.geometry, o3_object_points_count_get_f(object));
        }
    }
    if (object && (p->style & SKD_STYLE_CONTOURS))
        part(skd_part_draw_functions.contours, o3_object_contour_points_count_get_f(object));
    if (object && (p->style & SKD_STYLE_OUTLINE))
        part(skd_part_draw_functions.outline, o3_object_outline_points_count_get_f(object));
    // The selection is both input and output in a hit test: the joint came in selected and now
    // holds the result. The points are already filled by then, so changing it does not disturb the
    // walk.
    if (hit_testing && p->joints) jts_joint_selection_set(p->joints, joint, hit);
    return used;
}

// The walk of one figure with the block.
void skeleton_do(SKD_PARAMS_TYPE_STRUCT* p, const Walk& w)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = w.skeleton;
    // The style is settled before anything is counted, and the block keeps the one really used, so
    // counting, filling and drawing see the same bits.
    const int16_t style = skd_skeleton_drawing_style_available_f(skeleton, p->style);
    if (style == -1) return;
    p->style = style;
    // The location is multiplied by 100 and cut toward zero, so 1.5 becomes 150. It then goes
    // through the current matrix and the view divisor, where a divisor of 0 is taken as 1.
    gm_3d_point_type origin = {int32_t(w.location.x * 100.0f), int32_t(w.location.y * 100.0f),
                               int32_t(w.location.z * 100.0f)};
    um_xform(&origin, 1, &origin);
    const int16_t d = gm_3d_scale_divisor_x_y != 0 ? gm_3d_scale_divisor_x_y : 1;
    origin = {origin.x / d, origin.y / d, origin.z / d};
    const int16_t scale = skd_body_scale_get_f(skeleton, p->height);

    // The fill produces points only for selected joints, so the joints to be tested must be
    // selected beforehand. An unlinked skeleton is tested by its root alone.
    if ((p->mode & SKD_MODE_HIT_TEST) && p->joints) {
        if (sk_skeleton_unlinked_get_f(skeleton)) {
            jts_joints_selection_set_all(p->joints, 0);
            jts_joint_selection_set(p->joints, sk_skeleton_root_joint_get_f(skeleton), 1);
        } else {
            jts_joints_selection_set_all(p->joints, 1);
        }
    }
    if (!(p->style & kStyleBits)) return;
    if (!skd_allocate_points_f(skeleton, p->style)) {
        if (!(p->style & SKD_STYLE_POLYGONS)) return;
        // The pending error has to be cleared, because the buffer functions return null while one
        // is set. The second try uses the outline and keeps the option flags.
        em_error_reset();
        const int16_t retry = int16_t((p->style & ~kStyleBits) | SKD_STYLE_OUTLINE);
        if (!skd_allocate_points_f(skeleton, retry)) return;
        p->style = retry;
    }
    points_in_use = 0;
    int32_t n;
    if (p->style & SKD_OPTION_PIN_TO_FLOOR) {
        mm_handle_lock(temp_hndl);
        gm_3d_point_type* temp = reinterpret_cast<gm_3d_point_type*>(*temp_hndl);
        // The first pass runs under an identity matrix, so the floor height is measured in the
        // figure's own space and not in the view. The push and pop bring the caller's matrix back
        // for the transform below.
        um_push();
        um_identity();
        n = points_fill(skeleton, p->style, w.pose, w.turn, p->joints, temp);
        p->floor_y = int16_t(gm_3d_floor_y(temp, n));
        um_pop();
        mm_handle_unlock(temp_hndl);
        if (!skd_transformed_points_hndl_get_f(n > 0 ? n : 1)) {
            // The temporary buffer becomes the main one and the walk ends.
            points_hndl = temp_hndl;
            temp_hndl = nullptr;
            return;
        }
        // The points measured for the floor are reused here under the view matrix, which saves a
        // second trip through the joints.
        um_xform(reinterpret_cast<gm_3d_point_type*>(*points_hndl), n,
                 reinterpret_cast<gm_3d_point_type*>(*temp_hndl));
    } else {
        n = points_fill(skeleton, p->style, w.pose, w.turn, p->joints,
                        reinterpret_cast<gm_3d_point_type*>(*points_hndl));
    }
    points_in_use = n;
    mm_handle_lock(points_hndl);
    gm_3d_point_type* points = reinterpret_cast<gm_3d_point_type*>(*points_hndl);
    // Size and position are applied to all points together, after the joint matrices. Both paths
    // above therefore have to leave unscaled points in the main buffer.
    skd_scale_and_transform(points, n, scale, &origin);

    if (p->mode & SKD_MODE_POINTS_2D) {
        if (!p->points_2d_hndl) p->points_2d_hndl = mm_handle_create_f(0);
        // Collection starts from zero even when the caller brought a handle, so older points in it
        // are overwritten.
        p->points_2d_count = 0;
    }
    if (p->mode & (SKD_MODE_DRAW | SKD_MODE_HIT_TEST | SKD_MODE_POINTS_2D)) {
        // The same record that ordered the fill drives this pass, which is what makes a running
        // offset sufficient to find each joint's points.
        DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_f(skeleton);
        const int32_t entries = record ? dt_data_element_count_get_f(record) : 0;
        int32_t used = 0;
        for (int32_t i = 0; i < entries && used <= n; ++i) {
            // The hook can end the walk between two joints. Leaving by break still reaches the
            // unlock below, and the bounds then cover only the joints done so far.
            if (dn_hooks.redraw_interrupt && dn_hooks.redraw_interrupt()) break;
            const int16_t joint =
                reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, i))->id;
            // Stops before a joint would read beyond the filled points. An unselected joint uses
            // none, so it cannot end the walk.
            if (used + joint_points_count(skeleton, joint, p->style) > n && selected(p->joints, joint)) break;
            used += joint_step(p, skeleton, joint, points + used);
        }
    }
    mm_handle_unlock(points_hndl);
}

// A null location stands for the origin.
Walk walk_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location, uint16_t turn)
{
    Walk w{skeleton, pose, {0, 0, 0}, turn};
    if (location) w.location = *location;
    return w;
}

// The pose array of a joint-values record, locked by the caller.
uq_quaternion* pose_of(SJV_JOINTS_VALUES_TYPE_STRUCT** values)
{
    return values ? sjv_joints_values_orientation_ptr_get_f(values) : nullptr;
}

} // namespace

// Option flags are masked off first, and exactly one style bit must remain. Polygons alone map to
// the geometry style, while polygons with sticks give -1.
int16_t skd_drawing_style_to_drawing_quick_style_f(skd_drawing_style_type style)
{
    switch (style & 0xFF) {
    case SKD_STYLE_POLYGONS: return SKQ_STYLE_GEOMETRY;
    case SKD_STYLE_BOXES: return SKQ_STYLE_BOXES;
    case SKD_STYLE_CONTOURS: return SKQ_STYLE_CONTOURS;
    case SKD_STYLE_STICKS: return SKQ_STYLE_STICKS;
    case SKD_STYLE_OUTLINE: return SKQ_STYLE_OUTLINE;
    case SKD_STYLE_PIVOTS: return SKQ_STYLE_PIVOTS;
    default: return -1;
    }
}

// Returns the style to draw with, option flags kept, or -1 without a skeleton or without an object
// on the root joint. A single style for which the quick-draw module has points is returned at
// once; otherwise the root's object decides for the whole figure. If outline is asked for and the
// root has only polygons, outline and contours are passed over and polygons returned. Several
// style bits at once, or none, end as boxes.
skd_drawing_style_type skd_skeleton_drawing_style_available_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                              skd_drawing_style_type style)
{
    if (!skeleton) return -1;
    const int16_t quick = skd_drawing_style_to_drawing_quick_style_f(style);
    if (quick >= 0 && skq_skeleton_number_of_points_get_f(skeleton, quick) > 0) return style;
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, sk_skeleton_root_joint_get_f(skeleton));
    if (!object) return -1;
    const int16_t options = int16_t(style & ~0xFF);
    int16_t s = int16_t(style & 0xFF);
    // Each fallback is tried in turn: outline, contours, polygons, boxes.
    if (s == SKD_STYLE_OUTLINE) {
        if (o3_object_outline_points_count_get_f(object) > 0) return style;
        s = SKD_STYLE_CONTOURS;
    }
    if (s == SKD_STYLE_CONTOURS) {
        if (o3_object_contour_points_count_get_f(object) > 0) return int16_t(options | s);
        s = SKD_STYLE_POLYGONS;
    }
    if (s == SKD_STYLE_POLYGONS) {
        if (o3_object_points_count_get_f(object) > 0) return int16_t(options | s);
        // Boxes are the last resort and are not tested any further.
        return int16_t(options | SKD_STYLE_BOXES);
    }
    if (s == SKD_STYLE_BOXES || s == SKD_STYLE_STICKS || s == SKD_STYLE_PIVOTS) return style;
    return int16_t(options | SKD_STYLE_BOXES);
}

// Tries three ways in turn: the installed body outline, the quick-draw module, and the
// joint-by-joint walk. Each is left by a return when it has drawn or when an error is pending, so
// the figure is not drawn a second time by the next.
void skd_skeleton_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location,
                       uint16_t turn, float height, skd_drawing_style_type style,
                       JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                       JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted, gm_2d_rect_type* bounds,
                       unsigned char pattern, int16_t line_size, int16_t color_mode,
                       DT_DATA_HEADER_TYPE_STRUCT** color_table)
{
    if (!skeleton || !pose) return;
    coord3 where = location ? *location : coord3{0, 0, 0};
    // All conditions must hold: the model creator, both style flags and an installed function.
    const bool outline = sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE &&
                         (style & SKD_STYLE_OUTLINE) && (style & SKD_OPTION_BODY_OUTLINE) &&
                         skd_body_outline_draw_function;
    int16_t size = line_size > 0 ? line_size : 1;
    // A pattern forces the width to 1, whatever was asked for.
    if (pattern) size = 1;
    const auto pen_set = [&] {
        if (pattern) {
            gm_pattern_and_line_style_set(4);
            gm_mode_set(9);
        }
    };
    // Goes back to fixed pen values, not to those found on entry, so a caller with its own pen
    // settings must set them again.
    const auto pen_restore = [&] {
        gm_line_size_set(1, 1);
        if (pattern) {
            gm_pattern_and_line_style_set(1);
            gm_mode_set(8);
        }
    };
    if (outline) {
        pen_set();
        od_off_screen_draw_setup();
        const bool root_lit =
            highlighted && jts_joint_selection_get_f(highlighted, sk_skeleton_root_joint_get_f(skeleton));
        const unsigned char drew = skd_body_outline_draw_function(
            skeleton, pose, &where, turn, height, int16_t(root_lit ? size + 1 : size),
            (style & SKD_OPTION_PIN_TO_FLOOR) != 0, bounds);
        pen_restore();
        // Without the body tables the figure is drawn in its style as any other.
        if (drew || em_error_occurred_f()) return;
    }
    // The quick way is taken only for the whole figure; a partial selection goes straight to the
    // walk below.
    if (!joints || jts_joint_selected_all_get_f(joints)) {
        const int16_t available = skd_skeleton_drawing_style_available_f(skeleton, style);
        const int16_t quick = available == -1 ? -1 : skd_drawing_style_to_drawing_quick_style_f(available);
        // Pivots are left to the walk, where the joint step draws their rings.
        if (quick != -1 && !(available & SKD_STYLE_PIVOTS)) {
            if (skq_skeleton_quick_draw_f(skeleton, pose, &where, float(turn), height, quick, bounds, pattern,
                                          line_size, color_mode, color_table,
                                          (style & SKD_OPTION_PIN_TO_FLOOR) != 0, highlighted))
                return;
            // Without an error the failed attempt falls through to the walk.
            if (em_error_occurred_f()) return;
        }
    }
    pen_set();
    od_off_screen_draw_setup();
    {
        SKD_PARAMS_TYPE_STRUCT p{};
        p.mode = SKD_MODE_DRAW;
        p.height = height;
        p.style = style;
        p.joints = joints;
        p.highlighted = highlighted;
        // The marker for empty bounds, which the first rectangle replaces.
        p.bounds = {-32000, 0, 0, 0};
        p.color_mode = color_mode;
        p.line_size = size;
        p.color_table = color_table;
        skeleton_do(&p, walk_of(skeleton, pose, &where, turn));
        if (bounds) {
            *bounds = p.bounds;
            // Wide lines reach beyond their points, so the bounds grow by the line size: 10 to 20
            // becomes 7 to 23 at size 3. Empty bounds keep their marker, so the caller can still
            // tell that nothing was covered.
            if (size > 1 && bounds->top != -32000) gm_2d_rect_inset(bounds, int16_t(-size), int16_t(-size));
        }
    }
    pen_restore();
}

void skd_skeleton_hit_test(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location,
                           uint16_t turn, float height, skd_drawing_style_type style,
                           gm_2d_point_type* point, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
{
    if (!joints) return;
    // Cleared before the other arguments are checked, so a call with missing input reports no
    // joint.
    jts_joints_selection_set_all(joints, 0);
    if (!skeleton || !pose || !point) return;
    SKD_PARAMS_TYPE_STRUCT p{};
    p.mode = SKD_MODE_HIT_TEST;
    p.height = height;
    p.style = style;
    p.joints = joints;
    p.hit_point = *point;
    p.bounds = {-32000, 0, 0, 0};
    p.line_size = 1;
    skeleton_do(&p, walk_of(skeleton, pose, location, turn));
}

// The caller owns the returned handle and must dispose it. Null means missing input or no memory,
// while a figure that yields no points gives a handle of size 0, so callers check the size before
// reading.
char** skd_skeleton_points_2d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                    SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                    uint16_t turn, float height, skd_drawing_style_type style,
                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
{
    if (!skeleton || !pose) return nullptr;
    SKD_PARAMS_TYPE_STRUCT p{};
    p.mode = SKD_MODE_POINTS_2D;
    p.height = height;
    p.style = style;
    p.joints = joints;
    p.bounds = {-32000, 0, 0, 0};
    p.line_size = 1;
    p.points_2d_hndl = mm_handle_create_f(0);
    if (!p.points_2d_hndl) return nullptr;
    // The walk uses a plain pointer into the pose, so the record stays locked until it is done.
    sjv_joints_values_lock(pose);
    skeleton_do(&p, walk_of(skeleton, pose_of(pose), location, turn));
    sjv_joints_values_unlock(pose);
    // Trims the handle to the collected points, so its size alone tells the caller how many there
    // are.
    mm_handle_size_set_e(p.points_2d_hndl, p.points_2d_count * int32_t(sizeof(gm_2d_point_type)));
    return p.points_2d_hndl;
}

// Runs the general function with a temporary selection in which the joint is marked. The selection
// is disposed here, and the points pass to the caller.
char** skd_skeleton_joint_points_2d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                          uint16_t turn, float height, skd_drawing_style_type style)
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** one = jts_joint_selection_create_f(skeleton);
    if (!one) return nullptr;
    jts_joint_selection_set(one, joint, 1);
    char** points = skd_skeleton_points_2d_get_f(skeleton, pose, location, turn, height, style, one);
    jts_joint_selection_dispose(one);
    return points;
}

// The output keeps its old value when no point comes back, so callers should set it beforehand.
void skd_skeleton_joint_pivot_point_2d_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                             SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                             uint16_t turn, float height, gm_2d_point_type* out)
{
    char** points = skd_skeleton_joint_points_2d_get_f(skeleton, joint, pose, location, turn, height,
                                                       SKD_STYLE_PIVOTS);
    if (!points) return;
    if (mm_handle_size_get_f(points) >= int32_t(sizeof(gm_2d_point_type)))
        *out = reinterpret_cast<gm_2d_point_type*>(*points)[0];
    mm_handle_dispose(points);
}

void skd_skeleton_joint_extent_point_2d_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                              SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                              uint16_t turn, float height, gm_2d_point_type* out)
{
    // Starts from the caller's value, which serves as the pivot if none can be found. The output
    // must therefore be initialised on entry.
    gm_2d_point_type pivot = *out;
    skd_skeleton_joint_pivot_point_2d_get_e(skeleton, joint, pose, location, turn, height, &pivot);
    char** points = skd_skeleton_joint_points_2d_get_f(skeleton, joint, pose, location, turn, height,
                                                       SKD_STYLE_STICKS);
    if (!points) return;
    if (mm_handle_size_get_f(points) >= 2 * int32_t(sizeof(gm_2d_point_type))) {
        const gm_2d_point_type* s = reinterpret_cast<gm_2d_point_type*>(*points);
        // Squared distances are enough to compare the two stick ends. With the pivot at (10, 10),
        // an end at (10, 12) gives 4 and one at (13, 14) gives 25, so the second is taken; a tie
        // also takes the second.
        auto distance = [&](const gm_2d_point_type& q) {
            const int32_t dx = q.x - pivot.x, dy = q.y - pivot.y;
            return dx * dx + dy * dy;
        };
        *out = distance(s[0]) > distance(s[1]) ? s[0] : s[1];
    }
    mm_handle_dispose(points);
}

// For outline, contours and polygons the quick-draw module answers directly when it has points.
// Other cases run the walk in a mode that only measures: the pin flag makes it compute the floor
// height, and no joint is drawn or tested. Missing input or a pending error gives 0.
int16_t skd_skeleton_floor_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                   coord3* location, uint16_t turn, float height,
                                   skd_drawing_style_type style)
{
    if (!skeleton || !pose) return 0;
    const int16_t quick = skd_drawing_style_to_drawing_quick_style_f(style);
    if (quick == SKQ_STYLE_OUTLINE || quick == SKQ_STYLE_CONTOURS || quick == SKQ_STYLE_GEOMETRY) {
        if (skq_skeleton_number_of_points_get_f(skeleton, quick) > 0)
            return skq_skeleton_pin_to_floor_y_get_f(skeleton, pose, quick, nullptr);
    }
    SKD_PARAMS_TYPE_STRUCT p{};
    p.mode = SKD_MODE_COMPUTE;
    p.height = height;
    p.style = int16_t(style | SKD_OPTION_PIN_TO_FLOOR);
    p.bounds = {-32000, 0, 0, 0};
    p.line_size = 1;
    um_push();
    um_identity();
    skeleton_do(&p, walk_of(skeleton, pose, location, turn));
    um_pop();
    return em_error_occurred_f() ? 0 : p.floor_y;
}

// Serves only the three styles with quick-draw points. On false from these checks nothing has been
// written to the result, and the caller has to measure the poses one at a time.
bool skd_skeleton_floor_y_lanes_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* const* poses,
                                      int32_t count, skd_drawing_style_type style, int16_t* lowest)
{
    if (!skeleton) return false;
    const int16_t quick = skd_drawing_style_to_drawing_quick_style_f(style);
    if (quick != SKQ_STYLE_OUTLINE && quick != SKQ_STYLE_CONTOURS && quick != SKQ_STYLE_GEOMETRY) return false;
    if (skq_skeleton_number_of_points_get_f(skeleton, quick) <= 0) return false;
    return skq_skeleton_pin_to_floor_y_lanes_get_f(skeleton, poses, count, quick, lowest);
}

float skd_skeleton_floor_y_meters_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                        float height)
{
    const float d = sk_skeleton_default_height_get_f(skeleton);
    // Written as a negated comparison so that a default height that is not a number is caught
    // along with zero and negative ones, before it is used as a divisor.
    if (!(d > 0.0f)) return 0.0f;
    coord3 origin = {0, 0, 0};
    const int16_t y = skd_skeleton_floor_y_get_f(skeleton, pose, &origin, 0, height, 0x101);
    // The floor value counts 16384 to one unit. With y at -8192, a scale factor of 2 and the
    // default height, the result is -0.5 * 2 * 1 = -1.
    return float(y) / 16384.0f * sk_skeleton_unitize_scale_factor_get_f(skeleton) * (height / d);
}

int16_t skd_skeleton_screen_height_to_origin_z_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                     int16_t pixels, float height)
{
    const double f = hms_human_skeleton_check_f(skeleton) ? sk_skeleton_max_height_depth_width_get_f(skeleton)
                                                         : sk_skeleton_unitize_scale_factor_get_f(skeleton);
    const double d = sk_skeleton_default_height_get_f(skeleton);
    const double u = sk_skeleton_units_per_meter_get_f(skeleton);
    const double denominator = f * 100.0 * (double(height) / d);
    // A default height of 0 makes the denominator infinite or not a number; both end here at the
    // upper limit, as do zero and negative values.
    if (!(denominator > 0.0) || !std::isfinite(denominator)) return 16000;
    // The two constants reduce to pixels * u * 16000 / denominator. With 100 pixels, u = 1, f = 2
    // and the default height, the denominator is 200 and z is 8000. The limits below keep the
    // result between 1 and 16000, so it fits 16 bits and is never 0.
    const double z = pixels * (u * 16384.0 / denominator) / (16384.0 / 16000.0);
    if (!(z < 16000.0)) return 16000;
    if (z <= 1.0) return 1;
    return int16_t(z);
}

void skd_skeleton_joint_names_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t x, int16_t y,
                                   int16_t dx, int16_t dy)
{
    const int16_t n = skj_joints_orientation_active_count_get_f(skeleton);
    for (int16_t j = 0; j < n; ++j) {
        // Cleared for every joint, so a name that is not filled in is drawn as empty text and not
        // as the previous joint's.
        char name[256] = {};
        skj_joint_name_get_e(skeleton, j, name);
        gm_2d_move_to(x, y);
        gm_2d_str_draw(name);
        x = int16_t(x + dx);
        y = int16_t(y + dy);
    }
}

// Fills the shared buffer under the current matrix, without figure scale or location, and returns
// the count. The points last only until the next walk. The pin flag is removed for the allocation
// because the temporary buffer is not used here.
int32_t skd_skeleton_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skd_drawing_style_type style,
                                   uq_quaternion* pose, uint16_t turn,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
{
    if (!skd_allocate_points_f(skeleton, int16_t(style & ~SKD_OPTION_PIN_TO_FLOOR))) return 0;
    mm_handle_lock(points_hndl);
    const int32_t n = points_fill(skeleton, style, pose, turn, joints,
                                  reinterpret_cast<gm_3d_point_type*>(*points_hndl));
    mm_handle_unlock(points_hndl);
    points_in_use = n;
    return n;
}

bool skd_allocate_points_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skd_drawing_style_type style)
{
    int32_t n = style_points_count(skeleton, style);
    // At least one point is reserved, so a style without points still gets a buffer and does not
    // look like a failed allocation.
    if (n <= 0) n = 1;
    if (!skd_transformed_points_hndl_get_f(n)) return false;
    // The main buffer comes first, because the temporary one takes its size from the main
    // capacity.
    if ((style & SKD_OPTION_PIN_TO_FLOOR) && !skd_temp_transformed_points_hndl_get_f(n, n)) return false;
    return true;
}

char** skd_transformed_points_hndl_get_f(int32_t count)
{
    // A pending error gives null even when the buffer is large enough, so a caller that wants to
    // retry has to reset the error first.
    if (em_error_occurred_f() || count < 0) return nullptr;
    if (!points_hndl) {
        points_hndl = mm_handle_create_f(count * kPointSize);
        if (!points_hndl) return nullptr;
        points_size = count;
        return points_hndl;
    }
    // Asking for fewer points does not shrink the buffer: after 100, a request for 40 still leaves
    // 100. The capacity is recorded only after the resize succeeded.
    if (points_size < count) {
        if (mm_handle_size_set_e(points_hndl, count * kPointSize)) return nullptr;
        points_size = count;
    }
    // Brings the block back to the recorded capacity if its actual size differs.
    if (mm_handle_size_get_f(points_hndl) != points_size * kPointSize &&
        mm_handle_size_set_e(points_hndl, points_size * kPointSize))
        return nullptr;
    return points_hndl;
}

char** skd_temp_transformed_points_hndl_get_f(int32_t main_count, int32_t fallback_count)
{
    if (em_error_occurred_f()) return nullptr;
    if (!temp_hndl) {
        temp_hndl = mm_handle_create_f(0);
        if (!temp_hndl) return nullptr;
    }
    // At least as large as the main buffer: a request for 50 with a main capacity of 80 reserves
    // 80.
    const int32_t need = (main_count > points_size ? main_count : points_size) * kPointSize;
    if (mm_handle_size_get_f(temp_hndl) < need && mm_handle_size_set_e(temp_hndl, need)) {
        // When the full size is refused, the error is cleared and only the fallback count is
        // tried. The main buffer is then cut to the same count, and its recorded capacity follows
        // only if that resize worked.
        em_error_reset();
        if (mm_handle_size_set_e(temp_hndl, fallback_count * kPointSize)) return nullptr;
        if (points_hndl && !mm_handle_size_set_e(points_hndl, fallback_count * kPointSize)) points_size = fallback_count;
    }
    return temp_hndl;
}

// Releasing frees nothing; the buffers stay allocated for the next walk.
void skd_transformed_points_hndl_release() {}
void skd_temp_points_hndl_release() {}

// Capacity in points, which can be larger than the number the last walk filled.
int32_t skd_transformed_points_size_get_f()
{
    return points_size;
}

float skd_skeleton_draw_fit_to_view_height_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT**)
{
    return 1.0f;
}

// Returns its argument, so the call can be used inside an expression. The pointer must not be
// null.
SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* skd_body_draw_params_default_set(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p)
{
    p->hilite = 0;
    p->names = 0;
    p->key_step = 0;
    p->own_attributes = 0;
    p->bounds = {0, 0, 0, 0};
    return p;
}

void skd_test_reset()
{
    points_hndl = nullptr;
    temp_hndl = nullptr;
    // The capacity goes to zero together with the handle; a leftover value would make the next
    // temporary buffer larger than needed.
    points_size = 0;
    points_in_use = 0;
    skd_part_draw_functions = {};
    skd_body_outline_draw_function = nullptr;
    skq_test_reset();
}
