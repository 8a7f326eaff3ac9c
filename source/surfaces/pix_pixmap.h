// Pixmaps: the program's stored 32-bit image. A 'PIXM' record sizes the picture and
// holds, as its first child, the 'PIXI' record whose elements are the pixels: one
// 32-bit word 0xAARRGGBB per pixel, rows one after another, in the machine's byte order
// in memory and big-endian in files. A pixmap may remember the file it was read from (a
// file-path child) and carries a few long variables (frame ranges of movie textures and
// the count of shared users still to take a new movie frame). Joint textures, movie
// frames, image exports and renderer read-backs all use it; shared pixmaps carry one
// record-store reference per holder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

struct DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE;

constexpr int32_t PIX_DATA_KIND_PIXMAP = int32_t(fourcc("PIXM"));
constexpr int32_t PIX_DATA_KIND_PIXMAP_IMAGE = int32_t(fourcc("PIXI"));

// The record variables and the values read when one is absent.
constexpr int32_t PIX_VARIABLE_FRAME_START = int32_t(fourcc("PIXS"));
constexpr int32_t PIX_VARIABLE_FRAME_END = int32_t(fourcc("PIXE"));
constexpr int32_t PIX_VARIABLE_ANIMATION_FRAME_START = int32_t(fourcc("PIX1"));
constexpr int32_t PIX_VARIABLE_ANIMATION_FRAME_END = int32_t(fourcc("PIX2"));
constexpr int32_t PIX_VARIABLE_REFERENCES_TO_CHANGE = int32_t(fourcc("PIXc"));
constexpr int32_t PIX_FRAME_END_DEFAULT = 9999999;

// The text resource naming the texture folder beside the program.
constexpr int16_t PIX_TEXTURE_FOLDER_NAME_STRING = 17011;

typedef int32_t pix_pixel_component_type;

#pragma pack(push, 2)
struct PIX_PIXMAP_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int32_t width;       // pixels per row
    int32_t height;      // rows
    int32_t row_bytes;   // 4 x width once sized
    int32_t pix_size;    // bits per pixel, 32
    int32_t pix_type;    // always 0
};
struct PIX_PIXMAP_IMAGE_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    // The elements: pix_pixel_component_type the_image[].
};
#pragma pack(pop)
static_assert(sizeof(PIX_PIXMAP_TYPE_STRUCT) == 64);
static_assert(offsetof(PIX_PIXMAP_TYPE_STRUCT, width) == 44);
static_assert(offsetof(PIX_PIXMAP_TYPE_STRUCT, height) == 44 + 4);
static_assert(offsetof(PIX_PIXMAP_TYPE_STRUCT, row_bytes) == 44 + 8);
static_assert(offsetof(PIX_PIXMAP_TYPE_STRUCT, pix_size) == 44 + 12);
static_assert(offsetof(PIX_PIXMAP_TYPE_STRUCT, pix_type) == 44 + 16);
static_assert(sizeof(PIX_PIXMAP_IMAGE_TYPE_STRUCT) == 44);

typedef PIX_PIXMAP_TYPE_STRUCT** pix_pixmap_hndl;
typedef PIX_PIXMAP_IMAGE_TYPE_STRUCT** pix_pixmap_image_hndl;

// ---- creation and size ----

// A new pixmap with its empty image; null (nothing left behind) when it cannot be made.
pix_pixmap_hndl pix_pixmap_create_f();
// A lone empty image record.
pix_pixmap_image_hndl pix_pixmap_image_create_f();
// Sets the creation values of the five fields.
void pix_pixmap_initialize(pix_pixmap_hndl pixmap);
// Drops one reference.
void pix_pixmap_dispose(pix_pixmap_hndl pixmap);
// Sizes the image for width x height pixels of pixel_size bits; the type is always 0.
bool pix_pixmap_set(pix_pixmap_hndl pixmap, int32_t width, int32_t height, int32_t pixel_size,
                    int32_t pixel_type);
// Copies height rows of row_bytes from source (advancing source_row_bytes per row),
// turning big-endian A, R, G, B bytes into machine words; clear_alpha zeroes alpha.
// Refuses a source row length shorter than the pixmap's.
bool pix_pixmap_image_data_set_f(pix_pixmap_hndl pixmap, const void* source, int32_t source_row_bytes,
                                 uint8_t clear_alpha);
