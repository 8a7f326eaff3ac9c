/*
 * Keeps a table of window handles indexed by slot and turns requests on a slot id into calls on
 * the pl window layer. Requests resolve the id through wm_window first, so a bad id, a free slot
 * or a window that has gone ends them early. Creation fits the rectangle, adapts the title and
 * stores the handle; disposal clears it. A second table with the same index holds the content
 * height of collapsed windows, and selecting such a window expands it before it is reordered.
 * Creating, disposing, showing, hiding, retitling and selecting a window also call
 * mn_window_menu_build.
 */
#include "wm_window_mgr.h"

#include <cstring>
#include <string>
#include <vector>

#include "clr_color.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "mn_menus.h"
#include "pl_controls.h"
#include "pl_window.h"

namespace {

// The pl handle held by each slot, 0 for a free one. An entry can outlive its window, so code that
// acts on a slot reads it through wm_window.
int32_t g_wm_window_storage_array[WM_WINDOW_MAX];

// A dialog's title without the ellipsis its command's menu item ends in: the item
// promises a dialog, the dialog is that dialog ("Export…" opens "Export"). Only modal
// dialogs take their titles from menu items; a document window keeps its name as it is.
std::string wm_title_shown(const char* title, const pl::WindowStyle& style)
{
    std::string t = title ? title : "";
    if (style.frame != pl::frame_modal && style.frame != pl::frame_movable_modal) return t;
    for (const char* ellipsis : {"\xE2\x80\xA6", "..."}) {
        const size_t n = std::strlen(ellipsis);
        // The strict comparison leaves a title that is nothing but an ellipsis as it is. "Save as
        // ..." first loses the dots and then the space before them, giving "Save as".
        if (t.size() > n && t.compare(t.size() - n, n, ellipsis) == 0) {
            t.erase(t.size() - n);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            break;
        }
    }
    return t;
}
// The content height of a collapsed window, 0 for one that is not collapsed.
int16_t g_wm_collapsed_height[WM_WINDOW_MAX];

// Besides the range and the entry it checks that the window still exists. A slot whose window went
// away by another route therefore reads as empty, and wm_window_create_f can take it again.
int32_t wm_window(int16_t id)
{
    if (id < 0 || id >= WM_WINDOW_MAX) return 0;
    const int32_t w = g_wm_window_storage_array[id];
    return (w != 0 && pl::window_exists(w)) ? w : 0;
}

pl::Rect wm_pl(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

gm_2d_rect_type wm_gm(const pl::Rect& r)
{
    return gm_2d_rect_type{r.top, r.left, r.bottom, r.right};
}

// The comparisons are strict, so rectangles that only share an edge, such as one ending at 100 and
// one starting at 100, do not meet.
bool wm_meets(const pl::Rect& a, const pl::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Pairs a classic definition number with its Appearance counterpart and with the index passed to
// clr_window_background_get_f.
struct wm_definition_row {
    int16_t classic;
    int16_t appearance;
    int16_t background;
};

const wm_definition_row kWmDefinitions[] = {
    {0, 1025, 5},  {1, 1042, 25}, {2, 1040, 25}, {3, 1041, 25}, {4, 1024, 5},
    {5, 1043, 25}, {8, 1031, 5},  {49, 1059, 5}, {52, 1057, 5}, {56, 1069, 5},
};

// Fits a window's content rectangle onto the screens.
void wm_rect_fit(gm_2d_rect_type* r)
{
    const pl::Rect a = pl::screen_available(0);
    const std::vector<pl::Rect> screens = pl::screens();
    // The desktop: every screen's area for windows, and the bounds of all screens.
    std::vector<pl::Rect> desktop;
    pl::Rect g = screens.empty() ? a : screens.front();
    for (size_t i = 0; i < screens.size(); ++i) {
        desktop.push_back(pl::screen_available(i));
        const pl::Rect& s = screens[i];
        if (s.top < g.top) g.top = s.top;
        if (s.left < g.left) g.left = s.left;
        if (s.bottom > g.bottom) g.bottom = s.bottom;
        if (s.right > g.right) g.right = s.right;
    }
    // A rectangle wholly inside screen 0's area is measured against that area alone; any other is
    // measured against the bounds of all screens.
    if (r->left >= a.left && r->top >= a.top && r->right <= a.right && r->bottom <= a.bottom) g = a;
    // The 20 units above the content, where the title bar sits. If this strip meets no screen's
    // window area, the user would have nothing to drag, so the window is moved.
    const pl::Rect strip{int16_t(r->top - 20), r->left, r->top, r->right};
    bool on_screen = false;
    for (const pl::Rect& s : desktop) on_screen = on_screen || wm_meets(strip, s);
    if (!on_screen) {
        int32_t dh;
        // A window beyond screen 0's right edge and more than 2 below its top is shifted left
        // until its right edge is at a.right + 4. In the other cases the left edge lands on 4.
        // Either way dv puts the top at 20.
        if (r->left > a.right && r->top > a.top + 2) dh = a.right - (r->right - r->left) - r->left + 4;
        else dh = 4 - r->left;
        const int32_t dv = 20 - r->top;
        r->left = int16_t(r->left + dh);
        r->right = int16_t(r->right + dh);
        r->top = int16_t(r->top + dv);
        r->bottom = int16_t(r->bottom + dv);
    }
    const int32_t g_height = g.bottom - g.top, g_width = g.right - g.left;
    // The height leaves 20 for the title bar: with 768 available, a content of 800 is cut to 748.
    // The width may exceed the limit by up to 50 before it is cut: with 1024 available, 1070 stays
    // and 1080 becomes 1024.
    if ((r->bottom - r->top) + 20 > g_height) r->bottom = int16_t(r->top + g_height - 20);
    if ((r->right - r->left) - 50 > g_width) r->right = int16_t(r->left + g_width);
    // Keeps the title bar below the upper limit by moving the window, not shrinking it: with g.top
    // at 0, a content from 5 to 305 goes to 20 to 320.
    if (r->top < g.top + 20) {
        const int16_t height = int16_t(r->bottom - r->top);
        r->top = int16_t(g.top + 20);
        r->bottom = int16_t(r->top + height);
    }
}

} // namespace

// The tables are cleared without disposing anything, so handles stored earlier are forgotten. The
// result is true for an error, not for success.
bool wm_initialize()
{
    std::memset(g_wm_window_storage_array, 0, sizeof g_wm_window_storage_array);
    std::memset(g_wm_collapsed_height, 0, sizeof g_wm_collapsed_height);
    return em_error_occurred_f();
}

void wm_test_reset()
{
    std::memset(g_wm_window_storage_array, 0, sizeof g_wm_window_storage_array);
    std::memset(g_wm_collapsed_height, 0, sizeof g_wm_collapsed_height);
}

// Takes the lowest free slot and fills it only once the window exists, so both failure paths leave
// the table as it was. `rect` must not be null; it is copied, and the fitting does not reach the
// caller's rectangle.
int16_t wm_window_create_f(const gm_2d_rect_type* rect, const char* title, bool visible, int16_t window_definition,
                           intptr_t reference, int16_t)
{
    int16_t slot = -1;
    for (int16_t i = 0; i < WM_WINDOW_MAX; ++i)
        if (!wm_window(i)) {
            slot = i;
            break;
        }
    if (slot < 0) {
        em_error_report(WM_ERROR_NO_FREE_SLOT, EM_CLASS_WINDOW_MGR);
        return -1;
    }
    int16_t definition = window_definition, background = 5;
    for (const wm_definition_row& row : kWmDefinitions)
        if (row.classic == window_definition) {
            // Without Appearance only the background is taken from the row. Definition 1 becomes
            // 1042 with background 25 under Appearance and stays 1 with background 25 otherwise; a
            // number the table lacks keeps its value and background 5.
            if (en_appearance_version > 0) definition = row.appearance;
            background = row.background;
        }
    gm_2d_rect_type r = *rect;
    wm_rect_fit(&r);
    const int32_t window =
        pl::window_create(wm_pl(r), wm_title_shown(title, pl::style_from_definition(definition)), visible,
                          pl::style_from_definition(definition), reference);
    if (!window) {
        em_error_report(WM_ERROR_NOT_CREATED, EM_CLASS_WINDOW_MGR);
        return -1;
    }
    g_wm_window_storage_array[slot] = window;
    gm_color_type colour;
    clr_window_background_get_f(background, &colour);
    pl::window_background_set(window, pl::Rgb{colour.red, colour.green, colour.blue});
    mn_window_menu_build();
    return slot;
}

void wm_window_dispose(int16_t id)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    // Controls go before the window they belong to. Clearing the collapsed height as well keeps
    // the slot's next window from reading as collapsed.
    pl::controls_dispose_of_window(w);
    pl::window_dispose(w);
    g_wm_window_storage_array[id] = 0;
    g_wm_collapsed_height[id] = 0;
    mn_window_menu_build();
}

void wm_window_show(int16_t id)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    if (!pl::window_visible(w)) pl::window_show(w);
    mn_window_menu_build();
}

