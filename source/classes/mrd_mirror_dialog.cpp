/*
 * Runs the Mirror command: a modal dialog with a preview edits the mirror settings, and after OK
 * the selection is mirrored as one dance edit. item_values_set_e() fills the controls from the
 * settings record, and item_values_store_f() writes them back. The store runs within
 * items_enable_handle(), which follows the changes the children report, so the record keeps up
 * with the controls. The preview and the final mirror both read that record. Each kind menu is
 * tied to its around field, and the group menu to the joint view, so a change in one updates the
 * other.
 */
#include "mrd_mirror_dialog.h"

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "jsv_joint_selection_view.h"
#include "jts_joint_selection.h"
#include "pmc_popup_menu.h"
#include "skv_utils.h"
#include "st_strings.h"
#include "udc_up_down_control.h"
#include "ut_events.h"
#include "vw_view_window.h"

namespace {

// Float fields show this many decimals.
constexpr int16_t kDecimals = 3;
constexpr int32_t kMessageSize = int32_t(fourcc("SIZE"));
// Each stepper's id is its field's plus this.
constexpr int16_t kStepperOffset = 1000;

// The three location axes in the record's order (x, height, z): their check box, kind
// menu and float field, and the channel the around value is read from.
struct axis_items {
    // The ids from group_first to around form one run that items_enable_handle() walks to enable
    // or disable the whole axis. An id added to a group has to fall inside its run.
    int16_t check, group_first, kind, around;
    int32_t channel;
};
// The position in this table is also the index into mirror_location, around_kind and around, so
// the order must match the record. The channel needs a field of its own because it differs: height
// is entry 1 but channel 2.
constexpr axis_items kAxes[3] = {
    {MRD_ITEM_LOCATION_X, 4, MRD_ITEM_KIND_X, MRD_ITEM_AROUND_X, 0},
    {MRD_ITEM_HEIGHT, 12, MRD_ITEM_KIND_HEIGHT, MRD_ITEM_AROUND_HEIGHT, 2},
    {MRD_ITEM_LOCATION_Z, 8, MRD_ITEM_KIND_Z, MRD_ITEM_AROUND_Z, 1},
};

DT_DATA_HEADER_TYPE_STRUCT** as_record(mir_mirror_directory_hndl_type** directory)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(directory);
}

}  // namespace

// The handles are kept as given, and the settings are written through during the dialog, so they
// have to stay valid until the modal run ends.
mrd_mirror_dialog_class::mrd_mirror_dialog_class(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                 DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                 mir_mirror_directory_hndl_type** settings, int32_t frame)
    : pvd_preview_dialog_class(document, selection, MRD_ITEM_PREVIEW),
      dancer_(dancer),
      settings_(settings),
      reference_frame_(frame)
{
}

mrd_mirror_dialog_class::~mrd_mirror_dialog_class() = default;

// Null when there are no settings or they hold no info record; the callers test for this before
// they use the result.
MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* mrd_mirror_dialog_class::info() const
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT** record = settings_ ? mir_mirror_info_hndl_get_f(settings_) : nullptr;
    return record ? *record : nullptr;
}

int32_t mrd_mirror_dialog_class::mirror_dialog_init_e()
{
    char title[256] = "";
    cm_command_name_get_f(MRD_COMMAND_MIRROR, title);
    return preview_dialog_init_f(MRD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, MRD_DIALOG_TEMPLATE,
                                 as_record(settings_));
}

bool mrd_mirror_dialog_class::do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                   mir_mirror_directory_hndl_type** settings, int32_t frame)
{
    // Checked before the dialog is built, because the controls are filled from and stored to this
    // record.
    if (!settings || !mir_mirror_info_hndl_get_f(settings)) return false;
    auto* dialog = new mrd_mirror_dialog_class(document, dancer, selection, settings, frame);
    // A dialog that could not be opened has already been taken down.
    if (dialog->mirror_dialog_init_e() == -1) return false;
    return dialog->modal_ok_run_f();
}

void mrd_mirror_dialog_class::create_e()
{
    text_font_set(0);
    pvd_preview_dialog_class::create_e();
}

