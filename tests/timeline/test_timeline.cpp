// The timeline: the time view's layout and drawing, the dance selection grid's press and
// inverted frame, the key-frame rows, and the timeline window's frame, commands and
// saved settings.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clr_color.h"
#include "cpw_control_panel_window.h"
#include "ct_command_tables.h"
#include "dnc_dance_commands.h"
#include "mn_menus.h"
#include "smc_small_controls.h"
#include "dsg_dance_selection_grid.h"
#include "dt_data_ordered.h"
#include "dt_image.h"
#include "mm_memory_mgr.h"
#include "kyd_key_frame_draw.h"
#include "dt_data_walk.h"
#include "snp_snap.h"
#include "sg_stage_window.h"
#include "stage_fixture.h"
#include "sv_stage_view.h"
#include "rb_rotate_bar.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "tv_test_support.h"
#include "dwn_dance_window_notes.h"
#include "dws_dance_window_save.h"
#include "dc_documents.h"
#include "drg_drag.h"
#include "dec_dance_edit_commands.h"
#include "dnd_dance_document.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "sdc_skeleton_document.h"
#include "pl_presenters.h"
#include "psp_paste_params.h"
#include "tev_text_edit_view.h"
#include "de_dance_edit.h"

namespace {

class Timeline : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        tv_time_view_types_register();
        tl_timeline_window_install();
    }

    int32_t timeline(int32_t document, gm_2d_rect_type rect = {60, 40, 560, 840})
    {
        const int32_t w = vw_view_window_create_f(DW_KIND_TIMELINE, document, &rect, 0, "Timeline");
        EXPECT_NE(w, -1);
        if (w != -1) vw_view_window_show(w);
        return w;
    }

    static std::vector<uint32_t> pixels(int32_t w, int32_t* width = nullptr)
    {
        int32_t wd = 0, ht = 0;
        std::vector<uint32_t> p = pl::test_backing_copy(vw_window_id_get_f(vw_view_window_obj_get_f(w)), &wd, &ht);
        if (width) *width = wd;
        return p;
    }

    // Lets the mouse rest, released, at a local point of the window.
    static void mouse_at(int32_t w, int32_t x, int32_t y)
    {
        pl::test_set_mouse(pl::local_to_global(vw_window_id_get_f(vw_view_window_obj_get_f(w)),
                                               pl::Point{int16_t(y), int16_t(x)}),
                           false);
    }
};

bool is_red(uint32_t p) { return (p & 0x00FFFFFF) == 0x00FF0000; }

// Pixels of a rectangle of the image that are not the given background.
int32_t marks_in(const std::vector<uint32_t>& p, int32_t width, int32_t top, int32_t left, int32_t bottom,
                 int32_t right, uint32_t background)
{
    int32_t n = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) n += (p[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u) != background;
    return n;
}

TEST(TimeViewLayout, RowHeightsFollowTheCellWidthAndTheNotes)
{
    TV_TIME_VIEW_TYPE s{};
    s.note_lines = 2;
    s.body_height = 70;
    // A text line of 12 pixels (ascent 9): notes 24 pixels high.
    struct Case { int16_t cw; int16_t note_lines; int16_t cell_height; int16_t body_height; } cases[] = {
        {19, 2, 24 + 65, 70},            // key icons: five channels of 12, 5 more, the notes
        {20, 2, 20 + 24 + 48 + 5, 20},   // poses: the figure as high as the column is wide
        {50, 2, 50 + 24 + 48 + 5, 50},
        {19, 0, 65, 70},                 // no notes strip at all
        {10, 1, 12 + 65, 70},
    };
    for (const Case& c : cases) {
        s.note_lines = c.note_lines;
        const TV_LAYOUT_TYPE l = tv_time_view_layout_get_f(&s, c.cw, 12, 9, 0, 0);
        EXPECT_EQ(l.cell_height, c.cell_height) << "cw " << c.cw << " notes " << c.note_lines;
        EXPECT_EQ(l.body_height, c.body_height) << "cw " << c.cw;
        EXPECT_EQ(l.note_height, c.note_lines * 12);
        EXPECT_EQ(l.top_margin, 2 * 12 + 4);
        EXPECT_EQ(l.left_margin, 85);
    }
    // Jumps grow wide rows, except in the view from above; angle lines grow any row.
    s.note_lines = 2;
    s.show_jumps_and_turns = 1;
    EXPECT_EQ(tv_time_view_layout_get_f(&s, 30, 12, 9, 17, 0).cell_height, 30 + 24 + 48 + 17 + 5);
    EXPECT_EQ(tv_time_view_layout_get_f(&s, 30, 12, 9, 17, 0).max_origin, 17);
    s.new_view = 2;
    EXPECT_EQ(tv_time_view_layout_get_f(&s, 30, 12, 9, 17, 0).cell_height, 30 + 24 + 48 + 5);
    s.show_jumps_and_turns = 0;
    s.new_view = 0;
    s.show_angle_values = 1;
    const TV_LAYOUT_TYPE angles = tv_time_view_layout_get_f(&s, 30, 12, 9, 0, 3);
    EXPECT_EQ(angles.cell_height, 107 + 27);
    EXPECT_EQ(angles.angles_y_origin, 134 - 27 - 24 - 48);
}

TEST(TimeViewLayout, HeaderLabelSteps)
{
    // 180 frames a minute is 3 a second: a time label 5 frames wide moves to every 6th
    // frame (whole seconds); 100 frames a minute is no whole number a second.
    EXPECT_EQ(tv_time_label_step_get_f(10, 45, 180), 6);
    EXPECT_EQ(tv_time_label_step_get_f(10, 45, 100), 5);
    EXPECT_EQ(tv_time_label_step_get_f(10, 25, 180), 3);   // 3 frames already fit
    EXPECT_EQ(tv_time_label_step_get_f(40, 45, 1800), 2);  // under a second stays as computed
    // Frame numbers of three digits, "0" 6 pixels wide: 21 pixels a label.
    EXPECT_EQ(tv_frame_label_step_get_f(50, 3, 6), 1);
    EXPECT_EQ(tv_frame_label_step_get_f(10, 3, 6), 2);
    EXPECT_EQ(tv_frame_label_step_get_f(1, 3, 6), 19);
}

TEST(TimeViewLayout, ChannelsAndColours)
{
    // Row top 100, cell 50 wide with 24 pixels of notes: 127 high.
    EXPECT_EQ(tv_channel_origin_get_f(100, 50, 127, 24), 100 + 127 - 24 - 48 - 2 - 10);
    EXPECT_EQ(tv_channel_origin_get_f(100, 19, 89, 24), 104);
    const gm_color_type white{65535, 65535, 65535, 0}, red{65535, 0, 0, 0}, almost{65535, 65535, 65534, 0};
    EXPECT_TRUE(tv_dancer_drawn_black_f(&white, false));
    EXPECT_FALSE(tv_dancer_drawn_black_f(&red, false));
    EXPECT_FALSE(tv_dancer_drawn_black_f(&almost, false));
    EXPECT_TRUE(tv_dancer_drawn_black_f(&red, true));
}

TEST_F(Timeline, ANewWindowHasItsItemsAndDefaults)
{
    const int32_t doc = dance(3, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    for (int16_t id : {0, 1, 2, 3, 4}) EXPECT_NE(vi_view_item_hndl_get_f(w, id), nullptr) << id;
    const TV_TIME_VIEW_TYPE* s = view->settings_f();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data_header.kind, DT_DATA_KIND_TIME_VIEW);
    EXPECT_EQ(s->data_header.size, 128);
    EXPECT_EQ(s->note_lines, 2);
    EXPECT_EQ(s->zoom, 3000);
    EXPECT_EQ(s->order, 12);
    EXPECT_EQ(s->drawing_style, 2);
    EXPECT_EQ(view->cell_width_get_f(), 50);
    EXPECT_EQ(view->margin_left_get_f(), 85);
    EXPECT_EQ(view->row_count_get_f(), 3);
    EXPECT_EQ(dynamic_cast<zb_zoom_bar_class*>(vi_view_item_hndl_get_f(w, TL_ITEM_ZOOM_BAR))->value_get_f(), 50);
    EXPECT_EQ(view->scroll_max_get_f(1), 2);
    // The zoom bar's message sets the column width and lays the rows out again.
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.zoom.value = 19;
    vi_view_item_send(w, TL_ITEM_TIME_VIEW, VI_MESSAGE_ZOOM_CHANGED, &block);
    EXPECT_EQ(view->cell_width_get_f(), 19);
    EXPECT_EQ(view->cell_height_get_f(), 65 + s->note_height);
}

