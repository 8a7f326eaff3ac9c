/*
 * Carries out the figure editor's menu and script commands: selection, view, pose, joint colours,
 * body parts, skeleton settings and figure files. A handler is called with a mode: 0 asks whether
 * the command is available and may set its check mark or text, 1 runs it, and anything above 1 is
 * answered with 255. Most handlers first collect the editor, dancer and skeleton behind the window
 * and answer 0 when something they need is missing. Edits that change parts in place run through
 * begin, keep and end, which fill one shared record; undo swaps that record's parts with the
 * figure's. Installing binds the handlers to their names and hands the swap to the dance editor,
 * and releasing drops the record.
 */
#include "bc_body_commands.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dec_dance_edit_commands.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "dw_dance_window.h"
#include "dws_dance_window_save.h"
#include "em_error_mgr.h"
#include "fev_figure_edit_view.h"
#include "few_figure_editor_window.h"
#include "fm_files.h"
#include "fmd_file_dialogs.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "pob_part_object.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skq_skeleton_deform_setup.h"
#include "sn_stance_palette_document.h"
#include "skc_skeleton_sections.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"
#include "st_strings.h"
#include "tam_twist_axis_menu.h"
#include "vw_view_window.h"

namespace {

// One format code serves the proposed file extension, the save dialog and the type set on the
// written file.
constexpr int32_t kFigureFormat = int32_t(fourcc("OVHS"));

// What a handler works on: the front figure editor, its document, the dance selection's
// first dancer, its skeleton and the edit view's joint selection.
struct body {
    // Null when the window is not a figure editor; the other members then keep their defaults as
    // well.
    few_figure_editor_window* editor = nullptr;
    fev_figure_edit_view_class* view = nullptr;
    // Stays -1 until an editor is found.
    int32_t document = -1;
    // Comes from the window, so it can be there while the dancer is not, and the other way round.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    // Comes from the editor and not from the selection.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    // Filled in only when there is a dancer.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    // Filled in only when the editor has an edit view.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
};

// Collects the handles anew for each command and takes no holds on them. Handlers must test the
// members they use, because several can be null on their own.
body body_of(int32_t window)
{
    body b;
    b.editor = few_figure_editor_window_get_f(window);
    if (!b.editor) return b;
    b.view = b.editor->figure_edit_view_get_f();
    b.document = b.editor->document_id_get_f();
    b.selection = dn_dance_window_selection_get(window);
    // The editor keeps its dancer also while the timeline's selection holds none.
    b.dancer = b.editor->dancer_get_f();
    if (b.dancer) b.skeleton = dr_dancer_skeleton_get_f(b.dancer);
    if (b.view) b.joints = b.view->joints_selection_get_f();
    return b;
}

// Turns a result into the 1 or 0 that a command handler returns.
uint8_t answer(bool yes) { return yes ? 1 : 0; }

// The next command stamp becomes the document's last undoable step.
void recorded_as_undoable(int32_t document)
{
    dc_document_changed_set(document);
    dc_document_undo_set(document, dc_document_command_stamp_next_get_f(document));
    // Has the command states worked out again, since what can be undone has just changed.
    cm_commands_enable_handle();
}

// Gives one command's menu item the name of another. Paste special, for instance, shows the joint
// colours command's name; mirror passes its own number twice and so gets its own name.
void menu_text_of(int16_t command, int16_t named)
{
    char name[ST_STRING_SIZE] = "";
    cm_command_name_get_f(named, name);
    cm_command_string_set(command, name);
}

// A missing view counts as locked. Handlers that refuse a locked skeleton can therefore use the
// view afterwards without a null test of their own.
bool skeleton_locked(const body& b) { return !b.view || b.view->skeleton_lock_get_f() != 0; }

// The selected joints below the skeleton's active joint count, in joint order.
std::vector<int16_t> selected_active_joints(const body& b)
{
    std::vector<int16_t> out;
    if (!b.skeleton || !b.joints) return out;
    // Selected joints at or above the active count are left out, so the edits that loop over this
    // list do not touch them.
    const int16_t count = skj_joints_orientation_active_count_get_f(b.skeleton);
    for (int16_t j = 0; j < count; ++j)
        if (jts_joint_selection_get_f(b.joints, j)) out.push_back(j);
    return out;
}

// What the last figure edit changed: the part objects it replaced, kept with the
// document and the stamp it was recorded under. Undo exchanges them with the figure's
// current ones; doing it again redoes the edit. The next figure edit lets them go.
struct figure_edit_record {
    // With the stamp below, this tells which undo step the kept parts belong to; -1 means no edit
    // is recorded.
    int32_t document = -1;
    int32_t stamp = 0;
    // No hold is taken on the skeleton here; the record only remembers which figure its parts
    // belong to.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    // Pairs of joint and part, at most one per joint. The record owns a hold on each part and
    // gives it up when it is forgotten or when the part goes back into the figure.
    std::vector<std::pair<int16_t, DT_DATA_HEADER_TYPE_STRUCT**>> kept;
};
// There is a single record for the whole program, so a figure edit in one document also drops the
// parts kept for another.
figure_edit_record g_figure_edit;

// Disposes the kept parts before the record is reset, since the reset alone would lose their
// handles. Calling it on an empty record does nothing.
void figure_edit_forget()
{
    for (auto& entry : g_figure_edit.kept) dt_data_dispose(entry.second);
    g_figure_edit = figure_edit_record{};
}

// Swaps kept and current parts, so the same call serves undo and redo. If the record holds A and
// the figure B, the first call leaves A in the figure and B in the record, and the second turns
// that round.
void figure_edit_exchange(int32_t document, int32_t stamp)
{
    // Steps that are not the recorded figure edit pass through here without effect.
    if (document != g_figure_edit.document || stamp != g_figure_edit.stamp || !g_figure_edit.skeleton) return;
    for (auto& [joint, kept] : g_figure_edit.kept) {
        DT_DATA_HEADER_TYPE_STRUCT** current = skj_joint_object_3d_get_f(g_figure_edit.skeleton, joint);
        // A joint that has no part now is left as it is, and its kept part stays in the record.
        if (!current) continue;
        // The record needs its own hold on the current part before the slot is given another one.
        dt_data_reference_add_f(current, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
        // The slot takes the kept object with this record's hold.
        skj_joint_object_3d_set_e(g_figure_edit.skeleton, joint, kept);
        kept = current;
    }
    // The skeleton's drawing information depends on the parts, so it is gathered again after the
    // swap.
    skq_skeleton_info_gather_f(g_figure_edit.skeleton);
}

// A figure edit made as one dance edit under the document's next stamp. False when the
// edit cannot be opened.
bool skeleton_edit_begin(const body& b)
{
    // The dance edit is opened before the old record is dropped: if opening fails, the previous
    // figure edit can still be undone.
    if (!de_dance_edit_begin_f(b.document)) return false;
    figure_edit_forget();
    g_figure_edit.document = b.document;
    // Undo finds the record by this stamp, so it has to be the one under which the edit is going
    // to be recorded.
    g_figure_edit.stamp = dc_document_command_stamp_next_get_f(b.document);
    g_figure_edit.skeleton = b.skeleton;
    return true;
}

// Keeps the joint's part object as it is before the edit changes it; the edit works on
// the figure's object itself. False when no copy could be made.
bool skeleton_edit_keep(int16_t joint)
{
    // Must be called after the edit has begun, because it reads the skeleton from the record, and
    // before the joint's part is changed. A joint without a part has nothing to keep and counts as
    // success.
    DT_DATA_HEADER_TYPE_STRUCT** part = skj_joint_object_3d_get_f(g_figure_edit.skeleton, joint);
    if (!part) return true;
    // A second call for the same joint changes nothing, so the record keeps the part as it was
    // before the whole edit.
    for (const auto& entry : g_figure_edit.kept)
        if (entry.first == joint) return true;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(part);
    if (!copy) return false;
    g_figure_edit.kept.emplace_back(joint, copy);
    return true;
}

// Closes the edit: the skeleton's quick-draw record is rebuilt and the dancer's
// attribute windows redrawn; on an error every part goes back as it was.
bool skeleton_edit_end(const body& b, int16_t command)
{
    // The error count is set to 0 while the parts go back, so the restoring calls do not run with
    // an error pending. It is then put back, so that closing the dance edit still meets the error.
    if (em_error_occurred_f()) {
        const int16_t errors = em_error_count_get_f();
        em_error_count_set(0);
        figure_edit_exchange(g_figure_edit.document, g_figure_edit.stamp);
        // After the swap the record holds the changed parts; forgetting it disposes them.
        figure_edit_forget();
        em_error_count_set(errors);
    } else {
        skq_skeleton_info_gather_f(b.skeleton);
    }
    const bool done = de_dance_edit_end_f(b.document, command);
    // An edit that was not kept has no undo step, so its record would have no use.
    if (!done) figure_edit_forget();
    dw_dance_windows_update_attributes(b.document, b.selection);
    cm_commands_enable_handle();
    return done;
}

// The menu of the twist axis items, drawn as pictures of the axes turned for the
// selected joint: made on first use and kept while its menu lives.
tam_twist_axis_menu_class* axis_menu_get_f()
{
    int16_t menu = 0, item = 0;
    // Command 146 is an axis item, and its place shows which menu holds the axes. Without such a
    // menu there is nothing to draw.
    if (!cm_command_menu_find_f(146, &menu, &item) || menu <= 0) return nullptr;
    // A picture menu made earlier is found again through its menu number, so no pointer to it has
    // to be kept here.
    if (auto* pictures = dynamic_cast<tam_twist_axis_menu_class*>(mnc_menu_class::menu_object_get_f(menu)))
        return pictures;
    // An object of another class already stands for this menu; it is left alone and the caller
    // goes without pictures.
    if (mnc_menu_class::menu_object_get_f(menu)) return nullptr;
    // Remembered so that a failed creation can be taken back to this count.
    const int16_t errors = em_error_count_get_f();
    tam_twist_axis_menu_class* pictures = tam_twist_axis_menu_class::twist_axis_menu_create_f("", 30, 30, menu);
    // Without the pictures the menu keeps working as text: asking for enable states
    // leaves no error behind.
    if (!pictures) em_error_count_set(errors);
    return pictures;
}

// Whether the clipboard's joint colours can be pasted. A copy puts the first dancer's
// colour table there, whose entries are all set; only a joint-colour map record carries
// a flag of its own, and only a record that large is read for it.
bool clipboard_colors_set(DT_DATA_HEADER_TYPE_STRUCT** map)
{
    // Both the header size and the total size are tested before the cast, as the flag lies beyond
    // the plain header and a shorter record would be read past its end.
    if ((*map)->data_header_size == int16_t(sizeof(DT_DATA_HEADER_TYPE_STRUCT)) &&
        (*map)->size >= int32_t(sizeof(BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT)))
        return reinterpret_cast<BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT*>(*map)->initialized != 0;
    // Other records count as a colour table if their elements have the size of one joint colour.
    return dt_data_element_size_get_f(map) == SKJ_COLOR_SIZE;
}

// A figure editor command that needs a dancer: 0 in both modes without one.
bool has_dancer(const body& b) { return b.editor && b.selection && b.dancer; }

}  // namespace

// ---------------------------------------------------------------------------------
// Selection, undo and view

uint8_t bc_body_command_function_select_all_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    // Needs the editor alone: the command is available even when the editor has no dancer.
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    if (!editor) return 0;
    if (mode == 1) editor->select_all_e();
    return 1;
}

