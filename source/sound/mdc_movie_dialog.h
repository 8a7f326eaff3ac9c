// Choosing a dance's soundtrack: a movie or sound file, a MIDI file, or a track of the
// audio CD in the drive. The choice is stored in the dance's soundtrack parameters
// (the kind-2 parameter directory of its clock record). A dance that has a soundtrack
// shows it in the chooser dialog first, with the file's folders and, for a CD track,
// the disc's two labels; a newly chosen CD track asks for those labels.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "dt_data.h"
#include "fm_files.h"

class pmc_popup_menu_control;

constexpr int32_t MDC_FORMAT_MIDI = int32_t(fourcc("Midi"));
constexpr int32_t MDC_FORMAT_CD_TRACK = int32_t(fourcc("trak"));
constexpr int32_t MDC_FORMAT_CD_VOLUME = int32_t(fourcc("CDRM"));

constexpr int16_t MDC_CHOOSER_TEMPLATE = 3300;
constexpr int16_t MDC_LABEL_TEMPLATE = 3253;
constexpr int32_t MDC_TEXT_CHOOSER_TITLE = 17026;
// Entry 0: the title of the dialogs about an audio CD.
constexpr int16_t MDC_LIST_CD = 3260;

// The chooser's items.
enum : int16_t {
    MDC_ITEM_LOCATE = 4,
    MDC_ITEM_CHOOSE = 5,
    MDC_ITEM_FILE_MENU = 6,
    MDC_ITEM_LABEL_1 = 7,
    MDC_ITEM_LABEL_2 = 8,
    MDC_ITEM_LABEL_1_CAPTION = 9,
    MDC_ITEM_LABEL_2_CAPTION = 10,
};
// The label dialog's two fields.
enum : int16_t {
    MDC_LABEL_ITEM_1 = 3,
    MDC_LABEL_ITEM_2 = 4,
};

// The CD labels record in the soundtrack parameters: a kind-1 child without elements.
constexpr int32_t MDC_CD_LABELS_KIND = 1;
constexpr int32_t MDC_CD_LABEL_SIZE = 50;

class mdc_movie_dialog_choose_class : public dtd_data_dialog_class {
public:
    // Asks for a soundtrack, or shows the current one in the chooser, and stores the
    // choice in the parameters; true when one was chosen (and, for a new CD track, its
    // labels given). Nothing changes otherwise; a missing drive or disc is said on the
    // error stack.
    static bool do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode, int32_t file_format);

    // Opens the chooser on the parameters without running it (the window index, -1 on
    // failure).
    int32_t choose_dialog_init_e(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode, int32_t file_format);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override { return true; }
    bool item_values_validate_f() override { return true; }
    virtual void items_enable_handle() {}

    // Asks for another soundtrack (in CD mode a track of the disc) and shows it; true
    // when one was chosen.
    bool movie_choose_f();
    // The soundtrack path of the edited parameters, null when there is none.
    DT_DATA_HEADER_TYPE_STRUCT** file_path_get_f() const;
    pmc_popup_menu_control* file_menu_get_f() const { return file_menu_; }

private:
    bool cd_mode_ = false;
    int32_t file_format_ = 0;
    pmc_popup_menu_control* file_menu_ = nullptr;
};

class mdc_movie_dialog_label_class : public dtd_data_dialog_class {
public:
    // Asks for the two labels of the chosen CD track; true when OK closed the dialog
    // (the labels then stored in the parameters' CD labels record).
    static bool do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters);

    // Opens the dialog on the parameters without running it (the window index, -1 on
    // failure).
    int32_t label_dialog_init_e(DT_DATA_HEADER_TYPE_STRUCT** parameters);

    void create_e() override;
    bool item_values_store_f() override;

    // The CD labels record of the edited parameters, appended when missing.
    DT_DATA_HEADER_TYPE_STRUCT** cd_param_hndl_get_f();
};

// Asks for a file of the format ('Midi': MIDI files; otherwise movies and sounds) and
// stores it as the soundtrack path; true when one was chosen.
bool mdc_movie_choose_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, int32_t file_format);
// The audio CD in the drive as a folder identifier; false without a drive holding one.
bool mdc_find_cd_f(FM_FILE_IDENTIFIER_TYPE* out);
// Whether the path record names an audio CD track.
bool mdc_cd_track_is_f(DT_DATA_HEADER_TYPE_STRUCT** path);
// The path that stands for track `number` of the disc in `device`.
void mdc_cd_track_path_get(const char* device, int32_t number, char* out, int32_t size);

// The CD labels record of the parameters, null when there is none.
DT_DATA_HEADER_TYPE_STRUCT** mdc_cd_labels_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters);
// A CD labels record's two labels (each at most 50 bytes and a terminator); false when
// the record is none or too short to hold them.
bool mdc_cd_labels_read_f(DT_DATA_HEADER_TYPE_STRUCT** labels, char* label_1, char* label_2);
