/*
 * Checks which record headers and trees the validators accept, and how a header's counters behave
 * under locking, references and re-initialization. A typical validity test builds a sound record
 * through the store's calls, writes into its fields or elements directly, and expects a refusal.
 * Three depths are told apart: dt_data_hndl_validate_f judges a header against its block,
 * dt_data_validate also judges ordered elements, and dt_data_verify_f goes on into the children.
 * Fields that disposal reads are put back before the record is released. The dump test compares
 * the text left in the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

// A record of `size` bytes holding `count` elements of `element_size` after a fixed
// part of `size - count * element_size` bytes.
DT_DATA_HEADER_TYPE_STRUCT** generic_record(int32_t fixed, int32_t element_size, int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(0, fixed, element_size, DT_ELEMENT_KIND_GENERIC);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_FALSE(dt_data_element_count_set_e(record, count));
    return record;
}

TEST(RecordValidity, SmallestRecordIsValidAndSizesMustAgreeWithTheBlock)
{
    // A fixed part of 44 bytes has no room for the 84-byte header, so the record gets the small
    // one.
    DT_DATA_HEADER_TYPE_STRUCT** record = generic_record(44, 0, 0);
    EXPECT_EQ((*record)->data_header_size, 44);
    EXPECT_TRUE(dt_data_hndl_validate_f(record, "small"));
    EXPECT_TRUE(dt_data_verify_f(record, "small"));

    // A 43-byte block whose fields agree with it is still too small to be a record.
    char** raw = mm_handle_create_clear_f(43);
    // Element size and count are both 0, so once the two fields are set, 43 + 0 = 43 adds up and
    // matches the block. Only the lower limit of 44 is left to refuse it.
    std::memcpy(*raw, *record, 43);
    (*dt_data_hndl(raw))->size = 43;
    (*dt_data_hndl(raw))->fixed_size = 43;
    EXPECT_FALSE(dt_data_hndl_validate_f(dt_data_hndl(raw), "tiny"));
    mm_handle_dispose(raw);
    dt_data_dispose(record);
}

// One malformed header per row: each must fail validation, while the untouched record
// passes.
TEST(RecordValidity, RejectsEveryMalformedHeader)
{
    struct Case {
        const char* what;
        std::function<void(DT_DATA_HEADER_TYPE_STRUCT*)> spoil;
    };
    // The untouched record is 84 + 8 * 2 = 100 bytes. The first row makes the fields say 92 + 8 *
    // 2 = 108, which agrees with itself but not with the 100-byte block.
    const Case cases[] = {
        {"size field differs from the block, sum matches the field",
         [](DT_DATA_HEADER_TYPE_STRUCT* h) { h->size += 8; h->fixed_size += 8; }},
        {"sum differs from size", [](DT_DATA_HEADER_TYPE_STRUCT* h) { h->element_count = 3; }},
        {"kind DEAD", [](DT_DATA_HEADER_TYPE_STRUCT* h) { h->kind = DT_DATA_KIND_DEAD; }},
        {"negative count balancing the sum",
         [](DT_DATA_HEADER_TYPE_STRUCT* h) {
             h->fixed_size += 32; h->element_count = -2;  // 116 + 8 * -2 = 100
         }},
        {"product that wraps in 32 bits",
         [](DT_DATA_HEADER_TYPE_STRUCT* h) {
             // 0x40000000 * 4 is 2^32, which becomes 0 in 32 bits, so 100 + 0 would seem to match
             // the size of 100.
             h->element_size = 0x40000000; h->element_count = 4; h->fixed_size = h->size;
         }},
        {"fixed part shorter than the small header",
         [](DT_DATA_HEADER_TYPE_STRUCT* h) {
             // 0 + 1 * 100 = 100 adds up, yet no header fits into a fixed part of 0 bytes.
             h->fixed_size = 0; h->element_size = 1; h->element_count = h->size;
         }},
        {"header size neither 44 nor 84", [](DT_DATA_HEADER_TYPE_STRUCT* h) { h->data_header_size = 50; }},
        {"negative element size balancing the sum", [](DT_DATA_HEADER_TYPE_STRUCT* h) {
             h->fixed_size += 32; h->element_size = -8; }},
    };
    for (const Case& c : cases) {
        DT_DATA_HEADER_TYPE_STRUCT** record = generic_record(84, 8, 2);
        // Passing first shows that the refusal below comes from the spoiled field and not from the
        // way the record was built.
        ASSERT_TRUE(dt_data_hndl_validate_f(record, c.what)) << c.what;
        c.spoil(*record);
        EXPECT_FALSE(dt_data_hndl_validate_f(record, c.what)) << c.what;
        EXPECT_FALSE(dt_data_verify_f(record, c.what)) << c.what;
        // Put back what disposal reads so that the block is released cleanly.
        (*record)->kind = 0;
        (*record)->element_kind = DT_ELEMENT_KIND_GENERIC;
        dt_data_dispose(record);
    }
    EXPECT_FALSE(dt_data_hndl_validate_f(nullptr, "null"));
    // A refusal is told by the return value alone; neither the malformed rows nor the null handle
    // leaves an error behind.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(RecordValidity, DisposedRecordReadsDeadAndFailsValidation)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 1, 0);
    ASSERT_NE(record, nullptr);
    dt_data_dispose(record);
    EXPECT_EQ(dt_data_kind_get_f(record), DT_DATA_KIND_DEAD);
    EXPECT_FALSE(dt_data_hndl_validate_f(record, "dead"));
    EXPECT_FALSE(dt_data_verify_f(record, "dead"));
    EXPECT_FALSE(dt_data_directory_validate_f(record, "dead"));
}

TEST(RecordValidity, DirectoryNeedsSlotsOfFourBytes)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(7);
    EXPECT_TRUE(dt_data_directory_validate_f(directory, "dir"));
    DT_DATA_HEADER_TYPE_STRUCT** plain = generic_record(84, 4, 1);
    // The plain record has a 4-byte element too, so the width alone does not make a directory.
    EXPECT_FALSE(dt_data_directory_validate_f(plain, "plain"));
    dt_data_dispose(plain);
    dt_data_dispose(directory);
}

TEST(RecordValidity, VerifyWalksTheTreeAndStopsAtABadChild)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** middle =
        dt_data_element_add_without_template_f(root, -1, 2, 84, 4, DT_ELEMENT_KIND_DATA_HNDL);
    DT_DATA_HEADER_TYPE_STRUCT** leaf =
        dt_data_element_add_without_template_f(middle, -1, 3, 100, 0, DT_ELEMENT_KIND_NULL);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(dt_data_verify_f(root, "tree"));
    (*leaf)->fixed_size = 96;  // no longer adds up
    EXPECT_FALSE(dt_data_verify_f(root, "tree"));
    // The header check does not follow the slots, so the damaged grandchild goes unnoticed here.
    EXPECT_TRUE(dt_data_hndl_validate_f(root, "root alone"));
    (*leaf)->fixed_size = 100;
    dt_data_dispose(root);
}

TEST(RecordValidity, VerifyEndsOnADirectoryThatHoldsItself)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** loop = dt_data_directory_create_f(1);
    // The record becomes its own child, so a walk without a stop for cycles would not return.
    ASSERT_NE(dt_data_element_reference_insert_f(loop, loop, -1, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK),
              nullptr);
    EXPECT_FALSE(dt_data_verify_f(loop, "loop"));
    // Break the cycle so that the record can be released.
    dt_data_element_deallocate_e(loop, 0, 1);
    // Two disposals answer two holds on the record, one from its creation and one from the
    // inserted reference.
    dt_data_dispose(loop);
    dt_data_dispose(loop);
    EXPECT_EQ(dt_data_kind_get_f(loop), DT_DATA_KIND_DEAD);
}

// An ordered record of elements {id, deleted stamp, inserted stamp}.
DT_DATA_HEADER_TYPE_STRUCT** ordered_record(
    std::initializer_list<DT_ELEMENT_HEADER_TYPE_STRUCT> elements, int32_t last_action_stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        11, 84, int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT)) + 8, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    (*record)->last_action_stamp = last_action_stamp;
    for (const DT_ELEMENT_HEADER_TYPE_STRUCT& element : elements) {
        // The buffer must span the whole element size given above, the ordered header plus 8
        // bytes; the bytes after the header stay zero.
        char bytes[24] = {};
        std::memcpy(bytes, &element, sizeof element);
        // Index -1 appends, which keeps the listed order that the id check looks at.
        dt_data_element_insert_e(record, bytes, -1);
    }
    return record;
}

TEST(RecordValidity, OrderedElementsMustKeepSaneIdsAndStamps)
{
    struct Case {
        const char* what;
        // The lists' backing arrays live as long as the table because Case is an aggregate; with a
        // constructor they would be gone before the loop runs.
        std::initializer_list<DT_ELEMENT_HEADER_TYPE_STRUCT> elements;
        bool valid;
    };
    // {id, user_data, inserted_stamp, deleted_stamp}; last action stamp 10.
    const Case cases[] = {
        {"ids in order", {{0, 0, 1, 0}, {5, 0, 2, 0}, {100000, 0, 3, 0}}, true},
        {"id 100001", {{0, 0, 1, 0}, {100001, 0, 1, 0}}, false},
        {"id below -1", {{-2, 0, 1, 0}}, false},
        {"invalid element -1 anywhere", {{4, 0, 1, 0}, {-1, 0, 1, 0}, {6, 0, 1, 0}}, true},
        {"live ids decreasing", {{6, 0, 1, 0}, {4, 0, 1, 0}}, false},
        {"deleted element with a smaller id", {{6, 0, 1, 0}, {4, 0, 1, 3}, {7, 0, 1, 0}}, true},
        {"inserted stamp 1,000 beyond", {{1, 0, 1010, 0}}, true},
        {"inserted stamp 1,001 beyond", {{1, 0, 1011, 0}}, false},
        {"deleted stamp 1,001 beyond", {{1, 0, 1, 1011}}, false},
        {"negative stamp", {{1, 0, -1, 0}}, false},
    };
    // Ids end at 100000 and stamps at the last action stamp plus 1000, so with 10 a stamp of 1010
    // passes and 1011 fails. Ascending ids are asked of live elements: 6, deleted 4, 7 passes,
    // while 6, 4 fails.
    for (const Case& c : cases) {
        DT_DATA_HEADER_TYPE_STRUCT** record = ordered_record(c.elements, 10);
        EXPECT_TRUE(dt_data_ordered_f(record));
        EXPECT_EQ(bool(dt_data_validate(record, c.what)), c.valid) << c.what;
        EXPECT_EQ(bool(dt_data_verify_f(record, c.what)), c.valid) << c.what;
        dt_data_dispose(record);
    }
}

TEST(RecordValidity, BadOrderedChildFailsTheWholeTree)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_record({{0, 0, 1, 0}, {100001, 0, 1, 0}}, 0);
    dt_data_element_hndl_insert_e(root, keys, -1);
    // As a block the keys record adds up; the id over 100000 is found when verify reaches its
    // elements through the root.
    EXPECT_TRUE(dt_data_hndl_validate_f(keys, "keys"));
    EXPECT_FALSE(dt_data_verify_f(root, "root"));
    dt_data_dispose(root);
}

TEST(RecordHeader, LocksNest)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_PREFERENCES, 0, 0);
    char** handle = dt_data_mm_hndl(record);
    EXPECT_EQ(dt_data_lock(record), *record);
    dt_data_lock(record);
    dt_data_unlock(record);
    EXPECT_TRUE(mm_handle_locked_f(handle));
    EXPECT_EQ((*record)->locked_count, 1);
    dt_data_unlock(record);
    EXPECT_FALSE(mm_handle_locked_f(handle));
    // One unlock more than there were locks must leave the count at 0, not take it to -1.
    dt_data_unlock(record);
    EXPECT_EQ((*record)->locked_count, 0);
    EXPECT_FALSE(mm_handle_locked_f(handle));
    dt_data_dispose(record);
}

TEST(RecordHeader, ReferenceAddSetsTheStoreKindOnlyWhenHeldOnce)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
    EXPECT_EQ(dt_data_reference_count_get_f(record), 1);
    // The count is 1 at this call, so the store kind is taken over. At the next call it is 2, and
    // the other kind is ignored.
    EXPECT_EQ(dt_data_reference_add_f(record, DT_REF_KIND_STORE_REFERENCES_ON_DISK), record);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(record), 1);
    dt_data_reference_add_f(record, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(record), 1);
    EXPECT_EQ(dt_data_reference_count_get_f(record), 3);
    for (int i = 0; i < 3; ++i) dt_data_dispose(record);
    EXPECT_EQ(dt_data_kind_get_f(record), DT_DATA_KIND_DEAD);
}

TEST(RecordHeader, MemoryOnlyHeaderInitializeLeavesUnusedAlone)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
    (*record)->reference_count = 5;
    (*record)->memory_only = 1;
    (*record)->store_references_on_disk = 1;
    (*record)->unused = 7;
    // The count goes from 5 back to 1, so the single disposal below is enough.
    dt_data_memory_only_header_initialize(record);
    EXPECT_EQ((*record)->reference_count, 1);
    EXPECT_EQ((*record)->memory_only, 0);
    EXPECT_EQ((*record)->store_references_on_disk, 0);
    EXPECT_EQ((*record)->unused, 7);
    dt_data_dispose(record);
}

TEST(RecordHeader, NullRecordHasNoElements)
{
    EXPECT_EQ(dt_data_element_count_get_f(nullptr), 0);
    dt_data_dispose(nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened yields an empty string, so a missing log shows up as a failed
    // comparison.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RecordDump, WritesEachRecordOfTheTreeToTheLog)
{
    std::string path = std::string(em_log_folder_get()) + "/OV log 2";
    std::remove(path.c_str());
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(int32_t(fourcc("SKEL")));
    dt_data_id_set(root, 7);
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_record({{3, 0, 1, 0}}, 0);
    dt_data_id_set(keys, 9);
    (*keys)->selection_before = {1, 2, 0, 0};
    (*keys)->selection_after = {3, 4, 0, 0};
    dt_data_element_hndl_insert_e(root, keys, -1);
    EXPECT_FALSE(dt_data_dump_data(root));
    // A kind is printed as a number and as four characters, with dots for the unprintable bytes of
    // 11. The root comes before its child, and the selection and index lines belong to the ordered
    // record alone.
    std::string expected = "id 7 count 1 kind " + std::to_string(int32_t(fourcc("SKEL"))) +
                           " SKEL\n"
                           "id 9 count 1 kind 11 ....\n"
                           "s before 1 2 s after 3 4\n"
                           "index 0 id 3 deleted stamp 0 inserted_stamp 1\n";
    EXPECT_EQ(read_file(path), expected);
    dt_data_dispose(root);
}

} // namespace
