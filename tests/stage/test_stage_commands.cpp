// The stage window's own commands: the drawing styles with the outline flag, the view
// presets, the floor paths, selecting every dancer and resetting the view; and their
// binding in the stage's command table, where the movie-background rows stay unbound.
#include <cmath>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "mn_menus.h"
#include "rm_resources.h"
#include "sg_stage_commands.h"
#include "stage_fixture.h"

namespace {

// Drives the stage window's command functions directly and checks what they do to the stage view,
// the paths flag, the selection and the menu marks. The last argument of such a function picks the
// mode: 1 runs the command, 0 reports whether it is enabled and brings its menu mark up to date,
// and the other values tried here return 255. A check mark is therefore read only after a call
// with 0. SetUp installs the command table after the menus and resources are ready, and TearDown
// resets the tables before the stage goes.
class StageCommands : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        mni_menus_initialize();
        sg_stage_commands_install();
        em_error_reset();
    }
    void TearDown() override
    {
        ct_command_tables_reset();
        StageTest::TearDown();
    }

    // Reads the mark as it stands and does not refresh it, so the command function has to be
    // called with mode 0 first. If the command is in no menu, the failure is recorded and the read
    // goes on with menu 0 and item 0.
    static bool checked(int16_t command)
    {
        int16_t menu = 0, item = 0;
        EXPECT_TRUE(cm_command_menu_find_f(command, &menu, &item)) << command;
        return mn_item_mark_get_f(menu, item) == MN_MARK_CHECK;
    }
    // The value holds both the style, in its low byte, and the outline flag, so comparisons with a
    // plain style number also assert that the flag is clear.
    static int16_t style(int32_t w) { return svc_stage_view_body_type_get_f(sg_stage_view_get_f(w)); }
    static void style_set(int32_t w, int16_t s) { svc_stage_view_body_type_set(sg_stage_view_get_f(w), s); }
};

}  // namespace

TEST_F(StageCommands, DrawingStylesKeepTheOutlineFlagAndItsCommandNeedsStyleSixteen)
{
    const int32_t w = stage_window(dance(1));
    ASSERT_NE(sg_stage_view_get_f(w), nullptr);
    EXPECT_EQ(style(w), 16);  // a new stage view
    // Each row sets its own starting value, so the rows do not depend on their order. Commands 126
    // to 130 replace only the style: from 1 with the flag, 128 gives 16 with the flag. Command 256
    // changes only the flag, and only at style 16.
    struct Case {
        int16_t before, command, after;
    } cases[] = {
        {1 + SG_STYLE_OUTLINE_FLAG, 128, 16 + SG_STYLE_OUTLINE_FLAG},  // the flag is kept
        {16 + SG_STYLE_OUTLINE_FLAG, 256, 16},                         // and toggled off
        {16, 256, 16 + SG_STYLE_OUTLINE_FLAG},
        {16, 126, 8},
        {8, 127, 2},
        {2, 129, 4},
        {4, 130, 1},
        {8, 256, 8},  // disabled at 8: running it changes nothing
        {1 + SG_STYLE_OUTLINE_FLAG, 256, 1 + SG_STYLE_OUTLINE_FLAG},
    };
    for (const Case& c : cases) {
        style_set(w, c.before);
        sg_stage_command_function_body_style(c.command, 0, w, 1);
        EXPECT_EQ(style(w), c.after) << c.before << " + " << c.command;
    }

    // The outline command is enabled only while the low byte is 16, and checked while
    // the flag is set; a style's item is checked when the low byte is its style.
    struct Enabled {
        int16_t style;
        bool outline_enabled, outline_checked;
        int16_t checked_style_command;
    } states[] = {
        {8, false, false, 126},
        {16, true, false, 128},
        {16 + SG_STYLE_OUTLINE_FLAG, true, true, 128},
        {1 + SG_STYLE_OUTLINE_FLAG, false, true, 130},
    };
    // Enabling and marking are separate: style 1 with the flag set leaves the outline command
    // disabled but still checked.
    for (const Enabled& e : states) {
        style_set(w, e.style);
        EXPECT_EQ(sg_stage_command_function_body_style(256, 0, w, 0), e.outline_enabled ? 1 : 0) << e.style;
        EXPECT_EQ(checked(256), e.outline_checked) << e.style;
        // Running through all five style commands proves that one mark is set and that the mark of
        // the previous state was removed.
        for (int16_t command = 126; command <= 130; ++command) {
            EXPECT_EQ(sg_stage_command_function_body_style(command, 0, w, 0), 1) << command;
            EXPECT_EQ(checked(command), command == e.checked_style_command) << command << " at " << e.style;
        }
    }
    EXPECT_EQ(sg_stage_command_function_body_style(128, 0, w, 2), 255);
}

