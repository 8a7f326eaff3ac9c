// The skeleton geometry list and rigid skinning: joint frames of a pose and skinned
// points against Eigen's transforms, skinned face sets through the renderer's hooks,
// the cut of skin meshes into per-joint part objects, and damaged links refused.
#include <Eigen/Geometry>

#include <cmath>
#include <vector>

#include "skh_skeleton_hooks.h"
#include "pob_parts_test_util.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_test_figure.h"
#include "skg_skeleton_geometry.h"
#include "uq_quaternion.h"

using namespace sk_test;

namespace {

// A small arm: the root at (0.5, 0, 0), an elbow one unit up, a hand one unit along x.
enum : int16_t { ROOT, ELBOW, HAND };
const coord3 kOffsets[3] = {{0.5f, 0, 0}, {0, 1, 0}, {1, 0, 0}};
// Bind positions of the joints in the figure (the sums of the offsets).
const coord3 kBind[3] = {{0.5f, 0, 0}, {0.5f, 1, 0}, {1.5f, 1, 0}};

// Six control points: a quad and two triangles; the elbow's group holds 0, 1, 2 and the
// hand's 3, 4, 5, so the triangle 2, 3, 4 has corners in both.
const std::vector<coord3> kPoints = {{0.4f, 0.9f, 0},  {0.6f, 0.9f, 0}, {0.6f, 1.1f, 0},
                                     {1.4f, 1.1f, 0.1f}, {1.6f, 0.9f, 0}, {1.6f, 1.1f, -0.1f}};

// Gives each test a fresh three-joint arm and builds the meshes, link groups and poses that go
// with it. The expected positions come from Eigen, computed apart from the code under test.
class SkinTest : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        // The geometry types are registered before a test makes its first mesh.
        gmt_geometry_types_register();
        skeleton = sk_skeleton_hndl_create_f();
        ASSERT_NE(skeleton, nullptr);
        // Joints are added parent first, in the order of the enum, so that ROOT, ELBOW and HAND
        // are also their indexes in the skeleton.
        add_joint(skeleton, -1, kOffsets[ROOT]);
        add_joint(skeleton, ROOT, kOffsets[ELBOW]);
        add_joint(skeleton, ELBOW, kOffsets[HAND]);
    }
    // Meshes added to the skeleton go with it, which is why the tests dispose only those they kept
    // out of its list.
    void TearDown() override { sk_skeleton_hndl_dispose(skeleton); }

    // A mesh of kPoints with faces {0,1,2,3}... and, when asked, the two link groups
    // bound at the joints' rest positions.
    static DT_DATA_DIRECTORY_TYPE_STRUCT** mesh_of(bool linked)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = gmt_geometry_mesh_create_f("Arm");
        pob_indexed_face_set_type set{};
        // The quad's last corner is point 5, one of the hand's, so face 0 has corners in both link
        // groups just as face 1 has. Only face 2 lies wholly in one group.
        int32_t quad[4] = {0, 1, 2, 5}, first[3] = {2, 3, 4}, second[3] = {3, 4, 5};
        pob_part_face_type faces[3] = {{4, quad}, {3, first}, {3, second}};
        set.num_faces = 3;
        // The set merely points at local arrays and at kPoints, so it is good only for the call
        // that adds it to the mesh.
        set.faces = faces;
        set.num_points = int32_t(kPoints.size());
        set.points = const_cast<COORD3*>(kPoints.data());
        EXPECT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, &set));
        if (linked) {
            link(mesh, ELBOW, {0, 1, 2});
            link(mesh, HAND, {3, 4, 5});
        }
        return mesh;
    }

    // A link group of the joint, bound with the joint's world matrix at rest.
    static DT_DATA_DIRECTORY_TYPE_STRUCT** link(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh, int16_t joint,
                                                const std::vector<int32_t>& points)
    {
        // Adding the index array also brings the joint's link group into being, so it has to come
        // before the lookup by joint id below.
        GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, joint, "");
        dt_data_elements_insert_e(indexes, points.data(), 0, int32_t(points.size()));
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, joint);
        GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_or_add_f(group);
        // Matrices here are for row vectors: the translation stands in the last row, not the last
        // column. At rest the joints are not turned, so the bind matrix is the identity with the
        // joint's position in that row.
        float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {kBind[joint].x, kBind[joint].y, kBind[joint].z, 1}};
        link_matrix_set(info, matrix);
        auto* fields = reinterpret_cast<GMT_GEOMETRY_JOINT_LINK_INFO_TYPE*>(*info);
        fields->transform_link_translation = kBind[joint];
        return group;
    }

    // Overwrites only the 64 bytes of the matrix, 16 floats, inside the info record. The separate
    // translation field keeps its value, so a test can change the matrix after link() has filled
    // in both.
    static void link_matrix_set(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info, float (*matrix)[4])
    {
        std::memcpy(reinterpret_cast<char*>(*info) + offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_matrix),
                    matrix, 64);
    }

    // A pose turning the root about y and the elbow about z; `turns` receives the float
    // quaternions the pose really holds.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose_of(std::vector<Eigen::Quaternionf>* turns)
    {
        SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(skeleton);
        const coord3 axes[3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        const float angles[3] = {0.5f, 0.9f, -0.3f};
        for (int16_t j = 0; j < 3; ++j) {
            quaternion q;
            coord3 axis = axes[j];
            // The root turns by 0.5 about y, the elbow by 0.9 about z and the hand by -0.3 about
            // x. Three different axes make a wrong order of multiplication show in the results.
            qt_rotate(&q, angles[j], &axis);
            uq_quaternion unit;
            uq_convert_float_to_unit(&unit, &q);
            sjv_joint_orientation_set(pose, j, &unit);
            quaternion back;
            // The turn is converted back from the form stored in the pose, so that rounding in the
            // conversion enters the expected transforms too and does not count as an error.
            uq_convert_unit_to_float(&back, &unit);
            // Eigen's constructor takes w first, then x, y and z.
            turns->push_back(Eigen::Quaternionf(back.w, back.axis.x, back.axis.y, back.axis.z));
        }
        return pose;
    }

    // The joints' world transforms (column vectors) that the pose gives.
    static std::vector<Eigen::Affine3f> worlds_of(const std::vector<Eigen::Quaternionf>& turns)
    {
        // Each local transform turns about the joint and then moves by its offset, and the
        // parent's world is applied after that. The parent is taken to be joint j - 1, which holds
        // only for this unbranched arm. With no turns the hand lands at (0.5, 0, 0) + (0, 1, 0) +
        // (1, 0, 0) = (1.5, 1, 0), its bind position.
        std::vector<Eigen::Affine3f> worlds;
        for (int16_t j = 0; j < 3; ++j) {
            Eigen::Affine3f local = Eigen::Translation3f(kOffsets[j].x, kOffsets[j].y, kOffsets[j].z) *
                                    Eigen::Affine3f(turns[size_t(j)].normalized().toRotationMatrix());
            worlds.push_back(j == ROOT ? local : worlds[size_t(j - 1)] * local);
        }
        return worlds;
    }

    // Owned by the fixture: made in SetUp and disposed in TearDown, together with the meshes a
    // test has added to it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
};

