// The dancer commands and menus, done through the dancer accessors and the dance window
// protocol.
#include "drc_dancer_commands.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "dnc_dance_commands.h"
#include "cmc_color_menu.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dt_data_walk.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "gm_graphic_mgr.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "pf_preferences.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "ski_skeleton_info.h"
#include "ut_events.h"
#include "ve_view.h"
#include "vi_view_item.h"
#include "st_strings.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "snd_sound.h"
#include "tts_speech.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// The unlock submenu hangs from item 12 of menu 7. The unlock menu function attaches it there when
// asked in mode 0, and greys that item while no dancer is locked.
constexpr int16_t kMenuDancer = 7, kMenuDancerUnlockItem = 12;
// Line width, drawing mode and dancer colour share one menu function, which tells them apart by
// these numbers; another menu number is answered as disabled there.
constexpr int16_t kMenuLineWidth = 14, kMenuDrawingMode = 15, kMenuUnlock = 48, kMenuDancerColor = 16;
// Both figure menus are filled by figure_menu_build, so they offer the same files. The first
// changes the figure of the selected dancers, the second makes a new dancer from the chosen
// figure.
constexpr int16_t kMenuFigureType = 13, kMenuFigureNew = 32;
// The colour dialog's prompt for a dancer's or its joints' colour.
constexpr int32_t kStringColorPrompt = 16701;
// A figure of another joint hierarchy cannot become a dancer's figure.
constexpr int32_t kStringFigureHierarchyDiffers = 17088;
// A height the dancer's keys cannot be scaled to.
constexpr int32_t kStringHeightRefused = 16702;
// No skeleton of the chosen file matched a selected dancer's.
constexpr int16_t kListSkeletonInfo = 3360;
constexpr int16_t kLineWidthItems = 15, kDrawingModeItems = 5;
// Drawing-mode items 1 to 6 and their transfer modes.
constexpr int16_t kTransferModes[] = {8, 10, 34, 38, 39, 37};

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

// Answers -1 for a negative window number and for a number with no window object. target_of and
// is_dance take a negative document as "nothing to act on".
int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

// The sign test comes first so that the document manager is not asked for the kind of document -1.
// Kind 0 is a dance.
bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == 0; }

// True when a window found by the search has animation data, whichever dance it shows; the
// caller's own document plays no part in the test.
bool any_window_playing()
{
    // The window just found is handed back as the place to go on from, -2 starts the walk and -1
    // ends it.
    for (int32_t w = vw_view_window_find_f(-1, -1, -2, 1); w != -1; w = vw_view_window_find_f(-1, -1, w, 1))
        if (dw_dance_window_animate_data_get_f(w)) return true;
    return false;
}

// What the command functions act on: the window's document, its dance selection and
// the selection's first dancer.
struct target_type {
    // The defaults describe an empty target: document -1 makes dance() false, so a command given
    // one refuses without looking at the other fields.
    int32_t window = -1;
    int32_t document = -1;
    // The handle the window answered, not a copy made here. Nothing in these commands disposes it,
    // and the lock command edits it in place.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    // Read once when the target is built. It does not follow later changes of the selection, so a
    // loop that removes dancers has to allow for that.
    int32_t count = 0;
    // Null when nothing is selected and also when the first selected id finds no dancer. That is
    // why commands test it besides count.
    DT_DATA_HEADER_TYPE_STRUCT** first = nullptr;

    bool dance() const { return is_dance(document); }
    // Goes from selection index to dancer id to handle at each call. The result can be null for an
    // id the document does not know, so loops skip null handles; after a removal from the
    // selection the same index may mean another dancer.
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t index) const
    {
        return dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, index));
    }
};

// Gathers what a command needs from its window number. Without a document it returns early,
// leaving the selection null and the count 0. It does not check that the document is a dance;
// callers ask dance() for that.
target_type target_of(int32_t window)
{
    target_type t;
    t.window = window;
    t.document = document_of(window);
    if (t.document < 0) return t;
    t.selection = dn_dance_window_selection_get(window);
    t.count = t.selection ? dn_dance_selection_count_get_f(t.selection) : 0;
    if (t.count > 0) t.first = t.dancer(0);
    return t;
}

// A menu's target: the active front window of the document layer, over a dance.
target_type menu_target()
{
    // Menu functions are given a menu and an item but no window, so the window has to be searched
    // for here.
    const int32_t window = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, 32000);
    if (window == -1 || !vw_view_window_active_get_f(window)) return target_type{};
    target_type t = target_of(window);
    // The empty target lets callers make a single dance() test, which then covers no window, an
    // inactive window and a document of another kind.
    if (!t.dance()) return target_type{};
    return t;
}

void windows_update(int32_t document) { dn_dance_windows_update(document, -1, nullptr, nullptr, -1); }

// Per-joint colouring: a figure editor showing attributes of a dancer drawn with the
// per-joint scheme, or a camera window.
bool per_joint_coloring(const target_type& t)
{
    // A camera window passes on its kind alone, without the attributes display, the colour scheme
    // or even a first dancer. A true answer therefore does not promise that t.first is set;
    // joint_coloring_parts tests it again.
    const int16_t kind = vw_view_window_kind_get_f(t.window);
    return (dw_dance_window_display_with_attributes_get_f(t.window) && t.first &&
            dr_dancer_color_scheme_get_f(t.first) == 1 && kind == DW_KIND_FIGURE_EDITOR) ||
           kind == DW_KIND_CAMERA;
}

