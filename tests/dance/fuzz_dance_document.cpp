// The fuzz target of the dance-file open: any bytes after a dance document's header are
// opened as a dance file would be. A refused file must leave an error and no document;
// a dance that opens must be one every dancer, key array and frame of which the rest of
// the program may read without checking again, and closing it must give back every byte.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/dance/data/fuzz_dance through fuzz_dance_document_one.
#include "fuzz_dance_document.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fuzz_document_file.h"
#include "ky_key_frame.h"
#include "ky_fast_interp.h"
#include "ky_key_interp.h"
#include "mm_memory_mgr.h"
#include "tv_assert.h"

namespace {

// What a window or playback reads of an opened dance, so that the sanitizers see it.
void dance_walk(int32_t id)
{
    TV_ASSERT(dn_dance_frame_rate_get_f(id) > 0, "an opened dance has no usable frame rate");
    char text[64];
    dn_dance_frame_number_to_time_string(id, 1234, text, int16_t(sizeof text));
    const int32_t count = dn_dancer_count_get_f(id);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(id, i);
        TV_ASSERT(dancer && dr_dancer_id_get_f(dancer) == i, "a dancer id is not its position");
        char name[256];
        dr_dancer_name_get(dancer, name);
        dr_dancer_height_get_f(dancer);
        const int32_t last = ky_key_frame_last_get_f(dancer);
        for (int32_t frame : {0, last / 2, last}) {
            if (DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_get_f(dancer, frame))
                dt_data_dispose(pose);
            em_error_reset();
        }
    }
    dn_dance_last_frame_get_f(id);
}

void dance_open_walk_close(FM_FILE_IDENTIFIER_TYPE& file)
{
    int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    if (id == DC_DOCUMENT_NONE) {
        TV_ASSERT(em_error_occurred_f(), "a dance was refused without an error");
    } else {
        TV_ASSERT(dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_DANCE, "a dance file opened as something else");
        dance_walk(id);
        dc_document_dispose_f(id, 0);
        // The interpolation keeps its last dancer's keys for the next frame.
        kyf_linear_interp_cache_reset();
    }
    em_error_reset();
}

} // namespace

int fuzz_dance_document_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    static const std::string path = fuzz_document_private_path("tervaly-fuzz-dance", "dance.ova");
    if (!fuzz_document_write(path, 0, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    fuzz_document_open_checked([&] { dance_open_walk_close(file); });
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "dn_dance_types.h"
#include "dnd_dance_document.h"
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
        dnd_dance_document_kind_install();
        return true;
    }();
    (void)ready;
    return fuzz_dance_document_one(data, size);
}
#endif
