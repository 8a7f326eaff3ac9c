// The texture and material dialog: one joint of one figure (a dancer, or the stage
// figure's floor or backdrop) gets a texture picture, placed on its part object by typed
// values or by dragging in a live 3D preview, and its shininess, transparency and
// colour. The dialog edits the figure's surface records in place; the command that
// opens it wraps it in a dance edit, so that Cancel takes everything back. Revert puts
// back what the dialog found when it opened.
//
// Here too: the texture command of the dance windows (180) and the texture dialog over
// the stage figure that the camera window's floor and backdrop commands open.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "fm_files.h"
#include "jat_joint_attributes.h"
#include "jts_joint_selection.h"

class cmb_combo_box_class;
class jsc_joint_selection_combo_box_class;
class tdv_texture_dialog_view_class;

constexpr int16_t TED_DIALOG_TEMPLATE = 4000;
constexpr int16_t TED_WINDOW_KIND = 23;
constexpr int16_t TED_COMMAND_TEXTURE = 180;
constexpr int16_t TED_COMMAND_BACKDROP_TEXTURE = 212;
constexpr int16_t TED_COMMAND_FLOOR_TEXTURE = 229;

// The items of the dialog's template; 42 to 48 are the steppers of the number fields
// and 51 to 55 the preview's controls, both made by the dialog.
enum : int16_t {
    TED_ITEM_OK = 1,
    TED_ITEM_CANCEL = 2,
    TED_ITEM_REVERT = 3,
    TED_ITEM_REMOVE = 4,
    TED_ITEM_FILE_MENU = 5,
    TED_ITEM_CHOOSE_FILE = 6,
    TED_ITEM_VIEW = 7,
    TED_ITEM_JOINT_MENU = 8,
    TED_ITEM_TRANSLATE_X = 9,
    TED_ITEM_TRANSLATE_Y = 10,
    TED_ITEM_SCALE_X = 11,
    TED_ITEM_SCALE_Y = 12,
    TED_ITEM_ROTATION = 13,
    TED_ITEM_MAPPING = 14,
    TED_ITEM_TILE = 15,
    TED_ITEM_TILE_X = 16,
    TED_ITEM_TILE_Y = 17,
    TED_ITEM_COLOR = 18,
    TED_ITEM_SHININESS_SLIDER = 19,
    TED_ITEM_SHININESS = 20,
    TED_ITEM_TRANSPARENCY_SLIDER = 21,
    TED_ITEM_TRANSPARENCY = 22,
    TED_ITEM_MODE_TRANSLATE = 23,
    TED_ITEM_MODE_SCALE = 24,
    TED_ITEM_MODE_ROTATE = 25,
    TED_ITEM_SMALL_TEXT_FIRST = 26,
    TED_ITEM_SMALL_TEXT_LAST = 28,
    TED_ITEM_JOINT_LABEL = 37,
    TED_ITEM_STEPPER_FIRST = 42,
    TED_ITEM_RELOAD = 49,
    TED_ITEM_COPY = 50,
    TED_ITEM_VIEW_CONTROLS_FIRST = 51,
};

// The manipulation modes of a drag in the preview.
enum : int32_t {
    TED_MODE_TRANSLATE = 0,
    TED_MODE_SCALE = 1,
    TED_MODE_ROTATE = 2,
    TED_MODE_NONE = 3,
};

// One drag step in the preview moves the texture by these, whatever the distance.
constexpr float TED_STEP_ROTATE = 0.1f;     // radians
constexpr float TED_STEP_SCALE = 0.1f;
constexpr float TED_STEP_TRANSLATE = 0.03f;
// Degrees to radians as the stored rotation has always been made, and the turn its
// remainder is taken of.
constexpr double TED_RADIANS_PER_DEGREE = 0.01745329252133956;
constexpr float TED_FULL_TURN = 6.2831855f;

// Texts: the mapping rows, the file menu's remove and choose rows, the error of a file
// that gives no picture, the stage dialogs' titles and the colour prompt.
constexpr int32_t TED_TEXT_MAPPING[4] = {17012, 17013, 17015, 17016};
constexpr int32_t TED_TEXT_REMOVE_ROW = 17020;
constexpr int32_t TED_TEXT_CHOOSE_ROW = 17021;
constexpr int32_t TED_TEXT_UNREADABLE = 17035;
constexpr int32_t TED_TEXT_BACKDROP_TITLE = 17033;
constexpr int32_t TED_TEXT_FLOOR_TITLE = 17034;
constexpr int32_t TED_TEXT_COLOR_PROMPT = 16701;
// The prompt of the joint choice that copies a material.
constexpr int32_t TED_TEXT_COPY_PROMPT = 15364;
// The mode buttons' icons and the cursors of the three modes.
constexpr int16_t TED_ICON_FIRST = 4000;
constexpr int16_t TED_CURSOR_FIRST = 4100;