TEST_F(Timeline, TheRedMarkerRunsDownToTheLastDancersRow)
{
    for (int32_t dancers : {0, 2}) {
        SCOPED_TRACE(dancers);
        const int32_t doc = dance(dancers, 40);
        const int32_t w = timeline(doc);
        tv_time_view_class* view = tl_time_view_get_f(w);
        ASSERT_NE(view, nullptr);
        dw_dance_window_current_frame_set(w, 3);
        EXPECT_EQ(tl_time_line_current_frame_get_f(w), 3);
        vw_view_window_draw(w, 1);
        int32_t width = 0;
        const std::vector<uint32_t> p = pixels(w, &width);
        gm_2d_rect_type box{};
        view->current_frame_rect_get(3, &box);
        const int32_t middle = (box.left + box.right) / 2;
        int32_t red_in_header = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) red_in_header += is_red(p[size_t(y) * size_t(width) + size_t(x)]);
        EXPECT_GT(red_in_header, 5) << "the frame number in red";
        const int32_t rows_bottom = box.bottom + dancers * view->cell_height_get_f();
        int32_t red_below = 0;
        for (int32_t y = box.bottom + 1; y < rows_bottom - 1; ++y) red_below += is_red(p[size_t(y) * size_t(width) + size_t(middle)]);
        EXPECT_EQ(red_below, std::max(0, rows_bottom - 1 - (box.bottom + 1))) << "the line down the column";
        EXPECT_FALSE(is_red(p[size_t(rows_bottom + 3) * size_t(width) + size_t(middle)])) << "nothing below the rows";
        vw_view_window_dispose(w);
    }
}

TEST_F(Timeline, APressSelectsByTheColumnsNearestBoundary)
{
    const int32_t doc = dance(3, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
    const DSG_GRID_TYPE grid{cw, ch, content.left, content.top};
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    struct Case {
        const char* what;
        int32_t press_x, press_y, release_x, release_y;
        bool extend;
        int32_t dancers, start, end;
        const char* label;
    };
    const int32_t x7 = content.left + 7 * cw, row1 = content.top + ch + 5;
    const Case cases[] = {
        {"left half of column 7", x7 + 3, row1, x7 + 3, row1, false, 1, 7, 7, "8"},
        {"right half of column 7", x7 + cw - 3, row1, x7 + cw - 3, row1, false, 1, 7, 8, "8:8"},
        {"dragged over three columns and two rows", content.left + 3 * cw + 2, content.top + 5,
         content.left + 6 * cw + 1, row1, false, 2, 3, 6, "4:6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dn_dance_selection_clear(selection);
        mouse_at(w, c.release_x, c.release_y);
        gm_2d_point_type press{int16_t(c.press_y), int16_t(c.press_x)};
        view->current_view_push_set();
        EXPECT_TRUE(ds_dance_selection_click_f(view, selection, &press, &grid, &content, c.extend, nullptr));
        ve_view_class::current_view_pop();
        EXPECT_EQ(dn_dance_selection_count_get_f(selection), c.dancers);
        EXPECT_EQ(dn_dance_selection_start_get_f(selection), c.start);
        EXPECT_EQ(dn_dance_selection_end_get_f(selection), c.end);
        char label[32];
        ds_dance_selection_label_get(selection, label, sizeof label);
        EXPECT_STREQ(label, c.label);
    }
    // Extending frames 10 to 20 with a press at frame 5 anchors at 20.
    dn_dance_selection_clear(selection);
    dn_dance_selection_insert_e(selection, 0, 10, 20);
    const int32_t x5 = content.left + 5 * cw + 2, row0 = content.top + 5;
    mouse_at(w, x5, row0);
    gm_2d_point_type press{int16_t(row0), int16_t(x5)};
    view->current_view_push_set();
    ds_dance_selection_click_f(view, selection, &press, &grid, &content, true, nullptr);
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 5);
    EXPECT_EQ(dn_dance_selection_end_get_f(selection), 20);
    // A press in the names column takes the row up to its last key; one in the corner
    // every dancer up to the dance's last key frame.
    dn_dance_selection_clear(selection);
    mouse_at(w, content.left - 20, row1);
    press = {int16_t(row1), int16_t(content.left - 20)};
    ds_dance_selection_click_f(view, selection, &press, &grid, &content, false, nullptr);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 1);
    int32_t start = -1, end = -1;
    EXPECT_TRUE(dn_dance_selection_get_f(selection, 1, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 41);
    dn_dance_selection_clear(selection);
    mouse_at(w, content.left - 20, content.top - 5);
    press = {int16_t(content.top - 5), int16_t(content.left - 20)};
    ds_dance_selection_click_f(view, selection, &press, &grid, &content, false, nullptr);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 3);
    for (int32_t d = 0; d < 3; ++d) {
        EXPECT_TRUE(dn_dance_selection_get_f(selection, d, &start, &end));
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, dn_dance_last_key_frame_get_f(doc));
    }
    ve_view_class::current_view_pop();
}

TEST_F(Timeline, ASelectionDrawnTwiceLeavesTheImageAsItWas)
{
    const int32_t doc = dance(3, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    vw_view_window_draw(w, 1);
    const std::vector<uint32_t> before = pixels(w);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(s, 1, 2, 5);
    dn_dance_selection_insert_e(s, 0, 2, 5);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const DSG_GRID_TYPE grid{view->cell_width_get_f(), view->cell_height_get_f(), content.left, content.top};
    gm_2d_rect_type far_rect{};
    view->current_view_push_set();
    // The grid's cells lie on the list background, which the highlight swaps.
    clr_window_background_set(29);
    ds_dance_selection_draw(view, s, &grid, &content, nullptr);
    EXPECT_NE(pixels(w), before) << "the frame shows";
    ds_dance_selection_draw(view, s, &grid, &content, nullptr);
    EXPECT_EQ(pixels(w), before) << "and is gone again";
    view->dance_selection_draw_hiliting(s);
    EXPECT_NE(pixels(w), before);
    view->dance_selection_draw_hiliting(s);
    EXPECT_EQ(pixels(w), before);
    // A selection far right of the view starts 10 pixels outside it.
    dn_dance_selection_clear(s);
    dn_dance_selection_insert_e(s, 0, 5000, 5001);
    ASSERT_TRUE(ds_dance_selection_frame_rect_get_f(view, s, 3, &grid, &content, &far_rect));
    EXPECT_EQ(far_rect.left, content.right + 10);
    ve_view_class::current_view_pop();
    dn_dance_selection_dispose(s);
}

TEST_F(Timeline, NotesStartedBeforeTheFirstColumnStillShow)
{
    const int32_t doc = dance(1, 40);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_NOTES);
    ASSERT_NE(notes, nullptr);
    char text[256] = "a note";
    const int32_t index = sdt_sparse_data_element_set_f(notes, 70, text);
    ASSERT_GE(index, 0);
    const int32_t span = 40;
    std::memcpy(dt_data_element_index_ptr_get_f(notes, index) + offsetof(DT_ELEMENT_HEADER_TYPE_STRUCT, user_data), &span,
                sizeof span);
    struct Case { int32_t first; int32_t start; int32_t x; } cases[] = {
        {100, 70, 200 - 30 * 10},   // 30 frames back: drawn from 30 columns left
        {169, 70, 200 - 99 * 10},
        {170, 170, 200},            // 100 frames back: not reached
        {60, 60, 200},              // before the note
    };
    for (const Case& c : cases) {
        int32_t start = -1;
        EXPECT_EQ(ky_key_frame_text_start_x_get_f(dancer, DT_DATA_KIND_DANCER_NOTES, c.first, 200, 10, &start), c.x)
            << c.first;
        EXPECT_EQ(start, c.start) << c.first;
    }
}

TEST_F(Timeline, SettingsRestoreOnlyFromARecordOfTheSameLength)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(30);
    DT_DATA_HEADER_TYPE_STRUCT** save = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
    ASSERT_NE(save, nullptr);
    vw_view_window_obj_get_f(w)->save_e(save);
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(save, DT_DATA_KIND_TIME_VIEW);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(reinterpret_cast<TV_TIME_VIEW_TYPE*>(*saved)->cell_width, 30);
    view->cell_width_change(50);
    vw_view_window_obj_get_f(w)->restore_e(save);
    EXPECT_EQ(view->cell_width_get_f(), 30);
    EXPECT_EQ(dynamic_cast<zb_zoom_bar_class*>(vi_view_item_hndl_get_f(w, TL_ITEM_ZOOM_BAR))->value_get_f(), 30);
    // An older record of another length is ignored.
    const int32_t w2 = timeline(doc);
    ASSERT_FALSE(dt_data_size_change_e(saved, 120));
    vw_view_window_obj_get_f(w2)->restore_e(save);
    EXPECT_EQ(tl_time_view_get_f(w2)->cell_width_get_f(), 50);
    EXPECT_EQ(dynamic_cast<zb_zoom_bar_class*>(vi_view_item_hndl_get_f(w2, TL_ITEM_ZOOM_BAR))->value_get_f(), 50);
    dt_data_dispose(save);
}

