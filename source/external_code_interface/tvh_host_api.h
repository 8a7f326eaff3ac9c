// The host functions as plug-ins see them: one function type per name of the host's
// list (tvh_host_functions.def), in fixed-width types with intptr_t wherever an address
// travels. Plug-ins include this header and nothing else of the host; they reach the
// functions only through the pointers their binder fills in at 'CBIN'. The host includes
// it too, so that its table checks every function against the same types.
#pragma once

#include <cstdint>

// The value types that cross by value: points of two and of three floats.
struct tvh_coord2 {
    float x, y;
};
static_assert(sizeof(tvh_coord2) == 8);
struct tvh_coord3 {
    float x, y, z;
};
static_assert(sizeof(tvh_coord3) == 12);

// A name whose host function is not built yet: its type comes with it.
typedef intptr_t (*tvh_pending_function_type)();

// Which plug-in families bind a name.
enum : uint32_t {
    TVH_BIND_NONE = 0,
    TVH_BIND_FBX_IMPORT = 1,
    TVH_BIND_FBX_EXPORT = 2,
    TVH_BIND_OTHER = 4,   // the BVH plug-ins, the help plug-in and plug-ins of their kind
    TVH_BIND_ALL = TVH_BIND_FBX_IMPORT | TVH_BIND_FBX_EXPORT | TVH_BIND_OTHER,
};

#define TVH_FUNCTION(name, bind, result, parameters) typedef result(*tvh_##name##_type) parameters;
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters) typedef result(*tvh_##name##_type) parameters;
#define TVH_FUNCTION_TV(name, bind, result, parameters) typedef result(*tvh_##name##_type) parameters;
#define TVH_PENDING(name, bind, issue) typedef tvh_pending_function_type tvh_##name##_type;
#include "tvh_host_functions.def"
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING
