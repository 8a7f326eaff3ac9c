/*
 * Shows a posed skeleton in a 3-D view and lets the mouse pick its joints. The view owns copies of
 * a pose, through which it also reaches its skeleton, and of a joint selection. A press runs in
 * click_f: the hit test fills click_selection_, holding may widen it, start a drag or open a menu,
 * and the release hands it to joints_selection_. selection_changed and view_changed refresh first
 * the body and then the parent rotation, so that total_joint_xfms_get can turn the selected joint
 * into view space.
 */
#include "skv_skeleton_view.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "jsm_joint_selection_menu.h"
#include "mn_menus.h"
#include "qt_euler.h"
#include "qt_quaternion.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "ut_events.h"
#include "ut_utilities.h"
#include "uq_quaternion.h"

namespace {

// Degrees to radians as the view has always converted them.
constexpr double kRadiansPerDegree = 0.01745329252133956;
// How far the figure is lowered in the view: the single-precision 0.9.
constexpr float kLowering = 0.9f;
// A view closer than this is moved back before fitting the figure.
constexpr int32_t kFitDistanceMin = 8999;
// One more than kFitDistanceMin, which size_to_fit compares with "<=": a distance of 8999 becomes
// 9000, and one of 9000 is left alone.
constexpr int32_t kFitDistance = 9000;
// The joint menu's corner lies this far left of and above the pointer.
constexpr int16_t kMenuOffset = 10;

// The joint last chosen where a press hit several joint ranges, for every view.
int16_t g_current_joint = -1;

// The real part comes first. It seeds the rotations and stands in where a lookup leaves its output
// untouched, so that later products and inverses still work on a rotation.
const quaternion kIdentity{1, {0, 0, 0}};

// Folds a code into 0, 1 or 2. Adding 3 before the second remainder is needed because the
// remainder of a negative char is negative: -1 gives -1, then 2, while 4 gives 1. joint_angles_get
// and joint_angles_set build their axis orders from the result.
int16_t axis_of(char code)
{
    return int16_t(((code % 3) + 3) % 3);
}

} // namespace

int16_t skv_skeleton_view::current_joint_get_f() { return g_current_joint; }
// Back to -1, which stands for no joint chosen. Since the value is shared by the views, a reset
// here affects the stepping in every one of them.
void skv_skeleton_view::current_joint_test_reset() { g_current_joint = -1; }

// True means failure, as with the base call it tests. If the base fails, none of the fields below
// are set.
bool skv_skeleton_view::init_skeleton_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                             int16_t bottom, int16_t right, int32_t flags, const char* name)
{
    if (init_view_3d(parent, id, int16_t(flags), top, left, bottom, right, name)) return true;
    drawing_style_ = SKV_STYLE_OUTLINE;
    skeleton_height_ = 8.0f;
    joints_selection_menu_id_ = SKV_JOINTS_MENU_ID;
    gather_ranges_ = 1;
    all_xfms_ = all_inverse_ = body_xfms_ = body_inverse_ = parent_xfms_ = parent_inverse_ = kIdentity;
    // Both start as zero quaternions, which are not rotations; they hold usable values once
    // twist_decompose has run with a joint selected.
    twist_ = notwist_ = quaternion{0, {0, 0, 0}};
    return em_error_occurred_f();
}

void skv_skeleton_view::dispose()
{
    if (joints_values_) sjv_joints_values_dispose(joints_values_);
    // The array holds copies of the three pointers, so disposing through it leaves the members
    // unchanged. They are cleared separately below, before the base class is disposed of.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** held[] = {joints_selection_, click_selection_, previous_hit_selection_};
    for (JTS_JOINTS_SELECTION_TYPE_STRUCT** s : held)
        if (s) jts_joint_selection_dispose(s);
    joints_values_ = nullptr;
    joints_selection_ = click_selection_ = previous_hit_selection_ = nullptr;
    v3c_view_3d_class::dispose();
}

// Takes over ownership of value and frees what the slot held. Passing the handle already in the
// slot frees nothing, and nullptr simply empties the slot. The old selection is gone afterwards,
// so comparisons with it must come before the call.
void skv_skeleton_view::selection_replace(JTS_JOINTS_SELECTION_TYPE_STRUCT*** slot,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** value)
{
    if (*slot && *slot != value) jts_joint_selection_dispose(*slot);
    *slot = value;
}

// ---------------------------------------------------------------------------------
// Drawing

void skv_skeleton_view::update(unsigned char)
{
    v3c_view_3d_class::update(1);
}

void skv_skeleton_view::draw()
{
    gm_2d_rect_type scratch{};
    partial_draw(nullptr, joints_selection_, &scratch);
}

