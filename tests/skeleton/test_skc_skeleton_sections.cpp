// Re-contouring, sections down a chain, joint splitting with its deformation set-up, and
// the named selections kept with a skeleton.
#include <string>
#include <vector>

#include "odf_object_deform.h"
#include "pob_part_object_contours.h"
#include "pob_parts_test_util.h"
#include "sjr_joint_ranges.h"
#include "sk_test_figure.h"
#include "skc_skeleton_sections.h"
#include "skq_skeleton_deform_setup.h"
#include "ssl_skeleton_selections.h"

using namespace sk_test;

namespace {

// Cuts box-shaped joint objects into sections and checks the results in fixed-point units, where
// 16384 stands for 1.0. The split tests insert joints along a box and follow the new chain, its
// copied data, its deformation set-up and the joint range table. The contour tests cut an object
// at joint origins and compare the resulting rings with the walls of the box. The last tests cover
// selections, which are stored in one list inside the skeleton and have to survive writing and
// reading. Part object types have to be registered before such objects are built, which the
// fixture does ahead of each test.
class Sections : public SkeletonTest {
protected:
    // Runs the base set-up first, then registers the part object types and resets the contour
    // code, so each test begins from the same state.
    void SetUp() override
    {
        SkeletonTest::SetUp();
        pob_part_object_types_register();
        o3_contour_test_reset();
    }
};

// Used as the message of failed assertions, where it adds the reported error to the output. The
// buffer size is passed along as the limit for the text.
std::string error_text()
{
    char text[256];
    em_error_message_get(text, int16_t(sizeof text));
    return text;
}

// Axis codes as taken by both the joint axis setter and the re-contouring call; the sign decides
// which way along Y the sections advance.
constexpr char kAxisPlusY = 1, kAxisMinusY = 4;

coord3 total_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    coord3 out;
    skj_joint_total_offset_get(skeleton, joint, &out);
    return out;
}

// root 0 ─ joint 1 (the joint to split, its box reaching to y = ±1) ─ children 2 and 3
// at the far end of the box.
struct Chain {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton;
    // The second joint added below gets id 1, under the root with id 0.
    int16_t joint = 1;
};

// The sign of far_y has to agree with the axis: positive with +Y, negative with -Y. Otherwise the
// box would lie behind the joint instead of along its axis.
Chain chain_with_box(char axis, float far_y)
{
    Chain c;
    c.skeleton = sk_skeleton_hndl_create_f();
    add_joint(c.skeleton, -1, {0, 1, 0});
    add_joint(c.skeleton, 0, {0, 0.5f, 0});
    add_joint(c.skeleton, 1, {0.1f, far_y, 0});
    add_joint(c.skeleton, 1, {-0.1f, far_y, 0});
    skj_joint_axis_set_e(c.skeleton, c.joint, axis);
    // The corners are sorted for either direction: far_y = 1 gives y from 0 to 1, far_y = -1 gives
    // y from -1 to 0. The joint's origin is at one end of the box in both cases.
    coord3 low = {-0.25f, far_y < 0 ? far_y : 0.0f, -0.25f};
    coord3 high = {0.25f, far_y < 0 ? 0.0f : far_y, 0.25f};
    skj_joint_object_3d_set_e(c.skeleton, c.joint, box_object(low, high));
    return c;
}

