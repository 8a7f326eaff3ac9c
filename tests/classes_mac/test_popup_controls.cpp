// Pop-up menu controls, combo boxes and the program-drawn pop-up menu view: rows as
// menu items, choices through the pop-up presenter and what reaches the parent.
#include <cstring>
#include <string>
#include <vector>

#include "cmc_color_menu.h"
#include "mn_menus.h"
#include "mnc_menu_class.h"
#include "pl_presenters.h"
#include "pmc_popup_menu.h"
#include "toolbox_fixture.h"

namespace {

// A window that keeps every (message, argument) its children send.
class ArgumentsWindow : public vwc_view_window_class {
public:
    std::vector<std::pair<int32_t, int32_t>> messages;
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        messages.emplace_back(message, argument);
        return 1;
    }
};

class PopupControls : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        pl::presenters_use_script();
    }
    ArgumentsWindow* open()
    {
        auto* window = new ArgumentsWindow;
        gm_2d_rect_type r = {100, 100, 300, 400};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Pop-ups", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
        return window;
    }
    static void answer(int16_t item)
    {
        pl::PresenterAnswer a;
        a.item = item;
        pl::presenter_answer_next(a);
    }
    static std::string text_of(vic_view_item_class* view)
    {
        char text[256];
        view->string_get(text, sizeof text);
        return text;
    }
    // A click on the box of a control-backed pop-up.
    static uint8_t click(pmc_popup_menu_control* control)
    {
        const pl::Rect b = pl::control_bounds(control->control_get_f());
        gm_2d_point_type p = {int16_t((b.top + b.bottom) / 2), int16_t(b.right - 8)};
        return control->click_f(&p, 0, 0);
    }
};

TEST_F(PopupControls, AComboBoxKeepsItsRowsAsTheItemsOfItsOwnMenu)
{
    ArgumentsWindow* window = open();
    cmb_combo_box_class* combo = cmb_combo_box_class::combo_box_create_f(window, 4, 20, 20, 40, 180, 0, 0, 0);
    ASSERT_NE(combo, nullptr);
    const int16_t menu = combo->menu_id_get_f();
    ASSERT_GE(menu, MN_MENU_CREATE_FIRST);
    EXPECT_TRUE(combo->owns_menu_get_f());
    EXPECT_EQ(pl::control_definition(combo->control_get_f()), PMC_POPUP_MENU_PROCEDURE);

    // No rows: no text.
    EXPECT_EQ(combo->row_count_get_f(), 0);
    EXPECT_EQ(text_of(combo), "");

    EXPECT_EQ(combo->row_append_string_f("Red"), 1);
    EXPECT_EQ(combo->row_append_string_f("Green"), 2);
    EXPECT_EQ(combo->row_separator_append_f(), 3) << "a separator is a row";
    EXPECT_EQ(combo->row_append_string_f("Blue"), 4);
    EXPECT_EQ(combo->max_get_f(), 4);
    char text[64];
    ASSERT_TRUE(combo->row_string_get(2, text, sizeof text));
    EXPECT_STREQ(text, "-");
    EXPECT_FALSE(combo->row_string_get(4, text, sizeof text));
    EXPECT_FALSE(combo->row_icon_set(4, nullptr));
    EXPECT_EQ(combo->string_find_f("Blue"), 3);
    EXPECT_EQ(combo->string_find_f("Mauve"), -1);

    // The third row chosen: (2, 0) to the parent, and it is the selection.
    answer(3);
    EXPECT_EQ(click(combo), 1);
    const std::vector<std::pair<int32_t, int32_t>> third = {{2, 0}};
    EXPECT_EQ(window->messages, third);
    EXPECT_EQ(combo->row_selected_get_f(), 2);
    EXPECT_EQ(pl::presenters_last_request(), std::to_string(menu));

    // The same row again changes nothing and sends nothing; a cancel neither.
    window->messages.clear();
    answer(3);
    EXPECT_EQ(click(combo), 1);
    click(combo);
    EXPECT_TRUE(window->messages.empty());

    combo->row_selected_set(0);
    EXPECT_EQ(text_of(combo), "Red");

    // Emptied, then one row: a count and a maximum of 1.
    combo->empty_list();
    EXPECT_EQ(combo->row_count_get_f(), 0);
    EXPECT_EQ(combo->row_append_string_f("Only"), 1);
    EXPECT_EQ(combo->row_count_get_f(), 1);
    EXPECT_EQ(combo->max_get_f(), 1);

    combo->dispose();
    EXPECT_FALSE(pl::menu_exists(menu)) << "the combo box's menu goes with it";
}

