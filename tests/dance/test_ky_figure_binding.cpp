// A dancer's figure is bound once: when its dance opens, when it is made, added or
// inserted, and when its model file or skeleton changes. What cannot be resolved (a model
// file that moved) is told once, at that moment; drawing and reading keys afterwards only
// read the bound skeleton.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "de_dance_edit.h"
#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "dr_dancer_draw.h"
#include "drf_dancer_frame.h"
#include "dtu_undo.h"
#include "fp_file_path.h"
#include "graphics_fixture.h"
#include "hk_hooks.h"
#include "hms_human_skeleton.h"
#include "sdc_skeleton_document.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "sjv_joints_values.h"
#include "tv_test_support.h"

using namespace dn_test;

namespace {

// Every message shown to the user, in order.
std::vector<std::string> g_shown;

int16_t shown_record()
{
    for (int16_t i = 0; i < em_number_of_errors && i < EM_STACK_SIZE; ++i) g_shown.push_back(em_error_stack[i].message);
    return 1;
}

class FigureBinding : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        dance_state_reset();
        skd_test_reset();
        dr_dancer_draw_test_reset();
        ffr_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        dnd_dance_document_kind_install();
        root_ = tv_test_temp_dir();
        // Figures folders of our own, without a reference figure or a copy of the model.
        std::filesystem::create_directories(root_ + "/shipped");
        setenv("TERVALY_FIGURES_DIR", (root_ + "/shipped").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        g_shown.clear();
        hk_hooks.error_display = shown_record;
    }
    void TearDown() override
    {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
        em_error_reset();
        kyf_linear_interp_cache_reset();
        GraphicsTest::TearDown();
    }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }

    // A figure file of a chain of n joints.
    FM_FILE_IDENTIFIER_TYPE figure_file(const std::string& name, int16_t joints)
    {
        return chain_figure_file(root_ + "/" + name, joints);
    }

    int32_t new_dance_document()
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id));
        return id;
    }

    // Draws the dancer flat at the frame into a window.
    void draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
    {
        if (!window) open_window(120, 200);
        gm_3d_view_origin_set(60, 180, 16000);
        SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
        p.mode = 1;
        p.style = SKD_STYLE_STICKS;
        p.bounds = {-32000, 0, 0, 0};
        um_push();
        um_identity();
        dr_dancer_frame_do(dancer, frame, &p, nullptr);
        um_pop();
    }

    std::string root_;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(FigureBinding, MovedModelFileIsToldOnceAtOpenAndNeverWhenDrawnOrRead)
{
    const FM_FILE_IDENTIFIER_TYPE model = figure_file("Model.ovs", 4);
    int32_t id = new_dance_document();
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_from_skeleton_file_f(id, &model);
    ASSERT_NE(dancer, nullptr);
    dr_dancer_name_set(dancer, "Ada");
    put_angles(dancer, 0, std::vector<UQ_QUATERNION>(4, UQ_QUATERNION{16384, {0, 0, 0}}));
    put_angles(dancer, 10, std::vector<UQ_QUATERNION>(4, UQ_QUATERNION{11585, {11585, 0, 0}}));
    FM_FILE_IDENTIFIER_TYPE dance = file_at("moved.ova");
    ASSERT_FALSE(dc_document_save_as_file_e(id, &dance));
    dc_document_dispose(id);
    EXPECT_TRUE(g_shown.empty()) << "nothing to tell while the model was in place";

    std::filesystem::create_directories(root_ + "/elsewhere");
    std::filesystem::rename(root_ + "/Model.ovs", root_ + "/elsewhere/Model.ovs");
    id = dc_document_open_without_windows_f(&dance, DC_OPEN_READ_WRITE);
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    EXPECT_FALSE(em_error_occurred_f()) << "a moved model does not stop the dance from opening";
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_TRUE(contains(g_shown[0], "Model.ovs")) << g_shown[0];
    EXPECT_TRUE(contains(g_shown[0], "Ada")) << g_shown[0];

    dancer = dn_dancer_hndl_indexed_get_f(id, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton, keys_of(dancer, DT_DATA_KIND_SKELETON)) << "its stored copy stands in for the model";
    for (int32_t frame = 0; frame < 12; ++frame) {
        draw(dancer, frame);
        DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_f(dancer, frame);
        ASSERT_NE(pose, nullptr);
        sjv_joints_values_dispose(pose);
        QUATERNION q{};
        drf_dancer_frame_joint_orientation_get(dancer, float(frame) + 0.5f, 1, &q, 1);
        float x = 0, z = 0;
        drf_dancer_frame_location_get(dancer, float(frame), &x, &z);
        EXPECT_EQ(ky_key_frame_skeleton_get_f(dancer), skeleton);
    }
    EXPECT_EQ(g_shown.size(), 1u) << "drawing and reading keys resolve nothing";
    EXPECT_FALSE(em_error_occurred_f());

    // Closing and opening again tells it again: once per opening, not once per run.
    dc_document_dispose(id);
    id = dc_document_open_without_windows_f(&dance, DC_OPEN_READ_WRITE);
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    EXPECT_EQ(g_shown.size(), 2u);
}

