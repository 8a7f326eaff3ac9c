// The figure joint-selection view: one dancer drawn at the origin, picked by the mouse.
#include "fjs_figure_joint_selection_view.h"

#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "ssb_stage_floor_hooks.h"
#include "sub_submitters.h"
#include "ven_view_enclosure.h"

// Reverses the packing done in mouse_move_f. The shift is unsigned and each half goes through
// int16_t, which brings its sign back: 0xFFFD0005 gives y = -3 and x = 5.
gm_2d_point_type fjs_movement_get(int32_t argument)
{
    gm_2d_point_type movement{};
    movement.y = int16_t(uint32_t(argument) >> 16);
    movement.x = int16_t(uint32_t(argument) & 0xffffu);
    return movement;
}

fjs_figure_joint_selection_view_class* fjs_figure_joint_selection_view_class::joint_selection_create_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, int32_t renderer)
{
    auto* view = new fjs_figure_joint_selection_view_class;
    // init gets neither dancers nor joints here, so dancer_get_f answers null and no figure is
    // drawn until a display selection is set.
    if (!view->init(parent, id, top, left, bottom, right, renderer, nullptr, nullptr, "") || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

fjs_figure_joint_selection_view_class* fjs_figure_joint_selection_view_class::joint_selection_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id, int32_t renderer)
{
    gm_2d_rect_type rect{};
    if (!enclosure || !enclosure->template_item_bounds_get_f(id, &rect)) return nullptr;
    return joint_selection_create_f(enclosure, id, rect.top, rect.left, rect.bottom, rect.right, renderer);
}

uint8_t fjs_figure_joint_selection_view_class::init(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, int32_t renderer,
                                                    DS_DANCE_SELECTION_TYPE_STRUCT** dancers,
                                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, const char*)
{
    dance_display_hndl_set(dancers);
    disable_editing_set(1);
    const bool bound = init_animation_view_e(parent, id, top, left, bottom, right, renderer);
    // The animation view starts without a joints selection: the copy is taken after it.
    joints_selection_set_e(joints);
    return bound && !em_error_occurred_f() && renderer_get_f() ? 1 : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** fjs_figure_joint_selection_view_class::dancer_get_f()
{
    DS_DANCE_SELECTION_TYPE_STRUCT** display = dance_display_hndl_get_f();
    if (!display || dn_dance_selection_count_get_f(display) <= 0) return nullptr;
    // The selection supplies just an id; the dancer itself is looked up in the view's own
    // animation.
    return dn_dancer_hndl_get_f(animation_get_f(), dn_dance_selection_dancer_id_get_f(display, 0));
}

// Gives the offset that the bounds and the joint matrix both subtract. Reading it at the view's
// current frame keeps them in step with the figure, which objects_submit_f draws at the origin for
// that same frame. On false, place is left untouched.
bool fjs_figure_joint_selection_view_class::dancer_place_get_f(coord3* place)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return false;
    const float frame = float(frame_get_f());
    place->x = drf_dancer_frame_value_get_f(dancer, frame, DRF_CHANNEL_X);
    place->y = drf_dancer_frame_value_get_f(dancer, frame, DRF_CHANNEL_VERTICAL);
    place->z = drf_dancer_frame_value_get_f(dancer, frame, DRF_CHANNEL_Z);
    return true;
}

bool fjs_figure_joint_selection_view_class::contents_bounds_3d_get_f(int32_t which, coord3* minimum, coord3* maximum)
{
    coord3 place{};
    if (!dancer_place_get_f(&place)) return false;
    const bool found = amv_animation_view_class::contents_bounds_3d_get_f(which, minimum, maximum);
    // Both corners move by the same amount, so the box keeps its size: with the dancer at x = 3, a
    // box from 2 to 4 becomes -1 to 1. This is done whatever found says, so both pointers must be
    // valid.
    for (coord3* corner : {minimum, maximum}) {
        corner->x -= place.x;
        corner->y -= place.y;
        corner->z -= place.z;
    }
    return found;
}

bool fjs_figure_joint_selection_view_class::selected_joint_matrix_get_f(float matrix[4][4])
{
    coord3 place{};
    if (!dancer_place_get_f(&place) || !amv_animation_view_class::selected_joint_matrix_get_f(matrix)) return false;
    // Row 3 holds the translation. The other rows stay as they are, since the figure is shifted
    // and not turned.
    matrix[3][0] -= place.x;
    matrix[3][1] -= place.y;
    matrix[3][2] -= place.z;
    return true;
}

bool fjs_figure_joint_selection_view_class::submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_get_f());
    gm_color_type colour{};
    if (renderer && floor && ssb_stage_floor_hooks.background_color_get &&
        ssb_stage_floor_hooks.background_color_get(floor, &colour)) {
        // Scales the 16-bit channels to the range 0 to 1, so 65535 becomes 1.0, with full opacity.
        // The colour has to reach the renderer before the render pass below.
        colour4f background{colour.red / 65535.0f, colour.green / 65535.0f, colour.blue / 65535.0f, 1.0f};
        renderer->color_background_set(background);
    }
    return rnv_render_view_class::submit_f();
}

bool fjs_figure_joint_selection_view_class::objects_submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    // Having no dancer counts as an empty picture, not as a failure.
    if (!renderer || !dancer) return true;
    renderer->group_begin_f();
    {
        // The inner block ends the figure's life before group_end_f, so whatever its destructor
        // does still falls inside the group.
        fsb_figure_submit_class figure(renderer, dancer);
        figure.pin_to_floor_set(0);
        figure.current_frame_change_e(double(frame_get_f()));
        const coord3 origin{0.0f, 0.0f, 0.0f};
        figure.position_set(&origin);
        figure.selection_set(joints_selection_get_f());
        figure.pick_pass_set(pick_pass_);
        figure.submit_f();
    }
    renderer->group_end_f();
    // The marker is drawn once a click placed it, and never picked.
    if (hit_point_enable_get_f() && !pick_pass_) {
        coord3 hit{};
        hit_point_get(&hit);
        hit_point_submit_f(&hit);
    }
    return true;
}

int32_t fjs_figure_joint_selection_view_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // Runs first, so that the joint this click selects is already the selected one when
    // point_on_joint_get_f tests the point. A miss leaves an earlier marker where it was.
    amv_animation_view_class::mouse_down_f(point, modifiers, when);
    coord3 hit{};
    if (point_on_joint_get_f(point->x, point->y, &hit)) {
        hit_point_set(&hit);
        hit_point_enable_set(1);
        update(1);
    }
    return VE_MOUSE_TRACK;
}

int32_t fjs_figure_joint_selection_view_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    gm_2d_point_type previous{};
    mouse_previous_position_get(&previous);
    const int32_t v = int32_t(point->y) - int32_t(previous.y);
    const int32_t h = int32_t(point->x) - int32_t(previous.x);
    // The uint16_t casts keep the sign bits of a negative h out of the upper half: v = 0 and h =
    // -1 pack to 0x0000FFFF, which fjs_movement_get reads back as 0 and -1.
    const int32_t packed = int32_t((uint32_t(uint16_t(v)) << 16) | uint32_t(uint16_t(h)));
    parent_message_send_f(FJS_MESSAGE_MOVED, packed);
    // Goes to the ve_view_class handler directly, passing over the one of
    // amv_animation_view_class.
    ve_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t fjs_figure_joint_selection_view_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    parent_message_send_f(FJS_MESSAGE_RELEASED, 0);
    ve_view_class::mouse_up_f(point, modifiers, when);
    return VE_MOUSE_HANDLED;
}
