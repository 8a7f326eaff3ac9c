// The event loop driven by a scripted event queue: sleep times, menu choices, key
// routing, clicks, tracking, updates and the upkeep at the end of a pass.
#include <string>
#include <vector>

#include "aeh_apple_events.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "mn_menus.h"
#include "pl_clock.h"
#include "vwh_view_window_hooks.h"
#include "shell_fixture.h"

namespace {

using EventLoop = ShellTest;

constexpr int16_t kStage = 2;
constexpr int kQtKeyEscape = 0x01000000;  // Qt's number of the Escape key

// Compares whole lines, so "key 1 9" does not match "key 1 97". The fixture writes lines such as
// "key <window> <character code>" and "down <window> b<button> <h>,<v>".
bool logged(const std::vector<std::string>& log, const std::string& line)
{
    for (const auto& l : log)
        if (l == line) return true;
    return false;
}

// Events carry global positions, so the local point is converted first. A point is written
// vertical first while the log prints horizontal first: {20, 30} appears as "30,20".
pl::Event click_at(int32_t platform_window, pl::Point local, uint16_t modifiers = 0)
{
    pl::Event e;
    e.what = pl::event_mouse_down;
    e.where = pl::local_to_global(platform_window, local);
    e.modifiers = modifiers;
    e.window = platform_window;
    return e;
}

// Walks through each outcome in turn. A visible window that wants idle time shortens the sleep, by
// an amount that depends on whether the program is active; once that window is hidden its wish no
// longer counts and the long sleep returns.
TEST_F(EventLoop, SleepsLongWhenNoWindowWantsIdleTime)
{
    EXPECT_EQ(ev_sleep_ticks_get_f(), EV_SLEEP_NO_IDLE);
    int32_t stage = window_add({.kind = kStage, .wants_idle = true});
    EXPECT_EQ(ev_sleep_ticks_get_f(), EV_SLEEP_ACTIVE);
    en_active_set(0);
    EXPECT_EQ(ev_sleep_ticks_get_f(), EV_SLEEP_INACTIVE);
    window(stage)->visible = false;
    EXPECT_EQ(ev_sleep_ticks_get_f(), EV_SLEEP_NO_IDLE);
}

TEST_F(EventLoop, AnEventWakesALongWait)
{
    pl::Event choice;
    choice.what = pl::event_menu_choice;
    // The menu number is in the high word and the item in the low word, so this is item 1 of menu
    // 2, which the map gives to command 1.
    choice.message = 2u << 16 | 1;
    function_install("fc_command_function_new");
    uint32_t before = pl::ticks();
    pass(choice);
    // The unsigned difference stays correct even if the tick counter wraps between the two
    // readings.
    EXPECT_LT(pl::ticks() - before, uint32_t(EV_SLEEP_NO_IDLE));
    EXPECT_EQ(count_of(1, 1), 1);
}

TEST_F(EventLoop, NoEventGivesTheIdlePassAndDropsItsErrors)
{
    int32_t stage = window_add({.kind = kStage, .wants_idle = true});
    // A new window may still have an area waiting to be drawn. Validating it leaves no update to
    // report, so the pass gets no event and reaches the idle hook.
    pl::window_validate(window(stage)->platform, nullptr);
    // The hook is a captureless function, so it writes to the fixture's log through the global
    // test pointer. It also reports an error, which must be gone once the pass is over.
    vwh_hooks.idle = [] {
        g_shell_test->log_.push_back("idle");
        em_error_report(-43, EM_CLASS_FILE_MGR);
    };
    ev_event_handle_e(0);
    EXPECT_TRUE(logged(log_, "idle"));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(EventLoop, PassEndsWithTheMarkedRecomputation)
{
    function_install("fc_command_function_new");
    // Sets the mark that the end of the pass has to consume. The event itself is one that runs no
    // command here, so the enabled state below can come only from the upkeep.
    cm_commands_enable_handle();
    pl::Event nothing;
    nothing.what = pl::event_disk;
    pass(nothing);
    EXPECT_EQ(cm_commands_enable_handle_flag, 0);
    EXPECT_EQ(cm_command_enable_get_f(1), 1);
}

TEST_F(EventLoop, CommandKeyRunsItsMenuItemAndNeverReachesAWindow)
{
    mni_menus_initialize();
    function_install("fc_command_function_new");
    int32_t stage = window_add({.kind = kStage, .takes_keys = true});
    // A shortcut works only while its item is enabled, so the states must be computed before the
    // key is sent.
    cm_commands_enable_handle_do();
    pass(key_event(0x2D, 'n', pl::mod_command));
    EXPECT_EQ(count_of(1, 1), 1);
    // Character 0x10 is 16 in the log. A Command key that matches no item is dropped and not
    // offered to the window, although this window accepts keys.
    pass(key_event(pl::key_f5, 0x10, pl::mod_command));  // an unmapped Command key
    EXPECT_FALSE(logged(log_, "key " + std::to_string(stage) + " 16"));
    EXPECT_EQ(count_of(1, 1), 1);
}

TEST_F(EventLoop, DisabledMenuItemsShortcutDoesNothing)
{
    mni_menus_initialize();
    function_install("fc_command_function_new");
    // Disables the item directly, without a recomputation, so the shortcut meets a disabled item
    // even though its function is installed.
    cm_command_enable_set(1, 0);
    pass(key_event(0x2D, 'n', pl::mod_command));
    EXPECT_EQ(count_of(1, 1), 0);
}

TEST_F(EventLoop, FixedKeyRunsItsCommandOnlyWhenMapped)
{
    function_install("dn_command_function_dance_undo");
    window_add({.kind = kStage});
    pass(key_event(pl::key_f1, 0x10, 0));
    EXPECT_EQ(count_of(12, 1), 1);

    // This map has no row for command 12. F1 then does nothing, and the count stays at the 1 from
    // the first press.
    static const CM_COMMAND_MENU_TYPE without_undo[] = {{11, 2, 22, 0}, {CM_COMMAND_END, 0, 0, 0}};
    cm_command_menu_table_set(without_undo);
    pass(key_event(pl::key_f1, 0x10, 0));
    EXPECT_EQ(count_of(12, 1), 1);
}

TEST_F(EventLoop, FixedKeyWithoutATargetWindowDoesNothing)
{
    function_install("fc_command_function_new");
    static const CM_COMMAND_MENU_TYPE map[] = {{1, 2, 1, 0}, {CM_COMMAND_END, 0, 0, 0}};
    cm_command_menu_table_set(map);
    // No window was added, so the key has nothing to act on. The recorded calls include questions
    // as well as runs, and neither may appear.
    pass(key_event(pl::key_home, 0x01, 0));
    EXPECT_TRUE(calls_.empty());
}

TEST_F(EventLoop, TheWheelGoesToTheWindowUnderTheMouseInWholeNotches)
{
    const int32_t stage = window_add({.kind = kStage});
    const int32_t platform = window(stage)->platform;
    auto turn = [&](int16_t dy, pl::Point local) {
        pl::Event e;
        e.what = pl::event_wheel;
        // The vertical turn sits in the high word. Going through uint16_t keeps the sign bits
        // inside 16 bits: -240 becomes 0xFF10, and the message 0xFF100000.
        e.message = uint32_t(uint16_t(dy)) << 16;
        e.where = pl::local_to_global(platform, local);
        e.window = platform;
        pass(e);
    };
    // A notch is 120 units, so -240 is reported as -2.
    turn(-240, {20, 30});
    EXPECT_TRUE(logged(log_, "wheel " + std::to_string(stage) + " -2 30,20")) << "two notches toward the user";
    log_.clear();
    // A fine wheel's parts of a notch add up before anything moves.
    turn(60, {20, 30});
    EXPECT_FALSE(logged(log_, "wheel " + std::to_string(stage) + " 1 30,20"));
    // The first 60 was kept as a remainder, and 60 + 60 now makes one whole notch.
    turn(60, {20, 30});
    EXPECT_TRUE(logged(log_, "wheel " + std::to_string(stage) + " 1 30,20"));
    log_.clear();
    // A modal window in front keeps the wheel from the windows behind it.
    window_add({.kind = 7, .layer = VW_LAYER_MODAL}, pl::Rect{400, 400, 450, 450});
    turn(120, {20, 30});
    EXPECT_FALSE(logged(log_, "wheel " + std::to_string(stage) + " 1 30,20"));
}

TEST_F(EventLoop, ArrowBecomesAFrameCommandOnlyWhenTheWindowRefusesIt)
{
    function_install("dw_dance_window_command_function_frame_change");
    int32_t stage = window_add({.kind = kStage, .takes_keys = true});
    // The character 0x1D is the 29 in the log line. While the window accepts keys it consumes the
    // arrow and command 23 does not run; once it refuses, right becomes command 23 and left
    // becomes 24.
    pass(key_event(pl::key_right, 0x1D, pl::mod_option));
    EXPECT_TRUE(logged(log_, "key " + std::to_string(stage) + " 29"));
    EXPECT_EQ(count_of(23, 1), 0);
    window(stage)->takes_keys = false;
    pass(key_event(pl::key_right, 0x1D, pl::mod_option));
    EXPECT_EQ(count_of(23, 1), 1);
    pass(key_event(pl::key_left, 0x1C, 0));
    EXPECT_EQ(count_of(24, 1), 1);
}

TEST_F(EventLoop, F10AndAltWithAnUnderlinedLetterOpenTheBarMenus)
{
    mni_menus_initialize();
    int32_t document = window_add({.kind = kStage, .takes_keys = true});
    const std::vector<int16_t> bar = pl::menu_bar_menus();
    ASSERT_GE(bar.size(), 2u);
    const int16_t second = bar[1];
    const char letter = pl::menu_bar_mnemonic(second);
    // The letter is taken from the built menu bar, so the cases follow whatever letter the second
    // menu was given. Zero would mean that it has none.
    ASSERT_NE(letter, 0);
    struct Case {
        const char* what;
        pl::Event key;
        int16_t opens;  // 0: none, and the window has the key
    } cases[] = {
        {"F10", key_event(pl::key_f10, 0x10, 0), bar[0]},
        {"Alt and the second menu's letter", key_event(0, uint8_t(letter), pl::mod_option), second},
        {"the letter alone", key_event(0, uint8_t(letter), 0), 0},
        {"Shift+F10", key_event(pl::key_f10, 0x10, pl::mod_shift), 0},
    };
    for (const Case& c : cases) {
        log_.clear();
        pass(c.key);
        pl::pump();
        EXPECT_EQ(pl::menu_bar_open_menu(), c.opens) << c.what;
        // The two outcomes exclude each other: the window receives the key exactly when no menu
        // opens.
        EXPECT_EQ(logged(log_, "key " + std::to_string(document) + " " + std::to_string(uint8_t(pl::event_char(c.key)))),
                  c.opens == 0)
            << c.what;
        // Closes the menu before the next case, so that an open menu from one case cannot be taken
        // for the result of the next.
        pl::test_key(kQtKeyEscape, 0, "\x1b");
        pl::pump();
        pl::pump();
        EXPECT_EQ(pl::menu_bar_open_menu(), 0) << c.what;
        pl::flush_events(pl::mask_every, 0);  // an Escape with no menu open is an ordinary key
    }
}

TEST_F(EventLoop, ClickInAnotherWindowUnderAModalWindowBeeps)
{
    int32_t document = window_add({.kind = kStage}, {100, 100, 300, 400});
    window_add({.kind = 20, .layer = 1}, {350, 450, 450, 600});
    // The beep counter keeps running, so the test compares it with its value before the click.
    uint32_t beeps = pl::test_beep_count();
    pass(click_at(window(document)->platform, {20, 20}));
    EXPECT_EQ(pl::test_beep_count(), beeps + 1);
    EXPECT_FALSE(logged(log_, "down " + std::to_string(document) + " b0 20,20"));
}

TEST_F(EventLoop, ClickInFloatingWindowTakesTheKeyboardFocus)
{
    int32_t document = window_add({.kind = kStage}, {100, 100, 300, 400});
    int32_t floating = window_add({.kind = 3, .layer = 4}, {100, 450, 200, 600});
    pass(click_at(window(floating)->platform, {10, 15}));
    // A click in the floating window moves the keyboard focus there and tells the front document
    // window that it lost it. A click in the document window later sets the id back to -1, meaning
    // that no window holds this separate focus.
    EXPECT_EQ(focus_view_window_id, floating);
    EXPECT_TRUE(logged(log_, "select " + std::to_string(floating)));
    EXPECT_TRUE(logged(log_, "focus lost " + std::to_string(document)));
    EXPECT_TRUE(logged(log_, "down " + std::to_string(floating) + " b0 15,10"));

    log_.clear();
    pass(key_event(0x00, 'a', 0));
    // The focus window refuses it: the front document window is offered it as well.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[0], "key " + std::to_string(floating) + " 97");
    EXPECT_EQ(log_[1], "key " + std::to_string(document) + " 97");

    pass(click_at(window(document)->platform, {10, 10}));
    EXPECT_EQ(focus_view_window_id, -1);
}

TEST_F(EventLoop, ModifiedClicksGoToTheMiddleAndRightButtonOperations)
{
    int32_t stage = window_add({.kind = kStage});
    // Option turns the click into button 1 and Command into button 2; an unmodified click is b0 in
    // the log.
    pass(click_at(window(stage)->platform, {5, 6}, pl::mod_option));
    pass(click_at(window(stage)->platform, {5, 6}, pl::mod_command));
    EXPECT_TRUE(logged(log_, "down " + std::to_string(stage) + " b1 6,5"));
    EXPECT_TRUE(logged(log_, "down " + std::to_string(stage) + " b2 6,5"));
}

TEST_F(EventLoop, TrackingEndsWithTheUpOperation)
{
    int32_t stage = window_add({.kind = kStage});
    // The fixture's mouse-down operation answers 1, which makes the event loop track the mouse.
    // Tracking runs inside a single call of ev_event_handle_e, so the mouse-up has to be queued
    // before that call.
    mouse_down_result_ = 1;
    pl::Event up;
    up.what = pl::event_mouse_up;
    up.where = pl::local_to_global(window(stage)->platform, {30, 30});
    pl::post_event(click_at(window(stage)->platform, {10, 10}));
    pl::post_event(up);
    ev_event_handle_e(0);
    EXPECT_TRUE(logged(log_, "up " + std::to_string(stage)));
}

TEST_F(EventLoop, WindowThatGoesAwayWhileTrackedGetsNoUp)
{
    int32_t stage = window_add({.kind = kStage});
    mouse_down_result_ = 1;
    // The window removes itself on the first move. The button is reported as held down, so the
    // disappearance of the window, not a release, is what must end the tracking. No up operation
    // may then be sent to it.
    remove_on_move_ = stage;
    pl::test_set_mouse(pl::local_to_global(window(stage)->platform, {10, 10}), true);
    pl::Event down = click_at(window(stage)->platform, {10, 10});
    pl::post_event(down);
    ev_event_handle_e(0);
    pl::test_set_mouse({0, 0}, false);
    EXPECT_TRUE(logged(log_, "move " + std::to_string(stage)));
    EXPECT_FALSE(logged(log_, "up " + std::to_string(stage)));
}

TEST_F(EventLoop, UpdateDrawsTheViewWindowInsideTheUpdate)
{
    int32_t stage = window_add({.kind = kStage});
    pl::window_invalidate(window(stage)->platform, {0, 0, 10, 10});
    ev_event_handle_e(0);
    // The number after "update" is the window being updated as seen from inside the draw. It must
    // equal the drawn window, and vw_update_window_id must be back at -1 afterwards.
    EXPECT_TRUE(logged(log_, "draw " + std::to_string(stage) + " update " + std::to_string(stage)));
    EXPECT_EQ(vw_update_window_id, -1);
    EXPECT_FALSE(pl::window_has_invalid(window(stage)->platform));
}

TEST_F(EventLoop, UpdateOfAWindowWithoutViewWindowIsTakenOnce)
{
    // A platform window with no entry in the view registry. Its invalid area must be cleared even
    // though there is nothing to draw, or the same update would be reported again on every pass.
    int32_t plain = pl::window_create({50, 50, 100, 100}, "plain", true, pl::WindowStyle{}, 33);
    pl::window_invalidate(plain, {0, 0, 10, 10});
    ev_event_handle_e(0);
    EXPECT_FALSE(pl::window_has_invalid(plain));
    EXPECT_TRUE(log_.empty() || !logged(log_, "draw 33 update 33"));
}

TEST_F(EventLoop, SuspendAndResumeSetTheActiveState)
{
    pl::Event os;
    os.what = pl::event_os;
    // The top byte names the kind of system event and the lowest bit tells resume (1) from suspend
    // (0).
    os.message = pl::os_suspend_resume << 24;
    pass(os);
    EXPECT_FALSE(en_active_get_f());
    os.message = pl::os_suspend_resume << 24 | 1;
    pass(os);
    EXPECT_TRUE(en_active_get_f());
}

TEST_F(EventLoop, CommandKeysOfViewWindows)
{
    function_install("dn_command_function_dance_animate_stop");
    function_install("dn_command_function_dance_animate");
    int32_t dance = dc_document_allocate_f(0);
    window_add({.kind = kStage, .document = dance});
    struct row {
        char character;
        int16_t command;
    };
    // Escape (27) stops with 21, '~' gives 57 and '`' gives 20. Two installed functions cover the
    // three commands, so the count is taken by command. A character without a command answers 0.
    for (row r : {row{27, 21}, row{'~', 57}, row{'`', 20}}) {
        EXPECT_EQ(ckd_command_key_dispatch_f(r.character, 0, 0, 0), 1) << r.command;
        EXPECT_EQ(count_of(r.command, 1), 1) << r.command;
    }
    EXPECT_EQ(ckd_command_key_dispatch_f('a', 0, 0, 0), 0);
}

TEST_F(EventLoop, UserEventAvailableIgnoresClicksInTheWindowBeingRedrawn)
{
    int32_t stage = window_add({.kind = kStage});
    EXPECT_FALSE(ev_user_event_available_f());
    pl::post_event(click_at(window(stage)->platform, {5, 5}));
    EXPECT_TRUE(ev_user_event_available_f());
    pl::window_hilite(window(stage)->platform, true);
    // Marks the window as being redrawn. The queued click is still there, but a click in that
    // window no longer counts as a user event that should interrupt.
    vw_update_window_id = stage;
    EXPECT_FALSE(ev_user_event_available_f());
    vw_update_window_id = -1;
}

TEST_F(EventLoop, QuitMenuChoiceLeavesThroughTheDocumentsQuitSequence)
{
    mni_menus_initialize();
    pl::Event choice;
    choice.what = pl::event_menu_choice;
    // Item 22 of menu 2 is Quit. Its function is among those installed at the start, so the test
    // installs none.
    choice.message = 2u << 16 | 22;
    pass(choice);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(EventLoop, WorkspaceCloseRequestQuits)
{
    // Set before the handlers are initialized, so that the close request can arrive as an Apple
    // event and be handled as a quit.
    en_mac_apple_events = 1;
    aeh_apple_event_initailize_e();
    pl::test_close_workspace();
    // The request may need more than one pass to arrive. The loop stops once the program has
    // exited and gives up after five passes, so a lost request fails the test instead of hanging
    // it.
    for (int i = 0; i < 5 && !en_exited_f(); ++i) ev_event_handle_e(0);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(EventLoop, PickInTheMenuBarRunsItsCommand)
{
    mni_menus_initialize();
    pl::test_menu_pick(2, 22);
    for (int i = 0; i < 5 && !en_exited_f(); ++i) ev_event_handle_e(0);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(EventLoop, MenuItemsOfCommandsThisProgramHasAreTheOnlyOnesEnabled)
{
    mni_menus_initialize();
    // An item ends up enabled only if its command has an installed function and an active table.
    // Quit has both from the start, while New Dance lacks a function and Undo also lacks a window.
    cm_commands_enable_handle_do();
    EXPECT_TRUE(pl::menu_item_enabled(2, 22));   // Quit
    EXPECT_FALSE(pl::menu_item_enabled(2, 1));   // New Dance: no dance documents yet
    EXPECT_FALSE(pl::menu_item_enabled(3, 1));   // Undo: no window
}

TEST_F(EventLoop, ControlQFromTheKeyboardQuits)
{
    mni_menus_initialize();
    cm_commands_enable_handle_do();
    constexpr int kQtKeyQ = 0x51;
    // Control takes the part of the Command key here. The text "\x11" is the control character
    // that the keyboard produces with Q, so the loop must still recognize the shortcut from it.
    pl::test_key(kQtKeyQ, pl::test_mod_ctrl, "\x11");
    for (int i = 0; i < 5 && !en_exited_f(); ++i) ev_event_handle_e(0);
    EXPECT_TRUE(en_exited_f());
}

} // namespace
