// Part objects: the record and its children, counts, lists, boxes, transforms,
// unitizing, the disk image and objects read from damaged files.
#include <cmath>
#include <vector>

#include "pob_parts_test_util.h"
#include "uq_quaternion.h"

namespace {

// Each test starts with a fresh, empty object from SetUp, and TearDown disposes of it. Copies and
// second objects made inside a test are disposed of by that test.
class PartObjectTest : public PartsTest {
protected:
    void SetUp() override
    {
        PartsTest::SetUp();
        object = o3_object_create_f();
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override { dt_data_dispose(object); }

    // Positions run from 0 to 6 and match the O3_POSITION constants. The array still belongs to
    // the object, so callers do not dispose of the handle.
    DT_DATA_HEADER_TYPE_STRUCT** child(int32_t position)
    {
        return dt_data_element_hndl_get_f(object, position);
    }

    // Fills the geometry with `count` float points and as many unit points.
    void points_fill(int32_t count)
    {
        ASSERT_FALSE(o3_object_points_count_set_e(object, count));
        // Both arrays stay locked while raw pointers into them are in use, and are unlocked in
        // reverse order.
        o3_object_points_lock(object);
        o3_object_unit_points_lock(object);
        coord3* points = o3_object_points_get_f(object);
        UN_COORD3* units = o3_object_unit_points_get_f(object);
        for (int32_t i = 0; i < count; ++i) {
            points[i] = {float(i), float(-i), 0.5f};
            // The unit values are not the float values times 16384, so a test can tell which array
            // a result came from. 100 x i fits 16 bits only up to i = 327.
            units[i] = {int16_t(100 * i), int16_t(-100 * i), 50};
        }
        o3_object_unit_points_unlock(object);
        o3_object_points_unlock(object);
    }

    // Resizes and fills one array alone. Its float or list counterpart is not touched, so the
    // lengths may differ afterwards.
    void unit_array_fill(int32_t position, const std::vector<UN_COORD3>& values)
    {
        DT_DATA_HEADER_TYPE_STRUCT** array = child(position);
        ASSERT_FALSE(dt_data_element_count_set_e(array, int32_t(values.size())));
        std::memcpy(dt_data_element_index_ptr_get_f(array, 0), values.data(), values.size() * sizeof(UN_COORD3));
    }

    // Returns a copy, which stays valid when the object changes later and can serve as the state
    // before an operation.
    std::vector<UN_COORD3> unit_array(int32_t position)
    {
        DT_DATA_HEADER_TYPE_STRUCT** array = child(position);
        std::vector<UN_COORD3> values(size_t(dt_data_element_count_get_f(array)));
        if (!values.empty())
            std::memcpy(values.data(), dt_data_element_index_ptr_get_f(array, 0), values.size() * sizeof(UN_COORD3));
        return values;
    }

    O3_OBJECT_3D_TYPE_STRUCT** object = nullptr;
};

TEST_F(PartObjectTest, NewObjectHasSevenEmptyChildrenInOrder)
{
    struct Expected {
        int32_t kind;
        int32_t element_size;
    };
    // The order is part of the format, since the arrays are found by position. The first two codes
    // begin with the digit zero and the others with the letter O. The sizes are 20 bytes for a
    // list element, 12 for three floats and 6 for three shorts.
    const Expected expected[] = {
        {int32_t(fourcc("03PM")), 20}, {int32_t(fourcc("03MP")), 12}, {int32_t(fourcc("O3UP")), 6},
        {int32_t(fourcc("O3CP")), 6},  {int32_t(fourcc("O3CI")), 20}, {int32_t(fourcc("O3OP")), 6},
        {int32_t(fourcc("O3OI")), 20},
    };
    EXPECT_EQ(dt_data_kind_get_f(object), O3_DATA_KIND_OBJECT);
    EXPECT_EQ((*object)->data_header_size, DT_DATA_SMALL_HEADER_SIZE);
    // The fixed part is the 44-byte header, 24 bytes of float box and 12 bytes of unit box: 44 +
    // 24 + 12 = 80.
    EXPECT_EQ((*object)->fixed_size, 80);
    ASSERT_EQ(dt_data_element_count_get_f(object), 7);
    for (int32_t i = 0; i < 7; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** array = child(i);
        ASSERT_NE(array, nullptr) << i;
        EXPECT_EQ(dt_data_kind_get_f(array), expected[i].kind) << i;
        EXPECT_EQ(dt_data_element_size_get_f(array), expected[i].element_size) << i;
        EXPECT_EQ(dt_data_element_count_get_f(array), 0) << i;
        EXPECT_EQ((*array)->data_header_size, DT_DATA_SMALL_HEADER_SIZE) << i;
    }
    // Geometry exists as soon as its arrays are there, even when they are empty, while contours
    // and outlines need at least one list element.
    EXPECT_TRUE(o3_object_geom_exists_f(object));
    EXPECT_FALSE(o3_object_contours_exists_f(object));
    EXPECT_FALSE(o3_object_outline_exists_f(object));
    EXPECT_TRUE(o3_object_verify_f(object));
}

TEST_F(PartObjectTest, ContoursAndOutlinesExistOnceTheirListsHoldElements)
{
    // No contour points are added, so existence is decided by the list alone.
    ASSERT_FALSE(o3_object_contour_geom_add_e(object, 0));
    EXPECT_TRUE(o3_object_contours_exists_f(object));
    EXPECT_FALSE(o3_object_outline_exists_f(object));
    ASSERT_FALSE(o3_object_outline_geom_add_e(object, 0));
    EXPECT_TRUE(o3_object_outline_exists_f(object));
}

TEST_F(PartObjectTest, ObjectOfOnlyGeometryListAndFloatPointsCountsFloatPoints)
{
    // This object has just two children, so nothing stands at the unit points' position and the
    // count has to come from the float points.
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_create_without_template_f(
        O3_DATA_KIND_OBJECT, 80, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(dt_data_element_add_without_template_f(old, -1, O3_DATA_KIND_GEOM_INFO, 44, 20, 1), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** points =
        dt_data_element_add_without_template_f(old, -1, O3_DATA_KIND_POINTS, 44, 12, 1);
    ASSERT_NE(points, nullptr);
    ASSERT_FALSE(dt_data_element_count_set_e(points, 5));
    // The geometry list and float points alone are not enough for this test to hold; the count and
    // the float pointer below work all the same.
    EXPECT_FALSE(o3_object_geom_exists_f(old));
    EXPECT_EQ(o3_object_points_count_get_f(old), 5);
    EXPECT_EQ(o3_object_unit_points_get_f(old), nullptr);
    EXPECT_NE(o3_object_points_get_f(old), nullptr);
    // Setting the count needs only the float points there.
    EXPECT_FALSE(o3_object_points_count_set_e(old, 7));
    EXPECT_EQ(o3_object_points_count_get_f(old), 7);
    dt_data_dispose(old);
}

TEST_F(PartObjectTest, BoundsSetOrdersEachAxis)
{
    // x and y are given high to low and z low to high, so each axis has to be ordered by itself
    // rather than by swapping whole corners.
    const coord3 box[2] = {{1, 5, -2}, {-1, 2, 3}};
    o3_object_bounds_set(object, box);
    coord3 out[2];
    o3_object_bounds_get(object, out);
    EXPECT_EQ(out[0].x, -1);
    EXPECT_EQ(out[0].y, 2);
    EXPECT_EQ(out[0].z, -2);
    EXPECT_EQ(out[1].x, 1);
    EXPECT_EQ(out[1].y, 5);
    EXPECT_EQ(out[1].z, 3);
    // The unit box is stored as given.
    const UN_COORD3 unit_box[2] = {{5, 5, 5}, {-5, -5, -5}};
    o3_object_unit_bounds_set(object, unit_box);
    UN_COORD3 unit_out[2];
    o3_object_unit_bounds_get(object, unit_out);
    EXPECT_TRUE(unit_out[0] == unit_box[0]);
    EXPECT_TRUE(unit_out[1] == unit_box[1]);
}

TEST_F(PartObjectTest, CompareAllowsAFifthOfTheSmallerExtent)
{
    struct Case {
        float extent_a;
        float extent_b;
        bool same;
    };
    // The allowance is a fifth of the smaller extent and includes its limit. For 10 that is 2, so
    // 12 still matches and 12.5 does not. An extent of 0 allows nothing, so only another 0 matches
    // it.
    const Case cases[] = {{10, 12, true}, {12, 10, true}, {10, 12.5f, false}, {10, 10, true}, {0, 0, true}, {0, 1, false}};
    O3_OBJECT_3D_TYPE_STRUCT** other = o3_object_create_f();
    ASSERT_NE(other, nullptr);
    for (const Case& c : cases) {
        const coord3 a[2] = {{0, 0, 0}, {c.extent_a, 1, 1}};
        // The second box is shifted by 3 along x to show that extents are compared and not
        // positions.
        const coord3 b[2] = {{3, 0, 0}, {3 + c.extent_b, 1, 1}};
        o3_object_bounds_set(object, a);
        o3_object_bounds_set(other, b);
        EXPECT_EQ(o3_object_compare(object, other), c.same) << c.extent_a << " " << c.extent_b;
    }
    dt_data_dispose(other);
}

TEST_F(PartObjectTest, ElementPointCountsRunToTheNextElement)
{
    points_fill(12);
    // An element stores where it starts, and its length follows from the next start: 4 - 0 = 4, 9
    // - 4 = 5. The last one runs to the end of the points, 12 - 9 = 3.
    for (int32_t start : {0, 4, 9}) ASSERT_FALSE(o3_object_geom_add_e(object, start, O3_OBJECT_GEOM_KIND_POLYGON));
    EXPECT_EQ(o3_object_geom_points_count_get_f(object, 0), 4);
    EXPECT_EQ(o3_object_geom_points_count_get_f(object, 1), 5);
    EXPECT_EQ(o3_object_geom_points_count_get_f(object, 2), 3);
    // Writes the derived counts into the list elements and returns how many elements it handled.
    EXPECT_EQ(o3_object_geom_point_count_set(object), 3);
    const int32_t expected[] = {4, 5, 3};
    for (int32_t i = 0; i < 3; ++i) {
        O3_OBJECT_GEOM_TYPE element;
        ASSERT_TRUE(dt_data_element_get_f(child(O3_POSITION_GEOM_INFO), &element, i, int16_t(sizeof element)));
        // The field sits at an unaligned offset within the 20-byte element. The unary plus makes a
        // plain integer of it, because EXPECT_EQ takes its arguments by reference.
        EXPECT_EQ(+element.point_count, expected[i]);
    }
}

TEST_F(PartObjectTest, CountsStayRightAfterTheFloatPointsAreDropped)
{
    // A finished skeleton drops its float points; counting the last element from them
    // would give -9.
    points_fill(12);
    for (int32_t start : {0, 4, 9}) ASSERT_FALSE(o3_object_geom_add_e(object, start, O3_OBJECT_GEOM_KIND_POLYGON));
    EXPECT_FALSE(o3_object_floating_point_geometry_remove(object));
    // The float array is emptied but remains a child, so the later arrays keep their positions.
    // The total count then comes from the unit points.
    EXPECT_EQ(dt_data_element_count_get_f(child(O3_POSITION_POINTS)), 0);
    EXPECT_EQ(o3_object_points_count_get_f(object), 12);
    o3_object_geom_point_count_set(object);
    EXPECT_EQ(o3_object_geom_points_count_get_f(object, 2), 3);
    EXPECT_TRUE(o3_object_verify_f(object));
}

TEST_F(PartObjectTest, ContourAndOutlineCountsUseTheirOwnPoints)
{
    // The contours get 7 points and the outlines 2, while the main geometry stays empty. A count
    // taken from the wrong array cannot match: the second contour starts at 3 and must have 7 - 3
    // = 4 points.
    unit_array_fill(O3_POSITION_CONTOUR_POINTS, std::vector<UN_COORD3>(7));
    unit_array_fill(O3_POSITION_OUTLINE_POINTS, std::vector<UN_COORD3>(2));
    ASSERT_FALSE(o3_object_contour_geom_add_e(object, 0));
    ASSERT_FALSE(o3_object_contour_geom_add_e(object, 3));
    ASSERT_FALSE(o3_object_outline_geom_add_e(object, 0));
    EXPECT_EQ(o3_object_contour_points_count_get_f(object), 7);
    EXPECT_EQ(o3_object_contour_geom_points_count_get_f(object, 1), 4);
    EXPECT_EQ(o3_object_outline_geom_points_count_get_f(object, 0), 2);
    // The return values are the numbers of list elements, two contours and one outline, not of
    // points.
    EXPECT_EQ(o3_object_contour_point_count_set(object), 2);
    EXPECT_EQ(o3_object_outline_point_count_set(object), 1);
    EXPECT_FALSE(o3_object_contour_points_count_set_e(object, 3));
    EXPECT_EQ(o3_object_contour_points_count_get_f(object), 3);
    EXPECT_FALSE(o3_object_outline_points_count_set_e(object, 0));
    EXPECT_EQ(o3_object_outline_points_count_get_f(object), 0);
}

TEST_F(PartObjectTest, PointCountsStayEqualWhenTheSecondResizeFails)
{
    points_fill(4);
    // A locked array cannot grow: the unit points refuse, the float points go back.
    dt_data_lock(child(O3_POSITION_UNIT_POINTS));
    // Returns true for failure. If the float points kept their new length, the two arrays would
    // disagree about how many points the object has.
    EXPECT_TRUE(o3_object_points_count_set_e(object, 100000));
    dt_data_unlock(child(O3_POSITION_UNIT_POINTS));
    EXPECT_EQ(dt_data_element_count_get_f(child(O3_POSITION_POINTS)), 4);
    EXPECT_EQ(dt_data_element_count_get_f(child(O3_POSITION_UNIT_POINTS)), 4);
    em_error_reset();
    // A negative count is refused before either array changes.
    EXPECT_TRUE(o3_object_points_count_set_e(object, -1));
    EXPECT_EQ(o3_object_points_count_get_f(object), 4);
}

TEST_F(PartObjectTest, GeometryListElementsAreAddedSetAndRead)
{
    ASSERT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLY_MESH));
    // The result is the index of the first new element: one was there, so the two new ones are 1
    // and 2. They start out with kind 0.
    EXPECT_EQ(o3_object_geom_allocate_f(object, 2), 1);
    EXPECT_EQ(o3_object_geom_count_get_f(object), 3);
    EXPECT_EQ(o3_object_geom_kind_get_f(object, 1), 0);
    o3_object_geom_set(object, 2, 6, O3_OBJECT_GEOM_KIND_POLYGON);
    EXPECT_EQ(o3_object_geom_kind_get_f(object, 2), O3_OBJECT_GEOM_KIND_POLYGON);

    const POLY_MESH_GEOM_INFO_TYPE mesh = {2, 3, 1, 0};
    // The mesh fields are set separately from the start and kind. A caller must set the element
    // first and the mesh fields second, since the reverse order loses them.
    o3_object_geom_info_set(object, 0, &mesh);
    POLY_MESH_GEOM_INFO_TYPE out = {};
    o3_object_geom_info_get(object, 0, &out);
    EXPECT_EQ(+out.nu, 2);
    EXPECT_EQ(+out.nv, 3);
    EXPECT_EQ(+out.uclosed, 1);
    EXPECT_EQ(+out.vclosed, 0);
    // Setting an element clears its mesh fields.
    o3_object_geom_set(object, 0, 0, O3_OBJECT_GEOM_KIND_POLY_MESH);
    o3_object_geom_info_get(object, 0, &out);
    EXPECT_EQ(+out.nu, 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PartObjectTest, ElementIndexesOutsideTheListChangeNothing)
{
    ASSERT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON));
    // The indexes are one before the list, exactly one past its single element, and far outside.
    // The error state is cleared each time so that each failure is seen on its own.
    for (int32_t element : {-1, 1, 1000}) {
        em_error_reset();
        o3_object_geom_set(object, element, 5, O3_OBJECT_GEOM_KIND_POLYGON);
        EXPECT_TRUE(em_error_occurred_f()) << element;
        // Zero is the answer for a bad index and also the kind of a freshly allocated element, so
        // a caller cannot tell the two apart by the kind alone.
        EXPECT_EQ(o3_object_geom_kind_get_f(object, element), 0);
        EXPECT_EQ(o3_object_geom_points_get_f(object, element), nullptr);
        EXPECT_EQ(o3_object_geom_points_count_get_f(object, element), 0);
    }
    EXPECT_EQ(o3_object_geom_count_get_f(object), 1);
    // A negative number of elements gives -1 instead of an index.
    EXPECT_EQ(o3_object_geom_allocate_f(object, -1), -1);
}

TEST_F(PartObjectTest, ElementPointersStartAtTheElementsFirstPoint)
{
    points_fill(6);
    ASSERT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON));
    ASSERT_FALSE(o3_object_geom_add_e(object, 4, O3_OBJECT_GEOM_KIND_POLYGON));
    ASSERT_FALSE(o3_object_geom_add_e(object, 6, O3_OBJECT_GEOM_KIND_POLYGON));  // at the end
    // The locks keep both blocks in place while pointers from separate calls are compared.
    o3_object_points_lock(object);
    o3_object_unit_points_lock(object);
    EXPECT_EQ(o3_object_geom_points_get_f(object, 1), o3_object_points_get_f(object) + 4);
    EXPECT_EQ(o3_object_geom_unit_points_get_f(object, 1), o3_object_unit_points_get_f(object) + 4);
    // Unit x values are 100 times the index, so the element starting at point 4 begins with 400.
    EXPECT_EQ(o3_object_geom_unit_points_get_f(object, 1)->x, 400);
    // This element starts at 6, the number of points, so it has no first point. The answer is null
    // rather than a pointer one past the end.
    EXPECT_EQ(o3_object_geom_unit_points_get_f(object, 2), nullptr);
    o3_object_unit_points_unlock(object);
    o3_object_points_unlock(object);
}

