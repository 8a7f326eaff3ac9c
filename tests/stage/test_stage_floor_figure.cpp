// The stage floor's figure: its four joints and their geometry, colours, rebuilding after
// the floor changes or after a read, the floor's answers to the renderer's stage
// submitter, and a frame of the animation view drawing the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "amv_animation_view.h"
#include "dn_test_dance.h"
#include "dt_image.h"
#include "hk_hooks.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "recording_renderer.h"
#include "rst_render_settings.h"
#include "sf_stage_floor.h"
#include "sf_stage_floor_figure.h"
#include "skj_joint_data.h"
#include "sub_submitters.h"
#include "views_fixture.h"

using namespace dn_test;

namespace {

// The pointer is the handle's current one, so the tests fetch it again after calls that work on
// the record instead of keeping it for long.
SF_STAGE_FLOOR_TYPE* floor_of(DT_DATA_HEADER_TYPE_STRUCT** f) { return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*f); }

// Goes from the skeleton to the joint's 3D object and counts its polygons; the joint must exist
// and have an object.
int32_t polygons(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return o3_object_geom_count_get_f(skj_joint_object_3d_get_f(skeleton, joint));
}

// Counts direct children only, not those further down. An element without a handle is skipped
// before its kind is asked for.
int children_of_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    int n = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (child && dt_data_kind_get_f(child) == kind) ++n;
    }
    return n;
}

gm_color_type joint_colour(DT_DATA_HEADER_TYPE_STRUCT** figure, int16_t joint)
{
    // The colour starts as zeros because the result of the call that fills it is not checked here.
    gm_color_type c{};
    dr_dancer_joint_color_get_f(figure, joint, &c);
    return c;
}

bool same(const gm_color_type& a, const gm_color_type& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.matte == b.matte;
}

// The corners of one polygon of a part object that still has its float points.
std::vector<COORD3> corners(O3_OBJECT_3D_TYPE_STRUCT** object, int32_t polygon)
{
    const int32_t n = o3_object_geom_points_count_get_f(object, polygon);
    // The point pointer is used only between lock and unlock, and the points are copied out, so
    // the result stays usable after the object is disposed. If there are no float points the list
    // stays empty and the size check in expect_corners reports it.
    o3_object_points_lock(object);
    const coord3* p = o3_object_geom_points_get_f(object, polygon);
    std::vector<COORD3> out;
    for (int32_t k = 0; p && k < n; ++k) out.push_back({p[k].x, p[k].y, p[k].z});
    o3_object_points_unlock(object);
    return out;
}

// Corners are compared in order, so a polygon that starts at another corner or runs the other way
// round fails too.
void expect_corners(const std::vector<COORD3>& got, const std::vector<COORD3>& want)
{
    // A wrong count leaves this helper before the loop could index past the end of got; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, 1e-5) << k;
        EXPECT_NEAR(got[k].y, want[k].y, 1e-5) << k;
        EXPECT_NEAR(got[k].z, want[k].z, 1e-5) << k;
    }
}

class FloorFigure : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        jts_joint_selection_types_register();
        sf_stage_floor_types_register();
        // The hooks are global, so they are emptied before and after each test. A test that needs
        // the floor's answers installs them itself.
        ssb_stage_floor_hooks = {};
        em_error_reset();
    }
    void TearDown() override
    {
        // Documents go first, while the registered types and the base fixture's state are still in
        // place. This also disposes of the floors from new_floor, which belong to their dances.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        ssb_stage_floor_hooks = {};
        em_error_reset();
        DanceTest::TearDown();
    }
    // A dance's floor with the defaults (10.606061 by 8.181818, 8 by 8 cells).
    DT_DATA_HEADER_TYPE_STRUCT** new_floor()
    {
        DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(new_dance());
        // An ASSERT cannot be used here, because it returns without a value and this function has
        // to return a handle.
        EXPECT_NE(floor, nullptr);
        sf_stage_floor_initialize_f(floor);
        return floor;
    }
};

} // namespace

