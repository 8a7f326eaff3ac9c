// The mirror dialog: the settings of the dance's Mirror command (which of a dancer's
// location, height, facing, snaps and joint orientations are mirrored, about which value
// each location axis is mirrored, and which joints take part), with a preview of the
// selected frames mirrored. It edits the mirror settings directory in place.
#pragma once

#include <cstdint>

#include "mir_mirror.h"
#include "pvd_preview_dialog.h"

class cmb_combo_box_class;
class jsv_joint_selection_view;

constexpr int16_t MRD_DIALOG_TEMPLATE = 4350;
constexpr int16_t MRD_WINDOW_KIND = 36;
constexpr int16_t MRD_COMMAND_MIRROR = 35;

// The items of the dialog's template.
enum : int16_t {
    MRD_ITEM_OK = 1,
    MRD_ITEM_CANCEL = 2,
    MRD_ITEM_LOCATION_X = 3,
    MRD_ITEM_KIND_X = 5,
    MRD_ITEM_AROUND_X = 6,
    MRD_ITEM_LOCATION_Z = 7,
    MRD_ITEM_KIND_Z = 9,
    MRD_ITEM_AROUND_Z = 10,
    MRD_ITEM_HEIGHT = 11,
    MRD_ITEM_KIND_HEIGHT = 13,
    MRD_ITEM_AROUND_HEIGHT = 14,
    MRD_ITEM_FACING = 15,
    MRD_ITEM_SNAP = 16,
    MRD_ITEM_JOINTS = 17,
    MRD_ITEM_SELECTED_JOINTS_ONLY = 18,
    MRD_ITEM_JOINT_VIEW = 19,
    MRD_ITEM_GROUP_MENU = 20,
    MRD_ITEM_PREVIEW = 21,
    MRD_ITEM_VIEW_CONTROLS_FIRST = 22,
};
// The strings of the around kinds' rows (6 of them), and of the group menu's first row
// (no group) and last row (a selection made by hand).
constexpr int32_t MRD_TEXT_AROUND_KIND_FIRST = 17067;
constexpr int16_t MRD_AROUND_KIND_COUNT = 6;
constexpr int32_t MRD_TEXT_GROUP_NONE = 17063;
constexpr int32_t MRD_TEXT_GROUP_BY_HAND = 17078;
// The group menu's row for a selection made by hand.
constexpr int16_t MRD_GROUP_ROW_BY_HAND = 13;
constexpr uint8_t MRD_GROUP_NONE = 255;
// The menu text of the Mirror command.
constexpr int32_t MRD_TEXT_COMMAND = 17064;

class mrd_mirror_dialog_class : public pvd_preview_dialog_class {
public:
    // `frame` is the reference frame of the around kind "at the reference frame", the
    // same for the previews and for the command's mirror after OK.
    mrd_mirror_dialog_class(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                            DS_DANCE_SELECTION_TYPE_STRUCT** selection, mir_mirror_directory_hndl_type** settings,
                            int32_t frame = 0);
    ~mrd_mirror_dialog_class() override;

    // Runs the dialog on `settings` (edited in place; put back on Cancel). True only when
    // OK ended it.
    static bool do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                     mir_mirror_directory_hndl_type** settings, int32_t frame = 0);
    // Opens the dialog (the window index, -1 on failure) without running it.
    int32_t mirror_dialog_init_e();

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    bool preview_setup_f() override;

    void items_enable_handle();
    // Shows the skeleton of the selection's first dancer in the joint view and keeps its
    // hierarchy in the settings; false when there is none.
    bool skeleton_set_f();

    jsv_joint_selection_view* joint_view_get_f() const { return joint_view_; }
    cmb_combo_box_class* group_menu_get_f() const { return group_menu_; }
    int32_t reference_frame_get_f() const { return reference_frame_; }

private:
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT* info() const;
    void enable(int16_t item, bool on);

    DT_DATA_HEADER_TYPE_STRUCT** dancer_;
    mir_mirror_directory_hndl_type** settings_;
    jsv_joint_selection_view* joint_view_ = nullptr;
    cmb_combo_box_class* group_menu_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_ = nullptr;
    int32_t reference_frame_;
};

// Command 35 (Mirror): enabled with selected dancers; runs the dialog on the mirror
// settings kept in the preferences and, on OK, mirrors the selection once as one
// undoable edit at the window's current frame.
uint8_t de_command_function_dance_edit_mirror(int16_t command, intptr_t data, int32_t window, char mode);

// Binds command 35 by name.
void mrd_mirror_dialog_install();