class ted_texture_dialog_class : public dft_dialog_from_template_class {
public:
    ted_texture_dialog_class(DT_DATA_HEADER_TYPE_STRUCT** dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                             int32_t document);
    ~ted_texture_dialog_class() override;

    // Runs the dialog over the figure's selected joint; true when OK ended it (the
    // document is then marked changed). False for a null figure or selection, or when
    // the dialog could not be opened.
    static bool do_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                     int32_t document, const char* name);
    // Opens the dialog (the window index, -1 on failure) without running it.
    int32_t texture_dialog_init_e(const char* name);

    void dispose() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override { return true; }

    // The joint the dialog edits: the first selected, as its joint range's start; -1
    // when nothing is selected.
    int16_t joint_get_f();
    int32_t mode_get_f() const { return mode_; }
    tdv_texture_dialog_view_class* view_get_f() const { return view_; }
    cmb_combo_box_class* file_menu_get_f() const { return file_menu_; }
    jsc_joint_selection_combo_box_class* joint_menu_get_f() const { return joint_menu_; }
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_get_f() const { return joints_; }
    const FM_FILE_IDENTIFIER_TYPE& image_file_get_f() const { return image_file_; }
    // The file behind a row of the file menu; false for the remove and choose rows.
    bool file_menu_row_file_get_f(int32_t row, FM_FILE_IDENTIFIER_TYPE* file) const;

    // One drag step of the mouse in the preview (pixels; only the signs count).
    void drag_step(int32_t dv, int32_t dh, bool shift);

private:
    jat_joint_attrib_group_array_hndl_type group_get_f();
    jot_joint_texture_hndl texture_get_f();
    jom_joint_material_hndl material_get_f();
    bool textured_f();
    // The joint's texture and material, made (and their making recorded) when missing.
    bool records_ensure_f();
    void texture_items_enable(bool on);
    void file_menu_fill();
    int32_t file_menu_row_add(const FM_FILE_IDENTIFIER_TYPE& file);
    // The current file as the texture's picture; `share` takes the picture another
    // joint already shows of the same file.
    bool image_set_from_file_f(bool share);
    bool image_choose_f();
    void image_remove();
    int32_t dance_frame_get_f();
    void rotation_show(float radians);
    void field_changed(int16_t item);
    void mode_set(int16_t item);
    void cursor_handle();
    void drag_message(int32_t message, int32_t argument);
    void joint_change();
    void joint_color_choose();
    void copy_from_joint();
    void after_item();
    bool view_create_f();

    DT_DATA_HEADER_TYPE_STRUCT** dancer_;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_;
    int32_t document_;
    tdv_texture_dialog_view_class* view_ = nullptr;
    cmb_combo_box_class* file_menu_ = nullptr;
    jsc_joint_selection_combo_box_class* joint_menu_ = nullptr;
    int32_t mode_ = TED_MODE_TRANSLATE;
    bool tracking_ = false;
    FM_FILE_IDENTIFIER_TYPE image_file_{};
    char name_[256] = "";
    bool textured_items_ = false;
    // The files behind the file menu's rows, from row 2 on.
    struct file_row;
    file_row* rows_ = nullptr;
    int32_t row_count_ = 0;
};

// Command 180: the texture of the selected joints of the window's selected dancer. With
// a file as the command's parameter every selected joint of every selected dancer takes
// its picture; without one the dialog opens on the one selected dancer. One dance edit.
uint8_t bc_command_function_texture_set(int16_t command, intptr_t argument, int32_t window, char mode);

// The dialog over the floor (joint 0) or the backdrop (joint 3) of the dance's stage
// figure, inside one dance edit of the floor or backdrop texture command: 1 changed, 0
// cancelled or not run.
int32_t ted_stage_texture_dialog_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document, int16_t joint);

// Installs the stage texture dialog into the camera window's commands and binds
// command 180 by name. The program does it at start-up.
void ted_texture_dialog_install();
