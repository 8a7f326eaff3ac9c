// Start-up: the managers brought up in their fixed order, each step logged, and the
// program's run from main to the event loop. Steps that belong to subsystems above
// the shell run through in_hooks; a step nobody installed is skipped unlogged.
#include <cstdio>

#include "aeh_apple_events.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "fmh_file_hooks.h"
#include "dch_document_hooks.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "mn_menus.h"
#include "wm_window_mgr.h"
#include "obc_object.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "um_matrix.h"
#include "wdm_window_menu.h"
#include "wt_wait.h"

namespace {

// Shows a pending error; start-up goes on and the error stays pending.
void check()
{
    if (em_error_occurred_f()) em_error_display();
}

void step(void (*call)(), const char* log_line, bool checked)
{
    if (!call) return;
    call();
    if (log_line) em_log_printf("%s", log_line);
    if (checked) check();
}

} // namespace

void in_shell_hooks_install()
{
    dc_hooks.commands_enable_mark = cm_commands_enable_handle;
    dc_hooks.command_enable_set = cm_command_enable_set;
    dc_hooks.command_name_get = cm_command_name_get_f;
    dc_hooks.command_menu_text_set = cm_command_string_set;
    // A document opened again brings its windows to the front through the Window menu.
    dc_hooks.document_select = wdm_document_select;
    pf_hooks.program_exit = en_enviroment_exit;
    dtm_object_dispose_hook = obc_object_dispose;
    // The lower layers' menus go through the shell's menu module, not around it.
    fmh_hooks.menu_chop = mn_menu_chop;
    fmh_hooks.menu_item_append = mn_item_append;
    fmh_hooks.menu_item_enable_set = mn_item_enable_set;
    fmh_hooks.menu_item_icon_set = mn_item_icon_set;
    dch_hooks.menu_item_count_get = mn_menu_item_count_get_f;
    dch_hooks.menu_item_find = mn_menu_item_find_f;
    dch_hooks.menu_item_string_get = mn_item_string_get;
    // File formats and places show the program's colour icons, drawn by the graphics
    // manager; an icon record lives until the program ends, as the file layer keeps it.
    fmh_hooks.icon_get = [](int32_t id) -> void* { return gm_icon_get_f(id); };
    dch_hooks.icon_draw = [](void* icon, const gm_2d_rect_type* rect) {
        gm_2d_rect_type drawn = *rect;
        gm_icon_draw(icon, &drawn);
    };
}

bool in_initialize()
{
    em_error_mgr_initialize_e();
    em_log_printf("em_error_mgr_initialize_e");
    mm_memory_mgr_initialize();
    em_log_printf("mm_memory_mgr_initialize");
    cm_command_mgr_initialize();
    em_log_printf("cm_command_mgr_initialize");
    if (em_error_occurred_f()) {
        em_log_printf("EM_ERROR_OCCURRED: em_error_display");
        em_error_display();
    }
    em_log_printf(" em_error_display");
    in_shell_hooks_install();
    wm_initialize();
    em_log_printf("wm_initialize");

    mni_menus_initialize();
    em_log_printf("mni_menus_initialize");
    fr_fraction_math_init_e();
    em_log_printf("fr_fraction_math_init_e");
    check();
    step(in_hooks.window_manager_initialize, "wm_initialize", true);
    um_initialize();
    em_log_printf("um_initialize");
    check();
    step(in_hooks.view_windows_initialize, "vw_initialize", true);
    step(in_hooks.unit_body_initialize, "bd_body_initialize", true);
    dc_initialize();
    em_log_printf("dc_initialize");
    check();
    fp_file_path_initialize();
    em_log_printf("fp_file_path_initialize");
    aeh_apple_event_initailize_e();
    em_log_printf("aeh_apple_event_initailize_e");
    if (in_hooks.drag_initialize) {
        in_hooks.drag_initialize();
        em_log_printf("drg_drag_initialize_e");
        if (em_error_occurred_f()) {
            em_error_display();
            ex_exit(0);
            return true;
        }
    }
    wt_wait_initialize(0);
    em_log_printf("wt_wait_initialize");
    if (in_hooks.human_skeleton_get) {
        if (!in_hooks.human_skeleton_get()) {
            // Without the reference figure nothing can be posed: say why once, where the
            // user sees it and on the terminal, and end with a failure status.
            char message[256] = "";
            if (em_error_occurred_f()) em_error_message_get(message, sizeof message);
            std::fprintf(stderr, "tervaly: %s\n", message);
            em_error_display();
            en_exit_status_set(1);
            ex_exit(0);
            return true;
        }
        em_log_printf("hms_human_skeleton_get_f");
        if (em_error_occurred_f()) {
            em_error_display();
            em_error_reset();
        }
    }
    fm_file_kind_formats_register();
    em_log_printf("fm_file_kind_formats_register");
    step(in_hooks.components_register, "kca_components_register_e", false);
    step(in_hooks.filters_register, "flr_filters_register_e", false);
    step(in_hooks.folder_menus_append, "pm_palette_menu_named_directory_menu_append_f", false);
    in_startup_file_open();
    return em_error_occurred_f();
}

void in_startup_file_open()
{
    if (!in_hooks.file_open) return;
    char name[256];
    st_string_get_f(name, RSC_TEXT_STARTUP_FILE);
    FM_FILE_IDENTIFIER_TYPE file;
    en_application_file_identifier_get(&file);
    if (!name[0] || fmi_file_identifier_name_set_f(&file, name) != 0) {
        em_error_reset();
        return;
    }
    int16_t errors = em_error_count_get_f();
    in_hooks.file_open(&file, 0);
    em_error_count_set(errors);
}

void en_main_run()
{
    em_log_printf("*******************");
    em_log_printf("Start up");
    en_enviroment_initialize();
    in_initialize();
    if (en_exited_f()) return;
    em_log_printf(" in_initialize");
    pf_preferences_initialize_e();
    if (en_exited_f()) return;
    cm_command_do_f(EN_COMMAND_CONTROL_PANEL, 0, -1, CM_MODE_EXECUTE);
    cm_commands_enable_handle();
    gm_cursor_set(0, 0, 0);
    while (!en_exited_f()) {
        if (ev_event_handle_e(0)) em_error_display();
        em_error_reset();
    }
}
