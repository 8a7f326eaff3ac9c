// The editable stage view: clicks that select dancers by figure or floor path, the
// conversion of a screen point to the stage, and the drag of the dancers' floor
// locations through the dance drag.
#include "sve_stage_view_edit_class.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "an_animate.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "deb_dance_enter_body.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "drp_dancer_path.h"
#include "dt_data.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "hdv_handle_view.h"
#include "os_off_screen.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "pl_window.h"
#include "sg_stage_window.h"
#include "um_matrix.h"
#include "ut_events.h"
#include "vw_view_window.h"

namespace {

constexpr double kDegreesToRadians = 0.01745329252133956;
// Below this sine of the tilt the floor is seen edge-on: screen height says nothing
// about depth, and dividing by the sine's square would blow the point off the screen.
constexpr float kEdgeOnSine = 1.0e-4f;
// The corrected screen y is kept inside what a point can hold.
constexpr int64_t kScreenLimit = 32000;
// A press waits this long before it counts as a drag, and a press on a figure this
// long still and held before it keeps the selection for the drag.
constexpr int32_t kPressSettleTicks = 10;
constexpr int32_t kFigureHoldTicks = 35;
// The drag cursor.
constexpr int16_t kDragCursor = 2;

// The result points into the record itself, so a write through it changes the view's own data. A
// null view or a null handle gives nullptr, which lets a caller test both at once.
SV_STAGE_VIEW_TYPE* record_of(svc_stage_view_class* view)
{
    DT_DATA_HEADER_TYPE_STRUCT** r = view ? view->data_record_get_f() : nullptr;
    return r ? reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*r) : nullptr;
}

// A null selection and an index outside 0 to count - 1 both give nullptr, so a caller with an
// index it has not checked must test the result, as click_time_at does.
DS_DANCER_SELECTION_TYPE* entry_at(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t index)
{
    if (!selection || index < 0 || index >= dn_dance_selection_count_get_f(selection)) return nullptr;
    return reinterpret_cast<DS_DANCER_SELECTION_TYPE*>(dt_data_element_index_ptr_get_f(selection, index));
}

// Every entry of the selection records the click.
void clicks_record(DS_DANCE_SELECTION_TYPE_STRUCT** selection, gm_2d_point_type point, int32_t when)
{
    for (int32_t i = 0; i < dn_dance_selection_count_get_f(selection); ++i) {
        DS_DANCER_SELECTION_TYPE* e = entry_at(selection, i);
        e->last_click_time = when;
        e->last_click_point_y = point.y;
        e->last_click_point_x = point.x;
    }
}

// The time of the click that an entry recorded; 0 when there is no such entry.
int32_t click_time_at(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t index)
{
    const DS_DANCER_SELECTION_TYPE* e = entry_at(selection, index);
    return e ? e->last_click_time : 0;
}

// The whole selection, the clicks its entries recorded included (they carry the double
// click from one click to the next).
void selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** into, DS_DANCE_SELECTION_TYPE_STRUCT** from)
{
    // A null handle on either side, or the same handle on both, leaves everything as it is.
    if (into && from && into != from) dt_data_copy_e(from, into);
}

bool holds(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t id)
{
    // The null range pointers ask for membership alone; the frames of the entry do not matter
    // here.
    return dn_dance_selection_get_f(selection, id, nullptr, nullptr);
}

// The ids of a selection's entries in their order (taken before the selection changes).
std::vector<int32_t> ids_of(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // The list is built by value so that a loop over it can delete from and insert into the same
    // selection without losing its place.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < dn_dance_selection_count_get_f(selection); ++i)
        ids.push_back(dn_dance_selection_dancer_id_get_f(selection, i));
    return ids;
}

// Adds the view's turn to the current matrix, axis 0 before axis 1. Callers wrap it in um_push and
// um_pop and start from the identity, otherwise the turn would be applied on top of whatever was
// there.
void rotate_to_view(const SV_STAGE_VIEW_TYPE* r)
{
    um_rotate(r->angle_x, 0);
    um_rotate(r->angle_y, 1);
}

