#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "ordered_test_util.h"
#include "records_test_util.h"

namespace {

// ---- the stamp rules, step by step ----

enum class Act {
    Delete,         // [a, b)
    Clear,          // [a, b)
    Insert,         // b fresh elements at [a, a) from the source range [0, b)
    ElementInsert,  // a fresh element with id a
    ElementDelete,  // the element with id a
    Replace,        // the element with id a gets the payload tagged 'z'
    Undo,
    Commit,
};

struct Step {
    Act act;
    int32_t stamp;
    int32_t a;
    int32_t b;
    const char* state;  // the whole array after the step
    const char* tags;   // the live elements' tags after it
};

struct Scenario {
    const char* name;
    const char* initial;
    std::vector<Step> steps;
};

bool step_run(DT_DATA_HEADER_TYPE_STRUCT** record, const Step& step)
{
    DT_SELECTION_TYPE_STRUCT range = {step.a, step.b, 0, 0};
    DT_SELECTION_TYPE_STRUCT at = {step.a, step.a, 0, 0};
    DT_SELECTION_TYPE_STRUCT source = {0, step.b, 0, 0};
    std::string payload(size_t(ordered_payload_size(record)), '\0');
    payload[0] = 'z';
    switch (step.act) {
    case Act::Delete: return dt_data_undoable_delete_e(record, step.stamp, &range);
    case Act::Clear: return dt_data_undoable_clear_e(record, step.stamp, &range);
    case Act::Insert:
        return dt_data_undoable_insert_e(record, step.stamp, &at, nullptr, &source, step.b);
    case Act::ElementInsert:
        return dt_data_undoable_element_insert_e(record, step.stamp, nullptr, step.a);
    case Act::ElementDelete: return dt_data_undoable_element_delete_e(record, step.stamp, step.a);
    case Act::Replace:
        return dt_data_undoable_element_replace_data_e(record, step.stamp, payload.data(), step.a);
    case Act::Undo: dt_data_undo(record, step.stamp); return em_error_occurred_f();
    case Act::Commit: return dt_data_deletion_commit_e(record, step.stamp);
    }
    return true;
}

const std::vector<Scenario>& stamp_scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"delete hides and shifts; undo and redo toggle; the next stamp commits",
         "0 10 20",
         {{Act::Delete, 7, 5, 15, "0 10d7 10", "ac"},
          {Act::Undo, 7, 0, 0, "0 10i7 20", "abc"},
          {Act::Undo, 7, 0, 0, "0 10d7 10", "ac"},
          {Act::Commit, 8, 0, 0, "0 10", "ac"}}},
        {"a fresh key shifts the keys behind it; undo hides it and shifts them back",
         "0 10 20",
         {{Act::ElementInsert, 7, 10, 0, "0 10i7 11 21", "a_bc"},
          {Act::Undo, 7, 0, 0, "0 10d7 10 20", "abc"},
          {Act::Undo, 7, 0, 0, "0 10i7 11 21", "a_bc"},
          {Act::Commit, 8, 0, 0, "0 10i7 11 21", "a_bc"}}},
        {"replace keeps the other ids; one undo brings the old key back",
         "0 10 20",
         {{Act::Replace, 7, 10, 0, "0 10d7 10i7 20", "azc"},
          {Act::Undo, 7, 0, 0, "0 10i7 10d7 20", "abc"},
          {Act::Undo, 7, 0, 0, "0 10d7 10i7 20", "azc"},
          {Act::Commit, 8, 0, 0, "0 10i7 20", "azc"}}},
        {"replacing an id that has no key inserts one",
         "0 10 20",
         {{Act::Replace, 3, 5, 0, "0 5i3 10 20", "azbc"},
          {Act::Undo, 3, 0, 0, "0 5d3 10 20", "abc"}}},
        {"clear hides without shifting",
         "0 10 20",
         {{Act::Clear, 5, 0, 30, "0d5 10d5 20d5", ""},
          {Act::Undo, 5, 0, 0, "0i5 10i5 20i5", "abc"},
          {Act::Undo, 5, 0, 0, "0d5 10d5 20d5", ""}}},
        {"undo toggles the marks of exactly its own stamp",
         "0 5i6 10 20",
         {{Act::Delete, 7, 10, 11, "0 5i6 10d7 19", "abd"},
          {Act::Undo, 7, 0, 0, "0 5i6 10i7 20", "abcd"},
          {Act::Undo, 7, 0, 0, "0 5i6 10d7 19", "abd"}}},
        {"undo with an older stamp changes no element",
         "0 10 20",
         {{Act::Delete, 7, 5, 15, "0 10d7 10", "ac"},
          {Act::Undo, 6, 0, 0, "0 10d7 10", "ac"},
          {Act::Undo, 6, 0, 0, "0 10d7 10", "ac"},
          {Act::Undo, 7, 0, 0, "0 10i7 20", "abc"}}},
        {"only the last command of a record can be undone",
         "0 10 20 30",
         {{Act::ElementDelete, 7, 10, 0, "0 10d7 19 29", "acd"},
          {Act::ElementDelete, 8, 19, 0, "0 19d8 28", "ad"},
          {Act::Undo, 7, 0, 0, "0 19d8 28", "ad"},
          {Act::Undo, 7, 0, 0, "0 19d8 28", "ad"},
          {Act::Undo, 8, 0, 0, "0 19i8 29", "acd"}}},
        {"fresh keys into an empty array",
         "",
         {{Act::Insert, 4, 3, 2, "3i4 4i4", "__"},
          {Act::Undo, 4, 0, 0, "3d4 4d4", ""},
          {Act::Undo, 4, 0, 0, "3i4 4i4", "__"}}},
        {"fresh keys before the first key",
         "5 10",
         {{Act::Insert, 2, 0, 3, "0i2 1i2 2i2 8 13", "___ab"},
          {Act::Undo, 2, 0, 0, "0d2 1d2 2d2 5 10", "ab"}}},
        {"deleting past the last key hides and shifts nothing",
         "0 10",
         {{Act::Delete, 3, 20, 30, "0 10", "ab"}, {Act::Undo, 3, 0, 0, "0 10", "ab"}}},
        {"a commit keeps what its own stamp or a later one deleted",
         "0 5d7 10d9 20",
         {{Act::Commit, 7, 0, 0, "0 5d7 10d9 20", "ad"},
          {Act::Commit, 8, 0, 0, "0 10d9 20", "ad"},
          {Act::Commit, 10, 0, 0, "0 20", "ad"}}},
        {"a commit drops invalid keys and later live duplicates",
         "0 -1 10 10 -1d3 20",
         {{Act::Commit, 1, 0, 0, "0 10 20", "acf"}}},
        {"a commit sorts keys out of order; a deleted key moves with the key before it",
         "20 5d1 0 10",
         {{Act::Commit, 1, 0, 0, "0 10 20 5d1", "cda"}}},
        {"deleted keys before every live key stay in front",
         "7d1 30 10",
         {{Act::Commit, 1, 0, 0, "7d1 10 30", "cb"}}},
    };
    return scenarios;
}

