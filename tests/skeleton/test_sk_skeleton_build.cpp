// Building skeletons and part objects with the builders the program's own figures use
// (without the plug-in API): named joints, links that may not close a loop, joint
// colours, and completion.
#include <cstring>

#include "em_error_mgr.h"
#include "gm_2d_types.h"
#include "pob_part_object_build.h"
#include "sk_skeleton_build.h"
#include "sk_test_figure.h"
#include "skj_joint_data.h"

using namespace sk_test;

namespace {

// Figures are built here the way a caller would: create named joints, link them, attach part
// objects and colours, then complete the skeleton. The fixture gives each test a fresh empty
// skeleton, with the part object types registered beforehand, and disposes it afterwards.
// Completion comes last because it converts the attached geometry to fixed-point units and empties
// the float points, and it refuses to run while an error is pending.
class SkeletonBuild : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        pob_part_object_types_register();
        skeleton = sk_skeleton_hndl_create_f();
        ASSERT_NE(skeleton, nullptr);
    }
    void TearDown() override
    {
        sk_skeleton_hndl_dispose(skeleton);
        // Some tests end with a reported error, so it is cleared here to keep it from reaching the
        // next test.
        em_error_reset();
    }

    int16_t parent_of(int16_t joint)
    {
        // The start value -2 is neither a joint nor the -1 that means no parent, so a lookup that
        // writes nothing cannot pass for an unlinked joint.
        int16_t parent = -2;
        skj_joint_parent_get_e(skeleton, joint, &parent);
        return parent;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
};

// Return values follow two conventions here: the add calls answer 1 for success, while the calls
// ending in _e answer 0, hence the mix of equality and false checks.
TEST_F(SkeletonBuild, AFigureBuiltJointByJointIsCompleteWithItsNamesLinksColoursAndGeometry)
{
    const int16_t root = skj_joint_named_create_f(skeleton, "floor");
    const int16_t child = skj_joint_named_create_f(skeleton, "cells");
    ASSERT_EQ(root, 0);
    ASSERT_EQ(child, 1);
    EXPECT_EQ(skj_joint_parent_link_e(skeleton, child, root), 0);

    O3_OBJECT_3D_TYPE_STRUCT** box = pob_part_object_obj_create_f(0);
    ASSERT_EQ(pob_part_object_cube_add(box, 1.0f, 2.0f, 3.0f, 0), 1);
    // The skeleton takes the part object itself and not a copy. The test therefore does not
    // dispose it, and can still use its handle below to see what completion did to it.
    ASSERT_FALSE(skj_joint_object_3d_set_e(skeleton, root, box));
    O3_OBJECT_3D_TYPE_STRUCT** quad = pob_part_object_obj_create_f(0);
    COORD3 corners[4] = {{-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}};
    ASSERT_EQ(pob_part_object_polygon_add(quad, corners, 4), 1);
    ASSERT_FALSE(skj_joint_object_3d_set_e(skeleton, child, quad));

    // The fourth value is non-zero as well, so the byte comparison further down would notice if it
    // were lost.
    const gm_color_type red = {0xFFFF, 0, 0, 7};
    EXPECT_EQ(skj_joint_color_set_e(skeleton, child, &red), 0);
    ASSERT_TRUE(sk_skeleton_build_complete_f(skeleton));
    EXPECT_FALSE(em_error_occurred_f());

    char name[SKJ_JOINT_NAME_SIZE];
    skj_joint_name_get_e(skeleton, root, name);
    EXPECT_STREQ(name, "floor");
    skj_joint_name_get_e(skeleton, child, name);
    EXPECT_STREQ(name, "cells");
    EXPECT_EQ(parent_of(child), root);
    gm_color_type stored = {};
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(skeleton, child, SKJ_DATA_KIND_COLOR, &stored, SKJ_COLOR_SIZE));
    EXPECT_EQ(std::memcmp(&stored, &red, sizeof red), 0);
    // Completion keeps the geometry in the skeleton's fixed-point units and empties the
    // float points it was built from.
    EXPECT_GT(sk_skeleton_unitize_scale_factor_get_f(skeleton), 0.0f);
    const struct {
        O3_OBJECT_3D_TYPE_STRUCT** object;
        // A cube has six faces with four corners of their own, 6 * 4 = 24 points, with no sharing
        // between faces. The polygon keeps its 4.
        int32_t points;
    } built[] = {{box, 24}, {quad, 4}};
    for (const auto& b : built) {
        EXPECT_TRUE(o3_object_geom_exists_f(b.object));
        // The point count must survive although the float array is empty, so it cannot be taken
        // from the length of that array.
        EXPECT_EQ(o3_object_points_count_get_f(b.object), b.points);
        EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(b.object, O3_POSITION_POINTS)), 0);
    }
}

