// Paste of key frames between two small dances: a clipboard dance (the source) and the
// dance pasted into (the destination), both of three-joint chain figures. Expected
// values are worked out by hand from the keys each test writes.
#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "de_dance_edit.h"
#include "dep_dance_edit_paste.h"
#include "ds_dance_selection.h"
#include "drf_dancer_frame.h"
#include "dtu_undo.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "mm_memory_mgr.h"
#include "psp_paste_params.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "tv_test_support.h"
#include "uq_quaternion.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// A body-angle key whose middle joint carries the marker, so that a pasted key shows
// which source dancer it came from.
std::vector<UQ_QUATERNION> marked_pose(int16_t marker)
{
    return {UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16000, {marker, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}};
}

int16_t marker_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    return payload_at<std::array<UQ_QUATERNION, 3>>(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES), frame)[1].axis.x;
}

class Paste : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        dtu_test_reset();
        psp_paste_params_types_register();
        psp_test_reset();
        de_hooks = {};
        destination_ = new_dance();
        source_ = new_dance();
        destination_selection_ = dn_dance_selection_create_f();
        source_selection_ = dn_dance_selection_create_f();
        parameters_ = create_paste_params_dir();
        ASSERT_NE(destination_selection_, nullptr);
        ASSERT_NE(source_selection_, nullptr);
        ASSERT_NE(parameters_, nullptr);
    }
    void TearDown() override
    {
        dt_data_dispose(parameters_);
        dn_dance_selection_dispose(source_selection_);
        dn_dance_selection_dispose(destination_selection_);
        psp_test_reset();
        dtu_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }
    static DT_DATA_HEADER_TYPE_STRUCT** add_dancer(int32_t document, float height)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, chain_skeleton(3));
        EXPECT_NE(dancer, nullptr);
        if (dancer) dr_dancer_height_set(dancer, height);
        return dancer;
    }
    static void select(DS_DANCE_SELECTION_TYPE_STRUCT** selection, DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start,
                       int32_t end)
    {
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), start, end));
    }
    PSP_PASTE_PARAM_TYPE_STRUCT& parameters() { return **psp_paste_params_get_f(parameters_); }
    bool paste()
    {
        return dep_dance_edit_paste_f(destination_, destination_selection_, source_, source_selection_, parameters_);
    }
    std::vector<std::string> destination_images()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < dn_dancer_count_get_f(destination_); ++i)
            out.push_back(live_image(dn_dancer_hndl_indexed_get_f(destination_, i)));
        return out;
    }

    int32_t destination_ = -1;
    int32_t source_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection_ = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection_ = nullptr;
    psp_paste_param_dir_type** parameters_ = nullptr;
};

void expect_location(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float x, float z)
{
    SCOPED_TRACE("location key at " + std::to_string(frame));
    const std::array<float, 2> at = location_at(dancer, frame);
    EXPECT_NEAR(at[0], x, 1e-5);
    EXPECT_NEAR(at[1], z, 1e-5);
}

}  // namespace

