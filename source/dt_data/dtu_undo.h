// Snapshot undo: commands that replace, add or remove whole child records run inside a
// bracket opened with the command's stamp. Before a child of a directory is changed or
// added, the command hands it here; a hidden, memory-only 'DTUD' directory under that
// directory keeps a copy of the child as it was (or a counted reference to a child
// being added), labelled with the stamp. Undo exchanges the kept records with the
// current ones; doing it again redoes the command. The next command's bracket commits
// (drops) the old snapshots.
#pragma once

#include <cstdint>

#include "dt_data.h"

constexpr int32_t DT_DATA_KIND_UNDO_DIRECTORY = int32_t(fourcc("DTUD"));

// Opens a bracket with a positive stamp; false (and nothing changes) while one is open
// or for a stamp of 0 or less.
unsigned char dtu_data_undo_save_begin_f(int32_t stamp);
// Closes the bracket; returns 1.
unsigned char dtu_data_undo_save_end_f();
unsigned char dtu_data_undo_save_active_f();

// The directory's first snapshot directory, or null.
DT_DATA_DIRECTORY_TYPE_STRUCT** dtu_data_undo_directory_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// The snapshot directory, made (memory-only, stamped with the open bracket's stamp) when
// missing; one left from another bracket is dropped first. Null on failure.
DT_DATA_DIRECTORY_TYPE_STRUCT** dtu_data_undo_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// Keeps a copy of the child before the command changes or removes it. The first state
// seen in a bracket is the one kept. True without an open bracket or a child.
unsigned char dtu_data_undo_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                  DT_DATA_HEADER_TYPE_STRUCT** child);
// Keeps a counted reference to a child the command adds.
unsigned char dtu_data_undo_insert_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory,
                                     DT_DATA_HEADER_TYPE_STRUCT** child);

// Undo, or redo when called again, of the stamp everywhere below the record; snapshots
// of any other stamp are dropped. False when the record is not a directory.
unsigned char dtu_data_undo_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp);
// The pass behind it (leaves the done flags set).
unsigned char dtu_data_undo_recursive_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp);
// Clears the done flags of the snapshot directories below the record.
void dtu_memory_only_field_clear(DT_DATA_HEADER_TYPE_STRUCT** record);

// Removes every snapshot directory below the record; returns 1.
unsigned char dtu_data_undo_remove_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The changes become final: the same as removing the snapshots.
unsigned char dtu_data_changes_commit_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// Undoes the open bracket's stamp, then removes every snapshot directory; returns 1.
unsigned char dtu_data_changes_rollback_f(DT_DATA_HEADER_TYPE_STRUCT** record);

// Clean state for tests: no bracket open.
void dtu_test_reset();
