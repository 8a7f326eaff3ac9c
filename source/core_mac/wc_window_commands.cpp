// The Window menu's commands. Positions and sizes are shorts of the screen's global
// coordinates (a window's content rectangle); all divisions truncate toward zero.
#include "wc_window_commands.h"

#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "fc_file_commands.h"
#include "gm_graphic_mgr.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wa_window_arrange.h"
#include "wm_window_mgr.h"

wc_hooks_type wc_hooks;

namespace {

constexpr int16_t kFloatingLayer = 4;
constexpr int16_t kDocumentLayer = VW_WINDOW_LAYER_DOCUMENT;
constexpr int16_t kCollapsedHeight = 9;
constexpr int16_t kCameraKind = 15;
constexpr int16_t kCursorWatch = 4;
constexpr int16_t kCommandTile = 103;
// The floating palettes' cascade: each palette 11 pixels above the one in front of it,
// the back-most one's frame 4 pixels below the top of the screen's free area.
constexpr int16_t kPaletteStep = 11;
constexpr int16_t kPaletteGap = 4;

int32_t width_of(const gm_2d_rect_type& r) { return r.right - r.left; }
int32_t height_of(const gm_2d_rect_type& r) { return r.bottom - r.top; }

gm_2d_rect_type screen_rect_of(int32_t index)
{
    gm_2d_rect_type r{};
    vw_view_window_screen_rect_get(index, &r);
    return r;
}

// The visible windows of a layer, front to back.
std::vector<int32_t> visible_front_to_back(int32_t document, int16_t kind, int16_t layer)
{
    // The order is collected in full before callers move or hide anything, since such calls could
    // disturb a search that continues from the last window found. The size limit ends the walk
    // even if the search doesn't answer -1.
    std::vector<int32_t> order;
    for (int32_t i = vw_view_window_find_layer_visable_f(document, kind, VW_FIND_FROM_START, 1, layer);
         i != -1 && int32_t(order.size()) < VW_LAYER_WALK_MAX;
         i = vw_view_window_find_layer_visable_f(document, kind, i, 1, layer))
        order.push_back(i);
    return order;
}

bool any_window(bool visible)
{
    // Goes through the registry slots rather than the layering, so hidden windows are seen as
    // well. Comparing with 0 first lets any nonzero answer count as visible.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i)
        if (vw_view_window_obj_get_f(i) && (vw_view_window_visable_get_f(i) != 0) == visible) return true;
    return false;
}

// Where in the front-to-back order a window stands; larger is further back.
int32_t depth_of(int32_t index)
{
    int32_t depth = 0;
    for (int32_t i = vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1); i != -1 && depth < VW_LAYER_WALK_MAX;
         i = vw_view_window_find_f(-1, -1, i, 1), ++depth)
        if (i == index) return depth;
    // A window that isn't found counts as further back than any that is.
    return VW_LAYER_WALK_MAX;
}

int32_t front_visible(int32_t document, int16_t kind)
{
    return vw_view_window_find_layer_visable_f(document, kind, VW_FIND_FROM_START, 1, -1);
}

// The floating palettes of layer 4 cascade into a column at the side of the screen
// their widest window lies nearer to.
void floating_palettes_stack()
{
    const int32_t widest = wc_view_window_find_widest(-1, -1, VW_FIND_FROM_START, kFloatingLayer);
    if (widest == -1) return;
    int32_t n = wc_view_window_count(-1, -1, VW_FIND_FROM_START, kFloatingLayer);
    // The cap of 7 and the 5 pixels per palette match the count and the step given to
    // wc_windows_stack below, so the column is wide enough for the whole cascade.
    if (n > 7) n = 7;
    gm_2d_rect_type b = screen_rect_of(widest);
    gm_2d_rect_type L;
    gm_screen_rect_largest_get_f(&L, &b, 0);
    const int32_t bw = width_of(b);
    // The smaller gap decides the side. With L from 0 to 1000, the widest palette at 20..180 and
    // three palettes, the gaps are 20 and 820, so the column runs from 0 to 160 + 15 = 175.
    if (b.left - L.left < L.right - b.right) {
        L.right = int16_t(L.left + bw + 5 * n);
    } else {
        // The right edge is saved because both new sides derive from it. In the same example on
        // the right, the column runs from 817 to 992, which leaves 8 pixels free at the screen's
        // edge.
        const int32_t old_right = L.right;
        L.right = int16_t(old_right - 8);
        L.left = int16_t(old_right - bw - 5 * n - 8);
    }
    // The column starts so that the back-most palette, 11 pixels up the cascade, has its
    // frame 4 pixels below the top of the screen's free area. (A margin of 24 from the
    // top of a screen whose 20-pixel menu bar is part of it, with 11-pixel title bars,
    // comes to the same 4; counted from below our menu bar it put the palettes 15 pixels
    // lower than they open.)
    gm_2d_rect_type B{};
    if (vwc_view_window_class* w = vw_view_window_obj_get_f(widest)) wm_window_border_thickness_get(w->wm_id_get_f(), &B);
    // The cascade puts its back-most window one step below the rectangle's top, so that step is
    // taken off here. With a top of 0 and a title border of 15, L.top is 8, the content starts at
    // 19 and the frame at 4.
    L.top = int16_t(L.top + kPaletteGap + B.top - kPaletteStep);
    L.bottom = int16_t(L.bottom - 10);
    wc_windows_stack(kFloatingLayer, &L, 7, 5, kPaletteStep);
}

