// Pixmaps: creation, sizing, filling, the remembered file, the variables and the
// copies to powers of two and through a transform. Everything that walks the pixels
// first checks that the fields describe a picture the image holds whole, so a damaged
// document or a careless caller never makes it read or write past the image.
#include "pix_pixmap.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dip_device_independent_pxmp.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "mx_matrix.h"
#include "pl_files.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

// Builds and sizes pixmap records, fills their pixels, finds the picture file they came from and
// makes resized or transformed copies. The fields sit in the pixmap record and the pixels in a
// child record that is looked up by kind, so the two must be kept in step; pix_pixmap_set does
// this by resizing the image before it writes the fields. Callers create a pixmap, size it, then
// fill it through pix_pixmap_image_data_set_f or a locked pointer, and give each lock back. The
// copies check the source, lock both images, write the pixels and unlock both.
constexpr int32_t kPixmapSize = int32_t(sizeof(PIX_PIXMAP_TYPE_STRUCT));
constexpr int32_t kImageSize = int32_t(sizeof(PIX_PIXMAP_IMAGE_TYPE_STRUCT));
// Also the element size given to new images, so in a 32-bit pixmap one element is one pixel.
constexpr int32_t kWordSize = int32_t(sizeof(pix_pixel_component_type));

// Both record structs begin with their data header, which lets the record store's calls take
// either handle after a cast.
DT_DATA_HEADER_TYPE_STRUCT** record_of(pix_pixmap_hndl pixmap)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap);
}
DT_DATA_HEADER_TYPE_STRUCT** record_of(pix_pixmap_image_hndl image)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image);
}

// Returns null for a null pixmap, so the file functions below need only test the path they get
// back.
fp_file_path_hndl file_path_get(pix_pixmap_hndl pixmap)
{
    if (!pixmap) return nullptr;
    return reinterpret_cast<fp_file_path_hndl>(dt_data_field_hndl_get_q_f(record_of(pixmap), DT_DATA_KIND_FILE_PATH));
}

// Whether the rows the fields describe lie within the image's bytes.
bool rows_fit(pix_pixmap_hndl pixmap)
{
    const int32_t height = (*pixmap)->height;
    const int32_t row_bytes = (*pixmap)->row_bytes;
    // Both signs are tested because two negative values would multiply to a positive size and pass
    // the comparison.
    if (height < 0 || row_bytes < 0) return false;
    // The product is taken in 64 bits: 70000 rows of 40000 bytes make 2800000000, which a 32-bit
    // int can't hold.
    return int64_t(height) * int64_t(row_bytes) <= int64_t(pix_pixmap_image_size_get_f(pixmap));
}

// The file of the name in the folder of `beside`, when it exists.
bool file_beside(const FM_FILE_IDENTIFIER_TYPE* beside, const char* name, FM_FILE_IDENTIFIER_TYPE* file)
{
    // An empty document name ends the search here, before a folder is asked for.
    DIR_DIRECTORY_IDENTIFIER_TYPE folder{};
    if (!beside || !beside->file_name[0] || !dir_file_identifier_directory_get_f(beside, &folder)) return false;
    // The result is built in a local, so the caller's identifier is written only once the file is
    // known to exist.
    FM_FILE_IDENTIFIER_TYPE found{};
    if (!dir_directory_child_file_identifier_get_f(&folder, name, &found) || !fm_file_exists_f(&found)) return false;
    *file = found;
    return true;
}

// A null pixmap reads like one whose variable was never set: both give the fallback.
int32_t variable_get(pix_pixmap_hndl pixmap, int32_t id, int32_t fallback)
{
    if (!pixmap) return fallback;
    return dtv_data_variable_long_get_f(record_of(pixmap), id, fallback);
}

unsigned char variable_set(pix_pixmap_hndl pixmap, int32_t id, int32_t value)
{
    if (!pixmap) return 0;
    return dtv_data_variable_long_set_f(record_of(pixmap), id, value);
}

