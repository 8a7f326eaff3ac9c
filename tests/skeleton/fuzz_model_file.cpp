// The fuzz target of model-file reading through the program's own formats: a document
// read as a model file, a skeleton-info sidecar applied to a model file's figure, and an
// image made a flat figure. Whatever the bytes, reading gives either a list of sound
// skeletons or nothing with an error (a sidecar never fails the read and never changes
// the figure's joints), and gives back every byte of the record store.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/skeleton/data/fuzz_model through fuzz_model_file_one.
#include "fuzz_model_file.h"

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "mdf_model_files.h"
#include "mm_memory_mgr.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "ski_skeleton_info.h"
#include "skj_joint_data.h"
#include "tv_assert.h"

namespace {

const std::string& fuzz_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tervaly-fuzz-model-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

bool file_write(const std::string& path, const unsigned char* header, size_t header_size, const uint8_t* data,
                size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = (header_size == 0 || std::fwrite(header, 1, header_size, file) == header_size) &&
                   (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && written;
}

// The model-import filter of the target: every model file holds one small figure.
DT_DATA_DIRECTORY_TYPE_STRUCT** small_figure()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    for (int16_t j = 0; j < 3; ++j) {
        skj_joint_create_f(skeleton);
        if (j > 0) skj_joint_parent_set_e(skeleton, j, int16_t(j - 1));
        coord3 offset {0.0f, j == 0 ? 1.0f : 0.25f, 0.0f};
        skj_joint_offset_set_e(skeleton, j, &offset);
    }
    return skeleton;
}

int32_t model_filter(int32_t, int32_t*, int32_t, void* list, void*, void*, void*)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = small_figure();
    if (!figure) return 2;
    if (sk_skeleton_list_add_e(static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(list), figure)) return 2;
    return 0;
}

void list_check(DT_DATA_HEADER_TYPE_STRUCT** list)
{
    for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, i);
        TV_ASSERT(skeleton && dt_data_kind_get_f(skeleton) == DT_DATA_KIND_SKELETON, "a list holds a non-skeleton");
        TV_ASSERT(sk_skeleton_verify_e(skeleton) == 0, "a skeleton read does not verify");
        TV_ASSERT(skc_skeletons_equal_f(skeleton, skeleton), "a skeleton differs from itself");
    }
}

} // namespace

int fuzz_model_file_one(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    em_error_reset();
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    const std::string& folder = fuzz_folder();
    mdf_hooks = mdf_hooks_type {};
    mdf_hooks.filters_call_with_probable_format = &model_filter;
    int64_t live = mm_test_live_bytes_get();
    if (mode == 0) {
        // A dance document's header (a figure document's when the mode byte is odd), then
        // the bytes.
        const unsigned char kind = (data[-1] & 0x80) ? 6 : 0;
        const unsigned char header[DC_FILE_HEADER_SIZE] = {0, 0, 0, kind, 0, 0, 0, 0, 0, 0};
        std::string path = folder + "/Model.ova";
        if (file_write(path, header, sizeof header, data, size)) {
            FM_FILE_IDENTIFIER_TYPE file {};
            if (fm_file_identifier_from_path_f(&file, path.c_str())) {
                DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&file, 1, nullptr, 1);
                if (list) list_check(list);
                dt_data_dispose(list);
            }
        }
    } else if (mode == 1) {
        const unsigned char header[DC_FILE_HEADER_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::string model_path = folder + "/Robot.xyz", sidecar_path = folder + "/Robot.ovi";
        if (file_write(model_path, nullptr, 0, reinterpret_cast<const uint8_t*>("robot"), 5) &&
            file_write(sidecar_path, header, sizeof header, data, size)) {
            FM_FILE_IDENTIFIER_TYPE file {};
            if (fm_file_identifier_from_path_f(&file, model_path.c_str())) {
                DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_f(&file, 1, nullptr);
                TV_ASSERT(list && sk_skeleton_list_skeleton_count_get_f(list) == 1, "a sidecar failed the read");
                TV_ASSERT(!em_error_occurred_f(), "a sidecar left an error");
                DT_DATA_DIRECTORY_TYPE_STRUCT** figure = small_figure();
                TV_ASSERT(skc_skeletons_heiarchy_equal_f(sk_skeleton_list_skeleton_get_f(list, 0), figure),
                          "a sidecar changed the figure's joints");
                list_check(list);
                dt_data_dispose(figure);
                dt_data_dispose(list);
            }
        }
    } else {
        std::string path = folder + "/Image.png";
        if (file_write(path, nullptr, 0, data, size)) {
            FM_FILE_IDENTIFIER_TYPE file {};
            MDL_IMAGE_TYPE image;
            if (fm_file_identifier_from_path_f(&file, path.c_str())) {
                if (mdl_image_file_read_f(&file, &image))
                    TV_ASSERT(mdl_image_size_valid_f(image.width, image.height, image.row_bytes,
                                                     int64_t(image.pixels.size())),
                              "an image was read with a size that does not match its pixels");
                else
                    TV_ASSERT(em_error_occurred_f(), "an image was refused without an error");
            }
        }
    }
    em_error_reset();
    mdf_hooks = mdf_hooks_type {};
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
    return 0;
}

