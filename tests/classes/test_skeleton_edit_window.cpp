// The skeleton edit window over a dancer of the reference figure: which items a joint
// selection enables, one undo step for a run of edits through one item, the joint
// property edits with mirror mode, the parent and offset refusals, and Cancel putting
// the skeleton record back byte for byte.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fm_files.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jsc_joint_selection_combo.h"
#include "ky_key_frame.h"
#include "jsv_joint_selection_view.h"
#include "scene_dialog_fixture.h"
#include "sdc_skeleton_document.h"
#include "sew_skeleton_edit_window.h"
#include "sk_joint_geometry.h"
#include "skd_skeleton_draw.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "dt_image.h"

namespace {

// The record's disk image, children included.
std::string record_image(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string image;
    auto append = [](const void* data, int32_t length, intptr_t user) -> int32_t {
        reinterpret_cast<std::string*>(user)->append(static_cast<const char*>(data), size_t(length));
        return 0;
    };
    // The writer refuses to start over a pending error; the caller's stays as it was.
    const int16_t errors = em_error_count_get_f();
    em_error_count_set(0);
    EXPECT_FALSE(dt_data_write_e(record, append, reinterpret_cast<intptr_t>(&image)));
    em_error_count_set(errors);
    return image;
}

class SkeletonEditWindow : public SceneDialogTest {
protected:
    void SetUp() override
    {
        SceneDialogTest::SetUp();
        if (HasFatalFailure()) return;
        // The skeleton drawing keeps a points buffer across draws; each test starts afresh.
        skd_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", (tv_test_temp_dir() + "/data").c_str(), 1);
        DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
        ASSERT_NE(human, nullptr);
        ASSERT_FALSE(dn_dancer_add_e(document, dt_data_duplicate_f(human)));
        figure = dn_dancer_hndl_indexed_get_f(document, dn_dancer_count_get_f(document) - 1);
        ASSERT_NE(figure, nullptr);
        // A joint with geometry and a mirror partner.
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton) && sided == -1; ++j) {
            const int16_t partner = skj_joint_mirror_get_f(skeleton, j);
            if (partner != -1 && partner != j && skj_joint_length_from_geometry_get_f(skeleton, j) > 0.0f &&
                skj_joint_ancestor_check_f(skeleton, j, sk_skeleton_root_joint_get_f(skeleton)) > 1)
                sided = j;
        }
        ASSERT_NE(sided, -1);
    }
    void TearDown() override
    {
        SceneDialogTest::TearDown();
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
    }

    sew_skeleton_edit_window_class* open(DT_DATA_HEADER_TYPE_STRUCT** dancer)
    {
        char pending[256] = "";
        if (em_error_occurred_f()) em_error_message_get(pending, sizeof pending);
        EXPECT_FALSE(em_error_occurred_f()) << "before opening: " << pending;
        EXPECT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, dancer));
        auto* window = new sew_skeleton_edit_window_class(document, dancer, nullptr);
        EXPECT_NE(window->skeleton_edit_window_init_e(), -1);
        char message[256] = "";
        if (em_error_occurred_f()) em_error_message_get(message, sizeof message);
        EXPECT_FALSE(em_error_occurred_f()) << message;
        return window;
    }
    static void select(sew_skeleton_edit_window_class* window, int16_t joint)
    {
        window->joint_selected_change(joint, window->joint_chooser_get_f());
        ASSERT_EQ(window->joint_selected_get_f(), joint);
    }
    // Types the text into the item and sends the item's message, as an edit does.
    static void type(sew_skeleton_edit_window_class* window, int16_t item, const char* text)
    {
        ve_view_class* view = window->child_find_f(item);
        ASSERT_NE(view, nullptr) << item;
        char copy[256] = "";
        std::strncpy(copy, text, sizeof copy - 1);
        window->item_string_set_e(item, copy);
        window->childs_message_f(view, 0, 0);
    }
    static void press(sew_skeleton_edit_window_class* window, int16_t item)
    {
        window->childs_message_f(window->child_find_f(item), 0, 0);
    }
    static float length_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        return skj_joint_length_from_geometry_get_f(skeleton, joint);
    }
    static std::string name_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        char name[64] = "";
        skj_joint_name_get_e(skeleton, joint, name);
        return name;
    }
    static coord3 offset_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        coord3 offset{};
        skj_joint_offset_get_e(skeleton, joint, &offset);
        return offset;
    }

    DT_DATA_HEADER_TYPE_STRUCT** figure = nullptr;
    int16_t sided = -1;
};

