// The window registry: slots, per-index operations, searches, creation by kind,
// kind hiding, layering upkeep and idle dispatch.
#include "vw_view_window.h"

#include "pl_controls.h"
#include "wm_window_mgr.h"

#include "dtd_dictionary.h"

#include <cstring>
#include <vector>

#include "cm_command_mgr.h"
#include "mn_menus.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fm_files.h"
#include "pl_window.h"
#include "st_strings.h"
#include "sv3_simple_view_3d.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "vi_view_item.h"
#include "vwo_view_window_old.h"

// clang-format off
VWT_VIEW_WINDOW_TEMPLATE_TYPE vwt_view_window_template_array[VW_VIEW_WINDOW_KIND_COUNT] = {
    {0, 1, 1, 8, 32000, 0, 0},  {1, 0, 1, 8, 32000, 0, 0},  {2, 0, 1, 8, 32000, 0, 0},
    {3, 0, 0, 52, 4, 0, 0},     {4, 0, 1, 8, 32000, 0, 0},  {5, 0, 1, 8, 32000, 0, 0},
    {6, 1, 1, 8, 32000, 0, 0},  {7, 1, 0, 52, 3, 0, 0},     {8, 0, 0, 52, 2, 0, 0},
    {9, 0, 1, 8, 32000, 0, 0},  {10, 0, 0, 5, 1, 0, 0},     {11, 0, 0, 5, 1, 0, 0},
    {12, 0, 0, 5, 1, 0, 0},     {13, 0, 1, 4, 32000, 0, 0}, {14, 0, 1, 49, 4, 0, 0},
    {15, 0, 1, 8, 32000, 0, 0}, {16, 0, 0, 5, 1, 0, 0},     {17, 0, 0, 5, 1, 0, 0},
    {18, 0, 0, 5, 1, 0, 0},     {19, 0, 0, 5, 1, 0, 0},     {20, 0, 0, 5, 1, 0, 0},
    {21, 0, 0, 5, 1, 0, 0},     {22, 0, 0, 5, 1, 0, 0},     {23, 0, 0, 5, 1, 0, 0},
    {24, 0, 0, 5, 1, 0, 0},     {25, 0, 0, 5, 1, 0, 0},     {26, 0, 0, 5, 1, 0, 0},
    {27, 0, 0, 5, 1, 0, 0},     {28, 0, 0, 5, 1, 0, 0},     {29, 0, 0, 5, 1, 0, 0},
    {30, 0, 0, 5, 1, 0, 0},     {31, 0, 0, 5, 1, 0, 0},     {32, 0, 0, 5, 1, 0, 0},
    {33, 0, 0, 5, 1, 0, 0},     {34, 0, 0, 5, 1, 0, 0},     {35, 0, 1, 49, 4, 0, 0},
    {36, 0, 0, 5, 1, 0, 0},     {37, 0, 0, 5, 1, 0, 0},     {38, 0, 0, 5, 1, 0, 0},
    {39, 0, 0, 5, 1, 0, 0},     {40, 0, 0, 5, 1, 0, 0},     {41, 0, 1, 8, 32000, 0, 0},
};
// clang-format on

// Figure editor, stage, timeline, stance edit, file browser, animation camera, control panel,
// job window; the pictures window.
VWT_CLASS_FUNCTION_NEW_ROW_TYPE vwt_class_function_new_table[] = {
    {35, nullptr},  // the video capture window
    {1, nullptr}, {2, nullptr}, {4, nullptr}, {5, nullptr}, {14, nullptr}, {15, nullptr}, {7, nullptr}, {41, nullptr},
    {9, nullptr},
    {-1, vw_view_window_class_new_f},
};

namespace {

// The slot number is the index by which the functions below name a window, and it stays the same
// however the windows are stacked. A null slot is free.
vwc_view_window_class* vw_view_window_obj_array[VW_VIEW_WINDOW_MAX];
// Depth of nested pauses: idle work runs only while it is 0, so each pause needs its own resume.
int32_t g_idle_pause = 0;
// A request for layering upkeep. vw_view_window_layer_maintain sets it and
// vw_view_window_layer_maintain_do consumes it, so several requests in between cost one pass.
uint8_t g_layer_maintain_flag = 0;

// Guards the indexing of vwt_view_window_template_array. The -1 that means any kind in a search is
// not valid here, so hiding and showing work on one kind at a time.
bool kind_valid(int16_t kind)
{
    return kind >= 0 && kind < VW_VIEW_WINDOW_KIND_COUNT;
}

// -1 matches anything in either argument. A document id of -1 therefore cannot ask for the windows
// without a document; it finds those of all documents as well.
bool matches(vwc_view_window_class* w, int32_t document_id, int16_t kind)
{
    return (kind == -1 || w->kind_get_f() == kind) && (document_id == -1 || w->document_id_get_f() == document_id);
}

// The window index of a platform window; -1 when the registry does not hold it.
int32_t index_of_platform(int32_t platform_window)
{
    // The reference kept by the window manager is not enough by itself: it must lie in range, and
    // the slot must hold a window with this same platform id. A reference left from a window that
    // has gone, or one that belongs to something else, thus gives -1.
    const int32_t reference = wm_view_window_id_get_f(wm_window_id_of_f(platform_window));
    if (reference < 0 || reference >= VW_VIEW_WINDOW_MAX) return -1;
    vwc_view_window_class* w = vw_view_window_obj_array[reference];
    return w && w->window_id_get_f() == platform_window ? int32_t(reference) : -1;
}

// The search of both orders. `accept` filters further (layer, visibility, document).
template <class Accept>
int32_t find(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back, Accept accept)
{
    // Slot order resumes at after + 1 and does not look at the slot of `after`, so the window
    // found last may be gone by now. The i >= 0 test ends the search at once for a negative start,
    // for example an `after` of -5, which begins at -4.
    if (!front_to_back) {
        for (int32_t i = after == VW_FIND_FROM_START ? 0 : after + 1; i >= 0 && i < VW_VIEW_WINDOW_MAX; ++i) {
            vwc_view_window_class* w = vw_view_window_obj_array[i];
            if (w && matches(w, document_id, kind) && accept(w)) return i;
        }
        return -1;
    }
    int32_t platform_window = 0;
    // Stacking order resumes from the platform window of `after`, so that window must still be
    // registered; if it was disposed in the meantime the search ends with -1.
    if (after != VW_FIND_FROM_START) {
        vwc_view_window_class* from = vw_view_window_obj_get_f(after);
        if (!from) return -1;
        platform_window = from->window_id_get_f();
    }
    // The step limit ends the walk even if the platform's chain of windows does not lead to 0, its
    // mark for nothing further behind.
    for (int32_t step = 0; step < VW_LAYER_WALK_MAX; ++step) {
        platform_window = wm_window_behind_any_f(platform_window);
        if (platform_window == 0) return -1;
        const int32_t index = index_of_platform(platform_window);
        if (index == -1) return -1;
        vwc_view_window_class* w = vw_view_window_obj_array[index];
        if (matches(w, document_id, kind) && accept(w)) return index;
    }
    return -1;
}

auto any_window = [](vwc_view_window_class*) { return true; };

// The windows front to back, as indices (the walk stops at a window the registry does
// not hold). Callbacks may dispose windows: callers look each index up again.
std::vector<int32_t> front_to_back_snapshot()
{
    std::vector<int32_t> order;
    // Each round continues from the index found last, which works because nothing is disposed or
    // restacked while the list is being built. That is left to the callers, after the walk is
    // over.
    for (int32_t i = vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1);
         i != -1 && int32_t(order.size()) < VW_LAYER_WALK_MAX; i = vw_view_window_find_f(-1, -1, i, 1))
        order.push_back(i);
    return order;
}

} // namespace

