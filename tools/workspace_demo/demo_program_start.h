// What the demos of the whole program start with: the program's start-up as it runs it
// (wiring, environment, managers, preferences), without the first commands of its event
// loop, in a shown workspace and without questions to the user. TV_DEMO_RESOURCE_DIR
// and TV_DEMO_FIGURES_DIR name what the build installed. False when the program ended
// during start-up.
#pragma once

#include <cstdlib>

#include "em_error_mgr.h"
#include "en_environment.h"
#include "pf_preferences.h"
#include "pl_window.h"
#include "pw_program_wiring.h"

inline bool demo_program_start(int argc, char** argv)
{
    setenv("TERVALY_RESOURCE_DIR", TV_DEMO_RESOURCE_DIR, 0);
    setenv("TERVALY_FIGURES_DIR", TV_DEMO_FIGURES_DIR, 0);
    pl::start(argc, argv);
    pl::workspace_show();
    en_interaction_with_user_flag_set(0);
    pw_program_wiring_install();
    en_enviroment_initialize();
    in_initialize();
    if (en_exited_f()) return false;
    pf_preferences_initialize_e();
    em_error_reset();
    return true;
}