void wm_window_hide(int16_t id)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    pl::window_hide(w);
    mn_window_menu_build();
}

void wm_window_title_set(int16_t id, const char* title)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    // The comparison uses the shortened title, since that is the form the window was given;
    // otherwise a dialog set again to "Export…" would look changed each time.
    const std::string t = wm_title_shown(title, pl::window_style(w));
    if (pl::window_title(w) != t) pl::window_title_set(w, t);
    mn_window_menu_build();
}

void wm_window_move(int16_t id, int16_t left, int16_t top)
{
    if (const int32_t w = wm_window(id)) pl::window_move(w, left, top);
}

void wm_window_size_set(int16_t id, int16_t width, int16_t height)
{
    if (const int32_t w = wm_window(id)) pl::window_size(w, width, height);
}

void wm_window_user_rect_set(int16_t id, const gm_2d_rect_type* rect)
{
    if (const int32_t w = wm_window(id)) pl::window_user_rect_set(w, wm_pl(*rect));
}

// With no window in the slot `rect` is not written and keeps the caller's values.
// wm_window_bounds_rect_get behaves the same, while wm_window_screen_rect_get reports the case by
// returning false.
void wm_window_user_rect_get(int16_t id, gm_2d_rect_type* rect)
{
    if (const int32_t w = wm_window(id)) *rect = wm_gm(pl::window_user_rect(w));
}

