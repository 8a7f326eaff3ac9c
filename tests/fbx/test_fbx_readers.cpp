// Independent readers on what we write, and files of an independent writer read by
// us: assimp (assimp-utils) and fbx2gltf (npm, installed by tools/install-deps into
// the user's cache). A missing tool makes its test skip and say so.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fbx.h"
#include "fbx_test_files.h"

namespace {

// Runs a command of ours (paths from our own temporary folder) and answers its output.
std::string run(const std::string& command)
{
    // An empty answer can mean that the command printed nothing or that no pipe could be opened.
    // The exit status is dropped, so callers must judge success by the text or by the files left
    // behind.
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Waits for the command to end, so a file it writes is complete before the caller opens it.
    pclose(pipe);
    return out;
}

// The shell's `command -v` prints where it finds a program and nothing otherwise, so the output
// alone answers the question.
bool have_assimp() { return !run("command -v assimp").empty(); }

// Where tools/install-deps put fbx2gltf (fixed when the build was configured).
std::string fbx2gltf_path() { return TV_TEST_FBX2GLTF; }

// The node names under "Node hierarchy:" of `assimp info`; an unnamed node is "".
std::multiset<std::string> assimp_node_names(const std::string& info)
{
    std::multiset<std::string> names;
    size_t at = info.find("Node hierarchy:");
    if (at == std::string::npos) return names;
    std::string line;
    for (size_t i = info.find('\n', at) + 1; i < info.size(); i = info.find('\n', i) + 1) {
        size_t end = info.find('\n', i);
        line = info.substr(i, end == std::string::npos ? std::string::npos : end - i);
        // The blank line after the tree ends the list; text further down would otherwise be taken
        // for nodes.
        if (line.empty()) break;
        // Drop the tree's drawing characters and the mesh note.
        size_t start = line.find_first_not_of(" \xe2\x94\x82\x9c\x94\x80\x95\xb4");
        // A line of drawing characters alone has no start and stands for an unnamed node.
        std::string name = start == std::string::npos ? "" : line.substr(start);
        // "Body (mesh 0)" becomes "Body". An unnamed node with a mesh has already lost its leading
        // space, so this search misses it and the prefix test below clears the name.
        size_t mesh = name.find(" (mesh");
        if (mesh != std::string::npos) name.resize(mesh);
        if (name.rfind("(mesh", 0) == 0) name.clear();
        names.insert(name);
        // Without this, a last line lacking a newline would make the loop's step npos + 1, which
        // wraps to 0 and starts again at the top of the text.
        if (end == std::string::npos) break;
    }
    return names;
}

// The text after the first occurrence of the label up to the end of its line, without leading
// blanks and colons: "Meshes:   1" gives "1". A label that isn't there gives "".
std::string assimp_line(const std::string& info, const std::string& label)
{
    size_t at = info.find(label);
    if (at == std::string::npos) return "";
    size_t end = info.find('\n', at);
    std::string value = info.substr(at + label.size(), end - at - label.size());
    return value.substr(value.find_first_not_of(" :"));
}

// The fixture scene written by us as binary (0) or ASCII (1) 7.4.
std::string written_fixture(int32_t format)
{
    fbx::Scene scene;
    fbx::Importer importer;
    // EXPECT rather than ASSERT, since gtest's fatal checks can't return from a function that
    // gives back a value.
    EXPECT_TRUE(importer.initialize(fbx_fixture("scene_74.fbx")));
    EXPECT_TRUE(importer.import_scene(scene, nullptr));
    const std::string path = tv_test_temp_dir() + (format == 0 ? "/ours_binary.fbx" : "/ours_ascii.fbx");
    fbx::Exporter exporter;
    exporter.set_file_format(format);
    EXPECT_TRUE(exporter.initialize(path));
    EXPECT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
    return path;
}

} // namespace

TEST(FbxReaders, AssimpReadsOurFilesWhole)
{
    if (!have_assimp()) GTEST_SKIP() << "assimp is not installed (assimp-utils); run tools/install-deps";
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        const std::string info = run("assimp info '" + written_fixture(format) + "'");
        // The multiset ignores order but counts repeats, so a node that is missing, added or
        // doubled fails here.
        EXPECT_EQ(assimp_node_names(info), (std::multiset<std::string>{"RootNode", "Hips", "Spine", "Body"})) << info;
        EXPECT_EQ(assimp_line(info, "Meshes:"), "1");
        EXPECT_EQ(assimp_line(info, "Bones:"), "1");
        EXPECT_EQ(assimp_line(info, "Animations:"), "1");
        EXPECT_EQ(assimp_line(info, "Materials:"), "1");
        // The quotes belong to the search, so a longer name that merely contains Dance doesn't
        // match.
        EXPECT_NE(info.find("'Dance'"), std::string::npos);
    }
}