TEST_F(StageCommands, ViewPresetsChooseTheirSimpleViewAndTheSameOneTwiceReturnsToTheFreeRotation)
{
    const int32_t w = stage_window(dance(1));
    svc_stage_view_class* view = sg_stage_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->rotate_set(-30.0f, 0);
    view->rotate_set(45.0f, 1);
    // 6 is the value for a rotation that is none of the presets. The test needs this start so that
    // the first preset really changes the view.
    ASSERT_EQ(view->simple_view_get_f(), 6);

    // The pairs are a command and the simple view it selects. The two numberings do not run in
    // step: 143 gives 5 and 144 gives 4.
    const std::pair<int16_t, int16_t> presets[] = {{44, 0}, {45, 2}, {46, 1}, {83, 3}, {143, 5}, {144, 4}};
    for (const auto& [command, simple] : presets) {
        // No preset is repeated in this loop, since a second run of the same one would return to
        // the free rotation instead of choosing a view.
        ASSERT_EQ(sg_stage_command_function_view(command, 0, w, 1), 1) << command;
        EXPECT_EQ(view->simple_view_get_f(), simple) << command;
        for (const auto& [other, unused] : presets) {
            (void)unused;
            // Refreshes the mark of each preset before it is read; without this call the check
            // could see the state from an earlier round.
            EXPECT_EQ(sg_stage_command_function_view(other, 0, w, 0), 1);
            EXPECT_EQ(checked(other), other == command) << other << " after " << command;
        }
    }

    // From the free rotation, 44 twice: the front, then back to the rotation it left.
    view->rotate_set(-30.0f, 0);
    // The loop above ended in a preset, so both angles are set again to have a free rotation to
    // come back to.
    view->rotate_set(45.0f, 1);
    sg_stage_command_function_view(44, 0, w, 1);
    EXPECT_EQ(view->rotate_get_f(0), 0.0f);
    EXPECT_EQ(view->rotate_get_f(1), 0.0f);
    sg_stage_command_function_view(44, 0, w, 1);
    // The comparison is exact because the remembered angles have to return unchanged, not merely
    // close.
    EXPECT_EQ(view->rotate_get_f(0), -30.0f);
    EXPECT_EQ(view->rotate_get_f(1), 45.0f);

    // 81 puts the rotation back to the new stage's and never carries a check mark.
    sg_stage_command_function_view(45, 0, w, 1);
    ASSERT_EQ(sg_stage_command_function_view(81, 0, w, 1), 1);
    EXPECT_EQ(view->rotate_get_f(0), -10.0f);
    EXPECT_EQ(view->rotate_get_f(1), 0.0f);
    EXPECT_EQ(view->rotate_get_f(2), 0.0f);
    EXPECT_EQ(sg_stage_command_function_view(81, 0, w, 0), 1);
    EXPECT_FALSE(checked(81));
    EXPECT_EQ(sg_stage_command_function_view(44, 0, w, 2), 255);
}

