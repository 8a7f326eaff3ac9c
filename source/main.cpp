// The program's entry. The window layer sees the command line first (Qt takes its own
// options out of it); a second start hands its files to the running program and
// ends; otherwise the program starts up and runs its event loop until the quit
// command ends it inside ex_exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpw_control_panel_window.h"
#include "dw_dance_window.h"
#include "dw_dance_window_commands.h"
#include "sf_stage_floor.h"
#include "sf_stage_floor_figure.h"
#include "hpf_hit_point_figure.h"
#include "sg_stage_window.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "dnc_dance_commands.h"
#include "dec_dance_edit_commands.h"
#include "snpc_snap_commands.h"
#include "drc_dancer_commands.h"
#include "sv_stage_view.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "da_dance_animate.h"
#include "dnt_dance_timer.h"
#include "ef_export_file.h"
#include "pdm_dialog_items.h"
#include "pdc_preferences_dialog.h"
#include "edc_export_file_dialog.h"
#include "rrd_renderer_dialog.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "iif_image_files.h"
#include "gm_graphic_mgr.h"
#include "bd_body_dots.h"
#include "hsd_human_outline.h"
#include "de_dance_edit.h"
#include "kfd_key_frame_data.h"
#include "psp_paste_params.h"
#include "mir_mirror.h"
#include "snp_snap.h"
#include "hms_human_skeleton.h"
#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "mn_menus.h"
#include "ogl_wnd.h"
#include "rnv_render_view.h"
#include "pix_pixmap.h"
#include "rst_render_settings.h"
#include "skj_joint_data.h"
#include "stw_status_window.h"
#include "cmc_color_menu.h"
#include "ctl_control_class.h"
#include "tev_text_edit_view.h"
#include "drg_drag.h"
#include "fc_file_commands.h"
#include "wc_window_commands.h"
#include "ws_window_save.h"
#include "pl_window.h"
#include "acc_animation_camera_commands.h"
#include "acw_animation_camera_window.h"
#include "amv_animation_view.h"
#include "ric_renderer_choice.h"
#include "sc_scroll_bar.h"
#include "sv3_simple_view_3d.h"
#include "ut_events.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "pw_program_wiring.h"

// Libraries the program loads keep state for the life of the process (fontconfig's
// caches under Qt's text, Mesa's software rasteriser, SDL's audio until SDL_Quit); the
// leak checker of sanitizer builds is told they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:swrast_dri.so\n"
           "leak:libSDL2-2.0.so\n";
}

int main(int argc, char** argv)
{
    // Without a display Qt would abort with a message about reinstalling the program.
    if (!pl::display_available(argc, argv)) {
        std::fprintf(stderr, "tervaly: no display; run under a desktop, Xvfb, or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    pl::start(argc, argv);
    // On Qt's offscreen platform nobody sees the workspace: an alert would wait for an
    // answer that never comes, so errors are told (terminal, log) instead of asked.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && std::strcmp(platform, "offscreen") == 0)
        en_interaction_with_user_flag_set(0);
    std::string message;
    switch (pl::open_requests_start(argc, argv, &message)) {
    case pl::LaunchResult::handed_over:
        return 0;
    case pl::LaunchResult::failed:
        std::fprintf(stderr, "tervaly: %s\n", message.c_str());
        return 1;
    case pl::LaunchResult::first_instance:
        if (!message.empty()) std::fprintf(stderr, "tervaly: %s\n", message.c_str());
        break;
    }
    // The workspace where it stood at the last quit, fitted to the screen it is on now.
    pl::workspace_geometry_restore();
    // Every library's hooks, installed in the order start-up brings the layers up.
    pw_program_wiring_install();
    // The start-up log names the OpenGL the 3D views draw with.
    ogl_library_startup_log();
    en_main_run();
    return 0;
}
