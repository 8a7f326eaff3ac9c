// The dance windows' shared commands, done through the dance window protocol.
#include "dw_dance_window_commands.h"

#include <initializer_list>

#include "cm_command_mgr.h"
#include "cmc_color_menu.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "sf_stage_floor.h"
#include "st_strings.h"
#include "ut_events.h"
#include "v3c_view_3d.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// Menu numbers: kMenuDancers is hung on the select command as its submenu, and kMenuStageColour
// decides in the colour menu function which of the two floor colours a menu changes.
constexpr int16_t kMenuDancers = 21;
constexpr int16_t kMenuStageColour = 24, kMenuBackgroundColour = 17;
// The prompt and range entries belong to the same string list, so the goto command passes
// kGoToList twice: once to load the prompt, once to the number dialog together with kGoToRange.
constexpr int16_t kGoToList = 1260, kGoToPrompt = 2, kGoToRange = 3;
constexpr int32_t kNotesKind = 33;

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

// Gives -1 both for a negative window index, which is never looked up, and for an index with no
// window object. Callers treat any negative result as no document.
int32_t document_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w ? w->document_id_get_f() : -1;
}

// The cast gives null when item 0 is missing or is not a 3D view, so callers need one null test
// for both cases.
v3c_view_3d_class* view_3d_of(int32_t window)
{
    return dynamic_cast<v3c_view_3d_class*>(vi_view_item_hndl_get_f(window, 0));
}

// Returns the stored record itself, not a copy, so writing through the pointer changes the
// preference in place. A record shorter than the structure gives null, because reading its later
// fields would run past its end.
PF_PREFERENCES_TYPE* preferences()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return nullptr;
    return reinterpret_cast<PF_PREFERENCES_TYPE*>(*record);
}

void touch_item_0(int32_t window)
{
    if (ve_view_class* v = vi_view_item_hndl_get_f(window, 0)) v->touch(nullptr);
}

// The target of a frame command; -1 when it is disabled.
int32_t frame_target(int16_t command, int32_t window, bool shift)
{
    const int32_t c = dw_dance_window_current_frame_get_f(window);
    const int32_t n = dw_dance_window_number_of_frames_get_f(window);
    int32_t target = -1;
    // With shift, commands 23 and 24 step between key frames instead of single frames. The other
    // commands ignore shift and take the switch below.
    if (shift && (command == 23 || command == 24)) {
        DS_DANCE_SELECTION_TYPE_STRUCT** own = dn_dance_window_selection_get(window);
        if (!own) return -1;
        DS_DANCE_SELECTION_TYPE_STRUCT** copy = dn_dance_selection_create_f();
        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = nullptr;
        if (!copy) return -1;
        const int32_t document = document_of(window);
        // The search runs on a scratch selection that holds the window's selected dancers, each
        // placed at the current frame c, so the window's own selection and its frame ranges stay
        // untouched. With nothing selected, all dancers of the document take part.
        if (dn_dance_selection_count_get_f(own) > 0) {
            for (int32_t i = dn_dance_selection_count_get_f(own) - 1; i >= 0; --i) {
                const int32_t id = dn_dance_selection_dancer_id_get_f(own, i);
                dn_dance_selection_insert_e(copy, id, c, c);
            }
        } else {
            dn_dance_select_all_dancers_e(copy, document, c, c);
        }
        // In windows of other kinds active stays null and the key search gets no filter of data
        // kinds. The same happens here if the array cannot be created.
        if (vw_view_window_kind_get_f(window) == DW_KIND_FIGURE_EDITOR) {
            // The figure editor steps between the keys of its poses only.
            active = ac_data_active_create_f();
            if (active) {
                ac_data_active_set_e(active, DT_DATA_KIND_KEY_BODY_ANGLES, 1);
                for (int32_t k : {int32_t(fourcc("KYLf")), int32_t(fourcc("KYHf")), int32_t(DT_DATA_KIND_KEY_TURNS),
                                  kNotesKind})
                    ac_data_active_set_e(active, k, 0);
            }
        }
        if (command == 23) {
            // When the search gives back the frame it started from, the command falls back to a
            // single step: at c = 10 a result of 10 becomes 11 here, and 9 in the backward branch.
            target = de_dance_edit_next_keyframe_get_f(document, copy, active);
            if (target == c) target = c + 1;
        } else {
            target = de_dance_edit_previous_keyframe_get_f(document, copy, active);
            if (target == c) target = c - 1;
        }
        // Both scratch objects belong to this function and are released before the common range
        // check, which needs only target and n.
        dn_dance_selection_dispose(copy);
        if (active) dt_data_dispose(active);
    } else {
        switch (command) {
        // Already being at the destination disables the command: 22 at frame 0 gives -1, as does
        // 53 at the last key frame.
        case 22: target = c == 0 ? -1 : 0; break;
        case 53: {
            const int32_t last = dw_dance_window_last_key_frame_get_f(window);
            target = c == last ? -1 : last;
            break;
        }
        case 23: target = c + 1; break;
        case 24: target = c - 1; break;
        default: return -1;
        }
    }
    // Frames run from 0 to n - 1. With n = 100, stepping forward from 99 gives 100 and is refused,
    // and stepping back from 0 gives -1. A window that reports 0 frames refuses every target.
    if (target < 0 || target >= n) return -1;
    return target;
}

}   // namespace

