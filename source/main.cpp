// The program's entry. The window layer sees the command line first (Qt takes its own
// options out of it); a second start hands its files to the running program and
// ends; otherwise the program starts up and runs its event loop until the quit
// command ends it inside ex_exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "en_environment.h"
#include "ogl_wnd.h"
#include "pl_window.h"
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
