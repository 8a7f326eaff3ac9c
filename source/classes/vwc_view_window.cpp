// The window base class: registry slot, platform window, redraw with interrupts,
// geometry, activation, key routing, stacking by layers, closing and the modal run.
#include "vwc_view_window.h"

#include "swh_switcher_hooks.h"
#include "mu_mac_utilities.h"

#include <cstring>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "ev_event.h"
#include "fm_files.h"
#include "mu_mac_utilities.h"
#include "pl_window.h"
#include "st_strings.h"
#include "vw_view_window.h"
#include "wm_current_window.h"
#include "wm_window_mgr.h"

namespace {

// Every window starts with these limits, 20 by 40 up to 8000 by 8000 pixels. They are only handed
// out through size_limits_get_f; size_set does not clamp to them.
constexpr int16_t VWC_MIN_WIDTH = 20, VWC_MIN_HEIGHT = 40, VWC_MAX_SIZE = 8000;
// The size-box corner that a resize leaves to be redrawn.
constexpr int16_t VWC_SIZE_BOX = 17;
// Colour-table entries of a window's text and background.
constexpr int16_t VWC_COLOR_FOREGROUND = 1, VWC_COLOR_WINDOW_BACKGROUND = 5;

// The window index of a platform window, -1 for a window the registry does not hold.
int32_t index_of_platform(int32_t platform_window)
{
    // The reference is the slot number that init_view_window passed when it created the platform
    // window.
    const int32_t reference = wm_view_window_id_get_f(wm_window_id_of_f(platform_window));
    if (reference < 0 || reference >= VW_VIEW_WINDOW_MAX) return -1;
    vwc_view_window_class* window = vw_view_window_obj_get_f(int32_t(reference));
    // A number in range is not proof enough: the window in that slot must also name this very
    // platform window. Otherwise a foreign window carrying a small reference would be taken for a
    // registered one.
    return window && window->window_id_get_f() == platform_window ? int32_t(reference) : -1;
}

} // namespace

int16_t vwc_view_window_class::wm_id_get_f() const
{
    return wm_window_id_of_f(window_id_);
}

int32_t vwc_view_window_class::init_view_window(int16_t kind, int32_t document_id, gm_2d_rect_type* rect,
                                                int32_t user_data, const char* title, uint8_t initially_visible,
                                                uint8_t resizable, int16_t window_definition, int16_t layer)
{
    // Taken before this window enters the registry, so it does not count itself. Without siblings
    // the highest number is 0 and this window gets 1; beside windows 1 and 3 it gets 4, so gaps
    // are not refilled.
    const int16_t number = int16_t(vw_view_window_number_highest_get_f(document_id, kind) + 1);
    const int32_t slot = vw_view_window_slot_free_get_f();
    // A nonzero answer means failure. The view is initialised even when slot is -1, and the
    // missing slot is reported only afterwards.
    if (init_view(kind, slot, rect)) {
        dispose();
        return -1;
    }
    if (slot < 0) {
        em_error_report(VW_ERROR_NO_FREE_SLOT, EM_CLASS_VIEW_WINDOW);
        dispose();
        return -1;
    }

    // The window manager holds the window; the view keeps the window it made.
    const int16_t wm_id = wm_window_create_f(rect, title ? title : "", false, window_definition, slot, 0);
    const int32_t platform_window = wm_window_ptr_get_f(wm_id);
    if (platform_window == 0) {
        // An error already on the stack is left as the cause; the general one is added only when
        // nothing was reported.
        if (!em_error_occurred_f()) em_error_report(WM_ERROR_NOT_CREATED, EM_CLASS_WINDOW_MGR);
        dispose();
        return -1;
    }
    // Must be set before title_set and the other calls below, because wm_id_get_f derives the
    // window manager's slot from it.
    window_id_ = platform_window;

    title_set(title ? title : "");
    // From here on the registry can find the window. The slot and registered_ are set together
    // because dispose gives back the slot only when registered_ is set.
    vw_view_window_slot_set(slot, this);
    registered_ = 1;
    user_data_ = user_data;
    document_id_ = document_id;
    visable_ = initially_visible ? 1 : 0;
    resizable_ = resizable ? 1 : 0;
    min_width_ = VWC_MIN_WIDTH;
    min_height_ = VWC_MIN_HEIGHT;
    max_width_ = VWC_MAX_SIZE;
    max_height_ = VWC_MAX_SIZE;
    layer_ = layer;
    window_number_ = number;
    kind_hidden_ = 0;
    // Views take their window's bounds in its own coordinates.
    gm_2d_rect_type local{};
    // Read directly from the window manager, since bounds_get would answer a rectangle one pixel
    // larger on the right and bottom.
    wm_window_bounds_rect_get(wm_id, &local);
    bounds_set(&local);

    // The text getters take no window argument, so the new window is made current around them and
    // the previous one is restored afterwards.
    wm_current_window_push_set(platform_window);
    text_size_set(gm_text_size_get_f());
    text_font_set(gm_text_font_get_f());
    text_style_set(gm_text_style_get_f());
    wm_current_window_pop();

    // create_e returns nothing, so failure shows as growth of the error count. With 2 errors
    // before and 3 after, creation fails; with 2 and 2 it goes on, and the older errors are not
    // blamed on the contents.
    const int16_t errors_before = em_error_count_get_f();
    create_e();
    if (em_error_count_get_f() > errors_before) {
        em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        // Disposal goes through the registry because the slot is already taken. No member is used
        // after this call.
        vw_view_window_dispose(slot);
        return -1;
    }

    vw_view_window_bring_to_front(slot);
    if (document_id_ != -1) dc_document_window_titles_update_f(document_id_);
    // The contents exist only since create_e, so they are laid out here, before the window is
    // first shown.
    resize_contents();
    if (visable_) {
        visable_ = 0;  // so that show does its work
        show();
    }
    vw_view_window_layer_maintain();
    return slot;
}

