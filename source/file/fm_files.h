// Files and folders: the file identifier by which every subsystem and every plug-in
// names a file, folder or volume; extensions; the file manager's operations on open
// files and on the catalogue; folders, standard places and volumes; path texts;
// file kinds and the types they give to files.
//
// Failures of the file system are posted on the error stack in class 0 as the old
// platform's codes (-43 file not found, -34 disk full, -48 duplicate name, ...), with
// the system's own text added to the message. Names compare exactly (the file system
// is case-sensitive); extensions compare ignoring case. A single name that is "." or
// "..", holds "/" or is longer than 255 bytes is refused (-37) wherever it would be
// used as an item of a folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv_types.h"

struct ut_date_time_type;

#pragma pack(push, 2)
// The one way to name a file, folder or volume; its layout is part of the plug-in
// interface.
struct FM_FILE_IDENTIFIER_TYPE {
    char file_name[256];
    int16_t volume_ref_num;   // 0: a virtual folder
    int32_t directory_id;     // the folder that holds the item; 1 for a volume
    int16_t file_kind;        // 0 to 20, -1 for none
};
static_assert(sizeof(FM_FILE_IDENTIFIER_TYPE) == 264);
static_assert(offsetof(FM_FILE_IDENTIFIER_TYPE, volume_ref_num) == 256);
static_assert(offsetof(FM_FILE_IDENTIFIER_TYPE, directory_id) == 258);
static_assert(offsetof(FM_FILE_IDENTIFIER_TYPE, file_kind) == 262);

// A folder: its volume and its own id (2 is a volume's root folder).
struct DIR_DIRECTORY_IDENTIFIER_TYPE {
    int16_t volume_ref_num;
    int32_t directory_id;
};
static_assert(sizeof(DIR_DIRECTORY_IDENTIFIER_TYPE) == 6);

// The old platform's file record (FSSpec): volume, parent folder, and the name as a
// length-prefixed string of at most 63 bytes.
struct FSSpec {
    int16_t vRefNum;
    int32_t parID;
    unsigned char name[64];
};
static_assert(sizeof(FSSpec) == 70);
#pragma pack(pop)

// The platform's reference to an existing item: here, its file-system path.
struct FSRef {
    char path[1000];
};

// The catalogue information of an item (memory only).
struct CInfoPBRec {
    int16_t result;           // 0, or the platform code of the failed lookup
    int16_t volume_ref_num;
    uint8_t attributes;       // 0x10: a folder
    int32_t directory_id;     // a folder's own id
    int32_t parent_id;        // the folder that holds the item
    uint32_t type;            // Finder type, creator and flags
    uint32_t creator;
    uint16_t finder_flags;
    uint32_t created;         // seconds since 1904
    uint32_t modified;
    int64_t data_length;
    int64_t resource_length;
    int16_t open_reference;   // an open access path to the file, 0 when none
};

// Identifier values.
constexpr int16_t FM_NULL_VOLUME = 20000;
constexpr int32_t FM_NULL_DIRECTORY = -1;
constexpr int16_t FM_NO_FILE_KIND = -1;
constexpr int32_t FM_VOLUME_DIRECTORY = 1;   // the parent of a volume's root
constexpr int32_t FM_ROOT_DIRECTORY = 2;
constexpr int FM_EXTENSION_SIZE = 10;        // 9 bytes and the terminator

// Platform codes the file manager tests by value.
enum : int16_t {
    FM_ERROR_DISK_FULL = -34,
    FM_ERROR_BAD_NAME = -37,
    FM_ERROR_END_OF_FILE = -39,
    FM_ERROR_NOT_FOUND = -43,
    FM_ERROR_DUPLICATE = -48,
    FM_ERROR_ACCESS_DENIED = -5000,
};

// Finder flags.
enum : uint16_t {
    FM_FLAG_ALIAS = 0x8000,
    FM_FLAG_INVISIBLE = 0x4000,
    FM_FLAG_STATIONERY = 0x0800,
};

// Virtual folders (volume 0).
enum : int32_t {
    DIR_VIRTUAL_APPLICATION = 0,
    DIR_VIRTUAL_COMPUTER = 11,
    DIR_VIRTUAL_NETWORK = 12,
    DIR_VIRTUAL_RECENT = 13,
    DIR_VIRTUAL_FURTHER = 14,
};

