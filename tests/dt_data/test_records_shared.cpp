// Shared records on disk: stored once with stubs in their places, put back with the
// same sharing, and a shared record with memory-only children found again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dt_data.h"
#include "dt_shared.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "image_test_util.h"
#include "records_test_util.h"

namespace {

constexpr int32_t kShared = int32_t(fourcc("SHRD"));

// Gives the child's own handle, so two equal results mean one record held in two places, not two
// records with equal content.
DT_DATA_HEADER_TYPE_STRUCT** child(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t index)
{
    return dt_data_element_hndl_get_f(directory, index);
}

// The tree of shared_record.hex: a root (id 1) that holds the directory 'SHRD' (id 2)
// twice; 'SHRD' holds an 'XCHD' child and a memory-only child.
DT_DATA_HEADER_TYPE_STRUCT** shared_tree(dt_ref_kind_type how, DT_DATA_HEADER_TYPE_STRUCT*** shared)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    dt_data_id_set(root, 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = dt_data_directory_create_f(kShared);
    dt_data_id_set(record, 2);
    dt_data_element_add_without_template_f(record, -1, int32_t(fourcc("XCHD")), 84, 4, 2);
    // Left out when the tree is saved, which is why 'SHRD' has two children in memory but one
    // after reading.
    DT_DATA_HEADER_TYPE_STRUCT** cache =
        dt_data_element_add_without_template_f(record, -1, int32_t(fourcc("SKQ ")), 130, 0, 0);
    dt_data_memory_only_set(cache, 1);
    // The plain insert puts the record in its first place, and the reference insert adds a second
    // hold on the same record, giving a count of 2. The kind passed in decides whether a save
    // writes stubs or full copies.
    dt_data_element_hndl_insert_e(root, record, -1);
    dt_data_element_reference_insert_f(root, record, -1, how);
    // The caller gets no hold of its own: the handle is good only until the root is disposed.
    if (shared) *shared = record;
    return root;
}

// The bytes a document save gives: the store set up, the image, the tree put back.
std::vector<char> saved_image(DT_DATA_HEADER_TYPE_STRUCT** tree)
{
    // The set up changes the tree itself, so the image has to be taken between these two calls.
    // EXPECT is used because ASSERT cannot return from a function that gives back a value.
    EXPECT_TRUE(dtr_data_reference_storage_setup_f(tree));
    std::vector<char> bytes = image_of(tree);
    EXPECT_TRUE(dtr_data_reference_restore_from_storage_f(tree, 0));
    return bytes;
}

// A tree read as a document is: its shared records put back with holds of their own.
DT_DATA_HEADER_TYPE_STRUCT** document_of(const std::vector<char>& bytes)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = tree_of(bytes);
    // If the records cannot be put back, the tree is disposed here, so a caller gets either a tree
    // to dispose or null with nothing to free.
    if (tree && !dtr_data_reference_restore_from_storage_f(tree, 1)) {
        dt_data_dispose(tree);
        return nullptr;
    }
    return tree;
}

bool tree_has_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    if (dt_data_kind_get_f(record) == kind) return true;
    if (!dt_data_is_directory_f(record)) return false;
    // Goes down depth first and skips empty slots. A shared record is visited once for each place
    // that holds it, which costs time but does not change the answer.
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i)
        if (child(record, i) && tree_has_kind(child(record, i), kind)) return true;
    return false;
}

} // namespace

TEST(SharedRecords, StoredOnceAsTheFixtureGivesIt)
{
    DT_DATA_HEADER_TYPE_STRUCT** shared = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** tree = shared_tree(DT_REF_KIND_STORE_REFERENCES_ON_DISK, &shared);
    std::vector<char> tree_before = record_bytes(tree);
    std::vector<char> shared_before = record_bytes(shared);
    EXPECT_EQ(saved_image(tree), hex_fixture("shared_record.hex"));
    // The tree in memory is as it was: the same record in both places, held twice.
    EXPECT_EQ(record_bytes(tree), tree_before);
    EXPECT_EQ(record_bytes(shared), shared_before);
    EXPECT_EQ(dt_data_reference_count_get_f(shared), 2);
    // The memory-only child is still there, although the image does not contain it.
    EXPECT_EQ(dt_data_element_count_get_f(shared), 2);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(tree);
}

