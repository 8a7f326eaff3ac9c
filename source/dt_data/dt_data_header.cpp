// The record header: field accessors, nested locking, holds, the validity tests and the
// diagnostic dump.
#include <cstring>

#include "dt_data_internal.h"
#include "em_error_mgr.h"

namespace {

// Deeper trees than this are taken as cycles by the walks that check or dump a tree.
constexpr int kMaxTreeDepth = 1000;

// The limits that keep an element id and its stamps sane in an ordered record.
constexpr int32_t kMaxElementId = 100000;
// A stamp may run ahead of the record's last action by this much: with a last action stamp of 50,
// element stamps up to 1050 pass.
constexpr int32_t kMaxStampLead = 1000;

} // namespace

void dt_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

int32_t dt_data_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->kind;
}

void dt_data_kind_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind)
{
    dt_live(record)->kind = kind;
}

int32_t dt_data_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->id;
}

void dt_data_id_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id)
{
    dt_live(record)->id = id;
}

int16_t dt_data_element_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->element_kind;
}

int32_t dt_data_element_size_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->element_size;
}

void dt_data_element_size_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t size)
{
    // No bytes move, but every element after the first gets a new offset. Three 12-byte elements
    // behind 84 fixed bytes fill 120; at 16 bytes they would need 132, and validation fails until
    // the block is resized.
    dt_live(record)->element_size = size;
}

int32_t dt_data_element_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // A null record counts as empty, so a loop over its elements simply does not run.
    return record ? (*record)->element_count : 0;
}

unsigned char dt_data_memory_only_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->memory_only;
}

void dt_data_memory_only_set(DT_DATA_HEADER_TYPE_STRUCT** record, unsigned char flag)
{
    dt_live(record)->memory_only = flag;
}

int32_t dt_data_reference_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->reference_count;
}

char dt_data_store_references_on_disk_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->store_references_on_disk;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_reference_add_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                     dt_ref_kind_type kind)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    // The kind is recorded when the second holder arrives, going from 1 to 2. Later holders raise
    // the count and leave the recorded kind alone.
    if (header->reference_count == 1) header->store_references_on_disk = kind;
    header->reference_count++;
    return record;
}

void dt_data_memory_only_header_initialize(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    // The record starts over with a single holder. The memory-only field is overwritten, not
    // released, so content it still owns must be released beforehand. The lock count is left as it
    // is.
    header->reference_count = 1;
    header->memory_only_field = 0;
    header->memory_only_field_kind = DT_MEMORY_ONLY_FIELD_KIND_NULL;
    header->memory_only = 0;
    header->store_references_on_disk = DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK;
}

DT_DATA_HEADER_TYPE_STRUCT* dt_data_lock(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    mm_handle_lock(dt_data_mm_hndl(record));
    header->locked_count++;
    return header;
}

void dt_data_unlock(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    // Locks nest: after two locks the first unlock leaves the count at 1 and the block locked, and
    // the second releases it. The test keeps a surplus unlock from driving the count below zero.
    if (header->locked_count > 0) header->locked_count--;
    if (header->locked_count == 0) mm_handle_unlock(dt_data_mm_hndl(record));
}

bool dt_data_ordered_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The kind alone is not enough: code that walks ordered records copies a whole element header
    // out of each element, which would overrun smaller ones.
    return (*record)->element_kind == DT_ELEMENT_KIND_ORDERED_UNDOABLE &&
           (*record)->element_size >= int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
}

bool dt_data_is_directory_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The slot size must match exactly here, while dt_has_slots also accepts wider elements.
    return record && (*record)->element_kind == DT_ELEMENT_KIND_DATA_HNDL &&
           (*record)->element_size == DT_DATA_SLOT_SIZE;
}

// ---- validity ----

unsigned char dt_data_hndl_validate_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char*)
{
    if (!record) return 0;
    int32_t block_size = mm_handle_size_get_f(dt_data_mm_hndl(record));
    // A disposed handle has no block; its slot reads 'DEAD' in every word.
    if (block_size < DT_DATA_SMALL_HEADER_SIZE) return 0;
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    if (header->kind == DT_DATA_KIND_DEAD) return 0;
    // The size field has to agree with the memory manager's own figure, because the offsets below
    // are checked against the field and not against the block.
    if (header->size != block_size) return 0;
    // The header must describe its own block: a header size of 44 or 84, the elements
    // after the small header, and no negative size or count that could balance a sum.
    if (header->data_header_size != DT_DATA_SMALL_HEADER_SIZE &&
        header->data_header_size != DT_DATA_HEADER_SIZE)
        return 0;
    if (header->fixed_size < DT_DATA_SMALL_HEADER_SIZE || header->element_size < 0 ||
        header->element_count < 0)
        return 0;
    // The fixed part and the elements must fill the block exactly: 84 + 10 * 12 = 204. The sum is
    // in 64 bits, so a huge count cannot wrap to a matching size.
    return dt_element_offset(header, header->element_count) == int64_t(header->size);
}

unsigned char dt_data_directory_validate_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name)
{
    // The header is validated first; the directory test reads fields that mean nothing in a broken
    // block.
    return dt_data_hndl_validate_f(record, name) && dt_data_is_directory_f(record);
}

