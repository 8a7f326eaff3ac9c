// The animation view: the interactive 3D view that shows one frame of a dance through a
// renderer. It binds the renderer chosen for its document and lights it with the default
// rig, keeps a simple camera (eye distance from the view's depth, two turns, a pan taken
// from the scroll values), fits the camera to a box, draws still frames through one
// animation submitter, and plays a range of frames inside the renderer's frame bracket,
// handing each frame to a recorder when a movie or an image sequence is written.
#pragma once

#include <cstdint>

#include "da_dance_animate.h"
#include "rnv_render_view.h"
#include "sub_submitters.h"

// Playback results of animate_step_f (the frame driver's codes).
enum : int16_t {
    AMV_PLAY_GO_ON = 0,
    AMV_PLAY_RANGE_ENDED = 1,
    AMV_PLAY_EVENT_PENDING = 2,
    AMV_PLAY_FAILED = 3,
    AMV_PLAY_DRAW_AGAIN = 4,
    AMV_PLAY_LAST_FRAME = 5,
};

// Messages the view sends its parent: start and stop playback (a double-click on
// empty space, a click while playing).
constexpr int32_t AMV_MESSAGE_PLAYBACK_START = int32_t(fourcc("VWAS"));
constexpr int32_t AMV_MESSAGE_PLAYBACK_STOP = int32_t(fourcc("VWAP"));
// The message the view sends its parent when playback ended (argument: the state).
constexpr int32_t AMV_MESSAGE_PLAYBACK_ENDED = int32_t(fourcc("AMVC"));
// The text shown when a document has no renderer.
constexpr int32_t AMV_NO_RENDERER_STRING = 17043;
// Renderer parameter 12: anti-aliasing.
constexpr int32_t AMV_PARAMETER_ANTI_ALIASING = 12;

class amv_animation_view_class;

// Playback's dancers handed to the record's renderer: each through a figure submitter
// kept per dancer while the play runs. The caller brackets each frame with the
// renderer's start and stop; nothing asks for a pause and no frame is told.
class amv_figure_submit_sink_class : public da_frame_sink_intf {
public:
    bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                      uint16_t turn) override;
    da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void dancer_release(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element) override;
    bool input_pending() override;
    bool frame_shown(int32_t frame) override;
};

// Where an animation view's playback goes: each frame rendered between the renderer's
// start and stop (again when the renderer asks), each finished image handed to the
// record's recorder, the user's events and mouse button asked of the event layer, the
// frame told to the control panel.
class amv_playback_sink_class : public amv_figure_submit_sink_class {
public:
    explicit amv_playback_sink_class(amv_animation_view_class* view) : view_(view) {}
    amv_animation_view_class* view_get_f() const { return view_; }
    // The rectangle a recorder records, set before each run.
    void record_rect_set(const gm_2d_rect_type& rect) { record_rect_ = rect; }

    bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool input_pending() override;
    bool button_held() override;
    bool frame_shown(int32_t frame) override;
    bool frames_buffered() const override { return false; }

private:
    amv_animation_view_class* view_;
    gm_2d_rect_type record_rect_{};
};

class amv_animation_view_class : public rnv_render_view_class {
public:
    amv_animation_view_class();

    // ---- overrides ----
    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    void hide() override;
    void show() override;
    void idle() override;
    void color_setup() override;
    void resize() override;
    void scroll() override;
    void view_changed(ve_view_class* originator, int32_t kind) override;
    uint8_t zoom_to_fit_f(uint8_t which) override;
    bool submit_f() override;

