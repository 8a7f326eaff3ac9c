// The movie window: a document-layer window (kind 13, no document) in which a movie
// file opens on its own. It holds one movie view that shows the controller and sizes
// the window to the movie, and offers the movie's edits (cut, copy, paste, clear, undo,
// select all), play, stop, first and last frame, save and save as through its command
// table. Opening a file whose window exists brings that window forward instead.
#pragma once

#include <cstdint>
#include <string>

#include "fm_files.h"
#include "qmv_quicktime_movie_view.h"
#include "vwc_view_window.h"

constexpr int16_t QMW_WINDOW_KIND = 13;
constexpr int16_t QMW_LAYER = 32000;
// The prompt of the save dialog of save as.
constexpr const char* QMW_SAVE_AS_PROMPT = "Save Movie as:";

class qmw_quicktime_movie_window_class : public vwc_view_window_class {
public:
    // Null at once without the media library; otherwise a hidden window on the file,
    // centred on the screen, or null when an error is pending. The caller shows it.
    static qmw_quicktime_movie_window_class* quicktime_movie_open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // The first movie window (in slot order) on the file; null when none.
    static qmw_quicktime_movie_window_class* movie_window_find_f(const FM_FILE_IDENTIFIER_TYPE* file);

    // The window index, or -1.
    int32_t quicktime_movie_window_init_e(const FM_FILE_IDENTIFIER_TYPE* file);

    void create_e() override;
    // 0 when the view has no movie; else the file the window was opened on.
    uint8_t file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out) override;
    // Asks about unsaved edits when `ask` is set; 0 when closing was refused.
    uint8_t close_f(uint8_t ask) override;

    uint8_t close_enabled_get_f() const { return close_enabled_; }
    void close_enabled_set(uint8_t flag) { close_enabled_ = flag; }
    qmv_quicktime_movie_view_class* movie_view_get_f();
    qtu_movie_type movie_get_f();
    qmv_controller_type movie_controller_get_f();
    uint8_t playing_f();
    const FM_FILE_IDENTIFIER_TYPE& movie_file_get_f() const { return movie_file_; }
    // Lays window and controller out again after an edit.
    void movie_window_fix();

private:
    FM_FILE_IDENTIFIER_TYPE movie_file_{};
    uint8_t close_enabled_ = 0;
};

// Saves the movie under a name the user chooses (proposed: the file's name with the
// format's extension); the saved movie, which the caller disposes, or null when
// cancelled or failed (reported with the chosen file's name).
qtu_movie_type qmw_quicktime_movie_save_as_f(qtu_movie_type movie, FM_FILE_IDENTIFIER_TYPE* file,
                                             const char* prompt, int32_t format);

// The command functions of the movie window's table (target: the window index).
uint8_t qmw_quicktime_movie_window_command_function_rewind(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_last(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_animate(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_stop(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_close(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_copy(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_undo(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_paste(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_clear(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_cut(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_save(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_save_as(int16_t, intptr_t, int32_t, char);
uint8_t qmw_quicktime_movie_window_command_function_select_all(int16_t, intptr_t, int32_t, char);

// Opens a movie file the way the file dispatcher does: its window brought forward, or a
// new one opened, selected and shown. False when the file is no movie.
bool qmw_movie_file_open_f(const FM_FILE_IDENTIFIER_TYPE* file);
// The edited movie of a window on the file, null when none is open or it is unchanged.
qtu_movie_type qmw_window_movie_get_f(const std::string& path);

// Runs the dance windows' stop command (21), wherever it is bound, with no target: the
// stop of the windows that play movies stops a playing dance too.
void qmw_dance_animate_stop();

// Binds the command functions, and installs the file dispatcher's movie branch and the
// movie pixmaps' look-up of a window's edits.
void qmw_movie_windows_install();
