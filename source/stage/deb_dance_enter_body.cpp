// Enter body: which figure editor shows which dancer at which frame.
#include "deb_dance_enter_body.h"

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fev_figure_edit_view.h"
#include "few_figure_editor_window.h"
#include "sjv_joints_values.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "ws_window_save.h"

// Opens, reuses and refreshes figure editors so that they show a dancer's pose at a frame. The
// command handler copies its window's selection and passes it on; for each chosen dancer the code
// looks for an editor already showing it, then perhaps for any editor of the dance, and finally
// creates one. The other functions carry poses between the dance and an editor: one writes an
// edited pose back as a key, the rest read the dancer's pose, give it to the editor and dispose of
// it.
bool dn_reuse_body_window = true;

namespace {

constexpr int16_t kCommandNewWindow = 62;
constexpr int16_t kCommandEnterBody = 31;

int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

// A selection of one dancer over [start, end); null when it cannot be made.
DS_DANCE_SELECTION_TYPE_STRUCT** dancer_selection(int32_t dancer, int32_t start, int32_t end)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    // The insert answers true on failure; the empty selection is then disposed here, so the caller
    // has nothing to release.
    if (s && dn_dance_selection_insert_e(s, dancer, start, end)) {
        dn_dance_selection_dispose(s);
        return nullptr;
    }
    return s;
}

} // namespace

int32_t dn_dancer_edit_body_create_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        selection && dn_dance_selection_count_get_f(selection) > 0
            ? dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0))
            : nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose =
        dancer ? dr_dancer_frame_joints_values_get_f(dancer, dn_dance_selection_start_get_f(selection)) : nullptr;
    if (!pose) {
        // The selection passed in is given up even when no pose was found, so the caller must not
        // use it after a -1.
        if (selection) dn_dance_selection_dispose(selection);
        return -1;
    }
    gm_color_type colour{0, 0, 0, 0};
    // The black colour and index 1 stand when the document is not a dance or the dancer has no
    // complete info record.
    int16_t index = 1;
    DT_DATA_HEADER_TYPE_STRUCT** info =
        dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE ? dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO)
                                                                   : nullptr;
    // The size is checked before the cast, so the colour fields are not read beyond the end of a
    // shorter record.
    if (info && (*info)->size >= int32_t(sizeof(DR_DANCER_INFO_TYPE_STRUCT))) {
        const auto* i = reinterpret_cast<const DR_DANCER_INFO_TYPE_STRUCT*>(*info);
        colour = i->normal_color;
        // The stored index is shifted by two: colour index 3 is passed as 5.
        index = int16_t(i->normal_color_index + 2);
    }
    const int32_t opened = few_figure_editor_open_f(document, window, selection, pose, &colour, index);
    // The pose is disposed on both outcomes, but the selection only after a failure, because an
    // opened window owns it.
    sjv_joints_values_dispose(pose);
    if (opened == -1) dn_dance_selection_dispose(selection);
    return opened;
}

bool dn_dance_enter_body_e(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                           bool new_window, bool ask)
{
    // An empty selection is not an error: nothing opens and the answer is false.
    if (!selection || dn_dance_selection_count_get_f(selection) < 1) return false;
    const bool from_stage = window >= 0 && vw_view_window_kind_get_f(window) == DW_KIND_STAGE;
    const int32_t first = dn_dance_selection_dancer_id_get_f(selection, 0);
    int32_t frame = 0;
    // From a stage, the editors open at the frame the stage shows, wherever the selection begins.
    // From elsewhere, they open at the first dancer's start.
    if (from_stage)
        frame = dw_dance_window_current_frame_get_f(window);
    else
        dn_dance_selection_get_f(selection, first, &frame, nullptr);
    int32_t n = dn_dance_selection_count_get_f(selection);
    if (n > 1) {
        if (!ask) {
            n = 1;
        } else {
            // Button 2 leaves without an error, button 3 keeps the first dancer, and any other
            // button opens all n.
            const int16_t button = di_edit_body_open_dialog_do_f(n);
            if (button == 2) return false;
            if (button == 3) n = 1;
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t dancer = dn_dance_selection_dancer_id_get_f(selection, k);
        int32_t start = frame;
        // The search for an editor goes by this dancer's own start, while the editor found is then
        // taken to the shared frame.
        dn_dance_selection_get_f(selection, dancer, &start, nullptr);
        int32_t g = -1;
        bool made = false;
        if (!new_window) {
            g = dw_enter_body_view_window_find_f(document, dancer, start);
            // Reuse is limited to a single dancer. With three, each would take over the same
            // editor in turn and only the last would remain visible.
            if (g == -1 && n == 1 && dn_reuse_body_window) {
                g = vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1);
                if (g != -1) {
                    // The reused window edits the frame it shows.
                    if (DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(g))
                        dn_dance_selection_set_e(s, dancer, frame, frame + 1);
                    // Drawing stays off while the window changes dancer and frame, and is turned
                    // on again after the selection change below.
                    vw_view_window_draw_set_f(g, 0);
                    if (ask) vw_view_window_select(g);
                    dc_document_window_titles_update_f(document);
                    dw_dance_window_current_frame_set(g, frame);
                }
            } else if (g != -1) {
                vw_view_window_draw_set_f(g, 0);
                dw_dance_window_current_frame_set(g, frame);
            }
        }
        if (g == -1) {
            // A new editor covers one frame: for frame 20 the selection is 20 to 21, with the end
            // excluded.
            DS_DANCE_SELECTION_TYPE_STRUCT** s = dancer_selection(dancer, frame, frame + 1);
            if (!s) return true;
            g = dn_dancer_edit_body_create_f(document, window, s);
            made = g != -1;
        }
        // An error that was already pending also ends the loop here; editors opened for earlier
        // dancers stay open.
        if (em_error_occurred_f() || g == -1) return true;
        if (from_stage) {
            ws_window_save_to_window(window, g);
            if (DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(g))
                dn_dance_selection_set_e(s, dancer, frame, frame + 1);
        }
        // Only a newly made editor is fitted to its window; a reused one keeps its view as it was.
        if (made)
            if (few_figure_editor_window* editor = few_figure_editor_window_get_f(g))
                if (editor->figure_edit_view_get_f()) editor->figure_edit_view_get_f()->size_to_fit();
        vw_view_window_selection_changed(g);
        vw_view_window_draw_set_f(g, 1);
        dw_dance_window_current_frame_set(g, frame);
        if (ask) vw_view_window_select(g);
        if (window >= 0) vw_view_window_show(g);
        vw_view_window_draw_set_f(g, 1);
    }
    dc_document_window_titles_update_f(document);
    return em_error_occurred_f();
}