TEST_F(PartObjectTest, ExtentsComeInTheirTwoOrders)
{
    const UN_COORD3 unit_box[2] = {{-1, -2, -3}, {1, 2, 3}};
    o3_object_unit_bounds_set(object, unit_box);
    UN_COORD3 corners[8];
    o3_object_extents_get(object, corners);
    // The corner number counts in binary with x as the lowest bit, then y, then z. Corner 5 is
    // 101, so it has the high x, the low y and the high z: (1, -2, 3).
    const UN_COORD3 counting[8] = {{-1, -2, -3}, {1, -2, -3}, {-1, 2, -3}, {1, 2, -3},
                                   {-1, -2, 3},  {1, -2, 3},  {-1, 2, 3},  {1, 2, 3}};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(corners[i] == counting[i]) << i;

    const coord3 box[2] = {{-1, -2, -3}, {1, 2, 3}};
    o3_object_bounds_set(object, box);
    coord3 walked[8];
    o3_object_float_extents_get(object, walked);
    // The float corners go round the low-z face and then round the high-z face, so neighbours
    // share an edge. Against the unit order, corners 2 and 3 are swapped, and so are 6 and 7. The
    // two orders must not be mixed.
    const float expected[8][3] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                  {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(walked[i].x, expected[i][0]) << i;
        EXPECT_EQ(walked[i].y, expected[i][1]) << i;
        EXPECT_EQ(walked[i].z, expected[i][2]) << i;
    }
}

