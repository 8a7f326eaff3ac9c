/*
 * Runs the modal dialog that snaps one dancer's joint to a joint of another dancer, the anchor.
 * Each side has a figure picker, a close joint view, a joint menu and three point fields, and
 * childs_message_f carries a change in one of them over to the others. The choices live in
 * settings_: item_values_set_e spreads them over the items, and item_values_store_f reads them
 * back after each handled message, which also decides whether OK is enabled. The preview makes a
 * trial snap from the same record, and do_f hands the record to the caller when the dialog closes.
 */
#include "snf_snap_to_figure_dialog.h"

#include "bdv_border_view.h"
#include "cm_command_mgr.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "fjs_figure_joint_selection_view.h"
#include "fte_number_fields.h"
#include "jsc_joint_selection_combo.h"
#include "jts_joint_selection.h"
#include "pmc_popup_menu.h"
#include "sk_skeleton.h"
#include "skv_utils.h"
#include "snpc_snap_commands.h"
#include "st_strings.h"
#include "tdv_texture_dialog_view.h"
#include "udc_up_down_control.h"
#include "vw_view_window.h"

namespace {

// Points are shown with this many decimals.
constexpr int16_t kDecimals = 3;
// Layout reports of the views change nothing the dialog shows; the joint views' own
// report of a turn or zoom is theirs alone.
constexpr int32_t kMessageSize = int32_t(fourcc("SIZE"));
constexpr int32_t kMessageJointViewTurned = int32_t(fourcc("TDVT"));
// Each point field's stepper has the field's id plus this.
constexpr int16_t kStepperOffset = 1000;
// The view controls of each picker and joint view: scroll bars, turn bars and zoom.
constexpr int16_t kPickerControls = 32;
// Each block takes five ids in a row from its constant: vertical scroll, horizontal scroll, x
// turn, y turn and zoom. The pickers therefore use 32 to 36 and 38 to 42, and no other item may
// have those ids.
constexpr int16_t kAnchorPickerControls = 38;
constexpr int16_t kJointViewControls = SNF_ITEM_JOINT_VIEW * 10 + 2001;
constexpr int16_t kAnchorViewControls = SNF_ITEM_ANCHOR_VIEW * 10 + 2001;
constexpr int16_t kBorders[] = {25, 27, 28, 31};

// The selection still belongs to the view; callers read it and do not dispose it.
JTS_JOINTS_SELECTION_TYPE_STRUCT** shown_joints(fjs_figure_joint_selection_view_class* view)
{
    return view ? view->joints_selection_get_f() : nullptr;
}

// A selection of the one dancer over the frame; null when it cannot be made.
DS_DANCE_SELECTION_TYPE_STRUCT** dancer_shown(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    // The range runs from frame to frame + 1, so it spans a single frame. The caller owns the
    // result until it hands it to a view.
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_selection_create_f();
    if (shown && dn_dance_selection_set_e(shown, dr_dancer_id_get_f(dancer), frame, frame + 1)) {
        dn_dance_selection_dispose(shown);
        return nullptr;
    }
    return shown;
}

}  // namespace

snf_snap_to_figure_dialog_class::snf_snap_to_figure_dialog_class(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                 DS_DANCE_SELECTION_TYPE_STRUCT** selection)
    : pvd_preview_dialog_class(dance, selection, SNF_ITEM_PREVIEW), dance_(dance), dancer_(dancer), selection_(selection)
{
    // A snap already stored for the dancer at the first selected frame is edited again; otherwise
    // the dialog starts from the defaults. The null test comes first so that no lookup is made
    // without a dancer.
    if (!dancer || !snp_snap_info_get_f(dancer, selection_start(), &settings_))
        snpc_snap_to_figure_info_default_get_f(&settings_);
    const int32_t snapped = dr_dancer_id_get_f(dancer);
    // A negative id means no anchor yet and becomes 0. The next step then moves off the snapped
    // dancer: with dancer 0 snapped the anchor becomes 1, and with dancer 2 snapped an anchor of 2
    // becomes 0. This relies on there being at least two dancers, which do_f checks before it
    // creates the dialog.
    if (settings_.anchor_figure_id < 0) settings_.anchor_figure_id = 0;
    // A dancer cannot be snapped to itself.
    if (settings_.anchor_figure_id == snapped) settings_.anchor_figure_id = snapped == 0 ? 1 : 0;
    if (settings_.joint_id == -1) settings_.joint_id = 0;
    if (settings_.anchor_joint_id == -1) settings_.anchor_joint_id = 0;
}

