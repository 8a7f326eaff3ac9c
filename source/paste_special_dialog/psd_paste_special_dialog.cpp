/*
 * Runs the modal dialog that edits the parameters of a special paste and shows the pasted result
 * in a preview panel. Items are built one by one, item_values_set_e fills them from the parameter
 * directory, and item_values_store_f writes them back. In between, the two child callbacks react
 * to clicks and joint choices and end in items_enable_handle, which derives every enabled or
 * hidden state from the current ticks. The preview runs the real paste on the destination while a
 * copy of the source stands in the source document, then puts the original back. The joint view,
 * the group menu and the placement boxes depend on one another: a change of joints can clear the
 * group and retick facing, location and altitude.
 */
#include "psd_paste_special_dialog.h"

#include "bdv_border_view.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dep_dance_edit_paste.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "jsv_joint_selection_view.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "pmc_popup_menu.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "skv_utils.h"
#include "st_strings.h"
#include "ut_events.h"

namespace {

// Factors are shown with this many decimals.
constexpr int16_t kDecimals = 3;
// Layout reports of the views, which change nothing the dialog shows.
constexpr int32_t kMessageSize = int32_t(fourcc("SIZE"));
// The figure comparison's answer for figures of different hierarchies.
constexpr int16_t kSkeletonsDifferent = 6;
// The five channel boxes, in item order.
constexpr int16_t kChannelFirst = PSD_ITEM_NOTES;
// The loops over the channels count from the first id to this one, so the five boxes must keep
// consecutive ids with no other item between them.
constexpr int16_t kChannelLast = PSD_ITEM_SHAPE;

// Only the handle's type changes: nothing is copied and ownership stays where it was.
DT_DATA_HEADER_TYPE_STRUCT** as_record(psp_paste_param_dir_type** directory)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(directory);
}

// Null is accepted, so the cleanup of the preview can pass each duplicate without asking which of
// them were made.
void record_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (record) dt_data_dispose(record);
}

// The order of the strings is the stored encoding: item values are row numbers from 0 and go into
// the parameter record unchanged. Reordering a list would change the meaning of saved parameters.
// Returns null when the template gives no combo box.
cmb_combo_box_class* popup_from_strings(ven_view_enclosure_class* dialog, int16_t item,
                                        std::initializer_list<int32_t> strings)
{
    cmb_combo_box_class* menu = cmb_combo_box_class::combo_box_create_from_template_f(dialog, item, 0, 0, 0);
    if (!menu) return nullptr;
    for (int32_t id : strings) {
        char text[ST_STRING_SIZE] = "";
        menu->row_append_string_f(st_string_get_f(text, id));
    }
    return menu;
}

}  // namespace

// The selections and the source dance are kept as handles, not copied, so they must outlive the
// dialog. The destructor disposes preview_selection_ and leaves these to the caller.
psd_paste_special_dialog_class::psd_paste_special_dialog_class(int32_t destination,
                                                               DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                                                               int32_t source_document,
                                                               DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                                                               DT_DATA_HEADER_TYPE_STRUCT** source_dance)
    : pvd_preview_dialog_class(destination, nullptr, PSD_ITEM_PREVIEW),
      source_dance_(source_dance),
      destination_(destination),
      destination_selection_(destination_selection),
      source_document_(source_document),
      source_selection_(source_selection)
{
}

// Runs after the views are gone, the preview panel that showed the selection among them.
psd_paste_special_dialog_class::~psd_paste_special_dialog_class() { record_dispose(preview_selection_); }

// The getters below all start here and answer null while there is no directory, so their callers
// test for null before using a part of it.
psp_paste_param_dir_type** psd_paste_special_dialog_class::directory() const { return data_modified_get_f(); }

