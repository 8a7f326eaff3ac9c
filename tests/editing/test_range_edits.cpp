// Range edits over a three-joint chain: joint 1 is the edited joint, joint 0 a witness
// that must keep its motion. Expected orientations come from Eigen's quaternions.
#include <Eigen/Geometry>

#include <cmath>
#include <vector>

#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_test_dance.h"
#include "ds_dance_selection.h"
#include "jts_joint_selection.h"
#include "qt_interpolate.h"
#include "rea_range_edit_absolute.h"
#include "rer_range_edit_relative.h"
#include "sjv_joints_values.h"
#include "uq_quaternion.h"

using namespace dn_test;

namespace {

constexpr double kDegree = M_PI / 180.0;

Eigen::Quaternionf turn(double degrees, const Eigen::Vector3f& axis)
{
    return Eigen::Quaternionf(Eigen::AngleAxisf(float(degrees * kDegree), axis));
}
Eigen::Quaternionf about_x(double d) { return turn(d, Eigen::Vector3f::UnitX()); }
Eigen::Quaternionf about_y(double d) { return turn(d, Eigen::Vector3f::UnitY()); }
Eigen::Quaternionf about_z(double d) { return turn(d, Eigen::Vector3f::UnitZ()); }

UQ_QUATERNION unit(const Eigen::Quaternionf& e)
{
    quaternion f{e.w(), {e.x(), e.y(), e.z()}};
    UQ_QUATERNION u;
    uq_convert_float_to_unit(&u, &f);
    return u;
}

// Same rotation (either sign), to the precision of the stored 16-bit keys.
void expect_rotation(const quaternion& got, const Eigen::Quaternionf& want)
{
    const double dot = got.w * want.w() + got.axis.x * want.x() + got.axis.y * want.y() + got.axis.z * want.z();
    EXPECT_NEAR(std::fabs(dot), 1.0, 2e-4) << "got (" << got.w << ", " << got.axis.x << ", " << got.axis.y
                                           << ", " << got.axis.z << ")";
}

class RangeEdit : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        document = new_dance();
    }
    void TearDown() override
    {
        if (joints) jts_joint_selection_dispose(joints);
        if (pose) sjv_joints_values_dispose(pose);
        if (selection) dn_dance_selection_dispose(selection);
        DanceTest::TearDown();
    }
    // A dancer whose keys lie at the given frames: joint 0 turned f degrees about X at
    // frame f, joint 1 given by `edited`, joint 2 at rest.
    DT_DATA_HEADER_TYPE_STRUCT** add_dancer(const std::vector<std::pair<int32_t, Eigen::Quaternionf>>& edited)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, chain_skeleton(3));
        EXPECT_NE(dancer, nullptr);
        for (const auto& [frame, q] : edited)
            put_angles(dancer, frame, {unit(about_x(frame)), unit(q), unit(Eigen::Quaternionf::Identity())});
        return dancer;
    }
    // Joint 1 selected; the pose gives it `edited`.
    void prepare(DT_DATA_HEADER_TYPE_STRUCT** dancer, const Eigen::Quaternionf& edited)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
        joints = jts_joint_selection_create_f(skeleton);
        ASSERT_NE(joints, nullptr);
        jts_joint_selection_set(joints, 1, 1);
        pose = sjv_joints_values_create_f(skeleton);
        ASSERT_NE(pose, nullptr);
        quaternion q{edited.w(), {edited.x(), edited.y(), edited.z()}};
        sjv_joint_orientation_float_set(pose, 1, &q);
        selection = dn_dance_selection_create_f();
        ASSERT_NE(selection, nullptr);
    }
    void select(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end, int32_t fade_in, int32_t fade_out)
    {
        const int32_t id = dr_dancer_id_get_f(dancer);
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, id, start, end));
        ASSERT_TRUE(dn_dance_selection_fade_in_set(selection, id, fade_in));
        ASSERT_TRUE(dn_dance_selection_fade_out_set(selection, id, fade_out));
    }
    static quaternion joint_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint)
    {
        quaternion q{1, {0, 0, 0}};
        SJV_JOINTS_VALUES_TYPE_STRUCT** values = ky_key_frame_joints_values_get_f(dancer, double(frame));
        EXPECT_NE(values, nullptr);
        if (!values) return q;
        sjv_joint_orientation_float_get(values, joint, &q);
        sjv_joints_values_dispose(values);
        return q;
    }

    int32_t document = -1;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
};

}  // namespace

