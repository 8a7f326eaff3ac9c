// The timeline window (window kind 4): one dance over time. Item 0 is the time view with
// its two scroll bars, item 3 the frame readout and item 4 a zoom bar for the width of
// the frame columns. Like the stage it is a dance window: it keeps its own current
// frame, dance selection and active data kinds, and the dance window protocol reaches
// it through the functions below.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "dwc_dance_window.h"

class tv_time_view_class;

enum : int16_t {
    TL_ITEM_TIME_VIEW = 0,
    TL_ITEM_SCROLL_V = 1,
    TL_ITEM_SCROLL_H = 2,
    TL_ITEM_FRAME_READOUT = 3,
    TL_ITEM_ZOOM_BAR = 4,
};

// A dance window whose frame, selection, active data kinds and note edit live in its
// window data; its behaviour comes from its message table, and the dance window
// protocol reaches it through the overrides below.
class tl_timeline_window_class : public dwc_dance_window_class {
public:
    DW_DANCE_WINDOW_DATA_TYPE* dance_window_data_get_f() override { return data_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override;
    int32_t current_frame_get_f() override;
    // Moves only when the frame differs.
    void current_frame_set(int32_t frame) override;
    bool notes_edit_f() override { return true; }
    // The scroll ranges follow the number of frames and the number of dancers.
    void number_of_frames_changed(int32_t count) override;
    void dancer_count_changed() override;
    // A note being edited is stored first.
    void dancer_delete(int32_t dancer_id) override;
    void selection_show() override;
    // Takes the selection and scrolls to show it.
    void selection_synchronize(DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool origin) override;
    // Only what changed is drawn again when both selections are given.
    void dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT** changed, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active) override;
    // The note being edited draws itself last, over what the items drew.
    void update(unsigned char erase) override;
    DW_DANCE_WINDOW_DATA_TYPE* data_ = nullptr;
};

// Installs the class and message table of window kind 4, the time view's item table
// and the timeline's own commands.
void tl_timeline_window_install();

DS_DANCE_SELECTION_TYPE_STRUCT** tl_time_line_selection_get_f(int32_t window);
DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** tl_time_line_data_active_get_f(int32_t window);
int32_t tl_time_line_current_frame_get_f(int32_t window);
void tl_time_line_current_frame_set(int32_t window, int32_t frame);
void tl_time_line_selection_show(int32_t window);
void tl_time_line_update_minimal(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                 DS_DANCE_SELECTION_TYPE_STRUCT** new_selection,
                                 DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// The window's time view, null for another window.
tv_time_view_class* tl_time_view_get_f(int32_t window);

uint8_t tl_command_function_view(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t tl_command_function_show_jumps_and_turns(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t tl_command_function_command_function_drawing_style_f(int16_t command, intptr_t parameter, int32_t window,
                                                              char mode);
