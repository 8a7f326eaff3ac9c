// The edit layer of a dance document: transactions that are all or nothing, one level of
// undo and redo by command, the clipboard copy with its notes, cut, frame-rate changes,
// limits of a move, and the operations offered to plug-ins.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "de_dance_edit.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "ky_key_range.h"
#include "lib_host_functions.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "psp_paste_params.h"
#include "sjv_joints_values.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Fixture shared by the tests below: each one starts with a new dance in doc_ and an empty
// selection in selection_. The selection belongs to the fixture and is disposed of in TearDown;
// copies, poses and active arrays made inside a test are that test's to dispose of.
class DanceEdit : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        dtu_test_reset();
        psp_paste_params_types_register();
        psp_test_reset();
        // Clears hooks left by an earlier test. The line width test installs one and does not take
        // it out, so without this its counter would go on being called.
        de_hooks = {};
        doc_ = new_dance();
        selection_ = dn_dance_selection_create_f();
        ASSERT_NE(selection_, nullptr);
    }
    void TearDown() override
    {
        dn_dance_selection_dispose(selection_);
        psp_test_reset();
        dtu_test_reset();
        // Several tests provoke errors on purpose; a pending one must not be carried into the next
        // test.
        em_error_reset();
        DanceTest::TearDown();
    }
    // Uses EXPECT because the ASSERT macros return without a value and so work only in void
    // functions. A null dancer is therefore reported but still returned.
    DT_DATA_HEADER_TYPE_STRUCT** add_dancer()
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc_, chain_skeleton(3));
        EXPECT_NE(dancer, nullptr);
        return dancer;
    }
    // Looks the dancer up again on each call, so a test can name it after an edit or undo without
    // keeping a handle across the change.
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t index) { return dn_dancer_hndl_indexed_get_f(doc_, index); }
    // The range is half open: 20 to 30 covers frames 20 to 29. It is stored under the dancer's id,
    // not its index. Ranges of other dancers stay, while a second call for the same dancer
    // replaces its range. A failed ASSERT here leaves only this helper, not the calling test.
    void select(int32_t index, int32_t start, int32_t end)
    {
        ASSERT_FALSE(dn_dance_selection_insert_e(selection_, dt_data_id_get_f(dancer(index)), start, end));
    }
    // One image for each dancer, in index order, so a change in the number of dancers shows up as
    // well. Values kept on the dance itself, such as the frame rate, are not dancer data and need
    // their own check.
    std::vector<std::string> images()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < dn_dancer_count_get_f(doc_); ++i) out.push_back(live_image(dancer(i)));
        return out;
    }
    int32_t doc_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_ = nullptr;
};

// Varying only x gives rotations that differ from key to key and joint to joint, so swapped keys
// or joints change the image.
UQ_QUATERNION turned(int16_t x)
{
    return UQ_QUATERNION{16000, {x, 0, 0}};
}

// Writes a key of four kinds at each frame, with values derived from the frame. A key that has
// moved can then be traced to its origin: a turn of 9900 was written at frame 99. The three angles
// match the three-joint skeleton from add_dancer.
void keys_at(DT_DATA_HEADER_TYPE_STRUCT** d, const std::vector<int32_t>& frames)
{
    for (int32_t f : frames) {
        put_angles(d, f, {turned(int16_t(f)), turned(1), turned(2)});
        put_location(d, f, float(f), 0.0f);
        put_height(d, f, float(f) / 10);
        put_turn(d, f, uint16_t(100 * f));
    }
}

// Returns an empty string when the dancer has no list of notes and when no note sits at exactly
// this frame. In both cases *kind is left as it was, so callers should initialise it.
std::string note_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t* kind = nullptr)
{
    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_DANCER_NOTES);
    const int32_t i = notes ? dt_data_element_index_equal_get_f(notes, frame) : -1;
    if (i < 0) return "";
    const auto* note = reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, i));
    if (kind) *kind = note->header.user_data;
    return note->note_text;
}

