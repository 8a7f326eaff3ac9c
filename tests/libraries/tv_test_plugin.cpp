// A plug-in as every plug-in is built: it links nothing of the host and reaches it only
// through the lookup and the list handed over with 'CBIN'.
#include "lib_host_functions.h"
#include "lib_library.h"
#include "test_plugin.h"

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

test_plugin_state state;
test_note_function note;
int16_t (*resource_module_get)(void*);

void own_fallback()
{
}

typedef ect_function_type (*lookup_type)(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE*, const char*, ect_function_type);

void bind(intptr_t lookup_word, intptr_t list_word)
{
    auto lookup = reinterpret_cast<lookup_type>(lookup_word);
    auto* list = reinterpret_cast<ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE*>(list_word);
    ect_function_type found = lookup(list, kTestNoteFunctionName, &own_fallback);
    note = found == &own_fallback ? nullptr : reinterpret_cast<test_note_function>(found);
    state.unknown_name_gave_fallback = lookup(list, "tv_no_such_host_function", &own_fallback) == &own_fallback;
    found = lookup(list, "lib_resource_module_get_f", &own_fallback);
    state.resource_module_function_found = found != &own_fallback;
    resource_module_get = state.resource_module_function_found ? reinterpret_cast<int16_t (*)(void*)>(found) : nullptr;
}

} // namespace

TEST_PLUGIN_EXPORT int32_t main_long(int32_t selector, intptr_t w1, intptr_t w2, intptr_t w3, intptr_t w4,
                                     intptr_t w5, intptr_t w6, intptr_t w7, intptr_t w8)
{
    if (state.call_count < kTestPluginCallsMax)
        state.calls[state.call_count++] = {selector, {w1, w2, w3, w4, w5, w6, w7, w8}};
    if (selector == LIB_SELECTOR_CBIN) bind(w1, w2);
    if (selector == LIB_SELECTOR_LIBR) {
        auto* record = reinterpret_cast<LIB_LIBRARY_TYPE*>(w1);
        state.module_from_host = resource_module_get ? resource_module_get(record) : -99;
        state.module_in_record = record->resource_module;
    }
    if (note) note(selector, w1, w2);
    // An image recorder: the reference it keeps is its own state's address, a whole word.
    if (selector == kTestRecorderOpen) {
        *reinterpret_cast<intptr_t*>(w3) = reinterpret_cast<intptr_t>(&state);
        return 0;
    }
    if (selector == kTestRecorderFrame || selector == kTestRecorderClose) return 0;
    bool known = selector == LIB_SELECTOR_LIBS || selector == LIB_SELECTOR_CBIN ||
                 selector == LIB_SELECTOR_LIBR || selector == LIB_SELECTOR_LIBD;
    return known ? 0 : 5;
}

TEST_PLUGIN_EXPORT const test_plugin_state* tv_test_plugin_state()
{
    return &state;
}
