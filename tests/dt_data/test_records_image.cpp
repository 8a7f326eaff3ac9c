// The record disk image: trees written byte for byte as the hand-made fixtures give
// them and read back from them, the write and read functions, images of older writers,
// and trees in files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dtd_dictionary.h"
#include "dts_swap.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "dth_data_hooks.h"
#include "image_test_util.h"
#include "records_test_util.h"

namespace {

// Closes a field table. A table carries no length, so its walker stops at this entry and each
// table has to end with it.
constexpr dtd_field_entry_type kEnd = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};
// One key is the ordered element header followed by a single short, 16 + 2 = 18 bytes, the same
// layout that short_heights_tree packs by hand. The two must change together, since the table
// describes where each value in those bytes lies.
const dtd_field_entry_type short_height_element[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, short_dtd_type, "short", "height", nullptr},
    kEnd,
};
// The header entry occurs once, while the key entry stands for the whole element array, so the
// same table serves a record with any number of keys.
const dtd_field_entry_type short_heights_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, short_height_element, "KY_SHORT_HEIGHT_TYPE", "keys", nullptr},
    kEnd,
};
// The record is still in native byte order here, so its kind can be compared as it stands. Null
// says that there is no table for this kind.
const dtd_field_entry_type* short_heights_write(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->kind == DT_DATA_KIND_KEY_SHORT_HEIGHTS ? short_heights_table : nullptr;
}
// On reading, the table is asked for before the record has been swapped. The kind is therefore
// still in disk order and is swapped for the comparison only; the record itself is left as it is.
const dtd_field_entry_type* short_heights_read(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dtb_swap_bytes((*record)->kind) == DT_DATA_KIND_KEY_SHORT_HEIGHTS ? short_heights_table
                                                                             : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** child(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t index)
{
    return dt_data_element_hndl_get_f(directory, index);
}

// The trees of the fixtures, built through the store's own operations.
DT_DATA_HEADER_TYPE_STRUCT** two_children_tree()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    dt_data_id_set(root, 7);
    // The fixed part of 52 bytes is the 44-byte small header plus the four shorts copied in below,
    // 44 + 4 * 2.
    DT_DATA_HEADER_TYPE_STRUCT** version =
        dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("DTVr")), 52, 1, 1);
    // 0x1234 has two different bytes, so a swapped and an unswapped copy can be told apart; a
    // value such as 0 would look the same either way.
    const int16_t numbers[4] = {3, 0, 1, 0x1234};
    std::memcpy(reinterpret_cast<char*>(*version) + 44, numbers, sizeof numbers);
    // Three one-byte elements, because the terminating zero is stored too. That lets a test read
    // the elements back as a C string.
    dt_data_elements_insert_e(version, "hi", -1, 3);
    dt_data_element_add_without_template_f(root, -1, 1, 84, 4, DT_ELEMENT_KIND_DATA_HNDL);
    return root;
}

DT_DATA_HEADER_TYPE_STRUCT** active_array_tree()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 5, 0);
    const int32_t kinds[3] = {int32_t(fourcc("SKEL")), 2, 0x01020304};
    const char active[3] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        // An element is six bytes: the 4-byte kind, the active flag and one byte that is not set
        // below. Clearing the array keeps that last byte from carrying stack contents into the
        // record, where it would spoil the byte comparisons.
        char element[6] = {};
        std::memcpy(element, &kinds[i], 4);
        element[4] = active[i];
        dt_data_elements_insert_e(record, element, -1, 1);
    }
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** short_heights_tree()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_KEY_SHORT_HEIGHTS, 0, 0);
    (*record)->last_action_stamp = 9;
    (*record)->selection_before = {10, 20, 10, 20};
    // The compiler pads this struct to 20 bytes, while an element of the record has 18. The loop
    // therefore copies field by field to fixed offsets instead of copying the struct whole.
    struct Key {
        int32_t id, user, inserted, deleted;
        int16_t height;
    };
    // The heights 0x0102 and -2, which is 0xfffe, reveal a wrong byte order and a lost sign. The
    // inserted stamps 3 and 9 stay within the last action stamp of 9.
    const Key keys[2] = {{10, -1, 3, 0, 0x0102}, {20, 0, 9, 0, -2}};
    for (const Key& key : keys) {
        char element[18];
        std::memcpy(element, &key.id, 4);
        std::memcpy(element + 4, &key.user, 4);
        std::memcpy(element + 8, &key.inserted, 4);
        std::memcpy(element + 12, &key.deleted, 4);
        std::memcpy(element + 16, &key.height, 2);
        dt_data_elements_insert_e(record, element, -1, 1);
    }
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** memory_only_middle_tree()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("AAAA")), 84, 4, 2);
    // The memory-only record stands between two stored ones, so a writer that stopped at it, or
    // still counted it, would be noticed by the fate of CCCC.
    DT_DATA_HEADER_TYPE_STRUCT** middle =
        dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("MMMM")), 90, 0, 0);
    dt_data_memory_only_set(middle, 1);
    dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("CCCC")), 84, 4, 2);
    return root;
}