// The window's joint selection with a selected joint, and the dancer's joint colour
// table; false when any of them is missing.
bool joint_coloring_parts(const target_type& t, JTS_JOINTS_SELECTION_TYPE_STRUCT*** joints,
                          DT_DATA_HEADER_TYPE_STRUCT*** table)
{
    *joints = dw_dance_window_joints_selected_get_f(t.window);
    // A selected joint of -1 means that no joint is selected. The joints pointer has been written
    // by now even when the answer is false, so callers may use the two results only after a true
    // answer.
    if (!*joints || jts_joint_selected_get_f(*joints) == -1 || !t.first) return false;
    *table = dr_dancer_joints_color_table_get_f(t.first);
    return *table != nullptr;
}

// Colours every joint selected in the window, keeping the table for undo; the command
// is recorded as 123 under the next stamp.
void joints_color_set(const target_type& t, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                      DT_DATA_HEADER_TYPE_STRUCT** table, const gm_color_type& colour)
{
    // This has to come before the loop, while the table still holds the old colours. Afterwards
    // there would be nothing left to restore.
    de_dance_edit_undo_data_set(t.document, t.selection, table);
    // Starts at the first selected joint and follows the selection until -1. Only the first
    // selected dancer is coloured, since the joint table handed in for undo is that dancer's.
    for (int16_t j = jts_joint_selected_get_f(joints); j != -1; j = jts_joint_selected_next_get_f(joints, j))
        dr_dancer_joint_color_set_f(t.first, j, &colour);
    dw_dance_windows_update_attributes(t.document, t.selection);
    windows_update(t.document);
    dc_document_command_set(t.document, DE_COMMAND_JOINT_COLORS_OTHER);
    dc_document_changed_set(t.document);
    dc_document_undo_set(t.document, dc_document_command_stamp_next_get_f(t.document));
}

// Appends the figure names of the user's and the shipped figures folders, each once.
void figure_menu_build(int16_t menu)
{
    // A file that cannot be read is left out of the menu, not reported.
    em_error_count_guard guard;
    // The user's folder comes first and the shipped one second. A name found in both folders
    // therefore gets its item from the user's folder, and the shipped file of that name is skipped
    // as already present.
    DIR_DIRECTORY_IDENTIFIER_TYPE folders[2]{};
    const bool have[2] = {hms_human_skeleton_directory_get_f(&folders[0]) != 0,
                          hms_human_skeleton_shipped_directory_get_f(&folders[1]) != 0};
    for (int i = 0; i < 2; ++i) {
        // A folder that could not be found is passed over, so the menu can still be filled from
        // the other one.
        if (!have[i]) continue;
        // Carries the position of the directory search from call to call. It starts at 0 for each
        // folder and is released after the loop, which has no early exit that could miss the
        // release.
        int32_t search = 0;
        FM_FILE_IDENTIFIER_TYPE item{};
        while (dir_file_next_get_f(&folders[i], &search, nullptr, &item)) {
            char name[256] = {};
            // The order matters: the name is read only from a visible file that passed the figure
            // check, and the menu is searched only for a name that was read and is not empty.
            if (!fm_file_visable_get_f(&item) || !hms_human_skeleton_file_check_f(&item) ||
                !hms_human_skeleton_name_get_from_file_id_f(&item, name) ||
                !name[0] || mn_menu_item_find_f(menu, name) > 0)
                continue;
            mn_item_append(menu, name);
        }
        dir_directory_search_ref_dispose(search);
    }
}

// Shared by the voice command and the voice menu so that both are enabled alike. A dancer must be
// selected, no window may be playing, the sound must be on, and the dance must have its talking
// notes switched on with speech present on the machine.
bool voice_enabled(const target_type& t)
{
    return !any_window_playing() && t.dance() && t.count > 0 && !snd_sound_mute_get_f() &&
           dn_dance_talking_notes_get_f(t.document) && tts_text_to_speech_present_f();
}

} // namespace

// Deletes the one selected dancer. The same tests serve the enable question and the run, so a run
// that arrives after the selection changed is refused as the menu would be.
uint8_t dr_command_function_dancer_delete(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    // Exactly one dancer must be selected, and no window may be animating this dance: -1 from the
    // search means none is.
    if (!t.dance() || t.count != 1 || !t.first || dn_dance_animate_view_window_find_f(t.document) != -1) return 0;
    if (mode == 0) return 1;
    // The confirmation is asked only for a dancer that has keys; a last key of -1 means there are
    // none, and such a dancer goes without a question. Declining answers 0 with nothing changed.
    if (ky_key_frame_last_key_get_f(t.first) != -1) {
        char name[DR_DANCER_NAME_SIZE + 4] = {};
        dr_dancer_name_get(t.first, name);
        if (!di_dancer_delete_confirm_f(name)) return 0;
    }
    // The id is taken while the handle is still good. The dancer leaves the windows' selections
    // before it is deleted, so that no selection is left naming a dancer that is gone, and t.first
    // must not be used after the deletion.
    const int32_t id = dr_dancer_id_get_f(t.first);
    ds_dancer_delete_from_window_selections(t.document, id);
    // A nonzero result is an error.
    if (dr_dancer_delete_e(t.document, id)) return 0;
    dn_dancer_count_change_handle(t.document);
    windows_update(t.document);
    dc_document_changed_set(t.document);
    // A deletion cannot be undone, and what was undoable before no longer fits.
    dc_document_undo_state_set(t.document, 2);
    cm_commands_enable_handle();
    return 1;
}