Eigen::Vector3f vec(const coord3& p)
{
    return {p.x, p.y, p.z};
}

// The list keeps meshes in the order they were added, not in joint order: the hand's comes first
// although its joint number is higher. The joint is stored as the mesh's data id.
TEST_F(SkinTest, TheListOwnsItsMeshesWithTheirJointsAsIds)
{
    // An untouched skeleton has no geometry directory at all, and its count is still 0.
    EXPECT_EQ(skg_skeleton_geometry_directory_get_f(skeleton), nullptr);
    EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton), 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = mesh_of(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** second = mesh_of(true);
    EXPECT_TRUE(skg_skeleton_geometry_add_f(skeleton, HAND, first));
    EXPECT_TRUE(skg_skeleton_geometry_add_f(skeleton, ELBOW, second));
    EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton), 2);
    EXPECT_EQ(skg_skeleton_geometry_get_by_index_f(skeleton, 0), first);
    EXPECT_EQ(skg_skeleton_geometry_get_by_index_f(skeleton, 1), second);
    EXPECT_EQ(skg_skeleton_geometry_get_by_index_f(skeleton, 2), nullptr);
    EXPECT_EQ(dt_data_id_get_f(first), HAND);
    EXPECT_EQ(dt_data_kind_get_f(skg_skeleton_geometry_directory_get_f(skeleton)), SKG_DATA_KIND_GEOMETRY_LIST);

    // A record that is not a skin mesh is refused and stays the caller's.
    DT_DATA_HEADER_TYPE_STRUCT** stranger = o3_object_create_f();
    // A refusal leaves the count at 2 and does not take ownership, so the record is disposed here.
    EXPECT_FALSE(skg_skeleton_geometry_add_f(skeleton, ROOT, stranger));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton), 2);
    dt_data_dispose(stranger);
    // The error raised on purpose is cleared before going on to the round trip.
    em_error_reset();

    // The meshes are saved and read back with the skeleton.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = parts_round_trip(skeleton);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(skg_skeleton_geometry_count_get_f(copy), 2);
    // Index 1 is the linked mesh, so its 6 points and 2 link groups show that the links come back
    // along with the geometry.
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(skg_skeleton_geometry_get_by_index_f(copy, 1)), 6);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(skg_skeleton_geometry_get_by_index_f(copy, 1)), 2);
    dt_data_dispose(copy);
}