// Attaches the submenu in both modes and does not look at the window, so the item is enabled
// whichever window is in front.
uint8_t bc_body_command_function_select(int16_t command, intptr_t, int32_t, char mode)
{
    if (mode > 1) return 255;
    // The joint selection menu hangs on the command's item.
    cm_command_submenu_set(command, 10);
    return 1;
}

uint8_t bc_body_command_function_undo(int16_t command, intptr_t argument, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const uint8_t result = dn_command_function_dance_undo(command, argument, window, mode);
    // The undo itself is the dance's. In a figure editor the current frame is then taken up again,
    // so that the editor follows what the undo changed.
    if (mode == 1 && few_figure_editor_window_get_f(window))
        dn_dance_enter_body_current_frame_update(vw_view_window_document_id_get_f(window), window);
    return result;
}

uint8_t bc_body_command_function_reset_view(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    // The view can be reset in a figure editor without a dancer too.
    if (!few_figure_editor_window_get_f(window)) return 0;
    if (mode == 1) dw_dance_window_window_view_set(window, -10.0f, 0.0f, 3000, 0, 0);
    return 1;
}

uint8_t bc_body_command_function_view(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    if (!editor) return 0;
    int16_t view = -1;
    // Command numbers do not run in the order of the views: 46 is view 1 and 45 is view 2. A
    // command not listed here is answered with 0.
    switch (command) {
    case 44: view = 0; break;
    case 46: view = 1; break;
    case 45: view = 2; break;
    case 83: view = 3; break;
    case 144: view = 4; break;
    case 143: view = 5; break;
    default: return 0;
    }
    if (mode == 0) {
        // The check mark is set or cleared on each query, so the item of the current view is the
        // one that ends up checked.
        cm_command_check_set(command, editor->simple_view_get_f() == view);
        return 1;
    }
    editor->simple_view_change(view);
    cm_commands_enable_handle();
    return 1;
}

