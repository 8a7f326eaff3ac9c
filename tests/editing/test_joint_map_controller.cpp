// The joint map editor's logic: the per-entry rotations from two poses, the twist and
// local axes they rest on, the working copy that Cancel throws away and OK writes back,
// and joint-map documents written to a file and searched again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dc_documents.h"
#include "dnd_dance_document.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "gen_geometry.h"
#include "jmw_joint_map_controller.h"
#include "jtm_test_maps.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "ski_skeleton_info.h"
#include "skj_joint_data.h"
#include "stage_fixture.h"
#include "tv_test_support.h"

using namespace jtm_test;

namespace {

using controller = jmw_joint_map_controller;

class JointMapController : public SkeletonTest {
protected:
    // The error count is global and outlives the fixture, so errors raised by one test would
    // otherwise be seen by the next.
    void TearDown() override { em_error_count_set(0); }
};

// q and -q are one rotation.
::testing::AssertionResult same_rotation(quaternion a, quaternion b, float tolerance)
{
    // d1 is the largest component difference between a and b, d2 the same between a and -b, and
    // the smaller one decides. For w = 1 against w = -1 with zero axes, d1 is 2 and d2 is 0, so
    // they match.
    const float d1 = std::max({std::fabs(a.w - b.w), std::fabs(a.axis.x - b.axis.x), std::fabs(a.axis.y - b.axis.y),
                               std::fabs(a.axis.z - b.axis.z)});
    const float d2 = std::max({std::fabs(a.w + b.w), std::fabs(a.axis.x + b.axis.x), std::fabs(a.axis.y + b.axis.y),
                               std::fabs(a.axis.z + b.axis.z)});
    // The tolerance applies to components, not to an angle, so length counts too: two quaternions
    // of different length fail even if they turn alike. Callers normalize first where length may
    // have drifted. A tolerance of 0 asks for exact equality up to the common sign.
    if (std::min(d1, d2) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w << ", " << a.axis.x << ", " << a.axis.y << ", " << a.axis.z
                                         << ") vs (" << b.w << ", " << b.axis.x << ", " << b.axis.y << ", "
                                         << b.axis.z << ")";
}

::testing::AssertionResult same_vector(coord3 a, coord3 b, float tolerance)
{
    // A NaN component makes its comparison false and so fails the check.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The joint's figure-space rotation, made unit: poses hold fixed-point orientations, so
// products down a chain drift from unit length without turning any differently.
quaternion world(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint)
{
    quaternion q;
    sjv_joint_total_xfms_get(pose, joint, &q);
    qt_normalize(&q);
    return q;
}

void set_turn(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, float degrees, coord3 axis)
{
    // This sets the joint's own rotation, relative to its parent, and replaces what was there.
    // Calling it again for the same joint does not add up the turns.
    const uq_quaternion q = unit_turn(degrees, axis);
    sjv_joint_orientation_set(pose, joint, &q);
}

// The whole record tree of a map as its stored bytes.
std::string image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** handle = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(record, handle));
    // The handle is dereferenced only after the write, because growing it can move its block. The
    // explicit length keeps zero bytes, at which a plain C string would end.
    std::string bytes(*handle, size_t(mm_handle_size_get_f(handle)));
    mm_handle_dispose(handle);
    return bytes;
}

// A map as a file of version 3.9 holds it: only the 3.9 table.
JTM_JOINTS_MAPS_TYPE_STRUCT** map_3_9_only(const std::vector<JTM_JOINT_MAP_TYPE_STRUCT>& entries)
{
    // Built without a template, so the record has no current table; the 3.9 table added below is
    // its only one. Tests rely on this to see whether a conversion reached the map.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = dt_data_create_without_template_f(
        JTM_JOINTS_MAPS_TYPE, int32_t(sizeof(JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT)), DT_DATA_SLOT_SIZE,
        DT_ELEMENT_KIND_DATA_HNDL);
    reinterpret_cast<JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT*>(*map)->maps.dont_always_show_editor = 1;
    // The same 42 is passed when entries of this table are read back in
    // Version39EntriesAlignTheLocalFramesAndKeepAnOffset, so the two have to change together.
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_element_add_without_template_f(
        map, -1, JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE, DT_DATA_SMALL_HEADER_SIZE, 42, DT_ELEMENT_KIND_GENERIC);
    EXPECT_NE(table, nullptr);
    // Index -1 appends, so entries keep the order of the vector. Tests read them back by that
    // position.
    for (auto e : entries) EXPECT_FALSE(dt_data_element_insert_e(table, reinterpret_cast<const char*>(&e), -1));
    return map;
}