// A negative window, a missing window or a missing child is passed over quietly. The window index
// is -1 when the view's root is not a view window, so that case does occur here.
void item_touch(int32_t window, int16_t id)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    if (ve_view_class* v = w ? w->child_find_f(id) : nullptr) v->touch(nullptr);
}

// Filled once at the start of a click and passed on as const, so the path test and the figure test
// judge the same point, frame and Shift state even if the mouse has moved meanwhile.
struct click_context {
    sve_stage_view_edit_class* view;
    SV_STAGE_VIEW_TYPE* record;
    int32_t document;
    int32_t window;
    int32_t frame;
    gm_2d_point_type point;
    int32_t when;
    bool shift;
};

// Path hits: a press on a path key of a selected dancer (of any dancer with every path
// shown) selects keys on it. True when a key was hit; S is left as it was and H holds
// the new selection.
bool path_selection_do(const click_context& c, DS_DANCE_SELECTION_TYPE_STRUCT** S,
                       DS_DANCE_SELECTION_TYPE_STRUCT** H, int32_t* frame_out)
{
    // With no paths shown there is nothing to press. The line after it also gives up on an empty
    // selection unless the flag is 2.
    if (!S || !H || c.record->paths_flag == 0) return false;
    if (dn_dance_selection_count_get_f(S) == 0 && c.record->paths_flag != 2) return false;
    // For the length of the loop the roles are reversed: S is the working selection that
    // dr_dancer_path_select changes, and H keeps the selection from before the click. They are
    // exchanged at the end.
    selection_copy(H, S);
    bool hit = false;
    vwc_view_window_class* w = vw_view_window_obj_get_f(c.window);
    ve_view_class* readout = w ? w->child_find_f(SG_ITEM_FRAME_READOUT) : nullptr;
    for (int32_t id : ids_of(S)) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(c.document, id);
        // A locked dancer is skipped, so its path cannot be hit here.
        if (!dancer || dr_dancer_lock_get_f(dancer)) continue;
        // The dancer pressed comes first in the selection.
        int32_t start = 0, end = 0;
        // The range has to be read before the delete, which drops it together with the entry.
        dn_dance_selection_get_f(S, id, &start, &end);
        dn_dance_selection_delete(S, id);
        if (dn_dance_selection_insert_e(S, id, start, end)) break;
        // The path is tested under the same rotation that the view shows. The pop comes before the
        // exits below, so the matrix stack stays balanced on each of them.
        um_push();
        rotate_to_view(c.record);
        const int16_t result = dr_dancer_path_select(dancer, S, c.point, c.shift, readout, frame_out);
        um_pop();
        // An error is looked at before the result, so that a failed selection is never counted as
        // a hit.
        if (em_error_occurred_f()) break;
        if (result != DR_PATH_HELD && result != DR_PATH_SELECTED) continue;
        hit = true;
        if (!c.shift) {
            // H still carries the time of the previous click, because clicks_record stamps it only
            // at the end of this function. That older time is what the double click is measured
            // against.
            const int32_t index = dn_dance_selection_index_get_f(H, id);
            if (index >= 0 && ut_double_click_check_f(click_time_at(H, index), c.when)) {
                // A double click on a path selects the whole of it.
                const int32_t last = dn_dance_last_key_frame_get_f(c.document);
                DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS);
                // Searching backwards from INT32_MAX finds the last location key. A range's end is
                // exclusive, hence the + 1 below: with the last key at 120 the range is 0 to 121.
                // Without location keys the dance's last key frame serves instead.
                const int32_t last_key = keys ? sdt_sparse_data_previous_real_element_id_get_f(keys, INT32_MAX) : last;
                dn_dance_selection_insert_e(S, id, 0, last_key + 1);
            } else if (result == DR_PATH_HELD) {
                // Held on the selected stretch: the selection stays, ready to be dragged.
                selection_copy(S, H);
            } else {
                int32_t s = 0, e = 0;
                dn_dance_selection_get_f(S, id, &s, &e);
                // A range of one key takes the window to that frame: 40 to 41 sets frame 40. A
                // longer stretch leaves the current frame alone.
                if (e - s <= 1) dw_dance_window_current_frame_set(c.window, s);
            }
        }
        // The first dancer hit ends the search, so one press works on one path even where several
        // cross.
        break;
    }
    if (em_error_occurred_f()) {
        // H is still the selection from before the click, so this undoes whatever the loop did to
        // S.
        selection_copy(S, H);
        return false;
    }
    // S goes back to the selection before the click; H takes the new one.
    DS_DANCE_SELECTION_TYPE_STRUCT** chosen = dt_data_duplicate_f(S);
    if (!chosen) return false;
    selection_copy(S, H);
    selection_copy(H, chosen);
    dt_data_dispose(chosen);
    clicks_record(H, c.point, c.when);
    return hit;
}

