// The dance windows' part of a placement record: selection, active kinds and the 3D
// view's angles, zoom, frame and scroll position.
#include "dws_dance_window_save.h"

#include <cmath>
#include <limits>

#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "v3c_view_3d.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "ws_window_save.h"

namespace {

// Writes a dance window's state into a placement record and brings it back. Saving adds the
// selection and active kinds, then a current and an older view record, then the same pair for the
// scroll position, and stops at the first failure. Restoring takes the current record of a pair if
// it is there and long enough, else the older one, and applies angles, zoom, frame and scroll in
// that order with drawing off. Setting a view from given numbers saves the window into a temporary
// record, overwrites the values there and restores from it.
constexpr int32_t kNotesKind = 33;
// The older scroll record of a stage window counts in steps of 8 from a fixed offset.
constexpr int32_t kStageScrollStep = 8;
constexpr int32_t kStageScrollOffset[2] = {200, 100};

ve_view_class* item_of(int32_t window, int16_t id)
{
    // A negative window or item number gives null instead of a lookup.
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && id >= 0 ? w->child_find_f(id) : nullptr;
}

// The cast gives null both for a missing item and for one that is not a 3D view, so callers need
// to test only the one pointer.
v3c_view_3d_class* view_of(int32_t window, int16_t id) { return dynamic_cast<v3c_view_3d_class*>(item_of(window, id)); }

// The child of that kind when it is long enough to hold `size` bytes.
DT_DATA_HEADER_TYPE_STRUCT** child_of(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind, size_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_f(record, kind);
    // The callers cast the child to a struct of `size` bytes. One that is too short counts as
    // absent, which lets the restore fall back on the older record.
    if (!child || (*child)->fixed_size < int32_t(size)) return nullptr;
    return child;
}

// A new record made from the template of `template_kind`, given `kind` and `size`, and
// inserted as the record's first child; null (an error posted) when it cannot be.
DT_DATA_HEADER_TYPE_STRUCT** child_add(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t template_kind, int32_t kind,
                                       int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(template_kind, 0, 0);
    if (!child) {
        // An error already pending is kept, so the general memory error does not replace a more
        // exact one.
        if (!em_error_occurred_f()) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    dt_data_kind_set(child, kind);
    if ((*child)->fixed_size != size && dt_data_fixed_size_change_e(child, size)) {
        dt_data_dispose(child);
        return nullptr;
    }
    // Until the insert succeeds the child belongs to this function, and the failure paths dispose
    // it. Afterwards the record holds it, and the caller fills it through the returned handle
    // without disposing it.
    if (dt_data_element_hndl_insert_e(record, child, 0)) {
        dt_data_dispose(child);
        if (!em_error_occurred_f()) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    return child;
}

// Other windows get step 1 here and offset 0 below, so the same scroll formulas serve both cases.
int16_t scroll_step(int32_t window) { return vw_view_window_kind_get_f(window) == DW_KIND_STAGE ? kStageScrollStep : 1; }

int32_t scroll_offset(int32_t window, int16_t axis)
{
    // The axis indexes a table of two, so it must be 0 for horizontal or 1 for vertical.
    return vw_view_window_kind_get_f(window) == DW_KIND_STAGE ? kStageScrollOffset[axis] : 0;
}

int16_t zoom_short(float value)
{
    // The older record keeps the zoom in 16 bits; a zoom beyond them keeps its limit
    // rather than wrapping round to a value of the other sign.
    if (!std::isfinite(value)) return 0;
    // The limits are tested before the cast because converting a float outside the target's range
    // is undefined in C++. So 40000 gives 32767, and -12.7 gives -12.
    if (value >= float(std::numeric_limits<int16_t>::max())) return std::numeric_limits<int16_t>::max();
    if (value <= float(std::numeric_limits<int16_t>::min())) return std::numeric_limits<int16_t>::min();
    return int16_t(value);
}

} // namespace

bool dw_dance_window_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (!record || !selection) return em_error_occurred_f();
    if (!dt_data_element_insert_duplicate_e(record, selection, 0)) {
        if (!em_error_occurred_f()) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return true;
    }
    // The active array is optional: a window without one still counts as saved.
    if (DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dw_dance_window_data_active_get_f(window)) {
        if (!dt_data_element_insert_duplicate_e(record, active, 0)) {
            if (!em_error_occurred_f()) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
            return true;
        }
    }
    return em_error_occurred_f();
}

void dw_dance_window_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return;
    // A window reopened beside others of its dance shows their frame; one that kept a
    // frame of its own brings them to it (the 3D restore).
    const int32_t document = vw_view_window_document_id_get_f(window);
    // Only the first other dance window of the document is used, then the loop ends. Its frame is
    // sent to the rest, which brings the reopened window into step.
    for (int32_t other = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1); document >= 0 && other >= 0;
         other = vw_view_window_find_f(document, -1, other, 1)) {
        if (other == window || !dw_dance_window_get_f(other)) continue;
        dw_dance_window_current_frame_set_all_except(other, dw_dance_window_current_frame_get_f(other));
        break;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** own = dn_dance_window_selection_get(window);
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(record, DT_DATA_KIND_DANCE_SELECTION);
    // The copy returns true on failure, so the window is told of a new selection only when it
    // really received one.
    if (own && saved && !dt_data_copy_e(saved, own)) vw_view_window_selection_changed(window);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dw_dance_window_data_active_get_f(window);
    DT_DATA_HEADER_TYPE_STRUCT** saved_active = dt_data_field_hndl_get_f(record, DT_DATA_KIND_DATA_ACTIVE);
    if (active && saved_active) dt_data_copy_e(saved_active, active);
    // Notes are always shown after a restore, whatever the saved array said.
    if (active) ac_data_active_set_e(active, kNotesKind, 1);
}