unsigned char dt_data_validate(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name)
{
    if (!dt_data_hndl_validate_f(record, name)) return 0;
    // Other kinds of record have no ids or stamps to check, so a sound header is enough for them.
    if (!dt_data_ordered_f(record)) return 1;
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // Only the full header carries the stamp the elements are checked against.
    int64_t stamp_limit = header->data_header_size == DT_DATA_HEADER_SIZE
                              ? int64_t(header->last_action_stamp) + kMaxStampLead
                              : kMaxStampLead;
    int32_t previous_live_id = 0;
    for (int32_t i = 0; i < header->element_count; ++i) {
        // The element header is copied out because an element can start at an offset that does not
        // suit the structure's alignment.
        DT_ELEMENT_HEADER_TYPE_STRUCT element;
        std::memcpy(&element, reinterpret_cast<const char*>(header) + dt_element_offset(header, i),
                    sizeof element);
        // The id -1 marks an invalid element, which is permitted and takes no part in the order
        // check below.
        if (element.id < -1 || element.id > kMaxElementId) return 0;
        if (element.deleted_stamp < 0 || element.inserted_stamp < 0) return 0;
        if (element.deleted_stamp > stamp_limit || element.inserted_stamp > stamp_limit) return 0;
        // Order is required of live elements alone, and equal ids pass. Live ids 3, 3, 7 are
        // accepted and 3, 7, 5 are not, but 3, 7, 5 passes when the 7 is deleted.
        if (element.deleted_stamp == 0 && element.id != -1) {
            if (element.id < previous_live_id) return 0;
            previous_live_id = element.id;
        }
    }
    return 1;
}

namespace {

unsigned char dt_data_verify_depth(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name,
                                   int depth)
{
    // Without this limit a directory that contains itself would recurse until the stack ran out.
    if (depth > kMaxTreeDepth) return 0;
    // A null child fails here as well, so one empty slot makes the whole tree fail, although the
    // child searches merely skip it.
    if (!dt_data_hndl_validate_f(record, name)) return 0;
    if (dt_data_ordered_f(record)) return dt_data_validate(record, name);
    // A record that holds no handles is a leaf and needs no further check.
    if ((*record)->element_kind != DT_ELEMENT_KIND_DATA_HNDL) return 1;
    if (!dt_has_slots(*record)) return 0;
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        if (!dt_data_verify_depth(dt_slot_get(record, i), name, depth + 1)) return 0;
    return 1;
}

// The kind's four characters, with a dot for each that cannot be printed.
void dt_kind_chars(int32_t kind, char out[5])
{
    for (int i = 0; i < 4; ++i) {
        // The highest byte comes first, with shifts of 24, 16, 8 and 0. The value 0x41420043 gives
        // AB.C, its zero byte shown as a dot.
        auto c = static_cast<unsigned char>(uint32_t(kind) >> (24 - 8 * i));
        out[i] = (c >= 32 && c < 127) ? char(c) : '.';
    }
    out[4] = 0;
}

void dt_data_dump_depth(DT_DATA_HEADER_TYPE_STRUCT** record, int depth)
{
    // The check comes before any header field is read. A bad child costs one line of output, and
    // the walk goes on with its siblings.
    if (!dt_data_hndl_validate_f(record, nullptr) || depth > kMaxTreeDepth) {
        em_log_printf("invalid record");
        return;
    }
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    char kind[5];
    dt_kind_chars(header->kind, kind);
    em_log_printf("id %d count %d kind %d %s", header->id, header->element_count, header->kind,
                  kind);
    if (dt_data_ordered_f(record)) {
        // The selections lie in the full header; in a record with the small one these offsets
        // would already be element bytes.
        if (header->data_header_size == DT_DATA_HEADER_SIZE)
            em_log_printf("s before %d %d s after %d %d", header->selection_before.selection_start,
                          header->selection_before.selection_end,
                          header->selection_after.selection_start,
                          header->selection_after.selection_end);
        for (int32_t i = 0; i < header->element_count; ++i) {
            DT_ELEMENT_HEADER_TYPE_STRUCT element;
            std::memcpy(&element,
                        reinterpret_cast<const char*>(header) + dt_element_offset(header, i),
                        sizeof element);
            em_log_printf("index %d id %d deleted stamp %d inserted_stamp %d", i, element.id,
                          element.deleted_stamp, element.inserted_stamp);
        }
    } else if (dt_data_is_directory_f(record)) {
        // Children follow their parent's line in slot order, so the output is a depth-first
        // listing.
        for (int32_t i = 0; i < header->element_count; ++i)
            dt_data_dump_depth(dt_slot_get(record, i), depth + 1);
    }
}

} // namespace

unsigned char dt_data_verify_f(DT_DATA_HEADER_TYPE_STRUCT** record, const char* name)
{
    return dt_data_verify_depth(record, name, 0);
}

unsigned char dt_data_dump_data(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    dt_data_dump_depth(record, 0);
    // The result is the pending error flag, not a verdict on the records dumped.
    return em_error_occurred_f();
}
