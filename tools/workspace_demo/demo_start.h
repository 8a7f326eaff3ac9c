// What every demo over the view framework starts with: errors, memory, the program's
// resources, the window registry and the view windows' hooks. TV_DEMO_RESOURCE_DIR
// names the resources the build installed. False when the resources cannot be opened.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "ctl_control_class.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "um_matrix.h"
#include "vw_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

inline bool demo_view_program_start()
{
    setenv("TERVALY_RESOURCE_DIR", TV_DEMO_RESOURCE_DIR, 0);
    em_error_mgr_initialize_e();
    mm_memory_mgr_initialize();
    if (rm_program_resource_files_open_e()) return false;
    en_system_version_apply(0x1058);
    en_appearance_version = 0x0110;
    en_active_set(1);
    um_initialize();
    wm_initialize();
    vw_initialize();
    vw_view_window_hooks_install();
    ctl_template_hooks_install();
    vwh_hooks.idle_count = [] { return int32_t(1); };
    return true;
}