// A new 32-bit pixmap of the size, or null (error pending).
pix_pixmap_hndl sized_copy_create(pix_pixmap_hndl source, int32_t width, int32_t height)
{
    // The source is read without a null test, so callers must have checked it. The copy is a fresh
    // pixmap that takes over only the pixel size and type, and its pixels are still to be written.
    pix_pixmap_hndl copy = pix_pixmap_create_f();
    if (!copy) return nullptr;
    if (!pix_pixmap_set(copy, width, height, (*source)->pix_size, (*source)->pix_type)) {
        pix_pixmap_dispose(copy);
        return nullptr;
    }
    return copy;
}


// A sized copy with both images locked, for the copies that fill it pixel by pixel; on
// failure nothing stays locked or allocated and the error names `who`.
struct pix_locked_copy {
    // The copy belongs to whoever asked for it. The two pointers are good only while the images
    // stay locked, so the caller must unlock both the source and the copy when the pixels are
    // done.
    pix_pixmap_hndl copy = nullptr;
    const pix_pixel_component_type* from = nullptr;
    pix_pixel_component_type* to = nullptr;
};

// The members of out may be used only when this returns true.
bool locked_copy_create(pix_pixmap_hndl source, int32_t width, int32_t height, const char* who,
                        pix_locked_copy& out)
{
    out.copy = sized_copy_create(source, width, height);
    if (!out.copy) return false;
    out.from = pix_pixmap_image_lock_f(source);
    if (!out.from) {
        em_error_report_with_string("%s:source image is NULL", who);
        pix_pixmap_dispose(out.copy);
        return false;
    }
    out.to = pix_pixmap_image_lock_f(out.copy);
    if (!out.to) {
        // The source was locked just above, so this path has to release it before giving up; the
        // earlier failure path has no lock to return.
        pix_pixmap_image_unlock(source);
        em_error_report_with_string("%s:destination image is NULL", who);
        pix_pixmap_dispose(out.copy);
        return false;
    }
    return true;
}

} // namespace

// ---- creation and size ----

pix_pixmap_hndl pix_pixmap_create_f()
{
    // The pixmap's own elements are handles to child records, unlike the image's, which are plain
    // words.
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(PIX_DATA_KIND_PIXMAP, kPixmapSize, DT_DATA_SLOT_SIZE, DT_FIELD_KIND_DATA_HNDL);
    if (!record) return nullptr;
    auto pixmap = reinterpret_cast<pix_pixmap_hndl>(record);
    pix_pixmap_initialize(pixmap);
    // The image goes in at index 0, ahead of a file path that may be added later at the end.
    if (!dt_data_element_add_without_template_f(record, 0, PIX_DATA_KIND_PIXMAP_IMAGE, kImageSize, kWordSize,
                                                DT_FIELD_KIND_GENERIC)) {
        // Disposing of the half-made pixmap here means a caller that gets null has nothing to
        // clean up.
        dt_data_dispose(record);
        return nullptr;
    }
    return pixmap;
}

pix_pixmap_image_hndl pix_pixmap_image_create_f()
{
    return reinterpret_cast<pix_pixmap_image_hndl>(
        dt_data_create_without_template_f(PIX_DATA_KIND_PIXMAP_IMAGE, kImageSize, kWordSize, DT_FIELD_KIND_GENERIC));
}

// With width and height at 0 the pixmap doesn't pass pix_pixmap_image_valid_f until it has been
// sized.
void pix_pixmap_initialize(pix_pixmap_hndl pixmap)
{
    if (!pixmap) return;
    (*pixmap)->width = 0;
    (*pixmap)->height = 0;
    (*pixmap)->row_bytes = 0;
    (*pixmap)->pix_size = 32;
    (*pixmap)->pix_type = 0;
}

void pix_pixmap_dispose(pix_pixmap_hndl pixmap)
{
    dt_data_dispose(record_of(pixmap));
}