TEST_F(JointMapController, OneJointEntriesGiveTheDestinationPoseBackThroughTheMap)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(figure);
    SJV_JOINTS_VALUES_TYPE_STRUCT** destination = rest_pose(mover);
    // Two poses that have nothing to do with each other, root and chains included.
    set_turn(source, PELVIS, 25, {0, 1, 0});
    set_turn(source, SPINE, -15, {1, 0, 0.3f});
    set_turn(source, L_SHOULDER, 70, {0, 0, 1});
    set_turn(source, L_ELBOW, 40, {1, 1, 0});
    set_turn(destination, M_HIPS, -35, {0.2f, 1, 0});
    set_turn(destination, M_SPINE, 12, {0, 0, 1});
    set_turn(destination, M_L_COLLAR, -50, {1, 0, 0});
    set_turn(destination, M_L_FOREARM, 80, {0, 1, 1});
    set_turn(destination, M_CHEST, 20, {1, 0, 0});  // unmapped: keeps its value

    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    struct { int16_t dest, source; } rows[] = {
        {M_HIPS, PELVIS}, {M_SPINE, SPINE}, {M_L_COLLAR, L_SHOULDER}, {M_L_FOREARM, L_ELBOW}};
    // Start and end are the same joint on the source side, which makes each of these a one-joint
    // entry.
    for (auto r : rows) map_joint(map, r.dest, {r.source, r.source});
    // An unmapped entry keeps whatever rotations it has.
    const quaternion kept_xform = turn(33, {0, 1, 0}), kept_offset = turn(-12, {1, 0, 0});
    // M_HEAD has an entry although no source joint was given for it. Unmapped is a state of an
    // entry, not the lack of one, so the lookup by destination joint still succeeds.
    const int32_t unmapped = jtm_joint_map_dest_joint_start_joint_find_f(map, M_HEAD);
    ASSERT_GE(unmapped, 0);
    JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, unmapped);
    e.xform = kept_xform;
    e.offset = kept_offset;
    jtm_joint_map_entry_set(map, unmapped, &e);

    controller::joint_map_xforms_compute(map, source, destination);
    for (auto r : rows) {
        JTM_JOINT_MAP_TYPE_STRUCT entry = entry_at(map, jtm_joint_map_dest_joint_start_joint_find_f(map, r.dest));
        quaternion s = world(source, r.source), d = world(destination, r.dest), s_inverse, expected;
        qt_invert(&s_inverse, &s);
        // With S and D the figure-space rotations of source and destination joint, the xform is
        // S⁻¹·D, so S·xform gives D back. If both turned about one axis, S by 25 and D by -35
        // degrees, the xform would be a turn of -60.
        qt_multiply(&expected, &s_inverse, &d);
        quaternion xform = entry.xform;
        // Both sides are made unit because same_rotation compares components and would take a
        // difference in length for a difference in rotation.
        qt_normalize(&xform);
        qt_normalize(&expected);
        EXPECT_TRUE(same_rotation(xform, expected, 1e-5f)) << r.dest;
        // Checking w alone is enough for the identity: in a unit quaternion, w = 1 leaves nothing
        // for the axis part.
        EXPECT_EQ(+entry.offset.w, 1.0f) << "the offset is not the current table's business";
    }
    JTM_JOINT_MAP_TYPE_STRUCT after = entry_at(map, unmapped);
    EXPECT_TRUE(same_rotation(after.xform, kept_xform, 0.0f));
    EXPECT_TRUE(same_rotation(after.offset, kept_offset, 0.0f));

    // Applied to the source pose, the map puts every mapped joint back where it was.
    SJV_JOINTS_VALUES_TYPE_STRUCT** mapped = rest_pose(mover);
    // The map writes nothing to M_CHEST, so this pose is given the destination's chest turn by
    // hand before the map is applied.
    set_turn(mapped, M_CHEST, 20, {1, 0, 0});
    jtm_joints_values_map(map, source, mapped, nullptr);
    for (auto r : rows) EXPECT_TRUE(same_rotation(world(mapped, r.dest), world(destination, r.dest), 1e-4f)) << r.dest;

    for (auto* record : {source, destination, mapped}) sjv_joints_values_dispose(record);
    dt_data_dispose(map);
    dt_data_dispose(mover);
    dt_data_dispose(figure);
}