TEST_F(DanceEdit, UndoRedoUndoOfADeleteReadsOneZeroOne)
{
    add_dancer();
    keys_at(dancer(0), {0, 10, 15, 20, 30});
    const std::vector<std::string> before = images();
    // Covers the keys at 10 and 15 but not the one at 20. Deleting closes the gap of ten frames,
    // so 20 moves to 10 and 30 to 20, which leaves 0, 10, 20.
    select(0, 10, 20);
    ASSERT_FALSE(de_dance_edit_delete(doc_, selection_, nullptr));
    const std::vector<std::string> after = images();
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_UNDO);
    EXPECT_EQ(dn_dance_selection_size_get_f(selection_), 0);
    // The delete leaves the state at UNDO and each call of undo flips it, because the same command
    // also redoes. Rounds 0 and 2 must show the dance before the delete, round 1 the dance after
    // it.
    const int16_t states[] = {DC_UNDO_STATE_REDO, DC_UNDO_STATE_UNDO, DC_UNDO_STATE_REDO};
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(de_dance_edit_undo(doc_));
        EXPECT_EQ(dc_document_undo_state_get_f(doc_), states[i]) << i;
        EXPECT_EQ(images(), i % 2 == 0 ? before : after) << i;
    }
}

TEST_F(DanceEdit, RetrogradeIsUndoneOverTheSavedRangeAfterTheSelectionMoved)
{
    add_dancer();
    keys_at(dancer(0), {0, 3, 9, 15});
    const std::vector<std::string> before = images();
    select(0, 0, 10);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    ASSERT_FALSE(de_dance_edit_retrograde_e(doc_, selection_, nullptr));
    ASSERT_TRUE(de_dance_edit_end_f(doc_, DE_COMMAND_RETROGRADE));
    // Within 0 to 10 a key at f goes to 9 - f: 0 becomes 9, 3 becomes 6 and 9 becomes 0. The key
    // at 15 lies outside and stays.
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 6, 9, 15}));
    // Shifts the live selection away from the edited frames. An undo that read it instead of the
    // range saved with the command would restore the wrong frames.
    dn_dance_selection_move(selection_, 7);
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(images(), before);
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 6, 9, 15}));
}

// The hook is a lambda that captures nothing, so its count has to live outside the test body.
int g_attribute_redraws = 0;

