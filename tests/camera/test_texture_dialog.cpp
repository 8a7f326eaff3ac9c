// The texture and material dialog, driven by item messages over a real dance, its
// preview drawn by the built-in renderer: drag steps in each mode, typed values, the
// mode buttons, the stage figure's variant, pictures that cannot be read, Revert and
// Cancel against the figure's record image, the pixels of a textured preview, and the
// commands that open it.
#include <cmath>
#include <cstdio>
#include <string>

#include "cm_command_mgr.h"
#include "ctv_control_view.h"
#include "de_dance_edit.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "iif_image_files.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "jsc_joint_selection_combo.h"
#include "pix_pixmap.h"
#include "pl_presenters.h"
#include "pmc_popup_menu.h"
#include "rb_rotate_bar.h"
#include "rm_resources.h"
#include "sf_stage_floor_figure.h"
#include "sk_skeleton.h"
#include "st_strings.h"
#include "tdv_texture_dialog_view.h"
#include "ted_texture_dialog.h"
#include "texture_dialog_fixture.h"
#include "tv_test_support.h"

namespace {

// A 2 x 2 BMP of one colour (blue, green, red bytes), rows padded to four bytes.
std::string write_bmp(const std::string& name, uint8_t red, uint8_t green, uint8_t blue)
{
    // The sizes agree with each other: 70 bytes in the file are the 54 of the two headers plus 16
    // of pixels, two rows of 8. A change of width or height has to be carried into the file size
    // at byte 2 and the image size at byte 34.
    const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                      0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                                      0,   0,   0,  0, 0,  0, 0, 0};
    const std::string path = tv_test_temp_dir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(header, 1, sizeof header, f);
    for (int row = 0; row < 2; ++row) {
        // Two pixels of three bytes make 6, and the two zeros bring the row to 8. Both rows are
        // the same, so it does not matter that a BMP stores its bottom row first.
        const unsigned char pixels[8] = {blue, green, red, blue, green, red, 0, 0};
        std::fwrite(pixels, 1, sizeof pixels, f);
    }
    std::fclose(f);
    return path;
}

// EXPECT is used because an ASSERT cannot stand in a function that returns a value. On failure the
// test is marked failed but goes on with whatever is in the record.
FM_FILE_IDENTIFIER_TYPE file_of(const std::string& path)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    return file;
}

// The record image of a tree: what would be stored of it.
std::string record_image(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The callback captures nothing, so that it can be passed as a plain function pointer; the
    // string reaches it as the integer user value. Each piece is appended in the order written, so
    // two trees can be compared by comparing their strings.
    std::string bytes;
    dt_data_write_e(
        record,
        [](const void* data, int32_t length, intptr_t user) {
            reinterpret_cast<std::string*>(user)->append(static_cast<const char*>(data), size_t(length));
            return int32_t(0);
        },
        reinterpret_cast<intptr_t>(&bytes));
    return bytes;
}

