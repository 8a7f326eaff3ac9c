// The figure editor window: its items and their layout, the pose it edits and how that
// pose goes back into the dance, and its joint controls.
#include "few_figure_editor_window.h"

#include <cmath>
#include <cstring>
#include <string>

#include "aew_axis_edit_widget.h"
#include "btn_button.h"
#include "cm_command_mgr.h"
#include "cpw_control_panel_window.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "dw_dance_window.h"
#include "dws_dance_window_save.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "fc_file_commands.h"
#include "fev_figure_edit_view.h"
#include "fnv_frame_number_view.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "mbg_movie_background.h"
#include "qmv_quicktime_movie_view.h"
#include "mn_menus.h"
#include "orv_orthogonal_view.h"
#include "qt_quaternion.h"
#include "rav_reference_axes_view.h"
#include "rb_rotate_bar.h"
#include "rea_range_edit_absolute.h"
#include "rer_range_edit_relative.h"
#include "sjv_joints_values.h"
#include "skj_joint_data.h"
#include "se_stance_edit_window.h"
#include "sn_stance_palette_document.h"
#include "sev_skeleton_edit_view.h"
#include "skv_skeleton_view.h"
#include "smc_small_controls.h"
#include "sph_sphere_control.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "wa_window_arrange.h"
#include "vr_version.h"
#include "mn_menus.h"

namespace {

constexpr double kRadiansPerDegree = 0.01745329252133956;
constexpr int16_t kTextSize = 9;
constexpr int16_t kFrameViewKind = 17;
constexpr int32_t kScrollMin = -15000;
constexpr int32_t kScrollMax = 15000;
constexpr float kRotateVStart = -10.0f;
constexpr int32_t kZoomValue = 3000;
constexpr int32_t kZoomMin = 0;
constexpr int32_t kZoomMax = 180000;
constexpr int32_t kZoomStep = 100;
constexpr int16_t kTimelineLayer = 32000;
constexpr uint16_t kSystemVersionSeparator = 0x0FFF;
constexpr int32_t kKindBodyAngles = DT_DATA_KIND_KEY_BODY_ANGLES;
// This is 65536 / 360, so a full turn fills 16 bits. The product is truncated: 90 degrees becomes
// 16383.
constexpr float kUnitsPerDegree = 182.04443f;

// The tick of the last timed update, shared by every figure editor.
int32_t g_last_timed_update = 0;
// Whether the current sphere drag started an inverse-kinematics drag.
bool g_sphere_ik = false;

// An axis outside 0 to 2 gives the zero vector, which is no axis at all; the callers keep to that
// range.
coord3 unit_axis(int axis) { return coord3{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f}; }

// Measures the turn about x, y and z separately, each time from the whole of q. The three numbers
// are therefore not a sequence of turns that could be applied one after another to rebuild q.
void twist_angles(quaternion q, float degrees[3])
{
    for (int a = 0; a < 3; ++a) {
        coord3 e = unit_axis(a);
        quaternion twist{1, {0, 0, 0}}, swing{1, {0, 0, 0}};
        qt_twist(&twist, &swing, &q, &e);
        qt_normalize(&twist);
        // Rounding can leave w slightly beyond 1 even after normalising, and acos would then give
        // NaN.
        const double w = std::fmax(-1.0, std::fmin(1.0, double(twist.w)));
        double angle = 2.0 * std::acos(w) / kRadiansPerDegree;
        const double dot = twist.axis.x * e.x + twist.axis.y * e.y + twist.axis.z * e.z;
        // acos knows no direction, so the sign comes from whether the twist's axis points along e
        // or against it. A w of 0.7071 gives 90 degrees, or -90 when the axis points the other
        // way.
        if (dot < 0) angle = -angle;
        degrees[a] = float(angle);
    }
}

} // namespace

// Works on a normalised copy and leaves the caller's quaternion alone. The angles are wanted
// between -180 and 180, while twist_angles can answer anything from -360 to 360.
void few_axis_angles_get(const quaternion& orientation, float degrees[3])
{
    quaternion q = orientation;
    qt_normalize(&q);
    twist_angles(q, degrees);
    for (int a = 0; a < 3; ++a) {
        // A quaternion and its negation are the same rotation, so one angle out of range is reason
        // to negate and measure all three again. A twist with w = -0.7071 along the axis reads as
        // 270; negated it reads as -90. The second measurement is taken as it comes.
        if (degrees[a] < -180.0f || degrees[a] > 180.0f) {
            q = quaternion{-q.w, {-q.axis.x, -q.axis.y, -q.axis.z}};
            twist_angles(q, degrees);
            break;
        }
    }
}

// ---- the class ----

vwc_view_window_class* few_figure_editor_window_new_f() { return new few_figure_editor_window; }

// Null for a negative id, for an id without a window and for a window of another kind, so callers
// can pass the result of a search straight in.
few_figure_editor_window* few_figure_editor_window_get_f(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && w->kind_get_f() == DW_KIND_FIGURE_EDITOR ? dynamic_cast<few_figure_editor_window*>(w) : nullptr;
}

// Forgets the last timed update for all figure editors, so the next timed refresh is due unless
// the tick count itself is still below the interval.
void few_figure_editor_window::timed_update_reset() { g_last_timed_update = 0; }

void few_figure_editor_window::dispose()
{
    // Cleared before the base disposes the window, so that any accessor here reached meanwhile
    // answers null instead of using a view that is going away.
    view_ = nullptr;
    dwc_dance_window_class::dispose();
}

bool few_figure_editor_window::is_dance_document()
{
    return dc_document_kind_get_f(document_id_get_f()) == DC_DOCUMENT_KIND_DANCE;
}