uint8_t bc_body_command_function_drawing_style_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    few_figure_editor_window* editor = few_figure_editor_window_get_f(window);
    fev_figure_edit_view_class* view = editor ? editor->figure_edit_view_get_f() : nullptr;
    if (!view) return 0;
    int16_t style = -1;
    // The styles are powers of two but are compared as whole values, never bit by bit, so at most
    // one of the five items is checked. Command 128, for example, stands for style 16.
    switch (command) {
    case 126: style = 8; break;
    case 127: style = 2; break;
    case 128: style = 16; break;
    case 129: style = 4; break;
    case 130: style = 1; break;
    default: return 0;
    }
    if (mode == 0) {
        cm_command_check_set(command, view->drawing_style_get_f() == style);
        return 1;
    }
    // Choosing the current style again changes nothing but still counts as done.
    if (view->drawing_style_get_f() != style) {
        view->drawing_style_change(style);
        cm_commands_enable_handle();
    }
    return 1;
}

// ---------------------------------------------------------------------------------
// The pose

uint8_t bc_body_command_function_revert_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b) || !b.view) return 0;
    SJV_JOINTS_VALUES_TYPE_STRUCT** revert = b.view->revert_joints_values_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** current = b.view->joints_values_get_f();
    // The comparison runs in both modes, so the command is off while the pose equals the one it
    // would go back to.
    if (!revert || !current || sjv_joints_values_equal_f(revert, current, nullptr)) return 0;
    if (mode == 0) return 1;
    b.view->revert_e();
    dc_document_command_set(b.document, command);
    cm_commands_enable_handle();
    return 1;
}

uint8_t bc_body_command_function_reset_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    // Unlike revert, this needs no edit view and does not compare poses: it is available as soon
    // as there is a dancer.
    if (!has_dancer(b)) return 0;
    if (mode == 0) return 1;
    b.editor->reset_e();
    dc_document_command_set(b.document, command);
    return 1;
}

uint8_t bc_body_command_function_mirror_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b) || !b.view) return 0;
    if (mode == 0) {
        // The item gets its own command name back on each query.
        menu_text_of(command, command);
        return 1;
    }
    b.view->mirror_e();
    // Marks the document as changed but, unlike revert and reset, sets no command on it.
    dc_document_changed_set(b.document);
    return 1;
}

uint8_t bc_body_command_function_paste_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** clipboard = dnc_dance_scrap_get_f();
    if (!clipboard) return 0;
    // The pose is read from the clipboard in mode 0 as well, so the item is enabled only when the
    // clipboard really yields one. It belongs to this handler, which disposes it in both modes.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = de_dance_edit_first_body_angles_from_scrap_f(clipboard);
    if (!pose) return 0;
    // The command is set on the document only if the selected joints took the pose; the answer is
    // 1 either way.
    if (mode == 1 && b.editor->selected_joints_assume_f(pose)) dc_document_command_set(b.document, command);
    sjv_joints_values_dispose(pose);
    return 1;
}

// ---------------------------------------------------------------------------------
// Joint colours and part objects

uint8_t bc_body_command_function_paste_special_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    // Done before the checks below, so that the item has the right text even when it is disabled.
    if (mode == 0) menu_text_of(command, BC_COMMAND_JOINT_COLORS);
    const body b = body_of(window);
    DT_DATA_HEADER_TYPE_STRUCT** map = dnc_dance_scrap_joint_color_map_get_f();
    if (!has_dancer(b) || !map || !b.skeleton) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(b.dancer);
    // The same joint looks up its entry in both tables, so they must have the same number of
    // entries.
    if (!table || dt_data_element_count_get_f(table) != dt_data_element_count_get_f(map)) return 0;
    if (!clipboard_colors_set(map)) return 0;
    // Joint colours can be pasted only in a window that shows attributes and for a dancer whose
    // colour scheme is 1.
    if (!dw_dance_window_display_with_attributes_get_f(window) || dr_dancer_color_scheme_get_f(b.dancer) != 1)
        return 0;
    if (mode == 0) return 1;
    // The old table has to be stored for undo before the first entry is overwritten. If that
    // fails, the handler leaves with the colours unchanged.
    de_dance_edit_undo_data_set(b.document, b.selection, table);
    if (em_error_occurred_f()) return 0;
    for (int16_t joint : selected_active_joints(b)) {
        gm_color_type color{};
        // A joint for which the clipboard gives no colour keeps the one it has.
        if (skj_joint_color_table_entry_get(b.skeleton, joint, map, &color))
            skj_joint_color_table_entry_set(b.skeleton, joint, table, &color);
    }
    dw_dance_windows_update_attributes(b.document, b.selection);
    // Records the joint colours command and not the number the handler was called with, which
    // agrees with the name shown in the menu.
    dc_document_command_set(b.document, BC_COMMAND_JOINT_COLORS);
    recorded_as_undoable(b.document);
    return 1;
}