PSP_PASTE_PARAM_TYPE_STRUCT** psd_paste_special_dialog_class::paste_params_get_f() const
{
    return directory() ? psp_paste_params_get_f(directory()) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** psd_paste_special_dialog_class::joints_selection_get_f() const
{
    return directory() ? psp_joints_selection_get_f(directory()) : nullptr;
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** psd_paste_special_dialog_class::data_active_array_get_f() const
{
    return directory() ? psp_data_active_array_get_f(directory()) : nullptr;
}

// Answers -1 when the dialog could not be opened, which do_f tests. The title is the paste special
// command's own name.
int32_t psd_paste_special_dialog_class::paste_special_dialog_init_e(psp_paste_param_dir_type** parameters)
{
    char title[256] = "";
    cm_command_name_get_f(PSD_COMMAND_PASTE_SPECIAL, title);
    return preview_dialog_init_f(PSD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, PSD_DIALOG_TEMPLATE,
                                 as_record(parameters));
}

// False covers missing parameters and a dialog that did not open, as well as a false answer from
// the modal run, so a caller cannot tell these apart.
bool psd_paste_special_dialog_class::do_f(int32_t destination, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                                          int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                                          psp_paste_param_dir_type** parameters,
                                          DT_DATA_HEADER_TYPE_STRUCT** source_dance)
{
    if (!parameters) return false;
    auto* dialog = new psd_paste_special_dialog_class(destination, destination_selection, source_document,
                                                      source_selection, source_dance);
    // A dialog that could not be opened has already been taken down.
    if (dialog->paste_special_dialog_init_e(parameters) == -1) return false;
    return dialog->modal_ok_run_f();
}

// The font is chosen before the base class's creation step, so it is already in force when that
// step runs.
void psd_paste_special_dialog_class::create_e()
{
    text_font_set(0);
    pvd_preview_dialog_class::create_e();
}

// Answers 1 when the item is in place and 0 when it could not be made. Ids not named here are left
// to the base class.
uint8_t psd_paste_special_dialog_class::item_create_f(int16_t item)
{
    switch (item) {
    case PSD_ITEM_SCALE_XZ_KIND:
    case PSD_ITEM_SCALE_Y_KIND:
        return popup_from_strings(this, item,
                                  {PSD_TEXT_SCALE_KIND_FIRST, PSD_TEXT_SCALE_KIND_FIRST + 1,
                                   PSD_TEXT_SCALE_KIND_FIRST + 2})
                   ? 1
                   : 0;
    // Rows become facing_mode values: 0 relative, 1 absolute, 2 path direction.
    case PSD_ITEM_FACING_MODE:
        return popup_from_strings(this, item, {PSD_TEXT_RELATIVE, PSD_TEXT_ABSOLUTE, PSD_TEXT_PATH_DIRECTION}) ? 1 : 0;
    // Absolute has to stay at row 1, because the row is read back as the location_absolute flag.
    case PSD_ITEM_LOCATION_ABSOLUTE:
        return popup_from_strings(this, item, {PSD_TEXT_RELATIVE, PSD_TEXT_ABSOLUTE}) ? 1 : 0;
    case PSD_ITEM_SCALE_XZ:
    case PSD_ITEM_SCALE_Y:
        return fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item) ? 1 : 0;
    case PSD_ITEM_BORDER_FIRST:
    case PSD_ITEM_BORDER_SECOND:
        return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    // Row 0 means no group, so group g stands at row g + 1: group 2 is row 3. The loading, storing
    // and click code all apply this shift of one.
    case PSD_ITEM_GROUP_MENU: {
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        group_menu_ = cmb_combo_box_class::combo_box_create_f(this, item, r.top, r.left, r.bottom, r.right, 0, 0, 0);
        if (!group_menu_) return 0;
        char text[ST_STRING_SIZE] = "";
        group_menu_->row_append_string_f(st_string_get_f(text, PSD_TEXT_GROUP_NONE));
        for (int32_t g = 0; g < grs_group_selection_count_get_f(); ++g) {
            char name[256] = "";
            grs_group_selection_name_get_f(grs_group_selection_id_type(g), name);
            group_menu_->row_append_string_f(name);
        }
        group_menu_->value_set(0);
        return 1;
    }
    // Answering 1 without a view lets the dialog open with no joint view. The other methods test
    // joint_view_ for this case, and items_enable_handle then hides the box for selected joints.
    case PSD_ITEM_JOINT_VIEW: {
        // Without a source there are no joints to choose from.
        if (!source_dance_) return 1;
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        joint_view_ = jsv_joint_selection_view::create_joint_selection_view_f(this, item, JSV_VIEW_KIND, r.top, r.left,
                                                                             r.bottom, r.right, nullptr);
        if (!joint_view_) return 0;
        // The view's controls occupy five consecutive item ids, c to c + 4.
        const int16_t c = PSD_ITEM_VIEW_CONTROLS_FIRST;
        if (!skv_joint_select_view_controls_add_f(joint_view_, c, int16_t(c + 1), int16_t(c + 2), int16_t(c + 3),
                                                  int16_t(c + 4), -1))
            return 0;
        // A source whose figures cannot share one joint view makes this item fail, even though the
        // view itself was created.
        return skeleton_set_f() ? 1 : 0;
    }
    default:
        return pvd_preview_dialog_class::item_create_f(item);
    }
}

// Takes the first dancer that has a skeleton as the reference and compares each later one with it.
// With three dancers of which the first has no skeleton, the second becomes the reference and the
// third is compared with it. Only the answer for different hierarchies refuses the source; other
// differences are accepted, since one set of joints still fits all figures.
bool psd_paste_special_dialog_class::skeleton_set_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancers =
        source_dance_ ? dt_data_field_hndl_get_f(source_dance_, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
    const int32_t count = dancers ? dt_data_element_count_get_f(dancers) : 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dt_data_element_hndl_get_f(dancers, i));
        if (!skeleton) continue;
        if (!first) {
            first = skeleton;
        } else if (skc_skeleton_compare_f(first, skeleton) == kSkeletonsDifferent) {
            em_error_report_with_string_resource(PSD_TEXT_SKELETONS_DIFFER);
            return false;
        }
    }
    // Also reached when the source has no dancers, or none with a skeleton; the view then has no
    // figure to show and the result is false.
    if (!first || !joint_view_) return false;
    source_skeleton_ = first;
    joint_view_->skeleton_set_e(first);
    joint_view_->size_to_fit();
    // Errors raised while the view took the skeleton are picked up here through the error manager.
    return !em_error_occurred_f();
}

