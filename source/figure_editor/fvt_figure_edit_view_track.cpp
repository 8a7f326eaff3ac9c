// The drag track: the still part of the skeleton as the background, the moving part as
// the foreground of each step.
#include "fvt_figure_edit_view_track.h"

#include "em_error_mgr.h"
#include "vic_view_item_class.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "sev_skeleton_edit_view.h"
#include "skj_joint_data.h"
#include "sk_skeleton.h"

// Splits a skeleton's joints for a drag and draws the two layers. Start-up works out which joints
// move and keeps them in moving_; the background and foreground calls both draw from that one
// selection, the background with it inverted. The end of the drag draws through the view's own
// current selection instead. A track whose start-up fails is disposed here, so the caller gets a
// ready track or null.
fvt_figure_edit_view_track* fvt_figure_edit_view_track::figure_edit_view_track_create_f(
    sev_skeleton_edit_view_class* view, int16_t count, gm_2d_rect_type* bounds,
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    auto* track = new fvt_figure_edit_view_track;
    if (!track) return nullptr;
    if (track->figure_edit_view_track_init_e(view, count, bounds, selection)) {
        track->dispose();
        return nullptr;
    }
    return track;
}

bool fvt_figure_edit_view_track::figure_edit_view_track_init_e(sev_skeleton_edit_view_class* view, int16_t count,
                                                               gm_2d_rect_type* bounds,
                                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (animation_task_init_e(view, count, bounds)) return true;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    // An error already pending is left as it is, so the first cause is the one reported.
    if (!skeleton || !selection) {
        if (!em_error_occurred_f()) em_error_report(VIC_ERROR_NOT_MADE, EM_CLASS_VIEW_ITEM);
        return true;
    }
    moving_ = jts_joint_selection_create_f(skeleton);
    if (!moving_) return true;
    // Mesh base joints may be added below, so the work is done on a copy and the caller's
    // selection stays as it was.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** copy = jts_joint_selection_duplicate_f(selection);
    if (!copy) return true;
    if (view->drawing_style_get_f() & 1) {
        // A joint whose vertices hang on another joint's mesh moves that mesh too.
        const int16_t joints = skj_joint_count_get_f(skeleton);
        for (int16_t j = 0; j < joints; ++j) {
            if (!jts_joint_selection_get_f(copy, j)) continue;
            int16_t base = -1;
            if (skj_skeleton_joint_data_get_f(skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                              int16_t(sizeof base)) &&
                base >= 0 && base < joints)
                jts_joint_selection_set(copy, base, 1);
        }
    }
    // The base joints must be in the copy by now, so that their descendants move too. The merge
    // after it puts the selected joints themselves into moving_.
    jts_selection_decendents_set_f(skeleton, copy, moving_, 1);
    jts_joints_selections_or(moving_, copy, moving_);
    jts_joint_selection_dispose(copy);
    return em_error_occurred_f();
}

sev_skeleton_edit_view_class* fvt_figure_edit_view_track::skeleton_edit_view()
{
    return static_cast<sev_skeleton_edit_view_class*>(view_item_get_f());
}

int16_t fvt_figure_edit_view_track::draw_background_f(gm_2d_rect_type*)
{
    sev_skeleton_edit_view_class* view = skeleton_edit_view();
    view->stage_floor_draw();
    if (!moving_) return 0;
    // Inverted, the selection names the still joints: with joints 3 and 4 of 5 moving, 0, 1 and 2
    // are drawn. The second inversion must follow, since draw_foreground_f reads the same
    // selection.
    jts_joints_selection_invert(moving_);
    gm_2d_rect_type drawn{};
    view->partial_draw(moving_, nullptr, &drawn);
    jts_joints_selection_invert(moving_);
    return 0;
}

int16_t fvt_figure_edit_view_track::draw_foreground_f(arc_array_class* rectangles)
{
    gm_2d_rect_type drawn{0, 0, 0, 0};
    if (moving_) skeleton_edit_view()->partial_draw(moving_, nullptr, &drawn);
    // A negative inset grows the area: edges at 10 and 40 become 5 and 45.
    gm_2d_rect_inset(&drawn, -5, -5);
    // The area goes into element 0, which must already exist; an empty array is left alone.
    if (rectangles && rectangles->element_count_get_f() > 0) rectangles->element_set(&drawn, 0);
    return 0;
}

void fvt_figure_edit_view_track::end()
{
    sev_skeleton_edit_view_class* view = skeleton_edit_view();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = view->joints_selection_get_f();
    // Paired with the pop at the end, so a return added in between would leave this view current.
    view->current_view_push_set();
    gm_2d_rect_type bounds{};
    view->bounds_get(&bounds);
    gm_clip_set(&bounds);
    gm_2d_rect_type drawn{};
    view->partial_draw(selection, selection, &drawn);
    ve_view_class::current_view_pop();
}

// Also runs on a track whose start-up stopped early, when moving_ may still be null.
void fvt_figure_edit_view_track::dispose()
{
    if (moving_) jts_joint_selection_dispose(moving_);
    moving_ = nullptr;
    ant_animation_task::dispose();
}
