// The key-frame store of a dancer: its key arrays (ordered, undoable child arrays whose
// element ids are frames), the link to its skeleton with the resolved skeleton cached in
// memory, and the operations over all key arrays of one dancer at once. A key array is
// any ordered child with elements above 16 bytes, typed per-key data included.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dt_data_walk.h"

struct FM_FILE_IDENTIFIER_TYPE;

// A frame after every frame in last-key and next-key searches.
constexpr int32_t KY_FRAME_AFTER_ALL = 268435455;

// Turn angles: 65536 a full turn; degrees are stored rounded toward zero.
un_unit_angle_type ky_turn_degrees_to_angle_f(float degrees);
float ky_turn_angle_to_degrees_f(un_unit_angle_type angle);

// Whether a child of a dancer is a key array.
bool ky_key_array_check_f(DT_DATA_HEADER_TYPE_STRUCT** record);

// ---- skeleton link ----
bool ky_key_frame_skeleton_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The dancer's skeleton, resolved once and cached; a placeholder stands in when none can
// be had. Null only when even the placeholder cannot be made.
DT_DATA_DIRECTORY_TYPE_STRUCT** ky_key_frame_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool ky_keyframe_skeleton_file_identifier_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                FM_FILE_IDENTIFIER_TYPE* identifier);
bool ky_keyframe_skeleton_file_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                     const FM_FILE_IDENTIFIER_TYPE* identifier);
// Quaternions per body-angle key; 0 without a body-angle array.
int16_t ky_key_frame_joint_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_joints_values_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                              double frame);

// Whether a remembered model-file name may be used as a file name inside a folder: not
// empty, no '/', no "..", no control characters.
bool ky_model_file_leaf_name_valid_f(const char* name);
// The current name of an old model-file name (case ignored), or null.
const char* ky_model_file_new_name_get_f(const char* old_name);

// ---- searches ----
int32_t ky_key_frame_last_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
int32_t ky_key_frame_last_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
int32_t ky_key_frame_previous_key_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                           DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
int32_t ky_key_frame_next_key_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                       DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
int16_t ky_key_frame_height_max_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
int32_t ky_closest_key_frame_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame);
int32_t ky_key_frame_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index);

// ---- stamps ----
void ky_key_frame_undo(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp);
void ky_key_frame_deletion_commit(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp);

// ---- making and writing keys ----
bool ky_key_frame_key_frame_element_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      DT_DATA_HEADER_TYPE_STRUCT** source,
                                      DT_DATA_HEADER_TYPE_STRUCT** destination, int32_t frame,
                                      int32_t stamp);
bool ky_key_frame_key_frame_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t kind,
                              int32_t stamp);
bool ky_key_frame_angles_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                  int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** pose,
                                  DT_DATA_HEADER_TYPE_STRUCT** joint_selection);
bool ky_key_frame_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t stamp,
                           DT_DATA_HEADER_TYPE_STRUCT** pose,
                           DT_DATA_HEADER_TYPE_STRUCT** joint_selection, const void* point);

// ---- one-frame copies ----
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                      int32_t frame);
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_duplicate_selection_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t start, int32_t end,
                                                                int32_t frame);
