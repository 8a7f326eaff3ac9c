// The data browser: a modal dialog that shows one record's header facts and fields and
// the whole tree below it, and moves through the tree, to any open document's data, to
// the front dance's first selected dancer, to the reference figure, to the filter
// registry or to a record given by its handle value. It reads only. Each idle pass it
// verifies the browsed record and reports a damaged one once.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "dt_data.h"

class cmb_combo_box_class;
class dtdv_data_display_view_class;
class dthv_data_hierarchical_view_class;

constexpr int16_t DTBW_WINDOW_KIND = 27;
constexpr int16_t DTBW_WINDOW_DEFINITION = 5;
constexpr int16_t DTBW_TEMPLATE = 425;
constexpr int16_t DTBW_TEXT_SIZE = 9;
constexpr int32_t DTBW_DOCUMENT_SLOTS = 80;
enum : int16_t {
    DTBW_ITEM_TYPE_NAME = 4,
    DTBW_ITEM_KIND_NAME = 5,
    DTBW_ITEM_HANDLE_TYPE_NAME = 6,
    DTBW_ITEM_KIND_CHARS = 7,
    DTBW_ITEM_KIND_NUMBER = 8,
    DTBW_ITEM_HANDLE = 10,
    DTBW_ITEM_MASTER_POINTER = 11,
    DTBW_ITEM_TOP_DOCUMENT = 12,
    DTBW_ITEM_FIRST_DANCER = 13,
    DTBW_ITEM_SKELETON = 14,
    DTBW_ITEM_DUPLICATE = 15,
    DTBW_ITEM_NESTED = 16,
    DTBW_ITEM_HANDLE_BROWSE = 17,
    DTBW_ITEM_HANDLE_TEXT = 18,
    DTBW_ITEM_HEADER_PATH = 21,
    DTBW_ITEM_DOCUMENTS = 24,
    DTBW_ITEM_ELEMENTS = 25,
    DTBW_ITEM_FILTERS = 26,
    DTBW_ITEM_DISPLAY = 27,
    DTBW_ITEM_VERIFY = 28,
    DTBW_ITEM_VERDICT = 29,
    DTBW_ITEM_DISPLAY_BAR = 1000,
    DTBW_ITEM_HIERARCHY = 1001,
    DTBW_ITEM_HIERARCHY_V_BAR = 1002,
    DTBW_ITEM_HIERARCHY_H_BAR = 1003,
};

class dtbw_data_browser_window_class : public dic_dialog_class {
public:
    // Runs the browser on the record; true when OK ended it, false on a creation error.
    static bool do_f(DT_DATA_HEADER_TYPE_STRUCT** record);

    // Browses the record: both views show it and the texts follow.
    void data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record);
    DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get_f() const { return record_; }
    // The record the field list and the texts describe.
    DT_DATA_HEADER_TYPE_STRUCT** displayed_get_f() const;

    void dispose() override;
    void idle() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;

    dtdv_data_display_view_class* display_get_f() const { return display_; }
    dthv_data_hierarchical_view_class* hierarchy_get_f() const { return hierarchy_; }
    cmb_combo_box_class* elements_get_f() const { return elements_; }
    cmb_combo_box_class* documents_get_f() const { return documents_; }

private:
    void displayed_set(DT_DATA_HEADER_TYPE_STRUCT** record);
    void text_set(int16_t item, const char* text);

    DT_DATA_HEADER_TYPE_STRUCT** record_ = nullptr;
    // The duplicate item 15 made; the browser frees it when it ends.
    DT_DATA_HEADER_TYPE_STRUCT** duplicate_ = nullptr;
    dtdv_data_display_view_class* display_ = nullptr;
    dthv_data_hierarchical_view_class* hierarchy_ = nullptr;
    cmb_combo_box_class* elements_ = nullptr;
    cmb_combo_box_class* documents_ = nullptr;
    uint8_t verifying_ = 1;
};

// The bounds of the two views' area, read from the template by each browser.
extern gm_2d_rect_type dbtw_data_display_bounds;

// Command 213: the browser on the reference figure.
uint8_t fc_command_function_data_browser(int16_t command, intptr_t parameter, int32_t target, char mode);
// Binds command 213 by name and the debug menu's item to the browser (start-up).
void dtbw_data_browser_install();