TEST_F(PartObjectTest, BoundsCalcTakesBothBoxesFromTheUnitPoints)
{
    // Values the calculation could not produce by itself, so any write to the box would show.
    const coord3 untouched[2] = {{7, 7, 7}, {8, 8, 8}};
    o3_object_bounds_set(object, untouched);
    o3_object_bounds_calc(object);  // no unit points: nothing changes
    coord3 box[2];
    o3_object_bounds_get(object, box);
    EXPECT_EQ(box[0].x, 7);

    // No single point holds all the lowest or highest values, so each axis must be searched
    // separately.
    unit_array_fill(O3_POSITION_UNIT_POINTS, {{8192, -16384, 0}, {-4096, 16384, 100}, {0, 0, -200}});
    o3_object_bounds_calc(object);
    UN_COORD3 unit_box[2];
    o3_object_unit_bounds_get(object, unit_box);
    EXPECT_TRUE(unit_box[0] == (UN_COORD3{-4096, -16384, -200}));
    EXPECT_TRUE(unit_box[1] == (UN_COORD3{8192, 16384, 100}));
    o3_object_bounds_get(object, box);
    // The float box is the unit box divided by 16384: -4096 gives -0.25 and 8192 gives 0.5.
    EXPECT_FLOAT_EQ(box[0].x, -0.25f);
    EXPECT_FLOAT_EQ(box[1].x, 0.5f);
    EXPECT_FLOAT_EQ(box[0].y, -1.0f);
    EXPECT_FLOAT_EQ(box[1].y, 1.0f);
}

