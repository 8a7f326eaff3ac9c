// Drawing a dancer's floor path and choosing keys on it with the mouse.
#include "drp_dancer_path.h"

#include <cstring>
#include <vector>

#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_data.h"
#include "dt_data_ordered.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "os_off_screen.h"
#include "um_matrix.h"
#include "ve_view.h"

namespace {

// The height channel of a dancer's frame values.
constexpr int32_t kHeightChannel = 3;
// Half the side of a key's square.
constexpr int16_t kMarker = 3;
// The pen of the selected stretch.
constexpr int16_t kThickPen = 3;

// One live location key as the mouse code sees it. The screen point and hit rectangle are worked
// out once, when the list is built, so they hold only while the matrix and projection stay as they
// were.
struct path_key {
    int32_t frame;
    gm_2d_point_type point;
    gm_2d_rect_type hit;  // 3 up, 3 left, 5 down, 3 right of the point
    // Records what hollow_feedback last drew for this key, so that a square is redrawn only when
    // its state changes.
    bool hollow;
};

// The live location keys of the dancer in frame order with their screen points; false
// without a location key array.
bool path_keys_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, std::vector<path_key>* out)
{
    // An array with no live keys still answers true and leaves the list empty.
    // dr_dancer_path_select relies on this to tell DR_PATH_FAILED from DR_PATH_NO_HIT.
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS) : nullptr;
    if (!keys) return false;
    for (int32_t i = dt_data_element_next_get_f(keys, -1); i >= 0; i = dt_data_element_next_get_f(keys, i)) {
        const char* element = dt_data_element_index_ptr_get_f(keys, i);
        int32_t frame;
        float xz[2];
        // The element is raw bytes: the frame number is at its start and the floor x and z are two
        // floats from byte 16.
        std::memcpy(&frame, element, sizeof frame);
        std::memcpy(xz, element + 16, sizeof xz);
        // Only x and z are read from the location key, so the height comes from the dancer's own
        // height channel at the same frame, interpolated if need be.
        const float height = drf_dancer_frame_value_get_f(dancer, float(frame), kHeightChannel);
        path_key k{};
        k.frame = frame;
        k.point = dr_dancer_path_point_get_f(xz[0], height, xz[1]);
        // The order is top, left, bottom, right. A key at x 100, y 50 gets 47, 97, 55, 103, which
        // reaches two pixels lower than its drawn marker.
        k.hit = {int16_t(k.point.y - 3), int16_t(k.point.x - 3), int16_t(k.point.y + 5), int16_t(k.point.x + 3)};
        out->push_back(k);
    }
    return true;
}

gm_2d_rect_type marker_of(gm_2d_point_type p)
{
    return {int16_t(p.y - kMarker), int16_t(p.x - kMarker), int16_t(p.y + kMarker), int16_t(p.x + kMarker)};
}

// Fits dr_dancer_path_do to the hook's signature. The untyped pointer is cast unchecked, so
// whoever calls the hook must pass skeleton draw parameters.
int16_t path_do_hook(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_HEADER_TYPE_STRUCT** selection, void* parameters)
{
    return dr_dancer_path_do(dancer, selection, static_cast<SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT*>(parameters));
}

// The index of the last key whose hit rectangle holds the point; -1 for none.
int32_t key_hit(std::vector<path_key>& keys, gm_2d_point_type point)
{
    // The search runs on past the first match. Where squares overlap the later key wins, which is
    // also the one drawn on top.
    int32_t hit = -1;
    for (size_t i = 0; i < keys.size(); ++i)
        if (gm_2d_point_in_rect(&point, &keys[i].hit)) hit = int32_t(i);
    return hit;
}