// Draws the figure in one or two passes and reports its extent in bounds_out. A null draw_joints
// means the whole figure, as draw uses it; highlighted is the selection to mark. Without a
// skeleton nothing is drawn and bounds_out keeps its value.
void skv_skeleton_view::partial_draw(JTS_JOINTS_SELECTION_TYPE_STRUCT** draw_joints,
                                     JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted, gm_2d_rect_type* bounds_out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (!skeleton) return;
    coord3 origin{};
    skeleton_origin_get(&origin);
    const uint16_t turn = skeleton_turn_get_f();
    // The orientation pointer fetched below is used by both passes, so the pose stays locked until
    // the last of them is done.
    sjv_joints_values_lock(joints_values_);
    const unsigned char disabled = enable_get_f() ? 0 : 1;
    // The pivots are a flag on top of the style proper. It is taken out here because they get a
    // pass of their own below.
    const int16_t style = int16_t(drawing_style_ & ~SKV_STYLE_PIVOTS);
    current_view_push_set();
    gm_color_type colour{};
    skeleton_color_get(&colour);
    gm_color_rgb_foreground_set(&colour);
    gm_mode_set(transfer_mode_get_f());
    uq_quaternion* orientations = sjv_joints_values_orientation_ptr_get_f(joints_values_);
    DT_DATA_HEADER_TYPE_STRUCT** colours = joint_color_table_get_f();
    skd_skeleton_draw(skeleton, orientations, &origin, turn, skeleton_height_, style, draw_joints, highlighted,
                      bounds_out, disabled, line_width_get_f(), color_scheme_get_f(), colours);
    gm_color_foreground_set(1);
    if (drawing_style_ & SKV_STYLE_PIVOTS) {
        // The second pass measures into a scratch rectangle, so the pivots do not replace the
        // bounds found for the figure itself.
        gm_2d_rect_type scratch{};
        skd_skeleton_draw(skeleton, orientations, &origin, turn, skeleton_height_, SKV_STYLE_PIVOTS, draw_joints,
                          highlighted, &scratch, disabled, 1, 0, colours);
    }
    current_view_pop();
    gm_color_foreground_set(1);
    gm_mode_set(8);
    sjv_joints_values_unlock(joints_values_);
}

void* skv_skeleton_view::orthogonal_skeleton_get_f()
{
    return skeleton_get_f();
}

uq_quaternion* skv_skeleton_view::orthogonal_pose_get_f()
{
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f();
    return pose ? sjv_joints_values_orientation_ptr_get_f(pose) : nullptr;
}

float skv_skeleton_view::orthogonal_fit_get_f()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    return skeleton ? skd_skeleton_draw_fit_to_view_height_get_f(skeleton) : 1.0f;
}

int32_t skv_skeleton_view::orthogonal_origin_z_get_f(int16_t pixels)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    return skeleton ? skd_skeleton_screen_height_to_origin_z_get_f(skeleton, pixels, 1.0f) : 1;
}

// The strip's small figure: standing at the origin, unturned, nothing selected, in the
// strip's own drawing and colours.
void skv_skeleton_view::orthogonal_skeleton_draw(uq_quaternion* pose, float scale, int32_t style)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** values = joints_values_get_f();
    if (!skeleton || !pose || !values) return;
    // The pose handed in may be the pointer from orthogonal_pose_get_f, which points into these
    // values, so they are locked while it is being read.
    sjv_joints_values_lock(values);
    coord3 origin{0, 0, 0};
    gm_2d_rect_type scratch{};
    skd_skeleton_draw(skeleton, pose, &origin, 0, scale, skd_drawing_style_type(style), nullptr, nullptr, &scratch, 0,
                      1, 2, nullptr);
    gm_color_foreground_set(1);
    sjv_joints_values_unlock(values);
}

// Finds the figure's extent by really drawing it under an empty clip. Returns 0 and leaves rect
// alone when only the selection is wanted and nothing is selected. The clip and the current view
// are popped in the reverse of the order they were pushed.
uint8_t skv_skeleton_view::contents_bounds_get_f(uint8_t only_selected, gm_2d_rect_type* rect)
{
    if (only_selected && joints_selected_count_f() == 0) return 0;
    current_view_push_set();
    // Measured, never shown.
    gm_2d_rect_type nothing{0, 0, 0, 0};
    gm_clip_push_set(&nothing);
    partial_draw(only_selected ? joints_selection_ : nullptr, joints_selection_, rect);
    gm_clip_pop();
    current_view_pop();
    return 1;
}

// Carries the pivots flag over from the old style, so changing from sticks to boxes, for example,
// keeps the pivots showing. A style passed in with the flag set turns them on; this method cannot
// turn them off.
void skv_skeleton_view::drawing_style_set(int16_t style)
{
    drawing_style_ = (drawing_style_ & SKV_STYLE_PIVOTS) ? int16_t(style | SKV_STYLE_PIVOTS) : style;
}

void skv_skeleton_view::drawing_style_change(int16_t style)
{
    if (style == drawing_style_) return;
    drawing_style_set(style);
    touch(nullptr);
}

uint8_t skv_skeleton_view::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    // The base class gets the key first, and the style letters are tried when it returns 0.
    // Letters work in either case, because the low byte is raised to upper case.
    const uint8_t handled = v3c_view_3d_class::key(character, key_code, modifiers, when);
    if (handled != 0) return handled;
    int16_t style = 0;
    switch (std::toupper(character & 0xFF)) {
    case 'Y': style = SKV_STYLE_STICKS; break;
    case 'U': style = SKV_STYLE_BOXES; break;
    case 'I': style = SKV_STYLE_CONTOURS; break;
    case 'O': style = SKV_STYLE_OUTLINE; break;
    case 'P': style = SKV_STYLE_GEOMETRY; break;
    default: return handled;
    }
    drawing_style_change(style);
    cm_commands_enable_handle();
    return handled;
}

// ---------------------------------------------------------------------------------
// The press loop

int32_t skv_skeleton_view::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    return VE_MOUSE_DEFAULT;
}