uint8_t drc_dancer_command_get_skeleton_info_from_file_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (t.count == 0) return 0;
    bool unlocked = false;
    // One selected dancer without a skeleton refuses the whole command, while locked skeletons
    // merely do not count. With three dancers of which two have locked skeletons, the command is
    // enabled and the third alone can receive anything.
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
        if (!skeleton) return 0;
        unlocked = unlocked || !sk_skeleton_lock_get_f(skeleton);
    }
    if (!unlocked) return 0;
    if (mode == 0) return 1;
    // Commands 161 to 165 each copy one kind of skeleton information. Any other command bound to
    // this function copies all of it.
    const int16_t kind = command == 161   ? SKI_COPY_ORIENTATIONS
                         : command == 162 ? SKI_COPY_AXES
                         : command == 163 ? SKI_COPY_MIRRORS
                         : command == 164 ? SKI_COPY_JOINT_MAPS
                         : command == 165 ? SKI_COPY_LIMITS
                                          : SKI_COPY_ALL;
    // The list belongs to this function from here on and is disposed after the loop. Null covers
    // both a cancelled dialog and a file that did not open, and ends the command without an alert.
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dnc_ov_skeletons_get_from_file_f();
    if (!list) return 0;
    int32_t copied = 0;
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
        // Locked skeletons were let through by the test above as long as one was unlocked, so they
        // have to be skipped one by one here.
        if (!skeleton || sk_skeleton_lock_get_f(skeleton)) continue;
        // The closest comparison first: an equal skeleton, then weaker matches.
        for (int16_t level : {0, 1, 4}) {
            // The first level that copies something ends the search for this dancer, so copied
            // counts dancers and not attempts.
            if (ski_skeleton_info_copy_match_f(list, skeleton, kind, level)) {
                ++copied;
                break;
            }
        }
    }
    // Disposed before the count is tested, so that both ways out below leave no list behind.
    dt_data_dispose(list);
    // The alert is for the case where no dancer at all got anything. If one of three matched, the
    // command succeeds and the other two are passed over silently.
    if (copied == 0) {
        di_alert_error_message_indexed_string(kListSkeletonInfo, 0);
        return 0;
    }
    dc_document_changed_set(t.document);
    windows_update(t.document);
    cm_commands_enable_handle();
    return 1;
}

// Only answers whether a dancer is there to act on. Mode 1 gives the same answer as mode 0 and
// changes nothing.
uint8_t drc_dancer_command_human_model_enable_handle_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    return answer(t.dance() && t.first);
}

uint8_t drc_dancer_command_function_interp_mode_set_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count == 0 || !t.first) return 0;
    if (mode == 1) {
        // Command 195 gives mode 1, 197 gives 2 and 267 gives 3; 196, like any other number, gives
        // 0. The check marks below use the same pairs, so a new mode has to be added in both
        // places.
        const char value = command == 195 ? 1 : command == 197 ? 2 : command == 267 ? 3 : 0;
        for (int32_t i = 0; i < t.count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
            if (!dancer) continue;
            dr_dancer_joint_angles_interp_mode_set(dancer, value);
            dr_dancer_altitude_interp_mode_set(dancer, value);
            dr_dancer_path_interp_mode_set(dancer, value);
        }
        cm_commands_enable_handle();
    }
    // Reached in both modes, so after a run the marks show the new state at once. They follow the
    // joint-angle mode of the first dancer, which stands for altitude and path too because a run
    // sets all three alike.
    const char current = dr_dancer_joint_angles_interp_mode_get_f(t.first);
    cm_command_check_set(195, current == 1);
    cm_command_check_set(196, current == 0);
    cm_command_check_set(197, current == 2);
    cm_command_check_set(267, current == 3);
    return 1;
}

uint8_t drc_dancer_command_function_lock_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count == 0 || !t.first) return 0;
    if (mode == 0) {
        cm_command_check_set(command, dr_dancer_lock_get_f(t.first) ? 1 : 0);
        return 1;
    }
    // The first dancer decides for the whole selection, rather than each dancer flipping its own
    // state. With an unlocked first dancer and a locked second one, both end up locked.
    const char value = dr_dancer_lock_get_f(t.first) ? 0 : 1;
    // A locked dancer cannot stay selected: collect first, then drop them.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = t.selection;
    // Runs from the last index down because each removal closes the gap in the selection. Going
    // up, removing index 0 of three would move the others to 0 and 1, and the next step to index 1
    // would miss one of them.
    for (int32_t i = t.count - 1; i >= 0; --i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(selection, i);
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(t.document, id)) {
            dr_dancer_lock_set(dancer, value);
            dn_dance_selection_delete(selection, id);
        }
    }
    windows_update(t.document);
    dc_document_changed_set(t.document);
    cm_commands_enable_handle();
    // The selection is handed to the dance's windows once, after the loop has finished removing
    // from it. By now t.count is out of date and must not be used with it.
    dw_dance_windows_selection_synchonize(t.document, window, selection, -1);
    cm_command_check_set(command, value ? 1 : 0);
    return 1;
}