// Whether two records hold the same bytes apart from the memory-only part and the lock
// count (directories: their slots are compared through their children).
bool same_tree(DT_DATA_HEADER_TYPE_STRUCT** a, DT_DATA_HEADER_TYPE_STRUCT** b)
{
    std::vector<char> x = record_bytes(a), y = record_bytes(b);
    // Equal lengths are settled first, because the loop below indexes both copies with the bounds
    // of the first.
    if (x.size() != y.size()) return false;
    bool directory = dt_data_is_directory_f(a);
    // A directory's slots hold handles, which differ between two equal trees. It is compared up to
    // its fixed size, and its children are compared by recursion.
    size_t end = directory ? size_t((*a)->fixed_size) : x.size();
    // Bytes 0 to 11 are the memory-only part, the same 12 that the size sums take off each record.
    // Bytes 20 and 21 hold the lock count, which the image therefore has at 20 - 12 = 8 and 9.
    for (size_t i = 12; i < end; ++i)
        if (i != 20 && i != 21 && x[i] != y[i]) return false;
    if (!directory) return true;
    for (int32_t i = 0; i < dt_data_element_count_get_f(a); ++i)
        if (!same_tree(child(a, i), child(b, i))) return false;
    return true;
}

struct Fixture {
    const char* file;
    // A function instead of a finished tree, so that each test builds a tree of its own and can
    // dispose of it.
    DT_DATA_HEADER_TYPE_STRUCT** (*make)();
    bool key_frame_hooks;
};

// Nothing in the fixture class takes the hooks out again, so an entry placed after one that
// installs them would run with them too. The entry that needs them stands last.
const Fixture kFixtures[] = {
    {"dir_two_children.hex", two_children_tree, false},
    {"active_array.hex", active_array_tree, false},
    {"ordered_short_heights.hex", short_heights_tree, true},
};

class RecordImage : public ::testing::Test {
protected:
    void install_key_frame_hooks()
    {
        dth_hooks.key_frame_write_table_create = short_heights_write;
        dth_hooks.key_frame_read_table_create = short_heights_read;
    }
};

} // namespace

TEST_F(RecordImage, WritingGivesTheFixtureByteForByte)
{
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        if (fixture.key_frame_hooks) install_key_frame_hooks();
        DT_DATA_HEADER_TYPE_STRUCT** tree = fixture.make();
        // The copy includes the lock count and, for a directory, its raw slots. Whatever the
        // writer does to the root while writing has to be undone by the time it returns.
        std::vector<char> before = record_bytes(tree);
        std::vector<char> expected = hex_fixture(fixture.file);
        EXPECT_EQ(image_of(tree), expected);
        EXPECT_EQ(dt_data_file_size_needed_get_f(tree), int32_t(expected.size()));
        EXPECT_EQ(record_bytes(tree), before) << "the writer changed the record";
        EXPECT_FALSE(em_error_occurred_f());
        dt_data_dispose(tree);
    }
}

TEST_F(RecordImage, ReadingTheFixtureGivesTheTree)
{
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        if (fixture.key_frame_hooks) install_key_frame_hooks();
        std::vector<char> bytes = hex_fixture(fixture.file);
        int32_t used = 0;
        DT_DATA_HEADER_TYPE_STRUCT** read =
            dt_data_memory_read_f(bytes.data(), int32_t(bytes.size()), &used);
        ASSERT_NE(read, nullptr);
        // The reader reports how far it got; leftover bytes would mean that a count or a size in
        // the image was misread.
        EXPECT_EQ(used, int32_t(bytes.size()));
        DT_DATA_HEADER_TYPE_STRUCT** made = fixture.make();
        EXPECT_TRUE(same_tree(read, made));
        EXPECT_TRUE(dt_data_verify_f(read, nullptr));
        EXPECT_EQ((*read)->locked_count, 0);
        EXPECT_EQ(dt_data_reference_count_get_f(read), 1);
        dt_data_dispose(read);
        dt_data_dispose(made);
    }
}