// Splits the same chain along +Y and -Y. The -Y case has to give the mirrored steps, which shows
// that the direction comes from the joint's axis.
TEST_F(Sections, SplittingAJointKeepsItsChildrenInPlaceTable)
{
    struct Case {
        char axis;
        float far_y;
        int16_t step_y;
        float step_float;
    };
    // A box 16384 units long split in 4: 4096 per joint along the joint's axis.
    const Case cases[] = {{kAxisPlusY, 1.0f, 4096, 0.25f}, {kAxisMinusY, -1.0f, -4096, -0.25f}};
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.axis));
        Chain c = chain_with_box(test.axis, test.far_y);
        char colour[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Attached before the split, so that the loop below can check that each new joint received
        // a copy of the split joint's data.
        ASSERT_TRUE(skj_skeleton_joint_data_set_e(c.skeleton, c.joint, SKJ_DATA_KIND_COLOR, 8, colour));
        // Taken before the split, since the child's own offset is rewritten when it moves to
        // another parent; the total offset is what has to stay.
        const coord3 child_before = total_of(c.skeleton, 2);

        int16_t last = skc_skeleton_joint_deform(c.skeleton, c.joint, 4);
        ASSERT_FALSE(em_error_occurred_f()) << error_text();
        // Ids 0 to 3 are taken by the chain, so the last new joint must have a higher one. Four
        // old joints and four new ones make the count of 8.
        ASSERT_GT(last, 3);
        EXPECT_EQ(skj_joint_count_get_f(c.skeleton), 8);

        // The chain 1 → four new joints, each a quarter of the box below the previous one.
        int16_t joint = c.joint;
        std::vector<int16_t> chain;
        for (int i = 0; i < 4; ++i) {
            std::vector<int16_t> children = children_of(c.skeleton, joint);
            // A single child at each step proves that the former children 2 and 3 no longer hang
            // on the split joint or on a joint in between.
            ASSERT_EQ(children.size(), 1u);
            joint = children[0];
            chain.push_back(joint);
            UN_COORD3 units;
            skj_joint_offset_units_get_e(c.skeleton, joint, &units);
            EXPECT_EQ(units, (UN_COORD3{0, test.step_y, 0}));
            coord3 offset;
            skj_joint_offset_get_e(c.skeleton, joint, &offset);
            EXPECT_FLOAT_EQ(offset.y, test.step_float);
            char copied[8] = {};
            EXPECT_TRUE(skj_skeleton_joint_data_get_f(c.skeleton, joint, SKJ_DATA_KIND_COLOR, copied, 8));
            // Compared with an explicit length of 8, because the bytes are plain data without a
            // terminator.
            EXPECT_EQ(std::string(copied, 8), std::string(colour, 8));
            // Each new joint shows one section of the box at its place: a ring around y 0.
            O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(c.skeleton, joint);
            ASSERT_NE(object, nullptr);
            ASSERT_GT(o3_object_points_count_get_f(object), 0);
            UN_COORD3* points = o3_object_unit_points_get_f(object);
            for (int32_t p = 0; p < o3_object_points_count_get_f(object); ++p) {
                // The section was cut at the joint's place in the box and then moved to the
                // joint's own origin, so y is 0 for each of the four.
                EXPECT_EQ(points[p].y, 0);
                // The walls lie at 0.25, or 4096 units. A ring point has to be on one of the four
                // walls, so one of its coordinates must have that size while the other may lie
                // between.
                EXPECT_TRUE(points[p].x == 4096 || points[p].x == -4096 || points[p].z == 4096 || points[p].z == -4096)
                    << points[p];
            }
        }
        EXPECT_EQ(joint, last);
        // The former children hang below the last joint and did not move.
        EXPECT_EQ(children_of(c.skeleton, last), (std::vector<int16_t>{3, 2}));
        UN_COORD3 child_units;
        skj_joint_offset_units_get_e(c.skeleton, 2, &child_units);
        // The four steps of 4096 already cover the child's whole former y offset of 16384, which
        // leaves 0 along y and just the sideways part.
        EXPECT_EQ(child_units, (UN_COORD3{1638, 0, 0}));
        // The float offsets of the moved children are taken from their fixed point:
        // 0.1 is 1638 units, 0.0999756.
        const coord3 child_after = total_of(c.skeleton, 2);
        EXPECT_NEAR(child_after.x, child_before.x, 1e-4f);
        EXPECT_NEAR(child_after.y, child_before.y, 1e-6f);

        // The split joint's object deforms over the chain: behind, one slab per new
        // joint, beyond; every chain joint names the split joint as its base.
        O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(c.skeleton, c.joint);
        EXPECT_EQ(odf_object_deform_joint_count_get_f(object), 6);
        for (int16_t j : chain) {
            // Starts at -2, which is neither a joint id nor -1, so a getter that wrote nothing
            // would be noticed.
            int16_t base = -2;
            EXPECT_TRUE(skj_skeleton_joint_data_get_f(c.skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                                      sizeof base));
            EXPECT_EQ(base, c.joint);
            EXPECT_NE(odf_object_deform_hndl_get_by_id_f(object, j), nullptr);
        }
        int16_t base = -2;
        skj_skeleton_joint_data_get_f(c.skeleton, 0, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base, sizeof base);
        // The root is not part of the split chain and therefore reads -1 as its base.
        EXPECT_EQ(base, -1);
        dt_data_dispose(c.skeleton);
    }
}