uint8_t drc_dancer_command_function_pin_to_floor(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count == 0 || !t.first) return 0;
    if (mode == 0) {
        cm_command_check_set(command, dr_dancer_pin_to_floor_get_f(t.first) ? 1 : 0);
        return 1;
    }
    // As with locking, the first dancer's state is inverted and given to all: with the first
    // pinned and the second not, both end up unpinned. The selection stays as it was.
    const bool value = !dr_dancer_pin_to_floor_get_f(t.first);
    for (int32_t i = 0; i < t.count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i)) dr_dancer_pin_to_floor_set(dancer, value);
    windows_update(t.document);
    dc_document_changed_set(t.document);
    cm_commands_enable_handle();
    cm_command_check_set(command, value ? 1 : 0);
    return 1;
}

uint8_t dr_command_function_dancer_name_set(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count != 1 || !t.first) return 0;
    if (mode == 0) return 1;
    // Both buffers start zeroed and are larger than the sizes given to the dialog, 4 bytes more
    // than the name size and 8 against 4 for the short name.
    char name[DR_DANCER_NAME_SIZE + 4] = {}, short_name[8] = {};
    dr_dancer_name_get(t.first, name);
    dr_dancer_short_name_get(t.first, short_name);
    // The dialog edits the two local buffers, so a cancel leaves the dancer's names untouched.
    if (!di_dancer_name_get_f(name, DR_DANCER_NAME_SIZE, short_name, 4)) return 0;
    dr_dancer_name_set(t.first, name);
    dr_dancer_short_name_set(t.first, short_name);
    dc_document_window_titles_update_f(t.document);
    dc_document_changed_set(t.document);
    windows_update(t.document);
    return 1;
}

// An enable test for the attributes menu: besides a selected dancer, the window itself must be
// displaying attributes. Mode 1 does no more than mode 0.
uint8_t dr_command_function_dancer_attributes_popup_menu_enable_handle(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    return answer(t.dance() && dw_dance_window_display_with_attributes_get_f(window) && t.count > 0);
}

uint8_t dr_command_function_dancer_color_scheme_set(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || !dw_dance_window_display_with_attributes_get_f(window) || t.count == 0) return 0;
    // The scheme is the command's distance from 117: 117 gives scheme 0, and 118 gives scheme 1,
    // the per-joint scheme that per_joint_coloring looks for.
    const int16_t scheme = int16_t(command - 117);
    if (mode == 1) {
        for (int32_t i = 0; i < t.count; ++i)
            if (DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i)) dr_dancer_color_scheme_set(dancer, scheme);
        windows_update(t.document);
        vw_view_window_touch(window, nullptr);
        cm_commands_enable_handle();
    }
    // The mark is set when at least one selected dancer uses the scheme. A selection with one
    // dancer of scheme 0 and one of scheme 1 therefore has both commands checked.
    bool some = false;
    for (int32_t i = 0; i < t.count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i)) some |= dr_dancer_color_scheme_get_f(dancer) == scheme;
    cm_command_check_set(command, some ? 1 : 0);
    return 1;
}

uint8_t drc_command_function_voice(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    return answer(voice_enabled(target_of(window)));
}

