// The four built-in preference pages and their registration as filters of the
// preference kind. Each page reads and writes its settings in the directory the
// dialog was opened on; the panel's items are reached through the dialog's hooks.
#include "pff_preference_filters.h"

#include <cmath>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "dch_document_hooks.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

// The window kinds whose names label the windows page's boxes.
constexpr int16_t kWindowKindTimeline = 4;
constexpr int16_t kWindowKindBody = 1;

constexpr double kUnitsFeet = 3.3;
constexpr double kUnitsMetres = 1.0;
constexpr double kUnitsTolerance = 1e-4;

struct page_type {
    uint32_t format;
    int16_t name_id;
    int16_t resource_id;   // the page's icon and its option-panel template
    dch_filter_entry_type entry;
};

const page_type kPages[] = {
    {fourcc("GENE"), RSC_TEXT_PREFERENCE_PAGE_GENERAL, RSC_PREFERENCE_PAGE_GENERAL, &pff_preference_filter_general_f},
    {fourcc("UNIT"), RSC_TEXT_PREFERENCE_PAGE_UNITS, RSC_PREFERENCE_PAGE_UNITS, &pff_preference_filter_units_f},
    {fourcc("WIND"), RSC_TEXT_PREFERENCE_PAGE_WINDOWS, RSC_PREFERENCE_PAGE_WINDOWS, &pff_preference_filter_windows_f},
    {fourcc("jsmd"), RSC_TEXT_PREFERENCE_PAGE_JOINT_NAMES, RSC_PREFERENCE_PAGE_JOINT_NAMES,
     &pff_preference_filter_joint_names_f},
};

// Without the panel's hooks a page can neither show nor read its items: it then
// leaves everything to the dialog and changes nothing.
bool panel_reachable()
{
    return dch_hooks.panel_item_value_set && dch_hooks.panel_item_value_get && dch_hooks.panel_item_str_set;
}

DT_DATA_HEADER_TYPE_STRUCT** options_directory(intptr_t options)
{
    auto directory = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(options);
    return directory ? directory : pf_preferences_directory_hndl_get_f();
}

// The general preferences record of the directory; null when missing or shorter than
// the fields the pages edit.
PF_PREFERENCES_TYPE* page_general_record(intptr_t options)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = options_directory(options);
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(directory, DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<PF_PREFERENCES_TYPE*>(*record);
}

// The offset from the first item of the hit item, -1 when none was hit.
int32_t hit_offset(intptr_t first_item, intptr_t hit_item)
{
    auto hit = reinterpret_cast<const int16_t*>(hit_item);
    if (!hit) return -1;
    return int32_t(*hit) - int32_t(int16_t(first_item));
}

void item_value_set(intptr_t panel, intptr_t first_item, int32_t offset, int32_t value)
{
    dch_hooks.panel_item_value_set(reinterpret_cast<void*>(panel), int16_t(int16_t(first_item) + offset), value);
}

int32_t item_value_get(intptr_t panel, intptr_t first_item, int32_t offset)
{
    return dch_hooks.panel_item_value_get(reinterpret_cast<void*>(panel), int16_t(int16_t(first_item) + offset));
}

void item_text_set_to_window_kind(intptr_t panel, intptr_t first_item, int32_t offset, int16_t window_kind)
{
    char name[ST_STRING_SIZE] = "";
    if (dch_hooks.window_kind_name_get) dch_hooks.window_kind_name_get(window_kind, name);
    dch_hooks.panel_item_str_set(reinterpret_cast<void*>(panel), int16_t(int16_t(first_item) + offset), name);
}

// The joint-menu display record of the directory, made and appended when missing.
DT_DATA_DIRECTORY_TYPE_STRUCT** joint_menu_display_record(intptr_t options)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = options_directory(options);
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(directory, PFF_JOINT_MENU_DISPLAY_KIND);
    if (record) return record;
    DT_DATA_DIRECTORY_TYPE_STRUCT** made = dt_data_directory_create_f(PFF_JOINT_MENU_DISPLAY_KIND);
    if (!made) return nullptr;
    int32_t at = dt_data_element_count_get_f(directory);
    if (dt_data_element_hndl_insert_e(directory, made, at)) {
        dt_data_dispose(made);
        return nullptr;
    }
    return made;
}

} // namespace

void pff_preference_filters_register()
{
    if (!dch_hooks.filter_format_register) {
        em_log_printf("No filter registry is installed: the preference pages are not registered");
        return;
    }
    for (const page_type& page : kPages) {
        char name[ST_STRING_SIZE];
        if (!st_string_get_f(name, page.name_id)) name[0] = 0;
        void* filter = dch_hooks.filter_format_register(PFF_FILTER_KIND_PREFERENCES, int32_t(page.format), 0,
                                                       page.resource_id, name, page.entry, page.resource_id, 0,
                                                       nullptr);
        if (!filter) {
            em_log_printf("The preference page \"%s\" could not be registered", name);
            return;
        }
    }
}

