// The figure joint-selection view: a small rendered view of one dancer's figure standing
// on its own at the view's origin, its selected joints highlighted. A click selects the
// joint under the mouse (editing is off, so nothing is dragged) and, when it lands on
// the selected joint's surface, places the hit-point marker there. Dialogs and editors
// that need a joint chosen on a figure embed it.
#pragma once

#include <cstdint>

#include "amv_animation_view.h"

// Messages to the parent: the movement of each mouse move while tracking (the argument
// packs it, see fjs_movement_get), and the release (argument 0).
constexpr int32_t FJS_MESSAGE_MOVED = 3;
constexpr int32_t FJS_MESSAGE_RELEASED = 1;

// The movement a FJS_MESSAGE_MOVED argument carries (v in the high half, h in the low).
gm_2d_point_type fjs_movement_get(int32_t argument);

class fjs_figure_joint_selection_view_class : public amv_animation_view_class {
public:
    // Null (nothing left behind) when the view cannot be made or has no renderer; the
    // renderer is the one chosen for document `renderer` (-1: the default one).
    static fjs_figure_joint_selection_view_class* joint_selection_create_f(ve_view_class* parent, int16_t id,
                                                                           int16_t top, int16_t left,
                                                                           int16_t bottom, int16_t right,
                                                                           int32_t renderer);
    // In the place of template item `id`; null when the template has no such item.
    static fjs_figure_joint_selection_view_class* joint_selection_create_from_template_f(
        ven_view_enclosure_class* enclosure, int16_t id, int32_t renderer);
    // The view owns `dancers` from then on and keeps a copy of `joints`; the title is not
    // used. 1 when no error is pending and the view has a renderer.
    uint8_t init(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                 int32_t renderer, DS_DANCE_SELECTION_TYPE_STRUCT** dancers, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                 const char* title);

    // The dancer shown: the display selection's first dancer; null without one.
    DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f() override;
    // The animation view's box moved by the dancer's place, as the figure stands at the
    // origin; false without a dancer.
    bool contents_bounds_3d_get_f(int32_t which, coord3* minimum, coord3* maximum) override;
    // The selected joint where it is drawn: at the origin, not at the dancer's place.
    bool selected_joint_matrix_get_f(float matrix[4][4]) override;
    // The stage floor's background colour, then the render view's pass.
    bool submit_f() override;
    // The dancer alone at the origin with its selected joints, then the hit point.
    bool objects_submit_f() override;

    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

private:
    // Where the dancer stands at the view's frame (floor location, and height with the
    // floor lift).
    bool dancer_place_get_f(coord3* place);
};