// The DTVr child takes 52 - 12 + 3 = 43 bytes and the empty directory 84 - 12 = 72, which with the
// root's 80 makes an image of 195 bytes.
TEST_F(RecordImage, DirectoryOfKindZeroWithTwoChildren)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = two_children_tree();
    // 84 - 12 + 2 x 4 bytes for the directory, then its children.
    EXPECT_EQ(dt_data_file_size_needed_get_f(tree), 80 + 43 + 72);
    std::vector<char> bytes = hex_fixture("dir_two_children.hex");
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(read), 2);
    EXPECT_EQ(dt_data_kind_get_f(child(read, 0)), int32_t(fourcc("DTVr")));
    EXPECT_STREQ(dt_data_element_index_ptr_get_f(child(read, 0), 0), "hi");
    EXPECT_EQ(dt_data_kind_get_f(child(read, 1)), 1);
    EXPECT_EQ(dt_data_element_count_get_f(child(read, 1)), 0);
    dt_data_dispose(read);
    dt_data_dispose(tree);
}

TEST_F(RecordImage, MemoryOnlyChildrenAreLeftOut)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = memory_only_middle_tree();
    std::vector<char> expected = hex_fixture("memory_only_middle.hex");
    EXPECT_EQ(image_of(tree), expected);
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(expected);
    ASSERT_NE(read, nullptr);
    // The stored count has to be 2, not 3: a reader that trusted a count of 3 would look for
    // another record behind CCCC.
    ASSERT_EQ(dt_data_element_count_get_f(read), 2);
    EXPECT_EQ(dt_data_kind_get_f(child(read, 0)), int32_t(fourcc("AAAA")));
    EXPECT_EQ(dt_data_kind_get_f(child(read, 1)), int32_t(fourcc("CCCC")));
    EXPECT_EQ(dt_data_element_count_get_f(tree), 3);  // the tree in memory keeps it
    dt_data_dispose(read);
    dt_data_dispose(tree);
}

TEST_F(RecordImage, EmptySlotsAreLeftOutSoThatSiblingsStayInPlace)
{
    // A slot without a child would otherwise be counted and the next record taken for it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** inner = dt_data_directory_create_f(int32_t(fourcc("INNR")));
    dt_data_element_add_without_template_f(inner, -1, int32_t(fourcc("LEAF")), 84, 0, 0);
    const uint32_t empty = 0;  // an empty slot before the leaf
    dt_data_elements_insert_e(inner, &empty, 0, 1);
    // The slots of inner are now {empty, LEAF}. With a stored count of 2 the reader would take
    // LEAF and then NEXT as its children, leaving the root one short.
    dt_data_element_hndl_insert_e(root, inner, -1);
    dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("NEXT")), 84, 0, 0);
    std::vector<char> bytes = image_of(root);
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(read), 2);
    EXPECT_EQ(dt_data_kind_get_f(child(read, 1)), int32_t(fourcc("NEXT")));
    ASSERT_EQ(dt_data_element_count_get_f(child(read, 0)), 1);
    EXPECT_EQ(dt_data_kind_get_f(child(child(read, 0), 0)), int32_t(fourcc("LEAF")));
    dt_data_dispose(read);
    dt_data_dispose(root);
}

// The stored element kind is not taken at its word. For a directory it is settled by what the
// elements are, and for a kind known to be ordered by the record's kind.
TEST_F(RecordImage, ImagesOfOlderWritersSettleTheirElementKinds)
{
    struct Case {
        const char* what;
        const char* file;
        size_t at;            // the element kind of the record whose kind is changed
        uint16_t stored;
        int16_t element_kind_read;
    };
    const Case cases[] = {
        {"a directory stored as 2", "dir_two_children.hex", 10, 2, DT_ELEMENT_KIND_DATA_HNDL},
        {"4-byte elements stored as 1", "dir_two_children.hex", 10, 1, DT_ELEMENT_KIND_DATA_HNDL},
        {"an ordered kind stored as generic", "ordered_short_heights.hex", 10, 0xffff,
         DT_ELEMENT_KIND_ORDERED_UNDOABLE},
        {"an ordered kind stored as an older 1", "ordered_short_heights.hex", 10, 1,
         DT_ELEMENT_KIND_ORDERED_UNDOABLE},
    };
    // The ordered images need the hooks for the layout of their keys. For the directory image the
    // hooks return null, so installing them for the whole table does no harm.
    install_key_frame_hooks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> bytes = hex_fixture(c.file);
        // Offset 10 in the image is byte 22 of the root in memory, right behind the lock count.
        // The children keep the element kinds that the fixture gives them.
        put_big16(bytes, c.at, c.stored);
        DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(dt_data_element_kind_get_f(read), c.element_kind_read);
        dt_data_dispose(read);
    }
}

