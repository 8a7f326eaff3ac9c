// The stage window's own commands, over its stage view (item 0) and window data.
#include "sg_stage_commands.h"

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dws_dance_window_save.h"
#include "dw_dance_window.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "vw_view_window.h"

namespace {

// The view of a new stage: a slight tilt from above, seen from the front.
constexpr float kResetTilt = -10.0f;
constexpr int16_t kResetDepth = 15000;
// The body style is one int16_t holding a style number under this mask and the outline flag, which
// is masked out separately with SG_STYLE_OUTLINE_FLAG.
constexpr int16_t kStyleLowByte = 0xFF;
// The one style number with which the outline flag can be toggled; command 128 selects it in
// kStyles.
constexpr int16_t kStyleOutlines = 16;
// A command number like those below, not a bit to mask with.
constexpr int16_t kCommandOutlineFlag = 256;
constexpr int16_t kCommandShowPaths = 89, kCommandAllPaths = 250;
constexpr int16_t kCommandResetView = 81;
// Both kPathsSelected and kPathsAll count as paths being on, so tests for "on" compare against
// kPathsOff.
constexpr uint8_t kPathsOff = 0, kPathsSelected = 1, kPathsAll = 2;

struct view_row {
    int16_t command;
    int16_t simple_view;
};
constexpr view_row kViews[] = {{44, 0}, {45, 2}, {46, 1}, {83, 3}, {143, 5}, {144, 4}};

struct style_row {
    int16_t command;
    int16_t style;
};
constexpr style_row kStyles[] = {{126, 8}, {127, 2}, {128, 16}, {129, 4}, {130, 1}};

// Returns -1 for a command outside the table, so a row's simple_view must not be negative. Command
// 83 gives 3, while kCommandResetView gives -1 and is told apart that way.
int16_t simple_view_of(int16_t command)
{
    for (const view_row& r : kViews)
        if (r.command == command) return r.simple_view;
    return -1;
}

int16_t style_of(int16_t command)
{
    for (const style_row& r : kStyles)
        if (r.command == command) return r.style;
    return -1;
}

// Does nothing when the window has no view object or no child with this id, so callers need not
// check first.
void item_touch(int32_t window, int16_t id)
{
    vwc_view_window_class* w = vw_view_window_obj_get_f(window);
    if (ve_view_class* v = w ? w->child_find_f(id) : nullptr) v->touch(nullptr);
}

}  // namespace

// Like the other command functions here, answers 255 for a mode above 1, reports in mode 0 whether
// the command is usable (1 or 0), and otherwise carries it out.
uint8_t sg_stage_command_function_select_all(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(window);
    const int32_t document = vw_view_window_document_id_get_f(window);
    if (!view || !selection || dn_dancer_count_get_f(document) <= 0) return 0;
    if (mode == 0) return 1;
    const int32_t frame = sg_stage_current_frame_get_f(window);
    // Clears the selection first, then enters the dancers in document order.
    dn_dance_select_all_dancers_e(selection, document, frame, frame + 1);
    // The selection is already filled here; the view, this window, the document's other windows
    // and the command states are then brought into line with it.
    view->touch(nullptr);
    vw_view_window_selection_changed(window);
    dw_dance_windows_selection_synchonize(document, window, selection, -1);
    cm_command_selection_change_handle();
    return 1;
}

