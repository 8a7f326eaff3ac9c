// The fuzz target of resource forks and Swivel 3D models. The first byte chooses what
// the rest is: 0 a resource fork (parsed, then read as a model's sidecar), 1 a whole file
// that may be a container (AppleSingle, AppleDouble, MacBinary), 2 one object record
// whose shape is read. Whatever the bytes, a parsed map only points inside its fork, a
// read gives sound skeletons or nothing with an error, and no memory is left behind.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/import_and_export/data/fuzz_swivel through fuzz_swivel_import_one.
#include "fuzz_swivel_import.h"

#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_files.h"
#include "pob_part_object.h"
#include "resource_fork_builder.h"
#include "sk_skeleton.h"
#include "sw_swivel_import.h"
#include "fuzz_temp_files.h"
#include "tv_assert.h"

namespace {

const std::string& fuzz_folder() { return fuzz_private_folder("tervaly-fuzz-swivel"); }

void map_check(const pl::resource_map& map)
{
    for (const pl::resource_entry& entry : map.entries)
        TV_ASSERT(uint64_t(entry.offset) + entry.length <= map.fork.size(), "a resource lies outside its fork");
}

void model_read(const std::string& path, bool shapes)
{
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return;
    DT_DATA_HEADER_TYPE_STRUCT** list = sw_swivel_file_read_f(&file, shapes, nullptr);
    if (list) {
        for (int32_t i = 0; i < sk_skeleton_list_skeleton_count_get_f(list); ++i)
            TV_ASSERT(sk_skeleton_verify_e(sk_skeleton_list_skeleton_get_f(list, i)) == 0,
                      "a Swivel 3D model gave a broken skeleton");
    } else {
        TV_ASSERT(em_error_occurred_f(), "a Swivel 3D model was refused without an error");
    }
    dt_data_dispose(list);
}

// One reading of the input; the bytes it left behind.
int64_t swivel_pass(const uint8_t* data, size_t size)
{
    em_error_reset();
    const uint8_t mode = data[0] % 3;
    const bool shapes = (data[0] & 0x80) == 0;
    ++data;
    --size;
    const std::string& folder = fuzz_folder();
    const int64_t live = mm_test_live_bytes_get();
    if (mode == 0) {
        pl::resource_map map;
        if (pl::resource_map_parse(std::vector<uint8_t>(data, data + size), map).ok()) map_check(map);
        const tv_test::bytes sidecar = tv_test::apple_container_build(
            false, tv_test::code("SMDL"), tv_test::code("SWVL"), tv_test::bytes(data, data + size));
        if (fuzz_file_write(folder + "/Model", nullptr, 0) && fuzz_file_write(folder + "/._Model", sidecar.data(), sidecar.size()))
            model_read(folder + "/Model", shapes);
    } else if (mode == 1) {
        const std::string path = folder + "/Archive";
        std::remove((folder + "/._Archive").c_str());
        if (fuzz_file_write(path, data, size)) {
            pl::resource_map map;
            if (pl::resource_map_read(path, map).ok()) map_check(map);
            model_read(path, shapes);
        }
    } else {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        if (skeleton && skj_joint_create_f(skeleton) == 0) {
            const bool read = read_object(skeleton, 0, data, uint32_t(size), "Record", 3);
            TV_ASSERT(read || em_error_occurred_f(), "a shape was refused without an error");
            auto* part = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, 0));
            if (read && part) TV_ASSERT(o3_object_verify_f(part), "a shape gave a broken part object");
        }
        dt_data_dispose(skeleton);
    }
    em_error_reset();
    return mm_test_live_bytes_get() - live;
}

} // namespace

int fuzz_swivel_import_one(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first input that reaches a path may build that path's one-time records (the
    // program keeps them to the end); a leak is memory the same input leaves behind again.
    if (swivel_pass(data, size) != 0) TV_ASSERT(swivel_pass(data, size) == 0, "memory was left behind");
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "fp_file_path.h"
#include "um_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sk_skeleton_types_register();
        pob_part_object_types_register();
        um_initialize();
        return true;
    }();
    (void)ready;
    return fuzz_swivel_import_one(data, size);
}
#endif
