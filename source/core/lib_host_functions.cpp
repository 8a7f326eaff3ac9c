// The host-function list's head, the link by which the program's table builds it, and
// the lookup plug-ins bind with. The entries themselves live with the plug-in host,
// which reaches every subsystem; the list is linked before main runs and never changes.
#include "lib_host_functions.h"

#include <string_view>
#include <unordered_map>

#include "em_error_mgr.h"
#include "st_strings.h"

namespace {

// Every load of a plug-in binds some 1,300 names, and the registry loads a plug-in for
// each call, so the whole list is indexed by name once. The index answers only for a
// search that starts at the head it was made from; any other start walks the list.
struct name_index {
    const ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* head = nullptr;
    std::unordered_map<std::string_view, ect_function_type> functions;
};

const name_index* index_for(const ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* list)
{
    static name_index index;
    if (!list || list != ect_last_entry_ptr) return nullptr;
    if (index.head != list) {
        index.functions.clear();
        // The first entry of a name on the way from the head is the one a walk finds.
        for (const ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* entry = list; entry; entry = entry->next) {
            index.functions.emplace(entry->name, entry->function);
            if (entry->next == list) break;
        }
        index.head = list;
    }
    return &index;
}

} // namespace

ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_callback_function_table = nullptr;
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_last_entry_ptr = nullptr;

ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* ect_callback_function_table_link_f(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* entry)
{
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* previous = ect_last_entry_ptr;
    ect_last_entry_ptr = entry;
    ect_callback_function_table = entry;
    return previous;
}

ect_function_type exf_export_function_ptr_get_f(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* list,
                                                const char* name, ect_function_type fallback)
{
    // A debug report raised inside the search would run while a plug-in is binding.
    int16_t debug = en_debug;
    en_debug = 0;
    if (!fallback) fallback = reinterpret_cast<ect_function_type>(&exf_export_function_null_default_f);
    ect_function_type found = fallback;
    if (const name_index* index = name ? index_for(list) : nullptr) {
        auto at = index->functions.find(name);
        if (at != index->functions.end()) found = at->second;
        en_debug = debug;
        return found;
    }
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
