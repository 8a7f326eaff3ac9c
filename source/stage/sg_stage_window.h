// The stage window (window kind 2): one dance on its stage. Item 0 is the stage view
// with its tilt, turn and zoom bars and scroll bars; beside it the drag bars for the
// selected dancers' height and turn, number fields for the one selected dancer at the
// current frame, the info strip listing every dancer with its keys at that frame, and a
// frame readout. The window keeps the current frame and dance selection that the dance
// window protocol reads and sets, and it starts and stops playback of the dance.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "dwc_dance_window.h"

class svc_stage_view_class;

// Items of the stage window.
enum : int16_t {
    SG_ITEM_STAGE_VIEW = 0,
    SG_ITEM_SCROLL_V = 1,
    SG_ITEM_SCROLL_H = 2,
    SG_ITEM_FRAME_READOUT = 3,
    SG_ITEM_TILT_BAR = 4,
    SG_ITEM_TURN_BAR = 5,
    SG_ITEM_ZOOM_BAR = 6,
    SG_ITEM_HEIGHT_BAR = 7,
    SG_ITEM_TURN_DRAG_BAR = 8,
    SG_ITEM_INFO_STRIP = 9,
    SG_ITEM_SEPARATOR = 10,
    SG_ITEM_HEIGHT_FIELD = 11,
    SG_ITEM_TURN_FIELD = 12,
    SG_ITEM_X_FIELD = 13,
    SG_ITEM_Z_FIELD = 14,
    SG_ITEM_HEIGHT_ICON = 15,
    SG_ITEM_TURN_ICON = 16,
    SG_ITEM_LOCATION_ICON = 17,
};

// A dance window whose frame, selection and active data kinds live in its window data;
// its behaviour comes from its message table, and the dance window protocol reaches it
// through the overrides below.
class sg_stage_window_class : public dwc_dance_window_class {
public:
    void color_setup() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    DW_DANCE_WINDOW_DATA_TYPE* dance_window_data_get_f() override { return data_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override;
    int32_t current_frame_get_f() override;
    // Moves only when the frame differs: the move rewrites the selection's range.
    void current_frame_set(int32_t frame) override;
    void number_of_frames_changed(int32_t count) override;
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f() override;
    uint8_t display_with_attributes_get_f() override;
    void display_with_attributes_set(uint8_t flag) override;
    DT_DATA_HEADER_TYPE_STRUCT** animate_data_get_f() override;
    int16_t body_type_get_f() override;
    void selection_show() override;
    void dance_selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override;
    void dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT** changed, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active) override;
    void attributes_update(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override;
    // Starts playback on the stage (true: the protocol then checks that it runs).
    bool animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool whole_screen) override;
    void animate_stop() override;

    // Fills the number fields from the selection's first dancer at the current frame.
    void edit_values_set();
    // Shows the channel's value of the dancer at the frame in the field.
    void edit_view_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t field, int16_t channel,
                         int16_t digits, double units);
    // The stage view (item 0), null before it is made.
    svc_stage_view_class* stage_view_get_f();

    DW_DANCE_WINDOW_DATA_TYPE* data_ = nullptr;
    int32_t edit_stamp_ = 0;
};

// Installs the class and message table of window kind 2 and the item kinds it places.
void sg_stage_window_install();
// The stage library's start-up: the views' stored types, then the stage window before
// the timeline (whose frame readout the frame-number views follow), the control panel
// and the dance, dancer, edit and snap commands.
void sg_stage_install();
vwc_view_window_class* sg_stage_window_class_new_f();

DS_DANCE_SELECTION_TYPE_STRUCT** sg_stage_selection_get_f(int32_t window);
int32_t sg_stage_current_frame_get_f(int32_t window);
void sg_stage_current_frame_set(int32_t window, int32_t frame);
void sg_stage_selection_show(int32_t window);
void sg_stage_paths_flag_set(int32_t window, uint8_t flag);
uint8_t sg_stage_paths_flag_get_f(int32_t window);
void sg_stage_display_with_attributes_set(int32_t window, bool flag);
bool sg_stage_display_with_attributes_get_f(int32_t window);
void sg_stage_animate_start(int32_t window, int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                            bool whole_screen);
void sg_stage_animation_stop(int32_t window);
void sg_stage_animate_cleanup(int32_t window);
bool sg_stage_animated_f(int32_t window);
// A new, empty dance document with no window yet; its id, or DC_DOCUMENT_NONE (-1) with
// the error pending.
int32_t sg_new_stage();
// The window's item 0, null for another window.
svc_stage_view_class* sg_stage_view_get_f(int32_t window);
// Playback paused: the window follows the frame played (nothing else changes).
void sg_stage_window_current_frame_store(int32_t window, int32_t frame);
int32_t sg_stage_animate_start_frame_get_f(int32_t window);
// Refills the number fields (the redraw fan-out's edit_values_set).
void sg_stage_window_edit_values_set(int32_t window);

// The layout of the bars on the right for a window of height h: the tilt bar's bottom,
// the zoom bar's top and bottom and the vertical scroll bar's top.
struct SG_RIGHT_BARS_LAYOUT {
    int16_t tilt_bottom, zoom_top, zoom_bottom, scroll_top;
};
SG_RIGHT_BARS_LAYOUT sg_stage_window_right_bars_layout_get(int32_t height);
