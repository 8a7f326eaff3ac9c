// Joints and the hierarchy: new joints, axis codes, linking, moving and cutting joints
// out, inserting, the walk and its phases, and the check that refuses damaged links.
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "sk_test_figure.h"

using namespace sk_test;

namespace {

// Adds no state to the base fixture: each test builds and disposes its own skeletons. Letters in
// the comments and traces stand for joint ids, a being 0, b 1 and so on.
class Joints : public SkeletonTest {};

// A skeleton of joints a, b, c, ... with the given parents (children linked in order).
DT_DATA_DIRECTORY_TYPE_STRUCT** tree(const std::vector<int16_t>& parents,
                                     const std::vector<coord3>& offsets = {})
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    // Joint i gets id i, so a parent has to stand earlier in the list than its children; -1 marks
    // the root. Every new link goes to the front of the parent's chain, so {-1, 0, 0} gives a the
    // children c, b.
    for (size_t i = 0; i < parents.size(); ++i) {
        // The offsets may be left out or be fewer than the joints; the rest sit at zero from their
        // parent.
        coord3 offset = i < offsets.size() ? offsets[i] : coord3{0, 0, 0};
        add_joint(skeleton, parents[i], offset);
    }
    return skeleton;
}

// Global because the walk takes a plain function, which can carry no state of its own. Clear it
// before any walk whose trace is compared.
std::string g_trace;

// Appends the phase digit and the joint's letter, so phase 2 of joint 1 reads "2b". Returning 0
// lets the walk go on.
unsigned char record_walk(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t joint, char*)
{
    if (!g_trace.empty()) g_trace += ' ';
    g_trace += std::to_string(phase) + char('a' + joint);
    return 0;
}

