// Joint maps between skeletons: the record and its tables, the upgrade of older tables,
// the searches, the disk image, and retargeting poses between the test figure and a
// figure with other names and another joint order. Expected rotations are computed with
// Eigen from the source pose, independently of the pose products.
#include <Eigen/Geometry>

#include <algorithm>
#include <string>
#include <vector>

#include "dt_image.h"
#include "jtm_test_maps.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "skc_skeleton_compare.h"

using namespace jtm_test;

namespace {

// The fixture adds no members; it gives these tests one suite name and the set-up and tear-down of
// SkeletonTest.
class JointMaps : public SkeletonTest {};

// Eigen's four-argument constructor takes w first, while coeffs() holds x, y, z, w. Passing the
// parts by name here keeps that difference out of the tests.
Eigen::Quaterniond eigen_of(const quaternion& q)
{
    return Eigen::Quaterniond(q.w, q.axis.x, q.axis.y, q.axis.z);
}

Eigen::Quaterniond eigen_of(const uq_quaternion& q)
{
    // A uq_quaternion holds fixed-point parts in which 16384 is 1.0, so 11585 becomes about
    // 0.7071. The result is not normalised, so rounding leaves its length slightly off one; the
    // tolerances in the tests have to cover that.
    return Eigen::Quaterniond(q.w / 16384.0, q.axis.x / 16384.0, q.axis.y / 16384.0, q.axis.z / 16384.0);
}

// The same rotation (q and -q are one rotation) within the tolerance.
::testing::AssertionResult same_rotation(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b,
                                         double tolerance)
{
    // The distance is the largest difference of one component, taken against b and against -b,
    // whichever is smaller. For a = (1, 0, 0, 0) and b = (-1, 0, 0, 0) the first gives 2, the
    // second 0, so d is 0. It is not an angle: for small turns it is at most about half the angle
    // between the two in radians.
    double d = std::min((a.coeffs() - b.coeffs()).cwiseAbs().maxCoeff(),
                        (a.coeffs() + b.coeffs()).cwiseAbs().maxCoeff());
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w() << ", " << a.x() << ", " << a.y() << ", " << a.z()
                                         << ") vs (" << b.w() << ", " << b.x() << ", " << b.y() << ", "
                                         << b.z() << ")";
}

// The world rotation of a joint of a pose, from its local orientations, parents first.
Eigen::Quaterniond world_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                            int16_t joint)
{
    // The walk goes from the joint up to the root, so each parent is multiplied on from the left.
    // On a chain 0 → 1 → 2, joint 2 gives q2, then q1·q2, then q0·q1·q2. A negative joint gives
    // the identity.
    Eigen::Quaterniond r = Eigen::Quaterniond::Identity();
    for (int16_t j = joint; j >= 0;) {
        uq_quaternion q;
        sjv_joint_orientation_get(pose, j, &q);
        r = eigen_of(q) * r;
        // Starting at -1 ends the walk if the lookup writes no parent; keeping the former value
        // could loop for ever on the same joint.
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, j, &parent);
        j = parent;
    }
    return r;
}

std::string image_bytes(char** image, int32_t offset, size_t length)
{
    // The explicit length keeps zero bytes, which a C string would stop at. The range from offset
    // must lie within the image, as no bound is checked here.
    return std::string(*image + offset, length);
}

std::string be(std::initializer_list<int> values)
{
    std::string out;
    // Each value becomes one byte and zeros are kept, so be({0, 2}) is two bytes long. A number
    // wider than a byte has to be spelled out byte by byte, high byte first.
    for (int v : values) out += char(v);
    return out;
}

// A map written and read back, as a map from a file comes in.
JTM_JOINTS_MAPS_TYPE_STRUCT** through_image(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    // Checks here and in older_map use EXPECT, because gtest's ASSERT macros return without a
    // value and cannot stand in a function that returns one. Callers therefore test the result for
    // null themselves. The passed map stays the caller's, and the map returned is a second one to
    // dispose.
    char** image = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(map, image));
    // The reader takes the offset by pointer; zero starts it at the head of the image.
    int32_t offset = 0;
    JTM_JOINTS_MAPS_TYPE_STRUCT** back = dt_data_handle_read_f(image, &offset);
    mm_handle_dispose(image);
    return back;
}

// A map as an older file holds it: the map record and one table of the older kind.
JTM_JOINTS_MAPS_TYPE_STRUCT** older_map(int32_t kind, int32_t element_size)
{
    // The record is created with room for the map's own fields after the header, because the next
    // statement writes one of them. A record of the small header alone would have no such field.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = dt_data_create_without_template_f(
        JTM_JOINTS_MAPS_TYPE, int32_t(sizeof(JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT)), DT_DATA_SLOT_SIZE,
        DT_ELEMENT_KIND_DATA_HNDL);
    // With the editor switched off beforehand, the tests can see that a conversion switches it on
    // again.
    reinterpret_cast<JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT*>(*map)->maps.dont_always_show_editor = 1;
    // The map is still empty, so this table becomes element 0, where the tests fetch it to fill in
    // rows.
    EXPECT_NE(dt_data_element_add_without_template_f(map, -1, kind, DT_DATA_SMALL_HEADER_SIZE, element_size,
                                                     DT_ELEMENT_KIND_GENERIC),
              nullptr);
    return map;
}

