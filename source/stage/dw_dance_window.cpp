// The dance windows' shared protocol: queries and changes asked of each window through
// its dance window class, the current frame and the selection carried to every window
// of a dance, the redraw fan-out after an edit, and the notices to the listeners.
#include "dw_dance_window.h"

#include <cstdlib>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "dw_dance_window_commands.h"
#include "dw_dance_window_listeners.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "sf_stage_floor.h"
#include "sf_stage_floor_figure.h"
#include "vi_view_item.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "wa_window_arrange.h"

namespace {

constexpr int32_t kNotesKind = 33;

// Negative numbers stand for no window, as the searches return -1, and are answered here without a
// lookup.
vwc_view_window_class* window_of(int32_t window) { return window >= 0 ? vw_view_window_obj_get_f(window) : nullptr; }

int16_t kind_of(int32_t window)
{
    vwc_view_window_class* w = window_of(window);
    return w ? w->kind_get_f() : int16_t(-1);
}

DW_DANCE_WINDOW_DATA_TYPE* data_of(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->dance_window_data_get_f() : nullptr;
}

// A record smaller than the structure is refused, so reading a field cannot run past its end. The
// pointer leads into the record behind the handle; callers read a flag from it at once and do not
// keep it.
const PF_PREFERENCES_TYPE* preferences()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<const PF_PREFERENCES_TYPE*>(*record);
}

// The windows of the document (of the kind, -1 any) by window index, collected first:
// a change may close windows, so each index is looked up again when it is used.
std::vector<int32_t> windows_by_index(int32_t document, int16_t kind)
{
    std::vector<int32_t> out;
    // The search begins at -2, continues from the last index found and ends at -1.
    for (int32_t i = vw_view_window_find_f(document, kind, -2, 0); i != -1; i = vw_view_window_find_f(document, kind, i, 0))
        out.push_back(i);
    return out;
}

// The same collection in window order from the front, for searches where the frontmost match
// should win. It stops at 70 windows, which also ends the walk should the order ever cycle.
std::vector<int32_t> windows_front_to_back(int32_t document, int16_t kind)
{
    std::vector<int32_t> out;
    for (int32_t i = vw_view_window_find_f(document, kind, -2, 1); i != -1 && out.size() < 70;
         i = vw_view_window_find_f(document, kind, i, 1))
        out.push_back(i);
    return out;
}

// The frame-count hook of the dance model: the count, then every window follows.
void number_of_frames_set(int32_t document, int32_t count)
{
    // Nothing is changed or announced unless the dance has its info field, so windows and
    // listeners do not hear of a count that was not stored.
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** info = dance ? dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_INFO) : nullptr;
    if (!info) {
        em_debug_printf("dn_dance_number_of_frames_set: NULL data handle document_id %d", int(document));
        return;
    }
    // The count is stored before the windows are told, so a window that reads it from the dance
    // during the notice gets the new value. There is no comparison with the old count: setting the
    // same one still redraws and marks the document changed.
    reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(*info)->number_of_frames = count;
    // Every window of the document is touched for redraw, but only dance windows get the count
    // itself.
    for (int32_t window : windows_by_index(document, -1)) {
        if (dwc_dance_window_class* w = dw_dance_window_get_f(window)) w->number_of_frames_changed(count);
        vw_view_window_touch(window, nullptr);
    }
    dw_dance_listeners_number_of_frames_changed(document, count);
    dc_document_changed_set(document);
}

}   // namespace

void dw_dance_window_hooks_install()
{
    // The dance model reaches the windows through this pointer, so it has to be set before a
    // change of the frame count can be carried to them.
    dn_hooks.number_of_frames_set = number_of_frames_set;
}

// Null for a negative number, a window that no longer exists and a window of another class. The
// functions below rest on this: for such windows, queries give a default value and changes do
// nothing.
dwc_dance_window_class* dw_dance_window_get_f(int32_t window)
{
    return dynamic_cast<dwc_dance_window_class*>(window_of(window));
}

// ---- queries ----

bool dw_dance_window_class_member_f(vwc_view_window_class* window)
{
    // The windows that keep their frame and selection in the class's own fields.
    if (!window) return false;
    // The kind is tested first and the cast then confirms the class, so a window that merely
    // carries one of these kinds is not taken for a member.
    const int16_t kind = window->kind_get_f();
    return (kind == DW_KIND_FIGURE_EDITOR || kind == DW_KIND_CAMERA) &&
           dynamic_cast<dwc_dance_window_class*>(window) != nullptr;
}

