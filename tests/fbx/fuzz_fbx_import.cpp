// The fuzz target of the FBX import: any bytes are first read by the FBX layer (the tree
// and the scene, written and read back), then imported whole through the plug-in as a
// file the user opens. An import either gives a dance or answers with an error on the
// stack and leaves no document behind; it never crashes.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test builds replay the
// corpus in tests/fbx/data/fuzz_fbx through fuzz_fbx_scene_one and fuzz_fbx_import_one.
#include "fuzz_fbx_import.h"

#include <array>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fbx_import_host.h"
#include "fm_files.h"
#include "plugin_test_host.h"
#include "tv_assert.h"
#include "tv_types.h"

namespace {

// The import of the input just written to the file the identifier names, and its checks:
// see fuzz_fbx_import_one.
int fuzz_fbx_import_written(const FM_FILE_IDENTIFIER_TYPE& file)
{
    const std::array<bool, DC_DOCUMENT_COUNT> open_before = plugin_test_host_open_documents();
    // The plug-in reads the file in the format its bytes have, whichever of its two
    // formats the registry calls.
    int32_t document = -99;
    const int32_t answer = fbx_import_file_at(file, int32_t(fourcc("FBX0")), &document);
    TV_ASSERT(answer == 0 || answer == 2 || answer == 3, "the import gave an unknown answer");
    const std::array<bool, DC_DOCUMENT_COUNT> open_after = plugin_test_host_open_documents();
    if (answer == 0) {
        TV_ASSERT(document >= 0 && dc_document_hndl_get_f(document) &&
                      dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE,
                  "a finished import gave no dance");
    } else {
        TV_ASSERT(document == -1, "a failed import left a document word");
        TV_ASSERT(answer == 2 || em_error_count_get_f() > 0, "a failed import gave no reason");
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            TV_ASSERT(!open_after[size_t(id)] || dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_DANCE,
                      "a failed import left a dance open");
    }
    plugin_test_host_documents_dispose_new(open_before, open_after);
    em_error_reset();
    return 0;
}

} // namespace

int fuzz_fbx_import_one(const std::string& root, const uint8_t* data, size_t size)
{
    const std::string path = root + "/fuzz.fbx";
    TV_ASSERT(plugin_test_host_bytes_write(path, data, size), "the fuzz input could not be written");
    FM_FILE_IDENTIFIER_TYPE file {};
    TV_ASSERT(fm_file_identifier_from_path_f(&file, path.c_str()), "the input file has no identifier");
    return fuzz_fbx_import_written(file);
}

#ifdef TV_FUZZ_ENTRY
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "fbx.h"
#include "flt_filters.h"
#include "fuzz_fbx_scene.h"
#include "stw_status_window.h"

// Two targets are built from this file, one for each of the layer's readers:
// TV_FUZZ_FBX_FORMAT is 0 for the binary reader, 1 for the text reader.
#ifndef TV_FUZZ_FBX_FORMAT
#error "TV_FUZZ_FBX_FORMAT names the reader the target fuzzes"
#endif

namespace {

std::string g_root;
std::vector<uint8_t> g_input;
// The input file, open for the whole run, and its identifier: forming the identifier
// from the path looked the folder up again for each input, and opening and emptying the
// file each time took more than writing it.
FM_FILE_IDENTIFIER_TYPE g_file {};
int g_fd = -1;

constexpr fbx::FileFormat kFormat = TV_FUZZ_FBX_FORMAT == 0 ? fbx::FileFormat::binary : fbx::FileFormat::ascii;

// The opening of a file of the target's format: a binary 7.4 header, or the comment a
// text file starts with.
const std::string& format_opening()
{
    static const std::string opening = kFormat == fbx::FileFormat::binary
                                           ? std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0", 27)
                                           : std::string("; FBX 7.4.0 project file\n");
    return opening;
}

} // namespace

// The host starts before the fuzzer does, with the plug-in's code loaded for good, so
// that the fuzzer sees the plug-in's coverage from the first input on. The inputs are
// written to a folder in memory when there is one, so that a run writes nothing to disk.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path base = fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_root = (base / ("fuzz_fbx_" + std::to_string(getpid()))).string();
    fs::create_directories(g_root);
    // The folder holds the program's files (a few megabytes, in memory under /dev/shm):
    // they go when the run ends.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    });
    TV_ASSERT(plugin_test_host_program_prepare(g_root, TV_TEST_RESOURCE_DIR), "the resource files did not open");
    TV_ASSERT(plugin_test_host_plugin_pin(g_root, {TV_TEST_FBX_PLUGIN, "fbx_import.so"}),
              "the FBX import plug-in did not load");
    TV_ASSERT(fbx_import_host_start(g_root), "the FBX import plug-in did not register");
    // The filter stays loaded for the whole run, as in the BVH target: each import's load
    // then only counts, where binding the plug-in and reading its resource file again
    // took over a quarter of an input's time, none of it in the readers.
    TV_ASSERT(flt_filter_load_f(4, int32_t(fourcc("FBX0"))), "the FBX filter did not load");
    // No progress window: each input's window left repaint requests and a drawing port
    // behind until an event loop ran, which a fuzz run never does, so the fuzzer counted
    // every import as leaking and spent its time scanning for leaks.
    stw_status_mode_set(0);
    const std::string path = g_root + "/fuzz.fbx";
    TV_ASSERT(plugin_test_host_bytes_write(path, nullptr, 0), "the input file could not be made");
    TV_ASSERT(fm_file_identifier_from_path_f(&g_file, path.c_str()), "the input file has no identifier");
    g_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    TV_ASSERT(g_fd >= 0, "the input file did not open");
    return 0;
}

// Bytes that are not a file of the target's format get its opening in front, so that
// every run is spent in the target's own reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fbx::detect_format(data, size) != kFormat) {
        const std::string& opening = format_opening();
        g_input.assign(opening.begin(), opening.end());
        g_input.insert(g_input.end(), data, data + size);
        data = g_input.data();
        size = g_input.size();
    }
    fuzz_fbx_scene_one(data, size);
    TV_ASSERT(plugin_test_host_bytes_put(g_fd, data, size), "the fuzz input could not be written");
    fuzz_fbx_import_written(g_file);
    // The messages the import showed are kept for the tests that read them; a fuzz run
    // reads none, and a list that grows with every input makes each run look like a
    // leak to the fuzzer, which then scans the whole heap after it.
    fbx_import_shown_messages();
    return 0;
}
#endif