// Which figures lie under the point: entered into H at the current frame.
bool do_figure_hit_test(const click_context& c, SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* params,
                        DS_DANCE_SELECTION_TYPE_STRUCT** H)
{
    um_push();
    rotate_to_view(c.record);
    // The hit test is a pass over the frame with the caller's parameters, which carry the hit mode
    // and the point. H must be empty on entry, since a hit is read from its count.
    c.view->dance_frame_do(params, H, c.frame);
    bool hit = dn_dance_selection_count_get_f(H) > 0;
    // With the flag at 2, a point that misses the figures is also tried against the path of each
    // dancer in the document, selected or not.
    if (!hit && c.record->paths_flag == 2) {
        // The path test writes its keys into a selection. They go to a scratch one, because here
        // the path merely stands for its dancer and H should get the current frame alone. If the
        // scratch cannot be made, the loop does not run and the result is a miss.
        DS_DANCE_SELECTION_TYPE_STRUCT** scratch = dn_dance_selection_create_f();
        for (int32_t i = 0; scratch && i < dn_dancer_count_get_f(c.document); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(c.document, i);
            int32_t frame = 0;
            const int16_t r = dancer ? dr_dancer_path_select(dancer, scratch, c.point, false, nullptr, &frame) : 0;
            if (r == DR_PATH_HELD || r == DR_PATH_SELECTED) {
                dn_dance_selection_clear(H);
                dn_dance_selection_insert_e(H, dr_dancer_id_get_f(dancer), c.frame, c.frame + 1);
                hit = true;
                break;
            }
        }
        if (scratch) dn_dance_selection_dispose(scratch);
    }
    um_pop();
    return hit;
}

