// Figures and their frames through the host API: figure-wide settings, value channels,
// orientations, notes, the altitude fix, joint measures, skin weights and texture images.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "api_test_util.h"
#include "chn_channels.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fgf_frame_api.h"
#include "fig_figure_api.h"
#include "drf_dancer_frame.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "sjv_joints_values.h"
#include "uq_quaternion.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "pob_part_object_api.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"

namespace {

class FigureApi : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        pob_part_object_types_register();
        jat_joint_attributes_types_register();
        pix_pixmap_types_register();
        figure = dn_test::lone_dancer(3);
        ASSERT_NE(figure, nullptr);
    }
    void TearDown() override
    {
        dt_data_dispose(figure);
        DanceTest::TearDown();
    }

    DT_DATA_HEADER_TYPE_STRUCT** figure = nullptr;
};

TEST_F(FigureApi, FigureWideSettings)
{
    ASSERT_NE(fig_figure_get_skel(figure), nullptr);
    char name[] = "Ada";
    fig_figure_name_set(figure, name);
    char out[64] = "x";
    fig_figure_name_get(figure, out);
    EXPECT_STREQ(out, "Ada");
    fig_figure_pin_to_floor_set(figure, 0);
    EXPECT_EQ(fig_figure_pin_to_floor_get_f(figure), 0);
    fig_figure_pin_to_floor_set(figure, 1);
    EXPECT_EQ(fig_figure_pin_to_floor_get_f(figure), 1);
    fig_figure_interpolation_set(figure, FIG_INTERPOLATION_SPLINE);
    EXPECT_EQ(dr_dancer_joint_angles_interp_mode_get_f(figure), 2);
    GM_COLOR_TYPE green = {0, 40000, 0, 65535};
    dr_dancer_color_set(figure, &green);
    rgbms color = {};
    fig_figure_color_get(figure, &color);
    EXPECT_EQ(color.green, 40000);
    fig_figure_joint_color_get(figure, 1, &color);
    EXPECT_EQ(color.green, 40000);  // the joint table starts from the dancer's colour
    EXPECT_NE(dr_dancer_info_get_f(figure, int32_t(fourcc("COLR"))), nullptr);
}

TEST_F(FigureApi, ChannelsReadAndKeyTheFiguresArrays)
{
    fig_figure_pin_to_floor_set(figure, 0);
    // Turns: 90 degrees are stored as the 16-bit angle 16383.
    EXPECT_EQ(fgf_frame_value_set_f(figure, 4, FGF_CHANNEL_TURN, 90.0f), FGF_CHANNEL_TURN);
    uint16_t angle = 0;
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(dn_test::keys_of(figure, DT_DATA_KIND_KEY_TURNS), 4, &angle, 2));
    EXPECT_EQ(angle, 16383);
    EXPECT_EQ(fgf_frame_value_key_f(figure, 4, FGF_CHANNEL_TURN), 1);
    EXPECT_NEAR(fgf_frame_value_get_f(figure, 4, FGF_CHANNEL_TURN), 90.0f, 0.01f);

    // Channel 1 between keys: X as given, Z as interpolated there.
    fgf_frame_value_set_f(figure, 0, FGF_CHANNEL_POSITION_X, 0.0f);
    fgf_frame_value_set_f(figure, 0, FGF_CHANNEL_POSITION_Z, 0.0f);
    fgf_frame_value_set_f(figure, 10, FGF_CHANNEL_POSITION_X, 4.0f);
    fgf_frame_value_set_f(figure, 10, FGF_CHANNEL_POSITION_Z, 8.0f);
    const float z_between = fgf_frame_value_get_f(figure, 5, FGF_CHANNEL_POSITION_Z);
    EXPECT_GT(z_between, 0.0f);
    EXPECT_LT(z_between, 8.0f);
    EXPECT_EQ(fgf_frame_value_key_f(figure, 5, FGF_CHANNEL_POSITION_X), 0);
    fgf_frame_value_set_f(figure, 5, FGF_CHANNEL_POSITION_X, -1.0f);
    EXPECT_EQ(fgf_frame_value_key_f(figure, 5, FGF_CHANNEL_POSITION_Z), 1);
    EXPECT_FLOAT_EQ(fgf_frame_value_get_f(figure, 5, FGF_CHANNEL_POSITION_X), -1.0f);
    EXPECT_FLOAT_EQ(fgf_frame_value_get_f(figure, 5, FGF_CHANNEL_POSITION_Z), z_between);

    // Height: an unpinned figure reads channel 2 as the altitude.
    fgf_frame_value_set_f(figure, 3, FGF_CHANNEL_HEIGHT, 0.75f);
    EXPECT_EQ(fgf_frame_value_key_f(figure, 3, FGF_CHANNEL_ALTITUDE), 1);
    EXPECT_FLOAT_EQ(fgf_frame_value_get_f(figure, 3, FGF_CHANNEL_ALTITUDE), 0.75f);
    for (int32_t frame : {0, 3, 7})
        EXPECT_EQ(fgf_frame_value_get_f(figure, frame, FGF_CHANNEL_HEIGHT),
                  fgf_frame_value_get_f(figure, frame, FGF_CHANNEL_ALTITUDE));
    COORD3 position;
    fgf_frame_position_get(figure, 10, &position);
    api_test::expect_point(position, {4.0f, 0.75f, 8.0f});

    // Channels that hold no value.
    for (int32_t channel : {0, 4, 200, 999999, -1}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(fgf_frame_value_set_f(figure, 3, channel, 1.0f), -1);
        EXPECT_EQ(fgf_frame_value_get_f(figure, 3, channel), 0.0f);
        EXPECT_EQ(fgf_frame_value_key_f(figure, 3, channel), 0);
    }
}

