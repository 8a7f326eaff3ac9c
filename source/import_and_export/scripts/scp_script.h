// Command scripts: plain text files of lines, each a command word or a numbered command's
// name followed by comma-separated items, run against the front dance through the same
// services the user interface uses. The words, the joint-selection words and the error
// texts are string lists of the resources; words and command names are always looked up
// in the English module, so a script runs the same whatever the user's language.
//
// A script never loads code: its open line refuses plug-ins and other shared objects
// (the user's own open registers those of the plug-ins folder), then goes through the
// one open dispatcher. Its commands run with the confirmation
// flag cleared, but the questions that guard unsaved changes and files that would be
// replaced do not consult that flag, so they are still asked.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "sjv_joints_values.h"

// String lists: the command words, the joint-selection words, the error texts; and the
// error alert (its item 1 stops the script).
constexpr int16_t SCP_LIST_WORDS = 2960;
constexpr int16_t SCP_LIST_SELECTION_WORDS = 2961;
constexpr int16_t SCP_LIST_ERRORS = 2950;
constexpr int16_t SCP_ALERT_ERROR = 2950;

// Entries of the word list.
enum : int16_t {
    SCP_WORD_COMMENT = 0,
    SCP_WORD_SHAPE = 1,
    SCP_WORD_LOCATION = 2,
    SCP_WORD_ALTITUDE = 3,
    SCP_WORD_FACING = 4,
    SCP_WORD_OPEN = 5,
    SCP_WORD_SELECT_JOINT = 6,
    SCP_WORD_ORIENTATION = 7,
    SCP_WORD_ADD_DANCER = 8,
    SCP_WORD_NEW_FIGURE = 9,
    SCP_WORD_FRAME_RATE = 10,
    SCP_WORD_EMPTY_DANCE = 11,
    SCP_WORD_ROTATE = 12,
    SCP_WORD_ANGLES = 13,
    SCP_WORD_COUNT = 14,
};

// Error ids: entries of the error list.
enum : int32_t {
    SCP_ERROR_NONE = 0,
    SCP_ERROR_DANCER_NOT_ADDED = 1,
    SCP_ERROR_UNKNOWN_COMMAND = 2,
    SCP_ERROR_NO_DANCE = 3,
    SCP_ERROR_NO_DANCER = 4,
    SCP_ERROR_BAD_FRAME = 5,
    SCP_ERROR_BAD_FIRST_NUMBER = 6,
    SCP_ERROR_BAD_SECOND_NUMBER = 7,
    SCP_ERROR_LINE_TOO_LONG = 8,
    SCP_ERROR_BAD_ANGLE = 9,
    SCP_ERROR_NO_STANCE = 10,
    SCP_ERROR_STACK_LOW = 11,
    SCP_ERROR_NO_JOINT = 12,
    SCP_ERROR_NOT_A_STANCE_SOURCE = 13,
    SCP_ERROR_NO_JOINT_MAP = 14,
    SCP_ERROR_BAD_FRAME_RATE = 15,
    SCP_ERROR_BAD_ORIENTATION = 16,
    SCP_ERROR_NO_FIGURE = 17,
};

// The error posted for an open line naming a plug-in or other code (the file's name).
constexpr int32_t SCP_TEXT_CODE_REFUSED = 15301;

// The longest line and item a script holds; a longer line is refused, never cut.
constexpr int32_t SCP_LINE_MAX = 255;
// Opening a file from a script needs this much stack: it bounds scripts that open scripts.
// The room is what the open and, at the deepest level, the error alert that reports the
// refusal need: a dialog of the toolkit takes far more than a few kilobytes.
constexpr int32_t SCP_OPEN_STACK_MIN = 512 * 1024;
// The commands a script runs by number.
constexpr int16_t SCP_COMMAND_NEW_DANCE = 1;
constexpr int16_t SCP_COMMAND_OPEN = 2;
constexpr int16_t SCP_COMMAND_DANCER_DELETE = 50;
constexpr int16_t SCP_COMMAND_DANCER_ADD = 131;
// Numbered commands a line may name.
constexpr int16_t SCP_COMMAND_LAST = 281;

// The error state, one for the whole program.
extern int32_t scp_error_id;
extern char scp_error_line[SCP_LINE_MAX + 1];
extern char scp_error_item[SCP_LINE_MAX + 1];

// Runs a script file: 1 when the file cannot be opened or an error is pending afterwards,
// otherwise the last line's result (0 when the script ran to its end).
int16_t scp_script_file_do(FM_FILE_IDENTIFIER_TYPE* file);
// Runs a script text ending at its first NUL; the last line's result.
int32_t scp_script_do_f(const char* text);
// Runs one line against the dance document (-1 for none); an error id.
int32_t scp_line_do_f(int32_t document_id, const char* line);

// Command handlers; each returns an error id.
int32_t scp_open_do_f(const char* line);
int32_t scp_new_figure_do_f(int32_t document_id, const char* line);
int32_t scp_frame_rate_do_f(int32_t document_id, const char* line);
int32_t scp_rotate_do_f(int32_t document_id, const char* line);
int32_t scp_shape_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_location_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_altitude_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_facing_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_orientation_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_angles_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* line, int32_t stamp);
int32_t scp_select_joint_do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* line);

// Item `index` of the line, trimmed (out: SCP_LINE_MAX + 1 bytes); empty when missing.
void scp_item_get(const char* line, int32_t index, char* out);
// Whether the item is a whole decimal number, read in the C locale whatever the user's;
// a bad item is recorded as the error item.
bool scp_double_get_f(const char* line, int32_t item_index, double* out);
// Whether the item is a non-empty path naming a file: a POSIX path, or an old
// colon-separated one.
bool scp_file_identifier_get_f(const char* line, int32_t item_index, FM_FILE_IDENTIFIER_TYPE* out);
// 0 for X, 1 for Y, 2 for Z (either case), -1 for any other character.
int16_t scp_char_to_axis(char c);

// The dancer of the dance document that a dancer item names (its name ignoring case,
// else its position), or null.
DT_DATA_HEADER_TYPE_STRUCT** scp_dancer_find_f(int32_t document, const char* item);
// The dancer's joint selection, made with every joint selected when it has none; null
// when it cannot be made.
DT_DATA_HEADER_TYPE_STRUCT** scp_dancer_joints_selection_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// The stance of a stance source (a listed palette's file name, or a path) as a pose the
// caller owns, or null with the error id set (or an error pending).
SJV_JOINTS_VALUES_TYPE_STRUCT** scp_joints_values_get_f(const char* stance_source, const char* stance);

// The error state's setters (texts cut to SCP_LINE_MAX bytes).
void scp_script_error_report_id(int32_t id);
void scp_script_error_report_line(const char* line);
void scp_script_error_report_item(const char* item);
// Shows the recorded error and empties the item and line; true when the script stops.
bool scp_script_error_display_f(const char* script, bool unused);

// Installs the reader of script files into the open dispatcher.
void scp_scripts_install();
// Back to the start state (tests).
void scp_test_reset();
