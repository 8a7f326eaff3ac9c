// Movie backgrounds behind figures, their commands and the background list.
#include "mbg_movie_background.h"

#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "dw_dance_window_listeners.h"
#include "dwc_dance_window.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "hdv_handle_view.h"
#include "mch_movie_channel.h"
#include "mm_memory_mgr.h"
#include "mn_menus.h"
#include "qmv_quicktime_movie_view.h"
#include "sf_stage_floor_figure.h"
#include "st_strings.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// The window kind decides where backgrounds live. A figure editor takes them from its selected
// dancer, while the stage and the camera both take them from the document's stage floor figure.
// Files can be added through the stage and the figure editor only.
constexpr int16_t kKindFigureEditor = 1;
constexpr int16_t kKindStage = 2;
constexpr int16_t kKindCamera = 15;
constexpr int16_t kHandleSize = 8;
constexpr int32_t kFilterKindMovies = 7;
constexpr int32_t kFilterKindOtherMedia = 9;
constexpr int32_t kFormatMovie = int32_t(fourcc("MooV"));
constexpr int16_t kDocumentLayer = 32000;

// While the backgrounds place their own views (made, moved to a frame), the sizes
// those views report are not the user's: nothing is stored for them.
int g_placing = 0;
// Holds g_placing up for the life of a block, so every return path gives it back. It is a count
// and not a flag: when one scope runs inside another, the end of the inner one must not let the
// outer one's sizes through to mbg_movie_background_view_bounds_store.
struct placing_scope {
    placing_scope() { ++g_placing; }
    ~placing_scope() { --g_placing; }
};

// Tests the item kind and the real class, because the static casts to the movie view in this
// module rely on this answer. A null view is no background.
bool is_background(ve_view_class* view)
{
    return view && view->kind_get_f() == VBV_ITEM_KIND && dynamic_cast<qmv_quicktime_movie_view_class*>(view);
}

ve_view_class* main_child(int32_t window)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(window);
    return w ? w->main_child_get_f() : nullptr;
}

// The cast gives null for a window that is not a dance window, and the callers take that as
// nothing being selected.
DS_DANCE_SELECTION_TYPE_STRUCT** window_selection(int32_t window)
{
    auto* w = dynamic_cast<dwc_dance_window_class*>(vw_view_window_obj_get_f(window));
    return w ? w->dance_selection_get_f() : nullptr;
}

bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE; }

// The figure editor's dancer: the first dancer of its selection, in a dance only.
DT_DATA_HEADER_TYPE_STRUCT** editor_dancer(int32_t window)
{
    const int32_t document = vw_view_window_document_id_get_f(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = window_selection(window);
    if (!is_dance(document) || !s || dn_dance_selection_count_get_f(s) < 1) return nullptr;
    // Index 0 picks one dancer even when several are selected, so the editor shows the movies of
    // that one. Adding a file works differently: it gives a channel to each selected dancer.
    return dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(s, 0));
}

// The file named by the running command, when it was given one.
bool command_file_get(FM_FILE_IDENTIFIER_TYPE* file)
{
    const FM_FILE_IDENTIFIER_TYPE* given = cm_command_parameter_file_get_f();
    if (!given) return false;
    *file = *given;
    return true;
}

// The open dialog for a background movie: movies and other media, no sound files.
bool movie_file_choose(FM_FILE_IDENTIFIER_TYPE* file)
{
    // The menu and its map belong to this function and are given back on every path, the map
    // before the menu it was made for.
    const int16_t menu = mn_menu_create(" ");
    if (!menu) return false;
    void* map = fmd_kind_active_menu_map_create_f(menu, 0);
    if (!map) {
        mn_menu_dispose(menu);
        return false;
    }
    const int16_t entry = fmd_kind_active_menu_map_item_add_f(map, "Movies");
    // One entry serves both filter kinds: the movie format is made active for it, then the two
    // filters are attached to the same entry.
    fmd_kind_active_menu_map_item_format_active_set(map, entry, kFormatMovie);
    fmd_kind_active_menu_map_format_add_f(map, kFormatMovie);
    fmd_kind_active_menu_map_item_filters_add(map, entry, kFilterKindMovies);
    fmd_kind_active_menu_map_item_filters_add(map, entry, kFilterKindOtherMedia);
    fmi_file_identifier_null_set(file);
    char title[256] = "";
    // The dialog takes its title from the name of command 257. The buffer starts empty, so there
    // is a valid string whatever the lookup does.
    cm_command_name_get_f(257, title);
    const bool chosen = fmd_open_file_name_get_f(file, title, nullptr, menu, map) != 0;
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    mn_menu_dispose(menu);
    return chosen;
}

} // namespace