// Without a joint view no joints can be left out, so the root counts as selected. With a view but
// no selection or skeleton to look in, it counts as not selected.
bool psd_paste_special_dialog_class::root_joint_is_selected()
{
    if (!joint_view_) return true;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = joint_view_->joints_selection_get_f();
    if (!joints || !source_skeleton_) return false;
    return jts_joint_selection_get_f(joints, sk_skeleton_root_joint_get_f(source_skeleton_)) != 0;
}

// Counterpart of item_values_store_f; a field added to one needs its line in the other. The values
// have to be set before items_enable_handle runs, because it reads them back from the items.
void psd_paste_special_dialog_class::item_values_set_e()
{
    PSP_PASTE_PARAM_TYPE_STRUCT** record = paste_params_get_f();
    if (!record) return;
    const PSP_PASTE_PARAM_TYPE_STRUCT p = **record;
    item_value_set_e(PSD_ITEM_SCALE_Y_KIND, p.scale_y_kind);
    item_value_set_e(PSD_ITEM_SCALE_XZ_KIND, p.scale_x_kind);
    // One field serves both horizontal axes. It shows scale_x; storing writes the number to x and
    // z alike.
    for (int16_t item : {PSD_ITEM_SCALE_XZ, PSD_ITEM_SCALE_Y}) {
        item_float_set_e(item, item == PSD_ITEM_SCALE_XZ ? p.scale_x : p.scale_y, kDecimals);
        if (auto* field = dynamic_cast<fte_float_edit_view_class*>(child_find_f(item)))
            field->range_set(p.scale_min, p.scale_max);
    }
    item_value_set_e(PSD_ITEM_SHAPE, p.shape ? 1 : 0);
    item_value_set_e(PSD_ITEM_LOCATION, p.location ? 1 : 0);
    item_value_set_e(PSD_ITEM_ALTITUDE, p.altitude ? 1 : 0);
    item_value_set_e(PSD_ITEM_FACING, p.facing ? 1 : 0);
    item_value_set_e(PSD_ITEM_NOTES, p.notes ? 1 : 0);
    // Snap has no field in the parameter record: it is an entry of the active array, and is stored
    // there too.
    item_value_set_e(PSD_ITEM_SNAP, ac_data_active_get_f(data_active_array_get_f(), PSP_DATA_KIND_SNAP) ? 1 : 0);
    item_value_set_e(PSD_ITEM_ALWAYS_SHOW_JOINT_MAPS, p.always_show_joint_maps ? 1 : 0);
    item_value_set_e(PSD_ITEM_FACING_MODE, p.facing_mode);
    item_value_set_e(PSD_ITEM_LOCATION_ABSOLUTE, p.location_absolute ? 1 : 0);
    item_value_set_e(PSD_ITEM_SELECTED_JOINTS_ONLY, p.selected_joints_only ? 1 : 0);
    item_value_set_e(PSD_ITEM_ADJUST_TIMING, p.adjust_timing ? 1 : 0);
    item_value_set_e(PSD_ITEM_ADJUST_CLIPBOARD, p.adjust_clipboard ? 1 : 0);
    // This box has no stored value of its own; it is the opposite of adjust_clipboard, so one of
    // the pair is ticked.
    item_value_set_e(PSD_ITEM_ADJUST_DESTINATION, p.adjust_clipboard ? 0 : 1);
    // Both scale groups start disabled, and items_enable_handle then enables those whose channel
    // is on.
    item_group_disable(PSD_ITEM_SCALE_XZ_KIND, PSD_ITEM_SCALE_XZ);
    item_group_disable(PSD_ITEM_SCALE_Y_KIND, PSD_ITEM_SCALE_Y);
    items_enable_handle();
    // A joint selection made for another figure would select the wrong joints.
    DT_DATA_HEADER_TYPE_STRUCT** joints = joints_selection_get_f();
    // The selection has one element per joint, so the counts must agree. If they differ, the view
    // keeps the selection it has.
    if (joint_view_ && source_skeleton_ && joints &&
        dt_data_element_count_get_f(joints) == skj_joint_count_get_f(source_skeleton_))
        joint_view_->joints_selection_change_e(joints);
    // Group 0 goes to row 1, and no group to row 0. This comes after the joints are set because
    // childs_selection_changed puts the menu back to row 0, which would wipe the group if the view
    // reports the change.
    if (group_menu_) group_menu_->value_set(p.group_selection == PSP_NO_GROUP ? 0 : p.group_selection + 1);
}