// Shows the keys from the anchor to the hit key hollow and fills the others again.
void hollow_feedback(std::vector<path_key>& keys, int32_t anchor, int32_t hit)
{
    // The anchor may lie on either side of the hit key, so the two are put in order before the
    // test.
    const int32_t from = anchor < hit ? anchor : hit;
    const int32_t to = anchor < hit ? hit : anchor;
    for (int32_t i = 0; i < int32_t(keys.size()); ++i) {
        gm_2d_rect_type r = keys[size_t(i)].hit;
        // The inset leaves the outermost pixel of the hit rectangle alone, so clearing takes out
        // the inside only.
        gm_2d_rect_inset(&r, 1, 1);
        const bool inside = i >= from && i <= to;
        if (inside && !keys[size_t(i)].hollow) {
            gm_2d_rect_clear(&r);
            keys[size_t(i)].hollow = true;
        } else if (!inside && keys[size_t(i)].hollow) {
            gm_2d_rect_fill(&r);
            keys[size_t(i)].hollow = false;
        }
    }
}

void redraw(ve_view_class* item)
{
    if (item) item->update(1);
}

} // namespace

// Scales by 100 to whole numbers, cutting off the fraction (1.239 becomes 123), turns the point in
// place by the current matrix, then divides by the view's scale and projects it.
gm_2d_point_type dr_dancer_path_point_get_f(float x, float height, float z)
{
    gm_3d_point_type p{int32_t(x * 100.0f), int32_t(height * 100.0f), int32_t(z * 100.0f)};
    um_xform(&p, 1, &p);
    // A zero divisor counts as 1, which keeps the divisions below from failing.
    const int32_t s = gm_3d_scale_divisor_x_y ? gm_3d_scale_divisor_x_y : 1;
    p.x /= s;
    // Dividing by the negative scale also flips the axis: a turned y of 120 with a divisor of 4
    // gives -30. The z below is treated alike.
    p.y /= -s;
    p.z /= -s;
    gm_2d_point_type out{};
    gm_3d_project_one(&out, &p);
    return out;
}

// Walks the keys once in frame order, drawing each key's line back to the one before and then its
// square, while gathering the box around all the points. With a null selection the whole path is
// drawn thin with open squares.
int16_t dr_dancer_path_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters)
{
    if (!dancer || !parameters) return 0;
    int32_t start = 0, end = 0;
    bool selected = false;
    if (selection) {
        selected = dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end);
        if (!selected && parameters->path != 2) return 0;
    }
    if (!dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO)) return 0;
    std::vector<path_key> keys;
    if (!path_keys_get(dancer, &keys) || keys.empty()) return 0;
    // The box starts inside out, so the first key's point replaces all four sides.
    gm_2d_rect_type bounds{32000, 32000, -32000, -32000};
    int32_t previous_frame = -1;
    const path_key* previous = nullptr;
    for (const path_key& k : keys) {
        const bool inside = selected && k.frame >= start && k.frame < end;
        if (selected) {
            // A line is thick only if both its ends are in the range. For a range of 10 to 30 and
            // keys at 5, 10, 20 and 30, only the line from 10 to 20 is thick, as the end frame is
            // outside.
            const bool thick = previous_frame >= start && k.frame < end;
            gm_line_size_set(thick ? kThickPen : 1, thick ? kThickPen : 1);
        }
        if (previous) {
            gm_2d_move_to(k.point.x, k.point.y);
            gm_2d_line_to(previous->point.x, previous->point.y);
        }
        gm_2d_rect_type marker = marker_of(k.point);
        if (inside)
            gm_2d_rect_fill(&marker);
        else
            od_off_screen_rect_frame(&marker);
        if (k.point.y < bounds.top) bounds.top = k.point.y;
        if (k.point.x < bounds.left) bounds.left = k.point.x;
        if (k.point.y > bounds.bottom) bounds.bottom = k.point.y;
        if (k.point.x > bounds.right) bounds.right = k.point.x;
        previous = &k;
        previous_frame = k.frame;
    }
    // Only the points were gathered, so the box is grown by half a marker on each side to take in
    // the squares.
    gm_2d_rect_inset(&bounds, -kMarker, -kMarker);
    gm_2d_rect_type& b = parameters->bounds;
    // Empty bounds hold nothing worth keeping and are replaced; otherwise the path's box is merged
    // with what is already there.
    if (b.bottom <= b.top || b.right <= b.left) {
        b = bounds;
    } else {
        gm_2d_rect_type a = b;
        gm_2d_rect_union(&a, &bounds, &b);
    }
    // Puts the pen back to one pixel, so that a thick last line does not affect later drawing.
    gm_line_size_set(1, 1);
    return 0;
}