// Serves the line-width, drawing-mode and colour menus. Colour takes a path of its own and returns
// early; the other two share the rest, where mode 0 only refreshes the marks and mode 1 also keeps
// undo data, applies the item and records the command.
uint8_t dr_dancer_menu_command_function_attributes_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    const target_type t = menu_target();
    // Colour asks for more than two available colours and does not need the attributes display;
    // the other two menus ask for that display and not for colours.
    const bool enabled = t.dance() && t.count > 0 &&
                         (menu == kMenuLineWidth || menu == kMenuDrawingMode || menu == kMenuDancerColor) &&
                         (menu == kMenuDancerColor ? gm_colors_available_get_f() > 2
                                                   : dw_dance_window_display_with_attributes_get_f(t.window));
    mn_item_enable_set(menu, 0, enabled ? 1 : 0);
    if (!enabled) return 0;
    if (menu == kMenuDancerColor) {
        // The colour menu has no check marks to refresh, so the enable question ends here.
        if (mode == 0) return 1;
        gm_color_type colour{};
        // The colour lookup runs with the window's view item 0 as the current item. The push must
        // be matched by the pop, which is why the result is kept and tested only after it.
        vi_current_item_push_set(vi_view_item_hndl_get_f(t.window, 0));
        const bool have = cmc_color_menu_class::menu_item_color_get_f(menu, item, &colour);
        vi_current_item_pop();
        if (!have) return 0;
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** table = nullptr;
        if (per_joint_coloring(t)) {
            // Without a selected joint or a colour table the choice is refused; it does not fall
            // back to colouring the whole dancer.
            if (!joint_coloring_parts(t, &joints, &table)) return 0;
            joints_color_set(t, joints, table, colour);
            cm_commands_enable_handle();
            return 1;
        }
        // Every selected dancer takes the colour; undo swaps their kept infos back.
        de_dance_edit_undo_data_set(t.document, t.selection, nullptr);
        // The undo data set up just before is fetched back so that the dancers' infos can be added
        // to it. If there is none, the command stops here with no colour changed.
        char** data = dc_document_undo_data_get_f(t.document);
        DT_DATA_HEADER_TYPE_STRUCT** undo = data ? dt_data_hndl(data) : nullptr;
        if (!undo) return 0;
        // Goes through the dance's dancers and not the selection, so that the infos are kept in
        // the dance's order. A selection index below 0 means the dancer is not selected.
        for (int32_t i = 0; i < dn_dancer_count_get_f(t.document); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(t.document, i);
            if (!dancer || dn_dance_selection_index_get_f(t.selection, dr_dancer_id_get_f(dancer)) < 0) continue;
            // The info is duplicated before the colour is set on the same dancer; the other way
            // round, undo would bring back the new colour.
            DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
            if (!info || !dt_data_element_insert_duplicate_e(undo, info, -1)) return 0;
            dr_dancer_color_set(dancer, &colour);
        }
        dw_dance_windows_update_attributes(t.document, t.selection);
        windows_update(t.document);
        dc_document_command_set(t.document, DE_COMMAND_DANCER_COLOR);
        dc_document_changed_set(t.document);
        dc_document_undo_set(t.document, dc_document_command_stamp_next_get_f(t.document));
        cm_commands_enable_handle();
        return 1;
    }
    // The number recorded with the document for this change: 120 for a line width, 121 for a
    // drawing mode.
    const int16_t command = menu == kMenuLineWidth ? 120 : 121;
    for (int16_t i = 1; i <= (menu == kMenuLineWidth ? kLineWidthItems : kDrawingModeItems); ++i)
        mn_item_check(menu, i, 0);
    // All infos are kept in a pass of their own before the next loop changes a dancer, so a
    // failure in here returns with the dancers still as they were.
    if (mode == 1) {
        // Undo swaps the kept infos back in the dancers' order: keep them in that order.
        de_dance_edit_undo_data_set(t.document, t.selection, nullptr);
        char** data = dc_document_undo_data_get_f(t.document);
        DT_DATA_HEADER_TYPE_STRUCT** undo = data ? dt_data_hndl(data) : nullptr;
        if (!undo) return 0;
        for (int32_t i = 0; i < dn_dancer_count_get_f(t.document); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(t.document, i);
            if (!dancer || dn_dance_selection_index_get_f(t.selection, dr_dancer_id_get_f(dancer)) < 0) continue;
            DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
            if (!info || !dt_data_element_insert_duplicate_e(undo, info, -1)) return 0;
        }
    }
    // Each dancer adds its own mark, so a mixed selection shows several: dancers of line widths 2
    // and 5 leave items 2 and 5 both checked.
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        if (!dancer) continue;
        if (menu == kMenuLineWidth) {
            // The item number is itself the width, used in both directions: item 3 gives 3 by 3.
            // The mark is then taken from the width read back from the dancer, not from the item.
            if (mode == 1) dr_dancer_line_width_set(dancer, item, item);
            int16_t x = 0, y = 0;
            dr_dancer_line_width_get(dancer, &x, &y);
            mn_item_check(menu, x, 1);
        } else {
            // The range test guards the table index: item 3 becomes index 2 and so transfer mode
            // 34, while an item outside 1 to 6 changes nothing.
            if (mode == 1 && item >= 1 && item <= 6) dr_dancer_transfer_mode_set(dancer, kTransferModes[item - 1]);
            const int16_t current = dr_dancer_transfer_mode_get_f(dancer);
            // The table is searched the other way round for the mark: mode 38 stands at index 3
            // and checks item 4. A mode that is not in the table checks no item.
            for (int16_t m = 0; m < 6; ++m)
                if (kTransferModes[m] == current) mn_item_check(menu, int16_t(m + 1), 1);
        }
    }
    if (mode == 1) {
        dw_dance_windows_update_attributes(t.document, t.selection);
        windows_update(t.document);
        dc_document_command_set(t.document, command);
        dc_document_changed_set(t.document);
        dc_document_undo_set(t.document, dc_document_command_stamp_next_get_f(t.document));
        cm_commands_enable_handle();
    }
    return 1;
}