bool dw_dance_window_3d_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t view_item,
                             int16_t rotate_x_item, int16_t rotate_y_item, int16_t zoom_item)
{
    if (!record) return em_error_occurred_f();
    dw_dance_window_save(window, record);
    // The pending error is tested rather than the call's result. A window without a selection adds
    // nothing but raises no error, so its view is still saved.
    if (em_error_occurred_f()) return true;

    // The angles are saved in the units of the rotate bars, not in degrees; the restore converts
    // them.
    const int32_t zoom = vi_view_item_value_get_f(item_of(window, zoom_item));
    const float angle_x = float(vi_view_item_value_get_f(item_of(window, rotate_x_item)));
    const float angle_y = float(vi_view_item_value_get_f(item_of(window, rotate_y_item)));
    const int32_t frame = dw_dance_window_current_frame_get_f(window);
    v3c_view_3d_class* view = view_of(window, view_item);

    DT_DATA_HEADER_TYPE_STRUCT** current =
        child_add(record, DT_DATA_KIND_WINDOW_SAVE_VIEW, WS_DATA_KIND_WINDOW_SAVE_VIEW,
                  int32_t(sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT)));
    if (!current) return true;
    // The struct pointer is taken from the handle after the child has its final size, and it is
    // done with before the next child is added.
    auto* v = reinterpret_cast<WS_WINDOW_SAVE_VIEW_TYPE_STRUCT*>(*current);
    v->zoom = zoom;
    v->angle_x = angle_x;
    v->angle_y = angle_y;
    v->frame = frame;

    DT_DATA_HEADER_TYPE_STRUCT** older = child_add(record, DT_DATA_KIND_WINDOW_SAVE_VIEW, DT_DATA_KIND_WINDOW_SAVE_VIEW,
                                                   int32_t(sizeof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT)));
    if (!older) return true;
    auto* o = reinterpret_cast<WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT*>(*older);
    // The older record holds the zoom multiplied by the view's ratio: a bar value of 300 at ratio
    // 0.5 is stored as 150, and the restore divides by the ratio to get 300 again. Without a view
    // the ratio counts as 1.
    o->zoom = zoom_short(float(zoom) * (view ? view->zoom_ratio_get_f() : 1.0f));
    o->angle_x = angle_x;
    o->angle_y = angle_y;
    o->frame = frame;

    // Without the view item there is no scroll position to save, and the records written so far
    // are enough.
    if (!view) return em_error_occurred_f();
    const int32_t h = vi_item_scroll_value_get_f(view, 0);
    const int32_t vv = vi_item_scroll_value_get_f(view, 1);
    DT_DATA_HEADER_TYPE_STRUCT** scroll =
        child_add(record, DT_DATA_KIND_WINDOW_SAVE_SCROLL, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5,
                  int32_t(sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT)));
    if (!scroll) return true;
    reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*scroll)->scroll_value_horizonal = h;
    reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*scroll)->scroll_value_vertical = vv;

    DT_DATA_HEADER_TYPE_STRUCT** scroll_old = child_add(
        record, DT_DATA_KIND_WINDOW_SAVE_SCROLL, DT_DATA_KIND_WINDOW_SAVE_SCROLL,
        int32_t(sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT)));
    if (!scroll_old) return true;
    const int32_t step = scroll_step(window);
    auto* s = reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*scroll_old);
    // For a stage window with scroll 285 and origin offset 0, (285 + 200) / 8 gives 60, and the
    // restore makes 60 * 8 - 200 = 280 of it. The division drops up to 7 units, which the current
    // record above keeps.
    s->scroll_value_horizonal = (h + scroll_offset(window, 0) - view->origin_offset_get_f(0)) / step;
    s->scroll_value_vertical = (vv + scroll_offset(window, 1) - view->origin_offset_get_f(1)) / step;
    return em_error_occurred_f();
}

