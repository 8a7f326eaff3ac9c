// The window registry: 70 slots of window objects, addressed from outside the view
// framework by window index (the slot number, 0 to 69; -1 means no window). It offers
// a flat interface over the windows' operations per index, the searches by document,
// window kind and layer (in slot order or on-screen order front to back), the upkeep
// of layering and activation that the event loop runs after every pass, the idle
// dispatch, the creation of windows by window kind from the kind tables, and the
// hiding and showing of whole window kinds.
//
// Unless noted, an index without a window makes a call do nothing and answer the
// neutral value (null, 0 or -1). Kinds are checked against the kind table: a kind
// outside 0..41 creates nothing and hides or shows nothing.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "gm_graphic_mgr.h"
#include "rsc_resource_ids.h"
#include "vw_redraw_interrupt.h"

class vwc_view_window_class;
class ve_view_class;
struct FM_FILE_IDENTIFIER_TYPE;
struct DT_DATA_HEADER_TYPE_STRUCT;

constexpr int32_t VW_VIEW_WINDOW_MAX = 70;
constexpr int16_t VW_VIEW_WINDOW_KIND_COUNT = 42;
// Walks of the on-screen order stop after this many steps.
constexpr int32_t VW_LAYER_WALK_MAX = 3 * VW_VIEW_WINDOW_MAX;
// Continues a search from the beginning.
constexpr int32_t VW_FIND_FROM_START = -2;

// Layers (smaller stands in front).
constexpr int16_t VW_WINDOW_LAYER_MODAL = 1;
constexpr int16_t VW_WINDOW_LAYER_DOCUMENT = 32000;

// Window kinds the registry itself knows of.
enum : int16_t {
    VW_KIND_STATUS = 0,
    VW_KIND_STANCE_PALETTE = 3,
    VW_KIND_CONTROL_PANEL = 7,
    VW_KIND_FILE_BROWSER = 14,
    VW_KIND_WINDOW_SWITCHER = 33,
};

// Error codes of error class 11 (view windows).
enum : int32_t {
    VW_ERROR_NO_FREE_SLOT = 1,
    VW_ERROR_CONTENTS_FAILED = 2,
};

// The command that toggles the stance palettes, and the string list of its texts
// (0: the format while the kind is hidden, 1: while shown; the kind name inserted).
constexpr int16_t VW_COMMAND_PALETTES_HIDE = 67;
constexpr int16_t VW_LIST_KIND_HIDE_SHOW = RSC_LIST_WINDOW_KIND_HIDE_SHOW;
// The name of window kind k is string resource 15045 + k.
constexpr int32_t VW_KIND_NAME_BASE = RSC_TEXT_WINDOW_KIND_NAME_BASE;

// One row of the window-kind template array, indexed by kind.
#pragma pack(push, 2)
struct VWT_VIEW_WINDOW_TEMPLATE_TYPE {
    int16_t kind;
    uint8_t initially_visible;
    uint8_t resizable;
    int16_t window_definition;
    int16_t layer;
    uint8_t kind_hidden;
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(VWT_VIEW_WINDOW_TEMPLATE_TYPE) == 10);

extern VWT_VIEW_WINDOW_TEMPLATE_TYPE vwt_view_window_template_array[VW_VIEW_WINDOW_KIND_COUNT];

// A factory makes a new, zero-filled window object of a kind's class (null on failure).
typedef vwc_view_window_class* (*vw_class_function_new_type)();
struct VWT_CLASS_FUNCTION_NEW_ROW_TYPE {
    int16_t kind;
    vw_class_function_new_type factory;
};
// Searched in order; the row of kind -1 ends it and gives the default factory. The
// classes of the listed kinds belong to the subsystems that own those windows, which
// install their factories at start-up (vw_class_function_new_set); an uninstalled
// row falls back to the default.
extern VWT_CLASS_FUNCTION_NEW_ROW_TYPE vwt_class_function_new_table[];
// Installs the factory of a listed kind; false for a kind the table does not list.
bool vw_class_function_new_set(int16_t kind, vw_class_function_new_type factory);
// Whether windows of the kind can show anything: a listed kind once its owner installed
// its class; every other kind through the default class. A window of a listed kind
// opened before then would stay empty.
bool vw_class_function_new_installed_f(int16_t kind);
// The default factory: a window of the old message-table class (vwo_view_window_old.h).
vwc_view_window_class* vw_view_window_class_new_f();

// The window being redrawn by an update event lives with the event loop
// (vw_update_window_id, ev_event.h).

// ---- registry and lookup ----
void vw_initialize();
vwc_view_window_class* vw_view_window_obj_get_f(int32_t index);
vwc_view_window_class* vw_view_window_hndl_get_f(int32_t index);
int32_t vw_id_get_f(vwc_view_window_class* window);
int32_t vw_window_id_get_f(vwc_view_window_class* window);
// Registry bookkeeping of the window class: the first empty slot (-1 none), and
// entering and leaving a slot.
int32_t vw_view_window_slot_free_get_f();
void vw_view_window_slot_set(int32_t index, vwc_view_window_class* window);
int16_t vw_view_window_kind_get_f(int32_t index);
int32_t vw_view_window_document_id_get_f(int32_t index);
uint8_t vw_view_window_visable_get_f(int32_t index);
uint8_t vw_view_window_active_get_f(int32_t index);
uint8_t vw_view_window_idle_get(int32_t index);
uint8_t vw_view_window_kind_hidden(int32_t index);
void vw_view_window_user_data_set(int32_t index, int32_t data);
int32_t vw_view_window_user_data_get_f(int32_t index);
void vw_view_window_title_set(int32_t index, const char* title);
// Existing window required.
int16_t vw_view_window_layer_get_f(int32_t index);
void vw_view_window_layer_set(int32_t index, int16_t layer);
int16_t vw_view_window_number_get_f(int32_t index);
// The highest window number among the windows of a document and kind (-1: any); 0 none.
int16_t vw_view_window_number_highest_get_f(int32_t document_id, int16_t kind);
uint8_t vw_view_window_draw_set_f(int32_t index, uint8_t flag);
uint8_t vw_view_window_draw_get_f(int32_t index);
void vw_view_window_screen_rect_get(int32_t index, gm_2d_rect_type* out);
uint8_t vw_view_window_resizable_f(int32_t index, int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                   int16_t* max_height);
int32_t vw_view_window_selection_size_get_f(int32_t index);
ve_view_class* vw_view_window_item_hit_get_f(int32_t index, gm_2d_point_type* point);
// The kind's name into out (256 bytes); empty for a kind outside the table.
char* vw_view_window_kind_name_get_f(int16_t kind, char* out);

