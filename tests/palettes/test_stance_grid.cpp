// The stance palette window: the cells of its grid, its layout for the screen, clicks
// in the grid (selection, a quick click applying the stance to the front dance, the
// hold menu), the view menu, and add-to-palette and assume run as commands.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "gm_graphic_mgr.h"
#include "palette_stage_fixture.h"
#include "sn_stance_commands.h"
#include "sn_stance_grid.h"
#include "sdc_skeleton_document.h"
#include "skj_joint_data.h"
#include "vi_view_item.h"

namespace {

class StanceGrid : public PaletteStageTest {
protected:
    // A palette of 3-joint chains with `stances` stances (ids 0, 1, ...), its first
    // joint's w lower for each, and its window open.
    int32_t palette_with_window(int32_t stances)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &id)) << error_text();
        EXPECT_FALSE(sn_stance_skeleton_set_e(id, dn_test::chain_skeleton(3))) << error_text();
        for (int32_t s = 0; s < stances; ++s) {
            const int16_t w = int16_t(16000 - 1000 * s);
            const int16_t x = int16_t(std::lround(std::sqrt(16384.0 * 16384.0 - double(w) * double(w))));
            dn_test::put_angles(sn_stance_key_frames_get_f(sn_stance_palette_get_f(id)), s,
                                {{w, {x, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        }
        EXPECT_EQ(sn_stance_palette_document_function_windows_open_f(id), 1) << error_text();
        return id;
    }

    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info(int32_t document)
    {
        DT_DATA_HEADER_TYPE_STRUCT** record = sn_stance_palette_info_hndl_get_f(document);
        return record ? reinterpret_cast<SN_STANCE_PALETTE_INFO_TYPE_STRUCT*>(*record) : nullptr;
    }

    static int32_t window_of(int32_t document)
    {
        return vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    }

    // Clicks the grid at the centre of the cell of the index (or at a point), the button
    // already up: a quick click.
    void grid_click(int32_t document, gm_2d_point_type point)
    {
        ve_view_class* grid = vi_view_item_hndl_get_f(window_of(document), SN_ITEM_GRID);
        ASSERT_NE(grid, nullptr);
        pl::test_set_mouse(pl::Point{0, 0}, false);
        vi_view_item_click(grid, &point, 0, 0);
    }
    gm_2d_point_type cell_centre(int32_t document, int32_t index)
    {
        ve_view_class* grid = vi_view_item_hndl_get_f(window_of(document), SN_ITEM_GRID);
        gm_2d_rect_type bounds{}, cell{};
        grid->bounds_get(&bounds);
        sn_stance_rect_get(sn_stance_palette_get_f(document), index, bounds.left, bounds.top, &cell);
        return gm_2d_point_type{int16_t((cell.top + cell.bottom) / 2), int16_t((cell.left + cell.right) / 2)};
    }

    // The first joint's w of the dancer's body key at the frame, 0 without one.
    static int16_t dancer_w(int32_t dance, int32_t frame)
    {
        DT_DATA_HEADER_TYPE_STRUCT** keys =
            dt_data_field_hndl_get_f(dn_dancer_hndl_indexed_get_f(dance, 0), DT_DATA_KIND_KEY_BODY_ANGLES);
        const int32_t k = keys ? dt_data_element_index_equal_get_f(keys, frame) : -1;
        if (k < 0) return 0;
        UQ_QUATERNION q{};
        std::memcpy(&q, dt_data_element_index_ptr_get_f(keys, k) + sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT), sizeof q);
        return q.w;
    }

    // A stage window on a one-dancer dance with the dancer selected at the frame.
    int32_t selected_stage(int32_t dance, int32_t frame)
    {
        const int32_t w = stage_window(dance);
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        dn_dance_selection_insert_e(s, 0, frame, frame + 1);
        dn_dance_window_selection_set(w, s);
        dn_dance_selection_dispose(s);
        dw_dance_window_current_frame_set(w, frame);
        vw_view_window_select(w);
        return w;
    }
};

} // namespace