// Returns false without a record, with an unreadable factor or without an active array. After an
// unreadable factor the plain fields have already been written, but the active array, the joints
// and the group keep their former state.
bool psd_paste_special_dialog_class::item_values_store_f()
{
    PSP_PASTE_PARAM_TYPE_STRUCT** record = paste_params_get_f();
    if (!record) return false;
    PSP_PASTE_PARAM_TYPE_STRUCT p = **record;
    p.shape = item_value_get_f(PSD_ITEM_SHAPE) ? 1 : 0;
    p.location = item_value_get_f(PSD_ITEM_LOCATION) ? 1 : 0;
    p.altitude = item_value_get_f(PSD_ITEM_ALTITUDE) ? 1 : 0;
    p.facing = item_value_get_f(PSD_ITEM_FACING) ? 1 : 0;
    p.notes = item_value_get_f(PSD_ITEM_NOTES) ? 1 : 0;
    p.facing_mode = char(item_value_get_f(PSD_ITEM_FACING_MODE));
    p.location_absolute = item_value_get_f(PSD_ITEM_LOCATION_ABSOLUTE) ? 1 : 0;
    p.selected_joints_only = item_value_get_f(PSD_ITEM_SELECTED_JOINTS_ONLY) ? 1 : 0;
    p.adjust_timing = item_value_get_f(PSD_ITEM_ADJUST_TIMING) ? 1 : 0;
    p.adjust_clipboard = item_value_get_f(PSD_ITEM_ADJUST_CLIPBOARD) ? 1 : 0;
    p.scale_y_kind = int16_t(item_value_get_f(PSD_ITEM_SCALE_Y_KIND));
    // The dialog has one horizontal kind, so x and z are kept equal.
    p.scale_x_kind = p.scale_z_kind = int16_t(item_value_get_f(PSD_ITEM_SCALE_XZ_KIND));
    bool readable = true;
    // The factor is read only when location is pasted and scaled by factor. Otherwise the text is
    // ignored, so bad text in an unused field does not block the dialog, and a former factor such
    // as 1.5 stays in the record.
    if (p.location && p.scale_x_kind == PSP_SCALE_BY_FACTOR) {
        float factor = 0;
        if (item_float_get_f(PSD_ITEM_SCALE_XZ, &factor))
            p.scale_x = p.scale_z = factor;
        else
            readable = false;
    }
    if (readable && p.altitude && p.scale_y_kind == PSP_SCALE_BY_FACTOR) {
        float factor = 0;
        if (item_float_get_f(PSD_ITEM_SCALE_Y, &factor))
            p.scale_y = factor;
        else
            readable = false;
    }
    **record = p;
    if (!readable) return false;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = data_active_array_get_f();
    if (!active) return false;
    // Each channel flag is mirrored into the active array under its data kind, so the record and
    // the array agree after a successful store. Snap is taken straight from its box.
    const struct {
        int32_t kind;
        uint8_t on;
    } channels[] = {{DT_DATA_KIND_KEY_BODY_ANGLES, p.shape}, {KY_DATA_KIND_LOCATIONS, p.location},
                    {KY_DATA_KIND_HEIGHTS, p.altitude},      {DT_DATA_KIND_KEY_TURNS, p.facing},
                    {DT_DATA_KIND_DANCER_NOTES, p.notes},    {PSP_DATA_KIND_SNAP, uint8_t(item_value_get_f(PSD_ITEM_SNAP) ? 1 : 0)}};
    for (const auto& c : channels) ac_data_active_set_e(active, c.kind, c.on);
    (*record)->always_show_joint_maps = item_value_get_f(PSD_ITEM_ALWAYS_SHOW_JOINT_MAPS) ? 1 : 0;
    // The old joint selection goes first, so the directory does not collect one per store. The
    // view's duplicate then belongs to the directory, unless the insertion fails, in which case it
    // is disposed here. Without a joint view the directory is left with no selection.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = joints_selection_get_f()) dt_data_element_data_hndl_delete(directory(), old);
    if (joint_view_)
        if (JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = joint_view_->joints_selection_duplicate_get_f())
            if (dt_data_element_hndl_insert_e(directory(), joints, -1)) record_dispose(joints);
    // Undoes the shift of the menu: row 3 gives group 2, while row 0 or a missing menu gives no
    // group.
    const int32_t row = group_menu_ ? group_menu_->value_get_f() : 0;
    // The directory may have grown: the record is looked up again.
    if (PSP_PASTE_PARAM_TYPE_STRUCT** again = paste_params_get_f())
        (*again)->group_selection = row <= 0 ? PSP_NO_GROUP : uint8_t(row - 1);
    return true;
}