// The range runs along 0, 1, 2 and the split puts two joints between 1 and 2. These have to join
// the range, or a lookup from them would not lead back to joint 0.
TEST_F(Sections, SplittingInsideARangeRebuildsTheStartTable)
{
    Chain c = chain_with_box(kAxisPlusY, 1.0f);
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(c.skeleton, 0, 2));
    DT_DATA_HEADER_TYPE_STRUCT** table = sjr_joint_range_start_joint_table_create_e(c.skeleton);
    ASSERT_NE(table, nullptr);
    // The table has one entry per joint: 4 before the split and 6 after it.
    ASSERT_EQ(dt_data_element_count_get_f(table), 4);

    int16_t last = skc_skeleton_joint_deform(c.skeleton, c.joint, 2);
    ASSERT_GT(last, 0);
    // Fetched again by its kind, since the split rebuilds the table and the handle from before may
    // no longer be the current one.
    table = dt_data_field_hndl_get_f(c.skeleton, SJR_DATA_KIND_START_JOINT_TABLE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(table), 6);
    // 4 and 5 are the new joints and 2 is the old end of the range; all three have to give 0 as
    // their start.
    for (int16_t joint : {int16_t(4), int16_t(5), int16_t(2)}) {
        int16_t start = -1;
        ASSERT_TRUE(dt_data_element_get_f(table, &start, joint, sizeof start));
        EXPECT_EQ(start, 0) << joint;
    }
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(c.skeleton, 3), 3);  // the sibling off the range
    dt_data_dispose(c.skeleton);
}

// A return of 0 is ambiguous: for the split it means that no joint was made, for re-contouring it
// is also the result of success. The joint count and the error state therefore have to confirm
// that nothing happened.
TEST_F(Sections, JointsWithoutPartObjectsAreLeftAlone)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    EXPECT_EQ(skc_joint_recontourize(skeleton, CHEST, 3, kAxisPlusY), 0);
    EXPECT_EQ(skc_joint_outine_to_contour(skeleton, CHEST), 0);
    EXPECT_EQ(skc_skeleton_joint_deform(skeleton, CHEST, 4), 0);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), JOINT_COUNT);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(skeleton);
}

TEST_F(Sections, RecontourizingGivesTheAskedNumberOfSections)
{
    Chain c = chain_with_box(kAxisPlusY, 1.0f);
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(c.skeleton, c.joint);
    // The same object is cut again each time, so the counts also show that new sections replace
    // the old ones: adding them up would give 4 on the second pass instead of 3.
    for (int32_t count : {1, 3, 5}) {
        EXPECT_EQ(skc_joint_recontourize(c.skeleton, c.joint, count, kAxisPlusY), 0);  // no error
        EXPECT_EQ(o3_object_contour_geom_count_get_f(object), count);
    }
    dt_data_dispose(c.skeleton);
}

TEST_F(Sections, ConvertingAJointToItselfCutsItInPlaceAtItsOrigin)
{
    // A box from y = -0.5 to 0.5: the section at the joint's origin is its middle.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 1, 0});
    skj_joint_axis_set_e(skeleton, 0, kAxisPlusY);
    // Half sizes of 0.25, 0.5 and 0.125 put the walls at 4096 units in x and 2048 in z, which are
    // the values the ring is checked against.
    skj_joint_object_3d_set_e(skeleton, 0, centred_box({0.25f, 0.5f, 0.125f}));
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, 0);
    // Kept for the comparison after the cut, because here the contour is added next to the mesh
    // and must not replace it.
    const int32_t geometry = o3_object_points_count_get_f(object);

    EXPECT_FALSE(skc_skeleton_convert_mesh_to_contours_for_joint_e(skeleton, 0, 0));
    // The joint has to hold the very same handle, so the object was changed in place and not
    // exchanged for a new one.
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 0), object);
    EXPECT_EQ(o3_object_points_count_get_f(object), geometry);  // the geometry stays
    ASSERT_EQ(o3_object_contour_geom_count_get_f(object), 1);
    const int32_t n = o3_object_contour_points_count_get_f(object);
    ASSERT_GT(n, 0);
    UN_COORD3* contour = o3_object_contour_points_get_f(object);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(contour[i].y, 0);
        EXPECT_TRUE(contour[i].x == 4096 || contour[i].x == -4096 || contour[i].z == 2048 || contour[i].z == -2048)
            << contour[i];
    }
    // The outline now is the contour.
    ASSERT_EQ(o3_object_outline_points_count_get_f(object), n);
    ASSERT_EQ(o3_object_outline_geom_count_get_f(object), 1);
    UN_COORD3* outline = o3_object_outline_points_get_f(object);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(outline[i], contour[i]);
    dt_data_dispose(skeleton);
}