// ---- operations forwarded to the window ----
void vw_view_window_hide(int32_t index);
void vw_view_window_show(int32_t index);
void vw_view_window_activate(int32_t index);
void vw_view_window_deactivate(int32_t index);
void vw_view_window_dispose(int32_t index);
void vw_view_window_clear(int32_t index, gm_2d_rect_type* rect);
void vw_view_window_touch(int32_t index, gm_2d_rect_type* rect);
void vw_view_window_untouch(int32_t index, gm_2d_rect_type* rect);
void vw_view_window_cursor_set(int32_t index, gm_2d_point_type* point, int32_t modifiers, int32_t when);
void vw_view_window_click(int32_t index, gm_2d_point_type* point, int32_t modifiers, int32_t when);
uint8_t vw_view_window_key(int32_t index, int32_t character, int32_t key_code, int32_t modifiers, int32_t when);
void vw_view_window_move(int32_t index, int16_t h, int16_t v);
void vw_view_window_size_set(int32_t index, int16_t width, int16_t height);
void vw_view_window_resize(int32_t index);
void vw_view_window_selection_changed(int32_t index);
void vw_view_window_bring_to_front(int32_t index);
void vw_view_window_select(int32_t index);
uint8_t vw_view_window_close_f(int32_t index, uint8_t close_option);
void vw_view_window_idle_set(int32_t index);
// Existing window required.
void vw_view_window_moved(int32_t index);
bool vw_view_window_save(int32_t index, DT_DATA_HEADER_TYPE_STRUCT** record);
bool vw_view_window_restore(int32_t index, DT_DATA_HEADER_TYPE_STRUCT** record);
void vw_view_window_invalid_items_touch(int32_t index);
void vw_window_color_background_set(int32_t index, const gm_color_type* color);
// Clears the user-interrupt flag, then redraws.
void vw_view_window_draw(int32_t index, uint8_t all);
void vw_view_window_move_and_resize(int32_t index, int16_t h, int16_t v, int16_t width, int16_t height);
// Places the window directly in front of `other`; -1: behind all windows.
void vw_view_window_send_behind(int32_t index, int32_t other);
void vw_window_color_title_bar_set(int32_t index, const gm_color_type* color);
void vw_view_window_keyboard_item_set(int32_t index, int16_t item_id);
uint8_t vw_view_window_top_check_f(int32_t index);

// ---- searches (after: continue after that index; -2 from the start; -1 matches any) ----
int32_t vw_view_window_find_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back);
int32_t vw_view_window_find_layer_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back,
                                    int16_t layer);
int32_t vw_view_window_find_layer_visable_f(int32_t document_id, int16_t kind, int32_t after,
                                            uint8_t front_to_back, int16_t layer);
int32_t vw_view_window_document_find_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back);
int32_t vw_view_window_find_first_document_window_only_f(int32_t document_id, int16_t kind, int32_t after,
                                                         uint8_t front_to_back, int16_t layer, uint8_t strict);
int32_t vw_view_window_find_file_f(int16_t kind, const FM_FILE_IDENTIFIER_TYPE* file);
int32_t vw_view_window_find_file_any_f(int16_t kind, const FM_FILE_IDENTIFIER_TYPE* file);

// ---- creation, closing, kinds ----
int32_t vw_view_window_create_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect, int32_t user_data,
                                const char* title);
int32_t vw_view_window_open_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect,
                              DT_DATA_HEADER_TYPE_STRUCT** window_save);
uint8_t vw_view_window_close_all_f(int16_t kind, uint8_t close_option);
void vw_view_windows_hide(int16_t kind);
void vw_view_windows_show(int16_t kind);
void vw_view_windows_show_recursive(int16_t kind, int32_t index);
// Command 67: mode 0 asks, 1 toggles the stance palettes; both set the menu text.
uint8_t vw_view_windows_command_function_hide(int16_t command, intptr_t parameter, int32_t target, char mode);

// ---- layering, idle ----
void vw_view_window_layer_maintain();
void vw_view_window_layer_maintain_do();
uint8_t vw_view_window_layer_maintain_flag_get_f();
void vw_view_windows_enable_handle();
void vw_view_window_idle();
void vw_view_window_idle_pause();
void vw_view_window_idle_resume();
int32_t vw_view_windows_idle_count_f();

// Installs the registry's answers to the shell (event loop, commands, the command
// function of command 67) and to the documents module, and its start-up step.
void vw_view_window_hooks_install();

// Forgets every window without disposing it and resets the tables (tests).
void vw_view_window_test_reset();
static_assert(VW_VIEW_WINDOW_KIND_COUNT == RSC_WINDOW_KIND_COUNT);
