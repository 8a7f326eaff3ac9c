// Our own FBX files back through our own import: a dance exported by the FBX export
// plug-in and opened again by the FBX import plug-in, both loaded from the test's
// plug-ins folder, gives back its figures with the same joints, parents and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "anm_animation_api.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "fgf_frame_api.h"
#include "dn_dance.h"
#include "em_error_mgr.h"
#include "fbx.h"
#include "fbx_export_test_host.h"
#include "fbx_test_files.h"
#include "fig_figure_api.h"
#include "skj_joint_data.h"
#include "skl_skeleton_api.h"
#include "tv_test_support.h"

namespace {

struct joint_row {
    std::string name;
    std::string parent;
};

std::string name_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    char name[256] = "";
    skl_skeleton_joint_name_get(skeleton, joint, name);
    return name;
}

// The joints of a skeleton in id order, each with its parent's name.
std::vector<joint_row> rows_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    std::vector<joint_row> rows;
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j) {
        const int16_t parent = skl_skeleton_joint_parent_get_e(skeleton, j);
        rows.push_back({name_of(skeleton, j), parent < 0 ? std::string() : name_of(skeleton, parent)});
    }
    return rows;
}

// The document holds one figure with the skeleton's joints in the same order, each under
// the parent of the same name.
void expect_same_joints(DT_DATA_DIRECTORY_TYPE_STRUCT** sent, int32_t document)
{
    ASSERT_EQ(anm_animation_figure_count_get_f(document), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** back = fig_figure_get_skel(anm_animation_figure_get_by_index_f(document, 0));
    const std::vector<joint_row> a = rows_of(sent), b = rows_of(back);
    ASSERT_EQ(a.size(), b.size());
    for (size_t j = 0; j < a.size(); ++j) {
        EXPECT_EQ(a[j].name, b[j].name) << j;
        EXPECT_EQ(a[j].parent, b[j].parent) << a[j].name;
    }
}

// A skeleton's children of one joint in sibling order.
std::vector<std::string> children_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    std::vector<std::string> names;
    for (int16_t c = skl_skeleton_joint_first_child_get_f(skeleton, joint); c != -1;
         c = skl_skeleton_joint_next_sibling_get_f(skeleton, c))
        names.push_back(name_of(skeleton, c));
    return names;
}

class FbxRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_export_test_host_start(root_, true)) << fbx_export_test_error_text();
    }
    void TearDown() override
    {
        for (auto* options : options_) dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(options));
        fbx_export_test_host_stop();
    }

    // Exports the dance in the format and imports the file again: the new document. With
    // `every_frame` every frame is keyed, not only the key frames.
    int32_t export_and_import(intptr_t animation, int32_t format, const std::string& name, bool every_frame = false)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** options = fbx_export_test_options_create(format, 0, 10);
        EXPECT_NE(options, nullptr);
        options_.push_back(options);
        if (every_frame) dtv_data_variable_char_set_f(fbx_export_test_fbx_options_get(options, format), 2, 0);
        const std::string path = root_ + "/" + name;
        EXPECT_EQ(fbx_export_test_export(int32_t(animation), path, options), 0) << fbx_export_test_error_text();
        int32_t document = -99;
        EXPECT_EQ(fbx_export_test_import(path, format, &document), 0) << fbx_export_test_error_text();
        EXPECT_FALSE(em_error_occurred_f()) << fbx_export_test_error_text();
        EXPECT_GE(document, 0) << fbx_export_test_error_text();
        return document;
    }

    std::string root_;
    std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**> options_;
};

// A figure of a skeleton of its own: the pelvis's children a, b, c, and b's children b1,
// b2, made in that order (depth first, as an import makes them).
DT_DATA_DIRECTORY_TYPE_STRUCT** branching_skeleton()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skl_skeleton_skel_create_f(const_cast<char*>(""));
    const char* names[] = {"pelvis", "a", "b", "b1", "b2", "c"};
    const int16_t parents[] = {-1, 0, 0, 2, 2, 0};
    const COORD3 offsets[] = {{0, 1, 0}, {0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0.3f, 0}, {0, 0, 0.3f}, {-0.1f, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        const int16_t joint = skl_skeleton_joint_create_f(skeleton, const_cast<char*>(names[i]));
        EXPECT_EQ(joint, i);
        if (parents[i] >= 0) skl_skeleton_parent_set(skeleton, joint, parents[i]);
        else skl_skeleton_root_set(skeleton, joint);
        skl_skeleton_offset_set(skeleton, joint, offsets[i]);
    }
    skl_skeleton_skel_completed_f(skeleton, nullptr);
    return skeleton;
}

} // namespace

