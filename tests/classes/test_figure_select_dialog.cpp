// The figure select dialog over a dance: Cancel leaves the caller's dance and joint
// selections as they came; OK ends it with true.
#include <string>

#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_image.h"
#include "fsd_figure_select_dialog.h"
#include "jts_joint_selection.h"
#include "mm_memory_mgr.h"
#include "rb_rotate_bar.h"
#include "rm_resources.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "stage_fixture.h"

namespace {

// The record is written into a handle that starts empty, and the string takes its length from the
// handle's size afterwards. Zero bytes inside the data are therefore kept, and two images compare
// byte for byte.
std::string image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** handle = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(record, handle));
    std::string bytes(*handle, size_t(mm_handle_size_get_f(handle)));
    mm_handle_dispose(handle);
    return bytes;
}

class FigureSelectDialog : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A fatal failure in the base setup only returns from that function, so without this check
        // the steps below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        document = dance(2, 20);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        // The hooks are a global, so they are emptied here to keep them from reaching the next
        // test.
        rvw_view_hooks = {};
        StageTest::TearDown();
    }
    int32_t document = -1;
};

TEST_F(FigureSelectDialog, CancelLeavesBothSelectionsUntouched)
{
    DT_DATA_HEADER_TYPE_STRUCT** second = dn_dancer_hndl_indexed_get_f(document, 1);
    ASSERT_NE(second, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** dancers = dn_dance_selection_create_f();
    // Neither selection is left empty, so a dialog that cleared or reset one of them on Cancel
    // would change its image.
    ASSERT_FALSE(dn_dance_selection_insert_e(dancers, dr_dancer_id_get_f(second), 4, 9));
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(dr_dancer_skeleton_get_f(second));
    ASSERT_NE(joints, nullptr);
    jts_joint_selection_set(joints, 1, 1);
    const std::string dancers_before = image_of(dancers), joints_before = image_of(joints);

    // The key is queued before the call because do_f returns only when the dialog has ended, which
    // leaves no later point to post it.
    post_key(27, pl::key_escape);
    EXPECT_FALSE(fsd_figure_select_dialog_class::do_f(document, dancers, joints, "Choose a Figure"));
    EXPECT_EQ(image_of(dancers), dancers_before);
    EXPECT_EQ(image_of(joints), joints_before);

    post_key(13, pl::key_return);
    EXPECT_TRUE(fsd_figure_select_dialog_class::do_f(document, dancers, joints, "Choose a Figure"));
    jts_joint_selection_dispose(joints);
    dn_dance_selection_dispose(dancers);
}

} // namespace