TEST(RangeEditQuaternions, Diff2GivesTheTurnThatLeadsFromOneToTheOther)
{
    // to = diff2(from, to) × from, checked against Eigen for a few pairs.
    const std::pair<Eigen::Quaternionf, Eigen::Quaternionf> pairs[] = {
        {about_x(30), about_y(70)}, {about_z(-45) * about_x(10), about_y(120)}, {about_y(20), about_y(20)}};
    for (const auto& [from, to] : pairs) {
        quaternion f{from.w(), {from.x(), from.y(), from.z()}}, t{to.w(), {to.x(), to.y(), to.z()}}, d;
        qt_diff2(&d, &f, &t);
        const Eigen::Quaternionf expected = to * from.conjugate();
        EXPECT_NEAR(d.w, expected.w(), 1e-6);
        EXPECT_NEAR(d.axis.x, expected.x(), 1e-6);
        EXPECT_NEAR(d.axis.y, expected.y(), 1e-6);
        EXPECT_NEAR(d.axis.z, expected.z(), 1e-6);
    }
}

TEST_F(RangeEdit, AbsoluteEditHoldsThePoseBetweenTheFadesAndEasesAtTheEnds)
{
    // Old keys of joint 1 at 12, 20 and 27 (a turn about X) lie inside the range and must go.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = add_dancer(
        {{10, Eigen::Quaternionf::Identity()}, {12, about_x(40)}, {20, about_x(40)}, {27, about_x(40)}, {29, about_z(30)}});
    prepare(dancer, about_y(90));
    select(dancer, 10, 30, 15, 25);
    const dt_stamp_type stamp = dc_document_command_stamp_next_get_f(document);

    ASSERT_TRUE(rea_range_edit_absolute_document_f(document, -1, selection, dr_dancer_id_get_f(dancer), joints, pose));
    EXPECT_FALSE(em_error_occurred_f());

    expect_rotation(joint_at(dancer, 10, 1), Eigen::Quaternionf::Identity());
    expect_rotation(joint_at(dancer, 29, 1), about_z(30));
    for (int32_t f : {15, 20, 24}) {
        SCOPED_TRACE(f);
        expect_rotation(joint_at(dancer, f, 1), about_y(90));
    }
    // Easing between the old ends and the new pose, with no trace of the removed X turns.
    for (int32_t f : {12, 27}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(joint_at(dancer, f, 1).axis.x, 0.0, 1e-3);
    }
    // The witness joint keeps its motion at every old key.
    for (int32_t f : {10, 12, 20, 27, 29}) {
        SCOPED_TRACE(f);
        expect_rotation(joint_at(dancer, f, 0), about_x(f));
    }
    EXPECT_EQ(dc_document_command_get_f(document), REA_COMMAND_RANGE_EDIT_ABSOLUTE);
    EXPECT_TRUE(dc_document_changed_get_f(document));
    EXPECT_EQ(dc_document_command_stamp_last_get_f(document), stamp);

    // One undo brings every old key back.
    de_dance_edit_undo(document);
    for (int32_t f : {12, 20, 27}) {
        SCOPED_TRACE(f);
        expect_rotation(joint_at(dancer, f, 1), about_x(40));
    }
    expect_rotation(joint_at(dancer, 29, 1), about_z(30));
}

TEST_F(RangeEdit, AbsoluteEditOfAnEmptySelectionKeysItsFrame)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        add_dancer({{10, Eigen::Quaternionf::Identity()}, {12, about_x(40)}, {20, about_x(40)}});
    prepare(dancer, about_y(90));
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), 12, 12));

    ASSERT_TRUE(rea_range_edit_absolute_document_f(document, -1, selection, dr_dancer_id_get_f(dancer), joints, pose));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection), 12);
    EXPECT_EQ(dn_dance_selection_end_get_f(selection), 13);
    expect_rotation(joint_at(dancer, 12, 1), about_y(90));
    expect_rotation(joint_at(dancer, 12, 0), about_x(12));
    expect_rotation(joint_at(dancer, 20, 1), about_x(40));
    expect_rotation(joint_at(dancer, 10, 1), Eigen::Quaternionf::Identity());
}

