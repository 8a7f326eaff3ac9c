/*
 * Checks how reference-counted record trees live, die and are copied. Records are reached through
 * handles, and a directory's elements are handles to child records. A new record starts with one
 * hold and dt_data_dispose gives one back; the last one releases the record together with the
 * children nobody else holds. Copying follows the same counts, which is why the tests compare
 * holds and kinds before and after. The forced allocation failure and the error stack outlast a
 * single call, so tests that use them clear them before going on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

// Works on a handle whose record has been disposed: the kind stays readable and has become
// DT_DATA_KIND_DEAD. The tests rely on this to look at children after their tree is gone.
bool dead(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dt_data_kind_get_f(record) == DT_DATA_KIND_DEAD;
}

// Whether any record of the tree has the kind.
bool tree_has_kind(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    if (dt_data_kind_get_f(record) == kind) return true;
    // Only a directory's elements are handles; those of other records must not be followed as
    // children.
    if (!dt_data_is_directory_f(record)) return false;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, i);
        if (child && tree_has_kind(child, kind)) return true;
    }
    return false;
}

TEST(RecordDisposal, LastHoldReleasesTheTree)
{
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 1, 0);
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(dance, 0);
    // Creation gave the first hold and this is the second, so the tree needs two disposals: going
    // from 2 to 1 leaves the child alive, going from 1 to 0 takes it along.
    dt_data_reference_add_f(dance, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    dt_data_dispose(dance);
    EXPECT_EQ(dt_data_reference_count_get_f(dance), 1);
    EXPECT_FALSE(dead(info));
    dt_data_dispose(dance);
    EXPECT_TRUE(dead(dance));
    EXPECT_TRUE(dead(info));
    EXPECT_EQ(live_bytes(), live);
}

TEST(RecordDisposal, SharedChildOutlivesOneOfItsDirectories)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = dt_data_directory_create_f(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** second = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** shared = dt_data_element_add_without_template_f(first, -1, 5, 84, 0, 0);
    EXPECT_EQ(dt_data_element_reference_insert_f(second, shared, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK),
              shared);
    EXPECT_EQ(dt_data_reference_count_get_f(shared), 2);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(shared), 1);
    // Disposing a directory gives back its hold on the child, so the count goes from 2 to 1 here
    // and the child dies only with the second directory.
    dt_data_dispose(first);
    EXPECT_FALSE(dead(shared));
    EXPECT_EQ(dt_data_reference_count_get_f(shared), 1);
    dt_data_dispose(second);
    EXPECT_TRUE(dead(shared));
}

TEST(RecordDisposal, DeletingASlotDropsItsHold)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_element_add_without_template_f(root, -1, 5, 84, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** b = dt_data_element_add_without_template_f(root, -1, 6, 84, 0, 0);
    dt_data_reference_add_f(b, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);  // the caller's own hold
    // b has two holds, the slot's and the caller's. Deletion removes the slot and its hold,
    // leaving 1, so b can still be inspected and offered for deletion again.
    dt_data_element_data_hndl_delete(root, b);
    EXPECT_EQ(dt_data_element_count_get_f(root), 1);
    EXPECT_EQ(dt_data_reference_count_get_f(b), 1);
    dt_data_element_data_hndl_delete(root, b);  // no longer there: nothing happens
    dt_data_element_data_hndl_delete(root, nullptr);
    EXPECT_EQ(dt_data_reference_count_get_f(b), 1);
    dt_data_element_data_hndl_delete(root, a);
    EXPECT_TRUE(dead(a));
    EXPECT_EQ(dt_data_element_count_get_f(root), 0);
    dt_data_dispose(b);
    dt_data_dispose(root);
}

TEST(RecordDisposal, FailedReferenceInsertGivesTheHoldBack)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
    // Makes an allocation inside the insert fail. The hold on the child must be undone with it: a
    // count left at 2 would keep the child alive after its owner's disposal.
    mm_test_fail_after(1);
    EXPECT_EQ(dt_data_element_reference_insert_f(root, child, -1, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK),
              nullptr);
    mm_test_fail_after(0);
    EXPECT_EQ(dt_data_reference_count_get_f(child), 1);
    EXPECT_EQ(dt_data_element_count_get_f(root), 0);
    em_error_reset();
    dt_data_dispose(child);
    dt_data_dispose(root);
}

TEST(RecordCopy, SharesWhatWasSharedAndCopiesWhatWasHeldOnce)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = dt_data_directory_create_f(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** once = dt_data_element_add_without_template_f(source, -1, 5, 90, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** shared = dt_data_element_add_without_template_f(source, -1, 6, 84, 0, 0);
    dt_data_element_reference_insert_f(other, shared, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    std::memset(reinterpret_cast<char*>(*once) + 84, 'k', 6);

    // The hold count decides for each child: once has 1 and is copied, shared has 2 and gets
    // another hold instead, which makes 3.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_reference_count_get_f(copy), 1);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dt_data_element_hndl_get_f(copy, 0);
    EXPECT_NE(copied, once);
    EXPECT_EQ(dt_data_kind_get_f(copied), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(*copied) + 84, 6), "kkkkkk");
    EXPECT_EQ(dt_data_reference_count_get_f(copied), 1);
    EXPECT_EQ(dt_data_element_hndl_get_f(copy, 1), shared);
    EXPECT_EQ(dt_data_reference_count_get_f(shared), 3);
    EXPECT_TRUE(dt_data_verify_f(copy, "copy"));

    // The two disposals take shared from 3 to 1, and the hold left is the copy's. copied never
    // belonged to source, so it is unaffected.
    dt_data_dispose(source);
    dt_data_dispose(other);
    EXPECT_FALSE(dead(shared));
    EXPECT_FALSE(dead(copied));
    dt_data_dispose(copy);
    EXPECT_TRUE(dead(shared));
    EXPECT_TRUE(dead(copied));
}

TEST(RecordCopy, CopyIntoAnExistingRecordReplacesItsTreeAndKeepsItsHolds)
{
    DT_DATA_HEADER_TYPE_STRUCT** target = dt_data_create_f(DT_DATA_KIND_DANCE, 1, 0);
    DT_DATA_HEADER_TYPE_STRUCT** old_child = dt_data_element_hndl_get_f(target, 0);
    dt_data_reference_add_f(target, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    dt_data_lock(target);
    dt_data_unlock(target);
    DT_DATA_HEADER_TYPE_STRUCT** source = dt_data_create_f(DT_DATA_KIND_SKELETON, 9, 0);
    // A false result means that no error occurred; a refused copy returns true.
    EXPECT_FALSE(dt_data_copy_e(source, target));
    EXPECT_TRUE(dead(old_child));
    EXPECT_EQ(dt_data_kind_get_f(target), DT_DATA_KIND_SKELETON);
    EXPECT_EQ(dt_data_id_get_f(target), 9);
    // Kind, id and elements come from the source, but the hold count stays the target's own.
    // Taking over the source's count of 1 would let the first of the two disposals below free a
    // record that still has a holder.
    EXPECT_EQ(dt_data_reference_count_get_f(target), 2);
    EXPECT_EQ((*target)->locked_count, 0);
    EXPECT_EQ(dt_data_element_count_get_f(target), 3);
    EXPECT_NE(dt_data_element_hndl_get_f(target, 0), dt_data_element_hndl_get_f(source, 0));
    EXPECT_TRUE(dt_data_verify_f(target, "target"));
    // The same record, or null, is left alone.
    EXPECT_FALSE(dt_data_copy_e(target, target));
    EXPECT_FALSE(dt_data_copy_e(nullptr, target));
    EXPECT_EQ(dt_data_kind_get_f(target), DT_DATA_KIND_SKELETON);
    dt_data_dispose(source);
    dt_data_dispose(target);
    dt_data_dispose(target);
}

// The source lives only through the record being overwritten. Releasing the old children first
// would destroy the source before it was read, so the copy has to be complete before that release.
TEST(RecordCopy, CopyingAChildOverItsParentKeepsTheChildAliveUntilCopied)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 1, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_element_hndl_get_f(dance, 1);
    dt_data_element_add_if_not_found_f(dancers, DT_DATA_KIND_DANCER);
    EXPECT_FALSE(dt_data_copy_e(dancers, dance));
    EXPECT_TRUE(dead(dancers));  // its only holder let go of it
    EXPECT_EQ(dt_data_kind_get_f(dance), DT_DATA_KIND_DANCERS_ARRAY);
    EXPECT_EQ(dt_data_element_count_get_f(dance), 1);
    EXPECT_EQ(dt_data_kind_get_f(dt_data_element_hndl_get_f(dance, 0)), DT_DATA_KIND_DANCER);
    EXPECT_TRUE(dt_data_verify_f(dance, "dance"));
    dt_data_dispose(dance);
}

TEST(RecordCopy, CopyOverADescendantIsRefusedAndChangesNothing)
{
    // Copying a tree over a record inside it would copy the record being overwritten
    // without end.
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 1, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_element_hndl_get_f(dance, 1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_element_add_if_not_found_f(dancers, DT_DATA_KIND_DANCER);
    // Both the child and the grandchild are tried, since a check of direct children alone would
    // miss dancer.
    for (DT_DATA_HEADER_TYPE_STRUCT** target : {dancers, dancer}) {
        std::vector<char> before = record_bytes(target);
        EXPECT_TRUE(dt_data_copy_e(dance, target));
        EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
        em_error_reset();
        EXPECT_EQ(record_bytes(target), before);
    }
    EXPECT_TRUE(dt_data_verify_f(dance, "dance"));
    dt_data_dispose(dance);
}

TEST(RecordCopy, FailedDuplicateReleasesWhatItMade)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_create_f(DT_DATA_KIND_DANCER, 1, 0);
    // The baseline includes dancer, which lives through the loop. Each round must come back to it,
    // whether or not a copy was made.
    int64_t live = live_bytes();
    int failures = 0;
    // Moves the forced failure along by one each round, so the duplicate can break off at
    // different stages of its work.
    for (int32_t n = 1; n <= 9; ++n) {
        // An error left pending would by itself make the next duplicate return null, as the end of
        // this test shows, and would be counted as an allocation failure.
        em_error_reset();
        mm_test_fail_after(n);
        DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(dancer);
        mm_test_fail_after(0);
        if (copy) {
            EXPECT_TRUE(dt_data_verify_f(copy, "copy"));
            dt_data_dispose(copy);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        EXPECT_EQ(live_bytes(), live) << n;
    }
    // Without this the loop would also pass if the forced failure never struck.
    EXPECT_GT(failures, 0);
    em_error_reset();
    // Nothing is copied while an error is pending.
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    EXPECT_EQ(dt_data_duplicate_f(dancer), nullptr);
    EXPECT_EQ(live_bytes(), live);
    em_error_reset();
    EXPECT_TRUE(dt_data_verify_f(dancer, "dancer"));
    dt_data_dispose(dancer);
}

TEST(RecordCopy, DuplicatesOfPartsOfARecord)
{
    // Four elements of 8 bytes, of which elements 1 and 2 carry b and c. The record also gets an
    // id, a second hold and a lock; of these a copy takes over only the id.
    DT_DATA_HEADER_TYPE_STRUCT** record = lettered_record(4, 8);
    dt_data_id_set(record, 3);
    dt_data_reference_add_f(record, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    dt_data_lock(record);

    DT_DATA_HEADER_TYPE_STRUCT** middle = dt_data_elements_duplicate_f(record, 1, 2);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(element_letters(middle), "bc");
    EXPECT_EQ(dt_data_id_get_f(middle), 3);
    EXPECT_EQ(dt_data_reference_count_get_f(middle), 1);
    EXPECT_EQ(dt_data_store_references_on_disk_get_f(middle), 0);
    EXPECT_EQ((*middle)->locked_count, 0);
    EXPECT_TRUE(dt_data_hndl_validate_f(middle, "middle"));

    DT_DATA_HEADER_TYPE_STRUCT** bare = dt_data_duplicate_without_elements_f(record);
    EXPECT_EQ(dt_data_element_count_get_f(bare), 0);
    EXPECT_EQ((*bare)->size, 84);
    EXPECT_EQ(dt_data_element_size_get_f(bare), 8);
    EXPECT_TRUE(dt_data_hndl_validate_f(bare, "bare"));

    // Element 3 is the last, so two elements from there would run past the end. A negative start
    // is refused as well.
    EXPECT_EQ(dt_data_elements_duplicate_f(record, 3, 2), nullptr);
    EXPECT_EQ(dt_data_elements_duplicate_f(record, -1, 1), nullptr);
    em_error_reset();
    dt_data_unlock(record);
    dt_data_dispose(record);
    dt_data_dispose(record);
    dt_data_dispose(middle);
    dt_data_dispose(bare);
}

TEST(RecordCopy, InsertDuplicateCopiesTheChildIntoTheDirectory)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 4, 0);
    // Index -1 appends. The directory holds the copy while info stays the caller's with its one
    // hold, which is why info is disposed separately below.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_element_insert_duplicate_e(root, info, -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, info);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 0), copy);
    EXPECT_EQ(dt_data_reference_count_get_f(info), 1);
    EXPECT_EQ(dt_data_element_insert_duplicate_e(root, nullptr, -1), nullptr);
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    EXPECT_EQ(dt_data_element_insert_duplicate_e(root, info, -1), nullptr);
    em_error_reset();
    EXPECT_EQ(dt_data_element_count_get_f(root), 1);
    dt_data_dispose(info);
    dt_data_dispose(root);
}

TEST(RecordCopy, PartialDuplicateLeavesOutKindsAtAnyDepth)
{
    const int32_t notes[] = {DT_DATA_KIND_DANCER_NOTES};
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_create_f(DT_DATA_KIND_DANCER, 2, 0);
    DT_DATA_HEADER_TYPE_STRUCT** without = dt_data_duplicate_partial_f(dancer, 1, notes);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(without), 6);
    EXPECT_FALSE(tree_has_kind(without, DT_DATA_KIND_DANCER_NOTES));
    EXPECT_TRUE(tree_has_kind(dancer, DT_DATA_KIND_DANCER_NOTES));
    EXPECT_TRUE(dt_data_verify_f(without, "without"));

    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 1, 0);
    // From here on dancer is released through dance, so it gets no disposal of its own at the end.
    dt_data_element_hndl_insert_e(dt_data_element_hndl_get_f(dance, 1), dancer, -1);
    // The notes now lie below dance, dancers and dancer, so the exclusion has to be carried down
    // through each level of the copy.
    DT_DATA_HEADER_TYPE_STRUCT** dance_without = dt_data_duplicate_partial_f(dance, 1, notes);
    ASSERT_NE(dance_without, nullptr);
    EXPECT_TRUE(tree_has_kind(dance_without, DT_DATA_KIND_DANCER));
    EXPECT_FALSE(tree_has_kind(dance_without, DT_DATA_KIND_DANCER_NOTES));

    // With nothing excluded it is a whole copy.
    DT_DATA_HEADER_TYPE_STRUCT** whole = dt_data_duplicate_partial_f(dance, 0, nullptr);
    EXPECT_TRUE(tree_has_kind(whole, DT_DATA_KIND_DANCER_NOTES));
    // The first look-up shows that the notes kind has the value 33. With a count of 0 the same
    // list matches nothing.
    EXPECT_TRUE(dt_kind_look_up(33, 1, notes));
    EXPECT_FALSE(dt_kind_look_up(33, 0, notes));
    dt_data_dispose(whole);
    dt_data_dispose(dance_without);
    dt_data_dispose(dance);
    dt_data_dispose(without);
}

} // namespace