// Serves failed creations as well: without a registry slot only the view part is disposed. A
// registered window leaves the registry, then disposes its views, then its platform window, which
// therefore outlasts the views.
void vwc_view_window_class::dispose()
{
    if (registered_ && window_id_ > 0) {
        // Slot and platform window are copied to locals because they are needed after the fields
        // have been reset or the base class has been disposed.
        const int32_t slot = id_get_f();
        const int32_t platform_window = window_id_;
        // Leave the registry first: nothing may find a window whose views are going.
        vw_view_window_slot_set(slot, nullptr);
        registered_ = 0;
        ven_view_enclosure_class::dispose();
        wm_window_dispose(wm_window_id_of_f(platform_window));
        vw_view_window_layer_maintain();
        return;
    }
    ven_view_enclosure_class::dispose();
}

// ---------------------------------------------------------------------------------
// Drawing

void vwc_view_window_class::update(unsigned char all)
{
    // A window that may not draw now marks its whole area again instead, so that the pending
    // redraw is not lost.
    if (!draw_flag_ || !visable_) {
        touch(nullptr);
        return;
    }
    current_view_push_set();
    ven_view_enclosure_class::update(all);
    // An interrupted redraw is repeated by a later update event.
    invalid_ = vw_user_interupt_redraw_flag ? 1 : 0;
    // The flag is shared by all windows. It is cleared only after invalid_ has recorded it, so
    // that it does not count against the next window's redraw.
    vw_user_interupt_redraw_flag = 0;
    current_view_pop();
}

void vwc_view_window_class::touch(gm_2d_rect_type* rect)
{
    // Null stands for the whole window, taken from bounds_get with its extra pixel. untouch does
    // no such replacement and passes null on.
    gm_2d_rect_type area;
    if (rect) area = *rect;
    else bounds_get(&area);
    wm_window_touch(wm_id_get_f(), &area);
}

void vwc_view_window_class::untouch(gm_2d_rect_type* rect)
{
    wm_window_untouch(wm_id_get_f(), rect);
}

void vwc_view_window_class::hide()
{
    wm_window_hide(wm_id_get_f());
    ven_view_enclosure_class::hide();
}

