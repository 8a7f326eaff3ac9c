// The mirror of a dancer's motion: default settings exchange left and right and turn the
// facing round, two location entries reflect the shape twice, values are reflected about
// chosen values (a pinned dancer's height without its floor lift), force decides whether
// frames that are not keys are written, and one undo restores the dance.
#include <cmath>
#include <string>
#include <vector>

#include "de_dance_edit.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "mir_mirror.h"
#include "snp_snap.h"

#include "dn_test_figure.h"
#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Builds a fixed-point quaternion in which 16384 stands for 1.0. Dividing by 360 instead of 180
// gives the half angle that quaternions need: 20 degrees gives w = 16135 and z = 2845. Rounding is
// symmetric about zero, so opposite angles give exactly opposite z values and can be compared
// without a tolerance.
UQ_QUATERNION about_z(double degrees)
{
    const double half = degrees * M_PI / 360.0;
    return UQ_QUATERNION{int16_t(std::lround(std::cos(half) * 16384)), {0, 0, int16_t(std::lround(std::sin(half) * 16384))}};
}

// A root with a left and a right arm that are each other's twins.
DT_DATA_DIRECTORY_TYPE_STRUCT** twin_arms()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    const coord3 offsets[3] = {{0.0f, 1.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {-0.2f, 0.0f, 0.0f}};
    for (int16_t j = 0; j < 3; ++j) {
        // Ids are expected in order of creation, and the parent, offset and mirror calls below
        // rely on 0 being the root and 1 and 2 the arms.
        EXPECT_EQ(skj_joint_create_f(skeleton), j);
        skj_joint_parent_set_e(skeleton, j, int16_t(j == 0 ? -1 : 0));
        coord3 offset = offsets[j];
        skj_joint_offset_set_e(skeleton, j, &offset);
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    // The root is its own twin, and the two arms name each other. Both directions are set, so the
    // exchange works from either side.
    skj_joint_mirror_set_e(skeleton, 0, 0);
    skj_joint_mirror_set_e(skeleton, 1, 2);
    skj_joint_mirror_set_e(skeleton, 2, 1);
    return skeleton;
}

// Brings an angle into 0 up to 360, so that -30 and 330 compare as equal. The first fmod keeps the
// sign, the addition lifts a negative rest, and the second fmod takes off the surplus turn.
float degrees_in_turn(float degrees)
{
    return std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
}

// Gives a test one dance, one empty selection and one settings object with default values, and the
// steps to mirror and undo. A test adds dancers, changes settings through info(), selects frames
// and then runs the mirror, either with mirror_in_edit() or with its own bracket.
class Mirror : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        dtu_test_reset();
        de_hooks = {};
        // The snap and mirror types are registered before the dance and the settings are created;
        // keep this order.
        snp_snap_types_register();
        mir_mirror_types_register();
        doc_ = new_dance();
        selection_ = dn_dance_selection_create_f();
        settings_ = mir_mirror_directory_create_f();
        ASSERT_NE(settings_, nullptr);
    }
    void TearDown() override
    {
        dt_data_dispose(settings_);
        dn_dance_selection_dispose(selection_);
        dtu_test_reset();
        // Clears the message that the missing-dance test provokes, so that it does not carry over
        // to another test.
        em_error_reset();
        DanceTest::TearDown();
    }
    // Refers to the settings' own data, so an assignment through it is what the next mirror call
    // reads.
    MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& info() { return **mir_mirror_info_hndl_get_f(settings_); }
    DT_DATA_HEADER_TYPE_STRUCT** add_dancer(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
    {
        DT_DATA_HEADER_TYPE_STRUCT** d = dn_dancer_add_f(doc_, skeleton);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // The end frame is exclusive: 0 to 1 selects frame 0 alone. Dancers added after this call are
    // not in the selection.
    void select_all(int32_t start, int32_t end)
    {
        for (int32_t i = 0; i < dn_dancer_count_get_f(doc_); ++i)
            ASSERT_FALSE(dn_dance_selection_insert_e(selection_, dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(doc_, i)),
                                                     start, end));
    }
    // The mirror as the command runs it: one transaction, then its undo.
    void mirror_in_edit(int32_t frame, unsigned char force)
    {
        // The mirror has to run between begin and end, since the undo takes back what that one
        // transaction recorded.
        ASSERT_TRUE(de_dance_edit_begin_f(doc_));
        ASSERT_FALSE(mir_mirror_dance_e(doc_, selection_, frame, settings_, force));
        ASSERT_TRUE(de_dance_edit_end_f(doc_, 54));
    }
    std::string image_of_all()
    {
        std::string out;
        for (int32_t i = 0; i < dn_dancer_count_get_f(doc_); ++i) out += live_image(dn_dancer_hndl_indexed_get_f(doc_, i));
        return out;
    }
    void expect_undo_restores(const std::string& before)
    {
        // Without this check a mirror that did nothing would pass the undo test below.
        ASSERT_NE(image_of_all(), before);
        ASSERT_FALSE(de_dance_edit_undo(doc_));
        EXPECT_EQ(image_of_all(), before);
    }
    std::vector<UQ_QUATERNION> pose_at(DT_DATA_HEADER_TYPE_STRUCT** d, int32_t frame)
    {
        // Reads the payload as exactly three quaternions, so it suits the twin_arms() skeleton and
        // not one with another joint count. The frame must hold a body angle key.
        auto raw = payload_at<std::array<UQ_QUATERNION, 3>>(keys_of(d, DT_DATA_KIND_KEY_BODY_ANGLES), frame);
        return {raw.begin(), raw.end()};
    }
    int32_t doc_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_ = nullptr;
    mir_mirror_directory_hndl_type** settings_ = nullptr;
};