// Gives each test a figure dance, its camera window and a red picture file, and a dialog that is
// opened but never run. Tests play the user: they set an item's value, send that item's message,
// then look at the figure's records and at the other items. The fixture owns the dialog and the
// joint selection it was given.
class TextureDialog : public TextureDialogBase {
protected:
    void SetUp() override
    {
        TextureDialogBase::SetUp();
        // An ASSERT that fails in the base SetUp only leaves the base function, so without this
        // check the set-up would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
        iif_image_file_hooks_install();
        flt_test_reset();
        flr_filters_register_e();
        sf_stage_floor_figure_hooks_install();
        doc = figure_dance();
        w = camera_window(doc);
        red = write_bmp("red.bmp", 0xE0, 0x10, 0x10);
        red_file = file_of(red);
        // The joint menu lists joints by their names.
        char names[3][8] = {"hips", "chest", "head"};
        // The names belong to joints 0, 1 and 2, the indexes the tests pass to open() and
        // texture(). The longest, "chest", takes 6 of the 8 bytes with its terminator.
        for (int16_t j = 0; j < 3; ++j) skj_joint_name_set_e(dr_dancer_skeleton_get_f(dancer(doc)), j, names[j]);
    }
    void TearDown() override
    {
        // The dialog goes before the selection it was built on. A test that disposes either one
        // itself must set the pointer to null, or it would be disposed a second time here.
        if (dialog) dialog->dispose();
        dialog = nullptr;
        if (joints) jts_joint_selection_dispose(joints);
        joints = nullptr;
        pl::presenters_use_script();
        TextureDialogBase::TearDown();
        flt_test_reset();
    }
    // The dialog over the joint of the figure (or of the stage figure), opened, not run.
    ted_texture_dialog_class* open(int16_t joint, bool stage = false)
    {
        DT_DATA_HEADER_TYPE_STRUCT** figure =
            stage ? sf_stage_floor_figure_get_or_create_f(dn_dance_stage_floor_get_f(doc)) : dancer(doc);
        joints = only_joint(dr_dancer_skeleton_get_f(figure), joint);
        dialog = new ted_texture_dialog_class(figure, joints, doc);
        EXPECT_NE(dialog->texture_dialog_init_e("Texture"), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // Hands the dialog a message as if the child item had sent it. Changing an item's value does
    // not tell the dialog, so tests set the value first and send afterwards.
    void send(int16_t item, int32_t message = 0, int32_t argument = 0)
    {
        dialog->childs_message_f(dialog->child_find_f(item), message, argument);
    }
    // A whole drag of exactly one step. The vertical distance comes first and is negative upwards,
    // so drag(-5, 3) goes five up and three to the right.
    void drag(int32_t dv, int32_t dh)
    {
        send(TED_ITEM_VIEW, TDV_MESSAGE_TRACK_BEGIN);
        send(TED_ITEM_VIEW, TDV_MESSAGE_DRAG_STEP, tdv_drag_step_pack(dv, dh));
        send(TED_ITEM_VIEW, TDV_MESSAGE_TRACK_END);
    }
    void mode(int16_t button)
    {
        // The button must carry its new value before the message goes out, because the dialog
        // tells on from off by it: the same message with the value 0 switches the mode off.
        dialog->item_value_set_e(button, 1);
        send(button);
    }
    // The reference points into the record behind a handle, so tests fetch it again after sending
    // messages instead of keeping it across them. The joint must already have a texture record,
    // either from a picture set beforehand or from opening the dialog on it.
    JOT_JOINT_TEXTURE_TYPE_STRUCT& texture(DT_DATA_HEADER_TYPE_STRUCT** figure, int16_t joint)
    {
        return **jot_joint_texture_get_from_dancer_f(figure, joint);
    }
    // The record images of the figure's surface records and joint colours.
    std::string surface_image()
    {
        return record_image(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(jat_attributes_array_get_f(dancer(doc)))) +
               "|" + record_image(dr_dancer_joints_color_table_get_f(dancer(doc)));
    }
    // The next open-file dialog chooses the file.
    static void file_dialog_answers(const std::string& path)
    {
        // The script is switched on before the answer is queued. Tests that need proof that the
        // dialog really asked check afterwards that no answer is left unanswered.
        pl::presenters_use_script();
        pl::PresenterAnswer answer;
        answer.files = {path};
        pl::presenter_answer_next(answer);
    }
    float field(int16_t item)
    {
        // The start value is far outside what the tests expect, so a field that could not be read
        // also fails the caller's comparison instead of passing as a plausible 0.
        float value = -1e9f;
        EXPECT_TRUE(dialog->item_float_get_f(item, &value)) << item;
        return value;
    }

    int32_t doc = -1;
    int32_t w = -1;
    std::string red;
    FM_FILE_IDENTIFIER_TYPE red_file{};
    ted_texture_dialog_class* dialog = nullptr;
    // Stays the fixture's after being passed to the dialog, which works on this same selection: a
    // joint added to it after opening counts too.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
};

TEST_F(TextureDialog, EachDragStepMovesThePictureByOneStepWhateverTheDistance)
{
    // Only the sign of a distance matters: 37 to the right and 1 to the left give 1.1 and 0.9.
    // Upwards is negative, so dv -4 raises the y scale to 1.1, while for a turn dv -3 gives -0.1.
    // The diagonal moves change both axes by 0.03 and raise the stamp by 2, where a change along
    // one axis raises it by 1.
    struct Case {
        int16_t mode_button;
        int32_t dv, dh;
        float scale_x, scale_y, move_x, move_y, rotation;
        int32_t stamps;
    } cases[] = {
        {TED_ITEM_MODE_SCALE, 0, 37, 1.1f, 1.0f, 0.0f, 0.0f, 0.0f, 1},
        {TED_ITEM_MODE_SCALE, 0, -1, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 1},
        {TED_ITEM_MODE_SCALE, -4, 0, 1.0f, 1.1f, 0.0f, 0.0f, 0.0f, 1},
        {TED_ITEM_MODE_SCALE, 9, 0, 1.0f, 0.9f, 0.0f, 0.0f, 0.0f, 1},
        {TED_ITEM_MODE_TRANSLATE, -5, 3, 1.0f, 1.0f, 0.03f, 0.03f, 0.0f, 2},
        {TED_ITEM_MODE_TRANSLATE, 2, -8, 1.0f, 1.0f, -0.03f, -0.03f, 0.0f, 2},
        {TED_ITEM_MODE_ROTATE, 0, 12, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f, 1},
        {TED_ITEM_MODE_ROTATE, -3, 0, 1.0f, 1.0f, 0.0f, 0.0f, -0.1f, 1},
        {TED_ITEM_MODE_ROTATE, 3, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f, 1},
    };
    // The picture is set before the dialog opens, since on a joint without one the placement items
    // stay disabled.
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode_button << " dv " << c.dv << " dh " << c.dh);
        JOT_JOINT_TEXTURE_TYPE_STRUCT& t = texture(dancer(doc), 1);
        // Written straight into the record so that the cases do not add up; otherwise the second
        // scale case would start from 1.1 and not from 1.
        t.scale = {1.0f, 1.0f};
        t.translation = {0.0f, 0.0f};
        t.rotation = 0.0f;
        mode(c.mode_button);
        // Read after the mode button's message, so that the difference below counts the drag
        // alone.
        const int32_t stamp = t.changed_stamp;
        drag(c.dv, c.dh);
        JOT_JOINT_TEXTURE_TYPE_STRUCT& after = texture(dancer(doc), 1);
        EXPECT_FLOAT_EQ(after.scale.x, c.scale_x);
        EXPECT_FLOAT_EQ(after.scale.y, c.scale_y);
        EXPECT_FLOAT_EQ(after.translation.x, c.move_x);
        EXPECT_FLOAT_EQ(after.translation.y, c.move_y);
        EXPECT_FLOAT_EQ(after.rotation, c.rotation);
        EXPECT_EQ(after.changed_stamp - stamp, c.stamps);
        // The field of what moved shows it.
        if (c.dh && c.mode_button == TED_ITEM_MODE_SCALE) EXPECT_NEAR(field(TED_ITEM_SCALE_X), c.scale_x, 0.005f);
        if (c.dv && c.mode_button == TED_ITEM_MODE_TRANSLATE) EXPECT_NEAR(field(TED_ITEM_TRANSLATE_Y), c.move_y, 0.005f);
    }
}