// Runs after the views are gone, the preview panel that showed the selection among them.
snf_snap_to_figure_dialog_class::~snf_snap_to_figure_dialog_class()
{
    // Made by the first preview and reused by later ones, so it is null when no preview was run.
    if (preview_selection_) dn_dance_selection_dispose(preview_selection_);
}

int32_t snf_snap_to_figure_dialog_class::selection_start() const
{
    return selection_ ? dn_dance_selection_start_get_f(selection_) : 0;
}

int32_t snf_snap_to_figure_dialog_class::selection_end() const
{
    return selection_ ? dn_dance_selection_end_get_f(selection_) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** snf_snap_to_figure_dialog_class::anchor_dancer_get_f() const
{
    // Looked up on each call, since the anchor id changes while the dialog is open. The id counts
    // all dancers of the dance, unlike the rows of the anchor menu. Callers must be ready for
    // null.
    return dn_dancer_hndl_get_f(dance_, settings_.anchor_figure_id);
}

int32_t snf_snap_to_figure_dialog_class::snap_to_figure_dialog_init_e()
{
    char title[256] = "";
    cm_command_name_get_f(SNF_COMMAND_SNAP_TO_FIGURE, title);
    return preview_dialog_init_f(SNF_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, SNF_DIALOG_TEMPLATE,
                                 selection_);
}

// Runs the whole dialog and returns true for OK alone. The settings are written after Cancel as
// well, so the caller must go by the return value and not by the record.
bool snf_snap_to_figure_dialog_class::do_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                           DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                           SNP_SNAP_INFO_TYPE_STRUCT* settings)
{
    if (dn_dancer_count_get_f(dance) < 2) {
        em_error_report_with_string_resource(SNF_TEXT_TWO_DANCERS_NEEDED);
        return false;
    }
    if (!dancer || !selection || !settings) return false;
    auto* dialog = new snf_snap_to_figure_dialog_class(dance, dancer, selection);
    // A dialog that could not be opened has already been taken down.
    if (dialog->snap_to_figure_dialog_init_e() == -1) return false;
    // The window can be open and an error still be pending from filling it; the dialog is then
    // taken down here, unlike in the -1 case above.
    if (em_error_occurred_f()) {
        dialog->dispose();
        return false;
    }
    const bool ok = dialog->modal_handle_f() == dialog->item_id_ok_get_f();
    // Has to come before dispose, since the settings are part of the dialog.
    dialog->snap_info_get(settings);
    dialog->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

void snf_snap_to_figure_dialog_class::create_e()
{
    text_font_set(0);
    pvd_preview_dialog_class::create_e();
}

void snf_snap_to_figure_dialog_class::activate()
{
    pvd_preview_dialog_class::activate();
    // A view whose item was not created is null and is skipped.
    for (amv_animation_view_class* view : std::initializer_list<amv_animation_view_class*>{
             picker_, anchor_picker_, joint_view_, anchor_view_})
        if (view) view->update(1);
}

uint8_t snf_snap_to_figure_dialog_class::item_create_f(int16_t item)
{
    // Makes one picker with its five bars and shows the first selected frame in it. The member is
    // set through out before the bars are added, so it stays set even when a bar fails and 0 is
    // returned. The last argument, -1, leaves the orthogonal strip out.
    auto picker_make = [this](int16_t id, int16_t controls, fjs_figure_joint_selection_view_class** out) -> uint8_t {
        *out = fjs_figure_joint_selection_view_class::joint_selection_create_from_template_f(this, id, dance_);
        if (!*out) return 0;
        (*out)->animation_set(dance_);
        (*out)->frame_set(selection_start());
        (*out)->hit_point_enable_set(1);
        return skv_joint_select_view_controls_add_f(*out, controls, int16_t(controls + 1), int16_t(controls + 2),
                                                    int16_t(controls + 3), int16_t(controls + 4), -1);
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer_);
    switch (item) {
    case SNF_ITEM_PICKER: {
        if (!picker_make(item, kPickerControls, &picker_)) return 0;
        // The settings are a stored record with packed fields: the point is copied out
        // before a reference is taken.
        const coord3 offset = settings_.offset;
        figure_show(picker_, dancer_, settings_.joint_id, offset, true, false);
        return 1;
    }
    // This picker gets its figure later, from snap_figure_change_e, which runs when the items are
    // filled and again when another anchor is chosen.
    case SNF_ITEM_ANCHOR_PICKER: return picker_make(item, kAnchorPickerControls, &anchor_picker_);
    case SNF_ITEM_JOINT_VIEW:
        joint_view_ = joint_view_create_f(item, kJointViewControls, dancer_, settings_.joint_id);
        return joint_view_ ? 1 : 0;
    case SNF_ITEM_ANCHOR_VIEW:
        anchor_view_ = joint_view_create_f(item, kAnchorViewControls, anchor_dancer_get_f(), settings_.anchor_joint_id);
        return anchor_view_ ? 1 : 0;
    case SNF_ITEM_ANCHOR_DANCER: {
        cmb_combo_box_class* menu = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!menu) return 0;
        // Rows follow the dancer order with the snapped dancer left out, so a row is not a dancer
        // id. With dancers 0, 1 and 2 and dancer 1 snapped, row 0 is dancer 0 and row 1 is dancer
        // 2. item_values_set_e and childs_message_f convert between the two and must change along
        // with this loop.
        const int32_t count = dn_dancer_count_get_f(dance_);
        for (int32_t i = 0; i < count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** other = dn_dancer_hndl_indexed_get_f(dance_, i);
            if (!other || other == dancer_) continue;
            char name[256] = "";
            dr_dancer_name_get(other, name);
            menu->row_append_string_f(name);
        }
        return 1;
    }
    case SNF_ITEM_ACTION: {
        action_menu_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!action_menu_) return 0;
        // The row number doubles as the SNF_ACTION_ value, so the four texts must stay in the
        // order of those constants.
        for (int32_t row = 0; row < 4; ++row) {
            char text[ST_STRING_SIZE] = "";
            action_menu_->row_append_string_f(st_string_get_f(text, SNF_TEXT_ACTION_FIRST + row));
        }
        return 1;
    }
    case SNF_ITEM_JOINT_MENU:
        joint_menu_ =
            jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_from_template_f(this, item, skeleton);
        return joint_menu_ ? 1 : 0;
    case SNF_ITEM_ANCHOR_JOINT_MENU: {
        // Without an anchor dancer the menu starts with the snapped dancer's skeleton, so that it
        // can still be created; snap_figure_change_e puts the right one in.
        DT_DATA_HEADER_TYPE_STRUCT** anchor = anchor_dancer_get_f();
        anchor_joint_menu_ = jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_from_template_f(
            this, item, anchor ? dr_dancer_skeleton_get_f(anchor) : skeleton);
        return anchor_joint_menu_ ? 1 : 0;
    }
    // The three fields of a point must have ids in a row, x then y then z, because the point
    // functions address them as first_item, first_item + 1 and first_item + 2.
    case SNF_ITEM_OFFSET_X:
    case SNF_ITEM_OFFSET_X + 1:
    case SNF_ITEM_OFFSET_Z:
    case SNF_ITEM_ANCHOR_OFFSET_X:
    case SNF_ITEM_ANCHOR_OFFSET_X + 1:
    case SNF_ITEM_ANCHOR_OFFSET_Z: {
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        // A starting value until item_values_set_e writes the stored point.
        field->float_set(0.0f, kDecimals);
        return udc_up_down_control_class::up_down_control_create_and_attach_f(this, int16_t(item + kStepperOffset),
                                                                              field, 1)
                   ? 1
                   : 0;
    }
    default:
        for (int16_t border : kBorders)
            if (item == border) return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
        return pvd_preview_dialog_class::item_create_f(item);
    }
}

