// The stance edit window: a new palette's window selects stance 0; columns are stance
// ids; a rename is one undo step recorded as command 76 and an unchanged name none;
// a click in a name box edits that name; a double click opens the figure editor; and
// add to palette is never enabled here.
#include "palette_stage_fixture.h"
#include "dw_dance_window.h"
#include "se_stance_edit_window.h"
#include "sn_stance_commands.h"
#include "tev_text_edit_view.h"
#include "vi_view_item.h"

namespace {

class StanceEditWindow : public PaletteStageTest {
protected:
    // A palette of 3-joint chains with stances at the ids, and its stance edit window.
    int32_t palette_with_stances(std::initializer_list<int32_t> ids)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &id));
        EXPECT_FALSE(sn_stance_skeleton_set_e(id, dn_test::chain_skeleton(3)));
        for (int32_t stance : ids)
            dn_test::put_angles(sn_stance_key_frames_get_f(sn_stance_palette_get_f(id)), stance,
                                {{16384, {0, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        gm_2d_rect_type rect{40, 20, 300, 600};
        window_ = vw_view_window_create_f(SN_WINDOW_KIND_STANCE_EDIT, id, &rect, 0, "Stances");
        EXPECT_NE(window_, -1);
        vw_view_window_show(window_);
        vw_view_window_select(window_);
        return id;
    }

    ve_view_class* item() { return vi_view_item_hndl_get_f(window_, SE_ITEM_VIEW); }

    void click(gm_2d_point_type point, int32_t when)
    {
        pl::test_set_mouse(pl::Point{0, 0}, false);
        vi_view_item_click(item(), &point, 0, when);
    }

    std::string name_of(int32_t document, int32_t id)
    {
        char text[40];
        return se_stance_edit_name_get_f(document, id, text) ? text : "<none>";
    }

    int32_t window_ = -1;
};

} // namespace

TEST_F(StanceEditWindow, NewPaletteSelectsStanceZeroAndNeverAddsToAPalette)
{
    palette_with_stances({});
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window_);
    ASSERT_NE(selection, nullptr);
    int32_t start = -1, end = -1;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, 0, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(dn_command_function_add_to_palette(54, 0, window_, 0), 0);
    EXPECT_EQ(dn_command_function_add_to_palette(79, 0, window_, 0), 0);
}

// A rename is one undo step named by command 76; the same name again is no command; a
// long name is cut to 39 bytes.
TEST_F(StanceEditWindow, RenameIsOneUndoStepAndAnUnchangedNameNone)
{
    const int32_t id = palette_with_stances({0, 1});
    const int32_t stamp = dc_document_command_stamp_last_get_f(id);
    EXPECT_FALSE(se_stance_edit_name_set_e(id, window_, 1, "Plie"));
    EXPECT_EQ(name_of(id, 1), "Plie");
    EXPECT_EQ(dc_document_command_get_f(id), SE_COMMAND_RENAME);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(id), stamp + 1);
    dc_document_command_set(id, 0);
    EXPECT_FALSE(se_stance_edit_name_set_e(id, window_, 1, "Plie"));
    EXPECT_EQ(dc_document_command_get_f(id), 0);
    // Undo takes the name back in one step.
    dt_data_undo(sn_stance_names_get_f(sn_stance_palette_get_f(id)), stamp + 1);
    EXPECT_EQ(name_of(id, 1), "<none>");
    EXPECT_FALSE(se_stance_edit_name_set_e(id, window_, 0, std::string(45, 'n').c_str()));
    EXPECT_EQ(name_of(id, 0), std::string(39, 'n'));
}

