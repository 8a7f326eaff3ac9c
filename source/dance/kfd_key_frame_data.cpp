// Typed per-key data and the byte-order tables of key arrays whose layout depends on
// the record (body angles, typed data).
#include "kfd_key_frame_data.h"

#include <cstring>
#include <vector>

#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "dts_swap.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"

namespace {

// Every key element begins with this header and its values follow directly, so this is also the
// offset at which the partial reads and writes below start.
constexpr int32_t kElementHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
// The smallest fixed part that can hold the typed head. A record with less has no head to read,
// which is why this size is tested before each look at the signature.
constexpr int32_t kKfdFixedSize = int32_t(sizeof(KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT));

// The caller must have checked that the fixed part reaches kKfdFixedSize. The pointer goes into
// the block the handle points to at this moment, so it should not be kept across calls that may
// resize the record.
KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE* kfd_head(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return &reinterpret_cast<KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT*>(*record)->header_info;
}

// Works on plain values and not on a record, so that the same test serves heads in memory and
// heads whose values were just swapped from file order.
bool kfd_head_sound(int32_t fixed_size, int32_t signature, int32_t type, int32_t count,
                    int32_t element_size)
{
    if (fixed_size < kKfdFixedSize || signature != KFD_SIGNATURE) return false;
    const int32_t size = kfd_type_size_get_f(type);
    // The upper limit lets the count fit the 16-bit count of a declaration table entry. It also
    // keeps the product below small: at most 32767 * 8 = 262136 bytes.
    if (size == 0 || count < 1 || count > 0x7fff) return false;
    // An element may be larger than its values need, since odd lengths are padded by one byte; it
    // may not be smaller.
    return kElementHeaderSize + count * size <= element_size;
}

// The caller's values checked against the array's head: 0, or the result code.
int16_t kfd_layout_check(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t type, int32_t count)
{
    // The size test has to come first, because the signature lies in the part whose presence it
    // proves.
    if ((*array)->fixed_size < kKfdFixedSize || kfd_head(array)->signature != KFD_SIGNATURE)
        return KFD_RESULT_OTHER_TYPE;
    // A type without a size is refused even when the head names the same one, as no length could
    // be worked out for it.
    if (kfd_head(array)->element_type != type || kfd_type_size_get_f(type) == 0)
        return KFD_RESULT_OTHER_TYPE;
    if (kfd_head(array)->count != count) return KFD_RESULT_OTHER_COUNT;
    // A head that claims more than its elements hold is damaged: nothing is copied.
    if (!kfd_key_frame_data_head_valid_f(array) || !dt_data_ordered_f(array))
        return KFD_RESULT_FAILED;
    return KFD_RESULT_DONE;
}

// The array for a setter, made when missing, with its layout checked.
int16_t kfd_array_for_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t type,
                          int32_t count, DT_DATA_HEADER_TYPE_STRUCT*** out)
{
    // Tested before the lookup below, so that a bad request never adds an array to the dancer.
    if (!dancer || kfd_type_size_get_f(type) == 0 || count < 1) return KFD_RESULT_FAILED;
    DT_DATA_HEADER_TYPE_STRUCT** array =
        kfd_key_frame_data_hndl_add_if_not_found_f(dancer, kind, type, count);
    if (!array) return KFD_RESULT_FAILED;
    // An array that already exists may hold another type or count. It is refused with its result
    // code and not converted, so the first set for a kind decides the layout for all later ones.
    int16_t check = kfd_layout_check(array, type, count);
    if (check != KFD_RESULT_DONE) return check;
    *out = array;
    return KFD_RESULT_DONE;
}

// The whole payload of one key: the caller's values, zeros behind them.
std::vector<char> kfd_payload(DT_DATA_HEADER_TYPE_STRUCT** array, const void* data,
                              int32_t type, int32_t count)
{
    // The length comes from the array and not from the caller, so the writers always get a full
    // element's worth of bytes. Three chars in an array made here give a payload of 4 bytes, the
    // last one 0. The layout must have been checked before, or the subtraction could go below
    // zero.
    std::vector<char> payload(size_t((*array)->element_size - kElementHeaderSize), 0);
    const size_t length = size_t(count * kfd_type_size_get_f(type));
    // Null data leaves the payload all zeros, so such a set stores a key with the value 0.
    if (data && length <= payload.size()) std::memcpy(payload.data(), data, length);
    return payload;
}

