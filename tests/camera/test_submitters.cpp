// The submitters over a recording renderer: pick ids, one skeleton's joints, groups and
// bounding box, the model's turn, a dancer's floor path, the stage under its settings and
// a whole frame pass after pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dn_test_dance.h"
#include "drt_dancer_textures.h"
#include "dn_test_figure.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "gmt_geometry.h"
#include "ifs_indexed_face_set.h"
#include "jts_joint_selection.h"
#include "map_mapped_array.h"
#include "skg_skeleton_geometry.h"
#include "pix_pixmap.h"
#include "recording_renderer.h"
#include "rst_render_settings.h"
#include "sub_submitters.h"
#include "vw_redraw_interrupt.h"

using namespace dn_test;

namespace {

// A chain of n joints, each 1/8 above its parent, each with a box standing on it.
DT_DATA_DIRECTORY_TYPE_STRUCT** boxes_chain(int16_t n)
{
    // Joints go in between create and edit end; the boxes and the height come afterwards, once the
    // chain is complete.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    // Joint 0 gets parent -1 and no offset, so it is the root; joint j hangs on joint j - 1, 2048
    // / 16384 = 0.125 higher.
    for (int16_t j = 0; j < n; ++j) add_joint(skeleton, int16_t(j - 1), {0, int16_t(j == 0 ? 0 : 2048), 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    // A box is 2048 units high, the same as the offset to the next joint, so the boxes stack end
    // to end without a gap.
    for (int16_t j = 0; j < n; ++j) give_box(skeleton, j, {-1024, 0, -1024}, {1024, 2048, 1024});
    sk_skeleton_height_calculate(skeleton);
    return skeleton;
}

// Collects the ids in call order and keeps repeats, so tests can compare the whole drawing
// sequence, over several passes too.
std::vector<double> ids_set(const recording_renderer& r)
{
    std::vector<double> ids;
    for (const auto& c : r.calls)
        if (c.name == "id_set") ids.push_back(c.numbers[0]);
    return ids;
}

// Returns a pointer into the recorder's own list, or null when the call was never made. It must
// not be used after r.clear() or further drawing.
const recording_renderer::call* first_call(const recording_renderer& r, const std::string& name)
{
    for (const auto& c : r.calls)
        if (c.name == name) return &c;
    return nullptr;
}

// Gives joint j of a dancer (or skeleton) a material whose shininess is j + 1, so that the
// specular colour set before an object names the joint drawn.
void mark_joints(DT_DATA_HEADER_TYPE_STRUCT** holder, int16_t joints)
{
    // The marker is j + 1 rather than j, so joint 0 carries a shininess of 1 and not 0;
    // marked_objects takes the 1 off again. A failed ASSERT leaves only this helper, not the test
    // that called it.
    for (int16_t j = 0; j < joints; ++j) {
        jom_joint_material_hndl m = jom_joint_material_create_f();
        ASSERT_NE(m, nullptr);
        (*m)->shininess = float(j + 1);
        (*m)->transparency = 1.0f;
        ASSERT_TRUE(jom_skeleton_material_hndl_insert_f(m, holder, j));
    }
}

// The joints drawn (by their markers), in order.
std::vector<int> marked_objects(const recording_renderer& r)
{
    // Pairs each object with the latest specular colour before it: a recorded 4 means joint 3. An
    // object drawn before any specular call counts as -1, and one that sets none of its own takes
    // over the joint of the object before it.
    std::vector<int> joints;
    int last = -1;
    for (const auto& c : r.calls) {
        if (c.name == "color_specular_set") last = int(std::lround(c.numbers[0])) - 1;
        if (c.name == "object_3d_submit_f") joints.push_back(last);
    }
    return joints;
}

// Base fixture. The redraw interrupt and the stage floor hooks are shared by the whole process, so
// they are reset both before and after a test; otherwise one test's interrupt or floor figure
// would leak into the next.
class Submitters : public DanceTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first and its tear-down last, so what this fixture registers and
        // resets lies inside the base's lifetime.
        DanceTest::SetUp();
        jts_joint_selection_types_register();
        rst_render_settings_types_register();
        vw_redraw_interrupt_test_reset();
        // With empty hooks a submitter learns of no floor figure; tests that want a stage have to
        // install hooks after this point.
        ssb_stage_floor_hooks = {};
    }
    void TearDown() override
    {
        vw_redraw_interrupt_test_reset();
        ssb_stage_floor_hooks = {};
        DanceTest::TearDown();
    }
};

} // namespace

// An id is figure * 32000 + joint, so figure 2, joint 3 gives 64000 + 3 = 64003. Decoding is the
// quotient and the remainder, which works only while the joint stays within 0 to 31999.
TEST_F(Submitters, PickIdsCarryTheFigureAndTheJoint)
{
    struct row {
        int32_t figure, joint, id;
    };
    // The rows include both ends of the joint range: 31999 is still figure 0, while 160000 = 5 *
    // 32000 is already joint 0 of figure 5.
    for (const row& r : {row{2, 3, 64003}, row{0, 0, 0}, row{0, 31999, 31999}, row{5, 0, 160000}, row{1, 17, 32017}}) {
        EXPECT_EQ(figure_selection_encode(r.figure, r.joint), r.id);
        // Starting from -1, which no row expects, shows up an output that decode left unwritten.
        int32_t figure = -1, joint = -1;
        figure_selection_decode(r.id, &figure, &joint);
        EXPECT_EQ(figure, r.figure) << r.id;
        EXPECT_EQ(joint, r.joint) << r.id;
    }
}