TEST_F(FloorFigure, ANewFigureHoldsTheFloorInFourJointsUnderTheFirst)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    // Finding never makes a figure, so a new floor answers null until get_or_create is called.
    EXPECT_EQ(sf_stage_floor_figure_find_f(floor), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    ASSERT_FALSE(em_error_occurred_f());
    EXPECT_EQ(dt_data_kind_get_f(figure), DT_DATA_KIND_DANCER);
    EXPECT_EQ(dt_data_id_get_f(figure), int32_t(fourcc("STAH")));
    EXPECT_EQ(dt_data_element_hndl_get_f(floor, 0), figure);  // the floor's first child
    // The floor stays where it is built, not lifted onto its own lowest point.
    EXPECT_FALSE(dr_dancer_pin_to_floor_get_f(figure));

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_skeleton_get_f(floor);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(dt_data_id_get_f(skeleton), int32_t(fourcc("SFSK")));
    // Being memory only keeps the skeleton out of a written floor; the read test below relies on
    // this.
    EXPECT_TRUE(dt_data_memory_only_get_f(skeleton));
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 4);
    const int16_t parents[4] = {-1, 0, 0, 0};
    for (int16_t j = 0; j < 4; ++j) {
        // The value 99 is no valid answer here, so a call that leaves the parent unwritten fails
        // the comparison.
        int16_t parent = 99;
        skj_joint_parent_get_e(skeleton, j, &parent);
        EXPECT_EQ(parent, parents[j]) << j;
    }
    // 8 by 8: the plane is the top quad and 4 border quads; the even cells 32 with the
    // border; the odd cells 32; the sphere 20 x 4 triangles.
    const int32_t counts[4] = {5, 36, 32, 80};
    for (int16_t j = 0; j < 4; ++j) EXPECT_EQ(polygons(skeleton, j), counts[j]) << j;
    // The floor's geometry is asked for by joint number, and the background's is that of joint 3.
    // A number past the last joint gives null.
    EXPECT_EQ(sf_stage_floor_get_geometry_f(floor, 2), skj_joint_object_3d_get_f(skeleton, 2));
    EXPECT_EQ(sf_stage_background_get_geometry_f(floor), skj_joint_object_3d_get_f(skeleton, 3));
    EXPECT_EQ(sf_stage_floor_get_geometry_f(floor, 4), nullptr);

    // Joints 0 and 1 in the floor colour, 2 and 3 in the background colour.
    const SF_STAGE_FLOOR_TYPE* f = floor_of(floor);
    EXPECT_TRUE(same(joint_colour(figure, 0), f->stage_color));
    EXPECT_TRUE(same(joint_colour(figure, 1), f->stage_color));
    EXPECT_TRUE(same(joint_colour(figure, 2), f->background_color));
    EXPECT_TRUE(same(joint_colour(figure, 3), f->background_color));

    // Asking again gives the same figure and makes nothing more.
    EXPECT_EQ(sf_stage_floor_figure_get_or_create_f(floor), figure);
    EXPECT_EQ(children_of_kind(floor, DT_DATA_KIND_DANCER), 1);
    EXPECT_EQ(sf_stage_floor_figure_get_or_create_f(nullptr), nullptr);
}