// ---- declaration tables (rewritten by each call) ----

constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Three shorts in a row; the quaternion table below nests this one for its axis.
const dtd_field_entry_type UN_COORD3_dtd_table[] = {
    {1, short_dtd_type, "short", "x", nullptr},
    {1, short_dtd_type, "short", "y", nullptr},
    {1, short_dtd_type, "short", "z", nullptr},
    end_entry,
};
// In all four shorts, w first and then the axis.
const dtd_field_entry_type UQ_QUATERNION_dtd_table[] = {
    {1, short_dtd_type, "short", "w", nullptr},
    {1, UN_COORD3_dtd_table, "UN_COORD3", "axis", nullptr},
    end_entry,
};

// Not const: kfd_table_for writes the number of quaternions into entry 1 before the table is
// handed out. The 0 here only holds the place.
dtd_field_entry_type KY_KEY_FRAME_BODY_ANGLES_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "header", nullptr},
    {0, UQ_QUATERNION_dtd_table, "UQ_QUATERNION", "joint_angles", nullptr},
    end_entry,
};
// Can stay const because it refers to the table above by address, and so sees the count written
// there.
const dtd_field_entry_type KY_KEY_BODY_ANGLES_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KY_KEY_FRAME_BODY_ANGLES_dtd_table, "KY_KEY_FRAME_BODY_ANGLES_TYPE",
     "body_angles", nullptr},
    end_entry,
};

}  // namespace

// All five fields are longs, in the order in which they stand in the head.
const dtd_field_entry_type KFD_HEADER_INFO_dtd_table[] = {
    {1, long_dtd_type, "long", "header_size", nullptr},
    {1, long_dtd_type, "long", "signature", nullptr},
    {1, long_dtd_type, "long", "element_type_count", nullptr},
    {1, long_dtd_type, "long", "element_type", nullptr},
    {1, long_dtd_type, "long", "count", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

namespace {
// Both the count and the type table of entry 0 are replaced for each record by kfd_table_for; char
// and 0 are only what stands there before the first call.
dtd_field_entry_type KFD_KEY_FRAME_ELEMENT_CONTENTS_dtd_table[] = {
    {0, char_dtd_type, "char", "element_contents", nullptr},
    end_entry,
};
// The contents count as 1 here, since the number of values is kept in the nested table.
const dtd_field_entry_type KFD_KEY_FRAME_ELEMENT_dtd_table[] = {
    {1, DT_ELEMENT_HEADER_TYPE_dtd_type, "DT_ELEMENT_HEADER_TYPE", "element_header", nullptr},
    {1, KFD_KEY_FRAME_ELEMENT_CONTENTS_dtd_table, "KFD_KEY_FRAME_ELEMENT_CONTENTS_TYPE",
     "element_contents", nullptr},
    end_entry,
};
// The fixed part, header and head, comes once, followed by the elements of the array.
const dtd_field_entry_type KFD_KEY_FRAME_DATA_HEADER_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, KFD_HEADER_INFO_dtd_table, "KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE", "header_info", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, KFD_KEY_FRAME_ELEMENT_dtd_table, "KFD_KEY_FRAME_ELEMENT_TYPE",
     "the_element", nullptr},
    end_entry,
};

// The layout fields of a record, as they stand in memory or swapped from file order.
struct kfd_layout {
    // A record without a head keeps signature 0, type -1 and count 0. Type -1 has no size, so
    // kfd_head_sound turns such a record down.
    int32_t kind, fixed_size, element_size, signature, type, count;
    int16_t element_kind;
};

// Copies the fields out and swaps the copies when the record still stands in file order; the
// record itself is not changed.
kfd_layout kfd_layout_read(DT_DATA_HEADER_TYPE_STRUCT** record, bool file_order)
{
    const DT_DATA_HEADER_TYPE_STRUCT* h = *record;
    auto swap32 = [file_order](int32_t v) { return file_order ? dtb_swap_bytes(v) : v; };
    auto swap16 = [file_order](int16_t v) { return file_order ? dtb_swap_bytes(v) : v; };
    kfd_layout layout{swap32(h->kind), swap32(h->fixed_size), swap32(h->element_size), 0, -1, 0,
                      swap16(h->element_kind)};
    // The fixed size is compared after swapping, while data_header_size can be tested as it stands
    // because zero is the same in either byte order. Only then is the head read.
    if (layout.fixed_size >= kKfdFixedSize && h->data_header_size != 0) {
        const KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE* head = kfd_head(record);
        layout.signature = swap32(head->signature);
        layout.type = swap32(head->element_type);
        layout.count = swap32(head->count);
    }
    return layout;
}

// Picks the table and fills in its variable entries. The tables are shared, so a result holds only
// until the next call for a record of the same sort; it must be used before another is asked for.
// Null means that no table fits the record.
const dtd_field_entry_type* kfd_table_for(const kfd_layout& layout)
{
    if (layout.kind == DT_DATA_KIND_KEY_BODY_ANGLES) {
        // A size below the header's would make the subtraction that follows negative.
        if (layout.element_size < kElementHeaderSize) return nullptr;
        // The joints are counted from the element size, as body angles have no head that states
        // it. With quaternions of 8 bytes, 160 bytes behind the header give 20. A remainder is
        // dropped by the division.
        KY_KEY_FRAME_BODY_ANGLES_dtd_table[1].count =
            int16_t((layout.element_size - kElementHeaderSize) / int32_t(sizeof(UQ_QUATERNION)));
        return KY_KEY_BODY_ANGLES_dtd_table;
    }
    // A head that claims more values than an element holds would convert bytes that
    // belong to the next element: such a record gets its header converted only.
    if (!kfd_head_sound(layout.fixed_size, layout.signature, layout.type, layout.count,
                        layout.element_size))
        return nullptr;
    // The cast loses nothing, because kfd_head_sound has limited the count to 0x7fff.
    KFD_KEY_FRAME_ELEMENT_CONTENTS_dtd_table[0].count = int16_t(layout.count);
    // Swapping depends on the width of one value, so the table of the head's type is put in here.
    KFD_KEY_FRAME_ELEMENT_CONTENTS_dtd_table[0].table = dtv_type_declaration_table_get_f(layout.type);
    return KFD_KEY_FRAME_DATA_HEADER_dtd_table;
}

} // namespace

