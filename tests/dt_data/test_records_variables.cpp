/*
 * Checks variables that are stored by number and type inside a directory record. Values of one
 * type lie together in a store record whose kind is DTV_DATA_KIND_STORE plus the type, and a
 * separate directory record maps each variable number to its type, count and offset in that store.
 * Setting a variable creates the store and directory when needed, and reading goes through the
 * directory entry to the store. The directory has a small form with 4-byte entries and a large one
 * with 16-byte entries. The tests cover both forms, refused arguments, damaged entries and failed
 * allocations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dt_data.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

// The kind of the store that holds long values, used to look at the store directly instead of
// through the getters.
constexpr int32_t kStoreLong = DTV_DATA_KIND_STORE + DTV_TYPE_LONG;

TEST(TypedVariables, LongRoundTripAndDefaultForAMissingVariable)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    EXPECT_TRUE(dtv_data_variable_long_set_f(record, 7, 5));
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 7, 9), 5);
    // Variable 8 was never set, so the getter hands back the caller's default of 9.
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 8, 9), 9);
    // Setting again overwrites in place.
    EXPECT_TRUE(dtv_data_variable_long_set_f(record, 7, -12));
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 7, 9), -12);
    // One element after two calls shows that the second set reused the first value's place instead
    // of appending.
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_field_hndl_get_f(record, kStoreLong)), 1);
    // A new record keeps its variables in the large directory.
    DT_DATA_HEADER_TYPE_STRUCT** directory = dtv_data_store_directory_hndl_get_f(record);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(directory), DTV_DATA_KIND_DIRECTORY_LARGE);
    EXPECT_EQ(dt_data_element_size_get_f(directory), 16);
    EXPECT_TRUE(dt_data_verify_f(record, "variables"));
    dt_data_dispose(record);
}

TEST(TypedVariables, EachTypeRoundTripsThroughItsOwnStore)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    EXPECT_TRUE(dtv_data_variable_char_set_f(record, 1, 'x'));
    EXPECT_TRUE(dtv_data_variable_short_set_f(record, 2, -300));
    EXPECT_TRUE(dtv_data_variable_long_set_f(record, 3, 70000));
    EXPECT_TRUE(dtv_data_variable_float_set_f(record, 4, 2.5f));
    EXPECT_TRUE(dtv_data_variable_double_set_f(record, 5, 1e100));
    EXPECT_EQ(dtv_data_variable_char_get_f(record, 1, 'd'), 'x');
    EXPECT_EQ(dtv_data_variable_short_get_f(record, 2, 0), -300);
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 3, 0), 70000);
    EXPECT_EQ(dtv_data_variable_float_get_f(record, 4, 0), 2.5f);
    EXPECT_EQ(dtv_data_variable_double_get_f(record, 5, 0), 1e100);

    // One row per type number. Size 0 with a null table marks a number that is not a type, which
    // both look-ups must answer without failing.
    struct Case {
        int32_t type;
        int32_t size;
        const dtd_field_entry_type* table;
    };
    const Case cases[] = {
        {DTV_TYPE_CHAR, 1, char_dtd_type},   {DTV_TYPE_BOOLEAN, 1, boolean_dtd_type},
        {DTV_TYPE_SHORT, 2, short_dtd_type}, {DTV_TYPE_LONG, 4, long_dtd_type},
        {DTV_TYPE_FLOAT, 4, float_dtd_type}, {DTV_TYPE_DOUBLE, 8, en_short_double_type_dtd_type},
        {-1, 0, nullptr},                    {6, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dtv_type_size_get_f(c.type), c.size) << c.type;
        EXPECT_EQ(dtv_type_declaration_table_get_f(c.type), c.table) << c.type;
        // Invalid types have no store, and no boolean was set in this record, so there is no
        // boolean store to look at either.
        if (c.size == 0 || c.type == DTV_TYPE_BOOLEAN) continue;
        DT_DATA_HEADER_TYPE_STRUCT** store = dt_data_field_hndl_get_f(record, DTV_DATA_KIND_STORE + c.type);
        ASSERT_NE(store, nullptr) << c.type;
        EXPECT_EQ(dt_data_element_size_get_f(store), c.size);
        EXPECT_EQ(dt_data_element_count_get_f(store), 1);
        EXPECT_EQ((*store)->data_header_size, 44);
        EXPECT_NE(dtb_kind_table_find(DTV_DATA_KIND_STORE + c.type), nullptr);
    }
    // A getter of another type does not reinterpret the value.
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 4, 11), 11);
    dt_data_dispose(record);
}

TEST(TypedVariables, WrongTypeOrCountIsRefusedAndLogged)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    ASSERT_TRUE(dtv_data_variable_long_set_f(record, 7, 5));
    // Emptied first because the log text is compared as a whole below.
    log_clear();
    const int32_t pair[2] = {1, 2};
    EXPECT_FALSE(dtv_data_variable_set_f(record, 7, pair, DTV_TYPE_LONG, 2));
    // The message gives both comparisons although only one differs: the types agree at 3, and the
    // stored count 1 does not match the 2 asked for.
    EXPECT_EQ(log_text(), "dtv_data_variable_set_f:type 3!=3 or count 1!=2\n");
    const float real = 1.0f;
    EXPECT_FALSE(dtv_data_variable_set_f(record, 7, &real, DTV_TYPE_FLOAT, 1));
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 7, 9), 5);
    EXPECT_EQ(dt_data_element_count_get_f(dt_data_field_hndl_get_f(record, kStoreLong)), 1);
    // A mismatch is only logged and reported through the return value. No error is left pending,
    // unlike with the invalid arguments tested further down.
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(record);
}

TEST(TypedVariables, VariablesOfOneTypeShareTheStoreInTheOrderAdded)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    const int32_t triple[3] = {10, 20, 30};
    ASSERT_TRUE(dtv_data_variable_long_set_f(record, 100, 1));
    ASSERT_TRUE(dtv_data_variable_long_set_f(record, 200, 2));
    ASSERT_TRUE(dtv_data_variable_add_f(record, 300, triple, DTV_TYPE_LONG, 3));
    struct Case {
        int32_t id, offset, count;
    };
    // Offsets count elements from the start of the store, not bytes. The triple follows two single
    // longs, so it starts at 2, and its 3 elements take 12 bytes.
    for (Case c : {Case{100, 0, 1}, Case{200, 1, 1}, Case{300, 2, 3}}) {
        // Starting from -1, a value that the call leaves unfilled cannot pass for a right answer.
        int32_t type = -1, count = -1, offset = -1, bytes = -1;
        ASSERT_TRUE(dtv_data_variable_directory_entry_get_f(record, c.id, &type, &count, &offset, &bytes));
        EXPECT_EQ(type, DTV_TYPE_LONG);
        EXPECT_EQ(offset, c.offset) << c.id;
        EXPECT_EQ(count, c.count) << c.id;
        EXPECT_EQ(bytes, 4 * c.count) << c.id;
    }
    int32_t out[3] = {};
    // The byte count must match exactly: the three longs take 12 bytes, and asking for 8 is
    // refused rather than answered with the first two.
    EXPECT_FALSE(dtv_data_variable_get_f(record, 300, out, 8));  // not the variable's size
    EXPECT_TRUE(dtv_data_variable_get_f(record, 300, out, 12));
    EXPECT_EQ(out[2], 30);
    EXPECT_FALSE(dtv_data_variable_directory_entry_get_f(record, 400, nullptr, nullptr, nullptr, nullptr));
    dt_data_dispose(record);
}

// A record written by an older program: its variables in a 'DTVs' directory of 4-byte
// entries, long variable 7 = 41 and long variable 9 = 43.
DT_DATA_DIRECTORY_TYPE_STRUCT** small_directory_record()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    // Built by hand, because setting a variable on a new record would make the large directory
    // instead.
    DT_DATA_HEADER_TYPE_STRUCT** store =
        dt_data_element_add_without_template_f(record, -1, kStoreLong, 44, 4, DT_ELEMENT_KIND_GENERIC);
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_element_add_without_template_f(
        record, -1, DTV_DATA_KIND_DIRECTORY_SMALL, 44, 4, DT_ELEMENT_KIND_GENERIC);
    const int32_t values[2] = {41, 43};
    dt_data_elements_insert_e(store, values, -1, 2);
    // Each entry is four bytes: number, type, offset in the store, count. Variable 9 has offset 1
    // and therefore reads the second value, 43.
    const uint8_t entries[8] = {7, DTV_TYPE_LONG, 0, 1, 9, DTV_TYPE_LONG, 1, 1};
    dt_data_elements_insert_e(directory, entries, -1, 2);
    return record;
}

TEST(TypedVariables, SmallDirectoryIsReadAndWrittenInItsForm)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = small_directory_record();
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 9, 0), 43);
    EXPECT_TRUE(dtv_data_variable_long_set_f(record, 7, 42));
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 7, 0), 42);
    // A variable of a new type gets its store; the old variables stay visible because
    // no large directory is put in front of them.
    EXPECT_TRUE(dtv_data_variable_short_set_f(record, 8, 5));
    // The directory look-up prefers the large form when both exist, so adding one here would hide
    // the entries for 7 and 9.
    EXPECT_EQ(dt_data_field_hndl_get_f(record, DTV_DATA_KIND_DIRECTORY_LARGE), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** directory = dtv_data_store_directory_hndl_get_f(record);
    EXPECT_EQ(dt_data_element_count_get_f(directory), 3);
    EXPECT_EQ(dtv_data_variable_short_get_f(record, 8, 0), 5);
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 9, 0), 43);
    // A number that one byte cannot hold is refused rather than cut.
    EXPECT_FALSE(dtv_data_variable_long_set_f(record, 256, 1));
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
    EXPECT_EQ(dt_data_element_count_get_f(directory), 3);
    em_error_reset();
    dt_data_dispose(record);
}

TEST(TypedVariables, StoreAddMakesTheAskedForDirectoryOnce)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    // The last argument picks the directory form: 0 for small, 1 for large.
    EXPECT_TRUE(dtv_data_variable_store_add_f(record, DTV_TYPE_FLOAT, 0));
    EXPECT_NE(dt_data_field_hndl_get_f(record, DTV_DATA_KIND_DIRECTORY_SMALL), nullptr);
    EXPECT_TRUE(dtv_data_variable_store_add_f(record, DTV_TYPE_FLOAT, 0));
    EXPECT_TRUE(dtv_data_variable_store_add_f(record, DTV_TYPE_SHORT, 1));
    // One store per type, one directory per form.
    EXPECT_EQ(dt_data_element_count_get_f(record), 4);
    EXPECT_EQ(dt_data_kind_get_f(dtv_data_store_directory_hndl_get_f(record)), DTV_DATA_KIND_DIRECTORY_LARGE);
    dt_data_dispose(record);
}

TEST(TypedVariables, BadArgumentsAndDamagedEntriesAreRefused)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    const int32_t value = 1;
    struct Case {
        const char* what;
        DT_DATA_DIRECTORY_TYPE_STRUCT** record;
        const void* values;
        int32_t type, count;
    };
    // A record that is not a directory and so has nowhere to keep stores. Adding to it is an
    // error, while reading from it just gives the default.
    DT_DATA_HEADER_TYPE_STRUCT** plain = dt_data_create_without_template_f(0, 84, 0, 0);
    const Case cases[] = {
        {"type 6", record, &value, 6, 1},
        {"negative count", record, &value, DTV_TYPE_LONG, -1},
        {"no values", record, nullptr, DTV_TYPE_LONG, 1},
        {"not a directory", plain, &value, DTV_TYPE_LONG, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(dtv_data_variable_add_f(c.record, 1, c.values, c.type, c.count)) << c.what;
        EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER) << c.what;
        em_error_reset();
    }
    // The arguments are checked before anything is created, so not even an empty store or
    // directory is left in the record.
    EXPECT_EQ(dt_data_element_count_get_f(record), 0);
    EXPECT_EQ(dtv_data_variable_long_get_f(plain, 1, 6), 6);

    // An entry that points past its store (a damaged file) reads nothing.
    ASSERT_TRUE(dtv_data_variable_long_set_f(record, 1, 5));
    DT_DATA_HEADER_TYPE_STRUCT** directory = dtv_data_store_directory_hndl_get_f(record);
    const int32_t offset = 5;
    // Overwrites the offset in the first entry with 5, although the store holds a single long.
    dt_data_element_set_partial_f(directory, &offset, 0, 4, 8);
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 1, 6), 6);
    // Writing follows the same entry as reading, so it has to be refused too, or it would land
    // outside the store's elements.
    EXPECT_FALSE(dtv_data_variable_long_set_f(record, 1, 7));
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(plain);
    dt_data_dispose(record);
}

TEST(TypedVariables, FailedAddLeavesNoEntryBehind)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(1);
    ASSERT_TRUE(dtv_data_variable_long_set_f(record, 1, 5));
    // Four values make the store grow from 1 element to 5, so the add has to allocate.
    const int32_t many[4] = {1, 2, 3, 4};
    int failures = 0;
    for (int32_t n = 1; n <= 3; ++n) {
        em_error_reset();
        mm_test_fail_after(n);
        bool added = dtv_data_variable_add_f(record, 2, many, DTV_TYPE_LONG, 4);
        mm_test_fail_after(0);
        // Once the add succeeds, variable 2 exists and the checks for a failed add no longer
        // apply.
        if (added) break;
        ++failures;
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_FALSE(dtv_data_variable_directory_entry_get_f(record, 2, nullptr, nullptr, nullptr, nullptr));
        // Store and directory must both be back at one element. Values left without an entry would
        // take up room that no variable refers to.
        EXPECT_EQ(dt_data_element_count_get_f(dtv_data_store_directory_hndl_get_f(record)), 1);
        EXPECT_EQ(dt_data_element_count_get_f(dt_data_field_hndl_get_f(record, kStoreLong)), 1);
    }
    EXPECT_GT(failures, 0);
    em_error_reset();
    EXPECT_EQ(dtv_data_variable_long_get_f(record, 1, 0), 5);
    dt_data_dispose(record);
}

} // namespace