// Columns are ids: with stances 0 and 3 the name box of id 3 stands three columns right
// of id 0's, and a click there edits stance 3's name.
TEST_F(StanceEditWindow, ColumnsAreIdsAndANameBoxClickEditsThatName)
{
    const int32_t id = palette_with_stances({0, 3});
    gm_2d_rect_type zero{}, three{};
    se_stance_title_rect_get(item(), 0, &zero);
    se_stance_title_rect_get(item(), 3, &three);
    EXPECT_EQ(three.left - zero.left, 3 * SE_COLUMN_WIDTH);
    auto* w = dynamic_cast<se_stance_edit_window_class*>(vw_view_window_obj_get_f(window_));
    ASSERT_NE(w, nullptr);
    click(gm_2d_point_type{int16_t((three.top + three.bottom) / 2), int16_t(three.left + 3)}, 100);
    EXPECT_EQ(w->edited_stance_, 3);
    EXPECT_NE(w->name_edit_, 0);
    // Typing goes into the name and marks the palette changed at once; the commit
    // renames stance 3 only.
    dc_document_changed_clear(id);
    for (char c : std::string("Attitude")) EXPECT_TRUE(vi_view_item_key(item(), c, 0, 0));
    EXPECT_TRUE(dc_document_changed_get_f(id));
    EXPECT_FALSE(se_stance_edit_name_set_from_text_edit_e(window_));
    EXPECT_EQ(name_of(id, 3), "Attitude");
    EXPECT_EQ(name_of(id, 0), "<none>");
}

// A double click on a stance's figure opens the figure editor on it.
TEST_F(StanceEditWindow, DoubleClickOpensTheFigureEditor)
{
    palette_with_stances({0, 1});
    const int32_t id = vw_view_window_document_id_get_f(window_);
    gm_2d_rect_type bounds{};
    item()->bounds_get(&bounds);
    const gm_2d_point_type figure{int16_t(bounds.top + 20), int16_t(bounds.left + SE_COLUMN_WIDTH + 20)};
    EXPECT_EQ(vw_view_window_find_f(id, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1), -1);
    click(figure, 1000);
    click(figure, 1005);
    EXPECT_NE(vw_view_window_find_f(id, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1), -1);
}

// The figure editor on a palette: its name field shows the name of the stance at the
// window's frame, and typing there renames that stance, each change one undo step of
// the rename command.
TEST_F(StanceEditWindow, TheFigureEditorsNameFieldRenamesTheStanceAtItsFrame)
{
    const int32_t id = palette_with_stances({0, 1, 2});
    EXPECT_FALSE(se_stance_edit_name_set_e(id, window_, 2, "Arabesque"));
    gm_2d_rect_type bounds{};
    item()->bounds_get(&bounds);
    const gm_2d_point_type figure{int16_t(bounds.top + 20), int16_t(bounds.left + SE_COLUMN_WIDTH + 20)};
    click(figure, 1000);
    click(figure, 1005);
    const int32_t editor = vw_view_window_find_f(id, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1);
    ASSERT_NE(editor, -1);
    auto* field = dynamic_cast<tev_text_edit_view*>(vi_view_item_hndl_get_f(editor, FEW_ITEM_FRAME));
    ASSERT_NE(field, nullptr) << "a palette's figure editor has the name field as item 9";
    auto text_of = [field] {
        char** text = field->text_hndl_get_f();
        return text && *text ? std::string(*text, size_t(field->text_length_get_f())) : std::string();
    };

    // Going to stance 2 brings its name into the field; stance 1 has none.
    dw_dance_window_current_frame_set(editor, 2);
    EXPECT_EQ(text_of(), "Arabesque");
    dw_dance_window_current_frame_set(editor, 1);
    ASSERT_EQ(dw_dance_window_current_frame_get_f(editor), 1);
    EXPECT_EQ(text_of(), "");

    const int32_t stamp = dc_document_command_stamp_last_get_f(id);
    vw_view_window_select(editor);
    ASSERT_TRUE(field->keyboard_focus_set_f());
    for (char c : std::string("Plie")) field->key(uint8_t(c), 0, 0, 0);
    EXPECT_EQ(text_of(), "Plie");
    EXPECT_EQ(name_of(id, 1), "Plie");
    EXPECT_EQ(name_of(id, 2), "Arabesque") << "only the stance at the frame is renamed";
    EXPECT_EQ(name_of(id, 0), "<none>");
    EXPECT_EQ(dc_document_command_get_f(id), SE_COMMAND_RENAME);
    EXPECT_TRUE(dc_document_changed_get_f(id));
    // One undo step per letter: the last takes "Plie" back to "Pli".
    const int32_t last = dc_document_command_stamp_last_get_f(id);
    EXPECT_EQ(last, stamp + 4);
    dt_data_undo(sn_stance_names_get_f(sn_stance_palette_get_f(id)), last);
    EXPECT_EQ(name_of(id, 1), "Pli");
}