TEST_F(PartObjectTest, TranslateMovesUnitGeometryAndBothBoxesButNotFloatPoints)
{
    points_fill(3);
    unit_array_fill(O3_POSITION_CONTOUR_POINTS, {{1, 2, 3}});
    unit_array_fill(O3_POSITION_OUTLINE_POINTS, {{-10, 0, 0}, {10, 0, 0}});
    const coord3 box[2] = {{-1, -1, -1}, {1, 1, 1}};
    o3_object_bounds_set(object, box);
    const UN_COORD3 unit_box[2] = {{-100, 0, 0}, {100, 0, 0}};
    o3_object_unit_bounds_set(object, unit_box);

    // The step is given in float units and becomes 0.5 x 16384 = 8192 for the fixed-point arrays.
    // The unit points, contours, outlines and unit box all shift by that amount.
    const coord3 delta = {0.5f, 0, 0};
    o3_part_object_translate(object, &delta);

    std::vector<UN_COORD3> units = unit_array(O3_POSITION_UNIT_POINTS);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(units[size_t(i)].x, 100 * i + 8192) << i;
    EXPECT_EQ(unit_array(O3_POSITION_CONTOUR_POINTS)[0].x, 8193);
    EXPECT_EQ(unit_array(O3_POSITION_OUTLINE_POINTS)[1].x, 8202);
    coord3 out[2];
    o3_object_bounds_get(object, out);
    // The float box moves by the plain 0.5, from -1 to -0.5.
    EXPECT_EQ(out[0].x, -0.5f);
    EXPECT_EQ(out[1].x, 1.5f);
    UN_COORD3 unit_out[2];
    o3_object_unit_bounds_get(object, unit_out);
    EXPECT_EQ(unit_out[0].x, 8092);
    EXPECT_EQ(unit_out[1].x, 8292);
    o3_object_points_lock(object);
    // The third float point is still at its filled x of 2.0, so after a move the float points no
    // longer agree with the rest of the object.
    EXPECT_EQ(o3_object_points_get_f(object)[2].x, 2.0f);
    o3_object_points_unlock(object);
}