// The writer holds a lock of its own while it copies the header, so an unlocked record is stored
// with 1 and one locked twice with 3. Byte 9 is the low byte of the big-endian count. The reader
// must drop the value, or the new record would start out locked.
TEST_F(RecordImage, LockCountOnDiskIsTheWritersLock)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(1, 84, 0, 0);
    EXPECT_EQ(image_of(record)[9], 1);
    dt_data_lock(record);
    dt_data_lock(record);
    std::vector<char> bytes = image_of(record);
    EXPECT_EQ(bytes[9], 3);
    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)->locked_count, 0);
    dt_data_unlock(record);
    dt_data_unlock(record);
    dt_data_dispose(read);
    dt_data_dispose(record);
}

TEST_F(RecordImage, TemplateTreesComeBackEqualWithoutTheirMemoryOnlyParts)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 4, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = child(dance, 1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_create_f(DT_DATA_KIND_DANCER, 1, 0);
    dt_data_element_hndl_insert_e(dancers, dancer, -1);
    DT_DATA_HEADER_TYPE_STRUCT** cache =
        dt_data_element_add_without_template_f(dancer, -1, int32_t(fourcc("SKQ ")), 200, 0, 0);
    dt_data_memory_only_set(cache, 1);
    dtm_data_memory_only_field_long_set_f(dancer, 77);

    DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(image_of(dance));
    ASSERT_NE(read, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dancer_read = child(child(read, 1), 0);
    EXPECT_EQ(dt_data_element_count_get_f(dancer_read), 7);
    // Neither the cache nor the value 77 went to disk, so the lookup finds nothing and the field
    // reads 0.
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer_read, int32_t(fourcc("SKQ "))), nullptr);
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(dancer_read), 0);
    // Without its memory-only child the dancer is the one in memory.
    dt_data_element_data_hndl_delete(dancer, cache);
    // The dancer in memory still has the 77, but the comparison leaves out the memory-only bytes.
    // The cache had to go first, because its slot made the dancer's block longer.
    EXPECT_TRUE(same_tree(read, dance));
    dt_data_dispose(read);
    dt_data_dispose(dance);
}

TEST_F(RecordImage, WriteFunctionsMeasureCopyAndAppend)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = two_children_tree();
    std::vector<char> expected = hex_fixture("dir_two_children.hex");

    // The last argument hands each write function its target as an integer: a counter, a cursor or
    // a handle. The type behind it must be the one that the function expects, since the compiler
    // cannot check it.
    int32_t counted = 0;
    EXPECT_FALSE(dt_data_write_e(tree, dt_data_write_function_size_e, intptr_t(&counted)));
    EXPECT_EQ(counted, int32_t(expected.size()));

    std::vector<char> buffer(expected.size());
    DT_DATA_CURSOR_TYPE cursor{buffer.data(), buffer.data() + buffer.size()};
    EXPECT_FALSE(dt_data_write_e(tree, dt_data_write_function_ptr_write_e, intptr_t(&cursor)));
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(cursor.cursor, cursor.end);

    // A cursor with too little room fails instead of writing past its end.
    std::vector<char> small(100, 'z');
    // Of the 195 bytes the first 80 for the root fit into 100, but the next record needs 43 and
    // only 20 are left.
    DT_DATA_CURSOR_TYPE short_cursor{small.data(), small.data() + small.size()};
    EXPECT_TRUE(dt_data_write_e(tree, dt_data_write_function_ptr_write_e, intptr_t(&short_cursor)));
    // The error state outlasts the call that set it. Without the reset, the check for an error at
    // the end of the test would pass whatever the pointer reader did.
    em_error_reset();

    // Appending keeps what the handle held; two trees read back one after the other.
    char** handle = mm_handle_from_ptr_f("ab", 2);
    EXPECT_FALSE(dt_data_write_e(tree, dt_data_write_function_handle_write_e, intptr_t(handle)));
    EXPECT_FALSE(dt_data_handle_write_e(tree, handle));
    ASSERT_EQ(mm_handle_size_get_f(handle), int32_t(2 + 2 * expected.size()));
    EXPECT_EQ(std::string(*handle, 2), "ab");
    // Reading starts behind the two bytes of "ab". Each read moves the offset on by one image,
    // from 2 to 197 and then to 392, the size of the handle.
    int32_t offset = 2;
    DT_DATA_HEADER_TYPE_STRUCT** first = dt_data_handle_read_f(handle, &offset);
    EXPECT_EQ(offset, int32_t(2 + expected.size()));
    DT_DATA_HEADER_TYPE_STRUCT** second = dt_data_handle_read_f(handle, &offset);
    EXPECT_EQ(offset, mm_handle_size_get_f(handle));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(same_tree(first, tree));
    EXPECT_TRUE(same_tree(second, tree));

    // The pointer reader stops at its end.
    DT_DATA_CURSOR_TYPE reading{expected.data(), expected.data() + expected.size()};
    DT_DATA_HEADER_TYPE_STRUCT** third = dt_data_read_f(dt_data_read_function_ptr_read_e,
                                                        intptr_t(&reading));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(reading.cursor, reading.end);
    // The cursor already stands at its end, so not even a first header can be read. The caller
    // gets null and an error, not an empty record.
    EXPECT_EQ(dt_data_read_f(dt_data_read_function_ptr_read_e, intptr_t(&reading)), nullptr);
    EXPECT_TRUE(em_error_occurred_f());

    for (auto record : {first, second, third, tree}) dt_data_dispose(record);
    mm_handle_dispose(handle);
}