// A record from before the cell width was kept ends two bytes short of the structure:
// laying out, saving and restoring touch only its own bytes, and it is saved as long as
// it was read.
TEST_F(Timeline, ARecordWithoutTheCellWidthKeepsItsLength)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(30);
    ASSERT_FALSE(dt_data_size_change_e(view->settings_get_f(), TV_SIZE_WITHOUT_CELL_WIDTH));
    const int16_t height = view->cell_height_get_f();
    view->calculate_f();
    EXPECT_EQ(view->cell_height_get_f(), height);
    EXPECT_EQ(view->drawing_style_get_f(), 2);
    DT_DATA_HEADER_TYPE_STRUCT** save = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
    ASSERT_NE(save, nullptr);
    vw_view_window_obj_get_f(w)->save_e(save);
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(save, DT_DATA_KIND_TIME_VIEW);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ((*saved)->size, TV_SIZE_WITHOUT_CELL_WIDTH);
    // The record names no cell width: the window keeps the one it has.
    view->cell_width_change(50);
    vw_view_window_obj_get_f(w)->restore_e(save);
    EXPECT_EQ(view->cell_width_get_f(), 50);
    EXPECT_EQ((*view->settings_get_f())->size, TV_SIZE_WITHOUT_CELL_WIDTH);
    dt_data_dispose(save);
}

TEST_F(Timeline, ViewAndStyleCommands)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    struct Case { int16_t command; int16_t code; } views[] = {{44, 0}, {46, 1}, {45, 2}, {83, 3}, {144, 4}, {143, 5}};
    for (const Case& c : views) {
        EXPECT_EQ(tl_command_function_view(c.command, 0, w, 1), 1);
        EXPECT_EQ(view->view_code_get_f(), c.code) << c.command;
    }
    EXPECT_EQ(tl_command_function_view(44, 0, w, 2), 255);
    // A record written before the drawing style existed draws style 2 and is lengthened
    // by the first change.
    ASSERT_FALSE(dt_data_size_change_e(view->settings_get_f(), TV_SIZE_WITHOUT_STYLE));
    EXPECT_EQ(view->drawing_style_get_f(), 2);
    EXPECT_EQ(tl_command_function_command_function_drawing_style_f(127, 0, w, 1), 1);   // style 2: no change
    EXPECT_EQ((*view->settings_get_f())->size, TV_SIZE_WITHOUT_STYLE);
    EXPECT_EQ(tl_command_function_command_function_drawing_style_f(126, 0, w, 1), 1);   // style 8
    EXPECT_EQ((*view->settings_get_f())->size, TV_SIZE_WITHOUT_STYLE + 2);
    EXPECT_EQ(view->drawing_style_get_f(), 8);
    EXPECT_EQ(tl_command_function_show_jumps_and_turns(84, 0, w, 1), 1);
    EXPECT_EQ(view->settings_f()->show_jumps_and_turns, 1);
}

// The whole frame columns of the time view's content.
int32_t visible_columns(tv_time_view_class* view)
{
    gm_2d_rect_type b{};
    view->bounds_get(&b);
    return (b.right - b.left - 85) / 50;
}

TEST_F(Timeline, TheCurrentFrameIsScrolledIntoView)
{
    const int32_t doc = dance(1, 400);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    const int32_t columns = visible_columns(view);
    tl_time_line_current_frame_set(w, 100);
    EXPECT_EQ(tl_time_line_current_frame_get_f(w), 100);
    const int32_t centred = 100 - columns / 2;
    EXPECT_EQ(view->scroll_value_get_f(0), centred);
    // Scrolled away, the same frame comes back into view.
    view->scroll_value_set_f(0, 0);
    tl_time_line_current_frame_set(w, 100);
    EXPECT_EQ(view->scroll_value_get_f(0), centred);
    tl_time_line_current_frame_set(w, centred + 2);
    EXPECT_EQ(view->scroll_value_get_f(0), centred) << "a frame in view does not scroll";
}

TEST_F(Timeline, ALongerDanceCanBeScrolledToItsNewFrames)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    dn_dance_number_of_frames_set(doc, 400);
    tl_time_line_current_frame_set(w, 300);
    EXPECT_EQ(view->scroll_value_get_f(0), 300 - visible_columns(view) / 2);
}

TEST_F(Timeline, NarrowColumnsShowBodyKeysAsTicksOrIcons)
{
    const int32_t doc = dance(1, 40);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
    ASSERT_GT(joints, 0);
    const std::vector<UQ_QUATERNION> pose(size_t(joints), UQ_QUATERNION{16384, {0, 0, 0}});
    dn_test::put_angles(dancer, 2, pose);
    dn_test::put_angles(dancer, 8, pose);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    // Column 2 holds a key, column 4 lies between two keys (no fill behind the last key).
    struct Case { int16_t cw; int32_t fewest; int32_t most; } cases[] = {
        {9, 2, 2},      // a tick two pixels long
        {15, 6, 200},   // the body-key icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cw);
        view->cell_width_change(c.cw);
        vw_view_window_draw(w, 1);
        int32_t width = 0;
        const std::vector<uint32_t> p = pixels(w, &width);
        gm_2d_rect_type content{};
        view->content_rect_get(&content);
        const uint32_t background = p[size_t(content.top + 2) * size_t(width) + size_t(content.left + 4 * c.cw + 1)] | 0xFF000000u;
        const int32_t top = content.top;
        const int32_t bottom = top + 4 + 12;
        const int32_t keyed = marks_in(p, width, top, content.left + 2 * c.cw + 1, bottom, content.left + 3 * c.cw - 1, background);
        EXPECT_GE(keyed, c.fewest);
        EXPECT_LE(keyed, c.most);
        EXPECT_EQ(marks_in(p, width, top, content.left + 4 * c.cw + 1, bottom, content.left + 5 * c.cw - 1, background), 0);
    }
}

TEST_F(Timeline, ANoteCellOpensAnEditThatIsStoredWhenTheClickMovesOn)
{
    const int32_t doc = dance(2, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    vw_view_window_draw(w, 1);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
    const int16_t nh = view->settings_f()->note_height;
    // Row 1, frame 3, inside the notes strip.
    gm_2d_point_type in_note{int16_t(content.top + ch + ch - nh), int16_t(content.left + 3 * cw + 5)};
    int32_t row = -1;
    EXPECT_EQ(view->note_frame_at_f(&in_note, &row), 3);
    EXPECT_EQ(row, 1);
    gm_2d_point_type in_body{int16_t(content.top + 5), int16_t(content.left + 3 * cw + 5)};
    EXPECT_EQ(view->note_frame_at_f(&in_body, &row), -1);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 1, 2);
    mouse_at(w, in_note.x, in_note.y);
    EXPECT_EQ(view->click_f(&in_note, 0, 0), 1);
    ASSERT_NE(dw_dance_window_text_edit_hndl_get_f(w), 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 0) << "the selection gave way to the note";
    gm_2d_rect_type box{};
    DS_DANCE_SELECTION_TYPE_STRUCT** cell = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(cell, 1, 3, 4);
    tv_time_view_notes_rect_get(view, cell, nullptr, &box);
    dn_dance_selection_dispose(cell);
    int32_t width = 0;
    auto dark_in_box = [&]() {
        const std::vector<uint32_t> p = pixels(w, &width);
        int32_t n = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left + 2; x < box.right; ++x) {
                const uint32_t c = p[size_t(y) * size_t(width) + size_t(x)];
                n += ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    vw_view_window_draw(w, 1);
    EXPECT_EQ(dark_in_box(), 0);
    for (char c : std::string("Hello")) view->key(c, c, 0, 0);
    vw_view_window_draw(w, 1);
    // The typed text shows in the edit over the note's cell.
    EXPECT_GT(dark_in_box(), 10);
    // A click in the figures' band ends the edit and stores the note.
    mouse_at(w, in_body.x, in_body.y);
    view->click_f(&in_body, 0, 0);
    EXPECT_EQ(dw_dance_window_text_edit_hndl_get_f(w), 0);
    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(doc, 1), DT_DATA_KIND_DANCER_NOTES);
    const int32_t index = dt_data_element_index_equal_get_f(notes, 3);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index))->note_text,
                 "Hello");
    EXPECT_EQ(dc_document_command_get_f(doc), DW_COMMAND_NOTE_EDIT);
    // An open edit is stored when the window closes.
    in_note.x = int16_t(content.left + 6 * cw + 5);
    mouse_at(w, in_note.x, in_note.y);
    view->click_f(&in_note, 0, 0);
    for (char c : std::string("Bye")) view->key(c, c, 0, 0);
    vw_view_window_dispose(w);
    const int32_t later = dt_data_element_index_equal_get_f(notes, 6);
    ASSERT_GE(later, 0);
    EXPECT_STREQ(reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, later))->note_text,
                 "Bye");
}

TEST_F(Timeline, TheSelectionAndTheNotesComeBackWithTheWindow)
{
    const int32_t doc = dance(2, 40);
    const int32_t w = timeline(doc);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 1, 4, 9);
    dn_dance_selection_insert_e(selection, 0, 4, 9);
    ASSERT_FALSE(ac_data_active_set_e(tl_time_line_data_active_get_f(w), 33, 0));
    DT_DATA_HEADER_TYPE_STRUCT** save = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(vw_view_window_obj_get_f(w)->save_e(save) || true);
    ASSERT_NE(dt_data_field_hndl_get_f(save, DT_DATA_KIND_DANCE_SELECTION), nullptr);
    ASSERT_NE(dt_data_field_hndl_get_f(save, DT_DATA_KIND_DATA_ACTIVE), nullptr);
    const int32_t w2 = timeline(doc);
    vw_view_window_obj_get_f(w2)->restore_e(save);
    DS_DANCE_SELECTION_TYPE_STRUCT** restored = tl_time_line_selection_get_f(w2);
    EXPECT_EQ(dn_dance_selection_count_get_f(restored), 2);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(restored, 0), 0);
    EXPECT_EQ(dn_dance_selection_start_get_f(restored), 4);
    EXPECT_EQ(dn_dance_selection_end_get_f(restored), 9);
    EXPECT_EQ(ac_data_active_get_f(tl_time_line_data_active_get_f(w2), 33), 1) << "notes always show after a restore";
    dt_data_dispose(save);
}