// The target is worked out afresh in both modes, shift key included, so a run goes through the
// same range check as the enable query and changes nothing when that check fails.
uint8_t dw_dance_window_command_function_frame_change(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t target = frame_target(command, window, ut_shift_key_down_f());
    if (target < 0) return 0;
    if (mode == 1) dw_dance_window_current_frame_set_all(window, target);
    return 1;
}

// The user counts frames from 1 while the windows count from 0. At frame 0 the dialog opens with
// 1, and an entry of 50 goes to frame 49. When the dialog returns false the frame stays as it is
// and the answer is still 1.
uint8_t dw_dance_window_command_function_goto(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    const int32_t document = document_of(window);
    // A window over no dance (a pictures window) goes to one of its own frames.
    const int32_t frames = document >= 0 ? dn_dance_number_of_frames_get_f(document)
                                         : dw_dance_window_number_of_frames_get_f(window);
    if (document < 0 && frames <= 0) return 0;
    char prompt[256] = {};
    st_indexed_str_get_f(kGoToList, kGoToPrompt, prompt);
    int32_t value = 0;
    if (!di_long_get_f(&value, dw_dance_window_current_frame_get_f(window) + 1, 1, frames, prompt, kGoToList,
                       kGoToRange))
        return 1;
    dw_dance_window_current_frame_set_all(window, value - 1);
    return 1;
}

// Choosing is left to the dancers submenu, so running the command does no more than asking about
// it: both modes attach the submenu and answer whether the document has a dancer.
uint8_t dw_dance_window_command_function_select(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    cm_command_submenu_set(command, kMenuDancers);
    return answer(dn_dancer_count_get_f(document_of(window)) > 0);
}

// Widens the range of the dancers already selected and adds no others, which is why an empty
// selection disables the command.
uint8_t dw_dance_window_command_function_select_all_frames(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (!selection || dn_dance_selection_count_get_f(selection) == 0) return 0;
    if (mode == 0) return 1;
    const int32_t document = document_of(window);
    for (int32_t i = 0; i < dn_dance_selection_count_get_f(selection); ++i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(selection, i);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, id);
        if (!dancer) continue;
        // The range depends on each dancer's own last key frame: a last key at 40 gives 0 to 41,
        // so two selected dancers can end up with different ranges.
        dn_dance_selection_insert_e(selection, id, 0, ky_key_frame_last_get_f(dancer) + 1);
    }
    // The window's selection was edited in place, so the other windows of the dance learn of it
    // only through this call, with this window named as the origin.
    dw_dance_windows_selection_synchonize(document, window, selection, -1);
    vw_view_window_touch(window, nullptr);
    cm_commands_enable_handle();
    return 1;
}

