// The stage view: the view item that shows a dance on its stage floor and plays it. It
// draws the floor and every dancer at the current frame by the projected 2D path (the
// fixed-point projection and the 2D skeleton drawing), with ghosts of the previous and
// next location keys, and while the dance plays it owns the playback record and runs
// the playback from its idle pass.
//
// Each view owns one settings record (kind 37), which the stage window copies into its
// window placement. The live playback record is kept by the view, never in the stored
// record: the stored field is written as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "da_dance_animate.h"
#include "ds_dance_selection.h"
#include "dt_data.h"
#include "skd_skeleton_draw.h"
#include "v3c_view_3d.h"

#pragma pack(push, 2)
struct SV_STAGE_VIEW_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint16_t zoom;
    float angle_x;
    float angle_y;
    float rotation_x;
    float rotation_y;
    int16_t sin_x;
    int16_t sin_y;
    int16_t cos_x;
    int16_t cos_y;
    int32_t animate_data_hndl;  // always 0 in the record; the view holds the live one
    uint8_t paths_flag;
    uint8_t pad1;
    int16_t body_type;
    uint8_t display_with_attributes;
    uint8_t pad2;
    int16_t drawing_style;
};
#pragma pack(pop)
static_assert(sizeof(SV_STAGE_VIEW_TYPE) == 122);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, zoom) == 84);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, angle_x) == 84 + 2);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, rotation_y) == 84 + 14);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, sin_x) == 84 + 18);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, cos_y) == 84 + 24);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, animate_data_hndl) == 84 + 26);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, paths_flag) == 84 + 30);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, body_type) == 84 + 32);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, display_with_attributes) == 84 + 34);
static_assert(offsetof(SV_STAGE_VIEW_TYPE, drawing_style) == 84 + 36);

// A record saved before the drawing style existed.
constexpr int32_t SV_STAGE_VIEW_OLD_SIZE = 120;
// The message a stage view sends its parent when its playback stops.
constexpr int32_t SV_MESSAGE_PLAYBACK_STOPPED = int32_t(fourcc("SVCC"));

void sv_stage_view_types_register();
class svc_stage_view_class;

// Where a stage view's playback goes: each dancer drawn flat by the 2D skeleton drawing
// in the view's drawing parameters, the current frame told to the dances' listeners (the control panel), and
// the user's events and mouse button asked of the event layer.
class sv_stage_playback_sink_class : public da_frame_sink_intf {
public:
    explicit sv_stage_playback_sink_class(svc_stage_view_class* view) : view_(view) {}
    svc_stage_view_class* view_get_f() const { return view_; }

    bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                      uint16_t turn) override;
    da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool input_pending() override;
    bool button_held() override;
    bool frame_shown(int32_t frame) override;

private:
    svc_stage_view_class* view_;
};