int32_t pff_preference_filter_general_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                        intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t)
{
    if (selector != PFF_SELECTOR_ITEMS_SET && selector != PFF_SELECTOR_ITEM_HIT) return PFF_NOT_HANDLED;
    PF_PREFERENCES_TYPE* preferences = page_general_record(options);
    if (!preferences || !panel_reachable()) return PFF_NOT_HANDLED;
    if (selector == PFF_SELECTOR_ITEM_HIT) {
        int32_t k = hit_offset(first_item, hit_item);
        if (k >= 0 && k <= 2) preferences->close_animations_on_open_and_create = int16_t(k);
    }
    int16_t value = preferences->close_animations_on_open_and_create;
    for (int32_t k = 0; k <= 2; ++k) item_value_set(panel, first_item, k, value == k ? 1 : 0);
    return PFF_HANDLED;
}

int32_t pff_preference_filter_units_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                      intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t)
{
    if (selector != PFF_SELECTOR_ITEMS_SET && selector != PFF_SELECTOR_ITEM_HIT) return PFF_NOT_HANDLED;
    PF_PREFERENCES_TYPE* preferences = page_general_record(options);
    if (!preferences || !panel_reachable()) return PFF_NOT_HANDLED;
    if (selector == PFF_SELECTOR_ITEM_HIT) {
        int32_t k = hit_offset(first_item, hit_item);
        if (k == 0) preferences->units = kUnitsMetres;
        if (k == 1) preferences->units = kUnitsFeet;
    }
    bool feet = std::fabs(preferences->units - kUnitsFeet) <= kUnitsTolerance;
    item_value_set(panel, first_item, 0, feet ? 0 : 1);
    item_value_set(panel, first_item, 1, feet ? 1 : 0);
    return PFF_HANDLED;
}

int32_t pff_preference_filter_windows_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                        intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t)
{
    if (selector != PFF_SELECTOR_ITEMS_SET && selector != PFF_SELECTOR_ITEM_HIT) return PFF_NOT_HANDLED;
    PF_PREFERENCES_TYPE* preferences = page_general_record(options);
    if (!preferences || !panel_reachable()) return PFF_NOT_HANDLED;
    // The five boxes in item order. Packed fields are reached through the record, never
    // through pointers to them.
    auto flag_get = [&](int32_t k) -> uint8_t {
        switch (k) {
        case 0: return preferences->stage;
        case 1: return preferences->timeline;
        case 2: return preferences->edit_body;
        case 3: return preferences->edit_palette;
        default: return preferences->palette_edit_body;
        }
    };
    auto flag_set = [&](int32_t k, uint8_t value) {
        switch (k) {
        case 0: preferences->stage = value; break;
        case 1: preferences->timeline = value; break;
        case 2: preferences->edit_body = value; break;
        case 3: preferences->edit_palette = value; break;
        default: preferences->palette_edit_body = value; break;
        }
    };
    if (selector == PFF_SELECTOR_ITEM_HIT) {
        int32_t k = hit_offset(first_item, hit_item);
        if (k >= 0 && k <= 4) flag_set(k, flag_get(k) ? 0 : 1);
        // The dialog turns the box over itself.
        return PFF_NOT_HANDLED;
    }
    item_text_set_to_window_kind(panel, first_item, 1, kWindowKindTimeline);
    item_text_set_to_window_kind(panel, first_item, 2, kWindowKindBody);
    item_text_set_to_window_kind(panel, first_item, 4, kWindowKindBody);
    for (int32_t k = 0; k <= 4; ++k) item_value_set(panel, first_item, k, flag_get(k) ? 1 : 0);
    return PFF_HANDLED;
}

int32_t pff_preference_filter_joint_names_f(int32_t selector, intptr_t options, intptr_t panel,
                                            intptr_t first_item, intptr_t hit_item, intptr_t, intptr_t, intptr_t,
                                            intptr_t)
{
    if (!panel_reachable()) return PFF_NOT_HANDLED;
    DT_DATA_DIRECTORY_TYPE_STRUCT** display = joint_menu_display_record(options);
    if (!display) return PFF_NOT_HANDLED;
    if (selector == PFF_SELECTOR_ITEM_HIT) {
        int32_t k = hit_offset(first_item, hit_item);
        // The dialog turns the box over after this answer, so what the user sees
        // afterwards is the opposite of the box's value now: that is what is kept.
        if (k >= 0 && k <= 2)
            dtv_data_variable_char_set_f(display, k + 1, item_value_get(panel, first_item, k) ? 0 : 1);
        return PFF_NOT_HANDLED;
    }
    if (selector != PFF_SELECTOR_ITEMS_SET) return PFF_NOT_HANDLED;
    for (int32_t k = 0; k <= 2; ++k)
        item_value_set(panel, first_item, k, dtv_data_variable_char_get_f(display, k + 1, 1));
    return PFF_HANDLED;
}
