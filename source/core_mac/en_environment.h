// The program's outermost frame: the environment set-up that runs before anything
// else, the fixed start-up sequence that brings every manager up, the documents
// opened at launch, the environment queries the rest of the program asks, and the
// one orderly way out.
#pragma once

#include <cstdint>

#include "em_error_mgr.h"
#include "fm_files.h"
#include "vr_version.h"

// The environment, written by en_enviroment_initialize and read everywhere.
// en_mac_system_version lives with the version records (vr_version.h).
extern int32_t en_quick_time_version;
extern int32_t en_appearance_version;
extern uint8_t en_mac_apple_events;
extern uint8_t en_mac_multi_finder;
extern uint8_t en_has_color;
extern uint8_t en_active;
extern uint8_t en_interaction_with_user_flag;
// en_debug, en_user_level and en_log_file_flag live with the error manager, which reads them.
extern float en_dialog_item_scale_x;
extern float en_dialog_item_scale_y;
extern FM_FILE_IDENTIFIER_TYPE en_application_file_identifier;
extern FM_FILE_IDENTIFIER_TYPE en_resume_file_identifier;

// The system version this program reports: the newest-system paths apply.
constexpr int16_t EN_SYSTEM_VERSION = 0x1058;
constexpr int16_t EN_COMMAND_QUIT = 11;
constexpr int16_t EN_COMMAND_CONTROL_PANEL = 52;

// Takes a system version: the dialog item scales (1.25 x 1.1 above 0x0FFF), and
// whether the program runs on it at all (not at 0x040F or below).
bool en_system_version_apply(int16_t version);

// The steps of start-up and launch that need subsystems above the shell. Each is
// installed by its subsystem; a step whose call is not installed is skipped (and
// its log line not written), since the program has nothing to bring up there.
struct in_hooks_type {
    void (*window_manager_initialize)();   // "wm_initialize"
    void (*view_windows_initialize)();     // "vw_initialize"
    void (*unit_body_initialize)();        // "bd_body_initialize"
    void (*drag_initialize)();             // "drg_drag_initialize_e"; an error ends start-up
    // The reference human skeleton; false when there is none, which ends start-up.
    uint8_t (*human_skeleton_get)();       // "hms_human_skeleton_get_f"
    void (*components_register)();        // "kca_components_register_e"
    void (*components_unload)();
    void (*filters_register)();            // "flr_filters_register_e"
    void (*folder_menus_append)();         // "pm_palette_menu_named_directory_menu_append_f"
    // Opens any file through the open-any-file dispatcher (read_only 1: documents open
    // read-only); whether an error is pending.
    bool (*file_open)(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only);
    // The system ends the program: quit at once, asking nothing, writing no unsaved
    // document. Not installed: the quit command runs.
    void (*terminate)();
    // Files dropped from the file manager on a platform window at a local point. Not
    // installed, or answering false (no view window there): the files are opened.
    bool (*files_drop)(int32_t platform_window, const char* const* files, int32_t count, int16_t h, int16_t v);
};
extern in_hooks_type in_hooks;

// What the shell provides to the layers below it (commands, menus and icons to the
// documents and the file layer, the program's exit, the object store's disposal). The
// program's wiring calls it; in_initialize calls it again, which changes nothing.
void in_shell_hooks_install();

// Start-up, in the order main calls them.
void en_enviroment_initialize();
bool in_initialize();
void in_startup_file_open();
// Called once per launch by the first open-application or open-documents request
// (unless Shift is held). Answers whether an error is pending.
bool en_enviroment_default_files_open();

// The whole program: start-up, then the event loop until ex_exit ends it. The
// program ends inside ex_exit; this returns only when a test's exit hook took the exit.
void en_main_run();

// An open request from the system (the event's request): 'oapp' and the first 'odoc'
// open the documents of the launch (unless Shift is held); 'odoc' opens its files in
// order (writable, else read-only; a file that opens neither way ends the request);
// 'pdoc' opens and prints them (dances are closed again); 'quit' runs the quit
// command; 'term' quits without questions. Answers whether an error is pending.
bool en_open_request_handle_e(uint32_t kind, const char* const* files, int32_t count);

// Queries.
void en_application_file_identifier_get(FM_FILE_IDENTIFIER_TYPE* out);
void en_active_set(uint8_t flag);
// Told when the program comes to the front (1) or goes to the background (0); none: nothing.
extern void (*en_active_change_hook)(uint8_t active);
bool en_active_get_f();
uint8_t en_interaction_with_user_flag_get_f();
void en_interaction_with_user_flag_set(uint8_t flag);
bool en_interaction_with_user_allowed_f();

// Standard folders by their four-char type; whether found. Types with a place on
// this system: 'docs' documents, 'desk' desktop, 'pref' preferences, 'temp' temporary.
bool en_directory_find_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, uint32_t type);
bool en_directory_find_or_create_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, uint32_t type);
bool en_directory_find_file_identifier_f(FM_FILE_IDENTIFIER_TYPE* file, uint32_t type);
bool en_directory_recent_servers_get_f(FM_FILE_IDENTIFIER_TYPE* file);
bool en_directory_recent_documents_get_f(FM_FILE_IDENTIFIER_TYPE* file);
bool en_directory_documents_get_f(FM_FILE_IDENTIFIER_TYPE* file);
bool en_directory_favorites_get_f(FM_FILE_IDENTIFIER_TYPE* file);
bool en_directory_desktop_get_f(FM_FILE_IDENTIFIER_TYPE* file);

// Reads a whole file into an 'icns' resource of the current resource file: true when
// the file does not open (nothing done) or the resource was added; false on failure.
bool en_icon_resource_build(const FM_FILE_IDENTIFIER_TYPE* file, int16_t id, const char* name);
// Command 281: builds icon resource 426 "Recent Items" from "RecentItemsIcon.icns"
// into "Icons.rsrc", both in the application folder.
uint8_t en_command_icon_resources_build_f(int16_t command, intptr_t parameter, int32_t target, char mode);

// Quit (command 11): ex_exit(1).
uint8_t fc_command_function_quit(int16_t command, intptr_t parameter, int32_t target, char mode);

// The way out. ask 1: the user's quit, which a Cancel in a save question stops (and
// ex_exit returns); ask 0: the exit after a start-up failure, which nothing stops.
void ex_exit(uint8_t ask);
// Stops the media framework, restores the menu bar and leaves the process with the
// status set below (0 unless start-up failed).
void en_enviroment_exit();
// The process's exit status: 1 after a start-up that could not finish.
void en_exit_status_set(int status);
int en_exit_status_get_f();

// Tests: when installed, en_enviroment_exit calls it instead of leaving the process,
// marks the program as exited and returns.
extern void (*en_exit_hook)();
bool en_exited_f();
// Back to the start values; hooks forgotten (tests).
void en_test_reset();