// With a width of 8 in 4 cells and a depth of 4 in 2 cells, cell (i, j) starts at x = -4 + 2i, z =
// -2 + 2j. Cell (3, 1) therefore spans x 2 to 4 and z 0 to 2. The border hangs from y 0 down to
// -0.3.
TEST_F(FloorFigure, CellsAndBorderLieWhereTheFloorsSizeAndCountsPutThem)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    SF_STAGE_FLOOR_TYPE* f = floor_of(floor);
    f->stage_width = 8.0f;  // cells 2 across, 2 back
    f->stage_depth = 4.0f;
    f->patterns_across = 4;
    f->patterns_back = 2;

    // The create functions work from the record alone, so no figure is needed. The caller owns
    // each object they return and disposes of it.
    O3_OBJECT_3D_TYPE_STRUCT** plane = sf_create_plane_f(floor);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(o3_object_geom_count_get_f(plane), 5);
    expect_corners(corners(plane, 0), {{-4, 0, 2}, {-4, 0, -2}, {4, 0, -2}, {4, 0, 2}});
    expect_corners(corners(plane, 1), {{4, -0.3f, 2}, {-4, -0.3f, 2}, {-4, 0, 2}, {4, 0, 2}});       // front
    expect_corners(corners(plane, 2), {{4, 0, -2}, {-4, 0, -2}, {-4, -0.3f, -2}, {4, -0.3f, -2}});   // back
    expect_corners(corners(plane, 3), {{4, -0.3f, -2}, {4, -0.3f, 2}, {4, 0, 2}, {4, 0, -2}});       // right
    expect_corners(corners(plane, 4), {{-4, 0, -2}, {-4, 0, 2}, {-4, -0.3f, 2}, {-4, -0.3f, -2}});   // left
    dt_data_dispose(plane);

    // Even i + j: (0,0), (1,1), (2,0), (3,1), then the border.
    O3_OBJECT_3D_TYPE_STRUCT** even = sf_create_fg_floor_geometry_f(floor);
    ASSERT_NE(even, nullptr);
    // Four even cells plus the four border quads. Cells come column by column, so polygon 3 is
    // cell (3, 1) and polygon 4 is the front border.
    ASSERT_EQ(o3_object_geom_count_get_f(even), 8);
    expect_corners(corners(even, 0), {{-2, 0, -2}, {-2, 0, 0}, {-4, 0, 0}, {-4, 0, -2}});
    expect_corners(corners(even, 1), {{0, 0, 0}, {0, 0, 2}, {-2, 0, 2}, {-2, 0, 0}});
    expect_corners(corners(even, 3), {{4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 0}});
    expect_corners(corners(even, 4), {{4, -0.3f, 2}, {-4, -0.3f, 2}, {-4, 0, 2}, {4, 0, 2}});
    dt_data_dispose(even);
    // Odd: (0,1), (1,0), (2,1), (3,0).
    O3_OBJECT_3D_TYPE_STRUCT** odd = sf_create_bg_floor_geometry_f(floor);
    ASSERT_NE(odd, nullptr);
    // The odd set has no border, so it holds just its four cells.
    ASSERT_EQ(o3_object_geom_count_get_f(odd), 4);
    expect_corners(corners(odd, 0), {{-2, 0, 0}, {-2, 0, 2}, {-4, 0, 2}, {-4, 0, 0}});
    expect_corners(corners(odd, 1), {{0, 0, -2}, {0, 0, 0}, {-2, 0, 0}, {-2, 0, -2}});
    dt_data_dispose(odd);
    EXPECT_EQ(sf_create_plane_f(nullptr), nullptr);
}

TEST_F(FloorFigure, RebuildingFollowsTheFloorAndKeepsOneColourTable)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_skeleton_get_f(floor);
    ASSERT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);

    struct row {
        int16_t across, back;
        char pattern;
        int32_t even, odd;  // polygons of joints 1 and 2
    };
    // Cells are split by whether i + j is even, and the border adds 4 to the even set. For 3 by 3
    // that is 5 even and 4 odd cells, for 2 by 1 one of each. The grid and plain patterns are
    // split in the same way, so the pattern does not affect the geometry.
    const row rows[] = {{3, 3, SF_PATTERN_CHECKERBOARD, 5 + 4, 4}, {4, 2, SF_PATTERN_GRID, 4 + 4, 4},
                        {8, 8, SF_PATTERN_CHECKERBOARD, 32 + 4, 32}, {2, 1, SF_PATTERN_PLAIN, 1 + 4, 1}};
    for (const row& w : rows) {
        SCOPED_TRACE(&w - rows);
        // The record pointer is taken anew each round instead of being carried across the rebuild.
        SF_STAGE_FLOOR_TYPE* f = floor_of(floor);
        f->patterns_across = w.across;
        f->patterns_back = w.back;
        f->pattern = w.pattern;
        f->stage_width = 6.0f;
        // The stamp is read just before the rebuild, which must raise it by exactly one however
        // many joints get new geometry.
        const int32_t stamp = (*floor)->stamp;
        ASSERT_TRUE(sf_stage_floor_create_geometry_f(floor));
        ASSERT_FALSE(em_error_occurred_f());
        EXPECT_EQ((*floor)->stamp, stamp + 1);
        // The figure and its skeleton record stay the same; the geometry is new.
        EXPECT_EQ(sf_stage_floor_figure_find_f(floor), figure);
        EXPECT_EQ(sf_stage_floor_skeleton_get_f(floor), skeleton);
        EXPECT_EQ(dt_data_id_get_f(skeleton), int32_t(fourcc("SFSK")));
        // The plane with its border and the sphere do not depend on the cell counts, so joints 0
        // and 3 keep their totals in each round.
        EXPECT_EQ(polygons(skeleton, 0), 5);
        EXPECT_EQ(polygons(skeleton, 1), w.even);
        EXPECT_EQ(polygons(skeleton, 2), w.odd);
        EXPECT_EQ(polygons(skeleton, 3), 80);
        // However often it is rebuilt the figure holds one colour table.
        EXPECT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);
    }
}

