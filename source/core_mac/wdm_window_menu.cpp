// The Window menu's window list and its choices, over the view-window registry
// reached through its hooks.
#include "wdm_window_menu.h"

#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "mn_menus.h"
#include "pl_window.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vwh_view_window_hooks.h"

uint8_t wdm_window_menu_build_flag = 0;
int16_t wdm_document_menu_array[DC_DOCUMENT_COUNT] = {};

namespace {

bool registry_walkable()
{
    return vwh_hooks.next_get && vwh_hooks.kind_get && vwh_hooks.document_get && vwh_hooks.layer_get;
}

int32_t next_window(int32_t after)
{
    return vwh_hooks.next_get(after);
}

int32_t document_of(int32_t index)
{
    return vwh_hooks.document_get(index);
}

bool listed_kind(int32_t index)
{
    int16_t kind = vwh_hooks.kind_get(index);
    return kind != WDM_KIND_CONTROL_PANEL && kind != WDM_KIND_UNLISTED;
}

bool document_slot_valid(int32_t document)
{
    return document >= 0 && document < DC_DOCUMENT_COUNT;
}

// The document's windows, front to back (every kind: a document's submenu lists all).
int32_t document_window_next(int32_t document, int32_t after)
{
    for (int32_t i = next_window(after); i != -1; i = next_window(i))
        if (document_of(i) == document) return i;
    return -1;
}

int32_t document_window_count(int32_t document)
{
    int32_t count = 0;
    for (int32_t i = document_window_next(document, -2); i != -1; i = document_window_next(document, i)) ++count;
    return count;
}

// Whether the window has an item of its own in the list: not of an unlisted kind, and
// either without document or the front-most window of its document.
bool window_listed(int32_t index)
{
    if (!listed_kind(index)) return false;
    int32_t document = document_of(index);
    return document == -1 || document_window_next(document, -2) == index;
}

std::string window_title(int32_t index)
{
    int32_t platform = vwh_hooks.platform_window_get ? vwh_hooks.platform_window_get(index) : 0;
    return platform ? pl::window_title(platform) : std::string();
}

bool front_of_its_layer(int32_t index)
{
    if (!vwh_hooks.front_window_find) return false;
    return vwh_hooks.front_window_find(-1, vwh_hooks.layer_get(index), 0) == index;
}

// Makes (or reuses) the document's submenu and fills it with its windows; false when
// no menu number is free.
bool document_submenu_fill(int32_t document, int16_t item)
{
    int16_t& submenu = wdm_document_menu_array[document];
    char name[256];
    dc_document_name_get(document, name);
    if (submenu == 0 || !pl::menu_exists(submenu)) {
        int16_t errors = em_error_count_get_f();
        submenu = mn_menu_create(name);
        if (submenu == 0) {
            // A full menu list costs the document its submenu, nothing more.
            em_error_count_set(errors);
            return false;
        }
        cm_menu_command_function_set(submenu, wdm_document_window_command_function_f);
    }
    mn_menu_chop(submenu, 0);
    char all[256];
    mn_item_append(submenu, st_string_get_f(all, RSC_TEXT_WINDOW_MENU_DOCUMENT_ALL));
    for (int32_t i = document_window_next(document, -2); i != -1; i = document_window_next(document, i))
        mn_item_append(submenu, window_title(i).c_str());
    mn_item_submenu_set(MN_MENU_ID_WINDOW, item, submenu);
    return true;
}

} // namespace

void wdm_window_menu_build()
{
    wdm_window_menu_build_flag = 1;
}