TEST_F(Submitters, ASkeletonDrawsEachJointUnderItsPickIdInsideClosedGroups)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(3);
    recording_renderer r;
    sksb_skeleton_submit_class sub(&r, skeleton);
    // Figure 2 puts the joints' ids at 2 * 32000 + 0, 1 and 2.
    sub.id_set(2);
    sub.pin_to_floor_set(0);
    // Giving the skeleton its own default height makes height / default height equal to 1, so the
    // figure keeps its normal size.
    sub.height_set(sk_skeleton_default_height_get_f(skeleton));
    ASSERT_TRUE(sub.submit_f());
    EXPECT_EQ(ids_set(r), (std::vector<double>{64000, 64001, 64002}));
    EXPECT_EQ(r.count("object_3d_submit_f"), 3);
    // One clear for each id set: an id must not stay in force for whatever is drawn after its
    // joint.
    EXPECT_EQ(r.count("id_clear"), 3);
    // Groups nest the transforms, so a begin without its end would carry one joint's place over to
    // everything drawn later.
    EXPECT_EQ(r.count("group_begin_f"), r.count("group_end_f"));
    EXPECT_EQ(r.count("bounding_box_submit_f"), 0);
    // The figure's own transform comes first: place, turn, size.
    ASSERT_GE(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[0].name, "group_begin_f");
    EXPECT_EQ(r.calls[1].name, "translate_f");
    EXPECT_EQ(r.calls[2].name, "quaternion_transform_f");
    EXPECT_EQ(r.calls[3].name, "scale_f");
    // Part-object points are 1/16384 of a skeleton unit.
    const double u = sk_skeleton_units_per_meter_get_f(skeleton);
    // The first number of an object call is its scale. Dividing by the units per metre takes it on
    // from skeleton units to metres.
    EXPECT_NEAR(first_call(r, "object_3d_submit_f")->numbers[0], 1.0 / 16384.0 / u, 1e-12);
    // Joints after the root move by their offsets (2048 units = 1/8).
    int offsets = 0;
    for (const auto& c : r.calls)
        if (c.name == "translate_f" && std::fabs(c.numbers[1] - 0.125) < 1e-6) ++offsets;
    // Two out of three joints: the root has a zero offset and does not match 0.125.
    EXPECT_EQ(offsets, 2);
    dt_data_dispose(skeleton);
}

TEST_F(Submitters, ASelectionOfThreeJointsGetsOneBoundingBoxOnTheFirst)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(4);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = jts_joint_selection_create_f(skeleton);
    // Joint 0 stays unselected, so a box on the root would show that the submitter ignored the
    // selection and took the first joint drawn.
    for (int16_t j : {1, 2, 3}) jts_joint_selection_set(selection, j, 1);
    recording_renderer r;
    sksb_skeleton_submit_class sub(&r, skeleton);
    sub.selection_set(selection);
    ASSERT_TRUE(sub.submit_f());
    EXPECT_EQ(r.count("bounding_box_submit_f"), 1);
    // It belongs to joint 1, the first selected in drawing order.
    int32_t current = -1;
    // Stopping at the first box leaves in current the id that was in force when it was drawn. No
    // figure id was set here and the id comes out as plain 1, so the figure part is 0.
    for (const auto& c : r.calls) {
        if (c.name == "id_set") current = int32_t(c.numbers[0]);
        if (c.name == "bounding_box_submit_f") break;
    }
    EXPECT_EQ(current, 1);
    // A second pass of the same submitter draws none: the selection was used up.
    r.clear();
    ASSERT_TRUE(sub.submit_f());
    EXPECT_EQ(r.count("bounding_box_submit_f"), 0);
    jts_joint_selection_dispose(selection);
    dt_data_dispose(skeleton);
}

// The figure's turn is the dancer's own angle plus, for a creator other than MALE, the model's
// rotate_y. The four rows cross both creators with a dancer turn of 0 and 90 degrees.
TEST_F(Submitters, OnlyAModelNotMadeByMaleIsTurnedByItsModelRotation)
{
    struct row {
        int32_t creator;
        float turn;
        double w, y;
    };
    // rotate_y 90: a quarter turn is (cos 45, sin 45) about y; with the dancer's own 90
    // on top, a half turn (0, 1).
    const int32_t male = int32_t(fourcc("MALE")), other = int32_t(fourcc("Othr"));
    const row rows[] = {{male, 0.0f, 1.0, 0.0},
                        {male, 90.0f, 0.70710678, 0.70710678},
                        {other, 0.0f, 0.70710678, 0.70710678},
                        {other, 90.0f, 0.0, 1.0}};
    for (const row& w : rows) {
        SCOPED_TRACE(std::to_string(w.creator == male) + " " + std::to_string(w.turn));
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(2);
        sk_skeleton_model_creator_set(skeleton, w.creator);
        // Both creators get the same 90 degrees, so any difference between the rows comes from the
        // creator alone.
        sk_skeleton_rotate_y_set(skeleton, 90.0f);
        recording_renderer r;
        sksb_skeleton_submit_class sub(&r, skeleton);
        sub.turn_angle_set(w.turn);
        ASSERT_TRUE(sub.submit_f());
        // The figure's transform is recorded before those of the joints, so the first quaternion
        // is the turn of the whole figure.
        const auto* q = first_call(r, "quaternion_transform_f");
        ASSERT_NE(q, nullptr);
        // The numbers are w, x, y, z. Signs are dropped because q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(q->numbers[0]), w.w, 1e-5);
        EXPECT_NEAR(std::fabs(q->numbers[2]), w.y, 1e-5);
        // The one-joint form turns by the model too, or not.
        r.clear();
        // Drawn alone, a joint takes the model's rotation but not the dancer's turn: for MALE no
        // quaternion is recorded even in the row with a turn of 90.
        ASSERT_TRUE(sub.joint_submit_f(int16_t(1)));
        const auto* alone = first_call(r, "quaternion_transform_f");
        EXPECT_EQ(alone != nullptr, w.creator != male);
        dt_data_dispose(skeleton);
    }
}