vwc_view_window_class* vw_view_window_class_new_f()
{
    // Kinds without a class of their own get their behaviour from their message table.
    return new vwo_view_window_old_class;
}

// Only a kind with a row of its own can be given a factory; for others nothing is stored and the
// answer is false. The loop stops at the -1 row before comparing it, so the default factory there
// cannot be replaced, not even by passing -1 as the kind.
bool vw_class_function_new_set(int16_t kind, vw_class_function_new_type factory)
{
    for (VWT_CLASS_FUNCTION_NEW_ROW_TYPE* row = vwt_class_function_new_table; row->kind != -1; ++row) {
        if (row->kind != kind) continue;
        row->factory = factory;
        return true;
    }
    return false;
}

bool vw_class_function_new_installed_f(int16_t kind)
{
    for (const VWT_CLASS_FUNCTION_NEW_ROW_TYPE* row = vwt_class_function_new_table; row->kind != -1; ++row)
        if (row->kind == kind) return row->factory != nullptr;
    // A kind without a row has no class to wait for: its windows come from the default factory of
    // the last row, so it counts as installed.
    return true;
}

// ---------------------------------------------------------------------------------
// Registry and lookup

void vw_initialize()
{
    // Forgets the windows without disposing them, so windows still alive at this point can no
    // longer be reached by index.
    for (auto& slot : vw_view_window_obj_array) slot = nullptr;
}

// Gives null for an index out of range just as for a free slot. The functions below rely on this
// to accept the -1 of a failed search without a test of their own.
vwc_view_window_class* vw_view_window_obj_get_f(int32_t index)
{
    if (index < 0 || index >= VW_VIEW_WINDOW_MAX) return nullptr;
    return vw_view_window_obj_array[index];
}

// Despite the name this is the plain object pointer, with no further level to follow.
vwc_view_window_class* vw_view_window_hndl_get_f(int32_t index)
{
    return vw_view_window_obj_get_f(index);
}

// The two conversions have different answers for a null window: -1 here, which is no slot, and 0
// in vw_window_id_get_f, which is no platform window.
int32_t vw_id_get_f(vwc_view_window_class* window)
{
    return window ? window->id_get_f() : -1;
}

int32_t vw_window_id_get_f(vwc_view_window_class* window)
{
    return window ? window->window_id_get_f() : 0;
}

// Answers the lowest free slot, or -1 when all are taken. It reserves nothing: until
// vw_view_window_slot_set fills the slot, a second call gives the same index.
int32_t vw_view_window_slot_free_get_f()
{
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i)
        if (!vw_view_window_obj_array[i]) return i;
    return -1;
}

void vw_view_window_slot_set(int32_t index, vwc_view_window_class* window)
{
    if (index < 0 || index >= VW_VIEW_WINDOW_MAX) return;
    // A null `window` frees the slot. The store comes before the menu is built, so the menu is
    // made from the registry as it now stands.
    vw_view_window_obj_array[index] = window;
    mn_window_menu_build();   // the Window menu lists the windows
}

int16_t vw_view_window_kind_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // The -1 for a missing window would mean any kind if it were handed on to a search, so callers
    // should test for it first.
    return w ? w->kind_get_f() : int16_t(-1);
}

int32_t vw_view_window_document_id_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // -1 has two meanings here: there is no such window, or the window has no document.
    return w ? w->document_id_get_f() : -1;
}

uint8_t vw_view_window_visable_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->visable_get_f() : 0;
}

uint8_t vw_view_window_active_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->active_get_f() : 0;
}

uint8_t vw_view_window_idle_get(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->idle_flag_get_f() : 0;
}

uint8_t vw_view_window_kind_hidden(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->kind_hidden_get_f() : 0;
}

void vw_view_window_user_data_set(int32_t index, int32_t data)
{
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->user_data_set(data);
}

