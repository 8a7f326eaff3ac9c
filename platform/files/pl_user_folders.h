// Where the program's files live on Linux: read-only data beside the program,
// what it writes in the user's XDG folders.
#pragma once

#include <string>

namespace pl {

// The folder of the running program (from /proc/self/exe).
std::string program_dir();

// The program's read-only resource folder: $TERVALY_RESOURCE_DIR when set, else
// "resources" beside the program, else share/tervaly/resources under the install prefix.
std::string resource_dir();

// $XDG_CONFIG_HOME/tervaly (preferences, resume file); created, private to the user.
std::string user_config_dir();

// $XDG_STATE_HOME/tervaly (start-up log, debug log); created, private to the user.
std::string user_state_dir();

// $XDG_DATA_HOME/tervaly (the user's own figures and the shared skeleton-info file);
// not created here: its users make what they need inside it and report a failure.
std::string user_data_dir();

} // namespace pl