TEST_F(JointMapController, TwistAxisTakesTheSingleChildsOffsetElseTheReferenceAxis)
{
    struct Case {
        const char* what;
        std::vector<coord3> children;
        // Codes 0, 1 and 2 make the reference axis +x, +y and +z. The rows with a usable child
        // pick a code whose axis differs from the child's direction, so the two sources cannot be
        // mistaken for each other: (3, 4, 0) has length 5 and gives (0.6, 0.8, 0), not x.
        char axis_code;
        coord3 expected;
    } cases[] = {
        {"no child", {}, 2, {0, 0, 1}},
        {"one child, offset made unit", {{3, 4, 0}}, 0, {0.6f, 0.8f, 0}},
        {"one child pointing down", {{0, -0.4f, 0}}, 0, {0, -1, 0}},
        {"one child nearly on the joint", {{0, 0, 0.00005f}}, 1, {0, 1, 0}},
        {"one child just off the joint", {{0, 0, 0.0002f}}, 1, {0, 0, 1}},
        {"two children", {{0, 1, 0}, {1, 0, 0}}, 0, {1, 0, 0}},
    };
    // The two rows with a child close to the joint bracket the cutoff: at 0.00005 the offset is
    // too short to give a direction and the reference axis is used, at 0.0002 the offset is used.
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        const int16_t joint = add_joint(skeleton, -1, {0, 0, 0});
        for (coord3 offset : c.children) add_joint(skeleton, joint, offset);
        ASSERT_FALSE(skj_joint_axis_set_e(skeleton, joint, c.axis_code)) << c.what;
        coord3 reference;
        skj_joint_axis_reference_float_get(skeleton, joint, &reference);
        // No row expects 9s, so an axis that was left unwritten fails.
        coord3 axis{9, 9, 9};
        controller::getTwistAxis(skeleton, joint, &axis);
        EXPECT_TRUE(same_vector(axis, c.expected, 1e-6f)) << c.what;
        // With no child or several, the reference axis has to come through unchanged, hence the
        // tolerance of 0. The single child nearly on the joint also falls back to it, but that row
        // is covered by its expected value alone.
        if (c.children.size() != 1) EXPECT_TRUE(same_vector(axis, reference, 0.0f)) << c.what;
        dt_data_dispose(skeleton);
    }
}

TEST_F(JointMapController, LocalAxesTakeTheBackDirectionWithinFortyFiveDegreesOfUp)
{
    // A joint twisting about y (its one child lies along y), turned about z: its twist
    // axis leans away from the figure's up direction by the turn.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_chain(2);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = rest_pose(skeleton);
    struct Case {
        float degrees;
        // What counts is the angle between up and the line of the twist axis, in either direction.
        // At 135.1 degrees the axis points mostly down, 44.9 degrees from that line, so the back
        // direction is used again.
        bool from_back;  // the second axis comes from (0, 0, -1)
    } cases[] = {{0, true}, {30, true}, {44.9f, true}, {45.1f, false}, {60, false}, {90, false},
                 {134.9f, false}, {135.1f, true}, {180, true}, {-20, true}, {-100, false}};
    for (const Case& c : cases) {
        set_turn(pose, 0, c.degrees, {0, 0, 1});
        coord3 axes[3];
        controller::getJointLocalAxes(pose, 0, axes);
        // The twist axis is given in the joint's own space, where the child's offset does not
        // move, so it stays (0, 1, 0) for every turn.
        EXPECT_TRUE(same_vector(axes[0], {0, 1, 0}, 1e-6f)) << c.degrees;
        // The figure's up seen from the joint is (sin, cos, 0); its part across the twist
        // axis is x, signed like the sine.
        const float sine = std::sin(float(c.degrees * QT_DEGREES_TO_RADIANS));
        // At -100 degrees the sine is about -0.98, so the second axis is (-1, 0, 0). At 30 degrees
        // up is too near the twist axis and the second axis is (0, 0, -1).
        const coord3 expected = c.from_back ? coord3{0, 0, -1} : coord3{sine > 0 ? 1.0f : -1.0f, 0, 0};
        EXPECT_TRUE(same_vector(axes[1], expected, 1e-5f)) << c.degrees;
        coord3 third;
        // The third axis is the first crossed with the second, in that order. For 30 degrees, (0,
        // 1, 0) × (0, 0, -1) gives (-1, 0, 0); swapping the operands would flip the sign and make
        // the frame left-handed.
        vector_cross(&third, &axes[0], &axes[1]);
        EXPECT_TRUE(same_vector(axes[2], third, 1e-5f)) << c.degrees << ": right-handed";
    }
    sjv_joints_values_dispose(pose);
    dt_data_dispose(skeleton);
}

