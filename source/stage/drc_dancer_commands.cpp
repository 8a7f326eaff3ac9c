// The dancer commands and menus, done through the dancer accessors and the dance window
// protocol.
#include "drc_dancer_commands.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dt_data_walk.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "snd_sound.h"
#include "tts_speech.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

constexpr int16_t kMenuDancer = 7, kMenuDancerUnlockItem = 12;
constexpr int16_t kMenuLineWidth = 14, kMenuDrawingMode = 15, kMenuUnlock = 48;
constexpr int16_t kLineWidthItems = 15, kDrawingModeItems = 5;
// Drawing-mode items 1 to 6 and their transfer modes.
constexpr int16_t kTransferModes[] = {8, 10, 34, 38, 39, 37};

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

bool is_dance(int32_t document) { return document >= 0 && dc_document_kind_get_f(document) == 0; }

bool any_window_playing()
{
    for (int32_t w = vw_view_window_find_f(-1, -1, -2, 1); w != -1; w = vw_view_window_find_f(-1, -1, w, 1))
        if (dw_dance_window_animate_data_get_f(w)) return true;
    return false;
}

// What the command functions act on: the window's document, its dance selection and
// the selection's first dancer.
struct target_type {
    int32_t window = -1;
    int32_t document = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    int32_t count = 0;
    DT_DATA_HEADER_TYPE_STRUCT** first = nullptr;

    bool dance() const { return is_dance(document); }
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t index) const
    {
        return dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, index));
    }
};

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
    const int32_t window = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, 32000);
    if (window == -1 || !vw_view_window_active_get_f(window)) return target_type{};
    target_type t = target_of(window);
    if (!t.dance()) return target_type{};
    return t;
}

void windows_update(int32_t document) { dn_dance_windows_update(document, -1, nullptr, nullptr, -1); }

bool voice_enabled(const target_type& t)
{
    return !any_window_playing() && t.dance() && t.count > 0 && !snd_sound_mute_get_f() &&
           dn_dance_talking_notes_get_f(t.document) && tts_text_to_speech_present_f();
}

} // namespace

uint8_t dr_command_function_dancer_delete(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const target_type t = target_of(window);
    if (!t.dance() || t.count != 1 || !t.first || dn_dance_animate_view_window_find_f(t.document) != -1) return 0;
    if (mode == 0) return 1;
    if (ky_key_frame_last_key_get_f(t.first) != -1) {
        char name[DR_DANCER_NAME_SIZE + 4] = {};
        dr_dancer_name_get(t.first, name);
        if (!di_dancer_delete_confirm_f(name)) return 0;
    }
    const int32_t id = dr_dancer_id_get_f(t.first);
    ds_dancer_delete_from_window_selections(t.document, id);
    if (dr_dancer_delete_e(t.document, id)) return 0;
    dn_dancer_count_change_handle(t.document);
    windows_update(t.document);
    dc_document_changed_set(t.document);
    // A deletion cannot be undone, and what was undoable before no longer fits.
    dc_document_undo_state_set(t.document, 2);
    cm_commands_enable_handle();
    return 1;
}

uint8_t drc_command_function_edit_skeleton_unavailable(int16_t, intptr_t, int32_t, char mode)
{
    return mode > 1 ? 255 : 0;
}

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
    const char value = dr_dancer_lock_get_f(t.first) ? 0 : 1;
    // A locked dancer cannot stay selected: collect first, then drop them.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = t.selection;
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
    char name[DR_DANCER_NAME_SIZE + 4] = {}, short_name[8] = {};
    dr_dancer_name_get(t.first, name);
    dr_dancer_short_name_get(t.first, short_name);
    if (!di_dancer_name_get_f(name, DR_DANCER_NAME_SIZE, short_name, 4)) return 0;
    dr_dancer_name_set(t.first, name);
    dr_dancer_short_name_set(t.first, short_name);
    dc_document_window_titles_update_f(t.document);
    dc_document_changed_set(t.document);
    windows_update(t.document);
    return 1;
}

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
    const int16_t scheme = int16_t(command - 117);
    if (mode == 1) {
        for (int32_t i = 0; i < t.count; ++i)
            if (DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i)) dr_dancer_color_scheme_set(dancer, scheme);
        windows_update(t.document);
        vw_view_window_touch(window, nullptr);
        cm_commands_enable_handle();
    }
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

