// Host-function binding of a plug-in. At 'CBIN' the host hands over its lookup function
// and the head of its named-function list; the binder looks every host function of the
// plug-in's family up by name once and keeps it in a pointer named exactly like the host
// function, so plug-in code calls host functions as if they were its own:
//     if (em_error_occurred_f()) ...
// Every argument and result that carries an address is an intptr_t (see tvh_host_api.h).
// Names that clash with the C library's (bcopy, bzero, lcopy, lzero, rindex) are
// tv::bcopy and so on. All of it runs on the host's main thread.
#pragma once

#include <cstdint>

#include "tvh_host_api.h"

// A host function as the list holds it.
typedef void (*ecb_function_type)();
// The host's lookup: list head, name, fallback; the function, or the fallback (the
// host's missing-name default when the fallback is null).
typedef ecb_function_type (*ecb_lookup_function_type)(void* list, const char* name, ecb_function_type fallback);

// The head of the host's list, as received with 'CBIN'; null before.
extern void* ecb_external_callback_table_ptr;
// The host's lookup, as received with 'CBIN'; null before.
extern ecb_lookup_function_type ecb_export_function_ptr_get_f;
// What marks a bound name the host does not have: the fallback given to the binder, or,
// when none was given, the host's missing-name default.
extern ecb_function_type ecb_external_callback_null_function_ptr;

// One pointer per host function, null until 'CBIN'.
#define TVH_FUNCTION(name, bind, result, parameters) extern tvh_##name##_type name;
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters) extern tvh_##name##_type name;
#define TVH_FUNCTION_TV(name, bind, result, parameters) \
    namespace tv {                                       \
    extern tvh_##name##_type name;                       \
    }
#define TVH_PENDING(name, bind, issue) extern tvh_##name##_type name;
#include "tvh_host_functions.def"
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING

// A host function takes every address as a pointer-sized word.
template <typename T>
inline intptr_t ecb_word(T* p)
{
    return reinterpret_cast<intptr_t>(p);
}
inline intptr_t ecb_word(const char* p)
{
    return reinterpret_cast<intptr_t>(const_cast<char*>(p));
}

// Which names this plug-in binds: one of TVH_BIND_FBX_IMPORT, TVH_BIND_FBX_EXPORT or
// TVH_BIND_OTHER. Every plug-in defines it.
extern const uint32_t ecb_binding_family;

// Binds every name of the plug-in's family: each pointer gets the lookup's answer for
// that name, with the current marker as fallback. Running it again binds everything
// again. A name the host lacks holds the host's missing-name default (or the fallback
// given), which says so when called.
void ecb_external_callback_initialize(ecb_lookup_function_type lookup, void* list_head, ecb_function_type fallback);

// True when the bound pointer is set and is not the marker of a missing name.
bool ect_external_callback_function_implemented_f(const void* function);

// The host function of that name, looked up now; null before 'CBIN'. A name the host
// lacks gives the marker, which ect_external_callback_function_implemented_f refuses.
ecb_function_type ecb_external_callback_function_ptr_get_f(const char* name);
