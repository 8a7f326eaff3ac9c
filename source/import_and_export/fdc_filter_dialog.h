// The format dialog: the user picks an import or export format from a list and sets
// that format's options in its option panel, framed by a border titled with the
// format's name; a defaults button may throw the format's stored options away. The
// dialog edits one record tree in place (the filter globals) and puts it back on
// Cancel. At most one panel exists at a time: a change of format takes the old panel
// (and its filter's load) away before the new one is built.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "fm_files.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
class fpc_filter_panel_class;
class ftl_filter_list_class;

// The id of the border around the option panel.
constexpr int16_t FDC_PANEL_BORDER_ID = 20000;
// How far below the other items a panel goes whose template item the dialog lacks.
constexpr int16_t FDC_PANEL_GAP = 25;
// Where the items of the options dialog of one filter are.
constexpr int16_t FDC_FILTER_OPTIONS_DEFAULTS_ITEM = 3;
constexpr int16_t FDC_FILTER_OPTIONS_PANEL_ITEM = 4;

class fdc_filter_dialog_class : public dtd_data_dialog_class {
public:
    ~fdc_filter_dialog_class() override;

    // Keeps the ids, flags and values, then opens the template dialog editing
    // `globals`. The window index, -1 on failure (error pending).
    int32_t filter_dialog_init_e(int16_t kind, int16_t window_definition, const char* title, int16_t template_id,
                                 DT_DATA_HEADER_TYPE_STRUCT** globals, int16_t list_item, int16_t panel_item,
                                 int16_t defaults_item, uint8_t panel_formats_only, int32_t document,
                                 const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value);

    void dispose() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void show() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    // Replaces the panel by the one of the list's selected format; OK only with one.
    virtual void format_change();

    void kind_add(int32_t kind);
    void format_add(int32_t kind, int32_t format);
    // Selects the format's row (or the first) and shows its panel; false when
    // (kind, format) is not registered.
    uint8_t format_list_default_select_f(int32_t kind, int32_t format);
    // For a dialog without a list: shows the panel of (kind, format).
    void format_set(int32_t kind, int32_t format);
    void format_set_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter);
    void format_clear();
    void panel_add();
    void panel_remove();
    // The panel of `filter` at the place of template item `panel_item`, framed by a
    // border `border_id` titled `title` when the dialog has a list; null when the format
    // has no panel or it could not be built.
    fpc_filter_panel_class* format_panel_add_f(DT_DATA_HEADER_TYPE_STRUCT** filter, int16_t panel_item,
                                               int16_t border_id, const char* title);

    int32_t format_get_f();
    int32_t list_row_selected_get_f();
    ftl_filter_list_class* format_list_view_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** filter_globals_get_f() const { return data_modified_get_f(); }
    DT_DATA_HEADER_TYPE_STRUCT** filter_format_data_get_f() const { return filter_; }
    void filter_format_data_set(DT_DATA_HEADER_TYPE_STRUCT** record) { filter_ = record; }
    fpc_filter_panel_class* panel_get_f() const { return panel_; }

protected:
    // Takes a panel and its titled border (view id `border_id`) out of the dialog,
    // erasing the area they took; `*panel` becomes null.
    void panel_and_border_remove(int16_t border_id, fpc_filter_panel_class** panel);
    // The text of the list's selected row (out: 257 bytes; empty without a selection).
    static void selected_row_title_get(ftl_filter_list_class* list, char* title);

private:
    // The selected format's stored options in the globals; null when there are none.
    DT_DATA_HEADER_TYPE_STRUCT** stored_options_get_f();

    int16_t list_item_ = -1;
    int16_t panel_item_ = -1;
    int16_t defaults_item_ = -1;
    uint8_t panel_formats_only_ = 0;
    int32_t document_ = -1;
    const FM_FILE_IDENTIFIER_TYPE* file_ = nullptr;
    int32_t user_value_ = 0;
    uint8_t kind_word_ = 1;
    DT_DATA_HEADER_TYPE_STRUCT** filter_ = nullptr;
    fpc_filter_panel_class* panel_ = nullptr;
};

// The options dialog of one filter on the preferences; the first word is not used.
// The modal result, 0 when the dialog could not be opened.
int32_t fdg_filter_dialog_do_f(intptr_t reserved, int32_t kind, int32_t format, int32_t document,
                               FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value);