// The setter reads an importer's keys straight from the array where that gives what the
// dancer's writer reads back (the key at the frame, or the last live one before it) and
// leaves the rest to that writer: twin dancers keyed through both stay byte for byte
// alike, also after a deleted key and at frames a float does not hold.
TEST_F(FigureApi, ValueKeysAreWrittenAsTheDancersWriterWritesThem)
{
    DT_DATA_HEADER_TYPE_STRUCT** twin = dn_test::lone_dancer(3);
    ASSERT_NE(twin, nullptr);
    fig_figure_pin_to_floor_set(figure, 0);
    fig_figure_pin_to_floor_set(twin, 0);
    auto image = [](DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind) {
        DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer, kind);
        if (!keys) return std::vector<char>();
        const char* bytes = dt_data_element_index_ptr_get_f(keys, 0);
        const int32_t count = dt_data_element_count_get_f(keys);
        return std::vector<char>(bytes, bytes + (count ? size_t(count) * size_t(dt_data_element_size_get_f(keys)) : 0));
    };
    struct write {
        int32_t frame, channel;
        float value;
    };
    const write writes[] = {
        {3, FGF_CHANNEL_POSITION_Z, 1.5f},          // the array's first key
        {3, FGF_CHANNEL_POSITION_X, 2.0f},          // over it
        {7, FGF_CHANNEL_POSITION_X, -1.0f},         // after the last: its Z held
        {8, FGF_CHANNEL_HEIGHT, 0.5f},
        {5, FGF_CHANNEL_POSITION_Z, 4.0f},          // between keys: interpolated X
        {1, FGF_CHANNEL_POSITION_X, 9.0f},          // before the first
        {5, FGF_CHANNEL_POSITION_X, 3.0f},          // over a key before the last
        {2, FGF_CHANNEL_ALTITUDE, 0.25f},           // an altitude before the last
    };
    auto both = [&](const write& w) {
        SCOPED_TRACE(w.frame);
        EXPECT_EQ(fgf_frame_value_set_f(figure, w.frame, w.channel, w.value), w.channel);
        const int32_t id = fgf_channel_id_to_dancer_frame_value_id(w.channel);
        drf_dancer_frame_value_set_without_undo_e(twin, w.frame, id == DRF_CHANNEL_VERTICAL ? DRF_CHANNEL_HEIGHT : id,
                                                  w.value);
        for (int32_t kind : {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS})
            EXPECT_EQ(image(figure, kind), image(twin, kind)) << "kind " << kind;
    };
    for (const write& w : writes) both(w);
    both({20, FGF_CHANNEL_POSITION_Z, 1.0f});
    both({30, FGF_CHANNEL_POSITION_Z, 5.0f});
    // The last location key deleted under a command: a later frame holds the last live
    // key's Z, not the deleted one's.
    for (DT_DATA_HEADER_TYPE_STRUCT** dancer : {figure, twin})
        ASSERT_FALSE(dt_data_undoable_element_delete_e(dn_test::keys_of(dancer, KY_DATA_KIND_LOCATIONS), 5, 30));
    both({35, FGF_CHANNEL_POSITION_X, 2.0f});
    EXPECT_EQ(fgf_frame_value_get_f(figure, 35, FGF_CHANNEL_POSITION_Z), 1.0f);
    // Frames past what a float holds.
    both({(1 << 24) + 1, FGF_CHANNEL_POSITION_Z, 6.0f});
    both({(1 << 24) + 3, FGF_CHANNEL_POSITION_X, 7.0f});
    both({(1 << 24) + 5, FGF_CHANNEL_ALTITUDE, 7.0f});
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(twin);
}