// The first pass settles what the press means: a hold, a click, an extension or a new range. Later
// passes run after each mouse change and stretch the range between the anchor key and the key now
// under the mouse.
int16_t dr_dancer_path_select(DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                              gm_2d_point_type point, bool extend, ve_view_class* item, int32_t* frame)
{
    std::vector<path_key> keys;
    if (!dancer || !path_keys_get(dancer, &keys)) return DR_PATH_FAILED;
    if (keys.empty()) return DR_PATH_NO_HIT;
    const int32_t id = dr_dancer_id_get_f(dancer);
    int32_t start = 0, end = 0;
    // A dancer without an entry gets the empty range 0 to 0, which no key can be inside, so the
    // press-and-hold branch is skipped.
    if (!dn_dance_selection_get_f(selection, id, &start, &end)) start = end = 0;
    int16_t result = DR_PATH_NO_HIT;
    int32_t anchor = -1;
    for (bool first = true;; first = false) {
        if (first)
            for (path_key& k : keys) k.hollow = false;
        const int32_t hit = key_hit(keys, point);
        if (hit >= 0) {
            if (first) {
                anchor = hit;
                if (frame) *frame = keys[size_t(hit)].frame;
            }
            // The range reaches the key under the mouse now, so the last key dragged to
            // is in it when the button comes up.
            const int32_t current = hit;
            int32_t lo = keys[size_t(anchor < current ? anchor : current)].frame;
            const int32_t hi = keys[size_t(anchor < current ? current : anchor)].frame;
            // A plain press on a key already selected could begin a drag, so the range is not
            // touched until the wait is over. Only the answer 2 narrows it to this single key; any
            // other returns DR_PATH_HELD with the selection as it was.
            if (!extend && first && lo >= start && lo < end) {
                gm_2d_point_type out{};
                const int16_t still =
                    gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(&point, &out, 1, 1, DR_PATH_HOLD_TICKS);
                if (still != 2) return DR_PATH_HELD;
                if (dn_dance_selection_insert_e(selection, id, lo, lo + 1)) return DR_PATH_FAILED;
                redraw(item);
                return DR_PATH_SELECTED;
            }
            result = DR_PATH_SELECTED;
            if (first && extend) {
                // Extending keeps the far end of the old range. With 10 to 30 selected, a press at
                // 40 keeps 10 and gives 10 to 41, while a press at 5 keeps 30 and gives 5 to 30.
                const int32_t anchor_frame = lo > start ? start : end;
                // Later passes need a key to measure from: the first at or after the kept frame,
                // or the last key when none is that late.
                anchor = int32_t(keys.size()) - 1;
                for (size_t i = 0; i < keys.size(); ++i)
                    if (keys[i].frame >= anchor_frame) {
                        anchor = int32_t(i);
                        break;
                    }
                lo = anchor_frame;
            }
            const bool swapped = lo > hi;
            const int32_t range_start = swapped ? hi : lo;
            // The end is exclusive, so 1 is added to take in the last key. When swapped, lo is the
            // old range's end, already exclusive, and is used as it is.
            const int32_t range_end = swapped ? lo : hi + 1;
            if (dn_dance_selection_insert_e(selection, id, range_start, range_end)) return DR_PATH_FAILED;
            redraw(item);
            hollow_feedback(keys, anchor, hit);
        }
        // A press that misses every key ends here. A miss later in the drag keeps the last range
        // and goes on following the mouse.
        if (first && hit < 0) break;
        gm_2d_point_type moved{};
        if (!gm_mouse_change_wait(&point, &moved)) break;
        point = moved;
    }
    return result;
}

void dr_dancer_path_install() { dn_hooks.dancer_path_do = path_do_hook; }