uint8_t dr_dancer_menu_command_function_attributes_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    const target_type t = menu_target();
    const bool enabled =
        t.dance() && dw_dance_window_display_with_attributes_get_f(t.window) && t.count > 0 &&
        (menu == kMenuLineWidth || menu == kMenuDrawingMode);
    mn_item_enable_set(menu, 0, enabled ? 1 : 0);
    if (!enabled) return 0;
    const int16_t command = menu == kMenuLineWidth ? 120 : 121;
    for (int16_t i = 1; i <= (menu == kMenuLineWidth ? kLineWidthItems : kDrawingModeItems); ++i)
        mn_item_check(menu, i, 0);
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
    for (int32_t i = 0; i < t.count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = t.dancer(i);
        if (!dancer) continue;
        if (menu == kMenuLineWidth) {
            if (mode == 1) dr_dancer_line_width_set(dancer, item, item);
            int16_t x = 0, y = 0;
            dr_dancer_line_width_get(dancer, &x, &y);
            mn_item_check(menu, x, 1);
        } else {
            if (mode == 1 && item >= 1 && item <= 6) dr_dancer_transfer_mode_set(dancer, kTransferModes[item - 1]);
            const int16_t current = dr_dancer_transfer_mode_get_f(dancer);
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

uint8_t dr_dancer_menu_command_function_unlock_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    const target_type t = menu_target();
    const bool enabled = t.dance() && t.first;
    if (mode == 0) {
        mn_menu_chop_cross_platform(menu, 0);
        mn_item_submenu_set(kMenuDancer, kMenuDancerUnlockItem, kMenuUnlock);
    }
    bool some_locked = false;
    if (enabled) {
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
            cm_commands_enable_handle();
        }
    }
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
    static bool menu_built = false;
    const int16_t voices = tts_voices_count_get_f();
    if (mode == 0 && !menu_built) {
        for (int16_t v = 1; v <= voices; ++v) {
            TTS_VOICE_SPEC_TYPE spec{};
            TTS_VOICE_DESCRIPTION_TYPE description{};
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
            if (!tts_voice_get_by_index_f(int16_t(item - 2), &spec) ||
                !tts_voice_description_get_f(&spec, &description) ||
                dr_dancer_voice_descrition_set_e(dancer, &description))
                return 0;
            mn_item_check(menu, item, 1);
            cm_commands_enable_handle();
        } else {
            TTS_VOICE_DESCRIPTION_TYPE description{};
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
        // The skeleton editor, the colour dialogs, the height dialog and the skeleton
        // information copy are not part of the program yet: disabled.
        {"drc_command_function_edit_skeleton_f", drc_command_function_edit_skeleton_unavailable},
        {"dr_command_function_dancer_color_set", drc_command_function_edit_skeleton_unavailable},
        {"dr_command_function_dancer_height_set", drc_command_function_edit_skeleton_unavailable},
        {"drc_dancer_command_get_skeleton_info_from_file_f", drc_command_function_edit_skeleton_unavailable},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    cm_menu_command_function_set(kMenuLineWidth, dr_dancer_menu_command_function_attributes_f);
    cm_menu_command_function_set(kMenuDrawingMode, dr_dancer_menu_command_function_attributes_f);
    cm_menu_command_function_set(kMenuUnlock, dr_dancer_menu_command_function_unlock_f);
    cm_menu_command_function_set(39, drc_dancer_voice_command_function_f);
}