DS_DANCE_SELECTION_TYPE_STRUCT** dn_dance_window_selection_get(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->dance_selection_get_f() : nullptr;
}

int32_t dw_dance_window_current_frame_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    // 0 is also a real frame, so a caller that must tell a missing window from frame 0 has to
    // check the window itself.
    return w ? w->current_frame_get_f() : 0;
}

int32_t dw_dance_window_number_of_frames_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->number_of_frames_get_f() : 0;
}

int32_t dw_dance_window_last_key_frame_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->last_key_frame_get_f() : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dw_dance_window_stage_floor_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->stage_floor_get_f() : nullptr;
}

bool dw_dance_window_display_with_attributes_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w && w->display_with_attributes_get_f() != 0;
}

void dw_dance_window_display_with_attributes_set(int32_t window, bool flag)
{
    if (dwc_dance_window_class* w = dw_dance_window_get_f(window)) w->display_with_attributes_set(flag ? 1 : 0);
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** dw_dance_window_joints_selected_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->joints_selection_get_f() : nullptr;
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** dw_dance_window_data_active_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* data = data_of(window);
    // The array still belongs to the window data, which disposes it in
    // dw_dance_window_data_active_dispose; it is null before creation and after disposal.
    return data ? data->data_active : nullptr;
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** dn_dance_window_data_active_get(int32_t window)
{
    return dw_dance_window_data_active_get_f(window);
}

DW_DANCE_WINDOW_DATA_TYPE* dw_dance_window_data_hndl_get_f(int32_t window) { return data_of(window); }

da_animate_data_hndl_type dw_dance_window_animate_data_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->animate_data_get_f() : nullptr;
}

int16_t dw_dance_window_body_type_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->body_type_get_f() : int16_t(0);
}

DS_DANCE_SELECTION_TYPE_STRUCT** dw_dance_window_range_selection_get_f(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w ? w->range_selection_get_f() : nullptr;
}

void dn_dance_window_selection_show(int32_t window)
{
    if (dwc_dance_window_class* w = dw_dance_window_get_f(window)) w->selection_show();
}

// A window counts as playing when it holds animate data. The frontmost one is returned, or -1 when
// none plays.
int32_t dn_dance_animate_view_window_find_f(int32_t document)
{
    for (int32_t window : windows_front_to_back(document, -1))
        if (dw_dance_window_animate_data_get_f(window)) return window;
    return -1;
}

// Finds where playback could go rather than where it runs: the frontmost stage or camera window,
// whether or not it holds animate data.
int32_t dn_dance_animate_view_window_target_find_f(int32_t document)
{
    for (int32_t window : windows_front_to_back(document, -1)) {
        const int16_t kind = kind_of(window);
        if (kind == DW_KIND_STAGE || kind == DW_KIND_CAMERA) return window;
    }
    return -1;
}

int32_t dw_enter_body_view_window_find_f(int32_t document, int32_t dancer_id, int32_t frame)
{
    int32_t found = -1;
    // A figure editor showing this dancer at exactly this frame wins at once. Otherwise the last
    // one met with the dancer is used, which is the rearmost: with editors at frames 5 and 9 from
    // the front, asking for frame 7 returns the one at 9.
    for (int32_t window : windows_front_to_back(document, DW_KIND_FIGURE_EDITOR)) {
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
        if (!selection) return -1;
        int32_t start = 0;
        if (!dn_dance_selection_get_f(selection, dancer_id, &start, nullptr)) continue;
        if (start == frame) return window;
        found = window;
    }
    return found;
}

// ---- the current frame ----

void dw_dance_window_current_frame_set(int32_t window, int32_t frame)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    if (!w) return;
    // The timer has to run before the frame is set, because the redraw to be limited happens
    // inside that call. When the redraw was interrupted, the window is touched so that it is drawn
    // again later.
    vw_view_window_interupt_redraw_timer_set(60);
    w->current_frame_set(frame);
    if (vw_view_window_interupt_redraw()) vw_view_window_touch(window, nullptr);
    // The timer is cleared before the listeners run, so it covers this window's redraw alone. The
    // old pointer is then only compared with a fresh lookup before it is used, and the listeners
    // get the frame the window reports, not the one asked for.
    vw_view_window_interupt_redraw_timer_clear();
    // The window may have closed itself meanwhile.
    if (dw_dance_window_get_f(window) == w)
        dw_dance_listeners_frame_changed(w->document_id_get_f(), window, w->current_frame_get_f());
}