tdv_texture_dialog_view_class* snf_snap_to_figure_dialog_class::joint_view_create_f(int16_t item, int16_t controls,
                                                                                     DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                                     int16_t joint)
{
    gm_2d_rect_type r{};
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    // Answers null for a missing dancer, which makes item_create_f report the item as failed.
    if (!skeleton || !template_item_bounds_get_f(item, &r)) return nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = dancer_shown(dancer, selection_start());
    JTS_JOINTS_SELECTION_TYPE_STRUCT** one = jts_joint_selection_create_f(skeleton);
    // Either of the two may have been made without the other, so each is tested before it is
    // disposed.
    if (!shown || !one) {
        if (shown) dn_dance_selection_dispose(shown);
        if (one) jts_joint_selection_dispose(one);
        return nullptr;
    }
    // A joint the figure lacks is settled when the items are filled.
    jts_joint_selection_set(one, joint >= 0 && joint < skj_joint_count_get_f(skeleton) ? joint : int16_t(0), 1);
    // The view takes the dancer's selection over and copies the joint's.
    tdv_texture_dialog_view_class* view =
        create_texture_dialog_view_view_f(this, item, r.top, r.left, r.bottom, r.right, dance_, shown, one, nullptr);
    jts_joint_selection_dispose(one);
    if (!view) return nullptr;
    view->hit_point_enable_set(1);
    if (!skv_joint_select_view_controls_add_f(view, controls, int16_t(controls + 1), int16_t(controls + 2),
                                              int16_t(controls + 3), int16_t(controls + 4), -1))
        return nullptr;
    view->zoom_to_fit_f(0);
    return view;
}

