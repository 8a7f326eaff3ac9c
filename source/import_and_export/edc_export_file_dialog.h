// The export dialog: the user picks the format a dance is exported to and sets the
// export options that go with it (frame range, picture size, in-between frames, which of
// the dance's render settings are used) beside the chosen format's own option panel. It
// is a format dialog editing the dance's export-options directory in place; Cancel puts
// the directory back as it was.
#pragma once

#include <cstdint>

#include "efo_export_file_options.h"
#include "fdc_filter_dialog.h"

// The items of the export dialog's template.
enum : int16_t {
    EDC_ITEM_FORMATS = 4,
    EDC_ITEM_ALL_FRAMES = 5,
    EDC_ITEM_FRAME_RANGE = 6,
    EDC_ITEM_FIRST_FRAME = 7,
    EDC_ITEM_LAST_FRAME = 9,
    EDC_ITEM_INBETWEENS_LABEL = 10,
    EDC_ITEM_INBETWEENS = 11,
    EDC_ITEM_DIMENSIONS_FIRST = 12,
    EDC_ITEM_HEIGHT = 13,
    EDC_ITEM_WIDTH = 15,
    EDC_ITEM_SCREEN_SIZE = 16,
    EDC_ITEM_WINDOW_SIZE = 17,
    EDC_ITEM_CUSTOM_SIZE = 18,
    EDC_ITEM_USE_EXPORT_SETTINGS = 19,
    EDC_ITEM_RENDER_SETTINGS = 20,
    EDC_ITEM_DIMENSIONS_BORDER = 21,
    EDC_ITEM_FRAMES_BORDER = 22,
    EDC_ITEM_PANEL = 23,
};
// The most in-between frames the dialog accepts.
constexpr int32_t EDC_INBETWEENS_MAX = 300;
// The filter kind of the image-sequence and movie recorders, and the movie format.
constexpr int32_t EDC_FILTER_KIND_IMAGE_RECORDER = int32_t(fourcc("IRC "));
constexpr int32_t EDC_FORMAT_MOVIE = int32_t(fourcc("MooV"));
// Asked of a format's filter: whether the export uses a frame range (5, not handled, is yes).
constexpr int32_t EDC_SELECTOR_FRAME_RANGE_SHOWN = int32_t(fourcc("FLFR"));

class edc_export_file_dialog_class : public fdc_filter_dialog_class {
public:
    ~edc_export_file_dialog_class() override;

    // Runs the dialog on the dance's export-options directory; movie and image-sequence
    // formats are offered only with `offer_frame_formats`. True when the user confirmed.
    static bool do_f(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** directory, bool offer_frame_formats);

    // Opens the dialog for the document (the window index, -1 on failure) and fills its
    // format list; what do_f runs before its modal loop.
    int32_t export_dialog_init_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                 bool offer_frame_formats);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    bool item_values_validate_f() override;
    void format_change() override;

    // The options record (kind 35) of the directory being edited; null when it has none.
    efo_options_hndl export_file_options_hndl_get_f();
    // Whether the selected format exports a range of frames; false with none selected.
    bool frame_range_visable_f();
    void frame_range_show();
    void frame_range_hide();
    void dimensions_show();
    void dimensions_hide();
    void demension_buttons_set(efo_options_hndl options);

private:
    // Asks the selected format's filter, loaded for the call; `fallback` when it cannot.
    int32_t selected_filter_ask_f(int32_t selector, void* options, int32_t fallback);
    bool use_export_settings_get_f();

    uint8_t offer_frame_formats_ = 0;
    int32_t export_document_ = -1;
};

// What the export dialog reaches above itself. Not installed: the render settings
// button stays disabled.
struct edc_hooks_type {
    // The render settings dialog on a dance's settings; true when confirmed.
    bool (*render_settings_dialog_do)(DT_DATA_DIRECTORY_TYPE_STRUCT** settings, int32_t document);
};
extern edc_hooks_type edc_hooks;

// Makes the export command run this dialog (start-up).
void edc_export_dialog_install();
