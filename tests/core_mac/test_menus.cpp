// The menu bar built from the menu layouts, command keys and enabling through the
// command manager, run-time menus, and the Window menu's list of documents and
// windows over a scripted registry.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "mn_menus.h"
#include "rsc_resource_ids.h"
#include "shell_fixture.h"
#include "st_strings.h"
#include "vwh_view_window_hooks.h"
#include "wdm_window_menu.h"

namespace {

constexpr int16_t kWindowMenu = 5;

std::string layout_entry(int16_t menu, int16_t index)
{
    char text[256];
    return st_indexed_str_get_f(int16_t(RSC_LIST_MENU_LAYOUT_BASE + menu), index, text);
}

// The entry's text without its "|K" shortcut, and the shortcut (0 none).
std::string strip_key(const std::string& entry, char* key)
{
    *key = 0;
    size_t bar = entry.rfind('|');
    if (bar == std::string::npos || bar + 2 != entry.size()) return entry;
    *key = entry[bar + 1];
    return entry.substr(0, bar);
}

std::vector<std::string> selects(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind("select ", 0) == 0) out.push_back(l);
    return out;
}

// The menu choices that reached a menu's own function, in order.
std::vector<std::pair<int16_t, int16_t>> g_chosen;

uint8_t record_choice(int16_t menu, int16_t item, char mode)
{
    if (mode == CM_MODE_EXECUTE) g_chosen.push_back({menu, item});
    return 1;
}

class Menus : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The registry's walk and the window's document, over the test's window table.
        vwh_hooks.next_get = [](int32_t after) -> int32_t {
            const auto& ws = g_shell_test->windows_;
            size_t start = 0;
            if (after != -2) {
                while (start < ws.size() && ws[start].index != after) ++start;
                ++start;
            }
            return start < ws.size() ? ws[start].index : -1;
        };
        vwh_hooks.document_get = [](int32_t index) -> int32_t {
            for (const auto& w : g_shell_test->windows_)
                if (w.index == index) return w.document;
            return -1;
        };
    }

    int32_t document_new()
    {
        int32_t id = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &id));
        return id;
    }

    std::string document_name(int32_t id)
    {
        char name[256];
        return dc_document_name_get(id, name);
    }

    int32_t titled_window(FakeWindow w, const std::string& title)
    {
        int32_t index = window_add(w);
        pl::window_title_set(window(index)->platform, title);
        return index;
    }

    // The window list of the Window menu: item texts after the separator.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (int16_t item = WDM_FIRST_WINDOW_ITEM; item <= pl::menu_item_count(kWindowMenu); ++item)
            out.push_back(pl::menu_item_text(kWindowMenu, item));
        return out;
    }

    void rebuild()
    {
        wdm_window_menu_build();
        wdm_window_menu_build_do();
    }
};

TEST_F(Menus, BarHoldsTheLayoutsMenusInOrderWithTheirItemsAndShortcuts)
{
    // The program's own command functions are recorded instead of run (Quit would end
    // the run).
    for (const char* name : {"cm_command_function_null", "fc_command_function_quit",
                             "pf_preferences_command_function_dialog", "en_command_icon_resources_build_f"})
        function_install(name);
    mni_menus_initialize();
    std::vector<int16_t> expected;
    for (int16_t i = 0; i < mn_menu_bar_count; ++i)
        if (st_str_list_count_get_f(int16_t(RSC_LIST_MENU_LAYOUT_BASE + mn_menu_bar_order[i])) > 0)
            expected.push_back(mn_menu_bar_order[i]);
    ASSERT_EQ(pl::menu_bar_menus(), expected);
    ASSERT_FALSE(expected.empty());

    std::vector<char> keys_seen;
    for (int16_t menu : expected) {
        int16_t count = st_str_list_count_get_f(int16_t(RSC_LIST_MENU_LAYOUT_BASE + menu));
        ASSERT_EQ(mn_menu_item_count_get_f(menu), count - 1) << "menu " << menu;
        for (int16_t item = 1; item < count; ++item) {
            char key = 0;
            std::string text = strip_key(layout_entry(menu, item), &key);
            char got[256];
            mn_item_string_get(menu, item, got);
            EXPECT_EQ(std::string(got), text) << "menu " << menu << " item " << item;
            if (!key) continue;
            // The first item with a key owns it; a later duplicate would never run.
            bool first = std::find(keys_seen.begin(), keys_seen.end(), key) == keys_seen.end();
            keys_seen.push_back(key);
            if (!first) continue;
            pl::menu_item_enable(menu, item, true);
            // The shortcut is handled as this item's choice: its command runs when it
            // has a function, otherwise the menu's own function gets the item.
            const int16_t command = cm_menu_command_find_f(menu, item);
            const int before = command >= 0 ? count_of(command, CM_MODE_EXECUTE) : 0;
            g_chosen.clear();
            cm_menu_command_function_set(menu, record_choice);
            EXPECT_TRUE(mn_menu_select_key(char(std::tolower(key)), pl::mod_command)) << key;
            const bool command_ran = command >= 0 && count_of(command, CM_MODE_EXECUTE) == before + 1;
            const bool item_chosen = g_chosen == std::vector<std::pair<int16_t, int16_t>>{{menu, item}};
            EXPECT_TRUE(command_ran || item_chosen) << key;
            g_chosen.clear();
            EXPECT_FALSE(mn_menu_select_key(key, 0)) << "needs Command: " << key;
            EXPECT_TRUE(g_chosen.empty()) << key;
            EXPECT_EQ(command >= 0 ? count_of(command, CM_MODE_EXECUTE) : 0, before + (command_ran ? 1 : 0)) << key;
            cm_menu_command_function_set(menu, nullptr);
        }
    }
    EXPECT_FALSE(keys_seen.empty());
}