// Shows a joint and a point on it in one view. A null dancer keeps the figure the view already
// has; joint_alone limits the drawing to the chosen joint, and zoom fits the view to what it
// shows.
void snf_snap_to_figure_dialog_class::figure_show(amv_animation_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                  int16_t joint, const coord3& point, bool zoom, bool joint_alone)
{
    if (!view) return;
    if (dancer)
        if (DS_DANCE_SELECTION_TYPE_STRUCT** shown = dancer_shown(dancer, selection_start()))
            view->dance_display_hndl_set(shown);  // the view keeps it
    // Taken from the view and not from the argument, so that it also works when dancer is null. It
    // has to follow the change of dancer above, or the joint would be looked up in the old
    // figure's skeleton.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(view->dancer_get_f());
    if (JTS_JOINTS_SELECTION_TYPE_STRUCT** one = skeleton ? jts_joint_selection_create_f(skeleton) : nullptr) {
        jts_joint_selection_set(one, joint, 1);
        view->joints_selection_set_e(one);
        // A joint view draws the joints of its display: only the chosen one.
        if (joint_alone) view->joints_display_hndl_set(one);
        jts_joint_selection_dispose(one);
    }
    // The point is kept in the joint's frame, so it is placed once the joint is chosen.
    view->hit_point_local_set(&point);
    view->hit_point_enable_set(1);
    // Comes after the figure and the joint are set, so that the fit is made for what is now shown.
    if (zoom) view->zoom_to_fit_f(0);
    view->update(1);
}

// Carries a new joint to one side of the dialog. Callers pass null for the control the change came
// from, since it already shows the joint, and a null point puts the hit point at the joint's
// origin.
void snf_snap_to_figure_dialog_class::joint_change(fjs_figure_joint_selection_view_class* picker,
                                                   tdv_texture_dialog_view_class* view,
                                                   jsc_joint_selection_combo_box_class* menu,
                                                   DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                                   const coord3* point)
{
    // No joint is chosen, so the views keep what they show.
    if (joint == -1) return;
    const coord3 at = point ? *point : coord3{0.0f, 0.0f, 0.0f};
    // The picker keeps its figure and its zoom; the joint view is fitted anew and draws the one
    // joint.
    figure_show(picker, nullptr, joint, at, false, false);
    figure_show(view, dancer, joint, at, true, true);
    if (menu) menu->joint_selected_set(joint);
}

// Shows a point in up to two views and, unless first_item is -1, in the three fields starting
// there. Null views are skipped, so a caller can update the fields alone.
void snf_snap_to_figure_dialog_class::hit_point_update(const coord3& point, amv_animation_view_class* picker,
                                                       amv_animation_view_class* view, int16_t first_item)
{
    for (amv_animation_view_class* v : {picker, view}) {
        if (!v) continue;
        v->hit_point_local_set(&point);
        v->hit_point_enable_set(1);
        v->update(1);
    }
    if (first_item == -1) return;
    item_float_set_e(first_item, point.x, kDecimals);
    item_float_set_e(first_item + 1, point.y, kDecimals);
    item_float_set_e(first_item + 2, point.z, kDecimals);
}