// A short pause between polls of the button, shared by the press loop in click_f and the wait in
// non_skeleton_click_f, so that neither spins at full speed.
void skv_skeleton_view::press_wait()
{
    ut_delay(1);
}

// Adds the horizontal and vertical distances from the press point rather than measuring the
// straight line, and the sum must exceed the limit: 3 across and 2 down make 5, which does not
// pass a limit of 5.
bool skv_skeleton_view::mouse_moved(const gm_2d_point_type& point, int32_t pixels) const
{
    return std::abs(point.y - press_point_.y) + std::abs(point.x - press_point_.x) > pixels;
}

bool skv_skeleton_view::mouse_timer_elapsed(int32_t ticks) const
{
    return ut_ticks_get_f() - press_time_ > ticks;
}

// Tracks the whole press and returns after the button is released. The view is made current once
// for the down, held and up steps, and "when" stays the time of the press throughout. A disabled
// view returns 0 at once.
uint8_t skv_skeleton_view::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!enable_get_f()) return 0;
    current_view_push_set();
    handle_mouse_down(point, modifiers, when);
    // Set after handle_mouse_down, which needs the previous press point to tell a double click
    // from two presses in different places.
    press_point_ = *point;
    gm_2d_point_type at = *point;
    for (;;) {
        press_wait();
        if (!gm_mouse_still_down_f()) break;
        gm_mouse_get(&at);
        handle_mouse_still_down(&at, modifiers, when);
    }
    gm_mouse_get(&at);
    // The enclosure's own mouse-up runs first, with the time of the release; the selection is
    // committed after it by handle_mouse_up.
    ven_view_enclosure_class::mouse_up_f(&at, modifiers, ut_ticks_get_f());
    handle_mouse_up(&at, modifiers, when);
    current_view_pop();
    return 1;
}

// Starts a fresh click selection and sorts the press into three cases: a double click, a hit on
// the figure, or a miss. The handlers for the held button rely on missed_skeleton_ and
// hit_range_count_ as set here.
void skv_skeleton_view::handle_mouse_down(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    selection_replace(&click_selection_, skeleton ? jts_joint_selection_create_f(skeleton) : nullptr);
    // The old time is saved before it is overwritten, since the double-click check needs both
    // presses.
    const int32_t previous = press_time_;
    press_time_ = when;
    const int32_t distance = std::abs(point->y - press_point_.y) + std::abs(point->x - press_point_.x);
    // A second press that is quick enough but further than SKV_DRAG_PIXELS from the first counts
    // as a new single click. A true double click selects all joints and leaves the miss flag and
    // range count as the first press set them.
    if (ut_double_click_check_f(previous, when) && distance <= SKV_DRAG_PIXELS) {
        if (click_selection_) jts_joints_selection_set_all(click_selection_, 1);
        return;
    }
    if (skeleton_hit_test_f(point, click_selection_)) {
        missed_skeleton_ = 0;
        // The ranges are counted on the raw hits, before gathering alters the selection, because
        // the count decides between a plain pick and stepping through a stack.
        hit_range_count_ = sjr_skeleton_joint_ranges_selected_count_get_f(skeleton, click_selection_);
        if (gather_ranges_) sjr_skeleton_joint_ranges_selection_gather(skeleton, click_selection_);
        click_select_joints(modifiers);
    } else {
        non_skeleton_click_f(point, modifiers, when);
        missed_skeleton_ = 1;
        hit_range_count_ = 0;
    }
}

// Reduces a hit on several ranges to one choice, then applies Shift. Repeated clicks on the same
// stack step through it: with joints 3, 5 and 9 hit and 9 current, there is no next joint, so the
// choice goes round to 3.
void skv_skeleton_view::click_select_joints(int32_t)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (hit_range_count_ > 1) {
        // Compared before the next line replaces previous_hit_selection_, which frees the old
        // stack. The full stack is kept there because click_selection_ is cut down to one choice
        // below.
        const bool same_stack =
            previous_hit_selection_ && jts_joint_selections_equal_f(previous_hit_selection_, click_selection_);
        selection_replace(&previous_hit_selection_, jts_joint_selection_duplicate_f(click_selection_));
        if (same_stack) {
            // The same joints again: step to the next of them, round to the first.
            int16_t next = jts_joint_selected_next_get_f(click_selection_, g_current_joint);
            if (next < 0) next = jts_joint_selected_get_f(click_selection_);
            g_current_joint = next;
        } else {
            g_current_joint = sjr_joint_selected_get_f(skeleton, click_selection_);
        }
        jts_joints_selection_set_all(click_selection_, 0);
        if (g_current_joint >= 0) {
            if (gather_ranges_) {
                sjr_skeleton_joint_range_select_f(skeleton, g_current_joint, click_selection_, 1);
                // Selecting the range may mark a different joint from the one stepped to, so the
                // current joint is read back from the selection, to match what later calls find
                // there.
                g_current_joint = sjr_joint_selected_get_f(skeleton, click_selection_);
            } else {
                jts_joint_selection_set(click_selection_, g_current_joint, 1);
            }
        }
    }
    // With Shift the click toggles: a joint in exactly one of the two selections stays. If 2 and 4
    // were selected and 4 was clicked, 2 remains.
    if (ut_shift_key_down_f() && joints_selection_)
        jts_joints_selections_xor(joints_selection_, click_selection_, click_selection_);
}

