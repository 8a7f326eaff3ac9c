// The fuzz target of the palette-menu file reader: any bytes after a palette-menu
// document's header are opened as the file would be, by the reading half alone. A refused
// file must leave an error and no document; a menu that opens must give its fields and
// every listed path's names without reading outside the record, and closing it must give
// back every byte.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/browsers/data/fuzz_palette_menu through fuzz_palette_menu_one.
#include "fuzz_palette_menu.h"

#include <cstring>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fuzz_palette_menu_file.h"
#include "pm_palette_menu_document.h"
#include "tv_assert.h"

namespace {

void menu_walk(int32_t id)
{
    TV_ASSERT(pm_palette_menu_get_f(id), "an opened palette menu has no record");
    const int16_t kind = pm_palette_menu_document_kind_get_f(id);
    TV_ASSERT(kind != 256, "a kind stored big-endian was not settled");
    pm_palette_menu_menu_id_get_f(id);
    pm_palette_menu_auto_add_get_f(id);
    pm_palette_menu_first_item_get_f(id);
    const int32_t count = pm_palette_menu_file_count_get_f(id);
    for (int32_t i = 0; i < count && i < 64; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(pm_palette_menu_file_path_get_f(id, i));
        TV_ASSERT(path, "a listed entry has no path");
        char text[256];
        fp_file_path_file_name_get(path, text, sizeof text);
        TV_ASSERT(std::strlen(text) < sizeof text, "a file name passed its buffer");
        fp_file_path_volume_name_get(path, text, sizeof text);
        fp_file_path_directory_path_get(path, text, sizeof text);
        em_error_reset();
    }
}

} // namespace

int fuzz_palette_menu_one(const uint8_t* data, size_t size)
{
    return fuzz_palette_menu_file_do(data, size, "tervaly-fuzz-palette-menu", "menu.ovm", &menu_walk);
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_palette_menu_reader_ready();
    return fuzz_palette_menu_one(data, size);
}
#endif
