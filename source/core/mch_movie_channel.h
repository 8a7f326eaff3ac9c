// Movie channels: the movies a figure carries to play behind it. A figure record (a
// dancer, or the stage floor's figure) holds a list 'MCHd' of channels 'MCHN', each a
// remembered file path and an 'MCHI' record (start frame, stored place); where the
// picture sits from a key frame on is kept per channel in a per-key array of kind
// 'MCHA' + the channel's index in the list, so every channel keeps its own places.
// Removing a channel or moving one to the end of the list renumbers the arrays after it
// with the channels.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "gm_2d_types.h"

constexpr int32_t MCH_KIND_DIRECTORY = int32_t(fourcc("MCHd"));
constexpr int32_t MCH_KIND_CHANNEL = int32_t(fourcc("MCHN"));
constexpr int32_t MCH_KIND_INFO = int32_t(fourcc("MCHI"));
constexpr int32_t MCH_KIND_PLACEMENTS = int32_t(fourcc("MCHA"));
// The placements of a channel are 'MCHA' to 'MCHZ': a figure carries at most 26.
constexpr int32_t MCH_CHANNEL_MAX = 26;

// The 'MCHI' record: the 84-byte header and an 18-byte fixed part (102 bytes; the
// struct is padded past it, so only its fields are ever read or written).
struct MCH_MOVIE_CHANNEL_INFO_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT header;
    int32_t start_frame;  // the dance frame at which the movie's time 0 shows
    uint8_t visable;      // 1 when made; kept for the files, nothing reads it
    uint8_t use_bounds;   // 0 until the user first moves or resizes the background
    gm_2d_rect_type bounds;
    int16_t origin_x;
    int16_t origin_y;
};
constexpr int32_t MCH_INFO_RECORD_SIZE = 102;
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, start_frame) == 84);
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, visable) == 88);
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, use_bounds) == 89);
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, bounds) == 90);
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, origin_x) == 98);
static_assert(offsetof(MCH_MOVIE_CHANNEL_INFO_TYPE, origin_y) == 100);

// A placement: where the background sits from its key frame on.
struct MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE {
    gm_2d_rect_type bounds;  // relative bounds inside the figure's 3D view
    int16_t origin_x;
    int16_t origin_y;
    int32_t zoom;    // the edit view's viewing distance when stored; never read
    int32_t unused;
};
static_assert(sizeof(MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE) == 20);

// The field tables of 'MCHI' and 'MCHA' to 'MCHZ' for the disk image.
void mch_movie_channel_types_register();

// A new channel record: 'MCHI' (start frame, visable 1, use_bounds 0) after the file's
// path. Null with the error pending when a step fails (nothing left behind).
DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_create_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t start_frame);
// A new channel appended to the figure's list (made when missing). Null with the error
// pending on failure, also when the figure carries MCH_CHANNEL_MAX channels already.
DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_add_f(DT_DATA_HEADER_TYPE_STRUCT** figure,
                                                     const FM_FILE_IDENTIFIER_TYPE* file, int32_t start_frame);
DT_DATA_HEADER_TYPE_STRUCT** mch_channel_directory_get_or_add_f(DT_DATA_HEADER_TYPE_STRUCT** figure);
DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_directory_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
MCH_MOVIE_CHANNEL_INFO_TYPE** mch_movie_channel_channel_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** channel);
// The channel's file path, brought up to date with a moved file; null without one.
DT_DATA_HEADER_TYPE_STRUCT** mch_movie_channel_file_path_get_f(DT_DATA_HEADER_TYPE_STRUCT** channel);
// The channel's index in the figure's list, -1 when it is not there.
int32_t mch_movie_channel_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel);
// Deletes and disposes the channel and its placements; the channels after it keep
// theirs under their new indexes.
void mch_movie_channel_remove_f(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel);
// Moves the channel to the end of the figure's list, with its placements.
bool mch_movie_channel_move_to_end_e(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_HEADER_TYPE_STRUCT** channel);
// 'MCHA' + index.
int32_t mch_movie_channel_info_data_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t index);
// Stores the placement at the frame for the channel (no undo). True on success.
bool mch_channel_info_set_f(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame, int32_t index,
                            const MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE* info);
// The channel's last placement at or before the frame; false when there is none.
bool mch_channel_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame, int32_t index,
                            MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE* info);