TEST_F(TextureDialog, ShiftKeepsTheProportionsOfAScaleStraightUp)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    open(1);
    mode(TED_ITEM_MODE_SCALE);
    // Each wanted pair is the smaller of the untouched x and the stepped y, given to both axes.
    // From 2, 1 the y steps to 1.1, which is below 2, so both become 1.1. From 1, 1 the stepped
    // 1.1 is above 1, so both stay at 1. From 0.5, 1 both become 0.5.
    struct Case {
        float x, y, want_x, want_y;
    } cases[] = {{1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 1.0f, 1.1f, 1.1f}, {0.5f, 1.0f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        JOT_JOINT_TEXTURE_TYPE_STRUCT& t = texture(dancer(doc), 1);
        t.scale = {c.x, c.y};
        // Called on the dialog directly, because the drag helper packs the two distances and has
        // no place for the Shift flag.
        dialog->drag_step(-6, 0, true);
        EXPECT_FLOAT_EQ(texture(dancer(doc), 1).scale.x, c.want_x) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(texture(dancer(doc), 1).scale.y, c.want_y) << c.x << ", " << c.y;
    }
}

TEST_F(TextureDialog, ATypedTurnIsStoredInRadiansKeepingItsSignAndShownInDegrees)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    open(1);
    // Radians are degrees times pi / 180, so -90 gives -1.5707964. The -350 case shows that a turn
    // is not wrapped: it is stored as -6.1086526 and does not come back as 10.
    struct Case {
        const char* typed;
        float radians, shown;
    } cases[] = {{"-90", -1.5707964f, -90.0f}, {"45.5", 0.7941248f, 45.5f}, {"-350", -6.1086526f, -350.0f}};
    for (const Case& c : cases) {
        char text[16];
        std::snprintf(text, sizeof text, "%s", c.typed);
        ASSERT_FALSE(dialog->item_string_set_e(TED_ITEM_ROTATION, text));
        const int32_t stamp = texture(dancer(doc), 1).changed_stamp;
        send(TED_ITEM_ROTATION);
        EXPECT_NEAR(texture(dancer(doc), 1).rotation, c.radians, 1e-5f) << c.typed;
        EXPECT_EQ(texture(dancer(doc), 1).changed_stamp, stamp + 1);
        // Refills the items from the records. Without it the check below would read back the typed
        // text and not the value converted from radians.
        dialog->item_values_set_e();
        EXPECT_NEAR(field(TED_ITEM_ROTATION), c.shown, 0.006f) << c.typed;
    }
}

