// The filter registry: every import and export format, built in or from a plug-in, is
// one record under a filter kind (what the format is for). Kinds are tables of the
// registry directory 'FLTD'; a table lists its formats newest first. Lookups, the call
// of one filter, and the figure-file filters' registration live here; plug-in files
// and their loading come with the plug-in loader.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t FLT_DATA_KIND_DIRECTORY = int32_t(fourcc("FLTD"));
// The answer of a call to a (kind, format) that is not registered.
constexpr int32_t FLT_NOT_REGISTERED = 1;
constexpr int32_t FLT_NOT_HANDLED = 5;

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
// True when the file's format is registered under the kind.
unsigned char flt_filter_kind_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind);
// Calls the filter of (kind, format): 1 when not registered, 5 when it has no function
// (a plug-in that is not loaded), else its answer.
int32_t flt_filter_load_and_call_f(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                                   void* a4, void* a5, void* a6, void* a7, void* a8);

// Registers the figure-file output filter (kind 1) and input filter (kind 4) for 'OVHS'.
void skf_skeleton_file_filters_register();
// Start-up's registration of the built-in filters this program has so far.
void flr_filters_register_e();

// Forgets the registry (tests).
void flt_test_reset();
