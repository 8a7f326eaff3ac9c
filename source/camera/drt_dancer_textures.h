// Upkeep of a figure's texture pictures: finding picture files that moved (asking the
// user where they are when wanted), bringing movie pictures to the frame shown, and
// finding the picture already used for a file so that joints showing one file share it.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "pix_pixmap.h"

// For each textured joint of the dancer: with `search`, its picture file is looked for
// beside the document file (and, with `locate`, the user is asked when it is not found);
// a movie picture is brought to the frame, and the texture's changed stamp moves when
// the picture changed. A null document file searches nothing.
void drt_dancer_textures_update(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t frame_rate,
                                bool search, bool locate, const FM_FILE_IDENTIFIER_TYPE* document_file);
// The dancer's first texture picture made from that file, or null.
pix_pixmap_hndl drt_dancer_pixmap_search_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const FM_FILE_IDENTIFIER_TYPE* file);
// The same over every dancer of the dance, then the stage figure (given by the caller,
// may be null).
pix_pixmap_hndl drt_document_pixmap_search_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** stage_figure,
                                             const FM_FILE_IDENTIFIER_TYPE* file);

// Movie pictures: brings the picture to the frame; true when its pixels changed. Movie
// pictures come with the movie layer, which installs this; nothing installed: no
// picture is a movie and nothing changes.
extern bool (*drt_pixmap_frame_set_hook)(pix_pixmap_hndl pixmap, int32_t frame, int32_t frame_rate);
