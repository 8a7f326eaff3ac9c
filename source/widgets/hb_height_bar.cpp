// The stage window's height and turn bars: arrow bars whose press changes the selected
// dancers' heights or turns through the stage view's drag loop.
#include "hb_height_bar.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "abf_arrow_bar_functions.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "dt_data.h"
#include "dt_data_walk.h"
#include "gm_graphic_mgr.h"
#include "ky_key_interp.h"
#include "mx_matrix.h"
#include "os_off_screen.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "sve_stage_view_edit_class.h"
#include "vi_view_item.h"
#include "vio_view_item_old.h"
#include "vw_view_window.h"

namespace {

// A height step of the bar's value v is v x 0.001; a turn step is v x 20 angle units
// (65536 a turn); the degrees of one angle unit.
constexpr double kHeightPerValue = 0.001;
constexpr double kTurnPerValue = 20.0;
// This is 360 / 65536, rounded, so 16384 units come to about 90 degrees.
constexpr float kDegreesPerAngleUnit = 0.00549316f;
constexpr int32_t kHeightChannel = 3, kTurnChannel = 4;

// What a press keeps from its first pass: the tick of the last step (steps come once per
// tick, however fast the loop runs), the angle turned so far, and for each dancer of the
// copy its pivot and its stretch's floor locations as they were.
struct first_location {
    int32_t frame;
    float x, z;
};
// Filled only when turning with paths shown; height presses and presses without paths leave it
// empty.
struct dancer_pass_state {
    float pivot_x = 0, pivot_z = 0;
    std::vector<first_location> locations;
};
struct press_state {
    uint32_t last_step = 0;
    // Wraps at 65536, which is one whole turn, so the wrap does not change the direction it stands
    // for.
    uint16_t total_angle = 0;
    std::vector<dancer_pass_state> dancers;
};
// The action function is called anew for each pass, so what must last through a press lives here.
// The first pass replaces it whole, which means it serves one press at a time.
press_state g_press;

// Both bars share one item kind and the same handlers; the id alone tells them apart, and any
// other id counts as the turn bar.
bool is_height_bar(ve_view_class* bar) { return bar && bar->id_get_f() == SG_ITEM_HEIGHT_BAR; }

// Waits until a tick has passed since the last step.
void step_pace(bool first)
{
    if (!first) {
        // The unsigned difference stays right when the tick counter wraps. The first pass has no
        // step before it and runs without waiting.
        const uint32_t since = pl::ticks() - g_press.last_step;
        if (since < 1) pl::delay(int32_t(1 - since));
    }
    g_press.last_step = pl::ticks();
}

// Makes a key at the frame from the value the keys give there, unless one is there.
void key_make(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t frame, ky_interp_function_type interp, int32_t size)
{
    // Large enough for either kind of key, a float height or a 16-bit turn; size says how many
    // bytes count.
    char value[8] = {};
    if (!keys || sdt_sparse_data_element_data_get_f(keys, frame, value, size)) return;
    // Taking the interpolated value means the new key holds what the dancer already had at that
    // frame, before any step is added.
    ky_key_frame_interp_get_f(keys, frame, value, size, interp, nullptr);
    sdt_sparse_data_element_set_f(keys, frame, value);
}

// The live key ids of the array in [start, end).
std::vector<int32_t> ids_in(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t start, int32_t end)
{
    // The ids are gathered before the caller changes anything, so it does not write to the array
    // while walking it. The end is exclusive, and a negative id means there are no more keys.
    std::vector<int32_t> ids;
    if (!keys) return ids;
    for (int32_t id = sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, start); id >= 0 && id < end;
         id = sdt_sparse_data_next_real_element_id_get_f(keys, id))
        ids.push_back(id);
    return ids;
}

void height_add(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t id, float amount, bool floor_at_zero)
{
    float h = 0;
    if (!sdt_sparse_data_element_data_get_f(keys, id, &h, int32_t(sizeof h))) return;
    h += amount;
    // The floor applies after the step: 0.02 lowered by 0.05 becomes 0 when it is asked for, and
    // -0.03 otherwise.
    if (floor_at_zero && h < 0) h = 0;
    sdt_sparse_data_element_set_f(keys, id, &h);
}

void turn_add(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t id, int32_t amount)
{
    uint16_t t = 0;
    if (!sdt_sparse_data_element_data_get_f(keys, id, &t, int32_t(sizeof t))) return;
    // Sums wrap within a turn, which makes negative steps work: 100 with a step of -200 gives
    // 65436, the same direction as -100.
    t = uint16_t(t + uint16_t(amount));
    sdt_sparse_data_element_set_f(keys, id, &t);
}

// The stretch's floor locations as they were at the first pass, turned about the pivot
// by the angle gathered since.
void path_swing(DT_DATA_HEADER_TYPE_STRUCT** locations, const dancer_pass_state& d, uint16_t angle)
{
    // Each pass starts from the stored first locations and applies the whole angle, so rounding
    // does not build up over a long press. The rotation is about the upright axis: y is 0 going in
    // and only x and z are written back.
    mx_push();
    mx_identity();
    mx_rotate(float(angle) * kDegreesPerAngleUnit, 1);
    for (const first_location& k : d.locations) {
        coord3 in{k.x - d.pivot_x, 0.0f, k.z - d.pivot_z}, out{};
        mx_xform(&out, 1, &in);
        const float xz[2] = {out.x + d.pivot_x, out.z + d.pivot_z};
        sdt_sparse_data_element_set_f(locations, k.frame, xz);
    }
    mx_pop();
}