class svc_stage_view_class : public v3c_view_3d_class {
public:
    // Makes and initialises a view; null (error pending) when it cannot be made.
    static svc_stage_view_class* stage_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                     int16_t bottom, int16_t right);
    // Whether an error is pending.
    bool init_stage_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                           int16_t right);

    // ---- overrides ----
    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void draw() override;
    void idle() override;
    void color_setup() override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // A right press with Shift (Ctrl+Shift with the left button) drags the view's
    // picture, out to the desktop or another program; without Shift it zooms, as in
    // every 3D view.
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void scroll() override;
    void view_origin_set() override;
    float zoom_ratio_get_f() override;
    int32_t origin_offset_get_f(int16_t axis) override;
    uint8_t contents_bounds_get_f(uint8_t mode, gm_2d_rect_type* rect) override;

    // ---- operations of the stage view ----
    virtual int32_t current_frame_get_f();
    virtual void current_frame_set(int32_t frame);
    virtual int32_t document_id_get_f();
    virtual void document_id_set(int32_t document);
    virtual uint8_t display_with_attributes_get_f();
    virtual DS_DANCE_SELECTION_TYPE_STRUCT** selection_get_f();
    virtual void animate_start(int32_t first, int32_t last, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                               bool whole_screen);
    virtual void dance_frame_do(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters,
                                DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame);
    virtual void drawing_parameters_set(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters);
    virtual void animation_stop();

    void drawing_style_set(int16_t style);
    void dance_frame_partial_do(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters,
                                DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                                DS_DANCE_SELECTION_TYPE_STRUCT** dancers);
    void stage_floor_draw(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters);

    bool continuous_play_enabled_get_f() const { return continuous_play_enabled_; }
    void continuous_play_enabled_set_f(bool flag) { continuous_play_enabled_ = flag; }
    void update_control_panel_set(bool flag) { update_control_panel_ = flag; }
    void initial_size_for_zoom_ratio_calc_set(int32_t width, int32_t height)
    {
        initial_width_ = width;
        initial_height_ = height;
    }
    void enable_movie_background_set(bool flag) { enable_movie_background_ = flag; }

    // The settings record (kind 37); null without one.
    DT_DATA_HEADER_TYPE_STRUCT** data_record_get_f() const { return data_; }
    // Replaces the settings with a copy of the saved record's (the same size only),
    // keeping the live playback record; false when the sizes differ.
    bool data_record_restore_f(DT_DATA_HEADER_TYPE_STRUCT** saved);
    // The playback record while the view plays, else null.
    da_animate_data_hndl_type animate_data_get_f() const { return data_ ? animate_data_ : nullptr; }
    void animate_data_set(da_animate_data_hndl_type record) { if (data_) animate_data_ = record; }
    bool playing_f() const { return animate_data_ != nullptr; }
    // The drawing parameters filled by the last drawing_parameters_set.
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* draw_params_get_f() { return &params_; }
    // The sines and cosines of the tilt and turn (16384 = 1.0) of the last set-up.
    void rotation_get(int16_t* cos_x, int16_t* sin_x, int16_t* cos_y, int16_t* sin_y) const;

protected:
    int32_t current_frame_ = 0;
    int32_t document_id_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_ = nullptr;
    int32_t initial_width_ = 150;
    int32_t initial_height_ = 150;
    bool continuous_play_enabled_ = false;
    bool update_control_panel_ = false;
    bool enable_movie_background_ = false;
    DT_DATA_HEADER_TYPE_STRUCT** data_ = nullptr;
    da_animate_data_hndl_type animate_data_ = nullptr;
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT params_{};
    DA_DRAW_PARAMS_TYPE playback_params_{};
    sv_stage_playback_sink_class playback_sink_{this};

    // Continuous play for this run: the user's preference, where this view allows it;
    // false without the preferences.
    bool continuous_play_get_f() const;
};

// The playback background of a stage view (the record's sink is the view's): clears the
// rectangle and draws the floor.
void svc_dance_animate_function_background(da_animate_data_hndl_type record, gm_2d_rect_type* rect);
// The same for the view itself (null: nothing), whole view for a null rectangle.
void sv_stage_view_background_draw(svc_stage_view_class* view, gm_2d_rect_type* rect);
// The background of a drag over a stage view (the parameter is the drag's parameter
// block): a still image of the window as the drag found it, the dancers that are not
// dragged included, so that the dragged copies move over it. Without an off-screen
// buffer to copy into, the view's floor.
void svc_animate_function_background(intptr_t parameter, gm_2d_rect_type* rect);

// Accessors of a view's settings record, for callers that hold a view.
int16_t svc_stage_view_body_type_get_f(ve_view_class* view);
int16_t sv_stage_view_body_type_get_f(ve_view_class* view);
void svc_stage_view_body_type_set(ve_view_class* view, int16_t style);
void svc_stage_view_paths_flag_set(ve_view_class* view, uint8_t flag);
uint8_t svc_stage_view_paths_flag_get_f(ve_view_class* view);
void svc_stage_view_animate_data_set(ve_view_class* view, da_animate_data_hndl_type record);
da_animate_data_hndl_type svc_stage_view_animate_data_get_f(ve_view_class* view);
da_animate_data_hndl_type sv_stage_view_animate_data_get_f(ve_view_class* view);

// The projection's x-y and z scale divisors for a floor whose larger side is `size`.
void sv_stage_view_scales_get(float size, int16_t* xy, int16_t* z);
