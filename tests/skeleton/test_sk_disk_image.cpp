// Skeletons in the disk image: every stored kind of the skeleton converts to big-endian
// by its field table, and a whole figure reads back as it was written.
#include <cstring>
#include <string>
#include <vector>

#include "dt_image.h"
#include "mm_memory_mgr.h"
#include "sjr_joint_ranges.h"
#include "sk_test_figure.h"

using namespace sk_test;

namespace {

// Writes skeletons to a disk image with dt_data_handle_write_e, reads them back with
// dt_data_handle_read_f and compares the two sides. full_figure fills a test figure with
// non-default values in its optional records, and two of the tests share it. One compares the
// whole tree through expect_same_tree; another writes single records and looks at the raw bytes in
// the image. The last damages a joint link before writing and expects sk_skeleton_verify_e to
// refuse the copy. A test owns its image, its skeleton and what it read back, and disposes them
// separately.
class DiskImage : public SkeletonTest {};

// The offset counts from the start of the record, header included. The result is a copy with an
// explicit length, so zero bytes inside the data are kept and compared.
std::string bytes_at(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t offset, int32_t length)
{
    return std::string(reinterpret_cast<char*>(*record) + offset, size_t(length));
}

// One value stands for one byte, given in disk order: be({0, 3}) is the 16-bit number 3. Values
// above 0x7F keep their bit pattern when narrowed to char.
std::string be(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

// The values set here are the ones the byte table in EveryStoredKindIsBigEndianOnDisk expects, so
// a change here needs the same change there. The caller disposes the skeleton.
DT_DATA_DIRECTORY_TYPE_STRUCT** full_figure()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    sk_skeleton_rotate_y_set(skeleton, 1.0f);
    sk_skeleton_model_creator_set(skeleton, int32_t(fourcc("SMDL")));
    skj_joint_mirror_set_e(skeleton, L_HIP, R_HIP);
    skj_joint_axis_set_e(skeleton, L_KNEE, SK_JOINT_AXIS_NEG_Y);
    // In units of 1/16384, 11585 is about 0.7071, which makes this a quarter turn about y. Its
    // bytes are 0x2D 0x41, which differ, so a missed swap shows.
    uq_quaternion turn = {11585, {0, 11585, 0}};
    skj_joint_orientation_default_set_e(skeleton, L_ELBOW, &turn);
    char internal[] = "LEFT_ELBOW";
    skj_joint_internal_name_set_e(skeleton, L_ELBOW, internal);
    skj_joint_uniform_scale_set_e(skeleton, 2, 2.0f);
    coord3 scale = {1.0f, 2.0f, 3.0f};
    skj_joint_scale_set_e(skeleton, 1, &scale);
    quaternion zero = {0.5f, {0.5f, -0.5f, 0.5f}};
    skj_joint_zero_orientation_set_e(skeleton, 1, &zero);
    int16_t base = NECK;
    skj_skeleton_joint_data_set_e(skeleton, 2, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, sizeof base, &base);
    // Needs more than 16 bits: 70000 is 0x00011170, so a field converted as two shorts or cut to
    // one would not match.
    int32_t index = 70000;
    skj_skeleton_joint_data_set_e(skeleton, 3, SKJ_DATA_KIND_OBJECT_INDEX, sizeof index, &index);
    skj_skeleton_joint_data_set_e(skeleton, 3, SKJ_DATA_KIND_OBJECT_SCALE, sizeof scale, &scale);
    uint16_t color[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    skj_skeleton_joint_data_set_e(skeleton, 1, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, color);
    // The result is dropped. The display order record has to exist by the time the byte test looks
    // it up.
    skj_joint_get_by_display_order_f(skeleton, 0);
    skj_joint_limits_set(skeleton, L_ELBOW, 0, 150.0f, -5.0f);
    skj_joint_angle_axis_lock_set(skeleton, L_ELBOW, 1, 1);
    sjr_skeleton_joint_range_add_e(skeleton, PELVIS, CHEST);
    // Again the result is dropped; the table of range start joints is looked up later, and there
    // CHEST must lead to PELVIS.
    sjr_joint_range_start_joint_get_f(skeleton, SPINE);
    // The setters' return values above are ignored, so this single check is what reports a setter
    // that raised an error.
    EXPECT_FALSE(em_error_occurred_f());
    return skeleton;
}

// Compares two trees: the same kinds and ids in the same places, and every record that is
// not a directory with the same fixed data and elements.
void expect_same_tree(DT_DATA_HEADER_TYPE_STRUCT** a, DT_DATA_HEADER_TYPE_STRUCT** b,
                      const std::string& where)
{
    // A fatal assertion leaves only this call. The caller goes on with the next sibling, so one
    // run can report several differing branches.
    ASSERT_TRUE(a && b) << where;
    ASSERT_EQ((*a)->kind, (*b)->kind) << where;
    EXPECT_EQ((*a)->id, (*b)->id) << where;
    ASSERT_EQ(dt_data_element_count_get_f(a), dt_data_element_count_get_f(b)) << where;
    std::string here = where + "/" + std::to_string((*a)->kind);
    // For a directory only kind, id and element count are compared before its elements are visited
    // in order. The index added to the path tells which element differed.
    if (dt_data_is_directory_f(a)) {
        ASSERT_TRUE(dt_data_is_directory_f(b)) << here;
        for (int32_t i = 0; i < dt_data_element_count_get_f(a); ++i)
            expect_same_tree(dt_data_element_hndl_get_f(a, i), dt_data_element_hndl_get_f(b, i),
                             here + "[" + std::to_string(i) + "]");
        return;
    }
    // Sizes must agree before the bytes are taken, because each side is read with its own length.
    // The comparison starts after the small header.
    ASSERT_EQ((*a)->size, (*b)->size) << here;
    EXPECT_EQ(bytes_at(a, DT_DATA_SMALL_HEADER_SIZE, (*a)->size - DT_DATA_SMALL_HEADER_SIZE),
              bytes_at(b, DT_DATA_SMALL_HEADER_SIZE, (*b)->size - DT_DATA_SMALL_HEADER_SIZE))
        << here;
}

TEST_F(DiskImage, AWholeFigureReadsBackAsItWasWritten)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = full_figure();
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(skeleton, image));
    // Read position within the image, moved on by the reader. Ending exactly at the handle's size
    // shows that nothing was left over and nothing was read past the end.
    int32_t offset = 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_handle_read_f(image, &offset);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(offset, mm_handle_size_get_f(image));
    expect_same_tree(skeleton, copy, "SKEL");
    EXPECT_EQ(sk_skeleton_verify_e(copy), 0);
    EXPECT_EQ(name_of(copy, L_ELBOW), "Left Elbow");
    float max = 0;
    float min = 0;
    // Exact comparison is right here and for the zero orientation: 150, -5 and -0.5 have exact
    // float forms, and a byte swap there and back loses nothing.
    skj_joint_limits_get_f(copy, L_ELBOW, 0, &max, &min);
    EXPECT_EQ(max, 150.0f);  // kept: the array was normalized before it was saved
    EXPECT_EQ(min, -5.0f);
    EXPECT_TRUE(skj_joint_angle_axis_lock_get_f(copy, L_ELBOW, 1));
    quaternion zero;
    skj_joint_zero_orientation_get_f(copy, 1, &zero);
    EXPECT_EQ(zero.axis.y, -0.5f);
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(copy, CHEST), PELVIS);
    mm_handle_dispose(image);
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(copy);
}