// Compares the stored integers exactly, component by component, so a failure names the one that
// differs.
void expect_same(const UQ_QUATERNION& a, const UQ_QUATERNION& b)
{
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.axis.x, b.axis.x);
    EXPECT_EQ(a.axis.y, b.axis.y);
    EXPECT_EQ(a.axis.z, b.axis.z);
}

TEST_F(Mirror, NewSettingsHoldTheDefaults)
{
    const MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT& s = info();
    // The three entries stand for x, height and z, in that order, as the tests below use them.
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(s.mirror_location[e], 0);
        EXPECT_EQ(s.around[e], 0.0f);
        EXPECT_EQ(s.around_kind[e], MIR_AROUND_ORIGIN);
        EXPECT_EQ(s.adjust_following_location[e], 0);
    }
    EXPECT_EQ(s.mirror_snap, 1);
    EXPECT_EQ(s.mirror_facing, 1);
    EXPECT_EQ(s.mirror_joints, 1);
    EXPECT_EQ(s.selected_joints_only, 0);
    EXPECT_EQ(s.snap_rotate_z, 0);
    EXPECT_EQ(s.group_selection, 255);
}

TEST_F(Mirror, DefaultSettingsExchangeTwinsTurnTheFacingAndMoveSnapJoints)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer(twin_arms());
    put_angles(d, 0, {about_z(0), about_z(0), about_z(0)});
    put_angles(d, 10, {about_z(0), about_z(20), about_z(-50)});
    // Set before the transaction and without undo, so this turn belongs to the state that the undo
    // must come back to.
    drf_dancer_frame_value_set_without_undo_e(d, 10, DRF_CHANNEL_TURN, 30.0f);
    SNP_SNAP_INFO_TYPE_STRUCT s;
    snp_snap_info_initialize(&s);
    s.joint_id = 1;
    ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
    const std::string before = image_of_all();
    select_all(5, 15);
    mirror_in_edit(5, 0);
    // Each arm takes its twin's turn about z reversed.
    const std::vector<UQ_QUATERNION> pose = pose_at(d, 10);
    expect_same(pose[0], about_z(0));
    // Joint 1 takes the -50 of joint 2 with its sign turned, and joint 2 takes the 20 of joint 1
    // as -20.
    expect_same(pose[1], about_z(50));
    expect_same(pose[2], about_z(-20));
    // The facing goes from 30 to -30, which is 330 once brought into one turn.
    EXPECT_NEAR(degrees_in_turn(drf_dancer_frame_value_get_f(d, 10, DRF_CHANNEL_TURN)), 330.0f, 0.01f);
    ASSERT_TRUE(snp_snap_info_get_f(d, 10, &s));
    EXPECT_EQ(s.joint_id, 2);
    // Frame 0 lies outside the range.
    expect_same(pose_at(d, 0)[1], about_z(0));
    expect_undo_restores(before);
}

TEST_F(Mirror, TwoEntriesReflectTheShapeTwiceAndTheFacingTwice)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer(twin_arms());
    put_angles(d, 10, {about_z(0), about_z(20), about_z(-50)});
    drf_dancer_frame_value_set_without_undo_e(d, 10, DRF_CHANNEL_TURN, 30.0f);
    put_location(d, 10, 1.0f, 2.0f);
    // Entries 0 and 2 reflect x and z about the default origin, so (1, 2) becomes (-1, -2). Two
    // such reflections make a half turn about the vertical: the limbs keep their own angles and
    // the facing goes from 30 to 210.
    info().mirror_location[0] = 1;
    info().mirror_location[2] = 1;
    const std::string before = image_of_all();
    select_all(0, 20);
    mirror_in_edit(0, 0);
    const std::vector<UQ_QUATERNION> pose = pose_at(d, 10);
    expect_same(pose[1], about_z(20));
    expect_same(pose[2], about_z(-50));
    // -30 about x, then 180 - (-30) about z.
    EXPECT_NEAR(degrees_in_turn(drf_dancer_frame_value_get_f(d, 10, DRF_CHANNEL_TURN)), 210.0f, 0.01f);
    EXPECT_EQ(location_at(d, 10), (std::array<float, 2>{-1.0f, -2.0f}));
    expect_undo_restores(before);
}