bool time_line_or_stance_edit(int16_t kind)
{
    return kind == FC_WINDOW_KIND_TIME_LINE || kind == FC_WINDOW_KIND_STANCE;
}

// Two document windows in front: two bands, or a dance's windows in their fixed layout.
void tile_two_or_more(int32_t c, int32_t d, const gm_2d_rect_type& D)
{
    gm_2d_rect_type S;
    gm_screen_rect_get(&S);
    // The caller must pass a c that holds a window, because its object is dereferenced here. Its
    // frame thickness then serves for both windows.
    vwc_view_window_class* front = vw_view_window_obj_get_f(c);
    gm_2d_rect_type B{};
    wm_window_border_thickness_get(front->wm_id_get_f(), &B);
    const int16_t kind_c = vw_view_window_kind_get_f(c), kind_d = vw_view_window_kind_get_f(d);
    const int32_t width = width_of(D) - B.left - B.right;

    if (time_line_or_stance_edit(kind_c) && time_line_or_stance_edit(kind_d)) {
        // Each band gets half the screen's height less both frames. For a height of 600 and
        // borders of 20 and 5, g is 275: the first content runs from 20 to 295, the second starts
        // at 320, and their frames meet at 300.
        const int32_t g = (height_of(S) - 2 * (B.top + B.bottom)) / 2;
        vw_view_window_move_and_resize(c, int16_t(D.left + B.left), int16_t(S.top + B.top), int16_t(width), int16_t(g));
        vw_view_window_move_and_resize(d, int16_t(D.left + B.left), int16_t(S.top + 2 * B.top + B.bottom + g),
                                       int16_t(width), int16_t(g));
        return;
    }
    if (kind_c == FC_WINDOW_KIND_STANCE || kind_d == FC_WINDOW_KIND_STANCE) {
        // The stance window goes to the bottom whichever of the two is in front. If area and
        // screen both run from 0 to 600 with borders of 20 and 5, l is 200 and its content starts
        // at 395; the other window gets 350 from 20 down, so the frames meet at 375.
        const int32_t stance = kind_c == FC_WINDOW_KIND_STANCE ? c : d;
        const int32_t other = stance == c ? d : c;
        const int32_t l = height_of(D) / 3;
        vw_view_window_move_and_resize(stance, int16_t(D.left + B.left), int16_t(S.bottom - l - B.bottom),
                                       int16_t(width), int16_t(l));
        vw_view_window_move_and_resize(other, int16_t(D.left + B.left), int16_t(S.top + B.top), int16_t(width),
                                       int16_t(D.bottom - B.bottom - l - B.top - D.top - (B.top + B.bottom)));
        return;
    }

    const int32_t document = vw_view_window_document_id_get_f(c);
    // A window of no document has no dance windows to lay out beside it (a search for
    // document -1 would match every document's windows).
    if (document == -1) {
        wa_windows_arrange(c, -1, -1, -1, &D);
        return;
    }
    int32_t stage = front_visible(document, FC_WINDOW_KIND_STAGE);
    const int32_t time_line = front_visible(document, FC_WINDOW_KIND_TIME_LINE);
    const int32_t stance_edit = front_visible(document, FC_WINDOW_KIND_STANCE);
    int32_t figure_editor = front_visible(document, FC_WINDOW_KIND_FIGURE_EDITOR);
    const int32_t camera = front_visible(document, kCameraKind);
    // A camera window has no place of its own in the layout. It fills an empty stage place first,
    // then an empty figure editor place; when both are taken it displaces the stage only if it
    // stands in front of it.
    if (camera != -1) {
        if (stage == -1)
            stage = camera;
        else if (figure_editor == -1)
            figure_editor = camera;
        else if (depth_of(camera) < depth_of(stage))
            stage = camera;
    }
    // The document's next window comes straight behind the front one, ahead of the
    // windows of other documents.
    const int32_t next = vw_view_window_find_layer_visable_f(document, -1, c, 1, -1);
    if (next != -1) vw_view_window_send_behind(next, c);
    wa_windows_arrange(stage, time_line, figure_editor, stance_edit, &D);
}

} // namespace