// Cells: columns of the picture width + 6, rows of the picture height + 6 (+ a line
// with names, one line alone in the names-only view); every cell starts one pixel up
// and left, and the last row and column reach one pixel further.
TEST_F(StanceGrid, CellGeometry)
{
    const int32_t id = palette_with_window(6);
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = info(id);
    const int16_t line = sn_stance_line_height_get_f();
    ASSERT_GT(line, 0);
    const struct {
        uint8_t view;
        uint8_t names;
        int32_t index;
        gm_2d_rect_type cell;  // top, left, bottom, right, for the grid at (10, 100)
    } cases[] = {
        {0, 0, 0, {99, 9, 156, 66}},
        {0, 0, 1, {99, 65, 156, 122}},
        {0, 0, 2, {99, 121, 156, 179}},   // last column
        {0, 0, 4, {155, 65, 213, 122}},   // last row
        {0, 0, 5, {155, 121, 213, 179}},  // last row and column
        {0, 1, 3, {int16_t(155 + line), 9, int16_t(213 + 2 * line), 66}},
        {SN_STANCE_VIEW_NAMES_ONLY, 0, 4, {int16_t(99 + line), 65, int16_t(101 + 2 * line), 122}},
    };
    for (const auto& c : cases) {
        fields->stance_width = fields->stance_height = 50;
        fields->number_of_columns = 3;
        fields->number_of_rows = 2;
        fields->stance_view = c.view;
        fields->show_names = c.names;
        gm_2d_rect_type cell{};
        sn_stance_rect_get(sn_stance_palette_get_f(id), c.index, 10, 100, &cell);
        EXPECT_EQ(cell.top, c.cell.top) << int(c.view) << "/" << int(c.names) << "/" << c.index;
        EXPECT_EQ(cell.left, c.cell.left) << c.index;
        EXPECT_EQ(cell.bottom, c.cell.bottom) << c.index;
        EXPECT_EQ(cell.right, c.cell.right) << c.index;
    }
}

// The layout for the screen: k = rows' height over the room left; k = 0 still gives two
// columns; a screen without room below the grid lays out one row and never divides by
// zero.
TEST_F(StanceGrid, GridLayoutForTheScreen)
{
    const struct {
        int32_t n;
        int16_t row_height;
        int32_t available;
        int16_t columns, rows;
    } cases[] = {
        {3, 56, 1000, 2, 2},    // k = 0
        {1, 56, 1000, 2, 1},
        {40, 56, 900, 3, 14},   // k = 2240 / 880 = 2
        {0, 56, 900, 2, 1},
        {5, 56, 20, 5, 1},      // no room at all: one row
        {1, 56, 20, 2, 1},
        {7, 56, -300, 7, 1},
    };
    for (const auto& c : cases) {
        int16_t columns = 0, rows = 0;
        sn_stance_grid_layout_f(c.n, c.row_height, c.available, &columns, &rows);
        EXPECT_EQ(columns, c.columns) << c.n << " in " << c.available;
        EXPECT_EQ(rows, c.rows) << c.n << " in " << c.available;
    }
}

// Sizing on a tiny screen still lays the grid out and sizes the window.
TEST_F(StanceGrid, PaletteOnATinyScreenIsSized)
{
    const int32_t id = palette_with_window(4);
    pl::test_set_screens({pl::Rect{0, 0, 20, 300}});
    EXPECT_EQ(sn_stance_palette_size_set(id), 0);
    EXPECT_EQ(info(id)->number_of_columns, 4);
    EXPECT_EQ(info(id)->number_of_rows, 1);
}

TEST_F(StanceGrid, ClickOutsideEveryCellChangesNothing)
{
    const int32_t id = palette_with_window(2);
    const int32_t dance = dn_test::dance_document_new(1);
    selected_stage(dance, 3);
    info(id)->selected_stance = 1;
    gm_2d_point_type far{int16_t(2000), int16_t(2000)};
    grid_click(id, far);
    EXPECT_EQ(info(id)->selected_stance, 1);
    EXPECT_EQ(dancer_w(dance, 3), 0);
    EXPECT_FALSE(dc_document_changed_get_f(id));
}

// A quick click selects the stance (no change to the palette document) and the front
// dance's selected dancer takes its pose.
TEST_F(StanceGrid, QuickClickAppliesTheStanceToTheFrontDance)
{
    const int32_t id = palette_with_window(3);
    const int32_t dance = dn_test::dance_document_new(1);
    selected_stage(dance, 3);
    grid_click(id, cell_centre(id, 1));
    EXPECT_EQ(info(id)->selected_stance, 1);
    EXPECT_FALSE(dc_document_changed_get_f(id));
    EXPECT_NEAR(dancer_w(dance, 3), 15000, 2) << error_text();
    EXPECT_EQ(dc_document_command_get_f(dance), 19);
}