// Builds the new selection in H and leaves S unchanged for the caller to replace. The hits are
// first cut down to one figure, then dancers from S are added back according to Shift, the paths
// flag and whether the figure was already selected.
bool figure_selection_do(const click_context& c, SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* params,
                         DS_DANCE_SELECTION_TYPE_STRUCT** S, DS_DANCE_SELECTION_TYPE_STRUCT** H)
{
    const int32_t f = c.frame;
    dn_dance_selection_clear(H);
    if (!do_figure_hit_test(c, params, H) || em_error_occurred_f()) return false;
    bool hit_selected = false;
    // Where figures overlap, one that is already selected wins: with 3 and 7 under the point and 7
    // selected, H is cut down to 7. This lets a press pick up the selection even when another
    // figure lies over it.
    for (int32_t id : ids_of(S))
        if (holds(H, id)) {
            dn_dance_selection_clear(H);
            dn_dance_selection_insert_e(H, id, f, f + 1);
            hit_selected = true;
            break;
        }
    // If none of the hits was selected, the first one stays. Deleting from the end keeps the
    // remaining indexes valid.
    while (dn_dance_selection_count_get_f(H) > 1)
        dn_dance_selection_delete(H, dn_dance_selection_dancer_id_get_f(H, dn_dance_selection_count_get_f(H) - 1));
    const int32_t hit_id = dn_dance_selection_dancer_id_get_f(H, 0);
    const uint8_t paths = c.record->paths_flag;
    if (paths == 0) {
        gm_2d_point_type point = c.point, out{};
        const int16_t still =
            gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(&point, &out, 1, 1, kFigureHoldTicks);
        if (c.shift && still == 2) {
            // A Shift-click toggles the figure in the selection.
            for (int32_t id : ids_of(S)) {
                // H starts out with the pressed figure alone. With 1 and 2 selected, pressing 2
                // removes it and adds 1, leaving 1; pressing 3 gives 1, 2 and 3. Pressing the only
                // selected figure empties H, and the click is then reported as not taken.
                if (holds(H, id))
                    dn_dance_selection_delete(H, id);
                else
                    dn_dance_selection_insert_e(H, id, f, f + 1);
            }
        } else if (hit_selected) {
            // A press on a selected figure keeps the whole selection, ready to drag.
            for (int32_t id : ids_of(S))
                if (id != hit_id) dn_dance_selection_insert_e(H, id, f, f + 1);
        }
    } else if (c.shift) {
        int32_t first_start = 0, first_end = 0;
        // With paths shown, a figure new to the selection is entered with the range of the first
        // selected dancer instead of the current frame: if that one has 10 to 30, so does the new
        // one.
        if (!holds(S, hit_id) && dn_dance_selection_count_get_f(S) > 0 &&
            dn_dance_selection_get_f(S, dn_dance_selection_dancer_id_get_f(S, 0), &first_start, &first_end))
            dn_dance_selection_insert_e(H, hit_id, first_start, first_end);
        for (int32_t id : ids_of(S)) {
            int32_t s = 0, e = 0, hs = 0, he = 0;
            dn_dance_selection_get_f(S, id, &s, &e);
            if (dn_dance_selection_get_f(H, id, &hs, &he)) {
                // Where the starts differ, the two ranges become one that spans both: 10 to 30 in
                // S and 50 to 51 in H give 10 to 51.
                if (hs != s) dn_dance_selection_insert_e(H, id, hs < s ? hs : s, he > e ? he : e);
            } else {
                dn_dance_selection_insert_e(H, id, s, e);
            }
        }
    } else if (hit_selected) {
        // The other selected dancers come along at the current frame, so their longer path ranges
        // are not carried over by this press.
        for (int32_t id : ids_of(S))
            if (id != hit_id) dn_dance_selection_insert_e(H, id, f, f + 1);
    }
    clicks_record(H, c.point, c.when);
    for (int32_t i = 0; i < dn_dance_selection_count_get_f(H); ++i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(H, i);
        // The earlier click is read from S, because H has just been stamped with the present one.
        if (!holds(S, id) || !ut_double_click_check_f(click_time_at(S, i), c.when)) continue;
        // A double click on a selected figure opens the figure editor on it.
        const int32_t last = dn_dance_selection_count_get_f(H) - 1;
        if (last > 0) {
            // First and last entries trade places whole, with their ranges and click times: 4, 7,
            // 9 becomes 9, 7, 4. A single entry needs no exchange.
            DS_DANCER_SELECTION_TYPE first = *entry_at(H, 0);
            *entry_at(H, 0) = *entry_at(H, last);
            *entry_at(H, last) = first;
        }
        gm_color_foreground_set(1);
        gm_color_background_set(0);
        dn_dance_enter_body_e(c.document, c.window, H, false, true);
        break;
    }
    return true;
}

// Adds the stage movement to one location key of the copy.
void location_key_move(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t id, float dx, float dz, const SV_DRAG_STATE_TYPE* s)
{
    float xz[2];
    // A key that cannot be read is left unchanged. Otherwise both coordinates are written back,
    // and a direction whose flag is off keeps its old value.
    if (!sdt_sparse_data_element_data_get_f(keys, id, xz, int32_t(sizeof xz))) return;
    if (s->move_x) xz[0] += dx;
    if (s->move_z) xz[1] += dz;
    sdt_sparse_data_element_set_f(keys, id, xz);
}

} // namespace

// ---- the class ----

