// Helpers shared by the tests.
#pragma once

#include <string>

// Brings the program's globals back to a clean state: empty error stack, fresh
// memory manager with its reserve, no hooks, the core resource file open.
void tv_test_reset_program_state();

// A fresh private folder for one test's files.
std::string tv_test_temp_dir();

// The folder of the tests' sources (fixtures lie in <module>/data).
std::string tv_test_source_dir();