// Runs once per poll while the button is down. A child view that holds the mouse gets the move
// instead. Otherwise nothing happens until the hold time has passed, nor after a press that missed
// the figure.
void skv_skeleton_view::handle_mouse_still_down(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (ve_view_class* child = mouse_child_get_f()) {
        child->mouse_move_f(point, modifiers, when);
        return;
    }
    if (!mouse_timer_elapsed(SKV_HOLD_TICKS) || missed_skeleton_) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (!skeleton || !click_selection_ || !joints_selection_) return;
    // Holds the overlap between the old selection and the press. It is freed at the end of the
    // method, so a new early return below this point would have to free it too.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** temporary = jts_joint_selection_create_f(skeleton);
    if (!temporary) return;
    if (hit_range_count_ == 1) {
        jts_joints_selections_and(joints_selection_, click_selection_, temporary);
        drag_joint_ = sjr_joint_selected_get_f(skeleton, click_selection_);
        // Pressed on a selected joint: a drag keeps the whole selection.
        if (jts_joint_selected_any_get_f(temporary))
            jts_joints_selections_or(joints_selection_, click_selection_, click_selection_);
        // Commits the selection during the press, so the joints are already selected when a drag
        // begins.
        joints_selection_change_e(click_selection_);
        if (mouse_moved(*point, SKV_DRAG_PIXELS)) drag_f(point, modifiers, when);
    } else if (previous_hit_selection_) {
        jts_joints_selections_and(joints_selection_, previous_hit_selection_, temporary);
        if (jts_joint_selected_any_get_f(temporary) && mouse_moved(*point, SKV_DRAG_PIXELS)) {
            drag_joint_ = sjr_joint_selected_get_f(skeleton, temporary);
            jts_joints_selections_or(joints_selection_, temporary, click_selection_);
            joints_selection_change_e(click_selection_);
            drag_f(point, modifiers, when);
        } else {
            jsm_choose_from_selected_joints_f(skeleton, previous_hit_selection_, click_selection_,
                                              int16_t(point->x - kMenuOffset), int16_t(point->y - kMenuOffset));
            // Shift adds the menu's choice to the old selection here; it does not toggle it as in
            // click_select_joints.
            if (ut_shift_key_down_f()) jts_joints_selections_or(joints_selection_, click_selection_, click_selection_);
        }
    }
    jts_joint_selection_dispose(temporary);
}

// Commits the click selection and then frees it. joints_selection_set_e takes a copy, so the slot
// still owns its handle here. After a miss with no menu choice the click selection is empty, and
// so the release deselects everything.
void skv_skeleton_view::handle_mouse_up(gm_2d_point_type*, int32_t, int32_t)
{
    if (click_selection_) joints_selection_change_e(click_selection_);
    selection_replace(&click_selection_, nullptr);
}

// Waits on an empty spot until the hold time is up, the button is released or the pointer strays.
// Straying ends the wait early but does not cancel: if the button is still down, the joints menu
// opens. A quick click returns 0.
uint8_t skv_skeleton_view::non_skeleton_click_f(gm_2d_point_type* point, int32_t, int32_t when)
{
    if (ut_ticks_get_f() - when < SKV_EMPTY_HOLD_TICKS) {
        gm_2d_point_type at = *point;
        while (gm_mouse_still_down_f() && ut_ticks_get_f() - when < SKV_EMPTY_HOLD_TICKS) {
            gm_mouse_get(&at);
            if (std::abs(at.x - point->x) > SKV_EMPTY_HOLD_PIXELS || std::abs(at.y - point->y) > SKV_EMPTY_HOLD_PIXELS)
                break;
            press_wait();
        }
    }
    if (!gm_mouse_still_down_f()) return 0;
    return joints_selection_menu_select_f(point, 1);
}

// ---------------------------------------------------------------------------------
// The joints menu

uint8_t skv_skeleton_view::joints_selection_menu_select_f(gm_2d_point_type* point, int16_t)
{
    joints_selection_menu_do_f(joints_selection_menu_id_, 1, 0);
    const int16_t item = mn_pop_up_menu_select(joints_selection_menu_id_, int16_t(point->x - kMenuOffset),
                                               int16_t(point->y - kMenuOffset), 1);
    // An item below 1 means that nothing was chosen.
    if (item < 1) return 0;
    return joints_selection_menu_do_f(joints_selection_menu_id_, item, 1);
}

// Builds the menu when do_it is not 1, and carries out an item when it is. Building ignores the
// item number, and it has to come first so that the menu matches the present selection.
uint8_t skv_skeleton_view::joints_selection_menu_do_f(int16_t menu, int16_t item, char do_it)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (do_it != 1) {
        jsm_joint_selection_menu_build_e(menu, JSM_FIXED_ITEMS, skeleton, joints_selection_, nullptr, 1, 0);
        return 1;
    }
    const bool shift = ut_shift_key_down_f();
    // The slot is borrowed to hold the selection as it was before the choice, which the Shift
    // toggle below needs. It is emptied at the end, so the next click on a stack of joints starts
    // afresh instead of stepping.
    selection_replace(&previous_hit_selection_, jts_joint_selection_duplicate_f(joints_selection_));
    // A copy that cannot be made is a failure, never a choice carried out.
    if (!previous_hit_selection_) return 0;
    bool owned = false;
    // When the menu opens during a press, click_selection_ already exists and handle_mouse_up
    // commits it. Called outside a press, this method makes the selection itself, so it also
    // commits and frees it below.
    if (!click_selection_) {
        click_selection_ = jts_joint_selection_duplicate_f(joints_selection_);
        if (!click_selection_) {
            selection_replace(&previous_hit_selection_, nullptr);
            return 0;
        }
        owned = true;
    }
    const uint8_t result =
        jsm_joint_selection_menu_selection_do(menu, item, previous_hit_selection_, click_selection_, skeleton);
    if (shift) jts_joints_selections_xor(previous_hit_selection_, click_selection_, click_selection_);
    if (owned) {
        joints_selection_change_e(click_selection_);
        selection_replace(&click_selection_, nullptr);
    }
    selection_replace(&previous_hit_selection_, nullptr);
    return result;
}