// ---- views ----

DT_DATA_HEADER_TYPE_STRUCT** mbg_movie_background_channel_get_f(ve_view_class* view)
{
    // The view holds the number of the channel's memory handle in its 32-bit user data, not an
    // address, which might not fit there. mbg_movie_background_add_f stores that number, and this
    // is the way back from a view to its channel.
    if (!is_background(view)) return nullptr;
    char** handle = mm_handle_from_number_f(uint32_t(view->user_data_get_f()));
    return handle ? dt_data_hndl(handle) : nullptr;
}

// Makes the movie view of one channel inside the 3D view. It gives null before touching anything
// when there is no view, no path, or the path cannot be brought up to date. After that the parent
// is touched even if the movie view could not be made.
qmv_quicktime_movie_view_class* mbg_movie_background_add_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** channel)
{
    auto** path = reinterpret_cast<fp_file_path_hndl>(mch_movie_channel_file_path_get_f(channel));
    if (!view || !path) return nullptr;
    if (fp_file_path_update_e(path) != 1) return nullptr;
    FM_FILE_IDENTIFIER_TYPE file{};
    fp_file_identifier_set_e(path, &file);
    MCH_MOVIE_CHANNEL_INFO_TYPE** info = mch_movie_channel_channel_info_get_f(channel);
    // Bounds count only once they have been stored for the channel. Until then the view is created
    // with an empty rectangle and its size is read back from the movie view further down.
    const bool use_bounds = info && (*info)->use_bounds;
    const gm_2d_rect_type r = use_bounds ? (*info)->bounds : gm_2d_rect_type{0, 0, 0, 0};
    placing_scope placing;
    qmv_quicktime_movie_view_class* movie =
        qmv_quicktime_movie_view_class::quicktime_movie_view_create_f(view, 0, r.top, r.left, r.bottom, r.right, &file, 0, 0);
    if (movie) {
        if (use_bounds) movie->bounds_origin_set((*info)->origin_x, (*info)->origin_y);
        // This number is the view's only link to its channel. Placements, the start frame and the
        // clear command all find the channel through it.
        movie->user_data_set(int32_t(mm_handle_number_get_f(dt_data_mm_hndl(channel))));
        movie->start_frame_set(info ? (*info)->start_frame : 0);
        movie->cashe_image_set(1);
        movie->idle_change(0);
        movie->scale_larger_than_movie_bounds_set(1);
        movie->centre_set(0);
        movie->enable_set(0);
        // With stored bounds, fitting goes off before resize so that the movie's own size does not
        // replace the stored one. A new background passes through resize first, and fitting is
        // switched off for both afterwards, so later size changes stand.
        if (use_bounds) movie->size_to_fit_movie_set(0);
        movie->resize();
        movie->size_to_fit_movie_set(0);
        movie->activate();
        gm_2d_rect_type place = r;
        if (!use_bounds) {
            // A new background keeps the size the movie view gave it, as its own
            // extent, so that its handles resize it from that size; it starts at the
            // corner of the 3D view the user sees, wherever the view is panned to.
            gm_2d_rect_type sized{}, shown{};
            movie->bounds_get(&sized);
            view->bounds_get(&shown);
            int16_t h = 0, v = 0;
            view->origin_get(&h, &v);
            // The extent is moved to start at zero and the position is carried by the bounds
            // origin alone. A view sized top 10, left 20, bottom 250, right 340 gives the place 0,
            // 0, 240, 320.
            place = {0, 0, int16_t(sized.bottom - sized.top), int16_t(sized.right - sized.left)};
            // With the 3D view's left edge at 10 and its origin at 50, the horizontal origin
            // becomes 10 - 50 = -40.
            movie->bounds_origin_set(int16_t(shown.left - h), int16_t(shown.top - v));
        }
        movie->bound_relative_change(place.top, place.left, place.bottom, place.right);
        if (auto* handles =
                hdv_handle_enclosure_view_class::handles_add_f(movie, 0, movie, view, 1, 1, 1, kHandleSize, 1, 1))
            handles->hide();
    }
    view->touch(nullptr);
    return movie;
}