// Here the start joint owns the object and the joints further down receive its sections. Joints 1
// and 2 begin without an object; the conversion has to give them one.
TEST_F(Sections, AChainGetsTheSectionsOfOneObjectAtItsJoints)
{
    // A column from y = 0 to 1 on joint 0 (+Y), joints 1 and 2 up its middle; the
    // joints' rings lie at y 0.25 and 0.75 of the column.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 1, 0});
    add_joint(skeleton, 0, {0, 0.25f, 0});
    // Offsets add up along the chain: 0.25 for joint 1 and 0.25 + 0.5 = 0.75 for joint 2, both
    // inside the column.
    add_joint(skeleton, 1, {0, 0.5f, 0});
    add_joint(skeleton, 0, {0.5f, 0, 0});  // off the chain: keeps its own object
    skj_joint_axis_set_e(skeleton, 0, kAxisPlusY);
    skj_joint_object_3d_set_e(skeleton, 0, box_object({-0.25f, 0, -0.25f}, {0.25f, 1, 0.25f}));
    DT_DATA_HEADER_TYPE_STRUCT** own = centred_box({0.1f, 0.1f, 0.1f});
    skj_joint_object_3d_set_e(skeleton, 3, own);

    // Takes the first and last joint of the chain and returns false on success. Joint 3 hangs on
    // joint 0 but is not on the way to joint 2.
    EXPECT_FALSE(skc_skeleton_convert_mesh_to_contours(skeleton, 0, 2));
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
    for (int16_t joint : {int16_t(1), int16_t(2)}) {
        SCOPED_TRACE(joint);
        O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        ASSERT_NE(object, nullptr);
        // The geometry is the ring of the column, moved to the joint's origin; contour
        // and outline alike.
        const int32_t n = o3_object_points_count_get_f(object);
        ASSERT_GT(n, 0);
        UN_COORD3* points = o3_object_unit_points_get_f(object);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(points[i].y, 0);
            EXPECT_TRUE(points[i].x == 4096 || points[i].x == -4096 || points[i].z == 4096 || points[i].z == -4096)
                << points[i];
        }
        // One ring per joint, even though the whole column was available to be cut.
        EXPECT_EQ(o3_object_geom_count_get_f(object), 1);
        EXPECT_EQ(o3_object_outline_points_count_get_f(object), o3_object_contour_points_count_get_f(object));
        // The geometry's point element carries the contour kind here, which shows that the ring
        // itself serves as the geometry and not a mesh built around it.
        EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_UNIT_POINTS)),
                  O3_DATA_KIND_CONTOUR_POINTS);
        EXPECT_TRUE(o3_object_verify_f(object));
    }
    // The same handle comes back, so the setter keeps the handle it is given and the conversion
    // did not touch joints off the chain.
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 3), own);
    // The start joint is cut as well, and gets one section at its own origin.
    EXPECT_EQ(o3_object_contour_geom_count_get_f(skj_joint_object_3d_get_f(skeleton, 0)), 1);
    dt_data_dispose(skeleton);
}

// Walks the selection from its first joint to the -1 that ends it, also when nothing is selected;
// the result is then an empty vector. The joints keep the order in which the selection returns
// them.
std::vector<int16_t> selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    std::vector<int16_t> joints;
    for (int16_t j = jts_joint_selected_get_f(selection); j != -1; j = jts_joint_selected_next_get_f(selection, j))
        joints.push_back(j);
    return joints;
}

