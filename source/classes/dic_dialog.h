// Dialog classes: a view window run as a modal dialog (dic_), one whose items are made
// from a dialog item template with its OK and Cancel buttons as the default and cancel
// buttons (dft_), and one that edits a caller's record in place and puts it back on
// Cancel (dtd_). A dialog opens invisible in the modal layer, sized to its items plus
// 6 pixels right and bottom, centred on the screen under the mouse; its modal run ends
// when OK (after validating and storing) or Cancel hides it.
#pragma once

#include <cstdint>

#include "vwc_view_window.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

constexpr int16_t DIC_NOSHOW_WINDOW_KIND = 12;
constexpr int16_t DIC_MOVABLE_MODAL_DEFINITION = 5;

class dic_dialog_class : public vwc_view_window_class {
public:
    // Opens the dialog window, centres it and sets the item values; the window index,
    // -1 on failure (the error pending, the object disposed).
    int32_t dialog_init_e(int16_t kind, int16_t window_definition, const char* title);
    // The same as window kind 12 whatever kind is given.
    int32_t dialog_init_noshow_e(int16_t kind, int16_t window_definition, const char* title);
    // Runs the opened dialog modally and disposes it; true when OK ended the run. A
    // dialog whose opening left an error pending is disposed without being run.
    bool modal_ok_run_f();

    void color_setup() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void create_e() override;

    virtual void item_values_set_e();
    virtual bool item_values_store_f();
    virtual bool item_values_validate_f();
    virtual int16_t item_id_cancel_get_f();
    virtual int16_t item_id_default_get_f();
    virtual int16_t item_id_ok_get_f();
    // Sizes the window to its items: their union's right and bottom edges plus 6.
    virtual void size_calc();
};

class dft_dialog_from_template_class : public dic_dialog_class {
public:
    int32_t dialog_dialog_from_template_init_e(int16_t kind, int16_t window_definition, const char* title,
                                               int16_t template_id);
    int32_t dialog_dialog_from_template_noshow_init_e(int16_t kind, int16_t window_definition, const char* title,
                                                      int16_t template_id);

    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
};

class dtd_data_dialog_class : public dft_dialog_from_template_class {
public:
    // Keeps a deep copy of `data` and edits `data` itself; -1 when the copy failed.
    int32_t data_dialog_init_e(int16_t kind, int16_t window_definition, const char* title, int16_t template_id,
                               DT_DATA_HEADER_TYPE_STRUCT** data);

    void dispose() override;
    // The base run; on Cancel the kept copy is copied back into the edited record.
    int32_t modal_handle_f() override;

    DT_DATA_HEADER_TYPE_STRUCT** data_original_get_f() const { return data_original_; }
    void data_original_set(DT_DATA_HEADER_TYPE_STRUCT** record) { data_original_ = record; }
    DT_DATA_HEADER_TYPE_STRUCT** data_modified_get_f() const { return data_modified_; }
    void data_modified_set(DT_DATA_HEADER_TYPE_STRUCT** record) { data_modified_ = record; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** data_original_;
    DT_DATA_HEADER_TYPE_STRUCT** data_modified_;
};