// Standard folders found by index.
typedef int16_t dir_directory_index_type;
enum : int16_t {
    DIR_INDEX_APPLICATION_FOLDER = 0,
    DIR_INDEX_COMPUTER = 1,
    DIR_INDEX_TEMPORARY = 2,
    DIR_INDEX_USER = 6,
    DIR_INDEX_DOCUMENTS = 8,
    DIR_INDEX_COMPUTER_VIRTUAL = 11,
    DIR_INDEX_NETWORK = 12,
    DIR_INDEX_RECENT = 13,
    DIR_INDEX_FURTHER = 14,
    DIR_INDEX_DESKTOP = 15,
    DIR_INDEX_PREFERENCES = 16,
};

// File identifiers and extensions.
bool fmi_file_identifier_name_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size);
// 0, or -37 (reported) for a name longer than 255 bytes, which is left unset.
int16_t fmi_file_identifier_name_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* name);
void fmi_file_identifier_copy_e(const FM_FILE_IDENTIFIER_TYPE* source, FM_FILE_IDENTIFIER_TYPE* destination);
void fmi_file_identifier_null_set(FM_FILE_IDENTIFIER_TYPE* identifier);
bool fmi_file_identifier_not_real_file_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
// The running program's executable; the null identifier when it cannot be found.
void fmi_file_identifier_current_application_get(FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_identifiers_equal(const FM_FILE_IDENTIFIER_TYPE* a, const FM_FILE_IDENTIFIER_TYPE* b);
bool fmi_file_identifiers_equal_f(const FM_FILE_IDENTIFIER_TYPE* a, const FM_FILE_IDENTIFIER_TYPE* b);
bool fmi_file_identifier_extension_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out);
bool fmi_file_identifier_extension_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* extension);
bool fme_file_extension_get_f(const char* name, char* out);
bool fme_file_extension_get_from_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out);
void fme_file_extension_add(char* out, int16_t size, const char* base, const char* extension);
void fme_file_extension_remove(const char* name, char* out, int16_t size);
bool fme_file_extension_equal_f(const char* name, const char* extension);
bool fme_file_extension_equal_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier, const char* extension);

// Open files. A reference is 1 to 32767, -1 when a file could not be opened.
// Positions and lengths are 32-bit: a file longer than 2 GB - 1 is refused on opening
// and no write may carry a file past that length. Flushing and closing write the
// file's own bytes out to the disk.
int32_t fm_file_open_f(const FM_FILE_IDENTIFIER_TYPE* identifier, int16_t mode);
int32_t fm_file_read_f(int32_t reference, char* buffer, int32_t count);
int32_t fm_file_write_f(int32_t reference, const char* buffer, int32_t count);
bool fm_file_printf_e(int32_t reference, const char* format, ...) TV_PRINTF(2, 3);
char* fm_file_gets_f(int32_t reference, char* buffer, int16_t size);
bool fm_file_position_set_e(int32_t reference, int32_t offset, int16_t mode);
int32_t fm_file_position_get_f(int32_t reference);
int32_t fm_file_length_get_f(int32_t reference);
bool fm_file_eof_set(int32_t reference, int32_t length);
void fm_file_flush(int32_t reference);
void fm_file_close(int32_t reference);
int16_t fm_file_volume_ref_get_f(int32_t reference);
void fm_volume_flush(int16_t volume);

// Catalogue operations.
bool fm_file_exists_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_create_e(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_delete_e(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_copy_e(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* destination);
// Renames a complete file of the same folder over another, keeping the other's
// permissions; used by saving, so that an interrupted save never loses the old file.
bool fm_file_replace_e(const FM_FILE_IDENTIFIER_TYPE* replacement, const FM_FILE_IDENTIFIER_TYPE* target);
// A save's temporary file, claimed for this save and open for reading and writing (made
// when missing, emptied when a save that never finished left it): its reference. -1 with
// *busy set when a save elsewhere holds that name (nothing reported: try another name);
// -1 with the error reported otherwise.
int32_t fm_file_temporary_claim_f(const FM_FILE_IDENTIFIER_TYPE* identifier, bool* busy);
// Removes a temporary that a save which never finished left behind; one a save is
// writing now stays. Reports nothing: a leftover that stays is tidied another time.
void fm_file_temporary_remove_if_left(const FM_FILE_IDENTIFIER_TYPE* identifier);
int16_t fm_file_info_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, CInfoPBRec* info);
bool fm_file_dates_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, ut_date_time_type* created,
                         ut_date_time_type* modified);
