/*
 * Gives filters access to the items of their option panel through plain functions that take an
 * untyped panel pointer and an item number. Nearly all of them go through panel_of and item_of,
 * which turn a null panel or an unknown number into null, so that the call does nothing or returns
 * its failure value. Texts pass through local buffers of PDM_TEXT_SIZE bytes in both directions,
 * and whole numbers are parsed here under strict rules. pdm_panel_hooks_install hands three of the
 * functions to the document hooks.
 */
#include "pdm_dialog_items.h"

#include <cstring>

#include "bdv_border_view.h"
#include "fpc_filter_panel.h"
#include "dch_document_hooks.h"
#include "pmc_popup_menu.h"
#include "st_strings.h"

namespace {

// The panel as the filter was handed it: always a format's option panel.
ven_view_enclosure_class* panel_of(void* panel)
{
    // A void pointer carries no type to check, so the cast must name the very class the pointer
    // was made from. The conversion to the enclosure base happens afterwards, on the typed
    // pointer.
    return panel ? static_cast<fpc_filter_panel_class*>(panel) : nullptr;
}

ve_view_class* item_of(void* panel, int16_t item)
{
    ven_view_enclosure_class* p = panel_of(panel);
    return p ? p->child_find_f(item) : nullptr;
}

cmb_combo_box_class* combo_of(void* panel, int16_t item)
{
    // The dynamic_cast yields null both for a missing item and for an item of another class, so
    // callers need one test only.
    return dynamic_cast<cmb_combo_box_class*>(item_of(panel, item));
}

// The item's text, cut to PDM_TEXT_SIZE bytes; false for a missing item.
bool item_text_get(void* panel, int16_t item, char* text)
{
    // The text is emptied before the item is looked up, so the caller's buffer is a valid string
    // even when the answer is false.
    text[0] = 0;
    if (!item_of(panel, item)) return false;
    char read[PDM_TEXT_SIZE + 1] = {};
    panel_of(panel)->item_string_get(item, read, PDM_TEXT_SIZE + 1);
    st_str_copy_f(text, read, PDM_TEXT_SIZE);
    return true;
}

// A whole number: an optional sign and at least one digit, nothing else, within range.
bool whole_number_parse(const char* text, int32_t* value)
{
    // At most one sign is taken. "-" fails because no digit follows it, and "+-5" fails in the
    // loop at the second sign.
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!*p) return false;
    int64_t result = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        result = result * 10 + (*p - '0');
        // The limit is one above INT32_MAX so that the digits of -2147483648 get through; the test
        // after the sign is applied then refuses 2147483648 without a minus. Stopping here also
        // keeps a long row of digits from overflowing the 64-bit sum.
        if (result > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) result = -result;
    if (result > INT32_MAX || result < INT32_MIN) return false;
    *value = int32_t(result);
    return true;
}

} // namespace

void pdm_item_value_set(void* panel, int16_t item, int32_t value)
{
    if (item_of(panel, item)) panel_of(panel)->item_value_set_e(item, value);
}

int32_t pdm_item_value_get_f(void* panel, int16_t item)
{
    return item_of(panel, item) ? panel_of(panel)->item_value_get_f(item) : 0;
}

void pdm_item_str_set(void* panel, int16_t item, const char* text)
{
    if (!item_of(panel, item)) return;
    char cut[PDM_TEXT_SIZE];
    st_str_copy_f(cut, text, PDM_TEXT_SIZE);
    panel_of(panel)->item_string_set_e(item, cut);
}

void pdm_item_str_get(void* panel, int16_t item, char* text)
{
    // The item is tested here as well because item_text_get would empty the buffer for a missing
    // item, and this function must leave it untouched.
    if (!text || !item_of(panel, item)) return;
    item_text_get(panel, item, text);
}

void pdm_item_long_set(void* panel, int16_t item, int32_t value)
{
    if (item_of(panel, item)) panel_of(panel)->item_long_set_e(item, value);
}

uint8_t pdm_item_long_get_f(void* panel, int16_t item, int32_t* value)
{
    char text[PDM_TEXT_SIZE];
    if (!value || !item_text_get(panel, item, text)) return 0;
    return whole_number_parse(text, value) ? 1 : 0;
}

