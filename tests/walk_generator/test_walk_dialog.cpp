// The walk dialog on a dancer of the reference figure: OK keeps the walk and stands the
// selection after it, one undo takes the walk away, Cancel after a preview puts the
// dancer back as it was, and choosing another parameter in a panel reorders them all.
#include <cstdlib>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dnd_dance_document.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "fp_file_path.h"
#include "gtd_gaitor_dialog.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "rb_rotate_bar.h"
#include "rm_resources.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "sdc_skeleton_document.h"
#include "stage_fixture.h"
#include "tv_test_support.h"
#include "walk_test_figure.h"

namespace {

class WalkDialog : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        root_ = tv_test_temp_dir();
        walk_reference_figure_use(root_);
        ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
        document = dn_test::dance_document_new(0);
        dn_dance_frame_rate_set(document, 1800);
        dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
        ASSERT_NE(dancer, nullptr);
        selection = dn_dance_selection_create_f();
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), 100, 160));
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (walk) walk->dispose();
        if (selection) dn_dance_selection_dispose(selection);
        rvw_view_hooks = {};
        walk_reference_figure_done();
        StageTest::TearDown();
    }

    gtd_gaitor_dialog_class* open()
    {
        walk = new gdc_gaitor_dancer_class;
        EXPECT_EQ(walk->gaitor_dancer_setup_f(dancer, 100, 160, dc_document_command_stamp_next_get_f(document), 30,
                                              GDC_FIT_TIME),
                  0);
        auto* dialog = new gtd_gaitor_dialog_class;
        EXPECT_NE(dialog->gaitor_dialog_init_e(document, walk, selection, "Walk"), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // Presses a button; whether the dialog ended with it.
    static bool press(gtd_gaitor_dialog_class* dialog, int16_t item)
    {
        dialog->modal_result_set(0);
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
        return dialog->modal_result_get_f() == item;
    }
    std::vector<int32_t> body_keys()
    {
        std::vector<int32_t> keys;
        for (int32_t f = 0; f < 400; ++f)
            if (drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) keys.push_back(f);
        return keys;
    }

    std::string root_;
    int32_t document = -1;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    gdc_gaitor_dancer_class* walk = nullptr;
};

} // namespace

TEST_F(WalkDialog, SixPanelsInPriorityOrderAndNothingGeneratedOnOpening)
{
    gtd_gaitor_dialog_class* dialog = open();
    const std::vector<int32_t> before = body_keys();
    int32_t ids[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(ids, 6);
    for (int32_t k = 0; k < 6; ++k) {
        gpp_gaitor_param_pnl_class* panel = dialog->panel_get_f(k);
        ASSERT_NE(panel, nullptr) << k;
        EXPECT_EQ(panel->current_parameter_get_f()->id_get_f(), ids[k]) << k;
    }
    EXPECT_EQ(ids[0], PRC_TIME);
    EXPECT_FALSE(dialog->generated_get_f());
    EXPECT_EQ(body_keys(), before);
    dialog->dispose();
}

TEST_F(WalkDialog, OkKeepsTheWalkStandsTheSelectionAfterItAndOneUndoRemovesIt)
{
    gtd_gaitor_dialog_class* dialog = open();
    ASSERT_TRUE(press(dialog, GTD_ITEM_OK));
    const int32_t frames = walk->walk_frame_count_get_f();
    EXPECT_GT(frames, 30);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end));
    EXPECT_EQ(start, 100 + frames);
    EXPECT_EQ(end, 100 + frames);
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, 100, DT_DATA_KIND_KEY_BODY_ANGLES));
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, 100 + frames - 1, DT_DATA_KIND_KEY_BODY_ANGLES));
    dialog->dispose();

    ky_key_frame_undo(dancer, dc_document_command_stamp_next_get_f(document));
    for (int32_t f = 100; f < 100 + frames; ++f)
        EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;
}

TEST_F(WalkDialog, PreviewsAreUndoneByCancel)
{
    const std::vector<int32_t> before = body_keys();
    gtd_gaitor_dialog_class* dialog = open();
    ASSERT_TRUE(dialog->walk_preview());
    EXPECT_NE(body_keys(), before);
    // A change makes the walk stale; the next preview starts again from the saved dancer.
    dialog->childs_message_f(dialog->child_find_f(GTD_ITEM_START_STEP), 0, 0);
    EXPECT_TRUE(dialog->stale_get_f());
    ASSERT_TRUE(dialog->walk_preview());
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), GTD_ITEM_CANCEL);
    EXPECT_EQ(body_keys(), before);
    // The dancer keeps its figure.
    EXPECT_TRUE(ky_key_frame_skeleton_bound_f(dancer));
    dialog->dispose();
}

TEST_F(WalkDialog, ChoosingTheFifthParameterInTheSecondPanelReordersThePanels)
{
    gtd_gaitor_dialog_class* dialog = open();
    int32_t ids[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(ids, 6);
    gpp_gaitor_param_pnl_class* second = dialog->panel_get_f(1);
    ASSERT_NE(second, nullptr);
    dialog->childs_message_f(second, 1, ids[4]);
    int32_t now[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(now, 6);
    const std::vector<int32_t> expected{ids[0], ids[4], ids[1], ids[2], ids[3], ids[5]};
    EXPECT_EQ(std::vector<int32_t>(now, now + 6), expected);
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(dialog->panel_get_f(k)->current_parameter_get_f()->id_get_f(), expected[size_t(k)]) << k;
    EXPECT_TRUE(dialog->stale_get_f());
    dialog->dispose();
}