// ---------------------------------------------------------------------------------
// Selection

JTS_JOINTS_SELECTION_TYPE_STRUCT** skv_skeleton_view::joints_selection_get_f() { return joints_selection_; }

// The caller owns the copy and has to dispose of it, unlike the handle from
// joints_selection_get_f, which stays the view's.
JTS_JOINTS_SELECTION_TYPE_STRUCT** skv_skeleton_view::joints_selection_duplicate_get_f()
{
    return joints_selection_ ? jts_joint_selection_duplicate_f(joints_selection_) : nullptr;
}

// Stores a copy, so the caller keeps its own selection. The present handle or null changes
// nothing, and if the copy cannot be made the old selection stays.
void skv_skeleton_view::joints_selection_set_e(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (selection == joints_selection_ || !selection) return;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** copy = jts_joint_selection_duplicate_f(selection);
    if (!copy) return;
    selection_replace(&joints_selection_, copy);
}

void skv_skeleton_view::joints_selection_change_e(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    joints_selection_set_e(selection);
    joints_selection_changed();
}

void skv_skeleton_view::joints_selection_changed()
{
    selection_changed(nullptr, 0);
    update(1);
}

// Order matters: parent_xfms_maintain multiplies by the body rotation, so world_xfms_maintain has
// to renew that first. The combined rotation is made in both, because the second returns early
// when no joint is selected.
void skv_skeleton_view::selection_changed(ve_view_class* originator, int32_t argument)
{
    world_xfms_maintain();
    parent_xfms_maintain();
    v3c_view_3d_class::selection_changed(originator, argument);
}

void skv_skeleton_view::view_changed(ve_view_class* originator, int32_t kind)
{
    world_xfms_maintain();
    parent_xfms_maintain();
    v3c_view_3d_class::view_changed(originator, kind);
}

int16_t skv_skeleton_view::joint_selected_get_f()
{
    if (!joints_selection_) return -1;
    return sjr_joint_selected_get_f(skeleton_get_f(), joints_selection_);
}

// Counts joint ranges rather than single joints, so a range made of several joints does not add
// one for each of them.
int16_t skv_skeleton_view::joints_selected_count_f()
{
    if (!joints_selection_) return 0;
    return sjr_skeleton_joint_ranges_selected_count_get_f(skeleton_get_f(), joints_selection_);
}

// Alters the selection in place and calls touch; it does not go through selection_changed, which
// is where this class refreshes the body and parent rotations.
void skv_skeleton_view::joint_selected_set(int16_t joint)
{
    if (!joints_selection_) return;
    jts_joints_selection_set_all(joints_selection_, 0);
    jts_joint_selection_set(joints_selection_, joint, 1);
    touch(nullptr);
}

void skv_skeleton_view::joints_selection_change_all_e(unsigned char on)
{
    // Works on a copy because joints_selection_set_e ignores the handle the view already holds.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** all = joints_selection_duplicate_get_f();
    if (!all) return;
    jts_joints_selection_set_all(all, on);
    joints_selection_change_e(all);
    jts_joint_selection_dispose(all);
}

// The group is put on top of a cleared selection, or on top of the present one when add is set. A
// group of -1 stands for no group and leaves the selection as it is.
void skv_skeleton_view::joints_selection_group_set_e(grs_group_selection_id_type group, unsigned char add)
{
    if (!joints_selection_ || group == -1) return;
    if (!add) jts_joints_selection_set_all(joints_selection_, 0);
    grs_group_selection_get_f(group, skeleton_get_f(), joints_selection_);
    touch(nullptr);
}