// The last parameter is ignored and the type is stored as 0. When the call is refused, the five
// fields keep their old values.
bool pix_pixmap_set(pix_pixmap_hndl pixmap, int32_t width, int32_t height, int32_t pixel_size, int32_t)
{
    pix_pixmap_image_hndl image = pix_pixmap_image_hndl_get_f(pixmap);
    if (!image) return false;
    const int32_t element_size = dt_data_element_size_get_f(record_of(image));
    // Negative sizes and images beyond what a record can hold are refused rather than
    // wrapped into a small count that the fields would then overstate.
    if (element_size <= 0 || width < 0 || height < 0 || pixel_size < 0 || int64_t(width) * 4 > INT32_MAX) {
        em_error_report_with_string("pix_pixmap_set:size %d x %d x %d cannot be held", width, height, pixel_size);
        return false;
    }
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(pixel_size / 8);
    // Rounds up to whole elements. For 3 x 2 pixels of 32 bits and 4-byte elements, 24 bytes give
    // (4 + 24 - 1) / 4 = 6; for an empty picture, (4 + 0 - 1) / 4 = 0.
    const uint64_t count = (uint64_t(element_size) + bytes - 1) / uint64_t(element_size);
    if (bytes > uint64_t(INT32_MAX)) {
        em_error_report_with_string("pix_pixmap_set:size %d x %d x %d cannot be held", width, height, pixel_size);
        return false;
    }
    // A nonzero result means failure. The image is resized before the fields change, since fields
    // written first would describe pixels that the image might not hold.
    if (dt_data_element_count_set_e(record_of(image), int32_t(count))) return false;
    (*pixmap)->width = width;
    (*pixmap)->height = height;
    (*pixmap)->row_bytes = 4 * width;
    (*pixmap)->pix_size = pixel_size;
    (*pixmap)->pix_type = 0;
    return true;
}

// The pixmap must have been sized before this call, as the number of rows and their length come
// from its fields and not from the source.
bool pix_pixmap_image_data_set_f(pix_pixmap_hndl pixmap, const void* source, int32_t source_row_bytes,
                                 uint8_t clear_alpha)
{
    pix_pixmap_image_hndl image = pix_pixmap_image_hndl_get_f(pixmap);
    if (!image || !source) return false;
    DT_DATA_HEADER_TYPE_STRUCT** record = record_of(image);
    const int32_t element_size = dt_data_element_size_get_f(record);
    if (element_size <= 0) return false;
    const int32_t row_bytes = (*pixmap)->row_bytes;
    // Each row copies up to row_bytes from the source, so a shorter source row would make the last
    // copy read past the end of the source.
    if (source_row_bytes < row_bytes) {
        em_error_report_with_string_resource(RSC_TEXT_PIXMAP_ROW_BYTES_SHORT);
        return false;
    }
    // Checked before the lock, so that this return has nothing to release.
    if (!rows_fit(pixmap)) {
        em_error_report_with_string_resource(RSC_TEXT_PIXMAP_SIZE_DAMAGED);
        return false;
    }
    const int32_t row_elements = row_bytes / element_size;
    const auto* from = static_cast<const char*>(source);
    dt_data_lock(record);
    // The pointer is taken only after the record is locked, and it isn't used after the unlock
    // below.
    char* first = dt_data_element_index_ptr_get_f(record, 0);
    for (int32_t j = 0; j < (*pixmap)->height; ++j) {
        std::memcpy(first + size_t(j) * size_t(row_elements) * size_t(element_size), from,
                    size_t(row_elements) * size_t(element_size));
        // Steps by the source's own row length, which skips padding. With 12 bytes per pixmap row
        // and 16 per source row, the last 4 bytes of each source row are passed over.
        from += source_row_bytes;
    }
    if ((*pixmap)->pix_size == 32) {
        // A platform picture's bytes are A, R, G, B in that order: reversing each word's
        // bytes makes the machine word 0xAARRGGBB.
        const int32_t words = pix_pixmap_image_size_get_f(pixmap) / kWordSize;
        for (int32_t i = 0; i < words; ++i) {
            uint32_t word;
            std::memcpy(&word, first + size_t(i) * kWordSize, kWordSize);
            // On a little-endian machine the bytes 80 10 20 30 (hex) load as 0x30201080 and become
            // 0x80102030; clearing alpha then leaves 0x00102030.
            word = __builtin_bswap32(word);
            if (clear_alpha) word &= 0x00FFFFFFu;
            std::memcpy(first + size_t(i) * kWordSize, &word, kWordSize);
        }
    }
    dt_data_unlock(record);
    return true;
}