TEST_F(FloorFigure, AColourChangeRecoloursItsTwoJointsAndOutlivesARebuild)
{
    sf_stage_floor_figure_hooks_install();
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    // Both colours are copied by value before any change, since the record itself is about to be
    // overwritten.
    const gm_color_type stage = floor_of(floor)->stage_color, background = floor_of(floor)->background_color;
    struct row {
        int16_t which;
        bool floor_joints;  // joints 0 and 1 take it (else 2 and 3)
    };
    const gm_color_type colours[] = {{0, 65535, 0, 0}, {1000, 2000, 3000, 0}};
    // The background is changed first and the floor second, and the expectations below depend on
    // that order: in the second round joints 2 and 3 already carry the first round's colour.
    for (const row& w : {row{2, false}, row{1, true}}) {
        SCOPED_TRACE(w.which);
        gm_color_type colour = colours[w.floor_joints ? 1 : 0];
        // The figure is made on the way when the floor has none yet.
        ASSERT_TRUE(sf_stage_floor_change_color_f(floor, w.which, &colour));
        DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_find_f(floor);
        ASSERT_NE(figure, nullptr);
        EXPECT_TRUE(same(w.floor_joints ? floor_of(floor)->stage_color : floor_of(floor)->background_color, colour));
        for (int16_t j = 0; j < 4; ++j) {
            const bool changed = (j < 2) == w.floor_joints;
            const gm_color_type before = j < 2 ? stage : background;
            // In the first round joints 2 and 3 turn to colours[0] while 0 and 1 keep the original
            // stage colour. In the second, joints 0 and 1 turn to colours[1] while 2 and 3 still
            // show colours[0].
            EXPECT_TRUE(same(joint_colour(figure, j), changed ? colour : (w.floor_joints ? colours[0] : before)))
                << j;
        }
    }
    // Another value of which changes no colour.
    gm_color_type grey{500, 500, 500, 0};
    // An unknown selector still answers true, so the return value does not tell whether a colour
    // changed.
    EXPECT_TRUE(sf_stage_floor_change_color_f(floor, 7, &grey));
    EXPECT_TRUE(same(floor_of(floor)->stage_color, colours[1]));
    EXPECT_TRUE(same(floor_of(floor)->background_color, colours[0]));
    // A rebuild takes the colours from the record.
    ASSERT_TRUE(sf_stage_floor_create_geometry_f(floor));
    // The figure is looked up again after the rebuild, and its joints must show the changed
    // colours, not the defaults the floor began with.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_find_f(floor);
    EXPECT_TRUE(same(joint_colour(figure, 0), colours[1]));
    EXPECT_TRUE(same(joint_colour(figure, 1), colours[1]));
    EXPECT_TRUE(same(joint_colour(figure, 2), colours[0]));
    EXPECT_TRUE(same(joint_colour(figure, 3), colours[0]));
}