TEST_F(StageCommands, PathsOffLeavesEachSelectedDancerAtTheCurrentFrame)
{
    const int32_t doc = dance(2, 60);
    const int32_t w = stage_window(doc);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(w);
    ASSERT_NE(selection, nullptr);

    // 250 does nothing and is disabled while no paths are shown.
    EXPECT_EQ(sg_stage_command_function_paths(89, 0, w, 0), 1);
    EXPECT_FALSE(checked(89));
    EXPECT_EQ(sg_stage_command_function_paths(250, 0, w, 0), 0);
    EXPECT_EQ(sg_stage_command_function_paths(250, 0, w, 1), 0);
    EXPECT_EQ(sg_stage_paths_flag_get_f(w), 0);

    ASSERT_EQ(sg_stage_command_function_paths(89, 0, w, 1), 1);
    EXPECT_EQ(sg_stage_paths_flag_get_f(w), 1);
    // Frame 25 lies inside the selected range of 10 to 40 and at neither end, so a selection cut
    // down to the current frame cannot be mistaken for the original one.
    sg_stage_current_frame_set(w, 25);
    for (int32_t d = 0; d < 2; ++d)
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(doc, d)), 10, 40));

    // The steps run in sequence, each from the flag the last one left: 1, then 2, 1, 2, 0 and 1.
    // Flag 1 marks only command 89, and flag 2 marks 250 as well. Switching the paths on again
    // gives 1, even though they were at 2 when they went off.
    struct Step {
        int16_t command;
        uint8_t flag;
        bool paths_checked, all_checked, all_enabled;
    } steps[] = {
        {250, 2, true, true, true},
        {250, 1, true, false, true},
        {250, 2, true, true, true},
        {89, 0, false, false, false},  // any shown paths go off
        {89, 1, true, false, true},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(sg_stage_command_function_paths(s.command, 0, w, 1), 1) << s.command;
        EXPECT_EQ(sg_stage_paths_flag_get_f(w), s.flag) << s.command;
        EXPECT_EQ(sg_stage_command_function_paths(89, 0, w, 0), 1);
        EXPECT_EQ(checked(89), s.paths_checked) << s.command;
        EXPECT_EQ(sg_stage_command_function_paths(250, 0, w, 0), s.all_enabled ? 1 : 0) << s.command;
        EXPECT_EQ(checked(250), s.all_checked) << s.command;
        // Only the step that turns the paths off is checked for its effect on the selection. Each
        // dancer's 10 to 40 becomes 25 to 26, a single frame with the end one past it.
        if (s.command == 89 && s.flag == 0) {
            for (int32_t d = 0; d < 2; ++d) {
                int32_t start = -1, end = -1;
                ASSERT_TRUE(dn_dance_selection_get_f(selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(doc, d)),
                                                     &start, &end));
                EXPECT_EQ(start, 25) << d;
                EXPECT_EQ(end, 26) << d;
            }
        }
    }
    EXPECT_EQ(sg_stage_command_function_paths(89, 0, w, 3), 255);
}

TEST_F(StageCommands, SelectAllEntersEveryDancerAtTheCurrentFrameAndNeedsOne)
{
    preferences_create();  // the windows of a dance show one selection
    const int32_t doc = dance(3, 20);
    const int32_t w = stage_window(doc);
    // The second window is opened before the selection changes, so it has to follow the change and
    // cannot simply pick it up on opening.
    const int32_t other = stage_window(doc);
    sg_stage_current_frame_set(w, 7);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(w);
    // A partial selection beforehand is replaced, not added to.
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(doc, 1)), 2, 9));
    EXPECT_EQ(sg_stage_command_function_select_all(17, 0, w, 0), 1);
    ASSERT_EQ(sg_stage_command_function_select_all(17, 0, w, 1), 1);
    // Dancer 1 was selected beforehand, so a count of 3 shows that it has no second entry; its
    // range below must be 7 to 8 and no longer 2 to 9.
    ASSERT_EQ(dn_dance_selection_count_get_f(selection), 3);
    for (int32_t d = 0; d < 3; ++d) {
        int32_t start = -1, end = -1;
        ASSERT_TRUE(dn_dance_selection_get_f(selection, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(doc, d)), &start,
                                             &end))
            << d;
        EXPECT_EQ(start, 7) << d;
        EXPECT_EQ(end, 8) << d;
    }
    // The document's other stage shows the same selection.
    EXPECT_TRUE(dn_dance_selection_equal_f(sg_stage_selection_get_f(other), selection));

    // A dance without dancers: disabled, and running it selects nothing.
    const int32_t empty = stage_window(dance(0));
    EXPECT_EQ(sg_stage_command_function_select_all(17, 0, empty, 0), 0);
    // Running the command directly gets round its disabled state, so the function itself has to
    // cope with a dance that has no dancers and return 0.
    EXPECT_EQ(sg_stage_command_function_select_all(17, 0, empty, 1), 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(sg_stage_selection_get_f(empty)), 0);
    EXPECT_EQ(sg_stage_command_function_select_all(17, 0, w, 2), 255);
}