// Builds the items in order and returns at the first failure, with the later ones not made. That
// is why the other methods test the item pointers before using them. The view comes early because
// the scroll bars, rotate bars, zoom bar and orthogonal view are attached to it.
void few_figure_editor_window::create_e()
{
    // With no dancer remembered, the first selection that names one counts as a change of dancer
    // and brings up its movie background.
    dancer_last_shown_ = nullptr;
    dwc_dance_window_class::create_e();
    text_size_set(kTextSize);
    // The base's setter is called by name, because the override in this class throws away an empty
    // selection once the window has one.
    if (DS_DANCE_SELECTION_TYPE_STRUCT** empty = dn_dance_selection_create_f())
        dwc_dance_window_class::dance_selection_set(empty);
    else
        return;
    const bool dance = is_dance_document();
    char text[256];

    if (!sep_separator_view_class::separator_view_create_f(this, FEW_ITEM_SEPARATOR, 0, 83, -15, 86)) return;
    view_ = fev_figure_edit_view_class::create_figure_edit_view_f(this, FEW_ITEM_VIEW, FEV_VIEW_KIND, 0, 86, -16, -86,
                                                                  nullptr);
    if (!view_) return;
    if (view_->scroll_initialize_e(FEW_ITEM_SCROLL_V, 1, 158, -16, -14, 0, kScrollMin, kScrollMax, 0, 1)) return;
    if (view_->scroll_initialize_e(FEW_ITEM_SCROLL_H, 0, -16, 207, 0, -14, kScrollMin, kScrollMax, 0, 1)) return;
    rotate_v_ = rb_rotate_bar_class::rotate_bar_create_f(this, FEW_ITEM_ROTATE_V, 0, -16, 80, 0, 0, kRotateVStart);
    if (!rotate_v_ || view_->control_add_e(rotate_v_)) return;
    rotate_h_ = rb_rotate_bar_class::rotate_bar_create_f(this, FEW_ITEM_ROTATE_H, -16, 128, 0, 208, 1, 0.0f);
    if (!rotate_h_ || view_->control_add_e(rotate_h_)) return;
    zoom_ = zb_zoom_bar_class::zoom_bar_create_f(this, FEW_ITEM_ZOOM, 79, -16, 159, 0, kZoomValue, kZoomMin, kZoomMax,
                                                 kZoomStep);
    if (!zoom_ || view_->control_add_e(zoom_)) return;
    near_sphere_ = sph_sphere_control_class::sphere_control_create_f(
        this, FEW_ITEM_NEAR_SPHERE, 4, 1, 65, 82, st_indexed_str_get_f(FEW_LIST_SPHERES, 1, text), 1);
    if (!near_sphere_) return;
    far_sphere_ = sph_sphere_control_class::sphere_control_create_f(
        this, FEW_ITEM_FAR_SPHERE, 69, 1, 130, 82, st_indexed_str_get_f(FEW_LIST_SPHERES, 0, text), 1);
    if (!far_sphere_) return;
    sphere_drag_ = 0;
    const gm_color_type colours[3] = {{65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}};
    const char* titles[3] = {"x", "y", "z"};
    // The ids must follow one another from FEW_ITEM_AXIS_X, and the index doubles as the axis
    // number. Each widget is 72 high in steps of 73: tops at 131, 204 and 277, the last ending at
    // 349, just above the range edit box at 350.
    for (int16_t a = 0; a < 3; ++a) {
        const int16_t top = int16_t(131 + 73 * a);
        axes_[a] = aew_axis_edit_widget::aew_axis_edit_widget_create_f(this, int16_t(FEW_ITEM_AXIS_X + a), top, 2,
                                                                       int16_t(top + 72), 83, titles[a], colours[a], a);
        if (!axes_[a]) return;
    }
    orthogonal_ = orv_orthogonal_view::create_orthogonal_view_f(this, FEW_ITEM_ORTHOGONAL, ORV_VIEW_KIND, 0, -86, 210,
                                                               -16, nullptr);
    if (!orthogonal_ || view_->control_add_e(orthogonal_)) return;
    axes_view_ = new rav_reference_axes_view(this, FEW_ITEM_AXES_VIEW, 210, -86, 280, -16);
    if (em_error_occurred_f()) return;
    if (!pcv_placard_view_class::placard_view_create_f(this, FEW_ITEM_PLACARD, 280, -86, -15, -16)) return;
    // The separator beside the axes view exists only above this system version; resize_contents
    // tests the pointer and makes room for it.
    if (uint16_t(en_mac_system_version) > kSystemVersionSeparator) {
        axes_separator_ = sep_separator_view_class::separator_view_create_f(this, FEW_ITEM_SEPARATOR_AXES, 210, -86, -15, -85);
        if (!axes_separator_) return;
    }
    // Range edit needs a timeline of frames, so a stance palette gets none of these three controls
    // and their pointers must be tested.
    if (dance) {
        range_edit_ = cbc_check_box_class::check_box_create_f(this, FEW_ITEM_RANGE_EDIT, 350, 2, 367, 83,
                                                              st_string_get_f(text, FEW_STRING_RANGE_EDIT), 1);
        if (!range_edit_) return;
        absolute_ = rdb_radio_button_class::radio_button_create_f(this, FEW_ITEM_ABSOLUTE, 370, 2, 387, 83,
                                                                  st_string_get_f(text, FEW_STRING_ABSOLUTE), 1);
        if (!absolute_) return;
        absolute_->value_set(1);
        // Absolute starts as the choice, but neither radio button can be used until the range edit
        // box is switched on; handle_range_edit_state_changed enables both.
        absolute_->enable_change(0);
        relative_ = rdb_radio_button_class::radio_button_create_f(this, FEW_ITEM_RELATIVE, 390, 2, 407, 83,
                                                                  st_string_get_f(text, FEW_STRING_RELATIVE), 1);
        if (!relative_) return;
        relative_->enable_change(0);
    }
    // One row for each check box. The slot is the address of the window's own member, so the loop
    // below stores the new box where the rest of the class looks for it.
    struct box {
        cbc_check_box_class** slot;
        int16_t id, top, string;
        bool on, enabled;
    };
    const box boxes[] = {
        {&root_drag_, FEW_ITEM_ROOT_DRAG, 410, FEW_STRING_ROOT_DRAG, false, true},
        {&root_rotate_, FEW_ITEM_ROOT_ROTATE, 430, FEW_STRING_ROOT_ROTATE, false, false},
        {&limits_edit_, FEW_ITEM_LIMITS_EDIT, 450, FEW_STRING_LIMITS_EDIT, false, true},
        {&limits_on_, FEW_ITEM_LIMITS_ON, 470, FEW_STRING_LIMITS_ON, true, true},
    };
    for (const box& b : boxes) {
        *b.slot = cbc_check_box_class::check_box_create_f(this, b.id, b.top, 2, int16_t(b.top + 17), 83,
                                                          st_string_get_f(text, b.string), 1);
        if (!*b.slot) return;
        (*b.slot)->value_set(b.on ? 1 : 0);
        // Only the root rotate box starts out disabled; the message of the root drag box enables
        // it.
        if (!b.enabled) (*b.slot)->enable_change(0);
    }
    // A dance shows a frame number here and a palette an editable stance name. Both use the same
    // item id, so code that handles it has to check which of the two pointers is meant.
    if (dance) {
        frame_view_ = fnv_frame_number_view::create_frame_number_view_f(this, FEW_ITEM_FRAME, kFrameViewKind, -16, 0, 0,
                                                                       128, 1, 1, 1, 1);
        if (!frame_view_) return;
    } else {
        char empty[1] = {0};
        stance_name_ = tev_text_edit_view::text_edit_view_create_f(this, FEW_ITEM_FRAME, -13, 2, 0, 126, empty, 1);
        if (!stance_name_) return;
    }
}

// ---- layout ----