TEST_F(DanceEdit, LineWidthsOfThreeOfFiveDancersAreSwappedBackEachFromItsOwnInfo)
{
    for (int i = 0; i < 5; ++i) add_dancer();
    // Leaves gaps at 0 and 3, so a dancer's index differs from its place in the undo record:
    // dancers 1, 2 and 4 have places 0, 1 and 2. Looking up the record by dancer index would give
    // dancer 1 the widths of dancer 2.
    for (int32_t index : {1, 2, 4}) select(index, 0, 1);
    // The attribute command keeps each selected dancer's info, in dancer order.
    de_dance_edit_undo_data_set(doc_, selection_, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_hndl(dc_document_undo_data_get_f(doc_));
    ASSERT_NE(record, nullptr);
    // Builds by hand what the command would have saved. Each dancer first gets its old widths, for
    // example 2 and 12 for dancer 2, then its info is copied into the record, and only then are
    // the new widths 7 and 8 set. Copying after the last step would save the new values.
    for (int32_t index : {1, 2, 4}) {
        dr_dancer_line_width_set(dancer(index), int16_t(index), int16_t(index + 10));
        ASSERT_NE(dt_data_element_insert_duplicate_e(
                      record, dt_data_field_hndl_get_f(dancer(index), DT_DATA_KIND_DANCER_INFO), -1),
                  nullptr);
        dr_dancer_line_width_set(dancer(index), 7, 8);
    }
    // The stamp and the command number make the hand-made record count as the last command, so
    // that undo picks the line width case.
    dc_document_undo_set(doc_, dc_document_command_stamp_next_get_f(doc_));
    dc_document_command_set(doc_, DE_COMMAND_LINE_WIDTH);
    g_attribute_redraws = 0;
    de_hooks.dance_windows_attributes_update = [](int32_t, DS_DANCE_SELECTION_TYPE_STRUCT**) { ++g_attribute_redraws; };

    ASSERT_FALSE(de_dance_edit_undo(doc_));
    for (int32_t index : {1, 2, 4}) {
        int16_t x = 0, y = 0;
        dr_dancer_line_width_get(dancer(index), &x, &y);
        EXPECT_EQ(x, index);
        EXPECT_EQ(y, index + 10);
    }
    int16_t x = 0, y = 0;
    dr_dancer_line_width_get(dancer(3), &x, &y);
    EXPECT_EQ(x, 1);  // not selected: untouched
    // Three dancers changed, yet the windows are refreshed once for the whole undo.
    EXPECT_EQ(g_attribute_redraws, 1);
    // Undone twice, the new widths are back.
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    for (int32_t index : {1, 2, 4}) {
        dr_dancer_line_width_get(dancer(index), &x, &y);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    }
}

TEST_F(DanceEdit, ACopyCarriesTheRangeAndNotesAtItsEnds)
{
    add_dancer();
    keys_at(dancer(0), {10, 20, 25, 29, 40});
    select(0, 20, 30);
    DT_DATA_HEADER_TYPE_STRUCT** copy = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(copy), DT_DATA_KIND_DANCE);
    EXPECT_NE(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCE_INFO), nullptr);
    EXPECT_NE(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCE_SELECTION), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY);
    ASSERT_EQ(dt_data_element_count_get_f(dancers), 1);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dt_data_element_hndl_get_f(dancers, 0);
    // The copied keys keep their frame numbers and are not shifted to start at 0. The keys at 10
    // and 40 are outside the range.
    EXPECT_EQ(live_ids(copied, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{20, 25, 29}));
    int32_t kind = 0;
    const std::string first = note_at(copied, 20, &kind);
    const std::string last = note_at(copied, 29);
    // rfind with position 0 can match only at the start of the string, so this tests for a prefix.
    EXPECT_EQ(first.rfind("Copied from ", 0), 0u) << first;
    const std::string source = ":A:" + std::to_string(dc_document_command_stamp_last_get_f(doc_));
    EXPECT_NE(first.find(source), std::string::npos) << first;
    EXPECT_EQ(last.rfind("End of copy from ", 0), 0u) << last;
    EXPECT_EQ(kind, DE_NOTE_KIND_AUTOMATIC);
    // The closing note sits on the last frame inside the range, 30 - 1 = 29, not on the exclusive
    // end.
    EXPECT_EQ(live_ids(copied, DT_DATA_KIND_DANCER_NOTES), (std::vector<int32_t>{20, 29}));
    // The dance itself is unchanged and holds no notes.
    EXPECT_EQ(note_at(dancer(0), 20), "");
    dt_data_dispose(copy);

    // One frame: no notes.
    dn_dance_selection_clear(selection_);
    // Start and last frame are both 25 here, so an opening and a closing note would fall on the
    // same frame.
    select(0, 25, 26);
    copy = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(copy, nullptr);
    copied = dt_data_element_hndl_get_f(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY), 0);
    EXPECT_EQ(note_at(copied, 25), "");
    dt_data_dispose(copy);
}

TEST_F(DanceEdit, ANoteOfTheUsersOwnIsKeptAndNoCommentMeansNoNotes)
{
    add_dancer();
    keys_at(dancer(0), {20});
    DR_DANCER_FRAME_NOTE_TYPE note{};
    std::strcpy(note.note_text, "my own note");
    DT_DATA_HEADER_TYPE_STRUCT** notes = dt_data_element_add_if_not_found_f(dancer(0), DT_DATA_KIND_DANCER_NOTES);
    // Frame 29 is where the closing note of a copy of 20 to 30 would go. The user's text must win
    // there, while the free frame 20 still gets its automatic note.
    ASSERT_GE(sdt_sparse_data_element_set_f(notes, 29, note.note_text), 0);
    select(0, 20, 30);
    DT_DATA_HEADER_TYPE_STRUCT** copy = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(copy, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dt_data_element_hndl_get_f(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY), 0);
    EXPECT_EQ(note_at(copied, 29), "my own note");
    EXPECT_NE(note_at(copied, 20), "");
    dt_data_dispose(copy);

    // The second copy uses the same dance and selection; only the don_t_comment flag in the
    // default paste parameters differs, so it alone accounts for the note missing at frame 20.
    const int32_t preferences = dc_document_allocate_f(DC_DOCUMENT_KIND_PREFERENCES);
    ASSERT_GE(preferences, 0);
    pf_preferences_document_create(preferences);
    (*psp_paste_params_get_f(psp_default_params_get_f()))->don_t_comment = 1;
    copy = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(copy, nullptr);
    copied = dt_data_element_hndl_get_f(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY), 0);
    EXPECT_EQ(note_at(copied, 20), "");
    dt_data_dispose(copy);
}

