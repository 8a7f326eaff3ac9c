// The animation view: binding, camera, still frames and playback.
#include "amv_animation_view.h"

#include <cmath>
#include <cstring>

#include "cm_command_mgr.h"
#include "da_dance_recorder.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "drt_dancer_textures.h"
#include "ds_dance_selection.h"
#include "hpf_hit_point_figure.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "jts_joint_selection.h"
#include "mx_matrix.h"
#include "ric_renderer_choice.h"
#include "rst_render_settings.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "vwc_view_window.h"
#include "wt_wait.h"
#include "de_dance_edit.h"
#include "dtu_undo.h"
#include "dw_dance_window.h"
#include "gen_geometry.h"
#include "ifs_indexed_face_set.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "pl_window.h"
#include "dw_dance_window_listeners.h"
#include "ut_events.h"

namespace {

// Zoom origins are integers, with 2000 of them to one unit of depth. The camera's depth is origin
// / 2000 - 10, so an origin of 0 stands at -10 and one of 20000 at 0.
constexpr float kEyeDepthUnits = 2000.0f;
constexpr float kEyeBack = 10.0f;
constexpr float kPanStep = 0.01f;
// Starting value for both nearest-point and bounding-box searches has to exceed any real
// coordinate; boxes use it positive for the minimum and negative for the maximum.
constexpr float kNoBox = 1e8f;
constexpr int32_t kStageFigureKind = 3;  // a dancer record
constexpr int32_t kStageFigureId = int32_t(fourcc("STAH"));
constexpr int32_t kErrorTextSize = 256;

void background_adapter(da_animate_data_hndl_type state, gm_2d_rect_type* rect)
{
    amv_dance_animate_function_background(state, rect);
}

// The user's continuous-play preference; off without the preferences.
bool continuous_play_preference()
{
    // The size is checked before the cast, so a record too short to hold the field counts as
    // "off".
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    return record && (*record)->size >= int32_t(sizeof(PF_PREFERENCES_TYPE)) &&
           reinterpret_cast<const PF_PREFERENCES_TYPE*>(*record)->continuous_play != 0;
}

} // namespace

// Starts with no document (-1), no selections and no renderer. The field of view is in radians, as
// its use with sine and cosine shows. The handles must be null here because the setters and
// dispose release whatever they find in them.
amv_animation_view_class::amv_animation_view_class()
{
    renderer_ = nullptr;
    pan_x_ = 0.0f;
    pan_y_ = -1.0f;
    field_of_view_ = 1.0f;
    near_distance_ = 0.1f;
    far_distance_ = 200.0f;
    drag_mode_ = 0;
    drag_start_time_ = 0;
    drag_dancer_ = nullptr;
    animation_ = -1;
    dance_selection_ = nullptr;
    joints_selection_ = nullptr;
    dance_display_ = nullptr;
    joints_display_ = nullptr;
    animate_data_ = nullptr;
    render_settings_ = nullptr;
    last_mouse_point_ = {0, 0};
    frame_ = 0;
    hit_point_enable_ = 0;
    hit_point_ = {0.0f, 0.0f, 0.0f};
    update_control_panel_ = 1;
    show_paths_ = 0;
    disable_editing_ = 0;
    color_setup_disabled_ = 0;
}

amv_animation_view_class* create_animation_view_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                  int16_t bottom, int16_t right, int32_t document)
{
    auto* view = new amv_animation_view_class;
    if (!view) return nullptr;
    view->init_animation_view_e(parent, id, top, left, bottom, right, document);
    // Success is judged by the error stack and not by the returned flag. On an error the view
    // disposes of itself, so the caller gets either a usable pointer or null and has nothing to
    // release.
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

bool amv_animation_view_class::init_animation_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                     int16_t bottom, int16_t right, int32_t document)
{
    // The document is stored before the view is set up, since drawing, picking and playback all
    // look up dancers through it.
    animation_ = document;
    color_setup_disabled_ = 0;
    dance_selection_ = dn_dance_selection_create_f();
    joints_selection_ = nullptr;
    if (!render_view_init(parent, id, top, left, bottom, right)) return false;
    const bool bound = renderer_init_f(renderer_choose_f(document));
    // The renderer is bound by now, so this resize reaches it and gives it the view's size. The
    // earlier set-up ran while there was no renderer to tell.
    resize();
    return bound;
}

llri_low_level_renderer_intf* amv_animation_view_class::renderer_choose_f(int32_t document)
{
    llri_low_level_renderer_intf* renderer = ric_get_chosen_renderer_f(document);
    return renderer ? renderer : ric_default_renderer_get_f(document);
}

bool amv_animation_view_class::renderer_init_f(llri_low_level_renderer_intf* renderer)
{
    if (!renderer) {
        em_error_report_with_string_resource(AMV_NO_RENDERER_STRING);
        return false;
    }
    // The renderer is stored before it is initialized because bounds_calc and view_changed below
    // work through renderer_get_f. It is also told its view when initialization fails; the lights
    // are then left out.
    renderer_set(renderer);
    const int32_t initialized = renderer->initialize_f();
    renderer->view_set_f(this);
    if (initialized != 0) return false;
    bounds_calc();
    view_changed(nullptr, 0);
    colour4f white{1.0f, 1.0f, 1.0f, 1.0f};
    colour4f warm{0.5f, 0.4f, 0.4f, 1.0f};
    // A fixed rig: soft white ambient light, a warm light along the vertical axis, and three point
    // lights without attenuation in front, above and at the side. render_settings_hndl_set gets
    // the same rig again after a change of renderer, because it comes back through this method.
    renderer->ambient_light_create_f(0.5f, &white);
    coord3 up{0.0f, 1.0f, 0.0f};
    renderer->dir_light_create_f(0.8f, &warm, &up, 0);
    coord3 front{0.0f, 10.0f, 20.0f};
    renderer->point_light_create_f(0.7f, &white, &front, LLR_ATTENUATION_NONE, 0);
    coord3 above{0.0f, 10.0f, 0.0f};
    renderer->point_light_create_f(0.3f, &white, &above, LLR_ATTENUATION_NONE, 0);
    coord3 side{20.0f, 10.0f, 0.0f};
    const int32_t last = renderer->point_light_create_f(0.3f, &white, &side, LLR_ATTENUATION_NONE, 0);
    renderer->parameter_set_f(AMV_PARAMETER_ANTI_ALIASING, 1);
    return last == 0;
}

bool amv_animation_view_class::render_settings_hndl_set(DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    // The handle is kept and not copied, and it is stored even when there is no renderer, so that
    // a later draw can use it.
    render_settings_ = settings;
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return false;
    char current[RIC_NAME_SIZE] = {0};
    renderer->current_renderer_name_get_f(current);
    current[RIC_NAME_SIZE - 1] = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_name_get_f(settings)) {
        auto* stored = reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*record);
        // Settings without a renderer name adopt the current one, which makes the comparison below
        // equal and keeps the renderer.
        if (!stored->name[0]) std::memcpy(stored->name, current, RIC_NAME_SIZE);
        if (std::strncmp(stored->name, current, RIC_NAME_SIZE) != 0) {
            char wanted[RIC_NAME_SIZE];
            // Copied with a forced terminator, because a stored name may fill its whole array and
            // the lookup by name needs an ended string.
            std::memcpy(wanted, stored->name, RIC_NAME_SIZE);
            wanted[RIC_NAME_SIZE - 1] = 0;
            // The old renderer is shut down and given back before the new one is fetched, and the
            // view's pointer is cleared in between so that nothing can draw through a released
            // renderer. An unknown name falls back to the document's default.
            renderer->exit_f();
            ric_release_chosen_renderer(renderer);
            renderer_set(nullptr);
            llri_low_level_renderer_intf* next = ric_get_renderer_by_name_f(wanted);
            if (!next) next = ric_default_renderer_get_f(animation_);
            renderer_set(next);
            renderer_init_f(next);
            renderer = next;
        }
    }
    if (renderer) renderer->parameters_set_f(render_settings_);
    return true;
}