// Ids that the skeleton lacks have to be left out without an error, and a selection that ends up
// empty still takes its place in the list. That keeps the eight positions the same for small and
// full figures.
TEST_F(Sections, DefaultSelectionsOnASmallFigureTakeOnlyItsJoints)
{
    // Fifteen joints: of the human ids only 9, 10 and 14 exist (9 and 10 the right
    // shoulder's chain, 14 the right knee).
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** last = skc_add_selections(skeleton);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(skeleton);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(list), 8);
    EXPECT_EQ(dt_data_element_hndl_get_f(list, 7), last);
    const std::vector<std::vector<int16_t>> expected = {{}, {R_ELBOW, R_HAND}, {R_KNEE}, {R_HAND}, {}, {}, {}, {}};
    for (int32_t i = 0; i < 8; ++i) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = dt_data_element_hndl_get_f(list, i);
        // A selection has an entry for each joint of the skeleton, chosen or not, so even the
        // empty ones hold fifteen.
        EXPECT_EQ(dt_data_element_count_get_f(selection), JOINT_COUNT) << i;
        EXPECT_EQ(selected(selection), expected[size_t(i)]) << i;
    }
    dt_data_dispose(skeleton);
}

TEST_F(Sections, NamedSelectionsLiveInOneListAndRoundTripExactly)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    // The list does not exist until something is added, so a reader of a fresh skeleton has to
    // expect null.
    EXPECT_EQ(ssl_skeleton_selection_list_get_f(skeleton), nullptr);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** arms = jts_joint_selection_create_f(skeleton);
    jts_joint_selection_name_set(arms, "Arms");
    for (int16_t j : {L_SHOULDER, L_ELBOW, R_SHOULDER, R_ELBOW}) jts_joint_selection_set(arms, j, 1);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** head = jts_joint_selection_create_f(skeleton);
    jts_joint_selection_name_set(head, "Head");
    jts_joint_selection_set(head, HEAD, 1);

    JTS_JOINTS_SELECTION_TYPE_STRUCT** first = ssl_skeleton_selection_add_duplicate_f(skeleton, arms);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** second = ssl_skeleton_selection_add_duplicate_f(skeleton, head);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, arms);  // the list holds its own copies
    // The originals are disposed of before the list is used again, so the checks below would fail
    // if the list still leaned on them.
    jts_joint_selection_dispose(arms);
    jts_joint_selection_dispose(head);
    int lists = 0;
    // Counts the list among the skeleton's own elements: the second add has to reuse the list made
    // by the first.
    for (int32_t i = 0; i < dt_data_element_count_get_f(skeleton); ++i)
        if (dt_data_kind_get_f(dt_data_element_hndl_get_f(skeleton, i)) == SSL_DATA_KIND_SELECTION_LIST) ++lists;
    EXPECT_EQ(lists, 1);

    const std::vector<char> image = parts_image_of(skeleton);
    ASSERT_FALSE(image.empty());
    DT_DATA_DIRECTORY_TYPE_STRUCT** read = parts_tree_of(image);
    ASSERT_NE(read, nullptr);
    // Writing the tree that was read back has to give the same bytes, which covers data that the
    // checks on names and joints below do not look at.
    EXPECT_EQ(parts_image_of(read), image);
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(read);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(list), 2);
    char name[JTS_NAME_SIZE];
    // Position 0 is the selection added first; the list keeps the order of adding through writing
    // and reading.
    jts_joint_selection_name_get(dt_data_element_hndl_get_f(list, 0), name);
    EXPECT_STREQ(name, "Arms");
    EXPECT_EQ(selected(dt_data_element_hndl_get_f(list, 0)),
              (std::vector<int16_t>{L_SHOULDER, L_ELBOW, R_SHOULDER, R_ELBOW}));
    jts_joint_selection_name_get(dt_data_element_hndl_get_f(list, 1), name);
    EXPECT_STREQ(name, "Head");
    EXPECT_EQ(selected(dt_data_element_hndl_get_f(list, 1)), (std::vector<int16_t>{HEAD}));
    dt_data_dispose(read);
    dt_data_dispose(skeleton);
}

} // namespace
