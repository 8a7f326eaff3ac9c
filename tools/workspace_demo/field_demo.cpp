// A window with a text field and the desktop's clipboard, for a look under a display:
// the field pastes what another program put on the clipboard, prints it, then takes the
// text "Copied from Tervaly", copies it for the other program, writes a PNG of the
// workspace and opens the field's Edit pop-up, where it waits until a choice is made:
//   field_demo OUT.png        (run under a display, e.g. Xvfb; read the clipboard with
//                              xclip -o -selection clipboard while the pop-up is open)
#include <cstdio>
#include <cstdlib>

#include "ctl_control_class.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "tev_text_edit_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: field_demo OUT.png\n");
        return 2;
    }
    pl::start(argc, argv);
    pl::workspace_show();
    setenv("TERVALY_RESOURCE_DIR", TV_DEMO_RESOURCE_DIR, 0);
    em_error_mgr_initialize_e();
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) return 1;
    en_system_version_apply(0x1058);
    en_active_set(1);
    wm_initialize();
    vw_initialize();
    vw_view_window_hooks_install();
    vwh_hooks.idle_count = [] { return int32_t(1); };

    auto* window = new vwc_view_window_class;
    gm_2d_rect_type frame = {120, 80, 260, 480};
    if (window->init_view_window(2, -1, &frame, 0, "Dancer Name", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT) == -1) return 1;
    auto* field = tev_text_edit_view::text_edit_view_create_f(window, 3, 40, 20, 60, 380, "", 1);
    if (!field) return 1;
    vw_view_window_select(window->id_get_f());
    for (int i = 0; i < 10; ++i) ev_event_handle_e(0);

    field->keyboard_focus_set_f();
    field->select_default();
    field->edit_command_do(3);  // paste what the other program offers
    char text[256];
    field->string_get(text, sizeof text);
    std::printf("pasted: %s\n", text);

    field->string_set_e(const_cast<char*>("Copied from Tervaly"));
    field->select_default();
    field->edit_command_do(2);  // copy for the other program
    for (int i = 0; i < 10; ++i) ev_event_handle_e(0);
    if (!pl::workspace_save_png(argv[1])) return 1;
    std::printf("copied; the Edit pop-up is open\n");
    std::fflush(stdout);

    gm_2d_point_type at = {50, 120};
    const bool chosen = te_text_edit_menu_do_f(field->text_edit_hndl_get_f(), &at);
    std::printf("pop-up closed, chosen: %d\n", chosen ? 1 : 0);
    return 0;
}