// Clears out before testing, so an earlier result cannot leak into this one. The test uses the
// same origin, turn, height and pose as the drawing, so that hits agree with what is seen.
uint8_t skv_skeleton_view::skeleton_hit_test_f(gm_2d_point_type* point, JTS_JOINTS_SELECTION_TYPE_STRUCT** out)
{
    if (!out) return 0;
    jts_joints_selection_set_all(out, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (!skeleton) return 0;
    coord3 origin{};
    skeleton_origin_get(&origin);
    sjv_joints_values_lock(joints_values_);
    skd_skeleton_hit_test(skeleton, sjv_joints_values_orientation_ptr_get_f(joints_values_), &origin,
                          skeleton_turn_get_f(), skeleton_height_, drawing_style_, point, out);
    sjv_joints_values_unlock(joints_values_);
    return jts_joint_selected_any_get_f(out);
}

// ---------------------------------------------------------------------------------
// Pose and skeleton

DT_DATA_DIRECTORY_TYPE_STRUCT** skv_skeleton_view::skeleton_get_f()
{
    return joints_values_ ? sjv_skeleton_hndl_get_f(joints_values_) : nullptr;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** skv_skeleton_view::joints_values_get_f() { return joints_values_; }

// The caller owns the copy and disposes of it; joints_values_get_f lends the view's own.
SJV_JOINTS_VALUES_TYPE_STRUCT** skv_skeleton_view::joints_values_get_duplicate_f()
{
    return joints_values_ ? sjv_joints_values_duplicate_f(joints_values_) : nullptr;
}

// Stores a copy of the pose. A pose on another skeleton also replaces the selection with an empty
// one, since the old one belongs to the former skeleton's joints, and sets the height and distance
// anew.
void skv_skeleton_view::joints_values_set_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (pose == joints_values_ || !pose) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    if (!copy) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** old = joints_values_;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(copy);
    const bool new_skeleton = !old || sjv_skeleton_hndl_get_f(old) != skeleton;
    // The new pose goes in before the fitting below, because the view finds its skeleton through
    // joints_values_. The old pose is freed last.
    joints_values_ = copy;
    if (new_skeleton) {
        if (JTS_JOINTS_SELECTION_TYPE_STRUCT** empty = jts_joint_selection_create_f(skeleton))
            selection_replace(&joints_selection_, empty);
        // Worked from left to right: a fit factor of 1, a unitize factor of 2 and a default height
        // of 1.5 give 8 * 1 / 2 * 1.5 = 6.
        skeleton_height_ = 8.0f * skd_skeleton_draw_fit_to_view_height_get_f(skeleton) /
                           sk_skeleton_unitize_scale_factor_get_f(skeleton) * sk_skeleton_default_height_get_f(skeleton);
        size_to_fit();
    }
    if (old) sjv_joints_values_dispose(old);
}

// An equal pose on the same skeleton brings a redraw and no notice of change. Otherwise the pose
// is copied in and the change announced.
void skv_skeleton_view::joints_values_change_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, ve_view_class* sender)
{
    if (joints_values_ && pose && sjv_skeleton_hndl_get_f(joints_values_) == sjv_skeleton_hndl_get_f(pose) &&
        sjv_joints_values_equal_f(joints_values_, pose, nullptr)) {
        update(1);
        return;
    }
    // joints_values_set_e returns nothing, so a failure is noticed by a grown error count, and
    // then no change is announced.
    const int16_t errors = em_error_count_get_f();
    joints_values_set_e(pose);
    if (em_error_count_get_f() == errors) joints_values_changed(sender);
}

// Returns the height at which the figure's lowest point rests on zero: a floor found at -3 gives
// an origin of 3. The result depends on skeleton_height_, so that must be set first.
float skv_skeleton_view::floor_origin_y_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // An error from the floor search is dropped; its answer stands.
    const int16_t errors = em_error_count_get_f();
    sjv_joints_values_lock(pose);
    const float floor = skd_skeleton_floor_y_meters_get_f(sjv_skeleton_hndl_get_f(pose),
                                                          sjv_joints_values_orientation_ptr_get_f(pose),
                                                          skeleton_height_);
    sjv_joints_values_unlock(pose);
    em_error_count_set(errors);
    return -floor;
}

// When the change comes from elsewhere, the figure is put back on the floor before others are
// told. When this view is itself the sender, its origin is left alone and the notice is just
// passed on.
void skv_skeleton_view::joints_values_changed(ve_view_class* sender)
{
    if (sender != this) {
        if (!skeleton_get_f()) return;
        skeleton_origin_.y = floor_origin_y_get_f(joints_values_);
        touch(nullptr);
    }
    contents_changed(sender, 0);
}

void skv_skeleton_view::joints_values_reset_e(unsigned char selected_only)
{
    if (!joints_values_) return;
    // The reset is made on a copy, so that joints_values_change_e can still compare the old pose
    // with the new one.
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(joints_values_);
    if (!copy) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(copy);
    sjv_joints_values_default_set(copy, selected_only ? joints_selection_ : nullptr);
    const bool root_selected =
        joints_selection_ && jts_joint_selection_get_f(joints_selection_, sk_skeleton_root_joint_get_f(skeleton));
    joints_values_change_e(copy, nullptr);
    // joints_values_changed corrects the height alone; here the figure also returns to the middle
    // in x and z. Resetting a selection without the root joint keeps it where it stands.
    if (!selected_only || root_selected) skeleton_origin_ = coord3{0, floor_origin_y_get_f(copy), 0};
    sjv_joints_values_dispose(copy);
}

// The view has no skeleton field of its own, so a new skeleton is brought in as a default pose on
// it. The view copies that pose, which is why it is disposed of here.
void skv_skeleton_view::skeleton_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(skeleton);
    if (!pose) return;
    sjv_joints_values_default_set(pose, nullptr);
    const int16_t errors = em_error_count_get_f();
    joints_values_change_e(pose, nullptr);
    if (em_error_count_get_f() == errors) joints_values_changed(nullptr);
    sjv_joints_values_dispose(pose);
}

void skv_skeleton_view::skeleton_origin_get(coord3* origin) { *origin = skeleton_origin_; }
void skv_skeleton_view::skeleton_origin_set(coord3* origin) { skeleton_origin_ = *origin; }