    // ---- the mouse: picking, selection and figure drags ----
    // A click picks a figure and joint and selects them; a drag moves the picked dancer
    // over the floor (left button), up and down (right) or turns it (middle), recorded
    // as one undoable edit once it moved; a double-click on the same joint opens the
    // figure editor; a double-click on empty space starts or stops playback.
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // 0 handled, 1 keep tracking, 2 not handled (the 3D view base takes the event).
    int32_t on_mouse_down(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    int32_t on_mouse_move(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    int32_t on_mouse_up(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    // Applies a pick list (pick ids figure x 32000 + joint) to the selections.
    void selection_do(int32_t count, const int32_t* ids);
    // Moves the dancer at the view's frame by a mouse movement (mode 1 floor, 2 height);
    // `result` (may be null) receives the new location.
    bool figure_drag_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t mode, int32_t dx, int32_t dy, coord3* result);
    // Turns the dancer by -dx degrees at the view's frame.
    bool figure_rotate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t mode, int32_t dx, int32_t dy, coord3* result);
    // The pick ray through a point of the view (window coordinates), in camera space.
    void point_ray_get(float x, float y, coord3* start, coord3* end);
    // Where the pick ray first meets the selected joint's surface, in scene coordinates.
    bool point_on_joint_get_f(float x, float y, coord3* result);
    void hit_point_set(const coord3* point) { hit_point_ = *point; }
    void hit_point_get(coord3* point) const { *point = hit_point_; }
    // The same point in the selected joint's own frame.
    void hit_point_local_set(const coord3* point);
    void hit_point_local_get(coord3* point);
    // Draws the hit-point marker alone at the point (scene coordinates) at the view's
    // frame, inside a render pass the caller runs; false when it could not be made (no
    // renderer, no marker builder installed) or drawn. The marker is a dancer of the
    // document only while it is drawn.
    bool hit_point_submit_f(const coord3* point);
    // The drag in progress (0 none, 1 floor, 2 height, 4 turn) and whether its edit
    // has recorded a move.
    int32_t drag_mode_get_f() const { return drag_mode_; }
    bool drag_edit_open_f() const { return drag_edit_open_; }
    // The pick ids of the latest pick and the one before, shared by every view.
    static int32_t last_pick_id_get_f();
    static int32_t previous_pick_id_get_f();
    static void pick_ids_reset();

    // ---- added operations ----
    virtual int32_t frame_get_f();
    virtual DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() { return dance_selection_; }
    // Keeps a copy of the selection.
    virtual void dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    virtual void dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    virtual DS_DANCE_SELECTION_TYPE_STRUCT** dance_display_hndl_get_f() { return dance_display_; }
    // Keeps the very handle (the view owns it from then on).
    virtual void dance_display_hndl_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display_hndl_get_f() { return joints_display_; }
    // Keeps a copy; a failed copy (also of null) leaves the display as it was.
    virtual void joints_display_hndl_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    virtual void joint_display(int16_t joint);
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_get_f() { return joints_selection_; }
    // Keeps a copy; null for null or a failed copy.
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_set_e(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    virtual bool animate_start_f(int32_t start_frame, int32_t end_frame, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 bool flag);
    // One idle step of a play: runs the playback record through the frame driver until
    // an event waits (2) or the play ends (the view then stops playing).
    virtual int16_t animate_step_f();
    virtual void animate_stop();
    // which 2: the stage figure; 1: the dance selection's dancers; else the displayed
    // dancers (all when none).
    virtual bool contents_bounds_3d_get_f(int32_t which, coord3* minimum, coord3* maximum);
    virtual DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f();
    // Draws the whole view with the hit-point marker at the hit point: the result of
    // submit_f. Without a marker builder the view is drawn without it; a marker that
    // failed with an error leaves the error and draws nothing (false).
    virtual bool submit_with_hit_point_f();
    virtual bool selected_joint_matrix_get_f(float matrix[4][4]);
    virtual float dancer_scale_get_f();

    // ---- creation and binding ----
    bool init_animation_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right, int32_t document);
    bool renderer_init_f(llri_low_level_renderer_intf* renderer);
    // The renderer a new view takes: the document's choice, else the default one.
    virtual llri_low_level_renderer_intf* renderer_choose_f(int32_t document);
    bool render_settings_hndl_set(DT_DATA_DIRECTORY_TYPE_STRUCT** settings);
    DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings_hndl_get_f() const { return render_settings_; }

    // ---- one-field accessors ----
    int32_t animation_get_f() const { return animation_; }
    void animation_set(int32_t document);
    void frame_set(int32_t frame) { frame_ = frame; }
    void update_control_panel_set(uint8_t flag) { update_control_panel_ = flag; }
    void show_paths_flag_set(fsb_show_paths_type value) { show_paths_ = value; }
    void disable_editing_set(uint8_t flag) { disable_editing_ = flag; }
    uint8_t disable_editing_get_f() const { return disable_editing_; }
    void color_setup_disabled_set(uint8_t flag) { color_setup_disabled_ = flag; }
    void hit_point_enable_set(uint8_t flag) { hit_point_enable_ = flag; }
    uint8_t hit_point_enable_get_f() const { return hit_point_enable_; }
    da_animate_data_hndl_type animate_data_get_f() const { return animate_data_; }
    bool animating_f() const { return animate_data_ != nullptr; }
    // The playback state that is ending, while the view's end notice is being handled
    // (the notice's argument cannot carry a pointer); null otherwise.
    da_animate_data_hndl_type animate_ending_get_f() const { return animate_ending_; }
    void retained_objects_clear();
    float pan_x_get_f() const { return pan_x_; }
    float pan_y_get_f() const { return pan_y_; }
    float field_of_view_get_f() const { return field_of_view_; }

    // ---- camera ----
    void camera_vectors_get(coord3* x_axis, coord3* y_axis, coord3* z_axis, coord3* eye);
    void camera_matrix_get(float matrix[4][4]);
    void zoom_to_box(const coord3* minimum, const coord3* maximum);

    // ---- selection helpers ----
    int16_t joint_selected_get_f();
    void joint_select(int16_t joint);
    void dancer_display(DT_DATA_HEADER_TYPE_STRUCT** dancer);

    void moved();

    // ---- drawing and playback ----
    bool stage_submit_f();
    void textures_update(int32_t frame, bool search, bool locate);

protected:
    float pan_x_;
    float pan_y_;
    float field_of_view_;
    float near_distance_;
    float far_distance_;
    int32_t drag_mode_;
    int32_t drag_start_time_;
    DT_DATA_HEADER_TYPE_STRUCT** drag_dancer_;
    int32_t animation_;
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_;
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_display_;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display_;
    da_animate_data_hndl_type animate_data_;
    DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings_;
    gm_2d_point_type last_mouse_point_;
    int32_t frame_;
    uint8_t hit_point_enable_;
    coord3 hit_point_;
    uint8_t update_control_panel_;
    fsb_show_paths_type show_paths_;
    uint8_t disable_editing_;
    uint8_t color_setup_disabled_;
    // Whether the armed drag's edit has been opened (by its first applied move).
    bool drag_edit_open_ = false;
    da_animate_data_hndl_type animate_ending_ = nullptr;
    amv_playback_sink_class playback_sink_{this};
    // Set while a click's pick pass draws the figures.
    bool pick_pass_ = false;

private:
    // The drag's edit: opened with the first move applied, ended once.
    bool drag_edit_open_for_move();
    void drag_end(int16_t command);
};

// A new animation view of the document, bound to its chosen renderer; null (the error
// left on the stack) when it cannot be made or has no renderer.
amv_animation_view_class* create_animation_view_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                  int16_t bottom, int16_t right, int32_t document);

// What the view cannot do from its own layer. A null member means "not installed".
struct amv_view_hooks_type {
    // Opens the figure editor on the picked dancer and joint (a double-click on the
    // same joint). Not installed: nothing happens.
    void (*figure_enter)(amv_animation_view_class* view);
};
extern amv_view_hooks_type amv_view_hooks;

// The background function playback calls before each frame's dancers.
bool amv_dance_animate_function_background(da_animate_data_hndl_type state, gm_2d_rect_type* rect);

// The box of a dance frame: box[0..2] the minimum, box[3..5] the maximum over the
// dancers in the selection (all for null). False, with 1e8 and -1e8 written, when no
// dancer contributed.
bool dn_dance_frame_bounding_box_get_f(int32_t document, int32_t frame, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                       float box[6]);

