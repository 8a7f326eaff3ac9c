// The dance windows' edit commands, done through the dance edit layer, the paste engine
// and the dance window protocol.
#include "dec_dance_edit_commands.h"

#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "deb_dance_enter_body.h"
#include "de_dance_edit.h"
#include "dep_dance_edit_paste.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "amf_animation_file.h"
#include "fm_files.h"
#include "dm_dialog_mgr.h"
#include "kye_key_transform.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjv_joints_values.h"
#include "snp_snap.h"
#include "sr_scrap.h"
#include "st_strings.h"
#include "ut_events.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "ve_view.h"
#include "wm_window_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"

namespace {

// Runs the dance windows' edit commands and writes poses into dancers as keys. A handler finds its
// document and selection, answers in mode 0 whether it is enabled, and in mode 1 edits, refreshes
// the windows and reports the result. Retrograde and paste run inside a begin and end bracket;
// clear, cut, insert and key frame take the next stamp beforehand and are settled afterwards, so
// that Undo finds one step. Cut and copy fill a private clipboard, which paste duplicates and
// wraps in a scratch document. Installing binds the handlers to their names.
constexpr int32_t kFlavorDance = int32_t(fourcc("DANC"));
constexpr int16_t kStringPasteSpecial = 17007;
constexpr int16_t kStringCopyWindow = 17032;
constexpr int16_t kAlertRateMismatch = 1260;
constexpr int16_t kMenuClearKinds = 25;
// A dance file that cannot be read for a paste: error 6 of class 9.
constexpr int32_t kErrorPasteFileUnreadable = 6;
constexpr int16_t kErrorClassPaste = EM_CLASS_DOCUMENT;
constexpr int32_t kStringPasteFailed = 16700;

// Owned here and replaced by Cut and Copy, which release the former record first. Null means there
// is no dance to paste.
DT_DATA_HEADER_TYPE_STRUCT** g_scrap = nullptr;
// The colour table of the first dancer copied. Copy fills it; after a Cut it is null.
DT_DATA_HEADER_TYPE_STRUCT** g_scrap_colors = nullptr;

constexpr int kRequestSlots = 8;
// Borrowed pointers: a request must stay alive until its token is released. Slots 0 to 7 answer to
// tokens 1 to 8, which leaves 0 to mean no request.
const DNC_DANCE_PASTE_REQUEST_TYPE* g_requests[kRequestSlots] = {};

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

constexpr int16_t kCommandWalk = 172;

int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == 0; }

DS_DANCE_SELECTION_TYPE_STRUCT** selection_of(int32_t window) { return dn_dance_window_selection_get(window); }

bool has_dancer(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection && dn_dance_selection_count_get_f(selection) > 0;
}

// A selection of at least one frame of at least one dancer.
bool has_frames(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // An insertion point, whose size is 0, fails this test, so Clear, Cut and Copy are disabled on
    // it.
    return has_dancer(selection) && dn_dance_selection_size_get_f(selection) >= 1;
}

DS_DANCE_SELECTION_TYPE_STRUCT** selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection ? dt_data_duplicate_f(selection) : nullptr;
}

void dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (record) dt_data_dispose(record);
}

// The six kinds Clear removes.
const int32_t kClearKinds[] = {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, DT_DATA_KIND_KEY_TURNS,
                               KY_DATA_KIND_HEIGHTS,         DT_DATA_KIND_DANCER_NOTES, SNP_DATA_KIND_SNAP};

int32_t clear_kind_of(int16_t command)
{
    switch (command) {
    case 95: return DT_DATA_KIND_KEY_BODY_ANGLES;
    case 96: return KY_DATA_KIND_LOCATIONS;
    case 97: return DT_DATA_KIND_KEY_TURNS;
    case 98: return KY_DATA_KIND_HEIGHTS;
    case 99: return DT_DATA_KIND_DANCER_NOTES;
    case 235:
    case 255: return SNP_DATA_KIND_SNAP;
    default: return 0;  // 16, 94: every kind
    }
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** clear_array_create(int16_t command)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 0, 0);
    if (!array) return nullptr;
    const int32_t only = clear_kind_of(command);
    // All six kinds get an entry, switched on or off. Command 96 sets locations to 1 and the other
    // five to 0; commands 16 and 94 set all six to 1.
    for (int32_t kind : kClearKinds)
        if (ac_data_active_set_e(array, kind, only == 0 || only == kind ? 1 : 0)) {
            dt_data_dispose(array);
            return nullptr;
        }
    return array;
}

void scrap_release()
{
    dispose(g_scrap);
    // Nulled at once, so releasing twice does no harm and paste sees an empty clipboard.
    g_scrap = nullptr;
    dispose(g_scrap_colors);
    g_scrap_colors = nullptr;
}

// The clipboard's 'DANC' flavour of another program is never read as a record: its
// bytes have no layout this program can check, so the flavour is ignored.
bool scrap_has_dance() { return g_scrap != nullptr; }

