// The host-function list that plug-ins receive with 'CBIN', and the lookup by which
// they bind each name once. Every entry offers one host function under its own name.
#pragma once

#include <cstdint>

// A host function as the list holds it, the generic function pointer: callers cast it
// back to the function's own type before calling it.
typedef void (*ect_function_type)();

// One named host function; entries are static and never freed.
struct ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE {
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* next;   // null in the last entry
    const char* name;
    ect_function_type function;
    intptr_t reserved;                               // always 0
};

// The head of the list: the entry linked last. Following next from it visits the
// entries in reverse order of linking and ends with a sentinel named "" that has no
// function. Null until the program's table is linked, before main runs.
extern ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_callback_function_table;
// The entry linked most recently; null until the table is linked.
extern ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_last_entry_ptr;

// Makes the entry the head of the list and returns the previous head, which the caller
// stores in entry->next. The table links its sentinel first, then every named entry.
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_callback_function_table_link_f(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* entry);

// The function of that name (exact, case-sensitive), searching from list to the end of
// the list; fallback when no entry has the name, or exf_export_function_null_default_f
// when fallback is null. The debug flag is held off during the search and put back.
ect_function_type exf_export_function_ptr_get_f(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* list,
                                                const char* name, ect_function_type fallback);

// What a plug-in gets for a name the host lacks: posts and shows a message telling the
// user that a newer version of the program is needed, and returns 0.
intptr_t exf_export_function_null_default_f();