// Bytes of one value of a type. 0 stands for an unknown type, and the callers use it as their test
// for one.
int32_t kfd_type_size_get_f(int32_t type)
{
    static const int32_t sizes[] = {1, 1, 2, 4, 4, 8};
    return type >= 0 && type <= 5 ? sizes[type] : 0;
}

// Rounds the values up to an even length: 3 values of one byte take 3 + 1 = 4 bytes behind the
// header, 2 values of two bytes take 4 + 0. An unknown type gives the header's size alone, so
// callers check the type first.
int32_t kfd_element_size_get_f(int32_t type, int32_t count)
{
    const int32_t bytes = count * kfd_type_size_get_f(type);
    return kElementHeaderSize + bytes + (bytes & 1);
}

// Judges a record that is already in memory order. The fixed size is tested here before the head
// is touched, although kfd_head_sound tests it again among the values.
bool kfd_key_frame_data_head_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record || (*record)->fixed_size < kKfdFixedSize) return false;
    const KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE* head = kfd_head(record);
    return kfd_head_sound((*record)->fixed_size, head->signature, head->element_type, head->count,
                          (*record)->element_size);
}

KFD_KEY_FRAME_DATA_HEADER_TYPE** kfd_key_frame_data_hndl_add_if_not_found_f(
    DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t type, int32_t count)
{
    if (!dancer) return nullptr;
    // An array that is found is returned whatever its type and count are; the setters compare them
    // afterwards with kfd_layout_check.
    if (DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_field_hndl_get_f(dancer, kind)) return found;
    // Needed only for making an array: without a type size and a count the element size would be
    // meaningless.
    if (kfd_type_size_get_f(type) == 0 || count < 1) return nullptr;
    // The element size is fixed here from type and count, and the head written below has to state
    // the same two values or the later checks would refuse the array.
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_add_without_template_f(
        dancer, -1, kind, kKfdFixedSize, kfd_element_size_get_f(type, count),
        DT_ELEMENT_KIND_ORDERED_UNDOABLE);
    if (!array) return nullptr;
    *kfd_head(array) = {int32_t(sizeof(KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE)), KFD_SIGNATURE, 1, type,
                        count};
    return array;
}

