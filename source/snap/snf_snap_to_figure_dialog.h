// The snap-to-figure dialog: the user attaches a point on a joint of the selected dancer
// to a point on a joint of another dancer of the same dance, chooses which channels the
// snap rewrites, and watches the snap in a live preview. It edits one set of snap
// settings and hands it back; the command stores it over the selection and snaps.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "pvd_preview_dialog.h"
#include "snp_snap.h"

class amv_animation_view_class;
class cmb_combo_box_class;
class fjs_figure_joint_selection_view_class;
class jsc_joint_selection_combo_box_class;
class tdv_texture_dialog_view_class;

constexpr int16_t SNF_DIALOG_TEMPLATE = 4300;
constexpr int16_t SNF_WINDOW_KIND = 34;
// The dialog's title is the name of this command.
constexpr int16_t SNF_COMMAND_SNAP_TO_FIGURE = 261;
// Posted when the dance has fewer than two dancers; the four rows of the action pop-up.
constexpr int32_t SNF_TEXT_TWO_DANCERS_NEEDED = 17073;
constexpr int32_t SNF_TEXT_ACTION_FIRST = 17054;

// The items of the dialog's template.
enum : int16_t {
    SNF_ITEM_OK = 1,
    SNF_ITEM_CANCEL = 2,
    SNF_ITEM_DANCER_NAME = 3,
    SNF_ITEM_PICKER = 4,
    SNF_ITEM_ANCHOR_VIEW = 5,
    SNF_ITEM_ANCHOR_DANCER = 6,
    SNF_ITEM_ANCHOR_PICKER = 7,
    SNF_ITEM_PREVIEW = 8,
    SNF_ITEM_LOCATION_Y = 9,
    SNF_ITEM_LOCATION_X = 10,
    SNF_ITEM_LOCATION_Z = 11,
    SNF_ITEM_ROTATION = 12,
    SNF_ITEM_KEYFRAMES_ONLY = 13,
    SNF_ITEM_ADJUST_FOLLOWING = 14,
    SNF_ITEM_OFFSET_X = 15,
    SNF_ITEM_OFFSET_Z = 17,
    SNF_ITEM_USE_EXISTING_DISTANCE = 18,
    SNF_ITEM_ANCHOR_OFFSET_X = 19,
    SNF_ITEM_ANCHOR_OFFSET_Z = 21,
    SNF_ITEM_ACTION = 23,
    SNF_ITEM_JOINT_VIEW = 24,
    SNF_ITEM_JOINT_MENU = 29,
    SNF_ITEM_ANCHOR_JOINT_MENU = 30,
};

// The rows of the action pop-up: which channels check boxes 9 to 12 make up.
enum : int32_t {
    SNF_ACTION_LOCATION_AND_ROTATION = 0,
    SNF_ACTION_LOCATION = 1,
    SNF_ACTION_FLOOR_LOCATION = 2,
    SNF_ACTION_CUSTOM = 3,
};

class snf_snap_to_figure_dialog_class : public pvd_preview_dialog_class {
public:
    // Starts from the settings stored for the dancer at the selection start, else from the
    // dialog's defaults; the anchor is never the snapped dancer itself.
    snf_snap_to_figure_dialog_class(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                    DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    ~snf_snap_to_figure_dialog_class() override;

    // Runs the dialog for the dancer; `settings` receives what the user set. False with
    // string 17073 posted when the dance has fewer than two dancers, or when the dialog
    // cannot be opened; true only when OK ended it.
    static bool do_f(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                     SNP_SNAP_INFO_TYPE_STRUCT* settings);
    // Opens the dialog without running it (the window index, -1 on failure).
    int32_t snap_to_figure_dialog_init_e();
    void snap_info_get(SNP_SNAP_INFO_TYPE_STRUCT* settings) const { *settings = settings_; }

    void activate() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    bool preview_setup_f() override;

    // The anchor dancer's side shown again from the settings; false when the anchor
    // dancer does not exist (the side is then left as it was).
    bool snap_figure_change_e();
    void items_enable_handle();
    // The action row that check boxes 9 to 12 make up.
    int32_t action_row_get_f();

    fjs_figure_joint_selection_view_class* picker_get_f() const { return picker_; }
    fjs_figure_joint_selection_view_class* anchor_picker_get_f() const { return anchor_picker_; }
    // The joint views show the chosen joint alone, in its own frame.
    tdv_texture_dialog_view_class* joint_view_get_f() const { return joint_view_; }
    tdv_texture_dialog_view_class* anchor_view_get_f() const { return anchor_view_; }
    jsc_joint_selection_combo_box_class* joint_menu_get_f() const { return joint_menu_; }
    jsc_joint_selection_combo_box_class* anchor_joint_menu_get_f() const { return anchor_joint_menu_; }
    DS_DANCE_SELECTION_TYPE_STRUCT** preview_selection_get_f() const { return preview_selection_; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** anchor_dancer_get_f() const;
    int32_t selection_start() const;
    int32_t selection_end() const;
    // A joint view over the template item, showing the dancer's joint.
    tdv_texture_dialog_view_class* joint_view_create_f(int16_t item, int16_t controls,
                                                       DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
    // Shows the dancer (when given) with the joint selected and the point marked; a
    // joint view shows that joint alone.
    void figure_show(amv_animation_view_class* view, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                     const coord3& point, bool zoom, bool joint_alone);
    void joint_change(fjs_figure_joint_selection_view_class* picker, tdv_texture_dialog_view_class* view,
                      jsc_joint_selection_combo_box_class* menu, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                      const coord3* point);
    void hit_point_update(const coord3& point, amv_animation_view_class* picker, amv_animation_view_class* view,
                          int16_t first_item);
    bool point_fields_get(int16_t first_item, coord3* point);
    // The three fields read into the point (kept where they cannot be read) and shown as
    // the hit point of that side's picker and view.
    coord3 point_fields_show(int16_t first_item, coord3 point, amv_animation_view_class* picker,
                             amv_animation_view_class* view);
    void action_apply(int32_t row);
    void use_existing_distance();

    int32_t dance_;
    DT_DATA_HEADER_TYPE_STRUCT** dancer_;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_;
    DS_DANCE_SELECTION_TYPE_STRUCT** preview_selection_ = nullptr;
    SNP_SNAP_INFO_TYPE_STRUCT settings_{};
    fjs_figure_joint_selection_view_class* picker_ = nullptr;
    fjs_figure_joint_selection_view_class* anchor_picker_ = nullptr;
    tdv_texture_dialog_view_class* joint_view_ = nullptr;
    tdv_texture_dialog_view_class* anchor_view_ = nullptr;
    jsc_joint_selection_combo_box_class* joint_menu_ = nullptr;
    jsc_joint_selection_combo_box_class* anchor_joint_menu_ = nullptr;
    cmb_combo_box_class* action_menu_ = nullptr;
};

// The snap-to-figure command reaches the dialog through its hook; this installs it.
void snf_snap_to_figure_dialog_install();