// The handle stays the pixmap's own child: callers lock, measure or fill it but don't dispose of
// it.
pix_pixmap_image_hndl pix_pixmap_image_hndl_get_f(pix_pixmap_hndl pixmap)
{
    if (!pixmap) return nullptr;
    return reinterpret_cast<pix_pixmap_image_hndl>(
        dt_data_field_hndl_get_q_f(record_of(pixmap), PIX_DATA_KIND_PIXMAP_IMAGE));
}

int32_t pix_pixmap_image_size_get_f(pix_pixmap_hndl pixmap)
{
    pix_pixmap_image_hndl image = pix_pixmap_image_hndl_get_f(pixmap);
    if (!image) return 0;
    const int64_t bytes = int64_t(dt_data_element_count_get_f(record_of(image))) *
                          int64_t(dt_data_element_size_get_f(record_of(image)));
    // A size too large for the return type is capped and not wrapped, so it can't turn negative in
    // the comparisons that use it.
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

// Stricter than rows_fit, which accepts empty pictures and other row lengths. A 3 x 2 picture
// passes only with row_bytes 12 and at least 24 bytes in the image.
bool pix_pixmap_image_valid_f(pix_pixmap_hndl pixmap)
{
    if (!pixmap || !pix_pixmap_image_hndl_get_f(pixmap)) return false;
    const int32_t width = (*pixmap)->width;
    const int32_t height = (*pixmap)->height;
    if (width <= 0 || height <= 0 || (*pixmap)->pix_size != 32) return false;
    // Besides tying the row length to the width, this keeps width below 2^29, so the product on
    // the next line can't overflow 64 bits.
    if (int64_t((*pixmap)->row_bytes) != int64_t(width) * 4) return false;
    return int64_t(width) * int64_t(height) * 4 <= int64_t(pix_pixmap_image_size_get_f(pixmap));
}

// Each call that returns a pointer must be matched by one pix_pixmap_image_unlock. Without an
// image nothing is locked and no unlock is due.
pix_pixel_component_type* pix_pixmap_image_lock_f(pix_pixmap_hndl pixmap)
{
    pix_pixmap_image_hndl image = pix_pixmap_image_hndl_get_f(pixmap);
    if (!image) return nullptr;
    dt_data_lock(record_of(image));
    return reinterpret_cast<pix_pixel_component_type*>(dt_data_element_index_ptr_get_f(record_of(image), 0));
}

// Looks the image up again, so the pixmap must still hold the same image that was locked.
void pix_pixmap_image_unlock(pix_pixmap_hndl pixmap)
{
    if (pix_pixmap_image_hndl image = pix_pixmap_image_hndl_get_f(pixmap)) dt_data_unlock(record_of(image));
}

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pix_pixmap_lock_and_convert_to_dip_f(pix_pixmap_hndl pixmap)
{
    pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
    if (!pixels) return nullptr;
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* wrapper = dip_device_independent_pixmap_create_f(
        (*pixmap)->width, (*pixmap)->height, (*pixmap)->row_bytes, (*pixmap)->pix_size, char((*pixmap)->pix_type), 1,
        1, pixels);
    // The wrapper is built on the locked pixels, so on success the lock stays with the caller.
    // When no wrapper is made the lock is released here, and the caller must not unlock again.
    if (!wrapper) pix_pixmap_image_unlock(pixmap);
    return wrapper;
}

// A null result doesn't prove that there is no pixmap, because a pending error gives null as well.
pix_pixmap_hndl pix_pixmap_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory)
{
    if (!directory || em_error_occurred_f()) return nullptr;
    return reinterpret_cast<pix_pixmap_hndl>(dt_data_field_hndl_get_q_f(directory, PIX_DATA_KIND_PIXMAP));
}

