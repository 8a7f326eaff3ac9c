// Starts the program as it starts up (without its event loop's first commands), saves a
// short dance of the reference figure to a file, and opens a window with an animation
// preview panel showing that file (with its rotate, zoom and scroll controls) beside a
// figure joint-selection view of the same figure. The panel plays the dance; a click on
// the joint-selection view's figure picks a joint through the renderer and places the
// hit point. Runs the program's loop for a while, then writes a PNG of the workspace:
//   preview_demo [SECONDS [OUT.png]]      (run under a display, e.g. Xvfb)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "demo_program_start.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "fjs_figure_joint_selection_view.h"
#include "fm_files.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "pl_window.h"
#include "pw_program_wiring.h"
#include "skj_joint_data.h"
#include "smc_small_controls.h"
#include "sub_submitters.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libSDL2-2.0.so\n";
}

namespace {

constexpr int32_t kLastFrame = 90;

// The dialog's part: it lets the panel play and reports what the joint view says.
class DemoWindow : public vwc_view_window_class {
public:
    fjs_figure_joint_selection_view_class* joints = nullptr;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        if (child && child == joints && message == FJS_MESSAGE_MOVED) {
            const gm_2d_point_type moved = fjs_movement_get(argument);
            std::printf("joint view: moved v %d h %d\n", int(moved.y), int(moved.x));
        } else if (message == APP_MESSAGE_PLAY_ASK) {
            std::printf("panel asks to play: allowed\n");
            std::fflush(stdout);
            return APP_REPLY_PLAY_ALLOWED;
        }
        return 0;
    }
};

// A dance of the reference figure walking a circle, turning and bobbing, keyed every
// ten frames; saved under `path` and closed.
bool dance_file_write(const std::string& path, FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t doc = -1;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &doc) || doc < 0) return false;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_from_skeleton_file_f(doc, nullptr);
    if (!dancer) return false;
    dr_dancer_pin_to_floor_set(dancer, false);
    for (int32_t frame = 0; frame <= kLastFrame; frame += 10) {
        const float a = float(frame) / float(kLastFrame) * 6.2831853f;
        drf_dancer_frame_location_set(dancer, frame, 0.6f * std::sin(a), 0.6f * std::cos(a) - 0.6f, 1);
        drf_dancer_frame_altitude_set(dancer, frame, 0.1f * std::fabs(std::sin(3.0f * a)), 1);
        drf_dancer_frame_turn_set(dancer, frame, float(frame) * 4.0f, 1);
    }
    dn_dance_number_of_frames_update_f(doc);
    if (!fm_file_identifier_from_path_f(file, path.c_str())) return false;
    const bool failed = dc_document_save_as_file_e(doc, file);
    dc_document_dispose(doc);
    return !failed;
}

// A point on the figure's chest as the view draws it (its middle column, a third of the
// way down), from a frame read back; false when nothing was drawn.
bool figure_point_find(fjs_figure_joint_selection_view_class* view, gm_2d_point_type* at)
{
    view->current_view_push_set();
    const bool drawn = view->submit_f();
    ve_view_class::current_view_pop();
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = view->renderer_get_f()->pixmap_get_f();
    if (!drawn || !pixmap) return false;
    gm_2d_rect_type b{};
    view->bounds_get(&b);
    const auto* corner = static_cast<const uint8_t*>(pixmap->pixels);
    int64_t sx = 0, n = 0;
    int32_t top = pixmap->height, bottom = -1;
    for (int32_t y = 0; y < pixmap->height; ++y)
        for (int32_t x = 0; x < pixmap->width; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(pixmap->pixels) + y * pixmap->row_bytes + x * 4;
            if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 60) {
                sx += x;
                ++n;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    if (n == 0) return false;
    at->x = int16_t(b.left + sx / n);
    at->y = int16_t(b.top + top + (bottom - top) / 3);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    if (!demo_program_start(argc, argv)) return 1;

    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/preview_demo.dnc";
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!dance_file_write(path, &file)) {
        char text[256] = {0};
        std::fprintf(stderr, "preview_demo: the dance could not be written: %s\n", em_error_message_get(text, 256));
        return 1;
    }

    auto* window = new DemoWindow;
    gm_2d_rect_type placement = {60, 40, 540, 900};
    const int32_t index =
        window->init_view_window(2, -1, &placement, 0, "Animation Preview", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
    if (index == -1) return 1;
    auto* panel = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
        window, 10, APP_PANEL_KIND, 10, 10, 470, 470, 1, 1);
    if (!panel) {
        std::fprintf(stderr, "preview_demo: no panel\n");
        return 1;
    }
    const uint8_t shown = panel->open_f(&file);
    std::printf("panel: open %s -> %d, document %d, %s view, playing %d\n", path.c_str(), int(shown),
                int(panel->document_id_get_f()), panel->animation_view_get_f() ? "animation" : "stage",
                panel->animation_view_get_f() ? int(panel->animation_view_get_f()->animating_f()) : -1);
    std::fflush(stdout);

    // The joint view shows its own copy of the same dance.
    const int32_t copy = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    auto* joints = fjs_figure_joint_selection_view_class::joint_selection_create_f(window, 30, 10, 480, 470, 850, copy);
    if (!joints || copy < 0) {
        std::fprintf(stderr, "preview_demo: no joint view\n");
        return 1;
    }
    window->joints = joints;
    joints->animation_set(copy);
    DS_DANCE_SELECTION_TYPE_STRUCT** one = dn_dance_selection_create_f();
    dn_dance_selection_set_e(one, dr_dancer_id_get_f(dn_dancer_hndl_indexed_get_f(copy, 0)), 0, 1);
    joints->dance_display_hndl_set(one);
    joints->zoom_to_fit_f(0);
    window->show();
    vw_view_window_select(index);

    // A click on the middle of the figure picks its joint through the renderer.
    gm_2d_point_type at{};
    if (figure_point_find(joints, &at)) {
        joints->current_view_push_set();
        joints->mouse_down_f(&at, 0, int32_t(pl::ticks()));
        joints->mouse_up_f(&at, 0, int32_t(pl::ticks()));
        ve_view_class::current_view_pop();
        const int16_t joint = joints->joint_selected_get_f();
        char name[256] = "none";
        if (joint >= 0)
            skj_joint_name_get_e(dr_dancer_skeleton_get_f(joints->dancer_get_f()), joint, name);
        coord3 hit{};
        joints->hit_point_get(&hit);
        std::printf("joint view: click at %d,%d picked joint %d (%s), hit point %.3f %.3f %.3f\n", int(at.x),
                    int(at.y), int(joint), name, double(hit.x), double(hit.y), double(hit.z));
        joints->update(1);
    } else {
        std::printf("joint view: no figure drawn\n");
    }
    std::fflush(stdout);

    // The panel plays on (looping when the preferences say so) until an event comes;
    // the loop then goes on until the time is up.
    const uint32_t end = pl::ticks() + uint32_t(seconds) * 60;
    while (pl::ticks() < end && vw_view_window_obj_get_f(index)) {
        ev_event_handle_e(0);
        em_error_reset();
    }
    std::printf("panel: frame %d, playing %d, play button shown %d, stop button shown %d\n",
                int(panel->animation_view_get_f()->frame_get_f()), int(panel->animation_view_get_f()->animating_f()),
                int(panel->play_button_get_f()->visable_f()), int(panel->stop_button_get_f()->visable_f()));
    if (argc > 2 && !pl::workspace_save_png(argv[2])) {
        std::fprintf(stderr, "preview_demo: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    return 0;
}
