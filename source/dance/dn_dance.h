// The dance: the record tree a dance document owns (dance info, dancers, stage floor,
// print layout) and the functions through which every other module reads and changes
// its top two levels by document id. Dancer ids are always the dancers' positions in
// the dancers array. Every function tolerates a document without a record tree:
// counts are 0, look-ups null, getters give their fallbacks, setters do nothing.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

struct FM_FILE_IDENTIFIER_TYPE;

struct DT_TIME_RECORD_TYPE {
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t unused1;
    int32_t unused2;
};

// The default frame rate, frames per minute; also what a stored rate of 0 or less
// reads as, so that no division by a rate can be by zero.
constexpr int32_t DN_DEFAULT_FRAME_RATE = 180;
constexpr int32_t DN_PREFERENCE_FRAME_RATE = int32_t(fourcc("DNFR"));
// The default dancer name's format (one letter argument): string list 1960, item 1.
constexpr int16_t DN_DANCER_NAME_STRING_LIST = 1960;

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_data_hndl_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_create_f(int32_t document);

// ---- dance info ----
int32_t dn_dance_number_of_frames_get_f(int32_t document);
// Through the dance windows' setter when installed (dn_hooks).
void dn_dance_number_of_frames_set(int32_t document, int32_t frames);
// Frames per minute; 1 without a tree; a stored rate of 0 or less reads as 180.
int32_t dn_dance_frame_rate_get_f(int32_t document);
void dn_dance_frame_rate_set(int32_t document, int32_t rate);
float dn_dance_tempo_get_f(int32_t document);
void dn_dance_tempo_set(int32_t document, float tempo);
bool dn_dance_ghost_previous_get_f(int32_t document);
void dn_dance_ghost_previous_set(int32_t document, bool flag);
bool dn_dance_ghost_next_get_f(int32_t document);
void dn_dance_ghost_next_set(int32_t document, bool flag);
bool dn_dance_show_names_get_f(int32_t document);
void dn_dance_show_names_set(int32_t document, bool flag);
bool dn_dance_talking_notes_get_f(int32_t document);
void dn_dance_talking_notes_set(int32_t document, bool flag);
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_stage_floor_get_f(int32_t document);

// ---- frames and times ----
void dn_dance_frame_number_to_string(int32_t frame, char* text);
void dn_dance_frame_number_to_time_string(int32_t document, int32_t frame, char* text,
                                          int16_t size);
// 0 error, 1 plain number, '.' or ':' for a time.
int16_t st_string_to_time_f(const char* text, DT_TIME_RECORD_TYPE* time, int32_t* frames);
int32_t dn_dance_time_string_to_frame_number_f(int32_t document, const char* text,
                                               int32_t current_frame, bool* valid,
                                               bool* relative, bool* is_time);

// ---- dancers ----
int32_t dn_dancer_count_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_indexed_get_f(int32_t document, int32_t index);
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_get_f(int32_t document, int32_t dancer_id);
// 0 also for an id no dancer has: look the dancer up with dn_dancer_hndl_get_f first.
int32_t dn_dancer_index_get_f(int32_t document, int32_t dancer_id);
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_get_by_name_f(int32_t document, const char* name);
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_f(int32_t document,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
bool dn_dancer_add_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A dancer whose figure comes from a figure file (null: the reference figure), named
// after the file and its letter.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_from_skeleton_file_f(int32_t document,
                                                                const FM_FILE_IDENTIFIER_TYPE* file);
// A dancer of the figure file that carries the name, named exactly so; null when no
// figure file has the name.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_by_name_f(int32_t document, const char* name);
// Consumes the list.
bool dn_dancers_add_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** list);
bool dn_dancer_insert_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer);
// Binds the figure of every dancer of a dance record (its dancers and the stage floor's
// figure) that is not bound yet: a dance read from a file, a clipboard copy, dancers that
// an undo brought back. A floor figure read without its skeleton is left for its floor to
// build. With `tell`, what could not be resolved is shown to the user once
// for the whole dance; either way it is taken off the error stack again. Returns the
// error flag: true, with the failure pending, only when a dancer could not be bound.
bool dn_dance_figures_bind_e(DT_DATA_HEADER_TYPE_STRUCT** dance, bool tell);
bool dr_dancer_delete_e(int32_t document, int32_t dancer_id);
int32_t dr_dancer_ids_adjust(int32_t document);
// The same from the dancer at index `first` on, for changes that leave the ones before it
// in place. Returns the dancer count.
int32_t dr_dancer_ids_adjust_from(int32_t document, int32_t first);
bool dn_dance_data_add_e(int32_t document, int32_t kind);
void dn_dance_data_delete_e(int32_t document, int32_t kind);

// ---- whole dance ----
int32_t dn_dance_last_key_frame_get_f(int32_t document);
bool dn_dance_number_of_frames_update_f(int32_t document);
int32_t dn_dance_last_frame_get_f(int32_t document);
int16_t dn_dance_height_max_get_f(int32_t document);
bool dn_dance_version_1_check_f(int32_t document);

// A new dance (kind 2, id 0) holding each dancer's keys at one frame (or over its
// selected range); owned by the caller; null on failure.
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_frame_get_f(int32_t document, int32_t frame,
                                                  DT_DATA_HEADER_TYPE_STRUCT** selection,
                                                  bool selected_only, bool range);
// Hands the playback record to playback (dn_hooks.dance_animate), which re-aligns its
// clock and runs it with the drawing parameters.
int16_t dn_dance_animate_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** playback,
                           const void* draw_parameters);