int32_t vw_view_window_user_data_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->user_data_get_f() : 0;
}

void vw_view_window_title_set(int32_t index, const char* title)
{
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->title_set(title);
    mn_window_menu_build();
}

int16_t vw_view_window_layer_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->window_layer_get_f() : int16_t(-1);
}

void vw_view_window_layer_set(int32_t index, int16_t layer)
{
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->window_layer_set(layer);
}

int16_t vw_view_window_number_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->window_number_get_f() : int16_t(0);
}

int16_t vw_view_window_number_highest_get_f(int32_t document_id, int16_t kind)
{
    // Starting from 0 makes 0 the answer when no window matches. Gaps are not looked for: windows
    // numbered 1 and 3 give 3.
    int16_t highest = 0;
    for (int32_t i = vw_view_window_find_f(document_id, kind, VW_FIND_FROM_START, 0); i != -1;
         i = vw_view_window_find_f(document_id, kind, i, 0))
        if (vw_view_window_number_get_f(i) > highest) highest = vw_view_window_number_get_f(i);
    return highest;
}

uint8_t vw_view_window_draw_set_f(int32_t index, uint8_t flag)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->draw_flag_set_f(flag) : 0;
}

uint8_t vw_view_window_draw_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->draw_flag_get_f() : 0;
}

void vw_view_window_screen_rect_get(int32_t index, gm_2d_rect_type* out)
{
    // Without a window at the index `out` is left as it was, so the caller cannot rely on it being
    // filled.
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->screen_rect_get(out);
}

uint8_t vw_view_window_resizable_f(int32_t index, int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                   int16_t* max_height)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // The four limits are left unwritten when there is no window, which is why hook_resizable sets
    // them to 0 before calling. For an existing window they are asked for even if it turns out not
    // to be resizable.
    if (!w) return 0;
    w->size_limits_get_f(min_width, min_height, max_width, max_height);
    return w->resizeable_get_f();
}

int32_t vw_view_window_selection_size_get_f(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->selection_size_get_f() : 0;
}

ve_view_class* vw_view_window_item_hit_get_f(int32_t index, gm_2d_point_type* point)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->child_hit_get_f(point) : nullptr;
}

char* vw_view_window_kind_name_get_f(int16_t kind, char* out)
{
    // Emptied first, so that an invalid kind yields an empty name and not what the buffer held
    // before. Valid kinds follow the base in order: kind 4 has string number VW_KIND_NAME_BASE +
    // 4.
    out[0] = 0;
    if (!kind_valid(kind)) return out;
    return st_string_get_f(out, VW_KIND_NAME_BASE + kind);
}

// ---------------------------------------------------------------------------------
// Forwarded operations

#define VW_FORWARD(call)                                                       \
    do {                                                                       \
        if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->call; \
    } while (0)

// An index without a window makes these forwards do nothing, and a result such as that of click_f
// is dropped. The macro reads a variable named `index`, so a function using it must have a
// parameter of that name.
void vw_view_window_hide(int32_t index) { VW_FORWARD(hide()); }
void vw_view_window_show(int32_t index) { VW_FORWARD(show()); }
void vw_view_window_activate(int32_t index) { VW_FORWARD(activate()); }
void vw_view_window_deactivate(int32_t index) { VW_FORWARD(deactivate()); }
void vw_view_window_dispose(int32_t index) { VW_FORWARD(dispose()); }
void vw_view_window_clear(int32_t index, gm_2d_rect_type* rect) { VW_FORWARD(clear(rect)); }
void vw_view_window_touch(int32_t index, gm_2d_rect_type* rect) { VW_FORWARD(touch(rect)); }
void vw_view_window_untouch(int32_t index, gm_2d_rect_type* rect) { VW_FORWARD(untouch(rect)); }
void vw_view_window_cursor_set(int32_t index, gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    VW_FORWARD(cursor_set(point, modifiers, when));
}
void vw_view_window_click(int32_t index, gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    VW_FORWARD(click_f(point, modifiers, when));
}
void vw_view_window_move(int32_t index, int16_t h, int16_t v) { VW_FORWARD(move(h, v)); }
void vw_view_window_size_set(int32_t index, int16_t width, int16_t height) { VW_FORWARD(size_set(width, height)); }
void vw_view_window_resize(int32_t index) { VW_FORWARD(resize()); }
void vw_view_window_selection_changed(int32_t index) { VW_FORWARD(selection_changed()); }
void vw_view_window_bring_to_front(int32_t index) { VW_FORWARD(bring_to_front()); }
void vw_view_window_select(int32_t index)
{
    mn_window_menu_build();   // the front window's mark moves
    VW_FORWARD(select());
}
void vw_view_window_idle_set(int32_t index) { VW_FORWARD(idle_change()); }
void vw_view_window_moved(int32_t index) { VW_FORWARD(moved()); }
void vw_view_window_invalid_items_touch(int32_t index) { VW_FORWARD(invalid_children_touch()); }
void vw_window_color_background_set(int32_t index, const gm_color_type* color) { VW_FORWARD(back_color_set(color)); }

#undef VW_FORWARD

uint8_t vw_view_window_key(int32_t index, int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // Character and key code travel as signed bytes.
    return w ? w->key(int32_t(int8_t(character)), int32_t(int8_t(key_code)), modifiers, when) : 0;
}

uint8_t vw_view_window_close_f(int32_t index, uint8_t close_option)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // 0 stands for a missing window as well as for a refused close, and vw_view_window_close_all_f
    // stops at it.
    return w ? w->close_f(close_option) : 0;
}

bool vw_view_window_save(int32_t index, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->save_e(record) : false;
}

// True means failure, as vw_view_window_open_f reads it. An index without a window gives false, so
// a caller that must know whether anything was restored has to check the index itself.
bool vw_view_window_restore(int32_t index, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->restore_e(record) : false;
}

