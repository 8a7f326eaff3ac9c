// The snap commands, done through the snap engine inside the dance edit bracket.
#include "snpc_snap_commands.h"

#include <cstdio>
#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "pf_preferences.h"
#include "sjm_skeleton_joint_maps.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "ut_events.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// Carries out the snap commands on the dancers selected in a window. Each command handler answers
// 255 for a mode above 1, says in mode 0 whether the command can run now, and does it in mode 1.
// Doing it means opening the edit bracket, preparing undo, changing the snap data with a fresh
// command stamp and closing the bracket, mostly through snap_edit. Where a command needs settings
// of its own, they generally start from the preferences, are overlaid with what the selected
// animation holds, and are then adjusted.
uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

// A negative window, or a number with no window object, gives -1, which is_dance then turns down.
int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == 0; }

int32_t dancers_of(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection ? dn_dance_selection_count_get_f(selection) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** first_dancer(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return dancers_of(selection) > 0 ? dn_dancer_hndl_get_f(dance, dn_dance_selection_dancer_id_get_f(selection, 0))
                                     : nullptr;
}

// The window's dance and selection; false when the window is over no dance.
bool target_get(int32_t window, int32_t* dance, DS_DANCE_SELECTION_TYPE_STRUCT*** selection)
{
    *dance = document_of(window);
    *selection = dn_dance_window_selection_get(window);
    // Only the dance decides the result; the selection may still be null or empty, which callers
    // catch through dancers_of or first_dancer.
    return is_dance(*dance);
}

} // namespace

// True means the edit bracket is open, and the caller must then close it with
// snpc_snap_command_end_f; after false there is nothing for the caller to close.
bool snpc_snap_command_begin_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (!de_dance_edit_begin_f(dance)) return false;
    if (!snp_snap_undo_setup_f(dance, selection, nullptr)) {
        // The preparation failed with its error pending: closing the bracket takes back
        // whatever it had done, and nothing is left to undo.
        de_dance_edit_end_f(dance, 0);
        return false;
    }
    de_dance_edit_undo_data_set(dance, selection, nullptr);
    return true;
}

// Windows and command states are refreshed only when the edit closed successfully; on failure the
// caller just gets false.
bool snpc_snap_command_end_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT**, int16_t command)
{
    if (!de_dance_edit_end_f(dance, command)) return false;
    dn_dance_windows_update(dance, -1, nullptr, nullptr, -1);
    cm_commands_enable_handle();
    return true;
}

// Stores the record as raw bytes. The readers accept only a block of exactly the struct's size, so
// after a change of that size older preferences are passed over and the defaults apply.
bool snpc_snap_info_default_set_f(SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    return pf_preferences_data_set_f(SNPC_PREFERENCE_SNAP, settings, int32_t(sizeof *settings)) > 0;
}

bool snpc_snap_info_default_get_f(SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    // Read into a separate record, so that settings receives only chosen fields and never a short
    // or missing block.
    SNP_SNAP_INFO_TYPE_STRUCT stored{};
    const bool found = pf_preferences_data_get_f(SNPC_PREFERENCE_SNAP, &stored, int32_t(sizeof stored)) ==
                       int32_t(sizeof stored);
    snp_snap_info_initialize(settings);
    if (!found) return true;
    // Only the option flags are remembered; what is snapped where starts afresh.
    settings->snap_location_x = stored.snap_location_x;
    settings->snap_location_y = stored.snap_location_y;
    settings->snap_location_z = stored.snap_location_z;
    settings->snap_rotate_x = stored.snap_rotate_x;
    settings->snap_rotate_y = stored.snap_rotate_y;
    settings->snap_rotate_z = stored.snap_rotate_z;
    settings->adjust_following_location_x = stored.adjust_following_location_x;
    settings->adjust_following_location_y = stored.adjust_following_location_y;
    settings->adjust_following_location_z = stored.adjust_following_location_z;
    settings->keyframes_only = stored.keyframes_only;
    return true;
}

// Unlike the plain default, a stored block is taken whole here, and then some parts are reset: the
// automatic flag, the axis position, the offset, the orientation and the anchor figure. The joint
// ids and option flags are kept from last time. Without a block of the right size, fresh settings
// are used, with both joints 0 and the y location switched on.
bool snpc_snap_to_figure_info_default_get_f(SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    SNP_SNAP_INFO_TYPE_STRUCT fresh{};
    snp_snap_info_initialize(&fresh);
    if (pf_preferences_data_get_f(SNPC_PREFERENCE_SNAP_TO_FIGURE, settings, int32_t(sizeof *settings)) !=
        int32_t(sizeof *settings)) {
        *settings = fresh;
        settings->joint_id = 0;
        settings->anchor_joint_id = 0;
        settings->snap_location_y = 1;
        return true;
    }
    settings->automatic = 0;
    settings->position_on_joint_axis = 0;
    settings->offset = fresh.offset;
    settings->orientation = fresh.orientation;
    settings->anchor_figure_id = -1;
    return true;
}

