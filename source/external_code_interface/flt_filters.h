// The filter registry: every import and export format, built in or from a plug-in, is
// one record under a filter kind (what the format is for). Kinds are tables of the
// registry directory 'FLTD'; a table lists its formats newest first. A plug-in's record
// loads its library on demand and counts its loads; every call holds one load for its
// duration. Plug-in files register their formats when they are scanned at start-up.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t FLT_DATA_KIND_DIRECTORY = int32_t(fourcc("FLTD"));
// The answer of a call to a (kind, format) that is not registered.
constexpr int32_t FLT_NOT_REGISTERED = 1;
constexpr int32_t FLT_NOT_HANDLED = 5;
// The kind under which plug-in files that failed to load are listed.
constexpr int32_t FLT_FILTER_KIND_LOAD_FAILED = 11;
// What a plug-in file is sent to register its formats (word 1: its file identifier).
constexpr int32_t FLT_SELECTOR_REGISTER = int32_t(fourcc("FREG"));
// The icon and option-panel id of a record for a plug-in file that failed to load; the
// icon of a plug-in format that brings none.
constexpr int16_t FLT_ICON_LOAD_FAILED = 4600, FLT_ICON_EXTERNAL_DEFAULT = 2703;

typedef int32_t (*flt_filter_function_type)(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                            void* a6, void* a7, void* a8);

// The fixed part of a filter record (memory only: it holds a function and handles).
struct FTL_FILTER_DATA_TYPE {
    uint8_t external;
    int16_t icon_id;
    char name[256];
    flt_filter_function_type function;
    int16_t panel_template_id;
    int16_t second_id;
    FM_FILE_IDENTIFIER_TYPE file;
    void* library;
    int32_t load_count;
    int32_t kind;
};

// Puts a new record first in the kind's table; nothing is added on failure (error pending).
void flt_filter_format_register_e(int32_t kind, int32_t format, unsigned char external, int16_t icon_id,
                                  const char* name, flt_filter_function_type function, int16_t panel_template_id,
                                  int16_t second_id, const FM_FILE_IDENTIFIER_TYPE* file);
// The registration plug-ins call while they answer 'FREG': a record without a function,
// whose library is loaded from the file when the format is used.
void flt_filter_format_register_external_e(int32_t kind, int32_t format, const char* name,
                                           const FM_FILE_IDENTIFIER_TYPE* file, int16_t icon_id,
                                           int16_t panel_template_id);
// Removes the first record of (kind, format); nothing when none.
void flt_filter_unregister(int32_t kind, int32_t format);

DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_kind_directory_hndl_get_f();
// The kind's table, made empty when missing; null only when it cannot be made.
DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_table_hndl_get_f(int32_t kind);
int32_t flt_filter_count_get_f(int32_t kind);
// The format at the index of the kind's table; 0 outside it.
int32_t flt_filter_format_get_by_index_f(int32_t kind, int32_t index);
DT_DATA_HEADER_TYPE_STRUCT** flt_filter_format_data_hndl_get_f(int32_t kind, int32_t format);
flt_filter_function_type flt_filter_function_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter);
// The record's fields into `out`; false for a null record.
bool flt_filter_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter, FTL_FILTER_DATA_TYPE* out);
// True when the file's format is non-zero and registered under the kind.
unsigned char flt_filter_kind_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind);
// The record's name into `out` (256 bytes); with `with_kind_word`, followed by the import
// word for the import kinds (2, 3, 4, 5, 7, 8, 9) or the export word for 1 and 6. Nothing
// is written when (kind, format) is not registered.
void flt_filter_name_get(int32_t kind, int32_t format, char* out, unsigned char with_kind_word);
// Makes a loaded plug-in's resources the current module, so that its templates and texts
// are found first; nothing for a built-in record.
void flt_filter_resource_module_current_set(DT_DATA_HEADER_TYPE_STRUCT** filter);

// One load of a record: nothing for a built-in one; a plug-in already loaded counts one
// more load; otherwise its library is loaded from the record's file and its "main" becomes
// the record's function. A failed load leaves the record unloaded (error pending). The
// error flag.
uint8_t flt_filter_load_given_hndl_e(DT_DATA_HEADER_TYPE_STRUCT** filter);
// One unload: the last one releases the plug-in's library and clears its function.
// Nothing for a null record or one that is not loaded.
void flt_filter_unload_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter);
// The record of (kind, format) after one load (also when the plug-in could not be loaded:
// its function is then null); null when not registered.
DT_DATA_HEADER_TYPE_STRUCT** flt_filter_load_f(int32_t kind, int32_t format);
void flt_filter_unload(int32_t kind, int32_t format);
// Loads (kind, format), calls it with the selector and the eight words and unloads it:
// 1 when not registered, 5 when it has no function (a plug-in that could not be
// loaded), else its answer.
int32_t flt_filter_load_and_call_f(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                                   void* a4, void* a5, void* a6, void* a7, void* a8);
// Calls every format of the kind in table order (a built-in function that serves several
// adjacent formats once), then the component filters. With `stop_at_success` the first
// answer 0 is returned at once. A failed filter's errors are put aside while the next is
// tried; at the end the error count is the one remembered last. The component filters'
// answer, or 0 when none of them matched (1) and a registered filter answered 0.
int32_t flt_filter_load_and_call_all_filters_f(int32_t kind, int32_t selector, void* a1, void* a2, void* a3,
                                               void* a4, void* a5, void* a6, void* a7, void* a8,
                                               unsigned char stop_at_success);
