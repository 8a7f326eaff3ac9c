// Paste parameters: the defaults of a fresh set, the two kept sets with their group
// choice forgotten, a damaged default set replaced, and the stored record's byte image.
#include <cstring>

#include "dt_image.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "psp_paste_params.h"

#include "dn_test_dance.h"

using namespace dn_test;

namespace {

// The paste types are registered before a test creates a directory of them, and the module's own
// state is reset at both ends so that no kept set reaches the next test. The reset in TearDown
// comes before the base class takes down what lies beneath.
class PasteParams : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        psp_paste_params_types_register();
        psp_test_reset();
    }
    void TearDown() override
    {
        psp_test_reset();
        DanceTest::TearDown();
    }
    // Left out of SetUp because one test needs the preferences to be missing. A failed ASSERT ends
    // only this helper, not the test that called it.
    void preferences_open()
    {
        const int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_PREFERENCES);
        ASSERT_GE(id, 0);
        pf_preferences_document_create(id);
        ASSERT_NE(pf_preferences_directory_hndl_get_f(), nullptr);
    }
};

TEST_F(PasteParams, AFreshDirectoryHoldsTheDefaults)
{
    psp_paste_param_dir_type** directory = create_paste_params_dir();
    ASSERT_NE(directory, nullptr);
    PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(directory);
    ASSERT_NE(params, nullptr);
    const PSP_PASTE_PARAM_TYPE_STRUCT& p = **params;
    // 44 bytes of header and 78 bytes of fields make 122.
    EXPECT_EQ(p.data_header.size, 122);
    EXPECT_EQ(p.data_header.data_header_size, 44);
    // Five flags, each 1 when on, so the sum is 5 only with all of them set.
    EXPECT_EQ(p.shape + p.location + p.altitude + p.facing + p.notes, 5);
    EXPECT_EQ(p.facing_mode, PSP_FACING_MODE_ABSOLUTE);
    EXPECT_EQ(p.location_absolute, 0);
    EXPECT_EQ(p.selected_joints_only, 0);
    EXPECT_EQ(p.adjust_timing, 1);
    EXPECT_EQ(p.adjust_clipboard, 1);
    EXPECT_EQ(p.scale_x_kind + p.scale_y_kind + p.scale_z_kind, 0);
    EXPECT_EQ(p.scale_x, 1.0f);
    EXPECT_EQ(p.scale_y, 1.0f);
    EXPECT_EQ(p.scale_z, 1.0f);
    EXPECT_EQ(p.scale_min, 0.01f);
    EXPECT_EQ(p.scale_max, 50.0f);
    // 255 means that no group is chosen.
    EXPECT_EQ(p.group_selection, 255);
    EXPECT_EQ(p.don_t_comment, 0);
    EXPECT_EQ(p.always_show_joint_maps, 0);
    DT_DATA_HEADER_TYPE_STRUCT** active = psp_data_active_array_get_f(directory);
    ASSERT_NE(active, nullptr);
    // The six kinds are entered on; snap data has no boolean of its own.
    EXPECT_EQ(dt_data_element_count_get_f(active), 6);
    for (int32_t kind : {int32_t(DT_DATA_KIND_KEY_BODY_ANGLES), KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS,
                         int32_t(DT_DATA_KIND_KEY_TURNS), int32_t(DT_DATA_KIND_DANCER_NOTES), PSP_DATA_KIND_SNAP})
        EXPECT_TRUE(ac_data_active_get_f(active, kind)) << kind;
    EXPECT_EQ(psp_joints_selection_get_f(directory), nullptr);
    // False because the flag is off, no group is chosen and there is no joint selection; a chosen
    // group alone turns it true, as a later test shows.
    EXPECT_FALSE(psp_paste_selected_joints_only_check_f(directory));
    dt_data_dispose(directory);
}

TEST_F(PasteParams, TheStoredRecordIsBigEndianAtItsOffsets)
{
    psp_paste_param_dir_type** directory = create_paste_params_dir();
    ASSERT_NE(directory, nullptr);
    // Starts empty; the write has to make room for the record.
    char** image = mm_handle_create_f(0);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(dt_data_handle_write_e(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(psp_paste_params_get_f(directory)), image));
    // The image leaves out the 12 memory-only bytes of the header: fields start at 32.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*image);
    // A field at byte 44 + n in memory stands at 32 + n in the image: scale_x, 16 bytes into the
    // fields, moves from 60 to 48.
    const int32_t f = 44 - 12;
    EXPECT_EQ(bytes[f + 0], 1);   // shape
    EXPECT_EQ(bytes[f + 5], 1);   // absolute facing
    EXPECT_EQ(bytes[f + 8], 1);   // adjust timing
    // scale_x 1.0f = 3F 80 00 00, scale_max 50.0f = 42 48 00 00, group 255.
    EXPECT_EQ(bytes[f + 16], 0x3F);
    EXPECT_EQ(bytes[f + 17], 0x80);
    EXPECT_EQ(bytes[f + 32], 0x42);
    EXPECT_EQ(bytes[f + 33], 0x48);
    EXPECT_EQ(bytes[f + 36], 255);
    mm_handle_dispose(image);
    dt_data_dispose(directory);
}