// Layers the settings: preferences first, then whatever the selected animation reports over them.
// A null selection leaves the preferences as they are. The anchor figure is cleared last, so one
// found in the animation does not carry over into a new snap.
bool snpc_snap_info_animation_default_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                            SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    snpc_snap_info_default_get_f(settings);
    if (selection) snp_snap_animation_snap_info_get_f(dance, selection, settings);
    settings->anchor_figure_id = -1;
    return true;
}

// Walks the selected dancers and has the joint map editor shown for skeletons that need mapping.
// False, from a missing human skeleton or an editor that returned false, tells the caller to stop
// before opening an edit. Maps are stored dancer by dancer, so if three need one and the third is
// cancelled, the first two are kept.
bool sncp_snap_joint_maps_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t human_joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    if (!human) return false;
    const int32_t count = dn_dancer_count_get_f(dance);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(dance, i);
        if (!dancer || !selection || !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), nullptr, nullptr))
            continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
        if (!skeleton || !jtm_joint_mapping_needed_f(skeleton, human)) continue;
        // A joint that already maps needs no question; holding Shift brings the editor up anyway,
        // so an existing map can be changed.
        if (snp_snap_human_joint_map_f(skeleton, human_joint) != -1 && !ut_shift_key_down_f()) continue;
        // The duplicate belongs to this loop: the editor works on it, the store call gets it if
        // accepted, and it must be disposed on both ways out.
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(human, skeleton);
        if (!map) continue;
        // Without an installed editor the map cannot be shown, and stays as it is.
        if (jts_hooks.joint_map_editor_do) {
            if (!jts_hooks.joint_map_editor_do(human, skeleton, map)) {
                dt_data_dispose(map);
                return false;
            }
            sjm_skeletons_joint_map_store_e(human, skeleton, map);
        }
        dt_data_dispose(map);
    }
    return true;
}

// Works on the window's range selection, not the one target_get fetches, and needs at least one
// dancer in it. No keys are set here; only the snap pass runs again.
uint8_t snpc_command_function_resnap_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t dance = document_of(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dw_dance_window_range_selection_get_f(window);
    if (!is_dance(dance) || dancers_of(selection) < 1) return 0;
    if (mode == 0) return 1;
    if (!snpc_snap_command_begin_f(dance, selection)) return 0;
    snp_snap_animation_snap_e(dance, selection, dc_document_command_stamp_next_get_f(dance));
    return answer(snpc_snap_command_end_f(dance, selection, command));
}

namespace {

// Runs one snap edit: begin, the work with the next stamp, end. Errors of the work stay
// pending, so ending takes the whole edit back.
uint8_t snap_edit(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t command,
                  bool (*work)(int32_t, DS_DANCE_SELECTION_TYPE_STRUCT**, int32_t, void*), void* context)
{
    if (!snpc_snap_command_begin_f(dance, selection)) return 0;
    // The work's return value is not used; returning false only leaves the lambda early. The stamp
    // is taken once, after the bracket has opened, so everything one command writes carries the
    // same stamp. The context may point at the caller's locals, since the work has finished before
    // this function returns.
    work(dance, selection, dc_document_command_stamp_next_get_f(dance), context);
    return answer(snpc_snap_command_end_f(dance, selection, command));
}

} // namespace

// Several dancers may be selected, but only the first is asked for an earlier snap, looking from
// the selection's start. What the query puts in found is not passed on to the edit.
uint8_t snpc_command_function_snap_to_previous_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = first_dancer(dance, selection);
    if (!dancer) return 0;
    SNP_SNAP_INFO_TYPE_STRUCT found{};
    if (snp_snap_figure_previous_get_f(dancer, dn_dance_selection_start_get_f(selection), &found) == -1) return 0;
    if (mode == 0) return 1;
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void*) {
                         return snp_snap_animation_same_as_previous_e(d, s, stamp);
                     },
                     nullptr);
}

uint8_t snpc_command_function_snap_to_next_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) != 1) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = first_dancer(dance, selection);
    if (!dancer) return 0;
    SNP_SNAP_INFO_TYPE_STRUCT found{};
    // The selection's end is exclusive: a range from 10 to 15 covers frames up to 14, so 14 is the
    // frame passed.
    if (snp_snap_figure_next_get_f(dancer, dn_dance_selection_end_get_f(selection) - 1, &found) == -1) return 0;
    if (mode == 0) return 1;
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void*) {
                         return snp_snap_animation_same_as_next_e(d, s, stamp);
                     },
                     nullptr);
}

