// Animation files: the one entry through which the program gets the dance in a file
// whatever its format. A dance file of the program opens as a document without windows;
// any other file is read by the animation-import filters of the filter registry, the
// file's own format first and then every other one. The caller disposes the document.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

// The filter kind of animation import and the selector its filters answer.
constexpr int32_t AMF_FILTER_KIND_ANIMATION_IMPORT = 4;
constexpr int32_t AMF_SELECTOR_IMPORT_ANIMATION = int32_t(fourcc("IMPA"));

// The document id of the opened animation, or -1 (with the errors of the failed attempt
// pending). The flags go to an import filter unchanged.
int32_t amf_animation_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a, unsigned char b);
// Reads the file through the animation-import filters: the file's own format first, then
// the others in registry order until one answers 0. The flags and the options go to the
// filter unchanged. A document read without errors is named after the file, covers all
// its keys, its figures remember the file as their model file and its dancers' joint
// channels are united. The document id the filter reported, or -1.
int32_t amf_animation_file_read_using_filter_extended_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a,
                                                        unsigned char b, unsigned char c,
                                                        DT_DATA_HEADER_TYPE_STRUCT** options);
int32_t amf_animation_file_read_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char a,
                                               unsigned char b);
// The skeletons of the file read through the filters (a list owned by the caller), or
// null when reading gave no document.
DT_DATA_DIRECTORY_TYPE_STRUCT** amf_animation_file_skeletons_get_f(const FM_FILE_IDENTIFIER_TYPE* file);
// Whether the file is a readable animation file: false for a missing file or a folder,
// true for a dance file, else whether an animation-import filter takes its format. The
// flag has no effect.
unsigned char amf_animation_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char flag);

// What animation files need of the filter registry above the dances. Each has a defined
// answer while nothing is installed (given with the field).
struct amf_hooks_type {
    // Calls the filters of a kind, the probable format first (written back on success):
    // 0 when one answered 0. Not installed: 5 (no filter handled it).
    int32_t (*filters_call_with_probable_format)(int32_t kind, int32_t* probable_format, int32_t selector,
                                                 void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                                 void* a7, void* a8);
    // Whether the file's format is registered under the kind. Not installed: false.
    bool (*kind_file_check)(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind);
};
extern amf_hooks_type amf_hooks;
