// The host's quaternion functions, handed to the converter's binder by name as the host's
// lookup would hand them over. Kept apart from the tests, which see the plug-in's
// pointers of the same names.
#include <cstdint>
#include <cstring>

#include "qt_quaternion.h"

namespace {

typedef void (*function_type)();

void host_normalize(intptr_t q)
{
    qt_normalize(reinterpret_cast<quaternion*>(q));
}

intptr_t host_to_mx(intptr_t m, intptr_t q)
{
    return reinterpret_cast<intptr_t>(qt_to_mx(reinterpret_cast<float(*)[4]>(m), reinterpret_cast<quaternion*>(q)));
}

} // namespace

function_type qte_test_lookup(void*, const char* name, function_type fallback)
{
    if (std::strcmp(name, "qt_normalize") == 0) return reinterpret_cast<function_type>(&host_normalize);
    if (std::strcmp(name, "qt_to_mx") == 0) return reinterpret_cast<function_type>(&host_to_mx);
    return fallback;
}
