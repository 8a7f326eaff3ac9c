/*
 * Supplies the default behaviour of a window over one dance: it owns a selection, remembers a
 * frame and passes 3D view requests to a view that a subclass may provide. Operations that read or
 * edit the selection fetch it through the virtual dance_selection_get_f, so they also work for a
 * subclass that keeps it elsewhere. Edits that change the selection end in selection_changed,
 * which is how the window learns of them. The remaining operations are neutral answers for
 * subclasses to override.
 */
#include "dwc_dance_window.h"

#include "dn_dance.h"
#include "v3c_view_3d.h"

void dwc_dance_selection_copy_into(DS_DANCE_SELECTION_TYPE_STRUCT** into, DS_DANCE_SELECTION_TYPE_STRUCT** from)
{
    if (!into || into == from) return;
    dn_dance_selection_clear(into);
    // A null source therefore leaves the target empty, not unchanged.
    if (!from) return;
    // Entries are kept newest first: copy from the oldest so the order stays.
    for (int32_t i = dn_dance_selection_count_get_f(from) - 1; i >= 0; --i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(from, i);
        int32_t start = 0, end = 0;
        if (!dn_dance_selection_get_f(from, id, &start, &end)) continue;
        // A failed insertion ends the copy, and the target keeps the entries copied so far.
        if (dn_dance_selection_insert_e(into, id, start, end)) return;
        // The fades are set after the insertion because they belong to the dancer's entry, which
        // must exist first.
        dn_dance_selection_fade_in_set(into, id, dn_dance_selection_fade_in_get_f(from, id));
        dn_dance_selection_fade_out_set(into, id, dn_dance_selection_fade_out_get_f(from, id));
    }
}

void dwc_dance_window_class::dispose()
{
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    dance_selection_ = nullptr;
    vwo_view_window_old_class::dispose();
}

void dwc_dance_window_class::create_e()
{
    frame_set(0);
    dance_selection_ = nullptr;
    display_with_attributes_ = 0;
    // The base creation runs after the resets, so a selection set during it is not wiped.
    vwo_view_window_old_class::create_e();
}

int32_t dwc_dance_window_class::selection_size_get_f()
{
    // Through the accessor: a window that keeps its selection elsewhere (the camera
    // window keeps it in its view) answers for the selection it shows.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dance_selection_get_f();
    return selection ? dn_dance_selection_size_get_f(selection) : 0;
}

DS_DANCE_SELECTION_TYPE_STRUCT** dwc_dance_window_class::dance_selection_get_f()
{
    return dance_selection_;
}

void dwc_dance_window_class::dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // Without this test, setting the selection already held would dispose it and then keep the
    // dead handle. Null is accepted and just drops the current one.
    if (selection == dance_selection_) return;
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    dance_selection_ = selection;
}

void dwc_dance_window_class::dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // The old selection may be disposed here, so handles to it must not be used afterwards. The
    // notice follows even when the same selection is passed again.
    dance_selection_set(selection);
    selection_changed();
}

void dwc_dance_window_class::frame_set(int32_t frame)
{
    frame_ = frame;
}

void dwc_dance_window_class::frame_change(int32_t frame)
{
    frame_set(frame);
}

DT_DATA_HEADER_TYPE_STRUCT** dwc_dance_window_class::stage_floor_get_f()
{
    return nullptr;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** dwc_dance_window_class::joints_selection_get_f()
{
    return nullptr;
}

int16_t dwc_dance_window_class::simple_view_get_f()
{
    // Asking through view_3d_get_f means that a subclass overriding only that accessor gets both
    // simple view operations working.
    v3c_view_3d_class* view = view_3d_get_f();
    return view ? view->simple_view_get_f() : DWC_SIMPLE_VIEW_NONE;
}

void dwc_dance_window_class::simple_view_change(int16_t code)
{
    if (v3c_view_3d_class* view = view_3d_get_f()) view->simple_view_change(code);
}

v3c_view_3d_class* dwc_dance_window_class::view_3d_get_f()
{
    return nullptr;
}

// ---- the dance window protocol's operations ----

int32_t dwc_dance_window_class::current_frame_get_f() { return frame_; }

void dwc_dance_window_class::current_frame_set(int32_t frame) { frame_change(frame); }

int32_t dwc_dance_window_class::number_of_frames_get_f() { return dn_dance_number_of_frames_get_f(document_id_get_f()); }

int32_t dwc_dance_window_class::last_key_frame_get_f() { return dn_dance_last_key_frame_get_f(document_id_get_f()) - 1; }

void dwc_dance_window_class::number_of_frames_changed(int32_t) {}

void dwc_dance_window_class::dancer_count_changed() {}

void dwc_dance_window_class::dancer_delete(int32_t dancer_id)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dance_selection_get_f();
    if (!selection) return;
    dn_dance_selection_delete(selection, dancer_id);
    // Dancer ids are positions in the dance: the later ones close up.
    DS_DANCE_SELECTION_TYPE_STRUCT** renumbered = dn_dance_selection_create_f();
    if (!renumbered) return;
    for (int32_t i = dn_dance_selection_count_get_f(selection) - 1; i >= 0; --i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(selection, i);
        int32_t start = 0, end = 0;
        dn_dance_selection_get_f(selection, id, &start, &end);
        dn_dance_selection_insert_e(renumbered, id > dancer_id ? id - 1 : id, start, end);
    }
    // Copying back into the same selection, instead of replacing it, keeps the handle valid for
    // whichever object owns it.
    dwc_dance_selection_copy_into(selection, renumbered);
    dn_dance_selection_dispose(renumbered);
    selection_changed();
}

DW_DANCE_WINDOW_DATA_TYPE* dwc_dance_window_class::dance_window_data_get_f() { return nullptr; }

DT_DATA_HEADER_TYPE_STRUCT** dwc_dance_window_class::animate_data_get_f() { return nullptr; }

int16_t dwc_dance_window_class::body_type_get_f() { return 0; }

bool dwc_dance_window_class::notes_edit_f() { return false; }

void dwc_dance_window_class::selection_show() {}

void dwc_dance_window_class::dance_selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** own = dance_selection_get_f();
    if (!own) return;
    // The window's selection is refilled in place and its handle stays the same; a null argument
    // empties it.
    dwc_dance_selection_copy_into(own, selection);
    selection_changed();
}

void dwc_dance_window_class::selection_synchronize(DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool origin)
{
    // The window that made the selection already has it, so it neither copies nor hears
    // selection_changed from here.
    if (!origin) dance_selection_copy(selection);
}

void dwc_dance_window_class::dance_update(bool, DS_DANCE_SELECTION_TYPE_STRUCT**, DS_DANCE_SELECTION_TYPE_STRUCT**,
                                          DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT**)
{
    // The base ignores what changed and who changed it; a subclass that can redraw less uses the
    // arguments.
    touch(nullptr);
}

void dwc_dance_window_class::attributes_update(DS_DANCE_SELECTION_TYPE_STRUCT**) {}

bool dwc_dance_window_class::animate_start_f(int16_t, DS_DANCE_SELECTION_TYPE_STRUCT**, bool) { return false; }

void dwc_dance_window_class::animate_stop() {}
