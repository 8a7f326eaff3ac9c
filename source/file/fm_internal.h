// What the file manager's sources share: the paths behind identifiers and the one
// way in which a platform failure reaches the error stack.
#pragma once

#include <string>

#include "fm_files.h"
#include "pl_files.h"

// Posts a platform failure in class 0 under its code and adds the system's own text
// (or ours, for a refusal of our own) to the record's message; true when it posted.
bool fm_status_report(const pl::file_status& status);

// The file-system path of the item an identifier names. Virtual folders and the null
// identifier name no item of the file system (-35); an unsafe name is refused (-37).
pl::file_status fm_identifier_path(const FM_FILE_IDENTIFIER_TYPE* identifier, std::string& path);

// The catalogue information of the item an identifier names.
pl::file_status fm_identifier_catalog(const FM_FILE_IDENTIFIER_TYPE* identifier, pl::catalog_info& info);

// Points an identifier at the item of a path (which need not exist; its folder must);
// file_kind is left as it was.
pl::file_status fm_identifier_place(const std::string& path, FM_FILE_IDENTIFIER_TYPE* identifier);

// The text of string resource id, or fallback when it is missing.
std::string fm_string_or(int32_t id, const char* fallback);

// The colon path text of a remembered path from its stored names (volume, folders,
// ":" and file name); empty when both names are empty.
struct FP_FILE_PATH_TYPE;
std::string fp_path_colon_text(FP_FILE_PATH_TYPE** path);

// The depth-first search of a folder of the volumes' search: a file (not a folder) of
// that name in the folder itself, then in each sub-folder on the same volume in name
// order. 1 with the place where it was found, 0 when it is nowhere; with `polled` the
// search dialog is polled before each folder and may end it with 2 (locate) or 3.
int16_t fp_path_folder_search(const std::string& folder, const std::string& name, bool polled, int16_t& volume,
                              int32_t& folder_id);
