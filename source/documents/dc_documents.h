// The document table: every document the program holds open (a dance, a stance
// palette, a palette menu, a figure, a job, the preferences, the resume file, a
// generic record document) is one of 80 slots, its id the slot index. Everything
// kind-specific is reached through a per-kind function table so that the table,
// opening, saving and disposing stay generic.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "fr_fraction.h"

constexpr int32_t DC_DOCUMENT_COUNT = 80;
constexpr int32_t DC_DOCUMENT_NONE = -1;
constexpr int32_t DC_DOCUMENT_FIND_FROM_START = -3;

enum : int16_t {
    DC_DOCUMENT_KIND_DANCE = 0,
    DC_DOCUMENT_KIND_STANCE_PALETTE = 1,
    DC_DOCUMENT_KIND_PALETTE_MENU = 2,
    DC_DOCUMENT_KIND_RESUME = 3,
    DC_DOCUMENT_KIND_PREFERENCES = 4,
    DC_DOCUMENT_KIND_SKELETON = 6,
    DC_DOCUMENT_KIND_GENERIC = 7,
    DC_DOCUMENT_KIND_JOB = 8,
};
constexpr int16_t DC_DOCUMENT_KIND_MAX = 8;

// Undo states.
enum : int16_t {
    DC_UNDO_STATE_UNDO = 0,
    DC_UNDO_STATE_REDO = 1,
    DC_UNDO_STATE_NONE = 2,
};

// Commands this module names (their texts and enabling belong to the menus).
enum : int16_t {
    DC_COMMAND_UNDO = 12,
    DC_COMMAND_REDO = 72,
    DC_COMMAND_CANT_UNDO = 73,
};

// Error numbers of the document error class.
enum : int32_t {
    DC_ERROR_TABLE_FULL = 1,
    DC_ERROR_NOT_USABLE = 2,
    DC_ERROR_NOT_OPEN = 3,
    DC_ERROR_NOT_MADE = 4,
    DC_ERROR_INTERRUPTED_SAVE = 5,
    DC_ERROR_KIND_UNKNOWN = 6,
};

typedef int32_t dt_stamp_type;

// One open document, in a movable handle owned by its table entry. It lives in
// memory only.
struct DC_DOCUMENT_TYPE {
    int16_t kind;
    int32_t id;
    uint8_t changed;
    uint8_t has_file;
    FM_FILE_IDENTIFIER_TYPE file_identifier;
    int32_t file_reference;     // -1: no open file
    dt_stamp_type last_command_stamp;
    int16_t last_command;
    int16_t undo_state;
    char** data;                // root record of the document's tree
    uint8_t view_changed;
    uint8_t remember_in_resume_file;
    char** undo_data;
    int32_t reference_count;
    uint8_t read_only;
};

struct DC_DOCUMENT_ENTRY_TYPE {
    int16_t document_id;
    DC_DOCUMENT_TYPE** document;   // null while the slot is free
};

extern DC_DOCUMENT_ENTRY_TYPE dc_document_directory[DC_DOCUMENT_COUNT];
extern const int16_t dc_document_file_kind_array[DC_DOCUMENT_KIND_MAX + 1];

// Per-kind functions, by id in the kind's table.
enum : int16_t {
    DC_FUNCTION_CREATE = 0,
    DC_FUNCTION_OPEN = 1,
    DC_FUNCTION_SAVE = 2,
    DC_FUNCTION_DISPOSE = 3,
    DC_FUNCTION_WINDOW_TITLE = 4,
    DC_FUNCTION_SIZE = 5,
    DC_FUNCTION_OPEN_WINDOWS = 6,
};
typedef void (*dc_create_function_type)(int32_t id);
// Open and save get the file positioned just after the 10-byte header and give
// the error flag; the caller also looks at the error stack.
typedef uint8_t (*dc_open_function_type)(int32_t id, int32_t file_reference);
typedef uint8_t (*dc_save_function_type)(int32_t id, int32_t file_reference);
typedef void (*dc_dispose_function_type)(int32_t id);
typedef void (*dc_window_title_function_type)(int32_t id, int32_t window_index, int16_t window_kind,
                                              const char* default_title, char* title_out);
typedef int32_t (*dc_size_function_type)(int32_t id);
typedef uint8_t (*dc_open_windows_function_type)(int32_t id);