bool snf_snap_to_figure_dialog_class::point_fields_get(int16_t first_item, coord3* point)
{
    float x = point->x, y = point->y, z = point->z;
    const bool read = item_float_get_f(first_item, &x) && item_float_get_f(first_item + 1, &y) &&
                      item_float_get_f(first_item + 2, &z);
    // The point changes just when all three fields could be read, so a half typed number never
    // leaves a mix of new and old coordinates.
    if (read) *point = {x, y, z};
    return read;
}

// Takes and returns the point by value because the settings have packed fields, to which no
// pointer may be passed. When a field cannot be read the old point comes back and is shown again.
coord3 snf_snap_to_figure_dialog_class::point_fields_show(int16_t first_item, coord3 point,
                                                          amv_animation_view_class* picker,
                                                          amv_animation_view_class* view)
{
    point_fields_get(first_item, &point);
    // The -1 leaves the fields alone, so the text the user is typing is not rewritten.
    hit_point_update(point, picker, view, -1);
    return point;
}

// Brings the anchor side in line with settings_.anchor_figure_id. It returns false before touching
// anything when the id names no dancer, which lets childs_message_f put the former id back.
bool snf_snap_to_figure_dialog_class::snap_figure_change_e()
{
    DT_DATA_HEADER_TYPE_STRUCT** anchor = anchor_dancer_get_f();
    if (!anchor) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(anchor);
    // A joint the anchor's figure does not have (the anchor changed) becomes its root.
    if (skeleton && settings_.anchor_joint_id >= skj_joint_count_get_f(skeleton))
        settings_.anchor_joint_id = sk_skeleton_root_joint_get_f(skeleton);
    const coord3 at = settings_.anchor_offset;
    figure_show(anchor_picker_, anchor, settings_.anchor_joint_id, at, true, false);
    figure_show(anchor_view_, anchor, settings_.anchor_joint_id, at, true, true);
    if (anchor_joint_menu_) {
        // The skeleton goes first, because the joint number counts in the new skeleton.
        anchor_joint_menu_->skeleton_change(skeleton);
        anchor_joint_menu_->joint_selected_set(settings_.anchor_joint_id);
    }
    return true;
}

// Finds the action row that matches the four boxes. Y, X and Z with the turn give location and
// rotation, the three without it give location, and X and Z alone give floor location. Any other
// mix, such as Y and X without Z, is custom.
int32_t snf_snap_to_figure_dialog_class::action_row_get_f()
{
    const bool y = item_value_get_f(SNF_ITEM_LOCATION_Y) != 0, x = item_value_get_f(SNF_ITEM_LOCATION_X) != 0,
               z = item_value_get_f(SNF_ITEM_LOCATION_Z) != 0, turn = item_value_get_f(SNF_ITEM_ROTATION) != 0;
    if (y && x && z && turn) return SNF_ACTION_LOCATION_AND_ROTATION;
    if (y && x && z) return SNF_ACTION_LOCATION;
    if (x && z && !y && !turn) return SNF_ACTION_FLOOR_LOCATION;
    return SNF_ACTION_CUSTOM;
}

// Sets the boxes for a chosen row; for the three named rows action_row_get_f finds the same row
// again. Floor location, for example, clears the turn and Y and sets X and Z.
void snf_snap_to_figure_dialog_class::action_apply(int32_t row)
{
    item_value_set_e(SNF_ITEM_ROTATION, row == SNF_ACTION_LOCATION_AND_ROTATION ? 1 : 0);
    item_value_set_e(SNF_ITEM_LOCATION_Y, row == SNF_ACTION_FLOOR_LOCATION ? 0 : 1);
    item_value_set_e(SNF_ITEM_LOCATION_X, 1);
    item_value_set_e(SNF_ITEM_LOCATION_Z, 1);
}