void amv_animation_view_class::dispose()
{
    // Playback is stopped first, while the renderer and the selections still exist. The renderer
    // goes next and must be exited before it is released. The base class comes last because it
    // takes the view itself apart.
    animate_stop();
    if (llri_low_level_renderer_intf* renderer = renderer_get_f()) {
        renderer->exit_f();
        ric_release_chosen_renderer(renderer);
        renderer_set(nullptr);
    }
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    if (joints_selection_) jts_joint_selection_dispose(joints_selection_);
    if (dance_display_) dn_dance_selection_dispose(dance_display_);
    if (joints_display_) jts_joint_selection_dispose(joints_display_);
    dance_selection_ = nullptr;
    joints_selection_ = nullptr;
    dance_display_ = nullptr;
    joints_display_ = nullptr;
    rnv_render_view_class::dispose();
}

void amv_animation_view_class::animation_set(int32_t document)
{
    // Retained objects were built from the old document's figures, so they are dropped when the
    // document changes; setting the same document again keeps them.
    if (document != animation_) retained_objects_clear();
    animation_ = document;
}

void amv_animation_view_class::retained_objects_clear()
{
    if (llri_low_level_renderer_intf* renderer = renderer_get_f()) renderer->retained_objects_clear_f();
}

// ---- selections ----

int32_t amv_animation_view_class::frame_get_f() { return frame_; }

// The view owns a duplicate. It is made before the old selection is released, so a failed copy
// leaves the old one in place. Null clears the selection, and passing the view's own handle does
// nothing, which avoids releasing the handle that is being copied.
void amv_animation_view_class::dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (selection == dance_selection_) return;
    DS_DANCE_SELECTION_TYPE_STRUCT** copy = nullptr;
    if (selection) {
        copy = reinterpret_cast<DS_DANCE_SELECTION_TYPE_STRUCT**>(dt_data_duplicate_f(selection));
        if (!copy) return;
    }
    if (dance_selection_) dn_dance_selection_dispose(dance_selection_);
    dance_selection_ = copy;
}

void amv_animation_view_class::dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    dance_selection_set(selection);
    touch(nullptr);
}

// Takes over the handle itself, unlike dance_selection_set, so the caller must not dispose of it
// afterwards. Null means that no choice of dancers is made for display.
void amv_animation_view_class::dance_display_hndl_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (selection == dance_display_) return;
    if (dance_display_) dn_dance_selection_dispose(dance_display_);
    dance_display_ = selection;
}

// Stores a duplicate and leaves the caller its handle. Null is ignored here, so this call cannot
// be used to clear the displayed joints.
void amv_animation_view_class::joints_display_hndl_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (selection == joints_display_ || !selection) return;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** copy = jts_joint_selection_duplicate_f(selection);
    if (!copy) return;
    if (joints_display_) jts_joint_selection_dispose(joints_display_);
    joints_display_ = copy;
}

void amv_animation_view_class::joint_display(int16_t joint)
{
    if (!joints_display_ && !joints_selection_) return;
    // Without a display set of its own, the view starts from a copy of the selected joints, which
    // has the right skeleton. All entries are then cleared before the one joint is set, in the
    // display set and in the selection alike.
    if (!joints_display_) {
        joints_display_ = jts_joint_selection_duplicate_f(joints_selection_);
        if (!joints_display_) return;
    }
    jts_joints_selection_set_all(joints_display_, 0);
    jts_joint_selection_set(joints_display_, joint, 1);
    if (joints_selection_) {
        jts_joints_selection_set_all(joints_selection_, 0);
        jts_joint_selection_set(joints_selection_, joint, 1);
    }
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** amv_animation_view_class::joints_selection_set_e(
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!selection) return nullptr;
    // The view's own handle is accepted as it is. Otherwise the returned handle is the view's
    // copy, which the caller must not release.
    if (selection == joints_selection_) return selection;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** copy = jts_joint_selection_duplicate_f(selection);
    if (!copy) return nullptr;
    if (joints_selection_) jts_joint_selection_dispose(joints_selection_);
    joints_selection_ = copy;
    return copy;
}

int16_t amv_animation_view_class::joint_selected_get_f()
{
    return joints_selection_ ? jts_joint_selected_get_f(joints_selection_) : int16_t(-1);
}

void amv_animation_view_class::joint_select(int16_t joint)
{
    // The first joint selected needs a selection shaped by the dancer's skeleton, so without a
    // selected dancer the call does nothing.
    if (!joints_selection_) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
        if (!dancer) return;
        joints_selection_ = jts_joint_selection_create_f(dr_dancer_skeleton_get_f(dancer));
        if (!joints_selection_) return;
    }
    jts_joints_selection_set_all(joints_selection_, 0);
    jts_joint_selection_set(joints_selection_, joint, 1);
}

// Makes one dancer both the selected and the displayed one at the current frame. The selection
// receives a copy and the display takes the handle itself, so the handle created here is disposed
// of just on the failure path.
void amv_animation_view_class::dancer_display(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer) return;
    const int32_t frame = frame_get_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    if (!selection) return;
    if (dn_dance_selection_set_e(selection, dr_dancer_id_get_f(dancer), frame, frame)) {
        dn_dance_selection_dispose(selection);
        return;
    }
    dance_selection_set(selection);
    dance_display_hndl_set(selection);
    if (JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(dr_dancer_skeleton_get_f(dancer))) {
        jts_joints_selection_set_all(joints, 0);
        // Copied by the call, so the local joint selection is released right after it. The view
        // ends with a joint selection for the new skeleton in which no joint is set.
        joints_selection_set_e(joints);
        jts_joint_selection_dispose(joints);
    }
    if (joints_display_) jts_joint_selection_dispose(joints_display_);
    joints_display_ = nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** amv_animation_view_class::dancer_get_f()
{
    // The first dancer in the selection stands for all of them: dragging, joint picking and the
    // scale work on that one. An empty selection or a negative id gives null.
    if (!dance_selection_ || dn_dance_selection_count_get_f(dance_selection_) <= 0) return nullptr;
    const int32_t id = dn_dance_selection_dancer_id_get_f(dance_selection_, 0);
    return id < 0 ? nullptr : dn_dancer_hndl_get_f(animation_, id);
}

float amv_animation_view_class::dancer_scale_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return 1.0f;
    // The dancer's own scale times the factor that brings its skeleton to unit size. Without a
    // dancer the result is 1, so callers can multiply or divide by it freely.
    return dr_dancer_scale_get_f(dancer) * sk_skeleton_unitize_scale_factor_get_f(dr_dancer_skeleton_get_f(dancer));
}

bool amv_animation_view_class::selected_joint_matrix_get_f(float matrix[4][4])
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!dancer || joint < 0) return false;
    DT_DATA_HEADER_TYPE_STRUCT** pose = drf_dance_frame_joints_values_get_include_facing_f(dancer, frame_get_f());
    if (!pose) return false;
    const float s = dancer_scale_get_f();
    // The pose puts the root at the origin; the dancer stands where the frame puts it
    // (floor location, and height with the pin-to-floor lift), as it is drawn.
    const float frame = float(frame_get_f());
    const float x = drf_dancer_frame_value_get_f(dancer, frame, 0);
    const float z = drf_dancer_frame_value_get_f(dancer, frame, 1);
    const float y = drf_dancer_frame_value_get_f(dancer, frame, 2);
    mx_push();
    mx_identity();
    // The scale applies to the joint chain and not to the placement, which is added to the
    // finished matrix. With a scale of 0.5 and a floor location of 3, the joint moves by 3 and not
    // by 1.5.
    mx_scale(s, s, s);
    sjv_joint_transform_matrix_setup(pose, joint);
    mx_get(matrix);
    mx_pop();
    // The pose was made for this call and has to be released here; the matrix no longer needs it.
    sjv_joints_values_dispose(pose);
    // Row vectors: the placement comes last.
    matrix[3][0] += x;
    matrix[3][1] += y;
    matrix[3][2] += z;
    return true;
}