TEST_F(FigureBinding, EveryWayADancerComesIntoADanceBindsIt)
{
    const FM_FILE_IDENTIFIER_TYPE model = figure_file("Model.ovs", 4);
    const FM_FILE_IDENTIFIER_TYPE other = figure_file("Other.ovs", 4);
    const int32_t id = new_dance_document();
    ASSERT_NE(id, DC_DOCUMENT_NONE);

    // Added with a skeleton: its own skeleton.
    DT_DATA_HEADER_TYPE_STRUCT** added = dn_dancer_add_f(id, chain_skeleton(3));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(ky_key_frame_skeleton_bound_f(added));
    EXPECT_EQ(ky_key_frame_skeleton_get_f(added), keys_of(added, DT_DATA_KIND_SKELETON));

    // Added from a figure file: bound to the file's figure, not its stored copy.
    DT_DATA_HEADER_TYPE_STRUCT** from_file = dn_dancer_add_from_skeleton_file_f(id, &model);
    ASSERT_NE(from_file, nullptr);
    EXPECT_EQ(ky_key_frame_skeleton_get_f(from_file), hms_human_skeleton_get_by_file_identifier_f(&model));

    // Its model changed: bound again to the new one at once.
    ASSERT_TRUE(dr_dancer_skeleton_file_set_f(from_file, &other));
    EXPECT_EQ(ky_key_frame_skeleton_get_f(from_file), hms_human_skeleton_get_by_file_identifier_f(&other));

    // A copied record comes without its figure and is bound when inserted.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(added);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(ky_key_frame_skeleton_bound_f(copy));
    EXPECT_EQ(ky_key_frame_skeleton_get_f(copy), nullptr) << "an unbound dancer has no figure to read";
    ASSERT_FALSE(dn_dancer_insert_e(id, copy));
    EXPECT_EQ(ky_key_frame_skeleton_get_f(copy), keys_of(copy, DT_DATA_KIND_SKELETON));

    // A one-frame copy shares the original's figure.
    DT_DATA_HEADER_TYPE_STRUCT** frame_copy = ky_key_frame_duplicate_f(from_file, 0);
    ASSERT_NE(frame_copy, nullptr);
    EXPECT_EQ(ky_key_frame_skeleton_get_f(frame_copy), ky_key_frame_skeleton_get_f(from_file));
    dt_data_dispose(frame_copy);

    // Undoing a command that took dancers away brings back bound ones.
    ASSERT_TRUE(de_dance_edit_begin_f(id));
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_hndl(dc_document_data_hndl_get_f(id));
    ASSERT_TRUE(dtu_data_undo_add_f(dance, dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY)));
    ASSERT_FALSE(dr_dancer_delete_e(id, 0));
    ASSERT_TRUE(de_dance_edit_end_f(id, 1));
    ASSERT_FALSE(de_dance_edit_undo(id));
    ASSERT_EQ(dn_dancer_count_get_f(id), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(ky_key_frame_skeleton_get_f(dn_dancer_hndl_indexed_get_f(id, i)), nullptr) << "dancer " << i;

    EXPECT_TRUE(g_shown.empty());
    EXPECT_FALSE(em_error_occurred_f());
}