// The result is the number of channels in the figure's list, not of views made: a channel whose
// movie cannot be opened still counts.
int32_t mbg_movie_backgrounds_add_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(figure);
    if (!list) return 0;
    const int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        if (DT_DATA_HEADER_TYPE_STRUCT** channel = dt_data_element_hndl_get_f(list, i))
            mbg_movie_background_add_f(view, channel);
        // Errors are cleared after each channel, so one movie that is missing or unreadable leaves
        // no message behind and does not keep the others from being shown.
        em_error_reset();
    }
    return count;
}

void mbg_movie_background_remove_f(ve_view_class* view)
{
    if (!view) return;
    // Counts down because disposing a child takes it out of the parent: the indexes still to be
    // visited stay right, where counting up would skip the next child.
    for (int32_t i = view->child_count_get_f() - 1; i >= 0; --i) {
        ve_view_class* child = view->child_get_f(i);
        if (child && child->kind_get_f() == VBV_ITEM_KIND) child->dispose();
    }
    view->touch(nullptr);
}

bool mbg_movie_background_exists_f(ve_view_class* view)
{
    if (!view) return false;
    const int32_t count = view->child_count_get_f();
    for (int32_t i = 0; i < count; ++i)
        if (ve_view_class* child = view->child_get_f(i); child && child->kind_get_f() == VBV_ITEM_KIND) return true;
    return false;
}

// Moves every background in the view to the frame and to its stored placement at that frame. The
// result is true when a shown movie frame or a placement changed, so that a caller can leave out
// the redraw otherwise. The last parameter is not used.
bool mbg_movie_background_frame_set_f(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame,
                                      int32_t rate, int32_t)
{
    if (!view) return false;
    bool changed = false;
    placing_scope placing;
    for (int16_t i = 0; i < view->child_count_get_f(); ++i) {
        ve_view_class* child = view->child_get_f(i);
        if (!is_background(child)) continue;
        auto* movie = static_cast<qmv_quicktime_movie_view_class*>(child);
        // The frame is read before and after the call, since the movie may answer with the same
        // frame as before; only a real difference counts as a change.
        const int32_t shown = movie->current_frame_get_f();
        movie->frame_set(frame, rate);
        changed = changed || movie->current_frame_get_f() != shown;
        // Each channel follows its own placements.
        const int32_t index = mch_movie_channel_index_get_f(figure, mbg_movie_background_channel_get_f(child));
        MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE place{};
        // A channel that is not in this figure's list, or has no placement for the frame, keeps
        // the place it has.
        if (index >= 0 && mch_channel_info_get_f(figure, frame, index, &place)) {
            gm_2d_rect_type now{};
            int16_t h = 0, v = 0;
            movie->bound_relative_get(&now);
            movie->bounds_origin_get(&h, &v);
            if (h != place.origin_x || v != place.origin_y) movie->bounds_origin_set(place.origin_x, place.origin_y);
            // h and v still hold the old origin here, so a changed origin alone also reapplies the
            // bounds. With equal bounds, a view origin of 10 and a stored one of 25, the origin is
            // set above and then the same rectangle is applied again, and the result becomes true.
            if (std::memcmp(&now, &place.bounds, sizeof now) != 0 || h != place.origin_x || v != place.origin_y) {
                movie->bound_relative_change(place.bounds.top, place.bounds.left, place.bounds.bottom,
                                             place.bounds.right);
                changed = true;
            }
        }
    }
    return changed;
}