// ---- camera ----

void amv_animation_view_class::view_changed(ve_view_class* originator, int32_t kind)
{
    if (llri_low_level_renderer_intf* renderer = renderer_get_f()) {
        // The camera is rebuilt from the zoom origin, the rotation and the pan in one go, so any
        // change of these must end here to be seen. The rotation is negated because the scene
        // turns against the camera. Without a renderer, the base class still hears of the change.
        renderer->camera_translate_f(LLR_AXIS_Z, float(origin_get_f(2)) / kEyeDepthUnits - kEyeBack);
        renderer->camera_rotate_f(LLR_AXIS_X, -rotate_get_f(0));
        renderer->camera_rotate_f(LLR_AXIS_Y, -rotate_get_f(1));
        renderer->camera_translate_f(LLR_AXIS_X, pan_x_);
        renderer->camera_translate_f(LLR_AXIS_Y, pan_y_);
    }
    rnv_render_view_class::view_changed(originator, kind);
}

void amv_animation_view_class::scroll()
{
    // Horizontal values are negated and vertical ones are not: scroll values of 50 and 50 give a
    // pan of -0.5 and 0.5. Zooming to a box relies on these signs when it sets the bars.
    pan_x_ = float(scroll_value_get_f(0)) * -kPanStep;
    pan_y_ = float(scroll_value_get_f(1)) * kPanStep;
    view_changed(nullptr, 0);
}

// Reads the camera's axes from the columns of the rotation matrix, and its eye from the same pan
// and depth that view_changed sends to the renderer. Any of the four results may be null when the
// caller does not need it.
void amv_animation_view_class::camera_vectors_get(coord3* x_axis, coord3* y_axis, coord3* z_axis, coord3* eye)
{
    float m[4][4];
    mx_push();
    mx_identity();
    mx_rotate(rotate_get_f(2), 2);
    mx_rotate(rotate_get_f(0), 0);
    mx_rotate(rotate_get_f(1), 1);
    mx_get(m);
    mx_pop();
    if (x_axis) *x_axis = {m[0][0], m[1][0], m[2][0]};
    if (y_axis) *y_axis = {m[0][1], m[1][1], m[2][1]};
    if (z_axis) *z_axis = {m[0][2], m[1][2], m[2][2]};
    if (eye) *eye = {pan_x_, pan_y_, float(origin_get_f(2)) / kEyeDepthUnits - kEyeBack};
}

// Applies the negated angles in the reverse order, Y, X, Z, and so undoes the rotation of
// camera_vectors_get. Picking uses it to carry the ray from the camera's space to the dancers'. An
// order changed in one method must be changed in the other.
void amv_animation_view_class::camera_matrix_get(float matrix[4][4])
{
    mx_push();
    mx_identity();
    mx_rotate(-rotate_get_f(1), 1);
    mx_rotate(-rotate_get_f(0), 0);
    mx_rotate(-rotate_get_f(2), 2);
    mx_get(matrix);
    mx_pop();
}

void amv_animation_view_class::zoom_to_box(const coord3* minimum, const coord3* maximum)
{
    const double s = std::sin(double(field_of_view_));
    const double c = std::cos(double(field_of_view_));
    // The distance divides by the sine, so a field of view close to zero leaves the camera as it
    // was.
    if (std::fabs(s) < 0.0001) return;
    const coord3 centre{(minimum->x + maximum->x) * 0.5f, (minimum->y + maximum->y) * 0.5f,
                        (minimum->z + maximum->z) * 0.5f};
    coord3 size{maximum->x - minimum->x, maximum->y - minimum->y, maximum->z - minimum->z};
    // Boxes much taller than wide get 30 percent more height, which leaves room above and below a
    // standing figure: 1 wide and 2 high is treated as 2.6 high.
    if (size.y > size.x * 1.5f) size.y *= 1.3f;
    const double distance = size.x > size.y ? (c / s) * size.x : (c / s) * size.y;
    for (int16_t axis = 0; axis < 3; ++axis) rotate_set(0.0f, axis);
    rotate_changed(nullptr);
    // With a field of view of 1, a box of 1 by 2 by 1 around the origin needs 0.642 * 2.6 = 1.67
    // from its front, which lies 0.5 ahead of the centre. The origin becomes (9.8 - 2.17) * 2000,
    // about 15261, and view_changed turns it into a depth of -2.37. Using 9.8 against the 10 there
    // leaves a margin of 0.2.
    origin_set(int32_t((centre.z - (size.z * 0.5 + distance) + 9.8) * 2000.0), 2);
    origin_changed();
    // The bars are set so that scroll() yields the negated centre: x = 0.5 gives a bar value of 50
    // and a pan of -0.5, which brings the centre to the view's axis. The call of scroll() at the
    // end is what moves the pan to these values.
    scroll_value_set_f(0, int32_t(centre.x / 0.01));
    scroll_value_set_f(1, int32_t(-centre.y / 0.01));
    view_changed(nullptr, 0);
    scroll();
}

// The answer is 1 whether or not anything was found to fit; without bounds the camera stays where
// it is.
uint8_t amv_animation_view_class::zoom_to_fit_f(uint8_t which)
{
    coord3 minimum{}, maximum{};
    if (contents_bounds_3d_get_f(which, &minimum, &maximum)) zoom_to_box(&minimum, &maximum);
    return 1;
}

bool amv_animation_view_class::contents_bounds_3d_get_f(int32_t which, coord3* minimum, coord3* maximum)
{
    float box[6];
    bool found = false;
    // Which 2 measures the stage's own figure, 1 the selected dancers and any other value the
    // displayed ones. The outputs are left untouched when the result is false.
    if (which == 2) {
        DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_);
        DT_DATA_HEADER_TYPE_STRUCT** figure =
            floor ? dt_data_element_hndl_find_f(floor, kStageFigureKind, kStageFigureId) : nullptr;
        coord3 corners[2];
        if (!figure || !drf_dancer_frame_bounding_box_get_f(figure, 0.0f, corners)) return false;
        *minimum = corners[0];
        *maximum = corners[1];
        return true;
    }
    // A null selection means all dancers, so a view that has no display choice fits the whole
    // cast.
    found = dn_dance_frame_bounding_box_get_f(animation_, frame_get_f(), which == 1 ? dance_selection_ : dance_display_,
                                              box);
    if (found) {
        *minimum = {box[0], box[1], box[2]};
        *maximum = {box[3], box[4], box[5]};
    }
    return found;
}

bool dn_dance_frame_bounding_box_get_f(int32_t document, int32_t frame, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                       float box[6])
{
    // The box starts inside out, with minimum 1e8 and maximum -1e8, so the first corner replaces
    // both. When no dancer counts, the box is left that way and the result is false; callers must
    // test it before using the box.
    for (int i = 0; i < 3; ++i) {
        box[i] = kNoBox;
        box[i + 3] = -kNoBox;
    }
    bool found = false;
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        if (selection && !dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), nullptr, nullptr)) continue;
        coord3 corners[2];
        if (!drf_dancer_frame_bounding_box_get_f(dancer, float(frame), corners)) continue;
        // Both corners are tried against both ends, so the result does not depend on which of the
        // two holds the smaller values.
        for (const coord3& p : corners) {
            const float v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                if (v[a] < box[a]) box[a] = v[a];
                if (v[a] > box[a + 3]) box[a + 3] = v[a];
            }
        }
        found = true;
    }
    return found;
}

void amv_animation_view_class::moved()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return;
    // The view is made current around the renderer's call and the previous one is restored after
    // it. Each push needs its pop, so no return may be added between the two.
    current_view_push_set();
    renderer->moved();
    ve_view_class::current_view_pop();
}