uint8_t sg_stage_command_function_paths(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (!sg_stage_view_get_f(window) || (command != kCommandShowPaths && command != kCommandAllPaths)) return 0;
    const uint8_t flag = sg_stage_paths_flag_get_f(window);
    if (mode == 0) {
        // Showing paths can be chosen whenever there is a view. All paths also needs paths to be
        // on: flag 0 gives unchecked and disabled, 1 unchecked and enabled, 2 checked and enabled.
        if (command == kCommandShowPaths) {
            cm_command_check_set(command, flag != kPathsOff);
            return 1;
        }
        cm_command_check_set(command, flag == kPathsAll);
        return flag != kPathsOff ? 1 : 0;
    }
    if (command == kCommandShowPaths) {
        // Turning paths off forgets whether all were shown: 2 goes to 0, and the next use gives 1.
        // The local flag keeps the old value, so the test below means that paths were on until
        // now.
        sg_stage_paths_flag_set(window, flag != kPathsOff ? kPathsOff : kPathsSelected);
        if (flag != kPathsOff) {
            // Without paths a selection covers the one frame shown.
            const int32_t frame = sg_stage_current_frame_get_f(window);
            if (DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(window))
                dn_dance_selection_set_all_e(selection, frame, frame + 1);
        }
        item_touch(window, SG_ITEM_STAGE_VIEW);
        item_touch(window, SG_ITEM_FRAME_READOUT);
    } else {
        if (flag == kPathsOff) return 0;
        // Switches between 1 and 2 only; turning paths off is left to kCommandShowPaths.
        sg_stage_paths_flag_set(window, flag == kPathsAll ? kPathsSelected : kPathsAll);
        item_touch(window, SG_ITEM_STAGE_VIEW);
    }
    cm_commands_enable_handle();
    return 1;
}

uint8_t sg_stage_command_function_view(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    const int16_t simple = simple_view_of(command);
    if (!view || (simple < 0 && command != kCommandResetView)) return 0;
    if (mode == 0) {
        // The reset command has simple -1 and so is never shown checked.
        cm_command_check_set(command, simple >= 0 && view->simple_view_get_f() == simple);
        return 1;
    }
    if (simple >= 0) {
        view->simple_view_change(simple);
    } else {
        // All three rotation axes are set before the single rotate_changed call, so it sees the
        // finished rotation.
        view->rotate_set(kResetTilt, 0);
        view->rotate_set(0.0f, 1);
        view->rotate_set(0.0f, 2);
        view->rotate_changed(nullptr);
    }
    cm_commands_enable_handle();
    return 1;
}

uint8_t sg_stage_command_function_body_style(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    // A missing view becomes style -1, so the one test below covers both no view and no style.
    const int16_t style = view ? svc_stage_view_body_type_get_f(view) : int16_t(-1);
    const int16_t chosen = style_of(command);
    if (style < 0 || (chosen < 0 && command != kCommandOutlineFlag)) return 0;
    const int16_t low = int16_t(style & kStyleLowByte);
    const int16_t outline = int16_t(style & SG_STYLE_OUTLINE_FLAG);
    const bool outline_usable = low == kStyleOutlines;
    if (mode == 0) {
        cm_command_check_set(command, chosen >= 0 ? low == chosen : outline != 0);
        return chosen >= 0 || outline_usable ? 1 : 0;
    }
    int16_t next = 0;
    if (chosen >= 0) {
        // The outline flag is carried over, so going from style 16 with outlines to 2 and back to
        // 16 brings the outlines back.
        next = int16_t(chosen | outline);
    } else {
        // A disabled item that a key or script reaches still does nothing.
        if (!outline_usable) return 0;
        next = int16_t(low | (outline ^ SG_STYLE_OUTLINE_FLAG));
    }
    // Choosing the style already in use skips the redraw but still counts as handled.
    if (next != style) {
        svc_stage_view_body_type_set(view, next);
        view->touch(nullptr);
        cm_commands_enable_handle();
    }
    return 1;
}

uint8_t sg_stage_command_function_reset_view(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (!sg_stage_view_get_f(window)) return 0;
    // Goes through the window's view setter and passes a depth too, where kCommandResetView sets
    // only the view's three rotations.
    if (mode == 1) dw_dance_window_window_view_set(window, kResetTilt, 0.0f, kResetDepth, 0, 0);
    return 1;
}

void sg_stage_commands_install()
{
    struct binding {
        const char* name;
        cm_command_function_type function;
    };
    // Functions are bound by name as text, so renaming one in code leaves its string here
    // unchanged.
    const binding bindings[] = {
        {"sg_stage_command_function_select_all", sg_stage_command_function_select_all},
        {"sg_stage_command_function_paths", sg_stage_command_function_paths},
        {"sg_stage_command_function_view", sg_stage_command_function_view},
        {"sg_stage_command_function_body_style", sg_stage_command_function_body_style},
    };
    for (const binding& b : bindings) ct_command_function_install_f(b.name, b.function);
}
