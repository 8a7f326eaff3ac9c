// The toolbox library's one install: what its controls, text fields, scroll bars,
// colour menus and drag layer provide to the views, the shell and start-up below it.
#pragma once

// Installs every hook the toolbox answers. The push buttons, check boxes, radio buttons
// and static texts of templates come first, so that the text fields' maker passes on to
// them what is not a text field.
void tbx_toolbox_install();