TEST_F(FigureApi, NotesKeepTheirTextAndUserValue)
{
    char text[] = "step left";
    fgf_frame_note_set(figure, 4, text, 12);
    char out[256];
    int32_t value = 0;
    ASSERT_EQ(fgf_frame_note_get_f(figure, 4, out, &value), 1);
    EXPECT_STREQ(out, "step left");
    EXPECT_EQ(value, 12);
    EXPECT_EQ(fgf_frame_value_key_f(figure, 4, FGF_CHANNEL_NOTE), 1);
    EXPECT_EQ(fgf_frame_note_get_f(figure, 5, out, nullptr), 0);
    // A note longer than a note holds is cut, not overrun.
    std::vector<char> long_text(1000, 'a');
    long_text.back() = 0;
    fgf_frame_note_set(figure, 4, long_text.data(), 3);
    ASSERT_EQ(fgf_frame_note_get_f(figure, 4, out, &value), 1);
    EXPECT_EQ(std::strlen(out), 255u);
    EXPECT_EQ(value, 3);
}

TEST_F(FigureApi, OrientationsAreKeyedAndReadBack)
{
    const float h = std::sqrt(0.5f);
    QUATERNION quarter = {h, h, 0, 0}, back;
    fgf_frame_joint_orientation_set(figure, 3, 1, &quarter);
    fgf_frame_joint_orientation_get(figure, 3, 1, &back, 0);
    EXPECT_NEAR(back.w, h, 1e-3f);
    EXPECT_NEAR(back.axis.x, h, 1e-3f);
    EXPECT_EQ(fgf_frame_joint_orientation_key_f(figure, 3, 2, 0), 1);  // any joint: the frame's key
    EXPECT_EQ(fgf_frame_joint_orientation_key_f(figure, 5, 1, 0), 0);
    fgf_frame_value_set_f(figure, 5, FGF_CHANNEL_TURN, 30.0f);
    EXPECT_EQ(fgf_frame_joint_orientation_key_f(figure, 5, 1, 1), 1);

    int32_t frames[2] = {8, 9};
    QUATERNION both[2] = {{h, 0, h, 0}, {h, 0, 0, h}};
    EXPECT_EQ(fgf_frame_joint_orientations_set(figure, 2, 2, frames, both), 2);
    fgf_frame_joint_orientation_get(figure, 9, 2, &back, 0);
    EXPECT_NEAR(back.axis.z, h, 1e-3f);

    // A whole pose at a fractional frame lands on the frame below.
    QUATERNION pose[3] = {{1, 0, 0, 0}, {h, 0, h, 0}, {0, 1, 0, 0}};
    fgf_frame_all_joints_orientation_set(figure, 12.7f, pose);
    EXPECT_EQ(fgf_frame_joint_orientation_key_f(figure, 12, 0, 0), 1);
    fgf_frame_joint_orientation_get(figure, 12, 1, &back, 0);
    EXPECT_NEAR(back.axis.y, h, 1e-3f);
    fgf_frame_joint_orientation_get(figure, 12, 2, &back, 0);
    EXPECT_NEAR(std::fabs(back.axis.x), 1.0f, 1e-3f);

    // With the turn, the root's orientation turns about Y by the frame's turn.
    fgf_frame_value_set_f(figure, 12, FGF_CHANNEL_TURN, 90.0f);
    fgf_frame_joint_orientation_get(figure, 12, 0, &back, 1);
    EXPECT_NEAR(std::fabs(back.w), h, 1e-3f);
    EXPECT_NEAR(std::fabs(back.axis.y), h, 1e-3f);
    fgf_frame_joint_orientation_get(figure, 12, 0, &back, 0);
    EXPECT_NEAR(back.w, 1.0f, 1e-3f);
}

namespace {

// Handles the memory manager gives out while `step` runs: every record is one, and
// within a test handle numbers are given in order.
template <typename Step> uint32_t handles_made_by(Step step)
{
    char** probe = mm_handle_create_f(0);
    const uint32_t first = mm_handle_number_get_f(probe);
    mm_handle_dispose(probe);
    step();
    probe = mm_handle_create_f(0);
    const uint32_t last = mm_handle_number_get_f(probe);
    mm_handle_dispose(probe);
    return last - first - 1;
}

// The live keys of an array as stored: frame and payload bytes.
std::vector<std::pair<int32_t, std::vector<char>>> stored_keys(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    std::vector<std::pair<int32_t, std::vector<char>>> keys;
    const int32_t payload = dt_data_element_size_get_f(array) - 16;
    for (int32_t i = dt_data_element_next_get_f(array, -1); i >= 0; i = dt_data_element_next_get_f(array, i)) {
        const char* element = dt_data_element_index_ptr_get_f(array, i);
        DT_ELEMENT_HEADER_TYPE_STRUCT header;
        std::memcpy(&header, element, sizeof header);
        keys.emplace_back(header.id, std::vector<char>(element + 16, element + 16 + payload));
    }
    return keys;
}

} // namespace