// Shows the joint-map editor between two skeletons when the hook is installed; without
// an editor the map is taken as it is. With the two dancers the editor can play the
// source dancer. True: go on with the map.
bool map_editor_run(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                    JTM_JOINTS_MAPS_TYPE_STRUCT** map, bool* edited,
                    DT_DATA_HEADER_TYPE_STRUCT** source_dancer = nullptr,
                    DT_DATA_HEADER_TYPE_STRUCT** destination_dancer = nullptr)
{
    *edited = false;
    // The editor that can play the dancers needs both of them and its own hook; otherwise the
    // plain skeleton editor below is tried.
    if (source_dancer && destination_dancer && jts_hooks.joint_map_editor_dancers_do) {
        if (!jts_hooks.joint_map_editor_dancers_do(source_dancer, destination_dancer, map)) return false;
        *edited = true;
        return true;
    }
    // Without a hook the answer is to go on, with edited still false, so callers do not store the
    // unchanged map.
    if (!jts_hooks.joint_map_editor_do) return true;
    if (!jts_hooks.joint_map_editor_do(source, destination, map)) return false;
    *edited = true;
    return true;
}

// The edits that record their own stamp (clear, delete, insert, key frame) run outside
// an edit bracket: a bracket's end would record the stamp after theirs, leaving nothing
// for Undo to take back. One that ends with an error pending is taken back here, so
// that nothing of it stays and nothing is left to undo. True when it succeeded.
bool self_recorded_edit_settle(int32_t document, int32_t stamp, int16_t command)
{
    if (!em_error_occurred_f()) {
        // The command is recorded only after a success, because the Undo menu text is taken from
        // the document's last command.
        dc_document_command_set(document, command);
        return true;
    }
    // Insert and key frame take themselves back and leave their stamp unrecorded; clear
    // and delete record it even with an error pending. Then the rollback, which takes
    // back the next stamp, must find this edit's stamp there again.
    if (dc_document_command_stamp_last_get_f(document) == stamp) {
        // If stamp 12 was recorded, the last stamp goes back to 11. The next stamp is then 12
        // again, which is the one the rollback takes back.
        dc_document_undo_set(document, stamp - 1);
        de_dance_edit_failed(document);
    }
    return false;
}

// Puts a picture of the window's first view item on the desktop clipboard.
void window_picture_put(int32_t window)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(window);
    vs_view_item_to_scrap_e(w ? w->child_find_f(0) : nullptr);
}

// The window's Undo menu text follows the document's last command.
void undo_text_set(int32_t document) { dc_document_undo_command_name_set(int16_t(document)); }

} // namespace

dnc_hooks_type dnc_hooks;

int32_t dnc_dance_paste_request_register_f(const DNC_DANCE_PASTE_REQUEST_TYPE* request)
{
    if (!request) return 0;
    // Takes the first free slot. The answer is 0 when all eight are in use, and paste reads that 0
    // as no request.
    for (int i = 0; i < kRequestSlots; ++i)
        if (!g_requests[i]) {
            g_requests[i] = request;
            return i + 1;
        }
    return 0;
}

void dnc_dance_paste_request_release(int32_t token)
{
    // Tokens out of range are ignored, so releasing the 0 of a failed registration does nothing.
    if (token >= 1 && token <= kRequestSlots) g_requests[token - 1] = nullptr;
}

// The clipboard keeps ownership: callers must not dispose of the record, and the pointer ends with
// the next Cut, Copy or release.
DT_DATA_HEADER_TYPE_STRUCT** dnc_dance_scrap_get_f() { return g_scrap; }
DT_DATA_HEADER_TYPE_STRUCT** dnc_dance_scrap_joint_color_map_get_f() { return g_scrap_colors; }
void dnc_dance_scrap_release() { scrap_release(); }

// ---- undo ----

uint8_t dn_command_function_dance_undo(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    // The menu text is set before the mode is looked at, so merely asking whether Undo is enabled
    // also refreshes its name.
    undo_text_set(document);
    const bool enabled = dc_document_undo_state_get_f(document) != DC_UNDO_STATE_NONE;
    if (mode == 0 || !enabled) return answer(enabled);
    // Read before the undo runs, because the test for a retrograde below needs the command that is
    // being taken back.
    const int16_t last = dc_document_command_get_f(document);
    if (!de_dance_edit_undo(document)) {
        // Copied before the window's selection is replaced, so that it can become the selection
        // for the next undo.
        DS_DANCE_SELECTION_TYPE_STRUCT** former = selection_copy(selection_of(window));
        DS_DANCE_SELECTION_TYPE_STRUCT** saved = de_dance_edit_undo_selection_get_f(document);
        if (saved) dn_dance_window_selection_set(window, saved);
        cm_commands_enable_handle();
        // The next undo restores the selection this one replaced, except after a
        // retrograde, which reverses over its own saved range.
        if (last != DE_COMMAND_RETROGRADE && former) {
            DS_DANCE_SELECTION_TYPE_STRUCT** undo = de_dance_edit_undo_selection_get_f(document);
            if (undo) dt_data_copy_e(former, undo);
        }
        dispose(former);
    }
    dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    undo_text_set(document);
    return 1;
}