// Takes the joint from a window that vw_view_window_find_f finds for the same dance. That window's
// first selected dancer has to be the one selected here, because the joint number is used with
// this dancer's skeleton.
uint8_t snpc_command_function_snap_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) != 1) return 0;
    const int32_t editor = vw_view_window_find_f(dance, 1, -2, 1);
    if (editor == -1) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_window_selection_get(editor);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = dw_dance_window_joints_selected_get_f(editor);
    if (dancers_of(shown) < 1 ||
        dn_dance_selection_dancer_id_get_f(shown, 0) != dn_dance_selection_dancer_id_get_f(selection, 0) || !joints)
        return 0;
    const int16_t joint = jts_joint_selected_get_f(joints);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = first_dancer(dance, selection);
    if (joint == -1 || !dancer) return 0;
    // The query also writes the command's text, so that it names the joint it would snap. Two
    // names of up to 255 characters, a space and the terminator take 512 of the 520 bytes.
    if (mode == 0) {
        char name[256] = {}, joint_name[256] = {}, text[520] = {};
        cm_command_name_get_f(command, name);
        skj_joint_name_get_e(dr_dancer_skeleton_get_f(dancer), joint, joint_name);
        std::snprintf(text, sizeof text, "%s %s", name, joint_name);
        cm_command_string_set(command, text);
        return 1;
    }
    // The lambda captures nothing, as it must to become a plain function pointer, so the dancer
    // and joint travel through this struct.
    struct context_type {
        DT_DATA_HEADER_TYPE_STRUCT** dancer;
        int16_t joint;
    } context{dancer, joint};
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void* c) {
                         const context_type& x = *static_cast<context_type*>(c);
                         SNP_SNAP_INFO_TYPE_STRUCT settings{};
                         snpc_snap_info_animation_default_get_f(d, s, &settings);
                         // Set after the defaults are read, since those may bring the joint of an
                         // existing snap.
                         settings.joint_id = x.joint;
                         if (!snp_snap_figure_snap_keys_set_f(x.dancer, dn_dance_selection_start_get_f(s),
                                                              dn_dance_selection_end_get_f(s), &settings, stamp))
                             return false;
                         // The keys go in first and the snap pass follows; if the keys could not
                         // be set, the pass is skipped.
                         return !snp_snap_animation_snap_e(d, s, stamp);
                     },
                     &context);
}

uint8_t snpc_command_function_auto_snap_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) < 1) return 0;
    if (mode == 0) return 1;
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void*) {
                         SNP_SNAP_INFO_TYPE_STRUCT settings{};
                         snpc_snap_info_animation_default_get_f(d, s, &settings);
                         if (!snp_snap_animation_auto_snap_f(d, s, &settings, stamp)) return false;
                         return !snp_snap_animation_snap_e(d, s, stamp);
                     },
                     nullptr);
}

// Serves four command numbers, each an on/off option. Mode 1 flips the flag, writes it to the
// animation and the preferences, and then runs on into the tick code that mode 0 uses. If
// keyframes_only is 0, command 237 makes it 1, and the tick is set from that same value without
// reading the animation again.
uint8_t snpc_command_function_options_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) < 1) return 0;
    SNP_SNAP_INFO_TYPE_STRUCT settings{};
    snpc_snap_info_animation_default_get_f(dance, selection, &settings);
    if (mode == 1) {
        if (!snpc_snap_command_begin_f(dance, selection)) return 0;
        const int32_t stamp = dc_document_command_stamp_next_get_f(dance);
        switch (command) {
        case 236:
            settings.snap_location_y = !settings.snap_location_y;
            snp_snap_animation_altitude_set_e(dance, selection, settings.snap_location_y, stamp);
            break;
        case 237:
            settings.keyframes_only = !settings.keyframes_only;
            snp_snap_animation_keyframes_only_set_e(dance, selection, settings.keyframes_only, stamp);
            break;
        case 238:
            // Each axis flips on its own, so settings that differ keep differing.
            settings.adjust_following_location_x = !settings.adjust_following_location_x;
            settings.adjust_following_location_z = !settings.adjust_following_location_z;
            snp_snap_animation_adjust_following_set_e(dance, selection, settings.adjust_following_location_x, stamp);
            break;
        case 249:
            settings.snap_location_x = !settings.snap_location_x;
            settings.snap_location_z = !settings.snap_location_z;
            snp_snap_animation_location_set_e(dance, selection, settings.snap_location_x, stamp);
            break;
        default: break;
        }
        // Makes this choice the starting point for later snaps. The whole record is stored, though
        // snpc_snap_info_default_get_f takes back only the option flags.
        snpc_snap_info_default_set_f(&settings);
        if (!snpc_snap_command_end_f(dance, selection, command)) return 0;
    }
    uint8_t tick = 0;
    switch (command) {
    case 236: tick = settings.snap_location_y; break;
    case 237: tick = settings.keyframes_only; break;
    // The commands that cover two axes show the x flag.
    case 238: tick = settings.adjust_following_location_x; break;
    case 249: tick = settings.snap_location_x; break;
    default: break;
    }
    cm_command_check_set(command, tick ? 1 : 0);
    return 1;
}