void vw_view_window_draw(int32_t index, uint8_t all)
{
    // Cleared before the update, since a flag left from an interrupted redraw would make the first
    // poll in this one answer that drawing should stop.
    vw_user_interupt_redraw_flag = 0;
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->update(all);
}

void vw_view_window_move_and_resize(int32_t index, int16_t h, int16_t v, int16_t width, int16_t height)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return;
    // resize comes last, so that it runs with both the new position and the new size in place.
    w->move(h, v);
    w->size_set(width, height);
    w->resize();
}

void vw_view_window_send_behind(int32_t index, int32_t other)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return;
    if (other == -1) {
        wm_window_send_behind(w->wm_id_get_f(), -1);
        return;
    }
    vwc_view_window_class* o = vw_view_window_obj_get_f(other);
    // A missing `other`, or the window itself, gives nothing to order against, and the stacking
    // stays as it is.
    if (!o || o == w) return;
    wm_window_in_front_of(w->wm_id_get_f(), o->wm_id_get_f());
}

void vw_window_color_title_bar_set(int32_t index, const gm_color_type*)
{
    // Title bars are drawn by the platform layer in its own colours.
    (void)vw_view_window_obj_get_f(index);
}

void vw_view_window_keyboard_item_set(int32_t index, int16_t)
{
    (void)vw_view_window_obj_get_f(index);
}

uint8_t vw_view_window_top_check_f(int32_t)
{
    return 0;
}

// ---------------------------------------------------------------------------------
// Searches

int32_t vw_view_window_find_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back)
{
    // To visit all matches, start with VW_FIND_FROM_START and pass back each index until -1 comes.
    // In slot order the loop body may dispose the window just found; in stacking order that window
    // must survive until the next call, and restacking in between changes what is visited.
    return find(document_id, kind, after, front_to_back, any_window);
}

int32_t vw_view_window_find_layer_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back,
                                    int16_t layer)
{
    // A layer of -1 accepts all layers, in keeping with the other wildcards.
    return find(document_id, kind, after, front_to_back,
                [layer](vwc_view_window_class* w) { return layer == -1 || w->window_layer_get_f() == layer; });
}

int32_t vw_view_window_find_layer_visable_f(int32_t document_id, int16_t kind, int32_t after,
                                            uint8_t front_to_back, int16_t layer)
{
    return find(document_id, kind, after, front_to_back, [layer](vwc_view_window_class* w) {
        return (layer == -1 || w->window_layer_get_f() == layer) && w->visable_get_f();
    });
}

int32_t vw_view_window_document_find_f(int32_t document_id, int16_t kind, int32_t after, uint8_t front_to_back)
{
    // The extra filter matters when document_id is -1: that alone would also let through windows
    // without a document. With a real document id it changes nothing.
    return find(document_id, kind, after, front_to_back,
                [](vwc_view_window_class* w) { return w->document_id_get_f() != -1; });
}

int32_t vw_view_window_find_first_document_window_only_f(int32_t document_id, int16_t kind, int32_t after,
                                                         uint8_t front_to_back, int16_t layer, uint8_t strict)
{
    // Gives one window for each document. A candidate is accepted only if a fresh search for its
    // own document, with the same kind, order and layer, finds that same window first. With
    // windows A1, A2, B1 in order the first call gives A1; continuing after A1 skips A2, because
    // A1 is the first of its document, and gives B1.
    for (int32_t i = vw_view_window_find_layer_f(document_id, kind, after, front_to_back, layer); i != -1;
         i = vw_view_window_find_layer_f(document_id, kind, i, front_to_back, layer)) {
        const int32_t own_document = vw_view_window_document_id_get_f(i);
        // Windows without a document do not share one, so unless the search is strict each of them
        // is accepted by itself.
        if (own_document == -1 && !strict) return i;
        // The first matching window of its own document (of all, for a strict search
        // of a window without a document).
        const int32_t first =
            vw_view_window_find_layer_f(own_document, kind, VW_FIND_FROM_START, front_to_back, layer);
        if (first == i) return i;
    }
    return -1;
}

namespace {

int32_t find_file(int16_t kind, const FM_FILE_IDENTIFIER_TYPE* file, bool any)
{
    for (int32_t i = vw_view_window_find_f(-1, kind, VW_FIND_FROM_START, 0); i != -1;
         i = vw_view_window_find_f(-1, kind, i, 0)) {
        // The slot is read without a null test because the search has just found a window in it.
        vwc_view_window_class* w = vw_view_window_obj_array[i];
        // File browsers are passed over even when `kind` asks for them, so a search for that kind
        // gives -1.
        if (w->kind_get_f() == VW_KIND_FILE_BROWSER) continue;
        FM_FILE_IDENTIFIER_TYPE own;
        // `any` chooses which of the window's two identifier queries is compared. `own` has no
        // value until one of them fills it, so the comparison below runs only after the window has
        // reported an identifier.
        const uint8_t found = any ? w->file_identifier_any_get_f(&own) : w->file_identifier_get_f(&own);
        if (found && fm_file_identifiers_equal(&own, file)) return i;
    }
    return -1;
}

} // namespace

int32_t vw_view_window_find_file_f(int16_t kind, const FM_FILE_IDENTIFIER_TYPE* file)
{
    return find_file(kind, file, false);
}

int32_t vw_view_window_find_file_any_f(int16_t kind, const FM_FILE_IDENTIFIER_TYPE* file)
{
    return find_file(kind, file, true);
}

// ---------------------------------------------------------------------------------
// Creation, closing, kinds