// The kinds' function tables. The kinds whose owners sit above this module
// (dances, palettes, figures, jobs' windows) install their tables at start-up;
// a kind with no table has no data functions.
void dc_document_kind_functions_set(int16_t kind, const FN_TABLE_RECORD_TYPE* table);
fn_function_ptr_type dc_document_function_get_f(int16_t kind, int16_t function_id);

// Calls up to the menus and the window manager, installed by those subsystems.
// A null member is not installed: commands and windows then do nothing and the
// window lists are empty.
struct dc_hooks_type {
    // Marks command enabling for recomputation.
    void (*commands_enable_mark)();
    void (*command_enable_set)(int16_t command, uint8_t enable);
    // The name of a command into out (256 bytes); not installed: empty.
    void (*command_name_get)(int16_t command, char* out);
    void (*command_menu_text_set)(int16_t command, const char* text);
    // The windows of a document in slot order: their indexes and kinds, at most max.
    int32_t (*document_windows_get)(int32_t document_id, int32_t* window_indexes, int16_t* window_kinds,
                                    int32_t max);
    void (*window_title_set)(int32_t window_index, const char* title);
    // The documents of the visible windows front to back (windows without a
    // document skipped), of one window layer or of all (-1), at most max.
    int32_t (*visible_window_documents_get)(int16_t layer, int32_t* document_ids, int32_t max);
    // Shows the busy cursor until the next event.
    void (*watch_cursor_show)();
    // Sends a message to every window of a document (17: write your state into the
    // document's data before it is saved).
    void (*document_windows_broadcast)(int32_t document_id, int16_t message);
    // Brings the windows of a document forward.
    void (*document_select)(int32_t document_id);
    // Disposes every window of a document, or every view window at quit.
    void (*document_windows_dispose)(int32_t document_id);
    void (*all_windows_dispose)();
    // Offers a document just opened or saved to the palette menus.
    void (*palette_menu_auto_add)(int32_t document_id);
    // Shows a notice. Not installed: the text is logged.
    void (*alert_error_message)(const char* text);
    // Asks whether to save a changed document: 1 Save, 2 Cancel, 3 Don't Save,
    // 4 Save As; the alert choice picks the quitting or the closing wording.
    // Not installed: 2, so that nothing is lost without an answer.
    int16_t (*save_changes_alert)(uint8_t alert_choice, const char* document_name, const char* kind_name);
};
constexpr int16_t DC_WINDOW_MESSAGE_SAVE_DATA = 17;
extern dc_hooks_type dc_hooks;

// What the documents provide to the file layer below them: the open dialog for any
// file, with which the search for a moved file lets the user locate it by hand.
void dc_documents_install();

// Table and records.
void dc_initialize();
int32_t dc_document_allocate_f(int16_t kind);
DC_DOCUMENT_TYPE** dc_document_hndl_get_f(int32_t id);
int16_t dc_document_kind_get_f(int32_t id);
int16_t dc_document_kind_file_kind_get_f(int16_t kind);
int16_t dc_document_file_kind_get_f(int32_t id);
int32_t dc_document_file_format_get_f(int32_t id);
void dc_document_file_kind_set_e(int32_t id, int16_t file_kind);
void dc_document_kind_name_get(int32_t id, char* out);
char** dc_document_data_hndl_get_f(int32_t id);
void dc_document_data_hndl_set(int32_t id, char** data);
char** dc_document_undo_data_get_f(int32_t id);
void dc_document_undo_data_set(int32_t id, char** data);
int32_t dc_document_reference_add_f(int32_t id);
int32_t dc_document_reference_remove_f(int32_t id);
int32_t dc_document_reference_count_get_f(int32_t id);
void dc_document_remember_resume_file_set(int32_t id, uint8_t remember);
uint8_t dc_document_remember_resume_file_get_f(int32_t id);
uint32_t dc_document_time_opened_get_f(int32_t id);

// Change flags.
uint8_t dc_document_changed_get_f(int32_t id);
void dc_document_changed_set(int32_t id);
void dc_document_changed_clear(int32_t id);
uint8_t dc_document_changed_view_get_f(int32_t id);
uint8_t dc_document_changed_view_set(int32_t id);
void dc_document_changed_view_clear(int32_t id);

