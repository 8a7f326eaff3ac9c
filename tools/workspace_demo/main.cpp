// Opens the workspace with a menu bar and two windows, draws into their backing
// images, opens a window of the small controls (a slider with tick marks, a progress
// bar, bevel buttons, a titled group box and a separator), a dialog made from a
// template (buttons, check boxes, radio buttons, static text) with an alert over it,
// and writes what the user sees to a PNG file;
// then shows that Return presses the alert's default button, Escape cancels the
// dialog and Return accepts it:
//   workspace_demo OUT.png        (run under a display, e.g. Xvfb)
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "btn_button.h"
#include "bdv_border_view.h"
#include "ctl_control_class.h"
#include "tev_text_edit_view.h"
#include "dic_dialog.h"
#include "dm_dialog_mgr.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "slv_slider_view.h"
#include "smc_small_controls.h"
#include "vw_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

namespace {

void fill(int32_t window, pl::Rect r, uint32_t argb)
{
    pl::PixelBuffer b = pl::window_backing(window);
    if (!b.pixels) return;
    for (int y = r.top; y < r.bottom && y < b.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes);
        for (int x = r.left; x < r.right && x < b.width; ++x) row[x] = argb;
    }
    pl::window_present(window, r);
}

void draw(int32_t window)
{
    pl::Rect all = pl::window_port_bounds(window);
    fill(window, all, 0xFFF4F4F0);
    // A stage floor and three dancers' marks.
    fill(window, pl::Rect{int16_t(all.bottom - 60), 0, all.bottom, all.right}, 0xFFB9A27A);
    const uint32_t colours[] = {0xFFC0392B, 0xFF2E86C1, 0xFF27AE60};
    for (int i = 0; i < 3; ++i) {
        int16_t left = int16_t(40 + i * 90);
        fill(window, pl::Rect{int16_t(all.bottom - 140), left, int16_t(all.bottom - 60), int16_t(left + 30)},
             colours[i]);
    }
}

void key(uint8_t character, uint8_t key_code)
{
    pl::Event e;
    e.what = pl::event_key_down;
    e.message = uint32_t(character) | (uint32_t(key_code) << 8);
    pl::post_event(e);
}

void pump(int passes)
{
    for (int i = 0; i < passes; ++i) ev_event_handle_e(0);
}

// The program's state the dialogs need: memory, errors, resources, the window
// registry and the control classes.
bool program_start()
{
    setenv("TERVALY_RESOURCE_DIR", TV_DEMO_RESOURCE_DIR, 0);
    em_error_mgr_initialize_e();
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) return false;
    int16_t code = 0;
    std::string message;
    if (pl::res_file_open(TV_DEMO_DIALOGS, &code, &message) < 0) {
        std::fprintf(stderr, "workspace_demo: %s\n", message.c_str());
        return false;
    }
    en_system_version_apply(0x1058);
    en_appearance_version = 0x0110;
    en_active_set(1);
    wm_initialize();
    vw_initialize();
    vw_view_window_hooks_install();
    ctl_template_hooks_install();
    tev_template_hooks_install();
    // The dialog wants no idle time, but the demo keeps the loop's passes short.
    vwh_hooks.idle_count = [] { return int32_t(1); };
    return true;
}

// A window of the small controls, as the playback panel will hold them.
bool controls_window_open()
{
    auto* window = new vwc_view_window_class;
    gm_2d_rect_type frame = {80, 900, 330, 1240};
    if (window->init_view_window(2, -1, &frame, 0, "Playback Controls", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT) == -1)
        return false;
    char speed[] = "Speed";
    if (!bdv_border_view::create_border_view_f(window, 1, 20, 10, 100, 330, speed)) return false;
    slv_slider_view_class* slider =
        slv_slider_view_class::slider_view_create_extended_f(window, 2, 40, 24, 70, 316, "", 11, 1);
    if (!slider) return false;
    slider->range_change(0, 100);
    slider->value_change(60);
    if (!sep_separator_view_class::separator_view_create_f(window, 3, 112, 10, 116, 330)) return false;
    inb_indicator_bar_class* bar = inb_indicator_bar_class::indicator_bar_create_f(window, 4, 130, 24, 146, 316, 0, 100);
    if (!bar) return false;
    bar->value_change(40);
    // A large bevel button and two small ones, the second pressed in.
    if (!icb_icon_button_class::icon_button_create_f(window, 5, 166, 24, 198, 64, 2200, 1, 0, "", 0, 1)) return false;
    if (!icb_icon_button_class::icon_button_create_f(window, 6, 172, 80, 190, 100, 2200, 1, 1, "", 0, 1))
        return false;
    icb_icon_button_class* on = icb_icon_button_class::icon_button_create_f(window, 7, 172, 106, 190, 126, 2200, 1,
                                                                            1, "", 0, 1);
    if (!on) return false;
    on->value_change(1);
    window->update(1);
    return true;
}

} // namespace