uint8_t mrd_mirror_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    case MRD_ITEM_KIND_X:
    case MRD_ITEM_KIND_Z:
    case MRD_ITEM_KIND_HEIGHT: {
        cmb_combo_box_class* menu = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!menu) return 0;
        // Rows are added in the order of the kind numbers, so a row's index is the kind itself.
        // The record's around_kind can then be set and read as the menu's value without a table.
        for (int32_t k = 0; k < MRD_AROUND_KIND_COUNT; ++k) {
            char text[ST_STRING_SIZE] = "";
            st_string_get_f(text, MRD_TEXT_AROUND_KIND_FIRST + k);
            menu->row_append_string_f(text);
        }
        return 1;
    }
    case MRD_ITEM_AROUND_X:
    case MRD_ITEM_AROUND_Z:
    case MRD_ITEM_AROUND_HEIGHT: {
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        field->float_set(0.0f, kDecimals);
        // The field must exist first, as the stepper is attached to it. items_enable_handle()
        // finds the stepper again by the same offset, so the two always have to use
        // kStepperOffset.
        return udc_up_down_control_class::up_down_control_create_and_attach_f(this, int16_t(item + kStepperOffset),
                                                                              field, 1)
                   ? 1
                   : 0;
    }
    case MRD_ITEM_JOINT_VIEW: {
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        // Created without a skeleton; skeleton_set_f() supplies it below and needs joint_view_ to
        // be set by then.
        joint_view_ = jsv_joint_selection_view::create_joint_selection_view_f(this, item, JSV_VIEW_KIND, r.top, r.left,
                                                                             r.bottom, r.right, nullptr);
        if (!joint_view_) return 0;
        const int16_t c = MRD_ITEM_VIEW_CONTROLS_FIRST;
        // The view's controls take five ids in a row, c to c + 4, so none of these may be used for
        // another item.
        if (!skv_joint_select_view_controls_add_f(joint_view_, c, int16_t(c + 1), int16_t(c + 2), int16_t(c + 3),
                                                  int16_t(c + 4), -1))
            return 0;
        if (!skeleton_set_f()) {
            // skeleton_set_f() can fail with an error already pending or just because nothing was
            // found. Only the second case is reported here, so that the first error stands.
            if (!em_error_occurred_f()) em_error_report_with_string("mrd_mirror_dialog - no dancer or skeleton");
            return 0;
        }
        return 1;
    }
    case MRD_ITEM_GROUP_MENU: {
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        group_menu_ = cmb_combo_box_class::combo_box_create_f(this, item, r.top, r.left, r.bottom, r.right, 0, 0, 0);
        if (!group_menu_) return 0;
        char text[ST_STRING_SIZE] = "";
        // Row 0 is no group, group g is row g + 1, and the by-hand row comes last at
        // GRS_GROUP_ID_COUNT + 1. MRD_GROUP_ROW_BY_HAND has to equal that last index, and loading,
        // storing and the menu's message rely on this layout.
        group_menu_->row_append_string_f(st_string_get_f(text, MRD_TEXT_GROUP_NONE));
        for (grs_group_selection_id_type g = 0; g < GRS_GROUP_ID_COUNT; ++g) {
            char name[256] = "";
            grs_group_selection_name_get_f(g, name);
            group_menu_->row_append_string_f(name);
        }
        group_menu_->row_append_string_f(st_string_get_f(text, MRD_TEXT_GROUP_BY_HAND));
        group_menu_->value_set(0);
        return 1;
    }
    default:
        return pvd_preview_dialog_class::item_create_f(item);
    }
}

bool mrd_mirror_dialog_class::skeleton_set_f()
{
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
    if (!selection || !joint_view_) return false;
    // The joints shown are those of the selection's first dancer, however many dancers are
    // selected.
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        dn_dancer_hndl_get_f(document_get_f(), dn_dance_selection_dancer_id_get_f(selection, 0));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    if (!skeleton) return false;
    skeleton_ = skeleton;
    joint_view_->skeleton_set_e(skeleton);
    joint_view_->size_to_fit();
    // The settings get the same skeleton as the view, since item_values_store_f() later copies the
    // view's joint selection into them.
    mir_mirror_joints_selected_skeleton_set_e(settings_, skeleton);
    return !em_error_occurred_f();
}

