// The fuzz target of the stance palette open: any bytes after a palette document's
// header are opened as a palette file would be, by the reading half alone (as a file
// preview reads one). A refused file must leave an error and no document; a palette
// that opens must be one whose stances, names and poses the windows may read without
// checking again, and closing it must give back every byte.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/palettes/data/fuzz_palette through fuzz_stance_palette_one.
#include "fuzz_stance_palette.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fuzz_document_file.h"
#include "ky_fast_interp.h"
#include "mm_memory_mgr.h"
#include "sn_stance_palette_document.h"
#include "tv_assert.h"

namespace {

// What the palette window, the stance edit window and a preview read of a palette.
void palette_walk(int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(id);
    TV_ASSERT(palette && sn_stance_palette_info_hndl_get_f(id), "an opened palette has no info");
    TV_ASSERT(sn_stance_key_frames_get_f(palette) && sn_stance_names_get_f(palette), "an opened palette has no stances");
    sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(id));
    sn_stance_last_body_id_get_f(id);
    const int32_t count = sn_stance_count_get_f(palette);
    for (int32_t index = 0; index < count && index < 64; ++index) {
        const int32_t stance = sn_stance_index_to_id_f(palette, index);
        TV_ASSERT(stance >= 0 && sn_stance_id_to_index_f(palette, stance) == index, "index and id disagree");
        char name[40];
        if (sn_stance_name_get_f(palette, stance, name)) TV_ASSERT(std::strlen(name) <= 39, "a name passed 39 bytes");
        if (SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sn_stance_joints_values_get_f(palette, index))
            sjv_joints_values_dispose(pose);
        em_error_reset();
    }
    sn_stance_name_search_f(palette, "stance");
    if (SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sn_stance_joints_values_get_from_document_f(id))
        sjv_joints_values_dispose(pose);
}

void palette_open_walk_close(FM_FILE_IDENTIFIER_TYPE& file)
{
    int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    if (id == DC_DOCUMENT_NONE) {
        TV_ASSERT(em_error_occurred_f(), "a palette was refused without an error");
    } else {
        TV_ASSERT(dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_STANCE_PALETTE, "a palette file opened as something else");
        palette_walk(id);
        dc_document_dispose_f(id, 0);
        kyf_linear_interp_cache_reset();
    }
    em_error_reset();
}

} // namespace

int fuzz_stance_palette_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    static const std::string path = fuzz_document_private_path("tervaly-fuzz-palette", "palette.ovp");
    if (!fuzz_document_write(path, 1, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    fuzz_document_open_checked([&] { palette_open_walk_close(file); });
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "dn_dance_types.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "um_matrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dn_dance_types_register();
        fr_fraction_math_init_e();
        um_initialize();
        sn_stance_palette_types_register();
        sn_stance_palette_document_reading_install();
        return true;
    }();
    (void)ready;
    return fuzz_stance_palette_one(data, size);
}
#endif