TEST(OrderedArrays, StampRulesStepByStep)
{
    for (const Scenario& scenario : stamp_scenarios()) {
        SCOPED_TRACE(scenario.name);
        DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys(scenario.initial);
        ASSERT_EQ(ordered_text(record), scenario.initial);
        int n = 0;
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            EXPECT_FALSE(step_run(record, step));
            EXPECT_EQ(ordered_text(record), step.state);
            EXPECT_EQ(ordered_live_tags(record), step.tags);
            EXPECT_TRUE(dt_data_validate(record, "after the step"));
            if (step.act != Act::Undo && step.act != Act::Commit) {
                EXPECT_EQ((*record)->last_action_stamp, step.stamp);
            }
        }
        EXPECT_FALSE(em_error_occurred_f());
        dt_data_dispose(record);
    }
}

TEST(OrderedArrays, DeleteKeepsTheSelectionsBeforeAndAfterAndUndoExchangesThem)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20");
    DT_SELECTION_TYPE_STRUCT selection = {5, 15, 0, 0};
    ASSERT_FALSE(dt_data_undoable_delete_e(record, 7, &selection));
    // The caller's selection gets its real bounds: the live keys at or before each end.
    EXPECT_EQ(selection.real_selection_start, 0);
    EXPECT_EQ(selection.real_selection_end, 10);
    DT_SELECTION_TYPE_STRUCT before = (*record)->selection_before;
    DT_SELECTION_TYPE_STRUCT after = (*record)->selection_after;
    EXPECT_EQ(before.selection_start, 5);
    EXPECT_EQ(before.selection_end, 15);
    EXPECT_EQ(after.selection_start, 5);
    EXPECT_EQ(after.selection_end, 5);
    EXPECT_EQ(after.real_selection_start, 0);
    EXPECT_EQ(after.real_selection_end, 0);

    // Any stamp exchanges them; the right one also toggles the marks.
    dt_data_undo(record, 3);
    EXPECT_EQ((*record)->selection_before.selection_end, 5);
    EXPECT_EQ((*record)->selection_after.selection_end, 15);
    dt_data_undo(record, 3);
    EXPECT_EQ((*record)->selection_before.selection_end, 15);
    dt_data_dispose(record);
}