TEST_F(FloorFigure, AReadFloorRebuildsTheUnstoredSkeletonOnce)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    floor_of(floor)->patterns_across = 3;
    floor_of(floor)->patterns_back = 3;
    ASSERT_NE(sf_stage_floor_figure_get_or_create_f(floor), nullptr);
    // The image starts as an empty handle and the write fills it. The write returns an error code,
    // so false means success.
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(floor, image));
    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_handle_read_f(image, &offset);
    // The image can go before the record is examined, as the read record does not depend on it.
    mm_handle_dispose(image);
    ASSERT_NE(read, nullptr);

    // The figure was stored, its skeleton was not.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_find_f(read);
    ASSERT_NE(figure, nullptr);
    // This is the state after opening a stored floor: a figure with its colour table but no
    // skeleton. The next get_or_create has to fill that gap without making a second figure or
    // table.
    EXPECT_EQ(sf_stage_floor_figure_skeleton_find_f(figure), nullptr);
    EXPECT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);

    EXPECT_EQ(sf_stage_floor_figure_get_or_create_f(read), figure);
    ASSERT_FALSE(em_error_occurred_f());
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_figure_skeleton_find_f(figure);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(dt_data_id_get_f(skeleton), int32_t(fourcc("SFSK")));
    // The counts come from the stored 3 by 3 floor, not from the defaults, which would give 36 and
    // 32.
    EXPECT_EQ(polygons(skeleton, 1), 5 + 4);
    EXPECT_EQ(polygons(skeleton, 2), 4);
    EXPECT_EQ(children_of_kind(figure, DR_DATA_KIND_COLOR_TABLE), 1);
    // The rebuilt skeleton must also be the one the dancer record itself answers with, not merely
    // a child of the figure.
    EXPECT_EQ(dr_dancer_skeleton_get_f(figure), skeleton);
    // Asking again builds nothing more.
    EXPECT_EQ(sf_stage_floor_figure_get_or_create_f(read), figure);
    EXPECT_EQ(sf_stage_floor_figure_skeleton_find_f(figure), skeleton);
    EXPECT_EQ(children_of_kind(figure, DT_DATA_KIND_SKELETON), 1);
    // The read floor belongs to no document, so TearDown would not reach it and the test disposes
    // of it.
    dt_data_dispose(read);
}

TEST_F(FloorFigure, TheSubmittersHooksAnswerForAFloorWithAndWithoutFigure)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    // Nothing is installed until the call below, because SetUp emptied the hooks.
    EXPECT_EQ(ssb_stage_floor_hooks.figure_get, nullptr);
    sf_stage_floor_figure_hooks_install();
    ASSERT_NE(ssb_stage_floor_hooks.figure_get, nullptr);
    ASSERT_NE(ssb_stage_floor_hooks.figure_get_or_create, nullptr);
    ASSERT_NE(ssb_stage_floor_hooks.background_color_get, nullptr);
    ASSERT_NE(ssb_stage_floor_hooks.pattern_get, nullptr);

    // Four different values, matte included, would show a channel that is swapped or dropped.
    floor_of(floor)->background_color = {100, 200, 300, 400};
    gm_color_type colour{};
    EXPECT_TRUE(ssb_stage_floor_hooks.background_color_get(floor, &colour));
    EXPECT_TRUE(same(colour, {100, 200, 300, 400}));
    EXPECT_FALSE(ssb_stage_floor_hooks.background_color_get(nullptr, &colour));
    // The hook reads the pattern from the record at each call, so a change shows at once without a
    // rebuild.
    for (char pattern : {SF_PATTERN_PLAIN, SF_PATTERN_GRID, SF_PATTERN_CHECKERBOARD}) {
        floor_of(floor)->pattern = pattern;
        EXPECT_EQ(ssb_stage_floor_hooks.pattern_get(floor), pattern);
    }
    // For a null floor the hooks answer with false, 0 or null instead of reading the record.
    EXPECT_EQ(ssb_stage_floor_hooks.pattern_get(nullptr), 0);

    // Without a figure: none to get, one made on request, then both give it.
    EXPECT_EQ(ssb_stage_floor_hooks.figure_get(floor), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** figure = ssb_stage_floor_hooks.figure_get_or_create(floor);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(ssb_stage_floor_hooks.figure_get(floor), figure);
    EXPECT_EQ(ssb_stage_floor_hooks.figure_get_or_create(floor), figure);
    EXPECT_EQ(ssb_stage_floor_hooks.figure_get(nullptr), nullptr);
}

