// The preferences dialog: a format dialog on the preferences (or on another directory
// given to it) whose list holds the preference pages and the formats of the other
// filter kinds, each with its option panel. What a filter keeps here serves as the
// default of its options wherever it is used without options of its own.
#pragma once

#include <cstdint>

#include "fdc_filter_dialog.h"

// Where the items of the preferences dialog are.
constexpr int16_t PDC_ITEM_LIST = 3;
constexpr int16_t PDC_ITEM_DEFAULTS = 4;
constexpr int16_t PDC_ITEM_PANEL = 5;
// The command whose name is the dialog's title when none is given.
constexpr int16_t PDC_COMMAND_PREFERENCES = 111;

class pdc_preferences_dialog_class : public fdc_filter_dialog_class {
public:
    ~pdc_preferences_dialog_class() override;

    // Opens the dialog and fills its list (below); the window index, -1 on failure.
    int32_t preferences_dialog_init_e(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t kind, int32_t format,
                                      int32_t selected_kind, int32_t selected_format, int32_t document,
                                      const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value, const char* title,
                                      uint8_t panel_formats_only);

    // Runs the dialog; every argument may be 0 or null. A null directory is the
    // preferences, a null title the name of the Preferences command. Kind 0 lists the
    // preference pages and then every other kind the registry holds except the plug-ins
    // that failed to load; another kind lists its formats (only `format` when given).
    // A file given without a selected format selects the file's format. The modal
    // result, 0 when the dialog could not be opened.
    static int32_t do_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t kind, int32_t format, int32_t selected_kind,
                        int32_t selected_format, int32_t document, const FM_FILE_IDENTIFIER_TYPE* file,
                        int32_t user_value, const char* title, uint8_t panel_formats_only);
};

// Makes the preference commands open this dialog (start-up).
void pdc_preferences_dialog_install();
