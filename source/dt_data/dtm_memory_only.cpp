// The memory-only field: one value a record owns while it is in memory. The field is
// four bytes wide, as the stored header gives it; a number is kept as it is, a record or
// a plain handle as its handle number, and a pointer or an object (an address, which
// does not fit) as the number of an entry in a table of addresses kept here. Every set
// and the record's disposal release what the field held.
#include <new>
#include <vector>

#include "dt_data_internal.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"

void (*dtm_object_dispose_hook)(obc_object_class* object) = nullptr;

namespace {

// One kept address and the record that owns it: a field copied byte for byte into
// another record (never done by the store itself) does not reach the entry.
struct dtm_address_entry {
    intptr_t address;
    uint32_t owner;  // handle number of the owning record; 0 for a free entry
};

struct dtm_address_table {
    std::vector<dtm_address_entry> entries;  // the field holds index + 1
    std::vector<int32_t> free_entries;
};

// Lives until the process ends, like the handle table: records that outlive main (caches
// made once per process) still refer to their entries, and the objects and pointers they
// hold stay reachable for the leak checker.
dtm_address_table& g_addresses = *new dtm_address_table;

uint32_t dtm_owner(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return mm_handle_number_get_f(dt_data_mm_hndl(record));
}

// Keeps an address for the record; the number to store, or 0 when there was no room.
int32_t dtm_address_keep(DT_DATA_HEADER_TYPE_STRUCT** record, intptr_t address)
{
    try {
        int32_t index;
        if (!g_addresses.free_entries.empty()) {
            index = g_addresses.free_entries.back();
            g_addresses.free_entries.pop_back();
        } else {
            g_addresses.entries.push_back({0, 0});
            index = int32_t(g_addresses.entries.size() - 1);
        }
        g_addresses.entries[size_t(index)] = {address, dtm_owner(record)};
        return index + 1;
    } catch (const std::bad_alloc&) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return 0;
    }
}

// The entry a field number refers to, when it belongs to the record.
dtm_address_entry* dtm_address_entry_of(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t number)
{
    if (number <= 0 || size_t(number) > g_addresses.entries.size()) return nullptr;
    dtm_address_entry* entry = &g_addresses.entries[size_t(number - 1)];
    return entry->owner != 0 && entry->owner == dtm_owner(record) ? entry : nullptr;
}

void dtm_address_forget(dtm_address_entry* entry)
{
    entry->address = 0;
    entry->owner = 0;
    try {
        g_addresses.free_entries.push_back(int32_t(entry - g_addresses.entries.data()));
    } catch (const std::bad_alloc&) {
        // The entry is simply never used again.
    }
}

// The field's value as the caller gave it.
intptr_t dtm_value_get(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    switch (header->memory_only_field_kind) {
    case DT_MEMORY_ONLY_FIELD_KIND_LONG:
        return header->memory_only_field;
    case DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL:
    case DT_MEMORY_ONLY_FIELD_KIND_HNDL:
        return reinterpret_cast<intptr_t>(mm_handle_from_number_f(uint32_t(header->memory_only_field)));
    case DT_MEMORY_ONLY_FIELD_KIND_PTR:
    case DT_MEMORY_ONLY_FIELD_KIND_OBJ: {
        dtm_address_entry* entry = dtm_address_entry_of(record, header->memory_only_field);
        return entry ? entry->address : 0;
    }
    default:
        return 0;
    }
}

void dtm_object_dispose(obc_object_class* object)
{
    if (dtm_object_dispose_hook) {
        dtm_object_dispose_hook(object);
        return;
    }
    em_log_printf("dtm_data_memory_only_field_dispose: no class library to end an object");
}

} // namespace

void dtm_memory_only_field_release(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    char kind = header->memory_only_field_kind;
    int32_t number = header->memory_only_field;
    intptr_t value = dtm_value_get(record);
    if (kind == DT_MEMORY_ONLY_FIELD_KIND_PTR || kind == DT_MEMORY_ONLY_FIELD_KIND_OBJ) {
        if (dtm_address_entry* entry = dtm_address_entry_of(record, number)) dtm_address_forget(entry);
    }
    // Clear the field before releasing, so that nothing reached from the content can
    // release it a second time.
    header->memory_only_field = 0;
    header->memory_only_field_kind = DT_MEMORY_ONLY_FIELD_KIND_NULL;
    if (value == 0) return;
    switch (kind) {
    case DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL:
        dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(value));
        break;
    case DT_MEMORY_ONLY_FIELD_KIND_HNDL:
        mm_handle_dispose(reinterpret_cast<char**>(value));
        break;
    case DT_MEMORY_ONLY_FIELD_KIND_PTR:
        mm_pointer_dispose(reinterpret_cast<char*>(value));
        break;
    case DT_MEMORY_ONLY_FIELD_KIND_OBJ:
        dtm_object_dispose(reinterpret_cast<obc_object_class*>(value));
        break;
    default:
        break;
    }
}

