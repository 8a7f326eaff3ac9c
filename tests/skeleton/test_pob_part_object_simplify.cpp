// Outline clean-up: retraced polylines cut, closed ones opened, ends joined within a
// tolerance, with the list kept in step with its points.
#include <vector>

#include "pob_parts_test_util.h"

namespace {

typedef std::vector<UN_COORD3> Polyline;

// Points named by letters for the tables: A = (1,0,0), B = (2,0,0), ...
UN_COORD3 P(char name)
{
    return {int16_t(name - 'A' + 1), 0, 0};
}

Polyline line(const char* names)
{
    Polyline result;
    for (const char* c = names; *c; ++c) result.push_back(P(*c));
    return result;
}

class SimplifyTest : public PartsTest {
protected:
    void SetUp() override
    {
        PartsTest::SetUp();
        object = o3_object_create_f();
        ASSERT_NE(object, nullptr);
        points = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_POINTS);
        list = dt_data_element_hndl_get_f(object, O3_POSITION_OUTLINE_GEOM_INFO);
    }
    void TearDown() override { dt_data_dispose(object); }

    void outline_set(const std::vector<Polyline>& lines)
    {
        ASSERT_FALSE(dt_data_element_count_set_e(points, 0));
        ASSERT_FALSE(dt_data_element_count_set_e(list, 0));
        for (const Polyline& l : lines) {
            ASSERT_FALSE(o3_object_outline_geom_add_e(object, dt_data_element_count_get_f(points)));
            ASSERT_FALSE(dt_data_elements_insert_e(points, l.data(), -1, int32_t(l.size())));
        }
        o3_object_outline_point_count_set(object);
    }

    std::vector<Polyline> outline()
    {
        std::vector<Polyline> lines;
        for (int32_t i = 0; i < dt_data_element_count_get_f(list); ++i) {
            O3_OBJECT_GEOM_TYPE element;
            dt_data_element_get_f(list, &element, i, int16_t(sizeof element));
            Polyline l(size_t(element.point_count));
            for (int32_t k = 0; k < element.point_count; ++k)
                dt_data_element_get_f(points, &l[size_t(k)], element.point_index + k, int16_t(sizeof(UN_COORD3)));
            lines.push_back(l);
        }
        return lines;
    }

    // Whether each element starts where the one before it ends and the last ends at the
    // end of the points.
    bool runs_contiguous()
    {
        int32_t next = 0;
        for (int32_t i = 0; i < dt_data_element_count_get_f(list); ++i) {
            O3_OBJECT_GEOM_TYPE element;
            dt_data_element_get_f(list, &element, i, int16_t(sizeof element));
            if (element.point_index != next) return false;
            next += element.point_count;
        }
        return next == dt_data_element_count_get_f(points);
    }

    O3_OBJECT_3D_TYPE_STRUCT** object = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** points = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list = nullptr;
};

TEST_F(SimplifyTest, RetracedAndClosedPolylinesAreCutAndOpened)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"ABCBA", "CBA"},  // returns over itself: the returning half is kept
        {"ABBA", "BA"},
        {"AB", "AB"},      // two points are left alone
        {"ABC", "ABC"},
        {"ABCDA", "BCDA"}, // closed: opened by dropping the first point
        {"PQXYX", "PQXY"}, // a spike at the end loses its last point first
        {"XYXQP", "YXQP"}, // and one at the start its first point
        {"AA", "A"},
    };
    for (const Case& c : cases) {
        // A second polyline after the case shows that the list follows the cut.
        outline_set({line(c.before), line("ZZY")});
        o3s_geom_closed_polygons_open(list, 0, 1, points);
        std::vector<Polyline> result = outline();
        ASSERT_EQ(result.size(), 2u) << c.before;
        EXPECT_EQ(result[0], line(c.after)) << c.before;
        EXPECT_EQ(result[1], line("ZZY")) << c.before;
        EXPECT_TRUE(runs_contiguous()) << c.before;
    }
}

TEST_F(SimplifyTest, OpeningARangeOfOneElementChangesNothing)
{
    outline_set({line("ABCBA")});
    o3s_geom_closed_polygons_open(list, 0, 0, points);
    EXPECT_EQ(outline()[0], line("ABCBA"));
}

TEST_F(SimplifyTest, EndsWithinTheToleranceJoin)
{
    struct Case {
        Polyline first;
        Polyline second;
        std::vector<Polyline> after;
    };
    const Case cases[] = {
        // End near start: joined as it is, both ends kept.
        {{{0, 0, 0}, {100, 0, 0}}, {{110, 5, 0}, {200, 0, 0}}, {{{0, 0, 0}, {100, 0, 0}, {110, 5, 0}, {200, 0, 0}}}},
        // End near end: the second is reversed first.
        {{{0, 0, 0}, {100, 0, 0}}, {{200, 0, 0}, {110, 5, 0}}, {{{0, 0, 0}, {100, 0, 0}, {110, 5, 0}, {200, 0, 0}}}},
        // Just outside the tolerance on one axis.
        {{{0, 0, 0}, {100, 0, 0}}, {{121, 0, 0}, {200, 0, 0}}, {{{0, 0, 0}, {100, 0, 0}}, {{121, 0, 0}, {200, 0, 0}}}},
        // A start near the other's start is never joined.
        {{{0, 0, 0}, {100, 0, 0}}, {{5, 0, 0}, {300, 0, 0}}, {{{0, 0, 0}, {100, 0, 0}}, {{5, 0, 0}, {300, 0, 0}}}},
        // Joining may leave a retrace, which is cut: A B + B A gives B A.
        {line("AB"), line("BA"), {line("BA")}},
    };
    for (const Case& c : cases) {
        outline_set({c.first, c.second});
        EXPECT_EQ(o3s_object_polygon_simplify_f(points, list, 0, 1, 20), 1);
        EXPECT_EQ(outline(), c.after) << testing::PrintToString(c.first) << " + " << testing::PrintToString(c.second);
        EXPECT_TRUE(runs_contiguous());
        EXPECT_FALSE(em_error_occurred_f());
    }
}

