// The fuzz target of the figure-document open: any bytes after a figure document's
// header are opened as a figure file would be. A refused file must leave an error and
// no document; a figure that opens must be a skeleton whose every link, id, range and
// part object the rest of the program may walk without checking again, and closing it
// must give back every byte.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/skeleton/data/fuzz_figure through fuzz_figure_document_one.
#include "fuzz_figure_document.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "sdc_skeleton_document.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "skj_joint_data.h"
#include "tv_assert.h"

namespace {

// One file in a private folder, rewritten for every input.
const std::string& fuzz_file_path()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/tervaly-fuzz-figure-XXXXXX";
        const char* folder = mkdtemp(pattern);
        return std::string(folder ? folder : "/tmp") + "/figure.ovs";
    }();
    return path;
}

bool file_write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // A figure document's header: reserved, kind 6, reserved, stamp.
    const unsigned char header[DC_FILE_HEADER_SIZE] = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && written;
}

// Everything a consumer reaches from an opened figure, so that the sanitizers see it.
void figure_walk(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    TV_ASSERT(sk_skeleton_verify_e(skeleton) == 0, "an opened figure does not verify");
    int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t j = 0; j < count; ++j) {
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, j, &parent);
        int16_t twin = skj_joint_mirror_get_f(skeleton, j);
        TV_ASSERT(twin >= 0 && twin < count, "a twin outside the joints");
        char axis = skj_joint_axis_get_f(skeleton, j);
        TV_ASSERT(axis >= 0 && axis < SK_JOINT_AXIS_COUNT, "an axis code outside the six");
        char name[256];
        skj_joint_name_get_e(skeleton, j, name);
        JTR_JOINT_RANGE_TYPE range {};
        if (sjr_skeleton_joint_range_find_f(skeleton, j, &range))
            TV_ASSERT(range.start_joint >= 0 && range.start_joint < count && range.end_joint >= 0 &&
                          range.end_joint < count,
                      "a range outside the joints");
        sjr_joint_range_start_joint_get_f(skeleton, j);
        coord3 tip {};
        skj_joint_offset_from_geometry_get(skeleton, j, &tip);
    }
    TV_ASSERT(skc_skeletons_equal_f(skeleton, skeleton), "a figure differs from itself");
    JTS_JOINTS_SELECTION_TYPE_STRUCT** all = jts_joint_selection_create_f(skeleton);
    if (all) {
        jts_joints_selection_set_all(all, 1);
        JTS_JOINTS_SELECTION_TYPE_STRUCT** grown = jts_joint_selection_create_f(skeleton);
        if (grown) {
            jts_joints_ancestors_select_f(skeleton, all, grown);
            jts_joints_mirror_select_f(skeleton, all, grown);
            jts_joints_next_sibling_select_f(skeleton, all, grown);
            jts_joint_selection_dispose(grown);
        }
        jts_joint_selection_dispose(all);
    }
}

} // namespace

int fuzz_figure_document_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    const std::string& path = fuzz_file_path();
    if (!file_write(path, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    int64_t live = mm_test_live_bytes_get();
    int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    if (id == DC_DOCUMENT_NONE) {
        TV_ASSERT(em_error_occurred_f(), "a figure was refused without an error");
        TV_ASSERT(sdc_skeleton_document_find_f() == DC_DOCUMENT_NONE, "a refused figure left a document");
    } else {
        DT_DATA_HEADER_TYPE_STRUCT** skeleton = sdc_skeleton_document_skeleton_get_f(id);
        if (skeleton && dt_data_kind_get_f(skeleton) == DT_DATA_KIND_SKELETON) figure_walk(skeleton);
        dc_document_dispose_f(id, 0);
    }
    em_error_reset();
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "fp_file_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        sk_skeleton_types_register();
        sdc_skeleton_document_kind_install();
        return true;
    }();
    (void)ready;
    return fuzz_figure_document_one(data, size);
}
#endif