void few_figure_editor_window::resize_contents()
{
    // The right-hand column is c wide, and holds an orthogonal view 3 * c high, an axes view c
    // high and the placard in what is left. For 450 by 800, c is 150: orthogonal to 450, axes to
    // 600, placard from 600 to 784.
    gm_2d_rect_type r{};
    screen_rect_get(&r);
    const int16_t w = int16_t(r.right - r.left), h = int16_t(r.bottom - r.top);
    int16_t c = int16_t(w / 3);
    if (c < 0)
        c = 0;
    else if ((h - 16) / 4 < c)
        c = int16_t((h - 16) / 4);
    // The column ends 16 short of the right edge, where the bars stand, so its left side lies c
    // further in, counted from the right.
    const int16_t left = int16_t(-16 - c);
    // Looks the item up by id and passes over one that is not there, so the layout also works for
    // a window with fewer items.
    auto place = [this](int16_t id, int16_t top, int16_t l, int16_t bottom, int16_t right) {
        if (ve_view_class* v = child_find_f(id)) v->bound_relative_change(top, l, bottom, right);
    };
    place(FEW_ITEM_ORTHOGONAL, 0, left, int16_t(3 * c), -16);
    // With a separator present the axes view starts one pixel further right, and the separator
    // takes the pixel left free.
    place(FEW_ITEM_AXES_VIEW, int16_t(3 * c), int16_t(left + (axes_separator_ ? 1 : 0)), int16_t(4 * c), -16);
    if (axes_separator_) place(FEW_ITEM_SEPARATOR_AXES, int16_t(3 * c), left, -15, int16_t(left + 1));
    place(FEW_ITEM_PLACARD, int16_t(4 * c), int16_t(left + (axes_separator_ ? 1 : 0)), -16, -16);
    place(FEW_ITEM_VIEW, 0, 86, -16, left);
    // A tall enough window gives the rotate and zoom bars a fixed height, with neighbours
    // overlapping by one pixel. A lower one shares the height out in thirds: if h were 166, t
    // would be 50, with rotate to 50, zoom to 100 and the scroll bar below.
    if (h >= FEW_FIXED_COLUMN_HEIGHT) {
        place(FEW_ITEM_ROTATE_V, 0, -16, 80, 0);
        place(FEW_ITEM_ZOOM, 79, -16, 159, 0);
        place(FEW_ITEM_SCROLL_V, 158, -16, -14, 0);
    } else {
        const int16_t t = int16_t((h - 16) / 3);
        place(FEW_ITEM_ROTATE_V, 0, -16, t, 0);
        place(FEW_ITEM_ZOOM, t, -16, int16_t(2 * t), 0);
        place(FEW_ITEM_SCROLL_V, int16_t(2 * t), -16, -14, 0);
    }
    if (frame_view_) frame_view_->touch(nullptr);
    if (rotate_h_) rotate_h_->touch(nullptr);
    if (view_) view_->touch(nullptr);
    dwc_dance_window_class::resize_contents();
}

// ---- the dancer, its selection and its frame ----

int32_t few_figure_editor_window::dancer_id_get_f()
{
    // The editor works on one dancer, the first in its selection; -1 stands for none.
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dance_selection_get_f();
    if (!s || dn_dance_selection_count_get_f(s) < 1) return -1;
    return dn_dance_selection_dancer_id_get_f(s, 0);
}

DT_DATA_HEADER_TYPE_STRUCT** few_figure_editor_window::dancer_get_f()
{
    // A palette answers null even when its selection names an id, which keeps movie backgrounds
    // and root moves out of palettes. Code that needs the figure of either kind asks
    // dn_dancer_hndl_get_f itself.
    if (!is_dance_document()) return nullptr;
    const int32_t id = dancer_id_get_f();
    return id < 0 ? nullptr : dn_dancer_hndl_get_f(document_id_get_f(), id);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** few_figure_editor_window::skeleton_get_f()
{
    return view_ ? view_->skeleton_get_f() : nullptr;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** few_figure_editor_window::joints_values_get_f()
{
    return view_ ? view_->joints_values_get_f() : nullptr;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** few_figure_editor_window::joints_selection_get_f()
{
    return view_ ? view_->joints_selection_get_f() : nullptr;
}

void few_figure_editor_window::joints_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (view_) view_->joints_selection_change_e(selection);
}

DT_DATA_HEADER_TYPE_STRUCT** few_figure_editor_window::stage_floor_get_f()
{
    return view_ ? view_->stage_floor_get_f() : nullptr;
}

int16_t few_figure_editor_window::simple_view_get_f()
{
    // The view holds this state; without a view there is a value for none, as the handle accessors
    // above answer null.
    return view_ ? view_->simple_view_get_f() : DWC_SIMPLE_VIEW_NONE;
}

void few_figure_editor_window::simple_view_change(int16_t view)
{
    if (view_) view_->simple_view_change(view);
}

int32_t few_figure_editor_window::selection_size_get_f()
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** s = joints_selection_get_f();
    return s ? jts_joints_selected_count_get_f(s) : 0;
}

// The window takes over the selection it is given: one that is turned down is disposed here, so
// the caller must not use it afterwards.
void few_figure_editor_window::dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    // This test has to come first. Setting the current selection again while it is empty would
    // otherwise dispose the very one in use.
    if (selection == dance_selection_get_f()) return;
    // An empty selection never takes the window away from its dancer.
    if (dance_selection_get_f() && selection && dn_dance_selection_count_get_f(selection) < 1) {
        dn_dance_selection_dispose(selection);
        return;
    }
    dwc_dance_window_class::dance_selection_set(selection);
}

// Brings title, pose and joint controls into line with the selected dancer. It gives up without
// touching them when no dancer is selected or the id leads to none.
void few_figure_editor_window::selection_changed()
{
    const int32_t id = dancer_id_get_f();
    if (id < 0) return;
    // The window's own selection is held to one frame; a range to edit comes from the timeline's
    // selection.
    dn_dance_selection_size_set(dance_selection_get_f(), 1);
    const int32_t document = document_id_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, id);
    if (!dancer) return;
    // Compared by handle, so the movie background is brought up when the dancer changes, not at
    // each change of frame.
    if (dancer != dancer_last_shown_) dancer_changed();
    if (is_dance_document()) {
        gm_color_type colour{};
        dr_dancer_color_get(dancer, &colour);
        vw_window_color_title_bar_set(vw_id_get_f(this), &colour);
        dc_document_window_titles_update_f(document);
    }
    // This pose is fetched for the call and disposed at the end, after the view and the controls
    // have been brought up to date.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = dr_dancer_frame_joints_values_get_f(dancer, frame_get_f());
    if (!pose) return;
    if (view_) view_->joints_values_change_e(pose, this);
    joints_selection_changed();
    sjv_joints_values_dispose(pose);
}

void few_figure_editor_window::dancer_changed()
{
    dancer_last_shown_ = dn_dancer_hndl_get_f(document_id_get_f(), dancer_id_get_f());
    background_show();
}

void few_figure_editor_window::background_show()
{
    if (dancer_get_f()) mbg_window_movie_background_show(vw_id_get_f(this));
}

void few_figure_editor_window::background_hide() { mbg_window_movie_background_hide(vw_id_get_f(this)); }

// Moves the window to a frame without loading a pose; frame_change does that as well. The base
// goes first, then the movie background, the selection and the frame number follow.
void few_figure_editor_window::frame_set(int32_t frame)
{
    dwc_dance_window_class::frame_set(frame);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dance_selection_get_f();
    const int32_t id = dancer_id_get_f();
    // The existence test stands first, so the background is not asked for a frame when there is
    // none, and the view is marked for redraw only if setting the frame says so.
    if (view_ && mbg_movie_background_exists_f(view_) &&
        mbg_movie_background_frame_set_f(view_, dancer_get_f(), frame, dn_dance_frame_rate_get_f(document_id_get_f()),
                                         view_->origin_get_f(2)))
        view_->touch(nullptr);
    // The selection follows as the half-open range from frame to frame + 1, so frame 12 selects 12
    // to 13. It stays put while a range edit is in force.
    if (s && id >= 0 && !range_edit_enabled()) dn_dance_selection_set_e(s, id, frame, frame + 1);
    if (frame_view_) frame_view_->touch(nullptr);
}

void few_figure_editor_window::frame_change(int32_t frame)
{
    frame_set(frame);
    const int32_t window = vw_id_get_f(this);
    // Comes after frame_set, so editing begins with the window already at the new frame.
    dn_dance_enter_body_frame_edit_begin(document_id_get_f(), window);
    cp_control_panel_update();
    if (stance_name_) {
        // On a palette the frame is a stance id: its name goes into the name field.
        char name[SN_STANCE_NAME_MAX + 1] = "";
        // The buffer starts empty, so if no name is filled in, the field is cleared and does not
        // keep the name of the previous stance.
        se_stance_edit_name_get_f(document_id_get_f(), frame, name);
        stance_name_->string_set_e(name);
        dc_document_window_titles_update_f(document_id_get_f());
    }
    cm_commands_enable_handle();
}

