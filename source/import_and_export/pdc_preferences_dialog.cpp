/*
 * Opens a modal dialog that lists filter formats beside their option panels, working on the
 * directory it is given or else on the preferences. Control runs from do_f, which checks the
 * directory, through preferences_dialog_init_e, which opens the base dialog, adds the list entries
 * and selects one, to the modal loop and disposal. The list must be complete before the default
 * selection is made. pdc_preferences_dialog_install reaches do_f through hooks, so the callers of
 * those hooks need not know this class.
 */
#include "pdc_preferences_dialog.h"

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fpc_filter_panel.h"
#include "dch_document_hooks.h"
#include "pf_preferences.h"
#include "pff_preference_filters.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vw_view_window.h"

namespace {

// The window kind of the format options and preferences dialogs.
constexpr int16_t kPreferencesWindowKind = 38;

// Whether (kind, format) is registered.
bool filter_registered(int32_t kind, int32_t format)
{
    return flt_filter_format_data_hndl_get_f(kind, format) != nullptr;
}

} // namespace

pdc_preferences_dialog_class::~pdc_preferences_dialog_class() = default;

int32_t pdc_preferences_dialog_class::preferences_dialog_init_e(
    DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t kind, int32_t format, int32_t selected_kind,
    int32_t selected_format, int32_t document, const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value,
    const char* title, uint8_t panel_formats_only)
{
    // The buffer is declared outside the branch because title may point into it until
    // filter_dialog_init_e has been called.
    char default_title[ST_STRING_SIZE] = "";
    if (!title) {
        cm_command_name_get_f(PDC_COMMAND_PREFERENCES, default_title);
        title = default_title;
    }
    if (!directory) directory = pf_preferences_directory_hndl_get_f();
    const int32_t index = filter_dialog_init_e(kPreferencesWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title,
                                               RSC_DIALOG_PREFERENCES, directory, PDC_ITEM_LIST, PDC_ITEM_PANEL,
                                               PDC_ITEM_DEFAULTS, panel_formats_only, document, file, user_value);
    if (index == -1) return -1;
    if (!selected_format && file) selected_format = ffr_file_format_get_f(file);
    if (kind) {
        if (format) format_add(kind, format);
        else kind_add(kind);
        // With a single kind listed, a selected format can only belong to it, so the caller's
        // selected_kind is overruled. Without a selected format the caller's value stands.
        if (selected_format) selected_kind = kind;
    } else {
        // The preference pages head the list; the plug-ins that failed to load have
        // their own command and are never listed here.
        kind_add(PFF_FILTER_KIND_PREFERENCES);
        // The first kind that has the selected format registered wins: the preference pages are
        // tried here, then the others in registry order. A selected_kind that is already set, by
        // the caller or by an earlier match, is never replaced.
        if (selected_format && !selected_kind && filter_registered(PFF_FILTER_KIND_PREFERENCES, selected_format))
            selected_kind = PFF_FILTER_KIND_PREFERENCES;
        DT_DATA_DIRECTORY_TYPE_STRUCT** kinds = flt_filter_kind_directory_hndl_get_f();
        for (int32_t i = 0; i < dt_data_element_count_get_f(kinds); ++i) {
            const int32_t each = dt_data_kind_get_f(dt_data_element_hndl_get_f(kinds, i));
            // The preference kind was added before the loop, so without this test it would be
            // listed twice.
            if (each == FLT_FILTER_KIND_LOAD_FAILED || each == PFF_FILTER_KIND_PREFERENCES) continue;
            kind_add(each);
            if (selected_format && !selected_kind && filter_registered(each, selected_format)) selected_kind = each;
        }
    }
    format_list_default_select_f(selected_kind, selected_format);
    // The first panel has grown the dialog: it is centred again at its full size.
    center_on_screen();
    return index;
}

int32_t pdc_preferences_dialog_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t kind, int32_t format,
                                           int32_t selected_kind, int32_t selected_format, int32_t document,
                                           const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value,
                                           const char* title, uint8_t panel_formats_only)
{
    if (!directory) directory = pf_preferences_directory_hndl_get_f();
    // The directory is settled before the dialog is allocated, so this failure has nothing to take
    // down.
    if (!directory) {
        em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return 0;
    }
    auto* dialog = new pdc_preferences_dialog_class;
    // A dialog that could not be opened has already been taken down.
    if (dialog->preferences_dialog_init_e(directory, kind, format, selected_kind, selected_format, document, file,
                                          user_value, title, panel_formats_only) == -1)
        return 0;
    // An error can be pending although a window index came back. The dialog is then open and has
    // to be disposed of here, unlike after -1.
    if (em_error_occurred_f()) {
        dialog->dispose();
        return 0;
    }
    const int32_t result = dialog->modal_handle_f();
    dialog->dispose();
    return result;
}

void pdc_preferences_dialog_install()
{
    // The windows page names its boxes after the window kinds they open.
    dch_hooks.window_kind_name_get = [](int16_t kind, char* out) { vw_view_window_kind_name_get_f(kind, out); };
    // Kind 0 is what makes the dialog list everything, so a negative filter kind is turned into 0.
    // The modal result is dropped.
    pf_hooks.preferences_dialog_do = [](DT_DATA_HEADER_TYPE_STRUCT** directory, const char* title,
                                        int32_t filter_kind, uint8_t panel_formats_only) {
        pdc_preferences_dialog_class::do_f(directory, filter_kind < 0 ? 0 : filter_kind, 0, 0, 0,
                                           DC_DOCUMENT_NONE, nullptr, 0, title, panel_formats_only);
    };
    // Counts under the same panel_formats_only flag that the dialog takes.
    pf_hooks.preferences_dialog_has_pages = [](int32_t filter_kind, uint8_t panel_formats_only) {
        return ftl_filter_kind_shown_count_get_f(filter_kind, panel_formats_only) > 0;
    };
}