TEST_F(DanceEdit, CutLimitedToBodyAnglesCopiesEveryKindButRemovesOnlyBodyAngles)
{
    add_dancer();
    keys_at(dancer(0), {0, 10, 15, 20});
    select(0, 10, 20);
    // Switching off the other three kinds leaves body angles as the active one among those keys_at
    // writes.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    for (int32_t kind : {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, int32_t(DT_DATA_KIND_KEY_TURNS)})
        ASSERT_FALSE(ac_data_active_set_e(active, kind, 0));
    DT_DATA_HEADER_TYPE_STRUCT** copy = de_dance_edit_cut_f(doc_, selection_, active);
    ASSERT_NE(copy, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dt_data_element_hndl_get_f(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY), 0);
    // The active array limits what is removed, not what is copied: locations and turns are in the
    // copy although they are switched off.
    for (int32_t kind : {int32_t(DT_DATA_KIND_KEY_BODY_ANGLES), KY_DATA_KIND_LOCATIONS, int32_t(DT_DATA_KIND_KEY_TURNS)})
        EXPECT_EQ(live_ids(copied, kind), (std::vector<int32_t>{10, 15})) << kind;
    // Body angles lose 10 and 15, and the key from 20 closes up to 10. Turns keep all their
    // frames, so the two kinds no longer line up after such a cut.
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_BODY_ANGLES), (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 10, 15, 20}));
    dt_data_dispose(copy);
    dt_data_dispose(active);
}

TEST_F(DanceEdit, HalvingTheFrameRateHalvesKeysAndSelectionAndUndoes)
{
    add_dancer();
    add_dancer();
    keys_at(dancer(0), {0, 10, 20, 30, 40, 60});
    keys_at(dancer(1), {0, 96, 97, 98, 99});
    // Makes 99 the last frame of the dance. At half the rate it becomes frame 49, which is why the
    // second dancer's keys are squeezed against that end.
    dn_dance_number_of_frames_set(doc_, 100);
    const std::vector<std::string> before = images();
    select(0, 30, 60);
    ASSERT_EQ(dn_dance_frame_rate_get_f(doc_), 180);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    ASSERT_FALSE(de_dance_edit_frame_rate_change_e(doc_, selection_, 90));
    ASSERT_TRUE(de_dance_edit_end_f(doc_, 99));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection_), 15);
    EXPECT_EQ(dn_dance_selection_end_get_f(selection_), 30);
    EXPECT_EQ(dn_dance_frame_rate_get_f(doc_), 90);
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 5, 10, 15, 20, 30}));
    // Keys one frame apart at the end cannot all stay: the squeeze drops the one that
    // lands on the frame before it (98 -> 48, after 97 -> 48).
    EXPECT_EQ(live_ids(dancer(1), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 47, 48, 49}));
    // 9900 is 100 * 99, so the key at 49 is the original last key and not the one from 98, which
    // would carry 9800.
    EXPECT_EQ(payload_at<uint16_t>(keys_of(dancer(1), DT_DATA_KIND_KEY_TURNS), 49), 9900);
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(images(), before);
    // The images hold dancer data only, so the restored rate is checked separately.
    EXPECT_EQ(dn_dance_frame_rate_get_f(doc_), 180);
}

TEST_F(DanceEdit, AFrameRateOfZeroOrLessIsRefused)
{
    add_dancer();
    keys_at(dancer(0), {0, 10});
    const std::vector<std::string> before = images();
    for (int32_t rate : {0, -90}) {
        // A return of true means failure here. The rate and the keys must both be untouched, since
        // the refusal has to come before any key is rescaled.
        EXPECT_TRUE(de_dance_edit_frame_rate_change_e(doc_, selection_, rate));
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        EXPECT_EQ(dn_dance_frame_rate_get_f(doc_), 180);
        EXPECT_EQ(images(), before);
    }
}