// Every edit of the name field renames the stance at the window's frame (its id), one
// undoable rename per change; the same text again changes nothing.
void few_figure_editor_window::stance_name_store()
{
    char** text = stance_name_->text_hndl_get_f();
    // A missing text handle counts as length 0, so clearing the field passes an empty name to the
    // rename.
    const int32_t length = text && *text ? stance_name_->text_length_get_f() : 0;
    // The field's text has no end mark of its own; the rename cuts it to a stance name.
    const std::string name = length > 0 ? std::string(*text, size_t(length)) : std::string();
    const int32_t window = vw_id_get_f(this);
    se_stance_edit_name_set_e(document_id_get_f(), window, dw_dance_window_current_frame_get_f(window), name.c_str());
}

namespace {

// Equal values on another skeleton still count as different, since the same angles then belong to
// another figure. The skeletons are compared by handle, not by content.
bool pose_differs(SJV_JOINTS_VALUES_TYPE_STRUCT** current, SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    return !current || !sjv_joints_values_equal_f(current, pose, nullptr) ||
           sjv_skeleton_hndl_get_f(current) != sjv_skeleton_hndl_get_f(pose);
}

} // namespace

void few_figure_editor_window::edit_begin_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!view_ || !pose) return;
    // Must be asked before the view takes the pose; afterwards both would be equal and the
    // controls would keep showing the old one.
    const bool differs = pose_differs(view_->joints_values_get_f(), pose);
    view_->edit_begin_e(pose, this);
    if (differs)
        joints_values_changed();
    else if (frame_view_)
        frame_view_->update(1);
}

void few_figure_editor_window::joints_values_update_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!view_ || !pose) return;
    // The pose is handed over before the edit begins, so the edit sees no difference:
    // the controls are refreshed here when the dance brought another pose.
    const bool differs = pose_differs(view_->joints_values_get_f(), pose);
    view_->joints_values_change_e(pose, this);
    edit_begin_e(pose);
    if (differs) joints_values_changed();
}

// The joint controls are refreshed in either case. An inactive window is merely marked for redraw,
// while the active one draws its views at once.
void few_figure_editor_window::joints_values_changed()
{
    joints_selection_changed();
    if (!active_get_f()) {
        touch(nullptr);
        return;
    }
    if (view_) view_->update(1);
    if (orthogonal_) orthogonal_->update(1);
    if (frame_view_) frame_view_->update(1);
}

// The common refresh after a new selection or pose: axis widgets, axes view and spheres, then the
// commands that depend on the selection.
void few_figure_editor_window::joints_selection_changed()
{
    update_axes_edit_widgets(nullptr);
    update_axes_view();
    update_spheres();
    cm_command_selection_change_handle();
}

void few_figure_editor_window::reset_e()
{
    // The window writes nothing itself here; the view's change comes back through
    // childs_contents_changed, which hands the pose to the dance.
    if (view_) view_->joints_values_reset_e(1);
}

void few_figure_editor_window::select_all_e()
{
    if (view_) view_->joints_selection_change_all_e(1);
}

// Loads the pose again only if another window changed body angles of this dancer. A null changed
// stands for any dancer and a null active for any kind of data, so both together refresh. The
// frame number is marked for redraw in all cases.
void few_figure_editor_window::dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                            DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The window that made the change shows it already.
    if (!given) {
        const int32_t id = dancer_id_get_f();
        const bool dancer_named = !changed || (id >= 0 && dn_dance_selection_get_f(changed, id, nullptr, nullptr));
        const bool angles = !active || ac_data_active_get_f(active, kKindBodyAngles);
        if (dancer_named && angles) dn_dance_enter_body_current_frame_update(document_id_get_f(), vw_id_get_f(this));
    }
    (void)selection;
    if (frame_view_) frame_view_->touch(nullptr);
}

// ---- range edit ----

bool few_figure_editor_window::range_edit_on_f() { return range_edit_ && range_edit_->value_get_f() != 0; }

bool few_figure_editor_window::range_edit_is_absolute() { return absolute_ && absolute_->value_get_f() != 0; }

int32_t few_figure_editor_window::timeline_window_get_f()
{
    return vw_view_window_find_layer_visable_f(document_id_get_f(), DW_KIND_TIMELINE, VW_FIND_FROM_START, 1,
                                               kTimelineLayer);
}

// Stricter than range_edit_on_f: the box must be on, a timeline must be found and its selection
// must span more than one frame. With the box on and a single frame selected, a drag is still
// written as an ordinary edit of that frame.
bool few_figure_editor_window::range_edit_enabled()
{
    if (!range_edit_on_f()) return false;
    const int32_t timeline = timeline_window_get_f();
    if (timeline < 0) return false;
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_window_selection_get(timeline);
    return s && dn_dance_selection_size_get_f(s) > 1;
}

// Gives the timeline's selection during a range edit and the window's own otherwise. It stays with
// its window, so it is not the caller's to dispose.
DS_DANCE_SELECTION_TYPE_STRUCT** few_figure_editor_window::range_selection_get_f()
{
    if (range_edit_enabled()) return dn_dance_window_selection_get(timeline_window_get_f());
    return dance_selection_get_f();
}

void few_figure_editor_window::handle_range_edit_state_changed()
{
    const unsigned char on = range_edit_on_f() ? 1 : 0;
    if (absolute_) absolute_->enable_change(on);
    if (relative_) relative_->enable_change(on);
    if (frame_view_) frame_view_->update(1);
    dn_dance_windows_update(document_id_get_f(), vw_id_get_f(this), nullptr, nullptr, DW_KIND_TIMELINE);
}

// Gives the pose of the selected joints to the dance: for the current frame when the box is off,
// else through the absolute or the relative range edit. Afterwards the windows showing body angles
// are updated, then the frame count and the axis widgets. It answers true on all paths.
bool few_figure_editor_window::selected_joints_assume_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    const int32_t document = document_id_get_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dance_selection_get_f();
    const int32_t window = vw_id_get_f(this);
    if (!range_edit_on_f())
        dn_dance_frame_assume_e(document, frame_get_f(), selection, true, pose, joints_selection_get_f(), nullptr);
    else if (range_edit_is_absolute())
        rea_range_edit_absolute_joint_values(window, selection, dancer_id_get_f(), joints_selection_get_f(), pose);
    else
        rer_range_edit_relative_joint_values(window, selection, frame_get_f(), dancer_id_get_f(),
                                             joints_selection_get_f(), pose);
    dn_dance_windows_update_minimal_data_kind(document, -1, selection, selection, -1, kKindBodyAngles);
    de_dance_edit_number_of_frames_update_f(document);
    update_axes_edit_widgets(nullptr);
    return true;
}

// ---- the editing cycle ----