// The API's key writes give the keys the dancer's own writer gave (keys between, on and
// after existing keys; a whole pose at a fractional frame) and make no record per key.
TEST_F(FigureApi, KeyWritesGiveTheDancersKeysWithoutARecordPerKey)
{
    DT_DATA_HEADER_TYPE_STRUCT** reference = dn_test::lone_dancer(3);
    ASSERT_NE(reference, nullptr);
    for (DT_DATA_HEADER_TYPE_STRUCT** dancer : {figure, reference}) {
        dn_test::put_angles(dancer, 0, {{16384, {0, 0, 0}}, {11585, {11585, 0, 0}}, {16384, {0, 0, 0}}});
        dn_test::put_angles(dancer, 10, {{11585, {0, 11585, 0}}, {16384, {0, 0, 0}}, {0, {0, 16384, 0}}});
    }
    const float h = std::sqrt(0.5f);
    int32_t frames[] = {4, 10, 15, 7, 4, 20};
    QUATERNION turns[] = {{h, 0, h, 0}, {h, h, 0, 0}, {0, 0, 0, 1}, {h, 0, 0, h}, {1, 0, 0, 0}, {h, 0, h, 0}};
    constexpr int32_t n = int32_t(sizeof frames / sizeof frames[0]);
    for (int32_t i = 0; i < n; ++i)
        drf_dancer_frame_joint_orientation_set_without_undo_e(reference, float(frames[i]), 2, &turns[i], 0);
    EXPECT_EQ(handles_made_by([&] { EXPECT_EQ(fgf_frame_joint_orientations_set(figure, 2, n, frames, turns), n); }),
              0u);
    EXPECT_EQ(handles_made_by([&] { fgf_frame_joint_orientation_set(figure, 30, 1, &turns[0]); }), 0u);
    drf_dancer_frame_joint_orientation_set_without_undo_e(reference, 30.0f, 1, &turns[0], 0);

    // A whole pose, as the API wrote it before: a pose record filled and stored.
    QUATERNION pose[3] = {{1, 0, 0, 0}, {h, 0, h, 0}, {0, 1, 0, 0}};
    for (float frame : {12.7f, 10.0f}) {
        DT_DATA_HEADER_TYPE_STRUCT** values = ky_key_frame_joints_values_create_f(reference);
        ASSERT_NE(values, nullptr);
        sjv_joints_values_lock(values);
        uq_convert_float_to_unit_array(sjv_joints_values_orientation_ptr_get_f(values), pose, 3);
        sdt_sparse_data_element_set_f(dn_test::keys_of(reference, DT_DATA_KIND_KEY_BODY_ANGLES), int32_t(frame),
                                      sjv_joints_values_orientation_ptr_get_f(values));
        sjv_joints_values_unlock(values);
        sjv_joints_values_dispose(values);
        EXPECT_EQ(handles_made_by([&] { fgf_frame_all_joints_orientation_set(figure, frame, pose); }), 0u);
    }
    // No frame at all writes nothing.
    fgf_frame_all_joints_orientation_set(figure, -5.0f, pose);
    fgf_frame_all_joints_orientation_set(figure, std::nanf(""), pose);

    const auto written = stored_keys(dn_test::keys_of(figure, DT_DATA_KIND_KEY_BODY_ANGLES));
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(written, stored_keys(dn_test::keys_of(reference, DT_DATA_KIND_KEY_BODY_ANGLES)));
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(reference);
}

namespace {

// An array's elements as stored, dead ones and element headers included; empty when
// there is no array.
std::vector<char> element_bytes(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    if (!array) return {};
    const char* first = dt_data_element_index_ptr_get_f(array, 0);
    return std::vector<char>(first, first + int64_t(dt_data_element_count_get_f(array)) *
                                                dt_data_element_size_get_f(array));
}

} // namespace