uint8_t dr_command_function_dancer_color_set(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count == 0 || !t.first || gm_colors_available_get_f() <= 2) return 0;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** table = nullptr;
    const bool per_joint = per_joint_coloring(t);
    // Tested before the enable answer, so in a per-joint window the command is greyed until a
    // joint is selected, even though a dancer is.
    if (per_joint && !joint_coloring_parts(t, &joints, &table)) return 0;
    if (mode == 0) return 1;
    char prompt[256] = {};
    st_string_get_f(prompt, kStringColorPrompt);
    gm_color_type chosen{};
    if (per_joint) {
        // The dialog starts from the colour of the first selected joint, the one the
        // user is changing.
        gm_color_type current{};
        dr_dancer_joint_color_get_f(t.first, jts_joint_selected_get_f(joints), &current);
        if (di_dialog_color_get_f(&chosen, &current, prompt)) {
            joints_color_set(t, joints, table, chosen);
            cm_commands_enable_handle();
            return 1;
        }
    }
    gm_color_type current{};
    dr_dancer_color_get(t.first, &current);
    if (!di_dialog_color_get_f(&chosen, &current, prompt)) return 0;
    dr_dancer_color_set(t.first, &chosen);
    dc_document_changed_set(t.document);
    dw_dance_windows_update_attributes(t.document, t.selection);
    windows_update(t.document);
    return 1;
}

bool drc_dancer_heights_change_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, float height,
                                 bool heights_only, int16_t command)
{
    DT_DATA_HEADER_TYPE_STRUCT** first =
        selection && dn_dance_selection_count_get_f(selection) > 0
            ? dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0))
            : nullptr;
    if (!first) return false;
    // The default height of the first dancer's figure is what the wanted height is measured
    // against. It is the divisor of the ratio below, so zero or less is refused along with a
    // wanted height of zero or less.
    const float standard = sk_skeleton_default_height_get_f(dr_dancer_skeleton_get_f(first));
    if (standard <= 0.0f || height <= 0.0f) {
        em_error_report_with_string_resource(kStringHeightRefused);
        return false;
    }
    // From here on the edit is open and must be closed by de_dance_edit_end_f, so the loop stops
    // on an error but does not return.
    if (!de_dance_edit_begin_f(document)) return false;
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    // Set before the first height changes, so that undo has the old state to go back to.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    // Every dancer keeps its size against its own figure: all change by one ratio.
    const float ratio = height / standard;
    const int32_t count = dn_dance_selection_count_get_f(selection);
    for (int32_t i = 0; i < count && !em_error_occurred_f(); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer =
            dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, i));
        if (!dancer) continue;
        const float own = sk_skeleton_default_height_get_f(dr_dancer_skeleton_get_f(dancer)) * ratio;
        // With heights_only the keys' positions stay where they are. Otherwise they are scaled
        // with the height under the new command's stamp, and the general message is reported only
        // if the scaling failed without an error of its own, so the user does not get two.
        if (heights_only) {
            dr_dancer_height_set(dancer, own);
        } else if (!dr_dancer_height_set_and_positions_scale_f(dancer, own, stamp) && !em_error_occurred_f()) {
            em_error_report_with_string_resource(kStringHeightRefused);
        }
    }
    // Closes the edit under the given command number, and its answer is the result, also after an
    // error in the loop.
    return de_dance_edit_end_f(document, command);
}

uint8_t dr_command_function_dancer_height_set(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count == 0 || !t.first) return 0;
    if (mode == 0) return 1;
    const float height = dr_dancer_height_get_f(t.first);
    const float standard = sk_skeleton_default_height_get_f(dr_dancer_skeleton_get_f(t.first));
    char units_name[256] = {};
    pf_preferences_units_name_get_f(units_name);
    // Starts as the present height, so a dialog confirmed without a change compares equal below
    // and the command ends without an edit or an undo step.
    float chosen = height;
    if (!di_dancer_height_get_f(height, &chosen, standard, pf_preferences_units_get_f(), units_name,
                                t.count > 1 ? 1 : 0) ||
        chosen == height)
        return 0;
    // Shift is read after the dialog has closed; held down, it changes the heights and leaves the
    // positions alone.
    const bool done = drc_dancer_heights_change_f(t.document, t.selection, chosen, ut_shift_key_down_f(), command);
    windows_update(t.document);
    cm_commands_enable_handle();
    return done ? 1 : 0;
}