void amv_animation_view_class::resize()
{
    rnv_render_view_class::resize();
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return;
    current_view_push_set();
    renderer->resize();
    ve_view_class::current_view_pop();
}

// ---- still frames ----

void amv_animation_view_class::update(unsigned char) { rnv_render_view_class::update(0); }

void amv_animation_view_class::draw()
{
    if (!visable_f()) return;
    wt_wait_off();
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    // The settings are passed on before each frame, so edits made inside the stored settings show
    // at the next redraw without another call of render_settings_hndl_set.
    if (renderer) renderer->parameters_set_f(render_settings_);
    if (animate_data_) {
        // The frame rendered is on the screen already: draw one and pause, not the one
        // more frame a 2D view draws before its off-screen buffer is shown.
        da_animate_data_get(animate_data_)->draw_once = 1;
        da_animate_data_get(animate_data_)->pause_next_time = 1;
        animate_step_f();
        // The step may have reached the end and stopped playback, which releases the state and
        // clears the pointer, hence the second test.
        if (animate_data_) da_animate_data_get(animate_data_)->draw_once = 0;
        return;
    }
    textures_update(frame_get_f(), true, false);
    submit_f();
    if (em_error_occurred_f()) {
        // A failed frame says why inside the view rather than in an alert over it.
        char text[kErrorTextSize] = {0};
        em_error_message_get(text, kErrorTextSize);
        gm_color_foreground_set(0);
        gm_2d_rect_type bounds;
        bounds_get(&bounds);
        gm_2d_move_to(bounds.left, int16_t(bounds.bottom - 10));
        gm_2d_str_draw(text);
        // Cleared once it has been shown, so that the failure of one frame is not taken for an
        // error of whatever runs next.
        em_error_reset();
    }
}

bool amv_animation_view_class::submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return false;
    // A submitter is made afresh for each frame and takes all it needs from the view's fields, so
    // nothing has to be kept in step between frames. Still frames, drags and the pick pass all
    // come through here; the flag tells the submitter which frames are for picking.
    asb_animation_submit_class submitter(renderer, animation_, dance_display_, joints_display_);
    submitter.current_frame_set(double(frame_get_f()));
    submitter.selection_set(dance_selection_, joints_selection_);
    submitter.render_settings_hndl_set(render_settings_);
    submitter.show_paths_flag_set(show_paths_);
    submitter.pick_pass_set(pick_pass_);
    return submitter.submit_f();
}

bool amv_animation_view_class::stage_submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_);
    // The stage's figure comes through a hook that may not be installed. A null floor or figure is
    // passed on as it is. The background goes before the stage so that the stage is drawn over it.
    DT_DATA_HEADER_TYPE_STRUCT** figure =
        floor && ssb_stage_floor_hooks.figure_get_or_create ? ssb_stage_floor_hooks.figure_get_or_create(floor) : nullptr;
    ssb_stage_submit_class stage(renderer, floor, figure, render_settings_);
    stage.submit_background_f();
    return stage.submit_stage_f();
}

void amv_animation_view_class::textures_update(int32_t frame, bool search, bool locate)
{
    DT_DATA_HEADER_TYPE_STRUCT** attributes = rst_render_attributes_get_f(render_settings_);
    // Nothing is updated when the settings have no attributes or have textures turned off.
    if (!attributes || !reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*attributes)->textures) return;
    const int32_t rate = dn_dance_frame_rate_get_f(animation_);
    FM_FILE_IDENTIFIER_TYPE file{};
    const FM_FILE_IDENTIFIER_TYPE* document_file = nullptr;
    if (search) {
        if (auto* window = dynamic_cast<vwc_view_window_class*>(root_get_f())) {
            if (window->file_identifier_get_f(&file)) document_file = &file;
        }
    }
    // Looking for texture files needs the document's own file as a starting point. A window that
    // cannot name one turns the search off, even if the caller asked for it.
    const bool searching = search && document_file;
    const int32_t count = dn_dancer_count_get_f(animation_);
    for (int32_t i = 0; i < count; ++i)
        drt_dancer_textures_update(dn_dancer_hndl_indexed_get_f(animation_, i), frame, rate, searching, locate,
                                   document_file);
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_);
    if (floor && ssb_stage_floor_hooks.figure_get)
        drt_dancer_textures_update(ssb_stage_floor_hooks.figure_get(floor), frame, rate, searching, locate,
                                   document_file);
}

void amv_animation_view_class::color_setup()
{
    if (!visable_f() || animation_ == -1) return;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_);
    gm_color_type colour{};
    if (floor && ssb_stage_floor_hooks.background_color_get && ssb_stage_floor_hooks.background_color_get(floor, &colour))
        gm_color_rgb_background_set(&colour);
}

void amv_animation_view_class::hide()
{
    if (llri_low_level_renderer_intf* renderer = renderer_get_f()) {
        // The renderer is disabled before the view is hidden and enabled again in show() before
        // the view appears. Its background is set to white as well.
        renderer->parameter_set_f(LLRI_PARAMETER_DISABLE, 1);
        colour4f white{1.0f, 1.0f, 1.0f, 1.0f};
        renderer->color_background_set(white);
    }
    rnv_render_view_class::hide();
}

void amv_animation_view_class::show()
{
    if (llri_low_level_renderer_intf* renderer = renderer_get_f()) renderer->parameter_set_f(LLRI_PARAMETER_ENABLE, 1);
    rnv_render_view_class::show();
    // The view may have changed size while it was hidden, so the renderer is given the present
    // size.
    resize();
}

// ---- playback ----

bool amv_dance_animate_function_background(da_animate_data_hndl_type state, gm_2d_rect_type*)
{
    if (!state) return false;
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(state);
    // The state knows its sink by a general type. The cast finds the view behind it, and any other
    // kind of sink draws no background here.
    auto* sink = dynamic_cast<amv_playback_sink_class*>(fields->sink);
    amv_animation_view_class* view = sink ? sink->view_get_f() : nullptr;
    if (!view) return false;
    view->textures_update(fields->head.current_frame, false, false);
    return view->stage_submit_f();
}

bool amv_animation_view_class::animate_start_f(int32_t start_frame, int32_t end_frame,
                                               DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool flag)
{
    animate_data_ = dn_dance_animate_initialize_f(animation_, &playback_sink_, background_adapter, start_frame, end_frame,
                                                  selection, flag);
    if (!animate_data_) return false;
    // Makes playback call the background function for each frame. The stage has to be submitted
    // again every time because the whole scene is rendered anew.
    da_animate_data_get(animate_data_)->background_each_frame = 1;
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) {
        // Without a renderer nothing can play, so the state just made is released and the pointer
        // cleared; otherwise the view would count as playing.
        da_dance_animate_data_dispose(animate_data_);
        animate_data_ = nullptr;
        return false;
    }
    da_animate_data_get(animate_data_)->frame_number_updates = update_control_panel_;
    da_dance_animate_renderer_set(animate_data_, renderer);
    // From here on idle() drives playback one step at a time through animate_step_f. animate_stop
    // turns idling off again.
    idle_change(uint8_t(1));
    return true;
}

