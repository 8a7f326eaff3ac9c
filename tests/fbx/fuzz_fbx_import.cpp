// The fuzz target of the FBX import: any bytes are first read by the FBX layer (the tree
// and the scene, written and read back), then imported whole through the plug-in as a
// file the user opens. An import either gives a dance or answers with an error on the
// stack and leaves no document behind; it never crashes.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test builds replay the
// corpus in tests/fbx/data/fuzz_fbx through fuzz_fbx_scene_one and fuzz_fbx_import_one.
#include "fuzz_fbx_import.h"

#include <fstream>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fbx_import_host.h"
#include "tv_assert.h"
#include "tv_types.h"

int fuzz_fbx_import_one(const std::string& root, const uint8_t* data, size_t size)
{
    const std::string path = root + "/fuzz.fbx";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        TV_ASSERT(out.good(), "the fuzz input could not be written");
    }
    // The plug-in reads the file in the format its bytes have, whichever of its two
    // formats the registry calls.
    int32_t document = -99;
    const int32_t answer = fbx_import_file(path, int32_t(fourcc("FBX0")), &document);
    TV_ASSERT(answer == 0 || answer == 2 || answer == 3, "the import gave an unknown answer");
    if (answer == 0) {
        TV_ASSERT(document >= 0 && dc_document_hndl_get_f(document) &&
                      dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE,
                  "a finished import gave no dance");
    } else {
        TV_ASSERT(document == -1, "a failed import left a document word");
        TV_ASSERT(answer == 2 || em_error_count_get_f() > 0, "a failed import gave no reason");
        TV_ASSERT(!fbx_import_dance_open(), "a failed import left a dance open");
    }
    fbx_import_documents_dispose();
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "fbx.h"
#include "flt_filters.h"
#include "fuzz_fbx_scene.h"
#include "plugin_test_host.h"
#include "stw_status_window.h"

// Two targets are built from this file, one for each of the layer's readers:
// TV_FUZZ_FBX_FORMAT is 0 for the binary reader, 1 for the text reader.
#ifndef TV_FUZZ_FBX_FORMAT
#error "TV_FUZZ_FBX_FORMAT names the reader the target fuzzes"
#endif

namespace {

std::string g_root;
std::vector<uint8_t> g_input;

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
    fuzz_fbx_import_one(g_root, data, size);
    // The messages the import showed are kept for the tests that read them; a fuzz run
    // reads none, and a list that grows with every input makes each run look like a
    // leak to the fuzzer, which then scans the whole heap after it.
    fbx_import_shown_messages();
    return 0;
}
#endif
