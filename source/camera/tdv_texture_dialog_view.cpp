// The texture dialog's 3D view and the picture prompt.
#include "tdv_texture_dialog_view.h"

#include <algorithm>

#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "jts_joint_selection.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"
#include "pob_part_object.h"
#include "sf_stage_floor_figure.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "st_strings.h"

namespace {

// The eye distance the view starts at, as the depth of its origin (the animation view
// puts the eye at depth / 2000 - 10): the stage figure is large, a joint is small.
constexpr int32_t kStageFigureDepth = 10000;  // eye z -5
constexpr int32_t kJointDepth = 24000;        // eye z 2
constexpr float kStageFigureEye = -5.0f;
constexpr float kJointEye = 2.0f;
// Part object coordinates are 14-bit fixed point.
constexpr float kUnitScale = 16384.0f;

// A negative document id means no document. Callers get null for it and must test the result
// before using the floor.
DT_DATA_HEADER_TYPE_STRUCT** stage_floor_of(int32_t document)
{
    return document < 0 ? nullptr : dn_dance_stage_floor_get_f(document);
}

} // namespace

// Both movements are clamped before packing, so a very large step stays at the 16-bit limit with
// its direction kept. A step of v -3 and h 5 packs to 0xFFFD0005.
int32_t tdv_drag_step_pack(int32_t v, int32_t h)
{
    // The cast through uint16_t drops the sign extension. Without it an h of -1 would widen to
    // 0xFFFFFFFF and overwrite the half that holds v.
    const auto clamp16 = [](int32_t x) { return uint16_t(int16_t(std::clamp<int32_t>(x, -32768, 32767))); };
    return int32_t((uint32_t(clamp16(v)) << 16) | uint32_t(clamp16(h)));
}

tdv_drag_step_type tdv_drag_step_unpack(int32_t argument)
{
    // The shifts work on the unsigned bits, and the sign returns only in the final int16_t casts:
    // 0xFFFD0005 gives v -3 and h 5 again.
    const uint32_t bits = uint32_t(argument);
    return {int16_t(uint16_t(bits >> 16)), int16_t(uint16_t(bits & 0xFFFFu))};
}

tdv_texture_dialog_view_class::tdv_texture_dialog_view_class()
{
    // The joint sits at the middle of the view, not a metre below it.
    pan_x_ = 0.0f;
    // Both pan values have to be in place before texture_dialog_view_init_f, which moves the
    // camera by them.
    pan_y_ = 0.0f;
}

bool tdv_texture_dialog_view_class::texture_dialog_view_init_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right,
                                                               int32_t document,
                                                               DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** joint_selection)
{
    joints_display_hndl_set(joint_selection);
    dance_display_hndl_set(dance_selection);
    joints_selection_set_e(joint_selection);
    init_animation_view_e(parent, id, top, left, bottom, right, document);
    // init_animation_view_e hands back nothing that is tested here, so its failure is read from
    // the error manager.
    if (em_error_occurred_f()) return false;
    disable_editing_set(1);
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    // This path returns false without raising an error itself, so callers must test the result and
    // not rely on a pending error.
    if (!renderer) return false;
    // Only the first entry of the dance display decides between the two camera distances. A
    // missing or empty display counts as an ordinary figure.
    const bool stage = dance_display_ && dn_dance_selection_count_get_f(dance_display_) > 0 &&
                       dn_dance_selection_dancer_id_get_f(dance_display_, 0) == TDV_STAGE_FIGURE_ID;
    // The eye position and the origin's depth describe the same distance, linked by depth / 2000 -
    // 10. Change the constants in pairs: 24000 / 2000 - 10 = 2 for a joint.
    renderer->camera_translate_f(LLR_AXIS_Z, stage ? kStageFigureEye : kJointEye);
    origin_set(stage ? kStageFigureDepth : kJointDepth, 2);
    renderer->camera_translate_f(LLR_AXIS_X, pan_x_);
    renderer->camera_translate_f(LLR_AXIS_Y, pan_y_);
    background_from_floor();
    return true;
}

