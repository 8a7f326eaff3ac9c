// Controls of the window layer: push buttons, bevel buttons, check boxes, radio
// buttons, scroll bars and static texts that belong to a window, drawn into the
// window's backing image with the layer's fixed look (Qt's Fusion style and a fixed
// light palette). They are the program's own objects, not toolkit widgets: the
// program hit-tests and tracks them in its own loop, and they keep 16-bit value,
// minimum and maximum, a highlight state and part codes as the program expects.
//
// One kind per definition number; an unknown number makes no control (0).
#pragma once

#include <cstdint>
#include <string>

#include "pl_window.h"

namespace pl {

// Definition numbers (the second of each pair uses the window's font; here the same).
enum : int16_t {
    control_push_button = 0,        // 8
    control_check_box = 1,          // 9
    control_radio_button = 2,       // 10
    control_scroll_bar = 16,        // 386: the live-scrolling variant
    control_bevel_button = 32,      // 33, 34, 40
    control_slider = 48,            // 48-63: +1 live feedback, +2 tick marks, +4 reverse
                                    // direction, +8 thumb without direction
    control_separator = 144,
    control_group_box = 160,        // 168: titled with the window's font
    control_progress_bar = 80,
    control_static_text = 296,
    // The little arrows: a pair of arrows, up over down, that steps a number; a held
    // arrow repeats (part 20 up, 21 down; without an action up adds one to the value).
    control_little_arrows = 96,
    // A pop-up menu (1016 with the window's font): made with the menu's number as its
    // minimum and the width of its title as its maximum, it then keeps the menu and the
    // title width and counts its value as an item of the menu from 1 (the maximum
    // becomes the item count). Drawn as a combo box showing the item; a press pops the
    // menu up over the box with the item marked and a choice becomes the value.
    control_popup_menu = 1008,
    // An edit-text field: a text-edit record of the window layer (see pl_text_edit.h)
    // inside a sunken frame, with a focus ring while it has the keyboard focus. Its
    // title is its text; it starts empty. A press in it is part control_part_edit_text.
    control_edit_text = 280,
};

// A slider made with the tick-mark variant takes its creation value as the number of
// tick marks and starts at its minimum. A bevel button whose minimum has this bit
// toggles its value between 0 and 1 when released over it; a bevel button keeps the
// value it is given (its minimum and maximum are its behaviour and content words).
constexpr int16_t control_bevel_toggles = 0x0100;

// Part codes.
enum : int16_t {
    control_part_none = 0,
    control_part_button = 10,
    control_part_check_box = 11,
    control_part_menu = 1,        // the box of a pop-up menu
    control_part_up = 20,         // scroll bar: towards the minimum by one step
    control_part_down = 21,
    control_part_page_up = 22,
    control_part_page_down = 23,
    control_part_thumb = 129,
    control_part_edit_text = 5,
};

// Highlight states: 0 normal, a part code pressed, 255 inactive.
constexpr uint8_t control_hilite_none = 0;
constexpr uint8_t control_hilite_inactive = 255;

// Makes a control in window `window` at `bounds` (window coordinates). 0 when the
// window does not exist or the definition number is not one of the kinds above.
int32_t control_create(int32_t window, const Rect& bounds, const std::string& title, bool visible, int16_t value,
                       int16_t minimum, int16_t maximum, int16_t definition, intptr_t reference);
void control_dispose(int32_t control);
bool control_exists(int32_t control);
// Every control of the window, in creation order; disposed with the window's controls.
void controls_dispose_of_window(int32_t window);
// Forgets every control (tests).
void controls_reset();
// With `late`, a change to a control of the window is drawn into the window's image only
// just before the image is next used: shown on the screen, drawn in, read or copied, so
// a control that changes many times between two looks is drawn once, and what is shown
// is what drawing at once would show. For a window nothing draws over the controls of
// (edit-text fields and group boxes are still drawn at once). Turning it off draws what
// waits.
void controls_draw_late(int32_t window, bool late);

int32_t control_window(int32_t control);
int16_t control_definition(int32_t control);
intptr_t control_reference(int32_t control);
void control_reference_set(int32_t control, intptr_t reference);

// Draws the control into its window's backing image and shows the change; nothing
// while it is hidden.
void control_draw(int32_t control);
void control_show(int32_t control);
// Hides the control: its area is erased to the window's background.
void control_hide(int32_t control);
bool control_visible(int32_t control);
// Setters redraw a visible control when the number changes.
void control_hilite(int32_t control, uint8_t state);
uint8_t control_hilite_get(int32_t control);
void control_activate(int32_t control);
void control_deactivate(int32_t control);
bool control_active(int32_t control);
void control_value_set(int32_t control, int16_t value);
int16_t control_value(int32_t control);
void control_minimum_set(int32_t control, int16_t minimum);
int16_t control_minimum(int32_t control);
void control_maximum_set(int32_t control, int16_t maximum);
int16_t control_maximum(int32_t control);
void control_title_set(int32_t control, const std::string& title);
std::string control_title(int32_t control);
// A push button that answers Return and Enter is drawn with the default ring.
void control_default_set(int32_t control, bool is_default);
bool control_default(int32_t control);
Rect control_bounds(int32_t control);
void control_move(int32_t control, int16_t left, int16_t top);
void control_size(int32_t control, int16_t width, int16_t height);

// The part at a window point: 0 outside, for a hidden or inactive control, or for a
// static text.
int16_t control_find_part(int32_t control, Point local);
// The front-most visible control of the window under the point and its part.
int32_t control_find(int32_t window, Point local, int16_t* part);

// Called while a part is held: the part under the mouse (0 when it left the part).
using ControlAction = void (*)(int32_t control, int16_t part, void* user);

// Tracks the mouse from a press at `start` (window coordinates) until the button is
// released, waiting through wait_next_event: the pressed part is highlighted while
// the mouse is over it; the thumb of a scroll bar follows the mouse and sets the
// value as it goes. The action (may be null) is called on every pass while a part is
// held: repeatedly for arrows and pages, which move the value by one (arrows) or by
// `page` (pages, from control_page_set) before the call when no action is given.
// Answers the part the button was released over, 0 when released elsewhere.
int16_t control_track(int32_t control, Point start, ControlAction action, void* user);
// The value step of a page part of a scroll bar when no action is given (default 10).
void control_page_set(int32_t control, int16_t page);

// Elements of the fixed look drawn outside controls: a window header (placard), a list
// header's background and a bevel button's face; states 0 inactive, 1 active, 2 pressed.
enum : int16_t {
    theme_window_header = 1,
    theme_list_header = 2,
    theme_bevel_button = 3,
};
// Paints the element over the whole buffer (premultiplied ARGB, as a backing image
// holds it); false for an unknown element or an empty buffer.
bool theme_element_paint(int16_t element, int16_t state, const PixelBuffer& into);

// Edit-text controls. The frame lies 3 pixels inside the bounds (room for the focus
// ring) and the text 2 pixels inside the frame.
constexpr int16_t control_edit_text_frame_inset = 3;
constexpr int16_t control_edit_text_text_inset = 5;
// The control's text-edit record (0 for other kinds): its text, selection, caret and
// offsets. The control keeps its rectangles when it moves or changes size.
int32_t control_edit_text_record(int32_t control);
// Gives the control the keyboard focus or takes it away: a focused field shows its
// focus ring, its selection and a blinking caret.
void control_keyboard_focus_set(int32_t control, bool focused);
bool control_keyboard_focused(int32_t control);
// One key for a focused field (as text_edit_key; `extend` with Shift). Nothing for a
// field without the focus or another kind. Answers whether the text changed.
bool control_edit_text_key(int32_t control, uint8_t character, const char* utf8, bool extend);
// A press in a field: places the insertion point and follows the mouse (as
// text_edit_click) and redraws it.
void control_edit_text_click(int32_t control, Point local, bool extend);
// Idle time for the window's controls: focused fields blink their carets.
void controls_idle(int32_t window);

// The menu of a pop-up menu control (0 for other kinds).
int16_t control_popup_menu_get(int32_t control);

// The number of tick marks of a slider (0 for other kinds).
int16_t control_ticks(int32_t control);

// The fixed light palette's colours (theme brushes and theme text colours of the
// program's colour manager); false for a number it does not map.
// Brushes: 1 dialog background active, 2 inactive, 3 alert active, 10 list
// background, 9 list sort column, -3 primary highlight.
// Texts: 9 placard active, 10 placard inactive, and 1 dialog active, 2 inactive.
bool theme_brush_color(int16_t brush, Rgb* color);
bool theme_text_color(int16_t text, Rgb* color);

} // namespace pl
