// Starts the program as it starts up, stands lavfi test sources in for the camera and
// the sound input (the setting only tests use: the program itself never feeds a capture
// from anything but a device), and opens the video capture window as command 263 does.
// It shows the test pattern live; `record` records for a second and names the file the
// save dialog would get in the program; `settings` opens the device and format dialog. Runs the program's loop for a while, then writes
// a PNG of the workspace:
// `nocamera` leaves the test sources out: the window then opens as it does on a machine
// without a camera.
//   capture_demo [SECONDS [OUT.png [record|settings|nocamera]]]      (run under a display, e.g. Xvfb)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_program_start.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "pf_preferences.h"
#include "pl_capture.h"
#include "pl_clock.h"
#include "pl_window.h"
#include "pw_program_wiring.h"
#include "vdw_video_window.h"
#include "vw_view_window.h"

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libSDL2-2.0.so\n";
}

namespace {

void errors_print(const char* when)
{
    if (!em_error_occurred_f()) return;
    char text[256] = {0};
    std::printf("%s: error: %s\n", when, em_error_message_get(text, 256));
    std::fflush(stdout);
    em_error_reset();
}

// Runs the loop for `seconds`, printing what it reports.
void run_for(double seconds)
{
    const uint32_t end = pl::ticks() + uint32_t(seconds * 60);
    while (pl::ticks() < end) {
        ev_event_handle_e(0);
        errors_print("loop");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (!demo_program_start(argc, argv)) return 1;

    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode != "nocamera")
        pl::capture_test_sources_set("testsrc=size=320x240:rate=30", "sine=frequency=440:sample_rate=48000");
    vdw_video_window_class* window = vdw_video_window_open_f();
    errors_print("opening");
    if (!window) return 1;
    qvv_quicktime_vidio_view_class* view = window->video_view_get_f();
    std::printf("capture window: camera \"%s\", sound \"%s\"\n", pl::capture_camera_name(view->grabber_get_f()).c_str(),
                pl::capture_sound_name(view->grabber_get_f()).c_str());
    std::fflush(stdout);
    if (mode == "settings") {
        // The device and format dialog runs modally until it is left.
        run_for(1);
        window->childs_message_f(window->child_find_f(VDW_ITEM_SETTINGS), 0, 0);
        std::printf("settings: %dx%d, sound %d\n", int(qvv_capture_settings().size.width),
                    int(qvv_capture_settings().size.height), int(qvv_capture_settings().sound_wanted));
        std::fflush(stdout);
    }
    if (mode == "record") {
        run_for(1);
        window->childs_message_f(window->child_find_f(VDW_ITEM_RECORD), 0, 0);
        std::printf("recording into %s\n", view->recording_path_get_f().c_str());
        std::fflush(stdout);
    }
    run_for(seconds);
    if (argc > 2 && !pl::workspace_save_png(argv[2])) {
        std::fprintf(stderr, "capture_demo: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    return 0;
}