// Moves the view back first when it is too close, and then fits the figure from that distance.
void skv_skeleton_view::size_to_fit()
{
    if (origin_get_f(2) <= kFitDistanceMin) origin_set(kFitDistance, 2);
    zoom_to_fit_f(0);
}

int32_t skv_skeleton_view::origin_get_f(int16_t axis)
{
    const int32_t origin = v3c_view_3d_class::origin_get_f(axis);
    if (axis != 1) return origin;
    // Stands the figure on the floor: lowered by 0.9 of the height seen straight on, by
    // half that seen from above.
    const float theta = float(double(rotate_get_f(0)) * kRadiansPerDegree);
    // The factor runs from 1 at no rotation through a half at 90 degrees to 0 at 180. With an
    // origin of 0 and a height of 100, no rotation gives 89 and not 90: the single-precision 0.9
    // is slightly below 0.9, and the cast drops the fraction.
    const double lowering = std::fabs((1.0 + std::cos(double(theta))) / 2.0 * double(height_get_f()) * double(kLowering));
    return int32_t(double(origin) + lowering);
}

// ---------------------------------------------------------------------------------
// Joints

void skv_skeleton_view::axis_set(char axis)
{
    const int16_t joint = joint_selected_get_f();
    if (joint >= 0) skj_joint_axis_set_e(skeleton_get_f(), joint, axis);
}

void skv_skeleton_view::axis_change(ve_view_class*, char axis)
{
    axis_set(axis);
}

int32_t skv_skeleton_view::drag_f(gm_2d_point_type*, int32_t, int32_t)
{
    return 0;
}

// Leaves out untouched when there is no pose or the joint is negative, so callers should fill it
// beforehand, as joint_orientation_float_get does.
void skv_skeleton_view::joint_orientation_get(int16_t joint, uq_quaternion* out)
{
    if (!joints_values_ || joint < 0) return;
    sjv_skeleton_joints_values_orientations_gather(joints_values_, joint, out);
}

void skv_skeleton_view::joint_orientation_set(int16_t joint, const uq_quaternion* orientation)
{
    if (!joints_values_ || joint < 0) return;
    uq_quaternion q = *orientation;
    sjv_skeleton_joints_values_orientation_spread(joints_values_, joint, &q);
}

void skv_skeleton_view::joint_orientation_float_get(int16_t joint, quaternion* out)
{
    // The identity in fixed point, where 16384 stands for 1. It is what the caller receives when
    // the joint has no orientation to give.
    uq_quaternion q{16384, {0, 0, 0}};
    joint_orientation_get(joint, &q);
    uq_convert_unit_to_float(out, &q);
}

void skv_skeleton_view::joint_orientation_float_set(int16_t joint, const quaternion* orientation)
{
    quaternion f = *orientation;
    uq_quaternion q{};
    uq_convert_float_to_unit(&q, &f);
    joint_orientation_set(joint, &q);
}

void skv_skeleton_view::joint_angles_get(coord3* angles)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0) return;
    const int16_t a = axis_of(skj_joint_axis_get_f(skeleton_get_f(), joint));
    uq_quaternion q{16384, {0, 0, 0}};
    joint_orientation_get(joint, &q);
    // Packs an axis order into three decimal digits, beginning with the joint's own axis: axis 0
    // gives 012, axis 1 gives 120 and axis 2 gives 201.
    uq_to_angles(angles, &q, int16_t(a * 100 + ((a + 1) % 3) * 10 + (a + 2) % 3));
}

void skv_skeleton_view::joint_angles_set(coord3* angles)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0) return;
    const int16_t a = axis_of(skj_joint_axis_get_f(skeleton_get_f(), joint));
    uq_quaternion q{};
    // The same digits in reverse of joint_angles_get: 210, 021 and 102 for axes 0, 1 and 2. The
    // two orders have to be changed together, or angles read from a joint would not set it back to
    // the same pose.
    uq_angles_to_quat(&q, angles, int16_t(((a + 2) % 3) * 100 + ((a + 1) % 3) * 10 + a));
    // Brings the result back to unit length before it is stored in the pose.
    uq_normalize(&q);
    joint_orientation_set(joint, &q);
}

// The name is emptied first, so a view without a skeleton gives an empty string and not whatever
// the buffer held.
void skv_skeleton_view::joint_name_get(int16_t joint, char* out)
{
    out[0] = 0;
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f()) skj_joint_name_get_e(skeleton, joint, out);
}

void skv_skeleton_view::joint_color_get(int16_t joint, gm_color_type* out)
{
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f()) skj_joint_color_get(skeleton, joint, out);
}

char skv_skeleton_view::axis_get_f()
{
    const int16_t joint = joint_selected_get_f();
    return joint < 0 ? 0 : skj_joint_axis_get_f(skeleton_get_f(), joint);
}

void skv_skeleton_view::twist_axis_get(UN_COORD3* out)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0) return;
    coord3 axis{};
    // Scaled to fixed point below, with 16384 for 1: a component of 0.5 becomes 8192, and
    // fractions are cut off towards zero. With no joint selected, out keeps its value.
    skj_axis_twist_get(skj_joint_axis_get_f(skeleton_get_f(), joint), &axis);
    *out = UN_COORD3{int16_t(axis.x * 16384), int16_t(axis.y * 16384), int16_t(axis.z * 16384)};
}

