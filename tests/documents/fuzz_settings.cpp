// The fuzz targets of the settings files read at start-up: the preferences file and the
// resume file. Whatever their bytes, start-up goes on: a damaged file is kept aside
// with a notice and the defaults take its place; what is read must be usable by every
// accessor without checking again, and closing gives back every byte taken.
//
// Built as libFuzzer targets with clang (TV_FUZZ): fuzz_preferences and
// fuzz_resume_file; the ordinary test build replays the corpora in
// tests/documents/data through the functions.
#include "fuzz_settings.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "dc_documents.h"
#include "dc_resume.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tv_assert.h"

namespace {

const std::string& fuzz_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tervaly-fuzz-settings-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Empties the folder and writes the one file: a document header of the kind, then the bytes.
bool settings_file_write(const std::string& name, int16_t kind, const uint8_t* data, size_t size)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    FILE* file = std::fopen((fuzz_folder() + "/" + name).c_str(), "wb");
    if (!file) return false;
    unsigned char header[DC_FILE_HEADER_SIZE] = {};
    header[2] = uint8_t(uint16_t(kind) >> 8);
    header[3] = uint8_t(kind);
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && written;
}

FM_FILE_IDENTIFIER_TYPE file_in_folder(const std::string& name)
{
    FM_FILE_IDENTIFIER_TYPE file {};
    fm_file_identifier_from_path_f(&file, (fuzz_folder() + "/" + name).c_str());
    return file;
}

void documents_close()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    em_error_reset();
}

// Runs the reading twice when memory stays after the first: what a first use builds
// once and keeps is no leak, but the second reading of the same bytes must give back
// everything it takes.
template <typename Read>
void read_without_leaving_memory(Read read)
{
    int64_t live = mm_test_live_bytes_get();
    read();
    if (mm_test_live_bytes_get() != live) {
        live = mm_test_live_bytes_get();
        read();
    }
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
}

std::string preferences_file_name()
{
    char name[256] = "";
    st_string_get_f(name, RSC_TEXT_PREFERENCES_FILE);
    return name;
}

void preferences_walk()
{
    DT_DATA_HEADER_TYPE_STRUCT** general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    TV_ASSERT(general && (*general)->size >= int32_t(sizeof(PF_PREFERENCES_TYPE)),
              "the preferences started without a whole general record");
    const double units = pf_preferences_units_get_f();
    TV_ASSERT(std::isfinite(units) && units != 0.0, "the preferences started with unusable units");
    char name[256];
    pf_preferences_units_name_get_f(name);
    DT_DATA_HEADER_TYPE_STRUCT** directory = pf_preferences_directory_hndl_get_f();
    TV_ASSERT(directory != nullptr, "the preferences started without their directory");
    for (int32_t i = 0; i < dt_data_element_count_get_f(directory); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_get_f(directory, i);
        if (!record) continue;
        char block[256];
        pf_preferences_data_get_f(dt_data_kind_get_f(record), block, int32_t(sizeof block));
        em_error_reset();
    }
    pf_preferences_recent_places_directory_hndl_get_or_create_f();
    em_error_reset();
}

} // namespace

int fuzz_preferences_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    const std::string name = preferences_file_name();
    TV_ASSERT(!name.empty(), "the preferences file has no name");
    rf_resume_file_identifier = file_in_folder("Resume");
    read_without_leaving_memory([&] {
        if (!settings_file_write(name, DC_DOCUMENT_KIND_PREFERENCES, data, size)) return;
        TV_ASSERT(pf_preferences_initialize_e() == 0, "a preferences file stopped the start");
        preferences_walk();
        documents_close();
    });
    return 0;
}

int fuzz_resume_file_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    rf_resume_file_identifier = file_in_folder("Resume");
    // Nothing the list names is opened by kind: the reader is what is tried here, and
    // the documents it names are whatever the bytes point at.
    const int16_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
    read_without_leaving_memory([&] {
        if (!settings_file_write("Resume", DC_DOCUMENT_KIND_RESUME, data, size)) return;
        FM_FILE_IDENTIFIER_TYPE file = file_in_folder("Resume");
        rf_resume_file_open_e(&file, int16_t(sizeof kinds / sizeof kinds[0]), kinds);
        TV_ASSERT(rf_resume_file_document_id == DC_DOCUMENT_NONE, "the resume file stayed open");
        documents_close();
    });
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include "fp_file_path.h"
#include "rm_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setenv("TERVALY_RESOURCE_DIR", TV_TEST_RESOURCE_DIR, 1);
        TV_ASSERT(!rm_program_resource_files_open_e(), "the resource files did not open");
        mm_memory_mgr_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        em_error_reset();
        return true;
    }();
    (void)ready;
#if defined(TV_FUZZ_PREFERENCES)
    return fuzz_preferences_one(data, size);
#else
    return fuzz_resume_file_one(data, size);
#endif
}
#endif