// Sets a key through the undoable replace, which gets the caller's stamp. The array is made when
// missing.
int16_t kfd_key_frame_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, const void* data, int32_t type, int32_t count,
                                 int32_t stamp)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = nullptr;
    // Relies on the done code being 0: any other result is passed straight back to the caller.
    if (int16_t result = kfd_array_for_set(dancer, kind, type, count, &array)) return result;
    std::vector<char> payload = kfd_payload(array, data, type, count);
    // No length is passed, so the payload must cover the whole element behind its header, which
    // kfd_payload sees to. A result other than 0 is a failure.
    if (dt_data_undoable_element_replace_data_e(array, stamp, payload.data(), frame))
        return KFD_RESULT_FAILED;
    return KFD_RESULT_DONE;
}

// The same preparation as the undoable setter, but the values go in through the key frame call and
// no stamp is taken.
int16_t kfd_key_frame_data_set_without_undo_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                              int32_t frame, const void* data, int32_t type,
                                              int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = nullptr;
    if (int16_t result = kfd_array_for_set(dancer, kind, type, count, &array)) return result;
    std::vector<char> payload = kfd_payload(array, data, type, count);
    if (ky_key_frame_key_values_set_f(array, frame, payload.data(), int32_t(payload.size())) < 0)
        return KFD_RESULT_FAILED;
    return KFD_RESULT_DONE;
}

// Overwrites the values of a key that is already there and never adds one. The array is still made
// when missing, so the call can answer KFD_RESULT_NO_KEY after adding an empty array.
int16_t kfd_key_frame_existing_data_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                          int32_t frame, const void* data, int32_t type,
                                          int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = nullptr;
    if (int16_t result = kfd_array_for_set(dancer, kind, type, count, &array)) return result;
    const int32_t index = dt_data_element_index_equal_get_f(array, frame);
    if (index < 0) return KFD_RESULT_NO_KEY;
    std::vector<char> payload = kfd_payload(array, data, type, count);
    // Writing starts behind the element header, so the key's own header stays as it was.
    if (!dt_data_element_set_partial_f(array, payload.data(), index, int16_t(payload.size()),
                                       int16_t(kElementHeaderSize)))
        return KFD_RESULT_FAILED;
    return KFD_RESULT_DONE;
}

// Reads only: a missing array and a missing key have separate results, and nothing is made. The
// buffer must have room for count values of the type; it is not written when a check before the
// copy fails.
int16_t kfd_key_frame_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, void* data, int32_t type, int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    if (!array) return KFD_RESULT_NO_ARRAY;
    if (int16_t check = kfd_layout_check(array, type, count)) return check;
    // Only a key exactly at the frame counts; the key before it is not used instead.
    const int32_t index = dt_data_element_index_equal_get_f(array, frame);
    if (index < 0) return KFD_RESULT_NO_KEY;
    // The length follows the caller's count and not the element size, so a padding byte is never
    // written past the end of the buffer.
    const int32_t length = count * kfd_type_size_get_f(type);
    if (!dt_data_element_get_partial_f(array, data, index, int16_t(length),
                                       int16_t(kElementHeaderSize)))
        return KFD_RESULT_FAILED;
    return KFD_RESULT_DONE;
}

// This and the four setters after it pass the address of their own parameter with a count of 1.
// The type constant has to match the parameter's size, since that many bytes are copied from it.
int16_t kfd_key_frame_char_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t stamp, char value)
{
    return kfd_key_frame_data_set_f(dancer, kind, frame, &value, DTV_TYPE_CHAR, 1, stamp);
}
int16_t kfd_key_frame_short_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int32_t stamp, int16_t value)
{
    return kfd_key_frame_data_set_f(dancer, kind, frame, &value, DTV_TYPE_SHORT, 1, stamp);
}
int16_t kfd_key_frame_long_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t stamp, int32_t value)
{
    return kfd_key_frame_data_set_f(dancer, kind, frame, &value, DTV_TYPE_LONG, 1, stamp);
}
int16_t kfd_key_frame_float_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int32_t stamp, float value)
{
    return kfd_key_frame_data_set_f(dancer, kind, frame, &value, DTV_TYPE_FLOAT, 1, stamp);
}
int16_t kfd_key_frame_double_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                   int32_t frame, int32_t stamp, double value)
{
    return kfd_key_frame_data_set_f(dancer, kind, frame, &value, DTV_TYPE_DOUBLE, 1, stamp);
}

namespace {
// The type is given twice, as T and as a number, and the two must agree in size because the getter
// writes that many bytes into out.
template <typename T>
T kfd_typed_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame, T value,
                int32_t type)
{
    T out;
    // The variable out has no value until the read succeeds, so it is used only then. Every other
    // result gives the caller's fallback: with no key at the frame and a fallback of 7, the answer
    // is 7.
    return kfd_key_frame_data_get_f(dancer, kind, frame, &out, type, 1) == KFD_RESULT_DONE ? out
                                                                                           : value;
}
} // namespace