TEST_F(RangeEdit, RelativeEditTurnsKeysByTheRampedOffset)
{
    // Joint 1 rests at the edit frame 20; the edit turns it 60 degrees about Y there.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = add_dancer({{5, about_x(90)},
                                                      {10, about_x(90)},
                                                      {20, Eigen::Quaternionf::Identity()},
                                                      {30, about_z(45)},
                                                      {38, about_x(90)}});
    prepare(dancer, about_y(60));
    select(dancer, 0, 40, 10, 30);

    ASSERT_TRUE(
        rer_range_edit_relative_document_f(document, -1, selection, 20, dr_dancer_id_get_f(dancer), joints, pose));
    const struct {
        int32_t frame;
        double degrees;  // of the offset that reaches the key
        Eigen::Quaternionf old;
    } cases[] = {
        {5, 30, about_x(90)},   // half way up the fade-in
        {10, 60, about_x(90)},  // full from the fade-in on
        {20, 60, Eigen::Quaternionf::Identity()},
        {30, 60, about_z(45)},  // the fade-out frame itself is still full
        {38, 12, about_x(90)},  // a fifth of the way from the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        expect_rotation(joint_at(dancer, c.frame, 1), about_y(c.degrees) * c.old);
        expect_rotation(joint_at(dancer, c.frame, 0), about_x(c.frame));
    }
    EXPECT_EQ(dc_document_command_get_f(document), RER_COMMAND_RANGE_EDIT_RELATIVE);

    de_dance_edit_undo(document);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        expect_rotation(joint_at(dancer, c.frame, 1), c.old);
    }
}

TEST_F(RangeEdit, EditsThatCannotApplyChangeAndRecordNothing)
{
    // Keys only outside 10..40, and a second dancer that the selection does not hold.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = add_dancer({{5, about_x(90)}, {50, about_x(90)}});
    DT_DATA_HEADER_TYPE_STRUCT** other = add_dancer({{0, about_x(90)}, {20, about_x(10)}});
    prepare(dancer, about_y(60));
    select(dancer, 10, 40, 15, 35);
    dc_document_command_set(document, 3);
    dc_document_changed_clear(document);
    const int32_t id = dr_dancer_id_get_f(dancer), other_id = dr_dancer_id_get_f(other);

    struct Case {
        const char* what;
        bool relative;
        int32_t dancer;
    } cases[] = {
        {"relative edit without keys in the range", true, id},
        {"relative edit of an unselected dancer", true, other_id},
        {"absolute edit of an unselected dancer", false, other_id},
        {"a dancer id nobody has", false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool done = c.relative ? rer_range_edit_relative_document_f(document, -1, selection, 20, c.dancer, joints, pose)
                                     : rea_range_edit_absolute_document_f(document, -1, selection, c.dancer, joints, pose);
        EXPECT_FALSE(done);
        EXPECT_EQ(dc_document_command_get_f(document), 3);
        EXPECT_FALSE(dc_document_changed_get_f(document));
        expect_rotation(joint_at(dancer, 5, 1), about_x(90));
        expect_rotation(joint_at(dancer, 50, 1), about_x(90));
        expect_rotation(joint_at(other, 20, 1), about_x(10));
    }
}

TEST_F(RangeEdit, TheDancerIsFoundByItsIdNotItsPlace)
{
    // Ids out of array order, as a document read from elsewhere may hold them: the dancer
    // with id 1 sits at index 0, and index 1 holds id 0.
    DT_DATA_HEADER_TYPE_STRUCT** edited = add_dancer({{0, about_x(90)}, {20, about_x(90)}});
    DT_DATA_HEADER_TYPE_STRUCT** bystander = add_dancer({{0, about_x(90)}, {20, about_x(90)}});
    dt_data_id_set(edited, 1);
    dt_data_id_set(bystander, 0);
    ASSERT_EQ(dn_dancer_index_get_f(document, 1), 0);
    prepare(edited, about_y(60));
    select(edited, 0, 21, 0, 21);

    ASSERT_TRUE(rer_range_edit_relative_document_f(document, -1, selection, 20, 1, joints, pose));
    expect_rotation(joint_at(edited, 20, 1), about_y(60));  // the edited pose at the edit frame
    expect_rotation(joint_at(bystander, 20, 1), about_x(90));
}
