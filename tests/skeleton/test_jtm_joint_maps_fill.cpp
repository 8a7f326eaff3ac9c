// Filling and editing joint maps: names across naming conventions, the guess between the
// test figure and a figure named another way, mirror twins, the opposite map, range
// edits and the display order.
#include <cmath>
#include <string>
#include <vector>

#include "jtm_test_maps.h"
#include "qt_quaternion.h"

using namespace jtm_test;

namespace {

// Checks how a joint map between two skeletons is filled and edited, from the text routines for
// joint names up to whole-map operations. The name tests work on plain character buffers. The map
// tests build small skeletons, create a map whose source skeleton is given before its destination,
// apply one kind of edit and read the entries back, by index or by destination joint. A source or
// destination of -1 means that the entry has none. Each test that creates maps and skeletons
// disposes of them itself; the fixture adds no state of its own.
class JointMapFill : public SkeletonTest {};

// Works on a private copy, because simplifyName edits its text in place. The length goes through
// unchanged, so a row can ask for less than the whole buffer.
std::string simplified(const char* name, int16_t length = 256)
{
    char text[256];
    // strncpy writes no terminator when the name fills all 255 bytes, so the last byte is set by
    // hand.
    std::strncpy(text, name, sizeof text - 1);
    text[sizeof text - 1] = 0;
    simplifyName(text, length);
    return text;
}

// Simplifies both names before comparing them, so the synonym table is tried on text such as
// LEFTUPPERARM and not on Left_UpperArm.
bool names_equal(const char* a, const char* b)
{
    char x[256];
    char y[256];
    // The copy fits: the simplified text comes out of a buffer of the same 256 bytes, terminator
    // included.
    std::strcpy(x, simplified(a).c_str());
    std::strcpy(y, simplified(b).c_str());
    return jtm_names_equal_f(x, y);
}

// The rows pin down three rules: underscores, spaces and tabs vanish, letters become capitals, and
// everything from the first dot on is cut. That is why Spine.002 gives SPINE, while a name that
// starts with a dot gives nothing at all.
TEST_F(JointMapFill, NamesAreSimplified)
{
    struct Case {
        const char* name;
        int16_t length;
        const char* expected;
    } cases[] = {
        {"Right_Arm.001", 256, "RIGHTARM"},
        {"l hand", 256, "LHAND"},
        {"Spine.002", 256, "SPINE"},
        {"a\tb_c d", 256, "ABCD"},
        {"mixedCase", 256, "MIXEDCASE"},
        {".hidden", 256, ""},
        {"ab_cdef", 3, "AB"},  // only the first three characters are looked at
    };
    for (const Case& c : cases) EXPECT_EQ(simplified(c.name, c.length), c.expected) << c.name;
}

// The rows that must differ matter as much as the matches. A synonym may not lose the side, so
// LeftHip and RightHip stay apart, and sharing a beginning is not enough, as Chest and Chest&Waist
// show.
TEST_F(JointMapFill, NamesMatchThroughTheSynonyms)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Left_UpperArm", "LUPARM", true},       // stage 1 turns LEFTUPPERARM into LUPARM
        {"R_Thigh", "RIGHTHIP", true},           // RTHIGH and RHIP, then THIGH becomes HIP
        {"Hips", "root0", true},                 // both become PELVIS
        {"Hips", "Root", true},
        {"Spine.002", "SPINE", true},
        {"chest", "UpChest", true},              // both become UPBACK
        {"Chest", "Chest&Waist", false},         // UPBACK vs LOWBACK
        {"Abdomen", "Chest&Waist", true},        // both LOWBACK
        {"LeftForeArm", "Left Elbow", true},
        {"L_LowArm", "LeftElbow", true},
        {"RightShin", "R_Calf", true},
        {"LeftCollar", "left_shoulder", true},
        {"l_shldr", "LeftUpperArm", true},      // LSHLDR becomes LUPARM
        {"RightWrist", "RightPalm", true},
        {"LeftFingerIndex", "L_IndexFinger", true},
        {"LeftHip", "RightHip", false},
        {"LeftHand", "LeftFoot", false},
        {"Neck&Head", "neck", true},
        {"LeftAnkle", "L_Foot", true},
    };
    for (const Case& c : cases) EXPECT_EQ(names_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// The patterns are literals cast to plain char pointers, so the routines may write only to the
// text buffers and never to the patterns.
TEST_F(JointMapFill, SubstitutionsReplaceTheFirstOccurrenceWithinTheSize)
{
    char text[256] = "LEFTLEFT";
    // Positions count from zero: in LEFTLEFT the first T is at 3, and the match runs on into the
    // second LEFT. A pattern that is not found gives -1.
    EXPECT_EQ(st_str_find_f(text, const_cast<char*>("TLE")), 3);
    EXPECT_EQ(st_str_find_f(text, const_cast<char*>("X")), -1);
    // Only the first LEFT shrinks to L. The second stays, which leaves L followed by LEFT.
    EXPECT_TRUE(st_str_substitute_f(text, const_cast<char*>("LEFT"), const_cast<char*>("L"), 256));
    EXPECT_STREQ(text, "LLEFT");
    // Without a match the routine reports 0 and leaves the text as it was.
    EXPECT_FALSE(st_str_substitute_f(text, const_cast<char*>("RIGHT"), const_cast<char*>("R"), 256));
    EXPECT_STREQ(text, "LLEFT");
    char small[8] = "AB";
    // Unbounded, the result would be AXYZXYZXYZ, ten characters. A size of 8 has room for seven
    // and the terminator, yet the substitution still counts as done.
    EXPECT_TRUE(st_str_substitute_f(small, const_cast<char*>("B"), const_cast<char*>("XYZXYZXYZ"), 8));
    EXPECT_STREQ(small, "AXYZXYZ");  // bounded to 8 bytes with the terminator
    char a[256] = "UPPERARM";
    char b[256] = "LOWERUPPER";
    // Applies one substitution to both names, wherever the pattern stands in each: at the start of
    // UPPERARM and at the end of LOWERUPPER.
    double_sub(a, b, const_cast<char*>("UPPER"), const_cast<char*>("UP"));
    EXPECT_STREQ(a, "UPARM");
    EXPECT_STREQ(b, "LOWERUP");
}

TEST_F(JointMapFill, GuessingMapsEveryJointOfAFigureNamedAnotherWay)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    // Set beforehand so that the check after the guess can tell a cleared flag from one that was
    // never set.
    jtm_joint_map_xforms_are_valid_set(map, 1);
    // The result is the number of destination joints matched by name, here the whole mover.
    EXPECT_EQ(jtm_joints_maps_guess_by_name(figure, mover, map), MOVER_COUNT);
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(map));
    for (int16_t m = 0; m < MOVER_COUNT; ++m) {
        // The search gives an entry index, not a joint id, and a negative value when there is no
        // entry. The assertion stops the test before such an index reaches entry_at.
        int32_t k = jtm_joint_map_dest_joint_find_f(map, mover, m);
        ASSERT_GE(k, 0);
        JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, k);
        // Start and end are the same joint, because each mover joint is expected to match one
        // figure joint and not a range.
        EXPECT_EQ(e.source.start_joint, kMover[m].figure_joint) << kMover[m].name;
        EXPECT_EQ(e.source.end_joint, kMover[m].figure_joint) << kMover[m].name;
    }
    // And the other way round.
    JTM_JOINTS_MAPS_TYPE_STRUCT** back = map_for(mover, figure);
    // With the roles swapped the figure is the destination, so the count is now that of the
    // figure's joints.
    EXPECT_EQ(jtm_joints_maps_guess_by_name(mover, figure, back), JOINT_COUNT);
    // This lookup goes from a source joint to its destination: the mover joint goes in and the
    // figure joint comes out.
    for (int16_t m = 0; m < MOVER_COUNT; ++m)
        EXPECT_EQ(jtm_joint_map_dest_start_joint_get_f(back, mover, m), kMover[m].figure_joint);
    EXPECT_EQ(jtm_joints_maps_guess_by_name(nullptr, figure, back), 0);
    EXPECT_EQ(jtm_entries_mapped_get_f(back), JOINT_COUNT);  // nothing done without a skeleton
    dt_data_dispose(back);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

