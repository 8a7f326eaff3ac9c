// The key, event, full-screen and link utilities over the windows-and-events layer.
#include <gtest/gtest.h>

#include <Qt>

#include "em_error_mgr.h"
#include "pl_window.h"
#include "ut_events.h"

namespace {

// The key, event and full-screen calls are free functions over process-wide state, so the fixture
// resets both layers before and after each test. Without that, the modifiers or queued events one
// test leaves behind would answer the next test's first check, which expects nothing held or
// nothing waiting.
class UtEvents : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        ut_events_reset();
    }
    void TearDown() override
    {
        ut_events_reset();
        pl::window_layer_reset();
    }
};

TEST_F(UtEvents, ModifierKeysHeldNow)
{
    EXPECT_FALSE(ut_command_key_down_f());
    // The platform's Ctrl answers as the command key and Alt as option. The release below carries
    // Super, which answers as control. The state follows the modifiers of the latest pumped event,
    // so command reads as up again after it.
    pl::test_press(pl::Point{300, 300}, pl::test_mod_ctrl | pl::test_mod_alt);
    pl::pump();
    EXPECT_TRUE(ut_command_key_down_f());
    EXPECT_TRUE(ut_option_key_down_f());
    EXPECT_FALSE(ut_shift_key_down_f());
    EXPECT_FALSE(ut_control_key_down_f());
    pl::test_release(pl::Point{300, 300}, pl::test_mod_super | pl::test_mod_shift);
    pl::pump();
    EXPECT_TRUE(ut_control_key_down_f());
    EXPECT_TRUE(ut_shift_key_down_f());
    EXPECT_FALSE(ut_command_key_down_f());
}

TEST_F(UtEvents, PeekAndTakeKeys)
{
    EXPECT_FALSE(ut_event_available_f());
    pl::test_key(Qt::Key_X, 0, "x", false, false);
    char c = 0, code = 0;
    // The value -1 has all bits set, so the test of the 0xFF00 bits below passes only if the call
    // really wrote the modifiers.
    int32_t mods = -1, when = -1;
    ASSERT_TRUE(ut_user_event_available_f());
    ASSERT_TRUE(ut_event_available_key_f(&c, &code, &mods, &when));
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(code, 0x07);
    EXPECT_EQ(mods & 0xFF00, 0);
    EXPECT_TRUE(ut_event_mouse_or_key_available_f());  // still queued
    // Taking removes the key that the peeks above left in the queue, so nothing is available
    // afterwards.
    ASSERT_TRUE(ut_event_get_key_f(&c, &code, &mods, &when));
    EXPECT_FALSE(ut_user_event_available_f());

    // With the command key held it is a command key, not typing.
    pl::test_key(Qt::Key_X, pl::test_mod_ctrl, "\x18", false, false);
    // Ctrl+X arrives as the control character 0x18, yet the character reported is the plain x,
    // with the command bit 0x100 set. The false result means "not typing", not "nothing there":
    // the outputs are filled and the event leaves the queue.
    EXPECT_FALSE(ut_event_get_key_f(&c, &code, &mods, &when));
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(mods & 0x100);
    EXPECT_FALSE(ut_event_available_key_f(&c, &code, &mods, &when));  // it was taken all the same
}

TEST_F(UtEvents, PeekAndTakeMouseDowns)
{
    gm_2d_point_type where{};
    EXPECT_FALSE(ut_event_available_mouse_down_f(&where));
    // A point is given vertical first, so 210 comes back as y and 320 as x.
    pl::test_press(pl::Point{210, 320});
    ASSERT_TRUE(ut_event_available_mouse_down_f(&where));
    EXPECT_EQ(where.y, 210);
    EXPECT_EQ(where.x, 320);
    ASSERT_TRUE(ut_event_get_mouse_down_f(&where));
    EXPECT_FALSE(ut_event_available_mouse_down_f(&where));
}

TEST_F(UtEvents, DoubleClickTime)
{
    const int32_t d = int32_t(pl::double_click_ticks());
    ASSERT_GT(d, 0);
    EXPECT_FALSE(ut_double_click_check_f(100, 90));
    // The window is half open: a second click counts from the first click's own tick up to, but
    // not including, d ticks later. A time before the first click never counts.
    EXPECT_TRUE(ut_double_click_check_f(100, 100));
    EXPECT_TRUE(ut_double_click_check_f(100, 100 + d - 1));
    EXPECT_FALSE(ut_double_click_check_f(100, 100 + d));
}

TEST_F(UtEvents, KeyCharacters)
{
    EXPECT_EQ(ut_key_char_get_f(0x00, 0), 'a');
    // The key code sits in the low byte and the modifiers above it, so 0x200 adds shift to key
    // 0x00 and turns a into A. A code without a character gives 0.
    EXPECT_EQ(ut_key_char_get_f(0x00 | 0x200, 0), 'A');
    EXPECT_EQ(ut_key_char_get_f(0x1D | 0x200, 0), ')');
    EXPECT_EQ(ut_key_char_get_f(0x7F, 0), 0);
}

TEST_F(UtEvents, FullScreenTakesTheDisplayShowingMostOfTheArea)
{
    // Rectangles run top, left, bottom, right, so the second display begins at column 1024. The
    // first area spans columns 900 to 1300: 124 on the first display and 276 on the second. Ending
    // at 1100 instead leaves only 76 on the second, so the first wins.
    pl::test_set_screens({pl::Rect{0, 0, 768, 1024}, pl::Rect{0, 1024, 600, 1824}});
    struct Case {
        gm_2d_rect_type area;
        int16_t left;
    } cases[] = {
        {{100, 900, 300, 1300}, 1024},  // mostly on the second display
        {{100, 900, 300, 1100}, 0},     // mostly on the first
        {{2000, 3000, 2100, 3100}, 0},  // on none: the first display
        {{0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        gm_2d_rect_type area = c.area, screen{};
        ASSERT_TRUE(ut_full_screen_start_f(&area, &screen));
        EXPECT_EQ(screen.left, c.left);
        EXPECT_TRUE(pl::full_screen_active());
        EXPECT_EQ(pl::menu_bar_height(), 0);
        EXPECT_FALSE(ut_full_screen_start_f(&area, &screen));  // already in it
        // Each case must leave full screen, or the next start would be refused like the one just
        // above.
        ut_full_screen_end();
        EXPECT_FALSE(pl::full_screen_active());
    }
    EXPECT_FALSE(em_error_occurred_f());
    ut_menu_bar_hide();
    EXPECT_TRUE(pl::full_screen_active());
    // Hiding does not nest: after two hides a single show is enough to leave full screen.
    ut_menu_bar_hide();  // ignored while in it
    ut_menu_bar_show();
    EXPECT_FALSE(pl::full_screen_active());
    ut_menu_bar_hide();
    ut_menu_bar_restore();
    EXPECT_FALSE(pl::full_screen_active());
}

TEST_F(UtEvents, OnlyWebLinksGoToTheDesktop)
{
    for (const char* link : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "", "smb://host/x"}) {
        char text[64];
        // The link is passed as a writable copy; the array is longer than every link in the list,
        // so none is cut short.
        std::snprintf(text, sizeof(text), "%s", link);
        EXPECT_EQ(ut_url_open_f(text), -1) << link;
    }
    EXPECT_EQ(ut_url_open_f(nullptr), -1);
    EXPECT_EQ(ut_url_open_from_string_resource_f(32111), -1);  // no such text
}

} // namespace