TEST_F(Submitters, NothingIsDrawnWithoutRenderer)
{
    // A null renderer is accepted by the constructors and refused on submit; the whole figure, the
    // single joint and the skin each answer false.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(2);
    sksb_skeleton_submit_class none(nullptr, skeleton);
    EXPECT_FALSE(none.submit_f());
    EXPECT_FALSE(none.joint_submit_f(int16_t(0)));
    sgsb_skeleton_geometry_submit_class no_skin(nullptr, skeleton);
    EXPECT_FALSE(no_skin.submit_f());
    dt_data_dispose(skeleton);
}

TEST_F(Submitters, TheJointsDisplayAndAnInterruptedRedrawLeaveJointsOut)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(3);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** display = jts_joint_selection_create_f(skeleton);
    // Only joint 1 is on display; joints 0 and 2 are to be left out.
    jts_joint_selection_set(display, 1, 1);
    {
        recording_renderer r;
        sksb_skeleton_submit_class sub(&r, skeleton);
        sub.joints_display_set(display);
        ASSERT_TRUE(sub.submit_f());
        EXPECT_EQ(r.count("object_3d_submit_f"), 1);
        // A joint left out still has its id set, three ids against one object: the walk goes
        // through the whole chain and skips only the drawing.
        EXPECT_EQ(r.count("id_set"), 3);
    }
    {
        // From here on the redraw counts as interrupted at every check, the very first one
        // included.
        vw_view_window_interupt_redraw_function_set([]() -> uint8_t { return 1; });
        recording_renderer r;
        sksb_skeleton_submit_class sub(&r, skeleton);
        // An interrupted whole figure still returns true, whereas the single joint further down
        // returns false. Callers cannot tell from submit_f alone that joints are missing.
        ASSERT_TRUE(sub.submit_f());
        EXPECT_EQ(r.count("object_3d_submit_f"), 0);
        EXPECT_EQ(r.count("group_begin_f"), r.count("group_end_f"));
        // Without this the balance above would also hold for 0 begins and 0 ends; the figure's
        // group must really have been opened and closed.
        EXPECT_GT(r.count("group_end_f"), 0);
        EXPECT_FALSE(sub.joint_submit_f(int16_t(0)));
        // The interrupt function is global, so it is cleared as soon as this part is done.
        vw_view_window_interupt_redraw_clear();
    }
    jts_joint_selection_dispose(display);
    dt_data_dispose(skeleton);
}

TEST_F(Submitters, APathDrawsASquareAtEachLocationKeyAndLinesBetweenThem)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, boxes_chain(2));
    ASSERT_NE(dancer, nullptr);
    struct key {
        int32_t frame;
        float x, z;
    };
    // The path runs over the floor, so a key has x and z only.
    const std::vector<key> keys = {{0, 1.0f, 2.0f}, {10, -1.0f, 0.5f}, {20, 3.0f, -2.0f}};
    for (size_t n : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(n);
        // The second round sets frame 0 again on the same dancer. Three squares are then expected,
        // not four, so a key set twice at one frame must replace the first and not add to it.
        for (size_t k = 0; k < n; ++k) drf_dancer_frame_location_set(dancer, keys[k].frame, keys[k].x, keys[k].z, 1);
        recording_renderer r;
        fsb_figure_submit_class sub(&r, dancer);
        sub.show_paths_flag_set(1);
        sub.current_frame_change_e(0.0);
        ASSERT_TRUE(sub.figure_path_submit_f());
        EXPECT_EQ(r.count("polygon_submit_f"), int(n));
        // n keys are joined by n - 1 lines: a single key gives one square and no line, three keys
        // give three squares and two lines.
        EXPECT_EQ(r.count("line_submit_f"), int(n) - 1);
        size_t line = 0;
        for (const auto& c : r.calls) {
            if (c.name == "polygon_submit_f") {
                EXPECT_EQ(c.numbers[0], 5);
            }
            if (c.name != "line_submit_f") continue;
            EXPECT_FLOAT_EQ(float(c.numbers[0]), keys[line].x);
            EXPECT_FLOAT_EQ(float(c.numbers[2]), keys[line].z);
            EXPECT_FLOAT_EQ(float(c.numbers[3]), keys[line + 1].x);
            EXPECT_FLOAT_EQ(float(c.numbers[5]), keys[line + 1].z);
            ++line;
        }
        // Without the flag there is no path at all.
        r.clear();
        sub.show_paths_flag_set(0);
        // Having nothing to draw is not a failure: the result stays true with the flag off.
        EXPECT_TRUE(sub.figure_path_submit_f());
        EXPECT_EQ(r.count("polygon_submit_f"), 0);
    }
}

