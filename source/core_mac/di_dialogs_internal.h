// The parts of the application dialogs that tests drive step by step: the linked
// fields of the height and frame-rate dialogs and the channels of the paste-special
// dialog, run on an open dialog.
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

// The palette-menu removal dialog, open: item 3 pops up `menu`, starting on its item 1.
void di_palette_menu_remove_open(dm_dialog_ref dialog, int16_t menu);
// One item hit; true when the dialog closes (any item but the pop-up).
bool di_palette_menu_remove_hit(dm_dialog_ref dialog, int16_t item);
int16_t di_palette_menu_remove_choice_get_f();

// The paste-special dialog: five channel boxes under an "all" box, and for the floor
// locations and the heights a placement pop-up (menu 36) with an offset field shown
// while the pop-up is on its second choice.
class di_paste_special_dialog_state {
public:
    di_paste_special_dialog_state(dm_dialog_ref dialog, const uint8_t flags[5], int16_t location_mode,
                                  int16_t altitude_mode, float location_value, float altitude_value, float minimum,
                                  float maximum);
    // One item hit; true when the dialog closes (OK with both offsets in range, or Cancel).
    bool hit(int16_t item);
    // A pop-up came back with `choice` (0: nothing chosen).
    void popup_chosen(int16_t item, int16_t choice);
    int16_t location_choice_get_f() const { return location_choice_; }
    int16_t altitude_choice_get_f() const { return altitude_choice_; }
    float location_value_get_f() const { return location_value_; }
    float altitude_value_get_f() const { return altitude_value_; }

private:
    void items_update();
    bool offsets_validate_f();

    dm_dialog_ref dialog_;
    int16_t location_choice_;
    int16_t altitude_choice_;
    float location_value_;
    float altitude_value_;
    float minimum_;
    float maximum_;
};