TEST_F(TextureDialog, TheModeButtonThatIsOnTurnedOffLeavesDragsToTheView)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    open(1);
    EXPECT_EQ(dialog->mode_get_f(), TED_MODE_TRANSLATE);
    EXPECT_EQ(dialog->item_value_get_f(TED_ITEM_MODE_TRANSLATE), 1);
    mode(TED_ITEM_MODE_ROTATE);
    EXPECT_EQ(dialog->mode_get_f(), TED_MODE_ROTATE);
    EXPECT_EQ(dialog->item_value_get_f(TED_ITEM_MODE_TRANSLATE), 0) << "the others go off";
    EXPECT_EQ(dialog->view_get_f()->mouse_override_get_f(), 0) << "drags place the picture";

    // Setting the value to 0 before the message is what a click on the lit button does; no other
    // mode button is turned on in its place.
    dialog->item_value_set_e(TED_ITEM_MODE_ROTATE, 0);
    send(TED_ITEM_MODE_ROTATE);
    EXPECT_EQ(dialog->mode_get_f(), TED_MODE_NONE);
    EXPECT_EQ(dialog->view_get_f()->mouse_override_get_f(), 1) << "the view's own mouse handling";
    // A copy, not a reference, since the point is to compare with the record as it was before the
    // drag.
    const JOT_JOINT_TEXTURE_TYPE_STRUCT before = texture(dancer(doc), 1);
    // The messages still reach the dialog here, so this checks that the dialog itself ignores a
    // step when no mode is on, whatever the view does with the mouse.
    drag(-5, 5);
    EXPECT_EQ(texture(dancer(doc), 1).changed_stamp, before.changed_stamp);
    EXPECT_FLOAT_EQ(texture(dancer(doc), 1).translation.x, before.translation.x);
}

TEST_F(TextureDialog, AJointWithoutAPictureGetsItsRecordsAndItsPlacementItemsStayDisabled)
{
    open(2);
    // Opening alone makes both records, so merely looking at a joint already changes the figure.
    // That is why the Cancel test takes its image of the figure before it opens the dialog.
    EXPECT_NE(jot_joint_texture_get_from_dancer_f(dancer(doc), 2), nullptr);
    EXPECT_NE(jom_joint_material_get_from_dancer_f(dancer(doc), 2), nullptr);
    for (int16_t item : {TED_ITEM_REVERT, TED_ITEM_REMOVE, TED_ITEM_SCALE_X, TED_ITEM_TILE, TED_ITEM_MODE_SCALE})
        EXPECT_FALSE(dialog->item_is_enabled_f(item)) << item;
    for (int16_t item : {TED_ITEM_FILE_MENU, TED_ITEM_CHOOSE_FILE, TED_ITEM_SHININESS, TED_ITEM_COLOR})
        EXPECT_TRUE(dialog->item_is_enabled_f(item)) << item;
    EXPECT_EQ(dialog->file_menu_get_f()->value_get_f(), 0) << "the no-picture row";
    EXPECT_EQ(dialog->view_get_f()->mouse_override_get_f(), 0);
}

TEST_F(TextureDialog, TheStageFloorVariantHidesTheJointMenuTheColourButtonAndItsLabel)
{
    struct Case {
        bool stage;
        bool shown;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        // Joint 0 is used for both figures. The stage case runs first and the dancer case second,
        // so the items hidden for one dialog are also seen to be shown in the next.
        open(0, c.stage);
        for (int16_t item : {TED_ITEM_JOINT_MENU, TED_ITEM_COLOR, TED_ITEM_JOINT_LABEL})
            EXPECT_EQ(dialog->child_find_f(item)->visable_get_f() != 0, c.shown) << item << (c.stage ? " stage" : " dancer");
        EXPECT_TRUE(dialog->child_find_f(TED_ITEM_FILE_MENU)->visable_get_f());
        if (c.stage) EXPECT_FLOAT_EQ(dialog->view_get_f()->rotate_get_f(1), 180.0f) << "the floor is turned to face the eye";
        dialog->dispose();
        dialog = nullptr;
        jts_joint_selection_dispose(joints);
        joints = nullptr;
    }
}