void vwc_view_window_class::show()
{
    wm_window_show(wm_id_get_f());
    ven_view_enclosure_class::show();
}

void vwc_view_window_class::color_setup()
{
    gm_color_foreground_set(VWC_COLOR_FOREGROUND);
    gm_color_background_set(VWC_COLOR_WINDOW_BACKGROUND);
}

void vwc_view_window_class::back_color_set(const gm_color_type* color)
{
    wm_window_back_rgb_set(wm_id_get_f(), color);
    ven_view_enclosure_class::back_color_set(color);
}

// ---------------------------------------------------------------------------------
// Keys, activation

uint8_t vwc_view_window_class::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    // The window switcher sees every window's keys first.
    if (swh_hooks.key_handle && swh_hooks.key_handle(character, modifiers)) return 1;
    // The views come before the command keys, so a key that a view handles does not also run a
    // command.
    if (uint8_t handled = ven_view_enclosure_class::key(character, key_code, modifiers, when)) return handled;
    return ckd_command_key_dispatch_f(char(character), char(key_code), modifiers, when);
}

void vwc_view_window_class::activate()
{
    // Repeated calls end here, so the commands are enabled anew only on a real change to active.
    if (active_) return;
    ven_view_enclosure_class::activate();
    cm_commands_enable_handle();
}

void vwc_view_window_class::deactivate()
{
    if (!active_) return;
    ven_view_enclosure_class::deactivate();
}

// ---------------------------------------------------------------------------------
// Geometry

void vwc_view_window_class::bounds_get(gm_2d_rect_type* rect)
{
    *rect = gm_2d_rect_type{};
    // The right and bottom edges are moved out by one: a content of 400 by 300 is answered as 401
    // by 301. resize and init_view_window use the rectangle without this addition.
    wm_window_bounds_rect_get(wm_id_get_f(), rect);
    rect->bottom = int16_t(rect->bottom + 1);
    rect->right = int16_t(rect->right + 1);
}

void vwc_view_window_class::resize()
{
    // Takes the size from the platform window, so that window must have its new size before this
    // is called.
    gm_2d_rect_type content{};
    wm_window_bounds_rect_get(wm_id_get_f(), &content);
    bounds_set(&content);
    resize_contents();
}

void vwc_view_window_class::resize_contents()
{
    ven_view_enclosure_class::resize_contents();
}

void vwc_view_window_class::size_set(int16_t width, int16_t height)
{
    gm_2d_rect_type old;
    // The old size must be read before the window manager changes it; the corner to redraw is
    // computed from it.
    screen_rect_get(&old);
    wm_window_size_set(wm_id_get_f(), width, height);
    ven_view_enclosure_class::size_set(width, height);
    if (resizable_) {
        const int16_t old_width = int16_t(old.right - old.left), old_height = int16_t(old.bottom - old.top);
        // The old size box would otherwise remain inside an enlarged window. For an old size of
        // 400 by 300 the corner is top 283, left 383, bottom 300, right 400, in window
        // coordinates.
        gm_2d_rect_type corner = {int16_t(old_height - VWC_SIZE_BOX), int16_t(old_width - VWC_SIZE_BOX), old_height,
                                  old_width};
        touch(&corner);
    }
}

void vwc_view_window_class::move(int16_t h, int16_t v)
{
    wm_window_move(wm_id_get_f(), h, v);
    moved();
}

void vwc_view_window_class::moved() {}

void vwc_view_window_class::screen_rect_get(gm_2d_rect_type* out)
{
    *out = gm_2d_rect_type{};
    wm_window_screen_rect_get(wm_id_get_f(), out);
}

void vwc_view_window_class::size_limits_get_f(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                              int16_t* max_height)
{
    *min_width = min_width_;
    *min_height = min_height_;
    *max_width = max_width_;
    *max_height = max_height_;
}

int32_t vwc_view_window_class::selection_size_get_f()
{
    return 0;
}

void vwc_view_window_class::selection_changed() {}