TEST_F(Paste, TwoSourcesAreDealtOverFiveDestinationsEachFromAnUnchangedCopy)
{
    // Source A walks 1 along x over 10 frames, B 2 along z over 20; both 1.0 high.
    DT_DATA_HEADER_TYPE_STRUCT** a = add_dancer(source_, 1.0f);
    DT_DATA_HEADER_TYPE_STRUCT** b = add_dancer(source_, 1.0f);
    put_angles(a, 0, marked_pose(1000));
    put_angles(a, 10, marked_pose(1000));
    put_location(a, 10, 1.0f, 0.0f);
    put_angles(b, 0, marked_pose(2000));
    put_angles(b, 20, marked_pose(2000));
    put_location(b, 20, 0.0f, 2.0f);
    select(source_selection_, a, 0, 11);
    select(source_selection_, b, 0, 21);
    // Five destination dancers twice as high, dancer j standing at x = 10 j.
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> d;
    for (int j = 0; j < 5; ++j) {
        d.push_back(add_dancer(destination_, 2.0f));
        put_location(d[j], 0, 10.0f * j, 0.0f);
        select(destination_selection_, d[j], 30, 30);
    }

    ASSERT_TRUE(paste());
    ASSERT_FALSE(em_error_occurred_f());

    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE("destination " + std::to_string(j));
        const float x0 = 10.0f * j;
        if (j % 2 == 0) {
            EXPECT_EQ(marker_at(d[j], 30), 1000);
            EXPECT_EQ(marker_at(d[j], 40), 1000);
            // A's step, doubled once for the taller figure (a reused source would be
            // doubled again for every dancer it was pasted into before).
            expect_location(d[j], 30, x0, 0.0f);
            expect_location(d[j], 40, x0 + 2.0f, 0.0f);
        } else {
            EXPECT_EQ(marker_at(d[j], 30), 2000);
            EXPECT_EQ(marker_at(d[j], 50), 2000);
            expect_location(d[j], 30, x0, 0.0f);
            expect_location(d[j], 50, x0, 4.0f);
        }
        // The selection is an insertion point behind the longest source range (21).
        int32_t start = 0, end = 0;
        ASSERT_TRUE(dn_dance_selection_get_f(destination_selection_, dr_dancer_id_get_f(d[j]), &start, &end));
        EXPECT_EQ(start, 51);
        EXPECT_EQ(end, 51);
    }
    // The clipboard's own keys are untouched.
    expect_location(a, 10, 1.0f, 0.0f);
    expect_location(b, 20, 0.0f, 2.0f);
}

TEST_F(Paste, ScaleKindsAgainstFigureHeightsAndGivenFactors)
{
    struct Case {
        int16_t kind_x, kind_y, kind_z;
        float factor_x;
        float x0, x1;  // pasted x at the two keys; z stays 0.2 and 0.6
    } cases[] = {
        {PSP_SCALE_BY_SIZE, PSP_SCALE_NONE, PSP_SCALE_NONE, 1.0f, 0.6f, 1.5f},  // 1.8 / 1.2
        {PSP_SCALE_NONE, PSP_SCALE_NONE, PSP_SCALE_NONE, 1.0f, 0.4f, 1.0f},
        {PSP_SCALE_BY_FACTOR, PSP_SCALE_BY_FACTOR, PSP_SCALE_BY_FACTOR, 1.0f, 0.4f, 1.0f},
        {PSP_SCALE_BY_FACTOR, PSP_SCALE_NONE, PSP_SCALE_NONE, 3.0f, 1.2f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kinds " + std::to_string(c.kind_x) + std::to_string(c.kind_y) + std::to_string(c.kind_z));
        const int32_t destination = new_dance();
        const int32_t source = new_dance();
        DT_DATA_HEADER_TYPE_STRUCT** from = add_dancer(source, 1.2f);
        put_location(from, 0, 0.4f, 0.2f);
        put_location(from, 10, 1.0f, 0.6f);
        put_angles(from, 10, marked_pose(500));
        DT_DATA_HEADER_TYPE_STRUCT** to = add_dancer(destination, 1.8f);
        DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
        select(to_selection, to, 20, 20);
        select(from_selection, from, 0, 11);
        PSP_PASTE_PARAM_TYPE_STRUCT& p = parameters();
        p.location_absolute = 1;
        p.scale_x_kind = c.kind_x;
        p.scale_y_kind = c.kind_y;
        p.scale_z_kind = c.kind_z;
        p.scale_x = c.factor_x;

        ASSERT_TRUE(dep_dance_edit_paste_f(destination, to_selection, source, from_selection, parameters_));
        EXPECT_FALSE(em_error_occurred_f());
        expect_location(to, 20, c.x0, 0.2f);
        expect_location(to, 30, c.x1, 0.6f);
        dn_dance_selection_dispose(to_selection);
        dn_dance_selection_dispose(from_selection);
    }
}

TEST_F(Paste, FrameRatesAreReconciledBeforeThePaste)
{
    // The clipboard has keys at 0 and 36.
    struct Case {
        int32_t destination_rate, source_rate;
        bool adjust_clipboard;
        int32_t destination_after, source_after;  // as read back
        int32_t pasted_at;                        // where the clipboard's key at 36 lands
    } cases[] = {
        {180, 1, true, 180, 1, 36},      // a source rate of 1 is the destination's
        {1, 240, true, 1, 240, 36},      // a destination rate of 1 takes any source
        {180, 180, false, 180, 180, 36},
        {180, 240, true, 180, 180, 27},  // the clipboard converted: 36 x 3/4
        {180, 240, false, 240, 240, 36}, // the destination converted
        // A stored rate of 0 or less reads as the default of 180: nothing divides by it.
        {180, 0, true, 180, 180, 36},
        {240, -60, true, 240, 240, 48},  // 36 x 4/3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destination_rate) + " <- " + std::to_string(c.source_rate) +
                     (c.adjust_clipboard ? " clipboard" : " destination"));
        const int32_t destination = new_dance();
        const int32_t source = new_dance();
        dn_dance_frame_rate_set(destination, c.destination_rate);
        dn_dance_frame_rate_set(source, c.source_rate);
        DT_DATA_HEADER_TYPE_STRUCT** from = add_dancer(source, 1.0f);
        put_angles(from, 0, marked_pose(700));
        put_angles(from, 36, marked_pose(700));
        DT_DATA_HEADER_TYPE_STRUCT** to = add_dancer(destination, 1.0f);
        DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
        select(to_selection, to, 0, 0);
        select(from_selection, from, 0, 41);
        parameters().adjust_clipboard = c.adjust_clipboard ? 1 : 0;

        EXPECT_TRUE(dep_dance_edit_paste_f(destination, to_selection, source, from_selection, parameters_));
        EXPECT_FALSE(em_error_occurred_f());
        EXPECT_EQ(dn_dance_frame_rate_get_f(destination), c.destination_after);
        EXPECT_EQ(dn_dance_frame_rate_get_f(source), c.source_after);
        EXPECT_EQ(marker_at(to, c.pasted_at), 700);
        dn_dance_selection_dispose(to_selection);
        dn_dance_selection_dispose(from_selection);
    }
}