TEST_F(TextureDialog, AFileThatGivesNoPictureIsReportedAndTheTextureKeepsItsPicture)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    const std::string notes = tv_test_temp_dir() + "/notes.txt";
    FILE* f = std::fopen(notes.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("no picture here", f);
    std::fclose(f);
    open(1);
    // The handle itself is kept: comparing it later shows that the very same picture is still
    // attached, not an equal one read again.
    pix_pixmap_hndl before = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1));
    ASSERT_NE(before, nullptr);
    file_dialog_answers(notes);
    send(TED_ITEM_CHOOSE_FILE);
    ASSERT_TRUE(em_error_occurred_f());
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    char wanted[ST_STRING_SIZE] = "";
    st_string_get_f(wanted, TED_TEXT_UNREADABLE);
    EXPECT_NE(std::string(text).find(wanted), std::string::npos) << text;
    em_error_reset();
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1)), before);
    // With the answer used up, the error above came from reading the chosen file and not from a
    // file dialog that was never shown.
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(TextureDialog, AChosenPictureIsSharedWhileTheSameMovieAtAnotherFrameIsReadAgain)
{
    // Joint 0 gets the picture first, so that joint 1 has something in the figure to share when it
    // chooses the same file.
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 0, &red_file), nullptr);
    open(1);
    file_dialog_answers(red);
    send(TED_ITEM_FILE_MENU, 1);  // the row that asks for a file
    EXPECT_FALSE(em_error_occurred_f());
    pix_pixmap_hndl first = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 0));
    pix_pixmap_hndl mine = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine, first) << "a still picture of the same file is shared";
    EXPECT_TRUE(dialog->item_is_enabled_f(TED_ITEM_SCALE_X)) << "the placement items come alive";
    FM_FILE_IDENTIFIER_TYPE listed{};
    // Goes from the selected row back to its file, so the check holds wherever in the menu the new
    // file was put.
    ASSERT_TRUE(dialog->file_menu_row_file_get_f(dialog->file_menu_get_f()->value_get_f(), &listed));
    EXPECT_TRUE(fm_file_identifiers_equal(&listed, &dialog->image_file_get_f()));

    // Read Again always makes a picture of its own.
    send(TED_ITEM_RELOAD);
    EXPECT_NE(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1)), first);

    // A movie is shared only by joints whose movie starts at the frame the dance
    // window shows (frame 0 here).
    dt_data_id_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(first), int32_t(fourcc("MooV")));
    const int32_t file_row = dialog->file_menu_get_f()->value_get_f();
    // With a start at 7 the picture of joint 0 does not match frame 0, so joint 1 gets a new one;
    // with a start at 0 it is shared again. In both cases the picture joint 1 ends up with starts
    // at 0.
    for (int32_t start : {7, 0}) {
        pix_pixmap_animation_frame_start_set_e(first, start);
        send(TED_ITEM_FILE_MENU, file_row);
        EXPECT_FALSE(em_error_occurred_f());
        pix_pixmap_hndl now = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1));
        EXPECT_EQ(now == first, start == 0) << "movie started at frame " << start;
        EXPECT_EQ(pix_pixmap_animation_frame_start_get_f(now), 0);
    }
}