TEST(OrderedArrays, PastedElementsLandAtTheInsertionPointAndUndoAsOne)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20");
    // Two whole elements whose ids count from the source range's start (frame 100).
    DT_DATA_HEADER_TYPE_STRUCT** clip = ordered_keys("100 105d3");
    std::vector<char> elements(size_t(2 * (*clip)->element_size));
    ASSERT_TRUE(dt_data_elements_get_f(clip, elements.data(), 0, 2, int32_t(elements.size())));
    elements[16] = 'x';
    elements[size_t((*clip)->element_size) + 16] = 'y';

    DT_SELECTION_TYPE_STRUCT at = {10, 10, 0, 0};
    DT_SELECTION_TYPE_STRUCT source = {100, 110, 0, 0};
    ASSERT_FALSE(dt_data_undoable_insert_e(record, 7, &at, elements.data(), &source, 2));
    // The keys behind move by the source length. A given element that arrives deleted
    // is pasted invalid: no undo or redo may bring it to life.
    EXPECT_EQ(ordered_text(record), "0 10i7 -1d3 20 30");
    EXPECT_EQ(ordered_live_tags(record), "axbc");
    EXPECT_EQ((*record)->selection_after.selection_end, 20);
    dt_data_undo(record, 7);
    EXPECT_EQ(ordered_text(record), "0 10d7 -1d3 10 20");
    EXPECT_EQ(ordered_live_tags(record), "abc");
    dt_data_undo(record, 7);
    EXPECT_EQ(ordered_text(record), "0 10i7 -1d3 20 30");
    EXPECT_EQ(ordered_live_tags(record), "axbc");
    dt_data_undo(record, 7);
    EXPECT_EQ(ordered_live_tags(record), "abc");
    EXPECT_TRUE(dt_data_validate(record, "pasted"));
    dt_data_dispose(clip);
    dt_data_dispose(record);
}

TEST(OrderedArrays, GivenElementForElementInsertHasItsIdReset)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10");
    std::vector<char> element(size_t((*record)->element_size), 0);
    DT_ELEMENT_HEADER_TYPE_STRUCT header = {555, 42, 0, 0};
    std::memcpy(element.data(), &header, sizeof header);
    element[16] = 'n';
    auto* given = reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(element.data());
    ASSERT_FALSE(dt_data_undoable_element_replace_e(record, 4, given, 10));
    EXPECT_EQ(std::memcmp(element.data(), "\0\0\0\0", 4), 0);  // the caller's copy changed
    EXPECT_EQ(ordered_text(record), "0 10d4 10i4");
    EXPECT_EQ(ordered_live_tags(record), "an");
    EXPECT_EQ(ordered_header(record, 2).user_data, 42);
    dt_data_dispose(record);
}

TEST(OrderedArrays, ReplaceDataCopiesThePayloadIntoTheNewKey)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20");
    const char payload[8] = {'p', 'q', 'r', 's', 't', 'u', 'v', 'w'};
    ASSERT_FALSE(dt_data_undoable_element_replace_data_e(record, 2, payload, 10));
    char out[8] = {};
    EXPECT_EQ(dt_data_undoable_element_data_get_e(record, 1, out, 8), 2);
    EXPECT_EQ(std::memcmp(out, payload, 8), 0);
    dt_data_dispose(record);
}

