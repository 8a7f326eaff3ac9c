// The preview dialog: trial edits made for the panel's previews are taken back before the
// next one, on OK and on Cancel, so the dance leaves the dialog as it came. The trial
// edit here is the dance's mirror, with settings each test chooses.
#include <string>
#include <vector>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dt_data.h"
#include "jts_joint_selection.h"
#include "ky_key_range.h"
#include "mir_mirror.h"
#include "pvd_preview_dialog.h"
#include "rb_rotate_bar.h"
#include "rm_resources.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "smc_small_controls.h"
#include "snp_snap.h"
#include "stage_fixture.h"

#include "dn_test_keys.h"

namespace {

constexpr int16_t kTemplate = 4350;
constexpr int16_t kPreviewItem = 21;

// A preview dialog whose trial edit mirrors the dance with the settings record it edits.
class TrialDialog : public pvd_preview_dialog_class {
public:
    TrialDialog(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, mir_mirror_directory_hndl_type** settings)
        : pvd_preview_dialog_class(document, selection, kPreviewItem), settings_(settings)
    {
    }
    bool preview_setup_f() override
    {
        ++trials;
        return !mir_mirror_dance_e(document_get_f(), selection_get_f(), 0, settings_, 0);
    }
    int trials = 0;

private:
    mir_mirror_directory_hndl_type** settings_;
};

// A preview dialog whose trial edit clears the first dancer's keys in a range, marking
// them with the trial's stamp as every key edit does.
class ClearDialog : public TrialDialog {
public:
    using TrialDialog::TrialDialog;
    bool preview_setup_f() override
    {
        ++trials;
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document_get_f(), 0);
        return !ky_key_frame_selection_clear(dancer, preview_stamp_get_f(), &range, nullptr);
    }
    DT_SELECTION_TYPE_STRUCT range{0, 0, 0, 0};
};

class PreviewDialog : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        snp_snap_types_register();
        mir_mirror_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        document = dance(2, 20);
        for (int32_t d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, d);
            for (int32_t f : {0, 5, 12, 20}) {
                dn_test::put_location(dancer, f, 0.5f * float(f + d), 2.0f - 0.25f * float(f));
                dn_test::put_height(dancer, f, 0.1f * float(f));
            }
        }
        selection = dn_dance_selection_create_f();
        for (int32_t d = 0; d < 2; ++d)
            ASSERT_FALSE(dn_dance_selection_insert_e(
                selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(document, d)), 0, 21));
        settings = mir_mirror_directory_create_f();
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (settings) dt_data_dispose(settings);
        if (selection) dn_dance_selection_dispose(selection);
        rvw_view_hooks = {};
        StageTest::TearDown();
    }
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& info() { return **mir_mirror_info_hndl_get_f(settings); }
    // Trial 1: the x location, the facing and the joints; trial 2: only the z location, so
    // the second leaves the keys the first changed alone.
    void settings_first()
    {
        info().mirror_location[0] = 1;
        info().mirror_location[2] = 0;
        info().mirror_facing = 1;
        info().mirror_joints = 1;
    }
    void settings_second()
    {
        info().mirror_location[0] = 0;
        info().mirror_location[2] = 1;
        info().mirror_facing = 0;
        info().mirror_joints = 0;
        info().mirror_snap = 0;
    }
    std::string image()
    {
        std::string out;
        for (int32_t d = 0; d < dn_dancer_count_get_f(document); ++d)
            out += dn_test::live_image(dn_dancer_hndl_indexed_get_f(document, d)) + "#";
        return out;
    }
    TrialDialog* open()
    {
        auto* dialog = new TrialDialog(document, selection, settings);
        EXPECT_NE(dialog->preview_dialog_init_f(36, 5, "Mirror", kTemplate, settings), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // Whether the panel plays: its stop button shows in place of its play button.
    static bool playing(app_animation_preview_panel_class* panel)
    {
        return panel->stop_button_get_f() && panel->stop_button_get_f()->visable_get_f();
    }
    // The panel's play button, as the user presses it: the panel asks the dialog first.
    static bool preview(TrialDialog* dialog)
    {
        app_animation_preview_panel_class* panel = dialog->preview_panel_get_f();
        if (!panel) return false;
        const bool playing_before = playing(panel);
        panel->childs_message_f(panel->play_button_get_f(), 0, 0);
        const bool played = playing(panel) && !playing_before;
        panel->animate_stop();
        return played;
    }
    static bool press(TrialDialog* dialog, int16_t item)
    {
        dialog->modal_result_set(0);
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
        return dialog->modal_result_get_f() == item;
    }
    int32_t document = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    mir_mirror_directory_hndl_type** settings = nullptr;
};

}  // namespace

TEST_F(PreviewDialog, CancelAfterSeveralPreviewsLeavesEveryKeyAsItWasAndNothingToUndo)
{
    const std::string before = image();
    TrialDialog* dialog = open();
    ASSERT_NE(dialog->preview_panel_get_f(), nullptr);
    settings_first();
    ASSERT_TRUE(preview(dialog));
    EXPECT_NE(image(), before);
    settings_second();
    ASSERT_TRUE(preview(dialog));
    settings_first();
    ASSERT_TRUE(preview(dialog));
    EXPECT_EQ(dialog->trials, 3);
    EXPECT_TRUE(press(dialog, 2));
    EXPECT_EQ(image(), before);
    EXPECT_EQ(dc_document_undo_state_get_f(document), DC_UNDO_STATE_NONE);
    dialog->dispose();
}

TEST_F(PreviewDialog, TwoPreviewsShowOnlyTheSecondEdit)
{
    const std::string before = image();
    // What the second settings alone make of the dance, as one command, then undone.
    settings_second();
    ASSERT_TRUE(de_dance_edit_begin_f(document));
    ASSERT_FALSE(mir_mirror_dance_e(document, selection, 0, settings, 0));
    ASSERT_TRUE(de_dance_edit_end_f(document, 35));
    const std::string second_alone = image();
    ASSERT_NE(second_alone, before);
    ASSERT_FALSE(de_dance_edit_undo(document));
    ASSERT_EQ(image(), before);

    TrialDialog* dialog = open();
    settings_first();
    ASSERT_TRUE(preview(dialog));
    const std::string first_alone = image();
    EXPECT_NE(first_alone, second_alone);
    settings_second();
    ASSERT_TRUE(preview(dialog));
    EXPECT_EQ(image(), second_alone);
    // OK takes the trial back too: the caller makes the accepted edit itself.
    EXPECT_TRUE(press(dialog, 1));
    EXPECT_EQ(image(), before);
    dialog->dispose();
}

TEST_F(PreviewDialog, OkWithoutAPreviewChangesNothingAndLayoutMessagesAreIgnored)
{
    const std::string before = image();
    TrialDialog* dialog = open();
    app_animation_preview_panel_class* panel = dialog->preview_panel_get_f();
    ASSERT_NE(panel, nullptr);
    panel->animate_start();
    // A layout report neither stops the preview nor reaches OK's handling.
    EXPECT_EQ(dialog->childs_message_f(dialog->child_find_f(1), int32_t(fourcc("SIZE")), 0), 0);
    EXPECT_EQ(dialog->childs_message_f(panel, int32_t(fourcc("AMVC")), 0), 0);
    EXPECT_EQ(dialog->modal_result_get_f(), 0);
    EXPECT_TRUE(playing(panel));
    // Another item's change stops it.
    dialog->childs_message_f(dialog->child_find_f(15), 0, 0);
    EXPECT_FALSE(playing(panel));
    EXPECT_TRUE(press(dialog, 1));
    EXPECT_EQ(dialog->trials, 0);
    EXPECT_EQ(image(), before);
    dialog->dispose();
}

TEST_F(PreviewDialog, KeysPutBackByOneTrialStayWhenTheNextTrialEditsOtherKeysOfTheSameArrays)
{
    // Each trial reuses the stamp: keys the first trial cleared come back carrying it,
    // and taking the second trial back must not clear them again.
    const std::string before = image();
    auto* dialog = new ClearDialog(document, selection, settings);
    ASSERT_NE(dialog->preview_dialog_init_f(36, 5, "Clear", kTemplate, settings), -1);
    dialog->range = dn_test::range(10, 21);
    ASSERT_TRUE(preview(dialog));
    EXPECT_NE(image(), before);
    dialog->range = dn_test::range(0, 6);
    ASSERT_TRUE(preview(dialog));
    dialog->range = dn_test::range(4, 13);
    ASSERT_TRUE(preview(dialog));
    EXPECT_TRUE(press(dialog, 2));
    EXPECT_EQ(image(), before);
    dialog->dispose();
}