TEST_F(Joints, ANewJointStartsAlone)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 1});
    int16_t joint = skj_joint_create_f(skeleton);
    EXPECT_EQ(joint, 3);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 4);
    uq_quaternion orientation;
    skj_joint_orientation_default_get_e(skeleton, joint, &orientation);
    // 16384 stands for 1.0 in this fixed-point format, so the orientation is the identity. The
    // three axis parts are ORed because the result is zero only if each of them is.
    EXPECT_EQ(orientation.w, 16384);
    EXPECT_EQ(orientation.axis.x | orientation.axis.y | orientation.axis.z, 0);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, joint), SK_JOINT_AXIS_POS_Y);
    // The new joint's own id, 3, means that it has no twin.
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, joint), 3);
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, joint), nullptr);
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    EXPECT_EQ(offset.x + offset.y + offset.z, 0.0f);
    int16_t parent = 0;
    skj_joint_parent_get_e(skeleton, joint, &parent);
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(name_of(skeleton, joint), "");
    float max = 0;
    float min = 0;
    EXPECT_TRUE(skj_joint_limits_get_f(skeleton, joint, 0, &max, &min));
    EXPECT_EQ(max, 180.0f);
    EXPECT_EQ(min, -180.0f);
    // One limits record per joint: creating a joint has to extend this array along with the joint
    // array.
    EXPECT_EQ(dt_data_element_count_get_f(skj_joint_limits_hndl_get_f(skeleton)), 4);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, APendingErrorRefusesANewJoint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    // Errors stay pending in shared state until they are reset, and joint creation refuses to
    // start while one is there.
    em_error_report(-108, 0);
    EXPECT_EQ(skj_joint_create_f(skeleton), -1);
    // Reset before going on, so that the calls below do not run with the error still pending. The
    // count of 0 then shows that the refused call left no joint behind.
    em_error_reset();
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 0);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, AxisCodeTables)
{
    // Expected results for one axis code: its unit vector, its twist vector, and the codes of its
    // horizontal and vertical axes.
    struct Case {
        char code;
        coord3 unit;
        coord3 twist;
        char h;
        char v;
    };
    // Codes 0 to 2 are positive X, Y and Z, and 3 to 5 the same axes negated. The negative rows
    // mirror the positive ones: code 1 has h 0 and v 2, code 4 has 3 and 5, and both vectors
    // change sign.
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 0, 1}, 2, 1},   {1, {0, 1, 0}, {1, 0, 0}, 0, 2},
        {2, {0, 0, 1}, {0, 1, 0}, 0, 1},   {3, {-1, 0, 0}, {0, 0, -1}, 5, 4},
        {4, {0, -1, 0}, {-1, 0, 0}, 3, 5}, {5, {0, 0, -1}, {0, -1, 0}, 3, 4},
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1});
    for (const Case& c : cases) {
        coord3 unit;
        coord3 twist;
        skj_reference_axis_get(c.code, &unit);
        skj_axis_twist_get(c.code, &twist);
        EXPECT_EQ(unit.x, c.unit.x) << int(c.code);
        EXPECT_EQ(unit.y, c.unit.y) << int(c.code);
        EXPECT_EQ(unit.z, c.unit.z) << int(c.code);
        EXPECT_EQ(twist.x, c.twist.x) << int(c.code);
        EXPECT_EQ(twist.y, c.twist.y) << int(c.code);
        EXPECT_EQ(twist.z, c.twist.z) << int(c.code);
        skj_joint_axis_set_e(skeleton, 0, c.code);
        // -1 is no axis code, so an output left unwritten shows up.
        char h = -1;
        char v = -1;
        skj_joint_axes_h_and_v_get(skeleton, 0, &h, &v);
        EXPECT_EQ(h, c.h) << int(c.code);
        EXPECT_EQ(v, c.v) << int(c.code);
        UN_COORD3 fixed;
        skj_joint_axis_reference_get(skeleton, 0, &fixed);
        // The reference axis is the same unit vector in fixed point: -1 becomes -16384.
        EXPECT_EQ(fixed.x, int16_t(c.unit.x * 16384));
        EXPECT_EQ(fixed.y, int16_t(c.unit.y * 16384));
        EXPECT_EQ(fixed.z, int16_t(c.unit.z * 16384));
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = tree({-1, 0});
    skj_joint_axis_set_e(other, 1, SK_JOINT_AXIS_NEG_Z);
    // The loop left joint 0 with its last code, 5, which is negative Z, so it matches joint 1 of
    // the other skeleton. The joint ids and the skeletons are passed in the same order.
    EXPECT_TRUE(skj_joint_axis_equal_f(0, 1, skeleton, other));
    EXPECT_FALSE(skj_joint_axis_equal_f(0, 0, skeleton, other));
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(other);
}

TEST_F(Joints, LinkingPutsTheNewChildFirstAndTheWalkShowsPhases)
{
    // a with children linked b then c: c comes first.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 0});
    EXPECT_EQ(children_of(skeleton, 0), (std::vector<int16_t>{2, 1}));
    EXPECT_EQ(skj_joint_num_children_get_f(skeleton, 0), 2);
    g_trace.clear();
    EXPECT_FALSE(sk_skeleton_traverse(skeleton, record_walk));
    // Phase 0 is the visit itself, phase 1 comes before it and phase 2 after the whole subtree.
    // The root gets all three, and so do joints that have siblings.
    EXPECT_EQ(g_trace, "1a 0a 1c 0c 2c 1b 0b 2b 2a");
    sk_skeleton_hndl_dispose(skeleton);

    // A chain is walked with phase 0 alone below the root.
    skeleton = tree({-1, 0, 1});
    g_trace.clear();
    sk_skeleton_traverse(skeleton, record_walk);
    EXPECT_EQ(g_trace, "1a 0a 0b 0c 2a");
    g_trace.clear();
    // This walk starts at b as a link in a chain, so only phase 0 is seen. sk_node_traverse below
    // treats its start as a root and puts phases 1 and 2 around it.
    sk_skeleton_joint_traverse_f(skeleton, 1, record_walk);
    EXPECT_EQ(g_trace, "0b 0c");
    g_trace.clear();
    sk_node_traverse(skeleton, 1, record_walk);
    EXPECT_EQ(g_trace, "1b 0b 0c 2b");
    sk_skeleton_hndl_dispose(skeleton);
}