void snf_snap_to_figure_dialog_class::item_values_set_e()
{
    char name[256] = "";
    if (dancer_) dr_dancer_name_get(dancer_, name);
    item_string_set_e(SNF_ITEM_DANCER_NAME, name);
    item_value_set_e(SNF_ITEM_LOCATION_Y, settings_.snap_location_y ? 1 : 0);
    item_value_set_e(SNF_ITEM_LOCATION_X, settings_.snap_location_x ? 1 : 0);
    item_value_set_e(SNF_ITEM_LOCATION_Z, settings_.snap_location_z ? 1 : 0);
    // One box stands for the turn about all three axes, and item_values_store_f writes the same
    // value to each, so reading x is enough. The adjust following box below works the same way.
    item_value_set_e(SNF_ITEM_ROTATION, settings_.snap_rotate_x ? 1 : 0);
    // Reads the four boxes back, so it must come after they are set.
    item_value_set_e(SNF_ITEM_ACTION, action_row_get_f());
    item_value_set_e(SNF_ITEM_KEYFRAMES_ONLY, settings_.keyframes_only ? 1 : 0);
    item_value_set_e(SNF_ITEM_ADJUST_FOLLOWING, settings_.adjust_following_location_x ? 1 : 0);
    item_hide(SNF_ITEM_USE_EXISTING_DISTANCE);
    const int32_t anchor = settings_.anchor_figure_id;
    // Turns the id into a row of a menu that lacks the snapped dancer: with dancer 1 snapped,
    // anchor 2 is row 1 and anchor 0 stays row 0.
    item_value_set_e(SNF_ITEM_ANCHOR_DANCER, anchor > dr_dancer_id_get_f(dancer_) ? anchor - 1 : anchor);
    snap_figure_change_e();
    const coord3 offset = settings_.offset;
    joint_change(picker_, joint_view_, joint_menu_, dancer_, settings_.joint_id, &offset);
    // The views already got this point from joint_change, so the fields alone are written.
    hit_point_update(offset, nullptr, nullptr, SNF_ITEM_OFFSET_X);
    const coord3 anchor_offset = settings_.anchor_offset;
    hit_point_update(anchor_offset, nullptr, nullptr, SNF_ITEM_ANCHOR_OFFSET_X);
    // Must stay last: it reads the items back into settings_, and items not yet filled would
    // overwrite the stored values.
    items_enable_handle();
}

// Reads the items into settings_ and returns whether both sides have a joint. The anchor id is not
// touched here; it changes when a row of the anchor menu is chosen.
bool snf_snap_to_figure_dialog_class::item_values_store_f()
{
    SNP_SNAP_INFO_TYPE_STRUCT& s = settings_;
    s.snap_location_y = item_value_get_f(SNF_ITEM_LOCATION_Y) ? 1 : 0;
    s.snap_location_x = item_value_get_f(SNF_ITEM_LOCATION_X) ? 1 : 0;
    s.snap_location_z = item_value_get_f(SNF_ITEM_LOCATION_Z) ? 1 : 0;
    s.snap_rotate_x = s.snap_rotate_y = s.snap_rotate_z = item_value_get_f(SNF_ITEM_ROTATION) ? 1 : 0;
    s.keyframes_only = item_value_get_f(SNF_ITEM_KEYFRAMES_ONLY) ? 1 : 0;
    s.adjust_following_location_x = s.adjust_following_location_y = s.adjust_following_location_z =
        item_value_get_f(SNF_ITEM_ADJUST_FOLLOWING) ? 1 : 0;
    // The picker's joint, or the pop-up's while the picker shows the first joint.
    auto joint_of = [](fjs_figure_joint_selection_view_class* picker, jsc_joint_selection_combo_box_class* menu) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = shown_joints(picker);
        // A missing picker counts as 0 and so leads to the menu, while -1, no joint selected, is
        // passed on and makes the result false.
        const int16_t picked = joints ? jts_joint_selected_get_f(joints) : 0;
        if (picked != 0 || !menu) return picked;
        return menu->joint_selected_get_f();
    };
    s.joint_id = joint_of(picker_, joint_menu_);
    s.anchor_joint_id = joint_of(anchor_picker_, anchor_joint_menu_);
    // The points are read through local copies because of the packed fields. A point whose fields
    // cannot be read keeps its stored value.
    coord3 offset = s.offset, anchor_offset = s.anchor_offset;
    point_fields_get(SNF_ITEM_OFFSET_X, &offset);
    point_fields_get(SNF_ITEM_ANCHOR_OFFSET_X, &anchor_offset);
    s.offset = offset;
    s.anchor_offset = anchor_offset;
    return s.joint_id != -1 && s.anchor_joint_id != -1;
}