bool dn_dance_frame_assume_from_enter_body_e(int32_t document, int32_t window, SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                             DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (!pose || !selection) return true;
    sjv_joints_values_orientation_normalize(pose);
    const bool failed = dn_dance_frame_assume_e(document, dn_dance_selection_start_get_f(selection), selection, true,
                                                pose, nullptr, nullptr);
    // The windows are refreshed whether or not the key was written, and only for the body angles.
    dn_dance_windows_update_minimal_data_kind(document, window, selection, selection, -1,
                                              DT_DATA_KIND_KEY_BODY_ANGLES);
    return failed;
}

void dn_dance_enter_body_current_frame_update(int32_t document, int32_t window)
{
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    if (!editor) return;
    DS_DANCE_SELECTION_TYPE_STRUCT** s = editor->dance_selection_get_f();
    if (!s || dn_dance_selection_count_get_f(s) < 1) return;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(s, 0));
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose =
        dancer ? dr_dancer_frame_joints_values_get_f(dancer, dn_dance_selection_start_get_f(s)) : nullptr;
    if (!pose) return;
    editor->joints_values_update_e(pose);
    sjv_joints_values_dispose(pose);
}

bool dn_dance_enter_body_frame_edit_begin(int32_t document, int32_t window)
{
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    if (!editor) return false;
    // Here the dancer and frame come from the editor itself, while the update function above takes
    // them from the editor's selection.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, editor->dancer_id_get_f());
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = dancer ? dr_dancer_frame_joints_values_get_f(dancer, editor->frame_get_f())
                                                  : nullptr;
    if (!pose) return false;
    editor->edit_begin_e(pose);
    sjv_joints_values_dispose(pose);
    return true;
}

void dn_dance_enter_body_current_frame_set(int32_t document, int32_t, int32_t frame)
{
    // The search resumes after the editor just handled and ends at -1.
    for (int32_t i = vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1); i != -1;
         i = vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, i, 1)) {
        few_figure_editor_window* editor = few_figure_editor_window_get_f(i);
        if (!editor) continue;
        // The frame must be set first, because beginning the edit reads the pose at the editor's
        // own frame.
        editor->frame_set(frame);
        dn_dance_enter_body_frame_edit_begin(document, i);
    }
}

uint8_t dn_command_function_dance_enter_body(int16_t command, intptr_t, int32_t window, char mode)
{
    // Mode 0 asks whether the command is enabled, mode 1 runs it, and higher modes are answered
    // with 255.
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = document >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    const bool enabled = selection && dn_dance_selection_count_get_f(selection) > 0;
    if (mode == 0) {
        // Enter Body carries a check mark while the window asking is itself a figure editor.
        if (command == kCommandEnterBody)
            cm_command_check_set(command, window >= 0 && vw_view_window_kind_get_f(window) == DW_KIND_FIGURE_EDITOR);
        return enabled ? 1 : 0;
    }
    if (!enabled) return 0;
    // The editors change the window's selection as they open: enter body works on a copy.
    DS_DANCE_SELECTION_TYPE_STRUCT** copy = dt_data_duplicate_f(selection);
    if (!copy) return 0;
    const bool failed = dn_dance_enter_body_e(document, window, copy, command == kCommandNewWindow, true);
    dn_dance_selection_dispose(copy);
    // Cancelling the alert also answers 1, since leaving without an editor is not an error.
    return failed ? 0 : 1;
}