TEST_F(PopupControls, AnInsertedRowCanBeChosenAndTakesItsNumber)
{
    ArgumentsWindow* window = open();
    cmb_combo_box_class* combo = cmb_combo_box_class::combo_box_create_f(window, 4, 20, 20, 40, 180, 0, 0, 0);
    ASSERT_NE(combo, nullptr);
    combo->row_append_string_f("A");
    combo->row_append_string_f("C");
    EXPECT_EQ(combo->row_insert_string_f(1, "B"), 1);
    EXPECT_EQ(combo->row_insert_string_f(3, "D"), 3);
    char text[8];
    const char* const rows[] = {"A", "B", "C", "D"};
    for (int16_t row = 0; row < 4; ++row) {
        ASSERT_TRUE(combo->row_string_get(row, text, sizeof text));
        EXPECT_STREQ(text, rows[row]);
    }
    // The last, inserted row is as selectable as the others.
    combo->row_selected_set(3);
    EXPECT_EQ(combo->row_selected_get_f(), 3);
    EXPECT_EQ(text_of(combo), "D");
    combo->cell_data_set(0, 3, "Dee", 3);
    EXPECT_EQ(text_of(combo), "Dee");
    combo->dispose();
}

TEST_F(PopupControls, WhenNoMenuNumberIsLeftAComboBoxIsNotMadeAndTheErrorSaysWhy)
{
    ArgumentsWindow* window = open();
    std::vector<cmb_combo_box_class*> made;
    int16_t free_numbers = 0;
    for (int16_t menu = MN_MENU_CREATE_FIRST; menu <= MN_MENU_LAST; ++menu)
        if (!pl::menu_exists(menu)) ++free_numbers;
    cmb_combo_box_class* last = nullptr;
    for (int16_t i = 0; i <= free_numbers; ++i) {
        last = cmb_combo_box_class::combo_box_create_f(window, int16_t(10 + i), 20, 20, 40, 180, 0, 0, 0);
        if (!last) break;
        made.push_back(last);
    }
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(int16_t(made.size()), free_numbers) << "every free number serves one combo box";
    ASSERT_TRUE(em_error_occurred_f());
    char message[512] = {};
    em_error_message_get(message, sizeof message);
    EXPECT_NE(std::string(message).find("There is no free menu number for a new menu."), std::string::npos)
        << message;
    em_error_reset();
    // A number given back serves the next one.
    made.back()->dispose();
    made.pop_back();
    cmb_combo_box_class* again = cmb_combo_box_class::combo_box_create_f(window, 99, 20, 20, 40, 180, 0, 0, 0);
    EXPECT_NE(again, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    if (again) again->dispose();
    for (auto* c : made) c->dispose();
}

TEST_F(PopupControls, APopUpControlOnAGivenMenuReportsTheItemAndLeavesTheMenu)
{
    ArgumentsWindow* window = open();
    pl::menu_set(30, "Speed");
    for (const char* t : {"Slow", "Medium", "Fast"}) pl::menu_item_append(30, t);
    pmc_popup_menu_control* control =
        pmc_popup_menu_control::popup_menu_control_create_f(window, 5, 60, 20, 80, 220, "Speed:", 30, 2, 0);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->owns_menu_get_f());
    EXPECT_EQ(pl::control_popup_menu_get(control->control_get_f()), 30);
    answer(3);
    EXPECT_EQ(click(control), 1);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{3, 0}};
    EXPECT_EQ(window->messages, expected);
    EXPECT_EQ(control->value_get_f(), 3);
    // The box shows the chosen item's text: another item, other pixels; the title
    // stands left of the box.
    const int32_t w = control->window_id_find_f();
    const pl::Rect box = pl::control_bounds(control->control_get_f());
    const auto snapshot = [&](int left, int right) {
        std::vector<uint32_t> out;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = left; x < right; ++x) out.push_back(pixel(w, x, y));
        return out;
    };
    const std::vector<uint32_t> fast = snapshot(box.right - 150, box.right);
    control->value_change(1);
    EXPECT_NE(snapshot(box.right - 150, box.right), fast);
    bool title_ink = false;
    for (uint32_t p : snapshot(box.left, box.left + 20)) title_ink = title_ink || (p & 0xFFFFFF) < 0x404040;
    EXPECT_TRUE(title_ink);
    // A click on the title is no click on the box.
    gm_2d_point_type on_title = {70, 22};
    EXPECT_EQ(control->click_f(&on_title, 0, 0), 0);
    control->dispose();
    EXPECT_TRUE(pl::menu_exists(30));
}