int32_t vw_view_window_create_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect, int32_t user_data,
                                const char* title)
{
    // The kind indexes the template array: a kind outside it makes no window.
    if (!kind_valid(kind)) {
        em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return -1;
    }
    vw_class_function_new_type factory = nullptr;
    const VWT_CLASS_FUNCTION_NEW_ROW_TYPE* row = vwt_class_function_new_table;
    // The loop ends on the kind's own row or on the closing -1 row, which holds the default
    // factory, so `row` points at a usable row in both cases.
    for (; row->kind != -1; ++row)
        if (row->kind == kind) break;
    factory = row->factory;
    if (!factory) factory = vw_view_window_class_new_f;  // the owner has not installed its class
    vwc_view_window_class* window = factory();
    if (!window) return -1;
    // The template is found by position and its kind field is not checked, so row n of the array
    // must describe kind n.
    const VWT_VIEW_WINDOW_TEMPLATE_TYPE& t = vwt_view_window_template_array[kind];
    return window->init_view_window(kind, document_id, rect, user_data, title ? title : "", t.initially_visible,
                                    t.resizable, t.window_definition, t.layer);
}

int32_t vw_view_window_open_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect,
                              DT_DATA_HEADER_TYPE_STRUCT** window_save)
{
    // -2 means that no window was opened by message and the ordinary creation should follow. An
    // invalid kind takes the same way, and vw_view_window_create_f then reports the error. Other
    // answers are taken as the result; -1 finds no window in the lookup below and ends as a
    // failure.
    int32_t index = kind_valid(kind) ? vw_view_window_open_message_f(kind, document_id, rect, window_save) : -2;
    if (index == -2) index = vw_view_window_create_f(kind, document_id, rect, 0, "");
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return -1;
    // A window that cannot come back as it was saved (its restore answered failure)
    // is disposed here, never shown.
    if (window_save && w->restore_e(window_save)) {
        vw_view_window_dispose(index);
        return -1;
    }
    // The window is shown whatever initially_visible says in its template, and only after its
    // saved state has been restored.
    w->show();
    return index;
}

uint8_t vw_view_window_close_all_f(int16_t kind, uint8_t close_option)
{
    uint8_t all_closed = 1;
    for (int32_t i = vw_view_window_find_f(-1, kind, VW_FIND_FROM_START, 0); i != -1;
         i = vw_view_window_find_f(-1, kind, i, 0)) {
        // The search may go on after a closed window because slot order needs only its number. The
        // first refusal ends the loop: windows closed before it stay closed, and those in later
        // slots are not asked.
        if (!vw_view_window_close_f(i, close_option)) {
            all_closed = 0;
            break;
        }
    }
    // Also requested after a refusal, since windows closed before it have already changed the
    // stacking.
    vw_view_window_layer_maintain();
    return all_closed;
}

void vw_view_windows_hide(int16_t kind)
{
    if (!kind_valid(kind)) return;
    // When the kind is already hidden its windows are not gone through a second time; only the
    // upkeep and the command states are asked for again.
    if (!vwt_view_window_template_array[kind].kind_hidden) {
        for (int32_t i = vw_view_window_find_f(-1, kind, VW_FIND_FROM_START, 0); i != -1;
             i = vw_view_window_find_f(-1, kind, i, 0)) {
            vwc_view_window_class* w = vw_view_window_obj_array[i];
            // The mark is set before hide, so the window already carries it while it is being
            // hidden.
            w->kind_hidden_set(1);
            w->hide();
        }
        // Set even when the kind has no windows at all. Without it a later vw_view_windows_show
        // would turn back at its first test.
        vwt_view_window_template_array[kind].kind_hidden = 1;
    }
    vw_view_window_layer_maintain();
    cm_commands_enable_handle();
}

void vw_view_windows_show(int16_t kind)
{
    if (!kind_valid(kind) || !vwt_view_window_template_array[kind].kind_hidden) return;
    // Starts from the frontmost window of the kind. If there is none, -1 is passed, the list stays
    // empty and only the template's flag changes.
    vw_view_windows_show_recursive(kind, vw_view_window_find_f(-1, kind, VW_FIND_FROM_START, 1));
    vwt_view_window_template_array[kind].kind_hidden = 0;
    vw_view_window_layer_maintain();
    cm_commands_enable_handle();
}

void vw_view_windows_show_recursive(int16_t kind, int32_t index)
{
    // Iteratively: collect the windows front to back, then select from the back so
    // that they keep their stacking order.
    std::vector<int32_t> order;
    // The list is complete before the first select, because selecting restacks the windows and
    // would upset a walk still under way. With A in front of B the list is A, B; B is selected
    // first and A second, which leaves A in front again.
    for (int32_t i = index; i != -1 && int32_t(order.size()) < VW_LAYER_WALK_MAX;
         i = vw_view_window_find_f(-1, kind, i, 1))
        order.push_back(i);
    for (auto it = order.rbegin(); it != order.rend(); ++it) vw_view_window_select(*it);
}

uint8_t vw_view_windows_command_function_hide(int16_t command, intptr_t, int32_t, char mode)
{
    // Modes of 2 and above are answered with 255 and have no effect. The 0 on the next line is the
    // answer while no window of the kind exists, so there is nothing to hide or show.
    if (mode >= 2) return 255;
    if (vw_view_window_find_f(-1, VW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 0) == -1) return 0;
    // Mode 1 carries the command out. The lower modes skip this and only bring the command's text
    // up to date.
    if (mode == 1) {
        if (vwt_view_window_template_array[VW_KIND_STANCE_PALETTE].kind_hidden)
            vw_view_windows_show(VW_KIND_STANCE_PALETTE);
        else
            vw_view_windows_hide(VW_KIND_STANCE_PALETTE);
    }
    // Read after the toggle, because hiding and showing change kind_hidden and the text must fit
    // the new state: item 0 while the kind is hidden, item 1 while it is shown.
    const int16_t item = vwt_view_window_template_array[VW_KIND_STANCE_PALETTE].kind_hidden ? 0 : 1;
    char format[256], name[256], text[256];
    st_format_indexed_str_get_f(VW_LIST_KIND_HIDE_SHOW, item, format, "string");
    vw_view_window_kind_name_get_f(VW_KIND_STANCE_PALETTE, name);
    st_nprintf_f(text, int16_t(sizeof text), format, name);
    cm_command_string_set(command, text);
    return 1;
}