TEST_F(DanceEdit, LimitsOfAMove)
{
    add_dancer();
    add_dancer();
    select(0, 0, 10);
    // Starting from 5 shows that both limits are really written. A dancer without keys gives the
    // widest span, 0 to 268435455.
    int32_t first = 5, last = 5;
    EXPECT_EQ(de_dance_edit_ids_adjust_limits_get_f(doc_, selection_, &first, &last, nullptr), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 268435455);
    select(0, 10, 20);
    keys_at(dancer(0), {4, 12, 20});
    // If this dancer counted, its key at 8 would raise the lower limit from 5 to 9.
    keys_at(dancer(1), {8, 25});  // not selected
    // The neighbours of the range set the limits: the key at 4 gives 4 + 1 = 5 as the first free
    // frame, and the key at 20 is the exclusive upper bound. The return value equals the lower
    // limit.
    EXPECT_EQ(de_dance_edit_ids_adjust_limits_get_f(doc_, selection_, &first, &last, nullptr), 5);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(de_dance_edit_previous_keyframe_get_f(doc_, selection_, nullptr), 4);
    EXPECT_EQ(de_dance_edit_next_keyframe_get_f(doc_, selection_, nullptr), 20);
    // Moving the range's keys by the limit: the range is made undoable under its own
    // stamp, which the move then marks its work with; one undo takes both back.
    const std::vector<std::string> before = images();
    ASSERT_FALSE(de_dance_selection_undoable_make_e(doc_, selection_, nullptr));
    // Seven is the furthest the key at 12 can go: it lands on 19, just below the key at 20. The
    // selection travels with it, from 10 to 17.
    ASSERT_FALSE(de_dance_edit_ids_adjust_e(doc_, selection_, 7, nullptr));
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{4, 19, 20}));
    EXPECT_EQ(dn_dance_selection_start_get_f(selection_), 17);
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(images(), before);
    // Without a dance: 0, with -1 and 268435455.
    EXPECT_EQ(de_dance_edit_ids_adjust_limits_get_f(doc_ + 1, selection_, &first, &last, nullptr), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, 268435455);
}

TEST_F(DanceEdit, ABeginWhileATransactionIsOpenIsRefused)
{
    add_dancer();
    keys_at(dancer(0), {0, 10});
    // Nothing is selected, yet the command is recorded. That supplies a last stamp and an undo
    // state which neither the open nor the refused begin may change.
    ASSERT_FALSE(de_dance_edit_delete(doc_, selection_, nullptr));  // a recorded command
    const int32_t last = dc_document_command_stamp_last_get_f(doc_);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    EXPECT_FALSE(de_dance_edit_begin_f(doc_));
    EXPECT_EQ(dc_document_command_stamp_last_get_f(doc_), last);
    EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_UNDO);
    // The refused begin must not have closed or damaged the open transaction: it still ends
    // normally, and a new one can then be opened.
    EXPECT_TRUE(de_dance_edit_end_f(doc_, 13));
    EXPECT_TRUE(de_dance_edit_begin_f(doc_));
    EXPECT_TRUE(de_dance_edit_end_f(doc_, 13));
}