int16_t amv_animation_view_class::animate_step_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer || !animate_data_) return AMV_PLAY_FAILED;
    da_animate_data_hndl_type state = animate_data_;
    gm_2d_rect_type rect;
    bounds_get(&rect);
    da_dance_recorder_class* recorder = da_dance_animate_recorder_obj_get_f(state);
    if (recorder) {
        // While recording, the frame takes the recorder's size and not the view's, and it is
        // rendered off screen. The pixmap must be released after the run on all paths, which is
        // why that happens before the error test.
        rect.bottom = int16_t(rect.top + recorder->height_get_f());
        rect.right = int16_t(rect.left + recorder->width_get_f());
        renderer->offscreen_pixmap_use();
    } else {
        // Read again at each step, so a change of frame rate or tempo takes effect while the dance
        // plays. A recording keeps the rate it was set up with.
        da_dance_animate_frame_rate_set(state, dn_dance_frame_rate_get_f(animation_), dn_dance_tempo_get_f(animation_));
    }
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(state);
    fields->continuous_play = continuous_play_preference() ? 1 : 0;
    const bool single = fields->draw_once != 0;
    playback_sink_.record_rect_set(rect);
    const DA_DRAW_PARAMS_TYPE params{rect, gm_2d_rect_type{}, nullptr};
    const int16_t result = da_dance_animate_run_f(state, &params);
    if (recorder) renderer->offscreen_pixmap_release();
    if (recorder && em_error_occurred_f()) {
        // Playback is ended before the alert appears, so that no further step can run while the
        // error is on display.
        animate_stop();
        em_error_display();
        em_error_reset();
        touch(nullptr);
        return AMV_PLAY_FAILED;
    }
    if (result != AMV_PLAY_EVENT_PENDING) {
        // A step asked for by draw() leaves playback running, unless it met the last frame or the
        // end of the range. Any other result than a pending event ends playback here.
        if (!single || result == AMV_PLAY_LAST_FRAME || result == AMV_PLAY_RANGE_ENDED) animate_stop();
        touch(nullptr);
    }
    return result;
}

void amv_animation_view_class::animate_stop()
{
    if (!animate_data_) return;
    da_animate_data_hndl_type state = animate_data_;
    // Cleared before anything else happens: the parent's handlers may call back into the view, and
    // a second stop must find nothing to do.
    animate_data_ = nullptr;
    // The state must not take the view's renderer with it.
    da_dance_animate_renderer_set(state, nullptr);
    // The parent can read the ended state through this field for the length of the message and no
    // longer. The camera window takes the frame to show from it, so the state is disposed of after
    // the message and not before.
    animate_ending_ = state;
    parent_message_send_f(AMV_MESSAGE_PLAYBACK_ENDED, 1);
    animate_ending_ = nullptr;
    da_dance_animate_data_dispose(state);
    idle_change(uint8_t(0));
    cm_commands_enable_handle();
    dc_document_window_titles_update_f(animation_);
}

void amv_animation_view_class::idle()
{
    current_view_push_set();
    animate_step_f();
    ve_view_class::current_view_pop();
}

// ---- where playback goes ----

bool amv_playback_sink_class::frame_begin(DT_DATA_HEADER_TYPE_STRUCT**)
{
    // Zero means that rendering has started. Without a renderer the frame is refused.
    llri_low_level_renderer_intf* renderer = view_->renderer_get_f();
    return renderer && renderer->rendering_start_f() == 0;
}

bool amv_figure_submit_sink_class::frame_begin(DT_DATA_HEADER_TYPE_STRUCT**) { return true; }

da_frame_end_type amv_figure_submit_sink_class::frame_end(DT_DATA_HEADER_TYPE_STRUCT**) { return DA_FRAME_END_DONE; }

bool amv_figure_submit_sink_class::input_pending() { return false; }

bool amv_figure_submit_sink_class::frame_shown(int32_t) { return false; }

void amv_figure_submit_sink_class::dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record,
                                           DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, uint16_t turn)
{
    auto* renderer = static_cast<llri_low_level_renderer_intf*>(da_animate_data_get(record)->renderer);
    if (!renderer || !element->dancer) return;
    // The submit object is created at a dancer's first frame and kept in the element, so later
    // frames just update it. dancer_release disposes of it.
    auto* figure = static_cast<fsb_figure_submit_class*>(element->figure_submit);
    if (!figure) {
        figure = new fsb_figure_submit_class(renderer, element->dancer);
        if (!figure) return;
        element->figure_submit = figure;
    }
    // The values are replaced just when the element points to another record. The figure gets a
    // counted reference of its own, so it does not depend on how long the element keeps its one.
    if (element->joint_values && figure->joint_values_get_f() != element->joint_values)
        figure->joint_values_set(dt_data_reference_add_f(element->joint_values, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK));
    coord3 place{element->location.x, element->location.y, element->location.z};
    figure->position_set(&place);
    // The turn covers a full circle in 16 bits: 16384 becomes 90 degrees and 32768 becomes 180.
    figure->turn_angle_set(float(turn) * 360.0f / 65536.0f);
    figure->submit_f();
}

da_frame_end_type amv_playback_sink_class::frame_end(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    llri_low_level_renderer_intf* renderer = view_->renderer_get_f();
    if (!renderer) return DA_FRAME_END_FAILED;
    const int32_t stopped = renderer->rendering_stop_f();
    // A result of 2 asks for the same frame again. Any other nonzero result is a failure, and
    // neither case reaches the recorder.
    if (stopped == 2) return DA_FRAME_END_AGAIN;
    if (stopped != 0) return DA_FRAME_END_FAILED;
    da_dance_recorder_class* recorder = da_dance_animate_recorder_obj_get_f(record);
    if (!recorder) return DA_FRAME_END_DONE;
    // The pixmap is locked while its pixels are read, and unlocked before the result is judged so
    // that a failed recording does not leave it locked. A failure to record stops playback.
    renderer->pixmap_lock_f();
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = renderer->pixmap_get_f();
    const int16_t recorded = recorder->pixmap_frame_record_f(pixmap, &record_rect_);
    renderer->pixmap_unlock_f();
    return em_error_occurred_f() || recorded != 0 ? DA_FRAME_END_STOP : DA_FRAME_END_DONE;
}

void amv_figure_submit_sink_class::dancer_release(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element)
{
    // The pointer is cleared after the object is released, so a further frame for the same element
    // would build a new one.
    obc_object_dispose(static_cast<fsb_figure_submit_class*>(element->figure_submit));
    element->figure_submit = nullptr;
}

bool amv_playback_sink_class::input_pending() { return ut_user_event_available_f(); }

bool amv_playback_sink_class::button_held() { return pl::button(); }

bool amv_playback_sink_class::frame_shown(int32_t frame) { return dw_dance_listeners_playback_frame_shown(frame); }

// ---- the mouse: picking, selection and figure drags ----

namespace {

// Movement within the first 14 ticks after a press is held back, so a click with a slightly
// unsteady hand does not move the figure.
constexpr int32_t kDragDelayTicks = 14;
constexpr int32_t kKindFloorLocations = int32_t(fourcc("KYLf"));
constexpr int32_t kKindHeights = int32_t(fourcc("KYHf"));
constexpr int32_t kKindTurns = 15;
constexpr int16_t kCommandJointTexture = 180;

// The ids of the latest pick and of the one before, shared by every animation view.
int32_t g_last_pick_id = -1;
int32_t g_previous_pick_id = -1;

// Ties a drag to the keys it changes and to the command it is recorded under. The modes are set by
// the mouse-down methods: 1 for the left button, 2 for the right and 4 for the middle.
struct drag_row {
    int32_t mode;
    int32_t key_kind;
    int16_t command;
};
constexpr drag_row kDragRows[] = {
    {1, kKindFloorLocations, 69},
    {2, kKindHeights, 71},
    {4, kKindTurns, 70},
};

const drag_row* drag_row_of(int32_t mode)
{
    for (const drag_row& row : kDragRows)
        if (row.mode == mode) return &row;
    // Mode 0 and unknown modes have no row, so callers must allow for null.
    return nullptr;
}

} // namespace

amv_view_hooks_type amv_view_hooks{};

int32_t amv_animation_view_class::last_pick_id_get_f() { return g_last_pick_id; }
int32_t amv_animation_view_class::previous_pick_id_get_f() { return g_previous_pick_id; }
void amv_animation_view_class::pick_ids_reset()
{
    g_last_pick_id = -1;
    g_previous_pick_id = -1;
}