// Place and turn are interpolated between the keys at frames 0 and 10. Frame 5 lies halfway, so x
// = 2 / 2 = 1, z = -4 / 2 = -2 and the turn is 90 / 2 = 45 degrees.
TEST_F(Submitters, AFigureTakesItsPlaceAndTurnFromTheDancerAtTheFrame)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, boxes_chain(2));
    ASSERT_NE(dancer, nullptr);
    dr_dancer_pin_to_floor_set(dancer, false);
    drf_dancer_frame_location_set(dancer, 0, 0.0f, 0.0f, 1);
    drf_dancer_frame_location_set(dancer, 10, 2.0f, -4.0f, 1);
    drf_dancer_frame_turn_set(dancer, 0, 0.0f, 1);
    drf_dancer_frame_turn_set(dancer, 10, 90.0f, 1);
    recording_renderer r;
    fsb_figure_submit_class sub(&r, dancer);
    // The figure's place and turn are worked out for this frame, so it has to be given before
    // submit_f.
    sub.current_frame_change_e(5.0);
    ASSERT_TRUE(sub.submit_f());
    const auto* place = first_call(r, "translate_f");
    ASSERT_NE(place, nullptr);
    EXPECT_NEAR(place->numbers[0], 1.0, 1e-4);
    EXPECT_NEAR(place->numbers[2], -2.0, 1e-4);
    // Halfway to a quarter turn about y: 45 degrees.
    const auto* turn = first_call(r, "quaternion_transform_f");
    ASSERT_NE(turn, nullptr);
    // A quaternion holds half the angle: 45 degrees becomes 22.5, or pi / 8, with w about 0.924
    // and y about 0.383.
    EXPECT_NEAR(std::fabs(turn->numbers[0]), std::cos(M_PI / 8), 1e-4);
    EXPECT_NEAR(std::fabs(turn->numbers[2]), std::sin(M_PI / 8), 1e-4);
    // The root is joint 0, so the first id is the dancer's id times 32000 with nothing added.
    EXPECT_EQ(first_call(r, "id_set")->numbers[0], double(dr_dancer_id_get_f(dancer)) * 32000);
}

namespace {

// A stage whose floor figure is a dancer of four marked box joints, read through hooks
// as the stage would install them.
struct test_stage {
    // The hooks capture nothing and read these statics when called, so a test can change figure,
    // pattern or colour between frames without installing again.
    static DT_DATA_HEADER_TYPE_STRUCT** figure;
    static int8_t pattern;
    static gm_color_type colour;
    static void install()
    {
        // Both figure hooks ignore the floor they are asked about and return the same figure,
        // whichever dance it belongs to.
        ssb_stage_floor_hooks.figure_get_or_create = [](DT_DATA_HEADER_TYPE_STRUCT**) { return figure; };
        ssb_stage_floor_hooks.figure_get = [](DT_DATA_HEADER_TYPE_STRUCT**) { return figure; };
        ssb_stage_floor_hooks.background_color_get = [](DT_DATA_HEADER_TYPE_STRUCT**, gm_color_type* c) {
            *c = colour;
            return true;
        };
        ssb_stage_floor_hooks.pattern_get = [](DT_DATA_HEADER_TYPE_STRUCT**) { return pattern; };
    }
};
DT_DATA_HEADER_TYPE_STRUCT** test_stage::figure = nullptr;
int8_t test_stage::pattern = 0;
gm_color_type test_stage::colour = {0, 0, 0, 0};

void texture_joint(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    // This fetches the attributes array without creating it, so the dancer must already have one:
    // from mark_joints, or from a get-or-create call as in the moving pictures test.
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_f(dancer);
    ASSERT_NE(array, nullptr);
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_NE(pixmap, nullptr);
    ASSERT_TRUE(jot_texture_create_and_add_f(array, pixmap, joint));
    // Reads the picture back through the joint's attribute group, so a texture that was not really
    // attached fails here and not later as a puzzling drawing result.
    ASSERT_NE(jot_joint_texture_pixmap_get_f(jat_attrib_group_get_f(array, joint)), nullptr);
}

} // namespace

