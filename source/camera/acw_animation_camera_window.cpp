// The camera window: its items, its frame and selection (kept by its view), playback
// from the window, and its part of the document's saved windows.
#include "acw_animation_camera_window.h"

#include "acc_animation_camera_commands.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "dws_dance_window_save.h"
#include "em_error_mgr.h"
#include "fnv_frame_number_view.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "rb_rotate_bar.h"
#include "ric_renderer_choice.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "vw_view_window.h"
#include "ws_window_save_types.h"

namespace {

constexpr int16_t kTextSize = 9;
constexpr int16_t kFrameReadoutKind = 17;
// Scroll values are hundredths of a scene unit, because the view's scroll() multiplies them by
// 0.01. The range of 4000 therefore pans up to 40 units either way, and a step of 10 moves by 0.1.
constexpr int32_t kScrollRange = 4000;
constexpr int32_t kScrollStep = 10;
constexpr int32_t kScrollStartV = -10;
// Used twice in create_e, as the tilt bar's start and as the view's own rotation, so that bar and
// camera agree from the first frame drawn.
constexpr float kTiltStart = -10.0f;
// The view divides its zoom origin by 2000 to get a depth, so a step of 300 moves the camera by
// 0.15.
constexpr int32_t kZoomStep = 300;

// A missing preferences record, or one shorter than the structure, reads as "off". The size test
// has to come before the cast, since the field could lie beyond the end of a short record.
bool stop_at_last_frame()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    if (!record || (*record)->size < int32_t(sizeof(PF_PREFERENCES_TYPE))) return false;
    return reinterpret_cast<const PF_PREFERENCES_TYPE*>(*record)->stop_at_last_frame != 0;
}

} // namespace

// ---- the render window ----

llri_low_level_renderer_intf* arw_animation_render_window_class::main_renderer_get_f()
{
    // The cast gives null for a missing child as well as for one of another class, so both the
    // getter and the setter tolerate a window without a render view.
    auto* view = dynamic_cast<rnv_render_view_class*>(child_find_f(ACW_ITEM_VIEW));
    return view ? view->renderer_get_f() : nullptr;
}

void arw_animation_render_window_class::main_renderer_set(llri_low_level_renderer_intf* renderer)
{
    if (auto* view = dynamic_cast<rnv_render_view_class*>(child_find_f(ACW_ITEM_VIEW))) view->renderer_set(renderer);
}

// ---- the camera window ----

vwc_view_window_class* acw_animation_camera_window_class_new_f() { return new acw_animation_camera_window_class; }

void acw_animation_camera_window_install()
{
    vw_class_function_new_set(DW_KIND_CAMERA, acw_animation_camera_window_class_new_f);
    rb_zb_item_tables_install();
}

// Gives null for a negative index, an index without a window and a window of another kind, so
// callers can pass any window index and need to test just the result.
acw_animation_camera_window_class* acw_animation_camera_window_get_f(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && w->kind_get_f() == DW_KIND_CAMERA ? dynamic_cast<acw_animation_camera_window_class*>(w) : nullptr;
}

// The pointer is cleared before the base class runs because the view stops its playback while it
// is being disposed of and sends the ended notice. With no view to match, childs_message_f drops
// that notice, and animate_cleanup does not run in a window that is half gone.
void acw_animation_camera_window_class::dispose()
{
    // The view and the bars go with the window's children.
    animation_view_ = nullptr;
    arw_animation_render_window_class::dispose();
}

