// The host-function list and its lookup. The list offers the functions that the host
// has for plug-ins; it is linked once, when the program is loaded, and never changes.
#include "lib_host_functions.h"

#include "em_error_mgr.h"
#include "lib_library.h"
#include "st_strings.h"

namespace {

template <typename Function>
ect_function_type host_function(Function function)
{
    return reinterpret_cast<ect_function_type>(function);
}

// Each entry links to the one defined before it, so the head is the entry defined last
// and the sentinel ends the list.
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE last_entry = {nullptr, "", nullptr, 0};
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE entry_lib_library_load_f = {
    &last_entry, "lib_library_load_f", host_function(&lib_library_load_f), 0};
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE entry_lib_library_function_ptr_get_f = {
    &entry_lib_library_load_f, "lib_library_function_ptr_get_f",
    host_function(&lib_library_function_ptr_get_f), 0};
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE entry_lib_library_unload = {
    &entry_lib_library_function_ptr_get_f, "lib_library_unload", host_function(&lib_library_unload), 0};
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE entry_lib_resource_module_get_f = {
    &entry_lib_library_unload, "lib_resource_module_get_f", host_function(&lib_resource_module_get_f), 0};
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE entry_lib_system_function_ptr_get_f = {
    &entry_lib_resource_module_get_f, "lib_system_function_ptr_get_f",
    host_function(&lib_system_function_ptr_get_f), 0};

} // namespace

ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_callback_function_table = &entry_lib_system_function_ptr_get_f;

void ect_callback_function_table_add(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* entry)
{
    if (!entry) return;
    for (ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* e = ect_callback_function_table; e; e = e->next)
        if (e == entry) return;
    entry->next = ect_callback_function_table;
    ect_callback_function_table = entry;
}

ect_function_type exf_export_function_ptr_get_f(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* list,
                                                const char* name, ect_function_type fallback)
{
    // A debug report raised inside the search would run while a plug-in is binding.
    int16_t debug = en_debug;
    en_debug = 0;
    if (!fallback) fallback = reinterpret_cast<ect_function_type>(&exf_export_function_null_default_f);
    ect_function_type found = fallback;
    for (ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* entry = list; entry && name;) {
        if (st_str_equal_f(name, entry->name)) {
            found = entry->function;
            break;
        }
        // A list that leads back to where the search began would never end.
        if (entry->next == list) break;
        entry = entry->next;
    }
    en_debug = debug;
    return found;
}

intptr_t exf_export_function_null_default_f()
{
    em_error_report_with_string(
        "Error:Plug-in has called an unimplemented callback function. You need a newer version of Orvanta");
    em_error_display();
    return 0;
}
