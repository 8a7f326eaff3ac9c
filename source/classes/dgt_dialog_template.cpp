/*
 * Reads dialog items straight out of a template's resource block. The block starts with a 16-bit
 * word holding the item count minus 1, and the items follow one after another with varying
 * lengths, so an item is found by walking from the first. The count and the item lookup both rest
 * on that walk, which checks the block's size before it reads an item's fields.
 */
#include "dgt_dialog_template.h"

#include <cstring>

#include "en_environment.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "tv_types.h"

namespace {

constexpr int32_t kDgtItemHead = 4 + 8 + 1 + 1;  // reserved word, rectangle, type, length

// Copies the bytes because the field's address need not be aligned for an int16_t; the value is
// taken in the machine's own byte order.
int16_t dgt_read16(const char* at)
{
    int16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// The offset of item `item` (from 1) in the block, -1 when it is not wholly inside.
int32_t dgt_item_offset(char** handle, int16_t item)
{
    const int32_t size = mm_handle_size_get_f(handle);
    int32_t offset = 2;
    for (int16_t i = 1;; ++i) {
        if (offset + kDgtItemHead > size) return -1;
        const int32_t length = uint8_t((*handle)[offset + 13]);
        // Data of odd length is followed by a pad byte: an item at offset 2 with 5 bytes of data
        // puts the next at 2 + 14 + 5 + 1 = 22. The size check below leaves the pad out, so the
        // last item may end without one.
        const int32_t next = offset + kDgtItemHead + length + (length % 2);
        if (offset + kDgtItemHead + length > size) return -1;
        if (i == item) return offset;
        offset = next;
    }
}

bool dgt_is_text_type(int16_t type)
{
    return type == DGT_ITEM_BUTTON || type == DGT_ITEM_CHECK_BOX || type == DGT_ITEM_RADIO_BUTTON ||
           type == DGT_ITEM_STATIC_TEXT || type == DGT_ITEM_EDIT_TEXT;
}

} // namespace

char** dgt_dialog_template_load_f(int16_t id)
{
    return rm_get_resource_f(fourcc("DITL"), id);
}

void dgt_dialog_template_unload_f(char** handle)
{
    if (handle) mm_handle_dispose(handle);
}

int16_t dgt_dialog_template_item_count_get_f(char** handle)
{
    if (!handle || mm_handle_size_get_f(handle) < 2) return 0;
    // Finding the last item is enough to check the block, since the walk passes through all the
    // items before it.
    const int16_t count = int16_t(dgt_read16(*handle) + 1);
    // A count the block cannot hold is a damaged template: it has no items.
    if (count <= 0 || dgt_item_offset(handle, count) < 0) return 0;
    return count;
}

uint8_t dgt_dialog_template_item_get_f(char** handle, int16_t item, gm_2d_rect_type* rect, char* text,
                                       int16_t* type)
{
    if (!handle || item < 1 || item > dgt_dialog_template_item_count_get_f(handle)) return 0;
    const int32_t offset = dgt_item_offset(handle, item);
    if (offset < 0) return 0;
    const char* at = *handle + offset;
    const int16_t item_type = int16_t(uint8_t(at[12]) & ~DGT_ITEM_DISABLED_BIT);
    if (type) *type = item_type;
    if (rect) {
        // The cast drops the fraction: 5 at a scale of 1.5 becomes 7.
        rect->top = int16_t(float(dgt_read16(at + 4)) * en_dialog_item_scale_y);
        rect->left = int16_t(float(dgt_read16(at + 6)) * en_dialog_item_scale_x);
        rect->bottom = int16_t(float(dgt_read16(at + 8)) * en_dialog_item_scale_y);
        rect->right = int16_t(float(dgt_read16(at + 10)) * en_dialog_item_scale_x);
    }
    if (text) {
        const int32_t length = uint8_t(at[13]);
        // A group box's data is its title.
        if (dgt_is_text_type(item_type) || item_type == DGT_ITEM_BORDER) {
            std::memcpy(text, at + kDgtItemHead, size_t(length));
            text[length] = 0;
        } else {
            // The id's bytes are handed over in block order, with 0 for a byte the item lacks, and
            // no terminator is added.
            text[0] = length > 0 ? at[kDgtItemHead] : 0;
            text[1] = length > 1 ? at[kDgtItemHead + 1] : 0;
        }
    }
    return 1;
}