TEST(SharedRecords, ASharedRecordWithAMemoryOnlyChildComesBackAsItself)
{
    DT_DATA_HEADER_TYPE_STRUCT** read = document_of(hex_fixture("shared_record.hex"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(read), 2);  // the store is gone
    DT_DATA_HEADER_TYPE_STRUCT** first = child(read, 0);
    EXPECT_EQ(child(read, 1), first);
    EXPECT_EQ(dt_data_kind_get_f(first), kShared);
    // One hold for each of the two places in the root; the store's own hold is gone with the
    // store.
    EXPECT_EQ(dt_data_reference_count_get_f(first), 2);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(first), DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    ASSERT_EQ(dt_data_element_count_get_f(first), 1);
    EXPECT_EQ(dt_data_kind_get_f(child(first, 0)), int32_t(fourcc("XCHD")));
    EXPECT_FALSE(tree_has_kind(read, DT_DATA_KIND_REFERENCE_STUB));
    // Saved again, the same bytes.
    EXPECT_EQ(saved_image(read), hex_fixture("shared_record.hex"));
    dt_data_dispose(read);
}

TEST(SharedRecords, StubsOfOlderWritersAndStubsThatDoNotMatch)
{
    // Offsets in shared_record.hex of the first stub's original size and count.
    constexpr size_t kSize = 84 + 36 + 12, kCount = 84 + 36 + 40, kKind = 84 + 36 + 24;
    // The three offsets come to 132, 160 and 144, all counted from 120. Only the first stub is
    // patched, and the second stays as the fixture has it.
    struct Case {
        const char* what;
        uint32_t size, count, kind;
        bool put_back;
    };
    // Size and count have to agree: 84 bytes and 4 for each slot give 88 for one child and 92 for
    // two. The pairs 88 with 2 and 96 with 2 break that sum and are refused, as is a kind other
    // than the stored record's.
    const Case cases[] = {
        {"the image's size and count", 88, 1, uint32_t(kShared), true},
        {"an older writer's: memory-only slot counted", 92, 2, uint32_t(kShared), true},
        {"a count that does not match", 88, 2, uint32_t(kShared), false},
        {"a size that does not match", 96, 2, uint32_t(kShared), false},
        {"another kind", 88, 1, fourcc("XCHD"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded afresh for each case, so that one case's patches do not carry over to the next.
        std::vector<char> bytes = hex_fixture("shared_record.hex");
        put_big32(bytes, kSize, c.size);
        put_big32(bytes, kCount, c.count);
        put_big32(bytes, kKind, c.kind);
        DT_DATA_HEADER_TYPE_STRUCT** read = document_of(bytes);
        // A stub that does not match does not fail the read: the tree still comes back, with that
        // stub left in its place.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(dt_data_kind_get_f(child(read, 0)),
                  c.put_back ? kShared : DT_DATA_KIND_REFERENCE_STUB);
        EXPECT_EQ(dt_data_kind_get_f(child(read, 1)), kShared);  // the second stub matches
        dt_data_dispose(read);
    }
}

TEST(SharedRecords, StoredInFullWhenNotMarkedForReferences)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = shared_tree(DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK, nullptr);
    std::vector<char> bytes = saved_image(tree);
    EXPECT_FALSE(tree_has_kind(tree, DT_DATA_KIND_REFERENCE_STORE));
    DT_DATA_HEADER_TYPE_STRUCT** read = document_of(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(read), 2);
    // Written in full in both places, the record is read as two separate ones with a single hold
    // each: the sharing does not survive the save.
    EXPECT_NE(child(read, 0), child(read, 1));
    EXPECT_EQ(dt_data_kind_get_f(child(read, 1)), kShared);
    EXPECT_EQ(dt_data_reference_count_get_f(child(read, 0)), 1);
    dt_data_dispose(read);
    dt_data_dispose(tree);
}

TEST(SharedRecords, SharedRecordsInsideSharedRecordsAndBelowMemoryOnlyOnes)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** outer = dt_data_directory_create_f(int32_t(fourcc("OUTR")));
    DT_DATA_HEADER_TYPE_STRUCT** inner =
        dt_data_element_add_without_template_f(outer, -1, int32_t(fourcc("INNR")), 88, 0, 0);
    // The holds on the inner record add up to four: two in the outer directory, one in the root
    // and one in the hidden directory. The outer directory is in the root twice, but it is one
    // record, so its slots count once.
    dt_data_element_reference_insert_f(outer, inner, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    dt_data_element_hndl_insert_e(root, outer, -1);
    dt_data_element_reference_insert_f(root, outer, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    dt_data_element_reference_insert_f(root, inner, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    // Below a memory-only directory nothing is stored.
    DT_DATA_DIRECTORY_TYPE_STRUCT** hidden =
        dt_data_element_add_without_template_f(root, -1, int32_t(fourcc("HIDE")), 84, 4, 2);
    dt_data_memory_only_set(hidden, 1);
    dt_data_element_reference_insert_f(hidden, inner, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);

    std::vector<char> bytes = saved_image(root);
    EXPECT_EQ(dt_data_reference_count_get_f(inner), 4);
    EXPECT_EQ(dt_data_reference_count_get_f(outer), 2);
    // The save leaves the hidden directory's child alone: it is the record itself, not a stub.
    EXPECT_EQ(child(hidden, 0), inner);
    DT_DATA_HEADER_TYPE_STRUCT** read = document_of(bytes);
    ASSERT_NE(read, nullptr);
    // The root has four children in memory; without the hidden one, outer, outer and inner remain.
    ASSERT_EQ(dt_data_element_count_get_f(read), 3);
    DT_DATA_HEADER_TYPE_STRUCT** outer_read = child(read, 0);
    DT_DATA_HEADER_TYPE_STRUCT** inner_read = child(outer_read, 0);
    EXPECT_EQ(child(read, 1), outer_read);
    EXPECT_EQ(child(outer_read, 1), inner_read);
    EXPECT_EQ(child(read, 2), inner_read);
    EXPECT_EQ(dt_data_reference_count_get_f(outer_read), 2);
    // One less than in memory, because the hidden directory's hold was not stored. The two holds
    // in the outer directory and the one in the root lead to the same record, so sharing is kept
    // across levels.
    EXPECT_EQ(dt_data_reference_count_get_f(inner_read), 3);
    EXPECT_FALSE(tree_has_kind(read, DT_DATA_KIND_REFERENCE_STUB));
    dt_data_dispose(read);
    dt_data_dispose(root);
}

TEST(SharedRecords, AFailedSetUpLeavesTheTreeAsItWas)
{
    // Measured before any tree exists, so that each round can be held to the same figure after its
    // dispose.
    int64_t live = live_bytes();
    for (int32_t allowed = 0; allowed < 6; ++allowed) {
        SCOPED_TRACE(allowed);
        DT_DATA_HEADER_TYPE_STRUCT** shared = nullptr;
        DT_DATA_HEADER_TYPE_STRUCT** tree = shared_tree(DT_REF_KIND_STORE_REFERENCES_ON_DISK, &shared);
        std::vector<char> before = record_bytes(tree);
        // The argument runs from 1 to 6, since 0 is the value that switches the failures off
        // again. Each round lets the set up get a little further before memory runs out.
        mm_test_fail_after(allowed + 1);
        unsigned char done = dtr_data_reference_storage_setup_f(tree);
        // Switched off before anything else runs, so that only the set up can fail, not the
        // restore or the checks.
        mm_test_fail_after(0);
        // A set up that got through has changed the tree and needs the restore. One that failed
        // must have undone its own changes, so no restore is called; its pending error is cleared
        // for the next round.
        if (done) {
            EXPECT_TRUE(dtr_data_reference_restore_from_storage_f(tree, 0));
        } else {
            EXPECT_TRUE(em_error_occurred_f());
            em_error_reset();
        }
        EXPECT_EQ(record_bytes(tree), before);
        EXPECT_EQ(dt_data_reference_count_get_f(shared), 2);
        dt_data_dispose(tree);
        EXPECT_EQ(live_bytes(), live);
    }
}

TEST(SharedRecords, AFileKeepsTheSharingAndTheTreeInMemory)
{
    int32_t file = open_new_file(tv_test_temp_dir() + "/shared.ova");
    ASSERT_GT(file, 0);
    DT_DATA_HEADER_TYPE_STRUCT** shared = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** tree = shared_tree(DT_REF_KIND_STORE_REFERENCES_ON_DISK, &shared);
    // Returns an error code, so false means success. The write does its own set up and restore,
    // which is why the tree is checked straight afterwards without a call to either.
    EXPECT_FALSE(dt_data_file_write_e(tree, file));
    EXPECT_EQ(dt_data_element_count_get_f(tree), 2);
    EXPECT_EQ(child(tree, 1), shared);
    EXPECT_EQ(dt_data_reference_count_get_f(shared), 2);
    std::vector<char> expected = hex_fixture("shared_record.hex");
    EXPECT_EQ(fm_file_length_get_f(file), int32_t(expected.size()));
    // The write has moved the file position, so it goes back to the start before the read.
    fm_file_position_set_e(file, 0, 0);
    // The read puts the shared records back by itself: both places hold one record with no further
    // call.
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_file_read_f(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(child(read, 0), child(read, 1));
    EXPECT_EQ(dt_data_reference_count_get_f(child(read, 0)), 2);
    fm_file_close(file);
    dt_data_dispose(read);
    dt_data_dispose(tree);
}

TEST(SharedRecords, ARecordOfTheStoresKindInTheTreeIsNotTakenForTheStore)
{
    // A record of kind 'DTRD' that is no directory, before the store the writer appends.
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(0);
    dt_data_element_add_without_template_f(root, -1, DT_DATA_KIND_REFERENCE_STORE, 88, 4, 1);
    std::vector<char> before = record_bytes(root);
    std::vector<char> first = saved_image(root);
    EXPECT_EQ(record_bytes(root), before);
    DT_DATA_HEADER_TYPE_STRUCT** read = document_of(first);
    ASSERT_NE(read, nullptr);
    // The appended store is taken out and the record that only has its kind stays. A search by
    // kind alone would meet this record first.
    EXPECT_EQ(dt_data_element_count_get_f(read), 1);
    // Saving what was read gives the same bytes, so repeated saves neither pile up stores nor lose
    // the record.
    EXPECT_EQ(saved_image(read), first);
    dt_data_dispose(read);
    dt_data_dispose(root);
}
