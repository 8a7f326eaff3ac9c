// The BVH export of a 60-joint figure keyed on every one of 10,000 frames, through the
// plug-in as the program loads it: joint-frames written a second and bytes a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "anm_animation_api.h"
#include "bvh_test_host.h"
#include "dt_data.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "stw_status_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kJoints = 60;
constexpr int kFrames = 10000;

// A chain of 60 joints, every joint turning a little differently on every frame.
std::string motion_text()
{
    std::string t = "HIERARCHY\nROOT J0\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                    "Xrotation Yrotation\n";
    // Each block leaves its brace open, so the next joint lands inside it and becomes its child.
    // The 59 braces opened here are closed after the End Site, and one more closes the root's.
    for (int j = 1; j < kJoints; ++j)
        t += "JOINT J" + std::to_string(j) + "\n{\nOFFSET 0 2 0.5\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    t += "End Site\n{\nOFFSET 0 1 0\n}\n";
    for (int j = 1; j < kJoints; ++j) t += "}\n";
    t += "}\nMOTION\nFrames: " + std::to_string(kFrames) + "\nFrame Time: 0.033333\n";
    char value[32];
    for (int f = 0; f < kFrames; ++f) {
        // The root's three positions come first, as its CHANNELS line lists them; 60 x 3 rotations
        // follow, making 183 values a line.
        t += "0 30 0 ";
        for (int j = 0; j < kJoints; ++j) {
            for (int c = 0; c < 3; ++c) {
                // The phase moves 0.01 radian a frame, so an angle changes by at most 0.4 degrees
                // between frames, while the joint and channel terms keep the curves apart.
                std::snprintf(value, sizeof value, "%.3f ", 40.0 * std::sin(0.01 * f + 0.3 * j + c));
                t += value;
            }
        }
        t += "\n";
    }
    return t;
}

void BM_BvhExport(benchmark::State& state)
{
    const std::string root = (fs::temp_directory_path() / ("bench_bvh_" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERVALY_RESOURCE_DIR", TV_BENCH_RESOURCE_DIR, 0);
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) {
        state.SkipWithError("the program's resource files could not be opened");
        return;
    }
    // No progress windows: the measure is the writing.
    stw_status_mode_set(0);
    if (!bvh_test_host_start(root, true)) {
        state.SkipWithError("the BVH plug-ins did not register");
        return;
    }
    int32_t document = -1;
    const int32_t answer = bvh_test_import(root + "/source.bvh", motion_text(), &document);
    if (answer != 0) {
        char reason[512];
        std::snprintf(reason, sizeof reason, "the source motion did not import (%d): ", int(answer));
        // The error text goes in behind the prefix, with the size cut to what is left of the 512
        // bytes.
        em_error_message_get(reason + std::strlen(reason), int16_t(sizeof reason - std::strlen(reason)));
        state.SkipWithError(reason);
        return;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(document);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    ef_export_file_options_hndl_initialize(options, document, -1);
    // Fetched again after the initialize, so the range is written through the handle the directory
    // holds now. Frames count from 0, so 0 to 9999 spans all 10,000.
    options = ef_export_file_options_hndl_get_f(directory);
    (*options)->all_frames = 0;
    (*options)->start_frame = 0;
    (*options)->end_frame = kFrames - 1;
    FM_FILE_IDENTIFIER_TYPE file {};
    fm_file_identifier_from_path_f(&file, (root + "/written.bvh").c_str());
    int64_t bytes = 0;
    for (auto _ : state) {
        em_error_reset();
        // A failure breaks rather than returns, so the host is still stopped and the folder
        // removed.
        if (anm_animation_save_as_f(document, &file, int32_t(fourcc("BVHF")), directory) != 0) {
            state.SkipWithError("the export failed");
            break;
        }
        bytes += int64_t(fs::file_size(root + "/written.bvh"));
    }
    // The 600,000 joint-frames of one pass, which the library multiplies by the passes before
    // dividing by the time: 10 passes in 5 seconds give 1.2 million a second. The byte count is
    // already a sum over the passes, hence its plain rate.
    state.counters["joint_frames_per_s"] =
        benchmark::Counter(double(kJoints) * kFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
    bvh_test_host_stop();
    fs::remove_all(root);
}
// Wall-clock time drives the rates, so time spent waiting on the disk counts too.
BENCHMARK(BM_BvhExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