TEST_F(TextureDialog, RevertPutsBackWhatTheDialogOpenedOnAndCancelWhatTheFigureHadBefore)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    const std::string before = surface_image();
    ASSERT_FALSE(before.empty());
    // The edit has to begin before the dialog opens, so that the records made by opening are
    // undone by Cancel as well.
    ASSERT_TRUE(de_dance_edit_begin_f(doc));
    open(2);  // a joint without texture or material: the dialog makes them
    const std::string opened = surface_image();
    EXPECT_TRUE(opened != before) << "the joint got its records";
    send(TED_ITEM_JOINT_MENU);  // nothing chosen yet: stays on joint 2
    // Choosing a row in the menu does not move the dialog yet; that takes the message sent below.
    ASSERT_GE(dialog->joint_menu_get_f()->joint_selected_set(1), 0);
    EXPECT_EQ(dialog->joint_menu_get_f()->joint_selected_get_f(), 1);
    send(TED_ITEM_JOINT_MENU);
    EXPECT_EQ(dialog->joint_get_f(), 1);
    mode(TED_ITEM_MODE_SCALE);
    drag(-3, 3);
    ASSERT_FALSE(dialog->item_float_set_e(TED_ITEM_SHININESS, 7.5f, 1));
    send(TED_ITEM_SHININESS);
    EXPECT_FLOAT_EQ((*jom_joint_material_get_from_dancer_f(dancer(doc), 1))->shininess, 7.5f);
    EXPECT_TRUE(dialog->item_is_enabled_f(TED_ITEM_REVERT));

    send(TED_ITEM_REVERT);
    EXPECT_FLOAT_EQ(texture(dancer(doc), 1).scale.x, 1.0f);
    EXPECT_NE((*jom_joint_material_get_from_dancer_f(dancer(doc), 1))->shininess, 7.5f);
    EXPECT_FALSE(dialog->item_is_enabled_f(TED_ITEM_REVERT));

    // Changes the joint again after Revert, so that Cancel has an edit of its own to undo besides
    // the records added to joint 2.
    drag(-3, 3);
    dialog->dispose();
    dialog = nullptr;
    // Cancel is played by reporting the user-cancelled error before the edit ends; ending it then
    // returns false and puts the figure back. The dialog is disposed first because the records it
    // works on are replaced there.
    em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
    EXPECT_FALSE(de_dance_edit_end_f(doc, TED_COMMAND_TEXTURE));
    em_error_reset();
    EXPECT_TRUE(surface_image() == before) << "Cancel leaves the figure's surface records as they were";
}

TEST_F(TextureDialog, ThePreviewShowsTheJointWithItsPicture)
{
    open(1);
    tdv_texture_dialog_view_class* view = dialog->view_get_f();
    ASSERT_NE(view, nullptr);
    // Draws the preview once and reads its middle pixel. An ASSERT in here leaves only the lambda,
    // so the caller goes on with the colours it started from.
    auto centre_colour = [&](uint8_t* r, uint8_t* g, uint8_t* b) {
        // The view is made the current one for the drawing and popped straight after; the push and
        // the pop must stay paired.
        view->current_view_push_set();
        EXPECT_TRUE(view->submit_f());
        ve_view_class::current_view_pop();
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = view->renderer_get_f()->pixmap_get_f();
        ASSERT_NE(pixmap, nullptr);
        // Half the height in rows of row_bytes, then half the width in pixels of 4 bytes. Rows are
        // stepped by row_bytes because a row may be longer than its pixels. The bytes of a pixel
        // are blue, green, red.
        const uint8_t* p = static_cast<const uint8_t*>(pixmap->pixels) + (pixmap->height / 2) * pixmap->row_bytes +
                           (pixmap->width / 2) * 4;
        *b = p[0];
        *g = p[1];
        *r = p[2];
    };
    uint8_t r0 = 0, g0 = 0, b0 = 0;
    centre_colour(&r0, &g0, &b0);
    file_dialog_answers(red);
    send(TED_ITEM_CHOOSE_FILE);
    ASSERT_FALSE(em_error_occurred_f());
    uint8_t r = 0, g = 0, b = 0;
    centre_colour(&r, &g, &b);
    // The picture is 224 red against 16 green and blue, but shading changes the drawn values, so
    // the channels are compared with each other by a margin of 40. The colour without a picture is
    // used only in the message.
    EXPECT_GT(int(r), int(g) + 40) << "the red picture covers the joint: " << int(r) << "," << int(g) << "," << int(b)
                                   << " (untextured " << int(r0) << "," << int(g0) << "," << int(b0) << ")";
    EXPECT_GT(int(r), int(b) + 40);
}