// Small skeletons named case by case: a root with three children.
struct GuessCase {
    const char* what;
    // Both name lists are indexed by joint id, with the root at 0.
    const char* dest_names[4];
    const char* source_names[4];
    // Counts matches by name only, so it can be lower than the number of entries with a source.
    // With the root named Base all four entries have one, but the count is 3.
    int32_t expected_count;
    int16_t expected_sources[4];  // the source start of each destination joint's entry
};

// A source joint serves one destination at most. With two destinations named Head and one source
// HEAD, the first takes source 1 and the second gets -1; when source 2 is named head as well, the
// second takes that.
TEST_F(JointMapFill, GuessingCases)
{
    const GuessCase cases[] = {
        {"names alike are not both mapped to one joint",
         {"Pelvis", "Head", "Head", "Arm"}, {"Hips", "HEAD", "Neck", "Arm"}, 3, {0, 1, -1, 3}},
        {"a second joint of the name is found further on",
         {"Pelvis", "Head", "Head", "Arm"}, {"Hips", "HEAD", "head", "Leg"}, 3, {0, 1, 2, -1}},
        {"an unmatched root still maps to the source root, uncounted",
         {"Base", "Head", "Arm", "Leg"}, {"Hips", "Head", "Arm", "Leg"}, 3, {0, 1, 2, 3}},
        {"a root without a name stays unmapped",
         {"", "Head", "Arm", "Leg"}, {"Hips", "Head", "Arm", "Leg"}, 3, {-1, 1, 2, 3}},
        {"source joints without names are skipped",
         {"Pelvis", "", "Arm", "Leg"}, {"Hips", "", "", "Leg"}, 2, {0, -1, -1, 3}},
        {"names that differ only in case",
         {"pelvis", "HEAD", "left_arm", "Leg.003"}, {"PELVIS", "head", "LeftArm", "leg"}, 4, {0, 1, 2, 3}},
    };
    for (const GuessCase& c : cases) {
        // Both skeletons get the same shape, a root and three children, so the names alone decide
        // the result.
        DT_DATA_DIRECTORY_TYPE_STRUCT** source = make_chain(1);
        DT_DATA_DIRECTORY_TYPE_STRUCT** dest = make_chain(1);
        for (int16_t j = 1; j < 4; ++j) {
            add_joint(source, 0, {0.1f * j, 0, 0});
            add_joint(dest, 0, {0.1f * j, 0, 0});
        }
        for (int16_t j = 0; j < 4; ++j) {
            // An empty name in the table means that the joint is never given one.
            if (*c.source_names[j]) name_joint(source, j, c.source_names[j]);
            if (*c.dest_names[j]) name_joint(dest, j, c.dest_names[j]);
        }
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(source, dest);
        EXPECT_EQ(jtm_joints_maps_guess_by_name(source, dest, map), c.expected_count) << c.what;
        // Reading entry j for joint j relies on the map holding one entry per destination joint in
        // id order, which holds here because no ranges are stored.
        for (int16_t j = 0; j < 4; ++j)
            EXPECT_EQ(entry_at(map, j).source.start_joint, c.expected_sources[j]) << c.what << " joint " << j;
        dt_data_dispose(map);
        sk_skeleton_hndl_dispose(source);
        sk_skeleton_hndl_dispose(dest);
    }
}

