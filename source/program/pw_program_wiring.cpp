#include "pw_program_wiring.h"

#include <cstdint>

#include "acw_animation_camera_window.h"
#include "amv_animation_view.h"
#include "bd_body_dots.h"
#include "da_dance_animate.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "drt_dancer_textures.h"
#include "dw_dance_window.h"
#include "edc_export_file_dialog.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fc_file_commands.h"
#include "few_figure_editor_window.h"
#include "flt_filters.h"
#include "gm_graphic_mgr.h"
#include "gtd_gaitor_dialog.h"
#include "hms_human_skeleton.h"
#include "kca_containers.h"
#include "mrd_mirror_dialog.h"
#include "ted_texture_dialog.h"
#include "sew_skeleton_edit_window.h"
#include "ric_renderer_choice.h"
#include "pix_pixmap.h"
#include "pm_palette_menu.h"
#include "psd_paste_special_dialog.h"
#include "qix_quicktime_pixmap.h"
#include "cpw_control_panel_window.h"
#include "pi_pics_window.h"
#include "qmw_quicktime_movie_window.h"
#include "rrd_renderer_dialog.h"
#include "rst_render_settings.h"
#include "sco_script_output.h"
#include "atd_animation_tab_dialog.h"
#include "bof_output_filters.h"
#include "cvd_convert_dialog.h"
#include "dtbw_data_browser_window.h"
#include "fbw_file_browser_window.h"
#include "jmw_joint_map_window.h"
#include "jpp_job_preview_panel.h"
#include "sg_stage_window.h"
#include "snf_snap_to_figure_dialog.h"
#include "skh_skeleton_hooks.h"
#include "smc_stage_maker.h"
#include "sw_swivel_import.h"
#include "tbx_toolbox.h"
#include "ut_events.h"
#include "vdw_video_window.h"
#include "vw_view_window.h"

namespace {

// An entry of the graphics manager's colour map as four unsigned 16-bit values (red,
// green, blue, matte), the form the dance model and the skeletons take colours in.
void color_map_entry_get(int16_t index, uint16_t* color)
{
    gm_color_type entry{color[0], color[1], color[2], color[3]};
    gm_color_map_get(index, &entry);
    color[0] = entry.red;
    color[1] = entry.green;
    color[2] = entry.blue;
    color[3] = entry.matte;
}

} // namespace