void wdm_window_menu_build_do()
{
    if (!wdm_window_menu_build_flag) return;
    wdm_window_menu_build_flag = 0;
    cm_menu_command_function_set(MN_MENU_ID_WINDOW, wdm_window_command_function_f);
    if (!pl::menu_exists(MN_MENU_ID_WINDOW)) return;
    mn_menu_chop(MN_MENU_ID_WINDOW, WDM_FIXED_ITEM_COUNT);
    if (registry_walkable()) {
        bool first = true;
        for (int32_t i = next_window(-2); i != -1; i = next_window(i)) {
            if (!window_listed(i)) continue;
            if (first) {
                mn_item_separator_append(MN_MENU_ID_WINDOW);
                first = false;
            }
            int32_t document = document_of(i);
            bool several = document != -1 && document_window_count(document) > 1;
            if (several) {
                char name[256];
                mn_item_append(MN_MENU_ID_WINDOW, dc_document_name_get(document, name));
            } else {
                mn_item_append(MN_MENU_ID_WINDOW, window_title(i).c_str());
            }
            int16_t item = mn_menu_item_count_get_f(MN_MENU_ID_WINDOW);
            mn_item_check(MN_MENU_ID_WINDOW, item, front_of_its_layer(i) ? 1 : 0);
            if (several && (!document_slot_valid(document) || !document_submenu_fill(document, item))) break;
        }
    }
    mn_item_enable_set(MN_MENU_ID_WINDOW, mn_menu_item_count_get_f(MN_MENU_ID_WINDOW), 1);
}

uint8_t wdm_window_command_function_f(int16_t menu, int16_t item, char mode)
{
    (void)menu;
    if (mode == CM_MODE_ENABLE) {
        mn_item_enable_set(MN_MENU_ID_WINDOW, 0, 1);
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (item < WDM_FIRST_WINDOW_ITEM) return 0;
    if (!registry_walkable()) return 1;
    int16_t wanted = int16_t(item - WDM_FIRST_WINDOW_ITEM + 1);
    for (int32_t i = next_window(-2); i != -1; i = next_window(i)) {
        if (!window_listed(i)) continue;
        if (--wanted > 0) continue;
        int32_t document = document_of(i);
        if (document != -1 && document_window_count(document) > 1)
            wdm_document_select(document);
        else if (vwh_hooks.select)
            vwh_hooks.select(i);
        break;
    }
    return 1;
}

uint8_t wdm_document_window_command_function_f(int16_t menu, int16_t item, char mode)
{
    if (mode == CM_MODE_ENABLE) {
        // A modal window greys every menu while it is up; the document's submenu comes
        // back with the enable pass after it, or its windows could no longer be reached.
        mn_item_enable_set(menu, 0, 1);
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (menu == 0 || !registry_walkable()) return 1;
    for (int32_t document = 0; document < DC_DOCUMENT_COUNT; ++document) {
        if (wdm_document_menu_array[document] != menu) continue;
        if (item == 1) {
            wdm_document_select(document);
        } else if (item >= 2) {
            int32_t i = document_window_next(document, -2);
            for (int16_t k = 2; k < item && i != -1; ++k) i = document_window_next(document, i);
            if (i != -1 && vwh_hooks.select) vwh_hooks.select(i);
        }
        break;
    }
    return 1;
}

void wdm_document_select(int32_t document)
{
    if (!registry_walkable()) return;
    if (vwh_hooks.document_front_window_find && vwh_hooks.select) {
        int32_t floating = vwh_hooks.document_front_window_find(document, WDM_LAYER_FLOATING);
        if (floating != -1) vwh_hooks.select(floating);
    }
    wdm_next_document_window_activate(document, -2);
}

void wdm_next_document_window_activate(int32_t document, int32_t window)
{
    if (!registry_walkable() || !vwh_hooks.select) return;
    int32_t next = document_window_next(document, window);
    if (next == -1) return;
    // Deepest first: selecting on the way back leaves the front-most in front, and
    // the rest behind it in their previous order.
    wdm_next_document_window_activate(document, next);
    if (vwh_hooks.layer_get(next) == VW_LAYER_DOCUMENT) vwh_hooks.select(next);
}

void wdm_test_reset()
{
    wdm_window_menu_build_flag = 0;
    std::memset(wdm_document_menu_array, 0, sizeof wdm_document_menu_array);
}