TEST_F(Menus, CommandKeyRunsTheMappedCommandOnlyWhileTheCommandManagerEnablesIt)
{
    mni_menus_initialize();
    function_install("fc_command_function_new");
    int16_t menu = 0, item = 0;
    ASSERT_TRUE(cm_command_menu_find_f(1, &menu, &item));

    struct Case {
        uint8_t enabled;
        int runs;
    } cases[] = {{0, 0}, {1, 1}, {0, 0}};
    int runs = 0;
    for (const Case& c : cases) {
        cm_command_enable_set(1, c.enabled);
        EXPECT_EQ(mn_item_enable_get_f(menu, item), c.enabled);
        EXPECT_EQ(mn_menu_select_key('n', pl::mod_command), c.enabled != 0);
        runs += c.runs;
        EXPECT_EQ(count_of(1, CM_MODE_EXECUTE), runs) << "enabled " << int(c.enabled);
    }
}

TEST_F(Menus, EnableAllLeavesTheWindowMenuToItsOwnFunction)
{
    mni_menus_initialize();
    for (int16_t menu : pl::menu_bar_menus()) pl::menu_item_enable(menu, 0, false);
    mn_menus_enable_all();
    for (int16_t menu : pl::menu_bar_menus())
        EXPECT_EQ(pl::menu_item_enabled(menu, 0), menu != kWindowMenu) << menu;
    EXPECT_EQ(wdm_window_command_function_f(kWindowMenu, 0, CM_MODE_ENABLE), 1);
    EXPECT_TRUE(pl::menu_item_enabled(kWindowMenu, 0));
    EXPECT_EQ(wdm_window_command_function_f(kWindowMenu, 14, 7), CM_MODE_NOT_SUPPORTED);
}

// The bar item showing a text, as (menu, item); (0, 0) when none does.
std::pair<int16_t, int16_t> item_named(const std::string& text)
{
    for (int16_t menu : pl::menu_bar_menus())
        for (int16_t item = 1; item <= pl::menu_item_count(menu); ++item)
            if (pl::menu_item_text(menu, item) == text) return {menu, item};
    return {0, 0};
}

TEST_F(Menus, ItemsWhoseCommandsDoNothingYetAreDisabled)
{
    mni_menus_initialize();
    window_add(FakeWindow{});
    struct Case {
        const char* text;
        const char* function;  // what would carry it out once installed; null: nothing has it
    } cases[] = {
        {"Format Options\u2026", nullptr},  // its dialog is not there
        {"Windows of Documents", nullptr},
        {"Stack Windows", "wc_window_command_function_arrange"},
        {"Tile Windows", "wc_window_command_function_arrange"},
    };
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    for (const Case& c : cases) {
        auto [menu, item] = item_named(c.text);
        ASSERT_NE(menu, 0) << c.text;
        EXPECT_FALSE(pl::menu_item_enabled(menu, item)) << c.text;
    }
    // Once something carries the command out, its item is offered.
    function_install("wc_window_command_function_arrange");
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    for (const Case& c : cases) {
        auto [menu, item] = item_named(c.text);
        EXPECT_EQ(pl::menu_item_enabled(menu, item), c.function != nullptr) << c.text;
    }
}