TEST_F(JointMapController, Version39EntriesAlignTheLocalFramesAndKeepAnOffset)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(figure);
    SJV_JOINTS_VALUES_TYPE_STRUCT** destination = rest_pose(mover);
    set_turn(source, L_SHOULDER, 30, {0, 0, 1});
    set_turn(source, L_ELBOW, 50, {1, 0, 0});
    set_turn(destination, M_L_FOREARM, -20, {0, 1, 0});
    set_turn(destination, M_SPINE, 10, {1, 0, 0});
    // The source head's parent is degenerate in this pose: no frame to align.
    const uq_quaternion zero = {0, {0, 0, 0}};
    // A zero quaternion is written directly, since set_turn always produces a unit rotation.
    // HEAD's own turn stays valid, which is why an offset can still be computed for it below.
    sjv_joint_orientation_set(source, NECK, &zero);
    set_turn(source, HEAD, 24, {0, 1, 0});
    set_turn(destination, M_HEAD, -18, {0, 0, 1});

    // A turn that no computation here should produce. Wherever it is found afterwards, the field
    // was left alone.
    const quaternion marker = turn(77, {1, 2, 3});
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_3_9_only({
        make_entry({L_ELBOW, L_ELBOW}, {M_L_FOREARM, M_L_FOREARM}, marker, marker),
        make_entry({HEAD, HEAD}, {M_HEAD, M_HEAD}, marker, marker),
        make_entry({-1, -1}, {M_NECK, M_NECK}, marker, marker),
    });
    // The conversion adds the current table and leaves the 3.9 table in place, so the compute step
    // below has both to deal with.
    ASSERT_TRUE(jtm_joint_map_convert_to_latest_f(map));
    // The current table's third entry gets the marker by hand, so that being left alone can be
    // checked there as well as in the 3.9 table.
    JTM_JOINT_MAP_TYPE_STRUCT unmapped = entry_at(map, 2);
    unmapped.xform = marker;
    jtm_joint_map_entry_set(map, 2, &unmapped);
    controller::joint_map_xforms_compute(map, source, destination);
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_field_hndl_get_f(map, JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE);
    ASSERT_NE(old, nullptr);
    JTM_JOINT_MAP_TYPE_STRUCT e[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dt_data_element_get_f(old, &e[i], i, 42));

    // Aligned: the xform turns the source frame onto the destination frame.
    coord3 a[3], b[3];
    // Each frame is in its own joint's space and depends on the pose, because the second axis is
    // chosen from the figure's directions as seen by the turned joint.
    controller::getJointLocalAxes(source, L_ELBOW, a);
    controller::getJointLocalAxes(destination, M_L_FOREARM, b);
    quaternion x = e[0].xform;
    for (int k = 0; k < 3; ++k) {
        coord3 turned;
        qt_xform(&x, &turned, 1, &a[k]);
        EXPECT_TRUE(same_vector(turned, b[k], 1e-4f)) << k;
    }
    // Offset = G⁻¹·H, G the source's own rotation conjugated by the xform.
    auto local = [](SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint) {
        quaternion q;
        sjv_joint_orientation_float_get(pose, joint, &q);
        return q;
    };
    // G = xf·g·xf⁻¹ carries the source's rotation over to the destination's frame, and G⁻¹·h is
    // what is then still missing, so G·offset = h. With the identity as xf, G is simply g. The
    // parameter g is a copy and is reused to hold G.
    auto expected_offset = [&](quaternion xf, quaternion g, quaternion h) {
        quaternion t, inv, out;
        qt_multiply(&t, &xf, &g);
        qt_invert(&inv, &xf);
        qt_multiply(&g, &t, &inv);
        qt_invert(&inv, &g);
        qt_multiply(&out, &inv, &h);
        return out;
    };
    // The offset is checked against the xform that was actually stored. An error in the xform
    // itself is caught by the axis comparison above, not here.
    EXPECT_TRUE(same_rotation(e[0].offset,
                              expected_offset(x, local(source, L_ELBOW), local(destination, M_L_FOREARM)), 1e-4f));

    // Not alignable: the identity, and still an offset from the two joints' rotations.
    EXPECT_TRUE(same_rotation(e[1].xform, {1, {0, 0, 0}}, 0.0f));
    EXPECT_TRUE(same_rotation(e[1].offset,
                              expected_offset({1, {0, 0, 0}}, local(source, HEAD), local(destination, M_HEAD)), 1e-4f));
    // HEAD turns 24 degrees about y in the source and M_HEAD -18 about z in the destination, so
    // the offset cannot be the identity. This rules out an entry that was merely reset.
    EXPECT_FALSE(same_rotation(e[1].offset, {1, {0, 0, 0}}, 1e-3f));

    // Unmapped: untouched in both tables.
    EXPECT_TRUE(same_rotation(e[2].xform, marker, 0.0f));
    EXPECT_TRUE(same_rotation(e[2].offset, marker, 0.0f));
    EXPECT_TRUE(same_rotation(entry_at(map, 2).xform, marker, 0.0f));

    for (auto* record : {source, destination}) sjv_joints_values_dispose(record);
    dt_data_dispose(map);
    dt_data_dispose(mover);
    dt_data_dispose(figure);
}