void dw_dance_window_3d_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t view_item,
                                int16_t, int16_t, int16_t)
{
    v3c_view_3d_class* view = view_of(window, view_item);
    if (!record || !view) return;

    bool have_view = false;
    int32_t zoom = 0, frame = 0;
    float angle_x = 0, angle_y = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** current =
            child_of(record, WS_DATA_KIND_WINDOW_SAVE_VIEW, sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT))) {
        const auto* v = reinterpret_cast<const WS_WINDOW_SAVE_VIEW_TYPE_STRUCT*>(*current);
        zoom = v->zoom;
        angle_x = v->angle_x;
        angle_y = v->angle_y;
        frame = v->frame;
        have_view = true;
    } else if (DT_DATA_HEADER_TYPE_STRUCT** older =
                   child_of(record, DT_DATA_KIND_WINDOW_SAVE_VIEW, sizeof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT))) {
        const auto* o = reinterpret_cast<const WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT*>(*older);
        // The ratio is that of the view as it is now, not as it was at the save, so the zoom fits
        // the view's present size.
        const float ratio = view->zoom_ratio_get_f();
        // A view without a size has no ratio; its zoom is taken as it was stored.
        zoom = ratio > 0.0f && std::isfinite(ratio) ? int32_t(float(o->zoom) / ratio) : o->zoom;
        angle_x = o->angle_x;
        angle_y = o->angle_y;
        frame = o->frame;
        have_view = true;
    }

    // Drawing goes off here, and both ways out below turn it on again; a new return needs the
    // same.
    const uint8_t drawing = vw_view_window_draw_set_f(window, 0);
    (void)drawing;
    if (have_view) {
        // A saved angle of 16384 units, a quarter of 65536, becomes about 90 degrees. Both axes
        // are set before the one call that announces the change.
        view->rotate_set(angle_y * DWS_DEGREES_PER_UNIT, 1);
        view->rotate_set(angle_x * DWS_DEGREES_PER_UNIT, 0);
        view->rotate_changed(nullptr);
        // The record's own header is read only when it is long enough for the placement struct. A
        // shorter one names no window kind and is treated like a record from another kind, so just
        // the angles are applied.
        const auto* placement = (*record)->fixed_size >= int32_t(sizeof(WS_WINDOW_SAVE_TYPE_STRUCT))
                                    ? reinterpret_cast<const WS_WINDOW_SAVE_TYPE_STRUCT*>(*record)
                                    : nullptr;
        if (!placement || placement->window_kind != vw_view_window_kind_get_f(window)) {
            // Saved by a window of another kind: its zoom, frame and scroll mean other
            // things here.
            vw_view_window_draw_set_f(window, 1);
            return;
        }
        // Index 2 of the origin is the zoom; 0 and 1 are the two scroll axes.
        view->origin_set(zoom, 2);
        view->origin_changed();
        dw_dance_window_current_frame_set_all(window, frame);
    }

    bool have_scroll = false;
    int32_t h = 0, v = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** scroll = child_of(record, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5,
                                                       sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT))) {
        const auto* s = reinterpret_cast<const WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*scroll);
        h = s->scroll_value_horizonal;
        v = s->scroll_value_vertical;
        have_scroll = true;
    } else if (DT_DATA_HEADER_TYPE_STRUCT** older = child_of(record, DT_DATA_KIND_WINDOW_SAVE_SCROLL,
                                                             sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT))) {
        const auto* s = reinterpret_cast<const WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*older);
        const int32_t step = scroll_step(window);
        // This undoes the older record's formula: multiply by the step first, then put the view's
        // origin offset back and take the fixed offset away. The origin offset is read after the
        // zoom above has been applied.
        h = s->scroll_value_horizonal * step + view->origin_offset_get_f(0) - scroll_offset(window, 0);
        v = s->scroll_value_vertical * step + view->origin_offset_get_f(1) - scroll_offset(window, 1);
        have_scroll = true;
    }
    if (have_scroll) {
        // Both values are set before the single scroll call, so the view moves once.
        vi_item_scroll_value_set_f(view, 0, h);
        vi_item_scroll_value_set_f(view, 1, v);
        vi_view_item_scroll(view);
    }
    vw_view_window_draw_set_f(window, 1);
}