// Recomputes all dependent states from scratch, so it can be called after any change. It must come
// last in a callback, once the item values are final.
void psd_paste_special_dialog_class::items_enable_handle()
{
    auto ticked = [this](int16_t item) { return item_value_get_f(item) != 0; };
    // Stricter than ticked: a box that is ticked but disabled counts as off.
    auto on = [this, &ticked](int16_t item) { return item_is_enabled_f(item) && ticked(item); };
    const bool altitude = on(PSD_ITEM_ALTITUDE);
    item_group_enable_change(PSD_ITEM_SCALE_Y_KIND, PSD_ITEM_SCALE_Y, altitude ? 1 : 0);
    // Visibility follows the scale kind and enabling follows the channel. With the kind at by
    // factor and altitude unticked, the field is visible but disabled.
    if (item_value_get_f(PSD_ITEM_SCALE_Y_KIND) == PSP_SCALE_BY_FACTOR)
        item_show(PSD_ITEM_SCALE_Y);
    else
        item_hide(PSD_ITEM_SCALE_Y);
    const bool location = on(PSD_ITEM_LOCATION);
    item_group_enable_change(PSD_ITEM_SCALE_XZ_KIND, PSD_ITEM_SCALE_XZ, location ? 1 : 0);
    item_enable_change(PSD_ITEM_LOCATION_ABSOLUTE, location ? 1 : 0);
    if (item_value_get_f(PSD_ITEM_SCALE_XZ_KIND) == PSP_SCALE_BY_FACTOR)
        item_show(PSD_ITEM_SCALE_XZ);
    else
        item_hide(PSD_ITEM_SCALE_XZ);
    item_enable_change(PSD_ITEM_FACING_MODE, on(PSD_ITEM_FACING) ? 1 : 0);
    item_enable_change(PSD_ITEM_SELECTED_JOINTS_ONLY, ticked(PSD_ITEM_SHAPE) ? 1 : 0);
    const bool selected_only = ticked(PSD_ITEM_SELECTED_JOINTS_ONLY);
    // The joint view accepts input only while the paste is limited to selected joints. Without a
    // view that limit has no meaning, so its box is hidden.
    if (joint_view_)
        joint_view_->enable_change(selected_only ? 1 : 0);
    else
        item_hide(PSD_ITEM_SELECTED_JOINTS_ONLY);
    item_enable_change(PSD_ITEM_GROUP_MENU, selected_only ? 1 : 0);
    const bool timing = ticked(PSD_ITEM_ADJUST_TIMING);
    item_enable_change(PSD_ITEM_ADJUST_CLIPBOARD, timing ? 1 : 0);
    item_enable_change(PSD_ITEM_ADJUST_DESTINATION, timing ? 1 : 0);
    // With four of the five channels ticked, all is false and any is true: the all-channels box is
    // cleared and OK stays enabled. With none ticked, OK is disabled, as there would be nothing to
    // paste.
    bool all = true, any = false;
    for (int16_t item = kChannelFirst; item <= kChannelLast; ++item) {
        all = all && ticked(item);
        any = any || ticked(item);
    }
    item_value_set_e(PSD_ITEM_ALL_CHANNELS, all ? 1 : 0);
    item_enable_change(PSD_ITEM_OK, any ? 1 : 0);
}