void dw_dance_window_current_frame_set_all(int32_t window, int32_t frame)
{
    // The window itself moves first and regardless of preferences; only the step that carries the
    // frame to the others can be switched off.
    dw_dance_window_current_frame_set(window, frame);
    dw_dance_window_current_frame_set_all_except(window, frame);
}

int32_t dw_dance_window_current_frame_set_all_except(int32_t window, int32_t frame)
{
    vwc_view_window_class* w = window_of(window);
    // -1 means there is no such window or it has no document. 0 covers both a completed update and
    // one skipped because synchronizing is off.
    if (!w || w->document_id_get_f() < 0) return -1;
    const PF_PREFERENCES_TYPE* p = preferences();
    // Missing preferences count as synchronizing switched off.
    if (!p || p->dont_sychronize_windows) return 0;
    // Each of the others goes through the full frame change, with its own redraw timer and its own
    // notice to the listeners.
    for (int32_t other : windows_front_to_back(w->document_id_get_f(), -1))
        if (other != window) dw_dance_window_current_frame_set(other, frame);
    return 0;
}

void dw_dance_window_front_changed(int32_t window)
{
    // The frame has not changed here; it is sent again so that listeners can follow the window
    // that is now in front.
    if (dwc_dance_window_class* w = dw_dance_window_get_f(window))
        dw_dance_listeners_frame_changed(w->document_id_get_f(), window, w->current_frame_get_f());
}

// ---- the selection ----

void dn_dance_window_selection_set(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (dwc_dance_window_class* w = dw_dance_window_get_f(window)) w->dance_selection_copy(selection);
}

void dw_dance_windows_selection_synchonize(int32_t document, int32_t origin,
                                           DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind)
{
    const PF_PREFERENCES_TYPE* p = preferences();
    // Without preferences nothing happens at all, not even the titles and the notice below.
    if (!p) return;
    // The preference holds back only the copying to other windows. Titles and listeners are still
    // updated, since the selection in the origin window has changed either way.
    if (!p->dont_sychronize_windows) {
        // The origin is included and gets true as its second argument, so it can tell its own
        // change from one made elsewhere.
        for (int32_t window : windows_by_index(document, kind))
            if (dwc_dance_window_class* w = dw_dance_window_get_f(window))
                w->selection_synchronize(selection, window == origin);
    }
    dc_document_window_titles_update_f(document);
    dw_dance_listeners_selection_changed(document, origin, selection);
}

// ---- redraws ----

void dn_dance_windows_update_minimal_low_level(int32_t document, int32_t window, int32_t excluded,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                               DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The indexes were collected beforehand and an earlier update may have closed a window, so
    // each is looked up again. Dance windows receive the changed ranges and the active kinds and
    // can limit their redraw; other windows are touched as a whole.
    for (int32_t i : windows_by_index(document, kind)) {
        if (i == excluded || !window_of(i)) continue;
        if (dwc_dance_window_class* w = dw_dance_window_get_f(i))
            w->dance_update(i == window, changed, selection, active);
        else
            vw_view_window_touch(i, nullptr);
    }
    if (dc_document_kind_get_f(document) == 1) dc_document_window_titles_update_f(document);
    // This runs after the redraws and reaches windows of every kind, not just the kind redrawn.
    // The origin is the excluded window if there is one, otherwise `window`. A null selection
    // means there is none to carry.
    if (selection) dw_dance_windows_selection_synchonize(document, excluded != -1 ? excluded : window, selection, -1);
}

void dn_dance_windows_update(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                             DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind)
{
    dn_dance_windows_update_minimal_low_level(document, window, -1, changed, selection, kind, nullptr);
}

void dn_dance_windows_update_minimal(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                     DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    dn_dance_windows_update_minimal_low_level(document, window, -1, changed, selection, kind, active);
}

void dn_dance_windows_update_minimal_except_one(int32_t document, int32_t excluded,
                                                DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                                DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // With -1 as the window, no dance_update call is flagged as the origin. The excluded window
    // gets no update, yet it counts as the origin when the selection is carried.
    dn_dance_windows_update_minimal_low_level(document, -1, excluded, changed, selection, kind, active);
}