// The name has 37 characters. The size constant includes the terminating zero, so one character
// fewer than the constant is kept, and a cut name is no error. Without a skeleton the answer is -1
// instead of a joint index.
TEST_F(SkeletonBuild, ALongNameIsCutToTheJointNameSize)
{
    const char* long_name = "a-name-of-well-over-thirty-characters";
    const int16_t joint = skj_joint_named_create_f(skeleton, long_name);
    ASSERT_EQ(joint, 0);
    char name[SKJ_JOINT_NAME_SIZE];
    skj_joint_name_get_e(skeleton, joint, name);
    EXPECT_EQ(std::strlen(name), size_t(SKJ_JOINT_NAME_SIZE - 1));
    EXPECT_EQ(std::strncmp(name, long_name, SKJ_JOINT_NAME_SIZE - 1), 0);
    EXPECT_EQ(skj_joint_named_create_f(nullptr, "x"), -1);
}

TEST_F(SkeletonBuild, ALinkThatWouldCloseALoopOrNamesNoJointIsRefusedAndChangesNothing)
{
    // a <- b <- c
    for (const char* name : {"a", "b", "c"}) skj_joint_named_create_f(skeleton, name);
    ASSERT_EQ(skj_joint_parent_link_e(skeleton, 1, 0), 0);
    ASSERT_EQ(skj_joint_parent_link_e(skeleton, 2, 1), 0);
    struct refused {
        int16_t joint, parent;
        bool error;  // a loop is reported, a joint outside the skeleton only refused
    };
    // The first three would close a loop: a joint under itself, a under its grandchild c, and b
    // under its own child c. The others use 3 or -1, outside the indices 0 to 2. As a joint -1 is
    // refused, though as a parent it means none.
    const refused cases[] = {{0, 0, true}, {0, 2, true}, {1, 2, true}, {3, 0, false}, {0, 3, false}, {-1, 0, false}};
    for (const refused& c : cases) {
        // Each case starts without an error, otherwise one reported loop would make the later
        // quiet refusals look reported too.
        em_error_reset();
        EXPECT_EQ(skj_joint_parent_link_e(skeleton, c.joint, c.parent), 1) << c.joint << " under " << c.parent;
        EXPECT_EQ(em_error_occurred_f(), c.error) << c.joint << " under " << c.parent;
    }
    em_error_reset();
    EXPECT_EQ(parent_of(0), -1);
    EXPECT_EQ(parent_of(1), 0);
    EXPECT_EQ(parent_of(2), 1);
    // Unlinking to no parent is a link too.
    EXPECT_EQ(skj_joint_parent_link_e(skeleton, 2, -1), 0);
    EXPECT_EQ(parent_of(2), -1);
}

// The refusal must leave the skeleton usable: once the error is cleared, the same skeleton
// completes. A null skeleton is refused by its own rule, which is why it is tried with no error
// pending.
TEST_F(SkeletonBuild, NothingIsCompletedWhileAnErrorIsPending)
{
    skj_joint_named_create_f(skeleton, "a");
    em_error_report_with_string("pending");
    EXPECT_FALSE(sk_skeleton_build_complete_f(skeleton));
    em_error_reset();
    EXPECT_FALSE(sk_skeleton_build_complete_f(nullptr));
    EXPECT_TRUE(sk_skeleton_build_complete_f(skeleton));
}

} // namespace