sve_stage_view_edit_class* sve_stage_view_edit_class::stage_view_edit_create_f(ve_view_class* parent, int16_t id,
                                                                                int16_t top, int16_t left,
                                                                                int16_t bottom, int16_t right)
{
    auto* view = new sve_stage_view_edit_class;
    // A non-zero result means the set-up failed. The half-made view is disposed of here, so the
    // caller gets either a finished view or nullptr.
    if (view->init_stage_view_e(parent, id, top, left, bottom, right)) {
        view->dispose();
        return nullptr;
    }
    view->initial_size_for_zoom_ratio_calc_set(600, 600);
    view->continuous_play_enabled_set_f(true);
    view->update_control_panel_set(true);
    return view;
}

int32_t sve_stage_view_edit_class::window_index_get_f()
{
    auto* window = dynamic_cast<vwc_view_window_class*>(root_get_f());
    return window ? vw_id_get_f(window) : -1;
}

int32_t sve_stage_view_edit_class::current_frame_get_f()
{
    auto* window = dynamic_cast<dwc_dance_window_class*>(root_get_f());
    const DW_DANCE_WINDOW_DATA_TYPE* d = window ? window->dance_window_data_get_f() : nullptr;
    // In a dance window the window's frame counts; the view's own current_frame_ is used
    // elsewhere.
    return d ? d->current_frame : current_frame_;
}

DS_DANCE_SELECTION_TYPE_STRUCT** sve_stage_view_edit_class::selection_get_f()
{
    auto* window = dynamic_cast<dwc_dance_window_class*>(root_get_f());
    const DW_DANCE_WINDOW_DATA_TYPE* d = window ? window->dance_window_data_get_f() : nullptr;
    // This is the window's own handle, not a copy: changes made through it change the window's
    // selection, and the caller must not dispose of it.
    return d ? d->dance_selection : nullptr;
}

uint8_t sve_stage_view_edit_class::display_with_attributes_get_f()
{
    return data_ ? reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*data_)->display_with_attributes : 0;
}

void sve_stage_view_edit_class::clear_selection()
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    // Leaving early on an empty selection spares the other windows and the command handling a
    // change that did not happen.
    if (!selection || dn_dance_selection_count_get_f(selection) == 0) return;
    dn_dance_selection_clear(selection);
    const int32_t window = window_index_get_f();
    dw_dance_windows_selection_synchonize(document_id_get_f(), window, selection, -1);
    if (auto* w = dynamic_cast<vwc_view_window_class*>(root_get_f())) w->selection_changed();
    cm_command_selection_change_handle();
    touch(nullptr);
}

uint8_t sve_stage_view_edit_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // A disabled or hidden view takes the click without doing anything.
    if (!enable_get_f() || !visable_f()) return 1;
    // The view is current for the whole click, including a drag that runs inside it. The result is
    // kept in a variable so that the pop below is always reached.
    current_view_push_set();
    color_setup();
    const bool taken = sv_stage_view_function_click_f(this, *point, modifiers, when);
    current_view_pop();
    return taken ? 1 : 0;
}

int32_t sve_stage_view_edit_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    // The order decides who gets the press: dancers first, then the handles, then the base view
    // while the button is down. A 0 from click_f is what lets the later ones try.
    if (click_f(point, modifiers, when)) return VE_MOUSE_HANDLED;
    // Not on a dancer: the movie backgrounds' handles may take it.
    if (hdv_child_item_mouse_down_f(this, point, modifiers, when) ||
        hdv_child_item_select_f(this, point, modifiers, when)) {
        cm_commands_enable_handle();
        return VE_MOUSE_HANDLED;
    }
    // A press still held goes on to the base class with the selection intact. One already released
    // on empty stage clears the selection.
    if (gm_mouse_still_down_f()) return svc_stage_view_class::mouse_down_f(point, modifiers, when);
    clear_selection();
    return VE_MOUSE_HANDLED;
}

// ---- the click ----

