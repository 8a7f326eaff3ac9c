/*
 * Edits the element array and fixed part of records, and looks up children in directories,
 * checking after each edit that contents, count and size still agree. Most tests start from a
 * lettered record, whose elements are filled with one letter apiece, so a short string shows their
 * order. The return values follow two conventions: the array-changing calls ending in _e give true
 * for an error, while the copying calls ending in _f give true for success. Since a pending error
 * changes what later calls return or do, the error stack is reset between refusals that are meant
 * to be independent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

TEST(RecordElements, DeleteLastAndInsertAtEitherEnd)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(5, 8);
    EXPECT_EQ(element_letters(record), "abcde");
    // Index -1 stands for the last element here, and for the place after the last one when
    // inserting.
    EXPECT_FALSE(dt_data_element_delete_e(record, -1));
    EXPECT_EQ(element_letters(record), "abcd");
    EXPECT_EQ((*record)->size, 84 + 4 * 8);
    // The size in the header and the size of the memory block are kept separately and must move
    // together: four elements of 8 bytes after 84 make 116.
    EXPECT_EQ(mm_handle_size_get_f(dt_data_mm_hndl(record)), 84 + 4 * 8);

    char x[8];
    std::memset(x, 'x', 8);
    EXPECT_FALSE(dt_data_elements_insert_e(record, x, -1, 1));
    EXPECT_EQ(element_letters(record), "abcdx");
    std::memset(x, 'y', 8);
    EXPECT_FALSE(dt_data_element_insert_e(record, x, 0));
    EXPECT_EQ(element_letters(record), "yabcdx");
    EXPECT_FALSE(dt_data_element_delete_e(record, 2));
    EXPECT_EQ(element_letters(record), "yacdx");
    // Takes out three elements from index 1, a, c and d, and closes the gap.
    EXPECT_FALSE(dt_data_element_deallocate_e(record, 1, 3));
    EXPECT_EQ(element_letters(record), "yx");
    EXPECT_TRUE(dt_data_hndl_validate_f(record, "after"));
    dt_data_dispose(record);
}

TEST(RecordElements, GetAndSetWholeAndPartialElements)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(3, 8);
    char out[16] = {};
    EXPECT_TRUE(dt_data_element_get_f(record, out, 1, 8));
    EXPECT_EQ(std::string(out, 8), "bbbbbbbb");
    EXPECT_TRUE(dt_data_elements_get_f(record, out, 1, 2, 16));
    EXPECT_EQ(std::string(out, 16), "bbbbbbbbcccccccc");
    // The arguments after the data are index, length and offset: two bytes at offset 6 turn the
    // third element into ccccccXY. The read below takes three bytes from offset 5 and so sees cXY.
    EXPECT_TRUE(dt_data_element_set_partial_f(record, "XY", 2, 2, 6));
    EXPECT_TRUE(dt_data_element_get_partial_f(record, out, 2, 3, 5));
    EXPECT_EQ(std::string(out, 3), "cXY");
    dt_data_elements_set(record, "1111111122222222", 0, 2);
    dt_data_element_set(record, "33333333", 2);
    // Replaces the middle element alone. The writes before it had left 1, 2 and 3, so the letters
    // end as 143.
    dt_data_set(record, "44444444", 1, 1);
    EXPECT_EQ(element_letters(record), "143");
    EXPECT_TRUE(dt_data_element_valid_f(record, 2, "x"));
    EXPECT_FALSE(dt_data_element_valid_f(record, 3, "x"));
    EXPECT_FALSE(dt_data_element_valid_f(record, -1, "x"));
    dt_data_dispose(record);
}

// Every copy in or out of the element array with an index, count, length or offset that
// reaches outside it is refused: the record and the caller's buffer stay as they were.
TEST(RecordElements, OutOfRangeCopiesTouchNothing)
{
    // The setters that return nothing are wrapped to give false, so for them the comparison of the
    // record's bytes is the real check.
    struct Case {
        const char* what;
        std::function<bool(DT_DATA_HEADER_TYPE_STRUCT**, char*)> run;  // true: reported success
    };
    // Several cases have a harmless end but a bad start. Length -4 at offset 4 ends at 0, and
    // length 4 at offset -2 ends at 2, so checking the end against the element size of 8 would let
    // both through. The request for -1 elements even passes the matching length of -8.
    const Case cases[] = {
        {"get index = count", [](auto r, char* b) { return dt_data_element_get_f(r, b, 3, 8); }},
        {"get negative index", [](auto r, char* b) { return dt_data_element_get_f(r, b, -1, 8); }},
        {"get length one short", [](auto r, char* b) { return dt_data_element_get_f(r, b, 0, 7); }},
        {"elements get past the end", [](auto r, char* b) { return dt_data_elements_get_f(r, b, 2, 2, 16); }},
        {"elements get negative first", [](auto r, char* b) { return dt_data_elements_get_f(r, b, -1, 1, 8); }},
        {"elements get negative n", [](auto r, char* b) { return dt_data_elements_get_f(r, b, 1, -1, -8); }},
        {"partial get negative offset", [](auto r, char* b) { return dt_data_element_get_partial_f(r, b, 0, 4, -2); }},
        {"partial get negative index", [](auto r, char* b) { return dt_data_element_get_partial_f(r, b, -1, 4, 0); }},
        {"partial get negative length", [](auto r, char* b) { return dt_data_element_get_partial_f(r, b, 0, -4, 4); }},
        {"partial get past the element", [](auto r, char* b) { return dt_data_element_get_partial_f(r, b, 0, 4, 5); }},
        {"partial set negative offset", [](auto r, char* b) { return dt_data_element_set_partial_f(r, b, 1, 4, -4); }},
        {"partial set negative index", [](auto r, char* b) { return dt_data_element_set_partial_f(r, b, -1, 4, 0); }},
        {"partial set past the element", [](auto r, char* b) { return dt_data_element_set_partial_f(r, b, 2, 8, 1); }},
        {"elements set past the end", [](auto r, char* b) { dt_data_elements_set(r, b, 2, 2); return false; }},
        {"elements set negative first", [](auto r, char* b) { dt_data_elements_set(r, b, -1, 1); return false; }},
        {"set past the end", [](auto r, char* b) { dt_data_set(r, b, 2, 2); return false; }},
        {"set negative first", [](auto r, char* b) { dt_data_set(r, b, -2, 1); return false; }},
        {"element set negative", [](auto r, char* b) { dt_data_element_set(r, b, -1); return false; }},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so damage done by one cannot hide in or spoil the next.
        DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(3, 8);
        std::vector<char> before = record_bytes(record);
        char buffer[32];
        // The letter z occurs nowhere in a record of a, b and c, so a stray copy in either
        // direction shows up.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_FALSE(c.run(record, buffer)) << c.what;
        EXPECT_EQ(record_bytes(record), before) << c.what;
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(32, 'z')) << c.what;
        dt_data_dispose(record);
    }
}

TEST(RecordElements, OutOfRangeChangesOfTheArrayAreRefusedWithAnError)
{
    struct Case {
        const char* what;
        std::function<bool(DT_DATA_HEADER_TYPE_STRUCT**)> run;
    };
    // The values sit just outside the limits. With three elements, allocating at 3 would append
    // and 4 is refused; for deletion -1 is the last element and -2 is refused; the smallest header
    // is 44 bytes and 43 is refused.
    const Case cases[] = {
        {"allocate past the count", [](auto r) { return dt_data_element_allocate_e(r, 4, 1); }},
        {"allocate negative at", [](auto r) { return dt_data_element_allocate_e(r, -2, 1); }},
        {"allocate negative n", [](auto r) { return dt_data_element_allocate_e(r, 0, -1); }},
        {"deallocate past the end", [](auto r) { return dt_data_element_deallocate_e(r, 2, 2); }},
        {"deallocate negative first", [](auto r) { return dt_data_element_deallocate_e(r, -1, 1); }},
        {"delete past the end", [](auto r) { return dt_data_element_delete_e(r, 3); }},
        {"delete below -1", [](auto r) { return dt_data_element_delete_e(r, -2); }},
        {"count negative", [](auto r) { return dt_data_element_count_set_e(r, -1); }},
        {"insert at -2", [](auto r) { return dt_data_elements_insert_e(r, "12345678", -2, 1); }},
        {"size below the header", [](auto r) { return dt_data_size_change_e(r, 43); }},
    };
    for (const Case& c : cases) {
        // The check below reads the first error on the stack, which must come from this case and
        // not from an earlier one.
        em_error_reset();
        DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(3, 8);
        std::vector<char> before = record_bytes(record);
        EXPECT_TRUE(c.run(record)) << c.what;
        EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER) << c.what;
        EXPECT_EQ(record_bytes(record), before) << c.what;
        dt_data_dispose(record);
    }
}

TEST(RecordElements, InsertionIsRefusedWhileAnErrorIsPending)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(2, 8);
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    EXPECT_TRUE(dt_data_elements_insert_e(record, "zzzzzzzz", -1, 1));
    EXPECT_EQ(element_letters(record), "ab");
    // The insertion reports failure because of the older error but does not add one of its own.
    EXPECT_EQ(em_error_count_get_f(), 1);
    em_error_reset();
    dt_data_dispose(record);
}

TEST(RecordElements, CountSetWorksWhileAnUnrelatedErrorIsPending)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(2, 8);
    em_error_report(MM_ERROR_NIL_HANDLE, EM_CLASS_PLATFORM);
    // The true result reflects the older error, not the outcome: the count does become 5 and the
    // size 84 + 5 * 8 = 124. Unlike insertion, this call still does its work, so its result can be
    // trusted as a failure just when no error was pending before.
    EXPECT_TRUE(dt_data_element_count_set_e(record, 5));  // the old error is still there
    EXPECT_EQ(dt_data_element_count_get_f(record), 5);
    EXPECT_EQ((*record)->size, 84 + 5 * 8);
    EXPECT_TRUE(dt_data_hndl_validate_f(record, "grown"));
    em_error_reset();
    dt_data_dispose(record);
}

TEST(RecordElements, FailedGrowthLeavesCountAndSize)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(2, 8);
    std::vector<char> before = record_bytes(record);
    // One arming serves both attempts below. Each would need 8000 bytes and more for its elements,
    // and neither may touch the header before the memory is there.
    mm_test_fail_after(1);
    EXPECT_TRUE(dt_data_element_count_set_e(record, 1000));
    EXPECT_EQ(record_bytes(record), before);
    // Insertion refuses to run while an error is pending, so without this reset the next call
    // would fail before asking for memory.
    em_error_reset();
    EXPECT_TRUE(dt_data_elements_insert_e(record, nullptr, 0, 1000));
    EXPECT_EQ(record_bytes(record), before);
    mm_test_fail_after(0);
    em_error_reset();
    // A locked record cannot move, so it cannot grow.
    dt_data_lock(record);
    EXPECT_TRUE(dt_data_element_count_set_e(record, 1000));
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_MEM_FULL);
    EXPECT_EQ(dt_data_element_count_get_f(record), 2);
    // Unlocked again before disposal, so the record is released in its normal state.
    dt_data_unlock(record);
    em_error_reset();
    dt_data_dispose(record);
}

TEST(RecordFixedPart, SetGrowsTheFixedDataOfARecordWithoutElements)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(9, 50, 0, 0);
    ASSERT_EQ((*record)->data_header_size, 44);
    std::vector<char> data(60);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i);
    // The result is the amount of fixed data before the call: 50 - 44 = 6 bytes. The record then
    // grows to 44 + 60 = 104.
    EXPECT_EQ(dt_data_fixed_size_data_set_f(record, data.data(), 60), 6);
    EXPECT_EQ((*record)->size, 104);
    EXPECT_EQ((*record)->fixed_size, 104);
    EXPECT_TRUE(dt_data_hndl_validate_f(record, "grown"));

    std::vector<char> out(100, 'z');
    EXPECT_EQ(dt_data_fixed_size_data_get_f(record, out.data(), 100), 60);
    EXPECT_EQ(std::vector<char>(out.begin(), out.begin() + 60), data);
    EXPECT_EQ(out[60], 'z');
    // The result is the amount present, not the amount copied, so a caller with a 10-byte buffer
    // learns that 60 are needed.
    EXPECT_EQ(dt_data_fixed_size_data_get_f(record, out.data(), 10), 60);

    // A shorter set keeps the size.
    EXPECT_EQ(dt_data_fixed_size_data_set_f(record, "abc", 3), 60);
    EXPECT_EQ((*record)->size, 104);
    dt_data_dispose(record);

    DT_DATA_HEADER_TYPE_STRUCT** elements = lettered_record(1, 4);
    // With elements behind it the fixed part cannot be set this way; the call reports 0 bytes and
    // changes nothing.
    EXPECT_EQ(dt_data_fixed_size_data_set_f(elements, "abc", 3), 0);
    EXPECT_EQ(element_letters(elements), "a");
    dt_data_dispose(elements);
}

TEST(RecordFixedPart, JointArrayHasNoFixedData)
{
    // The fixed size of this kind is 44 and its header size 84, so taking one from the other gives
    // -40. The answer has to be 0, with nothing copied.
    DT_DATA_HEADER_TYPE_STRUCT** joints = dt_data_create_f(DT_DATA_KIND_JOINT_ARRAY, 0, 2);
    char out[8] = {'z'};
    EXPECT_EQ(dt_data_fixed_size_data_get_f(joints, out, 8), 0);
    EXPECT_EQ(out[0], 'z');
    dt_data_dispose(joints);
}

TEST(RecordFixedPart, FixedSizeChangesOnlyForRecordsWithoutElements)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_PREFERENCES, 0, 0);
    EXPECT_FALSE(dt_data_fixed_size_change_e(record, 140));
    EXPECT_EQ((*record)->fixed_size, 140);
    EXPECT_EQ((*record)->size, 140);

    // Marks the old end of the record with a letter, so the zeros expected from byte 140 on stand
    // out against it. The address is taken from the handle again after every size change, because
    // growing may move the block.
    std::memset(reinterpret_cast<char*>(*record) + 100, 'q', 40);
    // False means that no growth was needed: 140 bytes already cover 120, and the call never
    // shrinks.
    EXPECT_FALSE(dt_data_fixed_size_expand_if_needed_f(record, 120));
    EXPECT_TRUE(dt_data_fixed_size_expand_if_needed_f(record, 160));
    EXPECT_EQ((*record)->size, 160);
    EXPECT_EQ((*record)->fixed_size, 160);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(*record) + 140, 20), std::string(20, '\0'));
    EXPECT_TRUE(dt_data_hndl_validate_f(record, "expanded"));
    dt_data_dispose(record);

    DT_DATA_HEADER_TYPE_STRUCT** elements = lettered_record(2, 4);
    // False says that no error arose, not that the size changed. A record with elements keeps its
    // 84 + 2 * 4 = 92 bytes.
    EXPECT_FALSE(dt_data_fixed_size_change_e(elements, 200));
    EXPECT_FALSE(dt_data_fixed_size_expand_if_needed_f(elements, 200));
    EXPECT_EQ((*elements)->size, 84 + 8);
    dt_data_dispose(elements);
}

TEST(RecordElements, MergeCopiesElementsFromAnotherRecord)
{
    DT_DATA_HEADER_TYPE_STRUCT** source = lettered_record(4, 8);
    DT_DATA_HEADER_TYPE_STRUCT** target = lettered_record(2, 8);
    std::memset(dt_data_element_index_ptr_get_f(target, 0), 'X', 8);
    std::memset(dt_data_element_index_ptr_get_f(target, 1), 'Y', 8);
    // Copies two elements starting at source index 1 and inserts them before target index 1; Y
    // moves from slot 1 to slot 3 and is not overwritten.
    EXPECT_FALSE(dt_data_elements_merge_e(source, 1, target, 1, 2));
    EXPECT_EQ(element_letters(target), "XbcY");
    // The source must come back unlocked, both in its header's count and in the memory block, or
    // it could not grow later.
    EXPECT_FALSE(mm_handle_locked_f(dt_data_mm_hndl(source)));
    EXPECT_EQ((*source)->locked_count, 0);

    // Elements of another size, or beyond the source's end, are refused.
    DT_DATA_HEADER_TYPE_STRUCT** wide = lettered_record(1, 16);
    EXPECT_TRUE(dt_data_elements_merge_e(wide, 0, target, 0, 1));
    em_error_reset();
    // Starting at 3, two elements would end at 5, one past the four in the source.
    EXPECT_TRUE(dt_data_elements_merge_e(source, 3, target, 0, 2));
    EXPECT_EQ(element_letters(target), "XbcY");
    em_error_reset();
    dt_data_dispose(wide);
    dt_data_dispose(source);
    dt_data_dispose(target);
}

TEST(RecordDirectory, LookupsByIndexKindAndIdSkipEmptySlots)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_element_add_without_template_f(root, -1, 20, 84, 0, 0);
    // The empty slot keeps its position, so the records added after it land at indexes 2 and 3.
    dt_data_element_hndl_insert_e(root, nullptr, -1);  // an empty slot
    DT_DATA_HEADER_TYPE_STRUCT** b = dt_data_element_add_without_template_f(root, -1, 21, 84, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** c = dt_data_element_add_without_template_f(root, -1, 21, 84, 0, 0);
    dt_data_id_set(c, 5);

    EXPECT_EQ(dt_data_element_hndl_get_f(root, 0), a);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 1), nullptr);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 4), nullptr);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, -1), nullptr);
    // Two children have kind 21, and a lookup by kind alone gives the one in the lower slot.
    // Finding the other takes its id as well.
    EXPECT_EQ(dt_data_field_hndl_get_f(root, 21), b);
    EXPECT_EQ(dt_data_field_hndl_get_q_f(root, 21), b);
    EXPECT_EQ(dt_data_field_hndl_get_f(root, 22), nullptr);
    EXPECT_EQ(dt_data_element_hndl_find_f(root, 21, 5), c);
    // Kind and id must match on the same child; id 5 belongs to a record of kind 21.
    EXPECT_EQ(dt_data_element_hndl_find_f(root, 20, 5), nullptr);
    EXPECT_EQ(dt_data_element_data_hndl_index_get_f(root, c), 3);
    EXPECT_EQ(dt_data_element_data_hndl_index_get_f(root, root), -1);

    // Lookups that need a directory refuse other records and null.
    DT_DATA_HEADER_TYPE_STRUCT** plain = lettered_record(2, 4);
    // These elements are 4 bytes wide like slots, so the width alone does not make a record a
    // directory.
    EXPECT_EQ(dt_data_field_hndl_get_f(plain, 0), nullptr);
    EXPECT_EQ(dt_data_element_hndl_find_f(plain, 0, 0), nullptr);
    EXPECT_EQ(dt_data_field_hndl_get_f(nullptr, 0), nullptr);
    EXPECT_EQ(dt_data_element_hndl_find_f(nullptr, 0, 0), nullptr);
    // A slot is four bytes: a record of other elements takes no child.
    DT_DATA_HEADER_TYPE_STRUCT** bytes = lettered_record(2, 2);
    EXPECT_TRUE(dt_data_element_hndl_insert_e(bytes, a, -1));
    EXPECT_EQ(dt_data_element_count_get_f(bytes), 2);
    em_error_reset();
    dt_data_dispose(bytes);
    dt_data_dispose(plain);
    dt_data_dispose(root);
}

// Slots keep 4-byte handle numbers, so stored sizes stay as the disk image expects and
// a child survives its directory's block moving.
TEST(RecordDirectory, SlotsHoldHandleNumbers)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_add_without_template_f(root, -1, 3, 84, 0, 0);
    EXPECT_EQ((*root)->size, 84 + 4);
    uint32_t slot;
    // The slot is copied out as raw bytes, because the element pointer is not a pointer to a
    // 32-bit number.
    std::memcpy(&slot, dt_data_element_index_ptr_get_f(root, 0), 4);
    EXPECT_EQ(slot, mm_handle_number_get_f(dt_data_mm_hndl(child)));
    // Enlarges the directory to 201 slots, 84 + 201 * 4 = 888 bytes, which gives its block reason
    // to move while the first child's handle must stay the same.
    for (int i = 0; i < 200; ++i) dt_data_element_add_without_template_f(root, -1, 4, 44, 0, 0);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 0), child);
    EXPECT_TRUE(dt_data_verify_f(root, "root"));
    dt_data_dispose(root);
}

} // namespace