void dn_dance_windows_update_minimal_data_kind(int32_t document, int32_t window,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t kind,
                                               int32_t data_kind)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    // When the array cannot be created, no window is updated and the selection is not carried
    // either.
    if (!active) return;
    const int32_t kinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, int32_t(fourcc("KYLf")), int32_t(fourcc("KYHf")),
                             DT_DATA_KIND_KEY_TURNS, kNotesKind};
    // All five kinds are switched off first and the wanted one on afterwards. The order matters
    // because data_kind is usually one of the five and would otherwise be switched off again.
    for (int32_t k : kinds) ac_data_active_set_e(active, k, 0);
    ac_data_active_set_e(active, data_kind, 1);
    dn_dance_windows_update_minimal(document, window, changed, selection, kind, active);
    // The array lives only for this update, so a window must not keep the handle it gets in
    // dance_update.
    dt_data_dispose(active);
}

void dw_dance_windows_update_attributes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    for (int32_t i : windows_by_index(document, -1))
        if (dwc_dance_window_class* w = dw_dance_window_get_f(i)) w->attributes_update(selection);
}

void dn_dancer_count_change_handle(int32_t document)
{
    // Windows adjust to the new count before the listeners hear of it, so a listener that queries
    // a window finds it up to date.
    for (int32_t i : windows_by_index(document, -1))
        if (dwc_dance_window_class* w = dw_dance_window_get_f(i)) w->dancer_count_changed();
    dw_dance_listeners_dancers_changed(document);
}

void ds_dancer_delete_from_window_selections(int32_t document, int32_t dancer_id)
{
    // Figure editors whose selection holds the dancer are closed first. The test needs their
    // selections untouched, so it must come before dancer_delete is passed to the windows.
    for (int32_t w : windows_by_index(document, DW_KIND_FIGURE_EDITOR)) {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(w);
        if (s && dn_dance_selection_get_f(s, dancer_id, nullptr, nullptr)) vw_view_window_dispose(w);
    }
    // The windows are collected anew, because the loop above may have closed some.
    for (int32_t i : windows_by_index(document, -1))
        if (dwc_dance_window_class* w = dw_dance_window_get_f(i)) w->dancer_delete(dancer_id);
    // The selection stored with the dance is cleared entirely, not just the deleted dancer's row.
    if (DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document))
        if (DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_SELECTION))
            dn_dance_selection_clear(stored);
    // Closing the editors can leave the document without a window. A stage window is then opened
    // over the background layer's rectangle and selected, so the document stays within reach.
    if (vw_view_window_find_f(document, -1, -2, 0) == -1) {
        gm_2d_rect_type rect{};
        wa_window_arrange_background_layer_rect_get(&rect);
        const int32_t stage = vw_view_window_create_f(DW_KIND_STAGE, document, &rect, 0, "");
        if (stage != -1) vw_view_window_select(stage);
    }
    dw_dance_listeners_dancers_changed(document);
}

// ---- playback ----

bool dw_dance_window_animate_start_f(int32_t window, int16_t range_mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     bool whole_screen)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    if (!w || !w->animate_start_f(range_mode, selection, whole_screen)) return false;
    // The playing window is found by its animate data rather than taken to be `window`, and a
    // start that left no window playing counts as failed.
    const int32_t playing = dn_dance_animate_view_window_find_f(-1);
    if (playing == -1) return false;
    cm_commands_enable_handle();
    // An error can be pending even though the start succeeded. Playback is then stopped in the
    // window that plays, so true means that a window is playing and no error was raised.
    if (em_error_occurred_f()) {
        dw_dance_window_animate_stop(playing);
        return false;
    }
    return true;
}

void dw_dance_window_animate_stop(int32_t window)
{
    if (dwc_dance_window_class* w = dw_dance_window_get_f(window)) w->animate_stop();
}

// ---- window data ----

bool dw_dance_window_data_active_create(vwc_view_window_class* window)
{
    auto* w = dynamic_cast<dwc_dance_window_class*>(window);
    DW_DANCE_WINDOW_DATA_TYPE* data = w ? w->dance_window_data_get_f() : nullptr;
    // True means failure here, unlike dw_dance_window_animate_start_f. A window without dance data
    // is no failure in itself and just passes on the current error state.
    if (!data) return em_error_occurred_f();
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    if (!active) return true;
    // A new window starts with all five kinds active, the same five that
    // dn_dance_windows_update_minimal_data_kind switches off before it picks one.
    const int32_t kinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, int32_t(fourcc("KYLf")), int32_t(fourcc("KYHf")),
                             DT_DATA_KIND_KEY_TURNS, kNotesKind};
    // The loop stops at the first failure, but the array is attached below even so. The window
    // data then owns it and the dispose function can free it, while the error is reported through
    // the return value.
    for (int32_t k : kinds)
        if (ac_data_active_set_e(active, k, 1)) break;
    data->data_active = active;
    return em_error_occurred_f();
}

