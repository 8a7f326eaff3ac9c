/*
 * Carries drags between view windows, in from the file manager and out to the desktop, and offers
 * their contents to the views that may take them. A drag is a list of items, each with one or more
 * flavours, and it passes through the view hooks as an untyped pointer. drg_drag_do_f runs a drag
 * begun in the program: it tracks the mouse through drg_tracking_handler and on release calls
 * drg_receive_handler, where file drops from outside arrive as well. Both routes offer the
 * flavours in drg_receive_handler_do, which can also merely ask whether a file would be taken. One
 * highlight frame is shared by all windows and is drawn by inversion, so each show must be matched
 * by exactly one hide.
 */
#include "drg_drag.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "em_error_mgr.h"
#include "ev_event.h"
#include "en_environment.h"
#include "fm_files.h"
#include "vr_version.h"
#include "gm_2d.h"
#include "veh_view_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_drag.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "sr_scrap.h"
#include "tv_types.h"
#include "ve_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wm_window_mgr.h"

namespace {

// The cast is unchecked: each pointer handed to the functions here as a drag must be null or point
// to a drg_drag_type.
drg_drag_type* drag_of(void* drag)
{
    return static_cast<drg_drag_type*>(drag);
}

// The file a dropped path names, its links followed; false when it leads nowhere.
bool file_of(const std::string& path, FM_FILE_IDENTIFIER_TYPE* file)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return false;
    // Failed lookups are an ordinary outcome here, so the error count is put back on both ways
    // out. Otherwise the error check in drg_receive_handler_do would stop the rest of the drop.
    const int16_t errors = em_error_count_get_f();
    fmi_file_identifier_null_set(file);
    if (!fm_file_identifier_from_path_f(file, resolved)) {
        em_error_count_set(errors);
        return false;
    }
    fm_file_identifier_file_kind_retrieve_e(file);
    em_error_count_set(errors);
    return true;
}

} // namespace

// True when every item offers the type, so one item without it makes the whole drag unsuitable. A
// drag with no items gives true, a null drag false.
bool drg_drag_kind_available_f(void* drag, uint32_t type)
{
    const drg_drag_type* d = drag_of(drag);
    if (!d) return false;
    for (const drg_drag_item_type& item : d->items) {
        bool found = false;
        // A DRG_FLAVOR_DATA flavour with bit 0 of its flags set stands for whatever type is asked.
        for (const drg_drag_flavor_type& flavor : item.flavors)
            if (flavor.type == type || (flavor.type == DRG_FLAVOR_DATA && (flavor.flags & 1))) found = true;
        if (!found) return false;
    }
    return true;
}

// Offers each flavour to the view and reports through `accepted` whether one was taken; the result
// itself is always 0. With check_only nothing is delivered and only file flavours are asked about,
// so a drag without files reports false.
int16_t drg_receive_handler_do(ve_view_class* view, void* drag, gm_2d_point_type* point, bool check_only,
                               bool* accepted)
{
    bool any = false;
    const drg_drag_type* d = drag_of(drag);
    if (view && d) {
        for (const drg_drag_item_type& item : d->items) {
            for (const drg_drag_flavor_type& flavor : item.flavors) {
                // This leaves only the inner loop, but the error is still pending at the next
                // item's first flavour, so nothing more is offered. An error already pending on
                // entry blocks the whole drag in the same way.
                if (em_error_occurred_f()) break;
                if (flavor.type == DRG_FLAVOR_FILE) {
                    FM_FILE_IDENTIFIER_TYPE file;
                    if (!file_of(flavor.data, &file)) continue;  // a link to nothing is skipped
                    if (view->drag_file_acceptable_f(drag, point, &file)) {
                        any = true;
                        if (!check_only) view->drag_file_receive_e(drag, point, &file);
                    }
                    continue;
                }
                if (check_only || !view->drag_data_acceptable_f(drag, point, int32_t(flavor.type))) continue;
                any = true;
                const int32_t size = int32_t(flavor.data.size());
                // The view is given a copy that is disposed of as soon as it returns, so it must
                // copy whatever it wants to keep.
                char* block = mm_pointer_create(size);
                if (!block) continue;
                if (size > 0) std::memcpy(block, flavor.data.data(), size_t(size));
                view->drag_data_receive_kind_e(drag, point, int32_t(flavor.type), block, size);
                mm_pointer_dispose(block);
            }
        }
    }
    if (accepted) *accepted = any;
    return 0;
}