void mrd_mirror_dialog_class::item_values_set_e()
{
    const MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* s = info();
    if (!s) return;
    for (int a = 0; a < 3; ++a) {
        item_value_set_e(kAxes[a].check, s->mirror_location[a] ? 1 : 0);
        item_value_set_e(kAxes[a].kind, s->around_kind[a]);
        item_float_set_e(kAxes[a].around, s->around[a], kDecimals);
    }
    item_value_set_e(MRD_ITEM_FACING, s->mirror_facing ? 1 : 0);
    item_value_set_e(MRD_ITEM_SNAP, s->mirror_snap ? 1 : 0);
    item_value_set_e(MRD_ITEM_JOINTS, s->mirror_joints ? 1 : 0);
    item_value_set_e(MRD_ITEM_SELECTED_JOINTS_ONLY, s->selected_joints_only ? 1 : 0);
    // Read as unsigned so that a byte above 127 does not become negative where char is signed. A
    // negative value would pass the upper-limit test below and be used as a group.
    const uint8_t group = uint8_t(s->group_selection);
    // Group 2 becomes row 3, because row 0 is taken by no group.
    if (group_menu_) group_menu_->value_set(group == MRD_GROUP_NONE ? 0 : group + 1);
    if (joint_view_ && group < uint8_t(GRS_GROUP_ID_COUNT))
        joint_view_->joints_selection_group_set_e(grs_group_selection_id_type(group), ut_shift_key_down_f() ? 1 : 0);
    // This must stay last: it stores the controls back into the record, and a control not yet
    // filled would overwrite its setting.
    items_enable_handle();
}

// Returns false when a number field cannot be read, but still stores the other controls. The
// caller uses the result to enable OK.
bool mrd_mirror_dialog_class::item_values_store_f()
{
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* s = info();
    if (!s) return false;
    bool numbers = true;
    for (int a = 0; a < 3; ++a) {
        s->mirror_location[a] = item_value_get_f(kAxes[a].check) ? 1 : 0;
        const int32_t kind = item_value_get_f(kAxes[a].kind);
        // A menu value outside the known kinds leaves the stored kind as it was.
        if (kind >= 0 && kind < MRD_AROUND_KIND_COUNT) s->around_kind[a] = char(kind);
        float value = 0;
        // An unreadable field keeps the last good number in the record, so the preview still has a
        // value to work with.
        if (item_float_get_f(kAxes[a].around, &value))
            s->around[a] = value;
        else
            numbers = false;
    }
    s->mirror_facing = item_value_get_f(MRD_ITEM_FACING) ? 1 : 0;
    s->mirror_snap = item_value_get_f(MRD_ITEM_SNAP) ? 1 : 0;
    s->mirror_joints = item_value_get_f(MRD_ITEM_JOINTS) ? 1 : 0;
    s->selected_joints_only = item_value_get_f(MRD_ITEM_SELECTED_JOINTS_ONLY) ? 1 : 0;
    if (group_menu_) {
        const int32_t row = group_menu_->value_get_f();
        // Row 0 (no group) and the last row (by hand) store no group.
        s->group_selection = (row <= 0 || row >= MRD_GROUP_ROW_BY_HAND) ? char(MRD_GROUP_NONE) : char(row - 1);
    }
    if (joint_view_) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = joint_view_->joints_selection_get_f();
        // An empty selection is not copied, so the settings keep the joints they were last given.
        if (joints && jts_joints_selected_count_get_f(joints) > 0)
            mir_mirror_joints_selected_set_e(settings_, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(joints));
    }
    return numbers;
}

void mrd_mirror_dialog_class::enable(int16_t item, bool on)
{
    // An id without a child is passed over, so gaps in an axis's run of ids do no harm.
    if (ve_view_class* view = child_find_f(item)) view->enable_change(on ? 1 : 0);
}

void mrd_mirror_dialog_class::items_enable_handle()
{
    // Stores the controls as well as testing them. The three around fields all count, even that of
    // an axis whose box is not checked.
    enable(MRD_ITEM_OK, item_values_store_f());
    for (const axis_items& a : kAxes) {
        const bool on = item_value_get_f(a.check) != 0;
        for (int16_t item = a.group_first; item <= a.around; ++item) enable(item, on);
        enable(int16_t(a.around + kStepperOffset), on);
    }
    const bool joints = item_value_get_f(MRD_ITEM_JOINTS) != 0;
    enable(MRD_ITEM_SELECTED_JOINTS_ONLY, joints);
    // The joint view and the group menu need both boxes checked. Clearing the joints box disables
    // the second box but leaves its value, so checking it again brings the choice back.
    const bool chosen = joints && item_value_get_f(MRD_ITEM_SELECTED_JOINTS_ONLY) != 0;
    enable(MRD_ITEM_JOINT_VIEW, chosen);
    enable(MRD_ITEM_GROUP_MENU, chosen);
}