bool mbg_movie_background_view_bounds_store(ve_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** figure, int32_t frame,
                                            int32_t zoom)
{
    // Views report their size through here also when the module itself sets it. Without the
    // g_placing test, showing a frame would write that frame's placement back as if the user had
    // dragged it.
    if (g_placing || !view || view->kind_get_f() != VBV_ITEM_KIND) return false;
    MCH_MOVIE_CHANNEL_FRAME_INFO_TYPE place{};
    view->bound_relative_get(&place.bounds);
    view->bounds_origin_get(&place.origin_x, &place.origin_y);
    place.zoom = zoom;
    DT_DATA_HEADER_TYPE_STRUCT** channel = mbg_movie_background_channel_get_f(view);
    // The placement is kept twice. This copy in the channel is the one a view is made with next
    // time, and use_bounds marks it as valid; the copy below belongs to the given frame and is
    // what mbg_movie_background_frame_set_f reads.
    if (MCH_MOVIE_CHANNEL_INFO_TYPE** info = mch_movie_channel_channel_info_get_f(channel)) {
        (*info)->use_bounds = 1;
        (*info)->bounds = place.bounds;
        (*info)->origin_x = place.origin_x;
        (*info)->origin_y = place.origin_y;
    }
    const int32_t index = mch_movie_channel_index_get_f(figure, channel);
    if (index >= 0) mch_channel_info_set_f(figure, frame, index, &place);
    return true;
}

// ---- windows ----

bool mbg_window_movie_background_exists_f(int32_t window) { return mbg_movie_background_exists_f(main_child(window)); }

// Hiding disposes the views, so a background that exists in the window is also a shown one and
// both questions have one answer.
bool mbg_window_movie_background_visable_f(int32_t window) { return mbg_window_movie_background_exists_f(window); }

ve_view_class* mbg_window_movie_background_view_selected_get_f(int32_t window)
{
    ve_view_class* selected = hdv_child_item_selected_get_f(main_child(window));
    return is_background(selected) ? selected : nullptr;
}

// With nothing selected, or something other than a background, the null view passes through and
// the channel is null too.
DT_DATA_HEADER_TYPE_STRUCT** mbg_window_movie_background_movie_channel_selected_get_f(int32_t window)
{
    return mbg_movie_background_channel_get_f(mbg_window_movie_background_view_selected_get_f(window));
}

// Answers which figure owns the movie channels of a window. The camera shares the stage's figure,
// so a movie added on the stage also appears when backgrounds are shown in a camera window.
DT_DATA_HEADER_TYPE_STRUCT** mbg_window_movie_channel_container_get_f(int32_t window)
{
    switch (vw_view_window_kind_get_f(window)) {
    case kKindFigureEditor: return editor_dancer(window);
    case kKindStage:
    case kKindCamera: return sf_stage_floor_figure_get_f(vw_view_window_document_id_get_f(window));
    default: return nullptr;
    }
}

void mbg_window_movie_background_show(int32_t window)
{
    ve_view_class* view = main_child(window);
    if (!view) return;
    const int16_t kind = vw_view_window_kind_get_f(window);
    if (kind == kKindFigureEditor) {
        // The editor shows its dancer's backgrounds only: the old ones go first.
        mbg_movie_background_remove_f(view);
        // With no dancer selected the editor stays empty, the old views being gone already.
        DT_DATA_HEADER_TYPE_STRUCT** dancer = editor_dancer(window);
        if (!dancer) return;
        mbg_movie_backgrounds_add_f(view, dancer);
        mbg_movie_background_frame_set_f(view, dancer, dw_dance_window_current_frame_get_f(window),
                                         dn_dance_frame_rate_get_f(vw_view_window_document_id_get_f(window)), 0);
    } else if (kind == kKindStage || kind == kKindCamera) {
        // Nothing is removed first here, unlike in the editor. The caller must know that the view
        // has no backgrounds, as mbg_window_command_show_f does, or each channel gets a second
        // view.
        mbg_movie_backgrounds_add_f(view, mbg_window_movie_channel_container_get_f(window));
    }
}