TEST_F(Timeline, SelectionCommandsWaitForASelection)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    vw_view_window_select(w);
    VW_FUNCTION_PARAMETER_TYPE block{};
    vw_view_window_send(w, VW_MESSAGE_SELECTION_SIZE, &block);
    EXPECT_EQ(block.selection_size.size, 0);
    dn_dance_selection_insert_e(tl_time_line_selection_get_f(w), 0, 3, 7);
    vw_view_window_send(w, VW_MESSAGE_SELECTION_SIZE, &block);
    EXPECT_EQ(block.selection_size.size, 4);
}

TEST_F(Timeline, AScrolledViewLooksAsIfDrawnThereFromTheStart)
{
    const int32_t doc = dance(2, 40);
    const int32_t scrolled = timeline(doc);
    const int32_t fresh = timeline(doc);
    tv_time_view_class* a = tl_time_view_get_f(scrolled);
    tv_time_view_class* b = tl_time_view_get_f(fresh);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    vw_view_window_draw(scrolled, 1);
    // One column along and one row down, through the scroll bars' pixel shift.
    a->scroll_value_set_f(0, 1);
    a->scroll_value_set_f(1, 1);
    vi_view_item_scroll(a);
    b->scroll_value_set_f(0, 1);
    b->scroll_value_set_f(1, 1);
    b->scroll();
    vw_view_window_draw(fresh, 1);
    gm_2d_rect_type bounds{};
    a->bounds_get(&bounds);
    int32_t width_a = 0, width_b = 0;
    const std::vector<uint32_t> pa = pixels(scrolled, &width_a), pb = pixels(fresh, &width_b);
    int32_t differing = 0;
    for (int32_t y = bounds.top; y < bounds.bottom; ++y)
        for (int32_t x = bounds.left; x < bounds.right; ++x)
            differing += pa[size_t(y) * size_t(width_a) + size_t(x)] != pb[size_t(y) * size_t(width_b) + size_t(x)];
    EXPECT_EQ(differing, 0);
}

TEST_F(Timeline, AnEditRepaintsOnlyTheStripsOfItsKinds)
{
    const int32_t doc = dance(3, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    const int32_t id = vw_window_id_get_f(vw_view_window_obj_get_f(w));
    gm_2d_rect_type b{}, c{};
    view->bounds_get(&b);
    view->content_rect_get(&c);
    const int16_t ch = view->cell_height_get_f(), nh = view->settings_f()->note_height;
    DS_DANCE_SELECTION_TYPE_STRUCT** edited = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(edited, 1, 2, 6);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    const int32_t kinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS,
                             DT_DATA_KIND_KEY_TURNS, DT_DATA_KIND_DANCER_NOTES, SNP_DATA_KIND_SNAP};
    struct Case { const char* what; int32_t kind; int32_t top; int32_t bottom; } cases[] = {
        {"notes", DT_DATA_KIND_DANCER_NOTES, c.top + 2 * ch - nh - 2, c.top + 2 * ch - 2},
        {"turns", DT_DATA_KIND_KEY_TURNS, c.top + 2 * ch - nh - 2 - 48, c.top + 2 * ch - nh - 2},
        {"body keys", DT_DATA_KIND_KEY_BODY_ANGLES, c.top + ch, c.top + 2 * ch},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int32_t kind : kinds) ac_data_active_set_e(active, kind, kind == k.kind ? 1 : 0);
        vw_view_window_draw(w, 1);
        pl::window_validate(id, nullptr);
        tv_time_view_update_minimal(view, edited, edited, active);
        const pl::Rect r = pl::window_invalid_bounds(id);
        EXPECT_EQ(r.top, k.top);
        EXPECT_EQ(r.bottom, k.bottom);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.right, b.right);
    }
    // An edit that starts right of the last visible column repaints nothing.
    dn_dance_selection_clear(edited);
    dn_dance_selection_insert_e(edited, 1, 500, 510);
    pl::window_validate(id, nullptr);
    tv_time_view_update_minimal(view, edited, edited, active);
    EXPECT_FALSE(pl::window_has_invalid(id));
    dt_data_dispose(active);
    dn_dance_selection_dispose(edited);
}

TEST_F(Timeline, TheStoredSettingsAreBigEndianAtTheirOffsets)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(30);
    TV_TIME_VIEW_TYPE* s = view->settings_f();
    s->show_jumps_and_turns = 1;
    s->new_view = 2;
    s->zoom = 0x1234;
    DT_DATA_HEADER_TYPE_STRUCT** save = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
    ASSERT_NE(save, nullptr);
    vw_view_window_obj_get_f(w)->save_e(save);
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(save, DT_DATA_KIND_TIME_VIEW);
    ASSERT_NE(saved, nullptr);
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(saved, image));
    // The stored header of 72 bytes, then the 44 bytes of the settings.
    ASSERT_EQ(mm_handle_size_get_f(image), 72 + 44);
    const auto* b = reinterpret_cast<const uint8_t*>(*image) + 72;
    struct Field { const char* name; int offset; uint8_t high, low; } fields[] = {
        {"note_lines", 20, 0x00, 0x02},
        {"zoom", 26, 0x12, 0x34},
        {"order", 34, 0x00, 0x0C},
        {"new_view", 38, 0x00, 0x02},
        {"drawing_style", 40, 0x00, 0x02},
        {"cell_width", 42, 0x00, 30},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(b[f.offset], f.high) << f.name;
        EXPECT_EQ(b[f.offset + 1], f.low) << f.name;
    }
    EXPECT_EQ(b[24], 1) << "show_jumps_and_turns";
    mm_handle_dispose(image);
    dt_data_dispose(save);
}

TEST_F(Timeline, AWhiteDancersNameIsWrittenInBlack)
{
    const int32_t doc = dance(1, 40);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    gm_2d_rect_type c{};
    view->content_rect_get(&c);
    struct Case { GM_COLOR_TYPE colour; bool black_name; } cases[] = {
        {{65535, 65535, 65535, 0}, true},
        {{65535, 0, 0, 0}, false},
    };
    for (const Case& k : cases) {
        dr_dancer_color_set(dancer, &k.colour);
        vw_view_window_draw(w, 1);
        int32_t width = 0;
        const std::vector<uint32_t> p = pixels(w, &width);
        int32_t black = 0;
        // The name's cell: the names column beside the row's first text line.
        for (int32_t y = c.top + 2; y < c.top + 14; ++y)
            for (int32_t x = 2; x < 70; ++x) {
                const uint32_t px = p[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFF;
                black += px == 0;
            }
        if (k.black_name)
            EXPECT_GT(black, 10);
        else
            EXPECT_EQ(black, 0);
    }
}

} // namespace

namespace {

// The red marker's column in one row of an image; -1 when the row has none.
int32_t red_column(const std::vector<uint32_t>& p, int32_t width, int32_t y, int32_t from)
{
    if (width <= 0 || p.size() < size_t(y + 1) * size_t(width)) return -1;
    for (int32_t x = from; x < width; ++x)
        if (is_red(p[size_t(y) * size_t(width) + size_t(x)])) return x;
    return -1;
}

} // namespace