// Checks a record in two ways: picked bytes at a known place in its image, then the whole record
// after reading it back. The first is needed because a write and a read that both forgot a swap
// would still agree with each other.
TEST_F(DiskImage, EveryStoredKindIsBigEndianOnDisk)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = full_figure();
    auto data = [&](int32_t kind) { return skj_skeleton_joint_data_hndl_get_f(skeleton, kind); };
    constexpr int32_t E = DT_DATA_SMALL_HEADER_SIZE;  // where fields and elements start
    struct Case {
        const char* what;
        DT_DATA_HEADER_TYPE_STRUCT** record;
        int32_t offset;
        std::string bytes;
    };
    // An offset is E, plus element size times joint number, plus the field's place in the element.
    // For "colour blue", joint 1 starts at 8 and the third 16-bit part lies 4 further on, giving
    // 0x9A 0xBC. For "limits max", 150.0f is 0x43160000, 6 bytes into the 50-byte element of
    // L_ELBOW. "Head\0" is given with length 5 so that its closing zero is compared too.
    const Case cases[] = {
        {"info version", dt_data_element_hndl_get_f(skeleton, 0), E + 72, be({0, 3})},
        {"info rotate_y", dt_data_element_hndl_get_f(skeleton, 0), E + 78, be({0x3F, 0x80, 0, 0})},
        {"info model creator", dt_data_element_hndl_get_f(skeleton, 0), E + 64, "SMDL"},
        {"joint id", dt_data_element_hndl_get_f(skeleton, 1), E + 40 * 3, be({0, 3})},
        {"joint orientation y", dt_data_element_hndl_get_f(skeleton, 1), E + 40 * L_ELBOW + 12,
         be({0x2D, 0x41})},
        {"joint offset y", dt_data_element_hndl_get_f(skeleton, 1), E + 40 * SPINE + 28,
         be({0x3E, 0x19, 0x99, 0x9A})},
        {"joint mirror", dt_data_element_hndl_get_f(skeleton, 1), E + 40 * L_HIP + 36, be({0, R_HIP})},
        {"limits max", skj_joint_limits_hndl_get_f(skeleton), E + 50 * L_ELBOW + 6,
         be({0x43, 0x16, 0, 0})},
        {"name", data(SKJ_DATA_KIND_JOINT_NAME), E + 30 * HEAD, std::string("Head\0", 5)},
        {"uniform scale", data(SKJ_DATA_KIND_UNIFORM_SCALE), E + 4 * 2, be({0x40, 0, 0, 0})},
        {"scale z", data(SKJ_DATA_KIND_SCALE), E + 12 + 8, be({0x40, 0x40, 0, 0})},
        {"zero orientation z", data(SKJ_DATA_KIND_ZERO_ORIENATION), E + 16 + 12,
         be({0x3F, 0, 0, 0})},
        {"deform base", data(SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT), E + 2 * 2, be({0, NECK})},
        {"object index", data(SKJ_DATA_KIND_OBJECT_INDEX), E + 4 * 3, be({0, 1, 0x11, 0x70})},
        {"object scale y", data(SKJ_DATA_KIND_OBJECT_SCALE), E + 12 * 3 + 4, be({0x40, 0, 0, 0})},
        {"colour blue", data(SKJ_DATA_KIND_COLOR), E + 8 + 4, be({0x9A, 0xBC})},
        {"display order", data(SKJ_DATA_KIND_JOINT_ORDER), E, be({0, PELVIS})},
        {"range end", dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES), E + 2,
         be({0, CHEST})},
        {"range start table", dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_START_JOINT_TABLE),
         E + 2 * CHEST, be({0, PELVIS})},
    };
    for (const Case& c : cases) {
        // Stops the test on a record that was never created, before it is dereferenced.
        ASSERT_NE(c.record, nullptr) << c.what;
        // The record's image is the record from offset 12 on (the memory-only part stays
        // behind), converted to big-endian.
        char** image = mm_handle_create_f(0);
        ASSERT_FALSE(dt_data_handle_write_e(c.record, image)) << c.what;
        EXPECT_EQ(std::string(*image + c.offset - 12, c.bytes.size()), c.bytes) << c.what;
        int32_t offset = 0;
        DT_DATA_HEADER_TYPE_STRUCT** back = dt_data_handle_read_f(image, &offset);
        ASSERT_NE(back, nullptr) << c.what;
        // The original is read after the write, so this also fails if writing left the record in
        // memory converted to disk order.
        EXPECT_EQ(bytes_at(back, DT_DATA_SMALL_HEADER_SIZE, (*back)->size - DT_DATA_SMALL_HEADER_SIZE),
                  bytes_at(c.record, DT_DATA_SMALL_HEADER_SIZE,
                           (*c.record)->size - DT_DATA_SMALL_HEADER_SIZE))
            << c.what;
        EXPECT_EQ(dt_data_element_kind_get_f(back), dt_data_element_kind_get_f(c.record)) << c.what;
        // Only the copy is disposed; c.record still belongs to the skeleton, which goes after the
        // loop.
        dt_data_dispose(back);
        mm_handle_dispose(image);
    }
    sk_skeleton_hndl_dispose(skeleton);
}

// Writing and reading do not check the joint links, so both succeed on the damaged figure. The
// refusal comes from sk_skeleton_verify_e, called on the copy.
TEST_F(DiskImage, ADamagedSkeletonReadBackIsRefusedByTheCheck)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    // Set through the raw joint pointer, past any setter, to an id that no joint of the figure
    // has.
    skj_joint_ptr_get_f(skeleton, NECK)->first_child_id = 300;
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(skeleton, image));
    int32_t offset = 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = dt_data_handle_read_f(image, &offset);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sk_skeleton_verify_e(copy), -1);
    // NECK normally has HEAD as its child. With a link out of range the count is 0, and the
    // traversal below still returns true.
    EXPECT_EQ(skj_joint_num_children_get_f(copy, NECK), 0);
    EXPECT_TRUE(sk_skeleton_traverse(copy, [](int16_t, DT_DATA_DIRECTORY_TYPE_STRUCT**, int16_t,
                                              char*) -> unsigned char { return 0; }));
    mm_handle_dispose(image);
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(copy);
}

} // namespace
