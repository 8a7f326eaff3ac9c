// Exporting a dance as FBX through the fbx_export plug-in, as File > Export… does: one
// figure of 31 joints over 10,000 frames with every frame keyed (key frames only off),
// and, beside it, assimp writing the same motion as FBX from a BVH file. Throughput is in
// joint-frames (one joint's rotation at one frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include "anm_animation_api.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fbx_export_test_host.h"
#include "fgf_frame_api.h"
#include "sk_skeleton.h"
#include "stw_status_window.h"
#include "skl_skeleton_api.h"
#include "skj_joint_data.h"

namespace fs = std::filesystem;

namespace {

constexpr int kJoints = 31;
constexpr int kFrames = 10000;
// Keys fall on frames 0, 10, … 9990: 1,000 for each joint, while the export covers all 10,000
// frames.
constexpr int kKeyEvery = 10;

std::string bench_folder()
{
    static const std::string folder = [] {
        // mkdtemp writes the unique name over the X's in place, so it needs a writable string that
        // ends in them.
        std::string pattern = (fs::temp_directory_path() / "tervaly-bench-fbx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    // The motion, our file and assimp's come to tens of megabytes a run: gone at exit.
    static const bool removed_at_exit = [] {
        // Registered after the folder string is constructed, so at exit it runs before that string
        // is destroyed and can still read it.
        std::atexit([] {
            // With an error code, a failed removal is reported there instead of being thrown
            // during exit.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)removed_at_exit;
    return folder;
}

// A binary tree of 31 joints, each 10 cm from its parent.
DT_DATA_DIRECTORY_TYPE_STRUCT** tree_skeleton()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int j = 0; j < kJoints; ++j) {
        const int16_t joint = skj_joint_create_f(skeleton);
        // Joints 1 and 2 hang from 0, joints 3 and 4 from 1, and so on. A parent's index is lower
        // than its child's, so it already exists here. 31 joints fill exactly five levels.
        skj_joint_parent_set_e(skeleton, joint, int16_t(j == 0 ? -1 : (j - 1) / 2));
        // One is 16384 units: 1638 comes to about 0.1 and 400 to about 0.0244. The BVH below
        // writes the same child offsets a hundred times larger, as 10 and 2.44, so a change here
        // must be made there too.
        UN_COORD3 units {int16_t(j % 2 ? 400 : -400), int16_t(j == 0 ? 0 : 1638), 0};
        coord3 offset {units.x / 16384.0f, units.y / 16384.0f, units.z / 16384.0f};
        skj_joint_offset_set_e(skeleton, joint, &offset);
        skj_joint_offset_units_set_e(skeleton, joint, &units);
        skj_joint_axis_set_e(skeleton, joint, 1);
        char name[8];
        std::snprintf(name, sizeof name, "j%d", j);
        skj_joint_name_set_e(skeleton, joint, name);
    }
    skl_skeleton_root_set(skeleton, 0);
    sk_skeleton_hndl_edit_end_f(skeleton);
    return skeleton;
}

// The angle in degrees, between -40 and 40. The figure's keys and the BVH channels both come from
// here, which keeps the two motions alike.
double angle_at(int joint, int frame) { return 40.0 * std::sin(0.01 * frame + joint); }

struct dance_fixture {
    intptr_t animation = -1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** options = nullptr;
    std::string bvh;
};

// Made once, on the first call, and shared by both exports. Each fetches it ahead of its timed
// loop, so the set-up does not count.
const dance_fixture& fixture()
{
    static const dance_fixture made = [] {
        dance_fixture d;
        if (!fbx_export_test_host_start(bench_folder())) std::abort();
        // The export alone is measured: no status window.
        stw_status_mode_set(0);
        d.animation = anm_animation_create_f();
        anm_animation_frame_rate_set(d.animation, 30.0f);
        DT_DATA_HEADER_TYPE_STRUCT** figure = anm_animation_figure_add_f(d.animation, tree_skeleton(), 0);
        for (int f = 0; f < kFrames; f += kKeyEvery)
            for (int j = 0; j < kJoints; ++j) {
                // A quaternion takes half the angle, in radians, hence 360 and not 180: 40 degrees
                // gives 0.349, so w is 0.940 and x is 0.342.
                const double half = angle_at(j, f) * 3.14159265358979 / 360.0;
                QUATERNION q {float(std::cos(half)), {float(std::sin(half)), 0, 0}};
                fgf_frame_joint_orientation_set(figure, f, int16_t(j), &q);
            }
        // The last frame is inclusive: 0 to 9999 makes 10,000 frames.
        d.options = fbx_export_test_options_create(FBX_TEST_FORMAT_BINARY, 0, kFrames - 1);
        dtv_data_variable_char_set_f(fbx_export_test_fbx_options_get(d.options, FBX_TEST_FORMAT_BINARY), 2, 0);

        // The same motion as BVH: the joints' turns about X at every frame.
        d.bvh = bench_folder() + "/tree.bvh";
        // The stream is closed when this initialiser returns, so the BVH file is complete before a
        // benchmark uses it.
        std::ofstream out(d.bvh);
        out << "HIERARCHY\n";
        // Writes a joint and then, nested inside its braces, its children. It is a std::function
        // because a lambda held in auto could not call itself by name.
        std::function<void(int, int)> joint = [&](int j, int depth) {
            const std::string tabs(size_t(depth), '\t');
            out << tabs << (j == 0 ? "ROOT" : "JOINT") << " j" << j << "\n" << tabs << "{\n";
            out << tabs << "\tOFFSET " << (j == 0 ? 0 : (j % 2 ? 2.44 : -2.44)) << " " << (j == 0 ? 0 : 10) << " 0\n";
            out << tabs << "\tCHANNELS " << (j == 0 ? "6 Xposition Yposition Zposition " : "3 ")
                << "Zrotation Xrotation Yrotation\n";
            // Joints 0 to 14 have two children and 15 to 30 are leaves. Testing the first child is
            // enough because the tree is full: joint 14 has both 29 and 30.
            if (2 * j + 1 < kJoints) {
                joint(2 * j + 1, depth + 1);
                joint(2 * j + 2, depth + 1);
            } else {
                out << tabs << "\tEnd Site\n" << tabs << "\t{\n" << tabs << "\t\tOFFSET 0 10 0\n" << tabs << "\t}\n";
            }
            out << tabs << "}\n";
        };
        joint(0, 0);
        out << "MOTION\nFrames: " << kFrames << "\nFrame Time: 0.0333333\n";
        // Depth-first order of the channels, as the hierarchy lists them.
        std::vector<int> order;
        // Motion values are matched to joints by position alone, so this walk must take children
        // in the same order as the writer above. It begins 0, 1, 3, 7, 15, 16, 8; plain index
        // order would give joint 3 the angles of joint 2.
        std::function<void(int)> visit = [&](int j) {
            order.push_back(j);
            if (2 * j + 1 < kJoints) {
                visit(2 * j + 1);
                visit(2 * j + 2);
            }
        };
        visit(0);
        for (int f = 0; f < kFrames; ++f) {
            // The root's position comes first, then three angles a joint in the declared Z, X, Y
            // order with only X turning: 3 + 31 × 3 = 96 numbers a line.
            out << "0 0 0";
            for (int j : order) out << " 0 " << angle_at(j, f) << " 0";
            out << "\n";
        }
        return d;
    }();
    return made;
}

void BM_FbxExportEveryFrame(benchmark::State& state)
{
    const dance_fixture& d = fixture();
    const std::string path = bench_folder() + "/ours.fbx";
    for (auto _ : state) {
        // Every pass writes to the same path, so the files do not pile up. Any answer but 0 ends
        // the run with the export's error text.
        const int32_t answer = fbx_export_test_export(int32_t(d.animation), path, d.options);
        if (answer != 0) {
            state.SkipWithError(("export answered " + std::to_string(answer) + ": " + fbx_export_test_error_text()).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kJoints * kFrames);
    state.counters["joint_frames"] = kJoints * kFrames;
}
BENCHMARK(BM_FbxExportEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AssimpExportSameMotion(benchmark::State& state)
{
    const dance_fixture& d = fixture();
    if (std::system("command -v assimp > /dev/null") != 0) {
        state.SkipWithError("assimp is not installed");
        return;
    }
    // One pass covers starting the process, reading the BVH and writing the FBX, so it is not a
    // measure of the writing alone.
    const std::string command = "assimp export '" + d.bvh + "' '" + bench_folder() + "/theirs.fbx' -ffbx > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("assimp failed");
    state.SetItemsProcessed(state.iterations() * kJoints * kFrames);
}
// Wall-clock time is needed here: the work happens in a child process, whose processor time is not
// counted as this one's.
BENCHMARK(BM_AssimpExportSameMotion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