int16_t wc_view_window_count(int32_t document, int16_t kind, int32_t after, int16_t layer)
{
    int16_t count = 0;
    // Each search continues from the index found last. The 0 asks for registry order, where the
    // walks that need front-to-back order pass 1.
    for (int32_t i = vw_view_window_find_layer_visable_f(document, kind, after, 0, layer); i != -1;
         i = vw_view_window_find_layer_visable_f(document, kind, i, 0, layer))
        ++count;
    return count;
}

int32_t wc_view_window_find_widest(int32_t document, int16_t kind, int32_t after, int16_t layer)
{
    int32_t widest = -1, widest_width = 0;
    for (int32_t i = vw_view_window_find_layer_visable_f(document, kind, after, 0, layer); i != -1;
         i = vw_view_window_find_layer_visable_f(document, kind, i, 0, layer)) {
        const int32_t w = width_of(screen_rect_of(i));
        if (w > widest_width) {
            widest = i;
            widest_width = w;
        }
    }
    return widest;
}

void wc_windows_stack(int16_t layer, const gm_2d_rect_type* rect, int16_t max_count, int16_t dx, int16_t dy)
{
    // The windows are listed before the first one moves. The list isn't cut to max_count: later
    // windows are placed too, starting the cascade again.
    const std::vector<int32_t> windows = visible_front_to_back(-1, -1, layer);
    int32_t k = int32_t(windows.size());
    if (k > max_count) k = max_count;
    if (k <= 0) return;
    // Starting k steps down puts the k-th window one step below the top: for top 40, dy 20 and
    // three windows, v is 100, 80 and 60.
    int32_t v = rect->top + k * dy;
    int32_t i = 0;
    for (int32_t index : windows) {
        if (!vw_view_window_obj_get_f(index)) continue;
        const gm_2d_rect_type r = screen_rect_of(index);
        int32_t w = width_of(r), h = height_of(r);
        // The cascade starts again at the bottom once it has climbed to the top.
        if (v < rect->top + max_count) v = rect->top + k * dy;
        // Skipping here leaves i and v alone, so a collapsed window uses up no step of the
        // cascade.
        if (h <= kCollapsedHeight) continue;
        // The remainder brings the horizontal offset back to the left edge after k windows: with k
        // 7 and dx 10, the seventh stands 60 pixels in and the eighth at 0.
        const int32_t x = rect->left + (i % k) * dx;
        int16_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;
        // A resizable window is cut to fit and a fixed one is moved up. With the bottom at 600, v
        // 500 and a height of 200, the first becomes 100 tall and the second moves to 400. That
        // move changes v itself, so the windows behind it climb on from the new position.
        if (vw_view_window_resizable_f(index, &min_width, &min_height, &max_width, &max_height)) {
            if (v + h > rect->bottom) h = rect->bottom - v;
            if (x + w > rect->right) w = rect->right - x;
            vw_view_window_move_and_resize(index, int16_t(x), int16_t(v), int16_t(w), int16_t(h));
        } else {
            if (v + h > rect->bottom) v = rect->bottom - h;
            if (v < rect->top + max_count) v = rect->top + max_count;
            vw_view_window_move(index, int16_t(x), int16_t(v));
        }
        const int32_t document = vw_view_window_document_id_get_f(index);
        // Where a window stands belongs to its document's view, so the document is told of the
        // change; palettes and other windows with no document are passed over.
        if (document != -1) dc_document_changed_view_set(document);
        ++i;
        v -= dy;
    }
}

uint8_t wc_window_command_function_show_all(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // Enabled while at least one window is hidden.
    if (mode == 0) return any_window(false) ? 1 : 0;
    // The two palette kinds are shown by calls of their own, then the rest starting from the
    // front-most window. Visibility has changed by then, so the layering is marked for re-checking
    // and the commands' enabling is worked out again.
    vw_view_windows_show(FC_WINDOW_KIND_FLOATING);
    vw_view_windows_show(FC_WINDOW_KIND_STANCE_PALETTE);
    vw_view_windows_show_recursive(-1, vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1));
    vw_view_window_layer_maintain();
    cm_commands_enable_handle();
    return 1;
}