void few_figure_editor_window::set_figure_position()
{
    // Applies while the root is being dragged, and for a dancer; a palette has no place on the
    // stage to move.
    if (!view_ || !view_->is_root_drag()) return;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return;
    const int32_t frame = frame_get_f();
    float x = 0, z = 0, height = 0;
    drf_dancer_frame_location_get(dancer, float(frame), &x, &z);
    drf_dancer_frame_altitude_get(dancer, float(frame), &height);
    coord3 delta{};
    view_->skeleton_delta_origin_get(&delta);
    // One stamp serves both writes, so location and altitude belong to the same command.
    const int32_t stamp = int32_t(dc_document_command_stamp_next_get_f(document_id_get_f()));
    // The offset's x and z go to the location and its y to the altitude. From location (2, 3) and
    // altitude 1, an offset of (0.5, 0.25, -1) gives (2.5, 2) and 1.25.
    drf_dancer_frame_location_set(dancer, frame, x + delta.x, z + delta.z, stamp);
    drf_dancer_frame_altitude_set(dancer, frame, height + delta.y, stamp);
}

void few_figure_editor_window::write_pose()
{
    // Zero means that no write is waiting to be taken back. It is set first, so each way out
    // before a successful write leaves revert_drag_write with nothing to do.
    drag_stamp_ = 0;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f();
    if (!pose) return;
    // The dance gets a copy, so writing it cannot alter the pose the view is still dragging.
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    if (!copy) return;
    const int32_t document = document_id_get_f();
    // False means success. The stamp just used is kept, because it names exactly the write that
    // the next refresh has to undo.
    if (!dn_dance_frame_assume_from_enter_body_e(document, vw_id_get_f(this), copy, dance_selection_get_f()))
        drag_stamp_ = dc_document_command_stamp_last_get_f(document);
    sjv_joints_values_dispose(copy);
}

// Takes back exactly the drag's own write: a write that failed left nothing to take
// back, and whatever the document did before the drag stays as it was.
void few_figure_editor_window::revert_drag_write()
{
    // Without this test an undo would be tried with a stamp that belongs to no write of this drag.
    if (drag_stamp_ == 0) return;
    const int32_t document = document_id_get_f();
    const int32_t stamp = drag_stamp_;
    // Cleared before the undo, so the same write cannot be taken back twice.
    drag_stamp_ = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document)) {
        // The dance's own data goes back first and its figures are bound again to the result; then
        // the key frames of all dancers are undone with the same stamp.
        dtu_data_undo_f(dance, stamp);
        dn_dance_figures_bind_e(dance, false);
    }
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i)
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i))
            ky_key_frame_undo(dancer, stamp);
}

// Replaces the drag's earlier write with the present pose. If the start wrote A, a refresh removes
// A and writes B, and the end removes B and writes C, so the whole drag leaves a single write. A
// range edit writes nothing until the drag ends.
void few_figure_editor_window::update_keyframes()
{
    if (range_edit_enabled()) return;
    revert_drag_write();
    write_pose();
}

void few_figure_editor_window::track_start(ve_view_class*)
{
    // What an earlier drag wrote is final by now and must not be undone by this one.
    drag_stamp_ = 0;
    if (!range_edit_enabled()) write_pose();
}

// Walks the stage windows of this document, each search starting from the last one found, until
// -1. The redraw can stop between two windows, so a mouse that moves again need not wait for them
// all.
void few_figure_editor_window::stage_windows_redraw(bool interruptible)
{
    const int32_t document = document_id_get_f();
    for (int32_t i = vw_view_window_find_f(document, DW_KIND_STAGE, VW_FIND_FROM_START, 1); i != -1;
         i = vw_view_window_find_f(document, DW_KIND_STAGE, i, 1)) {
        if (interruptible && vw_view_window_interupt_redraw()) return;
        vwc_view_window_class* w = vw_view_window_obj_get_f(i);
        if (ve_view_class* item = w ? w->child_find_f(0) : nullptr) item->update(1);
    }
}

// Stops between steps when it may be interrupted and the mouse has moved. The pose is written
// first, because the stage windows draw from the dance and would show the old pose otherwise.
// Steps left out are caught up by a later refresh or by track_end.
void few_figure_editor_window::ancillary_views_refresh(ve_view_class* view, bool interruptible)
{
    auto go_on = [&] { return !interruptible || !vw_view_window_interupt_redraw(); };
    if (!go_on()) return;
    update_keyframes();
    if (!go_on()) return;
    if (orthogonal_) orthogonal_->update(1);
    if (!go_on()) return;
    stage_windows_redraw(interruptible);
    if (!go_on()) return;
    update_axes_edit_widgets(view);
}

// Without a point, the refresh runs at most once in FEW_TIMED_UPDATE_TICKS and runs to its end.
// With a point, it waits for the mouse to rest and can be broken off.
void few_figure_editor_window::update_ancillary_views(ve_view_class* view, gm_2d_point_type* point)
{
    if (!point) {
        const int32_t now = ut_ticks_get_f();
        if (now - g_last_timed_update < FEW_TIMED_UPDATE_TICKS) return;
        ancillary_views_refresh(view, false);
        // The time stored is from before the refresh, so the work itself counts towards the
        // interval.
        g_last_timed_update = now;
        return;
    }
    // The dragged variant: only once the mouse rests, and abandoned as soon as it moves.
    gm_2d_point_type start = *point;
    // The point belongs to this view, so the view is made current while the start point is set.
    // Push and pop hang on the same test and must stay paired.
    if (view) view->current_view_push_set();
    vw_view_window_interupt_redraw_function_mouse_moved_start_point_set(&start);
    if (view) ve_view_class::current_view_pop();
    vw_view_window_interupt_redraw_function_set(vw_view_window_interupt_redraw_function_mouse_moved_f);
    const int32_t begin = ut_ticks_get_f();
    bool moved = false;
    // Waits out the rest time in steps of one tick and leaves as soon as the mouse moves; in that
    // case nothing is refreshed for this step.
    while (ut_ticks_get_f() - begin <= FEW_REST_TICKS) {
        if (vw_view_window_interupt_redraw()) {
            moved = true;
            break;
        }
        ut_delay(1);
    }
    if (!moved) ancillary_views_refresh(view, true);
    // Taken out on both paths, or later redraws would go on being stopped by the movement test of
    // this drag.
    vw_view_window_interupt_redraw_function_set(nullptr);
}

// The costly refresh may be left out for a step, but the axes view and the spheres follow the
// joint each time.
void few_figure_editor_window::track(ve_view_class* view, gm_2d_point_type* point)
{
    update_ancillary_views(view, point);
    update_axes_view();
    update_spheres();
}

void few_figure_editor_window::track_end(ve_view_class* view)
{
    const int32_t document = document_id_get_f();
    const int32_t window = vw_id_get_f(this);
    // During a range edit nothing was written while dragging, so the finished pose is spread over
    // the timeline's range here, in one go.
    if (range_edit_enabled()) {
        const int32_t timeline = timeline_window_get_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** range = timeline >= 0 ? dn_dance_window_selection_get(timeline) : nullptr;
        if (range) {
            if (range_edit_is_absolute())
                rea_range_edit_absolute_joint_values(window, range, dancer_id_get_f(), joints_selection_get_f(),
                                                     joints_values_get_f());
            else
                rer_range_edit_relative_joint_values(window, range, frame_get_f(), dancer_id_get_f(),
                                                     joints_selection_get_f(), joints_values_get_f());
        }
    } else {
        // Writes once more without looking at timers or the mouse, so the last position reaches
        // the dance even if the last refresh was skipped.
        update_keyframes();
        // No stamp means that the write failed, and then there is no drag command to record.
        if (drag_stamp_ != 0) dc_document_command_set(document, FEW_COMMAND_DRAG);
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dance_selection_get_f();
        dn_dance_windows_update_minimal_data_kind(document, window, s, s, -1, kKindBodyAngles);
    }
    // Cleared after the command is recorded; from here on the write stands and later code cannot
    // take it back as part of the drag.
    drag_stamp_ = 0;
    cm_commands_enable_handle();
    update_axes_edit_widgets(view);
    if (orthogonal_) orthogonal_->update(1);
}

