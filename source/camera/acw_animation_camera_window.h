// The camera window (window kind 15): a dance window that shows its dance in 3D through
// one animation view with the camera's controls around it (tilt and turn bars, a zoom
// bar, scroll bars that pan, a frame readout). Clicks and drags in the view select and
// move figures; a double-click on empty space plays the dance from the window's frame.
// Its placement, selection and camera are kept in the document and come back with it.
#pragma once

#include <cstdint>

#include "amv_animation_view.h"
#include "dwc_dance_window.h"

// Items of the camera window.
enum : int16_t {
    ACW_ITEM_VIEW = 0,
    ACW_ITEM_TILT_BAR = 1,
    ACW_ITEM_TURN_BAR = 2,
    ACW_ITEM_SCROLL_V = 3,
    ACW_ITEM_SCROLL_H = 4,
    ACW_ITEM_ZOOM_BAR = 8,
    ACW_ITEM_FRAME_READOUT = 14,
};
constexpr int32_t ACW_ZOOM_START = 5000;
constexpr int32_t ACW_ZOOM_MIN = -200000;
constexpr int32_t ACW_ZOOM_MAX = 50000;

// A dance window whose main child (item 0) is a render view.
class arw_animation_render_window_class : public dwc_dance_window_class {
public:
    // The renderer of the main child view; null without one.
    virtual llri_low_level_renderer_intf* main_renderer_get_f();
    // Stores the renderer in the main child view (no reference is counted).
    virtual void main_renderer_set(llri_low_level_renderer_intf* renderer);
};

class acw_animation_camera_window_class : public arw_animation_render_window_class {
public:
    void dispose() override;
    // The window's own, then whoever follows the front dance window hears of it.
    void activate() override;
    void deactivate() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    // Both answer whether an error is pending.
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    // Builds the items; failures stay on the error stack.
    void create_e() override;
    void moved() override;
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override;
    // The view keeps a copy; the caller keeps its selection.
    void dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override;
    void dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override;
    void frame_set(int32_t frame) override;
    void frame_change(int32_t frame) override;
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f() override;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_get_f() override;
    v3c_view_3d_class* view_3d_get_f() override;

    // Playback of the dance from the window's frame: mode 2 plays the selection's range
    // when it spans more than one frame; whole screen takes the screen for the view.
    bool animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool whole_screen) override;
    void animate_stop() override;
    // The view's playback record while it plays.
    DT_DATA_HEADER_TYPE_STRUCT** animate_data_get_f() override;
    // After playback ended (the view's notice): back to the window and to the frame to
    // show (the frame reached, or where it started when it ran to its end without the
    // preference to stay on the last frame).
    void animate_cleanup(da_animate_data_hndl_type state);
    void retained_objects_clear();
    void render_settings_hndl_change(DT_DATA_DIRECTORY_TYPE_STRUCT** settings);

    amv_animation_view_class* animation_view_get_f() const { return animation_view_; }
    int32_t playback_start_frame_get_f() const { return playback_start_frame_; }

private:
    amv_animation_view_class* animation_view_ = nullptr;
    int32_t playback_start_frame_ = 0;
    bool whole_screen_playing_ = false;
};

// The window-kind factory of kind 15.
vwc_view_window_class* acw_animation_camera_window_class_new_f();
// Installs kind 15 in the window-kind table.
void acw_animation_camera_window_install();
// The 3D scene's start-up: the render views' hooks, the renderer choice's commands, the
// camera window and its commands.
void acw_scene_install();
// The camera window object of that index, null for any other window.
acw_animation_camera_window_class* acw_animation_camera_window_get_f(int32_t window);
// The camera window of that index draws with the render settings; any other window is
// left as it is.
void acw_animation_camera_window_render_settings_set(int32_t window, DT_DATA_DIRECTORY_TYPE_STRUCT** settings);
// Every camera window of the document forgets its renderer's retained objects (a
// figure's geometry changed).
void acw_animation_camera_windows_retained_objects_clear(int32_t document);