TEST_F(Menus, CreatedMenusTakeFreeNumbersAndReportWhenNoneIsLeft)
{
    pl::menu_set(57, "taken");
    EXPECT_EQ(mn_menu_create("a"), 56);
    EXPECT_EQ(mn_menu_create("b"), 58);
    for (int16_t m = 59; m <= MN_MENU_LAST; ++m) ASSERT_EQ(mn_menu_create("c"), m);
    em_test_reset();
    EXPECT_EQ(mn_menu_create("d"), 0);
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(error_class, RSC_LIST_MENU_ERRORS);
    mn_menu_dispose(58);
    EXPECT_FALSE(pl::menu_exists(58));
    EXPECT_EQ(mn_menu_create("e"), 58);
}

TEST_F(Menus, ShortcutsKeepTheirModifiersAndTheKeyNeedsThemHeld)
{
    pl::menu_set(60, "Tools");
    pl::menu_item_append(60, "Snap");
    pl::menu_item_append(60, "More");
    pl::menu_set(61, "More");
    pl::menu_item_submenu_set(60, 2, 61);
    int32_t key = -1, modifiers = -1;
    ASSERT_TRUE(mn_item_command_key_set_f(60, 1, 'k', 0x100 | 0x200));
    ASSERT_TRUE(mn_item_command_key_get_f(60, 1, &key, &modifiers));
    EXPECT_EQ(key, 'K');
    EXPECT_EQ(modifiers, 0x300);
    // Ctrl+K alone is not Ctrl+Shift+K.
    EXPECT_FALSE(mn_menu_select_key('k', pl::mod_command));
    // Key 27 stands for "opens a submenu": refused, the item keeps its shortcut.
    EXPECT_FALSE(mn_item_command_key_set_f(60, 1, 27, 0x100));
    ASSERT_TRUE(mn_item_command_key_get_f(60, 1, &key, &modifiers));
    EXPECT_EQ(key, 'K');
    EXPECT_FALSE(mn_item_command_key_get_f(60, 2, &key, &modifiers));
    // Key 0 without modifiers removes it.
    ASSERT_TRUE(mn_item_command_key_set_f(60, 1, 0, 0));
    ASSERT_TRUE(mn_item_command_key_get_f(60, 1, &key, &modifiers));
    EXPECT_EQ(key, 0);
    EXPECT_EQ(modifiers, 0x100);
}

TEST_F(Menus, ItemTextsAreLiteralAndSeparatorsDisabled)
{
    int16_t menu = mn_menu_create("m");
    mn_item_append(menu, "-3 dB");
    mn_item_separator_append(menu);
    mn_item_append(menu, "plain");
    ASSERT_EQ(mn_menu_item_count_get_f(menu), 3);
    EXPECT_EQ(pl::menu_item_text(menu, 1), "\xE2\x80\x93" "3 dB");
    EXPECT_FALSE(mn_item_enable_get_f(menu, 2));
    mn_item_string_set(menu, 3, "");
    EXPECT_EQ(pl::menu_item_text(menu, 3), "plain");
    mn_item_check(menu, 3, 1);
    EXPECT_EQ(mn_item_mark_get_f(menu, 3), MN_MARK_CHECK);
    mn_item_check(menu, 3, 0);
    EXPECT_EQ(mn_item_mark_get_f(menu, 3), 0);
    mn_menu_chop(menu, 1);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 1);
    // A menu that does not exist is left alone.
    mn_item_append(90, "x");
    EXPECT_FALSE(pl::menu_exists(90));
    EXPECT_EQ(mn_menu_item_count_get_f(90), 0);
    EXPECT_FALSE(mn_item_enable_get_f(90, 1));
}