TEST_F(StageCommands, ResetViewGivesTheNewStagesTiltTurnAndDepth)
{
    const int32_t w = stage_window(dance(1));
    svc_stage_view_class* view = sg_stage_view_get_f(w);
    ASSERT_NE(view, nullptr);
    // Tilt, turn and depth are all moved away from the values expected below, so none of the
    // checks can pass unless the command restores it.
    view->rotate_set(-60.0f, 0);
    view->rotate_set(120.0f, 1);
    view->origin_set(40000, 2);
    // The tilt check that follows accepts either form of the angle: -10 and 350 both come to 350
    // once 360 is added and fmod takes off whole turns.
    ASSERT_EQ(sg_stage_command_function_reset_view(0, 0, w, 1), 1);
    // The saved view keeps angles as a part of a turn: -10 comes back as 350.
    EXPECT_NEAR(std::fmod(view->rotate_get_f(0) + 360.0f, 360.0f), 350.0f, 0.01f);
    EXPECT_NEAR(view->rotate_get_f(1), 0.0f, 0.01f);
    // The depth is compared exactly, unlike the angles, which may be rounded when kept as parts of
    // a turn.
    EXPECT_EQ(view->origin_get_f(2), 15000);
}

TEST_F(StageCommands, TheStageTableRunsItsOwnCommandsAndLeavesMovieBackgroundsUnbound)
{
    CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f("sg_stage_command_table");
    ASSERT_NE(table, nullptr);
    // Returns the function of the first entry with this command. A command missing from the table
    // and an entry without a function both give nullptr, so the unbound row below accepts either.
    auto function_of = [&](int16_t command) -> cm_command_function_type {
        // The table carries no count; the scan depends on the CM_COMMAND_END entry to stop.
        for (auto* e = table->entries; e->command != CM_COMMAND_END; ++e)
            if (e->command == command) return e->function;
        return nullptr;
    };
    struct Row {
        std::vector<int16_t> commands;
        cm_command_function_type function;
    } rows[] = {
        {{17}, sg_stage_command_function_select_all},
        {{44, 45, 46, 81, 83, 143, 144}, sg_stage_command_function_view},
        {{89, 250}, sg_stage_command_function_paths},
        {{126, 127, 128, 129, 130, 256}, sg_stage_command_function_body_style},
        {{200, 257, 258, 259, 263, 264}, nullptr},
    };
    for (const Row& r : rows)
        for (int16_t command : r.commands) EXPECT_EQ(function_of(command), r.function) << command;

    // The names come from the resources.
    const std::pair<int16_t, const char*> names[] = {{17, "Select All"}, {32, "Stage Maker"}, {81, "Reset View"},
                                                     {89, "Show Paths"}, {256, "Outlined Body"}};
    for (const auto& [command, text] : names) {
        // Zeroed for each command, so a lookup that writes nothing leaves a terminated string and
        // not the previous name.
        char name[256] = {};
        cm_command_name_get_f(command, name);
        EXPECT_STREQ(name, text) << command;
    }
}
