// Image-sequence export.
#include "ime_image_export.h"

#include <algorithm>
#include <cstring>

#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "ief_image_file_write.h"
#include "os_off_screen.h"
#include "st_strings.h"

namespace {

// Icons of the common image types; any other type gets the generic picture icon.
int16_t icon_of(const std::string& name)
{
    // The match is exact and case-sensitive, so "jpg" or "JPEG" would get 409. The registration
    // passes the first name of each format group.
    if (name == "pict") return 420;
    if (name == "bmp") return 421;
    if (name == "psd") return 422;
    if (name == "jpeg") return 423;
    return 409;
}

// The frame's word of a pixel, 0x00RRGGBB, at column x of row y; 0 outside the frame.
uint32_t frame_word(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t x, int32_t y)
{
    // Only the far edges are tested, so callers must pass x and y of 0 or more. With row_bytes
    // 2560, the pixel at x 3, y 2 starts at byte 5120 + 12 = 5132.
    if (x >= frame->width || y >= frame->height) return 0;
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const uint8_t*>(frame->pixels) + size_t(y) * size_t(frame->row_bytes) + 4 * size_t(x),
                4);
    return word;
}

// Refuses a frame whose rows are too short for four bytes a pixel, which would make frame_word
// read past a row. The area is computed in 64 bits: 50000 by 50000 is 2,500,000,000, more than an
// int32_t holds.
bool frame_usable(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t width, int32_t height)
{
    return frame && frame->pixels && frame->pixel_size == 32 && frame->width > 0 && frame->height > 0 &&
           frame->row_bytes >= 4 * frame->width && width > 0 && height > 0 &&
           int64_t(width) * height <= pl::still_image_pixels_max;
}

} // namespace

bool ime_frame_picture_get_f(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t width, int32_t height,
                             pl::still_image& out)
{
    // Checked before out is touched, so a refused frame leaves the caller's picture as it was.
    if (!frame_usable(frame, width, height)) return false;
    out.width = width;
    out.height = height;
    out.row_bytes = 4 * width;
    out.pixels.resize(size_t(out.row_bytes) * size_t(height));
    // Nothing is scaled. Asking for 640 by 480 from a 320 by 240 frame puts the frame in the
    // top-left quarter and black in the rest; a larger frame is cropped.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* to = out.pixels.data() + size_t(y) * size_t(out.row_bytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t word = frame_word(frame, x, y);
            // Bytes are written one by one as zero, red, green, blue, whatever the machine's byte
            // order: the word 0x00112233 becomes 00 11 22 33.
            to[4 * x] = 0;
            to[4 * x + 1] = uint8_t(word >> 16);
            to[4 * x + 2] = uint8_t(word >> 8);
            to[4 * x + 3] = uint8_t(word);
        }
    }
    return true;
}

pix_pixmap_hndl ime_frame_pixmap_create_f(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t width,
                                          int32_t height)
{
    pl::still_image picture;
    if (!ime_frame_picture_get_f(frame, width, height, picture)) return nullptr;
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    if (!pixmap) return nullptr;
    // An error already pending also fails this test, so the new pixmap is disposed and null
    // returned even if both calls succeeded.
    if (!pix_pixmap_set(pixmap, width, height, 32, 0) ||
        !pix_pixmap_image_data_set_f(pixmap, picture.pixels.data(), picture.row_bytes, 1) || em_error_occurred_f()) {
        pix_pixmap_dispose(pixmap);
        return nullptr;
    }
    return pixmap;
}

int16_t ime_image_export_class::initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    if (efo_options_hndl options = ef_export_file_options_hndl_get_f(directory)) {
        height_ = (*options)->height;
        width_ = (*options)->width;
        file_type_ = (*options)->file_format;
    }
    start_frame_ = efo_export_file_options_start_frame_get_f(directory);
    end_frame_ = efo_export_file_options_end_frame_get_f(directory);
    next_file_number_ = start_frame_;
    return ef_export_file_class::initialize(file, directory);
}

int16_t ime_image_export_class::open() { return em_error_occurred_f() ? 1 : 0; }

int16_t ime_image_export_class::close()
{
    ef_export_file_class::close();
    return 0;
}

void ime_image_export_class::output_name_get(char* out) const
{
    st_str_copy_f(out, file_.file_name, 256);
    if (start_frame_ == end_frame_) return;
    char extension[256] = "";
    fme_file_extension_get_f(file_.file_name, extension);
    char base[256] = "";
    fme_file_extension_remove(file_.file_name, base, 256);
    // The dot is dropped if the extension carries one, because the format string adds its own.
    // Without an extension, "walk" at number 12 becomes "walk0012"; number 12345 simply takes five
    // digits.
    const char* bare = extension[0] == '.' ? extension + 1 : extension;
    if (bare[0])
        st_nprintf_f(out, 256, "%s%04ld.%s", base, long(next_file_number_), bare);
    else
        st_nprintf_f(out, 256, "%s%04ld", base, long(next_file_number_));
}

int16_t ime_image_export_class::record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE**, AN_OBJECT_RECTS_TYPE**,
                                             void*, void* drawing_buffer, unsigned char)
{
    return drawing_buffer_record_f(rect, drawing_buffer);
}

int16_t ime_image_export_class::pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, gm_2d_rect_type*)
{
    pix_pixmap_hndl pixmap = ime_frame_pixmap_create_f(frame, width_, height_);
    // A null pixmap has two causes: a pending error answers 3, a frame that was merely refused
    // answers 1. Neither uses up a file number.
    if (!pixmap) return em_error_occurred_f() ? 3 : 1;
    // Only the copy is renamed; file_ must keep the chosen name, since output_name_get derives
    // every numbered name from it.
    FM_FILE_IDENTIFIER_TYPE output = file_;
    char name[256];
    output_name_get(name);
    fmi_file_identifier_name_set_f(&output, name);
    if (fm_file_exists_f(&output)) {
        // A file that cannot be deleted is written over below; its error is no concern
        // of the export, and errors already pending stay.
        em_error_count_guard keep;
        fm_file_delete_e(&output);
    }
    qtg_quicktime_graphics_file_export_f(&output, pixmap, file_type_);
    pix_pixmap_dispose(pixmap);
    // Moves on after a failed write too, so the numbers stay in step with the frames handed to the
    // writer.
    ++next_file_number_;
    return em_error_occurred_f() ? 3 : 0;
}

// Its address also serves as the mark by which ime_image_export_format_is_built_in_f knows these
// formats, so each of them must be registered with this very function.
int32_t ime_image_export_output_filter_f(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    switch (selector) {
    case 1: return 1;
    case 4: return 0;
    case 5: return 1;
    case 7: return 0;
    default: return FLT_NOT_HANDLED;
    }
}

void ime_image_export_filter_register()
{
    for (const pl::still_image_format_group& group : pl::still_image_format_groups(true)) {
        const int32_t format = ief_image_format_code_f(group.names.front());
        // A code that is already taken is skipped whole, including its file-format entry, so an
        // earlier registration keeps its place and a second call adds nothing for codes registered
        // before.
        if (flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, format)) continue;
        flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, format, 0, icon_of(group.names.front()),
                                     group.description.c_str(), ime_image_export_output_filter_f, 0, 0, nullptr);
        ief_image_file_format_register(format, group.description, group.extensions);
    }
}

bool ime_image_export_format_is_built_in_f(int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, format);
    // Compares the function rather than the code, so a format registered earlier under the same
    // code by another filter is not taken for a built-in one.
    return filter && flt_filter_function_get_f(filter) == ime_image_export_output_filter_f;
}