TEST(OrderedArrays, ReplaceWithAnErrorPendingLeavesTheRecordAlone)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20");
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
    std::vector<char> before = record_bytes(record);
    EXPECT_TRUE(dt_data_undoable_element_replace_data_e(record, 2, "payload", 10));
    EXPECT_EQ(record_bytes(record), before);
    dt_data_dispose(record);
}

TEST(OrderedArrays, FailedInsertLeavesTheRecordCommittedButOtherwiseUnchanged)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10d5 20");
    (*record)->last_action_stamp = 5;
    // The commit's shrink is served, the new element's room is refused.
    mm_test_fail_after(2);
    DT_SELECTION_TYPE_STRUCT at = {10, 10, 0, 0};
    DT_SELECTION_TYPE_STRUCT source = {0, 1, 0, 0};
    EXPECT_TRUE(dt_data_undoable_insert_e(record, 6, &at, nullptr, &source, 1));
    EXPECT_TRUE(em_error_occurred_f());
    mm_test_fail_after(0);
    EXPECT_EQ(ordered_text(record), "0 20");
    EXPECT_EQ((*record)->last_action_stamp, 5);
    EXPECT_TRUE(dt_data_validate(record, "after the failure"));
    dt_data_dispose(record);
}

TEST(OrderedArrays, BadSelectionsAndSmallHeadersAreRefusedWithoutChange)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20");
    std::vector<char> before = record_bytes(record);
    DT_SELECTION_TYPE_STRUCT reversed = {15, 5, 0, 0};
    DT_SELECTION_TYPE_STRUCT at = {10, 10, 0, 0};
    EXPECT_TRUE(dt_data_undoable_delete_e(record, 7, &reversed));
    EXPECT_TRUE(dt_data_undoable_insert_e(record, 7, &at, nullptr, &reversed, 1));
    EXPECT_TRUE(dt_data_undoable_clear_e(record, 7, nullptr));
    EXPECT_EQ(record_bytes(record), before);
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, MM_ERROR_PARAMETER);
    em_error_reset();
    dt_data_dispose(record);

    // Only the small header: the elements begin where the stamps and selections would be.
    DT_DATA_HEADER_TYPE_STRUCT** small = dt_data_create_without_template_f(
        11, DT_DATA_SMALL_HEADER_SIZE, 20, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    ordered_append(small, "0 10 20");
    before = record_bytes(small);
    DT_SELECTION_TYPE_STRUCT range = {5, 15, 0, 0};
    EXPECT_TRUE(dt_data_undoable_delete_e(small, 7, &range));
    dt_data_undo(small, 7);
    EXPECT_EQ(record_bytes(small), before);
    // Lookups and commits need no header fields.
    EXPECT_EQ(dt_data_element_index_equal_get_f(small, 20), 2);
    em_error_reset();
    EXPECT_FALSE(dt_data_deletion_commit_e(small, 3));
    dt_data_dispose(small);
}

