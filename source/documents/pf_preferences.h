// The preferences document (kind 4): one directory record holding the general
// preferences record, the recent places, and the records other modules store by
// their own kind. Read at start-up, written back in place when it is disposed at quit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "gm_2d_types.h"

#pragma pack(push, 2)
struct PF_PREFERENCES_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    gm_2d_rect_type control_panel_rect;
    int16_t close_animations_on_open_and_create;
    uint8_t stage;
    uint8_t timeline;
    uint8_t edit_body;
    uint8_t edit_palette;
    uint8_t palette_edit_body;
    uint8_t palettes_on_second_screen;
    uint8_t palettes_on_left_of_screen;
    uint8_t dont_sychronize_windows;
    uint8_t stop_at_last_frame;
    uint8_t continuous_play;
    uint8_t smear;
    uint8_t use_whole_screen;
    int32_t frame_rate;
    float tempo;
    double units;
};
#pragma pack(pop)
static_assert(sizeof(PF_PREFERENCES_TYPE) == 122);
static_assert(offsetof(PF_PREFERENCES_TYPE, close_animations_on_open_and_create) == 92);
static_assert(offsetof(PF_PREFERENCES_TYPE, frame_rate) == 106);
static_assert(offsetof(PF_PREFERENCES_TYPE, units) == 114);

constexpr int32_t PF_RECENT_PLACES_KIND = int32_t(fourcc("FBPR"));
constexpr int32_t PF_RECENT_PLACES_MAX = 26;
constexpr int32_t PF_DEFAULT_FRAME_RATE_VARIABLE = int32_t(fourcc("DNFR"));

// Calls up to the program's shell. Not installed: the preferences dialog is not
// shown, and a failure to make any preferences is left to the caller.
struct pf_hooks_type {
    // Runs the preferences dialog on the preferences directory with the given
    // title, for one filter kind or all (-1); the last flag is the dialog's own.
    void (*preferences_dialog_do)(DT_DATA_HEADER_TYPE_STRUCT** directory, const char* title, int32_t filter_kind,
                                  uint8_t last_flag);
    // Whether that dialog would list anything for one filter kind (the same flag);
    // not installed, it is taken to.
    bool (*preferences_dialog_has_pages)(int32_t filter_kind, uint8_t last_flag);
    // Ends the program after an error that leaves it without preferences.
    void (*program_exit)();
};
extern pf_hooks_type pf_hooks;

extern const FN_TABLE_RECORD_TYPE pf_preferences_document_function_table[];
void pf_preferences_document_create(int32_t id);
uint8_t pf_preferences_document_open(int32_t id, int32_t file_reference);
uint8_t pf_preferences_document_save(int32_t id, int32_t file_reference);
void pf_preferences_document_dispose(int32_t id);

uint8_t pf_preferences_initialize_e();
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_directory_hndl_get_f();
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_get_f(int32_t kind);
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_find_f(int32_t kind, int32_t id);
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_set_e(DT_DATA_HEADER_TYPE_STRUCT** record);
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_hndl_set_use_id_e(DT_DATA_HEADER_TYPE_STRUCT** record);
int32_t pf_preferences_data_set_f(int32_t kind, const void* block, int32_t length);
int32_t pf_preferences_data_get_f(int32_t kind, void* block, int32_t length);
DT_DATA_HEADER_TYPE_STRUCT** pf_preferences_recent_places_directory_hndl_get_or_create_f();
fp_file_path_hndl pf_preferences_recent_place_add_f(const FM_FILE_IDENTIFIER_TYPE* file);
fp_file_path_hndl pf_preferences_recent_file_and_parent_add_f(const FM_FILE_IDENTIFIER_TYPE* file);
double pf_preferences_units_get_f();
char* pf_preferences_units_name_get_f(char* out);
uint8_t pf_preferences_command_function_dialog(int16_t command, int32_t, int32_t, char mode);

// Hands the record store the field tables of the preferences records (called by
// dc_initialize at start-up).
void pf_preferences_types_register();

void pf_test_reset();