// Only the views go. The channels stay with their figures, so showing the backgrounds again
// rebuilds them with their stored bounds and start frames.
void mbg_window_movie_background_hide(int32_t window) { mbg_movie_background_remove_f(main_child(window)); }

// Adds the file as a new channel that starts at the window's current frame: one on the stage
// figure, or one for each selected dancer in a figure editor. The result tells whether the window
// kind takes backgrounds at all; a camera window gives false.
bool mbg_window_movie_backgrounds_add_from_file_f(int32_t window, const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int16_t kind = vw_view_window_kind_get_f(window);
    const int32_t document = vw_view_window_document_id_get_f(window);
    const int32_t start = dw_dance_window_current_frame_get_f(window);
    ve_view_class* view = main_child(window);
    if (kind == kKindStage) {
        if (DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_f(document))
            if (DT_DATA_HEADER_TYPE_STRUCT** channel = mch_movie_channel_add_f(figure, file, start))
                mbg_movie_background_add_f(view, channel);
    } else if (kind == kKindFigureEditor) {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = window_selection(window);
        const int32_t count = dn_dancer_count_get_f(document);
        for (int32_t i = 0; i < count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
            // Walks the document's dancers and asks the selection about each id, so channels are
            // added in document order, whatever order the dancers were selected in.
            if (!dancer || !s || !dn_dance_selection_get_f(s, dr_dancer_id_get_f(dancer), nullptr, nullptr)) continue;
            if (DT_DATA_HEADER_TYPE_STRUCT** channel = mch_movie_channel_add_f(dancer, file, start))
                mbg_movie_background_add_f(view, channel);
        }
    } else {
        return false;
    }
    if (view) mbg_movie_background_frame_set_f(view, mbg_window_movie_channel_container_get_f(window), start,
                                               dn_dance_frame_rate_get_f(document), 0);
    dc_document_changed_set(document);
    return true;
}

// ---- commands ----

uint8_t mbg_window_command_show_f(int16_t command, intptr_t, int32_t target, char mode)
{
    // The command functions here share one convention: mode 0 answers for the menu without
    // changing any movie, CM_MODE_EXECUTE does the work, and any other mode is answered with 255.
    if (mode == 0) {
        cm_command_check_set(command, mbg_window_movie_background_exists_f(target) ? 1 : 0);
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return 255;
    if (mbg_window_movie_background_exists_f(target))
        mbg_window_movie_background_hide(target);
    else
        mbg_window_movie_background_show(target);
    cm_commands_enable_handle();
    return 1;
}

uint8_t mbg_window_movie_background_set_f(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode == 0) return 1;
    if (mode != CM_MODE_EXECUTE) return 255;
    const int16_t kind = vw_view_window_kind_get_f(target);
    if (kind != kKindFigureEditor && kind != kKindStage) return 0;
    // A figure editor with no dancer selected has no figure to carry the movie.
    if (kind == kKindFigureEditor) {
        // Tested before a file is asked for, so the user does not choose a movie that no figure
        // could take. editor_dancer also refuses a document that is not a dance.
        DS_DANCE_SELECTION_TYPE_STRUCT** s = window_selection(target);
        if (!s || dn_dance_selection_count_get_f(s) < 1 || !editor_dancer(target)) return 0;
    }
    FM_FILE_IDENTIFIER_TYPE file{};
    // A file given with the command skips the dialog. Cancelling the dialog ends the command with
    // nothing changed.
    if (!command_file_get(&file) && !movie_file_choose(&file)) return 0;
    const uint8_t answer = mbg_window_movie_backgrounds_add_from_file_f(target, &file) ? 1 : 0;
    cm_commands_enable_handle();
    return answer;
}