// Adds a marked floor figure to the fixture, served through the hooks. Its four joints stand for
// the parts of a stage, and marked_objects tells which of them were drawn.
class StageSubmitters : public Submitters {
protected:
    void SetUp() override
    {
        // The base set-up empties the hooks, so installing them has to come after it.
        Submitters::SetUp();
        figure_ = dr_dancer_create_f(int32_t(fourcc("STAH")), 'S', boxes_chain(4));
        ASSERT_NE(figure_, nullptr);
        dr_dancer_pin_to_floor_set(figure_, false);
        mark_joints(figure_, 4);
        test_stage::figure = figure_;
        test_stage::pattern = 0;
        // Channels run to 65535. The fourth value is 0 here, yet the tests expect an opaque
        // background, so it must not end up as the alpha.
        test_stage::colour = {65535, 32768, 0, 0};
        test_stage::install();
    }
    void TearDown() override
    {
        // The figure is disposed of and the static pointer cleared before the base tear-down, so
        // no hook can hand out a dead handle.
        dt_data_dispose(figure_);
        test_stage::figure = nullptr;
        Submitters::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** figure_ = nullptr;
};

TEST_F(StageSubmitters, SettingsPatternAndTexturesChooseWhatTheStageDraws)
{
    struct row {
        bool settings;  // both settings records present
        bool stage, background, textures;
        int8_t pattern;
        bool floor_texture, background_texture;
        std::vector<int> drawn;
    };
    // Joint 3 is the background sphere and comes first; it needs the background setting, the
    // textures setting and a picture of its own. Joint 0 is the plain floor, joints 1 and 2 the
    // pattern. Pattern 2 draws {1, 2}, but a floor texture overrides it and gives {0}. Without
    // settings records everything counts as on, hence {3, 0} in the first row.
    const row rows[] = {
        {false, true, true, true, 0, false, true, {3, 0}},
        {true, false, false, true, 2, false, true, {}},  // both off: nothing, colour still set
        {true, true, true, false, 0, false, true, {0}},  // textures off: no sphere
        {true, true, true, true, 2, false, false, {1, 2}},
        {true, true, true, true, 2, true, false, {0}},
        {true, false, true, true, 0, false, true, {3}},
    };
    for (const row& w : rows) {
        // The index of the row within the table, shown when a check fails.
        SCOPED_TRACE(&w - rows);
        // Textures stay on a figure once added, so each row starts with a fresh one; reusing it
        // would carry a floor picture into the next row.
        DT_DATA_HEADER_TYPE_STRUCT** figure = dr_dancer_create_f(int32_t(fourcc("STAH")), 'S', boxes_chain(4));
        dr_dancer_pin_to_floor_set(figure, false);
        mark_joints(figure, 4);
        if (w.floor_texture) texture_joint(figure, 0);
        if (w.background_texture) texture_joint(figure, 3);
        // The submitter is handed this same figure directly, and the hooks must agree with it.
        test_stage::figure = figure;
        test_stage::pattern = w.pattern;
        const int32_t doc = new_dance();
        // A null settings directory is a valid argument and stands for no settings at all, as the
        // first row needs.
        DT_DATA_DIRECTORY_TYPE_STRUCT** settings = nullptr;
        if (w.settings) {
            settings = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
            ASSERT_NE(settings, nullptr);
            ASSERT_TRUE(rst_render_props_hndl_set_f(nullptr, doc, 0, w.stage, w.background));
            ASSERT_TRUE(rst_render_attributes_set_f(nullptr, doc, 0, w.textures, 1, 1, 0, 2));
        }
        DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(doc);
        ASSERT_NE(floor, nullptr);
        recording_renderer r;
        ssb_stage_submit_class stage(&r, floor, figure, settings);
        EXPECT_TRUE(stage.submit_f());
        // The order counts as well: the sphere is compared as drawn before the floor.
        EXPECT_EQ(marked_objects(r), w.drawn);
        const auto* colour = first_call(r, "color_background_set");
        ASSERT_NE(colour, nullptr);
        // A channel is divided by 65535, so 32768 becomes about 0.50001. The comparison is exact,
        // so the expected value has to be computed in float too. The colour is checked in every
        // row, even when nothing is drawn.
        EXPECT_EQ(colour->numbers, (std::vector<double>{1.0, 32768 / 65535.0f, 0.0, 1.0}));
        dt_data_dispose(figure);
    }
}

// After each pass the renderer's stop status decides: 2 asks for another pass, 0 ends the frame
// with success, 1 ends it with failure. So {2, 2, 0} makes three passes and returns true, and {1}
// makes one and returns false.
TEST_F(StageSubmitters, AFrameRepeatsItsPassWhileTheRendererAsks)
{
    const int32_t doc = new_dance();
    for (int i = 0; i < 2; ++i) ASSERT_NE(dn_dancer_add_f(doc, boxes_chain(2)), nullptr);
    struct row {
        std::deque<int32_t> stops;
        bool interrupted;
        int passes;
        bool result;
    };
    const row rows[] = {{{2, 2, 0}, false, 3, true}, {{0}, false, 1, true}, {{1}, false, 1, false},
                        // An interrupted pass draws no dancer, no floor, and is not repeated.
                        {{2, 0}, true, 1, false}};
    for (const row& w : rows) {
        SCOPED_TRACE(&w - rows);
        recording_renderer r;
        r.stop_statuses = w.stops;
        if (w.interrupted) vw_view_window_interupt_redraw_function_set([]() -> uint8_t { return 1; });
        // A null display puts no limit on the dancers, so both are drawn.
        asb_animation_submit_class frame(&r, doc, nullptr, nullptr);
        EXPECT_EQ(frame.submit_f(), w.result);
        // Cleared inside the loop, so an interrupted row cannot affect a row added after it.
        vw_view_window_interupt_redraw_clear();
        // Rendering starts once for the frame, however many passes follow; only the stop is
        // repeated.
        EXPECT_EQ(r.count("rendering_start_f"), 1);
        EXPECT_EQ(r.count("rendering_stop_f"), w.passes);
        // Each pass: two dancers of two joints, then the plain floor (the background has
        // no picture, so no sphere).
        const int per_pass = w.interrupted ? 0 : 5;
        // With statuses {2, 2, 0} that is 5 * 3 = 15 objects; in the interrupted row it is 0.
        EXPECT_EQ(r.count("object_3d_submit_f"), per_pass * w.passes);
        EXPECT_EQ(r.count("group_begin_f"), r.count("group_end_f"));
        // The colour is set before the pass, from the floor, opaque.
        EXPECT_EQ(r.calls[0].name, "color_background_set");
        EXPECT_EQ(r.calls[0].numbers[3], 1.0);
    }
}

TEST_F(StageSubmitters, AFrameSkipsDancersOutsideTheDisplayAndBoxesTheSelectedOnce)
{
    const int32_t doc = new_dance();
    for (int i = 0; i < 3; ++i) ASSERT_NE(dn_dancer_add_f(doc, boxes_chain(3)), nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** display = dn_dance_selection_create_f();
    // Functions ending in _e return an error, so false means success. Set puts dancer 0 into the
    // selection and insert adds dancer 2, which leaves dancer 1 out.
    ASSERT_FALSE(dn_dance_selection_set_e(display, 0, 0, 0));
    ASSERT_FALSE(dn_dance_selection_insert_e(display, 2, 0, 0));
    DS_DANCE_SELECTION_TYPE_STRUCT** selected = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_set_e(selected, 2, 0, 0));
    // A joint selection is made for one skeleton, here that of dancer 2, the dancer selected
    // above.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints =
        jts_joint_selection_create_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(doc, 2)));
    for (int16_t j : {0, 1, 2}) jts_joint_selection_set(joints, j, 1);
    recording_renderer r;
    // Status 2 and then 0 gives two passes, enough to see whether the box comes back in the
    // repeat.
    r.stop_statuses = {2, 0};
    asb_animation_submit_class frame(&r, doc, display, nullptr);
    frame.selection_set(selected, joints);
    EXPECT_TRUE(frame.submit_f());
    std::vector<double> figures;
    // Dividing by 32000 and rounding down leaves the figure: 64002 / 32000 is just over 2, so 2.
    for (double id : ids_set(r)) figures.push_back(std::floor(id / 32000));
    // Two passes of two dancers with three joints make twelve ids. The list has no others, so the
    // stage's own parts set no pick id.
    EXPECT_EQ(figures, (std::vector<double>{0, 0, 0, 2, 2, 2, 0, 0, 0, 2, 2, 2}));
    // One bounding box in the first pass, on dancer 2's first joint; none when repeated.
    EXPECT_EQ(r.count("bounding_box_submit_f"), 1);
    dn_dance_selection_dispose(display);
    dn_dance_selection_dispose(selected);
    jts_joint_selection_dispose(joints);
}