// The question goes to the parent of the given view, not to the view itself; a view without a
// parent accepts nothing.
uint8_t drg_drag_view_acceptable_f(void* drag, const gm_2d_point_type* point, void* view)
{
    auto* v = static_cast<ve_view_class*>(view);
    ve_view_class* receiver = v ? v->parent_get_f() : nullptr;
    if (!receiver) return 0;
    gm_2d_point_type p = *point;
    bool accepted = false;
    drg_receive_handler_do(receiver, drag, &p, true, &accepted);
    return accepted ? 1 : 0;
}

void drg_tracking_handler(int16_t message, int32_t window, void* drag, const gm_2d_point_type* local)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(window);
    const drg_drag_type* d = drag_of(drag);
    if (!w || !d) return;
    gm_2d_point_type p = *local;
    switch (message) {
    case DRG_TRACKING_ENTER_WINDOW:
        w->drag_tracking_enter(drag);
        break;
    case DRG_TRACKING_IN_WINDOW:
        // Movement is passed on only once the drag has left its source window, while entering and
        // leaving are always reported.
        if (d->attributes & DRG_ATTRIBUTE_LEFT_SOURCE) w->drag_track(drag, &p);
        break;
    case DRG_TRACKING_LEAVE_WINDOW:
        w->drag_tracking_leave(drag);
        break;
    default:
        break;
    }
}

// Performs the drop on one window. The views' receiving calls are bracketed by begin and end, and
// the user interaction flag is restored last, to the value it had before.
int16_t drg_receive_handler(int32_t window, void* drag, const gm_2d_point_type* local)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(window);
    if (!w || !drag) return 0;
    gm_2d_point_type p = *local;
    // Nothing asks the user while the views take the drop.
    const uint8_t interaction = en_interaction_with_user_flag_get_f();
    en_interaction_with_user_flag_set(0);
    w->drag_receive_begin_e(drag, &p);
    bool accepted = false;
    const int16_t result = drg_receive_handler_do(w, drag, &p, false, &accepted);
    w->drag_receive_end_e(drag, &p);
    // The drop ends the drag: a highlight a view put back while receiving stays no longer.
    drg_drag_hilite_hide(drag, nullptr);
    if (result != 0) em_error_report(result, 0);
    // The error is cleared once displayed, since a pending one would make the next drop deliver
    // nothing.
    if (em_error_occurred_f()) {
        em_error_display();
        em_error_reset();
    }
    en_interaction_with_user_flag_set(interaction);
    return result;
}

namespace {

// A drag from outside the program: one file item per path.
drg_drag_type files_drag(const std::vector<std::string>& paths)
{
    drg_drag_type drag;
    // A drag from outside has no source window to leave, so it counts as having left from the
    // start.
    drag.attributes = DRG_ATTRIBUTE_LEFT_SOURCE;
    for (const std::string& path : paths) {
        drg_drag_item_type item;
        item.flavors.push_back(drg_drag_flavor_type{DRG_FLAVOR_FILE, 0, path});
        drag.items.push_back(std::move(item));
    }
    return drag;
}

} // namespace

int16_t drg_files_drop_receive(int32_t window, const std::vector<std::string>& paths, const gm_2d_point_type* local)
{
    drg_drag_type drag = files_drag(paths);
    return drg_receive_handler(window, &drag, local);
}

namespace {

// The view window whose content lies under a global point, or -1.
int32_t view_window_at(pl::Point global, gm_2d_point_type* local)
{
    const pl::FoundWindow found = pl::find_window(global);
    if (found.window == 0 || found.part != pl::part_content) return -1;
    // The index is checked back against the platform window, so a window that is not the view
    // window's own gives -1. `local` is written only on success and otherwise keeps the last point
    // found.
    const int32_t index = wm_view_window_id_get_f(wm_window_id_of_f(found.window));
    vwc_view_window_class* window = vw_view_window_obj_get_f(index);
    if (!window || window->window_id_get_f() != found.window) return -1;
    const pl::Point p = pl::global_to_local(found.window, global);
    *local = gm_2d_point_type{p.v, p.h};
    return index;
}

// Gives the drag's flavours to the desktop's drag and drop.
void drag_hand_out(const drg_drag_type& drag)
{
    std::vector<pl::DragFlavour> flavours;
    // The flavours of all items go into one flat list, so the desktop does not see which item each
    // came from.
    for (const drg_drag_item_type& item : drag.items)
        for (const drg_drag_flavor_type& flavor : item.flavors) flavours.push_back({flavor.type, flavor.data});
    pl::drag_out(flavours, drag.outside_name);
}

} // namespace