bool fm_file_is_alias_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_visable_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_stationery_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
int16_t fm_reference_number_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_alias_file_resolve_f(FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_directory_id_get_f(int16_t volume, int32_t folder_id, const char* name, int32_t* id);
bool fm_file_type_and_creator_get_e(const FM_FILE_IDENTIFIER_TYPE* identifier, int32_t* type, int32_t* creator);
bool fm_file_type_and_creator_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier, int32_t type, int32_t creator);
bool fm_file_disk_space_check_f(const FM_FILE_IDENTIFIER_TYPE* identifier, uint32_t bytes);
bool fm_default_get_e(FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_default_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier);
typedef int16_t (*fm_file_search_test_type)(FM_FILE_IDENTIFIER_TYPE* item, int32_t type, int32_t creator,
                                            intptr_t data);
int16_t fm_file_search_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, fm_file_search_test_type test,
                         intptr_t data, uint8_t into_sub_folders, FM_FILE_IDENTIFIER_TYPE* found);
bool fm_file_identifier_set_e(FM_FILE_IDENTIFIER_TYPE* identifier, const char* name, int16_t folder_reference);

// File kinds (0 to 20) and the Finder types they give to files.
constexpr int16_t FM_FILE_KIND_COUNT = 21;
extern const uint32_t fm_file_kind_format_table[FM_FILE_KIND_COUNT];
extern const char* const fm_file_extention_directory[FM_FILE_KIND_COUNT];   // null: none
int32_t fm_file_kind_format_get_f(int16_t kind);
int16_t fm_file_format_kind_get_f(int32_t format);
char* fm_file_kind_name_get_f(int16_t kind, char* out);
char* fm_file_kind_default_extension_get_f(int16_t kind, char* out);
int32_t fm_file_type_get_f(int16_t kind);
int16_t fm_file_kind_get_f(const char* name, int32_t mac_type);
bool fm_file_identifier_file_kind_retrieve_e(FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_kind_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier);
// Registers the built-in formats with their names, extensions and icons; once, at
// start-up, after the icons are available.
void fm_file_kind_formats_register();

// The file-format registry: every format the program, its filters and its plug-ins
// know, by four-char code, with a display name, icons and extensions (without the
// leading ".", at most 9 bytes each, the first the default), in registration order.
// It lives in memory only, a directory of kind 'FFRD' made on first use; when it or a
// format's record cannot be made, the operations answer 0, false or null.
struct DT_DATA_HEADER_TYPE_STRUCT;
constexpr int32_t FFR_REGISTRY_KIND = int32_t(fourcc("FFRD"));
DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_directory_hndl_get_f();
DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_table_hndl_get_f(int32_t format);
DT_DATA_HEADER_TYPE_STRUCT** ffr_file_format_extension_table_hndl_get_add_if_not_found_f(int32_t format);
bool ffr_file_format_add_f(int32_t format, const char* name);
int32_t ffr_file_format_count_get_f();
int32_t ffr_file_format_get_by_index_f(int32_t unused, int32_t index);
bool ffr_file_format_name_get_f(int32_t format, char* out, int16_t size);
// The small icon; a registered format without one answers the icon of format 0.
void* ffr_file_format_icon_small_get_f(int32_t format);
void ffr_file_format_icon_small_set(int32_t format, void* icon);
void* ffr_file_format_icon_large_get_f(int32_t format);
void ffr_file_format_icon_large_set(int32_t format, void* icon);
int32_t ffr_file_format_extension_count_get_f(int32_t format);
bool ffr_file_format_extension_get_f(int32_t format, int32_t index, char* out);
bool ffr_file_format_extension_default_get_f(int32_t format, char* out);
// Index -1 appends. A leading "." is not stored.
bool ffr_file_format_extension_insert_f(int32_t format, const char* extension, int32_t index);
bool ffr_file_format_extension_set_f(int32_t format, const char* extension);
bool ffr_file_format_extension_default_set_f(int32_t format, const char* extension);
// The first format, in registration order, that lists the extension (ignoring case).
int32_t ffr_file_extension_format_get_f(const char* extension);
bool ffr_file_extension_and_format_equal_f(const char* extension, int32_t format);
// The format of a file from its Finder type, its extension or its identifier's kind.
int32_t ffr_file_format_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
// Forgets the registry (tests; the records went with the memory manager's reset).
void ffr_test_reset();