TEST_F(Menus, WindowMenuListsWindowsAndDocumentsFrontToBackWithTheFrontOnesChecked)
{
    mni_menus_initialize();
    ASSERT_EQ(mn_menu_item_count_get_f(kWindowMenu), WDM_FIXED_ITEM_COUNT);
    int32_t dance = document_new();
    int32_t single = document_new();
    // Added back to front: the last added is the front-most.
    int32_t stage_b = titled_window({.kind = 2, .document = dance}, "Stage B");
    titled_window({.kind = 8, .document = -1}, "hidden kind 8");
    int32_t lone = titled_window({.kind = 4, .document = single}, "Time Line");
    int32_t stage_a = titled_window({.kind = 2, .document = dance}, "Stage A");
    titled_window({.kind = 7, .layer = 4}, "Control Panel");
    int32_t floating = titled_window({.kind = 6, .layer = 4}, "Floating");

    rebuild();
    EXPECT_EQ(pl::menu_item_text(kWindowMenu, 13), "-");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Floating", document_name(dance), "Time Line"}));
    // The front window of each layer carries the check mark.
    EXPECT_EQ(mn_item_mark_get_f(kWindowMenu, 14), MN_MARK_CHECK);  // floating layer
    EXPECT_EQ(mn_item_mark_get_f(kWindowMenu, 15), MN_MARK_CHECK);  // document layer
    EXPECT_EQ(mn_item_mark_get_f(kWindowMenu, 16), 0);
    EXPECT_TRUE(mn_item_enable_get_f(kWindowMenu, 16));

    int16_t submenu = pl::menu_item_submenu(kWindowMenu, 15);
    ASSERT_GE(submenu, MN_MENU_CREATE_FIRST);
    EXPECT_EQ(wdm_document_menu_array[dance], submenu);
    char all[256];
    st_string_get_f(all, RSC_TEXT_WINDOW_MENU_DOCUMENT_ALL);
    ASSERT_EQ(mn_menu_item_count_get_f(submenu), 3);
    EXPECT_EQ(pl::menu_item_text(submenu, 1), all);
    EXPECT_EQ(pl::menu_item_text(submenu, 2), "Stage A");
    EXPECT_EQ(pl::menu_item_text(submenu, 3), "Stage B");

    // Closing one of the two windows turns the document into a plain window item; its
    // submenu stays with its slot for later.
    window_remove(stage_b);
    rebuild();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Floating", "Stage A", "Time Line"}));
    EXPECT_EQ(pl::menu_item_submenu(kWindowMenu, 15), 0);
    EXPECT_EQ(wdm_document_menu_array[dance], submenu);
    (void)lone;
    (void)stage_a;
    (void)floating;
}

TEST_F(Menus, RebuildHappensOnlyWhenMarkedAtTheEndOfAPass)
{
    mni_menus_initialize();
    titled_window({.kind = 2}, "First");
    pass(key_event(0, 0, 0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"First"}));
    titled_window({.kind = 2}, "Second");
    pass(key_event(0, 0, 0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"First"}));  // not marked
    mn_window_menu_build();
    pass(key_event(0, 0, 0));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(wdm_window_menu_build_flag, 0);
}

TEST_F(Menus, ChoosingAnEntrySelectsItsWindowOrBringsTheDocumentForward)
{
    mni_menus_initialize();
    int32_t dance = document_new();
    int32_t back = titled_window({.kind = 2}, "Back");
    int32_t d2 = titled_window({.kind = 2, .document = dance}, "D2");
    int32_t d1 = titled_window({.kind = 4, .document = dance}, "D1");
    int32_t palette = titled_window({.kind = 3, .layer = 4, .document = dance}, "Palette");
    rebuild();
    // Palette is the document's front-most window: the document is listed under it.
    ASSERT_EQ(listed(), (std::vector<std::string>{document_name(dance), "Back"}));

    log_.clear();
    mn_menu_selection_handle(kWindowMenu, 15);
    EXPECT_EQ(selects(log_), (std::vector<std::string>{"select " + std::to_string(back)}));

    // The document: its floating window first, then its document-layer windows from
    // the back one to the front one, so that they end in their previous order.
    log_.clear();
    mn_menu_selection_handle(kWindowMenu, 14);
    EXPECT_EQ(selects(log_), (std::vector<std::string>{"select " + std::to_string(palette),
                                                       "select " + std::to_string(d2),
                                                       "select " + std::to_string(d1)}));

    // The document's submenu: item 3 is its second window front to back.
    int16_t submenu = pl::menu_item_submenu(kWindowMenu, 14);
    ASSERT_NE(submenu, 0);
    log_.clear();
    mn_menu_selection_handle(submenu, 3);
    EXPECT_EQ(selects(log_), (std::vector<std::string>{"select " + std::to_string(d1)}));
    log_.clear();
    mn_menu_selection_handle(submenu, 1);
    EXPECT_EQ(selects(log_).size(), 3u);

    // The fixed items and the separator are not windows.
    EXPECT_EQ(wdm_window_command_function_f(kWindowMenu, 13, CM_MODE_EXECUTE), 0);
}

TEST_F(Menus, WithNoFreeMenuNumberADocumentGetsItsItemButNoSubmenuAndNoError)
{
    mni_menus_initialize();
    for (int16_t m = MN_MENU_CREATE_FIRST; m <= MN_MENU_LAST; ++m)
        if (!pl::menu_exists(m)) pl::menu_set(m, "taken");
    int32_t dance = document_new();
    titled_window({.kind = 2}, "Behind");
    titled_window({.kind = 2, .document = dance}, "D2");
    titled_window({.kind = 2, .document = dance}, "D1");
    int16_t errors = em_error_count_get_f();
    rebuild();
    EXPECT_EQ(listed(), (std::vector<std::string>{document_name(dance)}));
    EXPECT_EQ(pl::menu_item_submenu(kWindowMenu, 14), 0);
    EXPECT_EQ(em_error_count_get_f(), errors);
}

} // namespace
