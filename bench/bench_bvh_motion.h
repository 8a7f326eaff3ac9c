// A motion in the layout of the public motion-capture library files: 31 joints, a
// six-channel root and ZYX joints, 120 frames a second, with smooth made-up motion that
// gives the same bytes every run.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace bench_bvh {

// The parent is an index into kJoints, -1 for the root, and the offset is measured from that
// parent.
struct joint_row {
    const char* name;
    int parent;
    float offset[3];
};
// The 31 joints of the library's skeleton, parents before children.
constexpr joint_row kJoints[] = {
    {"Hips", -1, {0, 0, 0}},
    {"LHipJoint", 0, {0, 0, 0}},         {"LeftUpLeg", 1, {1.36f, -1.79f, 0.84f}},
    {"LeftLeg", 2, {2.44f, -6.72f, 0}},  {"LeftFoot", 3, {2.56f, -7.03f, 0}},
    {"LeftToeBase", 4, {0.16f, -0.45f, 2.17f}},
    {"RHipJoint", 0, {0, 0, 0}},         {"RightUpLeg", 6, {-1.31f, -1.79f, 0.84f}},
    {"RightLeg", 7, {-2.54f, -6.98f, 0}}, {"RightFoot", 8, {-2.57f, -7.06f, 0}},
    {"RightToeBase", 9, {-0.15f, -0.41f, 2.25f}},
    {"LowerBack", 0, {0, 0, 0}},         {"Spine", 11, {0.03f, 2.04f, -0.16f}},
    {"Spine1", 12, {0.06f, 2.06f, -0.05f}}, {"Neck", 13, {0, 0, 0}},
    {"Neck1", 14, {-0.01f, 1.76f, 0.18f}}, {"Head", 15, {-0.03f, 1.77f, -0.04f}},
    {"LeftShoulder", 13, {0, 0, 0}},     {"LeftArm", 17, {3.54f, 0.9f, -0.3f}},
    {"LeftForeArm", 18, {4.99f, 0, 0}},  {"LeftHand", 19, {3.31f, 0, 0}},
    {"LeftFingerBase", 20, {0, 0, 0}},   {"LeftHandIndex1", 21, {0.71f, 0, 0}},
    {"LThumb", 20, {0, 0, 0}},
    {"RightShoulder", 13, {0, 0, 0}},    {"RightArm", 24, {-3.21f, 0.9f, -0.33f}},
    {"RightForeArm", 25, {-5.07f, 0, 0}}, {"RightHand", 26, {-3.37f, 0, 0}},
    {"RightFingerBase", 27, {0, 0, 0}},  {"RightHandIndex1", 28, {-0.72f, 0, 0}},
    {"RThumb", 27, {0, 0, 0}},
};
constexpr int kJointCount = int(sizeof kJoints / sizeof kJoints[0]);
static_assert(kJointCount == 31);

// Appends the joint and, by recursion, everything below it; depth sets the tabs. Going depth first
// from Hips visits the joints in table order, 0 to 30, and the motion lines rely on that, since
// BVH values follow the order in which joints are declared. A changed table has to keep this, not
// just parents before children.
inline void hierarchy_write(std::string& t, int joint, int depth)
{
    const std::string indent(size_t(depth), '\t');
    char line[160];
    t += indent + (joint == 0 ? "ROOT " : "JOINT ") + kJoints[joint].name + "\n" + indent + "{\n";
    std::snprintf(line, sizeof line, "%s\tOFFSET %.5f %.5f %.5f\n", indent.c_str(), kJoints[joint].offset[0],
                  kJoints[joint].offset[1], kJoints[joint].offset[2]);
    t += line;
    t += indent + (joint == 0 ? "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation\n"
                              : "\tCHANNELS 3 Zrotation Yrotation Xrotation\n");
    bool children = false;
    // Children stand behind their parent in the table, so the search can start after the joint,
    // and the recursion ends because the index grows at each level.
    for (int c = joint + 1; c < kJointCount; ++c)
        if (kJoints[c].parent == joint) {
            hierarchy_write(t, c, depth + 1);
            children = true;
        }
    // A joint that no row names as parent, such as Head, ends its branch with an End Site, which
    // has an offset but no channels and so adds no motion values.
    if (!children) t += indent + "\tEnd Site\n" + indent + "\t{\n" + indent + "\t\tOFFSET 0 1 0\n" + indent + "\t}\n";
    t += indent + "}\n";
}

} // namespace bench_bvh

// The HIERARCHY section.
inline std::string bench_bvh_hierarchy()
{
    std::string t = "HIERARCHY\n";
    bench_bvh::hierarchy_write(t, 0, 0);
    return t;
}

// The motion line of frame `count`.
inline std::string bench_bvh_frame_line(int count)
{
    const double t = count / 120.0;
    char value[32];
    // The root sways 10 units either way in X, stays between 16 and 18 in Y and drifts 5 units a
    // second along Z.
    std::snprintf(value, sizeof value, "%.4f %.4f %.4f", 10 * std::sin(t), 17 + std::sin(3 * t), 5 * t);
    std::string line = value;
    for (int j = 0; j < bench_bvh::kJointCount; ++j)
        for (int c = 0; c < 3; ++c) {
            // Three angles for each joint in table order, so a line holds 3 + 31 x 3 = 96 values.
            // Each brings its own leading space, as the positions end without one.
            std::snprintf(value, sizeof value, " %.4f", 35 * std::sin(2 * t + 0.4 * j + 1.1 * c));
            line += value;
        }
    return line + "\n";
}

// The count must equal the number of lines in frames, as it goes into the header unchecked. The
// frame time is 1/120 second, matching the step in bench_bvh_frame_line.
inline std::string bench_bvh_motion_text(const std::string& hierarchy, int count, const std::string& frames)
{
    return hierarchy + "MOTION\nFrames: " + std::to_string(count) + "\nFrame Time: 0.00833333\n" + frames;
}

// A whole file of `count` frames.
inline std::string bench_bvh_motion_text(int count)
{
    std::string frames;
    for (int f = 0; f < count; ++f) frames += bench_bvh_frame_line(f);
    return bench_bvh_motion_text(bench_bvh_hierarchy(), count, frames);
}