// The selection to restore is kept as a field of the dance's data, not of the window, so any
// window with a selection over the same dance can bring it back.
uint8_t dw_dance_window_command_function_select_last_paste(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    const int32_t document = document_of(window);
    DT_DATA_HEADER_TYPE_STRUCT** dance = document >= 0 ? dn_dance_data_hndl_get_f(document) : nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** stored = dance ? dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_SELECTION) : nullptr;
    if (!stored || dn_dance_selection_count_get_f(stored) == 0) return 0;
    if (mode == 0) return 1;
    DS_DANCE_SELECTION_TYPE_STRUCT** own = dn_dance_window_selection_get(window);
    if (!own) return 1;
    // Clearing first makes the result equal to the stored selection. Without it, dancers selected
    // before and absent from the stored one would remain.
    dn_dance_selection_clear(own);
    for (int32_t i = dn_dance_selection_count_get_f(stored) - 1; i >= 0; --i) {
        const int32_t id = dn_dance_selection_dancer_id_get_f(stored, i);
        int32_t start = 0, end = 0;
        dn_dance_selection_get_f(stored, id, &start, &end);
        dn_dance_selection_insert_e(own, id, start, end);
    }
    vw_view_window_touch(window, nullptr);
    dw_dance_windows_selection_synchonize(document, window, own, -1);
    cm_commands_enable_handle();
    return 1;
}

// Documents of kind 1 and windows without an item 0 have the command disabled. The check mark is
// set only in the mode 0 branch, so flipping the flag leaves the mark as it was until the command
// is next asked in mode 0.
uint8_t dw_dance_window_command_function_display_attributes(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (dc_document_kind_get_f(document_of(window)) == 1 || !vi_view_item_hndl_get_f(window, 0)) return 0;
    if (mode == 0) {
        cm_command_check_set(command, dw_dance_window_display_with_attributes_get_f(window) ? 1 : 0);
        return 1;
    }
    dw_dance_window_display_with_attributes_set(window, !dw_dance_window_display_with_attributes_get_f(window));
    touch_item_0(window);
    cm_commands_enable_handle();
    return 1;
}

// The visible flag belongs to the floor record, so both the floor and an item 0 to redraw must
// exist before the command is enabled.
uint8_t dw_dance_window_command_stage_show_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dw_dance_window_stage_floor_get_f(window);
    ve_view_class* item = vi_view_item_hndl_get_f(window, 0);
    if (!item || !floor) return 0;
    if (mode == 0) {
        cm_command_check_set(command, sf_stage_floor_visable_get_f(floor) ? 1 : 0);
        return 1;
    }
    sf_stage_floor_visable_set(floor, !sf_stage_floor_visable_get_f(floor));
    item->update(1);
    cm_commands_enable_handle();
    return 1;
}

uint8_t dw_dance_window_command_function_color_set(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dw_dance_window_stage_floor_get_f(window);
    if (!floor) return 0;
    if (mode == 0) return 1;
    const SF_STAGE_FLOOR_TYPE* f = reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*floor);
    // Command 109 works on the stage colour, any other command bound here on the background. The
    // colour is copied out of the record before the dialog opens, so the pointer f is not used
    // after that.
    const gm_color_type current = command == 109 ? f->stage_color : f->background_color;
    char prompt[256] = {};
    cm_command_name_get_f(command, prompt);
    gm_color_type chosen{};
    if (!di_dialog_color_get_f(&chosen, &current, prompt)) return 1;
    // The floor's colours are addressed by number: 0 is the stage colour and 3 the background. The
    // colour menu function below uses the same two numbers.
    if (!sf_stage_floor_change_color_f(floor, command == 109 ? 0 : 3, &chosen)) return 0;
    // From a stage window the change goes to the document's stage windows; from any other kind
    // only the window itself is touched.
    if (vw_view_window_kind_get_f(window) == DW_KIND_STAGE)
        dn_dance_windows_update(document_of(window), window, nullptr, nullptr, DW_KIND_STAGE);
    else
        vw_view_window_touch(window, nullptr);
    return 1;
}

