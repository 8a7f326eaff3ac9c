// The dialog item functions through which a filter, built in or in a plug-in, reaches
// the items of its option panel. Each takes the panel handed to the filter in messages
// 1, 2 and 4 and an item number of the panel's own template (the first item is 1). An
// item number the panel lacks gives 0, -1 or false and changes nothing. Texts travel as
// C strings cut to PDM_TEXT_SIZE bytes with the terminator, never inside a character;
// numbers are read and written in the C locale whatever the user's locale.
#pragma once

#include <cstdint>

class bdv_border_view;

// Bytes of a text buffer, the terminator included.
constexpr int16_t PDM_TEXT_SIZE = 256;

void pdm_item_value_set(void* panel, int16_t item, int32_t value);
int32_t pdm_item_value_get_f(void* panel, int16_t item);
void pdm_item_str_set(void* panel, int16_t item, const char* text);
// `text` holds PDM_TEXT_SIZE bytes; a missing item leaves it untouched.
void pdm_item_str_get(void* panel, int16_t item, char* text);
void pdm_item_long_set(void* panel, int16_t item, int32_t value);
// True when the item's text is a whole number (an optional sign and digits) that fits;
// only then is `value` written.
uint8_t pdm_item_long_get_f(void* panel, int16_t item, int32_t* value);
void pdm_item_float_set(void* panel, int16_t item, float value, int16_t decimals);
// Converts the item's text as a decimal number and stores the value of its longest
// leading number (0 when none) even when the text was not wholly valid; true only when
// it was. A missing item answers false and leaves `value` untouched.
uint8_t pdm_item_float_get_f(void* panel, int16_t item, float* value);
void pdm_item_show(void* panel, int16_t item);
void pdm_item_hide(void* panel, int16_t item);
void pdm_item_group_show(void* panel, int16_t first, int16_t last);
void pdm_item_group_hide(void* panel, int16_t first, int16_t last);
void pdm_item_enable_change(void* panel, int16_t item, uint8_t enable);
// Gives the item the keyboard focus; the two numbers are not used.
void pdm_item_select_set(void* panel, int16_t item, int16_t unused_a, int16_t unused_b);
// Appends a row to the item's combo box: the new row count; -1 without such a combo box.
int32_t pdm_item_string_append(void* panel, int16_t item, const char* text);
// Empties the item's combo box, or makes one from the panel's template item when the
// panel has no such item yet.
void pdm_item_combo_box_create(void* panel, int16_t item, int32_t unused, uint8_t flag_a, uint8_t flag_b);
// A border with item number `id` around items first to last, titled with entry `index`
// of string list `list` (untitled for a list below 1); null when it could not be made.
bdv_border_view* pdm_item_group_border_create_f(void* panel, int16_t id, int16_t first, int16_t last, int16_t list,
                                                int16_t index);

// Makes these functions the option-panel hooks of the built-in preference pages.
void pdm_panel_hooks_install();