// What a user does first with a timeline: opens the dance's timeline, clicks a key column,
// writes a note there, and presses play in the control panel. A play runs in one pass of
// the playback loop until an event waits, and while it runs only the panel's frame field
// follows it; when it ends the timeline's red current-frame marker moves to the frame the
// dance stopped on: back to where it started, or, with "stop at last frame", to the last
// frame played. With "Synchronize Windows" off the marker stays where it was.
TEST_F(Timeline, ANoteWrittenThenPlayFromTheControlPanelMovesTheMarker)
{
    mni_menus_initialize();
    PF_PREFERENCES_TYPE* prefs = preferences_create();
    ASSERT_NE(prefs, nullptr);
    prefs->stop_at_last_frame = 0;
    prefs->continuous_play = 0;
    dw_dance_window_commands_install();
    dnc_dance_commands_install();
    cp_control_panel_install();
    struct Restore {
        ~Restore()
        {
            ct_command_tables_reset();
            vw_class_function_new_set(CP_WINDOW_KIND, nullptr);
        }
    } restore;

    const int32_t doc = dance(1, 20);
    dn_dance_frame_rate_set(doc, 1800);  // one frame every two ticks
    const int32_t stage = stage_window(doc);
    const int32_t w = timeline(doc, {40, 10, 540, 1270});
    vw_view_window_select(w);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    vw_view_window_draw(w, 1);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
    const int16_t nh = view->settings_f()->note_height;
    // The whole dance fits, so the marker never scrolls the view.
    ASSERT_GT(content.right, content.left + 21 * cw);

    // A click on the key column of frame 6 (shown as "6", frame 5 counted from 0).
    gm_2d_point_type key{int16_t(content.top + 5), int16_t(content.left + 5 * cw + cw * 3 / 4)};
    mouse_at(w, key.x, key.y);
    view->click_f(&key, 0, 0);
    // A note on the first dancer at frame 2.
    gm_2d_point_type note{int16_t(content.top + ch - nh + 2), int16_t(content.left + 2 * cw + 5)};
    mouse_at(w, note.x, note.y);
    view->click_f(&note, 0, 0);
    ASSERT_NE(dw_dance_window_text_edit_hndl_get_f(w), 0);
    for (char c : std::string("Turn")) view->key(c, c, 0, 0);
    // A click back on the key column ends the edit and stores the note.
    mouse_at(w, key.x, key.y);
    view->click_f(&key, 0, 0);
    EXPECT_EQ(dw_dance_window_text_edit_hndl_get_f(w), 0);

    gm_2d_rect_type rect{};
    const int32_t panel_window = vw_view_window_create_f(CP_WINDOW_KIND, -1, &rect, 0, "Control Panel");
    auto* panel = dynamic_cast<cpw_control_panel_window_class*>(vw_view_window_obj_get_f(panel_window));
    ASSERT_NE(panel, nullptr);
    // Every frame the playback sends to the panel: the stage view's own sink, watched.
    struct watching_sink : sv_stage_playback_sink_class {
        using sv_stage_playback_sink_class::sv_stage_playback_sink_class;
        bool frame_shown(int32_t frame) override
        {
            shown.push_back(frame);
            return sv_stage_playback_sink_class::frame_shown(frame);
        }
        std::vector<int32_t> shown;
    };
    svc_stage_view_class* stage_view = sg_stage_view_get_f(stage);
    ASSERT_NE(stage_view, nullptr);
    watching_sink watcher(stage_view);
    std::vector<int32_t>& shown = watcher.shown;

    // The marker's line runs down from under the header through the dancer's row.
    gm_2d_rect_type header{};
    view->current_frame_rect_get(0, &header);
    const int32_t row_y = header.bottom + 10;
    int32_t width = 0;
    vw_view_window_draw(w, 1);
    std::vector<uint32_t> image = pixels(w, &width);
    const int32_t before = red_column(image, width, row_y, content.left);
    EXPECT_GE(before, content.left + 5 * cw);
    EXPECT_LT(before, content.left + 6 * cw);

    const struct {
        uint8_t stop_at_last_frame;
        uint8_t dont_synchronize;
        int32_t ends_on;
        int32_t marker_on;
    } cases[] = {{0, 0, 5, 5}, {1, 1, 20, 5}, {1, 0, 20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stop_at_last_frame) + std::to_string(c.dont_synchronize));
        prefs->stop_at_last_frame = c.stop_at_last_frame;
        prefs->dont_sychronize_windows = c.dont_synchronize;
        const int32_t marker_before = tl_time_line_current_frame_get_f(w);
        // A play that would start on the last key starts from the beginning.
        const int32_t starts_on = dw_dance_window_current_frame_get_f(stage) >= 20 ? 0 : 5;
        shown.clear();
        // Play, pressed in the panel.
        panel->childs_message_f(panel->play_button_, 0, 0);
        ASSERT_TRUE(sg_stage_animated_f(stage));
        da_animate_data_get(stage_view->animate_data_get_f())->sink = &watcher;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sg_stage_animated_f(stage) && std::chrono::steady_clock::now() < until) {
            vw_view_window_idle();
            // While it plays only the panel follows; the marker waits for the end.
            if (sg_stage_animated_f(stage)) EXPECT_EQ(tl_time_line_current_frame_get_f(w), marker_before);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(sg_stage_animated_f(stage));
        // The panel's field went forward from the frame the play started on towards the
        // end, and showed the last frame.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.front(), starts_on);
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]) << i;
        EXPECT_EQ(shown.back(), 20);
        // The stage took the frame the playback ended on; the timeline too while the
        // windows are synchronised, and its marker is drawn there.
        EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), c.ends_on);
        EXPECT_EQ(tl_time_line_current_frame_get_f(w), c.marker_on);
        vw_view_window_draw(w, 1);
        image = pixels(w, &width);
        const int32_t x = red_column(image, width, row_y, content.left);
        EXPECT_GE(x, content.left + c.marker_on * cw);
        EXPECT_LT(x, content.left + (c.marker_on + 1) * cw);
    }

    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(doc, 0), DT_DATA_KIND_DANCER_NOTES);
    vw_view_window_dispose(w);
    const int32_t index = dt_data_element_index_equal_get_f(notes, 2);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index))->note_text,
                 "Turn");
}

// ---- the mouse edits, driven by queued pointer events and the fake clock ----

namespace {

class TimeViewDrags : public Timeline {
protected:
    void SetUp() override
    {
        Timeline::SetUp();
        pl::clock_use_fake(true);
        pl::clock_advance(100000);
    }
    void TearDown() override
    {
        pl::flush_events(0xFFFF, 0);
        pl::clock_use_fake(false);
        Timeline::TearDown();
    }

    // A press at `from` on the view while the pointer goes through `path` and is
    // released at its last point; with an empty path the press lets go at once. The
    // samples wait in the queue, one pointer event each.
    uint8_t press(int32_t w, tv_time_view_class* view, gm_2d_point_type from, std::vector<gm_2d_point_type> path,
                  int32_t modifiers = 0)
    {
        const int32_t id = vw_window_id_get_f(vw_view_window_obj_get_f(w));
        pl::flush_events(0xFFFF, 0);
        pl::test_set_mouse(pl::local_to_global(id, pl::Point{from.y, from.x}), false);
        gm_2d_point_type release = path.empty() ? from : path.back();
        for (const gm_2d_point_type& p : path) {
            pl::Event moved;
            moved.what = pl::event_os;
            moved.message = pl::os_mouse_moved << 24;
            moved.when = pl::ticks();
            moved.where = pl::local_to_global(id, pl::Point{p.y, p.x});
            pl::post_event(moved);
        }
        pl::Event up;
        up.what = pl::event_mouse_up;
        up.when = pl::ticks();
        up.where = pl::local_to_global(id, pl::Point{release.y, release.x});
        pl::post_event(up);
        pl::clock_advance(200);  // never a double click against the previous press
        const uint8_t handled = view->click_f(&from, modifiers, int32_t(pl::ticks()));
        pl::test_set_mouse(pl::local_to_global(id, pl::Point{release.y, release.x}), false);
        pl::flush_events(0xFFFF, 0);
        return handled;
    }

    // The middle of frame `frame`'s cell in the body band of a row.
    gm_2d_point_type cell(tv_time_view_class* view, int32_t row, int32_t frame)
    {
        gm_2d_rect_type content{};
        view->content_rect_get(&content);
        const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
        return {int16_t(content.top + row * ch + ch / 3), int16_t(content.left + frame * cw + cw / 2)};
    }
};

// The frames of a dancer's live turn keys.
std::vector<int32_t> turns(int32_t document, int32_t dancer)
{
    std::vector<int32_t> ids;
    DT_DATA_HEADER_TYPE_STRUCT** keys =
        dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(document, dancer), DT_DATA_KIND_KEY_TURNS);
    for (int32_t i = keys ? dt_data_element_next_get_f(keys, -1) : -1; i >= 0; i = dt_data_element_next_get_f(keys, i)) {
        // Elements follow each other without padding, so a header need not be aligned.
        DT_ELEMENT_HEADER_TYPE_STRUCT header;
        std::memcpy(&header, dt_data_element_index_ptr_get_f(keys, i), sizeof header);
        ids.push_back(header.id);
    }
    return ids;
}

} // namespace

// Moving frames 8-13 of a dancer with keys at 0, 10, 20 and 40: the range's start stops
// one frame after the key before it, its end at the key after it; the move is one undo
// step named by command 166, and undo puts the key back.
TEST_F(TimeViewDrags, AMoveStopsAtTheNeighbouringKeys)
{
    const int32_t doc = dance(2, 40);
    dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 10, 0x1000);
    dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 20, 0x1800);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    struct Case {
        const char* what;
        int32_t to_frame;
        int32_t start, end;
        std::vector<int32_t> keys;
    };
    const Case cases[] = {
        {"dragged far left", 0, 1, 7, {0, 3, 20, 40}},
        {"dragged far right", 30, 14, 20, {0, 16, 20, 40}},
        {"dragged two frames right", 12, 10, 16, {0, 12, 20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dn_dance_selection_clear(selection);
        dn_dance_selection_insert_e(selection, 0, 8, 14);
        EXPECT_EQ(press(w, view, cell(view, 0, 10), {cell(view, 0, 9), cell(view, 0, c.to_frame)}), 1);
        EXPECT_EQ(turns(doc, 0), c.keys);
        EXPECT_EQ(dn_dance_selection_start_get_f(selection), c.start);
        EXPECT_EQ(dn_dance_selection_end_get_f(selection), c.end);
        EXPECT_EQ(dc_document_command_get_f(doc), 166);
        EXPECT_EQ(view->tracking_selection, nullptr);
        EXPECT_EQ(turns(doc, 1), (std::vector<int32_t>{0, 40})) << "an unselected dancer keeps its keys";
        ASSERT_FALSE(de_dance_edit_undo(doc));
        EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 20, 40}));
    }
    // A drag that comes back to where it began changes nothing.
    dn_dance_selection_clear(selection);
    dn_dance_selection_insert_e(selection, 0, 8, 14);
    dc_document_command_set(doc, 0);
    press(w, view, cell(view, 0, 10), {cell(view, 0, 4), cell(view, 0, 10)});
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 20, 40}));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 8);
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
}