// Stored ranges: a destination range takes the source range that its start's name finds;
// a joint inside a range is never a match of its own.
TEST_F(JointMapFill, GuessingTakesStoredRangesWhole)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = make_chain(4);
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest = make_chain(4);
    const char* source_names[] = {"Hips", "Spine", "Spine1", "Neck"};
    const char* dest_names[] = {"Pelvis", "Spine", "Chest", "Spine1"};
    for (int16_t j = 0; j < 4; ++j) {
        name_joint(source, j, source_names[j]);
        name_joint(dest, j, dest_names[j]);
    }
    // The ranges are stored before the map is created, since they decide its entries. The call
    // returns an error code, so false means success.
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(source, 1, 2));
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(dest, 1, 2));
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(source, dest);
    // Four joints give three entries: joint 0, the range 1 to 2, and joint 3.
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(map), 3);
    // The matches are Pelvis with Hips and Spine with Spine. The range counts once, although it
    // covers two joints.
    EXPECT_EQ(jtm_joints_maps_guess_by_name(source, dest, map), 2);
    JTM_JOINT_MAP_TYPE_STRUCT range = entry_at(map, 1);
    EXPECT_EQ(range.dest.start_joint, 1);
    EXPECT_EQ(range.dest.end_joint, 2);
    // The end follows from the source range and not from a name: destination joint 2 is called
    // Chest and source joint 2 Spine1.
    EXPECT_EQ(range.source.start_joint, 1);
    EXPECT_EQ(range.source.end_joint, 2);
    // "Spine1" inside the source range is no match for the destination's "Spine1".
    EXPECT_EQ(entry_at(map, 2).source.start_joint, -1);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(source);
    sk_skeleton_hndl_dispose(dest);
}