// The base class has no contents. An override must report its failures to the error stack, as
// init_view_window has no other way to notice them.
void vwc_view_window_class::create_e() {}

// ---------------------------------------------------------------------------------
// Placement

bool vwc_view_window_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // An existing child record is reused, so saving twice into the same record keeps one user
    // rectangle.
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_add_if_not_found_f(record, DT_DATA_KIND_WINDOW_USER_RECT);
    // True means failure here.
    if (!child) return true;
    gm_2d_rect_type user{};
    wm_window_user_rect_get(wm_id_get_f(), &user);
    // The handle is dereferenced only now, after the window manager call, so no pointer into the
    // record is held across it.
    reinterpret_cast<VW_VIEW_WINDOW_USER_RECT_TYPE*>(*child)->user_rect = user;
    return ven_view_enclosure_class::save_e(record);
}

bool vwc_view_window_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_q_f(record, DT_DATA_KIND_WINDOW_USER_RECT);
    // A missing child, or one whose fixed size is below 92 bytes, is no error: the user rectangle
    // stays as it is and the rest is still restored.
    if (child && (*child)->fixed_size >= int32_t(sizeof(VW_VIEW_WINDOW_USER_RECT_TYPE))) {
        const gm_2d_rect_type user = reinterpret_cast<VW_VIEW_WINDOW_USER_RECT_TYPE*>(*child)->user_rect;
        wm_window_user_rect_set(wm_id_get_f(), &user);
    }
    return ven_view_enclosure_class::restore_e(record);
}

// ---------------------------------------------------------------------------------
// Title, files

void vwc_view_window_class::title_set(const char* title)
{
    // At most 255 bytes are kept, leaving room for the terminator. The title must not be null;
    // init_view_window passes an empty string in its place. The platform window gets the same
    // shortened text.
    const int32_t length = st_utf8_prefix_length(title, VWC_TITLE_SIZE - 1);
    std::memcpy(title_, title, size_t(length));
    title_[length] = 0;
    wm_window_title_set(wm_id_get_f(), title_);
}

void vwc_view_window_class::title_get(char* out)
{
    // Copies the full 256 bytes however short the title is, so out must have that much room.
    std::memcpy(out, title_, VWC_TITLE_SIZE);
}

uint8_t vwc_view_window_class::file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    if (document_id_ == -1) {
        fmi_file_identifier_null_set(out);
        return 0;
    }
    return dc_document_file_identifier_get_f(document_id_, out);
}

uint8_t vwc_view_window_class::file_identifier_any_get_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    // The call is virtual, so an identifier supplied by a derived class comes first.
    if (file_identifier_get_f(out)) return 1;
    fmi_file_identifier_null_set(out);
    if (document_id_ == -1) return 0;
    // The answer of this call is not passed on: 1 tells that the window has a document, not that
    // the identifier names a file. out was set to null beforehand so that it is defined in either
    // case.
    dc_document_file_identifier_get_f(document_id_, out);
    return 1;
}

// ---------------------------------------------------------------------------------
// Stacking

void vwc_view_window_class::bring_to_front()
{
    const int32_t self = id_get_f();
    // The walk runs from the frontmost window backwards, at most 210 steps. Windows outside the
    // registry get index -1 and so no object, and are stepped over.
    int32_t platform_window = wm_window_behind_any_f(0);
    for (int32_t step = 0; platform_window != 0 && step < VW_LAYER_WALK_MAX; ++step) {
        const int32_t index = index_of_platform(platform_window);
        vwc_view_window_class* other = vw_view_window_obj_get_f(index);
        if (index == self) {
            // Every window in front has a smaller layer: keep the place, but let no
            // window the registry does not hold stand in front of the anchor.
            int32_t anchor = self;
            if (layer_ != VW_WINDOW_LAYER_DOCUMENT) {
                const int32_t document = vw_view_window_find_layer_f(-1, -1, VW_FIND_FROM_START, 1,
                                                                     VW_WINDOW_LAYER_DOCUMENT);
                // For a window of another layer the frontmost document window is the anchor, so
                // foreign windows go behind that one too; without a document window it is the
                // window itself.
                if (document != -1) anchor = document;
            }
            wm_window_foreign_behind_move(vw_view_window_obj_get_f(anchor)->wm_id_get_f());
            vw_view_window_layer_maintain();
            return;
        }
        if (other && other->window_layer_get_f() >= layer_) {
            // Despite its name the call places this window directly in front of the one found.
            // With layers 1, 100 and 32000 from front to back, a window of layer 100 passes the
            // first and lands before the second.
            vw_view_window_send_behind(self, index);
            vw_view_window_layer_maintain();
            return;
        }
        platform_window = wm_window_behind_any_f(platform_window);
    }
    // Reached when no registered window of the same or a larger layer was found, so the place
    // behind all others is the right one.
    vw_view_window_send_behind(self, -1);
    vw_view_window_layer_maintain();
}