TEST_F(SkinTest, JointFramesAndSkinnedPointsMatchEigensTransformsOfThePose)
{
    std::vector<Eigen::Quaternionf> turns;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = pose_of(&turns);
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, pose, 0);
    ASSERT_NE(transforms, nullptr);
    std::vector<Eigen::Affine3f> worlds = worlds_of(turns);
    for (int16_t j = 0; j < 3; ++j) {
        // Eigen keeps the translation in the last column, while the frames under test keep it in
        // the last row.
        Eigen::Matrix4f expected = worlds[size_t(j)].matrix().transpose();  // row vectors
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(transforms[j].matrix[r][c], expected(r, c), 1e-5) << j << r << c;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(true);
    // The destination is filled with -9, far from where this arm can carry a point, so a point
    // that was not written would fail the comparison.
    std::vector<coord3> out(kPoints.size(), coord3{-9, -9, -9});
    EXPECT_EQ(skg_skeleton_geometry_deform__points_f(mesh, skeleton, const_cast<coord3*>(kPoints.data()), out.data(),
                                                     transforms, 0),
              1);
    for (size_t i = 0; i < kPoints.size(); ++i) {
        int16_t joint = i < 3 ? ELBOW : HAND;
        Eigen::Affine3f bind(Eigen::Translation3f(vec(kBind[joint])));
        // The inverse bind brings the point into the joint's own space at rest, and the posed
        // world carries it out again. Point 0 is (0.4, 0.9, 0) - (0.5, 1, 0) = (-0.1, -0.1, 0) in
        // the elbow's space.
        Eigen::Vector3f expected = worlds[size_t(joint)] * bind.inverse() * vec(kPoints[i]);
        EXPECT_NEAR(out[i].x, expected.x(), 1e-5) << i;
        EXPECT_NEAR(out[i].y, expected.y(), 1e-5) << i;
        EXPECT_NEAR(out[i].z, expected.z(), 1e-5) << i;
    }
    EXPECT_FALSE(em_error_occurred_f());
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
    gmt_geometry_dispose(mesh);
    sjv_joints_values_dispose(pose);
}