TEST_F(PasteParams, BothSetsForgetTheGroupChoice)
{
    preferences_open();
    psp_paste_param_dir_type** previous = psp_previous_params_get_f();
    ASSERT_NE(previous, nullptr);
    (*psp_paste_params_get_f(previous))->group_selection = 3;
    // Read before the next call to the getter, which puts the group back to 255.
    EXPECT_TRUE(psp_paste_selected_joints_only_check_f(previous));
    // The same directory comes back, so the choice was cleared in place and no new set was made.
    EXPECT_EQ(psp_previous_params_get_f(), previous);
    EXPECT_EQ((*psp_paste_params_get_f(previous))->group_selection, 255);

    psp_paste_param_dir_type** defaults = psp_default_params_get_f();
    ASSERT_NE(defaults, nullptr);
    // The default set lives in the preferences under its own kind, where the getter finds it
    // again.
    EXPECT_EQ(pf_preferences_hndl_get_f(PSP_DATA_KIND_PARAM_DIR), defaults);
    (*psp_paste_params_get_f(defaults))->group_selection = 11;
    (*psp_paste_params_get_f(defaults))->don_t_comment = 1;
    defaults = psp_default_params_get_f();
    EXPECT_EQ((*psp_paste_params_get_f(defaults))->group_selection, 255);
    // Other choices are the user's and stay.
    EXPECT_EQ((*psp_paste_params_get_f(defaults))->don_t_comment, 1);
}

// Each round marks the set, removes one part it cannot do without and asks for the set again.
TEST_F(PasteParams, ADamagedDefaultSetIsReplacedByAFreshOne)
{
    preferences_open();
    struct Damage {
        const char* what;
        int32_t kind;
    };
    for (const Damage& damage : {Damage{"no parameters", PSP_DATA_KIND_PARAMS},
                                 Damage{"no data-active array", int32_t(DT_DATA_KIND_DATA_ACTIVE)}}) {
        SCOPED_TRACE(damage.what);
        psp_paste_param_dir_type** defaults = psp_default_params_get_f();
        ASSERT_NE(defaults, nullptr);
        (*psp_paste_params_get_f(defaults))->don_t_comment = 1;
        // Takes the element out of the directory, which stays in the preferences incomplete.
        dt_data_element_data_hndl_delete(defaults, dt_data_field_hndl_get_f(defaults, damage.kind));
        // The handle is fetched anew, since the damaged directory may no longer be the one in use.
        defaults = psp_default_params_get_f();
        ASSERT_NE(defaults, nullptr);
        ASSERT_NE(psp_paste_params_get_f(defaults), nullptr);
        ASSERT_NE(psp_data_active_array_get_f(defaults), nullptr);
        // The mark set above is gone, so the whole set was made afresh; filling in just the
        // missing array would have kept the 1.
        EXPECT_EQ((*psp_paste_params_get_f(defaults))->don_t_comment, 0);
        EXPECT_EQ((*psp_paste_params_get_f(defaults))->scale_max, 50.0f);
    }
    // A parameters record too short for its fields counts as damaged too.
    psp_paste_param_dir_type** defaults = psp_default_params_get_f();
    // 60 bytes hold the header and the first 16 bytes of fields, so the record ends just before
    // scale_x.
    ASSERT_FALSE(dt_data_fixed_size_change_e(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(psp_paste_params_get_f(defaults)), 60));
    defaults = psp_default_params_get_f();
    // Back at the full size, 44 + 78 bytes.
    EXPECT_EQ((*psp_paste_params_get_f(defaults))->data_header.size, 122);
}

TEST_F(PasteParams, WithoutPreferencesTheDefaultsAreNone)
{
    // No preferences document was opened, so there is nowhere to keep a default set and the getter
    // gives null; callers have to allow for that.
    EXPECT_EQ(psp_default_params_get_f(), nullptr);
}

} // namespace
