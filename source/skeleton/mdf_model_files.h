// Figures that come from other files than figure files: model files of other programs
// read by the model-import filters (with the skeleton-info sidecar beside them applied),
// the program's own documents, and an image shown by a flat one-joint figure. A skeleton
// remembers the model file it was read from ('MODL' path record), so the file can be
// found and checked again.
#pragma once

#include <cstdint>
#include <vector>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t SK_MODEL_FILE_PATH_ID = int32_t(fourcc("MODL"));
// The filter kind of model import and the selector its filters answer.
constexpr int32_t MDF_FILTER_KIND_MODEL_IMPORT = 2;
constexpr int32_t MDF_SELECTOR_IMPORT_MODEL = int32_t(fourcc("IMPM"));
// The file kind of Swivel 3D models.
constexpr int16_t MDF_FILE_KIND_SWIVEL = 16;
// An image figure: its joint's name, the size of a pixel in the figure and the texture's
// mapping (projected along z onto the rectangle).
constexpr const char* MDL_IMAGE_JOINT_NAME = "Joint1";
constexpr float MDL_IMAGE_UNITS_PER_PIXEL = 0.01f;
constexpr int16_t MDL_IMAGE_MAPPING_TYPE = 3;   // the joint textures' flat z mapping

// ---- the model-file path of a skeleton (offered to plug-ins) ----

// Remembers the file as the skeleton's model file, in place of one remembered before;
// nothing is changed when the path cannot be made (error pending).
void sk_skeleton_model_file_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, FM_FILE_IDENTIFIER_TYPE* file);
// The 'MODL' path record, or null.
DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_model_file_path_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Whether the model file, read again for skeletons of this skeleton's name, still holds an
// equal skeleton first; false without a model file or when nothing could be read.
unsigned char sk_skeleton_in_model_file_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t unused);
// 0 without a model file; 1 when it is found where it was, else the search's answer
// (1 found, 3 cancelled).
int16_t sk_skeleton_model_file_locate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t unused,
                                        unsigned char unused_flag);

// ---- reading model files ----

// The skeletons of a file (a skeleton list the caller disposes), or null: a skeleton-info
// file is no model; a document of the program gives the skeletons it holds; otherwise the
// model-import filters, then (with `animations`) the animation readers. When all fail the
// errors of the attempts stay pending, except for a Swivel 3D model, which goes to its
// reader with the earlier errors dropped.
DT_DATA_HEADER_TYPE_STRUCT** mdf_model_file_read_e(FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                                   char* name, unsigned char animations);
// The model-import filters' skeletons, each remembering the file and its format, with the
// sidecar "<base>.ovi" beside the file applied; null when no filter read the file.
DT_DATA_HEADER_TYPE_STRUCT** mdf_model_file_read_f(FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                                   char* name);
// Calls the model-import filter of one format with the list; its answer, 1 when it is not
// registered.
int32_t mdf_model_file_read_using_filter_f(int32_t format, DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                           FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry, char* name);
// A new dance document holding the file's figures as dancers, or -1.
int32_t mdf_model_file_document_read_f(FM_FILE_IDENTIFIER_TYPE* file);

// ---- images as figures ----

// A still image as the program's 32-bit pixels (4 bytes a pixel, rows top down).
struct MDL_IMAGE_TYPE {
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
    std::vector<uint8_t> pixels;
};
// True when the size agrees with the pixels: width and height above 0, rows of exactly
// 4 x width bytes, and every row within the pixels (no product overflows).
bool mdl_image_size_valid_f(int32_t width, int32_t height, int32_t row_bytes, int64_t pixel_bytes);
// Reads an image file through the still-image reader; false with the error posted.
bool mdl_image_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, MDL_IMAGE_TYPE* image);
// A new dancer of the dance showing the image: one joint "Joint1" whose part object is the
// rectangle of 0.02 units a pixel centred on the joint in the x-y plane, the image as its
// texture from frame `frame` on. Null, with nothing left behind, on failure.
DT_DATA_HEADER_TYPE_STRUCT** mdl_model_texture_figure_import_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t dance,
                                                               int32_t frame);

// What model files need of the layers above: the filter registry, the animation and
// Swivel 3D readers, dances and joint textures. Each has a defined answer while nothing
// is installed (given with the field).
struct mdf_hooks_type {
    // Calls the filters of a kind, the probable format first (written back on success):
    // 0 when one read the file. Not installed: 5 (no filters).
    int32_t (*filters_call_with_probable_format)(int32_t kind, int32_t* probable_format, int32_t selector,
                                                 void* a1, void* a2, void* a3, void* a4);
    // Calls the filter of (kind, format). Not installed: 1 (not registered).
    int32_t (*filter_call)(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                           void* a4);
    // The skeletons of an animation file (a list the caller disposes). Not installed: null.
    DT_DATA_HEADER_TYPE_STRUCT** (*animation_file_skeletons_get)(const FM_FILE_IDENTIFIER_TYPE* file);
    // The Swivel 3D reader's skeleton list. Not installed: null, logged.
    DT_DATA_HEADER_TYPE_STRUCT** (*swivel_file_read)(const FM_FILE_IDENTIFIER_TYPE* file, unsigned char geometry,
                                                     const char* name);
    // Adds a dancer with the skeleton to the dance; the dancer takes a hold of its own.
    // Not installed: null (there are no dances).
    DT_DATA_HEADER_TYPE_STRUCT** (*dancer_add)(int32_t dance, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    // Removes a dancer added by dancer_add again. Not installed: nothing.
    void (*dancer_remove)(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer);
    // Whether the selection selects dancer `index` of the dance. Not installed: false.
    bool (*dancer_selected)(void* selection, int32_t dance, int32_t index);
    // Gives the dancer's joint the image as its texture with the mapping, from `frame`
    // on; false with the error posted when it cannot. Not installed: true, and the figure
    // shows its rectangle without the image (joint textures are not kept yet).
    bool (*joint_texture_set)(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint, const MDL_IMAGE_TYPE* image,
                              int32_t frame, int16_t mapping_type);
};
extern mdf_hooks_type mdf_hooks;
