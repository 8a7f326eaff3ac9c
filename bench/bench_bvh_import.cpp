// The whole BVH import (text read, skeleton, bones, joint map, one whole-pose key per
// frame) of a 1 MB motion in the layout of the public motion-capture library files: 31
// joints, a six-channel root and ZYX joints, 120 frames a second; and of a 150 MB one of
// the same layout, far larger than the processor's caches. Beside each, assimp's "info"
// command on the same file, run as a process. All report bytes a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bvh_test_host.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "stw_status_window.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSmallBytes = 1 << 20;
constexpr size_t kLargeBytes = 150000000;

struct joint_row {
    const char* name;
    int parent;
    float offset[3];
};
// The 31 joints of the library's skeleton, parents before children.
constexpr joint_row kJoints[] = {
    {"Hips", -1, {0, 0, 0}},
    {"LHipJoint", 0, {0, 0, 0}},         {"LeftUpLeg", 1, {1.36f, -1.79f, 0.84f}},
    {"LeftLeg", 2, {2.44f, -6.72f, 0}},  {"LeftFoot", 3, {2.56f, -7.03f, 0}},
    {"LeftToeBase", 4, {0.16f, -0.45f, 2.17f}},
    {"RHipJoint", 0, {0, 0, 0}},         {"RightUpLeg", 6, {-1.31f, -1.79f, 0.84f}},
    {"RightLeg", 7, {-2.54f, -6.98f, 0}}, {"RightFoot", 8, {-2.57f, -7.06f, 0}},
    {"RightToeBase", 9, {-0.15f, -0.41f, 2.25f}},
    {"LowerBack", 0, {0, 0, 0}},         {"Spine", 11, {0.03f, 2.04f, -0.16f}},
    {"Spine1", 12, {0.06f, 2.06f, -0.05f}}, {"Neck", 13, {0, 0, 0}},
    {"Neck1", 14, {-0.01f, 1.76f, 0.18f}}, {"Head", 15, {-0.03f, 1.77f, -0.04f}},
    {"LeftShoulder", 13, {0, 0, 0}},     {"LeftArm", 17, {3.54f, 0.9f, -0.3f}},
    {"LeftForeArm", 18, {4.99f, 0, 0}},  {"LeftHand", 19, {3.31f, 0, 0}},
    {"LeftFingerBase", 20, {0, 0, 0}},   {"LeftHandIndex1", 21, {0.71f, 0, 0}},
    {"LThumb", 20, {0, 0, 0}},
    {"RightShoulder", 13, {0, 0, 0}},    {"RightArm", 24, {-3.21f, 0.9f, -0.33f}},
    {"RightForeArm", 25, {-5.07f, 0, 0}}, {"RightHand", 26, {-3.37f, 0, 0}},
    {"RightFingerBase", 27, {0, 0, 0}},  {"RightHandIndex1", 28, {-0.72f, 0, 0}},
    {"RThumb", 27, {0, 0, 0}},
};
constexpr int kJointCount = int(sizeof kJoints / sizeof kJoints[0]);
static_assert(kJointCount == 31);

void hierarchy_write(std::string& t, int joint, int depth)
{
    const std::string indent(size_t(depth), '\t');
    char line[160];
    t += indent + (joint == 0 ? "ROOT " : "JOINT ") + kJoints[joint].name + "\n" + indent + "{\n";
    std::snprintf(line, sizeof line, "%s\tOFFSET %.5f %.5f %.5f\n", indent.c_str(), kJoints[joint].offset[0],
                  kJoints[joint].offset[1], kJoints[joint].offset[2]);
    t += line;
    t += indent + (joint == 0 ? "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation\n"
                              : "\tCHANNELS 3 Zrotation Yrotation Xrotation\n");
    bool children = false;
    for (int c = joint + 1; c < kJointCount; ++c)
        if (kJoints[c].parent == joint) {
            hierarchy_write(t, c, depth + 1);
            children = true;
        }
    if (!children) t += indent + "\tEnd Site\n" + indent + "\t{\n" + indent + "\t\tOFFSET 0 1 0\n" + indent + "\t}\n";
    t += indent + "}\n";
}

// Frames of smooth made-up motion until the text holds `target` bytes; the same bytes
// every run.
std::string motion_text(size_t target)
{
    std::string hierarchy = "HIERARCHY\n";
    hierarchy_write(hierarchy, 0, 0);
    std::string frames;
    int count = 0;
    char value[32];
    while (hierarchy.size() + frames.size() + 64 < target) {
        const double t = count / 120.0;
        std::snprintf(value, sizeof value, "%.4f %.4f %.4f", 10 * std::sin(t), 17 + std::sin(3 * t), 5 * t);
        frames += value;
        for (int j = 0; j < kJointCount; ++j)
            for (int c = 0; c < 3; ++c) {
                std::snprintf(value, sizeof value, " %.4f", 35 * std::sin(2 * t + 0.4 * j + 1.1 * c));
                frames += value;
            }
        frames += "\n";
        ++count;
    }
    return hierarchy + "MOTION\nFrames: " + std::to_string(count) + "\nFrame Time: 0.00833333\n" + frames;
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

// The file of `target` bytes, written at its first use.
const bench_file& file_get(size_t target)
{
    static bench_file small, large;
    bench_file& f = target == kSmallBytes ? small : large;
    if (f.root.empty()) {
        f.root = (fs::temp_directory_path() /
                  ("bench_bvh_import_" + std::to_string(::getpid()) + "_" + std::to_string(target)))
                     .string();
        fs::create_directories(f.root);
        f.path = f.root + "/cmu_layout.bvh";
        const std::string text = motion_text(target);
        std::ofstream(f.path, std::ios::binary) << text;
        f.bytes = int64_t(text.size());
    }
    return f;
}

void BM_BvhImportThroughIMPA(benchmark::State& state)
{
    const bench_file& f = file_get(size_t(state.range(0)));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERVALY_RESOURCE_DIR", TV_BENCH_RESOURCE_DIR, 0);
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) {
        state.SkipWithError("the program's resource files could not be opened");
        return;
    }
    stw_status_mode_set(0);
    if (!bvh_test_host_start(f.root + "/host")) {
        state.SkipWithError("the BVH plug-in did not register");
        return;
    }
    FM_FILE_IDENTIFIER_TYPE file {};
    fm_file_identifier_from_path_f(&file, f.path.c_str());
    for (auto _ : state) {
        em_error_reset();
        int32_t document = -1;
        const int32_t answer = flt_filter_load_and_call_f(4, int32_t(fourcc("BVHF")), int32_t(fourcc("IMPA")), nullptr,
                                                          &file, &document, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (answer != 0 || document < 0) {
            char reason[512];
            std::snprintf(reason, sizeof reason, "the import failed (%d): ", int(answer));
            em_error_message_get(reason + std::strlen(reason), int16_t(sizeof reason - std::strlen(reason)));
            state.SkipWithError(reason);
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