TEST_F(Mirror, LocationAboutAValueAndForce)
{
    struct Case {
        const char* name;
        unsigned char force;
        std::vector<int32_t> keys;
    };
    // Without force just the two existing keys are rewritten; with force the range 0 to 11 gets a
    // key on each of its frames 0 to 10.
    const Case cases[] = {
        {"keys only", 0, {0, 10}},
        {"forced", 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer(twin_arms());
        put_angles(d, 0, {about_z(0), about_z(0), about_z(0)});
        put_location(d, 0, 5.0f, 1.0f);
        put_location(d, 10, 5.0f, 1.0f);
        info().mirror_location[0] = 1;
        info().around_kind[0] = MIR_AROUND_OTHER;
        // Reflection about a value v turns x into 2v - x, here 2 x 2 - 5 = -1, while z stays at 1.
        info().around[0] = 2.0f;
        // Joints and facing are switched off, which leaves the location as the thing under test.
        info().mirror_joints = 0;
        info().mirror_facing = 0;
        // Selects this case's dancer alone. select_all() would also take in the dancer of the
        // earlier case, which stays in the same dance.
        ASSERT_FALSE(dn_dance_selection_insert_e(selection_, dt_data_id_get_f(d), 0, 11));
        const std::string before = live_image(d);
        ASSERT_TRUE(de_dance_edit_begin_f(doc_));
        ASSERT_FALSE(mir_mirror_dance_e(doc_, selection_, 0, settings_, c.force));
        ASSERT_TRUE(de_dance_edit_end_f(doc_, 54));
        EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), c.keys);
        // Both original keys hold the same place, so the frames between them had it too, and one
        // expected value serves for all.
        for (int32_t f : c.keys) EXPECT_EQ(location_at(d, f), (std::array<float, 2>{-1.0f, 1.0f})) << f;
        ASSERT_FALSE(de_dance_edit_undo(doc_));
        EXPECT_EQ(live_image(d), before);
        // The selection is shared by the cases; left filled, it would mirror the first dancer
        // again in the second case.
        dn_dance_selection_clear(selection_);
    }
}

TEST_F(Mirror, PinnedHeightAboutTheOriginLeavesTheLiftOut)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer(two_sticks(-4096));
    dr_dancer_pin_to_floor_set(d, true);
    put_angles(d, 0, {about_z(0), about_z(0)});
    put_height(d, 0, 0.5f);
    info().mirror_location[1] = 1;
    info().mirror_joints = 0;
    info().mirror_facing = 0;
    // Read before the mirror runs. The joints are not mirrored here, so the pose that determines
    // the lift stays the same.
    const float lift = drf_dancer_frame_floor_y_get_f(d, 0);
    // With a lift of zero the test could not tell whether the lift had been taken into account.
    ASSERT_NE(lift, 0.0f);
    const std::string before = image_of_all();
    select_all(0, 1);
    mirror_in_edit(0, 0);
    // The key becomes -0.5 less one lift: a lift of 0.1 would give -0.6.
    EXPECT_FLOAT_EQ(payload_at<float>(keys_of(d, KY_DATA_KIND_HEIGHTS), 0), -0.5f - lift);
    expect_undo_restores(before);
}

TEST_F(Mirror, AroundValuesByKind)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer(twin_arms());
    // With x running from 0 to 10 over frames 0 to 10, x equals the frame number, so an expected
    // value names the frame it was read from.
    put_location(d, 0, 0.0f, 0.0f);
    put_location(d, 10, 10.0f, 0.0f);
    struct Case {
        char kind;
        float expected;
    };
    // Range 2 to 8, current frame 4, other value 7.5.
    for (const Case& c : {Case{MIR_AROUND_ORIGIN, 0.0f}, Case{MIR_AROUND_START, 2.0f}, Case{MIR_AROUND_MIDDLE, 5.0f},
                          Case{MIR_AROUND_END, 8.0f}, Case{MIR_AROUND_CURRENT_FRAME, 4.0f},
                          Case{MIR_AROUND_OTHER, 7.5f}, Case{9, 0.0f}})
        EXPECT_FLOAT_EQ(mir_mirror_dancer_around_value_get_f(d, 2, 8, 4, DRF_CHANNEL_X, c.kind, 7.5f), c.expected)
            << int(c.kind);
}

TEST_F(Mirror, MissingDanceIsReported)
{
    // No dance was created under this handle. The call reports failure by returning true and
    // leaves its reason in the error message, which is compared as a whole.
    EXPECT_TRUE(mir_mirror_dance_e(doc_ + 7, selection_, 0, settings_, 0));
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    EXPECT_STREQ(message, "de_dance_edit_mirror_e - dance_hndl == NULL");
}

} // namespace