TEST_F(JointMapController, CancelLeavesTheCallersMapAsItCameAndOkWritesTheWorkingCopyBack)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // A 3.9-only map, in an order other than the destination's display order.
    std::vector<JTM_JOINT_MAP_TYPE_STRUCT> rows;
    // Counting down puts the rows in reverse joint order. The index has to be signed, or j >= 0
    // would never end the loop.
    for (int16_t j = MOVER_COUNT - 1; j >= 0; --j)
        rows.push_back(make_entry({kMover[j].figure_joint, kMover[j].figure_joint}, {j, j}));
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_3_9_only(rows);
    // The map is compared as raw stored bytes, so an added table or a changed flag would show as
    // well as a changed entry.
    const std::string before = image_of(map);

    {
        auto* c = new controller;
        ASSERT_TRUE(c->working_map_begin_f(map, mover));
        JTM_JOINTS_MAPS_TYPE_STRUCT** working = c->working_map_get_f();
        ASSERT_NE(working, nullptr);
        EXPECT_NE(jtm_joint_map_table_hndl_get_f(working), nullptr) << "the copy has the current table";
        // Emptying the working copy would also empty the caller's map if the two shared any table.
        jtm_joints_maps_clear(working);  // an edit, then Cancel
        c->working_map_release();
        c->dispose();
    }
    EXPECT_EQ(image_of(map), before) << "Cancel touched the caller's map";
    // The conversion to the current table has to happen on the copy only; the caller's map still
    // has just its 3.9 table after Cancel.
    EXPECT_EQ(dt_data_field_hndl_get_f(map, JTM_JOINT_MAP_TABLE_TYPE), nullptr);

    auto* c = new controller;
    ASSERT_TRUE(c->working_map_begin_f(map, mover));
    // Accepting writes the copy back and also ends it, so there is no working map afterwards and
    // no release call is needed.
    EXPECT_TRUE(c->working_map_accept_f());
    EXPECT_EQ(c->working_map_get_f(), nullptr);
    c->dispose();
    EXPECT_TRUE(jtm_joint_map_xforms_are_valid(map));
    ASSERT_NE(jtm_joint_map_table_hndl_get_f(map), nullptr);
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(map), MOVER_COUNT);
    // The rows went in as reverse joint numbers. Entry i now has to belong to the joint shown at
    // place i, so the entries written back follow the destination's display order.
    for (int16_t i = 0; i < MOVER_COUNT; ++i)
        EXPECT_EQ(entry_at(map, i).dest.start_joint, skj_joint_get_by_display_order_f(mover, i)) << i;
    dt_data_dispose(map);
    dt_data_dispose(mover);
    dt_data_dispose(figure);
}

