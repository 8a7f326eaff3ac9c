// The code library loader. A plug-in is a shared object, or a folder holding one, in
// the plug-ins folder. Loading binds it, opens its resources, finds its entry "main"
// and sends 'LIBS', 'CBIN' and 'LIBR' in this order; unloading sends 'LIBD' and gives
// everything back. The caller owns the record from a successful load to its unload;
// the loader keeps no list of loaded libraries. All of it runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv_types.h"

struct FM_FILE_IDENTIFIER_TYPE;

// The record of one loaded library, handed to the plug-in with 'LIBR'. Plug-ins read it
// too (the resource module, when the host function for it is not available to them), so
// the field order is fixed and the fields that hold addresses are pointer-sized.
struct LIB_LIBRARY_TYPE {
    void* entry;              // "main" of a shared-object file; null for a folder
    int16_t resource_module;  // the library's resources, 0 when none are open
    void* connection;         // the open shared object of a file; null for a folder
    void* bundle;             // the open shared object of a folder; null for a file
};
static_assert(offsetof(LIB_LIBRARY_TYPE, entry) == 0);
static_assert(offsetof(LIB_LIBRARY_TYPE, resource_module) == sizeof(void*));
static_assert(offsetof(LIB_LIBRARY_TYPE, connection) == 2 * sizeof(void*));
static_assert(offsetof(LIB_LIBRARY_TYPE, bundle) == 3 * sizeof(void*));
static_assert(sizeof(LIB_LIBRARY_TYPE) == 4 * sizeof(void*));

// The entry of every library, exported as "main_long": a selector, eight argument words
// that may carry addresses, and a result (0 done, 5 not handled, other values failures).
typedef int32_t (*lib_main_function_type)(int32_t selector, intptr_t w1, intptr_t w2, intptr_t w3,
                                          intptr_t w4, intptr_t w5, intptr_t w6, intptr_t w7,
                                          intptr_t w8);

// The selectors of loading and unloading.
constexpr int32_t LIB_SELECTOR_LIBS = int32_t(fourcc("LIBS"));  // loaded; no words
constexpr int32_t LIB_SELECTOR_CBIN = int32_t(fourcc("CBIN"));  // w1 lookup, w2 host-function list
constexpr int32_t LIB_SELECTOR_LIBR = int32_t(fourcc("LIBR"));  // w1 the library record
constexpr int32_t LIB_SELECTOR_LIBD = int32_t(fourcc("LIBD"));  // about to be unloaded; no words

// Platform code for a folder that holds no usable shared object.
constexpr int32_t LIB_ERROR_NO_EXECUTABLE = -4960;

// What a component container exports instead of "main".
constexpr const char* LIB_CONTAINER_SYMBOL = "kca_container_ptr_get_f";

// Loads a library and runs its opening sequence; its record, or null. A file that is
// neither a folder nor a shared library, a folder whose name begins with "(", and a
// component container give null and report nothing. Every other failure is posted (class 0 for the platform's
// codes) and leaves nothing open.
void* lib_library_load_f(FM_FILE_IDENTIFIER_TYPE* file);

// The address of the library's function name, or null. "main" is looked up as
// "main_long". In a folder's library a missing function posts "Function not found: %s"
// with the name the caller gave; in a shared-object file it posts nothing.
void* lib_library_function_ptr_get_f(void* library, const char* name);

// Sends 'LIBD' when the library has a "main", closes its resources, releases its code
// and frees the record. Null is ignored.
void lib_library_unload(void* library);

// Opens the resources of a shared object: the resource file of its name with the
// extension ".json" beside it. The module; 0 when there is none; -1 when it cannot be
// read (posted by the resource layer).
int16_t lib_resources_beside_open_f(const FM_FILE_IDENTIFIER_TYPE* object);

// The library's resource module, 0 when it has none (or for a null record). Callers
// make it current while they call into the plug-in, so that its resources come first.
int16_t lib_resource_module_get_f(void* library);

// A function of the system's C library by name, or null.
void* lib_system_function_ptr_get_f(const char* name);

// Sends 'CBIN' with the host's lookup function and the head of the host-function list;
// main's answer, or 0 when the library has no "main".
int32_t lib_library_callbacks_init(void* library);

// Sends 'LIBR' with the library record; main's answer, or 0 when it has no "main".
int32_t lib_library_library_reference_set(void* library);