// ---------------------------------------------------------------------------------
// Layering upkeep

void vw_view_window_layer_maintain()
{
    // Only records the request and restacks nothing, so it can be called while windows are being
    // closed or hidden.
    g_layer_maintain_flag = 1;
    cm_commands_enable_handle();
}

uint8_t vw_view_window_layer_maintain_flag_get_f()
{
    return g_layer_maintain_flag;
}

namespace {

// The window manager's highlight and the view's own activation are changed together here and in
// window_deactivate, so that the two do not drift apart.
void window_activate(vwc_view_window_class* w)
{
    wm_window_hilite_set(w->wm_id_get_f(), true);
    w->activate();
}

void window_deactivate(vwc_view_window_class* w)
{
    wm_window_hilite_set(w->wm_id_get_f(), false);
    w->deactivate();
}

} // namespace

// Carries out a requested upkeep in two steps. First the frontmost visible document window is
// brought ahead of hidden ones; then the windows are walked front to back to activate the leader
// of each layer, deactivate those behind it and select a window that lies behind a layer it
// belongs in front of. Without a request it returns at once.
void vw_view_window_layer_maintain_do()
{
    if (!g_layer_maintain_flag) return;
    // The error count is taken here and put back on each way out below, so that errors raised
    // during the upkeep do not reach the callers' own error tests.
    const int16_t errors = em_error_count_get_f();
    g_layer_maintain_flag = 0;

    const int32_t modal = vw_view_window_find_layer_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_MODAL);
    // While the window switcher is the frontmost modal window the stacking is left alone. The
    // request has already been cleared, so upkeep resumes only when it is asked for again.
    if (modal != -1 && vw_view_window_kind_get_f(modal) == VW_KIND_WINDOW_SWITCHER) {
        em_error_count_set(errors);
        return;
    }

    // The two searches differ only in the visibility test, so different answers mean that a hidden
    // document window lies in front. If no document window is visible there is nothing to bring
    // forward.
    const int32_t front_visible =
        vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
    const int32_t front_any = vw_view_window_find_layer_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
    if (front_visible != -1 && front_visible != front_any) {
        // A hidden document window lies in front of the front visible one; a window
        // playing on the whole screen is left where it is.
        if (vw_view_window_obj_get_f(front_visible)->whole_screen_get_f()) {
            em_error_count_set(errors);
            return;
        }
        vw_view_window_select(front_visible);
    }
    // Cleared a second time because the select above may have asked for upkeep again, and the walk
    // below already does that work.
    g_layer_maintain_flag = 0;

    const bool active = en_active_get_f();
    // Layer numbers rise from front to back. With visible windows in layers 1, 1, 3, 3 and no
    // modal window, the first 1 and the first 3 are activated and the other two deactivated. In
    // the order 3, 1 the window of layer 1 lies too far back and is selected. Starting at -1 lets
    // a front window of layer 0 or higher count as a leader.
    int16_t leader_layer = -1;
    for (int32_t index : front_to_back_snapshot()) {
        vwc_view_window_class* w = vw_view_window_obj_get_f(index);
        if (!w) continue;
        const int16_t layer = w->window_layer_get_f();
        if (active && layer > leader_layer) {
            if (w->visable_get_f()) {
                // With a modal window open only that window may be active; the leaders of the
                // other layers are deactivated although they head their layer.
                if (modal == -1 || index == modal) window_activate(w);
                else window_deactivate(w);
            }
            leader_layer = layer;
        } else if (active && layer < leader_layer) {
            if (w->visable_get_f()) {
                w->select();
                leader_layer = layer;
            }
        } else {
            // Reached by the further windows of the leader's layer, and by all windows while the
            // program itself is not active.
            window_deactivate(w);
        }
    }
    cm_commands_enable_handle();
    em_error_count_set(errors);
}

void vw_view_windows_enable_handle()
{
    // Each slot is read afresh when its turn comes, so a window that goes away during another
    // one's enable_handle is passed over.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i)
        if (vwc_view_window_class* w = vw_view_window_obj_array[i]) w->enable_handle();
}

// ---------------------------------------------------------------------------------
// Idle

void vw_view_window_idle_pause()
{
    ++g_idle_pause;
}

void vw_view_window_idle_resume()
{
    // A resume too many is ignored. If the count could fall to -1, the next pause would only bring
    // it back to 0 and idle work would go on.
    if (g_idle_pause > 0) --g_idle_pause;
}

void vw_view_window_idle()
{
    if (g_idle_pause > 0) return;
    // Picks the window with the greatest idle time to be served first. The strict comparison
    // starting from 0 leaves out times of 0 or less and gives a tie to the lower slot: times 5, 9,
    // 9 in slots 0, 1, 2 pick slot 1. If no time is above 0, `picked` stays -1.
    int32_t picked = -1, picked_time = 0;
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) {
        vwc_view_window_class* w = vw_view_window_obj_array[i];
        if (!w || !w->idle_flag_get_f()) continue;
        if (w->idle_time_get_f() > picked_time) {
            picked = i;
            picked_time = w->idle_time_get_f();
        }
    }
    if (picked != -1) {
        vw_view_window_obj_array[picked]->idle();
        // The idle call may have disposed its window.
        if (vwc_view_window_class* w = vw_view_window_obj_get_f(picked)) w->invalid_children_touch();
    }
    // The remaining windows follow from front to back, the picked one having had its turn. The
    // idle flag is not tested in this round, so idle is also called on windows that do not have it
    // set.
    for (int32_t index : front_to_back_snapshot()) {
        if (index == picked) continue;
        vwc_view_window_class* w = vw_view_window_obj_get_f(index);
        if (!w) continue;
        w->idle();
        // Goes through the index and not through `w`, since the idle call may have disposed the
        // window.
        vw_view_window_invalid_items_touch(index);
    }
}

