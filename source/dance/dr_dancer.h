// A dancer: a record of kind 3 in a dance's dancers array holding its settings (the
// dancer info), key arrays, notes, colours, voice and the link to its figure. Its
// record id is its dancer id. Accessors on a dancer without info return the fallback
// named and setters then do nothing.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

struct FM_FILE_IDENTIFIER_TYPE;

// `letter` is a character code: the dancer's short name is that character (UTF-8).
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_create_f(int32_t id, uint32_t letter,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The character that follows a short name's first character, for the next dancer; past
// the plain letters the characters after them in the character set, printable ones
// only, never wrapping back to an empty letter (the last character that fits a short
// name, U+FFFD, is the letter of every dancer after it).
uint32_t dr_dancer_letter_after(const char* short_name);
// The dancer's (or any directory's) child of the kind, or null.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind);

int32_t dr_dancer_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
char dr_dancer_lock_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_lock_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, char flag);
bool dr_dancer_pin_to_floor_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_pin_to_floor_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, bool flag);
void dr_dancer_line_width_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t* x, int16_t* y);
void dr_dancer_line_width_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t x, int16_t y);
int16_t dr_dancer_transfer_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_transfer_mode_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t mode);
void dr_dancer_color_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, GM_COLOR_TYPE* color);
void dr_dancer_color_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const GM_COLOR_TYPE* color);
void dr_dancer_color_shirt_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const GM_COLOR_TYPE* color);
int16_t dr_dancer_color_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
int16_t dr_dancer_color_scheme_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_color_scheme_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t scheme);
char dr_dancer_joint_angles_interp_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// The same, from the dancer's info record (its DT_DATA_KIND_DANCER_INFO child) that the
// caller has already found; null or too short an info gives 0, as for the dancer. Inline:
// playback reads it for every sample.
inline char dr_dancer_info_joint_angles_interp_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** info)
{
    if (!info || (*info)->fixed_size < int32_t(sizeof(DR_DANCER_INFO_TYPE_STRUCT))) return 0;
    return reinterpret_cast<const DR_DANCER_INFO_TYPE_STRUCT*>(*info)->joint_angles_interp_mode;
}
void dr_dancer_joint_angles_interp_mode_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, char mode);
char dr_dancer_altitude_interp_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_altitude_interp_mode_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, char mode);
char dr_dancer_path_interp_mode_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_path_interp_mode_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, char mode);
// Output buffers: 256 bytes for the name, 4 for the letter.
void dr_dancer_name_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, char* text);
void dr_dancer_name_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text);
void dr_dancer_short_name_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, char* text);
// At most 3 bytes of `text`, never splitting a character.
void dr_dancer_short_name_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text);
float dr_dancer_height_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
float dr_dancer_scale_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
void dr_dancer_height_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, float height);
DT_DATA_DIRECTORY_TYPE_STRUCT** dr_dancer_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool dr_dancer_skeleton_file_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   const FM_FILE_IDENTIFIER_TYPE* file);
int16_t dr_dancer_orientations_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_joints_attributes_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool dr_dancer_voice_descrition_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      TTS_VOICE_DESCRIPTION_TYPE* description);
bool dr_dancer_voice_descrition_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      const TTS_VOICE_DESCRIPTION_TYPE* description);
bool dr_dancer_selection_get_f(DT_DATA_HEADER_TYPE_STRUCT** selection, int32_t dancer_id);
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                 int32_t frame);
bool dr_dancer_key_body_angles_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                        int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** pose,
                                        DT_DATA_HEADER_TYPE_STRUCT** joint_selection);

// The 'COLR' per-joint colour table, made (filled with the dancer's colour) when missing.
DT_DATA_HEADER_TYPE_STRUCT** dr_dancer_joints_color_table_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// Joint -1: the dancer colour and false. Otherwise the joint's own entry and true, or the
// nearest ancestor's and false.
bool dr_dancer_joint_color_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                 GM_COLOR_TYPE* color);
bool dr_dancer_joint_color_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                 const GM_COLOR_TYPE* color);
void dr_dancer_height_recalculate(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// Sets the height and scales every location and height key about the origin by the same
// factor, under the stamp, the key arrays first kept in the open snapshot bracket. True
// when done (at once when the height does not change); false, with nothing changed, when
// a snapshot cannot be taken or the height is not above 0.
bool dr_dancer_height_set_and_positions_scale_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float height,
                                                int32_t stamp);

bool dr_dancer_copy_e(DT_DATA_HEADER_TYPE_STRUCT** destination, DT_DATA_HEADER_TYPE_STRUCT** source);
// Moves the location keys from the first key at or after start up to end; the frame of
// the first key at or after end, or -1.
int32_t dr_dancer_move(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end, float dx,
                       float dz);
// Reverses the keys of the frames [start, end) in time, in place; reversing again undoes it.
constexpr int32_t DR_DANCER_REVERSE_STAMP = 10000;
void dr_dancer_reverse(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end);