uint8_t bc_body_command_function_part_replace_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) menu_text_of(command, BC_COMMAND_JOINT_COLORS);
    const body b = body_of(window);
    DT_DATA_HEADER_TYPE_STRUCT** clipboard = dnc_dance_scrap_get_f();
    if (!has_dancer(b) || !clipboard) return 0;
    // For the menu, some clipboard content is enough; whether it holds a figure is found out when
    // the command runs.
    if (mode == 0) return 1;
    if (!b.joints || !b.skeleton || em_error_occurred_f()) return 0;
    // The clipboard's tree is read through a document of its own made on a copy: the
    // document can then be closed without taking the clipboard with it.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(clipboard);
    if (!copy) return 0;
    // A copied tree carries its dancers' figures by reference only: they are bound again.
    dn_dance_figures_bind_e(copy, false);
    int32_t source_document = -1;
    // The create call returns non-zero on failure. The copy is not attached to a document yet, so
    // it has to be disposed here.
    if (dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &source_document) || source_document < 0) {
        dt_data_dispose(copy);
        return 0;
    }
    // From here on the copy belongs to the document and goes when the document is disposed at the
    // end; the paths below must not dispose it themselves.
    dc_document_data_hndl_set(source_document, reinterpret_cast<char**>(copy));
    DT_DATA_HEADER_TYPE_STRUCT** source_dancer = dn_dancer_hndl_indexed_get_f(source_document, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = source_dancer ? dr_dancer_skeleton_get_f(source_dancer) : nullptr;
    bool done = false;
    if (source) {
        const float unit_source = sk_skeleton_unitize_scale_factor_get_f(source);
        const float height_target = sk_skeleton_default_height_get_f(b.skeleton);
        // Both divisors are tested before the edit is opened. Opening comes last in the condition,
        // so an edit that has been opened is sure to reach its end call.
        if (unit_source != 0.0f && height_target != 0.0f && skeleton_edit_begin(b)) {
            // Brings parts from the source's measure to the target's. With default heights of 180
            // and 90 and unitize factors of 2 for the source and 0.5 for the target, the factor is
            // 180 / 90 * 0.5 / 2 = 0.5.
            const float s = sk_skeleton_default_height_get_f(source) / height_target *
                            sk_skeleton_unitize_scale_factor_get_f(b.skeleton) / unit_source;
            const coord3 factors{s, s, s};
            for (int16_t joint : selected_active_joints(b)) {
                // Finds the source joint that corresponds to the target's. Without one, or without
                // a part on it, the target keeps its own part.
                const int16_t k = sjm_skeleton_joint_map_f(b.skeleton, joint, source);
                DT_DATA_HEADER_TYPE_STRUCT** part = k != -1 ? skj_joint_object_3d_get_f(source, k) : nullptr;
                if (!part) continue;
                // A copy is scaled because the source part belongs to the temporary document.
                DT_DATA_HEADER_TYPE_STRUCT** scaled = dt_data_duplicate_f(part);
                if (!scaled || !skeleton_edit_keep(joint)) {
                    if (scaled) dt_data_dispose(scaled);
                    // An error must be pending when the loop stops here, since that is what makes
                    // the end of the edit put back the joints already replaced.
                    if (!em_error_occurred_f()) em_error_report(EM_ERROR_INTERNAL, EM_CLASS_ERROR_MGR);
                    break;
                }
                o3_part_object_scale(reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(scaled), &factors);
                // The slot takes over the scaled part. A non-zero result stops the loop, and the
                // end of the edit still runs.
                if (skj_joint_object_3d_set_e(b.skeleton, joint, scaled)) break;
            }
            done = skeleton_edit_end(b, BC_COMMAND_PART_REPLACE);
        }
    }
    dc_document_dispose(source_document);
    return answer(done);
}

// ---------------------------------------------------------------------------------
// Skeleton settings

uint8_t bc_body_command_function_mirror_set_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    // The lock test also covers a missing view, which the call below relies on. A selection size
    // of up to 2 is accepted.
    if (!has_dancer(b) || skeleton_locked(b) || b.editor->selection_size_get_f() > 2) return 0;
    if (mode == 0) return 1;
    b.view->skeleton_joints_mirror_set();
    dc_document_changed_set(b.document);
    return 1;
}

uint8_t bc_body_command_function_default_set_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b) || skeleton_locked(b) || !b.skeleton) return 0;
    if (mode == 0) return 1;
    // The dancer keeps its size relative to its figure's default height.
    const float scale = dr_dancer_scale_get_f(b.dancer);
    b.view->skeleton_joints_default_set();
    dc_document_changed_set(b.document);
    // The scale was read before the defaults were set, because the default height can change with
    // them. A scale of 1.1 and a new default height of 2.0 give a height of 2.2.
    dr_dancer_height_set(b.dancer, sk_skeleton_default_height_get_f(b.skeleton) * scale);
    return 1;
}

uint8_t bc_body_command_function_axis_set_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    // An axis belongs to one joint, so the command is off unless exactly one is selected.
    if (!has_dancer(b) || skeleton_locked(b) || b.view->joints_selected_count_f() != 1) return 0;
    if (mode == 0) {
        if (tam_twist_axis_menu_class* pictures = axis_menu_get_f()) {
            // Starts as the rotation that turns nothing; the view then fills in the joint's
            // transform, and the pictures are turned by it.
            quaternion q{1, {0, 0, 0}};
            b.view->total_joint_xfms_get(&q);
            pictures->transforms_set(&q);
        }
        // Axis items start at 146, so axis 1 checks command 147. Command 145 is answered here too
        // but gets no check mark.
        if (command != 145) cm_command_check_set(command, command == b.view->axis_get_f() + 146);
        return 1;
    }
    // The same numbering read backwards: command 147 sets axis 1.
    b.view->axis_change(nullptr, char(command - 146));
    b.editor->joints_selection_changed();
    dc_document_changed_set(b.document);
    cm_commands_enable_handle();
    return 1;
}

uint8_t bc_command_function_joint_name_set(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    // Joint names can be set in dance documents only, with a single dancer in the selection.
    if (!has_dancer(b) || dc_document_kind_get_f(b.document) != DC_DOCUMENT_KIND_DANCE) return 0;
    if (dn_dance_selection_count_get_f(b.selection) != 1) return 0;
    if (mode == 0) return 1;
    if (!b.joints || !b.skeleton) return 0;
    const int16_t joint = jts_joint_selected_get_f(b.joints);
    // A negative joint means that none is selected.
    if (joint < 0) return 0;
    char name[256] = "";
    skj_joint_name_get_e(b.skeleton, joint, name);
    char second[2] = " ";
    // The dialog starts with the present name. If it is cancelled nothing is written, and the
    // command still answers 1.
    if (di_dancer_name_get_f(name, sizeof name, second, 0)) {
        skj_joint_name_set_e(b.skeleton, joint, name);
        // Titles and dance windows are both updated, so that neither goes on showing the old name.
        dc_document_window_titles_update_f(b.document);
        dc_document_changed_set(b.document);
        dn_dance_windows_update(b.document, -1, nullptr, nullptr, -1);
    }
    return 1;
}