// Records the visit, then stops the walk at joint 2 by returning true. The recorder's own result
// is ignored, as it is always 0.
unsigned char stop_at_c(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** s, int16_t joint, char* d)
{
    record_walk(phase, s, joint, d);
    return joint == 2;
}

// The data argument points to a va_list holding the walk's extra arguments. They must be read in
// the order and with the types of the call, here an int and then an int pointer. Reading uses the
// list up, so each visit has to be handed one that starts at the first argument.
unsigned char read_extras(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t joint, char* data)
{
    va_list* arguments = reinterpret_cast<va_list*>(data);
    int step = va_arg(*arguments, int);
    int* sum = va_arg(*arguments, int*);
    // Phase 0 comes once per joint, while the others may be missing or additional, so counting it
    // alone adds each joint once.
    if (phase == 0) *sum += step * (joint + 1);
    return 0;
}

TEST_F(Joints, AWalkStopsOnTrueAndHandsOverItsExtraArguments)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 0, 2});
    g_trace.clear();
    EXPECT_TRUE(sk_skeleton_traverse(skeleton, stop_at_c));
    // Stopping ends everything at once: neither b nor the closing 2a is reached.
    EXPECT_EQ(g_trace, "1a 0a 1c");  // c (first in a's chain) stops at its phase 1
    int sum = 0;
    sk_skeleton_traverse(skeleton, read_extras, 10, &sum);
    // Joints 0 to 3 add 10, 20, 30 and 40, which makes 100. The right sum also shows that every
    // visit got its arguments from the start.
    EXPECT_EQ(sum, 10 * (1 + 2 + 3 + 4));

    DT_DATA_DIRECTORY_TYPE_STRUCT** empty = sk_skeleton_hndl_create_f();
    EXPECT_FALSE(sk_skeleton_traverse(empty, record_walk));
    sk_skeleton_hndl_dispose(empty);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, MovingAJointKeepsItsRestPosition)
{
    // a -> b -> c, c moved under a.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton =
        tree({-1, 0, 1}, {{0, 1, 0}, {0.5f, 0.25f, 0}, {0, 0.5f, -0.25f}});
    coord3 before;
    skj_joint_total_offset_get(skeleton, 2, &before);
    // The move rewrites c's offset to include the joint it leaves: (0.5, 0.25, 0) + (0, 0.5,
    // -0.25) = (0.5, 0.75, -0.25). Its total therefore stays at (0.5, 1.75, -0.25).
    skj_joint_parent_change_e(skeleton, 2, 0);
    coord3 after;
    skj_joint_total_offset_get(skeleton, 2, &after);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.z, before.z);
    EXPECT_TRUE(children_of(skeleton, 1).empty());
    EXPECT_EQ(children_of(skeleton, 0), (std::vector<int16_t>{2, 1}));
    UN_COORD3 units;
    skj_joint_offset_units_get_e(skeleton, 2, &units);
    // The fixed-point offset must follow the float one: 0.5 times 16384 is 8192, and 0.75 times
    // 16384 is 12288.
    EXPECT_EQ(units.x, 8192);
    EXPECT_EQ(units.y, 12288);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), 0);

    // Out of a middle place of a chain of siblings.
    DT_DATA_DIRECTORY_TYPE_STRUCT** wide = tree({-1, 0, 0, 0, 3});
    // Here c is neither first nor last, so its predecessor d has to be linked to b, or b would
    // drop out of the tree.
    skj_joint_parent_change_e(wide, 2, 4);  // a's chain d, c, b loses c
    EXPECT_EQ(children_of(wide, 0), (std::vector<int16_t>{3, 1}));
    EXPECT_EQ(children_of(wide, 4), (std::vector<int16_t>{2}));
    EXPECT_EQ(sk_skeleton_verify_e(wide), 0);
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(wide);
}

