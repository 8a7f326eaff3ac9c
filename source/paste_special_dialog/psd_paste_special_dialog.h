// The paste-special dialog: the parameters of one paste (which channels, how the pasted
// motion is placed, turned and scaled, how timing is matched, which joints take part)
// with a live preview of the paste into the destination dance. It edits a paste
// parameters directory in place; Cancel puts the directory back as it came.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "psp_paste_params.h"
#include "pvd_preview_dialog.h"

class cmb_combo_box_class;
class jsv_joint_selection_view;

constexpr int16_t PSD_DIALOG_TEMPLATE = 3850;
constexpr int16_t PSD_WINDOW_KIND = 22;
// The dialog's title is the name of this command.
constexpr int16_t PSD_COMMAND_PASTE_SPECIAL = 100;

// The items of the dialog's template.
enum : int16_t {
    PSD_ITEM_OK = 1,
    PSD_ITEM_CANCEL = 2,
    PSD_ITEM_ALL_CHANNELS = 3,
    PSD_ITEM_NOTES = 4,
    PSD_ITEM_FACING = 5,
    PSD_ITEM_LOCATION = 6,
    PSD_ITEM_ALTITUDE = 7,
    PSD_ITEM_SHAPE = 8,
    PSD_ITEM_SCALE_XZ_KIND = 9,
    PSD_ITEM_SCALE_XZ_LABEL = 10,
    PSD_ITEM_SCALE_XZ = 11,
    PSD_ITEM_SCALE_Y_KIND = 12,
    PSD_ITEM_SCALE_Y_LABEL = 13,
    PSD_ITEM_SCALE_Y = 14,
    PSD_ITEM_FACING_MODE = 15,
    PSD_ITEM_LOCATION_ABSOLUTE = 16,
    PSD_ITEM_SELECTED_JOINTS_ONLY = 17,
    PSD_ITEM_ADJUST_TIMING = 18,
    PSD_ITEM_ADJUST_CLIPBOARD = 19,
    PSD_ITEM_ADJUST_DESTINATION = 20,
    PSD_ITEM_JOINT_VIEW = 21,
    PSD_ITEM_BORDER_FIRST = 22,
    PSD_ITEM_BORDER_SECOND = 23,
    PSD_ITEM_SNAP = 24,
    PSD_ITEM_ALWAYS_SHOW_JOINT_MAPS = 25,
    PSD_ITEM_PREVIEW = 26,
    PSD_ITEM_GROUP_MENU = 27,
    PSD_ITEM_VIEW_CONTROLS_FIRST = 28,
};
// The rows of the scale-kind pop-ups (by size, by factor, none), of the facing pop-up
// (relative, absolute, path direction) and of the location pop-up (relative,
// absolute); the error for source dancers of different figures; the no-group row.
constexpr int32_t PSD_TEXT_SCALE_KIND_FIRST = 17001;
constexpr int32_t PSD_TEXT_ABSOLUTE = 17008;
constexpr int32_t PSD_TEXT_RELATIVE = 17009;
constexpr int32_t PSD_TEXT_PATH_DIRECTION = 17040;
constexpr int32_t PSD_TEXT_SKELETONS_DIFFER = 17046;
constexpr int32_t PSD_TEXT_GROUP_NONE = 17063;

class psd_paste_special_dialog_class : public pvd_preview_dialog_class {
public:
    // `source_document` -1: no source (no joint view, no preview).
    psd_paste_special_dialog_class(int32_t destination, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                                   int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                                   DT_DATA_HEADER_TYPE_STRUCT** source_dance);
    ~psd_paste_special_dialog_class() override;

    // Runs the dialog on `parameters` (edited in place, put back on Cancel). False
    // without a directory or when the dialog cannot be opened; true only when OK ended it.
    static bool do_f(int32_t destination, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                     int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                     psp_paste_param_dir_type** parameters, DT_DATA_HEADER_TYPE_STRUCT** source_dance);
    // Opens the dialog on `parameters` without running it (the window index, -1 on
    // failure).
    int32_t paste_special_dialog_init_e(psp_paste_param_dir_type** parameters);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    bool preview_setup_f() override;

    // The records of the directory being edited (null when missing).
    PSP_PASTE_PARAM_TYPE_STRUCT** paste_params_get_f() const;
    DT_DATA_HEADER_TYPE_STRUCT** joints_selection_get_f() const;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** data_active_array_get_f() const;
    // True without a joint view; otherwise whether the source figure's root joint is
    // among the view's selected joints.
    bool root_joint_is_selected();
    // The source dance's first figure becomes the view's; false when there is none or
    // the source dancers are of different figures (an error is then pending).
    bool skeleton_set_f();
    void items_enable_handle();

    jsv_joint_selection_view* joint_view_get_f() const { return joint_view_; }
    cmb_combo_box_class* group_menu_get_f() const { return group_menu_; }
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton_get_f() const { return source_skeleton_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** preview_selection_get_f() const { return preview_selection_; }

private:
    psp_paste_param_dir_type** directory() const;
    void placement_channels_follow_root();
    void field_reveal(int16_t field);

    jsv_joint_selection_view* joint_view_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** source_dance_;
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton_ = nullptr;
    int32_t destination_;
    DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection_;
    int32_t source_document_;
    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection_;
    DS_DANCE_SELECTION_TYPE_STRUCT** preview_selection_ = nullptr;
    cmb_combo_box_class* group_menu_ = nullptr;
    // The joint maps are asked for on the first preview only, unless the parameters
    // ask for them every time.
    bool first_preview_ = true;
};

// The paste command reaches the dialog through its hook; this installs it.
void psd_paste_special_dialog_install();