bool sv_stage_view_function_click_f(sve_stage_view_edit_class* view, gm_2d_point_type point, int32_t modifiers,
                                    int32_t when)
{
    // Taken before the hit tests, so the time they use counts towards the settling wait further
    // down.
    const uint32_t pressed = pl::ticks();
    SV_STAGE_VIEW_TYPE* record = record_of(view);
    if (!view || !record) return false;
    click_context c{};
    c.view = view;
    c.record = record;
    c.document = view->document_id_get_f();
    c.window = view->window_index_get_f();
    c.frame = view->current_frame_get_f();
    c.point = point;
    c.when = when;
    c.shift = (modifiers & pl::mod_shift) != 0;
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT params{};
    view->drawing_parameters_set(&params);
    params.mode = 2;
    params.hit_point = point;
    record->zoom = uint16_t(gm_3d_origin_z & 0xFFFF);
    // Returning here, before H is created and the matrix pushed, leaves nothing to undo.
    if (view->playing_f()) return false;
    // The stage window's selection is preferred, and the view's own lookup is the fallback.
    DS_DANCE_SELECTION_TYPE_STRUCT** S = sg_stage_selection_get_f(c.window);
    if (!S) S = view->selection_get_f();
    if (!S) return false;
    DS_DANCE_SELECTION_TYPE_STRUCT** H = dn_dance_selection_create_f();
    // True reports the click as taken, which keeps mouse_down_f from going on to clear the
    // selection.
    if (!H) return true;
    // Both tests add the view's rotation themselves, so they need an identity to start from. Each
    // exit below has to do the matching um_pop.
    um_push();
    um_identity();
    int32_t path_frame = c.frame;
    const bool path_hit = path_selection_do(c, S, H, &path_frame);
    // Figures are tried only after the paths have missed without an error, so a path key lying
    // over a figure wins the press.
    const bool figure_hit = !path_hit && !em_error_occurred_f() && figure_selection_do(c, &params, S, H);
    if (gm_mouse_still_down_f()) {
        const int32_t waited = int32_t(pl::ticks() - pressed);
        // Only the remainder is waited for: if the tests took 4 ticks, the delay is 6.
        if (waited < kPressSettleTicks) pl::delay(kPressSettleTicks - waited);
    }
    if (em_error_occurred_f() || dn_dance_selection_count_get_f(H) == 0) {
        const bool error = em_error_occurred_f();
        um_pop();
        dn_dance_selection_dispose(H);
        // An error counts as taken and a plain miss does not, so that a failure cannot end in the
        // selection being cleared.
        return error;
    }
    // The click times go into S along with the entries, ready for the next click to compare with.
    if (path_hit || figure_hit || !c.shift) selection_copy(S, H);
    item_touch(c.window, SG_ITEM_INFO_STRIP);
    item_touch(c.window, SG_ITEM_FRAME_READOUT);
    auto* window = c.window >= 0 ? vw_view_window_obj_get_f(c.window) : nullptr;
    if (gm_mouse_still_down_f()) {
        gm_cursor_set(kDragCursor, 0, 0);
        SV_DRAG_STATE_TYPE state{};
        state.press_point = point;
        state.tilt = record->angle_x;
        state.turn = record->angle_y;
        // The conversion also corrects the y of press_point in place. The move action converts
        // each mouse position the same way before comparing, so both sides of its tests are
        // corrected points; last_point must therefore be copied after this call.
        sv_stage_from_screen_point_get(&state.press_point, &state.last_stage, state.tilt, state.turn);
        state.last_point = state.press_point;
        state.not_moved = true;
        if (window) window->selection_changed();
        int32_t frame = path_frame;
        // A path hit drags the keys selected on the path, at the frame the path test reported. A
        // figure hit drags the current frame alone, so its entries are all set to that one frame.
        if (!path_hit) {
            frame = c.frame;
            dn_dance_selection_set_all_e(H, frame, frame + 1);
        }
        view->color_setup();
        // The state is a local of this click and the action reaches it through the pointer passed
        // here, so it must not be used once tracking has returned.
        const int16_t result = sv_stage_view_dance_frame_track(view, sv_ky_action_function_move,
                                                               reinterpret_cast<intptr_t>(&state),
                                                               KY_DATA_KIND_LOCATIONS, H, frame);
        if (result == DN_TRACK_NOTHING) view->touch(nullptr);
        gm_cursor_set(0, 0, 0);
    } else {
        um_identity();
        view->touch(nullptr);
    }
    um_pop();
    dw_dance_windows_selection_synchonize(c.document, c.window, S, -1);
    if (window) window->selection_changed();
    cm_command_selection_change_handle();
    dn_dance_selection_dispose(H);
    return true;
}