TEST(FbxReaders, Fbx2gltfReadsNodesSkinAndAnimation)
{
    const std::string tool = fbx2gltf_path();
    // `test -x` prints nothing itself; the echo turns its result into output that run can hand
    // back.
    if (run("test -x '" + tool + "' && echo yes").empty())
        GTEST_SKIP() << "fbx2gltf is not installed at " << tool << "; run tools/install-deps";
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        const std::string out = tv_test_temp_dir() + "/gltf" + std::to_string(format);
        const std::string log = run("'" + tool + "' -i '" + written_fixture(format) + "' -o '" + out + "'");
        // The converter adds "_out" to the name it is given: for format 0, "/gltf0" leads to
        // "/gltf0_out/gltf0.gltf".
        const std::string gltf_path = out + "_out/gltf" + std::to_string(format) + ".gltf";
        std::ifstream in(gltf_path);
        ASSERT_TRUE(in.good()) << log;
        // With exceptions turned off, broken JSON comes back as a discarded value, which the next
        // check catches.
        nlohmann::json gltf = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(gltf.is_discarded());
        std::vector<std::string> names;
        // An unnamed node still takes a slot, so that positions in names equal glTF node indices;
        // the joint and channel lookups below depend on this.
        for (const auto& node : gltf["nodes"]) names.push_back(node.value("name", ""));
        EXPECT_EQ(names, (std::vector<std::string>{"RootNode", "Hips", "Spine", "Body"}));
        // A missing key reads as null with size 0, so these size checks fail cleanly and must come
        // before any indexing.
        ASSERT_EQ(gltf["skins"].size(), 1u);
        ASSERT_EQ(gltf["skins"][0]["joints"].size(), 1u);
        EXPECT_EQ(names[gltf["skins"][0]["joints"][0].get<size_t>()], "Hips");
        ASSERT_EQ(gltf["animations"].size(), 1u);
        EXPECT_EQ(gltf["animations"][0]["name"], "Dance");
        bool spine_rotates = false;
        // A channel refers to its target by node index; one rotation channel on Spine is enough.
        for (const auto& channel : gltf["animations"][0]["channels"])
            spine_rotates = spine_rotates || (names[channel["target"]["node"].get<size_t>()] == "Spine" &&
                                              channel["target"]["path"] == "rotation");
        EXPECT_TRUE(spine_rotates);
        ASSERT_EQ(gltf["meshes"].size(), 1u);
        ASSERT_EQ(gltf["materials"].size(), 1u);
        EXPECT_EQ(gltf["materials"][0]["name"], "Skin");
    }
}

TEST(FbxReaders, FilesOfAnotherWriterRead)
{
    if (!have_assimp()) GTEST_SKIP() << "assimp is not installed (assimp-utils); run tools/install-deps";
    // A two-joint skeleton moving over three frames, written as BVH for assimp to
    // turn into FBX.
    const std::string folder = tv_test_temp_dir();
    // Each motion row holds nine values, six for Hips and three for Spine. Over the three rows the
    // height goes 90, 91, 92, the X rotation of Hips 0, 45, 90 and that of Spine 0, 30, 60.
    fbx_file_put(folder + "/walk.bvh",
                 "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation "
                 "Xrotation Yrotation\n\tJOINT Spine\n\t{\n\t\tOFFSET 0 10 0\n\t\tCHANNELS 3 Zrotation Xrotation "
                 "Yrotation\n\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 10 0\n\t\t}\n\t}\n}\nMOTION\nFrames: 3\n"
                 "Frame Time: 0.5\n0 90 0 0 0 0 0 0 0\n0 91 0 0 45 0 0 30 0\n0 92 0 0 90 0 0 60 0\n");
    // assimp's format ids for binary and ASCII FBX.
    for (const char* kind : {"fbx", "fbxa"}) {
        SCOPED_TRACE(kind);
        const std::string path = folder + "/walk_" + kind + ".fbx";
        const std::string log = run("assimp export '" + folder + "/walk.bvh' '" + path + "' -f" + kind);
        // A failed export shows only here, as run gives no status; its output explains the
        // failure.
        ASSERT_NE(fbx::detect_file_format(path), fbx::FileFormat::unknown) << log;

        fbx::Scene scene;
        fbx::Importer importer;
        ASSERT_TRUE(importer.initialize(path)) << importer.last_error().text;
        ASSERT_TRUE(importer.import_scene(scene, nullptr)) << importer.last_error().text;
        // Our root goes in under assimp's name for it, so whatever name our scene gives its root
        // is not compared.
        std::multiset<std::string> ours{"RootNode"};
        for (fbx::SceneNode* node : scene.nodes())
            if (node != scene.root()) ours.insert(node->name);
        // assimp cannot read every file it writes; where it can, its names are ours.
        const std::string info = run("assimp info '" + path + "'");
        if (info.find("Node hierarchy:") != std::string::npos) {
            EXPECT_EQ(assimp_node_names(info), ours) << info;
            EXPECT_EQ(assimp_line(info, "Animations:"), std::to_string(scene.takes().size()));
        }
        ASSERT_EQ(scene.takes().size(), 1u);
        // Every animated rotation holds the BVH's three frames.
        size_t rotation_curves = 0;
        // Axes without a curve are passed over, so the number of curves is checked after the loop;
        // otherwise a file without any rotation would pass.
        for (fbx::SceneNode* node : scene.nodes())
            for (auto& [take, curves] : node->takes)
                for (const char* axis : {"X", "Y", "Z"})
                    if (const fbx::Curve* c = curves.rotation.curve(axis)) {
                        EXPECT_EQ(c->keys.size(), 3u) << node->name << " " << axis;
                        ++rotation_curves;
                    }
        EXPECT_GE(rotation_curves, 3u);
        // Checked apart from the comparison above, which is skipped when assimp can't read the
        // file back.
        EXPECT_NE(ours.count("Spine"), 0u);
    }
}
