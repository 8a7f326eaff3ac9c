// The binder: one lookup per name of the plug-in's family at 'CBIN'.
#include "ecb_external_callback.h"

void* ecb_external_callback_table_ptr = nullptr;
ecb_lookup_function_type ecb_export_function_ptr_get_f = nullptr;
ecb_function_type ecb_external_callback_null_function_ptr = nullptr;

#define TVH_FUNCTION(name, bind, result, parameters) tvh_##name##_type name = nullptr;
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters) tvh_##name##_type name = nullptr;
#define TVH_FUNCTION_TV(name, bind, result, parameters) \
    namespace tv {                                       \
    tvh_##name##_type name = nullptr;                    \
    }
#define TVH_PENDING(name, bind, issue) tvh_##name##_type name = nullptr;
#include "tvh_host_functions.def"
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING

namespace {

// A name no host function can have (host names are identifiers): its lookup gives the
// host's missing-name default. The empty name would give the sentinel's null, which
// would make every missing name look implemented.
constexpr const char* kNoSuchName = " no such host function ";

struct binding {
    const char* name;
    void** pointer;
    uint32_t families;
};

#define TVH_FUNCTION(name, bind, result, parameters) {#name, reinterpret_cast<void**>(&name), bind},
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters) \
    {#name, reinterpret_cast<void**>(&name), bind},
#define TVH_FUNCTION_TV(name, bind, result, parameters) {#name, reinterpret_cast<void**>(&tv::name), bind},
#define TVH_PENDING(name, bind, issue) {#name, reinterpret_cast<void**>(&name), bind},
const binding kBindings[] = {
#include "tvh_host_functions.def"
};
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING

} // namespace

void ecb_external_callback_initialize(ecb_lookup_function_type lookup, void* list_head, ecb_function_type fallback)
{
    ecb_external_callback_table_ptr = list_head;
    ecb_export_function_ptr_get_f = lookup;
    ecb_external_callback_null_function_ptr = fallback;
    if (!lookup) return;
    if (!fallback) ecb_external_callback_null_function_ptr = lookup(list_head, kNoSuchName, nullptr);
    for (const binding& b : kBindings) {
        if (!(b.families & ecb_binding_family)) continue;
        *b.pointer = reinterpret_cast<void*>(lookup(list_head, b.name, fallback));
    }
}

bool ect_external_callback_function_implemented_f(const void* function)
{
    return function && function != reinterpret_cast<const void*>(ecb_external_callback_null_function_ptr);
}

ecb_function_type ecb_external_callback_function_ptr_get_f(const char* name)
{
    if (!ecb_export_function_ptr_get_f || !ecb_external_callback_table_ptr) return nullptr;
    return ecb_export_function_ptr_get_f(ecb_external_callback_table_ptr, name,
                                         ecb_external_callback_null_function_ptr);
}
