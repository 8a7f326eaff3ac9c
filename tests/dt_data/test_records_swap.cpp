// Byte order by the type dictionary: the conversion walk, the choice of a record's
// table (declaration, key-frame hook, header), and the field walk that shows records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dtd_dictionary.h"
#include "dts_swap.h"
#include "em_error_mgr.h"
#include "dth_data_hooks.h"
#include "records_test_util.h"

namespace {

// Closes a field table. A table carries no length, so a walk finds its end only by this count.
constexpr dtd_field_entry_type kEnd = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Key-frame table of the tests: short heights (kind 14) are an element header and a short.
const dtd_field_entry_type short_height_element[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {1, short_dtd_type, "short", "height", nullptr},
    kEnd,
};
// The header comes once, then the element table is repeated over the array. An element is 18 bytes
// long: 16 of element header, then the short height at offset 16.
const dtd_field_entry_type short_heights_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, short_height_element, "KY_SHORT_HEIGHT_TYPE", "keys", nullptr},
    kEnd,
};

// Tables handed out by the two hooks below and tables handed back. The counts have to agree after
// a conversion.
int g_tables_given = 0;
int g_tables_back = 0;
// The kind the read hook saw last, in machine order; it is noted before the hook decides whether
// it has a table.
int32_t g_read_hook_kind = 0;

// Called before the record is converted, so the kind can be compared as it stands. A null result
// means that the hook has no table for this kind.
const dtd_field_entry_type* write_table(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if ((*record)->kind != DT_DATA_KIND_KEY_SHORT_HEIGHTS) return nullptr;
    ++g_tables_given;
    return short_heights_table;
}

const dtd_field_entry_type* read_table(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The record is still big-endian here.
    g_read_hook_kind = dtb_swap_bytes((*record)->kind);
    if (g_read_hook_kind != DT_DATA_KIND_KEY_SHORT_HEIGHTS) return nullptr;
    ++g_tables_given;
    return short_heights_table;
}

// The table handed out is a constant, so there is nothing to free and only the return is counted.
void table_back(const dtd_field_entry_type*)
{
    ++g_tables_back;
}

// Resets the counters before each test. They are globals because the hooks are plain functions
// with no argument through which a test could pass its own state.
class ByteOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_tables_given = g_tables_back = 0;
        g_read_hook_kind = 0;
    }
    void install_key_frame_hooks()
    {
        dth_hooks.key_frame_write_table_create = write_table;
        dth_hooks.key_frame_read_table_create = read_table;
        dth_hooks.key_frame_table_dispose = table_back;
    }
};

uint32_t big32_at(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    // Puts the most significant byte first whatever the machine's order: the bytes 0, 0, 0, 10
    // give 10. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
    // bytes already collected.
    for (int i = 0; i < 4; ++i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

DT_DATA_HEADER_TYPE_STRUCT** active_array(const std::vector<std::pair<int32_t, char>>& items)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, 0, 0);
    for (auto [kind, active] : items) {
        // Six bytes per element: the kind in bytes 0 to 3, the boolean in byte 4 and a padding
        // byte that stays zero. Copying with memcpy avoids any demand on alignment.
        char element[6] = {};
        std::memcpy(element, &kind, 4);
        element[4] = active;
        dt_data_elements_insert_e(record, element, -1, 1);
    }
    return record;
}

} // namespace

TEST_F(ByteOrder, SingleValuesReverseTheirBytes)
{
    EXPECT_EQ(dtb_swap_bytes(int32_t(0x01020304)), int32_t(0x04030201));
    EXPECT_EQ(dtb_swap_bytes(int16_t(0x0102)), int16_t(0x0201));
    // -2 is 0xfffe, so the result is 0xfeff, or -257: the sign bit moves with its byte and is not
    // kept apart.
    EXPECT_EQ(dtb_swap_bytes(int16_t(-2)), int16_t(0xfeff));
}

