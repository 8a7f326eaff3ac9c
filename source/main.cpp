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
    // The window registry answers the shell's and the documents' calls from here on.
    vw_view_window_hooks_install();
    // The reference figure is read at start-up; the program does not start without it.
    in_hooks.human_skeleton_get = hms_human_skeleton_startup_f;
    in_hooks.filters_register = flr_filters_register_e;
    // The built-in body's tables are made after the view windows; its outline then
    // draws built-in-body figures in the outline style with the body option.
    in_hooks.unit_body_initialize = [] { bd_body_initialize(); };
    hsd_human_outline_install();
    // Model files reach the model-import filters and dances; a held Option key stops the
    // scan of plug-in files.
    mdh_model_file_hooks_install();
    // Image figures from model files give their joint its picture as a texture.
    iif_image_file_hooks_install();
    flt_hooks.option_key_down = ut_option_key_down_f;
    // The documents' file dialogs and preference pages list and register filters.
    flt_filter_hooks_install();
    // Dances: their stored types and the colour map from which new dancers take their
    // colours.
    dn_dance_types_register();
    dnt_dance_timer_types_register();
    da_dance_animate_hooks_install();
    // The stage floor: its stored layout and a new dance's floor from the user's saved one.
    sf_stage_floor_types_register();
    sf_stage_floor_hooks_install();
    sf_stage_floor_figure_hooks_install();
    // The stage: its view's stored settings, playback drawing its dancers, the stage
    // window, the dance windows' protocol and shared commands.
    sv_stage_view_types_register();
    tv_time_view_types_register();
    sv_stage_view_hooks_install();
    sg_stage_window_install();
    tl_timeline_window_install();
    dw_dance_window_hooks_install();
    // The control panel window and the playback's frame feedback to it; the panel also
    // registers as a listener of the dances, so that the dance windows' protocol tells
    // it of new frames, new front windows and new dance lengths (the camera window, a
    // dance window like the stage and the timeline, needs no hook of the protocol).
    cp_control_panel_install();
    dw_dance_window_commands_install();
    dnc_dance_commands_install();
    drc_dancer_commands_install();
    dec_dance_edit_commands_install();
    snpc_snap_commands_install();
    amv_playback_hooks_install();
    // The hit-point marker the 3D views draw where a ray from the mouse meets a figure.
    hpf_hit_point_figure_hooks_install();
    ric_commands_install();
    ric_window_hooks_install();
    acw_animation_camera_window_install();
    acc_animation_camera_commands_install();
    // Paste parameters are kept in the preferences.
    psp_paste_params_types_register();
    // Snap settings are stored with the dancers; mirror settings in the preferences.
    snp_snap_types_register();
    mir_mirror_types_register();
    // The menus name window kinds and simple views with the views' own texts.
    mni_hooks.window_kind_name_get = [](int16_t kind, char* out) { vw_view_window_kind_name_get_f(kind, out); };
    mni_hooks.simple_view_name_get = [](int16_t view, char* out) { return !sv3_simple_view_3d_name_get_e(view, out); };
    // Menus 16, 17 and 24 are colour grids and menu 14 the line widths.
    cmc_grid_menu_hooks_install();
    // Dance documents are created, opened and saved through the document table; the
    // figure files reach a dance's dancers through the same install.
    dnd_dance_document_kind_install();
    dn_hooks.color_map_size_get = gm_color_map_size_get_f;
    dn_hooks.color_map_get = [](int16_t index, uint16_t* color) -> bool {
        gm_color_type entry{color[0], color[1], color[2], color[3]};
        gm_color_map_get(index, &entry);
        color[0] = entry.red;
        color[1] = entry.green;
        color[2] = entry.blue;
        color[3] = entry.matte;
        return !em_error_occurred_f();
    };
    dn_hooks.colors_available_get = gm_colors_available_get_f;
    // 3D views: render settings are stored records, renderers find their views through
    // the view framework, and the start-up log names the OpenGL the views draw with.
    rst_render_settings_types_register();
    // Joint textures, materials and their pixmaps are stored with dances and figures.
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    rnv_view_hooks_install();
    // Skinned figures: the skeleton layer's skin meshes become the renderer's face sets.
    ifs_skin_hooks_install();
    ogl_library_startup_log();
    // The toolbox's items: buttons, check boxes, radio buttons and texts of templates,
    // and the scroll bars of items.
    ctl_template_hooks_install();
    tev_template_hooks_install();
    tev_edit_command_hooks_install();
    // Drops from the file manager and between windows reach the views.
    in_hooks.drag_initialize = drg_drag_initialize_e;
    sc_scroll_bar_hooks_install();
    // The File menu's commands, the files of the launch and of open requests, and the
    // application's dialogs and alerts.
    fc_file_commands_install();
    // A plug-in file the user opens from the plug-ins folder registers its formats (or is
    // listed as one that failed to load); the file commands refuse one from elsewhere.
    fc_hooks.plugin_file_register = [](const FM_FILE_IDENTIFIER_TYPE* file) {
        flt_filter_file_register_f(file);
        return true;
    };
    wc_window_commands_install();
    // Export Again repeats a dance's last export; Export runs the export dialog; Convert
    // stays disabled until its dialog is installed.
    ef_export_commands_install();
    edc_export_dialog_install();
    edc_hooks.render_settings_dialog_do = rrd_renderer_dialog_class::do_f;
    // The preference pages reach their panels' items through the dialog item functions;
    // the preference commands open the preferences dialog.
    pdm_panel_hooks_install();
    pdc_preferences_dialog_install();
    // A clone opens with the placement kept for its window, moved down and right.
    wc_hooks.window_clone = ws_window_save_clone_f;
    en_main_run();
    return 0;
}
