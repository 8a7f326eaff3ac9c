// Reading FBX files into the scene model: a binary 7.4 file of about 20 MB with
// compressed arrays (a dense skinned mesh and a take of 60 joints over 600 frames),
// read from memory into the tree and then the scene. Throughput is in bytes of file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fbx.h"

namespace {

constexpr int grid = 900;         // grid × grid control points
constexpr int joints = 60;
constexpr int frames = 600;

// A rippled grid, skinned in bands to a chain of joints that wave over the take.
void build_scene(fbx::Scene& scene)
{
    fbx::SceneNode* parent = scene.root();
    // Keeps the nodes in joint order, so that the skin's clusters further down can link band j to
    // joint j.
    std::vector<fbx::SceneNode*> chain;
    fbx::Take* take = scene.create_take("Wave");
    // The take lasts 600 / 30 = 20 seconds, one frame past the last key at 599 / 30.
    take->stop = fbx::seconds_to_ticks(frames / 30.0);
    for (int j = 0; j < joints; ++j) {
        fbx::SceneNode* joint = scene.create_node("joint" + std::to_string(j));
        fbx::Skeleton* bone = scene.create_skeleton("");
        bone->skeleton_type = j == 0 ? fbx::SkeletonType::root : fbx::SkeletonType::limb_node;
        joint->attribute = bone;
        joint->set_default_translation(0, 2, 0);
        parent->add_child(joint);
        // Each joint becomes the parent of the next, which makes one chain 60 deep rather than 60
        // children of the root.
        parent = joint;
        chain.push_back(joint);
        for (const char* axis : {"X", "Y", "Z"}) {
            fbx::Curve* curve = joint->take_curves("Wave", true)->rotation.curve(axis, true);
            // The character code of the axis letter serves as a phase: X, Y and Z follow each
            // other by one radian, so a joint's three curves differ. In all there are 60 × 3 × 600
            // = 108,000 keys.
            for (int f = 0; f < frames; ++f)
                curve->add_key(fbx::seconds_to_ticks(f / 30.0), 20.0 * std::sin(0.05 * f + j + axis[0]),
                               fbx::Interpolation::linear);
        }
    }
    fbx::Mesh* mesh = scene.create_mesh("skin");
    mesh->init_control_points(size_t(grid) * grid);
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x) {
            // Points are stored row by row, three doubles each: x = 2, y = 1 is point 902 and
            // starts at double 2706. The polygons and clusters below use the same y * grid + x
            // numbering.
            double* p = &mesh->control_points[3 * (size_t(y) * grid + x)];
            p[0] = x * 0.1 + 0.013 * std::sin(x * 1.7 + y * 0.3);
            p[1] = y * 0.1;
            p[2] = 0.25 * std::sin(x * 0.21) * std::cos(y * 0.17);
        }
    // Both loops stop one short of the edge because a quad needs the next row and column, giving
    // 899 × 899 quads. The corners go round the cell: the first is 0, 1, 901, 900.
    for (int y = 0; y + 1 < grid; ++y)
        for (int x = 0; x + 1 < grid; ++x) {
            mesh->begin_polygon();
            for (int k : {y * grid + x, y * grid + x + 1, (y + 1) * grid + x + 1, (y + 1) * grid + x})
                mesh->add_polygon_vertex(k);
        }
    fbx::Skin* skin = scene.create_skin("");
    for (int j = 0; j < joints; ++j) {
        fbx::Cluster* cluster = scene.create_cluster("");
        cluster->link = chain[size_t(j)];
        // Joint j takes rows 15j to 15j + 14. One band's end is the next one's start, so every
        // point belongs to exactly one cluster, with full weight.
        for (int y = j * grid / joints; y < (j + 1) * grid / joints; ++y)
            for (int x = 0; x < grid; ++x) cluster->add_control_point(y * grid + x, 1.0);
        skin->clusters.push_back(cluster);
    }
    mesh->skins.push_back(skin);
    fbx::SceneNode* body = scene.create_node("body");
    body->attribute = mesh;
    scene.root()->add_child(body);
}

// Builds the file on the first call and returns the same bytes afterwards, so both benchmarks read
// identical input.
const std::string& file_bytes()
{
    static const std::string bytes = [] {
        fbx::Scene scene;
        build_scene(scene);
        fbx::Document document;
        fbx::scene_to_document(scene, document);
        std::string out = fbx::write_binary(document);
        // Leave the file where a side-by-side run of another reader can find it.
        if (const char* path = std::getenv("TV_BENCH_FBX_FILE")) {
            // A path that cannot be opened is passed over, since the benchmarks read from memory.
            if (FILE* f = std::fopen(path, "wb")) {
                std::fwrite(out.data(), 1, out.size(), f);
                std::fclose(f);
            }
        }
        return out;
    }();
    return bytes;
}

void BM_FbxReadBinaryScene(benchmark::State& state)
{
    // Fetched before the loop, so that generating the file is not timed.
    const std::string& bytes = file_bytes();
    for (auto _ : state) {
        // Fresh objects for each pass keep one read from adding to the last. Creating and
        // destroying them is part of the measured time.
        fbx::Document document;
        fbx::Error error;
        fbx::Scene scene;
        if (!fbx::read_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error) ||
            !fbx::scene_from_document(document, scene, error)) {
            state.SkipWithError(error.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(scene.root()->child_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_FbxReadBinaryScene)->Unit(benchmark::kMillisecond);

// Stops at the node tree. The gap between this time and the full read is roughly the cost of
// building the scene.
void BM_FbxReadTreeOnly(benchmark::State& state)
{
    const std::string& bytes = file_bytes();
    for (auto _ : state) {
        fbx::Document document;
        fbx::Error error;
        if (!fbx::read_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error)) {
            state.SkipWithError(error.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(document.nodes.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FbxReadTreeOnly)->Unit(benchmark::kMillisecond);

} // namespace