// ---- the remembered file ----

bool pix_pixmap_file_path_set_f(pix_pixmap_hndl pixmap, const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!pixmap || !file) return false;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return false;
    auto* path_record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    // The path is attached only if it could be set, and its position is the current element count,
    // which puts it after the existing children. If either step fails the path is not kept, so it
    // is disposed of here.
    if (fp_file_path_set_e(path, file) ||
        dt_data_element_hndl_insert_e(record_of(pixmap), path_record, dt_data_element_count_get_f(record_of(pixmap)))) {
        dt_data_dispose(path_record);
        return false;
    }
    return true;
}

// The length is passed on as 256 whatever the caller supplies, so a smaller buffer may be overrun.
bool pix_pixmap_file_name_get_f(pix_pixmap_hndl pixmap, char* name)
{
    fp_file_path_hndl path = file_path_get(pixmap);
    if (!path || !name) return false;
    fp_file_path_file_name_get(path, name, 256);
    return true;
}

bool pix_pixmap_identifier_set_from_path_f(pix_pixmap_hndl pixmap, FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    // Emptied first, so that the early failures below leave a blank name and not whatever the
    // caller had there before.
    file->file_name[0] = 0;
    fp_file_path_hndl path = file_path_get(pixmap);
    if (!path || em_error_occurred_f()) return false;
    if (fp_file_path_update_e(path) != 1) return false;
    fp_file_path_indentifier_get_f(path, file);
    return !em_error_occurred_f();
}

// On failure the caller's identifier is left as it was, unlike in
// pix_pixmap_identifier_set_from_path_f, which blanks the name.
bool pix_pixmap_locate_f(pix_pixmap_hndl pixmap, FM_FILE_IDENTIFIER_TYPE* file)
{
    fp_file_path_hndl path = file_path_get(pixmap);
    if (!path || !file) return false;
    if (fp_file_path_locate_file_f(path) != FP_FOUND) return false;
    fp_file_path_indentifier_get_f(path, file);
    return true;
}

bool pix_pixmap_file_find_f(pix_pixmap_hndl pixmap, const FM_FILE_IDENTIFIER_TYPE* document,
                            FM_FILE_IDENTIFIER_TYPE* file)
{
    fp_file_path_hndl path = file_path_get(pixmap);
    if (!path || !file) return false;
    FM_FILE_IDENTIFIER_TYPE remembered{};
    // A successful update isn't enough: the file must also exist now, otherwise the search goes on
    // by name.
    if (fp_file_path_update_e(path) == 1 && fp_file_path_indentifier_get_f(path, &remembered) &&
        fm_file_exists_f(&remembered)) {
        *file = remembered;
        return true;
    }
    char name[256];
    fp_file_path_file_name_get(path, name, sizeof name);
    // The name comes from a document: it may only name a file inside the folders below,
    // never lead out of them.
    if (!pl::file_name_is_single(name)) {
        em_error_report_with_string_resource(RSC_TEXT_PIXMAP_FILE_NAME_REFUSED, name);
        return false;
    }
    // The document's folder is tried before the program's, so a picture kept next to the document
    // wins over one of the same name elsewhere.
    if (file_beside(document, name, file)) return true;
    FM_FILE_IDENTIFIER_TYPE program{};
    fmi_file_identifier_current_application_get(&program);
    if (file_beside(&program, name, file)) return true;
    FM_FILE_IDENTIFIER_TYPE folder{};
    // The texture folder is the last place tried, and without one the search ends with nothing
    // found.
    if (!pix_pixmap_texture_directory_get_f(&folder)) return false;
    DIR_DIRECTORY_IDENTIFIER_TYPE textures{};
    FM_FILE_IDENTIFIER_TYPE found{};
    if (!dir_file_to_directory_identifier_f(&folder, &textures) ||
        !dir_directory_child_file_identifier_get_f(&textures, name, &found) || !fm_file_exists_f(&found))
        return false;
    *file = found;
    return true;
}

