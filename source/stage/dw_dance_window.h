// The dance windows' shared protocol: one set of functions, addressed by window index,
// that read and change the view state of any window over a dance (its current frame,
// its dance selection, its active data kinds, its stage floor) whatever its kind, and
// that carry a change made in one window to the other windows of the same dance.
//
// Every window over a dance is a dance window class (dwc_dance_window.h); the protocol
// asks each through that class's virtual operations and never by its kind, so a new
// kind of window takes part by overriding them. Window kinds appear here only to find
// windows of a kind (the figure editors of a dancer, the windows that can play). A
// window that lacks what is asked (no dance window, no window data, no selection)
// gives the none result: 0, null, false or -1; the changers then leave it alone.
// Windows that follow a dance without being dance windows hear of the changes through
// the listeners (dw_dance_window_listeners.h).
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"
#include "dt_data_walk.h"
#include "dwc_dance_window.h"
#include "gm_2d_types.h"

class vwc_view_window_class;
class ve_view_class;
// The playback record of a playing window.
typedef DT_DATA_HEADER_TYPE_STRUCT** da_animate_data_hndl_type;

// Window kinds of the dance windows.
enum : int16_t {
    DW_KIND_FIGURE_EDITOR = 1,
    DW_KIND_STAGE = 2,
    DW_KIND_STANCE_PALETTE = 3,
    DW_KIND_TIMELINE = 4,
    DW_KIND_STANCE_EDIT = 5,
    DW_KIND_PRINT_PREVIEW = 6,
    DW_KIND_PICTURES = 9,
    DW_KIND_CAMERA = 15,
};

// The user data of the windows of kinds 2, 4 and 5 (memory only, zero-filled at the
// window's creation, freed with it).
struct DW_DANCE_WINDOW_DATA_TYPE {
    int32_t current_frame;
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection;  // owned
    int32_t animate_start_frame;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** data_active;    // owned
    int32_t text_edit;                                 // text-edit record of the note being edited (0 none), owned
    DS_DANCE_SELECTION_TYPE_STRUCT** text_selection;   // owned copy
    DT_DATA_HEADER_TYPE_STRUCT** text_data;            // borrowed from the dancer
};

// The dance window at that index, null for any other window.
dwc_dance_window_class* dw_dance_window_get_f(int32_t window);

// ---- queries ----
bool dw_dance_window_class_member_f(vwc_view_window_class* window);
DS_DANCE_SELECTION_TYPE_STRUCT** dn_dance_window_selection_get(int32_t window);
int32_t dw_dance_window_current_frame_get_f(int32_t window);
int32_t dw_dance_window_number_of_frames_get_f(int32_t window);
int32_t dw_dance_window_last_key_frame_get_f(int32_t window);
DT_DATA_HEADER_TYPE_STRUCT** dw_dance_window_stage_floor_get_f(int32_t window);
bool dw_dance_window_display_with_attributes_get_f(int32_t window);
void dw_dance_window_display_with_attributes_set(int32_t window, bool flag);
JTS_JOINTS_SELECTION_TYPE_STRUCT** dw_dance_window_joints_selected_get_f(int32_t window);
DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** dn_dance_window_data_active_get(int32_t window);
DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** dw_dance_window_data_active_get_f(int32_t window);
DW_DANCE_WINDOW_DATA_TYPE* dw_dance_window_data_hndl_get_f(int32_t window);
da_animate_data_hndl_type dw_dance_window_animate_data_get_f(int32_t window);
int16_t dw_dance_window_body_type_get_f(int32_t window);
DS_DANCE_SELECTION_TYPE_STRUCT** dw_dance_window_range_selection_get_f(int32_t window);
void dn_dance_window_selection_show(int32_t window);
int32_t dn_dance_animate_view_window_find_f(int32_t document);
int32_t dn_dance_animate_view_window_target_find_f(int32_t document);
int32_t dw_enter_body_view_window_find_f(int32_t document, int32_t dancer_id, int32_t frame);

// ---- the current frame ----
void dw_dance_window_current_frame_set(int32_t window, int32_t frame);
void dw_dance_window_current_frame_set_all(int32_t window, int32_t frame);
// -1 when the window has no document, else 0.
int32_t dw_dance_window_current_frame_set_all_except(int32_t window, int32_t frame);

// ---- the selection ----
void dn_dance_window_selection_set(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dw_dance_windows_selection_synchonize(int32_t document, int32_t origin,
                                           DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind);

// ---- redraws after a change (window, excluded: -1 none; kind -1 every kind) ----
void dn_dance_windows_update(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                             DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind);
void dn_dance_windows_update_minimal(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                     DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
void dn_dance_windows_update_minimal_except_one(int32_t document, int32_t excluded,
                                                DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                                DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
void dn_dance_windows_update_minimal_data_kind(int32_t document, int32_t window,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                               int32_t data_kind);
void dn_dance_windows_update_minimal_low_level(int32_t document, int32_t window, int32_t excluded,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                               DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
void dw_dance_windows_update_attributes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dn_dancer_count_change_handle(int32_t document);
void ds_dancer_delete_from_window_selections(int32_t document, int32_t dancer_id);

// A dance window came to the front or left it: the listeners hear of the frame it
// shows, which is the one that followers of the front window show from now on.
void dw_dance_window_front_changed(int32_t window);

// ---- playback ----
// True when playback runs; a window that does not play, or an error posted while
// starting (playback is then stopped again), gives false.
bool dw_dance_window_animate_start_f(int32_t window, int16_t range_mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     bool whole_screen);
void dw_dance_window_animate_stop(int32_t window);

// ---- window data ----
// Makes the window's active array (kinds 11, 'KYLf', 'KYHf', 15 and 33 active) in its
// window data; whether an error is pending.
bool dw_dance_window_data_active_create(vwc_view_window_class* window);
void dw_dance_window_data_active_dispose(vwc_view_window_class* window);
// Old-window message 20: each dancer's colour into its colour-map entry, then item 0
// takes the colours.
void dw_dance_window_function_color_map_set(vwc_view_window_class* window, void* parameter);

// Panning the view by a press on the floor's outline; true when the press was on it.
bool dw_dance_window_stage_drag_f(ve_view_class* item, gm_2d_point_type* point, DT_DATA_HEADER_TYPE_STRUCT** floor,
                                  const int16_t rotation[8]);

// Installs the dance model's frame-count hook (the windows follow a new frame count).
void dw_dance_window_hooks_install();
// The dance windows' start-up: the stage floor (its stored type, its defaults and its
// figure), the protocol's calls from the dance model and the commands the windows share.
void dw_dance_windows_install();
