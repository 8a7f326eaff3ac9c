// Part object deformation along joint ranges: the slab lists, the fixed-point and float
// deformers checked by the geometry they produce, and damaged lists.
#include <cmath>
#include <vector>

#include "mx_matrix.h"
#include "odf_object_deform.h"
#include "pob_parts_test_util.h"
#include "qt_quaternion.h"
#include "sk_test_figure.h"
#include "uq_quaternion.h"

using namespace sk_test;

namespace {

// The test object lives in one member, so a test builds it through object_of and TearDown disposes
// of it. The float-list test never calls object_of, so there the member is still null at TearDown.
class DeformTest : public SkeletonTest {
protected:
    void TearDown() override { dt_data_dispose(object); }

    // A part object whose unit points are the given ones (float points alike).
    void object_of(const std::vector<UN_COORD3>& points)
    {
        // The assertions return only from this helper, not from the calling test, which would go
        // on with a null or unsized object.
        object = o3_object_create_f();
        ASSERT_NE(object, nullptr);
        ASSERT_FALSE(o3_object_points_count_set_e(object, int32_t(points.size())));
        UN_COORD3* units = o3_object_unit_points_get_f(object);
        coord3* floats = o3_object_points_get_f(object);
        for (size_t i = 0; i < points.size(); ++i) {
            units[i] = points[i];
            // One float unit is 16384 in fixed point, so a unit y of 8192 becomes 0.5 and both
            // arrays describe the same shape.
            floats[i] = {points[i].x / 16384.0f, points[i].y / 16384.0f, points[i].z / 16384.0f};
        }
    }

    // Copies a list's elements out as 32-bit indexes, four bytes each. An empty list skips the
    // copy because it has no element 0 to point at.
    static std::vector<int32_t> indexes_of(DT_DATA_HEADER_TYPE_STRUCT** list)
    {
        std::vector<int32_t> out(size_t(dt_data_element_count_get_f(list)));
        if (!out.empty()) std::memcpy(out.data(), dt_data_element_index_ptr_get_f(list, 0), out.size() * 4);
        return out;
    }

    // Builds one joint record with every field not named here zeroed. The id selects the slab list
    // and transforms_index the pose quaternion; a base of -1 marks a joint that belongs to no
    // range.
    static SKQ_JOINT_INFO_TYPE_STRUCT entry(int16_t id, int16_t index, UN_COORD3 offset, uint8_t push = 0,
                                           int16_t pop = 0, int16_t base = 0)
    {
        SKQ_JOINT_INFO_TYPE_STRUCT e{};
        e.id = id;
        e.surfaces_base_joint_id = base;
        e.transforms_index = index;
        e.unit_offset = offset;
        e.push = push;
        e.pop_count = pop;
        return e;
    }