// Checks the layout of a fresh map and then how the accessors relate to the stored flags.
TEST_F(JointMaps, ANewMapHasThePlaceholderFirstAndAsksForTheEditor)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ((*map)->data_header_size, DT_DATA_SMALL_HEADER_SIZE);
    EXPECT_EQ((*map)->fixed_size, 58);
    ASSERT_EQ(dt_data_element_count_get_f(map), 2);
    // The first element has kind -1 and the real table comes second, so code must find the table
    // by its kind and not take element 0.
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(map, 0)), -1);
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(map, 1)), JTM_JOINT_MAP_TABLE_TYPE);
    EXPECT_EQ(dt_data_element_size_get_f(dt_data_element_hndl_get_f(map, 0)), 42);
    EXPECT_EQ(jtm_joint_map_table_hndl_get_f(map), dt_data_element_hndl_get_f(map, 1));
    // Two of the flags are stored negated: a zero in dont_always_show_editor or
    // dont_auto_map_mirrors reads as true. A zeroed record therefore shows the editor and maps
    // mirrors, while its xforms count as not valid.
    EXPECT_TRUE(jtm_joint_map_show_editor_get_f(map));
    EXPECT_TRUE(jtm_joint_map_auto_map_mirrors_get_f(map));
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(map));
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(map), 0);
    // Passing 0 to the first two setters must store 1, and passing 1 to the third must store 1.
    // Reading the raw fields below catches a getter and setter that are wrong in the same way and
    // would cancel out.
    jtm_joint_map_show_editor_set(map, 0);
    jtm_joint_map_auto_map_mirrors_set(map, 0);
    jtm_joint_map_xforms_are_valid_set(map, 1);
    const JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT& fields =
        reinterpret_cast<JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT*>(*map)->maps;
    EXPECT_EQ(fields.dont_always_show_editor, 1);
    EXPECT_EQ(fields.dont_auto_map_mirrors, 1);
    EXPECT_EQ(fields.xforms_are_valid, 1);
    EXPECT_FALSE(jtm_joint_map_show_editor_get_f(map));
    dt_data_dispose(map);
}

TEST_F(JointMaps, InitialisingGivesOneEntryPerJointOrStoredRange)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(5);
    // Joints 2 to 4 now form one stored range, so five joints give three entries: (0, 0), (1, 1)
    // and (2, 4).
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(chain, 2, 4));
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    // Set to valid first, so that the check after the loop shows that initialising resets it.
    jtm_joint_map_xforms_are_valid_set(map, 1);
    // If the second round appended to the first, the count would be 6 instead of 3.
    for (int round = 0; round < 2; ++round) {  // a second initialisation starts afresh
        jtm_joints_maps_initialize_f(map, nullptr, chain);
        ASSERT_EQ(jtm_joint_map_entry_count_get_f(map), 3);
        const JTR_JOINT_RANGE_TYPE expected[] = {{0, 0}, {1, 1}, {2, 4}};
        for (int32_t i = 0; i < 3; ++i) {
            JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(map, i);
            EXPECT_EQ(e.dest.start_joint, expected[i].start_joint) << i;
            EXPECT_EQ(e.dest.end_joint, expected[i].end_joint) << i;
            EXPECT_EQ(e.source.start_joint, -1);
            EXPECT_EQ(e.source.end_joint, -1);
            // The unary plus yields a temporary. Gtest takes its arguments by reference, and the
            // floats of a 42-byte entry start at offset 10, where a plain float reference would be
            // misaligned.
            EXPECT_EQ(+e.xform.w, 1.0f);
            EXPECT_EQ(+e.offset.w, 1.0f);
        }
    }
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(map));
    // Each entry has a destination but no source yet, and that does not count as mapped.
    EXPECT_EQ(jtm_entries_mapped_get_f(map), 0);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

// Follows one distinctive entry through insertions and deletions around it, then through a clear.
TEST_F(JointMaps, EntriesAreSetInsertedDeletedCountedAndCleared)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(4);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(chain, chain);
    // The source range comes first and the destination second: joint 2 of the source drives joint
    // 1 here.
    JTM_JOINT_MAP_TYPE_STRUCT e = make_entry({2, 2}, {1, 1}, turn(90, {0, 0, 1}), turn(30, {1, 0, 0}));
    e.mirror = 1;
    jtm_joint_map_entry_set(map, 1, &e);
    JTM_JOINT_MAP_TYPE_STRUCT extra = make_entry({0, -1}, {-1, -1});
    // Index -1 appends and index 0 inserts in front. The four entries become six, and the entry
    // set at index 1 moves to index 2.
    ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &extra));
    ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, 0, &extra));
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(map), 6);
    // Mapped: a destination and a source; the two inserted entries have no destination.
    EXPECT_EQ(jtm_entries_mapped_get_f(map), 1);
    // The order matters for the indices. Removing the front entry moves the appended one from 5 to
    // 4, so the second call deletes index 4, and the entry under test is back at index 1.
    jtm_joint_map_entry_delete(map, 0, nullptr);
    jtm_joint_map_entry_delete(map, 4, nullptr);
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(map), 4);
    JTM_JOINT_MAP_TYPE_STRUCT back = entry_at(map, 1);
    // Comparing the whole entry shows that moving it within the table changed no byte, the mirror
    // flag and both quaternions included.
    EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
    // Marked valid first, because clearing has to take the mark away: the xforms it described are
    // gone.
    jtm_joint_map_xforms_are_valid_set(map, 1);
    jtm_joints_maps_clear(map);
    back = entry_at(map, 1);
    EXPECT_EQ(back.source.start_joint, -1);
    EXPECT_EQ(back.source.end_joint, -1);
    EXPECT_EQ(back.dest.start_joint, 1);  // destinations and mirror flags stay
    EXPECT_EQ(back.mirror, 1);
    EXPECT_EQ(+back.xform.w, 1.0f);
    EXPECT_EQ(+back.offset.axis.x, 0.0f);
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(map));
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