pix_pixmap_image_hndl pix_pixmap_image_hndl_get_f(pix_pixmap_hndl pixmap);
// Bytes held by the image, 0 without one.
int32_t pix_pixmap_image_size_get_f(pix_pixmap_hndl pixmap);
// True when the fields describe a 32-bit picture that the image holds whole: row bytes
// 4 x width and width x height words within the image. Everything that walks the
// pixels checks this first.
bool pix_pixmap_image_valid_f(pix_pixmap_hndl pixmap);
// Locks the image and returns its first pixel (null without image).
pix_pixel_component_type* pix_pixmap_image_lock_f(pix_pixmap_hndl pixmap);
void pix_pixmap_image_unlock(pix_pixmap_hndl pixmap);
// Locks the image and wraps it without copying; dispose the wrapper, then unlock.
DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pix_pixmap_lock_and_convert_to_dip_f(pix_pixmap_hndl pixmap);
// The 'PIXM' child of a texture or any directory; null for null or a pending error.
pix_pixmap_hndl pix_pixmap_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory);

// ---- the remembered file ----

bool pix_pixmap_file_path_set_f(pix_pixmap_hndl pixmap, const FM_FILE_IDENTIFIER_TYPE* file);
// name: 256 bytes.
bool pix_pixmap_file_name_get_f(pix_pixmap_hndl pixmap, char* name);
bool pix_pixmap_identifier_set_from_path_f(pix_pixmap_hndl pixmap, FM_FILE_IDENTIFIER_TYPE* file);
bool pix_pixmap_locate_f(pix_pixmap_hndl pixmap, FM_FILE_IDENTIFIER_TYPE* file);
// The remembered file itself, else a file of its name beside the document, beside the
// program or in the texture folder. A name that is not a plain leaf name is refused.
bool pix_pixmap_file_find_f(pix_pixmap_hndl pixmap, const FM_FILE_IDENTIFIER_TYPE* document,
                            FM_FILE_IDENTIFIER_TYPE* file);
bool pix_pixmap_texture_directory_get_f(FM_FILE_IDENTIFIER_TYPE* folder);

// ---- variables ----

int32_t pix_pixmap_frame_start_get_f(pix_pixmap_hndl pixmap);
unsigned char pix_pixmap_frame_start_set_e(pix_pixmap_hndl pixmap, int32_t value);
int32_t pix_pixmap_frame_end_get_f(pix_pixmap_hndl pixmap);
unsigned char pix_pixmap_frame_end_set_e(pix_pixmap_hndl pixmap, int32_t value);
int32_t pix_pixmap_animation_frame_start_get_f(pix_pixmap_hndl pixmap);
unsigned char pix_pixmap_animation_frame_start_set_e(pix_pixmap_hndl pixmap, int32_t value);
int32_t pix_pixmap_animation_frame_end_get_f(pix_pixmap_hndl pixmap);
unsigned char pix_pixmap_animation_frame_end_set_e(pix_pixmap_hndl pixmap, int32_t value);
unsigned char pix_pixmap_references_to_change_count_set_e(pix_pixmap_hndl pixmap, int32_t count);
// When above 0, stores the count less one and returns the old count; else 0.
int32_t pix_pixmap_references_to_change_decrement_f(pix_pixmap_hndl pixmap);

// ---- copies ----

// A copy whose sides are the powers of two not below the source's (nearest neighbour).
pix_pixmap_hndl pix_pixmap_duplicate_greater_or_equal_power_of_2_f(pix_pixmap_hndl pixmap);
// A copy seen through the 4x4 matrix (row vectors, float), optionally scaled up to
// powers of two; source coordinates wrap around.
pix_pixmap_hndl pix_pixmap_duplicate_and_transform_f(pix_pixmap_hndl pixmap, const float matrix[4][4],
                                                     uint8_t to_power_of_two);
int32_t greater_or_equal_power_of_two_f(int32_t value);

// Hands the field tables of 'PIXM' and 'PIXI' to the type dictionary. Safe to call again.
void pix_pixmap_types_register();
// The surface records' start-up: pixmaps, joint textures and materials are stored types.
void pix_surfaces_install();