// Uses the plain fixture on purpose: its hooks are empty, so there is no floor figure.
TEST_F(Submitters, AFrameOfADanceWithoutFloorFigureDrawsTheDancersAlone)
{
    // Nothing tells the submitter about the floor's figure: no sphere, no floor.
    const int32_t doc = new_dance();
    ASSERT_NE(dn_dancer_add_f(doc, boxes_chain(2)), nullptr);
    recording_renderer r;
    asb_animation_submit_class frame(&r, doc);
    EXPECT_TRUE(frame.submit_f());
    // Just the dancer's two joints; with a floor it would be three.
    EXPECT_EQ(r.count("object_3d_submit_f"), 2);
    EXPECT_EQ(frame.figure_count_get_f(), 1);
}

namespace {

// Two triangles of one skin mesh on joint 0 of a two-joint chain; layer 0's material map
// gives the faces materials 0 and 1. With `groups`, the map's data array holds one
// attribute group per material, group m coloured (m + 1) / 4 in red.
DT_DATA_DIRECTORY_TYPE_STRUCT** skinned(bool map, bool groups)
{
    // The geometry and map types and the skin hooks are set up here and not in the fixture, so
    // only the skin tests depend on them.
    gmt_geometry_types_register();
    map_mapped_array_types_register();
    ifs_skin_hooks_install();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(2);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = gmt_geometry_mesh_create_f("Skin");
    EXPECT_NE(mesh, nullptr);
    // A square with sides of 0.1, cut along the diagonal from point 0 to point 2; the two
    // triangles share those points.
    COORD3 points[4] = {{0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0.1f, 0}, {0, 0.1f, 0}};
    int32_t first[3] = {0, 1, 2}, second[3] = {0, 2, 3};
    pob_part_face_type faces[2] = {{3, first}, {3, second}};
    pob_indexed_face_set_type set{};
    set.num_faces = 2;
    set.faces = faces;
    set.num_points = 4;
    set.points = points;
    EXPECT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, &set));
    if (map) {
        // Mapped by polygon with an index reference: entry i of the map names the material of face
        // i, so face 0 takes group 0 and face 1 group 1.
        DT_DATA_DIRECTORY_TYPE_STRUCT** materials =
            map_mapped_array_hnld_create_f(GMT_DATA_KIND_MATERIAL_MAP, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
        map_mapped_array_index_append_f(materials, 0);
        map_mapped_array_index_append_f(materials, 1);
        if (groups) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** data = dt_data_directory_create_f(JAT_DATA_KIND_ATTRIB_ARRAY);
            for (int m = 0; m < 2; ++m) {
                // Reds of 0.25 and 0.5 differ from each other and from the -1 that diffuse_reds
                // starts with, so a mesh drawn with the wrong material stands out.
                const colour4f diffuse{(m + 1) / 4.0f, 0.0f, 0.0f, 1.0f};
                EXPECT_TRUE(jom_joint_material_colors_set_f(jat_attrib_group_get_or_create_f(data, m), &diffuse,
                                                            nullptr, nullptr, nullptr));
            }
            EXPECT_TRUE(map_mapped_array_data_array_set_f(materials, data));
        }
        // Without the groups the map still goes in, with indices that refer to no data.
        EXPECT_TRUE(gmt_geometry_data_add_to_layer_f(mesh, 0, materials));
    }
    EXPECT_TRUE(skg_skeleton_geometry_add_f(skeleton, 0, mesh));
    return skeleton;
}