uint8_t dr_dancer_menu_command_function_figure_type_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    // The folders are read once per run, at the first call in either mode. Figure files added
    // later do not join the menu by this route.
    static bool first_time = true;
    if (first_time) {
        figure_menu_build(menu);
        first_time = false;
    }
    const target_type t = menu_target();
    const bool enabled = t.dance() && t.count > 0;
    mn_item_enable_set(menu, 0, enabled ? 1 : 0);
    if (!enabled) return 0;
    if (mode == 0) mn_menu_items_unmark_f(menu);
    char chosen[256] = {};
    // The choice is carried by the item's text and turned back into a file below, so the names in
    // the menu must be ones the figure folders can resolve.
    if (mode == 1) mn_item_string_get(menu, item, chosen);
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        if (!dancer) continue;
        if (mode == 1) {
            FM_FILE_IDENTIFIER_TYPE file{};
            if (!hms_human_skeleton_file_identifier_get_given_name_f(&file, chosen)) continue;
            DT_DATA_HEADER_TYPE_STRUCT** figure = hms_human_skeleton_get_by_file_identifier_f(&file);
            // The new figure must have the same joint hierarchy as the dancer's present skeleton.
            if (!figure || !skc_skeletons_heiarchy_equal_f(dr_dancer_skeleton_get_f(dancer), figure)) {
                em_error_report_with_string_resource(kStringFigureHierarchyDiffers);
                return 0;
            }
            dr_dancer_skeleton_file_set_f(dancer, &file);
            continue;
        }
        FM_FILE_IDENTIFIER_TYPE file{};
        // The file kept with the dancer's key frame comes first, then the one answered without
        // reference to a dancer. If neither is to be had, this dancer adds no mark.
        if (!ky_keyframe_skeleton_file_identifier_get_f(dancer, &file) &&
            !hms_human_skeleton_file_identifier_get_f(&file))
            continue;
        char name[256] = {};
        hms_human_skeleton_name_get_from_file_id_f(&file, name);
        int16_t at = mn_menu_item_find_f(menu, name);
        // A dancer may use a figure that is not in the menu. Its name is appended so that there is
        // an item to check, and disabled so that it is shown but cannot be chosen.
        if (at <= 0) {
            mn_item_append(menu, name);
            // The appended item is the last one, so the item count is its number.
            at = mn_menu_item_count_get_f(menu);
            mn_item_enable_set(menu, at, 0);
        }
        mn_item_check(menu, at, 1);
    }
    if (mode == 1) {
        dc_document_changed_set(t.document);
        cm_commands_enable_handle();
        windows_update(t.document);
    }
    return 1;
}

uint8_t dr_dancer_menu_command_function_figure_new_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    // Has its own flag, apart from the one in the figure-type function, because each of the two
    // menus has to be filled once.
    static bool first_time = true;
    if (first_time) {
        figure_menu_build(menu);
        first_time = false;
    }
    if (mode == 0) {
        // Asked of the menu's own target: the menus are asked before the command tables
        // know which of them are active.
        const target_type t = menu_target();
        // The create command itself is asked in mode 0, so the menu and command 131 agree on when
        // a dancer can be made. Only an answer of 1 enables the menu; 255 counts as disabled.
        const uint8_t enabled = t.dance() ? dn_command_function_dancer_create(131, 0, t.document, 0) : 0;
        mn_item_enable_set(menu, 0, enabled == 1 ? 1 : 0);
        return enabled == 1 ? 1 : 0;
    }
    char name[256] = {};
    mn_item_string_get(menu, item, name);
    FM_FILE_IDENTIFIER_TYPE file{};
    // An item without a name, or a name that leads to no figure file, is refused before the
    // command is started.
    if (!name[0] || !hms_human_skeleton_file_identifier_get_given_name_f(&file, name)) return 0;
    // Goes through the command manager with the file as the parameter, so the dancer is made by
    // command 131 and not by code of this menu.
    return cm_command_do_typed_f(131, cm_parameter_file(&file), -1, 1);
}

uint8_t dr_dancer_menu_command_function_unlock_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    const target_type t = menu_target();
    // Locking drops a dancer from the selection, so the menu cannot wait for one: with
    // every dancer locked nothing is selected and it is the only way back.
    const bool enabled = t.dance();
    if (mode == 0) {
        // The list of locked dancers changes while the program runs, so unlike the figure menus
        // this one is emptied and filled again at every mode 0 call.
        mn_menu_chop_cross_platform(menu, 0);
        mn_item_submenu_set(kMenuDancer, kMenuDancerUnlockItem, kMenuUnlock);
    }
    bool some_locked = false;
    if (enabled) {
        // Numbers the locked dancers alone, in the dance's order, the same way mode 0 appended
        // them. With A and C free and B and D locked, B is item 1 and D item 2, so choosing item 2
        // unlocks D. Both modes must skip the same dancers or the wrong one is unlocked.
        int16_t counter = 1;
        for (int32_t i = 0; i < dn_dancer_count_get_f(t.document); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(t.document, i);
            if (!dancer || !dr_dancer_lock_get_f(dancer)) continue;
            some_locked = true;
            if (mode == 0) {
                char name[DR_DANCER_NAME_SIZE + 4] = {};
                dr_dancer_name_get(dancer, name);
                mn_item_append(menu, name);
            } else if (counter == item) {
                dr_dancer_lock_set(dancer, 0);
            }
            ++counter;
        }
        if (mode == 1) {
            dc_document_changed_set(t.document);
            windows_update(t.document);
            // Asks for the commands and menus to be brought up to date once the locks have
            // changed, as the old item numbers no longer match the locked dancers.
            cm_commands_enable_handle();
        }
    }
    // Left to mode 0 because in mode 1 some_locked still counts the dancer that was just unlocked.
    if (mode == 0) mn_item_enable_set(kMenuDancer, kMenuDancerUnlockItem, some_locked ? 1 : 0);
    mn_item_enable_set(menu, 0, enabled ? 1 : 0);
    return answer(enabled);
}