bool pix_pixmap_texture_directory_get_f(FM_FILE_IDENTIFIER_TYPE* folder)
{
    if (!folder) return false;
    char name[256] = "";
    st_string_get_f(name, RSC_TEXT_TEXTURE_FOLDER);
    // The folder name is joined to the program's folder, so it has to be a single name just like
    // the picture names.
    if (!name[0] || !pl::file_name_is_single(name)) return false;
    FM_FILE_IDENTIFIER_TYPE program{};
    fmi_file_identifier_current_application_get(&program);
    DIR_DIRECTORY_IDENTIFIER_TYPE program_folder{};
    if (!program.file_name[0] || !dir_file_identifier_directory_get_f(&program, &program_folder)) return false;
    FM_FILE_IDENTIFIER_TYPE entry{};
    if (!dir_directory_child_file_identifier_get_f(&program_folder, name, &entry)) return false;
    // An alias is resolved in place before the folder test below, which must see the target and
    // not the alias file.
    if (fm_file_is_alias_get_f(&entry) && !fm_alias_file_resolve_f(&entry)) return false;
    if (!dir_directory_file_identifier_f(&entry)) return false;
    *folder = entry;
    return true;
}

// ---- variables ----

int32_t pix_pixmap_frame_start_get_f(pix_pixmap_hndl pixmap)
{
    return variable_get(pixmap, PIX_VARIABLE_FRAME_START, 0);
}
unsigned char pix_pixmap_frame_start_set_e(pix_pixmap_hndl pixmap, int32_t value)
{
    return variable_set(pixmap, PIX_VARIABLE_FRAME_START, value);
}
int32_t pix_pixmap_frame_end_get_f(pix_pixmap_hndl pixmap)
{
    // An absent end reads as 9999999 and an absent start as 0, so a pixmap without these variables
    // has a range that is in practice open.
    return variable_get(pixmap, PIX_VARIABLE_FRAME_END, PIX_FRAME_END_DEFAULT);
}
unsigned char pix_pixmap_frame_end_set_e(pix_pixmap_hndl pixmap, int32_t value)
{
    return variable_set(pixmap, PIX_VARIABLE_FRAME_END, value);
}
int32_t pix_pixmap_animation_frame_start_get_f(pix_pixmap_hndl pixmap)
{
    return variable_get(pixmap, PIX_VARIABLE_ANIMATION_FRAME_START, 0);
}
unsigned char pix_pixmap_animation_frame_start_set_e(pix_pixmap_hndl pixmap, int32_t value)
{
    return variable_set(pixmap, PIX_VARIABLE_ANIMATION_FRAME_START, value);
}
int32_t pix_pixmap_animation_frame_end_get_f(pix_pixmap_hndl pixmap)
{
    return variable_get(pixmap, PIX_VARIABLE_ANIMATION_FRAME_END, PIX_FRAME_END_DEFAULT);
}
unsigned char pix_pixmap_animation_frame_end_set_e(pix_pixmap_hndl pixmap, int32_t value)
{
    return variable_set(pixmap, PIX_VARIABLE_ANIMATION_FRAME_END, value);
}
unsigned char pix_pixmap_references_to_change_count_set_e(pix_pixmap_hndl pixmap, int32_t count)
{
    return variable_set(pixmap, PIX_VARIABLE_REFERENCES_TO_CHANGE, count);
}
// With 2 stored, three calls return 2, 1 and 0, so a result of 1 marks the last user. The stored
// count isn't taken below 0 here.
int32_t pix_pixmap_references_to_change_decrement_f(pix_pixmap_hndl pixmap)
{
    const int32_t count = variable_get(pixmap, PIX_VARIABLE_REFERENCES_TO_CHANGE, 0);
    if (count <= 0) return 0;
    variable_set(pixmap, PIX_VARIABLE_REFERENCES_TO_CHANGE, count - 1);
    return count;
}

// ---- copies ----

