// The stage floor record and its 2D drawings.
#include <algorithm>
#include <cstring>

#include "dn_test_dance.h"
#include "dt_data.h"
#include "gm_2d.h"
#include "graphics_fixture.h"
#include "jts_joint_selection.h"
#include "sf_stage_floor.h"

namespace {

// A colour change also recolours the floor's figure, which is made from the dance
// model's records.
class StageFloor : public GraphicsTest {
protected:
    // The record types are registered after the shared dance state is reset and before a test body
    // runs, because the tests create floor records and a colour change also makes a figure.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        dn_test::dance_state_reset();
        jts_joint_selection_types_register();
        sf_stage_floor_types_register();
    }
    void TearDown() override
    {
        // The interpolation cache is emptied before the base class tears down, so the order of
        // SetUp is reversed.
        kyf_linear_interp_cache_reset();
        GraphicsTest::TearDown();
    }
};

// Gives the address the handle holds at this moment, with no check of null or of the record's
// kind. The caller must pass a live floor handle.
SF_STAGE_FLOOR_TYPE* floor_of(DT_DATA_HEADER_TYPE_STRUCT** f) { return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*f); }

TEST_F(StageFloor, NewFloorTakesTheDefaultsAndTheColourMapEntries)
{
    DT_DATA_HEADER_TYPE_STRUCT** f = sf_stage_floor_create_f();
    ASSERT_NE(f, nullptr);
    const SF_STAGE_FLOOR_TYPE* s = floor_of(f);
    // The sizes follow from the units of 3.3 checked below: 10.606061 x 3.3 is 35 and 8.181818 x
    // 3.3 is 27.
    EXPECT_FLOAT_EQ(s->stage_width, 10.606061f);
    EXPECT_FLOAT_EQ(s->stage_depth, 8.181818f);
    EXPECT_EQ(s->visable, 1);
    EXPECT_EQ(s->pattern, SF_PATTERN_CHECKERBOARD);
    EXPECT_EQ(s->border, 1);
    EXPECT_EQ(s->patterns_across, 8);
    EXPECT_EQ(s->patterns_back, 8);
    EXPECT_EQ(s->color_index, 3);
    EXPECT_DOUBLE_EQ(s->units, 3.3);
    // The expected colours are read from the colour map instead of written out, so the test holds
    // for whatever the map contains. Entry 3, the same number as color_index, gives the stage
    // colour and entry 2 the background.
    gm_color_type entry2{}, entry3{};
    gm_color_map_get(2, &entry2);
    gm_color_map_get(3, &entry3);
    EXPECT_EQ(s->stage_color.red, entry3.red);
    EXPECT_EQ(s->stage_color.green, entry3.green);
    EXPECT_EQ(s->stage_color.blue, entry3.blue);
    EXPECT_EQ(s->stage_color.matte, 0);
    EXPECT_EQ(s->background_color.red, entry2.red);
    EXPECT_EQ(s->background_color.blue, entry2.blue);
    EXPECT_EQ(s->background_color.matte, 0);

    EXPECT_TRUE(sf_stage_floor_visable_get_f(f));
    sf_stage_floor_visable_set(f, false);
    EXPECT_FALSE(sf_stage_floor_visable_get_f(f));
    floor_of(f)->visable = 7;  // any non-zero value is shown
    EXPECT_TRUE(sf_stage_floor_visable_get_f(f));

    GM_COLOR_TYPE red{0xFFFF, 0, 0, 0};
    // The second argument picks the colour: 3 reaches the background and leaves the stage colour
    // at its map entry, while 0 below reaches the stage colour.
    ASSERT_TRUE(sf_stage_floor_change_color_f(f, 3, &red));
    EXPECT_EQ(floor_of(f)->background_color.red, 0xFFFF);
    EXPECT_EQ(floor_of(f)->stage_color.red, entry3.red);
    ASSERT_TRUE(sf_stage_floor_change_color_f(f, 0, &red));
    EXPECT_EQ(floor_of(f)->stage_color.green, 0);
    // The colour changes made the floor's figure.
    EXPECT_NE(sf_stage_floor_figure_find_f(f), nullptr);
    dt_data_dispose(f);
}

// The grid is plain arithmetic on the two counts and the cell size, so a zeroed record without the
// fixture is enough.
TEST(StageFloorGrid, OddCountsStayCentred)
{
    SF_STAGE_FLOOR_TYPE f{};
    struct Case { int16_t across, back; int32_t cw; int32_t first_x, last_x; } cases[] = {
        {8, 8, 100, -400, 400},
        {7, 7, 100, -350, 350},   // -3.5 to 3.5 cells
        {1, 1, 100, -50, 50},
        {7, 7, 101, -353, 354},   // -101 / 2 truncates to -50; then 3 and 4 cells of 101
    };
    // The lines first_i and last_i are the outer edges of the grid, so their difference is the
    // number of cells and not one less. With 7 cells of 101 the edges are -50 - 3 x 101 = -353 and
    // -50 + 4 x 101 = 354. The width is still 707, and the truncation only shifts the grid by half
    // a unit.
    for (const Case& c : cases) {
        f.patterns_across = c.across;
        f.patterns_back = c.back;
        const SF_FLOOR_GRID_TYPE g = sf_floor_grid_get(&f, c.cw, c.cw);
        EXPECT_EQ(g.x(g.first_i), c.first_x) << c.across << " " << c.cw;
        EXPECT_EQ(g.x(g.last_i), c.last_x) << c.across << " " << c.cw;
        // One expected value serves both axes because each case has equal counts and the same cell
        // size in x and z.
        EXPECT_EQ(g.z(g.first_j), c.first_x);
        EXPECT_EQ(g.last_i - g.first_i, c.across);
    }
}

