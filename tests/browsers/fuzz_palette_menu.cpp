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
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fuzz_document_file.h"
#include "mm_memory_mgr.h"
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

void menu_open_walk_close(FM_FILE_IDENTIFIER_TYPE& file)
{
    const int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    if (id == DC_DOCUMENT_NONE) {
        TV_ASSERT(em_error_occurred_f(), "a palette menu was refused without an error");
    } else {
        TV_ASSERT(dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_PALETTE_MENU, "a palette menu opened as something else");
        menu_walk(id);
        dc_document_dispose_f(id, 0);
    }
    em_error_reset();
}

} // namespace

int fuzz_palette_menu_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    static const std::string path = fuzz_document_private_path("tervaly-fuzz-palette-menu", "menu.ovm");
    if (!fuzz_document_write(path, DC_DOCUMENT_KIND_PALETTE_MENU, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    fuzz_document_open_checked([&] { menu_open_walk_close(file); });
    return 0;
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        pm_palette_menu_document_reading_install();
        return true;
    }();
    (void)ready;
    return fuzz_palette_menu_one(data, size);
}
#endif