TEST_F(JointMapFill, AMappedEntryMapsItsMirrorTwin)
{
    // The twinned figure is used because the operation has to find the partner of a source joint
    // as well as that of a destination joint.
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_twinned_figure();
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    const quaternion z90 = turn(90, {0, 0, 1});
    // A source range of several joints is laid on a single destination joint, so the test can see
    // both ends of the range being mirrored.
    map_joint(map, M_L_COLLAR, {L_SHOULDER, L_HAND}, z90);
    map_joint(map, M_SPINE, {SPINE, SPINE});
    int32_t left = jtm_joint_map_dest_joint_start_joint_find_f(map, M_L_COLLAR);
    // entry_at hands back a copy, so a change reaches the map only through
    // jtm_joint_map_entry_set.
    JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, left);
    e.mirror = 1;
    jtm_joint_map_entry_set(map, left, &e);
    // The last argument is the index of the mapped entry, not a joint id.
    jtm_joints_maps_mirror_entry_map(map, figure, mover, left);
    JTM_JOINT_MAP_TYPE_STRUCT right = entry_at(map, jtm_joint_map_dest_joint_start_joint_find_f(map, M_R_COLLAR));
    EXPECT_EQ(right.dest.start_joint, M_R_COLLAR);  // keeps its own destination
    EXPECT_EQ(right.dest.end_joint, M_R_COLLAR);
    EXPECT_EQ(right.source.start_joint, R_SHOULDER);
    EXPECT_EQ(right.source.end_joint, R_HAND);  // the twin of the range's end
    EXPECT_EQ(right.mirror, 1);
    // The unary plus passes the value itself, so the macro does not bind a reference to the
    // struct's field.
    EXPECT_EQ(+right.xform.axis.z, z90.axis.z);
    // A central joint is its own twin: nothing changes.
    std::vector<JTM_JOINT_MAP_TYPE_STRUCT> before;
    for (int32_t i = 0; i < jtm_joint_map_entry_count_get_f(map); ++i) before.push_back(entry_at(map, i));
    jtm_joints_maps_mirror_entry_map(map, figure, mover, jtm_joint_map_dest_joint_start_joint_find_f(map, M_SPINE));
    // An unmapped entry does nothing either.
    jtm_joints_maps_mirror_entry_map(map, figure, mover, jtm_joint_map_dest_joint_start_joint_find_f(map, M_L_THIGH));
    for (int32_t i = 0; i < jtm_joint_map_entry_count_get_f(map); ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT now = entry_at(map, i);
        // Comparing whole entries also catches changes in fields that the test does not name.
        EXPECT_EQ(std::memcmp(&now, &before[size_t(i)], sizeof now), 0) << i;
    }
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(JointMapFill, MirrorsAreCompletedBelowAJointWithoutOverwriting)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_twinned_figure();
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    map_joint(map, M_HIPS, {PELVIS, PELVIS});
    map_joint(map, M_L_THIGH, {L_HIP, L_HIP});
    map_joint(map, M_L_SHIN, {L_KNEE, L_KNEE});
    map_joint(map, M_L_COLLAR, {L_SHOULDER, L_SHOULDER});
    map_joint(map, M_L_FOREARM, {L_ELBOW, L_ELBOW});
    map_joint(map, M_R_FOREARM, {HEAD, HEAD});  // already mapped: stays
    // Only below the chest: the legs' twins stay unmapped.
    jtm_joints_maps_mirrors_set(map, figure, mover, M_CHEST);
    // Looks the entry up by its destination joint, because the test knows joint ids and not entry
    // indices. A result of -1 means still unmapped.
    auto source_of = [&](int16_t m) {
        return entry_at(map, jtm_joint_map_dest_joint_start_joint_find_f(map, m)).source.start_joint;
    };
    EXPECT_EQ(source_of(M_R_COLLAR), R_SHOULDER);
    EXPECT_EQ(source_of(M_R_FOREARM), HEAD);
    EXPECT_EQ(source_of(M_R_THIGH), -1);
    // Starting at the hips takes in the legs too. The entries completed by the first call are
    // already mapped by now.
    jtm_joints_maps_mirrors_set(map, figure, mover, M_HIPS);
    EXPECT_EQ(source_of(M_R_THIGH), R_HIP);
    // The pair is found although the constants call one side shin and the other calf: the left
    // knee as source becomes the right knee.
    EXPECT_EQ(source_of(M_R_CALF), R_KNEE);
    EXPECT_EQ(source_of(M_R_WRIST), -1);  // its twin has no source
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(JointMapFill, TheOppositeMapFillsTheMapWithInverseRotations)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    // The opposite map: mover to figure.
    JTM_JOINTS_MAPS_TYPE_STRUCT** opposite = map_for(mover, figure);
    // The two rotations turn about different axes, so their products depend on the order and a
    // swapped multiplication would show.
    const quaternion quarter = turn(90, {0, 1, 0});
    const quaternion offset = turn(30, {1, 0, 0});
    map_joint(opposite, L_ELBOW, {M_L_FOREARM, M_L_FOREARM}, quarter);
    int32_t k = jtm_joint_map_dest_joint_start_joint_find_f(opposite, L_ELBOW);
    JTM_JOINT_MAP_TYPE_STRUCT o = entry_at(opposite, k);
    // map_joint is given only the first rotation, so the offset is added by reading the entry,
    // changing it and writing it back.
    o.offset = offset;
    jtm_joint_map_entry_set(opposite, k, &o);
    map_joint(opposite, HEAD, {M_HEAD, M_HEAD});
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    // Despite its name, this is the index of the entry whose destination is the left forearm.
    int32_t wrist = jtm_joint_map_dest_joint_start_joint_find_f(map, M_L_FOREARM);
    JTM_JOINT_MAP_TYPE_STRUCT before = entry_at(map, wrist);
    // Set in the map being filled and not in the opposite one, to show that the copy leaves this
    // field alone.
    before.mirror = 1;
    jtm_joint_map_entry_set(map, wrist, &before);
    jtm_joints_maps_copy_from_opposite(map, opposite, figure, mover);
    JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, wrist);
    EXPECT_EQ(e.source.start_joint, L_ELBOW);
    EXPECT_EQ(e.dest.start_joint, M_L_FOREARM);
    EXPECT_EQ(e.mirror, 1);
    // Inverting a unit quaternion keeps w and negates the axis: a quarter turn has w and y near
    // 0.707, and the inverse has y near -0.707.
    EXPECT_NEAR(+e.xform.w, quarter.w, 1e-6);
    EXPECT_NEAR(+e.xform.axis.y, -quarter.axis.y, 1e-6);  // the inverse quarter turn
    // offset = (x⁻¹ · o⁻¹) · x: the offset's inverse turned into the other frame.
    quaternion xi;
    quaternion oi;
    // Plain copies, because the originals are const and the quaternion routines are handed
    // pointers.
    quaternion x = quarter;
    quaternion off = offset;
    qt_invert(&xi, &x);
    qt_invert(&oi, &off);
    quaternion t;
    qt_multiply(&t, &xi, &oi);
    quaternion expected;
    qt_multiply(&expected, &t, &x);
    EXPECT_NEAR(+e.offset.w, expected.w, 1e-5);
    EXPECT_NEAR(+e.offset.axis.x, expected.axis.x, 1e-5);
    EXPECT_NEAR(+e.offset.axis.z, expected.axis.z, 1e-5);
    // A check that does not lean on the products above: 30 degrees about x has a half angle of 15,
    // and the quarter turn about y carries x onto z, so z has the size of sin 15, about 0.259. The
    // sign is left to the check before.
    EXPECT_NEAR(std::fabs(+e.offset.axis.z), std::sin(15 * QT_DEGREES_TO_RADIANS), 1e-5);
    EXPECT_EQ(jtm_joint_map_dest_start_joint_get_f(map, figure, HEAD), M_HEAD);
    // Only the two joints mapped in the opposite map arrive; the other entries stay without a
    // source.
    EXPECT_EQ(jtm_entries_mapped_get_f(map), 2);
    dt_data_dispose(map);
    dt_data_dispose(opposite);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