char kfd_key_frame_char_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame,
                              char value)
{
    // T follows from the type of the fallback value, so changing that parameter's type would also
    // change the size of the buffer read into.
    return kfd_typed_get(dancer, kind, frame, value, DTV_TYPE_CHAR);
}
int16_t kfd_key_frame_short_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, int16_t value)
{
    return kfd_typed_get(dancer, kind, frame, value, DTV_TYPE_SHORT);
}
int32_t kfd_key_frame_long_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                 int32_t frame, int32_t value)
{
    return kfd_typed_get(dancer, kind, frame, value, DTV_TYPE_LONG);
}
float kfd_key_frame_float_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                int32_t frame, float value)
{
    return kfd_typed_get(dancer, kind, frame, value, DTV_TYPE_FLOAT);
}
double kfd_key_frame_double_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind,
                                  int32_t frame, double value)
{
    return kfd_typed_get(dancer, kind, frame, value, DTV_TYPE_DOUBLE);
}

// For a record about to be written: its fields are still in memory order and are read as they
// stand.
const dtd_field_entry_type* kfd_key_frame_data_write_declaration_table_create_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    return kfd_table_for(kfd_layout_read(record, false));
}

// For a record just read: its fields are still in file order, so they are swapped before they are
// judged. Using the other call here would see a wrong signature and sizes.
const dtd_field_entry_type* kfd_key_frame_data_read_declaration_table_create_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    return kfd_table_for(kfd_layout_read(record, true));
}

// Nothing to free, as the tables are static and are reused by the next call.
void kfd_key_frame_data_declaration_table_dispose(const dtd_field_entry_type*) {}

// Removes the key arrays of a dancer whose sizes do not fit their kind, reports each one, and
// returns how many went. A null handle or a record that is not a directory gives 0.
int32_t kfd_key_frame_arrays_validate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer || !dt_data_is_directory_f(dancer)) return 0;
    int32_t removed = 0;
    // Runs from the last child to the first, so a deletion moves only children that have been
    // looked at already.
    for (int32_t i = dt_data_element_count_get_f(dancer) - 1; i >= 0; --i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (!child) continue;
        // Kind and size are copied out, as the report and the tests below need them independently
        // of the child's block.
        const int32_t kind = (*child)->kind;
        const int32_t element_size = (*child)->element_size;
        // A child that matches none of the branches below stays sound and is kept.
        bool sound = true;
        if (kind == DT_DATA_KIND_KEY_BODY_ANGLES) {
            // The element must hold a whole number of quaternions behind its header; this is the
            // remainder that the table's count would silently drop.
            sound = element_size >= kElementHeaderSize &&
                    (element_size - kElementHeaderSize) % int32_t(sizeof(UQ_QUATERNION)) == 0;
        } else if (int32_t expected = ky_key_kind_element_size_get_f(kind)) {
            // Kinds with a known element size must match it exactly. An expected size of 0 means
            // the kind has none, and the record goes on to the test for a typed head.
            sound = element_size == expected;
            if (sound && (kind == KY_DATA_KIND_LOCATIONS || kind == KY_DATA_KIND_HEIGHTS))
                sound = (*child)->fixed_size >= int32_t(sizeof(KY_KEY_FLOAT_ARRAY_FIXED));
        } else if ((*child)->fixed_size >= kKfdFixedSize &&
                   kfd_head(child)->signature == KFD_SIGNATURE) {
            sound = kfd_key_frame_data_head_valid_f(child);
        }
        if (sound) continue;
        // The kind is spelled as four characters, highest byte first: 0x4A415441 gives JATA. The
        // fifth entry ends the string.
        char code[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
        // Damaged data can hold any bytes, so those outside printable ASCII show as a question
        // mark. A zero is left alone and ends the text early.
        for (char& c : code)
            if (c != 0 && (c < 32 || c > 126)) c = '?';
        em_error_report_with_string(
            "The key data of kind %ld ('%s') of a dancer is damaged and was left out",
            long(kind), code);
        // Done after the report, and with the handle rather than the index.
        dt_data_element_data_hndl_delete(dancer, child);
        ++removed;
    }
    return removed;
}