// ---- clear, cut, copy ----

uint8_t dn_command_function_dance_clear(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    // Handled before the dance test returns, so that a window of another kind also takes the
    // submenu off.
    if (command == 16 && mode == 0) {
        // The clear kinds hang on Clear only over a dance.
        cm_command_submenu_set(16, is_dance(document) ? kMenuClearKinds : 0);
    }
    if (!is_dance(document)) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_frames(selection)) return 0;
    if (mode == 0) return 1;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** array = clear_array_create(command);
    if (!array) return 0;
    // Taken before the edit, because clearing records its own stamp. The settle step compares this
    // number with the last recorded one to see whether a rollback is due.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    de_dance_edit_clear(document, selection, array);
    const bool done = self_recorded_edit_settle(document, stamp, command);
    // The array of kinds is also what limits the redraw, so it is disposed of only after this
    // call.
    dn_dance_windows_update_minimal(document, -1, selection, selection, -1, array);
    dt_data_dispose(array);
    cm_commands_enable_handle();
    return answer(done);
}

uint8_t dn_command_function_dance_cut(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_frames(selection)) return 0;
    if (mode == 0) return 1;
    // Both clipboards are emptied before the cut is tried, so a cut that fails leaves nothing to
    // paste.
    sr_scrap_zero();
    scrap_release();
    // The cut may change the window's selection. The update below gets this copy as the former one
    // and the window's present selection as the new one.
    DS_DANCE_SELECTION_TYPE_STRUCT** before = selection_copy(selection);
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    g_scrap = de_dance_edit_cut_f(document, selection, dn_dance_window_data_active_get(window));
    bool done = false;
    if (g_scrap) {
        done = self_recorded_edit_settle(document, stamp, command);
    } else {
        em_error_count_set(0);  // the copy failed before anything was deleted
    }
    cm_commands_enable_handle();
    dn_dance_windows_update_minimal(document, -1, before, selection_of(window), -1, nullptr);
    dispose(before);
    // Needs both parts: the frames were kept on the clipboard, and their removal ended without an
    // error.
    return answer(done && g_scrap);
}

uint8_t dn_command_function_dance_copy_real_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_frames(selection)) return 0;
    if (mode == 0) return 1;
    // Remembered so that errors pending from before this copy survive the clean-up below.
    const int16_t errors = em_error_count_get_f();
    sr_scrap_zero();
    scrap_release();
    // The colours come from the first selected dancer alone, however many dancers are copied.
    DT_DATA_HEADER_TYPE_STRUCT** first = dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0));
    DT_DATA_HEADER_TYPE_STRUCT** colors = first ? dt_data_field_hndl_get_f(first, DR_DATA_KIND_COLOR_TABLE) : nullptr;
    if (colors) g_scrap_colors = dt_data_duplicate_f(colors);
    g_scrap = de_dance_edit_copy_f(document, selection, dn_dance_window_data_active_get(window));
    // The picture is skipped when an error is pending, including one from before this command.
    if (g_scrap && !em_error_occurred_f()) window_picture_put(window);
    // Errors of building the clipboard or the picture are dropped: what was built stays.
    if (em_error_count_get_f() > errors) em_error_count_set(errors);
    cm_commands_enable_handle();
    return answer(g_scrap != nullptr);
}

uint8_t dn_command_function_dance_copy(int16_t command, intptr_t parameter, int32_t window, char mode)
{
    if (mode > 1) return 255;
    // Asked in mode 0 even when running, since the answer decides between copying frames and
    // copying the window's picture.
    const uint8_t result = dn_command_function_dance_copy_real_f(command, parameter, window, 0);
    if (result == 1) {
        char name[256] = {};
        cm_command_name_get_f(command, name);
        // Puts the command's own name back, which the branch for a missing selection may have
        // replaced.
        cm_command_string_set(command, name);
        return mode == 1 ? dn_command_function_dance_copy_real_f(command, parameter, window, 1) : 1;
    }
    char text[256] = {};
    st_string_get_f(text, kStringCopyWindow);
    cm_command_string_set(command, text);
    // Nothing to copy: the window's picture alone goes on the desktop clipboard.
    if (mode == 1) {
        // The private dance clipboard is left alone here, so frames copied earlier can still be
        // pasted after a picture was copied.
        sr_scrap_zero();
        window_picture_put(window);
    }
    // The command is enabled even without frames, because a picture can be copied instead.
    return 1;
}

// ---- paste ----

