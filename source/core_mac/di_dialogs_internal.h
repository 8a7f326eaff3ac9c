// The parts of the application dialogs that tests drive step by step: the linked
// fields of the height and frame-rate dialogs, run on an open dialog.
#pragma once

#include <cstdint>

#include "dm_dialog_mgr.h"

// The application's name (string 18009) into out (256 bytes).
void apl_name_get(char* out);
// The workspace came forward: a notification of an error was seen.
void di_notification_seen();
// Quits at once without a save question: changed documents are not written.
void di_quit_without_questions();

class di_height_dialog_state {
public:
    di_height_dialog_state(dm_dialog_ref dialog, float height, float default_height, double units,
                           uint8_t percent_only);
    // A field was typed in: the other one follows it.
    void typed(int16_t item);
    // OK: the height field within units x 0.001 .. units x 1000; false keeps the dialog open.
    bool ok_f();
    float accepted_get_f() const { return accepted_; }

private:
    dm_dialog_ref dialog_;
    float default_height_;
    double units_;
    float accepted_;  // display units
};

class di_frame_rate_dialog_state {
public:
    di_frame_rate_dialog_state(dm_dialog_ref dialog, int32_t rate, int32_t frames);
    // One item hit; true when the dialog closes (OK after a valid last field, or Cancel).
    bool hit(int16_t item);
    int32_t rate_get_f() const { return rate_; }

private:
    void fields_write();
    bool field_validate(int16_t item);

    dm_dialog_ref dialog_;
    int32_t rate_;
    int32_t frames_;
    int16_t previous_ = 3;
    bool valid_ = true;
};
