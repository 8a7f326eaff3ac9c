// The program's entry. The window layer sees the command line first (Qt takes its own
// options out of it); a second start hands its files to the running program and
// ends; otherwise the program starts up and runs its event loop until the quit
// command ends it inside ex_exit.
#include <cstdio>
#include <string>

#include "en_environment.h"
#include "pl_window.h"
#include "vw_view_window.h"

int main(int argc, char** argv)
{
    // Without a display Qt would abort with a message about reinstalling the program.
    if (!pl::display_available(argc, argv)) {
        std::fprintf(stderr, "tervaly: no display; run under a desktop, Xvfb, or QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }
    pl::start(argc, argv);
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
    en_main_run();
    return 0;
}