// Runs the drag until the button is released and returns the window it was dropped on, or -1 when
// there was none or the desktop took over. A window index does not mean that a view accepted
// anything.
int32_t drg_drag_do_f(drg_drag_type* drag, int32_t source)
{
    if (!drag) return -1;
    int32_t over = -1;
    gm_2d_point_type local{};
    for (;;) {
        pl::Event event;
        pl::Point where = pl::mouse_global();
        // The button is polled besides waiting for the mouse-up event, so the loop ends even if
        // that event never arrives here. When it does arrive, its own position is used instead of
        // the polled one.
        bool released = !pl::button();
        if (pl::wait_next_event(pl::mask_mouse_up | pl::mask_update, &event, 1, nullptr)) {
            if (event.what == pl::event_update) {
                // Windows keep drawing while the drag goes on.
                ev_event_dispatch_f(&event, 0);
                continue;
            }
            where = event.where;
            released = true;
        }
        if (!released && !drag->outside_name.empty() && !pl::workspace_contains(where)) {
            // Past the workspace's edge the desktop's drag takes over.
            if (over >= 0) drg_tracking_handler(DRG_TRACKING_LEAVE_WINDOW, over, drag, &local);
            drg_drag_hilite_hide(drag, nullptr);
            drag_hand_out(*drag);
            return -1;
        }
        const int32_t under = view_window_at(where, &local);
        // The attribute is never cleared again. With source 3 and the mouse over 3, then -1, then
        // 3, it is set in the second round, so window 3 is tracked on the return though it was not
        // at first.
        if (under != source) drag->attributes |= DRG_ATTRIBUTE_LEFT_SOURCE;
        if (under != over) {
            if (over >= 0) drg_tracking_handler(DRG_TRACKING_LEAVE_WINDOW, over, drag, &local);
            over = under;
            if (over >= 0) drg_tracking_handler(DRG_TRACKING_ENTER_WINDOW, over, drag, &local);
        }
        // This also runs in the round of the release, so the window sees the final point before it
        // is left.
        if (over >= 0) drg_tracking_handler(DRG_TRACKING_IN_WINDOW, over, drag, &local);
        if (released) break;
    }
    if (over < 0) {
        drg_drag_hilite_hide(drag, nullptr);
        return -1;
    }
    drg_tracking_handler(DRG_TRACKING_LEAVE_WINDOW, over, drag, &local);
    // The receive takes down what the views show again while they take the drop.
    drg_receive_handler(over, drag, &local);
    return over;
}

// Drags a picture of the item, as PNG data under the 'PICT' flavour. Giving the drag an outside
// name, the window's title, is what lets drg_drag_do_f hand it to the desktop; with an empty title
// it stays inside the workspace.
int32_t drg_view_item_picture_drag_f(ve_view_class* item)
{
    auto* window = item ? dynamic_cast<vwc_view_window_class*>(item->root_get_f()) : nullptr;
    if (!window) return -1;
    std::string png;
    if (!vs_view_item_to_png_f(item, &png)) return -1;
    drg_drag_type drag;
    drag.items.push_back(drg_drag_item_type{{drg_drag_flavor_type{uint32_t(fourcc("PICT")), 0, std::move(png)}}});
    drag.outside_name = pl::window_title(window->window_id_get_f());
    return drg_drag_do_f(&drag, window->id_get_f());
}

namespace {

// A drop from the file manager: taken when it lands on a view window whose views accept
// one of the files. Any other drop opens its files, as a drop on the bare workspace does.
bool files_drop(int32_t platform_window, const char* const* files, int32_t count, int16_t h, int16_t v)
{
    const int32_t index = wm_view_window_id_get_f(wm_window_id_of_f(platform_window));
    vwc_view_window_class* window = vw_view_window_obj_get_f(index);
    if (!window || window->window_id_get_f() != platform_window) return false;
    const std::vector<std::string> paths(files, files + count);
    drg_drag_type drag = files_drag(paths);
    gm_2d_point_type local = {v, h};
    bool accepted = false;
    // A trial pass comes first, because false must be returned before any view has received
    // something; only an accepted drop goes on to the real receive.
    drg_receive_handler_do(window, &drag, &local, true, &accepted);
    if (!accepted) return false;
    drg_receive_handler(index, &drag, &local);
    return true;
}

} // namespace