bool dnc_paste_params_verify_f(int32_t target, DS_DANCE_SELECTION_TYPE_STRUCT** target_selection, int32_t source,
                               DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                               psp_paste_param_dir_type** parameters, bool ask)
{
    PSP_PASTE_PARAM_TYPE_STRUCT** record = parameters ? psp_paste_params_get_f(parameters) : nullptr;
    if (!record) return false;
    PSP_PASTE_PARAM_TYPE_STRUCT& p = **record;
    // A paste limited to joints or to a group, with frames on both sides, adjusts both timing and
    // clipboard without asking. The cast makes a stored -1 equal to 255, the value for no group.
    if ((p.selected_joints_only || uint8_t(p.group_selection) != 255) && target_selection && source_selection &&
        dn_dance_selection_size_get_f(target_selection) > 0 && dn_dance_selection_size_get_f(source_selection) > 0) {
        p.adjust_timing = 1;
        p.adjust_clipboard = 1;
        return true;
    }
    if (!p.adjust_timing) return true;
    const float t = float(dn_dance_frame_rate_get_f(target));
    const float s = float(dn_dance_frame_rate_get_f(source));
    // The target's rate over the source's: 15 over 30 gives 0.5 and goes on to the check below,
    // while 30 over 15 gives 2 and is accepted at once. Equal rates, or a source rate of 1, count
    // as 1.
    const float g = (s == 1.0f || s == t) ? 1.0f : t / s;
    if (g >= 1.0f) return true;
    if (p.adjust_clipboard && source_selection) {
        int32_t start = 0, end = 0;
        dn_dance_selection_get_f(source_selection, 0, &start, &end);
        const DT_SELECTION_TYPE_STRUCT range{start, end, 0, 0};
        const int32_t count = dn_dancer_count_get_f(source);
        // The first dancer whose keys cannot be compressed clears the setting, which also ends the
        // loop. If all of them pass, no question is needed.
        for (int32_t i = 0; i < count && p.adjust_clipboard; ++i)
            if (!kye_key_frame_selection_compress_f(dn_dancer_hndl_indexed_get_f(source, i), 0, &range, nullptr, g,
                                                    true))
                p.adjust_clipboard = 0;
        if (p.adjust_clipboard) return true;
    }
    // A quiet paste, or one where either rate is 1, gets no alert: it goes on with the timing left
    // as it is.
    if (!ask || t == 1.0f || s == 1.0f) {
        p.adjust_timing = 0;
        return true;
    }
    // Button 2 cancels the paste, button 3 pastes without adjusting the timing, and any other
    // button keeps the adjustment.
    switch (dm_caution_alert_do_f(kAlertRateMismatch)) {
    case 2: return false;
    case 3: p.adjust_timing = 0; return true;
    default: return true;
    }
}

bool dnc_joint_maps_get_f(int32_t target, DS_DANCE_SELECTION_TYPE_STRUCT** target_selection, int32_t source,
                          DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, int16_t mode,
                          psp_paste_param_dir_type** parameters)
{
    const int32_t targets = dn_dancer_count_get_f(target);
    const int32_t sources = dn_dancer_count_get_f(source);
    int32_t i = 0;
    // Source dancers are reused in turn: five targets and two sources pair as 0, 1, 0, 1, 0. The
    // source index also advances past targets that are skipped, so a target's partner depends on
    // its place in the dance and not on the selection.
    for (int32_t j = 0; j < targets && sources > 0; ++j, i = (i + 1) % sources) {
        DT_DATA_HEADER_TYPE_STRUCT** to = dn_dancer_hndl_indexed_get_f(target, j);
        DT_DATA_HEADER_TYPE_STRUCT** from = dn_dancer_hndl_indexed_get_f(source, i);
        if (!to || !from || !target_selection || !dn_dance_selection_get_f(target_selection, dr_dancer_id_get_f(to),
                                                                           nullptr, nullptr))
            continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** to_skeleton = dr_dancer_skeleton_get_f(to);
        DT_DATA_DIRECTORY_TYPE_STRUCT** from_skeleton = dr_dancer_skeleton_get_f(from);
        if (!to_skeleton || !from_skeleton || !jtm_joint_mapping_needed_f(from_skeleton, to_skeleton)) continue;
        int32_t frame = 0;
        if (source_selection) dn_dance_selection_get_f(source_selection, dr_dancer_id_get_f(from), &frame, nullptr);
        // The pose is read just to learn whether the source dancer has one at that frame; without
        // one, no map is prepared for the pair.
        DT_DATA_HEADER_TYPE_STRUCT** pose = dr_dancer_frame_joints_values_get_f(from, frame);
        if (!pose) continue;
        dt_data_dispose(pose);
        // This is a copy owned by the loop. Changes made in the editor reach the stored maps only
        // through the store call below.
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(from_skeleton, to_skeleton);
        if (!map) return false;
        bool show = false;
        switch (mode) {
        // Mode 0 shows the editor for Shift or when the map itself asks for it, mode 1 for any
        // differing pair, and mode 3 only when no map is found for the two skeletons. Other modes
        // use the best map silently.
        case 0: show = ut_shift_key_down_f() || jtm_joint_map_show_editor_get_f(map); break;
        case 1: show = true; break;
        case 3: show = sjm_skeleton_joint_map_find_f(from_skeleton, to_skeleton, 0) == nullptr; break;
        default: break;
        }
        if (show) {
            bool edited = false;
            if (!map_editor_run(from_skeleton, to_skeleton, map, &edited, from, to)) {
                dt_data_dispose(map);
                // Cancelling refuses the whole paste, yet maps stored for earlier pairs in this
                // loop remain stored.
                return false;
            }
            if (edited) sjm_skeletons_joint_map_store_e(from_skeleton, to_skeleton, map);
        }
        dt_data_dispose(map);
    }
    PSP_PASTE_PARAM_TYPE_STRUCT** record = parameters ? psp_paste_params_get_f(parameters) : nullptr;
    // With a group chosen, its mapping runs for the skeletons of the selected targets after the
    // joint maps are settled. Its result does not affect the answer.
    if (record && uint8_t((*record)->group_selection) != 255)
        for (int32_t j = 0; j < targets; ++j) {
            DT_DATA_HEADER_TYPE_STRUCT** to = dn_dancer_hndl_indexed_get_f(target, j);
            if (to && target_selection &&
                dn_dance_selection_get_f(target_selection, dr_dancer_id_get_f(to), nullptr, nullptr))
                grs_group_selection_map_f(grs_group_selection_id_type((*record)->group_selection),
                                          dr_dancer_skeleton_get_f(to));
        }
    return true;
}