// Held down, the grid pops up menu 12; item 4 replaces the selected stance with the
// front dance's pose at its current frame.
TEST_F(StanceGrid, HoldMenuItemFourReplacesTheStance)
{
    const int32_t id = palette_with_window(3);
    const int32_t dance = dn_test::dance_document_new(1);
    dn_test::put_angles(dn_dancer_hndl_indexed_get_f(dance, 0), 5,
                        {{11585, {11585, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
    selected_stage(dance, 5);
    ve_view_class* grid = vi_view_item_hndl_get_f(window_of(id), SN_ITEM_GRID);
    gm_2d_point_type point = cell_centre(id, 2);
    pl::PresenterAnswer answer;
    answer.item = 4;
    pl::presenter_answer_next(answer);
    pl::test_set_mouse(pl::Point{0, 0}, true);
    vi_view_item_click(grid, &point, 0, 0);
    pl::test_set_mouse(pl::Point{0, 0}, false);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    EXPECT_EQ(pl::presenters_last_request(), std::to_string(SN_HOLD_MENU));
    EXPECT_EQ(info(id)->selected_stance, 2);
    EXPECT_EQ(sn_stance_count_get_f(sn_stance_palette_get_f(id)), 3);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sn_stance_joints_values_get_f(sn_stance_palette_get_f(id), 2);
    ASSERT_NE(pose, nullptr);
    uq_quaternion q{};
    sjv_joint_orientation_get(pose, 0, &q);
    sjv_joints_values_dispose(pose);
    EXPECT_NEAR(q.w, 11585, 2);
    EXPECT_EQ(dc_document_command_get_f(id), 79);
}

// The view menu: a change of view, size or style is stored, resizes the window and
// marks the palette's view changed; choosing what is already chosen changes nothing.
TEST_F(StanceGrid, ViewMenuChangesTheLayoutAndMarksTheView)
{
    const int32_t id = palette_with_window(3);
    dc_document_changed_view_clear(id);
    EXPECT_FALSE(sn_view_menu_select_handle(id, 11));   // 50 already
    EXPECT_FALSE(dc_document_changed_view_get_f(id));
    EXPECT_TRUE(sn_view_menu_select_handle(id, 9));
    EXPECT_EQ(info(id)->stance_width, 20);
    EXPECT_EQ(info(id)->stance_height, 20);
    EXPECT_TRUE(dc_document_changed_view_get_f(id));
    EXPECT_TRUE(sn_view_menu_select_handle(id, 13));
    EXPECT_EQ(sn_stance_drawing_style_get_f(sn_stance_palette_info_hndl_get_f(id)), 8);
    EXPECT_TRUE(sn_view_menu_select_handle(id, 5));
    EXPECT_EQ(info(id)->stance_view, SN_STANCE_VIEW_NAMES_ONLY);
    // Names only: the setup offers no style and no names toggle, and preselects item 5.
    EXPECT_EQ(sn_view_menu_setup(sn_stance_palette_info_hndl_get_f(id)), 5);
    EXPECT_FALSE(mn_item_enable_get_f(SN_VIEW_MENU, 13));
    EXPECT_FALSE(mn_item_enable_get_f(SN_VIEW_MENU, 7));
    // A view without an item preselects nothing.
    info(id)->stance_view = 4;
    EXPECT_EQ(sn_view_menu_setup(sn_stance_palette_info_hndl_get_f(id)), 0);
    EXPECT_FALSE(dc_document_changed_get_f(id));
    // A record from before styles existed gets the field when a style is chosen.
    info(id)->stance_view = 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = sn_stance_palette_info_hndl_get_f(id);
    ASSERT_FALSE(dt_data_fixed_size_change_e(record, SN_STANCE_PALETTE_INFO_OLD_SIZE));
    EXPECT_EQ(sn_stance_drawing_style_get_f(record), 2);
    EXPECT_TRUE(sn_view_menu_select_handle(id, 16));
    EXPECT_EQ((*record)->fixed_size, int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT)));
    EXPECT_EQ(sn_stance_drawing_style_get_f(record), 16);
}

// Add to palette (54) from a stage window with a palette window in front that has no
// data: the matching palette behind it takes the stance, no second palette is made.
TEST_F(StanceGrid, AddToPaletteBehindAWindowWithoutDataMakesNoSecondPalette)
{
    const int32_t id = palette_with_window(1);
    const int32_t empty = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    gm_2d_rect_type rect{30, 2, 300, 400};
    ASSERT_NE(vw_view_window_create_f(SN_WINDOW_KIND_STANCE_PALETTE, empty, &rect, 0, "Empty"), -1);
    const int32_t dance = dn_test::dance_document_new(1);
    const int32_t stage = selected_stage(dance, 0);
    auto palettes = [] {
        int32_t n = 0;
        for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d)
            if (dc_document_hndl_get_f(d) && dc_document_kind_get_f(d) == DC_DOCUMENT_KIND_STANCE_PALETTE) ++n;
        return n;
    };
    const int32_t before = palettes();
    EXPECT_EQ(dn_command_function_add_to_palette(54, 0, stage, 0), 1);
    EXPECT_EQ(dn_command_function_add_to_palette(54, 0, stage, 1), 1) << error_text();
    EXPECT_EQ(palettes(), before);
    EXPECT_EQ(sn_stance_count_get_f(sn_stance_palette_get_f(id)), 2);
    EXPECT_EQ(dc_document_command_get_f(id), 54);
}

// Add to palette without any palette makes one on the dancer's figure, with its window.
TEST_F(StanceGrid, AddToPaletteWithoutAPaletteMakesOne)
{
    const int32_t dance = dn_test::dance_document_new(1);
    const int32_t stage = selected_stage(dance, 0);
    EXPECT_EQ(dn_command_function_add_to_palette(79, 0, stage, 1), 1) << error_text();
    const int32_t palette = vw_view_window_document_id_get_f(
        vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1));
    ASSERT_GE(palette, 0);
    // A new palette has nothing to replace: the command counted as an add.
    EXPECT_EQ(sn_stance_count_get_f(sn_stance_palette_get_f(palette)), 1);
    EXPECT_EQ(dc_document_command_get_f(palette), 54);
    // A palette's own windows never add to a palette.
    EXPECT_EQ(dn_command_function_add_to_palette(54, 0, window_of(palette), 0), 0);
}