uint8_t bc_body_command_function_joint_range_set_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b) || !b.joints || em_error_occurred_f()) return 0;
    const int16_t first = jts_joint_selected_get_f(b.joints);
    // The first selected joint decides both whether the command is available and which range it
    // works on.
    if (first < 0) return 0;
    if (mode == 0) return 1;
    if (!b.skeleton) return 0;
    int16_t last = first;
    // Walks to the last selected joint; gaps are not looked at. With joints 4, 5 and 7 selected,
    // the range asked for runs from 4 to 7.
    for (int16_t j = jts_joint_selected_next_get_f(b.joints, first); j >= 0;
         j = jts_joint_selected_next_get_f(b.joints, j))
        last = j;
    JTR_JOINT_RANGE_TYPE range{};
    // Works as a switch: if the first selected joint already has a range, that range is deleted,
    // otherwise a new one is added. Running the command twice thus removes what it made.
    if (sjr_skeleton_joint_range_find_f(b.skeleton, first, &range))
        sjr_skeleton_joint_range_delete_f(b.skeleton, first);
    else
        sjr_skeleton_joint_range_add_e(b.skeleton, first, last);
    // Adding and deleting are recorded in the same way.
    recorded_as_undoable(b.document);
    return 1;
}

// ---------------------------------------------------------------------------------
// Recontour and split (run from scripts)

bool bc_recontour_arguments_get_f(const char* text, int16_t* axis, int32_t* slices)
{
    if (!text) return false;
    char item[ST_STRING_SIZE] = "";
    // Items are counted from 1 and separated by commas: "y, 12" gives axis 1 and 12 slices.
    str_str_item_get(text, 1, item, ',');
    st_str_spaces_remove(item);
    // The axis must be one single letter once spaces are removed; an empty item or a longer word
    // is refused.
    if (std::strlen(item) != 1) return false;
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold. Capital and small letters are both accepted.
    switch (std::toupper(static_cast<unsigned char>(item[0]))) {
    case 'X': *axis = 0; break;
    case 'Y': *axis = 1; break;
    case 'Z': *axis = 2; break;
    default: return false;
    }
    str_str_item_get(text, 2, item, ',');
    st_str_spaces_remove(item);
    int32_t n = 0;
    // Text that is not a number, or a count outside 1 to BC_SLICES_MAX, is refused. The axis has
    // already been written by then, so callers may use the results only when the answer is true.
    if (!st_str_to_long_f(&n, item) || n < 1 || n > BC_SLICES_MAX) return false;
    *slices = n;
    return true;
}

bool bc_split_arguments_get_f(const char* text, int32_t* count)
{
    if (!text) return false;
    char item[ST_STRING_SIZE] = "";
    // The count is the second item, and the first is not examined: "a,3" gives 3. The output is
    // written only on success.
    str_str_item_get(text, 2, item, ',');
    st_str_spaces_remove(item);
    int32_t n = 0;
    if (!st_str_to_long_f(&n, item) || n < 1 || n > BC_SPLIT_MAX) return false;
    *count = n;
    return true;
}

uint8_t bc_body_command_function_recontourize_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) menu_text_of(command, BC_COMMAND_JOINT_COLORS);
    const body b = body_of(window);
    if (!has_dancer(b)) return 0;
    if (mode == 0) return 1;
    if (!b.joints || !b.skeleton || em_error_occurred_f()) return 0;
    int16_t axis = -1;
    int32_t slices = 0;
    // The arguments are checked before the edit begins, so a mistake in them leaves no edit open
    // and the previous figure edit can still be undone.
    if (!bc_recontour_arguments_get_f(cm_command_parameter_text_get_f(), &axis, &slices)) {
        em_error_report_with_string("Recontour needs an axis of X, Y or Z and 1 to %d slices", int(BC_SLICES_MAX));
        return 0;
    }
    if (!skeleton_edit_begin(b)) return 0;
    for (int16_t joint : selected_active_joints(b)) {
        // Recontouring changes the joint's part in place, so a copy has to be kept first; without
        // one the joint is not touched.
        if (!skeleton_edit_keep(joint)) {
            if (!em_error_occurred_f()) em_error_report(EM_ERROR_INTERNAL, EM_CLASS_ERROR_MGR);
            break;
        }
        skc_joint_recontourize(b.skeleton, joint, slices, axis);
        // Stops at the first error. The end of the edit then puts back all the joints done so far,
        // not just the one that failed.
        if (em_error_occurred_f()) break;
    }
    return answer(skeleton_edit_end(b, BC_COMMAND_RECONTOUR));
}

uint8_t bc_body_command_function_deform_joint_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b)) return 0;
    if (mode == 0) return 1;
    if (!b.joints || !b.skeleton || em_error_occurred_f()) return 0;
    const int16_t joint = jts_joint_selected_get_f(b.joints);
    // One joint is split at a time: the first one selected.
    if (joint < 0) return 0;
    int32_t count = 0;
    // As with recontouring, the script's arguments are read before an edit is opened.
    if (!bc_split_arguments_get_f(cm_command_parameter_text_get_f(), &count)) {
        em_error_report_with_string("A joint is split into 1 to %d joints", int(BC_SPLIT_MAX));
        return 0;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(b.document);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dance ? dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    // Opened last, so that the early returns above have no edit to close.
    if (!dancers || !de_dance_edit_begin_f(b.document)) return 0;
    // Undo takes the new dancer out again: the dancers array is kept as it was.
    dtu_data_undo_add_f(dance, dancers);
    // The split is made on a copy, which becomes a dancer of its own; the selected dancer's figure
    // stays as it is.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_duplicate_f(b.skeleton);
    if (copy) {
        DT_DATA_HEADER_TYPE_STRUCT** table = dr_dancer_joints_color_table_get_f(b.dancer);
        DT_DATA_HEADER_TYPE_STRUCT** data = skj_skeleton_joint_data_directory_get_f(copy);
        if (table && data) {
            DT_DATA_HEADER_TYPE_STRUCT** colors = dt_data_duplicate_f(table);
            // Puts the dancer's own colours first in the copy's joint data. Once inserted they
            // belong to that directory, so they are disposed here only if the insertion fails.
            if (colors && dt_data_element_hndl_insert_e(data, colors, 0)) dt_data_dispose(colors);
        }
        // A result above 0 with no error pending means that the joint was split; otherwise the
        // copy is given up.
        if (!em_error_occurred_f() && skc_skeleton_joint_deform(copy, joint, int16_t(count)) > 0 &&
            !em_error_occurred_f()) {
            // The dance takes over the copy when the dancer is added; if that fails, it still has
            // to be disposed here.
            if (!dn_dancer_add_f(b.document, copy)) dt_data_dispose(copy);
        } else {
            dt_data_dispose(copy);
            // A joint without a part object cannot be split: nothing is added.
            if (!em_error_occurred_f()) em_error_report_with_string("The joint has no part to split");
        }
    }
    // Reached on each path since the edit was opened, also after an error, so that the edit does
    // not stay open.
    const bool done = de_dance_edit_end_f(b.document, BC_COMMAND_SPLIT_JOINT);
    dn_dance_windows_update(b.document, -1, nullptr, nullptr, -1);
    cm_commands_enable_handle();
    return answer(done);
}

