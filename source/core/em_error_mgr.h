// The error stack: every failure in the program is pushed here as a record
// (code, class, level, whether the user is shown it, message); nothing throws.
// Callers ask em_error_occurred_f after each step. Also the start-up log,
// the debug output switches and the tracing hooks.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "tv_types.h"

// Memory-only records (never stored), so they keep their natural alignment.
struct EM_ERROR_STACK_TYPE {
    int32_t code;
    int16_t error_class;
    int16_t level;
    uint8_t show_user;
    uint8_t seen;
    char message[200];
};

struct ET_ERROR_ITEM_TYPE {
    int32_t code;
    int16_t expert_index;  // -3: the entry whose number is the item's code; -2: no message
    int16_t user_index;
    int16_t level;         // -2 marks the end item, which is also the default
    uint8_t show_user;
};

// A class's optional message function: fills the message itself. The level and the
// show flag are passed by reference; 100 means the function leaves the value open.
typedef void (*et_message_function_type)(int32_t code, int16_t error_class, char* message,
                                         int16_t size, int16_t* level, uint8_t* show,
                                         va_list arguments);

struct ET_ERROR_CLASS_ENTRY_TYPE {
    const ET_ERROR_ITEM_TYPE* items;
    int16_t string_list;  // expert wording; the user wording is the list after it
    et_message_function_type message_function;
};

constexpr int EM_STACK_SIZE = 10;
constexpr int EM_CLASS_COUNT = 14;
constexpr int16_t EM_KEEP = 100;  // "leave the table's value" in the override forms

// Error classes.
enum : int16_t {
    EM_CLASS_PLATFORM = 0,
    EM_CLASS_UNIX = 1,
    EM_CLASS_C = 2,
    EM_CLASS_ERROR_MGR = 3,
    EM_CLASS_MEMORY_MGR = 4,
    EM_CLASS_FILE_MGR = 5,
    EM_CLASS_RESOURCE_MGR = 6,
    EM_CLASS_DIALOG_MGR = 7,
    EM_CLASS_GRAPHIC_MGR = 8,
    EM_CLASS_DOCUMENT = 9,
    EM_CLASS_WINDOW_MGR = 10,
    EM_CLASS_VIEW_WINDOW = 11,
    EM_CLASS_VIEW_ITEM = 12,
    EM_CLASS_SKELETON = 13,
};

// Error-manager codes (classes 3 and 5).
enum : int32_t {
    EM_ERROR_INTERNAL = 1,
    EM_ERROR_BAD_CLASS = 2,
    EM_ERROR_LOG_FILE = 3,
    EM_ERROR_USER_CANCELLED = 4,
};

// The stack and its state.
extern EM_ERROR_STACK_TYPE em_error_stack[EM_STACK_SIZE];
extern int16_t em_number_of_errors;
extern int16_t em_error_action_number;
extern char em_error_action_object_str[256];
extern char em_log_file_name[100];
extern char em_log_port_name[100];
extern uint8_t em_call_debug_string;

// Settings owned by start-up and the debug menu, read here.
extern int16_t en_user_level;   // 1 expert wording, otherwise user wording
extern int16_t en_debug;
extern uint8_t en_log_file_flag;

// The class directory.
extern const ET_ERROR_CLASS_ENTRY_TYPE et_error_table_directory[EM_CLASS_COUNT];

// Reporting. The variable arguments are the printf arguments of the message format
// taken from the class's string list. (The design's short and byte parameters that
// stand before "..." are passed as int, which is what a variadic call promotes them to.)
void em_error_report(int32_t code, int error_class, ...);
void em_error_report_array(int32_t code, int16_t error_class, va_list arguments);
void em_error_report_override(int32_t code, int16_t error_class, int16_t expert_index,
                              int16_t user_index, int16_t level, int show, ...);
void em_error_report_override_array(int32_t code, int16_t error_class, int16_t expert_index,
                                    int16_t user_index, int16_t level, uint8_t show,
                                    va_list arguments);
void em_error_report_with_string(const char* format, ...) TV_PRINTF(1, 2);
void em_error_report_with_indexed_string(int32_t index, int list, ...);
void em_error_report_with_string_resource(int32_t id, ...);
void em_error_str_set(int16_t list, int16_t index, va_list arguments);
void em_error_str_set_array(int16_t list, int16_t index, va_list arguments);

// Queries and changes.
bool em_error_occurred_f();
int16_t em_error_count_get_f();
void em_error_count_set(int16_t count);
bool em_error_first_get(int32_t* code, int16_t* error_class, int16_t* level);
bool em_error_get(int32_t* code, int16_t* error_class, int16_t* level);
int16_t em_error_level_get_f();
void em_error_level_set(int16_t level);
bool em_error_show_user_get();
void em_error_show_user_set(uint8_t show);
bool em_user_cancelled_f();
char* em_error_message_get(char* destination, int16_t length);
void em_error_action_set(int16_t action);
void em_error_action_object_set(const char* name);
void em_error_reset();
int16_t em_error_display();
int32_t em_stack_space_check();
bool em_error_mgr_initialize_e();

// Fills a record from the class table as every report does (no push).
void em_error_record_fill(EM_ERROR_STACK_TYPE* record, int32_t code, int16_t error_class,
                          int16_t expert_index, int16_t user_index, int16_t level, uint8_t show,
                          va_list arguments);

// Logging and debug output.
void em_log_printf(const char* format, ...) TV_PRINTF(1, 2);
void em_debug_printf(const char* format, ...) TV_PRINTF(1, 2);
int16_t em_debug_error_display(const char* text, int32_t code, int error_class, ...);

// Where the start-up log and the debug log file live (the user's state folder).
const char* em_log_folder_get();

// Tracing hooks.
extern uint8_t scaf_traceflag;
extern int32_t g_scaf_print_action;
void scaf_debug_alert(char* text);
void scaf_debug_print(const char* format, ...) TV_PRINTF(1, 2);
void scaf_print_assert_string(char* condition, int32_t line, char* file, char* text);
void scaf_print_trace_string(const char* a, const char* b);
bool scaf_assert_action_f(char* text, int32_t value);
void scaf_set_print_action(int32_t action);

class scaf_trace_class {
public:
    explicit scaf_trace_class(const char* name);
    virtual ~scaf_trace_class();
private:
    const char* name_;
};

// Saves the error count and restores it on leaving a scope, so that the failures
// of an optional step are forgotten while those reported before it stay.
class em_error_count_guard {
public:
    em_error_count_guard() : count_(em_error_count_get_f()) {}
    ~em_error_count_guard() { em_error_count_set(count_); }
    em_error_count_guard(const em_error_count_guard&) = delete;
    em_error_count_guard& operator=(const em_error_count_guard&) = delete;
private:
    int16_t count_;
};

// Sets the whole error stack aside for a step that must start from an empty stack
// and puts it back on leaving the scope: what the step reports is forgotten and can
// never take the place of what was reported before it.
class em_error_stack_aside {
public:
    em_error_stack_aside();
    ~em_error_stack_aside();
    em_error_stack_aside(const em_error_stack_aside&) = delete;
    em_error_stack_aside& operator=(const em_error_stack_aside&) = delete;
private:
    EM_ERROR_STACK_TYPE saved_[EM_STACK_SIZE];
    char object_[256];
    int16_t count_;
    int16_t action_;
};

// Clean program state for tests: empty stack, default settings, log closed.
void em_test_reset();