// With orientations split into one key array a joint, a batch of keys is appended at
// once where it can be; the arrays come out byte for byte as the dancer's own writer,
// key by key, leaves them: an empty array, keys after, between and on existing ones,
// frames out of order, repeated, negative, past where a float counts every frame, at
// the end of all frames, and a joint without keys.
TEST_F(FigureApi, BatchedKeysOnSplitChannelsAreTheKeysWrittenOneByOne)
{
    DT_DATA_HEADER_TYPE_STRUCT** batched = dn_test::lone_dancer(5);
    DT_DATA_HEADER_TYPE_STRUCT** single = dn_test::lone_dancer(5);
    ASSERT_NE(batched, nullptr);
    ASSERT_NE(single, nullptr);
    const float h = std::sqrt(0.5f);
    const QUATERNION turns[] = {{h, 0, h, 0}, {h, h, 0, 0}, {0, 0, 0, 1}, {h, 0, 0, h}, {1, 0, 0, 0}};
    for (DT_DATA_HEADER_TYPE_STRUCT** dancer : {batched, single}) {
        dn_test::put_angles(dancer, 0, {{16384, {0, 0, 0}}, {11585, {11585, 0, 0}}, {16384, {0, 0, 0}},
                                        {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        chn_channels_orientation_separate_e(dancer, dancer);
        ASSERT_TRUE(chn_channels_orientation_separate_check_f(dancer));
        // Joint 3's array starts empty.
        DT_DATA_HEADER_TYPE_STRUCT** empty = chn_channel_orientation_hndl_get_f(dancer, 3);
        ASSERT_NE(empty, nullptr);
        ASSERT_FALSE(dt_data_element_deallocate_e(empty, 0, dt_data_element_count_get_f(empty)));
        for (int32_t frame : {5, 6, 7}) {
            QUATERNION q = turns[size_t(frame) % 5];
            drf_dancer_frame_joint_orientation_set_without_undo_e(dancer, float(frame), 2, &q, 0);
        }
    }
    std::vector<int32_t> fresh;
    for (int32_t f = 0; f < 40; ++f) fresh.push_back(f * 3);
    const struct {
        int16_t joint;
        std::vector<int32_t> frames;
    } batches[] = {
        {3, fresh},
        {0, fresh},
        {2, {8, 9, 12}},
        {2, {3, 6, 9, 15, 14, 15, 30}},
        {2, {40, 41, 41, 42, -3, 43}},
        {1, {16777217, 16777218, 16777219, 16777220, 16777221}},
        {1, {KY_FRAME_AFTER_ALL - 1, KY_FRAME_AFTER_ALL, 12}},
    };
    for (const auto& batch : batches) {
        std::vector<int32_t> frames = batch.frames;
        std::vector<QUATERNION> q;
        for (size_t i = 0; i < frames.size(); ++i) q.push_back(turns[(i * 7 + size_t(batch.joint)) % 5]);
        const int32_t n = int32_t(frames.size());
        EXPECT_EQ(fgf_frame_joint_orientations_set(batched, batch.joint, n, frames.data(), q.data()), n);
        const bool batched_error = em_error_occurred_f();
        em_error_reset();
        for (int32_t i = 0; i < n; ++i)
            drf_dancer_frame_joint_orientation_set_without_undo_e(single, float(frames[size_t(i)]), batch.joint,
                                                                  &q[size_t(i)], 0);
        EXPECT_EQ(batched_error, em_error_occurred_f()) << "joint " << batch.joint;
        em_error_reset();
        for (int16_t joint = 0; joint < 5; ++joint)
            EXPECT_EQ(element_bytes(chn_channel_orientation_hndl_get_f(batched, joint)),
                      element_bytes(chn_channel_orientation_hndl_get_f(single, joint)))
                << "joint " << joint << " after a batch for joint " << batch.joint;
    }
    EXPECT_EQ(dt_data_element_count_get_f(chn_channel_orientation_hndl_get_f(batched, 3)), 40);
    EXPECT_EQ(dt_data_element_count_get_f(chn_channel_orientation_hndl_get_f(batched, 4)), 1);  // its first pose only
    dt_data_dispose(batched);
    dt_data_dispose(single);
}

// The key store's setter writes only whole keys of real frames into key arrays.
TEST_F(FigureApi, KeyStoreSetterRefusesWhatIsNoKey)
{
    DT_DATA_HEADER_TYPE_STRUCT** turns = dn_test::keys_of(figure, DT_DATA_KIND_KEY_TURNS);
    const uint16_t angle = 100;
    struct Case {
        const char* name;
        DT_DATA_HEADER_TYPE_STRUCT** array;
        int32_t frame;
        int32_t size;
        bool written;
    };
    const Case cases[] = {
        {"a turn key", turns, 3, int32_t(sizeof angle), true},
        {"frame -1 marks an invalid element", turns, -1, int32_t(sizeof angle), false},
        {"beyond every frame", turns, KY_FRAME_AFTER_ALL, int32_t(sizeof angle), false},
        {"part of a key", dn_test::keys_of(figure, KY_DATA_KIND_LOCATIONS), 3, int32_t(sizeof angle), false},
        {"not a key array", dn_test::keys_of(figure, DT_DATA_KIND_DANCER_INFO), 3, int32_t(sizeof angle), false},
    };
    for (const Case& c : cases) {
        const int32_t before = c.array ? dt_data_element_count_get_f(c.array) : 0;
        const int32_t index = ky_key_frame_key_values_set_f(c.array, c.frame, &angle, c.size);
        EXPECT_EQ(index >= 0, c.written) << c.name;
        if (!c.written && c.array) EXPECT_EQ(dt_data_element_count_get_f(c.array), before) << c.name;
    }
    EXPECT_EQ(fgf_frame_value_get_f(figure, 3, FGF_CHANNEL_TURN), ky_turn_angle_to_degrees_f(angle));
}

TEST_F(FigureApi, MaxFramesAndTheAltitudeFixOfAFigureWithoutKeys)
{
    for (int32_t kind : {int32_t(DT_DATA_KIND_KEY_BODY_ANGLES), int32_t(DT_DATA_KIND_KEY_TURNS), KY_DATA_KIND_LOCATIONS,
                         KY_DATA_KIND_HEIGHTS})
        if (DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(figure, kind)) dt_data_element_data_hndl_delete(figure, keys);
    EXPECT_EQ(fig_figure_max_frames_get(figure), -1);
    EXPECT_EQ(fig_figure_altitude_fix(figure), 0);
}

class PinnedFigureApi : public FigureApi {
protected:
    void SetUp() override
    {
        FigureApi::SetUp();
        skd_test_reset();
    }
};

TEST_F(PinnedFigureApi, AltitudeFixMakesTheDisplayedHeightTheWrittenOne)
{
    // Boxes that reach 1/16 below the root: a pinned figure is lifted by that much.
    DT_DATA_HEADER_TYPE_STRUCT** pinned = dr_dancer_create_f(1, 'B', dn_test::two_sticks(-1024));
    ASSERT_NE(pinned, nullptr);
    fig_figure_pin_to_floor_set(pinned, 1);
    // An importer's last key may lie far out: every frame up to it counts as visited.
    const float written[4] = {0.5f, 1.25f, 2.0f, 3.0f};
    const int32_t frames[4] = {0, 4, 9, 200000000};
    for (int i = 0; i < 4; ++i) fgf_frame_value_set_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE, written[i]);
    const float lift = fgf_frame_value_get_f(pinned, 4, FGF_CHANNEL_HEIGHT) - written[1];
    EXPECT_GT(std::fabs(lift), 1e-4f);
    EXPECT_EQ(fig_figure_max_frames_get(pinned), 200000000);
    EXPECT_EQ(fig_figure_altitude_fix(pinned), 200000001);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(frames[i]);
        EXPECT_NEAR(fgf_frame_value_get_f(pinned, frames[i], FGF_CHANNEL_HEIGHT), written[i], 1e-4f);
    }
    dt_data_dispose(pinned);
}

// The fix reads a frame's body key directly where it has one: every altitude comes out as
// the interpolated pose's lift makes it, to the bit, also at a frame between body keys.
TEST_F(PinnedFigureApi, AltitudeFixGivesTheLiftOfTheInterpolatedPose)
{
    DT_DATA_HEADER_TYPE_STRUCT** pinned = dr_dancer_create_f(1, 'B', dn_test::two_sticks(-1024));
    ASSERT_NE(pinned, nullptr);
    fig_figure_pin_to_floor_set(pinned, 1);
    // The root tips over a little more at every key, so that each frame has its own lift.
    const int32_t body_frames[] = {0, 1, 2, 3, 5, 8, 9};
    for (int32_t frame : body_frames) {
        const float half = 0.09f * float(frame + 1);
        QUATERNION pose[2] = {{std::cos(half), {std::sin(half), 0.0f, 0.0f}}, {1.0f, {0.0f, 0.0f, 0.0f}}};
        fgf_frame_all_joints_orientation_set(pinned, float(frame), pose);
    }
    // Altitudes at body-key frames, between them (4, 6) and after the last (12).
    const int32_t frames[] = {0, 2, 4, 5, 6, 9, 12};
    std::vector<float> expected;
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(pinned);
    for (size_t i = 0; i < std::size(frames); ++i) {
        const float altitude = 0.25f * float(i + 1);
        fgf_frame_value_set_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE, altitude);
        const float height = altitude + drf_dancer_frame_floor_y_with_pose_get_f(pinned, float(frames[i]), pose);
        expected.push_back(altitude - (height - altitude));
    }
    sjv_joints_values_dispose(pose);
    EXPECT_NE(expected[0] - 0.25f, expected[1] - 0.5f);
    EXPECT_EQ(fig_figure_altitude_fix(pinned), 13);
    for (size_t i = 0; i < std::size(frames); ++i)
        EXPECT_EQ(fgf_frame_value_get_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE), expected[i]) << "frame " << frames[i];
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(pinned);
}