// Uses the shared test figure, where a joint's parent need not be the joint before it, along with
// a scale factor and a pose that is too short.
TEST_F(SkinTest, EveryJointOfABranchingFigureGetsItsFrameAndAShortPoseLeavesTheRestUnturned)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    // The factor scales the joint offsets and leaves the turns alone, so each offset is doubled in
    // the expected transforms below.
    sk_skeleton_info_ptr_get_f(figure)->unitize_scale_factor = 2.0f;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(figure);
    std::vector<Eigen::Quaternionf> turns;
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        quaternion q;
        // The axis goes round x, y and z with j % 3, and the angle grows by 0.1 for each joint, so
        // neighbouring joints never share a turn.
        coord3 axis = {float(j % 3 == 0), float(j % 3 == 1), float(j % 3 == 2)};
        qt_rotate(&q, 0.1f * float(j + 1), &axis);
        uq_quaternion unit;
        uq_convert_float_to_unit(&unit, &q);
        sjv_joint_orientation_set(pose, j, &unit);
        uq_convert_unit_to_float(&q, &unit);
        turns.emplace_back(q.w, q.axis.x, q.axis.y, q.axis.z);
    }
    // The pose is one joint short: the last joint keeps no turn.
    dt_data_element_count_set_e(sjv_joints_values_orientation_hndl_get_f(pose), JOINT_COUNT - 1);
    // The expected side drops the last turn as well: a joint past the end of the pose counts as
    // unturned and still gets a frame.
    turns.back() = Eigen::Quaternionf::Identity();
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(figure, pose, 0);
    ASSERT_NE(transforms, nullptr);
    std::vector<Eigen::Affine3f> worlds(JOINT_COUNT);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        const coord3& o = kFigure[j].offset;
        Eigen::Affine3f local = Eigen::Translation3f(2.0f * o.x, 2.0f * o.y, 2.0f * o.z) *
                                Eigen::Affine3f(turns[size_t(j)].normalized().toRotationMatrix());
        // Relies on each parent standing before its children in kFigure, since the parent's world
        // must already be computed when the child reads it.
        worlds[size_t(j)] = kFigure[j].parent < 0 ? local : worlds[size_t(kFigure[j].parent)] * local;
        Eigen::Matrix4f expected = worlds[size_t(j)].matrix().transpose();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(transforms[j].matrix[r][c], expected(r, c), 1e-5) << j << r << c;
    }
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
    sjv_joints_values_dispose(pose);
    sk_skeleton_hndl_dispose(figure);
}

TEST_F(SkinTest, WithTheIdentityAsLinkMatrixAJointThatMovesByOneInXMovesItsPointsByOne)
{
    // Without a pose the root's frame is its offset alone: (0.5, 0, 0), here made (1, 0, 0).
    coord3 offset = {1, 0, 0};
    skj_joint_offset_set_e(skeleton, ROOT, &offset);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(false);
    // The group lists only points 1 and 4, so the other four belong to no group.
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = link(mesh, ROOT, {1, 4});
    float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Replaces the matrix that link() wrote. The translation field still holds (0.5, 0, 0), so a
    // move by a full 1 also shows that the matrix is what skinning uses.
    link_matrix_set(gmt_geometry_joint_link_group_info_get_f(group), identity);
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, nullptr, 0);
    // The output starts as a copy of the points because a point in no group is not written and
    // keeps what the destination held.
    std::vector<coord3> out = kPoints;
    skg_skeleton_geometry_deform__points_f(mesh, skeleton, const_cast<coord3*>(kPoints.data()), out.data(), transforms, 0);
    for (size_t i = 0; i < kPoints.size(); ++i) {
        // With the identity as bind, a listed point is simply carried by the root's frame (1, 0,
        // 0): point 1 goes from x = 0.6 to 1.6.
        float moved = (i == 1 || i == 4) ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(out[i].x, kPoints[i].x + moved) << i;
        EXPECT_FLOAT_EQ(out[i].y, kPoints[i].y) << i;
    }
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
    gmt_geometry_dispose(mesh);
}

// A point listed in two groups follows the last of them from where it was, in place as
// with separate arrays, rather than being carried by the second group from where the
// first one put it.
TEST_F(SkinTest, InPlaceAPointListedInTwoGroupsEndsWhereSeparateArraysPutIt)
{
    std::vector<Eigen::Quaternionf> turns;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = pose_of(&turns);
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, pose, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(false);
    // Point 3 is put in the elbow's group as well as the hand's, and the hand's group is added
    // last.
    link(mesh, ELBOW, {0, 1, 2, 3});
    link(mesh, HAND, {3, 4, 5});
    // The two groups together list all six points, so every element of this array is written and
    // needs no starting value.
    std::vector<coord3> apart(kPoints.size());
    skg_skeleton_geometry_deform__points_f(mesh, skeleton, const_cast<coord3*>(kPoints.data()), apart.data(), transforms, 0);
    std::vector<coord3> in_place = kPoints;
    // Source and destination are the same array, so the elbow's result for point 3 may overwrite
    // the position that the hand's group still has to start from.
    skg_skeleton_geometry_deform__points_f(mesh, skeleton, in_place.data(), in_place.data(), transforms, 0);
    std::vector<Eigen::Affine3f> worlds = worlds_of(turns);
    // Computed from the original point 3 with the hand's transform alone. If the elbow's move had
    // been applied first, the result would be somewhere else.
    Eigen::Vector3f hand = worlds[HAND] * Eigen::Translation3f(-vec(kBind[HAND])) * vec(kPoints[3]);
    for (size_t i = 0; i < kPoints.size(); ++i) {
        EXPECT_FLOAT_EQ(in_place[i].x, apart[i].x) << i;
        EXPECT_FLOAT_EQ(in_place[i].y, apart[i].y) << i;
        EXPECT_FLOAT_EQ(in_place[i].z, apart[i].z) << i;
    }
    EXPECT_NEAR(in_place[3].x, hand.x(), 1e-5);
    EXPECT_NEAR(in_place[3].y, hand.y(), 1e-5);
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
    gmt_geometry_dispose(mesh);
    sjv_joints_values_dispose(pose);
}

