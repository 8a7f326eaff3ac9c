// Choosing a folder, or any file-system object, in the platform's file dialog: the
// batch conversion asks for its source and destination folders this way.
#pragma once

#include <cstdint>

#include "fm_files.h"

// Shows the chooser only when `folders` is set; with `files` a file may be chosen as
// well as a folder. The text is both the dialog's title and its message. True, with
// the chosen item in `out`, when something was chosen; a cancel gives false and leaves
// no error; an item that cannot be named gives false with the error reported (class 0).
// The second identifier and the disks and invisible flags are accepted for callers
// and not used.
uint8_t dvd_disk_or_directory_or_file_choose_f(FM_FILE_IDENTIFIER_TYPE* out, FM_FILE_IDENTIFIER_TYPE* unused,
                                               const char* text, uint8_t disks, uint8_t folders, uint8_t files,
                                               uint8_t invisible);