// Over many frames the fix takes the keys in batches: every altitude still comes out as
// its own frame's pose lifts it, to the bit, whether the batch is full or not, whether the
// frame has a body key or sits between two, past an altitude key replaced undoably (its
// old element stays, deleted, beside the new one), and for a last key beyond the frames
// a float holds exactly, which goes through the channel.
TEST_F(PinnedFigureApi, AltitudeFixOfManyFramesGivesEachFrameTheLiftOfItsPose)
{
    struct {
        const char* what;
        int32_t frames;      // altitude keys at 0 .. frames - 1
        int32_t body_every;  // a body key at every such frame
        int32_t replaced;    // an altitude key replaced undoably, -1 for none
        bool far_key;        // one more altitude key at 2^24 + 3
    } cases[] = {
        {"full batches and a part", 41, 1, -1, false},
        {"one batch exactly", 8, 1, -1, false},
        {"body keys at every third frame", 37, 3, -1, false},
        {"a replaced key in the array", 30, 1, 11, false},
        {"a last key beyond exact frames", 20, 2, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DT_DATA_HEADER_TYPE_STRUCT** pinned = dr_dancer_create_f(1, 'B', dn_test::two_sticks(-1024));
        ASSERT_NE(pinned, nullptr);
        fig_figure_pin_to_floor_set(pinned, 1);
        // Both joints turn by their own amount at every key, so the lowest point moves
        // from joint to joint and every frame has its own lift.
        for (int32_t frame = 0; frame < c.frames; frame += c.body_every) {
            const float a = 0.37f * float(frame % 11) - 1.6f, b = 0.53f * float(frame % 7) - 1.4f;
            QUATERNION pose[2] = {{std::cos(a), {std::sin(a), 0.0f, 0.0f}}, {std::cos(b), {0.0f, 0.0f, std::sin(b)}}};
            fgf_frame_all_joints_orientation_set(pinned, float(frame), pose);
        }
        std::vector<int32_t> frames;
        for (int32_t frame = 0; frame < c.frames; ++frame) frames.push_back(frame);
        if (c.far_key) frames.push_back((1 << 24) + 3);
        for (size_t i = 0; i < frames.size(); ++i)
            fgf_frame_value_set_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE, 0.125f * float(i + 1));
        if (c.replaced >= 0) {
            DT_DATA_HEADER_TYPE_STRUCT** altitudes = dn_test::keys_of(pinned, KY_DATA_KIND_HEIGHTS);
            ASSERT_NE(altitudes, nullptr);
            std::vector<char> payload(size_t(dt_data_element_size_get_f(altitudes) - 16), 0);
            const float value = -2.5f;
            std::memcpy(payload.data(), &value, sizeof value);
            ASSERT_FALSE(dt_data_undoable_element_replace_data_e(altitudes, 77, payload.data(), c.replaced));
            ASSERT_GT(dt_data_element_count_get_f(altitudes), int32_t(frames.size()));
        }
        std::vector<float> expected;
        DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(pinned);
        for (int32_t frame : frames) {
            const float altitude = fgf_frame_value_get_f(pinned, frame, FGF_CHANNEL_ALTITUDE);
            const float height = altitude + drf_dancer_frame_floor_y_with_pose_get_f(pinned, float(frame), pose);
            expected.push_back(altitude - (height - altitude));
        }
        sjv_joints_values_dispose(pose);
        // The lifts differ from frame to frame, so a lift given to the wrong frame shows.
        std::vector<float> lifts;
        for (size_t i = 0; i < frames.size(); ++i)
            lifts.push_back(fgf_frame_value_get_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE) - expected[i]);
        std::sort(lifts.begin(), lifts.end());
        EXPECT_GT(std::unique(lifts.begin(), lifts.end()) - lifts.begin(), 5);
        EXPECT_EQ(fig_figure_altitude_fix(pinned), frames.back() + 1);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(fgf_frame_value_get_f(pinned, frames[i], FGF_CHANNEL_ALTITUDE), expected[i]) << "frame " << frames[i];
        EXPECT_FALSE(em_error_occurred_f());
        dt_data_dispose(pinned);
    }
}

