// Remembered file paths: a stored record (kind 26) that keeps the place of a file in a
// form that outlasts the run: the file's name, its volume's name and the names of the
// folders from the volume's root down to the file's folder, besides the volume
// reference and folder id of the run that last found it. Documents keep them for every
// file they refer to; the resume file and the recent places keep lists of them.
//
// Names longer than the 31-byte stored fields are kept whole after the folder path's
// terminating zero (volume name, zero, file name, zero), where readers of the fixed
// layout do not look; the whole names are used wherever they are present and agree
// with the stored fields. A ':' inside a folder name is stored as '/' in the folder
// path, so that the path splits only where folders meet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

#pragma pack(push, 2)
struct FP_FILE_PATH_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;   // its id is the slot id in directories of paths
    int16_t file_kind;                        // not maintained here (0 as created)
    int32_t directory_id;                     // the folder that held the file when last found
    int16_t volume_ref_num;                   // its volume in the run that last found it
    int32_t time_stamp;                       // that run's launch stamp
    char volume_name[32];
    char file_name[32];
    // The elements: the folder path (":A:B", innermost last) and its zero.
};
#pragma pack(pop)
static_assert(sizeof(FP_FILE_PATH_TYPE) == 160);
static_assert(offsetof(FP_FILE_PATH_TYPE, file_kind) == 84);
static_assert(offsetof(FP_FILE_PATH_TYPE, directory_id) == 86);
static_assert(offsetof(FP_FILE_PATH_TYPE, volume_ref_num) == 90);
static_assert(offsetof(FP_FILE_PATH_TYPE, time_stamp) == 92);
static_assert(offsetof(FP_FILE_PATH_TYPE, volume_name) == 96);
static_assert(offsetof(FP_FILE_PATH_TYPE, file_name) == 128);

constexpr int FP_NAME_SIZE = 32;   // the stored name fields: 31 bytes and a zero

// Results of finding a file again.
enum : int16_t {
    FP_NOT_FOUND = 0,
    FP_FOUND = 1,
    FP_LOCATE = 2,      // the user wants to choose the file
    FP_CANCELLED = 3,
};

// Resources of the search: the dialog shown while volumes are searched (item 1 locate,
// item 2 cancel) and the alert when nothing was found (button 1 locate).
constexpr int16_t FP_SEARCH_DIALOG = 1450;
constexpr int16_t FP_NOT_FOUND_ALERT = 1451;

typedef FP_FILE_PATH_TYPE** fp_file_path_hndl;

// Takes this run's launch stamp; every later call makes a stamp of its own.
void fp_file_path_initialize();
fp_file_path_hndl fp_file_path_create_f();
bool fp_file_path_set_e(fp_file_path_hndl path, const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fp_file_path_change_e(fp_file_path_hndl path, int16_t volume, int32_t folder_id);
bool fp_file_identifier_set_e(fp_file_path_hndl path, FM_FILE_IDENTIFIER_TYPE* identifier);
// 1 when the file was found again without asking anyone, else 0; never reports.
int16_t fp_file_path_update_e(fp_file_path_hndl path);
int16_t fp_file_path_indentifier_get_f(fp_file_path_hndl path, FM_FILE_IDENTIFIER_TYPE* identifier);
// 1 found (by quick tries, a search of the volumes or the user's choice), 3 cancelled.
int16_t fp_file_path_locate_file_f(fp_file_path_hndl path);
bool fp_file_path_manual_locate_f(fp_file_path_hndl path);
bool fp_file_path_search_array_for_file_f(fp_file_path_hndl path, DT_DATA_HEADER_TYPE_STRUCT** directory);
bool fp_file_path_file_find_f(fp_file_path_hndl path, const FM_FILE_IDENTIFIER_TYPE* identifiers, int32_t count,
                              FM_FILE_IDENTIFIER_TYPE* found);
void fp_file_path_menu_build(fp_file_path_hndl path, int16_t menu, int16_t items_to_keep);
// The whole names (not only their stored 31 bytes).
void fp_file_path_file_name_get(fp_file_path_hndl path, char* out, int16_t size);
void fp_file_path_volume_name_get(fp_file_path_hndl path, char* out, int16_t size);
void fp_file_path_directory_path_get(fp_file_path_hndl path, char* out, int16_t size);
// 1 for a path written by the program's build for the other operating system.
int16_t fp_file_path_os_get_f(fp_file_path_hndl path);
char fp_file_path_separator_get_f(fp_file_path_hndl path);
void fp_file_path_parent_directory_name_get_from_string_f(const char* text, char separator, char* out,
                                                          int32_t size);
void fp_file_path_parent_directory_name_get_f(fp_file_path_hndl path, char* out, int32_t size);

// Directories of paths told apart by record id.
void fpd_file_path_directory_file_id_set(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                         const FM_FILE_IDENTIFIER_TYPE* identifier);
bool fpd_file_path_directory_file_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                           FM_FILE_IDENTIFIER_TYPE* identifier);
fp_file_path_hndl fpd_file_path_directory_file_identifier_find_f(DT_DATA_HEADER_TYPE_STRUCT** directory,
                                                                 const FM_FILE_IDENTIFIER_TYPE* identifier);
// The stored colon path text (out: 256 bytes); false when there is no such record, it
// names nothing, or the text does not fit.
bool fpd_file_path_directory_file_path_string_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                                    char* out);

// Forgets the launch stamp (tests).
void fp_file_path_test_reset();
