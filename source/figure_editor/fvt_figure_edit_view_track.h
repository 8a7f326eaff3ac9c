// The drag track: the animation task a skeleton edit view runs while the user drags
// joints. It splits the skeleton into the joints that move (the selected joints and
// everything below them) and those that stay; the still part and the stage floor are
// drawn once as the background, and only the moving part is drawn again at each step,
// its area grown by 5 pixels on every side.
#pragma once

#include <cstdint>

#include "ant_animation_task.h"
#include "jts_joint_selection.h"

class sev_skeleton_edit_view_class;

class fvt_figure_edit_view_track : public ant_animation_task {
public:
    // A started-up track over `bounds` of the view for the joints of `selection` (the
    // caller keeps its selection); null with the error pending when it could not be made.
    static fvt_figure_edit_view_track* figure_edit_view_track_create_f(sev_skeleton_edit_view_class* view,
                                                                        int16_t count, gm_2d_rect_type* bounds,
                                                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    // Whether an error is pending.
    bool figure_edit_view_track_init_e(sev_skeleton_edit_view_class* view, int16_t count, gm_2d_rect_type* bounds,
                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

    void dispose() override;
    void end() override;
    int16_t draw_foreground_f(arc_array_class* rectangles) override;
    int16_t draw_background_f(gm_2d_rect_type* rect) override;

    sev_skeleton_edit_view_class* skeleton_edit_view();
    // The joints that move during the drag (owned by the track).
    JTS_JOINTS_SELECTION_TYPE_STRUCT** moving_joints_get_f() const { return moving_; }

private:
    JTS_JOINTS_SELECTION_TYPE_STRUCT** moving_ = nullptr;
};
