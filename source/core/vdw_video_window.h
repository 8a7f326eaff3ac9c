// The video capture window: the camera's live picture in a capture view and six buttons
// (preview on, preview off, record, pause, stop recording, settings). Stopping a
// recording asks for a movie file, writes the recording there and hands the file to
// the texture command (180), so that a figure editor in front with selected body parts
// takes the new movie as their texture. There is at most one; the command that opens
// it (263) brings it forward when it exists, else opens the window kind, whose class
// this module installs.
//
// It floats above the document windows (layer 4), as the file browser does: the
// document window under it stays the active one, so that the texture command still
// reaches the figure editor the user records for. Its command table binds the window
// kind in the document layer, as the other tables do, so menu commands keep going to
// the document in front; the window closes by its close box.
#pragma once

#include <cstdint>

#include "qvv_quicktime_vidio_view.h"
#include "vwc_view_window.h"

constexpr int16_t VDW_WINDOW_KIND = 35;
constexpr int16_t VDW_LAYER = 4;
constexpr int16_t VDW_WINDOW_DEFINITION = 49;
// The window's title and the settings button's title.
constexpr int32_t VDW_TEXT_TITLE = 17301;
constexpr int32_t VDW_TEXT_SETTINGS = 17302;

// The buttons' item ids (the capture view is item 0).
enum : int16_t {
    VDW_ITEM_PREVIEW_ON = 1,
    VDW_ITEM_PREVIEW_OFF = 2,
    VDW_ITEM_RECORD = 3,
    VDW_ITEM_PAUSE = 4,
    VDW_ITEM_RECORD_STOP = 5,
    VDW_ITEM_SETTINGS = 6,
};

class vdw_video_window_class : public vwc_view_window_class {
public:
    // A new capture window, shown; null when it could not be made (the error pending).
    // What opening its devices found is said on the error stack when it is first shown:
    // no capture device (then every button is disabled), or a device that could not be
    // opened.
    static vdw_video_window_class* video_window_create_f();
    // The window index, or -1.
    int32_t video_window_init_e();

    // Builds the view and the buttons, titles, places and sizes the window: a window of
    // the kind opened by the window registry comes out as this class opens it.
    void create_e() override;
    void show() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;

    qvv_quicktime_vidio_view_class* video_view_get_f() const { return video_view_; }
    // Enables the buttons that can act now: none without a camera; record while not
    // recording, stop recording while recording, settings while not recording.
    void buttons_enable_handle();

private:
    qvv_quicktime_vidio_view_class* video_view_ = nullptr;
    bool shown_once_ = false;
};

// The capture window there is, null when none.
vdw_video_window_class* vdw_video_window_find_f();
// Brings the capture window forward, or opens one of the window kind through the
// window registry (as command 263 does); null when none could be made.
vdw_video_window_class* vdw_video_window_open_f();

// The command functions of the capture window's table (target: the window index).
uint8_t vdw_video_window_command_function_rewind(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_last(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_animate(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_stop(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_close(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_copy(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_undo(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_paste(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_clear(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_cut(int16_t, intptr_t, int32_t, char);
uint8_t vdw_video_window_command_function_save(int16_t, intptr_t, int32_t, char);

// Binds the command functions above and installs the class of the window kind.
void vdw_video_windows_install();