TEST_F(PartObjectTest, ScaleByANegativeFactorCrossesTheCornersUntilRecomputed)
{
    unit_array_fill(O3_POSITION_UNIT_POINTS, {{-8192, 0, 0}, {16384, 0, 0}});
    o3_object_bounds_calc(object);
    const coord3 factors = {-1, 1, 1};
    // The box corners are multiplied where they are and not put in order again. The box from -0.5
    // to 1.0 becomes 0.5 to -1.0, so its low corner lies above its high one.
    o3_part_object_scale(object, &factors);
    coord3 box[2];
    o3_object_bounds_get(object, box);
    EXPECT_GT(box[0].x, box[1].x);
    EXPECT_EQ(unit_array(O3_POSITION_UNIT_POINTS)[1].x, -16384);
    // After a negative factor the box has to be rebuilt from the points, which are now at 8192 and
    // -16384, to give -1.0 to 0.5.
    o3_object_bounds_calc(object);
    o3_object_bounds_get(object, box);
    EXPECT_FLOAT_EQ(box[0].x, -1.0f);
    EXPECT_FLOAT_EQ(box[1].x, 0.5f);
}

TEST_F(PartObjectTest, IntegerResultsKeepTheirLowSixteenBits)
{
    struct Case {
        int16_t value;
        float factor;
        int16_t expected;
    };
    // 20000 x 2 = 40000 wraps to -25536; a factor far beyond the range stops at the end
    // of the 32-bit range before its low bits are kept.
    const Case cases[] = {{20000, 2, int16_t(-25536)}, {100, 0.5f, 50}, {-3, 0.5f, -1}, {1000, 1e30f, -1}};
    for (const Case& c : cases) {
        unit_array_fill(O3_POSITION_UNIT_POINTS, {{c.value, 0, 0}});
        const coord3 factors = {c.factor, 1, 1};
        o3_part_object_scale(object, &factors);
        EXPECT_EQ(unit_array(O3_POSITION_UNIT_POINTS)[0].x, c.expected) << c.value << " x " << c.factor;
    }
    unit_array_fill(O3_POSITION_UNIT_POINTS, {{30000, 0, 0}});
    const coord3 delta = {0.5f, 0, 0};
    EXPECT_EQ(o3_object_points_translate(child(O3_POSITION_UNIT_POINTS), &delta), 1);
    // Translation wraps in the same way: 30000 + 8192 = 38192, which reads as -27344 in sixteen
    // bits.
    EXPECT_EQ(unit_array(O3_POSITION_UNIT_POINTS)[0].x, int16_t(30000 + 8192 - 65536));
}