uint8_t snpc_command_function_snap_to_human_joint_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) < 1) return 0;
    struct choice_type {
        int16_t joint;
        float factor;
    };
    choice_type choice{};
    // The number is resolved before the mode is looked at, so an unlisted command is refused in
    // the query too. Commands 239 and 241 share joint 43 and differ only in the factor, 1.0
    // against 0.0, which later becomes position_on_joint_axis.
    switch (command) {
    case 239: choice = {43, 1.0f}; break;
    case 240: choice = {39, 1.0f}; break;
    case 241: choice = {43, 0.0f}; break;
    case 242: choice = {39, 0.0f}; break;
    case 243: choice = {42, 0.0f}; break;
    case 244: choice = {38, 0.0f}; break;
    case 245: choice = {18, 0.0f}; break;
    case 246: choice = {13, 0.0f}; break;
    default: return 0;
    }
    if (mode == 0) return 1;
    // Runs before the edit opens, so cancelling the joint map editor returns with no edit begun.
    if (!sncp_snap_joint_maps_get_f(dance, selection, choice.joint)) return 0;
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void* c) {
                         const choice_type& x = *static_cast<choice_type*>(c);
                         SNP_SNAP_INFO_TYPE_STRUCT settings{};
                         snpc_snap_info_animation_default_get_f(d, s, &settings);
                         settings.position_on_joint_axis = x.factor;
                         // A nonzero result means failure here, so the snap pass runs only after a
                         // zero.
                         if (snp_snap_animation_snap_to_human_joint_e(d, s, &settings, x.joint, stamp)) return false;
                         return !snp_snap_animation_snap_e(d, s, stamp);
                     },
                     &choice);
}

// Holds the dialog that the snap to figure command depends on. While snap_to_figure_dialog_do is
// null, that command answers 0 in both modes.
snpc_hooks_type snpc_hooks;

uint8_t snpc_command_function_snap_to_figure_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    int32_t dance = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    if (!target_get(window, &dance, &selection) || dancers_of(selection) < 1) return 0;
    if (!snpc_hooks.snap_to_figure_dialog_do) return 0;
    if (mode == 0) return 1;
    // Only the first selected dancer gets the new keys; the snap pass that follows is given the
    // whole selection.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = first_dancer(dance, selection);
    if (!dancer) return 0;
    // One record carries the settings from the dialog into the edit: the dialog gets its address,
    // and the lambda reads it once the bracket is open.
    struct context_type {
        DT_DATA_HEADER_TYPE_STRUCT** dancer;
        SNP_SNAP_INFO_TYPE_STRUCT settings;
    } context{dancer, {}};
    // Cancelled, or the dance has no other dancer: no edit.
    if (!snpc_hooks.snap_to_figure_dialog_do(dance, dancer, selection, &context.settings)) return 0;
    return snap_edit(dance, selection, command,
                     [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s, int32_t stamp, void* c) {
                         auto& x = *static_cast<context_type*>(c);
                         if (!snp_snap_figure_snap_keys_set_f(x.dancer, dn_dance_selection_start_get_f(s),
                                                              dn_dance_selection_end_get_f(s), &x.settings, stamp))
                             return false;
                         return !snp_snap_animation_snap_e(d, s, stamp);
                     },
                     &context);
}

// Registers the handlers under their names, not under command numbers. One function can stand for
// several numbers and tell them apart by its command argument, as the options handler does for
// 236, 237, 238 and 249. A new handler needs a row here to be registered.
void snpc_snap_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"snpc_command_function_resnap_f", snpc_command_function_resnap_f},
        {"snpc_command_function_snap_to_previous_f", snpc_command_function_snap_to_previous_f},
        {"snpc_command_function_snap_to_next_f", snpc_command_function_snap_to_next_f},
        {"snpc_command_function_snap_f", snpc_command_function_snap_f},
        {"snpc_command_function_auto_snap_f", snpc_command_function_auto_snap_f},
        {"snpc_command_function_options_f", snpc_command_function_options_f},
        {"snpc_command_function_snap_to_human_joint_f", snpc_command_function_snap_to_human_joint_f},
        {"snpc_command_function_snap_to_figure_f", snpc_command_function_snap_to_figure_f},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}