void vwc_view_window_class::select()
{
    kind_hidden_ = 0;
    show();
    bring_to_front();
}

// ---------------------------------------------------------------------------------
// Closing, modal run

uint8_t vwc_view_window_class::close_f(uint8_t close_option)
{
    const int32_t self = id_get_f();
    if (document_id_ != -1) {
        // The search runs in slot order over all kinds. With the document in slots 2 and 5,
        // closing 5 finds 2 at once; closing 2 first finds itself, and the second search continues
        // to 5.
        int32_t other = vw_view_window_find_f(document_id_, -1, VW_FIND_FROM_START, 0);
        if (other == self) other = vw_view_window_find_f(document_id_, -1, self, 0);
        if (other == -1) {
            // The document's last window: closing the document disposes its windows.
            if (!dc_document_close_f(document_id_, close_option)) return 0;
            vw_view_window_layer_maintain();
            return 1;
        }
    }
    // Another window still shows the document, so only this window goes and close_option plays no
    // part. self is a local, and no member is used afterwards.
    vw_view_window_dispose(self);
    vw_view_window_layer_maintain();
    return 1;
}

void vwc_view_window_class::modal_end(int32_t result)
{
    // Stored before hiding, since hiding ends the loop in modal_handle_f, which then answers this
    // value.
    modal_result_ = result;
    hide();
}

int32_t vwc_view_window_class::modal_handle_f()
{
    show();
    current_view_push_set();
    // The result is read from the object after the loop, so a handler must end the run by hiding
    // the window, not by disposing it. If it is hidden by other means than modal_end, the result
    // set earlier is answered.
    while (visable_) {
        ev_event_handle_e(0);
        // Errors of a pass are shown and cleared so that the run goes on.
        if (em_error_occurred_f()) em_error_display();
        em_error_reset();
    }
    current_view_pop();
    return modal_result_;
}

// ---------------------------------------------------------------------------------
// Placement on the screens

namespace {

int32_t overlap_area(const pl::Rect& a, const gm_2d_rect_type& b)
{
    const int32_t top = a.top > b.top ? a.top : b.top, bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    const int32_t left = a.left > b.left ? a.left : b.left, right = a.right < b.right ? a.right : b.right;
    // Rectangles that merely touch give 0. The 32-bit product matters: a full overlap of 1920 by
    // 1080 is 2073600, far beyond 16 bits.
    return bottom > top && right > left ? (bottom - top) * (right - left) : 0;
}

constexpr int16_t VWC_WHOLE_SCREEN_MARGIN = 16;
// whole_screen_start_f hides these kinds and whole_screen_end shows them, both from this one list.
const int16_t kWholeScreenHiddenKinds[] = {VW_KIND_STANCE_PALETTE, VW_KIND_CONTROL_PANEL, VW_KIND_FILE_BROWSER};

} // namespace

void vwc_view_window_class::center_on_screen()
{
    gm_2d_rect_type bounds;
    bounds_get(&bounds);
    int16_t h, v;
    mu_find_left_top_for_centered_rect(&bounds, &h, &v);
    move(h, int16_t(v + 10));
}

