// The palette-menu document without its menu: the kind-27 record that lists files (one
// file-path record per element), its fixed fields, create and open. The menus over it,
// the folder menus and the commands live with the browsers; this half is what a reader of
// the file needs alone (the build-time writer of the default menus, the fuzz target).
//
// The record has no field table in the type dictionary, so its fixed fields are stored as
// they lie in memory; they are read and written here byte by byte, little-endian, so that
// a file means the same on every host. Older files hold only the menu id (a 2-byte fixed
// part) and list stance palettes.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t PM_DATA_KIND_PALETTE_MENU = 27;
// Document kinds of the listed files.
enum : int16_t {
    PM_KIND_DANCES = 0,
    PM_KIND_STANCE_PALETTES = 1,
    PM_KIND_FOLDER = -2,
};
// Offsets of the fixed fields after the record header, and the fixed part's sizes.
enum : int32_t {
    PM_FIELD_MENU_ID = 0,
    PM_FIELD_DOCUMENT_KIND = 2,
    PM_FIELD_AUTO_ADD = 4,
    PM_FIELD_FIRST_ITEM = 6,
    PM_FIXED_SIZE = 18,
    PM_FIXED_SIZE_OLD = 2,
};

// The document's record; null when it has none or it is not a palette menu.
DT_DATA_HEADER_TYPE_STRUCT** pm_palette_menu_get_f(int32_t document);

// The fields; a field the record's fixed part does not hold reads 0 (the document kind of
// an old record reads 1) and is not written.
int16_t pm_palette_menu_menu_id_get_f(int32_t document);
void pm_palette_menu_menu_id_set(int32_t document, int16_t menu);
int16_t pm_palette_menu_document_kind_get_f(int32_t document);
void pm_palette_menu_document_kind_set(int32_t document, int16_t kind);
uint8_t pm_palette_menu_auto_add_get_f(int32_t document);
void pm_palette_menu_auto_add_set(int32_t document, uint8_t on);
int16_t pm_palette_menu_first_item_get_f(int32_t document);
void pm_palette_menu_first_item_set_f(int32_t document, int16_t item);

// Appends a file path for the file; false when it could not be made or inserted (nothing
// is left behind).
bool pm_palette_menu_file_add_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* file);
// The listed file paths in order.
int32_t pm_palette_menu_file_count_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** pm_palette_menu_file_path_get_f(int32_t document, int32_t index);

// Document functions: create makes an empty record (every field 0); open reads the tree,
// refuses one that is not a list of file paths, and settles the document kind of files
// whose writer stored it big-endian (256 reads as 1).
void pm_palette_menu_document_create(int32_t document);
uint8_t pm_palette_menu_document_open(int32_t document, int32_t file_reference);

// Installs create, open, save and dispose for palette-menu documents (no menu): what
// reading and writing a palette-menu file needs.
void pm_palette_menu_document_reading_install();