TEST_F(SkinTest, DamagedLinksAreRefusedAndTheirPointsLeftAlone)
{
    // The damage is done to the elbow's group of an otherwise sound mesh. The flag says both that
    // an error is expected and that the group's points must stay unwritten; the two always go
    // together here.
    struct Case {
        const char* what;
        void (*damage)(DT_DATA_DIRECTORY_TYPE_STRUCT** group);
        bool reported;
    };
    const Case cases[] = {
        {"joint outside the skeleton", [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) { dt_data_id_set(group, 99); }, true},
        {"negative joint", [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) { dt_data_id_set(group, -3); }, true},
        {"control point past the mesh",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) {
             // The mesh has points 0 to 5, so 6 is the first index past its end.
             int32_t stray = 6;
             dt_data_elements_insert_e(gmt_geometry_joint_link_index_array_get_f(group), &stray, -1, 1);
         },
         true},
        {"negative control point",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) {
             // The bad index goes in front of the good ones 0, 1 and 2. None of them may be
             // skinned either: one bad index rules out the whole group.
             int32_t stray = -1;
             dt_data_elements_insert_e(gmt_geometry_joint_link_index_array_get_f(group), &stray, 0, 1);
         },
         true},
        {"singular link matrix",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) {
             // An all-zero matrix has no inverse, so there is no way from the bind pose into the
             // joint's space.
             float flat[4][4] = {};
             link_matrix_set(gmt_geometry_joint_link_group_info_get_f(group), flat);
         },
         true},
        {"link matrix not a number",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) {
             // A single NaN on the diagonal is enough to have the group refused.
             float bad[4][4] = {{1, 0, 0, 0}, {0, NAN, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
             link_matrix_set(gmt_geometry_joint_link_group_info_get_f(group), bad);
         },
         true},
        // Weights play no part in rigid skinning: a group whose weight array does not
        // match its points is skinned as any other.
        {"weights of another length",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** group) {
             DT_DATA_HEADER_TYPE_STRUCT** weights = gmt_geometry_array_hndl_add_f(
                 group, GMT_DATA_KIND_FLOAT_ARRAY, GMT_ID_JOINT_LINK_WEIGHTS, 4);
             // One weight stands against the group's three points, and it is not even a number. No
             // error is expected and the points move as usual.
             float w = NAN;
             dt_data_elements_insert_e(weights, &w, 0, 1);
         },
         false},
    };
    std::vector<Eigen::Quaternionf> turns;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = pose_of(&turns);
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, pose, 0);
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(true);
        // Group 0 is the elbow's, because mesh_of links the elbow first. Each case gets a fresh
        // mesh, so one kind of damage does not carry over to the next.
        c.damage(gmt_geometry_joint_link_group_get_by_index_f(mesh, 0));
        std::vector<coord3> out(kPoints.size(), coord3{-9, -9, -9});
        skg_skeleton_geometry_deform__points_f(mesh, skeleton, const_cast<coord3*>(kPoints.data()), out.data(),
                                               transforms, 0);
        EXPECT_EQ(em_error_occurred_f(), c.reported) << c.what;
        // The damaged group's points keep what the destination held; the hand's still move.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(out[i].x == -9.0f, c.reported) << c.what << i;
        // Point 4 is in the hand's group, so skinning has to go on past the refused group.
        EXPECT_NE(out[4].x, -9.0f) << c.what;
        gmt_geometry_dispose(mesh);
        // The error state outlives a case. Without this reset, the last case, which expects no
        // error, would see the one before it.
        em_error_reset();
    }
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
    sjv_joints_values_dispose(pose);
}