uint8_t mbg_window_movie_background_clear_f(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode == 0)
        return mbg_window_movie_background_exists_f(target) && mbg_window_movie_background_view_selected_get_f(target)
                   ? 1
                   : 0;
    if (mode != CM_MODE_EXECUTE) return 255;
    ve_view_class* selected = mbg_window_movie_background_view_selected_get_f(target);
    if (!selected) return 0;
    // Figure and channel are both read while the view still exists, because the channel is known
    // only through the view's user data.
    DT_DATA_HEADER_TYPE_STRUCT** figure = mbg_window_movie_channel_container_get_f(target);
    DT_DATA_HEADER_TYPE_STRUCT** channel = mbg_movie_background_channel_get_f(selected);
    // The view goes first: it must not point at a disposed channel.
    ve_view_class* view = main_child(target);
    // The view is touched while it still has a place on the screen to be redrawn; the parent is
    // touched once more after the channel is gone.
    selected->touch(nullptr);
    selected->dispose();
    if (figure && channel) {
        mch_movie_channel_remove_f(figure, channel);
        dc_document_changed_set(vw_view_window_document_id_get_f(target));
    }
    if (view) view->touch(nullptr);
    cm_commands_enable_handle();
    return 1;
}

uint8_t mbg_window_movie_background_start_frame_set_f(int16_t command, intptr_t parameter, int32_t target, char mode)
{
    // The start frame can be set exactly when a selected background could be cleared, so the
    // enabling test is shared.
    if (mode == 0) return mbg_window_movie_background_clear_f(command, parameter, target, mode);
    if (mode != CM_MODE_EXECUTE) return 255;
    auto* selected =
        static_cast<qmv_quicktime_movie_view_class*>(mbg_window_movie_background_view_selected_get_f(target));
    if (!selected) return 0;
    const int32_t frame = dw_dance_window_current_frame_get_f(target);
    const int32_t document = vw_view_window_document_id_get_f(target);
    // The start frame lives in two places: the channel keeps it for views made later, and the open
    // view needs it now. At current frame 40 both receive 40, and setting only one would make them
    // disagree until the view is rebuilt.
    if (MCH_MOVIE_CHANNEL_INFO_TYPE** info =
            mch_movie_channel_channel_info_get_f(mbg_movie_background_channel_get_f(selected))) {
        (*info)->start_frame = frame;
        dc_document_changed_set(document);
    }
    selected->start_frame_set(frame);
    {
        // The scope ends before the redraw, so only what the movie view reports while its frame is
        // set is held back from being stored.
        placing_scope placing;
        selected->frame_set(frame, dn_dance_frame_rate_get_f(document));
    }
    selected->touch(nullptr);
    if (ve_view_class* view = main_child(target)) view->touch(nullptr);
    cm_commands_enable_handle();
    return 1;
}

