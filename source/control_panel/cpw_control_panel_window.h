// The control panel: a small floating window with the transport controls (first,
// previous, stop, next, play and last frame), a frame slider, a frame number field, a
// tempo slider and the continuous-play switch. It has no document: it acts on its
// target, the dance window that is playing or else the front document window, and
// follows it as a listener of the dances (it hears when a dance window changes its
// current frame or comes to the front, and when a dance's length changes).
#pragma once

#include <cstdint>

#include "fr_fraction.h"
#include "gm_2d_types.h"
#include "vwc_view_window.h"

class icb_icon_button_class;
class slv_slider_view_class;
class tev_text_edit_view;
class ve_view_class;

// Window kind and items.
constexpr int16_t CP_WINDOW_KIND = 7;
enum : int16_t {
    CP_ITEM_FIRST = 0,
    CP_ITEM_PREVIOUS = 1,
    CP_ITEM_STOP = 2,
    CP_ITEM_NEXT = 3,
    CP_ITEM_PLAY = 4,
    CP_ITEM_LAST = 5,
    CP_ITEM_FRAME_SLIDER = 6,
    CP_ITEM_FRAME_FIELD = 7,
    CP_ITEM_TEMPO_SLIDER = 8,
    CP_ITEM_CONTINUOUS = 9,
    CP_ITEM_SLOW_ICON = 10,
    CP_ITEM_FAST_ICON = 11,
};
// The tempo slider runs from 0 to this; its middle (49) is the normal tempo.
constexpr int32_t CP_TEMPO_SLIDER_MAX = 99;

class cpw_control_panel_window_class : public vwc_view_window_class {
public:
    void dispose() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void activate() override;
    void deactivate() override;
    void enable_handle() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void create_e() override;

    // Follows the target window: the frame field and both sliders, or everything
    // hidden and disabled without a target. The field keeps what is being typed in it.
    void refresh_contents();
    // Shows a frame in the field and the frame slider only (during playback).
    void frame_number_show(int32_t frame);

    // The items (null before create_e made them).
    icb_icon_button_class* stop_button_ = nullptr;
    icb_icon_button_class* play_button_ = nullptr;
    icb_icon_button_class* first_button_ = nullptr;
    icb_icon_button_class* last_button_ = nullptr;
    icb_icon_button_class* next_button_ = nullptr;
    icb_icon_button_class* previous_button_ = nullptr;
    icb_icon_button_class* continuous_button_ = nullptr;
    slv_slider_view_class* frame_slider_ = nullptr;
    slv_slider_view_class* tempo_slider_ = nullptr;
    tev_text_edit_view* frame_field_ = nullptr;

private:
    bool field_focused_f();
    void field_focus_clear();
    // The field's text as a frame of the target: true with the frame when it names
    // one. `absolute_only` refuses entries relative to the current frame.
    bool field_frame_get_f(int32_t target, bool absolute_only, int32_t* frame);
};

// The factory of window kind 7.
vwc_view_window_class* cpw_control_panel_window_class_new_f();
// The front-most control panel, or null.
cpw_control_panel_window_class* cpw_control_panel_window_get_f();
// The window the panel acts on: the dance window that plays, else the front document
// window (or else the front stage) when it is a stage, timeline, stance edit, pictures
// or dance window; -1 for none.
int32_t cpw_control_panel_target_window_get_f();
// The last frame of the target; 0 without one.
int32_t cp_control_panel_slider_max_get_f();
// Refreshes the control panel when there is one.
void cp_control_panel_update();
// The panel at that window index shows the frame in its field and frame slider.
// False when there is no control panel at that index.
bool cpw_control_panel_frame_number_change(int32_t window, int32_t frame);
// The continuous-play button follows the general preference.
void cp_control_panel_continuous_play_draw();
// A square thumb of the item's height at the value along the item; false when the
// item's maximum is 0 or less.
bool cp_control_panel_slider_thumb_rect_value_get(ve_view_class* item, gm_2d_rect_type* rect, int32_t value);

// The tempo slider's logarithmic scale over 0.1 to 10: the slider value of a tempo
// (tempos outside the scale, 0 and non-numbers are taken to its nearest end) and the
// tempo of a slider value (the middle value 49 is exactly 1).
int32_t cp_control_panel_tempo_to_slider_f(float tempo);
float cp_control_panel_slider_to_tempo_f(int32_t value, int32_t maximum);

// Installs the window kind's class and the playback's frame feedback, and registers the
// panel as a listener of the dances.
void cp_control_panel_install();

// The panel's older items, which no window places: continuous play (item kind 26:
// drawn framed with icon 2300 at its bottom, inverted inside while continuous play is
// on; a click runs its command) and tempo (item kind 24: a scale of the front dance's
// tempo from 0.1 to 10 with a triangular thumb that a click drags). Installed with the
// panel.
constexpr int16_t CN_ITEM_KIND = 26, TP_ITEM_KIND = 24;
extern const FN_TABLE_RECORD_TYPE cn_continuous_play_view_item_function_table[];
extern const FN_TABLE_RECORD_TYPE tp_control_panel_tempo_item_function_table[];
