// A dance of two dancers with location and height keys, a selection of both, mirror
// settings, and a dialog over the mirror template whose trial edit is the dance's mirror.
#pragma once

#include <string>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dt_data.h"
#include "jts_joint_selection.h"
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

class SceneDialogTest : public StageTest {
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
    static bool preview(pvd_preview_dialog_class* dialog)
    {
        app_animation_preview_panel_class* panel = dialog->preview_panel_get_f();
        if (!panel) return false;
        const bool playing_before = playing(panel);
        panel->childs_message_f(panel->play_button_get_f(), 0, 0);
        const bool played = playing(panel) && !playing_before;
        panel->animate_stop();
        return played;
    }
    static bool press(pvd_preview_dialog_class* dialog, int16_t item)
    {
        dialog->modal_result_set(0);
        dialog->childs_message_f(dialog->child_find_f(item), 0, 0);
        return dialog->modal_result_get_f() == item;
    }
    int32_t document = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    mir_mirror_directory_hndl_type** settings = nullptr;
};