TEST_F(FigureApi, JointOffsetsAndLengthsFollowTheFigureScale)
{
    DT_DATA_HEADER_TYPE_STRUCT** sticks = dr_dancer_create_f(1, 'B', dn_test::two_sticks());
    ASSERT_NE(sticks, nullptr);
    skl_skeleton_hndl skeleton = fig_figure_get_skel(sticks);
    const float unitize = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    EXPECT_FLOAT_EQ(fig_figure_scale_get_f(sticks), 1.0f);
    // Joint 1 stands 2048 units (1/8) above the root.
    COORD3 offset;
    fig_figure_joint_offset_get(sticks, 1, &offset);
    api_test::expect_point(offset, {0, 0.125f * unitize, 0});
    fig_figure_scale_set(sticks, 2.0f);
    EXPECT_FLOAT_EQ(fig_figure_scale_get_f(sticks), 2.0f);
    EXPECT_FLOAT_EQ(dr_dancer_height_get_f(sticks), 2.0f * sk_skeleton_default_height_get_f(skeleton));
    fig_figure_joint_offset_get(sticks, 1, &offset);
    api_test::expect_point(offset, {0, 0.25f * unitize, 0});
    EXPECT_NEAR(fig_figure_joint_length_get(sticks, 0), 0.25f * unitize, 1e-6f);
    dt_data_dispose(sticks);
    // A leaf without a part object measures nothing.
    EXPECT_EQ(fig_figure_joint_length_get(figure, 2), 0.0f);
}