TEST_F(PartObjectTest, RotateTurnsEveryUnitArrayAndRecomputesTheBoxes)
{
    unit_array_fill(O3_POSITION_UNIT_POINTS, {{16384, 0, 0}, {0, 8192, 0}});
    unit_array_fill(O3_POSITION_OUTLINE_POINTS, {{8192, 0, 0}});
    // A quarter turn about z takes x to y.
    const float half = float(M_PI / 4);
    const quaternion q = {std::cos(half), {0, 0, std::sin(half)}};
    o3_part_object_rotate(object, &q);
    std::vector<UN_COORD3> units = unit_array(O3_POSITION_UNIT_POINTS);
    // Eight units are about 0.0005 in float terms and leave room for fixed-point rounding.
    EXPECT_NEAR(units[0].x, 0, 8);
    EXPECT_NEAR(units[0].y, 16384, 8);
    EXPECT_NEAR(units[1].x, -8192, 8);
    EXPECT_NEAR(unit_array(O3_POSITION_OUTLINE_POINTS)[0].y, 8192, 8);
    // Turning the old box would not give a tight one, so both boxes are taken from the turned
    // points. These are near (0, 1) and (-0.5, 0).
    coord3 box[2];
    o3_object_bounds_get(object, box);
    EXPECT_NEAR(box[0].x, -0.5, 1e-3);
    EXPECT_NEAR(box[1].y, 1.0, 1e-3);
}

TEST_F(PartObjectTest, RotateReachesEveryPointOfALargeArray)
{
    // More points than one fixed-point rotation call takes (a 16-bit count).
    unit_array_fill(O3_POSITION_UNIT_POINTS, std::vector<UN_COORD3>(40000, UN_COORD3{16384, 0, 0}));
    const float half = float(M_PI / 4);
    const quaternion q = {std::cos(half), {0, 0, std::sin(half)}};
    o3_part_object_rotate(object, &q);
    std::vector<UN_COORD3> units = unit_array(O3_POSITION_UNIT_POINTS);
    // The samples are the first and last points, both sides of 32000 and the signed 16-bit limit
    // of 32767. A batch that was skipped or turned twice would miss the expected y.
    for (size_t i : {size_t(0), size_t(31999), size_t(32000), size_t(32767), size_t(39999)})
        EXPECT_NEAR(units[i].y, 16384, 8) << i;
}

TEST_F(PartObjectTest, UnitizeDividesByTheScale)
{
    points_fill(2);
    o3_object_points_lock(object);
    // Point 1 is chosen so that each axis gives an exact result: 1.0 / 2 x 16384 = 8192, then
    // -4096 and 2048. Point 0 keeps its filled z of 0.5, which gives 4096.
    o3_object_points_get_f(object)[1] = {1.0f, -0.5f, 0.25f};
    o3_object_points_unlock(object);
    const coord3 box[2] = {{-2, -2, -2}, {2, 2, 2}};
    o3_object_bounds_set(object, box);
    o3_object_unitize(object, 2.0);
    EXPECT_FALSE(em_error_occurred_f());
    std::vector<UN_COORD3> units = unit_array(O3_POSITION_UNIT_POINTS);
    EXPECT_TRUE(units[1] == (UN_COORD3{8192, -4096, 2048}));
    EXPECT_TRUE(units[0] == (UN_COORD3{0, 0, 4096}));
    UN_COORD3 unit_box[2];
    o3_object_unit_bounds_get(object, unit_box);
    // The unit box comes from the float box by the same rule: 2 / 2 x 16384 = 16384.
    EXPECT_TRUE(unit_box[0] == (UN_COORD3{-16384, -16384, -16384}));
    EXPECT_TRUE(unit_box[1] == (UN_COORD3{16384, 16384, 16384}));
    coord3 float_box[2];
    o3_object_bounds_get(object, float_box);
    EXPECT_EQ(float_box[1].x, 2.0f);  // the float box stays
}

