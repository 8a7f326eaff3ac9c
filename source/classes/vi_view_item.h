// The procedural interface of the older items: an item is addressed by (window index,
// item id), and an item kind may have a message table (vwo_view_window_old.h) that
// gives items without a class of their own their behaviour.
#pragma once

#include <cstdint>

#include "fr_fraction.h"
#include "vic_view_item_class.h"
#include "vwo_view_window_old.h"

class ve_view_class;

// The item directory: item kinds 0, 3, 6, 7, 8, 9, 10, 11, 12, 14, 18, 22, 24, 25,
// 26, 27, ended by kind -1 without a table. Tables are FN_TABLE_RECORD_TYPE arrays
// ended by number -1 whose functions are vi_item_function_type handlers; their owners
// install them (false for a kind the directory does not list).
extern FN_DIRECTORY_RECORD_TYPE vit_function_directory[];
bool vi_function_table_set(int16_t item_kind, const FN_TABLE_RECORD_TYPE* table);
vi_item_function_type vi_item_function_get_f(int16_t item_kind, int16_t message);
// Whether the item kind has a row in the directory.
bool vi_item_kind_listed_f(int16_t item_kind);

// The window's first direct child with that item id; null when the window or the
// child is missing.
ve_view_class* vi_view_item_hndl_get_f(int32_t window_index, int16_t item_id);
// Message 0 redraws the item with the block's draw flag; any other message goes to the
// handler of the item's kind, if any, with the item pushed as current view around the
// call (pushed also when there is no handler). Nothing when the item is missing.
void vi_view_item_send(int32_t window_index, int16_t item_id, int16_t message, void* block);

int16_t vi_view_item_id_get_f(ve_view_class* item);
int16_t vi_view_item_kind_get_f(ve_view_class* item);
// The position among its parent's children; -1 for no item.
int32_t vi_view_item_index_get_f(ve_view_class* item);
// Redraws the item (update(all)).
void vi_view_item_draw(ve_view_class* item, uint8_t all);
// Messages 19 and 18 of the item's kind: nothing, respectively 0, without a handler or
// (for get) without an item.
void vi_view_item_value_set(ve_view_class* item, int32_t value);
int32_t vi_view_item_value_get_f(ve_view_class* item);

// The item's own flags and user-data word.
uint8_t vi_view_item_visable_get_f(ve_view_class* item);
uint8_t vi_view_item_enabled_get_f(ve_view_class* item);
uint8_t vi_view_item_active_get_f(ve_view_class* item);
void vi_view_item_active_set(ve_view_class* item, uint8_t active);
void vi_view_item_user_data_set(ve_view_class* item, int32_t data);
int32_t vi_view_item_user_data_get_f(ve_view_class* item);
// The data id of the item's parent (the window index for an item placed directly in a
// window), and that window's document id; -1 without them.
int32_t vi_view_item_owner_window_id_get_f(ve_view_class* item);
int32_t vi_view_item_document_id_get_f(ve_view_class* item);

// Forward the view operation of the same meaning (nothing for a null item).
void vi_view_item_bounds_get(ve_view_class* item, gm_2d_rect_type* rect);
void vi_view_item_origin_get(ve_view_class* item, int16_t* h, int16_t* v);
void vi_view_item_activate(ve_view_class* item);
void vi_view_item_deactivate(ve_view_class* item);
void vi_view_item_bounds_calc(ve_view_class* item);
void vi_view_item_clear(ve_view_class* item, gm_2d_rect_type* rect);
void vi_view_item_click(ve_view_class* item, gm_2d_point_type* point, int32_t modifiers, int32_t when);
void vi_view_item_color_set(ve_view_class* item);
void vi_view_item_cursor_set(ve_view_class* item, gm_2d_point_type* point, int32_t modifiers, int32_t when);
void vi_view_item_dispose(ve_view_class* item);
void vi_view_item_enable_set(ve_view_class* item, uint8_t enable);
void vi_view_item_hide(ve_view_class* item);
void vi_view_item_show(ve_view_class* item);
void vi_view_item_idle(ve_view_class* item);
void vi_view_item_resize(ve_view_class* item);
void vi_view_item_touch(ve_view_class* item, gm_2d_rect_type* rect);
void vi_view_item_untouch(ve_view_class* item, gm_2d_rect_type* rect);
// The character is given both as character and as key code; 0 for a null item.
uint8_t vi_view_item_key(ve_view_class* item, int32_t character, int32_t modifiers, int32_t when);
// Sets the item's idle time and wants-idle flag, then lets its parent recompute its
// own flag.
void vi_view_item_idle_set(ve_view_class* item, int32_t time);
// Clears the wants-idle flag, then lets the item's window recompute.
void vi_view_item_idle_clear(ve_view_class* item);

