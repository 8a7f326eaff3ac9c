// The four-window layout and the document area. All divisions truncate toward zero.
#include "wa_window_arrange.h"

#include <algorithm>

#include "gm_graphic_mgr.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "wm_window_mgr.h"

namespace {

constexpr int16_t kFloatingLayer = 4;
constexpr int16_t kMinimumHeightCounted = 20;
constexpr int16_t kStanceBand = 100;

// One window to lay out, with the measurements the layout needs. An index of -1 means there is no
// such window.
struct placed {
    int32_t index = -1;
    gm_2d_rect_type border{};    // frame thickness: top, left, bottom, right
    int16_t min_width = 0, min_height = 0;
};

// Turns both a negative index and an index that holds no window into -1, so the layout code has
// one test for absence.
placed window_of(int32_t index)
{
    placed p;
    p.index = index;
    vwc_view_window_class* window = index >= 0 ? vw_view_window_obj_get_f(index) : nullptr;
    if (!window) {
        p.index = -1;
        return p;
    }
    wm_window_border_thickness_get(window->wm_id_get_f(), &p.border);
    int16_t max_width = 0, max_height = 0;
    vw_view_window_resizable_f(index, &p.min_width, &p.min_height, &max_width, &max_height);
    return p;
}

void place(const placed& w, int32_t h, int32_t v, int32_t width, int32_t height)
{
    if (w.index < 0) return;
    vw_view_window_move_and_resize(w.index, int16_t(h), int16_t(v), int16_t(width), int16_t(height));
}

int32_t width_of(const gm_2d_rect_type& r) { return r.right - r.left; }
int32_t height_of(const gm_2d_rect_type& r) { return r.bottom - r.top; }

} // namespace

// The sides cross over: with a screen from 0 to 1000 and palettes at 10..90 and 12..100, right
// becomes 10 and left becomes 100. With no window counted, the screen's rectangle comes back
// unchanged.
void wa_view_window_find_extremes(int32_t document, int16_t kind, int32_t after, int16_t layer,
                                  gm_2d_rect_type* rect)
{
    gm_screen_rect_get(rect);
    for (int32_t index = vw_view_window_find_layer_visable_f(document, kind, after, 1, layer); index >= 0;
         index = vw_view_window_find_layer_visable_f(document, kind, index, 1, layer)) {
        gm_2d_rect_type r;
        vw_view_window_screen_rect_get(index, &r);
        if (height_of(r) <= kMinimumHeightCounted) continue;
        if (r.left < rect->right) rect->right = r.left;
        if (r.right > rect->left) rect->left = r.right;
    }
}

void wa_window_arrange_background_layer_rect_get(gm_2d_rect_type* rect)
{
    gm_2d_rect_type screen;
    gm_screen_rect_get(&screen);
    gm_2d_rect_type extremes;
    wa_view_window_find_extremes(-1, -1, -2, kFloatingLayer, &extremes);
    *rect = screen;
    // Extremes equal to the screen mean that no palette was counted, so the documents get the
    // whole screen.
    if (extremes.top == screen.top && extremes.left == screen.left && extremes.bottom == screen.bottom &&
        extremes.right == screen.right)
        return;
    // The middle of the screen decides the palettes' side. On a screen from 0 to 1000, palettes at
    // 900..990 give a right extreme of 900, past 500, so the area ends at 900; palettes at 10..100
    // give a left extreme of 100, so it starts there. Palettes at both edges meet neither test and
    // the full screen stays.
    const int32_t mid = screen.left + (screen.right - screen.left) / 2;
    if (mid < extremes.right)
        rect->right = extremes.right;
    else if (extremes.left < mid)
        rect->left = extremes.left;
}

void wa_windows_arrange(int32_t stage, int32_t time_line, int32_t figure_editor, int32_t stance_edit,
                        const gm_2d_rect_type* area)
{
    placed A = window_of(stage), T = window_of(time_line), F = window_of(figure_editor), E = window_of(stance_edit);
    gm_2d_rect_type R = *area;
    const int32_t H = height_of(R);

    // With no stage and no figure editor, the stance window is a band of fixed height at the
    // bottom and the time line takes the bottom third.
    if (A.index < 0 && F.index < 0) {
        if (E.index >= 0)
            place(E, R.left + E.border.left, R.bottom - kStanceBand, width_of(R) - E.border.left - E.border.right,
                  kStanceBand);
        if (T.index >= 0) {
            const int32_t l = H / 3;
            place(T, R.left + T.border.left, R.bottom - l, width_of(R) - T.border.left - T.border.right, l);
        }
        return;
    }

    // The upper windows' larger minimum height; an absent window counts as 0.
    const int32_t m = std::max(A.index >= 0 ? A.min_height : 0, F.index >= 0 ? F.min_height : 0);
    // A stance window takes the time line's place.
    if (E.index >= 0) T = E;
    if (T.index >= 0) {
        const int32_t frames = 2 * (T.border.top + T.border.bottom);
        int32_t l = H / 3;
        // The band gives up height when the windows above would fall below their minimum. With H
        // 600, frames 50 and m 400, a third is 200 and leaves 350, so l becomes 150. A band
        // already under its own minimum is left at a third.
        if (l >= T.min_height && H - l - frames < m) l = H - m - frames;
        place(T, R.left + T.border.left, R.bottom - l - T.border.bottom, width_of(R) - T.border.left - T.border.right,
              l);
        // From here R is the space above the band and its frame, while H stays the full height.
        R.bottom = int16_t(R.bottom - (T.border.top + T.border.bottom + l));
    }

    if (A.index < 0 || F.index < 0) {
        const placed& W = A.index >= 0 ? A : F;
        place(W, R.left + W.border.left, R.top + W.border.top, width_of(R) - W.border.left - W.border.right,
              height_of(R) - W.border.top - W.border.bottom);
        return;
    }
    if (T.index >= 0) {
        const int32_t side = T.border.left + T.border.right;
        const int32_t height = height_of(R) - T.border.top - T.border.bottom;
        // Wide areas split evenly: for a width of 800 and side borders of 5, w is 390 and the
        // frames meet at 400. Narrower ones overlap: for 500, w is 320 and the second window
        // starts at 165, half a window further right.
        if (width_of(R) > 550) {
            const int32_t w = (width_of(R) - 2 * side) / 2;
            place(A, R.left + A.border.left, R.top + A.border.top, w, height);
            place(F, R.left + w + T.border.right + 2 * T.border.left, R.top + F.border.top, w, height);
        } else {
            const int32_t w = 2 * (width_of(R) - 2 * side) / 3;
            place(A, R.left + A.border.left, R.top + A.border.top, w, height);
            place(F, R.left + w / 2 + T.border.left, R.top + F.border.top, w, height);
        }
        return;
    }
    const int32_t width = width_of(R) - A.border.left - A.border.right;
    // Without a band the two are stacked. For H 600 and borders of 20 and 5, the stage's content
    // gets 240 - 25 = 215 and the figure editor's gets 345, measured up from the bottom.
    place(A, R.left + A.border.left, R.top + A.border.top, width, 2 * H / 5 - (A.border.top + A.border.bottom));
    const int32_t g = 3 * (H - A.border.top - A.border.bottom) / 5;
    place(F, R.left + F.border.left, R.bottom - g, width, g);
}
