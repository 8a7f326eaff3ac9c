/*
 * Checks operations that run over whole records: measuring and laying out a tree, searching it for
 * a kind, editing arrays of keys ordered by id, and switching kinds on and off. Small helpers
 * build the trees; a child handed to a parent goes with it, so a test disposes only of a tree's
 * root. Key arrays are written and read back as text, where 20 is a live key, 20d3 one deleted
 * with stamp 3, 20i4 one inserted with stamp 4, and -1 an empty slot. A pending error is shared
 * state, so tests that raise one reset it before going on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "ordered_test_util.h"
#include "records_test_util.h"

namespace {

// A dance (kind 2) whose dancers array holds two dancers, each with its seven children.
DT_DATA_HEADER_TYPE_STRUCT** dance_with_two_dancers()
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 0, 0);
    // The array comes with the dance as one of its fields, so it is neither created nor disposed
    // of here.
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY);
    // Index -1 appends, so dancer 1 lies at index 0 and dancer 2 at index 1; the search tests rely
    // on that order.
    for (int32_t id = 1; id <= 2; ++id)
        dt_data_element_hndl_insert_e(dancers, dt_data_create_f(DT_DATA_KIND_DANCER, id, 0), -1);
    return dance;
}

// A record of header size without elements gives a walk nothing to descend into, so it measures as
// a width of 1 and takes one row in the layout.
DT_DATA_HEADER_TYPE_STRUCT** leaf(int32_t kind)
{
    return dt_data_create_without_template_f(kind, DT_DATA_HEADER_SIZE, 0, DT_ELEMENT_KIND_NULL);
}

DT_DATA_DIRECTORY_TYPE_STRUCT** directory_of(int32_t kind,
                                             std::vector<DT_DATA_HEADER_TYPE_STRUCT**> children)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(kind);
    // Appending keeps the list's order, so a child's position in the braces is the index that the
    // walks and searches report.
    for (DT_DATA_HEADER_TYPE_STRUCT** child : children)
        dt_data_element_hndl_insert_e(directory, child, -1);
    return directory;
}

// ---- measures and layout ----

TEST(RecordTreeWalks, DepthAndWidthOfADance)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dance_with_two_dancers();
    // The dance is at depth 0, the dancers array at 1, a dancer at 2 and its children at 3. The
    // second argument is the depth given to the starting record, so 10 yields 13.
    EXPECT_EQ(dttr_data_tree_depth_get_f(dance, 0), 3);
    EXPECT_EQ(dttr_data_tree_depth_get_f(dance, 10), 13);
    // A dancer is 1 + its 7 leaves; the array 1 + 8 + 8; the dance 1 + 1 + 17 + 1 + 1.
    EXPECT_EQ(dttr_data_tree_max_width_get_f(dance), 21);
    dt_data_dispose(dance);
    DT_DATA_HEADER_TYPE_STRUCT** single = leaf(1);
    EXPECT_EQ(dttr_data_tree_max_width_get_f(single), 1);
    // Without children the starting depth comes back unchanged.
    EXPECT_EQ(dttr_data_tree_depth_get_f(single, 2), 2);
    dt_data_dispose(single);
}

TEST(RecordTreeWalks, EmptySlotsAreSkippedButCountTowardTheWidth)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = directory_of(1, {});
    const uint32_t empty = 0;
    // The element is passed as raw bytes, so a zero value makes a slot that holds no child.
    for (int i = 0; i < 3; ++i) dt_data_element_insert_e(directory, reinterpret_cast<const char*>(&empty), -1);
    // Three slots give 3, not 4: the directory's own 1 is not added to the slot count. The depth
    // stays 0 because no slot leads to a record.
    EXPECT_EQ(dttr_data_tree_max_width_get_f(directory), 3);
    EXPECT_EQ(dttr_data_tree_depth_get_f(directory, 0), 0);
    dt_data_dispose(directory);
}

struct LaidOutCell {
    int32_t kind;
    int32_t index;
    gm_2d_rect_type rect;
};

// Collects what the layout walk passes to node_do_f, so that a test can compare the visits in
// order afterwards. The geometry set in the constructor uses a different number for each measure,
// so a mixed-up step, size or origin shows in the rectangles.
class CellRecorder : public dttr_data_hierarchy_rects_traverse_class {
public:
    CellRecorder()
    {
        row_step = 20;
        column_step = 30;
        cell_height = 18;
        cell_width = 100;
        rect_top = 5;
        rect_left = 7;
    }
    unsigned char node_do_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                            gm_2d_rect_type* rect) override
    {
        // The kind and rectangle are copied, since the pointers belong to the walk and the cells
        // are read after it has ended.
        cells.push_back({(*record)->kind, index, *rect});
        return 0;  // the walk goes on whatever a node says
    }
    std::vector<LaidOutCell> cells;
};

TEST(RecordTreeWalks, RectangleLayoutGivesEachLeafARowAndEachDepthAColumn)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root =
        directory_of(1, {leaf(2), directory_of(3, {leaf(4), leaf(5)}), leaf(6)});
    CellRecorder recorder;
    // The row counter is passed by address and carried through the whole walk; it ends as the
    // number of rows used, here 4 for the four leaves.
    int32_t row = 0;
    recorder.data_tree_rects_traverse_f(root, 0, 0, &row);
    EXPECT_EQ(row, 4);
    struct Expected {
        int32_t kind, index, row, depth;
    };
    // A directory shares the row of its first child: kind 3 and its leaf 4 are both on row 1, and
    // leaf 5 then opens row 2. The index is the place within the parent, so it restarts at 0
    // inside kind 3.
    const Expected expected[] = {{1, 0, 0, 0}, {2, 0, 0, 1}, {3, 1, 1, 1},
                                 {4, 0, 1, 2}, {5, 1, 2, 2}, {6, 2, 3, 1}};
    // The size must match before the loop indexes the recorded cells.
    ASSERT_EQ(recorder.cells.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const LaidOutCell& cell = recorder.cells[i];
        EXPECT_EQ(cell.kind, expected[i].kind);
        EXPECT_EQ(cell.index, expected[i].index);
        // For leaf 5, at row 2 and depth 2, the top is 5 + 40 = 45 and the left 7 + 60 = 67, which
        // puts the bottom at 63 and the right at 167.
        EXPECT_EQ(cell.rect.top, 5 + 20 * expected[i].row);
        EXPECT_EQ(cell.rect.left, 7 + 30 * expected[i].depth);
        EXPECT_EQ(cell.rect.bottom, cell.rect.top + 18);
        EXPECT_EQ(cell.rect.right, cell.rect.left + 100);
    }
    dt_data_dispose(root);
}

// ---- search ----

TEST(RecordSearch, PlainListOfDancersLeavesThemAlone)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dance_with_two_dancers();
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(dance, DT_DATA_KIND_DANCER, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)->kind, DT_DATA_KIND_SEARCH_RESULT);
    EXPECT_EQ((*found)->element_kind, DT_ELEMENT_KIND_GENERIC);
    ASSERT_EQ(dt_data_element_count_get_f(found), 2);
    DT_DATA_HEADER_TYPE_STRUCT** first = dt_data_element_hndl_get_f(found, 0);
    DT_DATA_HEADER_TYPE_STRUCT** second = dt_data_element_hndl_get_f(found, 1);
    EXPECT_EQ((*first)->id, 1);
    EXPECT_EQ((*second)->id, 2);
    // With a last argument of 0 the list takes no reference, so the count is still the dance's own
    // 1.
    EXPECT_EQ(dt_data_reference_count_get_f(first), 1);
    dt_data_dispose(found);
    // The handle can still be read after the list is gone because the dance holds the dancer.
    EXPECT_EQ((*first)->kind, DT_DATA_KIND_DANCER);
    EXPECT_TRUE(dt_data_verify_f(dance, "after the list went"));
    dt_data_dispose(dance);
}

TEST(RecordSearch, ReferencesHoldTheRecordsUntilTheResultGoes)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dance_with_two_dancers();
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(dance, DT_DATA_KIND_DANCER, 1);
    ASSERT_NE(found, nullptr);
    // A last argument of 1 makes the elements data handles that hold a reference: the count rises
    // to 2 and disposing of the result brings it back to 1.
    EXPECT_EQ((*found)->element_kind, DT_ELEMENT_KIND_DATA_HNDL);
    DT_DATA_HEADER_TYPE_STRUCT** first = dt_data_element_hndl_get_f(found, 0);
    EXPECT_EQ(dt_data_reference_count_get_f(first), 2);
    dt_data_dispose(found);
    EXPECT_EQ(dt_data_reference_count_get_f(first), 1);

    // Key arrays lie one level deeper, in each dancer.
    found = dts_data_search_f(dance, DT_DATA_KIND_KEY_BODY_ANGLES, 0);
    EXPECT_EQ(dt_data_element_count_get_f(found), 2);
    dt_data_dispose(found);
    dt_data_dispose(dance);
}

TEST(RecordSearch, AFoundRecordIsNotSearchedFurther)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** inner = directory_of(5, {leaf(7)});
    DT_DATA_DIRECTORY_TYPE_STRUCT** outer = directory_of(5, {inner});
    // Three records have kind 5, but inner lies within outer, so the result is outer and the empty
    // directory.
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = directory_of(1, {outer, directory_of(5, {})});
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(root, 5, 0);
    ASSERT_EQ(dt_data_element_count_get_f(found), 2);
    EXPECT_EQ(dt_data_element_hndl_get_f(found, 0), outer);
    dt_data_dispose(found);
    // The record itself counts.
    found = dts_data_search_f(outer, 5, 0);
    EXPECT_EQ(dt_data_element_count_get_f(found), 1);
    dt_data_dispose(found);
    dt_data_dispose(root);
}

TEST(RecordSearch, AnErrorPendingGivesNull)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dance_with_two_dancers();
    // The error is raised on purpose before the search, which must then give up.
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
    EXPECT_EQ(dts_data_search_f(dance, DT_DATA_KIND_DANCER, 1), nullptr);
    em_error_reset();
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY);
    // The search was asked to take references, so a count of 1 shows that the failed call left
    // none behind.
    EXPECT_EQ(dt_data_reference_count_get_f(dt_data_element_hndl_get_f(dancers, 0)), 1);
    dt_data_dispose(dance);
}

// ---- sparse data ----

TEST(SparseData, SetOpensKeysInIdOrderWithoutMarks)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("");
    const char payload[8] = {'p', 0, 0, 0, 0, 0, 0, 0};
    // The result is the index where the key ends up: 20 opens the array at 0, 10 goes before it at
    // 0, and 30 lands at 2.
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, 20, payload), 0);
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, 10, payload), 0);
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, 30, payload), 2);
    EXPECT_EQ(ordered_text(keys), "10 20 30");
    const char other[8] = {'q', 0, 0, 0, 0, 0, 0, 0};
    // Setting an id that has a live key replaces its payload in place, so the count stays 3 and
    // only the middle tag changes.
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, 20, other), 1);
    EXPECT_EQ(dt_data_element_count_get_f(keys), 3);
    EXPECT_EQ(ordered_live_tags(keys), "pqp");

    char out[8] = {};
    EXPECT_TRUE(sdt_sparse_data_element_data_get_f(keys, 20, out, 8));
    EXPECT_EQ(out[0], 'q');
    // One byte more than the eight read above is refused; out has room for only eight.
    EXPECT_FALSE(sdt_sparse_data_element_data_get_f(keys, 20, out, 9));
    EXPECT_FALSE(sdt_sparse_data_element_data_get_f(keys, 15, out, 8));

    // A deleted key of the id does not count: a new one opens after the live key below.
    dt_data_undoable_element_delete_e(keys, 4, 20);  // hides 20, moves 30 to 29
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, 20, payload), 1);
    EXPECT_EQ(ordered_text(keys), "10 20 20d4 29");

    // An id of -1 marks an empty slot, so no key can be set under it: the call returns -1 and
    // leaves an error pending.
    EXPECT_EQ(sdt_sparse_data_element_set_f(keys, -1, payload), -1);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    dt_data_dispose(keys);
}

// An id past the last key is added at the end only when that key is live; a deleted or
// empty last key leaves the place to the searches, which put the new key after the last
// live one below it.
TEST(SparseData, SetPastTheLastKeyGoesWhereTheSearchesPutIt)
{
    struct Case {
        const char* keys;
        int32_t id;
        int32_t index;
        const char* after;
    };
    // In the last case no live key lies below 30, so it goes to index 0, ahead of the deleted 20.
    // That is still valid, since order is judged on live keys only.
    const Case cases[] = {
        {"", 5, 0, "5"},
        {"10 20", 30, 2, "10 20 30"},
        {"10 20", 20, 1, "10 20"},
        {"10 20", 15, 1, "10 15 20"},
        {"10 20d3", 30, 1, "10 30 20d3"},
        {"10 20d3", 15, 1, "10 15 20d3"},
        {"10 -1", 30, 1, "10 30 -1"},
        {"10 20d3 25", 30, 3, "10 20d3 25 30"},
        {"20d3", 30, 0, "30 20d3"},
    };
    const char payload[8] = {'p', 0, 0, 0, 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " + " + std::to_string(c.id));
        DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys(c.keys);
        EXPECT_EQ(sdt_sparse_data_element_set_f(keys, c.id, payload), c.index);
        EXPECT_EQ(ordered_text(keys), c.after);
        dt_data_dispose(keys);
    }
}

// A new key holds its id, a clear header and the payload given, or a clear payload when
// none is given, also where the array's memory held another key before.
TEST(SparseData, ANewKeyHoldsItsIdAClearHeaderAndItsPayload)
{
    for (const bool with_payload : {true, false}) {
        SCOPED_TRACE(with_payload ? "with a payload" : "without a payload");
        DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("10 20i4 30d5");
        const int32_t size = ordered_payload_size(keys);
        ASSERT_GT(size, 0);
        // The last two keys' memory stays in the array, holding what they held.
        ASSERT_FALSE(dt_data_element_count_set_e(keys, 1));
        std::string payload(size_t(size), '\0');
        for (int32_t i = 0; i < size; ++i) payload[size_t(i)] = char('A' + i % 26);
        ASSERT_EQ(sdt_sparse_data_element_set_f(keys, 40, with_payload ? payload.data() : nullptr), 1);
        const DT_ELEMENT_HEADER_TYPE_STRUCT header = ordered_header(keys, 1);
        EXPECT_EQ(header.id, 40);
        EXPECT_EQ(header.user_data, 0);
        EXPECT_EQ(header.inserted_stamp, 0);
        EXPECT_EQ(header.deleted_stamp, 0);
        // The payload follows the header directly. The string is built with an explicit length so
        // that zero bytes are compared too.
        const std::string held(dt_data_element_index_ptr_get_f(keys, 1) + sizeof header, size_t(size));
        EXPECT_EQ(held, with_payload ? payload : std::string(size_t(size), '\0'));
        dt_data_dispose(keys);
    }
}

TEST(SparseData, NeighbouringLiveIds)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("10 15d2 -1 20");
    // The deleted 15 and the empty slot are passed over. A result of -1 means there is no such
    // live key.
    EXPECT_EQ(sdt_sparse_data_next_real_element_id_get_f(keys, 10), 20);
    EXPECT_EQ(sdt_sparse_data_previous_real_element_id_get_f(keys, 10), -1);
    EXPECT_EQ(sdt_sparse_data_previous_real_element_id_get_f(keys, 20), 10);
    EXPECT_EQ(sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, 11), 20);
    EXPECT_EQ(sdt_sparse_data_equal_or_greater_real_element_id_get_f(keys, 10), 10);
    EXPECT_EQ(sdt_sparse_data_next_real_element_id_get_f(keys, 20), -1);
    dt_data_dispose(keys);
}

TEST(SparseData, IdsAdjustMovesLiveKeysInTheRange)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("0 10 12d3 20 30");
    // The range includes its start and excludes its end: 10 and 20 move by 5, while 30 stays. The
    // deleted 12 lies inside the range but is not moved.
    DT_SELECTION_TYPE_STRUCT range = {10, 30, 0, 0};
    EXPECT_EQ(sdt_sparse_data_element_ids_adjust_f(keys, 0, &range, 5), 1);
    EXPECT_EQ(ordered_text(keys), "0 15 12d3 25 30");
    dt_data_dispose(keys);
}

TEST(SparseData, OrderValidityLooksAtLiveKeysOnly)
{
    struct Case {
        const char* keys;
        bool valid;
    };
    // A live negative id such as -5 is invalid, whereas -1 is an empty slot and is ignored.
    const Case cases[] = {{"0 10 20", true}, {"0 10 5", false}, {"0 15d1 3d1 10", true},
                          {"-5 0", false},   {"-1 0", true},    {"", true}};
    for (const Case& c : cases) {
        DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys(c.keys);
        EXPECT_EQ(bool(sdt_sparse_data_order_valid_f(keys)), c.valid) << c.keys;
        dt_data_dispose(keys);
    }
    DT_DATA_HEADER_TYPE_STRUCT** plain = lettered_record(2, 20);
    EXPECT_TRUE(sdt_sparse_data_order_valid_f(plain));
    dt_data_dispose(plain);
}

TEST(SparseData, CompareOrdersLiveKeysAndCallsTheRestEqual)
{
    struct Case {
        DT_ELEMENT_HEADER_TYPE_STRUCT a, b;
        int result;
    };
    // Ties are not transitive here: the deleted 5 ties with 9, although a live 5 sorts before it.
    const Case cases[] = {
        {{5, 0, 0, 0}, {9, 0, 0, 0}, -1}, {{9, 0, 0, 0}, {5, 0, 0, 0}, 1},
        {{5, 0, 0, 0}, {5, 1, 0, 0}, 0},  {{5, 0, 0, 3}, {9, 0, 0, 0}, 0},
        {{-1, 0, 0, 0}, {9, 0, 0, 0}, 0}, {{9, 0, 0, 0}, {-1, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdt_sparse_data_sort_compare_function_f(&c.a, &c.b), c.result) << c.a.id << " " << c.b.id;
}

TEST(SparseData, SortIsStableAndKeepsDeletedKeysBesideTheirNeighbour)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("7d2 30 -1 10 20d3 10 0");
    EXPECT_EQ(sdt_sparse_data_sort_f(keys), 1);
    // Deleted and empty keys travel with the live key before them: 20d3 follows the first 10 and
    // -1 follows 30. The 7d2 has none before it and stays in front.
    EXPECT_EQ(ordered_text(keys), "7d2 0 10 20d3 10 30 -1");
    EXPECT_EQ(ordered_live_tags(keys), "gdfb");  // the two 10s keep their order
    EXPECT_TRUE(sdt_sparse_data_order_valid_f(keys));

    // A long array in falling order comes out rising, the live keys intact.
    DT_DATA_HEADER_TYPE_STRUCT** falling = ordered_keys("");
    std::string text;
    for (int id = 3000; id > 0; --id) text += std::to_string(id) + (id % 7 == 0 ? "d1 " : " ");
    ordered_append(falling, text);
    sdt_sparse_data_sort_f(falling);
    EXPECT_TRUE(sdt_sparse_data_order_valid_f(falling));
    EXPECT_EQ(dt_data_element_count_get_f(falling), 3000);
    // Integer division gives 428 multiples of 7 up to 3000, all deleted, which leaves 2572 live
    // keys.
    EXPECT_EQ(dt_data_element_count_real_get_f(falling), 3000 - 3000 / 7);
    // The sort must leave no lock on the array.
    EXPECT_EQ((*falling)->locked_count, 0);
    dt_data_dispose(falling);
    dt_data_dispose(keys);
}

TEST(SparseData, SelectionDuplicateKeepsOnlyLiveDistinctKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys("0 5d3 10 15d3 20 -1 30");
    DT_SELECTION_TYPE_STRUCT selection = {5, 25, 0, 0};
    DT_DATA_HEADER_TYPE_STRUCT** copy = sdt_sparse_data_selection_duplicate_f(keys, &selection);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ordered_text(copy), "10 20");
    EXPECT_EQ((*copy)->kind, (*keys)->kind);
    dt_data_dispose(copy);

    selection = {40, 50, 0, 0};
    copy = sdt_sparse_data_selection_duplicate_f(keys, &selection);
    ASSERT_NE(copy, nullptr);
    // A range without live keys gives an empty copy; null is the answer for the plain record
    // below.
    EXPECT_EQ(dt_data_element_count_get_f(copy), 0);
    dt_data_dispose(copy);

    DT_DATA_HEADER_TYPE_STRUCT** plain = lettered_record(2, 20);
    EXPECT_EQ(sdt_sparse_data_selection_duplicate_f(plain, &selection), nullptr);
    dt_data_dispose(plain);
    dt_data_dispose(keys);
}

TEST(SparseData, RepairOfDamagedKeyArrays)
{
    struct Case {
        const char* keys;
        bool check_only;
        bool sound;
        const char* after;
    };
    // The result tells whether the array was sound before the repair. Where ids fall, the key
    // before the drop goes: in 0 5 3 10 it is 5, not 3. A step of 1000000 between neighbours still
    // passes, while one of 1999990 does not.
    const Case cases[] = {
        {"0 10 20", false, true, "0 10 20"},
        {"0 5 3 10", false, false, "0 3 10"},
        {"0 5 3 10", true, false, "0 5 3 10"},
        {"0 -5 10", false, false, "0 10"},
        {"10 2000000", false, false, "10"},
        {"10 1000010", false, true, "10 1000010"},
        {"0 5d1 3", false, true, "0 5d1 3"},
        // One walk would leave 10 before 3; the repair walks until the order holds.
        {"0 10 20 3 30", false, false, "0 3 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DT_DATA_HEADER_TYPE_STRUCT** keys = ordered_keys(c.keys);
        EXPECT_EQ(bool(sdt_sparse_data_wacko_elements_delete_f(keys, c.check_only)), c.sound);
        EXPECT_EQ(ordered_text(keys), c.after);
        // A check alone leaves the damage in place, so only a repaired array has to be in order.
        if (!c.check_only) {
            EXPECT_TRUE(sdt_sparse_data_order_valid_f(keys));
        }
        dt_data_dispose(keys);
    }
}

// ---- active arrays ----

TEST(ActiveArrays, UnlistedKindsAreActive)
{
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ((*active)->kind, DT_DATA_KIND_DATA_ACTIVE);
    EXPECT_EQ(dt_data_element_count_get_f(active), 0);
    EXPECT_TRUE(ac_data_active_get_f(active, 7));
    EXPECT_FALSE(ac_data_active_set_e(active, 7, 0));
    EXPECT_FALSE(ac_data_active_get_f(active, 7));
    EXPECT_FALSE(ac_data_active_set_e(active, 7, 1));
    EXPECT_TRUE(ac_data_active_get_f(active, 7));
    // Switching kind 7 off and on again reuses its one entry.
    EXPECT_EQ(dt_data_element_count_get_f(active), 1);
    EXPECT_FALSE(ac_data_active_set_e(active, 0x43480005, 0));
    // Setting all touches only the kinds already listed, so 8, which has no entry, remains active.
    EXPECT_FALSE(ac_data_active_set_all_e(active, 0));
    EXPECT_FALSE(ac_data_active_get_f(active, 7));
    EXPECT_FALSE(ac_data_active_get_f(active, 0x43480005));
    EXPECT_TRUE(ac_data_active_get_f(active, 8));
    EXPECT_FALSE(ac_data_active_set_all_e(active, 1));
    EXPECT_TRUE(ac_data_active_get_f(active, 0x43480005));
    // Without an array each kind counts as unlisted, so a null handle also answers active.
    EXPECT_TRUE(ac_data_active_get_f(nullptr, 7));
    dt_data_dispose(active);
}

} // namespace
