// Panels: their items' ids in the tree and inside the panel, their bounds, their
// messages and the keyboard focus.
#include <fstream>

#include "pl_resources.h"
#include "pnl_panel.h"
#include "toolbox_fixture.h"
#include "vic_view_item_class.h"

namespace {

constexpr int16_t kFourItems = 3970;
constexpr int16_t kOneItem = 3971;

class PanelTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        const std::string path = tv_test_temp_dir() + "/panels.json";
        std::ofstream(path) << R"({
          "DITL": [
            {"id": 3970, "name": "four items", "items": [
              {"type": 4, "rect": [60, 100, 80, 160], "text": "Apply"},
              {"type": 5, "rect": [5, 20, 21, 160], "text": "Loop"},
              {"type": 5, "rect": [25, 20, 41, 160], "text": "Mirror"},
              {"type": 8, "rect": [45, 20, 57, 160], "text": "Frames"}
            ]},
            {"id": 3971, "name": "one item", "items": [
              {"type": 5, "rect": [0, 0, 16, 80], "text": "Solo"}
            ]}
          ]
        })";
        int16_t error = 0;
        std::string message;
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
    }
};

// An item that takes the keyboard focus, as an edit field does.
class FocusItem : public vic_view_item_class {
public:
    static FocusItem* make(ve_view_class* parent, int16_t id, int16_t top)
    {
        auto* item = new FocusItem;
        if (item->init_view_item_e(parent, id, 1000, top, 10, int16_t(top + 16), 100, 0, "")) return nullptr;
        return item;
    }
    uint8_t keyboard_enabled_f() override { return 1; }
};

TEST_F(PanelTest, ItemsCarryAbsoluteIdsInTheTreeAndRelativeOnesInsideThePanel)
{
    RecordingWindow* window = open_window();
    pnl_panel_class* panel = pnl_panel_class::panel_from_template_create_f(window, 20, 1000, 10, 10, 0, 0, "", kFourItems);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->child_count_get_f(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(panel->child_get_f(i)->id_get_f(), 22 + i);
    // Item 3 of the panel is 24 in the tree; the panel finds it as 3.
    ve_view_class* mirror = panel->child_find_f(3);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->id_get_f(), 24);
    EXPECT_EQ(panel->child_get_f(2), mirror);
    EXPECT_EQ(panel->child_relative_id_get_f(24), 3);
    EXPECT_EQ(panel->child_absolute_id_get_f(3), 24);
    // The item accessors on the panel take template item numbers.
    EXPECT_FALSE(panel->item_value_set_e(3, 1));
    EXPECT_EQ(panel->item_value_get_f(3), 1);
    EXPECT_EQ(panel->item_value_get_f(2), 0);
    EXPECT_EQ(window->child_find_f(20), panel);

    // A second panel in the same window numbers its item 1 from its own id.
    pnl_panel_class* other = pnl_panel_class::panel_from_template_create_f(window, 40, 1000, 120, 10, 0, 0, "", kOneItem);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->child_get_f(0)->id_get_f(), 42);
    EXPECT_EQ(panel->child_find_f(1)->id_get_f(), 22);

    // A panel inside a panel takes its id in the outer numbering: 3 in panel 20 is 24,
    // and its item 1 is 24 + 1 + 1.
    pnl_panel_class* inner = pnl_panel_class::panel_from_template_create_f(panel, 5, 1000, 90, 20, 0, 0, "", kOneItem);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->id_get_f(), 26);
    EXPECT_EQ(panel->child_find_f(5), inner);
    EXPECT_EQ(inner->child_get_f(0)->id_get_f(), 28);
}

