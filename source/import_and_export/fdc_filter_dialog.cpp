/*
 * Shows the option panel of one import or export format and swaps it when another is chosen. A row
 * selected in the list arrives through format_change, a dialog without a list calls format_set,
 * and both end in format_set_given_hndl, which stores the record in filter_ and builds the panel
 * from it. The panel and the defaults button work on the same globals, so deleting stored options
 * must be followed by initializing the panel again. The dialog has to be initialized before a
 * format is set, and dispose takes the panel down before the base class goes.
 */
#include "fdc_filter_dialog.h"

#include <cstring>

#include "bdv_border_view.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fpc_filter_panel.h"
#include "gm_2d.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "vw_view_window.h"

namespace {

// The panel's title: the list row's text, at most 256 bytes with the terminator.
constexpr int32_t kTitleSize = 257;
// The window kind of the options dialog of one filter.
constexpr int16_t kFilterOptionsWindowKind = 38;

} // namespace

// Frees nothing itself, since the members are plain pointers and numbers; the panel is taken down
// in dispose.
fdc_filter_dialog_class::~fdc_filter_dialog_class() = default;

int32_t fdc_filter_dialog_class::filter_dialog_init_e(int16_t kind, int16_t window_definition, const char* title,
                                                      int16_t template_id, DT_DATA_HEADER_TYPE_STRUCT** globals,
                                                      int16_t list_item, int16_t panel_item, int16_t defaults_item,
                                                      uint8_t panel_formats_only, int32_t document,
                                                      const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value)
{
    // The ids must be in place before data_dialog_init_e opens the template, because item_create_f
    // compares each item with them. An id of -1 means the dialog lacks that item. Only the file
    // pointer is kept, so the identifier must outlive the dialog.
    list_item_ = list_item;
    panel_item_ = panel_item;
    defaults_item_ = defaults_item;
    panel_formats_only_ = panel_formats_only;
    document_ = document;
    file_ = file;
    user_value_ = user_value;
    kind_word_ = 1;
    return data_dialog_init_e(kind, window_definition, title, template_id, globals);
}

void fdc_filter_dialog_class::dispose()
{
    // The panel and border are looked up and erased through this dialog, so they must go while it
    // is still whole.
    format_clear();
    dtd_data_dialog_class::dispose();
}

uint8_t fdc_filter_dialog_class::item_create_f(int16_t item)
{
    if (item == list_item_)
        return ftl_filter_list_class::filter_list_create_from_template_f(this, item, 0, 0, 1, panel_formats_only_,
                                                                         kind_word_) ? 1 : 0;
    // The panel's template item only gives the panel its place.
    if (item == panel_item_) return 0;
    return dtd_data_dialog_class::item_create_f(item);
}

void fdc_filter_dialog_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
}

void fdc_filter_dialog_class::show()
{
    dtd_data_dialog_class::show();
    // The window's update passes never draw the group borders, and those made before
    // the window was first shown (with the first panel) were painted into a window not
    // yet of its final size: everything is drawn once now, the borders first.
    draw();
}

void fdc_filter_dialog_class::item_values_set_e()
{
    resize_contents();
    // Brings up the panel of the row selected at this point. Without a list it does nothing, and
    // format_set has to supply the panel later.
    format_change();
}

bool fdc_filter_dialog_class::item_values_store_f()
{
    // The panel edited the options in place.
    return true;
}

ftl_filter_list_class* fdc_filter_dialog_class::format_list_view_get_f()
{
    if (list_item_ < 0) return nullptr;
    // The cast gives null both for a missing child and for a view of another class, so callers
    // test one result for all cases.
    return dynamic_cast<ftl_filter_list_class*>(child_find_f(list_item_));
}

int32_t fdc_filter_dialog_class::format_get_f()
{
    ftl_filter_list_class* list = format_list_view_get_f();
    return list ? list->format_get_f() : 0;
}

int32_t fdc_filter_dialog_class::list_row_selected_get_f()
{
    ftl_filter_list_class* list = format_list_view_get_f();
    return list ? list->row_selected_get_f() : -1;
}

void fdc_filter_dialog_class::kind_add(int32_t kind)
{
    if (ftl_filter_list_class* list = format_list_view_get_f()) list->kind_add(kind);
}

void fdc_filter_dialog_class::format_add(int32_t kind, int32_t format)
{
    if (ftl_filter_list_class* list = format_list_view_get_f()) list->format_add(kind, format);
}

