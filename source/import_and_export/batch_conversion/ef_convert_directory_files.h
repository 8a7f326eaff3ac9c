// Batch conversion: a folder of animation files (its sub-folders on request) or one file
// read as dances, optionally carried over onto the figures of a mapping model, and
// written in another format into a destination folder, with a text log of every file
// read and written and of every error. The settings come from the 'CNVF' record of the
// preferences, which is also the export-options directory the destination format's
// filter is handed.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "ds_dance_selection.h"
#include "fm_files.h"
#include "psp_paste_params.h"

// Data variables of the settings record the batch reads.
enum : int32_t {
    EF_CONVERT_VARIABLE_JOINT_MAP_MODE = 5,   // long, default 3 here
    EF_CONVERT_VARIABLE_SAVE_MODEL = 3,       // char
    EF_CONVERT_VARIABLE_SHOW_STEPS = 7,       // char: progress of the steps inside a file
};
// The record id of the log's file path in the settings record.
constexpr int32_t EF_CONVERT_LOG_PATH_ID = int32_t(fourcc("FLLF"));
// The alert that asks before an existing target is written: 1 Replace, 2 Skip,
// 3 Replace All.
constexpr int16_t EF_ALERT_CONVERT_REPLACE = 4551;
enum : int16_t { EF_REPLACE = 1, EF_REPLACE_SKIP = 2, EF_REPLACE_ALL = 3 };

// Errors counted in the running batch (0 at the start of each).
extern int32_t ef_error_count;

// The question asked before an existing target is written (the target's name): one of
// EF_REPLACE, EF_REPLACE_SKIP, EF_REPLACE_ALL. The caution alert by default; tests
// answer it themselves. When the user cannot be asked, nothing is replaced.
extern int16_t (*ef_convert_replace_ask)(const char* target_name);
int16_t ef_convert_replace_alert_do_f(const char* target_name);

// 1 when the walk ran (whatever the number of errors); 0 when it could not start (no
// log file, an unusable mapping model) or the top destination folder could not be made.
// Source format '****': every animation format; destination format 0: the native one.
char ef_convert_directory_files_f(const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                  const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                  const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE* model_file);
// One folder level (or one file). A folder already walked in this batch, a folder
// reached through a symbolic link and the destination folder met inside the source are
// not walked.
char ef_convert_directory_files_recusive_f(const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                           const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                           DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                           const FM_FILE_IDENTIFIER_TYPE* log, int32_t model,
                                           const FM_FILE_IDENTIFIER_TYPE* top_destination);
// Converts one file into the running batch's destination format (the native format
// outside a batch). 0 when the file was skipped as invisible or the user cancelled; 1
// otherwise (written, skipped because its target exists, or failed with its error
// logged).
char ef_convert_file_f(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* target,
                       DT_DATA_DIRECTORY_TYPE_STRUCT** settings, const FM_FILE_IDENTIFIER_TYPE* log, int32_t model);
// A new dance without windows holding the model's dancers with the dance's motion, or -1.
int32_t ef_dance_duplicate_to_different_models_f(int32_t dance, int32_t model, psp_paste_param_dir_type** parameters,
                                                 int16_t joint_map_mode);
// Appends the message (with the file's path on the next line when given) to the log;
// nothing without a log. Clears the error stack.
void ef_file_message_log(const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE* file, const char* text);
// Counts the pending error and appends it to the log with "***ERROR:"; clears the stack.
void ef_error_log(const FM_FILE_IDENTIFIER_TYPE* log);