TEST_F(SkeletonEditWindow, WithoutASelectedJointOnlyTheChooserAndItsFrameAreEnabled)
{
    auto* window = open(figure);
    ASSERT_EQ(window->joint_selected_get_f(), -1);
    struct Case {
        int16_t item;
        bool without, with;
    } cases[] = {
        {SEW_ITEM_JOINT_FRAME, true, true},   {SEW_ITEM_JOINT_CHOOSER, true, true},
        {SEW_ITEM_NAME, false, true},         {SEW_ITEM_LENGTH, false, true},
        {SEW_ITEM_OFFSET_Z, false, true},     {SEW_ITEM_OFFSET_Z + 1, false, true},
        // The mesh items follow the mesh figure, of which there is none; Choose always works.
        {SEW_ITEM_MESH_ORIGIN_LAST, false, false}, {SEW_ITEM_MESH_REMOVE, false, false},
        {SEW_ITEM_MESH_CHOOSE, true, true},   {SEW_ITEM_MESH_FRAME, true, true},
        {SEW_ITEM_LENGTH + 1000, false, true}, {SEW_ITEM_OFFSET_X + 1000, false, true},
        {SEW_ITEM_PARENT_CHOOSER, false, true}, {SEW_ITEM_PARENT_FIRST, false, true},
        {SEW_ITEM_JOINT_ID, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(window->item_is_enabled_f(c.item) != 0, c.without) << c.item;
    select(window, sided);
    for (const Case& c : cases) EXPECT_EQ(window->item_is_enabled_f(c.item) != 0, c.with) << c.item;
    vw_view_window_dispose(window->window_id_get_f());

    // Only the built-in body's figure shows the internal names.
    for (int32_t creator : {SK_MODEL_CREATOR_MALE, int32_t(fourcc("OVFG"))}) {
        sk_skeleton_model_creator_set(dr_dancer_skeleton_get_f(figure), creator);
        auto* shown = open(figure);
        const bool male = creator == SK_MODEL_CREATOR_MALE;
        for (int16_t item : {SEW_ITEM_INTERNAL_LABEL, SEW_ITEM_INTERNAL_NAME}) {
            ve_view_class* view = shown->child_find_f(item);
            ASSERT_NE(view, nullptr) << item;
            EXPECT_EQ(view->visable_get_f() != 0, male) << item;
        }
        vw_view_window_dispose(shown->window_id_get_f());
    }

    // A chain figure has no joint length to scale by.
    auto* chain = open(dn_dancer_hndl_indexed_get_f(document, 0));
    select(chain, 1);
    EXPECT_TRUE(chain->item_is_enabled_f(SEW_ITEM_NAME));
    EXPECT_FALSE(chain->item_is_enabled_f(SEW_ITEM_LENGTH)) << "a joint of length 0";
    EXPECT_FALSE(chain->item_is_enabled_f(SEW_ITEM_LENGTH + 1000));
}

TEST_F(SkeletonEditWindow, EditsThroughOneItemAreOneUndoStepAndAnotherItemStartsTheNext)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    select(window, sided);
    const float s = window->scale_get_f();
    const float before = length_of(skeleton, sided);
    const std::string name = name_of(skeleton, sided);
    char text[32] = "";
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 1.5f));
    type(window, SEW_ITEM_LENGTH, text);
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 2.0f));
    type(window, SEW_ITEM_LENGTH, text);
    EXPECT_NEAR(length_of(skeleton, sided), 2.0f * before, 0.01f * before);
    press(window, SEW_ITEM_UNDO);
    EXPECT_NEAR(length_of(skeleton, sided), before, 1e-4f) << "both length edits undone at once";
    press(window, SEW_ITEM_UNDO);
    EXPECT_NEAR(length_of(skeleton, sided), 2.0f * before, 0.01f * before) << "a second Undo redoes";
    press(window, SEW_ITEM_UNDO);

    // A length edit, then a name edit: Undo gives back only the name.
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 1.5f));
    type(window, SEW_ITEM_LENGTH, text);
    type(window, SEW_ITEM_NAME, "Renamed");
    EXPECT_EQ(name_of(skeleton, sided), "Renamed");
    press(window, SEW_ITEM_UNDO);
    EXPECT_EQ(name_of(skeleton, sided), name);
    EXPECT_NEAR(length_of(skeleton, sided), 1.5f * before, 0.01f * before);

    // Typing 0, or a length beyond three times the unedited one, changes nothing.
    const float now = length_of(skeleton, sided);
    EXPECT_FLOAT_EQ(window->length_minimum_get_f(), std::min(0.01f, before));
    EXPECT_NEAR(window->length_maximum_get_f(), 3.0f * s * before, 1e-5f);
    for (const char* refused : {"0", "100000", "abc"}) {
        type(window, SEW_ITEM_LENGTH, refused);
        EXPECT_FLOAT_EQ(length_of(skeleton, sided), now) << refused;
    }
    em_error_count_set(0);
}