// Applies one step to one dancer of the frame copy. Without paths only the dancer's first key
// changes; with paths all keys in the dancer's selected stretch do, and for turns the floor path
// swings along with them. Dancers without the needed keys, or with paths outside the selection,
// are left as they are.
void pass_dancer(DN_ANIMATE_PARAMETERS_STRUCT* p, int32_t index, bool height, bool paths, bool first, double v,
                 int32_t turn_step)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dance_copy_dancer_get_f(p->frame_copy, index);
    if (!dancer) return;
    const int32_t kind = height ? KY_DATA_KIND_HEIGHTS : DT_DATA_KIND_KEY_TURNS;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, kind);
    if (!keys) return;
    if (!paths) {
        // The first key at or after frame 0; with no key there is nothing to change.
        const int32_t id = sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, 0);
        if (id < 0) return;
        if (height)
            height_add(keys, id, float(v * kHeightPerValue), true);
        else
            turn_add(keys, id, turn_step);
        return;
    }
    int32_t start = 0, end = 0;
    if (!dn_dance_selection_get_f(p->selection, dt_data_id_get_f(dancer), &start, &end)) return;
    if (first) {
        const ky_interp_function_type interp =
            height ? ky_key_frame_interp_function_height_f : ky_key_frame_interp_function_turn_f;
        const int32_t size = height ? int32_t(sizeof(float)) : int32_t(sizeof(uint16_t));
        // Keys at both ends let the step act even where the stretch had none. With a stretch from
        // 10 up to but not including 20 and a single key at 0, keys appear at 10 and 19 and both
        // then move. They must exist before ids_in gathers the keys below.
        key_make(keys, start, interp, size);
        if (start < end) key_make(keys, end - 1, interp, size);
    }
    for (int32_t id : ids_in(keys, start, end)) {
        if (height)
            height_add(keys, id, float(v * kHeightPerValue), false);
        else
            turn_add(keys, id, turn_step);
    }
    // Heights do not move the dancer over the floor, so the path is touched for turns only.
    if (height) return;
    DT_DATA_HEADER_TYPE_STRUCT** locations = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
    if (!locations) return;
    // The pivot and locations must be read before path_swing first writes to them; later passes
    // would find them already turned.
    if (first) {
        dancer_pass_state& d = g_press.dancers[size_t(index)];
        float pivot[2] = {0, 0};
        // The pivot is where the dancer stands at the current frame, interpolated when no key lies
        // there.
        ky_key_frame_interp_get_f(locations, p->frame, reinterpret_cast<char*>(pivot), int32_t(sizeof pivot),
                                  ky_key_frame_interp_function_location_f, nullptr);
        d.pivot_x = pivot[0];
        d.pivot_z = pivot[1];
        d.locations.clear();
        for (int32_t id : ids_in(locations, start, end)) {
            float xz[2];
            if (sdt_sparse_data_element_data_get_f(locations, id, xz, int32_t(sizeof xz)))
                d.locations.push_back({id, xz[0], xz[1]});
        }
    }
    // Runs on the first pass too, since the total already contains that pass's step.
    path_swing(locations, g_press.dancers[size_t(index)], g_press.total_angle);
}

int32_t hb_click_handler(ve_view_class* bar, void* block) { return hb_height_bar_function_click(bar, block); }

} // namespace

// The arrow bar's own functions serve everything but the click, which starts a drag on the stage.
// The entry with -1 closes the table.
const FN_TABLE_RECORD_TYPE hb_height_bar_item_function_table[] = {
    {VI_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_create)},
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_draw)},
    {VI_MESSAGE_RESIZE, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_resize)},
    {VI_MESSAGE_DEACTIVATE, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_deactivate)},
    {VI_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_activate)},
    {VI_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_dispose)},
    {VI_MESSAGE_TRACK, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_track)},
    {VI_MESSAGE_VALUE_GET, reinterpret_cast<fn_function_ptr_type>(&ab_arrow_bar_function_value_get)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&hb_click_handler)},
    {-1, nullptr},
};

// Ties the table to the kind that hb_height_bar_create_f gives its items, so both bars answer
// through it.
void hb_height_bar_install() { vi_function_table_set(HB_ITEM_KIND, hb_height_bar_item_function_table); }

vic_view_item_class* hb_height_bar_create_f(ve_view_class* window, int16_t id, int16_t top, int16_t left,
                                            int16_t bottom, int16_t right)
{
    return view_item_create_f(window, id, HB_ITEM_KIND, top, left, bottom, right,
                              ab_arrow_bar_creation_block(HB_STEP_MINIMUM, HB_STEP_MAXIMUM), "");
}