// ---- screen to stage ----

void sv_stage_from_screen_point_get(gm_2d_point_type* point, gm_3d_point_type* stage, float tilt, float turn)
{
    if (tilt != 0.0f) {
        const float s = float(std::sin(double(tilt) * kDegreesToRadians));
        if (std::fabs(s) >= kEdgeOnSine) {
            // Depth on the floor shows foreshortened by the tilt's sine (squared, as the
            // projection scales it once more with depth): undo that.
            const int64_t origin_y = gm_3d_origin_y;
            // For a tilt of 30 degrees the sine is 0.5 and its square 0.25, so a point 40 below
            // the origin moves to 160 below it: with the origin at 200, y goes from 240 to 360.
            const double dy = double(int64_t(point->y) - origin_y) / (double(s) * double(s));
            int64_t y = origin_y + int64_t(dy);
            // The limit must be applied before the narrowing to 16 bits. At a tilt of 2 degrees
            // the same 40 becomes about 32840, and y would be some 33040, which would wrap to a
            // negative value; it is held at 32000.
            if (y > kScreenLimit) y = kScreenLimit;
            if (y < -kScreenLimit) y = -kScreenLimit;
            point->y = int16_t(y);
        }
    }
    gm_3d_point_type view_point{0, 0, 0};
    gm_3d_inverse_project_one(&view_point, point);
    // The rotation is built on a fresh identity, so the result does not depend on what the caller
    // has in the matrix.
    um_push();
    um_identity();
    um_rotate(turn, 1);
    um_rotate(-tilt, 0);
    um_xform(&view_point, 1, &view_point);
    um_pop();
    const int32_t scale = gm_3d_scale_divisor_x_y;
    stage->x = view_point.x * scale;
    stage->y = view_point.y * scale;
    stage->z = view_point.z * scale;
}

// ---- the drag ----

int16_t sv_stage_view_dance_frame_track(svc_stage_view_class* view, dn_track_function_type action,
                                        intptr_t argument, int32_t key_kind,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame)
{
    if (!gm_mouse_still_down_f()) return DN_TRACK_NOTHING;
    // The ranges are widened below, so this works on a duplicate and the caller's selection keeps
    // its own.
    DS_DANCE_SELECTION_TYPE_STRUCT** copy = selection ? dt_data_duplicate_f(selection) : nullptr;
    if (!copy) return DN_TRACK_FAILED;
    for (int32_t id : ids_of(copy)) {
        int32_t start = 0, end = 0;
        dn_dance_selection_get_f(copy, id, &start, &end);
        // An empty range would cover no frame at all. It becomes one frame long: 50 to 50 turns
        // into 50 to 51.
        if (end <= start) dn_dance_selection_set_e(copy, id, start, start + 1);
    }
    view->current_view_push_set();
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* params = view->draw_params_get_f();
    view->drawing_parameters_set(params);
    params->own_attributes = 0;
    params->mode = 1;
    view->color_setup();
    gm_2d_rect_type bounds{};
    view->bounds_get(&bounds);
    // The dragged dancers are drawn turned as the view shows the stage, whatever the
    // caller left in the matrix (a click works on the identity for its hit tests).
    um_push();
    um_identity();
    if (const SV_STAGE_VIEW_TYPE* r = record_of(view)) rotate_to_view(r);
    const int16_t result =
        dn_dance_track_f(view, view->document_id_get_f(), frame, copy, action, argument,
                         svc_animate_function_background, params, &bounds, key_kind,
                         svc_stage_view_paths_flag_get_f(view));
    um_pop();
    gm_color_background_set(0);
    gm_color_foreground_set(1);
    dt_data_dispose(copy);
    ve_view_class::current_view_pop();
    return result;
}