// Builds the items in order and leaves at the first failure. The items created up to then stay in
// place and the error stays pending. The view comes first because the scroll bars and the rotate
// and zoom bars are attached to it.
void acw_animation_camera_window_class::create_e()
{
    arw_animation_render_window_class::create_e();
    text_size_set(kTextSize);
    const int32_t document = document_id_get_f();
    animation_view_ = create_animation_view_f(this, ACW_ITEM_VIEW, 0, 0, -16, -16, document);
    if (!animation_view_) {
        if (!em_error_occurred_f()) em_error_report_with_string_resource(AMV_NO_RENDERER_STRING);
        return;
    }
    // The view stores a duplicate, so this empty selection is still ours after the call and is
    // disposed of at once.
    if (DS_DANCE_SELECTION_TYPE_STRUCT** empty = dn_dance_selection_create_f()) {
        dance_selection_set(empty);
        dn_dance_selection_dispose(empty);
    }
    amv_animation_view_class* view = animation_view_;
    if (view->scroll_initialize_e(ACW_ITEM_SCROLL_V, 1, 238, -16, -14, 0, -kScrollRange, kScrollRange,
                                  kScrollStartV, kScrollStep))
        return;
    if (view->scroll_initialize_e(ACW_ITEM_SCROLL_H, 0, -16, 209, 0, -14, -kScrollRange, kScrollRange, 0,
                                  kScrollStep))
        return;
    rb_rotate_bar_class* tilt =
        rb_rotate_bar_class::rotate_bar_create_f(this, ACW_ITEM_TILT_BAR, 0, -16, 80, 0, 0, kTiltStart);
    if (!tilt || view->control_add_e(tilt)) return;
    rb_rotate_bar_class* turn = rb_rotate_bar_class::rotate_bar_create_f(this, ACW_ITEM_TURN_BAR, -16, 130, 0, 210, 1, 0);
    if (!turn || view->control_add_e(turn)) return;
    zb_zoom_bar_class* zoom = zb_zoom_bar_class::zoom_bar_create_f(this, ACW_ITEM_ZOOM_BAR, 79, -16, 239, 0,
                                                                  ACW_ZOOM_START, ACW_ZOOM_MIN, ACW_ZOOM_MAX, kZoomStep);
    if (!zoom || view->control_add_e(zoom)) return;
    // Gives the camera the same values the bars were created with, then announces them. A zoom of
    // 5000 puts the camera's depth at 5000 / 2000 - 10 = -7.5. If a bar's start value changes,
    // these two calls must change with it.
    view->rotate_set(kTiltStart, 0);
    view->origin_set(ACW_ZOOM_START, 2);
    view->origin_changed();
    view->rotate_changed(nullptr);
    if (!fnv_frame_number_view::create_frame_number_view_f(this, ACW_ITEM_FRAME_READOUT, kFrameReadoutKind, -16, 0, 0,
                                                            130, 0, 1, 1, 1))
        return;
    if (em_error_occurred_f()) return;
    // Settings come last, when the view and its controls exist. A null directory is ignored by
    // render_settings_hndl_change, which leaves the view without settings; that is reported below
    // unless an earlier error is pending already.
    render_settings_hndl_change(rst_render_settings_dir_get_with_elements_f(document, 0));
    if (!view->render_settings_hndl_get_f() && !em_error_occurred_f())
        em_error_report_with_string_resource(AMV_NO_RENDERER_STRING);
}

void acw_animation_camera_window_class::activate()
{
    arw_animation_render_window_class::activate();
    dw_dance_window_front_changed(vw_id_get_f(this));
}

void acw_animation_camera_window_class::deactivate()
{
    arw_animation_render_window_class::deactivate();
    dw_dance_window_front_changed(vw_id_get_f(this));
}

void acw_animation_camera_window_class::moved()
{
    arw_animation_render_window_class::moved();
    if (animation_view_) animation_view_->moved();
}

int32_t acw_animation_camera_window_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // Messages from other children are ignored, and so is everything once the view pointer is
    // cleared. For the ended notice, a nonzero argument means that the view offers its playback
    // state; zero asks for the clean-up without choosing a frame.
    if (!child || child != animation_view_) return 0;
    if (message == AMV_MESSAGE_PLAYBACK_ENDED)
        animate_cleanup(argument ? animation_view_->animate_ending_get_f() : nullptr);
    else if (message == AMV_MESSAGE_PLAYBACK_START)
        animate_start_f(0, nullptr, false);
    else if (message == AMV_MESSAGE_PLAYBACK_STOP)
        animate_stop();
    return 0;
}

