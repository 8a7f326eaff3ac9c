// Typed per-key data: any module hangs its own values on a dancer's key frames as a
// child array of a four-char kind of its choosing, whose 'KFDH' head names the value
// type and the number of values per key. Keys are found by frame (the element id);
// deleted keys are never found. The setters and getters are host functions that
// plug-ins call by name, so every one of them checks the array's head against what the
// caller says it holds and never copies more than both sides have room for.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dtd_dictionary.h"

typedef DT_DATA_HEADER_TYPE_STRUCT KFD_KEY_FRAME_DATA_HEADER_TYPE;

// The field table of the 'KFDH' head, shared by every record kind that carries one.
extern const dtd_field_entry_type KFD_HEADER_INFO_dtd_table[];

// Result codes of the set and get functions.
enum : int16_t {
    KFD_RESULT_DONE = 0,
    KFD_RESULT_NO_ARRAY = 1,
    KFD_RESULT_OTHER_TYPE = 2,
    KFD_RESULT_OTHER_COUNT = 3,
    KFD_RESULT_FAILED = 4,
    KFD_RESULT_NO_KEY = 5,
};

// The size of one value of the type (dtv_data_variable_type_type); 0 for unknown codes.
int32_t kfd_type_size_get_f(int32_t type);
// 16 + count x size, plus one when count x size is odd.
int32_t kfd_element_size_get_f(int32_t type, int32_t count);
// Whether the record carries a sound 'KFDH' head: fixed part of at least 104 bytes, the
// signature, a type from 0 to 5, a count of at least 1, and elements with room for
// count values of that type.
bool kfd_key_frame_data_head_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record);

// The dancer's child of the kind as it is (its head is not compared); else a new one,
// appended with its head filled. Null on failure.
KFD_KEY_FRAME_DATA_HEADER_TYPE** kfd_key_frame_data_hndl_add_if_not_found_f(
    DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t type, int32_t count);

int16_t kfd_key_frame_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, const void* data, int32_t type, int32_t count,
                                 int32_t stamp);
int16_t kfd_key_frame_data_set_without_undo_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                              int32_t frame, const void* data, int32_t type,
                                              int32_t count);
int16_t kfd_key_frame_existing_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                          int32_t frame, const void* data, int32_t type,
                                          int32_t count);
int16_t kfd_key_frame_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, void* data, int32_t type, int32_t count);

int16_t kfd_key_frame_char_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t stamp, char value);
int16_t kfd_key_frame_short_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int32_t stamp, int16_t value);
int16_t kfd_key_frame_long_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t stamp, int32_t value);
int16_t kfd_key_frame_float_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int32_t stamp, float value);
int16_t kfd_key_frame_double_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                   int32_t frame, int32_t stamp, double value);

char kfd_key_frame_char_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame,
                              char value);
int16_t kfd_key_frame_short_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int16_t value);
int32_t kfd_key_frame_long_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t value);
float kfd_key_frame_float_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                int32_t frame, float value);
double kfd_key_frame_double_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, double value);

// Field tables for converting the byte order of a body-angle array or of an array with
// a sound 'KFDH' head, from a record in memory order (write) or still in file order
// (read); null for any other record, whose header alone is then converted. The tables
// are shared and rewritten by each call: use one before asking for the next.
const dtd_field_entry_type* kfd_key_frame_data_write_declaration_table_create_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);
const dtd_field_entry_type* kfd_key_frame_data_read_declaration_table_create_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);
// The tables are static: nothing to release.
void kfd_key_frame_data_declaration_table_dispose(const dtd_field_entry_type* table);

// Checks every child array of the dancer that a key operation would trust: the fixed
// kinds must have exactly their element size, a body-angle key a whole number of
// quaternions, a typed array a sound head. An array that fails is removed from the
// dancer and reported; returns the number removed.
int32_t kfd_key_frame_arrays_validate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);

