/*
 * Checks the records that tie a name to an id inside a directory: adding, replacing, finding by
 * name or by id, and refusing what cannot be done. Each test builds a directory of its own, works
 * on it through the name functions and disposes it at the end. The error manager's stack is shared
 * state: an error left pending makes later adds and sets fail, so the test that raises errors
 * resets them before it goes on.
 */
#include <gtest/gtest.h>

#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "records_test_util.h"

namespace {

std::string name_of(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t id)
{
    char text[256] = "";
    if (!dtp_data_property_name_get_f(directory, text, id, 256)) return "<none>";
    return text;
}

// A directory with three children that are not names.
DT_DATA_DIRECTORY_TYPE_STRUCT** directory_of_three()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    for (int32_t i = 0; i < 3; ++i)
        dt_data_element_add_without_template_f(directory, -1, 100 + i, 84, 0, 0);
    return directory;
}

TEST(PropertyNames, AddGivesTheNextIndexForIdMinusOne)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of_three();
    // The three children take indexes 0 to 2, so -1 becomes 3. An id given outright, such as 40
    // below, is kept whatever the record's place in the directory.
    EXPECT_EQ(dtp_data_property_name_add_f(directory, "Left arm", -1), 3);
    EXPECT_EQ(dtp_data_property_name_add_f(directory, "Right arm", 40), 40);
    DT_DATA_HEADER_TYPE_STRUCT** record = dtp_data_property_name_hndl_get_f(directory, "Right arm");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(record), DTP_DATA_KIND_PROPERTY_NAME);
    EXPECT_EQ((*record)->data_header_size, 44);
    // Nine characters and the closing zero make the 10 bytes after the header.
    EXPECT_EQ((*record)->size, 44 + 10);
    EXPECT_EQ(dtp_data_property_id_get_f(directory, "Left arm"), 3);
    // The whole name has to match; a prefix finds nothing.
    EXPECT_EQ(dtp_data_property_id_get_f(directory, "Left"), -1);
    EXPECT_EQ(name_of(directory, 40), "Right arm");
    EXPECT_EQ(name_of(directory, 41), "<none>");
    EXPECT_TRUE(dt_data_verify_f(directory, "names"));
    dt_data_dispose(directory);
}

TEST(PropertyNames, NameIsCopiedOnlyIntoARoomierBuffer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    dtp_data_property_name_add_f(directory, "Neck", 1);
    DT_DATA_HEADER_TYPE_STRUCT** record = dtp_data_property_name_hndl_get_f(directory, "Neck");
    char text[8] = "xxxxxxx";
    // "Neck" takes 5 bytes with its zero, yet a size of 5 is refused and 6 is enough. A refused
    // call leaves the buffer untouched, which the x's show.
    EXPECT_FALSE(dtp_data_property_name_hndl_name_get_f(record, text, 5));
    EXPECT_EQ(std::string(text), "xxxxxxx");
    EXPECT_TRUE(dtp_data_property_name_hndl_name_get_f(record, text, 6));
    EXPECT_EQ(std::string(text), "Neck");
    dt_data_dispose(directory);
}

TEST(PropertyNames, SetReplacesOrAddsAndTheOwnNameUsesItsId)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    dtp_data_property_name_add_f(directory, "Short", 5);
    DT_DATA_HEADER_TYPE_STRUCT** record = dtp_data_property_name_hndl_get_f(directory, "Short");
    EXPECT_EQ(dtp_data_property_name_set_f(directory, "A much longer name", 5), 5);
    // The new name needs more room than "Short", yet the handle stays the same, so handles held
    // across a set remain usable.
    EXPECT_EQ(dtp_data_property_name_hndl_get_f(directory, "A much longer name"), record);
    // No record has id 6 yet, so this set adds one and the count becomes 2.
    EXPECT_EQ(dtp_data_property_name_set_f(directory, "New", 6), 6);
    EXPECT_EQ(dt_data_element_count_get_f(directory), 2);

    char text[256];
    EXPECT_FALSE(dtp_data_name_get_f(directory, text, 256));
    EXPECT_TRUE(dtp_data_name_set_f(directory, "Dancer one"));
    EXPECT_TRUE(dtp_data_name_set_f(directory, "Dancer two"));
    EXPECT_TRUE(dtp_data_name_get_f(directory, text, 256));
    EXPECT_EQ(std::string(text), "Dancer two");
    // The directory's own name is an ordinary name record under a reserved id, so the search by
    // name finds it too. Setting it twice added one record: the count goes from 2 to 3.
    EXPECT_EQ(dtp_data_property_id_get_f(directory, "Dancer two"), DTP_DATA_PROPERTY_ID_NAME);
    EXPECT_EQ(dt_data_element_count_get_f(directory), 3);
    dt_data_dispose(directory);
}

TEST(PropertyNames, RefusalsLoseNothing)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    dtp_data_property_name_add_f(directory, "Kept", 1);
    // Nothing is added or replaced while an error is pending.
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    // Id 1 exists and id 2 does not, so the two calls try both the replacing and the adding path.
    EXPECT_EQ(dtp_data_property_name_set_f(directory, "Other", 1), -1);
    EXPECT_EQ(dtp_data_property_name_add_f(directory, "Other", 2), -1);
    // Also empties the stack, so that the parameter error expected below is its first entry.
    em_error_reset();
    EXPECT_EQ(name_of(directory, 1), "Kept");
    EXPECT_EQ(dt_data_element_count_get_f(directory), 1);

    DT_DATA_HEADER_TYPE_STRUCT** plain = dt_data_create_without_template_f(0, 84, 0, 0);
    EXPECT_EQ(dtp_data_property_name_add_f(plain, "x", 1), -1);
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
    em_error_reset();
    EXPECT_EQ(dtp_data_property_name_hndl_get_f(plain, "x"), nullptr);
    EXPECT_EQ(dtp_data_property_id_get_f(nullptr, "x"), -1);
    dt_data_dispose(plain);
    dt_data_dispose(directory);
}

TEST(PropertyNames, NameWithoutTerminatorIsReadWithinItsRecord)
{
    // A damaged file: a name whose bytes run to the end of the record with no zero.
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
        directory, -1, DTP_DATA_KIND_PROPERTY_NAME, 44, 1, DT_ELEMENT_KIND_GENERIC);
    dt_data_id_set(record, 4);
    // Inserts exactly four bytes, so the record's size is the only thing that marks the end of the
    // name.
    dt_data_elements_insert_e(record, "Hips", -1, 4);
    EXPECT_EQ(name_of(directory, 4), "Hips");
    EXPECT_EQ(dtp_data_property_id_get_f(directory, "Hips"), 4);
    dt_data_dispose(directory);
}

} // namespace
