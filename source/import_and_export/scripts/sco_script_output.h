// The script export: a built-in export format ("Script", '.scp') that writes a dance as a
// command script which, run again, makes an empty dance, sets its frame rate, adds one
// figure per dancer and sets every location, altitude, facing and joint-orientation key
// of the exported frames. Lines end with a carriage return and numbers are written in
// the C locale whatever the user's, so the script reads back the same everywhere.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t SCO_FORMAT_SCRIPT = int32_t(fourcc(".scp"));
constexpr int16_t SCO_ICON_SCRIPT = 415;
// The export command, whose name titles the status window.
constexpr int16_t SCO_COMMAND_EXPORT = 92;
// The text of a name or path that cannot be an item (it holds a comma or a line end).
constexpr int32_t SCO_TEXT_ITEM_REFUSED = 15300;

// The format's filter: 1 for the panel's initialisation, 0 for its item hits, 0 for the
// dimension items (hidden), 1 for the in-between items (hidden), the export's result for
// selector 6, 5 (not handled) for anything else.
int32_t sco_script_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                   void* a7, void* a8);
int32_t sco_script_dialog_initialize_f();
int32_t sco_script_dialog_item_hit_f();

// Writes the document as a script into the file, replacing it: 0 when written, non-zero
// with the error pending otherwise (what was written so far stays).
int16_t sco_script_output_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT** options, int32_t document_id,
                               FM_FILE_IDENTIFIER_TYPE* file);

// The figure lines of every dancer, and of one; each returns whether an error is pending.
bool sco_figures_define_e(int32_t file, int32_t document_id);
bool sco_figure_define_e(int32_t file, DT_DATA_HEADER_TYPE_STRUCT** dancer);
// The key lines of every dancer over the frames start to end (both included).
bool sco_tracks_write_e(int32_t file, int32_t document_id, int32_t start, int32_t end);

// Registers the format with the built-in export formats (after those registered before).
void sco_script_output_register();
// Installs the interpreter and the export: script files run when opened, and the export
// format registers with the built-in ones at start-up, after those already chained.
void sco_scripts_install();