TEST_F(SimplifyTest, JoinsCascadeAlongAChain)
{
    outline_set({{{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {20, 0, 0}}, {{20, 0, 0}, {30, 0, 0}}});
    EXPECT_EQ(o3s_object_polygon_simplify_f(points, list, 0, 2, 0), 1);
    std::vector<Polyline> result = outline();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], (Polyline{{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 0, 0}, {30, 0, 0}}));
}

TEST_F(SimplifyTest, EqualFirstAndLastChangeNothing)
{
    outline_set({{{0, 0, 0}, {100, 0, 0}}, {{100, 0, 0}, {200, 0, 0}}});
    EXPECT_EQ(o3s_object_polygon_simplify_f(points, list, 1, 1, 20), 0);
    EXPECT_EQ(o3s_object_outline_simplify_e(object, 0, 0), 0);
    EXPECT_EQ(outline().size(), 2u);
}

TEST_F(SimplifyTest, OutlineSimplifyUsesToleranceTwenty)
{
    outline_set({{{0, 0, 0}, {100, 0, 0}}, {{120, -20, 20}, {200, 0, 0}}, {{400, 0, 0}, {500, 0, 0}}});
    EXPECT_EQ(o3s_object_outline_simplify_e(object, 0, 2), 1);
    std::vector<Polyline> result = outline();
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].size(), 4u);
    EXPECT_EQ(result[1], (Polyline{{400, 0, 0}, {500, 0, 0}}));
    EXPECT_TRUE(runs_contiguous());
}

TEST_F(SimplifyTest, InsertedAndRemovedPointsMoveTheFollowingElements)
{
    outline_set({line("AB"), line("CDE"), line("F")});
    const UN_COORD3 extra[2] = {P('X'), P('Y')};
    EXPECT_FALSE(o3_geom_points_insert_e(list, 1, points, extra, 2));
    EXPECT_EQ(outline(), (std::vector<Polyline>{line("AB"), line("CDEXY"), line("F")}));
    EXPECT_TRUE(runs_contiguous());
    o3s_geom_points_remove(list, 1, 1, 2, points);
    EXPECT_EQ(outline(), (std::vector<Polyline>{line("AB"), line("CXY"), line("F")}));
    EXPECT_TRUE(runs_contiguous());
    o3s_geom_remove(list, 0, points);
    EXPECT_EQ(outline(), (std::vector<Polyline>{line("CXY"), line("F")}));
    EXPECT_TRUE(runs_contiguous());
    UN_COORD3 start, end;
    o3_geom_start_point_get(list, 0, points, &start);
    o3_geom_end_point_get(list, 0, points, &end);
    EXPECT_EQ(start, P('C'));
    EXPECT_EQ(end, P('Y'));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(SimplifyTest, RequestsOutsideAnElementAreRefused)
{
    outline_set({line("ABC")});
    struct Case {
        int32_t element;
        int32_t first;
        int32_t count;
    };
    for (Case c : {Case{1, 0, 1}, Case{-1, 0, 1}, Case{0, 2, 2}, Case{0, -1, 1}, Case{0, 0, -1}}) {
        em_error_reset();
        o3s_geom_points_remove(list, c.element, c.first, c.count, points);
        EXPECT_TRUE(em_error_occurred_f()) << c.element << " " << c.first << " " << c.count;
    }
    em_error_reset();
    EXPECT_TRUE(o3_geom_points_insert_e(list, 0, points, nullptr, 1));
    em_error_reset();
    UN_COORD3 out = P('Z');
    o3_geom_end_point_get(list, 3, points, &out);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(out, (UN_COORD3{0, 0, 0}));
    EXPECT_EQ(outline()[0], line("ABC"));
    // A points array of the wrong element size is not taken for unit points.
    em_error_reset();
    EXPECT_EQ(o3s_object_polygon_simplify_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS), list, 0, 1, 20), 0);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(SimplifyTest, FailedJoinLeavesBothPolylines)
{
    outline_set({{{0, 0, 0}, {100, 0, 0}}, {{110, 5, 0}, {200, 0, 0}}});
    // A locked point array cannot grow.
    dt_data_lock(points);
    EXPECT_FALSE(o3s_geom_connect_f(list, 0, 1, points, 20));
    dt_data_unlock(points);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(outline().size(), 2u);
    EXPECT_EQ(outline()[1], (Polyline{{110, 5, 0}, {200, 0, 0}}));
    EXPECT_TRUE(runs_contiguous());
}

TEST_F(SimplifyTest, DamagedRunsAreLeftAlone)
{
    outline_set({line("ABCBA"), line("XY")});
    // The second element claims points past the end of the array.
    O3_OBJECT_GEOM_TYPE element;
    dt_data_element_get_f(list, &element, 1, int16_t(sizeof element));
    element.point_count = 50;
    dt_data_element_set(list, reinterpret_cast<const char*>(&element), 1);
    EXPECT_EQ(o3s_object_polygon_simplify_f(points, list, 0, 1, 20), 1);
    O3_OBJECT_GEOM_TYPE first;
    dt_data_element_get_f(list, &first, 0, int16_t(sizeof first));
    EXPECT_EQ(+first.point_count, 3);  // the sound element was still cut
    EXPECT_EQ(dt_data_element_count_get_f(list), 2);
    EXPECT_FALSE(o3s_geom_backtracking_remove_f(list, points, 1));
}

} // namespace