// The renderer's face sets, scripted: a plain set of the mesh whose points are its vertices.
ifs_indexed_face_set_class* scripted_create(DT_DATA_HEADER_TYPE_STRUCT** mesh, DT_DATA_HEADER_TYPE_STRUCT**, float,
                                            uint8_t, uint8_t)
{
    // The pointer handed out is really a plain face set under another type. The three scripted
    // hooks agree on this and cast it back before use, so it must not be treated as a real object
    // of the class.
    return reinterpret_cast<ifs_indexed_face_set_class*>(gmt_geometry_mesh_index_face_set_create_f(mesh));
}
COORD3* scripted_vertices(ifs_indexed_face_set_class* set, int32_t* count)
{
    auto* plain = reinterpret_cast<pob_indexed_face_set_type*>(set);
    *count = plain->num_points;
    // Returns the set's own point array rather than a copy, so skinning that writes through it
    // changes the face set itself.
    return plain->points;
}
// Counts the sets given back, so the test can check that disposing the array releases each of
// them.
int scripted_deleted = 0;
void scripted_delete(ifs_indexed_face_set_class* set)
{
    ++scripted_deleted;
    pob_delete_indexed_face_set(reinterpret_cast<pob_indexed_face_set_type*>(set));
}

TEST_F(SkinTest, SkinnedFaceSetsComeFromTheRendererAndAreSkinnedInPlace)
{
    // Without meshes the array is empty, with or without the renderer.
    skg_skeleton_joint_transform_type* transforms = skg_skeleton_geometry_joint_transforms_create_f(skeleton, nullptr, 0);
    ifs_indexed_face_set_class** none =
        skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(skeleton, transforms, nullptr, 1, 1, 1.0f);
    // An empty result is still an allocated array and has to be disposed like a full one. Null
    // means that the sets could not be made, as in the call without hooks below.
    ASSERT_NE(none, nullptr);
    skg_indexed_face_set_array_dispose(skeleton, none);

    // Both meshes now belong to the skeleton and are not disposed here.
    skg_skeleton_geometry_add_f(skeleton, ELBOW, mesh_of(true));
    skg_skeleton_geometry_add_f(skeleton, HAND, mesh_of(true));
    // Without the renderer's face sets there is nothing to skin.
    EXPECT_EQ(skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(skeleton, transforms, nullptr, 1, 1, 1.0f),
              nullptr);

    // The three hooks are installed together, since making the sets, reaching their vertices and
    // deleting them all go through the renderer.
    skh_hooks.skin_face_set_create = scripted_create;
    skh_hooks.skin_face_set_vertices_get = scripted_vertices;
    skh_hooks.skin_face_set_delete = scripted_delete;
    scripted_deleted = 0;
    ifs_indexed_face_set_class** sets =
        skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(skeleton, transforms, nullptr, 1, 1, 1.0f);
    ASSERT_NE(sets, nullptr);
    std::vector<coord3> expected(kPoints.size());
    // One expected array serves both sets. The two meshes have the same points and links, and the
    // joint each was added under plays no part once link groups exist.
    skg_skeleton_geometry_deform__points_f(skg_skeleton_geometry_get_by_index_f(skeleton, 0), skeleton,
                                           const_cast<coord3*>(kPoints.data()), expected.data(), transforms, 0);
    for (int j = 0; j < 2; ++j) {
        auto* plain = reinterpret_cast<pob_indexed_face_set_type*>(sets[j]);
        for (size_t i = 0; i < kPoints.size(); ++i) EXPECT_FLOAT_EQ(plain->points[i].x, expected[i].x) << j << i;
    }
    skg_indexed_face_set_array_dispose(skeleton, sets);
    // One deletion for each of the two meshes.
    EXPECT_EQ(scripted_deleted, 2);
    mm_pointer_dispose(reinterpret_cast<char*>(transforms));
}