TEST_F(Joints, CuttingAJointOutGivesItsPlaceToItsChildren)
{
    // a -> b -> {d, c} (chain order), b a's only child.
    const std::vector<coord3> offsets = {{0, 0, 0}, {0, 0.5f, 0}, {0.25f, 0, 0}, {-0.25f, 0, 0}};
    DT_DATA_DIRECTORY_TYPE_STRUCT** only = tree({-1, 0, 1, 1}, offsets);
    // With b as only child, a's first-child link takes over b's chain d, c as it stands, and both
    // children get a as parent.
    skj_joint_remove_from_hierarchy_e(only, 1);
    EXPECT_EQ(children_of(only, 0), (std::vector<int16_t>{3, 2}));
    int16_t parent = 0;
    skj_joint_parent_get_e(only, 2, &parent);
    EXPECT_EQ(parent, 0);

    // a -> {e, b} (chain e first? no: b linked first, e second, so e, b); b -> {d, c}.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 1, 1, 0}, offsets);
    ASSERT_EQ(children_of(skeleton, 0), (std::vector<int16_t>{4, 1}));
    // Now b is last in the chain, so the sibling link of e has to lead on to d, the first of b's
    // children.
    skj_joint_remove_from_hierarchy_e(skeleton, 1);
    EXPECT_EQ(children_of(skeleton, 0), (std::vector<int16_t>{4, 3, 2}));
    // b first in the chain: its children come first, then its former siblings.
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = tree({-1, 0, 0, 2, 2}, offsets);  // a: c, b; c: e, d
    // The other end of the splice: d, the last child of the cut joint, has to be linked to the
    // remaining sibling b.
    skj_joint_remove_from_hierarchy_e(first, 2);
    EXPECT_EQ(children_of(first, 0), (std::vector<int16_t>{4, 3, 1}));

    coord3 offset;
    skj_joint_offset_get_e(skeleton, 2, &offset);
    // The children absorb the offset of the cut joint: (0.25, 0, 0) + (0, 0.5, 0) for c. For d the
    // units are -0.25 and 0.5 times 16384, that is -4096 and 8192.
    EXPECT_FLOAT_EQ(offset.x, 0.25f);
    EXPECT_FLOAT_EQ(offset.y, 0.5f);
    UN_COORD3 units;
    skj_joint_offset_units_get_e(skeleton, 3, &units);
    EXPECT_EQ(units.x, -4096);
    EXPECT_EQ(units.y, 8192);
    // The cut joint keeps its element and is out of reach.
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 5);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), -1);
    // The root cannot be cut out: nothing changes.
    skj_joint_remove_from_hierarchy_e(only, 0);
    EXPECT_EQ(children_of(only, 0), (std::vector<int16_t>{3, 2}));
    sk_skeleton_hndl_dispose(only);
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(first);
}