tdv_texture_dialog_view_class* create_texture_dialog_view_view_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                 int16_t left, int16_t bottom, int16_t right,
                                                                 int32_t document,
                                                                 DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                                                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** joint_selection,
                                                                 const char*)
{
    auto* view = new tdv_texture_dialog_view_class;
    // The second test catches an error left pending although init returned true. Either way the
    // half-made view is disposed here and the caller receives only null.
    if (!view->texture_dialog_view_init_f(parent, id, top, left, bottom, right, document, dance_selection,
                                          joint_selection) ||
        em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Runs at init and again on each objects_submit_f, so a changed floor colour appears with the next
// draw. Without a renderer, a floor or a stored colour the renderer keeps the background it has.
void tdv_texture_dialog_view_class::background_from_floor()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** floor = stage_floor_of(animation_);
    gm_color_type c{};
    if (!renderer || !floor || !sf_stage_floor_background_color_get_f(floor, &c)) return;
    // The 16-bit channels map 0..65535 to 0..1. Matte runs the other way: matte 0 gives alpha 1.0
    // and matte 65535 gives alpha 0.0.
    colour4f colour{float(c.red) / 65535.0f, float(c.green) / 65535.0f, float(c.blue) / 65535.0f,
                    1.0f - float(c.matte) / 65535.0f};
    renderer->color_background_set(colour);
}

// The stage figure is reached through the document's stage floor and not through the dancer
// lookup, so its id must be tested first. As the figure is made when missing, even a draw or a
// bounds request can create it.
DT_DATA_HEADER_TYPE_STRUCT** tdv_texture_dialog_view_class::dancer_get_f()
{
    if (!dance_display_ || dn_dance_selection_count_get_f(dance_display_) <= 0) return nullptr;
    const int32_t id = dn_dance_selection_dancer_id_get_f(dance_display_, 0);
    if (id == TDV_STAGE_FIGURE_ID) {
        DT_DATA_HEADER_TYPE_STRUCT** floor = stage_floor_of(animation_);
        return floor ? sf_stage_floor_figure_get_or_create_f(floor) : nullptr;
    }
    return dn_dancer_hndl_get_f(animation_, id);
}

bool tdv_texture_dialog_view_class::selected_joint_matrix_get_f(float matrix[4][4])
{
    const float s = dancer_scale_get_f();
    // The scale goes on the first three diagonal entries and 1 on the last: a scale of 0.5 gives
    // the diagonal 0.5, 0.5, 0.5, 1. There is no translation, so the joint stays at the origin.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? (r < 3 ? s : 1.0f) : 0.0f;
    return true;
}

// Returns false, with minimum and maximum untouched, when there is no dancer, skeleton, joints
// display, selected joint or part object.
bool tdv_texture_dialog_view_class::contents_bounds_3d_get_f(int32_t, coord3* minimum, coord3* maximum)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    if (!skeleton || !joints_display_) return false;
    const int16_t joint = sjr_joint_selected_get_f(skeleton, joints_display_);
    DT_DATA_HEADER_TYPE_STRUCT** object = joint >= 0 ? skj_joint_object_3d_get_f(skeleton, joint) : nullptr;
    if (!object) return false;
    UN_COORD3 box[2]{};
    o3_object_unit_bounds_get(reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(object), box);
    // Dividing by 16384 turns fixed point into units before both scales apply. With a dancer scale
    // of 1 and a unitize factor of 0.5, a corner at 8192 lands at 8192 x 0.5 / 16384 = 0.25.
    const float s = dr_dancer_scale_get_f(dancer) * sk_skeleton_unitize_scale_factor_get_f(skeleton) / kUnitScale;
    *minimum = {float(box[0].x) * s, float(box[0].y) * s, float(box[0].z) * s};
    *maximum = {float(box[1].x) * s, float(box[1].y) * s, float(box[1].z) * s};
    return true;
}

bool tdv_texture_dialog_view_class::submit_f()
{
    // Names rnv_render_view_class on purpose: an override of submit_f in a class between it and
    // this one is not run.
    return rnv_render_view_class::submit_f();
}

bool tdv_texture_dialog_view_class::objects_submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return false;
    // The hit point is submitted before the dancer is looked up, so it does not depend on a figure
    // being there.
    if (hit_point_enable_) hit_point_submit_f(&hit_point_);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return false;
    background_from_floor();
    // Nothing chosen for display counts as a successful, empty draw, unlike a missing renderer or
    // dancer, which fails.
    if (!joints_display_) return true;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    const int16_t joint = skeleton ? sjr_joint_selected_get_f(skeleton, joints_display_) : int16_t(-1);
    // The submitter lives for this one draw. No frame is loaded into it, so the joint is drawn
    // alone at the skeleton's origin and not in a dance pose.
    fsb_figure_submit_class figure(renderer, dancer);
    return figure.joint_submit_f(joint);
}

void tdv_texture_dialog_view_class::cursor_set(gm_2d_point_type*, int32_t, int32_t)
{
    // The view picks no cursor itself. The parent dialog knows the current placement mode and sets
    // the cursor when it receives this message.
    parent_message_send_f(TDV_MESSAGE_CURSOR, 0);
}

