// Hooks of the documents layer: what its file dialogs, file previews, file displays
// and preference pages ask of the menus, filters, dialogs and views above it (menus
// it shares with the file layer go through fmh_hooks). A null member means "not
// installed"; each says what the documents do then.
#pragma once

#include <cstdint>

struct FM_FILE_IDENTIFIER_TYPE;
struct gm_2d_rect_type;

// The entry function of a filter: a selector and eight argument words that may carry
// addresses; 1 handled, 5 not handled (the caller's own handling then runs), other
// values as the selector defines them.
typedef int32_t (*dch_filter_entry_type)(int32_t selector, intptr_t w1, intptr_t w2, intptr_t w3, intptr_t w4,
                                         intptr_t w5, intptr_t w6, intptr_t w7, intptr_t w8);

struct dch_hooks_type {
    // The number of items of a menu; the item with that text (0: none); an item's text
    // (out: 256 bytes). Not installed: the platform's menu model answers.
    int16_t (*menu_item_count_get)(int16_t menu);
    int16_t (*menu_item_find)(int16_t menu, const char* text);
    void (*menu_item_string_get)(int16_t menu, int16_t item, char* out);
    // Filters (import and export plug-ins) of a filter kind: their number and the file
    // format of each. Not installed: there are none.
    int32_t (*filter_count_get)(int32_t filter_kind);
    int32_t (*filter_format_get_by_index)(int32_t filter_kind, int32_t index);
    // Registers a filter of a kind and format (first in the kind's table) with its
    // name, icon, entry function and option-panel template ids; the plug-in file is
    // null for a built-in filter. The filter's record, null when it was not registered.
    // Not installed: the caller logs that its filters were not registered.
    void* (*filter_format_register)(int32_t filter_kind, int32_t format, uint8_t in_plugin, int16_t icon_id,
                                    const char* name, dch_filter_entry_type entry, int16_t panel_id,
                                    int16_t second_panel_id, const FM_FILE_IDENTIFIER_TYPE* plugin_file);
    // Option panels of the filter-options dialog: set and read an item's value (radio
    // buttons, check boxes), set an item's text. Not installed: the option pages
    // answer "not handled" and change nothing.
    void (*panel_item_value_set)(void* panel, int16_t item, int32_t value);
    int32_t (*panel_item_value_get)(void* panel, int16_t item);
    void (*panel_item_str_set)(void* panel, int16_t item, const char* text);
    // The name of a window kind (out: 256 bytes). Not installed: empty.
    void (*window_kind_name_get)(int16_t window_kind, char* out);
    // Draws an icon record into a rectangle, unaligned and untransformed.
    // Not installed: nothing is drawn.
    void (*icon_draw)(void* icon, const gm_2d_rect_type* rect);
    // The application's name (out: 256 bytes). Not installed: the running program's name.
    void (*application_name_get)(char* out);
    // Whether the media framework runs (file previews are made with it). Not installed: no.
    uint8_t (*media_available)();
    // A preview of a view item: its drawing framed by its bounds, scaled to a thumbnail
    // of at most `max_size` pixels a side, as PNG bytes in a handle of the memory manager
    // that the caller disposes; null when it could not be made. Not installed: null.
    char** (*view_item_thumbnail_get)(void* view_item, int16_t max_size);
};

inline dch_hooks_type dch_hooks = {};

// Forgets every installed hook (tests).
inline void dch_hooks_reset()
{
    dch_hooks = dch_hooks_type{};
}
