// The joint map preview: a combo box lists the joint maps stored on a joint-map
// document's first skeleton, one row "source > destination" per map, and the joint map
// list below it shows the entries of the chosen map.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fpn_file_panel.h"

class cmb_combo_box_class;
class jlv_joint_map_list_view;

constexpr int16_t JMP_PANEL_KIND = 1000;
constexpr int16_t JMP_DOCUMENT_KIND = 5;
// The name given to a side whose skeleton has no model file.
constexpr const char* JMP_HUMAN_SKELETON_NAME = "Orvanta Human Skeleton";

class jmp_joint_map_preview_panel_class : public fpn_file_panel_class {
public:
    ~jmp_joint_map_preview_panel_class() override;

    static jmp_joint_map_preview_panel_class* joint_map_preview_panel_create_f(ve_view_class* parent, int16_t id,
                                                                               int16_t kind, int16_t top,
                                                                               int16_t left, int16_t bottom,
                                                                               int16_t right);
    bool joint_map_preview_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                        int16_t bottom, int16_t right);

    uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file) override;
    void close() override;
    int32_t document_id_get_f() override { return document_id_; }
    void document_id_set(int32_t id) { document_id_ = id; }
    ve_view_class* main_view_get_f();
    // Shows another document (-1: nothing); false when it has maps but no usable rows.
    bool document_change_f(int32_t document);
    // The rows of the combo box; the number of maps.
    int32_t list_build();
    DT_DATA_DIRECTORY_TYPE_STRUCT** best_skeleton_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    void map_change(int32_t index);

    void dispose() override;
    void hide() override;
    void show() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    bool create_e() override;

    jlv_joint_map_list_view* list_get_f() const { return list_; }
    cmb_combo_box_class* combo_box_get_f() const { return combo_box_; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** maps_list_create_f();
    // The file name of the skeleton's model file, or the human skeleton's name.
    void side_name_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, char* out, int32_t size);

    jlv_joint_map_list_view* list_ = nullptr;
    cmb_combo_box_class* combo_box_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** maps_list_ = nullptr;
    int32_t document_id_ = -1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_list_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** first_skeleton_ = nullptr;
    uint8_t opened_ = 0;
};