TEST_F(ByteOrder, ActiveArrayReversesEachKindAndLeavesTheBooleans)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        active_array({{int32_t(fourcc("SKEL")), 1}, {2, 0}, {0x01020304, 1}});
    std::vector<char> before = record_bytes(record);
    ASSERT_EQ(dtb_data_byte_swap_write(record), 1);
    std::vector<char> after = record_bytes(record);
    // Elements start behind the 84-byte header, 6 bytes apart. The kinds are therefore at 84, 90
    // and 96 and the booleans at 88, 94 and 100.
    EXPECT_EQ(big32_at(after, 84), fourcc("SKEL"));
    EXPECT_EQ(big32_at(after, 90), 2u);
    EXPECT_EQ(big32_at(after, 96), 0x01020304u);
    EXPECT_EQ(after[88], 1);
    EXPECT_EQ(after[94], 0);
    EXPECT_EQ(after[100], 1);
    // The long at offset 12 holds the record's size, here 84 + 3 * 6 = 102.
    EXPECT_EQ(big32_at(after, 12), uint32_t(before.size()));  // the header too
    // And back: the record is as it was, its element kind in the stored (negated) form.
    ASSERT_EQ(dtb_data_byte_swap_read(record), 1);
    // Writing stores the element kind negated, and reading turns only its bytes. The test puts the
    // positive value back by hand before it compares the whole record.
    EXPECT_EQ((*record)->element_kind, -DT_ELEMENT_KIND_GENERIC);
    (*record)->element_kind = DT_ELEMENT_KIND_GENERIC;
    EXPECT_EQ(record_bytes(record), before);
    dt_data_dispose(record);
}

TEST_F(ByteOrder, AlignmentCountsFromTheRecordsStart)
{
    // A char followed by a long: the long starts at the next even offset.
    const dtd_field_entry_type table[] = {
        {1, char_dtd_type, "char", "flag", nullptr},
        {1, long_dtd_type, "long", "value", nullptr},
        kEnd,
    };
    // The char ends at offset 1 and the long begins at 2. The '?' lies in the gap and must come
    // out unchanged.
    alignas(4) char bytes[6] = {'x', '?', 1, 2, 3, 4};
    // Source and target are the same buffer, so this also covers conversion in place.
    EXPECT_EQ(dtb_swap_bytes_using_table(bytes, bytes, table, 1, 6), 1);
    EXPECT_EQ(std::string(bytes, 6), std::string("x?\4\3\2\1", 6));
}

TEST_F(ByteOrder, ReferencesAndSlotsAreNeverConverted)
{
    const dtd_field_entry_type table[] = {
        {1, ptr_dtd_type, "ptr", "address", nullptr},
        {1, hndl_dtd_type, "hndl", "handle", nullptr},
        {1, long_dtd_type, "long", "value", nullptr},
        kEnd,
    };
    // An address and a handle take four bytes each in a record, so the long begins at offset 8.
    // The first eight bytes are stepped over and only 9 to 12 are reversed.
    alignas(4) char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    dtb_swap_bytes_using_table(bytes, bytes, table, 1, 12);
    // The escapes are octal: \10 is 8, and \14\13\12\11 are 12, 11, 10 and 9.
    EXPECT_EQ(std::string(bytes, 12), std::string("\1\2\3\4\5\6\7\10\14\13\12\11", 12));

    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = dt_data_directory_create_f(0);
    dt_data_element_add_without_template_f(directory, -1, 1, 84, 0, 0);
    std::vector<char> original = record_bytes(directory);
    // All bytes behind the header belong to the directory's slot, which means something only in
    // this process's memory and so has no byte order to convert.
    std::vector<char> slot(original.begin() + 84, original.end());
    dtb_data_byte_swap_write(directory);
    std::vector<char> converted = record_bytes(directory);
    EXPECT_EQ(std::vector<char>(converted.begin() + 84, converted.end()), slot);
    // The header was converted along with the rest, so it is turned back, and its element kind
    // restored, before the record is disposed.
    dtb_data_byte_swap_read(directory);
    (*directory)->element_kind = DT_ELEMENT_KIND_DATA_HNDL;
    dt_data_dispose(directory);
}

TEST_F(ByteOrder, ALimitInsideAValueEndsTheConversion)
{
    const dtd_field_entry_type table[] = {
        {3, long_dtd_type, "long", "values", nullptr},
        kEnd,
    };
    alignas(4) char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    char* source = bytes;
    char* target = bytes;
    // This lower call moves its own source and target pointers and takes the limit as an address.
    // The first long fits into bytes 0 to 3; the second would reach from 4 to 7, past the limit at
    // 6, so the walk stops there and returns 0 with bytes 4 to 11 untouched.
    EXPECT_EQ(swap_bytes(&source, &target, table, 1, bytes + 6), 0);
    EXPECT_EQ(std::string(bytes, 12), std::string("\4\3\2\1\5\6\7\10\11\12\13\14", 12));
}