namespace {

class RecordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = open_new_file(tv_test_temp_dir() + "/tree.ova");
        ASSERT_GT(file_, 0);
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp failed, so the file may not be open here.
        if (file_ > 0) fm_file_close(file_);
    }
    std::vector<char> file_bytes()
    {
        int32_t length = fm_file_length_get_f(file_);
        std::vector<char> bytes(size_t(length > 0 ? length : 0));
        // Reading the whole file moves its position, so a test that goes on reading or writing
        // afterwards has to set the position again.
        fm_file_position_set_e(file_, 0, 0);
        fm_file_read_f(file_, bytes.data(), length);
        return bytes;
    }

    int32_t file_ = -1;
};

// A tree of about 100 KB: a directory of 200 active arrays of 80 elements.
DT_DATA_HEADER_TYPE_STRUCT** large_tree()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    for (int i = 0; i < 200; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, i, 0);
        for (int32_t k = 0; k < 80; ++k) {
            char element[6] = {};
            // With k below 80 and steps of 1000 between arrays, no two elements share a value. An
            // array read back in the wrong place is therefore found by its contents.
            int32_t kind = i * 1000 + k;
            std::memcpy(element, &kind, 4);
            element[4] = char(k & 1);
            dt_data_elements_insert_e(array, element, -1, 1);
        }
        dt_data_element_hndl_insert_e(root, array, -1);
    }
    return root;
}

} // namespace

TEST_F(RecordFile, TreeGoesToTheFilesPositionAndComesBack)
{
    fm_file_write_f(file_, "HEADER....", 10);
    DT_DATA_HEADER_TYPE_STRUCT** tree = two_children_tree();
    EXPECT_FALSE(dt_data_file_write_e(tree, file_));
    std::vector<char> bytes = file_bytes();
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "HEADER....");
    // The root gets the (empty) store of shared records as its last child on disk.
    DT_DATA_HEADER_TYPE_STRUCT** on_disk = tree_of(std::vector<char>(bytes.begin() + 10, bytes.end()));
    ASSERT_NE(on_disk, nullptr);
    // Two children and the added store make three. The store exists only on disk: the tree in
    // memory keeps its two children, and dt_data_file_read_f gives back a tree without it.
    ASSERT_EQ(dt_data_element_count_get_f(on_disk), 3);
    EXPECT_EQ(dt_data_kind_get_f(child(on_disk, 2)), int32_t(fourcc("DTRD")));
    EXPECT_EQ(dt_data_element_count_get_f(child(on_disk, 2)), 0);
    EXPECT_EQ(dt_data_element_count_get_f(tree), 2);

    fm_file_position_set_e(file_, 10, 0);
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_file_read_f(file_);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(same_tree(read, tree));
    // Reading through one buffer puts the file back to where the tree begins, unlike the record by
    // record path, which ends behind the tree.
    EXPECT_EQ(fm_file_position_get_f(file_), 10);
    EXPECT_FALSE(em_error_occurred_f());
    for (auto record : {on_disk, read, tree}) dt_data_dispose(record);
}

