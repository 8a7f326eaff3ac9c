// The preview dialog: a data dialog for a motion edit that the user may try out before
// accepting it. Beside the edit's settings it shows an animation preview panel playing a
// dance selection of the document. Each time the panel is asked to play, the settings are
// stored, the previous trial edit is taken back and the new one applied under one undo
// stamp; OK and Cancel take the trial edit back, so the document leaves the dialog as it
// came and the caller makes the accepted edit once, as an ordinary command.
#pragma once

#include <cstdint>

#include "dic_dialog.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;
class app_animation_preview_panel_class;

// The panel's kind and icon in a preview dialog.
constexpr int16_t PVD_PREVIEW_PANEL_KIND = 30;

class pvd_preview_dialog_class : public dtd_data_dialog_class {
public:
    pvd_preview_dialog_class(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t preview_item_id);

    // The data dialog's opening on the settings record `data`; the window index, -1 on
    // failure.
    int32_t preview_dialog_init_f(int16_t kind, int16_t window_definition, const char* title, int16_t template_id,
                                  DT_DATA_HEADER_TYPE_STRUCT** data);
    // The selection the next preview hands to the panel (borrowed).
    void preview_seletion_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection) { selection_ = selection; }
    // The trial edit, applied to the document inside the dialog's undo span; true when it
    // worked. The base changes nothing.
    virtual bool preview_setup_f() { return true; }

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;

    int32_t document_get_f() const { return document_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_get_f() const { return selection_; }
    app_animation_preview_panel_class* preview_panel_get_f() const { return preview_panel_; }
    bool first_preview_get_f() const { return first_preview_; }
    int16_t preview_item_id_get_f() const { return preview_item_id_; }
    // The stamp every trial edit is made and taken back under: the document's next
    // command stamp, or 1 when that is not positive.
    int32_t preview_stamp_get_f() const;

private:
    // Takes the trial edit made under `stamp` back and makes that final.
    void trial_take_back(int32_t stamp);
    void trial_commit();

    int32_t document_;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_;
    app_animation_preview_panel_class* preview_panel_ = nullptr;
    bool first_preview_ = true;
    int16_t preview_item_id_;
};
