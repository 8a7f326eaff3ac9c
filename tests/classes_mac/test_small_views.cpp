// The small views that always draw themselves: the small icon that cycles through its
// states, the picture and the placard.
#include <cstdio>
#include <fstream>

#include "gm_2d.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "smc_small_controls.h"
#include "toolbox_fixture.h"

namespace {

constexpr int16_t kStateIcons = 3980;  // 3980 .. 3983
constexpr int16_t kRedSquare = 3990;

// Small icon 3980 + n has its one set pixel in row n, column n.
std::string icon_json(int n)
{
    std::string rows;
    for (int row = 0; row < 16; ++row) {
        std::string line(16, '.');
        if (row == n) line[size_t(n)] = '#';
        rows += std::string(row ? "," : "") + "\"" + line + "\"";
    }
    return "{\"id\": " + std::to_string(kStateIcons + n) + ", \"name\": \"state\", \"icons\": [[" + rows + "]]}";
}

class SmallViewTest : public ToolboxTest {
protected:
    // Opens a resource file with the state icons and, when given, a picture block.
    void resources_open(const std::vector<char>& picture)
    {
        std::string hex;
        char digits[3];
        for (char c : picture) {
            std::snprintf(digits, sizeof digits, "%02x", unsigned(uint8_t(c)));
            hex += digits;
        }
        const std::string path = tv_test_temp_dir() + "/small_views.json";
        std::ofstream out(path);
        out << "{\"SICN\": [" << icon_json(0) << "," << icon_json(1) << "," << icon_json(2) << "," << icon_json(3)
            << "]";
        if (!hex.empty()) out << ", \"PICT\": [{\"id\": " << kRedSquare << ", \"hex\": \"" << hex << "\"}]";
        out << "}";
        out.close();
        int16_t error = 0;
        std::string message;
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
    }
};

TEST_F(SmallViewTest, ASmallIconCyclesThroughItsStatesAndReportsEach)
{
    resources_open({});
    RecordingWindow* window = open_window();
    siv_small_icon_view* icon = siv_small_icon_view::small_icon_view_create_f(window, 7, 20, 30, 36, 46, kStateIcons, 3, 55);
    siv_small_icon_view* still = siv_small_icon_view::small_icon_view_create_f(window, 8, 60, 30, 76, 46, kStateIcons, 0, 56);
    ASSERT_TRUE(icon && still);
    window->update(1);
    const int32_t w = window->window_id_get_f();
    // Which state's pixel is set: state n lights (20 + n, 30 + n).
    auto shown = [&] {
        int lit = -1, count = 0;
        for (int n = 0; n < 4; ++n)
            if (pixel(w, 30 + n, 20 + n) == 0xFF000000u) {
                lit = n;
                ++count;
            }
        return count == 1 ? lit : -1;
    };
    EXPECT_EQ(shown(), 0);
    gm_2d_point_type p = {25, 35};
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(icon->click_f(&p, 0, 0), 1);
        states.push_back(shown());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 0}));
    const std::vector<std::pair<int32_t, int32_t>> told = {{7, 55}, {7, 55}, {7, 55}, {7, 55}};
    EXPECT_EQ(window->messages, told);  // (item, message word); the state rides as argument
    // A real click steps it too.
    pl::test_click(w, pl::Point{28, 38});
    pump_updates();
    EXPECT_EQ(icon->value_get_f(), 1);
    EXPECT_EQ(shown(), 1);
    // Maximum 0: the click is not taken and nothing is said.
    window->messages.clear();
    gm_2d_point_type q = {65, 35};
    EXPECT_EQ(still->click_f(&q, 0, 0), 0);
    EXPECT_EQ(still->value_get_f(), 0);
    EXPECT_TRUE(window->messages.empty());
    // Disabled, it shows nothing.
    icon->enable_change(0);
    icon->update(1);
    EXPECT_NE(pixel(w, 31, 21), 0xFF000000u);
}