void few_figure_editor_window::childs_contents_changed(ve_view_class* child, ve_view_class* originator,
                                                       int32_t argument)
{
    // Only the edit view holds the pose; changes in other items are left to the base.
    if (child != view_) {
        dwc_dance_window_class::childs_contents_changed(child, originator, argument);
        return;
    }
    // A change the window did not hand the view itself (reset, mirror, revert).
    if (SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f()) {
        if (SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose)) {
            dn_dance_frame_assume_from_enter_body_e(document_id_get_f(), vw_id_get_f(this), copy,
                                                    dance_selection_get_f());
            sjv_joints_values_dispose(copy);
        }
    }
    update_axes_edit_widgets(child);
    update_axes_view();
    update_spheres();
    cm_commands_enable_handle();
}

// ---- messages of the items ----

int32_t few_figure_editor_window::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (!child) return 0;
    // Handled before the ids are looked at, since the sender is a movie background and not one of
    // the window's numbered items. The document is marked as changed only if new bounds were
    // stored.
    if (message == QMV_MESSAGE_SIZE_CHANGED) {
        // A background the user moved or resized keeps that place from this frame on.
        if (view_ && mbg_movie_background_view_bounds_store(child, dancer_get_f(), frame_get_f(), view_->origin_get_f(2)))
            dc_document_changed_set(document_id_get_f());
        return 0;
    }
    const int32_t id = vi_view_item_id_get_f(child);
    switch (id) {
    case FEW_ITEM_VIEW:
        // During a sphere drag handle_sphere_control_message runs the tracking itself. Taking the
        // view's messages as well would track the same step twice.
        if (child != view_ || sphere_drag_) break;
        if (message == SEV_MESSAGE_DRAG_START) {
            track_start(child);
        } else if (message == SEV_MESSAGE_DRAG_STEP) {
            gm_2d_point_type point{};
            view_->drag_point_get(&point);
            // A step without a point gets the timed refresh, a step with one the refresh that
            // waits for the mouse to rest.
            track(child, argument == SEV_STEP_WITH_POINT ? &point : nullptr);
        } else if (message == SEV_MESSAGE_DRAG_END) {
            track_end(child);
        }
        break;
    case FEW_ITEM_FAR_SPHERE:
    case FEW_ITEM_NEAR_SPHERE:
        handle_sphere_control_message(child, message, argument);
        break;
    case FEW_ITEM_FRAME:
        // The frame number view has the same id but needs nothing done; only an edit of the stance
        // name is stored.
        if (child == stance_name_) stance_name_store();
        break;
    case FEW_ITEM_RANGE_EDIT:
        handle_range_edit_state_changed();
        break;
    case FEW_ITEM_ABSOLUTE:
        // Keeps exactly one of the pair on: if absolute is now 1, relative becomes 0, and the
        // other way round.
        if (relative_ && absolute_) relative_->value_set(absolute_->value_get_f() ? 0 : 1);
        break;
    case FEW_ITEM_RELATIVE:
        if (relative_ && absolute_) absolute_->value_set(relative_->value_get_f() ? 0 : 1);
        break;
    case FEW_ITEM_AXIS_X:
    case FEW_ITEM_AXIS_Y:
    case FEW_ITEM_AXIS_Z:
        handle_axis_widget_message(child, message, argument);
        break;
    case FEW_ITEM_ROOT_DRAG: {
        // Root rotate makes sense only along with root drag, so its box can be used only while
        // this one is on.
        const unsigned char on = root_drag_ && root_drag_->value_get_f() ? 1 : 0;
        if (view_) view_->enable_root_drag(on);
        if (root_rotate_) root_rotate_->enable_change(on);
        break;
    }
    case FEW_ITEM_ROOT_ROTATE:
        if (view_ && root_rotate_) view_->enable_root_drag_and_rotate(root_rotate_->value_get_f() ? 1 : 0);
        break;
    case FEW_ITEM_LIMITS_ON:
        if (view_ && limits_on_) view_->enable_joint_limits(limits_on_->value_get_f() ? 1 : 0);
        break;
    case FEW_ITEM_LIMITS_EDIT:
        for (aew_axis_edit_widget* a : axes_) {
            if (!a) continue;
            if (limits_edit_ && limits_edit_->value_get_f())
                a->enable_limits();
            else
                a->disable_limits();
        }
        break;
    default:
        break;
    }
    return 0;
}

// ---- the joint controls ----

int16_t few_figure_editor_window::selected_joint_get_f()
{
    // Answers -1 unless exactly one joint is selected, and also without a view. A result of 0 or
    // more therefore proves that view_ is there, which the methods below rely on.
    if (!view_ || view_->joints_selected_count_f() != 1) return -1;
    return view_->joint_selected_get_f();
}