void dw_dance_window_data_active_dispose(vwc_view_window_class* window)
{
    auto* w = dynamic_cast<dwc_dance_window_class*>(window);
    DW_DANCE_WINDOW_DATA_TYPE* data = w ? w->dance_window_data_get_f() : nullptr;
    if (!data || !data->data_active) return;
    dt_data_dispose(data->data_active);
    // Clearing the pointer makes a second call harmless and lets dw_dance_window_data_active_get_f
    // answer null instead of a disposed handle.
    data->data_active = nullptr;
}

void dw_dance_window_function_color_map_set(vwc_view_window_class* window, void*)
{
    if (!window) return;
    const int32_t document = window->document_id_get_f();
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        gm_color_type color{};
        dr_dancer_color_get(dancer, &color);
        // A dancer's colour goes to the map entry two above its colour index, so index 0 fills
        // entry 2 and index 3 entry 5. Dancers that share an index share the entry, and the last
        // of them in dance order sets it.
        gm_color_map_set(int16_t(dr_dancer_color_index_get_f(dancer) + 2), &color);
    }
    // The window's first child is told after the loop, when all the dancers' entries are in the
    // map.
    vi_view_item_color_set(window->child_find_f(0));
}

// ---- panning on the floor ----

bool dw_dance_window_stage_drag_f(ve_view_class* item, gm_2d_point_type* point, DT_DATA_HEADER_TYPE_STRUCT** floor,
                                  const int16_t rotation[8])
{
    // False means the press was not taken: there is no floor, no outline, or the press missed it.
    // The view has not moved in that case, so the caller can use the press for something else.
    if (!floor) return false;
    gm_2d_polygon_type** polygon =
        sf_stage_floor_screen_polygon_get_f(floor, rotation[0], rotation[1], rotation[2], rotation[3], 0, 0, 0);
    if (!polygon) return false;
    // The bounds are copied, so widening the box below leaves the polygon's own bounds as they
    // are.
    gm_2d_rect_type box = (*polygon)->bounds;
    bool in_box = false;
    if (box.bottom - box.top <= 3) {
        // Seen edge-on the outline has no inside: a press near it still counts.
        gm_2d_rect_inset(&box, -6, -6);
        in_box = gm_2d_point_in_rect(point, &box) != 0;
        if (in_box) {
            gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
            const int32_t d01 = std::abs(p[1].x - p[0].x), d12 = std::abs(p[2].x - p[1].x);
            const int16_t a = d12 < d01 ? 2 : -2, b = d12 < d01 ? -2 : 2;
            p[0].y = int16_t(p[0].y - 2);
            p[1].y = int16_t(p[1].y + b);
            p[2].y = int16_t(p[2].y + 2);
            p[3].y = int16_t(p[3].y + a);
            p[4] = p[0];
            gm_2d_polygon_rect_calc(polygon);
        }
    }
    const bool hit = in_box || gm_2d_point_in_polygon_f(point, polygon);
    // The outline serves only the hit test, so it is disposed here, ahead of both the early return
    // and the drag.
    gm_2d_polygon_dispose(polygon);
    if (!hit) return false;
    gm_2d_point_type last = *point, now{};
    // Each pass handles the movement since the previous one. The scroll value moves against the
    // mouse so that the floor follows it: from x 100 to 108 adds -8 on axis 0.
    while (gm_mouse_change_wait(&last, &now)) {
        const int32_t dx = now.x - last.x, dy = now.y - last.y;
        vi_item_scroll_value_add_f(item, 0, -dx);
        vi_item_scroll_value_add_f(item, 1, -dy);
        vi_view_item_scroll(item);
        // The next difference must start from this point; measured from the press each time, the
        // movement would be added again on every pass.
        last = now;
    }
    return true;
}

// Registers the floor's types before the hooks and the window commands, in one call that belongs
// ahead of any use of the dance windows.
void dw_dance_windows_install()
{
    sf_stage_floor_types_register();
    sf_stage_floor_hooks_install();
    sf_stage_floor_figure_hooks_install();
    dw_dance_window_hooks_install();
    dw_dance_window_commands_install();
}