// An edit over three dancers under an allocation failure injected at every point in
// turn: whenever it fails, every dancer holds the keys it held, nothing is left to undo
// and the error is pending.
TEST_F(DanceEdit, ATransactionThatFailsAnywhereLeavesTheDanceAsItWas)
{
    for (int i = 0; i < 3; ++i) add_dancer();
    for (int i = 0; i < 3; ++i) keys_at(dancer(i), {0, 10, 12, 15, 30});
    for (int i = 0; i < 3; ++i) select(i, 10, 20);
    DT_DATA_HEADER_TYPE_STRUCT** source = dn_dance_frame_get_f(doc_, 0, selection_, true, true);
    ASSERT_NE(source, nullptr);
    ASSERT_FALSE(de_dance_edit_delete(doc_, selection_, nullptr));
    // Leaves a command waiting to be redone, so the state of NONE expected after the first failure
    // has something to clear.
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    const std::vector<std::string> before = images();
    int failures = 0;
    bool done = false;
    // k is the allocation that is made to fail. It rises until the edit completes without reaching
    // it, which ends the loop. The bound of 400 only stops a runaway, and the check of done
    // afterwards catches that case.
    for (int32_t k = 1; k < 400 && !done; ++k) {
        ASSERT_TRUE(de_dance_edit_begin_f(doc_));
        mm_test_fail_after(k);
        // The results of this call and of the pastes are ignored on purpose. The steps after a
        // failed one still run, and the pending error alone has to make the end of the transaction
        // roll everything back.
        de_dance_selection_undoable_make_e(doc_, selection_, nullptr);
        for (int i = 0; i < 3; ++i) {
            DT_SELECTION_TYPE_STRUCT r = range(10, 20);
            // Each dancer takes frames 0 to 2 of the next one, the last taking them from the
            // first, so a partial failure can leave some dancers edited and others not.
            DT_SELECTION_TYPE_STRUCT from = range(0, 3);
            ky_key_frame_selection_paste_e(dancer(i), dc_document_command_stamp_next_get_f(doc_), &r, dancer((i + 1) % 3),
                                           &from, nullptr, nullptr);
        }
        // Injection stops before the transaction ends, so the rollback itself runs with normal
        // allocation.
        mm_test_fail_after(0);
        const bool failed = em_error_occurred_f();
        const bool recorded = de_dance_edit_end_f(doc_, 33);
        EXPECT_EQ(recorded, !failed);
        if (failed) {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << k;
            EXPECT_EQ(dc_document_undo_state_get_f(doc_), DC_UNDO_STATE_NONE) << k;
            EXPECT_EQ(images(), before) << "failure at allocation " << k;
            // Without this the next round would read the old error as its own failure and done
            // would never be set.
            em_error_reset();
        } else {
            done = true;
            // Shows that the edit really changes the dance; otherwise the comparisons after a
            // failure would pass for an edit that does nothing.
            EXPECT_NE(images(), before);
            ASSERT_FALSE(de_dance_edit_undo(doc_));
            EXPECT_EQ(images(), before);
        }
    }
    EXPECT_TRUE(done);
    // Guards against an injection that hardly ever fires, with which the loop would end early and
    // prove little.
    EXPECT_GT(failures, 3);
    dt_data_dispose(source);
}

TEST_F(DanceEdit, MergeAddsTheDancersAndUndoTakesThemOut)
{
    add_dancer();
    keys_at(dancer(0), {0, 5});
    select(0, 0, 10);
    DT_DATA_HEADER_TYPE_STRUCT** clip = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    // The merge leaves the clip with the caller, which reads a pose from it further down and then
    // disposes of it.
    ASSERT_FALSE(de_dance_edit_dances_merge_e(doc_, clip));
    ASSERT_TRUE(de_dance_edit_end_f(doc_, 11));
    ASSERT_EQ(dn_dancer_count_get_f(doc_), 2);
    EXPECT_EQ(live_ids(dancer(1), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 5}));
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(dn_dancer_count_get_f(doc_), 1);
    // The pose of the clipboard's first dancer at frame 0.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = de_dance_edit_first_body_angles_from_scrap_f(clip);
    ASSERT_NE(pose, nullptr);
    sjv_joints_values_dispose(pose);
    dt_data_dispose(clip);
}

TEST_F(DanceEdit, FrameSetWritesOneKindFromTheSourceDancers)
{
    add_dancer();
    keys_at(dancer(0), {0, 10, 20});
    select(0, 5, 15);
    DT_DATA_HEADER_TYPE_STRUCT** source = de_dance_edit_copy_f(doc_, selection_, nullptr);
    ASSERT_NE(source, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** copied = dt_data_element_hndl_get_f(dt_data_field_hndl_get_f(source, DT_DATA_KIND_DANCERS_ARRAY), 0);
    // Puts a turn at 7 into the copy only, with no location there. After the write, turns gain
    // frame 7 while locations must stay at 0, 10 and 20, because a single kind was asked for.
    put_turn(copied, 7, 4242);
    const std::vector<std::string> before = images();
    const int32_t stamp = dc_document_command_stamp_next_get_f(doc_);
    ASSERT_FALSE(dn_dance_frame_set_e(doc_, stamp, 0, selection_, 0, source, DT_DATA_KIND_KEY_TURNS));
    EXPECT_EQ(live_ids(dancer(0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 7, 10, 20}));
    EXPECT_EQ(live_ids(dancer(0), KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0, 10, 20}));
    // No begin or end surrounds the call: it records itself under the stamp passed in, which is
    // why a plain undo can take it back.
    EXPECT_EQ(dc_document_command_stamp_last_get_f(doc_), stamp);
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(images(), before);
    dt_data_dispose(source);
}