// Follows the cut from one skin mesh to an object on each linked joint, and then checks that
// marking the joints picks the same ones.
TEST_F(SkinTest, AMeshIsCutIntoPartObjectsAroundItsJointsBindPositions)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(true);
    ASSERT_TRUE(skg_skeleton_geometry_add_f(skeleton, ROOT, mesh));
    EXPECT_TRUE(skg_seleton_geometry_list_part_objects_add_f(skeleton));
    // The mesh was added under the root, but its link groups name the elbow and the hand, so the
    // root itself gets no object.
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, ROOT), nullptr);
    // The elbow's points are in faces 0 and 1; the hand's in faces 1 and 2: the face with
    // corners in both groups goes into both part objects.
    struct Expect {
        int16_t joint;
        std::vector<std::vector<int32_t>> faces;
    };
    // A face belongs to a joint's object when at least one corner is in its group. Points 0, 1 and
    // 2 bring faces 0 and 1 to the elbow. The hand gets all three faces, face 0 by way of its
    // corner 5.
    const Expect expects[] = {{ELBOW, {{0, 1, 2, 5}, {2, 3, 4}}}, {HAND, {{0, 1, 2, 5}, {2, 3, 4}, {3, 4, 5}}}};
    for (const Expect& e : expects) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, e.joint);
        ASSERT_NE(object, nullptr) << e.joint;
        ASSERT_EQ(o3_object_geom_count_get_f(object), int32_t(e.faces.size())) << e.joint;
        const coord3* points = o3_object_points_get_f(object);
        // Runs on across the faces, because the object holds one point for each corner and does
        // not share them: 4 + 3 = 7 for the elbow and 4 + 3 + 3 = 10 for the hand.
        int32_t at = 0;
        for (size_t f = 0; f < e.faces.size(); ++f) {
            EXPECT_EQ(o3_object_geom_kind_get_f(object, int32_t(f)), O3_OBJECT_GEOM_KIND_POLYGON);
            EXPECT_EQ(o3_object_geom_points_count_get_f(object, int32_t(f)), int32_t(e.faces[f].size()));
            for (int32_t corner : e.faces[f]) {
                // Points are held relative to the joint's bind position. Point 0 has x = 0.4 - 0.5
                // = -0.1 in the elbow's object.
                EXPECT_FLOAT_EQ(points[at].x, kPoints[size_t(corner)].x - kBind[e.joint].x) << e.joint << " " << at;
                EXPECT_FLOAT_EQ(points[at].y, kPoints[size_t(corner)].y - kBind[e.joint].y) << e.joint << " " << at;
                ++at;
            }
        }
        coord3 box[2];
        o3_object_bounds_get(object, box);
        // The second corner of the box is the upper one. Both joints are bound at y = 1 and both
        // objects contain a point at y = 1.1, so the top is 0.1 in either case.
        EXPECT_FLOAT_EQ(box[1].y, 1.1f - kBind[e.joint].y);
    }
    EXPECT_FALSE(em_error_occurred_f());
    // The joints the drawing leaves to the skin are exactly those the cut gave objects.
    std::vector<unsigned char> marks(size_t(skj_joint_count_get_f(skeleton)), 0);
    // The return value counts only joints newly marked by this call: the elbow and the hand give
    // 2, and repeating the call with the same marks gives 0.
    EXPECT_EQ(skg_skeleton_geometry_cut_joints_mark_f(skeleton, 0, marks.data(), int32_t(marks.size())), 2);
    for (int16_t j = 0; j < int16_t(marks.size()); ++j)
        EXPECT_EQ(marks[size_t(j)] != 0, skj_joint_object_3d_get_f(skeleton, j) != nullptr) << j;
    EXPECT_EQ(skg_skeleton_geometry_cut_joints_mark_f(skeleton, 0, marks.data(), int32_t(marks.size())), 0)
        << "already marked";
    EXPECT_EQ(skg_skeleton_geometry_cut_joints_mark_f(skeleton, 1, marks.data(), int32_t(marks.size())), 0)
        << "no second mesh";
}