// The reference figure goes out under the name of its figure file and comes back as
// that figure, in both writers' files.
TEST_F(FbxRoundTrip, TheReferenceFigureComesBackWithItsJointsParentsAndOrder)
{
    const intptr_t animation = anm_animation_create_f();
    ASSERT_NE(animation, -1);
    anm_animation_frame_rate_set(animation, 30.0f);
    ASSERT_NE(anm_animation_figure_add_f(animation, nullptr, 0), nullptr) << fbx_export_test_error_text();
    DT_DATA_DIRECTORY_TYPE_STRUCT** sent = fig_figure_get_skel(anm_animation_figure_get_by_index_f(animation, 0));
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const int32_t document = export_and_import(animation, format, format == FBX_TEST_FORMAT_BINARY ? "ref.fbx"
                                                                                                    : "ref_ascii.fbx");
        ASSERT_GE(document, 0);
        expect_same_joints(sent, document);
    }
}

// A figure of its own skeleton is built again from the file's nodes: siblings in the
// figure's order, so the joints come back in the same order with the same parents.
TEST_F(FbxRoundTrip, SiblingsKeepTheFiguresOrder)
{
    const intptr_t animation = anm_animation_create_f();
    ASSERT_NE(animation, -1);
    anm_animation_frame_rate_set(animation, 30.0f);
    ASSERT_NE(anm_animation_figure_add_f(animation, branching_skeleton(), 0), nullptr) << fbx_export_test_error_text();
    DT_DATA_DIRECTORY_TYPE_STRUCT** sent = fig_figure_get_skel(anm_animation_figure_get_by_index_f(animation, 0));
    // The skeleton links each new child in front of its siblings: the order of the ids
    // is the figure's, not that of its sibling links.
    ASSERT_EQ(children_of(sent, 0), (std::vector<std::string> {"c", "b", "a"}));
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const std::string name = format == FBX_TEST_FORMAT_BINARY ? "own.fbx" : "own_ascii.fbx";
        const int32_t document = export_and_import(animation, format, name);
        ASSERT_GE(document, 0);
        // The file holds the children in the figure's order.
        fbx::Scene scene;
        fbx::Importer importer;
        ASSERT_TRUE(importer.initialize(root_ + "/" + name) && importer.import_scene(scene, nullptr));
        ASSERT_EQ(scene.root()->child_count(), 1u);
        std::vector<std::string> in_file;
        for (const fbx::SceneNode* child : scene.root()->child(0)->children) in_file.push_back(child->name);
        EXPECT_EQ(in_file, (std::vector<std::string> {"a", "b", "c"}));
        expect_same_joints(sent, document);
    }
}

// The joints of a moving figure stand where they stood at every frame after the round
// trip through either writer, within what 16-bit keys explain.
TEST_F(FbxRoundTrip, JointsStandWhereTheyStoodAtEveryFrame)
{
    const intptr_t animation = anm_animation_create_f();
    ASSERT_NE(animation, -1);
    anm_animation_frame_rate_set(animation, 30.0f);
    fig_figure_hndl figure = anm_animation_figure_add_f(animation, branching_skeleton(), 0);
    ASSERT_NE(figure, nullptr) << fbx_export_test_error_text();
    // Every joint turns about its own axis at frames 0, 5 and 10; the figure travels.
    for (int32_t frame : {0, 5, 10}) {
        for (int16_t j = 0; j < 6; ++j) {
            const double half = (10.0 + 7.0 * j + 3.0 * frame) * M_PI / 360.0;
            const double axis[3] = {std::sin(double(j)), std::cos(double(j)), 0.3};
            const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            QUATERNION q {float(std::cos(half)),
                          {float(std::sin(half) * axis[0] / n), float(std::sin(half) * axis[1] / n),
                           float(std::sin(half) * axis[2] / n)}};
            fgf_frame_joint_orientation_set(figure, frame, j, &q);
        }
        fgf_frame_value_set_f(figure, frame, 1, 0.05f * frame);
        fgf_frame_value_set_f(figure, frame, 3, -0.02f * frame);
    }
    auto places = [](intptr_t document) {
        std::vector<COORD3> out;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = anm_animation_figure_get_by_index_f(document, 0);
        dr_dancer_pin_to_floor_set(dancer, false);
        for (int32_t frame = 0; frame <= 10; ++frame)
            for (int16_t j = 0; j < 6; ++j) {
                COORD3 origin {}, at {};
                drf_dancer_frame_joint_position_get(dancer, float(frame), j, &origin, &at);
                out.push_back(at);
            }
        return out;
    };
    const std::vector<COORD3> sent = places(animation);
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const int32_t document = export_and_import(
            animation, format, format == FBX_TEST_FORMAT_BINARY ? "moving.fbx" : "moving_ascii.fbx", true);
        ASSERT_GE(document, 0);
        const std::vector<COORD3> back = places(document);
        ASSERT_EQ(back.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            // The import stands each frame's figure on the floor: heights are compared
            // from the root of the same frame, the travel along the floor as it is.
            const COORD3 a = sent[i], b = back[i];
            const float lift = back[i - i % 6].y - sent[i - i % 6].y;
            const float d = std::max({std::fabs(a.x - b.x), std::fabs(a.y + lift - b.y), std::fabs(a.z - b.z)});
            EXPECT_LT(d, 5e-4f) << "frame " << i / 6 << " joint " << i % 6 << " (" << a.x << ", " << a.y << ", "
                                << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
        }
    }
}