TEST_F(ByteOrder, KindWithoutTableHasOnlyItsHeaderConverted)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(int32_t(fourcc("QMOP")), 116, 0, 0);
    char* bytes = reinterpret_cast<char*>(*record);
    // Each byte holds its own offset, so a reversal anywhere in the fixed data would show.
    for (int i = 84; i < 116; ++i) bytes[i] = char(i);
    std::vector<char> before = record_bytes(record);
    EXPECT_EQ(dtb_data_byte_swap_write(record), 1);
    std::vector<char> after = record_bytes(record);
    // The kind lies at offset 24 of the header, and the header is converted even when the rest of
    // the record has no table.
    EXPECT_EQ(big32_at(after, 24), fourcc("QMOP"));
    EXPECT_EQ(std::vector<char>(after.begin() + 84, after.end()),
              std::vector<char>(before.begin() + 84, before.end()));
    dtb_data_byte_swap_read(record);
    (*record)->element_kind = 0;
    EXPECT_EQ(record_bytes(record), before);
    dt_data_dispose(record);
}

TEST_F(ByteOrder, MovieCompressionSettingsAreStoredFieldByFieldBigEndian)
{
    // 'QMCp': ten fields of the compression block (a short depth among longs, no
    // padding), then the rate computed when the user last typed one.
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(int32_t(fourcc("QMCp")), 126, 0, 0);
    char* bytes = reinterpret_cast<char*>(*record);
    // Five longs fill bytes 84 to 103, and the short depth follows at 104.
    const int32_t longs_before_depth[] = {1, int32_t(fourcc("avc1")), 0, 512, 0};
    std::memcpy(bytes + 84, longs_before_depth, sizeof longs_before_depth);
    const int16_t depth = 24;
    std::memcpy(bytes + 104, &depth, 2);
    const int32_t longs_after_depth[] = {0x001E0000, 15, 0, 0, 0x00180000};
    // The longs go on at 106, directly behind the short and not at a multiple of four. Five of
    // them end at 126, the record's size; a rounded-up start would shift all the later fields.
    std::memcpy(bytes + 106, longs_after_depth, sizeof longs_after_depth);
    std::vector<char> before = record_bytes(record);
    ASSERT_EQ(dtb_data_byte_swap_write(record), 1);
    std::vector<char> after = record_bytes(record);
    EXPECT_EQ(big32_at(after, 84), 1u);
    EXPECT_EQ(big32_at(after, 88), fourcc("avc1"));
    EXPECT_EQ(big32_at(after, 96), 512u);
    // 24 is 0x0018, so the zero byte comes first.
    EXPECT_EQ(uint8_t(after[104]), 0);
    EXPECT_EQ(uint8_t(after[105]), 24);
    EXPECT_EQ(big32_at(after, 106), 0x001E0000u);
    EXPECT_EQ(big32_at(after, 110), 15u);
    EXPECT_EQ(big32_at(after, 122), 0x00180000u);
    ASSERT_EQ(dtb_data_byte_swap_read(record), 1);
    (*record)->element_kind = 0;
    EXPECT_EQ(record_bytes(record), before);
    dt_data_dispose(record);
}

TEST_F(ByteOrder, KeyFrameHooksGiveTheTableOfKindsWithoutDeclaration)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_KEY_SHORT_HEIGHTS, 0, 0);
    char element[18] = {};
    int32_t id = 10;
    // Two different bytes, so that the order of the height can be seen in the result.
    int16_t height = 0x0102;
    std::memcpy(element, &id, 4);
    std::memcpy(element + 16, &height, 2);
    dt_data_elements_insert_e(record, element, -1, 1);
    std::vector<char> before = record_bytes(record);

    // Without the hooks the elements stay in machine order.
    dtb_data_byte_swap_write(record);
    std::vector<char> header_only = record_bytes(record);
    EXPECT_EQ(std::vector<char>(header_only.begin() + 84, header_only.end()),
              std::vector<char>(before.begin() + 84, before.end()));
    // The header has to be back in machine order before the second round; the elements were never
    // changed.
    dtb_data_byte_swap_read(record);
    (*record)->element_kind = DT_ELEMENT_KIND_ORDERED_UNDOABLE;

    install_key_frame_hooks();
    dtb_data_byte_swap_write(record);
    std::vector<char> converted = record_bytes(record);
    EXPECT_EQ(big32_at(converted, 84), 10u);
    // The height is at 84 + 16 = 100, now with its high byte first.
    EXPECT_EQ(uint8_t(converted[100]), 0x01);
    EXPECT_EQ(uint8_t(converted[101]), 0x02);
    dtb_data_byte_swap_read(record);
    // The hook gets the record before its header is converted and has to turn the kind itself;
    // without that it would not recognise the kind and would give no table.
    EXPECT_EQ(g_read_hook_kind, DT_DATA_KIND_KEY_SHORT_HEIGHTS);
    (*record)->element_kind = DT_ELEMENT_KIND_ORDERED_UNDOABLE;
    EXPECT_EQ(record_bytes(record), before);
    // One table for writing and one for reading. The round before the hooks were installed adds
    // nothing to the count.
    EXPECT_EQ(g_tables_given, 2);
    EXPECT_EQ(g_tables_back, 2);
    dt_data_dispose(record);
}