// Runs the whole press: the call hands control to the stage view's tracking, which works through
// hb_ky_action_function_height, and tidies the bar up when that returns. The result is 0 on every
// path.
int32_t hb_height_bar_function_click(ve_view_class* bar, void*)
{
    AB_ARROW_BAR_TYPE* record = ab_arrow_bar_record_get_f(bar);
    if (!record) return 0;
    record->pressed_part = AB_PART_NONE;
    const int32_t kind = is_height_bar(bar) ? KY_DATA_KIND_HEIGHTS : DT_DATA_KIND_KEY_TURNS;
    // A bar whose root is no view window gets index -1; the press goes on only when both a
    // selection and a view are found for the index.
    auto* window = dynamic_cast<vwc_view_window_class*>(bar->root_get_f());
    const int32_t index = window ? vw_id_get_f(window) : -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(index);
    svc_stage_view_class* view = sg_stage_view_get_f(index);
    if (!selection || !view) return 0;
    const int32_t start = dn_dance_selection_start_get_f(selection);
    // With nothing selected and the current frame before the selection's start, the current frame
    // moves up to that start, so the tracking begins there.
    if (sg_stage_current_frame_get_f(index) < start && dn_dance_selection_size_get_f(selection) == 0)
        sg_stage_current_frame_set(index, start);
    // The bar travels as an integer in the user data and is cast back in the action function, so
    // it has to outlive the tracking.
    sv_stage_view_dance_frame_track(view, hb_ky_action_function_height, reinterpret_cast<intptr_t>(bar), kind,
                                    selection, sg_stage_current_frame_get_f(index));
    // The press is over: the arrow no longer shows pressed.
    if (AB_ARROW_BAR_TYPE* after = ab_arrow_bar_record_get_f(bar)) {
        // The record is fetched again because the pointer from before the tracking is not relied
        // on afterwards. The value goes back to 0 so that no step is left over from this press.
        after->pressed_part = AB_PART_NONE;
        after->value = 0;
    }
    bar->touch(nullptr);
    return 0;
}

// One pass of a press: it waits for the next tick, lets the bar track the pointer, reads the bar's
// value, applies it to the dancers of the copy and refreshes the number field. A nonzero track
// option marks the first pass, which resets the press state.
int16_t hb_ky_action_function_height(DN_ANIMATE_PARAMETERS_STRUCT* p)
{
    auto* bar = reinterpret_cast<ve_view_class*>(p->user_data);
    const bool first = p->track_option != 0;
    if (first) {
        g_press = press_state{};
        // pass_dancer indexes this list by dancer, so it gets one entry for each; a negative count
        // is taken as 0.
        g_press.dancers.resize(size_t(p->dancer_count > 0 ? p->dancer_count : 0));
    }
    step_pace(first);
    // The bar follows the pointer as an arrow bar does.
    bar->current_view_push_set();
    VW_FUNCTION_PARAMETER_TYPE block{};
    gm_mouse_get(&block.track.point);
    // Off-screen drawing is off only while the bar itself is tracked, and on again before the
    // dancers change.
    os_off_screen_drawing_turn_off();
    ab_arrow_bar_function_track(bar, &block);
    os_off_screen_drawing_turn_on();
    ve_view_class::current_view_pop();
    // Read after the tracking, which sets it. A value of 50 raises heights by 0.05 or turns by
    // 1000 units, about 5.5 degrees; a negative value goes the other way.
    const double v = double(ab_arrow_bar_function_value_get(bar, nullptr));
    const bool height = is_height_bar(bar);
    auto* view = dynamic_cast<svc_stage_view_class*>(p->view_item);
    const bool paths = view && svc_stage_view_paths_flag_get_f(view) != 0;
    const int32_t turn_step = int32_t(v * kTurnPerValue);
    // Added before the dancers are passed, so the path swings by the same total as the turn keys,
    // this step included.
    if (!height) g_press.total_angle = uint16_t(g_press.total_angle + uint16_t(turn_step));
    for (int32_t i = 0; i < p->dancer_count; ++i) pass_dancer(p, i, height, paths, first, v, turn_step);
    // The field holds one number, so it is refreshed only when a single dancer is being changed.
    if (p->dancer_count == 1 && view) {
        auto* window = dynamic_cast<sg_stage_window_class*>(view->root_get_f());
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dance_copy_dancer_get_f(p->frame_copy, 0);
        if (window && dancer) {
            os_off_screen_drawing_turn_off();
            if (height)
                window->edit_view_setup(dancer, p->frame, SG_ITEM_HEIGHT_FIELD, kHeightChannel, 2,
                                        pf_preferences_units_get_f());
            else
                window->edit_view_setup(dancer, p->frame, SG_ITEM_TURN_FIELD, kTurnChannel, 2, 1.0);
            os_off_screen_drawing_turn_on();
        }
    }
    // Marks the passes that follow as later ones; otherwise the pivot and locations would be taken
    // again from a path already turned.
    p->track_option = 0;
    // While the button is held, 0 keeps the tracking going; letting go accepts the change.
    return gm_mouse_still_down_f() ? 0 : DN_TRACK_ACCEPTED;
}