// ---------------------------------------------------------------------------------
// Figure files

uint8_t bc_body_command_function_save_skeleton_file_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b)) return 0;
    if (mode == 0) return 1;
    if (!b.skeleton) return 0;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder{};
    // The dialog is to open in the human skeleton's folder. If that folder cannot be found, the
    // default location is not set.
    FM_FILE_IDENTIFIER_TYPE start{};
    if (hms_human_skeleton_directory_get_f(&folder) && dir_directory_to_file_identifier_f(&folder, &start))
        fmd_default_location_set_f(&start);
    // The proposed name: the model file the figure comes from, else the dancer's name.
    char base[ST_STRING_SIZE] = "";
    FM_FILE_IDENTIFIER_TYPE model{};
    char model_name[ST_STRING_SIZE] = "";
    // The model's file name is used without its extension, because the figure format's own
    // extension is added further down.
    if (ky_keyframe_skeleton_file_identifier_get_f(b.dancer, &model) &&
        fmi_file_identifier_name_get_f(&model, model_name, sizeof model_name))
        fme_file_extension_remove(model_name, base, sizeof base);
    else
        dr_dancer_name_get(b.dancer, base);
    char extension[32] = "";
    char proposed[ST_STRING_SIZE] = "";
    if (ffr_file_format_extension_default_get_f(kFigureFormat, extension))
        fme_file_extension_add(proposed, sizeof proposed, base, extension);
    else
        st_str_copy_f(proposed, base, sizeof proposed);
    FM_FILE_IDENTIFIER_TYPE file{};
    // Cancelling the dialog is no failure, so the answer is 1.
    if (!fmd_save_file_name_get_f(&file, "Save Skeleton As", proposed, kFigureFormat)) return 1;
    // The figure with the dancer's own colours and joint attributes, written beside the
    // file and renamed over it, so that a failed write leaves any old file whole.
    int32_t index = -1;
    // Saving goes by the dancer's position, so the dancer is looked for in the document by its
    // handle. The index stays -1 if it is not there, and nothing is saved.
    for (int32_t i = 0; i < dn_dancer_count_get_f(b.document); ++i)
        if (dn_dancer_hndl_indexed_get_f(b.document, i) == b.dancer) index = i;
    if (index < 0 || sdc_skeleton_document_dancer_save_e(b.document, index, &file)) return 1;
    // Set only after a successful save, when the file is sure to exist.
    fm_file_type_and_creator_set_e(&file, kFigureFormat, int32_t(fourcc("PLVT")));
    return 1;
}

// ---------------------------------------------------------------------------------
// The human skeleton dressed with the dancer's parts

namespace {

// Joints of the reference layout whose ranges make the spine chains, and the two chain
// heads with the joint above each and the first joint of its chain.
constexpr int16_t kBackHead = 35, kNeckHead = 8, kLowerChain = 30;
// Joint 8 has two parts to play: it is the head of the neck chain and also the joint above the
// back's head, 35. The back chain starts at 19 and the neck chain at 2.
constexpr int16_t kBackUpper = 8, kBackFirst = 19, kNeckUpper = 1, kNeckFirst = 2;

bool in_spine_chains(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (joint < 0) return false;
    // Membership goes by the first joint of the range the joint lies in, so a joint in the middle
    // of a chain is recognised as well. A negative joint, such as the parent of a root, belongs to
    // no chain.
    const int16_t start = sjr_joint_range_start_joint_get_f(skeleton, joint);
    return start == kBackHead || start == kNeckHead || start == kLowerChain;
}

int16_t parent_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t parent = -1;
    // A failed lookup gives -1, the same as no parent; the helpers around it accept that value.
    if (skj_joint_parent_get_e(skeleton, joint, &parent)) return -1;
    return parent;
}

coord3 total_offset(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 out{0, 0, 0};
    // A negative joint yields zero, so a joint without a parent is placed relative to the origin.
    if (joint >= 0) skj_joint_total_offset_get(skeleton, joint, &out);
    return out;
}

// The float offset and its fixed-point twin (each component x 16384, toward zero).
void offset_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3 offset)
{
    // Both forms have to be set together, or they would disagree. An offset of 0.25 becomes 4096.
    // The 16-bit form holds values from -2 to just under 2, so components must stay within that
    // range.
    skj_joint_offset_set_e(skeleton, joint, &offset);
    UN_COORD3 units{int16_t(offset.x * 16384.0f), int16_t(offset.y * 16384.0f), int16_t(offset.z * 16384.0f)};
    skj_joint_offset_units_set_e(skeleton, joint, &units);
}

// Copies the contour lists of `from` over those of `to`.
void contours_copy(DT_DATA_HEADER_TYPE_STRUCT** from, DT_DATA_HEADER_TYPE_STRUCT** to)
{
    for (int32_t position : {int32_t(O3_POSITION_CONTOUR_POINTS), int32_t(O3_POSITION_CONTOUR_GEOM_INFO)}) {
        DT_DATA_HEADER_TYPE_STRUCT** source = dt_data_element_hndl_get_f(from, position);
        DT_DATA_HEADER_TYPE_STRUCT** target = dt_data_element_hndl_get_f(to, position);
        // A list is copied only if both parts have it; otherwise the target keeps its own.
        if (source && target) dt_data_copy_e(source, target);
    }
}

