// Movie backgrounds: a figure's movie channels shown as movie views (item kind 1001)
// inside the 3D view that shows the figure (the figure editor's edit view, the stage
// view), drawn under its picture, following the dance frame and the channel's own
// placements, and moved or resized by the user through a handle panel. Also the
// background commands (200, 257-259, 263, 264) and the background list, menu 56.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

class ve_view_class;
class qmv_quicktime_movie_view_class;

// The window kind of the video capture window (command 263 brings it forward or opens it).
constexpr int16_t MBG_VIDEO_WINDOW_KIND = 35;
constexpr int16_t MBG_BACKGROUND_LIST_MENU = 56;
// Menu 56 keeps its first 7 items; the list starts with a separator at 8, movies from 9.
constexpr int16_t MBG_BACKGROUND_LIST_ITEMS_KEPT = 7;
constexpr int16_t MBG_BACKGROUND_LIST_FIRST_MOVIE = 9;

// Binds the background commands and the stored types.
void mbg_movie_backgrounds_install();

// ---- the views of one 3D view ----

// A background for the channel in the view; null when the file is not found again or
// no movie view can be made (the view is redrawn either way).
qmv_quicktime_movie_view_class* mbg_movie_background_add_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** channel);
// A background for every channel of the figure, first to last, with no error left
// behind by one that fails; the number of channels walked.
int32_t mbg_movie_backgrounds_add_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure);
// Disposes every background of the view, last to first, and redraws it.
void mbg_movie_background_remove_f(ve_view_class* view);
bool mbg_movie_background_exists_f(ve_view_class* view);
// Every background shows the dance frame at `rate` frames a minute and takes its
// channel's placement at or before the frame. Whether a background changed its picture
// or its place (the caller redraws the view; nothing is invalidated here, since the
// stage calls it while it draws).
bool mbg_movie_background_frame_set_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame,
                                      int32_t rate, int32_t zoom);
// A background the user moved keeps its place from the frame on (nothing for views
// that are no background, or while the backgrounds themselves move their views).
// Whether the figure changed.
bool mbg_movie_background_view_bounds_store(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame,
                                            int32_t zoom);
// The channel record a background shows; null for any other view.
DT_DATA_HEADER_TYPE_STRUCT** mbg_movie_background_channel_get_f(ve_view_class* view);

// ---- windows ----

bool mbg_window_movie_background_exists_f(int32_t window);
bool mbg_window_movie_background_visable_f(int32_t window);
ve_view_class* mbg_window_movie_background_view_selected_get_f(int32_t window);
DT_DATA_HEADER_TYPE_STRUCT** mbg_window_movie_background_movie_channel_selected_get_f(int32_t window);
// The figure whose channels the window shows: a figure editor's dancer, the stage
// floor's figure of a stage or camera window; null for other windows.
DT_DATA_HEADER_TYPE_STRUCT** mbg_window_movie_channel_container_get_f(int32_t window);
void mbg_window_movie_background_show(int32_t window);
void mbg_window_movie_background_hide(int32_t window);
// Adds the file as a new channel of the window's figures; false for a window that is
// neither a figure editor nor a stage window.
bool mbg_window_movie_backgrounds_add_from_file_f(int32_t window, const FM_FILE_IDENTIFIER_TYPE* file);

// ---- commands ----

uint8_t mbg_window_command_show_f(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t mbg_window_movie_background_set_f(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t mbg_window_movie_background_clear_f(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t mbg_window_movie_background_start_frame_set_f(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t mbg_command_video_window_f(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t mbg_command_function_background_list_f(int16_t command, intptr_t parameter, int32_t target, char mode);
// Menu 56's function: mode 0 builds the list, mode 1 runs a chosen movie.
uint8_t wdm_background_list_menu_function_f(int16_t menu, int16_t item, char mode);
