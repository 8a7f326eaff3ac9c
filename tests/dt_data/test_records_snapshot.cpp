/*
 * Runs record directories through snapshot undo and checks the children as text such as "a1 b2". A
 * bracket is opened with a stamp, a child is reported before it changes or after it is inserted,
 * the bracket is closed, and undo then exchanges the live children with the kept ones. The same
 * undo call with the same stamp, made once more, is the redo. The bracket belongs to no directory:
 * it is state shared by all calls, so a test that opens one also closes it. The error state is
 * shared in the same way and is reset by the tests that provoke an error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "dt_image.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "ordered_test_util.h"
#include "records_test_util.h"

namespace {

// A child of the test directory: a record whose kind is a letter and whose one byte of
// fixed data is its version.
DT_DATA_HEADER_TYPE_STRUCT** letter_child(char kind, char version)
{
    // Two bytes of fixed data follow the header although the version takes one, so the record's
    // size stays even.
    DT_DATA_HEADER_TYPE_STRUCT** child =
        dt_data_create_without_template_f(kind, DT_DATA_HEADER_SIZE + 2, 0, DT_ELEMENT_KIND_NULL);
    dt_data_fixed_size_data_set_f(child, &version, 1);
    return child;
}

char version_of(DT_DATA_HEADER_TYPE_STRUCT** child)
{
    char version = 0;
    dt_data_fixed_size_data_get_f(child, &version, 1);
    return version;
}

void version_set(DT_DATA_HEADER_TYPE_STRUCT** child, char version)
{
    dt_data_fixed_size_data_set_f(child, &version, 1);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** letters_directory(const std::string& kinds)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    // Position -1 appends, so "abc" gives the slots a, b, c. The directory takes the children
    // over: the tests dispose only the directory, and live_bytes() then has to be back at its old
    // value.
    for (char kind : kinds) dt_data_element_hndl_insert_e(directory, letter_child(kind, '1'), -1);
    return directory;
}

DT_DATA_HEADER_TYPE_STRUCT** child_of(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, char kind)
{
    // The letter is the record's kind, so the lookup needs no slot number and still works after
    // children have moved. It relies on a letter being used once in a directory.
    return dt_data_field_hndl_get_f(directory, kind);
}

// "a1 b2" for the directory's children in slot order, its snapshot left out.
std::string children_text(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    std::string text;
    for (int32_t i = 0; i < dt_data_element_count_get_f(directory); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(directory, i);
        // The snapshot is itself a child of the directory it serves, so without this test it would
        // show up in the text as one more record.
        if ((*child)->kind == DT_DATA_KIND_UNDO_DIRECTORY) continue;
        if (!text.empty()) text += ' ';
        text += char((*child)->kind);
        text += version_of(child);
    }
    return text;
}

// ---- the snapshot rules, command by command ----

struct SnapshotCase {
    const char* name;
    // Runs inside an open bracket on "a1 b1 c1" and has to report its change, because the test
    // expects a snapshot afterwards.
    std::function<void(DT_DATA_DIRECTORY_TYPE_STRUCT**)> command;
    const char* after_command;
    const char* after_undo;
    const char* after_redo;  // a child that comes back is appended at the end
};

const std::vector<SnapshotCase>& snapshot_cases()
{
    static const std::vector<SnapshotCase> cases = {
        {"replace a child",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             // The report comes before the edit because it copies the child as it is now; made
             // after the edit it would keep b2. A failed ASSERT leaves only this lambda, so the
             // test body still goes on to compare the texts.
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'b')));
             version_set(child_of(d, 'b'), '2');
         },
         "a1 b2 c1", "a1 b1 c1", "a1 b2 c1"},
        {"the first state seen in a bracket is the one kept",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'b')));
             version_set(child_of(d, 'b'), '2');
             // The second report succeeds but keeps nothing new. The child goes b1, b2, b3, and
             // undo must lead back to b1 and not to b2.
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'b')));
             version_set(child_of(d, 'b'), '3');
         },
         "a1 b3 c1", "a1 b1 c1", "a1 b3 c1"},
        {"add a child",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             DT_DATA_HEADER_TYPE_STRUCT** added = letter_child('d', '1');
             dt_data_element_hndl_insert_e(d, added, -1);
             // An insertion is reported after the child is in the directory. There is no earlier
             // state to copy, so undo takes the child out and redo brings it back.
             ASSERT_TRUE(dtu_data_undo_insert_f(d, added));
         },
         "a1 b1 c1 d1", "a1 b1 c1", "a1 b1 c1 d1"},
        {"add a child, then change it",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             DT_DATA_HEADER_TYPE_STRUCT** added = letter_child('d', '1');
             // Slot 0 shows that a returning child does not regain its place: "d2 a1 b1 c1" is
             // undone to "a1 b1 c1" and redone to "a1 b1 c1 d2".
             dt_data_element_hndl_insert_e(d, added, 0);
             ASSERT_TRUE(dtu_data_undo_insert_f(d, added));
             // The child is already known as inserted in this bracket, so this report must not
             // turn it into a changed one. Otherwise undo would leave d1 behind instead of
             // removing the child.
             ASSERT_TRUE(dtu_data_undo_add_f(d, added));
             version_set(added, '2');
         },
         "d2 a1 b1 c1", "a1 b1 c1", "a1 b1 c1 d2"},
        {"remove a child",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             // The copy has to be taken while the child still exists. Undo appends it, which gives
             // "a1 c1 b1" and not the first order.
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'b')));
             dt_data_element_data_hndl_delete(d, child_of(d, 'b'));
         },
         "a1 c1", "a1 c1 b1", "a1 c1"},
        {"change a child, then remove it",
         [](DT_DATA_DIRECTORY_TYPE_STRUCT** d) {
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'a')));
             version_set(child_of(d, 'a'), '2');
             // This reports a2, yet undo has to bring back a1, the state reported first.
             ASSERT_TRUE(dtu_data_undo_add_f(d, child_of(d, 'a')));
             dt_data_element_data_hndl_delete(d, child_of(d, 'a'));
         },
         "b1 c1", "b1 c1 a1", "b1 c1"},
    };
    return cases;
}

TEST(SnapshotUndo, CommandsUndoRedoAndCommit)
{
    for (const SnapshotCase& c : snapshot_cases()) {
        SCOPED_TRACE(c.name);
        // Measured before the directory exists, so the comparison at the end also covers the
        // snapshot and the copies made for it.
        int64_t bytes_before = live_bytes();
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("abc");

        ASSERT_TRUE(dtu_data_undo_save_begin_f(9));
        c.command(directory);
        EXPECT_EQ(dtu_data_undo_save_end_f(), 1);
        EXPECT_EQ(children_text(directory), c.after_command);
        EXPECT_TRUE(dt_data_verify_f(directory, "after the command"));

        EXPECT_TRUE(dtu_data_undo_f(directory, 9));
        EXPECT_EQ(children_text(directory), c.after_undo);
        EXPECT_TRUE(dt_data_verify_f(directory, "after undo"));

        // Undo exchanges the two states, so a second call with the stamp 9 shows the command's
        // result again.
        EXPECT_TRUE(dtu_data_undo_f(directory, 9));
        std::string redone = children_text(directory);
        EXPECT_EQ(redone, c.after_redo);
        EXPECT_TRUE(dt_data_verify_f(directory, "after redo"));

        // The next command commits: no snapshot is left and undo has nothing to do.
        EXPECT_EQ(dtu_data_changes_commit_f(directory), 1);
        EXPECT_EQ(dtu_data_undo_directory_get_f(directory), nullptr);
        dtu_data_undo_f(directory, 9);
        EXPECT_EQ(children_text(directory), redone);
        // An error stays set until em_error_reset(), so this one check covers all the steps above.
        EXPECT_FALSE(em_error_occurred_f());
        dt_data_dispose(directory);
        EXPECT_EQ(live_bytes(), bytes_before);
    }
}

TEST(SnapshotUndo, UndoPutsTheKeptRecordBackInTheSameSlot)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("abc");
    DT_DATA_HEADER_TYPE_STRUCT** replaced = child_of(directory, 'b');
    ASSERT_TRUE(dtu_data_undo_save_begin_f(4));
    ASSERT_TRUE(dtu_data_undo_add_f(directory, replaced));
    version_set(replaced, '2');
    dtu_data_undo_save_end_f();

    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(directory);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(dt_data_memory_only_get_f(snapshot));
    EXPECT_EQ((*snapshot)->last_action_stamp, 4);
    // The letters fill slots 0 to 2 and the snapshot is appended at 3, so adding it moves none of
    // them.
    EXPECT_EQ(dt_data_element_data_hndl_index_get_f(directory, snapshot), 3);

    dtu_data_undo_f(directory, 4);
    DT_DATA_HEADER_TYPE_STRUCT** restored = dt_data_element_hndl_get_f(directory, 1);
    // The command edits the original record in place and the snapshot holds the copy. Undo
    // exchanges the two handles: the copy goes into slot 1 and the edited original into the
    // snapshot's slot 0.
    EXPECT_NE(restored, replaced);
    EXPECT_EQ(version_of(restored), '1');
    EXPECT_EQ(dt_data_element_hndl_get_f(snapshot, 0), replaced);
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(snapshot), 0);  // done flag cleared
    dtu_data_undo_f(directory, 4);
    // Redo returns the very same handle and not an equal record, so a handle taken before the
    // command is again the one in the directory.
    EXPECT_EQ(dt_data_element_hndl_get_f(directory, 1), replaced);
    dt_data_dispose(directory);
}

TEST(SnapshotUndo, AnOrderedChildIsExchangedAndUndoneByItsMarks)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(1);
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("0 10 20");
    dt_data_element_hndl_insert_e(directory, keys, -1);
    ASSERT_TRUE(dtu_data_undo_save_begin_f(4));
    ASSERT_TRUE(dtu_data_undo_add_f(directory, keys));
    // The range from 5 to 15 takes in only the key at 10.
    DT_SELECTION_TYPE_STRUCT selection = {5, 15, 0, 0};
    // The stamp equals the bracket's, so the marks in the array and the snapshot belong to the
    // same command. Functions ending in _e return zero on success.
    ASSERT_FALSE(dt_data_undoable_delete_e(keys, 4, &selection));
    dtu_data_undo_save_end_f();

    // Two things happen here: the untouched copy takes the slot in the directory, and the edited
    // array, now in the snapshot, is undone through its own marks.
    dtu_data_undo_f(directory, 4);
    DT_DATA_HEADER_TYPE_STRUCT** shown = dt_data_element_hndl_get_f(directory, 0);
    EXPECT_EQ(ordered_text(shown), "0 10 20");
    EXPECT_EQ(ordered_text(keys), "0 10i4 20");  // the edited array, undone, in the snapshot
    dtu_data_undo_f(directory, 4);
    EXPECT_EQ(dt_data_element_hndl_get_f(directory, 0), keys);
    // The key at 10 is marked deleted by stamp 4, and the key at 20 has moved down by the ten
    // units of the range, to 10.
    EXPECT_EQ(ordered_text(keys), "0 10d4 10");
    EXPECT_TRUE(dt_data_verify_f(directory, "redone"));
    dt_data_dispose(directory);
}

TEST(SnapshotUndo, ASnapshotReachedTwiceThroughASharedChildIsExchangedOnce)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** shared = letters_directory("x");
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    dt_data_element_hndl_insert_e(root, shared, -1);
    // The same child now hangs below the root twice, once inserted and once by reference, so a
    // walk from the root meets its snapshot twice.
    dt_data_element_reference_insert_f(root, shared, -1, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    ASSERT_TRUE(dtu_data_undo_save_begin_f(3));
    ASSERT_TRUE(dtu_data_undo_add_f(shared, child_of(shared, 'x')));
    version_set(child_of(shared, 'x'), '2');
    dtu_data_undo_save_end_f();

    // The root has no snapshot of its own, so undo has to go down to find one. Exchanging it at
    // both visits would go from x2 to x1 and back to x2, as if nothing had been undone.
    dtu_data_undo_f(root, 3);
    EXPECT_EQ(children_text(shared), "x1");
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(dtu_data_undo_directory_get_f(shared)), 0);
    dtu_data_undo_f(root, 3);
    EXPECT_EQ(children_text(shared), "x2");
    dt_data_dispose(root);
}

TEST(SnapshotUndo, UndoWithAnotherStampOnlyDropsTheSnapshot)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("ab");
    ASSERT_TRUE(dtu_data_undo_save_begin_f(5));
    ASSERT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    version_set(child_of(directory, 'a'), '2');
    dtu_data_undo_save_end_f();
    // The snapshot carries stamp 5. Undo for 6 reports success and removes it without an exchange,
    // so a2 stays and can no longer be undone.
    EXPECT_TRUE(dtu_data_undo_f(directory, 6));
    EXPECT_EQ(dtu_data_undo_directory_get_f(directory), nullptr);
    EXPECT_EQ(children_text(directory), "a2 b1");
    EXPECT_FALSE(dtu_data_undo_f(child_of(directory, 'a'), 5));  // not a directory
    dt_data_dispose(directory);
}

TEST(SnapshotUndo, BracketOpensOnceWithAPositiveStamp)
{
    EXPECT_FALSE(dtu_data_undo_save_active_f());
    // Without a bracket nothing is kept, and that is no failure.
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("a");
    EXPECT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    // With no bracket open even a null child is accepted.
    EXPECT_TRUE(dtu_data_undo_add_f(directory, nullptr));
    EXPECT_EQ(dtu_data_undo_directory_get_f(directory), nullptr);

    EXPECT_TRUE(dtu_data_undo_save_begin_f(5));
    // A refused opening leaves the open bracket as it was: the snapshot made below still carries
    // stamp 5.
    EXPECT_FALSE(dtu_data_undo_save_begin_f(6));
    EXPECT_TRUE(dtu_data_undo_save_active_f());
    ASSERT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    EXPECT_EQ((*dtu_data_undo_directory_get_f(directory))->last_action_stamp, 5);
    EXPECT_EQ(dtu_data_undo_save_end_f(), 1);
    EXPECT_FALSE(dtu_data_undo_save_active_f());

    EXPECT_FALSE(dtu_data_undo_save_begin_f(0));
    EXPECT_FALSE(dtu_data_undo_save_active_f());
    EXPECT_TRUE(em_error_occurred_f());
    // Error state left behind here would make the check for no error in another test fail.
    em_error_reset();
    dt_data_dispose(directory);
}

TEST(SnapshotUndo, AnUncommittedSnapshotOfAnEarlierBracketIsReplaced)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("ab");
    ASSERT_TRUE(dtu_data_undo_save_begin_f(5));
    ASSERT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    version_set(child_of(directory, 'a'), '2');
    dtu_data_undo_save_end_f();
    // The next command forgets to commit; its own first state must still be kept.
    ASSERT_TRUE(dtu_data_undo_save_begin_f(6));
    // The snapshot of stamp 5 still holds a1. If it were kept, a1 would count as the first state
    // and undo of 6 would go back too far. It is replaced by one that holds a2, so a3 is undone to
    // a2.
    ASSERT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    version_set(child_of(directory, 'a'), '3');
    dtu_data_undo_save_end_f();
    EXPECT_EQ((*dtu_data_undo_directory_get_f(directory))->last_action_stamp, 6);
    dtu_data_undo_f(directory, 6);
    EXPECT_EQ(children_text(directory), "a2 b1");
    dt_data_dispose(directory);
}

TEST(SnapshotUndo, RollbackUndoesTheOpenBracketAndRemovesSnapshotsAtEveryDepth)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** inner = letters_directory("ab");
    dt_data_element_hndl_insert_e(root, inner, -1);
    ASSERT_TRUE(dtu_data_undo_save_begin_f(8));
    ASSERT_TRUE(dtu_data_undo_add_f(inner, child_of(inner, 'b')));
    dt_data_element_data_hndl_delete(inner, child_of(inner, 'b'));
    DT_DATA_HEADER_TYPE_STRUCT** added = letter_child('z', '1');
    dt_data_element_hndl_insert_e(root, added, -1);
    ASSERT_TRUE(dtu_data_undo_insert_f(root, added));
    // Rollback takes no stamp and works on the bracket that is still open, so it has to come
    // before the bracket is closed.
    EXPECT_EQ(dtu_data_changes_rollback_f(root), 1);
    dtu_data_undo_save_end_f();

    // Only the inner directory is left: both the inserted z and the root's snapshot are gone.
    EXPECT_EQ(dt_data_element_count_get_f(root), 1);
    // The removed b comes back at the end, which here is its old place. A removed a would have
    // given "b1 a1".
    EXPECT_EQ(children_text(inner), "a1 b1");
    EXPECT_EQ(dtu_data_undo_directory_get_f(root), nullptr);
    EXPECT_EQ(dtu_data_undo_directory_get_f(inner), nullptr);
    EXPECT_TRUE(dt_data_verify_f(root, "rolled back"));
    dt_data_dispose(root);
}

TEST(SnapshotUndo, AnImageWrittenWhileSnapshotsExistHoldsNoneOfThem)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** inner = letters_directory("ab");
    dt_data_element_hndl_insert_e(root, inner, -1);
    ASSERT_TRUE(dtu_data_undo_save_begin_f(3));
    ASSERT_TRUE(dtu_data_undo_add_f(inner, child_of(inner, 'a')));
    version_set(child_of(inner, 'a'), '2');
    dtu_data_undo_save_end_f();
    // Without a snapshot in memory the search in the image below would find nothing in any case
    // and prove nothing.
    ASSERT_NE(dtu_data_undo_directory_get_f(inner), nullptr);

    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(root, image));
    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_handle_read_f(image, &offset);
    ASSERT_NE(read, nullptr);
    // The search returns a directory of its own with the records found. It is there even when
    // empty, and the test disposes it apart from the tree it searched.
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(read, DT_DATA_KIND_UNDO_DIRECTORY, 0);
    EXPECT_EQ(dt_data_element_count_get_f(found), 0);
    // The image holds the edited state, a2; the kept a1 is not written.
    EXPECT_EQ(children_text(dt_data_element_hndl_get_f(read, 0)), "a2 b1");
    dt_data_dispose(found);
    dt_data_dispose(read);
    mm_handle_dispose(image);
    dt_data_dispose(root);
}

TEST(SnapshotUndo, AFailedCopyReportsFalse)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = letters_directory("ab");
    ASSERT_TRUE(dtu_data_undo_save_begin_f(2));
    ASSERT_TRUE(dtu_data_undo_add_f(directory, child_of(directory, 'a')));
    // The directory already has its snapshot from the first report, so the forced allocation
    // failure falls on keeping b. Zero switches the failing off again before more work is done.
    mm_test_fail_after(1);
    EXPECT_FALSE(dtu_data_undo_add_f(directory, child_of(directory, 'b')));
    mm_test_fail_after(0);
    EXPECT_TRUE(em_error_occurred_f());
    dtu_data_undo_save_end_f();
    em_error_reset();
    DT_DATA_DIRECTORY_TYPE_STRUCT** snapshot = dtu_data_undo_directory_get_f(directory);
    // The failed report leaves no half-made entry: the snapshot still holds only what was kept for
    // a.
    EXPECT_EQ(dt_data_element_count_get_f(snapshot), 1);
    dt_data_dispose(directory);
}

} // namespace
