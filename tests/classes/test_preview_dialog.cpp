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
#include "scene_dialog_fixture.h"

#include "dn_test_keys.h"

namespace {

using PreviewDialog = SceneDialogTest;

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