TEST_F(Joints, InsertingPutsANewJointBetweenAJointAndItsChildren)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 0}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // The new joint takes over the whole chain of joint 0 in its order and becomes its only child.
    // The parent ids of the moved children have to change too, which the loop below checks.
    int16_t inserted = skj_joint_insert_f(skeleton, 0);
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(children_of(skeleton, 0), (std::vector<int16_t>{3}));
    EXPECT_EQ(children_of(skeleton, 3), (std::vector<int16_t>{2, 1}));
    for (int16_t child : {1, 2}) {
        int16_t parent = 0;
        skj_joint_parent_get_e(skeleton, child, &parent);
        EXPECT_EQ(parent, 3);
    }
    coord3 total;
    skj_joint_total_offset_get(skeleton, 1, &total);
    // The new joint sits at zero offset from its parent, so the joints below it stay where they
    // were.
    EXPECT_FLOAT_EQ(total.y, 1.0f);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), 0);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, AncestorStepsAndOffsetsBetweenJoints)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 1}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    // Counts the steps up from the first joint to the second. 0 is the answer both for the same
    // joint and for one that is no ancestor, so it cannot tell the two apart.
    EXPECT_EQ(skj_joint_ancestor_check_f(skeleton, 2, 0), 2);
    EXPECT_EQ(skj_joint_ancestor_check_f(skeleton, 2, 1), 1);
    EXPECT_EQ(skj_joint_ancestor_check_f(skeleton, 0, 2), 0);
    EXPECT_EQ(skj_joint_ancestor_check_f(skeleton, 0, 0), 0);
    coord3 total;
    skj_joint_total_offset_get(skeleton, 2, &total);
    // The total includes the root's own offset, here the 1 in x.
    EXPECT_FLOAT_EQ(total.x, 1.0f);
    EXPECT_FLOAT_EQ(total.y, 2.0f);
    EXPECT_FLOAT_EQ(total.z, 3.0f);
    coord3 between;
    skj_total_offset_between_joints_get(skeleton, 1, 2, &between);
    // Between b and c only the steps below b count, so the root's x offset is missing. The length
    // further down is that of c's own offset alone.
    EXPECT_FLOAT_EQ(between.x, 0.0f);
    EXPECT_FLOAT_EQ(between.z, 3.0f);
    EXPECT_FLOAT_EQ(skj_joint_offset_length_get_f(skeleton, 2), 3.0f);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, TwinsArePairedBothWays)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 0});
    // One call writes both joints; setting the twin from the other side as well is not needed.
    skj_joint_mirror_set_e(skeleton, 1, 2);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, 1), 2);
    EXPECT_EQ(skj_joint_mirror_get_f(skeleton, 2), 1);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Joints, APartObjectReplacedInItsSlotLosesTheArraysHold)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0});
    DT_DATA_HEADER_TYPE_STRUCT** first = centred_box({0.1f, 0.1f, 0.1f});
    EXPECT_EQ(skj_joint_object_3d_set_e(skeleton, 1, first), 0);
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 1), first);
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 0), nullptr);
    // A hold of the test's own, so that the first object can still be examined after the array has
    // let go of it.
    dt_data_reference_add_f(first, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    DT_DATA_HEADER_TYPE_STRUCT** second = centred_box({0.2f, 0.2f, 0.2f});
    skj_joint_object_3d_set_e(skeleton, 1, second);
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 1), second);
    // Only the test's hold is left: the array's was released when the slot was given to the second
    // object.
    EXPECT_EQ(dt_data_reference_count_get_f(first), 1);
    // The list of part objects still has one element, so the slot was reused and not left behind
    // with a new one added.
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(skeleton, 2)), 1);
    // The same object given again with a hold of the caller's keeps that one hold.
    dt_data_reference_add_f(second, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    skj_joint_object_3d_set_e(skeleton, 1, second);
    EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, 1), second);
    EXPECT_EQ(dt_data_reference_count_get_f(second), 1);
    // An invalid joint takes nothing.
    EXPECT_EQ(skj_joint_object_3d_set_e(skeleton, 7, first), 0);
    EXPECT_EQ(dt_data_reference_count_get_f(first), 1);
    // The first object no longer belongs to the skeleton, so the test disposes it itself. The
    // second is still in the skeleton's list and is left to it.
    dt_data_dispose(first);
    sk_skeleton_hndl_dispose(skeleton);
}

// ---- damaged hierarchies ----

void link_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t parent,
              int16_t first_child, int16_t next_sibling)
{
    // Writes the links straight into the joint element, because the linking calls keep a hierarchy
    // consistent. All three links are overwritten, so a case has to repeat those it wants intact.
    SK_JOINT_TYPE_STRUCT* element = skj_joint_ptr_get_f(skeleton, joint);
    element->parent_id = parent;
    element->first_child_id = first_child;
    element->next_sibling_id = next_sibling;
}