// The searches return the index of an entry, or -1 when none matches. The last two cases return a
// joint number instead.
TEST_F(JointMaps, SearchesFindTheFirstMatchingEntry)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(6);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    // An end of -1 with a valid start means a single joint, as in the third entry; -1 for both
    // means no joint, as in the fourth.
    JTM_JOINT_MAP_TYPE_STRUCT entries[] = {
        make_entry({0, 0}, {0, 0}),
        make_entry({1, 3}, {3, 5}),
        make_entry({4, -1}, {1, 1}),
        make_entry({-1, -1}, {2, 2}),
    };
    for (auto& e : entries) ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &e));
    struct Case {
        const char* what;
        int32_t got;
        int32_t expected;
    } cases[] = {
        {"source start of a range", jtm_joint_map_source_joint_find_f(map, chain, 1), 1},
        {"source inside a range", jtm_joint_map_source_joint_find_f(map, chain, 2), 1},
        {"source with end -1", jtm_joint_map_source_joint_find_f(map, chain, 4), 2},
        {"source not mapped", jtm_joint_map_source_joint_find_f(map, chain, 5), -1},
        {"dest range end", jtm_joint_map_dest_joint_find_f(map, chain, 5), 1},
        {"dest single", jtm_joint_map_dest_joint_find_f(map, chain, 2), 3},
        {"inside: the range's start", jtm_joint_map_dest_joint_inside_range_find_f(map, chain, 3), -1},
        {"inside: the range's end", jtm_joint_map_dest_joint_inside_range_find_f(map, chain, 5), 1},
        {"inside: a single joint", jtm_joint_map_dest_joint_inside_range_find_f(map, chain, 1), -1},
        {"dest start 3", jtm_joint_map_dest_joint_start_joint_find_f(map, 3), 1},
        {"dest start 4 (inside)", jtm_joint_map_dest_joint_start_joint_find_f(map, 4), -1},
        {"dest start of source 2", jtm_joint_map_dest_start_joint_get_f(map, chain, 2), 3},
        {"dest start of source 5", jtm_joint_map_dest_start_joint_get_f(map, chain, 5), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

// The map holds its own copies of the two skeletons as further elements beside its tables.
TEST_F(JointMaps, SkeletonCopiesAreReplacedOnlyOnceTheNewOneIsIn)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(true);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    // Building the entries from two skeletons does not store the skeletons; that takes the
    // separate calls below.
    EXPECT_EQ(jtm_joint_map_source_skeleton_get_f(map), nullptr);
    ASSERT_FALSE(jtm_joint_map_skeleton_set_e(map, figure, JTM_SKELETON_ID_SOURCE));
    ASSERT_FALSE(jtm_joint_map_skeleton_set_e(map, mover, JTM_SKELETON_ID_DEST));
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_copy = jtm_joint_map_source_skeleton_get_f(map);
    ASSERT_NE(source_copy, nullptr);
    EXPECT_EQ(skc_skeleton_compare_f(source_copy, figure), 0);
    // A hierarchy copy: no part objects, no names.
    EXPECT_EQ(dt_data_field_hndl_get_f(source_copy, DT_DATA_KIND_OBJECT_3D_ARRAY), nullptr);
    EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_dest_skeleton_get_f(map), mover), 0);
    // Setting the source a second time must replace the copy. Added beside the former one, it
    // would make the element count 5.
    ASSERT_FALSE(jtm_joint_map_skeleton_set_e(map, mover, JTM_SKELETON_ID_SOURCE));
    EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_source_skeleton_get_f(map), mover), 0);
    EXPECT_EQ(dt_data_element_count_get_f(map), 4);  // two tables, two copies
    // When no copy can be made the former one stays.
    mm_test_fail_after(1);
    // The failure is armed for this call alone and switched off before the checks. Had the former
    // copy been removed before the new one was made, the source skeleton would now be missing and
    // the count would be 3.
    EXPECT_TRUE(jtm_joint_map_skeleton_set_e(map, figure, JTM_SKELETON_ID_SOURCE));
    mm_test_fail_after(0);
    // Clears what the provoked failure may have recorded, so that it is not taken for an error of
    // the calls that follow.
    em_error_reset();
    EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_source_skeleton_get_f(map), mover), 0);
    EXPECT_EQ(dt_data_element_count_get_f(map), 4);
    // The duplicate drops both skeletons but keeps the table, one entry for each joint of the
    // destination. It is a separate map to dispose, and the check on the first map's source shows
    // that making it took nothing away there.
    JTM_JOINTS_MAPS_TYPE_STRUCT** bare = jtm_joint_map_duplicate_without_skeletons_f(map);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(jtm_joint_map_source_skeleton_get_f(bare), nullptr);
    EXPECT_EQ(jtm_joint_map_dest_skeleton_get_f(bare), nullptr);
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(bare), MOVER_COUNT);
    EXPECT_NE(jtm_joint_map_source_skeleton_get_f(map), nullptr);
    dt_data_dispose(bare);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

