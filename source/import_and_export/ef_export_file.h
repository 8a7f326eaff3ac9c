// Exporting a dance: the Export command (92), which fills the export options, runs the
// export dialog and hands the dance either to a recorder (movie and image formats) or
// to the output filter of the chosen format; Export Again (262), which repeats the
// last export of the dance to the same file without dialogs; and Convert (273), which
// runs the batch conversion of a folder of animation files.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int16_t EF_COMMAND_EXPORT = 92;
constexpr int16_t EF_COMMAND_EXPORT_AGAIN = 262;
constexpr int16_t EF_COMMAND_CONVERT = 273;
// The filter kind of output filters, and of the movie and image-sequence recorders.
constexpr int32_t EF_FILTER_KIND_OUTPUT = 1;
constexpr int32_t EF_FILTER_KIND_RECORDER = int32_t(fourcc("IRC "));
constexpr int32_t EF_FORMAT_MOVIE = int32_t(fourcc("MooV"));
constexpr int32_t EF_FORMAT_NATIVE = int32_t(fourcc("DAN2"));
// What an output filter is sent to write the document, and the question whether the
// host should ask the user for the destination file first.
constexpr int32_t EF_SELECTOR_OUTPUT = 6;
constexpr int32_t EF_SELECTOR_SAVE_FILE_QUERY = int32_t(fourcc("FLTQ"));
// Window kinds that draw the dance as pictures.
constexpr int16_t EF_WINDOW_KIND_STAGE = 2, EF_WINDOW_KIND_CAMERA = 15;
// Answers of ef_export_image_file_f.
enum : int32_t { EF_RECORDING_STARTED = 0, EF_NOT_A_FRAME_FORMAT = 1, EF_RECORDING_FAILED = 4 };

class ef_export_file_class;

// Starts a recorded export of the document in the window: the recorder of the options'
// format is made, bound to the file and opened, and the window plays the options' range
// into it on the recording clock (one tick a recorded frame, in-betweens + 1 ticks a
// dance frame). 0 when the recorder is playing the range, 1 when the format is neither a
// movie nor an image format (the caller then exports data), 4 on failure (error
// pending; nothing is playing). A dance already playing in one of its windows is not
// recorded (the error says so).
int32_t ef_export_image_file_f(int32_t document, int32_t window, const FM_FILE_IDENTIFIER_TYPE* file,
                               DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// The recorder of a frame format, new (zero-filled): the movie recorder for 'MooV', the
// image-sequence recorder for a built-in image-sequence format, the filter-image
// recorder for any other format registered under kind 'IRC ' (a plug-in's or a
// component's); null for other formats.
ef_export_file_class* ef_export_recorder_create_f(int32_t format);
// Hands the document to the output filter of the options' format (selector 6: word 1
// the directory, 2 the document id, 3 the file, 8 the format): the low byte of its
// answer; 1 when no output filter of that format is registered.
int32_t ef_export_file_f(int32_t document, int32_t window, const FM_FILE_IDENTIFIER_TYPE* file,
                         DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// Whether the format records the dance as pictures: the movie format or a format of a
// movie or image-sequence recorder.
bool ef_export_format_is_frame_format_f(int32_t format);
// The frame rate a recording plays at: 3600 / (in-betweens + 1) frames per minute, so
// that every dance frame lasts in-betweens + 1 ticks of the recording clock.
int32_t ef_export_recording_frame_rate_get_f(int16_t inbetween_frames);
// Sets a recording play (its `head` a playback record) to the range start..end, the end
// included, with the in-betweens; the recording clock moves one tick a recorded frame.
void ef_export_recording_range_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t start, int32_t end,
                                   int16_t inbetween_frames);
// The destination name the export proposes for the document in the options' format
// (out: 256 bytes): the name the user last typed for the same format, else the
// document's name with the format's default extension, else with the format code.
void ef_export_file_name_propose(int32_t document, int32_t remembered_format,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char* out);

// The command functions (mode 0 asks, 1 runs, anything else answers 255).
uint8_t ef_export_file_command_function(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t ef_export_file_command_function_export_again(int16_t command, intptr_t parameter, int32_t document,
                                                     char mode);
uint8_t ef_export_file_convert_command_function(int16_t command, intptr_t parameter, int32_t document, char mode);

// The dialogs and the batch engine the commands reach, each through one call. While
// one is not installed its command stays disabled (mode 0 answers 0) and running it
// does what the note says.
struct ef_hooks_type {
    // The export dialog on the dance's options; frame formats are offered only when
    // `offer_frame_formats`. True when the user confirmed. Not installed: cancelled.
    bool (*export_dialog_do)(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** directory, bool offer_frame_formats);
    // The convert dialog on the conversion settings ('CNVF'), offering the front
    // dance's file when given; true when confirmed. Not installed: cancelled.
    bool (*convert_dialog_do)(const FM_FILE_IDENTIFIER_TYPE* front_file, DT_DATA_DIRECTORY_TYPE_STRUCT** settings);
    // The batch conversion of the source (a folder or a file) into the destination
    // folder. Not installed: nothing is converted.
    int32_t (*convert_directory_files)(const FM_FILE_IDENTIFIER_TYPE* source, int32_t source_format,
                                       const FM_FILE_IDENTIFIER_TYPE* destination, int32_t destination_format,
                                       DT_DATA_DIRECTORY_TYPE_STRUCT** settings, bool include_subfolders,
                                       const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE* mapping_model);
    // Lists the program's own dance format as a destination while the convert dialog
    // runs (it is unregistered again afterwards). Not installed: not listed.
    void (*native_output_filter_register)();
    // Opens a finished movie in the program when the options ask for it. Not installed:
    // the movie is only written.
    bool (*movie_open)(const FM_FILE_IDENTIFIER_TYPE* file);
    // Hands a camera window the render settings an export records it with. Not
    // installed: the window draws with its own settings.
    void (*camera_render_settings_set)(int32_t window, DT_DATA_DIRECTORY_TYPE_STRUCT** settings);
};
extern ef_hooks_type ef_hooks;

// Installs the three command functions in the command tables and hands the options'
// byte-order table over (start-up).
void ef_export_commands_install();
// The movie format (with a media layer) and the image-sequence formats, one per image
// type the platform writes; start-up's filter registration calls it.
void ef_recorder_formats_register();
// Import and export's start-up: the export commands and dialog, the preference pages'
// item functions and the preferences dialog.
void ef_import_export_install();
// Forgets Export Again's remembered menu text and the hooks (tests).
void ef_test_reset();
