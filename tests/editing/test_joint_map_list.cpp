// The joint map list in map-mode editing: the text of each row, the joints chosen in the
// two figures becoming the current entry's ranges, and the one-step undo copy.
#include "../classes_mac/toolbox_fixture.h"

#include <string>

#include "jlv_joint_map_list_view.h"
#include "jtm_test_maps.h"
#include "sc_scroll_bar.h"

namespace {

using namespace jtm_test;

class JointMapList : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        sk_skeleton_types_register();
        um_initialize();
        sc_scroll_bar_hooks_install();
        window = open_window(300, 300);
        figure = make_twinned_figure();
        mover = make_mover();
        map = map_for(figure, mover);
        jtm_joint_map_auto_map_mirrors_set(map, 0);
        list = jlv_joint_map_list_view::joint_map_list_view_create_f(window, 3, 10, 10, 290, 290);
        ASSERT_NE(list, nullptr);
        list->joints_maps_set(map);
        list->skeletons_set_e(figure, mover);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        dt_data_dispose(map);
        sk_skeleton_hndl_dispose(mover);
        sk_skeleton_hndl_dispose(figure);
        ToolboxTest::TearDown();
    }
    std::string row_text(int32_t row)
    {
        char text[256] = "";
        list->row_string_get(row, text, int32_t(sizeof text));
        return text;
    }
    int32_t row_of(int16_t dest) { return jtm_joint_map_dest_joint_start_joint_find_f(map, dest); }
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                    std::initializer_list<int16_t> joints)
    {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** s = empty_selection(skj_joint_count_get_f(skeleton));
        for (int16_t j : joints) select(s, j);
        return s;
    }
    RecordingWindow* window = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = nullptr;
    jlv_joint_map_list_view* list = nullptr;
};

TEST_F(JointMapList, RowsNameTheSourceSide)
{
    map_joint(map, M_HIPS, {PELVIS, PELVIS});
    map_joint(map, M_SPINE, {SPINE, CHEST});
    char empty[] = "";
    skj_joint_name_store_e(figure, L_HIP, empty);
    map_joint(map, M_L_THIGH, {L_HIP, L_HIP});
    struct {
        int16_t dest;
        const char* text;
    } rows[] = {
        {M_HIPS, "Pelvis"},
        {M_SPINE, "Spine-Chest"},
        {M_HEAD, "<None>"},
        {M_L_THIGH, ""},  // no name: typing ahead finds nothing there
    };
    for (auto r : rows) EXPECT_EQ(row_text(row_of(r.dest)), r.text) << r.dest;
    // The drawn label of a nameless joint carries its id instead.
    char label[64];
    jlv_range_text_get(figure, {L_HIP, L_HIP}, label, sizeof label);
    EXPECT_STREQ(label, "Joint 11");
}

TEST_F(JointMapList, ChosenJointsBecomeTheCurrentEntryAndUndoTakesTheLastSourceChangeBack)
{
    const int32_t hips = row_of(M_HIPS);
    list->row_selected_set(hips);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** source = selection_of(figure, {SPINE, CHEST});
    list->source_selection_handle(source);
    EXPECT_EQ(entry_at(map, hips).source.start_joint, SPINE);
    EXPECT_EQ(entry_at(map, hips).source.end_joint, CHEST);

    // The entry's ranges come back as selections.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** back = empty_selection(JOINT_COUNT);
    EXPECT_EQ(list->source_selection_get(back), 1);
    EXPECT_EQ(selected(back), (std::vector<int16_t>{SPINE, CHEST}));

    // No source joint chosen: the entry becomes unmapped.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** none = empty_selection(JOINT_COUNT);
    list->source_selection_handle(none);
    EXPECT_EQ(entry_at(map, hips).source.start_joint, -1);
    EXPECT_EQ(entry_at(map, hips).source.end_joint, -1);
    list->undo();
    EXPECT_EQ(entry_at(map, hips).source.start_joint, SPINE);
    list->undo();  // a second undo gives the same state again
    EXPECT_EQ(entry_at(map, hips).source.start_joint, SPINE);

    // A destination joint that belongs to no entry clears the list's selection.
    jtm_joint_map_entry_delete(map, row_of(M_HEAD), nullptr);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** head = selection_of(mover, {M_HEAD});
    list->dest_selection_handle(head);
    EXPECT_EQ(list->row_selected_get_f(), -1);
    EXPECT_EQ(list->source_selection_get(back), -1);
    // A destination joint of an entry selects that entry's row.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** neck = selection_of(mover, {M_NECK});
    list->dest_selection_handle(neck);
    EXPECT_EQ(list->row_selected_get_f(), row_of(M_NECK));
    for (auto* s : {source, back, none, head, neck}) dt_data_dispose(s);
}

TEST_F(JointMapList, UndoBringsBackTheRowsOfEntriesAMapChangeTookAway)
{
    const int32_t count = jtm_joint_map_entry_count_get_f(map);
    ASSERT_EQ(list->row_count_get_f(), count);
    list->update_undo();
    // The map changes under the list (as a loaded map does) and has one entry fewer.
    jtm_joint_map_entry_delete(map, row_of(M_HEAD), nullptr);
    list->rows_count_update();
    EXPECT_EQ(list->row_count_get_f(), count - 1);
    list->undo();
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(map), count);
    EXPECT_EQ(list->row_count_get_f(), count) << "every entry has its row again";
    EXPECT_EQ(row_text(row_of(M_HEAD)), "<None>");
}

TEST_F(JointMapList, WithMirrorsOnTheTwinEntryIsMappedToo)
{
    jtm_joint_map_auto_map_mirrors_set(map, 1);
    list->row_selected_set(row_of(M_L_COLLAR));
    JTS_JOINTS_SELECTION_TYPE_STRUCT** source = selection_of(figure, {L_SHOULDER});
    list->source_selection_handle(source);
    EXPECT_EQ(entry_at(map, row_of(M_L_COLLAR)).source.start_joint, L_SHOULDER);
    EXPECT_EQ(entry_at(map, row_of(M_R_COLLAR)).source.start_joint, R_SHOULDER);
    dt_data_dispose(source);
}

} // namespace