TEST_F(Paste, WithoutDestinationDancersTheClipboardDancersAreAddedUnlessTheTimingFails)
{
    // The clipboard at 240 frames a minute is converted to the destination's 180 first;
    // when that conversion fails (memory runs out), nothing is added and the paste fails.
    struct Case {
        bool memory_fails;
        bool result;
        int32_t dancers_after;
    } cases[] = {{false, true, 3}, {true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory_fails);
        const int32_t destination = new_dance();
        const int32_t source = new_dance();
        dn_dance_frame_rate_set(source, 240);
        add_dancer(destination, 1.0f);
        for (int16_t marker : {100, 200}) put_angles(add_dancer(source, 1.0f), 0, marked_pose(marker));
        DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
        ASSERT_FALSE(dn_dance_select_all_dancers_e(from_selection, source, 0, 1));

        if (c.memory_fails) mm_test_fail_after(1);
        const bool result = dep_dance_edit_paste_f(destination, to_selection, source, from_selection, parameters_);
        mm_test_fail_after(0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(em_error_occurred_f(), c.memory_fails);
        em_error_reset();
        ASSERT_EQ(dn_dancer_count_get_f(destination), c.dancers_after);
        if (c.result) {
            EXPECT_EQ(marker_at(dn_dancer_hndl_indexed_get_f(destination, 1), 0), 100);
            EXPECT_EQ(marker_at(dn_dancer_hndl_indexed_get_f(destination, 2), 0), 200);
        }
        dn_dance_selection_dispose(to_selection);
        dn_dance_selection_dispose(from_selection);
    }
}

TEST_F(Paste, PathDirectionFallsBackToTheFacingWhenTheDestinationHasOneLocationKey)
{
    // The source walks toward -z (heading 0 along its path); the destination has only
    // its location key at frame 0, so its heading is its facing, given by its turn key.
    struct Case {
        uint16_t turn;  // 65536 a full turn
        float x, z;     // where the pasted step ends, about the destination's place (0, 0)
    } cases[] = {{0, 0.0f, -1.0f}, {32768, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const int32_t destination = new_dance();
        const int32_t source = new_dance();
        DT_DATA_HEADER_TYPE_STRUCT** from = add_dancer(source, 1.0f);
        put_location(from, 0, 0.0f, 0.0f);
        put_location(from, 10, 0.0f, -1.0f);
        DT_DATA_HEADER_TYPE_STRUCT** to = add_dancer(destination, 1.0f);
        ASSERT_EQ(live_ids(to, KY_DATA_KIND_LOCATIONS), std::vector<int32_t>{0});
        put_turn(to, 0, c.turn);
        DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
        select(to_selection, to, 10, 10);
        select(from_selection, from, 0, 11);
        PSP_PASTE_PARAM_TYPE_STRUCT& p = parameters();
        p.facing_mode = PSP_FACING_MODE_USE_PATH_DIRECTION;
        p.scale_x_kind = p.scale_y_kind = p.scale_z_kind = PSP_SCALE_NONE;

        ASSERT_TRUE(dep_dance_edit_paste_f(destination, to_selection, source, from_selection, parameters_));
        EXPECT_FALSE(em_error_occurred_f());
        expect_location(to, 10, 0.0f, 0.0f);
        expect_location(to, 20, c.x, c.z);
        dn_dance_selection_dispose(to_selection);
        dn_dance_selection_dispose(from_selection);
    }
}

TEST_F(Paste, OneUndoRestoresTheDestinationKeysBehindThePastedStretch)
{
    // The source keeps its own floor positions, so the destination's keys after the
    // pasted stretch are moved to continue from where the pasted step ends.
    DT_DATA_HEADER_TYPE_STRUCT** from = add_dancer(source_, 1.0f);
    put_location(from, 0, 10.0f, 0.0f);
    put_location(from, 10, 11.0f, 0.0f);
    put_angles(from, 0, marked_pose(300));
    put_angles(from, 10, marked_pose(300));
    DT_DATA_HEADER_TYPE_STRUCT** to = add_dancer(destination_, 1.0f);
    put_location(to, 40, 5.0f, 0.0f);
    put_angles(to, 0, marked_pose(400));
    put_angles(to, 40, marked_pose(400));
    select(source_selection_, from, 0, 11);
    select(destination_selection_, to, 20, 20);
    PSP_PASTE_PARAM_TYPE_STRUCT& p = parameters();
    p.location_absolute = 1;
    p.facing_mode = PSP_FACING_MODE_RELATIVE;
    p.scale_x_kind = p.scale_y_kind = p.scale_z_kind = PSP_SCALE_NONE;
    const std::vector<std::string> before = destination_images();

    ASSERT_TRUE(de_dance_edit_begin_f(destination_));
    ASSERT_TRUE(paste());
    ASSERT_TRUE(de_dance_edit_end_f(destination_, 99));
    expect_location(to, 30, 11.0f, 0.0f);
    EXPECT_EQ(marker_at(to, 51), 400);
    // The later key moved along with the stretch's end: x 5 became more than 5.
    EXPECT_GT(location_at(to, 51)[0], 5.1f);

    const std::vector<std::string> after = destination_images();

    ASSERT_FALSE(de_dance_edit_undo(destination_));
    EXPECT_EQ(destination_images(), before);
    ASSERT_FALSE(de_dance_edit_undo(destination_));
    EXPECT_EQ(destination_images(), after);
}

namespace {

// The paste of a named joint group, on two dancers of the generated reference figure
// (groups are named on it).
class PasteGroup : public Paste {
protected:
    void SetUp() override
    {
        Paste::SetUp();
        const std::string data = tv_test_temp_dir() + "/data";
        std::filesystem::create_directories(data);
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sk_skeleton_types_register();
        sdc_skeleton_document_kind_install();
        human_ = hms_human_skeleton_get_f();
        ASSERT_NE(human_, nullptr);
    }
    void TearDown() override
    {
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
        Paste::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** add_figure(int32_t document)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, dt_data_duplicate_f(human_));
        EXPECT_NE(dancer, nullptr);
        return dancer;
    }
    // Every joint turned by the same angle about x.
    static void put_turned_pose(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, double degrees)
    {
        const double half = degrees * M_PI / 360.0;
        quaternion q{float(std::cos(half)), {float(std::sin(half)), 0.0f, 0.0f}};
        UQ_QUATERNION u;
        uq_convert_float_to_unit(&u, &q);
        put_angles(dancer, frame, std::vector<UQ_QUATERNION>(size_t(ky_key_frame_joint_count_get_f(dancer)), u));
    }
    static double turn_about_x_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint)
    {
        QUATERNION q{1.0f, {0.0f, 0.0f, 0.0f}};
        drf_dancer_frame_joint_orientation_get(dancer, float(frame), joint, &q, 0);
        EXPECT_NEAR(q.axis.y, 0.0, 1e-3);
        EXPECT_NEAR(q.axis.z, 0.0, 1e-3);
        return 2.0 * std::atan2(double(q.axis.x), double(q.w)) * 180.0 / M_PI;
    }

    DT_DATA_HEADER_TYPE_STRUCT** human_ = nullptr;
};

}  // namespace