// Works in both directions: when the root is selected the three boxes are ticked, even if the user
// had cleared them before.
void psd_paste_special_dialog_class::placement_channels_follow_root()
{
    // Facing, location and height are the root's: without it they cannot be pasted.
    const int32_t root = root_joint_is_selected() ? 1 : 0;
    for (int16_t item : {PSD_ITEM_FACING, PSD_ITEM_LOCATION, PSD_ITEM_ALTITUDE}) item_value_set_e(item, root);
}

// The field is shown first so that it can take the keyboard focus; its text is then selected so
// that typing replaces it. A child that is not a text edit is merely shown.
void psd_paste_special_dialog_class::field_reveal(int16_t field)
{
    item_show(field);
    if (auto* edit = dynamic_cast<tev_text_edit_view*>(child_find_f(field))) {
        edit->keyboard_focus_set_f();
        edit->select_default();
    }
}

// The base class sees a message first, and a nonzero answer from it ends the handling. Everything
// else is answered with 1 after the states are recomputed, including a null child, which gets id
// -1 and falls to the default case.
int32_t psd_paste_special_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (message == kMessageSize) return 0;
    if (const int32_t answer = pvd_preview_dialog_class::childs_message_f(child, message, argument)) return answer;
    const int16_t id = child ? child->id_get_f() : -1;
    switch (id) {
    case PSD_ITEM_ALL_CHANNELS:
        // Clicking the box ticks all five channels whatever its former state, so it cannot be used
        // to clear them. items_enable_handle then sets the box itself to match.
        for (int16_t item = kChannelFirst; item <= kChannelLast; ++item) item_value_set_e(item, 1);
        break;
    case PSD_ITEM_SCALE_XZ_KIND:
        if (item_value_get_f(id) == PSP_SCALE_BY_FACTOR) field_reveal(PSD_ITEM_SCALE_XZ);
        break;
    case PSD_ITEM_SCALE_Y_KIND:
        if (item_value_get_f(id) == PSP_SCALE_BY_FACTOR) field_reveal(PSD_ITEM_SCALE_Y);
        break;
    case PSD_ITEM_SELECTED_JOINTS_ONLY:
    case PSD_ITEM_JOINT_VIEW:
        if (item_value_get_f(PSD_ITEM_SELECTED_JOINTS_ONLY)) placement_channels_follow_root();
        break;
    // The two boxes act as radio buttons: both are set from the clicked id, so clicking the one
    // already ticked leaves it ticked.
    case PSD_ITEM_ADJUST_CLIPBOARD:
    case PSD_ITEM_ADJUST_DESTINATION:
        item_value_set_e(PSD_ITEM_ADJUST_CLIPBOARD, id == PSD_ITEM_ADJUST_CLIPBOARD ? 1 : 0);
        item_value_set_e(PSD_ITEM_ADJUST_DESTINATION, id == PSD_ITEM_ADJUST_DESTINATION ? 1 : 0);
        break;
    case PSD_ITEM_GROUP_MENU:
        if (joint_view_ && group_menu_) {
            const int32_t row = group_menu_->value_get_f();
            // Row 0 leaves the chosen joints as they are. The upper bound keeps row - 1 within the
            // existing groups.
            if (row >= 1 && row <= grs_group_selection_count_get_f())
                joint_view_->joints_selection_group_set_e(grs_group_selection_id_type(row - 1),
                                                          ut_shift_key_down_f() ? 1 : 0);
        }
        break;
    default: break;
    }
    items_enable_handle();
    return 1;
}