// Calls the probable format first (when non-zero), then the kind's other formats until
// one answers 0, whose format is written back as the probable one; then the component
// filters when none did. A success leaves the error stack empty; after a total failure
// the errors of the last failed attempt are pending. 0 on success.
int32_t flt_filter_load_and_call_all_filters_with_probable_format_f(int32_t kind, int32_t* probable_format,
                                                                    int32_t selector, void* a1, void* a2,
                                                                    void* a3, void* a4, void* a5, void* a6,
                                                                    void* a7, void* a8);

// Sends the selector and the eight words to a loaded record's function: its answer; 5
// for a null record or one without a function (a plug-in that could not be loaded).
int32_t flt_filter_call_f(DT_DATA_HEADER_TYPE_STRUCT** filter, int32_t selector, void* a1, void* a2, void* a3,
                          void* a4, void* a5, void* a6, void* a7, void* a8);

// Calls a filter function with the selector and the eight words and returns its answer;
// a null function (a plug-in not loaded, or without "main") is not called: 5.
int32_t exc_external_function_call_f(flt_filter_function_type function, int32_t selector, void* a1, void* a2,
                                     void* a3, void* a4, void* a5, void* a6, void* a7, void* a8);

// The option-panel and export messages to a registered filter. Each calls the record's
// function; "format" (word 8 where sent) is the record's format. A record without a
// function answers 5, which each wrapper turns into its default.
// Message 1: the panel is built. The answer's low byte.
uint8_t cfl_call_filter_dialog_initialize_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                            int16_t first_item, int32_t document, FM_FILE_IDENTIFIER_TYPE* file,
                                            int32_t value);
// Message 2: the panel goes away. Nothing for a null record.
void cfl_call_filter_dialog_cleanup(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                    int16_t first_item);
// Message 4: an item of the panel was hit. The answer's low byte.
uint8_t cfl_call_filter_dialog_item_hit_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                          int16_t first_item, int16_t* item);
// Message 5: whether the width and height items show (non-zero: shown; 5 shows them).
uint8_t cfl_call_filter_dimensions_visable_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options);
// Message 6: write the document; the answer narrowed to a short.
int16_t cfl_call_filter_output_do_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, int16_t document,
                                    FM_FILE_IDENTIFIER_TYPE* file);
// Message 7: whether the in-between frame items hide (non-zero: hidden; 5 hides them).
uint8_t cfl_call_filter_inbetween_frames_not_visable_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options);
// 'FLTQ': whether the host asks for the destination file (5 means yes).
uint8_t cfl_call_filter_display_save_file_dialog_query_f(DT_DATA_HEADER_TYPE_STRUCT** filter);

// Registers one plug-in file: an invisible file is skipped; a file that loads is sent
// 'FREG' and unloaded again (the low byte of its answer); a file that fails to load with
// an error is listed under kind 11, named "<file> :<message>", and the error stack is
// cleared; a file that is no plug-in registers nothing. 0 unless the plug-in answers.
unsigned char flt_filter_file_register_f(const FM_FILE_IDENTIFIER_TYPE* file);
// Registers every file of the folder in enumeration order; holding Option stops the scan
// (tested before each file).
void flt_directory_filter_files_register(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);

// What the registry asks last, after its own records: the component filters. While none
// are installed no component matches: the answer is 1.
struct flt_hooks_type {
    // Registers the Swivel 3D model-import filter, before every other filter; nothing
    // when not installed.
    void (*swivel_import_register)();
    int32_t (*component_filters_call)(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2,
                                      void* a3, void* a4, void* a5, void* a6, void* a7, void* a8);
    // Whether the user holds Option (the scan of a folder stops); false when not installed.
    bool (*option_key_down)();
    // Registers the movie and sound importers of the media library (after the plug-ins,
    // which keep the formats they registered); nothing when not installed.
    void (*movie_formats_register)();
    // Registers the movie and image-sequence recorder formats (after the image-export
    // formats they write through); nothing when not installed.
    void (*recorder_formats_register)();
};
extern flt_hooks_type flt_hooks;

// Registers the figure-file output filter (kind 1) and input filter (kind 4) for 'OVHS'.
void skf_skeleton_file_filters_register();
// Registers the plug-in files of the plug-ins folder beside the program.
void flr_filter_register_external_files_e();
// Start-up's registration: the plug-ins, then the built-in filters this program has so far.
void flr_filters_register_e();

// Option records of filters: a filter keeps its options as a child of the options
// directory it is handed (word 1), of record kind the format and, by convention, of id
// the filter kind.
// The options directory handed to a filter as word 1: the word itself.
DT_DATA_DIRECTORY_TYPE_STRUCT** fdt_filter_export_file_directory_get_f(void* options);
// A new child of that kind, id, fixed size and element size (zero-filled), appended to
// the directory; null on failure (error pending).
DT_DATA_HEADER_TYPE_STRUCT** fdt_filter_data_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t record_kind,
                                                   int32_t id, int32_t size, int32_t element_size);
// The child of that kind and id; when the directory has none and the preferences hold
// one, a copy of the preferences' record is put first in the directory and returned.
DT_DATA_HEADER_TYPE_STRUCT** fdt_filter_data_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t record_kind,
                                                   int32_t id);

// Lets the lower layers register and list filters through the core's hooks.
void flt_filter_hooks_install();
// The plug-in host's start-up: the filter registry's hooks, and model and image files
// reaching the model-import filters and joints' textures.
void flt_plugin_host_install();

// Forgets the registry (tests).
void flt_test_reset();