int32_t amv_animation_view_class::on_mouse_down(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    drag_mode_ = 0;
    drag_start_time_ = 0;
    // Read before the base class handles the new press, as the double-click test needs the time of
    // the press before this one.
    const int32_t previous_time = mouse_down_time_get_f();
    ve_view_class::mouse_down_f(point, modifiers, when);
    last_mouse_point_ = *point;
    if (dn_dancer_count_get_f(animation_) <= 0) return VE_MOUSE_NOT_HANDLED;
    // The pick pass needs a renderer; a view left without one lets the base have the click.
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer) return VE_MOUSE_NOT_HANDLED;

    // The pick pass draws figures only.
    RST_RENDER_PROPS_TYPE* props = nullptr;
    uint8_t stage = 0, background = 0;
    // Stage and background are switched off inside the shared settings record, and their old
    // values are kept in locals. They must be put back on all paths, which is why the restoring
    // comes before the first return after the pick.
    if (DT_DATA_HEADER_TYPE_STRUCT** record = rst_render_props_get_f(render_settings_)) {
        props = reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*record);
        stage = props->stage;
        background = props->background;
        props->stage = 0;
        props->background = 0;
    }
    current_view_push_set();
    int32_t count = 0;
    int32_t* ids = nullptr;
    int32_t failed = renderer->selection_start_f();
    if (failed == 0) {
        failed = renderer->click_f(point->x, point->y, uint16_t(modifiers), uint16_t(when));
        // The flag is raised for this one submission. If it stayed set, the next ordinary frame
        // would be drawn as a pick pass.
        pick_pass_ = true;
        submit_f();
        pick_pass_ = false;
        // The selection is ended even when the click failed, because it was started. Either
        // failure counts. The id array is ours from here and is released on each way out.
        failed = renderer->selection_end_f(&count, &ids) != 0 || failed != 0;
    }
    ve_view_class::current_view_pop();
    if (props) {
        props->stage = stage;
        props->background = background;
    }
    if (failed) {
        if (ids) mm_pointer_dispose(reinterpret_cast<char*>(ids));
        return VE_MOUSE_NOT_HANDLED;
    }
    // Runs for an empty pick as well, and clears the selection then. It has to come before the ids
    // are released.
    selection_do(count, ids);

    if (count == 0 || !ids || ids[0] == -1) {
        if (ids) mm_pointer_dispose(reinterpret_cast<char*>(ids));
        // On empty space a double-click starts or stops playback, and a single click just stops
        // it. The window does the work; the view sends it a message.
        if (ut_double_click_check_f(previous_time, when)) {
            parent_message_send_f(animating_f() ? AMV_MESSAGE_PLAYBACK_STOP : AMV_MESSAGE_PLAYBACK_START, 0);
            return VE_MOUSE_HANDLED;
        }
        if (animating_f()) {
            parent_message_send_f(AMV_MESSAGE_PLAYBACK_STOP, 0);
            return VE_MOUSE_HANDLED;
        }
        return VE_MOUSE_NOT_HANDLED;
    }
    // The two latest ids are kept so that a double-click counts just when both presses hit the
    // same thing.
    g_previous_pick_id = g_last_pick_id;
    g_last_pick_id = ids[0];
    mm_pointer_dispose(reinterpret_cast<char*>(ids));

    if (disable_editing_) return VE_MOUSE_HANDLED;

    if (ut_double_click_check_f(previous_time, when) && g_last_pick_id == g_previous_pick_id && g_last_pick_id >= 0) {
        if (ut_option_key_down_f()) {
            if (dancer_get_f() && joints_selection_) cm_command_execute(kCommandJointTexture);
        } else if (amv_view_hooks.figure_enter) {
            amv_view_hooks.figure_enter(this);
        }
        return VE_MOUSE_HANDLED;
    }
    // A drag cannot record itself while another edit is open: the click only selects.
    if (dtu_data_undo_save_active_f()) return VE_MOUSE_HANDLED;
    drag_start_time_ = when;
    // A press opens no edit. drag_edit_open_for_move does that at the first move that is applied,
    // so a click alone leaves nothing to undo. The tracking result tells the caller to set the
    // drag mode.
    drag_edit_open_ = false;
    return VE_MOUSE_TRACK;
}

void amv_animation_view_class::selection_do(int32_t count, const int32_t* ids)
{
    const int32_t current =
        dance_selection_ && dn_dance_selection_count_get_f(dance_selection_) > 0
            ? dn_dance_selection_dancer_id_get_f(dance_selection_, 0)
            : -1;
    int32_t chosen = -1;
    int32_t joint = -1;
    if (count > 0 && ids && ids[0] != -1) {
        for (int32_t i = 0; i < count; ++i) {
            int32_t figure = -1;
            figure_selection_decode(ids[i], &figure, &joint);
            drag_dancer_ = dn_dancer_hndl_get_f(animation_, figure);
            if (!drag_dancer_) break;
            // Takes the first unlocked figure, but the one selected already wins if it was hit
            // too. With hits on 3, 5 and 7 and figure 5 selected, 3 is chosen first, 5 replaces it
            // and 7 does not. This keeps overlapping figures from stealing the selection.
            if (!dr_dancer_lock_get_f(drag_dancer_) && (chosen == -1 || figure == current)) chosen = figure;
        }
    }
    // Nothing usable was hit, or all of it was locked. Listeners are told just when there was a
    // selection to clear, so clicks on empty space do not cause needless updates.
    if (chosen == -1) {
        if (joints_selection_) jts_joint_selection_dispose(joints_selection_);
        joints_selection_ = nullptr;
        if (dance_selection_ && dn_dance_selection_count_get_f(dance_selection_) > 0) {
            dn_dance_selection_clear(dance_selection_);
            selection_changed(nullptr, 0);
        }
    } else {
        const int32_t frame = frame_get_f();
        if (chosen != current) {
            // The old joints belong to another dancer's skeleton and cannot be reused.
            if (joints_selection_) jts_joint_selection_dispose(joints_selection_);
            joints_selection_ = nullptr;
            if (dance_selection_) dn_dance_selection_clear(dance_selection_);
        }
        drag_dancer_ = dn_dancer_hndl_get_f(animation_, chosen);
        if (!dance_selection_) dance_selection_ = dn_dance_selection_create_f();
        // The range covers the current frame, given as start and one past it.
        if (dance_selection_) dn_dance_selection_set_e(dance_selection_, chosen, frame, frame + 1);
        if (joints_selection_ && jts_joint_selected_get_f(joints_selection_) != joint) {
            jts_joint_selection_dispose(joints_selection_);
            joints_selection_ = nullptr;
        }
        if (!joints_selection_ && drag_dancer_)
            joints_selection_ = jts_joint_selection_create_f(dr_dancer_skeleton_get_f(drag_dancer_));
        if (joints_selection_ && joint >= 0) jts_joint_selection_set(joints_selection_, int16_t(joint), 1);
        selection_changed(nullptr, 0);
    }
    cm_commands_enable_handle();
    update(1);
}

bool amv_animation_view_class::drag_edit_open_for_move()
{
    // Later moves of the same drag find the edit open and return here, so one drag makes one undo
    // step however many moves it has.
    if (drag_edit_open_) return true;
    const drag_row* row = drag_row_of(drag_mode_);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!row || !dancer || !de_dance_edit_begin_f(animation_)) {
        // Refused (another edit is open): the drag ends without touching anything.
        drag_mode_ = 0;
        drag_start_time_ = 0;
        return false;
    }
    drag_edit_open_ = true;
    // The keys are handed to the undo before the first move alters them. They are the kind named
    // by the drag's row; a dancer without such a record has nothing to add.
    if (DT_DATA_HEADER_TYPE_STRUCT** keys = dr_dancer_info_get_f(dancer, row->key_kind))
        dtu_data_undo_add_f(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(dancer), keys);
    return true;
}