void wm_window_bounds_rect_get(int16_t id, gm_2d_rect_type* rect)
{
    if (const int32_t w = wm_window(id)) *rect = wm_gm(pl::window_port_bounds(w));
}

bool wm_window_screen_rect_get(int16_t id, gm_2d_rect_type* rect)
{
    const int32_t w = wm_window(id);
    if (!w) return false;
    *rect = wm_gm(pl::window_content_global(w));
    return true;
}

void wm_window_border_thickness_get(int16_t id, gm_2d_rect_type* rect)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    *rect = wm_gm(pl::window_border_thickness(w));
    // A top thickness of 0 is replaced by fixed figures, in the order top, left, bottom, right, so
    // the caller gets a nonzero title bar height.
    if (rect->top == 0) {
        if (en_appearance_version > 0) *rect = gm_2d_rect_type{22, 6, 7, 7};
        else *rect = gm_2d_rect_type{16, 1, 2, 2};
    }
}

void wm_window_touch(int16_t id, const gm_2d_rect_type* rect)
{
    if (const int32_t w = wm_window(id)) pl::window_invalidate(w, wm_pl(*rect));
}

void wm_window_untouch(int16_t id, const gm_2d_rect_type* rect)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    // A null `rect` is accepted here and passed on as null; wm_window_touch has no such case and
    // needs a real rectangle.
    if (!rect) {
        pl::window_validate(w, nullptr);
        return;
    }
    const pl::Rect r = wm_pl(*rect);
    pl::window_validate(w, &r);
}

void wm_grow_box_draw(int16_t) {}

void wm_window_das_behind_move(int16_t id)
{
    wm_window_foreign_behind_move(id);
}

void wm_window_foreign_behind_move(int16_t id)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    // Windows of the layer that no slot holds and that stand in front of this one go
    // behind it, keeping their order.
    int32_t anchor = w;
    for (int32_t other : pl::windows_front_to_back()) {
        if (other == w) break;
        if (wm_window_id_of_f(other) >= 0) continue;
        // Each moved window becomes the anchor for the next. From F1, F2, w the first step gives
        // F2, w, F1 and the second w, F1, F2; with w as the anchor throughout, F1 and F2 would end
        // up swapped.
        pl::window_send_behind(other, anchor);
        anchor = other;
    }
}

void wm_window_collapse(int16_t id, bool collapse)
{
    const int32_t w = wm_window(id);
    if (!w || collapse == wm_window_collapsed_f(id)) return;
    // The port's size, not the content's place on the screen: a collapsed window's
    // content has no area, and its place then reads as all zero.
    const pl::Rect r = pl::window_port_bounds(w);
    // The right and bottom edges serve as width and height, which relies on the port's bounds
    // starting at 0, 0.
    const int16_t width = r.right;
    if (collapse) {
        const int16_t height = r.bottom;
        // At least 1 is stored because 0 means "not collapsed"; a window without height could
        // otherwise not be expanded again.
        g_wm_collapsed_height[id] = height > 0 ? height : 1;
        pl::window_size(w, width, 0);
    } else {
        const int16_t height = g_wm_collapsed_height[id];
        g_wm_collapsed_height[id] = 0;
        pl::window_size(w, width, height);
        // The content had no area while collapsed, so all of it is marked for redrawing.
        pl::window_invalidate(w, pl::Rect{0, 0, height, width});
    }
}

