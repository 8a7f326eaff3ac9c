// Record trees in files: the whole image is measured, built in one buffer and written
// with one call; reading loads the rest of the file with one call and parses the tree
// from memory. Only when no buffer can be had does each record become file calls of
// its own. Shared records are stored once (dt_shared.h).
#include "dt_data_internal.h"
#include "dt_image.h"
#include "dt_shared.h"
#include "dts_internal.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "pl_files.h"

int32_t dt_data_write_function_file_write_e(const void* data, int32_t length, intptr_t user)
{
    int32_t file = *reinterpret_cast<int32_t*>(user);
    int16_t errors_before = em_error_count_get_f();
    int32_t written = fm_file_write_f(file, static_cast<const char*>(data), length);
    return written != length || em_error_count_get_f() != errors_before;
}

int32_t dt_data_read_function_file_read_e(void* data, int32_t length, intptr_t user)
{
    int32_t file = *reinterpret_cast<int32_t*>(user);
    int16_t errors_before = em_error_count_get_f();
    int32_t read = fm_file_read_f(file, static_cast<char*>(data), length);
    return read != length || em_error_count_get_f() != errors_before;
}

namespace {

// Writes the tree in one buffer and one file call; false when no buffer could be had
// (nothing written, nothing posted), true when it was tried (the error flag tells).
bool dt_file_write_buffered(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t file)
{
    int16_t errors_before = em_error_count_get_f();
    int32_t length = dt_data_file_size_needed_get_f(record);
    if (length < 0) return true;
    char* buffer = mm_pointer_create(length > 0 ? length : 1);
    if (!buffer) {
        // Not an error of the write: the slower path needs no buffer.
        em_error_count_set(errors_before);
        return false;
    }
    if (!dt_data_buffer_write_e(record, buffer, length)) fm_file_write_f(file, buffer, length);
    mm_pointer_dispose(buffer);
    return true;
}

// Reads the rest of the file in one call and parses the tree from memory. False, with
// nothing posted, when no tree was had that way.
bool dt_file_read_buffered(int32_t file, int32_t position, int32_t length,
                           DT_DATA_HEADER_TYPE_STRUCT*** tree)
{
    int16_t errors_before = em_error_count_get_f();
    int32_t left = length - position;
    char* buffer = mm_pointer_create(left > 0 ? left : 1);
    if (!buffer) {
        em_error_count_set(errors_before);
        return false;
    }
    if (left > 0) fm_file_read_f(file, buffer, left);
    fm_file_position_set_e(file, position, pl::FILE_FROM_START);
    if (em_error_count_get_f() != errors_before) {
        mm_pointer_dispose(buffer);
        em_error_count_set(errors_before);
        return false;
    }
    *tree = dt_data_memory_read_f(buffer, left, nullptr);
    mm_pointer_dispose(buffer);
    // Without the buffer there may be room for the tree: reading record by record is
    // tried then (a damaged file fails there the same way).
    if (!*tree) em_error_count_set(errors_before);
    return *tree != nullptr;
}

} // namespace

bool dt_data_file_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t file)
{
    if (!record) return em_error_occurred_f();
    if (!dtr_data_reference_storage_setup_f(record)) return true;
    bool written = !mm_out_of_memory_f() && dt_file_write_buffered(record, file);
    if (!written) dt_data_write_e(record, dt_data_write_function_file_write_e, intptr_t(&file));
    dtr_data_reference_restore_from_storage_f(record, 0);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_file_read_f(int32_t file)
{
    int16_t errors_before = em_error_count_get_f();
    int32_t position = fm_file_position_get_f(file);
    int32_t length = fm_file_length_get_f(file);
    bool known = em_error_count_get_f() == errors_before && length >= position;
    if (!known) em_error_count_set(errors_before);

    DT_DATA_HEADER_TYPE_STRUCT** tree = nullptr;
    if (!known || !dt_file_read_buffered(file, position, length, &tree))
        tree = dt_data_read_bounded_f(dt_data_read_function_file_read_e, intptr_t(&file),
                                      known ? int64_t(length) - position : -1);
    if (!tree) return nullptr;
    if (!dtr_data_reference_restore_from_storage_f(tree, 1)) {
        dt_data_dispose(tree);
        return nullptr;
    }
    return tree;
}