TEST_F(PasteGroup, AGroupWithoutTheRootNeverMovesLiftsOrTurnsTheFigure)
{
    DT_DATA_HEADER_TYPE_STRUCT** from = add_figure(source_);
    put_turned_pose(from, 0, 60.0);
    put_turned_pose(from, 10, 60.0);
    put_location(from, 10, 3.0f, 1.0f);
    put_height(from, 10, 0.9f);
    put_turn(from, 10, 8192);
    DT_DATA_HEADER_TYPE_STRUCT** to = add_figure(destination_);
    put_turned_pose(to, 0, 0.0);
    put_location(to, 0, 7.0f, 7.0f);
    put_height(to, 0, 0.2f);
    put_turn(to, 0, 0);
    select(source_selection_, from, 0, 11);
    select(destination_selection_, to, 20, 20);
    PSP_PASTE_PARAM_TYPE_STRUCT& p = parameters();
    p.group_selection = GRS_GROUP_ID_ARMS;
    p.facing_mode = PSP_FACING_MODE_RELATIVE;
    const std::vector<int32_t> locations = live_ids(to, KY_DATA_KIND_LOCATIONS);
    const std::vector<int32_t> heights = live_ids(to, KY_DATA_KIND_HEIGHTS);
    const std::vector<int32_t> turns = live_ids(to, DT_DATA_KIND_KEY_TURNS);

    ASSERT_TRUE(paste());
    ASSERT_FALSE(em_error_occurred_f());

    EXPECT_EQ(live_ids(to, KY_DATA_KIND_LOCATIONS), locations);
    expect_location(to, 0, 7.0f, 7.0f);
    EXPECT_EQ(live_ids(to, KY_DATA_KIND_HEIGHTS), heights);
    EXPECT_FLOAT_EQ(payload_at<float>(keys_of(to, KY_DATA_KIND_HEIGHTS), 0), 0.2f);
    EXPECT_EQ(live_ids(to, DT_DATA_KIND_KEY_TURNS), turns);
    // The arms (right arm from joint 10, left from 15) take the pasted pose over the
    // source's 11 frames; the root and the legs keep the destination's.
    for (int16_t joint : {10, 15}) {
        SCOPED_TRACE(joint);
        EXPECT_NEAR(turn_about_x_at(to, 20, joint), 60.0, 0.1);
        EXPECT_NEAR(turn_about_x_at(to, 30, joint), 60.0, 0.1);
    }
    const int16_t root = sk_skeleton_root_joint_get_f(dr_dancer_skeleton_get_f(to));
    for (int16_t joint : {root, int16_t(36), int16_t(40)}) {
        SCOPED_TRACE(joint);
        EXPECT_NEAR(turn_about_x_at(to, 30, joint), 0.0, 0.1);
    }
    // Switched off for the rest of this paste, in the parameters' own active array.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = psp_data_active_array_get_f(parameters_);
    for (int32_t kind : {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, int32_t(DT_DATA_KIND_KEY_TURNS)})
        EXPECT_FALSE(ac_data_active_get_f(active, kind)) << kind;
    // The destination range of size 0 took the source's length: the insertion point is
    // behind it.
    EXPECT_EQ(dn_dance_selection_start_get_f(destination_selection_), 31);
    EXPECT_EQ(dn_dance_selection_size_get_f(destination_selection_), 0);
}

