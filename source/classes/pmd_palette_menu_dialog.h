// The palette menu dialog: edits the list of stance-palette files of one palette-menu
// document in place. It shows the files, removes the selected one, and removes all whose
// files can no longer be found; Cancel puts the document's list back as it was.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "dt_data.h"

class flv_file_list_view_class;

constexpr int16_t PMD_WINDOW_KIND = 40;
// The dialog's own template: the palette menu remove dialog holds 612.
constexpr int16_t PMD_TEMPLATE = 632;
constexpr int16_t PMD_TEXT_TITLE = 18006;
enum : int16_t {
    PMD_ITEM_REMOVE = 3,
    PMD_ITEM_LIST = 4,
    PMD_ITEM_REMOVE_MISSING = 5,
};

class pmd_palette_menu_dialog_class : public dtd_data_dialog_class {
public:
    // Runs the dialog over the document's list; true when OK ended it.
    static bool do_f(int32_t document);

    uint8_t item_create_f(int16_t item) override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;

    flv_file_list_view_class* list_get_f() const { return list_; }

private:
    int32_t document_ = -1;
    flv_file_list_view_class* list_ = nullptr;
};

// Removes from a palette menu's list every palette whose file cannot be found; true when
// something was removed.
bool pm_palette_menu_pallette_remove_missing_hndl_f(DT_DATA_HEADER_TYPE_STRUCT** list);
