// The key-frame store of a dancer: its key arrays (ordered, undoable child arrays whose
// element ids are frames), the link to its skeleton with the resolved skeleton cached in
// memory, and the operations over all key arrays of one dancer at once. A key array is
// any ordered child with elements above 16 bytes, typed per-key data included.
#pragma once

#include <cstdint>
#include <vector>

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
// Binds the dancer's figure: finds its skeleton (its model file, under an old model's new
// name, a figures-folder file matching its own skeleton, its own skeleton, the reference
// figure), checks that it fits the keys, lets the dancer adopt it (joint maps of the
// reference figure, a stored copy of a model's skeleton), builds a placeholder when
// nothing fits, and lends the figure's textures to the dancer. The result is kept in the
// dancer's memory-only field until the next binding. What it could not resolve (a model
// file that is gone, no fitting figure) is posted on the error stack, naming the dancer
// and the file; the dancer is bound all the same. Unbound (and true) only when not even
// the placeholder could be made. Returns the error flag.
// It runs when a dance opens, when a dancer is made, added or imported, and when its
// skeleton or model file changes; nothing else resolves a figure.
bool ky_key_frame_skeleton_bind_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// The same for one dancer outside a dance's opening: what could not be resolved is shown
// to the user at once and taken off the stack again, so the caller goes on; true only
// when the dancer could not be bound.
bool ky_key_frame_skeleton_bind_and_tell_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool ky_key_frame_skeleton_bound_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// A copy of a bound dancer shares the original's figure instead of binding again.
bool ky_key_frame_skeleton_binding_share_e(DT_DATA_HEADER_TYPE_STRUCT** copy,
                                           DT_DATA_HEADER_TYPE_STRUCT** source);
// The bound skeleton: a plain read. Never null for a bound dancer (a placeholder stands
// in for a figure that cannot be had). A dancer that was never bound answers null: every
// path that makes a dancer binds it, so that is a fault of the caller, logged to the
// debug output.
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

// The dancer's interpolated, normalised body angles at the frame, as
// ky_key_frame_joints_values_get_f gives them, into a plain array (one entry per active
// joint of its skeleton) instead of a new pose record. The entry count; -1 without a
// skeleton.
int16_t ky_key_frame_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                         std::vector<UQ_QUATERNION>& values);
// The same with the dancer's skeleton and body-angle key array already looked up, for
// writers that make many keys of one dancer.
int16_t ky_key_frame_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                         std::vector<UQ_QUATERNION>& values);

// The one setter of a key's values outside undo: writes `size` bytes (the array's whole
// payload) as the key at the frame, over the live key there or as a new key in frame
// order with zero stamps. The element's index, or -1 (nothing written) for no key array,
// a frame outside 0 to KY_FRAME_AFTER_ALL - 1, or a size that is not the payload's.
int32_t ky_key_frame_key_values_set_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame, const void* values,
                                      int32_t size);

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
// Forgets the marks of `stamp` in every key array (dt_data_stamp_forget).
void ky_key_frame_stamp_forget(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp);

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