// Shows the single selected joint in the three axis widgets, or disables them when there is no
// such joint. The source is the item that caused the change, or null.
void few_figure_editor_window::update_axes_edit_widgets(ve_view_class* source)
{
    const int16_t joint = selected_joint_get_f();
    if (joint < 0) {
        for (aew_axis_edit_widget* a : axes_)
            if (a) a->enable_change(0);
        return;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    for (int16_t a = 0; a < 3; ++a) {
        float maximum = 0, minimum = 0;
        // A joint without limits for an axis leaves that widget's range as it was. Limits are set
        // before the value, so the widget already has the right range when the angle arrives.
        if (axes_[a] && skj_joint_limits_get_f(skeleton, joint, char(a), &maximum, &minimum)) {
            axes_[a]->float_max_set(maximum);
            axes_[a]->float_min_set(minimum);
        }
    }
    quaternion q{1, {0, 0, 0}};
    view_->joint_orientation_float_get(joint, &q);
    float degrees[3];
    few_axis_angles_get(q, degrees);
    // If the change came from one of these widgets, none of the three gets a new value, colour or
    // lock, so the one under the mouse is not disturbed. The limits above have been refreshed by
    // then.
    for (aew_axis_edit_widget* a : axes_)
        if (source && source == a) return;
    coord3 reference{0, 1, 0};
    view_->reference_axis_float_get(&reference);
    gm_color_type colour{};
    view_->joint_color_get(joint, &colour);
    for (int16_t a = 0; a < 3; ++a) {
        if (!axes_[a]) continue;
        axes_[a]->float_value_set(degrees[a]);
        axes_[a]->reference_axis_set(reference);
        axes_[a]->axis_colour_set(colour);
    }
    set_locks();
}

// The view keeps the lock of each axis; the widgets only show it, and are brought into line here.
void few_figure_editor_window::set_locks()
{
    const int16_t joint = selected_joint_get_f();
    if (joint < 0) return;
    for (int16_t a = 0; a < 3; ++a) {
        if (!axes_[a]) continue;
        if (view_->angle_axis_lock_get_f(a))
            axes_[a]->lock();
        else
            axes_[a]->unlock();
    }
}

// Splits the joint's orientation into a twist about the axis and the remaining swing, and joins
// the swing with a twist made from the given degrees. 90 degrees goes in as about 1.5708 radians.
// Without a single selected joint nothing happens.
void few_figure_editor_window::handle_axis_angles_changed(int16_t axis, float degrees)
{
    const int16_t joint = selected_joint_get_f();
    if (joint < 0 || axis < 0 || axis > 2) return;
    coord3 e = unit_axis(axis);
    quaternion q{1, {0, 0, 0}}, twist{1, {0, 0, 0}}, swing{1, {0, 0, 0}};
    view_->joint_orientation_float_get(joint, &q);
    qt_twist(&twist, &swing, &q, &e);
    qt_rotate(&twist, float(degrees * kRadiansPerDegree), &e);
    qt_normalize(&twist);
    // The order of the factors matters, as a quaternion product does not commute; it has to fit
    // the way qt_twist took the orientation apart.
    qt_multiply(&q, &swing, &twist);
    view_->joint_orientation_float_set(joint, &q);
    view_->update(1);
}

// Messages 1 and 4 set the joint to the lower or upper limit, 2 and 5 store the limits and then
// apply the value, 6 to 8 are the start, steps and end of a drag, and 9 sets the lock.
void few_figure_editor_window::handle_axis_widget_message(ve_view_class* widget, int32_t message, int32_t argument)
{
    auto* w = dynamic_cast<aew_axis_edit_widget*>(widget);
    if (!w) return;
    const int16_t a = w->axis();
    const int16_t joint = selected_joint_get_f();
    switch (message) {
    case 1:
        handle_axis_angles_changed(a, w->float_min_get_f());
        break;
    case 2:
    case 5:
        // Both limits are written together, so the one that did not change is stored again with
        // its present value.
        if (joint >= 0) skj_joint_limits_set(skeleton_get_f(), joint, char(a), w->float_max_get_f(), w->float_min_get_f());
        handle_axis_angles_changed(a, w->float_value_get_f());
        break;
    case 4:
        handle_axis_angles_changed(a, w->float_max_get_f());
        break;
    case 6:
        track_start(widget);
        break;
    case 7:
        // The joint is turned before tracking, so a refresh made by track writes the new angle and
        // not the one before.
        handle_axis_angles_changed(a, w->float_value_get_f());
        track(widget, reinterpret_cast<gm_2d_point_type*>(intptr_t(argument)));
        break;
    case 8:
        track_end(widget);
        break;
    case 9:
        if (joint >= 0) view_->angle_axis_lock_set(a, argument != 0 ? 1 : 0);
        break;
    default:
        break;
    }
}

void few_figure_editor_window::update_axes_view()
{
    if (!axes_view_ || !view_) return;
    quaternion q{1, {0, 0, 0}};
    // Without one selected joint the view shows the view's own frame, with y up.
    coord3 reference{0, 1, 0};
    view_->widget_reference_axis_get(&reference);
    const int16_t joint = selected_joint_get_f();
    if (joint >= 0) {
        // The same transform goes to the axes view below and to all three widgets, so they agree
        // about the joint's frame.
        view_->total_joint_xfms_get(&q);
        gm_color_type colour{};
        view_->joint_color_get(joint, &colour);
        axes_view_->reference_axis_colour_set(colour);
        axes_view_->title_colour_set(colour);
        char name[256] = {};
        view_->joint_name_get(joint, name);
        axes_view_->title_set(name);
        for (aew_axis_edit_widget* a : axes_)
            if (a) a->axis_transforms_set(q);
    } else {
        view_->view_xfms_get(&q);
        axes_view_->title_colour_set(gm_color_type{0, 0, 0, 0});
        char title[256] = {};
        axes_view_->title_set(st_string_get_f(title, FEW_STRING_VIEW_FRAME));
    }
    // Set for both cases: the default y axis, or whatever the view has put in its place, together
    // with the transform chosen above.
    axes_view_->reference_axis_set(reference);
    axes_view_->transform_set(&q);
    axes_view_->update(1);
}

// Shows the direction of the selected joint's limb on one of two spheres. Both are disabled and
// keep their vector when there is no single selected joint.
void few_figure_editor_window::update_spheres()
{
    if (!near_sphere_ || !far_sphere_) return;
    const bool one = selected_joint_get_f() >= 0;
    near_sphere_->enable_change(one ? 1 : 0);
    far_sphere_->enable_change(one ? 1 : 0);
    if (!one) return;
    coord3 limb{0, 0, 0};
    view_->limb_line_get(&limb);
    // Outside a drag the sign of z picks the sphere: 0.3 or 0 makes the near one active, -0.3 the
    // far one. During a drag the sphere under the mouse stays active, even if the limb crosses
    // over.
    if (!sphere_drag_) {
        near_sphere_->set_as_active_sphere(limb.z >= 0 ? 1 : 0);
        far_sphere_->set_as_active_sphere(limb.z >= 0 ? 0 : 1);
    }
    sph_sphere_control_class* active = near_sphere_->is_active_sphere() ? near_sphere_ : far_sphere_;
    active->vector_set(&limb);
    gm_color_type colour{};
    view_->joint_color_get(selected_joint_get_f(), &colour);
    active->vector_color_set(&colour);
    near_sphere_->update(1);
    far_sphere_->update(1);
}

void few_figure_editor_window::handle_sphere_control_message(ve_view_class* sphere, int32_t message, int32_t argument)
{
    // This also assures that view_ is there, so the cases below use it without a test.
    if (selected_joint_get_f() < 0) return;
    auto* s = dynamic_cast<sph_sphere_control_class*>(sphere);
    if (!s) return;
    switch (message) {
    case 0:
        // Set before the tracker starts, so that messages the view sends from now on are ignored
        // by childs_message_f.
        sphere_drag_ = 1;
        view_->drag_joint_set(selected_joint_get_f());
        // A start that fails ends the tracker again (its buffers freed).
        g_sphere_ik = view_->sphere_drag_begin_f() != 0;
        // The dance is written to only if the tracker did start; message 1 uses the same flag to
        // decide whether there is a drag to end.
        if (g_sphere_ik) track_start(sphere);
        break;
    case 3: {
        // The sphere being dragged takes over as the active one and the other gives it up, so
        // update_spheres draws the limb where the mouse is.
        s->set_as_active_sphere(1);
        (s == near_sphere_ ? far_sphere_ : near_sphere_)->set_as_active_sphere(0);
        coord3 v{0, 0, 0};
        // From the near sphere (0.6, 0, -0.8) becomes (0.6, 0, 0.8), which agrees with
        // update_spheres, where z of 0 or more is the near side.
        s->vector_get(&v);
        // Both spheres report points of the far hemisphere.
        if (s == near_sphere_) v.z = -v.z;
        if (g_sphere_ik) {
            // The solver moves the joints first, then the view tracks them and the spheres show
            // the result. The call to track below thus finds the new pose.
            view_->ik_do_sphere_drag(&v);
            view_->joint_track();
            update_spheres();
        }
        gm_2d_point_type point{};
        s->message_point_get(&point);
        track(sphere, argument ? &point : nullptr);
        break;
    }
    case 1:
        if (g_sphere_ik) {
            // The tracker is finished before track_end, so the final write takes the pose it
            // leaves behind.
            view_->sphere_drag_finish_f();
            track_end(sphere);
        }
        g_sphere_ik = false;
        sphere_drag_ = 0;
        break;
    default:
        break;
    }
}

void few_figure_editor_window::childs_view_changed(ve_view_class* view, ve_view_class* changed, int32_t argument)
{
    dwc_dance_window_class::childs_view_changed(view, changed, argument);
    if (orthogonal_) orthogonal_->touch(nullptr);
    update_axes_view();
    update_spheres();
    if (view_) {
        // The bar that caused the change is not set again, as that would work against the user's
        // hand. The value wraps to 16 bits: -90 degrees gives -16383, which becomes 49153, the
        // same direction as 270.
        if (changed != rotate_v_ && rotate_v_)
            vi_view_item_value_set(rotate_v_, int32_t(uint16_t(int32_t(view_->rotate_get_f(0) * kUnitsPerDegree))));
        if (changed != rotate_h_ && rotate_h_)
            vi_view_item_value_set(rotate_h_, int32_t(uint16_t(int32_t(view_->rotate_get_f(1) * kUnitsPerDegree))));
    }
    cm_commands_enable_handle();
}

// ---- activation, saving ----

void few_figure_editor_window::activate()
{
    dwc_dance_window_class::activate();
    cp_control_panel_update();
}

void few_figure_editor_window::deactivate()
{
    dwc_dance_window_class::deactivate();
    cp_control_panel_update();
}

// Answers true on failure. The base's part goes first, then the general window state, the 3D
// settings of the view with its bars, and a copy of the floor.
bool few_figure_editor_window::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (dwc_dance_window_class::save_e(record)) return true;
    const int32_t window = vw_id_get_f(this);
    if (dw_dance_window_save(window, record)) return true;
    if (dw_dance_window_3d_save(window, record, FEW_ITEM_VIEW, FEW_ITEM_ROTATE_V, FEW_ITEM_ROTATE_H, FEW_ITEM_ZOOM))
        return true;
    if (DT_DATA_HEADER_TYPE_STRUCT** floor = stage_floor_get_f()) {
        if (!dt_data_element_insert_duplicate_e(record, floor, 0)) {
            // A failed insert need not have reported anything, so an error is raised here to give
            // the caller a reason for the failure. One already pending is kept.
            if (!em_error_occurred_f()) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
            return true;
        }
    }
    return em_error_occurred_f();
}

