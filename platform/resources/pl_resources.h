// Resource files: what the program's code finds by type and id (texts, string lists,
// and later menus, dialog templates, icons). Each resource file is a JSON document
// written by hand; a table of resource types converts each entry into the in-memory
// block the program's code reads. Open files form a chain: a look-up searches the
// current file first, then the files opened before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pl {

// Result codes, the old platform's resource errors.
enum : int16_t {
    RES_OK = 0,
    RES_NOT_FOUND = -192,       // no resource of that type and id
    RES_FILE_NOT_FOUND = -193,  // the file could not be opened
    RES_MAP_READ_ERROR = -199,  // the file is not a valid resource file
    RES_ADD_FAILED = -194,      // the entry could not be added (its type and id are taken)
    RES_IO_ERROR = -36,         // the file could not be written
    RES_DISK_FULL = -34,
    RES_PERMISSION = -54,
};

// A text of a resource as written in its file, with the printf argument kinds its
// entry declares ("int", "long", "double", "string"), when it declares them.
struct res_text {
    std::string text;
    std::optional<std::vector<std::string>> args;
};

struct res_entry {
    uint32_t type = 0;
    int16_t id = 0;
    std::string name;
    std::vector<char> data;        // the converted block
    std::vector<res_text> texts;   // the texts it was made from, for checking
};

// Parses a resource file's JSON text into entries; false with a message on error.
bool res_parse(const std::string& json_text, std::vector<res_entry>& entries, std::string& error);

// Opens a resource file and makes it current; its reference (> 0), or -1 with the error
// code and a message.
int16_t res_file_open(const std::string& path, int16_t* error_code, std::string* message);
// Closes a file; the current file becomes the one opened before it.
void res_file_close(int16_t reference);
// The current file's reference, -1 when none is open.
int16_t res_current_get();
// Makes an open file current; an unknown reference is ignored.
void res_current_set(int16_t reference);
// Finds a resource in the chain from the current file back to the first opened.
const res_entry* res_find(uint32_t type, int16_t id);
// The reference of the file in the chain that holds the resource, -1 when none does.
int16_t res_file_of(uint32_t type, int16_t id);
// The path an open file was read from; empty for an unknown reference.
std::string res_file_path(int16_t reference);

// Marks an open file as one of the program's own. Only the program's own files give
// the texts the program uses as printf formats: a plug-in's file may hold a text of
// the same type and id, but never one that the program formats with its arguments.
void res_file_mark_program(int16_t reference);
// Finds a resource in the program's own files only, whatever file is current.
const res_entry* res_find_program(uint32_t type, int16_t id);
// The argument kinds of a printf format in order ("int", "long", "double", "string");
// false with the reason when it holds a conversion the program's texts may not use
// (anything but d i u x X o c, with no length or l, f F e E g G, s, %%, and * widths).
bool res_format_kinds(const std::string& format, std::vector<std::string>& kinds, std::string& why);

// Changes to an open file in memory. An entry made here is written to the file as
// its raw bytes ("hex"), which the reader takes for any type. Adding a type and id that
// the file already holds is refused with RES_ADD_FAILED; removing one it does not hold
// gives RES_NOT_FOUND. Pointers from res_find are not valid after a change.
int16_t res_add(int16_t reference, uint32_t type, int16_t id, const std::string& name,
                const char* data, size_t size);
int16_t res_remove(int16_t reference, uint32_t type, int16_t id);
// Writes an open file back to its path: a new file beside it, flushed, then renamed over
// it, keeping the old file's permissions, so a failure leaves the old file whole.
int16_t res_file_write(int16_t reference, std::string* message);

// Closes every file (tests).
void res_reset();

} // namespace pl
