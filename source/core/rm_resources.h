// Resource modules: the open resource files, the current one, and resources by
// four-char type and 16-bit id, found in the current module first and then in the
// modules opened before it. A module is the reference of an open file, -1 for none.
#pragma once

#include <cstdint>

// The module holding the program's English texts, which text scripts make current
// while they look up their words; -1 until start-up sets it.
extern int16_t rm_resourse_module_english;

// A copy of the resource's block in a new handle, marked as a resource handle; the
// caller disposes it. A missing resource gives null; unless it is a text or a string
// list (whose absence the text functions handle quietly) the resource error is posted
// in class 0.
char** rm_get_resource_f(uint32_t type, int16_t id);
// Removes the resource from the current module and writes the module's file back.
// Nothing when no module holds it, and nothing either when a module opened before the
// current one holds it (the removal fails and that resource is left alone). Only files
// in the user's own folders are ever written: for any other file, or when the write
// fails, the resource stays and the error is posted in class 0 (-61 no write
// permission, or the file error).
void rm_resource_delete(uint32_t type, int16_t id);
// Adds a copy of the handle's block to the current module under type, id and name, and
// writes the module's file back (only in the user's own folders, as above). The handle
// stays the caller's. Returns whether an error is pending; a failure is posted in class 0
// (-194 when the type and id are taken or there is no block, -61 or the file error when
// the file cannot be written), and the module is then left as it was.
bool rm_resource_add_e(char** handle, uint32_t type, int16_t id, const char* name);

void rm_resource_module_current_set(int32_t module);
int16_t rm_resource_module_current_get_f();
void rm_resource_module_english_set(int32_t module);
int16_t rm_resource_module_english_get_f();

// Marks a module as opened for reading only: adding and deleting refuse it (-61).
void rm_resource_module_read_only_mark(int16_t module);

// Opens every resource file of the program (the JSON files of its resource folder);
// a file that cannot be read is posted in class 0 and logged.
bool rm_program_resource_files_open_e();

// Forgets the English module (tests).
void rm_test_reset();