int16_t vwc_view_window_class::whole_screen_item_id_get_f()
{
    // A derived class names its item by overriding this. If no child has the id, whole-screen mode
    // does not start.
    return 0;
}

uint8_t vwc_view_window_class::whole_screen_start_f()
{
    if (whole_screen_) return 0;
    ve_view_class* item = child_find_f(whole_screen_item_id_get_f());
    if (!item) return 0;
    gm_2d_rect_type saved;
    // Kept in a local until the screen has been taken, so that a refused start leaves the object
    // unchanged.
    screen_rect_get(&saved);
    // The screen may already be taken: then nothing is moved (the rectangle to move
    // to would not exist).
    if (!pl::full_screen_begin()) return 0;
    whole_screen_ = 1;
    saved_window_rect_ = saved;
    for (int32_t i = 0; i < child_count_get_f(); ++i)
        if (child_get_f(i) != item) child_get_f(i)->hide();
    // Hidden while it is moved and resized; select shows it again below.
    hide();

    const std::vector<pl::Rect> screens = pl::screens();
    // Compares against the saved rectangle. Equal overlaps keep the earlier screen, and a window
    // that overlaps none goes to the first.
    size_t best = 0;
    for (size_t i = 1; i < screens.size(); ++i)
        if (overlap_area(screens[i], saved) > overlap_area(screens[best], saved)) best = i;
    const pl::Rect screen = screens.empty() ? pl::Rect{} : screens[best];
    move(screen.left, screen.top);
    // The window is 16 pixels larger than the screen each way, and the item is inset by the same
    // 16. On a 1920 by 1080 screen the window becomes 1936 by 1096 and the item exactly covers the
    // screen.
    size_set(int16_t(screen.right - screen.left + VWC_WHOLE_SCREEN_MARGIN),
             int16_t(screen.bottom - screen.top + VWC_WHOLE_SCREEN_MARGIN));
    resize();
    // Must be saved before the next line overwrites them; whole_screen_end puts them back.
    item->bound_relative_get(&saved_item_bounds_);
    item->bound_relative_set(0, 0, int16_t(-VWC_WHOLE_SCREEN_MARGIN), int16_t(-VWC_WHOLE_SCREEN_MARGIN));
    item->bounds_calc();
    select();
    untouch(nullptr);
    clear(nullptr);
    for (int16_t kind : kWholeScreenHiddenKinds) vw_view_windows_hide(kind);
    return 1;
}

void vwc_view_window_class::whole_screen_end()
{
    if (!whole_screen_) return;
    ve_view_class* item = child_find_f(whole_screen_item_id_get_f());
    for (int32_t i = 0; i < child_count_get_f(); ++i)
        if (child_get_f(i) != item) child_get_f(i)->show();
    pl::full_screen_end();
    hide();
    // The saved rectangle is in screen coordinates, as move expects. Top 100, left 50, bottom 500,
    // right 650 gives a move to (50, 100) and a size of 600 by 400.
    move(saved_window_rect_.left, saved_window_rect_.top);
    size_set(int16_t(saved_window_rect_.right - saved_window_rect_.left),
             int16_t(saved_window_rect_.bottom - saved_window_rect_.top));
    back_color_set(nullptr);
    resize();
    // The item may be gone by now; the window itself is restored all the same.
    if (item) {
        item->bound_relative_set(saved_item_bounds_.top, saved_item_bounds_.left, saved_item_bounds_.bottom,
                                 saved_item_bounds_.right);
        item->bounds_calc();
    }
    layer_ = VW_WINDOW_LAYER_DOCUMENT;
    // bring_to_front leaves a window in place when it meets it before any of the same or a larger
    // layer. Sent to the back first, the window is placed anew by select, in front of the other
    // document windows.
    vw_view_window_send_behind(id_get_f(), -1);
    select();
    vw_view_window_layer_maintain();
    for (int16_t kind : kWholeScreenHiddenKinds) vw_view_windows_show(kind);
    // Cleared last, so whole_screen_get_f still answers 1 during the steps above and a start
    // attempted meanwhile is refused.
    whole_screen_ = 0;
}