intptr_t dtm_data_memory_only_field_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dtm_value_get(record);
}

char dtm_data_memory_only_field_kind_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->memory_only_field_kind;
}

intptr_t dtm_data_memory_only_field_get_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                dt_memory_only_field_kind_type kind)
{
    if ((*record)->memory_only_field_kind != kind) return 0;
    return dtm_value_get(record);
}

int32_t dtm_data_memory_only_field_long_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return int32_t(dtm_data_memory_only_field_get_valid_f(record, DT_MEMORY_ONLY_FIELD_KIND_LONG));
}

char** dtm_data_memory_only_field_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<char**>(
        dtm_data_memory_only_field_get_valid_f(record, DT_MEMORY_ONLY_FIELD_KIND_HNDL));
}

DT_DATA_HEADER_TYPE_STRUCT** dtm_data_memory_only_field_data_hndl_get_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(
        dtm_data_memory_only_field_get_valid_f(record, DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL));
}

char* dtm_data_memory_only_field_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<char*>(
        dtm_data_memory_only_field_get_valid_f(record, DT_MEMORY_ONLY_FIELD_KIND_PTR));
}

obc_object_class* dtm_data_memory_only_field_obj_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<obc_object_class*>(
        dtm_data_memory_only_field_get_valid_f(record, DT_MEMORY_ONLY_FIELD_KIND_OBJ));
}

unsigned char dtm_data_memory_only_field_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                               intptr_t value,
                                               dt_memory_only_field_kind_type kind)
{
    dt_live(record);
    // A record that held itself would be released from inside its own release.
    bool holds_itself = (kind == DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL ||
                         kind == DT_MEMORY_ONLY_FIELD_KIND_HNDL) &&
                        value == reinterpret_cast<intptr_t>(record);
    if (kind < DT_MEMORY_ONLY_FIELD_KIND_NULL || kind > DT_MEMORY_ONLY_FIELD_KIND_OBJ ||
        holds_itself) {
        dt_parameter_error();
        return 0;
    }
    // Setting what the field already holds keeps it: releasing it first would leave the
    // field pointing at freed memory.
    if ((*record)->memory_only_field_kind == kind && value != 0 && dtm_value_get(record) == value)
        return 1;
    dtm_memory_only_field_release(record);
    int32_t stored = 0;
    switch (kind) {
    case DT_MEMORY_ONLY_FIELD_KIND_LONG:
        stored = int32_t(value);
        break;
    case DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL:
    case DT_MEMORY_ONLY_FIELD_KIND_HNDL:
        stored = int32_t(mm_handle_number_get_f(reinterpret_cast<char**>(value)));
        break;
    case DT_MEMORY_ONLY_FIELD_KIND_PTR:
    case DT_MEMORY_ONLY_FIELD_KIND_OBJ:
        if (value != 0) {
            stored = dtm_address_keep(record, value);
            if (stored == 0) return 0;
        }
        break;
    default:
        break;
    }
    (*record)->memory_only_field = stored;
    (*record)->memory_only_field_kind = kind;
    return 1;
}

unsigned char dtm_data_memory_only_field_long_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t value)
{
    return dtm_data_memory_only_field_set_f(record, value, DT_MEMORY_ONLY_FIELD_KIND_LONG);
}

unsigned char dtm_data_memory_only_field_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    char** value)
{
    return dtm_data_memory_only_field_set_f(record, reinterpret_cast<intptr_t>(value),
                                            DT_MEMORY_ONLY_FIELD_KIND_HNDL);
}

unsigned char dtm_data_memory_only_field_data_hndl_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         DT_DATA_HEADER_TYPE_STRUCT** value)
{
    return dtm_data_memory_only_field_set_f(record, reinterpret_cast<intptr_t>(value),
                                            DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL);
}

unsigned char dtm_data_memory_only_field_ptr_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   char* value)
{
    return dtm_data_memory_only_field_set_f(record, reinterpret_cast<intptr_t>(value),
                                            DT_MEMORY_ONLY_FIELD_KIND_PTR);
}

unsigned char dtm_data_memory_only_field_obj_set_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                   obc_object_class* value)
{
    return dtm_data_memory_only_field_set_f(record, reinterpret_cast<intptr_t>(value),
                                            DT_MEMORY_ONLY_FIELD_KIND_OBJ);
}

void dtm_data_memory_only_field_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    dt_live(record);
    dtm_memory_only_field_release(record);
}

void dt_data_test_reset()
{
    g_addresses = dtm_address_table{};
    dtm_object_dispose_hook = nullptr;
    dtd_test_reset();
}