TEST_F(ByteOrder, AnElementTableLongerThanItsElementStaysInsideEachElement)
{
    // Two 12-byte elements described as four floats each (as a zero orientation kept in
    // a 12-byte array would be): each element converts its own three floats only.
    const dtd_field_entry_type quaternion[] = {{4, float_dtd_type, "float", "wxyz", nullptr}, kEnd};
    const dtd_field_entry_type table[] = {
        {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
        {DTD_COUNT_ELEMENT_ARRAY, quaternion, "quaternion", "values", nullptr},
        kEnd,
    };
    // The spelling of this name has to stay as it is, because the kind 'SKJZ' finds the table
    // under it.
    ASSERT_TRUE(dtd_type_table_register("SKJ_DATA_KIND_ZERO_ORIENATION_TYPE", table));
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        int32_t(fourcc("SKJZ")), DT_DATA_HEADER_SIZE, 12, DT_ELEMENT_KIND_GENERIC);
    char elements[24];
    for (int i = 0; i < 24; ++i) elements[i] = char(i);
    dt_data_elements_insert_e(record, elements, -1, 2);
    // The table asks for 16 bytes but an element has 12. Without a limit at the element's end, the
    // fourth float of element 0 would reverse bytes 12 to 15, and element 1 would reverse them
    // again, leaving them in machine order.
    dtb_data_byte_swap_write(record);
    std::vector<char> after = record_bytes(record);
    // Octal again: \13\12\11\10 are 11, 10, 9 and 8, the last float of the first element.
    std::string expected = std::string("\3\2\1\0\7\6\5\4\13\12\11\10\17\16\15\14\23\22\21\20\27\26\25\24", 24);
    EXPECT_EQ(std::string(after.begin() + 84, after.end()), expected);
    dtb_data_byte_swap_read(record);
    dt_data_dispose(record);
}