void snf_snap_to_figure_dialog_class::items_enable_handle()
{
    // Enabling OK also refreshes settings_, so calling this is what keeps the record in step with
    // the items.
    item_enable_change(SNF_ITEM_OK, item_values_store_f() ? 1 : 0);
}

void snf_snap_to_figure_dialog_class::use_existing_distance()
{
    // Brings the two joint ids up to date before they are used below.
    item_values_store_f();
    DT_DATA_HEADER_TYPE_STRUCT** anchor = anchor_dancer_get_f();
    if (!anchor || !dancer_) return;
    coord3 zero_a{0, 0, 0}, zero_b{0, 0, 0}, out{0, 0, 0};
    const double frame = selection_start();
    // Both points are zero, so the offset is measured between the joints' origins at the first
    // selected frame. It goes into the snapped dancer's fields, and childs_message_f then stores
    // it in settings_ through items_enable_handle.
    snp_snap_figure_frame_local_offset_get(dance_, dancer_, frame, settings_.joint_id, &zero_a, anchor, frame,
                                           settings_.anchor_joint_id, &zero_b, &out);
    hit_point_update(out, nullptr, nullptr, SNF_ITEM_OFFSET_X);
}

int32_t snf_snap_to_figure_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (message == kMessageJointViewTurned) return 0;
    if (message == kMessageSize) return 0;
    // The base class goes first, and a nonzero answer from it ends the handling here, without
    // refreshing the settings.
    if (const int32_t answer = pvd_preview_dialog_class::childs_message_f(child, message, argument)) return answer;
    const int16_t id = child ? child->id_get_f() : -1;
    auto picked_joint = [](fjs_figure_joint_selection_view_class* picker) -> int16_t {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = shown_joints(picker);
        // The -1 for a missing selection makes joint_change do nothing.
        return joints ? jts_joint_selected_get_f(joints) : -1;
    };
    coord3 point{0, 0, 0};
    switch (id) {
    case SNF_ITEM_PICKER:
        if (picker_) {
            picker_->hit_point_local_get(&point);
            // The picker itself is passed as null because it already shows the new joint; the
            // joint view and the menu follow it, and the next call writes the fields.
            joint_change(nullptr, joint_view_, joint_menu_, dancer_, picked_joint(picker_), &point);
            hit_point_update(point, nullptr, nullptr, SNF_ITEM_OFFSET_X);
        }
        break;
    case SNF_ITEM_ANCHOR_PICKER:
        if (anchor_picker_) {
            anchor_picker_->hit_point_local_get(&point);
            joint_change(nullptr, anchor_view_, anchor_joint_menu_, anchor_dancer_get_f(), picked_joint(anchor_picker_),
                         &point);
            hit_point_update(point, nullptr, nullptr, SNF_ITEM_ANCHOR_OFFSET_X);
        }
        break;
    case SNF_ITEM_JOINT_VIEW:
        if (joint_view_) {
            joint_view_->hit_point_local_get(&point);
            // A hit in the joint view moves the point on the same joint, so the joint is left
            // alone and the picker just gets the new point.
            hit_point_update(point, picker_, nullptr, SNF_ITEM_OFFSET_X);
        }
        break;
    case SNF_ITEM_ANCHOR_VIEW:
        if (anchor_view_) {
            anchor_view_->hit_point_local_get(&point);
            hit_point_update(point, anchor_picker_, nullptr, SNF_ITEM_ANCHOR_OFFSET_X);
        }
        break;
    case SNF_ITEM_ANCHOR_DANCER: {
        // The rows leave the snapped dancer out.
        const int32_t row = item_value_get_f(id);
        // The reverse of the step in item_values_set_e: with dancer 1 snapped, row 1 is dancer 2
        // and row 0 is dancer 0.
        const int32_t anchor = row >= dr_dancer_id_get_f(dancer_) ? row + 1 : row;
        if (anchor != settings_.anchor_figure_id) {
            // Stores the anchor joint and offset now on screen first, because snap_figure_change_e
            // shows the new figure from settings_.
            item_values_store_f();
            const int32_t previous = settings_.anchor_figure_id;
            settings_.anchor_figure_id = anchor;
            if (!snap_figure_change_e()) settings_.anchor_figure_id = previous;
        }
        break;
    }
    case SNF_ITEM_LOCATION_Y:
    case SNF_ITEM_LOCATION_X:
    case SNF_ITEM_LOCATION_Z:
    case SNF_ITEM_ROTATION: item_value_set_e(SNF_ITEM_ACTION, action_row_get_f()); break;
    case SNF_ITEM_OFFSET_X:
    case SNF_ITEM_OFFSET_X + 1:
    case SNF_ITEM_OFFSET_Z:
        settings_.offset = point_fields_show(SNF_ITEM_OFFSET_X, settings_.offset, picker_, joint_view_);
        break;
    case SNF_ITEM_ANCHOR_OFFSET_X:
    case SNF_ITEM_ANCHOR_OFFSET_X + 1:
    case SNF_ITEM_ANCHOR_OFFSET_Z:
        settings_.anchor_offset =
            point_fields_show(SNF_ITEM_ANCHOR_OFFSET_X, settings_.anchor_offset, anchor_picker_, anchor_view_);
        break;
    case SNF_ITEM_USE_EXISTING_DISTANCE: use_existing_distance(); break;
    case SNF_ITEM_ACTION: action_apply(item_value_get_f(id)); break;
    case SNF_ITEM_JOINT_MENU:
        if (joint_menu_) {
            // A joint chosen by name starts with its point at the origin, in the views through the
            // null point and in the fields through the still zero local point. The null dancer
            // keeps the figure in the joint view.
            joint_change(picker_, joint_view_, nullptr, nullptr, joint_menu_->joint_selected_get_f(), nullptr);
            hit_point_update(point, nullptr, nullptr, SNF_ITEM_OFFSET_X);
        }
        break;
    case SNF_ITEM_ANCHOR_JOINT_MENU:
        if (anchor_joint_menu_) {
            joint_change(anchor_picker_, anchor_view_, nullptr, nullptr, anchor_joint_menu_->joint_selected_get_f(),
                         nullptr);
            hit_point_update(point, nullptr, nullptr, SNF_ITEM_ANCHOR_OFFSET_X);
        }
        break;
    default: break;
    }
    // Runs after each handled message, so the preview and OK work from settings that match the
    // items.
    items_enable_handle();
    return 1;
}