// Enabled only where item 0 is a 3D view. Command 251 passes 1 to the view's zoom, and any other
// command bound here passes 0.
uint8_t dw_dance_window_command_function_zoom_to_fit(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    v3c_view_3d_class* view = view_3d_of(window);
    if (!view) return 0;
    if (mode == 1) view->zoom_to_fit_f(command == 251 ? 1 : 0);
    return 1;
}

uint8_t dw_dance_window_command_function_synchronize_windows(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode > 1) return 255;
    PF_PREFERENCES_TYPE* p = preferences();
    if (!p || document < 0) return 0;
    // The preference is stored in the negative, so the check mark shows its opposite. Flipping
    // comes before marking: from 0 with the mark on, a run stores 1 and the next line takes the
    // mark off at once.
    if (mode == 1) p->dont_sychronize_windows = p->dont_sychronize_windows ? 0 : 1;
    cm_command_check_set(command, p->dont_sychronize_windows ? 0 : 1);
    return 1;
}

// A menu call names no window, so the function looks up a visible one itself and works on that
// window's floor. With no window or no floor it disables item 0 of the menu and answers 0.
uint8_t dw_dance_window_menu_command_function_color_f(int16_t menu, int16_t item, char mode)
{
    if (mode > 1) return 255;
    const int32_t window = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, 32000);
    DT_DATA_HEADER_TYPE_STRUCT** floor = window != -1 ? dw_dance_window_stage_floor_get_f(window) : nullptr;
    if (!floor) {
        mn_item_enable_set(menu, 0, 0);
        return 0;
    }
    if (mode == 1) {
        gm_color_type colour{};
        // The colour lookup runs with the window's item 0 as the current item. The pop comes
        // before the result is tested, so the push is undone whether or not a colour was found.
        vi_current_item_push_set(vi_view_item_hndl_get_f(window, 0));
        const bool have = cmc_color_menu_class::menu_item_color_get_f(menu, item, &colour);
        vi_current_item_pop();
        if (have) {
            sf_stage_floor_change_color_f(floor, menu == kMenuStageColour ? 0 : 3, &colour);
            const int16_t kind = vw_view_window_kind_get_f(window);
            // Stage and camera windows are updated together, whichever of the two kinds the colour
            // was chosen from. A window of another kind touches only itself.
            if (kind == DW_KIND_STAGE || kind == DW_KIND_CAMERA) {
                dn_dance_windows_update(document_of(window), window, nullptr, nullptr, DW_KIND_STAGE);
                dn_dance_windows_update(document_of(window), window, nullptr, nullptr, DW_KIND_CAMERA);
            } else {
                vw_view_window_touch(window, nullptr);
            }
        }
    }
    // Enables item 0 again after an earlier call without a floor may have disabled it.
    mn_item_enable_set(menu, 0, 1);
    return 1;
}

// Table commands are bound by name, so each string must stay equal to the name the command table
// uses, even if the function itself is renamed. The colour menu function takes a menu and an item
// instead of a command and a window, so it is installed through a hook.
void dw_dance_window_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    const binding bindings[] = {
        {"dw_dance_window_command_function_frame_change", dw_dance_window_command_function_frame_change},
        {"dw_dance_window_command_function_goto", dw_dance_window_command_function_goto},
        {"dw_dance_window_command_function_select", dw_dance_window_command_function_select},
        {"dw_dance_window_command_function_select_last_paste", dw_dance_window_command_function_select_last_paste},
        {"dw_dance_window_command_function_select_all_frames", dw_dance_window_command_function_select_all_frames},
        {"dw_dance_window_command_function_display_attributes", dw_dance_window_command_function_display_attributes},
        {"dw_dance_window_command_function_color_set", dw_dance_window_command_function_color_set},
        {"dw_dance_window_command_stage_show_f", dw_dance_window_command_stage_show_f},
        {"dw_dance_window_command_function_zoom_to_fit", dw_dance_window_command_function_zoom_to_fit},
        {"dw_dance_window_command_function_synchronize_windows",
         dw_dance_window_command_function_synchronize_windows},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
    mni_hooks.dance_window_color = dw_dance_window_menu_command_function_color_f;
    (void)kMenuBackgroundColour;
}
