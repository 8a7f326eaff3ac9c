/*
 * Builds records from templates and by bare size, then checks the header arithmetic, the children
 * and the dictionary that maps record kinds to field tables. A record is reached through a double
 * pointer, which the tests read for header fields and pass to the dt_data calls for children,
 * validation and disposal. Some state lives outside the records: the pending error stack, the
 * countdown that makes an allocation fail, and the field tables handed over for a type. A test
 * that arms the countdown sets it back to 0 before going on, and live byte counts are compared
 * with a baseline taken beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dt_data.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

// Reads the slots in index order, so a comparison with the result checks the order of the children
// as well as their kinds. The handle from a slot goes straight on to the kind lookup, so the
// record must be one whose elements are child handles.
std::vector<int32_t> child_kinds(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i)
        kinds.push_back(dt_data_kind_get_f(dt_data_element_hndl_get_f(record, i)));
    return kinds;
}

TEST(RecordCreate, DanceComesWithItsFourChildrenCarryingItsId)
{
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, 12, 0);
    ASSERT_NE(dance, nullptr);
    // The count passed in is 0, yet four slots appear: this template lists its own children. 84
    // bytes of fixed part plus four 4-byte slots make 100.
    EXPECT_EQ((*dance)->size, 84 + 4 * 4);
    EXPECT_EQ(dt_data_element_kind_get_f(dance), DT_ELEMENT_KIND_DATA_HNDL);
    EXPECT_EQ(child_kinds(dance), (std::vector<int32_t>{16, 18, 17, 23}));
    for (int32_t i = 0; i < 4; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dance, i);
        EXPECT_EQ(dt_data_id_get_f(child), 12);
        EXPECT_EQ(dt_data_reference_count_get_f(child), 1);
    }
    EXPECT_TRUE(dt_data_verify_f(dance, "dance"));
    dt_data_dispose(dance);
}

TEST(RecordCreate, DancersArrayWithCountMakesWholeDancers)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancers = dt_data_create_f(DT_DATA_KIND_DANCERS_ARRAY, 4, 3);
    ASSERT_NE(dancers, nullptr);
    EXPECT_EQ(child_kinds(dancers), (std::vector<int32_t>(3, DT_DATA_KIND_DANCER)));
    // The count of 3 applies to the array alone. A dancer's seven children come from the dancer's
    // own template, in this order.
    const std::vector<int32_t> dancer_children = {10, 11, int32_t(fourcc("KYLf")),
                                                  int32_t(fourcc("KYHf")), 15, 33, 42};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(child_kinds(dt_data_element_hndl_get_f(dancers, i)), dancer_children);
    EXPECT_TRUE(dt_data_verify_f(dancers, "dancers"));
    dt_data_dispose(dancers);
}

TEST(RecordCreate, JointArrayHasTheFullHeaderSizeButASmallFixedPart)
{
    DT_DATA_HEADER_TYPE_STRUCT** joints = dt_data_create_f(DT_DATA_KIND_JOINT_ARRAY, 0, 0);
    ASSERT_NE(joints, nullptr);
    // With no elements the size is the fixed part alone, 44 + 0 * 40. The header size still says
    // 84, so for this kind it is no measure of the bytes that are really there.
    EXPECT_EQ((*joints)->size, 44);
    EXPECT_EQ((*joints)->data_header_size, 84);
    EXPECT_EQ((*joints)->fixed_size, 44);
    EXPECT_EQ(dt_data_element_size_get_f(joints), 40);
    EXPECT_TRUE(dt_data_hndl_validate_f(joints, "joints"));
    dt_data_dispose(joints);
}

TEST(RecordCreate, KindWithoutTemplateGivesNullAndPostsNothing)
{
    EXPECT_EQ(dtt_data_template_index_get(1), -1);
    EXPECT_EQ(dt_data_create_f(1, 0, 0), nullptr);
    EXPECT_EQ(dt_data_create_f(int32_t(fourcc("ZZZZ")), 0, 0), nullptr);
    // A null result without an error means that the kind has no template. A creation that runs out
    // of memory also gives null but does post an error, and this is how a caller tells the two
    // apart.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(RecordCreate, LookupTakesTheFirstTemplateOfAKind)
{
    // Index 0 is a real match, so a missing template has to be tested as a negative index, not as
    // zero. The numbers are positions in the template directory and shift if an entry is put in
    // before them.
    EXPECT_EQ(dtt_data_template_index_get(DT_DATA_KIND_NULL), 0);
    EXPECT_EQ(dtt_data_template_index_get(DT_DATA_KIND_STANCE_PALETTE), 3);
    EXPECT_EQ(dtt_data_template_index_get(DT_DATA_KIND_KEY_SHORT_LOCATIONS), 47);
}

// The shape rules every template must give, checked over the whole directory rather
// than restating it: the size adds up, no record keeps the templates-only element kind,
// every slot holds a fresh record of the right kind with the parent's id.
TEST(RecordCreate, EveryTemplateGivesAWellFormedTree)
{
    for (int i = 0; dtt_data_template_directory[i]; ++i) {
        const DTT_DATA_TEMPLATE_TYPE* source = dtt_data_template_directory[i];
        SCOPED_TRACE("template " + std::to_string(i));
        // Two elements make the element size count in the size formula and take the child loop
        // past its first slot.
        const int32_t count = 2;
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(source->kind, 77, count);
        if (source->element_kind == DT_ELEMENT_KIND_DATA_HNDL &&
            dtt_data_template_index_get(source->child_kind) < 0) {
            // Slots whose child kind has no template cannot be filled.
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(dt_data_element_hndl_get_f(record, 0), nullptr);
            // The unfilled slots are dropped before disposal, so the record is given up as one
            // without children.
            dt_data_element_count_set_e(record, 0);
            dt_data_dispose(record);
            continue;
        }
        ASSERT_NE(record, nullptr);
        const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
        // A template of this sort brings its own list of children, one per field template, and the
        // count argument is ignored. For the others the argument is the element count, here 2.
        bool variable = source->element_kind == DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART;
        int32_t expected_count = variable ? source->field_template_count : count;
        EXPECT_EQ(header->kind, source->kind);
        EXPECT_EQ(header->id, 77);
        EXPECT_EQ(header->version, 1);
        EXPECT_EQ(header->data_header_size, 84);
        EXPECT_EQ(header->locked_count, 0);
        EXPECT_EQ(header->reference_count, 1);
        EXPECT_EQ(header->fixed_size, source->fixed_size);
        EXPECT_EQ(header->element_size, source->element_size);
        EXPECT_EQ(header->element_count, expected_count);
        EXPECT_EQ(header->size, source->fixed_size + expected_count * source->element_size);
        // Element kinds kept in a record lie in 0 to 3. The variable-part marker exists in
        // templates alone and has become the plain child handle kind by the time the record is
        // made.
        EXPECT_GE(header->element_kind, 0);
        EXPECT_LE(header->element_kind, 3);
        EXPECT_EQ(header->element_kind, variable ? int16_t(DT_ELEMENT_KIND_DATA_HNDL) : source->element_kind);
        if (header->element_kind == DT_ELEMENT_KIND_DATA_HNDL) {
            for (int32_t j = 0; j < expected_count; ++j) {
                DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(record, j);
                // The assertion leaves the test on a null child, before its kind and id are asked
                // for.
                ASSERT_NE(child, nullptr);
                int32_t kind = variable ? source->field_templates[j].kind : source->child_kind;
                EXPECT_EQ(dt_data_kind_get_f(child), kind);
                EXPECT_EQ(dt_data_id_get_f(child), 77);
            }
        }
        EXPECT_TRUE(dt_data_verify_f(record, "template"));
        dt_data_dispose(record);
    }
    // Checked once after the loop, so it also covers the templates whose slots stayed empty: they
    // must not post an error either.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(RecordCreate, FailedCreationLeavesNothingBehind)
{
    // Baseline for the whole loop. Whether a round ends in a disposed tree or a refused one, the
    // live bytes must come back to this figure.
    int64_t live = live_bytes();
    // Refuse an allocation somewhere inside the dancer's tree.
    int failures = 0;
    // The nth allocation request is the one refused. A dancer with its seven children is at least
    // eight records, so the rounds break the creation at different depths, from the first request
    // onwards.
    for (int32_t n = 1; n <= 8; ++n) {
        // Without the reset, an error left by the round before would satisfy the check in the
        // failure branch.
        em_error_reset();
        mm_test_fail_after(n);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_create_f(DT_DATA_KIND_DANCER, 1, 0);
        // Disarmed at once, so that verification and disposal below run with normal allocation.
        mm_test_fail_after(0);
        if (dancer) {
            // No refusal reached this tree: it was made whole.
            EXPECT_TRUE(dt_data_verify_f(dancer, "dancer"));
            dt_data_dispose(dancer);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        EXPECT_EQ(live_bytes(), live) << n;
    }
    // Guards against a loop that passes without one refusal ever having reached the creation.
    EXPECT_GT(failures, 0);
}

TEST(RecordCreate, WithoutTemplateHeaderSizeFollowsTheSize)
{
    struct Case {
        int32_t size;
        int16_t header_size;
    };
    // The header is the large one from 84 bytes up and the small one below that, so 83 still gives
    // 44. The fixed size is the size asked for, whichever header was chosen: 200 bytes keep an
    // 84-byte header and a fixed part of 200.
    for (Case c : {Case{44, 44}, Case{83, 44}, Case{84, 84}, Case{200, 84}}) {
        DT_DATA_HEADER_TYPE_STRUCT** record =
            dt_data_create_without_template_f(5, c.size, 2, DT_ELEMENT_KIND_GENERIC);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((*record)->data_header_size, c.header_size) << c.size;
        EXPECT_EQ((*record)->fixed_size, c.size);
        EXPECT_EQ((*record)->element_count, 0);
        EXPECT_EQ((*record)->element_size, 2);
        EXPECT_EQ(dt_data_kind_get_f(record), 5);
        EXPECT_TRUE(dt_data_hndl_validate_f(record, "record"));
        dt_data_dispose(record);
    }
}

TEST(RecordCreate, WithoutTemplateRefusesASizeThatCannotHoldTheHeader)
{
    // One byte less than the small header. Unlike a kind without a template, this is a caller's
    // mistake and posts an error.
    EXPECT_EQ(dt_data_create_without_template_f(5, 43, 0, 0), nullptr);
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
}

TEST(RecordCreate, ElementAddWithoutTemplateAndIfNotFound)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    EXPECT_TRUE(dt_data_directory_validate_f(root, "root"));
    // Position -1 appends and position 0 inserts in front, so the second record pushes the first
    // one from slot 0 to slot 1.
    DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_element_add_without_template_f(root, -1, 100, 90, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** b = dt_data_element_add_without_template_f(root, 0, 101, 90, 0, 0);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 0), b);
    EXPECT_EQ(dt_data_element_hndl_get_f(root, 1), a);

    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_add_if_not_found_f(root, DT_DATA_KIND_DANCE_INFO);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(root), 3);
    // A second request for the same kind returns the existing child and leaves the count at 3.
    EXPECT_EQ(dt_data_element_add_if_not_found_f(root, DT_DATA_KIND_DANCE_INFO), info);
    EXPECT_EQ(dt_data_element_count_get_f(root), 3);
    EXPECT_EQ(dt_data_element_add_if_not_found_f(root, 1), nullptr);  // no template

    // A failed insertion leaves neither slot nor child.
    int64_t live = live_bytes();
    mm_test_fail_after(2);  // the child is made, the slot is not
    EXPECT_EQ(dt_data_element_add_without_template_f(root, -1, 102, 90, 0, 0), nullptr);
    mm_test_fail_after(0);
    EXPECT_EQ(dt_data_element_count_get_f(root), 3);
    // The child had already been allocated when the slot was refused, so equal byte counts show
    // that it was released again.
    EXPECT_EQ(live_bytes(), live);
    em_error_reset();
    dt_data_dispose(root);
}

// Widths of a field table under the store's alignment rule: a value wider than one byte
// starts at an even offset.
int64_t table_width(const dtd_field_entry_type* table, int64_t offset)
{
    // A count that is not positive ends the table. In an entry with a nested table the count is
    // the number of repetitions; in a leaf it is the width in bytes.
    for (const dtd_field_entry_type* entry = table; entry->count > 0; ++entry) {
        if (entry->table) {
            for (int16_t i = 0; i < entry->count; ++i) offset = table_width(entry->table, offset);
            continue;
        }
        if (entry->count > 1 && offset % 2) ++offset;
        return offset + entry->count;  // a leaf table has one entry
    }
    return offset;
}

TEST(TypeDictionary, StoreTablesDescribeTheStoredLayouts)
{
    struct Case {
        const dtd_field_entry_type* table;
        int64_t width;
    };
    // The 5-byte entry shows that no padding is added at the end of a layout, even when its width
    // is odd.
    const Case cases[] = {
        {DT_DATA_MEMORY_ONLY_HEADER_TYPE_dtd_type, 12},
        {DT_DATA_SMALL_HEADER_TYPE_dtd_type, 44},
        {DT_DATA_HEADER_TYPE_dtd_type, 84},
        {DT_SELECTION_TYPE_dtd_type, 16},
        {DT_ELEMENT_HEADER_TYPE_dtd_type, 16},
        {DT_DATA_DIRECTORY_TYPE_dtd_type, 84},
        {DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type, 92},
        {DTVR_DATA_VERSION_TYPE_dtd_type, 52},
        {DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type, 16},
        {DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type, 4},
        {DT_DATA_ACTIVE_TYPE_dtd_type, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(table_width(c.table, 0), c.width) << c.table[0].field_name;
}

TEST(TypeDictionary, KindsFindTheirFieldTables)
{
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_OBJECT_3D_ARRAY), DT_DATA_DIRECTORY_TYPE_dtd_type);
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_SKELETON), DT_DATA_DIRECTORY_TYPE_dtd_type);
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_DATA_ACTIVE), DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type);
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("DTVr"))), DTVR_DATA_VERSION_TYPE_dtd_type);
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("DTV5"))), DTV_DATA_STORE_DOUBLE_TYPE_dtd_type);
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("DTV1"))), nullptr);  // booleans: no record
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("ZZZZ"))), nullptr);

    // The lookup by record and the lookup by kind number must lead to the same table.
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_directory_create_f(int32_t(fourcc("GEOM")));
    const dtd_kind_record_type* kind_record = dttr_data_declaration_kind_table_find_f(record);
    ASSERT_NE(kind_record, nullptr);
    EXPECT_STREQ(kind_record->type_name, "DT_DATA_DIRECTORY_TYPE");
    EXPECT_EQ(kind_record->table, DT_DATA_DIRECTORY_TYPE_dtd_type);
    dt_data_dispose(record);
    EXPECT_EQ(dttr_data_declaration_kind_table_find_f(nullptr), nullptr);
}

TEST(TypeDictionary, DeclarationTableHoldsEveryKindRecordAndTheFirstOfAKindWins)
{
    int count = 0;
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record)
        ++count;
    // The listed kinds, seven stored kinds the list lacked, 'DNTD' and 'EFDI', and the
    // placements of movie channels 1 to 25 ('MCHB' to 'MCHZ').
    EXPECT_EQ(count, 154);

    struct Case {
        int32_t kind;
        const char* type_name;
    };
    const Case cases[] = {
        {DT_DATA_KIND_NULL, "SK_JOINT_GROUP_TYPE"},
        {DT_DATA_KIND_EXPORT_FILE_OPTIONS, "EFO_EXPORT_FILE_OPTIONS_TYPE"},
        {int32_t(fourcc("03PM")), "O3_OBJECT_GEOM_INFO_TYPE"},  // begins with the digit zero
        {int32_t(fourcc("FBWS")), "WS_WINDOW_SAVE_TYPE"},
        {DT_DATA_KIND_WINDOW_SAVE_VIEW, "WS_WINDOW_SAVE_VIEW_3_0_TYPE"},
        {DT_DATA_KIND_SKELETON, "DT_DATA_DIRECTORY_TYPE"},
        // Stored kinds of later modules that the list once lacked.
        {int32_t(fourcc("MCHd")), "DT_DATA_DIRECTORY_TYPE"},
        {int32_t(fourcc("QMOP")), "QM_QUICKTIME_MOVIE_OPTIONS_TYPE"},
        {int32_t(fourcc("SNPC")), "SNP_SNAP_PREFERENCES_TYPE"},
        {int32_t(fourcc("DNTD")), "DNT_DANCE_TIMER_DIRECTORY_TYPE"},
        {int32_t(fourcc("EFDI")), "DT_DATA_DIRECTORY_TYPE"},
        {int32_t(fourcc("MCHZ")), "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE"},
    };
    for (const Case& c : cases) {
        // 44 bytes is the smallest size accepted; the record serves just to carry the kind into
        // the lookup.
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(c.kind, 44, 0, 0);
        const dtd_kind_record_type* kind_record = dttr_data_declaration_kind_table_find_f(record);
        ASSERT_NE(kind_record, nullptr) << c.type_name;
        EXPECT_STREQ(kind_record->type_name, c.type_name);
        dt_data_dispose(record);
    }
    // Kinds that the store does not consult have no record.
    for (int32_t kind : {11, 43}) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(kind, 44, 0, 0);
        EXPECT_EQ(dttr_data_declaration_kind_table_find_f(record), nullptr) << kind;
        dt_data_dispose(record);
    }
}

TEST(TypeDictionary, OwnedTypesGetTheTableTheirModuleHandsOver)
{
    // The two tables have the same contents but different addresses, so the pointer comparisons
    // below show which one was handed over. They are static because the dictionary gives back the
    // very address it received.
    static const dtd_field_entry_type joint_group[] = {
        {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
        {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr}};
    static const dtd_field_entry_type window_save[] = {
        {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
        {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr}};
    // Until the owner hands its table over, the kind has none (only the header converts).
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_NULL), nullptr);
    EXPECT_TRUE(dtd_type_table_register("SK_JOINT_GROUP_TYPE", joint_group));
    EXPECT_TRUE(dtd_type_table_register("WS_WINDOW_SAVE_TYPE", window_save));
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_NULL), joint_group);
    // Every kind record of a type shares its table.
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_WINDOW_SAVE), window_save);
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("FBWS"))), window_save);
    EXPECT_FALSE(dtd_type_table_register("NO_SUCH_TYPE", joint_group));
    // The store's own types keep theirs.
    EXPECT_FALSE(dtd_type_table_register("DT_DATA_DIRECTORY_TYPE", nullptr));
    EXPECT_EQ(dtb_kind_table_find(int32_t(fourcc("DTRD"))), DT_DATA_DIRECTORY_TYPE_dtd_type);
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record) {
        std::string type = record->type_name;
        // A reverse search limited to position 0 tests for a prefix without scanning the rest of
        // the name.
        bool store_type = type.rfind("DT_", 0) == 0 || type.rfind("DTV", 0) == 0 ||
                          type.rfind("DTR_", 0) == 0;
        if (store_type) {
            EXPECT_NE(record->table, nullptr) << type;
        }
    }
    // Tables handed over stay until a reset, so this one keeps them from reaching later tests.
    dt_data_test_reset();
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_NULL), nullptr);
}

// A module's list naming a type that no kind record uses would leave its records
// converting their header only; the whole-list hand-over stops on it instead.
TEST(TypeDictionary, AListNamingAnUnknownTypeStopsTheProgram)
{
    static const dtd_field_entry_type header_only[] = {
        {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
        {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr}};
    const dtd_type_table_entry known[] = {{"WS_WINDOW_SAVE_TYPE", header_only}};
    dtd_type_tables_register(known, 1);
    EXPECT_EQ(dtb_kind_table_find(DT_DATA_KIND_WINDOW_SAVE), header_only);
    // The first entry is valid and the second differs by one letter, so a single bad name is
    // enough to stop the program. The list has no end marker; its length is passed separately.
    const dtd_type_table_entry misnamed[] = {{"WS_WINDOW_SAVE_TYPE", header_only}, {"WS_WINDOW_SAFE_TYPE", header_only}};
    // The call runs in a child process, so the test process survives the stop.
    EXPECT_DEATH(dtd_type_tables_register(misnamed, 2), "no kind record names");
}

TEST(TypeDictionary, ElementKindEnumerationNamesItsValues)
{
    const DTD_TABLE_TYPE& kinds = dtd_enum_tabledt_data_element_kind_type;
    // An assertion, because the lines below index up to item 4.
    ASSERT_EQ(kinds.item_count, 5);
    EXPECT_STREQ(kinds.items[3].name, "DT_ELEMENT_KIND_ORDERED_UNDOABLE");
    EXPECT_STREQ(kinds.items[3].value_name, "DT_FIELD_KIND_ORDERED");
    EXPECT_STREQ(kinds.items[4].value_name, "-100");
    EXPECT_EQ(dtd_enum_tabledt_data_field_kind_type.item_count, 6);
}

} // namespace
