// A plug-in that calls a function no loaded library has, so that binding it fails.
#include <cstdint>

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" int tv_test_function_nobody_has();

TEST_PLUGIN_EXPORT int32_t main_long(int32_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                     intptr_t, intptr_t)
{
    return tv_test_function_nobody_has();
}
