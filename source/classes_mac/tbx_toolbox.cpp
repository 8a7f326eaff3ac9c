#include "tbx_toolbox.h"

#include "cmc_color_menu.h"
#include "ctl_control_class.h"
#include "drg_drag.h"
#include "en_environment.h"
#include "sc_scroll_bar.h"
#include "tev_text_edit_view.h"

void tbx_toolbox_install()
{
    ctl_template_hooks_install();
    tev_template_hooks_install();
    tev_edit_command_hooks_install();
    sc_scroll_bar_hooks_install();
    // Menus 16, 17 and 24 are colour grids and menu 14 the line widths.
    cmc_grid_menu_hooks_install();
    // Drops from the file manager and between windows reach the views once start-up has
    // brought the drag layer up.
    in_hooks.drag_initialize = drg_drag_initialize_e;
}