TEST_F(TextureDialog, TheFloorAndBackdropCommandsAndTheTextureCommandComeWithTheDialog)
{
    vw_view_window_select(w);
    // Has to come before the install call below, which sets the hook that the command needs when
    // it gets no file.
    EXPECT_EQ(cm_command_do_typed_f(229, cm_parameter_type{}, w, 0), 0) << "no dialog, no command without a file";
    ted_texture_dialog_install();
    EXPECT_EQ(acc_hooks.stage_texture_dialog, &ted_stage_texture_dialog_f);
    EXPECT_EQ(cm_command_do_typed_f(229, cm_parameter_type{}, w, 0), 1);
    EXPECT_EQ(cm_command_do_typed_f(212, cm_parameter_type{}, w, 0), 1);

    // 180 with a picture file gives every selected joint of the selected dancer the
    // picture, as one command.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(w);
    ASSERT_NE(selection, nullptr);
    dn_dance_selection_clear(selection);
    EXPECT_EQ(cm_command_do_typed_f(TED_COMMAND_TEXTURE, cm_parameter_type{}, w, 0), 0) << "no dancer selected";
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer(doc)), 0, 0));
    // Joints 0 and 2 are picked and joint 1 is left out, so the loop at the end can tell "every
    // selected joint" from "every joint".
    JTS_JOINTS_SELECTION_TYPE_STRUCT** picked = only_joint(dr_dancer_skeleton_get_f(dancer(doc)), 0);
    jts_joint_selection_set(picked, 2, 1);
    camera(w)->animation_view_get_f()->joints_selection_set_e(picked);
    // The local selection is disposed as soon as it has been handed over; the check below shows
    // that the window still has one of its own.
    jts_joint_selection_dispose(picked);
    ASSERT_NE(camera(w)->joints_selection_get_f(), nullptr);
    EXPECT_EQ(cm_command_do_typed_f(TED_COMMAND_TEXTURE, cm_parameter_type{}, w, 0), 1);
    FM_FILE_IDENTIFIER_TYPE file = file_of(red);
    EXPECT_EQ(cm_command_do_typed_f(TED_COMMAND_TEXTURE, cm_parameter_file(&file), w, 1), 1);
    for (int16_t j : {0, 1, 2})
        EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), j)) != nullptr, j != 1)
            << j;
    EXPECT_EQ(dc_document_command_get_f(doc), TED_COMMAND_TEXTURE);
}

} // namespace

namespace {

TEST_F(TextureDialog, TheMaterialSlidersAndFieldsFollowEachOther)
{
    open(1);
    // Each slider is set to the value and its field is then typed at half of it, so the records
    // end at 2.0 and 0.3, which the last two checks expect.
    struct Case {
        int16_t slider, field;
        float value;
    } cases[] = {{TED_ITEM_SHININESS_SLIDER, TED_ITEM_SHININESS, 4.0f}, {TED_ITEM_TRANSPARENCY_SLIDER, TED_ITEM_TRANSPARENCY, 0.6f}};
    for (const Case& c : cases) {
        // The cast gives null both for a missing child and for one of another type, so the ASSERT
        // covers the two.
        auto* slider = dynamic_cast<ctv_control_view*>(dialog->child_find_f(c.slider));
        ASSERT_NE(slider, nullptr) << c.slider;
        slider->float_value_set(c.value);
        send(c.slider);
        EXPECT_NEAR(field(c.field), c.value, 0.05f);
        // The field typed moves the slider.
        ASSERT_FALSE(dialog->item_float_set_e(c.field, c.value / 2, 1));
        send(c.field);
        EXPECT_NEAR(slider->float_value_get_f(), c.value / 2, 0.05f);
    }
    const JOM_JOINT_MATERIAL_TYPE_STRUCT& m = **jom_joint_material_get_from_dancer_f(dancer(doc), 1);
    EXPECT_NEAR(m.shininess, 2.0f, 0.01f);
    EXPECT_NEAR(m.transparency, 0.3f, 0.01f);
}

} // namespace

namespace {

TEST_F(TextureDialog, ThePreviewsBarsTurnItWithoutTouchingTheJoint)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    open(1);
    // Turned off by hand, so that if the bar's message wrongly counted as an edit, the item coming
    // back on would show it.
    dialog->item_disable(TED_ITEM_REVERT);
    const int32_t stamp = texture(dancer(doc), 1).changed_stamp;
    auto* bar = dynamic_cast<rb_rotate_bar_class*>(dialog->child_find_f(int16_t(TED_ITEM_VIEW_CONTROLS_FIRST + 2)));
    ASSERT_NE(bar, nullptr) << "the x turn bar";
    const float turn = dialog->view_get_f()->rotate_get_f(0);
    // Moves the bar's own value; the view turns only when the dialog gets the message sent next.
    bar->arrow_step(4);
    send(int16_t(TED_ITEM_VIEW_CONTROLS_FIRST + 2));
    EXPECT_NE(dialog->view_get_f()->rotate_get_f(0), turn);
    EXPECT_FALSE(dialog->item_is_enabled_f(TED_ITEM_REVERT)) << "nothing to revert";
    EXPECT_EQ(texture(dancer(doc), 1).changed_stamp, stamp);
}

} // namespace

