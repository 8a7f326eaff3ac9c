// The two views that let the format dialogs show formats the program does not know in
// advance: the option panel of one format, built from the template its filter names in
// the filter's own resources and driven only by the filter's messages 1 (built), 4
// (item hit) and 2 (going away); and the list of registered formats the user picks
// from, one row per format carrying its filter record. The filter stays loaded exactly
// as long as its panel exists.
#pragma once

#include <cstdint>
#include <vector>

#include "dlv_data_list_view.h"
#include "fm_files.h"
#include "pnl_panel.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

// Where the first item of a panel's template lands inside the panel.
constexpr int16_t FPC_PANEL_MARGIN = 6;
// Height of a row of the format list.
constexpr int16_t FTL_ROW_HEIGHT = 34;

class fpc_filter_panel_class : public pnl_panel_class {
public:
    ~fpc_filter_panel_class() override;

    // A panel at (top, left, bottom, right) of `parent` with item id `id`; null after an
    // error (the half-built panel disposed, the filter's load given back).
    static fpc_filter_panel_class* filter_panel_create_f(ve_view_class* parent, int16_t id, int16_t second_id,
                                                         int16_t top, int16_t left, int16_t bottom, int16_t right,
                                                         DT_DATA_HEADER_TYPE_STRUCT** filter,
                                                         DT_DATA_HEADER_TYPE_STRUCT** globals, int32_t document,
                                                         const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value);
    // Loads the filter, builds the panel from its template with the filter's resources
    // current and sends it message 1. Whether an error is pending.
    bool filter_panel_init_e(ve_view_class* parent, int16_t id, int16_t second_id, int16_t top, int16_t left,
                             int16_t bottom, int16_t right, DT_DATA_HEADER_TYPE_STRUCT** filter,
                             DT_DATA_HEADER_TYPE_STRUCT** globals, int32_t document,
                             const FM_FILE_IDENTIFIER_TYPE* file, int32_t user_value);

    // Sends message 2 and gives the filter's load back before the views go.
    void dispose() override;
    // An item was hit: message 4 with its number in the panel's template. Answers 0.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    // The template item's rectangle moved so that the template's top-left corner lands
    // FPC_PANEL_MARGIN pixels inside the panel.
    uint8_t template_item_bounds_get_f(int32_t item, gm_2d_rect_type* rect) override;
    bool template_items_create_e() override;
    bool create_e() override;

    DT_DATA_HEADER_TYPE_STRUCT** filter_format_data_get_f() const { return filter_; }
    void filter_format_data_set(DT_DATA_HEADER_TYPE_STRUCT** record) { filter_ = record; }
    DT_DATA_HEADER_TYPE_STRUCT** filter_globals_get_f() const { return globals_; }
    void filter_globals_set(DT_DATA_HEADER_TYPE_STRUCT** record) { globals_ = record; }
    const FM_FILE_IDENTIFIER_TYPE* file_get_f() const { return &file_; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** filter_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** globals_ = nullptr;
    gm_2d_rect_type template_bounds_ = {0, 0, 0, 0};
    int32_t document_ = -1;
    FM_FILE_IDENTIFIER_TYPE file_ = {};
    int32_t user_value_ = 0;
};

// How many formats of the kind a filter list would show: every registered one, or with
// `panel_formats_only` those that have an option panel.
int32_t ftl_filter_kind_shown_count_get_f(int32_t kind, uint8_t panel_formats_only);

class ftl_filter_list_class : public ilv_icon_list_view {
public:
    ~ftl_filter_list_class() override;

    // Null after an error (the half-made list disposed).
    static ftl_filter_list_class* filter_list_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                            int16_t left, int16_t bottom, int16_t right,
                                                            uint8_t panel_formats_only, uint8_t kind_word);
    // The list on the rectangle of the enclosure's template item; null when the template
    // has no such item or the item has no title. The three words after the id are not used.
    static ftl_filter_list_class* filter_list_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t id, int32_t unused_a, int32_t unused_b,
                                                                     int32_t unused_c, uint8_t panel_formats_only,
                                                                     uint8_t kind_word);
    bool filter_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                 int16_t right, uint8_t panel_formats_only, uint8_t kind_word);

    // Disposes the icons the list loaded itself.
    void dispose() override;

    // True when the format is (now or already) in the list.
    uint8_t format_add(int32_t kind, int32_t format);
    // Offers the kind's formats to format_add, last registered first; their number.
    int32_t kind_add(int32_t kind);
    // Selects the format's row (row 0 when it is not listed, or for format 0). An empty
    // list answers true; an unregistered (kind, format) answers false, selection kept.
    uint8_t format_list_default_select_f(int32_t kind, int32_t format);
    // Selects the first row of that format, else row 0; the selected row.
    int32_t format_row_select_f(int32_t format);
    // The first row of that format; -1 when none.
    int32_t format_row_find_f(int32_t format);
    // The selected row's format; 0 without a selection.
    int32_t format_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** selected_filter_format_data_hndl_get_f();
    // Null for a negative row or one the list does not have.
    DT_DATA_HEADER_TYPE_STRUCT** row_filter_format_data_hndl_get_f(int32_t row);

private:
    uint8_t panel_formats_only_ = 0;
    uint8_t kind_word_ = 0;
    std::vector<void*> own_icons_;
};
