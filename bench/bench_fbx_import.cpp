// Importing an FBX file through the fbx_import plug-in, as File > Open… does ('IMPA' to
// the filter of the binary format): one figure of 31 joints in a binary tree, its take
// keyed on every one of 10,000 frames, written by our own FBX layer. Beside it, assimp
// reading the same file as a separate process, when assimp is installed. Throughput is
// in joint-frames (one joint's rotation at one frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fbx.h"
#include "fbx_import_host.h"
#include "stw_status_window.h"
#include "tv_types.h"

namespace fs = std::filesystem;

namespace {

constexpr int kJoints = 31;
constexpr int kFrames = 10000;

// The run's folder in the temporary directory, removed with everything in it when the
// run ends.
struct BenchFolder {
    std::string path;
    BenchFolder()
    {
        path = (fs::temp_directory_path() / "tervaly-bench-fbx-import-XXXXXX").string();
        if (!mkdtemp(path.data())) std::abort();
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string bench_folder()
{
    static const BenchFolder folder;
    return folder.path;
}

double angle_at(int joint, int frame, int axis)
{
    return 40.0 * std::sin(0.01 * frame + joint + 0.7 * axis);
}

// The scene: joints j0…j30, each 10 units from its parent, every frame keyed at 30 a
// second on all three rotation curves.
std::string fixture_file()
{
    static const std::string path = [] {
        fbx::Scene scene;
        scene.create_take("Take 001");
        fbx::SceneNode* nodes[kJoints];
        for (int j = 0; j < kJoints; ++j) {
            nodes[j] = scene.create_node("j" + std::to_string(j));
            nodes[j]->attribute = scene.create_skeleton("");
            (j == 0 ? scene.root() : nodes[(j - 1) / 2])->add_child(nodes[j]);
            nodes[j]->set_default_translation(j == 0 ? 0.0 : (j % 2 ? 2.44 : -2.44), j == 0 ? 0.0 : 10.0, 0.0);
            fbx::TakeCurves* curves = nodes[j]->take_curves("Take 001", true);
            const char* axes[3] = {"X", "Y", "Z"};
            for (int a = 0; a < 3; ++a) {
                fbx::Curve* curve = curves->rotation.curve(axes[a], true);
                for (int f = 0; f < kFrames; ++f)
                    curve->add_key(fbx::seconds_to_ticks(f / 30.0), angle_at(j, f, a), fbx::Interpolation::linear);
            }
        }
        const std::string file = bench_folder() + "/tree.fbx";
        fbx::Exporter exporter;
        exporter.set_file_format(0);
        if (!exporter.initialize(file) || !exporter.export_scene(scene, nullptr)) std::abort();
        return file;
    }();
    return path;
}

void BM_FbxImportEveryFrame(benchmark::State& state)
{
    const std::string path = fixture_file();
    static const bool started = fbx_import_host_start(bench_folder());
    if (!started) {
        state.SkipWithError("the import plug-in did not register");
        return;
    }
    // The import alone is measured: no status window.
    stw_status_mode_set(0);
    for (auto _ : state) {
        int32_t document = -1;
        const int32_t answer = fbx_import_file(path, int32_t(fourcc("FBX0")), &document);
        state.PauseTiming();
        fbx_import_documents_dispose();
        state.ResumeTiming();
        if (answer != 0 || document < 0) {
            state.SkipWithError(("import answered " + std::to_string(answer)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kJoints * kFrames);
    state.counters["joint_frames"] = kJoints * kFrames;
}
BENCHMARK(BM_FbxImportEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// assimp reading the same file and printing its summary; skipped when it is not
// installed or cannot read the file.
void BM_AssimpInfoSameFile(benchmark::State& state)
{
    const std::string path = fixture_file();
    if (std::system("command -v assimp > /dev/null") != 0) {
        state.SkipWithError("assimp is not installed");
        return;
    }
    const std::string command = "assimp info '" + path + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("assimp could not read the file");
            break;
        }
    state.SetItemsProcessed(state.iterations() * kJoints * kFrames);
}
BENCHMARK(BM_AssimpInfoSameFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