bool few_figure_editor_window::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (dwc_dance_window_class::restore_e(record)) return true;
    const int32_t window = vw_id_get_f(this);
    // Runs before the dancer is looked for, as dancer_get_f depends on the window's selection. A
    // palette has no dancer and passes the test below.
    dw_dance_window_restore(window, record);
    // A window whose dancer is gone answers failure; its opener disposes it.
    if (!dancer_get_f() && is_dance_document()) return true;
    dw_dance_window_3d_restore(window, record, FEW_ITEM_VIEW, FEW_ITEM_ROTATE_V, FEW_ITEM_ROTATE_H, FEW_ITEM_ZOOM);
    dc_document_window_titles_update_f(document_id_get_f());
    // The stored floor is taken only when it is larger than the window's own: a record
    // written by a later version with more fields, never a copy of what it already has.
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(record, DT_DATA_KIND_STAGE_FLOOR);
    DT_DATA_HEADER_TYPE_STRUCT** own = stage_floor_get_f();
    if (saved && own && (*saved)->size > (*own)->size) dt_data_copy_e(saved, own);
    return em_error_occurred_f();
}

// ---- opening ----

int32_t few_figure_editor_open_f(int32_t document, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 SJV_JOINTS_VALUES_TYPE_STRUCT** pose, gm_color_type* colour, int16_t)
{
    // Places the window at the right of the free area, 450 wide and three quarters high. An area
    // with top 40, bottom 840 and right 1000 gives top 60, left 550 and bottom 60 + 585 = 645.
    gm_2d_rect_type r{};
    wa_window_arrange_background_layer_rect_get(&r);
    r.top = int16_t(r.top + 20);
    r.left = int16_t(r.right - 450);
    // On a narrow screen the window gets less than 450 so that its left edge stays on the screen.
    if (r.left <= 1) r.left = 2;
    r.bottom = int16_t(r.top + (r.bottom - r.top) * 3 / 4);
    const int32_t window = vw_view_window_create_f(DW_KIND_FIGURE_EDITOR, document, &r, 0, "");
    few_figure_editor_window* w = few_figure_editor_window_get_f(window);
    if (!w) return -1;
    // The width is read back from the window as it was made, and just the height is set anew,
    // limited to FEW_OPEN_HEIGHT_MAX.
    gm_2d_rect_type now{};
    w->screen_rect_get(&now);
    const int16_t height = int16_t(std::min<int32_t>(r.bottom - r.top, FEW_OPEN_HEIGHT_MAX));
    w->size_set(int16_t(now.right - now.left), height);
    w->resize();
    if (colour) vw_window_color_title_bar_set(window, colour);
    // The window takes over the selection here. The pose follows, so the one handed in is the last
    // that the view receives.
    w->dance_selection_set(selection);
    w->edit_begin_e(pose);
    dc_document_window_titles_update_f(document);
    return window;
}

// ---- the joint menu ----

uint8_t few_figure_editor_joint_menu_command_function_f(int16_t menu, int16_t item, char mode)
{
    // Modes above 1 are not handled, and 255 says so.
    if (mode > 1) return 255;
    // Takes the first figure editor of any document, and the menu acts only if that window is
    // active. The enabling below runs in either case, so the menu is switched off when there is no
    // active editor.
    const int32_t window = vw_view_window_find_f(-1, DW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1);
    few_figure_editor_window* w = few_figure_editor_window_get_f(window);
    const bool active = w && vw_view_window_active_get_f(window);
    if (active && w->figure_edit_view_get_f()) w->figure_edit_view_get_f()->joints_selection_menu_do_f(menu, item, mode);
    mn_item_enable_set(menu, 0, active ? 1 : 0);
    return 1;
}

// ---- start-up ----

namespace {

// The range edits' redraw: every window of the dance from the old to the new selection.
void range_edit_windows_update(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                               DS_DANCE_SELECTION_TYPE_STRUCT** new_selection)
{
    dn_dance_windows_update_minimal(document, window, old_selection, new_selection, -1, nullptr);
}

} // namespace

// Connects the figure editor to the rest of the program. It has to run before the first such
// window is created, since vw_view_window_create_f gets its object through the function registered
// here.
void few_figure_editor_install()
{
    vw_class_function_new_set(DW_KIND_FIGURE_EDITOR, few_figure_editor_window_new_f);
    // The menus set each submenu's function from their hooks when they are made.
    mni_hooks.figure_editor_joint = few_figure_editor_joint_menu_command_function_f;
    cm_menu_command_function_set(SKV_JOINTS_MENU_ID, few_figure_editor_joint_menu_command_function_f);
    rea_hooks.dance_windows_update_minimal = range_edit_windows_update;
    // Opens the editor on the first dancer at frame 0 and answers the window's id, or -1 when the
    // dance has no dancer, no selection can be made or entering fails.
    fc_hooks.dance_first_body_enter = [](int32_t document) -> int32_t {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
        if (!dancer) return -1;
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
        if (!selection) return -1;
        dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), 0, 1);
        const bool failed = dn_dance_enter_body_e(document, -1, selection, false, false);
        // Disposed on success and failure alike: the selection made here stays the hook's own and
        // is not handed to the window.
        dn_dance_selection_dispose(selection);
        return failed ? -1 : vw_view_window_find_f(document, DW_KIND_FIGURE_EDITOR, -2, 0);
    };
}