TEST_F(FloorFigure, TexturesGoToTheFloorAndBackgroundJointsAndRaiseTheStamp)
{
    sf_stage_floor_figure_hooks_install();
    DT_DATA_HEADER_TYPE_STRUCT** floor = new_floor();
    // Each row ties an add function to the group getter and the joint number that must belong to
    // it: 0 for the floor and 3 for the background.
    struct row {
        bool (*add)(DT_DATA_HEADER_TYPE_STRUCT**, jot_joint_texture_hndl);
        DT_DATA_DIRECTORY_TYPE_STRUCT** (*group)(DT_DATA_HEADER_TYPE_STRUCT**);
        int16_t joint;
    };
    const row rows[] = {{sf_stage_floor_add_texture_f, sf_stage_floor_group_hndl_get_f, 0},
                        {sf_stage_background_add_texture_f, sf_stage_background_group_hndl_get_f, 3}};
    for (const row& w : rows) {
        SCOPED_TRACE(w.joint);
        jot_joint_texture_hndl texture = jot_joint_texture_create_f();
        ASSERT_NE(texture, nullptr);
        // In the first round the floor has no figure yet, so adding the texture also makes one.
        // The stamp must still rise by one in total, just as in the second round where the figure
        // exists.
        const int32_t stamp = (*floor)->stamp;
        ASSERT_TRUE(w.add(floor, texture));
        EXPECT_EQ((*floor)->stamp, stamp + 1);
        DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_find_f(floor);
        ASSERT_NE(figure, nullptr);
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = w.group(floor);
        ASSERT_NE(group, nullptr);
        // The getter and the figure's own joint must lead to the same attribute group, or the
        // texture would sit where a reader of the joint does not find it.
        EXPECT_EQ(group, jat_attrib_group_get_from_dancer_f(figure, w.joint));
        EXPECT_EQ(jot_joint_texture_get_f(group), texture);
        // Nothing to add: refused, the stamp kept.
        EXPECT_FALSE(w.add(floor, nullptr));
        EXPECT_FALSE(w.add(nullptr, texture));
        EXPECT_EQ((*floor)->stamp, stamp + 1);
    }
}

// A saved dance whose floor had its figure (any 3D view makes it) opens without telling
// the user that no figure fits the floor's keys: the floor builds the figure's skeleton,
// while the dance's own dancers are bound as before.
TEST_F(FloorFigure, ADanceReadWithItsFloorFigureTellsNothingAndTheFloorBuildsTheSkeleton)
{
    const int32_t doc = new_dance();
    // The dance gets a dancer with a three joint skeleton, so that binding has real work to do
    // beside the floor's figure.
    ASSERT_NE(dn_dancer_add_f(doc, chain_skeleton(3)), nullptr);
    ASSERT_NE(sf_stage_floor_figure_get_f(doc), nullptr);
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(dt_data_hndl(dc_document_data_hndl_get_f(doc)), image));
    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_handle_read_f(image, &offset);
    mm_handle_dispose(image);
    ASSERT_NE(read, nullptr);

    // A lambda without captures can still reach a static variable, which the hook needs. It is set
    // back to 0 because a static keeps its value if the test is run again in the same process.
    static int shown = 0;
    shown = 0;
    hk_hooks.error_display = [] {
        ++shown;
        return int16_t(1);
    };
    EXPECT_FALSE(dn_dance_figures_bind_e(read, true));
    // The hook is cleared before the checks, so it does not stay installed for later tests if one
    // of them ends this one early.
    hk_hooks.error_display = nullptr;
    EXPECT_EQ(shown, 0) << "nothing to tell about a file the program wrote";
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(read, DT_DATA_KIND_DANCERS_ARRAY);
    // The floor's figure has the dancer kind but lives under the floor, so the dancers array holds
    // just the one dancer that was added.
    ASSERT_EQ(dt_data_element_count_get_f(dancers), 1);
    EXPECT_TRUE(ky_key_frame_skeleton_bound_f(dt_data_element_hndl_get_f(dancers, 0)));

    DT_DATA_HEADER_TYPE_STRUCT** floor = dt_data_field_hndl_get_f(read, DT_DATA_KIND_STAGE_FLOOR);
    // Binding left the floor's figure without a word, and this call is what gives it a skeleton
    // with four joints.
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    ASSERT_NE(figure, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_figure_skeleton_find_f(figure);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(ky_key_frame_skeleton_get_f(figure), skeleton) << "the floor's four joints, not a stand-in";
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 4);
    dt_data_dispose(read);
}

TEST_F(FloorFigure, TheDocumentsFloorFigureIsTheOneItsFloorHolds)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_f(doc);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(sf_stage_floor_figure_find_f(dn_dance_stage_floor_get_f(doc)), figure);
    EXPECT_EQ(sf_stage_floor_figure_get_f(doc), figure);
    // No document was allocated under the last number, so there is no floor to make a figure for
    // and the answer is null.
    EXPECT_EQ(sf_stage_floor_figure_get_f(DC_DOCUMENT_COUNT - 1), nullptr);
}