int32_t vw_view_windows_idle_count_f()
{
    int32_t count = 0;
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) {
        vwc_view_window_class* w = vw_view_window_obj_array[i];
        // Counts the windows that want idle time and are visible. A pause does not lower the
        // count, as g_idle_pause is not consulted.
        if (w && w->idle_flag_get_f() && w->visable_f()) ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------
// Hooks

namespace {

int32_t hook_front_window_find(int16_t kind, int16_t layer, uint8_t visible_only)
{
    // Both searches run in stacking order from the start, so the answer is the frontmost match, or
    // -1.
    return visible_only ? vw_view_window_find_layer_visable_f(-1, kind, VW_FIND_FROM_START, 1, layer)
                        : vw_view_window_find_layer_f(-1, kind, VW_FIND_FROM_START, 1, layer);
}

int32_t hook_document_front_window_find(int32_t document_id, int16_t layer)
{
    // Document -1 would match every window: a missing document has no windows.
    if (document_id < 0) return -1;
    return vw_view_window_find_layer_visable_f(document_id, -1, VW_FIND_FROM_START, 1, layer);
}

uint8_t hook_exists(int32_t index)
{
    return vw_view_window_obj_get_f(index) ? 1 : 0;
}

int32_t hook_next_get(int32_t after)
{
    return vw_view_window_find_f(-1, -1, after, 1);
}

int32_t hook_platform_window_get(int32_t index)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    return w ? w->window_id_get_f() : 0;
}

void hook_moved(int32_t index)
{
    vw_view_window_moved(index);
}

uint8_t hook_key(int32_t index, char character, char key_code, int32_t modifiers, int32_t when)
{
    return vw_view_window_key(index, character, key_code, modifiers, when);
}

void hook_cursor_set(int32_t index, gm_2d_point_type local, int32_t modifiers, int32_t when)
{
    // The view gets the address of this function's own copy of the point, valid only until the
    // call returns; the mouse hooks below do the same.
    vw_view_window_cursor_set(index, &local, modifiers, when);
}

uint8_t hook_resizable(int32_t index, gm_2d_rect_type* limits)
{
    // The rectangle is used here as a carrier for sizes, not as a place: minimum height, minimum
    // width, maximum height, maximum width. Limits of 100 by 50 up to 800 by 600, width first,
    // come out as 50, 100, 600, 800. A missing window gives four zeros and the answer 0.
    int16_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    const uint8_t resizable = vw_view_window_resizable_f(index, &min_width, &min_height, &max_width, &max_height);
    *limits = gm_2d_rect_type{min_height, min_width, max_height, max_width};
    return resizable;
}

void hook_resize(int32_t index, int16_t width, int16_t height)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return;
    // The size is set before resize runs; unlike vw_view_window_move_and_resize this leaves the
    // position alone.
    w->size_set(width, height);
    w->resize();
}

void hook_keyboard_child_clear(int32_t index)
{
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->keyboard_child_clear_f(1);
}

int16_t hook_mouse_down(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    // A missing window answers that the press was not handled, as a view would. Button 1 is the
    // middle one, 2 the right one and any other value the main one; the move and up hooks use the
    // same numbers.
    if (!w) return VE_MOUSE_NOT_HANDLED;
    if (button == 1) return int16_t(w->mouse_mid_down_f(&local, modifiers, when));
    if (button == 2) return int16_t(w->mouse_right_down_f(&local, modifiers, when));
    return int16_t(w->mouse_down_f(&local, modifiers, when));
}

void hook_mouse_move(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return;
    if (button == 1) w->mouse_mid_move_f(&local, modifiers, when);
    else if (button == 2) w->mouse_right_move_f(&local, modifiers, when);
    else w->mouse_move_f(&local, modifiers, when);
}

void hook_mouse_up(int32_t index, int16_t button, gm_2d_point_type local, int32_t modifiers, int32_t when)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(index);
    if (!w) return;
    if (button == 1) w->mouse_mid_up_f(&local, modifiers, when);
    else if (button == 2) w->mouse_right_up_f(&local, modifiers, when);
    else w->mouse_up_f(&local, modifiers, when);
}

int32_t hook_document_windows_get(int32_t document_id, int32_t* window_indexes, int16_t* window_kinds, int32_t max)
{
    if (document_id < 0) return 0;
    int32_t count = 0;
    // Lists the windows in slot order, not in stacking order. Either array may be null when the
    // caller does not need it, but `max` limits the count even then.
    for (int32_t i = vw_view_window_find_f(document_id, -1, VW_FIND_FROM_START, 0); i != -1 && count < max;
         i = vw_view_window_find_f(document_id, -1, i, 0)) {
        if (window_indexes) window_indexes[count] = i;
        if (window_kinds) window_kinds[count] = vw_view_window_kind_get_f(i);
        ++count;
    }
    return count;
}

int32_t hook_visible_window_documents_get(int16_t layer, int32_t* document_ids, int32_t max)
{
    int32_t count = 0;
    for (int32_t i = vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, layer); i != -1 && count < max;
         i = vw_view_window_find_layer_visable_f(-1, -1, i, 1, layer)) {
        // Documents are listed from the front window backwards, once for each visible window, so a
        // document with two visible windows appears twice. A window without a document takes no
        // place in the list.
        const int32_t document = vw_view_window_document_id_get_f(i);
        if (document != -1) document_ids[count++] = document;
    }
    return count;
}