// The grow handle of an insertion point dragged n columns right inserts n empty frames
// for every selected dancer (command 59); dragged left it does nothing.
TEST_F(TimeViewDrags, AnInsertionPointGrownByNInsertsNFrames)
{
    const int32_t doc = dance(2, 20);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 5, 5);
    dn_dance_selection_insert_e(selection, 1, 5, 5);
    gm_2d_rect_type grow{};
    view->dance_selection_grow_rect_get(1, 5, 5, &grow);
    const gm_2d_point_type handle{int16_t((grow.top + grow.bottom) / 2), int16_t(grow.left + 3)};
    ASSERT_EQ(view->dance_selection_grow_rect_test_f(const_cast<gm_2d_point_type*>(&handle)), 1);
    EXPECT_EQ(view->cursor_get_f(const_cast<gm_2d_point_type*>(&handle)), 1702);
    const int16_t cw = view->cell_width_get_f();
    // Left first: nothing.
    dc_document_command_set(doc, 0);
    press(w, view, handle, {{handle.y, int16_t(handle.x - 3 * cw)}});
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
    // Right by three columns, through one and two.
    press(w, view, handle,
          {{handle.y, int16_t(handle.x + cw)}, {handle.y, int16_t(handle.x + 2 * cw)}, {handle.y, int16_t(handle.x + 3 * cw)}});
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 23}));
    EXPECT_EQ(turns(doc, 1), (std::vector<int32_t>{0, 23}));
    EXPECT_EQ(dc_document_command_get_f(doc), 59);
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 8) << "the insertion point follows the new frames";
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 20}));
}

// Squeezing frames 0-11 of keys 0, 5 and 10 with the grow handle: each pointer sample is
// tried on its own, the ones that would make keys meet are refused and the outline keeps
// the last length accepted, which the release applies (command 167). Stretching is 168.
TEST_F(TimeViewDrags, ASqueezeThatWouldMakeKeysMeetIsRefusedStepByStep)
{
    const int32_t doc = dance(1, 10);
    dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 5, 0x1000);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    const int16_t cw = view->cell_width_get_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 0, 12);
    gm_2d_rect_type grow{};
    view->dance_selection_grow_rect_get(0, 0, 12, &grow);
    const gm_2d_point_type handle{int16_t((grow.top + grow.bottom) / 2), int16_t(grow.left + 3)};
    auto at_length = [&](int32_t length) { return gm_2d_point_type{handle.y, int16_t(handle.x - (12 - length) * cw)}; };
    // Step by step through the drag's own functions: 4 frames fit the three keys, 2 and 0
    // do not, 6 does again.
    gm_2d_point_type p = handle;
    view->current_view_push_set();
    ASSERT_TRUE(view->dance_selection_drag_start_f(&p));
    struct Step {
        int32_t length, offset;
    };
    for (const Step& s : {Step{4, -8}, Step{2, -8}, Step{0, -8}, Step{6, -6}}) {
        SCOPED_TRACE(s.length);
        p = at_length(s.length);
        view->compress_expand_drag_f(&p);
        EXPECT_EQ(view->drag_offset, s.offset);
        EXPECT_EQ(dn_dance_selection_size_get_f(view->tracking_selection), 12 + s.offset);
    }
    view->dance_selection_drag_end_f(false);
    ve_view_class::current_view_pop();
    EXPECT_EQ(view->tracking_selection, nullptr);
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 5, 10})) << "no release, no change";
    // The same through queued pointer events, released where the squeeze is refused.
    press(w, view, handle, {at_length(4), at_length(2), at_length(2)});
    const std::vector<int32_t> keys = turns(doc, 0);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_LT(keys[2], 4);
    EXPECT_EQ(dn_dance_selection_size_get_f(selection), 4);
    EXPECT_EQ(dc_document_command_get_f(doc), 167);
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 5, 10}));
    // Stretching 0-11 to 24 frames about doubles the keys' frames.
    dn_dance_selection_clear(selection);
    dn_dance_selection_insert_e(selection, 0, 0, 12);
    press(w, view, handle, {{handle.y, int16_t(handle.x + 12 * cw)}});
    const std::vector<int32_t> stretched = turns(doc, 0);
    ASSERT_EQ(stretched.size(), 3u);
    EXPECT_EQ(stretched[0], 0);
    EXPECT_NEAR(stretched[1], 10, 1);
    EXPECT_NEAR(stretched[2], 20, 1);
    EXPECT_EQ(dn_dance_selection_size_get_f(selection), 24);
    EXPECT_EQ(dc_document_command_get_f(doc), 168);
}

// Which press drags and which selects: a press released at once, a Shift press and a
// double click on a selected range select; with an empty selection even a press on the
// current frame marker selects (there, the column of every dancer).
TEST_F(TimeViewDrags, PressesThatSelectInsteadOfDragging)
{
    const int32_t doc = dance(2, 40);
    dn_test::put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 10, 0x1000);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    const gm_2d_point_type on_range = cell(view, 0, 10);
    // Released at once: an insertion point or single frame where the press was.
    dn_dance_selection_insert_e(selection, 0, 8, 14);
    press(w, view, on_range, {});
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 40}));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 10);
    EXPECT_LE(dn_dance_selection_size_get_f(selection), 1);
    // Shift, moving right: the selection grows from its start instead of moving.
    dn_dance_selection_clear(selection);
    dn_dance_selection_insert_e(selection, 0, 8, 14);
    const gm_2d_point_type further = cell(view, 0, 16);
    press(w, view, further, {further}, pl::mod_shift);
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 40}));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 8);
    EXPECT_GE(dn_dance_selection_end_get_f(selection), 16);
    // A double click on the range goes to the rubber band too, which never moves keys.
    // (The range's first dancer is not the one pressed, so the editor does not open.)
    dn_dance_selection_clear(selection);
    dn_dance_selection_insert_e(selection, 0, 8, 14);
    dn_dance_selection_insert_e(selection, 1, 8, 14);
    dn_dance_selection_last_click_set(selection, int32_t(pl::ticks()) + 200);
    press(w, view, on_range, {cell(view, 0, 12)});
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 40}));
    // Empty selection: a press on the current frame marker is a press in the header.
    dn_dance_selection_clear(selection);
    const int32_t frame = view->current_frame_get_f();
    gm_2d_rect_type marker{};
    view->current_frame_rect_get(frame, &marker);
    const gm_2d_point_type on_marker{int16_t((marker.top + marker.bottom) / 2), int16_t((marker.left + marker.right) / 2)};
    press(w, view, on_marker, {{on_marker.y, int16_t(on_marker.x + 3 * view->cell_width_get_f())}});
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 2);
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), frame);
    EXPECT_EQ(view->current_frame_get_f(), frame);
}

// The current frame marker dragged to frame 12 makes 12 the frame of the timeline and of
// the dance's stage window; it edits nothing.
TEST_F(TimeViewDrags, TheCurrentFrameFollowsTheMarkerToTheRelease)
{
    ASSERT_NE(preferences_create(), nullptr);  // windows kept on one frame
    const int32_t doc = dance(1, 40);
    const int32_t stage = stage_window(doc);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 3, 3);
    gm_2d_rect_type marker{};
    view->current_frame_rect_get(0, &marker);
    const gm_2d_point_type on_marker{int16_t((marker.top + marker.bottom) / 2), int16_t((marker.left + marker.right) / 2)};
    gm_2d_point_type to = cell(view, 0, 12);
    to.y = on_marker.y;
    dc_document_command_set(doc, 0);
    press(w, view, on_marker, {cell(view, 0, 5), to});
    EXPECT_EQ(tl_time_line_current_frame_get_f(w), 12);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), 12);
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 3);
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
    // Released left of the first frame: frame 0.
    view->current_frame_rect_get(12, &marker);
    const gm_2d_point_type again{int16_t((marker.top + marker.bottom) / 2), int16_t((marker.left + marker.right) / 2)};
    press(w, view, again, {{again.y, int16_t(view->margin_left_get_f() - 30)}});
    EXPECT_EQ(tl_time_line_current_frame_get_f(w), 0);
}