int32_t mrd_mirror_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (message == kMessageSize) return 0;
    // A nonzero answer from the base class ends the handling here, before anything is stored or
    // enabled.
    if (const int32_t answer = pvd_preview_dialog_class::childs_message_f(child, message, argument)) return answer;
    const int16_t id = child ? child->id_get_f() : -1;
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* s = info();
    for (int a = 0; a < 3 && s; ++a) {
        if (id == kAxes[a].kind) {
            DS_DANCE_SELECTION_TYPE_STRUCT** selection = selection_get_f();
            // A new kind has its value worked out over the selection's frames and shown in the
            // field. The last stored number is passed along with the kind.
            const float value = mir_mirror_dancer_around_value_get_f(
                dancer_, dn_dance_selection_start_get_f(selection), dn_dance_selection_end_get_f(selection),
                reference_frame_, kAxes[a].channel, char(item_value_get_f(id)), s->around[a]);
            item_float_set_e(kAxes[a].around, value, kDecimals);
        } else if (id == kAxes[a].around) {
            // A number changed by hand no longer comes from the chosen kind, so the menu moves to
            // MIR_AROUND_OTHER.
            item_value_set_e(kAxes[a].kind, MIR_AROUND_OTHER);
        }
    }
    if (id == MRD_ITEM_GROUP_MENU && joint_view_ && group_menu_) {
        const int32_t row = group_menu_->value_get_f();
        // Row 3 selects group 2. Row 0 and the by-hand row name no group and leave the joints as
        // they are.
        if (row >= 1 && row <= GRS_GROUP_ID_COUNT)
            joint_view_->joints_selection_group_set_e(grs_group_selection_id_type(row - 1),
                                                      ut_shift_key_down_f() ? 1 : 0);
    }
    // Comes after the linked controls are updated, so that the new kind or number is stored in the
    // same pass.
    items_enable_handle();
    return 1;
}

void mrd_mirror_dialog_class::childs_selection_changed(ve_view_class* child, ve_view_class* originator,
                                                       int32_t argument)
{
    if (joint_view_ && child == joint_view_ && group_menu_) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = joint_view_->joints_selection_get_f();
        const bool any = joints && jts_joints_selected_count_get_f(joints) > 0;
        // The joints are not compared with the groups: picking exactly the joints of one group
        // still shows the by-hand row.
        group_menu_->value_set(any ? MRD_GROUP_ROW_BY_HAND : 0);
    }
    // Also copies the new joint selection into the settings, through item_values_store_f().
    items_enable_handle();
}

bool mrd_mirror_dialog_class::preview_setup_f()
{
    // The preview mirrors about the same reference frame as the command's mirror after OK.
    mir_mirror_dance_e(document_get_f(), selection_get_f(), reference_frame_, settings_, 0);
    return !em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// The Mirror command

uint8_t de_command_function_dance_edit_mirror(int16_t command, intptr_t, int32_t window, char mode)
{
    // Mode 0 only asks whether the command is available, mode 1 runs it, and a higher mode is
    // answered with 255.
    if (mode > 1) return 255;
    const int32_t document = vw_view_window_document_id_get_f(window);
    // A window without a document gives no selection, which then counts as having no dancers.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = document >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    const bool dancers = selection && dn_dance_selection_count_get_f(selection) > 0;
    if (mode == 0) return dancers ? 1 : 0;
    // The first selected dancer must exist as well as be counted, because the dialog takes its
    // skeleton from that dancer.
    if (!dancers || !dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0))) return 0;
    mir_mirror_directory_hndl_type** settings = mir_mirror_default_get_f();
    if (!settings) return 0;
    const int32_t frame = dw_dance_window_current_frame_get_f(window);
    // False with no error pending is taken as a cancel and answered with 1. No edit has begun at
    // this point, so there is nothing to undo.
    if (!mrd_mirror_dialog_class::do_f(document, dn_dancer_hndl_indexed_get_f(document, 0), selection, settings, frame))
        return em_error_occurred_f() ? 0 : 1;
    if (!de_dance_edit_begin_f(document)) return 0;
    // The undo data is set before the mirror runs, while the dance still has its old state.
    de_dance_edit_undo_data_set(document, selection, nullptr);
    mir_mirror_dance_e(document, selection, frame, settings, 0);
    const bool done = de_dance_edit_end_f(document, command);
    // The windows are updated only when the edit ended well; the commands are enabled afresh in
    // both cases.
    if (done) dn_dance_windows_update_minimal(document, -1, selection, selection, -1, nullptr);
    cm_commands_enable_handle();
    return done ? 1 : 0;
}

void mrd_mirror_dialog_install()
{
    // The text is the name under which the command tables hold the function, so it has to match
    // the name they use.
    ct_command_function_install_f("de_command_function_dance_edit_mirror", de_command_function_dance_edit_mirror);
}
