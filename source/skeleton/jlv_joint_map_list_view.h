// The joint map list: one row per entry of a joint map, the source joint or range on
// the left half and the destination on the right, each in its joint's colour. The joint
// map editor edits the map through it (selections in its two skeleton views become the
// current entry's ranges, with a one-step undo copy); the joint map preview shows a
// stored map through it, read-only.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "lvc_list_view.h"

// The text of a range no joint is mapped to.
constexpr const char* JLV_NONE_TEXT = "<None>";
constexpr int16_t JLV_TEXT_SIZE = 9;

class jlv_joint_map_list_view : public clv_custom_list_view {
public:
    ~jlv_joint_map_list_view() override;

    // Null, the half-made list disposed, when an error is pending.
    static jlv_joint_map_list_view* joint_map_list_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                 int16_t left, int16_t bottom, int16_t right);

    // Shows the map (not owned); null keeps the rows and draws nothing. Otherwise the
    // undo copy becomes a copy of the map and the rows follow its entries.
    void joints_maps_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    JTM_JOINTS_MAPS_TYPE_STRUCT** joints_maps_get_f() const { return joints_maps_; }
    // The two skeletons (not owned). Whether an error is pending.
    bool skeletons_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination);
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton_get_f() const { return source_skeleton_; }
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest_skeleton_get_f() const { return dest_skeleton_; }

    void update_undo();
    // The map as the undo copy holds it, its rows following its entries again.
    void undo();
    // The row count follows the map's entries after the map changed under the list.
    void rows_count_update();

    bool current_joint_map_get_f(JTM_JOINT_MAP_TYPE_STRUCT* entry);
    void current_joint_map_set(JTM_JOINT_MAP_TYPE_STRUCT* entry);

    // Fill the selection with the current entry's range: 0 without the skeleton or map,
    // -1 with no row selected, else 1.
    int32_t source_selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    int32_t dest_selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    // The user's joints in a skeleton view become the current entry's range.
    void source_selection_handle(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    void dest_selection_handle(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

    // ---- overrides ----
    void dispose() override;
    uint8_t row_string_get(int32_t row, char* buffer, int32_t size) override;
    void cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected) override;

    DT_DATA_HEADER_TYPE_STRUCT** undo_copy_get_f() const { return undo_copy_; }

private:
    int32_t selection_get(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, bool source);
    DT_DATA_DIRECTORY_TYPE_STRUCT** resolved(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton) const;

    JTM_JOINTS_MAPS_TYPE_STRUCT** joints_maps_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest_skeleton_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** undo_copy_ = nullptr;
};

// The label of a range: "<None>" when unmapped, "start-end" for a range of several
// joints, the start's name alone for one joint, "Joint <id>" when neither joint has a
// name. At most `size` - 1 bytes.
void jlv_range_text_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const JTR_JOINT_RANGE_TYPE& range, char* out,
                        int32_t size);
