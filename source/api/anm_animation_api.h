// The animation API: how plug-ins (and batch conversion) create, open, query, fill and
// save dances without touching the record store. An animation is a dance document's id
// carried in a pointer-sized value (-1 for none); a figure is the record handle of one
// dancer of it (null for none), which stays the dance's. Nothing here takes a command
// stamp, records undo or marks a document changed: the caller of the plug-in decides
// what becomes of the documents. Rates cross in frames per second (the dance keeps
// frames per minute, the product truncated).
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr intptr_t ANM_ANIMATION_NONE = -1;
// How alike a skeleton of another document must be to be offered by the search.
constexpr int16_t ANM_SKELETON_SEARCH_LIMIT = 6;

// A new empty dance document without windows; -1 (the reason pending) on failure.
intptr_t anm_animation_create_f();
// use_filters 0: the file opened as a document without windows (an open document of
// that file gains a reference and is answered). Otherwise the file is read as an
// animation: a dance file opens as a document, any other file goes through the
// animation-import filters. The animation, or -1.
intptr_t anm_animation_open_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t use_filters);
// Drops one reference; the document goes when none is left.
void anm_animation_dispose(intptr_t animation);
// Format 0 or 'DAN2': a native dance file; 1 when no error is pending afterwards, else 0.
// Any other format is exported through the export options (the given directory, else
// the dance's own; 0 without either) by that format's output filter, whose answer comes
// back as it is: 0 done, 1 when no output filter writes the format (an error says so),
// another value the filter's failure.
int32_t anm_animation_save_as_f(intptr_t animation, const FM_FILE_IDENTIFIER_TYPE* file, int32_t format,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** options_directory);
void anm_animation_frame_rate_set(intptr_t animation, float frames_per_second);
// 1/60 for a handle that names no dance.
float anm_animation_frame_rate_get_f(intptr_t animation);
int32_t anm_animation_number_of_frames_get_f(intptr_t animation);
int32_t anm_animation_figure_count_get_f(intptr_t animation);
DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_get_by_index_f(intptr_t animation, int32_t index);
DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_get_by_name_f(intptr_t animation, const char* name);
// A dancer on the skeleton appended to the dance (a null skeleton: the reference
// figure). The skeleton passes to the dancer, and is disposed when no dancer can be
// made; while an error is already pending nothing is added and the skeleton stays the
// caller's. Null whenever an error is pending afterwards. With `separate_channels` the
// dancer's joints are keyed one channel each.
DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_add_f(intptr_t animation, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        uint8_t separate_channels);
// A dancer of the program's figure file of that name (the extension added when the name
// has none), named so; null when there is no such figure or no dancer could be made.
DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_add_by_name_f(intptr_t animation, const char* name,
                                                                uint8_t separate_channels);
// A duplicate (the caller's) of the skeleton of another open document most like the
// given one, or null.
DT_DATA_DIRECTORY_TYPE_STRUCT** anm_animations_skeleton_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 intptr_t animation);
// For each dancer in order: an importer writes each frame's height as the altitude,
// while a pinned figure shows the altitude plus the lift that puts its lowest point on
// the floor; so for every altitude key from frame 0 to the dancer's last key the
// altitude a becomes a - (shown height - a), and the height shown there is the one
// written. The number of dancers visited.
int32_t anm_animation_altitudes_fix(intptr_t animation);