int32_t greater_or_equal_power_of_two_f(int32_t value)
{
    const uint32_t bits = uint32_t(value);
    uint32_t result = 0;
    for (int b = 0; b < 32; ++b) {
        const uint32_t bit = uint32_t(1) << b;
        if (!(bits & bit)) continue;
        // The first set bit is kept as it stands, and each further one moves the result to the bit
        // above it. 4 has one bit and stays 4; 6 gives 2, then 4 << 1 = 8.
        result = result ? bit << 1 : bit;
    }
    return int32_t(result);
}

pix_pixmap_hndl pix_pixmap_duplicate_greater_or_equal_power_of_2_f(pix_pixmap_hndl pixmap)
{
    if (!pixmap) return nullptr;
    // The validity check below would refuse this too, but testing it first gives the more exact
    // message.
    if ((*pixmap)->pix_size != 32) {
        em_error_report_with_string("pix_pixmap_duplicate_greater_power_of_2_f:pixel size must be 32");
        return nullptr;
    }
    if (!pix_pixmap_image_valid_f(pixmap)) {
        em_error_report_with_string_resource(RSC_TEXT_PIXMAP_SIZE_DAMAGED);
        return nullptr;
    }
    const int32_t width = (*pixmap)->width;
    const int32_t height = (*pixmap)->height;
    const int32_t width_2 = greater_or_equal_power_of_two_f(width);
    const int32_t height_2 = greater_or_equal_power_of_two_f(height);
    // A side above 2^30 rounds up to 2^31, which is negative as an int32_t, and is caught here.
    if (width_2 <= 0 || height_2 <= 0) {
        em_error_report_with_string("pix_pixmap_duplicate_greater_power_of_2_f:size %d x %d too large", width, height);
        return nullptr;
    }
    if (width == width_2 && height == height_2)
        return reinterpret_cast<pix_pixmap_hndl>(dt_data_duplicate_f(record_of(pixmap)));
    // Only the fields and pixels reach a resized copy; the remembered file and the variables are
    // not carried over.
    pix_locked_copy locked;
    if (!locked_copy_create(pixmap, width_2, height_2, "pix_pixmap_duplicate_greater_power_of_2_f", locked)) return nullptr;
    pix_pixmap_hndl copy = locked.copy;
    const pix_pixel_component_type* from = locked.from;
    pix_pixel_component_type* to = locked.to;
    // Row lengths are turned from bytes into words because the pixel pointers count in words.
    const int32_t from_row = (*pixmap)->row_bytes / kWordSize;
    const int32_t to_row = (*copy)->row_bytes / kWordSize;
    // A width of 3 enlarged to 4 gives a step of 0.75, so the positions 0, 0.75, 1.5 and 2.25 read
    // columns 0, 0, 1 and 2.
    const double step_x = double(width) / double(width_2);
    const double step_y = double(height) / double(height_2);
    double source_y = 0;
    for (int32_t j = 0; j < height_2; ++j, source_y += step_y) {
        // The sums stay below the source size; the clamps only guard rounding.
        int32_t row = int32_t(source_y);
        if (row >= height) row = height - 1;
        double source_x = 0;
        for (int32_t k = 0; k < width_2; ++k, source_x += step_x) {
            int32_t column = int32_t(source_x);
            if (column >= width) column = width - 1;
            to[size_t(j) * size_t(to_row) + size_t(k)] = from[size_t(row) * size_t(from_row) + size_t(column)];
        }
    }
    pix_pixmap_image_unlock(copy);
    pix_pixmap_image_unlock(pixmap);
    return copy;
}

