// The menu bar built from the menu layouts, command keys and enabling through the
// command manager, run-time menus, and the Window menu's list of documents and
// windows over a scripted registry.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "gm_2d_types.h"
#include "mn_menus.h"
#include "rsc_resource_ids.h"
#include "pl_resources.h"
#include "shell_fixture.h"
#include "tv_test_support.h"
#include "st_strings.h"
#include "vwh_view_window_hooks.h"
#include "wdm_window_menu.h"
#include "wm_window_mgr.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int16_t kWindowMenu = 5;

struct layout_item {
    std::string text;
    char key;  // 0 none
};

// The menu's items as the program's resource file writes them (empty when it has
// none): the source the menu bar is built from, read here without the program's reader.
std::vector<layout_item> layout_of(int16_t menu)
{
    std::ifstream file(std::string(std::getenv("TERVALY_RESOURCE_DIR")) + "/src_string_resources_shell.json");
    const nlohmann::json document = nlohmann::json::parse(file);
    std::vector<layout_item> items;
    for (const auto& resource : document["MENU"]) {
        if (resource["id"].get<int>() != menu + 199) continue;
        for (const auto& item : resource["items"]) {
            if (item.is_string()) items.push_back({item.get<std::string>(), 0});
            else items.push_back({item["text"].get<std::string>(), item.contains("key") ? item["key"].get<std::string>()[0] : char(0)});
        }
    }
    return items;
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
        if (!layout_of(mn_menu_bar_order[i]).empty())
            expected.push_back(mn_menu_bar_order[i]);
    ASSERT_EQ(pl::menu_bar_menus(), expected);
    ASSERT_FALSE(expected.empty());

    std::vector<char> keys_seen;
    for (int16_t menu : expected) {
        const std::vector<layout_item> layout = layout_of(menu);
        const int16_t count = int16_t(layout.size() + 1);
        ASSERT_EQ(mn_menu_item_count_get_f(menu), count - 1) << "menu " << menu;
        for (int16_t item = 1; item < count; ++item) {
            const char key = layout[size_t(item - 1)].key;
            const std::string text = layout[size_t(item - 1)].text;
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

// Unlock (Dancer menu) opens menu 48; the command the map gives it has no function, and
// its state is the submenu function's to set: offered while a dancer is locked.
uint8_t g_some_locked = 0;
uint8_t unlock_menu_stand_in(int16_t menu, int16_t, char mode)
{
    if (mode != CM_MODE_ENABLE) return 0;
    mn_item_enable_set(7, 12, g_some_locked);
    mn_item_enable_set(menu, 0, 1);
    return 1;
}

TEST_F(Menus, ASubmenuItemKeepsTheStateItsSubmenuFunctionGaveIt)
{
    mni_menus_initialize();
    window_add(FakeWindow{});
    auto [menu, item] = item_named("Unlock");
    ASSERT_EQ(menu, 7);
    ASSERT_EQ(item, 12);
    ASSERT_EQ(pl::menu_item_submenu(7, 12), 48);
    cm_menu_command_function_set(48, unlock_menu_stand_in);
    for (uint8_t locked : {uint8_t(1), uint8_t(0), uint8_t(1)}) {
        g_some_locked = locked;
        cm_commands_enable_handle();
        cm_commands_enable_handle_do();
        EXPECT_EQ(pl::menu_item_enabled(7, 12), locked != 0) << "some dancer locked: " << int(locked);
    }
    cm_menu_command_function_set(48, nullptr);
}

TEST_F(Menus, ACommandItemDisabledLosesItsCheck)
{
    mni_menus_initialize();
    auto [menu, item] = item_named("Lock Dancer");
    ASSERT_NE(menu, 0);
    int16_t command_menu = 0, command_item = 0;
    ASSERT_TRUE(cm_command_menu_find_f(181, &command_menu, &command_item));
    ASSERT_EQ(command_menu, menu);
    ASSERT_EQ(command_item, item);
    cm_command_enable_set(181, 1);
    cm_command_check_set(181, 1);
    EXPECT_EQ(mn_item_mark_get_f(menu, item), MN_MARK_CHECK) << "an enabled item keeps its check";
    cm_command_enable_set(181, 0);
    EXPECT_FALSE(pl::menu_item_enabled(menu, item));
    EXPECT_EQ(mn_item_mark_get_f(menu, item), 0) << "a greyed item shows no check";
    EXPECT_EQ(cm_command_enable_get_f(181), 0);
}

TEST_F(Menus, EachInterpolationItemNamesTheModeItsCommandSets)
{
    // The interpolation commands: 195 holds each key (mode 1), 196 blends linearly
    // (mode 0), 197 splines (mode 2), 267 is the Laban linear mode (3).
    mni_menus_initialize();
    const struct {
        int16_t command;
        const char* text;
    } cases[] = {{195, "Step"}, {196, "Linear"}, {197, "Spline"}, {267, "Laban Linear"}};
    for (const auto& c : cases) {
        int16_t menu = 0, item = 0;
        ASSERT_TRUE(cm_command_menu_find_f(c.command, &menu, &item)) << c.command;
        EXPECT_EQ(menu, 50) << c.command;
        EXPECT_EQ(pl::menu_item_text(menu, item), c.text) << c.command;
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

namespace {

// Opens a resource file written for the test; its reference.
int16_t resource_file_open(const std::string& name, const std::string& json)
{
    const std::string path = tv_test_temp_dir() + "/" + name;
    std::ofstream(path) << json;
    int16_t error = 0;
    std::string message;
    const int16_t reference = pl::res_file_open(path, &error, &message);
    EXPECT_GT(reference, 0) << message;
    return reference;
}

} // namespace

TEST_F(Menus, AMenuResourceLoadsWithItsShortcutsAndTheExtendedModifiers)
{
    // Menu 56 is resource 255. Its extended entries: none for item 1, Shift for item 2,
    // a separator's entry, Option and no-Command for item 4; item 5 has none.
    const int16_t file = resource_file_open("menus.json", R"({
      "MENU": [{"id": 255, "title": "Tools", "items": [
         {"text": "Plain", "key": "T"}, {"text": "Shifted", "key": "T"}, "-",
         {"text": "Optioned", "key": "K"}, {"text": "After", "key": "A"}]}],
      "xmnu": [{"id": 255, "entries": [null, {"modifiers": ["shift"]}, null,
         {"modifiers": ["option", "no-command"]}]}]})");
    mn_menu_load(56);
    ASSERT_EQ(mn_menu_item_count_get_f(56), 5);
    char text[256];
    mn_item_string_get(56, 4, text);
    EXPECT_STREQ(text, "Optioned");
    EXPECT_EQ(mn_item_enable_get_f(56, 3), 0);  // the separator
    EXPECT_EQ(mn_item_enable_get_f(56, 2), 1);
    struct expected_key {
        int16_t item;
        int32_t key, modifiers;
    };
    const expected_key keys[] = {{1, 'T', 0x100}, {2, 'T', 0x300}, {4, 'K', 0x800}, {5, 'A', 0x100}};
    for (const auto& e : keys) {
        int32_t key = 0, modifiers = 0;
        EXPECT_TRUE(mn_item_command_key_get_f(56, e.item, &key, &modifiers));
        EXPECT_EQ(key, e.key) << e.item;
        EXPECT_EQ(modifiers, e.modifiers) << e.item;
    }
    // Command-T is the plain item; Command-Shift-T the shifted one.
    g_chosen.clear();
    cm_menu_command_function_set(56, record_choice);
    pl::menu_item_enable(56, 0, true);
    EXPECT_TRUE(mn_menu_select_key('t', pl::mod_command));
    // (the first choice's enabling pass left the menu as its function set it up)
    pl::menu_item_enable(56, 0, true);
    pl::menu_item_enable(56, 2, true);
    EXPECT_TRUE(mn_menu_select_key('t', pl::mod_command | pl::mod_shift));
    EXPECT_EQ(g_chosen, (std::vector<std::pair<int16_t, int16_t>>{{56, 1}, {56, 2}}));

    // Removing the modified keys leaves the plain shortcuts.
    mn_menu_remove_modified_command_keys(56);
    const expected_key left[] = {{1, 'T', 0x100}, {2, 0, 0x100}, {4, 0, 0x100}, {5, 'A', 0x100}};
    for (const auto& e : left) {
        int32_t key = 0, modifiers = 0;
        EXPECT_TRUE(mn_item_command_key_get_f(56, e.item, &key, &modifiers));
        EXPECT_EQ(key, e.key) << e.item;
    }
    cm_menu_command_function_set(56, nullptr);
    mn_menu_dispose(56);
    pl::res_file_close(file);
}

TEST_F(Menus, ATruncatedExtendedResourceStopsAtItsLastWholeEntry)
{
    // Two entries announced; the second (type 1) is cut short after 10 of its 30 bytes.
    std::string hex = "0000" "0200" "0100" "00000000" "01";
    hex += std::string(23 * 2, '0');  // the rest of the first entry
    hex += "0100" "00000000" "01" "000000";
    const int16_t file = resource_file_open("truncated.json", R"({
      "MENU": [{"id": 255, "title": "Tools", "items": [{"text": "One", "key": "O"}, {"text": "Two", "key": "W"}]}],
      "xmnu": [{"id": 255, "hex": ")" + hex + R"("}]})");
    mn_menu_load(56);
    int32_t key = 0, modifiers = 0;
    mn_item_command_key_get_f(56, 1, &key, &modifiers);
    EXPECT_EQ(modifiers, 0x300);
    mn_item_command_key_get_f(56, 2, &key, &modifiers);
    EXPECT_EQ(key, 'W');
    EXPECT_EQ(modifiers, 0x100);
    mn_menu_remove_modified_command_keys(56);
    mn_item_command_key_get_f(56, 1, &key, &modifiers);
    EXPECT_EQ(key, 0);
    mn_item_command_key_get_f(56, 2, &key, &modifiers);
    EXPECT_EQ(key, 'W');
    // A menu number without a resource loads nothing.
    mn_menu_load(57);
    EXPECT_EQ(mn_menu_item_count_get_f(57), 0);
    mn_menu_dispose(56);
    pl::res_file_close(file);
}

namespace {

std::vector<std::string> g_proc_calls;

void grid_menu_proc(int16_t message, int16_t menu, gm_2d_rect_type* rect, gm_2d_point_type point, int16_t* item)
{
    g_proc_calls.push_back("grid " + std::to_string(message) + " " + std::to_string(menu) + " " +
                           std::to_string(*item) + " at " + std::to_string(point.x) + "," + std::to_string(point.y));
    if (message == MNM_MESSAGE_ITEM_RECT) *rect = gm_2d_rect_type{10, 20, 30, 40};
}

void other_menu_proc(int16_t message, int16_t menu, gm_2d_rect_type*, gm_2d_point_type, int16_t*)
{
    g_proc_calls.push_back("other " + std::to_string(message) + " " + std::to_string(menu));
}

} // namespace

TEST_F(Menus, ADrawingProcedureAnswersForTheMenuUntilItsDefinitionIsRestored)
{
    g_proc_calls.clear();
    const int16_t menu = mn_menu_create("Colours");
    ASSERT_NE(menu, 0);
    gm_2d_rect_type rect{1, 2, 3, 4};
    // The system draws it: no procedure is asked and the rectangle is left alone.
    mn_item_rect_get(menu, 3, &rect);
    EXPECT_TRUE(g_proc_calls.empty());
    EXPECT_EQ(rect.top, 1);

    mn_menu_proc_set(menu, grid_menu_proc);
    mn_item_rect_get(menu, 3, &rect);
    EXPECT_EQ(g_proc_calls, std::vector<std::string>{"grid 5 " + std::to_string(menu) + " 3 at 0,0"});
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, 40);

    // A second procedure keeps the first as the definition to go back to.
    mnm_menu_handle_proc_set(menu, other_menu_proc);
    int16_t item = 0;
    mnm_menu_def_proc_call(MNM_MESSAGE_DRAW, menu, &rect, gm_2d_point_type{}, &item);
    EXPECT_EQ(g_proc_calls.back(), "other 0 " + std::to_string(menu));
    mnm_menu_real_proc_restore(menu);
    EXPECT_EQ(mnm_menu_proc_get_f(menu), grid_menu_proc);
    EXPECT_EQ(mnm_menu_handle_real_proc_get_f(menu), nullptr);

    // A disposed menu forgets it; a new menu of the same number is the system's.
    mn_menu_dispose(menu);
    EXPECT_EQ(mn_menu_create("Again"), menu);
    EXPECT_EQ(mnm_menu_proc_get_f(menu), nullptr);
    mn_menu_proc_set(menu, nullptr);
    EXPECT_EQ(mnm_menu_proc_get_f(menu), nullptr);
    mn_menu_dispose(menu);
    // A menu number that does not exist takes no procedure.
    mn_menu_proc_set(90, grid_menu_proc);
    EXPECT_EQ(mnm_menu_proc_get_f(90), nullptr);
}

uint8_t voice_menu_function(int16_t, int16_t, char)
{
    return 1;
}

TEST_F(Menus, StartUpBuildsTheBarTheSubmenusAndTheirEnabledStates)
{
    mni_hooks = mni_hooks_type{};
    mni_hooks.dancer_voice = voice_menu_function;
    function_install("fc_command_function_new");
    mni_menus_initialize();
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();

    EXPECT_EQ(pl::menu_bar_menus(), (std::vector<int16_t>{1, 2, 3, 4, 7, 38, 6, 47, 54, 5, 43}));
    // The debug menu is loaded but kept out of the bar.
    EXPECT_TRUE(pl::menu_exists(8));
    struct Attached {
        int16_t menu, item, submenu;
    } attached[] = {{7, 8, 16}, {3, 8, 49}, {3, 10, 21}, {3, 11, 22}, {3, 20, 29}, {3, 22, 41}, {3, 23, 25},
                    {7, 2, 32}, {7, 16, 39}, {7, 19, 14}, {6, 9, 27}, {6, 18, 55}, {6, 20, 23}, {55, 2, 17},
                    {56, 6, 24}, {47, 3, 51}, {47, 8, 52}};
    for (const Attached& a : attached) {
        EXPECT_EQ(pl::menu_item_submenu(a.menu, a.item), a.submenu) << a.menu << "/" << a.item;
        EXPECT_TRUE(pl::menu_exists(a.submenu)) << a.submenu;
    }
    // Menu 33 is the Open dialog's choice of files, loaded with the submenus but shown by
    // no menu of the bar.
    EXPECT_TRUE(pl::menu_exists(33));
    EXPECT_EQ(pl::menu_item_submenu(43, 1), 0);
    const std::vector<int16_t> bar = pl::menu_bar_menus();
    for (int16_t submenu : std::vector<int16_t>(mn_submenu_order, mn_submenu_order + mn_submenu_count))
        EXPECT_EQ(std::count(bar.begin(), bar.end(), submenu), 0) << submenu;

    struct Enabled {
        int16_t menu, item;  // item 0: the whole menu
        bool enabled;
        const char* why;
    } enabled[] = {
        {2, 1, true, "New has its function"},
        {2, 10, false, "Save: no document"},
        {6, 7, false, "Reset View: its command has no function yet"},
        {38, 1, false, "Mute: no function yet"},
        {22, 1, false, "a key frame command: no function yet"},
        {39, 0, true, "the voice menu's function is installed"},
        {16, 0, false, "the colour menu has neither function nor grid"},
        {14, 0, false, "the line-width menu likewise"},
        {13, 0, false, "figure types: no function"},
        {33, 0, true, "the Open dialog's choice of files"},
        {43, 1, false, "the help item"},
    };
    for (const Enabled& e : enabled)
        EXPECT_EQ(pl::menu_item_enabled(e.menu, e.item), e.enabled) << e.menu << "/" << e.item << ": " << e.why;
    EXPECT_EQ(cm_menu_command_function_get_f(39), &voice_menu_function);
    EXPECT_EQ(cm_menu_command_function_get_f(16), nullptr);

    // The key-frame item's grave accent would be taken by a view window: it becomes
    // Control+K.
    int32_t key = 0, modifiers = 0;
    ASSERT_TRUE(mn_item_command_key_get_f(22, 1, &key, &modifiers));
    EXPECT_EQ(key, 'K');
    EXPECT_EQ(modifiers, 0x1000);
    // An item that opens a submenu has no shortcut to give.
    EXPECT_FALSE(mn_item_command_key_get_f(7, 8, &key, &modifiers));
    EXPECT_EQ(key, 27);
    mni_hooks = mni_hooks_type{};
}

TEST_F(Menus, GridMenusThatCanBeMadeAreOfferedAndFilled)
{
    mni_hooks = mni_hooks_type{};
    static std::vector<int16_t> made;
    made.clear();
    mni_hooks.dancer_attributes = voice_menu_function;
    mni_hooks.dance_window_color = voice_menu_function;
    mni_hooks.color_menu_create = [](int16_t menu) {
        made.push_back(menu);
        return true;
    };
    mni_hooks.line_menu_create = [](const char* title, int16_t width, int16_t height, int16_t menu) {
        made.push_back(int16_t(menu * 1000 + width * 10 + height % 10));
        return std::string(title) == "Line Width";
    };
    mni_menus_initialize();
    // In the order of the submenus: the dancer colours, line widths (90 x 19 cells),
    // then the stage and background colours.
    EXPECT_EQ(made, (std::vector<int16_t>{16, 14 * 1000 + 900 + 9, 17, 24}));
    for (int16_t menu : {16, 14, 15, 17, 24}) EXPECT_TRUE(pl::menu_item_enabled(menu, 0)) << menu;
    mni_hooks = mni_hooks_type{};
}

TEST_F(Menus, NamedTextsComeFromTheTextsAndTheHooks)
{
    mni_hooks = mni_hooks_type{};
    mni_hooks.window_kind_name_get = [](int16_t kind, char* out) {
        const char* names[] = {"", "Figure Editor", "", "", "Timeline"};
        std::strcpy(out, kind == 15 ? "Animation Camera" : names[kind]);
    };
    mni_hooks.simple_view_name_get = [](int16_t view, char* out) {
        std::strcpy(out, ("view " + std::to_string(view)).c_str());
        return view != 3;  // a view without a name keeps its item's text
    };
    mni_menus_initialize();
    struct Text {
        int16_t menu, item;
        const char* text;
    } texts[] = {
        {1, 1, "About Tervaly\u2026"}, {33, 1, "Tervaly Documents"},
        {5, 2, "Timeline"}, {5, 3, "Figure Editor"}, {5, 5, "Animation Camera"},
        {5, 4, "Edit Figure Editor in New Window"},
        {6, 1, "view 0"}, {6, 2, "view 2"}, {6, 3, "view 1"}, {6, 4, "Back"}, {6, 5, "view 5"}, {6, 6, "view 4"},
    };
    for (const Text& t : texts) {
        char got[256];
        mn_item_string_get(t.menu, t.item, got);
        EXPECT_EQ(std::string(got), t.text) << t.menu << "/" << t.item;
    }
    mni_hooks = mni_hooks_type{};
}

TEST_F(Menus, DisablingTakesTheCheckOffOrdinaryItemsOnly)
{
    mni_menus_initialize();
    const int16_t menu = mn_menu_create("Marks");
    ASSERT_NE(menu, 0);
    mn_item_append(menu, "Plain");
    mn_item_append(menu, "Opens");
    mn_item_submenu_set(menu, 2, 16);
    mn_item_check(menu, 1, 1);
    mn_item_enable_set(menu, 1, 0);
    EXPECT_EQ(mn_item_mark_get_f(menu, 1), 0);
    mn_item_enable_set(menu, 2, 0);
    EXPECT_EQ(pl::menu_item_submenu(menu, 2), 16);
    EXPECT_FALSE(mn_item_enable_get_f(menu, 2));
    mn_item_insert(menu, "-x", 0);
    char text[256];
    mn_item_string_get(menu, 1, text);
    EXPECT_EQ(std::string(text), "\u2013x");
    EXPECT_EQ(mn_menu_item_find_f(menu, "Opens"), 3);
    EXPECT_EQ(mn_menu_item_find_f(menu, "Missing"), 0);
    mn_menu_dispose(menu);
}

TEST_F(Menus, ItemColoursTooLightToReadShowBlack)
{
    mni_menus_initialize();
    struct Case {
        gm_color_type colour;
        uint16_t shown[3];
    } cases[] = {
        {{65535, 65535, 61440, 0}, {0, 0, 0}},
        {{65535, 65535, 61439, 0}, {65535, 65535, 61439}},
        {{61440, 61440, 61440, 0}, {0, 0, 0}},
        {{100, 200, 300, 0}, {100, 200, 300}},
    };
    for (const Case& c : cases) {
        mn_item_color_foreground_set(2, 1, &c.colour);
        uint16_t rgb[3] = {1, 1, 1};
        ASSERT_TRUE(pl::menu_item_color(2, 1, &rgb[0], &rgb[1], &rgb[2]));
        EXPECT_EQ(std::vector<uint16_t>(rgb, rgb + 3), std::vector<uint16_t>(c.shown, c.shown + 3)) << c.colour.blue;
    }
    mn_item_color_foreground_set(2, 1, nullptr);
    uint16_t r, g, b;
    EXPECT_FALSE(pl::menu_item_color(2, 1, &r, &g, &b));
    // An icon resource that does not exist leaves the item without one.
    EXPECT_FALSE(pl::menu_item_has_icon(2, 5));
    mn_item_icon_set_by_id(2, 5, 32000);
    EXPECT_FALSE(pl::menu_item_has_icon(2, 5));
}

namespace {

std::vector<std::string> start_up_log_lines()
{
    std::ifstream in(std::string(em_log_folder_get()) + "/OV log 2");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int g_browser_opened = 0;

} // namespace

TEST_F(Menus, DebugMenuTogglesItsSwitchesWithTheirChecksAndNeverReachesTheCommandManager)
{
    mn_menu_load(8);
    ASSERT_TRUE(pl::menu_exists(8));
    en_debug = 0;
    en_log_file_flag = 0;
    em_call_debug_string = 0;
    mn_log_port_flag = 0;
    struct Toggle {
        int16_t item;
        int (*state)();
    } toggles[] = {
        {1, [] { return int(en_debug); }},
        {2, [] { return int(en_log_file_flag); }},
        {3, [] { return int(mn_log_port_flag); }},
        {9, [] { return int(em_call_debug_string); }},
    };
    for (const Toggle& t : toggles) {
        mn_menu_handle_debug(8, t.item);
        EXPECT_EQ(t.state(), 1) << t.item;
        EXPECT_EQ(mn_item_mark_get_f(8, t.item), MN_MARK_CHECK) << t.item;
        mn_menu_handle_debug(8, t.item);
        EXPECT_EQ(t.state(), 0) << t.item;
        EXPECT_EQ(mn_item_mark_get_f(8, t.item), 0) << t.item;
    }

    // Turning the log port on is logged; choosing a port names it, logs it and moves
    // the check to it.
    size_t before = start_up_log_lines().size();
    mn_menu_handle_debug(8, 3);
    mn_menu_handle_debug(8, 5);
    EXPECT_STREQ(em_log_port_name, "Log Port B");
    EXPECT_EQ(mn_item_mark_get_f(8, 5), MN_MARK_CHECK);
    EXPECT_EQ(mn_item_mark_get_f(8, 4), 0);
    mn_menu_handle_debug(8, 4);
    EXPECT_STREQ(em_log_port_name, "Log Port A");
    EXPECT_EQ(mn_item_mark_get_f(8, 4), MN_MARK_CHECK);
    EXPECT_EQ(mn_item_mark_get_f(8, 5), 0);
    std::vector<std::string> lines = start_up_log_lines();
    std::vector<std::string> added(lines.begin() + std::ptrdiff_t(before), lines.end());
    added.erase(std::remove(added.begin(), added.end(), std::string()), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"Log port on ", "Log port Log Port B ", "Log port Log Port A "}));

    // The data browser opens through the hook, and only on item 12 of menu 8.
    g_browser_opened = 0;
    mni_hooks.debug_data_browser_open = [] { ++g_browser_opened; };
    mn_menu_handle_debug(8, 12);
    mn_menu_handle_debug(7, 12);
    mn_menu_handle_debug(7, 1);
    EXPECT_EQ(g_browser_opened, 1);
    EXPECT_EQ(en_debug, 0);
    mni_hooks = mni_hooks_type{};

    // A choice in the debug menu goes to no command function.
    g_chosen.clear();
    cm_menu_command_function_set(8, record_choice);
    cm_menu_command_function_set(7, record_choice);
    mn_menu_load(7);
    mn_menu_selection_handle(8, 1);
    mn_menu_selection_handle(7, 1);
    EXPECT_EQ(g_chosen, (std::vector<std::pair<int16_t, int16_t>>{{7, 1}}));
    cm_menu_command_function_set(8, nullptr);
    cm_menu_command_function_set(7, nullptr);
    en_debug = 0;
    en_log_file_flag = 0;
    em_call_debug_string = 0;
}

TEST_F(Menus, WindowOfTheSystemInFrontEnablesTheSystemsFileAndEditItems)
{
    mn_menu_load(2);
    mn_menu_load(3);
    mn_menu_load(49);
    const int16_t edit_items[] = {1, 2, 3, 4, 5, 6, 7};
    for (int16_t item : edit_items) mn_item_enable_set(3, item, 0);
    mn_item_enable_set(2, 8, 0);
    mn_item_submenu_set(3, 6, 49);

    // A program window in front: nothing changes.
    gm_2d_rect_type rect = {100, 100, 200, 300};
    const int16_t own = wm_window_create_f(&rect, "own", true, 0, 1, 0);
    ASSERT_GE(own, 0);
    pl::window_select(wm_window_ptr_get_f(own));
    mn_system_menu_active = 1;
    mn_system_menus_enable_handle();
    EXPECT_EQ(mn_system_menu_active, 0);
    EXPECT_FALSE(pl::menu_item_enabled(2, 8));
    EXPECT_EQ(pl::menu_item_submenu(3, 6), 49);

    // A window the window manager does not hold comes to the front.
    const int32_t foreign = pl::window_create(pl::Rect{50, 50, 150, 250}, "system", true, pl::WindowStyle{}, 0);
    pl::window_select(foreign);
    mn_system_menus_enable_handle();
    EXPECT_EQ(mn_system_menu_active, 1);
    EXPECT_TRUE(pl::menu_item_enabled(2, 8));
    for (int16_t item : edit_items)
        EXPECT_EQ(pl::menu_item_enabled(3, item), item != 2 && item != 7) << item;
    EXPECT_EQ(pl::menu_item_submenu(3, 6), 0);

    // A view window's own platform window is the program's.
    window_add(FakeWindow{});
    mn_system_menus_enable_handle();
    EXPECT_EQ(mn_system_menu_active, 0);

    pl::window_select(foreign);
    mn_system_menus_enable_handle();
    EXPECT_EQ(mn_system_menu_active, 1);
    pl::window_dispose(foreign);
    pl::window_select(wm_window_ptr_get_f(own));
    mn_system_menus_enable_handle();
    EXPECT_EQ(mn_system_menu_active, 0);
    wm_window_dispose(own);
}

TEST_F(Menus, TitleIconComesFromAColourIconResourceWhenThereIsOne)
{
    const int16_t menu = mn_menu_create("Palettes");
    ASSERT_GT(menu, 0);
    mn_menu_title_icon_set(menu, 32000);  // no such icon: the title stays text
    EXPECT_FALSE(pl::menu_title_has_icon(menu));

    const std::string path = tv_test_temp_dir() + "/title_icon.json";
    std::ofstream(path) << R"({"cicn": [{"id": 300, "palette": {"r": "#ff0000", ".": "transparent"}, "rows": ["r.", ".r"]}]})";
    int16_t error = 0;
    std::string message;
    const int16_t file = pl::res_file_open(path, &error, &message);
    ASSERT_GT(file, 0) << message;
    mn_menu_title_icon_set(menu, 300);
    EXPECT_TRUE(pl::menu_title_has_icon(menu));
    mn_menu_title_icon_set(int16_t(menu + 1), 300);  // a menu that does not exist
    EXPECT_FALSE(pl::menu_exists(int16_t(menu + 1)));
    pl::res_file_close(file);
    mn_menu_dispose(menu);
}

namespace {

// Every item of the bar's menus as a line of text and enabled state.
std::vector<std::string> bar_state()
{
    std::vector<std::string> lines;
    for (int16_t menu : pl::menu_bar_menus())
        for (int16_t item = 0; item <= pl::menu_item_count(menu); ++item)
            lines.push_back(std::to_string(menu) + "/" + std::to_string(item) + " " +
                            pl::menu_item_text(menu, item) + (pl::menu_item_enabled(menu, item) ? " on" : " off"));
    return lines;
}

} // namespace

TEST_F(Menus, TheBarsOperationsThatTheDesktopDoesLeaveTheMenusAsTheyAre)
{
    mni_menus_initialize();
    const std::vector<std::string> before = bar_state();
    ASSERT_FALSE(before.empty());
    const std::vector<int16_t> bar = pl::menu_bar_menus();

    mn_menu_bar_create();
    mn_menus_inactive_disable();
    gm_2d_rect_type item_rect = {0, 0, 20, 100};
    mn_item_draw(2, 1, &item_rect);
    gm_2d_point_type in_bar = {5, 20};
    mn_menu_select_mouse(&in_bar);
    gm_color_type colour = {1, 2, 3, 4};
    mn_menu_color_selected_get(3, &colour);
    EXPECT_EQ(mn_da_item_f(1, 1), 0);
    mn_menu_bar_draw();

    EXPECT_EQ(colour.red, 1);
    EXPECT_EQ(colour.green, 2);
    EXPECT_EQ(colour.blue, 3);
    EXPECT_EQ(colour.matte, 4);
    EXPECT_EQ(pl::menu_bar_menus(), bar);
    EXPECT_EQ(bar_state(), before);
    EXPECT_EQ(pl::menu_bar_open_menu(), 0);
    EXPECT_FALSE(em_error_occurred_f());
}