// An entry that starts at the range's start takes the whole range. Other entries that reach into
// it are cut back to their own start joint, not removed, so the number of entries and their
// indices stay the same.
TEST_F(JointMapFill, SettingADestinationRangeCollapsesTheEntriesItOverlaps)
{
    struct Case {
        const char* what;
        JTR_JOINT_RANGE_TYPE before[5];  // entries' destinations
        JTR_JOINT_RANGE_TYPE range;
        // The index of the entry that took the range, or -1 if none starts there. Even then
        // overlapping entries are cut: with the range 2 to 3, the entry 1 to 4 becomes 1 to 1.
        int32_t result;
        JTR_JOINT_RANGE_TYPE after[5];
    } cases[] = {
        {"entries at 2, 3 and 4", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {2, 4}, 2,
         {{0, 0}, {1, 1}, {2, 4}, {3, 3}, {4, 4}}},
        {"an overlapping range is cut back to its start", {{0, 0}, {1, 3}, {2, 2}, {3, 3}, {4, 4}}, {2, 4}, 2,
         {{0, 0}, {1, 1}, {2, 4}, {3, 3}, {4, 4}}},
        {"the range's end inside another range", {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}}, {1, 3}, 1,
         {{0, 0}, {1, 3}, {2, 2}, {3, 3}, {4, 4}}},
        {"no entry starts at the range's start", {{0, 0}, {1, 4}, {4, 4}, {-1, -1}, {-1, -1}}, {2, 3}, -1,
         {{0, 0}, {1, 1}, {4, 4}, {-1, -1}, {-1, -1}}},
    };
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(5);
        JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
        for (int i = 0; i < 5; ++i) {
            // Sources 10 to 14 do not exist in the five-joint chain. They only label the entries,
            // so that a swap or shift would be noticed.
            JTM_JOINT_MAP_TYPE_STRUCT e = make_entry({int16_t(10 + i), int16_t(10 + i)}, c.before[i]);
            // Inserting at -1 appends, so row item i ends up at index i.
            ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &e));
        }
        JTR_JOINT_RANGE_TYPE range = c.range;
        EXPECT_EQ(jtm_joint_map_dest_range_set_f(map, chain, &range), c.result) << c.what;
        for (int i = 0; i < 5; ++i) {
            JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, i);
            EXPECT_EQ(e.dest.start_joint, c.after[i].start_joint) << c.what << " " << i;
            EXPECT_EQ(e.dest.end_joint, c.after[i].end_joint) << c.what << " " << i;
            EXPECT_EQ(e.source.start_joint, 10 + i) << c.what;  // sources stay
        }
        dt_data_dispose(map);
        sk_skeleton_hndl_dispose(chain);
    }
}

