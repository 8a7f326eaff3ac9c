// Converting a folder of motion files to the program's own dance format through the
// batch conversion: 100-frame motions of the 31-joint library layout, each file read by
// the BVH plug-in (loaded and bound for each file, as a batch does) and saved as a
// dance. Reports files a second; a batch should do at least 20.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_bvh_motion.h"
#include "bvh_test_host.h"
#include "ef_convert_directory_files.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "stw_status_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20;
constexpr int kFrames = 100;

void BM_BatchConvertBvhFolderToDances(benchmark::State& state)
{
    const std::string root = (fs::temp_directory_path() / ("bench_batch_" + std::to_string(::getpid()))).string();
    const std::string source = root + "/motions", destination = root + "/dances";
    fs::create_directories(source);
    const std::string text = bench_bvh_motion_text(kFrames);
    for (int i = 0; i < kFiles; ++i) std::ofstream(source + "/take_" + std::to_string(i) + ".bvh") << text;

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERVALY_RESOURCE_DIR", TV_BENCH_RESOURCE_DIR, 0);
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) {
        state.SkipWithError("the program's resource files could not be opened");
        return;
    }
    stw_status_mode_set(0);
    if (!bvh_test_host_start(root + "/host")) {
        state.SkipWithError("the BVH plug-in did not register");
        return;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = ef_export_file_options_directory_create_f();
    FM_FILE_IDENTIFIER_TYPE from{}, to{};
    fm_file_identifier_from_path_f(&from, source.c_str());
    fm_file_identifier_from_path_f(&to, destination.c_str());
    ef_convert_replace_ask = [](const char*) -> int16_t { return EF_REPLACE_ALL; };
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        em_error_reset();
        state.ResumeTiming();
        ef_convert_directory_files_f(&from, int32_t(fourcc("****")), &to, 0, settings, false, nullptr, nullptr);
        if (em_error_occurred_f() || ef_error_count != 0) {
            char reason[512] = "the batch failed: ";
            em_error_message_get(reason + 18, int16_t(sizeof reason - 18));
            state.SkipWithError(reason);
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    if (settings) dt_data_dispose(settings);
    bvh_test_host_stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
BENCHMARK(BM_BatchConvertBvhFolderToDances)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
