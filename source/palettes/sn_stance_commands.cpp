// Assume a stance and add a dancer's pose to a palette, as commands of the dance windows.
#include "sn_stance_commands.h"

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "few_figure_editor_window.h"
#include "pf_preferences.h"
#include "sn_stance_palette_window.h"
#include "vw_view_window.h"

namespace {

// Carries the commands that pass poses between dancers and stance palettes, and the one that makes
// a new palette. The handlers share one protocol: a mode above 1 is answered with 255, mode 0 only
// reports whether the command is available, and mode 1 carries it out. A pose to assume comes from
// the palette named by the argument or else from the current stance, and the handler that fetched
// it disposes it. Handlers that apply or store a pose record the command number in the changed
// document once that has succeeded.
constexpr int16_t kCommandAssume = 19;
constexpr int16_t kCommandAddToPalette = 54;
constexpr int16_t kCommandReplaceStance = 79;
constexpr int16_t kCommandLastFrame = 53;

int32_t document_of(int32_t window)
{
    return window < 0 ? -1 : vw_view_window_document_id_get_f(window);
}

bool has_selected_dancer(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection && dn_dance_selection_count_get_f(selection) > 0;
}

// The selection a command works on: in a stage window every selected dancer over the
// window's current frame, elsewhere the window's own. The caller disposes it.
DS_DANCE_SELECTION_TYPE_STRUCT** working_selection(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // Works on a copy, so that setting its frames leaves the window's selection as the user made
    // it. With current frame 120 the copy is set from 120 to 121, a single frame.
    DS_DANCE_SELECTION_TYPE_STRUCT** copy = dt_data_duplicate_f(selection);
    if (copy && vw_view_window_kind_get_f(window) == DW_KIND_STAGE) {
        const int32_t frame = dw_dance_window_current_frame_get_f(window);
        if (dn_dance_selection_set_all_e(copy, frame, frame + 1)) {
            dn_dance_selection_dispose(copy);
            return nullptr;
        }
    }
    return copy;
}

// The range test comes before the cast to 32 bits, so that a large argument cannot turn into some
// other document's id. An argument that does not name a stance palette falls back to the current
// stance. The caller disposes the pose.
SJV_JOINTS_VALUES_TYPE_STRUCT** stance_pose(intptr_t argument)
{
    // Document 0 is never a palette a caller names here: menus pass 0 for "no argument".
    if (argument > 0 && argument <= INT32_MAX && dc_document_hndl_get_f(int32_t(argument)) &&
        dc_document_kind_get_f(int32_t(argument)) == DC_DOCUMENT_KIND_STANCE_PALETTE)
        return sn_stance_joints_values_get_from_document_f(int32_t(argument));
    return sn_current_stance_joints_values_get_f();
}

// Brings the palette forward, names its last command and redraws what shows it; a new
// palette gets its window first.
void palette_show(int32_t palette, int16_t command)
{
    // A window is opened only when the search finds none. If that fails, window stays -1, and the
    // command is still recorded and the palette's other windows redrawn.
    int32_t window = vw_view_window_find_f(palette, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    if (window == -1 && sn_stance_palette_document_function_windows_open_f(palette))
        window = vw_view_window_find_f(palette, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    if (window != -1) vw_view_window_select(window);
    dc_document_command_set(palette, command);
    // Kind -1 takes in windows of any kind, and each search goes on from the last one found. Only
    // the palette window is resized, as its number of stances may have grown.
    for (int32_t w = vw_view_window_find_f(palette, -1, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(palette, -1, w, 1)) {
        if (w == window) vw_view_window_resize(w);
        vw_view_window_touch(w, nullptr);
    }
}

} // namespace

uint8_t dn_command_function_dance_assume(int16_t, intptr_t argument, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = document >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    const bool enabled = has_selected_dancer(selection);
    if (mode == 0 || !enabled) return enabled ? 1 : 0;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = stance_pose(argument);
    if (!pose) return 0;
    // A stage window poses its dancers at the current frame and keeps its selection.
    const bool stage = vw_view_window_kind_get_f(window) == DW_KIND_STAGE;
    // Outside a stage window target is the window's own selection and not a copy, so the dispose
    // at the end must stay tied to stage.
    DS_DANCE_SELECTION_TYPE_STRUCT** target = stage ? working_selection(window, selection) : selection;
    bool failed = !target;
    if (target) failed = dn_dance_frame_assume_e(document, 0, target, true, pose, nullptr, nullptr);
    sjv_joints_values_dispose(pose);
    // The frame count and the command number change only after success. The window update below
    // runs after a failure too and is given target, so the copy is disposed after it.
    if (!failed) {
        dn_dance_number_of_frames_update_f(document);
        dc_document_command_set(document, kCommandAssume);
    }
    dn_dance_windows_update(document, -1, target, selection, -1);
    if (stage && target) dn_dance_selection_dispose(target);
    cm_commands_enable_handle();
    return failed ? 0 : 1;
}

uint8_t dn_command_function_add_to_palette(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = document >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    // Palette documents are left out: their stance edit window has a dance selection too, and its
    // stances would be offered to a palette again.
    const bool enabled = has_selected_dancer(selection) && dc_document_kind_get_f(document) != DC_DOCUMENT_KIND_STANCE_PALETTE;
    if (mode == 0 || !enabled) return enabled ? 1 : 0;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0));
    if (!dancer) return 0;
    // The skeleton of the first selected dancer alone decides the palette; when no palette is
    // found for it, one is made from that dancer.
    int32_t palette = sn_stance_skeleton_document_find_f(dr_dancer_skeleton_get_f(dancer));
    if (palette < 0) {
        palette = sn_stance_create_from_dancer_f(dancer);
        if (palette < 0) return 0;
        // A new palette has no stance to replace: the pose is added.
        command = kCommandAddToPalette;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** target = working_selection(window, selection);
    if (!target) return 0;
    const bool failed = de_dance_edit_add_to_palette(document, palette, target, command == kCommandReplaceStance);
    dn_dance_selection_dispose(target);
    if (failed) return 0;
    if (command == kCommandAddToPalette) {
        // A figure editor on the palette follows to the new stance.
        const int32_t editor = vw_view_window_find_f(palette, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1);
        if (editor != -1 && vw_view_window_active_get_f(editor)) cm_command_do_f(kCommandLastFrame, 0, editor, 1);
    }
    palette_show(palette, command);
    cm_commands_enable_handle();
    return 1;
}

uint8_t bc_body_command_function_assume_f(int16_t, intptr_t argument, int32_t window, char mode)
{
    if (mode > 1) return 255;
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    // Even a mode 0 query fetches a pose, since the command is available only when there is one.
    // The dispose below therefore has to run in both modes.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = editor ? stance_pose(argument) : nullptr;
    if (!pose) return 0;
    if (mode == 1 && editor->selected_joints_assume_f(pose) && !em_error_occurred_f())
        dc_document_command_set(document_of(window), kCommandAssume);
    sjv_joints_values_dispose(pose);
    return 1;
}

uint8_t fc_command_function_new_stance(int16_t, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    // The search takes any document and any window kind in the document layer; the window found
    // supplies a dancer only if it shows a dance.
    const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
    if (front < 0) return 0;
    // The first dancer selected in a front dance gives the palette its figure.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    const int32_t document = document_of(front);
    if (document >= 0 && dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE) {
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(front);
        if (has_selected_dancer(selection))
            dancer = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0));
    }
    // dancer is still null when the front document is no dance or has no dancer selected; a
    // palette is asked for all the same.
    const int32_t palette = sn_stance_create_from_dancer_f(dancer);
    if (palette < 0) return 0;
    if (!sn_stance_palette_document_function_windows_open_f(palette)) return 0;
    const int32_t window = vw_view_window_find_f(palette, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    if (window != -1) vw_view_window_select(window);
    DT_DATA_HEADER_TYPE_STRUCT** general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    const PF_PREFERENCES_TYPE* preferences = general ? reinterpret_cast<PF_PREFERENCES_TYPE*>(*general) : nullptr;
    // With no preferences record, or with both options off, the palette window is the only one
    // opened here.
    if (preferences && (preferences->palette_edit_body || preferences->edit_palette))
        fc_file_command_windows_create(palette, false, false, preferences->palette_edit_body != 0,
                                       preferences->edit_palette != 0);
    cm_commands_enable_handle();
    return 1;
}

// Each handler is installed under a string, so renaming a function in the code does not by itself
// change the name it is installed under.
void sn_stance_commands_install()
{
    ct_command_function_install_f("fc_command_function_new_stance", fc_command_function_new_stance);
    ct_command_function_install_f("bc_body_command_function_assume_f", bc_body_command_function_assume_f);
    ct_command_function_install_f("dn_command_function_dance_assume", dn_command_function_dance_assume);
    ct_command_function_install_f("dn_command_function_add_to_palette", dn_command_function_add_to_palette);
}