TEST_F(StageFloor, FlatDrawingCellsAndOutline)
{
    open_window(600, 400);
    DT_DATA_HEADER_TYPE_STRUCT** f = sf_stage_floor_create_f();
    SF_STAGE_FLOOR_TYPE* s = floor_of(f);
    // One cell is 1 by 1 in floor measure, which makes the drawn cells square and their edges
    // whole numbers.
    s->stage_width = 10;
    s->stage_depth = 5;
    s->patterns_across = 10;
    s->patterns_back = 5;
    // The rectangle's fields run top, left, bottom, right, so its centre is x 300, y 200, the
    // point the expected edges are measured from.
    gm_2d_rect_type r{0, 0, 400, 600};
    pl::draw_log_start();
    sf_stage_floor_draw(f, &r);
    std::vector<pl::DrawRecord> log = pl::draw_log_take();
    // 10 x 5 cells of 400 x 400 units, half of them filled, then the outline.
    std::vector<pl::DrawRecord> fills;
    // Fills are picked out by the name of the drawing call, which leaves the outline out of the
    // count.
    for (const pl::DrawRecord& d : log)
        if (d.op.find("paint") != std::string::npos || d.op.find("fill") != std::string::npos) fills.push_back(d);
    ASSERT_EQ(fills.size(), size_t(25));
    // The first filled cell sits in the left top corner: half of 10 x 400 is 2000 and half of 5 x
    // 400 is 1000. The edges lie outside the window, as the log holds unclipped coordinates.
    EXPECT_EQ(fills[0].rect.left, 300 - 2000);
    EXPECT_EQ(fills[0].rect.top, 200 - 1000);
    for (const pl::DrawRecord& d : fills) {
        EXPECT_EQ(d.rect.right - d.rect.left, 400);
        EXPECT_EQ(d.rect.bottom - d.rect.top, 400);
    }
    // The outline must be the last record, drawn after the cells so that they cannot paint over
    // it.
    const pl::DrawRecord& outline = log.back();
    EXPECT_EQ(outline.rect.left, 300 - 2000);
    EXPECT_EQ(outline.rect.right, 300 + 2000);
    EXPECT_EQ(outline.rect.top, 200 - 1000);
    EXPECT_EQ(outline.rect.bottom, 200 + 1000);

    // Hidden: nothing at all.
    sf_stage_floor_visable_set(f, false);
    // A fresh log covers both the flat and the perspective drawing, since each has to respect the
    // hidden flag.
    pl::draw_log_start();
    sf_stage_floor_draw(f, &r);
    sf_stage_floor_draw_2(f, 16384, 0, 16384, 0, 0, 0, 0);
    EXPECT_TRUE(pl::draw_log_take().empty());
    dt_data_dispose(f);
}

TEST_F(StageFloor, PerspectiveOutlineSeenFromAbove)
{
    open_window(400, 400);
    DT_DATA_HEADER_TYPE_STRUCT** f = sf_stage_floor_create_f();
    SF_STAGE_FLOOR_TYPE* s = floor_of(f);
    s->stage_width = 8;
    s->stage_depth = 4;
    // A tilt of 90 degrees looks straight down: the outline keeps the floor's
    // proportions, twice as wide as deep, centred on the view origin.
    gm_3d_view_origin_set(200, 200, GM_3D_PROJECTION_SCALE);
    gm_3d_scale_x_y_set(1);
    gm_3d_scale_z_set(1);
    gm_2d_rect_type r{};
    ASSERT_TRUE(sf_stage_floor_screen_rect_get_f(f, &r, 0, 16384, 16384, 0));
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Without a minimum height an empty rectangle would also pass the two to one check below. The
    // tolerances there allow for rounding to whole pixels.
    EXPECT_GT(h, 20);
    EXPECT_NEAR(w, 2 * h, 2);
    EXPECT_NEAR((r.left + r.right) / 2, 200, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 200, 1);
    // Starting at -1 shows that the call really writes both values, which must agree with the
    // rectangle from the other function.
    int32_t width = -1, height = -1;
    sf_stage_floor_screen_dimensions_get(f, 0, 16384, 16384, 0, 0, &width, &height);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    dt_data_dispose(f);
}

}   // namespace