uint8_t wc_window_command_function_hide_all(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return any_window(true) ? 1 : 0;
    vw_view_windows_hide(FC_WINDOW_KIND_FLOATING);
    vw_view_windows_hide(FC_WINDOW_KIND_STANCE_PALETTE);
    // With -1 for the layer this covers whatever is still visible, palettes included, working from
    // a finished list.
    for (int32_t i : visible_front_to_back(-1, -1, -1)) vw_view_window_hide(i);
    return 1;
}

uint8_t wc_window_command_function_hide_all_but_top(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    // Collects the visible document windows behind the target, then hides them; windows in other
    // layers stay. A target that holds no window leaves the list empty, so nothing is hidden and
    // the answer is still 1.
    std::vector<int32_t> behind;
    if (vw_view_window_obj_get_f(target))
        for (int32_t i = vw_view_window_find_layer_visable_f(-1, -1, target, 1, kDocumentLayer);
             i != -1 && int32_t(behind.size()) < VW_LAYER_WALK_MAX;
             i = vw_view_window_find_layer_visable_f(-1, -1, i, 1, kDocumentLayer))
            behind.push_back(i);
    for (int32_t i : behind) vw_view_window_hide(i);
    cm_commands_enable_handle();
    return 1;
}

uint8_t wc_window_command_function_hide_top(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    vw_view_window_hide(target);
    // The search must follow the hiding: the target no longer counts as visible, so the front-most
    // remaining document window is found and selected. It is -1 when none is left.
    const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, kDocumentLayer);
    if (front != -1) vw_view_window_select(front);
    vw_view_window_layer_maintain();
    return 1;
}

uint8_t wc_window_command_function_clone(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode > 1) return 255;
    // These tests come before the mode check, so running the command is refused on the same
    // grounds that disable it, and the hook isn't called while it is null.
    if (!vw_view_window_obj_get_f(target) || vw_view_window_document_id_get_f(target) == -1) return 0;
    if (!wc_hooks.window_clone) return 0;
    if (mode == 0) return 1;
    const int32_t clone = wc_hooks.window_clone(target);
    // A failed clone selects nothing, but the command still answers 1 because it ran.
    if (clone != -1) vw_view_window_select(clone);
    return 1;
}

uint8_t wc_window_command_function_arrange(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // Searched before the mode is looked at because both modes use it: one for enabling, the other
    // as the front window to tile.
    const int32_t front_document =
        vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, kDocumentLayer);
    if (mode == 0)
        return front_document != -1 ||
                       vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, kFloatingLayer) != -1
                   ? 1
                   : 0;

    gm_cursor_set(kCursorWatch, 0, 0);
    // The palettes must be stacked first, since the document area is measured from where they
    // stand.
    floating_palettes_stack();
    gm_2d_rect_type D;
    wa_window_arrange_background_layer_rect_get(&D);
    // Any command but 103 cascades, in an area trimmed by 3 pixels on the right and 2 on the left,
    // with the pattern repeating after at most seven windows.
    if (command != kCommandTile) {
        D.right = int16_t(D.right - 3);
        D.left = int16_t(D.left + 2);
        wc_windows_stack(kDocumentLayer, &D, 7, 10, 20);
    } else if (front_document != -1) {
        const int32_t c = front_document;
        // The next visible document window behind the front one, or -1 when the front one is alone
        // and gets the area to itself.
        const int32_t d = vw_view_window_find_layer_visable_f(-1, -1, c, 1, kDocumentLayer);
        if (d == -1)
            wa_windows_arrange(c, -1, -1, -1, &D);
        else
            tile_two_or_more(c, d, D);
    }
    gm_cursor_set(0, 0, 0);
    return 1;
}

void wc_window_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    // The names are the keys under which the command tables look up each function, so their
    // spelling must stay in step with the tables.
    const binding bindings[] = {
        {"wc_window_command_function_show_all", wc_window_command_function_show_all},
        {"wc_window_command_function_hide_all", wc_window_command_function_hide_all},
        {"wc_window_command_function_hide_all_but_top", wc_window_command_function_hide_all_but_top},
        {"wc_window_command_function_hide_top", wc_window_command_function_hide_top},
        {"wc_window_command_function_clone", wc_window_command_function_clone},
        {"wc_window_command_function_arrange", wc_window_command_function_arrange},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}

void wc_test_reset() { wc_hooks = wc_hooks_type{}; }