void pdm_item_float_set(void* panel, int16_t item, float value, int16_t decimals)
{
    if (!item_of(panel, item)) return;
    // The conversion function takes the number by pointer to double, so the float is widened into
    // a local first.
    const double v = value;
    char text[ST_STRING_SIZE];
    st_double_to_str_f(&v, 1, decimals, text);
    char cut[PDM_TEXT_SIZE];
    st_str_copy_f(cut, text, PDM_TEXT_SIZE);
    panel_of(panel)->item_string_set_e(item, cut);
}

uint8_t pdm_item_float_get_f(void* panel, int16_t item, float* value)
{
    char text[PDM_TEXT_SIZE];
    if (!value || !item_text_get(panel, item, text)) return 0;
    unsigned char valid = 0;
    *value = float(st_str_to_double_f(text, &valid));
    return valid ? 1 : 0;
}

void pdm_item_show(void* panel, int16_t item)
{
    if (item_of(panel, item)) panel_of(panel)->item_show(item);
}

void pdm_item_hide(void* panel, int16_t item)
{
    if (item_of(panel, item)) panel_of(panel)->item_hide(item);
}

void pdm_item_group_show(void* panel, int16_t first, int16_t last)
{
    // Only the panel is tested; the item numbers of the range are passed on unchecked by this
    // function.
    if (panel_of(panel)) panel_of(panel)->item_group_show(first, last);
}

void pdm_item_group_hide(void* panel, int16_t first, int16_t last)
{
    if (panel_of(panel)) panel_of(panel)->item_group_hide(first, last);
}

void pdm_item_enable_change(void* panel, int16_t item, uint8_t enable)
{
    if (item_of(panel, item)) panel_of(panel)->item_enable_change(item, enable);
}

void pdm_item_select_set(void* panel, int16_t item, int16_t, int16_t)
{
    if (ve_view_class* view = item_of(panel, item)) view->keyboard_focus_set_f();
}

int32_t pdm_item_string_append(void* panel, int16_t item, const char* text)
{
    cmb_combo_box_class* combo = combo_of(panel, item);
    if (!combo) return -1;
    char cut[PDM_TEXT_SIZE];
    st_str_copy_f(cut, text, PDM_TEXT_SIZE);
    return combo->row_append_string_f(cut);
}

// May be called again for the same item: an existing combo box is emptied and keeps its place and
// flags, since the remaining arguments are used only when one is made. An existing item of another
// class is left as it is.
void pdm_item_combo_box_create(void* panel, int16_t item, int32_t unused, uint8_t flag_a, uint8_t flag_b)
{
    ven_view_enclosure_class* p = panel_of(panel);
    if (!p) return;
    if (ve_view_class* existing = p->child_find_f(item)) {
        if (auto* combo = dynamic_cast<cmb_combo_box_class*>(existing)) combo->empty_list();
        return;
    }
    // The template item only gives the place: a filter's template may mark it with an
    // item of no kind of its own, which has no title.
    gm_2d_rect_type r;
    if (!p->template_item_bounds_get_f(item, &r)) return;
    cmb_combo_box_class::combo_box_create_f(p, item, r.top, r.left, r.bottom, r.right, unused, flag_a, flag_b);
}

bdv_border_view* pdm_item_group_border_create_f(void* panel, int16_t id, int16_t first, int16_t last, int16_t list,
                                                int16_t index)
{
    ven_view_enclosure_class* p = panel_of(panel);
    if (!p) return nullptr;
    // String lists count from 1 here, so a lower number means no title, and the overload that
    // takes the text itself gets an empty string.
    if (list < 1) {
        char untitled[1] = {0};
        return p->item_group_border_create_f(id, first, last, untitled);
    }
    return p->item_group_border_create_f(id, first, last, list, index);
}

void pdm_panel_hooks_install()
{
    dch_hooks.panel_item_value_set = &pdm_item_value_set;
    dch_hooks.panel_item_value_get = &pdm_item_value_get_f;
    dch_hooks.panel_item_str_set = &pdm_item_str_set;
}