uint8_t fdc_filter_dialog_class::format_list_default_select_f(int32_t kind, int32_t format)
{
    ftl_filter_list_class* list = format_list_view_get_f();
    if (!list) return 0;
    const uint8_t found = list->format_list_default_select_f(kind, format);
    // The panel is rebuilt even when the asked format was not found, as long as some row is
    // selected, so the panel matches the list. The returned flag still tells whether the format
    // was there.
    if (list->selected_filter_format_data_hndl_get_f()) format_change();
    return found;
}

void fdc_filter_dialog_class::format_change()
{
    ftl_filter_list_class* list = format_list_view_get_f();
    if (!list) return;
    // The old panel goes first, so when nothing is selected the dialog is left with no panel, a
    // null filter_ and a disabled OK button.
    format_clear();
    DT_DATA_HEADER_TYPE_STRUCT** selected = list->selected_filter_format_data_hndl_get_f();
    format_set_given_hndl(selected);
    // Without a format there are no stored options to throw away.
    if (!selected && defaults_item_ >= 0) item_hide(defaults_item_);
    item_enable_change(item_id_ok_get_f(), selected ? 1 : 0);
}

void fdc_filter_dialog_class::format_set(int32_t kind, int32_t format)
{
    // The registry's load only finds the record; the panel takes a load of its own,
    // so this one is given back at once and the count ends where it began.
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(kind, format);
    format_set_given_hndl(filter);
    flt_filter_unload_given_hndl(filter);
}

void fdc_filter_dialog_class::format_set_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    // A null record changes nothing: the current filter and panel stay, which is why format_change
    // clears them beforehand.
    if (!filter) return;
    // This must be stored first, because panel_add and stored_options_get_f both read filter_.
    filter_ = filter;
    panel_add();
    if (defaults_item_ >= 0) {
        if (stored_options_get_f()) item_show(defaults_item_);
        else item_hide(defaults_item_);
    }
}

void fdc_filter_dialog_class::format_clear()
{
    panel_remove();
    filter_ = nullptr;
}

void fdc_filter_dialog_class::selected_row_title_get(ftl_filter_list_class* list, char* title)
{
    // The text is made empty at once, so a missing list or selection still leaves the caller a
    // valid string.
    title[0] = '\0';
    if (!list) return;
    const int32_t row = list->row_selected_get_f();
    if (row >= 0) list->row_string_get(row, title, kTitleSize);
}

void fdc_filter_dialog_class::panel_add()
{
    char title[kTitleSize] = {};
    selected_row_title_get(format_list_view_get_f(), title);
    panel_ = format_panel_add_f(filter_, panel_item_, FDC_PANEL_BORDER_ID, title);
}

void fdc_filter_dialog_class::panel_and_border_remove(int16_t border_id, fpc_filter_panel_class** panel)
{
    // The border's bounds have to be read and cleared before it is disposed of, as they are gone
    // with the view.
    if (ve_view_class* border = child_find_f(border_id)) {
        // A border does not erase itself: its frame and title would stay behind.
        gm_2d_rect_type area;
        border->bounds_get(&area);
        clear(&area);
        border->dispose();
    }
    if (!*panel) return;
    (*panel)->clear(nullptr);
    // The caller's pointer is nulled before the dispose, so nothing that runs during it can reach
    // the dying panel through that pointer.
    fpc_filter_panel_class* gone = *panel;
    *panel = nullptr;
    gone->dispose();
}

void fdc_filter_dialog_class::panel_remove()
{
    panel_and_border_remove(FDC_PANEL_BORDER_ID, &panel_);
}

