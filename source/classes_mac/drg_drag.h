// Drag and drop into the view windows: a drag carries items, each with one or more
// flavours (four-char codes with their bytes; 'hfs ' carries a local file's path). A
// drop walks the items and hands files and data to the views' drag operations; while
// the drag moves, the window under the pointer hears enter, track and leave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gm_2d_types.h"

class ve_view_class;

constexpr uint32_t DRG_FLAVOR_FILE = 0x68667320;  // 'hfs '
constexpr uint32_t DRG_FLAVOR_TEXT = 0x54455854;  // 'TEXT'
constexpr uint32_t DRG_FLAVOR_DATA = 0x44415441;  // 'DATA'

// Tracking messages.
enum : int16_t {
    DRG_TRACKING_ENTER_WINDOW = 2,
    DRG_TRACKING_IN_WINDOW = 3,
    DRG_TRACKING_LEAVE_WINDOW = 4,
};
// Attribute bit 0: the drag has left the window it started in at least once (a drag
// from outside the program has it from the start).
constexpr uint32_t DRG_ATTRIBUTE_LEFT_SOURCE = 1;

struct drg_drag_flavor_type {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::string data;
};
struct drg_drag_item_type {
    std::vector<drg_drag_flavor_type> flavors;
};
// What the views receive as their `drag` argument.
struct drg_drag_type {
    std::vector<drg_drag_item_type> items;
    uint32_t attributes = 0;
    // A drag that may leave the program names what its picture's file is called
    // outside (the desktop and the file manager take files); empty: it stays inside.
    std::string outside_name;
};

// True when every item has a flavour of the type, or a 'DATA' flavour whose flags have
// bit 0 set; a drag without items answers true.
bool drg_drag_kind_available_f(void* drag, uint32_t type);
// The walk over the dragged items for the receiving view at a local point: files are
// offered through drag_file_acceptable_f / drag_file_receive_e (symbolic links followed;
// one that leads nowhere is skipped), other flavours through drag_data_acceptable_f /
// drag_data_receive_kind_e. In check-only mode nothing is received and only files count.
// Answers 0, or the code that stopped the walk.
int16_t drg_receive_handler_do(ve_view_class* view, void* drag, gm_2d_point_type* point, bool check_only,
                               bool* accepted);
// Whether a view can receive the drag at the point: the walk in check-only mode with
// the view's parent as the receiver.
uint8_t drg_drag_view_acceptable_f(void* drag, const gm_2d_point_type* point, void* view);
// Enter, track (only once the drag has left its own window) and leave for the view
// window `window` (a registry index); other windows are ignored.
void drg_tracking_handler(int16_t message, int32_t window, void* drag, const gm_2d_point_type* local);
// A drop on view window `window` at a local point: the user is not asked anything while
// the window receives; errors the views raise are shown at the end. Answers 0 or the
// code that stopped the walk.
int16_t drg_receive_handler(int32_t window, void* drag, const gm_2d_point_type* local);
// A drag started by a view of window `source` (a registry index, -1 none), run as a
// nested loop of the program's own loop until the button is released: the view window
// under the pointer hears enter, track and leave, and the one under the release point
// receives the drop. Answers the window that received it, or -1.
int32_t drg_drag_do_f(drg_drag_type* drag, int32_t source);
// A drag that may leave the program goes to the desktop's drag and drop once the pointer
// leaves the workspace with the button held; the drag then ends there and answers -1.
//
// The picture drag of a view item, started by a press in it: the item's picture (as the
// copy command puts it on the clipboard) as 'PICT', dragged with drg_drag_do_f. Outside
// the program it is offered as a PNG image and as a PNG file named after the item's
// window. Answers the view window that received it, or -1 (dropped outside the program,
// on nothing, or no picture could be made).
int32_t drg_view_item_picture_drag_f(ve_view_class* item);
// Files dropped from outside the program on view window `window`: one item per file.
int16_t drg_files_drop_receive(int32_t window, const std::vector<std::string>& paths, const gm_2d_point_type* local);

// The drop highlight of the view a drag is over: a frame two pixels wide inverted just
// inside the rectangle of the current port. Showing another first hides the one shown;
// hiding inverts the shown frame back (the rectangle is not needed), nothing when none
// is shown.
void drg_drag_hilite_show(void* drag, const gm_2d_rect_type* rect);
void drg_drag_hilite_hide(void* drag, const gm_2d_rect_type* rect);
// Whether a drop highlight is shown. A drag that ends, by a drop or not, takes down the
// one still shown, in the window it was drawn in.
bool drg_drag_hilite_shown_f();

// Whether drags are available: the drag layer is part of the window layer here, so only
// the system version counts (at least 0x0607, which this system always reports).
bool drg_drag_enabled_f();
// Installs the views' acceptance test, drop highlight and the files dropped from
// outside, when drags are available.
void drg_drag_initialize_e();
// The module's record that the handlers are given as their user data; they do not read it.
struct drg_drag_globals_type {
    int32_t reserved;
};
extern drg_drag_globals_type drg_drag_globals;