TEST_F(PanelTest, APanelWithATemplateWrapsItsItemsWhereItsAnchorsPutIt)
{
    RecordingWindow* window = open_window();
    // Anchors {10, 10, 0, 0} alone would reach the window's bottom-right corner.
    pnl_panel_class* panel = pnl_panel_class::panel_from_template_create_f(window, 20, 1000, 10, 10, 0, 0, "", kFourItems);
    ASSERT_NE(panel, nullptr);
    gm_2d_rect_type r;
    panel->bounds_get(&r);
    // Items span (5, 20) to (80, 160) from the panel's corner at (10, 10).
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom, 90);
    EXPECT_EQ(r.right, 170);
    gm_2d_rect_type apply;
    panel->child_find_f(1)->bounds_get(&apply);
    EXPECT_EQ(apply.top, 70);
    EXPECT_EQ(apply.left, 110);
    // Laying the items out again leaves them where they are.
    for (int i = 0; i < 2; ++i) panel->resize();
    gm_2d_rect_type again;
    panel->child_find_f(1)->bounds_get(&again);
    EXPECT_EQ(again.top, apply.top);
    EXPECT_EQ(again.left, apply.left);
    panel->bounds_get(&again);
    EXPECT_EQ(again.top, r.top);
    EXPECT_EQ(again.left, r.left);

    // A panel inside it counts from its own corner, which counts from the outer one's.
    pnl_panel_class* inner = pnl_panel_class::panel_from_template_create_f(panel, 5, 1000, 100, 40, 0, 0, "", kOneItem);
    ASSERT_NE(inner, nullptr);
    inner->child_get_f(0)->bounds_get(&r);
    EXPECT_EQ(r.top, 110);
    EXPECT_EQ(r.left, 50);

    // Without a template a panel follows its anchors, and has no items and no error.
    auto* empty = new pnl_panel_class;
    EXPECT_FALSE(empty->init_panel_e(window, 60, 1000, 10, 10, -10, -20, ""));
    EXPECT_EQ(empty->child_count_get_f(), 0);
    empty->bounds_get(&r);
    gm_2d_rect_type whole;
    window->bounds_get(&whole);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, whole.bottom - 10);
    EXPECT_EQ(r.right, whole.right - 20);
    // A template that is not there is the loader's error: no panel.
    EXPECT_EQ(pnl_panel_class::panel_from_template_create_f(window, 70, 1000, 10, 10, 0, 0, "", 3999), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(window->child_find_f(70), nullptr);
    em_error_reset();
}

TEST_F(PanelTest, AChildsMessageReachesTheWindowWithItsAbsoluteIdAndThePanelAnswersZero)
{
    RecordingWindow* window = open_window();
    pnl_panel_class* panel = pnl_panel_class::panel_from_template_create_f(window, 20, 1000, 10, 10, 0, 0, "", kFourItems);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->child_find_f(3)->parent_message_send_f(7, 9), 0);  // the window answered 1
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0], std::make_pair(int32_t(24), int32_t(7)));
    // A real click on the panel's check box "Loop" (item 2) arrives the same way.
    pump_updates();
    pl::test_click(window->window_id_get_f(), pl::Point{23, 40});
    pump_updates();
    ASSERT_EQ(window->messages.size(), 2u);
    EXPECT_EQ(window->messages[1].first, 23);
    EXPECT_EQ(panel->item_value_get_f(2), 1);
}

TEST_F(PanelTest, TabSkipsAPanelWithoutKeyboardItemsAndEntersOneWithThem)
{
    RecordingWindow* window = open_window();
    FocusItem* first = FocusItem::make(window, 1, 10);
    pnl_panel_class* buttons = pnl_panel_class::panel_from_template_create_f(window, 20, 1000, 40, 10, 0, 0, "", kOneItem);
    FocusItem* last = FocusItem::make(window, 2, 150);
    ASSERT_TRUE(first && buttons && last);
    EXPECT_EQ(buttons->keyboard_enabled_f(), 0);
    ASSERT_TRUE(first->keyboard_focus_set_f());
    EXPECT_EQ(window->key('\t', 0x30, 0, 0), 1);
    EXPECT_EQ(window->keyboard_child_get_f(), last);

    // A panel holding a field takes the focus, and its field inside it.
    auto* fields = new pnl_panel_class;
    ASSERT_FALSE(fields->init_panel_e(window, 40, 1000, 60, 10, 140, 200, ""));
    FocusItem* inside = FocusItem::make(fields, 1, 0);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->id_get_f(), 42);
    EXPECT_EQ(fields->keyboard_enabled_f(), 1);
    ASSERT_TRUE(first->keyboard_focus_set_f());
    // Order of the children: first, buttons, last, fields: from last, Tab goes to fields.
    EXPECT_EQ(window->key('\t', 0x30, 0, 0), 1);
    EXPECT_EQ(window->key('\t', 0x30, 0, 0), 1);
    EXPECT_EQ(window->keyboard_child_get_f(), fields);
    EXPECT_EQ(fields->keyboard_child_get_f(), inside);
    // The panel gives the focus up when its field does.
    EXPECT_EQ(fields->keyboard_focus_clear_f(0), 1);
    EXPECT_EQ(fields->keyboard_child_get_f(), nullptr);
}

} // namespace