// Folders.
bool dir_directory_equal_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* a, const DIR_DIRECTORY_IDENTIFIER_TYPE* b);
bool dir_directory_virtual_id_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
bool dir_directory_virtual_file_id_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_desktop_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
bool dir_directory_find_by_index_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, dir_directory_index_type index);
int16_t dir_directory_index_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
bool dir_file_identifier_directory_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier,
                                         DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
bool dir_directory_to_file_identifier_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder,
                                        FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_file_to_directory_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier,
                                        DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
bool dir_directory_child_file_identifier_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, const char* name,
                                               FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_file_next_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, int32_t* search_reference,
                         const char* extension, FM_FILE_IDENTIFIER_TYPE* identifier);
void dir_directory_search_ref_dispose(int32_t search_reference);
bool dir_file_exists_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_directory_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_directory_create_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
bool dir_directory_parent_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, DIR_DIRECTORY_IDENTIFIER_TYPE* parent);

// Volumes.
typedef unsigned char (*vol_traverse_function_type)(FM_FILE_IDENTIFIER_TYPE* item, void* data);
bool vol_volumes_traverse_f(vol_traverse_function_type function, void* data);
bool vol_desktop_traverse_f(vol_traverse_function_type function, void* data, uint8_t volumes_only);
bool vol_volume_label_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size);
void vol_file_volume_indentifier_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, FM_FILE_IDENTIFIER_TYPE* out);
void vol_desktop_indentifier_get_f(FM_FILE_IDENTIFIER_TYPE* identifier);
bool vol_desktop_indentifier_check_f(const FM_FILE_IDENTIFIER_TYPE* identifier);

// Path texts: the file-system path and the colon path text volume:folder:name, in
// which the volume's name is the path it is mounted on ("/:home:ana:walk.ova").
void fsm_file_identifier_to_FSSpec(const FM_FILE_IDENTIFIER_TYPE* identifier, FSSpec* record);
void fsm_FSSpec_to_file_identifier(const FSSpec* record, FM_FILE_IDENTIFIER_TYPE* identifier);
bool fm_file_identifier_path_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* path);
// References and file URLs ("file:///home/ana/walk%20one.ova"). A URL made here is a
// pointer of the memory manager, released with mm_pointer_dispose; null when the
// item cannot be reached.
bool frf_file_identifier_to_FSRef_f(const FM_FILE_IDENTIFIER_TYPE* identifier, FSRef* reference);
bool frf_FSRef_to_file_identifier_f(const FSRef* reference, FM_FILE_IDENTIFIER_TYPE* identifier);
bool fiu_url_to_file_identifier_f(const char* url, FM_FILE_IDENTIFIER_TYPE* identifier);
char* fiu_file_identifier_url_create_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
// The identifier of an item named by an absolute path that need not exist yet (a file
// about to be saved); its folder must. False, with the error reported, otherwise.
bool fm_file_identifier_from_path_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* path);
bool fm_file_identifier_path_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size);
// Posts a failure of the files layer in class 0 under its code, the layer's reason (when
// there is one) after the message's own text; true.
bool fm_platform_error_report(int16_t code, const char* reason);
int16_t fm_file_path_to_identifier_f(const char* path, FM_FILE_IDENTIFIER_TYPE* identifier);
// The colon path text of an item (out: 256 bytes), whole names included, a ':' inside a
// name written as '/'; false when the item's place cannot be named or the text does not
// fit. Leaves the error stack as it found it.
bool fm_file_id_to_path_name_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out);
bool fm_path_name_to_file_id_f(const char* path_name, FM_FILE_IDENTIFIER_TYPE* identifier);
char* fm_file_path_native_make(char* path);