TEST_F(JointMaps, MappingIsNeededOnlyBetweenDifferentSkeletons)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** twin = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    EXPECT_FALSE(jtm_joint_mapping_needed_f(figure, figure));
    // The twin is a different handle with equal content, so the answer must come from comparing
    // the skeletons and not the handles.
    EXPECT_FALSE(jtm_joint_mapping_needed_f(figure, twin));
    EXPECT_TRUE(jtm_joint_mapping_needed_f(figure, mover));
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(twin);
    sk_skeleton_hndl_dispose(mover);
}

// Checks the written bytes one by one before reading them back, since a round trip alone would
// also pass if writer and reader shared the same wrong byte order.
TEST_F(JointMaps, AMapIsBigEndianOnDiskAndReadsBack)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(4);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(chain, chain);
    // These values are exact in binary and have easily read patterns: 0.5 is 3F 00 00 00 and -1 is
    // BF 80 00 00. Different signs and range ends make swapped fields show up.
    JTM_JOINT_MAP_TYPE_STRUCT e = make_entry({2, 3}, {1, 1}, {0.5f, {0.5f, -0.5f, 0.5f}}, {-1.0f, {0, 0, 0}});
    e.mirror = 1;
    jtm_joint_map_entry_set(map, 1, &e);
    jtm_joint_map_auto_map_mirrors_set(map, 0);
    ASSERT_FALSE(jtm_joint_map_skeleton_set_e(map, chain, JTM_SKELETON_ID_DEST));
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(map, image));
    // The map's image: its header from offset 12 on, its 14 bytes of fields, four slots;
    // then its children in order (placeholder, current table, skeleton copy).
    constexpr int32_t F = DT_DATA_SMALL_HEADER_SIZE - 12;
    EXPECT_EQ(image_bytes(image, 24 - 12, 4), "JTM ");
    // Three flag bytes follow the first four bytes of the fields. Switching automatic mirrors off
    // stored a 1 in the middle one, as that flag is negated.
    EXPECT_EQ(image_bytes(image, F + 4, 3), be({0, 1, 0}));
    // One four-byte slot for each of the three children comes after the fields: 32 + 14 + 12 puts
    // the placeholder at 58.
    int32_t placeholder = F + 14 + 3 * 4;  // the placeholder's image follows the map's
    // The placeholder's kind of -1 is four FF bytes.
    EXPECT_EQ(image_bytes(image, placeholder + 24 - 12, 4), be({0xFF, 0xFF, 0xFF, 0xFF}));
    // With no elements, the placeholder takes up just its header: 58 + 32 = 90.
    int32_t table = placeholder + F;  // an empty small-header record
    EXPECT_EQ(image_bytes(image, table + 24 - 12, 4), "JMP1");
    EXPECT_EQ(image_bytes(image, table + 36 - 12, 4), be({0, 0, 0, 42}));
    // Skips the table's header and its first entry of 42 bytes to reach the entry set above: 90 +
    // 32 + 42 = 164.
    int32_t second = table + F + 42;
    // Four 16-bit joints, source (2, 3) and then destination (1, 1), each with its high byte
    // first.
    EXPECT_EQ(image_bytes(image, second, 8), be({0, 2, 0, 3, 0, 1, 0, 1}));
    EXPECT_EQ(image_bytes(image, second + 8, 1), be({1}));
    // Within an entry the xform starts at byte 10 with w, x, y, z in four bytes each, which puts y
    // at 18. The offset quaternion follows at 26 and ends the entry at 42.
    EXPECT_EQ(image_bytes(image, second + 10, 4), be({0x3F, 0, 0, 0}));   // xform w 0.5
    EXPECT_EQ(image_bytes(image, second + 18, 4), be({0xBF, 0, 0, 0}));   // xform y -0.5
    EXPECT_EQ(image_bytes(image, second + 26, 4), be({0xBF, 0x80, 0, 0})); // offset w -1
    int32_t offset = 0;
    JTM_JOINTS_MAPS_TYPE_STRUCT** back = dt_data_handle_read_f(image, &offset);
    mm_handle_dispose(image);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(jtm_joint_map_auto_map_mirrors_get_f(back));
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(back), 4);
    JTM_JOINT_MAP_TYPE_STRUCT read = entry_at(back, 1);
    // An exact comparison is right here, since swapping bytes out and back loses nothing.
    EXPECT_EQ(std::memcmp(&read, &e, sizeof e), 0);
    EXPECT_EQ(skc_skeleton_compare_f(jtm_joint_map_dest_skeleton_get_f(back), chain), 0);
    dt_data_dispose(back);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

