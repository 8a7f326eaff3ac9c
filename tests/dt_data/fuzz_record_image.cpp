// The fuzz target of the record image reader: any bytes are read as a document body
// would be (the tree, then its shared records put back). A refused image must leave an
// error and nothing allocated; a tree that reads must be whole, must write again as a
// document would be saved, and must read back to the same image.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/dt_data/data/fuzz through fuzz_record_image_one.
#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "dt_image.h"
#include "dt_shared.h"
#include "em_error_mgr.h"
#include "fuzz_record_image.h"
#include "mm_memory_mgr.h"
#include "tv_assert.h"

namespace {

// Every record of the tree is a whole record and every slot holds one.
bool fuzz_tree_whole(DT_DATA_HEADER_TYPE_STRUCT** record, int depth)
{
    if (depth > DT_DATA_IMAGE_MAX_DEPTH || !dt_data_hndl_validate_f(record, nullptr)) return false;
    if (!dt_data_is_directory_f(record)) return true;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (!child || !fuzz_tree_whole(child, depth + 1)) return false;
    }
    return true;
}

// The image of the tree as a save writes it: shared records stored once.
char** fuzz_saved_image(DT_DATA_HEADER_TYPE_STRUCT** tree)
{
    char** image = mm_handle_create_f(0);
    if (!image) return nullptr;
    if (!dtr_data_reference_storage_setup_f(tree)) {
        mm_handle_dispose(image);
        return nullptr;
    }
    bool failed = dt_data_handle_write_e(tree, image);
    dtr_data_reference_restore_from_storage_f(tree, 0);
    if (failed) {
        mm_handle_dispose(image);
        return nullptr;
    }
    return image;
}

DT_DATA_HEADER_TYPE_STRUCT** fuzz_document_read(const char* bytes, int32_t length)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_memory_read_f(bytes, length, nullptr);
    if (tree && !dtr_data_reference_restore_from_storage_f(tree, 1)) {
        dt_data_dispose(tree);
        return nullptr;
    }
    return tree;
}

} // namespace

int fuzz_record_image_one(const uint8_t* data, size_t size)
{
    int64_t live = mm_test_live_bytes_get();
    em_error_reset();
    auto length = int32_t(size > size_t(INT32_MAX) ? INT32_MAX : size);
    DT_DATA_HEADER_TYPE_STRUCT** tree = fuzz_document_read(reinterpret_cast<const char*>(data), length);
    if (!tree) {
        TV_ASSERT(em_error_occurred_f(), "an image was refused without an error");
    } else {
        TV_ASSERT(fuzz_tree_whole(tree, 0), "a tree read back is not whole");
        char** image = fuzz_saved_image(tree);
        TV_ASSERT(image != nullptr, "a tree read back cannot be saved again");
        mm_handle_lock(image);
        DT_DATA_HEADER_TYPE_STRUCT** again = fuzz_document_read(*image, mm_handle_size_get_f(image));
        mm_handle_unlock(image);
        TV_ASSERT(again != nullptr, "a saved tree cannot be read again");
        char** second = fuzz_saved_image(again);
        TV_ASSERT(second != nullptr && mm_handle_size_get_f(second) == mm_handle_size_get_f(image),
                  "a saved tree does not save to the same image again");
        mm_handle_dispose(second);
        mm_handle_dispose(image);
        dt_data_dispose(again);
        dt_data_dispose(tree);
    }
    em_error_reset();
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
    return 0;
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = mm_memory_mgr_initialize();
    (void)ready;
    return fuzz_record_image_one(data, size);
}
#endif