namespace {

constexpr int16_t kHiliteThickness = 2;
bool g_hilite_shown = false;
gm_2d_rect_type g_hilite_rect{};
// Where the frame was drawn: its window (0 for an off-screen port) and the clip then in
// force, so that it can be taken down from wherever the drag ends.
int32_t g_hilite_window = 0;
pl::Region g_hilite_clip{};

// Inverts the frame just inside the rectangle; each pixel once, so twice restores.
void hilite_frame_invert(const gm_2d_rect_type& r)
{
    const int16_t t = kHiliteThickness;
    gm_2d_rect_type strip = r;
    // Strips of a thinner rectangle would overlap and cancel out: at height 3 the top strip covers
    // rows 0 to 1 and the bottom one rows 1 to 2, inverting row 1 twice. Such a rectangle is
    // inverted whole.
    if (r.bottom - r.top <= 2 * t || r.right - r.left <= 2 * t) {
        gm_2d_rect_invert(&strip);
        return;
    }
    strip = {r.top, r.left, int16_t(r.top + t), r.right};
    gm_2d_rect_invert(&strip);
    strip = {int16_t(r.bottom - t), r.left, r.bottom, r.right};
    gm_2d_rect_invert(&strip);
    // The side strips leave out the corners already inverted above. For a rectangle 10 high and 20
    // wide at the origin, the rows are 0-2 and 8-10, and the sides run from 2 to 8.
    strip = {int16_t(r.top + t), r.left, int16_t(r.bottom - t), int16_t(r.left + t)};
    gm_2d_rect_invert(&strip);
    strip = {int16_t(r.top + t), int16_t(r.right - t), int16_t(r.bottom - t), r.right};
    gm_2d_rect_invert(&strip);
}

} // namespace

void drg_drag_hilite_show(void* drag, const gm_2d_rect_type* rect)
{
    if (!rect || rect->bottom <= rect->top || rect->right <= rect->left) return;
    // Only one frame is remembered, so the old one must come down before its rectangle is
    // overwritten. An empty rectangle returns earlier and leaves the old frame standing.
    if (g_hilite_shown) drg_drag_hilite_hide(drag, nullptr);
    g_hilite_rect = *rect;
    g_hilite_window = pl::port_window(pl::current_port());
    g_hilite_clip = pl::clip_region();
    hilite_frame_invert(g_hilite_rect);
    g_hilite_shown = true;
}

// Both arguments are ignored: the frame removed is the remembered one. Calling it with no frame
// shown does nothing, so callers may hide freely.
void drg_drag_hilite_hide(void*, const gm_2d_rect_type*)
{
    if (!g_hilite_shown) return;
    // Cleared before the port is looked up, so that a frame whose window is gone is forgotten too
    // and not inverted later.
    g_hilite_shown = false;
    // The frame is inverted back in the window it was drawn in, whatever port is current
    // now; a window closed meanwhile took its frame with it.
    pl::Port* const current = pl::current_port();
    pl::Port* const port = g_hilite_window ? pl::window_port(g_hilite_window) : current;
    if (!port) return;
    pl::set_port(port);
    // The clip is read after switching ports and put back before switching again, so the frame's
    // port keeps its own clip. Inverting under the clip of the drawing touches the same pixels as
    // before.
    const pl::Region clip = pl::clip_region();
    pl::clip_region_set(g_hilite_clip);
    hilite_frame_invert(g_hilite_rect);
    pl::clip_region_set(clip);
    pl::set_port(current);
}

bool drg_drag_hilite_shown_f()
{
    return g_hilite_shown;
}

drg_drag_globals_type drg_drag_globals = {};

bool drg_drag_enabled_f()
{
    constexpr int16_t kDragSystemVersion = 0x0607;
    return en_mac_system_version >= kDragSystemVersion;
}

// Connects the drag functions to the view and input hooks; when dragging is not enabled, the hooks
// are left as they are.
void drg_drag_initialize_e()
{
    if (!drg_drag_enabled_f()) return;
    veh_hooks.drag_view_acceptable = drg_drag_view_acceptable_f;
    veh_hooks.drag_hilite_show = drg_drag_hilite_show;
    veh_hooks.drag_hilite_hide = drg_drag_hilite_hide;
    in_hooks.files_drop = files_drop;
}