void amv_animation_view_class::drag_end(int16_t command)
{
    // Ended exactly once: an edit is recorded only when a move was applied, so a plain
    // click leaves the previous command's undo and the document as they were.
    if (drag_edit_open_) {
        drag_edit_open_ = false;
        de_dance_edit_end_f(animation_, command);
        dn_dance_windows_update(animation_, -1, nullptr, nullptr, -1);
    }
    drag_mode_ = 0;
    drag_start_time_ = 0;
}

int32_t amv_animation_view_class::on_mouse_move(gm_2d_point_type* point, int32_t, int32_t when)
{
    // Both the time and the mode are needed, since on_mouse_down sets the first and the button's
    // own method the second.
    if (drag_start_time_ <= 0 || drag_mode_ == 0) return VE_MOUSE_NOT_HANDLED;
    // A press at tick 100 is held until 114 and moves the figure from 115 on. The last point is
    // not updated in the meantime, so the first move applied covers the whole distance from the
    // press.
    if (when - drag_start_time_ <= kDragDelayTicks) return VE_MOUSE_TRACK;
    const int32_t dx = int32_t(point->x) - last_mouse_point_.x;
    const int32_t dy = int32_t(point->y) - last_mouse_point_.y;
    last_mouse_point_ = *point;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!dancer) return VE_MOUSE_NOT_HANDLED;
    // A refused edit has cleared the drag, so the moves that follow are not taken as part of it.
    if (!drag_edit_open_for_move()) return VE_MOUSE_HANDLED;
    coord3 result{};
    if (drag_mode_ == 4)
        figure_rotate_f(dancer, drag_mode_, dx, dy, &result);
    else
        figure_drag_f(dancer, drag_mode_, dx, dy, &result);
    current_view_push_set();
    submit_f();
    ve_view_class::current_view_pop();
    return VE_MOUSE_TRACK;
}

int32_t amv_animation_view_class::on_mouse_up(gm_2d_point_type*, int32_t, int32_t)
{
    if (drag_mode_ == 0) return VE_MOUSE_NOT_HANDLED;
    const drag_row* row = drag_row_of(drag_mode_);
    // Closes the edit under the command that belongs to the mode. If no move was applied, drag_end
    // just resets the drag.
    drag_end(row ? row->command : int16_t(0));
    return VE_MOUSE_TRACK;
}

bool amv_animation_view_class::figure_drag_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t mode, int32_t dx, int32_t dy,
                                             coord3* result)
{
    coord3 x_axis{}, z_axis{};
    camera_vectors_get(&x_axis, nullptr, &z_axis, nullptr);
    const int32_t frame = frame_get_f();
    coord3 at{};
    drf_dancer_frame_location_get(dancer, float(frame), &at.x, &at.z);
    drf_dancer_frame_altitude_get(dancer, float(frame), &at.y);
    const int32_t maximum = max_zoom_get_f();
    const int32_t minimum = min_zoom_get_f();
    const double range = double(maximum) - double(minimum);
    const double s = range != 0.0 ? (double(maximum) - double(origin_get_f(2))) / range : 0.0;
    // Speed follows the cube of the zoom's place in its range, so a close camera moves figures
    // finely. With limits of -200000 and 50000 and an origin of 5000, s is 45000 / 250000 = 0.18
    // and k about 0.0029. A floor drag of 100 pixels then moves about 0.87 units.
    const double k = 0.5 * std::fabs(s * s * s);
    double fx = double(dx) * k;
    double fy = double(dy) * k;
    coord3 move{0.0f, 0.0f, 0.0f};
    // Floor drags follow the camera's sideways and depth axes, so the figure goes where the
    // pointer goes however the camera is turned. Just x and z are used, which keeps the height
    // unchanged. Mode 2 changes the height alone, with upward movement raising the figure.
    if (mode == 1) {
        fx *= 3.0;
        fy *= -3.0;
        move.x = float(x_axis.x * fx + z_axis.x * fy);
        move.z = float(x_axis.z * fx + z_axis.z * fy);
    } else if (mode == 2) {
        move.y = float(-fy);
    }
    coord3 next{at.x + move.x, at.y + move.y, at.z + move.z};
    // A figure cannot be dragged below the floor.
    if (next.y < 0.0f) next.y = 0.0f;
    // Taken once, so that the location and the height written by one move carry the same stamp.
    const int32_t stamp = dc_document_command_stamp_next_get_f(animation_);
    drf_dancer_frame_location_set(dancer, frame, next.x, next.z, stamp);
    drf_dancer_frame_altitude_set(dancer, frame, next.y, stamp);
    if (result) *result = next;
    return true;
}

bool amv_animation_view_class::figure_rotate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t, int32_t dx, int32_t,
                                               coord3* result)
{
    const int32_t frame = frame_get_f();
    float turn = 0.0f;
    drf_dancer_frame_turn_get(dancer, float(frame), &turn);
    // One pixel sideways turns the figure by one unit. Vertical movement is ignored, and the total
    // is not wrapped here.
    turn -= float(dx);
    drf_dancer_frame_turn_set(dancer, frame, turn, dc_document_command_stamp_next_get_f(animation_));
    if (result) *result = {0.0f, turn, 0.0f};
    return true;
}

int32_t amv_animation_view_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_down(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_down_f(point, modifiers, when);
    // The mode is set just for a press that began a drag. on_mouse_down has reset it to 0, so a
    // press handled in another way leaves no drag behind.
    if (result == VE_MOUSE_TRACK) drag_mode_ = 1;
    return result;
}

int32_t amv_animation_view_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_down(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_right_down_f(point, modifiers, when);
    if (result == VE_MOUSE_TRACK) drag_mode_ = 2;
    return result;
}

int32_t amv_animation_view_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_down(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_mid_down_f(point, modifiers, when);
    if (result == VE_MOUSE_TRACK) drag_mode_ = 4;
    return result;
}

int32_t amv_animation_view_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!gm_mouse_still_down_f()) {
        // The release came before its event: the drag ends here, and the mouse-up that
        // follows finds nothing left to end.
        if (drag_mode_ == 0) return rnv_render_view_class::mouse_move_f(point, modifiers, when);
        const drag_row* row = drag_row_of(drag_mode_);
        drag_end(row ? row->command : int16_t(0));
        return VE_MOUSE_HANDLED;
    }
    const int32_t result = on_mouse_move(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t amv_animation_view_class::mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_move(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_right_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t amv_animation_view_class::mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_move(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_mid_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t amv_animation_view_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_up(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_up_f(point, modifiers, when);
    return VE_MOUSE_HANDLED;
}

int32_t amv_animation_view_class::mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_up(point, modifiers, when);
    // on_mouse_up answers "not handled" when no drag is active, and the release then goes on to
    // the base class.
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_right_up_f(point, modifiers, when);
    return VE_MOUSE_HANDLED;
}

int32_t amv_animation_view_class::mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t result = on_mouse_up(point, modifiers, when);
    if (result == VE_MOUSE_NOT_HANDLED) return rnv_render_view_class::mouse_mid_up_f(point, modifiers, when);
    return VE_MOUSE_HANDLED;
}

// ---- the pick ray and hit points ----

void amv_animation_view_class::point_ray_get(float x, float y, coord3* start, coord3* end)
{
    coord3 eye{};
    camera_vectors_get(nullptr, nullptr, nullptr, &eye);
    gm_2d_rect_type b{};
    bounds_get(&b);
    const double width = double(b.right - b.left);
    const double height = double(b.bottom - b.top);
    // Turns the point into -1 to 1 across the view with the sign flipped: the left edge gives 1,
    // the middle 0 and the right edge -1. The flip is undone when the results are negated at the
    // end. A view without width or height yields 0 and avoids the division.
    const double u = width != 0.0 ? ((double(x) - b.left) / width - 0.5) * -2.0 : 0.0;
    const double v = height != 0.0 ? ((double(b.bottom) - double(y)) / height - 0.5) * -2.0 : 0.0;
    const double t = std::sin(double(field_of_view_) / 2.0) / std::cos(double(field_of_view_) / 2.0);
    // The projection's field of view is vertical and its width follows the view's
    // aspect, so the horizontal term is stretched by it too.
    const double aspect = height != 0.0 ? width / height : 1.0;
    // For a view of 200 by 100, a point halfway down the right edge has u = -1, v = 0 and an
    // aspect of 2. With a field of view of 1 and a near distance of 0.1, the direction is about
    // (-0.109, 0, 0.1) before it is brought to unit length.
    double d[3] = {u * t * near_distance_ * aspect, v * t * near_distance_, double(near_distance_)};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0)
        for (double& c : d) c /= length;
    const coord3 p{float(eye.x + d[0]), float(eye.y + d[1]), float(eye.z + d[2])};
    *start = {-eye.x, -eye.y, eye.z};
    *end = {-p.x, -p.y, p.z};
}