TEST(OrderedArrays, RecordsThatAreNotOrderedAreLeftAlone)
{
    DT_DATA_HEADER_TYPE_STRUCT** plain = lettered_record(3, 20);
    std::vector<char> before = record_bytes(plain);
    DT_SELECTION_TYPE_STRUCT range = {0, 100, 0, 0};
    EXPECT_FALSE(dt_data_ordered_undoable_check_f(plain));
    EXPECT_EQ(dt_data_element_count_real_get_f(plain), 0);
    EXPECT_EQ(dt_data_element_index_get_f(plain, 0), -1);
    EXPECT_EQ(dt_data_element_index_equal_get_f(plain, 0), -1);
    EXPECT_EQ(dt_data_element_next_get_f(plain, -1), -1);
    EXPECT_EQ(dt_data_element_ptr_get_by_id_f(plain, 0), nullptr);
    EXPECT_EQ(dt_data_selection_duplicate(plain, &range), nullptr);
    EXPECT_FALSE(dt_data_undoable_delete_e(plain, 7, &range));
    EXPECT_FALSE(dt_data_undoable_element_insert_e(plain, 7, nullptr, 3));
    dt_data_undo(plain, 7);
    EXPECT_EQ(record_bytes(plain), before);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(plain);

    // Element kind 3 with elements smaller than their header is not ordered either.
    DT_DATA_HEADER_TYPE_STRUCT** narrow = dt_data_create_without_template_f(
        11, DT_DATA_HEADER_SIZE, 8, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    EXPECT_FALSE(dt_data_ordered_undoable_valid_f(narrow));
    EXPECT_FALSE(dt_data_ordered_undoable_check_f(nullptr));
    dt_data_dispose(narrow);
}

// ---- lookups ----

TEST(OrderedArrays, WalksOverLiveElements)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 5d3 10 -1 20");
    EXPECT_EQ(dt_data_element_count_real_get_f(record), 3);
    EXPECT_EQ(dt_data_element_indexed_index_get_f(record, 1), 2);
    EXPECT_EQ(dt_data_element_indexed_index_get_f(record, 2), 4);
    EXPECT_EQ(dt_data_element_indexed_index_get_f(record, 3), -1);
    EXPECT_EQ(dt_data_element_indexed_index_get_f(record, -1), -1);
    EXPECT_EQ(dt_data_element_next_get_f(record, 0), 2);
    EXPECT_EQ(dt_data_element_next_get_f(record, 2), 4);
    EXPECT_EQ(dt_data_element_next_get_f(record, 4), -1);
    EXPECT_EQ(dt_data_element_next_get_f(record, -1), 0);
    EXPECT_EQ(dt_data_element_previous_get_f(record, 4), 2);
    EXPECT_EQ(dt_data_element_previous_get_f(record, 0), -1);
    EXPECT_EQ(dt_data_element_previous_get_f(record, 99), 4);
    EXPECT_EQ(dt_data_element_next_ptr_get_f(record, 2), dt_data_element_index_ptr_get_f(record, 4));
    EXPECT_EQ(dt_data_element_next_ptr_get_f(record, 4), nullptr);

    char payload[8] = {};
    EXPECT_EQ(dt_data_undoable_element_data_get_e(record, 1, payload, 8), 2);
    EXPECT_EQ(payload[0], 'c');
    EXPECT_EQ(dt_data_undoable_element_data_get_e(record, 1, payload, 7), -1);
    EXPECT_EQ(dt_data_undoable_element_data_get_e(record, 5, payload, 8), -1);
    dt_data_dispose(record);
}

TEST(OrderedArrays, IndexGetFallsBackToTheFirstLiveKeyThenToZero)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("3d1 10 20");
    EXPECT_EQ(dt_data_element_index_get_f(record, 5), 1);
    EXPECT_EQ(dt_data_element_index_get_f(record, 15), 1);
    EXPECT_EQ(dt_data_element_index_get_f(record, 25), 2);
    DT_SELECTION_TYPE_STRUCT selection = {5, 25, 0, 0};
    dt_data_real_selection_get(record, &selection);
    EXPECT_EQ(selection.real_selection_start, 10);
    EXPECT_EQ(selection.real_selection_end, 20);
    dt_data_dispose(record);

    DT_DATA_HEADER_TYPE_STRUCT** gone = ordered_keys("10d1 20d1");
    EXPECT_EQ(dt_data_element_index_get_f(gone, 15), 0);
    EXPECT_EQ(dt_data_element_index_equal_or_less_get_f(gone, 15), -1);
    dt_data_dispose(gone);

    DT_DATA_HEADER_TYPE_STRUCT** empty = ordered_keys("");
    selection = {5, 25, 7, 7};
    dt_data_real_selection_get(empty, &selection);
    EXPECT_EQ(selection.real_selection_start, 0);
    EXPECT_EQ(selection.real_selection_end, 0);
    EXPECT_EQ(dt_data_element_ptr_get_by_id_f(empty, 5), dt_data_element_index_ptr_get_f(empty, 0));
    dt_data_dispose(empty);
}