// H, a copy of the reference skeleton, dressed with the parts of D. Command 217 keeps
// H's joint offsets and moves each part so it keeps its place relative to the figure's
// origin; 218 also takes D's offsets. False when the figure cannot be made (nothing is
// then to be added); the joints D lacks a counterpart for are named in `missing`.
bool human_skeleton_dress(DT_DATA_DIRECTORY_TYPE_STRUCT** h, DT_DATA_DIRECTORY_TYPE_STRUCT** d, bool fitted,
                          std::vector<const char*>* missing)
{
    const int16_t n = skj_joints_orientation_active_count_get_f(h);
    const float unit_h = sk_skeleton_unitize_scale_factor_get_f(h);
    if (unit_h == 0.0f) return false;
    // The factor from D's units to H's: 0.5 for D and 2 for H give 0.25. Zero and infinite results
    // are refused because offsets are divided by it below.
    const float w = sk_skeleton_unitize_scale_factor_get_f(d) / unit_h;
    if (w == 0.0f || !std::isfinite(w)) return false;
    const coord3 scale{w, w, w};
    // The first pass gives each joint its part, and ends at the first error.
    for (int16_t i = 0; i < n && !em_error_occurred_f(); ++i) {
        // Looks for D's counterpart to H's joint. Without one, or without a part there, H keeps
        // what it has.
        const int16_t k = sjm_skeleton_joint_map_f(h, i, d);
        DT_DATA_HEADER_TYPE_STRUCT** part = k != -1 ? skj_joint_object_3d_get_f(d, k) : nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** p = part ? dt_data_duplicate_f(part) : nullptr;
        if (!p) continue;
        auto* object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(p);
        const bool chain = in_spine_chains(h, i);
        const bool head = i == kNeckHead || i == kBackHead;
        const int16_t upper = i == kNeckHead ? kNeckUpper : kBackUpper;
        const int16_t first = i == kNeckHead ? kNeckFirst : kBackFirst;
        if (chain && !head) {
            // The other joints of the chains keep H's own parts.
            dt_data_dispose(p);
            continue;
        }
        if (!fitted) {
            const coord3 tk = total_offset(d, k), ti = total_offset(h, i);
            // Chosen so that the part ends up at w times its place in D. On one axis with w = 0.5,
            // a total offset of 10 in D and 3 in H, the move is 10 - 3 / 0.5 = 4. A point at 2
            // goes to 6, is scaled to 3 and, with H's offset of 3, lies at 6, which is 0.5 * (2 +
            // 10).
            const coord3 move{tk.x - ti.x / w, tk.y - ti.y / w, tk.z - ti.z / w};
            // The move is measured in D's units, so it has to come before the scaling.
            o3_part_object_translate(object, &move);
            o3_part_object_scale(object, &scale);
            if (chain) {
                // H's own contour lists are copied into the new part while the old one is still in
                // the slot; after the next line it could no longer be read from there.
                if (DT_DATA_HEADER_TYPE_STRUCT** own = skj_joint_object_3d_get_f(h, i)) contours_copy(own, p);
                skj_joint_object_3d_set_e(h, i, p);
                skc_joint_outine_to_contour(h, i);
                skq_skeleton_draw_transform_setup(h, i, first);
            } else {
                skj_joint_object_3d_set_e(h, i, p);
            }
        } else {
            o3_part_object_scale(object, &scale);
            coord3 o{0, 0, 0};
            skj_joint_offset_get_e(d, k, &o);
            // D's offset brought into H's units.
            o = coord3{o.x * w, o.y * w, o.z * w};
            if (chain) {
                if (i == kBackHead) offset_set(h, i, o);
                // The chain must stand up in D for its parts to be spread along H's.
                const float extent_d = total_offset(d, sjm_skeleton_joint_map_f(h, upper, d)).y - total_offset(d, k).y;
                if (extent_d == 0.0f) {
                    // The part has not gone into a slot yet, so it is disposed here. The caller
                    // gives up the whole of H when this returns false.
                    dt_data_dispose(p);
                    return false;
                }
                skj_joint_object_3d_set_e(h, i, p);
                skq_skeleton_draw_transform_setup(h, i, first);
            } else {
                // A joint that hangs on a chain keeps H's offset for now; the second pass places
                // it once the chain's offsets are known.
                if (!in_spine_chains(h, parent_of(h, i))) offset_set(h, i, o);
                skj_joint_object_3d_set_e(h, i, p);
            }
        }
        // Gathered after each joint, so that the next one starts from up-to-date information.
        skq_skeleton_info_gather_f(h);
    }
    if (em_error_occurred_f()) return false;
    if (fitted) {
        // The second pass sets offsets from total positions. Because each one uses its parent's
        // total in H, the order counts: joints are taken as the quick-draw record lists them, not
        // by number.
        std::vector<int16_t> order;
        if (DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(h)) {
            const int32_t entries = dt_data_element_count_get_f(record);
            for (int32_t e = 0; e < entries; ++e)
                order.push_back(
                    reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, e))->id);
        }
        for (int16_t i : order) {
            const int16_t parent = parent_of(h, i);
            // Skips chain joints whose parent lies outside the chains, except for the neck's head.
            // Joints outside the chains are placed in any case.
            if (!(in_spine_chains(h, parent) || i == kNeckHead || !in_spine_chains(h, i))) continue;
            const int16_t k = sjm_skeleton_joint_map_f(h, i, d);
            if (k == -1) continue;
            const coord3 tk = total_offset(d, k), tp = total_offset(h, parent);
            // What remains of D's scaled position after the parent's total in H. With w = 0.5, a
            // total of 10 in D and a parent at 3, the offset is 2 and the joint comes to lie at 5.
            offset_set(h, i, coord3{w * tk.x - tp.x, w * tk.y - tp.y, w * tk.z - tp.z});
        }
        // A missing joint is no failure: its chain stays as it is in H and the message is passed
        // back to the caller.
        if (sjm_skeleton_joint_map_f(h, kBackHead, d) == -1)
            missing->push_back("No Back joint");
        else
            skc_skeleton_convert_mesh_to_contours(h, kBackHead, kBackFirst);
        if (sjm_skeleton_joint_map_f(h, kNeckHead, d) == -1)
            missing->push_back("No Neck joint");
        else
            skc_skeleton_convert_mesh_to_contours(h, kNeckHead, kNeckFirst);
    }
    if (em_error_occurred_f()) return false;
    // Both commands finish by recontouring a fixed set of joints, and the drawing information is
    // then gathered once more from the new shapes.
    bc_joints_recontourize(h);
    skq_skeleton_info_gather_f(h);
    return !em_error_occurred_f();
}

} // namespace

