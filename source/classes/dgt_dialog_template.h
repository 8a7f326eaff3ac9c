// Dialog-item templates ('DITL' resources): the item lists from which dialogs, panels
// and windows create their items. Items are numbered from 1; each has a rectangle
// (scaled by the dialog item scale factors of the start-up), a type and a text (types
// 4, 5, 6, 8 and 16) or a resource id.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Item types.
enum : int16_t {
    DGT_ITEM_BUTTON = 4,
    DGT_ITEM_CHECK_BOX = 5,
    DGT_ITEM_RADIO_BUTTON = 6,
    DGT_ITEM_STATIC_TEXT = 8,
    DGT_ITEM_EDIT_TEXT = 16,
    DGT_ITEM_BORDER = 67,
};
constexpr uint8_t DGT_ITEM_DISABLED_BIT = 0x80;

// The template resource `id`, kept until unloaded; null (the resource error posted)
// when there is none.
char** dgt_dialog_template_load_f(int16_t id);
void dgt_dialog_template_unload_f(char** handle);
// The number of items; 0 for a null handle or a damaged block.
int16_t dgt_dialog_template_item_count_get_f(char** handle);
// Item `item`: its type without the disabled bit, its scaled rectangle, and for the
// text types its text (at most 255 bytes and a zero; `text` holds 256), else its
// resource id in the first two bytes of `text`. False for a null handle, an item
// outside 1 .. count, or an item that runs past the end of the block.
uint8_t dgt_dialog_template_item_get_f(char** handle, int16_t item, gm_2d_rect_type* rect, char* text,
                                       int16_t* type);