TEST_F(SkeletonEditWindow, OffsetsGoMirroredToThePartnerAndOffsetsThatCannotBeStoredAreRefused)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    select(window, sided);
    const int16_t partner = skj_joint_mirror_get_f(skeleton, sided);
    const float s = window->scale_get_f();
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    // Display units: the stored offset is the typed one divided by the display scale.
    auto put = [&](const char* x, const char* y, const char* z) {
        char cx[32], cy[32], cz[32];
        std::strncpy(cx, x, 31);
        std::strncpy(cy, y, 31);
        std::strncpy(cz, z, 31);
        window->item_string_set_e(SEW_ITEM_OFFSET_X, cx);
        window->item_string_set_e(SEW_ITEM_OFFSET_Y, cy);
        window->item_string_set_e(SEW_ITEM_OFFSET_Z, cz);
        window->childs_message_f(window->child_find_f(SEW_ITEM_OFFSET_X), 0, 0);
    };
    put("0.5", "0.25", "0");
    const coord3 mine = offset_of(skeleton, sided), theirs = offset_of(skeleton, partner);
    EXPECT_NEAR(mine.x * s, 0.5f, 1e-4f);
    EXPECT_NEAR(mine.y * s, 0.25f, 1e-4f);
    EXPECT_NEAR(theirs.x * s, -0.5f, 1e-4f);
    EXPECT_NEAR(theirs.y * s, 0.25f, 1e-4f);
    EXPECT_NEAR(theirs.z, 0.0f, 1e-6f);
    EXPECT_FALSE(em_error_occurred_f());

    // A field that does not read as a number, and a component beyond what the stored
    // fixed-point offset holds, store nothing; the second says why.
    struct Case {
        std::string x;
        bool error;
    } cases[] = {{"abc", false}, {std::to_string(2.5 * s), true}, {std::to_string(-2.25 * s), true}};
    for (const Case& c : cases) {
        const std::string before = record_image(skeleton);
        em_error_count_set(0);
        put(c.x.c_str(), "0.25", "0");
        EXPECT_TRUE(record_image(skeleton) == before) << c.x;
        EXPECT_EQ(em_error_occurred_f() != 0, c.error) << c.x;
        if (c.error) {
            char message[256] = "";
            em_error_message_get(message, sizeof message);
            EXPECT_NE(std::string(message).find("offset"), std::string::npos) << message;
        }
    }
    em_error_count_set(0);
}

TEST_F(SkeletonEditWindow, AJointCannotBecomeItsOwnOrItsDescendantsChild)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    select(window, root);
    const std::string before = record_image(skeleton);
    for (int16_t parent : {root, sided}) {
        em_error_count_set(0);
        window->parent_chooser_get_f()->joint_selected_set(parent);
        press(window, SEW_ITEM_PARENT_CHOOSER);
        char message[256] = "";
        ASSERT_TRUE(em_error_occurred_f()) << parent;
        em_error_message_get(message, sizeof message);
        EXPECT_STREQ(message, "Can't make joint the parent of itself or one of its descendents");
        EXPECT_EQ(window->parent_chooser_get_f()->joint_selected_get_f(), -1) << "the old parent again";
        EXPECT_TRUE(record_image(skeleton) == before);
    }
    em_error_count_set(0);
    // Detaching a joint keeps where it stands.
    select(window, sided);
    coord3 total_before{}, total_after{};
    skj_joint_total_offset_get(skeleton, sided, &total_before);
    window->parent_chooser_get_f()->joint_selected_set(-1);
    press(window, SEW_ITEM_PARENT_CHOOSER);
    EXPECT_EQ(skj_joint_ptr_get_f(skeleton, sided)->parent_id, -1);
    skj_joint_total_offset_get(skeleton, sided, &total_after);
    EXPECT_NEAR(total_after.x, total_before.x, 1e-5f);
    EXPECT_NEAR(total_after.y, total_before.y, 1e-5f);
    EXPECT_NEAR(total_after.z, total_before.z, 1e-5f);
}

