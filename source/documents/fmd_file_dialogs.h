// The open and save dialogs, and the kind-active menu map that gives the open
// dialog its choice of file types: a directory record whose children list, for
// each entry of a popup menu, the file formats that entry accepts.
#pragma once

#include <cstdint>

#include "fm_files.h"

constexpr int32_t FMD_MAP_KIND = int32_t(fourcc("FMKA"));
constexpr int32_t FMD_LIST_KIND = int32_t(fourcc("FMKI"));
constexpr int32_t FMD_ALL_KNOWN_ID = int32_t(fourcc("ALL!"));
constexpr int32_t FMD_ANY_FORMAT = int32_t(fourcc("****"));


// The map. Entry numbers are 1-based; an entry beyond the map's count answers 0 to
// every query and is ignored by every change.
void* fmd_kind_active_menu_map_create_f(int16_t menu_id, int16_t unused);
int16_t fmd_kind_active_menu_map_item_add_f(void* map, const char* name);
void fmd_kind_active_menu_map_item_format_active_set(void* map, int16_t entry, int32_t format);
void fmd_kind_active_menu_map_item_kind_active_set(void* map, int16_t entry, int16_t file_kind);
int32_t fmd_kind_active_menu_map_item_filters_add(void* map, int16_t entry, int32_t filter_kind);
int16_t fmd_kind_active_menu_map_format_add_f(void* map, int32_t format);
void fmd_kind_active_menu_map_filters_add(void* map, int32_t filter_kind);
void fmd_kind_active_menu_map_all_known_item_set_e(void* map, int16_t entry);
void fmd_kind_active_menu_map_item_name_get_f(void* map, int16_t entry, char* out);
uint8_t fmd_kind_active_menu_map_item_format_active_get_f(void* map, int16_t entry, int32_t format);
uint8_t fmd_kind_active_menu_map_item_extension_active_get_f(void* map, int16_t entry, const char* extension);
uint8_t fmd_kind_active_menu_map_item_file_active_get_f(void* map, int16_t entry,
                                                        const FM_FILE_IDENTIFIER_TYPE* file);
int32_t fmd_kind_active_menu_map_format_count_get_f(void* map);
int32_t fmd_kind_active_menu_map_format_get_by_index_f(void* map, int32_t index);

// The dialogs. The open dialog's title and third argument, and the save dialog's
// prompt, are accepted for callers and not shown.
uint8_t fmd_open_file_name_get_f(FM_FILE_IDENTIFIER_TYPE* out, const char* title, unsigned char* unused,
                                 int16_t menu_id, void* map);
uint8_t fmd_save_file_name_get_f(FM_FILE_IDENTIFIER_TYPE* out, const char* prompt, const char* default_name,
                                 int32_t format);
uint8_t fmd_default_location_set_f(const FM_FILE_IDENTIFIER_TYPE* location);

// The open dialog for any file, with an empty prompt, as the search for a moved file
// offers it; true with the chosen file.
uint8_t fmd_any_file_choose_f(FM_FILE_IDENTIFIER_TYPE* chosen);

// Forgets the dialogs' remembered state (tests).
void fmd_test_reset();
