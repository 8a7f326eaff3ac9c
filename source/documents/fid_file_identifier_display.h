// How a file is shown to the user: its icon and its display name, for the file
// buttons, file lists and folder combo boxes of the views.
#pragma once

#include <cstdint>

#include "fm_files.h"

struct gm_2d_rect_type;

// The display data of one file: the icon it is shown with, null when none. The icons
// come from the file-format registry and the program's icon resources, which keep them
// until the program ends; the data holds its icon until it is disposed. Packed: the data
// sits inside packed row elements at offsets that are not a multiple of 8.
#pragma pack(push, 2)
struct FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE {
    void* icon;
};
#pragma pack(pop)
static_assert(sizeof(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE) == sizeof(void*));

// Finds the file's icon and stores it in the data: for the Mac types 'DAN2' and 'STN2'
// the program's own icon for that type; for the virtual computer, network and recent
// places folders their icons; for any other file its own icon as its format shows it,
// else the icon of the given Mac type. True when an icon was found and stored. The
// rectangle and the last flag are accepted for callers and not used.
uint8_t fid_file_identifier_display_data_get_f(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data,
                                               const FM_FILE_IDENTIFIER_TYPE* file, int32_t mac_type,
                                               gm_2d_rect_type* unused_rect, uint8_t unused_flag);
// Draws the held icon into the rectangle; nothing without an icon.
void fid_file_identifier_display_icon_draw(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data, gm_2d_rect_type* rect);
// The name a file is shown with, cut to the buffer on a character boundary: the
// program's own file shows the application's name, any other file its file name. True
// when a name was given.
uint8_t fid_file_identifier_display_name_get_f(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data,
                                               const FM_FILE_IDENTIFIER_TYPE* file, char* out, int32_t size);
// Gives up the held icon and sets it to null.
void fid_file_identifier_display_data_dispose(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data);

// Forgets the icons kept for the virtual folders (tests).
void fid_test_reset();