fpc_filter_panel_class* fdc_filter_dialog_class::format_panel_add_f(DT_DATA_HEADER_TYPE_STRUCT** filter,
                                                                    int16_t panel_item, int16_t border_id,
                                                                    const char* title)
{
    if (!filter) return nullptr;
    FTL_FILTER_DATA_TYPE data;
    std::memset(&data, 0, sizeof data);
    // A format without a panel template is no error: the dialog is only sized again for the items
    // it has, and the caller gets null.
    if (!flt_filter_data_get_f(filter, &data) || data.panel_template_id == 0) {
        size_calc();
        return nullptr;
    }
    gm_2d_rect_type r;
    // When the template lacks the item, the panel starts below everything else with no height of
    // its own. A template bottom of 300 gives a top and bottom of 325, with left and right taken
    // from the template.
    if (!template_item_bounds_get_f(panel_item, &r)) {
        gm_2d_rect_type all = {0, 0, 0, 0};
        template_bounds_get(&all);
        r = all;
        r.top = int16_t(all.bottom + FDC_PANEL_GAP);
        r.bottom = r.top;
    }
    // The panel receives the dialog's own globals, not a copy, which is why item_values_store_f
    // has nothing left to store.
    fpc_filter_panel_class* panel = fpc_filter_panel_class::filter_panel_create_f(
        this, panel_item, 0, r.top, r.left, r.bottom, r.right, filter, filter_globals_get_f(), document_, file_,
        user_value_);
    if (!panel) {
        size_calc();
        return nullptr;
    }
    bdv_border_view* border = nullptr;
    if (list_item_ >= 0) {
        char text[kTitleSize] = {};
        // At most 256 bytes are copied into the zeroed 257-byte buffer, so the text stays
        // terminated even when the title is cut.
        if (title) std::strncpy(text, title, kTitleSize - 1);
        border = item_group_border_create_f(border_id, panel_item, panel_item, text);
    }
    size_calc();
    // The border was painted before the dialog grew to hold the panel: it is painted
    // again at the dialog's new size, and the panel over it.
    if (border) border->draw();
    panel->update(1);
    return panel;
}

DT_DATA_HEADER_TYPE_STRUCT** fdc_filter_dialog_class::stored_options_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** globals = filter_globals_get_f();
    FTL_FILTER_DATA_TYPE data;
    std::memset(&data, 0, sizeof data);
    if (!globals || !filter_ || !flt_filter_data_get_f(filter_, &data)) return nullptr;
    // Stored options are found by two keys: the filter record's data kind and, as the id, the kind
    // given in its filter data.
    return dt_data_element_hndl_find_f(globals, dt_data_kind_get_f(filter_), data.kind);
}

int32_t fdc_filter_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (child && defaults_item_ >= 0 && child->id_get_f() == defaults_item_) {
        DT_DATA_HEADER_TYPE_STRUCT** stored = stored_options_get_f();
        if (stored) {
            // The stored options are deleted before the panel is initialized again, so the panel
            // cannot pick up the old values. The deletion is made in the edited tree, so Cancel
            // brings them back.
            dt_data_element_data_hndl_delete(filter_globals_get_f(), stored);
            if (panel_) {
                // The call gets a local copy, zeroed when the dialog has no file, so it has a
                // valid pointer in both cases and cannot alter the caller's identifier.
                FM_FILE_IDENTIFIER_TYPE file;
                std::memset(&file, 0, sizeof file);
                if (file_) file = *file_;
                cfl_call_filter_dialog_initialize_f(filter_, filter_globals_get_f(), panel_, 1,
                                                    document_id_get_f(), &file, 0);
            }
        }
        // The defaults button's message counts as handled even when there was nothing stored to
        // delete.
        return 1;
    }
    return dic_dialog_class::childs_message_f(child, message, argument);
}

void fdc_filter_dialog_class::childs_selection_changed(ve_view_class* child, ve_view_class*, int32_t)
{
    // Only the list's selection swaps the panel; changes in other children, the panel among them,
    // are ignored.
    if (child && list_item_ >= 0 && child->id_get_f() == list_item_) format_change();
}

int32_t fdg_filter_dialog_do_f(intptr_t, int32_t kind, int32_t format, int32_t document,
                               FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value)
{
    DT_DATA_HEADER_TYPE_STRUCT** preferences = pf_preferences_directory_hndl_get_f();
    if (!preferences) {
        em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return 0;
    }
    char title[256] = {};
    flt_filter_name_get(kind, format, title, 1);
    auto* dialog = new fdc_filter_dialog_class;
    const int32_t index = dialog->filter_dialog_init_e(
        kFilterOptionsWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title, RSC_DIALOG_FILTER_OPTIONS,
        preferences, -1, FDC_FILTER_OPTIONS_PANEL_ITEM, FDC_FILTER_OPTIONS_DEFAULTS_ITEM, 1,
        document, file, user_value);
    if (index == -1) return 0;
    // The dialog can open and still leave an error pending; it is then disposed of before it is
    // ever run.
    if (em_error_occurred_f()) {
        dialog->dispose();
        return 0;
    }
    // This dialog is opened with -1 for the list, so no selection brings up a panel. The format
    // must be set here, after the opening and before the modal loop.
    dialog->format_set(kind, format);
    // The result is kept in a local because the dialog is disposed of before the return.
    const int32_t result = dialog->modal_handle_f();
    dialog->dispose();
    return result;
}
