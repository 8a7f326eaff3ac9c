// The record disk image: every document is a short header followed by one record tree
// in this form, and the clipboard and previews keep trees in memory the same way. A
// tree is stored depth first, each record as one big-endian image of its header (less
// the 12-byte memory-only part), fixed data and elements, its children after it.
//
// Reading trusts nothing in the bytes: sizes, counts, element kinds and nesting are
// checked before anything is allocated or converted, and a refused image leaves a clear
// error on the stack and nothing behind.
#pragma once

#include <cstdint>

#include "dt_data.h"

// A write function takes bytes and a user word that points at its state; a read function
// fills bytes. Both answer the error flag (non-zero: failed).
typedef int32_t (*dt_data_write_function_type)(const void* data, int32_t length, intptr_t user);
typedef int32_t (*dt_data_read_function_type)(void* data, int32_t length, intptr_t user);

// Deeper trees are refused by the writer and the reader alike (walks take them as cycles).
constexpr int32_t DT_DATA_IMAGE_MAX_DEPTH = 1000;
// The image of the small header on disk: no record image is shorter.
constexpr int32_t DT_DATA_IMAGE_MIN_SIZE = DT_DATA_SMALL_HEADER_SIZE - 12;

// A bounded cursor over memory for the pointer functions: they fail rather than pass
// `end`.
struct DT_DATA_CURSOR_TYPE {
    char* cursor;
    char* end;
};

// ---- write and read functions (the user word points at the state named) ----

// State: an int32_t byte counter.
int32_t dt_data_write_function_size_e(const void* data, int32_t length, intptr_t user);
// State: a DT_DATA_CURSOR_TYPE.
int32_t dt_data_write_function_ptr_write_e(const void* data, int32_t length, intptr_t user);
// State: a handle (char**) to which the bytes are appended.
int32_t dt_data_write_function_handle_write_e(const void* data, int32_t length, intptr_t user);
// State: an int32_t file reference; writes at the file's position.
int32_t dt_data_write_function_file_write_e(const void* data, int32_t length, intptr_t user);
// State: a DT_DATA_CURSOR_TYPE.
int32_t dt_data_read_function_ptr_read_e(void* data, int32_t length, intptr_t user);
// State: an int32_t file reference; reads at the file's position.
int32_t dt_data_read_function_file_read_e(void* data, int32_t length, intptr_t user);

// ---- trees ----

// Writes the tree, one call of the function per record; a null record writes nothing.
// Memory-only children and their subtrees are left out. Returns the error flag.
bool dt_data_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, dt_data_write_function_type write,
                     intptr_t user);
// Reads one tree; null (error posted, nothing left behind) when it cannot be read.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_read_f(dt_data_read_function_type read, intptr_t user);

// Appends the tree's image to the handle; shared records are written in full at each
// place. Returns the error flag; the handle keeps its old bytes on failure.
bool dt_data_handle_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, char** handle);
// Reads a tree from the handle at *offset and sets *offset past it.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_handle_read_f(char** handle, int32_t* offset);
// The number of bytes of the tree's image (0 for a null record, -1 after an error).
int32_t dt_data_file_size_needed_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);

// Writes the tree at the file's position with shared records stored once; the tree in
// memory is as it was afterwards, whatever happened. Returns the error flag.
bool dt_data_file_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t file);
// Reads a tree from the file's position and puts shared records back; null when it
// cannot be read.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_file_read_f(int32_t file);

// ---- what the store of shared records needs ----

// The element count and size a record's image gives it: a directory loses its
// memory-only children and its empty slots.
int32_t dt_data_image_element_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
int32_t dt_data_image_record_size_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Reads a tree from memory; `available` bounds what it may take.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_memory_read_f(const char* bytes, int32_t available,
                                                   int32_t* used);