// ---- documents ----

std::string error_text()
{
    // Used only as a message streamed into an assertion, which evaluates it only on failure. It
    // reports the first recorded error, the one nearest the cause when later errors follow from
    // it.
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    char message[256] = {};
    em_error_first_get(&code, &error_class, &level);
    return "error " + std::to_string(code) + " of class " + std::to_string(error_class) + ": " +
           em_error_message_get(message, sizeof message);
}

class JointMapDocuments : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the registrations below would run on a stage that was not set up.
        if (HasFatalFailure()) return;
        sk_skeleton_types_register();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        sdc_skeleton_document_kind_install();
        ski_skeleton_info_format_register();
        // Figures become dancers through the same hook as in the program.
        mdh_model_file_hooks_install();
        dir_ = tv_test_temp_dir() + "/joint_map_documents";
        // The directory has the same name for every run, so files left by a run that ended before
        // TearDown are removed first. Otherwise an old map could be found in place of the new one.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        // mdf_hooks is global, so it is emptied here; the hooks would otherwise stay in force for
        // tests of other fixtures.
        mdf_hooks = {};
        StageTest::TearDown();
    }
    FM_FILE_IDENTIFIER_TYPE identifier(const std::string& name)
    {
        // The identifier is set to null before the path fills it. The file need not exist: "walk
        // map.txt" is turned into an identifier here although no such file is ever written.
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    std::string dir_;
};

TEST_F(JointMapDocuments, ASavedMapReopensFromItsFileAndAnotherPairFindsNone)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    map_joint(map, M_HIPS, {PELVIS, PELVIS}, turn(40, {0, 1, 0}));
    map_joint(map, M_L_FOREARM, {L_ELBOW, L_ELBOW}, turn(-25, {1, 0, 0}));
    // The flag is checked as false first, so that finding it true on the reopened map shows it was
    // set on the way through the file.
    ASSERT_FALSE(jtm_joint_map_xforms_are_valid(map));

    // The chosen name loses its extension for ".ovi".
    FM_FILE_IDENTIFIER_TYPE file = identifier("walk map.txt");
    // The identifier is changed by the save: it goes in naming the .txt file and comes out naming
    // the file actually written.
    ASSERT_TRUE(controller::joint_map_document_save_f(figure, mover, map, &file)) << error_text();
    EXPECT_STREQ(file.file_name, "walk map.ovi");
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/walk map.ovi"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/walk map.txt"));
    // The skeletons given are not changed by the save.
    EXPECT_EQ(sjm_skeleton_joint_map_find_f(figure, mover, 0), nullptr);

    // A new identifier is made from the path, so the search depends on the file on disk and not on
    // what the save left in the first one.
    FM_FILE_IDENTIFIER_TYPE reopened = identifier("walk map.ovi");
    JTM_JOINTS_MAPS_TYPE_STRUCT** found = controller::joint_map_file_search_f(&reopened, figure, mover);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(jtm_joint_map_xforms_are_valid(found));
    // An assertion that stops the test, because the loop below uses one index for both maps.
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(found), jtm_joint_map_entry_count_get_f(map));
    for (int32_t i = 0; i < jtm_joint_map_entry_count_get_f(map); ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT a = entry_at(map, i), b = entry_at(found, i);
        EXPECT_EQ(a.source.start_joint, b.source.start_joint) << i;
        EXPECT_EQ(a.dest.start_joint, b.dest.start_joint) << i;
        // The tolerance of 0 requires the rotations to come back from the file without any
        // rounding.
        EXPECT_TRUE(same_rotation(a.xform, b.xform, 0.0f)) << i;
    }
    dt_data_dispose(found);

    // A pair the file holds no map for.
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(4);
    // The mover is the same as in the saved pair, so one differing skeleton is enough for no
    // match. The result is then null, and there is nothing to dispose.
    EXPECT_EQ(controller::joint_map_file_search_f(&reopened, chain, mover), nullptr);
    dt_data_dispose(chain);
    dt_data_dispose(map);
    dt_data_dispose(mover);
    dt_data_dispose(figure);
}

} // namespace
