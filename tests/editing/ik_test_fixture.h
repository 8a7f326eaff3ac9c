// The IK tests' figure: the skeleton tests' fifteen-joint figure in its rest pose, with an
// IK workspace built on it, and helpers to compare with Eigen.
#pragma once

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ik_skel.h"
#include "qt_quaternion.h"
#include "sjv_joints_values.h"
#include "sk_test_figure.h"
#include "uq_quaternion.h"

namespace ik_test {

using namespace sk_test;

inline QUATERNION turn(double degrees, COORD3 axis)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const double half = degrees * M_PI / 360.0;
    const double s = std::sin(half) / length;
    return QUATERNION{float(std::cos(half)), {float(axis.x * s), float(axis.y * s), float(axis.z * s)}};
}

inline Eigen::Quaterniond eigen_of(const QUATERNION& q)
{
    return Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z);
}

inline Eigen::Vector3d eigen_of(const COORD3& v)
{
    return Eigen::Vector3d(v.x, v.y, v.z);
}

inline double distance(const COORD3& a, const COORD3& b)
{
    return (eigen_of(a) - eigen_of(b)).norm();
}

class IkTest : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skel_handle_ids_reset(0);
        skel_limits(nullptr, 1);
        skeleton = make_figure(false);
        pose = sjv_joints_values_create_f(skeleton);
        ASSERT_NE(pose, nullptr);
        for (int16_t j = 0; j < JOINT_COUNT; ++j) set_pose_value(j, QUATERNION{1.0f, {0.0f, 0.0f, 0.0f}});
        ik = std::make_unique<IK_SKEL>();
        ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 1));
    }
    void TearDown() override
    {
        ik_skel_release(ik.get());
        sjv_joints_values_dispose(pose);
        sk_skeleton_hndl_dispose(skeleton);
    }

    void set_pose_value(int16_t j, QUATERNION q)
    {
        uq_quaternion unit;
        uq_convert_float_to_unit(&unit, &q);
        sjv_joint_orientation_set(pose, j, &unit);
    }

    QUATERNION pose_value(int16_t j)
    {
        QUATERNION q;
        sjv_joint_orientation_float_get(pose, j, &q);
        return q;
    }

    // The world position of the joint's pivot and its world rotation, computed with
    // Eigen from the pose and the offsets alone; joint `turned`, when given, turned
    // further by `extra` in its own frame.
    void eigen_world(int16_t j, Eigen::Vector3d* position, Eigen::Quaterniond* rotation, int16_t turned = -1,
                     const Eigen::Quaterniond& extra = Eigen::Quaterniond::Identity())
    {
        std::vector<int16_t> path;
        for (int16_t k = j; k >= 0;) {
            path.push_back(k);
            int16_t parent = -1;
            skj_joint_parent_get_e(skeleton, k, &parent);
            k = parent;
        }
        Eigen::Quaterniond r = Eigen::Quaterniond::Identity();
        Eigen::Vector3d p = Eigen::Vector3d::Zero();
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            COORD3 offset;
            skj_joint_offset_get_e(skeleton, *it, &offset);
            p += r * eigen_of(offset);
            r = r * eigen_of(pose_value(*it)).normalized();
            if (*it == turned) r = r * extra;
        }
        *position = p;
        *rotation = r;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::unique_ptr<IK_SKEL> ik;
};

}  // namespace ik_test