bool wm_window_collapsed_f(int16_t id)
{
    return wm_window(id) != 0 && g_wm_collapsed_height[id] > 0;
}

void wm_window_select(int16_t id, int16_t before)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    if (wm_window_collapsed_f(id)) wm_window_collapse(id, false);
    const int32_t other = wm_window(before);
    // An empty `before` slot is treated like -1: the window goes to the very front.
    if (before == -1 || !other) {
        pl::window_select(w);
    } else if (pl::window_front() == other) {
        // Being in front of the front window means being the front window, so this is a full
        // selection as well.
        pl::window_select(w);
    } else {
        // Here some other window stays frontmost. The window is only placed, and the highlight is
        // handed over from `other` by hand.
        pl::window_hilite(other, false);
        pl::window_bring_in_front_of(w, other);
        pl::window_hilite(w, true);
    }
    wm_window_das_behind_move(id);
    mn_window_menu_build();
}

// Starts at the front for -1 and skips windows that no slot holds. An empty `id` gives -1 just
// like the end of the list, so a loop that disposes windows must fetch the next id before
// disposing the current one.
int16_t wm_window_next_get_f(int16_t id)
{
    int32_t from = 0;
    if (id != -1) {
        from = wm_window(id);
        if (!from) return -1;
    }
    for (int32_t w = pl::window_next(from); w != 0; w = pl::window_next(w)) {
        const int16_t slot = wm_window_id_of_f(w);
        if (slot >= 0) return slot;
    }
    return -1;
}

void wm_window_active_set(int16_t id, bool active)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    const int32_t front = pl::window_front();
    // Only the front window shows itself active; a highlighted front window stays so.
    if (front != 0 && front != w) active = false;
    // For a window behind a highlighted front window nothing changes, not even its own look. It is
    // switched off only when the front window is not highlighted.
    if (front != 0 && front != w && pl::window_hilited(front)) return;
    pl::window_hilite(w, active);
    mn_window_menu_build();
}

// The reference given at creation comes back narrowed to 32 bits, which suits an index but not a
// pointer.
int32_t wm_view_window_id_get_f(int16_t id)
{
    const int32_t w = wm_window(id);
    return w ? int32_t(pl::window_reference(w)) : -1;
}

int32_t wm_window_ptr_get_f(int16_t id)
{
    return wm_window(id);
}

int16_t wm_window_id_of_f(int32_t window)
{
    // Free slots hold 0, so without this test a search for 0 would return the first free slot.
    if (window == 0) return -1;
    for (int16_t i = 0; i < WM_WINDOW_MAX; ++i)
        if (g_wm_window_storage_array[i] == window) return i;
    return -1;
}

void wm_window_color_set(int16_t, const gm_color_type*, int16_t) {}

void wm_window_back_rgb_set(int16_t id, const gm_color_type* colour)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    pl::Rgb rgb;
    if (colour) rgb = pl::Rgb{colour->red, colour->green, colour->blue};
    pl::window_background_set(w, rgb);
}

void wm_window_send_behind(int16_t id, int16_t other)
{
    const int32_t w = wm_window(id);
    if (!w) return;
    if (other == -1) {
        pl::window_send_behind(w, 0);
        return;
    }
    // An empty `other` slot leaves the order alone, unlike in wm_window_select, where it means the
    // very front.
    const int32_t o = wm_window(other);
    if (o && o != w) pl::window_send_behind(w, o);
}

void wm_window_in_front_of(int16_t id, int16_t other)
{
    const int32_t w = wm_window(id), o = wm_window(other);
    if (w && o && w != o) pl::window_bring_in_front_of(w, o);
}

void wm_window_hilite_set(int16_t id, bool hilited)
{
    if (const int32_t w = wm_window(id)) pl::window_hilite(w, hilited);
}

int32_t wm_window_behind_any_f(int32_t window)
{
    return pl::window_next(window);
}

// Both point types are filled vertical coordinate first. An empty slot returns the point
// unconverted.
gm_2d_point_type wm_window_local_to_global_f(int16_t id, gm_2d_point_type local)
{
    const int32_t w = wm_window(id);
    if (!w) return local;
    const pl::Point global = pl::local_to_global(w, pl::Point{local.y, local.x});
    return gm_2d_point_type{global.v, global.h};
}

void wm_window_color_title_bar_set(int16_t id, const gm_color_type* colour)
{
    if (en_appearance_version > 0) return;
    wm_window_color_set(id, colour, 2);
    wm_window_color_set(id, colour, 3);
}

void wm_window_color_background_set(int16_t id, const gm_color_type* colour)
{
    if (cl_controls_3d_f()) wm_window_color_set(id, colour, 0);
}