TEST_F(Joints, TheCheckRefusesDamagedLinks)
{
    struct Case {
        const char* what;
        void (*damage)(DT_DATA_DIRECTORY_TYPE_STRUCT**);
    };
    // The intact links as parent, first child, next sibling are b (0, 3, -1), c (0, -1, 1) and d
    // (1, -1, -1). The first case gives c the child d that b already has; the second ends the
    // chain at c, which cuts off b and d. Only -1 ends a chain, so -7 is damage.
    const Case cases[] = {
        {"two joints name one first child",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 2, 0, 3, 1); }},
        {"a joint out of reach", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 2, 0, -1, -1); }},
        {"a child link past the array", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 3, 1, 40, -1); }},
        {"a negative sibling link", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 3, 1, -1, -7); }},
        {"a sibling chain that loops", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 1, 0, 3, 1); }},
        {"a child that is an ancestor", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { link_set(s, 3, 1, 0, -1); }},
        {"a root id past the array", [](DT_DATA_DIRECTORY_TYPE_STRUCT** s) { sk_skeleton_root_joint_set(s, 9); }},
    };
    for (const Case& c : cases) {
        // a -> {c, b}, b -> d
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = tree({-1, 0, 0, 1});
        // Proves the tree sound before the damage, so that the refusal below can only come from
        // the case itself.
        ASSERT_EQ(sk_skeleton_verify_e(skeleton), 0);
        c.damage(skeleton);
        EXPECT_EQ(sk_skeleton_verify_e(skeleton), -1) << c.what;
        // The refusal is given by the return value alone. A pending error would make later calls
        // such as joint creation refuse as well.
        EXPECT_FALSE(em_error_occurred_f()) << c.what;
        // The walks end on such a skeleton too.
        g_trace.clear();
        sk_skeleton_traverse(skeleton, record_walk);
        // The intact tree gives 10 visits and 29 characters. The limit is far above that, since
        // what matters is that a looping chain does not keep the walk going.
        EXPECT_LT(g_trace.size(), 400u) << c.what;
        // The counts themselves do not matter. The calls have to return even when b names itself
        // as its next sibling.
        skj_joint_num_children_get_f(skeleton, 0);
        skj_joint_num_children_get_f(skeleton, 1);
        sk_skeleton_hndl_dispose(skeleton);
    }
}

TEST_F(Joints, TheCheckRefusesSkeletonsWithoutTheirRecords)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** not_a_skeleton = dt_data_directory_create_f(int32_t(fourcc("SKSL")));
    EXPECT_EQ(sk_skeleton_verify_e(not_a_skeleton), -1);
    // A joint array of another element size.
    dt_data_element_size_set(dt_data_element_hndl_get_f(skeleton, 1), 36);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), -1);
    dt_data_element_size_set(dt_data_element_hndl_get_f(skeleton, 1), 40);
    EXPECT_EQ(sk_skeleton_verify_e(skeleton), 0);
    dt_data_dispose(not_a_skeleton);
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace

namespace {

// Needs no skeleton or fixture, as the conversion works on a bare float. The result is the value
// times 16384, cut toward zero, of which the low sixteen bits are kept.
TEST(JointOffsets, FixedPointOffsetsTruncateAndKeepSixteenBits)
{
    struct Case {
        float value;
        int16_t units;
    };
    // 1/1.4 gives 11702.86, so 11702, and the negative gives -11702, where rounding down would
    // give -11703. 2.5 gives 40960, which wraps to 40960 - 65536 = -24576. For the huge values, -1
    // and 0 are the low halves of the largest and the smallest 32-bit integer.
    const Case cases[] = {
        {0.5f, 8192},       {-0.25f, -4096},     {1.0f / 1.4f, 11702}, {-1.0f / 1.4f, -11702},
        {2.5f, -24576},     {1e30f, -1},         {-1e30f, 0},          {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sk_offset_float_to_units_f(c.value), c.units) << c.value;
}

} // namespace