// New stance palette (37) is enabled by its table; run over a dance window it makes a
// palette on the figure of the first selected dancer, with its palette window in front;
// with no dancer selected the palette takes the standard figure, and with no document
// window in front nothing is made.
TEST_F(StanceGrid, NewStancePaletteTakesTheFigureOfTheFirstSelectedDancer)
{
    auto palettes = [] {
        std::vector<int32_t> found;
        for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d)
            if (dc_document_hndl_get_f(d) && dc_document_kind_get_f(d) == DC_DOCUMENT_KIND_STANCE_PALETTE)
                found.push_back(d);
        return found;
    };
    cm_commands_enable_handle_do();
    EXPECT_TRUE(cm_command_enable_get_f(37)) << "File > New Stance Palette is enabled";
    EXPECT_EQ(cm_command_do_f(37, 0, -1, 1), 0) << "no document window in front";
    EXPECT_TRUE(palettes().empty());

    const int32_t dance = dn_test::dance_document_new(1);
    ASSERT_FALSE(dn_dancer_add_e(dance, dn_test::chain_skeleton(5)));
    const int32_t stage = selected_stage(dance, 0);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(dance, 1)), 0, 1));
    dn_dance_window_selection_set(stage, s);
    dn_dance_selection_dispose(s);
    EXPECT_EQ(cm_command_do_f(37, 0, stage, 1), 1) << error_text();
    ASSERT_EQ(palettes().size(), 1u);
    const int32_t palette = palettes().front();
    EXPECT_EQ(skj_joint_count_get_f(sn_stance_skeleton_get_f(sn_stance_palette_get_f(palette))), 5);
    EXPECT_EQ(sn_stance_count_get_f(sn_stance_palette_get_f(palette)), 0) << "a new palette has no stance";
    const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
    EXPECT_GE(window_of(palette), 0);
    EXPECT_EQ(vw_view_window_document_id_get_f(front), palette) << "its windows are in front";

    const std::string data = tv_test_temp_dir() + "/data";
    std::filesystem::create_directories(data);
    setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    sdc_skeleton_document_kind_install();
    em_error_reset();
    dn_dance_selection_clear(dn_dance_window_selection_get(stage));
    vw_view_window_select(stage);
    EXPECT_EQ(cm_command_do_f(37, 0, stage, 1), 1) << error_text();
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(palettes().size(), 2u);
    DT_DATA_DIRECTORY_TYPE_STRUCT** standard = sn_stance_skeleton_get_f(sn_stance_palette_get_f(palettes().back()));
    ASSERT_NE(standard, nullptr);
    EXPECT_GT(skj_joint_count_get_f(standard), 5) << "the standard figure";
}