// The definitions of the lookups, read literally as walks over the array.
struct LinearLookups {
    std::vector<DT_ELEMENT_HEADER_TYPE_STRUCT> elements;

    static bool live(const DT_ELEMENT_HEADER_TYPE_STRUCT& e) { return e.deleted_stamp == 0 && e.id != -1; }
    int32_t count() const { return int32_t(elements.size()); }

    int32_t equal(int32_t id) const
    {
        for (int32_t i = 0; i < count(); ++i)
            if (live(elements[i]) && elements[i].id == id) return i;
        return -1;
    }
    int32_t equal_or_less(int32_t id) const
    {
        int32_t found = -1;
        for (int32_t i = 0; i < count(); ++i)
            if (live(elements[i]) && elements[i].id <= id) found = i;
        return found;
    }
    int32_t equal_or_greater(int32_t id) const
    {
        for (int32_t i = 0; i < count(); ++i)
            if (live(elements[i]) && elements[i].id >= id) return i;
        return -1;
    }
    int32_t index(int32_t id) const
    {
        int32_t found = equal_or_less(id);
        for (int32_t i = 0; found < 0 && i < count(); ++i)
            if (live(elements[i])) found = i;
        return found < 0 ? 0 : found;
    }
    // The live ids next to an id, -1 when there is none.
    int32_t id_below(int32_t id) const
    {
        int32_t found = -1;
        for (const DT_ELEMENT_HEADER_TYPE_STRUCT& e : elements)
            if (live(e) && e.id < id && e.id > found) found = e.id;
        return found;
    }
    int32_t id_from(int32_t id, bool strictly) const
    {
        int32_t found = -1;
        for (const DT_ELEMENT_HEADER_TYPE_STRUCT& e : elements)
            if (live(e) && (strictly ? e.id > id : e.id >= id) && (found < 0 || e.id < found))
                found = e.id;
        return found;
    }
    // Forward walk: the last element not deleted before a live one beyond the id.
    int32_t by_id(int32_t id) const
    {
        int32_t found = -1;
        for (int32_t i = 0; i < count(); ++i) {
            if (elements[i].deleted_stamp != 0) continue;
            if (live(elements[i]) && elements[i].id > id) break;
            found = i;
        }
        return found < 0 ? 0 : found;
    }
};

// Live keys ascending with duplicates; deleted keys of any id and invalid ones between.
DT_DATA_HEADER_TYPE_STRUCT** random_keys(std::mt19937& random, LinearLookups* linear)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys_create();
    std::uniform_int_distribution<int> live_count(0, 40), gap(0, 3), others(0, 2), kind(0, 2),
        any_id(0, 200);
    int32_t id = std::uniform_int_distribution<int>(0, 5)(random);
    int n = live_count(random);
    for (int k = 0; k <= n; ++k) {
        for (int o = others(random); o > 0; --o) {
            DT_ELEMENT_HEADER_TYPE_STRUCT e = {};
            switch (kind(random)) {
            case 0: e = {any_id(random), 0, 0, 5}; break;  // deleted
            case 1: e = {-1, 0, 0, 0}; break;              // invalid
            default: e = {-1, 0, 0, 5}; break;             // invalid and deleted
            }
            linear->elements.push_back(e);
        }
        if (k == n) break;
        id += gap(random);
        linear->elements.push_back({id, 0, 0, 0});
    }
    for (const DT_ELEMENT_HEADER_TYPE_STRUCT& e : linear->elements) {
        std::vector<char> element(size_t((*record)->element_size), 0);
        std::memcpy(element.data(), &e, sizeof e);
        dt_data_elements_insert_e(record, element.data(), -1, 1);
    }
    return record;
}