uint8_t mbg_command_video_window_f(int16_t command, intptr_t, int32_t, char mode)
{
    // A search begins at -2 and goes on from the last window found; -1 as document or kind matches
    // any. Only one video window is kept: an existing one is brought forward instead of opening
    // another.
    const int32_t existing = vw_view_window_find_f(-1, MBG_VIDEO_WINDOW_KIND, -2, 1);
    if (mode == 0) {
        cm_command_check_set(command, existing >= 0 ? 1 : 0);
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return 255;
    if (existing >= 0) {
        vw_view_window_select(existing);
        return 1;
    }
    if (!vw_class_function_new_installed_f(MBG_VIDEO_WINDOW_KIND)) {
        em_error_report_with_string("The video capture window is not part of this program");
        return 0;
    }
    gm_2d_rect_type r{0, 0, 0, 0};
    const int32_t window = vw_view_window_open_f(MBG_VIDEO_WINDOW_KIND, -1, &r, nullptr);
    if (window >= 0) vw_view_window_select(window);
    return 1;
}

uint8_t mbg_command_function_background_list_f(int16_t, intptr_t, int32_t, char mode)
{
    if (mode == 0) {
        // The work is handed to the list's menu function, which both fills the menu and carries
        // out a choice. Executing this command itself therefore does nothing and answers 0.
        cm_menu_command_function_set(MBG_BACKGROUND_LIST_MENU, wdm_background_list_menu_function_f);
        // Menu 56 hosts the list: its first movie item stays reachable.
        return 1;
    }
    if (mode != CM_MODE_EXECUTE) return 255;
    return 0;
}

// ---- the background list ----

namespace {

// One figure as the list shows it. The handle is borrowed from the document; the label is a copy.
// shown means that the front window displays this figure, which decides whether picking its movie
// reorders it or adds the file to the front window.
struct list_figure {
    DT_DATA_HEADER_TYPE_STRUCT** figure;
    std::string label;
    bool shown;
};

// Walks the movies of every figure of every open dance as the menu lists them; `visit`
// gets each figure, channel, whether it has a file and the running item number.
template <typename Visit>
void list_walk(int32_t front, Visit visit)
{
    const int32_t front_document = vw_view_window_document_id_get_f(front);
    const int16_t front_kind = vw_view_window_kind_get_f(front);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = window_selection(front);
    // The number runs on across figures and documents. If the first dance has two movies on its
    // stage and one on a dancer, they are 0, 1 and 2, and the next dance begins at 3. Filling and
    // choosing use this same walk, so both passes must number alike.
    int16_t i = 0;
    for (int32_t document = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE); document >= 0;
         document = dc_document_find_f(document, DC_DOCUMENT_KIND_DANCE)) {
        const int32_t dancers = dn_dancer_count_get_f(document);
        // The pass at -1 stands for the stage floor figure, listed before the dancers of its
        // document.
        for (int32_t j = -1; j < dancers; ++j) {
            list_figure f{};
            char name[256] = "";
            if (j < 0) {
                f.figure = sf_stage_floor_figure_get_f(document);
                vw_view_window_kind_name_get_f(kKindStage, name);
                f.shown = front_document == document && front_kind == kKindStage;
            } else {
                f.figure = dn_dancer_hndl_indexed_get_f(document, j);
                if (f.figure) dr_dancer_name_get(f.figure, name);
                f.shown = f.figure && front_document == document && front_kind != kKindStage && selection &&
                          dn_dance_selection_get_f(selection, dr_dancer_id_get_f(f.figure), nullptr, nullptr);
            }
            f.label = name;
            DT_DATA_HEADER_TYPE_STRUCT** list = mch_movie_channel_directory_get_f(f.figure);
            // Goes from the last channel to the first. A picked movie is moved to the end of its
            // figure's list, so it heads that figure's entries the next time the menu is filled.
            for (int32_t c = dt_data_element_count_get_f(list) - 1; c >= 0; --c) {
                DT_DATA_HEADER_TYPE_STRUCT** channel = dt_data_element_hndl_get_f(list, c);
                if (!channel) continue;
                if (!visit(f, channel, i)) return;
                ++i;
            }
        }
    }
}

} // namespace

uint8_t wdm_background_list_menu_function_f(int16_t menu, int16_t item, char mode)
{
    if (mode != 0 && mode != CM_MODE_EXECUTE) return 255;
    if (mode == 0) {
        // A pass made while a modal window was up disabled the whole menu: the menu's
        // own commands say which of its items work, so the menu itself opens again.
        mn_item_enable_set(menu, 0, 1);
        // Cuts the movies appended by the previous pass and keeps the menu's fixed items; without
        // it each pass would add the whole list again.
        mn_menu_chop_cross_platform(menu, MBG_BACKGROUND_LIST_ITEMS_KEPT);
    }
    // Without a document window in front there is nothing to compare with or add to, so no movies
    // are listed.
    const int32_t front = vw_view_window_find_layer_f(-1, -1, -2, 1, kDocumentLayer);
    if (front < 0) return 0;
    list_walk(front, [&](const list_figure& f, DT_DATA_HEADER_TYPE_STRUCT** channel, int16_t i) {
        auto** path = reinterpret_cast<fp_file_path_hndl>(dt_data_field_hndl_get_f(channel, DT_DATA_KIND_FILE_PATH));
        if (!path) return true;
        if (mode == 0) {
            if (i == 0) mn_item_separator_append(menu);
            char file[257] = "";
            fp_file_path_file_name_get(path, file, int16_t(sizeof file));
            // The longest text fits: 256 characters of file name, 255 of label, three for the
            // space and brackets, and the closing null make 515 of the 600 bytes.
            char text[600] = "";
            st_nprintf_f(text, int16_t(sizeof text), "%s (%s)", file, f.label.c_str());
            mn_item_append(menu, text);
            mn_item_check(menu, int16_t(MBG_BACKGROUND_LIST_FIRST_MOVIE + i), f.shown ? 1 : 0);
            return true;
        }
        if (item != MBG_BACKGROUND_LIST_FIRST_MOVIE + i) return true;
        if (f.shown) {
            // The views are made in channel order, so after the move they are all removed and
            // built again, then set to the current frame, for the new order to reach the window.
            mch_movie_channel_move_to_end_e(f.figure, channel);
            if (ve_view_class* view = main_child(front)) {
                mbg_movie_background_remove_f(view);
                mbg_movie_backgrounds_add_f(view, f.figure);
                mbg_movie_background_frame_set_f(view, f.figure, dw_dance_window_current_frame_get_f(front),
                                                 dn_dance_frame_rate_get_f(vw_view_window_document_id_get_f(front)), 0);
                view->update(1);
            }
        } else {
            // The movie belongs to a figure the front window does not show. Its file is added
            // there as a separate channel, and the original channel stays where it is.
            FM_FILE_IDENTIFIER_TYPE file{};
            fp_file_identifier_set_e(path, &file);
            mbg_window_movie_backgrounds_add_from_file_f(front, &file);
        }
        cm_commands_enable_handle();
        // The walk must stop after a choice: the branches above reorder or extend the channel
        // lists it is reading, and its position in them no longer holds.
        return false;
    });
    return 1;
}