TEST_F(RecordFile, WithoutRoomForOneBufferEachRecordIsWrittenAndReadOnItsOwn)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = large_tree();
    std::vector<char> expected = image_of(tree);
    ASSERT_GT(expected.size(), 90000u);
    int64_t image = int64_t(expected.size());
    // No room for a buffer of the whole image.
    mm_test_byte_limit_set(mm_test_live_bytes_get() + image / 2);
    // Half an image of spare memory cannot hold the buffer, so the writer has to fall back to
    // single records. The failed allocation must not be left behind as an error.
    EXPECT_FALSE(dt_data_file_write_e(tree, file_));
    EXPECT_FALSE(em_error_occurred_f());
    fm_file_position_set_e(file_, 0, 0);
    // Room for the buffer, or for the tree read back, but not for both.
    mm_test_byte_limit_set(mm_test_live_bytes_get() + image * 3 / 2);
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_file_read_f(file_);
    // The limit is lifted before the assertions that can end the test early, since it would
    // otherwise stay in force for later tests.
    mm_test_byte_limit_set(-1);
    EXPECT_FALSE(em_error_occurred_f());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(same_tree(read, tree));
    // Record by record the reader leaves the file past the tree.
    EXPECT_EQ(fm_file_position_get_f(file_), fm_file_length_get_f(file_));
    std::vector<char> bytes = file_bytes();
    // The same bytes as the buffered writer's, plus the empty store.
    // The same records as the buffered writer's, the root with one more slot for the
    // empty store, which comes last.
    ASSERT_EQ(bytes.size(), expected.size() + 4 + 72);
    // The root's image is 72 + 200 * 4 = 872 bytes, and 876 with the extra slot. The roots differ
    // in size and count, so the comparison starts behind them and leaves out the 72 bytes of the
    // store.
    EXPECT_TRUE(std::equal(expected.begin() + 872, expected.end(), bytes.begin() + 876));
    dt_data_dispose(read);
    dt_data_dispose(tree);
}

TEST_F(RecordFile, AFileThatEndsInsideATreeIsRefused)
{
    std::vector<char> bytes = hex_fixture("dir_two_children.hex");
    fm_file_write_f(file_, bytes.data(), int32_t(bytes.size()) - 5);
    fm_file_position_set_e(file_, 0, 0);
    // The cut falls inside the last child, when the root and the first child have already been
    // read. Equal live bytes before and after show that those were released again.
    int64_t live = mm_test_live_bytes_get();
    EXPECT_EQ(dt_data_file_read_f(file_), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

TEST_F(RecordImage, EveryTemplateKindComesBackAsItWasWritten)
{
    for (int i = 0; dtt_data_template_directory[i]; ++i) {
        const DTT_DATA_TEMPLATE_TYPE* source = dtt_data_template_directory[i];
        SCOPED_TRACE(source->kind);
        // A count of 2 gives the kinds some elements, so that element data makes the round trip
        // along with the fixed part.
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(source->kind, i, 2);
        ASSERT_NE(record, nullptr);
        // Slots whose child kind has no template stay empty, and empty slots are not
        // stored: the tree read back has only the filled ones.
        if (dt_data_is_directory_f(record))
            for (int32_t slot = dt_data_element_count_get_f(record) - 1; slot >= 0; --slot)
                if (!child(record, slot)) dt_data_element_delete_e(record, slot);
        // Fixed data and plain elements get a pattern; slots keep their children.
        char* bytes = reinterpret_cast<char*>(*record);
        // The pattern stops at the fixed size of a directory, because overwriting its slots would
        // destroy the handles of its children.
        int32_t end = dt_data_is_directory_f(record) ? (*record)->fixed_size : (*record)->size;
        for (int32_t at = DT_DATA_HEADER_SIZE; at < end; ++at) bytes[at] = char(at * 7 + i);
        DT_DATA_HEADER_TYPE_STRUCT** read = tree_of(image_of(record));
        ASSERT_NE(read, nullptr);
        // The round trip shows that writing and reading agree with each other. The byte order on
        // disk is pinned down by the hand-made fixtures, since a swap left out on both sides would
        // pass here.
        EXPECT_TRUE(same_tree(read, record));
        EXPECT_EQ(dt_data_element_kind_get_f(read), dt_data_element_kind_get_f(record));
        dt_data_dispose(read);
        dt_data_dispose(record);
    }
    EXPECT_FALSE(em_error_occurred_f());
}
