// Per-joint data: the generic arrays, names and their rules, indentation and display
// order, scales, colours, and the limits with their locks.
#include <cstring>
#include <string>

#include "skh_skeleton_hooks.h"
#include "sk_test_figure.h"

using namespace sk_test;

namespace {

// Fixture that gives each test its own figure from make_figure(false) and disposes it afterwards,
// so a test may rename joints, delete arrays or add joints without touching the next one. Joints
// are addressed by plain ids or by the figure's constants such as NECK.
class JointData : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skeleton = make_figure(false);
    }
    void TearDown() override { sk_skeleton_hndl_dispose(skeleton); }

    // Copies the text into a local buffer because the name setter takes writable characters and
    // shortens them in place. The copy is unchecked, so text may have at most 255 characters. The
    // shortened text is lost with the buffer; read the stored name through name_of.
    int16_t set_name(int16_t joint, const char* text)
    {
        char name[256];
        std::strcpy(name, text);
        return skj_joint_name_set_e(skeleton, joint, name);
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
};

TEST_F(JointData, AValueStoredPastTheEndOpensZeroElementsBeforeIt)
{
    const int32_t kind = int32_t(fourcc("TSTd"));
    int32_t value = 77;
    // Storing for joint 4 creates the array with elements 0 to 4, hence the count of 5.
    EXPECT_TRUE(skj_skeleton_joint_data_set_e(skeleton, 4, kind, sizeof value, &value));
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_skeleton_joint_data_hndl_get_f(skeleton, kind);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(array), 5);
    // Starts at -1 so that a zero really written by the getter can be told from an untouched
    // variable. Joint 2 was never set, yet the read succeeds: true means the element exists, not
    // that someone stored it.
    int32_t out = -1;
    EXPECT_TRUE(skj_skeleton_joint_data_get_f(skeleton, 2, kind, &out, sizeof out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(skj_skeleton_joint_data_get_f(skeleton, 4, kind, &out, sizeof out));
    EXPECT_EQ(out, 77);
    // Past the end, or read with another size, finds nothing.
    EXPECT_FALSE(skj_skeleton_joint_data_get_f(skeleton, 5, kind, &out, sizeof out));
    // The size doubles as a type check: two bytes asked of four-byte elements are refused, though
    // joint 4 has a value.
    int16_t small = 0;
    EXPECT_FALSE(skj_skeleton_joint_data_get_f(skeleton, 4, kind, &small, sizeof small));
    // A store of another size changes nothing.
    EXPECT_FALSE(skj_skeleton_joint_data_set_e(skeleton, 6, kind, sizeof small, &small));
    // Joint 6 lies past the end, so an accepted store would have made 7 elements. The refusal must
    // come without growing the array.
    EXPECT_EQ(dt_data_element_count_get_f(array), 5);
    EXPECT_EQ(dt_data_kind_get_f(skj_skeleton_joint_data_directory_get_f(skeleton)),
              SKJ_DATA_KIND_JOINT_DATA);
}

TEST_F(JointData, NameRules)
{
    char long_name[] = "An Extraordinarily Long Joint Name";  // 34 characters
    // The setter answers 0 for a plain success, 1 when the text reaches the limit of 29 bytes, and
    // 2 when the name is already in use.
    EXPECT_EQ(skj_joint_name_set_e(skeleton, 3, long_name), 1);
    EXPECT_EQ(std::strlen(long_name), 29u);
    EXPECT_EQ(name_of(skeleton, 3), "An Extraordinarily Long Joint");
    // 26 letters and 3 more fill the limit exactly. Nothing is lost, but the answer is still 1, so
    // 1 does not prove that text was cut.
    EXPECT_EQ(set_name(4, "abcdefghijklmnopqrstuvwxyzABC"), 1);  // exactly 29
    EXPECT_EQ(set_name(5, "Arm"), 0);
    // A duplicate is reported but stored all the same; code that needs distinct names has to act
    // on the 2.
    EXPECT_EQ(set_name(6, "Arm"), 2);
    EXPECT_EQ(name_of(skeleton, 6), "Arm");
    EXPECT_EQ(set_name(5, "Arm"), 2);  // its own name too
    EXPECT_EQ(set_name(7, ""), 0);
    // A name that would end inside a character is cut before it.
    EXPECT_EQ(set_name(8, "abcdefghijklmnopqrstuvwxyzAB\xC3\xA9"), 1);
    EXPECT_EQ(name_of(skeleton, 8), "abcdefghijklmnopqrstuvwxyzAB");
}

TEST_F(JointData, FindingJointsByName)
{
    EXPECT_EQ(skj_joint_id_get_by_name_f(skeleton, "Left Elbow"), L_ELBOW);
    EXPECT_EQ(skj_joint_id_get_by_name_f(skeleton, "left elbow"), -1);
    // An empty text is compared like any other name: it finds nothing while all joints are named,
    // and finds the new joint as soon as one has no name.
    EXPECT_EQ(skj_joint_id_get_by_name_f(skeleton, ""), -1);
    int16_t unnamed = skj_joint_create_f(skeleton);
    EXPECT_EQ(skj_joint_id_get_by_name_f(skeleton, ""), unnamed);
    // The display-name search ignores blanks and tabs around the name, which lets it accept
    // indented names. Blanks inside the name still count, so the doubled one below fails.
    EXPECT_EQ(skj_joint_id_get_by_display_name_f(skeleton, "  Left Shoulder "), L_SHOULDER);
    EXPECT_EQ(skj_joint_id_get_by_display_name_f(skeleton, "\tLeft Shoulder"), L_SHOULDER);
    EXPECT_EQ(skj_joint_id_get_by_display_name_f(skeleton, "Left  Shoulder"), -1);
    EXPECT_TRUE(skj_joint_name_unique_f(skeleton, "Tail"));
    EXPECT_FALSE(skj_joint_name_unique_f(skeleton, "Head"));
}

TEST_F(JointData, InternalNamesFallBackOnTheDisplayName)
{
    char out[SKJ_JOINT_NAME_SIZE];
    skj_joint_internal_name_get_e(skeleton, HEAD, out);
    EXPECT_STREQ(out, "Head");
    char internal[] = "HEAD_JOINT";
    EXPECT_EQ(skj_joint_internal_name_set_e(skeleton, NECK, internal), 0);
    skj_joint_internal_name_get_e(skeleton, NECK, out);
    EXPECT_STREQ(out, "HEAD_JOINT");
    // The store for Neck also opened an empty entry for Chest. An empty entry has to fall back on
    // the display name just as a missing one does.
    skj_joint_internal_name_get_e(skeleton, CHEST, out);  // below a stored one
    EXPECT_STREQ(out, "Chest");
    EXPECT_EQ(skj_joint_id_get_by_internal_name_f(skeleton, "HEAD_JOINT"), NECK);
    EXPECT_EQ(skj_joint_id_get_by_internal_name_f(skeleton, "Head"), HEAD);
    // A stored internal name hides the display name from this search: Neck is now found as
    // HEAD_JOINT only, while Head, with none stored, is still found by its display name.
    EXPECT_EQ(skj_joint_id_get_by_internal_name_f(skeleton, "Neck"), -1);
    char exact[] = "abcdefghijklmnopqrstuvwxyzABC";
    EXPECT_EQ(skj_joint_internal_name_set_e(skeleton, HEAD, exact), 1);
}

TEST_F(JointData, UniqueNamesCountOnFromTheFirstNumber)
{
    set_name(1, "Hip");
    set_name(2, "Hip_1");
    char base[] = "Hip";
    char out[256];
    // Hip and Hip_1 are taken, so counting reaches Hip_2. Joint 1 itself bears the name Hip and
    // gets no exemption, otherwise the answer would be Hip.
    EXPECT_EQ(skj_joint_name_unique_get_e(skeleton, 1, base, out, sizeof out), 0);
    EXPECT_STREQ(out, "Hip_2");
    char fresh[] = "Tail";
    EXPECT_EQ(skj_joint_name_unique_get_e(skeleton, 1, fresh, out, sizeof out), 0);
    EXPECT_STREQ(out, "Tail");
    // 32 characters, which are cut to 29 and reported with 1, as in the name setter.
    char long_base[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    EXPECT_EQ(skj_joint_name_unique_get_e(skeleton, 1, long_base, out, sizeof out), 1);
    EXPECT_EQ(std::strlen(out), 29u);
}

TEST_F(JointData, IndentedNamesCountNamedAncestors)
{
    // Neck has Chest, Spine and Pelvis above it.
    char out[256];
    // The last argument turns indentation on, at two blanks for each counted ancestor: 3 ancestors
    // give 6 blanks. The one before it leaves deform joints out.
    EXPECT_TRUE(skj_joint_display_name_get_f(skeleton, NECK, out, 0, 1));
    EXPECT_EQ(std::string(out), "      Neck");
    EXPECT_TRUE(skj_joint_display_name_get_f(skeleton, NECK, out, 0, 0));
    EXPECT_STREQ(out, "Neck");
    // An unnamed ancestor does not count, and a deform ancestor not when asked.
    set_name(SPINE, "");
    // With Spine unnamed, Chest and Pelvis remain, so the depth is 2. Once Chest is marked as a
    // deform joint, leaving such joints out brings it to 1.
    EXPECT_EQ(skj_joint_depth_get_f(skeleton, NECK, 0), 2);
    int16_t base = NECK;  // Chest deforms on behalf of Neck
    skj_skeleton_joint_data_set_e(skeleton, CHEST, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                  sizeof base, &base);
    EXPECT_EQ(skj_joint_depth_get_f(skeleton, NECK, 1), 1);
    EXPECT_EQ(skj_joint_depth_get_f(skeleton, NECK, 0), 2);
    skj_joint_display_name_get_f(skeleton, L_SHOULDER, out, 1, 1);
    EXPECT_EQ(std::string(out), "  Left Shoulder");
    // When deform joints are left out, Chest has no display name at all: the call fails and
    // empties the buffer, so no earlier text stays in it.
    EXPECT_FALSE(skj_joint_display_name_get_f(skeleton, CHEST, out, 1, 1));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(skj_joint_display_name_get_f(skeleton, SPINE, out, 0, 1));
}

TEST_F(JointData, DisplayOrderIsPreOrderWithSiblingsByName)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = sk_skeleton_hndl_create_f();
    const char* names[] = {"root", "b", "A", "c", "b2", "c1"};
    // Joints b, A and c hang under root, b2 under b and c1 under c. The child chain runs newest
    // first, c, A, b, so the expected order can only come from sorting by name.
    const int16_t parents[] = {-1, 0, 0, 0, 1, 3};
    for (int i = 0; i < 6; ++i) {
        int16_t joint = add_joint(small, parents[i], {0, 0, 0});
        char name[SKJ_JOINT_NAME_SIZE];
        std::strcpy(name, names[i]);
        skj_joint_name_set_e(small, joint, name);
    }
    std::string order;
    // Each position is turned into a joint id and then a name; the ids come out as 0, 2, 1, 4, 3,
    // 5, every joint directly followed by its own subtree.
    for (int16_t p = 0; p < 6; ++p) order += name_of(small, skj_joint_get_by_display_order_f(small, p)) + " ";
    EXPECT_EQ(order, "root A b b2 c c1 ");
    EXPECT_EQ(skj_joint_get_by_display_order_f(small, 6), -1);
    sk_skeleton_hndl_dispose(small);

    // An unlinked skeleton shows its joints in id order.
    DT_DATA_DIRECTORY_TYPE_STRUCT** loose = sk_skeleton_hndl_create_f();
    for (int i = 0; i < 3; ++i) skj_joint_create_f(loose);
    EXPECT_EQ(skj_joint_get_by_display_order_f(loose, 2), 2);
    sk_skeleton_hndl_dispose(loose);
}

TEST_F(JointData, ScaleSettersFillTheJointsBelowWithDefaults)
{
    // Joints 0 to 3 are filled with 1.0, unlike the zeros of the generic arrays, because a scale
    // of zero would collapse a joint nobody had set.
    EXPECT_TRUE(skj_joint_uniform_scale_set_e(skeleton, 4, 2.0f));
    float scale = 0;
    for (int16_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(skj_joint_uniform_scale_get_f(skeleton, j, &scale));
        EXPECT_EQ(scale, 1.0f);
    }
    EXPECT_TRUE(skj_joint_uniform_scale_get_f(skeleton, 4, &scale));
    EXPECT_EQ(scale, 2.0f);
    // Past the end the getter returns false but still writes the default, so the output is usable
    // without checking the result.
    EXPECT_FALSE(skj_joint_uniform_scale_get_f(skeleton, 5, &scale));
    EXPECT_EQ(scale, 1.0f);

    coord3 axes = {1, 2, 3};
    skj_joint_scale_set_e(skeleton, 2, &axes);
    coord3 out;
    EXPECT_TRUE(skj_joint_scale_get_f(skeleton, 1, &out));
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_TRUE(skj_joint_scale_get_f(skeleton, 2, &out));
    EXPECT_EQ(out.z, 3.0f);

    // Four halves make a unit quaternion (4 times 0.25 is 1). The joints below joint 3 are filled
    // with the identity, whose w is 1.
    quaternion turn = {0.5f, {0.5f, 0.5f, 0.5f}};
    skj_joint_zero_orientation_set_e(skeleton, 3, &turn);
    quaternion q;
    EXPECT_TRUE(skj_joint_zero_orientation_get_f(skeleton, 0, &q));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_TRUE(skj_joint_zero_orientation_get_f(skeleton, 3, &q));
    EXPECT_EQ(q.axis.z, 0.5f);
    EXPECT_FALSE(skj_joint_zero_orientation_get_f(skeleton, 9, &q));
    EXPECT_EQ(q.w, 1.0f);
}

void test_color_map(int16_t index, uint16_t* color)
{
    color[0] = uint16_t(index);
    color[1] = 1;
    color[2] = 2;
    color[3] = 3;
}

TEST_F(JointData, ColoursCycleThroughEighteenMapEntries)
{
    // The index is 204 plus the joint id modulo 18: joint 19 gives 204 + 1 = 205, and joint 17
    // gives the last entry, 221.
    EXPECT_EQ(skj_joint_color_index_get_f(skeleton, 19), 205);
    EXPECT_EQ(skj_joint_color_index_get_f(skeleton, 0), 204);
    EXPECT_EQ(skj_joint_color_index_get_f(skeleton, 17), 221);
    // Nines make a getter that writes nothing visible: the sum would be 36 instead of 0.
    uint16_t color[4] = {9, 9, 9, 9};
    skj_joint_color_get(skeleton, 19, reinterpret_cast<gm_color_type*>(color));
    EXPECT_EQ(color[0] + color[1] + color[2] + color[3], 0);  // no colour map installed
    skh_hooks.color_map_get = test_color_map;
    skj_joint_color_get(skeleton, 19, reinterpret_cast<gm_color_type*>(color));
    EXPECT_EQ(color[0], 205);
    EXPECT_EQ(color[3], 3);
}

TEST_F(JointData, AColourTableGrowsWithTheColourSet)
{
    EXPECT_EQ(skj_skeleton_joints_color_table_get_f(skeleton), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** table =
        skj_skeleton_joint_data_hndl_add_if_not_found_f(skeleton, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE);
    EXPECT_EQ(skj_skeleton_joints_color_table_get_f(skeleton), table);
    uint16_t red[4] = {65535, 0, 0, 0};
    // The first entry set is joint 3, so the table grows to 4 elements. The new entries for joints
    // 0 to 2 take the same red rather than zeros.
    skj_joint_color_table_entry_set(skeleton, 3, table, reinterpret_cast<gm_color_type*>(red));
    EXPECT_EQ(dt_data_element_count_get_f(table), 4);
    uint16_t out[4] = {};
    for (int16_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(skj_joint_color_table_entry_get(skeleton, j, table, reinterpret_cast<gm_color_type*>(out)));
        EXPECT_EQ(out[0], 65535) << j;
    }
    EXPECT_FALSE(skj_joint_color_table_entry_get(skeleton, 4, table, reinterpret_cast<gm_color_type*>(out)));
}

TEST_F(JointData, LimitsAreNormalizedOnFirstUseAndKeptAfterwards)
{
    DT_DATA_HEADER_TYPE_STRUCT** limits = skj_joint_limits_hndl_get_f(skeleton);
    // Values an older writer left in a fresh array (id 0) are reset, the locks kept.
    SJK_JOINT_LIMITS_TYPE junk{};
    junk.lock_flags = SJK_LOCK_Y;
    junk.angle_ranges[0] = {-5.0f, 5.0f};
    junk.position_ranges[1] = {1.0f, 2.0f};
    // Writes the record directly instead of through the limits setter, so the array keeps id 0 and
    // the next read still has the normalizing to do.
    dt_data_element_set(limits, reinterpret_cast<const char*>(&junk), 2);
    float max = 0;
    float min = 0;
    for (char axis = 0; axis < 6; ++axis) {
        skj_joint_limits_get_f(skeleton, 2, axis, &max, &min);
        EXPECT_EQ(max, 180.0f);
        EXPECT_EQ(min, -180.0f);
    }
    // Id 1 marks the array as normalized. Without this mark, each later read would reset limits
    // that were set on purpose.
    EXPECT_EQ(dt_data_id_get_f(limits), 1);
    SJK_JOINT_LIMITS_TYPE stored;
    dt_data_element_get_f(limits, &stored, 2, sizeof stored);
    EXPECT_EQ(float(stored.position_ranges[1].max), 0.0f);
    EXPECT_TRUE(skj_joint_angle_axis_lock_get_f(skeleton, 2, 1));

    // Axis codes 3 to 5 are the negative directions of 0 to 2 and share their records: 4 and 1
    // both mean Y, so a range set through one is read through the other, and X keeps its 180.
    skj_joint_limits_set(skeleton, 5, 4, 90.0f, -45.0f);
    for (char axis : {1, 4}) {
        skj_joint_limits_get_f(skeleton, 5, axis, &max, &min);
        EXPECT_EQ(max, 90.0f);
        EXPECT_EQ(min, -45.0f);
    }
    skj_joint_limits_get_f(skeleton, 5, 0, &max, &min);
    EXPECT_EQ(max, 180.0f);
    // A joint without a record reads zeros; a skeleton without limits too.
    EXPECT_FALSE(skj_joint_limits_get_f(skeleton, 99, 0, &max, &min));
    EXPECT_EQ(max, 0.0f);
    // From here on the local handle is stale and must not be used; the calls below look the array
    // up again through the skeleton.
    dt_data_element_data_hndl_delete(skeleton, limits);
    EXPECT_FALSE(skj_joint_limits_get_f(skeleton, 5, 1, &max, &min));
    EXPECT_EQ(min, 0.0f);
    // Without a limits array the setter does nothing, and creating a joint still succeeds.
    skj_joint_limits_set(skeleton, 5, 1, 1.0f, 1.0f);
    EXPECT_EQ(skj_joint_create_f(skeleton), JOINT_COUNT);  // no limits array: no record
}

TEST_F(JointData, LocksAreOneBitPerAxis)
{
    DT_DATA_HEADER_TYPE_STRUCT** limits = skj_joint_limits_hndl_get_f(skeleton);
    // Code 5 is negative Z and shares its bit with code 2. The lock is therefore set through 5,
    // read through 2, cleared through 2 and read again through 5.
    skj_joint_angle_axis_lock_set(skeleton, 1, 5, 1);
    SJK_JOINT_LIMITS_TYPE stored;
    dt_data_element_get_f(limits, &stored, 1, sizeof stored);
    EXPECT_EQ(stored.lock_flags, SJK_LOCK_Z);
    EXPECT_TRUE(skj_joint_angle_axis_lock_get_f(skeleton, 1, 2));
    // Clearing a bit that is already clear must leave it so; a toggle would lock X here.
    skj_joint_angle_axis_lock_set(skeleton, 1, 0, 0);  // already unlocked
    dt_data_element_get_f(limits, &stored, 1, sizeof stored);
    EXPECT_EQ(stored.lock_flags, SJK_LOCK_Z);
    skj_joint_angle_axis_lock_set(skeleton, 1, 2, 0);
    EXPECT_FALSE(skj_joint_angle_axis_lock_get_f(skeleton, 1, 5));
}

} // namespace