void hook_document_windows_dispose(int32_t document_id)
{
    // Without this test -1 would match all windows and dispose them, whatever document they belong
    // to.
    if (document_id < 0) return;
    // Slot order is needed here: the search can go on after a window that has just been disposed,
    // which a walk in stacking order could not.
    for (int32_t i = vw_view_window_find_f(document_id, -1, VW_FIND_FROM_START, 0); i != -1;
         i = vw_view_window_find_f(document_id, -1, i, 0))
        vw_view_window_dispose(i);
}

void hook_all_windows_dispose()
{
    // Free slots are passed over by the forward, so it does no harm if disposing one window has
    // already emptied a later slot.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
}

} // namespace

namespace {

// A window's user rectangle as the disk image converts it.
const dtd_field_entry_type VW_RECT_SHORT_dtd_type[] = {
    {4, short_dtd_type, "short", "top_left_bottom_right", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};
// The rows give the record's layout in order, the data header first and then the rectangle as four
// shorts, and the DTD_COUNT_END row closes the table. A change to the saved record has to be made
// here too.
const dtd_field_entry_type VW_VIEW_WINDOW_USER_RECT_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, VW_RECT_SHORT_dtd_type, "GM_2D_RECT_SHORT_TYPE", "user_rect", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

}   // namespace

// Connects the registry to the other modules through their tables of function pointers. It has to
// run before view_windows_initialize is called through in_hooks, since that pointer is set here.
// The lambdas capture nothing, so the hooks hold no state of their own.
void vw_view_window_hooks_install()
{
    dtd_type_table_register("VW_VIEW_WINDOW_USER_RECT_TYPE", VW_VIEW_WINDOW_USER_RECT_TYPE_dtd_type);
    in_hooks.view_windows_initialize = vw_initialize;
    ct_command_function_install_f("vw_view_windows_command_function_hide", vw_view_windows_command_function_hide);

    vwh_hooks.front_window_find = hook_front_window_find;
    vwh_hooks.document_front_window_find = hook_document_front_window_find;
    vwh_hooks.exists = hook_exists;
    vwh_hooks.next_get = hook_next_get;
    vwh_hooks.document_get = vw_view_window_document_id_get_f;
    vwh_hooks.kind_get = vw_view_window_kind_get_f;
    vwh_hooks.layer_get = vw_view_window_layer_get_f;
    vwh_hooks.platform_window_get = hook_platform_window_get;
    vwh_hooks.active_get = vw_view_window_active_get_f;
    vwh_hooks.selection_size_get = vw_view_window_selection_size_get_f;
    vwh_hooks.layer_maintain = vw_view_window_layer_maintain;
    vwh_hooks.layer_maintain_do = vw_view_window_layer_maintain_do;
    vwh_hooks.enable_handle = vw_view_windows_enable_handle;
    vwh_hooks.idle_count = vw_view_windows_idle_count_f;
    vwh_hooks.idle = vw_view_window_idle;
    vwh_hooks.select = vw_view_window_select;
    vwh_hooks.moved = hook_moved;
    vwh_hooks.draw = vw_view_window_draw;
    vwh_hooks.invalid_items_queue = vw_view_window_invalid_items_touch;
    vwh_hooks.key = hook_key;
    vwh_hooks.cursor_set = hook_cursor_set;
    vwh_hooks.resizable = hook_resizable;
    vwh_hooks.resize = hook_resize;
    vwh_hooks.close = vw_view_window_close_f;
    vwh_hooks.keyboard_child_clear = hook_keyboard_child_clear;
    vwh_hooks.mouse_down = hook_mouse_down;
    vwh_hooks.mouse_move = hook_mouse_move;
    vwh_hooks.mouse_up = hook_mouse_up;
    vwh_hooks.mouse_wheel = [](int32_t index, gm_2d_point_type local, int32_t notches) {
        if (vwc_view_window_class* w = vw_view_window_obj_get_f(index)) w->mouse_wheel_move_f(&local, notches, 0);
    };

    dc_hooks.document_windows_get = hook_document_windows_get;
    dc_hooks.window_title_set = vw_view_window_title_set;
    dc_hooks.visible_window_documents_get = hook_visible_window_documents_get;
    dc_hooks.document_windows_dispose = hook_document_windows_dispose;
    dc_hooks.all_windows_dispose = hook_all_windows_dispose;
    // The menus name window kinds and simple views with the views' own texts.
    mni_hooks.window_kind_name_get = [](int16_t kind, char* out) { vw_view_window_kind_name_get_f(kind, out); };
    // The answer is turned round because the naming function returns true for an error, while the
    // hook returns true when a name was written.
    mni_hooks.simple_view_name_get = [](int16_t view, char* out) { return !sv3_simple_view_3d_name_get_e(view, out); };
    vwo_view_window_old_hooks_install();
}

void vw_view_window_test_reset()
{
    // Empties the slots without disposing the windows, so a test that still owns windows must
    // dispose them before calling this.
    vw_initialize();
    g_idle_pause = 0;
    g_layer_maintain_flag = 0;
    // kind_hidden is the one template field that the code here changes, so it is the only one to
    // put back.
    for (int16_t k = 0; k < VW_VIEW_WINDOW_KIND_COUNT; ++k) vwt_view_window_template_array[k].kind_hidden = 0;
    // Takes the installed classes out again, after which these kinds are made by the default
    // factory. The loop stops before the -1 row, whose own factory stays in place.
    for (VWT_CLASS_FUNCTION_NEW_ROW_TYPE* row = vwt_class_function_new_table; row->kind != -1; ++row)
        row->factory = nullptr;
    vwo_view_window_old_test_reset();
    vi_view_item_test_reset();
    wm_test_reset();
    pl::controls_reset();
}