    O3_OBJECT_3D_TYPE_STRUCT** object = nullptr;
};

// The points rise in y and crowd around the bounds used below: -1, 0 and 1, then 8999 and 9000. A
// comparison that is off by one therefore moves an index into the wrong list. The stray x and z
// values show that only y decides.
const std::vector<UN_COORD3> kColumn = {{0, -16384, 0}, {5, -100, 0}, {0, -1, 7}, {0, 0, 0},
                                        {0, 1, 0},      {0, 8999, 0}, {3, 9000, 0}, {0, 16383, 0}};

TEST_F(DeformTest, ASlabKeepsThePointsFromItsLowerYUpToButNotItsUpperY)
{
    object_of(kColumn);
    struct Case {
        UN_COORD3 a, b;
        std::vector<int32_t> indexes;
        UN_COORD3 field_1, field_2;
    };
    // A bound at -16384 or 16384 counts as an open end, and both stored offsets then hold the
    // other bound. Only the slab from 0 to 9000 has two inner bounds, so it stores two different
    // offsets. Equal bounds still give a list, with no indexes in it.
    const Case cases[] = {
        // An open lower end keeps the upper bound in both fields; y = 0 is the next slab's.
        {{0, -16384, 0}, {0, 0, 0}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        // The bounds may come in either order.
        {{0, 0, 0}, {0, -16384, 0}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {{0, 9000, 0}, {0, 16384, 0}, {6, 7}, {0, 9000, 0}, {0, 9000, 0}},
        {{0, 0, 0}, {0, 9000, 0}, {3, 4, 5}, {0, 0, 0}, {0, 9000, 0}},
        {{0, 5, 0}, {0, 5, 0}, {}, {0, 5, 0}, {0, 5, 0}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        UN_COORD3 a = c.a, b = c.b;
        DT_DATA_HEADER_TYPE_STRUCT** list = odf_object_deform_index_list_build_f(object, &a, &b);
        ASSERT_NE(list, nullptr) << n;
        EXPECT_EQ(indexes_of(list), c.indexes) << n;
        // A raw pointer into the block behind the handle, taken afresh for each list and not kept
        // across the next build.
        const auto* fields = reinterpret_cast<const ODF_OBJECT_3D_DEFORM_TYPE*>(*list);
        EXPECT_EQ(UN_COORD3(fields->offset_1), c.field_1) << n;
        EXPECT_EQ(UN_COORD3(fields->offset_2), c.field_2) << n;
        // Lists are found in the order they were built, so the n-th case is at position n.
        EXPECT_EQ(odf_object_deform_hndl_get_f(object, int32_t(n)), list) << n;
    }
    // The empty slab counts too: five builds give five lists.
    EXPECT_EQ(odf_object_deform_joint_count_get_f(object), 5);
    EXPECT_EQ(dt_data_id_get_f(odf_object_deform_directory_get_f(object)), ODF_DIRECTORY_ID_UPDATED);
    // The object keeps its seven arrays in place and stays sound with the lists after them.
    EXPECT_EQ(dt_data_element_hndl_get_f(object, O3_POSITION_COUNT), odf_object_deform_directory_get_f(object));
    EXPECT_TRUE(o3_object_verify_f(object));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(DeformTest, ListsAreFoundByPositionAndByTheirJointAndKeptWithTheObjectOnDisk)
{
    object_of(kColumn);
    UN_COORD3 low = {0, -16384, 0}, mid = {0, 0, 0}, high = {0, 16384, 0};
    DT_DATA_HEADER_TYPE_STRUCT** behind = odf_object_deform_index_list_build_f(object, &low, &mid);
    DT_DATA_HEADER_TYPE_STRUCT** ahead = odf_object_deform_index_list_build_f(object, &mid, &high);
    // The ids are set after building and differ from the positions 0 and 1, so a lookup that
    // confused the two would fail here.
    dt_data_id_set(behind, 4);
    dt_data_id_set(ahead, 9);
    EXPECT_EQ(odf_object_deform_hndl_get_by_id_f(object, 9), ahead);
    EXPECT_EQ(odf_object_deform_hndl_get_by_id_f(object, 4), behind);
    EXPECT_EQ(odf_object_deform_hndl_get_by_id_f(object, 5), nullptr);
    EXPECT_EQ(odf_object_deform_hndl_get_f(object, 2), nullptr);
    EXPECT_EQ(odf_object_deform_hndl_get_f(object, -1), nullptr);

    // The five points with y of 0 or more are indexes 3 to 7. The record is thus a 44-byte header,
    // 36 bytes of fixed fields and five 4-byte indexes, less the leading bytes the image leaves
    // out.
    std::vector<char> image = parts_image_of(ahead);
    ASSERT_EQ(image.size(), size_t(44 + 36 + 5 * 4 - PARTS_IMAGE_OFFSET));
    // offset_1 is (0, 0, 0), offset_2 the open end's other bound; the first index is 3.
    EXPECT_EQ(parts_big32(image, 44 + 36 - PARTS_IMAGE_OFFSET), 3u);
    DT_DATA_HEADER_TYPE_STRUCT** copy = parts_round_trip(object);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(odf_object_deform_joint_count_get_f(copy), 2);
    EXPECT_EQ(indexes_of(odf_object_deform_hndl_get_by_id_f(copy, 9)), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    dt_data_dispose(copy);
}

// A two-joint range: the first joint's slab lies behind it, the second joint sits half a
// unit up its y axis and carries the slab beyond it.
TEST_F(DeformTest, TheFixedPointDeformerTurnsEachSlabWithItsOwnJoint)
{
    // Points 0 and 1 lie below y = 0 and go to the first joint; points 2 to 4 go to the second.
    // Point 3 sits exactly on the second joint's origin.
    object_of({{1000, -4000, 0}, {-2000, -100, 300}, {0, 12288, 0}, {0, 8192, 0}, {2048, 16000, 1000}});
    UN_COORD3 low = {0, -16384, 0}, zero = {0, 0, 0}, high = {0, 16384, 0};
    dt_data_id_set(odf_object_deform_index_list_build_f(object, &low, &zero), 0);
    dt_data_id_set(odf_object_deform_index_list_build_f(object, &zero, &high), 1);

    const UN_COORD3 offset = {0, 8192, 0};
    SKQ_JOINT_INFO_TYPE_STRUCT entries[2] = {entry(0, 0, {0, 0, 0}), entry(1, 1, offset)};
    quaternion turn;
    coord3 z_axis = {0, 0, 1};
    qt_rotate(&turn, float(M_PI / 2), &z_axis);
    // A w of 16384 with a zero vector is the identity in fixed point, so the first joint adds no
    // turn.
    uq_quaternion pose[2] = {{16384, {0, 0, 0}}, {}};
    uq_convert_float_to_unit(&pose[1], &turn);
    // The turn is read back from its fixed-point form so that the expected values use the same
    // rounded quaternion as the deformer, and the tolerance has to cover only the deformer's own
    // arithmetic.
    uq_convert_unit_to_float(&turn, &pose[1]);

    std::vector<gm_3d_point_type> out(5, gm_3d_point_type{-1, -1, -1});
    SKQ_JOINT_INFO_TYPE_STRUCT* cursor = entries;
    gm_3d_point_type* output = out.data();
    um_identity();
    // The cursor and the output pointer are both in-out: they come back past the entries used and
    // the points written, ready for a following range.
    EXPECT_EQ(odf_object_deform_range_deform_f(object, &cursor, &output, pose), 5);
    EXPECT_EQ(cursor, entries + 2);
    EXPECT_EQ(output, out.data() + 5);

    // The first joint is not turned: its own points stay exactly where they are.
    EXPECT_EQ(out[0].x, 1000);
    EXPECT_EQ(out[0].y, -4000);
    EXPECT_EQ(out[1].x, -2000);
    EXPECT_EQ(out[1].z, 300);
    // The second joint's points turn a quarter about z around the joint's origin.
    for (int k : {2, 3, 4}) {
        // The joint's origin is subtracted before the turn and added back after it. Point 2 at y =
        // 12288 becomes local y = 4096, so it ends about 4096 to the side, at y near 8192.
        coord3 local = {float(o3_object_unit_points_get_f(object)[k].x), float(o3_object_unit_points_get_f(object)[k].y - 8192),
                        float(o3_object_unit_points_get_f(object)[k].z)};
        coord3 turned;
        qt_xform(&turn, &turned, 1, &local);
        EXPECT_NEAR(out[k].x, turned.x, 8) << k;
        EXPECT_NEAR(out[k].y, turned.y + 8192, 8) << k;
        EXPECT_NEAR(out[k].z, turned.z, 8) << k;
    }
    // The point on the second joint's origin does not move.
    EXPECT_NEAR(out[3].y, 8192, 4);
    EXPECT_NEAR(out[3].x, 0, 4);
}

TEST_F(DeformTest, AnEntryWithoutAListWritesNothingButStillMovesTheStack)
{
    object_of({{0, 100, 0}});
    UN_COORD3 zero = {0, 0, 0}, high = {0, 16384, 0};
    dt_data_id_set(odf_object_deform_index_list_build_f(object, &zero, &high), 7);
    // The object's only list has id 7 and this entry has id 3, so no list matches, but its push of
    // 1 must still raise the matrix stack or later pops would not balance.
    SKQ_JOINT_INFO_TYPE_STRUCT entries[1] = {entry(3, -1, {0, 0, 0}, 1, 0)};
    uq_quaternion pose[4] = {{16384, {0, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}};
    gm_3d_point_type out = {-1, -1, -1};
    SKQ_JOINT_INFO_TYPE_STRUCT* cursor = entries;
    gm_3d_point_type* output = &out;
    int16_t top = um_top_of_stack_get_f();
    EXPECT_EQ(odf_object_deform_range_deform_f(object, &cursor, &output, pose), 0);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(um_top_of_stack_get_f(), top + 1);
    EXPECT_EQ(cursor, entries + 1);
}

TEST_F(DeformTest, ADamagedListIsReportedAndItsPointsAreLeftAlone)
{
    object_of({{0, 100, 0}, {0, 200, 0}});
    UN_COORD3 zero = {0, 0, 0}, high = {0, 16384, 0};
    DT_DATA_HEADER_TYPE_STRUCT** list = odf_object_deform_index_list_build_f(object, &zero, &high);
    // With two points, only indexes 0 and 1 are valid. They are in the list as well, yet neither
    // point may be written: one bad index rejects the whole list.
    int32_t stray = 70000;
    dt_data_elements_insert_e(list, &stray, -1, 1);
    SKQ_JOINT_INFO_TYPE_STRUCT entries[1] = {entry(0, 0, {0, 0, 0})};
    uq_quaternion pose[1] = {{16384, {0, 0, 0}}};
    std::vector<gm_3d_point_type> out(2, gm_3d_point_type{-1, -1, -1});
    SKQ_JOINT_INFO_TYPE_STRUCT* cursor = entries;
    gm_3d_point_type* output = out.data();
    EXPECT_EQ(odf_object_deform_range_deform_f(object, &cursor, &output, pose), 0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(out[0].y, -1);
    EXPECT_EQ(out[1].y, -1);
}

TEST_F(DeformTest, TheFloatListsOfARangeLieBehindBetweenAndBeyondItsJoints)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    int16_t first = add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, first, {0, 0.25f, 0});
    add_joint(skeleton, 1, {0, 0.25f, 0});
    add_joint(skeleton, 2, {0, 0.25f, 0});
    skj_joint_axis_set_e(skeleton, first, SK_JOINT_AXIS_POS_Y);
    // Three joints of the range, then one that belongs to no range.
    SKQ_JOINT_INFO_TYPE_STRUCT entries[4] = {entry(0, 0, {0, 0, 0}), entry(1, 1, {0, 4096, 0}),
                                             entry(2, 2, {0, 4096, 0}), entry(3, -1, {0, 4096, 0}, 0, 0, -1)};
    // At scale 2 the joints lie at y = 0, 0.5 and 1.0, since 0.25 x 2 = 0.5. The points fall one
    // behind, two between the first pair, one between the second pair and one beyond.
    std::vector<coord3> points = {{0, -1.5f, 0}, {0, 0.1f, 0}, {0, 0.3f, 0}, {0.2f, 0.55f, 0}, {0, 1.9f, 0}};
    DT_DATA_DIRECTORY_TYPE_STRUCT** lists =
        odf_draw_transform_setup_float_f(skeleton, entries, points.data(), int32_t(points.size()), 2.0f);
    ASSERT_NE(lists, nullptr);
    // Three joints in the range give four slabs, one more than the joints. The fourth joint adds
    // no bound.
    ASSERT_EQ(dt_data_element_count_get_f(lists), 4);
    const std::vector<int32_t> expected[4] = {{0}, {1, 2}, {3}, {4}};
    for (int32_t n = 0; n < 4; ++n)
        EXPECT_EQ(indexes_of(dt_data_element_hndl_get_f(lists, n)), expected[n]) << n;

    // With no pose and no offsets every listed point comes out where it was.
    SKQ_JOINT_INFO_TYPE_STRUCT still[4] = {entry(0, 0, {0, 0, 0}), entry(1, 1, {0, 0, 0}),
                                           entry(2, 2, {0, 0, 0}), entry(3, 3, {0, 0, 0})};
    // The value -9 occurs in no input point, so a point that was not written would show.
    std::vector<coord3> out(points.size(), coord3{-9, -9, -9});
    SKQ_JOINT_INFO_TYPE_STRUCT* cursor = still;
    coord3* output = out.data();
    mx_identity();
    EXPECT_EQ(odf_object_deform_range_deform_float_f(lists, points.data(), &cursor, &output, nullptr, 2.0f), 5);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i].x, points[i].x) << i;
        EXPECT_FLOAT_EQ(out[i].y, points[i].y) << i;
    }

    // A quarter turn of the second joint turns the slab that ends at it around its origin
    // (y = 0.5); the slab behind the range stays.
    quaternion turn;
    coord3 z_axis = {0, 0, 1};
    qt_rotate(&turn, float(M_PI / 2), &z_axis);
    uq_quaternion pose[4] = {{16384, {0, 0, 0}}, {}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}};
    uq_convert_float_to_unit(&pose[1], &turn);
    quaternion used;
    uq_convert_unit_to_float(&used, &pose[1]);
    // The earlier call moved both pointers to their ends, so they are set back before the second
    // pass.
    cursor = entries;
    output = out.data();
    mx_identity();
    odf_object_deform_range_deform_float_f(lists, points.data(), &cursor, &output, pose, 2.0f);
    // Point 2 at y = 0.3 lies 0.2 below the joint, so the quarter turn puts it 0.2 to the side at
    // y = 0.5.
    coord3 local = {0, 0.3f - 0.5f, 0};
    coord3 turned;
    qt_xform(&used, &turned, 1, &local);
    EXPECT_NEAR(out[2].x, turned.x, 1e-5);
    EXPECT_NEAR(out[2].y, turned.y + 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(out[0].y, -1.5f);  // behind the range: untouched by the turn
    // These lists were returned on their own and are not part of the fixture's object, so the test
    // disposes of them.
    dt_data_dispose(lists);
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
