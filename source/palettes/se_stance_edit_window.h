// The stance edit window (window kind 5): a palette shown the way a dance window shows a
// dance, as a strip of key-frame columns, one per stance id, each with its figure and
// its name below. It is a dance window whose one "dancer" is the palette's stance
// record, so the dance windows' selection, clipboard and undo commands work on it as
// they stand. A click in a name box edits the name; a double click on a stance opens
// the figure editor on it.
#pragma once

#include <cstdint>

#include "dwc_dance_window.h"
#include "gm_2d_types.h"

struct DW_DANCE_WINDOW_DATA_TYPE;

constexpr int16_t SE_ITEM_VIEW = 0;
constexpr int16_t SE_ITEM_KIND = 14;
constexpr int16_t SE_COLUMN_WIDTH = 65;
// The command recorded by a rename.
constexpr int16_t SE_COMMAND_RENAME = 76;

class se_stance_edit_window_class : public dwc_dance_window_class {
public:
    DW_DANCE_WINDOW_DATA_TYPE* dance_window_data_get_f() override { return data_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override;
    void update(unsigned char erase) override;

    DW_DANCE_WINDOW_DATA_TYPE* data_ = nullptr;
    // The view item's state.
    int16_t column_width_ = SE_COLUMN_WIDTH;
    int16_t row_height_ = 0;
    int16_t view_ = 0;
    int32_t name_edit_ = 0;       // text-edit record of the name being edited, 0 none
    int32_t edited_stance_ = -1;  // the id whose name is edited, -1 none
};

// Installs the class and tables of window kind 5 and item kind 14 and command 36.
void se_stance_edit_window_install();

// The name box of a stance id in the view item.
void se_stance_title_rect_get(ve_view_class* item, int32_t id, gm_2d_rect_type* rect);
// Whether the document has the stance's name; copied into `text` (40 bytes).
bool se_stance_edit_name_get_f(int32_t document, int32_t id, char* text);
// Renames the stance as one undoable command (76) when the name differs; returns the
// error flag.
bool se_stance_edit_name_set_e(int32_t document, int32_t window, int32_t id, const char* name);
// Commits the name being edited in the window (nothing when none is); the error flag.
bool se_stance_edit_name_set_from_text_edit_e(int32_t window);
// Command 36: opens (or brings forward) the palette's stance edit window.
uint8_t sn_command_function_edit_stance(int16_t command, intptr_t argument, int32_t document, char mode);