// Checks what survives the conversion of 26-byte rows: the ranges and the mirror flags do, while
// the rotations start out as identity.
TEST_F(JointMaps, TheOldestTableIsConvertedOnFirstAccessKeepingRangesAndMirrors)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = older_map(JTM_JOINT_MAP_TABLE_OLD_TYPE, 26);
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_element_hndl_get_f(map, 0);
    // The rows differ in their ranges and cover a missing source. The vectors in them must leave
    // no trace in the new entries.
    JTM_JOINT_MAP_OLD_TYPE_STRUCT rows[3] = {};
    rows[0] = {{0, 0}, {0, 0}, 1, 0, {10, 20, 30}, {1, 1, 1}, 1};
    rows[1] = {{1, 2}, {1, 1}, 2, 1, {0, 0, 0}, {0, 0, 0}, 0};
    rows[2] = {{-1, -1}, {2, 3}, 0, 1, {5, 5, 5}, {0, 0, 0}, 0};
    ASSERT_FALSE(dt_data_elements_insert_e(old, rows, 0, 3));
    JTM_JOINTS_MAPS_TYPE_STRUCT** read = through_image(map);
    ASSERT_NE(read, nullptr);
    // This check has to come before the entry count. Reading the flag does not convert the table,
    // whereas counting does, and the conversion switches the editor on.
    EXPECT_FALSE(jtm_joint_map_show_editor_get_f(read));
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(read), 3);  // the first access converts
    EXPECT_TRUE(jtm_joint_map_show_editor_get_f(read));
    // The new table goes in front and the old one stays behind it, so element 0 is now of the
    // current kind.
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(read, 0)), JTM_JOINT_MAP_TABLE_TYPE);
    EXPECT_NE(dt_data_field_hndl_get_f(read, JTM_JOINT_MAP_TABLE_OLD_TYPE), nullptr);  // kept
    for (int32_t i = 0; i < 3; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(read, i);
        EXPECT_EQ(e.source.start_joint, rows[i].source.start_joint) << i;
        EXPECT_EQ(e.source.end_joint, rows[i].source.end_joint) << i;
        EXPECT_EQ(e.dest.start_joint, rows[i].dest.start_joint) << i;
        EXPECT_EQ(e.dest.end_joint, rows[i].dest.end_joint) << i;
        EXPECT_EQ(e.mirror, rows[i].mirror) << i;
        EXPECT_EQ(+e.xform.w, 1.0f);
        EXPECT_EQ(+e.xform.axis.x, 0.0f);
        EXPECT_EQ(+e.offset.w, 1.0f);
    }
    // A second call finds the current table and reports that nothing was converted. Otherwise each
    // access could add another table.
    EXPECT_FALSE(jtm_joint_map_convert_to_latest_f(read));
    EXPECT_EQ(dt_data_element_count_get_f(read), 2);  // converted once
    dt_data_dispose(read);
    dt_data_dispose(map);
}

