/*
 * Turns one fuzz input into a file on disk, opens it as a document and passes the id to the
 * caller's walk, all inside fuzz_document_open_checked. In the fuzz entries
 * fuzz_palette_menu_reader_ready must run first, since the open relies on what it sets up.
 */
#include "fuzz_palette_menu_file.h"

#include <map>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fuzz_document_file.h"
#include "mm_memory_mgr.h"
#include "pm_palette_menu_document.h"
#include "tv_assert.h"

int fuzz_palette_menu_file_do(const uint8_t* data, size_t size, const char* stem, const char* leaf,
                              void (*walk)(int32_t document))
{
    em_error_reset();
    // Kept between calls, so each stem and leaf pair gets its path made once and reuses it for
    // later inputs.
    static std::map<std::string, std::string> paths;
    std::string& path = paths[std::string(stem) + "/" + leaf];
    if (path.empty()) path = fuzz_document_private_path(stem, leaf);
    if (!fuzz_document_write(path, DC_DOCUMENT_KIND_PALETTE_MENU, data, size)) return 0;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return 0;
    fuzz_document_open_checked([&] {
        const int32_t id = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
        if (id == DC_DOCUMENT_NONE) {
            TV_ASSERT(em_error_occurred_f(), "a palette menu was refused without an error");
        } else {
            TV_ASSERT(dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_PALETTE_MENU,
                      "a palette menu opened as something else");
            walk(id);
            dc_document_dispose_f(id, 0);
        }
        // Runs after a refusal and after a walk alike, before the checked call ends.
        em_error_reset();
    });
    return 0;
}

void fuzz_palette_menu_reader_ready()
{
    // A local static is initialised on the first call only, so calling this for every input is
    // cheap.
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        pm_palette_menu_document_reading_install();
        return true;
    }();
    (void)ready;
}