void skv_skeleton_view::reference_axis_get(UN_COORD3* out)
{
    const int16_t joint = joint_selected_get_f();
    if (joint >= 0) skj_joint_axis_reference_get(skeleton_get_f(), joint, out);
}

void skv_skeleton_view::reference_axis_float_get(coord3* out)
{
    const int16_t joint = joint_selected_get_f();
    if (joint >= 0) skj_joint_axis_reference_float_get(skeleton_get_f(), joint, out);
}

uint8_t skv_skeleton_view::skeleton_lock_get_f()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    return skeleton ? sk_skeleton_lock_get_f(skeleton) : 0;
}

void skv_skeleton_view::joint_pivot_point_2d_get(int16_t joint, gm_2d_point_type* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (joint < 0 || !skeleton) return;
    coord3 origin{};
    skeleton_origin_get(&origin);
    // The view is made current while the point is worked out and restored afterwards, as for
    // drawing.
    current_view_push_set();
    skd_skeleton_joint_pivot_point_2d_get_e(skeleton, joint, joints_values_, &origin, skeleton_turn_get_f(),
                                            skeleton_height_, out);
    current_view_pop();
}

void skv_skeleton_view::joint_extent_point_2d_get(int16_t joint, gm_2d_point_type* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (!skeleton) return;
    JTR_JOINT_RANGE_TYPE range{};
    // For a joint inside a range the extent is taken at the range's last joint, so the point lies
    // at the far end of the whole range. The negative check comes after this because the joint may
    // just have been replaced.
    if (joint >= 0 && sjr_skeleton_joint_range_find_f(skeleton, joint, &range)) joint = range.end_joint;
    if (joint < 0) return;
    coord3 origin{};
    skeleton_origin_get(&origin);
    current_view_push_set();
    skd_skeleton_joint_extent_point_2d_get_e(skeleton, joint, joints_values_, &origin, skeleton_turn_get_f(),
                                             skeleton_height_, out);
    current_view_pop();
}

// ---------------------------------------------------------------------------------
// Rotations

void skv_skeleton_view::body_xfms_set(const quaternion* q)
{
    body_xfms_ = *q;
    qt_invert(&body_inverse_, &body_xfms_);
}

void skv_skeleton_view::parent_xfms_set(const quaternion* q)
{
    parent_xfms_ = *q;
    qt_invert(&parent_inverse_, &parent_xfms_);
}

void skv_skeleton_view::all_xfms_set(const quaternion* q)
{
    all_xfms_ = *q;
    qt_invert(&all_inverse_, &all_xfms_);
}

// Gives the view's rotation with the skeleton's own turn about y applied on its right. The view
// matrix is in fixed point, so it is turned into a quaternion and then into floats first. Without
// a skeleton the turn is the identity.
void skv_skeleton_view::view_xfms_get(quaternion* q)
{
    int16_t m[4][4];
    view_matrix_get(m);
    uq_quaternion u{};
    um_to_qt(&u, m);
    quaternion v{};
    uq_convert_unit_to_float(&v, &u);
    quaternion y = kIdentity;
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f())
        qt_rotatey(&y, float(double(sk_skeleton_rotate_y_get_f(skeleton)) * kRadiansPerDegree));
    qt_multiply(q, &v, &y);
}

void skv_skeleton_view::world_xfms_maintain()
{
    quaternion v{};
    view_xfms_get(&v);
    quaternion body = v;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (skeleton) {
        const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
        // The root's rotation is part of the body for the other joints. While the root itself is
        // selected it is left out, since total_joint_xfms_get multiplies in the selected joint's
        // own rotation and would count the root twice.
        if (joint_selected_get_f() != root) {
            quaternion r = kIdentity;
            sjv_joint_orientation_float_get(joints_values_, root, &r);
            qt_multiply(&body, &v, &r);
        }
    }
    body_xfms_set(&body);
    quaternion all{};
    // Uses the parent rotation as it last stood; parent_xfms_maintain, called next, makes the
    // product again for the newly selected joint.
    qt_multiply(&all, &body_xfms_, &parent_xfms_);
    all_xfms_set(&all);
}

void skv_skeleton_view::parent_xfms_maintain()
{
    const int16_t joint = joint_selected_get_f();
    // With no joint selected, the last parent rotation stays in force.
    if (joint < 0) return;
    quaternion p = kIdentity;
    sjv_joint_orientation_parent_xfms_get(joints_values_, joint, &p);
    parent_xfms_set(&p);
    quaternion all{};
    qt_multiply(&all, &body_xfms_, &parent_xfms_);
    all_xfms_set(&all);
}

void skv_skeleton_view::total_joint_xfms_get(quaternion* q)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0) return;
    quaternion j = kIdentity;
    joint_orientation_float_get(joint, &j);
    // The full chain from the left is view, skeleton turn, root, parents, joint. Quaternion
    // products depend on order, so the joint's rotation has to stay on the right.
    qt_multiply(q, &all_xfms_, &j);
}

// Splits the selected joint's orientation into twist_ and notwist_. Both keep their former values
// when no joint is selected, so they may describe an earlier joint.
void skv_skeleton_view::twist_decompose()
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0 || !joints_values_) return;
    sjv_joint_orientation_decompose(joints_values_, joint, &twist_, &notwist_);
}