// A 3.9 map of ten entries: joint i of a ten-joint chain from joint i, with a quarter
// turn about y as xform. Retargeting conjugates the source's local rotation by it.
TEST_F(JointMaps, AThreeNineMapRetargetsWithItsFormulaUntilItIsConverted)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(10);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = older_map(JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE, 42);
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_element_hndl_get_f(map, 0);
    const quaternion y90 = turn(90, {0, 1, 0});
    const quaternion z30 = turn(30, {0, 0, 1});
    for (int16_t i = 0; i < 10; ++i) {
        // Entry 3 alone gets an offset turn, so joints 2 and 3 tell the effect of the xform from
        // that of the offset.
        JTM_JOINT_MAP_TYPE_STRUCT e = make_entry({i, i}, {i, i}, y90, i == 3 ? z30 : quaternion{1, {0, 0, 0}});
        e.mirror = i & 1;
        ASSERT_FALSE(dt_data_element_insert_e(old, reinterpret_cast<const char*>(&e), -1));
    }
    JTM_JOINTS_MAPS_TYPE_STRUCT** read = through_image(map);
    ASSERT_NE(read, nullptr);
    // Counting and searching work directly on the 3.9 table, which has the same 42-byte entries,
    // and leave it unconverted; the explicit conversion further down still returns true.
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(read), 10);
    EXPECT_EQ(jtm_entries_mapped_get_f(read), 10);
    EXPECT_EQ(jtm_joint_map_dest_joint_find_f(read, chain, 7), 7);

    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(chain);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest = rest_pose(chain);
    const quaternion x90 = turn(90, {1, 0, 0});
    // The setter is given a changeable copy, while x90 stays as the reference for the last check.
    quaternion x = x90;
    sjv_joint_orientation_float_set(source, 2, &x);
    sjv_joint_orientation_float_set(source, 3, &x);
    jtm_joints_values_map(read, source, dest, nullptr);
    // y90 · x90 · y90⁻¹ turns about the y-turned x axis, -z; the offset then adds its turn.
    Eigen::Quaterniond conjugated = Eigen::Quaterniond(Eigen::AngleAxisd(M_PI / 2, -Eigen::Vector3d::UnitZ()));
    uq_quaternion got;
    sjv_joint_orientation_get(dest, 2, &got);
    EXPECT_TRUE(same_rotation(eigen_of(got), conjugated, 2e-4));
    sjv_joint_orientation_get(dest, 3, &got);
    // The offset is multiplied on from the left, after the conjugation; in the other order the
    // result would be a different rotation only if the two did not commute, and here both turn
    // about z.
    EXPECT_TRUE(same_rotation(eigen_of(got), eigen_of(z30) * conjugated, 2e-4));
    sjv_joint_orientation_get(dest, 5, &got);
    // Joint 5 is at rest in the source, and conjugating the identity gives the identity whatever
    // the xform is.
    EXPECT_TRUE(same_rotation(eigen_of(got), Eigen::Quaterniond::Identity(), 1e-4));

    // Unlike the oldest table, this one is converted on request. The ranges and mirror flags are
    // carried over, while the quarter-turn xforms and the offset are reset to identity.
    EXPECT_TRUE(jtm_joint_map_convert_to_latest_f(read));
    EXPECT_TRUE(jtm_joint_map_show_editor_get_f(read));
    EXPECT_FALSE(jtm_joint_map_convert_to_latest_f(read));
    ASSERT_EQ(jtm_joint_map_entry_count_get_f(read), 10);
    for (int16_t i = 0; i < 10; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT e = entry_at(read, i);
        EXPECT_EQ(e.source.start_joint, i);
        EXPECT_EQ(e.dest.end_joint, i);
        EXPECT_EQ(e.mirror, i & 1);
        EXPECT_EQ(+e.xform.w, 1.0f);
        EXPECT_EQ(+e.offset.w, 1.0f);
    }
    // Converted, the map retargets with the current formula: identity xforms copy.
    jtm_joints_values_map(read, source, dest, nullptr);
    // The destination still holds the turn about -z from the first retargeting, so finding the
    // turn about x shows that the new formula has overwritten it.
    sjv_joint_orientation_get(dest, 2, &got);
    EXPECT_TRUE(same_rotation(eigen_of(got), eigen_of(x90), 2e-4));
    sjv_joints_values_dispose(source);
    sjv_joints_values_dispose(dest);
    dt_data_dispose(read);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

TEST_F(JointMaps, IdentityXformsBetweenEqualSkeletonsCopyThePose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = make_figure(false);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, copy);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) map_joint(map, j, {j, j});
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(figure);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest = rest_pose(copy);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        // Each joint gets its own angle and axis, such as 10 degrees about y for joint 0 and 17
        // degrees about (1, 1, 1) for joint 1, so a mix-up of joints would show. The y part of 1
        // keeps the axis from being zero.
        uq_quaternion q = unit_turn(float(10 + 7 * j), {float(j % 3), 1.0f, float(j % 2)});
        sjv_joint_orientation_set(source, j, &q);
    }
    jtm_joints_values_map(map, source, dest, nullptr);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        uq_quaternion a;
        uq_quaternion b;
        sjv_joint_orientation_get(source, j, &a);
        sjv_joint_orientation_get(dest, j, &b);
        // Within fixed-point rounding of the world products.
        EXPECT_NEAR(a.w, b.w, 8) << j;
        EXPECT_NEAR(a.axis.x, b.axis.x, 8) << j;
        EXPECT_NEAR(a.axis.y, b.axis.y, 8) << j;
        EXPECT_NEAR(a.axis.z, b.axis.z, 8) << j;
    }
    sjv_joints_values_dispose(source);
    sjv_joints_values_dispose(dest);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(copy);
}

// The test figure's pose onto the second figure: each destination joint's world rotation
// becomes its source joint's world rotation times the entry's xform; the left arm's
// frames differ by a quarter turn about z, so its entries carry that turn.
TEST_F(JointMaps, RetargetingGivesEachMappedJointItsSourceWorldRotationThroughTheXform)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = map_for(figure, mover);
    const quaternion z90 = turn(90, {0, 0, 1});
    const quaternion none = {1, {0, 0, 0}};
    auto xform_of = [&](int16_t m) {
        return m == M_L_COLLAR || m == M_L_FOREARM || m == M_L_WRIST ? z90 : none;
    };
    // One wrist of the destination is left without a source, to see that retargeting does not
    // touch it.
    for (int16_t m = 0; m < MOVER_COUNT; ++m)
        if (m != M_R_WRIST) map_joint(map, m, {kMover[m].figure_joint, kMover[m].figure_joint}, xform_of(m));
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(figure);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest = rest_pose(mover);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        // The x part of 1 keeps the axis from being zero, and the angles grow by 11 degrees a
        // joint, so no two source joints share a local rotation.
        uq_quaternion q = unit_turn(float(5 + 11 * j), {1.0f, float(j % 4) - 1.5f, float(j % 3)});
        sjv_joint_orientation_set(source, j, &q);
    }
    const uq_quaternion marker = unit_turn(40, {0, 1, 0});
    sjv_joint_orientation_set(dest, M_R_WRIST, &marker);
    jtm_joints_values_map(map, source, dest, nullptr);
    for (int16_t m = 0; m < MOVER_COUNT; ++m) {
        if (m == M_R_WRIST) continue;
        // The xform stands on the right, so it turns the joint's own frame and not the world.
        // Comparing world rotations is needed because the two figures have different parents, and
        // equal local rotations would not mean equal poses.
        Eigen::Quaterniond expected = world_of(figure, source, kMover[m].figure_joint) * eigen_of(xform_of(m));
        // The tolerance is wider than for single joints, because each world rotation is a product
        // of several rounded local ones.
        EXPECT_TRUE(same_rotation(world_of(mover, dest, m), expected, 2e-3)) << kMover[m].name;
    }
    uq_quaternion kept;
    sjv_joint_orientation_get(dest, M_R_WRIST, &kept);
    // The local value is compared byte for byte; the wrist's world rotation may still change with
    // its parents.
    EXPECT_EQ(std::memcmp(&kept, &marker, sizeof kept), 0);
    sjv_joints_values_dispose(source);
    sjv_joints_values_dispose(dest);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