// The item-class words and operations, addressed through the item pointer. For a view
// that is not an item (or null) the setters do nothing and the getters answer the
// neutral value: data 0, owner item id -1, command -1, empty title, scroll value 0,
// and 2 (no scroll information) from the scroll value changers.
void vi_view_item_data_set(ve_view_class* item, int32_t data);
int32_t vi_view_item_data_get_f(ve_view_class* item);
void vi_view_item_owner_item_set(ve_view_class* item, int16_t owner_item_id);
int16_t vi_view_item_owner_item_get_f(ve_view_class* item);
void vi_view_item_command_set(ve_view_class* item, int16_t command);
int16_t vi_view_item_command_get_f(ve_view_class* item);
void vi_view_item_title_get(ve_view_class* item, char* title);
void vi_view_item_scroll(ve_view_class* item);
void vi_view_item_track(ve_view_class* item, gm_2d_point_type* point);
int32_t vi_item_scroll_value_get_f(ve_view_class* item, int16_t axis);
uint8_t vi_item_scroll_value_set_f(ve_view_class* item, int16_t axis, int32_t value);
uint8_t vi_item_scroll_value_add_f(ve_view_class* item, int16_t axis, int32_t delta);
void vi_item_scroll_min_set(ve_view_class* item, int16_t axis, int32_t min);
void vi_item_scroll_max_set(ve_view_class* item, int16_t axis, int32_t count);
void vi_item_scroll_increment_set(ve_view_class* item, int16_t axis, int32_t increment);
// Forwards scroll_initialize_e with the first six shorts and the first four longs (the
// others are accepted and not used); whether an error is pending. A view that is not
// an item gets an error.
uint8_t vi_view_item_scroll_initialize_e(ve_view_class* item, int16_t bar_id, int16_t axis, int16_t top,
                                         int16_t left, int16_t bottom, int16_t right, int16_t unused_1,
                                         int16_t unused_2, int32_t min, int32_t max, int32_t value,
                                         int32_t increment, int32_t unused_3);

// The item's platform data word (nothing here reads it); 0 for a view that is not an item.
void vi_view_item_machine_data_set(ve_view_class* item, int32_t data);
int32_t vi_view_item_machine_data_get_f(ve_view_class* item);
// The item's action function: stored, and called with the item (its answer; 0 when none
// is set or the view is not an item).
void vi_view_item_action_set(ve_view_class* item, vic_view_item_class::vic_action_function_type function);
int32_t vi_view_item_action_do(ve_view_class* item);
// The item's two maxima, then its relative bounds (the old and the new area invalidated).
void vi_view_item_bounds_set(ve_view_class* item, int16_t top, int16_t left, int16_t bottom, int16_t right,
                             int16_t max_h, int16_t max_v);
// An old item (its behaviour from its kind's message table) placed directly in the
// window; the two maxima and the three flags are accepted and not used. Null, with the
// error pending, on failure or without the window.
ve_view_class* vi_view_item_create_f(int32_t window_index, int16_t item_id, int16_t item_kind, int16_t top,
                                     int16_t left, int16_t bottom, int16_t right, int16_t max_h, int16_t max_v,
                                     uint8_t flag_1, uint8_t flag_2, uint8_t flag_3, int32_t user_data,
                                     const char* title);

// The current-view stack seen from the older code.
void vi_current_item_push_set(ve_view_class* item);
void vi_current_item_pop();
ve_view_class* vi_current_item_get_f();
// With a current view: the fill pattern and line style `pattern`, aligned to that view's
// origin; nothing without one.
void vi_current_item_pattern_set(int16_t pattern);

// Forgets installed item tables (tests).
void vi_view_item_test_reset();