TEST_F(SkeletonEditWindow, RevertLeavesUnselectedJointsAloneAndCancelRestoresTheRecord)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
    ASSERT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, figure));
    skeleton = dr_dancer_skeleton_get_f(figure);
    const std::string before = record_image(skeleton);
    auto* window = open(figure);
    const int16_t partner = skj_joint_mirror_get_f(skeleton, sided);
    select(window, sided);
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    type(window, SEW_ITEM_NAME, "Renamed");
    window->item_string_set_e(SEW_ITEM_OFFSET_X, const_cast<char*>("0.1"));
    window->childs_message_f(window->child_find_f(SEW_ITEM_OFFSET_X), 0, 0);
    const coord3 partner_moved = offset_of(skeleton, partner);
    // Revert acts on the selected joint only: the partner keeps its mirrored offset.
    press(window, SEW_ITEM_REVERT);
    EXPECT_NEAR(offset_of(skeleton, partner).x, partner_moved.x, 1e-6f);
    coord3 original{};
    skj_joint_offset_get_e(window->revert_copy_get_f(), sided, &original);
    EXPECT_NEAR(offset_of(skeleton, sided).x, original.x, 1e-6f);

    // Cancel (Escape) puts the whole record back.
    EXPECT_TRUE(record_image(skeleton) != before);
    post_key(27, pl::key_escape);
    EXPECT_FALSE(window->modal_ok_run_f());
    EXPECT_TRUE(record_image(skeleton) == before);
}

TEST_F(SkeletonEditWindow, EditSkeletonNeedsAFirstDancerAndRunsTheWindowUntilOkOrCancel)
{
    const int32_t window = stage_window(document);
    ASSERT_NE(window, -1);
    DS_DANCE_SELECTION_TYPE_STRUCT** none = dn_dance_selection_create_f();
    dn_dance_window_selection_set(window, none);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 0), 0) << "no first dancer";
    dn_dance_selection_dispose(none);
    DS_DANCE_SELECTION_TYPE_STRUCT** mine = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(mine, dt_data_id_get_f(figure), 0, 1));
    dn_dance_window_selection_set(window, mine);
    dn_dance_selection_dispose(mine);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 0), 1);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 2), 255);

    // The window runs modally until Escape (Cancel) or Return (OK) ends it. Cancel leaves
    // the record as it was; OK keeps what the window made in it (its unedited copy).
    ASSERT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, figure));
    const std::string before = record_image(dr_dancer_skeleton_get_f(figure));
    post_key(27, pl::key_escape);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 1), 1);
    EXPECT_TRUE(record_image(dr_dancer_skeleton_get_f(figure)) == before);
    post_key(13, pl::key_return);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 1), 1);
    EXPECT_TRUE(record_image(dr_dancer_skeleton_get_f(figure)) != before);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(SkeletonEditWindow, ADancerOnTheSharedFigureGetsItsOwnCopyThatStaysAfterCancel)
{
    // A new dancer stands on the shared reference figure, which no edit may touch.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
    ASSERT_NE(dancer, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** shared = dr_dancer_skeleton_get_f(dancer);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON), nullptr);
    const std::string reference = record_image(shared);

    auto* window = open(dancer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = dr_dancer_skeleton_get_f(dancer);
    EXPECT_NE(own, shared);
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON), own);
    EXPECT_EQ(window->skeleton_get_f(), own);
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_FALSE(ky_keyframe_skeleton_file_identifier_get_f(dancer, &file)) << "no file reference left";
    select(window, sided);
    type(window, SEW_ITEM_NAME, "Renamed");
    post_key(27, pl::key_escape);
    EXPECT_FALSE(window->modal_ok_run_f());
    // The copy stays with the dancer; the shared figure never changed.
    EXPECT_EQ(dr_dancer_skeleton_get_f(dancer), own);
    EXPECT_NE(name_of(own, sided), "Renamed");
    EXPECT_TRUE(record_image(shared) == reference);
}

} // namespace