uint8_t drc_dancer_voice_command_function_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    if (any_window_playing()) return 0;
    const target_type t = menu_target();
    if (!voice_enabled(t)) return 0;
    // The voices are appended once per run, at the first mode 0 call that finds the menu enabled;
    // a second pass would list them twice.
    static bool menu_built = false;
    const int16_t voices = tts_voices_count_get_f();
    if (mode == 0 && !menu_built) {
        for (int16_t v = 1; v <= voices; ++v) {
            TTS_VOICE_SPEC_TYPE spec{};
            TTS_VOICE_DESCRIPTION_TYPE description{};
            // A voice that cannot be read still gets an item, a dash. Leaving it out would shift
            // the later items and break the rule that item less 2 is the voice's number.
            if (tts_voice_get_by_index_f(v, &spec) && tts_voice_description_get_f(&spec, &description))
                mn_item_append(menu, description.name);
            else
                mn_item_append(menu, "-");
        }
        menu_built = true;
    }
    mn_menu_items_unmark_f(menu);
    // Items 1 and 2 stand for no voice; the voices follow. An item past the voices is
    // refused rather than read as a voice that does not exist.
    if (mode == 1 && (item < 3 || item - 2 > voices)) return 0;
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        if (!dancer) continue;
        if (mode == 1) {
            TTS_VOICE_SPEC_TYPE spec{};
            TTS_VOICE_DESCRIPTION_TYPE description{};
            // The dancer is given the voice's description, not its number. The last call answers
            // nonzero on an error, so here a true value means failure while the two before it fail
            // with false.
            if (!tts_voice_get_by_index_f(int16_t(item - 2), &spec) ||
                !tts_voice_description_get_f(&spec, &description) ||
                dr_dancer_voice_descrition_set_e(dancer, &description))
                return 0;
            mn_item_check(menu, item, 1);
            cm_commands_enable_handle();
        } else {
            TTS_VOICE_DESCRIPTION_TYPE description{};
            // Item 1 is marked for a dancer with no voice, and also when its voice's name is not
            // in the menu. A name found at item 1 or 2 is not taken for a voice, as the voices
            // begin at item 3.
            int16_t found = 1;
            if (dr_dancer_voice_descrition_get_f(dancer, &description) && description.name[0]) {
                const int16_t at = mn_menu_item_find_f(menu, description.name);
                if (at >= 3) found = at;
            }
            mn_item_check(menu, found, 1);
        }
    }
    return 1;
}

void drc_dancer_commands_install()
{
    // Pairs a function with the name its command-table entry is known by. The text must match that
    // entry, so renaming a function here does not mean changing its string.
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"dr_command_function_dancer_delete", dr_command_function_dancer_delete},
        {"dr_command_function_dancer_name_set", dr_command_function_dancer_name_set},
        {"dr_command_function_dancer_color_scheme_set", dr_command_function_dancer_color_scheme_set},
        {"dr_command_function_dancer_attributes_popup_menu_enable_handle",
         dr_command_function_dancer_attributes_popup_menu_enable_handle},
        {"drc_dancer_command_function_lock_f", drc_dancer_command_function_lock_f},
        {"drc_dancer_command_function_pin_to_floor", drc_dancer_command_function_pin_to_floor},
        {"drc_dancer_command_function_interp_mode_set_f", drc_dancer_command_function_interp_mode_set_f},
        {"drc_dancer_command_human_model_enable_handle_f", drc_dancer_command_human_model_enable_handle_f},
        {"drc_command_function_voice", drc_command_function_voice},
        {"dr_command_function_dancer_color_set", dr_command_function_dancer_color_set},
        {"dr_command_function_dancer_height_set", dr_command_function_dancer_height_set},
        {"drc_dancer_command_get_skeleton_info_from_file_f", drc_dancer_command_get_skeleton_info_from_file_f},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    // Menus need no names and are bound by number. One function stands behind line width, drawing
    // mode and colour and sorts them out by the menu number it is given.
    cm_menu_command_function_set(kMenuLineWidth, dr_dancer_menu_command_function_attributes_f);
    cm_menu_command_function_set(kMenuDrawingMode, dr_dancer_menu_command_function_attributes_f);
    cm_menu_command_function_set(kMenuUnlock, dr_dancer_menu_command_function_unlock_f);
    cm_menu_command_function_set(39, drc_dancer_voice_command_function_f);
    cm_menu_command_function_set(kMenuDancerColor, dr_dancer_menu_command_function_attributes_f);
    cm_menu_command_function_set(kMenuFigureType, dr_dancer_menu_command_function_figure_type_f);
    cm_menu_command_function_set(kMenuFigureNew, dr_dancer_menu_command_function_figure_new_f);
    // The menus' start-up sets the submenus' functions again from its hooks.
    mni_hooks.dancer_attributes = dr_dancer_menu_command_function_attributes_f;
    // Each hook has to name the same function as the binding above, or the menu would change its
    // behaviour once the start-up has run.
    mni_hooks.dancer_unlock = dr_dancer_menu_command_function_unlock_f;
    mni_hooks.dancer_voice = drc_dancer_voice_command_function_f;
    mni_hooks.dancer_figure_type = dr_dancer_menu_command_function_figure_type_f;
    mni_hooks.dancer_figure_new = dr_dancer_menu_command_function_figure_new_f;
}
