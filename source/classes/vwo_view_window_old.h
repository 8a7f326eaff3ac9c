// The message-number layer of the older windows and items. Instead of a subclass, a
// window kind or an item kind may have a message table: numbered messages with one
// handler each. The old window class turns its virtual operations into such
// messages; a message the kind's table does not list is not handled and the class
// does its base behaviour instead. From outside, the same tables are reached through
// vw_view_window_send / vw_view_window_broadcast (windows) and vi_view_item_send
// (items, vi_view_item.h).
//
// The tables belong to the subsystems that own those windows and items. The
// directories below bind each kind to its table slot; an owner installs its table at
// start-up (vw_function_table_set / vi_function_table_set). Until then the kind
// behaves as a kind without a table.
#pragma once

#include <cstdint>

#include "fr_fraction.h"
#include "gm_2d_types.h"
#include "vwc_view_window.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

// Window messages.
enum : int16_t {
    VW_MESSAGE_DRAW = 0,
    VW_MESSAGE_ACTIVATE = 1,
    VW_MESSAGE_DEACTIVATE = 2,
    VW_MESSAGE_RESIZE = 3,
    VW_MESSAGE_CREATE = 4,
    VW_MESSAGE_DISPOSE = 5,
    VW_MESSAGE_CLICK = 7,
    VW_MESSAGE_SELECTION_SIZE = 10,
    VW_MESSAGE_MOVED = 11,
    VW_MESSAGE_SELECTION_CHANGED = 12,
    VW_MESSAGE_SAVE = 13,
    VW_MESSAGE_RESTORE = 14,
    VW_MESSAGE_OPEN = 15,
    VW_MESSAGE_SAVE_DATA = 17,
    VW_MESSAGE_CURSOR = 18,
    VW_MESSAGE_SIZE_LIMITS = 19,
    VW_MESSAGE_COLOR_MAP_SET = 20,
    VW_MESSAGE_CLEAR = 21,
};

// Item messages.
enum : int16_t {
    VI_MESSAGE_DRAW = 0,
    VI_MESSAGE_ACTIVATE = 1,
    VI_MESSAGE_DEACTIVATE = 2,
    VI_MESSAGE_RESIZE = 3,
    VI_MESSAGE_CREATE = 4,
    VI_MESSAGE_DISPOSE = 5,
    VI_MESSAGE_CLICK = 7,
    VI_MESSAGE_KEY = 8,
    VI_MESSAGE_IDLE = 9,
    VI_MESSAGE_TRACK = 10,
    VI_MESSAGE_CLEAR = 12,
    VI_MESSAGE_COLOR_SETUP = 13,
    VI_MESSAGE_SCROLL_SETUP = 14,
    VI_MESSAGE_ROTATION_CHANGED = 15,
    VI_MESSAGE_ZOOM_CHANGED = 16,
    VI_MESSAGE_VALUE_GET = 18,
    VI_MESSAGE_VALUE_SET = 19,
    VI_MESSAGE_SELECTION_SHOW = 20,
    VI_MESSAGE_CHANGE_DONE = 21,
    VI_MESSAGE_CURSOR = 22,
};

// The parameter block: one small record per message, filled by the sender and read
// (and for results written) by the handler, which reads only its message's record.
// Messages 13 and 14 pass the window-save record (DT_DATA_HEADER_TYPE_STRUCT**) and
// item message 4 the item's user-data word (int32_t*) in place of a block.
union VW_FUNCTION_PARAMETER_TYPE {
    struct { uint8_t all; } draw;
    struct { int32_t modifiers; gm_2d_point_type point; int32_t time; } mouse;  // click, cursor
    struct { int32_t size; } selection_size;
    struct {
        int16_t document_id;
        gm_2d_rect_type* rect;
        DT_DATA_HEADER_TYPE_STRUCT** window_save;
        int32_t window_index;  // out
    } open;
    struct { int16_t min_width; int16_t min_height; int16_t max_width; int16_t max_height; } size_limits;
    struct { gm_2d_rect_type rect; } clear;
    struct { int32_t modifiers; uint8_t character; int32_t time; uint8_t handled; } key;
    struct { gm_2d_point_type point; } track;
    struct { int32_t a; int32_t b; } scroll_setup;
    struct { int16_t values[4]; } rotation;
    struct { int32_t value; int32_t minimum; int32_t maximum; int32_t extra; } zoom;
    struct { int32_t value; } value;
};

class ve_view_class;

// Handlers. A window handler gets (window, block); for message 15 the window is null.
// An item handler gets (item, block) and answers a long (used by message 14).
typedef void (*vw_window_function_type)(vwc_view_window_class* window, void* block);
typedef int32_t (*vi_item_function_type)(ve_view_class* item, void* block);

// The window directory: kinds 2, 3, 4, 5, 6, 9, ended by kind -1 with the empty test
// table. Installs the table of a listed kind; false for a kind the directory does not
// list. Tables are FN_TABLE_RECORD_TYPE arrays ended by number -1 whose functions are
// vw_window_function_type handlers.
extern FN_DIRECTORY_RECORD_TYPE vwt_function_directory[];
extern const FN_TABLE_RECORD_TYPE vw_test_table[];
bool vw_function_table_set(int16_t kind, const FN_TABLE_RECORD_TYPE* table);
// The handler of a window kind for a message; null when the kind or message has none.
vw_window_function_type vw_window_function_get_f(int16_t kind, int16_t message);

// 0 when the index has no window or its kind has no handler for the message;
// otherwise calls the handler with (window, block) and answers 1.
uint8_t vw_view_window_send(int32_t index, int16_t message, void* block);
// vw_view_window_send to every window of the document and kind (-1: any), in slot
// order or front to back.
void vw_view_window_broadcast(int32_t document_id, int16_t kind, uint8_t front_to_back, int16_t message,
                              void* block);

// The old window class: the default class of windows whose kind has no class of its
// own; its behaviour comes from its kind's message table.
class vwo_view_window_old_class : public vwc_view_window_class {
public:
    void update(unsigned char all) override;
    void clear(gm_2d_rect_type* rect) override;
    void activate() override;
    void deactivate() override;
    void resize_contents() override;
    void create_e() override;
    void dispose() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t selection_size_get_f() override;
    void moved() override;
    void selection_changed() override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void size_limits_get_f(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                           int16_t* max_height) override;

private:
    // Calls the kind's handler; false when it has none.
    bool message_send(int16_t message, void* block);
};

// The window open handler of a kind (message 15), run with no window: the window index
// it leaves in the block, or -2 when the kind has no open handler.
int32_t vw_view_window_open_message_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect,
                                      DT_DATA_HEADER_TYPE_STRUCT** window_save);

// Installs the documents module's save-data broadcast (message 17 to a document's
// windows).
void vwo_view_window_old_hooks_install();
// Forgets installed tables (tests).
void vwo_view_window_old_test_reset();
