// The fuzz target of the search-results file: the browser reads it back from the settings
// folder and lists its files, each found again from its stored place. Any bytes after the
// document header are opened as the browser opens the file. A refused file must leave an
// error and no document; every listed place must give a name that fits its field; a place
// found again must be a single name inside its folder (never a path that leaves it); and
// closing the document must give back every byte.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/browsers/data/fuzz_search_results through fuzz_search_results_one.
#include "fuzz_search_results.h"

#include <cstring>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fuzz_palette_menu_file.h"
#include "pm_palette_menu_document.h"
#include "tv_assert.h"

namespace {

// As many places as a search keeps.
constexpr int32_t kPlacesMax = 200;

void places_find(int32_t id)
{
    const int32_t count = pm_palette_menu_file_count_get_f(id);
    for (int32_t i = 0; i < count && i < kPlacesMax; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(pm_palette_menu_file_path_get_f(id, i));
        TV_ASSERT(path, "a listed entry has no path");
        const bool found = fp_file_path_update_e(path) == FP_FOUND;
        FM_FILE_IDENTIFIER_TYPE file {};
        fp_file_path_indentifier_get_f(path, &file);
        const size_t length = strnlen(file.file_name, sizeof file.file_name);
        TV_ASSERT(length < sizeof file.file_name, "a listed name passed its field");
        // A stored name may hold anything; only a single name inside its folder is found.
        if (found) {
            TV_ASSERT(std::strchr(file.file_name, '/') == nullptr, "a found name leaves its folder");
            TV_ASSERT(std::strcmp(file.file_name, "..") != 0, "a found name leaves its folder");
        }
        em_error_reset();
    }
}

} // namespace

int fuzz_search_results_one(const uint8_t* data, size_t size)
{
    return fuzz_palette_menu_file_do(data, size, "tervaly-fuzz-search-results", "Search Results.ovm", &places_find);
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_palette_menu_reader_ready();
    return fuzz_search_results_one(data, size);
}
#endif
