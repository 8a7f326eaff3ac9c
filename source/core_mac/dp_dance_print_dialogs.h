// The page setup of a dance: the paper and margins through the desktop's page-setup
// dialog, and the dance's own print options (notes and their lines, the views of the
// figures) in the program's page-setup dialog around it.
#pragma once

#include <cstdint>

#include "dm_dialog_mgr.h"
#include "dt_data.h"

// The page-setup dialog and the item number of its first print option.
constexpr int16_t DP_DIALOG_PAGE_SETUP = 1350;
constexpr int16_t DP_ITEM_PAPER = 3;
constexpr int16_t DP_ITEM_FIRST_OPTION = 4;
constexpr int16_t DP_COMMAND_PAGE_SETUP = 8;

// Runs the page setup of the document's print record; OK stores the options and the
// page format, Cancel leaves the record as it was. Answers 1.
uint8_t dp_dance_print_dialog_page_set_up_f(int32_t document);
// The options of the dialog into the print record: show_notes = the first option,
// note_lines = the number in first + 2 when it reads as one, view bit (i - 4) for each
// first + i (i = 4 to 7) that is on.
void dp_items_get(dm_dialog_ref dialog, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t first);
// The options of the print record into the dialog: a view of 0 shows the first view on;
// the notes' lines show only while the notes are on.
void dp_items_set(dm_dialog_ref dialog, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t first);
// Command 8 of a dance: the page setup; the dance is marked changed when it was accepted.
uint8_t dp_command_function_page_setup(int16_t command, intptr_t parameter, int32_t target, char mode);