namespace {

// An animation view whose renderer is the test's.
class recorded_view : public amv_animation_view_class {
public:
    // Static, so the renderer can be set before the view exists and is ready whenever the view
    // asks for it. The view does not own it.
    static llri_low_level_renderer_intf* next;
    llri_low_level_renderer_intf* renderer_choose_f(int32_t) override { return next; }
};
llri_low_level_renderer_intf* recorded_view::next = nullptr;

class FloorInView : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        kyf_test_reset();
        dn_hooks_reset();
        dn_dance_types_register();
        // A failure here ends SetUp and keeps the test body from running, so no test works without
        // the fraction tables.
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        jts_joint_selection_types_register();
        rst_render_settings_types_register();
        sf_stage_floor_types_register();
        ssb_stage_floor_hooks = {};
        em_error_reset();
        make_root(400, 300);
    }
    void TearDown() override
    {
        // The view goes before the documents it shows. It is null if the test never asked for a
        // frame.
        if (view_) view_->dispose();
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        ssb_stage_floor_hooks = {};
        em_error_reset();
        kyf_linear_interp_cache_reset();
        ViewsTest::TearDown();
    }
    // A still frame of the dance in the view; the calls it made.
    recording_renderer& frame(int32_t document)
    {
        recorded_view::next = &r_;
        // The view is made on the first frame and kept for later ones, so the document of the
        // first call is the one it goes on showing.
        if (!view_) {
            view_ = new recorded_view;
            view_->init_animation_view_e(root, 5, 0, 0, 200, 300, document);
            root->visable_set(1);
            view_->visable_set(1);
        }
        // Clearing after the view's setup leaves the calls of this frame alone. The returned
        // reference is to the shared recorder, so the next frame wipes what an earlier one
        // recorded.
        r_.clear();
        // Drawing needs the view to be the current one; the pop after it restores the previous
        // view and must stay paired with this push.
        view_->current_view_push_set();
        view_->draw();
        ve_view_class::current_view_pop();
        return r_;
    }
    recorded_view* view_ = nullptr;
    recording_renderer r_;
};

} // namespace

TEST_F(FloorInView, AFrameOfTheAnimationViewDrawsTheFloorOnceTheStageAnswers)
{
    const int32_t doc = dc_document_allocate_f(0);
    ASSERT_GE(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(doc);
    ASSERT_NE(dance, nullptr);
    // From here the dance belongs to the document, and TearDown disposes of it there.
    dc_document_data_hndl_set(doc, dt_data_mm_hndl(dance));
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(doc);
    ASSERT_NE(floor, nullptr);
    sf_stage_floor_initialize_f(floor);
    floor_of(floor)->background_color = {65535, 0, 0, 0};

    // Nothing installed: a frame without stage.
    EXPECT_EQ(frame(doc).count("object_3d_submit_f"), 0);
    EXPECT_EQ(sf_stage_floor_figure_find_f(floor), nullptr);

    sf_stage_floor_figure_hooks_install();
    // This frame makes the figure on the way through the installed hooks; the test does not create
    // it.
    recording_renderer& r = frame(doc);
    ASSERT_FALSE(em_error_occurred_f());
    ASSERT_NE(sf_stage_floor_figure_find_f(floor), nullptr);
    // The checkerboard draws its two sets of cells; the background sphere has no picture.
    EXPECT_EQ(r.count("object_3d_submit_f"), 2);
    // The background colour is the floor's.
    bool red = false;
    // The last background call in the frame decides, as each one overwrites the flag. The record's
    // 65535 must arrive as 1.0 and its 0 as 0.0.
    for (const auto& c : r.calls)
        if (c.name == "color_background_set") red = c.numbers.size() >= 3 && c.numbers[0] == 1.0 && c.numbers[1] == 0.0;
    EXPECT_TRUE(red);

    // A plain floor draws its plane.
    floor_of(floor)->pattern = SF_PATTERN_PLAIN;
    // Only the pattern was changed and nothing was rebuilt: the existing figure's plane is
    // submitted in place of the two sets of cells, so the count drops from 2 to 1.
    EXPECT_EQ(frame(doc).count("object_3d_submit_f"), 1);
}
