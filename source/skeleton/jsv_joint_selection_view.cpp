/*
 * Draws a skeleton edit view with a frame over it: the full and the partial draw both let the base
 * class paint first and then lay the frame on top. Clipping is set on a reduced copy of the
 * bounds, and a separate pass can redraw the selection in another style.
 */
#include "jsv_joint_selection_view.h"

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"

namespace {

// The style that draws joints with their twist axes.
constexpr int16_t kTwistAxisStyle = 8;
// The frame's foreground colour index.
constexpr int16_t kFrameColour = 1;

}  // namespace

jsv_joint_selection_view* jsv_joint_selection_view::create_joint_selection_view_f(ve_view_class* parent, int16_t id,
                                                                                  int16_t kind, int16_t top,
                                                                                  int16_t left, int16_t bottom,
                                                                                  int16_t right, const char* title)
{
    auto* view = new jsv_joint_selection_view;
    view->init_skeleton_edit_view_e(parent, id, top, left, bottom, right, kind, title);
    // Failure of the initialisation is read from the error manager, so a half-made view is
    // disposed here before null is returned.
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

void jsv_joint_selection_view::draw()
{
    sev_skeleton_edit_view_class::draw();
    gm_color_foreground_set(kFrameColour);
    frame();
}

void jsv_joint_selection_view::partial_draw(JTS_JOINTS_SELECTION_TYPE_STRUCT** draw_joints,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted,
                                            gm_2d_rect_type* bounds_out)
{
    sev_skeleton_edit_view_class::partial_draw(draw_joints, highlighted, bounds_out);
    frame();
}

void jsv_joint_selection_view::scroll_setup(int32_t, int32_t)
{
    // Works on a copy, so bounds_ itself does not shrink.
    gm_2d_rect_type r = bounds_;
    gm_2d_rect_inset(&r, 1, 1);
    gm_clip_set(&r);
}

void jsv_joint_selection_view::twist_axis_draw()
{
    // The style is state of the view: left unrestored, it would apply to later draws too.
    const int16_t style = drawing_style_get_f();
    drawing_style_set(kTwistAxisStyle);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    partial_draw(selection, selection, nullptr);
    drawing_style_set(style);
}