// Fontconfig, which Qt loads for text, keeps caches for the life of the process; the
// leak checker of sanitizer builds is told they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: workspace_demo OUT.png\n");
        return 2;
    }
    pl::start(argc, argv);
    pl::workspace_show();

    pl::menu_set(1, "File");
    pl::menu_item_append(1, "New Dance");
    pl::menu_item_append(1, "Open…");
    pl::menu_item_shortcut_set(1, 2, 'o', pl::mod_command);
    pl::menu_item_append(1, "-");
    pl::menu_item_append(1, "Quit");
    pl::menu_set(2, "Edit");
    pl::menu_item_append(2, "Undo");
    pl::menu_set(3, "Window");
    pl::menu_item_append(3, "Stage");
    pl::menu_set(4, "Help");
    for (int16_t m = 1; m <= 4; ++m) pl::menu_bar_insert(m, 0);
    pl::menu_bar_draw();

    pl::WindowStyle document;
    document.zoom_box = true;
    document.grow_box = true;
    int32_t stage = pl::window_create(pl::Rect{80, 60, 460, 560}, "Stage - Untitled Dance", true, document, 0);
    pl::WindowStyle floating = pl::style_from_definition(1059);
    int32_t palette = pl::window_create(pl::Rect{140, 620, 420, 820}, "Stances", true, floating, 1);
    pl::window_select(stage);

    // The program's loop: answer the update events, then take the picture.
    pl::Event e;
    for (int i = 0; i < 20; ++i) {
        if (!pl::wait_next_event(pl::mask_every, &e, 2, nullptr)) continue;
        if (e.what == pl::event_update) {
            pl::window_begin_update(e.window);
            draw(e.window);
            pl::window_end_update(e.window);
        }
    }
    (void)palette;

    if (!program_start()) {
        std::fprintf(stderr, "workspace_demo: the program's resources could not be opened\n");
        return 1;
    }
    if (!controls_window_open()) {
        std::fprintf(stderr, "workspace_demo: the controls window could not be opened\n");
        return 1;
    }
    pump(8);
    auto* dialog = new dft_dialog_from_template_class;
    if (dialog->dialog_dialog_from_template_init_e(21, 5, "Playback Settings", 3960) == -1) {
        std::fprintf(stderr, "workspace_demo: the dialog could not be opened\n");
        return 1;
    }
    dialog->item_value_set_e(3, 1);  // Loop playback on
    dialog->item_value_set_e(5, 1);  // Forward
    dialog->show();
    vw_view_window_select(dialog->id_get_f());
    pump(8);

    // An alert over the dialog, as a validated field would show it.
    dm_parameter_text_set("Frames per second", "120", "", "");
    gm_2d_rect_type alert_rect = {0, 0, 100, 288};
    auto* alert = new dmd_dialog_class;
    if (alert->dm_dialog_init_e(&alert_rect, 1, "", DM_ALERT_TOO_LARGE) == -1) {
        std::fprintf(stderr, "workspace_demo: the alert could not be opened\n");
        return 1;
    }
    gm_2d_rect_type where;
    dialog->screen_rect_get(&where);
    alert->move(int16_t(where.left + 60), int16_t(where.bottom + 40));
    alert->show();
    vw_view_window_select(alert->id_get_f());
    pump(8);

    if (!pl::workspace_save_png(argv[1])) {
        std::fprintf(stderr, "workspace_demo: cannot write %s\n", argv[1]);
        return 1;
    }

    // Return presses the alert's default button.
    key(13, pl::key_return);
    const int16_t alert_hit = alert->modal_run_f();
    alert->dispose();
    // Escape cancels the dialog; Return accepts it.
    key(27, pl::key_escape);
    const int32_t first = dialog->modal_handle_f();
    key(13, pl::key_return);
    const int32_t second = dialog->modal_handle_f();
    dialog->dispose();
    // The other windows take their views with them.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    std::printf("alert: item %d; Escape: item %d (Cancel); Return: item %d (OK)\n", int(alert_hit), int(first),
                int(second));
    return (alert_hit == 1 && first == 2 && second == 1) ? 0 : 1;
}
