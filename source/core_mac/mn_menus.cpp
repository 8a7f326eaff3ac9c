// The menu bar built from the program's menu layouts, into the platform's menu model
// (which the workspace mirrors), and the Command-key shortcuts of their items.
#include "mn_menus.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "wdm_window_menu.h"
#include "wt_wait.h"

namespace {

struct shortcut {
    int16_t menu;
    int16_t item;
    char key;        // upper case
    uint16_t modifiers;
};
std::vector<shortcut> g_shortcuts;

// Splits "Text|K" into the text and the shortcut key; no "|" gives no key.
std::string item_text_and_key(const std::string& entry, char* key)
{
    *key = 0;
    size_t bar = entry.rfind('|');
    if (bar == std::string::npos || bar + 2 != entry.size()) return entry;
    *key = char(std::toupper(static_cast<unsigned char>(entry[bar + 1])));
    return entry.substr(0, bar);
}

void menu_build(int16_t menu)
{
    int16_t list = int16_t(RSC_LIST_MENU_LAYOUT_BASE + menu);
    int16_t count = st_str_list_count_get_f(list);
    if (count <= 0) return;
    char text[256];
    pl::menu_set(menu, st_indexed_str_get_f(list, 0, text));
    for (int16_t index = 1; index < count; ++index) {
        char key = 0;
        std::string item_text = item_text_and_key(st_indexed_str_get_f(list, index, text), &key);
        int16_t item = pl::menu_item_append(menu, item_text);
        if (key) {
            pl::menu_item_shortcut_set(menu, item, uint8_t(key), pl::mod_command);
            g_shortcuts.push_back({menu, item, key, pl::mod_command});
        }
    }
    pl::menu_bar_insert(menu, 0);
}

} // namespace

const int16_t mn_menu_bar_order[] = {1, 2, 3, 4, 7, 38, 6, 47, 54, 5, 43};
const int16_t mn_menu_bar_count = int16_t(sizeof mn_menu_bar_order / sizeof mn_menu_bar_order[0]);

void mni_menus_initialize()
{
    g_shortcuts.clear();
    for (int16_t i = 0; i < mn_menu_bar_count; ++i) menu_build(mn_menu_bar_order[i]);
    wdm_window_menu_build();
    pl::menu_bar_draw();
}

void mn_menu_selection_handle(int16_t menu, int16_t item)
{
    if (menu > 0 && item > 0) cm_menu_item_execute(menu, item, 0);
}

bool mn_menu_select_key(char key, int32_t modifiers)
{
    if (!(modifiers & pl::mod_command)) return false;
    const char upper = char(std::toupper(static_cast<unsigned char>(key)));
    const uint16_t held = uint16_t(modifiers) & (pl::mod_shift | pl::mod_option | pl::mod_control);
    for (const shortcut& s : g_shortcuts) {
        if (s.key != upper || !(s.modifiers & pl::mod_command)) continue;
        // A shortcut that asks for more modifiers than are held is not this key.
        const uint16_t asked = s.modifiers & (pl::mod_shift | pl::mod_option | pl::mod_control);
        if ((asked & held) != asked) continue;
        if (!pl::menu_item_enabled(s.menu, 0) || !pl::menu_item_enabled(s.menu, s.item)) return false;
        mn_menu_selection_handle(s.menu, s.item);
        return true;
    }
    return false;
}

void mn_menus_enable_all()
{
    for (int16_t menu : pl::menu_bar_menus())
        if (menu != MN_MENU_ID_WINDOW) pl::menu_item_enable(menu, 0, true);
}

int16_t mn_menu_create(const char* title)
{
    for (int16_t menu = MN_MENU_CREATE_FIRST; menu <= MN_MENU_LAST; ++menu) {
        if (pl::menu_exists(menu)) continue;
        pl::menu_set(menu, title ? title : "");
        return menu;
    }
    em_error_report_with_indexed_string(RSC_LIST_MENU_ERRORS_INDEX_NO_FREE_NUMBER, RSC_LIST_MENU_ERRORS);
    return 0;
}

void mn_menu_dispose(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    pl::menu_bar_remove(menu);
    pl::menu_delete(menu);
}

void mn_menu_chop(int16_t menu, int16_t last)
{
    if (!pl::menu_exists(menu)) return;
    if (last < 0) last = 0;
    for (int16_t item = pl::menu_item_count(menu); item > last; --item) pl::menu_item_delete(menu, item);
}

int16_t mn_menu_item_count_get_f(int16_t menu)
{
    return pl::menu_exists(menu) ? pl::menu_item_count(menu) : 0;
}

void mn_item_append(int16_t menu, const char* text)
{
    if (!pl::menu_exists(menu)) return;
    std::string shown = text ? text : "";
    // The platform model reads a lone "-" as a separator; an item text never is one.
    if (!shown.empty() && shown[0] == '-') shown = "\xE2\x80\x93" + shown.substr(1);
    pl::menu_item_append(menu, shown);
}

void mn_item_separator_append(int16_t menu)
{
    if (!pl::menu_exists(menu)) return;
    int16_t item = pl::menu_item_append(menu, "-");
    pl::menu_item_enable(menu, item, false);
}