TEST_F(PartObjectTest, UnitizeRefusesMissingArraysAndAZeroScale)
{
    points_fill(2);
    std::vector<UN_COORD3> before = unit_array(O3_POSITION_UNIT_POINTS);
    // None of these can serve as a divisor. Infinity would turn every point into zero without any
    // other sign, which is why point 1, with its nonzero values, is the one compared.
    for (double scale : {0.0, double(NAN), double(INFINITY)}) {
        em_error_reset();
        o3_object_unitize(object, scale);
        EXPECT_TRUE(em_error_occurred_f()) << scale;
        std::vector<UN_COORD3> after = unit_array(O3_POSITION_UNIT_POINTS);
        EXPECT_TRUE(after[1] == before[1]) << scale;
    }

    em_error_reset();
    // An object with a full-sized record but no children has neither float points to read nor unit
    // points to fill.
    DT_DATA_HEADER_TYPE_STRUCT** bare = dt_data_create_without_template_f(
        O3_DATA_KIND_OBJECT, 80, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    o3_object_unitize(bare, 1.0);
    EXPECT_TRUE(em_error_occurred_f());
    dt_data_dispose(bare);
}

TEST_F(PartObjectTest, UnitizeOfArraysOfDifferentLengthsStaysInsideTheShorter)
{
    // A section copy leaves fewer unit points than float points.
    ASSERT_FALSE(dt_data_element_count_set_e(child(O3_POSITION_POINTS), 5));
    unit_array_fill(O3_POSITION_UNIT_POINTS, {{1, 1, 1}, {2, 2, 2}});
    // The shorter array sets how many points are converted. Five unit points would need 30 bytes
    // where the array has 12. Unequal lengths are no error, and neither array is resized.
    o3_object_unitize(object, 1.0);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(dt_data_element_count_get_f(child(O3_POSITION_UNIT_POINTS)), 2);
    EXPECT_EQ(dt_data_element_count_get_f(child(O3_POSITION_POINTS)), 5);
}

TEST_F(PartObjectTest, FailedCreationLeavesNothingBehind)
{
    int64_t live = parts_live_bytes();
    int failures = 0;
    // Each pass lets the failure strike at a later allocation, so creation is broken off at
    // different stages. Once the number is beyond what creation needs, the object is made
    // complete.
    for (int32_t n = 1; n <= 20; ++n) {
        em_error_reset();
        mm_test_fail_after(n);
        O3_OBJECT_3D_TYPE_STRUCT** made = o3_object_create_f();
        // The failure is switched off before anything else runs, so the checks and the disposal
        // are not affected by it.
        mm_test_fail_after(0);
        if (made) {
            EXPECT_EQ(dt_data_element_count_get_f(made), 7);
            dt_data_dispose(made);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        // Whether creation failed or its object was disposed of, the live byte total must return
        // to its starting value. A partly built object that was not released would show here.
        EXPECT_EQ(parts_live_bytes(), live) << n;
    }
    // Guards against a loop in which no allocation failed and nothing was tested.
    EXPECT_GT(failures, 0);
}

TEST_F(PartObjectTest, DiskImageIsBigEndianAndReadsBack)
{
    points_fill(3);
    ASSERT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON));
    // The mesh values are set although the element is a polygon, so that their places in the image
    // hold something other than zero.
    const POLY_MESH_GEOM_INFO_TYPE mesh = {1, 3, 1, 0};
    o3_object_geom_info_set(object, 0, &mesh);
    o3_object_geom_point_count_set(object);
    unit_array_fill(O3_POSITION_CONTOUR_POINTS, {{1, -2, 3}});
    ASSERT_FALSE(o3_object_contour_geom_add_e(object, 0));
    unit_array_fill(O3_POSITION_OUTLINE_POINTS, {{-4, 5, -6}});
    ASSERT_FALSE(o3_object_outline_geom_add_e(object, 0));
    const coord3 box[2] = {{1.0f, -2.0f, 0}, {3, 4, 5}};
    o3_object_bounds_set(object, box);
    const UN_COORD3 unit_box[2] = {{-300, 2, 3}, {4, 5, 6}};
    o3_object_unit_bounds_set(object, unit_box);

    std::vector<char> image = parts_image_of(object);
    ASSERT_FALSE(image.empty());
    // The object's own record comes first: its boxes are big-endian floats and shorts.
    size_t bounds = 44 - PARTS_IMAGE_OFFSET;
    EXPECT_EQ(parts_big32(image, bounds), parts_float_bits(1.0f));
    EXPECT_EQ(parts_big32(image, bounds + 4), parts_float_bits(-2.0f));
    EXPECT_EQ(parts_big16(image, 68 - PARTS_IMAGE_OFFSET), uint16_t(int16_t(-300)));

    // A list element: kind and pad bytes, then four big-endian longs and two flags.
    std::vector<char> list_image = parts_image_of(child(O3_POSITION_GEOM_INFO));
    const size_t element = 44 - PARTS_IMAGE_OFFSET;
    EXPECT_EQ(list_image.at(element), O3_OBJECT_GEOM_KIND_POLYGON);
    EXPECT_EQ(parts_big32(list_image, element + 2), 0u);  // point_index
    EXPECT_EQ(parts_big32(list_image, element + 6), 3u);  // point_count
    EXPECT_EQ(parts_big32(list_image, element + 10), 1u); // nu
    EXPECT_EQ(parts_big32(list_image, element + 14), 3u); // nv
    // Two bytes and four longs put the first flag at 2 + 4 x 4 = 18.
    EXPECT_EQ(list_image.at(element + 18), 1);
    std::vector<char> unit_image = parts_image_of(child(O3_POSITION_UNIT_POINTS));
    EXPECT_EQ(parts_big16(unit_image, element + 6), 100u);  // the second point's x
    EXPECT_EQ(parts_big16(unit_image, element + 8), uint16_t(int16_t(-100)));
    std::vector<char> float_image = parts_image_of(child(O3_POSITION_POINTS));
    // The second float point starts 12 bytes in, and its z is 8 bytes further on.
    EXPECT_EQ(parts_big32(float_image, element + 12 + 8), parts_float_bits(0.5f));

    DT_DATA_HEADER_TYPE_STRUCT** copy = parts_tree_of(image);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(copy), O3_DATA_KIND_OBJECT);
    // The boxes (the fixed part after the header) come back byte for byte.
    std::vector<char> copy_boxes = parts_body(copy, 44), boxes = parts_body(object, 44);
    // Only the 36 bytes of the two boxes are compared. What follows in the object is slots for its
    // children, not plain data, and the children are compared one by one below.
    copy_boxes.resize(36);
    boxes.resize(36);
    EXPECT_EQ(copy_boxes, boxes);
    coord3 copy_box[2];
    o3_object_bounds_get(copy, copy_box);
    EXPECT_EQ(copy_box[0].y, -2.0f);
    ASSERT_EQ(dt_data_element_count_get_f(copy), 7);
    for (int32_t i = 0; i < 7; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** original_child = child(i);
        DT_DATA_HEADER_TYPE_STRUCT** copy_child = dt_data_element_hndl_get_f(copy, i);
        ASSERT_NE(copy_child, nullptr) << i;
        EXPECT_EQ(dt_data_kind_get_f(copy_child), dt_data_kind_get_f(original_child)) << i;
        // The arrays hold plain data, so everything after their headers must match, the element
        // counts included through the length.
        EXPECT_EQ(parts_body(copy_child, 44), parts_body(original_child, 44)) << i;
    }
    EXPECT_TRUE(o3_object_verify_f(copy));
    POLY_MESH_GEOM_INFO_TYPE out = {};
    o3_object_geom_info_get(copy, 0, &out);
    EXPECT_EQ(+out.nv, 3);
    EXPECT_EQ(+out.uclosed, 1);
    dt_data_dispose(copy);
}