void snf_snap_to_figure_dialog_class::childs_selection_changed(ve_view_class*, ve_view_class*, int32_t)
{
    items_enable_handle();
}

bool snf_snap_to_figure_dialog_class::preview_setup_f()
{
    // Comes before any key is changed; without it the trial does not start.
    if (!snp_snap_undo_setup_f(dance_, selection_, &settings_)) return false;
    if (!preview_selection_) preview_selection_ = dn_dance_selection_create_f();
    if (!preview_selection_) return false;
    // The selection is kept between previews, so the dancers of the last trial are taken out
    // first; the anchor may have changed since.
    dn_dance_selection_clear(preview_selection_);
    const int32_t start = selection_start(), end = selection_end();
    // Both dancers go in over the whole selected range, so that the preview shows the snapped
    // figure together with its anchor.
    if (dn_dance_selection_insert_e(preview_selection_, settings_.anchor_figure_id, start, end) ||
        dn_dance_selection_insert_e(preview_selection_, dr_dancer_id_get_f(dancer_), start, end))
        return false;
    preview_seletion_set(preview_selection_);
    // The trial is made under the dialog's own stamp, so that the next trial, OK or Cancel
    // takes every key it made back.
    const int32_t stamp = preview_stamp_get_f();
    if (!snp_snap_figure_snap_keys_set_f(dancer_, start, end, &settings_, stamp)) return false;
    // Needs the snap keys set just above, under the same stamp. Its errors are picked up through
    // the error state in the return below.
    snp_snap_animation_snap_e(dance_, selection_, stamp);
    return !em_error_occurred_f();
}

void snf_snap_to_figure_dialog_install()
{
    // do_f can be stored as a plain function pointer because it is static; its parameters must
    // keep matching the hook's type.
    snpc_hooks.snap_to_figure_dialog_do = snf_snap_to_figure_dialog_class::do_f;
}