// Fade drags keep a fade-in before the fade-out and inside the selection, a fade-out
// after the fade-in and inside it too; they change the selection only.
TEST_F(TimeViewDrags, FadesStayInsideTheSelectionAndChangeNothingElse)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 10, 30);
    dn_dance_selection_fade_in_set(selection, 0, 15);
    dn_dance_selection_fade_out_set(selection, 0, 25);
    dc_document_command_set(doc, 0);
    const uint8_t changed_before = dc_document_changed_get_f(doc);
    struct Case {
        bool fade_in;
        int32_t to_frame, fade_in_after, fade_out_after;
    };
    const Case cases[] = {
        {true, 2, 10, 25},   // not before the selection's start
        {true, 28, 24, 25},  // not at or after the fade-out
        {false, 35, 24, 30}, // not after the selection's end
        {false, 5, 24, 25},  // not at or before the fade-in
        {true, 12, 12, 25},
    };
    view->current_view_push_set();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to_frame);
        gm_2d_point_type from = cell(view, 0, c.fade_in ? 15 : 25), to = cell(view, 0, c.to_frame);
        if (c.fade_in) {
            view->fade_in_drag_start_f(&from);
            view->fade_in_drag_f(&to);
            view->fade_in_drag_end_f(&to);
        } else {
            view->fade_out_drag_start_f(&from);
            view->fade_out_drag_f(&to);
            view->fade_out_drag_end_f(&to);
        }
        EXPECT_EQ(dn_dance_selection_fade_in_get_f(selection, 0), c.fade_in_after);
        EXPECT_EQ(dn_dance_selection_fade_out_get_f(selection, 0), c.fade_out_after);
        EXPECT_EQ(view->drag_last, -1);
    }
    ve_view_class::current_view_pop();
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 10);
    EXPECT_EQ(dn_dance_selection_end_get_f(selection), 30);
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
    EXPECT_EQ(dc_document_changed_get_f(doc), changed_before);
}

// The cursor tells what a press would do.
TEST_F(TimeViewDrags, TheCursorShowsWhatAPressWouldDo)
{
    const int32_t doc = dance(2, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t ch = view->cell_height_get_f(), nh = view->settings_f()->note_height;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 4, 8);
    struct Case {
        const char* what;
        gm_2d_point_type at;
        int16_t cursor;
    };
    const Case cases[] = {
        {"on the selected range", cell(view, 0, 5), 1701},
        {"on an unselected cell", cell(view, 1, 5), 3},
        {"in the names column", {int16_t(content.top + 10), int16_t(content.left - 20)}, 0},
        {"in the header", {int16_t(content.top - 5), int16_t(content.left + 100)}, 0},
        {"in a notes strip", {int16_t(content.top + 2 * ch - nh), int16_t(content.left + 15 * 20 + 5)}, 1},
        {"on the line between rows", {int16_t(content.top + ch + 1), int16_t(content.left + 15 * 20 + 5)}, 1},
        {"below the last dancer", {int16_t(content.top + 2 * ch + ch / 2), int16_t(content.left + 15 * 20 + 5)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm_2d_point_type at = c.at;
        EXPECT_EQ(view->cursor_get_f(&at), c.cursor);
    }
}

// ---- notes, keys and dropped files ----

// A note's menu item: up to 49 whole characters, and "..." only when more than one was
// cut (a note of 50 characters shows whole rather than lose its last one unmarked).
TEST(TimeViewNotes, MenuItemsCutNotesToWholeCharacters)
{
    std::string e_acute;
    for (int i = 0; i < 60; ++i) e_acute += "\xC3\xA9";
    struct Case {
        const char* what;
        std::string text, shown;
    };
    const Case cases[] = {
        {"60 characters", std::string(60, 'a'), std::string(49, 'a') + "..."},
        {"51 characters", std::string(51, 'b'), std::string(49, 'b') + "..."},
        {"50 characters", std::string(50, 'c'), std::string(50, 'c')},
        {"49 characters", std::string(49, 'd'), std::string(49, 'd')},
        {"empty", "", ""},
        {"60 two-byte characters", e_acute, e_acute.substr(0, 98) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[300];
        tv_note_menu_text_get(c.text.c_str(), 49, out, sizeof out);
        EXPECT_EQ(std::string(out), c.shown);
    }
}

namespace {

void note_put(int32_t document, int32_t dancer, int32_t frame, const std::string& text, int32_t span = 1)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes =
        dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(document, dancer), DT_DATA_KIND_DANCER_NOTES);
    ASSERT_NE(notes, nullptr);
    char stored[256] = {};
    std::snprintf(stored, sizeof stored, "%s", text.c_str());
    const int32_t index = sdt_sparse_data_element_set_f(notes, frame, stored);
    ASSERT_GE(index, 0);
    std::memcpy(dt_data_element_index_ptr_get_f(notes, index) + offsetof(DT_ELEMENT_HEADER_TYPE_STRUCT, user_data), &span,
                sizeof span);
}

std::string error_text()
{
    char message[256] = {};
    return em_error_occurred_f() ? em_error_message_get(message, sizeof message) : std::string();
}

} // namespace

// The notes icon of a row lists the dancer's notes; the chosen one's frame becomes the
// selection and the current frame.
TEST_F(TimeViewDrags, TheNotesListOfARowSelectsTheChosenNote)
{
    const int32_t doc = dance(2, 40);
    note_put(doc, 1, 3, "Step");
    note_put(doc, 1, 12, std::string(60, 'x'));
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 1, 3, 4);
    const int16_t menu = tvc_text_menu_build_f(0, dn_dancer_hndl_indexed_get_f(doc, 1), DT_DATA_KIND_DANCER_NOTES, 49, 3, 4);
    ASSERT_NE(menu, 0);
    ASSERT_EQ(mn_menu_item_count_get_f(menu), 2);
    char text[256];
    mn_item_string_get(menu, 2, text);
    EXPECT_EQ(std::string(text), std::string(49, 'x') + "...");
    EXPECT_NE(mn_item_mark_get_f(menu, 1), 0) << "the selected note is checked";
    EXPECT_EQ(mn_item_mark_get_f(menu, 2), 0);
    mn_menu_dispose(menu);
    EXPECT_EQ(tvc_text_menu_item_frame_get_f(dn_dancer_hndl_indexed_get_f(doc, 1), DT_DATA_KIND_DANCER_NOTES, 2), 12);
    EXPECT_EQ(tvc_text_menu_item_frame_get_f(dn_dancer_hndl_indexed_get_f(doc, 1), DT_DATA_KIND_DANCER_NOTES, 3), -1);

    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t ch = view->cell_height_get_f();
    gm_2d_point_type icon{int16_t(content.top + 2 * ch - 5), int16_t(content.left - 8)};
    pl::presenters_use_script();
    pl::PresenterAnswer chosen;
    chosen.item = 2;
    pl::presenter_answer_next(chosen);
    EXPECT_EQ(press(w, view, icon, {}), 1);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    int32_t start = -1, end = -1;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, 1, &start, &end));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 13);
    EXPECT_EQ(tl_time_line_current_frame_get_f(w), 12);
    // A dancer without notes leaves the press to the grid.
    DT_DATA_HEADER_TYPE_STRUCT** dancer0 = dn_dancer_hndl_indexed_get_f(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** notes0 = dt_data_field_hndl_get_f(dancer0, DT_DATA_KIND_DANCER_NOTES);
    ASSERT_NE(notes0, nullptr);
    dt_data_element_data_hndl_delete(dancer0, notes0);
    gm_2d_point_type icon0{int16_t(content.top + ch - 5), int16_t(content.left - 8)};
    EXPECT_FALSE(view->notes_menu_do_f(&icon0, 0));
}

// The edited note's frame dragged by its grow box: two cells wider gives the note three
// frames, two lines lower two more note lines for every row; narrower than one frame is
// refused.
TEST_F(TimeViewDrags, ANotesFrameResizedByWholeCellsAndLines)
{
    const int32_t doc = dance(2, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
    const int16_t nh = view->settings_f()->note_height, lines = view->settings_f()->note_lines;
    const int16_t line = int16_t(nh / lines);
    gm_2d_point_type in_note{int16_t(content.top + ch - nh), int16_t(content.left + 4 * cw + 5)};
    press(w, view, in_note, {});
    ASSERT_NE(dw_dance_window_text_edit_hndl_get_f(w), 0);
    for (char c : std::string("Jump")) view->key(c, c, 0, 0);
    gm_2d_rect_type box{};
    ASSERT_TRUE(view->edited_note_rect_get_f(&box));
    gm_2d_rect_type grow{};
    tv_time_view_text_frame_grow_rect_get(&box, &grow);
    const gm_2d_point_type handle{int16_t(grow.top + 2), int16_t(grow.left + 2)};
    EXPECT_EQ(view->cursor_get_f(const_cast<gm_2d_point_type*>(&handle)), 1700);
    // Narrower than one frame: refused, the note keeps one frame.
    press(w, view, handle, {{handle.y, int16_t(handle.x - cw - 5)}});
    DT_DATA_HEADER_TYPE_STRUCT** notes =
        dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(doc, 0), DT_DATA_KIND_DANCER_NOTES);
    ASSERT_NE(notes, nullptr);
    int32_t index = dt_data_element_index_equal_get_f(notes, 4);
    ASSERT_GE(index, 0);
    EXPECT_EQ(reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index))->header.user_data, 1);
    EXPECT_EQ(view->settings_f()->note_lines, lines);
    // Two cells right and two lines down.
    ASSERT_TRUE(view->edited_note_rect_get_f(&box));
    tv_time_view_text_frame_grow_rect_get(&box, &grow);
    const gm_2d_point_type again{int16_t(grow.top + 2), int16_t(grow.left + 2)};
    press(w, view, again, {{int16_t(box.bottom + 2 * line + 1), int16_t(box.right + 2 * cw + 1)}});
    index = dt_data_element_index_equal_get_f(notes, 4);
    ASSERT_GE(index, 0);
    const auto* note = reinterpret_cast<DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index));
    EXPECT_EQ(note->header.user_data, 3);
    EXPECT_STREQ(note->note_text, "Jump");
    EXPECT_EQ(view->settings_f()->note_lines, lines + 2);
    EXPECT_EQ(view->cell_height_get_f(), ch + 2 * line);
}

