// The menu bar built from the program's menu layouts, into the platform's menu model
// (which the workspace mirrors), and the Command-key shortcuts of their items.
#include "mn_menus.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "pl_window.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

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
    pl::menu_bar_draw();
}

void mn_menu_selection_handle(int16_t menu, int16_t item)
{
    if (menu > 0 && item > 0) cm_menu_item_execute(menu, item, 0);
}

bool mn_menu_key_lookup_f(char character, int32_t modifiers, int16_t* menu, int16_t* item)
{
    if (!(modifiers & pl::mod_command)) return false;
    char key = char(std::toupper(static_cast<unsigned char>(character)));
    for (const shortcut& s : g_shortcuts) {
        if (s.key != key) continue;
        if (!pl::menu_item_enabled(s.menu, 0) || !pl::menu_item_enabled(s.menu, s.item)) return false;
        *menu = s.menu;
        *item = s.item;
        return true;
    }
    return false;
}

void mn_menus_enable_all()
{
    for (int16_t menu : pl::menu_bar_menus()) pl::menu_item_enable(menu, 0, true);
}

void mn_test_reset()
{
    g_shortcuts.clear();
}
