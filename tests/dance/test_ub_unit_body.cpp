// The unit body module: nothing handed out before its parts container is loaded, the
// joint and dot tables copied out, the container's contours normalised, and a missing
// container reported.
#include <gtest/gtest.h>

#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "rm_resources.h"
#include "ub_unit_body.h"

namespace {

// Every test starts and ends with a module reset because the module's state is global. Closing is
// not enough for that, since it keeps the loaded parts container and the missing-container test
// needs a null handle.
class UnitBody : public ::testing::Test {
protected:
    void SetUp() override { ub_unit_body_test_reset(); }
    void TearDown() override { ub_unit_body_test_reset(); }
};

TEST_F(UnitBody, NothingIsHandedOutBeforeInit)
{
    ub_body_joint joints[UB_JOINT_COUNT];
    ub_body_dot dots[UB_DOT_COUNT];
    // Each byte gets a non-zero pattern so that even a write of zeros would show. The dot getter's
    // result is not checked here, so the untouched bytes are the evidence that it wrote nothing.
    std::memset(joints, 0x5A, sizeof joints);
    std::memset(dots, 0x5A, sizeof dots);
    EXPECT_FALSE(ub_unit_body_joint_geometry(joints));
    ub_unit_body_dot_geometry(dots);
    for (size_t i = 0; i < sizeof joints; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(joints)[i], 0x5A);
    for (size_t i = 0; i < sizeof dots; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(dots)[i], 0x5A);
    UB_PART_CONTOURS_TYPE parts[UB_PART_COUNT];
    EXPECT_FALSE(ub_unit_body_cntr_geometry(parts));
}

TEST_F(UnitBody, TablesAreCopiedOutAfterInit)
{
    // True means failure for init but success for the joint and contour getters, hence the
    // opposite assertions.
    ASSERT_FALSE(ub_unit_body_init());
    ASSERT_TRUE(ub_initialized);
    ub_body_joint joints[UB_JOINT_COUNT];
    ASSERT_TRUE(ub_unit_body_joint_geometry(joints));
    const ub_body_joint& hip = joints[36];
    EXPECT_EQ(hip.parent, 0);
    EXPECT_EQ(hip.offset.x, -824);
    EXPECT_EQ(hip.offset.y, 0);
    EXPECT_EQ(hip.offset.z, 0);
    EXPECT_EQ(hip.axis, 1);
    EXPECT_EQ(hip.part, 31);
    EXPECT_EQ(hip.is_joint, 1);
    EXPECT_EQ(int32_t(hip.reserved), 0);
    EXPECT_EQ(joints[44].parent, 1);
    EXPECT_EQ(joints[44].part, -1);
    EXPECT_EQ(joints[44].is_joint, 0);
    ub_body_dot dots[UB_DOT_COUNT];
    ub_unit_body_dot_geometry(dots);
    // Adding up the flags counts the shown dots as long as each flag is 0 or 1.
    int shown = 0;
    for (const ub_body_dot& d : dots) shown += d.shown;
    EXPECT_EQ(shown, 102);
    EXPECT_EQ(dots[0].offset.x, -1357);
    EXPECT_EQ(dots[0].offset.y, 1551);
    EXPECT_EQ(dots[0].step, UB_DOT_STEP_ENTER);
    // Closing forgets the state but keeps the container.
    ub_unit_body_close();
    EXPECT_FALSE(ub_unit_body_joint_geometry(joints));
    EXPECT_NE(ub_parts_cntr_hndl, nullptr);
}

TEST_F(UnitBody, ContoursStartLeftmostRunCounterClockwiseWithEqualCounts)
{
    ASSERT_FALSE(ub_unit_body_init());
    static UB_PART_CONTOURS_TYPE parts[UB_PART_COUNT];
    ASSERT_TRUE(ub_unit_body_cntr_geometry(parts));
    int used = 0;
    for (const UB_PART_CONTOURS_TYPE& part : parts) {
        // A negative joint marks an unused table entry, whose contours are not examined.
        if (part.joint < 0) continue;
        ++used;
        ASSERT_GT(part.count, 0);
        for (int c = 0; c < part.count; ++c) {
            const UB_CONTOUR_TYPE& contour = part.contours[c];
            EXPECT_EQ(contour.count, part.contours[0].count);
            if (contour.count < 3) continue;
            // The first point has the smallest x (ties: resampling may move the start
            // along an edge only when the count grew, so allow a rounding unit).
            for (int k = 1; k < contour.count; ++k) EXPECT_GE(contour.points[k].x + 1, contour.points[0].x);
            // The shoelace sum gives twice the signed area in the x-z plane. The square (0,0),
            // (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, so a positive sum is counterclockwise
            // with z drawn upwards. The sign required below is therefore counterclockwise with z
            // drawn downwards. Zero is accepted for contours that enclose no area.
            double area = 0;
            for (int k = 0; k < contour.count; ++k) {
                const UB_COORD3_TYPE& p = contour.points[k];
                // The modulo pairs the last point with the first, which closes the contour.
                const UB_COORD3_TYPE& q = contour.points[(k + 1) % contour.count];
                area += double(p.x) * q.z - double(q.x) * p.z;
            }
            EXPECT_LE(area, 0.0) << "part joint " << part.joint << " contour " << c;
        }
    }
    // Without this check the test would pass even if every entry were skipped as unused.
    EXPECT_GT(used, 30);
}

TEST_F(UnitBody, AMissingContainerIsReportedAndLeavesTheModuleUninitialised)
{
    rm_test_reset();  // no resource files open
    pl::res_reset();
    em_error_reset();
    EXPECT_TRUE(ub_unit_body_init());
    EXPECT_FALSE(ub_initialized);
    EXPECT_EQ(ub_parts_cntr_hndl, nullptr);
    em_error_reset();
}

TEST_F(UnitBody, JointAnglesHandleHoldsTheCountAndTheAngles)
{
    char** handle = ub_unit_body_joint_angles_hndl_create_f(44);
    ASSERT_NE(handle, nullptr);
    // A two-byte count and 44 quaternions of four 16-bit parts take 2 + 44 * 8 = 354 bytes.
    EXPECT_EQ(mm_handle_size_get_f(handle), 354);
    UB_QUATERNION_TYPE angles[UB_JOINTS_WITH_ANGLES];
    // Putting the index in w makes each entry distinct, so reading 43 back from entry 43 shows
    // that the angles kept their order.
    for (int i = 0; i < UB_JOINTS_WITH_ANGLES; ++i) angles[i] = {int16_t(i), 1, 2, 3};
    ub_unit_body_joint_angles_ptr_to_hndl_copy_e(angles, handle);
    UB_UNIT_BODY_JOINT_ANGLES_TYPE copy;
    std::memcpy(&copy, *handle, sizeof copy);
    EXPECT_EQ(copy.count, 44);
    EXPECT_EQ(copy.angles[43].w, 43);
    EXPECT_EQ(copy.angles[43].z, 3);
    mm_handle_dispose(handle);
}

} // namespace