// Keys typed faster than they are handled all go into the note in one pass, up to the
// first that holds Ctrl, which stays in the queue for the menus.
TEST_F(TimeViewDrags, TypedKeysWaitingInTheQueueGoIntoTheNoteInOnePass)
{
    const int32_t doc = dance(1, 40);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    gm_2d_rect_type content{};
    view->content_rect_get(&content);
    const int16_t cw = view->cell_width_get_f(), ch = view->cell_height_get_f();
    const int16_t nh = view->settings_f()->note_height;
    press(w, view, {int16_t(content.top + ch - nh), int16_t(content.left + 2 * cw + 5)}, {});
    const int32_t edit = dw_dance_window_text_edit_hndl_get_f(w);
    ASSERT_NE(edit, 0);
    auto queue_key = [](char c, uint16_t modifiers) {
        pl::Event key;
        key.what = pl::event_key_down;
        key.message = uint32_t(uint8_t(c));
        key.modifiers = modifiers;
        key.text[0] = c;
        pl::post_event(key);
    };
    queue_key('o', 0);
    queue_key('p', 0);
    queue_key('x', pl::mod_command);
    queue_key('z', 0);
    EXPECT_EQ(view->key('H', 'H', 0, 0), 1);
    char** text = te_text_edit_text_get_e(edit);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(*text, "Hop");
    pl::Event left;
    ASSERT_TRUE(pl::event_get(pl::mask_key_down, &left));
    EXPECT_EQ(char(left.message & 0xFF), 'x');
    EXPECT_TRUE(dc_document_changed_get_f(doc));
}

// Without a note being edited, letters run the view's commands: F, R, T, L the views,
// P, U, I, Y, O the drawing styles, space inserts frames.
TEST_F(TimeViewDrags, KeysRunTheViewsCommands)
{
    dw_dance_window_commands_install();
    dnc_dance_commands_install();
    dec_dance_edit_commands_install();
    struct Restore {
        ~Restore() { ct_command_tables_reset(); }
    } restore;
    tl_timeline_window_install();
    const int32_t doc = dance(1, 20);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    struct Case {
        char key;
        int16_t view_code, style;
    };
    const Case cases[] = {{'R', 1, 2}, {'t', 2, 2}, {'L', 4, 2}, {'f', 0, 2}, {'P', 0, 1}, {'y', 0, 8},
                          {'I', 0, 4}, {'o', 0, 16}, {'U', 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(view->key(c.key, c.key, 0, 0), 1);
        EXPECT_EQ(view->view_code_get_f(), c.view_code);
        EXPECT_EQ(view->drawing_style_get_f(), c.style);
    }
    EXPECT_EQ(view->key('q', 'q', 0, 0), 0) << "other keys are not handled";
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    dn_dance_selection_insert_e(selection, 0, 5, 5);
    EXPECT_EQ(view->key(' ', ' ', 0, 0), 1);
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 21}));
    EXPECT_EQ(dc_document_command_get_f(doc), 59);
}

// A dance file dropped on a dancer's row is pasted there (command 169, one undo step) at
// the column under the pointer, which becomes the selection; over a row without a dancer
// nothing happens.
TEST_F(TimeViewDrags, ADanceFileDroppedOnARowPastesItsKeysThere)
{
    ASSERT_NE(preferences_create(), nullptr);
    psp_paste_params_types_register();
    psp_test_reset();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sdc_skeleton_document_kind_install();
    dnd_dance_document_kind_install();
    dw_dance_window_commands_install();
    dnc_dance_commands_install();
    dec_dance_edit_commands_install();
    struct Restore {
        ~Restore()
        {
            psp_test_reset();
            ct_command_tables_reset();
        }
    } restore;
    tl_timeline_window_install();
    const std::string root = tv_test_temp_dir();
    const int32_t source = dance(1, 4);
    UQ_QUATERNION q{};
    q.w = 0x4000;
    for (int32_t f : {0, 4}) dn_test::put_angles(dn_dancer_hndl_indexed_get_f(source, 0), f, {q, q, q});
    dr_dancer_height_set(dn_dancer_hndl_indexed_get_f(source, 0), 1.5f);
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root + "/Steps.ova").c_str()));
    ASSERT_FALSE(dc_document_save_as_file_e(source, &file));
    dc_document_dispose(source);
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root + "/Steps.ova").c_str()));
    fm_file_identifier_file_kind_retrieve_e(&file);  // as a drop delivers it

    const int32_t doc = dance(2, 40);
    for (int32_t d : {0, 1}) dr_dancer_height_set(dn_dancer_hndl_indexed_get_f(doc, d), 1.8f);
    const int32_t w = timeline(doc);
    tv_time_view_class* view = tl_time_view_get_f(w);
    ASSERT_NE(view, nullptr);
    view->cell_width_change(20);
    EXPECT_EQ(view->drag_file_acceptable_f(nullptr, nullptr, &file), 1);
    FM_FILE_IDENTIFIER_TYPE text{};
    { std::ofstream(root + "/notes.txt") << "not a dance"; }
    ASSERT_TRUE(fm_file_identifier_from_path_f(&text, (root + "/notes.txt").c_str()));
    fm_file_identifier_file_kind_retrieve_e(&text);
    EXPECT_EQ(view->drag_file_acceptable_f(nullptr, nullptr, &text), 0);

    const std::vector<int32_t> before = turns(doc, 0);
    dc_document_command_set(doc, 0);
    view->current_view_push_set();
    // Over the empty space below the last dancer: nothing.
    view->drag_tracking_enter(nullptr);
    gm_2d_point_type below = cell(view, 3, 5);
    view->drag_track(nullptr, &below);
    EXPECT_FALSE(view->drag_file_receive_e(nullptr, &below, &file));
    view->drag_tracking_leave(nullptr);
    EXPECT_EQ(turns(doc, 0), before);
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
    // Over the first dancer at frame 10.
    view->drag_tracking_enter(nullptr);
    gm_2d_point_type at = cell(view, 0, 10);
    at.x = int16_t(at.x - view->cell_width_get_f() / 2 + 2);
    view->drag_track(nullptr, &at);
    EXPECT_FALSE(view->drag_file_receive_e(nullptr, &at, &file)) << error_text();
    view->drag_tracking_leave(nullptr);
    ve_view_class::current_view_pop();
    EXPECT_EQ(turns(doc, 1), (std::vector<int32_t>{0, 40})) << "the other dancer is untouched";
    // The file's five frames go in at frame 10; the key at 40 moves behind them.
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 14, 45}));
    EXPECT_EQ(dc_document_command_get_f(doc), 169);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = tl_time_line_selection_get_f(w);
    EXPECT_EQ(dn_dance_selection_dancer_id_get_f(selection, 0), 0);
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(turns(doc, 0), before) << "one undo takes the paste back";

    // Dropped from the desktop, the file comes with no tracking before it and while the
    // program is not the active one (its windows inactive): the drop point is the
    // insertion point.
    vw_view_window_deactivate(w);
    pump_updates();
    dc_document_command_set(doc, 0);
    EXPECT_EQ(drg_files_drop_receive(w, {root + "/Steps.ova"}, &at), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
    EXPECT_EQ(turns(doc, 0), (std::vector<int32_t>{0, 10, 14, 45}));
    EXPECT_EQ(turns(doc, 1), (std::vector<int32_t>{0, 40}));
    EXPECT_EQ(dc_document_command_get_f(doc), 169);
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(turns(doc, 0), before);

    // A figure of no height cannot be scaled to the file's: the drop fails with an
    // error and leaves nothing to undo, never a command that changed nothing.
    dr_dancer_height_set(dn_dancer_hndl_indexed_get_f(doc, 0), 0.0f);
    dc_document_command_set(doc, 0);
    em_error_reset();
    view->current_view_push_set();
    view->drag_tracking_enter(nullptr);
    view->drag_track(nullptr, &at);
    EXPECT_TRUE(view->drag_file_receive_e(nullptr, &at, &file));
    view->drag_tracking_leave(nullptr);
    ve_view_class::current_view_pop();
    em_error_reset();
    EXPECT_EQ(turns(doc, 0), before);
    EXPECT_EQ(dc_document_command_get_f(doc), 0);
}