void mn_item_string_set(int16_t menu, int16_t item, const char* text)
{
    if (!pl::menu_exists(menu) || !text || !*text) return;
    pl::menu_item_text_set(menu, item, text);
}

void mn_item_string_get(int16_t menu, int16_t item, char* out)
{
    out[0] = 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return;
    st_str_copy_f(out, pl::menu_item_text(menu, item).c_str(), 256);
}

void mn_item_check(int16_t menu, int16_t item, uint8_t on)
{
    if (!pl::menu_exists(menu)) return;
    pl::menu_item_mark_set(menu, item, on ? MN_MARK_CHECK : 0);
}

int16_t mn_item_mark_get_f(int16_t menu, int16_t item)
{
    return pl::menu_exists(menu) ? int16_t(pl::menu_item_mark(menu, item)) : 0;
}

void mn_item_enable_set(int16_t menu, int16_t item, uint8_t on)
{
    if (!pl::menu_exists(menu)) return;
    pl::menu_item_enable(menu, item, on != 0);
}

uint8_t mn_item_enable_get_f(int16_t menu, int16_t item)
{
    return pl::menu_exists(menu) && pl::menu_item_enabled(menu, item) ? 1 : 0;
}

namespace {

constexpr char kKeySubmenu = 27;
constexpr uint16_t kShortcutModifiers = pl::mod_command | pl::mod_shift | pl::mod_option | pl::mod_control;

std::vector<shortcut>::iterator shortcut_of(int16_t menu, int16_t item)
{
    for (auto it = g_shortcuts.begin(); it != g_shortcuts.end(); ++it)
        if (it->menu == menu && it->item == item) return it;
    return g_shortcuts.end();
}

} // namespace

uint8_t mn_item_command_key_set_f(int16_t menu, int16_t item, char key, int32_t modifiers)
{
    if (key == kKeySubmenu) return 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return 0;
    auto it = shortcut_of(menu, item);
    if (it != g_shortcuts.end()) g_shortcuts.erase(it);
    const uint16_t bits = uint16_t(modifiers) & kShortcutModifiers;
    if (key == 0 && bits == 0) {
        pl::menu_item_shortcut_set(menu, item, 0, 0);
        return 1;
    }
    const char upper = char(std::toupper(static_cast<unsigned char>(key)));
    g_shortcuts.push_back({menu, item, upper, bits});
    pl::menu_item_shortcut_set(menu, item, uint8_t(upper), bits);
    return 1;
}

uint8_t mn_item_command_key_get_f(int16_t menu, int16_t item, int32_t* key, int32_t* modifiers)
{
    *key = 0;
    *modifiers = 0;
    if (!pl::menu_exists(menu) || item < 1 || item > pl::menu_item_count(menu)) return 0;
    if (pl::menu_item_submenu(menu, item) != 0) {
        *key = kKeySubmenu;
        return 0;
    }
    auto it = shortcut_of(menu, item);
    if (it == g_shortcuts.end()) {
        *modifiers = pl::mod_command;
        return 1;
    }
    *key = it->key;
    *modifiers = it->modifiers;
    return 1;
}

int16_t mn_item_submenu_set(int16_t menu, int16_t item, int16_t submenu)
{
    if (pl::menu_exists(menu)) pl::menu_item_submenu_set(menu, item, submenu);
    return menu;
}

void mn_window_menu_build()
{
    wdm_window_menu_build();
}

void mn_window_menu_build_do()
{
    wdm_window_menu_build_do();
}

void mn_test_reset()
{
    g_shortcuts.clear();
    wdm_test_reset();
}

// ---------------------------------------------------------------------------------
// Pop-up menus

int16_t mn_pop_up_menu_select(int16_t menu, int16_t h, int16_t v, int16_t item)
{
    return mn_pop_up_menu_handle_select(menu, h, v, item);
}

int16_t mn_pop_up_menu_handle_select(int16_t menu, int16_t h, int16_t v, int16_t item)
{
    if (!pl::menu_exists(menu)) return 0;
    gm_2d_point_type where = {v, h};
    gm_2d_point_local_to_global(&where);
    wt_wait_off();
    int16_t chosen_menu = 0;
    const int16_t chosen = pl::present_popup_menu_choice(menu, pl::Point{where.y, where.x}, item, &chosen_menu);
    wt_wait_on();
    // A choice in a submenu is a command of that menu.
    if (chosen != 0 && chosen_menu != 0 && chosen_menu != menu) cm_menu_item_execute(chosen_menu, chosen, -1);
    return chosen;
}

bool mn_menu_bar_key_f(char character, uint8_t key_code, int32_t modifiers)
{
    const int32_t held = modifiers & (pl::mod_command | pl::mod_control | pl::mod_option | pl::mod_shift);
    if (key_code == pl::key_f10 && held == 0) return pl::menu_bar_open(0);
    if (held != pl::mod_option || character == 0) return false;
    int16_t menu = pl::menu_bar_mnemonic_menu(character);
    return menu != 0 && pl::menu_bar_open(menu);
}