// A destination range (3, 5) on the chain 3 → 4 → 5 driven by one source joint: a third
// of the rotation on each of its joints; an unmapped joint keeps its orientation.
TEST_F(JointMaps, ARangeEntrySpreadsItsRotationOverTheRange)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_chain = make_chain(2);
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest_chain = make_chain(6);
    // The extra joint branches off the root, outside the range from 3 to 5.
    int16_t side = add_joint(dest_chain, 0, {0.1f, 0.0f, 0.0f});
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    // Joints 1, 2 and the side joint have entries without a source, so the one driven joint
    // besides the root is the range.
    JTM_JOINT_MAP_TYPE_STRUCT entries[] = {
        make_entry({0, 0}, {0, 0}),
        make_entry({-1, -1}, {1, 1}),
        make_entry({-1, -1}, {2, 2}),
        make_entry({1, 1}, {3, 5}),
        make_entry({-1, -1}, {side, side}),
    };
    for (auto& e : entries) ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &e));
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(source_chain);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest = rest_pose(dest_chain);
    uq_quaternion z90 = unit_turn(90, {0, 0, 1});
    sjv_joint_orientation_set(source, 1, &z90);
    uq_quaternion marker = unit_turn(20, {0, 1, 0});
    sjv_joint_orientation_set(dest, side, &marker);
    jtm_joints_values_map(map, source, dest, nullptr);
    // 90 degrees over three joints is 30 for each, which is π/6. The joints above the range stay
    // at rest, so the three turns add up to the full 90 at joint 5.
    Eigen::Quaterniond third(Eigen::AngleAxisd(M_PI / 6, Eigen::Vector3d::UnitZ()));
    for (int16_t j = 3; j <= 5; ++j) {
        uq_quaternion got;
        sjv_joint_orientation_get(dest, j, &got);
        EXPECT_TRUE(same_rotation(eigen_of(got), third, 3e-4)) << j;
    }
    uq_quaternion kept;
    sjv_joint_orientation_get(dest, side, &kept);
    EXPECT_EQ(std::memcmp(&kept, &marker, sizeof kept), 0);
    sjv_joints_values_dispose(source);
    sjv_joints_values_dispose(dest);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(source_chain);
    sk_skeleton_hndl_dispose(dest_chain);
}

// Entries read from a file may name joints neither skeleton has: they write nothing.
TEST_F(JointMaps, EntriesNamingJointsOutsideTheSkeletonsAreSkipped)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(3);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    // The chain has joints 0 to 2. The second entry names a source far outside it, and the third a
    // destination range whose end is outside it.
    JTM_JOINT_MAP_TYPE_STRUCT entries[] = {
        make_entry({0, 0}, {0, 0}),
        make_entry({300, 300}, {1, 1}),
        make_entry({1, 1}, {2, 400}),
    };
    for (auto& e : entries) ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &e));
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = rest_pose(chain);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest = rest_pose(chain);
    uq_quaternion q = unit_turn(50, {1, 0, 0});
    for (int16_t j = 0; j < 3; ++j) sjv_joint_orientation_set(source, j, &q);
    uq_quaternion marker = unit_turn(20, {0, 1, 0});
    // The marker differs from the source's rotation, so a write to the joint would be noticed.
    sjv_joint_orientation_set(dest, 1, &marker);
    sjv_joint_orientation_set(dest, 2, &marker);
    jtm_joints_values_map(map, source, dest, nullptr);
    uq_quaternion got;
    sjv_joint_orientation_get(dest, 1, &got);
    EXPECT_EQ(std::memcmp(&got, &marker, sizeof got), 0);
    sjv_joint_orientation_get(dest, 0, &got);
    // The valid entry before the others still takes effect, and the check below shows that
    // skipping the rest raises no error.
    EXPECT_TRUE(same_rotation(eigen_of(got), eigen_of(q), 2e-4));
    EXPECT_FALSE(em_error_occurred_f());
    // A pose without a skeleton is left as it was.
    SJV_JOINTS_VALUES_TYPE_STRUCT** orphan = sjv_joints_values_create_f(nullptr);
    // The pose without a skeleton is passed once as destination and once as source, since either
    // can lack one.
    jtm_joints_values_map(map, source, orphan, nullptr);
    jtm_joints_values_map(map, orphan, dest, nullptr);
    sjv_joints_values_dispose(orphan);
    sjv_joints_values_dispose(source);
    sjv_joints_values_dispose(dest);
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(chain);
}

