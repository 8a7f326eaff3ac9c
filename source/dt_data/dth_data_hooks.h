// Hooks of the record store: what it asks of the dance model above it. A null
// member means "not installed"; each says what the store does then.
#pragma once

#include <cstdint>

struct DT_DATA_HEADER_TYPE_STRUCT;
struct dtd_field_entry_type;

struct dth_hooks_type {
    // Field tables of key-frame data records, whose kinds have no declaration record,
    // for a record in machine order (write) or still big-endian (read); null when the
    // record is not key-frame data. Every table given is handed back through the
    // dispose hook. Not installed: no table, so only such a record's header is
    // converted.
    const dtd_field_entry_type* (*key_frame_write_table_create)(DT_DATA_HEADER_TYPE_STRUCT** record);
    const dtd_field_entry_type* (*key_frame_read_table_create)(DT_DATA_HEADER_TYPE_STRUCT** record);
    void (*key_frame_table_dispose)(const dtd_field_entry_type* table);
};

inline dth_hooks_type dth_hooks = {};

// Forgets every installed hook (tests).
inline void dth_hooks_reset()
{
    dth_hooks = dth_hooks_type{};
}