// Works backwards: for each pixel of the copy the inverse matrix tells which source pixel to read,
// so enlarging leaves no gaps between pixels.
pix_pixmap_hndl pix_pixmap_duplicate_and_transform_f(pix_pixmap_hndl pixmap, const float matrix[4][4],
                                                     uint8_t to_power_of_two)
{
    if (!pixmap || !matrix) return nullptr;
    if ((*pixmap)->pix_size != 32) {
        em_error_report_with_string("pix_pixmap_duplicate_and_transform_f:pixel size must be 32");
        return nullptr;
    }
    if (!pix_pixmap_image_valid_f(pixmap)) {
        em_error_report_with_string_resource(RSC_TEXT_PIXMAP_SIZE_DAMAGED);
        return nullptr;
    }
    const int32_t width = (*pixmap)->width;
    const int32_t height = (*pixmap)->height;
    int32_t width_2 = width;
    int32_t height_2 = height;
    if (to_power_of_two) {
        width_2 = greater_or_equal_power_of_two_f(width);
        height_2 = greater_or_equal_power_of_two_f(height);
        if (width_2 <= 0 || height_2 <= 0) {
            em_error_report_with_string("pix_pixmap_duplicate_and_transform_f:size %d x %d too large", width, height);
            return nullptr;
        }
    }
    // The caller's matrix acts first, the scale to powers of two second.
    float caller[4][4];
    std::memcpy(caller, matrix, sizeof caller);
    float composite[4][4];
    // The push and pop keep the caller's current matrix intact, and the composite must be read out
    // before the pop discards it.
    mx_push();
    mx_identity();
    if (to_power_of_two) mx_scale(float(width_2) / float(width), float(height_2) / float(height), 1.0f);
    mx_multiply(caller);
    mx_get(composite);
    mx_pop();
    float inverse[4][4];
    // Inverted before the copy is made, so a failure here has nothing to unlock or dispose of.
    if (!mx_invert(inverse, composite)) {
        em_error_report_with_string("pix_pixmap_duplicate_and_transform_f:the transform cannot be inverted");
        return nullptr;
    }
    pix_locked_copy locked;
    if (!locked_copy_create(pixmap, width_2, height_2, "pix_pixmap_duplicate_and_transform_f", locked)) return nullptr;
    pix_pixmap_hndl copy = locked.copy;
    const pix_pixel_component_type* from = locked.from;
    pix_pixel_component_type* to = locked.to;
    const int64_t from_row = (*pixmap)->row_bytes / kWordSize;
    const int64_t from_words = pix_pixmap_image_size_get_f(pixmap) / kWordSize;
    const int32_t to_row = (*copy)->row_bytes / kWordSize;
    // Limits the report to one per call; otherwise a bad matrix could raise one for each pixel.
    bool reported = false;
    for (int32_t y = 0; y < height_2; ++y) {
        for (int32_t x = 0; x < width_2; ++x) {
            // The pixel is a row vector with z = 0, so row 2 of the inverse plays no part, and row
            // 3 holds the shift.
            const float mapped_x = float(x) * inverse[0][0] + float(y) * inverse[1][0] + inverse[3][0];
            const float mapped_y = float(x) * inverse[0][1] + float(y) * inverse[1][1] + inverse[3][1];
            // Infinities and NaN can't be converted to an integer, so such pixels are skipped and
            // left unwritten.
            if (!std::isfinite(mapped_x) || !std::isfinite(mapped_y)) {
                if (!reported) em_error_report_with_string("pix_pixmap_duplicate_and_transform_f:index too large");
                reported = true;
                continue;
            }
            // Far-off points are taken modulo the size before they become integers.
            int64_t source_x = int64_t(std::fmod(double(mapped_x), double(width)));
            int64_t source_y = int64_t(std::fmod(double(mapped_y), double(height)));
            // The remainder keeps its sign and is smaller than the side, so one addition is
            // enough. For a shift of 1 to the right on a width of 4, x = 0 maps to -1 and reads
            // column 3.
            if (source_x < 0) source_x += width;
            if (source_y < 0) source_y += height;
            const int64_t index = source_x + source_y * from_row;
            // With the source checked above, the wrapped coordinates already fall inside the
            // image; this is a second guard on the read.
            if (index < 0 || index >= from_words) {
                if (!reported)
                    em_error_report_with_string("pix_pixmap_duplicate_and_transform_f:index too large");
                reported = true;
                continue;
            }
            to[size_t(y) * size_t(to_row) + size_t(x)] = from[index];
        }
    }
    // Both locks are returned before the copy is handed over, so the caller has only the copy to
    // dispose of.
    pix_pixmap_image_unlock(copy);
    pix_pixmap_image_unlock(pixmap);
    return copy;
}
