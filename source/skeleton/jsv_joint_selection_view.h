// The joint selection view: a skeleton edit view drawn inside a one-pixel frame, for
// dialogs that show a figure in which the user picks (or poses) joints. It has no scroll
// bars of its own; its drawing is clipped inside the frame.
#pragma once

#include <cstdint>

#include "sev_skeleton_edit_view.h"

// The view kind the dialogs give it.
constexpr int16_t JSV_VIEW_KIND = 200;

class jsv_joint_selection_view : public sev_skeleton_edit_view_class {
public:
    // Null (nothing left behind) when the view could not be made.
    static jsv_joint_selection_view* create_joint_selection_view_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                   int16_t top, int16_t left, int16_t bottom,
                                                                   int16_t right, const char* title);

    void draw() override;
    void partial_draw(JTS_JOINTS_SELECTION_TYPE_STRUCT** draw_joints, JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted,
                      gm_2d_rect_type* bounds_out) override;
    // Clips to the bounds inset by one pixel, inside the frame; makes no scroll bars.
    void scroll_setup(int32_t h, int32_t v) override;
    // Draws the selected joints again in the twist-axis style, then restores the style.
    void twist_axis_draw();
};
