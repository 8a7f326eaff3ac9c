// Writes the two default palette-menu files through the program's own record code, so
// that the shipped menus are always files the program reads:
//
//   tv_palettemenugen <output folder> [palette=<path>]... [dance=<path>]...
//
// <output folder>/<name 4 of the program's own files> lists the given stance palettes and
// <output folder>/<name 5> the given dances, each in the order given; the names come from
// the program's texts (found through TERVALY_RESOURCE_DIR as the program finds them).
// Neither menu adds documents by itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "mm_memory_mgr.h"
#include "pm_palette_menu_document.h"
#include "rm_resources.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

constexpr int16_t kPaletteMenuName = 4, kDanceMenuName = 5;

bool fail(const char* what, const std::string& detail = "")
{
    char message[256] = "";
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    if (em_error_first_get(&code, &error_class, &level))
        std::snprintf(message, sizeof message, " (error %ld, class %d)", long(code), int(error_class));
    std::fprintf(stderr, "tv_palettemenugen: %s%s%s%s\n", what, detail.empty() ? "" : " ", detail.c_str(), message);
    return false;
}

bool menu_write(const std::string& folder, int16_t name_index, int16_t kind, const std::vector<std::string>& files)
{
    char name[256] = "";
    st_indexed_str_get_f(RSC_LIST_DEFAULT_FILES, name_index, name);
    if (!name[0]) return fail("the default palette menu has no name");
    const std::string path = folder + "/" + name;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return fail("cannot name", path);
    int32_t document = -1;
    if (dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &document) || document < 0)
        return fail("the palette menu could not be made");
    pm_palette_menu_document_kind_set(document, kind);
    for (const std::string& listed : files) {
        FM_FILE_IDENTIFIER_TYPE entry {};
        if (!fm_file_identifier_from_path_f(&entry, listed.c_str()) || !fm_file_exists_f(&entry))
            return fail("no such file", listed);
        if (!pm_palette_menu_file_add_f(document, &entry)) return fail("cannot list", listed);
    }
    if (dc_document_save_as_file_e(document, &file) || em_error_occurred_f()) return fail("cannot write", path);
    dc_document_dispose(document);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tv_palettemenugen <output folder> [palette=<path>]... [dance=<path>]...\n");
        return 2;
    }
    std::vector<std::string> palettes, dances;
    for (int i = 2; i < argc; ++i) {
        if (std::strncmp(argv[i], "palette=", 8) == 0) palettes.emplace_back(argv[i] + 8);
        else if (std::strncmp(argv[i], "dance=", 6) == 0) dances.emplace_back(argv[i] + 6);
        else return fail("unknown argument", argv[i]) ? 0 : 2;
    }
    if (rm_program_resource_files_open_e()) return fail("the program's texts could not be read") ? 0 : 1;
    mm_memory_mgr_initialize();
    em_error_reset();
    dc_initialize();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    pm_palette_menu_document_reading_install();
    const std::string folder = argv[1];
    if (!menu_write(folder, kPaletteMenuName, PM_KIND_STANCE_PALETTES, palettes)) return 1;
    if (!menu_write(folder, kDanceMenuName, PM_KIND_DANCES, dances)) return 1;
    return 0;
}
