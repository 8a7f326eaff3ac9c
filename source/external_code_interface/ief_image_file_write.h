// Writing stored pixmaps as image files through the image-export filters (kind 6), and
// the built-in export formats over the platform's image writers: one format per image
// format the platform writes, its code the format's name in capitals padded with blanks
// to four characters ('JPEG', 'PNG ', …).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fm_files.h"
#include "pix_pixmap.h"

constexpr int32_t IEF_FILTER_KIND_IMAGE_EXPORT = 6;
// The message an image-export filter is sent: word 2 the file identifier, word 3 the
// pixmap, word 4 the format.
constexpr int32_t IEF_SELECTOR_IMAGE_EXPORT = int32_t(fourcc("EXPI"));

// Writes the pixmap into the file with the export filter of the format. False for a null
// pixmap (no filter is loaded) and when the filter does not answer 0; the filter posts
// its own errors.
bool ief_image_file_write_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap, int32_t format);
// The call of the format's kind-6 filter with 'EXPI'; true when it answers 0.
bool ief_image_file_write_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap,
                                         int32_t format);

// The format code of an image format's name: its first four characters in capitals,
// padded with blanks ('PNG ').
int32_t ief_image_format_code_f(const std::string& name);
// Makes the code a file format described by `description` listing every extension (each
// once, those it had first), so that files are recognised by any of them.
void ief_image_file_format_register(int32_t format, const std::string& description,
                                    const std::vector<std::string>& extensions);
// Registers one image-export format per format the platform writes, the names writing one
// MIME type folded into one format under the first name's code ('jpg' and 'jpeg' give one;
// the first of a code wins), each also a file format with the MIME type's description and
// every extension. Called once at start-up by the filter
// registration; true when at least one format was registered.
bool qtg_export_file_formats_register_f();
// The filter function of the built-in export formats. 'EXPI': 0 when the file was
// written, 4 when it was not (the reason posted); any other message 5.
int32_t qtg_quicktime_graphics_export_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                               void* a6, void* a7, void* a8);
// Writes the pixmap into the file in the format; false with the reason posted.
bool qtg_quicktime_graphics_file_export_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap, int32_t format);