TEST_F(ByteOrder, StoredElementKindsSettleForOlderImages)
{
    struct Case {
        // The value found in the image; the next two fields are what else the decision may depend
        // on, and the last is the result expected.
        int16_t stored;
        int32_t kind;
        int32_t element_size;
        int16_t settled;
    };
    // A negative value only loses its sign, -2 becoming 2. A positive 1 is decided by the element
    // size: 4 bytes make it a directory, 6 bytes leave it generic. The last two cases show that a
    // kind whose template is ordered gives 3 whatever was stored.
    const Case cases[] = {
        {-2, 0, 4, 2},                                  // this writer's directory
        {-1, 0, 6, 1},                                  // this writer's generic array
        {2, 0, 4, 2},                                   // an older writer's directory
        {1, 0, 4, 2},                                   // 4-byte elements of an older writer
        {1, 0, 6, 1},
        {0, 0, 0, 0},
        {-1, DT_DATA_KIND_KEY_SHORT_HEIGHTS, 18, 3},    // the kind's template is ordered
        {1, DT_DATA_KIND_KEY_BODY_ANGLES, 24, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dtb_stored_element_kind_settle(c.stored, c.kind, c.element_size), c.settled)
            << "stored " << c.stored << " kind " << c.kind;
}

namespace {

// Notes every call of a field walk.
class Recorder : public dttr_data_traverse_using_table_class {
public:
    int node_do_f(const dtd_field_entry_type* entry, char* value, int32_t index) override
    {
        // Starts empty, so a field for which no text is made is still noted, with nothing after
        // the equals sign.
        char text[64] = "";
        field_value_string_get_f(entry, value, text, sizeof text);
        // An entry may lack a field name, and a std::string must not be built from a null pointer.
        calls.push_back(std::string(entry->field_name ? entry->field_name : "?") + "[" +
                        std::to_string(index) + "]=" + text);
        // The walk goes on after a result of 1.
        return 1;
    }
    int element_begin_f(const dtd_field_entry_type*, char*, int32_t index) override
    {
        calls.push_back("element " + std::to_string(index));
        return 1;
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(ByteOrder, FieldWalkSeesEachFieldOnceAndRepeatedNumbersByIndex)
{
    const dtd_field_entry_type table[] = {
        {6, char_dtd_type, "char", "name", nullptr},
        {1, boolean_dtd_type, "boolean", "shown", nullptr},
        {3, short_dtd_type, "short", "sizes", nullptr},
        {1, long_dtd_type, "long", "code", nullptr},
        {1, short_dtd_type, "short", "element_kind", &dtd_enum_tabledt_data_field_kind_type},
        kEnd,
    };
    // The name takes bytes 0 to 5 and the boolean byte 6; byte 7 is padding. The shorts 7, 8 and 9
    // start at 8, low byte first, the code at 14 and the element kind at 18, which makes 20 bytes.
    alignas(4) char data[20] = {'w', 'a', 'l', 'k', 0, 0, 1, 0, 7, 0, 8, 0, 9, 0};
    int32_t code = int32_t(fourcc("DAN2"));
    std::memcpy(data + 14, &code, 4);
    int16_t kind = 2;
    std::memcpy(data + 18, &kind, 2);
    Recorder recorder;
    EXPECT_EQ(dttr_data_traverse_ptr_using_table(data, table, 1, 20, &recorder), 1);
    // The six chars arrive as one text in one call, while the shorts get a call each, named after
    // the field at index 0 and after the type from index 1 on. The long is shown as a number and
    // also as its four letters: 1145130546 is 0x44414E32, "DAN2".
    const std::vector<std::string> expected = {
        "name[0]=walk",  "shown[0]=TRUE", "sizes[0]=7",
        "short[1]=8",    "short[2]=9",    "code[0]=1145130546, DAN2",
        "element_kind[0]=DT_FIELD_KIND_DATA_HNDL, 2",
    };
    EXPECT_EQ(recorder.calls, expected);
    // Back at zero, so the walk has left as many levels as it entered.
    EXPECT_EQ(recorder.depth, 0);
}

TEST_F(ByteOrder, ShallowWalkShowsTheHeaderAndEveryElement)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = active_array({{5, 1}, {6, 0}});
    Recorder recorder;
    EXPECT_EQ(dttr_data_traverse_shallow_using_table_f(record, &recorder), 1);
    auto has = [&](const std::string& call) {
        return std::find(recorder.calls.begin(), recorder.calls.end(), call) != recorder.calls.end();
    };
    // Kind 19 has no printable letters in its four bytes, so dots stand in for them.
    EXPECT_TRUE(has("kind[0]=19, ...."));
    EXPECT_TRUE(has("element 0"));
    EXPECT_TRUE(has("element 1"));
    EXPECT_TRUE(has("active[1]=FALSE"));
    // The boolean of the last element ends the walk: neither its padding byte nor anything behind
    // the array is reported.
    EXPECT_EQ(recorder.calls.back(), "active[1]=FALSE");
    dt_data_dispose(record);
}

TEST_F(ByteOrder, ValueTextsOfEnumerationsOutsideTheirItemsAreNumbers)
{
    char out[256];  // the size a constant's name may take
    EXPECT_EQ(dttr_enum_string_get_f(&dtd_enum_tabledt_ref_kind_type, 1, out), out);
    EXPECT_STREQ(out, "DT_REF_KIND_STORE_REFERENCES_ON_DISK");
    // The enumeration has no item for 2. This call then gives null, while the field call below
    // falls back to the number, as it does for 7.
    EXPECT_EQ(dttr_enum_string_get_f(&dtd_enum_tabledt_ref_kind_type, 2, out), nullptr);
    const dtd_field_entry_type entry = {1, short_dtd_type, "short", "kind",
                                        &dtd_enum_tabledt_ref_kind_type};
    int16_t value = 7;
    EXPECT_STREQ(dttr_field_value_string_get_f(&entry, reinterpret_cast<char*>(&value), out,
                                               sizeof out, 0),
                 "7");
    // A structure has no text of its own.
    const dtd_field_entry_type structure = {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE",
                                            "selection", nullptr};
    char bytes[16] = {};
    EXPECT_EQ(dttr_field_value_string_get_f(&structure, bytes, out, sizeof out, 0), nullptr);
    // The buffer still held "7" from the call above, so a null result also has to empty it.
    EXPECT_STREQ(out, "");
}
