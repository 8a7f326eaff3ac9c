// Pixmaps to image files.
#include "ief_image_file_write.h"

#include <cctype>
#include <cstring>
#include <string>

#include "em_error_mgr.h"
#include "flt_filters.h"
#include "pl_media.h"
#include "rsc_resource_ids.h"

// Writes pixmaps to image files by way of the filter registry, with the platform's still-image
// writers doing the encoding. Registration gives each writer group a format code made from its
// first name and installs one shared export function under it. A write request looks that code up
// in the registry, and the export function turns it back into a writer name, so both directions
// depend on the same code derivation. Formats must be registered before the first write, since an
// unregistered code makes the write return false.
int32_t ief_image_format_code_f(const std::string& name)
{
    char code[4] = {' ', ' ', ' ', ' '};
    // Short names keep their trailing spaces and longer ones are cut: "png" becomes 'PNG '
    // (0x504E4720). Names that agree in their first four letters, ignoring case, get the same
    // code.
    for (size_t i = 0; i < 4 && i < name.size(); ++i) code[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

void ief_image_file_format_register(int32_t format, const std::string& description,
                                    const std::vector<std::string>& extensions)
{
    if (!ffr_file_format_add_f(format, description.c_str())) return;
    for (const std::string& extension : extensions) {
        // The length must stay below the buffer size to leave room for the terminating zero.
        if (extension.empty() || extension.size() >= FM_EXTENSION_SIZE) continue;
        bool listed = false;
        // The count is read anew for each extension, so a duplicate within the given list is found
        // as well as one listed earlier. The comparison is case-sensitive.
        const int32_t count = ffr_file_format_extension_count_get_f(format);
        for (int32_t i = 0; i < count && !listed; ++i) {
            char have[FM_EXTENSION_SIZE] = "";
            listed = ffr_file_format_extension_get_f(format, i, have) && extension == have;
        }
        if (!listed) ffr_file_format_extension_insert_f(format, extension.c_str(), -1);
    }
}

namespace {

// The platform's name of the writer of a format code; empty when none writes it.
std::string writer_name_of(int32_t format)
{
    // The first group with a matching code wins, as it does at registration.
    for (const pl::still_image_format_group& group : pl::still_image_format_groups(true))
        if (ief_image_format_code_f(group.names.front()) == format) return group.names.front();
    return std::string();
}

} // namespace

bool ief_image_file_write_using_filter_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap, int32_t format)
{
    // Words 2, 3 and 4 carry the file, the pixmap and the format code. Any answer but 0 becomes
    // false, including 1 for an unregistered format.
    return flt_filter_load_and_call_f(IEF_FILTER_KIND_IMAGE_EXPORT, format, IEF_SELECTOR_IMAGE_EXPORT, nullptr,
                                      const_cast<FM_FILE_IDENTIFIER_TYPE*>(file), pixmap,
                                      reinterpret_cast<void*>(intptr_t(format)), nullptr, nullptr, nullptr,
                                      nullptr) == 0;
}

bool ief_image_file_write_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap, int32_t format)
{
    if (!pixmap) return false;
    return ief_image_file_write_using_filter_f(file, pixmap, format);
}

bool qtg_quicktime_graphics_file_export_f(const FM_FILE_IDENTIFIER_TYPE* file, pix_pixmap_hndl pixmap, int32_t format)
{
    if (!file || !pixmap) return false;
    const std::string writer = writer_name_of(format);
    char path[1000] = "";
    if (writer.empty() || !fm_file_identifier_path_get_f(file, path, sizeof path)) {
        // An error already pending is kept. When no writer was found, the path lookup is skipped
        // and the path in the message is empty.
        if (!em_error_occurred_f()) em_error_report_with_string_resource(RSC_TEXT_IMAGE_FILE_NOT_WRITTEN, path, "");
        return false;
    }
    pl::still_image image;
    image.width = (*pixmap)->width;
    image.height = (*pixmap)->height;
    image.row_bytes = (*pixmap)->row_bytes;
    const int32_t size = pix_pixmap_image_size_get_f(pixmap);
    // The product is taken in 64 bits: 40000 bytes by 60000 rows is 2.4 billion, too large for
    // int32_t.
    const int64_t needed = int64_t(image.row_bytes) * int64_t(image.height);
    if (image.width <= 0 || image.height <= 0 || size < needed) {
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_FILE_NOT_WRITTEN, path, "the picture is empty");
        return false;
    }
    const pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
    if (!pixels) return false;
    // A pixel is the machine word 0xAARRGGBB; the platform takes the bytes A, R, G, B.
    image.pixels.resize(size_t(needed));
    // Row padding is copied too, because the image keeps the pixmap's row_bytes.
    for (int64_t i = 0; i < needed / 4; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(pixels) + i * 4, 4);
        uint8_t* to = image.pixels.data() + i * 4;
        // Shifting makes the result independent of the machine's byte order: 0x80FF4000 gives 80,
        // FF, 40, 00.
        to[0] = uint8_t(word >> 24);
        to[1] = uint8_t(word >> 16);
        to[2] = uint8_t(word >> 8);
        to[3] = uint8_t(word);
    }
    // The pixels are copied by now, so the lock need not last through the file write.
    pix_pixmap_image_unlock(pixmap);
    std::string reason;
    if (!pl::still_image_write(path, image, writer, reason)) {
        em_error_report_with_string_resource(RSC_TEXT_IMAGE_FILE_NOT_WRITTEN, path, reason.c_str());
        return false;
    }
    return true;
}

int32_t qtg_quicktime_graphics_export_filter_f(int32_t selector, void*, void* a2, void* a3, void* a4, void*, void*,
                                               void*, void*)
{
    if (selector != IEF_SELECTOR_IMAGE_EXPORT) return FLT_NOT_HANDLED;
    return qtg_quicktime_graphics_file_export_f(static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a2),
                                                static_cast<pix_pixmap_hndl>(a3), int32_t(intptr_t(a4)))
               ? 0
               : 4;
}

bool qtg_export_file_formats_register_f()
{
    bool any = false;
    for (const pl::still_image_format_group& group : pl::still_image_format_groups(true)) {
        const int32_t format = ief_image_format_code_f(group.names.front());
        // A code that is already registered keeps its filter, and a repeated call adds no second
        // record.
        if (flt_filter_format_data_hndl_get_f(IEF_FILTER_KIND_IMAGE_EXPORT, format)) continue;
        flt_filter_format_register_e(IEF_FILTER_KIND_IMAGE_EXPORT, format, 0, 0, group.description.c_str(),
                                     qtg_quicktime_graphics_export_filter_f, 0, 0, nullptr);
        ief_image_file_format_register(format, group.description, group.extensions);
        any = true;
    }
    return any;
}
