// The whole BVH import (text read, skeleton, bones, joint map, one whole-pose key per
// frame) of a 1 MB motion in the layout of the public motion-capture library files: 31
// joints, a six-channel root and ZYX joints, 120 frames a second; and of a 150 MB one of
// the same layout, far larger than the processor's caches. Each is read twice: by the
// plug-in alone ('IMPA', no progress window), and as the program opens an animation
// file (the registry's probable-format call, the dance settled after it) with its
// progress window shown and drawn by the headless window layer. Beside each, assimp's
// "info" command on the same file, run as a process. All report bytes a second. The
// files live in a folder of the temporary directory that goes with the run.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "amf_animation_file.h"
#include "bench_bvh_motion.h"
#include "bvh_test_host.h"
#include "ctl_control_class.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "stw_status_window.h"
#include "vw_view_window.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSmallBytes = 1 << 20;
constexpr size_t kLargeBytes = 150000000;

// Frames of smooth made-up motion until the text holds `target` bytes; the same bytes
// every run.
std::string motion_text(size_t target)
{
    const std::string hierarchy = bench_bvh_hierarchy();
    std::string frames;
    int count = 0;
    while (hierarchy.size() + frames.size() + 64 < target) frames += bench_bvh_frame_line(count++);
    return bench_bvh_motion_text(hierarchy, count, frames);
}

struct bench_file {
    std::string root;
    std::string path;
    int64_t bytes = 0;
    // The folder goes with the run, host folder and all.
    ~bench_file()
    {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
};

constexpr char kFolderPrefix[] = "bench_bvh_import_";

// A run cut short (interrupted, or killed by a time limit) never reaches the
// destructor above and leaves its folder behind, 150 MB with the large file: the
// folders of runs whose process is gone are removed here. A folder whose process
// number is alive again is left alone.
void dead_runs_folders_remove()
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), &end, 10);
        if (pid <= 0 || *end != '_' || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

// The file of `target` bytes, written at its first use.
const bench_file& file_get(size_t target)
{
    static bench_file small, large;
    bench_file& f = target == kSmallBytes ? small : large;
    if (f.root.empty()) {
        static const bool swept = (dead_runs_folders_remove(), true);
        (void)swept;
        f.root = (fs::temp_directory_path() /
                  (kFolderPrefix + std::to_string(::getpid()) + "_" + std::to_string(target)))
                     .string();
        fs::create_directories(f.root);
        f.path = f.root + "/cmu_layout.bvh";
        const std::string text = motion_text(target);
        std::ofstream(f.path, std::ios::binary) << text;
        f.bytes = int64_t(text.size());
    }
    return f;
}

// The benchmark ends with what failed and the error stack's message.
void skip_with_error_stack(benchmark::State& state, const std::string& what)
{
    char message[512] = "";
    em_error_message_get(message, int16_t(sizeof message));
    state.SkipWithError((what + message).c_str());
}

// The host as far as an import needs it; false (the benchmark skipped) when it cannot be.
bool host_start(benchmark::State& state, const bench_file& f)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERVALY_RESOURCE_DIR", TV_BENCH_RESOURCE_DIR, 0);
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) {
        state.SkipWithError("the program's resource files could not be opened");
        return false;
    }
    if (!bvh_test_host_start(f.root + "/host")) {
        state.SkipWithError("the BVH plug-in did not register");
        return false;
    }
    return true;
}

void BM_BvhImportThroughIMPA(benchmark::State& state)
{
    const bench_file& f = file_get(size_t(state.range(0)));
    if (!host_start(state, f)) return;
    stw_status_mode_set(0);
    FM_FILE_IDENTIFIER_TYPE file {};
    fm_file_identifier_from_path_f(&file, f.path.c_str());
    for (auto _ : state) {
        em_error_reset();
        int32_t document = -1;
        const int32_t answer = flt_filter_load_and_call_f(4, int32_t(fourcc("BVHF")), int32_t(fourcc("IMPA")), nullptr,
                                                          &file, &document, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (answer != 0 || document < 0) {
            skip_with_error_stack(state, "the import failed (" + std::to_string(answer) + "): ");
            break;
        }
        state.PauseTiming();
        bvh_test_documents_dispose();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    bvh_test_host_stop();
}
BENCHMARK(BM_BvhImportThroughIMPA)->Arg(kSmallBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BvhImportThroughIMPA)->Arg(kLargeBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// As File > Open reads an animation file: the registry finds the format, the plug-in
// imports with its progress window on the (headless) screen, and the dance is settled.
// The dance's own windows are not opened: what they cost does not grow with the file.
void BM_BvhOpenWithProgressWindow(benchmark::State& state)
{
    const bench_file& f = file_get(size_t(state.range(0)));
    if (!host_start(state, f)) return;
    pl::start(0, nullptr);
    vw_view_window_hooks_install();
    ctl_template_hooks_install();
    en_active_set(1);
    en_appearance_version = 0x0110;
    en_dialog_item_scale_x = 1.0f;
    en_dialog_item_scale_y = 1.0f;
    stw_status_mode_set(1);
    FM_FILE_IDENTIFIER_TYPE file {};
    fm_file_identifier_from_path_f(&file, f.path.c_str());
    for (auto _ : state) {
        em_error_reset();
        const int32_t document = amf_animation_file_read_using_filter_f(&file, 1, 1);
        if (document == DC_DOCUMENT_NONE || em_error_occurred_f()) {
            skip_with_error_stack(state, "the open failed: ");
            break;
        }
        state.PauseTiming();
        bvh_test_documents_dispose();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
    stw_status_mode_set(0);
    bvh_test_host_stop();
}
BENCHMARK(BM_BvhOpenWithProgressWindow)->Arg(kSmallBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BvhOpenWithProgressWindow)->Arg(kLargeBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AssimpInfoProcess(benchmark::State& state)
{
    const bench_file& f = file_get(size_t(state.range(0)));
    if (std::system("command -v assimp > /dev/null") != 0) {
        state.SkipWithError("assimp is not installed");
        return;
    }
    const std::string command = "assimp info '" + f.path + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("assimp failed on the file");
            break;
        }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}
BENCHMARK(BM_AssimpInfoProcess)->Arg(kSmallBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssimpInfoProcess)->Arg(kLargeBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