void acw_animation_camera_window_class::childs_selection_changed(ve_view_class* child, ve_view_class*, int32_t)
{
    if (!child || child != animation_view_) return;
    dw_dance_windows_selection_synchonize(document_id_get_f(), vw_id_get_f(this), dance_selection_get_f(), -1);
}

bool acw_animation_camera_window_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return true;
    // The version is stamped before any part is written. The item numbers passed below must stay
    // the same as those in restore_e, which looks for the saved camera under them.
    dt_data_id_set(record, WS_WINDOW_SAVE_ID_VERSION_3);
    if (arw_animation_render_window_class::save_e(record)) return true;
    // The 3D part begins with the dance window part (selection and active kinds).
    return dw_dance_window_3d_save(vw_id_get_f(this), record, ACW_ITEM_VIEW, ACW_ITEM_TILT_BAR, ACW_ITEM_TURN_BAR,
                                    ACW_ITEM_ZOOM_BAR);
}

bool acw_animation_camera_window_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (arw_animation_render_window_class::restore_e(record)) return true;
    const int32_t window = vw_id_get_f(this);
    dw_dance_window_restore(window, record);
    dw_dance_window_3d_restore(window, record, ACW_ITEM_VIEW, ACW_ITEM_TILT_BAR, ACW_ITEM_TURN_BAR, ACW_ITEM_ZOOM_BAR);
    return em_error_occurred_f();
}

DS_DANCE_SELECTION_TYPE_STRUCT** acw_animation_camera_window_class::dance_selection_get_f()
{
    return animation_view_ ? animation_view_->dance_selection_get_f() : nullptr;
}

void acw_animation_camera_window_class::dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (animation_view_) animation_view_->dance_selection_set(selection);
}