void dnc_dance_paste_notes_add(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, const char* text)
{
    // A clipboard paste arrives with empty text, as only a file supplies a name, so it adds no
    // notes.
    if (!text || !*text || !selection) return;
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        int32_t start = 0, end = 0;
        if (!dancer || !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end)) continue;
        de_dancer_range_notes_add(dancer, text, start, end, 0);
        // Stops at the first pending error; dancers handled before it keep their notes.
        if (em_error_count_get_f() > 0) return;
    }
}

void dnc_dance_convert_stance_names_to_notes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // Only the dance's first dancer is looked at, and only within its own selected range.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
    if (!dancer || !selection) return;
    DT_DATA_HEADER_TYPE_STRUCT** names = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_STANCE_NAME_ARRAY);
    int32_t start = 0, end = 0;
    if (!names || !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end)) return;
    const int32_t size = dt_data_element_size_get_f(names);
    const int32_t header = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
    // Elements no larger than their header have no room for a name.
    if (size <= header) return;
    const int32_t count = dt_data_element_count_get_f(names);
    for (int32_t frame = start; frame < end; ++frame)
        for (int32_t k = 0; k < count; ++k) {
            // Just the header is read first. The name is fetched only for a live element whose id
            // is the frame sought.
            DT_ELEMENT_HEADER_TYPE_STRUCT element{};
            if (!dt_data_element_get_partial_f(names, &element, k, int16_t(header), 0) || element.id != frame ||
                element.deleted_stamp != 0)
                continue;
            char text[257] = {};
            // With 40 bytes after the header, 40 are read; with 300, 256 are read. The array is
            // zeroed and has 257 bytes, so the text ends with a zero in both cases.
            const int32_t length = size - header < 256 ? size - header : 256;
            dt_data_element_get_partial_f(names, text, k, int16_t(length), int16_t(header));
            drf_dancer_frame_note_set_e(dancer, frame, text, 1, 0);
            // One name per frame: the first live element wins and later ones for the same frame
            // are ignored.
            break;
        }
}

void dnc_update_all_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** after,
                      DS_DANCE_SELECTION_TYPE_STRUCT** before, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection)
{
    de_dance_edit_number_of_frames_update_f(document);
    // Without a dancer selected beforehand there is no former range to compare, so all windows are
    // redrawn and told that the number of dancers may have changed. The record of the last paste
    // is then left as it was.
    if (!has_dancer(before)) {
        dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
        dc_document_changed_set(document);
        dn_dancer_count_change_handle(document);
        return;
    }
    dn_dance_windows_update_minimal(document, -1, before, after, -1, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    if (!dance || !source_selection) return;
    // The dance keeps the frames of the last paste (Select Last Paste reads them).
    DT_DATA_HEADER_TYPE_STRUCT** pasted = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_SELECTION);
    // The record is added on the first paste that needs it and reused afterwards.
    if (!pasted) pasted = dt_data_element_add_if_not_found_f(dance, DT_DATA_KIND_DANCE_SELECTION);
    if (!pasted) return;
    dep_frames_pasted_selection_get(before, source_selection, pasted);
    (void)window;
}

