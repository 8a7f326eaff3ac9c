// The third-party suppressions of the tests, in every fuzz target: its leak detection
// is on, and a target that reaches Qt's text loads fontconfig like a test does.
#include "lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions()
{
    return tv_lsan_third_party_suppressions();
}