// Selection follows the entries from source to destination, whole ranges included.
TEST_F(JointMaps, MappingASelectionSelectsTheDestinationJointsOfSelectedSources)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** mover = make_mover();
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    JTM_JOINT_MAP_TYPE_STRUCT entries[] = {
        make_entry({L_HIP, L_HIP}, {M_L_THIGH, M_L_THIGH}),
        make_entry({SPINE, SPINE}, {M_HIPS, M_CHEST}),  // the chain 0 → 5 → 6
        make_entry({-1, -1}, {M_HEAD, M_HEAD}),
        make_entry({L_ELBOW, L_ELBOW}, {M_L_FOREARM, -1}),
    };
    for (auto& e : entries) ASSERT_FALSE(jtm_joint_map_entry_insert_e(map, -1, &e));
    struct Case {
        const char* what;
        std::vector<int16_t> source_selected;
        bool null_source;
        std::vector<int16_t> expected;
    } cases[] = {
        {"null selects every entry", {}, true,
         {M_HIPS, M_L_THIGH, M_SPINE, M_CHEST, M_HEAD, M_L_FOREARM}},
        {"one source joint", {SPINE}, false, {M_HIPS, M_SPINE, M_CHEST}},
        {"a single joint with end -1", {L_ELBOW, HEAD}, false, {M_L_FOREARM}},
        {"nothing selected", {}, false, {}},
    };
    for (const Case& c : cases) {
        // The case with a null selection lists no joints, so the loop below does not call select
        // on null.
        JTS_JOINTS_SELECTION_TYPE_STRUCT** from = c.null_source ? nullptr : empty_selection(JOINT_COUNT);
        for (int16_t j : c.source_selected) select(from, j);
        JTS_JOINTS_SELECTION_TYPE_STRUCT** to = empty_selection(MOVER_COUNT);
        jtm_joints_selection_map_f(map, figure, from, mover, to);
        EXPECT_EQ(selected(to), c.expected) << c.what;
        // Adds, never clears.
        select(to, M_R_WRIST);
        jtm_joints_selection_map_f(map, figure, from, mover, to);
        EXPECT_NE(*dt_data_element_index_ptr_get_f(to, M_R_WRIST), 0) << c.what;
        if (from) dt_data_dispose(from);
        dt_data_dispose(to);
    }
    dt_data_dispose(map);
    sk_skeleton_hndl_dispose(figure);
    sk_skeleton_hndl_dispose(mover);
}

// A map read from a file may hold no table at all, or be too short for its own fields.
TEST_F(JointMaps, AMapWithoutTablesIsEmptyAndAShortOneReadsAsNew)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** chain = make_chain(3);
    // The map has one element, but of a kind that is neither a current nor an older table, so the
    // lookup finds nothing and there is nothing to convert.
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = older_map(int32_t(fourcc("XXXX")), 42);
    EXPECT_EQ(jtm_joint_map_table_hndl_get_f(map), nullptr);
    EXPECT_FALSE(jtm_joint_map_convert_to_latest_f(map));
    EXPECT_EQ(jtm_joint_map_entry_count_get_f(map), 0);
    // Reading an entry that does not exist yields joints of -1, which the rest of the code takes
    // as no joint.
    EXPECT_EQ(entry_at(map, 0).dest.start_joint, -1);
    EXPECT_EQ(jtm_joint_map_dest_joint_find_f(map, chain, 0), -1);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = rest_pose(chain);
    // The same pose can serve as source and destination here because a map without entries has
    // nothing to write.
    jtm_joints_values_map(map, pose, pose, nullptr);
    dt_data_dispose(map);
    // The small header alone: the flags read as those of a new map and are not written.
    JTM_JOINTS_MAPS_TYPE_STRUCT** bare = dt_data_create_without_template_f(
        JTM_JOINTS_MAPS_TYPE, DT_DATA_SMALL_HEADER_SIZE, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    // A stored 0 would make the getter return false. It still returns true, and the size check
    // below shows that the record was not enlarged to make room.
    jtm_joint_map_show_editor_set(bare, 0);
    EXPECT_TRUE(jtm_joint_map_show_editor_get_f(bare));
    EXPECT_TRUE(jtm_joint_map_auto_map_mirrors_get_f(bare));
    EXPECT_FALSE(jtm_joint_map_xforms_are_valid(bare));
    EXPECT_EQ((*bare)->size, DT_DATA_SMALL_HEADER_SIZE);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(bare);
    sjv_joints_values_dispose(pose);
    sk_skeleton_hndl_dispose(chain);
}

} // namespace
