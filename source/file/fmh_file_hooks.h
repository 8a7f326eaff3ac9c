// Hooks of the file layer: the icons, menus, dialogs and alerts it asks of the
// shell and the documents above it. A null member means "not installed"; each says
// what the file layer does then.
#pragma once

#include <cstdint>

struct FM_FILE_IDENTIFIER_TYPE;

struct fmh_hooks_type {
    // A new icon record for the program's icon resource of that id, held by the caller
    // until the program ends. Not installed: null (no icon).
    void* (*icon_get)(int32_t icon_id);
    // Menus: delete every item after `keep`; append an item; enable an item (0: the
    // whole menu); show an icon (null: none) in an item. Not installed: the caller
    // logs that the menu was not built.
    void (*menu_chop)(int16_t menu, int16_t keep);
    void (*menu_item_append)(int16_t menu, const char* text);
    void (*menu_item_enable_set)(int16_t menu, int16_t item, uint8_t enable);
    void (*menu_item_icon_set)(int16_t menu, int16_t item, void* icon);
    // A centred modeless dialog whose texts show `parameter` as parameter 0; true when
    // shown. Polling takes one pending event and answers the item clicked in that
    // dialog, 0 for any other event or none. Not installed: not shown, polls answer 0.
    uint8_t (*modeless_dialog_show)(int16_t dialog_id, const char* parameter);
    int16_t (*modeless_dialog_poll)(int16_t dialog_id);
    void (*modeless_dialog_dispose)(int16_t dialog_id);
    // A caution alert whose texts show `parameter` as parameter 0; the button hit.
    // Not installed: the caller logs its message and takes it as no button (0).
    int16_t (*caution_alert)(int16_t alert_id, const char* parameter);
    // The open dialog for any file, with an empty prompt; true with the chosen file's
    // identifier in `chosen`. Not installed: the caller logs, and nothing is chosen.
    uint8_t (*any_file_choose)(FM_FILE_IDENTIFIER_TYPE* chosen);
};

inline fmh_hooks_type fmh_hooks = {};

// Forgets every installed hook (tests).
inline void fmh_hooks_reset()
{
    fmh_hooks = fmh_hooks_type{};
}
