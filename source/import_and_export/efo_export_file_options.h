// The export options: one record per dance (kind 35) that the export dialog edits and
// the recorders, the batch conversion and the export plug-ins read, kept in the dance's
// export-options directory ('EFDI') beside the file-path record of the last export file
// and the option records of the formats. The batch conversion keeps a directory of the
// same make in the preferences under the kind 'CNVF'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t EFO_DIRECTORY_KIND = int32_t(fourcc("EFDI"));
constexpr int32_t EFO_CONVERT_DIRECTORY_KIND = int32_t(fourcc("CNVF"));
// The whole stored record: the header and 298 bytes of fields.
constexpr int32_t EFO_OPTIONS_SIZE = 382;
constexpr int16_t EFO_FILE_NAME_SIZE = 256;

// Texts of the export: Export Again's menu text (%s the file), a picture format exported
// without a stage or camera window (%s the format), a format no output filter writes
// (%s the format), export settings without their options record, and the title of a
// batch conversion's progress window.
constexpr int32_t EF_TEXT_EXPORT_AGAIN_MENU = 15540, EF_TEXT_EXPORT_NEEDS_VIEW = 15541,
                  EF_TEXT_EXPORT_NO_OUTPUT_FILTER = 15542, EF_TEXT_EXPORT_OPTIONS_MISSING = 15543,
                  EF_TEXT_CONVERT_PROGRESS_TITLE = 17087;

// Where the picture size comes from.
enum : int16_t { EFO_DIMENSIONS_SCREEN = 0, EFO_DIMENSIONS_WINDOW = 1, EFO_DIMENSIONS_CUSTOM = 2 };

#pragma pack(push, 2)
struct EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint8_t initialized;          // the defaults have been applied
    uint8_t all_frames;           // export the whole dance
    uint8_t only_record_changes;  // recorders keep the negation
    char open_after_export;
    int16_t demensions_kind;      // EFO_DIMENSIONS_*
    int16_t height;
    int16_t width;
    int16_t window_height;
    int16_t window_width;
    int16_t screen_height;
    int16_t screen_width;
    int32_t start_frame;
    int32_t end_frame;            // inclusive
    int32_t last_key_frame;
    int16_t inbetween_frames;
    char file_name[EFO_FILE_NAME_SIZE];  // the name the user last typed for this format
    int16_t frames_per_second;    // informational: frames per minute x in-betweens / 60
    int32_t file_format;
    float frames_per_second_float;
};
#pragma pack(pop)
static_assert(sizeof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT) == EFO_OPTIONS_SIZE);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, initialized) == 84 + 0);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, all_frames) == 84 + 1);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, only_record_changes) == 84 + 2);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, open_after_export) == 84 + 3);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, demensions_kind) == 84 + 4);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, height) == 84 + 6);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, width) == 84 + 8);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, window_height) == 84 + 10);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, window_width) == 84 + 12);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, screen_height) == 84 + 14);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, screen_width) == 84 + 16);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, start_frame) == 84 + 18);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, end_frame) == 84 + 22);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, last_key_frame) == 84 + 26);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, inbetween_frames) == 84 + 30);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, file_name) == 84 + 32);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, frames_per_second) == 84 + 288);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, file_format) == 84 + 290);
static_assert(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, frames_per_second_float) == 84 + 294);

typedef EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT** efo_options_hndl;

// Hands the record's byte-order table to the record store (start-up and tests).
void efo_export_file_options_types_register();

// A new export-options directory holding a new options record; null (error pending)
// when either cannot be made.
DT_DATA_DIRECTORY_TYPE_STRUCT** ef_export_file_options_directory_create_f();
// The document's export-options directory, made and appended to the document's root
// record on first use (with a copy of a kind-35 record the root itself holds, if any);
// null on failure.
DT_DATA_DIRECTORY_TYPE_STRUCT** ef_export_file_options_directory_get_f(int32_t document);
// The options record of an export-options directory, null when it holds none.
efo_options_hndl ef_export_file_options_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// Applies the defaults on first use and refreshes the derived fields from the document
// (-1: none) and the exporting window (-1: none). A stored record that is shorter than
// today's grows first.
void ef_export_file_options_hndl_initialize(efo_options_hndl options, int32_t document, int32_t window);
// In-between frames for a dance playing at that many frames per second: 3 below 10,
// 2 below 15, 1 below 30, else 0.
int16_t ef_export_file_inbetween_frames_for_rate_f(float frames_per_second);

// What export plug-ins read and write through the host (each takes the directory).
int32_t efo_export_file_options_start_frame_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
int32_t efo_export_file_options_end_frame_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
int16_t efo_export_file_options_inbetween_frames_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
char efo_export_file_options_open_after_export_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
void efo_export_file_options_open_after_export_set(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char flag);
// True with the identifier when the directory names an export file that can still be
// found; false otherwise.
bool efo_export_file_options_file_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, FM_FILE_IDENTIFIER_TYPE* file);
// Remembers the file in the directory's file-path record (appended when missing); the
// error flag.
bool efo_export_file_options_file_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                        const FM_FILE_IDENTIFIER_TYPE* file);