bool amv_animation_view_class::point_on_joint_get_f(float x, float y, coord3* result)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    const int16_t joint = joint_selected_get_f();
    // The test needs a selected dancer and joint, and the joint must have an object of its own.
    // The result is written just when a triangle is hit.
    if (!dancer || joint < 0) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    DT_DATA_HEADER_TYPE_STRUCT** object = skeleton ? skj_joint_object_3d_get_f(skeleton, joint) : nullptr;
    if (!object) return false;
    const float units = sk_skeleton_units_per_meter_get_f(skeleton);
    // Vertices are stored in fixed point with 16384 steps to a unit, and are brought to metres by
    // the skeleton's own scale. A skeleton without a valid scale counts as one unit to the metre.
    const float scale = units > 0.0f ? 1.0f / (units * 16384.0f) : 1.0f / 16384.0f;
    ifs_indexed_face_set_class* mesh =
        ifs_indexed_face_set_create_f(reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(object), nullptr, scale, 1, 1);
    if (!mesh) return false;
    coord3 ray[2];
    point_ray_get(x, y, &ray[0], &ray[1]);
    float joint_matrix[4][4];
    bool hit = false;
    if (selected_joint_matrix_get_f(joint_matrix)) {
        float camera[4][4];
        camera_matrix_get(camera);
        mx_push();
        // Ray and mesh have to meet in one space. The camera matrix takes the ray there, and the
        // joint matrix, loaded over it, then takes the vertices. One push covers both loads, so
        // there is one pop at the end.
        mx_load(camera);
        coord3 moved[2];
        mx_xform(moved, 2, ray);
        mx_load(joint_matrix);
        const int32_t n = mesh->num_vertices_get_f();
        coord3* points = reinterpret_cast<coord3*>(mm_pointer_create(int32_t(sizeof(coord3)) * (n > 0 ? n : 1)));
        if (points) {
            mx_xform(points, n, mesh->vertices_get_f());
            float nearest = 1e8f;
            pob_part_face_type* faces = mesh->face_set_get_f();
            for (int32_t f = 0; faces && f < mesh->num_faces_get_f(); ++f) {
                const pob_part_face_type& face = faces[f];
                // Faces are cut into triangles fanned out from their first corner: a face with
                // corners 0, 1, 2, 3 gives 0-1-2 and 0-2-3. Faces of fewer than three corners give
                // none.
                for (int32_t k = 1; k + 1 < face.num_indices; ++k) {
                    const int32_t ia = face.indices[0], ib = face.indices[k], ic = face.indices[k + 1];
                    // A triangle that names a vertex outside the mesh is skipped, as its corner
                    // would be read from beyond the array.
                    if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
                    coord3 corners[3] = {points[ia], points[ib], points[ic]};
                    coord3 bc{corners[1].x - corners[2].x, corners[1].y - corners[2].y, corners[1].z - corners[2].z};
                    coord3 ab{corners[0].x - corners[1].x, corners[0].y - corners[1].y, corners[0].z - corners[1].z};
                    coord3 normal{};
                    vector_cross(&normal, &bc, &ab);
                    if (vector_normalize(&normal) < 0.0001f) {
                        normal = {normal.x * 100.0f, normal.y * 100.0f, normal.z * 100.0f};
                        vector_normalize(&normal);
                    }
                    coord3 at{};
                    if (!geo_ray_polygon_intersect_f(&moved[0], &moved[1], corners, &normal, 3, &at)) continue;
                    const float distance = coord_distance(&moved[0], &at);
                    // The ray can pass through several sides of the mesh, so the hit closest to
                    // its start is kept.
                    if (distance < nearest) {
                        nearest = distance;
                        *result = at;
                        hit = true;
                    }
                }
            }
            mm_pointer_dispose(reinterpret_cast<char*>(points));
        }
        mx_pop();
    }
    obc_object_dispose(mesh);
    return hit;
}

void amv_animation_view_class::hit_point_local_set(const coord3* point)
{
    const float s = dancer_scale_get_f();
    // The joint matrix contains the dancer's scale, so the point is divided by it first and keeps
    // its size in scene units. With a scale of 0.5, a local 1 becomes 2 here and 1 again through
    // the matrix.
    coord3 p = s != 0.0f ? coord3{point->x / s, point->y / s, point->z / s} : *point;
    float m[4][4];
    if (selected_joint_matrix_get_f(m)) {
        mx_push();
        mx_load(m);
        coord3 out{};
        mx_xform(&out, 1, &p);
        mx_pop();
        p = out;
    }
    hit_point_set(&p);
}

void amv_animation_view_class::hit_point_local_get(coord3* point)
{
    coord3 p = hit_point_;
    float m[4][4], inverse[4][4];
    // The reverse of hit_point_local_set: the inverse matrix first, then the scale. Without a
    // selected joint, or with a matrix that cannot be inverted, just the scale is applied.
    if (selected_joint_matrix_get_f(m) && mx_invert(inverse, m)) {
        mx_push();
        mx_load(inverse);
        coord3 out{};
        mx_xform(&out, 1, &p);
        mx_pop();
        p = out;
    }
    const float s = dancer_scale_get_f();
    *point = {p.x * s, p.y * s, p.z * s};
}

// ---- the hit-point marker ----

bool amv_animation_view_class::hit_point_submit_f(const coord3* point)
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    if (!renderer || !point) return false;
    DT_DATA_HEADER_TYPE_STRUCT** marker = hit_point_figure_create_f(animation_, point);
    if (!marker) return false;
    const int32_t id = dr_dancer_id_get_f(marker);
    bool drawn = false;
    {
        // The submit object lives in a block of its own, so it is gone before the marker it refers
        // to is deleted from the document.
        fsb_figure_submit_class figure(renderer, marker);
        figure.current_frame_change_e(double(frame_get_f()));
        drawn = !em_error_occurred_f() && figure.submit_f();
    }
    dr_dancer_delete_e(animation_, id);
    return drawn;
}

bool amv_animation_view_class::submit_with_hit_point_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** marker = hit_point_figure_create_f(animation_, &hit_point_);
    if (!marker && em_error_occurred_f()) return false;
    // No marker and no error means there is nothing to mark, and the frame is drawn without one.
    if (!marker) return submit_f();
    const int32_t id = dr_dancer_id_get_f(marker);
    // A view that shows chosen dancers shows the marker too, for as long as it is drawn.
    const bool listed = dance_display_ && !dn_dance_selection_insert_e(dance_display_, id, 0, 0);
    const bool drawn = submit_f();
    // Taken out of the display list just if it was put in above, and before the marker itself is
    // deleted, so that the list does not name a dancer that no longer exists.
    if (listed) dn_dance_selection_delete(dance_display_, id);
    dr_dancer_delete_e(animation_, id);
    return drawn;
}