// Gives the diffuse red in force at each face set drawn; -1 means that a mesh was drawn before any
// diffuse colour was set.
std::vector<double> diffuse_reds(const recording_renderer& r)
{
    std::vector<double> reds;
    double last = -1;
    for (const auto& c : r.calls) {
        if (c.name == "color_diffuse_set") last = c.numbers[0];
        if (c.name == "indexed_face_set_submit_f") reds.push_back(last);
    }
    return reds;
}

} // namespace

TEST_F(Submitters, SkinMeshesAreCutByMaterialAndDrawnBeforeTheJoints)
{
    struct row {
        bool map, groups;
        std::vector<double> reds;  // one per mesh drawn, its diffuse red
        int objects;               // joints' part objects drawn
    };
    // Without a data array the layer has no materials; without groups nothing is drawn.
    // A skin that drew leaves its joint's part object out; one that drew nothing does not.
    for (const row& w : {row{true, true, {0.25, 0.5}, 1}, row{true, false, {}, 2}, row{false, false, {}, 2}}) {
        SCOPED_TRACE(std::to_string(w.map) + std::to_string(w.groups));
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skinned(w.map, w.groups);
        recording_renderer r;
        sksb_skeleton_submit_class sub(&r, skeleton);
        ASSERT_TRUE(sub.submit_f());
        EXPECT_EQ(diffuse_reds(r), w.reds);
        EXPECT_EQ(r.count("group_begin_f"), r.count("group_end_f"));
        // The skin's own group is closed before the first joint's object.
        size_t skin_end = 0, first_object = 0;
        // Index 0 doubles as not found yet, which works because the first call of a pass opens a
        // group and is neither of the two searched for.
        for (size_t i = 0; i < r.calls.size(); ++i) {
            if (!skin_end && r.calls[i].name == "group_end_f") skin_end = i;
            if (!first_object && r.calls[i].name == "object_3d_submit_f") first_object = i;
        }
        // This is checked for the rows without a drawn skin as well, so the skin's group must open
        // and close before the joints there too.
        EXPECT_LT(skin_end, first_object);
        EXPECT_EQ(r.count("object_3d_submit_f"), w.objects);
        dt_data_dispose(skeleton);
    }
}

// A finished skeleton's joints hold the parts cut from its skin, lying where the skin is:
// a frame shows the skin alone, and a pick pass the parts alone, each under its joint's id.
TEST_F(Submitters, AFrameDrawsTheSkinAndAPickPassThePartsCutFromIt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skinned(true, true);
    ASSERT_TRUE(skg_seleton_geometry_list_part_objects_add_f(skeleton));
    for (bool picking : {false, true}) {
        SCOPED_TRACE(picking ? "pick pass" : "frame");
        recording_renderer r;
        sksb_skeleton_submit_class sub(&r, skeleton);
        sub.id_set(3);
        // Both passes use the same skeleton and figure id; this flag is the only difference
        // between them.
        sub.pick_pass_set(picking);
        ASSERT_TRUE(sub.submit_f());
        EXPECT_EQ(r.count("indexed_face_set_submit_f"), picking ? 0 : 2) << "the skin, one mesh per material";
        std::vector<double> ids;
        double id = -1;
        for (const auto& c : r.calls) {
            if (c.name == "id_set") id = c.numbers[0];
            if (c.name == "object_3d_submit_f") ids.push_back(id);
        }
        const std::vector<double> joint_1 {double(figure_selection_encode(3, 1))};
        const std::vector<double> both {double(figure_selection_encode(3, 0)), joint_1[0]};
        // Figure 3 gives ids 96000 and 96001. A frame shows only 96001, because joint 0 is covered
        // by its skin; a pick pass needs both, since without the skin joint 0 could not be hit.
        EXPECT_EQ(ids, picking ? both : joint_1);
        EXPECT_EQ(r.count("group_begin_f"), r.count("group_end_f"));
    }
    // Outside a frame, one joint's object is drawn alone as always, skin or not.
    recording_renderer again;
    // No pick pass is set on this submitter, so it draws as for a frame: the skin, and joint 1's
    // object alone.
    sksb_skeleton_submit_class sub(&again, skeleton);
    ASSERT_TRUE(sub.submit_f());
    ASSERT_EQ(again.count("object_3d_submit_f"), 1);
    // Joint 0 was left out of the pass just drawn, but asking for it by number draws it and raises
    // the count from 1 to 2.
    EXPECT_TRUE(sub.joint_submit_f(int16_t(0)));
    EXPECT_EQ(again.count("object_3d_submit_f"), 2);
    dt_data_dispose(skeleton);
}

