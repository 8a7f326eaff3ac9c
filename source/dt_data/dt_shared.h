// Shared records on disk. A record held by several directories and marked to be stored
// by reference is written once, into a store directory ('DTRD') appended to the root for
// the time of the write; every place that held it gets a small stub ('DTRS') naming its
// slot in the store. Reading puts the record back in every place, so the tree comes back
// with the same sharing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

constexpr int32_t DT_DATA_KIND_REFERENCE_STORE = int32_t(fourcc("DTRD"));
constexpr int32_t DT_DATA_KIND_REFERENCE_STUB = int32_t(fourcc("DTRS"));

#pragma pack(push, 2)
// The stub that stands for a shared record in the tree while it is written and read.
struct DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT header;
    int32_t index;                                     // the record's slot in the store
    DT_DATA_SMALL_HEADER_TYPE_STRUCT original_header;  // the record's header as stored
};
#pragma pack(pop)
static_assert(sizeof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT) == 92);
static_assert(offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, index) == 44);
static_assert(offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, original_header) == 48);

// A record is never itself a reference: false for every record.
unsigned char dtr_data_reference_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The record itself.
DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_resolve_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The same record with one more hold.
DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Inserts one more hold on the record into the directory at `at`; null on failure.
DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_element_insert_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** record, int32_t at);

// Before writing: stubs in place of the shared records and the store appended to the
// root. False (error posted) when it could not be done; the tree is then as it was.
unsigned char dtr_data_reference_storage_setup_f(DT_DATA_HEADER_TYPE_STRUCT** root);
unsigned char dtr_data_reference_storage_setup_recursive_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                           DT_DATA_DIRECTORY_TYPE_STRUCT** store);
// Puts the shared records back in place of their stubs and removes the store (the last
// child of its kind that is a directory, which is where writing puts it). After
// writing, without added holds (each place takes back the hold its stub stood for);
// after reading, with them (each place gets a hold of its own). False (error posted)
// only for a store read from outside that would make a record contain itself or nest
// too deep; the tree is then still whole and can be disposed.
unsigned char dtr_data_reference_restore_from_storage_f(DT_DATA_HEADER_TYPE_STRUCT** root,
                                                        unsigned char add_holds);
unsigned char dtr_data_reference_restore_from_storage_recursive_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_DIRECTORY_TYPE_STRUCT** store,
    unsigned char add_holds);