// Command stamps and undo.
dt_stamp_type dc_document_command_stamp_last_get_f(int32_t id);
dt_stamp_type dc_document_command_stamp_next_get_f(int32_t id);
void dc_document_undo_set(int32_t id, dt_stamp_type stamp);
void dc_document_undo_clear(int32_t id);
void dc_document_undo_state_set(int32_t id, int16_t state);
// For an unknown id: DC_UNDO_STATE_NONE.
int16_t dc_document_undo_state_get_f(int32_t id);
int16_t dc_document_command_get_f(int32_t id);
void dc_document_command_set(int32_t id, int16_t command);
void dc_document_undo_command_name_set(int16_t id);

// Finding documents.
int32_t dc_document_find_f(int32_t after_id, int16_t kind);
int32_t dc_top_document_find_f(int16_t kind);
int32_t dc_top_document_find_layer_f(int16_t kind, int16_t layer);
int32_t dc_document_find_by_file_idenitier_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
int32_t dc_document_find_any_by_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier);
uint8_t dc_document_file_identifier_get_f(int32_t id, FM_FILE_IDENTIFIER_TYPE* out);
uint8_t dc_document_file_is_template_f(const FM_FILE_IDENTIFIER_TYPE* identifier);

// Names and titles.
char* dc_document_name_get(int32_t id, char* out);
void dc_document_default_name_set(int32_t id, const char* name, uint8_t replace_extension);
void dc_document_window_titles_update_f(int32_t id);
// For an unknown id: 0.
int32_t dc_document_size_get_f(int32_t id);

// Frees a used slot's record (the caller has disposed its data) and empties the slot.
void dc_document_slot_free(int32_t id);

// ---- document files: opening and saving ----

// The 10-byte big-endian file header: reserved, kind (-2 while a save is under way),
// reserved, last command stamp.
constexpr int32_t DC_FILE_HEADER_SIZE = 10;
constexpr int16_t DC_FILE_KIND_SAVING = -2;
// Open modes.
enum : int16_t { DC_OPEN_READ_WRITE = 0, DC_OPEN_READ_ONLY = 1 };

int32_t dc_document_read_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode);
int32_t dc_document_open(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode);
int32_t dc_document_open_without_windows_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode);
int16_t dc_file_document_kind_get_f(const FM_FILE_IDENTIFIER_TYPE* file);
// The open, save, size and dispose functions of record-tree documents.
uint8_t dc_document_data_read_e(int32_t id, int32_t file_reference);
uint8_t dc_data_document_function_save_e(int32_t id, int32_t file_reference);
int32_t dc_data_document_function_size_get_f(int32_t id);
void dc_data_document_function_dispose(int32_t id);
uint8_t dc_document_save_existing_e(int32_t id);
uint8_t dc_document_save_as_file_e(int32_t id, const FM_FILE_IDENTIFIER_TYPE* file);
// Keeps a file of the program's own that cannot be read beside it as "<name>.damaged"
// (replacing an older one, so the newest is kept) and puts that name in `kept_name`;
// false, with the error pending, when its folder does not allow it.
bool dc_damaged_file_keep_f(const FM_FILE_IDENTIFIER_TYPE* file, char* kept_name, int32_t size);
// Says once, through the error stack, a start-up notice of text `text_id` with one
// string argument (none when null); what was pending before stays as it was.
void dc_start_notice(int32_t text_id, const char* argument);
void dc_document_save_to_file_e(int32_t id, const FM_FILE_IDENTIFIER_TYPE* file);
uint8_t dc_document_save_as_e(int32_t id);
uint8_t dc_document_save_e(int32_t id);
uint8_t dc_document_save_all_f(uint8_t only_check);

// ---- creating, closing and disposing ----

uint8_t dc_document_create_e(int16_t kind, int32_t* id);
int32_t dc_document_duplicate_f(int32_t id);
int32_t dc_document_dispose_f(int32_t id, uint8_t close_windows);
void dc_document_dispose(int32_t id);
uint8_t dc_document_save_changes_f(int32_t id, uint8_t alert_choice);
uint8_t dc_document_close_f(int32_t id, uint8_t alert_choice);
uint8_t dc_document_close_all_f(int16_t kind, uint8_t alert_choice);
uint8_t dc_document_close_all_except_top_f(int16_t kind, uint8_t alert_choice);

// Empties the table without disposing anything, forgets installed tables and hooks (tests).
void dc_test_reset();