int16_t sv_ky_action_function_move(DN_ANIMATE_PARAMETERS_STRUCT* p)
{
    auto* s = reinterpret_cast<SV_DRAG_STATE_TYPE*>(p->user_data);
    // Releasing the button ends the drag. Whether the mouse ever left the press point decides
    // between nothing to do and an accepted move.
    if (!gm_mouse_still_down_f()) return s->not_moved ? DN_TRACK_NOTHING : DN_TRACK_ACCEPTED;
    gm_2d_point_type mouse{};
    gm_mouse_get(&mouse);
    gm_3d_point_type P{};
    sv_stage_from_screen_point_get(&mouse, &P, s->tilt, s->turn);
    // A mouse that has not moved since the last pass adds nothing to the keys. Before the first
    // movement the pass runs on instead, with both move flags still false, so the locations keep
    // their values.
    if (!s->not_moved && mouse.y == s->last_point.y && mouse.x == s->last_point.x)
        return os_off_screen_drawing_flag ? AN_FRAME_REDO : 0;
    auto* view = dynamic_cast<svc_stage_view_class*>(p->view_item);
    const bool paths = view && svc_stage_view_paths_flag_get_f(view) != 0;
    if (s->not_moved && (mouse.y != s->press_point.y || mouse.x != s->press_point.x)) {
        s->not_moved = false;
        s->move_x = s->move_z = true;
        // Shift is looked at once, at the first movement, so pressing or releasing it later does
        // not change the directions.
        if (ut_shift_key_down_f()) {
            // Shift keeps the drag to the direction it first took.
            const int64_t dx = std::llabs(int64_t(P.x) - s->last_stage.x);
            const int64_t dz = std::llabs(int64_t(P.z) - s->last_stage.z);
            // A first step of 30 in x and 80 in z leaves z alone free to move. Equal steps switch
            // neither off.
            if (dz > dx) s->move_x = false;
            if (dx > dz) s->move_z = false;
        }
    }
    // This is the step since the last pass, not since the press. Stage values are divided by 100,
    // and z also changes sign: going from 1200 to 1500 gives 3 for x and -3 for z.
    const float dx = float(int64_t(P.x) - s->last_stage.x) / 100.0f;
    const float dz = float(int64_t(P.z) - s->last_stage.z) / -100.0f;
    for (int32_t i = 0; i < p->dancer_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dance_copy_dancer_get_f(p->frame_copy, i);
        DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS) : nullptr;
        if (!keys) continue;
        if (!paths) {
            const int32_t first = sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, 0);
            // Without paths, the first location key at or after 0 is the one that moves. A
            // negative id means that the dancer has none.
            if (first >= 0) location_key_move(keys, first, dx, dz, s);
            continue;
        }
        int32_t start = 0, end = 0;
        if (!dn_dance_selection_get_f(p->selection, dt_data_id_get_f(dancer), &start, &end)) continue;
        // With paths, the keys from start up to but not including end move: for 10 to 30 and keys
        // at 5, 10, 20 and 30, those at 10 and 20.
        for (int32_t id = sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, start); id >= 0 && id < end;
             id = sdt_sparse_data_next_real_element_id_get_f(keys, id))
            location_key_move(keys, id, dx, dz, s);
    }
    // The X and Z fields can show one dancer's place, so they are updated only when a single
    // dancer is dragged.
    if (p->dancer_count == 1 && view) {
        auto* window = dynamic_cast<sg_stage_window_class*>(view->root_get_f());
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dance_copy_dancer_get_f(p->frame_copy, 0);
        if (window && dancer) {
            os_off_screen_drawing_turn_off();
            const double units = pf_preferences_units_get_f();
            window->edit_view_setup(dancer, p->frame, SG_ITEM_X_FIELD, 0, 2, units);
            window->edit_view_setup(dancer, p->frame, SG_ITEM_Z_FIELD, 1, 2, units);
            os_off_screen_drawing_turn_on();
        }
    }
    // The next pass measures its step from here. Without this, movement already added to the keys
    // would be added again.
    s->last_stage = P;
    s->last_point = mouse;
    return 0;
}