TEST_F(PartObjectTest, ImageOfTheOlderKindReadsWithTheSameFields)
{
    // Only the kind changes and the record stays the same, so the byte order of the boxes must be
    // handled for this kind as well.
    dt_data_kind_set(object, DT_DATA_KIND_OBJECT_3D);
    const coord3 box[2] = {{0.5f, 0, 0}, {1, 1, 1}};
    o3_object_bounds_set(object, box);
    std::vector<char> image = parts_image_of(object);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(parts_big32(image, 44 - PARTS_IMAGE_OFFSET), parts_float_bits(0.5f));
    DT_DATA_HEADER_TYPE_STRUCT** copy = parts_tree_of(image);
    ASSERT_NE(copy, nullptr);
    coord3 out[2];
    o3_object_bounds_get(copy, out);
    EXPECT_EQ(out[0].x, 0.5f);
    dt_data_dispose(copy);
}

TEST_F(PartObjectTest, DamagedListsAreCaughtAndNeverReadThrough)
{
    points_fill(4);
    ASSERT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON));
    o3_object_geom_point_count_set(object);
    EXPECT_TRUE(o3_object_verify_f(object));
    // A mesh whose count was never recomputed is sound while its rows fit the points.
    const POLY_MESH_GEOM_INFO_TYPE rows = {2, 2, 0, 0};
    o3_object_geom_set(object, 0, 0, O3_OBJECT_GEOM_KIND_POLY_MESH);
    o3_object_geom_info_set(object, 0, &rows);
    EXPECT_TRUE(o3_object_verify_f(object));

    struct Damage {
        int32_t point_index;
        int32_t point_count;
        int32_t nu;
        int32_t nv;
    };
    // In order: a start before the first point; 3 + 2 = 5 points where there are 4; a negative
    // count; a start far outside with no points; a mesh of 3 x 3 = 9 points; and a negative mesh
    // size.
    const Damage damages[] = {{-1, 2, 0, 0}, {3, 2, 0, 0}, {0, -1, 0, 0}, {100000, 0, 0, 0},
                              {0, 4, 3, 3}, {0, 4, -1, 2}};
    for (const Damage& d : damages) {
        O3_OBJECT_GEOM_TYPE element = {};
        element.kind = O3_OBJECT_GEOM_KIND_POLY_MESH;
        element.point_index = d.point_index;
        element.point_count = d.point_count;
        element.geom_info.mesh_info.nu = d.nu;
        element.geom_info.mesh_info.nv = d.nv;
        em_error_reset();
        // The element is written as raw bytes, so none of the checks of the geometry setters apply
        // to it.
        dt_data_element_set(child(O3_POSITION_GEOM_INFO), reinterpret_cast<const char*>(&element), 0);
        // The damage goes through the disk image, so the object checked is one that was read in
        // with the bad values.
        DT_DATA_HEADER_TYPE_STRUCT** copy = parts_tree_of(parts_image_of(object));
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(o3_object_verify_f(copy)) << d.point_index << " " << d.point_count;
        EXPECT_TRUE(em_error_occurred_f());
        // Only a bad start makes the pointer null. The other cases start at a real point and fail
        // on their length, which is for the verification to catch.
        if (d.point_index < 0 || d.point_index >= 4) {
            EXPECT_EQ(o3_object_geom_unit_points_get_f(copy, 0), nullptr) << d.point_index;
        }
        dt_data_dispose(copy);
    }
}

TEST_F(PartObjectTest, ForeignRecordAtAPositionIsTreatedAsMissing)
{
    points_fill(3);
    // A directory where the unit points belong: no unit points, counts fall back to the
    // float points and unitizing refuses.
    DT_DATA_HEADER_TYPE_STRUCT** unit = child(O3_POSITION_UNIT_POINTS);
    dt_data_element_data_hndl_delete(object, unit);
    // The record carries the kind of the unit points but is a directory, so the kind alone is not
    // enough to accept a child.
    DT_DATA_HEADER_TYPE_STRUCT** foreign = dt_data_directory_create_f(O3_DATA_KIND_UNIT_POINTS);
    // Inserting at the same position keeps the later arrays where they belong. The object now owns
    // the record, so TearDown disposes of it too.
    ASSERT_FALSE(dt_data_element_hndl_insert_e(object, foreign, O3_POSITION_UNIT_POINTS));
    EXPECT_EQ(o3_object_unit_points_get_f(object), nullptr);
    EXPECT_EQ(o3_object_points_count_get_f(object), 3);
    EXPECT_FALSE(o3_object_verify_f(object));
    em_error_reset();
    o3_object_unitize(object, 1.0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    const coord3 delta = {1, 1, 1};
    // Translating passes over a missing array without an error, whereas unitizing needs it and
    // reports one.
    o3_part_object_translate(object, &delta);  // the foreign record is left alone
    EXPECT_EQ(dt_data_element_count_get_f(foreign), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

} // namespace