TEST_F(PopupControls, TheDrawnPopUpViewShowsABoxWithAShadowAndReportsAnyItem)
{
    ArgumentsWindow* window = open();
    // A colour grid: its items are 8 by 8 cells, and it has 256 of them.
    cmc_color_menu_class* grid = cmc_color_menu_class::color_menu_create_f("Colours", 0);
    ASSERT_NE(grid, nullptr);
    const int16_t menu = grid->menu_id_get_f();
    pmv_popup_menu_view* view =
        pmv_popup_menu_view::popup_menu_view_create_f(window, 6, 40, 30, 60, 60, nullptr, menu, 3, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->control_get_f(), 0) << "no control of the window layer";
    EXPECT_EQ(view->value_get_f(), 3);
    window->update(1);
    const int32_t w = view->window_id_find_f();
    gm_2d_rect_type b;
    view->bounds_get(&b);
    // The frame is the 8 by 8 cell grown by one: 10 by 10 from the bounds' corner; the
    // shadow is a line under it from 2 in and one down the right from 2 down.
    const auto at = [&](int x, int y) { return pixel(w, x, y) | 0xFF000000u; };
    EXPECT_EQ(at(b.left, b.top), 0xFF000000u);
    EXPECT_EQ(at(b.left + 9, b.top + 9), 0xFF000000u);
    EXPECT_NE(at(b.left + 1, b.top + 10), 0xFF000000u);
    EXPECT_EQ(at(b.left + 2, b.top + 10), 0xFF000000u);
    EXPECT_NE(at(b.left + 10, b.top + 1), 0xFF000000u);
    EXPECT_EQ(at(b.left + 10, b.top + 2), 0xFF000000u);
    EXPECT_EQ(at(b.left + 10, b.top + 10), 0xFF000000u);

    // Item 256 is a choice like any other.
    answer(256);
    gm_2d_point_type p = {int16_t(b.top + 3), int16_t(b.left + 3)};
    EXPECT_EQ(view->click_f(&p, 0, 0), 1);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{256, 0}};
    EXPECT_EQ(window->messages, expected);
    EXPECT_EQ(view->value_get_f(), 256);
    EXPECT_EQ(mn_item_mark_get_f(menu, 3), 0) << "the old item's check goes when the menu closes";
    EXPECT_EQ(mn_item_mark_get_f(menu, 256), 0);

    // Nothing chosen: not handled, nothing sent.
    window->messages.clear();
    EXPECT_EQ(view->click_f(&p, 0, 0), 0);
    EXPECT_TRUE(window->messages.empty());
    view->dispose();
    obc_object_dispose(grid);
}

} // namespace
