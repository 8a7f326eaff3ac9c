// The status and progress window of long operations: a small window with a progress
// bar, up to four lines of text and an optional Cancel button, run through one global
// interface. Mode 1 shows windows, mode 0 is silent, mode 2 is silent but a waiting
// click or key stops the operation. The windows nest; the user's cancel reaches the
// operation through the error stack (code 4 of class 3), and every setter answers
// whether an error is pending.
#pragma once

#include <cstdint>

#include "vwc_view_window.h"

// Template items.
enum : int16_t {
    STW_ITEM_CANCEL = 1,
    STW_ITEM_ACTION_OBJECT_NAME = 2,
    STW_ITEM_ACTION_NAME = 3,
    STW_ITEM_PROGRESS = 4,
    STW_ITEM_JOB_TYPE_NAME = 5,
    STW_ITEM_JOB_OBJECT_NAME = 6,
};
constexpr int16_t STW_TEMPLATE_ID = 3200;
// Event handling from a status window runs only after more than this many ticks.
constexpr uint32_t STW_EVENT_TICKS = 20;

class stw_status_window_class : public vwc_view_window_class {
public:
    // Opens the window from template 3200, sized to its items and centred; true (the
    // window disposed) on failure.
    bool status_window_init_e(const char* title, uint8_t cancel_allowed);

    void create_e() override;
    uint8_t item_create_f(int16_t item) override;
    void color_setup() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;

    // One pass of the event loop when more than 20 ticks passed since the last; whether
    // an error is pending.
    bool events_handle_e();
    void last_event_handling_set(uint32_t ticks) { last_event_handling_ = ticks; }

    stw_status_window_class* previous_get_f() const { return previous_; }
    void previous_set(stw_status_window_class* previous) { previous_ = previous; }

private:
    uint8_t cancel_allowed_ = 0;
    stw_status_window_class* previous_ = nullptr;
    uint32_t last_event_handling_ = 0;
};

extern int32_t stw_status_mode;
extern stw_status_window_class* stw_status_window_obj;

void stw_status_mode_set(int16_t mode);
void stw_status_mode_reset();
// 0 when a window was opened, 1 otherwise.
uint8_t stw_status_initialize_e(const char* title, uint8_t cancel_allowed);
void stw_status_end();
bool stw_status_job_type_name_set_e(const char* text);
bool stw_status_job_object_name_set_e(const char* text);
bool stw_status_action_name_set_e(const char* text);
// A null text changes nothing.
bool stw_status_action_object_name_set_e(const char* text);
bool stw_status_range_change_e(int32_t minimum, int32_t maximum);
bool stw_status_max_increment_e(int32_t amount);
bool stw_status_progress_update_e(int32_t value);
bool stw_status_progress_increment_e(int32_t amount);
bool stw_status_command_execute_e(int16_t command);
int32_t stw_status_command_execute_with_command_line_e(int16_t command, const char* command_line);
// In mode 2: a waiting click or key (left in the queue) reports the user's cancel.
void stw_stop_on_user_events();

// Back to the start state (tests): no window, mode 1.
void stw_test_reset();
