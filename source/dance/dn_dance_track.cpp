// Dragging dancers through the frame-animation driver over a copy of the dance, and the
// write-back of an accepted drag as one command.
#include "dn_dance_track.h"

#include "an_animate.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer_draw.h"
#include "dt_data.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "um_matrix.h"
#include "vic_view_item_class.h"
#include "vw_view_window.h"

namespace {

// The margin kept around each drawn dancer, so the driver restores its whole outline.
constexpr int16_t kObjectMargin = 2;

int16_t command_of(int32_t key_kind)
{
    if (key_kind == KY_DATA_KIND_LOCATIONS) return DN_TRACK_COMMAND_LOCATIONS;
    if (key_kind == DT_DATA_KIND_KEY_TURNS) return DN_TRACK_COMMAND_TURNS;
    if (key_kind == KY_DATA_KIND_HEIGHTS) return DN_TRACK_COMMAND_HEIGHTS;
    return 0;
}

// Writes the copy's keys back under one fresh stamp; false (nothing recorded, the dance
// as it was) when a write failed.
bool write_back(int32_t document, int32_t frame, DT_DATA_HEADER_TYPE_STRUCT** selection,
                DT_DATA_HEADER_TYPE_STRUCT** copy, int32_t key_kind, bool range)
{
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (dn_dance_frame_set_e(document, stamp, frame, selection, 0, copy, key_kind)) return false;
    if (range && key_kind == DT_DATA_KIND_KEY_TURNS) {
        // A turn over a stretch of the path swings the path's locations too: they go in
        // under the same stamp, so one undo takes back both.
        dc_document_undo_set(document, stamp - 1);
        // A failure here takes back every change of the stamp, the turns included.
        if (dn_dance_frame_set_e(document, stamp, frame, selection, 0, copy, KY_DATA_KIND_LOCATIONS)) return false;
    }
    return true;
}

} // namespace

int32_t dn_dance_copy_dancer_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** copy)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = copy ? dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    return array ? dt_data_element_count_get_f(array) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_copy_dancer_get_f(DT_DATA_HEADER_TYPE_STRUCT** copy, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = copy ? dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    if (!array || index < 0 || index >= dt_data_element_count_get_f(array)) return nullptr;
    return dt_data_element_hndl_get_f(array, index);
}

int16_t dn_dance_track_animate_foreground_function(intptr_t parameter, AN_OBJECT_RECTS_TYPE** rects)
{
    auto* p = reinterpret_cast<DN_ANIMATE_PARAMETERS_STRUCT*>(parameter);
    if (const int16_t result = p->track_function(p)) return result;
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* draw = p->draw_params;
    // The copy is drawn plainly: no selection marks, letters, paths or ghosts.
    draw->hilite = 0;
    draw->names = 0;
    draw->path = 0;
    draw->key_step = 0;
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_field_hndl_get_f(p->frame_copy, DT_DATA_KIND_DANCERS_ARRAY);
    if (!array) return 0;
    dt_data_lock(p->frame_copy);
    const int32_t count = dt_data_element_count_get_f(array);
    for (int32_t i = 0; i < count && i < p->dancer_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_element_hndl_get_f(array, i);
        draw->bounds = gm_2d_rect_type{};
        if (dancer) dr_dancer_frame_do(dancer, p->frame, draw, p->selection);
        gm_2d_rect_type r = draw->bounds;
        r.top = int16_t(r.top - kObjectMargin);
        r.left = int16_t(r.left - kObjectMargin);
        r.bottom = int16_t(r.bottom + kObjectMargin);
        r.right = int16_t(r.right + kObjectMargin);
        an_object_rect_set(rects, i, r);
    }
    dt_data_unlock(p->frame_copy);
    return 0;
}

int16_t dn_dance_track_f(vic_view_item_class* view_item, int32_t document, int32_t frame,
                         DT_DATA_HEADER_TYPE_STRUCT** selection, dn_track_function_type track_function,
                         intptr_t user_data, void (*background_function)(intptr_t parameter, gm_2d_rect_type* rect),
                         SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* draw_params, gm_2d_rect_type* rect, int32_t key_kind,
                         uint8_t range)
{
    auto* root = view_item ? dynamic_cast<vwc_view_window_class*>(view_item->root_get_f()) : nullptr;
    const int32_t window = root ? vw_id_get_f(root) : -1;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dn_dance_frame_get_f(document, frame, selection, true, range != 0);
    if (!copy) return DN_TRACK_FAILED;
    if (em_error_occurred_f()) {
        dt_data_dispose(copy);
        return DN_TRACK_FAILED;
    }
    DN_ANIMATE_PARAMETERS_STRUCT parameters{};
    parameters.track_function = track_function;
    parameters.user_data = user_data;
    parameters.draw_params = draw_params;
    parameters.dancer_count = dn_dance_copy_dancer_count_get_f(copy);
    parameters.frame_copy = copy;
    parameters.selection = selection;
    parameters.view_item = view_item;
    parameters.frame = frame;
    parameters.track_option = 1;
    int16_t result = an_animate_f(rect, parameters.dancer_count, dn_dance_track_animate_foreground_function,
                                  background_function, reinterpret_cast<intptr_t>(&parameters), 0, nullptr);
    um_push();
    um_identity();
    if (result == DN_TRACK_ACCEPTED) {
        if (write_back(document, frame, selection, copy, key_kind, range != 0)) {
            dc_document_command_set(document, command_of(key_kind));
            dn_dance_windows_update_minimal_except_one(document, window, selection, selection, 2, nullptr);
            if (view_item) view_item->touch(nullptr);
            for (int16_t kind : {4, 6, 15})
                dn_dance_windows_update_minimal_data_kind(document, window, selection, selection, kind, key_kind);
        } else {
            // The edit layer took back what was written and left nothing to undo (taking
            // it back settles the commands before it); no command is recorded.
            result = DN_TRACK_FAILED;
            if (view_item) view_item->touch(nullptr);
        }
    } else if (view_item) {
        view_item->touch(nullptr);
    }
    um_pop();
    dt_data_dispose(copy);
    return result;
}