TEST_F(JointMapFill, EntriesAreReorderedToTheDisplayOrder)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    // Filling the map first gives each entry a known source, which must then travel with its
    // destination.
    jtm_joints_maps_guess_by_name(figure, mover, map);
    // A second entry for the head and one without a destination are dropped.
    JTM_JOINT_MAP_TYPE_STRUCT extra = make_entry({HEAD, HEAD}, {M_HEAD, M_HEAD});
    ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &extra));
    JTM_JOINT_MAP_TYPE_STRUCT none = make_entry({HEAD, HEAD}, {-1, -1});
    ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &none));
    jtm_joint_map_reorder_to_display_order(map, mover);
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(map), MOVER_COUNT);
    for (int16_t p = 0; p < MOVER_COUNT; ++p) {
        // Turns a position in the display order into a joint id; the entry at that position must
        // have this joint as its destination.
        int16_t joint = skj_joint_get_by_display_order_f(mover, p);
        JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, p);
        EXPECT_EQ(e.dest.start_joint, joint) << p;
        EXPECT_EQ(e.source.start_joint, kMover[joint].figure_joint) << p;
    }
    // The display order is not the id order here: siblings go by name.
    bool reordered = false;
    // Without this check, a reorder that moved nothing would pass on a skeleton whose two orders
    // happen to agree.
    for (int16_t p = 0; p < MOVER_COUNT; ++p) reordered |= entry_at(map, p).dest.start_joint != p;
    EXPECT_TRUE(reordered);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

} // namespace