TEST_F(SmallViewTest, APictureIsDrawnScaledIntoTheItemAndAMissingOneLeavesItEmpty)
{
    // A 10 by 10 picture: its left half red.
    RecordingWindow* scratch = open_window();
    wm_current_window_push_set(scratch->window_id_get_f());
    gm_2d_rect_type frame = {0, 0, 10, 10};
    char** recorded = pic_picture_open_f(&frame);
    ASSERT_NE(recorded, nullptr);
    gm_color_type red = {65535, 0, 0, 0};
    gm_color_rgb_foreground_set(&red);
    gm_2d_rect_type half = {0, 0, 10, 5};
    gm_2d_rect_fill(&half);
    pic_picture_close(recorded);
    wm_current_window_pop();
    std::vector<char> block(*recorded, *recorded + mm_handle_size_get_f(recorded));
    pic_picture_dispose(recorded);
    resources_open(block);

    RecordingWindow* window = open_window();
    ptv_picture_view_class* picture = ptv_picture_view_class::picture_view_create_f(window, 3, 20, 20, 60, 100, kRedSquare);
    ptv_picture_view_class* missing = ptv_picture_view_class::picture_view_create_f(window, 4, 100, 20, 140, 100, 3991);
    ASSERT_TRUE(picture && missing);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_NE(picture->picture_get_f(), nullptr);
    EXPECT_EQ(missing->picture_get_f(), nullptr);
    window->update(1);
    const int32_t w = window->window_id_get_f();
    // Scaled to 80 by 40: red up to x 60, not past it.
    EXPECT_EQ(pixel(w, 22, 22), 0xFFFF0000u);
    EXPECT_EQ(pixel(w, 58, 58), 0xFFFF0000u);
    EXPECT_NE(pixel(w, 62, 40), 0xFFFF0000u);
    EXPECT_NE(pixel(w, 40, 120), 0xFFFF0000u);
    // A click tells the parent (0, 0) and is never taken.
    gm_2d_point_type p = {30, 30};
    EXPECT_EQ(picture->click_f(&p, 0, 0), 0);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0], std::make_pair(int32_t(3), int32_t(0)));
}

TEST_F(SmallViewTest, APlacardLiesUnderItsItemsAndIsHitOnlyWhileEnabled)
{
    en_appearance_version = 0;
    RecordingWindow* window = open_window();
    pcv_placard_view_class* placard = pcv_placard_view_class::placard_view_create_f(window, 1, 0, 0, 40, 200);
    ASSERT_NE(placard, nullptr);
    inb_indicator_bar_class* bar = inb_indicator_bar_class::indicator_bar_create_f(placard, 2, 10, 10, 22, 110, 0, 100);
    ASSERT_NE(bar, nullptr);
    bar->value_set(50);
    pump_updates();
    window->update(1);
    pump_updates();
    const int32_t w = window->window_id_get_f();
    // Raised: light along the top and left, dark inside the black frame at the bottom
    // and right. Along the window's top and left edge the frame lies outside it, so
    // row 0 and column 0 show the light edge.
    const uint32_t face = pixel(w, 150, 20);
    const uint32_t light = pixel(w, 150, 0);
    EXPECT_EQ(pixel(w, 0, 20), light);
    EXPECT_NE(light, 0xFF000000u);
    EXPECT_NE(light, face);
    EXPECT_EQ(pixel(w, 150, 39), 0xFF000000u);
    EXPECT_EQ(pixel(w, 199, 20), 0xFF000000u);
    const uint32_t dark = pixel(w, 150, 38);
    EXPECT_EQ(pixel(w, 198, 20), dark);
    EXPECT_NE(dark, face);
    EXPECT_NE(dark, light);
    // The bar drawn over it: its frame and its filled half.
    EXPECT_EQ(pixel(w, 30, 15), 0xFF000000u);
    EXPECT_EQ(pixel(w, 80, 15), face);
    gm_2d_point_type p = {20, 150};
    EXPECT_EQ(placard->hit_test_f(&p), 1);
    placard->enable_change(0);
    EXPECT_EQ(placard->hit_test_f(&p), 0);
}

TEST_F(SmallViewTest, ABevelButtonShowsItsIconInItsFaceAndStaysPressedInWhileOn)
{
    resources_open({});
    RecordingWindow* window = open_window();
    // Icon 3981 has its one pixel at (1, 1).
    icb_icon_button_class* off = icb_icon_button_class::icon_button_create_f(window, 1, 20, 20, 52, 60, kStateIcons + 1, 1, 1, "", 0, 1);
    icb_icon_button_class* on = icb_icon_button_class::icon_button_create_f(window, 2, 20, 80, 52, 120, kStateIcons + 1, 1, 1, "", 0, 1);
    ASSERT_TRUE(off && on && off->control_get_f() && on->control_get_f());
    on->value_change(1);
    window->update(1);
    const int32_t w = window->window_id_get_f();
    // The control's face is (21, 20) to (52, 60): the 16 by 16 icon starts at (28, 32).
    const uint32_t mark = pixel(w, 33, 29);
    const uint32_t face = pixel(w, 35, 29);
    EXPECT_NE(mark, face);
    EXPECT_EQ(pixel(w, 93, 29), mark);
    // Pressed in, the other face is darker than the raised one.
    const uint32_t pressed = pixel(w, 95, 29);
    EXPECT_NE(pressed, face);
    EXPECT_LT(pressed & 0xFF, face & 0xFF);
}

} // namespace