void bc_joints_recontourize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Pairs of a joint in the reference layout and its number of slices; joint 36, for example,
    // gets 5. The list fits skeletons numbered like the reference.
    static constexpr std::pair<int16_t, int32_t> kJoints[] = {
        {0, 4},  {1, 8},  {36, 5}, {40, 5}, {37, 5}, {41, 5}, {9, 3},  {14, 3},
        {15, 4}, {10, 4}, {16, 4}, {11, 4}, {17, 3}, {12, 3}, {18, 3}, {13, 3},
    };
    if (!skeleton) return;
    // The last argument is the axis; 1 is Y, as in the recontour command's text.
    for (const auto& [joint, slices] : kJoints) skc_joint_recontourize(skeleton, joint, slices, 1);
}

uint8_t bc_body_command_function_make_human_skeleton_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const body b = body_of(window);
    if (!has_dancer(b)) return 0;
    if (mode == 0) return 1;
    if (!b.joints || !b.skeleton || em_error_occurred_f()) return 0;
    auto* human = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(hms_human_skeleton_get_f());
    if (!human) return 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** h = dt_data_directory_create_f(0);
    if (!h) return 0;
    // The reference skeleton is copied and the work is done on the copy. A non-zero result means
    // that the copy failed, and the half-made directory is disposed.
    if (dt_data_copy_e(human, h)) {
        dt_data_dispose(h);
        return 0;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(b.document);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dance ? dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    // Until the figure is added to the dance it belongs to this handler, so the early returns have
    // to dispose it.
    if (!dancers || !de_dance_edit_begin_f(b.document)) {
        dt_data_dispose(h);
        return 0;
    }
    // Undo takes the new dancer out again: the dancers array is kept as it was.
    dtu_data_undo_add_f(dance, dancers);
    std::vector<const char*> missing;
    // Command 218 takes over the dancer's joint offsets too; with another command the reference's
    // stay.
    const bool fitted = command == 218;
    bool made = human_skeleton_dress(h, b.skeleton, fitted, &missing);
    if (made && !em_error_occurred_f()) {
        // A successful add hands the figure to the dance. The other two ways out of this block
        // dispose it.
        if (!dn_dancer_add_f(b.document, h)) {
            made = false;
            dt_data_dispose(h);
        }
    } else {
        dt_data_dispose(h);
        made = false;
    }
    // The call stands before the && on purpose: the edit has to be closed even when no figure was
    // made.
    bool done = de_dance_edit_end_f(b.document, command) && made;
    // A missing back or neck only leaves its chain undressed: it is said once the figure
    // is added, so that the edit is not taken back for it.
    for (const char* message : missing) em_error_report_with_string("%s", message);
    dw_dance_windows_update_attributes(b.document, b.selection);
    dn_dance_windows_update(b.document, -1, nullptr, nullptr, -1);
    cm_commands_enable_handle();
    return answer(done);
}

int32_t bc_body_number_of_frames_get_f(int32_t document)
{
    // Document kinds other than dances are treated as stance palettes.
    if (dc_document_kind_get_f(document) == DC_DOCUMENT_KIND_DANCE) return dn_dance_number_of_frames_get_f(document);
    // A stance palette shows one stance a frame: one past its last stance id.
    return sn_stance_last_body_id_get_f(document);
}

// ---------------------------------------------------------------------------------

void bc_body_commands_release()
{
    // Gives up the parts kept for undo; the last figure edit can no longer be swapped back
    // afterwards.
    figure_edit_forget();
}

void bc_body_commands_install()
{
    // Ties a handler to the name by which the command tables look it up.
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    // The names are matched as text, so renaming a handler does not change its binding, and a
    // misspelt name is not caught when compiling.
    const binding bindings[] = {
        {"bc_body_command_function_select_all_f", bc_body_command_function_select_all_f},
        {"bc_body_command_function_select", bc_body_command_function_select},
        {"bc_body_command_function_undo", bc_body_command_function_undo},
        {"bc_body_command_function_reset_view", bc_body_command_function_reset_view},
        {"bc_body_command_function_view", bc_body_command_function_view},
        {"bc_body_command_function_drawing_style_f", bc_body_command_function_drawing_style_f},
        {"bc_body_command_function_revert_f", bc_body_command_function_revert_f},
        {"bc_body_command_function_reset_f", bc_body_command_function_reset_f},
        {"bc_body_command_function_mirror_f", bc_body_command_function_mirror_f},
        {"bc_body_command_function_paste_f", bc_body_command_function_paste_f},
        {"bc_body_command_function_paste_special_f", bc_body_command_function_paste_special_f},
        {"bc_body_command_function_part_replace_f", bc_body_command_function_part_replace_f},
        {"bc_body_command_function_mirror_set_f", bc_body_command_function_mirror_set_f},
        {"bc_body_command_function_default_set_f", bc_body_command_function_default_set_f},
        {"bc_body_command_function_axis_set_f", bc_body_command_function_axis_set_f},
        {"bc_command_function_joint_name_set", bc_command_function_joint_name_set},
        {"bc_body_command_function_joint_range_set_f", bc_body_command_function_joint_range_set_f},
        {"bc_body_command_function_recontourize_f", bc_body_command_function_recontourize_f},
        {"bc_body_command_function_deform_joint_f", bc_body_command_function_deform_joint_f},
        {"bc_body_command_function_save_skeleton_file_f", bc_body_command_function_save_skeleton_file_f},
        {"bc_body_command_function_make_human_skeleton_f", bc_body_command_function_make_human_skeleton_f},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    // The dance editor reaches the swap through this hook; until it is set, undoing a figure edit
    // cannot bring its parts back.
    de_hooks.figure_edit_undo = figure_edit_exchange;
}