namespace {

// One reading of the input; the bytes it left behind.
int64_t skeleton_info_pass(const uint8_t* data, size_t size)
{
    em_error_reset();
    const std::string path = fuzz_folder() + "/Figures.ovi";
    const unsigned char header[DC_FILE_HEADER_SIZE] = {};
    if (!file_write(path, header, sizeof header, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    int64_t live = mm_test_live_bytes_get();
    // Its figures copied onto copies of themselves, every kind at once, as a dance's
    // equal figures take them.
    if (DT_DATA_HEADER_TYPE_STRUCT** list = dsk_document_file_skeletons_get_f(&file)) {
        list_check(list);
        for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list) && i < 4; ++i) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** target = dt_data_duplicate_f(sk_skeleton_list_skeleton_get_f(list, i));
            if (!target) continue;
            const int16_t joints = skj_joint_count_get_f(target);
            ski_skeleton_info_copy_f(list, target, SKI_COPY_ALL);
            TV_ASSERT(skj_joint_count_get_f(target) == joints, "a skeleton-info copy changed the joint count");
            TV_ASSERT(sk_skeleton_verify_e(target) == 0, "a skeleton-info copy broke a figure");
            dt_data_dispose(target);
            em_error_reset();
        }
        dt_data_dispose(list);
    } else {
        TV_ASSERT(em_error_occurred_f(), "a skeleton-info file was refused without an error");
    }
    em_error_reset();
    // Applied to a figure it does not describe: nothing changes.
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = small_figure();
    DT_DATA_DIRECTORY_TYPE_STRUCT** figures = sk_skeleton_list_create_f();
    if (figure && figures && !sk_skeleton_list_add_e(figures, figure)) {
        figure = nullptr;
        ski_skeleton_info_get_from_file_to_skeleton_list_f(figures, &file, SKI_COPY_ALL);
        list_check(figures);
    }
    dt_data_dispose(figure);
    dt_data_dispose(figures);
    em_error_reset();
    return mm_test_live_bytes_get() - live;
}

} // namespace

int fuzz_skeleton_info_one(const uint8_t* data, size_t size)
{
    // The first input that reaches a path may build that path's one-time records (the
    // program keeps them to the end); a leak is memory the same input leaves behind again.
    if (skeleton_info_pass(data, size) != 0)
        TV_ASSERT(skeleton_info_pass(data, size) == 0, "memory was left behind");
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "dn_dance_types.h"
#include "dnd_dance_document.h"
#include "fp_file_path.h"
#include "sdc_skeleton_document.h"
#include "um_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        ski_skeleton_info_format_register();
        fp_file_path_initialize();
        um_initialize();
        sk_skeleton_types_register();
        sdc_skeleton_document_kind_install();
        dn_dance_types_register();
        dnd_dance_document_kind_install();
        return true;
    }();
    (void)ready;
#if defined(TV_FUZZ_SKELETON_INFO)
    return fuzz_skeleton_info_one(data, size);
#else
    return fuzz_model_file_one(data, size);
#endif
}
#endif
