// Skeleton-info files ('OVI ', ".ovi", "Model Info"): documents whose skeletons carry
// no part-object geometry, only what a model file cannot hold (default orientations,
// joint axes, mirror twins, joint maps and limits). Written for the figures of a dance,
// and copied onto skeletons that compare equal to one of theirs.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t SKI_SKELETON_INFO_FORMAT = int32_t(fourcc("OVI "));
constexpr const char* SKI_SKELETON_INFO_EXTENSION = "ovi";

// What is copied from a matching info skeleton.
enum : int16_t {
    SKI_COPY_ALL = 0,            // 3, 4, 1, 2, 5 in this order
    SKI_COPY_MIRRORS = 1,
    SKI_COPY_JOINT_MAPS = 2,
    SKI_COPY_ORIENTATIONS = 3,
    SKI_COPY_AXES = 4,
    SKI_COPY_LIMITS = 5,
};

// Registers the skeleton-info format with its name and extension in the format registry
// (once; start-up, after the file kinds' formats).
void ski_skeleton_info_format_register();

// A duplicate of the skeleton without part-object geometry and joint attributes, owned by
// the caller; null on failure.
DT_DATA_HEADER_TYPE_STRUCT** ski_skeleton_info_duplicate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Adds a geometry-free duplicate of the skeleton to the dance as a dancer; false when it
// cannot be made or added.
unsigned char ski_skeleton_info_save_f(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Writes a skeleton-info file for the figures of the dance's dancers (a new dance document
// saved as the file); true when no error is pending at the end. Nothing is written when a
// figure could not be added.
unsigned char ski_skeleton_info_save_to_file_f(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file);
// Copies the kind's information from the info skeleton onto the target; true when at
// least one copy succeeded.
unsigned char ski_skeleton_info_copy_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** info,
                                                     DT_DATA_DIRECTORY_TYPE_STRUCT** target, int16_t kind);
// The first skeleton of the list that compares to the target with `wanted` (names
// included) and whose copy succeeds; false when none.
unsigned char ski_skeleton_info_copy_match_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** target, int16_t kind, int16_t wanted);
// From an equal skeleton of the list; a locked target is never changed (false).
unsigned char ski_skeleton_info_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list, DT_DATA_DIRECTORY_TYPE_STRUCT** target,
                                       int16_t kind);
// Applies the info file to every skeleton of the list; the answer for the last one.
unsigned char ski_skeleton_info_get_from_file_to_skeleton_list_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                 const FM_FILE_IDENTIFIER_TYPE* file, int16_t kind);
// Applies the info file to the skeletons of the dance's dancers that the selection selects
// (all with a null selection); the answer for the last dancer processed.
unsigned char ski_skeleton_info_get_from_file_to_document_f(int32_t dance, const FM_FILE_IDENTIFIER_TYPE* file,
                                                            void* selection, int16_t kind);