// A point that misses the joint leaves the last hit point where it was and asks for no redraw.
void tdv_texture_dialog_view_class::hit_point_track(gm_2d_point_type* point)
{
    if (!hit_point_enable_) return;
    coord3 hit{};
    if (point_on_joint_get_f(float(point->x), float(point->y), &hit)) {
        hit_point_ = hit;
        update(1);
    }
}

// With the override set the event goes to the 3D view class, which drives the camera. Otherwise
// that class is passed over for ve_view_class, so the same drag does not also move the camera.
int32_t tdv_texture_dialog_view_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (mouse_override_) return v3c_view_3d_class::mouse_down_f(point, modifiers, when);
    hit_point_track(point);
    // The begin message has to reach the dialog before any drag step, since the dialog ignores
    // steps while it is not tracking.
    parent_message_send_f(TDV_MESSAGE_TRACK_BEGIN, 0);
    ve_view_class::mouse_down_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t tdv_texture_dialog_view_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (mouse_override_) return v3c_view_3d_class::mouse_move_f(point, modifiers, when);
    gm_2d_point_type previous{};
    mouse_previous_position_get(&previous);
    // The step is the new point minus the recorded one. Going from x 100, y 50 to x 103, y 46
    // gives dh 3 and dv -4, where a negative dv means up the screen.
    const int32_t dv = int32_t(point->y) - previous.y;
    const int32_t dh = int32_t(point->x) - previous.x;
    hit_point_track(point);
    parent_message_send_f(TDV_MESSAGE_DRAG_STEP, tdv_drag_step_pack(dv, dh));
    ve_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t tdv_texture_dialog_view_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (mouse_override_) return v3c_view_3d_class::mouse_up_f(point, modifiers, when);
    // Ends the tracking that mouse_down_f announced. The dialog then drops further steps and puts
    // the arrow cursor back.
    parent_message_send_f(TDV_MESSAGE_TRACK_END, 0);
    ve_view_class::mouse_up_f(point, modifiers, when);
    return VE_MOUSE_HANDLED;
}

// ---- the picture prompt ----

namespace {

// The file kind of texture pictures, whose open dialog keeps its own last folder and
// choice of files.
constexpr int16_t kImageFileKind = 53;
// Its two entries: every picture and movie format known, and any file.
constexpr int16_t kImageKindsList = 5360;
constexpr int32_t kFilterKindImageImport = 5;
constexpr int32_t kFilterKindMovieImport = 7;

void* image_kinds_map()
{
    // Built once and kept for the run; a test's reset of the record store or of the
    // menus makes it again.
    static void* kind_active_menu_map = nullptr;
    // The kept map is reused only while its handle is still valid and the menu it belongs to still
    // exists. If either is gone, both are made anew below.
    if (kind_active_menu_map && mm_handle_valid_f(static_cast<char**>(kind_active_menu_map)) &&
        pl::menu_exists(kImageFileKind))
        return kind_active_menu_map;
    pl::menu_set(kImageFileKind, "");
    void* map = fmd_kind_active_menu_map_create_f(kImageFileKind, 0);
    if (!map) return nullptr;
    // The two names are read from the string list by index 0 and 1, while the calls after the loop
    // address the same entries as items 1 and 2.
    for (int16_t entry = 0; entry < 2; ++entry) {
        char name[256] = "";
        st_indexed_str_get_f(kImageKindsList, entry, name);
        fmd_kind_active_menu_map_item_add_f(map, name);
    }
    fmd_kind_active_menu_map_all_known_item_set_e(map, 1);
    fmd_kind_active_menu_map_item_format_active_set(map, 2, FMD_ANY_FORMAT);
    fmd_kind_active_menu_map_filters_add(map, kFilterKindImageImport);
    fmd_kind_active_menu_map_format_add_f(map, int32_t(fourcc("PICT")));
    fmd_kind_active_menu_map_format_add_f(map, int32_t(fourcc("MooV")));
    fmd_kind_active_menu_map_filters_add(map, kFilterKindMovieImport);
    // Stored only once the map is filled. A failed creation returns earlier and leaves the static
    // as it was, so the next call tries again.
    kind_active_menu_map = map;
    return map;
}

} // namespace

bool cui_prompt_for_image_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    void* map = image_kinds_map();
    // A map that could not be made gives the same answer as a cancelled dialog: false, with
    // nothing chosen.
    if (!map || !file) return false;
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, CUI_PROMPT_STRING);
    return fmd_open_file_name_get_f(file, prompt, nullptr, kImageFileKind, map) != 0;
}