TEST_F(SkinTest, AMeshWithoutGroupsBecomesItsOwnJointsPartObjectAndGroupsWithoutLinkInfoGiveNone)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** whole = mesh_of(false);
    skg_skeleton_geometry_add_f(skeleton, HAND, whole);
    // Cuts the one mesh it is given, where the list variant used above works through the
    // skeleton's meshes. With no link groups, the mesh goes whole to the joint stored as its id.
    EXPECT_TRUE(skg_seleton_geometry_part_objects_add_f(skeleton, whole));
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, HAND);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(o3_object_geom_count_get_f(object), 3);
    // Again one point for each corner, 4 + 3 + 3 = 10, although the mesh has only 6 control
    // points.
    EXPECT_EQ(o3_object_points_count_get_f(object), 10);
    EXPECT_FLOAT_EQ(o3_object_points_get_f(object)[0].x, kPoints[0].x);  // not moved
    // The mesh's own joint is the one it covers; a short mark array takes no joint past it.
    std::vector<unsigned char> marks(size_t(skj_joint_count_get_f(skeleton)), 0);
    EXPECT_EQ(skg_skeleton_geometry_cut_joints_mark_f(skeleton, 0, marks.data(), int32_t(marks.size())), 1);
    EXPECT_TRUE(marks[size_t(HAND)]);
    // HAND is 2, so this array has room for the root and the elbow only. The hand's mark would
    // fall just past its end and must be neither written nor counted.
    unsigned char short_marks[HAND] = {};
    EXPECT_EQ(skg_skeleton_geometry_cut_joints_mark_f(skeleton, 0, short_marks, HAND), 0);

    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = mesh_of(false);
    // This makes a group with an index array but no info record, so there is no bind matrix to cut
    // around. The call still succeeds and the elbow is left without an object.
    gmt_geometry_joint_link_control_point_index_array_add_f(bare, 0, ELBOW, "");
    EXPECT_TRUE(skg_seleton_geometry_part_objects_add_f(skeleton, bare));
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, ELBOW), nullptr);
    // This mesh was never added to the skeleton's list, so the test disposes it.
    gmt_geometry_dispose(bare);

    // A mesh of a joint the skeleton does not have gives nothing and says so.
    DT_DATA_DIRECTORY_TYPE_STRUCT** lost = mesh_of(false);
    // The skeleton has joints 0 to 2, so 40 names none of them.
    dt_data_id_set(lost, 40);
    EXPECT_FALSE(skg_seleton_geometry_part_objects_add_f(skeleton, lost));
    EXPECT_TRUE(em_error_occurred_f());
    gmt_geometry_dispose(lost);
}

TEST_F(SkinTest, AFaceWithACornerOutsideTheMeshIsRefused)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = mesh_of(false);
    int32_t stray = 60;
    // The faces have 4, 3 and 3 corners, so element 4, counted from 0, is the first corner of the
    // second face. It now points at 60 in a mesh of 6 points.
    std::memcpy(dt_data_element_index_ptr_get_f(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh), 4), &stray, 4);
    skg_skeleton_geometry_add_f(skeleton, HAND, mesh);
    EXPECT_FALSE(skg_seleton_geometry_list_part_objects_add_f(skeleton));
    EXPECT_TRUE(em_error_occurred_f());
    // The other two faces are sound, yet no partial object is left on the joint: one bad corner
    // refuses the mesh as a whole.
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, HAND), nullptr);
}

TEST_F(SkinTest, EndingTheEditingBracketGivesTheJointsTheirPartsOfTheSkin)
{
    // The root has an object of its own, while the mesh is linked to the elbow and the hand, so
    // the hand's object can only come from the skin.
    skj_joint_object_3d_set_e(skeleton, ROOT, centred_box({0.1f, 0.1f, 0.1f}));
    skg_skeleton_geometry_add_f(skeleton, ROOT, mesh_of(true));
    sk_skeleton_hndl_edit_begin_f(skeleton);
    // The cut is never called directly in this test; ending the bracket has to do it.
    EXPECT_TRUE(sk_skeleton_hndl_edit_end_f(skeleton));
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** hand = skj_joint_object_3d_get_f(skeleton, HAND);
    ASSERT_NE(hand, nullptr);
    // The same three faces that the hand gets from a direct cut of this mesh.
    EXPECT_EQ(o3_object_geom_count_get_f(hand), 3);
    // The skeleton was finished after the cut: its part objects have unit points.
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(hand, box);
    // The hand's object reaches 0.1 above its joint, so its upper unit bound must not be zero once
    // the unit points are filled in.
    EXPECT_NE(box[1].y, 0);
}

} // namespace