namespace {

// While a dance plays on the stage, the figure editors of that dance show the played
// frame in their backgrounds, as the stage shows it in its own.
class mbg_playback_listener_class : public dw_dance_listener_intf {
public:
    void frame_changed(int32_t, int32_t, int32_t) override {}
    void selection_changed(int32_t, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT**) override {}
    void dancers_changed(int32_t) override {}
    void number_of_frames_changed(int32_t, int32_t) override {}
    bool playback_frame_shown(int32_t frame) override
    {
        int32_t document = -1;
        // The playing document is recognised by a window that has animation data. If several
        // windows have it, the last one found decides.
        for (int32_t w = vw_view_window_find_f(-1, -1, -2, 1); w != -1; w = vw_view_window_find_f(-1, -1, w, 1))
            if (dw_dance_window_animate_data_get_f(w)) document = vw_view_window_document_id_get_f(w);
        if (document < 0) return false;
        // True while some editor follows: the play goes on telling its frames.
        bool shown = false;
        for (int32_t w = vw_view_window_find_f(document, kKindFigureEditor, -2, 1); w != -1;
             w = vw_view_window_find_f(document, kKindFigureEditor, w, 1)) {
            ve_view_class* view = main_child(w);
            if (!mbg_movie_background_exists_f(view)) continue;
            shown = true;
            // An editor is redrawn only when its movie frame or placement really changed, so a
            // still background costs no drawing during play.
            if (mbg_movie_background_frame_set_f(view, editor_dancer(w), frame, dn_dance_frame_rate_get_f(document), 0)) {
                view->touch(nullptr);
                view->update(1);
            }
        }
        return shown;
    }
};

// Static because the listener list is given its address and calls it as long as the program plays
// dances.
mbg_playback_listener_class g_playback_listener;

} // namespace

void mbg_movie_backgrounds_install()
{
    // The channel types are registered before the listener and the commands, since those work on
    // movie channels as soon as they are called.
    mch_movie_channel_types_register();
    dw_dance_listener_add(&g_playback_listener);
    ct_command_function_install_f("mbg_window_command_show_f", mbg_window_command_show_f);
    ct_command_function_install_f("mbg_window_movie_background_set_f", mbg_window_movie_background_set_f);
    ct_command_function_install_f("mbg_window_movie_background_clear_f", mbg_window_movie_background_clear_f);
    ct_command_function_install_f("mbg_window_movie_background_start_frame_set_f",
                                  mbg_window_movie_background_start_frame_set_f);
    ct_command_function_install_f("mbg_command_video_window_f", mbg_command_video_window_f);
    ct_command_function_install_f("mbg_command_function_background_list_f", mbg_command_function_background_list_f);
}