void dw_dance_window_window_view_set(int32_t window, float angle_x, float angle_y, int16_t zoom, int32_t scroll_h,
                                     int32_t scroll_v)
{
    // The record is a temporary one owned by this function, so each return after the null test
    // must dispose it.
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(window);
    if (!record) return;
    // The values go into the records the restore reads first; made when the window's
    // own save wrote none.
    DT_DATA_HEADER_TYPE_STRUCT** view =
        child_of(record, WS_DATA_KIND_WINDOW_SAVE_VIEW, sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT));
    // The older records may stay in the record with their old values, since the restore does not
    // look at them once the current ones are found.
    if (!view)
        view = child_add(record, DT_DATA_KIND_WINDOW_SAVE_VIEW, WS_DATA_KIND_WINDOW_SAVE_VIEW,
                         int32_t(sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT)));
    DT_DATA_HEADER_TYPE_STRUCT** scroll =
        child_of(record, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5, sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT));
    if (!scroll)
        scroll = child_add(record, DT_DATA_KIND_WINDOW_SAVE_SCROLL, WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5,
                           int32_t(sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT)));
    if (!view || !scroll) {
        dt_data_dispose(record);
        return;
    }
    auto* v = reinterpret_cast<WS_WINDOW_SAVE_VIEW_TYPE_STRUCT*>(*view);
    v->zoom = zoom;
    // The cast goes through int32_t because converting a negative float straight to an unsigned
    // type is undefined. The second cast wraps a negative angle into one turn: -10 degrees gives
    // -1820 units, then 63716, which the restore reads as about 350 degrees.
    v->angle_x = float(uint16_t(int32_t(angle_x * DWS_UNITS_PER_DEGREE)));
    v->angle_y = float(uint16_t(int32_t(angle_y * DWS_UNITS_PER_DEGREE)));
    // The restore sets the saved frame in the dance's windows, so the present frame is written
    // here to leave them where they are.
    v->frame = dw_dance_window_current_frame_get_f(window);
    auto* s = reinterpret_cast<WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT*>(*scroll);
    s->scroll_value_horizonal = scroll_h;
    s->scroll_value_vertical = scroll_v;
    vw_view_window_restore(window, record);
    vw_view_window_touch(window, nullptr);
    dt_data_dispose(record);
}
