// The pictures window (window kind 9): a PICS animation, a file whose resource fork
// holds one 'PICT' picture per frame numbered from 128 (or from 1), shown one frame at
// a time. It plays the frames as fast as they draw (looping with continuous play),
// copies the current frame to the clipboard, and takes part in the frame commands and
// the control panel like a dance window. Its behaviour comes from the message tables of
// window kind 9 and item kind 25; its class only answers the dance window protocol's
// frame questions from its data record.
//
// Each window holds the file's resource fork open by a reference number; windows on
// the same file share one fork, which closes with the last of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int16_t PI_WINDOW_KIND = 9;
constexpr int16_t PI_ITEM_KIND = 25;
constexpr int16_t PI_ITEM_ID = 0;
constexpr int32_t PI_DATA_KIND = 45;
// The note alert of a file without a first picture.
constexpr int16_t PI_ALERT_NO_PICTURE = 2600;
// The first picture id of a PICS file, and the one of files without it.
constexpr int16_t PI_FIRST_PICTURE_ID = 128;
constexpr int16_t PI_FIRST_PICTURE_ID_LOW = 1;

// The window data, record kind 45 (the window's user data holds its handle number).
#pragma pack(push, 2)
struct PI_PICS_WINDOW_DATA_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT header;
    int32_t current_frame;         // from 0
    int32_t number_of_frames;      // highest picture id - first picture id + 1
    int32_t unused;
    int16_t resource_file;         // the open fork's reference; 0 none
    int16_t first_picture_id;
    FM_FILE_IDENTIFIER_TYPE file;  // whose name is the window's title
};
#pragma pack(pop)
static_assert(sizeof(PI_PICS_WINDOW_DATA_TYPE) == 364);
static_assert(offsetof(PI_PICS_WINDOW_DATA_TYPE, current_frame) == 84);
static_assert(offsetof(PI_PICS_WINDOW_DATA_TYPE, resource_file) == 96);
static_assert(offsetof(PI_PICS_WINDOW_DATA_TYPE, first_picture_id) == 98);
static_assert(offsetof(PI_PICS_WINDOW_DATA_TYPE, file) == 100);

// Opens the file in a pictures window, or brings the window that shows it forward.
// True when an error is pending afterwards: the fork's error (class 0), or the user's
// cancel after alert 2600 when the fork holds neither picture 128 nor picture 1.
bool pi_pics_file_open(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only);

// The first pictures window, front to back, other than `skip` (-1 none), on the open
// fork `resource_file`; -1 when none.
int32_t pi_pics_window_find(int32_t skip, int16_t resource_file);
// A pictures window's data record; null for any other window.
PI_PICS_WINDOW_DATA_TYPE* pi_pics_window_data_get_f(int32_t window);
int32_t pi_pics_window_number_of_frames_get_f(int32_t window);
int32_t pi_pics_window_current_frame_get_f(int32_t window);
// Stores the frame, draws the window at once when it is the active one (else marks it
// for the next update), and updates the control panel.
void pi_pics_window_current_frame_set(int32_t window, int32_t frame);

// The message handlers of window kind 9 (the block: for save and restore the window's
// saved directory) and of item kind 25.
class vwc_view_window_class;
class ve_view_class;
void pi_pics_window_function_create(vwc_view_window_class* window, void* block);
void pi_pics_window_function_dispose(vwc_view_window_class* window, void* block);
void pi_pics_window_function_save(vwc_view_window_class* window, void* block);
void pi_pics_window_function_restore(vwc_view_window_class* window, void* block);
int32_t pi_pics_view_function_draw(ve_view_class* item, void* block);
int32_t pi_pics_view_function_idle(ve_view_class* item, void* block);

// The command functions of the window's table (target: the window index); 255 for
// modes above 1, else 1.
uint8_t pi_pics_view_command_function_animate(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t pi_pics_view_command_function_stop(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t pi_pics_view_command_function_close(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t pi_pics_view_command_function_copy(int16_t command, intptr_t parameter, int32_t window, char mode);

// What the window asks of the windows above it: the control panel follows the frame
// shown. Not installed: nothing to update.
struct pi_hooks_type {
    void (*control_panel_update)();
};
extern pi_hooks_type pi_hooks;

// Installs the window kind's class and message tables, the item kind's table and the
// command functions.
void pi_pics_windows_install();
// The forks held open for pictures windows, and forgetting them all (tests).
int32_t pi_pics_resource_files_open_count_f();
void pi_pics_test_reset();