namespace {

// The source of a paste: a dance file's copy or the clipboard's duplicate; null with an
// error pending or when there is nothing to paste.
DT_DATA_HEADER_TYPE_STRUCT** paste_source_get(const DNC_DANCE_PASTE_REQUEST_TYPE* request,
                                              DS_DANCE_SELECTION_TYPE_STRUCT*** source_selection, std::string* notes)
{
    if (request && request->file) {
        const int32_t file_document = amf_animation_file_read_f(request->file, 1, 1);
        // A file that opened as some other kind of document is closed again before the error is
        // reported, so it does not stay open.
        if (file_document < 0 || !is_dance(file_document)) {
            if (file_document >= 0) dc_document_dispose(file_document);
            em_error_report(kErrorPasteFileUnreadable, kErrorClassPaste);
            return nullptr;
        }
        // A selection given with the request is kept. Otherwise one over all dancers and frames is
        // made and handed back through the pointer, and the caller has to dispose of it, even when
        // this function returns null.
        if (!*source_selection) {
            *source_selection = dn_dance_selection_create_f();
            if (*source_selection) {
                dn_dance_select_all_dancers_e(*source_selection, file_document, 0, 1);
                dn_dance_select_all_frames_f(*source_selection, file_document);
            }
        }
        DT_DATA_HEADER_TYPE_STRUCT** copy =
            *source_selection ? de_dance_edit_copy_f(file_document, *source_selection, nullptr) : nullptr;
        char name[256] = {};
        fmi_file_identifier_name_get_f(request->file, name, sizeof name);
        *notes = name;
        // Closed after the copy was made, so the file's document does not outlive this function
        // and the caller gets a record of its own.
        dc_document_dispose(file_document);
        return copy;
    }
    if (em_error_count_get_f() > 0) return nullptr;
    // The clipboard itself is not handed out: the paste writes notes into its source, and the same
    // frames must be ready to be pasted again.
    DT_DATA_HEADER_TYPE_STRUCT** copy = g_scrap ? dt_data_duplicate_f(g_scrap) : nullptr;
    // A duplicate's dancers come without figures; the clipboard's own were bound.
    if (copy && dn_dance_figures_bind_e(copy, false)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

uint8_t dn_command_function_dance_paste(int16_t command, intptr_t parameter, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (command == 100 && mode == 0) {
        char text[256] = {};
        st_string_get_f(text, kStringPasteSpecial);
        cm_command_string_set(command, text);
    }
    // Paste special asks for its parameters in a dialog; without one it cannot run.
    const bool special = command == 100 || command == 184;
    // Checked before the document, so the two special commands are disabled in any window while no
    // dialog is installed.
    if (special && !dnc_hooks.paste_special_dialog_do) return 0;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    const DNC_DANCE_PASTE_REQUEST_TYPE* request = nullptr;
    // The parameter is a token from the registration. Anything outside 1 to 8 is treated as an
    // ordinary paste from the clipboard.
    if (parameter >= 1 && parameter <= kRequestSlots) request = g_requests[parameter - 1];
    DS_DANCE_SELECTION_TYPE_STRUCT** target =
        request && request->target_selection ? request->target_selection : selection_of(window);
    if (!target) return 0;
    // These two commands read the clipboard, so they need something on it. Other paste commands
    // may get their frames from a request's file.
    if ((command == 15 || command == 100) && !scrap_has_dance()) return 0;
    if (command == 100 && !has_dancer(target)) return 0;
    if (mode == 0) return 1;

    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection = nullptr;
    // A reference is added because the clean-up disposes of the source selection in the same way
    // whether it was borrowed or made here.
    if (request && request->source_selection)
        source_selection = dt_data_reference_add_f(request->source_selection, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    // A paste without a request may ask questions; a request can switch them off.
    const bool ask = !request || request->quiet == 0;
    std::string notes;
    DT_DATA_HEADER_TYPE_STRUCT** source = paste_source_get(request, &source_selection, &notes);
    if (!source) {
        dispose(source_selection);
        cm_commands_enable_handle();
        return 0;
    }
    // The paste engine expects its source as a document, so the record is placed in a temporary
    // one.
    int32_t scratch = dc_document_allocate_f(DC_DOCUMENT_KIND_GENERIC);
    if (scratch < 0) {
        dt_data_dispose(source);
        dispose(source_selection);
        return 0;
    }
    dc_document_data_hndl_set(scratch, dt_data_mm_hndl(source));
    // Clipboard frames usually come without a separate selection; the one stored inside the record
    // is used then.
    if (!source_selection) {
        DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_field_hndl_get_f(source, DT_DATA_KIND_DANCE_SELECTION);
        if (own) source_selection = dt_data_reference_add_f(own, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    }
    psp_paste_param_dir_type** chosen = nullptr;
    // An ordinary paste takes the request's parameters or the defaults. A special paste lets the
    // dialog work on the previous ones, and if it is cancelled chosen stays null, which skips the
    // paste but still runs the clean-up.
    if (!special)
        chosen = request && request->parameters ? request->parameters : psp_default_params_get_f();
    else if (psp_paste_param_dir_type** previous = psp_previous_params_get_f();
             previous && dnc_hooks.paste_special_dialog_do(document, target, scratch, source_selection, previous, source))
        chosen = previous;
    // The steps below alter the parameters, for instance the timing flags. Working on a copy keeps
    // the defaults, the remembered settings and the request as they were.
    psp_paste_param_dir_type** parameters = chosen ? dt_data_duplicate_f(chosen) : nullptr;
    bool done = false;
    if (parameters && source_selection && dn_dance_selection_size_get_f(source_selection) != 0) {
        dep_paste_params_fix(parameters);
        PSP_PASTE_PARAM_TYPE_STRUCT** p = psp_paste_params_get_f(parameters);
        // The rate question comes first, so a paste cancelled there does not bring up joint maps.
        // A quiet paste skips the maps altogether.
        if (p && dnc_paste_params_verify_f(document, target, scratch, source_selection, parameters, ask) &&
            (!ask || dnc_joint_maps_get_f(document, target, scratch, source_selection,
                                          (*p)->always_show_joint_maps ? 1 : 0, parameters))) {
            // Notes go into the scratch source before the paste, so that they can travel with the
            // frames and the target is untouched until the edit bracket opens.
            if (!(*p)->don_t_comment) dnc_dance_paste_notes_add(scratch, source_selection, notes.c_str());
            dnc_dance_convert_stance_names_to_notes(scratch, source_selection);
            // The paste may change the target selection, and the update needs the ranges from
            // before and after.
            DS_DANCE_SELECTION_TYPE_STRUCT** before = selection_copy(target);
            if (de_dance_edit_begin_f(document)) {
                if (dep_dance_edit_paste_f(document, target, scratch, source_selection, parameters))
                    dnc_update_all_f(document, window, target, before, source_selection);
                else if (!em_error_occurred_f())
                    // Refused without an error of its own: the bracket is closed as a
                    // failure, so no empty command is left to undo.
                    em_error_report_with_string_resource(kStringPasteFailed);
                // Reached after a refused paste too, because a begun bracket has to be closed; the
                // error reported above makes that end count as a failure.
                done = de_dance_edit_end_f(document, command);
            }
            dispose(before);
        }
    }
    cm_commands_enable_handle();
    // The scratch document lets go of the source record before it goes.
    dc_document_data_hndl_set(scratch, nullptr);
    dc_document_dispose(scratch);
    dt_data_dispose(source);
    dispose(source_selection);
    dispose(parameters);
    return answer(done);
}

// ---- key edits ----

uint8_t de_command_function_dance_edit_retrograde(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    // Enabled over any dance; whether a dancer is selected is tested only when the command runs.
    if (mode == 0) return 1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_dancer(selection)) return 0;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = dn_dance_window_data_active_get(window);
    bool done = false;
    // If the bracket cannot be opened, nothing is reversed and the answer is 0.
    if (de_dance_edit_begin_f(document)) {
        de_dance_edit_retrograde_e(document, selection, active);
        done = de_dance_edit_end_f(document, command);
    }
    dn_dance_windows_update_minimal(document, -1, selection, selection, -1, active);
    cm_commands_enable_handle();
    return answer(done);
}

uint8_t de_command_function_dance_key_frame(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (document < 0) return 0;
    if (mode == 0) return 1;
    if (!is_dance(document)) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_dancer(selection)) return 0;
    // -1 is passed on for any command outside 139 to 142, which name one kind of key each.
    int32_t kind = -1;
    switch (command) {
    case 139: kind = DT_DATA_KIND_KEY_BODY_ANGLES; break;
    case 140: kind = KY_DATA_KIND_LOCATIONS; break;
    case 141: kind = KY_DATA_KIND_HEIGHTS; break;
    case 142: kind = DT_DATA_KIND_KEY_TURNS; break;
    default: break;
    }
    // Remembered for the settle step: a key frame edit that failed leaves this stamp unrecorded,
    // and then no second rollback may run.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    de_dance_edit_key_frame_e(document, selection, kind);
    const bool done = self_recorded_edit_settle(document, stamp, command);
    dn_dance_windows_update_minimal(document, -1, selection, selection, -1, nullptr);
    cm_commands_enable_handle();
    return answer(done);
}

uint8_t de_dance_edit_command_function_insert(int16_t command, intptr_t parameter, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    if (!is_dance(document)) return 0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_of(window);
    if (!has_dancer(selection)) return 0;
    if (mode == 0) return 1;
    // With Shift the command is Walk, with the same arguments.
    if (ut_shift_key_down_f()) return cm_command_do_f(kCommandWalk, parameter, window, mode);
    const int32_t size = dn_dance_selection_size_get_f(selection);
    // A range of 12 frames inserts 12, and an insertion point inserts a single frame.
    const int32_t frames = size > 0 ? size : 1;
    // The insertion may change the selection, so the windows are given its former ranges as well.
    DS_DANCE_SELECTION_TYPE_STRUCT** before = selection_copy(selection);
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    de_dance_edit_insert_f(document, selection, frames, dn_dance_window_data_active_get(window));
    const bool done = self_recorded_edit_settle(document, stamp, command);
    dn_dance_windows_update_minimal(document, -1, before, selection, -1, nullptr);
    dispose(before);
    de_dance_edit_number_of_frames_update_f(document);
    cm_commands_enable_handle();
    return answer(done);
}

// ---- pose assume ----

bool dr_dancer_key_frame_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t stamp,
                                  SJV_JOINTS_VALUES_TYPE_STRUCT** pose, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                  const void* root_point)
{
    // With nothing to write, the answer just tells whether an error is pending, which may come
    // from an earlier step.
    if (!dancer || !pose) return em_error_count_get_f() > 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** from = sjv_skeleton_hndl_get_f(pose);
    DT_DATA_DIRECTORY_TYPE_STRUCT** to = dr_dancer_skeleton_get_f(dancer);
    SJV_JOINTS_VALUES_TYPE_STRUCT** written = pose;
    SJV_JOINTS_VALUES_TYPE_STRUCT** mapped = nullptr;
    // The pose may belong to another skeleton. Where the two differ, its values have to be carried
    // over to the dancer's joints before a key is written.
    if (from && to && jtm_joint_mapping_needed_f(from, to)) {
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(from, to);
        if (!map) return em_error_count_get_f() > 0;
        if (ut_shift_key_down_f() || jtm_joint_map_show_editor_get_f(map)) {
            bool edited = false;
            if (!map_editor_run(from, to, map, &edited)) {
                dt_data_dispose(map);
                return em_error_count_get_f() > 0;  // cancelled: nothing written
            }
            if (edited) sjm_skeletons_joint_map_store_e(from, to, map);
        }
        // The mapping starts from the dancer's own pose at this frame, and the values of the given
        // pose are then written into it.
        mapped = dr_dancer_frame_joints_values_get_f(dancer, frame);
        if (mapped) {
            jtm_joints_values_map(map, pose, mapped, joints);
            written = mapped;
        }
        dt_data_dispose(map);
    }
    const bool failed = ky_key_frame_assume_e(dancer, frame, stamp, written, joints, root_point);
    // Null unless a mapped pose was made; the caller's pose is not disposed of here.
    dispose(mapped);
    return failed;
}

bool dn_dance_frame_assume_e(int32_t document, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool,
                             SJV_JOINTS_VALUES_TYPE_STRUCT** pose, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                             const void* root_point)
{
    if (!selection || !pose) return em_error_count_get_f() > 0;
    // One stamp serves all the dancers written below, so a single Undo takes the whole pose back.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const int32_t count = dn_dancer_count_get_f(document);
    bool any = false, last_point = false;
    for (int32_t i = 0; i < count && em_error_count_get_f() == 0; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        int32_t start = 0, end = 0;
        if (!dancer || !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end)) continue;
        // Start equal to end is an insertion point. It has no frame to hold the key, so one frame
        // is inserted there first. The flag keeps the value of the last dancer handled.
        last_point = start == end;
        if (last_point) {
            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** every = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 0, 0);
            if (!every) break;
            const DT_SELECTION_TYPE_STRUCT point{start, start, 0, 0};
            ky_key_frame_selection_insert_e(dancer, stamp, &point, 1, every);
            dt_data_dispose(every);
        }
        // The pose goes to the dancer's start frame alone, even when the range is longer.
        dr_dancer_key_frame_assume_e(dancer, start, stamp, pose, joints, root_point);
        dc_document_changed_set(document);
        any = true;
    }
    // No selected dancer was written, so no undo step is recorded.
    if (!any) return em_error_count_get_f() > 0;
    de_dance_edit_undo_data_set(document, selection, nullptr);
    // An error at any dancer takes back the whole edit, including dancers that were already
    // written.
    if (em_error_count_get_f() > 0) {
        de_dance_edit_failed(document);
        return true;
    }
    if (last_point) {
        // The point moves past the frame just inserted: from 10 it goes to 11, so the next pose is
        // inserted behind this one.
        dn_dance_selection_size_set(selection, 0);
        dn_dance_selection_move(selection, 1);
    }
    // The stamp is recorded only now, after all the writes succeeded; until here the edit counts
    // as unfinished.
    dc_document_undo_set(document, stamp);
    dc_document_changed_set(document);
    de_dance_edit_number_of_frames_update_f(document);
    return false;
}

// ---- binding ----

void dec_dance_edit_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    // The strings are the keys under which the functions are bound, so renaming a function here
    // must leave its string matching the command tables.
    const binding bindings[] = {
        {"dn_command_function_dance_undo", dn_command_function_dance_undo},
        {"dn_command_function_dance_clear", dn_command_function_dance_clear},
        {"dn_command_function_dance_cut", dn_command_function_dance_cut},
        {"dn_command_function_dance_copy", dn_command_function_dance_copy},
        {"dn_command_function_dance_paste", dn_command_function_dance_paste},
        {"de_command_function_dance_edit_retrograde", de_command_function_dance_edit_retrograde},
        {"de_command_function_dance_key_frame", de_command_function_dance_key_frame},
        {"de_dance_edit_command_function_insert", de_dance_edit_command_function_insert},
        {"dn_command_function_dance_enter_body", dn_command_function_dance_enter_body},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}