TEST_F(FigureApi, LeafLengthIsThePartObjectsExtentAlongTheAxis)
{
    DT_DATA_HEADER_TYPE_STRUCT** sticks = dr_dancer_create_f(1, 'B', dn_test::two_sticks());
    ASSERT_NE(sticks, nullptr);
    skl_skeleton_hndl skeleton = fig_figure_get_skel(sticks);
    sk_skeleton_units_per_meter_set(skeleton, 1.0f);
    // Joint 1's box reaches 4096 units (a quarter) up its +Y axis.
    COORD3 extent;
    fig_figure_joint_length_offset_get(sticks, 1, &extent);
    const float unitize = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    api_test::expect_point(extent, {0, 0.25f * unitize, 0});
    EXPECT_NEAR(fig_figure_joint_length_get(sticks, 1), 0.25f * unitize, 1e-6f);
    skj_joint_axis_set_e(skeleton, 1, 4);  // -Y: the lower corner
    fig_figure_joint_length_offset_get(sticks, 1, &extent);
    api_test::expect_point(extent, {0, 0, 0});
    dt_data_dispose(sticks);
}

TEST_F(FigureApi, PointWeightsFollowTheDeformChain)
{
    skl_skeleton_hndl skeleton = fig_figure_get_skel(figure);
    const int16_t base = 0;
    for (int16_t j = 0; j < 3; ++j)
        skl_skeleton_joint_data_set_e(skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, const_cast<int16_t*>(&base), 2);
    // Joint 0 is the chain's base, joint 1 sits 0.1 above it and joint 2 0.2 (along +Y).
    struct Case {
        int16_t joint;
        float y;
        float weight;
    };
    const Case cases[] = {{1, 0.15f, 1}, {1, 0.25f, 0}, {1, 0.05f, 0}, {2, 5.0f, 1}, {2, 0.15f, 0},
                          {0, -3.0f, 1}, {0, 0.05f, 1}, {0, 0.15f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joint << " at " << c.y);
        COORD3 point = {7, c.y, -7};
        EXPECT_EQ(fig_figure_joint_point_weight_get_f(figure, c.joint, &point), c.weight);
    }
    // A first child on another chain leaves the joint's range open upwards.
    const int16_t other = 2;
    skl_skeleton_joint_data_set_e(skeleton, 2, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, const_cast<int16_t*>(&other), 2);
    COORD3 far = {0, 1000.0f, 0};
    EXPECT_EQ(fig_figure_joint_point_weight_get_f(figure, 1, &far), 1.0f);
    // Without a deform base joint a joint weighs nothing.
    DT_DATA_HEADER_TYPE_STRUCT** plain = dn_test::lone_dancer(2);
    EXPECT_EQ(fig_figure_joint_point_weight_get_f(plain, 1, &far), 0.0f);
    dt_data_dispose(plain);
}

TEST_F(FigureApi, TextureImagesAsDrawn)
{
    skl_skeleton_hndl skeleton = fig_figure_get_skel(figure);
    pix_pixmap_hndl image = pix_pixmap_create_f();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(pix_pixmap_set(image, 4, 4, 32, 0));
    ASSERT_EQ(skl_skeleton_joint_texture_set_f(skeleton, 1, image), 1);
    EXPECT_EQ(fig_figure_joint_has_texture_f(figure, 1), 1);
    EXPECT_EQ(fig_figure_joint_texture_get_f(figure, 1), image);
    char name[256] = "x";
    EXPECT_EQ(fig_figure_joint_texture_name_get_f(figure, 1, name), 0);  // no file

    // No transform: the identity and 0; the duplicate is the image itself, held once more.
    float matrix[4][4];
    EXPECT_EQ(fig_figure_joint_texture_transform_matrix_get_f(figure, 1, matrix), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(matrix[r][c], r == c ? 1.0f : 0.0f);
    auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image);
    const int32_t holds = dt_data_reference_count_get_f(record);
    pix_pixmap_hndl same = fig_figure_joint_texture_transformed_duplicate_get_f(figure, 1, 0);
    EXPECT_EQ(same, image);
    EXPECT_EQ(dt_data_reference_count_get_f(record), holds + 1);
    dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(same));
    EXPECT_EQ(dt_data_reference_count_get_f(record), holds);

    // Scaled twice along X about the centre: (3, 0) moves to (4, 0) on a 4 x 4 image.
    ASSERT_EQ(skl_skeleton_joint_texture_transforms_set_f(skeleton, 1, {2, 1}, {0, 0}, 0.0f, {0.5f, 0.5f}), 1);
    EXPECT_EQ(fig_figure_joint_texture_transform_matrix_get_f(figure, 1, matrix), 1);
    const float x = 3 * matrix[0][0] + matrix[3][0], y = 3 * matrix[0][1] + matrix[3][1];
    EXPECT_NEAR(x, 4.0f, 1e-5f);
    EXPECT_NEAR(y, 0.0f, 1e-5f);
    pix_pixmap_hndl copy = fig_figure_joint_texture_transformed_duplicate_get_f(figure, 1, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, image);
    dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(copy));
    EXPECT_EQ(fig_figure_joint_texture_transformed_duplicate_get_f(figure, 0, 1), nullptr);
}

} // namespace