void pw_program_wiring_install()
{
    // tv_shell: commands, menus and icons for the documents and the file layer; the
    // program's exit; the object store's disposal.
    in_shell_hooks_install();
    // tv_documents: the open dialog for any file, for the search for a moved file.
    dc_documents_install();
    // tv_views: the window registry answers the shell's and the documents' calls from
    // here on; the menus name window kinds and simple views with the views' texts.
    vw_view_window_hooks_install();
    // tv_toolbox: template buttons, check boxes, radio buttons, texts and text fields,
    // the scroll bars of items, colour-grid menus, and the drag layer.
    tbx_toolbox_install();

    // tv_skeleton: the reference figure is read at start-up (the program does not start
    // without it); joints take their colours from the graphics manager's colour map.
    in_hooks.human_skeleton_get = hms_human_skeleton_startup_f;
    skh_hooks.color_map_get = color_map_entry_get;

    // tv_dance: the built-in body's tables are made after the view windows; its outline
    // draws built-in-body figures in the outline style with the body option.
    in_hooks.unit_body_initialize = [] { bd_body_initialize(); };
    // Dances: their stored types (the record store's key-frame tables, paste parameters,
    // snap and mirror settings among them), the documents' dance kind, and the colour
    // map from which new dancers take colours.
    dn_dance_library_install();
    dn_hooks.color_map_size_get = gm_color_map_size_get_f;
    dn_hooks.color_map_get = [](int16_t index, uint16_t* color) -> bool {
        color_map_entry_get(index, color);
        return !em_error_occurred_f();
    };
    dn_hooks.colors_available_get = gm_colors_available_get_f;

    // tv_plugin_host: built-in and plug-in filters register at start-up, and a held
    // Option key stops the scan of plug-in files; model files reach the model-import
    // filters and dances; image figures give their joint its picture as a texture; the
    // documents' file dialogs and preference pages list and register filters.
    in_hooks.filters_register = flr_filters_register_e;
    flt_hooks.option_key_down = ut_option_key_down_f;
    // tv_components: the containers of the plug-ins and renderers folders register their
    // components before the filters (a held Alt skips them too), and are let go at exit.
    in_hooks.components_register = [] { kca_components_register_e(); };
    in_hooks.components_unload = kca_components_unload;
    kca_hooks.option_key_down = ut_option_key_down_f;
    flt_plugin_host_install();
    // tv_swivel_import: Swivel 3D models open as figures, through the model-file reader and
    // the 'SMDL' model-import filter that registers before every other filter.
    sw_swivel_import_install();

    // tv_surfaces and tv_render: joint textures, materials and their pixmaps and the
    // render settings are stored records; renderers find their views through the view
    // framework; skin meshes become the renderer's face sets.
    pix_surfaces_install();
    rst_render_install();

    // tv_movies: the media library's importers register with the filters, and a joint
    // texture made from a movie shows the movie's picture of each played frame.
    qix_movies_install();
    drt_pixmap_frame_set_hook = qix_quicktime_pixmap_frame_set_f;

    // tv_playback, tv_dance_windows and tv_stage: the clocks' stored type and the engine;
    // the stage floor, the dance windows' protocol and shared commands; the stage, the
    // timeline, the control panel (which listens to the dances) and their commands. Each
    // playing view is the sink of its frames, so nothing more is installed for drawing
    // them. Stored types come before the views that keep them.
    da_playback_install();
    dw_dance_windows_install();
    sg_stage_install();
    // tv_walk_dialog: the walk command (over the stage's placeholder) and the walk's
    // status window and alerts.
    gtd_walk_dialog_install();
    // tv_scene_dialogs: the mirror command and its dialog.
    mrd_mirror_dialog_install();
    // tv_scene_dialogs: the texture dialog behind the floor and backdrop texture commands
    // of the camera window (tv_scene cannot reach it) and the texture command 180.
    ted_texture_dialog_install();
    psd_paste_special_dialog_install();
    snf_snap_to_figure_dialog_install();
    sew_skeleton_edit_window_install();
    // The joint map editor, which paste, walk, snap and group selections show.
    jmw_joint_map_editor_hooks_install();
    // tv_file_panels: the job window of kind 41, opened for a job document.
    jbw_job_window_install();
    // The window switcher's keys come before every window's own.
    atd_animation_tab_dialog_install();
    dtbw_data_browser_install();
    // The dance model asks the dance windows for a window's selection and redraws the
    // dancers' attributes after an edit through them.
    dn_hooks.window_selection_get = dn_dance_window_selection_get;
    de_hooks.dance_windows_attributes_update = dw_dance_windows_update_attributes;

    // tv_scene (the 3D animation views and the camera window): the render views reach
    // their renderers, the renderer choice and the camera window.
    acw_scene_install();
    // tv_stage_maker: command 32, the floor's dialog.
    smc_stage_maker_install();
    // A double click on a joint in a camera window opens the figure editor on the
    // picked dancer, which then shows the view's joint selection.
    amv_view_hooks.figure_enter = [](amv_animation_view_class* view) {
        const int32_t document = view->animation_get_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = view->dance_selection_get_f();
        if (!selection || dn_dance_selection_count_get_f(selection) < 1) return;
        if (dn_dance_enter_body_e(document, view->window_id_find_f(), selection, false, true)) return;
        const int32_t editor = dw_enter_body_view_window_find_f(
            document, dn_dance_selection_dancer_id_get_f(selection, 0), view->frame_get_f());
        if (few_figure_editor_window* w = few_figure_editor_window_get_f(editor))
            if (JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = view->joints_selection_get_f()) w->joints_selection_set(joints);
    };
    // A camera window is titled with the renderer its dance draws with.
    dn_hooks.window_renderer_name_get = [](int32_t window, char* out) {
        return ric_current_renderer_name_get_f(vw_view_window_document_id_get_f(window), out);
    };

    // tv_shell_commands: the File and Window menus' commands, the files of the launch
    // and of open requests, the application's dialogs, alerts and name, plug-in files
    // the user opens, and clones of windows.
    fc_shell_commands_install();

    // tv_movie_views: the video capture window's class and commands.
    vdw_video_windows_install();
    // tv_movie_views: the movie window's commands; a movie file opens in its window (or
    // brings it forward), and movie textures read the edits a window has not saved.
    qmw_movie_windows_install();
    // The pictures window of PICS files: its class, tables and commands; the file
    // dispatcher's PICS branch takes every file it sends (an error stays on the stack),
    // and the control panel follows the frame a pictures window shows.
    pi_pics_windows_install();
    fc_hooks.pics_file_open = [](const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only) {
        pi_pics_file_open(file, read_only);
        return true;
    };
    pi_hooks.control_panel_update = cp_control_panel_update;

    // tv_import_export: Export Again repeats a dance's last export; Export runs the
    // export dialog; Convert stays disabled until its dialog is installed. The preference
    // pages reach their panels' items through the dialog item functions; the preference
    // commands open the preferences dialog.
    ef_import_export_install();
    ef_hooks.movie_open = [](const FM_FILE_IDENTIFIER_TYPE* file) { return fc_open_e(file, 0); };
    ef_hooks.camera_render_settings_set = acw_animation_camera_window_render_settings_set;
    edc_hooks.render_settings_dialog_do = rrd_renderer_dialog_class::do_f;
    // tv_batch_conversion: Convert runs the convert dialog and the batch, with the native
    // dance output listed while the dialog runs.
    cvd_convert_install();
    // tv_scripts: script files opened from anywhere run through the interpreter, and the
    // "Script" export registers after the formats registered before it ("Movie").
    sco_scripts_install();
    // The built-in exports after "Movie" and "Script": "Gather Media Files", then
    // "Model Info".
    static void (*const with_script)() = flt_hooks.recorder_formats_register;
    flt_hooks.recorder_formats_register = [] {
        with_script();
        gmf_gather_media_files_export_filter_register();
        sif_skeleton_info_export_filter_register();
    };

    // tv_browsers: palette-menu documents show their menus, opened and saved documents go
    // to the first auto-add menu of their kind, start-up builds the folder menus, and the
    // new-palette-menu command makes one.
    pm_palette_menus_install();
    // The file browser: window kind 14, command 176, and the file opener's preview hooks.
    fbw_file_browser_install();

}
