// Reading image files into stored pixmaps through the image-import filters (kind 5), the
// built-in import formats over the platform's image plug-ins, and what reads pictures for
// joints: a joint's texture from a file, and the model files' image textures.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "pix_pixmap.h"

constexpr int32_t IIF_FILTER_KIND_IMAGE_IMPORT = 5;
// The message an image-import filter is sent: word 2 the file identifier, word 3 the
// address that receives the new pixmap.
constexpr int32_t IIF_SELECTOR_IMAGE_IMPORT = int32_t(fourcc("IMPI"));

// A new pixmap holding the image of the file, remembering the file as its source; null
// when no filter reads the file (the rejecting filters' errors do not remain) or the
// source cannot be remembered.
pix_pixmap_hndl iif_image_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file);
// The pixmap made by the first image-import filter that reads the file, or null.
pix_pixmap_hndl iif_image_file_read_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file);

// The filter function of the built-in image formats. 'IMPI': 0 with the pixmap stored
// through word 3, 2 when the file is no image the platform reads, 4 when an error is
// pending; any other message 5.
int32_t iif_image_import_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                  void* a7, void* a8);
// Registers one image-import format per image format the platform reads (format code: the
// format's name in capitals, padded with blanks to four characters). Called once at
// start-up by the filter registration.
void iif_image_import_filters_register();

// Gives the dancer's joint the picture of the file as its texture: the joint's texture
// (made when missing) and material (made when missing) stay, the new pixmap replaces the
// texture's pixmap, both changes recorded for undo, and `changed_stamp` moves on. The new
// pixmap, or null (also at once when an error is pending).
pix_pixmap_hndl jot_joint_texture_set_from_file_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                                  const FM_FILE_IDENTIFIER_TYPE* file);

// Installs the model files' hook that gives a joint an image texture.
void iif_image_file_hooks_install();
