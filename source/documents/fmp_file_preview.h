// File previews: a saved dance carries a thumbnail of its stage, which file browsers
// show in place of the file's icon. The thumbnail is drawn by the views; this module
// decides whether one can be made now and keeps it where the desktop's file browsers
// look for it: the user's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails/normal,
// one PNG per file named by the MD5 of the file's URL, tagged with that URL and the
// file's modification time), written whole or not at all.
#pragma once

#include <cstdint>

#include "fm_files.h"

constexpr int32_t FMP_MEMORY_TEST_SIZE = 250000;   // what a preview may need at most
constexpr int16_t FMP_THUMBNAIL_SIZE = 128;        // a side of the cache's normal size

// Adds a thumbnail of the view item to the file. Only while the media framework runs,
// memory is not short and no error is pending; a preview that cannot be made is
// skipped silently: nothing is written and no error is left.
void fmp_file_preview_add(const FM_FILE_IDENTIFIER_TYPE* file, void* view_item);
// Puts a thumbnail already made (PNG bytes of at most FMP_THUMBNAIL_SIZE a side, such as
// a movie's first frame) as the file's preview. Skipped silently as above.
void fmp_file_preview_picture_add(const FM_FILE_IDENTIFIER_TYPE* file, const char* png, int32_t size);
// A save into a new name puts the file there only once it is complete: a preview asked
// for before then waits, and the save writes it once the file is in place (or drops it
// when the save fails).
void fmp_file_preview_waiting_write();
void fmp_file_preview_waiting_drop();