TEST_F(Paste, SelectedJointsFillTheDestinationRangeOrTakeTheClipboardsLength)
{
    // Joint 1 of the chain is chosen. A destination range of 0 frames takes the
    // clipboard's 11; one of 1 frame with timing fitted squeezes the clipboard into it.
    struct Case {
        int32_t destination_size;
        int32_t insertion_point;  // where the selection ends up
    } cases[] = {{0, 31}, {1, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination_size);
        const int32_t destination = new_dance();
        const int32_t source = new_dance();
        DT_DATA_HEADER_TYPE_STRUCT** from = add_dancer(source, 1.0f);
        put_angles(from, 0, marked_pose(600));
        put_angles(from, 10, marked_pose(600));
        DT_DATA_HEADER_TYPE_STRUCT** to = add_dancer(destination, 1.0f);
        put_angles(to, 0, marked_pose(0));
        put_angles(to, 40, marked_pose(0));
        DS_DANCE_SELECTION_TYPE_STRUCT** to_selection = dn_dance_selection_create_f();
        DS_DANCE_SELECTION_TYPE_STRUCT** from_selection = dn_dance_selection_create_f();
        select(to_selection, to, 20, 20 + c.destination_size);
        select(from_selection, from, 0, 11);
        psp_paste_param_dir_type** parameters = create_paste_params_dir();
        ASSERT_NE(parameters, nullptr);
        (*psp_paste_params_get_f(parameters))->selected_joints_only = 1;

        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = jts_joint_selection_create_f(dr_dancer_skeleton_get_f(from));
        ASSERT_NE(joints, nullptr);
        jts_joint_selection_set(joints, 1, 1);
        ASSERT_FALSE(dt_data_element_hndl_insert_e(parameters, joints, -1));

        ASSERT_TRUE(dep_dance_edit_paste_f(destination, to_selection, source, from_selection, parameters));
        EXPECT_FALSE(em_error_occurred_f());
        EXPECT_EQ(dn_dance_selection_start_get_f(to_selection), c.insertion_point);
        EXPECT_EQ(dn_dance_selection_size_get_f(to_selection), 0);
        QUATERNION chosen{1.0f, {0.0f, 0.0f, 0.0f}}, other{1.0f, {0.0f, 0.0f, 0.0f}};
        drf_dancer_frame_joint_orientation_get(to, float(c.insertion_point - 1), 1, &chosen, 0);
        drf_dancer_frame_joint_orientation_get(to, float(c.insertion_point - 1), 0, &other, 0);
        // The marker 600 turned joint 1 about x; joint 0 keeps the destination's rest.
        EXPECT_GT(chosen.axis.x, 0.01f);
        EXPECT_NEAR(other.axis.x, 0.0f, 1e-4);
        // The range was filled, not opened: the destination's later key stays at 40.
        const std::vector<int32_t> ids = live_ids(to, DT_DATA_KIND_KEY_BODY_ANGLES);
        EXPECT_EQ(ids.back(), 40);
        dt_data_dispose(parameters);

        // Without a stored joint selection there is nothing to paste.
        psp_paste_param_dir_type** without = create_paste_params_dir();
        ASSERT_NE(without, nullptr);
        (*psp_paste_params_get_f(without))->selected_joints_only = 1;
        const std::string pasted = live_image(to);
        EXPECT_FALSE(dep_dance_edit_paste_f(destination, to_selection, source, from_selection, without));
        EXPECT_EQ(live_image(to), pasted);
        dt_data_dispose(without);
        dn_dance_selection_dispose(to_selection);
        dn_dance_selection_dispose(from_selection);
    }
}