namespace {

// Every joint's place at every frame, by joint name, where the keys put it: without the
// lift that stands each frame's lowest point on the floor.
std::map<std::string, std::vector<COORD3>> joint_places(intptr_t document, int32_t frames)
{
    std::map<std::string, std::vector<COORD3>> out;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = anm_animation_figure_get_by_index_f(document, 0);
    if (!dancer) return out;
    dr_dancer_pin_to_floor_set(dancer, false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = fig_figure_get_skel(dancer);
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j)
        for (int32_t frame = 0; frame < frames; ++frame) {
            COORD3 origin {}, at {};
            drf_dancer_frame_joint_position_get(dancer, float(frame), j, &origin, &at);
            out[name_of(skeleton, j)].push_back(at);
        }
    return out;
}

} // namespace

// Motion capture files through FBX: a BVH walk opened as a dance, exported by both
// writers and opened again, stands every joint where it stood at every frame, within
// what 16-bit keys explain; the joints, parents and order come back too. An FBX file
// opens at 30 frames a second, so the capture of 120 a second is taken at 30 here.
TEST_F(FbxRoundTrip, BvhWalksComeBackThroughFbxWithEveryJointInPlace)
{
    const std::string data = TV_TEST_BVH_DATA;
    std::string capture = fbx_file_bytes(data + "/cmu_style.bvh");
    const size_t rate = capture.find("Frame Time:");
    ASSERT_NE(rate, std::string::npos);
    capture.replace(rate, capture.find('\n', rate) - rate, "Frame Time: 0.0333333");
    fbx_file_put(root_ + "/capture_30.bvh", capture);
    for (const std::string& source : {data + "/six_channel_walk.bvh", root_ + "/capture_30.bvh"}) {
        SCOPED_TRACE(source);
        int32_t opened = -1;
        ASSERT_EQ(fbx_export_test_bvh_import(source, &opened), 0) << fbx_export_test_error_text();
        ASSERT_GE(opened, 0);
        const int32_t frames = std::max<int32_t>(1, anm_animation_number_of_frames_get_f(opened));
        const auto sent = joint_places(opened, frames);
        ASSERT_GT(sent.size(), 3u);
        for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
            SCOPED_TRACE(format);
            DT_DATA_DIRECTORY_TYPE_STRUCT** options = fbx_export_test_options_create(format, 0, frames - 1);
            ASSERT_NE(options, nullptr);
            options_.push_back(options);
            dtv_data_variable_char_set_f(fbx_export_test_fbx_options_get(options, format), 2, 0);
            const std::string path =
                root_ + "/" + source.substr(source.find_last_of('/') + 1) + std::to_string(format & 0xff) + ".fbx";
            ASSERT_EQ(fbx_export_test_export(opened, path, options), 0) << fbx_export_test_error_text();
            int32_t back = -1;
            ASSERT_EQ(fbx_export_test_import(path, format, &back), 0) << fbx_export_test_error_text();
            ASSERT_GE(back, 0) << fbx_export_test_error_text();
            expect_same_joints(fig_figure_get_skel(anm_animation_figure_get_by_index_f(opened, 0)), back);
            const auto again = joint_places(back, frames);
            ASSERT_EQ(again.size(), sent.size());
            // The import stands the figure on the floor: heights are compared from the
            // first joint's height of the same frame, the travel as it is.
            const std::string first = name_of(fig_figure_get_skel(anm_animation_figure_get_by_index_f(opened, 0)), 0);
            for (const auto& [name, places] : sent) {
                ASSERT_EQ(again.count(name), 1u) << name;
                for (int32_t frame = 0; frame < frames; ++frame) {
                    const COORD3 a = places[size_t(frame)], b = again.at(name)[size_t(frame)];
                    const float lift = again.at(first)[size_t(frame)].y - sent.at(first)[size_t(frame)].y;
                    const float d = std::max({std::fabs(a.x - b.x), std::fabs(a.y + lift - b.y), std::fabs(a.z - b.z)});
                    EXPECT_LT(d, 5e-3f) << name << " frame " << frame << " (" << a.x << ", " << a.y << ", " << a.z
                                        << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
                }
            }
        }
    }
}
