// Code libraries: shared objects opened from the plug-ins and renderers folders,
// functions found in them by name, and the C library's functions by name. Underneath
// are dlopen, dlsym and dlclose. Only a shared object whose real path lies inside one of
// those two folders is ever opened: no other path, and no search path of the system,
// reaches dlopen.
#pragma once

#include <cstdint>
#include <string>

namespace pl {

// Answers, the old platform's codes for the same failures.
enum : int16_t {
    LIBRARY_OK = 0,
    LIBRARY_NOT_FOUND = -43,              // the file is not there
    LIBRARY_NEEDS_MISSING = -2804,        // a library it needs cannot be found or opened
    LIBRARY_UNKNOWN_FORMAT = -2806,       // not a shared object
    LIBRARY_MISSING_FUNCTIONS = -2807,    // it calls functions that no loaded library has
    LIBRARY_NO_MEMORY = -2809,
    LIBRARY_OTHER_PROCESSOR = -2823,      // built for another processor or word size
    LIBRARY_OUTSIDE_FOLDER = -5000,       // not inside the plug-ins or renderers folder: refused
};

// The outcome of a call: code 0, or a code above with the system's own text.
struct library_status {
    int16_t code = LIBRARY_OK;
    std::string text;
    bool ok() const { return code == LIBRARY_OK; }
};

// An open shared object; owned by this layer, given back with library_close.
struct library;

// The plug-ins folder: "plug-ins" beside the program.
std::string plugins_dir();

// The renderers folder: "renderers" beside the program, where component containers of
// renderers lie.
std::string renderers_dir();

// Whether an existing file or folder lies inside the plug-ins or the renderers folder
// once every link in its path is followed (a link inside a folder that leads out of
// both does not).
// -43 when it does not exist, -5000 when it lies elsewhere.
library_status library_place_check(const std::string& path);

// Opens a shared object inside the plug-ins or renderers folder and binds all its references at
// once, so that a missing function is reported here rather than on a later call.
// Null with the status on failure; nothing is opened for a path outside the folder.
// The path is resolved once and the file found there is the one loaded: a link or a
// swapped folder put in its way afterwards is refused, never followed. Opening one
// file twice gives two handles on one loaded copy.
library* library_open(const std::string& path, library_status& status);

// The address of an exported function or variable, null when there is none.
void* library_symbol(library* handle, const char* name);

// Releases the handle; the code is unmapped when no other handle holds it. Null is ignored.
void library_close(library* handle);

// A function of the C library by name, null when it has none. The C library is the
// system library every program here is linked with; nothing is loaded to answer.
void* system_function_get(const char* name);

// Tests: points the plug-ins or renderers folder elsewhere; an empty path restores the
// default.
void plugins_dir_set_for_tests(const std::string& path);
void renderers_dir_set_for_tests(const std::string& path);
// Tests: called by library_open between the check of the resolved path and its
// opening, so a test can change the file system there; null removes it.
void library_checked_hook_set_for_tests(void (*hook)(const std::string& real_path));

} // namespace pl
