// The texture dialog's 3D view: an animation view that shows one joint of one figure
// (the joint selected in its joints display, of the first dancer of its dance display)
// in the joint's own frame, always at frame 0. Left-button drags are reported to the
// parent dialog, which places the joint's texture with them; with the mouse override
// set the left button drives the camera as in any 3D view. The stage figure is named
// in the dance display by the id 'STAH'.
//
// Also here: the prompt for a picture or movie file that becomes a texture.
#pragma once

#include <cstdint>

#include "amv_animation_view.h"
#include "fm_files.h"

// The dancer id that names the stage figure in a dance display.
constexpr int32_t TDV_STAGE_FIGURE_ID = int32_t(fourcc("STAH"));

// Messages the view sends its parent: tracking starts and ends, one drag step (the
// argument packs the movement, see tdv_drag_step_pack), and a cursor request.
enum : int32_t {
    TDV_MESSAGE_TRACK_BEGIN = 0,
    TDV_MESSAGE_TRACK_END = 1,
    TDV_MESSAGE_DRAG_STEP = 3,
    TDV_MESSAGE_CURSOR = int32_t(fourcc("TDVT")),
};

// A drag step's mouse movement, vertical and horizontal in pixels. A message argument
// is 32 bits wide and cannot carry a pointer, so both travel in it, each clamped to
// 16 bits: v in the high half, h in the low half.
struct tdv_drag_step_type {
    int16_t v;
    int16_t h;
};
int32_t tdv_drag_step_pack(int32_t v, int32_t h);
tdv_drag_step_type tdv_drag_step_unpack(int32_t argument);

class tdv_texture_dialog_view_class : public amv_animation_view_class {
public:
    tdv_texture_dialog_view_class();

    // Takes the selections into the view and binds the document's renderer; the camera
    // then looks at the stage figure from z -5 (depth 10000) or at any other figure from
    // z 2 (depth 24000). False (an error may be pending) when no renderer can be had.
    bool texture_dialog_view_init_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                    int16_t right, int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** joint_selection);

    // ---- overrides ----
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    bool submit_f() override;
    bool objects_submit_f() override;
    int32_t frame_get_f() override { return 0; }
    // The selected joint's part object box, scaled as the joint is drawn; `which` is
    // not used.
    bool contents_bounds_3d_get_f(int32_t which, coord3* minimum, coord3* maximum) override;
    // The stage figure (made when missing) for 'STAH', else the display's first dancer.
    DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f() override;
    // The joint is shown in its own frame: the identity scaled by the dancer's scale.
    bool selected_joint_matrix_get_f(float matrix[4][4]) override;

    // ---- added ----
    virtual void mouse_override_set(uint8_t flag) { mouse_override_ = flag; }
    virtual uint8_t mouse_override_get_f() { return mouse_override_; }

private:
    // The stage floor's background colour into the renderer.
    void background_from_floor();
    void hit_point_track(gm_2d_point_type* point);

    uint8_t mouse_override_ = 0;
};

// A new texture dialog view (the name is not used); the dance selection is taken over,
// the joint selection copied. Null, with the view disposed, when it cannot be made.
tdv_texture_dialog_view_class* create_texture_dialog_view_view_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                 int16_t left, int16_t bottom, int16_t right,
                                                                 int32_t document,
                                                                 DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                                                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** joint_selection,
                                                                 const char* name);

// The open dialog for a picture or movie file to texture a joint with; true with the
// chosen file in `file`.
bool cui_prompt_for_image_f(FM_FILE_IDENTIFIER_TYPE* file);
// The prompt's string.
constexpr int32_t CUI_PROMPT_STRING = 17036;
