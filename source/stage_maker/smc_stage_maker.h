// The stage maker: the modal dialog in which the user remakes a dance's stage floor (its
// size, its pattern with the cells across and back and the border, the floor's and the
// backdrop's colours and textures) and may keep it as the default for new dances. It
// edits the live floor record, so every stage window follows each change at once; the
// data dialog keeps a copy of the record as it was and puts it back on Cancel. A small
// preview shows the floor's pattern from above.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "vic_view_item_class.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

constexpr int16_t SMC_WINDOW_KIND = 21;
constexpr int16_t SMC_DIALOG_TEMPLATE = 1200;
constexpr int16_t SMC_TEXT_LIST = 1210;
constexpr int16_t SMC_PREVIEW_KIND = 20000;
constexpr int16_t SMC_COMMAND_STAGE_MAKER = 32;

// The dialog's items.
enum : int16_t {
    SMC_ITEM_BACKDROP_COLOR = 3,
    SMC_ITEM_FLOOR_COLOR = 4,
    SMC_ITEM_WIDTH_LABEL = 5,
    SMC_ITEM_DEPTH_LABEL = 6,
    SMC_ITEM_WIDTH = 7,
    SMC_ITEM_DEPTH = 8,
    SMC_ITEM_UNITS = 9,
    SMC_ITEM_PATTERN_GRID = 10,
    SMC_ITEM_PATTERN_SQUARES = 11,
    SMC_ITEM_PATTERN_NONE = 12,
    SMC_ITEM_BORDER = 13,
    SMC_ITEM_ACROSS_LABEL = 14,
    SMC_ITEM_BACK_LABEL = 15,
    SMC_ITEM_ACROSS = 16,
    SMC_ITEM_BACK = 17,
    SMC_ITEM_PREVIEW = 18,
    SMC_ITEM_FLOOR_TEXTURE = 19,
    SMC_ITEM_BACKDROP_TEXTURE = 20,
    SMC_ITEM_BORDER_VIEW_1 = 21,
    SMC_ITEM_BORDER_VIEW_2 = 22,
    SMC_ITEM_DEFAULT = 23,
    SMC_ITEM_SIZE_GROUP = 24,
    SMC_ITEM_PATTERN_GROUP = 25,
    SMC_ITEM_CELLS_GROUP = 26,
};

// Entries of the text list: group titles and the colour pickers' prompts.
enum : int16_t {
    SMC_TEXT_SIZE = 1,
    SMC_TEXT_PATTERN = 2,
    SMC_TEXT_GRID_CELLS = 3,
    SMC_TEXT_SQUARES = 4,
    SMC_TEXT_FLOOR_COLOR_PROMPT = 10,
    SMC_TEXT_BACKDROP_COLOR_PROMPT = 11,
};

class smc_stage_maker_class : public dtd_data_dialog_class {
public:
    // Runs the dialog on the floor of the document's dance; true when the user chose OK.
    // Cancel leaves the floor as it was.
    static bool do_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document);
    // Opens the dialog without running it (-1 when it could not be opened, the error
    // pending); the caller runs or disposes it.
    int32_t stage_maker_init_e(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    // Stores the four fields into the floor, raises its stamp and rebuilds its geometry;
    // false without a floor, when the last cell count does not parse or the geometry
    // could not be built.
    bool item_values_store_f() override;
    // A width, depth or cell count that the field refuses keeps the dialog open with the
    // field's alert.
    bool item_values_validate_f() override;

    // Updates the preview.
    void stage_item_touch();
    // The pattern's radio buttons, and the cell counts, the border check box and the
    // cells group shown as the pattern asks.
    void pattern_items_set(DT_DATA_HEADER_TYPE_STRUCT** floor);

    DT_DATA_HEADER_TYPE_STRUCT** floor_get_f() const { return data_modified_get_f(); }
    int32_t document_get_f() const { return document_; }

private:
    int32_t document_ = -1;
};

// The preview: the floor its dialog edits, drawn flat from above.
class smc_stage_view_class : public vic_view_item_class {
public:
    void draw() override;
    void color_setup() override;
};

// Command 32 of the stage, figure editor, camera and print preview windows: the stage
// maker on the floor of the window's dance. Always enabled; OK marks the dance changed.
uint8_t sg_stage_command_function_stage_maker(int16_t command, intptr_t value, int32_t window, char mode);

// Binds command 32 in the command tables.
void smc_stage_maker_install();