void acw_animation_camera_window_class::dance_selection_change(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (animation_view_) animation_view_->dance_selection_change(selection);
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** acw_animation_camera_window_class::joints_selection_get_f()
{
    return animation_view_ ? animation_view_->joints_selection_get_f() : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** acw_animation_camera_window_class::stage_floor_get_f()
{
    return dn_dance_stage_floor_get_f(document_id_get_f());
}

v3c_view_3d_class* acw_animation_camera_window_class::view_3d_get_f() { return animation_view_; }

void acw_animation_camera_window_class::frame_set(int32_t frame)
{
    // The window's own frame is set before the view's. The view is just marked for redrawing here;
    // frame_change is the variant that also refreshes the commands and draws at once.
    arw_animation_render_window_class::frame_set(frame);
    if (animation_view_) {
        animation_view_->frame_set(frame);
        animation_view_->touch(nullptr);
    }
    if (dance_selection_get_f())
        if (ve_view_class* readout = child_find_f(ACW_ITEM_FRAME_READOUT)) readout->touch(nullptr);
}

void acw_animation_camera_window_class::frame_change(int32_t frame)
{
    frame_set(frame);
    cm_commands_enable_handle();
    if (animation_view_) animation_view_->update(1);
}

// ---- playback ----

bool acw_animation_camera_window_class::animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                        bool whole_screen)
{
    if (!animation_view_) return false;
    if (whole_screen) {
        if (!whole_screen_start_f()) return false;
        whole_screen_playing_ = true;
    } else {
        gm_2d_rect_type middle{};
        animation_view_->bounds_get(&middle);
        // Tests the central half of the view in both directions: a view of 400 by 300 is inset by
        // 100 and 75, leaving 200 by 150. If that area cannot be seen, the window is selected so
        // that playback does not run hidden.
        gm_2d_rect_inset(&middle, int16_t((middle.right - middle.left) / 4), int16_t((middle.bottom - middle.top) / 4));
        animation_view_->current_view_push_set();
        const bool visible = gm_rect_visable_f(&middle) != 0;
        ve_view_class::current_view_pop();
        if (!visible) select();
    }
    const int32_t document = document_id_get_f();
    int32_t last = dn_dance_last_key_frame_get_f(document);
    int32_t start = frame_get_f();
    // Remembered before the rewind and the selection's range can change the start, so that
    // animate_cleanup can return to the frame the user was on. Starting at 99 with a last key
    // frame of 100 plays from 0, yet comes back to 99.
    playback_start_frame_ = start;
    if (start >= last - 1) {
        // Nothing left ahead: play from the beginning.
        start = 0;
        frame_set(0);
    }
    // The range replaces the frames worked out above, including a rewind to 0. A selection that
    // starts at 20 and spans 5 frames gives start 20 and end 25, and frames 20 to 24 are drawn.
    if (mode == 2 && selection && dn_dance_selection_size_get_f(selection) > 1 &&
        dn_dance_selection_count_get_f(selection) > 0) {
        start = dn_dance_selection_start_get_f(selection);
        // The range's end is not drawn, so ending one past the last selected frame
        // plays that frame too.
        last = start + dn_dance_selection_size_get_f(selection);
    }
    animation_view_->animate_start_f(start, last, selection, whole_screen);
    return true;
}

DT_DATA_HEADER_TYPE_STRUCT** acw_animation_camera_window_class::animate_data_get_f()
{
    return animation_view_ ? animation_view_->animate_data_get_f() : nullptr;
}

void acw_animation_camera_window_class::animate_stop()
{
    if (!animation_view_ || !animation_view_->animating_f()) return;
    // Must come before the view is stopped, because the view sends its ended notice from within
    // that call and animate_cleanup reads this field there. Playback started at 40 and stopped at
    // 73 thus stays on 73 whatever the preference says.
    playback_start_frame_ = da_animate_data_get(animation_view_->animate_data_get_f())->head.current_frame;
    animation_view_->animate_stop();
}

// Runs from the view's ended notice. The state belongs to the view, which disposes of it as soon
// as the notice returns, so it must not be kept. The order matters: the whole screen is left
// first, then the settings are taken again from the document, then the frame is chosen.
void acw_animation_camera_window_class::animate_cleanup(da_animate_data_hndl_type state)
{
    if (whole_screen_playing_) {
        whole_screen_playing_ = false;
        whole_screen_end();
    }
    selection_changed();
    const int32_t document = document_id_get_f();
    render_settings_hndl_change(rst_render_settings_dir_get_with_elements_f(document, 0));
    if (state) {
        const int32_t frame =
            stop_at_last_frame() ? da_animate_data_get(state)->head.current_frame : playback_start_frame_;
        const int32_t window = vw_id_get_f(this);
        // The document's other windows are moved separately from this one, whose own frame_set
        // also redraws its view.
        dw_dance_window_current_frame_set_all_except(window, frame);
        frame_set(frame);
        if (ve_view_class* readout = child_find_f(ACW_ITEM_FRAME_READOUT)) readout->touch(nullptr);
    }
    cm_commands_enable_handle();
    dw_dance_window_front_changed(vw_id_get_f(this));
}

void acw_animation_camera_window_class::retained_objects_clear()
{
    if (animation_view_) animation_view_->retained_objects_clear();
}

void acw_animation_camera_window_class::render_settings_hndl_change(DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    // Null settings are ignored, so the view keeps the ones it has.
    if (animation_view_ && settings) animation_view_->render_settings_hndl_set(settings);
}

void acw_animation_camera_window_render_settings_set(int32_t window, DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    if (acw_animation_camera_window_class* camera = acw_animation_camera_window_get_f(window))
        camera->render_settings_hndl_change(settings);
}

void acw_animation_camera_windows_retained_objects_clear(int32_t document)
{
    // Each search continues from the window found last and gives -1 when there are no more.
    for (int32_t w = vw_view_window_find_f(document, DW_KIND_CAMERA, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(document, DW_KIND_CAMERA, w, 1))
        if (acw_animation_camera_window_class* camera = acw_animation_camera_window_get_f(w))
            camera->retained_objects_clear();
}

void acw_scene_install()
{
    rnv_view_hooks_install();
    ric_commands_install();
    acw_animation_camera_window_install();
    acc_animation_camera_commands_install();
}
