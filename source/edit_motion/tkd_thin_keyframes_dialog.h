// The key-frame thinning command of the time-line window and its small dialog, which asks
// for the step N: every N-th key frame of each selected dancer's range stays.
#pragma once

#include <cstdint>

#include "dic_dialog.h"

constexpr int16_t TKD_DIALOG_TEMPLATE = 3950;
constexpr int16_t TKD_WINDOW_KIND = 24;
constexpr int16_t TKD_ITEM_STEP = 3;
// The step field's label, which also names it in the alert that refuses a step below 1.
constexpr int16_t TKD_ITEM_STEP_LABEL = 4;

class tkd_thin_keyframes_dialog_class : public dft_dialog_from_template_class {
public:
    ~tkd_thin_keyframes_dialog_class() override;

    // Runs the dialog with `step` in the field; on OK the field's value is stored back.
    // True only when OK ended it; false on Cancel or when it could not be opened.
    static bool do_f(int32_t* step);

    // Opens the dialog (the window index, -1 on failure) without running it.
    int32_t thin_keyframes_dialog_init_e(int32_t step);
    int32_t step_get_f() const { return step_; }

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    // A step below 1 would never advance: it is refused with the too-small alert.
    bool item_values_validate_f() override;
    bool item_values_store_f() override;
    void items_enable_handle() {}

private:
    int32_t step_ = 1;
};

// Command 173: 0 (may it run?) answers 1; 1 runs it, answering 1 when the dance was
// thinned and 0 otherwise; 2 and more answer 255.
uint8_t kft_command_function_keyframe_thin_f(int16_t command, intptr_t data, int32_t window, char mode);

// Binds command 173 by name.
void kft_keyframe_thin_commands_install();