TEST_F(Paste, ParametersAreNormalisedBeforeAPaste)
{
    struct Case {
        uint8_t shape, location, facing;
        uint8_t group, selected_only, location_absolute;
        char facing_mode;
    } cases[] = {
        // shape, location, facing in; group, selected only, absolute location, facing mode out
        {0, 1, 1, PSP_NO_GROUP, 0, 0, PSP_FACING_MODE_RELATIVE},
        {1, 0, 1, GRS_GROUP_ID_ARMS, 1, 1, PSP_FACING_MODE_RELATIVE},
        {1, 1, 0, GRS_GROUP_ID_ARMS, 1, 0, PSP_FACING_MODE_ABSOLUTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape) + std::to_string(c.location) + std::to_string(c.facing));
        PSP_PASTE_PARAM_TYPE_STRUCT& p = parameters();
        p.shape = c.shape;
        p.location = c.location;
        p.facing = c.facing;
        p.group_selection = GRS_GROUP_ID_ARMS;
        p.selected_joints_only = 1;
        p.location_absolute = 0;
        p.facing_mode = PSP_FACING_MODE_RELATIVE;
        dep_paste_params_fix(parameters_);
        EXPECT_EQ(p.group_selection, c.group);
        EXPECT_EQ(p.selected_joints_only, c.selected_only);
        EXPECT_EQ(p.location_absolute, c.location_absolute);
        EXPECT_EQ(p.facing_mode, c.facing_mode);
    }
}