TEST_F(Submitters, TheSkinTurnsWithTheDancerButNotWithTheModel)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skinned(true, true);
    // A creator other than MALE with 90 degrees is the case in which the joints would be turned,
    // so a skin that wrongly followed the model would show it.
    sk_skeleton_model_creator_set(skeleton, int32_t(fourcc("Othr")));
    sk_skeleton_rotate_y_set(skeleton, 90.0f);
    recording_renderer r;
    sgsb_skeleton_geometry_submit_class skin(&r, skeleton);
    ASSERT_TRUE(skin.submit_f());
    const auto* q = first_call(r, "quaternion_transform_f");
    ASSERT_NE(q, nullptr);
    // w = 1 is the identity. The sign is kept here, unlike in the tests that take the absolute
    // value.
    EXPECT_NEAR(q->numbers[0], 1.0, 1e-6) << "no turn at all: the model's 90 degrees are the joints'";
    // A skeleton without skin meshes: nothing, and false.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = boxes_chain(2);
    recording_renderer none;
    sgsb_skeleton_geometry_submit_class no_skin(&none, bare);
    // Without meshes the submitter returns before it records anything, not even an empty group.
    EXPECT_FALSE(no_skin.submit_f());
    EXPECT_TRUE(none.calls.empty());
    // An interrupted redraw stops at the first layer; the group is still closed.
    vw_view_window_interupt_redraw_function_set([]() -> uint8_t { return 1; });
    recording_renderer cut;
    sgsb_skeleton_geometry_submit_class interrupted(&cut, skeleton);
    // Interrupted is not the same as having no skin: the result is true, although no mesh was
    // drawn.
    EXPECT_TRUE(interrupted.submit_f());
    vw_view_window_interupt_redraw_clear();
    EXPECT_EQ(cut.count("indexed_face_set_submit_f"), 0);
    EXPECT_EQ(cut.count("group_begin_f"), 1);
    EXPECT_EQ(cut.count("group_end_f"), 1);
    dt_data_dispose(bare);
    dt_data_dispose(skeleton);
}

namespace {

int g_frame_sets = 0;
bool movie_frame_set(pix_pixmap_hndl, int32_t, int32_t)
{
    ++g_frame_sets;
    return true;
}

} // namespace

TEST_F(StageSubmitters, MovingPicturesAdvanceOnlyOnTexturedJointsAndBumpTheirStamp)
{
    const int32_t doc = new_dance();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, boxes_chain(3));
    ASSERT_NE(dancer, nullptr);
    // A new dancer may have no attributes array yet, and texture_joint does not make one.
    ASSERT_NE(jat_attributes_array_get_or_create_f(dancer), nullptr);
    texture_joint(dancer, 2);
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_f(dancer);
    jot_joint_texture_hndl texture = jot_joint_texture_get_f(jat_attrib_group_get_f(array, 2));
    ASSERT_NE(texture, nullptr);
    // Taken after the texture was added, so only the updates below can account for a change.
    const int32_t before = (*texture)->changed_stamp;
    g_frame_sets = 0;
    // Without the movie layer no picture changes.
    drt_pixmap_frame_set_hook = nullptr;
    drt_dancer_textures_update(dancer, 3, 1800, false, false, nullptr);
    EXPECT_EQ((*texture)->changed_stamp, before);
    drt_pixmap_frame_set_hook = movie_frame_set;
    // The same call as before, now with a hook. Joints 0 and 1 have no texture and are passed
    // over, so the hook runs once and the stamp rises by exactly one.
    drt_dancer_textures_update(dancer, 3, 1800, false, false, nullptr);
    EXPECT_EQ(g_frame_sets, 1) << "one textured joint";
    EXPECT_EQ((*texture)->changed_stamp, before + 1);
    // The dance's search finds no picture of a file no joint shows.
    FM_FILE_IDENTIFIER_TYPE nowhere{};
    EXPECT_EQ(drt_document_pixmap_search_f(doc, figure_, &nowhere), nullptr);
    // A null dancer is allowed in the search and finds nothing.
    EXPECT_EQ(drt_dancer_pixmap_search_f(nullptr, &nowhere), nullptr);
    // The fixtures above do not reset this hook, so the test has to remove it itself.
    drt_pixmap_frame_set_hook = nullptr;
}

TEST_F(Submitters, AFigureWithoutDefaultHeightIsDrawnAtItsUnitizedSize)
{
    // Scaling by height / default height would divide by nothing.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxes_chain(2);
    // boxes_chain has already calculated a height, so the zero has to be written over it
    // afterwards.
    sk_skeleton_info_ptr_get_f(skeleton)->reset_height = 0.0f;
    recording_renderer r;
    sksb_skeleton_submit_class sub(&r, skeleton);
    // A real height is asked for on purpose: 1.7 / 0 would be infinite and would spoil the scale.
    sub.height_set(1.7f);
    sub.pin_to_floor_set(0);
    ASSERT_TRUE(sub.submit_f());
    const auto* scale = first_call(r, "scale_f");
    ASSERT_NE(scale, nullptr);
    const double unitized = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    // Every component of the scale must equal the unitizing factor alone, which shows that the 1.7
    // was left out on all axes.
    for (double factor : scale->numbers) {
        EXPECT_TRUE(std::isfinite(factor));
        EXPECT_NEAR(factor, unitized, 1e-6);
    }
    dt_data_dispose(skeleton);
}