namespace {

TEST_F(TextureDialog, TheJointColourComesFromTheColourPickerForEverySelectedJoint)
{
    open(1);
    // Joint 2 joins after the dialog is open, so the colour has to go by the selection as it is
    // when the picker is used, not as it was at opening.
    jts_joint_selection_set(joints, 2, 1);
    gm_color_type before{};
    ASSERT_TRUE(dr_dancer_joint_color_get_f(dancer(doc), 0, &before));
    // The cancelled case runs first and still carries a colour, 0x1111, so a dialog that took the
    // colour without looking at the answer's ok would be caught.
    struct Case {
        bool ok;
        uint16_t red;
    } cases[] = {{false, 0x1111}, {true, 0xC000}};
    for (const Case& c : cases) {
        pl::presenters_use_script();
        pl::PresenterAnswer answer;
        answer.ok = c.ok;
        answer.color.red = c.red;
        answer.color.green = 0x2000;
        answer.color.blue = 0x1000;
        pl::presenter_answer_next(answer);
        send(TED_ITEM_COLOR);
        EXPECT_EQ(pl::presenters_unanswered(), 0);
        for (int16_t j : {1, 2}) {
            gm_color_type now{};
            ASSERT_TRUE(dr_dancer_joint_color_get_f(dancer(doc), j, &now));
            if (c.ok)
                EXPECT_EQ(now.red, c.red) << "joint " << j;
            else
                EXPECT_NE(now.red, c.red) << "a cancelled picker changes nothing";
        }
    }
    gm_color_type other{};
    ASSERT_TRUE(dr_dancer_joint_color_get_f(dancer(doc), 0, &other));
    EXPECT_EQ(other.red, before.red) << "a joint not selected keeps its colour";
}

} // namespace

TEST_F(TextureDialog, ARemovedPictureComesBackWithRevertAndWithCancel)
{
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer(doc), 1, &red_file), nullptr);
    // The joint's own records, each as it would be stored (a record put back may come
    // back after its siblings, which changes nothing that is looked up by kind).
    auto joint_records = [&] {
        jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_from_dancer_f(dancer(doc), 1);
        jot_joint_texture_hndl t = group ? jot_joint_texture_get_f(group) : nullptr;
        jom_joint_material_hndl m = group ? jom_joint_material_get_f(group) : nullptr;
        pix_pixmap_hndl p = group ? jot_joint_texture_pixmap_get_f(group) : nullptr;
        // Missing records get a text of their own, so a record that was there before and is gone
        // afterwards makes the strings differ.
        return (t ? record_image(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(t)) : std::string("no texture")) + "|" +
               (m ? record_image(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(m)) : std::string("no material")) +
               "|" + (p ? record_image(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(p)) : std::string("no picture"));
    };
    const std::string before = joint_records();
    struct Case {
        const char* name;
        bool revert;
    } cases[] = {{"Revert", true}, {"Cancel", false}};
    // The second case opens on what the first left behind, so it also depends on the first having
    // put the joint back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(de_dance_edit_begin_f(doc));
        open(1);
        ASSERT_TRUE(dialog->item_is_enabled_f(TED_ITEM_REMOVE));
        send(TED_ITEM_REMOVE);
        EXPECT_EQ(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1)), nullptr);
        EXPECT_FALSE(dialog->item_is_enabled_f(TED_ITEM_SCALE_X)) << "no picture, nothing to place";
        EXPECT_EQ(dialog->file_menu_get_f()->value_get_f(), 0) << "the no-picture row";
        // The Revert case must have its picture back while the dialog is still open. Both cases
        // then end the edit as cancelled, and the same comparison closes them.
        if (c.revert) {
            send(TED_ITEM_REVERT);
            EXPECT_NE(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer(doc), 1)), nullptr);
            EXPECT_TRUE(dialog->item_is_enabled_f(TED_ITEM_SCALE_X));
        }
        dialog->dispose();
        dialog = nullptr;
        jts_joint_selection_dispose(joints);
        joints = nullptr;
        em_error_report(EM_ERROR_USER_CANCELLED, EM_CLASS_ERROR_MGR);
        EXPECT_FALSE(de_dance_edit_end_f(doc, TED_COMMAND_TEXTURE));
        em_error_reset();
        EXPECT_TRUE(joint_records() == before) << "the joint has its picture, texture and material as before";
    }
}
