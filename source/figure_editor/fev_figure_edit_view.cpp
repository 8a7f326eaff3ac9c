// The figure edit view: its floor, its colours, and what it asks of its window.
#include "fev_figure_edit_view.h"

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "em_error_mgr.h"
#include "few_figure_editor_window.h"
#include "gm_graphic_mgr.h"
#include "mbg_movie_background.h"
#include "mch_movie_channel.h"
#include "pf_preferences.h"
#include "qmv_quicktime_movie_view.h"
#include "sf_stage_floor.h"

namespace {

// These two colour map entries are read once to fill in the default floor and written again by
// color_setup, so both places must keep the same numbers.
constexpr int16_t kStageColourEntry = 5;
constexpr int16_t kBackgroundColourEntry = 4;

// Turns a data handle into a floor record, or null when there is no handle or the record is too
// short to hold all the fields. The pointer leads into the block the handle points at now, so
// fetch it again after the floor has been replaced.
SF_STAGE_FLOOR_TYPE* floor_of(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return nullptr;
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

} // namespace

fev_figure_edit_view_class* fev_figure_edit_view_class::create_figure_edit_view_f(ve_view_class* parent, int16_t id,
                                                                                  int16_t kind, int16_t top,
                                                                                  int16_t left, int16_t bottom,
                                                                                  int16_t right, const char* title)
{
    auto* view = new fev_figure_edit_view_class;
    view->init_figure_edit_view_e(parent, id, kind, top, left, bottom, right, title);
    // The pending error decides here, not the answer of the initialisation. A view that failed
    // halfway is disposed and the caller gets null.
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Answers true on failure. The base is set up first, then a default floor is built, and a floor
// kept in the preferences takes its place before the view receives it.
bool fev_figure_edit_view_class::init_figure_edit_view_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         const char* title)
{
    if (init_skeleton_edit_view_e(parent, id, top, left, bottom, right, kind, title)) return true;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dt_data_create_f(DT_DATA_KIND_STAGE_FLOOR, int32_t(FEV_FLOOR_ID), 0);
    if (!floor) return true;
    sf_stage_floor_initialize_f(floor);
    if (SF_STAGE_FLOOR_TYPE* f = floor_of(floor)) {
        f->stage_width = FEV_FLOOR_SIZE;
        f->stage_depth = FEV_FLOOR_SIZE;
        f->pattern = SF_PATTERN_PLAIN;
        gm_color_type colour{};
        // The default colours are whatever the colour map holds at this moment, copied into the
        // record so that color_setup can put them back later.
        gm_color_map_get(kStageColourEntry, &colour);
        f->stage_color = colour;
        gm_color_map_get(kBackgroundColourEntry, &colour);
        f->background_color = colour;
        f->color_index = kStageColourEntry;
        f->border = 1;
    }
    // The user's own floor for the editor, when the preferences keep one.
    if (DT_DATA_HEADER_TYPE_STRUCT** kept = pf_preferences_hndl_find_f(DT_DATA_KIND_STAGE_FLOOR, int32_t(FEV_FLOOR_ID))) {
        // The view gets a copy, so the preferences keep their own record. The default floor is
        // disposed only once the copy exists; if copying fails, the default stays in use.
        if (DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(kept)) {
            dt_data_dispose(floor);
            floor = copy;
        }
    }
    stage_floor_set(floor);
    return em_error_occurred_f();
}

// With more than two colours the floor's own colours go into the map. Otherwise the floor is
// reduced to a light or dark background with the opposite foreground. Without a usable floor the
// colours stay as they are.
void fev_figure_edit_view_class::color_setup()
{
    const SF_STAGE_FLOOR_TYPE* f = floor_of(stage_floor_get_f());
    if (!f) return;
    const uint32_t colours = gm_colors_available_get_f();
    if (colours > 2) {
        gm_color_type stage = f->stage_color, background = f->background_color;
        gm_color_map_set(kStageColourEntry, &stage);
        gm_color_map_set(kBackgroundColourEntry, &background);
        gm_color_background_set(kBackgroundColourEntry);
        gm_color_foreground_set(kStageColourEntry);
        return;
    }
    const gm_color_type b = f->background_color;
    // Dividing before adding keeps the sum within 65535. White gives 3 * 21845 = 65535 and counts
    // as light; a grey of 32768 gives 3 * 10922 = 32766 and still counts as dark.
    const uint32_t brightness = b.red / 3u + b.green / 3u + b.blue / 3u;
    if (brightness > 32766) {
        // The background entry is set for exactly two colours; with fewer, just the foreground is
        // chosen.
        if (colours == 2) gm_color_background_set(0);
        gm_color_foreground_set(1);
    } else {
        if (colours == 2) gm_color_background_set(1);
        gm_color_foreground_set(0);
    }
}

// Takes the drag highlight away as receiving begins; drag_receive_end_e puts it back. False means
// no failure.
bool fev_figure_edit_view_class::drag_receive_begin_e(void* drag, gm_2d_point_type*)
{
    drag_hilite_hide(drag);
    return false;
}

bool fev_figure_edit_view_class::drag_receive_end_e(void* drag, gm_2d_point_type*)
{
    drag_hilite_show(drag);
    return false;
}

uint8_t fev_figure_edit_view_class::drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE* file)
{
    return file && qmv_file_is_movie_f(file) ? 1 : 0;
}

// Answers true on failure. The movie first becomes a channel of the dancer, then a background of
// this view, and last the background is set to the frame the channel starts at.
bool fev_figure_edit_view_class::drag_file_receive_e(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    auto* window = dynamic_cast<few_figure_editor_window*>(root_get_f());
    if (!dancer || !window || !file) return true;
    const int32_t frame = window->frame_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** channel = mch_movie_channel_add_f(dancer, file, frame);
    if (!channel) return true;
    // Marked as soon as the channel is in the dancer, so the document counts as changed even when
    // the background cannot be made.
    dc_document_changed_set(window->document_id_get_f());
    if (!mbg_movie_background_add_f(this, channel)) return true;
    mbg_movie_background_frame_set_f(this, dancer, frame, dn_dance_frame_rate_get_f(window->document_id_get_f()),
                                     origin_get_f(2));
    cm_commands_enable_handle();
    return em_error_occurred_f();
}

void fev_figure_edit_view_class::drag_track(void*, gm_2d_point_type*) {}

void fev_figure_edit_view_class::joints_selection_changed()
{
    sev_skeleton_edit_view_class::joints_selection_changed();
    // The view may sit in another kind of window or in none; the cast then gives null and nobody
    // is told.
    if (auto* window = dynamic_cast<few_figure_editor_window*>(root_get_f())) window->joints_selection_changed();
}

uint8_t fev_figure_edit_view_class::display_with_attributes_get_f()
{
    auto* window = dynamic_cast<few_figure_editor_window*>(root_get_f());
    return window ? window->display_with_attributes_get_f() : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** fev_figure_edit_view_class::dancer_get_f()
{
    auto* window = dynamic_cast<few_figure_editor_window*>(root_get_f());
    return window ? window->dancer_get_f() : nullptr;
}