TEST(OrderedArrays, LookupsAgreeWithTheirLinearDefinitions)
{
    std::mt19937 random(20261216);
    for (int round = 0; round < 300; ++round) {
        LinearLookups linear;
        DT_DATA_HEADER_TYPE_STRUCT** record = random_keys(random, &linear);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + ordered_text(record));
        ASSERT_TRUE(dt_data_validate(record, "random keys"));
        for (int32_t id = -3; id < 140; ++id) {
            ASSERT_EQ(dt_data_element_index_equal_get_f(record, id), linear.equal(id)) << id;
            ASSERT_EQ(dt_data_element_index_equal_or_less_get_f(record, id), linear.equal_or_less(id)) << id;
            ASSERT_EQ(dt_data_element_index_equal_or_greater_get_f(record, id),
                      linear.equal_or_greater(id))
                << id;
            ASSERT_EQ(dt_data_element_index_get_f(record, id), linear.index(id)) << id;
            ASSERT_EQ(dt_data_element_ptr_get_by_id_f(record, id),
                      dt_data_element_index_ptr_get_f(record, linear.by_id(id)))
                << id;
            ASSERT_EQ(sdt_sparse_data_previous_real_element_id_get_f(record, id), linear.id_below(id));
            ASSERT_EQ(sdt_sparse_data_next_real_element_id_get_f(record, id), linear.id_from(id, true));
            ASSERT_EQ(sdt_sparse_data_equal_or_greater_real_element_id_get_f(record, id),
                      linear.id_from(id, false));
        }
        dt_data_dispose(record);
    }
}

// ---- copies of a selection ----

TEST(OrderedArrays, SelectionToHandleAppendsARecordImageOfThePart)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 15d3 20 30");
    char** handle = mm_handle_from_ptr_f("head!", 5);
    DT_SELECTION_TYPE_STRUCT selection = {10, 25, 0, 0};
    ASSERT_FALSE(dt_data_selection_to_hndl_copy_e(record, &selection, handle));
    const int32_t size = 84 + 3 * 24;
    ASSERT_EQ(mm_handle_size_get_f(handle), 5 + size);
    EXPECT_EQ(std::memcmp(*handle, "head!", 5), 0);

    DT_DATA_HEADER_TYPE_STRUCT image;
    std::memcpy(&image, *handle + 5, sizeof image);
    EXPECT_EQ(image.size, size);
    EXPECT_EQ(image.element_count, 3);
    EXPECT_EQ(image.kind, DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_EQ(image.selection_before.selection_start, 10);
    EXPECT_EQ(image.selection_before.selection_end, 25);
    EXPECT_EQ(image.selection_before.real_selection_start, 10);
    EXPECT_EQ(image.selection_after.real_selection_end, 20);
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        int32_t id;
        std::memcpy(&id, *handle + 5 + 84 + i * 24, sizeof id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 15, 20}));

    // No live key reaches the start: the image has no elements.
    DT_SELECTION_TYPE_STRUCT late = {40, 50, 0, 0};
    ASSERT_FALSE(dt_data_selection_to_hndl_copy_e(record, &late, handle));
    EXPECT_EQ(mm_handle_size_get_f(handle), 5 + size + 84);
    mm_handle_dispose(handle);
    dt_data_dispose(record);
}

TEST(OrderedArrays, SelectionDuplicateTakesTheKeysBetweenTheRealBounds)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys("0 10 20 30");
    DT_SELECTION_TYPE_STRUCT selection = {10, 25, 10, 20};
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_selection_duplicate(record, &selection);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ordered_text(copy), "10 20");
    EXPECT_EQ(ordered_live_tags(copy), "bc");
    EXPECT_EQ((*copy)->kind, DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_EQ((*copy)->selection_before.selection_end, 25);
    EXPECT_EQ((*copy)->selection_after.real_selection_end, 20);
    EXPECT_TRUE(dt_data_validate(copy, "copy"));
    dt_data_dispose(copy);
    dt_data_dispose(record);

    // An empty array gives an empty copy: there is no element 0 to read.
    DT_DATA_HEADER_TYPE_STRUCT** empty = ordered_keys("");
    copy = dt_data_selection_duplicate(empty, &selection);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(copy), 0);
    dt_data_dispose(copy);
    dt_data_dispose(empty);

    // A kind without a template gives null and posts nothing.
    DT_DATA_HEADER_TYPE_STRUCT** untemplated =
        dt_data_create_without_template_f(9999, 84, 24, DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    ordered_append(untemplated, "0 10");
    EXPECT_EQ(dt_data_selection_duplicate(untemplated, &selection), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    dt_data_dispose(untemplated);
}

} // namespace