// Handles joints picked in the view, where childs_message_f handles clicks on items. Both update
// the placement boxes in the same way.
void psd_paste_special_dialog_class::childs_selection_changed(ve_view_class* child, ve_view_class*, int32_t)
{
    if (joint_view_ && child == joint_view_) {
        // Joints chosen by hand are no longer a group.
        if (group_menu_) group_menu_->value_set(0);
        // The placement boxes follow the root only when the joint choice matters, that is when
        // shape is pasted and limited to selected joints.
        if (item_value_get_f(PSD_ITEM_SHAPE) && item_value_get_f(PSD_ITEM_SELECTED_JOINTS_ONLY))
            placement_channels_follow_root();
    }
    items_enable_handle();
}

// Shows the result by really pasting into the destination, with undo prepared first. Copies of
// both selections and of the parameters are handed to the paste, so the dialog's own ones stay as
// edited. True means that a paste ran and the preview selection was set.
bool psd_paste_special_dialog_class::preview_setup_f()
{
    // Without a source document there is nowhere to place the copy, so there is no preview.
    if (source_document_ < 0) return false;
    psp_paste_param_dir_type** edited = directory();
    if (!edited || !dep_paste_undo_setup_f(destination_, destination_selection_, edited)) return false;
    // Made once and reused by later previews; the destructor disposes it.
    if (!preview_selection_) preview_selection_ = dn_dance_selection_create_f();
    if (!preview_selection_) return false;
    // The paste changes its source (notes, timing): it works on a copy for the preview.
    char** own = dc_document_data_hndl_get_f(source_document_);
    DT_DATA_HEADER_TYPE_STRUCT** copy = own ? dt_data_duplicate_f(dt_data_hndl(own)) : nullptr;
    if (!copy) return false;
    // The copy's dancers come without their figures until they are bound again.
    dn_dance_figures_bind_e(copy, false);
    // From here until the original is put back there must be no early return, or the source
    // document would keep the copy. That is why later failures just leave ran false and fall
    // through to the cleanup.
    dc_document_data_hndl_set(source_document_, dt_data_mm_hndl(copy));
    DS_DANCE_SELECTION_TYPE_STRUCT** target =
        destination_selection_ ? dt_data_duplicate_f(destination_selection_) : nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** source = source_selection_ ? dt_data_duplicate_f(source_selection_) : nullptr;
    psp_paste_param_dir_type** parameters = dt_data_duplicate_f(edited);
    bool ran = false;
    if (!em_error_occurred_f() && target && source && parameters) {
        dep_paste_params_fix(parameters);
        PSP_PASTE_PARAM_TYPE_STRUCT** p = psp_paste_params_get_f(parameters);
        if (p && dnc_paste_params_verify_f(destination_, target, source_document_, source, parameters, true)) {
            const bool always = (*p)->always_show_joint_maps != 0;
            bool maps = true;
            // Joint maps are asked for at the first preview, or at each one when the box is
            // ticked; otherwise maps stays true and the paste goes ahead. first_preview_ is
            // cleared only after success, so a failed request is repeated at the next preview.
            if (first_preview_ || always) {
                maps = dnc_joint_maps_get_f(destination_, target, source_document_, source, always ? 1 : 0,
                                            parameters);
                if (maps) first_preview_ = false;
            }
            if (maps && dep_dance_edit_paste_f(destination_, target, source_document_, source, parameters)) {
                // The paste moves the selection it was given past the pasted frames.
                dep_frames_pasted_selection_get(destination_selection_, source, preview_selection_);
                preview_seletion_set(preview_selection_);
                ran = true;
            }
        }
    }
    // The original returns to the document before the copy is disposed; in the other order the
    // document would briefly hold disposed data.
    dc_document_data_hndl_set(source_document_, own);
    record_dispose(copy);
    record_dispose(target);
    record_dispose(source);
    record_dispose(parameters);
    return ran;
}

// The dance code reaches the dialog through this hook, so the install has to run before the hook
// is used.
void psd_paste_special_dialog_install()
{
    dnc_hooks.paste_special_dialog_do = psd_paste_special_dialog_class::do_f;
}
