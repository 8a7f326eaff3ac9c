// The editable stage view (item 0 of the stage window): the stage view with a mouse. A
// click selects dancers by their figures or by the location keys on their floor paths,
// Shift extends or toggles, a double click opens the figure editor or selects a whole
// path, and a press held on a selected figure or path key drags the dancers' floor
// locations, through the dance drag of dn_dance_track, as one command.
//
// Also the pieces the height and turn bars share: the conversion of a screen point to
// a point on the stage and the drag loop over the stage view.
#pragma once

#include <cstdint>

#include "dn_dance_track.h"
#include "sv_stage_view.h"

// What a figure drag keeps from one step to the next (the move action's argument).
struct SV_DRAG_STATE_TYPE {
    gm_2d_point_type press_point;   // y corrected as the conversion corrects it
    gm_2d_point_type last_point;    // the mouse of the previous step, corrected
    gm_3d_point_type last_stage;    // the stage point of the previous step
    bool not_moved;
    float tilt, turn;               // degrees, taken at the press
    bool move_x, move_z;
};

class sve_stage_view_edit_class : public svc_stage_view_class {
public:
    // Makes the view with its settings; null (error pending) when it cannot be made.
    static sve_stage_view_edit_class* stage_view_edit_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right);

    int32_t current_frame_get_f() override;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_get_f() override;
    uint8_t display_with_attributes_get_f() override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    // Empties the window's selection and shows that in every window of the document.
    void clear_selection();
    // The window that holds the view, -1 for none.
    int32_t window_index_get_f();
};

// A click on the view: selects and, while the button stays down, drags. True when the
// click was taken (false while the view plays, or when nothing was hit).
bool sv_stage_view_function_click_f(sve_stage_view_edit_class* view, gm_2d_point_type point, int32_t modifiers,
                                    int32_t when);

// The stage point under a screen point seen at the tilt and turn (degrees); the point's
// y is corrected in place for the tilt. A tilt whose sine is below a small threshold
// counts as edge-on (no correction); the corrected y is clamped to the screen's range.
void sv_stage_from_screen_point_get(gm_2d_point_type* point, gm_3d_point_type* stage, float tilt, float turn);

// Runs a drag of the selected dancers' keys of the kind at the frame over the view,
// through the action; answers dn_dance_track_f's result (2 when the button is already
// up, 3 when the selection cannot be copied).
int16_t sv_stage_view_dance_frame_track(svc_stage_view_class* view, dn_track_function_type action,
                                        intptr_t argument, int32_t key_kind,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame);

// The move action of a figure drag: the mouse's stage movement added to the dragged
// dancers' location keys (the selected stretch of each path with paths shown).
int16_t sv_ky_action_function_move(DN_ANIMATE_PARAMETERS_STRUCT* parameters);
