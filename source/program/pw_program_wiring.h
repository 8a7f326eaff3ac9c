// The program's start-up wiring: every library installs what it provides into the hooks
// of the libraries below it, once, in the order start-up brings the layers up. The
// program calls it before start-up; the wiring test runs the very same function and
// checks that no hook a feature calls was left empty.
#pragma once

void pw_program_wiring_install();