TEST_F(DanceEdit, AMissingDanceIsReportedUnderTheOperationsName)
{
    // A plain function pointer is enough, as the lambdas capture nothing. They bring operations
    // with different parameters to one signature.
    struct Case {
        const char* text;
        bool (*edit)(int32_t, DS_DANCE_SELECTION_TYPE_STRUCT**);
    };
    // The texts are matched literally, and the one for de_dance_edit_insert_f lacks the suffix.
    // That function also has to return true on failure, like the others in the table.
    const Case cases[] = {
        {"de_dance_edit_retrograde_e - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_edit_retrograde_e(d, s, nullptr); }},
        {"de_dance_edit_mirror_e - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_edit_mirror_e(d, s, 0); }},
        {"de_dance_edit_key_frame_e - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_edit_key_frame_e(d, s, -1); }},
        {"de_dance_edit_ids_adjust_e - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_edit_ids_adjust_e(d, s, 1, nullptr); }},
        {"de_dance_edit_insert - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_edit_insert_f(d, s, 1, nullptr); }},
        {"de_dance_selection_undoable_make_e - dance_hndl == NULL",
         [](int32_t d, DS_DANCE_SELECTION_TYPE_STRUCT** s) { return de_dance_selection_undoable_make_e(d, s, nullptr); }},
    };
    // A valid document in which no dance was created, so the operations get past the document and
    // fail on the dance.
    const int32_t empty = dc_document_allocate_f(0);
    ASSERT_GE(empty, 0);
    for (const Case& c : cases) {
        // Empties the error stack, so that entry 0 read below comes from this case and not the one
        // before.
        em_error_reset();
        EXPECT_TRUE(c.edit(empty, selection_)) << c.text;
        ASSERT_TRUE(em_error_occurred_f());
        EXPECT_NE(std::string(em_error_stack[0].message).find(c.text), std::string::npos)
            << em_error_stack[0].message;
    }
    em_error_reset();
}

std::string g_undo_text;

TEST_F(DanceEdit, TheUndoItemNamesTheCommandAndWhatUndoWillDo)
{
    // This test replaces global hooks and puts them back at its end; SetUp here clears de_hooks
    // but not dc_hooks.
    const dc_hooks_type saved = dc_hooks;
    // Any command other than the three special ones is named "Cut", so the number 14 used below
    // yields "Undo Cut" and, once undone, "Redo Cut".
    dc_hooks.command_name_get = [](int16_t command, char* out) {
        std::strcpy(out, command == DC_COMMAND_UNDO ? "Undo" : command == DC_COMMAND_REDO ? "Redo"
                         : command == DC_COMMAND_CANT_UNDO                              ? "Can't Undo"
                                                                                        : "Cut");
    };
    dc_hooks.command_menu_text_set = [](int16_t command, const char* text) {
        if (command == DC_COMMAND_UNDO) g_undo_text = text;
    };
    add_dancer();
    keys_at(dancer(0), {0, 10});
    select(0, 0, 5);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    ASSERT_FALSE(de_dance_edit_clear(doc_, selection_, nullptr));
    ASSERT_TRUE(de_dance_edit_end_f(doc_, 14));
    EXPECT_EQ(g_undo_text, "Undo Cut");
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(g_undo_text, "Redo Cut");
    // A failed transaction leaves nothing to undo, and the item says so.
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    // A pending error is enough to make the end fail, even though no edit was made inside the
    // transaction.
    em_error_report_with_string("a failing step");
    EXPECT_FALSE(de_dance_edit_end_f(doc_, 14));
    EXPECT_EQ(g_undo_text, "Can't Undo");
    em_error_reset();
    dc_hooks = saved;
}

} // namespace
