// A dance of one solid three-joint figure and a camera window over it, with the
// built-in renderer: the ground the texture dialog and its view are tested on.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "acc_animation_camera_commands.h"
#include "acw_animation_camera_window.h"
#include "amv_animation_view.h"
#include "ct_command_tables.h"
#include "dn_test_keys.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "jts_joint_selection.h"
#include "mn_menus.h"
#include "pl_window.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "solid_figure.h"
#include "ssb_stage_floor_hooks.h"
#include "stage_fixture.h"
#include "ws_window_save.h"

class TextureDialogBase : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        mni_menus_initialize();
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        ws_window_save_types_register();
        rnv_view_hooks_install();
        acw_animation_camera_window_install();
        acc_animation_camera_commands_install();
        prefs = preferences_create();
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        dances_dispose();
        amv_view_hooks = {};
        rvw_view_hooks = {};
        ssb_stage_floor_hooks = {};
        acc_hooks = {};
        ct_command_tables_reset();
        pl::test_set_mouse({0, 0}, false);
        StageTest::TearDown();
    }
    // A dance of one tall figure at the origin, disposed with its records when the test
    // ends: the next test's reset of the record store would drop the objects its part
    // objects hold (the renderer's keys) without disposing them.
    int32_t figure_dance()
    {
        const int32_t doc = solid_figure::figure_dance();
        if (doc >= 0) dances_.push_back(doc);
        return doc;
    }
    void dances_dispose()
    {
        for (const int32_t doc : dances_) {
            char** tree = dc_document_data_hndl_get_f(doc);
            dc_document_data_hndl_set(doc, nullptr);
            if (tree) dt_data_dispose(dt_data_hndl(tree));
            dc_document_dispose(doc);
        }
        dances_.clear();
    }
    int32_t camera_window(int32_t doc, gm_2d_rect_type rect = {60, 40, 360, 440})
    {
        const int32_t w = vw_view_window_create_f(DW_KIND_CAMERA, doc, &rect, 0, "Camera View");
        EXPECT_NE(w, -1);
        if (w != -1) vw_view_window_show(w);
        return w;
    }
    acw_animation_camera_window_class* camera(int32_t w) { return acw_animation_camera_window_get_f(w); }
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t doc) { return dn_dancer_hndl_indexed_get_f(doc, 0); }
    // A selection of one dancer (by id) at frame 0, and one of a single joint.
    static DS_DANCE_SELECTION_TYPE_STRUCT** only_dancer(int32_t id)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_insert_e(s, id, 0, 0));
        return s;
    }
    static JTS_JOINTS_SELECTION_TYPE_STRUCT** only_joint(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** j = jts_joint_selection_create_f(skeleton);
        EXPECT_NE(j, nullptr);
        jts_joints_selection_set_all(j, 0);
        jts_joint_selection_set(j, joint, 1);
        return j;
    }

    PF_PREFERENCES_TYPE* prefs = nullptr;
    std::vector<int32_t> dances_;
};