// Assume without any stance fails; with one, a stage window poses its selected dancers
// at the current frame and keeps its selection.
TEST_F(StanceGrid, AssumeNeedsAStance)
{
    const int32_t dance = dn_test::dance_document_new(1);
    const int32_t stage = selected_stage(dance, 2);
    EXPECT_EQ(dn_command_function_dance_assume(19, 0, stage, 0), 1);
    EXPECT_EQ(dn_command_function_dance_assume(19, 0, stage, 1), 0);
    EXPECT_EQ(dancer_w(dance, 2), 0);
    const int32_t id = palette_with_window(2);
    info(id)->selected_stance = 0;
    EXPECT_EQ(dn_command_function_dance_assume(19, id, stage, 1), 1) << error_text();
    EXPECT_NEAR(dancer_w(dance, 2), 16000, 2);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(dn_dance_selection_get_f(dn_dance_window_selection_get(stage), 0, &start, &end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 3);
}

// The stance view of a file preview fits every stance into its bounds: the largest
// cell wins (the first column count on a tie), column counts run from 1 to n - 1, so
// two stances stack in one column; names take one line off the cell.
TEST_F(StanceGrid, StanceViewFitsEveryStanceIntoItsBounds)
{
    const struct {
        int32_t n;
        int16_t width, height;
        bool names;
        int16_t cell, columns, rows;
    } cases[] = {
        {1, 200, 120, false, 114, 1, 1},
        {2, 200, 100, false, 44, 1, 2},
        {4, 200, 200, false, 94, 2, 2},
        {4, 200, 200, true, 82, 2, 2},
        {7, 300, 100, false, 44, 4, 2},
    };
    for (const auto& c : cases) {
        int16_t cell = 0, columns = 0, rows = 0;
        sn_stance_view_fit_f(c.n, c.width, c.height, c.names, 12, &cell, &columns, &rows);
        EXPECT_EQ(cell, c.cell) << c.n << " in " << c.width << "x" << c.height;
        EXPECT_EQ(columns, c.columns) << c.n;
        EXPECT_EQ(rows, c.rows) << c.n;
    }
}

// The stance view of a file preview draws the palette's stances fitted into its bounds
// without changing the palette's own layout; a click on a stance selects it and applies
// it to the front dance, a click beside every stance selects nothing; F, R and T choose
// the view.
TEST_F(StanceGrid, StanceViewDrawsAndTakesClicksAndKeys)
{
    const int32_t id = palette_with_window(4);
    const int32_t dance = dn_test::dance_document_new(1);
    selected_stage(dance, 3);
    vwc_view_window_class* window = vw_view_window_obj_get_f(window_of(id));
    ASSERT_NE(window, nullptr);
    sn_stance_view_class* view = stance_view_create_f(window, 9, SN_GRID_ITEM_KIND, 10, 10, 170, 170, id);
    ASSERT_NE(view, nullptr);
    gm_2d_rect_type b{};
    view->bounds_get(&b);
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT before = *info(id);
    const int32_t native = vw_window_id_get_f(window);
    auto dark_pixels = [&]() {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> p = pl::test_backing_copy(native, &width, &height);
        int32_t n = 0;
        for (int32_t y = b.top; y < b.bottom && y < height; ++y)
            for (int32_t x = b.left; x < b.right && x < width; ++x) {
                const uint32_t c = p[size_t(y) * size_t(width) + size_t(x)];
                n += ((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80;
            }
        return n;
    };
    view->current_view_push_set();
    gm_2d_rect_type area = b;
    view->clear(&area);
    const int32_t empty = dark_pixels();
    view->draw();
    ve_view_class::current_view_pop();
    EXPECT_GT(dark_pixels(), empty + 50) << "the stances are drawn";
    EXPECT_EQ(std::memcmp(info(id), &before, sizeof before), 0) << "the palette keeps its own layout";

    // The cell of stance 1 as the view lays it out.
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = info(id);
    view->size_calc(fields);
    gm_2d_rect_type cell{};
    sn_stance_rect_get(sn_stance_palette_get_f(id), 1, b.left, b.top, &cell);
    *info(id) = before;
    gm_2d_point_type on{int16_t((cell.top + cell.bottom) / 2), int16_t((cell.left + cell.right) / 2)};
    pl::test_set_mouse(pl::Point{0, 0}, false);
    EXPECT_EQ(view->click_f(&on, 0, 0), 1);
    EXPECT_EQ(info(id)->selected_stance, 1);
    EXPECT_NEAR(dancer_w(dance, 3), 15000, 2) << error_text();
    EXPECT_FALSE(dc_document_changed_get_f(id));
    gm_2d_point_type beside{int16_t(b.bottom + 20), int16_t(b.right + 20)};
    EXPECT_EQ(view->click_f(&beside, 0, 0), 1);
    EXPECT_EQ(info(id)->selected_stance, 1);

    struct Case {
        char key;
        uint8_t handled, view_code;
    };
    for (const Case& c : {Case{'R', 1, 4}, Case{'t', 1, 2}, Case{'f', 1, 0}, Case{'x', 0, 0}}) {
        EXPECT_EQ(view->key(c.key, c.key, 0, 0), c.handled) << c.key;
        EXPECT_EQ(info(id)->stance_view, c.view_code) << c.key;
    }
}