TEST_F(Paste, ThePastedFramesAreTheClipboardRangesMovedToTheDestination)
{
    // Entries are kept newest first: the destination's first entry starts at 40, the
    // source's at 5, so every source range moves by 35 and takes a destination's id.
    DT_DATA_HEADER_TYPE_STRUCT** a = add_dancer(source_, 1.0f);
    DT_DATA_HEADER_TYPE_STRUCT** b = add_dancer(source_, 1.0f);
    select(source_selection_, a, 0, 10);
    select(source_selection_, b, 5, 25);
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> d;
    for (int j = 0; j < 3; ++j) {
        d.push_back(add_dancer(destination_, 1.0f));
        select(destination_selection_, d[j], 40, 40);
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** result = dn_dance_selection_create_f();
    dep_frames_pasted_selection_get(destination_selection_, source_selection_, result);
    ASSERT_EQ(dn_dance_selection_count_get_f(result), 2);
    const struct {
        DT_DATA_HEADER_TYPE_STRUCT** dancer;
        int32_t start, end;
    } expected[] = {{d[2], 40, 60}, {d[1], 35, 45}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dn_dance_selection_dancer_id_get_f(result, i), dr_dancer_id_get_f(expected[i].dancer));
        int32_t start = 0, end = 0;
        ASSERT_TRUE(dn_dance_selection_get_f(result, dr_dancer_id_get_f(expected[i].dancer), &start, &end));
        EXPECT_EQ(start, expected[i].start);
        EXPECT_EQ(end, expected[i].end);
    }
    dn_dance_selection_dispose(result);
}

TEST_F(Paste, ThePreviewSnapshotsAreUndoneWithTheCommand)
{
    // The paste special dialog keeps the selected dancers' keys before each preview
    // paste; undoing the command brings them back. The unselected dancer is not kept.
    DT_DATA_HEADER_TYPE_STRUCT** kept = add_dancer(destination_, 1.0f);
    DT_DATA_HEADER_TYPE_STRUCT** other = add_dancer(destination_, 1.0f);
    put_location(kept, 10, 1.0f, 2.0f);
    put_location(other, 10, 3.0f, 4.0f);
    select(destination_selection_, kept, 0, 20);
    const std::vector<std::string> before = destination_images();

    ASSERT_TRUE(de_dance_edit_begin_f(destination_));
    ASSERT_TRUE(dep_paste_undo_setup_f(destination_, destination_selection_, parameters_));
    for (DT_DATA_HEADER_TYPE_STRUCT** dancer : {kept, other}) {
        float value[2] = {9.0f, 9.0f};
        ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 10, value), 0);
    }
    ASSERT_TRUE(de_dance_edit_end_f(destination_, 99));
    ASSERT_FALSE(de_dance_edit_undo(destination_));
    EXPECT_EQ(destination_images()[0], before[0]);
    expect_location(other, 10, 9.0f, 9.0f);
}
